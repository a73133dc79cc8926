// Loading a sprite's rows: a profile of a sprite script by file and profile
// name, a scenery effect's sprite and placement from the proto-level
// stream, and fixed rows of frames made at run time.
#include "RZSprite.h"

#include "RZFrameHolder.h"

#include "KWError.h"
#include "KWFile.h"
#include "RZGlobalOptions.h"
#include "Toolbox.h"

#include <algorithm>

// Fills either the normal or the alternate set of rows and leaves the other set's pointers as they
// were, apart from rows the sprite owned, which are released.
void RZSprite::LoadFrameInfo(RZframeKind kind, const std::string& strFile, const std::string& strProfile,
                             const std::string& strPalette, bool bAlternate)
{
    // An empty palette name keeps the dictionary of an earlier load.
    if (!strPalette.empty() && mpFrameHolder != nullptr)
        muwCustomDictionary = mpFrameHolder->AddDictionary(gGlobalOptions.mstrPaletteFolder + strPalette + ".pal");
    const RZSpriteInfo info = RZSpriteScriptor::GetInstance()->LoadSpriteScript(kind, strFile, strProfile);
    FreeOwnedRows();
    // The rows now come from the scriptor, so the sprite must not free or rewrite them.
    mbOwnsRows = false;
    if (!info.mbPaletted && muwCustomDictionary != kNoDictionary)
    {
        muwCustomDictionary = kNoDictionary;
        KWError(false, __FILE__, __LINE__,
                "A custom palette was specified for an uncompressed sprite, the sprite file is %s. Custom color will "
                "be automatically disabled.",
                strFile.c_str());
    }
    if (!bAlternate)
    {
        mstrNormalProfile = strProfile;
        mpNormalRows = info.mpRows;
        mpuwNormalFirstRows = info.mpuwFirstRows;
        // Just the normal profile sets the anchor; loading an alternate one leaves it alone.
        mvAnchorOffset = info.mvAnchorOffset;
    }
    else
    {
        mstrAlternateProfile = strProfile;
        mpAlternateRows = info.mpRows;
        mpuwAlternateFirstRows = info.mpuwFirstRows;
    }
    // The size grows to cover both sets: 40x60 followed by 50x30 gives 50x60.
    muwFrameWidth = std::max(muwFrameWidth, static_cast<uint16_t>(info.mvLargestSize.x));
    muwFrameHeight = std::max(muwFrameHeight, static_cast<uint16_t>(info.mvLargestSize.y));
}

// The names precede the position in the stream, and the position needs the anchor that the frame
// info sets, so the order is fixed and a failure in the first stops the second.
bool RZSprite::LoadSpriteFromFile(KWFile& file, RZframeKind kind)
{
    return LoadFrameInfoFromFile(file, kind) && LoadPositionInfoFromFile(file, kind);
}

bool RZSprite::LoadFrameInfoFromFile(KWFile& file, RZframeKind kind)
{
    std::string strFile, strProfile;
    if (!Toolbox::SerializeString(file, strFile) || !Toolbox::SerializeString(file, strProfile))
    {
        KWError(false, __FILE__, __LINE__, "Serialize failed reason is %s", file.TranslateLastError().c_str());
        return false;
    }
    mstrNormalProfile = strFile;
    const RZSpriteInfo info = RZSpriteScriptor::GetInstance()->LoadSpriteScript(kind, strFile, strProfile);
    FreeOwnedRows();
    mbOwnsRows = false;
    // Unlike LoadFrameInfo, this replaces the size, so nothing of an earlier sprite's size
    // remains.
    muwFrameWidth = static_cast<uint16_t>(info.mvLargestSize.x);
    muwFrameHeight = static_cast<uint16_t>(info.mvLargestSize.y);
    mpNormalRows = info.mpRows;
    mpuwNormalFirstRows = info.mpuwFirstRows;
    mvAnchorOffset = info.mvAnchorOffset;
    return true;
}

// Reads x and y as signed and z as unsigned 16-bit values. The height is also added to y: with an
// anchor of (3, 5), the values -8, 100, 20 give the position (-5, 125, 20). A failed read leaves
// the position untouched.
bool RZSprite::LoadPositionInfoFromFile(KWFile& file, RZframeKind)
{
    int16_t swX = 0, swY = 0;
    uint16_t uwZ = 0;
    if (!file.SerializeValue(swX) || !file.SerializeValue(swY) || !file.SerializeValue(uwZ))
    {
        KWError(false, __FILE__, __LINE__, "Serialize failed reason is %s", file.TranslateLastError().c_str());
        return false;
    }
    const float fZ = uwZ;
    SetPosition3D(KWGeoVector3D(swX + mvAnchorOffset.x, swY + mvAnchorOffset.y + fZ, fZ));
    ComputePositionAll();
    ComputeDisplayOrder(nullptr, true);
    return true;
}

// Replaces the normal rows with ulCount empty ones that the sprite owns. The size restarts at 0
// because filling the rows can only raise it.
void RZSprite::SetNumberOfFixedRows(uint32_t ulCount)
{
    FreeOwnedRows();
    mbOwnsRows = true;
    mpNormalRows = new std::vector<RZSpriteScript>(ulCount);
    mpuwNormalFirstRows = nullptr;
    muwFrameWidth = 0;
    muwFrameHeight = 0;
}

void RZSprite::InitializeScriptRowFromLoadedFrame(uint32_t ulRow, uint32_t ulFirstFrame, uint32_t ulCount,
                                                  uint16_t uwWait, uint16_t uwDistance,
                                                  KWArray<KWGeoVector2D>& arrayOffsets)
{
    // Rows that came from the scriptor are not the sprite's to change, so the call is ignored for
    // them, as it is for a row out of range.
    if (!mbOwnsRows || mpNormalRows == nullptr || ulRow >= mpNormalRows->size())
        return;
    RZSpriteScript& row = (*mpNormalRows)[ulRow];
    row = RZSpriteScript();
    for (uint32_t i = 0; i < ulCount; ++i)
    {
        const uint32_t ulFrame = ulFirstFrame + i;
        // The five lists grow together so that one index serves them all. First frame 200, count 3
        // and two offsets give frames 200, 201 and 202, the last at (0, 0).
        row.mvectorFrames.push_back(ulFrame);
        row.mvectorWaits.push_back(uwWait);
        row.mvectorDistances.push_back(uwDistance);
        row.mvectorOffsets.push_back(static_cast<int32_t>(i) < arrayOffsets.Size() ? arrayOffsets[static_cast<int32_t>(i)]
                                                                                   : KWGeoVector2D(0.0f, 0.0f));
        row.mvectorSounds.push_back(0);
        if (mpFrameHolder != nullptr)
        {
            muwFrameWidth = std::max(muwFrameWidth, mpFrameHolder->GetSpriteWidth(ulFrame));
            muwFrameHeight = std::max(muwFrameHeight, mpFrameHolder->GetSpriteHeight(ulFrame));
        }
    }
}

void RZSprite::InitializeScriptFromLoadedFrame(uint32_t ulFirstFrame, uint16_t uwCount, uint16_t uwWait,
                                               uint16_t uwDistance, KWArray<KWGeoVector2D>& arrayOffsets)
{
    // Must come first: it creates the row and sets the ownership that the next call checks.
    SetNumberOfFixedRows(1);
    InitializeScriptRowFromLoadedFrame(0, ulFirstFrame, uwCount, uwWait, uwDistance, arrayOffsets);
}
