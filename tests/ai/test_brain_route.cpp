// The brain's route cursor and where it sees things: the cursor bound at
// mission start after the door waypoints moved indoors, who waits at which
// waypoint, the positions of elements and the ground height of a location,
// and the initial state a mission record asks for.
#include "BrainTestSupport.h"
#include "PatrolTestSupport.h"

#include <memory>
#include <vector>

#include "KWError.h"
#include "RZElementActorSoldier.h"
#include "RZGate.h"
#include "RZSectorBuilding.h"
#include "RZSequenceElement.h"
#include "RZSightObstacle.h"
#include "RZStateHuman.h"

using AI = RZArtificialIntelligence;
using brain_test::BrainWorld;
using brain_test::TestBrain;

namespace
{
// Binds its route at mission start as the soldier's and the civilian's
// brains do, and writes down the first waypoint InitOneAI sees.
class RouteBrain : public TestBrain
{
public:
    void InitOneAI() override
    {
        // The base version runs first because it does the bookkeeping behind mulInitOneAI, which
        // the tests read to see that a brain was started exactly once.
        TestBrain::InitOneAI();
        mPath.Init(mslPatrolPath);
        // The lookup may give null when the route could not be bound, as for a path number the
        // guide does not hold. The push slices the waypoint down to its coordinates and copies
        // them, so the record keeps what was seen at this moment even if the waypoint moves later.
        if (RZWaypoint* pFirst = mPath.GetHikingWaypoint(0))
            mvecSeenFirst.push_back(*pFirst);
    }
    std::vector<KWGeoPoint2D> mvecSeenFirst;
};
RZArtificialIntelligence* MakeRouteBrain(uint32_t) { return new RouteBrain; }

class BrainRoute : public patrol_test::FixtureSuite, public BrainWorld
{
protected:
    BrainRoute()
    {
        // The factory has to be in place before the NPCs get their state, since R() casts their
        // brains to RouteBrain.
        mRouteFactory.Install();
        ::testing::internal::CaptureStderr();
        EXPECT_TRUE(mPatrol.Load(mpScratch->Path() + "/paths.qdp"));
        ::testing::internal::GetCapturedStderr();
        patrol_test::LoadMission(mGuide, mpScratch->Path() + "/good.qdm");
        mpA = std::make_unique<npc_test::NPC>();
        mpB = std::make_unique<npc_test::NPC>(RZElementType::kCivilian);
        mpA->GiveState();
        mpB->GiveState();
    }
    ~BrainRoute() override
    {
        // The world's list holds raw pointers to NPCs that this fixture owns. It is emptied before
        // they are destroyed, because the list sits in a base class and outlives them.
        mWorld.mlistNPCs.Clear();
        mpA.reset();
        mpB.reset();
    }
    // The cast is to a reference, so a brain of another class throws std::bad_cast here instead of
    // passing a null pointer on to the test.
    static RouteBrain& R(npc_test::NPC& npc) { return dynamic_cast<RouteBrain&>(npc.GetBrain()); }
    // The path is dereferenced unchecked: slPath must name a path the mission loaded, and slIndex
    // must lie within it.
    RZWaypoint* Waypoint(int32_t slPath, int32_t slIndex) { return (*mGuide.GetPath(slPath))[slIndex]; }

    // Declared ahead of the NPCs and therefore destroyed after them.
    RZArtificialIntelligenceFactory mRouteFactory{MakeRouteBrain};
    patrol_test::PatrolLevel mPatrol;
    RZHikingGuide mGuide;
    std::unique_ptr<npc_test::NPC> mpA;
    std::unique_ptr<npc_test::NPC> mpB;
};

TEST_F(BrainRoute, InitAIBeamsDoorWaypointsThenBindsEveryRouteToItsPatrolPath)
{
    const RZGate* pDoor = nullptr;
    for (int32_t sl = 0; sl < mPatrol.mpGrid->GetGateTable().Size(); ++sl)
    {
        const auto* p = static_cast<const RZDoor*>(mPatrol.mpGrid->GetGateTable().Get(sl));
        // The kind is tested before the door type, so mulDoorType is evaluated only for gates that
        // say they are doors. The door wanted has its second location at x = 200, and there is no
        // break, so the last match would win.
        if (p->mulKind == RZGate::kDoor && p->mulDoorType == 1 && p->mLocationSecond.x == 200.0f)
            pDoor = p;
    }
    ASSERT_NE(pDoor, nullptr);
    EXPECT_TRUE(R(*mpA).mPath.GetPath() == nullptr);
    R(*mpA).mslPatrolPath = 2;
    R(*mpB).mslPatrolPath = 7;  // no such path
    mWorld.mlistNPCs.InsertLast(mpA.get());
    mWorld.mlistNPCs.InsertLast(mpB.get());
    // Both NPCs must be in the world's list by now, as InitAI reaches the brains through it.
    AI::InitAI();
    EXPECT_EQ(R(*mpA).mPath.GetPathNumber(), 2);
    EXPECT_EQ(R(*mpA).mPath.GetPath(), mGuide.GetPath(2));
    EXPECT_EQ(R(*mpA).mPath.GetCurrentWaypointIndex(), 0u);
    // The NPC already starts from the door's inner point.
    ASSERT_EQ(R(*mpA).mvecSeenFirst.size(), 1u);
    // This pins down the order inside InitAI: waypoints are moved to the door's first location
    // before InitOneAI runs. A brain bound earlier would have copied the point from before the
    // move. The cast limits the comparison to the coordinates, leaving layer and sector out.
    EXPECT_EQ(R(*mpA).mvecSeenFirst[0], static_cast<const KWGeoPoint2D&>(pDoor->mLocationFirst));
    // Asking for path 7 leaves the number at -1, not 7, with no waypoints to walk, and the brain
    // is still started once.
    EXPECT_EQ(R(*mpB).mPath.GetPathNumber(), -1);
    EXPECT_EQ(R(*mpB).mPath.GetWaypointCount(), 0u);
    EXPECT_EQ(R(*mpB).mulInitOneAI, 1u);
}

TEST_F(BrainRoute, InitAIWithoutAGuideStillStartsTheNPCs)
{
    R(*mpA).mslPatrolPath = 0;
    mWorld.mlistNPCs.InsertLast(mpA.get());
    RZHikingGuide* pGuide = RZHikingGuide::mpInstance;
    // The global guide pointer is taken away just for the call and put back before the checks, so
    // the rest of the fixture finds it again. Path 0 does exist in the guide, which makes the -1
    // below the result of the missing guide alone.
    RZHikingGuide::mpInstance = nullptr;
    AI::InitAI();
    RZHikingGuide::mpInstance = pGuide;
    EXPECT_EQ(R(*mpA).mPath.GetPathNumber(), -1);
    EXPECT_EQ(R(*mpA).mulInitOneAI, 1u);
}

TEST_F(BrainRoute, OnlyRouteSubstatesWaitAtTheCurrentWaypoint)
{
    RouteBrain& a = R(*mpA);
    a.mPath.Init(0);
    a.mPath.SetCurrentWaypointIndex(1);
    struct Case
    {
        uint32_t mulSubstate;
        bool mbWaiting;
    };
    // The cursor stays on waypoint 1 for all rows, so the substate alone decides the answer. The
    // second check in the loop asks about waypoint 0 and must fail even for the substates that do
    // wait.
    const Case aCases[] = {{SUBSTATE_DEFAULT_GOTOROUTE, true},
                           {SUBSTATE_DEFAULT_GOTOROUTE_TURN, true},
                           {SUBSTATE_DEFAULT_ENROUTE, true},
                           {SUBSTATE_DEFAULT_INMACRO, true},
                           {SUBSTATE_DEFAULT_INMACRO_WAITING_FOR_DONE, true},
                           {SUBSTATE_DEFAULT_INMACRO_WAITING_QUEUE, true},
                           {SUBSTATE_DEFAULT_ONPOST, false},
                           {SUBSTATE_DEFAULT_GOTOPOST, false},
                           {SUBSTATE_DEFAULT_SCRIPT_DRIVEN, false},
                           {SUBSTATE_SEEKING_SEEKPOINT, false}};
    for (const Case& c : aCases)
    {
        a.mCurrentSubstate = c.mulSubstate;
        EXPECT_EQ(a.IsWaitingAtThisWaypoint(Waypoint(0, 1)), c.mbWaiting) << c.mulSubstate;
        EXPECT_FALSE(a.IsWaitingAtThisWaypoint(Waypoint(0, 0))) << c.mulSubstate;
    }
    // Past the end of the path, or on no path, it waits nowhere.
    a.mCurrentSubstate = SUBSTATE_DEFAULT_ENROUTE;
    // Index 9 lies beyond the path, so there is no current waypoint. Asking about nullptr then
    // must still give false: a bare pointer comparison would match null with null and report an
    // NPC waiting nowhere. The same holds after Init(-1).
    a.mPath.SetCurrentWaypointIndex(9);
    EXPECT_FALSE(a.IsWaitingAtThisWaypoint(Waypoint(0, 2)));
    EXPECT_FALSE(a.IsWaitingAtThisWaypoint(nullptr));
    a.mPath.Init(-1);
    EXPECT_FALSE(a.IsWaitingAtThisWaypoint(nullptr));
}

TEST_F(BrainRoute, AnyNPCOfTheWorldMayWaitAtMyNextWaypoint)
{
    RouteBrain& a = R(*mpA);
    RouteBrain& b = R(*mpB);
    mWorld.mlistNPCs.InsertLast(mpA.get());
    mWorld.mlistNPCs.InsertLast(mpB.get());
    a.mPath.Init(0);  // at the first waypoint, the next is the second
    // The asking NPC is itself in the world's list, so it is put in a substate that does not wait.
    // A true answer can then come only from the other NPC.
    a.mCurrentSubstate = SUBSTATE_DEFAULT_ONPOST;
    b.mPath.Init(0);
    b.mPath.SetCurrentWaypointIndex(1);
    b.mCurrentSubstate = SUBSTATE_DEFAULT_INMACRO_WAITING_QUEUE;
    EXPECT_TRUE(a.IsAnyNPCWaitingAtMyNextWaypoint());
    b.mCurrentSubstate = SUBSTATE_DEFAULT_ONPOST;
    EXPECT_FALSE(a.IsAnyNPCWaitingAtMyNextWaypoint());
    // Now the other NPC does wait, but at waypoint 2, while the next one for the asker is 1.
    b.mCurrentSubstate = SUBSTATE_DEFAULT_ENROUTE;
    b.mPath.SetCurrentWaypointIndex(2);
    EXPECT_FALSE(a.IsAnyNPCWaitingAtMyNextWaypoint());
    // On a path of one waypoint the next is the NPC's own, and it counts.
    a.mPath.Init(1);
    a.mCurrentSubstate = SUBSTATE_DEFAULT_INMACRO;
    EXPECT_TRUE(a.IsAnyNPCWaitingAtMyNextWaypoint());
    a.mPath.Init(-1);
    EXPECT_FALSE(a.IsAnyNPCWaitingAtMyNextWaypoint());
}

// ---- Positions ---------------------------------------------------------------------------

class BrainPositions : public ::testing::Test, public BrainWorld
{
protected:
    BrainPositions()
    {
        mNPC.GiveState();
        // The two sides differ in coordinates and in layer, so each result shows which side it was
        // taken from.
        mGate.mLocationFirst = RZLocation(KWGeoPoint2D(10, 20), 1, nullptr);
        mGate.mLocationSecond = RZLocation(KWGeoPoint2D(30, 40), 2, nullptr);
    }
    ~BrainPositions() override
    {
        // The NPC has been pointed at the gate and the sequence elements, which are declared after
        // it and so destroyed before it. Both pointers are dropped first to keep its destructor
        // from meeting dead objects.
        mNPC.mpCurrentElement = nullptr;
        mNPC.GetSprite()->mpGate = nullptr;
    }
    npc_test::NPC mNPC;
    RZGate mGate;
    RZSequenceElement mDoorPassage{0, 42, nullptr};
    RZSequenceElement mWalk{0, 2, nullptr};
};

TEST_F(BrainPositions, APositionIsTheElementsOwnUnlessItIsHeadingThroughADoor)
{
    // Layer 0xFFFF reads as -1 in signed 16 bits. The rows that return the NPC's own position
    // therefore expect layer 0, not 65535.
    mNPC.PlaceAt(KWGeoPoint2D(100, 200), 0xFFFF);
    struct Case
    {
        const char* pszWhat;
        RZSequenceElement* pElement;
        bool mbGate;
        uint8_t mubFromSecond;
        bool mbFarSide;
        float mfX, mfY;
        uint16_t muwLayer;
    };
    // The far side is returned only when three things meet: it is asked for, the current element
    // is the door passage, and the sprite has a gate. The flag then picks the side: 0 means coming
    // from the first, giving (30, 40) on layer 2, and 1 gives (10, 20) on layer 1. Otherwise the
    // NPC's own position stands.
    const Case aCases[] = {
        {"standing", nullptr, true, 0, true, 100, 200, 0},
        {"walking", &mWalk, true, 0, true, 100, 200, 0},
        {"in a door, near side asked", &mDoorPassage, true, 0, false, 100, 200, 0},
        {"in a door from its first side", &mDoorPassage, true, 0, true, 30, 40, 2},
        {"in a door from its second side", &mDoorPassage, true, 1, true, 10, 20, 1},
        {"in a door without its gate", &mDoorPassage, false, 1, true, 100, 200, 0},
    };
    for (const Case& c : aCases)
    {
        mNPC.mpCurrentElement = c.pElement;
        mNPC.GetSprite()->mpGate = c.mbGate ? &mGate : nullptr;
        mNPC.GetSprite()->mbSavedFlag1 = c.mubFromSecond;
        const RZLocation location = AI::Position(&mNPC, c.mbFarSide);
        EXPECT_EQ(location.x, c.mfX) << c.pszWhat;
        EXPECT_EQ(location.y, c.mfY) << c.pszWhat;
        EXPECT_EQ(location.muwLayer, c.muwLayer) << c.pszWhat;
    }
    // A layer that is not negative stays.
    mNPC.mpCurrentElement = nullptr;
    mNPC.PlaceAt(KWGeoPoint2D(100, 200), 3);
    EXPECT_EQ(AI::Position(&mNPC, false).muwLayer, 3);
}

TEST_F(BrainPositions, TheLastKnownPositionIsTheSpritesGroundPoint)
{
    mNPC.PlaceAt(KWGeoPoint2D(100, 200), 2);
    // The 3D point differs from where the NPC was placed, to show which one is read. The y of 230
    // comes back as it is, without the height of 30 taken off, while the layer is still the 2 from
    // PlaceAt.
    mNPC.GetSprite()->SetPosition3D(KWGeoPoint3D(101, 230, 30));
    const RZLocation location = AI::LastKnownPosition(&mNPC);
    EXPECT_EQ(location.x, 101.0f);
    EXPECT_EQ(location.y, 230.0f);
    EXPECT_EQ(location.muwLayer, 2);
}

// A square of ground at a fixed height.
struct Ground
{
    // The ground covers x from fLeft to fLeft + 100 and y from 0 to 100. Sector, area and plane
    // are tied together by raw pointers between members, so a Ground must not be copied.
    Ground(float fLeft, float fHeight) : mArea(0x4)
    {
        for (const KWGeoPoint2D& v : {KWGeoPoint2D(fLeft, 0), KWGeoPoint2D(fLeft + 100, 0),
                                      KWGeoPoint2D(fLeft + 100, 100), KWGeoPoint2D(fLeft, 100)})
        {
            mPlane.AddLast(v);
            // The boxes are grown by hand along with the polygon, corner by corner, so that both
            // enclose the whole square.
            mPlane.mBoundingBox.Expand(v);
            mArea.mBox.Expand(v);
        }
        mArea.mpSectorPlane = &mPlane;
        // Three points at the same height define a level top, so the height is the same anywhere
        // on the square.
        mArea.SetTopPlane(KWGeoPoint3D(0, 0, fHeight), KWGeoPoint3D(10, 0, fHeight), KWGeoPoint3D(0, 10, fHeight));
        mSector.marrayProjectionAreas.InsertLast(&mArea);
    }
    // The sector is destroyed after the area it lists, so it lets go of the pointer first.
    ~Ground() { mSector.marrayProjectionAreas.Clear(); }
    RZSectorMotionArea mSector;
    RZSightObstacle mArea;
    RZSectorPlane mPlane;
};

TEST(BrainPositionToPoint3D, TheHeightIsTheGroundsAndABuildingBorrowsItAtItsDoors)
{
    Ground terrace(0, 30);
    Ground street(200, 10);
    RZSector plain;  // neither walkable nor a motion area
    RZSectorBuilding house;
    RZGate door;
    door.mLocationFirst = RZLocation(KWGeoPoint2D(500, 500), 0, &house);
    // The outer side lies inside the street square, x 200 to 300, whose height is 10. That is the
    // height the house can borrow.
    door.mLocationSecond = RZLocation(KWGeoPoint2D(250, 50), 0, &street.mSector);
    house.AddGate(&door, false);
    struct Case
    {
        const char* pszWhat;
        RZSector* pSector;
        float mfX, mfY;
        float mfHeight;
    };
    // The reach of a door is measured per axis: (520, 480) is 20 away from (500, 500) in both x
    // and y, about 28 in a straight line, and still gets the street's 10. At 20.5 in x alone the
    // house falls back to 0.
    const Case aCases[] = {
        {"on the terrace", &terrace.mSector, 40, 50, 30},
        {"off the terrace", &terrace.mSector, 140, 50, 0},
        {"no sector", nullptr, 40, 50, 0},
        {"a sector without ground", &plain, 40, 50, 0},
        {"in the house at its door", &house, 520, 480, 10},
        {"in the house 20.5 from its door", &house, 520.5f, 500, 0},
        {"in the house far from its door", &house, 40, 50, 0},
    };
    for (const Case& c : aCases)
    {
        const KWGeoPoint3D point = AI::PositionToPoint3D(RZLocation(KWGeoPoint2D(c.mfX, c.mfY), 0, c.pSector), false);
        EXPECT_EQ(point.x, c.mfX) << c.pszWhat;
        // The height is added to y as well as stored in z: on the terrace y = 50 becomes 80 with z
        // = 30.
        EXPECT_EQ(point.y, c.mfY + c.mfHeight) << c.pszWhat;
        EXPECT_EQ(point.z, c.mfHeight) << c.pszWhat;
    }
    // The door is destroyed before the house, which must not keep a pointer to it.
    house.marrayGates.Clear();
}

// ---- The initial state -----------------------------------------------------------------------

class BrainInitState : public ::testing::Test, public BrainWorld
{
protected:
    BrainInitState() { mNPC.GiveState(); }
    TestBrain& B() { return Brain(mNPC); }
    npc_test::NPC mNPC;
};

TEST_F(BrainInitState, TheInitialActionChoosesStatePostureAndPostAction)
{
    struct Case
    {
        uint32_t mulAction;
        RZaIState mState;
        RZsubstate mSubstate;
        bool mbTimer;
        int32_t mslPosture;  // -1: left as it was
        uint32_t mulPostAction;
        bool mbDuty;
    };
    // Actions 0, 1 and 4 all end as post action 4 and are the ones that return true. The timer
    // does not follow the return value: 422 arms it yet returns false. The two sleeping actions
    // also leave 4 as the post action.
    const Case aCases[] = {
        {0, AISTATE_DEFAULT, SUBSTATE_DEFAULT_ONPOST, true, -1, 4, true},
        {1, AISTATE_DEFAULT, SUBSTATE_DEFAULT_ONPOST, true, -1, 4, true},
        {4, AISTATE_DEFAULT, SUBSTATE_DEFAULT_ONPOST, true, -1, 4, true},
        {7, AISTATE_DEFAULT, SUBSTATE_DEFAULT_ONPOST, false, 2, 7, false},
        {373, AISTATE_SLEEPING, SUBSTATE_SLEEPING_UNCONSCIOUS_FROM_START, false, 5, 4, false},
        {374, AISTATE_SLEEPING, SUBSTATE_SLEEPING_FOREVER, false, 8, 4, false},
        {422, AISTATE_DEFAULT, SUBSTATE_DEFAULT_ONPOST, true, 3, 422, false},
        {425, AISTATE_DEFAULT, SUBSTATE_DEFAULT_ONPOST, false, 15, 425, false},
    };
    for (const Case& c : aCases)
    {
        npc_test::NPC npc;
        npc.GiveState();
        TestBrain& brain = Brain(npc);
        npc.mulStartAnimation = c.mulAction;
        // Posture 1 is the known start, which the rows with -1 expect to find unchanged. The 99
        // and the 1 set below are likewise values InitState has to overwrite.
        npc.SetStates(1, 1);
        brain.mulPostAction = 99;
        brain.mubClearedByNewPost = 1;
        brain_test::ScriptedRandom random({5});
        EXPECT_EQ(brain.InitState(false), c.mbDuty) << c.mulAction;
        ASSERT_FALSE(brain.mvecStates.empty()) << c.mulAction;
        EXPECT_EQ(brain.mvecStates.back().mState, c.mState) << c.mulAction;
        EXPECT_EQ(brain.mvecStates.back().mSubstate, c.mSubstate) << c.mulAction;
        EXPECT_EQ(brain.mbTimerArmed, c.mbTimer) << c.mulAction;
        if (c.mbTimer)
        {
            // The delay is 70 plus the scripted draw: 5 gives 75 here, and a draw of 1 gives 71 in
            // the last test.
            EXPECT_EQ(brain.Logged(LOGLINE_TIMER_LAUNCHED), std::vector<uint32_t>{75}) << c.mulAction;
        }
        EXPECT_EQ(npc.GetPosture(), c.mslPosture < 0 ? 1u : static_cast<uint32_t>(c.mslPosture)) << c.mulAction;
        EXPECT_EQ(brain.mulPostAction, c.mulPostAction) << c.mulAction;
        EXPECT_EQ(brain.mubClearedByNewPost, 0) << c.mulAction;
        if (c.mulAction == 374)
        {
            EXPECT_EQ(npc.mpStateHuman->mslLifePoints, 0);
        }
    }
}

TEST_F(BrainInitState, OnlyASoldierAskedForItTakesItsWeaponInHand)
{
    RZProfileObject& gun = mProfiles.Object(RZObjectType::kGun, RZObjectSubtype::kRevolver);
    struct Case
    {
        uint32_t mulAction;
        bool mbWithWeapon;
        bool mbHeld;
    };
    // Being asked is not enough: action 422 leaves the gun in the inventory even with the flag
    // set, while 0 and 7 bring it into the hand.
    for (const Case& c : {Case{0, true, true}, Case{7, true, true}, Case{0, false, false}, Case{422, true, false}})
    {
        RZElementActorSoldier soldier;
        soldier.Create(&mProfiles.Fighter("MAFIA Short", RZHumanType::kGangster), false);
        auto* pGun = new human_test::Object(&gun);
        soldier.AddInventoryObject(pGun, true);
        soldier.mulStartAnimation = c.mulAction;
        brain_test::ScriptedRandom random({0});
        Brain(soldier).InitState(c.mbWithWeapon);
        EXPECT_EQ(soldier.mpHeldObject, c.mbHeld ? pGun : nullptr) << c.mulAction << " " << c.mbWithWeapon;
        // The held object is the same gun as the one in the inventory. The hand is emptied before
        // the delete and the list cleared after it, so the soldier is destroyed without pointers
        // to freed objects.
        soldier.mpHeldObject = nullptr;
        for (RZElementObject* pObject : soldier.mpStateHuman->mvecInventory)
            delete pObject;
        soldier.mpStateHuman->mvecInventory.clear();
    }
    // A body of no soldier class has no weapon to take.
    mNPC.mulStartAnimation = 0;
    brain_test::ScriptedRandom random({0});
    EXPECT_TRUE(Brain(mNPC).InitState(true));
}

TEST_F(BrainInitState, AnUnknownInitialActionIsReportedAndTheNPCStandsOnItsPost)
{
    mNPC.mulStartAnimation = 999;
    mNPC.PlaceAt(KWGeoPoint2D(12, 34));
    brain_test::ScriptedRandom random({1});
    ::testing::internal::CaptureStderr();
    // An unknown action is not a failure: apart from the report it ends like action 0, with true
    // returned, the NPC on its post and the timer running.
    EXPECT_TRUE(B().InitState(true));
    const std::string strReport = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(strReport.find("Actor at (12.000000, 34.000000): Initial action 999 not supported by AI."),
              std::string::npos)
        << strReport;
    EXPECT_EQ(B().mCurrentSubstate, SUBSTATE_DEFAULT_ONPOST);
    EXPECT_TRUE(B().mbTimerArmed);
    EXPECT_EQ(B().Logged(LOGLINE_TIMER_LAUNCHED), std::vector<uint32_t>{71});
}
}  // namespace
