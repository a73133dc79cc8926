/*
 * Draws a sprite centred on a given point, blended through an off-screen surface, with its frame
 * swinging back and forth over time. LoadFromResource fills row 0 and creates the surface; until
 * it has run, DrawAt returns before blitting. The swing state belongs to the object and not to a
 * point, so marks drawn within the same step show the same frame.
 */
#include "RZSelectionMark.h"

#include "RZFrameHolder.h"
#include "RZSprite.h"
#include "RZSpriteEngine.h"

#include "KWArray.h"
#include "KWDrawManager.h"
#include "KWResourceManager.h"

namespace
{
constexpr int32_t kSelectionResource = 6;
constexpr uint32_t kSelectionFrames = 9;
}  // namespace

uint32_t RZPrepareMarkSprite(RZSprite& sprite, KWDrawManager* pDrawManager)
{
    // Measures the sprite's current row and frame, so the script row must be filled first. A 40 by
    // 20 frame gives a box from (-20, -10) to (20, 10) and an anchor offset of (20, 10).
    const uint16_t uwWidth = sprite.GetCurrentSpriteWidth(), uwHeight = sprite.GetCurrentSpriteHeight();
    const KWGeoVector2D half(uwWidth / 2.0f, uwHeight / 2.0f);
    sprite.mboxMove = KWGeoBoundingBox2D(KWGeoPoint2D(-half.x, -half.y), KWGeoPoint2D(half.x, half.y));
    sprite.mvAnchorOffset = half;
    return pDrawManager != nullptr ? pDrawManager->CreateSurface(uwWidth, uwHeight, 0, false) : 0xFFFFFFFFu;
}

RZSelectionMark::RZSelectionMark()
    : mpSprite(new RZSprite(0)), mpDrawManager(KWDrawManager::mpDrawManager), mpFrameBank(RZFrameHolder::mpFrameHolder)
{
}

RZSelectionMark::~RZSelectionMark()
{
    if (mulSurface != 0xFFFFFFFFu && mpDrawManager != nullptr)
        mpDrawManager->DeleteSurface(mulSurface);
    delete mpSprite;
}

uint32_t RZSelectionMark::LoadFromResource()
{
    mpSprite->SetNumberOfFixedRows(2);
    uint32_t ulCount = 0;
    KWArray<KWGeoVector2D> arrayOffsets;
    const uint32_t ulFirst = mpFrameBank != nullptr ? mpFrameBank->AddRowFromResource(
                                                          KWResourceManager::mpResourceManager, kSelectionResource,
                                                          ulCount, arrayOffsets)
                                                    : 0;
    mpSprite->InitializeScriptRowFromLoadedFrame(0, ulFirst, kSelectionFrames, 2, 0, arrayOffsets);
    mulSurface = RZPrepareMarkSprite(*mpSprite, mpDrawManager);
    return 0;
}

uint32_t RZSelectionMark::DrawAt(uint32_t ulTarget, const KWGeoBoundingBox2D& view, const KWGeoVector2D& scroll,
                                 const KWGeoPoint2D& point, uint16_t uwLayer, bool, bool bAlternate)
{
    // One step for every three ticks, whatever the number of marks drawn.
    const uint32_t ulStep = RZSpriteEngine::Tick() / 3u;
    if (ulStep != mulLastStep)
    {
        mulLastStep = ulStep;
        if (mbRising)
        {
            // Each end is held for two steps: from 8 the count reaches 9, is put back to 8 and
            // only the direction changes, and the same happens at 0. A full swing takes 18 steps,
            // or 54 ticks.
            if (++muwFrame >= kSelectionFrames)
            {
                muwFrame = kSelectionFrames - 1;
                mbRising = false;
            }
        }
        else if (muwFrame == 0)
            mbRising = true;
        else
            --muwFrame;
    }
    mpSprite->SetPositionMap(point);
    mpSprite->ComputePositionAll();
    mpSprite->muwLayer = uwLayer;
    if (mulSurface == 0xFFFFFFFFu || mpDrawManager == nullptr || !mpSprite->IsOnScreen(view))
        return 0;
    mpSprite->ComputePositionAll();
    // Acts on mulCurrentRow, so the row drawn last is dropped before another one is chosen.
    mpSprite->DropFrameForCurrentRow();
    mpSprite->mulCurrentRow = bAlternate ? 1 : 0;
    mpSprite->mulCurrentFrame = muwFrame;
    RZspriteRenderingInfo info;
    info.mulSurface = mulSurface;
    KWGeoBoundingBox2D source, destination;
    if (mpSprite->CreateTargetSprite(info) && mpSprite->GenerateBlitBox(view, source, destination, scroll))
        mpDrawManager->BlitAlpha(mulSurface, &source, ulTarget, &destination, mulSurface,
                                 bAlternate ? (KWDF_ALPHA_RED | KWDF_COLORKEY) : (KWDF_ALPHA_GREEN | KWDF_COLORKEY));
    return 0;
}
