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
    // Every draw 0: every point is picked and goes first of the picked.
    brain_test::ScriptedRandom mZeros{{}};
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
    brain.SeekArea(At(200.0f, 200.0f), 0.0f, 0x3, 5);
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
    brain.SeekArea(At(200.0f, 200.0f), 0.0f, 0x2, RZArtificialMalignity::kslNoDirection);
    EXPECT_NE(brain.mpCurrentSeekPoint, pOld);
    EXPECT_EQ(brain.mpCurrentSeekPoint, brain.mpDirectedSeekPoint);
    EXPECT_EQ(brain.mpDirectedSeekPoint->mDirections.Size(), 4);  // random directions: set 0
    EXPECT_TRUE(brain.mlistSeekRoute.empty());
    brain.SeekArea(At(200.0f, 200.0f), 0.0f, 0, RZArtificialMalignity::kslNoDirection);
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
    bool bSaid = false;
    for (int32_t sl = 0; sl < brain.mlistLogLines.Size(); ++sl)
        bSaid |= brain.mlistLogLines.Get(sl).mKind == LOGLINE_REMARK_STARTED && brain.mlistLogLines.Get(sl).mulValue == 15;
    EXPECT_TRUE(bSaid);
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
}  // namespace
