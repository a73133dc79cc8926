// Drawing of the non-player character: its slow-motion after-images, which
// fade in and out with it as the characters see it or lose it, its hurt
// flash, its outline behind scenery, and its status icons.
#include "RZElementActorNPC.h"

#include "KWDrawManager.h"
#include "RZFrameHolder.h"
#include "RZSprite.h"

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
    RZspriteRenderingInfo info;
    if (!BeginRender(view, mauwOutlineColours[2], info))
        return;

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
    KWGeoBoundingBox2D source, destination;
    if (PrepareSlowMotionBlit(ubAlpha, info, view, offset, source, destination))
        BlitSlowMotionImage(ubAlpha, info, source, ulSurface, destination);
}
