// The think cycle on real NPC ticks: admission and its refusal codes, the
// queue of a held brain, the deferred answers and their depths, the timers
// that stand still while held, the locks, the log and the alert level.
#include <gtest/gtest.h>

#include "BrainTestSupport.h"
#include "RZAIPoints.h"
#include "RZGlobalOptions.h"
#include "RZLevelArtificialIntelligence.h"

using brain_test::BrainWorld;
using brain_test::Sound;
using brain_test::TestBrain;

namespace
{
using AI = RZArtificialIntelligence;

// Drives one soldier's brain by direct Think calls or by world ticks, and reads the outcome from
// what the TestBrain recorded as handled, from the refusal codes in its log and from the body's
// queue. A stimulus first passes admission, which may handle it, refuse it or leave it queued; an
// admitted one goes to the handler, and answers the handler deferred are raised once it returns.
// Alert counters, recursion depth and the freeze flag are static and shared by all brains, so a
// test that sets them by hand must mind what it leaves behind.
class BrainThink : public ::testing::Test, public BrainWorld
{
protected:
    // The tests write life points and consciousness straight into the state, so both NPCs need one
    // before a test begins.
    BrainThink()
    {
        mNPC.GiveState();
        mHuman.GiveState();
    }
    TestBrain& B() { return Brain(mNPC); }
    // Hides the base's Tick and passes it mNPC; mHuman is not ticked by it.
    void Tick(uint32_t ulTicks = 1) { BrainWorld::Tick(mNPC, ulTicks); }
    // The codes come oldest first and add up over several thinks until the log is cleared, so
    // later checks in a test list the earlier codes too.
    std::vector<uint32_t> Refusals() { return B().Logged(LOGLINE_STIMULUS_REFUSED); }

    // Base classes are built before members, so BrainWorld's factory is already in place when this
    // NPC gets its brain.
    npc_test::NPC mNPC;
    npc_test::NPC mHuman{RZElementType::kCivilian};
};

TEST_F(BrainThink, TheFactoryMakesTheBrainsAndPointsTheLevelsArraysAtTheirs)
{
    EXPECT_NE(dynamic_cast<TestBrain*>(&mNPC.GetBrain()), nullptr);
    EXPECT_EQ(B().mpBrainOwner, &mNPC);
    EXPECT_EQ(B().mCurrentState, AISTATE_DEFAULT);
    EXPECT_EQ(B().mCurrentSubstate, SUBSTATE_DEFAULT_ONPOST);
    EXPECT_EQ(B().mTimerSubstate, SUBSTATE_DEFAULT_ONPOST);
    EXPECT_EQ(B().muwWalkingFlags, 0x2000);
    EXPECT_EQ(B().mCurrentRemark, 29u);
    EXPECT_EQ(B().mslPatrolPath, -1);
    // The level class has pointers to arrays that belong to the AI class; both sides must see the
    // same points.
    EXPECT_EQ(RZLevelArtificialIntelligence::mparraySeekPoints, &AI::marraySeekPoints);
    EXPECT_EQ(RZLevelArtificialIntelligence::mparrayCoverPoints, &AI::marrayCoverPoints);
    EXPECT_EQ(RZLevelArtificialIntelligence::mparrayWeaponStockPoints, &AI::marrayWeaponStockPoints);
    // An NPC made while the factory is out gets no TestBrain. The factory is put back at the end
    // so that the fixture is left as it was found.
    mFactory.Uninstall();
    EXPECT_EQ(RZElementsArtificialIntelligence::mpAI, nullptr);
    npc_test::NPC bare;
    EXPECT_EQ(dynamic_cast<TestBrain*>(&bare.GetBrain()), nullptr);
    mFactory.Install();
}

TEST_F(BrainThink, RefusalsByBodyAndSubstateFollowTheAdmissionOrder)
{
    struct Case
    {
        const char* pszWhat;
        uint32_t mulSubstate;
        bool mbUnconscious;
        bool mbCarried;
        bool mbDead;
        RZstimulusType mType;
        int32_t mslRefusal;  // -1: admitted
    };
    // The rows pin the order of the checks as well as their codes. A body both dead and
    // unconscious gives 8 and not 10, so consciousness is looked at before death. Being carried
    // blocks waking with 7, while the same event passes when the body lies free. EVENT_FITAGAIN is
    // refused with 13 for one who is awake.
    const Case aCases[] = {
        {"on post", 12, false, false, false, EVENT_VIEW, -1},
        {"fit again awake", 12, false, false, false, EVENT_FITAGAIN, 13},
        {"unconscious sees", 2, true, false, false, EVENT_VIEW, 8},
        {"unconscious carried fits", 2, true, true, false, EVENT_FITAGAIN, 7},
        {"unconscious fits", 2, true, false, false, EVENT_FITAGAIN, -1},
        {"substate 3 fits", 3, false, false, false, EVENT_FITAGAIN, -1},
        {"substate 2 sees", 2, false, false, false, EVENT_VIEW, 11},
        {"substate 3 hears", 3, false, false, false, EVENT_HEAR, 11},
        {"handcuffed sees", 5, false, false, false, EVENT_VIEW, 12},
        {"handcuffed fits", 5, false, false, false, EVENT_FITAGAIN, 12},
        {"dead sees", 12, false, false, true, EVENT_VIEW, 10},
        {"dead and unconscious", 2, true, false, true, EVENT_VIEW, 8},
    };
    for (const Case& c : aCases)
    {
        TestBrain& brain = B();
        // One brain serves all the rows, so records, log and every input are set anew for each; a
        // leftover would show up in the next row.
        brain.mvecHandled.clear();
        brain.mlistLogLines.Clear();
        brain.mCurrentSubstate = c.mulSubstate;
        // Kept equal to the current substate, so no row depends on the rule about timers of
        // another substate.
        brain.mTimerSubstate = c.mulSubstate;
        mNPC.mpStateHuman->mbUnconscious = c.mbUnconscious;
        mNPC.mpStateHuman->mslLifePoints = c.mbDead ? 0 : 100;
        mNPC.SetCarrier(c.mbCarried ? &mHuman : nullptr);
        // Think returns true for refused stimuli as well, so the result does not tell whether one
        // was handled.
        EXPECT_TRUE(brain.Think(c.mType));
        if (c.mslRefusal < 0)
        {
            EXPECT_EQ(brain.HandledTypes(), std::vector<RZstimulusType>{c.mType}) << c.pszWhat;
            EXPECT_TRUE(Refusals().empty()) << c.pszWhat;
        }
        else
        {
            EXPECT_TRUE(brain.mvecHandled.empty()) << c.pszWhat;
            EXPECT_EQ(Refusals(), std::vector<uint32_t>{uint32_t(c.mslRefusal)}) << c.pszWhat;
        }
        // Receipt is logged ahead of the verdict, so a refused stimulus leaves this line too.
        EXPECT_EQ(brain.Logged(LOGLINE_STIMULUS_RECEIVED), std::vector<uint32_t>{c.mType}) << c.pszWhat;
        EXPECT_EQ(AI::mubThinkMethodRecursionDepth, 0u) << c.pszWhat;
    }
    // Members die in reverse order, mHuman before mNPC, so the pointer to the carrier is dropped
    // while it is still good.
    mNPC.SetCarrier(nullptr);
}

TEST_F(BrainThink, KnockOutAndHandcuffsAreHandledInAdmission)
{
    TestBrain& brain = B();
    Sound& sound = mAISound;
    brain.mAlertStatus = ALERT_RED;
    // The level was set by hand, past SetAlertStatus, so the counter is raised by hand to match;
    // the move to green then has a red soldier to take off.
    ++AI::muwRedAlertSoldiers;
    brain.Think(EVENT_HANDCUFFED);
    // The event is used up inside admission: it is refused with 15, yet the state change and the
    // fall to green have taken place.
    EXPECT_EQ(Refusals(), std::vector<uint32_t>{15});
    ASSERT_EQ(brain.mvecStates.size(), 1u);
    EXPECT_EQ(brain.mvecStates[0].mState, AISTATE_SLEEPING);
    EXPECT_EQ(brain.mvecStates[0].mSubstate, SUBSTATE_SLEEPING_HANDCUFFED);
    EXPECT_EQ(brain.mAlertStatus, ALERT_GREEN);
    EXPECT_EQ(sound.mvecCalls, (std::vector<Sound::Call>{{true, 2}}));

    // Handcuffed, only a knock-out is looked at.
    brain.Think(EVENT_LOSE_CONSCIOUSNESS);
    EXPECT_EQ(Refusals(), (std::vector<uint32_t>{15, 14}));
    // Refused with 14 and still acted on: the knock-out replaces the handcuffed substate.
    EXPECT_EQ(brain.mCurrentSubstate, SUBSTATE_SLEEPING_UNCONSCIOUS);
    EXPECT_TRUE(brain.mvecHandled.empty());
}

TEST_F(BrainThink, ABusyBodyQueuesWithCodeThreeAndIsAnsweredOnItsFirstFreeTick)
{
    TestBrain& brain = B();
    // While this animation plays the body counts as busy, and the next tick locks the brain.
    mNPC.GetSprite()->mulCurrentAnimation = 412;
    mNPC.Stimulate(RZStimulus::kView, &mHuman);
    Tick();
    // The lock is held as bit 2 of the mask, and mbBusyLock notes that it was the busy body that
    // set it.
    EXPECT_EQ(brain.mubLockMask, 2u);
    EXPECT_EQ(brain.mbBusyLock, 1u);
    EXPECT_EQ(Refusals(), std::vector<uint32_t>{3});
    // Code 3 means put off, not lost: the stimulus is logged as refused and kept in the queue.
    EXPECT_EQ(mNPC.Queued(), std::vector<uint32_t>{EVENT_VIEW});
    Tick(3);
    EXPECT_TRUE(brain.mvecHandled.empty());

    mNPC.GetSprite()->mulCurrentAnimation = 0;
    Tick();
    // The lock is lifted before the queue is worked off, so the answer comes within the same tick.
    EXPECT_EQ(brain.mubLockMask, 0u);
    ASSERT_EQ(brain.HandledTypes(), std::vector<RZstimulusType>{EVENT_VIEW});
    // The body queued just a code and an element; the brain's handler is given a full record of
    // the human kind built from them.
    EXPECT_EQ(brain.mvecHandled[0].mulPayloadKind, RZPayloadKind::kHuman);
    EXPECT_EQ(brain.mvecHandled[0].mInfo.mpHuman, &mHuman);
    EXPECT_EQ(brain.mpLastStimulusHuman, &mHuman);
    EXPECT_TRUE(mNPC.Queued().empty());
}

TEST_F(BrainThink, AQueuedStimulusKeepsAPayloadTheBodyNeverMakes)
{
    TestBrain& brain = B();
    // A lock other than the busy body's: no animation is playing, so it stays until the mask is
    // cleared below.
    brain.NonScriptLockAI(4);
    RZStimulus alert;
    alert.mType = CALL_ALERT;
    alert.mulPayloadKind = RZPayloadKind::kHint;
    alert.mInfo.mHint.mLocation = RZLocation(KWGeoPoint2D(12.5f, 30.0f), 2, nullptr);
    alert.mInfo.mHint.muwValue = 2;
    alert.mInfo.mHint.mpCaller = &mHuman;
    brain.Think(alert);
    brain.Think(EVENT_HEAR, RZnoise{});
    EXPECT_EQ(Refusals(), (std::vector<uint32_t>{3, 3}));
    brain.mubLockMask = 0;
    Tick();
    // Both are answered in one tick, in the order they came.
    ASSERT_EQ(brain.HandledTypes(), (std::vector<RZstimulusType>{CALL_ALERT, EVENT_HEAR}));
    // Location, value and caller could not be rebuilt from a code and one element, so the queue
    // must have kept the whole record.
    EXPECT_TRUE(brain.mvecHandled[0] == alert);
    EXPECT_EQ(brain.mvecHandled[0].mInfo.mHint.mpCaller, &mHuman);
    EXPECT_EQ(brain.mvecHandled[1].mulPayloadKind, RZPayloadKind::kNoise);
}

TEST_F(BrainThink, AScriptLockQueuesOnlyWhenAskedAndNeverArrivalsOrEnds)
{
    TestBrain& brain = B();
    // With 1, stimuli that arrive during the lock are queued; with 0, as further down, they are
    // dropped.
    brain.ScriptLockAI(1);
    EXPECT_EQ(brain.mbScriptLocked, 1u);
    for (const RZstimulusType type : {EVENT_REACHPOINT, EVENT_DONE, EVENT_VIEW, EVENT_TIMER})
        brain.Think(type);
    // All four are refused with code 2 whether they are queued or not, so the code alone does not
    // tell if a stimulus will come back.
    EXPECT_EQ(Refusals(), (std::vector<uint32_t>{2, 2, 2, 2}));
    EXPECT_EQ(mNPC.Queued(), (std::vector<uint32_t>{EVENT_VIEW, EVENT_TIMER}));

    // Empties the queue. The next line locks a brain that is still locked, and the new setting
    // replaces the old.
    brain.RetrogradeAmnesia();
    brain.ScriptLockAI(0);
    brain.Think(EVENT_VIEW);
    EXPECT_TRUE(mNPC.Queued().empty());
    // Script-locked time does not count either, and nothing is handled.
    Tick(5);
    EXPECT_TRUE(brain.mvecHandled.empty());
}

TEST_F(BrainThink, UnlockingReturnsToDutyUnlessAGoOnIsQueuedOrTheNPCSleeps)
{
    TestBrain& brain = B();
    brain.ScriptLockAI(1);
    brain.ScriptUnlockAI();
    EXPECT_EQ(brain.mbScriptLocked, 0u);
    // Raised inside the unlock itself; no tick has passed.
    EXPECT_EQ(brain.HandledTypes(), std::vector<RZstimulusType>{EVENT_RETURN_TO_DUTY});

    brain.mvecHandled.clear();
    brain.ScriptLockAI(1);
    brain.Think(EVENT_AFTER_SCRIPT_GO_ON);
    brain.ScriptUnlockAI();
    // The queued go-on takes the place of the return to duty. It is not handled by the unlock but
    // waits for the next tick.
    EXPECT_TRUE(brain.mvecHandled.empty());
    Tick();
    EXPECT_EQ(brain.HandledTypes(), std::vector<RZstimulusType>{EVENT_AFTER_SCRIPT_GO_ON});

    brain.mvecHandled.clear();
    // A sleeper has no duty to return to, so unlocking it raises nothing.
    brain.mCurrentState = AISTATE_SLEEPING;
    brain.ScriptLockAI(0);
    brain.ScriptUnlockAI();
    EXPECT_TRUE(brain.mvecHandled.empty());
}

TEST_F(BrainThink, FreezeRefusesWithoutALogLine)
{
    // The flag is static and stops every brain, so it is taken back right after the think and
    // before the checks.
    AI::mbFreeze = true;
    B().Think(EVENT_VIEW);
    AI::mbFreeze = false;
    EXPECT_TRUE(B().mvecHandled.empty());
    EXPECT_TRUE(Refusals().empty());
    // The early way out must still bring the depth back to 0, or later thinks would count from too
    // high.
    EXPECT_EQ(AI::mubThinkMethodRecursionDepth, 0u);
}

TEST_F(BrainThink, DeferredAnswersAreRaisedAfterTheThinkInTheirOrder)
{
    // The first set flag in the order is raised; the raised think's own
    // admission clears the others.
    const struct
    {
        bool mbCouldnt, mbReach, mbDone;
        RZstimulusType mRaised;
    } aCases[] = {
        {true, true, true, EVENT_COULDNT_REACHPOINT},
        {false, true, true, EVENT_REACHPOINT},
        {false, false, true, EVENT_DONE},
    };
    TestBrain& brain = B();
    for (const auto& c : aCases)
    {
        brain.mvecHandled.clear();
        brain.mvecDepths.clear();
        // Sets the flags for the view alone. If it also did so for the raised event, each answer
        // would defer another and the chain would go on.
        brain.mHandler = [&c](TestBrain& b, RZStimulus& s) {
            if (s.mType == EVENT_VIEW)
            {
                b.mbDeferredCouldntReachpoint = c.mbCouldnt;
                b.mbDeferredReachpoint = c.mbReach;
                b.mbDeferredDone = c.mbDone;
            }
            return true;
        };
        brain.Think(EVENT_VIEW);
        EXPECT_EQ(brain.HandledTypes(), (std::vector<RZstimulusType>{EVENT_VIEW, c.mRaised}));
        // The answer is raised from within the first think, before its depth is given back, and so
        // runs one deeper.
        EXPECT_EQ(brain.mvecDepths, (std::vector<uint8_t>{1, 2}));
        EXPECT_FALSE(brain.mbDeferredCouldntReachpoint || brain.mbDeferredReachpoint || brain.mbDeferredDone);
        EXPECT_EQ(AI::mubThinkMethodRecursionDepth, 0u);
    }

    // Flags set before a think are cleared by its admission.
    brain.mvecHandled.clear();
    brain.mHandler = nullptr;
    // Set outside a think, so it belongs to no stimulus being handled; admission clears it and no
    // EVENT_DONE follows.
    brain.mbDeferredDone = true;
    brain.Think(EVENT_HEAR);
    EXPECT_EQ(brain.HandledTypes(), std::vector<RZstimulusType>{EVENT_HEAR});
}

TEST_F(BrainThink, AChainOfDeferredArrivalsTurnsIntoAReturnToDutyAtDepthOneHundred)
{
    TestBrain& brain = B();
    // Sets the flag for every stimulus, so each arrival asks for the next and only the depth limit
    // ends the chain.
    brain.mHandler = [](TestBrain& b, RZStimulus&) {
        b.mbDeferredReachpoint = true;
        return true;
    };
    brain.Think(EVENT_VIEW);
    EXPECT_EQ(brain.mvecHandled.size(), 100u);  // the view and 99 arrivals
    EXPECT_EQ(brain.mvecDepths.back(), 100u);
    // The view runs at depth 1 and the 99th arrival at depth 100. The flag set there is turned
    // into one return to duty, which does not think again and so ends the recursion.
    EXPECT_EQ(brain.mvecReturns, std::vector<uint16_t>{0});
    EXPECT_EQ(AI::mubThinkMethodRecursionDepth, 0u);

    // From depth 111 on the answer is dropped.
    const struct
    {
        uint8_t mubDepth;
        size_t mulReturns;
    } aCases[] = {{98, 0}, {109, 1}, {110, 0}};
    // The think runs one deeper than the depth given. From 98 it runs at 99 and its arrival is
    // still raised, giving two handled. From 109 it runs at 110 and returns to duty instead. From
    // 110 it runs at 111 and does neither.
    for (const auto& c : aCases)
    {
        brain.mvecHandled.clear();
        brain.mvecReturns.clear();
        brain.mHandler = [](TestBrain& b, RZStimulus& s) {
            b.mbDeferredReachpoint = s.mType == EVENT_VIEW;
            return true;
        };
        // Set by hand to spare building a real chain. Think has to leave it as it found it, and it
        // is put back to 0 after the loop because it is shared.
        AI::mubThinkMethodRecursionDepth = c.mubDepth;
        brain.Think(EVENT_VIEW);
        EXPECT_EQ(brain.mvecReturns.size(), c.mulReturns) << int(c.mubDepth);
        EXPECT_EQ(brain.mvecHandled.size(), c.mubDepth + 1 < 100 ? 2u : 1u) << int(c.mubDepth);
        EXPECT_EQ(AI::mubThinkMethodRecursionDepth, c.mubDepth);
    }
    AI::mubThinkMethodRecursionDepth = 0;
}

TEST_F(BrainThink, LaunchTimerZeroFiresOnTheNextFrame)
{
    TestBrain& brain = B();
    brain.LaunchTimer(0);
    EXPECT_EQ(brain.Logged(LOGLINE_TIMER_LAUNCHED), std::vector<uint32_t>{0});
    EXPECT_TRUE(brain.mbTimerArmed);
    // The world's tick moves on before the timer is looked at, so a delay of 0 still takes one
    // tick and does not fire inside LaunchTimer.
    Tick();
    EXPECT_FALSE(brain.mbTimerArmed);
    EXPECT_EQ(brain.HandledTypes(), std::vector<RZstimulusType>{EVENT_TIMER});
}

TEST_F(BrainThink, ABrainHeldFiftyFramesKeepsItsTimerFiftyFurtherAway)
{
    TestBrain& brain = B();
    brain.LaunchTimer(10);
    const uint32_t ulDeadline = brain.mulTimerDeadline;
    brain.NonScriptLockAI(4);
    Tick(50);
    // Each held tick pushes the deadline one further, so the time still to run stays at 10.
    EXPECT_EQ(brain.mulTimerDeadline, ulDeadline + 50);
    EXPECT_TRUE(brain.mbTimerArmed);
    brain.mubLockMask = 0;
    // 50 held ticks and 9 free ones leave one to go; the tick after that is the tenth free one and
    // fires.
    Tick(9);
    EXPECT_TRUE(brain.mvecHandled.empty());
    Tick();
    EXPECT_EQ(brain.HandledTypes(), std::vector<RZstimulusType>{EVENT_TIMER});
    EXPECT_EQ(mWorld.mulTick, ulDeadline + 50);
}

TEST_F(BrainThink, ADeadlineMoreThanAMillionAheadFiresAtOnce)
{
    TestBrain& brain = B();
    brain.LaunchTimer(5);
    // The tick below uses up one, leaving 1000001, which is over the limit of a million, so the
    // timer is taken as due.
    brain.mulTimerDeadline = mWorld.mulTick + 1000002;
    Tick();
    EXPECT_EQ(brain.HandledTypes(), std::vector<RZstimulusType>{EVENT_TIMER});
    brain.mvecHandled.clear();
    brain.LaunchTimer(5);
    // One less leaves exactly 1000000 after the tick; that is still within the limit, so the timer
    // waits.
    brain.mulTimerDeadline = mWorld.mulTick + 1000001;
    Tick();
    EXPECT_TRUE(brain.mvecHandled.empty());
}

TEST_F(BrainThink, ATimerOfAnotherSubstateIsKilledAndItsEventRefused)
{
    TestBrain& brain = B();
    brain.LaunchTimer(3);
    // The timer remembers the substate it was launched in. After this change the two differ, and
    // the next think disarms it.
    brain.mCurrentSubstate = SUBSTATE_DEFAULT_ENROUTE;
    brain.Think(EVENT_VIEW);
    EXPECT_FALSE(brain.mbTimerArmed);
    brain.Think(EVENT_TIMER);
    // The view was admitted; code 9 belongs to the timer event, whose substate is no longer the
    // current one.
    EXPECT_EQ(Refusals(), std::vector<uint32_t>{9});
    // In its own substate a timer event passes, armed or not.
    brain.mTimerSubstate = SUBSTATE_DEFAULT_ENROUTE;
    brain.Think(EVENT_TIMER);
    EXPECT_EQ(brain.HandledTypes(), (std::vector<RZstimulusType>{EVENT_VIEW, EVENT_TIMER}));
}

TEST_F(BrainThink, TheLogKeepsTheLast26LinesWithTheWorldTick)
{
    TestBrain& brain = B();
    for (uint32_t ul = 0; ul < 30; ++ul)
    {
        mWorld.mulTick = 1000 + ul;
        brain.RegisterLogLine(LOGLINE_CUSTOM, ul);
    }
    // 30 lines went in, so the four oldest, values 0 to 3, have gone and the first left was
    // written at tick 1004.
    ASSERT_EQ(brain.mlistLogLines.Size(), 26);
    EXPECT_EQ(brain.mlistLogLines.GetFirst().mulValue, 4u);
    EXPECT_EQ(brain.mlistLogLines.GetFirst().mulFrame, 1004u);
    EXPECT_EQ(brain.mlistLogLines.GetLast().mulValue, 29u);
    EXPECT_EQ(brain.mlistLogLines.GetLast().mKind, LOGLINE_CUSTOM);
}

TEST_F(BrainThink, AScriptLockStopsTheMacro)
{
    TestBrain& brain = B();
    brain.mbInMacro = true;
    mNPC.LaunchTimer(40, true);
    // A macro left running would go on moving the NPC under the script, so the lock ends it and
    // its timer, not just the stimuli.
    brain.ScriptLockAI(0);
    EXPECT_FALSE(brain.mbInMacro);
    EXPECT_FALSE(brain.mbMacroTimerArmed);
    EXPECT_FALSE(brain.mbQueueWhileScriptLocked);
}

// ---- Alert level --------------------------------------------------------------------------

TEST_F(BrainThink, AlertCountersMoveForSoldiersAndTheMusicFollowsTheOverallLevel)
{
    npc_test::NPC second;
    TestBrain& a = B();
    TestBrain& b = Brain(second);
    Sound& sound = mAISound;
    const auto Counters = [] {
        return std::vector<uint16_t>{AI::muwGreenAlertSoldiers.load(), AI::muwYellowAlertSoldiers.load(),
                                     AI::muwRedAlertSoldiers.load()};
    };
    // Nothing has counted the two soldiers so far, so they are entered as green by hand.
    AI::muwGreenAlertSoldiers = 2;

    // One soldier leaves green for yellow, giving 1, 1, 0, and the overall level rises with the
    // first to do so.
    a.SetAlertStatus(ALERT_YELLOW, uint16_t{0});
    EXPECT_EQ(Counters(), (std::vector<uint16_t>{1, 1, 0}));
    b.SetAlertStatus(ALERT_YELLOW, uint16_t{0});  // overall stays yellow
    a.SetAlertStatus(ALERT_RED, uint16_t{0});
    b.SetAlertStatus(ALERT_RED, uint16_t{0});  // overall stays red
    a.SetAlertStatus(ALERT_RED, uint16_t{1});  // no change
    EXPECT_EQ(Counters(), (std::vector<uint16_t>{0, 0, 2}));
    // The other soldier is still red, so the overall level holds and the sound is not called.
    a.SetAlertStatus(ALERT_GREEN, uint16_t{1});
    b.SetAlertStatus(ALERT_GREEN, uint16_t{1});  // the last leaves red
    EXPECT_EQ(Counters(), (std::vector<uint16_t>{2, 0, 0}));
    b.SetAlertStatus(ALERT_RED, uint16_t{0});
    b.SetAlertStatus(ALERT_GREEN, uint16_t{0});
    // Five calls for nine changes, one for each move of the overall level: yellow, red, green,
    // red, green. Green and yellow both pass 2 and red passes 3; the first value is true where the
    // level was set with 1.
    EXPECT_EQ(sound.mvecCalls,
              (std::vector<Sound::Call>{{false, 2}, {false, 3}, {true, 2}, {false, 3}, {false, 2}}));

    // A civilian keeps its level but counts for nothing.
    sound.mvecCalls.clear();
    TestBrain& civilian = Brain(mHuman);
    civilian.SetAlertStatus(ALERT_RED, uint16_t{0});
    EXPECT_EQ(civilian.mAlertStatus, ALERT_RED);
    // The counters stand as the soldiers left them, so the overall level and the music do not
    // react to civilians.
    EXPECT_EQ(Counters(), (std::vector<uint16_t>{2, 0, 0}));
    EXPECT_TRUE(sound.mvecCalls.empty());

    // A level never counted does not wrap its counter.
    AI::muwGreenAlertSoldiers = 0;
    a.SetAlertStatus(ALERT_YELLOW, uint16_t{0});
    // Green stays at 0; taking one off an unsigned 16-bit counter at 0 would otherwise give 65535
    // green soldiers.
    EXPECT_EQ(Counters(), (std::vector<uint16_t>{0, 1, 0}));
}

TEST_F(BrainThink, KnockOutPutsTheAlertToGreenBeforeTheFilter)
{
    TestBrain& brain = B();
    brain.SetAlertStatus(ALERT_RED, uint16_t{0});
    // Drops the call made by going to red, so that the knock-out's own call is the one checked.
    mAISound.mvecCalls.clear();
    mNPC.mpStateHuman->mbUnconscious = true;
    brain.Think(EVENT_LOSE_CONSCIOUSNESS);
    // The level falls although the event itself is refused with 14, so an unconscious soldier does
    // not hold up the overall alert.
    EXPECT_EQ(brain.mAlertStatus, ALERT_GREEN);
    EXPECT_EQ(mAISound.mvecCalls, (std::vector<Sound::Call>{{true, 2}}));
    EXPECT_EQ(Refusals(), std::vector<uint32_t>{14});
}

// ---- Mission start and reset -------------------------------------------------------------

TEST_F(BrainThink, ASecondMissionStartsWithTheSharedStateClean)
{
    // The array takes the pointer over; the test does not delete the point itself.
    AI::marrayWeaponStockPoints.InsertLast(new RZPointWeaponStock);
    AI::muwRedAlertSoldiers = 3;
    AI::muwGreenAlertSoldiers = 1;
    AI::mslDistributeMenToDoorCounter = 5;
    AI::mbRunToOtherEndOfCorniceToInterceptEnemy = true;
    AI::mCurrentOverallAlertStatus = ALERT_RED;
    // Without this reset the counts of a finished mission would keep the next one at red with no
    // soldier alarmed.
    AI::ResetMissionStatics();
    EXPECT_EQ(AI::marrayWeaponStockPoints.Size(), 0);
    EXPECT_EQ(AI::muwRedAlertSoldiers.load(), 0u);
    EXPECT_EQ(AI::muwGreenAlertSoldiers.load(), 0u);
    EXPECT_EQ(AI::mslDistributeMenToDoorCounter, 0);
    EXPECT_FALSE(AI::mbRunToOtherEndOfCorniceToInterceptEnemy);
    EXPECT_EQ(AI::mCurrentOverallAlertStatus, ALERT_GREEN);
}

TEST_F(BrainThink, InitAIStartsEveryNPCOfTheWorldAndCopiesTheOptions)
{
    mWorld.mlistNPCs.InsertLast(&mNPC);
    mWorld.mlistNPCs.InsertLast(&mHuman);
    const bool bInvisible = gGlobalOptions.mbInvisiblePCs;
    gGlobalOptions.mbInvisiblePCs = true;
    // A depth left over from an earlier mission would bring the limits of the think chain closer,
    // so the start has to put it back to 0.
    AI::mubThinkMethodRecursionDepth = 7;
    AI::InitAI();
    gGlobalOptions.mbInvisiblePCs = bInvisible;
    // The option arrives in the AI under another name. The flag is static, so it is taken back on
    // the next line.
    EXPECT_TRUE(RZElementsArtificialIntelligence::mbGoldenEyeMode);
    RZElementsArtificialIntelligence::mbGoldenEyeMode = false;
    EXPECT_EQ(AI::mubThinkMethodRecursionDepth, 0u);
    EXPECT_EQ(B().mulInitOneAI, 1u);
    EXPECT_EQ(Brain(mHuman).mulInitOneAI, 1u);
    // The list holds bare pointers to NPCs that die before the world does.
    mWorld.mlistNPCs.Clear();
}
}  // namespace
