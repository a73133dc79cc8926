// Shadows whose outline runs off the projection area: the obstacle reaches
// the eye's height, so its silhouette projects far away, beyond the horizon
// or to infinity. Each pixel of the drawn area is checked against a ray cast
// from the eye to the feet and the head of a target standing there, away
// from the shadows' edges.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "ShadowScene.h"

using namespace level_test;
using namespace shadow_test;

namespace
{
constexpr int32_t kWidth = 320, kHeight = 240;
const KWGeoBoundingBox2D kScreen(0.0f, 130.0f, 320.0f, 370.0f);

// An axis-aligned prism from z0 to z1; reversed lists its outline the other way round.
struct Block
{
    double x0, y0, x1, y1, z0, z1;
    bool bReversed = false;
};

// True when the segment from p to q passes through the block's interior.
bool Hides(const Block& b, const double p[3], const double q[3])
{
    const double lo[3] = {b.x0, b.y0, b.z0}, hi[3] = {b.x1, b.y1, b.z1};
    double t0 = 0.0, t1 = 1.0;
    for (int i = 0; i < 3; ++i)
    {
        const double d = q[i] - p[i];
        if (d == 0.0)
        {
            if (p[i] <= lo[i] || p[i] >= hi[i])
                return false;
            continue;
        }
        double ta = (lo[i] - p[i]) / d, tb = (hi[i] - p[i]) / d;
        if (ta > tb)
            std::swap(ta, tb);
        t0 = std::max(t0, ta);
        t1 = std::min(t1, tb);
    }
    return t1 - t0 > 1e-9;
}

RZSightObstacle* MakeObstacle(RZsightObstacleType type, const Block& b)
{
    auto* p = new RZSightObstacle(type);
    const float x0 = static_cast<float>(b.x0), y0 = static_cast<float>(b.y0), x1 = static_cast<float>(b.x1),
                y1 = static_cast<float>(b.y1), z0 = static_cast<float>(b.z0), z1 = static_cast<float>(b.z1);
    std::vector<KWGeoPoint2D> v{{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
    if (b.bReversed)
        std::reverse(v.begin(), v.end());
    for (const KWGeoPoint2D& q : v)
    {
        p->mPolygon.AddLast(q);
        p->mBox.Expand(q);
        p->mlistPoints.InsertLast(RZObstaclePoint{q.x, q.y, z1, z0});
        p->mBox3D.Expand(KWGeoPoint3D(q, z0));
        p->mBox3D.Expand(KWGeoPoint3D(q, z1));
    }
    p->mDisplayBox = KWGeoBoundingBox2D(x0, y0 - z1, x1, y1 - z0);
    p->SetTopPlane(KWGeoPoint3D(0, 0, z1), KWGeoPoint3D(10, 0, z1), KWGeoPoint3D(0, 10, z1));
    p->SetBottomPlane(KWGeoPoint3D(0, 0, z0), KWGeoPoint3D(10, 0, z0), KWGeoPoint3D(0, 10, z0));
    return p;
}

enum Seen : uint8_t
{
    kOutside,  // not checked: outside the field or the plane
    kLit,      // the feet are seen
    kHalf,     // only the head is seen
    kHidden    // neither
};

struct Scene
{
    const char* pszWhat;
    KWGeoPoint3D eye;
    KWGeoVector2D direction;
    uint16_t uwRadius;
    std::vector<Block> walls;
    bool bTerrace;  // draw the area on top of kTerrace (also a sight obstacle) instead of the ground
};

// Level with the eye, an obstacle's rings are made of the edges that face it
// only when its outline runs anticlockwise on the screen; from below, those
// edges bound the head shadow, so the terrace and the walls under it run so.
const Block kTerrace{100, 170, 260, 330, 0, 20, true};

class ShadowFar : public LevelGridTest
{
protected:
    void SetUp() override
    {
        LevelGridTest::SetUp();
        mpManager = new KWDrawManager(false);
        ASSERT_TRUE(mpManager->OpenScreen(kWidth, kHeight, 1));
        mulBackground = mpManager->CreateSurface(640, 512, 0, false);
        Clear(mulBackground);
    }
    void TearDown() override
    {
        delete mpManager;
        LevelGridTest::TearDown();
    }
    void Clear(uint32_t ulID)
    {
        KWDrawViewport v;
        ASSERT_TRUE(mpManager->GetSurfaceViewport(ulID, v, 0));
        for (int32_t y = 0; y < v.muwHeight; ++y)
            for (int32_t x = 0; x < v.muwWidth; ++x)
                v.mpuwPixels[y * (v.mulPitch / 2) + x] = 0;
        mpManager->ReleaseSurfaceViewport(v);
    }
    // The one area of the scene drawn over a black background, with or without its sight obstacles.
    std::vector<uint16_t> Draw(const Scene& s, bool bObstacles)
    {
        RZFastFindGrid grid;
        StartLevel(grid, 10, 8, 1);
        RZSightObstacle* pTerrace = nullptr;
        if (s.bTerrace)
        {
            pTerrace = MakeObstacle(
                RZSightObstacleType::kProjectionArea | RZSightObstacleType::kViewField | RZSightObstacleType::kSight,
                kTerrace);
            pTerrace->muwLayer = 1;
            // Its plane sector runs clockwise on the screen, as the field's outline does.
            Block clockwise = kTerrace;
            clockwise.bReversed = false;
            std::unique_ptr<RZSightObstacle> pOutline(MakeObstacle(RZSightObstacleType::kProjectionArea, clockwise));
            RZSectorPlane* pSector = pOutline->CreateSectorPlane();
            pSector->mpObstacle = pTerrace;
            pTerrace->mpSectorPlane = pSector;
            grid.AddObstacle(pTerrace, 0, true);
            grid.AddSector(pSector, 0, true);
        }
        for (const Block& b : s.walls)
            grid.AddObstacle(MakeObstacle(RZSightObstacleType::kSight, b), 0, true);
        grid.Finalize();
        RZShadowPolygon shadow;
        shadow.mpGrid = &grid;
        shadow.mpDrawManager = mpManager;
        shadow.Initialize(false, kWidth, kHeight);
        shadow.SetOpacity(256);
        shadow.SetSurfaces(0, mulBackground);
        Clear(0);
        RZviewParameters view = View(s.uwRadius, 0.6f);
        view.mDirection = s.direction;
        shadow.InitializeDisplay(kScreen, nullptr, s.eye, view);
        shadow.CleanUp();
        shadow.GetProjectionAreas();
        shadow.GetObstacles();
        EXPECT_EQ(shadow.GetVisibleObstacles().Size(), static_cast<int32_t>(s.walls.size() + (s.bTerrace ? 1 : 0)));
        if (!bObstacles)
            shadow.mlistVisibleObstacles.Destroy();
        shadow.BuildBoundaries();
        shadow.ClipBoundaries();
        RZprojectionArea* pArea = nullptr;
        for (int32_t sl = 0; sl < shadow.GetAreas().Size(); ++sl)
            if (shadow.GetAreas().Get(sl)->mpObstacle == pTerrace)
                pArea = shadow.GetAreas().Get(sl);
        EXPECT_NE(pArea, nullptr);
        if (pArea != nullptr)
        {
            shadow.CleanUpSlice();
            EXPECT_TRUE(shadow.ProjectObstacles(pArea));
            shadow.PrepareSlice(pArea);
            shadow.DisplaySlice(pArea);
        }
        return ReadSurface(*mpManager, 0);
    }
    KWDrawManager* mpManager = nullptr;
    uint32_t mulBackground = 0;
};

// The model: a target standing at the pixel's point of the plane, seen when
// no block lies between the eye and its feet (or its head, 40 higher).
std::vector<uint8_t> Model(const Scene& s)
{
    const double fPlane = s.bTerrace ? kTerrace.z1 : 0.0;
    const double d = s.eye.z - fPlane, R = s.uwRadius;
    const double r = std::sqrt(R * R - 8.163265 * d * d);
    const double fView = std::atan2(s.direction.y, s.direction.x);
    std::vector<Block> blocks = s.walls;
    if (s.bTerrace)
        blocks.push_back(kTerrace);
    std::vector<uint8_t> seen(static_cast<size_t>(kWidth) * kHeight, kOutside);
    const double eye[3] = {s.eye.x, s.eye.y, s.eye.z};
    for (int32_t row = 0; row < kHeight; ++row)
        for (int32_t col = 0; col < kWidth; ++col)
        {
            const double x = col + 0.5 + kScreen.GetTopLeft().x, y = row + 0.5 + kScreen.GetTopLeft().y + fPlane;
            const double vx = x - eye[0], vy = (y - eye[1]) / 0.81915206;
            double fAngle = std::atan2(vy, vx) - fView;
            fAngle = std::remainder(fAngle, 2.0 * 3.14159265358979);
            // Well inside the field: its outline approximates the arc.
            if (std::hypot(vx, vy) > 0.85 * r || std::fabs(fAngle) >= 0.6)
                continue;
            if (s.bTerrace && (x <= kTerrace.x0 || x >= kTerrace.x1 || y <= kTerrace.y0 || y >= kTerrace.y1))
                continue;
            // Nobody stands inside a wall.
            bool bInside = false;
            for (const Block& b : s.walls)
                bInside = bInside || (x > b.x0 && x < b.x1 && y > b.y0 && y < b.y1);
            if (bInside)
                continue;
            const double feet[3] = {x, y, fPlane}, head[3] = {x, y, fPlane + 40.0};
            bool bFeet = true, bHead = true;
            for (const Block& b : blocks)
            {
                bFeet = bFeet && !Hides(b, eye, feet);
                bHead = bHead && !Hides(b, eye, head);
            }
            seen[static_cast<size_t>(row) * kWidth + col] = bFeet ? kLit : bHead ? kHalf : kHidden;
        }
    return seen;
}

// Walls as high as the eye or higher throw their shadows off the area, to the
// right, the left or down the screen; the shadow still covers what they hide,
// with the outline turning either way. Below a terrace's top, only heads can
// be seen on it, and the terrace's own edge and a wall in front hide the far ones.
TEST_F(ShadowFar, ShadowsRunningOffTheAreaCoverWhatTheObstacleHides)
{
    const KWGeoVector2D right(1, 0), left(-1, 0), down(0, 1);
    const Scene scenes[] = {
        {"above the eye", {60, 250, 30}, right, 250, {{120, 235, 126, 255, 0, 90}, {150, 205, 156, 215, 0, 60}}, false},
        {"above the eye, turned", {60, 250, 30}, right, 250,
         {{120, 235, 126, 255, 0, 90, true}, {150, 205, 156, 215, 0, 60, true}}, false},
        {"at the eye's height", {60, 250, 30}, right, 250, {{120, 235, 126, 255, 0, 29.8}}, false},
        {"just below the eye, far", {60, 250, 100}, right, 400, {{160, 240, 164, 262, 0, 99.2}}, false},
        {"looking left", {260, 250, 30}, left, 250,
         {{190, 240, 196, 262, 0, 90}, {170, 300, 176, 310, 0, 29.8, true}}, false},
        {"looking down the screen", {160, 150, 30}, down, 250,
         {{150, 200, 170, 206, 0, 90}, {200, 220, 206, 226, 0, 29.8, true}}, false},
        {"terrace from above", {60, 250, 50}, right, 300, {{150, 230, 156, 250, 20, 90}}, true},
        {"terrace from below", {60, 250, 4}, right, 300, {{80, 240, 84, 256, 0, 30, true}}, true},
        {"terrace at the eye's height", {60, 250, 19.8f}, right, 300, {{150, 230, 156, 250, 20, 50, true}}, true},
    };
    for (const Scene& s : scenes)
    {
        SCOPED_TRACE(s.pszWhat);
        const std::vector<uint8_t> model = Model(s);
        const std::vector<uint16_t> open = Draw(s, false), shadowed = Draw(s, true);
        // From below a terrace no feet are seen on it: the open field is half-lit
        // and the heads are compared. Elsewhere the feet are: a wall standing on
        // the plane casts no head shadow onto it (the usefulness tests leave it out).
        const bool bBelow = s.bTerrace && s.eye.z < kTerrace.z1;
        const uint8_t ubOpen = bBelow ? kHalf : kLit;
        // The field fades towards its rim; where it is too faint, lit and half-lit look alike.
        const uint16_t uwFaint = bBelow ? 1 : 8;
        int32_t counts[4] = {0, 0, 0, 0}, slWrong = 0;
        for (int32_t row = 2; row < kHeight - 2; ++row)
            for (int32_t col = 2; col < kWidth - 2; ++col)
            {
                const size_t i = static_cast<size_t>(row) * kWidth + col;
                const uint8_t ubSeen = model[i];
                bool bEdge = false;  // edges are rasterised to a pixel or two
                for (int32_t dy = -2; dy <= 2; ++dy)
                    for (int32_t dx = -2; dx <= 2; ++dx)
                        bEdge = bEdge || model[i + static_cast<size_t>(dy * kWidth + dx)] != ubSeen;
                if (ubSeen == kOutside || bEdge || (open[i] >> 11) < uwFaint)
                    continue;
                const uint8_t ubDrawn = shadowed[i] == open[i] ? ubOpen : shadowed[i] == 0 ? uint8_t(kHidden) : uint8_t(kHalf);
                const bool bMatch = bBelow ? ubDrawn == ubSeen : (ubDrawn == kLit) == (ubSeen == kLit);
                ++counts[ubSeen];
                if (!bMatch && ++slWrong <= 10)
                    ADD_FAILURE() << "at " << col << "," << row << " seen " << int(ubSeen) << " drawn " << int(ubDrawn);
            }
        EXPECT_EQ(slWrong, 0);
        EXPECT_GT(counts[kLit] + counts[kHalf], 500) << counts[kLit] << " " << counts[kHalf];
        EXPECT_GT(counts[kHidden] + (bBelow ? 0 : counts[kHalf]), 300) << counts[kHidden] << " " << counts[kHalf];
    }
}
}  // namespace
