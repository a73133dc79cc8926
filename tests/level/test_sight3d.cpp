// 3D sight, projectile and vertical traces through the sight obstacles.
#include <gtest/gtest.h>

#include "LevelGridSupport.h"
#include "RZSectorMotion.h"
#include "RZSightObstacle.h"

using namespace level_test;

namespace
{
class Sight3DTest : public LevelTest
{
protected:
    void SetUp() override
    {
        WriteFixtures(mScratch);
        StartLevel(mGrid, 8, 8, 1);
    }
    void TearDown() override { ClearMoveLayers(); }

    // A prism over the square (x, y)-(x + size, y + size), listed clockwise on screen.
    RZSightObstacle* Prism(float fX, float fY, float fSize, float fBottom, float fTop, RZsightObstacleType type = 0x3)
    {
        RZSightObstacle* p = new RZSightObstacle(type);
        for (const KWGeoPoint2D& v : {KWGeoPoint2D(fX, fY), KWGeoPoint2D(fX + fSize, fY),
                                      KWGeoPoint2D(fX + fSize, fY + fSize), KWGeoPoint2D(fX, fY + fSize)})
        {
            p->mPolygon.AddLast(v);
            p->mBox.Expand(v);
            p->mlistPoints.InsertLast(RZObstaclePoint{v.x, v.y, fTop, fBottom});
        }
        p->mbOnGround = fBottom == 0.0f;
        p->SetTopPlane(KWGeoPoint3D(fX, fY, fTop), KWGeoPoint3D(fX + 10, fY, fTop), KWGeoPoint3D(fX, fY + 10, fTop));
        p->SetBottomPlane(KWGeoPoint3D(fX, fY, fBottom), KWGeoPoint3D(fX + 10, fY, fBottom),
                          KWGeoPoint3D(fX, fY + 10, fBottom));
        mGrid.AddObstacle(p, 0, true);
        return p;
    }

    RZFastFindGrid mGrid;
};
}  // namespace

TEST_F(Sight3DTest, SightOverUnderAndThrough)
{
    Prism(100, 100, 50, 0, 40);     // a grounded wall
    Prism(300, 100, 50, 60, 80);    // a raised beam
    mGrid.Finalize();
    const struct
    {
        KWGeoPoint3D from, to;
        bool bVisible;
    } cases[] = {
        {{50, 125, 10}, {200, 125, -10}, false},  // across the ground plane
        {{50, 125, 50}, {200, 125, 45}, true},    // over the wall
        {{50, 125, 30}, {200, 125, 30}, false},   // through it
        {{50, 125, 50}, {200, 125, 20}, false},   // comes down into it
        {{250, 125, 20}, {400, 125, 50}, true},   // under the beam
        {{250, 125, 70}, {400, 125, 70}, false},  // into the beam
        {{250, 125, 100}, {400, 125, 90}, true},  // over the beam
        {{110, 110, 30}, {140, 140, 20}, true},   // wholly inside the outline, both below the top
        {{110, 110, 50}, {140, 140, 20}, false},  // inside, coming down through the top
    };
    for (const auto& c : cases)
        EXPECT_EQ(mGrid.IsReachable(c.from, c.to, RZSightObstacleType::kSight), c.bVisible)
            << c.from.x << "," << c.from.y << "," << c.from.z << " -> " << c.to.x << "," << c.to.y << "," << c.to.z;
}

TEST_F(Sight3DTest, RayEquation)
{
    float fSlope = 0, fIntercept = 0;
    EXPECT_TRUE(RZFastFindGrid::ComputeRayEquation(KWGeoPoint3D(0, 0, 10), KWGeoPoint3D(10, 5, 0), fSlope, fIntercept));
    EXPECT_EQ(fSlope, -1.0f);
    EXPECT_EQ(fIntercept, 10.0f);
    EXPECT_FALSE(RZFastFindGrid::ComputeRayEquation(KWGeoPoint3D(0, 0, 0), KWGeoPoint3D(5, 5, 10), fSlope, fIntercept));
    EXPECT_EQ(fSlope, 2.0f);
}

TEST_F(Sight3DTest, ImpactsWithTheirKindsAndNormals)
{
    RZSightObstacle* pWall = Prism(100, 100, 50, 0, 40, 0x1);
    RZSightObstacle* pBeam = Prism(300, 100, 50, 60, 80, 0x1);
    mGrid.Finalize();
    KWGeoPoint3D impact;
    KWGeoVector3D normal(9, 9, 9);
    RZimpactType type = 0;
    RZSightObstacle* pHit = nullptr;

    // Into the wall's left side: side hit, outward normal (-1, 0), z left as passed.
    EXPECT_FALSE(mGrid.IsReachableImpactBounce(KWGeoPoint3D(50, 125, 20), KWGeoPoint3D(200, 125, 20), impact, normal,
                                               type, pHit, 0x1));
    EXPECT_EQ(pHit, pWall);
    EXPECT_EQ(type, 2u);
    EXPECT_EQ(impact.x, 100.0f);
    EXPECT_EQ(impact.z, 20.0f);
    EXPECT_EQ(normal.x, -1.0f);
    EXPECT_EQ(normal.y, 0.0f);
    EXPECT_EQ(normal.z, 9.0f);

    // Down onto its top.
    EXPECT_FALSE(mGrid.IsReachableImpactBounce(KWGeoPoint3D(110, 125, 60), KWGeoPoint3D(140, 125, 20), impact, normal,
                                               type, pHit, 0x1));
    EXPECT_EQ(type, 3u);
    EXPECT_EQ(impact.z, 40.0f);
    EXPECT_GT(normal.z, 0.0f);

    // Up into the beam's underside.
    EXPECT_FALSE(mGrid.IsReachableImpactBounce(KWGeoPoint3D(310, 125, 50), KWGeoPoint3D(340, 125, 70), impact, normal,
                                               type, pHit, 0x1));
    EXPECT_EQ(pHit, pBeam);
    EXPECT_EQ(type, 4u);
    EXPECT_EQ(impact.z, 60.0f);

    // Leaving the wall through its right side: that edge's normal points the way of travel, no side hit.
    EXPECT_TRUE(mGrid.IsReachableImpact(KWGeoPoint3D(140, 125, 20), KWGeoPoint3D(200, 125, 20), impact, pHit, 0x1));

    // No obstacle, ending below the ground: the ground at the equation's zero.
    pHit = pWall;
    EXPECT_FALSE(mGrid.IsReachableImpactBounce(KWGeoPoint3D(400, 300, 10), KWGeoPoint3D(420, 300, -10), impact, normal,
                                               type, pHit, 0x1));
    EXPECT_EQ(pHit, nullptr);
    EXPECT_EQ(type, 1u);
    EXPECT_EQ(impact.x, 410.0f);
    EXPECT_EQ(impact.z, 0.0f);

    // A vertical trace up into the underside: kind 1 with the top plane's normal.
    EXPECT_FALSE(mGrid.IsReachableImpactBounce(KWGeoPoint3D(320, 120, 30), KWGeoPoint3D(320, 120, 100), impact, normal,
                                               type, pHit, 0x1));
    EXPECT_EQ(type, 1u);
    EXPECT_EQ(pHit, pBeam);
    EXPECT_EQ(impact.z, 60.0f);
    EXPECT_EQ(normal.x, pBeam->mTopPlane.GetNormal().x);
    EXPECT_EQ(normal.z, pBeam->mTopPlane.GetNormal().z);
}

TEST_F(Sight3DTest, NearestHitAndTheGroundCrossing)
{
    RZSightObstacle* pNear = Prism(100, 100, 20, 0, 40, 0x1);
    Prism(200, 100, 20, 0, 40, 0x1);
    mGrid.Finalize();
    KWGeoPoint3D impact;
    RZSightObstacle* pHit = nullptr;
    EXPECT_FALSE(mGrid.IsReachableImpact(KWGeoPoint3D(250, 110, 20), KWGeoPoint3D(50, 110, 20), impact, pHit, 0x1));
    EXPECT_NE(pHit, pNear);
    EXPECT_EQ(impact.x, 220.0f);  // the first met going left
    // The ground is crossed before the first obstacle.
    EXPECT_FALSE(mGrid.IsReachableImpact(KWGeoPoint3D(50, 110, 5), KWGeoPoint3D(250, 110, -35), impact, pHit, 0x1));
    EXPECT_EQ(pHit, nullptr);
    EXPECT_EQ(impact.x, 75.0f);
}

TEST_F(Sight3DTest, VerticalTraces)
{
    RZSightObstacle* pTable = Prism(100, 100, 20, 0, 15, 0x1);
    Prism(300, 300, 20, 0, 0, 0x1);  // a flat plate at height 0
    mGrid.Finalize();
    KWGeoPoint3D impact;
    RZSightObstacle* pHit = nullptr;
    EXPECT_FALSE(mGrid.IsReachableImpactFall(KWGeoPoint3D(110, 110, 50), 0.0f, impact, pHit, 0x1));
    EXPECT_EQ(pHit, pTable);
    EXPECT_EQ(impact.z, 15.0f);
    EXPECT_TRUE(mGrid.IsReachableImpactFall(KWGeoPoint3D(110, 110, 50), 20.0f, impact, pHit, 0x1));
    // Never onto a top at 0: the ground, or free above it.
    pHit = pTable;
    EXPECT_FALSE(mGrid.IsReachableImpactFall(KWGeoPoint3D(310, 310, 50), 0.0f, impact, pHit, 0x1));
    EXPECT_EQ(pHit, nullptr);
    EXPECT_EQ(impact.z, 0.0f);
    EXPECT_TRUE(mGrid.IsReachableImpactFall(KWGeoPoint3D(310, 310, 50), 5.0f, impact, pHit, 0x1));
    // Outside the grid: the ground below.
    EXPECT_FALSE(mGrid.IsReachableImpactFall(KWGeoPoint3D(-20, 10, 50), 10.0f, impact, pHit, 0x1));
    EXPECT_EQ(impact.z, 0.0f);
    EXPECT_TRUE(mGrid.IsReachableImpactUp(KWGeoPoint3D(110, 110, -5), -5.0f, impact, pHit, 0x1));
    EXPECT_FALSE(mGrid.IsReachableImpactUp(KWGeoPoint3D(110, 110, 10), 5.0f, impact, pHit, 0x1));
    EXPECT_EQ(impact.z, 5.0f);
    EXPECT_FALSE(mGrid.IsReachableImpactUp(KWGeoPoint3D(110, 110, -10), 50.0f, impact, pHit, 0x1));  // the table's bottom at 0
    EXPECT_EQ(impact.z, 0.0f);
    EXPECT_EQ(pHit, pTable);
}

TEST_F(Sight3DTest, MapPointTo3D)
{
    Prism(100, 100, 50, 0, 30, 0x8);
    mGrid.Finalize();
    KWGeoPoint3D out;
    // The screen point (125, 95) shows the wall's top at (125, 125, 30).
    mGrid.Convert2DTo3D(out, KWGeoPoint2D(125, 95), 0x8);
    EXPECT_FLOAT_EQ(out.x, 125.0f);
    EXPECT_FLOAT_EQ(out.z, 30.0f);
    EXPECT_FLOAT_EQ(out.y, 125.0f);
    mGrid.Convert2DTo3D(out, KWGeoPoint2D(400, 400), 0x8);
    EXPECT_EQ(out.z, 0.0f);
    EXPECT_FLOAT_EQ(out.y, 400.0f);
}

TEST_F(Sight3DTest, ProjectionAreaNearAPoint)
{
    RZSightObstacle* pTerrace = Prism(100, 100, 60, 0, 20, 0x5);
    pTerrace->muwLayer = 0;
    RZSectorMotionArea* pArea = new RZSectorMotionArea;
    for (const KWGeoPoint2D& v : {KWGeoPoint2D(90, 70), KWGeoPoint2D(170, 70), KWGeoPoint2D(170, 170), KWGeoPoint2D(90, 170)})
    {
        pArea->AddLast(v);
        pArea->mBoundingBox.Expand(v);
    }
    mGrid.AddSector(pArea, 0, true);
    mGrid.Finalize();
    KWGeoPoint3D p(130, 130, 20);
    KWGeoBoundingBox2D unused;
    RZSector* pSector = nullptr;
    uint16_t uwLayer = 9;
    EXPECT_TRUE(mGrid.FindAuthorizedPosition(p, unused, pSector, uwLayer));
    EXPECT_EQ(pSector, pArea);
    EXPECT_EQ(uwLayer, 0);
    EXPECT_FLOAT_EQ(p.z, 20.0f);
    KWGeoPoint3D high(130, 130, 200);
    EXPECT_FALSE(mGrid.FindAuthorizedPosition(high, unused, pSector, uwLayer));
    EXPECT_EQ(high.z, 205.0f);  // raised by 5 even when nothing is found
}
