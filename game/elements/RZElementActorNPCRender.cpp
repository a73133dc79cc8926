// Drawing of the non-player character: its slow-motion after-images, which
// fade in and out with it as the characters see it or lose it, its hurt
// flash, its outline behind scenery, and its status icons.
#include "RZElementActorNPC.h"

#include "KWDrawManager.h"
#include "RZFrameHolder.h"
#include "RZMessenger.h"
#include "RZSprite.h"
#include "RZSpriteEngine.h"
#include "RZSpriteSound.h"

namespace
{
constexpr RZanimation kAnimationHitByShot = 455;
constexpr uint32_t kulImages = 5;
}  // namespace

uint16_t RZElementActorNPC::ScaleSlowMotionAlpha(uint16_t uwAlpha)
{
    return static_cast<uint16_t>(static_cast<uint32_t>(uwAlpha) * GetFadeAlpha() / 100u);
}

void RZElementActorNPC::Render(uint32_t ulSurface, const KWGeoBoundingBox2D& view, const KWGeoVector2D& offset,
                               uint32_t)
{
    if (!mbActive)
    {
        mbPositionDelayed = false;
        mbPositionMapDelayed = false;
        mpSprite->UpdateBoundingBox();
        return;
    }
    const uint16_t uwSound = mpSprite->GetCurrentSoundID();
    if (uwSound != 0)
        RZSpriteSound::Play(uwSound, mpSprite->GetPositionMap(), mpSprite->GetMaterial());
    if (!mpSprite->IsOnScreen(view))
        return;
    RZspriteRenderingInfo info;
    info.mulSurface = maulSurfaces[0];
    info.mulMethod = UM_PLAIN;
    info.mbApplyMasks = true;
    info.mslMaskKind = GetPosture() == 4 ? 2 : 0;
    RZMessenger* pMessenger = RZMessenger::mpInstance;
    info.mbOutlineMasks = pMessenger != nullptr && pMessenger->mbOutlineDisplay;
    info.muwOutlineColor = mauwOutlineColours[2];
    info.mfLight = mfIllumination;
    info.mubFrameOffset = 0;

    uint8_t aubLevels[kulImages], aubOrder[kulImages];
    mpSprite->GetSlowMotionBlending(aubLevels, aubOrder);
    // A shot NPC's after-images die away as the hit plays on.
    const uint32_t ulDivisor =
        mpSprite->mulCurrentAnimation == kAnimationHitByShot ? mpSprite->mulCurrentFrame / 8 + 1 : 1;
    for (uint8_t& ub : aubLevels)
        ub = static_cast<uint8_t>(ScaleSlowMotionAlpha(ub) / ulDivisor);
    for (uint32_t ul = 0; ul < kulImages; ++ul)
    {
        const uint32_t ulGhost = aubOrder[ul] < kulImages ? aubOrder[ul] : 0;
        mpSprite->PrepareSlowMotionUse(ulGhost);
        RenderSlowMotionSpecific(aubLevels[ulGhost], info, view, offset, ulSurface);
        mpSprite->FinishSlowMotionUse();
    }
    RenderStatusIcon(ulSurface, view, offset);
}

void RZElementActorNPC::RenderSlowMotionSpecific(uint8_t ubAlpha, RZspriteRenderingInfo& info,
                                                 const KWGeoBoundingBox2D& view, const KWGeoVector2D& offset,
                                                 uint32_t ulSurface)
{
    if (ubAlpha == 0 || mpDrawManager == nullptr || info.mulSurface == kulNoSurface)
        return;
    info.mulMethod = muwHurtFlash != 0 ? UM_RED : UM_PLAIN;
    if (!mpSprite->CreateTargetSprite(info))
        return;
    KWGeoBoundingBox2D source, destination;
    if (!mpSprite->GenerateBlitBox(view, source, destination, offset))
        return;
    if (ubAlpha != 100)
        mpDrawManager->BlitAlphaConstant(info.mulSurface, &source, ulSurface, &destination, ubAlpha, KWDF_COLORKEY);
    else if (mbShadow)
        mpDrawManager->BlitAlphaKeying(info.mulSurface, &source, ulSurface, &destination, muwShadowColour,
                                       RZSpriteEngine::ShadowLevel(), KWDF_COLORKEY);
    else
        mpDrawManager->Blit(info.mulSurface, &source, ulSurface, &destination, KWDF_COLORKEY);
}
