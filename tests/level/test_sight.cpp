// Sight obstacles, masks and elevation lines: their records, tests and moves.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "LevelGridSupport.h"
#include "RZLineElevation.h"
#include "RZMask.h"
#include "RZSectorMaterial.h"
#include "RZSightObstacle.h"

using namespace level_test;

namespace
{
using SightTest = LevelGridTest;

// Builds a heap obstacle whose sides all reach from 0 up to fTop; the caller takes the pointer
// over, either in a unique_ptr or by passing it to the grid. The display box, the 3D box and the
// bottom plane are not filled here, so a test that relies on one of them sets it itself.
RZSightObstacle* Square(float fL, float fT, float fSize, float fTop)
{
    RZSightObstacle* p = new RZSightObstacle(RZSightObstacleType::kProjectionArea);
    // The corners run top left, top right, bottom right, bottom left, and later checks use these
    // indices: corner 2 is (fL + fSize, fT + fSize).
    for (const KWGeoPoint2D& v : {KWGeoPoint2D(fL, fT), KWGeoPoint2D(fL + fSize, fT), KWGeoPoint2D(fL + fSize, fT + fSize),
                                  KWGeoPoint2D(fL, fT + fSize)})
    {
        p->mPolygon.AddLast(v);
        p->mBox.Expand(v);
        p->mlistPoints.InsertLast(RZObstaclePoint{v.x, v.y, fTop, 0.0f});
    }
    // The three points only fix a horizontal plane at height fTop, so they need not lie on the
    // square itself.
    p->SetTopPlane(KWGeoPoint3D(0, 0, fTop), KWGeoPoint3D(10, 0, fTop), KWGeoPoint3D(0, 10, fTop));
    return p;
}
}  // namespace

TEST_F(SightTest, ObstacleRecordsFollowTheReadingRules)
{
    RZFastFindGrid grid;
    StartLevel(grid, 4, 4, 2);
    KWArray<RZSectorMaterial*> materials;
    for (int i = 0; i < 3; ++i)
        materials.InsertLast(new RZSectorMaterial);
    KWFile file;
    ASSERT_EQ(file.Open("obstacles.bin", KWFile::kModeRead), 0);

    RZSightObstacle wall;
    // The expected size adds up to 82. The records are read one after another from the same open
    // file, so the reads below must keep their order.
    EXPECT_EQ(wall.InitializeFromProtoStream(file, materials), 2u + 3u * 16u + 24u + 1u + 5u + 2u);
    EXPECT_TRUE(wall.mbOnGround);  // bottoms of 0.05 read as 0
    EXPECT_EQ(wall.mlistPoints.Get(0).mfBottom, 0.0f);
    EXPECT_EQ(wall.mType, 0x3u);
    // Layer and motion area are 0xFFFF for this wall, while the projection area read next gets
    // real values for both.
    EXPECT_EQ(wall.muwLayer, 0xFFFF);
    EXPECT_EQ(wall.muwMotionArea, 0xFFFF);
    EXPECT_EQ(wall.mulSurfaceMaterial, 3u);
    // The top plane's normal has to point up whichever way the outline is wound; the roof repeats
    // this check with the opposite winding.
    EXPECT_GT(wall.mTopPlane.GetNormal().z, 0.0f);
    EXPECT_FLOAT_EQ(wall.mTopPlane.ComputeZ(30, 40), 50.0f);
    // A point shows on screen at its y minus its height: with the top at 50, map rows 0 to 100
    // become -50 to 50.
    EXPECT_EQ(wall.mDisplayBox.GetTopLeft(), KWGeoPoint2D(0, -50));
    EXPECT_EQ(wall.mDisplayBox.GetBottomRight(), KWGeoPoint2D(100, 50));
    EXPECT_EQ(wall.mBox.GetBottomRight(), KWGeoPoint2D(100, 100));

    RZSightObstacle roof;  // the other winding, a projection area with two material zones
    roof.InitializeFromProtoStream(file, materials);
    EXPECT_FALSE(roof.mbOnGround);  // a bottom of 0.1 is kept
    EXPECT_GT(roof.mTopPlane.GetNormal().z, 0.0f);
    EXPECT_FLOAT_EQ(roof.mTopPlane.ComputeZ(30, 40), 50.0f);
    EXPECT_EQ(roof.mType, 0x4u | 0x20u);  // sight and projectiles cleared, mouse ignored, view field set
    EXPECT_EQ(roof.muwMotionArea, 4);
    EXPECT_EQ(roof.muwLayer, 1);
    EXPECT_EQ(roof.mulSurfaceMaterial, 7u);
    ASSERT_EQ(roof.mlistMaterials.Size(), 2);
    // The zones keep the order in which the record lists them, here entry 1 before entry 0 of the
    // material table.
    EXPECT_EQ(roof.mlistMaterials.Get(0), materials.Get(1));
    EXPECT_EQ(roof.mlistMaterials.Get(1), materials.Get(0));
    // Reading the obstacle also enters its material zones in the grid's sector table, under their
    // own ids.
    EXPECT_EQ(grid.GetSectorTable().Get(materials.Get(1)->mulId), materials.Get(1));

    RZSightObstacle crate;  // projectiles and mouse set, view-field byte 0 clears nothing
    // The bit is set beforehand so that the check can tell a bit that was kept from one that was
    // never there.
    crate.mType |= 0x20;
    crate.InitializeFromProtoStream(file, materials);
    EXPECT_EQ(crate.mType, 0x1u | 0x2u | 0x8u | 0x20u);

    // A fourth record lists a material zone without being a projection area.
    EXPECT_EXIT(
        {
            RZSightObstacle stray;
            stray.InitializeFromProtoStream(file, materials);
        },
        ::testing::ExitedWithCode(255), "VERBOTEN : A sight obstacle that is not a projection area lists a material zone");
    delete materials.Get(2);  // the only zone that no obstacle registered
    // The file is opened afresh because the roof, which lists zones, is the second record: the
    // wall must be read first to reach it. With an empty table the roof's zone numbers match
    // nothing, and the program stops.
    EXPECT_EXIT(
        {
            KWArray<RZSectorMaterial*> none;
            KWFile again;
            again.Open("obstacles.bin", KWFile::kModeRead);
            RZSightObstacle first;
            RZSightObstacle second;
            first.InitializeFromProtoStream(again, none);
            second.InitializeFromProtoStream(again, none);
        },
        ::testing::ExitedWithCode(255),
        "HALT ! STEHENBLEIBEN ! : Trying to associate non-existing material with sight obstacle !");
}

TEST_F(SightTest, PlaneSectorIsTheTopOnScreen)
{
    std::unique_ptr<RZSightObstacle> flat(Square(0, 0, 20, 0));
    // At height 0 the map and screen positions coincide, so the plain box serves as display box.
    flat->mDisplayBox = flat->mBox;
    // The caller owns the new sector, which points back to its obstacle. Being declared after the
    // obstacle, it is destroyed before it.
    std::unique_ptr<RZSectorPlane> plane(flat->CreateSectorPlane());
    EXPECT_EQ(plane->mType, 0x20u);
    EXPECT_EQ(plane->mpObstacle, flat.get());
    ASSERT_EQ(plane->Size(), 4u);
    for (uint32_t ul = 0; ul < 4; ++ul)
        EXPECT_EQ(plane->Get(ul), flat->mPolygon.Get(ul));
    std::unique_ptr<RZSightObstacle> raised(Square(0, 0, 20, 15));
    std::unique_ptr<RZSectorPlane> shown(raised->CreateSectorPlane());
    // Corner 2 lies at (20, 20) on the map; raised by 15 it shows at y = 20 - 15 = 5.
    EXPECT_EQ(shown->Get(2), KWGeoPoint2D(20, 5));
}

TEST_F(SightTest, TranslateMovesEverythingButThePolygon)
{
    std::unique_ptr<RZSightObstacle> p(Square(0, 0, 10, 30));
    p->mBox3D.SetTopLeftFront(KWGeoVector3D(0, 0, 0));
    p->mBox3D.SetBottomRightBack(KWGeoVector3D(10, 10, 30));
    // The display box matches a top of 30: rows 0 and 10 show at -30 and -20.
    p->mDisplayBox = KWGeoBoundingBox2D(0, -30, 10, -20);
    p->Translate(KWGeoVector2D(10, 5));
    EXPECT_EQ(p->mlistPoints.Get(0).x, 10.0f);
    EXPECT_EQ(p->mlistPoints.Get(0).y, 5.0f);
    EXPECT_EQ(p->mBox.GetTopLeft(), KWGeoPoint2D(10, 5));
    EXPECT_EQ(p->mBox3D.GetBottomRightBack().x, 20.0f);
    // The plane is level, so this shows only that a sideways move keeps the height; it would not
    // notice a plane that stayed behind.
    EXPECT_FLOAT_EQ(p->mTopPlane.ComputeZ(12, 7), 30.0f);
    EXPECT_EQ(p->mPolygon.Get(0), KWGeoPoint2D(0, 0));  // the outline stays where it was read
    p->Translate(KWGeoVector3D(0, 0, 20));
    EXPECT_EQ(p->mlistPoints.Get(1).mfTop, 50.0f);
    EXPECT_EQ(p->mlistPoints.Get(1).mfBottom, 20.0f);
    // Both moves add up on screen: y = -30 + 5 - 20 = -45, because going south lowers the box and
    // rising lifts it.
    EXPECT_EQ(p->mDisplayBox.GetTopLeft(), KWGeoPoint2D(10, -45));
    EXPECT_EQ(p->mBox3D.GetBottomRightBack().z, 50.0f);
}

TEST_F(SightTest, ViewCacheHoldsWithinOneTick)
{
    FakeEngine engine;
    engine.mulTick = 7;
    FakeElement npc(kSoldier), other(kSoldier);
    RZSightObstacle obstacle;
    EXPECT_EQ(obstacle.GetLastViewedRadius(&npc), 0.0f);
    obstacle.SetLastViewedRadius(&npc, 120.0f);
    EXPECT_EQ(obstacle.GetLastViewedRadius(&npc), 120.0f);
    // A stored radius counts only for the element it was stored for; another one reads 0, the same
    // as when nothing is stored.
    EXPECT_EQ(obstacle.GetLastViewedRadius(&other), 0.0f);
    engine.mulTick = 8;
    // The entry is not cleared by hand: the changed engine tick alone makes it read as 0.
    EXPECT_EQ(obstacle.GetLastViewedRadius(&npc), 0.0f);
    RZSightObstacle::SetLastViewedRadiusGround(&other, 55.0f);
    EXPECT_EQ(RZSightObstacle::GetLastViewedRadiusGround(&other), 55.0f);
    engine.mulTick = 9;
    EXPECT_EQ(RZSightObstacle::GetLastViewedRadiusGround(&other), 0.0f);
    // The ground entry is static and was stored for a local element, so it is reset before that
    // element goes away and later tests start.
    RZSightObstacle::ResetLastViewedGround();
}

TEST_F(SightTest, MaskRecordsOutlinesAndBitmap)
{
    RZFastFindGrid grid;
    StartLevel(grid, 4, 4, 1);
    RZSightObstacle* pFirst = Square(0, 0, 10, 5);
    RZSightObstacle* pSecond = Square(20, 20, 10, 5);
    // The mask records are resolved against this grid, so both obstacles have to be in it before
    // the reading starts.
    grid.AddObstacle(pFirst, 0, true);
    grid.AddObstacle(pSecond, 0, true);
    KWFile file;
    ASSERT_EQ(file.Open("masks.bin", KWFile::kModeRead), 0);

    RZMask wall;
    wall.InitializeFromProtoStream(file, &grid);
    EXPECT_EQ(wall.mType, 0x3);
    EXPECT_EQ(wall.mfLowestY, 80.0f);  // the projectile outline restarts the lowest y
    EXPECT_EQ(wall.mBox.GetBottomRight(), KWGeoPoint2D(100, 100));
    EXPECT_EQ(wall.muwDataSize, 10);
    EXPECT_EQ(wall[1], 0x81);
    EXPECT_EQ(wall[10], 0);  // past the bitmap
    // At the first x: tested against the first segment; one unit left: never behind.
    EXPECT_TRUE(wall.IsAppliedToPointCharacter(KWGeoPoint2D(0, 99)));
    EXPECT_FALSE(wall.IsAppliedToPointCharacter(KWGeoPoint2D(-1, 0)));
    // The outline passes through (50, 90) itself, and a point exactly on the line does not count
    // as behind it.
    EXPECT_FALSE(wall.IsAppliedToPointCharacter(KWGeoPoint2D(50, 90)));
    EXPECT_TRUE(wall.IsAppliedToPointCharacter(KWGeoPoint2D(75, 92)));
    // Projectiles are tested against an outline of their own, which lies at y = 70 for this x: 69
    // is behind it, 70 is not.
    EXPECT_TRUE(wall.IsAppliedToPointProjectile(KWGeoPoint2D(50, 69)));
    EXPECT_FALSE(wall.IsAppliedToPointProjectile(KWGeoPoint2D(50, 70)));
    // A box wider than the whole outline: behind when the lowest y lies below its top.
    EXPECT_TRUE(wall.IsAppliedToBox(KWGeoBoundingBox2D(-5, 70, 105, 120)));
    // The comparison is strict: the lowest y of 80 lies below a top of 70 but not below a top of
    // 80.
    EXPECT_FALSE(wall.IsAppliedToBox(KWGeoBoundingBox2D(-5, 80, 105, 120)));
    EXPECT_TRUE(wall.IsAppliedToBox(KWGeoBoundingBox2D(40, 80, 60, 120)));   // outline point (50, 90) inside
    EXPECT_FALSE(wall.IsAppliedToBox(KWGeoBoundingBox2D(40, 95, 60, 120)));
    EXPECT_FALSE(wall.IsAppliedToBox(KWGeoBoundingBox2D(120, 0, 130, 10)));

    // Rows: 8 pixels of 0xF0; literal 0xA5; 8 pixels of 0xFF.
    uint8_t ubBuffer[3][8] = {};
    EXPECT_TRUE(wall.ApplyToBuffer(&ubBuffer[0][0], 8, 8, 3, 0, 0, 5));
    // The highest bit is the leftmost pixel: 0xA5 is 1010 0101, which gives 5, 0, 5, 0, 0, 5, 0,
    // 5.
    const uint8_t ubExpected[3][8] = {{5, 5, 5, 5, 0, 0, 0, 0}, {5, 0, 5, 0, 0, 5, 0, 5}, {5, 5, 5, 5, 5, 5, 5, 5}};
    EXPECT_EQ(0, std::memcmp(ubBuffer, ubExpected, sizeof(ubBuffer)));
    uint8_t ubWindow[2][3] = {};
    EXPECT_TRUE(wall.ApplyToBuffer(&ubWindow[0][0], 3, 3, 2, 2, 1, 9));  // rows 1-2, columns 2-4
    // The window starts in the middle of a row, so the skipped columns must still be counted:
    // columns 2 to 4 of the literal row are 1, 0, 0.
    const uint8_t ubWindowExpected[2][3] = {{9, 0, 0}, {9, 9, 9}};
    EXPECT_EQ(0, std::memcmp(ubWindow, ubWindowExpected, sizeof(ubWindow)));
    uint8_t ubTooMany[4][8] = {};
    EXPECT_FALSE(wall.ApplyToBuffer(&ubTooMany[0][0], 8, 8, 4, 0, 0, 1));  // a fourth row is not there

    // 0x12 without obstacles: warned about, loses bit 0x2.
    RZMask orphan;
    ::testing::internal::CaptureStderr();
    orphan.InitializeFromProtoStream(file, &grid);
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("VERBOTEN : Obstacle-mask with no obstacle associated !"),
              std::string::npos);
    // Only the bit that calls for an obstacle goes: 0x12 without 0x2 leaves 0x10.
    EXPECT_EQ(orphan.mType, 0x10);
    EXPECT_EQ(orphan.muwDataSize, 0);

    RZMask owned;
    owned.InitializeFromProtoStream(file, &grid);
    // The assertion ends the test on a wrong size, so the entry below is not fetched from a list
    // that is too short.
    ASSERT_EQ(owned.mObstacles.Size(), 2);
    EXPECT_EQ(owned.mObstacles.Get(1), pSecond);
}

TEST_F(SightTest, MaskPointTestUsesTheObstaclePlanes)
{
    std::unique_ptr<RZSightObstacle> crate(Square(0, 0, 10, 20));
    // The flag in the calls below picks the plane: false compares with the top at 20, true with
    // this bottom at 5.
    crate->SetBottomPlane(KWGeoPoint3D(0, 0, 5), KWGeoPoint3D(10, 0, 5), KWGeoPoint3D(0, 10, 5));
    RZMask mask;
    mask.mType = 0x10;
    mask.mObstacles.InsertLast(crate.get());
    EXPECT_TRUE(mask.IsAppliedToPoint(KWGeoPoint3D(5, 5, 19.8f), false));   // top 20 > 19.8 + 0.1
    EXPECT_FALSE(mask.IsAppliedToPoint(KWGeoPoint3D(5, 5, 19.95f), false));
    EXPECT_TRUE(mask.IsAppliedToPoint(KWGeoPoint3D(5, 5, 4.0f), true));     // bottom 5 > 4
    EXPECT_FALSE(mask.IsAppliedToPoint(KWGeoPoint3D(5, 5, 6.0f), true));
    // At height 0 the top plane would pass the test, so only x = 15, beyond the edge at 10, makes
    // this false.
    EXPECT_FALSE(mask.IsAppliedToPoint(KWGeoPoint3D(15, 5, 0.0f), false));  // off the obstacle
}

TEST_F(SightTest, BondsSwapTheProjectionArea)
{
    std::unique_ptr<RZSightObstacle> low(Square(0, 0, 10, 0)), high(Square(10, 0, 10, 20));
    KWArray<RZSightObstacle*> table;
    table.InsertLast(low.get());
    table.InsertLast(high.get());
    KWFile file;
    ASSERT_EQ(file.Open("bonds.bin", KWFile::kModeRead), 0);
    RZLineElevation bond;
    EXPECT_EQ(bond.mType, 0xCu);
    EXPECT_EQ(bond.InitializeFromProtoStream(file, table), 12u);
    // This is where the raised square's corner (10, 0) shows on screen with its top at 20.
    EXPECT_EQ(bond.GetFirstPoint(), KWGeoPoint2D(10, -20));
    EXPECT_EQ(bond.mpObstacleFirst, high.get());
    // A bond may have no obstacle on one side. Null then acts as a side like the other, and a
    // walker without an obstacle matches it.
    EXPECT_EQ(bond.mpObstacleSecond, nullptr);

    FakeElement walker(kPlayer, KWGeoPoint2D(10, 5));
    walker.mPosition.mpObstacle = nullptr;
    bond.Cross(&walker);  // on the second side (null): goes to the first
    EXPECT_EQ(walker.mPosition.mpObstacle, high.get());
    EXPECT_EQ(bond.mulHighlight, 10u);
    EXPECT_EQ(bond.muwHighlightColour, 64000);
    // The first crossing left both the walker's side and the highlight changed, so this one leads
    // back to null and finds the bond still lit.
    bond.Cross(&walker);
    EXPECT_EQ(walker.mPosition.mpObstacle, nullptr);
    EXPECT_EQ(bond.muwHighlightColour, 4000);  // crossed again while lit

    EXPECT_EXIT(
        {
            RZLineElevation bad;
            bad.InitializeFromProtoStream(file, table);
        },
        ::testing::ExitedWithCode(255), "VERBOTEN : Bond record names sight obstacle 5");
}

TEST_F(SightTest, IllegalBondCrossingIsRepairedFromThePlanes)
{
    RZFastFindGrid grid;
    StartLevel(grid, 4, 4, 1);
    RZSightObstacle* pGround = Square(0, 0, 60, 0);
    pGround->muwLayer = 0;
    pGround->mDisplayBox = pGround->mBox;
    RZSectorPlane* pPlane = pGround->CreateSectorPlane();
    // The sector already points to its obstacle; the link the other way is set by hand.
    pGround->mpSectorPlane = pPlane;
    grid.AddSector(pPlane, 0, true);
    grid.AddObstacle(pGround, 0, true);
    // Sectors and obstacles go into the grid before it is finalized, and the crossings below
    // search it afterwards.
    grid.Finalize();

    // The walker will stand on an obstacle that is neither side of the bond, which is what makes
    // the crossing illegal. None of the three is added to the grid, so the repair can find only
    // pGround.
    std::unique_ptr<RZSightObstacle> a(Square(100, 100, 5, 0)), b(Square(110, 100, 5, 0)), elsewhere(Square(0, 0, 1, 0));
    RZLineElevation bond;
    bond.mpObstacleFirst = a.get();
    bond.mpObstacleSecond = b.get();
    FakeElement walker(kPlayer, KWGeoPoint2D(30, 30));
    walker.mPosition.mpObstacle = elsewhere.get();
    ::testing::internal::CaptureStderr();
    bond.Cross(&walker);
    // Fetching the text also ends the capture, which has to happen before the next one can begin.
    std::string strReport = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(strReport.find("VERBOTEN : Illegal bond crossing : (0.000000,0.000000) - (0.000000,0.000000) !"),
              std::string::npos);
    EXPECT_EQ(walker.mPosition.mpObstacle, pGround);

    // Off every plane, also two pixels ahead: the projection area stays.
    FakeElement lost(kPlayer, KWGeoPoint2D(200, 200));
    lost.mPosition.mpObstacle = elsewhere.get();
    ::testing::internal::CaptureStderr();
    bond.Cross(&lost);
    strReport = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(strReport.find("STRENG VERBOTEN !: No projection area was found for this bond"), std::string::npos);
    EXPECT_NE(strReport.find("ABSOLUT VERBOTEN !: No projection area was found for this bond at second try"),
              std::string::npos);
    EXPECT_EQ(lost.mPosition.mpObstacle, elsewhere.get());

    // Off the plane, but two pixels ahead lies on it.
    FakeElement edge(kPlayer, KWGeoPoint2D(61, 30));
    // Facing left, two pixels ahead of x = 61 is 59, just inside the square that ends at 60, so
    // the second try succeeds.
    edge.mPosition.mDirection = KWGeoVector2D(-1, 0);
    edge.mPosition.mpObstacle = elsewhere.get();
    ::testing::internal::CaptureStderr();
    bond.Cross(&edge);
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(edge.mPosition.mpObstacle, pGround);
}
