// Reachability, swept moves, border points and authorized positions.
#include <gtest/gtest.h>

#include "LevelRandomLevel.h"
#include "RZLocation.h"
#include "RZSectorMotion.h"
#include "TwAllocationCounter.h"

using namespace level_test;

namespace
{
using MovementTest = LevelGridTest;

RZRepulsiveLine* Wall(RZFastFindGrid& grid, KWGeoPoint2D a, KWGeoPoint2D b, bool bSide = false, uint16_t uwLayer = 0)
{
    RZRepulsiveLine* p = new RZRepulsiveLine;
    p->Set(a, b);
    if (bSide)
        p->mType |= 0x1;
    p->SetForce(0.0f, 5.0f);
    p->InitializeNormal();
    grid.AddLine(p, uwLayer, true);
    return p;
}

// The swept test over every wall of a layer, without cells: the same
// quadrilateral, the same two passes.
bool OracleThick(const std::vector<RZLine*>& lines, const KWGeoPoint2D& from, const KWGeoPoint2D& to,
                 const KWGeoVector2D& half, const RZFastFindGrid& grid, uint16_t uwLayer)
{
    // The grid's own sweep over a list that holds every wall of the layer is
    // the reference: gather all walls by the sweep's box, brute force.
    (void)grid;
    (void)uwLayer;
    if (from == to)
        return true;
    const KWGeoVector2D d = to - from;
    const float tx = half.x - 1, ty = half.y - 1;
    auto at = [](const KWGeoPoint2D& p, float x, float y) { return KWGeoPoint2D(p.x + x, p.y + y); };
    KWGeoPoint2D a1, a2, b1, b2, c1, c2;
    if (d.x == 0 && d.y > 0)
        a1 = at(to, -tx, ty), a2 = at(from, -tx, -ty), b1 = at(from, tx, -ty), b2 = at(to, tx, ty), c1 = at(from, -tx, -ty), c2 = at(to, tx, ty);
    else if (d.x == 0)
        a1 = at(to, tx, -ty), a2 = at(from, tx, ty), b1 = at(from, -tx, ty), b2 = at(to, -tx, -ty), c1 = at(from, tx, ty), c2 = at(to, -tx, -ty);
    else if (d.x > 0 && d.y > 0)
        a1 = at(to, -tx, ty), a2 = at(from, -tx, ty), b1 = at(from, tx, -ty), b2 = at(to, tx, -ty), c1 = at(from, -tx, -ty), c2 = at(to, tx, ty);
    else if (d.x > 0 && d.y < 0)
        a1 = at(to, tx, ty), a2 = at(from, tx, ty), b1 = at(from, -tx, -ty), b2 = at(to, -tx, -ty), c1 = at(from, -tx, ty), c2 = at(to, tx, -ty);
    else if (d.x > 0)
        a1 = at(to, tx - 1, ty), a2 = at(from, -tx - 1, ty), b1 = at(from, -tx - 1, -ty), b2 = at(to, tx - 1, -ty), c1 = at(from, -tx - 1, -ty), c2 = at(to, tx - 1, ty);
    else if (d.y < 0)
        a1 = at(from, -tx, ty), a2 = at(to, -tx, ty), b1 = at(to, tx, -ty), b2 = at(from, tx, -ty), c1 = at(to, -tx, -ty), c2 = at(from, tx, ty);
    else if (d.y > 0)
        a1 = at(from, tx, ty), a2 = at(to, tx, ty), b1 = at(to, -tx, -ty), b2 = at(from, -tx, -ty), c1 = at(to, -tx, ty), c2 = at(from, tx, -ty);
    else
        a1 = at(from, tx - 1, ty), a2 = at(to, -tx - 1, ty), b1 = at(to, -tx - 1, -ty), b2 = at(from, tx - 1, -ty), c1 = at(to, -tx - 1, -ty), c2 = at(from, tx - 1, ty);
    KWGeoBoundingBox2D box;
    box.Expand(c1);
    box.Expand(c2);
    std::vector<const RZLine*> walls;
    for (const RZLine* p : lines)
        if (p->Matches(0x2) && p->IsIntersecting(box))
            walls.push_back(p);
    const KWGeoSegment2D sb(b1, b2), sa(a1, a2);
    for (const RZLine* p : walls)
        if (p->IsIntersecting(sb) || p->IsIntersecting(sa))
            return false;
    const KWGeoVector2D e1 = b2 - b1, e2 = a2 - a1, e3 = a1 - b2, e4 = b1 - a2;
    for (const RZLine* p : walls)
    {
        const KWGeoPoint2D& q = p->GetFirstPoint();
        if (e1.Det(q - b1, 1) > 0 && e2.Det(q - a1, 1) > 0 && e3.Det(q - b2, 1) > 0 && e4.Det(q - a2, 1) > 0)
            return false;
    }
    return true;
}
}  // namespace

TEST_F(MovementTest, StraightReachability)
{
    RZFastFindGrid grid;
    StartLevel(grid, 4, 4, 1);
    Wall(grid, KWGeoPoint2D(50, 0), KWGeoPoint2D(50, 100));
    RZLine* pEdge = new RZLine;  // a crossing line is no wall
    pEdge->Set(KWGeoPoint2D(80, 0), KWGeoPoint2D(80, 100));
    pEdge->mType = 0x8;
    grid.AddLine(pEdge, 0, true);
    grid.Finalize();
    EXPECT_FALSE(grid.IsReachable(KWGeoPoint2D(10, 50), KWGeoPoint2D(60, 50), 0));
    EXPECT_FALSE(grid.IsReachable(KWGeoPoint2D(10, 50), KWGeoPoint2D(50, 50), 0));  // touching at the end counts
    EXPECT_TRUE(grid.IsReachable(KWGeoPoint2D(60, 50), KWGeoPoint2D(100, 50), 0));
    EXPECT_TRUE(grid.IsReachable(KWGeoPoint2D(-50, -50), KWGeoPoint2D(-10, -60), 0));  // beyond the map
    EXPECT_FALSE(grid.IsReachable(KWGeoPoint2D(50, 50), KWGeoPoint2D(50, 50), 0));  // a degenerate step on the wall
}

TEST_F(MovementTest, PositionsAndStraightMoves)
{
    RZFastFindGrid grid;
    StartLevel(grid, 4, 4, 1);
    Wall(grid, KWGeoPoint2D(100, 40), KWGeoPoint2D(104, 44));  // small enough to lie inside a box
    grid.Finalize();
    EXPECT_TRUE(grid.IsPositionAuthorized(KWGeoBoundingBox2D(10, 10, 30, 30), 0));
    EXPECT_FALSE(grid.IsPositionAuthorized(KWGeoBoundingBox2D(90, 30, 110, 50), 0));
    EXPECT_FALSE(grid.IsPositionAuthorized(KWGeoBoundingBox2D(-40, 10, -20, 30), 0));  // wholly outside the map
    EXPECT_TRUE(grid.IsPositionAuthorized(KWGeoBoundingBox2D(-10, 10, 10, 30), 0));    // over the edge
    EXPECT_TRUE(grid.IsIntersectingSectorBoundary(0, KWGeoBoundingBox2D(90, 30, 110, 50)));
    const KWGeoBoundingBox2D footprint(-5, -3, 5, 3);
    EXPECT_TRUE(grid.IsStraightMovementAuthorized(KWGeoPoint2D(20, 20), KWGeoPoint2D(20, 20), 0, footprint));
    EXPECT_FALSE(grid.IsStraightMovementAuthorized(KWGeoPoint2D(102, 42), KWGeoPoint2D(102, 42), 0, footprint));
    EXPECT_FALSE(grid.IsStraightMovementAuthorized(KWGeoPoint2D(60, 42), KWGeoPoint2D(140, 42), 0, footprint));
    EXPECT_TRUE(grid.IsStraightMovementAuthorized(KWGeoPoint2D(60, 80), KWGeoPoint2D(140, 80), 0, footprint));
    EXPECT_EQ(grid.FindMotionSector(KWGeoPoint2D(20, 20), 0), nullptr);
}

TEST_F(MovementTest, ThickSweepShapes)
{
    RZFastFindGrid grid;
    StartLevel(grid, 8, 8, 1);
    // A horizontal move right from (100, 100) to (200, 100) with half-size (10, 10):
    // the shape runs from x 90 to 208 and y 91 to 109.
    Wall(grid, KWGeoPoint2D(209, 80), KWGeoPoint2D(209, 120));   // beyond the right end
    Wall(grid, KWGeoPoint2D(220, 300), KWGeoPoint2D(205, 300));  // crosses the short side, first end outside
    Wall(grid, KWGeoPoint2D(300, 300), KWGeoPoint2D(302, 302));  // inside a later shape
    grid.Finalize();
    const KWGeoVector2D half(10, 10);
    EXPECT_TRUE(grid.IsReachableThick(KWGeoPoint2D(100, 100), KWGeoPoint2D(200, 100), 0, half));
    EXPECT_FALSE(grid.IsReachableThick(KWGeoPoint2D(100, 100), KWGeoPoint2D(201, 100), 0, half));
    // Between the long sides without touching them: only the first end point counts.
    EXPECT_TRUE(grid.IsReachableThick(KWGeoPoint2D(100, 300), KWGeoPoint2D(200, 300), 0, half));
    EXPECT_FALSE(grid.IsStraightMovementAuthorized(KWGeoPoint2D(100, 300), KWGeoPoint2D(200, 300), 0,
                                                   KWGeoBoundingBox2D(-10, -10, 10, 10)));  // the end box sees it
    EXPECT_FALSE(grid.IsReachableThick(KWGeoPoint2D(280, 280), KWGeoPoint2D(320, 320), 0, half));  // wholly inside
    EXPECT_TRUE(grid.IsReachableThick(KWGeoPoint2D(300, 300), KWGeoPoint2D(300, 300), 0, half));   // no move
}

TEST_F(MovementTest, ThickWithMovingScenery)
{
    MobileEngine engine;
    RZFastFindGrid grid;
    StartLevel(grid, 8, 8, 1);
    grid.Finalize();
    FakeMobile cart;
    cart.mBox = KWGeoBoundingBox2D(140, 80, 160, 120);
    RZRepulsiveLine side;
    side.Set(KWGeoPoint2D(150, 80), KWGeoPoint2D(150, 120));
    cart.mlistLines.InsertLast(&side);
    engine.mlistMobiles.InsertLast(&cart);
    EXPECT_TRUE(grid.IsReachableThick(KWGeoPoint2D(100, 100), KWGeoPoint2D(200, 100), 0, KWGeoVector2D(5, 5)));
    EXPECT_FALSE(grid.IsReachableThickMobile(KWGeoPoint2D(100, 100), KWGeoPoint2D(200, 100), 0, KWGeoVector2D(5, 5)));
}

TEST_F(MovementTest, BorderPointBelowTheCentre)
{
    RZFastFindGrid grid;
    grid.SizeMap(10, 8);  // map box (0, 0)-(639, 511)
    KWGeoPoint2D border(-1, -1), outside;
    grid.ComputeBorderPoint(border, outside, KWGeoPoint2D(320, 256), 0);
    EXPECT_FLOAT_EQ(border.x, 320.0f);
    EXPECT_FLOAT_EQ(border.y, 511.0f);
    // The first point 10 by 10 further down whose box (-50, -70)-(50, 20) lies below the map.
    EXPECT_FLOAT_EQ(outside.y, 591.0f);
    EXPECT_FLOAT_EQ(outside.x, 320.0f);
    KWGeoPoint2D right(-1, -1), beyond;
    grid.ComputeBorderPoint(right, beyond, KWGeoPoint2D(320, 256), 12);  // sector 12 points left: H goes right
    EXPECT_FLOAT_EQ(right.x, 639.0f);
    EXPECT_GT(beyond.x, 689.0f);
    // A point outside, pointing away: no edge is met and the border point stays as passed.
    KWGeoPoint2D kept(-7, -7), away;
    grid.ComputeBorderPoint(kept, away, KWGeoPoint2D(-100, 200), 4);
    EXPECT_EQ(kept, KWGeoPoint2D(-7, -7));
}

TEST_F(MovementTest, PushOutOfWalls)
{
    RZFastFindGrid grid;
    StartLevel(grid, 8, 8, 1);
    // A wall along y = 100, its free side upwards (normal (0, -1)).
    Wall(grid, KWGeoPoint2D(0, 100), KWGeoPoint2D(300, 100));
    grid.Finalize();
    // The corner exactly on the line: pushed one unit clear.
    KWGeoBoundingBox2D box(50, 80, 70, 100);
    EXPECT_TRUE(grid.FindAuthorizedPosition(box, 0));
    EXPECT_EQ(box.GetBottomRight().y, 99.0f);
    EXPECT_EQ(box.GetTopLeft().y, 79.0f);
    // A box touching no wall stays.
    KWGeoBoundingBox2D free(50, 20, 70, 40);
    EXPECT_TRUE(grid.FindAuthorizedPosition(free, 0));
    EXPECT_EQ(free.GetTopLeft(), KWGeoPoint2D(50, 20));
    // Wholly outside the map: brought back first.
    KWGeoBoundingBox2D lost(-80, 20, -60, 40);
    EXPECT_TRUE(grid.FindAuthorizedPosition(lost, 0));
    EXPECT_EQ(lost.GetTopLeft().x, 0.0f);
    // A reference point behind the wall: the wall never pushes.
    KWGeoBoundingBox2D stuck(50, 90, 70, 110);
    EXPECT_FALSE(grid.FindAuthorizedPosition(stuck, KWGeoPoint2D(60, 200), 0));
    EXPECT_EQ(stuck.GetTopLeft(), KWGeoPoint2D(50, 90));
    KWGeoBoundingBox2D pulled(50, 90, 70, 110);
    EXPECT_TRUE(grid.FindAuthorizedPositionStraight(pulled, KWGeoPoint2D(60, 20), 0));
    EXPECT_LT(pulled.GetBottomRight().y, 100.0f);
}

TEST_F(MovementTest, PinnedBetweenFacingWallsGivesUp)
{
    RZFastFindGrid grid;
    StartLevel(grid, 8, 8, 1);
    Wall(grid, KWGeoPoint2D(0, 100), KWGeoPoint2D(300, 100));          // free side up
    Wall(grid, KWGeoPoint2D(300, 110), KWGeoPoint2D(0, 110));          // free side down
    grid.Finalize();
    KWGeoBoundingBox2D box(50, 95, 70, 115);
    EXPECT_FALSE(grid.FindAuthorizedPosition(box, 0));
    // The ring search ends when its limit lies beyond its radius, with a
    // free place when it finds one.
    KWGeoBoundingBox2D ring(50, 95, 70, 115);
    EXPECT_TRUE(grid.FindAuthorizedPositionApprox(ring, 0, 200.0f, 20.0f));
    EXPECT_FALSE(grid.IsIntersectingSectorBoundary(0, ring));  // no map test in the ring search
    // Rings of radius 0, 1, 2 ... stay inside the pinch: it gives up, bounded.
    KWGeoBoundingBox2D endless(50, 95, 70, 115);
    EXPECT_FALSE(grid.FindAuthorizedPositionApprox(endless, 0, 1e30f, 0.0f));
    // With the limit at the radius: one ring only.
    KWGeoBoundingBox2D once(50, 95, 70, 115);
    EXPECT_FALSE(grid.FindAuthorizedPositionApprox(once, 0, 5.0f, 5.0f));
}

TEST_F(MovementTest, HumanAndGrenadePlacement)
{
    FakeEngine engine;
    FakeElement player(kPlayer);
    engine.mlistPlayers.InsertLast(&player);  // move box (-5, -3)-(5, 3)
    RZFastFindGrid grid;
    StartLevel(grid, 8, 8, 1);
    Wall(grid, KWGeoPoint2D(0, 100), KWGeoPoint2D(300, 100));
    grid.Finalize();
    RZSectorMotionArea area;
    RZLocation nowhere(KWGeoPoint2D(60, 99), 0, nullptr);
    EXPECT_FALSE(grid.FindAuthorizedPositionForHuman(nowhere));
    EXPECT_EQ(nowhere, KWGeoPoint2D(60, 99));
    RZLocation near(KWGeoPoint2D(60, 99), 0, &area);
    EXPECT_TRUE(grid.FindAuthorizedPositionForHuman(near));
    EXPECT_EQ(near, KWGeoPoint2D(60, 96));
    EXPECT_EQ(near.mpSector, &area);
}

TEST_F(MovementTest, RandomLevelsAnswerLikeTheOracle)
{
    for (uint32_t ulSeed = 11; ulSeed <= 14; ++ulSeed)
    {
        SCOPED_TRACE(ulSeed);
        RZFastFindGrid grid;
        RandomLevel level(ulSeed);
        level.Make(grid);
        for (int i = 0; i < 500; ++i)
        {
            const uint16_t uwLayer = static_cast<uint16_t>(i % RandomLevel::kLayers);
            const KWGeoSegment2D step = level.Segment();
            const KWGeoBoundingBox2D box = level.Box();
            const std::vector<RZLine*>& lines = level.mLines[uwLayer];
            bool bReachable = true, bFree = box.IsIntersecting(grid.GetMapBox());
            for (const RZLine* p : lines)
            {
                if (!p->Matches(0x2))
                    continue;
                bReachable = bReachable && !p->IsIntersecting(step);
                bFree = bFree && !p->IsIntersecting(box);
            }
            ASSERT_EQ(grid.IsReachable(step.GetFirstPoint(), step.GetSecondPoint(), uwLayer), bReachable) << i;
            ASSERT_EQ(grid.IsPositionAuthorized(box, uwLayer), bFree) << i;
            // Axis-parallel moves too: the table's own rows.
            KWGeoPoint2D to = step.GetSecondPoint();
            if (i % 5 == 1)
                to.x = step.GetFirstPoint().x;
            if (i % 5 == 2)
                to.y = step.GetFirstPoint().y;
            const KWGeoVector2D half(2.0f + (i % 9), 2.0f + (i % 7));
            ASSERT_EQ(grid.IsReachableThick(step.GetFirstPoint(), to, uwLayer, half),
                      OracleThick(lines, step.GetFirstPoint(), to, half, grid, uwLayer))
                << i;

            // 3D sight over every obstacle of the level.
            const KWGeoPoint3D from(step.GetFirstPoint(), level.Near(40.0f, 60.0f));
            const KWGeoPoint3D at(step.GetSecondPoint(), level.Near(40.0f, 60.0f));
            KWListUnique<RZSightObstacle*> all;
            for (RZSightObstacle* p : level.mObstacles)
                if (p->Matches(0x2))
                    all.InsertLast(p);
            ASSERT_EQ(grid.IsReachable(from, at, RZSightObstacleType::kSight), grid.IsReachable(from, at, all, true, false))
                << i;
        }
    }
}

TEST_F(MovementTest, QueriesAllocateOnlyTheirGatheringLists)
{
    RZFastFindGrid grid;
    RandomLevel level(3);
    level.Make(grid);
    // The candidates a box gathers: the walls of its cells, with repeats.
    auto candidates = [&](const KWGeoBoundingBox2D& box, uint16_t uwLayer) {
        uint64_t ull = 0;
        const uint32_t c0 = OracleCell(box.GetTopLeft().x, grid.GetColumns()), c1 = OracleCell(box.GetBottomRight().x, grid.GetColumns());
        const uint32_t r0 = OracleCell(box.GetTopLeft().y, grid.GetRows()), r1 = OracleCell(box.GetBottomRight().y, grid.GetRows());
        for (uint32_t r = r0; r <= r1; ++r)
            for (uint32_t c = c0; c <= c1; ++c)
            {
                const RZgridList<RZLine>& lines = grid.GetCell(grid.GetCellIndex(uwLayer, r, c))->mLines;
                for (uint32_t ul = 0; ul < lines.mulCount; ++ul)
                    ull += lines.mpItems[ul]->Matches(0x2);
            }
        return ull;
    };
    KWGeoPoint3D impact;
    RZSightObstacle* pHit = nullptr;
    grid.IsReachableImpact(KWGeoPoint3D(10, 10, 50), KWGeoPoint3D(700, 500, 0), impact, pHit, 0x1);  // warms the trace storage
    for (int i = 0; i < 300; ++i)
    {
        const KWGeoSegment2D step = level.Segment();
        const KWGeoBoundingBox2D box = level.Box();
        const KWGeoVector2D half(6, 6);
        tw_test::AllocationScope scope;
        grid.IsReachable(step.GetFirstPoint(), step.GetSecondPoint(), 0);
        const uint64_t ullReach = scope.Count();
        ASSERT_LE(ullReach, candidates(KWGeoBoundingBox2D(step), 0)) << i;
        tw_test::AllocationScope position;
        grid.IsPositionAuthorized(box, 1);
        ASSERT_LE(position.Count(), candidates(box, 1)) << i;
    }
}

TEST_F(MovementTest, QueriesInOpenGroundAllocateNothing)
{
    RZFastFindGrid grid;
    StartLevel(grid, 8, 8, 1);
    Wall(grid, KWGeoPoint2D(400, 400), KWGeoPoint2D(420, 400));
    RZSightObstacle* pCrate = new RZSightObstacle;
    for (const KWGeoPoint2D& v : {KWGeoPoint2D(400, 300), KWGeoPoint2D(420, 300), KWGeoPoint2D(420, 320)})
    {
        pCrate->mPolygon.AddLast(v);
        pCrate->mBox.Expand(v);
        pCrate->mlistPoints.InsertLast(RZObstaclePoint{v.x, v.y, 30.0f, 0.0f});
    }
    grid.AddObstacle(pCrate, 0, true);
    grid.Finalize();
    KWGeoPoint3D impact;
    RZSightObstacle* pHit = nullptr;
    tw_test::AllocationScope none;
    for (int i = 0; i < 50; ++i)
    {
        grid.IsReachable(KWGeoPoint2D(50, 50), KWGeoPoint2D(90, 60), 0);
        grid.IsPositionAuthorized(KWGeoBoundingBox2D(40, 40, 60, 60), 0);
        grid.IsReachableThick(KWGeoPoint2D(50, 50), KWGeoPoint2D(90, 60), 0, KWGeoVector2D(8, 8));
        grid.IsReachableImpactFall(KWGeoPoint3D(50, 50, 30), 0.0f, impact, pHit, 0x1);
        grid.IsReachable(KWGeoPoint3D(50, 50, 10), KWGeoPoint3D(90, 60, 10), 0x2);
        grid.IsReachableImpact(KWGeoPoint3D(50, 50, 10), KWGeoPoint3D(90, 60, 10), impact, pHit, 0x1);
    }
    EXPECT_EQ(none.Count(), 0u);
}
