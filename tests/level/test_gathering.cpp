// The gathering queries: their own rules, and on seeded random levels the
// same answers as the brute-force oracle.
#include <gtest/gtest.h>

#include "LevelRandomLevel.h"
#include "RZLocation.h"
#include "RZSectorMotion.h"
#include "TwAllocationCounter.h"

using namespace level_test;

namespace
{
using GatheringTest = LevelGridTest;

// The line gets its points and type before AddLine, and the same pointer comes back. Tests can
// compare it with query results or set mbActive and mpSector on it before they call Finalize.
RZLine* MakeLine(RZFastFindGrid& grid, KWGeoPoint2D a, KWGeoPoint2D b, RZtypeLine type, uint16_t uwLayer = 0)
{
    RZLine* p = new RZLine;
    p->Set(a, b);
    p->mType = type;
    grid.AddLine(p, uwLayer, true);
    return p;
}

// Vertices go top left, top right, bottom right, bottom left, and mBoundingBox grows with each
// one, so outline and box agree before AddSector. MakeSquare(grid, 20, 20, 40, ...) covers 20 to
// 60 on both axes.
RZSector* MakeSquare(RZFastFindGrid& grid, float fL, float fT, float fSize, RZtypeSector type, uint16_t uwLayer = 0)
{
    RZSector* p = new RZSector(type);
    for (const KWGeoPoint2D& v : {KWGeoPoint2D(fL, fT), KWGeoPoint2D(fL + fSize, fT), KWGeoPoint2D(fL + fSize, fT + fSize),
                                  KWGeoPoint2D(fL, fT + fSize)})
    {
        p->AddLast(v);
        p->mBoundingBox.Expand(v);
    }
    grid.AddSector(p, uwLayer, true);
    return p;
}
}  // namespace

TEST_F(GatheringTest, LinesComeOnceInFirstMetOrderAndKeepWhatWasThere)
{
    RZFastFindGrid grid;
    StartLevel(grid, 6, 6, 1);
    RZLine* pLong = MakeLine(grid, KWGeoPoint2D(10, 10), KWGeoPoint2D(180, 10), 0x83);  // three cells
    RZLine* pPlain = MakeLine(grid, KWGeoPoint2D(20, 30), KWGeoPoint2D(30, 30), 0x2);
    RZLine* pWall = MakeLine(grid, KWGeoPoint2D(20, 40), KWGeoPoint2D(30, 40), 0x82);
    RZLine* pOff = MakeLine(grid, KWGeoPoint2D(40, 60), KWGeoPoint2D(50, 60), 0x82);
    pOff->mbActive = false;
    RZLine* pFar = MakeLine(grid, KWGeoPoint2D(300, 300), KWGeoPoint2D(310, 300), 0x82);
    grid.Finalize();

    KWListUnique<RZLine*> lines;
    // A line must carry all bits of the filter: 0x83 and 0x82 contain 0x82, while 0x2 lacks 0x80
    // and drops out. The long line touches several cells of this box but must be listed once.
    grid.GetLines(lines, 0, KWGeoBoundingBox2D(0, 0, 200, 50), 0x82);
    ASSERT_EQ(lines.Size(), 2);
    EXPECT_EQ(lines.Get(0), pLong);
    EXPECT_EQ(lines.Get(1), pWall);

    KWListUnique<RZLine*> all;
    // Filter 0 asks for no bits, so pPlain joins the long line and the wall.
    grid.GetLines(all, 0, KWGeoBoundingBox2D(0, 0, 200, 50), 0);
    EXPECT_EQ(all.Size(), 3);  // the inactive line never

    // An entry already in the list is neither tested nor removed.
    KWListUnique<RZLine*> seeded;
    seeded.InsertLast(pFar);
    // Bit 0x2 is set in 0x83, 0x2 and 0x82, so three lines join the seeded one and the size
    // becomes four.
    grid.GetLines(seeded, 0, KWGeoBoundingBox2D(0, 0, 40, 50), 0x2);
    ASSERT_EQ(seeded.Size(), 4);
    EXPECT_EQ(seeded.Get(0), pFar);  // misses the box, stays first
    EXPECT_EQ(seeded.Get(1), pLong);
    EXPECT_EQ(seeded.Get(2), pPlain);
    EXPECT_EQ(seeded.Get(3), pWall);
}

TEST_F(GatheringTest, CrossedLinesIgnoreStepsStartingOnThem)
{
    RZFastFindGrid grid;
    StartLevel(grid, 4, 4, 1);
    RZLine* pEdge = MakeLine(grid, KWGeoPoint2D(10, 50), KWGeoPoint2D(100, 50), 0x8);
    grid.Finalize();
    KWListUnique<RZLine*> crossed;
    // The step goes from y 40 to y 60 at x 50 and so passes through the edge at y 50.
    grid.GetLinesCrossed(crossed, 0, KWGeoSegment2D(KWGeoPoint2D(50, 40), KWGeoPoint2D(50, 60)), 0x8);
    ASSERT_EQ(crossed.Size(), 1);
    EXPECT_EQ(crossed.Get(0), pEdge);
    KWListUnique<RZLine*> none;
    // This step starts at y 50, exactly on the edge, and must report nothing although it leaves
    // the line downwards. It needs its own list because a query keeps the entries it finds there.
    grid.GetLinesCrossed(none, 0, KWGeoSegment2D(KWGeoPoint2D(50, 50), KWGeoPoint2D(50, 60)), 0x8);
    EXPECT_EQ(none.Size(), 0);
}

TEST_F(GatheringTest, SectorsUnderAPoint)
{
    RZFastFindGrid grid;
    StartLevel(grid, 4, 4, 2);
    RZSector* pZone = MakeSquare(grid, 0, 0, 40, 0x8);
    RZSector* pArea = MakeSquare(grid, 20, 20, 40, 0x43);
    // Same place and type as pZone but on layer 1. A query that mixed up the layers would return
    // two sectors for the point (10, 10) instead of one.
    MakeSquare(grid, 0, 0, 40, 0x8, 1);
    grid.Finalize();
    // The zone covers 0 to 40 and the area 20 to 60, so (30, 30) lies in both, and filter 0x3
    // leaves only the 0x43 area. At (45, 10) x fits the area but y does not, so nothing is found.
    // Layers 7, 0x8000 and 0xFFFF do not exist in this two-layer level and must give an empty
    // list, as must a point at x -1.
    const struct
    {
        KWGeoPoint2D p;
        uint16_t uwLayer;
        RZtypeSector filter;
        int32_t slCount;
    } cases[] = {
        {{10, 10}, 0, 0x8, 1}, {{30, 30}, 0, 0, 2},     {{30, 30}, 0, 0x3, 1}, {{40, 10}, 0, 0x8, 1},  // on the edge
        {{-1, 10}, 0, 0, 0},   {{10, 10}, 0xFFFF, 0, 0}, {{10, 10}, 0x8000, 0, 0}, {{10, 10}, 1, 0x8, 1},
        {{45, 10}, 0, 0, 0},   {{10, 10}, 7, 0, 0},
    };
    for (const auto& c : cases)
    {
        KWListUnique<RZSector*> found;
        grid.GetSectors(found, c.uwLayer, c.p, c.filter);
        EXPECT_EQ(found.Size(), c.slCount) << c.p.x << "," << c.p.y << " layer " << c.uwLayer;
    }
    KWListUnique<RZSector*> both;
    grid.GetSectors(both, 0, KWGeoPoint2D(30, 30), 0);
    EXPECT_EQ(both.Get(0), pZone);
    EXPECT_EQ(both.Get(1), pArea);
    // The flag is changed after Finalize and must take effect at the next query without rebuilding
    // the grid, which leaves only pZone under the point.
    pArea->mbActive = false;
    KWListUnique<RZSector*> after;
    grid.GetSectors(after, 0, KWGeoPoint2D(30, 30), 0);
    EXPECT_EQ(after.Size(), 1);
}

TEST_F(GatheringTest, RegionsLeavingTheMapAreClamped)
{
    RZFastFindGrid grid;
    StartLevel(grid, 4, 4, 1);
    RZSector* pCorner = MakeSquare(grid, 240, 440, 10, 0x8);  // the last cell of the last row
    RZLine* pLine = MakeLine(grid, KWGeoPoint2D(10, 10), KWGeoPoint2D(20, 20), 0x8);
    // Both lines name pCorner as their sector, so the pointer cannot explain why GetSectorLines
    // returns one and not the other. The choice rests on the cells alone.
    pLine->mpSector = pCorner;
    RZLine* pOther = MakeLine(grid, KWGeoPoint2D(245, 445), KWGeoPoint2D(248, 448), 0x8);
    pOther->mpSector = pCorner;
    grid.Finalize();
    KWListUnique<RZSector*> sectors;
    grid.GetSectors(sectors, 0, KWGeoBoundingBox2D(200, 400, 90000, 90000), 0);
    ASSERT_EQ(sectors.Size(), 1);
    EXPECT_EQ(sectors.Get(0), pCorner);
    KWListUnique<RZSector*> far;
    // This region lies wholly beyond the top left of the map. Even when clamped to the edge it
    // must stay empty, since the only sector sits at the opposite corner.
    grid.GetSectors(far, 0, KWGeoBoundingBox2D(-9000, -9000, -8000, -8000), 0);
    EXPECT_EQ(far.Size(), 0);
    // Huge coordinates convert without overflow.
    KWListUnique<RZSector*> huge;
    // 3e38 is close to the largest float and far outside any 32-bit integer. Converting such a
    // value directly is undefined in C++, so the coordinates have to be limited before they become
    // cell numbers.
    grid.GetSectors(huge, 0, KWGeoBoundingBox2D(-3e38f, -3e38f, 3e38f, 3e38f), 0);
    EXPECT_EQ(huge.Size(), 1);
    KWListUnique<RZLine*> lines;
    grid.GetSectorLines(lines, 0, pCorner);
    ASSERT_EQ(lines.Size(), 1);  // only the lines of the sector's own cells
    EXPECT_EQ(lines.Get(0), pOther);
}

TEST_F(GatheringTest, ObstaclesAndTheMovingScenery)
{
    // The engine is never handed to the grid, yet the queries below report the obstacles of the
    // mobiles listed in it.
    MobileEngine engine;
    RZFastFindGrid grid;
    StartLevel(grid, 4, 4, 1);
    RZSightObstacle* pWall = new RZSightObstacle(0x3);
    RZSightObstacle* pPlane = new RZSightObstacle(0x4);
    for (RZSightObstacle* p : {pWall, pPlane})
    {
        for (const KWGeoPoint2D& v : {KWGeoPoint2D(10, 10), KWGeoPoint2D(30, 10), KWGeoPoint2D(30, 30)})
        {
            // The obstacle queries are compared by mBox in the random test, so the box has to grow
            // together with the polygon. Here it becomes 10 to 30 on both axes.
            p->mPolygon.AddLast(v);
            p->mBox.Expand(v);
        }
        grid.AddObstacle(p, 0, true);
    }
    grid.Finalize();
    FakeMobile car;
    car.mBox = KWGeoBoundingBox2D(50, 50, 90, 90);
    RZSightObstacle carBody(0x0);  // no bits: added whatever its type
    // The body is reported below even while inactive, so this flag does not keep a mobile's
    // obstacle out of the answer.
    carBody.mbActive = false;
    carBody.mBox = KWGeoBoundingBox2D(55, 55, 85, 85);
    car.mlistObstacles.InsertLast(&carBody);
    // The car is listed after Finalize and its body is never added to the grid, so the queries
    // must look up moving obstacles when they are called.
    engine.mlistMobiles.InsertLast(&car);

    const KWGeoBoundingBox2D box(0, 0, 100, 100);
    KWListUnique<RZSightObstacle*> sight, planes, cars;
    // Bit 0x2 matches the wall's 0x3 and also brings in the moving obstacles. The next query, with
    // 0x4, finds the plane but no car body.
    grid.GetObstacles(sight, 0, box, 0x2);
    EXPECT_EQ(AsSet(sight), (std::set<RZSightObstacle*>{pWall, &carBody}));
    grid.GetObstacles(planes, 0, box, 0x4);
    EXPECT_EQ(AsSet(planes), (std::set<RZSightObstacle*>{pPlane}));
    // The segment runs down x 60, past the wall's box that ends at 30 and through the car body at
    // 55 to 85. It shows that bit 0x1 brings in moving obstacles too.
    grid.GetObstacles(cars, 0, KWGeoSegment2D(KWGeoPoint2D(60, 0), KWGeoPoint2D(60, 100)), 0x1);
    EXPECT_EQ(AsSet(cars), (std::set<RZSightObstacle*>{&carBody}));
    // The layer is read from the mobile at query time, so moving the car to layer 1 hides it from
    // layer 0 at once. The wall matches 0x2 but does not appear either, because GetMobileObstacles
    // returns only moving ones.
    car.muwLayer = 1;
    KWListUnique<RZSightObstacle*> otherLayer;
    grid.GetMobileObstacles(otherLayer, 0, box, 0x2);
    EXPECT_EQ(otherLayer.Size(), 0);
}

TEST_F(GatheringTest, MobileRepulsiveObjectsListEachElementOnce)
{
    MobileEngine engine;
    RZFastFindGrid grid;
    StartLevel(grid, 4, 4, 1);
    grid.Finalize();
    FakeMobile crate, far;
    crate.mBox = KWGeoBoundingBox2D(0, 0, 50, 50);
    far.mBox = KWGeoBoundingBox2D(500, 500, 550, 550);
    RZRepulsiveLine side;
    side.Set(KWGeoPoint2D(10, 10), KWGeoPoint2D(40, 10));
    RZRepulsivePoint corner, outside;
    corner.x = 10;
    corner.y = 10;
    outside.x = 45;
    outside.y = 45;
    crate.mlistLines.InsertLast(&side);
    crate.mlistPoints.InsertLast(&corner);
    crate.mlistPoints.InsertLast(&outside);
    // The shared corner lies inside the query box, but the far mobile's own box starts at 500, so
    // that mobile must not be listed as an element.
    far.mlistPoints.InsertLast(&corner);
    engine.mlistMobiles.InsertLast(&crate);
    engine.mlistMobiles.InsertLast(&far);

    KWList<RZLevelMobile*> elements;
    KWList<RZRepulsivePoint*> points;
    KWList<RZRepulsiveLine*> lines;
    // The crate supplies both a point and a line but counts as one element. The point at (45, 45)
    // is left out although the crate's box meets the query, so points are tested one by one.
    EXPECT_TRUE(grid.GetMobileRepulsiveObjects(elements, points, lines, 0, KWGeoBoundingBox2D(0, 0, 20, 20)));
    EXPECT_EQ(elements.Size(), 1);
    EXPECT_EQ(points.Size(), 1);
    EXPECT_EQ(lines.Size(), 1);
    // No mobile box reaches 200 to 220, so the result is false. The lists are the ones filled
    // above, so the return value must speak for this call and not for their earlier contents.
    EXPECT_FALSE(grid.GetMobileRepulsiveObjects(elements, points, lines, 0, KWGeoBoundingBox2D(200, 200, 220, 220)));

    KWListUnique<RZPoint*> gathered;
    grid.GetPoints(gathered, 0, KWGeoBoundingBox2D(0, 0, 20, 20), 0x2);  // bit 0x2 adds the moving corners
    EXPECT_EQ(gathered.Size(), 1);
    KWListUnique<RZPoint*> plain;
    grid.GetPoints(plain, 0, KWGeoBoundingBox2D(0, 0, 20, 20), 0x40);
    EXPECT_EQ(plain.Size(), 0);
}

TEST_F(GatheringTest, MaskMembersUseTheirFixedFilters)
{
    RZFastFindGrid grid;
    StartLevel(grid, 4, 4, 1);
    RZMask* pBoxOnly = new RZMask;
    pBoxOnly->mType = 0x4;
    pBoxOnly->mBox = KWGeoBoundingBox2D(0, 0, 50, 50);
    RZMask* pCharacter = new RZMask;
    pCharacter->mType = 0x1;
    pCharacter->mBox = KWGeoBoundingBox2D(0, 0, 50, 50);
    // The outline is a level line at y 40 from x 0 to 50. A foot point at y 30 gets the mask and
    // one at y 45 does not, which is what the two character queries below check.
    pCharacter->mCharacterOutline.AddLast(KWGeoPoint2D(0, 40));
    pCharacter->mCharacterOutline.AddLast(KWGeoPoint2D(50, 40));
    grid.AddMask(pBoxOnly, 0, true);
    grid.AddMask(pCharacter, 0, true);
    grid.Finalize();
    const KWGeoBoundingBox2D box(10, 10, 30, 30);
    KWListUnique<RZMask*> boxes, characters, missed, centre;
    // The mask queries take no filter argument. This one picks type 0x4 and the character query
    // picks 0x1, so each returns a different mask for the same box.
    grid.GetMasksAppliedToBox(boxes, 0, box);
    EXPECT_EQ(AsSet(boxes), (std::set<RZMask*>{pBoxOnly}));
    grid.GetMasksAppliedToCharacter(characters, 0, box, KWGeoPoint2D(20, 30));
    EXPECT_EQ(AsSet(characters), (std::set<RZMask*>{pCharacter}));
    grid.GetMasksAppliedToCharacter(missed, 0, box, KWGeoPoint2D(20, 45));
    EXPECT_EQ(missed.Size(), 0);
    grid.GetMasksAppliedToBoxCenter(centre, 0, box);
    EXPECT_EQ(centre.Size(), 1);
}

TEST_F(GatheringTest, PositionTo3DFollowsTheProjectionArea)
{
    // The grid is never started or finalized here. PositionToPoint3D gets the terrace through the
    // location's motion area, not from the grid's cells.
    RZFastFindGrid grid;
    RZSectorMotionArea area;
    RZSightObstacle terrace(0x4);
    RZSectorPlane plane;
    for (const KWGeoPoint2D& v : {KWGeoPoint2D(0, 0), KWGeoPoint2D(100, 0), KWGeoPoint2D(100, 100), KWGeoPoint2D(0, 100)})
    {
        plane.AddLast(v);
        plane.mBoundingBox.Expand(v);
        terrace.mBox.Expand(v);
    }
    terrace.mpSectorPlane = &plane;
    // All three points have z 30, so the top is level and the height is 30 wherever the position
    // lies on it.
    terrace.SetTopPlane(KWGeoPoint3D(0, 0, 30), KWGeoPoint3D(10, 0, 30), KWGeoPoint3D(0, 10, 30));
    area.marrayProjectionAreas.InsertLast(&terrace);
    // The position (40, 50) is on the terrace, so z is 30 and y becomes 50 + 30 = 80, while x
    // stays 40.
    const KWGeoPoint3D on = grid.PositionToPoint3D(RZLocation(KWGeoPoint2D(40, 50), 0, &area));
    EXPECT_EQ(on.x, 40.0f);
    EXPECT_EQ(on.y, 80.0f);
    EXPECT_EQ(on.z, 30.0f);
    // At x 140 the position is outside the 0 to 100 square, so there is no height and y stays 50.
    // The null area further down must likewise give height 0.
    const KWGeoPoint3D off = grid.PositionToPoint3D(RZLocation(KWGeoPoint2D(140, 50), 0, &area));
    EXPECT_EQ(off.z, 0.0f);
    EXPECT_EQ(off.y, 50.0f);
    const KWGeoPoint3D none = grid.PositionToPoint3D(RZLocation(KWGeoPoint2D(40, 50), 0, nullptr));
    EXPECT_EQ(none.z, 0.0f);
}

TEST_F(GatheringTest, QueriesAllocateOnlyTheirResults)
{
    RZFastFindGrid grid;
    RandomLevel level(5);
    level.Make(grid);
    KWListUnique<RZLine*> lines;
    KWListUnique<RZSector*> sectors;
    KWListUnique<RZSightObstacle*> obstacles;
    uint64_t ullResults = 0, ullAllocations = 0;
    for (int i = 0; i < 200; ++i)
    {
        const KWGeoBoundingBox2D box = level.Box();
        const KWGeoSegment2D segment = level.Segment();
        const KWGeoPoint2D point(level.Coordinate(), level.Row());
        // The lists are emptied before the scope opens. Entries left from an earlier round would
        // be counted as results again without needing new nodes, and the comparison after the loop
        // would no longer hold.
        lines.Clear();
        sectors.Clear();
        obstacles.Clear();
        // The walls near a footprint: every candidate of these cells passes the filter test, the
        // exact test may drop some; only list nodes are allocated, at most one per candidate.
        tw_test::AllocationScope scope;
        grid.GetLines(lines, 0, box, 0x82);
        // This goes into the same list as the layer 0 query, so lines.size() covers both calls.
        grid.GetLines(lines, 1, segment, 0x2);
        grid.GetSectors(sectors, 0, point, 0);
        grid.GetObstacles(obstacles, 0, segment, 0x4);
        ullAllocations += scope.Count();
        ullResults += lines.size() + sectors.size() + obstacles.size();
    }
    // Nodes of entries that the exact test dropped are the only extra ones.
    EXPECT_GE(ullAllocations, ullResults);
    lines.Clear();
    tw_test::AllocationScope empty;
    // With no line passing the filter, no node is needed, so a count of zero shows that the query
    // itself allocates no working memory.
    grid.GetLines(lines, 0, KWGeoBoundingBox2D(5000, 5000, 5001, 5001), 0x400);  // edge cell, filter no line has
    EXPECT_EQ(empty.Count(), 0u);
}

TEST_F(GatheringTest, RandomLevelsAnswerLikeTheOracle)
{
    for (uint32_t ulSeed = 1; ulSeed <= 6; ++ulSeed)
    {
        SCOPED_TRACE(ulSeed);
        RZResetLevelCounters();
        RZFastFindGrid grid;
        RandomLevel level(ulSeed);
        level.Make(grid);
        const uint32_t ulColumns = grid.GetColumns(), ulRows = grid.GetRows();
        // Points are judged by cell, not by exact position: one just outside the box still counts
        // if it falls in a cell the box touches. Both sides go through OracleCell.
        auto inRange = [&](const KWGeoBoundingBox2D& q, const KWGeoPoint2D& p) {
            const uint32_t c = OracleCell(p.x, ulColumns), r = OracleCell(p.y, ulRows);
            return OracleCell(q.GetTopLeft().x, ulColumns) <= c && c <= OracleCell(q.GetBottomRight().x, ulColumns) &&
                   OracleCell(q.GetTopLeft().y, ulRows) <= r && r <= OracleCell(q.GetBottomRight().y, ulRows);
        };
        // Two cell ranges meet when each starts no later than the other ends, on both axes.
        // Columns 1 to 2 and 2 to 4 meet, since 1 <= 4 and 2 <= 2.
        auto rangesMeet = [&](const KWGeoBoundingBox2D& a, const KWGeoBoundingBox2D& b) {
            return OracleCell(a.GetTopLeft().x, ulColumns) <= OracleCell(b.GetBottomRight().x, ulColumns) &&
                   OracleCell(b.GetTopLeft().x, ulColumns) <= OracleCell(a.GetBottomRight().x, ulColumns) &&
                   OracleCell(a.GetTopLeft().y, ulRows) <= OracleCell(b.GetBottomRight().y, ulRows) &&
                   OracleCell(b.GetTopLeft().y, ulRows) <= OracleCell(a.GetBottomRight().y, ulRows);
        };
        const RZtypeLine lineFilters[] = {0, 0x2, 0x82, 0x83, 0x8};
        const RZtypeSector sectorFilters[] = {0, 0x3, 0x8};
        const RZsightObstacleType obstacleFilters[] = {0x4, 0x1, 0x6};
        int32_t slNonEmpty = 0;
        for (int i = 0; i < 400; ++i)
        {
            const uint16_t uwLayer = static_cast<uint16_t>(i % RandomLevel::kLayers);
            // Box, segment and point are drawn from the seeded level in this order. Adding or
            // moving a draw changes the later queries for the same seed.
            const KWGeoBoundingBox2D box = level.Box();
            const KWGeoSegment2D segment = level.Segment();
            const KWGeoPoint2D point(level.Coordinate(), level.Row());
            const RZtypeLine lineFilter = lineFilters[i % 5];

            std::set<RZLine*> boxLines, segmentLines, crossed;
            // The oracle walks every line of the layer and uses the line's own geometry tests,
            // without any cells. A difference therefore points at how the grid picks its
            // candidates or filters them.
            for (RZLine* p : level.mLines[uwLayer])
            {
                if (!p->Matches(lineFilter))
                    continue;
                if (p->IsIntersecting(box))
                    boxLines.insert(p);
                if (p->IsIntersecting(segment))
                    segmentLines.insert(p);
                if (p->IsCrossed(segment))
                    crossed.insert(p);
            }
            KWListUnique<RZLine*> a, b, c;
            grid.GetLines(a, uwLayer, box, lineFilter);
            grid.GetLines(b, uwLayer, segment, lineFilter);
            grid.GetLinesCrossed(c, uwLayer, segment, lineFilter);
            ASSERT_EQ(AsSet(a), boxLines) << i;
            ASSERT_EQ(AsSet(b), segmentLines) << i;
            ASSERT_EQ(AsSet(c), crossed) << i;
            // Counts the queries whose box met at least one line. Without it the comparisons could
            // all pass on empty sets.
            slNonEmpty += !boxLines.empty();

            const RZtypeSector sectorFilter = sectorFilters[i % 3];
            std::set<RZSector*> underPoint, boxRectangles;
            // A point off the grid has no sector, even if a polygon contains it. The lower limit
            // is -1 because converting -0.5 to an integer drops the fraction and gives cell 0. The
            // upper limit is exclusive: with 4 columns, x 256 is already outside.
            const bool bPointOnGrid = point.x > -1.0f && point.y > -1.0f && point.x < ulColumns * 64.0f &&
                                      point.y < ulRows * 64.0f;
            for (RZSector* p : level.mSectors[uwLayer])
            {
                if (!p->Matches(sectorFilter))
                    continue;
                if (bPointOnGrid && p->IsInside(point))
                    underPoint.insert(p);
                // For a box query a sector counts when the cell ranges meet, without an exact
                // test. Only four-cornered sectors are compared, because the bounding box of
                // another shape can cover cells that the shape itself never touches.
                if (p->Size() == 4 && rangesMeet(box, p->mBoundingBox))
                    boxRectangles.insert(p);
            }
            KWListUnique<RZSector*> d, e;
            grid.GetSectors(d, uwLayer, point, sectorFilter);
            grid.GetSectors(e, uwLayer, box, sectorFilter);
            ASSERT_EQ(AsSet(d), underPoint) << i;
            std::set<RZSector*> gotRectangles;
            // The grid may also return sectors of other shapes. They are removed here so that both
            // sets hold the same kind.
            for (RZSector* p : AsSet(e))
                if (p->Size() == 4)
                    gotRectangles.insert(p);
            ASSERT_EQ(gotRectangles, boxRectangles) << i;

            std::set<RZPoint*> boxPoints;
            for (RZPoint* p : level.mPoints[uwLayer])
                if (p->Matches(0x4) && inRange(box, *p))
                    boxPoints.insert(p);
            KWListUnique<RZPoint*> f;
            grid.GetPoints(f, uwLayer, box, 0x4);
            ASSERT_EQ(AsSet(f), boxPoints) << i;

            const RZsightObstacleType obstacleFilter = obstacleFilters[i % 3];
            std::set<RZSightObstacle*> boxObstacles, segmentObstacles;
            // The obstacles are not kept per layer in the random level, so both queries below
            // always ask for layer 0, whatever uwLayer is.
            for (RZSightObstacle* p : level.mObstacles)
            {
                if (!p->Matches(obstacleFilter))
                    continue;
                if (p->mBox.IsIntersecting(box))
                    boxObstacles.insert(p);
                if (p->mBox.IsIntersecting(segment))
                    segmentObstacles.insert(p);
            }
            KWListUnique<RZSightObstacle*> g, h;
            grid.GetObstacles(g, 0, box, obstacleFilter);
            grid.GetObstacles(h, 0, segment, obstacleFilter);
            ASSERT_EQ(AsSet(g), boxObstacles) << i;
            ASSERT_EQ(AsSet(h), segmentObstacles) << i;

            std::set<RZMask*> boxMasks, characterMasks;
            // The oracle and the character query must use the same foot point, so it is computed
            // once from the box.
            const KWGeoPoint2D foot = box.GetCenter();
            for (RZMask* p : level.mMasks[uwLayer])
            {
                if (p->Matches(0x4) && p->mBox.IsIntersecting(box))
                    boxMasks.insert(p);
                // A character mask needs all three: the type bit, a box that meets the query, and
                // a foot point on the right side of the outline.
                if (p->Matches(0x1) && p->mBox.IsIntersecting(box) && p->IsAppliedToPointCharacter(foot))
                    characterMasks.insert(p);
            }
            KWListUnique<RZMask*> m, n;
            grid.GetMasksAppliedToBox(m, uwLayer, box);
            grid.GetMasksAppliedToCharacter(n, uwLayer, box, foot);
            ASSERT_EQ(AsSet(m), boxMasks) << i;
            ASSERT_EQ(AsSet(n), characterMasks) << i;
        }
        // More than 40 of the 400 box queries must have met a line, checked separately for each
        // seed.
        EXPECT_GT(slNonEmpty, 40);  // the queries do meet the level
    }
}
