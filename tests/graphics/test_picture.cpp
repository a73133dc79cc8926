// Pictures in memory: conversions, resizes, median filter, cropping and the
// transfer to surfaces, checked on small odd-sized buffers against the
// formulas written out here.
#include <algorithm>
#include <cstring>
#include <memory>

#include "GraphicsTestSupport.h"
#include "KWPicture.h"

namespace
{

// A picture whose pixels the test sets directly.
class TestPicture : public KWPicture
{
public:
    // The pitch is the exact row length with no padding, so a 5-pixel row of 24 bits gets 15
    // bytes. Nothing checks that the byte count equals pitch times height, so the caller must pass
    // a full buffer unless a short one is what the test wants.
    TestPicture(uint16_t w, uint16_t h, KWPicturePixel format, const std::vector<uint8_t>& bytes)
    {
        meFormat = format;
        muwWidth = w;
        muwHeight = h;
        muwPitch = static_cast<uint16_t>(w * BitsPerPixel(format) / 8);
        // The extra byte keeps the request above zero, because malloc(0) may answer null. The size
        // handed to TakeBuffer leaves that byte out.
        uint8_t* p = static_cast<uint8_t*>(std::malloc(bytes.size() + 1));
        std::memcpy(p, bytes.data(), bytes.size());
        TakeBuffer(p, static_cast<uint32_t>(bytes.size()));
    }
};

// Copies in the byte order of the machine, and WordsOf copies back the same way, so comparisons of
// words do not depend on that order.
std::vector<uint8_t> Words(const std::vector<uint16_t>& words)
{
    std::vector<uint8_t> bytes(words.size() * 2);
    std::memcpy(bytes.data(), words.data(), bytes.size());
    return bytes;
}

// Rows carry no padding in these tests, so the pixel at column x of row y is word y * width + x of
// the result. Halving the size would drop an odd last byte, so this suits 16-bit pictures.
std::vector<uint16_t> WordsOf(const KWPicture& picture)
{
    std::vector<uint16_t> words(picture.GetSize() / 2);
    std::memcpy(words.data(), picture.GetDataPointer(), words.size() * 2);
    return words;
}

std::vector<uint8_t> BytesOf(const KWPicture& picture)
{
    return std::vector<uint8_t>(picture.GetDataPointer(), picture.GetDataPointer() + picture.GetSize());
}

// A linear congruential generator with a fixed seed: a failure repeats exactly, and a longer
// sample starts with the same words as a shorter one. The arithmetic wraps at 32 bits on purpose.
std::vector<uint16_t> Sample(size_t n)
{
    std::vector<uint16_t> words(n);
    uint32_t state = 12345;
    for (auto& w : words)
    {
        state = state * 1103515245u + 12345u;
        // The lowest bits of such a generator repeat after short periods, so the word is taken
        // from bits 12 to 27.
        w = static_cast<uint16_t>(state >> 12);
    }
    return words;
}

// The conversion rules, one pixel at a time.
uint16_t Ref565To555(uint16_t p) { return (p & 0x001F) | ((p & 0xFFC0) >> 1); }
// Shifting red and green up together leaves bit 5, the lowest green bit, at zero. White 0x7FFF
// therefore becomes 0xFFDF and not 0xFFFF.
uint16_t Ref555To565(uint16_t p) { return (p & 0x001F) | ((p & 0x7FE0) << 1); }
// The bytes come out red, green, blue, and the low three bits of each stay zero instead of being
// filled from the high ones: 0x7FFF gives F8 F8 F8.
std::vector<uint8_t> Ref555To24(uint16_t p) { return {uint8_t((p & 0x7C00) >> 7), uint8_t((p & 0x03E0) >> 2), uint8_t((p & 0x1F) << 3)}; }
// Green keeps its six bits here, so its largest byte is 0xFC while red and blue stop at 0xF8.
std::vector<uint8_t> Ref565To24(uint16_t p) { return {uint8_t((p >> 11) << 3), uint8_t((p & 0x07E0) >> 3), uint8_t((p & 0x1F) << 3)}; }
// Each channel is cut to its top five bits, not rounded. F8 FC F8 gives 0x7C00 | 0x03E0 | 0x001F =
// 0x7FFF.
uint16_t Ref24To555(const uint8_t* q) { return uint16_t(((q[0] & 0xF8) << 7) | ((q[1] & 0xF8) << 2) | (q[2] >> 3)); }
uint16_t Ref24To565(const uint8_t* q) { return uint16_t(((q[0] & 0xF8) << 8) | ((q[1] & 0xFC) << 3) | (q[2] >> 3)); }

// Averages a block of bw x bh pixels channel by channel. There are no bounds checks and the count
// is a divisor, so the block must lie inside px and hold at least one pixel.
uint16_t RefAverage(const std::vector<uint16_t>& px, int w, int bx, int by, int bw, int bh, bool b565)
{
    uint32_t r = 0, g = 0, b = 0;
    for (int y = by; y < by + bh; ++y)
        for (int x = bx; x < bx + bw; ++x)
        {
            const uint16_t p = px[y * w + x];
            r += b565 ? p >> 11 : (p & 0x7C00) >> 10;
            // For 5-6-5 the mask clears the lowest green bit but the shift keeps the six-bit
            // scale, so each term is even. The mean can still be odd: 0x0040 and 0x0080 count as 2
            // and 4, and their mean 3 is written as 0x0060.
            g += b565 ? (p & 0x07C0) >> 5 : (p & 0x03E0) >> 5;
            b += p & 0x1F;
        }
    // Integer division truncates, so channel values 31 and 30 average to 30.
    const uint32_t n = bw * bh;
    return b565 ? uint16_t(((r / n) << 11) | (((g / n) & 0x3F) << 5) | ((b / n) & 0x1F))
                : uint16_t((((r / n) & 0x1F) << 10) | (((g / n) & 0x1F) << 5) | ((b / n) & 0x1F));
}

}  // namespace

TEST(Picture, SixteenBitConversionsMatchTheRulesOnOddWidths)
{
    // Both the row length and the total of 15 are odd, so code that took pixels in pairs would
    // have one left over.
    const std::vector<uint16_t> px = Sample(3 * 5);
    TestPicture picture(3, 5, KWPP_RGB565, Words(px));
    ASSERT_TRUE(picture.SetPixelFormat(KWPP_RGB555, KWPCH_PLAIN));
    std::vector<uint16_t> expected;
    for (uint16_t p : px)
        expected.push_back(Ref565To555(p));
    EXPECT_EQ(WordsOf(picture), expected);
    EXPECT_EQ(picture.GetPixelFormat(), KWPP_RGB555);

    // The picture was converted in place, so this step starts from the narrowed pixels. The
    // expected words are carried on in the same way and not taken from px again, since 0x0020 has
    // already become 0x0000.
    ASSERT_TRUE(picture.SetPixelFormat(KWPP_RGB565, KWPCH_PLAIN));
    for (uint16_t& p : expected)
        p = Ref555To565(p);
    EXPECT_EQ(WordsOf(picture), expected);

    // Pure 15-bit green widens to the 16-bit key; 16-bit green loses its low bit.
    TestPicture green(1, 1, KWPP_RGB555, Words({0x03E0}));
    ASSERT_TRUE(green.SetPixelFormat(KWPP_RGB565, KWPCH_PLAIN));
    EXPECT_EQ(WordsOf(green), std::vector<uint16_t>{0x07C0});
    ASSERT_TRUE(green.SetPixelFormat(KWPP_RGB555, KWPCH_PLAIN));
    EXPECT_EQ(WordsOf(green), std::vector<uint16_t>{0x03E0});
    // 0x07E0 and 0x07C0 both narrow to 0x03E0, so going through 5-5-5 and back does not restore
    // every 5-6-5 word.
    TestPicture full(1, 1, KWPP_RGB565, Words({0x07E0}));
    ASSERT_TRUE(full.SetPixelFormat(KWPP_RGB555, KWPCH_PLAIN));
    EXPECT_EQ(WordsOf(full), std::vector<uint16_t>{0x03E0});
}

TEST(Picture, TwentyFourBitConversionsMatchTheRulesOnOddWidths)
{
    const std::vector<uint16_t> px = Sample(5 * 3);
    for (bool b565 : {true, false})
    {
        TestPicture picture(5, 3, b565 ? KWPP_RGB565 : KWPP_RGB555, Words(px));
        ASSERT_TRUE(picture.SetPixelFormat(KWPP_RGB24, KWPCH_PLAIN));
        std::vector<uint8_t> expected;
        for (uint16_t p : px)
        {
            const std::vector<uint8_t> rgb = b565 ? Ref565To24(p) : Ref555To24(p);
            expected.insert(expected.end(), rgb.begin(), rgb.end());
        }
        EXPECT_EQ(BytesOf(picture), expected);
        // Five pixels of three bytes give 15, which shows that rows are not rounded up to a
        // multiple of four. Three such rows make the 45 bytes below.
        EXPECT_EQ(picture.GetPitch(), 15);
        EXPECT_EQ(picture.GetSize(), 45u);

        for (bool bTo565 : {true, false})
        {
            // Starts from the reference bytes and not from the converted picture, so each
            // direction is judged alone. The two loops also cover crossed routes, such as 5-6-5 to
            // 24 bits to 5-5-5.
            TestPicture back(5, 3, KWPP_RGB24, expected);
            ASSERT_TRUE(back.SetPixelFormat(bTo565 ? KWPP_RGB565 : KWPP_RGB555, KWPCH_PLAIN));
            std::vector<uint16_t> words;
            for (size_t i = 0; i < px.size(); ++i)
                words.push_back(bTo565 ? Ref24To565(&expected[i * 3]) : Ref24To555(&expected[i * 3]));
            EXPECT_EQ(WordsOf(back), words);
            EXPECT_EQ(back.GetPitch(), 10);
        }
    }
    // All six green bits survive the trip through 24 bits, so white returns as 0xFFFF, unlike on
    // the way through 5-5-5.
    TestPicture white(1, 1, KWPP_RGB565, Words({0xFFFF}));
    ASSERT_TRUE(white.SetPixelFormat(KWPP_RGB24, KWPCH_PLAIN));
    EXPECT_EQ(BytesOf(white), (std::vector<uint8_t>{0xF8, 0xFC, 0xF8}));
    ASSERT_TRUE(white.SetPixelFormat(KWPP_RGB565, KWPCH_PLAIN));
    EXPECT_EQ(WordsOf(white), std::vector<uint16_t>{0xFFFF});
}

TEST(Picture, OnlyTheSixConversionPairsAreAccepted)
{
    TestPicture picture(3, 1, KWPP_RGB565, Words({1, 2, 3}));
    // Asking for the format the picture already has answers false, so callers cannot read false as
    // a sign of damaged pixels.
    EXPECT_FALSE(picture.SetPixelFormat(KWPP_RGB565, KWPCH_PLAIN));
    EXPECT_FALSE(picture.SetPixelFormat(KWPP_32BIT, KWPCH_PLAIN));
    EXPECT_FALSE(picture.SetPixelFormat(KWPP_8BIT, KWPCH_PLAIN));
    // Three 8-bit pixels fill 3 bytes, while three 16-bit pixels would need 6. That gap is what
    // the direct conversion at the end of the test must notice.
    TestPicture bytes(3, 1, KWPP_8BIT, {1, 2, 3});
    EXPECT_FALSE(bytes.SetPixelFormat(KWPP_RGB565, KWPCH_PLAIN));
    EXPECT_EQ(WordsOf(picture), (std::vector<uint16_t>{1, 2, 3}));
    // A direct conversion never reads past a buffer too small for it.
    EXPECT_FALSE(bytes.ConvertRGB15ToRGB24(KWPCH_PLAIN));
}

TEST(Picture, FastResizeFollowsTheRunningPositions)
{
    struct Case
    {
        int w, h, nw, nh;
    };
    // The cases shrink, enlarge, shrink by a whole factor and keep the size.
    for (const Case& c : {Case{7, 5, 3, 2}, Case{5, 3, 11, 7}, Case{8, 8, 2, 2}, Case{3, 1, 3, 1}})
    {
        const std::vector<uint16_t> px = Sample(c.w * c.h);
        TestPicture picture(c.w, c.h, KWPP_RGB565, Words(px));
        ASSERT_TRUE(picture.OperatorSetSize(KWGeoVector2D(float(c.nw), float(c.nh)), KWPRH_FAST));
        // Starts at zero because enlarging leaves gaps. From 5 to 11 columns the step is 2.2, so
        // the sources land in columns 0, 2, 4, 6 and 8 and the others stay 0.
        std::vector<uint16_t> expected(c.nw * c.nh, 0);
        const float rx = float(c.nw) / float(c.w), ry = float(c.nh) / float(c.h);
        float fy = 0.0f;
        // The position is summed step by step and not computed as y * ry, because float rounding
        // could then put a pixel in another cell. Where several sources share a target, the last
        // one written wins: from 7 to 3 columns, sources 0 to 2 all land in column 0 and source 2
        // stays.
        for (int y = 0; y < c.h; ++y, fy += ry)
        {
            float fx = 0.0f;
            for (int x = 0; x < c.w; ++x, fx += rx)
                expected[int(fy) * c.nw + int(fx)] = px[y * c.w + x];
        }
        EXPECT_EQ(WordsOf(picture), expected) << c.w << "x" << c.h << " -> " << c.nw << "x" << c.nh;
        EXPECT_EQ(picture.GetWidth(), c.nw);
        EXPECT_EQ(picture.GetPitch(), c.nw * 2);
    }
    // Shrinking by four keeps the bottom-right pixel of each block.
    const std::vector<uint16_t> px = Sample(64);
    TestPicture picture(8, 8, KWPP_RGB555, Words(px));
    ASSERT_TRUE(picture.OperatorSetSize(KWGeoVector2D(2.0f, 2.0f), KWPRH_FAST));
    EXPECT_EQ(WordsOf(picture), (std::vector<uint16_t>{px[3 * 8 + 3], px[3 * 8 + 7], px[7 * 8 + 3], px[7 * 8 + 7]}));
}

TEST(Picture, SmoothResizeAveragesBlocksInBothFormats)
{
    struct Case
    {
        int w, h, nw, nh;
    };
    for (bool b565 : {true, false})
        for (const Case& c : {Case{8, 8, 2, 2}, Case{7, 5, 3, 2}, Case{3, 3, 7, 5}, Case{9, 4, 4, 3}})
        {
            const std::vector<uint16_t> px = Sample(c.w * c.h);
            TestPicture picture(c.w, c.h, b565 ? KWPP_RGB565 : KWPP_RGB555, Words(px));
            ASSERT_TRUE(picture.OperatorSetSize(KWGeoVector2D(float(c.nw), float(c.nh)), KWPRH_SMOOTH));
            // The step is source over target, the inverse of the fast resize, because this loop
            // walks the target pixels and looks up a source block for each.
            const float sx = float(c.w) / float(c.nw), sy = float(c.h) / float(c.nh);
            // The block size is the step rounded down, at least 1. From 7 to 3 columns the step is
            // 2.33, so blocks of 2 start at 0, 2 and 4 and column 6 is never read. When enlarging,
            // the step is below 1 and each block is a single pixel.
            const int bw = std::max(1, int(sx)), bh = std::max(1, int(sy));
            std::vector<uint16_t> expected;
            float fy = 0.0f;
            for (int j = 0; j < c.nh; ++j, fy += sy)
            {
                float fx = 0.0f;
                for (int i = 0; i < c.nw; ++i, fx += sx)
                    expected.push_back(RefAverage(px, c.w, int(fx), int(fy), bw, bh, b565));
            }
            EXPECT_EQ(WordsOf(picture), expected) << b565 << " " << c.w << "x" << c.h << " -> " << c.nw << "x" << c.nh;
        }
    // The lowest green bit of 5-6-5 is left out of the average.
    const uint16_t block[] = {0x0020, 0x0020};
    // Each pixel has a six-bit green of 1, so a plain mean would give 0x0020. The zero shows that
    // the bit is dropped before summing.
    EXPECT_EQ(KWPicture::ComputeArrayOfPixelRGB16(block, 2, 2, 1), 0x0000);
    TestPicture bytes(2, 2, KWPP_RGB24, std::vector<uint8_t>(12, 0));
    EXPECT_FALSE(bytes.OperatorSetSize(KWGeoVector2D(1.0f, 1.0f), KWPRH_SMOOTH));
    TestPicture picture(2, 2, KWPP_RGB565, Words({1, 2, 3, 4}));
    EXPECT_FALSE(picture.OperatorSetSize(KWGeoVector2D(1.0f, 1.0f), static_cast<KWPictureReSizeHint>(2)));
    EXPECT_FALSE(picture.OperatorSetSize(KWGeoVector2D(-1.0f, 1.0f), KWPRH_FAST));
}

TEST(Picture, MedianFilterCountsCellsOutsideAsZero)
{
    // The median of nine is the fifth in order. A corner has four white cells, which take places 6
    // to 9, so black wins; an edge has six, which take places 4 to 9, so white wins.
    TestPicture white(3, 3, KWPP_RGB565, Words(std::vector<uint16_t>(9, 0xFFFF)));
    ASSERT_TRUE(white.FilterMedian(3, 3));
    // Corners see five empty cells, edges three: only the centre stays white.
    EXPECT_EQ(WordsOf(white), (std::vector<uint16_t>{0, 0xFFFF, 0, 0xFFFF, 0xFFFF, 0xFFFF, 0, 0xFFFF, 0}));

    // Grey levels with distinct brightness keys give one possible median.
    std::vector<uint16_t> px;
    // 7 and 31 share no factor, so the 15 levels all differ: 0, 7, 14, 21, 28, 4 and so on.
    // Without ties the result does not depend on how equal keys are ordered.
    for (int i = 0; i < 15; ++i)
    {
        const uint16_t v = uint16_t((i * 7) % 31);
        px.push_back(uint16_t((v << 10) | (v << 5) | v));
    }
    TestPicture grey(5, 3, KWPP_RGB555, Words(px));
    ASSERT_TRUE(grey.FilterMedian(3, 1));
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
        {
            std::vector<uint16_t> window;
            // The neighbours come from px, the unfiltered pixels, so a filter that read its own
            // output would fail here. Row 0 holds levels 0, 7, 14, 21, 28; its last window is 21,
            // 28 and an outside 0, with median 21.
            for (int wx = x - 1; wx <= x + 1; ++wx)
                window.push_back(wx < 0 || wx >= 5 ? 0 : px[y * 5 + wx]);
            std::sort(window.begin(), window.end(), CompareRGB15);
            EXPECT_EQ(WordsOf(grey)[y * 5 + x], window[1]) << x << "," << y;
        }
    TestPicture bytes(2, 2, KWPP_RGB24, std::vector<uint8_t>(12, 0));
    EXPECT_FALSE(bytes.FilterMedian(3, 3));
}

TEST(Picture, CroppingCopiesRowsFromTheRightByte)
{
    // Each pixel holds its own index, so a wrong value tells directly which source pixel was
    // copied instead.
    std::vector<uint16_t> px(100 * 30);
    for (size_t i = 0; i < px.size(); ++i)
        px[i] = uint16_t(i);
    TestPicture picture(100, 30, KWPP_RGB565, Words(px));
    // The cropped picture comes back as a new object that the test owns and frees through the
    // unique_ptr.
    std::unique_ptr<KWPicture> cut(picture.GetCroppedPicture(KWGeoPoint2D(10.0f, 20.0f), KWGeoVector2D(5.0f, 4.0f)));
    ASSERT_NE(cut, nullptr);
    EXPECT_EQ(cut->GetWidth(), 5);
    EXPECT_EQ(cut->GetHeight(), 4);
    EXPECT_EQ(cut->GetPitch(), 10);
    EXPECT_EQ(cut->GetSize(), 40u);
    EXPECT_EQ(WordsOf(*cut)[0], 20 * 100 + 10);  // byte 20 + 200 x 20
    EXPECT_EQ(WordsOf(*cut)[19], 23 * 100 + 14);
    EXPECT_EQ(picture.GetWidth(), 100);

    // The second row starts at byte 9 and column 1 adds 3 more, so the crop begins at byte 12,
    // whose value is 13. This call crops the picture itself, and its pitch shrinks from 9 to 6.
    TestPicture rgb(3, 2, KWPP_RGB24, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18});
    ASSERT_TRUE(rgb.OperatorCrop(KWGeoPoint2D(1.0f, 1.0f), KWGeoVector2D(2.0f, 1.0f)));
    EXPECT_EQ(BytesOf(rgb), (std::vector<uint8_t>{13, 14, 15, 16, 17, 18}));
    EXPECT_EQ(rgb.GetPitch(), 6);

    // Rectangles that leave the picture, and unknown formats, are refused.
    EXPECT_EQ(picture.GetCroppedPicture(KWGeoPoint2D(98.0f, 0.0f), KWGeoVector2D(5.0f, 1.0f)), nullptr);
    // Rows 28 to 30 are asked for and the last row is 29. The case above likewise ends at column
    // 102 of a picture 100 wide.
    EXPECT_EQ(picture.GetCroppedPicture(KWGeoPoint2D(0.0f, 28.0f), KWGeoVector2D(1.0f, 3.0f)), nullptr);
    EXPECT_EQ(picture.GetCroppedPicture(KWGeoPoint2D(-1.0f, 0.0f), KWGeoVector2D(1.0f, 1.0f)), nullptr);
    KWPicture none;
    EXPECT_FALSE(none.OperatorCrop(KWGeoPoint2D(0.0f, 0.0f), KWGeoVector2D(1.0f, 1.0f)));
    EXPECT_FALSE(none.OperatorExpand(KWGeoVector2D(4.0f, 4.0f), KWPEH_PLAIN));
}

TEST(Picture, CopiesAreDeep)
{
    TestPicture picture(3, 1, KWPP_RGB565, Words({1, 2, 3}));
    KWPicture clone;
    clone.Clone(picture);
    KWPicture assigned;
    assigned = picture;
    // The source is emptied before the copies are read, so a copy that shared its buffer would
    // show up here.
    picture.Erase();
    EXPECT_FALSE(picture.IsValid());
    for (KWPicture* p : {&clone, &assigned})
    {
        EXPECT_EQ(WordsOf(*p), (std::vector<uint16_t>{1, 2, 3}));
        EXPECT_EQ(p->GetPixelFormat(), KWPP_RGB565);
        EXPECT_EQ(p->GetPitch(), 6);
    }
    KWPicture made(4, 3, KWPP_RGB565);
    EXPECT_EQ(made.GetSize(), 24u);
    EXPECT_EQ(made.GetPitch(), 8);
    // This constructor records the 24-bit format but gives no valid picture, so callers must test
    // IsValid before they use the pixels.
    KWPicture other(4, 3, KWPP_RGB24);
    EXPECT_FALSE(other.IsValid());
    EXPECT_EQ(other.GetPixelFormat(), KWPP_RGB24);
    EXPECT_FALSE(KWPicture().LoadFromFile("anything"));
}

TEST_F(DrawTest, PicturesGoIntoAndComeOutOfSurfaces)
{
    const uint32_t ulID = mpManager->CreateSurface(3, 2, 0, false);
    // Two columns do not fit a surface of three. The refusal must come before any conversion,
    // which the unchanged 5-5-5 format proves.
    TestPicture wrong(2, 2, KWPP_RGB555, Words({1, 2, 3, 4}));
    EXPECT_FALSE(wrong.SaveToSurface(mpManager, ulID));
    EXPECT_EQ(wrong.GetPixelFormat(), KWPP_RGB555);

    TestPicture picture(3, 2, KWPP_RGB555, Words({0x03E0, 0x7C00, 0x001F, 0x7FFF, 0x0000, 0x1234}));
    // Saving converts the picture itself to the surface's format, not a temporary copy. For
    // 0x1234, blue 0x14 stays and 0x1220 doubles to 0x2440, giving 0x2454.
    ASSERT_TRUE(picture.SaveToSurface(mpManager, ulID));
    EXPECT_EQ(picture.GetPixelFormat(), KWPP_RGB565);
    EXPECT_EQ(Snapshot(ulID), (std::vector<uint16_t>{0x07C0, 0xF800, 0x001F, 0xFFDF, 0x0000, 0x2454}));

    KWPicture grabbed(mpManager, ulID);
    EXPECT_EQ(grabbed.GetPixelFormat(), KWPP_RGB565);
    EXPECT_EQ(grabbed.GetWidth(), 3);
    EXPECT_EQ(WordsOf(grabbed), Snapshot(ulID));

    // The depth is switched before the next surface is created, so that surface holds 5-5-5
    // pixels.
    ASSERT_TRUE(mpManager->ForceBitDepth(15));
    const uint32_t ul555 = mpManager->CreateSurface(3, 2, 0, false);
    // The picture is 5-6-5 by now and is narrowed again. The original words return exactly because
    // widening had left the low green bit at zero: 0xFFDF goes back to 0x7FFF.
    ASSERT_TRUE(picture.SaveToSurface(mpManager, ul555));
    EXPECT_EQ(Snapshot(ul555), (std::vector<uint16_t>{0x03E0, 0x7C00, 0x001F, 0x7FFF, 0x0000, 0x1234}));
    // The object already holds a 5-6-5 picture; loading replaces its format with that of the
    // surface.
    ASSERT_TRUE(grabbed.LoadFromSurface(mpManager, ul555));
    EXPECT_EQ(grabbed.GetPixelFormat(), KWPP_RGB555);
    EXPECT_FALSE(grabbed.LoadFromSurface(mpManager, 99));
}
