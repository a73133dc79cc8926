// A level file without a motion chunk: the grid finalizes no cell, and every
// query answers as an empty level would, reading no cell that does not exist.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

#include "LevelGridSupport.h"
#include "RZLine.h"
#include "RZPoint.h"
#include "RZRepulsive.h"
#include "RZSightObstacle.h"

using namespace level_test;

namespace
{
// Writes the level files into the scratch directory before the test body runs, so the test can
// load one of them by name.
class GatheringNoCellsTest : public LevelTest
{
protected:
    GatheringNoCellsTest()
    {
        // The single quotes keep each path one shell argument even when it contains spaces.
        const std::string strCommand =
            std::string("python3 '") + tw_test::SupportDir() + "/level_writer.py' '" + mScratch.Path() + "'";
        // An EXPECT is used because gtest's ASSERT macros return from the function, which a
        // constructor does not allow; a failed writer run is still reported here, ahead of the
        // load that depends on it.
        EXPECT_EQ(std::system(strCommand.c_str()), 0);
    }
    // The move layers are reached through static pointers of RZLevelPathFinder, so they outlive
    // the grid and have to be cleared before another test starts.
    ~GatheringNoCellsTest() override { ClearMoveLayers(); }
};
}  // namespace

TEST_F(GatheringNoCellsTest, LevelWithoutMotionChunkAnswersEveryQueryEmpty)
{
    // Moving scenery in the middle of every region asked: a grid without a
    // level gathers none of it either.
    MobileEngine engine;
    FakeMobile cart;
    cart.mBox = KWGeoBoundingBox2D(0, 0, 200, 200);
    RZSightObstacle body(0x3);
    // This box overlaps the first two query boxes, so an empty answer there cannot be put down to
    // the obstacle being out of reach.
    body.mBox = KWGeoBoundingBox2D(10, 10, 100, 100);
    RZRepulsiveLine side;
    side.Set(KWGeoPoint2D(10, 20), KWGeoPoint2D(100, 20));
    RZRepulsivePoint corner;
    corner.x = 20;
    corner.y = 20;
    cart.mlistObstacles.InsertLast(&body);
    cart.mlistLines.InsertLast(&side);
    cart.mlistPoints.InsertLast(&corner);
    engine.mlistMobiles.InsertLast(&cart);

    RZFastFindGrid grid;
    grid.SizeMap(4, 4);
    ASSERT_TRUE(tw_test::LoadLevelFile("no_move.qdp", grid));
    grid.Finalize();
    // Check must accept a finalized grid that has neither cells nor layers.
    ASSERT_TRUE(grid.Check());
    EXPECT_EQ(grid.GetCell(0), nullptr);
    EXPECT_EQ(grid.GetLayer(0), nullptr);

    // The map has 4 columns and, with the four rows SizeMap adds, 8 rows of 64 units. The first
    // box lies in the first cell, the second reaches past every edge, and the third falls in the
    // last cell: 250 / 64 gives column 3, 500 / 64 row 7.
    const KWGeoBoundingBox2D boxes[] = {{10, 10, 30, 30}, {-500, -500, 5000, 5000}, {250, 500, 255, 510}};
    const KWGeoSegment2D segments[] = {{KWGeoPoint2D(5, 15), KWGeoPoint2D(150, 40)},
                                       {KWGeoPoint2D(-100, 300), KWGeoPoint2D(900, 300)}};
    const KWGeoPoint2D points[] = {{20, 20}, {0, 0}, {255, 511}};
    // 0xFFFF is a layer number no cell index could be built from, so the queries must give up
    // before they compute one.
    for (uint16_t uwLayer : {0, 1, 0xFFFF})
    {
        SCOPED_TRACE(uwLayer);
        // The lists are new for each layer but shared by all its queries, so the size checks at
        // the end of the loop catch an entry added by any of them.
        KWListUnique<RZLine*> lines;
        KWListUnique<RZPoint*> corners;
        KWListUnique<RZSector*> sectors;
        KWListUnique<RZSightObstacle*> obstacles;
        KWListUnique<RZMask*> masks;
        KWList<RZLevelMobile*> elements;
        KWList<RZRepulsivePoint*> repulsive;
        KWList<RZRepulsiveLine*> walls;
        for (const KWGeoBoundingBox2D& box : boxes)
        {
            grid.GetLines(lines, uwLayer, box, 0);
            grid.GetMobileLines(lines, uwLayer, box, 0);
            grid.GetPoints(corners, uwLayer, box, 0x2);
            grid.GetMobilePoints(corners, uwLayer, box, 0);
            grid.GetSectors(sectors, uwLayer, box, 0);
            // Bits 0x1 and 0x2 of the obstacle filter also ask for moving scenery, so this call
            // covers that path as well as the cells.
            grid.GetObstacles(obstacles, uwLayer, box, 0x2);
            grid.GetMobileObstacles(obstacles, uwLayer, box, 0);
            grid.GetMasksAppliedToBox(masks, uwLayer, box);
            grid.GetMasksAppliedToCharacter(masks, uwLayer, box, box.GetCenter());
            EXPECT_FALSE(grid.GetMobileRepulsiveObjects(elements, repulsive, walls, uwLayer, box));
        }
        for (const KWGeoSegment2D& s : segments)
        {
            grid.GetLines(lines, uwLayer, s, 0);
            grid.GetLinesCrossed(lines, uwLayer, s, 0);
            grid.GetSectors(sectors, uwLayer, s, 0);
            grid.GetObstacles(obstacles, uwLayer, s, 0x1);
            grid.GetMobileObstacles(obstacles, uwLayer, s, 0);
            // Without lines nothing can block the way, so even the segment that starts and ends
            // outside the map counts as reachable.
            EXPECT_TRUE(grid.IsReachable(s.GetFirstPoint(), s.GetSecondPoint(), uwLayer));
        }
        for (const KWGeoPoint2D& p : points)
            grid.GetSectors(sectors, uwLayer, p, 0);
        // A layer would have 4 x 8 = 32 cells, so index 100 would be beyond the first three
        // layers, while 0 and 1 would be ordinary cells.
        for (uint32_t ulCell : {0u, 1u, 100u})
        {
            grid.GetLines(lines, ulCell, 0);
            grid.GetPoints(corners, ulCell, 0);
            grid.GetSectors(sectors, ulCell, 0);
            grid.GetObstacles(obstacles, ulCell, 0);
            grid.GetMasks(masks, ulCell, 0);
        }
        EXPECT_EQ(lines.Size(), 0);
        EXPECT_EQ(corners.Size(), 0);
        EXPECT_EQ(sectors.Size(), 0);
        EXPECT_EQ(obstacles.Size(), 0);
        EXPECT_EQ(masks.Size(), 0);
        EXPECT_EQ(elements.Size() + repulsive.Size() + walls.Size(), 0);
    }

    // The tests built on the cells see an empty level.
    EXPECT_TRUE(grid.IsReachable(KWGeoPoint3D(10, 10, 40), KWGeoPoint3D(200, 200, 40), 0x2));
    RZSectorMaterial* pZone = nullptr;
    grid.FindMaterial(pZone, nullptr, KWGeoPoint2D(20, 20));
    EXPECT_EQ(pZone, nullptr);
    KWGeoPoint2D screen(20, 20);
    float fHeight = -1.0f;
    EXPECT_EQ(grid.GetPlane(screen, fHeight), nullptr);
    EXPECT_FALSE(grid.IsInShadowSector(KWGeoPoint2D(20, 20), 0));
    KWGeoPoint3D ground;
    grid.Convert2DTo3D(ground, KWGeoPoint2D(20, 20), 0x8);
    // With no sector to give a height, the converted point lies at z 0.
    EXPECT_EQ(ground.z, 0.0f);
}
