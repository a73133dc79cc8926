// The old-movie effect: the pixel operations, the level's fade, the scratch
// counts, drift and patterns under a seeded rand(), the scratches' drawing,
// the film border from resource 348 and the saved section.
#include "SpriteTestSupport.h"

#include "KWDrawViewport.h"
#include "KWFile.h"
#include "KWResourceManager.h"
#include "RZMovieEffect.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

namespace
{
using Line = RZMovieEffect::movieLine;

// Stands in for the game's engine, with slow motion and the tick set by hand. The tick starts at 1
// because a tick divisible by ten removes a scratch, which would upset tests that count them.
class MovieWorld : public RZSpriteEngine
{
public:
    uint16_t GetShadowColor() const override { return 31; }
    bool IsSlowMotion() const override { return mbSlowMotion; }
    uint32_t GetTick() const override { return mulTick; }
    bool mbSlowMotion = false;
    uint32_t mulTick = 1;
};

// Runs the fixture script, whose first argument selects what it writes, and is true when the
// script ends with exit code 0.
bool MovieFixture(const std::vector<std::string>& args)
{
    return tw_test::RunPython("import runpy,sys\nsys.argv=[sys.argv[0]]+sys.argv[1:]\n"
                              "runpy.run_path('" + std::string(tw_test::SupportDir()) +
                                  "/movie_fixtures.py', run_name='__main__')\n",
                              args) == 0;
}

// A scratch that stays where it is: no drift, no turn before tick 1000.
Line Still(float fX, uint8_t ubFill = 1)
{
    Line line;
    line.mptPosition = KWGeoPoint2D(fX, 0.0f);
    // The value also serves as a label: a new scratch made at a low tick gets a much earlier turn,
    // so 1000 tells a kept scratch from its replacement.
    line.mulNextTurn = 1000;
    std::fill(std::begin(line.mabPattern), std::end(line.mabPattern), ubFill);
    return line;
}

// The draws of one new scratch as the effect makes it, taken again from
// the same seed: x, speed, acceleration, next turn, k, then each column's runs.
struct NewScratch
{
    uint32_t ulX = 0, ulNextTurn = 0;
    float fSpeed = 0.0f, fAcceleration = 0.0f;
    // 768 rows of 3 columns, stored row by row, so a cell is at row * 3 + column.
    std::array<uint8_t, 2304> pattern{};
};

// Takes its numbers from the shared rand(), so the caller must seed it just before. The order and
// number of draws are part of what is tested: one draw more or less shifts all that follow.
NewScratch DrawScratch(uint32_t ulWidth, uint32_t ulTick)
{
    NewScratch s;
    s.ulX = static_cast<uint32_t>(std::rand()) % ulWidth;
    // Dividing by 2^31 gives a fraction from 0 up to but not including 1, so the speed runs from
    // -1.4 to 1.4. A draw of 2^30 gives 0.5 and a speed of 0.
    s.fSpeed = static_cast<float>(std::rand() / 2147483648.0 * 2.8 - 1.4);
    s.fAcceleration = static_cast<float>(std::rand() / 2147483648.0 * 0.06 - 0.03);
    // An acceleration too close to zero is moved out to 0.002 on its own side, and zero counts as
    // positive: 0.0005 becomes 0.002, -0.0005 becomes -0.002.
    if (s.fAcceleration >= 0.0f && s.fAcceleration < 0.002f)
        s.fAcceleration = 0.002f;
    else if (s.fAcceleration < 0.0f && s.fAcceleration > -0.002f)
        s.fAcceleration = -0.002f;
    // The first turn comes 30 to 49 ticks from now, so a scratch made at tick 41 turns between
    // ticks 71 and 90.
    s.ulNextTurn = ulTick + 30 + static_cast<uint32_t>(std::rand()) % 20;
    const int k = std::rand() % 100;
    // Percentages for the drawn runs and, below, the gaps, in whole numbers. With k = 50 they are
    // 20, 57, 20 and 25, 10, 25, so the middle column is the fullest.
    const int on[3] = {k * 30 / 100 + 5, k * 45 / 100 + 35, k * 30 / 100 + 5};
    const int off[3] = {k * 30 / 100 + 10, k / 10 + 5, k * 30 / 100 + 10};
    for (int c = 0; c < 3; ++c)
        for (int row = 0; row < 768;)
        {
            // The percentage is used twice, as the chance of a run and as the limit of its length.
            // At 20 percent, 20 * 768 / 100 = 153, so a run has 0 to 152 rows.
            if (std::rand() % 100 < on[c])
                for (int n = std::rand() % (on[c] * 768 / 100); n > 0 && row < 768; --n, ++row)
                    s.pattern[row * 3 + c] = 1;
            // The gap is drawn even when the run has already reached row 768; leaving that draw
            // out would shift the numbers of the next column.
            row = std::min(768, row + std::rand() % (off[c] * 768 / 100));
        }
    return s;
}

// Holds the world, the screen and the resource file for the effect tests. A test calls OpenScreen
// and AttachBorder as it needs them; without AttachBorder there is no resource manager and so no
// border.
class Movie : public ::testing::Test
{
protected:
    void SetUp() override { RZSpriteEngine::mpEngine = &mWorld; }
    void TearDown() override
    {
        // The resource manager goes before the draw manager, since giving up a picture deletes its
        // surface, and each global pointer is cleared before its object dies.
        KWResourceManager::mpResourceManager = nullptr;
        mpResources.reset();
        RZSpriteEngine::mpEngine = nullptr;
        KWDrawManager::mpDrawManager = nullptr;
        mpDraw.reset();
    }
    void OpenScreen(uint16_t uwWidth, uint16_t uwHeight, int16_t swDepth = 16, uint16_t uwFill = 0)
    {
        // May be called several times in one test, so the old manager is taken out of the global
        // pointer before it is destroyed. A failing ASSERT below leaves just this helper, with
        // that pointer still null.
        KWDrawManager::mpDrawManager = nullptr;
        mpDraw.reset();
        mpDraw = std::make_unique<KWDrawManager>(false);
        ASSERT_TRUE(mpDraw->OpenScreen(uwWidth, uwHeight, 0));
        if (swDepth == 15)
        {
            ASSERT_TRUE(mpDraw->ForceBitDepth(15));
        }
        KWDrawManager::mpDrawManager = mpDraw.get();
        // The fill comes after the depth is set, so the colour is written in the final pixel
        // format.
        mpDraw->Fill(0, nullptr, uwFill, 0);
    }
    // A resource manager over a file holding the film border, w x h; the
    // border's rows are 0x0100 + row.
    void AttachBorder(int w, int h)
    {
        ASSERT_TRUE(MovieFixture({"border", "b.res", std::to_string(w), std::to_string(h)}));
        // A second call replaces the former manager, so an effect that still holds its border
        // picture must be gone by then.
        mpResources = std::make_unique<KWResourceManager>();
        ::testing::internal::CaptureStderr();
        const bool bAttached = mpResources->AttachResourceFile("b.res");
        ::testing::internal::GetCapturedStderr();
        ASSERT_TRUE(bAttached);
        KWResourceManager::mpResourceManager = mpResources.get();
    }
    // Copies the screen row by row from the top, so pixel (x, y) is at y * width + x. The viewport
    // is released before the copy is returned.
    std::vector<uint16_t> Screen()
    {
        KWDrawViewport viewport;
        EXPECT_TRUE(mpDraw->GetSurfaceViewport(0, viewport, 0));
        std::vector<uint16_t> v;
        for (uint16_t y = 0; y < viewport.muwHeight; ++y)
            for (uint16_t x = 0; x < viewport.muwWidth; ++x)
                v.push_back(viewport.GetPixel(x, y));
        mpDraw->ReleaseSurfaceViewport(viewport);
        return v;
    }

    // Members are destroyed in reverse order, so the scratch directory, declared first, outlasts
    // the objects that work with files in it.
    tw_test::ScratchDir mScratch;
    MovieWorld mWorld;
    std::unique_ptr<KWDrawManager> mpDraw;
    std::unique_ptr<KWResourceManager> mpResources;
};
}  // namespace

TEST(MoviePixels, OperationsScaleAndSaturateEachComponent)
{
    struct Case
    {
        RZMovieEffect::PixelOperation op;
        const char* pszName;
        uint16_t uwPixel;
        uint8_t ubStrength;
        uint16_t uwExpected;
    };
    // Black multiplies each component by the strength and divides by 256: at 128, 31 gives 15 and
    // 63 gives 31, and even 255 takes white down to 30 and 62. White divides by 16 and stops at
    // the component's maximum: a green of 40 at 26 gives 65, held at 63. So 16 is the strength
    // that changes nothing, and 15 turns 16, 8 and 1 into 15, 7 and 0.
    const Case cases[] = {
        {RZMovieEffect::SetMoviePixel16_Black, "16 black, white at 128", 0xFFFF, 128, 0x7BEF},
        {RZMovieEffect::SetMoviePixel16_Black, "16 black, white at 255", 0xFFFF, 255, 0xF7DE},
        {RZMovieEffect::SetMoviePixel16_Black, "16 black, strength 0", 0xFFFF, 0, 0x0000},
        {RZMovieEffect::SetMoviePixel16_Black, "16 black, mixed", 0x8A52, 200, 0x69CE},
        {RZMovieEffect::SetMoviePixel15_Black, "15 black, white at 128", 0x7FFF, 128, 0x3DEF},
        {RZMovieEffect::SetMoviePixel15_Black, "15 black, unused top bit dropped", 0xFFFF, 255, 0x7BDE},
        {RZMovieEffect::SetMoviePixel16_White, "16 white, white at 17", 0xFFFF, 17, 0xFFFF},
        {RZMovieEffect::SetMoviePixel16_White, "16 white, green up to 63", 40 << 5, 26, 63 << 5},
        {RZMovieEffect::SetMoviePixel16_White, "16 white, small", 0x0841, 26, 0x0861},
        {RZMovieEffect::SetMoviePixel16_White, "16 white, black stays", 0x0000, 26, 0x0000},
        {RZMovieEffect::SetMoviePixel15_White, "15 white, white at 17", 0x7FFF, 17, 0x7FFF},
        {RZMovieEffect::SetMoviePixel15_White, "15 white, green up to 31", (2 << 10) | (20 << 5) | 3, 26,
         (3 << 10) | (31 << 5) | 4},
        {RZMovieEffect::SetMoviePixel15_White, "15 white, below 16 darkens", (16 << 10) | (8 << 5) | 1, 15,
         (15 << 10) | (7 << 5) | 0},
    };
    for (const Case& c : cases)
    {
        // The operation changes the pixel in place, so it works on a copy and the table stays as
        // written.
        uint16_t uw = c.uwPixel;
        c.op(&uw, c.ubStrength);
        EXPECT_EQ(uw, c.uwExpected) << c.pszName;
    }
}

TEST_F(Movie, LevelFadesInAndOutAndNeverWraps)
{
    OpenScreen(640, 48);
    RZMovieEffect effect;
    const KWGeoBoundingBox2D view(0, 0, 640, 48);
    std::vector<int> levels;
    mWorld.mbSlowMotion = true;
    // Ten calls reach 250, the eleventh is held at 255, and two more show that it stays there.
    for (int i = 0; i < 13; ++i)
    {
        effect.DrawOldMovieEffect(view);
        levels.push_back(effect.mubLevel);
    }
    // 640 pixels are enough for three scratches of each kind. The tick stays at 1, so none is
    // removed between the calls.
    EXPECT_EQ(effect.mvectorDarkLines.size(), 3u);
    EXPECT_EQ(effect.mvectorLightLines.size(), 3u);
    mWorld.mbSlowMotion = false;
    for (int i = 0; i < 10; ++i)
        effect.DrawOldMovieEffect(view);
    // Ten steps of 25 down from 255 leave 5, where scratches are still kept. The next call would
    // go below zero; it stops at 0 and empties both lists.
    EXPECT_EQ(effect.mubLevel, 5);
    EXPECT_FALSE(effect.mvectorDarkLines.empty());
    for (int i = 0; i < 2; ++i)
    {
        effect.DrawOldMovieEffect(view);
        levels.push_back(effect.mubLevel);
        EXPECT_TRUE(effect.mvectorDarkLines.empty());
        EXPECT_TRUE(effect.mvectorLightLines.empty());
    }
    const std::vector<int> expected = {25, 50, 75, 100, 125, 150, 175, 200, 225, 250, 255, 255, 255, 0, 0};
    EXPECT_EQ(levels, expected);

    // A level from a save that is no step of 25 rises to 255 the same way.
    effect.mubLevel = 240;
    // 240 + 25 = 265 does not fit in a byte and would wrap to 9, so the sum has to be limited
    // before it is stored.
    mWorld.mbSlowMotion = true;
    effect.DrawOldMovieEffect(view);
    EXPECT_EQ(effect.mubLevel, 255);
}

TEST_F(Movie, WithoutAScreenTheLevelStepsAndNothingIsMade)
{
    // The manager exists but OpenScreen is not called on it: the level must still step to 25,
    // while no scratches are made.
    mpDraw = std::make_unique<KWDrawManager>(false);
    KWDrawManager::mpDrawManager = mpDraw.get();
    RZMovieEffect effect;
    mWorld.mbSlowMotion = true;
    ::testing::internal::CaptureStderr();
    effect.DrawOldMovieEffect(KWGeoBoundingBox2D(0, 0, 640, 480));
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(effect.mubLevel, 25);
    EXPECT_TRUE(effect.mvectorDarkLines.empty());
}

TEST_F(Movie, ScratchCountsFollowThePlayfieldWidth)
{
    // The playfield may be wider and taller than the screen: scratches are
    // kept for the playfield and drawn only inside the screen.
    OpenScreen(64, 48);
    struct Case
    {
        float fWidth;
        uint32_t ulTick;
        size_t dark, light;
        bool bBorder;  // 40 pixels wide: the counts keep to the playfield, the scratches to the rest
    };
    // The counts fit one dark scratch for each whole 200 pixels and one light for each whole 170:
    // 1024 gives 5 and 6, 199 gives 0 and 1. Tick 20 is divisible by ten and takes one from each
    // list.
    const Case cases[] = {
        {640, 1, 3, 3, false}, {1024, 1, 5, 6, false}, {1024, 20, 4, 5, false}, {200, 1, 1, 1, false},
        {199, 1, 0, 1, false}, {169, 1, 0, 0, false},  {1024, 1, 5, 6, true},    {200, 1, 1, 1, true},
    };
    std::srand(7);
    for (const Case& c : cases)
    {
        // The manager stays once attached, so the cases with a border have to come last in the
        // table.
        if (c.bBorder && mpResources == nullptr)
            AttachBorder(40, 10);
        RZMovieEffect effect;
        mWorld.mbSlowMotion = true;
        mWorld.mulTick = c.ulTick;
        effect.DrawOldMovieEffect(KWGeoBoundingBox2D(0, 0, c.fWidth, 480));
        EXPECT_EQ(effect.mvectorDarkLines.size(), c.dark) << c.fWidth << " at " << c.ulTick;
        EXPECT_EQ(effect.mvectorLightLines.size(), c.light) << c.fWidth << " at " << c.ulTick;
        // The border takes 40 pixels on both sides: a playfield of 200 leaves 40 up to 160 for new
        // scratches, although the count still follows the full 200.
        const float fLeft = c.bBorder ? 40.0f : 0.0f, fRight = c.fWidth - fLeft;
        for (const auto* pLines : {&effect.mvectorDarkLines, &effect.mvectorLightLines})
            for (const Line& line : *pLines)
            {
                EXPECT_GE(line.mptPosition.x, fLeft);
                EXPECT_LT(line.mptPosition.x, fRight);
            }
    }
}

TEST_F(Movie, NewScratchesDrawPositionDriftTurnAndPatternRuns)
{
    RZMovieEffect effect;
    // The area runs from x = 32 to 608, which is the 576 passed to DrawScratch; its top, 4,
    // becomes the y of each new scratch.
    const KWGeoBoundingBox2D area(32, 4, 608, 480);
    mWorld.mulTick = 41;
    for (unsigned seed : {1u, 2u, 3u, 1234u})
    {
        std::srand(seed);
        // Declarators in one statement are initialised from left to right, so a takes the first
        // scratch's draws and b those that follow.
        const NewScratch a = DrawScratch(576, 41), b = DrawScratch(576, 41);
        std::srand(seed);
        std::vector<Line> lines;
        effect.ProcessMovieLines(lines, 2, area);
        ASSERT_EQ(lines.size(), 2u);
        for (int i = 0; i < 2; ++i)
        {
            const NewScratch& s = i == 0 ? a : b;
            const Line& line = lines[i];
            // The position is the plain starting point: a scratch does not drift in the call that
            // creates it.
            EXPECT_EQ(line.mptPosition, KWGeoPoint2D(32.0f + static_cast<float>(s.ulX), 4.0f)) << seed;
            EXPECT_EQ(line.mfSpeed, s.fSpeed);
            EXPECT_EQ(line.mfAcceleration, s.fAcceleration);
            EXPECT_GE(line.mfSpeed, -1.4f);
            EXPECT_LE(line.mfSpeed, 1.4f);
            EXPECT_GE(std::abs(line.mfAcceleration), 0.002f);
            EXPECT_LE(std::abs(line.mfAcceleration), 0.03f);
            EXPECT_EQ(line.mulNextTurn, s.ulNextTurn);
            EXPECT_TRUE(std::equal(s.pattern.begin(), s.pattern.end(), std::begin(line.mabPattern))) << seed;
        }
        // Nothing but the two scratches' draws were taken.
        const int next = std::rand();
        std::srand(seed);
        DrawScratch(576, 41);
        DrawScratch(576, 41);
        // After the same seed and the same two scratches the generator stands at the same place,
        // so one extra or missing draw in the effect would show here as a different number.
        EXPECT_EQ(std::rand(), next);
    }
}

TEST_F(Movie, ScratchesDriftInsideTheirSpeedLimitAndLeaveAtTheEdges)
{
    RZMovieEffect effect;
    const KWGeoBoundingBox2D area(0, 0, 640, 480);
    struct Case
    {
        float fX, fSpeed, fAcceleration;
        bool bKept;
        float fNewX, fNewSpeed, fNewAcceleration;
    };
    // The acceleration is added first and the new speed then moves the scratch: 0.5 + 0.25 = 0.75
    // takes 100 to 100.75. When the sum would reach 1.4 in either direction, the old speed is kept
    // for the move and the acceleration changes sign.
    const Case cases[] = {
        {100.0f, 0.5f, 0.25f, true, 100.75f, 0.75f, 0.25f},
        {100.0f, 1.125f, 0.25f, true, 101.375f, 1.375f, 0.25f},
        {100.0f, 1.25f, 0.25f, true, 101.25f, 1.25f, -0.25f},     // 1.5 is past the limit
        {100.0f, 1.25f, 0.15f, true, 101.25f, 1.25f, -0.15f},     // 1.4 is no longer inside
        {100.0f, -1.25f, -0.25f, true, 98.75f, -1.25f, 0.25f},
        {636.5f, 0.5f, 0.0f, true, 637.0f, 0.5f, 0.0f},         // x + 3 on the edge stays
        {636.75f, 0.5f, 0.0f, false, 0, 0, 0},                  // and past it leaves
        {0.5f, -0.5f, 0.0f, true, 0.0f, -0.5f, 0.0f},
        {0.25f, -0.5f, 0.0f, false, 0, 0, 0},
    };
    mWorld.mulTick = 1;
    for (const Case& c : cases)
    {
        std::vector<Line> lines(1, Still(c.fX));
        lines[0].mfSpeed = c.fSpeed;
        lines[0].mfAcceleration = c.fAcceleration;
        effect.ProcessMovieLines(lines, 1, area);
        // A scratch that left is replaced by a new one, whose turn comes soon.
        ASSERT_EQ(lines.size(), 1u);
        // A replacement made at tick 1 has its turn between ticks 31 and 50, so 1000 means that
        // the scratch was kept. The replacement's other values are random and are skipped below.
        EXPECT_EQ(lines[0].mulNextTurn == 1000, c.bKept) << c.fX << " " << c.fSpeed;
        if (!c.bKept)
            continue;
        EXPECT_EQ(lines[0].mptPosition.x, c.fNewX);
        EXPECT_EQ(lines[0].mfSpeed, c.fNewSpeed);
        EXPECT_EQ(lines[0].mfAcceleration, c.fNewAcceleration);
    }
}

TEST_F(Movie, TurnsComeEveryFiftyTicksAndATenthTickRemovesOne)
{
    RZMovieEffect effect;
    const KWGeoBoundingBox2D area(0, 0, 640, 480);
    int reversed = 0;
    for (unsigned seed = 1; seed <= 12; ++seed)
    {
        std::srand(seed);
        // Takes the draw the effect is about to make: a remainder of 0 by 3 reverses the speed.
        // Seeding again afterwards lets the effect draw the same number.
        const bool bReverse = std::rand() % 3 == 0;
        std::srand(seed);
        std::vector<Line> lines(1, Still(100.0f));
        lines[0].mfSpeed = 0.5f;
        lines[0].mulNextTurn = 7;
        mWorld.mulTick = 7;
        effect.ProcessMovieLines(lines, 1, area);
        // The next turn is 50 ticks after this one, 7 + 50 = 57, whether or not the speed was
        // reversed.
        EXPECT_EQ(lines[0].mulNextTurn, 57u);
        EXPECT_EQ(lines[0].mfSpeed, bReverse ? -0.5f : 0.5f) << seed;
        reversed += bReverse;
        mWorld.mulTick = 56;  // before the next turn: no draw, no change
        effect.ProcessMovieLines(lines, 1, area);
        EXPECT_EQ(lines[0].mulNextTurn, 57u);
    }
    // Both outcomes must occur among the twelve seeds, or the check of the speed above would have
    // covered just one of them.
    EXPECT_GT(reversed, 0);
    EXPECT_LT(reversed, 12);

    for (unsigned seed : {3u, 4u, 5u})
    {
        std::srand(seed);
        // The scratches' own turns are far off, so the first draw in the call is the index of the
        // one to remove.
        const size_t removed = static_cast<size_t>(std::rand()) % 3u;
        std::srand(seed);
        std::vector<Line> lines = {Still(100.0f), Still(200.0f), Still(300.0f)};
        mWorld.mulTick = 30;
        effect.ProcessMovieLines(lines, 3, area);
        // Three are wanted, yet two remain: the removed scratch is not replaced in the same call,
        // and the others keep their order.
        ASSERT_EQ(lines.size(), 2u);
        std::vector<float> xs = {100.0f, 200.0f, 300.0f};
        xs.erase(xs.begin() + static_cast<std::ptrdiff_t>(removed));
        EXPECT_EQ(lines[0].mptPosition.x, xs[0]);
        EXPECT_EQ(lines[1].mptPosition.x, xs[1]);
    }

    // More scratches than wanted are dropped from the back; an area with no
    // width makes none.
    std::vector<Line> lines = {Still(100.0f), Still(200.0f), Still(300.0f)};
    mWorld.mulTick = 1;
    effect.ProcessMovieLines(lines, 1, area);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].mptPosition.x, 100.0f);
    lines.clear();
    // Half a pixel is 0 in whole pixels, and the position is drawn as a remainder by the width, so
    // such an area must be turned away before any draw.
    effect.ProcessMovieLines(lines, 4, KWGeoBoundingBox2D(300, 0, 300.5f, 480));
    EXPECT_TRUE(lines.empty());
}

TEST_F(Movie, PatternsScrollTwelveRowsATickAndStayInsideTheSurface)
{
    RZMovieEffect effect;
    // 10 x 20 pixels with 4 spare pixels a row: writes past the width show there.
    sprite_test::Buffer buffer(10, 20, 28, 16, 0x07C0);
    const std::vector<uint16_t> before = buffer.mvectorWords;
    Line line = Still(2.0f, 0);
    line.mptPosition.y = 3.0f;
    // Phase 63 starts 63 * 12 = 756 rows down the pattern. The line begins at y = 3, so y = 3
    // reads row 756, y = 14 row 767, and y = 15 wraps to row 0.
    line.mabPattern[756 * 3 + 0] = 1;  // read at the first row drawn when the phase is 63
    line.mabPattern[767 * 3 + 2] = 1;
    line.mabPattern[0 * 3 + 1] = 1;  // after the wrap
    line.mabPattern[4 * 3 + 0] = 1;  // past the view's last row: never read
    Line edge = Still(8.0f);         // one pixel outside the width
    Line above = Still(4.0f, 0);
    above.mptPosition.y = -2.0f;
    above.mabPattern[2 * 3 + 1] = 1;  // the row at y = 0, with the phase 0
    std::vector<Line> lines = {line, edge};
    // The phase is the tick modulo 64. 64 steps of 12 rows are the 768 rows of the pattern, so the
    // scroll repeats without a jump.
    mWorld.mulTick = 127;  // phase 63
    // Rows below the view are never touched.
    effect.DrawMovieLines(lines, buffer.mViewport, RZMovieEffect::SetMoviePixel16_Black,
                          KWGeoBoundingBox2D(0, 0, 10, 18), 0);
    std::vector<uint16_t> expected = before;
    // A row is 14 words, the pitch of 28 bytes, not the 10 visible pixels. Strength 0 turns a
    // marked pixel to 0, whatever it held before.
    auto clear = [&](int x, int y) { expected[static_cast<size_t>(y) * 14 + x] = 0; };
    clear(2, 3);
    clear(4, 14);
    clear(3, 15);
    // The edge scratch covers x = 8 to 10, and its third column must be dropped instead of landing
    // in the spare words. Its rows end at 17, where the view ends, although the surface has 20.
    for (int y = 0; y < 18; ++y)
    {
        clear(8, y);
        clear(9, y);
    }
    EXPECT_EQ(buffer.mvectorWords, expected);

    std::vector<Line> high = {above};
    // At phase 0 the scratch that starts at y = -2 shows its pattern row 2 at y = 0. The two rows
    // above the surface have to be skipped without shifting the pattern.
    mWorld.mulTick = 64;  // phase 0
    effect.DrawMovieLines(high, buffer.mViewport, RZMovieEffect::SetMoviePixel16_Black,
                          KWGeoBoundingBox2D(0, 0, 10, 40), 0);  // taller than the surface
    clear(5, 0);
    EXPECT_EQ(buffer.mvectorWords, expected);
}

TEST_F(Movie, FrameDrawsDarkAndLightScratchesWithTheFlickerStrengths)
{
    struct Case
    {
        int16_t swDepth;
        uint8_t ubStart;
        bool bSlow;
        unsigned seed;
    };
    const Case cases[] = {{16, 230, true, 1}, {16, 230, true, 9}, {15, 230, true, 4}, {16, 30, false, 2},
                          {16, 30, false, 5}, {16, 30, false, 11}};
    for (const Case& c : cases)
    {
        OpenScreen(256, 40, c.swDepth, 0x4210);
        RZMovieEffect effect;
        effect.mubLevel = c.ubStart;
        effect.mvectorDarkLines = {Still(50.0f)};
        effect.mvectorLightLines = {Still(120.0f)};
        mWorld.mbSlowMotion = c.bSlow;
        std::srand(c.seed);
        // The level steps before the drawing: 230 rises to 255 in slow motion, and 30 falls to 5
        // without it.
        const int level = c.bSlow ? 255 : c.ubStart - 25;
        const int j = std::rand() % 30;
        // The flicker lowers the level by 0 to 29 but not below zero: at level 5, a j of 12 gives
        // 0 instead of a negative number.
        const int f = j < level ? level - j : 0;
        std::srand(c.seed);
        // A width of 200 wants one scratch of each kind, which are already there. None is created,
        // so the flicker takes the first number after the seed.
        effect.DrawOldMovieEffect(KWGeoBoundingBox2D(0, 0, 200, 40));

        // The wanted colours come from the background through the pixel operations. At f = 255 the
        // strengths are 255 - 127 = 128 for dark and 26 - 9 = 17 for light; at f = 0 they are 255
        // and 26.
        uint16_t uwDark = 0x4210, uwLight = 0x4210;
        (c.swDepth == 16 ? RZMovieEffect::SetMoviePixel16_Black
                         : RZMovieEffect::SetMoviePixel15_Black)(&uwDark, static_cast<uint8_t>(255 - (f >> 1)));
        (c.swDepth == 16 ? RZMovieEffect::SetMoviePixel16_White
                         : RZMovieEffect::SetMoviePixel15_White)(&uwLight, static_cast<uint8_t>(26 - ((f * 5) >> 7)));
        const std::vector<uint16_t> screen = Screen();
        size_t changed = 0;
        for (size_t i = 0; i < screen.size(); ++i)
        {
            const size_t x = i % 256;
            // A scratch is three pixels wide and these have full patterns, so they show as solid
            // bands; the screen to the right of the 200-pixel view must keep its fill.
            const uint16_t uwWanted = x >= 50 && x < 53 ? uwDark : x >= 120 && x < 123 ? uwLight : 0x4210;
            changed += screen[i] != uwWanted;
        }
        EXPECT_EQ(changed, 0u) << "seed " << c.seed << ", f " << f;
    }
}

TEST_F(Movie, BorderScrollsUpBothSidesAndRepeatsDownTheColumn)
{
    OpenScreen(64, 48);
    const KWGeoBoundingBox2D view(0, 0, 64, 48);
    struct Case
    {
        int height, frames;
        std::vector<int32_t> offsets;
    };
    // A short picture repeats down the column; a tall one is one copy while
    // its rows from the scroll row on fill the column, then wraps to its top.
    const Case cases[] = {
        {10, 4, {-3, -6, -9, -2}},
        {60, 4, {-3, -6, -9, -12}},
        {60, 8, {-3, -6, -9, -12, -15, -18, -21, -24}},
    };
    uint32_t ulSurface = 0;
    int attached = 0;
    for (const Case& c : cases)
    {
        // The two cases of height 60 share one file; a new one is attached when the height
        // changes, and before the effect is made, because its constructor fetches the picture.
        if (c.height != attached)
            AttachBorder(4, attached = c.height);
        mpDraw->Fill(0, nullptr, 0, 0);
        RZMovieEffect effect;
        // Kept beyond the loop, so that the surface can be looked up after the last effect has
        // been destroyed.
        ulSurface = effect.mulBorderSurface;
        ASSERT_NE(ulSurface, 0xFFFFFFFFu);
        EXPECT_EQ(effect.mboxBorder, KWGeoBoundingBox2D(0, 0, 4, static_cast<float>(c.height)));
        mWorld.mbSlowMotion = true;
        std::vector<int32_t> offsets;
        for (int i = 0; i < c.frames; ++i)
        {
            effect.DrawOldMovieEffect(view);
            offsets.push_back(effect.mslBorderOffset);
        }
        // The offset falls by 3 a frame and wraps by the height: with 10 rows, -9 - 3 = -12
        // becomes -2.
        EXPECT_EQ(offsets, c.offsets);
        const std::vector<uint16_t> screen = Screen();
        size_t wrong = 0;
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 64; ++x)
            {
                // The picture row is the screen row less the offset, wrapped by the height. With
                // offset -24 and 60 rows, y = 35 shows row 59 and y = 36 starts again at row 0.
                const int wanted = x < 4 || x >= 60 ? 0x0100 + (y - offsets.back()) % c.height : 0;
                wrong += screen[static_cast<size_t>(y) * 64 + x] != wanted;
            }
        EXPECT_EQ(wrong, 0u) << c.height << " after " << c.frames;

        // Fading out draws no border.
        mpDraw->Fill(0, nullptr, 0, 0);
        mWorld.mbSlowMotion = false;
        // A view of 64 pixels is too narrow for a scratch, so on the cleared screen a pixel that
        // is not zero could come just from the border.
        effect.DrawOldMovieEffect(view);
        EXPECT_EQ(effect.mslBorderOffset, offsets.back());
        const std::vector<uint16_t> after = Screen();
        EXPECT_TRUE(std::all_of(after.begin(), after.end(), [](uint16_t uw) { return uw == 0; }));
    }
    // The destructor gave the picture back to the resource manager, which deleted its surface.
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(mpDraw->GetWidth(ulSurface), 0);
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("inexisting surface"), std::string::npos);
}

TEST_F(Movie, MissingOrEmptyBorderDrawsNoBorder)
{
    OpenScreen(640, 48);
    // No resource manager, one without picture 348, and a picture with no rows.
    for (int i = 0; i < 3; ++i)
    {
        // The manager is kept for the next round: round 0 has none, round 1 an empty one, and
        // round 2 replaces that with a file whose picture has no rows.
        if (i == 1)
        {
            mpResources = std::make_unique<KWResourceManager>();
            KWResourceManager::mpResourceManager = mpResources.get();
        }
        if (i == 2)
            AttachBorder(4, 0);
        ::testing::internal::CaptureStderr();
        RZMovieEffect effect;
        ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(effect.mulBorderSurface, 0xFFFFFFFFu);
        EXPECT_EQ(effect.mboxBorder.GetHeight(), 0.0f);
        mWorld.mbSlowMotion = true;
        mWorld.mulTick = 1;
        effect.DrawOldMovieEffect(KWGeoBoundingBox2D(0, 0, 640, 48));
        // Slow motion would move the offset by 3 if there were a border; with a height of zero
        // there is also nothing to wrap it by.
        EXPECT_EQ(effect.mslBorderOffset, 0);
        // The scratches may use the whole playfield.
        ASSERT_EQ(effect.mvectorDarkLines.size(), 3u);
        for (const Line& line : effect.mvectorDarkLines)
            EXPECT_LT(line.mptPosition.x, 640.0f);
    }
}

TEST_F(Movie, SavedSectionIsTheTagAndTheLevel)
{
    RZMovieEffect effect;
    effect.mubLevel = 77;
    {
        KWFile file;
        ASSERT_EQ(file.Open("saved.bin", KWFile::kModeWrite), 0);
        ASSERT_TRUE(effect.Serialize(file));
    }
    // The expected bytes are written by the script, so the format is compared with a second writer
    // and not just with the effect's own reader.
    ASSERT_TRUE(MovieFixture({"sections", "."}));
    EXPECT_EQ(tw_test::ReadFile("saved.bin"), tw_test::ReadFile("level_77.bin"));

    // Leftovers from before the load: reading a saved level must empty both lists and set the
    // border offset back to 0.
    effect.mvectorDarkLines = {Still(10.0f)};
    effect.mvectorLightLines = {Still(20.0f)};
    effect.mslBorderOffset = -9;
    {
        KWFile file;
        ASSERT_EQ(file.Open("level_180.bin", KWFile::kModeRead), 0);
        ASSERT_TRUE(effect.Serialize(file));
    }
    EXPECT_EQ(effect.mubLevel, 180);
    EXPECT_TRUE(effect.mvectorDarkLines.empty());
    EXPECT_TRUE(effect.mvectorLightLines.empty());
    EXPECT_EQ(effect.mslBorderOffset, 0);

    struct Bad
    {
        std::string strBytes;
        const char* pszReport;
    };
    // Cut to 16 bytes, the tag is whole and the level is missing, so the read itself fails. Cut to
    // 9, the tag is incomplete, which is reported under the class name like a wrong tag.
    const std::string strGood = tw_test::ReadFile("level_180.bin");
    const Bad bad[] = {
        {strGood.substr(0, 16), "Serialize failed reason is"},
        {strGood.substr(0, 9), "RZMovieEffect"},
        {tw_test::ReadFile("other_tag.bin"), "RZMovieEffect"},
    };
    for (const Bad& b : bad)
    {
        tw_test::WriteFile("bad.bin", b.strBytes);
        // 9 is not the level in the good file, so a failed load that stored a value anyway would
        // be noticed below.
        effect.mubLevel = 9;
        KWFile file;
        ASSERT_EQ(file.Open("bad.bin", KWFile::kModeRead), 0);
        ::testing::internal::CaptureStderr();
        EXPECT_FALSE(effect.Serialize(file));
        const std::string strErr = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(strErr.find(b.pszReport), std::string::npos) << strErr;
        EXPECT_EQ(effect.mubLevel, 9);
    }
}
