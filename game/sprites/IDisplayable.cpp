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

void IDisplayable::UpdateAlpha(bool bUp)
{
    const uint8_t ubHidden = mubAlpha & kubHiddenBit;
    uint8_t ubAlpha = mubAlpha & kubAlphaMask;
    if (bUp)
    {
        if (ubAlpha <= 99)
            ubAlpha = ubAlpha + 20 > kubOpaque ? kubOpaque : static_cast<uint8_t>(ubAlpha + 20);
    }
    else if (ubAlpha > 60)
        ubAlpha = static_cast<uint8_t>(ubAlpha - 5);
    else if (ubAlpha > 0 && RZSpriteEngine::Tick() % 5 == 0)
        --ubAlpha;
    mubAlpha = static_cast<uint8_t>(ubHidden | ubAlpha);
}

uint8_t IDisplayable::GetFadeAlpha()
{
    const bool bShown = mbAlwaysVisible || mbDisplayed;
    if (bShown && mubAlpha == kubOpaque)
        return kubOpaque;
    const uint32_t ulTick = RZSpriteEngine::Tick();
    if (ulTick == mulFadeTick)
        return mbAlwaysVisible ? kubOpaque : static_cast<uint8_t>(mubAlpha & kubAlphaMask);

    const bool bWasUp = (mubAlpha & kubHiddenBit) == 0;
    mubAlpha &= kubAlphaMask;
    bool bUp = bWasUp;
    uint32_t n = ulTick - mulFadeTick;
    while (n != 0)
    {
        const uint8_t ubBefore = mubAlpha;
        if (n == 1)
        {
            if (bWasUp != bShown && bShown && mubAlpha < 20)
                mubAlpha = 20;  // shown again while fading out: the fade-in restarts from 20
            bUp = bShown;
        }
        UpdateAlpha(bUp);
        // Once the fade is at its end, or a step changes nothing (the faint
        // tail off a multiple of 5), the steps left until the last one change
        // nothing either: a long absence costs no more than a finished fade.
        const bool bAtEnd = bUp ? mubAlpha == kubOpaque : mubAlpha == 0;
        if (n > 2 && (bAtEnd || mubAlpha == ubBefore))
            n = 1;
        else
            --n;
    }
    if (!bShown)
        mubAlpha |= kubHiddenBit;
    mulFadeTick = ulTick;
    return mbAlwaysVisible ? kubOpaque : static_cast<uint8_t>(mubAlpha & kubAlphaMask);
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
