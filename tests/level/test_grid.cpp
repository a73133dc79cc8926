// The grid's sizing, registration rules, the motion chunk and Finalize.
#include <gtest/gtest.h>

#include "LevelGridSupport.h"
#include "RZLine.h"
#include "RZPoint.h"
#include "RZRepulsive.h"
#include "RZSectorLift.h"
#include "RZSectorMotion.h"
#include "RZSightObstacle.h"

using namespace level_test;

namespace
{
using GridTest = LevelGridTest;

// Builds a four-cornered sector and widens its bounding box corner by corner, since the grid picks
// the cells to test from that box. The sector takes its id from gulNumberOfSectors when it is
// constructed, so the order of calls decides the ids.
RZSector* Rectangle(float fL, float fT, float fR, float fB, RZtypeSector type = 0x8)
{
    RZSector* p = new RZSector(type);
    for (const KWGeoPoint2D& v : {KWGeoPoint2D(fL, fT), KWGeoPoint2D(fR, fT), KWGeoPoint2D(fR, fB), KWGeoPoint2D(fL, fB)})
    {
        p->AddLast(v);
        p->mBoundingBox.Expand(v);
    }
    return p;
}

uint32_t Count(const RZgridCell* pCell) { return pCell->mSectors.mulCount; }
}  // namespace

// The four extra rows show in GetRows but not in the map box: 10 x 64 - 1 = 639 and 8 x 64 - 1 =
// 511.
TEST_F(GridTest, SizingAndCellIndex)
{
    RZFastFindGrid grid;
    EXPECT_EQ(RZFastFindGrid::mpFastFindGrid, &grid);
    EXPECT_TRUE(grid.SizeMap(10, 8));
    EXPECT_EQ(grid.GetColumns(), 10u);
    EXPECT_EQ(grid.GetRows(), 12u);
    EXPECT_EQ(grid.GetMapBox().GetBottomRight(), KWGeoPoint2D(639, 511));
    StartLevel(grid, 10, 8, 2);
    EXPECT_EQ(grid.GetTopLayer(), 2);
    // A layer has 10 x 12 = 120 cells, so layer 1, row 5, column 3 gives 120 + 50 + 3 = 173.
    EXPECT_EQ(grid.GetCellIndex(1, 5, 3), 173u);
    grid.Finalize();
    // Top layer 2 means three layers, 0 to 2, so there are 360 cells and 359 is the last index.
    EXPECT_NE(grid.GetCell(359), nullptr);
    const RZgridCell* pEmpty = grid.GetCell(173);
    EXPECT_EQ(pEmpty->mLines.mulCount + pEmpty->mPoints.mulCount + pEmpty->mSectors.mulCount +
                  pEmpty->mObstacles.mulCount + pEmpty->mMasks.mulCount,
              0u);
    // A cell without objects has a null item pointer, so readers must go by the count before they
    // follow it.
    EXPECT_EQ(pEmpty->mLines.mpItems, nullptr);
    EXPECT_EQ(pEmpty->mSectors.mpItems, nullptr);
}

TEST_F(GridTest, GridGoneClearsTheSingleton)
{
    { RZFastFindGrid grid; }
    EXPECT_EQ(RZFastFindGrid::mpFastFindGrid, nullptr);
}

TEST_F(GridTest, SectorsEnterTheCellsTheirPolygonMeets)
{
    RZFastFindGrid grid;
    StartLevel(grid, 10, 8, 1);
    // Box x -30..70, y 10..20: cells (0, 0) and (1, 0) are tested.
    RZSector* pWide = Rectangle(-30, 10, 70, 20);
    // The left edge at -30 is clamped to column 0 and the right edge at 70 falls in column 1, so
    // both cells of row 0 take the sector and column 2, which starts at 128, does not.
    grid.AddSector(pWide, 0, true);
    // A triangle whose box covers cell (1, 1) without meeting it.
    RZSector* pTriangle = new RZSector(0x8);
    for (const KWGeoPoint2D& v : {KWGeoPoint2D(0, 70), KWGeoPoint2D(60, 70), KWGeoPoint2D(0, 130)})
    {
        pTriangle->AddLast(v);
        pTriangle->mBoundingBox.Expand(v);
    }
    // The box spans y 70 to 130, which is rows 1 and 2 of column 0. The tip at (0, 130) reaches
    // just past the row border at 128, which is enough to enter row 2. The last argument is false,
    // so the sector enters cells but not the layer's own list.
    grid.AddSector(pTriangle, 0, false);
    // A sector without corners meets no cell. Its type 0x4000 puts it in the light table, which
    // the two sectors of type 0x8 do not enter.
    RZSector* pEmpty = new RZSector(0x4000);
    grid.AddSector(pEmpty, 0, true);
    grid.Finalize();
    EXPECT_EQ(Count(grid.GetCell(grid.GetCellIndex(0, 0, 0))), 1u);
    EXPECT_EQ(Count(grid.GetCell(grid.GetCellIndex(0, 0, 1))), 1u);
    EXPECT_EQ(Count(grid.GetCell(grid.GetCellIndex(0, 0, 2))), 0u);
    EXPECT_EQ(Count(grid.GetCell(grid.GetCellIndex(0, 1, 0))), 1u);
    EXPECT_EQ(Count(grid.GetCell(grid.GetCellIndex(0, 2, 0))), 1u);
    EXPECT_EQ(Count(grid.GetCell(grid.GetCellIndex(0, 2, 1))), 0u);  // beyond the hypotenuse
    // On the layer only when asked; the empty sector is in the tables only.
    EXPECT_EQ(grid.GetLayer(0)->mSectors.mulCount, 1u);
    EXPECT_EQ(grid.GetSectorTable().Get(pEmpty->mulId), pEmpty);
    ASSERT_EQ(grid.GetLightTable().Size(), 1);
    EXPECT_EQ(grid.GetLightTable().Get(0), pEmpty);
}

// Ids are steered through the global counter so that the higher id is registered first.
TEST_F(GridTest, SectorTableIsIndexedById)
{
    RZFastFindGrid grid;
    StartLevel(grid, 4, 4, 1);
    const uint32_t ulBase = gulNumberOfSectors;
    gulNumberOfSectors = ulBase + 7;
    RZSector* pSeven = Rectangle(0, 0, 10, 10);
    gulNumberOfSectors = ulBase + 3;
    RZSector* pThree = Rectangle(0, 0, 10, 10);
    grid.AddSector(pSeven, 0, true);
    // The table grows to the id plus one, here base + 8, and the ids skipped on the way read as
    // null.
    ASSERT_EQ(grid.GetSectorTable().GetSize(), ulBase + 8);
    EXPECT_EQ(grid.GetSectorTable().Get(ulBase + 3), nullptr);
    grid.AddSector(pThree, 0, true);
    EXPECT_EQ(grid.GetSectorTable().Get(ulBase + 3), pThree);
    EXPECT_EQ(grid.GetSectorTable().Get(ulBase + 7), pSeven);
    // Registering the lower id fills its gap and leaves the size as it was.
    EXPECT_EQ(grid.GetSectorTable().GetSize(), ulBase + 8);
}

TEST_F(GridTest, PointsEnterOneClampedCell)
{
    RZFastFindGrid grid;
    StartLevel(grid, 10, 8, 1);  // 10 columns, 12 rows
    // Each coordinate is divided by 64 and clamped to the map: 700 gives row 10, 64.0 starts
    // column 1 while 63.99 is still column 0, -5 goes to column 0, and 5000 ends in the last
    // column and row, 9 and 11.
    const struct
    {
        KWGeoPoint2D p;
        uint32_t ulColumn, ulRow;
    } cases[] = {{{-5, 700}, 0, 10}, {{64.0f, 3}, 1, 0}, {{63.99f, 3}, 0, 0}, {{5000, 5000}, 9, 11}};
    std::vector<RZPoint*> points;
    for (const auto& c : cases)
    {
        RZPoint* p = new RZPoint;
        p->x = c.p.x;
        p->y = c.p.y;
        grid.AddPoint(p, 0, true);
        points.push_back(p);
    }
    grid.Finalize();
    // The cell is searched for the very pointer that was registered, so another point in the same
    // cell does not count as a match.
    for (size_t ul = 0; ul < points.size(); ++ul)
    {
        const RZgridCell* pCell = grid.GetCell(grid.GetCellIndex(0, cases[ul].ulRow, cases[ul].ulColumn));
        bool bFound = false;
        for (uint32_t ulItem = 0; ulItem < pCell->mPoints.mulCount; ++ulItem)
            bFound = bFound || pCell->mPoints.mpItems[ulItem] == points[ul];
        EXPECT_TRUE(bFound) << ul;
    }
}

TEST_F(GridTest, ObjectsBeyondTheMapMeetTheEdgeCells)
{
    RZFastFindGrid grid;
    StartLevel(grid, 4, 4, 1);
    RZLine* pOutside = new RZLine;
    // The line lies wholly left of the map, so clamping puts it in column 0, row 0.
    pOutside->Create(KWGeoPoint2D(-50, 10), KWGeoPoint2D(-40, 20), nullptr);
    grid.AddLine(pOutside, 0, true);
    grid.Finalize();
    EXPECT_EQ(grid.GetCell(grid.GetCellIndex(0, 0, 0))->mLines.mulCount, 1u);
    KWListUnique<RZLine*> found;
    // The query box is clamped to the same edge cell, and the exact test then uses the real
    // coordinates, where the box does contain the line.
    grid.GetLines(found, 0, KWGeoBoundingBox2D(-60, 0, -30, 30), 0);
    EXPECT_EQ(found.Size(), 1);
}

TEST_F(GridTest, SightObstaclesLiveOnLayerZero)
{
    RZFastFindGrid grid;
    StartLevel(grid, 4, 4, 2);
    RZSightObstacle* pObstacle = new RZSightObstacle;
    for (const KWGeoPoint2D& v : {KWGeoPoint2D(10, 10), KWGeoPoint2D(20, 10), KWGeoPoint2D(20, 20)})
    {
        pObstacle->mPolygon.AddLast(v);
        pObstacle->mBox.Expand(v);
    }
    // Layer 5 is above the top layer 2, yet the obstacle is accepted and stored on layer 0, unlike
    // a point, for which such a layer is fatal.
    grid.AddObstacle(pObstacle, 5, true);
    // The obstacle can be read back by layer and position while the level is still loading, before
    // Finalize builds the cells.
    EXPECT_EQ(grid.GetObstacleTemp(0, 0), pObstacle);
    grid.Finalize();
    EXPECT_EQ(grid.GetLayer(0)->mObstacles.mulCount, 1u);
    EXPECT_EQ(grid.GetCell(grid.GetCellIndex(0, 0, 0))->mObstacles.mulCount, 1u);
    EXPECT_EQ(grid.GetCell(grid.GetCellIndex(1, 0, 0))->mObstacles.mulCount, 0u);
}

TEST_F(GridTest, RegistrationOutsideLoadingIsFatal)
{
    // Each statement runs in a child process that must end with exit code 255 and the given
    // message, so its grid never touches this process. Here SizeMap alone has not started a level.
    EXPECT_EXIT(
        {
            RZFastFindGrid grid;
            grid.SizeMap(4, 4);
            grid.AddLine(new RZLine, 0, true);
        },
        ::testing::ExitedWithCode(255), "VERBOTEN : A line registered while no level is loading");
    EXPECT_EXIT(
        {
            RZFastFindGrid grid;
            StartLevel(grid, 4, 4, 1);
            grid.AddPoint(new RZPoint, 2, true);
        },
        ::testing::ExitedWithCode(255), "VERBOTEN : A point registered on layer 2 above the top layer 1");
    // Finalize ends the loading, so a registration after it is refused just like one before the
    // start.
    EXPECT_EXIT(
        {
            RZFastFindGrid grid;
            StartLevel(grid, 4, 4, 1);
            grid.Finalize();
            grid.AddSector(Rectangle(0, 0, 5, 5), 0, true);
        },
        ::testing::ExitedWithCode(255), "VERBOTEN : A sector registered while no level is loading");
}

TEST_F(GridTest, MotionChunkBuildsAreasObstaclesWallsAndRecords)
{
    RZFastFindGrid grid;
    grid.SizeMap(10, 8);
    KWFile file;
    ASSERT_EQ(file.Open("motion.bin", KWFile::kModeRead), 0);
    // Read before the chunk is loaded, because the sectors built from it number themselves from
    // this counter on.
    const uint32_t ulFirstId = gulNumberOfSectors;
    grid.InitializeMotionObstaclesFromProtoStream(file, nullptr);
    EXPECT_EQ(file.Tell(), 141);  // the whole grid part, nothing more
    // The top layer is 2 although only layers 0 and 1 have motion records.
    EXPECT_EQ(grid.GetTopLayer(), 2);

    const KWArray<RZmotionLayer*>& moves = *RZLevelPathFinder::mlpListMoveLayers;
    ASSERT_EQ(moves.Size(), 2);
    ASSERT_EQ(moves.Get(0)->Size(), 2);
    ASSERT_EQ(moves.Get(1)->Size(), 1);
    ASSERT_EQ(RZLevelPathFinder::mlpListAlternativeMoveLayers->Get(0)->Size(), 2);
    const RZmotionArea* pRecord = moves.Get(0)->Get(0);
    EXPECT_EQ(pRecord->mpArea->mType, 0x43u);
    EXPECT_EQ(pRecord->mpArea->mulStateMask, 7u);
    EXPECT_EQ(pRecord->mpArea->muwLayer, 0);
    ASSERT_EQ(pRecord->marraySegments.Size(), 1);
    EXPECT_EQ(pRecord->marraySegments.Get(0).GetSecondPoint(), KWGeoPoint2D(3, 4));
    ASSERT_EQ(pRecord->mlistObstacles.Size(), 1);
    // The record lists its obstacles as a more general type, so a cast is needed to reach the
    // motion members.
    const RZSectorMotion* pObstacle = static_cast<const RZSectorMotion*>(pRecord->mlistObstacles.Get(0));
    EXPECT_EQ(pObstacle->mType, 0x42u);
    EXPECT_EQ(pObstacle->mulStateMask, 9u);
    const RZSectorMotionArea* pLift = moves.Get(0)->Get(1)->mpArea;
    // The type is 0x43 with bit 0x200 added, and the object itself must be an RZSectorLift, which
    // the dynamic cast confirms.
    EXPECT_EQ(pLift->mType, 0x243u);
    EXPECT_NE(dynamic_cast<const RZSectorLift*>(pLift), nullptr);
    EXPECT_EQ(moves.Get(1)->Get(0)->mpArea->muwLayer, 1);
    EXPECT_EQ(moves.Get(1)->Get(0)->marraySegments.Get(1).GetFirstPoint(), KWGeoPoint2D(-1, -2));

    // Sectors in file order, then the outer motion area at the end of the table.
    EXPECT_EQ(grid.GetSectorTable().Get(ulFirstId), pRecord->mpArea);
    // The outer motion area has no corners here. It is in the sector table but not among the three
    // sectors of layer 0 counted below, which are the area, its obstacle and the lift.
    EXPECT_EQ(grid.GetSectorTable().GetLast(), grid.GetOuterMotionArea());
    EXPECT_EQ(grid.GetOuterMotionArea()->Size(), 0u);
    grid.Finalize();
    // Layer 0: 4 walls of the area, 4 of its obstacle, 4 of the lift; the
    // obstacle's four corners are repulsive points, the rectangles' areas have none.
    EXPECT_EQ(grid.GetLayer(0)->mLines.mulCount, 12u);
    EXPECT_EQ(grid.GetLayer(0)->mPoints.mulCount, 4u);
    EXPECT_EQ(grid.GetLayer(0)->mSectors.mulCount, 3u);
    EXPECT_EQ(grid.GetLayer(1)->mLines.mulCount, 3u);
    EXPECT_EQ(grid.GetLayer(2)->mLines.mulCount, 0u);
}

// These points live in a table of their own, so they can be added and queried without sizing the
// map or starting a level.
TEST_F(GridTest, StaticRepulsivePoints)
{
    RZFastFindGrid grid;
    RZPointScript place;
    place.x = 30;
    place.y = 40;
    place.muwLayer = 1;
    const uint32_t ulSoldiersOnly = grid.AddStaticRepulsivePoint(&place, 2.0f, 8.0f, 0x2);
    const uint32_t ulAll = grid.AddStaticRepulsivePoint(&place, 2.0f, 8.0f, 0x7);
    EXPECT_EQ(ulAll, ulSoldiersOnly + 1);
    ASSERT_EQ(grid.GetStaticRepulsivePointTable().Size(), 2);
    // The outer radius is the sum of the two distances passed in, 2 + 8 = 10.
    EXPECT_EQ(grid.GetStaticRepulsivePointTable().Get(0).mfOuterRadius, 10.0f);

    const KWGeoBoundingBox2D box(0, 0, 100, 100);
    // The mask given at registration decides which kinds find a point: kind 20 passes both masks,
    // 12 and 4 pass one, 8 passes neither. The last case asks the wrong layer and finds nothing.
    const struct
    {
        uint16_t uwLayer;
        uint32_t ulKind;
        int32_t slCount;
    } cases[] = {{1, 20, 2}, {1, 12, 1}, {1, 4, 1}, {1, 8, 0}, {0, 20, 0}};
    for (const auto& c : cases)
    {
        KWList<RZRepulsivePoint*> found;
        // The call returns true even when no point is found, so callers must look at the list, not
        // at the result.
        EXPECT_TRUE(grid.GetStaticRepulsivePoints(found, c.uwLayer, box, c.ulKind));
        EXPECT_EQ(found.Size(), c.slCount) << c.ulKind;
    }
    KWList<RZRepulsivePoint*> outside;
    // The point at (30, 40) with radius 10 reaches only to x 40, short of this box, which starts
    // at 50.
    grid.GetStaticRepulsivePoints(outside, 1, KWGeoBoundingBox2D(50, 50, 60, 60), 20);
    EXPECT_EQ(outside.Size(), 0);

    ::testing::internal::CaptureStderr();
    // An id that was never handed out is reported on the error stream and leaves the table
    // unchanged.
    grid.DeleteStaticRepulsivePoint(ulAll + 100);
    const std::string strReport = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(strReport.find("ACHTUNG : Trying to delete inexisting static repulsive point (ID : "), std::string::npos);
    EXPECT_EQ(grid.GetStaticRepulsivePointTable().Size(), 2);
    grid.DeleteStaticRepulsivePoint(ulSoldiersOnly);
    ASSERT_EQ(grid.GetStaticRepulsivePointTable().Size(), 1);
    // The remaining point moves to index 0 but keeps its id, so ids stay valid across deletions
    // while positions do not.
    EXPECT_EQ(grid.GetStaticRepulsivePointTable().Get(0).mulId, ulAll);
}
