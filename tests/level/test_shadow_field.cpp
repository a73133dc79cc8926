// The shadow polygon's view field, radii, silhouettes and projections, and
// the whole pipeline on a small level.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "ShadowScene.h"

using namespace level_test;
using namespace shadow_test;

namespace
{
const KWGeoBoundingBox2D kScreen(0.0f, 130.0f, 320.0f, 370.0f);

TEST(ShadowField, ConeDirectionsFollowTheRadiusAndTheHalfAngle)
{
    struct Case
    {
        uint16_t uwRadius;
        float fHalf;
        KWGeoVector2D direction;
        uint32_t ulEntries;
    };
    const Case cases[] = {
        {200, 0.5f, KWGeoVector2D(2.0f, 0.0f), 5},  // n = floor(1 / 0.45) = 2
        {200, 0.0f, KWGeoVector2D(0.0f, 3.0f), 3},  // no arc: the two edges are equal
        {40, 0.5f, KWGeoVector2D(0.0f, 0.0f), 3},   // full angle below 90 / R; zero direction becomes (1, 0)
        {1000, 1.2f, KWGeoVector2D(1.0f, 1.0f), 29},  // n = floor(2.4 / 0.09) = 26
    };
    for (const Case& c : cases)
    {
        RZShadowPolygon shadow;
        RZviewParameters view = View(c.uwRadius, c.fHalf);
        view.mDirection = c.direction;
        shadow.InitializeDisplay(kScreen, nullptr, KWGeoPoint3D(60, 250, 30), view);
        const KWGeoPolygon2DList& field = shadow.GetField();
        ASSERT_EQ(field.Size(), c.ulEntries);
        EXPECT_EQ(field.Get(0), KWGeoPoint2D(60, 250));
        const KWGeoVector2D d = shadow.mViewDirection;
        EXPECT_NEAR(d.x * d.x + d.y * d.y, 1.0f, 1e-6f);
        const float fAngle = std::atan2(d.y, d.x);
        EXPECT_NEAR(field.Get(1).x, std::cos(fAngle - c.fHalf), 1e-5f);
        EXPECT_NEAR(field.Get(1).y, std::sin(fAngle - c.fHalf) * 0.81915206f, 1e-5f);
        EXPECT_NEAR(field.Get(c.ulEntries - 1).y, std::sin(fAngle + c.fHalf) * 0.81915206f, 1e-5f);
        if (c.fHalf == 0.0f)
        {
            EXPECT_EQ(field.Get(1), field.Get(2));
        }
        EXPECT_EQ(shadow.mScreenBox.GetBottomRight(), KWGeoPoint2D(319, 369));
        EXPECT_EQ(shadow.mulOriginY, 130u);
    }
}

TEST(ShadowField, RadiusOnEachPlaneFollowsTheViewVolume)
{
    RZSightObstacle* pTerrace = Prism(RZSightObstacleType::kProjectionArea, 100, 200, 50, 50, 20);
    struct Case
    {
        bool bCone, bObstacle;
        float fEyeZ;
        float fExpected;
    };
    const float R = 200.0f;
    const Case cases[] = {
        {false, false, 0.0f, R},
        {false, false, 0.35f * R + 1.0f, 0.0f},
        {false, false, 50.0f, std::sqrt(R * R - 8.163265f * 2500.0f)},
        {false, true, 20.0f - 0.35f * R, 0.0f},  // as far below the top as the ellipsoid reaches
        {false, true, 50.0f, std::sqrt(R * R - 8.163265f * 900.0f)},
        {true, false, 100.0f, 80.0f},
        {true, false, 201.0f, 0.0f},
        {true, true, 20.0f, 0.0f},  // exactly on the top plane
        {true, true, 70.0f, 40.0f},
    };
    for (const Case& c : cases)
    {
        RZShadowPolygon shadow;
        RZviewParameters view = View(200, 0.5f);
        view.mubCone = c.bCone ? 1 : 0;
        shadow.InitializeDisplay(kScreen, nullptr, KWGeoPoint3D(60, 250, c.fEyeZ), view);
        RZprojectionArea area;
        area.mpObstacle = c.bObstacle ? pTerrace : nullptr;
        EXPECT_NEAR(shadow.ComputeRadius(&area), c.fExpected, 1e-3f) << c.bCone << c.bObstacle << " " << c.fEyeZ;
    }
    delete pTerrace;
}

TEST(ShadowField, BoxesAndRingsAreTestedAgainstTheConeEdges)
{
    RZShadowPolygon shadow;
    shadow.InitializeDisplay(kScreen, nullptr, KWGeoPoint3D(60, 250, 30), View(200, 0.5f));
    EXPECT_TRUE(shadow.IsBoxInsideField(KWGeoBoundingBox2D(150, 240, 170, 260)));
    EXPECT_FALSE(shadow.IsBoxInsideField(KWGeoBoundingBox2D(0, 240, 20, 260)));   // behind the eye
    EXPECT_FALSE(shadow.IsBoxInsideField(KWGeoBoundingBox2D(70, 350, 90, 370)));  // beside the cone
}

TEST(ShadowField, SilhouettesFollowTheEyeAgainstBothFaces)
{
    RZSightObstacle* pWall = Prism(RZSightObstacleType::kSight, 0, 0, 10, 10, 50);
    RZvisibleObstacle visible;
    visible.mpObstacle = pWall;
    using Ring = std::vector<std::pair<int, int>>;
    auto rings = [&](bool bAbove, bool bBelow) {
        visible.mbAboveBottom = bAbove;
        visible.mbBelowTop = bBelow;
        RZShadowPolygon::BuildBoundaries(visible, KWGeoPoint2D(5, -20));
        std::vector<Ring> out;
        for (const RZboundaryRing& r : visible.mBoundaries)
        {
            Ring ring;
            for (const RZboundaryIndex& e : r)
                ring.push_back({e.muwIndex, e.mubLevel});
            out.push_back(ring);
        }
        return out;
    };
    // Edge 0 faces away from the eye (D > 0), edges 1 to 3 towards it.
    EXPECT_EQ(rings(true, false), (std::vector<Ring>{{{0, 0}, {1, 0}, {1, 1}, {2, 1}, {3, 1}, {0, 1}}}));
    EXPECT_EQ(rings(false, true), (std::vector<Ring>{{{0, 0}, {3, 0}, {2, 0}, {1, 0}, {1, 1}, {0, 1}}}));
    EXPECT_EQ(rings(true, true),
              (std::vector<Ring>{{{0, 1}, {3, 1}, {2, 1}, {1, 1}, {1, 0}, {2, 0}, {3, 0}, {0, 0}}}));
    EXPECT_EQ(rings(false, false), (std::vector<Ring>{{{1, 0}, {0, 0}, {0, 1}, {1, 1}}}));

    delete pWall;
}

TEST(ShadowField, ProjectedPointsCarryTheirCodes)
{
    RZShadowPolygon shadow;
    shadow.InitializeDisplay(kScreen, nullptr, KWGeoPoint3D(0, 0, 100), View(200, 0.5f));
    shadow.SetEyeHeight(100.0f);
    struct Case
    {
        KWGeoPoint3D p;
        bool bDown;
        float fEye;
        int iCode;
        KWGeoPoint2D out;
    };
    const Case cases[] = {
        {KWGeoPoint3D(10, 20, 0), true, 100, 0, KWGeoPoint2D(10, 20)},
        {KWGeoPoint3D(10, 20, 50), true, 100, 0, KWGeoPoint2D(20, 40)},
        {KWGeoPoint3D(10, 20, -5), true, 100, 0, KWGeoPoint2D(10, 20)},
        {KWGeoPoint3D(200, 0, 99), true, 100, 1, KWGeoPoint2D(20000, 0)},
        {KWGeoPoint3D(10, 20, 150), true, 100, 2, KWGeoPoint2D(-20, -40)},
        {KWGeoPoint3D(10, 20, 99.7f), true, 100, 3, KWGeoPoint2D(-1, -1)},
        {KWGeoPoint3D(10, 20, 10), false, -40, 0, KWGeoPoint2D(10, 20)},
        {KWGeoPoint3D(10, 20, -20), false, -40, 0, KWGeoPoint2D(20, 40)},
        {KWGeoPoint3D(10, 20, -60), false, -40, 2, KWGeoPoint2D(-20, -40)},
    };
    for (const Case& c : cases)
    {
        shadow.SetEyeHeight(c.fEye);
        KWGeoPoint2D out(-1, -1);
        EXPECT_EQ(shadow.ProjectPoint(c.p, out, true, c.bDown), c.iCode) << c.p.z;
        EXPECT_NEAR(out.x, c.out.x, 1e-2f) << c.p.z;
        EXPECT_NEAR(out.y, c.out.y, 1e-2f) << c.p.z;
    }
}

TEST(ShadowField, RelativeHeightsClipRingsToTheRetainedSide)
{
    RZSightObstacle* pWall = Prism(RZSightObstacleType::kSight, 0, 0, 10, 10, 50);
    KWGeoPlane3D plane(KWGeoPoint3D(0, 0, 20), KWGeoPoint3D(1, 0, 20), KWGeoPoint3D(0, 1, 20));
    plane.InitializeAll();
    RZvisibleObstacle visible;
    visible.mpObstacle = pWall;
    visible.mbAboveBottom = true;
    RZShadowPolygon::BuildBoundaries(visible, KWGeoPoint2D(5, -20));
    RZShadowPolygon::SetRelativeHeight(visible, RZShadowPolygon::RelativeHeight::kGround, nullptr);
    ASSERT_EQ(visible.mProjectedBoundaries.size(), 1u);
    ASSERT_EQ(visible.mProjectedBoundaries[0].size(), 6u);
    EXPECT_EQ(visible.mProjectedBoundaries[0][0].z, 50.0f);
    EXPECT_EQ(visible.mProjectedBoundaries[0][2].z, 0.0f);
    // Above a plane at 20 the bottom entries are dropped; each keeps its top at 30 above it,
    // and the tops of the dropped bottom entries stand on the plane.
    RZShadowPolygon::SetRelativeHeight(visible, RZShadowPolygon::RelativeHeight::kDown, &plane);
    for (const KWGeoPoint3D& p : visible.mProjectedBoundaries[0])
        EXPECT_TRUE(p.z == 30.0f || p.z == 0.0f) << p.z;
    // Below the head plane (20 + 40) everything of a 50 high wall stays.
    RZShadowPolygon::SetRelativeHeight(visible, RZShadowPolygon::RelativeHeight::kUp, &plane);
    EXPECT_EQ(visible.mProjectedBoundaries[0].size(), 6u);
    EXPECT_EQ(visible.mProjectedBoundaries[0][0].z, -10.0f);
    delete pWall;
}

class ShadowPipeline : public ::testing::Test
{
protected:
    void SetUp() override
    {
        WriteFixtures(mScratch);
        mpManager = new KWDrawManager(false);
        ASSERT_TRUE(mpManager->OpenScreen(320, 240, 1));
        mulBackground = mpManager->CreateSurface(640, 512, 0, false);  // the whole level's picture
        FillSurface(*mpManager, mulBackground, 3);
    }
    void TearDown() override
    {
        delete mpManager;
        ClearMoveLayers();
    }
    tw_test::ScratchDir mScratch;
    KWDrawManager* mpManager = nullptr;
    uint32_t mulBackground = 0;
};

TEST_F(ShadowPipeline, AWallCastsItsShadowIntoTheField)
{
    float fTop = 90.0f;
    uint16_t uwRadius = 250;
    auto draw = [&](bool bWall, const KWGeoPoint3D& eye) {
        RZFastFindGrid grid;
        StartLevel(grid, 10, 8, 1);
        if (bWall)
            grid.AddObstacle(Prism(RZSightObstacleType::kSight, 150, 240, 10, 20, fTop), 0, true);
        grid.Finalize();
        RZShadowPolygon shadow;
        shadow.mpGrid = &grid;
        shadow.mpDrawManager = mpManager;
        shadow.Initialize(false, 320, 240);
        shadow.SetSurfaces(0, mulBackground);
        FillSurface(*mpManager, 0, 8);
        shadow.DisplayDebug(kScreen, nullptr, eye, View(uwRadius, 0.6f), 0);
        EXPECT_EQ(shadow.GetAreas().Size(), eye.z < 0.35f * uwRadius ? 1 : 0);  // the ground only
        EXPECT_EQ(shadow.GetVisibleObstacles().Size(), bWall ? 1 : 0);
        return ReadSurface(*mpManager, 0);
    };
    FillSurface(*mpManager, 0, 8);
    const std::vector<uint16_t> untouched = ReadSurface(*mpManager, 0);
    const KWGeoPoint3D eye(60, 250, 30);
    const std::vector<uint16_t> open = draw(false, eye);
    const std::vector<uint16_t> walled = draw(true, eye);
    auto at = [](const std::vector<uint16_t>& v, int x, int y) { return v[static_cast<size_t>(y) * 320 + x]; };
    // Beside the wall's shadow the field is the same; behind the wall it is not drawn as lit.
    EXPECT_NE(at(open, 150, 150), at(untouched, 150, 150));
    EXPECT_EQ(at(walled, 150, 150), at(open, 150, 150));
    EXPECT_NE(at(open, 250, 120), at(untouched, 250, 120));
    EXPECT_NE(at(walled, 250, 120), at(open, 250, 120));
    // Behind the eye nothing is drawn.
    EXPECT_EQ(at(open, 20, 120), at(untouched, 20, 120));
    // Seen from above a low wall, its shadow is shorter but still there.
    fTop = 20.0f;
    uwRadius = 400;
    const KWGeoPoint3D high(60, 250, 80);
    const std::vector<uint16_t> openHigh = draw(false, high), walledHigh = draw(true, high);
    EXPECT_EQ(at(walledHigh, 150, 150), at(openHigh, 150, 150));
    EXPECT_NE(at(walledHigh, 170, 120), at(openHigh, 170, 120));
    EXPECT_EQ(at(walledHigh, 250, 120), at(openHigh, 250, 120));
    // An eye too high above the ground for the ellipsoid leaves the screen untouched.
    uwRadius = 250;
    EXPECT_EQ(draw(false, KWGeoPoint3D(60, 250, 100)), untouched);
}

TEST_F(ShadowPipeline, PatternDrawsOnlyPixelsOfEqualParity)
{
    auto draw = [&](bool bPattern) {
        RZFastFindGrid grid;
        StartLevel(grid, 10, 8, 1);
        grid.Finalize();
        RZShadowPolygon shadow;
        shadow.mpGrid = &grid;
        shadow.mpDrawManager = mpManager;
        shadow.Initialize(bPattern, 320, 240);
        shadow.SetSurfaces(0, mulBackground);
        FillSurface(*mpManager, 0, 8);
        shadow.DisplayDebug(kScreen, nullptr, KWGeoPoint3D(60, 250, 30), View(250, 0.6f), 0);
        return ReadSurface(*mpManager, 0);
    };
    FillSurface(*mpManager, 0, 8);
    const std::vector<uint16_t> untouched = ReadSurface(*mpManager, 0);
    const std::vector<uint16_t> full = draw(false), pattern = draw(true);
    int32_t slChanged = 0;
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x)
        {
            const size_t i = static_cast<size_t>(y) * 320 + x;
            if (pattern[i] != untouched[i])
            {
                ++slChanged;
                EXPECT_EQ((x ^ y) & 1, 0);
                EXPECT_EQ(pattern[i], full[i]);
            }
        }
    EXPECT_GT(slChanged, 1000);
}
// An obstacle is worth projecting onto a plane when one of its vertices
// reaches the side the eye looks at: bottoms for the downward tests, tops for
// the upward ones, the head 40 above the plane.
TEST(ShadowField, UsefulnessLooksForOneVertexOnTheRightSide)
{
    // Vertex 0 at x = 0: top 50, bottom 10; vertex 1 at x = 10: top 70, bottom 30.
    RZSightObstacle wall;
    wall.mlistPoints.InsertLast(RZObstaclePoint{0, 0, 50, 10});
    wall.mlistPoints.InsertLast(RZObstaclePoint{10, 0, 70, 30});
    const struct
    {
        float c;  // the plane z = 0.5 x + c: c under vertex 0, c + 5 under vertex 1
        bool bDown, bHeadDown, bUp;
    } planes[] = {
        {24.9f, true, false, true},     {25.1f, false, false, true},  // down: 30 >= c + 5
        {-15.1f, true, true, false},    {-14.9f, true, false, false},  // head down: 30 >= c + 45
        {10.1f, true, false, true},     {9.9f, true, false, false},    // up: 50 <= c + 40
    };
    for (const auto& p : planes)
    {
        RZSightObstacle ground;
        ground.SetTopPlane(KWGeoPoint3D(0, 0, p.c), KWGeoPoint3D(10, 0, p.c + 5), KWGeoPoint3D(0, 10, p.c));
        const KWGeoPlane3D& plane = ground.mTopPlane;
        EXPECT_EQ(RZShadowPolygon::IsUsefulForDown(wall, plane), p.bDown) << p.c;
        EXPECT_EQ(RZShadowPolygon::IsUsefulForHeadDown(wall, plane), p.bHeadDown) << p.c;
        EXPECT_EQ(RZShadowPolygon::IsUsefulForUp(wall, plane), p.bUp) << p.c;
    }
    // The ground forms measure from 0: bottoms from 40 for the head, tops up to 40, bottoms from 0.
    const struct
    {
        float fTop, fBottom;
        bool bHeadDown, bHeadUp, bGround;
    } walls[] = {
        {50, 10, false, false, true}, {45, 40, true, false, true}, {40, -5, false, true, false}, {39, 0, false, true, true},
    };
    for (const auto& w : walls)
    {
        RZSightObstacle o;
        o.mlistPoints.InsertLast(RZObstaclePoint{0, 0, 90, -10});  // a vertex that never counts
        o.mlistPoints.InsertLast(RZObstaclePoint{5, 5, w.fTop, w.fBottom});
        EXPECT_EQ(RZShadowPolygon::IsUsefulForHeadGroundDown(o), w.bHeadDown) << w.fTop << " " << w.fBottom;
        EXPECT_EQ(RZShadowPolygon::IsUsefulForHeadGroundUp(o), w.bHeadUp) << w.fTop << " " << w.fBottom;
        EXPECT_EQ(RZShadowPolygon::IsUsefulForGround(o), w.bGround) << w.fTop << " " << w.fBottom;
    }
}
using ShadowAreas = LevelGridTest;

// A terrace in the field gets an area of its own whether the eye stands above
// or below its top, with the radius of its plane and the field lifted onto it;
// too far below, the ellipsoid misses it. Areas come sorted by layer.
TEST_F(ShadowAreas, TerracesGetAreasFromAboveAndBelow)
{
    const float R = 300.0f, fTop = 20.0f;
    const struct
    {
        float fEyeZ;
        bool bTerrace;
    } cases[] = {{60.0f, true}, {10.0f, true}, {fTop - 0.35f * R - 5.0f, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.fEyeZ);
        RZResetLevelCounters();
        RZFastFindGrid grid;
        StartLevel(grid, 10, 8, 1);
        RZSightObstacle* pTerrace =
            Prism(RZSightObstacleType::kProjectionArea | RZSightObstacleType::kViewField, 100, 150, 200, 200, fTop);
        pTerrace->muwLayer = 1;
        grid.AddObstacle(pTerrace, 0, true);
        grid.Finalize();
        RZShadowPolygon shadow;
        shadow.mpGrid = &grid;
        const KWGeoPoint3D eye(60, 250, c.fEyeZ);
        shadow.InitializeDisplay(KWGeoBoundingBox2D(0, 0, 640, 512), nullptr, eye, View(300, 0.5f));
        shadow.GetProjectionAreas();
        const KWList<RZprojectionArea*>& areas = shadow.GetAreas();
        ASSERT_EQ(areas.Size(), c.bTerrace ? 2 : 1);
        EXPECT_EQ(areas.Get(0)->mpObstacle, nullptr);  // the ground, layer 0, first
        if (!c.bTerrace)
            continue;
        const RZprojectionArea* pArea = areas.Get(1);
        EXPECT_EQ(pArea->mpObstacle, pTerrace);
        const float d = c.fEyeZ - fTop;
        const float r = std::sqrt(R * R - 8.163265f * d * d);
        EXPECT_NEAR(pArea->mfFullRadius, r, 1e-2f);
        EXPECT_NEAR(pArea->mfRadius, r, 1e-2f);
        const KWGeoPolygon2DList& field = shadow.GetField();
        ASSERT_EQ(pArea->mPolygon.Size(), field.Size());
        EXPECT_EQ(pArea->mPolygon.Get(0), KWGeoPoint2D(60, 250 - fTop));
        for (uint32_t ul = 1; ul < field.Size(); ++ul)
        {
            EXPECT_NEAR(pArea->mPolygon.Get(ul).x, 60 + r * field.Get(ul).x, 1e-2f) << ul;
            EXPECT_NEAR(pArea->mPolygon.Get(ul).y, 250 + r * field.Get(ul).y - fTop, 1e-2f) << ul;
        }
        // What is drawn lies on the screen and inside the terrace's picture.
        EXPECT_GT(pArea->mClippedPolygon.Size(), 2u);
        for (uint32_t ul = 0; ul < pArea->mClippedPolygon.Size(); ++ul)
            EXPECT_TRUE(pTerrace->mDisplayBox.IsInside(pArea->mClippedPolygon.Get(ul))) << ul;
    }
}
// Projected upwards from an eye 60 below the plane, a ring's points at or
// above the plane stay, those 30 below double their distance from the eye;
// every edge of the closed ring counts for the head. A ring beside the area is skipped.
TEST(ShadowField, RingsProjectUpOntoThePlane)
{
    RZSightObstacle* pTerrace = Prism(RZSightObstacleType::kProjectionArea, 0, 0, 400, 400, 20);
    RZprojectionArea area;
    area.mpObstacle = pTerrace;
    area.mBox = KWGeoBoundingBox2D(0, 0, 400, 400);
    auto edges = [](const RZShadowPolygon& shadow) {
        std::vector<std::vector<int32_t>> v;
        for (const RZdrawIterator* e : shadow.GetIterators())
            v.push_back({e->mslStartColumn, e->mslStartRow, e->mslEndColumn, e->mslEndRow, e->mubDirection,
                         e->mubSecondary});
        std::sort(v.begin(), v.end());
        return v;
    };
    RZShadowPolygon shadow, reference;
    for (RZShadowPolygon* p : {&shadow, &reference})
    {
        p->mEye = KWGeoPoint3D(100, 100, 0);
        p->mEye2D = KWGeoPoint2D(100, 100);
        p->mScreenBox = KWGeoBoundingBox2D(0, 0, 639, 479);
        p->mpCurrentArea = &area;
        p->SetSliceBounds(0, 300, 0, 300, 1);
        p->SetEyeHeight(-60.0f);
    }
    RZvisibleObstacle visible;
    visible.mpObstacle = pTerrace;
    visible.mProjectedBoundaries.push_back(
        {KWGeoPoint3D(120, 80, 0), KWGeoPoint3D(160, 80, 0), KWGeoPoint3D(160, 120, -30), KWGeoPoint3D(120, 120, -30)});
    visible.mProjectedBoundaries.push_back(
        {KWGeoPoint3D(900, 900, -30), KWGeoPoint3D(950, 900, -30), KWGeoPoint3D(950, 950, -30)});
    shadow.ProjectObstacleUp(visible, &pTerrace->mTopPlane);
    // On screen (y less the plane's 20): (120, 60), (160, 60), (220, 120), (140, 120).
    const KWGeoPoint2D a(120, 60), b(160, 60), c(220, 120), d(140, 120);
    for (const auto& [p, q] : {std::pair{a, b}, {b, c}, {c, d}, {d, a}})
        reference.CreateIterator(p, q, true);
    EXPECT_EQ(edges(shadow), edges(reference));
    EXPECT_EQ(edges(shadow).size(), 4u);
    delete pTerrace;
}
}  // namespace
