/*
 * Checks the 16-bit pixel operations behind the cursor on plain memory, with no display. The image
 * tests build small source and destination buffers, run one operation on rectangles of them and
 * compare the pixels with values worked out by hand. The destination starts with a known fill, so
 * pixels that an operation must leave alone are checked as well. The tests run in both 5-6-5 and
 * 5-5-5, because green has a different scale in each. The canaries around a buffer are looked at
 * last, after the operations have had their chance to overrun.
 */
#include <gtest/gtest.h>

#include <vector>

#include "KWCursor.h"
#include "KWThreadedInput.h"

using namespace KWCursorPixelOps;

namespace
{
constexpr uint16_t kCanary = 0xDEAD;

// A pixel buffer whose rows are padded and followed by spare rows, all
// holding a canary, so that a write beyond the surface shows.
struct Buffer
{
    // Everything starts as canary and the surface part is then filled. A 4 x 3 surface gets a
    // pitch of 7 and 5 rows, 35 words in all; the pitch counts pixels, not bytes. The view points
    // into storage, so a Buffer has to be used where it was built: a copied view would still point
    // at the first one's memory.
    Buffer(int32_t slWidth, int32_t slHeight, bool b565, uint16_t uwFill = 0) : storage(static_cast<size_t>((slWidth + 3) * (slHeight + 2)), kCanary)
    {
        pixels.mpuwPixels = storage.data();
        pixels.mulPitch = static_cast<uint32_t>(slWidth + 3);
        pixels.mslWidth = slWidth;
        pixels.mslHeight = slHeight;
        pixels.mb565 = b565;
        for (int32_t y = 0; y < slHeight; ++y)
            for (int32_t x = 0; x < slWidth; ++x)
                At(x, y) = uwFill;
    }
    uint16_t& At(int32_t x, int32_t y) { return pixels.Row(y)[x]; }
    // Turns each storage index back into a column and row and skips those inside the surface. A
    // write just left of a row shows too, as it lands in the padding of the row above.
    bool CanariesIntact() const
    {
        for (size_t i = 0; i < storage.size(); ++i)
        {
            const int32_t x = static_cast<int32_t>(i % pixels.mulPitch);
            const int32_t y = static_cast<int32_t>(i / pixels.mulPitch);
            if (!pixels.Contains(x, y) && storage[i] != kCanary)
                return false;
        }
        return true;
    }

    std::vector<uint16_t> storage;
    KWCursorPixels pixels;
};

// Components are given in field units, not 0 to 255; full green is 62 in 5-6-5 and 31 in 5-5-5.
uint16_t Rgb(uint32_t r, uint32_t g, uint32_t b, bool b565) { return Pack(r, g, b, b565); }

KWCursorRect Rect(int32_t x, int32_t y, int32_t w, int32_t h) { return KWCursorRect{x, y, w, h}; }
}  // namespace

TEST(CursorPixels, ComponentsAreReadWithTheEvenGreenOf565)
{
    uint32_t r, g, b;
    Split(0xFFFF, true, r, g, b);
    EXPECT_EQ(r, 31u);
    EXPECT_EQ(g, 62u);
    EXPECT_EQ(b, 31u);
    Split(0x0020, true, r, g, b);  // the lowest green bit is dropped
    EXPECT_EQ(g, 0u);
    Split(0x7FFF, false, r, g, b);
    EXPECT_EQ(r, 31u);
    EXPECT_EQ(g, 31u);
    EXPECT_EQ(b, 31u);
    // 31 << 11, 62 << 5 and 31 join to 0xFFDF, so white that is split and packed again does not
    // return as 0xFFFF.
    EXPECT_EQ(Pack(31, 62, 31, true), 0xFFDF);
    EXPECT_EQ(Pack(31, 31, 31, false), 0x7FFF);

    uint16_t uwR = 1, uwG = 2, uwB = 3;
    // Adds each component times the weight to the running sums: 1 + 31 x 2 = 63, 2 + 62 x 2 = 126,
    // 3 + 31 x 2 = 65. The 5-5-5 call below goes on from these sums.
    KWThreadedInput::AccumulateColor16(uwR, uwG, uwB, 0xFFFF, 2);
    EXPECT_EQ(uwR, 63);
    EXPECT_EQ(uwG, 126);
    EXPECT_EQ(uwB, 65);
    KWThreadedInput::AccumulateColor15(uwR, uwG, uwB, Rgb(1, 2, 3, false), 1);
    EXPECT_EQ(uwR, 64);
    EXPECT_EQ(uwG, 128);
    EXPECT_EQ(uwB, 68);
}

TEST(CursorPixels, DoubleFillsTwoByTwoBlocksAndLeavesAnOddLastColumn)
{
    for (bool b565 : {true, false})
    {
        Buffer src(4, 3, b565);
        for (int32_t y = 0; y < 3; ++y)
            for (int32_t x = 0; x < 4; ++x)
                src.At(x, y) = static_cast<uint16_t>(0x100 * y + x + 1);
        Buffer dst(7, 6, b565, 0x7777);
        // The source rectangle gives only the starting point, its size being zero here; the extent
        // comes from the destination. Five columns hold two whole pairs, so column 4 keeps its
        // fill.
        Double(src.pixels, Rect(1, 1, 0, 0), dst.pixels, Rect(0, 0, 5, 4));
        for (int32_t y = 0; y < 6; ++y)
            for (int32_t x = 0; x < 7; ++x)
            {
                // For example (3, 2) comes from source (2, 2), which holds 0x203.
                const uint16_t expected = (x < 4 && y < 4) ? src.At(1 + x / 2, 1 + y / 2) : 0x7777;
                EXPECT_EQ(dst.At(x, y), expected) << x << "," << y;
            }
        EXPECT_TRUE(dst.CanariesIntact());
    }
}

TEST(CursorPixels, FiltersTakeTheWeightedMeanInsideTheShrunkBox)
{
    const uint16_t* puwKernel = KWThreadedInput::gpFilters[1];  // 1 2 10 2 1, sum 16
    for (bool b565 : {true, false})
    {
        const uint32_t ulGreen = b565 ? 62 : 31;
        Buffer row(9, 1, b565);
        row.At(4, 0) = Rgb(16, ulGreen, 31, b565);
        Buffer outX(9, 1, b565, 0x1111);
        // The five taps reach two pixels each way, so only columns 2 to 6 are written and 1 and 7
        // keep 0x1111.
        ASSERT_TRUE(FilterX(row.pixels, Rect(0, 0, 9, 1), outX.pixels, Rect(0, 0, 9, 1), puwKernel));
        EXPECT_EQ(outX.At(1, 0), 0x1111);
        EXPECT_EQ(outX.At(2, 0), Rgb(1, ulGreen / 16, 1, b565));
        // Weight 2 of 16, with the fraction dropped: red 32 / 16 = 2, blue 62 / 16 = 3, green 124
        // / 16 = 7 in 5-6-5.
        EXPECT_EQ(outX.At(3, 0), Rgb(2, ulGreen * 2 / 16, 3, b565));
        EXPECT_EQ(outX.At(4, 0), Rgb(10, ulGreen * 10 / 16, 19, b565));
        EXPECT_EQ(outX.At(5, 0), outX.At(3, 0));
        EXPECT_EQ(outX.At(6, 0), outX.At(2, 0));
        EXPECT_EQ(outX.At(7, 0), 0x1111);

        Buffer column(1, 9, b565);
        column.At(0, 4) = row.At(4, 0);
        Buffer outY(1, 9, b565, 0x1111);
        ASSERT_TRUE(FilterY(column.pixels, Rect(0, 0, 1, 9), outY.pixels, Rect(0, 0, 1, 9), puwKernel));
        for (int32_t i = 0; i < 9; ++i)
            EXPECT_EQ(outY.At(0, i), outX.At(i, 0)) << i;
        EXPECT_TRUE(outX.CanariesIntact() && outY.CanariesIntact());
    }
    const uint16_t zero[5] = {0, 0, 0, 0, 0};
    Buffer any(9, 9, true);
    // Weights that sum to zero have no mean, so the filter must refuse them.
    EXPECT_FALSE(FilterX(any.pixels, Rect(0, 0, 9, 9), any.pixels, Rect(0, 0, 9, 9), zero));
    EXPECT_FALSE(Blur(any.pixels, Rect(0, 0, 9, 9), any.pixels, Rect(0, 0, 9, 9), zero));
}

TEST(CursorPixels, BlurRunsItsVerticalPassInPlaceFromTheTopDown)
{
    // With only the first tap weighted, each pass copies from two pixels
    // back: the horizontal pass shifts right, and the in-place vertical pass
    // copies rows that it has already rewritten.
    const uint16_t firstTap[5] = {1, 0, 0, 0, 0};
    for (bool b565 : {true, false})
    {
        const uint16_t uwMarker = Rgb(1, 0, 0, b565);
        Buffer src(8, 8, b565);
        for (int32_t y = 0; y < 8; ++y)
            for (int32_t x = 0; x < 8; ++x)
                src.At(x, y) = Rgb(static_cast<uint32_t>(x + y), 0, 0, b565);
        Buffer dst(8, 8, b565, uwMarker);
        ASSERT_TRUE(Blur(src.pixels, Rect(0, 0, 8, 8), dst.pixels, Rect(0, 0, 8, 8), firstTap));
        for (int32_t y = 0; y < 8; ++y)
            for (int32_t x = 0; x < 8; ++x)
            {
                const bool bInside = x >= 2 && x < 6 && y == 5;
                // Row 5 shows the horizontal pass alone: (4, 5) holds source (2, 5), red 7. Row 4
                // copies row 2, which by then already holds the marker from row 0; a vertical pass
                // reading from a separate copy would put red 4 at (4, 4).
                EXPECT_EQ(dst.At(x, y), bInside ? Rgb(static_cast<uint32_t>(x - 2 + y), 0, 0, b565) : uwMarker) << x << "," << y;
            }
        EXPECT_TRUE(dst.CanariesIntact());
    }
}

TEST(CursorPixels, BlindKeysDarkPicturePixelsAndMultipliesTheRest)
{
    for (bool b565 : {true, false})
    {
        Buffer picture(3, 1, b565);
        picture.At(0, 0) = Rgb(5, 31, 31, b565);  // red under 6
        picture.At(1, 0) = Rgb(8, b565 ? 12 : 10, 12, b565);
        picture.At(2, 0) = Rgb(31, b565 ? 62 : 31, 31, b565);
        // Background times picture for the middle pixel: red 2 x 8 >> 2 = 4, blue 4 x 12 >> 2 =
        // 12, green 6 x 12 >> 3 = 9 in 5-6-5 or 3 x 10 >> 2 = 7 in 5-5-5.
        Buffer background(3, 1, b565, Rgb(2, b565 ? 6 : 3, 4, b565));
        background.At(2, 0) = Rgb(20, 20, 20, b565);
        Blind(picture.pixels, Rect(0, 0, 3, 1), background.pixels, Rect(0, 0, 3, 1));
        EXPECT_EQ(background.At(0, 0), ColorKey(b565));
        // 5-5-5: (d x s) >> 2 per component; 5-6-5 green: (d x s) >> 3.
        EXPECT_EQ(background.At(1, 0), b565 ? Rgb(4, 9, 12, true) : Rgb(4, 7, 12, false));
        // 20 x 31 >> 2 is 155, far above the field, so the result has to stop at the maximum and
        // not spill into the next component.
        EXPECT_EQ(background.At(2, 0), b565 ? Rgb(31, 62, 31, true) : Rgb(31, 31, 31, false));
        EXPECT_TRUE(background.CanariesIntact());
    }
}

TEST(CursorPixels, PulseRecoloursPureBlueOnly)
{
    struct Case
    {
        bool b565;
        uint16_t uwIntensity;
        uint16_t uwColor;
    };
    for (const Case& c : {Case{true, 50, 0x7BC9}, Case{false, 50, 0x3DEB}, Case{true, 150, 0xFF93}, Case{false, 0, 0x0000}})
    {
        // 31 is pure blue in both formats. The 30 is one step off and must stay, and column 2
        // stays blue because the rectangle is two wide.
        Buffer area(3, 2, c.b565, 31);
        area.At(1, 0) = 30;
        ShadowIntoPulse(area.pixels, Rect(0, 0, 2, 2), c.uwIntensity);
        EXPECT_EQ(area.At(0, 0), c.uwColor);
        EXPECT_EQ(area.At(1, 1), c.uwColor);
        EXPECT_EQ(area.At(1, 0), 30);
        EXPECT_EQ(area.At(2, 0), 31);
        EXPECT_TRUE(area.CanariesIntact());
    }
}

TEST(CursorPixels, NoOperationReachesBeyondItsBuffers)
{
    const uint16_t* puwKernel = KWThreadedInput::gpFilters[5];
    for (bool b565 : {true, false})
    {
        // In an 8 x 6 surface these are too large, running out at the corner, the last pixel
        // alone, wholly outside, and empty.
        for (const KWCursorRect& rect : {Rect(0, 0, 40, 40), Rect(5, 3, 9, 9), Rect(7, 5, 1, 1), Rect(30, 30, 10, 10), Rect(0, 0, 0, 0)})
        {
            Buffer src(8, 6, b565, Rgb(20, 20, 20, b565));
            Buffer dst(8, 6, b565, Rgb(9, 9, 9, b565));
            Double(src.pixels, rect, dst.pixels, rect);
            FilterX(src.pixels, rect, dst.pixels, rect, puwKernel);
            FilterY(src.pixels, rect, dst.pixels, rect, puwKernel);
            Blur(src.pixels, rect, dst.pixels, rect, puwKernel);
            Blind(src.pixels, rect, dst.pixels, rect);
            ShadowIntoPulse(dst.pixels, rect, 50);
            EXPECT_TRUE(src.CanariesIntact());
            EXPECT_TRUE(dst.CanariesIntact()) << rect.slX << "," << rect.slY << " " << rect.slWidth << "x" << rect.slHeight;
        }
    }
}
