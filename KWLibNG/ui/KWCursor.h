// What the software cursor needs besides the draw manager: the cursor
// resources (frames, hot spot, animation, kind) and the pixel operations of
// its effects on 16-bit pixels.
#pragma once

#include <cstdint>

#include "KWGeoBoundingBox2D.h"
#include "KWGeoPoint2D.h"

// The cursor data of the resource manager, as the cursor reads it; the
// signatures are the resource manager's own, so it can serve directly (a
// test fills one of its own). Every call may come from the input thread, so
// an implementation answers consistent data for cursor ids while the main
// thread works on other resources.
class KWCursorResources
{
public:
    virtual ~KWCursorResources() = default;
    // Surface of frame ulFrame of the cursor; false (and surface 0) when the
    // cursor has no such frame.
    virtual bool GetSurfaceForResource(int32_t slCursor, uint32_t ulFrame, uint32_t& ulSurface) = 0;
    virtual int32_t GetNumberOfPictureOfCollection(int32_t slCursor) = 0;
    // In units of 25 ms.
    virtual uint16_t GetFrameLengthForMouse(int32_t slCursor) = 0;
    virtual const KWGeoPoint2D& GetHotSpotForMouse(int32_t slCursor) = 0;
    // The low four bits are the kind: 1 plain, 2 shadowed, 3 blurred lens,
    // 4 sniper scope.
    virtual uint16_t GetFlagsForMouse(int32_t slCursor) = 0;

    // The resource manager installs itself here while it exists, so an input
    // thread made without resources of its own takes it.
    static KWCursorResources* mpInstalled;
};

// Keeps a position inside a box: left of it goes to the left edge, at or
// beyond the right edge to right edge - 1; likewise vertically. An empty box
// keeps nothing.
void KWClampToBox(KWGeoPoint2D& point, const KWGeoBoundingBox2D& box);

class KWDrawManager;

// The cursor box C = (0, 0)-(width, height) and its place N = C moved to a
// whole-pixel corner, clipped together to the screen (ClipForBlit). False
// when N does not lie on the surface, so nothing is drawn there.
bool KWPlaceOnSurface(KWDrawManager& draw, uint32_t ulSurface, float fWidth, float fHeight, const KWGeoPoint2D& corner, KWGeoBoundingBox2D& cursorBox,
                      KWGeoBoundingBox2D& screenBox);

// A run of 16-bit pixels in 5-6-5 (b565) or 5-5-5 layout. The operations
// below never touch a pixel outside [0, mslWidth) x [0, mslHeight).
struct KWCursorPixels
{
    uint16_t* mpuwPixels = nullptr;
    uint32_t mulPitch = 0;  // in pixels
    int32_t mslWidth = 0;
    int32_t mslHeight = 0;
    bool mb565 = true;

    uint16_t* Row(int32_t slY) const { return mpuwPixels + static_cast<intptr_t>(slY) * mulPitch; }
    bool Contains(int32_t slX, int32_t slY) const { return slX >= 0 && slY >= 0 && slX < mslWidth && slY < mslHeight; }
};

// A pixel rectangle: the origin and size of a box, negative origins raised to 0.
struct KWCursorRect
{
    int32_t slX = 0;
    int32_t slY = 0;
    int32_t slWidth = 0;
    int32_t slHeight = 0;
};

namespace KWCursorPixelOps
{
// Components as the effects read them: in 5-6-5 green is the even six-bit
// value (bits 6-10 shifted right by 5); green is written back at bit 5.
inline void Split(uint16_t uwPixel, bool b565, uint32_t& ulR, uint32_t& ulG, uint32_t& ulB)
{
    if (b565)
    {
        ulR = uwPixel >> 11;
        ulG = (uwPixel & 0x7C0u) >> 5;
    }
    else
    {
        ulR = (uwPixel >> 10) & 31u;
        ulG = (uwPixel >> 5) & 31u;
    }
    ulB = uwPixel & 31u;
}
inline uint16_t Pack(uint32_t ulR, uint32_t ulG, uint32_t ulB, bool b565)
{
    return b565 ? static_cast<uint16_t>((ulR << 11) | (ulG << 5) | ulB) : static_cast<uint16_t>((ulR << 10) | (ulG << 5) | ulB);
}
inline uint16_t ColorKey(bool b565) { return b565 ? 0x07C0 : 0x03E0; }

// Adds each component of the pixel times the weight to the sums.
void AccumulateColor16(uint16_t& uwR, uint16_t& uwG, uint16_t& uwB, uint16_t uwPixel, uint16_t uwWeight);
void AccumulateColor15(uint16_t& uwR, uint16_t& uwG, uint16_t& uwB, uint16_t uwPixel, uint16_t uwWeight);

// Each source pixel (x, y) fills the 2 x 2 block at (2x, 2y) of the
// destination rectangle, for x and y under half its size.
void Double(const KWCursorPixels& src, const KWCursorRect& srcRect, const KWCursorPixels& dst, const KWCursorRect& dstRect);
// Five-tap weighted mean along rows (FilterX) or columns (FilterY), the
// rectangles shrunk by two pixels on the filtered sides. False for weights
// that sum to 0.
bool FilterX(const KWCursorPixels& src, const KWCursorRect& srcRect, const KWCursorPixels& dst, const KWCursorRect& dstRect, const uint16_t* puwWeights);
bool FilterY(const KWCursorPixels& src, const KWCursorRect& srcRect, const KWCursorPixels& dst, const KWCursorRect& dstRect, const uint16_t* puwWeights);
// A horizontal pass into the destination, then a vertical pass in place,
// both inside the rectangles shrunk by two pixels and limited per component.
bool Blur(const KWCursorPixels& src, const KWCursorRect& srcRect, const KWCursorPixels& dst, const KWCursorRect& dstRect, const uint16_t* puwWeights);
// Tints the destination by the picture: dark picture pixels become the
// colour key, the others multiply the destination.
void Blind(const KWCursorPixels& src, const KWCursorRect& srcRect, const KWCursorPixels& dst, const KWCursorRect& dstRect);
// Every pixel equal to 31 (pure blue) becomes the pulse colour of v percent.
void ShadowIntoPulse(const KWCursorPixels& dst, const KWCursorRect& rect, uint16_t uwIntensity);
}  // namespace KWCursorPixelOps
