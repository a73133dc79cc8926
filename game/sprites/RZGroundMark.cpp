/*
 * Plays all ground marks through one shared sprite and one prepared surface. LoadFromResource sets
 * both up, AddGroundMark queues a mark, and RefreshMark poses the sprite for each mark in turn,
 * blits it, ages it and drops it after its last frame. A mark itself holds just position, frame
 * and layer, which is also what Serialize stores.
 */
#include "RZGroundMark.h"

#include "RZFrameHolder.h"
#include "RZSelectionMark.h"
#include "RZSprite.h"
#include "RZSpriteEngine.h"

#include "KWArray.h"
#include "KWDrawManager.h"
#include "KWError.h"
#include "KWFile.h"
#include "KWResourceManager.h"
#include "Toolbox.h"

namespace
{
constexpr int32_t kGroundResource = 0x44;
// Serves both as the script's frame count and as the age at which RefreshMark deletes a mark.
constexpr uint16_t kGroundFrames = 6;
}  // namespace

// The manager pointers are copied once here, so one that is set up later is not picked up.
RZGroundMark::RZGroundMark()
    : mpSprite(new RZSprite(0)), mpDrawManager(KWDrawManager::mpDrawManager), mpFrameBank(RZFrameHolder::mpFrameHolder)
{
}

RZGroundMark::~RZGroundMark()
{
    if (mulSurface != 0xFFFFFFFFu && mpDrawManager != nullptr)
        mpDrawManager->DeleteSurface(mulSurface);
    delete mpSprite;
}

uint32_t RZGroundMark::LoadFromResource()
{
    uint32_t ulCount = 0;
    KWArray<KWGeoVector2D> arrayOffsets;
    const uint32_t ulFirst = mpFrameBank != nullptr ? mpFrameBank->AddRowFromResource(
                                                          KWResourceManager::mpResourceManager, kGroundResource,
                                                          ulCount, arrayOffsets)
                                                    : 0;
    // Without a frame bank the script starts at frame 0 with an empty offset array.
    mpSprite->InitializeScriptFromLoadedFrame(ulFirst, kGroundFrames, 2, 0, arrayOffsets);
    mulSurface = RZPrepareMarkSprite(*mpSprite, mpDrawManager);
    return 0;
}

uint32_t RZGroundMark::AddGroundMark(const KWGeoPoint2D& point, uint16_t uwLayer)
{
    RZGroundInfo mark;
    // Turns the centre point into the sprite's corner: with a half diagonal of (20, 10), point
    // (100, 50) is stored as (80, 40).
    mark.mptSprite = point - mpSprite->GetHalfDiagonal();
    mark.muwLayer = uwLayer;
    mlistMarks.InsertFirst(mark);
    return 1;
}

uint32_t RZGroundMark::RefreshMark(uint32_t ulTarget, const KWGeoBoundingBox2D& view, const KWGeoVector2D& scroll)
{
    // Read once, so all marks drawn in this call age in step.
    const bool bEvenTick = (RZSpriteEngine::Tick() & 1u) == 0;
    for (int32_t sl = 0; sl < mlistMarks.Size();)
    {
        RZGroundInfo& mark = mlistMarks[sl];
        mpSprite->SetPositionMap(mark.mptSprite + mpSprite->mvAnchorOffset);
        mpSprite->ComputePositionAll();
        // Set after ComputePositionAll, so the stored corner is the position that stands for the
        // drawing below.
        mpSprite->mptSprite = mark.mptSprite;
        mpSprite->muwLayer = mark.muwLayer;
        // Ageing sits inside this test too: a mark out of view, or without a surface, keeps its
        // frame and waits.
        if (mulSurface != 0xFFFFFFFFu && mpDrawManager != nullptr && mpSprite->IsOnScreen(view))
        {
            mpSprite->DropFrameForCurrentRow();
            mpSprite->mulCurrentRow = 0;
            mpSprite->mulCurrentFrame = mark.muwFrame;
            // The frame drawn now is the one before the rise.
            if (bEvenTick)
                ++mark.muwFrame;
            RZspriteRenderingInfo info;
            info.mulSurface = mulSurface;
            KWGeoBoundingBox2D source, destination;
            if (mpSprite->CreateTargetSprite(info) && mpSprite->GenerateBlitBox(view, source, destination, scroll))
                mpDrawManager->BlitAlphaKeying(mulSurface, &source, ulTarget, &destination,
                                               mpDrawManager->GetDefaultColorKey(),
                                               RZSpriteEngine::ShadowLevel(), KWDF_COLORKEY);
        }
        // Frame 5 is drawn, rises to 6 on an even tick and the mark goes. After a delete the next
        // mark moves into slot sl, so the index stays.
        if (mark.muwFrame >= kGroundFrames)
            mlistMarks.Delete(sl);
        else
            ++sl;
    }
    return 1;
}

bool RZGroundMark::Serialize(KWFile& file)
{
    if (!Toolbox::ValidateStream(file, "RZGroundMark"))
        return false;
    auto failed = [&file]() {
        KWError(false, __FILE__, __LINE__, "Serialize failed reason is %s", file.TranslateLastError().c_str());
        return false;
    };
    uint32_t ulCount = static_cast<uint32_t>(mlistMarks.Size());
    if (!file.SerializeValue(ulCount))
        return failed();
    if (file.IsWriting())
    {
        for (int32_t sl = 0; sl < mlistMarks.Size(); ++sl)
        {
            RZGroundInfo& mark = mlistMarks[sl];
            if (!file.SerializeValue(mark.muwFrame) || !file.SerializeValue(mark.muwLayer))
                return failed();
            if (!mark.mptSprite.Serialize(file))  // reports its own failure
                return false;
        }
        return true;
    }
    // Reading replaces the present marks. InsertLast keeps the stored order, where AddGroundMark
    // would reverse it; a failure midway leaves the marks read so far.
    mlistMarks.Clear();
    for (uint32_t ul = 0; ul < ulCount; ++ul)
    {
        RZGroundInfo mark;
        if (!file.SerializeValue(mark.muwFrame) || !file.SerializeValue(mark.muwLayer))
            return failed();
        if (!mark.mptSprite.Serialize(file))
            return false;
        mlistMarks.InsertLast(mark);
    }
    return true;
}
