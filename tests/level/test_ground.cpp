// Ground lookups: material, water and holes, height planes, shadow and light.
#include <gtest/gtest.h>

#include "LevelGridSupport.h"
#include "RZSectorMaterial.h"
#include "RZSightObstacle.h"

using namespace level_test;

namespace
{
// Checks the ground queries of RZFastFindGrid on small levels built by hand, comparing each answer
// with a literal. The fixture sizes mGrid, its helpers build a square sector or obstacle and hand
// it to the grid, and a test calls Finalize once everything is added and before the first lookup.
// Lookups without an obstacle read the sectors registered in the grid, while those given an
// obstacle read only that obstacle's own zone list. Square appends the corners and grows the
// bounding box by hand, then returns its argument so that it can wrap a new expression.
template <typename T>
T* Square(T* p, float fL, float fT, float fSize)
{
    for (const KWGeoPoint2D& v : {KWGeoPoint2D(fL, fT), KWGeoPoint2D(fL + fSize, fT), KWGeoPoint2D(fL + fSize, fT + fSize),
                                  KWGeoPoint2D(fL, fT + fSize)})
    {
        p->AddLast(v);
        p->mBoundingBox.Expand(v);
    }
    return p;
}

// A 4 x 4 grid of two motion layers (top layer 2).
class GroundTest : public LevelTest
{
protected:
    void SetUp() override
    {
        WriteFixtures(mScratch);
        StartLevel(mGrid, 4, 4, 2);
        // Material 2 is therefore the expected answer wherever no zone applies, outside the grid
        // included.
        mGrid.SetDefaultMaterial(2);
    }
    void TearDown() override
    {
        ClearMoveLayers();
        // The default brightness is static and would carry over into later tests, so it is put
        // back here.
        RZSectorLight::mfDefaultBrightness = 0.5f;
    }

    // With bRegister false the sector is not added to a layer, so ground lookups do not meet it.
    // That suits zones meant to be reached only through an obstacle's mlistMaterials.
    RZSectorMaterial* Material(float fL, float fT, float fSize, uint32_t ulMaterial, bool bRegister = true)
    {
        RZSectorMaterial* p = Square(new RZSectorMaterial, fL, fT, fSize);
        p->mulMaterial = ulMaterial;
        if (bRegister)
            mGrid.AddSector(p, 0, true);
        else
            mGrid.KeepUnregisteredSector(p);
        return p;
    }
    // The square bounds the sector, while the lamp point is separate and need not be its centre.
    // The radius is fixed, so tests vary only brightness, lamp and layer.
    RZSectorLight* Light(float fL, float fT, float fSize, uint16_t uwLayer, KWGeoPoint2D lamp, float fBrightness)
    {
        RZSectorLight* p = Square(new RZSectorLight, fL, fT, fSize);
        p->mMapPosition = lamp;
        p->mfRadius = 100.0f;
        p->mfBrightness = fBrightness;
        mGrid.AddSector(p, uwLayer, true);
        return p;
    }
    // A flat or sloping (z = slope x y + top) projection area with its plane sector.
    RZSightObstacle* Terrace(float fL, float fT, float fSize, float fTop, float fSlope = 0.0f, uint16_t uwLayer = 0)
    {
        RZSightObstacle* p = new RZSightObstacle(RZSightObstacleType::kProjectionArea);
        for (const KWGeoPoint2D& v : {KWGeoPoint2D(fL, fT), KWGeoPoint2D(fL + fSize, fT),
                                      KWGeoPoint2D(fL + fSize, fT + fSize), KWGeoPoint2D(fL, fT + fSize)})
        {
            p->mPolygon.AddLast(v);
            p->mBox.Expand(v);
            p->mlistPoints.InsertLast(RZObstaclePoint{v.x, v.y, fTop + fSlope * v.y, 0.0f});
        }
        // The layer is only noted on the obstacle. Both the obstacle and its plane sector are
        // registered in layer 0 below, whatever uwLayer says.
        p->muwLayer = uwLayer;
        // Three points fix the plane. With top 0 and slope 0.5 the third is (0, 10, 5), which
        // gives z = 0.5 y.
        p->SetTopPlane(KWGeoPoint3D(0, 0, fTop), KWGeoPoint3D(10, 0, fTop), KWGeoPoint3D(0, 10, fTop + 10 * fSlope));
        p->SetBottomPlane(KWGeoPoint3D(0, 0, 0), KWGeoPoint3D(10, 0, 0), KWGeoPoint3D(0, 10, 0));
        mGrid.AddObstacle(p, 0, true);
        RZSectorPlane* pPlane = Square(new RZSectorPlane, fL, fT, fSize);
        // The link goes both ways: a lookup can get from the sector to the obstacle's plane, and a
        // test can reach the sector through the obstacle to switch it off.
        pPlane->mpObstacle = p;
        p->mpSectorPlane = pPlane;
        mGrid.AddSector(pPlane, 0, true);
        return p;
    }

    // A lookup of the material kind, asked for every row of a table.
    struct MaterialCase
    {
        const char* pszWhat;
        // Null asks about the ground, otherwise the question is about this obstacle's surface.
        RZSightObstacle* pObstacle;
        KWGeoPoint2D p;
        uint32_t ulAnswer;
        // The zone that gave the answer, or null when a default or the obstacle's own material
        // did.
        RZSectorMaterial* pSector;
    };
    using Lookup = uint32_t (RZFastFindGrid::*)(RZSectorMaterial*&, RZSightObstacle*, const KWGeoPoint2D&) const;
    // Taking a member pointer lets FindMaterial and FindWaterOrHole share one table format.
    void Check(Lookup lookup, std::initializer_list<MaterialCase> cases)
    {
        for (const MaterialCase& c : cases)
        {
            RZSectorMaterial* pSector = nullptr;
            EXPECT_EQ((mGrid.*lookup)(pSector, c.pObstacle, c.p), c.ulAnswer) << c.pszWhat;
            EXPECT_EQ(pSector, c.pSector) << c.pszWhat;
        }
    }

    RZFastFindGrid mGrid;
};
}  // namespace

TEST_F(GroundTest, MaterialOfZonesObstaclesAndTheDefault)
{
    RZSectorMaterial* pWood = Material(10, 10, 40, 1);
    RZSectorMaterial* pOff = Material(100, 10, 40, 3);
    // The zone spans x 100 to 140, so the point (120, 30) lies inside it and gets the default only
    // because of this flag.
    pOff->mbActive = false;
    RZSectorMaterial* pIce = Material(0, 0, 20, 7, false);
    // The roof is never added to the grid; the lookup knows it only as an argument.
    RZSightObstacle roof;
    roof.mulSurfaceMaterial = 4;
    roof.mlistMaterials.InsertLast(pIce);
    mGrid.Finalize();

    Check(&RZFastFindGrid::FindMaterial, {
        {"in a zone", nullptr, {30, 30}, 1, pWood},
        {"no zone", nullptr, {70, 30}, 2, nullptr},
        {"an inactive zone", nullptr, {120, 30}, 2, nullptr},
        {"left of the grid", nullptr, {-2, 30}, 2, nullptr},
        {"below the grid", nullptr, {30, 512}, 2, nullptr},
        {"a zone of the obstacle", &roof, {5, 5}, 7, pIce},
        // The obstacle's zones alone count: the ground's wood zone is ignored.
        {"the obstacle itself", &roof, {30, 30}, 4, nullptr},
    });
}

TEST_F(GroundTest, WaterHolesAndIslands)
{
    // Answer 10 in the table below stands for neither water nor hole. Stone and pond cover the
    // same square and the stone is added first, so the search has to go on past a zone that does
    // not qualify.
    Material(0, 0, 60, 2);  // stone over the water: skipped, it is neither
    RZSectorMaterial* pPond = Material(0, 0, 60, 5);
    RZSectorMaterial* pPit = Material(100, 0, 20, 8);
    RZSectorMaterial* pIsland = Material(200, 0, 20, 1, false);
    RZSectorMaterial* pWell = Material(200, 100, 20, 8, false);
    RZSectorMaterial* pRug = Material(200, 100, 20, 1, false);
    // The lake's own material is water, so a dry zone on it must turn the answer to 10 and is
    // itself reported as the sector.
    RZSightObstacle lake;
    lake.mulSurfaceMaterial = 5;
    lake.mlistMaterials.InsertLast(pIsland);
    RZSightObstacle floor;
    floor.mulSurfaceMaterial = 2;
    // The rug is listed before the well on the same square. On a floor that is not water, it must
    // not end the search before the well is found.
    floor.mlistMaterials.InsertLast(pRug);
    floor.mlistMaterials.InsertLast(pWell);
    mGrid.Finalize();

    Check(&RZFastFindGrid::FindWaterOrHole, {
        {"a pond", nullptr, {30, 30}, 5, pPond},
        {"a pit", nullptr, {110, 10}, 8, pPit},
        {"dry ground", nullptr, {150, 150}, 10, nullptr},
        {"outside the grid", nullptr, {300, -5}, 10, nullptr},
        {"an island on the lake", &lake, {210, 10}, 10, pIsland},
        {"the lake", &lake, {150, 150}, 5, nullptr},
        {"a well under a rug", &floor, {210, 110}, 8, pWell},
        {"the floor", &floor, {30, 30}, 10, nullptr},
    });
}

TEST_F(GroundTest, ThePlaneMetHighestAlongTheLineOfSightWins)
{
    // The squares overlap from 20 to 60: (10, 10) lies in the low one alone, (40, 40) in both.
    RZSightObstacle* pLow = Terrace(0, 0, 60, 30);
    RZSightObstacle* pHigh = Terrace(20, 20, 60, 50);
    // z = 0.5 y: seen at y, the line of sight meets it at h = 0.5 y / 0.5 = y.
    RZSightObstacle* pRamp = Terrace(130, 100, 60, 0, 0.5f);
    // Only the plane sector is switched off; the obstacle itself stays in the grid.
    Terrace(130, 0, 60, 90)->mpSectorPlane->mbActive = false;
    mGrid.Finalize();

    struct Case
    {
        const char* pszWhat;
        KWGeoPoint2D p;
        const KWGeoPlane3D* pPlane;
        // Height where the line of sight meets the plane, not the height at p itself. For the ramp
        // at y = 120, h = 0.5 (120 + h) gives 120, whereas z at y = 120 is only 60.
        float fHeight;
    } cases[] = {
        {"none", {100, 200}, nullptr, 0.0f},
        {"one: its height as well", {10, 10}, &pLow->mTopPlane, 30.0f},
        {"two: the higher", {40, 40}, &pHigh->mTopPlane, 50.0f},
        {"a ramp", {150, 120}, &pRamp->mTopPlane, 120.0f},
        {"an inactive plane sector", {150, 20}, nullptr, 0.0f},
    };
    for (const Case& c : cases)
    {
        KWGeoPoint2D p = c.p;
        // A value no row expects, so the row without a plane also proves that the height is set to
        // 0.
        float fHeight = -7.0f;
        EXPECT_EQ(mGrid.GetPlane(p, fHeight), c.pPlane) << c.pszWhat;
        EXPECT_FLOAT_EQ(fHeight, c.fHeight) << c.pszWhat;
    }
}

TEST_F(GroundTest, ShadowSectorsAndIlluminationPerLayer)
{
    RZSectorLight::mfDefaultBrightness = 0.5f;
    // Levels at the lamp: b + 0.5, clamped to 0..1.
    Light(0, 0, 100, 0, {50, 50}, 0.25f);
    Light(40, 40, 100, 0, {90, 90}, 0.4f);
    Light(0, 150, 50, 0, {25, 175}, -1.0f);  // 0 or below everywhere inside
    Light(0, 0, 100, 1, {50, 50}, -0.2f);
    mGrid.Finalize();

    // Being in shadow depends on the layer: (10, 10) is inside a light square on layers 0 and 1,
    // but layer 2 has none.
    EXPECT_TRUE(mGrid.IsInShadowSector(KWGeoPoint2D(10, 10), 0));
    EXPECT_TRUE(mGrid.IsInShadowSector(KWGeoPoint2D(10, 10), 1));
    EXPECT_FALSE(mGrid.IsInShadowSector(KWGeoPoint2D(10, 10), 2));
    EXPECT_FALSE(mGrid.IsInShadowSector(KWGeoPoint2D(200, 10), 0));
    EXPECT_FALSE(mGrid.IsInShadowSector(KWGeoPoint2D(-10, 10), 0));

    EXPECT_FLOAT_EQ(mGrid.ComputeIllumination(KWGeoPoint2D(50, 50), 0), 0.75f);
    EXPECT_FLOAT_EQ(mGrid.ComputeIllumination(KWGeoPoint2D(90, 90), 0), 0.9f);  // the brighter of two
    EXPECT_FLOAT_EQ(mGrid.ComputeIllumination(KWGeoPoint2D(25, 175), 0), 0.0f);  // the dimmest, not the default
    // A negative brightness darkens: -0.2 + 0.5 = 0.3, below the default that applies where no
    // light sector lies.
    EXPECT_FLOAT_EQ(mGrid.ComputeIllumination(KWGeoPoint2D(50, 50), 1), 0.3f);
    EXPECT_FLOAT_EQ(mGrid.ComputeIllumination(KWGeoPoint2D(200, 200), 0), 0.5f);
    EXPECT_FLOAT_EQ(mGrid.ComputeIllumination(KWGeoPoint2D(50, 50), 2), 0.5f);
    EXPECT_FLOAT_EQ(mGrid.ComputeIllumination(KWGeoPoint2D(500, 50), 0), 0.5f);
}

TEST_F(GroundTest, IlluminationInSpaceIsTakenWhereAFallLands)
{
    RZSectorLight::mfDefaultBrightness = 0.5f;
    // A terrace of layer 1 and 40 high: a point above (50, 100) lands at
    // height 40 and is lit as the map point (50, 60) of layer 1.
    Terrace(0, 80, 100, 40, 0.0f, 1);
    Light(0, 40, 100, 1, {50, 60}, 0.3f);
    Light(0, 40, 100, 0, {50, 60}, -0.4f);
    mGrid.Finalize();

    // The map point is y minus height, 100 - 40 = 60. Layer 1 gives 0.3 + 0.5 = 0.8, while the
    // light of layer 0 at the same map point would give 0.1, so a wrong layer shows.
    EXPECT_FLOAT_EQ(mGrid.ComputeIllumination(KWGeoPoint3D(50, 100, 70)), 0.8f);
    // Beside the terrace the fall ends on the ground of layer 0.
    EXPECT_FLOAT_EQ(mGrid.ComputeIllumination(KWGeoPoint3D(50, 60, 20)), 0.1f);
    // Neither terrace nor light lies here, so the default remains.
    EXPECT_FLOAT_EQ(mGrid.ComputeIllumination(KWGeoPoint3D(200, 200, 20)), 0.5f);
}
