#include "IDisplayable.h"

#include "KWError.h"
#include "KWFile.h"
#include "RZSpriteEngine.h"

namespace
{
constexpr uint8_t kubOpaque = 100;

bool Field(KWFile& file, void* pField, int32_t slSize)
{
    if (file.Serialize(pField, slSize) == 0)
        return true;
    KWError(false, __FILE__, __LINE__, "Serialize failed reason is %s", file.TranslateLastError().c_str());
    return false;
}

bool Flag(KWFile& file, bool& b)
{
    uint8_t ub = b ? 1 : 0;
    if (!Field(file, &ub, 1))
        return false;
    b = ub != 0;
    return true;
}
}  // namespace

void IDisplayable::SetDisplayed(bool bShow, bool bImmediate)
{
    if (bImmediate)
    {
        mubAlpha = bShow ? kubOpaque : kubHiddenBit;
        mulFadeTick = RZSpriteEngine::Tick();
    }
    mbDisplayed = bShow;
    mbEverDisplayed = mbEverDisplayed || bShow;
}

namespace
{
// One fade step at a tick.
uint8_t Step(uint8_t ubAlpha, bool bUp, uint32_t ulTick)
{
    if (bUp)
        return ubAlpha <= 99 ? static_cast<uint8_t>(ubAlpha + 20 > kubOpaque ? kubOpaque : ubAlpha + 20) : ubAlpha;
    if (ubAlpha > 60)
        return static_cast<uint8_t>(ubAlpha - 5);
    return ubAlpha > 0 && ulTick % 5 == 0 ? static_cast<uint8_t>(ubAlpha - 1) : ubAlpha;
}

// k steps in one direction at one tick, at once: the catch-up replays
// every elapsed tick with the current tick, so the steps repeat the same
// rule and only their count matters.
uint8_t Steps(uint8_t ubAlpha, bool bUp, uint32_t ulSteps, uint32_t ulTick)
{
    if (ulSteps == 0)
        return ubAlpha;
    if (bUp)
    {
        const uint32_t ul = ubAlpha + 20u * (ulSteps > 5 ? 5u : ulSteps);
        return ubAlpha > 99 ? ubAlpha : static_cast<uint8_t>(ul > kubOpaque ? kubOpaque : ul);
    }
    uint32_t ul = ubAlpha;
    if (ul > 60)
    {
        // Steps of 5 until at or below 60.
        const uint32_t ulFast = (ul - 60 + 4) / 5;
        if (ulSteps <= ulFast)
            return static_cast<uint8_t>(ul - 5 * ulSteps);
        ul -= 5 * ulFast;
        ulSteps -= ulFast;
    }
    if (ulTick % 5 != 0)
        return static_cast<uint8_t>(ul);
    return static_cast<uint8_t>(ulSteps >= ul ? 0 : ul - ulSteps);
}
}  // namespace

void IDisplayable::UpdateAlpha(bool bUp)
{
    mubAlpha = static_cast<uint8_t>((mubAlpha & kubHiddenBit) |
                                    Step(mubAlpha & kubAlphaMask, bUp, RZSpriteEngine::Tick()));
}

uint8_t IDisplayable::GetFadeAlpha()
{
    const bool bShown = mbAlwaysVisible || mbDisplayed;
    if (bShown && mubAlpha == kubOpaque)
        return kubOpaque;
    const uint32_t ulTick = RZSpriteEngine::Tick();
    if (ulTick == mulFadeTick)
        return mbAlwaysVisible ? kubOpaque : static_cast<uint8_t>(mubAlpha & kubAlphaMask);

    // Every elapsed tick but the last steps on in the previous direction;
    // the last one turns to the shown state, a fade-in after a fade-out
    // restarting from at least 20.
    const bool bWasUp = (mubAlpha & kubHiddenBit) == 0;
    uint8_t ubAlpha = Steps(mubAlpha & kubAlphaMask, bWasUp, ulTick - mulFadeTick - 1, ulTick);
    if (bShown && !bWasUp && ubAlpha < 20)
        ubAlpha = 20;
    ubAlpha = Step(ubAlpha, bShown, ulTick);
    mubAlpha = static_cast<uint8_t>(bShown ? ubAlpha : ubAlpha | kubHiddenBit);
    mulFadeTick = ulTick;
    return mbAlwaysVisible ? kubOpaque : ubAlpha;
}

bool IDisplayable::Serialize(KWFile& file)
{
    if (!Field(file, &mulFadeTick, 4) || !Field(file, &mubAlpha, 1) || !Flag(file, mbDisplayed) ||
        !Flag(file, mbAlwaysVisible) || !Flag(file, mbEverDisplayed))
        return false;
    if ((mubAlpha & kubAlphaMask) > kubOpaque)
    {
        KWError(false, __FILE__, __LINE__, "Serialize failed reason is %s", "an alpha above 100");
        mubAlpha = kubHiddenBit;
        return false;
    }
    return true;
}
