// Anything the playfield draws in depth order: its display order and its
// fade in and out of view. The fade needs no timer: it is replayed from the
// sprites' tick at the moment it is read.
#pragma once

#include <cstdint>

class KWFile;
class KWGeoBoundingBox2D;
class KWGeoVector2D;

class IDisplayable
{
public:
    virtual void Render(uint32_t ulSurface, const KWGeoBoundingBox2D& view, const KWGeoVector2D& offset,
                        uint32_t ulFlags) = 0;
    // The fade state, without a class tag: u32 tick, u8 alpha, u8 shown,
    // u8 always visible, u8 ever shown. An alpha above 100 (bit 7 aside) is refused.
    virtual bool Serialize(KWFile& file);
    virtual float GetDisplayOrder() const = 0;
    virtual bool operator<(const IDisplayable& other) const { return GetDisplayOrder() < other.GetDisplayOrder(); }
    virtual bool operator>(const IDisplayable& other) const { return GetDisplayOrder() > other.GetDisplayOrder(); }

    // With bImmediate the alpha jumps to its end (100, or 0 with the hidden
    // bit); otherwise only the flags change and the alpha fades on later reads.
    void SetDisplayed(bool bShow, bool bImmediate);
    // One fade step: up by 20 to 100; down by 5 above 60, then by 1 on ticks
    // that are a multiple of 5.
    void UpdateAlpha(bool bUp);
    // 0..100 after catching up with the ticks elapsed since the last read.
    uint8_t GetFadeAlpha();
    bool IsAtLeastFadingDisplayed() const { return mbAlwaysVisible || mbDisplayed || (mubAlpha & kubAlphaMask) != 0; }

    static constexpr uint8_t kubHiddenBit = 0x80;
    static constexpr uint8_t kubAlphaMask = 0x7F;

    uint32_t mulFadeTick = 0;
    // Bits 0-6 the alpha; bit 7 set when the last update found it hidden.
    uint8_t mubAlpha = 0;
    bool mbAlwaysVisible = false;
    bool mbDisplayed = false;
    bool mbEverDisplayed = false;

protected:
    IDisplayable() = default;
    // Never deleted through this interface: the world's display list only refers.
    ~IDisplayable() = default;
};
