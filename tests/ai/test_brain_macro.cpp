// Waypoint macros: the choice by direction and weight, the forecast number
// the choice takes, every opcode with its texts, a lone waypoint's pause,
// the queue at the next waypoint, scripted waypoints, and macros whose data
// ends too early.
#include "DutyTestSupport.h"

#include <string>

#include "RZGlobalOptions.h"

using duty_test::DutyBrain;
using duty_test::DutySuite;
using namespace duty_test;

namespace
{
// Tests put an NPC on one of the fixture paths and start the macro of its current waypoint, either
// by calling StartWaypointMacro or by letting the brain think EVENT_REACHPOINT. AtOp and Start
// serve the path kOps, where the waypoint index selects the opcode under test, so an index such as
// 18 means the same macro in every test that uses it.
class BrainMacro : public DutySuite
{
protected:
    // An NPC just short of waypoint ulIndex of the opcode path, en route.
    DutyBrain& AtOp(uint32_t ulIndex, uint32_t ulType = RZElementType::kSoldier)
    {
        const RZWaypoint& waypoint = *Waypoint(kOps, static_cast<int32_t>(ulIndex));
        // The NPC stands 20 units off in y, so it is near the waypoint but not on it; tests that
        // need it exactly there build it with MakeNPC themselves.
        npc_test::NPC& npc = MakeNPC(KWGeoPoint2D(waypoint.x, waypoint.y + 20.0f), ulType);
        DutyBrain& brain = OnRoute(npc, kOps, ulIndex);
        brain.SetState(AISTATE_DEFAULT, SUBSTATE_DEFAULT_ENROUTE);
        return brain;
    }
    // Starts the waypoint's macro, answering what the error output got.
    std::string Start(DutyBrain& brain)
    {
        ::testing::internal::CaptureStderr();
        // The helper expects a macro to be chosen, so a waypoint whose choice fails has to be
        // started directly. The check is the non-fatal kind: the capture on the next line must be
        // ended in any case, as gtest allows one stderr capture at a time.
        EXPECT_TRUE(brain.StartWaypointMacro(Waypoint(kOps, static_cast<int32_t>(brain.mPath.GetCurrentWaypointIndex()))));
        return ::testing::internal::GetCapturedStderr();
    }
    const KWGeoPoint2D& Target(const DutyBrain& brain) { return brain.mLastGoToTarget; }
};

TEST_F(BrainMacro, WeightsThirtyAndFortyWithEightyFiveChooseNoneAndTheNPCWalksOn)
{
    // A draw of 84 gives r = 85. The weights add up to 30 + 40 = 70, so r lies past both
    // alternatives and no macro is chosen.
    brain_test::ScriptedRandom random({84});
    npc_test::NPC& npc = MakeNPC(*Waypoint(kWeights, 1));
    DutyBrain& brain = OnRoute(npc, kWeights, 1);
    brain.SetState(AISTATE_DEFAULT, SUBSTATE_DEFAULT_ENROUTE);
    EXPECT_FALSE(brain.StartWaypointMacro(Waypoint(kWeights, 1)));
    brain.mPath.SetCurrentWaypointIndex(1);
    // The first script held a single number, so a second one supplies 84 again for the choice made
    // through EVENT_REACHPOINT. This time the brain has to carry on by itself: no macro, and the
    // route goes from waypoint 1 to 2.
    brain_test::ScriptedRandom again({84});
    brain.Think(EVENT_REACHPOINT);
    EXPECT_FALSE(brain.mbInMacro);
    EXPECT_EQ(brain.mCurrentSubstate, SUBSTATE_DEFAULT_ENROUTE);
    EXPECT_EQ(brain.mPath.GetCurrentWaypointIndex(), 2u);
    EXPECT_EQ(Target(brain), static_cast<const KWGeoPoint2D&>(*Waypoint(kWeights, 2)));
    EXPECT_EQ(brain.muwLastGoToFlags, 0x2204);
}

TEST_F(BrainMacro, TheWeightsChooseTheFirstAlternativeTheNumberFallsIn)
{
    struct Case
    {
        int mDraw;
        uint32_t mulSubstate;
    };
    // r = draw + 1: 1..30 the wait, 31..70 the turn.
    const Case aCases[] = {{29, SUBSTATE_DEFAULT_INMACRO}, {30, SUBSTATE_DEFAULT_INMACRO_WAITING_FOR_DONE},
                           {69, SUBSTATE_DEFAULT_INMACRO_WAITING_FOR_DONE}};
    // The draws sit on the edges of the ranges: 29 gives r = 30, the last number of the wait; 30
    // gives 31, the first of the turn; 69 gives 70, the last of the turn.
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(c.mDraw);
        brain_test::ScriptedRandom random({c.mDraw});
        npc_test::NPC& npc = MakeNPC(*Waypoint(kWeights, 1));
        DutyBrain& brain = OnRoute(npc, kWeights, 1);
        EXPECT_TRUE(brain.StartWaypointMacro(Waypoint(kWeights, 1)));
        // The substate tells which alternative ran: a wait stays in the plain macro substate,
        // while a turn waits for the end of its element.
        EXPECT_EQ(brain.mCurrentSubstate, c.mulSubstate);
        EXPECT_TRUE(brain.mbInMacro);
        // Takes this case's NPC off the world's list, so that the next case does not meet it at
        // the same waypoint.
        mWorld.mlistNPCs.Clear();
    }
}

// The same waypoint holds an entry for each direction, told apart by their waits: 22 frames
// walking forwards and 11 backwards. On kWrongWay no entry fits a forward walk, so nothing is
// chosen.
TEST_F(BrainMacro, TheDirectionEntryFollowsTheWalkingDirection)
{
    struct Case
    {
        bool mbForward;
        uint16_t muwPath;
        bool mbChosen;
        // Length of the wait that identifies the chosen entry; it is not looked at when mbChosen
        // is false.
        uint32_t mulFrames;
    };
    const Case aCases[] = {
        {true, kDirections, true, 22}, {false, kDirections, true, 11}, {true, kWrongWay, false, 0}};
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(c.mbForward);
        npc_test::NPC& npc = MakeNPC(*Waypoint(c.muwPath, 1));
        DutyBrain& brain = OnRoute(npc, c.muwPath, 1);
        // The direction has to be turned before the macro starts, because the choice depends on
        // it.
        if (!c.mbForward)
            brain.mPath.ReverseDirection();
        // Taken before the start, since the deadline is an absolute tick: the current tick plus
        // the frames of the wait.
        const uint32_t ulTick = mWorld.mulTick;
        EXPECT_EQ(brain.StartWaypointMacro(Waypoint(c.muwPath, 1)), c.mbChosen);
        if (c.mbChosen)
        {
            EXPECT_TRUE(brain.mbMacroTimerArmed);
            EXPECT_EQ(brain.mulMacroTimerDeadline, ulTick + c.mulFrames);
        }
        mWorld.mlistNPCs.Clear();
    }
}

// The forecast and the later choice must agree, so the number drawn for the forecast is kept until
// the macro starts. Draw 49 gives 50 and picks the list with the wait; draw 50 gives 51 and picks
// the list that ends at once.
TEST_F(BrainMacro, WillStopAtNextWaypointDrawsTheNumberTheChoiceTakes)
{
    struct Case
    {
        int mDraw;
        bool mbStops;
        uint32_t mulSubstate;
    };
    // Flag commands are skipped before the wait; the run-and-end list does not stop.
    const Case aCases[] = {{49, true, SUBSTATE_DEFAULT_INMACRO}, {50, false, SUBSTATE_DEFAULT_ENROUTE}};
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(c.mDraw);
        // The two 99s are there to expose a second draw: if a later call drew again, the first
        // case would work with 100 instead of 50.
        brain_test::ScriptedRandom random({c.mDraw, 99, 99});
        npc_test::NPC& npc = MakeNPC(*Waypoint(kForecast, 1));
        DutyBrain& brain = OnRoute(npc, kForecast, 1);
        EXPECT_EQ(brain.WillStopAtNextWaypoint(), c.mbStops);
        EXPECT_EQ(brain.WillStopAtNextWaypoint(), c.mbStops);  // the same number, held
        // Both cases choose a macro. In the second it has already run to its end when the call
        // returns, which is why the substate is en route again.
        EXPECT_TRUE(brain.StartWaypointMacro(Waypoint(kForecast, 1)));
        // Starting the macro uses up the forecast, so the next choice needs a new number.
        EXPECT_FALSE(brain.mbForecastMacroRandValid);
        EXPECT_EQ(brain.mCurrentSubstate, c.mulSubstate);
        mWorld.mlistNPCs.Clear();
    }
}

TEST_F(BrainMacro, WillStopAtNextWaypointByKindOfWaypoint)
{
    // One NPC is moved from path to path with OnRoute, and its brain is asked about the waypoint
    // it is heading for each time.
    npc_test::NPC& npc = MakeNPC({100.0f, 100.0f});
    DutyBrain& brain = D(npc);
    EXPECT_TRUE(brain.WillStopAtNextWaypoint());  // no route
    // A waypoint without anything to execute does not stop the NPC, whereas a scripted one counts
    // as a stop.
    OnRoute(npc, kPlain, 0);
    EXPECT_FALSE(brain.WillStopAtNextWaypoint());
    OnRoute(npc, kScripted, 1);
    EXPECT_TRUE(brain.WillStopAtNextWaypoint());
    // An index past the end counts as the last waypoint.
    OnRoute(npc, kOps, 300);
    EXPECT_FALSE(brain.WillStopAtNextWaypoint());
    // Waypoint 4 carries the turn, which has to wait for its element, so the NPC stops there.
    OnRoute(npc, kOps, 4);
    EXPECT_TRUE(brain.WillStopAtNextWaypoint());
    OnRoute(npc, kOps, 10);
    EXPECT_FALSE(brain.WillStopAtNextWaypoint());  // a flag, then the end
    // Asking does not consume the number: no macro was started here, so the forecast is still
    // held.
    EXPECT_TRUE(brain.mbForecastMacroRandValid);
}

TEST_F(BrainMacro, CalculateMacroRandTakesTheForecastOnceThenDrawsAgain)
{
    // The result is the draw plus one: 41 gives 42 and 7 gives 8. Both forecasts and the first
    // calculation share the 42; only the second calculation reaches the 7.
    brain_test::ScriptedRandom random({41, 7});
    npc_test::NPC& npc = MakeNPC({100.0f, 100.0f});
    DutyBrain& brain = D(npc);
    EXPECT_EQ(brain.ForecastMacroRand(), 42);
    EXPECT_EQ(brain.ForecastMacroRand(), 42);
    EXPECT_EQ(brain.CalculateMacroRand(), 42);
    EXPECT_EQ(brain.CalculateMacroRand(), 8);
}

// With a single waypoint there is no next one to walk to, so the end of the macro arms the macro
// timer, and its expiry raises EVENT_REACHPOINT to choose anew.
TEST_F(BrainMacro, ALoneWaypointsMacroPausesAHundredFramesThenChoosesAgain)
{
    npc_test::NPC& npc = MakeNPC(*Waypoint(kLone, 0));
    DutyBrain& brain = OnRoute(npc, kLone, 0);
    brain.SetState(AISTATE_DEFAULT, SUBSTATE_DEFAULT_ENROUTE);
    brain.Think(EVENT_REACHPOINT);
    EXPECT_EQ(brain.mCurrentSubstate, SUBSTATE_DEFAULT_INMACRO);
    EXPECT_TRUE(brain.mbMacroTimerArmed);
    EXPECT_FALSE(brain.mbMacroJustStarted);
    // After 99 frames the list of handled stimuli still has just the first event; the hundredth
    // frame adds the second, which pins the length of the pause exactly.
    Tick(npc, 99);
    EXPECT_EQ(brain.HandledTypes(), std::vector<RZstimulusType>{EVENT_REACHPOINT});
    Tick(npc, 1);
    EXPECT_EQ(brain.HandledTypes(), (std::vector<RZstimulusType>{EVENT_REACHPOINT, EVENT_REACHPOINT}));
    // Chosen again, so it pauses again.
    EXPECT_EQ(brain.mCurrentSubstate, SUBSTATE_DEFAULT_INMACRO);
    EXPECT_TRUE(brain.mbMacroTimerArmed);
}

TEST_F(BrainMacro, OpcodesThatGoOnOrEnd)
{
    // Path kOps: waypoint i carries the case i of pway_fixtures.OPS.
    struct Case
    {
        uint32_t mulIndex;
        uint32_t mulNextIndex;  // the waypoint walked to
        uint16_t muwFlagsBefore;
        uint16_t muwFlagsAfter;
        // Text that must occur in the error output; nullptr demands that nothing at all was
        // printed.
        const char* pszText;
    };
    // The flag rows show single bits changing while the rest stays: waypoint 10 turns 0x2000 into
    // 0x2001, 11 takes that bit away again, 20 adds 0x2000 to nothing, and 21 removes it from
    // 0x2001 and leaves 0x0001.
    const Case aCases[] = {
        {0, 1, 0x2000, 0x2000, nullptr},  // reversed, then the end steps on (backwards: 0 → 1 turns about)
        {1, 3, 0x2000, 0x2000, nullptr},  // one waypoint skipped
        {2, 0, 0x2000, 0x2000, nullptr},  // from waypoint 0, without stepping on
        {3, 3, 0x2000, 0x2000, "It's a crusade of the Good against the Evil ! : NPC going from a waypoint to the same waypoint !"},
        {10, 11, 0x2000, 0x2001, nullptr},
        {11, 12, 0x2001, 0x2000, nullptr},
        {18, 19, 0x2000, 0x2000, nullptr},
        {20, 21, 0x0000, 0x2000, nullptr},
        {21, 22, 0x2001, 0x0001, nullptr},
        {22, 23, 0x2000, 0x2000, nullptr},
    };
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(c.mulIndex);
        DutyBrain& brain = AtOp(c.mulIndex);
        // Set after AtOp has put the NPC on its route and before the macro runs, as the flag
        // commands change the present value.
        brain.muwWalkingFlags = c.muwFlagsBefore;
        const std::string strError = Start(brain);
        if (c.pszText != nullptr)
            EXPECT_NE(strError.find(c.pszText), std::string::npos) << strError;
        else
            EXPECT_EQ(strError, "");
        EXPECT_FALSE(brain.mbInMacro);
        EXPECT_FALSE(brain.mbMacroTimerArmed);
        EXPECT_EQ(brain.mCurrentSubstate, SUBSTATE_DEFAULT_ENROUTE);
        EXPECT_EQ(brain.mPath.GetCurrentWaypointIndex(), c.mulNextIndex);
        EXPECT_EQ(brain.muwWalkingFlags, c.muwFlagsAfter);
        // The walking order must agree with the path index, also after a jump, a skip or a
        // reversal.
        EXPECT_EQ(Target(brain), static_cast<const KWGeoPoint2D&>(*Waypoint(kOps, static_cast<int32_t>(c.mulNextIndex))));
        mWorld.mlistNPCs.Clear();
    }
}

// Waypoint 18 otherwise ends by walking on to 19. With mbBored set the macro still ends, but no
// step follows and no command is given.
TEST_F(BrainMacro, ABoredNPCLeavesTheMacroAtItsEndAndStaysPut)
{
    DutyBrain& brain = AtOp(18);
    brain.mbBored = true;
    Start(brain);
    EXPECT_EQ(brain.mulBored, 1u);
    EXPECT_FALSE(brain.mbInMacro);
    EXPECT_FALSE(brain.mbMacroTimerArmed);
    // The substate keeps its macro value although mbInMacro is already false, so the two must not
    // be taken for the same thing.
    EXPECT_EQ(brain.mCurrentSubstate, SUBSTATE_DEFAULT_INMACRO);
    EXPECT_EQ(brain.mPath.GetCurrentWaypointIndex(), 18u);
    EXPECT_TRUE(Commands().empty());
}

// A retired opcode prints its message and does not go on to the rest of the macro: the path index
// stays, and the brain remains in the macro without a step to the next waypoint.
TEST_F(BrainMacro, RetiredOpcodesReportAndStayInTheMacro)
{
    struct Case
    {
        uint32_t mulIndex;
        const char* pszText;
    };
    const Case aCases[] = {
        {6, "Macro command CheckFor no more supported!"},        {7, "Macro command CheckFor no more supported!"},
        {12, "Macro command LookLeft no more supported!"},       {13, "Macro command LookRight no more supported!"},
        {16, "Macro command PatrolDirection no more supported!"}, {17, "Macro command PatrolStart no more supported!"},
    };
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(c.mulIndex);
        DutyBrain& brain = AtOp(c.mulIndex);
        const std::string strError = Start(brain);
        EXPECT_NE(strError.find(c.pszText), std::string::npos) << strError;
        EXPECT_TRUE(brain.mbInMacro);
        EXPECT_EQ(brain.mCurrentSubstate, SUBSTATE_DEFAULT_INMACRO);
        EXPECT_EQ(brain.mPath.GetCurrentWaypointIndex(), c.mulIndex);
        mWorld.mlistNPCs.Clear();
    }
}

TEST_F(BrainMacro, OpcodesThatWaitLaunchTheirElementOrTimer)
{
    {
        DutyBrain& brain = AtOp(4);  // turn to sector 4, already facing 0
        Start(brain);
        EXPECT_EQ(brain.mCurrentSubstate, SUBSTATE_DEFAULT_INMACRO_WAITING_FOR_DONE);
        // The second number is the sector from the macro data.
        ASSERT_TRUE(LaunchedOnly(39, 4));
        // Its end runs the rest of the macro: the end, then on to the next waypoint.
        brain.Think(EVENT_DONE);
        EXPECT_EQ(brain.mCurrentSubstate, SUBSTATE_DEFAULT_ENROUTE);
        EXPECT_EQ(brain.mPath.GetCurrentWaypointIndex(), 5u);
        // The record of launched elements is emptied so that the next LaunchedOnly sees only what
        // its own block launched.
        ForgetLaunched();
    }
    {
        DutyBrain& brain = AtOp(5);
        const uint32_t ulTick = mWorld.mulTick;
        Start(brain);
        EXPECT_EQ(brain.mCurrentSubstate, SUBSTATE_DEFAULT_INMACRO);
        EXPECT_TRUE(brain.mbMacroTimerArmed);
        // A wait is timed by the macro timer, here 25 frames, and not by an element, so the
        // substate stays SUBSTATE_DEFAULT_INMACRO.
        EXPECT_EQ(brain.mulMacroTimerDeadline, ulTick + 25);
        EXPECT_FALSE(brain.mbMacroJustStarted);
        EXPECT_TRUE(brain.mbInMacro);
    }
    {
        DutyBrain& brain = AtOp(14);
        Start(brain);
        EXPECT_EQ(brain.mCurrentSubstate, SUBSTATE_DEFAULT_INMACRO_WAITING_FOR_DONE);
        ASSERT_TRUE(LaunchedOnly(20, 77));
        ForgetLaunched();
    }
    {
        DutyBrain& brain = AtOp(19);
        Start(brain);
        EXPECT_EQ(brain.mCurrentSubstate, SUBSTATE_DEFAULT_INMACRO_WAITING_FOR_DONE);
        EXPECT_EQ(Commands(), std::vector<RZcommand>{74});
    }
}

TEST_F(BrainMacro, OpcodesThatAssignAPostOrAPath)
{
    {
        // Placed on the waypoint itself, without the offset of AtOp. The opcode makes this spot
        // the NPC's post and takes it off its route.
        npc_test::NPC& npc = MakeNPC(*Waypoint(kOps, 8));
        DutyBrain& brain = OnRoute(npc, kOps, 8);
        brain.SetState(AISTATE_DEFAULT, SUBSTATE_DEFAULT_ENROUTE);
        Start(brain);
        EXPECT_FALSE(brain.mbOnRoute);
        EXPECT_EQ(static_cast<const KWGeoPoint2D&>(npc.mlocPost), static_cast<const KWGeoPoint2D&>(*Waypoint(kOps, 8)));
        EXPECT_FALSE(brain.mbInMacro);
    }
    {
        // The opcode swaps the path under the NPC: it stays on a route, now on path 1, and the
        // macro of the old path is over. An entry in mvecReturns is left behind.
        DutyBrain& brain = AtOp(9);
        Start(brain);
        EXPECT_TRUE(brain.mbOnRoute);
        EXPECT_EQ(brain.mPath.GetPathNumber(), 1);
        EXPECT_FALSE(brain.mbInMacro);
        EXPECT_FALSE(brain.mvecReturns.empty());
    }
}

TEST_F(BrainMacro, CiviliansNeverKeepTheBackwardsFlagsAfterAFlagCommand)
{
    for (const uint32_t ulType : {RZElementType::kCivilian, RZElementType::kSoldier})
    {
        SCOPED_TRACE(ulType);
        DutyBrain& brain = AtOp(10, ulType);
        // The command at waypoint 10 adds 0x0001, so a soldier goes from 0x3002 to 0x3003. A
        // civilian also loses 0x1000 and 0x0002, which leaves 0x2001.
        brain.muwWalkingFlags = 0x3002;
        Start(brain);
        EXPECT_EQ(brain.muwWalkingFlags, ulType == RZElementType::kCivilian ? 0x2001 : 0x3003);
        mWorld.mlistNPCs.Clear();
    }
}

TEST_F(BrainMacro, TheQueueWaitsWhileAnotherNPCWaitsAtTheNextWaypoint)
{
    brain_test::ScriptedRandom random({0, 0, 0});
    // This NPC must exist before the macro starts. It is en route to waypoint 16, the one after
    // 15, and its own macro is not started; being there is enough to hold up the queue.
    DutyBrain& other = AtOp(16);
    DutyBrain& brain = AtOp(15);
    const uint32_t ulTick = mWorld.mulTick;
    Start(brain);
    EXPECT_EQ(brain.mCurrentSubstate, SUBSTATE_DEFAULT_INMACRO_WAITING_QUEUE);
    // rand() AND 50 gave 0, which counts as 1.
    EXPECT_EQ(brain.Logged(LOGLINE_TIMER_LAUNCHED), std::vector<uint32_t>{0});
    // The log keeps the 0 that was drawn, while the deadline uses the corrected 1, so the timer
    // lies one tick ahead.
    EXPECT_TRUE(brain.mbTimerArmed);
    EXPECT_EQ(brain.mulTimerDeadline, ulTick + 1);
    // The other one leaves: the macro goes on and ends.
    other.mCurrentSubstate = SUBSTATE_DEFAULT_ONPOST;
    // The event is handed to the brain directly instead of by ticking, so the timer is disarmed by
    // hand first.
    brain.mbTimerArmed = false;
    brain.Think(EVENT_TIMER);
    EXPECT_EQ(brain.mCurrentSubstate, SUBSTATE_DEFAULT_ENROUTE);
    EXPECT_EQ(brain.mPath.GetCurrentWaypointIndex(), 16u);
}

TEST_F(BrainMacro, ABadReadIsReportedNamingTheWaypointAndEndsTheMacro)
{
    // 23: a waypoint outside the path; 24: an operand cut off; 25: a list longer than the data.
    for (const uint32_t ulIndex : {23u, 24u, 25u})
    {
        SCOPED_TRACE(ulIndex);
        DutyBrain& brain = AtOp(ulIndex);
        const std::string strError = Start(brain);
        // The message has to name the waypoint whose macro was running, together with its path, so
        // that faulty level data can be found.
        EXPECT_NE(strError.find("AI error: Macro of waypoint " + std::to_string(ulIndex) + " of path 2"),
                  std::string::npos)
            << strError;
        // A cut-off operand or an overlong list must not push the remaining byte count below zero.
        EXPECT_GE(brain.mswMacroBytesLeft, 0);
        EXPECT_FALSE(brain.mbInMacro);
        EXPECT_EQ(brain.mCurrentSubstate, SUBSTATE_DEFAULT_ENROUTE);
        // A failed read ends the macro like its regular end: the NPC walks on, for instance from
        // 23 to 24, and does not get stuck.
        EXPECT_EQ(brain.mPath.GetCurrentWaypointIndex(), ulIndex + 1);
        mWorld.mlistNPCs.Clear();
    }
    // 26: an alternatives block outside the data chooses nothing.
    DutyBrain& brain = AtOp(26);
    ::testing::internal::CaptureStderr();
    // Called directly because Start expects a chosen macro, and here the choice itself fails.
    EXPECT_FALSE(brain.StartWaypointMacro(Waypoint(kOps, 26)));
    const std::string strError = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(strError.find("AI error: Macro of waypoint 26 of path 2"), std::string::npos) << strError;
}

TEST_F(BrainMacro, AMacroCursorOutsideTheCurrentWaypointReadsNothing)
{
    DutyBrain& brain = AtOp(5);
    brain.mPath.SetCurrentWaypointIndex(6);
    // The cursor points into the data of waypoint 5 while the path stands at 6. The three bytes
    // claimed below would allow a read, so the cursor has to be checked against the current
    // waypoint's data as well.
    brain.mpMacroCursor = Waypoint(kOps, 5)->GetData();
    brain.mswMacroBytesLeft = 3;
    ::testing::internal::CaptureStderr();
    brain.ExecuteNextMacroCommand(true);
    const std::string strError = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(strError.find("AI error: Macro of waypoint 6 of path 2"), std::string::npos) << strError;
    // The refused read drops the remaining bytes, and the NPC is en route to waypoint 6 without
    // having stepped past it.
    EXPECT_EQ(brain.mswMacroBytesLeft, 0);
    EXPECT_EQ(brain.mPath.GetCurrentWaypointIndex(), 6u);
    EXPECT_EQ(brain.mCurrentSubstate, SUBSTATE_DEFAULT_ENROUTE);
}

TEST_F(BrainMacro, AScriptedWaypointRaisesItsGoOnOrStepsOnWithoutScripts)
{
    npc_test::NPC& npc = MakeNPC(*Waypoint(kScripted, 1));
    DutyBrain& brain = OnRoute(npc, kScripted, 1);
    brain.SetState(AISTATE_DEFAULT, SUBSTATE_DEFAULT_ENROUTE);
    // With scripts off there is nothing to run at the waypoint, so the NPC steps on to 2 and no
    // further stimulus is raised.
    brain.Think(EVENT_REACHPOINT);
    EXPECT_EQ(brain.mPath.GetCurrentWaypointIndex(), 2u);
    EXPECT_EQ(brain.HandledTypes(), std::vector<RZstimulusType>{EVENT_REACHPOINT});
    gGlobalOptions.mbScripts = true;
    // The first half moved the path on to 2, so it is put back to the scripted waypoint.
    brain.mPath.SetCurrentWaypointIndex(1);
    brain.ExecuteWaypointScript(Waypoint(kScripted, 1));
    // The second call is made in the script-driven substate. The two calls together yield a single
    // EVENT_AFTER_SCRIPT_GO_ON, and neither moves the path index.
    brain.SetState(AISTATE_DEFAULT, SUBSTATE_DEFAULT_SCRIPT_DRIVEN);
    brain.ExecuteWaypointScript(Waypoint(kScripted, 1));
    // The option is global, so it is reset before the checks and does not carry over into other
    // tests.
    gGlobalOptions.mbScripts = false;
    EXPECT_EQ(brain.HandledTypes(), (std::vector<RZstimulusType>{EVENT_REACHPOINT, EVENT_AFTER_SCRIPT_GO_ON}));
    EXPECT_EQ(brain.mPath.GetCurrentWaypointIndex(), 1u);
}
}  // namespace
