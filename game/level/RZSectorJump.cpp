/*
 * Reads jump zones and jump lines, works out the height of each jump and picks the line to jump
 * from. Zones have to be read before lines, because each line finds its zone by index and adds
 * itself to that zone's array. InitializeJumpHeights needs the twins to be joined, and fills a
 * second array with the same indices. The choice of a line first asks IsJumpable, which leaves the
 * last word to the line's gate, and then compares distances at both ends of the jump.
 */
#include "RZSectorJump.h"

#include <cfloat>

#include "KWError.h"
#include "KWFile.h"
#include "RZFastFindGrid.h"
#include "RZGate.h"
#include "RZLevelElement.h"
#include "RZLevelPositionInterface.h"
#include "RZSectorMotion.h"

namespace
{
KWGeoPoint2D Midpoint(const RZLine* pLine)
{
    return KWGeoPoint2D((pLine->GetFirstPoint().x + pLine->GetSecondPoint().x) / 2.0f,
                        (pLine->GetFirstPoint().y + pLine->GetSecondPoint().y) / 2.0f);
}
}  // namespace

void RZSectorJump::InitializeFromProtoStream(KWFile& file, RZFastFindGrid* pGrid, bool bClamp)
{
    RZSector::InitializeFromProtoStream(file, pGrid, bClamp);
    uint16_t uwArea = kuwNoIndex;
    file.SerializeValue(uwArea);
    file.SerializeValue(muwLayer);
    uint8_t ubDrop = 0;
    file.SerializeValue(ubDrop);
    mbDrop = ubDrop != 0;
    // The lookup uses the grid singleton and not the pGrid argument, so the singleton must exist
    // by now.
    mpMotionArea = RZFastFindGrid::mpFastFindGrid->LookUpMotionArea(uwArea, "Jump zone record");
}

void RZSectorJump::InitializeJumpHeights()
{
    marrayJumpHeights.Clear();
    for (int32_t sl = 0; sl < marrayJumpLines.Size(); ++sl)
    {
        RZLineJump* pLine = marrayJumpLines[sl];
        const RZLineJump* pTwin = pLine->mpTwin;
        // A line at height 100 with its twin at 50 gives -50. A line without a twin still gets an
        // entry, 0, which keeps the two arrays in step.
        const float fHeight = pTwin != nullptr ? pTwin->mfFirstHeight - pLine->mfFirstHeight : 0.0f;
        marrayJumpHeights.InsertLast(fHeight);
        const bool bTwinDrops = pTwin != nullptr && pTwin->mpJumpZone != nullptr && pTwin->mpJumpZone->mbDrop;
        // The limit itself is excluded: -50 can make a drop, exactly -40 cannot. The flag is only
        // raised here, so a second run does not clear it.
        if (fHeight < -40.0f && (mbDrop || bTwinDrops))
            pLine->mbDrop = true;
    }
}

float RZSectorJump::GetJumpHeight(RZLineJump* pLine) const
{
    // A result of 0 can also mean a level jump, or that the heights have not been built yet.
    const int32_t slIndex = marrayJumpLines.Find(pLine, true);
    return slIndex >= 0 && slIndex < marrayJumpHeights.Size() ? marrayJumpHeights.Get(slIndex) : 0.0f;
}

bool RZSectorJump::IsJumpable(uint32_t ulLine, RZLevelElement* pPC, bool bFlag)
{
    if (ulLine >= marrayJumpLines.GetSize() || pPC == nullptr)
        return false;
    RZLineJump* pLine = marrayJumpLines[static_cast<int32_t>(ulLine)];
    const RZLevelPositionInterface* pPosition = pPC->GetPositionInterface();
    const RZSector* pStanding = pPosition != nullptr ? pPosition->GetSector() : nullptr;
    // The character must be standing in the very sector the line belongs to.
    if (pLine->mpSector != pStanding || pLine->mpGate == nullptr)
        return false;
    // The first argument tells the gate which of its sides the jump starts from.
    return pLine->mpGate->IsAuthorized(pLine->mpGate->mpLineSecond == pLine, pPC, bFlag, false, false);
}

RZLineJump* RZSectorJump::GetNearestJumpableJumpLine(RZLevelElement* pPC, const KWGeoPoint2D& from,
                                                     const KWGeoPoint2D& to, bool bFlag)
{
    RZLineJump* pBest = nullptr;
    float fBest = FLT_MAX;
    for (int32_t sl = 0; sl < marrayJumpLines.Size(); ++sl)
    {
        if (!IsJumpable(static_cast<uint32_t>(sl), pPC, bFlag))
            continue;
        RZLineJump* pLine = marrayJumpLines[sl];
        if (pLine->mpTwin == nullptr)
            continue;
        const float fCost = KWGeoVector2D(Midpoint(pLine) - from).SquareNorm(1.0f) +
                            KWGeoVector2D(Midpoint(pLine->mpTwin) - to).SquareNorm(1.0f);
        // On equal cost the line that comes first in the array stays.
        if (fCost < fBest)
        {
            fBest = fCost;
            pBest = pLine;
        }
    }
    return pBest;
}

uint32_t RZLineJump::InitializeFromProtoStream(KWFile& file, const KWList<RZSectorJump*>& zones)
{
    int16_t swValues[6] = {};
    for (int16_t& sw : swValues)
        file.SerializeValue(sw);
    // Each end is stored as x, y, height, so values 2 and 5 are heights and not coordinates.
    Set(KWGeoPoint2D(swValues[0], swValues[1]), KWGeoPoint2D(swValues[3], swValues[4]));
    mfFirstHeight = swValues[2];
    mfSecondHeight = swValues[5];
    uint16_t uwZone = 0;
    file.SerializeValue(uwZone);
    if (uwZone >= zones.GetSize())
        KWError(true, "RZline", __LINE__, "VERBOTEN : Jump line record names jump zone %u, of %u in the chunk.",
                uwZone, zones.GetSize());
    mpJumpZone = zones.Get(uwZone);
    // The place in this array is the line number IsJumpable takes and the index of the line's
    // height.
    mpJumpZone->marrayJumpLines.InsertLast(this);
    // Six 16-bit values and the 16-bit zone index make 7 * 2 = 14 bytes.
    return 14;
}
