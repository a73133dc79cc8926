// What the non-player character tells its brain: perception, hurt, heal and
// death, the condolence of its ended commands; its own commands, speech and
// the remark's end, and the fade of its slow-motion images.
#include "NPCTestSupport.h"

#include <gtest/gtest.h>

#include "RZGlobalOptions.h"

using npc_test::NPC;
using npc_test::NPCWorld;
using npc_test::RecordingBrain;

namespace
{
using namespace RZSequenceState;

// Each test gets a fresh world and three actors. As a base class, NPCWorld is built before the
// actor members and destroyed after them, so the actors never outlive the world they act in.
class NPCInteraction : public ::testing::Test, public NPCWorld
{
protected:
    // The tests reach straight into mpStateHuman, so the three shared actors get their state here.
    // An actor made inside a test needs its own GiveState before its state is read.
    NPCInteraction()
    {
        mSoldier.GiveState();
        mCivilian.GiveState();
        mPC.GiveState();
    }
    // The alert counters and the sound option are static or global and survive the test object.
    // The knock-out test leaves one yellow alert and the speaking test leaves the sound on, so
    // without this reset later tests would depend on the running order.
    ~NPCInteraction() override
    {
        RZElementsArtificialIntelligence::muwRedAlertSoldiers = 0;
        RZElementsArtificialIntelligence::muwYellowAlertSoldiers = 0;
        gGlobalOptions.mbSound = false;
    }
    // What the NPC queued, and forgets it.
    std::vector<uint32_t> Take(NPC& npc)
    {
        // The codes are copied out before the queue is cleared. Two calls in a row therefore show
        // separate batches, and an empty result means nothing was queued since the last call.
        std::vector<uint32_t> vec = npc.Queued();
        npc.GetBrain().mqStimuli.clear();
        return vec;
    }
    // Builds an entry that is in no list, already marked as seen, so that a handler can be called
    // directly without running the perception.
    RZDetectable Entry(RZElement* pElement, RZdetectableType type)
    {
        RZDetectable entry;
        entry.mpElement = pElement;
        entry.mulType = type;
        entry.mbSeen = true;
        return entry;
    }
    // Goes through Own like the other heap elements here, so a test uses the returned pointer
    // without deleting it.
    RZSequenceElementGeneric* Generic(RZcommand command, RZElement* pOwner)
    {
        return Own(new RZSequenceElementGeneric(1, command, pOwner));
    }

    NPC mSoldier;
    NPC mCivilian{RZElementType::kCivilian};
    human_test::PC mPC;
};

// Type 0 entries stay listed after the report, while types 1 to 3 are reported once and removed by
// the handler itself.
TEST_F(NPCInteraction, WhatIsDetectedBecomesAStimulusAndLeavesItsList)
{
    struct Case
    {
        NPC* pObserver;
        RZElement* pSeen;
        RZdetectableType type;
        uint32_t ulStimulus;
        bool bStaysListed;
    };
    human_test::Object object(&mProfiles.Object(RZObjectType::kStuff));
    // The stimulus depends on observer, seen element and type together. The soldier seeing the
    // civilian as type 0 queues kViewCivilianToKill and keeps the entry; the same civilian as type
    // 1 queues kSeesBody and is dropped from the list.
    for (const Case& c : {Case{&mCivilian, &mSoldier, 0, RZStimulus::kView, true},
                          Case{&mSoldier, &mCivilian, 0, RZStimulus::kViewCivilianToKill, true},
                          Case{&mSoldier, &mPC, 0, RZStimulus::kView, true},
                          Case{&mSoldier, &mCivilian, 1, RZStimulus::kSeesBody, false},
                          Case{&mSoldier, &object, 2, RZStimulus::kSeesObject, false},
                          Case{&mSoldier, &object, 3, RZStimulus::kSeesBrokenAquarium, false}})
    {
        NPC& npc = *c.pObserver;
        npc.AddDetectable(c.pSeen, c.type);
        // This is a second entry with the same element and type, not the listed one. The removal
        // checked below must therefore find the listed entry by element and type, not by address.
        RZDetectable entry = Entry(c.pSeen, c.type);
        npc.HandleDetectedDetectable(&entry);
        EXPECT_EQ(Take(npc), std::vector<uint32_t>{c.ulStimulus}) << c.type;
        EXPECT_EQ(npc.GetBrain().mqStimuli.size(), 0u);
        EXPECT_EQ(npc.FindDetectable(c.pSeen, c.type), c.bStaysListed) << c.type;
        // The soldier serves several rows, so a type 0 entry that stayed must go before the next
        // one. For the other types the entry has already left, and the call has to cope with that.
        npc.DeleteDetectable(c.pSeen, c.type);
    }
}

// The flag mbWeaponReported on the entry is what limits the report to one. The steps change one
// condition at a time: no weapon, weapon but not seen, then both.
TEST_F(NPCInteraction, AWeaponInTheHandIsReportedOnce)
{
    human_test::Object gun(&mProfiles.Object(RZObjectType::kGun));
    gun.mbActive = true;
    mSoldier.AddDetectable(&mPC, 0);
    // The first index is the type, the second the position. The reference is to the listed entry
    // itself, so the flag set by the soldier's check can be read here.
    RZDetectable& entry = mSoldier.mlDetectables[0][0];
    entry.mbSeen = true;
    // First sight of an empty-handed enemy must leave the flag unset, or the weapon drawn later
    // would go unreported.
    mSoldier.HandleDetectedDetectable(&entry);
    EXPECT_FALSE(entry.mbWeaponReported);
    // Throws away the stimulus of the first sight, so that the checks below count weapon reports
    // alone.
    Take(mSoldier);

    mSoldier.CheckIfVisibleEnemyTookWeaponIntoHand();
    EXPECT_TRUE(Take(mSoldier).empty());
    mPC.mpHeldObject = &gun;
    // The gun is out but the enemy is out of sight: no report, and the flag has to stay unset for
    // the moment the enemy is seen again.
    entry.mbSeen = false;
    mSoldier.CheckIfVisibleEnemyTookWeaponIntoHand();
    EXPECT_TRUE(Take(mSoldier).empty());
    entry.mbSeen = true;
    // Called twice on purpose. The first call queues the stimulus and sets the flag, the second
    // finds the flag set and adds nothing, so one code is expected.
    mSoldier.CheckIfVisibleEnemyTookWeaponIntoHand();
    mSoldier.CheckIfVisibleEnemyTookWeaponIntoHand();
    EXPECT_EQ(Take(mSoldier), std::vector<uint32_t>{RZStimulus::kEnemyRisesWeapon});
    EXPECT_TRUE(entry.mbWeaponReported);
    // Seen first with the gun already out: no second report later.
    RZDetectable fresh = Entry(&mPC, 0);
    mSoldier.HandleDetectedDetectable(&fresh);
    EXPECT_TRUE(fresh.mbWeaponReported);
    // The gun is a local and dies before the fixture's mPC, which would otherwise keep a pointer
    // to it.
    mPC.mpHeldObject = nullptr;
}

// Losing sight counts only for a conscious, living human listed as type 0. Hearing passes on a
// place but not who made the noise.
TEST_F(NPCInteraction, LostAndHeardHumans)
{
    RZDetectable entry = Entry(&mPC, 0);
    mSoldier.HandleLostDetectable(&entry);
    EXPECT_EQ(Take(mSoldier), std::vector<uint32_t>{RZStimulus::kOutOfView});
    // Three silent losses follow, checked together by one Take: an unconscious human, a dead one,
    // and a type 1 entry.
    mPC.mpStateHuman->mbUnconscious = true;
    mSoldier.HandleLostDetectable(&entry);
    mPC.mpStateHuman->mbUnconscious = false;
    mPC.mpStateHuman->mslLifePoints = 0;
    mSoldier.HandleLostDetectable(&entry);
    RZDetectable body = Entry(&mPC, 1);
    // Life is restored first, so that the type of the entry alone accounts for the silence of the
    // third loss.
    mPC.mpStateHuman->mslLifePoints = 100;
    mSoldier.HandleLostDetectable(&body);
    EXPECT_TRUE(Take(mSoldier).empty());

    mPC.PlaceAt(KWGeoPoint2D(30.0f, 40.0f));
    mSoldier.HandleHearedEnemy(&mPC);
    ASSERT_EQ(mSoldier.GetBrain().mqStimuli.size(), 1u);
    // A copy of the whole stimulus, since the checks need the noise inside it and not just the
    // code that Take returns.
    const RZstimulus heard = mSoldier.GetBrain().mqStimuli.front();
    EXPECT_EQ(heard.mulCode, RZStimulus::kHear);
    EXPECT_TRUE(heard.mbNoise);
    EXPECT_EQ(heard.mNoise.mulType, RZNoiseKind::kHuman);
    // The source is left null although the soldier was handed the PC: the brain learns the
    // position (30, 40), not the person.
    EXPECT_EQ(heard.mNoise.mpSource, nullptr);
    EXPECT_FLOAT_EQ(heard.mNoise.mLocation.x, 30.0f);
    // The same call on a civilian queues nothing.
    mCivilian.HandleHearedEnemy(&mPC);
    EXPECT_TRUE(Take(mCivilian).empty());
}

// When a command ends, its owner is told through a card, and the brain gets a stimulus chosen by
// command and end state.
TEST_F(NPCInteraction, CondolenceForTheLastRealAction)
{
    struct Case
    {
        RZcommand command;
        RZsequenceState state;
        std::vector<uint32_t> vecStimuli;
    };
    const std::vector<uint32_t> none;
    const std::vector<uint32_t> done{RZStimulus::kDone};
    const std::vector<uint32_t> impossible{RZStimulus::kImpossible};
    // The same end can mean different things by command. Command 20 stopped counts as kDone, 59
    // stopped as kImpossible and 35 stopped as nothing; a refused 20 is kImpossible, a refused 25
    // is silent.
    const std::vector<Case> cases{
        {20, kDone, done},          {20, kStopped, done},       {20, kRefused, impossible}, {118, kDone, done},
        {25, kDone, done},          {25, kRefused, none},       {32, kDone, {RZStimulus::kReachPoint}},
        {42, kRefused, {RZStimulus::kCouldNotReachPoint}},      {35, kStopped, none},       {49, kDone, done},
        {59, kStopped, impossible}, {3, kDone, none},           {15, kRefused, none}};
    for (const Case& c : cases)
    {
        RZSequenceElement* pElement = Own(new RZSequenceElement(1, c.command, &mSoldier));
        // The state is written directly, so the card is judged by command and state without the
        // command having been carried out.
        pElement->mulState = c.state;
        mSoldier.SendCondolationCard(pElement);
        EXPECT_EQ(Take(mSoldier), c.vecStimuli) << c.command << " " << c.state;
    }

    // Talk ends whatever its state.
    mSoldier.mpTalkingPC = &mPC;
    RZSequenceElement* pTalk = Own(new RZSequenceElement(1, 15, &mSoldier));
    // The table shows that a refused command 15 queues no stimulus. It must still clear
    // mpTalkingPC, or the soldier would stay bound to its talker.
    pTalk->mulState = kRefused;
    mSoldier.SendCondolationCard(pTalk);
    EXPECT_EQ(mSoldier.mpTalkingPC, nullptr);
}

// Two separate reasons for silence: a halted brain, and a sequence that still has something real
// to do after the ended element.
TEST_F(NPCInteraction, NoCondolenceWhileHaltedOrWithRealActionsAhead)
{
    RZSequenceElement* pMove = Own(new RZSequenceElement(1, 32, &mSoldier));
    pMove->mulState = kRefused;
    mSoldier.GetBrain().mubHalt = 1;
    mSoldier.SendCondolationCard(pMove);
    EXPECT_TRUE(Take(mSoldier).empty());
    // The halt is lifted again, so that the silence at the end of the test can come only from the
    // elements that follow.
    mSoldier.GetBrain().mubHalt = 0;

    // Waits (2) and 25s behind it leave it the last real action; a turn does not.
    RZSequenceElement wait(2, 2, &mSoldier);
    RZSequenceElement speak(3, 25, &mSoldier);
    RZSequenceElement turn(4, 20, &mSoldier);
    // The chain is linked by hand: move, wait, speak, and later turn. The last three are locals.
    pMove->mpNextElement = &wait;
    wait.mpNextElement = &speak;
    EXPECT_TRUE(mSoldier.IsLastRealAction(pMove));
    speak.mpNextElement = &turn;
    // The turn is the fourth in the chain, so the search has to walk past both the wait and the
    // speak instead of looking at the direct successor only.
    EXPECT_FALSE(mSoldier.IsLastRealAction(pMove));
    mSoldier.SendCondolationCard(pMove);
    EXPECT_TRUE(Take(mSoldier).empty());
    // Cut off the local elements before they go out of scope, as the move lives on and would point
    // at them.
    pMove->mpNextElement = nullptr;
}

// A refused move compares the recorded busy state with the actual one and corrects it before the
// stimulus is queued. Both directions are tried on the same element, whose state stays kRefused.
TEST_F(NPCInteraction, ARefusedMoveFixesTheBusyStateFirst)
{
    RecordingBrain& brain = BrainOf(mSoldier);
    RZSequenceElement* pMove = Own(new RZSequenceElement(1, 35, &mSoldier));
    pMove->mulState = kRefused;
    // Busy but free now: freed.
    mSoldier.NonScriptLockAI(2);
    mSoldier.SendCondolationCard(pMove);
    EXPECT_EQ(brain.mubLock, 0u);
    EXPECT_EQ(brain.mubBusy, 0u);
    // Not busy but too busy now: locked busy.
    mSoldier.GetSprite()->mulCurrentAnimation = 412;
    mSoldier.SendCondolationCard(pMove);
    EXPECT_EQ(brain.mubLock, 2u);
    EXPECT_EQ(brain.mubBusy, 1u);
    // Correcting the busy state does not replace the report: each of the two cards still queues
    // its stimulus.
    EXPECT_EQ(Take(mSoldier), (std::vector<uint32_t>{RZStimulus::kCouldNotReachPoint, RZStimulus::kCouldNotReachPoint}));
}

// Experience is granted in each row; only the friends' comment depends on the victim's brain state
// and the yellow alert count.
TEST_F(NPCInteraction, KnockingOutAnUnawareSoldierGrantsExperienceAndAComment)
{
    // A PC that writes down the experience and the comments it is given instead of acting on them.
    class Club : public human_test::PC
    {
    public:
        void AddExperience(RZtypeSkillHuman skill, int32_t slAmount) override
        {
            mvecExperience.push_back({skill, slAmount});
        }
        void FriendsGiveComments(bool b) override { mvecComments.push_back(b); }
        std::vector<std::pair<RZtypeSkillHuman, int32_t>> mvecExperience;
        std::vector<bool> mvecComments;
    };
    RZProfileObject& profile = mProfiles.Object(RZObjectType::kClub, 1);
    // The club's profile, not the attacker, decides what is learned: skill 2 and 15 points must
    // arrive unchanged at the PC.
    profile.meSkill = 2;
    profile.mslExperience = 15;
    human_test::Object club(&profile);
    struct Case
    {
        uint32_t ulState;
        uint32_t ulSubstate;
        uint16_t uwYellow;
        bool bComment;
    };
    // State 1 earns a comment, and so does state 3 with substate 65 but not with 61. The last row
    // repeats the first with one yellow alert, which alone silences the comment.
    for (const Case& c : {Case{1, 0, 0, true}, Case{3, 65, 0, true}, Case{3, 61, 0, false}, Case{1, 0, 1, false}})
    {
        // New actors per row: the soldier of the row before is unconscious, and the recorded lists
        // must start empty for the counts to hold.
        Club pc;
        pc.GiveState();
        NPC soldier;
        soldier.GiveState();
        soldier.GetBrain().mulState = c.ulState;
        soldier.GetBrain().mulSubstate = c.ulSubstate;
        RZElementsArtificialIntelligence::muwYellowAlertSoldiers = c.uwYellow;
        // The first amount is 0, so the knock-out comes from the second alone. The brain state and
        // the alert count are set beforehand because the comment is decided during this call.
        soldier.Hurt(0, 1000, &pc, &club);
        ASSERT_TRUE(soldier.IsUnconscious());
        EXPECT_EQ(BrainOf(soldier).mvecAlerts, std::vector<uint32_t>{0});
        EXPECT_EQ(soldier.Queued(), std::vector<uint32_t>{RZStimulus::kLoseConsciousness});
        EXPECT_TRUE(soldier.mbHurtByPC);
        ASSERT_EQ(pc.mvecExperience.size(), 1u);
        EXPECT_EQ(pc.mvecExperience[0].first, 2u);
        EXPECT_EQ(pc.mvecExperience[0].second, 15);
        EXPECT_EQ(pc.mvecComments.size(), c.bComment ? 1u : 0u) << c.ulState << " " << c.ulSubstate;
    }
}

// The two amounts of Hurt are told apart: the first, 10, queues kHurt; the second, 1, queues
// kGotHit. Neither is enough to knock the soldier out.
TEST_F(NPCInteraction, AHurtThatLeavesItStandingIsHurtOrGotHit)
{
    mSoldier.Hurt(10, 0, &mPC, nullptr);
    mSoldier.Hurt(0, 1, &mPC, nullptr);
    EXPECT_EQ(mSoldier.Queued(), (std::vector<uint32_t>{RZStimulus::kHurt, RZStimulus::kGotHit}));
    // The queue is read without Take above, so that the front stimulus is still there and can be
    // asked for its attacker.
    EXPECT_EQ(mSoldier.GetBrain().mqStimuli.front().mpElement, &mPC);
    // A PC as attacker does not set this flag by itself; in these tests it is set by a knock-out
    // and by a killing.
    EXPECT_FALSE(mSoldier.mbHurtByPC);
}

TEST_F(NPCInteraction, WakingInSubstateTwoOrThreeIsFitAgain)
{
    for (const uint32_t ulSubstate : {2u, 3u, 4u})
    {
        NPC npc;
        npc.GiveState();
        // Neither attacker nor weapon is given, which Hurt has to accept.
        npc.Hurt(0, 1000, nullptr, nullptr);
        ASSERT_TRUE(npc.IsUnconscious());
        npc.GetBrain().mqStimuli.clear();
        // Set after the knock-out and before the healing, as the substate at the moment of waking
        // decides whether the brain is told.
        npc.GetBrain().mulSubstate = ulSubstate;
        // Healing by nothing leaves the NPC unconscious and must not be taken for waking.
        npc.Heal(0, 0, nullptr);
        EXPECT_TRUE(npc.Queued().empty());
        // The large second amount wakes the NPC. Substates 2 and 3 then queue one stimulus,
        // substate 4 none.
        npc.Heal(0, 100000, nullptr);
        EXPECT_EQ(npc.Queued().size(), ulSubstate == 4 ? 0u : 1u) << ulSubstate;
    }
}

TEST_F(NPCInteraction, DeathIsACrimeAndEndsTheBrain)
{
    // Gives the soldier a crime to remember, so that the count of 0 after its death shows the
    // memory was emptied. It does not add to the world's list, which holds just the killing
    // afterwards.
    mSoldier.MakeWitness(&mPC, nullptr, 1, 0);
    mSoldier.Kill(&mPC, nullptr);
    ASSERT_EQ(mWorld.mvecCrimes.size(), 1u);
    EXPECT_EQ(mWorld.mvecCrimes[0].mpOffender, &mPC);
    EXPECT_EQ(mWorld.mvecCrimes[0].mpVictim, &mSoldier);
    EXPECT_EQ(mWorld.mvecCrimes[0].mulKind, 2u);
    EXPECT_EQ(BrainOf(mSoldier).mvecAlerts, std::vector<uint32_t>{0});
    // The brain ends in state 0 with substate 1, whatever it was doing before.
    EXPECT_EQ(mSoldier.GetAIState(), 0u);
    EXPECT_EQ(mSoldier.GetAISubstate(), 1u);
    EXPECT_TRUE(mSoldier.mbHurtByPC);
    EXPECT_EQ(mSoldier.GetNumberOfCrimes(), 0u);
    EXPECT_EQ(mSoldier.mulComments, 0u);
    // Killed by no human: no crime.
    mCivilian.Kill(nullptr, nullptr);
    EXPECT_EQ(mWorld.mvecCrimes.size(), 1u);
}

// The remark depends on the kind of NPC and on whether it is dead; the flags, the variant and the
// noise are the same for the four rows.
TEST_F(NPCInteraction, OuchByKindAndLife)
{
    struct Case
    {
        NPC* pNPC;
        bool bDead;
        uint32_t ulRemark;
    };
    for (const Case& c : {Case{&mCivilian, false, 24}, Case{&mCivilian, true, 26}, Case{&mSoldier, false, 18},
                          Case{&mSoldier, true, 19}})
    {
        mWorld.mvecNoises.clear();
        RecordingBrain& brain = BrainOf(*c.pNPC);
        brain.mvecSaid.clear();
        // Life points of 0 are what counts as dead here; consciousness is left alone, as it has
        // its own case below.
        c.pNPC->mpStateHuman->mslLifePoints = c.bDead ? 0 : 100;
        c.pNPC->SayOuch();
        ASSERT_EQ(brain.mvecSaid.size(), 1u);
        EXPECT_EQ(brain.mvecSaid[0].mulRemark, c.ulRemark);
        EXPECT_EQ(brain.mvecSaid[0].muwFlags, 2u);
        EXPECT_EQ(brain.mvecSaid[0].mslVariant, -1);
        ASSERT_EQ(mWorld.mvecNoises.size(), 1u);
        EXPECT_EQ(mWorld.mvecNoises[0].mulType, 3u);
        EXPECT_EQ(mWorld.mvecNoises[0].mpSource, c.pNPC);
        // The cry is also a noise in the world, with the NPC as its source, so others can react to
        // it besides the player hearing it.
        EXPECT_EQ(mWorld.mvecNoises[0].muwMask, 30u);
    }
    // Unconscious: the running remark stops, nothing is said.
    mSoldier.mpStateHuman->mbUnconscious = true;
    BrainOf(mSoldier).mvecSaid.clear();
    // The first call stops the sound and sets the current remark to 29. The second finds 29 there
    // and has nothing left to stop, so the count of stopped sounds stays at 1.
    mSoldier.SayOuch();
    EXPECT_EQ(mSound.mvecStopped, std::vector<RZElementActor*>{&mSoldier});
    EXPECT_EQ(mSoldier.GetBrain().mulCurrentRemark, 29u);
    mSoldier.SayOuch();
    EXPECT_EQ(mSound.mvecStopped.size(), 1u);
    EXPECT_TRUE(BrainOf(mSoldier).mvecSaid.empty());
}

TEST_F(NPCInteraction, ARemarkEndsWhenItsSoundDoes)
{
    struct Case
    {
        NPC* pNPC;
        uint32_t ulRemark;
        uint16_t uwSound;
        bool bEnds;
    };
    // The sound number must fit the remark but need not equal it. For the soldier remark 18 ends
    // with sound 18; for the civilian remark 45 ends with sound 24, and sound 45 does not end it.
    for (const Case& c : {Case{&mSoldier, 18, 18, true}, Case{&mSoldier, 18, 17, false},
                          Case{&mCivilian, 45, 24, true}, Case{&mCivilian, 45, 45, false}})
    {
        RecordingBrain& brain = BrainOf(*c.pNPC);
        // Both brains serve two rows each, so the counter and the log are put back before each
        // call.
        brain.mulFinishedRemarks = 0;
        brain.mvecLogLines.clear();
        brain.mulCurrentRemark = c.ulRemark;
        // A value other than 0, so that it shows whether the word was reset at the end or left
        // alone for a foreign sound.
        brain.mulRemarkWord = 5;
        c.pNPC->SoundIsFinished(c.uwSound);
        EXPECT_EQ(brain.mulCurrentRemark, c.bEnds ? 29u : c.ulRemark) << c.ulRemark << " " << c.uwSound;
        EXPECT_EQ(brain.mulRemarkWord, c.bEnds ? 0u : 5u);
        EXPECT_EQ(brain.mulFinishedRemarks, c.bEnds ? 1u : 0u);
        EXPECT_EQ(brain.mvecLogLines, c.bEnds ? std::vector<uint32_t>{6} : std::vector<uint32_t>{});
    }
}

TEST_F(NPCInteraction, SpeakingSaysThePropertiesAndWaitsOnlyWithSound)
{
    struct Case
    {
        uint16_t uwFlags;
        bool bSound;
        bool bFinishAtOnce;
        RZsequenceState state;
    };
    // Waiting needs three things: flag 16, sound switched on, and a remark still running after it
    // was started. Only the third row has them, so its element stays kNew; the others are done
    // when Translate returns.
    for (const Case& c : {Case{0, true, false, kDone}, Case{16, false, false, kDone}, Case{16, true, false, kNew},
                          Case{16, true, true, kDone}})
    {
        gGlobalOptions.mbSound = c.bSound;
        RecordingBrain& brain = BrainOf(mSoldier);
        brain.mvecSaid.clear();
        brain.mbFinishAtOnce = c.bFinishAtOnce;
        RZSequenceElementGeneric* pSpeak = Generic(77, &mSoldier);
        // Property 19 carries the remark, 20 the flags and 21 the variant. The values are typed
        // explicitly, the variant as signed because it is -1.
        pSpeak->SetProperty(19, uint32_t{12});
        pSpeak->SetProperty(20, uint32_t{c.uwFlags});
        pSpeak->SetProperty(21, int32_t{-1});
        pSpeak->mulPlannedPosture = RZPosture::kStanding;
        // The element is the current one just for the length of Translate. The soldier is reused,
        // so the pointer must not carry over into the next row.
        mSoldier.mpCurrentElement = pSpeak;
        mSoldier.Translate(pSpeak, 0);
        mSoldier.mpCurrentElement = nullptr;
        ASSERT_EQ(brain.mvecSaid.size(), 1u);
        EXPECT_EQ(brain.mvecSaid[0].mulRemark, 12u);
        EXPECT_EQ(brain.mvecSaid[0].muwFlags, c.uwFlags);
        EXPECT_EQ(brain.mvecSaid[0].mslVariant, -1);
        EXPECT_EQ(pSpeak->mulState, c.state) << c.uwFlags << c.bSound << c.bFinishAtOnce;
        // Finished, it is left as it is: no wait for a sound already over.
        if (c.state == kDone)
        {
            EXPECT_EQ(pSpeak->morders.GetSize(), 0u) << c.uwFlags << c.bSound << c.bFinishAtOnce;
        }
    }
}

TEST_F(NPCInteraction, CommandsOfItsOwn)
{
    RZSequenceElement* pSpecial = Own(new RZSequenceElement(1, 74, &mSoldier));
    mSoldier.Translate(pSpecial, 0);
    ASSERT_EQ(pSpecial->morders.GetSize(), 1u);
    EXPECT_EQ(pSpecial->GetLastOrder()->mulAnimation, 420u);

    struct Case
    {
        RZcommand command;
        RZpriority preset;
        RZpriority expected;
    };
    // An undetermined priority is filled in by command: 8 for 74 and 138, 3 for 121. A priority
    // already set wins, so 121 with 5 stays 5 and 74 with 2 stays 2.
    for (const Case& c : {Case{74, kulPriorityUndetermined, 8}, Case{138, kulPriorityUndetermined, 8},
                          Case{121, kulPriorityUndetermined, 3}, Case{121, 5, 5}, Case{74, 2, 2}})
    {
        RZSequenceElement element(1, c.command, &mSoldier);
        element.mulPriority = c.preset;
        EXPECT_EQ(mSoldier.DeterminePriority(&element), c.expected) << c.command;
    }
    for (const RZcommand command : {74u, 75u, 118u})
    {
        RZSequenceElement element(1, command, &mSoldier);
        // Started at 9, a value that is not expected back, so that a result of 1 proves the call
        // wrote it.
        uint32_t ulAction = 9, ulPosture = 9, ulFinal = 9;
        mSoldier.GetTransitionFlags(&element, ulAction, ulPosture, ulFinal);
        EXPECT_EQ(ulAction, 1u);
        EXPECT_EQ(ulPosture, 1u);
    }
    mSoldier.mbFrozen = true;
    RZOrder order;
    order.mulAnimation = 420;
    // A frozen soldier answers 2 for a real order; once thawed, a null order gives 3. The second
    // check needs the flag cleared first.
    EXPECT_EQ(mSoldier.Execute(&order), 2u);
    mSoldier.mbFrozen = false;
    EXPECT_EQ(mSoldier.Execute(nullptr), 3u);
}

// These commands take effect inside ExecuteImmediately and are kDone when it returns, without any
// order being queued up for later.
TEST_F(NPCInteraction, CommandsCarriedOutAtOnce)
{
    RecordingBrain& brain = BrainOf(mSoldier);
    RZSequenceElement* pLock = Own(new RZSequenceElement(1, 125, &mSoldier));
    mSoldier.ExecuteImmediately(pLock);
    EXPECT_EQ(brain.mubScriptLock, 1u);
    EXPECT_EQ(pLock->mulState, kDone);
    // Depends on the lock just taken: the count goes from 0 to 1 and back to 0.
    RZSequenceElement* pUnlock = Own(new RZSequenceElement(1, 126, &mSoldier));
    mSoldier.ExecuteImmediately(pUnlock);
    EXPECT_EQ(brain.mubScriptLock, 0u);
    RZSequenceElement* pShow = Own(new RZSequenceElement(1, 127, &mSoldier));
    mSoldier.ExecuteImmediately(pShow);
    EXPECT_TRUE(mSoldier.mbDisplayed);
    EXPECT_EQ(pShow->mulState, kDone);

    // A talk goes to the script (without one it is reported) only with the
    // NPC's message and nobody talking yet.
    mSoldier.mulTalkMessage = 40;
    human_test::PC other;
    struct Case
    {
        uint32_t ulMessage;
        RZElementActorPC* pAlreadyTalking;
        bool bHeard;
    };
    // One condition fails per row: 41 is not the soldier's message 40, then the message fits but
    // another PC is already talking. Only the third row reaches the script.
    for (const Case& c : {Case{41, nullptr, false}, Case{40, &other, false}, Case{40, nullptr, true}})
    {
        mSoldier.mpTalkingPC = c.pAlreadyTalking;
        RZSequenceElementGeneric* pTalk = Generic(15, &mSoldier);
        pTalk->SetProperty(10, uint32_t{c.ulMessage});
        // The cast stores the PC as a plain element pointer, the form in which the property is
        // kept.
        pTalk->SetProperty(0, static_cast<RZElement*>(&mPC));
        ::testing::internal::CaptureStderr();
        mSoldier.ExecuteImmediately(pTalk);
        // No script is set up here, so the error text on stderr is the sign that the talk got as
        // far as the script. The capture is ended before the checks, to keep their own output
        // visible.
        const std::string strReport = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(pTalk->mulState, kDone);
        EXPECT_EQ(strReport.find("Can't process a send message command") != std::string::npos, c.bHeard)
            << c.ulMessage;
        // The talk's end lets the talker go, heard or not.
        EXPECT_EQ(mSoldier.mpTalkingPC, nullptr) << c.ulMessage;
    }
}

// The steps build on each other. State 6 blocks the talk unless the substate is 103, and
// unconsciousness blocks it even then.
TEST_F(NPCInteraction, WantingToTalk)
{
    EXPECT_FALSE(mSoldier.WantsToTalk());
    mSoldier.mulTalkMessage = 3;
    EXPECT_TRUE(mSoldier.WantsToTalk());
    mSoldier.GetBrain().mulState = 6;
    EXPECT_FALSE(mSoldier.WantsToTalk());
    mSoldier.GetBrain().mulSubstate = 103;
    EXPECT_TRUE(mSoldier.WantsToTalk());
    mSoldier.mpStateHuman->mbUnconscious = true;
    EXPECT_FALSE(mSoldier.WantsToTalk());
}

TEST_F(NPCInteraction, StatusIconsOfTalkLegalStatusAndCrimes)
{
    mWorld.mlistPCs.InsertLast(&mPC);
    struct Case
    {
        uint32_t ulTalk;
        uint32_t ulLegal;
        uint32_t ulPCCamp;
        uint32_t ulSide;
        bool bCrime;
        bool bUnconscious;
        uint32_t aulIcons[5];  // per entry, 0 for none; out cold, only the human's stars
    };
    // A talk message shows in entry 4, as 340 on side 0 and 270 on side 1. Legal status 2 shows
    // 284 only with the PC in camp 1. Status 3 with a crime fills entries 2 and 3 together.
    // Unconscious, the same values leave only entry 0.
    for (const Case& c : {Case{0xFFFFFFFF, 0, 0, 0, false, false, {0, 0, 0, 0, 0}},
                          Case{5, 0, 0, 0, false, false, {0, 0, 0, 0, 340}},
                          Case{5, 0, 0, 1, false, false, {0, 0, 0, 0, 270}},
                          Case{0xFFFFFFFF, 2, 1, 0, false, false, {0, 0, 284, 0, 0}},
                          Case{0xFFFFFFFF, 2, 0, 0, false, false, {0, 0, 0, 0, 0}},
                          Case{0xFFFFFFFF, 3, 0, 0, true, false, {0, 0, 285, 270, 0}},
                          Case{5, 3, 0, 0, true, true, {13, 0, 0, 0, 0}}})
    {
        // The table is static and shared by the elements, so icons of the row before would still
        // stand in it.
        for (auto& entry : RZElement::maStatusIcons)
            entry[1] = 0;
        mPC.mulCamp = c.ulPCCamp;
        mCampaign.mulSide = c.ulSide;
        mSoldier.mulTalkMessage = c.ulTalk;
        mSoldier.mulLegalStatus = c.ulLegal;
        // Crimes add up on the soldier; cleared, each row has one or none.
        mSoldier.mvecCrimes.clear();
        if (c.bCrime)
            mSoldier.MakeWitness(&mPC, nullptr, 1, 0);
        mSoldier.mpStateHuman->mbUnconscious = c.bUnconscious;
        // Starts as true and is expected to turn false as soon as one icon is set, which is why it
        // must agree with the five entries.
        bool bNothing = true;
        mSoldier.DetermineStatusIcons(bNothing);
        bool bAny = false;
        for (uint32_t ul = 0; ul < 5; ++ul)
        {
            EXPECT_EQ(RZElement::maStatusIcons[ul][1], c.aulIcons[ul]) << "entry " << ul << " legal " << c.ulLegal;
            bAny = bAny || c.aulIcons[ul] != 0;
        }
        EXPECT_EQ(bNothing, !bAny);
    }
    // The world lives longer than mPC, so its list must not keep the pointer.
    mWorld.mlistPCs.Clear();
}

TEST_F(NPCInteraction, NotFocusableForAnAction)
{
    const KWGeoPoint2D point(0.0f, 0.0f);
    human_test::Object key(&mProfiles.Object(RZObjectType::kKey));
    human_test::Object grenade(&mProfiles.Object(RZObjectType::kThrowable, 3));
    // Neither shown nor fading in.
    mSoldier.mulTalkMessage = 5;
    EXPECT_FALSE(mSoldier.IsFocusable(2, point, &mPC));
    mSoldier.SetDisplayed(true, true);
    // Displayed but inactive is refused as well, so being shown is not enough.
    mSoldier.mbActive = false;
    EXPECT_FALSE(mSoldier.IsFocusable(2, point, &mPC));
    mSoldier.mbActive = true;
    // A key, or a throwable that is no knife.
    for (human_test::Object* pHeld : {&key, &grenade})
    {
        mPC.mpHeldObject = pHeld;
        EXPECT_FALSE(mSoldier.IsFocusable(2, point, &mPC));
    }
    // Empty-handed while the selection holds guns.
    mPC.mpHeldObject = nullptr;
    // What counts here is the selection as a whole: the PC asking holds nothing, yet the guns of
    // the others rule out the talk.
    mWorld.mbGuns = true;
    EXPECT_FALSE(mSoldier.IsFocusable(2, point, &mPC));
}

TEST_F(NPCInteraction, SlowMotionImagesFadeWithTheNPC)
{
    mSoldier.SetDisplayed(true, true);
    EXPECT_EQ(mSoldier.ScaleSlowMotionAlpha(100), 100u);
    mSoldier.mubAlpha = 50;
    EXPECT_EQ(mSoldier.ScaleSlowMotionAlpha(100), 50u);
    // The alpha works as a percentage and the result is cut off, not rounded: 33 * 50 / 100 is
    // 16.5 and gives 16.
    EXPECT_EQ(mSoldier.ScaleSlowMotionAlpha(33), 16u);
}
}  // namespace
