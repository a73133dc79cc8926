/*
 * Runs the cursor's pixel effects on 16-bit surfaces: doubling, five-tap filtering, blurring,
 * tinting and recolouring. The public functions that take two surfaces choose the 5-6-5 or 5-5-5
 * template from the destination's flag alone, so the source is read in that layout too and both
 * must share it. Each walk is first cut down by Fit to the steps that stay on the surfaces, which
 * keeps bounds tests out of the inner loops, except for the destination side of the doubling. The
 * filters total their weights before touching a pixel, because that total is the divisor in Tap.
 */
#include <algorithm>
#include <initializer_list>
#include <utility>

#include "KWCursor.h"

namespace KWCursorPixelOps
{
namespace
{
// The layout is a template argument so that the choice inside Split can be settled at compile time
// instead of once per pixel.
template <bool b565>
inline void SplitT(uint16_t uwPixel, uint32_t& ulR, uint32_t& ulG, uint32_t& ulB)
{
    Split(uwPixel, b565, ulR, ulG, ulB);
}
template <bool b565>
inline uint16_t PackT(uint32_t ulR, uint32_t ulG, uint32_t ulB)
{
    return Pack(ulR, ulG, ulB, b565);
}

// The index range [first, last) of a walk of slCount steps that keeps
// origin + index inside [0, limit) for each of the (origin, limit) pairs;
// callers fold the reach of their taps into the limit.
struct Range
{
    int32_t slFirst = 0;
    int32_t slLast = 0;
};
// With 10 steps, origin -3 and limit 5, the first step rises to 3 and the end drops to 8, so
// positions 0 to 4 are visited.
inline Range Fit(int32_t slCount, std::initializer_list<std::pair<int32_t, int32_t>> spans)
{
    Range range{0, slCount};
    for (const auto& [slOrigin, slLimit] : spans)
    {
        range.slFirst = std::max(range.slFirst, -slOrigin);
        range.slLast = std::min(range.slLast, slLimit - slOrigin);
    }
    // A negative count, as from a rectangle narrower than the five taps, or an origin beyond the
    // limit becomes an empty range here, so callers need no size test of their own.
    if (range.slLast < range.slFirst)
        range.slLast = range.slFirst;
    return range;
}

// Five 16-bit weights total at most 327675, so the 32-bit sum cannot wrap.
inline uint32_t WeightSum(const uint16_t* puwWeights)
{
    uint32_t ulSum = 0;
    for (int i = 0; i < 5; ++i)
        ulSum += puwWeights[i];
    return ulSum;
}

// One weighted pixel from five taps at a stride, optionally limited.
template <bool b565, bool bLimit>
inline uint16_t Tap(const uint16_t* puwFirst, intptr_t slStride, const uint16_t* puwWeights, uint32_t ulSum)
{
    // The first tap is the pointer itself, not the centre; callers store the result two strides
    // further on. Weights 1, 2, 4, 2, 1 over reds 0, 0, 31, 31, 31 give 217 / 10 = 21, the
    // fraction being dropped. As ulSum is the total of the same weights, a mean never exceeds its
    // largest tap and fits its field even without the limit.
    uint32_t ulR = 0, ulG = 0, ulB = 0;
    for (int k = 0; k < 5; ++k)
    {
        uint32_t r, g, b;
        SplitT<b565>(puwFirst[k * slStride], r, g, b);
        ulR += r * puwWeights[k];
        ulG += g * puwWeights[k];
        ulB += b * puwWeights[k];
    }
    ulR /= ulSum;
    ulG /= ulSum;
    ulB /= ulSum;
    if (bLimit)
    {
        ulR = std::min<uint32_t>(ulR, 31);
        ulG = std::min<uint32_t>(ulG, b565 ? 62 : 31);
        ulB = std::min<uint32_t>(ulB, 31);
    }
    return PackT<b565>(ulR, ulG, ulB);
}

// Horizontal taps from src into dst over the rectangles, shrunk by two
// pixels left and right; rows are shrunk by slRowInset on both sides.
template <bool b565, bool bLimit>
void PassX(const KWCursorPixels& src, const KWCursorRect& s, const KWCursorPixels& dst, const KWCursorRect& d, const uint16_t* puwWeights, uint32_t ulSum, int32_t slRowInset)
{
    // Two rectangles 32 wide give 28 steps: columns 2 to 29 are written, and the last one reads
    // columns 28 - 1 = 27 to 31. Source and destination must not overlap, or later taps would read
    // pixels already filtered.
    const int32_t slWidth = std::min(s.slWidth, d.slWidth) - 4;
    const int32_t slHeight = std::min(s.slHeight, d.slHeight) - 2 * slRowInset;
    // Destination pixel i sits at d.x + 2 + i and reads s.x + i ... s.x + i + 4.
    const Range cols = Fit(slWidth, {{d.slX + 2, dst.mslWidth}, {s.slX, src.mslWidth - 4}});
    const Range rows = Fit(slHeight, {{d.slY + slRowInset, dst.mslHeight}, {s.slY + slRowInset, src.mslHeight}});
    for (int32_t j = rows.slFirst; j < rows.slLast; ++j)
    {
        const uint16_t* puwSrc = src.Row(s.slY + slRowInset + j) + s.slX;
        uint16_t* puwDst = dst.Row(d.slY + slRowInset + j) + d.slX + 2;
        for (int32_t i = cols.slFirst; i < cols.slLast; ++i)
            puwDst[i] = Tap<b565, bLimit>(puwSrc + i, 1, puwWeights, ulSum);
    }
}

template <bool b565>
void PassY(const KWCursorPixels& src, const KWCursorRect& s, const KWCursorPixels& dst, const KWCursorRect& d, const uint16_t* puwWeights, uint32_t ulSum)
{
    // Only the height shrinks; the outermost columns are filtered as well, since the taps run down
    // a column.
    const int32_t slHeight = std::min(s.slHeight, d.slHeight) - 4;
    // Destination row j sits at d.y + 2 + j and reads rows s.y + j ... s.y + j + 4.
    const Range rows = Fit(slHeight, {{d.slY + 2, dst.mslHeight}, {s.slY, src.mslHeight - 4}});
    const Range cols = Fit(std::min(s.slWidth, d.slWidth), {{d.slX, dst.mslWidth}, {s.slX, src.mslWidth}});
    // The pitch counts pixels, so one stride moves a tap down exactly one source row.
    const intptr_t slStride = static_cast<intptr_t>(src.mulPitch);
    for (int32_t j = rows.slFirst; j < rows.slLast; ++j)
    {
        const uint16_t* puwSrc = src.Row(s.slY + j) + s.slX;
        uint16_t* puwDst = dst.Row(d.slY + 2 + j) + d.slX;
        for (int32_t i = cols.slFirst; i < cols.slLast; ++i)
            puwDst[i] = Tap<b565, false>(puwSrc + i, slStride, puwWeights, ulSum);
    }
}

template <bool b565>
void BlurT(const KWCursorPixels& src, const KWCursorRect& s, const KWCursorPixels& dst, const KWCursorRect& d, const uint16_t* puwWeights, uint32_t ulSum)
{
    // The row inset of 2 confines this pass to the shrunk box; the two border rows above it keep
    // what the destination held before, and the vertical pass reads them.
    PassX<b565, true>(src, s, dst, d, puwWeights, ulSum, 2);
    // Vertical pass in place, top down: the rows above already hold their
    // new values when a row is computed.
    const int32_t slWidth = std::min(s.slWidth, d.slWidth) - 4;
    // For a height of 10 this is 6, and the walk below takes r from 0 to 4, writing rows 2 to 6 of
    // the rectangle.
    const int32_t slHeight = std::min(s.slHeight, d.slHeight) - 4;
    const Range cols = Fit(slWidth, {{d.slX + 2, dst.mslWidth}});
    // Row r of the shrunk box sits at d.y + 2 + r and reads d.y + r ... d.y + r + 4.
    const Range rows = Fit(slHeight - 1, {{d.slY, dst.mslHeight - 4}});
    const intptr_t slStride = static_cast<intptr_t>(dst.mulPitch);
    for (int32_t i = cols.slFirst; i < cols.slLast; ++i)
    {
        // The direction matters: r = 2 writes row 4 from rows 2 and 3, already blurred vertically,
        // and rows 4 to 6, which are not. Walking upwards would give a different picture. Columns
        // are independent of each other.
        for (int32_t r = rows.slFirst; r < rows.slLast; ++r)
        {
            uint16_t* puwTop = dst.Row(d.slY + r) + d.slX + 2 + i;
            puwTop[2 * slStride] = Tap<b565, true>(puwTop, slStride, puwWeights, ulSum);
        }
    }
}

template <bool b565>
void DoubleT(const KWCursorPixels& src, const KWCursorRect& s, const KWCursorPixels& dst, const KWCursorRect& d)
{
    // The destination size sets the step count, and the source rectangle gives only its origin. An
    // odd size rounds down: 5 columns take 2 source pixels and leave the fifth untouched.
    const Range cols = Fit(d.slWidth / 2, {{s.slX, src.mslWidth}});
    const Range rows = Fit(d.slHeight / 2, {{s.slY, src.mslHeight}});
    for (int32_t y = rows.slFirst; y < rows.slLast; ++y)
    {
        const uint16_t* puwSrc = src.Row(s.slY + y) + s.slX;
        for (int32_t dy = 0; dy < 2; ++dy)
        {
            const int32_t slRow = d.slY + 2 * y + dy;
            // Fit has limited only the source, so a block may straddle the far edge of the
            // destination; on a surface 101 wide, column 100 is written and 101 skipped. Near
            // edges are not tested, which relies on the rectangle's origin not being negative.
            if (slRow >= dst.mslHeight)
                continue;
            uint16_t* puwDst = dst.Row(slRow);
            for (int32_t x = cols.slFirst; x < cols.slLast; ++x)
            {
                const int32_t slColumn = d.slX + 2 * x;
                if (slColumn < dst.mslWidth)
                    puwDst[slColumn] = puwSrc[x];
                if (slColumn + 1 < dst.mslWidth)
                    puwDst[slColumn + 1] = puwSrc[x];
            }
        }
    }
}

template <bool b565>
void BlindT(const KWCursorPixels& src, const KWCursorRect& s, const KWCursorPixels& dst, const KWCursorRect& d)
{
    const int32_t slWidth = std::min(s.slWidth, d.slWidth);
    const int32_t slHeight = std::min(s.slHeight, d.slHeight);
    const Range cols = Fit(slWidth, {{s.slX, src.mslWidth}, {d.slX, dst.mslWidth}});
    const Range rows = Fit(slHeight, {{s.slY, src.mslHeight}, {d.slY, dst.mslHeight}});
    // The key is taken in the destination's layout because it is stored there unconverted.
    const uint16_t uwKey = ColorKey(b565);
    for (int32_t y = rows.slFirst; y < rows.slLast; ++y)
    {
        const uint16_t* puwSrc = src.Row(s.slY + y) + s.slX;
        uint16_t* puwDst = dst.Row(d.slY + y) + d.slX;
        for (int32_t x = cols.slFirst; x < cols.slLast; ++x)
        {
            uint32_t sr, sg, sb, dr, dg, db;
            SplitT<b565>(puwSrc[x], sr, sg, sb);
            // One component under 6 is enough, so a strong pure colour in the picture also turns
            // into the key.
            if (sr < 6 || sg < 6 || sb < 6)
            {
                puwDst[x] = uwKey;
                continue;
            }
            SplitT<b565>(puwDst[x], dr, dg, db);
            // The picture acts as a factor in quarters: red 10 under picture red 6 becomes 15, and
            // under 31 it would be 77 and is held at 31. Without the cap the excess would spill
            // into neighbouring bits.
            dr = std::min<uint32_t>((dr * sr) >> 2, 31);
            db = std::min<uint32_t>((db * sb) >> 2, 31);
            // Both 5-6-5 greens are on a doubled scale, so their product needs one more shift: 20
            // and 12 give 30, matching 10 and 6 giving 15 in 5-5-5.
            dg = b565 ? std::min<uint32_t>((dg * sg) >> 3, 62) : std::min<uint32_t>((dg * sg) >> 2, 31);
            puwDst[x] = PackT<b565>(dr, dg, db);
        }
    }
}

// Adds to the sums, so the caller clears them first. They wrap at 16 bits: with 5-6-5 green
// reaching 62, a total weight up to 1057 is certain to fit.
inline void Accumulate(uint16_t& uwR, uint16_t& uwG, uint16_t& uwB, uint16_t uwPixel, uint16_t uwWeight, bool b565)
{
    uint32_t r, g, b;
    Split(uwPixel, b565, r, g, b);
    uwR = static_cast<uint16_t>(uwR + r * uwWeight);
    uwG = static_cast<uint16_t>(uwG + g * uwWeight);
    uwB = static_cast<uint16_t>(uwB + b * uwWeight);
}
}  // namespace

void AccumulateColor16(uint16_t& uwR, uint16_t& uwG, uint16_t& uwB, uint16_t uwPixel, uint16_t uwWeight)
{
    Accumulate(uwR, uwG, uwB, uwPixel, uwWeight, true);
}

void AccumulateColor15(uint16_t& uwR, uint16_t& uwG, uint16_t& uwB, uint16_t uwPixel, uint16_t uwWeight)
{
    Accumulate(uwR, uwG, uwB, uwPixel, uwWeight, false);
}

void Double(const KWCursorPixels& src, const KWCursorRect& srcRect, const KWCursorPixels& dst, const KWCursorRect& dstRect)
{
    if (dst.mb565)
        DoubleT<true>(src, srcRect, dst, dstRect);
    else
        DoubleT<false>(src, srcRect, dst, dstRect);
}

bool FilterX(const KWCursorPixels& src, const KWCursorRect& srcRect, const KWCursorPixels& dst, const KWCursorRect& dstRect, const uint16_t* puwWeights)
{
    const uint32_t ulSum = WeightSum(puwWeights);
    // Refused before any write, so the destination is unchanged when false is returned.
    if (ulSum == 0)
        return false;
    if (dst.mb565)
        PassX<true, false>(src, srcRect, dst, dstRect, puwWeights, ulSum, 0);
    else
        PassX<false, false>(src, srcRect, dst, dstRect, puwWeights, ulSum, 0);
    return true;
}

bool FilterY(const KWCursorPixels& src, const KWCursorRect& srcRect, const KWCursorPixels& dst, const KWCursorRect& dstRect, const uint16_t* puwWeights)
{
    const uint32_t ulSum = WeightSum(puwWeights);
    if (ulSum == 0)
        return false;
    if (dst.mb565)
        PassY<true>(src, srcRect, dst, dstRect, puwWeights, ulSum);
    else
        PassY<false>(src, srcRect, dst, dstRect, puwWeights, ulSum);
    return true;
}

bool Blur(const KWCursorPixels& src, const KWCursorRect& srcRect, const KWCursorPixels& dst, const KWCursorRect& dstRect, const uint16_t* puwWeights)
{
    const uint32_t ulSum = WeightSum(puwWeights);
    if (ulSum == 0)
        return false;
    if (dst.mb565)
        BlurT<true>(src, srcRect, dst, dstRect, puwWeights, ulSum);
    else
        BlurT<false>(src, srcRect, dst, dstRect, puwWeights, ulSum);
    return true;
}

void Blind(const KWCursorPixels& src, const KWCursorRect& srcRect, const KWCursorPixels& dst, const KWCursorRect& dstRect)
{
    if (dst.mb565)
        BlindT<true>(src, srcRect, dst, dstRect);
    else
        BlindT<false>(src, srcRect, dst, dstRect);
}

void ShadowIntoPulse(const KWCursorPixels& dst, const KWCursorRect& rect, uint16_t uwIntensity)
{
    // Above 100 percent the scaled components could outgrow their bit fields in Pack.
    const uint32_t v = std::min<uint32_t>(uwIntensity, 100);
    // At 50 percent this packs 15, 30, 9 in 5-6-5 and 15, 15, 11 in 5-5-5; at 0 it is black.
    const uint16_t uwPulse = dst.mb565 ? Pack(31 * v / 100, 60 * v / 100, 19 * v / 100, true) : Pack(31 * v / 100, 30 * v / 100, 23 * v / 100, false);
    const Range cols = Fit(rect.slWidth, {{rect.slX, dst.mslWidth}});
    const Range rows = Fit(rect.slHeight, {{rect.slY, dst.mslHeight}});
    for (int32_t y = rows.slFirst; y < rows.slLast; ++y)
    {
        uint16_t* puwRow = dst.Row(rect.slY + y) + rect.slX;
        for (int32_t x = cols.slFirst; x < cols.slLast; ++x)
        {
            // Blue fills the low five bits in both layouts, so one test serves both. The pulse
            // colour itself is never 31, so recoloured pixels are not matched again by a later
            // call until pure blue is drawn there anew.
            if (puwRow[x] == 31)
                puwRow[x] = uwPulse;
        }
    }
}
}  // namespace KWCursorPixelOps
