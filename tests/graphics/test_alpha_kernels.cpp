// The mixing routines against the plain model, pixel for pixel, on odd
// widths, padded pitches and both depths; the values the blending rules pin;
// and the dispatch tables of the per-channel entry points.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>
#include <string>

#include "KWAlphaBlit.h"
#include "graphics/AlphaReference.h"

using namespace AlphaRef;

namespace
{

// A surface-like buffer: rows of `pitch` pixels of which the first `w` are
// the picture; the rest is padding that no routine may touch.
struct Buffer
{
    // These count pixels, not bytes, and must stay declared ahead of px, because members are
    // initialised in declaration order and px takes its size from pitch.
    int w, h, pitch;
    std::vector<uint16_t> px;
    // The whole allocation starts as 0xA5A5, picture and padding alike, so a Buffer that is never
    // filled also shows which picture pixels a routine left alone. Buffer(7, 5) has a pitch of 10
    // and holds 50 pixels.
    Buffer(int iW, int iH, int iPad = 3) : w(iW), h(iH), pitch(iW + iPad), px(static_cast<size_t>(pitch) * iH, 0xA5A5) {}
    uint16_t* at(int x, int y) { return px.data() + static_cast<size_t>(y) * pitch + x; }
    uint32_t PitchBytes() const { return static_cast<uint32_t>(pitch * 2); }
    // Takes a copy without the padding, so later writes to the buffer don't reach it. The tests
    // rely on this to keep the inputs as they stood before a routine ran.
    Image ToImage() const
    {
        Image img(w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                img.at(x, y) = px[static_cast<size_t>(y) * pitch + x];
        return img;
    }
    // Draws from the shared generator in row order and leaves the padding alone. Values in common
    // are stored without masking, so the caller must pass ones that fit the depth.
    void Fill(std::mt19937& rng, uint16_t uwMask, const std::vector<uint16_t>& common = {})
    {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
            {
                uint16_t v = static_cast<uint16_t>(rng() & uwMask);
                // With an empty list the short circuit skips the extra draws, so a pixel uses one
                // number from the generator; otherwise it uses two, or three when a listed value
                // is taken. Changing this shifts the random data of whatever is filled afterwards.
                if (!common.empty() && rng() % 3 == 0)
                    v = common[rng() % common.size()];
                *at(x, y) = v;
            }
    }
    // Padding still holds its filler.
    bool PaddingIntact() const
    {
        // Walks only the columns from w up to pitch. With a padding of 0 the inner loop has
        // nothing to visit and the result is true.
        for (int y = 0; y < h; ++y)
            for (int x = w; x < pitch; ++x)
                if (px[static_cast<size_t>(y) * pitch + x] != 0xA5A5)
                    return false;
        return true;
    }
};

// One bundle of arguments for the various parameter lists, so that a single call signature serves
// the whole table. The macros below pick the fields that each form takes.
struct Geometry
{
    uint32_t w, h;         // destination size
    // Bytes from the end of a drawn row to the start of the next one, for source, destination and
    // alpha.
    uint32_t ss, ds, qs;   // skips for the direct routines
    // Full row lengths in bytes. The alpha surface has no pitch of its own here, so it must be
    // laid out with the same pitch as the source.
    uint32_t sp, dp;       // pitches for the stretching ones
    float fx, fy;
    uint16_t key, cap;
};

// A routine together with the description from which the model predicts its result. The flags
// aren't passed to the routine; a wrong flag makes the model disagree with a correct routine.
struct KernelCase
{
    const char* name;
    int depth;
    int channel;  // 0 red, 1 green, 2 blue
    // Rule goes to Weight, which turns an alpha pixel into a weight; mode goes to MixDirect or
    // MixStretched, which apply that weight.
    Rule rule;
    Mode mode;
    // When set, the model leaves the destination alone wherever the source pixel equals the key.
    bool keyed;
    // Chooses between the pixel-by-pixel model and StretchWalk, and also whether the case runs
    // over all the scales or just once.
    bool stretched;
    std::function<void(uint16_t*, uint16_t*, uint16_t*, const Geometry&)> run;
};

// Each macro wraps one parameter list in a lambda without captures. The arguments are all
// arithmetic and convert into one another, so a call in the wrong order would still compile and
// show up only as wrong pixels.
#define DIRECT(F) [](uint16_t* s, uint16_t* d, uint16_t* q, const Geometry& g) { KWAlpha::F(s, d, q, g.w, g.h, g.ss, g.ds, g.qs); }
#define DIRECT_K(F) \
    [](uint16_t* s, uint16_t* d, uint16_t* q, const Geometry& g) { KWAlpha::F(s, d, q, g.w, g.h, g.ss, g.ds, g.qs, g.key); }
#define CLIPPED(F) \
    [](uint16_t* s, uint16_t* d, uint16_t* q, const Geometry& g) { KWAlpha::F(s, d, q, g.w, g.h, g.ss, g.ds, g.qs, g.cap); }
// Key comes before cap. Both are uint16_t, so the compiler can't notice if they are exchanged.
#define CLIPPED_K(F)                                                       \
    [](uint16_t* s, uint16_t* d, uint16_t* q, const Geometry& g) {          \
        KWAlpha::F(s, d, q, g.w, g.h, g.ss, g.ds, g.qs, g.key, g.cap);     \
    }
#define STRETCH(F) \
    [](uint16_t* s, uint16_t* d, uint16_t* q, const Geometry& g) { KWAlpha::F(s, d, q, g.w, g.h, g.sp, g.dp, g.fx, g.fy); }
// Here the key follows the three surfaces and precedes the sizes, unlike the direct keyed form,
// where it comes last.
#define STRETCH_K(F)                                                        \
    [](uint16_t* s, uint16_t* d, uint16_t* q, const Geometry& g) {           \
        KWAlpha::F(s, d, q, g.key, g.w, g.h, g.sp, g.dp, g.fx, g.fy);       \
    }

// The members of the per-channel family and what each does, as listed.
const std::vector<KernelCase>& Cases()
{
    // Built once, on the first call, and handed out by reference. The rule column isn't uniform:
    // keyed red and green without a cap are kDoubled while keyed blue stays kPlain, and
    // BlitGreenAlphaStretching16 is the one row with kPlainTop5. The macro in a row has to agree
    // with its keyed and stretched flags, apart from the last three rows, whose key isn't an
    // argument.
    static const std::vector<KernelCase> cases = {
        {"BlitRedAlpha15", 15, 0, kPlain, kNormal, false, false, DIRECT(BlitRedAlpha15)},
        {"BlitRedAlpha16", 16, 0, kPlain, kNormal, false, false, DIRECT(BlitRedAlpha16)},
        {"BlitGreenAlpha15", 15, 1, kPlain, kNormal, false, false, DIRECT(BlitGreenAlpha15)},
        {"BlitGreenAlpha16", 16, 1, kPlain, kNormal, false, false, DIRECT(BlitGreenAlpha16)},
        {"BlitBlueAlpha15", 15, 2, kPlain, kNormal, false, false, DIRECT(BlitBlueAlpha15)},
        {"BlitBlueAlpha16", 16, 2, kPlain, kNormal, false, false, DIRECT(BlitBlueAlpha16)},
        {"BlitRedAlphaTransparent15", 15, 0, kDoubled, kNormal, true, false, DIRECT_K(BlitRedAlphaTransparent15)},
        {"BlitRedAlphaTransparent16", 16, 0, kDoubled, kNormal, true, false, DIRECT_K(BlitRedAlphaTransparent16)},
        {"BlitGreenAlphaTransparent15", 15, 1, kDoubled, kNormal, true, false, DIRECT_K(BlitGreenAlphaTransparent15)},
        {"BlitGreenAlphaTransparent16", 16, 1, kDoubled, kNormal, true, false, DIRECT_K(BlitGreenAlphaTransparent16)},
        {"BlitBlueAlphaTransparent15", 15, 2, kPlain, kNormal, true, false, DIRECT_K(BlitBlueAlphaTransparent15)},
        {"BlitBlueAlphaTransparent16", 16, 2, kPlain, kNormal, true, false, DIRECT_K(BlitBlueAlphaTransparent16)},
        {"BlitBlueAlphaInvTransparent15", 15, 2, kPlain, kInverted, true, false, DIRECT_K(BlitBlueAlphaInvTransparent15)},
        {"BlitBlueAlphaInvTransparent16", 16, 2, kPlain, kInverted, true, false, DIRECT_K(BlitBlueAlphaInvTransparent16)},
        {"BlitBlueAlphaTransparentNoSource15", 15, 2, kPlain, kNoSource, true, false,
         DIRECT_K(BlitBlueAlphaTransparentNoSource15)},
        {"BlitBlueAlphaTransparentNoSource16", 16, 2, kPlain, kNoSource, true, false,
         DIRECT_K(BlitBlueAlphaTransparentNoSource16)},
        {"BlitClippedRedAlpha15", 15, 0, kCapped, kNormal, false, false, CLIPPED(BlitClippedRedAlpha15)},
        {"BlitClippedRedAlpha16", 16, 0, kCapped, kNormal, false, false, CLIPPED(BlitClippedRedAlpha16)},
        {"BlitClippedGreenAlpha15", 15, 1, kCapped, kNormal, false, false, CLIPPED(BlitClippedGreenAlpha15)},
        {"BlitClippedGreenAlpha16", 16, 1, kCapped, kNormal, false, false, CLIPPED(BlitClippedGreenAlpha16)},
        {"BlitClippedBlueAlpha15", 15, 2, kCapped, kNormal, false, false, CLIPPED(BlitClippedBlueAlpha15)},
        {"BlitClippedBlueAlpha16", 16, 2, kCapped, kNormal, false, false, CLIPPED(BlitClippedBlueAlpha16)},
        {"BlitClippedRedAlphaTransparent15", 15, 0, kCapped, kNormal, true, false,
         CLIPPED_K(BlitClippedRedAlphaTransparent15)},
        {"BlitClippedRedAlphaTransparent16", 16, 0, kCapped, kNormal, true, false,
         CLIPPED_K(BlitClippedRedAlphaTransparent16)},
        {"BlitClippedGreenAlphaTransparent15", 15, 1, kCapped, kNormal, true, false,
         CLIPPED_K(BlitClippedGreenAlphaTransparent15)},
        {"BlitClippedGreenAlphaTransparent16", 16, 1, kCapped, kNormal, true, false,
         CLIPPED_K(BlitClippedGreenAlphaTransparent16)},
        {"BlitClippedBlueAlphaTransparent15", 15, 2, kCapped, kNormal, true, false,
         CLIPPED_K(BlitClippedBlueAlphaTransparent15)},
        {"BlitClippedBlueAlphaTransparent16", 16, 2, kCapped, kNormal, true, false,
         CLIPPED_K(BlitClippedBlueAlphaTransparent16)},
        {"BlitRedAlphaStretching15", 15, 0, kPlain, kNormal, false, true, STRETCH(BlitRedAlphaStretching15)},
        {"BlitRedAlphaStretching16", 16, 0, kPlain, kNormal, false, true, STRETCH(BlitRedAlphaStretching16)},
        {"BlitGreenAlphaStretching15", 15, 1, kPlain, kNormal, false, true, STRETCH(BlitGreenAlphaStretching15)},
        {"BlitGreenAlphaStretching16", 16, 1, kPlainTop5, kNormal, false, true, STRETCH(BlitGreenAlphaStretching16)},
        {"BlitBlueAlphaStretching15", 15, 2, kPlain, kNormal, false, true, STRETCH(BlitBlueAlphaStretching15)},
        {"BlitBlueAlphaStretching16", 16, 2, kPlain, kNormal, false, true, STRETCH(BlitBlueAlphaStretching16)},
        {"BlitRedAlphaTransparentStretching15", 15, 0, kDoubled, kNormal, true, true,
         STRETCH_K(BlitRedAlphaTransparentStretching15)},
        {"BlitRedAlphaTransparentStretching16", 16, 0, kDoubled, kNormal, true, true,
         STRETCH_K(BlitRedAlphaTransparentStretching16)},
        {"BlitGreenAlphaTransparentStretching15", 15, 1, kDoubled, kNormal, true, true,
         STRETCH_K(BlitGreenAlphaTransparentStretching15)},
        {"BlitGreenAlphaTransparentStretching16", 16, 1, kDoubled, kNormal, true, true,
         STRETCH_K(BlitGreenAlphaTransparentStretching16)},
        {"BlitBlueAlphaTransparentStretching15", 15, 2, kPlain, kNormal, true, true,
         STRETCH_K(BlitBlueAlphaTransparentStretching15)},
        {"BlitBlueAlphaTransparentStretching16", 16, 2, kPlain, kNormal, true, true,
         STRETCH_K(BlitBlueAlphaTransparentStretching16)},
        {"BlitBlueAlphaInvTransparentStretching15", 15, 2, kPlain, kInverted, true, true,
         STRETCH_K(BlitBlueAlphaInvTransparentStretching15)},
        {"BlitBlueAlphaInvTransparentStretching16", 16, 2, kPlain, kInverted, true, true,
         STRETCH_K(BlitBlueAlphaInvTransparentStretching16)},
        {"BlitBlueAlphaTransparentNoSourceStretching15", 15, 2, kPlain, kNoSource, true, true,
         STRETCH_K(BlitBlueAlphaTransparentNoSourceStretching15)},
        {"BlitBlueAlphaTransparentNoSourceStretching16", 16, 2, kPlain, kNoSource, true, true,
         STRETCH_K(BlitBlueAlphaTransparentNoSourceStretching16)},
        // Keyed on the default key of the depth, which the case's key is set to.
        {"BlitClippedAlphaStretching15", 15, 2, kCapped, kNormal, true, true,
         [](uint16_t* s, uint16_t* d, uint16_t* q, const Geometry& g) {
             // No key is passed although the row is marked keyed; the cap is the last argument.
             KWAlpha::BlitClippedAlphaStretching15(s, d, q, g.w, g.h, g.sp, g.dp, g.fx, g.fy, g.cap);
         }},
        {"BlitClippedAlphaStretching16", 16, 2, kCapped, kNormal, true, true,
         [](uint16_t* s, uint16_t* d, uint16_t* q, const Geometry& g) {
             KWAlpha::BlitClippedAlphaStretching16(s, d, q, g.w, g.h, g.sp, g.dp, g.fx, g.fy, g.cap);
         }},
        {"BlitAlphaStretching15", 15, 2, kPlain, kNormal, true, true, STRETCH(BlitAlphaStretching15)},
    };
    return cases;
}

// Tells which routines take no key argument although they skip a key. A new row of that kind must
// be added here, or the model would skip 0x1234 instead of the routine's own key.
bool HasFixedKey(const KernelCase& c)
{
    // The names are compared as std::string because comparing two const char pointers would test
    // addresses, not text.
    return std::string(c.name) == "BlitClippedAlphaStretching15" || std::string(c.name) == "BlitClippedAlphaStretching16" ||
           std::string(c.name) == "BlitAlphaStretching15";
}

struct Scale
{
    // Destination size divided by source size: at 2.0 a 7 pixel row covers floor(7 / 2) = 3 source
    // pixels, at 0.5 it covers 14.
    float fx, fy;
};

}  // namespace

// Every member against the model: random pixels with frequent key and
// equal pixels, an odd 7 x 5 destination inside padded surfaces, and for the
// stretching members enlarging, halving and uneven scales.
TEST(AlphaKernels, EveryMemberMatchesTheModel)
{
    // The fixed seed makes a failure repeatable. One generator feeds the cases in turn, so adding
    // or moving a table row changes the pixels that later rows see.
    std::mt19937 rng(1234);
    const std::vector<Scale> scales = {{1.0f, 1.0f}, {2.0f, 2.0f}, {0.5f, 0.5f}, {1.5f, 0.75f}, {3.0f, 1.25f}, {0.6f, 2.5f}};
    for (const KernelCase& c : Cases())
    {
        // At 15 bits the top bit of source and destination pixels is kept clear.
        const uint16_t uwMask = c.depth == 16 ? 0xFFFF : 0x7FFF;
        const uint16_t uwKey = HasFixedKey(c) ? (c.depth == 16 ? 0x07C0 : 0x03E0) : static_cast<uint16_t>(0x1234 & uwMask);
        const int W = 7, H = 5;
        // Direct routines take no scale, so they get a single pass at 1.0. The conditional yields
        // a temporary vector, which the range-for keeps alive until the loop ends.
        for (const Scale& sc : c.stretched ? scales : std::vector<Scale>{{1.0f, 1.0f}})
        {
            // Both caps run for each row, capped or not, and the buffers are built and filled anew
            // each time.
            for (uint16_t uwCap : {uint16_t{255}, uint16_t{100}})
            {
                // The number of source columns and rows that the scaled picture covers. For the
                // scale 0.6 x 2.5 that is floor(7 / 0.6) = 11 by floor(5 / 2.5) = 2.
                const int n = static_cast<int>(std::floor(W / sc.fx)), m = static_cast<int>(std::floor(H / sc.fy));
                // The source is large enough for either path: a direct routine reads W x H pixels,
                // a stretching one about n x m, and the extra 2 leaves a one-pixel border since
                // drawing starts at (1, 1). Alpha copies the source's size and so its pitch, which
                // the stretching calls depend on. The destination is 10 x 7 with the picture at
                // (2, 1), so it has border pixels on all four sides.
                Buffer src(std::max(n, W) + 2, std::max(m, H) + 2), alpha(src.w, src.h), dst(W + 3, H + 2, 2);
                src.Fill(rng, uwMask, {uwKey, uwMask, 0});
                // Alpha pixels keep all sixteen bits even at 15-bit depth, so the top bit is
                // random there, and the same raw value goes to Weight in the model.
                alpha.Fill(rng, 0xFFFF);
                dst.Fill(rng, uwMask, {uwMask, 0});
                // Some source pixels equal to their destination.
                for (int y = 0; y < H; ++y)
                    *src.at(1 + y, 1 + y) = *dst.at(2 + y, 1 + y);
                // The snapshots must come after the equal pixels are planted and before the
                // routine runs; otherwise the model would work from different inputs than the
                // routine.
                const Image srcImg = src.ToImage(), alphaImg = alpha.ToImage();
                // Starts as a copy of the whole destination, so border pixels that the model never
                // visits are expected to keep their old values.
                Image expect = dst.ToImage();

                // Factors of 2 turn pixels into bytes. At scale 1 the source is 9 wide with a
                // pitch of 12, so its skip is (12 - 7) * 2 = 10 bytes and its full pitch 24 bytes.
                const Geometry g{static_cast<uint32_t>(W), static_cast<uint32_t>(H),
                                 static_cast<uint32_t>((src.pitch - W) * 2), static_cast<uint32_t>((dst.pitch - W) * 2),
                                 static_cast<uint32_t>((alpha.pitch - W) * 2), src.PitchBytes(), dst.PitchBytes(),
                                 sc.fx, sc.fy, uwKey, uwCap};
                // The start points (1, 1), (2, 1) and (1, 1) are repeated as offsets in both
                // models below; they have to change together.
                c.run(src.at(1, 1), dst.at(2, 1), alpha.at(1, 1), g);

                if (!c.stretched)
                {
                    // The direct model pairs pixels one to one. Each destination pixel is visited
                    // once, so the value read from expect is still the original one when it is
                    // mixed.
                    for (int y = 0; y < H; ++y)
                        for (int x = 0; x < W; ++x)
                        {
                            const int s = srcImg.at(1 + x, 1 + y), q = alphaImg.at(1 + x, 1 + y);
                            if (c.keyed && s == uwKey)
                                continue;
                            const int a = Weight(q, c.channel, c.rule, uwCap, c.depth);
                            expect.at(2 + x, 1 + y) = MixDirect(s, expect.at(2 + x, 1 + y), a, c.mode, c.depth);
                        }
                }
                else
                {
                    // The walk chooses which source and alpha pixel belongs to each destination
                    // pixel, and the callback decides the colour. It returns false without setting
                    // out for a pixel that is to stay as it is, and true once out holds the new
                    // value.
                    StretchWalk(srcImg, alphaImg, 1, 1, expect, 2, 1, W, H, sc.fx, sc.fy, c.keyed, uwKey,
                                [&](int s, int q, int d, int& out) {
                                    if (c.keyed && s == uwKey)
                                        return false;
                                    out = MixStretched(s, d, Weight(q, c.channel, c.rule, uwCap, c.depth), c.mode, c.depth);
                                    return true;
                                });
                }
                // Compares the full 10 x 7 picture and not just the drawn 7 x 5, so a write that
                // strays into the border is caught. The fatal assertion ends the test at the first
                // wrong pixel instead of reporting every one after it.
                const Image got = dst.ToImage();
                for (int y = 0; y < dst.h; ++y)
                    for (int x = 0; x < dst.w; ++x)
                        ASSERT_EQ(got.at(x, y), expect.at(x, y))
                            << c.name << " scale " << sc.fx << "x" << sc.fy << " cap " << uwCap << " at " << x << "," << y;
                // The padding needs its own check because ToImage drops it.
                ASSERT_TRUE(dst.PaddingIntact()) << c.name;
            }
        }
    }
}

// The values the blending rules pin down, on both size modes.
TEST(AlphaKernels, PinnedValues)
{
    // The helpers below write to these same variables through their reference captures, so after a
    // call they hold that call's pixels, not earlier ones.
    uint16_t s, d, q;
    // Draws a single pixel, for which the skips can be 0. Most calls below pass the key 0x0001, a
    // value that none of their source pixels has, so keying plays no part in them.
    auto direct16 = [&](uint16_t uwS, uint16_t uwD, uint16_t uwQ, uint16_t uwKey) {
        s = uwS, d = uwD, q = uwQ;
        KWAlpha::BlitBlueAlphaTransparent16(&s, &d, &q, 1, 1, 0, 0, 0, uwKey);
        return d;
    };
    // The same single pixel through the stretching form at scale 1; the pitches are 2 bytes, one
    // pixel, rather than 0.
    auto stretched16 = [&](uint16_t uwS, uint16_t uwD, uint16_t uwQ, uint16_t uwKey) {
        s = uwS, d = uwD, q = uwQ;
        KWAlpha::BlitBlueAlphaTransparentStretching16(&s, &d, &q, uwKey, 1, 1, 2, 2, 1.0f, 1.0f);
        return d;
    };
    // White over white at weight 128 (blue channel 16 of 31): 31 per field
    // directly, 30 through the stretching rule.
    EXPECT_EQ(direct16(0xFFFF, 0xFFFF, 0x0010, 0x0001), 0xFFFF);
    // The numbers fit two halves truncated separately: 31 x 128 >> 8 = 15, twice that is 30, and
    // for green 63 x 128 >> 8 = 31, twice that is 62.
    EXPECT_EQ(stretched16(0xFFFF, 0xFFFF, 0x0010, 0x0001), (30 << 11) | (62 << 5) | 30);
    s = 0x7FFF, d = 0x7FFF, q = 0x0010;
    KWAlpha::BlitBlueAlphaTransparent15(&s, &d, &q, 1, 1, 0, 0, 0, 0x0001);
    EXPECT_EQ(d, 0x7FFF);
    // The destination is set again because the call above wrote to it; q still holds 0x0010.
    s = 0x7FFF, d = 0x7FFF;
    KWAlpha::BlitBlueAlphaTransparentStretching15(&s, &d, &q, 0x0001, 1, 1, 2, 2, 1.0f, 1.0f);
    EXPECT_EQ(d, (30 << 10) | (30 << 5) | 30);

    // A source equal to the key leaves the destination, on both paths.
    EXPECT_EQ(direct16(0xFFFF, 0x1234, 0x001F, 0xFFFF), 0x1234);
    EXPECT_EQ(stretched16(0xFFFF, 0x1234, 0x001F, 0xFFFF), 0x1234);

    // Red keyed: a channel of 16 or more weighs 255, so full white over black
    // lands one step below the source: 0xF7 in 8 bits, field 30.
    s = 0xFFFF, d = 0x0000, q = 16 << 11;
    KWAlpha::BlitRedAlphaTransparent16(&s, &d, &q, 1, 1, 0, 0, 0, 0x0001);
    // Green follows the same way: 0xFC x 255 >> 8 = 251, and dropping two bits gives field 62.
    EXPECT_EQ(d, (30 << 11) | (62 << 5) | 30);
    // The strongest red field must give the same pixel as field 16, which shows that the doubled
    // weight stops at 255 and doesn't wrap.
    s = 0xFFFF, d = 0x0000, q = 31 << 11;
    KWAlpha::BlitRedAlphaTransparent16(&s, &d, &q, 1, 1, 0, 0, 0, 0x0001);
    EXPECT_EQ(d, (30 << 11) | (62 << 5) | 30);
    // Blue keyed weighs at most 248: 0xF8 x 248 >> 8 = 240, field 30 as well,
    // but a weight 0 leaves the destination exactly.
    EXPECT_EQ(direct16(0xFFFF, 0x4321, 0x0000, 0x0001), 0x4321);
}

TEST(AlphaKernels, KeyingPinnedValues)
{
    // Key pure blue at level 50 (weight 128) over white: a tint of the key.
    uint16_t s = 0x001F, d = 0xFFFF;
    AsmBlitAlphaKeying16(&s, &d, 1, 1, 0, 0, 128, 0x001F);
    // The fields are 15, 31, 31: red 31 x 128 >> 8 = 15, green 63 x 128 >> 8 = 31, while blue gets
    // a half from both sides, (31 x 128 + 31 x 128) >> 8 = 31.
    EXPECT_EQ(d, 0x7BFF);
    s = 0x001F, d = 0xFFFF;
    // The weight belongs to the key colour and runs to 256, not 255, so that the destination's
    // share becomes exactly 0 and the key comes through unchanged.
    AsmBlitAlphaKeying16(&s, &d, 1, 1, 0, 0, 256, 0x001F);  // level 0
    EXPECT_EQ(d, 0x001F);
    s = 0x001F, d = 0xFFFF;
    AsmBlitAlphaKeying16(&s, &d, 1, 1, 0, 0, 0, 0x001F);  // level 100
    EXPECT_EQ(d, 0xFFFF);
    // Stretched keying darkens instead: fields 15, 31, 15.
    s = 0x001F, d = 0xFFFF;
    // Only the destination's half remains, so blue drops to 31 x 128 >> 8 = 15, where the plain
    // routine above keeps 31.
    KWAlpha::BlitAlphaKeyingStretching16(&s, &d, 1, 1, 2, 2, 1.0f, 1.0f, 0x001F, 128);
    EXPECT_EQ(d, 0x7BEF);
    // Default-key pixels: copied by the plain routine, left by the others.
    s = 0x07C0, d = 0x1111;
    // This routine is told only about the key 0x001F, so 0x07C0 counts as an ordinary pixel and
    // replaces the destination.
    AsmBlitAlphaKeying16(&s, &d, 1, 1, 0, 0, 128, 0x001F);
    EXPECT_EQ(d, 0x07C0);
    s = 0x07C0, d = 0x1111;
    // The last argument is the transparent colour, given separately from the key before it.
    AsmBlitAlphaKeying16Transparent(&s, &d, 1, 1, 0, 0, 128, 0x001F, 0x07C0);
    EXPECT_EQ(d, 0x1111);
    s = 0x07C0, d = 0x1111;
    KWAlpha::BlitAlphaKeyingStretchingTransparent16(&s, &d, 1, 1, 2, 2, 2.0f, 1.0f, 0x001F, 128);
    EXPECT_EQ(d, 0x1111);
    // Key and transparent colour equal: the key rule wins.
    s = 0x001F, d = 0xFFFF;
    AsmBlitAlphaKeying16Transparent(&s, &d, 1, 1, 0, 0, 128, 0x001F, 0x001F);
    EXPECT_EQ(d, 0x7BFF);
}

namespace
{

// The model of plain keying. It adds both products before the one shift, so equal fields survive:
// 31 over 31 at weight 128 gives (3968 + 3968) >> 8 = 31, where two separate shifts would give 30.
// A weight of 0 returns d and 256 returns key.
int KeyingTint(int d, int key, int w, int depth)
{
    auto f = [&](int df, int kf) { return (df * (256 - w) + kf * w) >> 8; };
    return PackFields(f(FieldR(d, depth), FieldR(key, depth)), f(FieldG(d, depth), FieldG(key, depth)),
                      f(FieldB(d, depth), FieldB(key, depth)), depth);
}

// Source and destination with their snapshots for one routine call. The caller runs the routine on
// the buffers, works out expect from srcImg, and then calls Check.
struct Pair
{
    Buffer src, dst;
    Image srcImg, expect;
    // The source has the default padding of 3 pixels and the destination 2. Callers work out their
    // skips from these two numbers.
    Pair(std::mt19937& rng, int sw, int sh, int dw, int dh, uint16_t uwMask, const std::vector<uint16_t>& common)
        : src(sw, sh), dst(dw, dh, 2)
    {
        src.Fill(rng, uwMask, common);
        dst.Fill(rng, uwMask, common);
        // Plants source pixels equal to the destination pixel on the same row, along a diagonal
        // that leaves out the last of these rows. The remainders need sw and dw of at least 2; a
        // width of 1 would divide by zero.
        for (int y = 0; y < std::min(sh, dh) - 1; ++y)
            *src.at(y % (sw - 1), y) = *dst.at(y % (dw - 1), y);
        // Taken only now, so that the snapshots include the planted pixels.
        srcImg = src.ToImage();
        expect = dst.ToImage();
    }
    // A fatal assertion in a helper returns from the helper alone, so after a mismatch the calling
    // test goes on with its next combination.
    void Check(const char* pszWhat)
    {
        const Image got = dst.ToImage();
        for (int y = 0; y < dst.h; ++y)
            for (int x = 0; x < dst.w; ++x)
                ASSERT_EQ(got.at(x, y), expect.at(x, y)) << pszWhat << " at " << x << "," << y;
        ASSERT_TRUE(dst.PaddingIntact()) << pszWhat;
    }
};

}  // namespace

// Constant alpha, keying and coloured keying against the model, both depths.
TEST(AlphaKernels, ConstantAndKeyingMatchTheModel)
{
    std::mt19937 rng(99);
    for (int depth : {15, 16})
    {
        const uint16_t uwMask = depth == 16 ? 0xFFFF : 0x7FFF;
        const uint16_t uwDefault = depth == 16 ? 0x07C0 : 0x03E0;
        // 0x001F is pure blue in both pixel layouts, so one key serves both depths.
        const uint16_t uwKey = 0x001F, uwTint = static_cast<uint16_t>(0x5A5A & uwMask);
        // A third of the pixels come from this list, about one in twelve for each entry, so the
        // key and default-key branches are hit even in a 9 x 3 picture.
        const std::vector<uint16_t> common = {uwKey, uwDefault, uwMask, 0};
        // The ends 0 and 256 are included because there one side of the mix has to vanish
        // completely.
        for (uint16_t w : {uint16_t{0}, uint16_t{89}, uint16_t{128}, uint16_t{153}, uint16_t{256}})
        {
            const int W = 9, H = 3;
            // The picture fills the whole width of both buffers, so the skips are just the padding
            // in bytes: 3 pixels for the source and 2 for the destination, as set up by Pair.
            const uint32_t ulSkip = 3 * 2, ulDSkip = 2 * 2;
            for (bool bKeyed : {false, true})
            {
                Pair p(rng, W, H, W, H, uwMask, common);
                if (depth == 16)
                    bKeyed ? KWAlpha::BlitAlphaConstantDirectTransparent16(p.src.at(0, 0), p.dst.at(0, 0), W, H, ulSkip, ulDSkip, w, uwKey)
                           : KWAlpha::BlitAlphaConstantDirect16(p.src.at(0, 0), p.dst.at(0, 0), W, H, ulSkip, ulDSkip, w);
                else
                    bKeyed ? KWAlpha::BlitAlphaConstantDirectTransparent15(p.src.at(0, 0), p.dst.at(0, 0), W, H, ulSkip, ulDSkip, w, uwKey)
                           : KWAlpha::BlitAlphaConstantDirect15(p.src.at(0, 0), p.dst.at(0, 0), W, H, ulSkip, ulDSkip, w);
                for (int y = 0; y < H; ++y)
                    for (int x = 0; x < W; ++x)
                    {
                        const int s = p.srcImg.at(x, y), d = p.expect.at(x, y);
                        // A pixel whose source equals its destination is left alone here, a test
                        // that the per-channel model above doesn't make. The keyed form skips
                        // uwKey; the default key is an ordinary colour for it.
                        if ((bKeyed && s == uwKey) || s == d)
                            continue;
                        p.expect.at(x, y) = MixDirect(s, d, w, kNormal, depth);
                    }
                p.Check(bKeyed ? "constant keyed" : "constant");
            }
            for (bool bTransparent : {false, true})
            {
                Pair p(rng, W, H, W, H, uwMask, common);
                if (depth == 16)
                    bTransparent ? AsmBlitAlphaKeying16Transparent(p.src.at(0, 0), p.dst.at(0, 0), W, H, ulSkip, ulDSkip, w, uwKey, uwDefault)
                                 : AsmBlitAlphaKeying16(p.src.at(0, 0), p.dst.at(0, 0), W, H, ulSkip, ulDSkip, w, uwKey);
                else
                    bTransparent ? AsmBlitAlphaKeying15Transparent(p.src.at(0, 0), p.dst.at(0, 0), W, H, ulSkip, ulDSkip, w, uwKey, uwDefault)
                                 : AsmBlitAlphaKeying15(p.src.at(0, 0), p.dst.at(0, 0), W, H, ulSkip, ulDSkip, w, uwKey);
                for (int y = 0; y < H; ++y)
                    for (int x = 0; x < W; ++x)
                    {
                        const int s = p.srcImg.at(x, y), d = p.expect.at(x, y);
                        // The key is tested before the transparent colour, the same precedence as
                        // in the pinned values. The remaining pixels are copied without any
                        // mixing.
                        p.expect.at(x, y) = s == uwKey ? KeyingTint(d, uwKey, w, depth)
                                            : (bTransparent && s == uwDefault) ? d : s;
                    }
                p.Check("keying");
            }
            {
                Pair p(rng, W, H, W, H, uwMask, common);
                (depth == 16 ? KWAlpha::BlitColoredAlphaKeying16 : KWAlpha::BlitColoredAlphaKeying15)(
                    p.src.at(0, 0), p.dst.at(0, 0), W, H, ulSkip, ulDSkip, w, uwKey, uwTint);
                // At 16 bits green has six significant bits, at 15 bits five like the other
                // channels, so the tint's share is cut to a different mask.
                const int gmask = depth == 16 ? 0xFC : 0xF8;
                for (int y = 0; y < H; ++y)
                    for (int x = 0; x < W; ++x)
                    {
                        const int s = p.srcImg.at(x, y), d = p.expect.at(x, y);
                        // The weight is the other way round from plain keying: w scales the
                        // destination and 256 - w the tint, so 0 gives the pure tint. The tint's
                        // share is cut to field precision before the sum; an 8-bit channel of 88
                        // at weight 128 gives 44, which is masked to 40. Default-key pixels leave
                        // the destination, although that colour isn't passed to the routine.
                        if (s == uwKey)
                            p.expect.at(x, y) = Pack8(((Red8(d, depth) * w) >> 8) + (((Red8(uwTint, depth) * (256 - w)) >> 8) & 0xF8),
                                                      ((Green8(d, depth) * w) >> 8) + (((Green8(uwTint, depth) * (256 - w)) >> 8) & gmask),
                                                      ((Blue8(d, depth) * w) >> 8) + (((Blue8(uwTint, depth) * (256 - w)) >> 8) & 0xF8), depth);
                        else if (s != uwDefault)
                            p.expect.at(x, y) = static_cast<uint16_t>(s);
                    }
                p.Check("coloured keying");
            }
            for (const Scale& sc : {Scale{2.0f, 1.5f}, Scale{0.5f, 0.5f}, Scale{0.75f, 3.0f}})
            {
                const int n = static_cast<int>(std::floor(W / sc.fx)), m = static_cast<int>(std::floor(H / sc.fy));
                // 0 is constant alpha, 1 keying and 2 transparent keying. The last two share one
                // expectation, since both stretched forms leave default-key pixels alone.
                for (int which = 0; which < 3; ++which)
                {
                    // The minimum of 2 keeps Pair's remainders valid: at scale 0.75 x 3.0, m is
                    // floor(3 / 3) = 1.
                    Pair p(rng, std::max(n, 2), std::max(m, 2), W, H, uwMask, common);
                    uint16_t* s = p.src.at(0, 0);
                    uint16_t* d = p.dst.at(0, 0);
                    // The pitches come from the buffers because the source width changes with the
                    // scale.
                    const uint32_t sp = p.src.PitchBytes(), dp = p.dst.PitchBytes();
                    // The weight comes straight after the surfaces in this form but last in the
                    // two keying forms.
                    if (which == 0)
                        (depth == 16 ? KWAlpha::BlitAlphaConstantStretching16 : KWAlpha::BlitAlphaConstantStretching15)(s, d, w, W, H, sp, dp, sc.fx, sc.fy);
                    else if (which == 1)
                        (depth == 16 ? KWAlpha::BlitAlphaKeyingStretching16 : KWAlpha::BlitAlphaKeyingStretching15)(s, d, W, H, sp, dp, sc.fx, sc.fy, uwKey, w);
                    else
                        (depth == 16 ? KWAlpha::BlitAlphaKeyingStretchingTransparent16 : KWAlpha::BlitAlphaKeyingStretchingTransparent15)(
                            s, d, W, H, sp, dp, sc.fx, sc.fy, uwKey, w);
                    // There is no alpha surface here, so the source image fills that slot and the
                    // callback ignores the value it yields. The default key is skipped for all
                    // three routines, though none of them receives it.
                    StretchWalk(p.srcImg, p.srcImg, 0, 0, p.expect, 0, 0, W, H, sc.fx, sc.fy, true, uwDefault,
                                [&](int sv, int, int dv, int& out) {
                                    if (sv == uwDefault)
                                        return false;
                                    // Key pixels are mixed with kNoSource, which is the darkening
                                    // seen in the pinned values; other pixels are copied in the
                                    // keying forms.
                                    if (which == 0)
                                        out = MixStretched(sv, dv, w, kNormal, depth);
                                    else
                                        out = sv == uwKey ? MixStretched(sv, dv, w, kNoSource, depth) : sv;
                                    return true;
                                });
                    p.Check(which == 0 ? "constant stretched" : "keying stretched");
                }
            }
        }
    }
}

TEST(AlphaKernels, SpanMixersAndSinglePixelMixing)
{
    std::mt19937 rng(5);
    for (int depth : {15, 16})
    {
        const uint16_t uwMask = depth == 16 ? 0xFFFF : 0x7FFF;
        const uint32_t ulAlpha = 100, ulColor = 0x30A0F0;
        // The colour multiplied by alpha in advance, each channel cut to 8 bits and put back in
        // its place. Red 0x30 x 100 = 0x12C0 leaves 0x12, green leaves 0x3E and blue 0x5D, so the
        // value is 0x123E5D.
        const uint32_t ulPre = ((((ulColor >> 16) & 0xFF) * ulAlpha & 0xFF00) << 8) |
                               (((ulColor >> 8) & 0xFF) * ulAlpha & 0xFF00) | (((ulColor & 0xFF) * ulAlpha) >> 8);
        const uint32_t ulWeight = 256 - ulAlpha;
        // The expected pixel depends on the source and the constant colour only, never on the
        // destination. The factor 32 or 64 brings an 8-bit channel to the scale of a field times
        // 256, so one shift serves the whole sum. Red field 31: 31 x 156 + 18 x 32 = 5412, and
        // 5412 >> 8 = 21.
        auto mixed = [&](int f) {
            const int k = depth == 16 ? 64 : 32, gmax = depth == 16 ? 63 : 31;
            return PackFields(((FieldR(f, depth) * ulWeight + ((ulPre >> 16) & 0xFF) * 32) >> 8) & 31,
                              ((FieldG(f, depth) * ulWeight + ((ulPre >> 8) & 0xFF) * k) >> 8) & gmax,
                              ((FieldB(f, depth) * ulWeight + (ulPre & 0xFF) * 32) >> 8) & 31, depth);
        };
        Buffer src(7, 1);
        src.Fill(rng, uwMask);
        const Image s = src.ToImage();
        // Same size, odd count.
        Buffer d1(7, 1, 1);
        (depth == 16 ? AsmMMXDrawAlphaConstantHorizontalLine16 : AsmMMXDrawAlphaConstantHorizontalLine15)(
            src.at(0, 0), d1.at(0, 0), d1.PitchBytes(), 7, ulPre, ulWeight);
        for (int i = 0; i < 7; ++i)
            EXPECT_EQ(*d1.at(i, 0), mixed(s.at(i, 0)));
        // Doubled: 2 x count pixels on each of two rows.
        Buffer d2(14, 2, 1);
        (depth == 16 ? AsmMMXDrawAlphaConstantHorizontalLine16_200 : AsmMMXDrawAlphaConstantHorizontalLine15_200)(
            src.at(0, 0), d2.at(0, 0), d2.PitchBytes(), 7, ulPre, ulWeight);
        for (int i = 0; i < 14; ++i)
        {
            // Each source pixel covers a 2 x 2 block: i / 2 picks it across, and the second row
            // must repeat the first.
            EXPECT_EQ(*d2.at(i, 0), mixed(s.at(i / 2, 0)));
            EXPECT_EQ(*d2.at(i, 1), mixed(s.at(i / 2, 0)));
        }
        EXPECT_TRUE(d2.PaddingIntact());
        // Halved: an odd count draws count / 2 pixels from the even sources.
        Buffer d3(4, 1, 0);
        (depth == 16 ? AsmMMXDrawAlphaConstantHorizontalLine16_050 : AsmMMXDrawAlphaConstantHorizontalLine15_050)(
            src.at(0, 0), d3.at(0, 0), d3.PitchBytes(), 7, ulPre, ulWeight);
        // With a count of 7 the loop expects 3 pixels, from sources 0, 2 and 4.
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(*d3.at(i, 0), mixed(s.at(2 * i, 0)));
        // The buffer is one pixel wider than needed and never filled, so the constructor's filler
        // proves that nothing was drawn for the odd source left over.
        EXPECT_EQ(*d3.at(3, 0), 0xA5A5);

        // do_alpha with the destination's sums gives the direct rule on raw fields.
        const uint16_t uwD = static_cast<uint16_t>(0x5AC3 & uwMask), uwS = static_cast<uint16_t>(0xC35A & uwMask);
        const uint16_t uwW = 77;
        // The destination's products are passed in unshifted, at most 63 x 179 = 11277, which fits
        // 16 bits. At 16-bit depth red is 11 x 179 = 1969; the source adds 24 x 77 = 1848, and
        // 3817 >> 8 = 14.
        const uint16_t r = static_cast<uint16_t>(FieldR(uwD, depth) * (256 - uwW));
        const uint16_t g = static_cast<uint16_t>(FieldG(uwD, depth) * (256 - uwW));
        const uint16_t b = static_cast<uint16_t>(FieldB(uwD, depth) * (256 - uwW));
        const uint16_t uwGot = depth == 16 ? do_alpha16(r, g, b, uwS, uwW) : do_alpha15(r, g, b, uwS, uwW);
        EXPECT_EQ(uwGot, PackFields((FieldR(uwS, depth) * uwW + r) >> 8, (FieldG(uwS, depth) * uwW + g) >> 8,
                                    (FieldB(uwS, depth) * uwW + b) >> 8, depth));
    }
}

// The dispatch tables, row by row and column by column as specified: the
// routine of each cell, or the fatal message; everything else has no cell.
TEST(AlphaKernels, DispatchTables)
{
    using namespace KWAlpha;
    // What a cell should hold: a routine or a message, with the other pointer null. Routines are
    // kept as const void* because their parameter lists differ and only their identity is
    // compared.
    struct Want
    {
        const void* routine;
        const char* fatal;
    };
    auto R = [](auto p) { return Want{reinterpret_cast<const void*>(p), nullptr}; };
    auto X = [](const char* psz) { return Want{nullptr, psz}; };
    struct Row
    {
        uint32_t bits;
        // The order must match the columns array below, since both are indexed by the same
        // counter.
        Want cells[4];  // 15 equal, 15 stretched, 16 equal, 16 stretched
    };
    // Going by these rows, 0x100, 0x200 and 0x400 select red, green and blue, and the lowest bit
    // the keyed form. Some routines that the model test runs directly, such as BlitRedAlpha15,
    // still have a fatal cell here. The messages are compared as exact text, including the one
    // that starts with "Calling".
    const Row rows[] = {
        {0x100, {X("Calling BlitRedAlpha15"), R(BlitRedAlphaStretching15), R(BlitRedAlpha16), R(BlitRedAlphaStretching16)}},
        {0x101, {R(BlitRedAlphaTransparent15), R(BlitRedAlphaTransparentStretching15), R(BlitRedAlphaTransparent16),
                 R(BlitRedAlphaTransparentStretching16)}},
        {0x200, {X("BlitGreenAlpha15"), X("BlitGreenAlphaStretching15"), R(BlitGreenAlpha16), R(BlitGreenAlphaStretching16)}},
        {0x201, {R(BlitGreenAlphaTransparent15), R(BlitGreenAlphaTransparentStretching15), R(BlitGreenAlphaTransparent16),
                 R(BlitGreenAlphaTransparentStretching16)}},
        {0x400, {X("BlitBlueAlpha15"), X("BlitBlueAlphaStretching15"), X("BlitBlueAlpha16"), X("BlitBlueAlphaStretching16")}},
        {0x401, {R(BlitBlueAlphaTransparent15), R(BlitBlueAlphaTransparentStretching15), R(BlitBlueAlphaTransparent16),
                 R(BlitBlueAlphaTransparentStretching16)}},
        {0x1101, {X("BlitRedAlphaInvTransparent15"), X("BlitRedAlphaInvTransparentStretching15"),
                  X("BlitRedAlphaInvTransparent16"), X("BlitRedAlphaInvTransparentStretching16")}},
        {0x1201, {X("BlitGreenAlphaInvTransparent15"), X("BlitGreenAlphaInvTransparentStretching15"),
                  X("BlitGreenAlphaInvTransparent16"), X("BlitGreenAlphaInvTransparentStretching16")}},
        {0x1401, {R(BlitBlueAlphaInvTransparent15), R(BlitBlueAlphaInvTransparentStretching15),
                  R(BlitBlueAlphaInvTransparent16), R(BlitBlueAlphaInvTransparentStretching16)}},
        {0x2401, {R(BlitBlueAlphaTransparentNoSource15), R(BlitBlueAlphaTransparentNoSourceStretching15),
                  R(BlitBlueAlphaTransparentNoSource16), R(BlitBlueAlphaTransparentNoSourceStretching16)}},
    };
    // 0x10000 and 0x20000 select the depth and 0x8000 the stretched form; they are combined with
    // the bits of a row.
    const uint32_t columns[4] = {0x10000, 0x18000, 0x20000, 0x28000};
    // Returns the first pointer that is set of the four typed ones, in a fixed order, so a cell is
    // expected to fill just one of them.
    auto routineOf = [](const Cell* c) -> const void* {
        if (c->pDirect)
            return reinterpret_cast<const void*>(c->pDirect);
        if (c->pDirectKeyed)
            return reinterpret_cast<const void*>(c->pDirectKeyed);
        if (c->pStretch)
            return reinterpret_cast<const void*>(c->pStretch);
        return reinterpret_cast<const void*>(c->pStretchKeyed);
    };
    for (const Row& row : rows)
        for (int i = 0; i < 4; ++i)
        {
            const Cell* c = FindAlphaCell(row.bits | columns[i]);
            ASSERT_NE(c, nullptr) << std::hex << row.bits << " column " << i;
            // For a fatal cell only the message is checked, not the routine pointers.
            if (row.cells[i].fatal)
            {
                ASSERT_NE(c->pszFatal, nullptr) << std::hex << row.bits << " column " << i;
                EXPECT_STREQ(c->pszFatal, row.cells[i].fatal);
            }
            else
            {
                EXPECT_EQ(c->pszFatal, nullptr);
                EXPECT_EQ(routineOf(c), row.cells[i].routine) << std::hex << row.bits << " column " << i;
                // Equal sizes take the direct forms, stretched the stretching ones.
                EXPECT_EQ(c->pDirect || c->pDirectKeyed, (i % 2) == 0);
            }
        }
    // Combinations without a routine, including no depth and both depths.
    for (uint32_t bits : {0x0u, 0x1u, 0x301u, 0x4001u, 0x4000u, 0x1001u, 0x1400u, 0x2400u, 0x2101u, 0x2201u, 0x3401u,
                          0x501u, 0x103u, 0x901u})
    {
        // These must find nothing in any column, so the lookup has to match the complete set of
        // bits: 0x301 asks for red and green at once, 0x1400 for inversion without the key, and
        // 0x2101 for the no-source mode on red.
        for (uint32_t col : columns)
            EXPECT_EQ(FindAlphaCell(bits | col), nullptr) << std::hex << (bits | col);
    }
    // No depth bit is set here, and both are in the next call. The bits 0x401 are valid by
    // themselves, so the depth alone makes these lookups fail.
    EXPECT_EQ(FindAlphaCell(0x401), nullptr);
    EXPECT_EQ(FindAlphaCell(0x401 | 0x30000), nullptr);

    // The clipped entry point: only fatal cells, named by channel, key and depth.
    const struct
    {
        uint32_t bits;
        const char* name15;
        const char* name16;
    } clipped[] = {
        {0x100, "BlitClippedRedAlpha15", "BlitClippedRedAlpha16"},
        {0x101, "BlitClippedRedAlphaTransparent15", "BlitClippedRedAlphaTransparent16"},
        {0x200, "BlitClippedGreenAlpha15", "BlitClippedGreenAlpha16"},
        {0x201, "BlitClippedGreenAlphaTransparent15", "BlitClippedGreenAlphaTransparent16"},
        {0x400, "BlitClippedBlueAlpha15", "BlitClippedBlueAlpha16"},
        {0x401, "BlitClippedBlueAlphaTransparent15", "BlitClippedBlueAlphaTransparent16"},
    };
    for (const auto& row : clipped)
        for (int i = 0; i < 4; ++i)
        {
            // Equal and stretched columns of one depth are expected to give the same name, which
            // is why the check below depends only on i < 2.
            const Cell* c = FindClippedAlphaCell(row.bits | columns[i]);
            ASSERT_NE(c, nullptr);
            EXPECT_STREQ(c->pszFatal, i < 2 ? row.name15 : row.name16);
        }
    // The unclipped table has an entry for these bits; the clipped one has no inverted form.
    EXPECT_EQ(FindClippedAlphaCell(0x1401 | 0x20000), nullptr);
    EXPECT_EQ(FindClippedAlphaCell(0x4001 | 0x20000), nullptr);
}
