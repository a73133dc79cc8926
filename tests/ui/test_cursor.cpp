/*
 * Draws cursors of each kind through KWThreadedInput onto a surface with a known background and
 * compares the result pixel by pixel. A test usually registers a frame with UseCursor, places it
 * with MoveTo and calls Refresh, then checks both the new place and the one just left.
 * Refresh(true) acts as the input thread, which restores what the old cursor covered;
 * Refresh(false) acts as the mission loop, which has just repainted the frame. Further tests cover
 * recoil, the pushed background around a flip, animation, clipping and the running thread. Most
 * settings are static members of KWThreadedInput, so they hold from one call to the next within a
 * test.
 */
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <functional>
#include <vector>

#include "KWCursor.h"
#include "KWThreadedInput.h"
#include "UITestSupport.h"

using namespace ui_test;

namespace
{
// The animation test registers its cursor under 3 instead, so the two do not mix.
constexpr int32_t kCursorId = 7;

// The cursor tests run on a 5-6-5 screen and on a 5-5-5 rendering surface.
class CursorTest : public InputTest, public ::testing::WithParamInterface<int>
{
protected:
    // The order matters: the base fixture provides mpDraw and mpThreaded, and in the 15-bit run
    // the depth is forced before the surface is created and attached, so that everything built
    // afterwards matches 5-5-5. In the 16-bit run mulRender stays 0, which the tests read and
    // paint as the screen.
    void SetUp() override
    {
        InputTest::SetUp();
        mb565 = GetParam() == 16;
        if (!mb565)
        {
            ASSERT_TRUE(mpDraw->ForceBitDepth(15));
            mulRender = mpDraw->CreateSurface(kScreenWidth, kScreenHeight, 0, false);
            ASSERT_TRUE(mpThreaded->AttachToDisplay(mulRender));
        }
        ASSERT_TRUE(mpThreaded->BuildSurfaces());
        PaintPattern();
    }

    // Green has its own scale: the tests pass 62 in 5-6-5 where they pass 31 in 5-5-5, hence the
    // many choices on mb565.
    uint16_t Color(uint32_t r, uint32_t g, uint32_t b) const { return KWCursorPixelOps::Pack(r, g, b, mb565); }
    uint16_t Key() const { return KWCursorPixelOps::ColorKey(mb565); }
    // Every background pixel differs and is never a key or the shadow colour.
    static uint16_t Pattern(int32_t x, int32_t y) { return static_cast<uint16_t>(0x4000 + (x + y * kScreenWidth) % 0x3C00); }
    // Also plays the mission loop's redraw: it overwrites the whole surface, drawn cursor
    // included.
    void PaintPattern()
    {
        for (int32_t y = 0; y < kScreenHeight; ++y)
            for (int32_t x = 0; x < kScreenWidth; ++x)
                Put(mulRender, x, y, Pattern(x, y));
    }
    // For tests that need flat areas or one sharp edge, where the changing pattern would hide the
    // effect.
    void PaintWith(const std::function<uint16_t(int32_t, int32_t)>& color)
    {
        for (int32_t y = 0; y < kScreenHeight; ++y)
            for (int32_t x = 0; x < kScreenWidth; ++x)
                Put(mulRender, x, y, color(x, y));
    }

    // Registers the cursor and makes it current.
    void UseCursor(std::vector<uint32_t> frames, uint16_t uwKind, KWGeoPoint2D hotSpot, uint16_t uwFrameLength = 1)
    {
        // Replaces an earlier entry with the same id, so a test may call this repeatedly to change
        // frame, kind or hot spot.
        FakeCursor cursor;
        cursor.surfaces = std::move(frames);
        // The extra 0x30 makes kind 2 arrive as 0x32, so code that compared the flags unmasked
        // would not recognise it.
        cursor.uwFlags = static_cast<uint16_t>(0x30 | uwKind);  // only the low four bits are the kind
        cursor.hotSpot = hotSpot;
        cursor.uwFrameLength = uwFrameLength;
        mResources.mCursors[kCursorId] = cursor;
        ASSERT_TRUE(KWThreadedInput::SetCursor(kCursorId, false));
    }
    // Passes the current hot spot back in, and SetCursor is what sets that, so UseCursor has to
    // come first.
    void MoveTo(float x, float y) { ASSERT_TRUE(mpThreaded->Create(KWGeoPoint2D(x, y), KWThreadedInput::mvectorHotSpot)); }

    // An 8 x 8 plain frame: distinct colours, one key pixel at (3, 3).
    uint32_t PlainFrame()
    {
        // Blue is (x + 8y) mod 32, so pixel (1, 2) gets 17 and row 4 repeats row 0; a shift of a
        // few pixels still shows up.
        const uint32_t ulFrame = mpDraw->CreateSurface(8, 8, 0, false);
        for (int32_t y = 0; y < 8; ++y)
            for (int32_t x = 0; x < 8; ++x)
                Put(ulFrame, x, y, Color(31, 0, static_cast<uint32_t>(x + 8 * y) % 32));
        // The hole proves that key pixels let the background through.
        Put(ulFrame, 3, 3, Key());
        return ulFrame;
    }

    // The pattern with the plain frame drawn at a screen corner.
    void ExpectPlainAt(uint32_t ulFrame, int32_t slLeft, int32_t slTop)
    {
        // Walks the whole screen, not just the cursor's box, so remains of an earlier cursor are
        // caught as well.
        int32_t slWrong = 0;
        for (int32_t y = 0; y < kScreenHeight; ++y)
            for (int32_t x = 0; x < kScreenWidth; ++x)
            {
                uint16_t uwExpected = Pattern(x, y);
                // Turns a screen pixel into a frame pixel: with slLeft 18, screen column 20 is
                // frame column 2. Outside 0 to 7, or on a key pixel, the pattern is expected.
                const int32_t fx = x - slLeft;
                const int32_t fy = y - slTop;
                if (fx >= 0 && fy >= 0 && fx < 8 && fy < 8 && Get(ulFrame, fx, fy) != Key())
                    uwExpected = Get(ulFrame, fx, fy);
                // Counts every wrong pixel but prints the first four only, so a badly wrong screen
                // does not flood the log.
                if (Get(mulRender, x, y) != uwExpected && ++slWrong < 5)
                    ADD_FAILURE() << "pixel " << x << "," << y << " is " << Get(mulRender, x, y) << " not " << uwExpected;
            }
        EXPECT_EQ(slWrong, 0);
    }

    uint32_t mulRender = 0;
    bool mb565 = true;
};

// GoogleTest wants parameter names that are unique and made of letters, digits or underscores.
std::string DepthName(const ::testing::TestParamInfo<int>& info) { return info.param == 16 ? "RGB565" : "RGB555"; }
}  // namespace

INSTANTIATE_TEST_SUITE_P(Depths, CursorTest, ::testing::Values(16, 15), DepthName);

TEST_P(CursorTest, PlainCursorMovesAndRestoresWhatItCovered)
{
    const uint32_t ulFrame = PlainFrame();
    // The hot spot is subtracted from the position, so 20,20 puts the frame's corner at 18,18.
    UseCursor({ulFrame}, 1, KWGeoPoint2D(2, 2));
    MoveTo(20, 20);
    ASSERT_TRUE(KWThreadedInput::Refresh(true));
    ExpectPlainAt(ulFrame, 18, 18);
    // Far away: the old place is restored and the new one drawn apart.
    MoveTo(100, 80);
    ASSERT_TRUE(KWThreadedInput::Refresh(true));
    ExpectPlainAt(ulFrame, 98, 78);
    // Overlapping: both are done through the union buffer.
    MoveTo(103, 82);
    // The frame goes from 98,78 to 101,80, so 5 by 6 pixels belong to both places. Saving the new
    // background before the old one is restored would store bits of the old cursor and leave them
    // behind on the next move.
    ASSERT_TRUE(KWThreadedInput::Refresh(true));
    ExpectPlainAt(ulFrame, 101, 80);
    MoveTo(99, 85);
    ASSERT_TRUE(KWThreadedInput::Refresh(true));
    ExpectPlainAt(ulFrame, 97, 83);
}

TEST_P(CursorTest, MissionLoopRefreshSavesTheNewFrameUnderTheCursor)
{
    const uint32_t ulFrame = PlainFrame();
    UseCursor({ulFrame}, 1, KWGeoPoint2D(0, 0));
    MoveTo(30, 30);
    ASSERT_TRUE(KWThreadedInput::Refresh(true));
    // The loop redraws the whole frame, then the cursor on it.
    PaintPattern();
    MoveTo(31, 30);
    // With false the background at 31,30 is taken from the repainted frame. The move to 60,60 then
    // puts exactly that back, which ExpectPlainAt checks over the whole screen.
    ASSERT_TRUE(KWThreadedInput::Refresh(false));
    ExpectPlainAt(ulFrame, 31, 30);
    MoveTo(60, 60);
    ASSERT_TRUE(KWThreadedInput::Refresh(true));
    ExpectPlainAt(ulFrame, 60, 60);
}

TEST_P(CursorTest, ThreadDrawsNothingWhileItMayNotAndSavesAfreshWhenTheMouseReturns)
{
    const uint32_t ulFrame = PlainFrame();
    UseCursor({ulFrame}, 1, KWGeoPoint2D(0, 0));
    MoveTo(10, 10);
    ASSERT_TRUE(KWThreadedInput::Refresh(true));
    // Holds the cursor at 10,10; as long as drawing is barred the screen must stay equal to this.
    const std::vector<uint16_t> drawn = Snapshot(mulRender);

    KWThreadedInput::SetInstantRefreshMode(false);
    MoveTo(50, 50);
    // Being barred is not an error: Refresh returns true and leaves the screen alone, although the
    // position has changed.
    EXPECT_TRUE(KWThreadedInput::Refresh(true));
    EXPECT_EQ(Snapshot(mulRender), drawn);
    KWThreadedInput::SetInstantRefreshMode(true);

    // Goes further than the instant refresh mode: with the mouse disabled the mission loop's
    // Refresh(false) draws nothing either.
    KWThreadedInput::SetMouseEnabled(false);
    EXPECT_TRUE(KWThreadedInput::Refresh(true));
    EXPECT_TRUE(KWThreadedInput::Refresh(false));
    EXPECT_EQ(Snapshot(mulRender), drawn);
    KWThreadedInput::SetMouseEnabled(true);

    // The first draw after that saves without restoring the old place.
    ASSERT_TRUE(KWThreadedInput::Refresh(true));
    for (int32_t y = 0; y < 8; ++y)
        for (int32_t x = 0; x < 8; ++x)
        {
            // The old cursor at 10,10 must still be there, since its saved background counts as
            // out of date. The snapshot is row by row, hence y times the width plus x.
            EXPECT_EQ(Get(mulRender, 10 + x, 10 + y), drawn[(10 + y) * kScreenWidth + 10 + x]);
            if (Get(ulFrame, x, y) != Key())
            {
                EXPECT_EQ(Get(mulRender, 50 + x, 50 + y), Get(ulFrame, x, y));
            }
        }
}

TEST_P(CursorTest, ShadowCursorTintsItsShadowPixels)
{
    // Top row and left column are solid red, the other pixels hold 31, the shadow key, and the
    // corner is transparent, so one frame covers all three cases.
    const uint32_t ulFrame = mpDraw->CreateSurface(6, 6, 0, false);
    for (int32_t y = 0; y < 6; ++y)
        for (int32_t x = 0; x < 6; ++x)
            Put(ulFrame, x, y, (x == 0 || y == 0) ? Color(31, 0, 0) : 31);
    Put(ulFrame, 0, 0, Key());
    UseCursor({ulFrame}, 2, KWGeoPoint2D(0, 0));
    PaintWith([this](int32_t, int32_t) { return Color(31, mb565 ? 62 : 31, 31); });
    MoveTo(40, 40);
    ASSERT_TRUE(KWThreadedInput::Refresh(true));
    // Level 50 with a black tint halves each field of the background.
    const uint16_t uwHalf = Color(15, mb565 ? 31 : 15, 15);
    EXPECT_EQ(Get(mulRender, 40, 40), Color(31, mb565 ? 62 : 31, 31));
    EXPECT_EQ(Get(mulRender, 41, 40), Color(31, 0, 0));
    EXPECT_EQ(Get(mulRender, 43, 43), uwHalf);
    // Column 46 is the first one right of the 6-pixel frame and must keep the background.
    EXPECT_EQ(Get(mulRender, 46, 43), Color(31, mb565 ? 62 : 31, 31));

    // In pulse mode the shadow pixels take the pulse colour instead.
    KWThreadedInput::mbPulseMode = true;
    // Set by hand; the Refresh(true) below does not advance it, so the colour is computed for
    // exactly 50.
    KWThreadedInput::muwValue = 50;
    MoveTo(80, 40);
    ASSERT_TRUE(KWThreadedInput::Refresh(true));
    EXPECT_EQ(Get(mulRender, 83, 43), mb565 ? 0x7BC9 : 0x3DEB);
    EXPECT_EQ(Get(mulRender, 81, 40), Color(31, 0, 0));
    EXPECT_EQ(Get(mulRender, 80, 40), Color(31, mb565 ? 62 : 31, 31));
    // 43,43 was a shadow pixel at the first place, so the tinted background has to be back to full
    // brightness there.
    EXPECT_EQ(Get(mulRender, 43, 43), Color(31, mb565 ? 62 : 31, 31));
}

TEST_P(CursorTest, PulseIntensityRunsUpAndDownWithTheMissionLoop)
{
    const uint32_t ulFrame = PlainFrame();
    UseCursor({ulFrame}, 2, KWGeoPoint2D(0, 0));
    MoveTo(10, 10);
    std::vector<uint16_t> values;
    for (int i = 0; i < 24; ++i)
    {
        // Read before each refresh: the 24th reading is 30, and that turn's own refresh leaves 40,
        // the value the last check expects after a thread refresh. The ends 0 and 100 appear once
        // per swing.
        values.push_back(KWThreadedInput::muwValue);
        ASSERT_TRUE(KWThreadedInput::Refresh(false));
    }
    const std::vector<uint16_t> expected = {0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 90, 80, 70, 60, 50, 40, 30, 20, 10, 0, 10, 20, 30};
    EXPECT_EQ(values, expected);
    // The thread's refreshes do not move it.
    ASSERT_TRUE(KWThreadedInput::Refresh(true));
    EXPECT_EQ(KWThreadedInput::muwValue, 40);
}

TEST_P(CursorTest, BlurredLensNeedsAKernelAndTintsTheBlurredBackground)
{
    const uint32_t ulFrame = mpDraw->CreateSurface(20, 20, 0, false);
    for (int32_t y = 0; y < 20; ++y)
        for (int32_t x = 0; x < 20; ++x)
            Put(ulFrame, x, y, Color(8, 12, 12));
    // The single black pixel is the one spot where the lens must have no effect.
    Put(ulFrame, 10, 10, Color(0, 0, 0));
    UseCursor({ulFrame}, 3, KWGeoPoint2D(0, 0));
    const uint16_t uwBackground = Color(2, 6, 4);
    PaintWith([uwBackground](int32_t, int32_t) { return uwBackground; });
    MoveTo(30, 30);
    ASSERT_TRUE(KWThreadedInput::Refresh(true));
    // Without a kernel in mpBlurVector the lens succeeds but draws nothing at all.
    EXPECT_EQ(Snapshot(mulRender), std::vector<uint16_t>(kScreenWidth * kScreenHeight, uwBackground));

    // The background is flat, so blurring has no edge to smear and the changes seen below come
    // from the tint.
    KWThreadedInput::mpBlurVector = KWThreadedInput::gpFilters[6];
    MoveTo(31, 30);
    ASSERT_TRUE(KWThreadedInput::Refresh(true));
    // A dark picture pixel leaves the screen as it was; the others tint.
    EXPECT_EQ(Get(mulRender, 41, 40), uwBackground);
    // Frame pixel (9, 10): neither the plain background nor the picture's own colour, so the two
    // were combined. 51,40 further down is the first column past the 20-pixel frame.
    EXPECT_NE(Get(mulRender, 40, 40), uwBackground);
    EXPECT_NE(Get(mulRender, 40, 40), Color(8, 12, 12));
    EXPECT_EQ(Get(mulRender, 51, 40), uwBackground);
    // Both working surfaces are left black.
    for (uint32_t ulWorking : {KWThreadedInput::mulWorkingSurface, KWThreadedInput::mulWorkingSurface2})
        EXPECT_EQ(Snapshot(ulWorking), std::vector<uint16_t>(55 * 55, 0));
}

TEST_P(CursorTest, ScopeShowsTheMagnifiedBackgroundUnderItsLens)
{
    // Lens of the shadow key inside a ring; transparent corners.
    const uint16_t uwRing = Color(0, 20, 0);
    const uint32_t ulFrame = mpDraw->CreateSurface(32, 32, 0, false);
    for (int32_t y = 0; y < 32; ++y)
        for (int32_t x = 0; x < 32; ++x)
        {
            const int32_t d2 = (x - 16) * (x - 16) + (y - 16) * (y - 16);
            // Squared distances avoid a root. Pixel (16, 1) has 225, between 196 and 256, and is
            // ring; corner (0, 0) has 512 and is transparent.
            Put(ulFrame, x, y, d2 < 14 * 14 ? 31 : d2 < 16 * 16 ? uwRing : Key());
        }
    UseCursor({ulFrame}, 4, KWGeoPoint2D(16, 16));
    const uint16_t uwDark = Color(1, 2, 1);
    const uint16_t uwBright = Color(31, 0, 31);
    PaintWith([&](int32_t x, int32_t) { return x < 56 ? uwDark : uwBright; });
    MoveTo(60, 60);  // the cursor covers (44, 44)-(76, 76)
    ASSERT_TRUE(KWThreadedInput::Refresh(true));
    EXPECT_EQ(KWThreadedInput::mulFilter, 6u);
    // Magnified twice about the middle: the edge at x = 56 shows at x = 52.
    EXPECT_EQ(Get(mulRender, 54, 60), uwBright);
    EXPECT_EQ(Get(mulRender, 49, 60), uwDark);
    EXPECT_EQ(Get(mulRender, 44 + 16, 44 + 1), uwRing);
    // The corners are transparent and show the background unmagnified, split at the real edge x =
    // 56.
    EXPECT_EQ(Get(mulRender, 44, 44), uwDark);
    EXPECT_EQ(Get(mulRender, 75, 44), uwBright);
}

TEST_P(CursorTest, ScopeBlursAfterAFastMoveThenFocusesBackEveryThirdRefresh)
{
    const uint32_t ulFrame = PlainFrame();
    UseCursor({ulFrame}, 4, KWGeoPoint2D(0, 0));
    // The distance decides where focusing stops: below 500000 it runs down to filter 0, beyond
    // that it ends at 2.
    for (float fDistance : {0.0f, 600000.0f})
    {
        KWThreadedInput::mfDistanceSniper = fDistance;
        MoveTo(20, 20);
        std::vector<uint32_t> filters;
        for (int i = 0; i < 50; ++i)
        {
            ASSERT_TRUE(KWThreadedInput::Refresh(false));
            filters.push_back(KWThreadedInput::mulFilter);
            if (i == 0)
                MoveTo(22, 17);  // small moves keep the focus going
        }
        const uint32_t ulDestination = fDistance < 500000.0f ? 0 : 2;
        // Four refreshes at 6, then three on each filter up to 11 and back down. For the near
        // distance that is 4 + 15 x 3 = 49 entries, so the list of 50 ends with a single 0; for
        // the far one 4 + 14 x 3 = 46, and the loop below adds four more 2s.
        std::vector<uint32_t> expected = {6, 6, 6, 6};
        for (uint32_t ul : {7u, 8u, 9u, 10u, 11u, 10u, 9u, 8u, 7u, 6u, 5u, 4u, 3u, 2u, 1u, 0u})
        {
            if (ul < ulDestination)
                break;
            for (int k = 0; k < 3 && expected.size() < filters.size(); ++k)
                expected.push_back(ul);
        }
        while (expected.size() < filters.size())
            expected.push_back(ulDestination);
        EXPECT_EQ(filters, expected) << "distance " << fDistance;
        // Focused means a filter below 2, so the far distance never gets there.
        EXPECT_EQ(KWThreadedInput::IsSniperFocussed(), ulDestination < 2);
        // A fast move starts again from the blurriest focus.
        MoveTo(40, 40);
        ASSERT_TRUE(KWThreadedInput::Refresh(true));
        EXPECT_EQ(KWThreadedInput::mulFilter, 6u);
    }
}

TEST_P(CursorTest, UnknownKindsDrawNothingButStillEraseTheOldCursor)
{
    const uint32_t ulFrame = PlainFrame();
    UseCursor({ulFrame}, 1, KWGeoPoint2D(0, 0));
    MoveTo(10, 10);
    ASSERT_TRUE(KWThreadedInput::Refresh(true));
    // Changes the registered cursor without calling SetCursor again, so the next refresh must look
    // up the flags afresh.
    mResources.mCursors[kCursorId].uwFlags = 5;
    MoveTo(12, 12);
    ASSERT_TRUE(KWThreadedInput::Refresh(true));
    // A frame placed at -100,-100 touches no screen pixel, so this expects the bare pattern.
    ExpectPlainAt(ulFrame, -100, -100);
    // A frame without a surface refuses to draw.
    mResources.mCursors[kCursorId].surfaces = {0};
    EXPECT_FALSE(KWThreadedInput::Refresh(true));
}

TEST_P(CursorTest, NeverDrawsOutsideTheScreenAtEdgesAndCorners)
{
    const uint32_t ulSmall = PlainFrame();
    // 55 by 55 is the size of the working surfaces, so this frame fills them exactly and the next
    // one, 70 by 64, exceeds them.
    const uint32_t ulFull = mpDraw->CreateSurface(55, 55, 0, false);
    const uint32_t ulTooBig = mpDraw->CreateSurface(70, 64, 0, false);
    for (uint32_t ulFrame : {ulFull, ulTooBig})
        for (int32_t y = 0; y < mpDraw->GetHeight(ulFrame); ++y)
            for (int32_t x = 0; x < mpDraw->GetWidth(ulFrame); ++x)
                Put(ulFrame, x, y, (x + y) % 5 == 0 ? 31 : (x * y) % 7 == 0 ? Key() : Color(31, 0, static_cast<uint32_t>(x) % 32));
    // Without a kernel kind 3 would draw nothing and its edge handling would go untested.
    KWThreadedInput::mpBlurVector = KWThreadedInput::gpFilters[3];
    const float fRight = kScreenWidth - 1.0f;
    const float fBottom = kScreenHeight - 1.0f;
    // Corners, edge middles, points one pixel inside and points well off the screen, some so far
    // that no part of the cursor remains visible.
    const std::vector<KWGeoPoint2D> places = {{0, 0},       {fRight, 0},   {0, fBottom},   {fRight, fBottom}, {fRight / 2, 0},
                                              {0, fBottom / 2}, {fRight, 40}, {60, fBottom},   {-30, -30},        {400, 300},
                                              {-100, 60},   {fRight + 54, fBottom + 54}, {1, 1}, {fRight - 1, fBottom - 1}};
    // Three frames, four hot spots and five variants of kind and pulse make 60 cursors, each taken
    // through all 14 places.
    for (uint32_t ulFrame : {ulSmall, ulFull, ulTooBig})
        for (uint16_t uwKind : {1, 2, 3, 4})
            for (const KWGeoPoint2D& hotSpot : {KWGeoPoint2D(0, 0), KWGeoPoint2D(27, 27), KWGeoPoint2D(54, 54), KWGeoPoint2D(90, 3)})
                for (bool bPulse : {false, true})
                {
                    if (bPulse && uwKind != 2)
                        continue;
                    KWThreadedInput::mbPulseMode = bPulse;
                    PaintPattern();
                    UseCursor({ulFrame}, uwKind, hotSpot);
                    mpThreaded->Create(KWGeoPoint2D(80, 60), hotSpot);
                    ASSERT_TRUE(KWThreadedInput::Refresh(false));
                    int i = 0;
                    for (const KWGeoPoint2D& place : places)
                    {
                        mpThreaded->Create(place, hotSpot);
                        // Every fourth place is drawn as the mission loop would, with a repaint
                        // first, so both kinds of refresh follow each other at the edges.
                        if (++i % 4 == 0)
                        {
                            PaintPattern();
                            ASSERT_TRUE(KWThreadedInput::Refresh(false));
                        }
                        else
                            ASSERT_TRUE(KWThreadedInput::Refresh(true));
                    }
                    // Back in the middle: only the cursor's box differs from the pattern.
                    mpThreaded->Create(KWGeoPoint2D(80, 60), hotSpot);
                    ASSERT_TRUE(KWThreadedInput::Refresh(true));
                    // The last place is well inside the screen, so anything left over from the
                    // edges stands out. Hot spot 27 gives a left side of 53 and an allowed box up
                    // to column 107.
                    const float fLeft = 80 - hotSpot.x;
                    const float fTop = 60 - hotSpot.y;
                    int32_t slWrong = 0;
                    for (int32_t y = 0; y < kScreenHeight; ++y)
                        for (int32_t x = 0; x < kScreenWidth; ++x)
                        {
                            // The box is 55 wide for every frame, so even the 70 by 64 one may not
                            // reach past it.
                            const bool bInCursor = x >= fLeft && y >= fTop && x < fLeft + 55 && y < fTop + 55;
                            if (!bInCursor && Get(mulRender, x, y) != Pattern(x, y))
                                ++slWrong;
                        }
                    EXPECT_EQ(slWrong, 0) << "kind " << uwKind << " frame " << mpDraw->GetWidth(ulFrame) << " hot spot " << hotSpot.x;
                }
}

TEST_P(CursorTest, ShotKicksUpwardsAndTheRecoilComesBackStepByStep)
{
    UseCursor({PlainFrame()}, 1, KWGeoPoint2D(0, 0));
    // The kick is 2 x 5 = 10 pixels upwards, from 50 to 40; a third value of 0 takes the random
    // spread out.
    KWThreadedInput::SetFirearmParameters(2.0f, 5.0f, 0.0f, 4);
    MoveTo(50, 50);
    ASSERT_TRUE(KWThreadedInput::Shot());
    EXPECT_EQ(KWThreadedInput::mpointPosition, KWGeoPoint2D(50, 40));
    EXPECT_EQ(KWThreadedInput::muwNumberOfComeback, 4);
    KWThreadedInput::mbRecoil = true;
    std::vector<float> heights;
    for (int i = 0; i < 6; ++i)
    {
        ASSERT_TRUE(KWThreadedInput::Refresh(false));
        heights.push_back(KWThreadedInput::mpointPosition.y);
    }
    // Four steps of 2, which is 10 / 4 cut to whole pixels, so the cursor settles at 48 and not at
    // 50. The last two refreshes move nothing, as the count is used up.
    EXPECT_EQ(heights, (std::vector<float>{42, 44, 46, 48, 48, 48}));
    KWInputMouseState mouse;
    KWInputKeyboardState keyboard;
    std::vector<std::pair<int, int>> motions;
    while (KWThreadedInput::PopInput(mouse, keyboard))
        motions.emplace_back(mouse.swX, mouse.swY);
    // The kick and each step back are also queued as relative mouse motions, so whoever pops the
    // input sees the recoil.
    EXPECT_EQ(motions, (std::vector<std::pair<int, int>>{{0, -10}, {0, 2}, {0, 2}, {0, 2}, {0, 2}}));

    // The deviation is spread by rand() over the range times the dispersion.
    KWThreadedInput::SetFirearmParameters(2.0f, 5.0f, 3.0f, 4);
    // Draws the two numbers ahead, then seeds again so that Shot gets the same ones: the first
    // goes to x, the second to y.
    std::srand(11);
    const int r1 = std::rand();
    const int r2 = std::rand();
    std::srand(11);
    MoveTo(50, 50);
    ASSERT_TRUE(KWThreadedInput::Shot());
    // Maps 0 to 2^31 onto -1 to 1, then scales: a draw of 0 gives -6, one of 2^30 gives 0.
    const float fDx = static_cast<float>(2.0 * r1 / 2147483648.0 - 1.0) * 3.0f * 2.0f;
    const float fDy = static_cast<float>(2.0 * r2 / 2147483648.0 - 1.0) * 3.0f * 2.0f;
    EXPECT_FLOAT_EQ(KWThreadedInput::mvRecoilDeviation.x, fDx);
    EXPECT_FLOAT_EQ(KWThreadedInput::mvRecoilDeviation.y, fDy);
    // Movement is in whole pixels, cut toward zero, and for y the cut comes after kick and
    // deviation are added: -10 + 3.7 moves by -6.
    EXPECT_EQ(KWThreadedInput::mpointPosition, KWGeoPoint2D(50.0f + static_cast<int>(fDx), 50.0f + static_cast<int>(-10.0f + fDy)));
}

TEST_P(CursorTest, ShotThatWouldLeaveTheClippingBoxMovesTheOtherAxisOnly)
{
    UseCursor({PlainFrame()}, 1, KWGeoPoint2D(0, 0));
    KWThreadedInput::SetFirearmParameters(1.0f, 10.0f, 4.0f, 2);
    std::srand(3);
    const int r1 = std::rand();
    std::srand(3);
    // From y = 5 a kick of 10 with a spread below 4 ends above the screen for every seed, so the y
    // move is dropped while x still moves.
    MoveTo(50, 5);
    ASSERT_TRUE(KWThreadedInput::Shot());
    const float fDx = static_cast<float>(2.0 * r1 / 2147483648.0 - 1.0) * 4.0f;
    EXPECT_EQ(KWThreadedInput::mpointPosition, KWGeoPoint2D(50.0f + static_cast<int>(fDx), 5));
    EXPECT_EQ(KWThreadedInput::mvRecoilDeviation.y, 0.0f);
    KWInputMouseState mouse;
    KWInputKeyboardState keyboard;
    ASSERT_TRUE(KWThreadedInput::PopInput(mouse, keyboard));
    EXPECT_EQ(mouse.swX, static_cast<int>(fDx));
    EXPECT_EQ(mouse.swY, 0);
    // The come-back moves only strictly inside the box.
    KWThreadedInput::mbRecoil = true;
    ASSERT_TRUE(KWThreadedInput::Refresh(false));
    // One step is 10 / 2 = 5, from 5 to 10, although the kick itself was refused.
    EXPECT_EQ(KWThreadedInput::mpointPosition.y, 10.0f);
}

TEST_P(CursorTest, PushDrawAndPopAroundAFlip)
{
    const uint32_t ulFrame = mpDraw->CreateSurface(6, 6, 0, false);
    for (int32_t y = 0; y < 6; ++y)
        for (int32_t x = 0; x < 6; ++x)
            Put(ulFrame, x, y, x < 3 ? 31 : Color(31, 0, 0));
    Put(ulFrame, 5, 5, Key());
    UseCursor({ulFrame}, 1, KWGeoPoint2D(1, 1));
    MoveTo(21, 31);
    const std::vector<uint16_t> before = Snapshot(mulRender);
    // Saves what lies under the cursor and draws the cursor on it; the frame's corner is at 20,30.
    ASSERT_TRUE(mpThreaded->PushMouseBackground());
    // Shadow-key pixels are the background at half strength mixed with the key.
    uint32_t r, g, b;
    KWCursorPixelOps::Split(Pattern(20, 30), mb565, r, g, b);
    // The full six green bits are taken from the pixel itself, as Split's green is not used for
    // the 5-6-5 sum.
    const uint32_t g6 = mb565 ? (Pattern(20, 30) >> 5) & 63u : g;
    // Red and green are halved, blue is averaged with the key's 31: a blue of 10 gives (1280 +
    // 3968) >> 8 = 20.
    const uint16_t uwMixed = mb565 ? static_cast<uint16_t>(((r / 2) << 11) | ((g6 / 2) << 5) | ((b * 128 + 31 * 128) >> 8))
                                   : KWCursorPixelOps::Pack(r / 2, g / 2, (b * 128 + 31 * 128) >> 8, false);
    EXPECT_EQ(Get(mulRender, 20, 30), uwMixed);
    EXPECT_EQ(Get(mulRender, 24, 30), Color(31, 0, 0));
    EXPECT_EQ(Get(mulRender, 25, 35), Pattern(25, 35));
    ASSERT_TRUE(mpDraw->Flip());
    ASSERT_TRUE(mpThreaded->PopMouseBackground(false));
    EXPECT_EQ(Snapshot(mulRender), before);

    // With the parity clear the empty even pair draws nothing.
    ASSERT_TRUE(mpThreaded->BlitMouseOverPushedBackground());
    EXPECT_EQ(Snapshot(mulRender), before);
    // Switches to the pair filled by the push before the flip, so the cursor can be drawn again
    // and popped with true.
    mpThreaded->mbBufferParity = true;
    ASSERT_TRUE(mpThreaded->BlitMouseOverPushedBackground());
    EXPECT_EQ(Get(mulRender, 24, 30), Color(31, 0, 0));
    ASSERT_TRUE(mpThreaded->PopMouseBackground(true));
    EXPECT_EQ(Snapshot(mulRender), before);
    ASSERT_TRUE(mpThreaded->PushMouseBackground());
    // Drops the saved background, so the pop that follows succeeds but leaves the cursor standing,
    // red pixel included.
    ASSERT_TRUE(mpThreaded->ClearBackgroundStack());
    ASSERT_TRUE(mpThreaded->PopMouseBackground(false));
    EXPECT_EQ(Get(mulRender, 24, 30), Color(31, 0, 0));

    // Wholly off the screen nothing is pushed, and the pop restores nothing.
    MoveTo(-50, -50);
    ASSERT_TRUE(mpThreaded->PushMouseBackground());
    ASSERT_TRUE(mpThreaded->PopMouseBackground(false));
    // Still the red pixel left by the step above: an empty pop must not touch it.
    EXPECT_EQ(Get(mulRender, 24, 30), Color(31, 0, 0));
}

TEST_P(CursorTest, AnimationFollowsTheFrameLengthOnTheCursorClock)
{
    // Three different sizes, so GetSize, GetWidth and GetHeight show which frame they answer for.
    const uint32_t ulA = mpDraw->CreateSurface(5, 7, 0, false);
    const uint32_t ulB = mpDraw->CreateSurface(9, 3, 0, false);
    const uint32_t ulC = mpDraw->CreateSurface(4, 4, 0, false);
    TestClock::mulNow = 1000;
    mResources.mCursors[3] = FakeCursor{{ulA, ulB, ulC}, 2, KWGeoPoint2D(4, 5), 1};
    ASSERT_TRUE(KWThreadedInput::SetCursor(3, true));
    EXPECT_EQ(KWThreadedInput::mvectorHotSpot, KWGeoPoint2D(4, 5));
    EXPECT_EQ(KWThreadedInput::GetSize(), KWGeoVector2D(5, 7));
    // Each frame stays more than 2 x 25 ms.
    const std::vector<std::pair<uint32_t, uint16_t>> steps = {{1050, 0}, {1051, 1}, {1101, 1}, {1102, 2}, {1153, 0}, {1200, 0}, {1204, 1}};
    for (const auto& [ulNow, uwFrame] : steps)
    {
        TestClock::mulNow = ulNow;
        ASSERT_TRUE(KWThreadedInput::CalculateFrame());
        EXPECT_EQ(KWThreadedInput::muwCurrentFrame, uwFrame) << "at " << ulNow;
    }
    EXPECT_EQ(KWThreadedInput::GetWidth(), 9);
    EXPECT_EQ(KWThreadedInput::GetHeight(), 3);
    // Asking for the current cursor again keeps its frame.
    ASSERT_TRUE(KWThreadedInput::SetCursor(3, false));
    EXPECT_EQ(KWThreadedInput::muwCurrentFrame, 1);
    EXPECT_FALSE(KWThreadedInput::mbSelfIncrement);
    // Half way through three frames is frame 1, 100 is the last frame rather than one past it, and
    // a negative value counts as 0.
    ASSERT_TRUE(KWThreadedInput::SetProgression(50.0f));
    EXPECT_EQ(KWThreadedInput::muwCurrentFrame, 1);
    ASSERT_TRUE(KWThreadedInput::SetProgression(100.0f));
    EXPECT_EQ(KWThreadedInput::muwCurrentFrame, 2);
    ASSERT_TRUE(KWThreadedInput::SetProgression(-20.0f));
    EXPECT_EQ(KWThreadedInput::muwCurrentFrame, 0);
}

TEST_P(CursorTest, PositionFollowsSdlsMouseInsideTheClippingBox)
{
    SDL_WarpMouse(150, 100);
    // Lets SDL take in the warp before the position is read.
    SDL_PumpEvents();
    ASSERT_TRUE(KWThreadedInput::SetTheClippingBox(KWGeoBoundingBox2D(10, 20, 100, 90)));
    ASSERT_TRUE(KWThreadedInput::InputLoop(KWInputMouseState()));
    // The right and bottom sides are exclusive: 150,100 is held to 99,89 in a box ending at
    // 100,90, while the left side 10 is itself allowed.
    EXPECT_EQ(KWThreadedInput::mpointPosition, KWGeoPoint2D(99, 89));
    SDL_WarpMouse(3, 50);
    SDL_PumpEvents();
    ASSERT_TRUE(KWThreadedInput::InputLoop(KWInputMouseState()));
    EXPECT_EQ(KWThreadedInput::mpointPosition, KWGeoPoint2D(10, 50));
    // Written directly, past SDL, to show that CalculatePosition clips on its own.
    KWThreadedInput::mpointPosition = KWGeoPoint2D(-4, 200);
    ASSERT_TRUE(KWThreadedInput::CalculatePosition());
    EXPECT_EQ(KWThreadedInput::mpointPosition, KWGeoPoint2D(10, 89));
}

// The input thread draws the cursor while the main thread pops, shoots and
// refreshes the frame as the mission loop does; run under ThreadSanitizer
// this shows the two locks at work.
TEST_P(CursorTest, ThreadAndMainLoopShareTheScreenUnderTheLocks)
{
    const uint32_t ulFrame = mpDraw->CreateSurface(16, 16, 0, false);
    for (int32_t y = 0; y < 16; ++y)
        for (int32_t x = 0; x < 16; ++x)
            Put(ulFrame, x, y, (x + y) % 3 == 0 ? 31 : Color(31, 0, 0));
    UseCursor({ulFrame}, 2, KWGeoPoint2D(8, 8));
    KWThreadedInput::SetFirearmParameters(1.0f, 3.0f, 1.0f, 3);
    ASSERT_TRUE(mpThreaded->Run());
    KWInputMouseState mouse;
    KWInputKeyboardState keyboard;
    uint32_t ulPopped = 0;
    for (int i = 0; i < 40; ++i)
    {
        SDL_WarpMouse(static_cast<uint16_t>(20 + 3 * i), static_cast<uint16_t>(30 + i));
        // One key event per turn, down on even turns and up on odd ones; these 40 are the least
        // that must be popped by the end.
        ui_test::Push(KeyEvent(i % 2 == 0, SDLK_SPACE, 32));
        if (i % 5 == 0)
            KWThreadedInput::Shot();
        KWThreadedInput::mbRecoil = i % 2 == 0;
        KWThreadedInput::muwShadowLevel = static_cast<uint16_t>(i % 100);
        {
            // Held across repaint and refresh, so the thread cannot draw its cursor into a
            // half-painted frame or between the two steps.
            KWMutexLock screen(KWThreadedInput::mcriticalScreen);
            PaintPattern();
            KWThreadedInput::Refresh(false);
        }
        while (KWThreadedInput::PopInput(mouse, keyboard))
            ++ulPopped;
        // Gives the input thread time to run between turns.
        SDL_Delay(5);
    }
    // The thread has to be stopped before this one pumps the rest, and the last pops come after
    // that, or late events would be missing from the count.
    EXPECT_TRUE(mpThreaded->Destroy());
    // What the thread had not taken yet is pumped on this thread.
    EXPECT_TRUE(KWThreadedInput::MainIteration());
    while (KWThreadedInput::PopInput(mouse, keyboard))
        ++ulPopped;
    // A lower bound, since mouse motion and shots can queue entries besides the 40 keys.
    EXPECT_GE(ulPopped, 40u);
}
