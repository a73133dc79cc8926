// Duty: posts and routes assigned and returned to, the expected answers of
// the duty orders, flight to the hiding place, panic runs, civilians
// catching a panic and the states scripts order.
#include "DutyTestSupport.h"

#include <cmath>
#include <string>

#include "KWError.h"

using AI = RZArtificialIntelligence;
using duty_test::DutyBrain;
using duty_test::DutySuite;
using namespace duty_test;

namespace
{
// The tests set and read directions with this same ratio, so a sector put in with SetSector0to15
// comes back as the same number.
constexpr float kfRatio = 0.81915206f;

// Sectors run from 0 at the top clockwise in sixteenths: 4 is right, 8 down and 12 left, with y
// growing downwards.
uint32_t SectorOf(const KWGeoVector2D& v) { return v.GetSector0to15(kfRatio); }

class BrainDuty : public DutySuite
{
};

// Starts from a walker with a macro under way and a special post action, so that what the order
// has to clear is set beforehand. The order then drops macro, route and path, raises one return to
// duty, and the answer to that sends the NPC off.
TEST_F(BrainDuty, AssignNewPostMovesThePostAndSendsTheNPCThere)
{
    npc_test::NPC& npc = MakeNPC({100.0f, 100.0f});
    DutyBrain& brain = OnRoute(npc, kPlain, 1);
    brain.mbInMacro = true;
    brain.mulPostAction = 422;
    brain.mubClearedByNewPost = 1;
    const RZLocation post(KWGeoPoint2D(400.0f, 100.0f), 0, mPatrol.Sector(0));
    EXPECT_TRUE(brain.AssignNewPost(post, 20));  // 20 & 15 = 4, facing right
    EXPECT_FALSE(brain.mbInMacro);
    EXPECT_FALSE(brain.mbOnRoute);
    EXPECT_EQ(brain.mPath.GetWaypointCount(), 0u);
    EXPECT_EQ(static_cast<const KWGeoPoint2D&>(npc.mlocPost), static_cast<const KWGeoPoint2D&>(post));
    EXPECT_EQ(npc.mlocPost.mpSector, mPatrol.Sector(0));
    EXPECT_EQ(SectorOf(npc.mvPostDirection), 4u);
    EXPECT_EQ(brain.mubClearedByNewPost, 0);
    // The special action 422 has given way to 4, the ordinary one. That is also why the walk is
    // ordered with flags 0: the special posts are walked to with 0x20.
    EXPECT_EQ(brain.mulPostAction, 4u);
    ASSERT_EQ(brain.HandledTypes(), std::vector<RZstimulusType>{EVENT_RETURN_TO_DUTY});
    EXPECT_EQ(brain.mCurrentSubstate, SUBSTATE_DEFAULT_GOTOPOST);
    EXPECT_EQ(static_cast<const KWGeoPoint2D&>(brain.mLastGoToTarget), static_cast<const KWGeoPoint2D&>(post));
    EXPECT_EQ(brain.muwLastGoToFlags, 0);
    EXPECT_EQ(Commands(), std::vector<RZcommand>{32});
}

TEST_F(BrainDuty, APostOrderThatLeavesTheNPCEnRouteIsReportedAsAnAssertion)
{
    npc_test::NPC& npc = MakeNPC({100.0f, 100.0f});
    DutyBrain& brain = D(npc);
    // Takes the place of the brain's own answer to the return to duty and leaves the NPC en route
    // although it has just been given a post. AssignNewPost has to notice this and report it on
    // stderr.
    brain.mHandler = [](brain_test::TestBrain& b, RZStimulus&) {
        b.SetState(AISTATE_DEFAULT, SUBSTATE_DEFAULT_ENROUTE);
        return true;
    };
    ::testing::internal::CaptureStderr();
    brain.AssignNewPost(RZLocation(KWGeoPoint2D(300.0f, 100.0f), 0, mPatrol.Sector(0)), 0);
    const std::string strError = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(strError.find("Assertion failed"), std::string::npos) << strError;
}

TEST_F(BrainDuty, APostOrderRaisesNothingWhileScriptLockedOrOutOfDefault)
{
    npc_test::NPC& npc = MakeNPC({100.0f, 100.0f});
    DutyBrain& brain = D(npc);
    const RZLocation post(KWGeoPoint2D(400.0f, 100.0f), 0, mPatrol.Sector(0));
    // The lock, and below it a state other than default, hold back the event but not the
    // assignment: both orders answer true, and the route is bound although nothing was handled.
    brain.mbScriptLocked = 1;
    EXPECT_TRUE(brain.AssignNewPost(post, 0));
    brain.mbScriptLocked = 0;
    brain.mCurrentState = AISTATE_SEEKING;
    EXPECT_TRUE(brain.AssignNewPatrolPath(uint16_t{kPlain}));
    EXPECT_TRUE(brain.mvecHandled.empty());
    EXPECT_TRUE(brain.mbOnRoute);
    EXPECT_EQ(brain.mPath.GetPathNumber(), kPlain);
}

TEST_F(BrainDuty, PathNumbersBindARouteOrMakeThePresentPlaceThePost)
{
    struct Case
    {
        uint16_t muwPath;
        bool mbOnRoute;
        uint32_t mulPostAction;
        int32_t mslPathNumber;
        uint32_t mulSubstate;
    };
    // 0xFFFF and 0xFFFE both drop the route, so the path number reads -1 afterwards. They differ
    // in the post action, 4 against 422, and this decides whether the NPC is done at once or has
    // to go to the post.
    const Case aCases[] = {
        {kPlain, true, 4, kPlain, SUBSTATE_DEFAULT_GOTOROUTE},
        // Already on the post and facing its way: the whole return to duty ends at once.
        {0xFFFF, false, 4, -1, SUBSTATE_DEFAULT_ONPOST},
        // On the post but not seated: it takes its seat through the post order.
        {0xFFFE, false, 422, -1, SUBSTATE_DEFAULT_GOTOPOST},
    };
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(c.muwPath);
        npc_test::NPC& npc = MakeNPC({150.0f, 120.0f}, RZElementType::kSoldier, 6);
        DutyBrain& brain = OnRoute(npc, kOps, 3);
        brain.mbInMacro = true;
        // A far post without a sector, so that the checks below can tell that the order replaced
        // it with the place where the NPC stands.
        npc.mlocPost = RZLocation(KWGeoPoint2D(900.0f, 900.0f), 0, nullptr);
        EXPECT_TRUE(brain.AssignNewPatrolPath(c.muwPath));
        EXPECT_FALSE(brain.mbInMacro);
        EXPECT_EQ(brain.mbOnRoute, c.mbOnRoute);
        EXPECT_EQ(brain.mulPostAction, c.mulPostAction);
        EXPECT_EQ(brain.mPath.GetPathNumber(), c.mslPathNumber);
        EXPECT_EQ(brain.mCurrentSubstate, c.mulSubstate);
        if (!c.mbOnRoute)
        {
            EXPECT_EQ(static_cast<const KWGeoPoint2D&>(npc.mlocPost), KWGeoPoint2D(150.0f, 120.0f));
            EXPECT_EQ(SectorOf(npc.mvPostDirection), 6u);
        }
    }
}

// The macro ends before the number is checked, which is why it is gone while route, waypoint index
// and post action stay. The caller learns of the failure by the answer false.
TEST_F(BrainDuty, AnIllegalPathNumberIsReportedAndChangesNothingButTheMacro)
{
    npc_test::NPC& npc = MakeNPC({150.0f, 120.0f});
    DutyBrain& brain = OnRoute(npc, kPlain, 2);
    brain.mbInMacro = true;
    brain.mulPostAction = 7;
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(brain.AssignNewPatrolPath(uint16_t{9}));
    const std::string strError = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(strError.find("Assigned illegal path on point (150.000000,120.000000) !"), std::string::npos) << strError;
    EXPECT_FALSE(brain.mbInMacro);
    EXPECT_TRUE(brain.mbOnRoute);
    EXPECT_EQ(brain.mPath.GetPathNumber(), kPlain);
    EXPECT_EQ(brain.mPath.GetCurrentWaypointIndex(), 2u);
    EXPECT_EQ(brain.mulPostAction, 7u);
    EXPECT_TRUE(brain.mvecHandled.empty());
}

TEST_F(BrainDuty, AWaypointArrayBindsTheRouteAndNullMakesAPost)
{
    npc_test::NPC& npc = MakeNPC({150.0f, 120.0f});
    DutyBrain& brain = D(npc);
    brain.mCurrentState = AISTATE_DEFAULT;
    EXPECT_TRUE(brain.AssignNewPatrolPath(mGuide.GetPath(kPlain)));
    EXPECT_TRUE(brain.mbOnRoute);
    EXPECT_EQ(brain.mPath.GetPath(), mGuide.GetPath(kPlain));
    EXPECT_EQ(brain.mCurrentSubstate, SUBSTATE_DEFAULT_GOTOROUTE);
    EXPECT_TRUE(brain.AssignNewPatrolPath(static_cast<RZwaypointArray*>(nullptr)));
    EXPECT_FALSE(brain.mbOnRoute);
    EXPECT_EQ(brain.mPath.GetWaypointCount(), 0u);
    // The post is where it stands: it arrives, faces its way and stands guard.
    EXPECT_EQ(brain.mCurrentSubstate, SUBSTATE_DEFAULT_ONPOST);
    // One return to duty for each of the two assignments. The first stops there, as the walk to
    // the route takes time; the second runs on through arrival and finished turn, because the NPC
    // already stands on the spot.
    EXPECT_EQ(brain.HandledTypes(), (std::vector<RZstimulusType>{EVENT_RETURN_TO_DUTY, EVENT_RETURN_TO_DUTY,
                                                                 EVENT_REACHPOINT, EVENT_DONE}));
}

TEST_F(BrainDuty, ReturningToARouteHeadsForTheNearestWaypointOrTheOneAfter)
{
    // Path kPlain: (100, 850), (400, 850), (800, 850).
    struct Case
    {
        KWGeoPoint2D mAt;
        uint32_t mulIndex;
    };
    // The tie in the first row holds when the distance is the larger of the two axis offsets:
    // (100, 550) is 0 and 300 off the first waypoint, 300 and 300 off the second, so both count as
    // 300. The limit is strict: 5 away takes the next waypoint, 10 away does not.
    const Case aCases[] = {
        {{100.0f, 550.0f}, 0},  // as near to the first two: the first wins, and it lies ahead
        {{95.0f, 850.0f}, 1},   // below 10 from it: the next
        {{90.0f, 850.0f}, 0},   // 10 away, ahead
        {{120.0f, 850.0f}, 1},  // already past it
        {{790.0f, 850.0f}, 2},  // the last one stays
    };
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(c.mAt.x);
        npc_test::NPC& npc = MakeNPC(c.mAt);
        DutyBrain& brain = OnRoute(npc, kPlain, 0);
        // Alert, element and history are filled in so that the checks can see ReturnToDuty clear
        // them, whichever waypoint it picks.
        brain.mAlertStatus = ALERT_YELLOW;
        brain.mpDutyClearedElement = &npc;
        brain.mPath.GetHistory().InsertLast(RZpathHistoryEntry{});
        brain.ReturnToDuty(0);
        EXPECT_EQ(brain.mAlertStatus, ALERT_GREEN);
        EXPECT_EQ(brain.mpDutyClearedElement, nullptr);
        EXPECT_EQ(brain.mPath.GetHistory().Size(), 0);
        EXPECT_EQ(brain.mPath.GetCurrentWaypointIndex(), c.mulIndex);
        EXPECT_EQ(brain.mCurrentSubstate, SUBSTATE_DEFAULT_GOTOROUTE);
        EXPECT_EQ(static_cast<const KWGeoPoint2D&>(brain.mLastGoToTarget),
                  static_cast<const KWGeoPoint2D&>(*Waypoint(kPlain, static_cast<int32_t>(c.mulIndex))));
        // Plain waypoints are passed through.
        EXPECT_EQ(brain.muwLastGoToFlags, 0x2200);
        // The bodies of earlier rounds would otherwise still be listed in the world when the next
        // case runs.
        mWorld.mlistNPCs.Clear();
    }
}

TEST_F(BrainDuty, ARouteWithoutWaypointsGuardsThePost)
{
    npc_test::NPC& npc = MakeNPC({100.0f, 100.0f});
    DutyBrain& brain = D(npc);
    brain.mbOnRoute = true;
    // The brain claims to be on a route, but its path is bound to nothing, so ReturnToDuty has to
    // fall back on the post.
    brain.mPath.Init(-1);
    npc.mlocPost = RZLocation(KWGeoPoint2D(300.0f, 100.0f), 0, mPatrol.Sector(0));
    brain.ReturnToDuty(0);
    EXPECT_EQ(brain.mCurrentSubstate, SUBSTATE_DEFAULT_GOTOPOST);
    EXPECT_EQ(static_cast<const KWGeoPoint2D&>(brain.mLastGoToTarget), KWGeoPoint2D(300.0f, 100.0f));
}

TEST_F(BrainDuty, SpecialPostsAreKeptInTheirPostureOrReachedWithTheirAction)
{
    struct Case
    {
        uint32_t mulAction;
        RZposture mPosture;
        float mfOff;
        uint32_t mulSubstate;
        uint16_t muwFlags;
    };
    // Each special action has the posture that keeps it: 422 has 3, 425 has 15 and 7 has 2. In
    // that posture and at most 3 off, the NPC stays on the post; in another posture, or 4 off, it
    // goes there with 0x20. Action 4 is not special and is walked to with flags 0.
    const Case aCases[] = {
        {422, 3, 3.0f, SUBSTATE_DEFAULT_ONPOST, 0},   {422, 1, 0.0f, SUBSTATE_DEFAULT_GOTOPOST, 0x20},
        {425, 15, 2.0f, SUBSTATE_DEFAULT_ONPOST, 0},  {425, 15, 4.0f, SUBSTATE_DEFAULT_GOTOPOST, 0x20},
        {7, 2, 0.0f, SUBSTATE_DEFAULT_ONPOST, 0},     {7, 3, 0.0f, SUBSTATE_DEFAULT_GOTOPOST, 0x20},
        {4, 1, 50.0f, SUBSTATE_DEFAULT_GOTOPOST, 0},
    };
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(c.mulAction);
        brain_test::ScriptedRandom random({5});
        npc_test::NPC& npc = MakeNPC({300.0f + c.mfOff, 300.0f});
        npc.mlocPost = RZLocation(KWGeoPoint2D(300.0f, 300.0f), 0, mPatrol.Sector(0));
        npc.SetStates(c.mPosture, 0);
        DutyBrain& brain = D(npc);
        brain.mulPostAction = c.mulAction;
        // A marker: if it is still there afterwards, no walk was ordered.
        brain.muwLastGoToFlags = 0xFFFF;
        brain.ReturnToDuty(0);
        EXPECT_EQ(brain.mCurrentSubstate, c.mulSubstate);
        if (c.mulSubstate == SUBSTATE_DEFAULT_ONPOST)
        {
            EXPECT_TRUE(brain.mbTimerArmed);
            EXPECT_EQ(brain.Logged(LOGLINE_TIMER_LAUNCHED), std::vector<uint32_t>{75});
            EXPECT_EQ(brain.muwLastGoToFlags, 0xFFFF);
        }
        else
            EXPECT_EQ(brain.muwLastGoToFlags, c.muwFlags);
        mWorld.mlistNPCs.Clear();
    }
}

TEST_F(BrainDuty, OnThePostTheNPCTurnsToItsDirectionThenWaitsBored)
{
    // The timer runs for 70 frames plus the draw, so 1 and 2 give 71 and 72. The first wait begins
    // when the turn is done, not on arrival, and the second after the bored timer has run out.
    brain_test::ScriptedRandom random({1, 2});
    npc_test::NPC& npc = MakeNPC({300.0f, 300.0f}, RZElementType::kSoldier, 0);
    npc.mvPostDirection.SetSector0to15(12, kfRatio);
    DutyBrain& brain = D(npc);
    brain.SetState(AISTATE_DEFAULT, SUBSTATE_DEFAULT_GOTOPOST);
    brain.Think(EVENT_REACHPOINT);
    EXPECT_EQ(brain.mCurrentSubstate, SUBSTATE_DEFAULT_GOTOPOST_TURN);
    ASSERT_TRUE(LaunchedOnly(39, 12));
    brain.Think(EVENT_DONE);
    EXPECT_EQ(brain.mCurrentSubstate, SUBSTATE_DEFAULT_ONPOST);
    brain.Think(EVENT_TIMER);
    EXPECT_EQ(brain.mulBored, 1u);
    EXPECT_EQ(brain.Logged(LOGLINE_TIMER_LAUNCHED), (std::vector<uint32_t>{71, 72}));
    // A bored NPC that found something to do launches no timer of its own.
    brain.mbBored = true;
    brain.Think(EVENT_TIMER);
    EXPECT_EQ(brain.Logged(LOGLINE_TIMER_LAUNCHED).size(), 2u);
    // Other answers change nothing in these substates.
    brain.SetState(AISTATE_DEFAULT, SUBSTATE_DEFAULT_GOTOPOST_TURN);
    brain.Think(EVENT_REACHPOINT);
    EXPECT_EQ(brain.mCurrentSubstate, SUBSTATE_DEFAULT_GOTOPOST_TURN);
}

TEST_F(BrainDuty, ReachingTheRouteTurnsTheWayTheNPCCameAtAWaypointWithData)
{
    // Path kWeights: (100, 200), (300, 200) with a macro, (500, 200); it came from the first.
    npc_test::NPC& npc = MakeNPC({300.0f, 200.0f});
    DutyBrain& brain = OnRoute(npc, kWeights, 0);
    // The index is moved on after binding at 0, so the path knows the NPC came from the first
    // waypoint. From (100, 200) to (300, 200) is rightwards, hence sector 4 below.
    brain.mPath.SetCurrentWaypointIndex(1);
    brain.SetState(AISTATE_DEFAULT, SUBSTATE_DEFAULT_GOTOROUTE);
    brain.Think(EVENT_REACHPOINT);
    EXPECT_EQ(brain.mCurrentSubstate, SUBSTATE_DEFAULT_GOTOROUTE_TURN);
    ASSERT_TRUE(LaunchedOnly(39, 4));
}

TEST_F(BrainDuty, PlainWaypointsAreWalkedPastStraightOnlyWhenAlreadyEnRoute)
{
    npc_test::NPC& npc = MakeNPC({100.0f, 850.0f});
    DutyBrain& brain = OnRoute(npc, kPlain, 0);
    brain.SetState(AISTATE_DEFAULT, SUBSTATE_DEFAULT_GOTOROUTE);
    brain.Think(EVENT_REACHPOINT);  // no data: DONE at once, then the arrival
    EXPECT_EQ(brain.HandledTypes(), (std::vector<RZstimulusType>{EVENT_REACHPOINT, EVENT_DONE}));
    EXPECT_EQ(brain.mCurrentSubstate, SUBSTATE_DEFAULT_ENROUTE);
    EXPECT_EQ(brain.mPath.GetCurrentWaypointIndex(), 1u);
    EXPECT_EQ(brain.muwLastGoToFlags, 0x2200);
    // No body walks by itself in this test, so the NPC is put on the waypoint before its arrival
    // is reported.
    Put(npc, *Waypoint(kPlain, 1));
    brain.Think(EVENT_REACHPOINT);
    EXPECT_EQ(brain.mPath.GetCurrentWaypointIndex(), 2u);
    // Differs from the flags above by 0x0004, which is added when the NPC was already en route as
    // it reached the waypoint and is missing when it comes from GOTOROUTE.
    EXPECT_EQ(brain.muwLastGoToFlags, 0x2204);
    EXPECT_EQ(static_cast<const KWGeoPoint2D&>(brain.mLastGoToTarget),
              static_cast<const KWGeoPoint2D&>(*Waypoint(kPlain, 2)));
    // A bored NPC stays where it is.
    brain.mbBored = true;
    brain.Think(EVENT_REACHPOINT);
    // The path has three waypoints, so after the last one, index 2, it turns back to 1. The index
    // moves on even though the bored NPC gets no new order to walk.
    EXPECT_EQ(brain.mPath.GetCurrentWaypointIndex(), 1u);
    EXPECT_EQ(brain.muwLastGoToFlags, 0x2204);
}

TEST_F(BrainDuty, ALoneWaypointWithoutDataBecomesThePostOnFirstArrival)
{
    npc_test::NPC& npc = MakeNPC({500.0f, 900.0f}, RZElementType::kSoldier, 8);
    DutyBrain& brain = OnRoute(npc, kLonePlain, 0);
    // Set elsewhere so that the change to the waypoint at (500, 900) shows. The NPC already stands
    // there, so the return to duty ends on the post without a walk.
    npc.mlocPost = RZLocation(KWGeoPoint2D(10.0f, 10.0f), 0, mPatrol.Sector(0));
    brain.SetState(AISTATE_DEFAULT, SUBSTATE_DEFAULT_ENROUTE);
    brain.Think(EVENT_REACHPOINT);
    EXPECT_FALSE(brain.mbOnRoute);
    EXPECT_EQ(static_cast<const KWGeoPoint2D&>(npc.mlocPost), KWGeoPoint2D(500.0f, 900.0f));
    EXPECT_FALSE(brain.mvecReturns.empty());
    EXPECT_EQ(brain.mCurrentSubstate, SUBSTATE_DEFAULT_ONPOST);
}

TEST_F(BrainDuty, AnEmptyRouteOnArrivalSendsTheNPCBackToDutyAndAnswersFalse)
{
    npc_test::NPC& npc = MakeNPC({500.0f, 900.0f});
    DutyBrain& brain = D(npc);
    brain.mbOnRoute = true;
    brain.SetState(AISTATE_DEFAULT, SUBSTATE_DEFAULT_ENROUTE);
    RZStimulus stimulus;
    stimulus.mType = EVENT_REACHPOINT;
    // Called directly and not through Think, because the answer itself is under test.
    EXPECT_FALSE(brain.ThinkExpectedEventCommonStuff(stimulus));
    EXPECT_EQ(brain.mvecReturns, std::vector<uint16_t>{0});
}

TEST_F(BrainDuty, SetPathWalkingFlagsSendsAWalkerOnWithTheNewFlags)
{
    npc_test::NPC& npc = MakeNPC({100.0f, 850.0f});
    DutyBrain& brain = OnRoute(npc, kPlain, 1);
    brain.SetState(AISTATE_DEFAULT, SUBSTATE_DEFAULT_ONPOST);
    // On the post the flags are just stored. En route they take effect at once through a fresh
    // order to the present waypoint, and for a plain waypoint 0x0200 is added, so 0x2001 goes out
    // as 0x2201.
    brain.SetPathWalkingFlags(0x0001);
    EXPECT_EQ(brain.muwWalkingFlags, 0x0001);
    EXPECT_TRUE(Commands().empty());
    brain.SetState(AISTATE_DEFAULT, SUBSTATE_DEFAULT_ENROUTE);
    brain.SetPathWalkingFlags(0x2001);
    EXPECT_EQ(brain.muwLastGoToFlags, 0x2201);
    EXPECT_EQ(static_cast<const KWGeoPoint2D&>(brain.mLastGoToTarget),
              static_cast<const KWGeoPoint2D&>(*Waypoint(kPlain, 1)));
}

TEST_F(BrainDuty, FleeRunsToAFarHidingPlaceThenHidesFacingBack)
{
    npc_test::NPC& npc = MakeNPC({100.0f, 100.0f}, RZElementType::kCivilian, 4);
    DutyBrain& brain = D(npc);
    // The hiding place is 11 away, just far enough to run to; at 10 the NPC panics instead, as the
    // next test shows.
    brain.mFleePoint = KWGeoPoint2D(100.0f, 111.0f);
    brain.mpFleeSector = mPatrol.Sector(0);
    brain.Flee();
    EXPECT_EQ(brain.mPanicCentre, KWGeoPoint2D(100.0f, 100.0f));
    EXPECT_EQ(brain.mCurrentState, AISTATE_FLEEING);
    EXPECT_EQ(brain.mCurrentSubstate, SUBSTATE_FLEEING_RUN_TO_HIDE);
    EXPECT_EQ(brain.muwLastGoToFlags, 0x0801);
    EXPECT_EQ(static_cast<const KWGeoPoint2D&>(brain.mLastGoToTarget), KWGeoPoint2D(100.0f, 111.0f));
    ForgetLaunched();
    brain.Think(EVENT_REACHPOINT);
    EXPECT_EQ(brain.mCurrentSubstate, SUBSTATE_FLEEING_HIDING_ON_FLEE_POINT);
    EXPECT_EQ(brain.mAlertStatus, ALERT_YELLOW);
    // The body still has heading 4, as nothing turned it during the run, so facing back means 4 +
    // 8 = 12.
    ASSERT_TRUE(LaunchedOnly(39, 12));
}

TEST_F(BrainDuty, FleeWithANearOrNoHidingPlacePanics)
{
    // The first point is 10 away and too near; (0, 0) counts as having no hiding place.
    for (const KWGeoPoint2D& flee : {KWGeoPoint2D(110.0f, 100.0f), KWGeoPoint2D(0.0f, 0.0f)})
    {
        SCOPED_TRACE(flee.x);
        npc_test::NPC& npc = MakeNPC({100.0f, 100.0f});
        DutyBrain& brain = D(npc);
        brain.mFleePoint = flee;
        brain.Flee();
        EXPECT_EQ(brain.mCurrentSubstate, SUBSTATE_FLEEING_PANIC);
        EXPECT_EQ(brain.mAlertStatus, ALERT_RED);
        // Eight runs and the one that starts at once.
        EXPECT_EQ(brain.mubPanicRunsLeft, 8);
        // 0x0200 is set while more runs are to follow; a single run with none left goes out with
        // 0x15 alone.
        EXPECT_EQ(brain.muwLastGoToFlags, 0x215);
        mWorld.mlistNPCs.Clear();
    }
}

TEST_F(BrainDuty, PanicWithNoRunsMakesOneRunThenHidesForAHundredFrames)
{
    // The first draw picks the direction and the second the length. Facing 2, a draw of 4 gives
    // sector 2 + 4 - 2 = 4, and 30 gives a run of 50 + 30 = 80.
    brain_test::ScriptedRandom random({4, 30});
    npc_test::NPC& npc = MakeNPC({500.0f, 500.0f}, RZElementType::kSoldier, 2);
    DutyBrain& brain = D(npc);
    brain.mCurrentState = AISTATE_DEFAULT;
    brain.mCurrentSubstate = SUBSTATE_DEFAULT_ONPOST;
    brain.Panic(0, false, ALERT_RED);
    EXPECT_EQ(brain.mubPanicRunsLeft, 0);
    EXPECT_EQ(brain.muwLastGoToFlags, 0x15);
    const KWGeoVector2D run = brain.mLastGoToTarget - KWGeoPoint2D(500.0f, 500.0f);
    EXPECT_EQ(SectorOf(run), 4u);
    EXPECT_FLOAT_EQ(run.x, 80.0f);
    // Drops the elements of the run, so that what is found below is the turn launched on arrival,
    // from 2 to 2 + 8 = 10.
    ForgetLaunched();
    brain.Think(EVENT_REACHPOINT);
    EXPECT_EQ(brain.mCurrentSubstate, SUBSTATE_FLEEING_HIDING);
    EXPECT_EQ(brain.mAlertStatus, ALERT_YELLOW);
    EXPECT_EQ(brain.Logged(LOGLINE_TIMER_LAUNCHED), std::vector<uint32_t>{100});
    const std::vector<Launched> launched = LaunchedElements();
    ASSERT_EQ(launched.size(), 1u);
    EXPECT_EQ(launched[0].mslProperty, 10);  // turned about
    brain.Think(EVENT_TIMER);
    EXPECT_EQ(brain.mvecReturns, std::vector<uint16_t>{0});
}

TEST_F(BrainDuty, PanicRunsFromAPointHeadAwayGiveOrTakeTwoSectors)
{
    for (int slDraw = 0; slDraw < 5; ++slDraw)
    {
        SCOPED_TRACE(slDraw);
        brain_test::ScriptedRandom random({slDraw, 0});
        // Facing down, towards the centre below it: the panic starts anew.
        npc_test::NPC& npc = MakeNPC({500.0f, 500.0f}, RZElementType::kSoldier, 8);
        DutyBrain& brain = D(npc);
        // The NPC is already in panic, but it faces the centre, so the call still starts anew and
        // orders a run. In the next test it faces away and goes on as before.
        brain.SetState(AISTATE_FLEEING, SUBSTATE_FLEEING_PANIC);
        brain.Panic(KWGeoPoint2D(500.0f, 600.0f), 3, ALERT_YELLOW);
        EXPECT_EQ(brain.mubPanicRunsLeft, 3);
        EXPECT_EQ(brain.muwLastGoToFlags, 0x215);
        // The centre lies straight below, so away is sector 0 and the draws 0 to 4 give -2 to 2
        // around it. The mask wraps the negative ones: draw 0 gives 14 and draw 1 gives 15.
        const uint32_t ulExpected = static_cast<uint32_t>(slDraw - 2) & 15;
        EXPECT_EQ(SectorOf(brain.mLastGoToTarget - KWGeoPoint2D(500.0f, 500.0f)), ulExpected);
        mWorld.mlistNPCs.Clear();
    }
}

TEST_F(BrainDuty, APanicUnderWayOnlyGainsRunsAndAFailedRunTriesAnother)
{
    brain_test::ScriptedRandom random({0, 0, 0, 0});
    npc_test::NPC& npc = MakeNPC({500.0f, 500.0f}, RZElementType::kSoldier, 0);
    DutyBrain& brain = D(npc);
    brain.SetState(AISTATE_FLEEING, SUBSTATE_FLEEING_PANIC);
    brain.mubPanicRunsLeft = 2;
    // Facing up, away from the centre below: no new start.
    brain.Panic(KWGeoPoint2D(500.0f, 600.0f), 5, ALERT_RED);
    EXPECT_EQ(brain.mubPanicRunsLeft, 5);
    brain.Panic(KWGeoPoint2D(500.0f, 600.0f), 1, ALERT_RED);
    EXPECT_EQ(brain.mubPanicRunsLeft, 5);
    EXPECT_TRUE(brain.mvecHandled.empty());
    // The brain follows the failure with an arrival event of its own, which sets off the next run.
    // Over the two events the count goes from 5 to 3.
    brain.Think(EVENT_COULDNT_REACHPOINT);
    EXPECT_EQ(brain.HandledTypes(), (std::vector<RZstimulusType>{EVENT_COULDNT_REACHPOINT, EVENT_REACHPOINT}));
    EXPECT_EQ(brain.mubPanicRunsLeft, 3);
}

// The box reaches 100 across but 0.819 x 100 = 81.9 up and down, so the civilian 90 below is
// outside it. The soldier 20 away is inside and is passed over for his type.
TEST_F(BrainDuty, CiviliansOutsideThePanicBoxOrSoldiersDoNotCatchIt)
{
    mEngine.muwPanic = 100;
    npc_test::NPC& caller = MakeNPC({500.0f, 500.0f}, RZElementType::kCivilian);
    npc_test::NPC& soldier = MakeNPC({520.0f, 500.0f}, RZElementType::kSoldier);
    npc_test::NPC& far = MakeNPC({500.0f, 590.0f}, RZElementType::kCivilian);  // beyond 0.819 x 100
    D(caller).NearbyCiviliansPanic();
    EXPECT_TRUE(D(caller).mvecHandled.empty());
    EXPECT_TRUE(D(soldier).mvecHandled.empty());
    EXPECT_TRUE(D(far).mvecHandled.empty());
}

TEST_F(BrainDuty, ACivilianCloseByWhoPerceivesTheCallerCatchesItsPanic)
{
    mEngine.muwPanic = 100;
    npc_test::NPC& caller = MakeNPC({500.0f, 500.0f}, RZElementType::kCivilian);
    npc_test::NPC& near = MakeNPC({510.0f, 500.0f}, RZElementType::kCivilian);
    npc_test::NPC& blind = MakeNPC({500.0f, 510.0f}, RZElementType::kCivilian);
    caller.mbActive = true;
    // Both civilians are 10 away and inside the box, so perceiving the caller is what decides
    // between them.
    near.mulPerceiving = 1;
    blind.mulPerceiving = 0;
    D(caller).NearbyCiviliansPanic();
    ASSERT_EQ(D(near).HandledTypes(), std::vector<RZstimulusType>{EVENT_PANIC});
    EXPECT_EQ(D(near).mvecHandled[0].mInfo.mpHuman, &caller);
    EXPECT_TRUE(D(blind).mvecHandled.empty());
    EXPECT_TRUE(D(caller).mvecHandled.empty());
}

TEST_F(BrainDuty, SetAIStateSeeksFleesOrReturnsToDuty)
{
    npc_test::NPC& npc = MakeNPC({300.0f, 300.0f});
    DutyBrain& brain = D(npc);
    brain.SetAIState(AISTATE_SEEKING, false);
    ASSERT_EQ(brain.mvecSeeks.size(), 1u);
    EXPECT_EQ(static_cast<const KWGeoPoint2D&>(brain.mvecSeeks[0].mCentre), KWGeoPoint2D(300.0f, 300.0f));
    EXPECT_FLOAT_EQ(brain.mvecSeeks[0].mfRadius, 300.0f);
    EXPECT_EQ(brain.mvecSeeks[0].muwFlags, 0);
    EXPECT_EQ(brain.mvecSeeks[0].mslDirection, 666);
    // The depth counter is static and shared by the brains, so a call that left it raised would
    // carry over into later ones. It is checked after seeking and again after fleeing.
    EXPECT_EQ(AI::mubThinkMethodRecursionDepth, 0);
    // For the default state the second argument chooses: true goes into the macro substate, false
    // raises a return to duty.
    brain.SetAIState(AISTATE_DEFAULT, true);
    EXPECT_EQ(brain.mCurrentSubstate, SUBSTATE_DEFAULT_INMACRO);
    brain.SetAIState(AISTATE_DEFAULT, false);
    ASSERT_FALSE(brain.mvecHandled.empty());
    EXPECT_EQ(brain.mvecHandled[0].mType, EVENT_RETURN_TO_DUTY);
    // SetAIState has no order to carry out for attacking, so the brain stays in its default state.
    brain.SetAIState(AISTATE_ATTACKING, false);
    EXPECT_EQ(brain.mCurrentState, AISTATE_DEFAULT);
    // No hiding place is set here, so the flight becomes a panic, with the NPC's own place as the
    // alert location.
    brain.SetAIState(AISTATE_FLEEING, false);
    EXPECT_EQ(static_cast<const KWGeoPoint2D&>(brain.mAlertLocation), KWGeoPoint2D(300.0f, 300.0f));
    EXPECT_EQ(brain.mCurrentSubstate, SUBSTATE_FLEEING_PANIC);
    EXPECT_EQ(AI::mubThinkMethodRecursionDepth, 0);
}
}  // namespace
