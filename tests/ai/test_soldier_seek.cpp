#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <limits>
#include <random>

#include "RZAIPoints.h"
#include "RZGate.h"
#include "RZSectorMotion.h"
#include "SoldierTestSupport.h"

namespace
{
using soldier_test::Soldier;
using soldier_test::PC;
using soldier_test::SoldierSuite;

class SoldierSeek : public SoldierSuite
{
protected:
    SoldierSeek() { RZArtificialIntelligence::marraySeekPoints.Destroy(); }
    ~SoldierSeek() override { RZArtificialIntelligence::marraySeekPoints.Destroy(); }

    RZLocation At(float fX, float fY, uint16_t uwLayer = 0) const
    {
        return RZLocation(KWGeoPoint2D(fX, fY), uwLayer, mPatrol.Sector(0));
    }
    // A mission seek point of full interest, its index its identifier.
    RZSeekPoint* AddSeekPoint(float fX, float fY, uint16_t uwLayer = 0, std::vector<int32_t> vecDirections = {})
    {
        auto* p = new RZSeekPoint;
        static_cast<RZLocation&>(*p) = At(fX, fY, uwLayer);
        p->mulIndex = static_cast<uint32_t>(RZArtificialIntelligence::marraySeekPoints.Size());
        for (int32_t sl : vecDirections)
            p->mDirections.InsertLast(sl);
        RZArtificialIntelligence::marraySeekPoints.InsertLast(p);
        return p;
    }
    static std::vector<uint32_t> Ids(const RZArtificialMalignity& brain)
    {
        std::vector<uint32_t> vec;
        for (const RZSeekPoint* p : brain.mlistSeekRoute)
            vec.push_back(p->mulIndex);
        return vec;
    }
    // A human of the test's own, lying unconscious (or dead) at the point.
    Soldier& Body(const KWGeoPoint2D& point, bool bDead)
    {
        Soldier& body = MakeSoldier(point);
        body.mpStateHuman->mbUnconscious = !bDead;
        body.mpStateHuman->mslLifePoints = bDead ? 0 : 100;
        return body;
    }

    // Orders given inside a think answer at its end, as the tables give them;
    // the answers stay deferred here.
    template <class F>
    static void InThink(F f)
    {
        ++RZArtificialIntelligence::mubThinkMethodRecursionDepth;
        f();
        --RZArtificialIntelligence::mubThinkMethodRecursionDepth;
    }

    // Every draw 0: every point is picked and goes first of the picked.
    brain_test::ScriptedRandom mZeros{{}};
};

class Gate : public RZGate
{
public:
    bool IsAuthorized(bool, RZLevelElement*, bool, bool, bool) override { return true; }
};

// The insertion written plainly: every place, every length computed anew.
size_t PlainCheapestPlace(const RZLocation& centre, const std::vector<RZSeekPoint*>& route, const RZSeekPoint& p)
{
    const auto Length = [](const KWGeoPoint2D& a, const KWGeoPoint2D& b) {
        return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y));
    };
    if (route.empty())
        return 0;
    const RZSeekPoint& last = *route.back();
    float fBest = Length(p, last) + 100.0f * static_cast<float>(static_cast<int32_t>(p.muwLayer) - last.muwLayer);
    size_t ulAt = route.size();
    for (size_t ul = 0; ul < route.size(); ++ul)
    {
        const RZLocation& prev = ul == 0 ? centre : *route[ul - 1];
        const RZLocation& cur = *route[ul];
        float fCost = (Length(p, prev) + Length(cur, p)) - Length(cur, prev);
        fCost += p.muwLayer != prev.muwLayer ? 200.0f : 0.0f;
        fCost += p.muwLayer != cur.muwLayer ? 200.0f : 0.0f;
        if (fCost < fBest)
        {
            fBest = fCost;
            ulAt = ul;
        }
    }
    return ulAt;
}

TEST_F(SoldierSeek, CheapestInsertionPlacesEveryPointAsThePlainSearchWould)
{
    Soldier& soldier = MakeSoldier({500.0f, 500.0f});
    RZArtificialMalignity& brain = soldier.Brain();
    // Random layouts, one on a coarse grid so that equal costs happen, with
    // three layers; every route long enough for the four-wide passes and
    // their tails.
    for (int iLayout = 0; iLayout < 3; ++iLayout)
    {
        std::mt19937 rng(77 + iLayout);
        std::uniform_int_distribution<int> coord(1, iLayout == 0 ? 8 : 900);
        std::uniform_int_distribution<int> layer(0, iLayout == 2 ? 2 : 0);
        const float fStep = iLayout == 0 ? 100.0f : 1.0f;
        brain.mSeekCentre = At(fStep * static_cast<float>(coord(rng)), fStep * static_cast<float>(coord(rng)));
        brain.mlistSeekRoute.clear();
        std::vector<std::unique_ptr<RZSeekPoint>> vecOwned;
        std::vector<RZSeekPoint*> expected;
        for (int i = 0; i < 75; ++i)
        {
            vecOwned.push_back(std::make_unique<RZSeekPoint>());
            RZSeekPoint& p = *vecOwned.back();
            static_cast<RZLocation&>(p) = At(fStep * static_cast<float>(coord(rng)),
                                              fStep * static_cast<float>(coord(rng)),
                                              static_cast<uint16_t>(layer(rng)));
            expected.insert(expected.begin() + static_cast<std::ptrdiff_t>(
                                                   PlainCheapestPlace(brain.mSeekCentre, expected, p)),
                            &p);
            brain.AddToSeekPointList(&p);
            ASSERT_EQ(brain.mlistSeekRoute, expected) << "layout " << iLayout << ", point " << i;
        }
    }
}

// Long routes, as a search over a whole mission builds them: points on a
// grid and repeated points, so that many places cost the same, on several
// layers, or in clusters far apart so that most of the route lies far from
// each new point.
TEST_F(SoldierSeek, LongRoutesMatchThePlainSearchAsAWhole)
{
    Soldier& soldier = MakeSoldier({500.0f, 500.0f});
    RZArtificialMalignity& brain = soldier.Brain();
    struct Layout
    {
        const char* pszWhat;
        int iCoords;     // coordinates 0..iCoords - 1, times fStep
        float fStep;
        int iLayers;
        int iClusters;   // clusters 5000 apart, 0 for one field
        int iRepeatOne;  // one point in iRepeatOne repeats an earlier one
    };
    const Layout layouts[] = {
        {"grid of ties on three layers", 12, 50.0f, 3, 0, 4},
        {"repeated points on one layer", 6, 100.0f, 1, 0, 2},
        {"far clusters on two layers", 400, 0.5f, 2, 4, 8},
        {"fine field on four layers", 1200, 1.0f, 4, 0, 0},
    };
    for (size_t ulLayout = 0; ulLayout < std::size(layouts); ++ulLayout)
    {
        const Layout& layout = layouts[ulLayout];
        std::mt19937 rng(4100 + static_cast<unsigned>(ulLayout));
        std::uniform_int_distribution<int> coord(0, layout.iCoords - 1);
        std::uniform_int_distribution<int> layer(0, layout.iLayers - 1);
        std::uniform_int_distribution<int> cluster(0, std::max(layout.iClusters - 1, 0));
        std::uniform_int_distribution<int> oneIn(0, std::max(layout.iRepeatOne - 1, 0));
        brain.mSeekCentre = At(0.0f, 0.0f);
        brain.mlistSeekRoute.clear();
        std::vector<std::unique_ptr<RZSeekPoint>> vecOwned;
        std::vector<RZSeekPoint*> expected;
        for (int i = 0; i < 300; ++i)
        {
            vecOwned.push_back(std::make_unique<RZSeekPoint>());
            RZSeekPoint& p = *vecOwned.back();
            if (layout.iRepeatOne > 0 && i > 0 && oneIn(rng) == 0)
                static_cast<RZLocation&>(p) = *vecOwned[std::uniform_int_distribution<size_t>(0, vecOwned.size() - 2)(rng)];
            else
            {
                const float fOffset = 5000.0f * static_cast<float>(layout.iClusters > 0 ? cluster(rng) : 0);
                static_cast<RZLocation&>(p) = At(fOffset + layout.fStep * static_cast<float>(coord(rng)),
                                                  layout.fStep * static_cast<float>(coord(rng)),
                                                  static_cast<uint16_t>(layer(rng)));
            }
            expected.insert(expected.begin() + static_cast<std::ptrdiff_t>(
                                                   PlainCheapestPlace(brain.mSeekCentre, expected, p)),
                            &p);
            brain.AddToSeekPointList(&p);
        }
        EXPECT_EQ(brain.mlistSeekRoute, expected) << layout.pszWhat;
    }
}

TEST_F(SoldierSeek, InsertionCostsOfLayersAndTies)
{
    Soldier& soldier = MakeSoldier({500.0f, 500.0f});
    RZArtificialMalignity& brain = soldier.Brain();
    struct Case
    {
        const char* pszWhat;
        std::vector<std::array<float, 3>> vecRoute;  // x, y, layer
        std::array<float, 3> point;
        size_t ulExpected;
    };
    const Case cases[] = {
        {"between two points on its way", {{100, 0, 0}, {300, 0, 0}}, {200, 0, 0}, 1},
        {"a tie with appending appends", {{0, 50, 0}}, {48, 14, 0}, 1},
        {"climbing makes appending dear", {{100, 0, 0}}, {150, 0, 5}, 0},
        {"going down makes appending cheap", {{100, 0, 2}, {300, 0, 2}}, {200, 0, 0}, 2},
        {"equal detours take the first", {{0, 100, 0}, {0, 0, 0}}, {50, 50, 0}, 0},
    };
    for (const Case& c : cases)
    {
        brain.mSeekCentre = At(0.0f, 0.0f);
        brain.mlistSeekRoute.clear();
        std::vector<std::unique_ptr<RZSeekPoint>> vecOwned;
        for (const auto& a : c.vecRoute)
        {
            vecOwned.push_back(std::make_unique<RZSeekPoint>());
            static_cast<RZLocation&>(*vecOwned.back()) = At(a[0], a[1], static_cast<uint16_t>(a[2]));
            brain.mlistSeekRoute.push_back(vecOwned.back().get());
        }
        RZSeekPoint p;
        static_cast<RZLocation&>(p) = At(c.point[0], c.point[1], static_cast<uint16_t>(c.point[2]));
        brain.AddToSeekPointList(&p);
        ASSERT_EQ(brain.mlistSeekRoute.size(), c.vecRoute.size() + 1) << c.pszWhat;
        EXPECT_EQ(brain.mlistSeekRoute[c.ulExpected], &p) << c.pszWhat;
        brain.mlistSeekRoute.clear();
    }
}

TEST_F(SoldierSeek, RadiusZeroSearchesOnlyThePrivatePoints)
{
    AddSeekPoint(210.0f, 200.0f);
    Soldier& soldier = MakeSoldier({200.0f, 200.0f});
    RZArtificialMalignity& brain = soldier.Brain();
    InThink([&] { brain.SeekArea(At(200.0f, 200.0f), 0.0f, 0x3, 5); });
    // The directed point is the first visited; the centre point closes the route.
    ASSERT_NE(brain.mpCurrentSeekPoint, nullptr);
    EXPECT_EQ(brain.mpCurrentSeekPoint, brain.mpDirectedSeekPoint);
    EXPECT_EQ(brain.mpDirectedSeekPoint->mulIndex, RZArtificialMalignity::kulDirectedSeekPointId);
    EXPECT_EQ(brain.mpDirectedSeekPoint->mDirections.Size(), 1);
    EXPECT_EQ(brain.mpDirectedSeekPoint->mDirections.Get(0), 5);
    EXPECT_EQ(Ids(brain), std::vector<uint32_t>{RZArtificialMalignity::kulCentreSeekPointId});
    EXPECT_EQ(brain.mCurrentSubstate, SUBSTATE_SEEKING_SEEKPOINT);
    EXPECT_EQ(brain.muwCurrentTaskPriority, 5);
    EXPECT_TRUE(brain.mpCurrentSeekPoint->mbSeeking);
    // A new search replaces the private points and frees the one being
    // visited; the directed point alone fills the route.
    RZSeekPoint* pOld = brain.mpCurrentSeekPoint;
    InThink([&] { brain.SeekArea(At(200.0f, 200.0f), 0.0f, 0x2, RZArtificialMalignity::kslNoDirection); });
    EXPECT_NE(brain.mpCurrentSeekPoint, pOld);
    EXPECT_EQ(brain.mpCurrentSeekPoint, brain.mpDirectedSeekPoint);
    EXPECT_EQ(brain.mpDirectedSeekPoint->mDirections.Size(), 4);  // random directions: set 0
    EXPECT_TRUE(brain.mlistSeekRoute.empty());
    InThink([&] { brain.SeekArea(At(200.0f, 200.0f), 0.0f, 0, RZArtificialMalignity::kslNoDirection); });
    EXPECT_EQ(brain.mpCurrentSeekPoint, brain.mpCentreSeekPoint);
}

TEST_F(SoldierSeek, SearchScoresSortAndPreferTheDirection)
{
    // Centre (400, 400), radius 150, direction 4 (right).
    AddSeekPoint(500.0f, 400.0f);          // 0: ahead, 100 away
    AddSeekPoint(400.0f, 330.0f);          // 1: nearest, straight up
    AddSeekPoint(400.0f, 460.0f, 1);       // 2: 60 away but a layer up: +100
    AddSeekPoint(1400.0f, 400.0f);         // 3: a score of 1,000,000: never picked
    AddSeekPoint(430.0f, 470.0f);          // 4: downwards
    Soldier& soldier = MakeSoldier({400.0f, 400.0f});
    RZArtificialMalignity& brain = soldier.Brain();
    brain.SeekArea(At(400.0f, 400.0f), 150.0f, 0, 4);
    // All picked (draws 0), each placed first of the picked, then inserted
    // cheapest; the point ahead leads and is visited first.
    ASSERT_NE(brain.mpCurrentSeekPoint, nullptr);
    EXPECT_EQ(brain.mpCurrentSeekPoint->mulIndex, 0u);
    std::vector<uint32_t> ids = Ids(brain);
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, (std::vector<uint32_t>{1, 2, 4}));
}

TEST_F(SoldierSeek, PicksFollowInterestAndTheCount)
{
    // Three points within the radius (count 4), one more outside it; no
    // alerted soldier near: n = 4 and every interest is 100, so the picks
    // stop once four points are taken, and a refused draw skips a point.
    for (float f : {10.0f, 20.0f, 30.0f, 200.0f, 300.0f})
        AddSeekPoint(100.0f + f, 100.0f);
    Soldier& soldier = MakeSoldier({100.0f, 100.0f});
    RZArtificialMalignity& brain = soldier.Brain();
    {
        // Point 2, of interest 50, refused by a draw of 70 (after the
        // interest and place draws of points 0 and 1).
        RZArtificialIntelligence::marraySeekPoints.Get(2)->SetInterest(50);
        brain_test::ScriptedRandom draws({0, 0, 0, 70});
        brain.SeekArea(At(100.0f, 100.0f), 35.0f, 0, RZArtificialMalignity::kslNoDirection);
    }
    std::vector<uint32_t> ids = Ids(brain);
    ids.push_back(brain.mpCurrentSeekPoint->mulIndex);
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, (std::vector<uint32_t>{0, 1, 3, 4}));
}

TEST_F(SoldierSeek, AlertedSoldiersNearbyWidenTheSearch)
{
    for (float f : {10.0f, 20.0f, 200.0f, 300.0f, 400.0f})
        AddSeekPoint(100.0f + f, 100.0f);
    Soldier& soldier = MakeSoldier({100.0f, 100.0f});
    // count 3; 1.2^2 = 1.44 -> n = 4 (4.32); the one beyond 500 does not count.
    for (const KWGeoPoint2D& where : {KWGeoPoint2D{150.0f, 150.0f}, KWGeoPoint2D{300.0f, 100.0f}, KWGeoPoint2D{700.0f, 100.0f}})
        M(MakeSoldier(where)).mAlertStatus = ALERT_YELLOW;
    M(MakeSoldier({120.0f, 120.0f})).mAlertStatus = ALERT_GREEN;
    RZArtificialMalignity& brain = soldier.Brain();
    brain.SeekArea(At(100.0f, 100.0f), 25.0f, 0, RZArtificialMalignity::kslNoDirection);
    EXPECT_EQ(brain.mlistSeekRoute.size() + 1, 4u);
}

TEST_F(SoldierSeek, NearestPointOfLowInterestClearsTheFlag)
{
    AddSeekPoint(110.0f, 100.0f)->SetInterest(11);  // interest 89
    Soldier& soldier = MakeSoldier({100.0f, 100.0f});
    RZArtificialMalignity& brain = soldier.Brain();
    brain.SeekArea(At(100.0f, 100.0f), 50.0f, 0x8 | 0x4, RZArtificialMalignity::kslNoDirection);
    EXPECT_EQ(brain.muwSeekFlags, 0x4);
    AddSeekPoint(105.0f, 100.0f);
    brain.SeekArea(At(100.0f, 100.0f), 50.0f, 0x8, RZArtificialMalignity::kslNoDirection);
    EXPECT_EQ(brain.muwSeekFlags, 0x8);
}

TEST_F(SoldierSeek, NextPointSkipsTakenAndDullPointsAndFreesOnlyItsOwn)
{
    RZSeekPoint* pTaken = AddSeekPoint(150.0f, 100.0f);
    RZSeekPoint* pDull = AddSeekPoint(200.0f, 100.0f);
    RZSeekPoint* pGood = AddSeekPoint(250.0f, 100.0f);
    pTaken->mbSeeking = true;  // another searcher's
    pDull->SetInterest(100);   // interest 0
    Soldier& soldier = MakeSoldier({100.0f, 100.0f});
    RZArtificialMalignity& brain = soldier.Brain();
    brain.mlistSeekRoute = {pTaken, pDull, pGood};
    brain.SeekNextPoint();
    EXPECT_EQ(brain.mpCurrentSeekPoint, pGood);
    EXPECT_TRUE(brain.mlistSeekRoute.empty());
    EXPECT_TRUE(pTaken->mbSeeking);
    EXPECT_TRUE(pGood->mbSeeking);
    EXPECT_EQ(pGood->CalculateInterest(), 50);
    EXPECT_EQ(soldier_test::Logged(brain, LOGLINE_REMARK_STARTED), std::vector<uint32_t>{15});
    // The route is spent: the next call frees its own point and returns to duty.
    brain.SeekNextPoint();
    EXPECT_EQ(brain.mpCurrentSeekPoint, nullptr);
    EXPECT_FALSE(pGood->mbSeeking);
    EXPECT_TRUE(pTaken->mbSeeking);
}

TEST_F(SoldierSeek, NextPointWalksOrApproachesAsTheFlagsSay)
{
    RZSeekPoint* p = AddSeekPoint(300.0f, 100.0f);
    Soldier& soldier = MakeSoldier({100.0f, 100.0f});
    RZArtificialMalignity& brain = soldier.Brain();
    brain.muwSeekFlags = 0x204;
    brain.mlistSeekRoute = {p};
    brain.SeekNextPoint();
    EXPECT_EQ(brain.muwSeekFlags, 0x4);
    EXPECT_EQ(brain.mfNearRadius, 80.0f);
    EXPECT_EQ(brain.muwLastGoToFlags, RZArtificialIntelligence::kuwGotoNear);
    brain.mlistSeekRoute = {p};
    brain.muwSeekFlags = 0;
    p->mbSeeking = false;
    brain.SeekNextPoint();
    EXPECT_EQ(brain.muwLastGoToFlags, RZArtificialIntelligence::kuwGotoRun);
    EXPECT_TRUE(brain.mLastGoToTarget == *p);
}

TEST_F(SoldierSeek, WatchingSkipsTheDirectionsBehind)
{
    // Facing 0: 7, 8 and 9 lie behind.
    RZSeekPoint* p = AddSeekPoint(300.0f, 100.0f, 0, {7, 3, 8, 9, 12});
    Soldier& soldier = MakeSoldier({300.0f, 100.0f});
    RZArtificialMalignity& brain = soldier.Brain();
    brain.mpCurrentSeekPoint = p;
    p->mbSeeking = true;
    {
        // 3 goes in first (no draw); 12 goes before it with a draw of 0.
        brain_test::ScriptedRandom draws({0});
        brain.WatchSeekPointDirections();
    }
    EXPECT_EQ(brain.mCurrentSubstate, SUBSTATE_SEEKING_SEEKPOINT_WATCHING);
    EXPECT_EQ(brain.mlistWatchDirections, std::vector<uint32_t>{3});
    EXPECT_TRUE(brain.mbTimerArmed);
    brain.mubInProgressFlag = 1;
    brain.WatchNextDirection();
    EXPECT_TRUE(brain.mlistWatchDirections.empty());
    EXPECT_EQ(brain.mubInProgressFlag, 0);
    // Nothing left: on to the next point, here none.
    brain.WatchNextDirection();
    EXPECT_EQ(brain.mpCurrentSeekPoint, nullptr);
    EXPECT_FALSE(p->mbSeeking);
}

TEST_F(SoldierSeek, ReactionTimeByDifficulty)
{
    Soldier& soldier = MakeSoldier({100.0f, 100.0f});
    RZArtificialMalignity& brain = soldier.Brain();
    struct Case
    {
        int32_t slSkill;
        uint32_t ulDifficulty;
        std::vector<int> vecDraws;
        uint32_t ulExpected;
    };
    const Case cases[] = {
        {15, 1, {4}, 20},      // 19 is not above 19
        {15, 1, {5, 7}, 22},   // above: a second draw
        {15, 0, {5, 7}, 66},
        {15, 2, {5, 8}, 11},   // 23 halved, truncated
        {0, 2, {9}, 10},
    };
    for (const Case& c : cases)
    {
        soldier.mpStateHuman->maslSkills[4] = c.slSkill;
        mPlayerProfiles.mulDifficulty = c.ulDifficulty;
        brain_test::ScriptedRandom draws(c.vecDraws);
        EXPECT_EQ(brain.ComputeReactionTime(), c.ulExpected) << c.slSkill << " at " << c.ulDifficulty;
    }
    mPlayerProfiles.mulDifficulty = 1;
}

TEST_F(SoldierSeek, AlertedSoldiersSpreadOverTheGatesOfTheEnemysArea)
{
    // The enemy's area A has two gates to two other sectors; A lies at each
    // gate's second end, so the soldiers make for the first ends.
    RZSectorMotionArea area, west, east;
    Gate g0, g1;
    g0.mLocationFirst = RZLocation(KWGeoPoint2D(300.0f, 500.0f), 0, &west);
    g0.mLocationSecond = RZLocation(KWGeoPoint2D(320.0f, 500.0f), 0, &area);
    g1.mLocationFirst = RZLocation(KWGeoPoint2D(700.0f, 500.0f), 0, &east);
    g1.mLocationSecond = RZLocation(KWGeoPoint2D(680.0f, 500.0f), 0, &area);
    area.AddGate(&g0, true);
    area.AddGate(&g1, true);
    RZArtificialIntelligence::mslDistributeMenToDoorCounter = 0;
    std::vector<KWGeoPoint2D> goals;
    for (int i = 0; i < 3; ++i)
    {
        Soldier& soldier = MakeSoldier({100.0f + 10.0f * static_cast<float>(i), 100.0f});
        RZArtificialMalignity& brain = soldier.Brain();
        brain.mAlertLocation = RZLocation(KWGeoPoint2D(500.0f, 500.0f), 0, &area);
        InThink([&] { brain.RunToAttackEnemiesFromAllSides(); });
        EXPECT_EQ(brain.mCurrentSubstate, SUBSTATE_SEEKING_SURROUNDING_ENEMY);
        goals.push_back(brain.mLastGoToTarget);
    }
    EXPECT_EQ(goals, (std::vector<KWGeoPoint2D>{g0.mLocationFirst, g1.mLocationFirst, g0.mLocationFirst}));

    // Gates that join the same sectors: the full turn falls back on the previous one.
    g1.mLocationFirst.mpSector = &west;
    RZArtificialIntelligence::mslDistributeMenToDoorCounter = 2;
    RZArtificialMalignity& fourth = MakeSoldier({200.0f, 100.0f}).Brain();
    fourth.mAlertLocation = RZLocation(KWGeoPoint2D(500.0f, 500.0f), 0, &area);
    InThink([&] { fourth.RunToAttackEnemiesFromAllSides(); });
    EXPECT_TRUE(fourth.mLastGoToTarget == g1.mLocationFirst);
    EXPECT_EQ(RZArtificialIntelligence::mslDistributeMenToDoorCounter, 4);
}

TEST_F(SoldierSeek, AnAreaWithoutGatesOrTheSoldiersOwnIsSearched)
{
    RZSectorMotionArea closed;
    RZArtificialMalignity& brain = MakeSoldier({100.0f, 100.0f}).Brain();
    for (RZSector* pSector : {static_cast<RZSector*>(&closed), mPatrol.Sector(0)})
    {
        RZArtificialIntelligence::mslDistributeMenToDoorCounter = 0;
        brain.mAlertLocation = RZLocation(KWGeoPoint2D(150.0f, 100.0f), 0, pSector);
        InThink([&] { brain.RunToAttackEnemiesFromAllSides(); });
        EXPECT_EQ(brain.mSeekCentre, brain.mAlertLocation);
        EXPECT_EQ(brain.muwSeekFlags, 0x2);
        EXPECT_EQ(brain.mpCurrentSeekPoint, brain.mpDirectedSeekPoint);
        EXPECT_EQ(RZArtificialIntelligence::mslDistributeMenToDoorCounter, 0);
    }
}

TEST_F(SoldierSeek, BodiesSeenWhileBusyAreExaminedLaterUnlessTheyGotUp)
{
    Soldier& soldier = MakeSoldier({100.0f, 100.0f});
    RZArtificialMalignity& brain = soldier.Brain();
    Soldier& first = Body({300.0f, 100.0f}, false);
    Soldier& risen = Body({300.0f, 200.0f}, false);
    Soldier& dead = Body({300.0f, 300.0f}, true);
    brain.RunToExamineBody(&first);
    EXPECT_EQ(brain.mCurrentSubstate, SUBSTATE_SEEKING_BODY);
    EXPECT_TRUE(brain.mAlertLocation == first.GetSprite()->GetPositionMap());
    brain.muwNewTaskPriority = 6;
    for (Soldier* p : {&risen, &dead, &risen})
        brain.EventSeesBodyStandardProcedure(p);
    ASSERT_EQ(brain.mlistBodiesToExamine.Size(), 2);
    risen.mpStateHuman->mbUnconscious = false;
    EXPECT_TRUE(brain.ExamineOtherBodies());
    EXPECT_EQ(brain.mpSubclassElementB, &dead);
    EXPECT_EQ(brain.mlistBodiesToExamine.Size(), 0);
    EXPECT_FALSE(brain.ExamineOtherBodies());
}

TEST_F(SoldierSeek, ExaminingABodyByWhatItIsAndHowFar)
{
    Soldier& soldier = MakeSoldier({100.0f, 100.0f});
    RZArtificialMalignity& brain = soldier.Brain();
    Soldier& sleeper = Body({140.0f, 100.0f}, false);
    brain.mpSubclassElementB = &sleeper;
    brain.ExamineBody();
    EXPECT_EQ(brain.mCurrentSubstate, SUBSTATE_SEEKING_BODY_AWAKENING_SLEEPER);
    EXPECT_EQ(Commands(), std::vector<RZcommand>{72});
    EXPECT_EQ(soldier_test::Logged(brain, LOGLINE_REMARK_STARTED), std::vector<uint32_t>{12});
    ForgetLaunched();

    Soldier& dead = Body({100.0f, 150.0f}, true);
    brain.mpSubclassElementB = &dead;
    brain.ExamineBody();
    EXPECT_EQ(brain.mCurrentSubstate, SUBSTATE_SEEKING_BODY_LOOKING_DEAD_BODY);
    EXPECT_EQ(brain.mlistExaminedBodies.Find(&dead, true), 0);

    // Out of reach: a search around the soldier, starting with the directed point.
    Soldier& far = Body({100.0f, 300.0f}, true);
    brain.mpSubclassElementB = &far;
    brain.muwSeekFlags = 0x4;
    brain.ExamineBody();
    EXPECT_EQ(brain.muwSeekFlags, 0x6);
    EXPECT_EQ(brain.mpCurrentSeekPoint, brain.mpDirectedSeekPoint);
    EXPECT_TRUE(brain.mSeekCentre == soldier.GetSprite()->GetPositionMap());
}

TEST_F(SoldierSeek, ACallToLookThereReachesOnlyIdleSoldiersInRange)
{
    Soldier& caller = MakeSoldier({100.0f, 100.0f});
    Soldier& near = MakeSoldier({150.0f, 100.0f});
    Soldier& far = MakeSoldier({300.0f, 100.0f});
    Soldier& busy = MakeSoldier({120.0f, 100.0f});
    M(busy).mCurrentState = AISTATE_ATTACKING;
    M(busy).mCurrentSubstate = SUBSTATE_ATTACKING_SHOOTING;
    const uint32_t ulBefore = M(far).mCurrentSubstate;
    const RZLocation where = At(130.0f, 130.0f);
    caller.Brain().HeyFolksLookThere(where, 100);
    EXPECT_EQ(M(near).mCurrentSubstate, SUBSTATE_WONDERING_WATCHING);
    EXPECT_TRUE(M(near).mAlertLocation == where);
    EXPECT_EQ(M(far).mCurrentSubstate, ulBefore);
    EXPECT_EQ(M(busy).mCurrentSubstate, SUBSTATE_ATTACKING_SHOOTING);
    EXPECT_EQ(caller.Brain().mCurrentSubstate, ulBefore);
}

TEST_F(SoldierSeek, CallsForAlertByAttitude)
{
    Soldier& caller = MakeSoldier({300.0f, 100.0f});
    RZhint hint;
    hint.mLocation = At(400.0f, 400.0f);
    hint.muwValue = 0x21;
    hint.mpCaller = &caller;
    struct Case
    {
        _RZattitude mAttitude;
        bool mbJoins;
        uint32_t mulSubstate;
    };
    for (const Case& c : {Case{ATTITUDE_ZEALOUS, true, SUBSTATE_SEEKING_ALERT_REACTIONTIME},
                          Case{ATTITUDE_RUN_FOR_HELP, false, SUBSTATE_WONDERING_WATCHING},
                          Case{ATTITUDE_GUARD, false, SUBSTATE_DEFAULT_GOTOPOST}})
    {
        RZArtificialMalignity& brain = MakeSoldier({100.0f, 100.0f}).Brain();
        brain.mAttitude = c.mAttitude;
        brain.mCurrentSubstate = SUBSTATE_DEFAULT_GOTOPOST;
        EXPECT_EQ(brain.CallAlertStandardProcedure(hint), c.mbJoins) << c.mAttitude;
        EXPECT_EQ(brain.mCurrentSubstate, c.mulSubstate) << c.mAttitude;
        EXPECT_EQ(brain.muwSeekFlags, c.mbJoins ? 0x21 : 0) << c.mAttitude;
    }
}

TEST_F(SoldierSeek, RunningForHelpOnceAndOnlyWithAFleePoint)
{
    RZArtificialMalignity& brain = MakeSoldier({100.0f, 100.0f}).Brain();
    EXPECT_FALSE(brain.RunToLookForHelp(At(0.0f, 0.0f)));
    brain.mFleePoint = KWGeoPoint2D(600.0f, 600.0f);
    brain.mpFleeSector = mPatrol.Sector(0);
    EXPECT_TRUE(brain.RunToLookForHelp(At(0.0f, 0.0f)));
    EXPECT_EQ(brain.mCurrentSubstate, SUBSTATE_FLEEING_RUN_FOR_HELP);
    EXPECT_TRUE(brain.mLastGoToTarget == brain.mFleePoint);
    EXPECT_EQ(soldier_test::Logged(brain, LOGLINE_REMARK_STARTED), std::vector<uint32_t>{6});
    EXPECT_FALSE(brain.RunToLookForHelp(At(0.0f, 0.0f)));
}

TEST_F(SoldierSeek, SomeoneInFrontOnACornice)
{
    RZSectorMotionArea cornice;
    cornice.mbCornice = true;
    Soldier& soldier = MakeSoldier({500.0f, 500.0f});
    soldier.GetSprite()->mulHeading = 4;  // facing right
    Soldier& other = MakeSoldier({530.0f, 500.0f});
    mWorld.mlistActors.InsertLast(&soldier);
    mWorld.mlistActors.InsertLast(&other);
    soldier.mbDisplayed = other.mbDisplayed = true;
    RZArtificialMalignity& brain = soldier.Brain();
    EXPECT_FALSE(brain.IsSomeoneInFrontOfMeOnCornice()) << "off the cornice and not intercepting";
    other.GetSprite()->SetLocation(RZLocation(KWGeoPoint2D(530.0f, 500.0f), 0, &cornice));
    other.GetSprite()->ComputePositionAll();
    EXPECT_TRUE(brain.IsSomeoneInFrontOfMeOnCornice());
    // Sideways along the cornice (453 turns the facing by +4): now he is behind...
    soldier.GetSprite()->mulCurrentAnimation = 453;
    EXPECT_FALSE(brain.IsSomeoneInFrontOfMeOnCornice());
    // ...unless nearer than 20.
    other.GetSprite()->SetLocation(RZLocation(KWGeoPoint2D(515.0f, 500.0f), 0, &cornice));
    other.GetSprite()->ComputePositionAll();
    EXPECT_TRUE(brain.IsSomeoneInFrontOfMeOnCornice());
    other.mbDisplayed = false;
    EXPECT_FALSE(brain.IsSomeoneInFrontOfMeOnCornice());
    mWorld.mlistActors.Clear();
}

TEST_F(SoldierSeek, The16thFrameFacesTheTargetAndSendsAnIdleSoldierAgain)
{
    Soldier& soldier = MakeSoldier({100.0f, 100.0f});
    Soldier& target = MakeSoldier({100.0f, 300.0f});
    RZArtificialMalignity& brain = soldier.Brain();
    brain.mCurrentState = AISTATE_ATTACKING;
    brain.mCurrentSubstate = SUBSTATE_ATTACKING_REACTIONTIME;
    brain.mpSurrenderedTo = &target;
    brain.The16thFrame(16);
    EXPECT_TRUE(LaunchedOnly(41, 8));
    ForgetLaunched();

    brain.mCurrentState = AISTATE_DEFAULT;
    brain.mCurrentSubstate = SUBSTATE_DEFAULT_GOTOROUTE;
    brain.mLastGoToTarget = At(400.0f, 300.0f);
    brain.muwLastGoToFlags = 1;
    soldier.mpCurrentElement = nullptr;
    for (const uint32_t ulFrame : {64u, 128u, 144u, 192u})
        brain.The16thFrame(ulFrame);
    EXPECT_EQ(brain.muwPeriodicCounter, 3);
    brain.The16thFrame(256);
    EXPECT_EQ(brain.muwPeriodicCounter, 0);
    EXPECT_EQ(Commands(), std::vector<RZcommand>{32});
}

TEST_F(SoldierSeek, NoisesByKindAndAttitude)
{
    struct Case
    {
        RZnoiseType mulKind;
        _RZattitude mAttitude;
        uint32_t mulSubstate;  // 0: ignored
        uint32_t mulTimer;
    };
    const Case cases[] = {
        {0, ATTITUDE_PASSIVE, SUBSTATE_SEEKING_HEARDNOISE_REACTIONTIME, 50},
        {4, ATTITUDE_ZEALOUS, SUBSTATE_SEEKING_HEARDNOISE_REACTIONTIME, 50},
        {2, ATTITUDE_ZEALOUS, SUBSTATE_WONDERING_HEARD_STEPS_REACTIONTIME, 21},  // reaction time 42 halved
        {2, ATTITUDE_PASSIVE, 0, 0},
        {3, ATTITUDE_GUARD, SUBSTATE_WONDERING_WATCHING, 50},
        {5, ATTITUDE_PASSIVE, 0, 0},
        {1, ATTITUDE_ZEALOUS, 0, 0},
        {6, ATTITUDE_ZEALOUS, 0, 0},
    };
    for (const Case& c : cases)
    {
        Soldier& soldier = MakeSoldier({100.0f, 100.0f});
        soldier.mpStateHuman->maslSkills[4] = 42;
        RZArtificialMalignity& brain = soldier.Brain();
        brain.mAttitude = c.mAttitude;
        const uint32_t ulBefore = brain.mCurrentSubstate;
        brain.muwNewTaskPriority = 2;
        RZnoise noise;
        noise.mLocation = At(300.0f, 100.0f);
        noise.mulType = c.mulKind;
        InThink([&] { brain.EventHearStandardProcedure(noise); });
        if (c.mulSubstate == 0)
        {
            EXPECT_EQ(brain.mCurrentSubstate, ulBefore) << c.mulKind << "/" << c.mAttitude;
            continue;
        }
        EXPECT_EQ(brain.mCurrentSubstate, c.mulSubstate) << c.mulKind << "/" << c.mAttitude;
        EXPECT_EQ(soldier_test::Logged(brain, LOGLINE_TIMER_LAUNCHED).back(), c.mulTimer) << c.mulKind << "/" << c.mAttitude;
        EXPECT_EQ(brain.muwCurrentTaskPriority, 2);
        if (c.mulKind != 3)
        {
            EXPECT_TRUE(brain.mAlertLocation == noise.mLocation);
        }
    }
}

TEST_F(SoldierSeek, AnEnemySeenByAttitude)
{
    PC& pc = MakePC({150.0f, 100.0f});
    struct Case
    {
        _RZattitude mAttitude;
        bool mbAlerted;
        bool mbReacts;
        bool mbSays;
    };
    const Case cases[] = {
        {ATTITUDE_GUARD, false, true, true},     {ATTITUDE_COWARD, false, true, true},
        {ATTITUDE_PASSIVE, false, false, false}, {ATTITUDE_PASSIVE, true, true, false},
        {ATTITUDE_VENGEFUL, false, false, false}, {ATTITUDE_VENGEFUL, true, true, true},
    };
    for (const Case& c : cases)
    {
        Soldier& soldier = MakeSoldier({100.0f, 100.0f});
        soldier.mpStateHuman->maslSkills[4] = 30;
        RZArtificialMalignity& brain = soldier.Brain();
        brain.mAttitude = c.mAttitude;
        brain.mbAlerted = c.mbAlerted;
        brain.muwNewTaskPriority = 10;
        brain_test::ScriptedRandom draws({5, 6});  // 35 is above 19: 30 + 6
        InThink([&] { brain.EventViewStandardProcedure(&pc); });
        EXPECT_EQ(brain.mCurrentSubstate == SUBSTATE_ATTACKING_REACTIONTIME, c.mbReacts) << c.mAttitude;
        EXPECT_EQ(!soldier_test::Logged(brain, LOGLINE_REMARK_STARTED).empty(), c.mbSays) << c.mAttitude;
        if (!c.mbReacts)
            continue;
        EXPECT_EQ(brain.mpSurrenderedTo, &pc);
        // Nearer than 70: halved for attitudes 1 to 4 only.
        const bool bHalved = c.mAttitude >= ATTITUDE_GUARD && c.mAttitude <= ATTITUDE_COWARD;
        EXPECT_EQ(soldier_test::Logged(brain, LOGLINE_TIMER_LAUNCHED).back(), bHalved ? 18u : 36u) << c.mAttitude;
    }
}
}  // namespace
