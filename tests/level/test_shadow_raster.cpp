// The shadow polygon's scan-line drawing against the independent reference
// rasteriser on seeded random areas, and the stencil, pool and writer cases.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <random>

#include "KWDrawManager.h"
#include "LevelGridSupport.h"
#include "RZShadowPolygon.h"
#include "RZSightObstacle.h"
#include "ShadowReference.h"

namespace
{
// The size of the screen, of the stencil and of every random scene's frame. MakeScene's largest
// bounds, column 149 and row 109, still fit inside it.
constexpr int32_t kWidth = 160, kHeight = 120;

// Declared ahead of its definition because MakeSweep, inside the fixture below, already calls it.
bool MakeScene(std::mt19937& rng, shadow_test::Scene& s);

struct RasterCase
{
    // Chooses the pixel format the test forces on the draw manager. MakeSweep hands its opposite
    // to the reference as b16, so both sides draw in the same format.
    bool b15;
    bool bPattern;
};

class ShadowRaster : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mpManager = new KWDrawManager(false);
        ASSERT_TRUE(mpManager->OpenScreen(kWidth, kHeight, 1));
        // The background is 8 pixels larger each way because it is read at the destination pixel
        // plus the origin. MakeSweep's callers keep origins at 7 or less, so the furthest column
        // read by a full sweep is 159 + 7 = 166 of 168.
        mulBackground = mpManager->CreateSurface(kWidth + 8, kHeight + 8, 0, false);
        ASSERT_NE(mulBackground, 0u);
    }
    // GoogleTest runs TearDown even when an assertion in SetUp fails, so the manager is freed on
    // that path too.
    void TearDown() override { delete mpManager; }

    // Overwrites a whole surface with noise, so that a pixel wrongly drawn or wrongly left shows
    // up in the comparison. It takes one number from rng per pixel, so adding, dropping or moving
    // a call changes every scene generated after it.
    void Fill(uint32_t ulID, std::mt19937& rng)
    {
        KWDrawViewport v;
        ASSERT_TRUE(mpManager->GetSurfaceViewport(ulID, v, 0));
        // The pitch counts bytes and the pixels are 16 bits wide, hence the division by two in the
        // index.
        for (int32_t y = 0; y < v.muwHeight; ++y)
            for (int32_t x = 0; x < v.muwWidth; ++x)
                v.mpuwPixels[y * (v.mulPitch / 2) + x] = static_cast<uint16_t>(rng());
        mpManager->ReleaseSurfaceViewport(v);
    }
    // Copies a surface into an image packed without pitch padding, so images of equal size can be
    // compared index by index. It acquires the viewport itself, so the tests call it before Lock
    // or after Unlock.
    shadow_test::Image Read(uint32_t ulID)
    {
        shadow_test::Image image;
        KWDrawViewport v;
        // EXPECT rather than ASSERT, because a fatal assertion needs a function that returns void.
        EXPECT_TRUE(mpManager->GetSurfaceViewport(ulID, v, 0));
        image.width = v.muwWidth;
        image.height = v.muwHeight;
        for (int32_t y = 0; y < v.muwHeight; ++y)
            for (int32_t x = 0; x < v.muwWidth; ++x)
                image.pixels.push_back(v.mpuwPixels[y * (v.mulPitch / 2) + x]);
        mpManager->ReleaseSurfaceViewport(v);
        return image;
    }

    // One random scene set up for a sweep into ulDestination. The shadow points
    // at the area and obstacle beside it, so the whole stays where it is made.
    struct Sweep
    {
        // The scene as the reference rasteriser takes it; the shadow, obstacle and area below are
        // the same scene in the form the tested code takes. MakeSweep keeps the two in step.
        shadow_test::Scene s;
        RZShadowPolygon shadow;
        RZSightObstacle obstacle;
        RZprojectionArea area;
        std::vector<int8_t> stencil;
    };
    // Null when the random scene is refused.
    std::unique_ptr<Sweep> MakeSweep(std::mt19937& rng, const RasterCase& c, uint32_t ulOriginRange,
                                     uint32_t ulDestination)
    {
        auto p = std::make_unique<Sweep>();
        shadow_test::Scene& s = p->s;
        // A refused scene has already used up random numbers, so the caller's next iteration gets
        // a different scene and not the same refusal again.
        if (!MakeScene(rng, s))
            return nullptr;
        s.b16 = !c.b15;
        s.bPattern = c.bPattern;
        s.originX = rng() % ulOriginRange;
        s.originY = rng() % ulOriginRange;
        RZShadowPolygon& shadow = p->shadow;
        // The reference knows only the scene's own shadow and opacity edges, so no grid is given
        // that could contribute plane outlines.
        shadow.mpGrid = nullptr;
        shadow.mpDrawManager = mpManager;
        shadow.ChangeAspect(c.bPattern);
        // The stencil has to have its final size before it is filled through mpStencil further
        // down, where exactly kWidth x kHeight entries are written.
        shadow.Resize(kWidth, kHeight);
        shadow.SetSurfaces(ulDestination, mulBackground);
        shadow.mulOriginX = s.originX;
        shadow.mulOriginY = s.originY;
        shadow.mScreenBox = KWGeoBoundingBox2D(0.0f, 0.0f, kWidth - 1.0f, kHeight - 1.0f);
        // Equal to the area's mfFullRadius below. The opacity at the eye is scaled by full radius
        // over radius, here 100 / 100, so the scene's value reaches the sweep unchanged.
        shadow.mfRadius = 100.0f;
        shadow.SetColor(s.red, s.green, s.blue);
        shadow.SetOpacity(static_cast<uint16_t>(s.alphas[0].slAlphaB));
        p->stencil.resize(static_cast<size_t>(kWidth) * kHeight);
        for (size_t i = 0; i < p->stencil.size(); ++i)
        {
            // About one pixel in three gets a layer from 0 to 4 and the rest stay at -1, which is
            // the cleared value 0xFF in the shadow's unsigned buffer. The area's own layer runs
            // from 0 to 3, so masks occur below, at and above it.
            p->stencil[i] = rng() % 3 == 0 ? static_cast<int8_t>(rng() % 5) : -1;
            shadow.mpStencil[i] = static_cast<uint8_t>(p->stencil[i]);
        }
        p->obstacle.muwLayer = s.layer;
        RZprojectionArea& area = p->area;
        // Layer 0 stands for the open ground, which is an area without an obstacle; a higher layer
        // is passed on through the obstacle.
        area.mpObstacle = s.layer != 0 ? &p->obstacle : nullptr;
        area.mfFullRadius = 100.0f;
        for (const KWGeoPoint2D& pt : s.outline)
        {
            // Both polygons get the same points, as if nothing had been clipped, since the
            // reference has just one outline.
            area.mPolygon.AddLast(pt);
            area.mClippedPolygon.AddLast(pt);
        }
        // The current area, the slice bounds and the eye height are in place before the first edge
        // is made, because CreateIterator cuts and sorts its edges against the bounds.
        shadow.mpCurrentArea = &area;
        shadow.SetSliceBounds(s.first, s.last, s.top, s.bottom, 1);
        shadow.SetEyeHeight(100.0f);
        for (const auto& g : s.shadows)
            shadow.CreateIterator(g.a, g.b, g.bSecondary);
        // Comes last: it adds the outline and opacity edges to the shadow edges made above and
        // sorts the active ones, which leaves the slice ready for one of the DisplaySlice calls.
        shadow.PrepareSlice(&area);
        return p;
    }
    // Returns one count per scene, so a bad sweep gives a single failure and not thousands. The
    // expected image must be at least as large as the drawn one, because the loop runs over the
    // latter.
    static int32_t Mismatches(const shadow_test::Image& got, const shadow_test::Image& expected)
    {
        int32_t slMismatches = 0;
        for (size_t i = 0; i < got.pixels.size(); ++i)
            slMismatches += got.pixels[i] != expected.pixels[i] ? 1 : 0;
        return slMismatches;
    }

    KWDrawManager* mpManager = nullptr;
    uint32_t mulBackground = 0;
};

// The standard fixes the numbers mt19937 yields but not how this distribution maps them, so the
// same seed can give other scenes with another standard library. The tests therefore demand
// minimum scene counts, not exact ones.
float Uniform(std::mt19937& rng, float a, float b) { return std::uniform_real_distribution<float>(a, b)(rng); }

// A random area: a clockwise outline inside the bounds (its first vertex is
// the eye), random shadow edges across and above it, random stencil layers.
bool MakeScene(std::mt19937& rng, shadow_test::Scene& s)
{
    // The bounds come out as first 0 to 19, last 100 to 149, top 0 to 19 and bottom 80 to 109, so
    // an area is at least 81 columns wide and 61 rows high.
    s.first = static_cast<int32_t>(rng() % 20);
    s.last = 100 + static_cast<int32_t>(rng() % 50);
    s.top = static_cast<int32_t>(rng() % 20);
    s.bottom = 80 + static_cast<int32_t>(rng() % 30);
    // The outline is laid around the centre of the bounds. With first 10 and last 110, cx is 60
    // and rx is 50, so a factor k of at most 1 cannot push a vertex past either bound.
    const float cx = (s.first + s.last) / 2.0f, cy = (s.top + s.bottom) / 2.0f;
    const float rx = (s.last - s.first) / 2.0f, ry = (s.bottom - s.top) / 2.0f;
    const int n = 5 + static_cast<int>(rng() % 9);
    s.outline.clear();
    for (int i = 0; i < n; ++i)
    {
        // Vertex i gets its own n-th of the turn, less a tenth at either end, so the angles
        // strictly increase and the outline cannot cross itself. With y pointing down, growing
        // angles run clockwise. Neighbours are less than 1.8 / 5 of a turn apart even at n = 5,
        // which keeps the centre inside.
        const float t = (static_cast<float>(i) + Uniform(rng, 0.1f, 0.9f)) * 6.2831853f / n;
        // The distance varies from vertex to vertex, so most outlines have dents and a column can
        // meet the area in more than one span.
        const float k = Uniform(rng, 0.3f, 1.0f);
        s.outline.push_back(KWGeoPoint2D(cx + k * rx * std::cos(t), cy + k * ry * std::sin(t)));
    }
    s.shadows.clear();
    const int m = static_cast<int>(rng() % 40);
    for (int i = 0; i < m; ++i)
    {
        shadow_test::Segment g;
        // The end points reach well past the frame on all sides, so edges also start left of the
        // first column, end right of the last one, or cross the top and bottom rows.
        g.a = KWGeoPoint2D(Uniform(rng, -40.0f, 200.0f), Uniform(rng, -60.0f, 160.0f));
        g.b = KWGeoPoint2D(Uniform(rng, -40.0f, 200.0f), Uniform(rng, -60.0f, 160.0f));
        if (rng() % 4 == 0)  // wholly above the area: counters only
            g.a.y = g.b.y = Uniform(rng, -50.0f, static_cast<float>(s.top));
        g.bSecondary = rng() % 2 == 0;
        s.shadows.push_back(g);
    }
    s.layer = static_cast<uint16_t>(rng() % 4);
    s.red = static_cast<uint16_t>(rng() % 256);
    s.green = static_cast<uint16_t>(rng() % 256);
    s.blue = static_cast<uint16_t>(rng() % 256);
    // From 4 to 256. The lower limit equals the rim's opacity, so the eye is never fainter than
    // the rim.
    const int32_t opacity = 4 + static_cast<int32_t>(rng() % 253);
    s.alphas.clear();
    for (int i = 0; i < n; ++i)
    {
        // Edge i runs from the vertex before it to vertex i, so edge 0 is the closing one and ends
        // at the eye. Only it and edge 1 touch the eye and carry the opacity there; the others are
        // 4 at both ends. MakeSweep reads the opacity back from the end of edge 0.
        const int prev = (i + n - 1) % n;
        shadow_test::AlphaSegment a{s.outline[prev], s.outline[i], 4, 4};
        if (i == 0)
            a.slAlphaB = opacity;
        else if (prev == 0)
            a.slAlphaA = opacity;
        s.alphas.push_back(a);
    }
    // The opacity edges that start by an event must start in distinct columns.
    std::vector<int32_t> starts;
    for (const auto& a : s.alphas)
    {
        // Top and bottom opacity edges are kept apart: the key carries the kind.
        const int32_t c = static_cast<int32_t>(std::min(a.a.x, a.b.x)) * 2 + (a.a.x > a.b.x ? 1 : 0);
        // Halving the key gives the column back: an edge from x 57.3 to 40.6 has column 40 and
        // runs leftwards, so its key is 81. Edges that begin in the first column are active from
        // the outset, without a start event, and may share it.
        if (c / 2 > s.first && std::find(starts.begin(), starts.end(), c) != starts.end())
            return false;
        starts.push_back(c);
    }
    return true;
}

// ShadowRaster already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class ShadowRasterRandom : public ShadowRaster, public ::testing::WithParamInterface<RasterCase>
{
};

TEST_P(ShadowRasterRandom, SweepMatchesTheReferenceOnRandomAreas)
{
    const RasterCase c = GetParam();
    if (c.b15)
    {
        // The 16-bit runs need no call, as each parameter gets a fresh fixture with its own
        // manager.
        ASSERT_TRUE(mpManager->ForceBitDepth(15));
    }
    // The offsets give the four writers the seeds 1234, 1241, 1247 and 1254, so each one sees
    // scenes of its own.
    std::mt19937 rng(1234u + (c.b15 ? 7u : 0u) + (c.bPattern ? 13u : 0u));
    int32_t slScenes = 0, slDrawn = 0;
    for (int iteration = 0; iteration < 120; ++iteration)
    {
        const std::unique_ptr<Sweep> p = MakeSweep(rng, c, 8u, 0);
        if (!p)
            continue;
        ++slScenes;
        const shadow_test::Scene& s = p->s;
        RZShadowPolygon& shadow = p->shadow;
        RZprojectionArea& area = p->area;
        const std::vector<int8_t>& stencil = p->stencil;

        Fill(0, rng);
        Fill(mulBackground, rng);
        // The reference draws on top of a copy of the screen's noise, so the comparison also
        // covers the pixels that must stay untouched.
        shadow_test::Image expected = Read(0);
        const shadow_test::Image before = expected;
        shadow_test::Rasterise(s, stencil, kWidth, Read(mulBackground), expected);
        shadow.DisplaySlice(&area);
        const shadow_test::Image got = Read(0);
        EXPECT_EQ(Mismatches(got, expected), 0) << "scene " << iteration;
        // Counts the scenes in which the reference changed something. Without it the test would
        // also pass if neither side drew at all.
        slDrawn += expected.pixels != before.pixels ? 1 : 0;
    }
    EXPECT_GT(slScenes, 60);
    EXPECT_GT(slDrawn, slScenes / 2);  // most scenes draw something
}

INSTANTIATE_TEST_SUITE_P(Writers, ShadowRasterRandom,
                         ::testing::Values(RasterCase{false, false}, RasterCase{false, true}, RasterCase{true, false},
                                           RasterCase{true, true}));

// The double writers: each pixel the reference draws becomes a 2 x 2 block of
// a destination twice the size; what the reference leaves, stays.
TEST_F(ShadowRaster, DoubleWritersDrawTheReferenceInBlocks)
{
    const uint32_t ulDouble = mpManager->CreateSurface(2 * kWidth, 2 * kHeight, 0, false);
    ASSERT_NE(ulDouble, 0u);
    for (const RasterCase c : {RasterCase{false, false}, RasterCase{false, true}, RasterCase{true, false}, RasterCase{true, true}})
    {
        SCOPED_TRACE(testing::Message() << "15-bit " << c.b15 << ", pattern " << c.bPattern);
        // All four cases share one manager here, so the depth has to be set for 16 bits as well,
        // or it would stay at the previous case's value.
        ASSERT_TRUE(mpManager->ForceBitDepth(c.b15 ? 15 : 16));
        std::mt19937 rng(4321u + (c.b15 ? 7u : 0u) + (c.bPattern ? 13u : 0u));
        int32_t slScenes = 0, slDrawn = 0;
        for (int iteration = 0; iteration < 40; ++iteration)
        {
            const std::unique_ptr<Sweep> p = MakeSweep(rng, c, 8u, ulDouble);
            if (!p)
                continue;
            ++slScenes;
            const shadow_test::Scene& s = p->s;
            RZShadowPolygon& shadow = p->shadow;
            RZprojectionArea& area = p->area;
            const std::vector<int8_t>& stencil = p->stencil;

            Fill(ulDouble, rng);
            Fill(mulBackground, rng);
            // The pixels the reference writes are those that do not depend on what was there.
            const shadow_test::Image background = Read(mulBackground);
            // The reference is drawn once over all zeros and once over all ones. A drawn pixel
            // depends only on colour, opacity and background and comes out equal in both; an
            // untouched one stays 0x0000 in one and 0xFFFF in the other.
            shadow_test::Image dark, light;
            dark.width = light.width = kWidth;
            dark.height = light.height = kHeight;
            dark.pixels.assign(static_cast<size_t>(kWidth) * kHeight, 0x0000);
            light.pixels.assign(static_cast<size_t>(kWidth) * kHeight, 0xFFFF);
            shadow_test::Rasterise(s, stencil, kWidth, background, dark);
            shadow_test::Rasterise(s, stencil, kWidth, background, light);
            shadow_test::Image expected = Read(ulDouble);
            const shadow_test::Image before = expected;
            // k runs over the four pixels of a block, its low bit moving right and its high bit
            // moving down. The reference pixel (3, 5) lands on (6, 10), (7, 10), (6, 11) and (7,
            // 11).
            for (int32_t y = 0; y < kHeight; ++y)
                for (int32_t x = 0; x < kWidth; ++x)
                    if (dark.At(x, y) == light.At(x, y))
                        for (int32_t k = 0; k < 4; ++k)
                            expected.At(2 * x + k % 2, 2 * y + k / 2) = dark.At(x, y);
            shadow.DisplaySliceDouble(&area);
            const shadow_test::Image got = Read(ulDouble);
            EXPECT_EQ(Mismatches(got, expected), 0) << "scene " << iteration;
            slDrawn += expected.pixels != before.pixels ? 1 : 0;
        }
        EXPECT_GT(slScenes, 20);
        EXPECT_GT(slDrawn, slScenes / 2);
    }
}

// The half sweep: every second column, span starts on even rows, every second
// row written at half the coordinates, the background read one pixel further.
TEST_F(ShadowRaster, HalfSweepMatchesTheReferenceAtHalfSize)
{
    // Two of the four combinations are enough to cover both depths and both pattern settings, and
    // the trace needs to name only the depth.
    for (const RasterCase c : {RasterCase{false, false}, RasterCase{true, true}})
    {
        SCOPED_TRACE(testing::Message() << "15-bit " << c.b15);
        ASSERT_TRUE(mpManager->ForceBitDepth(c.b15 ? 15 : 16));
        std::mt19937 rng(999u + (c.b15 ? 7u : 0u));
        int32_t slScenes = 0, slDrawn = 0;
        for (int iteration = 0; iteration < 60; ++iteration)
        {
            // With origins up to 5 and the extra background pixel, the furthest column read is 159
            // + 5 + 1 = 165, still inside the background's 168.
            const std::unique_ptr<Sweep> p = MakeSweep(rng, c, 6u, 0);
            if (!p)
                continue;
            ++slScenes;
            const shadow_test::Scene& s = p->s;
            RZShadowPolygon& shadow = p->shadow;
            RZprojectionArea& area = p->area;
            const std::vector<int8_t>& stencil = p->stencil;

            Fill(0, rng);
            Fill(mulBackground, rng);
            const shadow_test::Image background = Read(mulBackground);
            const shadow_test::Image before = Read(0);
            // Copied from the screen only to take over its size; every pixel is overwritten by the
            // two fills.
            shadow_test::Image dark = before, light = before;
            std::fill(dark.pixels.begin(), dark.pixels.end(), 0x0000);
            std::fill(light.pixels.begin(), light.pixels.end(), 0xFFFF);
            // The last argument makes the reference take every second column and row and write at
            // half the coordinates. The result fills at most the upper left quarter of the screen,
            // and comparing the full image shows that the rest stays as it was.
            shadow_test::Rasterise(s, stencil, kWidth, background, dark, 2);
            shadow_test::Rasterise(s, stencil, kWidth, background, light, 2);
            shadow_test::Image expected = before;
            for (size_t i = 0; i < expected.pixels.size(); ++i)
                if (dark.pixels[i] == light.pixels[i])
                    expected.pixels[i] = dark.pixels[i];
            shadow.DisplaySliceHalf(&area);
            const shadow_test::Image got = Read(0);
            EXPECT_EQ(Mismatches(got, expected), 0) << "scene " << iteration;
            slDrawn += expected.pixels != before.pixels ? 1 : 0;
        }
        EXPECT_GT(slScenes, 30);
        EXPECT_GT(slDrawn, slScenes / 2);
    }
}

class ShadowRasterWriters : public ShadowRaster
{
protected:
    // Sets up by hand the destination and background pointers that the span writers use, so a test
    // can call a writer without running a sweep. The shadow's pitches count pixels, the viewports'
    // bytes. Each Lock needs its Unlock before the surfaces are read back.
    void Lock(RZShadowPolygon& shadow)
    {
        ASSERT_TRUE(mpManager->GetSurfaceViewport(0, shadow.mDestinationViewport, 0));
        ASSERT_TRUE(mpManager->GetSurfaceViewport(mulBackground, shadow.mBackgroundViewport, 0));
        shadow.mpuwDestination = shadow.mDestinationViewport.mpuwPixels;
        shadow.mulDestinationPitch = shadow.mDestinationViewport.mulPitch / 2;
        shadow.mpuwBackground = shadow.mBackgroundViewport.mpuwPixels;
        shadow.mulBackgroundPitch = shadow.mBackgroundViewport.mulPitch / 2;
    }
    void Unlock(RZShadowPolygon& shadow)
    {
        mpManager->ReleaseSurfaceViewport(shadow.mDestinationViewport);
        mpManager->ReleaseSurfaceViewport(shadow.mBackgroundViewport);
    }
};

TEST_F(ShadowRasterWriters, BlendsArePinnedAndOneRowSpansDrawNothing)
{
    RZShadowPolygon shadow;
    shadow.mpDrawManager = mpManager;
    // The test sets neither colour nor stencil: it relies on a new shadow being white and on
    // Resize leaving a stencil that lets layer 0 draw.
    shadow.Resize(kWidth, kHeight);
    shadow.SetSurfaces(0, mulBackground);
    std::mt19937 rng(5);
    Fill(0, rng);
    KWDrawViewport bg;
    ASSERT_TRUE(mpManager->GetSurfaceViewport(mulBackground, bg, 0));
    for (int y = 0; y < 10; ++y)
        bg.mpuwPixels[y * (bg.mulPitch / 2) + 3] = 0x8410;  // 5-6-5 mid grey: 16, 32, 16
    mpManager->ReleaseSurfaceViewport(bg);
    const uint16_t uwBefore = Read(0).At(3, 5);
    // The writers take the layer, the column, the first and last row, the opacity at the first row
    // and its step per row. The last row is included, as the checks on rows 1 and 3 show.
    Lock(shadow);
    // Full colour: white at a = 2^24 keeps only the field.
    shadow.DrawVerticalLine16(0, 3, 0, 1, 1 << 24, 0);
    // Half of white over half of the grey: each component 0x7F80 + 0x4000, top five bits kept.
    shadow.DrawVerticalLine16(0, 3, 2, 3, 1 << 23, 0);
    shadow.DrawVerticalLine16(0, 3, 5, 5, 1 << 24, 0);  // one row: nothing
    Unlock(shadow);
    const shadow_test::Image got = Read(0);
    EXPECT_EQ(got.At(3, 0), 0xFFDF);  // green keeps five bits: its lowest bit is 0
    EXPECT_EQ(got.At(3, 1), 0xFFDF);
    // 0x7F80 + 0x4000 is 0xBF80, whose top five bits are 23. Packed as 23 << 11 | 23 << 6 | 23
    // this gives 0xBDD7.
    EXPECT_EQ(got.At(3, 2), 0xBDD7);
    EXPECT_EQ(got.At(3, 3), 0xBDD7);
    EXPECT_EQ(got.At(3, 5), uwBefore);
}

TEST_F(ShadowRasterWriters, SpansOutsideTheStencilOrTheBackgroundAreRefused)
{
    RZShadowPolygon shadow;
    shadow.mpDrawManager = mpManager;
    shadow.Resize(kWidth, 20);  // shorter than the destination
    shadow.SetSurfaces(0, mulBackground);
    std::mt19937 rng(9);
    Fill(0, rng);
    const shadow_test::Image before = Read(0);
    Lock(shadow);
    // Rows 10 to 19 do lie inside the stencil, yet nothing may be drawn there: a span that does
    // not fit is dropped whole, not shortened.
    shadow.DrawVerticalLine16(0, 4, 10, 40, 1 << 24, 0);   // past the stencil's last row
    shadow.mulOriginX = 20;
    // Column 159 plus the origin 20 is 179, past the background's 168 columns, although the column
    // itself is valid on the screen.
    shadow.DrawVerticalLine16(0, kWidth - 1, 0, 5, 1 << 24, 0);  // past the background's right edge
    // With the origin at 20 the background column would be 19 and valid, so this span has to be
    // refused for its own column.
    shadow.DrawVerticalLine16(0, -1, 0, 5, 1 << 24, 0);
    Unlock(shadow);
    EXPECT_EQ(Read(0).pixels, before.pixels);
}

// A shadow that leaves the area at p and comes back at q is closed along the
// area's box: the edges of each pair of sides, made as CreateIterator makes them.
TEST(ShadowEvents, ShadowsRunningOffTheAreaAreClosedAlongItsTop)
{
    const KWGeoPoint2D TL(10, 20), TR(150, 20);
    const struct
    {
        // The side a point lies on, as a bit: 1 top, 2 right, 4 bottom, 8 left. The expected edges
        // follow the box clockwise from p to q and keep only the stretches along the top. From
        // (90, 20) back to (40, 20) the walk goes right to TR, round the box, and in again from
        // TL.
        uint8_t ubP, ubQ;
        KWGeoPoint2D p, q;
        std::vector<std::pair<KWGeoPoint2D, KWGeoPoint2D>> edges;
    } cases[] = {
        {1, 1, {40, 20}, {90, 20}, {{{40, 20}, {90, 20}}}},
        {1, 1, {90, 20}, {40, 20}, {{{90, 20}, TR}, {TL, {40, 20}}}},
        {1, 2, {40, 20}, {150, 60}, {{{40, 20}, TR}}},
        {1, 4, {40, 20}, {60, 100}, {{{40, 20}, TR}}},
        {1, 8, {40, 20}, {10, 60}, {{{40, 20}, TR}}},
        {2, 1, {150, 60}, {40, 20}, {{TL, {40, 20}}}},
        {2, 2, {150, 80}, {150, 60}, {{TL, TR}}},
        {2, 2, {150, 60}, {150, 80}, {}},
        {2, 4, {150, 60}, {60, 100}, {}},
        {4, 1, {60, 100}, {40, 20}, {{TL, {40, 20}}}},
        {4, 2, {60, 100}, {150, 60}, {{TL, TR}}},
        {4, 4, {60, 100}, {90, 100}, {{TL, TR}}},
        {4, 4, {90, 100}, {60, 100}, {}},
        {4, 8, {90, 100}, {10, 60}, {}},
        {8, 1, {10, 60}, {40, 20}, {{TL, {40, 20}}}},
        {8, 2, {10, 60}, {150, 60}, {{TL, TR}}},
        {8, 4, {10, 60}, {60, 100}, {{TL, TR}}},
        {8, 8, {10, 60}, {10, 80}, {{TL, TR}}},
        {8, 8, {10, 80}, {10, 60}, {}},
    };
    // What the edges leave behind: counters, events and active edges.
    auto state = [](const RZShadowPolygon& shadow) {
        // Flattens the lists into numbers, because the two shadows hold different objects and
        // their pointers cannot be compared. A shadow without any events or edges yields just the
        // two counters.
        std::vector<int32_t> v{shadow.GetCounterA(), shadow.GetCounterB()};
        for (const RZdrawEvent* e : shadow.GetEvents())
            v.insert(v.end(), {e->mslKind, e->mslAction, e->mslColumn, e->mubCounterClass,
                               e->mpEdge != nullptr ? e->mpEdge->mslStartColumn : -1,
                               e->mpEdge != nullptr ? e->mpEdge->mslEndRow : -1});
        for (const RZdrawIterator* e : shadow.GetActiveIterators())
            v.insert(v.end(), {e->mslStartColumn, e->mslStartRow, e->mslEndColumn, e->mslEndRow, e->mubDirection});
        return v;
    };
    for (bool bSecondary : {false, true})
        for (const auto& c : cases)
        {
            RZprojectionArea area;
            area.mRelativeBox = KWGeoBoundingBox2D(TL.x, TL.y, TR.x, 100);
            RZShadowPolygon closed, reference;
            for (RZShadowPolygon* p : {&closed, &reference})
            {
                p->mpCurrentArea = &area;
                // The area's top row lies a little below the box's, so the top edges are real edges.
                p->SetSliceBounds(0, 140, 10, 110, 0);
            }
            uint8_t ubP = c.ubP, ubQ = c.ubQ;
            closed.CreateIteratorAroundBox(c.p, ubP, c.q, ubQ, bSecondary);
            for (const auto& [a, b] : c.edges)
                reference.CreateIterator(a, b, bSecondary);
            EXPECT_EQ(state(closed), state(reference)) << int(c.ubP) << " " << int(c.ubQ) << " " << c.p.x << "," << c.p.y;
            // More than two numbers means that something beyond the counters was made. This
            // catches the case where both shadows agree only because neither made an edge.
            EXPECT_EQ(state(closed).size() > 2, !c.edges.empty());
        }
}

TEST(ShadowStencil, ClearsRoundToFourColumnsInsideTheBuffer)
{
    struct Case
    {
        uint16_t uwWidth, uwHeight;
        KWGeoBoundingBox2D box;
        int32_t x0, x1, y0, y1;  // expected cleared columns [x0, x1) and rows [y0, y1)
    };
    const Case cases[] = {
        {16, 8, KWGeoBoundingBox2D(5.0f, 2.0f, 9.0f, 5.0f), 4, 12, 2, 5},
        {15, 6, KWGeoBoundingBox2D(9.0f, 0.0f, 15.0f, 6.0f), 8, 16, 0, 6},     // last row: into the spare bytes
        {13, 4, KWGeoBoundingBox2D(-7.0f, -3.0f, 40.0f, 90.0f), 0, 16, 0, 4},  // larger than the stencil
    };
    for (const Case& c : cases)
    {
        RZShadowPolygon shadow;
        shadow.Resize(c.uwWidth, c.uwHeight);
        // Starts from zeros so that the cleared bytes, 0xFF, stand out.
        std::memset(shadow.mpStencil, 0, static_cast<size_t>(c.uwWidth) * c.uwHeight);
        shadow.ClearStencilBuffer(c.box);
        std::vector<uint8_t> expected(static_cast<size_t>(c.uwWidth) * c.uwHeight, 0);
        for (int32_t y = c.y0; y < c.y1; ++y)
            for (int32_t x = c.x0; x < c.x1; ++x)
            {
                // Columns are rounded outwards to multiples of four and may pass the row's end. At
                // width 15, column 15 of row 0 is index 15, the first pixel of row 1, so that one
                // is expected to be cleared too. In the last row the index reaches the buffer's
                // size and is left out.
                const size_t i = static_cast<size_t>(y) * c.uwWidth + x;
                if (i < expected.size())
                    expected[i] = 0xFF;
            }
        EXPECT_EQ(std::vector<uint8_t>(shadow.mpStencil, shadow.mpStencil + expected.size()), expected);
    }
}

TEST(ShadowEvents, BinaryInsertionPutsEqualColumnsBeforeAndCountersFlipBelow)
{
    RZShadowPolygon shadow;
    RZprojectionArea area;
    area.mRelativeBox = KWGeoBoundingBox2D(0.0f, 10.0f, 100.0f, 50.0f);
    shadow.mpCurrentArea = &area;
    shadow.SetSliceBounds(0, 100, 10, 50, 1);
    // Wholly above the top row: counters only, applied at once from the first column.
    shadow.CreateIterator(KWGeoPoint2D(-5.0f, 2.0f), KWGeoPoint2D(60.0f, 3.0f), false);
    EXPECT_EQ(shadow.GetCounterA(), 2);
    EXPECT_TRUE(shadow.GetIterators().empty());
    ASSERT_EQ(shadow.GetEvents().size(), 1u);
    EXPECT_EQ(shadow.GetEvents()[0]->mslColumn, 60);
    EXPECT_EQ(shadow.GetEvents()[0]->mslAction, RZdrawEventKind::kEnd);
    // Backwards and secondary: counter B drops from column 20 to column 70.
    shadow.CreateIterator(KWGeoPoint2D(70.0f, 0.0f), KWGeoPoint2D(20.0f, 0.0f), true);
    // The new events at columns 20 and 70 sort around the one at 60. Because the edge runs
    // backwards, its counter drops at the left end, so the kEnd event comes first.
    ASSERT_EQ(shadow.GetEvents().size(), 3u);
    EXPECT_EQ(shadow.GetEvents()[0]->mslColumn, 20);
    EXPECT_EQ(shadow.GetEvents()[0]->mslAction, RZdrawEventKind::kEnd);
    EXPECT_EQ(shadow.GetEvents()[0]->mubCounterClass, 1);
    // An edge across the area starting at column 60 goes before the counter event there.
    shadow.CreateIterator(KWGeoPoint2D(60.0f, 20.0f), KWGeoPoint2D(90.0f, 40.0f), false);
    const auto& events = shadow.GetEvents();
    // The crossing edge adds two events to the three before it. Its start shares column 60 with
    // the first edge's counter event and takes index 1, which moves the counter event to index 2.
    ASSERT_EQ(events.size(), 5u);
    for (size_t i = 1; i < events.size(); ++i)
        EXPECT_LE(events[i - 1]->mslColumn, events[i]->mslColumn);
    EXPECT_EQ(events[1]->mslKind, RZdrawEventKind::kEdge);
    EXPECT_EQ(events[1]->mslColumn, 60);
    const RZdrawIterator* pEdge = shadow.GetIterators().back();
    // Rows per column in 16.16 fixed point: 20 rows over 30 columns give 1310720 / 30 = 43690, cut
    // down from two thirds of 65536.
    EXPECT_EQ(pEdge->mslStep, (20 << 16) / 30);
    // Equal columns and edges below the bottom row make nothing.
    shadow.CreateIterator(KWGeoPoint2D(30.5f, 20.0f), KWGeoPoint2D(30.9f, 40.0f), false);
    // Rows 51 to 90 lie wholly below the bottom row 50. The edge before it fails for another
    // reason: 30.5 and 30.9 both fall into column 30.
    shadow.CreateIterator(KWGeoPoint2D(10.0f, 51.0f), KWGeoPoint2D(40.0f, 90.0f), false);
    EXPECT_EQ(shadow.GetIterators().size(), 1u);
    // A steep edge is split at row 0 instead of overflowing its step.
    shadow.CreateIterator(KWGeoPoint2D(10.0f, -50000.0f), KWGeoPoint2D(12.0f, 30.0f), false);
    // 32767 is the largest row difference that still fits a signed 32-bit value once shifted left
    // by 16. Unsplit, this edge would span 50030 rows.
    for (const RZdrawIterator* p : shadow.GetIterators())
        EXPECT_LE(std::abs(p->mslEndRow - p->mslStartRow), 32767);
}

TEST(ShadowPools, ManyEdgesComeFromBlocksOfFiveHundredAndAreFreedPerArea)
{
    RZShadowPolygon shadow;
    RZprojectionArea area;
    shadow.mpCurrentArea = &area;
    // Repeated so that later rounds build their edges after CleanUpSlice has taken back the
    // earlier ones.
    for (int round = 0; round < 3; ++round)
    {
        shadow.SetSliceBounds(0, 2000, 0, 1000, 1);
        // 1700 edges need more than three blocks of 500. Each spans five columns inside the
        // bounds, so none is dropped and the count below is exact.
        for (int i = 0; i < 1700; ++i)
            shadow.CreateIterator(KWGeoPoint2D(static_cast<float>(i), 10.0f),
                                  KWGeoPoint2D(static_cast<float>(i + 5), 900.0f), i % 2 == 0);
        EXPECT_EQ(shadow.GetIterators().size(), 1700u);
        shadow.CleanUpSlice();
        EXPECT_TRUE(shadow.GetIterators().empty());
        EXPECT_TRUE(shadow.GetEvents().empty());
    }
}
}  // namespace

// PrepareSlice's edges, made again here call by call in the order the rules
// give: the field outline, the plane outlines (own sector backwards, the
// others forwards, layers filtered when the eye is below), the opacity edges.
using ShadowPlanes = level_test::LevelGridTest;

TEST_F(ShadowPlanes, OutlinesFollowTheEyeAndTheLayers)
{
    RZFastFindGrid grid;
    level_test::StartLevel(grid, 10, 8, 2);  // layers 0 to 2: the top one minus 1 is 1
    ASSERT_EQ(grid.GetTopLayer(), 2u);
    struct Plane
    {
        float x, y;
        uint16_t uwLayer;
    };
    const Plane planes[] = {{70, 70, 0}, {90, 70, 0}, {70, 100, 1}, {100, 100, 2}};  // own terrace first
    std::vector<std::unique_ptr<RZSightObstacle>> obstacles;
    std::vector<std::vector<KWGeoPoint2D>> outlines;
    for (const Plane& p : planes)
    {
        obstacles.push_back(std::make_unique<RZSightObstacle>(RZSightObstacleType::kProjectionArea));
        obstacles.back()->muwLayer = p.uwLayer;
        auto* pSector = new RZSectorPlane;
        // Neighbouring corners differ in column on all four sides. A side within one column would
        // make no edge, and a mistake in its direction would go unnoticed.
        outlines.push_back({{p.x, p.y}, {p.x + 10, p.y + 1}, {p.x + 12, p.y + 10}, {p.x - 1, p.y + 9}});
        for (const KWGeoPoint2D& v : outlines.back())
        {
            pSector->AddLast(v);
            pSector->mBoundingBox.Expand(v);
        }
        // Obstacle and sector point at each other, so the area's own outline can be recognised
        // from either end.
        pSector->mpObstacle = obstacles.back().get();
        obstacles.back()->mpSectorPlane = pSector;
        grid.AddSector(pSector, 0, true);
    }
    grid.Finalize();
    // The corner shared by the screen boxes below. Edges are made in coordinates relative to it,
    // so a map point (70, 70) becomes (10, 10).
    const KWGeoVector2D screenMin(60, 60);
    // Lists are compared in order, so the reference has to make the same edges in the same
    // sequence as PrepareSlice, not just the same set.
    auto state = [](const RZShadowPolygon& shadow) {
        std::vector<int32_t> v{shadow.GetCounterA(), shadow.GetCounterB()};
        for (const RZdrawEvent* e : shadow.GetEvents())
            v.insert(v.end(), {e->mslKind, e->mslAction, e->mslColumn, e->mubCounterClass});
        for (const RZdrawIterator* e : shadow.GetActiveIterators())
            v.insert(v.end(), {e->mslStartColumn, e->mslStartRow, e->mslEndColumn, e->mslEndRow, e->mubSecondary});
        for (const RZdrawIterator* e : shadow.GetIterators())
            v.insert(v.end(), {e->mslStartColumn, e->mslStartRow, e->mslEndColumn, e->mslEndRow, e->mubDirection,
                               e->mubSecondary, e->mubLimit, e->mslAlpha, e->mslAlphaStep});
        return v;
    };
    enum Walk
    {
        kForwards,
        kBackwards,
        kBackwardsTwice
    };
    const struct
    {
        const char* pszWhat;
        bool bTerrace;
        float fEyeHeight;
        // Plane 2, on layer 1, is expected only from the ground with the eye above. The terrace's
        // own outline is walked backwards, and twice when the eye is above it.
        std::vector<std::pair<int, Walk>> outlines;  // plane index, walk
    } cases[] = {
        {"ground, eye above", false, 10, {{0, kForwards}, {1, kForwards}, {2, kForwards}, {3, kForwards}}},
        {"ground, eye below", false, -5, {{0, kForwards}, {1, kForwards}, {3, kForwards}}},
        {"terrace, eye below", true, -5, {{0, kBackwards}, {1, kForwards}, {3, kForwards}}},
        {"terrace, eye above", true, 10, {{0, kBackwardsTwice}, {1, kForwards}, {3, kForwards}}},
    };
    for (const auto& c : cases)
    {
        RZprojectionArea area;
        area.mpObstacle = c.bTerrace ? obstacles[0].get() : nullptr;
        area.mScreenBox = KWGeoBoundingBox2D(60, 60, 200, 200);
        area.mfFullRadius = 50.0f;
        for (const KWGeoPoint2D& p : {KWGeoPoint2D(65, 130), KWGeoPoint2D(150, 90), KWGeoPoint2D(150, 170)})
        {
            area.mPolygon.AddLast(p);
            area.mClippedPolygon.AddLast(p);
        }
        RZShadowPolygon shadow, reference;
        for (RZShadowPolygon* p : {&shadow, &reference})
        {
            p->mpGrid = &grid;
            p->mScreenBox = KWGeoBoundingBox2D(60, 60, 200, 200);
            p->mfRadius = 100.0f;
            p->SetOpacity(192);
            p->mpCurrentArea = &area;
            p->SetSliceBounds(0, 140, 0, 140, 1);
            p->SetEyeHeight(c.fEyeHeight);
        }
        shadow.PrepareSlice(&area);

        const uint32_t n = area.mClippedPolygon.Size();
        // Each edge runs from the previous vertex to the current one, so the closing edge 2 to 0
        // is made first.
        for (uint32_t ul = 0; ul < n; ++ul)
            reference.CreateLimitIterator(area.mClippedPolygon.Get((ul + n - 1) % n) - screenMin,
                                          area.mClippedPolygon.Get(ul) - screenMin);
        for (const auto& [i, walk] : c.outlines)
        {
            const std::vector<KWGeoPoint2D>& v = outlines[static_cast<size_t>(i)];
            auto at = [&](size_t k) { return v[k % 4] - screenMin; };
            for (size_t k = 0; k < 4; ++k)
            {
                if (walk == kForwards)
                    reference.CreateIterator(at(k + 3), at(k), true);  // 3 -> 0, 0 -> 1, 1 -> 2, 2 -> 3
                else
                {
                    reference.CreateIterator(at(4 - k), at(7 - k), true);  // 0 -> 3, 3 -> 2, 2 -> 1, 1 -> 0
                    // The second edge follows its twin directly, side by side, and differs only in
                    // being primary. A separate walk after the first would order the lists
                    // differently.
                    if (walk == kBackwardsTwice)
                        reference.CreateIterator(at(4 - k), at(7 - k), false);
                }
            }
        }
        // Opacity 192 x 50 / 100 at the eye, 4 at the rim.
        const KWGeoPoint2D eye = area.mPolygon.Get(0) - screenMin, p1 = area.mPolygon.Get(1) - screenMin,
                           p2 = area.mPolygon.Get(2) - screenMin;
        reference.CreateAlphaIterator(p2, 4, eye, 96);
        reference.CreateAlphaIterator(eye, 96, p1, 4);
        reference.CreateAlphaIterator(p1, 4, p2, 4);
        // The calls above leave the active edges in the order they were made, while PrepareSlice
        // hands them over sorted.
        reference.SortActiveIterators();
        EXPECT_EQ(state(shadow), state(reference)) << c.pszWhat;
    }
}

// The wireframe writer blends only a span's two end pixels, the last with the
// opacity advanced over the span, each where the stencil lets it.
TEST_F(ShadowRasterWriters, WireframeDrawsTheEndsOnly)
{
    RZShadowPolygon shadow;
    shadow.mpDrawManager = mpManager;
    shadow.Resize(kWidth, kHeight);
    shadow.SetSurfaces(0, mulBackground);
    shadow.SetColor(200, 100, 50);
    shadow.mulOriginX = 2;
    shadow.mulOriginY = 3;
    std::mt19937 rng(11);
    Fill(0, rng);
    Fill(mulBackground, rng);
    const shadow_test::Image before = Read(0), background = Read(mulBackground);
    // The spans below are drawn for layer 1, so the mask of layer 2 hides this pixel. The same
    // span's first pixel at row 10 stays visible.
    shadow.mpStencil[20 * kWidth + 9] = 2;  // the last pixel of the second span: a mask of layer 2
    const int32_t a = 1 << 22, step = 1 << 18;
    Lock(shadow);
    shadow.DrawVerticalLineWireframe16(1, 7, 10, 20, a, step);
    shadow.DrawVerticalLineWireframe16(1, 9, 10, 20, a, step);
    shadow.DrawVerticalLineWireframe16(1, 11, 10, 10, a, step);  // one row: nothing
    Unlock(shadow);
    shadow_test::Image expected = before;
    auto blend = [&](int32_t x, int32_t y, int64_t alpha) {
        expected.At(x, y) = shadow_test::BlendReference(true, 200, 100, 50, alpha, background.At(x + 2, y + 3));
    };
    blend(7, 10, a);
    // From row 10 to row 20 the opacity advances ten steps, not eleven: 2^22 + 10 x 2^18 =
    // 6815744, about 0.41 of the full 2^24.
    blend(7, 20, a + 10 * static_cast<int64_t>(step));
    blend(9, 10, a);
    const shadow_test::Image got = Read(0);
    EXPECT_EQ(got.pixels, expected.pixels);
    // Makes sure that the second end pixel visibly changed, so the equality above cannot hold
    // merely because the blend matched the old noise.
    EXPECT_NE(got.At(7, 20), before.At(7, 20));
}
