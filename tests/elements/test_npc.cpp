// The non-player character's data model and tick: its defaults and empty
// brain, the 16-tick thinking cycle, the two timers, the stimulus queue and
// the locks that hold them, its post, blip and friends.
#include "NPCTestSupport.h"

#include <gtest/gtest.h>

using npc_test::NPC;
using npc_test::NPCWorld;
using npc_test::RecordingBrain;

namespace
{
// The world is a base class and so is built before the two characters, which need it, and
// destroyed after them.
class NPCTick : public ::testing::Test, public NPCWorld
{
protected:
    NPCTick()
    {
        mNPC.GiveState();
        mOther.GiveState();
    }
    // The counter is advanced before the character runs, so Tick(16) from 3 covers ticks 4 to 19.
    // Only mNPC is run; mOther stays still unless a test calls its Hourglass.
    void Tick(uint32_t ulTicks = 1)
    {
        for (uint32_t ul = 0; ul < ulTicks; ++ul)
        {
            ++mWorld.mulTick;
            ASSERT_TRUE(mNPC.Hourglass());
        }
    }
    // Codes in the order they were thought. The record keeps growing until a test clears
    // mvecThought, so later checks see earlier thoughts too.
    std::vector<uint32_t> Thought(NPC& npc)
    {
        std::vector<uint32_t> vec;
        for (const RZstimulus& s : BrainOf(npc).mvecThought)
            vec.push_back(s.mulCode);
        return vec;
    }

    NPC mNPC;
    // Built second, so it takes the next register number after mNPC; the cycle test relies on 0
    // and 1.
    NPC mOther{RZElementType::kCivilian};
};

TEST(NPCConstruction, WithoutAnAITheBrainIsEmptyAndKeepsWhatItIsSet)
{
    human_test::HumanWorld world;
    // The counter is set to a known value, since characters made earlier have moved it on: this
    // one takes 41 and leaves 42 for the next.
    guwNPCRegisterNumber = 41;
    NPC npc;
    npc.GiveState();
    EXPECT_EQ(npc.muwRegisterNumber, 41u);
    EXPECT_EQ(guwNPCRegisterNumber, 42u);
    EXPECT_EQ(npc.muwOriginCode, RZOriginCode::kNPC);
    EXPECT_TRUE(npc.mbActive);
    EXPECT_EQ(npc.mulTalkMessage, 0xFFFFFFFFu);
    RZElementsArtificialIntelligence& brain = npc.GetBrain();
    EXPECT_EQ(brain.mpOwner, &npc);
    EXPECT_EQ(npc.GetAIState(), 1u);
    EXPECT_EQ(npc.GetAISubstate(), 0u);
    EXPECT_EQ(brain.mulCurrentRemark, 29u);
    EXPECT_FALSE(brain.mEventTimer.mbActive);
    EXPECT_FALSE(brain.mMacroTimer.mbActive);
    EXPECT_TRUE(brain.mqStimuli.empty());

    struct Case
    {
        uint8_t ubMask;
        uint8_t ubLock;
        uint8_t ubBusy;
    };
    // The mask ends up in the lock as given, but only the bit of value 2 also marks the brain
    // busy: masks 2 and 3 do, 1 and 4 do not.
    for (const Case& c : {Case{1, 1, 0}, Case{2, 2, 1}, Case{4, 4, 0}, Case{3, 3, 1}})
    {
        // Cleared for each case, so the result shows that case's mask alone.
        brain.mubLock = 0;
        brain.mubBusy = 0;
        npc.NonScriptLockAI(c.ubMask);
        EXPECT_EQ(brain.mubLock, c.ubLock) << int(c.ubMask);
        EXPECT_EQ(brain.mubBusy, c.ubBusy) << int(c.ubMask);
    }
    npc.GetBrain().SetState(3, 59);
    EXPECT_EQ(npc.GetAIState(), 3u);
    EXPECT_EQ(npc.GetAISubstate(), 59u);
    // The empty brain thinks nothing: the queue drains into nowhere.
    brain.mubLock = 0;
    // The table above ends with a lock of 3, which would hold the queue, so the lock is cleared
    // before this stimulus is sent.
    npc.Stimulate(RZStimulus::kTimer, nullptr);
    EXPECT_TRUE(npc.Hourglass());
    EXPECT_TRUE(brain.mqStimuli.empty());
}

TEST(NPCConstruction, ATypeWordThatIsNoNPCsIsFatal)
{
    human_test::HumanWorld world;
    // The constructor ends the process, so gtest runs it in a child and checks the exit code and
    // the message. The parentheses are escaped because the expected text is a regular expression.
    EXPECT_EXIT(NPC(RZElementType::kPC), ::testing::ExitedWithCode(255),
                "RZElementActorNPC: type word 12 failed assertion `IsNPC\\(\\)'");
}

TEST_F(NPCTick, TheViewBlockTakesTheWorldsValues)
{
    // A reference into the character, so the checks after InitViewRadius read the new values and
    // not an earlier copy.
    const RZviewParameters& v = mNPC.mViewParameters;
    EXPECT_EQ(mNPC.mulEngineValue, 7u);
    EXPECT_FLOAT_EQ(v.mf16, 7.0f);
    EXPECT_FLOAT_EQ(v.mf28, 7.0f);
    EXPECT_FLOAT_EQ(v.mf40, std::cos(0.5f));
    EXPECT_EQ(v.muwViewRadius, 450u);
    EXPECT_EQ(v.muwBaseViewRadius, 450u);
    EXPECT_EQ(v.muwGroundViewRadius, 450u);
    // Two different wrong values, so that finding 450 in both afterwards shows each was written
    // again.
    mNPC.mViewParameters.muwViewRadius = 3;
    mNPC.mViewParameters.muwBaseViewRadius = 4;
    mNPC.InitViewRadius();
    EXPECT_EQ(v.muwViewRadius, 450u);
    EXPECT_EQ(v.muwBaseViewRadius, 450u);
}

TEST_F(NPCTick, RegisterNumbersSpreadTheSixteenTickCycle)
{
    // Registers 0 and 1: the phase is 0 mod 16 on ticks 4 and 5 mod 16.
    mWorld.mulTick = 0;
    // 40 ticks hold three thinking ticks for each character, 16 apart; the fourth ones would come
    // at 52 and 53.
    for (uint32_t ul = 0; ul < 40; ++ul)
    {
        ++mWorld.mulTick;
        ASSERT_TRUE(mNPC.Hourglass());
        ASSERT_TRUE(mOther.Hourglass());
    }
    // References to the brains' own records, so the frame from the extra tick at the end of the
    // test shows up in first as well.
    const auto& first = BrainOf(mNPC).mvecFrames;
    const auto& second = BrainOf(mOther).mvecFrames;
    ASSERT_EQ(first.size(), 3u);
    ASSERT_EQ(second.size(), 3u);
    // The phase is the tick less 100 less the register number. For register 0, tick 4 gives -96, a
    // multiple of 16, and stays one as an unsigned number because 2^32 divides by 16.
    EXPECT_EQ(first[0].mulTick, 4u);
    EXPECT_EQ(first[1].mulTick, 20u);
    EXPECT_EQ(first[2].mulTick, 36u);
    EXPECT_EQ(second[0].mulTick, 5u);
    EXPECT_EQ(second[1].mulTick, 21u);
    EXPECT_EQ(second[2].mulTick, 37u);
    // The phase is an unsigned difference: tick 4 of register 0 is 4 - 100.
    EXPECT_EQ(first[0].mulPhase, static_cast<uint32_t>(4 - 100));
    // Past 256 the cycle restarts: tick 356 gives phase 0.
    mWorld.mulTick = 355;
    Tick();
    EXPECT_EQ(first.back().mulPhase, 0u);
}

TEST_F(NPCTick, LocksFreezeAndDeathHoldTheBrain)
{
    struct Case
    {
        const char* pszName;
        uint8_t ubLock;
        uint8_t ubScriptLock;
        bool bFrozen;
        bool bDead;
        size_t ulFrames;
    };
    // Each row after the first sets exactly one holder, so a count of 0 can be put down to that
    // one alone.
    for (const Case& c : {Case{"free", 0, 0, false, false, 1}, Case{"locked", 1, 0, false, false, 0},
                          Case{"script-locked", 0, 1, false, false, 0}, Case{"frozen", 0, 0, true, false, 0},
                          Case{"dead", 0, 0, false, true, 0}})
    {
        // One brain serves all rows, so its record and every holder are set anew each time.
        RecordingBrain& brain = BrainOf(mNPC);
        brain.mvecFrames.clear();
        brain.mubLock = c.ubLock;
        brain.mubScriptLock = c.ubScriptLock;
        mWorld.mbFrozen = c.bFrozen;
        mNPC.mpStateHuman->mslLifePoints = c.bDead ? 0 : 100;
        mWorld.mulTick = 3;
        // Ticks 4 to 19 contain one thinking tick for register 0, tick 4. A free brain therefore
        // records one frame and a held one none.
        Tick(16);
        EXPECT_EQ(brain.mvecFrames.size(), c.ulFrames) << c.pszName;
    }
}

TEST_F(NPCTick, TheEventTimerFiresAtItsDeadlineOrWhenFarAhead)
{
    RecordingBrain& brain = BrainOf(mNPC);
    mWorld.mulTick = 1000;
    brain.mulSubstate = 12;
    // The timer remembers the substate it was launched in. Changing it to 13 straight afterwards
    // shows that 12 was stored at launch.
    mNPC.LaunchTimer(5, false);
    brain.mulSubstate = 13;
    EXPECT_EQ(brain.mEventTimer.mulDeadline, 1005u);
    EXPECT_EQ(brain.mEventTimer.mulSubstate, 12u);
    // These reach tick 1004, one short of the deadline at 1005.
    Tick(4);
    EXPECT_TRUE(Thought(mNPC).empty());
    Tick();
    EXPECT_EQ(Thought(mNPC), std::vector<uint32_t>{RZStimulus::kTimer});
    EXPECT_FALSE(brain.mEventTimer.mbActive);
    // Ten more ticks add nothing: the timer has switched itself off and fires once.
    Tick(10);
    EXPECT_EQ(Thought(mNPC).size(), 1u);

    // A deadline computed before the counter wrapped lies ages ahead.
    brain.mvecThought.clear();
    brain.mEventTimer.mbActive = true;
    // Tick advances the counter before the check, so the deadline is then 1000001 ahead. The next
    // case is 1000000 ahead and waits, which puts the horizon at exactly a million ticks.
    brain.mEventTimer.mulDeadline = mWorld.mulTick + 1000002;
    Tick();
    EXPECT_EQ(Thought(mNPC), std::vector<uint32_t>{RZStimulus::kTimer});
    // One just inside the horizon waits.
    brain.mvecThought.clear();
    brain.mEventTimer.mbActive = true;
    brain.mEventTimer.mulDeadline = mWorld.mulTick + 1000001;
    Tick();
    EXPECT_TRUE(Thought(mNPC).empty());

    // Killing leaves the remembered substate.
    mNPC.KillTimer(false);
    EXPECT_FALSE(brain.mEventTimer.mbActive);
    EXPECT_EQ(brain.mEventTimer.mulSubstate, 12u);
}

TEST_F(NPCTick, FrozenTimeDoesNotCountAgainstTheTimers)
{
    RecordingBrain& brain = BrainOf(mNPC);
    mWorld.mulTick = 200;
    // Both timers are due at tick 220. The macro timer is launched in substate 16 because it runs
    // its command in no other.
    mNPC.LaunchTimer(20, false);
    brain.mulSubstate = 16;
    mNPC.LaunchTimer(20, true);
    mWorld.mbFrozen = true;
    // The counter goes on to 250 while frozen, well past 220. The deadlines must move along with
    // it, or both timers would fire as soon as time runs again.
    Tick(50);
    mWorld.mbFrozen = false;
    // 19 ticks of running time leave both timers one short; the twentieth sets them off together.
    Tick(19);
    EXPECT_TRUE(Thought(mNPC).empty());
    EXPECT_EQ(brain.mulMacroCommands, 0u);
    Tick();
    EXPECT_EQ(Thought(mNPC), std::vector<uint32_t>{RZStimulus::kTimer});
    EXPECT_EQ(brain.mulMacroCommands, 1u);
}

TEST_F(NPCTick, TheMacroTimerRunsACommandOnlyInSubstateSixteen)
{
    RecordingBrain& brain = BrainOf(mNPC);
    // In 15 the timer still runs out and switches off, but no command follows. Neither substate
    // yields a timer stimulus, which belongs to the event timer.
    for (const uint32_t ulSubstate : {15u, 16u})
    {
        brain.mulMacroCommands = 0;
        brain.mulSubstate = ulSubstate;
        mNPC.LaunchTimer(2, true);
        Tick(2);
        EXPECT_FALSE(brain.mMacroTimer.mbActive);
        EXPECT_EQ(brain.mulMacroCommands, ulSubstate == 16 ? 1u : 0u);
        EXPECT_TRUE(Thought(mNPC).empty());
    }
}

TEST_F(NPCTick, TheQueueDrainsUntilAThoughtLocksTheBrain)
{
    RecordingBrain& brain = BrainOf(mNPC);
    // The recording brain locks itself while thinking this code, so the lock falls in the middle
    // of a drain.
    brain.mulLockOn = RZStimulus::kHear;
    mNPC.Stimulate(RZStimulus::kView, nullptr);
    mNPC.Stimulate(RZStimulus::kHear, nullptr);
    mNPC.Stimulate(RZStimulus::kDone, nullptr);
    Tick();
    EXPECT_EQ(Thought(mNPC), (std::vector<uint32_t>{RZStimulus::kView, RZStimulus::kHear}));
    EXPECT_EQ(mNPC.Queued(), std::vector<uint32_t>{RZStimulus::kDone});
    // The drain was broken off with one stimulus left, and the mark that it is in progress stays
    // set.
    EXPECT_EQ(brain.mubInProgress, 1u);
    Tick(3);
    EXPECT_EQ(mNPC.Queued().size(), 1u);
    // Lifting the lock is enough: the stimulus left behind is taken on the next tick without being
    // sent again.
    brain.mubLock = 0;
    Tick();
    EXPECT_TRUE(mNPC.Queued().empty());
    EXPECT_EQ(Thought(mNPC).back(), RZStimulus::kDone);
}

TEST_F(NPCTick, ABusyBrainIsFreedOnceTheNPCIsNoLongerTooBusy)
{
    RecordingBrain& brain = BrainOf(mNPC);
    // Sets two bits, 3 in all, of which only the one of value 2 depends on being busy.
    mNPC.NonScriptLockAI(2 | 1);
    mNPC.GetSprite()->mulCurrentAnimation = 412;
    Tick();
    EXPECT_EQ(brain.mubLock, 3u);
    EXPECT_EQ(brain.mubBusy, 1u);
    mNPC.GetSprite()->mulCurrentAnimation = 0;
    Tick();
    // Only the busy bit is lifted, 3 to 1; the other lock has to be released by whoever set it.
    EXPECT_EQ(brain.mubLock, 1u);
    EXPECT_EQ(brain.mubBusy, 0u);
}

TEST_F(NPCTick, TooBusyToThink)
{
    EXPECT_FALSE(mNPC.IsTooBusyToThinkNow());
    // The last command, 41, is the counter-example: having a current element is not enough to be
    // too busy.
    for (const RZcommand command : {42u, 49u, 50u, 54u, 91u, 41u})
    {
        RZSequenceElement element(1, command, &mNPC);
        mNPC.mpCurrentElement = &element;
        EXPECT_EQ(mNPC.IsTooBusyToThinkNow(), command != 41) << command;
        // The element lives only for this pass of the loop, so the pointer is reset before it
        // dangles.
        mNPC.mpCurrentElement = nullptr;
    }
    // Posture 4 is enough by itself, as no element is current any more.
    mNPC.SetPosture(4);
    EXPECT_TRUE(mNPC.IsTooBusyToThinkNow());
}

TEST_F(NPCTick, HurtByAPlayerTheBodyIsShownToItsFriendsOnceTheWorldRuns)
{
    NPC third;
    third.GiveState();
    mWorld.mlistNPCs.InsertLast(&mNPC);
    mWorld.mlistNPCs.InsertLast(&mOther);
    mWorld.mlistNPCs.InsertLast(&third);
    // This friend already knows of the body, so the count of 1 further down shows that telling it
    // again adds no second entry.
    third.AddDetectable(&mNPC, RZDetectableKind::kFallenComrade);
    mNPC.mbHurtByPC = true;
    mWorld.mbFrozen = true;
    // While the world is frozen the flag is kept and nobody is told, so the news is put off and
    // not lost.
    Tick();
    EXPECT_TRUE(mNPC.mbHurtByPC);
    EXPECT_FALSE(mOther.FindDetectable(&mNPC, RZDetectableKind::kFallenComrade));
    mWorld.mbFrozen = false;
    Tick();
    EXPECT_FALSE(mNPC.mbHurtByPC);
    EXPECT_TRUE(mOther.FindDetectable(&mNPC, RZDetectableKind::kFallenComrade));
    // The hurt character is in the world's list too and has to be passed over when its friends are
    // told.
    EXPECT_FALSE(mNPC.FindDetectable(&mNPC, RZDetectableKind::kFallenComrade));
    EXPECT_EQ(third.mlDetectables[RZDetectableKind::kFallenComrade].GetSize(), 1u);

    // Back on its feet, it leaves every list but its own.
    mNPC.AddDetectable(&mNPC, RZDetectableKind::kFallenComrade);
    // The entry for itself was put in by hand just above, as the way through the tick never makes
    // one; it shows that the character's own list is left alone.
    mNPC.InformEveryoneOnMyResurrection();
    EXPECT_FALSE(mOther.FindDetectable(&mNPC, RZDetectableKind::kFallenComrade));
    EXPECT_FALSE(third.FindDetectable(&mNPC, RZDetectableKind::kFallenComrade));
    EXPECT_TRUE(mNPC.FindDetectable(&mNPC, RZDetectableKind::kFallenComrade));
    // The list holds addresses, and third is gone when this test ends while the world lives on a
    // little longer.
    mWorld.mlistNPCs.Clear();
}

TEST_F(NPCTick, TheBlipFadesAndShowsOnlyWhileTheNPCIsNotDisplayed)
{
    mNPC.SetBlipDisplayedAfterBang();
    // The blip starts at 100 and loses one a tick, which leaves 70 after 30.
    Tick(30);
    EXPECT_EQ(mNPC.GetBlipAlphaLevel(), 70u);
    // Being heard by anyone brings the reported level back to full, whatever the fade had reached.
    mNPC.muwPCsWhoHearMe = 1;
    EXPECT_EQ(mNPC.GetBlipAlphaLevel(), 100u);
    mNPC.SetDisplayed(true, true);
    EXPECT_EQ(mNPC.GetBlipAlphaLevel(), 0u);
    // Being displayed only hides the blip: the stored level is still 100 while the reported one is
    // 0.
    EXPECT_EQ(mNPC.muwBlipAlpha, 100u);
}

TEST_F(NPCTick, ThePostIsWhereAndHowTheNPCStands)
{
    mNPC.PlaceAt(KWGeoPoint2D(30.0f, 50.0f), 0);
    // Heading 4 corresponds to the unit direction (1, 0), which the post must hold as a vector.
    mNPC.GetSprite()->mulHeading = 4;
    mNPC.StoreInitialPositionParameters();
    EXPECT_FLOAT_EQ(mNPC.mlocPost.x, 30.0f);
    EXPECT_FLOAT_EQ(mNPC.mlocPost.y, 50.0f);
    EXPECT_NEAR(mNPC.mvPostDirection.x, 1.0f, 1e-6);
    EXPECT_NEAR(mNPC.mvPostDirection.y, 0.0f, 1e-6);
}

TEST_F(NPCTick, HaltStopsWithoutWakingTheBrain)
{
    RZSequenceElement* pElement = Own(new RZSequenceElement(1, 20, &mNPC));
    mNPC.mpCurrentElement = pElement;
    pElement->mulState = RZSequenceState::kRunning;
    // The current element is running, so there is something to stop; even then neither the brain's
    // halt count nor the queue may change.
    mNPC.Halt();
    EXPECT_EQ(BrainOf(mNPC).mubHalt, 0u);
    EXPECT_TRUE(mNPC.Queued().empty());
}

TEST_F(NPCTick, WitnessedCrimesAndInstantDetection)
{
    mNPC.MakeWitness(&mOther, nullptr, 2, 9);
    ASSERT_EQ(mNPC.GetNumberOfCrimes(), 1u);
    EXPECT_EQ(mNPC.GetCrime(0).mpCriminal, &mOther);
    EXPECT_EQ(mNPC.GetCrime(0).mulExtra, 9u);
    mNPC.ClearWitnessedCrimes();
    EXPECT_EQ(mNPC.GetNumberOfCrimes(), 0u);

    struct Case
    {
        uint32_t ulState;
        bool abInstant[4];
    };
    // The columns are the indexes 0 to 3. State 1 detects none at once, state 2 only index 2,
    // state 3 the first three; index 3 is instant in none of them.
    for (const Case& c : {Case{1, {false, false, false, false}}, Case{2, {false, false, true, false}},
                          Case{3, {true, true, true, false}}})
    {
        BrainOf(mNPC).mulState = c.ulState;
        for (uint32_t ul = 0; ul < 4; ++ul)
            EXPECT_EQ(mNPC.InstantDetection(ul), c.abInstant[ul]) << c.ulState << " " << ul;
    }
    // Against no one at all the answer is yes. The brain is still in state 3 from the last row of
    // the table.
    EXPECT_TRUE(mNPC.IsMoreAlertedThan(nullptr));
}
}  // namespace
