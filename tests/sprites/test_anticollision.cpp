// Anti-collision steering on small levels built through the grid: what is
// gathered and skipped, plain steps, the blocked box and clearance, moving
// scenery in the way, and crowds walking to their goals in a room with
// walls, a pillar and repulsive points.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "PositionTestSupport.h"
#include "RZLevelEngine.h"
#include "RZLevelTypes.h"
#include "RZPoint.h"

using namespace position_test;

namespace
{
// Fake scenery whose box, outline and lists are plain public members that start empty. A test
// fills in just what it needs, and GetBoundingBox is not derived from the outline, so both have to
// be set together.
class FakeMobile : public RZSpriteMobile
{
public:
    uint32_t GetType() const override { return 0x2; }
    RZLevelPositionInterface* GetPositionInterface() override { return nullptr; }
    RZposture GetPosture() const override { return 0; }
    uint16_t GetLayer() const override { return 0; }
    const KWGeoBoundingBox2D& GetBoundingBox() const override { return mBox; }
    const KWList<RZSightObstacle*>& GetSightObstacles() const override { return mlistObstacles; }
    const KWList<RZRepulsiveLine*>& GetRepulsiveLines() const override { return mlistLines; }
    const KWList<RZRepulsivePoint*>& GetRepulsivePoints() const override { return mlistPoints; }
    const KWGeoPolygon2DArray& GetOutline() const override { return mOutline; }

    KWGeoBoundingBox2D mBox;
    KWList<RZSightObstacle*> mlistObstacles;
    KWList<RZRepulsiveLine*> mlistLines;
    KWList<RZRepulsivePoint*> mlistPoints;
    KWGeoPolygon2DArray mOutline;
};

// The constructor publishes the object as the global level engine and the destructor clears that
// pointer again, so an instance must stay in scope for as long as walkers are stepped. The list
// holds bare pointers to objects that the test itself owns.
class MobileWorld : public RZLevelEngine
{
public:
    MobileWorld() { mpEngine = this; }
    ~MobileWorld() override { mpEngine = nullptr; }
    const KWList<RZLevelMobile*>& GetMobiles() const override { return mlistMobiles; }
    KWList<RZLevelMobile*> mlistMobiles;
};

// A walker heading for its goal as the motion step sets it up.
void Aim(RZPositionInterface& pos, const KWGeoPoint2D& goal)
{
    // The goal is stored and the valid flags are cleared before the increments are computed, so
    // that the direction comes from the new goal and not from an earlier one. Tests that walk for
    // many ticks repeat this on each tick.
    pos.mptGoal = goal;
    pos.mulDirectionValid = 0;
    pos.ComputeIncrementAll(true);
}

// The move box at the position, shrunk by the margin the shorter steps allow.
bool IsClear(const RZFastFindGrid& grid, const RZPositionInterface& pos)
{
    // A walker at (50, 50) with a half size of 4 has a box from 46 to 54, and the grid is asked
    // about 47.5 to 52.5. Touching a wall by less than 1.5 therefore still counts as clear.
    const KWGeoBoundingBox2D& b = pos.GetMoveBoxMap();
    const KWGeoBoundingBox2D inner(b.GetTopLeft().x + 1.5f, b.GetTopLeft().y + 1.5f, b.GetBottomRight().x - 1.5f,
                                   b.GetBottomRight().y - 1.5f);
    return grid.IsPositionAuthorized(inner, pos.GetLayer());
}

// One 400 x 300 room, with an optional pillar in it, plus the world that holds the elements. The
// grid stays open for more obstacles after construction, which is why each test calls
// mLevel.Finish() itself before anything walks.
struct Fixture
{
    SmallLevel mLevel{8, 8};
    FakeWorld mWorld;
    RZSectorMotionArea* mpRoom = nullptr;

    explicit Fixture(bool bPillar = false)
    {
        mpRoom = mLevel.AddRoom(Rectangle(0, 0, 400, 300));
        if (bPillar)
            mLevel.AddPillar(Rectangle(180, 120, 220, 180));
    }
    FakeElement& Add(uint32_t ulType, const KWGeoPoint2D& p, float fHalf = 4.0f)
    {
        // The world takes ownership and hands back a reference, which the tests go on using while
        // they add more elements. The sector is set by hand because an actor in another sector
        // than the walker is skipped.
        FakeElement& e = mWorld.Add(std::make_unique<FakeElement>(ulType, p, fHalf));
        e.mPosition.mpSector = mpRoom;
        return e;
    }
};
}  // namespace

TEST(AntiCollision, PlainStepWithNothingAround)
{
    Fixture f;
    f.mLevel.Finish();
    FakeElement& walker = f.Add(kPlayer, KWGeoPoint2D(50, 50));
    // Near a wall, but nothing gathered: the plain step, even towards the wall.
    Aim(walker.mPosition, KWGeoPoint2D(50, 10));
    // The expected result comes from a second position with the same move box and direction,
    // stepped by the plain UpdatePositionMap. The move box is set before the position, since the
    // box on the map depends on both. Copying the direction lets the two results be compared
    // exactly.
    RZPositionInterface plain(kPlayer);
    plain.mboxMove = walker.mPosition.mboxMove;
    plain.SetPositionMap(KWGeoPoint2D(50, 50));
    plain.mvDirectionMap = walker.mPosition.mvDirectionMap;
    plain.UpdatePositionMap(3.0f);
    // Starts as true so that the check below proves the call clears it.
    bool bMobile = true;
    EXPECT_FALSE(walker.mPosition.UpdatePositionAntiCollision(&walker, 3.0f, bMobile, false));
    EXPECT_FALSE(bMobile);
    EXPECT_EQ(walker.mPosition.GetPositionMap(), plain.GetPositionMap());
    EXPECT_EQ(walker.mPosition.GetMoveBoxMap(), plain.GetMoveBoxMap());
    // Zero speed with nothing around: the position is set to itself.
    EXPECT_FALSE(walker.mPosition.UpdatePositionAntiCollision(&walker, 0.0f, bMobile, false));
    EXPECT_EQ(walker.mPosition.GetPositionMap(), plain.GetPositionMap());
}

TEST(AntiCollision, WhatIsAskedAndWhatIsSkipped)
{
    Fixture f;
    f.mLevel.Finish();
    FakeElement& walker = f.Add(kPlayer, KWGeoPoint2D(100, 100));
    Aim(walker.mPosition, KWGeoPoint2D(300, 100));
    // One neighbour at a time, with the number of times the walker should ask it for its
    // repulsion.
    struct Case
    {
        const char* pszWhat;
        uint32_t ulType;
        KWGeoPoint2D at;
        int32_t slAsked;
    };
    // The walker stands at (100, 100) and looks along x. An actor counts from 5 ahead, so 104 is
    // skipped and 105 is asked, while one beside or behind is left out. The search box ends at
    // 170, its edge included. An object is asked even at 95, behind the walker.
    const Case cases[] = {
        {"4 ahead", kSoldier, {104, 100}, 0},   {"5 ahead", kSoldier, {105, 100}, 1},
        {"beside", kSoldier, {100, 140}, 0},    {"behind", kSoldier, {90, 100}, 0},
        {"same place", kSoldier, {100, 100}, 0}, {"out of the box", kSoldier, {170.5f, 100}, 0},
        {"box edge", kSoldier, {170, 100}, 1},  {"object", kObject, {110, 100}, 1},
        {"object behind", kObject, {95, 100}, 1}, {"scenery kind", 0x5, {110, 100}, 0},
    };
    for (const Case& c : cases)
    {
        FakeElement& other = f.Add(c.ulType, c.at);
        other.mbRepels = false;
        bool bMobile = false;
        // Back to the start before each case, because the distances in the table are measured from
        // (100, 100).
        walker.mPosition.SetPositionMap(KWGeoPoint2D(100, 100));
        walker.mPosition.UpdatePositionAntiCollision(&walker, 0.0f, bMobile, false);
        EXPECT_EQ(other.mslAsked, c.slAsked) << c.pszWhat;
        other.mbActive = false;  // out of the later cases
    }

    // The skips by state: inactive, target, other layer or sector, door blocker, carried by us, no clearance.
    FakeElement& other = f.Add(kSoldier, KWGeoPoint2D(120, 100));
    other.mbRepels = false;
    FakeElement& object = f.Add(kObject, KWGeoPoint2D(120, 100));
    object.mbRepels = false;
    RZSectorMotionArea otherRoom;
    // Applies one change, makes a step of zero speed, takes the change back and returns how many
    // new questions the soldier and the object received together. Both elements are shared by the
    // cases, so an undo has to restore exactly what its change touched.
    auto asked = [&](auto&& change, auto&& undo) {
        change();
        const int32_t slBefore = other.mslAsked + object.mslAsked;
        bool bMobile = false;
        walker.mPosition.SetPositionMap(KWGeoPoint2D(100, 100));
        walker.mPosition.UpdatePositionAntiCollision(&walker, 0.0f, bMobile, false);
        undo();
        return other.mslAsked + object.mslAsked - slBefore;
    };
    // The base line: with nothing changed both neighbours are asked. Below, a result of 1 means
    // that the changed one was skipped, and 0 that both were.
    EXPECT_EQ(asked([] {}, [] {}), 2);
    EXPECT_EQ(asked([&] { other.mbActive = object.mbActive = false; }, [&] { other.mbActive = object.mbActive = true; }), 0);
    EXPECT_EQ(asked([&] { walker.mPosition.mpTargetElement = &other; }, [&] { walker.mPosition.mpTargetElement = nullptr; }), 1);
    EXPECT_EQ(asked([&] { other.mPosition.muwLayer = object.mPosition.muwLayer = 1; },
                    [&] { other.mPosition.muwLayer = object.mPosition.muwLayer = 0; }), 0);
    // Only the soldier is moved to the other sector, so the remaining question is the object's.
    // The door and carrier cases work the same way.
    EXPECT_EQ(asked([&] { other.mPosition.mpSector = &otherRoom; }, [&] { other.mPosition.mpSector = f.mpRoom; }), 1);
    EXPECT_EQ(asked([&] { other.mbBlockingDoor = true; }, [&] { other.mbBlockingDoor = false; }), 1);
    EXPECT_EQ(asked([&] { other.mpCarrier = &walker; }, [&] { other.mpCarrier = nullptr; }), 1);
    EXPECT_EQ(asked([&] { object.mPosition.mfClearance = 0.0f; }, [&] { object.mPosition.mfClearance = 10.0f; }), 1);
    // A human's carrier is skipped only for humans: type bits 0-2 = 4.
    EXPECT_EQ(asked([&] { other.mulType = 0x8; other.mpCarrier = &walker; },
                    [&] { other.mulType = kSoldier; other.mpCarrier = nullptr; }), 2);
}

TEST(AntiCollision, ZeroSpeedAmongObstacles)
{
    Fixture f;
    f.mLevel.Finish();
    FakeElement& walker = f.Add(kPlayer, KWGeoPoint2D(100, 100));
    f.Add(kSoldier, KWGeoPoint2D(115, 100));
    Aim(walker.mPosition, KWGeoPoint2D(300, 100));
    bool bMobile = false;
    // The result is true although nothing moves: it tells that a neighbour was gathered, here the
    // soldier 15 ahead. With nothing around, the same call at zero speed answers false.
    EXPECT_TRUE(walker.mPosition.UpdatePositionAntiCollision(&walker, 0.0f, bMobile, false));
    EXPECT_EQ(walker.mPosition.GetPositionMap(), KWGeoPoint2D(100, 100));
    EXPECT_FALSE(walker.mPosition.mbAvoiding);
}

TEST(AntiCollision, BlockedBoxAndClearance)
{
    RZPositionInterface pos(kPlayer);
    pos.ResetBoxBlocked();
    EXPECT_EQ(pos.mfClearance, 10.0f);
    EXPECT_TRUE(pos.UpdateBoxBlocked(KWGeoPoint2D(10, 10)));
    // The first point makes a box of 0.49 to each side: 10 - 0.49 = 9.51 and 10 + 0.49 = 10.49.
    // True means that the box was set or grown, false that the point lay inside it.
    EXPECT_EQ(pos.mboxBlocked, KWGeoBoundingBox2D(9.51f, 9.51f, 10.49f, 10.49f));
    // The point (10.4, 9.6) is still inside 9.51 to 10.49, so each call raises the count by one
    // and takes 0.2 off the clearance: 10 - 10 * 0.2 = 8.
    for (int i = 0; i < 10; ++i)
        EXPECT_FALSE(pos.UpdateBoxBlocked(KWGeoPoint2D(10.4f, 9.6f)));
    EXPECT_EQ(pos.muwBlockedCount, 10);
    EXPECT_NEAR(pos.mfClearance, 8.0f, 1e-4f);
    // These bring the count to 50. The clearance needs 35 of them to fall from 8 to about 1, where
    // it stops; rounding may allow one more step, down to about 0.8.
    for (int i = 0; i < 40; ++i)
        pos.UpdateBoxBlocked(KWGeoPoint2D(10, 10));
    EXPECT_FALSE(pos.IsBlocked());  // 50 is not over 50
    pos.UpdateBoxBlocked(KWGeoPoint2D(10, 10));
    EXPECT_TRUE(pos.IsBlocked());
    EXPECT_LE(pos.mfClearance, 1.0f);
    EXPECT_GT(pos.mfClearance, 0.79f);  // lowered only while above 1.0
    // Leaving the box grows it and resets the count and clearance.
    EXPECT_TRUE(pos.UpdateBoxBlocked(KWGeoPoint2D(12, 10)));
    EXPECT_EQ(pos.muwBlockedCount, 0);
    EXPECT_EQ(pos.mfClearance, 10.0f);
    // The new box joins the old one and the one around (12, 10): only the right edge moves, to 12
    // + 0.49.
    EXPECT_EQ(pos.mboxBlocked, KWGeoBoundingBox2D(9.51f, 9.51f, 12.49f, 10.49f));
    pos.ResetBoxBlocked();
    EXPECT_FALSE(pos.mboxBlocked.IsSomewhere());
}

TEST(AntiCollision, MovingSceneryInTheWay)
{
    Fixture f;
    f.mLevel.Finish();
    MobileWorld mobiles;
    FakeMobile cart;
    RZRepulsivePoint corner;
    corner.Create(KWGeoPoint2D(112, 100), 5.0f, 10.0f, nullptr);
    cart.mlistPoints.InsertLast(&corner);
    // The outline and the box are fed the same corners, so the box encloses the outline exactly.
    for (const KWGeoPoint2D& v : Rectangle(103, 90, 140, 110))
    {
        cart.mOutline.AddLast(v);
        cart.mBox.Expand(v);
    }
    mobiles.mlistMobiles.InsertLast(&cart);

    FakeElement& walker = f.Add(kPlayer, KWGeoPoint2D(100, 100));
    Aim(walker.mPosition, KWGeoPoint2D(300, 100));
    walker.mPosition.mbAvoiding = true;
    bool bMobile = false;
    // The cart begins at x = 103, and the walker's box already reaches 104, so a step of 3 along x
    // would sweep over the outline. The walker stays where it is, reports true through bMobile and
    // remembers which scenery stopped it.
    EXPECT_TRUE(walker.mPosition.UpdatePositionAntiCollision(&walker, 3.0f, bMobile, false));
    EXPECT_TRUE(bMobile);
    EXPECT_EQ(walker.mPosition.GetPositionMap(), KWGeoPoint2D(100, 100));
    EXPECT_EQ(walker.mPosition.mpBlockingMobile, &cart);

    // The swept boxes miss the outline: not blocked.
    KWList<RZLevelMobile*> list;
    list.InsertLast(&cart);
    // At y = 50 the box covers 46 to 54, well away from the cart's 90 to 110. The next call makes
    // the same step at y = 100 and is blocked.
    EXPECT_FALSE(walker.mPosition.IsBlockedByMobile(KWGeoPoint2D(100, 50), KWGeoPoint2D(103, 50), &list));
    EXPECT_TRUE(walker.mPosition.IsBlockedByMobile(KWGeoPoint2D(100, 100), KWGeoPoint2D(103, 100), &list));
    KWList<RZLevelMobile*> none;
    // The same blocked step passes with an empty list: the list handed over decides, not the
    // engine's own.
    EXPECT_FALSE(walker.mPosition.IsBlockedByMobile(KWGeoPoint2D(100, 100), KWGeoPoint2D(103, 100), &none));
}

TEST(AntiCollision, StepsAroundAStandingActor)
{
    Fixture f;
    f.mLevel.Finish();
    FakeElement& walker = f.Add(kPlayer, KWGeoPoint2D(100, 150));
    FakeElement& stander = f.Add(kSoldier, KWGeoPoint2D(160, 150));
    walker.mPosition.ResetBoxBlocked();
    // Larger than any distance in the room, so the first tick replaces it.
    float fClosest = 1e9f;
    bool bSteered = false;
    int iTicks = 0;
    for (; iTicks < 200; ++iTicks)
    {
        // The goal lies straight behind the standing soldier. Without steering, steps of 3 from x
        // = 100 would land exactly on x = 160 after 20 ticks. Aiming again on each tick turns the
        // walker back to the goal once it has been pushed aside.
        Aim(walker.mPosition, KWGeoPoint2D(250, 150));
        walker.mPosition.mfStepLength = 3.0f;
        // Tested before the step, so a walk that succeeds leaves the loop with iTicks below 200. A
        // straight walk would need about 50 ticks; the rest is room for the detour.
        if (walker.mPosition.IsGoalReached() && !walker.mPosition.mbAvoiding)
            break;
        bool bMobile = false;
        bSteered |= walker.mPosition.UpdatePositionAntiCollision(&walker, 3.0f, bMobile, false);
        const KWGeoVector2D d = walker.mPosition.GetPositionMap() - stander.mPosition.GetPositionMap();
        fClosest = std::fmin(fClosest, d.Norm(1.0f));
    }
    EXPECT_TRUE(bSteered);
    EXPECT_LT(iTicks, 200);
    EXPECT_GT(fClosest, 10.0f);  // never closer than the repulsion radius
    EXPECT_GT(walker.mPosition.GetPositionMap().x, 240.0f);
}

TEST(AntiCollision, PinnedCharacterReportsBlocked)
{
    SmallLevel level(4, 4);
    FakeWorld world;
    // The cell is 24 wide and the walker 8, so its centre can move between 24 and 40 only. The
    // goal at (150, 150) lies outside, and a repulsive point sits in the middle.
    RZSectorMotionArea* pCell = level.AddRoom(Rectangle(20, 20, 44, 44));
    RZPointScript spot;
    spot.x = 32;
    spot.y = 32;
    spot.muwLayer = 0;
    level.mGrid.AddStaticRepulsivePoint(&spot, 2.0f, 4.0f, 0x7);
    level.Finish();
    FakeElement& prisoner = world.Add(std::make_unique<FakeElement>(kPlayer, KWGeoPoint2D(30, 30), 4.0f));
    prisoner.mPosition.mpSector = pCell;
    prisoner.mPosition.ResetBoxBlocked();
    // IsBlocked needs a count above 50, and leaving the blocked box starts the count again. Eighty
    // ticks leave 29 for settling into the corner.
    for (int i = 0; i < 80 && !prisoner.mPosition.IsBlocked(); ++i)
    {
        Aim(prisoner.mPosition, KWGeoPoint2D(150, 150));
        bool bMobile = false;
        prisoner.mPosition.UpdatePositionAntiCollision(&prisoner, 3.0f, bMobile, false);
        ASSERT_TRUE(IsClear(level.mGrid, prisoner.mPosition)) << i;
    }
    EXPECT_TRUE(prisoner.mPosition.IsBlocked());
    EXPECT_TRUE(prisoner.mPosition.mbAvoiding);
    EXPECT_TRUE(pCell->mBoundingBox.IsInside(prisoner.mPosition.GetPositionMap()));
}

TEST(AntiCollision, CrowdsReachTheirGoalsWithoutEnteringWalls)
{
    // Each seed builds its own room, points and routes. A failure names its seed, so that the same
    // crowd can be run again.
    for (uint32_t ulSeed = 1; ulSeed <= 4; ++ulSeed)
    {
        Fixture f(true);
        std::mt19937 rng(ulSeed);
        // Both ranges keep 15 away from the outer walls of the 400 x 300 room.
        std::uniform_real_distribution<float> x(15, 385), y(15, 285);
        std::vector<std::unique_ptr<RZPointScript>> spots;
        for (int i = 0; i < 10; ++i)
        {
            // The grid is given the bare pointer. Holding each point through a unique_ptr keeps
            // its address fixed when the vector grows.
            spots.push_back(std::make_unique<RZPointScript>());
            spots.back()->x = x(rng);
            spots.back()->y = y(rng);
            spots.back()->muwLayer = 0;
            f.mLevel.mGrid.AddStaticRepulsivePoint(spots.back().get(), 3.0f, 6.0f, 0x7);
        }
        f.mLevel.Finish();
        const RZFastFindGrid& grid = f.mLevel.mGrid;
        const KWGeoVector2D half(4, 4);
        struct Walker
        {
            FakeElement* mpElement;
            KWGeoPoint2D mGoal;
            bool mbArrived = false;
        };
        std::vector<Walker> walkers;
        for (int i = 0; i < 12; ++i)
        {
            KWGeoPoint2D start, goal;
            // Draws again until three conditions hold: the box at the start is free, a route wider
            // than the walker leads straight to the goal, and the two are at least 60 apart.
            // Failing to arrive is then due to the steering or the crowd, not to an impossible
            // route.
            do
            {
                start = KWGeoPoint2D(x(rng), y(rng));
                goal = KWGeoPoint2D(x(rng), y(rng));
            } while (!grid.IsPositionAuthorized(KWGeoBoundingBox2D(start - half, start + half), 0) ||
                     !grid.IsReachableThick(start, goal, 0, KWGeoVector2D(6, 6)) ||
                     KWGeoVector2D(goal - start).Norm(1.0f) < 60.0f);
            FakeElement& e = f.Add(i % 2 == 0 ? kPlayer : kSoldier, start);
            e.mPosition.ResetBoxBlocked();
            walkers.push_back({&e, goal});
        }
        int iSteered = 0;
        for (int iTick = 0; iTick < 400; ++iTick)
        {
            for (Walker& w : walkers)
            {
                if (w.mbArrived)
                    continue;
                RZPositionInterface& pos = w.mpElement->mPosition;
                Aim(pos, w.mGoal);
                pos.mfStepLength = 3.0f;
                // Arrival means both offsets are below 12: with the goal at (200, 100), a walker
                // at (190, 109) has arrived. It is switched off and not stepped any more, so it
                // cannot block the others.
                if (KWGeoVector2D(w.mGoal - pos.GetPositionMap()).MaxNorm(1.0f) < 12.0f)
                {
                    w.mbArrived = true;
                    w.mpElement->mbActive = false;  // leaves the scene
                    continue;
                }
                bool bMobile = false;
                iSteered += pos.UpdatePositionAntiCollision(w.mpElement, 3.0f, bMobile, false) ? 1 : 0;
                // Checked after each single step, so a failure shows the first tick on which a
                // walker entered a wall.
                ASSERT_TRUE(IsClear(grid, pos)) << "seed " << ulSeed << " tick " << iTick;
            }
            // No walker stands inside another one's box.
            for (std::size_t a = 0; a < walkers.size(); ++a)
                for (std::size_t b = a + 1; b < walkers.size(); ++b)
                {
                    if (walkers[a].mbArrived || walkers[b].mbArrived)
                        continue;
                    const KWGeoPoint2D& pa = walkers[a].mpElement->mPosition.GetPositionMap();
                    // Boxes may overlap, but a centre may not lie in another box: two walkers 5
                    // apart pass although their boxes share 3. The boxes are equally large, so
                    // testing each pair in one direction is enough.
                    ASSERT_FALSE(walkers[b].mpElement->mPosition.GetMoveBoxMap().IsInside(pa))
                        << "seed " << ulSeed << " tick " << iTick;
                }
        }
        int iArrived = 0;
        for (const Walker& w : walkers)
            iArrived += w.mbArrived ? 1 : 0;
        // Ten of the twelve must arrive; two may be held up by the crowd. The steering count below
        // makes sure that the walkers really met obstacles and did not just walk straight.
        EXPECT_GE(iArrived, 10) << "seed " << ulSeed;
        EXPECT_GT(iSteered, 20) << "seed " << ulSeed;
    }
}
