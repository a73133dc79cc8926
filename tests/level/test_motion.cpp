// Walkable areas and motion obstacles: walls, corner points, gates,
// projection areas, ledges and grey zones.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "LevelTestSupport.h"
#include "RZGate.h"
#include "RZGreyZone.h"
#include "RZRepulsive.h"
#include "RZSectorMotion.h"
#include "RZSightObstacle.h"

using namespace level_test;

namespace
{
// Tests motion sectors directly, with no grid around them: RZSectorMotionArea for walkable ground
// and RZSectorMotion for obstacles in it. The first tests give a sector a polygon and check the
// walls and corner points it creates, whose type or choice of corners depends on which of the two
// classes it is. The later ones fill an area's public members and lists by hand and check its
// answers on projection areas, gates, ledges, grey zones and the mouse. SetPolygon also grows the
// bounding box, because adding a point is not relied on to do so.
template <typename T>
void SetPolygon(T& sector, std::initializer_list<KWGeoPoint2D> points)
{
    for (const KWGeoPoint2D& p : points)
    {
        sector.AddLast(p);
        sector.mBoundingBox.Expand(p);
    }
}

// Owns what a sector created for the test.
template <typename T>
struct Created
{
    KWList<T*> list;
    // Runs on an early return from a failed ASSERT too. Tests declare this after the sector, so
    // the created objects go before the sector they point to.
    ~Created()
    {
        for (int32_t sl = 0; sl < list.Size(); ++sl)
            delete list[sl];
    }
};

const std::initializer_list<KWGeoPoint2D> kSquare = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
// Clockwise on screen, inner corner at (10, 10).
const std::initializer_list<KWGeoPoint2D> kL = {{0, 0}, {20, 0}, {20, 10}, {10, 10}, {10, 20}, {0, 20}};

// Keeps only the positions, so that a whole list, order included, can be compared with literal
// points.
std::vector<KWGeoPoint2D> Centres(const KWList<RZPoint*>& points)
{
    std::vector<KWGeoPoint2D> out;
    for (int32_t sl = 0; sl < points.Size(); ++sl)
        out.push_back(*points.Get(sl));
    return out;
}

class MotionTest : public LevelTest
{
};
}  // namespace

TEST_F(MotionTest, WallsFollowTheEdgesClosingEdgeFirst)
{
    RZSectorMotionArea area;
    SetPolygon(area, kSquare);
    Created<RZLine> lines;
    area.CreateBoundaryLines(lines.list);
    // An ASSERT, because the lines below index into the list.
    ASSERT_EQ(lines.list.Size(), 4);
    const RZRepulsiveLine* pFirst = static_cast<const RZRepulsiveLine*>(lines.list.Get(0));
    // Wall i runs from vertex i - 1 to vertex i, so wall 0 is the closing edge from the last
    // vertex to the first.
    EXPECT_EQ(pFirst->GetFirstPoint(), KWGeoPoint2D(0, 10));
    EXPECT_EQ(pFirst->GetSecondPoint(), KWGeoPoint2D(0, 0));
    EXPECT_EQ(lines.list.Get(1)->GetSecondPoint(), KWGeoPoint2D(10, 0));
    for (int32_t sl = 0; sl < 4; ++sl)
    {
        const RZRepulsiveLine* pWall = static_cast<const RZRepulsiveLine*>(lines.list.Get(sl));
        EXPECT_EQ(pWall->mType, 0x83u);
        EXPECT_EQ(pWall->mfInnerDistance, 0.0f);
        EXPECT_EQ(pWall->mfOuterDistance, 5.0f);
        EXPECT_EQ(pWall->mpSectorMotion, &area);
    }
    RZSectorMotion obstacle;
    SetPolygon(obstacle, kSquare);
    Created<RZLine> blocks;
    obstacle.CreateBoundaryLines(blocks.list);
    ASSERT_EQ(blocks.list.Size(), 4);
    // The same polygon as an obstacle differs in bit 0x1 of the type, which only the area's walls
    // carry.
    EXPECT_EQ(blocks.list.Get(2)->mType, 0x82u);
}

TEST_F(MotionTest, CornerPointsByTurnSign)
{
    const struct
    {
        bool bArea;
        std::initializer_list<KWGeoPoint2D> polygon;
        // With u the edge into a vertex and v the edge out of it, the sign of their determinant
        // decides. At (10, 0) of the square, u = (10, 0) and v = (0, 10) give +100, a corner for
        // an obstacle. At (10, 10) of the L, u = (-10, 0) and v = (0, 10) give -100, a corner for
        // an area. Zero gives none to either.
        std::vector<KWGeoPoint2D> corners;
    } cases[] = {
        // Every corner of the square turns the positive way; order P1 .. Pn-1, P0.
        {false, kSquare, {{10, 0}, {10, 10}, {0, 10}, {0, 0}}},
        {true, kSquare, {}},
        {true, kL, {{10, 10}}},
        {false, kL, {{20, 0}, {20, 10}, {10, 20}, {0, 20}, {0, 0}}},
        // Collinear vertices give no point at the middle one.
        {false, {{0, 0}, {5, 0}, {10, 0}, {10, 10}, {0, 10}}, {{10, 0}, {10, 10}, {0, 10}, {0, 0}}},
    };
    for (const auto& c : cases)
    {
        // Held by its base class, so the call below picks the rule of the actual sector kind.
        std::unique_ptr<RZSectorMotion> pSector(c.bArea ? new RZSectorMotionArea : new RZSectorMotion);
        SetPolygon(*pSector, c.polygon);
        Created<RZPoint> points;
        pSector->CreateBoundaryPoints(points.list);
        EXPECT_EQ(Centres(points.list), c.corners) << (c.bArea ? "area" : "obstacle") << " of "
                                                   << c.polygon.size();
        for (int32_t sl = 0; sl < points.list.Size(); ++sl)
        {
            const RZRepulsivePoint* p = static_cast<const RZRepulsivePoint*>(points.list.Get(sl));
            EXPECT_EQ(p->mType, 3u);
            EXPECT_EQ(p->mfOuterRadius, 5.0f);
            EXPECT_EQ(p->mpSectorMotion, pSector.get());
        }
    }
}

TEST_F(MotionTest, CornerFieldIsBoundedByTheEdgeNormals)
{
    RZSectorMotion obstacle;
    SetPolygon(obstacle, kSquare);
    Created<RZPoint> points;
    obstacle.CreateBoundaryPoints(points.list);
    // Entry 0 belongs to vertex P1, since P0 comes last in the list.
    const RZRepulsivePoint* pCorner = static_cast<const RZRepulsivePoint*>(points.list.Get(0));  // at (10, 0)
    // u = (10, 0), v = (0, 10): normals (0, -10) and (10, 0).
    EXPECT_EQ(pCorner->mvFieldFirst, KWGeoPoint2D(0, -10));
    // Each normal is (y, -x) of its edge and keeps the edge's length: (0, 10) becomes (10, 0).
    EXPECT_EQ(pCorner->mvFieldSecond, KWGeoPoint2D(10, 0));
    float b;
    // Seen from the corner, this point is at (2, -2), between the two normals; the next one is at
    // (-2, 2), on the opposite side.
    EXPECT_TRUE(pCorner->IsDeviating(KWGeoPoint2D(12, -2), b));  // outside the corner
    EXPECT_FALSE(pCorner->IsDeviating(KWGeoPoint2D(8, 2), b));   // inside the obstacle
}

TEST_F(MotionTest, ProjectionAreaUnderAPoint)
{
    auto make = [](float fTop, float fLeft) {
        auto* p = new RZSightObstacle(RZSightObstacleType::kProjectionArea);
        p->mpSectorPlane = new RZSectorPlane;
        SetPolygon(*p->mpSectorPlane, {{fLeft, 0}, {fLeft + 20, 0}, {fLeft + 20, 20}, {fLeft, 20}});
        p->mBox = p->mpSectorPlane->mBoundingBox;
        p->mBox3D.SetTopLeftFront(KWGeoVector3D(fLeft, 0, 0));
        // The only place where fTop is recorded; no top plane is set.
        p->mBox3D.SetBottomRightBack(KWGeoVector3D(fLeft + 20, 20, fTop));
        return p;
    };
    std::vector<std::unique_ptr<RZSightObstacle>> owned;
    std::vector<std::unique_ptr<RZSectorPlane>> planes;
    // The area's array gets plain pointers, so obstacle and plane sector are both owned here until
    // the test ends.
    auto keep = [&](RZSightObstacle* p) {
        owned.emplace_back(p);
        planes.emplace_back(p->mpSectorPlane);
        return p;
    };
    // pLow1 and pMid span x 0 to 20, pLow2 and pHigh 5 to 25. At x = 10 both of a pair match, at x
    // = 22 only the second kind.
    RZSightObstacle* pLow1 = keep(make(0, 0));
    RZSightObstacle* pLow2 = keep(make(0, 5));
    RZSightObstacle* pHigh = keep(make(100, 5));
    RZSightObstacle* pMid = keep(make(40, 0));

    RZSectorMotionArea area;
    EXPECT_EQ(area.GetProjectionArea(KWGeoPoint2D(3, 3)), nullptr);
    area.marrayProjectionAreas.InsertLast(pLow1);
    EXPECT_EQ(area.GetProjectionArea(KWGeoPoint2D(3, 3)), pLow1);
    // Even a single projection area is tested for containment and not just returned.
    EXPECT_EQ(area.GetProjectionArea(KWGeoPoint2D(30, 3)), nullptr);
    area.marrayProjectionAreas.InsertLast(pLow2);
    EXPECT_EQ(area.GetProjectionArea(KWGeoPoint2D(10, 3)), pLow1);  // equal tops: the first
    EXPECT_EQ(area.GetProjectionArea(KWGeoPoint2D(22, 3)), pLow2);

    RZSectorMotionArea other;
    other.marrayProjectionAreas.InsertLast(pMid);
    other.marrayProjectionAreas.InsertLast(pHigh);
    EXPECT_EQ(other.GetProjectionArea(KWGeoPoint2D(10, 3)), pHigh);
    // The same pair in the other order shows that height decides, not the place in the list.
    RZSectorMotionArea reversed;
    reversed.marrayProjectionAreas.InsertLast(pHigh);
    reversed.marrayProjectionAreas.InsertLast(pMid);
    EXPECT_EQ(reversed.GetProjectionArea(KWGeoPoint2D(10, 3)), pHigh);
}

TEST_F(MotionTest, GatesLinksDoorsAndFarGates)
{
    RZSectorMotionArea a, b, c;
    RZGate near, far;
    RZDoor door;
    near.mLocationFirst.mpSector = &a;
    // Area a holds the first end of this gate but the second end of the far one, hence the
    // different flags passed to AddGate.
    near.mLocationSecond = RZLocation(KWGeoPoint2D(3, 4), 0, &b);
    far.mLocationFirst.mpSector = &c;
    far.mLocationSecond = RZLocation(KWGeoPoint2D(40, -2), 0, &a);
    door.mLocationFirst.mpSector = &a;
    door.mLocationSecond = RZLocation(KWGeoPoint2D(0, 0), 0, &c);

    EXPECT_EQ(a.FindFarGate(KWGeoPoint2D(), 0.0f), nullptr);
    EXPECT_FALSE(a.HasDoor());
    a.AddGate(&near, false);
    RZSectorMotionArea::Gate& entry = a.AddGate(&far, true);
    EXPECT_EQ(entry.mpGate, &far);
    EXPECT_TRUE(entry.mbSecondEnd);
    EXPECT_EQ(a.FindFarGate(KWGeoPoint2D(), 0.0f), &near);
    EXPECT_EQ(a.FindFarGate(KWGeoPoint2D(), 4.0f), &near);   // max-norm 4: at least the distance
    // Distances are taken to mLocationSecond for both gates, whichever end lies in a: max(3, 4) =
    // 4 and max(40, 2) = 40. So 4.5 rules out the near gate and 41 both. When several qualify, as
    // at 0, the first one added is returned.
    EXPECT_EQ(a.FindFarGate(KWGeoPoint2D(), 4.5f), &far);
    EXPECT_EQ(a.FindFarGate(KWGeoPoint2D(), 41.0f), nullptr);
    EXPECT_TRUE(a.IsLinkedByGate(&b));
    // Here the neighbour is the gate's first end, because the entry was added with the second-end
    // flag.
    EXPECT_TRUE(a.IsLinkedByGate(&c));
    EXPECT_FALSE(b.IsLinkedByGate(&a));  // b knows no gate
    EXPECT_FALSE(a.HasDoor());
    // Two plain gates left HasDoor false; only an RZDoor changes it.
    a.AddGate(&door, false);
    EXPECT_TRUE(a.HasDoor());
}

TEST_F(MotionTest, LedgesRefuseOnlyWhenAsked)
{
    RZSectorMotionArea area;
    EXPECT_TRUE(area.IsAuthorized(nullptr, nullptr, true));
    area.mbCornice = true;
    // A ledge refuses only when the third argument is true, and IsFree is not affected by it.
    EXPECT_FALSE(area.IsAuthorized(nullptr, nullptr, true));
    EXPECT_TRUE(area.IsAuthorized(nullptr, nullptr, false));
    EXPECT_TRUE(area.IsFree(nullptr, nullptr));
}

TEST_F(MotionTest, CornicePathAlongTheLedge)
{
    KWGeoPolyLine2DArray ledge;
    for (const KWGeoPoint2D& p : {KWGeoPoint2D(0, 0), KWGeoPoint2D(10, 0), KWGeoPoint2D(10, 10), KWGeoPoint2D(20, 10)})
        ledge.AddLast(p);
    RZSectorMotionArea area;
    area.mbCornice = true;
    // The area keeps the address, so the ledge is declared first and outlives it.
    area.mvectorCornicePaths.push_back(&ledge);

    const struct
    {
        KWGeoPoint2D from, to;
        // Both ends are projected onto the ledge, (15, 11) to (15, 10), and the ledge vertices
        // between them are inserted in walking order. Two points on the same segment give just
        // their projections.
        std::vector<KWGeoPoint2D> path;
        bool bForward;
    } cases[] = {
        {{2, 1}, {7, -1}, {{2, 0}, {7, 0}}, true},
        {{7, 1}, {2, -1}, {{7, 0}, {2, 0}}, false},
        {{2, 1}, {15, 11}, {{2, 0}, {10, 0}, {10, 10}, {15, 10}}, true},
        {{15, 11}, {2, 1}, {{15, 10}, {10, 10}, {10, 0}, {2, 0}}, false},
    };
    for (const auto& c : cases)
    {
        KWGeoPolyLine2DList path;
        // Starts as the opposite of the expected value, so a call that leaves it unset fails.
        bool bForward = !c.bForward;
        area.ComputeCornicePath(path, bForward, c.from, c.to);
        std::vector<KWGeoPoint2D> got;
        for (uint32_t ul = 0; ul < path.Size(); ++ul)
            got.push_back(path.Get(ul));
        EXPECT_EQ(got, c.path);
        EXPECT_EQ(bForward, c.bForward);
    }
}

TEST_F(MotionTest, PlayerCharactersShowAndHideTheGreyZone)
{
    RZGreyZone room, linked;
    linked.mbPatchZone = true;
    RZSectorMotionArea area;
    area.mpGreyZone = &room;
    area.AddLinkedGreyZone(&linked);
    // Needed in both directions: the area notifies the linked zone, and the zone recognises the
    // area as its first side.
    linked.mpAreaFirst = &area;

    FakeElement civilian(kCivilian), player(kPlayer);
    area.Enter(&civilian, nullptr);
    // A civilian does not count; only player characters uncover the zone.
    EXPECT_TRUE(area.IsGrayed());
    EXPECT_TRUE(linked.IsGreyed());

    area.Enter(&player, nullptr);
    EXPECT_FALSE(area.IsGrayed());
    EXPECT_TRUE(room.mbClearPending);
    EXPECT_FALSE(linked.IsGreyed());  // notified: the first area is clear
    EXPECT_FALSE(linked.mbAreaFirstGreyed);

    // The same player enters a second time, so the count goes to 2 and takes two leaves to return
    // to 0. Entries are counted, not distinct elements.
    area.Enter(&player, nullptr);
    area.Leave(&player, nullptr);
    EXPECT_FALSE(area.IsGrayed());  // one player is still inside
    area.Leave(&player, nullptr);
    EXPECT_TRUE(area.IsGrayed());
    EXPECT_TRUE(room.mbKnown);
    EXPECT_TRUE(linked.IsGreyed());
    area.Leave(&player, nullptr);  // never below zero
    // The counter is unsigned, so one decrement too many would wrap to a huge value and keep the
    // zone shown.
    EXPECT_EQ(room.mulShowCount, 0u);

    RZSectorMotionArea plain;
    EXPECT_FALSE(plain.IsGrayed());
    // An area without a grey zone must accept a player as well; there is nothing to count.
    plain.Enter(&player, nullptr);
}

TEST_F(MotionTest, MouseFocusAsksForTheDefaultCursor)
{
    // The sectors are handed no engine, so the fake has to exist before the first MouseFocus call.
    FakeEngine engine;
    RZSectorMotion obstacle;
    RZSectorMotionArea area;
    obstacle.MouseFocus(0, RZPCList());
    EXPECT_FALSE(engine.mbAllowed);
    EXPECT_FALSE(engine.mbRecompute);
    area.MouseFocus(0, RZPCList());
    // The obstacle left this false and the area sets it; neither asks for a recompute, and the
    // call count covers both.
    EXPECT_TRUE(engine.mbAllowed);
    EXPECT_FALSE(engine.mbRecompute);
    EXPECT_EQ(engine.mslMouseCalls, 2);
    EXPECT_FALSE(area.MouseClicked(0, KWGeoPoint2D(), 0, RZPCList()));
}
