/*
 * Feeds a soldier's brain one stimulus at a time through Think and compares what it did with what
 * is expected: the state and substate it ends in, the timers and remarks in its log, the
 * procedures it called and the commands it launched. A scene fixture places the actors and sets
 * the brain up by hand, and a recording brain notes the higher-level procedures and answers them
 * from a map. Most cases are rows of three tables run by a single parameterized test. The
 * remaining tests cover what a row can't express, such as task priorities, the queue of held
 * stimuli and two soldiers sharing one static flag. Nearly all of them follow the same order: set
 * the state, build the stimulus, call Think, then read the records.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RZGate.h"
#include "RZProfile.h"
#include "RZSectorMotion.h"
#include "SoldierTestSupport.h"

namespace
{
using soldier_test::RecordingSoldierBrain;
using Names = std::vector<std::string>;
using Values = std::vector<uint32_t>;

constexpr RZsubstate k114 = static_cast<RZsubstate>(114);
constexpr RZsubstate k115 = static_cast<RZsubstate>(115);

// Common scene for all the tests here. The brain under test belongs to mSoldier; the other actors
// serve as targets, bodies, callers or partners. mBrain is taken from mSoldier, so mSoldier has to
// stay declared before it.
class ThinkScene : public soldier_test::RecordingSoldierSuite
{
protected:
    // The distances matter to some rows. From the soldier at (100, 100) the PC is about 107.7
    // away, the civilian 72.1 and the friend 56.6, so a row that wants a far body names the PC and
    // one that wants a near body names the friend.
    ThinkScene()
        : mSoldier(MakeSoldier({100.0f, 100.0f})),
          mPC(MakePC({200.0f, 140.0f})),
          mCivilian(MakeCivilian({60.0f, 160.0f})),
          mFriend(MakeSoldier({140.0f, 60.0f})),
          mBrain(R(mSoldier))
    {
        // A row without a setup that changes the attitude runs as zealous, which is why the
        // "Zealous" rows need no attitude of their own.
        mBrain.mAttitude = ATTITUDE_ZEALOUS;
        // In these tests this pointer plays the part of the current target: NoTarget clears it and
        // TargetCivilian turns it to the civilian.
        mBrain.mpSurrenderedTo = &mPC;
        // Deliberately not where the PC stands, (200, 140). The charging rows depend on it: with
        // this default the target counts as moved, and TargetStill has to overwrite it to get the
        // other branch.
        mBrain.mAlertLocation = RZLocation({180.0f, 180.0f}, 0, mPatrol.Sector(0));
    }

    // The soldier in that state, its timer disarmed, nothing logged yet.
    void Put(uint32_t ulState, uint32_t ulSubstate)
    {
        // Writes the fields directly, so no transition code runs. mvecCalls is not cleared here; a
        // test that checks the calls of a second Think has to clear it itself.
        mBrain.mCurrentState = ulState;
        mBrain.mCurrentSubstate = ulSubstate;
        // Kept equal to the current substate, so that a test which wants a running timer has just
        // mbTimerArmed left to set.
        mBrain.mTimerSubstate = ulSubstate;
        mBrain.mbTimerArmed = false;
        mBrain.mlistLogLines.Clear();
    }
    // Builds a stimulus about a human. The payload kind and the matching mInfo member are set as a
    // pair; setups that turn the stimulus into a noise, target or object change both.
    RZStimulus About(RZstimulusType type, RZElementActorHuman* pHuman)
    {
        RZStimulus stimulus;
        stimulus.mType = type;
        stimulus.mulPayloadKind = RZPayloadKind::kHuman;
        stimulus.mInfo.mpHuman = pHuman;
        return stimulus;
    }
    // Collects the values of one kind of log line in the order they were logged. The result is
    // empty if there are none, so comparing it with {} asserts that nothing of that kind happened.
    Values Logged(RZlogLineType kind) const
    {
        Values vec;
        for (int32_t sl = 0; sl < mBrain.mlistLogLines.Size(); ++sl)
            if (mBrain.mlistLogLines.Get(sl).mKind == kind)
                vec.push_back(mBrain.mlistLogLines.Get(sl).mulValue);
        return vec;
    }
    // Reduces the held stimuli to their type codes, front of the queue first. An entry with a
    // record takes its type from there; one without, such as those the script tests push by hand,
    // gives its bare mulCode.
    std::vector<uint32_t> Queued() const
    {
        std::vector<uint32_t> vec;
        for (const RZstimulus& queued : mBrain.mlistStimuli)
            vec.push_back(queued.mRecord ? static_cast<uint32_t>(queued.mRecord->mType) : queued.mulCode);
        return vec;
    }
    // Tells whether the command is among the launched elements. It ignores how often it was
    // launched and what else was, so a test that needs the exact list reads LaunchedElements
    // itself.
    bool Launched(RZcommand command)
    {
        for (const duty_test::Launched& l : LaunchedElements())
            if (l.mulCommand == command)
                return true;
        return false;
    }

    soldier_test::Soldier& mSoldier;
    soldier_test::PC& mPC;
    soldier_test::Civilian& mCivilian;
    // Also a soldier with a brain of its own, reached with R(mFriend). The constructor prepares
    // mBrain alone, so a test using the friend's brain must set its state and target first.
    soldier_test::Soldier& mFriend;
    RecordingSoldierBrain& mBrain;
};

// ---- The rows ----------------------------------------------------------------------

class ThinkRows;

// One case: the starting point, the stimulus and everything expected afterwards. The three vectors
// are compared whole and in order, so an empty one is a real expectation that nothing was
// recorded. ThinkRows is declared ahead because the setup pointer takes it, while ThinkRows itself
// needs the complete Row as its parameter type.
struct Row
{
    // Becomes the last part of the test's name, so it must be unique within its table and made of
    // letters, digits and underscores.
    const char* pszName;
    uint32_t ulState;
    uint32_t ulSubstate;
    RZstimulusType type;
    // Sets the scene and the stimulus up; null: the stimulus names the PC.
    void (*pfnSetup)(ThinkRows&, RecordingSoldierBrain&, RZStimulus&);
    uint32_t ulStateAfter;
    uint32_t ulSubstateAfter;
    // The ticks of each timer launched, as logged. Two launches in one Think would need two
    // entries.
    Values vecTimers;
    // The recorded procedures in call order. A procedure that was asked and answered false is
    // listed too, as in {"KillHostagesIfAny", "SeekArea"}.
    Names vecCalls;
    Values vecRemarks = {};
    // With 0 the launched elements are not looked at, so such a row does not prove that no command
    // went out.
    RZcommand ulCommand = 0;  // a command that must have been launched, 0 none
};

// Fixture for the table rows. The setups are free functions and can't reach the protected members
// of ThinkScene, hence the public accessors and members.
class ThinkRows : public ThinkScene, public ::testing::WithParamInterface<Row>
{
public:
    // ArmedPC makes the PC point at mObject, a member of this fixture. Members are destroyed
    // before the base class, so without this reset the PC would be left with a dangling pointer
    // while the base is torn down.
    ~ThinkRows() override { mPC.mpHeldObject = nullptr; }
    RZStimulus& Stimulus() { return mStimulus; }
    soldier_test::PC& ThePC() { return mPC; }
    soldier_test::Civilian& TheCivilian() { return mCivilian; }
    soldier_test::Soldier& TheFriend() { return mFriend; }
    // Forwards to Place, which the setup functions can't call themselves.
    void Move(RZElementActorHuman& human, const KWGeoPoint2D& point) { Place(human, point); }
    RZStimulus mStimulus;
    brain_test::ScriptedRandom mRandom{{3, 3, 3}};
    RZElementTarget mAquarium;
    RZProfileObject mGun;
    // One object for several parts: the PC's gun in ArmedPC, the grenade in Grenade and the thing
    // to pick up in ObjectThere. A setup that combined two of these would have them share its
    // state.
    human_test::Object mObject{nullptr};
};

using S = ThinkRows;
using B = RecordingSoldierBrain;

// Makes the recording brain answer true when the named procedure is called. The key must be
// spelled as in the expected calls. Without it the rows follow the refused path: Runner alone goes
// on from RunToLookForHelp to SeekArea, RunnerAccepted stops there.
void Answer(B& b, const char* pszName) { b.mmapAnswers[pszName] = true; }
void NoTarget(S&, B& b, RZStimulus&) { b.mpSurrenderedTo = nullptr; }
// Turns the stimulus made by About into a noise of the given kind. The kind decides the outcome in
// cover: at 4/83 an explosion (4) starts a timer of 30, a shot (0) starts none.
void Noise(RZStimulus& s, RZnoiseType kind)
{
    s.mulPayloadKind = RZPayloadKind::kNoise;
    s.mInfo.mNoise.mulType = kind;
}
void Explosion(S&, B&, RZStimulus& s) { Noise(s, 4); }
void Shot(S&, B&, RZStimulus& s) { Noise(s, 0); }
// Leaves the payload kind at human but takes the human away. The row for it expects a hit with no
// known source to change nothing.
void NoHuman(S&, B&, RZStimulus& s) { s.mInfo.mpHuman = nullptr; }
void AboutCivilian(S& t, B&, RZStimulus& s) { s.mInfo.mpHuman = &t.TheCivilian(); }
void AboutCivilianQuick(S& t, B& b, RZStimulus& s)
{
    AboutCivilian(t, b, s);
    // The row using this expects a timer of 10 where the plain AboutCivilian row expects 0. Those
    // two rows also start from different states, 3/40 and 1/14, so changing either start needs a
    // look at both.
    b.mpOwner->mpStateHuman->maslSkills[4] = 31;
}
void Aquarium(S& t, B&, RZStimulus& s)
{
    s.mulPayloadKind = RZPayloadKind::kTarget;
    s.mInfo.mpTarget = &t.mAquarium;
}
// The PC holds an active object whose profile says gun. A view of him then expects
// UpdateOpinionAboutHuman first, even at 4/62, where the view of an unarmed PC expects no call.
void ArmedPC(S& t, B&, RZStimulus&)
{
    t.mGun.meType = RZObjectType::kGun;
    t.mObject.mpProfile = &t.mGun;
    t.mObject.mbActive = true;
    t.ThePC().mpHeldObject = &t.mObject;
}
// Makes the object visible and points the brain at it, the condition under which reaching the spot
// launches command 57. Without this setup the same rows give up and return to duty or to battle.
void ObjectThere(S& t, B& b, RZStimulus&)
{
    t.mObject.SetVisible(true);
    b.mpDutyClearedElement = &t.mObject;
}
// The object is as visible as before but has a holder now, and the row expects the soldier to
// return to duty instead of reaching for it.
void ObjectHeld(S& t, B& b, RZStimulus& s)
{
    ObjectThere(t, b, s);
    t.mObject.mpHolder = &t.ThePC();
}
// Target and stimulus name the same civilian. On EVENT_VIEW_CIVILIAN_TO_KILL at 4/62 the attack is
// then not started again, while a civilian who isn't the target yet gets AttackCivilian.
void TargetCivilian(S& t, B& b, RZStimulus& s)
{
    b.mpSurrenderedTo = &t.TheCivilian();
    s.mInfo.mpHuman = &t.TheCivilian();
}
void Coward(S&, B& b, RZStimulus&) { b.mAttitude = ATTITUDE_COWARD; }
void Runner(S&, B& b, RZStimulus&) { b.mAttitude = ATTITUDE_RUN_FOR_HELP; }
void RunnerAccepted(S&, B& b, RZStimulus&)
{
    b.mAttitude = ATTITUDE_RUN_FOR_HELP;
    Answer(b, "RunToLookForHelp");
}
void Guard(S&, B& b, RZStimulus&) { b.mAttitude = ATTITUDE_GUARD; }
void Hostages(S&, B& b, RZStimulus&) { Answer(b, "KillHostagesIfAny"); }
void OtherBody(S&, B& b, RZStimulus&) { Answer(b, "ExamineOtherBodies"); }
void Refills(S&, B& b, RZStimulus&) { Answer(b, "RefillInventoryWithNearbyObjects"); }
void Blocked(S&, B& b, RZStimulus&) { Answer(b, "IsSomeoneInFrontOfMeOnCornice"); }
void Joins(S&, B& b, RZStimulus& s)
{
    Answer(b, "CallAlert");
    s.mulPayloadKind = RZPayloadKind::kHint;
}
void Hint(S& t, B&, RZStimulus& s)
{
    s.mulPayloadKind = RZPayloadKind::kHint;
    s.mInfo.mHint.mpCaller = &t.TheFriend();
}
// mpSubclassElementB is the body that the 3/42 and 3/43 rows react to.
void BodyFriend(S& t, B& b, RZStimulus&) { b.mpSubclassElementB = &t.TheFriend(); }
void BodyFriendHostages(S& t, B& b, RZStimulus& s)
{
    BodyFriend(t, b, s);
    Hostages(t, b, s);
}
// A guard with the body about 107.7 away. He is expected to speak remark 14 and return to duty,
// whereas in BodyNear, with the body 56.6 away, he runs to examine it.
void BodyFar(S& t, B& b, RZStimulus&)
{
    b.mAttitude = ATTITUDE_GUARD;
    b.mpSubclassElementB = &t.ThePC();
}
void BodyFarWhileAsking(S& t, B& b, RZStimulus& s)
{
    BodyFar(t, b, s);
    // With this remark already current, remark 14 is not started; the row expects a timer of 10
    // and an unchanged substate, so the soldier waits and tries again later.
    b.mCurrentRemark = 11;
}
void BodyNear(S& t, B& b, RZStimulus&)
{
    b.mAttitude = ATTITUDE_GUARD;
    b.mpSubclassElementB = &t.TheFriend();
}
void TargetIsSoldier(S& t, B& b, RZStimulus&) { b.mpSurrenderedTo = &t.TheFriend(); }
void Bored(S&, B& b, RZStimulus&) { Answer(b, "DefaultBoredStandardProcedure"); }
void BodyUnconscious(S& t, B& b, RZStimulus& s)
{
    BodyFriend(t, b, s);
    // An unconscious body keeps the soldier at 3/43 with a new timer of 10; with BodyFriend alone
    // the same timer event sends him back to duty.
    t.TheFriend().mpStateHuman->mbUnconscious = true;
}
// Moves the target to 10 units from the soldier. The reaction timer expected is then 1, against 10
// in the row whose target is the PC at 107.7.
void TargetNear(S& t, B& b, RZStimulus& s)
{
    TargetIsSoldier(t, b, s);
    t.Move(t.TheFriend(), {110.0f, 100.0f});
}
// With the target in camp 1, finishing the loading is followed by a pause of 50; with the PC's
// camp left as made, BattleDecisions comes at once.
void PCOfCamp1(S& t, B&, RZStimulus&) { t.ThePC().mulCamp = 1; }
void Grenade(S& t, B&, RZStimulus& s)
{
    s.mulPayloadKind = RZPayloadKind::kObject;
    s.mInfo.mpObject = &t.mObject;
}
void SaidDead(S&, B& b, RZStimulus&) { b.mbSaidHeIsDead = 1; }
void Vengeful(S&, B& b, RZStimulus&) { b.mAttitude = ATTITUDE_VENGEFUL; }
// Supplies the target that the recorded GetNewPrimaryTarget comes up with. The rows show both
// outcomes: with it a hesitating soldier goes to 4/78, without it he returns to duty.
void NewTarget(S& t, B& b, RZStimulus&) { b.mpNewTarget = &t.ThePC(); }
// The new target is in posture 6, and the arresting soldier keeps waiting with another timer of
// 10. In the same row with NewTarget alone he speaks remark 9 and goes to battle.
void NewTargetHandsUp(S& t, B& b, RZStimulus&)
{
    b.mpNewTarget = &t.ThePC();
    t.ThePC().GetSprite()->mePosture = 6;
}
// Puts the alert location exactly where the PC is, so the charge finds its target unmoved and
// merely renews its timer instead of calling AttackEnemyWithClub.
void TargetStill(S& t, B& b, RZStimulus&) { b.mAlertLocation = RZArtificialIntelligence::Position(&t.ThePC(), false); }
void NoPanicRuns(S&, B& b, RZStimulus&)
{
    b.mubPanicRunsLeft = 0;
    b.muwPanicMark = 7;
}

// Stimuli that come from outside: sights, noises, hits, calls and warnings. The columns follow
// Row. HearExplosionGrenadeReaction, for example, starts at 4/81, hears an explosion and must end
// at 4/83 with one timer of 30, no recorded call, no remark and command 46 launched. Many rows
// repeat an event from several states, because the state decides whether it is handled or ignored:
// a view calls EventView from 1 and 3 but nothing from 0, 4 and 6.
const Row kaAlerting[] = {
    {"ViewDefault", 1, 14, EVENT_VIEW, nullptr, 1, 14, {}, {"EventView"}},
    {"ViewSeeking", 3, 40, EVENT_VIEW, nullptr, 3, 40, {}, {"EventView"}},
    {"ViewAttacking", 4, 62, EVENT_VIEW, nullptr, 4, 62, {}, {}},
    {"ViewSleeping", 0, 4, EVENT_VIEW, nullptr, 0, 4, {}, {}},
    {"ViewFleeing", 6, 101, EVENT_VIEW, nullptr, 6, 101, {}, {}},
    {"HearDefault", 1, 14, EVENT_HEAR, Shot, 1, 14, {}, {"EventHear"}},
    {"HearSleeping", 0, 4, EVENT_HEAR, Shot, 0, 4, {}, {"EventHear"}},
    {"HearSurrounding", 3, 56, EVENT_HEAR, Shot, 3, 56, {}, {}},
    {"HearExplosionGrenadeReaction", 4, 81, EVENT_HEAR, Explosion, 4, 83, {30}, {}, {}, 46},
    {"HearExplosionGrenadeRunning", 4, 82, EVENT_HEAR, Explosion, 4, 83, {30}, {}, {}, 46},
    {"HearExplosionCovering", 4, 83, EVENT_HEAR, Explosion, 4, 83, {30}, {}},
    {"HearShotCovering", 4, 83, EVENT_HEAR, Shot, 4, 83, {}, {}},
    {"HearExplosionShooting", 4, 62, EVENT_HEAR, Explosion, 4, 62, {}, {}},
    {"HurtDefault", 1, 14, EVENT_HURT, nullptr, 2, 25, {50}, {}, {}, 39},
    {"GotHitWondering", 2, 26, EVENT_GOTHIT, nullptr, 2, 25, {50}, {}},
    {"GotHitNoHuman", 1, 14, EVENT_GOTHIT, NoHuman, 1, 14, {}, {}},
    {"HurtShooting", 4, 62, EVENT_HURT, nullptr, 4, 114, {20}, {}},
    {"GotHitClubbing", 4, 69, EVENT_GOTHIT, nullptr, 4, 114, {20}, {}},
    {"GotHitCovering", 4, 72, EVENT_GOTHIT, nullptr, 4, 72, {}, {}},
    {"SeesBodySeeking", 3, 40, EVENT_SEESBODY, nullptr, 3, 40, {}, {"EventSeesBody"}},
    {"SeesBodyAttacking", 4, 62, EVENT_SEESBODY, nullptr, 4, 62, {}, {}},
    {"SeesObjectAttacking", 4, 62, EVENT_SEESOBJECT, nullptr, 4, 62, {}, {"EventSeesObject"}},
    {"FriendInTroubleWondering", 2, 25, EVENT_SEESFRIENDINTROUBLE, nullptr, 2, 25, {}, {"EventSeesFriendInTrouble"}},
    {"FriendInTroubleSeeking", 3, 40, EVENT_SEESFRIENDINTROUBLE, nullptr, 3, 40, {}, {}},
    {"CallAlertDefault", 1, 14, CALL_ALERT, Joins, 1, 14, {}, {"CallAlert"}},
    {"CallAlertSeeking", 3, 40, CALL_ALERT, Joins, 3, 40, {}, {}},
    {"LookThereAttacking", 4, 62, CALL_LOOKTHERE, Hint, 4, 62, {}, {"CallLookThere"}},
    {"RisesWeaponDefault", 1, 14, EVENT_ENEMY_RISES_WEAPON, nullptr, 1, 14, {}, {"UpdateOpinionAboutHuman", "EventView"}},
    {"RisesWeaponAttacking", 4, 62, EVENT_ENEMY_RISES_WEAPON, nullptr, 4, 62, {}, {"UpdateOpinionAboutHuman"}},
    {"GrenadeWarning", 1, 14, CALL_GRENADE, Grenade, 4, 81, {3}, {}},
    {"GrenadeWarningAttacking", 4, 62, CALL_GRENADE, Grenade, 4, 81, {3}, {}},
    {"CorniceAlert", 4, 62, EVENT_CORNICE_PROXIMITY_ALERT, nullptr, 2, 36, {100}, {}},
    {"CivilianToKillSeeking", 3, 40, EVENT_VIEW_CIVILIAN_TO_KILL, AboutCivilianQuick, 4, 89, {10}, {}, {0}, 39},
    {"CivilianToKillDefault", 1, 14, EVENT_VIEW_CIVILIAN_TO_KILL, AboutCivilian, 4, 89, {0}, {}, {0}},
    {"CivilianToKillAttacking", 4, 62, EVENT_VIEW_CIVILIAN_TO_KILL, AboutCivilian, 4, 62, {}, {"AttackCivilian"}},
    {"CivilianToKillTargetCivilian", 4, 62, EVENT_VIEW_CIVILIAN_TO_KILL, TargetCivilian, 4, 62, {}, {}},
    {"CivilianToKillSleeping", 0, 4, EVENT_VIEW_CIVILIAN_TO_KILL, AboutCivilian, 0, 4, {}, {}},
    {"AquariumWondering", 2, 25, EVENT_SEES_BROKEN_AQUARIUM, Aquarium, 2, 25, {}, {"EventSeesBrokenAquarium"}},
    {"AquariumSleeping", 0, 4, EVENT_SEES_BROKEN_AQUARIUM, Aquarium, 0, 4, {}, {"EventSeesBrokenAquarium"}},
    {"AquariumSeeking", 3, 40, EVENT_SEES_BROKEN_AQUARIUM, Aquarium, 3, 40, {}, {}},
    {"ViewArmedDefault", 1, 14, EVENT_VIEW, ArmedPC, 1, 14, {}, {"UpdateOpinionAboutHuman", "EventView"}},
    {"ViewArmedAttacking", 4, 62, EVENT_VIEW, ArmedPC, 4, 62, {}, {"UpdateOpinionAboutHuman"}},
    {"Stop", 1, 14, EVENT_STOP, nullptr, 1, 14, {}, {}},
};

// Orders that failed, recovery, and enemies lost from view. From the fighting substates listed,
// EVENT_IMPOSSIBLE leads to 4/114 with a timer of 5, after which the After114 row in the next
// table goes to BattleDecisions. At 114 itself a further failure starts no new timer. The
// out-of-view rows keep the PC off any cornice and 107.7 away, so they take the plain search; the
// other cases are in the LostEnemy tests.
const Row kaUnexpected[] = {
    {"CouldntReachBody", 3, 43, EVENT_COULDNT_REACHPOINT, nullptr, 3, 43, {}, {"ExamineOtherBodies", "SeekArea"}},
    {"CouldntReachBodyOther", 3, 43, EVENT_COULDNT_REACHPOINT, OtherBody, 3, 43, {}, {"ExamineOtherBodies"}},
    {"CouldntReachSeekPoint", 3, 40, EVENT_COULDNT_REACHPOINT, nullptr, 3, 40, {}, {"SeekNextPoint"}},
    {"CouldntReachWondering", 2, 26, EVENT_COULDNT_REACHPOINT, nullptr, 2, 26, {}, {"ReturnToDuty"}},
    {"CouldntReachSeeking", 3, 52, EVENT_COULDNT_REACHPOINT, nullptr, 3, 52, {}, {"SeekArea"}},
    {"CouldntReachAttacking", 4, 80, EVENT_COULDNT_REACHPOINT, nullptr, 4, 80, {}, {"BattleDecisions"}},
    {"CouldntReachSurrendering", 7, 111, EVENT_COULDNT_REACHPOINT, nullptr, 7, 111, {}, {}},
    {"ImpossibleShooting", 4, 62, EVENT_IMPOSSIBLE, nullptr, 4, 114, {5}, {}},
    {"ImpossibleLoading", 4, 64, EVENT_IMPOSSIBLE, nullptr, 4, 114, {5}, {}},
    {"ImpossibleRisingFirearm", 4, 65, EVENT_IMPOSSIBLE, nullptr, 4, 114, {5}, {}},
    {"ImpossibleRisingClub", 4, 66, EVENT_IMPOSSIBLE, nullptr, 4, 114, {5}, {}},
    {"ImpossibleHittingClub", 4, 69, EVENT_IMPOSSIBLE, nullptr, 4, 114, {5}, {}},
    {"ImpossibleFromCover", 4, 73, EVENT_IMPOSSIBLE, nullptr, 4, 114, {5}, {}},
    {"ImpossibleGrenade", 4, 77, EVENT_IMPOSSIBLE, nullptr, 4, 114, {5}, {}},
    {"Impossible114", 4, 114, EVENT_IMPOSSIBLE, nullptr, 4, 114, {}, {}},
    {"ImpossibleShowingFirearm", 1, 20, EVENT_IMPOSSIBLE, nullptr, 1, 20, {10}, {}},
    // Turned into EVENT-DONE, which the expected table answers.
    {"ImpossibleCovering", 4, 72, EVENT_IMPOSSIBLE, nullptr, 4, 72, {}, {"BattleDecisions"}},
    {"FitAgainUnconscious", 0, 2, EVENT_FITAGAIN, nullptr, 0, 4, {100}, {}, {}, 94},
    {"FitAgainFromStart", 0, 3, EVENT_FITAGAIN, nullptr, 0, 4, {100}, {}, {}, 94},
    {"FitAgainAwake", 1, 14, EVENT_FITAGAIN, nullptr, 1, 14, {}, {}},
    {"OutOfViewShooting", 4, 62, EVENT_OUTOFVIEW, nullptr, 4, 62, {}, {"ReinitializeThemList", "SeekArea"}, {10}},
    {"OutOfViewGuard", 4, 62, EVENT_OUTOFVIEW, Guard, 4, 62, {}, {"ReinitializeThemList", "BattleDecisions"}},
    {"OutOfViewRunningToCover", 4, 71, EVENT_OUTOFVIEW, nullptr, 4, 71, {}, {}},
    {"OutOfViewShootingFromCoverPause", 4, 74, EVENT_OUTOFVIEW, nullptr, 4, 74, {}, {}},
    {"OutOfViewWaitingForFriend", 4, 76, EVENT_OUTOFVIEW, nullptr, 4, 76, {}, {}},
    {"OutOfViewBetterPosition", 4, 90, EVENT_OUTOFVIEW, nullptr, 4, 90, {}, {}},
    {"OutOfViewTakingObject", 4, 92, EVENT_OUTOFVIEW, nullptr, 4, 92, {}, {}},
    {"OutOfViewLeavingCover", 4, 75, EVENT_OUTOFVIEW, Guard, 4, 75, {}, {"ReinitializeThemList", "BattleDecisions"}},
    {"OutOfViewSeeking", 3, 40, EVENT_OUTOFVIEW, nullptr, 3, 40, {}, {}},
};

// What happens when a timer runs out, an action is done or a point is reached. Rows can be read as
// chains: reaching cover at 4/82 gives 4/83 with a timer of 300, that timer gives 4/84 with 100,
// done gives 4/85, and done again calls BattleDecisions. A row ending in BattleDecisions or
// SeekArea keeps its numbers, because the recorder notes the call without carrying it out. Rows
// with the same start and different setups cover the branches of one substate.
const Row kaExpected[] = {
    {"Awakening", 0, 4, EVENT_TIMER, nullptr, 2, 26, {30}, {"RefillInventoryWithNearbyObjects"}},
    {"AwakeningRefills", 0, 4, EVENT_DONE, Refills, 0, 4, {}, {"RefillInventoryWithNearbyObjects"}},
    {"OnPostBored", 1, 12, EVENT_TIMER, Bored, 1, 12, {}, {"DefaultBoredStandardProcedure"}},
    {"ScriptDriven", 1, 15, EVENT_TIMER, nullptr, 1, 15, {}, {}},
    {"HomeSweetHome", 1, 19, EVENT_DONE, nullptr, 1, 19, {}, {}},
    {"ShowingFirearmDone", 1, 20, EVENT_DONE, nullptr, 1, 20, {}, {"ReturnToDuty"}},
    {"ShowingFirearmReach", 1, 20, EVENT_REACHPOINT, nullptr, 1, 20, {}, {}},
    {"HeardSteps", 2, 24, EVENT_TIMER, nullptr, 2, 25, {50}, {}, {}, 39},
    {"Watching", 2, 25, EVENT_TIMER, nullptr, 2, 25, {}, {"ReturnToDuty"}},
    {"Looking1", 2, 26, EVENT_TIMER, nullptr, 2, 27, {33}, {}, {}, 39},
    {"Looking2", 2, 27, EVENT_TIMER, nullptr, 2, 28, {33}, {}, {}, 39},
    {"Looking3", 2, 28, EVENT_DONE, nullptr, 2, 28, {}, {"ReturnToDuty"}},
    {"Looking3Timer", 2, 28, EVENT_TIMER, nullptr, 2, 28, {}, {}},
    {"HesitatingTarget", 2, 36, EVENT_TIMER, NewTarget, 4, 78, {}, {"ReinitializeThemList", "GetNewPrimaryTarget"}},
    {"HesitatingAlone", 2, 36, EVENT_TIMER, nullptr, 2, 36, {}, {"ReinitializeThemList", "GetNewPrimaryTarget", "ReturnToDuty"}},
    {"HeardNoiseCoward", 3, 39, EVENT_TIMER, Coward, 6, 107, {}, {}, {6, 6}},
    {"HeardNoiseRunner", 3, 39, EVENT_TIMER, RunnerAccepted, 3, 39, {}, {"RunToLookForHelp"}},
    {"HeardNoiseRunnerRefused", 3, 39, EVENT_TIMER, Runner, 3, 39, {}, {"RunToLookForHelp", "SeekArea"}},
    {"HeardNoiseHostages", 3, 39, EVENT_TIMER, Hostages, 3, 39, {}, {"KillHostagesIfAny"}},
    {"HeardNoiseZealous", 3, 39, EVENT_TIMER, nullptr, 3, 39, {}, {"KillHostagesIfAny", "SeekArea"}},
    {"HeardNoiseGuard", 3, 39, EVENT_TIMER, Guard, 3, 39, {}, {"KillHostagesIfAny", "ReturnToDuty"}},
    {"SeekPointReached", 3, 40, EVENT_REACHPOINT, nullptr, 3, 40, {}, {"WatchSeekPointDirections"}},
    {"SeekPointWatching", 3, 41, EVENT_TIMER, nullptr, 3, 41, {}, {"WatchNextDirection"}},
    {"BodyReactionHostages", 3, 42, EVENT_TIMER, BodyFriendHostages, 3, 42, {}, {"KillHostagesIfAny"}},
    {"BodyReactionCoward", 3, 42, EVENT_TIMER, [](S& t, B& b, RZStimulus& s) { BodyFriend(t, b, s), Coward(t, b, s); },
     6, 107, {}, {"KillHostagesIfAny"}, {6, 6}},
    {"BodyReactionRunner", 3, 42, EVENT_TIMER, [](S& t, B& b, RZStimulus& s) { BodyFriend(t, b, s), Runner(t, b, s); },
     3, 42, {}, {"KillHostagesIfAny", "RunToLookForHelp", "RunToExamineBody"}},
    {"BodyReactionZealous", 3, 42, EVENT_TIMER, BodyFriend, 3, 42, {}, {"KillHostagesIfAny", "RunToExamineBody"}},
    {"BodyReactionFar", 3, 42, EVENT_TIMER, BodyFar, 3, 42, {}, {"ReturnToDuty"}, {14}},
    {"BodyReactionFarAsking", 3, 42, EVENT_TIMER, BodyFarWhileAsking, 3, 42, {10}, {}},
    {"BodyReactionNear", 3, 42, EVENT_TIMER, BodyNear, 3, 42, {}, {"KillHostagesIfAny", "RunToExamineBody"}},
    {"BodyReached", 3, 43, EVENT_REACHPOINT, nullptr, 3, 43, {}, {"ExamineBody"}},
    {"BodyTimerSeen", 3, 43, EVENT_TIMER, BodyFriend, 3, 43, {}, {"ReturnToDuty"}},
    {"BodyTimerUnconscious", 3, 43, EVENT_TIMER, BodyUnconscious, 3, 43, {10}, {}},
    {"DeadBody", 3, 44, EVENT_TIMER, nullptr, 3, 44, {}, {"ExamineOtherBodies", "DeadBodyAlert"}, {13}},
    {"DeadBodySaid", 3, 44, EVENT_TIMER, SaidDead, 3, 44, {}, {"ExamineOtherBodies", "DeadBodyAlert"}},
    {"DeadBodyOther", 3, 44, EVENT_TIMER, OtherBody, 3, 44, {}, {"ExamineOtherBodies"}, {13}},
    {"DeadBodyVengeful", 3, 44, EVENT_TIMER, Vengeful, 3, 44, {}, {"ExamineOtherBodies"}, {13}},
    {"AwakeningSleeper", 3, 45, EVENT_DONE, nullptr, 3, 45, {}, {"ExamineOtherBodies", "ReturnToDuty"}},
    {"AwakeningSleeperOther", 3, 45, EVENT_TIMER, OtherBody, 3, 45, {}, {"ExamineOtherBodies"}},
    {"JustWatching", 3, 46, EVENT_TIMER, nullptr, 3, 46, {}, {"ReturnToDuty"}},
    {"AlertReaction", 3, 47, EVENT_TIMER, nullptr, 3, 47, {}, {"RunToAttackEnemiesFromAllSides"}},
    {"FriendReactionCoward", 3, 48, EVENT_TIMER, Coward, 6, 107, {}, {}, {6, 6}},
    {"FriendReactionRunner", 3, 48, EVENT_TIMER, RunnerAccepted, 3, 48, {}, {"RunToLookForHelp"}},
    {"FriendReactionRunnerRefused", 3, 48, EVENT_TIMER, Runner, 3, 48, {}, {"RunToLookForHelp", "SeekArea"}},
    {"FriendReactionZealous", 3, 48, EVENT_TIMER, nullptr, 3, 48, {}, {"SeekArea"}},
    {"FarEndReached", 3, 49, EVENT_REACHPOINT, nullptr, 3, 51, {}, {"IsSomeoneInFrontOfMeOnCornice"}},
    {"NearEndTimerBlocked", 3, 50, EVENT_TIMER, Blocked, 3, 50, {20}, {"IsSomeoneInFrontOfMeOnCornice"}},
    {"Intercepting", 3, 51, EVENT_REACHPOINT, nullptr, 3, 51, {}, {"ReturnToDuty"}},
    {"TakingObjectThere", 3, 52, EVENT_REACHPOINT, ObjectThere, 3, 52, {}, {}, {}, 57},
    {"TakingObjectGone", 3, 52, EVENT_REACHPOINT, nullptr, 3, 52, {}, {"ReturnToDuty"}},
    {"TakingObjectDone", 3, 52, EVENT_DONE, nullptr, 3, 52, {}, {"RefillInventoryWithNearbyObjects", "SeekArea"}},
    {"TakingObjectDoneMore", 3, 52, EVENT_DONE, Refills, 3, 52, {}, {"RefillInventoryWithNearbyObjects"}},
    {"AquariumReaction", 3, 53, EVENT_TIMER, nullptr, 3, 54, {}, {}},
    {"AquariumReached", 3, 54, EVENT_REACHPOINT, nullptr, 3, 55, {50}, {}, {17}},
    {"AquariumWatching", 3, 55, EVENT_TIMER, nullptr, 3, 55, {}, {"ReturnToDuty"}},
    {"SurroundingReached", 3, 56, EVENT_REACHPOINT, nullptr, 3, 56, {}, {"SeekArea"}},
    {"ReactionTurning", 4, 59, EVENT_DONE, nullptr, 4, 60, {10}, {"MakePreBattleDecisions"}},
    {"ReactionTurningNear", 4, 59, EVENT_TIMER, TargetNear, 4, 60, {1}, {"MakePreBattleDecisions"}},
    {"ReactionTime", 4, 60, EVENT_TIMER, nullptr, 4, 60, {}, {"CarryOutPreBattleDecisions"}},
    {"ReactionRunning", 4, 61, EVENT_REACHPOINT, nullptr, 4, 61, {}, {"IAmInTrouble", "BattleDecisions"}},
    {"ShootingDone", 4, 62, EVENT_DONE, nullptr, 4, 63, {10}, {}},
    {"ShootingPause", 4, 63, EVENT_TIMER, nullptr, 4, 63, {}, {"BattleDecisions"}},
    {"LoadingDonePC", 4, 64, EVENT_DONE, PCOfCamp1, 4, 64, {50}, {}},
    {"RisingDoneSoldier", 4, 65, EVENT_DONE, TargetIsSoldier, 4, 65, {}, {"BattleDecisions"}},
    {"LoadingDoneOtherPC", 4, 64, EVENT_DONE, nullptr, 4, 64, {}, {"BattleDecisions"}},
    {"LoadingTimer", 4, 64, EVENT_TIMER, nullptr, 4, 64, {}, {"BattleDecisions"}},
    {"RisingClub", 4, 66, EVENT_TIMER, nullptr, 4, 66, {}, {"BattleDecisions"}},
    {"ChargingReached", 4, 67, EVENT_REACHPOINT, nullptr, 4, 67, {}, {"AttackEnemyWithClub"}},
    {"ChargingTargetMoved", 4, 67, EVENT_TIMER, nullptr, 4, 67, {}, {"AttackEnemyWithClub"}},
    {"ChargingTargetStill", 4, 67, EVENT_TIMER, TargetStill, 4, 67, {10}, {}},
    {"GuardWaiting", 4, 68, EVENT_TIMER, nullptr, 4, 68, {}, {"AttackEnemyWithClub"}},
    {"HittingClub", 4, 69, EVENT_DONE, nullptr, 4, 69, {}, {"AttackEnemyWithClub"}},
    {"HittingFirearm", 4, 70, EVENT_DONE, nullptr, 4, 70, {}, {"BattleDecisions"}},
    {"RunningToCover", 4, 71, EVENT_REACHPOINT, nullptr, 4, 72, {}, {}, {}, 46},
    {"Covering", 4, 72, EVENT_DONE, nullptr, 4, 72, {}, {"BattleDecisions"}},
    {"ShootingFromCover", 4, 73, EVENT_DONE, nullptr, 4, 74, {10}, {}},
    {"ShootingFromCoverPause", 4, 74, EVENT_TIMER, nullptr, 4, 74, {}, {"BattleDecisions"}},
    {"LeavingCover", 4, 75, EVENT_DONE, nullptr, 4, 75, {}, {"BattleDecisions"}},
    {"WaitingForFriend", 4, 76, EVENT_TIMER, nullptr, 4, 76, {}, {"BattleDecisions"}},
    {"LaunchingGrenade", 4, 77, EVENT_DONE, nullptr, 4, 77, {}, {"BattleDecisions"}},
    {"ApproachingCornice", 4, 78, EVENT_REACHPOINT, nullptr, 4, 79, {50}, {}},
    {"WaitingCornice", 4, 79, EVENT_REACHPOINT, nullptr, 4, 79, {50}, {}},
    {"Approaching", 4, 80, EVENT_REACHPOINT, nullptr, 4, 80, {}, {"BattleDecisions"}},
    {"GrenadeReaction", 4, 81, EVENT_TIMER, nullptr, 4, 81, {}, {"GrenadeReaction"}},
    {"GrenadeRunning", 4, 82, EVENT_REACHPOINT, nullptr, 4, 83, {300}, {}, {}, 46},
    {"GrenadeCovering", 4, 83, EVENT_TIMER, nullptr, 4, 84, {100}, {}, {}, 48},
    {"GrenadeLeavingCover", 4, 84, EVENT_DONE, nullptr, 4, 85, {}, {}, {}, 39},
    {"GrenadeLeavingCoverTurn", 4, 85, EVENT_DONE, nullptr, 4, 85, {}, {"BattleDecisions"}},
    {"GrenadeApproaching", 4, 86, EVENT_REACHPOINT, nullptr, 4, 86, {}, {}},
    {"GrenadeTaking", 4, 87, EVENT_DONE, nullptr, 4, 87, {}, {"ThrowGrenadeBack"}},
    {"GrenadeThrowing", 4, 88, EVENT_DONE, nullptr, 4, 88, {}, {"BattleDecisions"}},
    {"CivilianToKill", 4, 89, EVENT_TIMER, TargetCivilian, 4, 89, {}, {"AttackCivilian"}},
    {"BetterPosition", 4, 90, EVENT_REACHPOINT, nullptr, 4, 91, {}, {}, {}, 39},
    {"BetterPositionTurn", 4, 91, EVENT_DONE, nullptr, 4, 91, {}, {"BattleDecisions"}},
    {"TakingObjectBattleThere", 4, 92, EVENT_REACHPOINT, ObjectThere, 4, 92, {}, {}, {}, 57},
    {"TakingObjectBattleGone", 4, 92, EVENT_REACHPOINT, nullptr, 4, 92, {}, {"BattleDecisions"}},
    {"TakingObjectBattleDone", 4, 92, EVENT_DONE, nullptr, 4, 91, {}, {}, {}, 39},
    {"TakingObjectBattleDoneAlone", 4, 92, EVENT_DONE, NoTarget, 4, 92, {}, {"BattleDecisions"}},
    {"Dummy", 4, 93, EVENT_DONE, nullptr, 4, 93, {}, {}, {}, 39},
    {"Arresting", 5, 96, EVENT_TIMER, nullptr, 5, 97, {10}, {}},
    {"ArrestedGone", 5, 97, EVENT_TIMER, nullptr, 5, 97, {}, {"ReinitializeThemList", "GetNewPrimaryTarget", "BattleDecisions"}},
    {"ArrestedDefies", 5, 97, EVENT_TIMER, NewTarget, 5, 97, {},
     {"ReinitializeThemList", "GetNewPrimaryTarget", "UpdateOpinionAboutHuman", "BattleDecisions"}, {9}},
    {"ArrestedLying", 5, 97, EVENT_TIMER, NewTargetHandsUp, 5, 97, {10}, {"ReinitializeThemList", "GetNewPrimaryTarget"}},
    {"RunToHide", 6, 101, EVENT_TIMER, nullptr, 6, 101, {}, {}},
    {"RunForHelpReached", 6, 105, EVENT_REACHPOINT, nullptr, 6, 106, {10}, {}},
    {"Alerting", 6, 106, EVENT_TIMER, nullptr, 6, 106, {}, {"SeekArea"}},
    {"PanicDone", 6, 107, EVENT_DONE, NoPanicRuns, 6, 107, {}, {}},
    {"NewWeaponsReached", 6, 108, EVENT_REACHPOINT, Refills, 6, 108, {}, {"RefillInventoryWithNearbyObjects"}},
    {"NewWeaponsNone", 6, 108, EVENT_REACHPOINT, nullptr, 6, 107, {}, {"RefillInventoryWithNearbyObjects"}, {6, 6}},
    {"After114", 4, 114, EVENT_TIMER, nullptr, 4, 114, {}, {"BattleDecisions"}},
    {"PickUpThere", 1, 115, EVENT_REACHPOINT, ObjectThere, 1, 115, {}, {}, {}, 57},
    {"PickUpHeld", 1, 115, EVENT_REACHPOINT, ObjectHeld, 1, 115, {}, {"ReturnToDuty"}},
    {"PickUpGone", 1, 115, EVENT_REACHPOINT, nullptr, 1, 115, {}, {"ReturnToDuty"}},
    {"PickUpDone", 1, 115, EVENT_DONE, nullptr, 1, 115, {}, {"RefillInventoryWithNearbyObjects", "ReturnToDuty"}},
    {"PickUpDoneMore", 1, 115, EVENT_DONE, Refills, 1, 115, {}, {"RefillInventoryWithNearbyObjects"}},
    {"Substate3", 0, 3, EVENT_TIMER, nullptr, 0, 3, {}, {}},
};

// Runs one row. Put and About come before the setup, so that a setup can override anything they
// wrote, the target and the payload included.
TEST_P(ThinkRows, Row)
{
    const Row& row = GetParam();
    Put(row.ulState, row.ulSubstate);
    mStimulus = About(row.type, &mPC);
    if (row.pfnSetup != nullptr)
        row.pfnSetup(*this, mBrain, mStimulus);
    // Put left the timer disarmed, so a timer stimulus gets it armed here, as it would be when a
    // timer runs out. Rows with other events go in with it disarmed.
    if (row.type == EVENT_TIMER)
        mBrain.mbTimerArmed = true;
    mBrain.Think(mStimulus);

    EXPECT_EQ(mBrain.mCurrentState, row.ulStateAfter);
    EXPECT_EQ(mBrain.mCurrentSubstate, row.ulSubstateAfter);
    EXPECT_EQ(Logged(LOGLINE_TIMER_LAUNCHED), row.vecTimers);
    // Compares the complete list, so an extra call fails the row as surely as a missing one.
    EXPECT_EQ(mBrain.Names(), row.vecCalls);
    EXPECT_EQ(Logged(LOGLINE_REMARK_STARTED), row.vecRemarks);
    if (row.ulCommand != 0)
    {
        EXPECT_TRUE(Launched(row.ulCommand)) << "command " << row.ulCommand;
    }
    // The first stimulus logged must be the one sent in, even if the brain answers it as another
    // one, as ImpossibleCovering does. With at() an empty log throws and fails the test instead of
    // reading past the end.
    EXPECT_EQ(Logged(LOGLINE_STIMULUS_RECEIVED).at(0), static_cast<uint32_t>(row.type));
}

// Gives readable names in place of indices, for example Alerting/ThinkRows.Row/ViewDefault, which
// can be used in a test filter.
std::string RowName(const ::testing::TestParamInfo<Row>& info) { return info.param.pszName; }

// The same test body is instantiated once per table. The prefix keeps the names apart, so a row
// name may appear again in another table.
INSTANTIATE_TEST_SUITE_P(Alerting, ThinkRows, ::testing::ValuesIn(kaAlerting), RowName);
INSTANTIATE_TEST_SUITE_P(Unexpected, ThinkRows, ::testing::ValuesIn(kaUnexpected), RowName);
INSTANTIATE_TEST_SUITE_P(Expected, ThinkRows, ::testing::ValuesIn(kaExpected), RowName);

// ---- Dispatch, priorities, questions -------------------------------------------------

class SoldierThink : public ThinkScene
{
protected:
    // A stimulus with a type and the default payload, for events whose handling here doesn't
    // depend on whom or what they are about.
    RZStimulus Plain(RZstimulusType type)
    {
        RZStimulus stimulus;
        stimulus.mType = type;
        return stimulus;
    }
};

// 99 is a marker written before each call. A type expected to give 99 must leave the old priority
// alone; CALL_ALERT, by contrast, has to turn 99 into 8.
TEST_F(SoldierThink, PriorityOfEachStimulusTypeAndTheOthersKeepTheLast)
{
    struct Case
    {
        RZstimulusType type;
        uint16_t uwPriority;
    };
    const Case acases[] = {
        {EVENT_VIEW, 10},          {EVENT_HURT, 10},     {EVENT_GOTHIT, 10},      {EVENT_HANDCUFFED, 10},
        {EVENT_HEAR, 2},           {EVENT_SEESOBJECT, 2}, {EVENT_SEES_BROKEN_AQUARIUM, 2}, {EVENT_SEESBODY, 6},
        {EVENT_SEESFRIENDINTROUBLE, 7}, {EVENT_PANIC, 8}, {CALL_ALERT, 8},        {CALL_LOOKTHERE, 3},
        {CALL_GRENADE, 666},       {EVENT_TIMER, 99},    {EVENT_OUTOFVIEW, 99},   {EVENT_STOP, 99},
        {EVENT_ENEMY_RISES_WEAPON, 99}, {EVENT_RETURN_TO_DUTY, 99}, {EVENT_VIEW_CIVILIAN_TO_KILL, 99},
    };
    for (const Case& c : acases)
    {
        // Written again for every case; otherwise a type that leaves the priority alone would show
        // the value of the case before it.
        mBrain.muwNewTaskPriority = 99;
        RZStimulus stimulus = Plain(c.type);
        mBrain.UpdateNewTaskPriority(stimulus);
        EXPECT_EQ(mBrain.muwNewTaskPriority, c.uwPriority) << "type " << c.type;
    }
    // Think sets it before the handler runs: a grenade warning always wins.
    mBrain.muwCurrentTaskPriority = 600;
    // Starts in seeking, one of the two states in which a new task can be refused for its
    // priority. The current task stands at 600, below the 666 of the grenade.
    Put(3, 40);
    RZStimulus grenade = Plain(CALL_GRENADE);
    mBrain.Think(grenade);
    EXPECT_EQ(mBrain.muwNewTaskPriority, 666);
    EXPECT_TRUE(mBrain.AnswerQuestion(QUESTION_ACCEPT_NEW_TASK, false));
}

// Checks the answers for attitudes 0 to 7 against one mask per question. The first mask, 0x24, has
// bits 2 and 5 set, so question 0 is true for attitudes 2 and 5 and false for 0, 1, 3 and 4.
TEST_F(SoldierThink, QuestionsByAttitude)
{
    // Bit a set: true for attitude a; attitudes above 5 always answer true.
    const uint8_t aubTrue[] = {0x24, 0x04, 0x3F, 0x08, 0x10, 0x04, 0x00, 0xFF, 0x06};
    for (uint32_t ulQuestion = 0; ulQuestion < 9; ++ulQuestion)
    {
        // This answer also depends on the state and the two priorities, so it has its own test
        // below and its mask is not read.
        if (ulQuestion == QUESTION_ACCEPT_NEW_TASK)
            continue;
        for (uint32_t ulAttitude = 0; ulAttitude < 8; ++ulAttitude)
        {
            mBrain.mAttitude = static_cast<uint8_t>(ulAttitude);
            // The mask is consulted for attitudes 0 to 5. For 6 and 7 the first condition already
            // decides, whatever bits 6 and 7 hold.
            const bool bExpected = ulAttitude > 5 || (aubTrue[ulQuestion] & (1u << ulAttitude)) != 0;
            EXPECT_EQ(mBrain.AnswerQuestion(static_cast<RZquestion>(ulQuestion), false), bExpected)
                << "question " << ulQuestion << " attitude " << ulAttitude;
        }
    }
}

// Compares the new priority with the current one in all eight states. Equal priorities, 5 against
// 5, are accepted everywhere; 4 against 5 is refused in states 2 and 3 and accepted in the rest.
TEST_F(SoldierThink, NewTaskByPriorityRefusedOnlyWhileWonderingOrSeeking)
{
    mBrain.mAttitude = ATTITUDE_GUARD;
    for (uint32_t ulState = 0; ulState < 8; ++ulState)
    {
        mBrain.mCurrentState = ulState;
        mBrain.muwCurrentTaskPriority = 5;
        mBrain.muwNewTaskPriority = 5;
        EXPECT_TRUE(mBrain.AnswerQuestion(QUESTION_ACCEPT_NEW_TASK, false)) << ulState;
        mBrain.muwNewTaskPriority = 4;
        EXPECT_EQ(mBrain.AnswerQuestion(QUESTION_ACCEPT_NEW_TASK, false), ulState != 2 && ulState != 3) << ulState;
    }
    // Above attitude 5 every question is true.
    mBrain.mAttitude = 6;
    // The loop leaves the priorities at 4 against 5, which seeking refused with the guard's
    // attitude. The true answer can therefore come from nothing but the attitude.
    mBrain.mCurrentState = AISTATE_SEEKING;
    EXPECT_TRUE(mBrain.AnswerQuestion(QUESTION_ACCEPT_NEW_TASK, false));
}

// The halving is an integer division: 81 gives 40 and 1 gives 0. A result of 0 is still launched
// and logged, and the timer is armed afterwards.
TEST_F(SoldierThink, ReactArmsHalfTheTicks)
{
    Put(2, 25);
    mBrain.React(81);
    mBrain.React(1);
    EXPECT_EQ(Logged(LOGLINE_TIMER_LAUNCHED), (Values{40, 0}));
    EXPECT_TRUE(mBrain.mbTimerArmed);
}

// Covers what Think returns, which the table rows don't check: false for the simple events, the
// procedure's own answer for an alert call, and true for a stimulus that is put aside.
TEST_F(SoldierThink, DispatchAnswers)
{
    Put(1, 14);
    RZStimulus duty = Plain(EVENT_RETURN_TO_DUTY);
    EXPECT_FALSE(mBrain.Think(duty));
    EXPECT_EQ(mBrain.mvecReturns, (std::vector<uint16_t>{0}));
    for (RZstimulusType type : {EVENT_PANIC, EVENT_ESCORT_START, EVENT_ESCORT_END, EVENT_STOP})
    {
        RZStimulus stimulus = Plain(type);
        EXPECT_FALSE(mBrain.Think(stimulus)) << type;
    }
    // Still just the one call from the first event, so none of the four types in the loop reached
    // a recorded procedure.
    EXPECT_EQ(mBrain.Names(), Names{"ReturnToDuty"});
    // The alert call answers what the procedure answers.
    mBrain.mmapAnswers["CallAlert"] = true;
    RZStimulus alert = Plain(CALL_ALERT);
    alert.mulPayloadKind = RZPayloadKind::kHint;
    EXPECT_TRUE(mBrain.Think(alert));
    // A held brain keeps the stimulus and answers true.
    mBrain.mvecCalls.clear();
    mBrain.mubLockMask = 1;
    RZStimulus view = About(EVENT_VIEW, &mPC);
    EXPECT_TRUE(mBrain.Think(view));
    EXPECT_TRUE(mBrain.mvecCalls.empty());
    EXPECT_EQ(mBrain.mlistStimuli.size(), 1u);
}

// The rows check that command 57 is launched; this one checks that its element also carries the
// right object, as property 1.
TEST_F(SoldierThink, PickUpCarriesTheObject)
{
    human_test::Object object(nullptr);
    object.SetVisible(true);
    Put(3, 52);
    mBrain.mpDutyClearedElement = &object;
    RZStimulus reach = Plain(EVENT_REACHPOINT);
    mBrain.Think(reach);
    const std::vector<duty_test::Launched> launched = LaunchedElements();
    // An assertion that stops the test, since the next lines index the list. The null check after
    // the cast is there for the same reason: another element type would give a null pointer.
    ASSERT_EQ(launched.size(), 1u);
    EXPECT_EQ(launched[0].mulCommand, 57u);
    auto* pGeneric = dynamic_cast<RZSequenceElementGeneric*>(launched[0].mpElement);
    ASSERT_NE(pGeneric, nullptr);
    EXPECT_EQ(pGeneric->GetPropertyAsPointerToElement(1), &object);
    ForgetLaunched();
}

// The busy lock together with posture 4 keeps the soldier from giving up his way now. Instead of
// returning to duty, the routine sets bit 2 in the lock mask and queues the event, so that it can
// be handled once the brain is released.
TEST_F(SoldierThink, CouldntReachWhileBusyHoldsTheBrainAndKeepsTheEvent)
{
    Put(1, 14);
    mBrain.mbBusyLock = 1;
    mSoldier.GetSprite()->mePosture = 4;
    mBrain.CouldntReachpointEmergencyRoutine();
    // Tests bit 2 alone, whatever else the mask holds.
    EXPECT_EQ(mBrain.mubLockMask & 2, 2);
    ASSERT_EQ(Queued(), (std::vector<uint32_t>{EVENT_COULDNT_REACHPOINT}));
    EXPECT_TRUE(mBrain.mvecReturns.empty());
    mSoldier.GetSprite()->mePosture = 1;
}

// The queue holds return, go-on, return. The two returns are replayed and one more follows when
// duty is resumed, which makes three entries in mvecReturns. The go-on in the middle adds none; if
// it resumed duty by itself, there would be a fourth.
TEST_F(SoldierThink, AfterScriptReplaysTheQueueThenResumesDuty)
{
    Put(1, 14);
    for (uint32_t ulCode : {EVENT_RETURN_TO_DUTY, EVENT_AFTER_SCRIPT_GO_ON, EVENT_RETURN_TO_DUTY})
    {
        RZstimulus queued;
        queued.mulCode = ulCode;
        mBrain.mlistStimuli.push_back(queued);
    }
    // Posture 3 is the seated one, for which the resumed post is expected to set post action 422.
    mSoldier.GetSprite()->mePosture = 3;
    RZStimulus go = Plain(EVENT_AFTER_SCRIPT_GO_ON);
    mBrain.Think(go);
    EXPECT_TRUE(mBrain.mlistStimuli.empty());
    // Two replayed, then the post again: seated, with its post action.
    EXPECT_EQ(mBrain.mvecReturns, (std::vector<uint16_t>{0, 0, 0}));
    EXPECT_EQ(mBrain.mulPostAction, 422u);
    mSoldier.GetSprite()->mePosture = 1;
}

// The first queued event runs into the busy lock, as in the test above, so it locks the brain
// again and goes to the back of the queue. The replay must stop there. The return behind it is
// therefore still waiting and has moved to the front, which gives the reversed order.
TEST_F(SoldierThink, AfterScriptStopsReplayingWhenLockedAgain)
{
    Put(1, 14);
    mBrain.mbBusyLock = 1;
    mSoldier.GetSprite()->mePosture = 4;
    for (uint32_t ulCode : {EVENT_COULDNT_REACHPOINT, EVENT_RETURN_TO_DUTY})
    {
        RZstimulus queued;
        queued.mulCode = ulCode;
        mBrain.mlistStimuli.push_back(queued);
    }
    RZStimulus go = Plain(EVENT_AFTER_SCRIPT_GO_ON);
    mBrain.Think(go);
    EXPECT_EQ(Queued(), (std::vector<uint32_t>{EVENT_RETURN_TO_DUTY, EVENT_COULDNT_REACHPOINT}));
    mSoldier.GetSprite()->mePosture = 1;
}

TEST_F(SoldierThink, AfterScriptAdvancesOnThePatrolPath)
{
    Put(1, 12);
    // Being on a route is what changes the outcome: the go-on moves the path from waypoint 0 to 1
    // and the soldier walks on, with no return to duty, unlike the two tests above.
    mBrain.mbOnRoute = true;
    mBrain.mPath.Init(static_cast<int32_t>(duty_test::kPlain));
    mBrain.mPath.SetCurrentWaypointIndex(0);
    RZStimulus go = Plain(EVENT_AFTER_SCRIPT_GO_ON);
    mBrain.Think(go);
    EXPECT_EQ(mBrain.mCurrentSubstate, SUBSTATE_DEFAULT_ENROUTE);
    EXPECT_EQ(mBrain.mPath.GetCurrentWaypointIndex(), 1u);
    EXPECT_TRUE(mBrain.mvecReturns.empty());
    ForgetLaunched();
}

// ---- The lost enemy ---------------------------------------------------------------------

class LostEnemy : public ThinkScene
{
protected:
    // Scene for an enemy who disappears on a cornice. Each test adds its own gates, as their
    // number and position decide where the soldier runs.
    LostEnemy()
    {
        mCornice.mbCornice = true;
    }
    // The gates are created with new in Gate and deleted here. mCornice, which was given the same
    // pointers, is destroyed after this body has run, so it must not touch them by then.
    ~LostEnemy() override
    {
        for (RZGate* pGate : mvecGates)
            delete pGate;
    }
    // A gate from the cornice to a point off it in the soldiers' sector.
    void Gate(const KWGeoPoint2D& off)
    {
        // The first side lies off the cornice, the second 20 further along y on it. Gate({150,
        // 300}) thus joins (150, 300) in the sector to (150, 320) on the cornice. The run goes to
        // the first side, as the expected targets show.
        auto* pGate = new RZGate;
        pGate->mLocationFirst = RZLocation(off, 0, mPatrol.Sector(0));
        pGate->mLocationSecond = RZLocation({off.x, off.y + 20.0f}, 0, &mCornice);
        mCornice.AddGate(pGate, true);
        mvecGates.push_back(pGate);
    }
    // Puts the PC on the cornice at (300, 320) and tells the given brain that he is out of view.
    // It takes the brain as a parameter because two soldiers lose the same enemy, and sets state
    // and target itself since the friend's brain has neither prepared. The log is not cleared.
    void LoseOnCornice(RecordingSoldierBrain& brain)
    {
        mPC.GetSprite()->SetLocation(RZLocation({300.0f, 320.0f}, 0, &mCornice));
        mPC.GetSprite()->ComputePositionAll();
        brain.mCurrentState = AISTATE_ATTACKING;
        brain.mCurrentSubstate = SUBSTATE_ATTACKING_SHOOTING;
        brain.mpSurrenderedTo = &mPC;
        RZStimulus lost = About(EVENT_OUTOFVIEW, &mPC);
        brain.Think(lost);
    }

    RZSectorMotionArea mCornice;
    std::vector<RZGate*> mvecGates;
};

// The static flag passes the plan from one soldier to the next. The first finds it clear, runs to
// the near end and sets it; the second finds it set, runs to the far end and clears it for the
// next pair. Near is seen from the soldier: (150, 300) is about 206 from him and (400, 300) about
// 361, although the PC stands closer to the second gate.
TEST_F(LostEnemy, TwoSoldiersTakeOppositeEndsOfTheCornice)
{
    Gate({150.0f, 300.0f});
    Gate({400.0f, 300.0f});
    // The flag is static and outlives the fixture, so a test that left it set would change the
    // choice made here. Stopping at once makes that visible.
    ASSERT_FALSE(RZArtificialIntelligence::mbRunToOtherEndOfCorniceToInterceptEnemy);
    LoseOnCornice(mBrain);
    EXPECT_EQ(mBrain.mCurrentSubstate, SUBSTATE_SEEKING_RUNNING_TO_NEAR_END_OF_CORNICE);
    EXPECT_EQ(mBrain.mLastGoToTarget.x, 150.0f);
    EXPECT_EQ(mBrain.muwLastGoToFlags, 1);
    EXPECT_TRUE(RZArtificialIntelligence::mbRunToOtherEndOfCorniceToInterceptEnemy);
    EXPECT_EQ(mBrain.mpLostEnemy, &mPC);
    EXPECT_EQ(mBrain.mbEnemyLost, 1);

    RecordingSoldierBrain& other = R(mFriend);
    LoseOnCornice(other);
    EXPECT_EQ(other.mCurrentState, AISTATE_SEEKING);
    EXPECT_EQ(other.mCurrentSubstate, SUBSTATE_SEEKING_RUNNING_TO_FAR_END_OF_CORNICE);
    EXPECT_EQ(other.mLastGoToTarget.x, 400.0f);
    // The far run has the bit 0x4000 in addition to the 1 of the near run.
    EXPECT_EQ(other.muwLastGoToFlags, 0x4001);
    // The x of the PC on the cornice, so the alert location was moved to where he was lost.
    EXPECT_EQ(other.mAlertLocation.x, 300.0f);
    EXPECT_FALSE(RZArtificialIntelligence::mbRunToOtherEndOfCorniceToInterceptEnemy);
    ForgetLaunched();
}

// Here the flag is set by hand, as if another soldier had already taken the near end. The far
// order fails at once and the soldier falls back to the near end. The flag ends clear, whereas an
// ordinary near run, as in the test above, leaves it set.
TEST_F(LostEnemy, FarOrderFailingAtOnceGoesNearAndLeavesTheFlagClear)
{
    Gate({150.0f, 300.0f});
    Gate({1500.0f, 300.0f});  // outside the level: refused at once
    RZArtificialIntelligence::mbRunToOtherEndOfCorniceToInterceptEnemy = true;
    LoseOnCornice(mBrain);
    EXPECT_EQ(mBrain.mCurrentSubstate, SUBSTATE_SEEKING_RUNNING_TO_NEAR_END_OF_CORNICE);
    EXPECT_EQ(mBrain.mLastGoToTarget.x, 150.0f);
    EXPECT_FALSE(RZArtificialIntelligence::mbRunToOtherEndOfCorniceToInterceptEnemy);
    // The failure was taken back: no emergency search followed.
    EXPECT_TRUE(mBrain.mvecSeeks.empty());
    ForgetLaunched();
}

// With no gate to run to, the soldier searches around the spot where the enemy was lost: centre x
// 300, radius 300. The state stays attacking because the recorder notes the search without
// performing it.
TEST_F(LostEnemy, CorniceWithoutGatesIsSearched)
{
    LoseOnCornice(mBrain);
    ASSERT_EQ(mBrain.mvecSeeks.size(), 1u);
    EXPECT_EQ(mBrain.mvecSeeks[0].mfRadius, 300.0f);
    EXPECT_EQ(mBrain.mvecSeeks[0].muwFlags, 258);
    EXPECT_EQ(mBrain.mvecSeeks[0].mCentre.x, 300.0f);
    EXPECT_EQ(mBrain.mCurrentState, AISTATE_ATTACKING);
}

// Two reasons not to follow a lost enemy, one after the other. In both, refreshing the list is the
// one call expected; the cornice has no gates, so going further would show up as a SeekArea.
TEST_F(LostEnemy, AnotherEnemyInSightOrACivilianTargetEndsIt)
{
    mBrain.mlistThem.InsertLast(&mCivilian);
    LoseOnCornice(mBrain);
    EXPECT_EQ(mBrain.Names(), Names{"ReinitializeThemList"});
    EXPECT_EQ(mBrain.mpLostEnemy, &mPC);
    // Emptied so that the second half depends on the civilian target alone. The recorded calls are
    // cleared as well, or the first refresh would be counted again.
    mBrain.mlistThem.Clear();
    mBrain.mvecCalls.clear();
    mBrain.mpSurrenderedTo = &mCivilian;
    mBrain.mCurrentState = AISTATE_ATTACKING;
    RZStimulus lost = About(EVENT_OUTOFVIEW, &mPC);
    mBrain.Think(lost);
    EXPECT_EQ(mBrain.Names(), Names{"ReinitializeThemList"});
}

// From (130, 110) the enemy is about 31.6 away, and the soldier stops to watch with a timer of 50.
// The OutOfViewShooting row starts from the same 4/62 with the PC 107.7 away and expects a search
// instead.
TEST_F(LostEnemy, NearEnemyIsWatched)
{
    Place(mPC, {130.0f, 110.0f});
    Put(4, 62);
    RZStimulus lost = About(EVENT_OUTOFVIEW, &mPC);
    mBrain.Think(lost);
    EXPECT_EQ(mBrain.mCurrentState, AISTATE_WONDERING);
    EXPECT_EQ(mBrain.mCurrentSubstate, SUBSTATE_WONDERING_WATCHING);
    EXPECT_EQ(Logged(LOGLINE_TIMER_LAUNCHED), Values{50});
    ForgetLaunched();
}
}  // namespace
