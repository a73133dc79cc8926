// The mixing entry points of the draw manager: boxes to rectangles, routine
// choice, fatal and refused flag words, the forced halving, and the clamping
// that keeps every read and write inside its surfaces.
#include <random>

#include "GraphicsTestSupport.h"
#include "graphics/AlphaReference.h"

using namespace AlphaRef;

namespace
{

class AlphaBlitTest : public DrawTest
{
protected:
    uint32_t Surface(int w, int h, uint16_t uwFill)
    {
        const uint32_t ulID = mpManager->CreateSurface(static_cast<uint16_t>(w), static_cast<uint16_t>(h), 0, false);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                Put(ulID, x, y, uwFill);
        return ulID;
    }
    uint32_t Random(int w, int h, std::mt19937& rng, uint16_t uwMask, const std::vector<uint16_t>& common)
    {
        const uint32_t ulID = Surface(w, h, 0);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                Put(ulID, x, y, rng() % 3 == 0 ? common[rng() % common.size()] : static_cast<uint16_t>(rng() & uwMask));
        return ulID;
    }
    Image Read(uint32_t ulID)
    {
        Image img(mpManager->GetWidth(ulID), mpManager->GetHeight(ulID));
        for (int y = 0; y < img.h; ++y)
            for (int x = 0; x < img.w; ++x)
                img.at(x, y) = Get(ulID, x, y);
        return img;
    }
    void ExpectEqual(const Image& got, const Image& want, const char* pszWhat)
    {
        for (int y = 0; y < want.h; ++y)
            for (int x = 0; x < want.w; ++x)
                ASSERT_EQ(got.at(x, y), want.at(x, y)) << pszWhat << " at " << x << "," << y;
    }
};

}  // namespace

// The picture as its own alpha surface (selection marks, particles), at an
// offset in both surfaces, equal sizes and doubled, in both depths.
TEST_F(AlphaBlitTest, BoxesBecomePointersAndPitchesInBothDepths)
{
    std::mt19937 rng(7);
    for (int16_t swDepth : {int16_t{16}, int16_t{15}})
    {
        ASSERT_TRUE(mpManager->ForceBitDepth(swDepth));
        const uint16_t uwMask = swDepth == 16 ? 0xFFFF : 0x7FFF, uwKey = swDepth == 16 ? 0x07C0 : 0x03E0;
        for (bool bStretched : {false, true})
        {
            const uint32_t ulSource = Random(21, 15, rng, uwMask, {uwKey, uwMask});
            const uint32_t ulDestination = Random(17, 13, rng, uwMask, {uwMask});
            const Image src = Read(ulSource);
            Image expect = Read(ulDestination);
            KWGeoBoundingBox2D sourceBox(3, 2, bStretched ? 7 : 10, bStretched ? 5 : 7);
            KWGeoBoundingBox2D destinationBox(5, 4, 12, 9);
            if (bStretched)
                destinationBox = KWGeoBoundingBox2D(1, 1, 9, 7);
            ASSERT_TRUE(mpManager->BlitAlpha(ulSource, &sourceBox, ulDestination, &destinationBox, ulSource, 0x101));
            const int W = bStretched ? 8 : 7, H = bStretched ? 6 : 5, dx = bStretched ? 1 : 5, dy = bStretched ? 1 : 4;
            auto mix = [&](int s, int q, int d, int& out) {
                if (s == uwKey)
                    return false;
                const int a = Weight(q, 0, kDoubled, 0, swDepth);
                out = bStretched ? MixStretched(s, d, a, kNormal, swDepth) : MixDirect(s, d, a, kNormal, swDepth);
                return true;
            };
            StretchWalk(src, src, 3, 2, expect, dx, dy, W, H, bStretched ? 2.0f : 1.0f, bStretched ? 2.0f : 1.0f, true,
                        uwKey, mix);
            ExpectEqual(Read(ulDestination), expect, bStretched ? "stretched" : "equal");
        }
    }
}

TEST_F(AlphaBlitTest, FlagWordsWithoutARoutineAreRefused)
{
    const uint32_t ulSource = Surface(4, 4, 0xFFFF), ulAlpha = Surface(4, 4, 0x0010), ulDestination = Surface(4, 4, 0x0000);
    // Flags 1 alone become the blue keyed routine: blue 16 of 31 weighs 128.
    EXPECT_TRUE(mpManager->BlitAlpha(ulSource, nullptr, ulDestination, nullptr, ulAlpha, 0x1));
    EXPECT_EQ(Get(ulDestination, 3, 3), MixDirect(0xFFFF, 0x0000, 128, kNormal, 16));
    // 0x4001 has no routine: reported, nothing drawn, still true.
    const uint32_t ulOther = Surface(4, 4, 0x1234);
    ::testing::internal::CaptureStderr();
    EXPECT_TRUE(mpManager->BlitAlpha(ulSource, nullptr, ulOther, nullptr, ulAlpha, 0x4001));
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("Incompatible flag in the blit"), std::string::npos);
    EXPECT_EQ(Get(ulOther, 0, 0), 0x1234);
    // A destination box under one pixel wide draws nothing and answers false.
    KWGeoBoundingBox2D thin(0, 0, 0.9f, 4);
    EXPECT_FALSE(mpManager->BlitAlpha(ulSource, nullptr, ulOther, &thin, ulAlpha, 0x1));
    EXPECT_EQ(Get(ulOther, 0, 0), 0x1234);
    // Red without the key in 16 bits draws through the plain red routine.
    EXPECT_TRUE(mpManager->BlitAlpha(ulSource, nullptr, ulOther, nullptr, ulAlpha, 0x100));
}

TEST_F(AlphaBlitTest, FatalEntriesEndTheProgram)
{
    const uint32_t ulSource = Surface(4, 4, 0xFFFF), ulDestination = Surface(4, 4, 0);
    EXPECT_EXIT(
        {
            mpManager->ForceBitDepth(15);
            mpManager->BlitAlpha(ulSource, nullptr, ulDestination, nullptr, ulSource, 0x100);
        },
        ::testing::ExitedWithCode(255), "Calling BlitRedAlpha15");
    EXPECT_EXIT(mpManager->BlitAlpha(ulSource, nullptr, ulDestination, nullptr, ulSource, 0x400),
                ::testing::ExitedWithCode(255), "BlitBlueAlpha16");
    EXPECT_EXIT(mpManager->BlitClippedAlpha(ulSource, nullptr, ulDestination, nullptr, ulSource, 100, 0x201),
                ::testing::ExitedWithCode(255), "BlitClippedGreenAlphaTransparent16");
}

// Shrinking is always an exact halving: a source box 1.25 times the
// destination draws the even pixels of the even rows, as twice would.
TEST_F(AlphaBlitTest, ShrinkingIsServedAsHalving)
{
    const uint32_t ulSource = Surface(16, 16, 0), ulAlpha = Surface(16, 16, 0x001F);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            Put(ulSource, x, y, static_cast<uint16_t>(((x & 1) || (y & 1)) ? 0x0001 : 0xF800));
    for (float fScale : {2.0f, 1.25f})
    {
        const uint32_t ulDestination = Surface(4, 4, 0);
        KWGeoBoundingBox2D sourceBox(0, 0, 4 * fScale, 4 * fScale), destinationBox(0, 0, 4, 4);
        ASSERT_TRUE(mpManager->BlitAlpha(ulSource, &sourceBox, ulDestination, &destinationBox, ulAlpha, 0x401));
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                EXPECT_EQ(Get(ulDestination, x, y), MixStretched(0xF800, 0, 248, kNormal, 16)) << fScale;
    }
}

// Boxes that reach past their surfaces: the drawing is cut to what the
// surfaces hold (the sanitizer build catches any stray access) and the
// pixels around the destination rectangle stay as they were.
TEST_F(AlphaBlitTest, BoxesPastTheSurfacesAreClamped)
{
    const uint32_t ulSource = Surface(6, 5, 0xFFFF), ulAlpha = Surface(3, 3, 0x001F);
    struct Case
    {
        KWGeoBoundingBox2D source, destination;
    };
    const Case cases[] = {
        {{0, 0, 6, 5}, {-3, -2, 9, 8}},    // clamped origin, box larger than the surface
        {{4, 3, 9, 8}, {2, 2, 7, 7}},      // source box past the source's corner
        {{0, 0, 5, 4}, {0, 0, 4, 3}},      // forced halving reads 8 x 6 from 6 x 5
        {{1, 1, 6, 5}, {2, 2, 30, 30}},    // enlarging past the destination
        {{0, 0, 6, 5}, {7, 7, 20, 20}},    // destination wholly outside
        {{-4, -4, 2, 2}, {0, 0, 12, 12}},  // negative source corner
    };
    for (const Case& c : cases)
        for (uint32_t ulAlphaID : {ulSource, ulAlpha})
            for (uint32_t ulFlags : {0x101u, 0x201u, 0x1u, 0x1401u, 0x2401u})
            {
                const uint32_t ulDestination = Surface(7, 7, 0x0842);
                KWGeoBoundingBox2D s = c.source, d = c.destination;
                EXPECT_TRUE(mpManager->BlitAlpha(ulSource, &s, ulDestination, &d, ulAlphaID, ulFlags));
                ASSERT_TRUE(mpManager->BlitAlphaConstant(ulSource, &s, ulDestination, &d, 50, 0));
                ASSERT_TRUE(mpManager->BlitAlphaKeying(ulSource, &s, ulDestination, &d, 0xFFFF, 50, 1));
                ASSERT_TRUE(mpManager->BlitColoredAlphaKeying(ulSource, &s, ulDestination, &d, 0xFFFF, 50, 0x1234, 0));
                mpManager->DeleteSurface(ulDestination);
            }
    // Equal-size pixels outside the clamped rectangle are untouched.
    const uint32_t ulDestination = Surface(7, 7, 0x0842);
    KWGeoBoundingBox2D s(0, 0, 6, 5), d(2, 3, 8, 8);
    ASSERT_TRUE(mpManager->BlitAlphaConstant(ulSource, &s, ulDestination, &d, 100, 0));
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 7; ++x)
            EXPECT_EQ(Get(ulDestination, x, y), (x >= 2 && y >= 3) ? 0xFFFF : 0x0842) << x << "," << y;
}

TEST_F(AlphaBlitTest, ConstantAlpha)
{
    const uint32_t ulSource = Surface(5, 3, 0xFFFF), ulDestination = Surface(5, 3, 0x0000);
    Put(ulSource, 1, 1, 0x07C0);  // the surface's key
    Put(ulSource, 2, 1, 0x0000);  // equal to the destination
    ASSERT_TRUE(mpManager->BlitAlphaConstant(ulSource, nullptr, ulDestination, nullptr, 100, 1));
    EXPECT_EQ(Get(ulDestination, 0, 0), 0xFFFF);
    EXPECT_EQ(Get(ulDestination, 1, 1), 0x0000);
    const uint32_t ulOther = Surface(5, 3, 0x5555);
    ASSERT_TRUE(mpManager->BlitAlphaConstant(ulSource, nullptr, ulOther, nullptr, 0, 0));
    EXPECT_EQ(Get(ulOther, 4, 2), 0x5555);
    // White over white at 50 percent: 31 per field directly, 30 stretched.
    const uint32_t ulWhite = Surface(5, 3, 0xFFFF);
    ASSERT_TRUE(mpManager->BlitAlphaConstant(ulSource, nullptr, ulWhite, nullptr, 50, 0));
    EXPECT_EQ(Get(ulWhite, 0, 0), 0xFFFF);
    KWGeoBoundingBox2D small(0, 0, 2, 1), large(0, 0, 4, 2);
    ASSERT_TRUE(mpManager->ForceBitDepth(15));
    const uint32_t ulWhite2 = Surface(5, 3, 0x7FFF);
    const uint32_t ulSource15 = Surface(5, 3, 0x7FFF);
    ASSERT_TRUE(mpManager->BlitAlphaConstant(ulSource15, &small, ulWhite2, &large, 50, 0));
    EXPECT_EQ(Get(ulWhite2, 3, 1), (30 << 10) | (30 << 5) | 30);
    EXPECT_EQ(Get(ulWhite2, 4, 2), 0x7FFF);
    ASSERT_TRUE(mpManager->ForceBitDepth(16));
    // A whole source of another size is refused; 0x800 draws nothing.
    const uint32_t ulBig = Surface(6, 3, 0x1111);
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(mpManager->BlitAlphaConstant(ulBig, nullptr, ulDestination, nullptr, 50, 0));
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("Source surface has a different size from the destination one"),
              std::string::npos);
    EXPECT_TRUE(mpManager->BlitAlphaConstant(ulSource, nullptr, ulOther, nullptr, 50, 0x800));
    EXPECT_EQ(Get(ulOther, 0, 0), 0x5555);
}

TEST_F(AlphaBlitTest, KeyingTintsOrDarkens)
{
    const uint32_t ulSource = Surface(4, 4, 0x001F);
    Put(ulSource, 0, 0, 0x07C0);
    Put(ulSource, 1, 0, 0x1234);
    struct Case
    {
        uint16_t uwLevel;
        uint32_t ulFlags;
        bool bStretched;
        uint16_t uwUnderKey, uwUnderDefault;
    };
    const Case cases[] = {
        {50, 0, false, 0x7BFF, 0x07C0}, {50, 1, false, 0x7BFF, 0xFFFF}, {0, 0, false, 0x001F, 0x07C0},
        {100, 0, false, 0xFFFF, 0x07C0}, {50, 0, true, 0x7BEF, 0xFFFF}, {50, 1, true, 0x7BEF, 0xFFFF},
    };
    for (const Case& c : cases)
    {
        const uint32_t ulDestination = Surface(8, 8, 0xFFFF);
        KWGeoBoundingBox2D s(0, 0, 4, 4), d(0, 0, c.bStretched ? 8 : 4, c.bStretched ? 8 : 4);
        ASSERT_TRUE(mpManager->BlitAlphaKeying(ulSource, &s, ulDestination, &d, 0x001F, c.uwLevel, c.ulFlags));
        EXPECT_EQ(Get(ulDestination, 3, 3), c.uwUnderKey) << c.uwLevel << " " << c.bStretched;
        EXPECT_EQ(Get(ulDestination, 0, 0), c.uwUnderDefault) << c.uwLevel << " " << c.bStretched;
        EXPECT_EQ(Get(ulDestination, c.bStretched ? 2 : 1, 0), 0x1234);
    }
    // The cursor shadow: level 0 keeps the destination, 100 paints the tint.
    for (uint16_t uwLevel : {uint16_t{0}, uint16_t{100}})
    {
        const uint32_t ulDestination = Surface(4, 4, 0xFFFF);
        ASSERT_TRUE(mpManager->BlitColoredAlphaKeying(ulSource, nullptr, ulDestination, nullptr, 0x001F, uwLevel, 0x8410, 0));
        EXPECT_EQ(Get(ulDestination, 2, 2), uwLevel == 0 ? 0xFFFF : 0x8410);
        EXPECT_EQ(Get(ulDestination, 0, 0), 0xFFFF);
        EXPECT_EQ(Get(ulDestination, 1, 0), 0x1234);
    }
}
