// Gate routing: the open-gate list, the start, the node searches with their
// odd rules, the step limit, and on seeded levels of rooms and doors, routes
// that are real chains of linked, authorized gates.
#include <gtest/gtest.h>

#include <queue>
#include <random>
#include <set>
#include <vector>

#include "LevelGridSupport.h"
#include "RZGate.h"
#include "RZSectorMotion.h"

using namespace level_test;

namespace
{
// One authorization asked of a gate.
struct Ask
{
    RZGate* mpGate;
    bool mbSide, mb1, mb2, mb3;
};

// A gate that lets through what the test says: entry side true is the
// passage into the first area, false into the second.
template <typename Base>
class Passage : public Base
{
public:
    bool IsAuthorized(bool bSide, RZLevelElement*, bool b1, bool b2, bool b3) override
    {
        if (mpAsks != nullptr)
            mpAsks->push_back(Ask{this, bSide, b1, b2, b3});
        return bSide ? mbIntoFirst : mbIntoSecond;
    }
    bool mbIntoFirst = true;
    bool mbIntoSecond = true;
    std::vector<Ask>* mpAsks = nullptr;
};
using TestGate = Passage<RZGate>;
using TestDoor = Passage<RZDoor>;

class Room : public RZSectorMotionArea
{
public:
    bool IsAuthorized(RZLevelElement*, RZGate*, bool) override { return !mbRefuses; }
    bool mbRefuses = false;
};

class RoutingTest : public LevelTest
{
protected:
    void SetUp() override
    {
        WriteFixtures(mScratch);
        StartLevel(mGrid, 4, 4, 1);
    }
    void TearDown() override { ClearMoveLayers(); }

    Room* MakeRoom()
    {
        Room* p = new Room;
        mGrid.AddSector(p, 0, false);  // owned by the sector table, in no cell
        return p;
    }
    template <typename G = TestGate>
    G* MakeGate(Room* pFirst, KWGeoPoint2D p0, Room* pSecond, KWGeoPoint2D p1, float fCost = 0.0f)
    {
        G* p = new G;
        p->mLocationFirst = RZLocation(p0, 0, pFirst);
        p->mLocationSecond = RZLocation(p1, 0, pSecond);
        p->mfCost = fCost;
        p->mpAsks = &mAsks;
        pFirst->AddGate(p, false);
        pSecond->AddGate(p, true);
        mGrid.AddGate(p);
        return p;
    }
    RZLocation In(Room* pRoom, KWGeoPoint2D p = KWGeoPoint2D()) { return RZLocation(p, 0, pRoom); }
    static std::vector<RZGate*> Listed(const KWList<RZGate*>& list)
    {
        std::vector<RZGate*> v;
        for (int32_t sl = 0; sl < list.Size(); ++sl)
            v.push_back(list.Get(sl));
        return v;
    }

    RZFastFindGrid mGrid;
    FakeElement mActor{kPlayer};
    std::vector<Ask> mAsks;
};
}  // namespace

TEST_F(RoutingTest, OpenGateListOrderAndItsDuplicates)
{
    Room* pRoom = MakeRoom();
    TestGate* g[5];
    for (TestGate*& p : g)
        p = MakeGate(pRoom, {}, pRoom, {});
    auto Open = [&](std::initializer_list<std::pair<TestGate*, float>> entries) {
        mGrid.ResetGraphGates();
        for (const auto& [p, f] : entries)
        {
            p->mfEstimatedRouteCost = f;
            mGrid.AddToListOpenGates(p);
        }
    };
    Open({{g[0], 2}, {g[1], 5}, {g[2], 9}, {g[3], 5}});
    EXPECT_EQ(Listed(mGrid.GetOpenGates()), (std::vector<RZGate*>{g[0], g[3], g[1], g[2]}));  // before the equal one

    // Stepping onto itself: not inserted again.
    g[2]->mfEstimatedRouteCost = 7;
    mGrid.AddToListOpenGates(g[2]);
    EXPECT_EQ(mGrid.GetOpenGates().Size(), 4);
    // Listed at the front (never compared) or behind the insertion point: listed twice.
    g[0]->mfEstimatedRouteCost = 1;
    mGrid.AddToListOpenGates(g[0]);
    g[2]->mfEstimatedRouteCost = 3;
    mGrid.AddToListOpenGates(g[2]);
    EXPECT_EQ(Listed(mGrid.GetOpenGates()), (std::vector<RZGate*>{g[0], g[0], g[2], g[3], g[1], g[2]}));

    mGrid.ResetGraphGates();
    EXPECT_EQ(mGrid.GetOpenGates().Size(), 0);
    g[4]->mbVisited = true;
    g[4]->mbEntrySecond = true;
    g[4]->mpRouteLink = reinterpret_cast<RZlinkGate*>(g[4]);
    mGrid.ResetGraphGates();
    EXPECT_FALSE(g[4]->mbVisited);
    EXPECT_FALSE(g[4]->mbEntrySecond);
    EXPECT_EQ(g[4]->mpRouteLink, nullptr);
}

TEST_F(RoutingTest, ALoweredCostKeepsItsPlaceOrIsListedTwice)
{
    // G arrives in C and offers N a cost of 0; X arrives in the target T.
    Room *pS = MakeRoom(), *pC = MakeRoom(), *pE = MakeRoom(), *pT = MakeRoom();
    TestGate* pG = MakeGate(pC, {}, pS, {});
    TestGate* pX = MakeGate(pC, {}, pT, {});
    TestGate* pY = MakeGate(pC, {}, pE, {});
    TestGate* pN = MakeGate(pC, {}, pE, {}, 60);
    mGrid.Finalize();

    struct Case
    {
        const char* pszWhat;
        float fY;
        std::vector<RZGate*> left;
    } cases[] = {
        // N's new cost 60 lies between X (50) and Y (70): inserted again before Y.
        {"listed twice", 70, {pN, pY, pN}},
        // Y (200) lies behind N: the scan steps onto N and stops.
        {"kept in place", 200, {pN, pY}},
    };
    for (const Case& c : cases)
    {
        mGrid.ResetGraphGates();
        for (auto [p, fCost] : {std::pair{pG, 1.0f}, {pX, 50.0f}, {pY, c.fY}, {pN, 100.0f}})
        {
            p->mbVisited = true;
            p->mfCostSoFar = p == pN ? 100.0f : 0.0f;
            p->mfEstimate = 0.0f;
            p->mfEstimatedRouteCost = fCost;
            mGrid.AddToListOpenGates(p);
        }
        pG->mbEntrySecond = true;  // into C
        EXPECT_EQ(mGrid.FindPathGatesNodes(&mActor, In(pT), false, false), pX) << c.pszWhat;
        EXPECT_EQ(Listed(mGrid.GetOpenGates()), c.left) << c.pszWhat;
        EXPECT_FLOAT_EQ(pN->mfCostSoFar, 0.0f) << c.pszWhat;
        EXPECT_FLOAT_EQ(pN->mfEstimatedRouteCost, 60.0f) << c.pszWhat;
        EXPECT_EQ(pN->mpRouteLink->mpArea, pC) << c.pszWhat;
    }
}

TEST_F(RoutingTest, CostsEstimatesAndTheRouteInPassingOrder)
{
    // S -a-> A -b-> T, and a dearer S -c-> T. Points on a line, distances in x.
    Room *pS = MakeRoom(), *pA = MakeRoom(), *pT = MakeRoom();
    TestGate* pA1 = MakeGate(pS, {10, 0}, pA, {20, 0}, 5);
    TestGate* pB = MakeGate(pA, {50, 0}, pT, {60, 0}, 5);
    TestGate* pC = MakeGate(pS, {0, 0}, pT, {0, 200}, 500);
    TestDoor* pDoor = MakeGate<TestDoor>(pA, {50, 10}, pT, {60, 10}, 7);
    pDoor->mDoorPoint = KWGeoPoint2D(55, 10);
    mGrid.Finalize();

    KWList<RZGate*> route;
    route.InsertLast(pC);  // only added to, at the front
    ASSERT_TRUE(mGrid.FindPathGates(route, &mActor, In(pS, {0, 0}), In(pT, {100, 0}), false, false));
    EXPECT_EQ(Listed(route), (std::vector<RZGate*>{pA1, pB, pC}));
    // Start: from the point to the entry strap point, estimate from the exit one.
    EXPECT_FLOAT_EQ(pA1->mfCostSoFar, 10.0f);
    EXPECT_FLOAT_EQ(pA1->mfEstimate, 80.0f);
    EXPECT_FLOAT_EQ(pA1->mfEstimatedRouteCost, 95.0f);
    EXPECT_FALSE(pA1->mbEntrySecond);
    EXPECT_EQ(pA1->mpRouteLink, nullptr);
    // Node: cost so far + link length + the passage of the gate left.
    EXPECT_FLOAT_EQ(pB->mfCostSoFar, 10.0f + 30.0f + 5.0f);
    EXPECT_FLOAT_EQ(pB->mfEstimate, 40.0f);
    EXPECT_FLOAT_EQ(pB->mfEstimatedRouteCost, 5.0f + 45.0f + 40.0f);

    // The door search adds no passage cost of the gate left.
    route.Clear();
    ASSERT_TRUE(mGrid.FindPathIntoDoor(route, &mActor, In(pS, {0, 0}), pDoor, false, false));
    EXPECT_EQ(Listed(route), (std::vector<RZGate*>{pA1, pDoor}));
    EXPECT_FLOAT_EQ(pDoor->mfCostSoFar, 10.0f + KWGeoVector2D(30.0f, 10.0f).Norm(1.0f));
    route.Clear();
    ASSERT_TRUE(mGrid.FindPathToDoor(route, &mActor, In(pS, {0, 0}), pDoor, false, false));
    EXPECT_EQ(Listed(route), (std::vector<RZGate*>{pA1}));
}

TEST_F(RoutingTest, RefusalsSameAreaAndTheDoorBesideTheStart)
{
    Room *pS = MakeRoom(), *pA = MakeRoom(), *pB = MakeRoom();
    // Back's S end lies far from the start, so that the way round through
    // A is cheaper than starting through it.
    TestGate* pOut = MakeGate(pS, {0, 0}, pA, {10, 0});
    TestGate* pBack = MakeGate(pA, {10, 0}, pS, {1000, 0});  // A to S, listed the other way round
    TestGate* pParallel = MakeGate(pS, {0, 0}, pA, {10, 0});  // S to A again: never chained after pOut
    TestGate* pRefusing = MakeGate(pS, {}, pB, {});
    pRefusing->mbIntoSecond = false;
    TestDoor* pDoor = MakeGate<TestDoor>(pB, {}, pS, {});
    pDoor->mbIntoFirst = false;
    pDoor->mbIntoSecond = false;
    mGrid.Finalize();
    KWList<RZGate*> route;

    // From S to S: out through a gate and back through one whose arrival is S.
    ASSERT_TRUE(mGrid.FindPathGates(route, &mActor, In(pS), In(pS), false, false));
    const std::vector<RZGate*> back = Listed(route);
    ASSERT_EQ(back.size(), 2u);
    EXPECT_TRUE(back[0] == pOut || back[0] == pParallel);
    EXPECT_EQ(back[1], pBack);

    // Two gates that share the area entered from are not chained: with only
    // the parallel gate to come back, S to S has no route. Back may still be
    // a start into A, but the refused way back does not overwrite that.
    pBack->mbIntoSecond = false;
    route.Clear();
    EXPECT_FALSE(mGrid.FindPathGates(route, &mActor, In(pS), In(pS), false, false));
    EXPECT_EQ(route.Size(), 0);

    // A gate that refuses, or leads into a room that refuses, is not a start.
    route.Clear();
    EXPECT_FALSE(mGrid.FindPathGates(route, &mActor, In(pS), In(pB), false, false));
    pRefusing->mbIntoSecond = true;
    pB->mbRefuses = true;
    EXPECT_FALSE(mGrid.FindPathGates(route, &mActor, In(pS), In(pB), false, false));
    pB->mbRefuses = false;
    EXPECT_TRUE(mGrid.FindPathGates(route, &mActor, In(pS), In(pB), false, false));
    EXPECT_EQ(Listed(route), (std::vector<RZGate*>{pRefusing}));

    // The door borders S and lets the actor in from there: an empty route;
    // what the caller listed stays.
    pDoor->mbIntoFirst = true;
    route.Clear();
    route.InsertLast(pOut);
    ASSERT_TRUE(mGrid.FindPathToDoor(route, &mActor, In(pS), pDoor, false, false));
    EXPECT_EQ(Listed(route), (std::vector<RZGate*>{pOut}));
    // No area, no route.
    EXPECT_FALSE(mGrid.FindPathGates(route, &mActor, RZLocation(), In(pS), false, false));
    EXPECT_FALSE(mGrid.FindPathIntoDoor(route, &mActor, In(pS), nullptr, false, false));
}

TEST_F(RoutingTest, FlagsPassedDown)
{
    Room *pS = MakeRoom(), *pA = MakeRoom(), *pT = MakeRoom();
    TestGate* pFirst = MakeGate(pS, {}, pA, {});
    TestDoor* pDoor = MakeGate<TestDoor>(pA, {}, pT, {});
    mGrid.Finalize();
    KWList<RZGate*> route;

    // The start asks (side, true, A, false); the node search both flags false.
    ASSERT_TRUE(mGrid.FindPathGates(route, &mActor, In(pS), In(pT), true, true));
    ASSERT_EQ(mAsks.size(), 2u);
    EXPECT_EQ(mAsks[0].mpGate, pFirst);
    EXPECT_FALSE(mAsks[0].mbSide);
    EXPECT_TRUE(mAsks[0].mb1 && mAsks[0].mb2 && !mAsks[0].mb3);
    EXPECT_EQ(mAsks[1].mpGate, pDoor);
    EXPECT_TRUE(mAsks[1].mb1 && !mAsks[1].mb2 && !mAsks[1].mb3);

    // The door searches pass both flags; the door itself is not asked when reached.
    mAsks.clear();
    route.Clear();
    ASSERT_TRUE(mGrid.FindPathIntoDoor(route, &mActor, In(pS), pDoor, true, true));
    ASSERT_EQ(mAsks.size(), 1u);
    EXPECT_TRUE(mAsks[0].mb1 && mAsks[0].mb2 && mAsks[0].mb3);
    EXPECT_EQ(Listed(route), (std::vector<RZGate*>{pFirst, pDoor}));
}

TEST_F(RoutingTest, FindPathGatesGivesUpPast102Gates)
{
    // A corridor of rooms, gate i from room i to room i + 1; the last is a door.
    std::vector<Room*> rooms;
    for (int i = 0; i < 151; ++i)
        rooms.push_back(MakeRoom());
    std::vector<RZGate*> gates;
    for (int i = 0; i + 2 < 151; ++i)
        gates.push_back(MakeGate(rooms[i], {10.0f * i, 0}, rooms[i + 1], {10.0f * i + 5, 0}));
    TestDoor* pDoor = MakeGate<TestDoor>(rooms[149], {1490, 0}, rooms[150], {1495, 0});
    mGrid.Finalize();

    KWList<RZGate*> route;
    ASSERT_TRUE(mGrid.FindPathGates(route, &mActor, In(rooms[0]), In(rooms[102]), false, false));
    EXPECT_EQ(Listed(route), std::vector<RZGate*>(gates.begin(), gates.begin() + 102));
    route.Clear();
    EXPECT_FALSE(mGrid.FindPathGates(route, &mActor, In(rooms[0]), In(rooms[103]), false, false));
    EXPECT_EQ(Listed(route), std::vector<RZGate*>(gates.begin() + 1, gates.begin() + 103));  // the last 102
    // The door search has no limit.
    route.Clear();
    ASSERT_TRUE(mGrid.FindPathIntoDoor(route, &mActor, In(rooms[0]), pDoor, false, false));
    EXPECT_EQ(route.Size(), 150);
    EXPECT_EQ(route.GetLast(), pDoor);
}

// Seeded levels of rooms in a grid, gates between neighbours (some one-way,
// some doubled, some shut), rooms that refuse: every route found is a chain
// of linked gates, each passable the way it is passed, from the start's room
// to the goal's; and no route is found where the rooms are not connected.
TEST_F(RoutingTest, SeededRoomsAndDoorsGiveRealChains)
{
    for (uint32_t ulSeed = 1; ulSeed <= 40; ++ulSeed)
    {
        std::mt19937 rng(ulSeed);
        auto Chance = [&](float f) { return std::uniform_real_distribution<float>(0.0f, 1.0f)(rng) < f; };
        RZFastFindGrid grid;
        StartLevel(grid, 4, 4, 1);
        const int kSide = 4 + static_cast<int>(ulSeed % 4);
        std::vector<Room*> rooms;
        for (int i = 0; i < kSide * kSide; ++i)
        {
            rooms.push_back(new Room);
            rooms.back()->mbRefuses = Chance(0.08f);
            grid.AddSector(rooms.back(), 0, false);
        }
        std::vector<TestGate*> gates;
        auto Door = [&](int a, int b) {
            const KWGeoPoint2D pa(100.0f * (a % kSide) + 50, 100.0f * (a / kSide) + 50);
            const KWGeoPoint2D pb(100.0f * (b % kSide) + 50, 100.0f * (b / kSide) + 50);
            const KWGeoPoint2D mid((pa.x + pb.x) / 2, (pa.y + pb.y) / 2);
            const bool bSwap = Chance(0.5f);
            const int first = bSwap ? b : a, second = bSwap ? a : b;
            TestGate* p = new TestGate;
            p->mLocationFirst = RZLocation(KWGeoPoint2D(mid.x + (bSwap ? 4.0f : -4.0f), mid.y), 0, rooms[first]);
            p->mLocationSecond = RZLocation(KWGeoPoint2D(mid.x + (bSwap ? -4.0f : 4.0f), mid.y), 0, rooms[second]);
            p->mfCost = std::uniform_real_distribution<float>(0.0f, 300.0f)(rng);
            p->mbIntoFirst = !Chance(0.2f);
            p->mbIntoSecond = !Chance(0.2f);
            rooms[first]->AddGate(p, false);
            rooms[second]->AddGate(p, true);
            grid.AddGate(p);
            gates.push_back(p);
        };
        for (int r = 0; r < kSide; ++r)
            for (int c = 0; c < kSide; ++c)
            {
                const int i = r * kSide + c;
                for (int j : {c + 1 < kSide ? i + 1 : -1, r + 1 < kSide ? i + kSide : -1})
                {
                    if (j < 0 || Chance(0.25f))
                        continue;
                    Door(i, j);
                    if (Chance(0.15f))
                        Door(i, j);
                }
            }
        grid.Finalize();

        // Passing a gate one way: from the area of one side into the other's.
        auto Passes = [&](const TestGate* p, const RZSector* pFrom, const RZSector** ppTo) {
            for (bool bIntoFirst : {true, false})
            {
                const RZLocation& from = bIntoFirst ? p->mLocationSecond : p->mLocationFirst;
                const RZLocation& to = bIntoFirst ? p->mLocationFirst : p->mLocationSecond;
                if (from.mpSector == pFrom && (bIntoFirst ? p->mbIntoFirst : p->mbIntoSecond))
                {
                    *ppTo = to.mpSector;
                    return true;
                }
            }
            return false;
        };
        auto Linked = [](const RZGate* pA, const RZGate* pB, const RZSector* pArea) {
            for (const KWList<RZlinkGate*>* pLinks : {&pA->mLinksFirst, &pA->mLinksSecond})
                for (int32_t sl = 0; sl < pLinks->Size(); ++sl)
                {
                    const RZlinkGate* pLink = pLinks->Get(sl);
                    if (pLink->mpArea == pArea && (pLink->mpGateTo == pB || pLink->mpGateFrom == pB))
                        return true;
                }
            return false;
        };
        // Rooms one can get to: the start's gates lead only into rooms that let the actor in.
        auto Reachable = [&](int start) {
            std::set<const RZSector*> seen;
            std::queue<const RZSector*> todo;
            todo.push(rooms[start]);
            bool bFirst = true;
            while (!todo.empty())
            {
                const RZSector* pRoom = todo.front();
                todo.pop();
                for (TestGate* p : gates)
                {
                    const RZSector* pTo = nullptr;
                    if (!Passes(p, pRoom, &pTo) || (bFirst && static_cast<const Room*>(pTo)->mbRefuses))
                        continue;
                    if (seen.insert(pTo).second)
                        todo.push(pTo);
                }
                bFirst = false;
            }
            return seen;
        };

        int found = 0;
        for (int trial = 0; trial < 30; ++trial)
        {
            const int start = std::uniform_int_distribution<int>(0, kSide * kSide - 1)(rng);
            const int goal = std::uniform_int_distribution<int>(0, kSide * kSide - 1)(rng);
            KWList<RZGate*> route;
            const RZLocation from(KWGeoPoint2D(100.0f * (start % kSide) + 30, 100.0f * (start / kSide) + 60), 0,
                                  rooms[start]);
            const RZLocation to(KWGeoPoint2D(100.0f * (goal % kSide) + 70, 100.0f * (goal / kSide) + 40), 0,
                                rooms[goal]);
            if (!grid.FindPathGates(route, &mActor, from, to, false, false))
            {
                EXPECT_EQ(route.Size(), 0) << "seed " << ulSeed;
                continue;
            }
            ++found;
            EXPECT_TRUE(Reachable(start).count(rooms[goal])) << "seed " << ulSeed;
            const RZSector* pAt = rooms[start];
            for (int32_t sl = 0; sl < route.Size(); ++sl)
            {
                const TestGate* p = static_cast<const TestGate*>(route.Get(sl));
                const RZSector* pNext = nullptr;
                ASSERT_TRUE(Passes(p, pAt, &pNext)) << "seed " << ulSeed << " trial " << trial << " gate " << sl;
                if (sl == 0)
                    EXPECT_FALSE(static_cast<const Room*>(pNext)->mbRefuses) << "seed " << ulSeed;
                else
                    EXPECT_TRUE(Linked(route.Get(sl - 1), p, pAt)) << "seed " << ulSeed << " gate " << sl;
                pAt = pNext;
            }
            EXPECT_EQ(pAt, rooms[goal]) << "seed " << ulSeed << " trial " << trial;
        }
        RecordProperty("routes_seed_" + std::to_string(ulSeed), found);
    }
    RZFastFindGrid::mpFastFindGrid = &mGrid;
}
