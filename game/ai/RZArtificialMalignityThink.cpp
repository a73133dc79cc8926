// The soldier's think dispatch and its three handlers. Each handler is a
// table of rows tried in order; a row names what it answers to and the
// procedure it runs.
#include <cstdlib>

#include "RZAIPorts.h"
#include "RZArtificialMalignity.h"
#include "RZElementActorCivilian.h"
#include "RZElementObject.h"
#include "RZGate.h"
#include "RZSectorMotion.h"
#include "RZSequenceElementGeneric.h"
#include "RZSequenceManager.h"
#include "RZStateHuman.h"

namespace
{
using Self = RZArtificialMalignity;
using Action = bool (*)(Self&, RZStimulus&);
using Condition = bool (*)(Self&, RZStimulus&);

constexpr int32_t kslNone = RZArtificialMalignity::kslNoDirection;
constexpr RZcommand kulCommandCrouch = 46;
constexpr RZcommand kulCommandStandUp = 48;
constexpr RZcommand kulCommandPickUp = 57;
constexpr RZcommand kulCommandGetUp = 94;
constexpr RZcommand kulCommandHandsUp = 73;
constexpr RZfield kulFieldObject = 1;
constexpr uint32_t kulPostActionSeated = 422;
constexpr uint32_t kulAnimation23 = 23;
constexpr RZposture kPostureLying = 6;
constexpr RZposture kPostureSeated = 3;
constexpr RZnoiseType kulNoiseExplosion = 4;
constexpr uint16_t kuwCorniceFarFlags = 0x4001;
constexpr uint16_t kuwLostEnemySeekFlags = 258;
constexpr uint16_t kuwHeardNoiseSeekFlags = 514;
// The reaction-time column of the soldiers table fills the fifth skill slot.
constexpr uint32_t kulReactionTimeSlot = 4;

// ---- The brain fields the tables name ---------------------------------------------

RZElementActorHuman* Target(Self& m) { return m.mpSurrenderedTo; }
// Null when the field is empty or holds something that is not a human, so the callers test the
// result before using it.
RZElementActorHuman* ExaminedBody(Self& m) { return dynamic_cast<RZElementActorHuman*>(m.mpSubclassElementB); }
// The same field takes the grenade in GrenadeWarning, so a grenade call replaces whatever object
// the soldier was going for. Null when it holds no object.
RZElementObject* ObjectOfInterest(Self& m) { return dynamic_cast<RZElementObject*>(m.mpDutyClearedElement); }
RZLocation Own(Self& m) { return RZArtificialIntelligence::Position(m.mpOwner, false); }
uint32_t Heading(Self& m) { return m.mpOwner->GetSprite()->mulHeading; }
bool Ask(Self& m, RZquestion question) { return m.AnswerQuestion(question, false); }

// State 4 gives 0x10. A state of 8 or more gives 0, which matches no row, not even one with
// kAnyState, and keeps the shift within the width of the mask.
uint32_t StateBit(uint32_t ulState) { return ulState < 8 ? 1u << ulState : 0u; }
constexpr uint8_t kStates0To2 = 0x07;
constexpr uint8_t kStates0To3 = 0x0F;
constexpr uint8_t kStates1To3 = 0x0E;
constexpr uint8_t kState4 = 0x10;
constexpr uint8_t kAnyState = 0xFF;

// A generic element of the soldier's, with the object in its object field.
void LaunchCommand(Self& m, RZcommand command, RZElementObject* pObject = nullptr)
{
    RZElementActorNPC& body = *m.mpOwner;
    auto* pElement = new RZSequenceElementGeneric(1, command, &body);
    if (pObject != nullptr)
        pElement->SetProperty(kulFieldObject, static_cast<RZElement*>(pObject));
    // Without a manager nobody would take over the element, so it is freed here. The command is
    // then dropped and the caller isn't told.
    if (body.mpSequenceManager == nullptr)
    {
        delete pElement;
        return;
    }
    body.mpSequenceManager->LaunchSequenceElement(__FILE__, __LINE__, pElement);
}

// Shown and in nobody's hands.
bool IsOnTheGround(const RZElementObject* pObject)
{
    // Null is accepted, so PickUp can pass on the result of a failed cast untested.
    return pObject != nullptr && pObject->IsVisible() && pObject->mpHolder == nullptr;
}

// The bool of an action is the answer to the stimulus, not a sign of success. The alerting and
// expected handlers hand it up to Think, and the unexpected handler drops it.
bool Duty(Self& m, RZStimulus&)
{
    m.ReturnToDuty(0);
    return false;
}

bool Battle(Self& m, RZStimulus&)
{
    m.BattleDecisions();
    return false;
}

bool Club(Self& m, RZStimulus&)
{
    m.AttackEnemyWithClub(Target(m));
    return false;
}

// Unlike the short actions above, this one passes on the answer it gets from the shared code.
bool Common(Self& m, RZStimulus& stimulus) { return m.ThinkExpectedEventCommonStuff(stimulus); }

bool SeekAroundInterest600(Self& m, RZStimulus&)
{
    m.SeekArea(m.mAlertLocation, 600.0f, 2, kslNone);
    return false;
}

// The object of interest picked up if it still lies there, else the fallback.
template <Action Otherwise>
bool PickUp(Self& m, RZStimulus& stimulus)
{
    // The substate stays as it is, so a done event that follows the pick-up is met by the D row of
    // the same substate. In substate 52 the R row starts the pick-up and the D row then runs
    // SeekUnlessRefill.
    RZElementObject* pObject = ObjectOfInterest(m);
    if (IsOnTheGround(pObject))
        LaunchCommand(m, kulCommandPickUp, pObject);
    else
        Otherwise(m, stimulus);
    return false;
}

// Leaves state and substate alone, so when the timer fires, the event is looked up under the same
// substate again.
template <uint32_t ulTicks>
bool Timer(Self& m, RZStimulus&)
{
    m.LaunchTimer(ulTicks);
    return false;
}

template <RZaIState state, RZsubstate substate, uint32_t ulTicks>
bool StateAndTimer(Self& m, RZStimulus&)
{
    // The state is set before the timer is launched, because the timer event is matched against
    // the substate that holds when it arrives.
    m.SetState(state, substate);
    m.LaunchTimer(ulTicks);
    return false;
}

// ---- Alerting handler ---------------------------------------------------------------

bool RaiseOpinionIfArmed(Self& m, RZStimulus& s)
{
    RZElementActorHuman* pHuman = s.mInfo.mpHuman;
    if (pHuman == nullptr)
        return false;
    // Weapon types other than 2 and 4 leave the opinion as it was. The view rows further down
    // still get their turn, because this row is marked to go on.
    const uint32_t ulWeapon = pHuman->GetVisibleWeaponType(m.mpOwner);
    if (ulWeapon == 2 || ulWeapon == 4)
        m.UpdateOpinionAboutHuman(pHuman, OPINION_HOSTILE);
    return false;
}

bool RaiseOpinion(Self& m, RZStimulus& s)
{
    if (s.mInfo.mpHuman != nullptr)
        m.UpdateOpinionAboutHuman(s.mInfo.mpHuman, OPINION_HOSTILE);
    return false;
}

bool ViewProcedure(Self& m, RZStimulus& s)
{
    if (s.mInfo.mpHuman != nullptr)
        m.EventViewStandardProcedure(s.mInfo.mpHuman);
    return false;
}

// In state 4 a newly seen human joins the list and the view procedure isn't run, so the fight
// under way goes on. Whether he is in the list already isn't tested here.
bool AddToThem(Self& m, RZStimulus& s)
{
    if (s.mInfo.mpHuman != nullptr)
        m.mlistThem.InsertLast(s.mInfo.mpHuman);
    return false;
}

// A noise heard while he is surrounding an enemy finds no other row for states 0 to 3 and is
// ignored, so it can't pull him out of the manoeuvre.
bool NotSurroundingEnemy(Self& m, RZStimulus&) { return m.mCurrentSubstate != SUBSTATE_SEEKING_SURROUNDING_ENEMY; }

// In state 4 the rows for noises ask for an explosion during a grenade alert. Shots, steps and the
// like match nothing there and don't disturb the fight.
bool ExplosionWhileRunningFromGrenade(Self& m, RZStimulus& s)
{
    return s.mInfo.mNoise.mulType == kulNoiseExplosion &&
           (m.mCurrentSubstate == SUBSTATE_ATTACKING_GRENADEALERT_REACTIONTIME ||
            m.mCurrentSubstate == SUBSTATE_ATTACKING_GRENADEALERT_RUNNING);
}

bool ExplosionWhileCovering(Self& m, RZStimulus& s)
{
    return s.mInfo.mNoise.mulType == kulNoiseExplosion &&
           m.mCurrentSubstate == SUBSTATE_ATTACKING_GRENADEALERT_COVERING;
}

bool HearProcedure(Self& m, RZStimulus& s)
{
    m.EventHearStandardProcedure(s.mInfo.mNoise);
    return false;
}

bool CoverFromGrenade(Self& m, RZStimulus&)
{
    m.SetState(AISTATE_ATTACKING, SUBSTATE_ATTACKING_GRENADEALERT_COVERING);
    LaunchCommand(m, kulCommandCrouch);
    // Once the bang has been heard, 30 ticks in cover are enough, against the 300 that the row for
    // substate 82 gives a soldier who is still waiting for it.
    m.LaunchTimer(30);
    return false;
}

bool NamesHuman(Self&, RZStimulus& s)
{
    // The kind is tested first, so the pointer is read as a human only when the payload says it is
    // one. WatchAttacker has no null test of its own and relies on this condition.
    return s.mulPayloadKind == RZPayloadKind::kHuman && s.mInfo.mpHuman != nullptr;
}

bool WatchAttacker(Self& m, RZStimulus& s)
{
    m.StopAll();
    m.Face(s.mInfo.mpHuman, false);
    m.SetState(AISTATE_WONDERING, SUBSTATE_WONDERING_WATCHING);
    m.LaunchTimer(50);
    return false;
}

// In state 4 a hit breaks off shooting or a club blow. In other substates, such as loading, no row
// matches and he carries on.
bool ShootingOrHitting(Self& m, RZStimulus&)
{
    return m.mCurrentSubstate == SUBSTATE_ATTACKING_SHOOTING || m.mCurrentSubstate == SUBSTATE_ATTACKING_HITTING_CLUB;
}

bool StopAfterHit(Self& m, RZStimulus&)
{
    m.StopAll();
    // Substate 114 has a timer row that runs BattleDecisions, so the hit costs him 20 ticks and
    // then he plans the fight afresh.
    m.SetState(AISTATE_ATTACKING, static_cast<RZsubstate>(114));
    m.LaunchTimer(20);
    return false;
}

bool SeesBody(Self& m, RZStimulus& s)
{
    if (s.mInfo.mpHuman != nullptr)
        m.EventSeesBodyStandardProcedure(s.mInfo.mpHuman);
    return false;
}

bool SeesObject(Self& m, RZStimulus& s)
{
    m.EventSeesObjectStandardProcedure(s.mInfo.mpObject);
    return false;
}

bool SeesFriendInTrouble(Self& m, RZStimulus& s)
{
    m.EventSeesFriendInTroubleStandardProcedure(s.mInfo.mCombatInfo);
    return false;
}

// The one alerting action whose answer isn't fixed at false. Whoever raised the call learns from
// Think what the procedure answered.
bool CallAlert(Self& m, RZStimulus& s) { return m.CallAlertStandardProcedure(s.mInfo.mHint); }

bool CallLookThere(Self& m, RZStimulus& s)
{
    // A caller who is not an NPC arrives in the procedure as null. The location is passed on
    // either way.
    m.CallLookThereStandardProcedure(dynamic_cast<RZElementActorNPC*>(s.mInfo.mHint.mpCaller), s.mInfo.mHint.mLocation);
    return false;
}

bool GrenadeWarning(Self& m, RZStimulus& s)
{
    m.SetState(AISTATE_ATTACKING, SUBSTATE_ATTACKING_GRENADEALERT_REACTIONTIME);
    RZElementObject* pGrenade = s.mInfo.mpObject;
    // Kept in the field that ObjectOfInterest reads, so that later steps of the alert can find the
    // grenade. A null grenade is stored too, and then he doesn't turn.
    m.mpDutyClearedElement = pGrenade;
    if (pGrenade != nullptr)
        m.Face(RZArtificialIntelligence::Position(pGrenade, false), -1.0f, false);
    // A random delay keeps a group of soldiers from reacting on the same tick. For a draw that
    // isn't negative it is 0 to 19 ticks, so a draw of 47 gives 7.
    m.LaunchTimer(static_cast<uint32_t>(RZAIRandom::Draw() % 20));
    return false;
}

bool HesitateOnCornice(Self& m, RZStimulus&)
{
    m.StopAll();
    m.SetState(AISTATE_WONDERING, SUBSTATE_WONDERING_HESITATING_CORNICE);
    m.LaunchTimer(100);
    return false;
}

bool TakeAimAtCivilian(Self& m, RZStimulus& s)
{
    RZElementActorHuman* pCivilian = s.mInfo.mpHuman;
    if (pCivilian == nullptr)
        return false;
    m.StopAll();
    m.Say(0, 0, -1);
    // The target has to be set here, because the timer row for a civilian to kill reads it back
    // through Target and not from the stimulus.
    m.mpSurrenderedTo = pCivilian;
    m.Face(pCivilian, false);
    m.SetState(AISTATE_ATTACKING, SUBSTATE_ATTACKING_REACTIONTIME_CIVILIAN_TO_KILL);
    const RZStateHuman* pState = m.mpOwner->mpStateHuman;
    const int32_t slReaction = pState != nullptr ? pState->maslSkills[kulReactionTimeSlot] : 0;
    // A third of the skill value, rounded down: 50 gives 16 ticks. Missing state or a value of
    // zero or less gives 0, since a negative number cast to unsigned would become a huge delay.
    m.LaunchTimer(static_cast<uint32_t>(slReaction > 0 ? slReaction / 3 : 0));
    return false;
}

// While he is already after a civilian, the sight of another one is ignored, so he doesn't swing
// from one to the next. Having no target at all counts as free to turn.
bool TargetIsNotCivilian(Self& m, RZStimulus&)
{
    return Target(m) == nullptr || !Target(m)->IsCivilian();
}

bool TurnOnCivilian(Self& m, RZStimulus& s)
{
    auto* pCivilian = dynamic_cast<RZElementActorCivilian*>(s.mInfo.mpHuman);
    if (pCivilian == nullptr)
        return false;
    m.mpSurrenderedTo = pCivilian;
    m.AttackCivilian(pCivilian);
    return false;
}

bool SeesBrokenAquarium(Self& m, RZStimulus& s)
{
    if (s.mInfo.mpTarget != nullptr)
        m.EventSeesBrokenAquariumStandardProcedure(s.mInfo.mpTarget);
    return false;
}

// A row fits when the type matches, the bit of the current state is set in the mask and the
// condition, if there is one, holds. The first row that fits ends the search unless it is marked
// to go on.
struct AlertingRow
{
    RZstimulusType mType;
    // One bit per state as StateBit makes it, so 0x0E stands for states 1, 2 and 3.
    uint8_t mubStates;
    Condition mpfnWhen;  // null: always
    Action mpfnAction;
    bool mbThenGoOn;  // the rows after it are tried too
};

// Order matters where rows share a type. For EVENT_VIEW the opinion is raised first, so the view
// procedure already judges the human by it. In state 0 the opinion row is the only one that fits.
// Types that are sent here but have no row, such as EVENT_STOP, are answered with false.
const AlertingRow kaAlertingRows[] = {
    {EVENT_VIEW, kAnyState, nullptr, RaiseOpinionIfArmed, true},
    {EVENT_VIEW, kStates1To3, nullptr, ViewProcedure, false},
    {EVENT_VIEW, kState4, nullptr, AddToThem, false},
    {EVENT_HEAR, kStates0To3, NotSurroundingEnemy, HearProcedure, false},
    {EVENT_HEAR, kState4, ExplosionWhileRunningFromGrenade, CoverFromGrenade, false},
    {EVENT_HEAR, kState4, ExplosionWhileCovering, Timer<30>, false},
    {EVENT_HURT, kStates1To3, NamesHuman, WatchAttacker, false},
    {EVENT_HURT, kState4, ShootingOrHitting, StopAfterHit, false},
    {EVENT_GOTHIT, kStates1To3, NamesHuman, WatchAttacker, false},
    {EVENT_GOTHIT, kState4, ShootingOrHitting, StopAfterHit, false},
    {EVENT_SEESBODY, kStates0To3, nullptr, SeesBody, false},
    {EVENT_SEESOBJECT, kAnyState, nullptr, SeesObject, false},
    {EVENT_SEESFRIENDINTROUBLE, kStates0To2, nullptr, SeesFriendInTrouble, false},
    {CALL_ALERT, kStates0To2, nullptr, CallAlert, false},
    {CALL_LOOKTHERE, kAnyState, nullptr, CallLookThere, false},
    {EVENT_ENEMY_RISES_WEAPON, kAnyState, nullptr, RaiseOpinion, true},
    {EVENT_ENEMY_RISES_WEAPON, kStates1To3, nullptr, ViewProcedure, false},
    {CALL_GRENADE, kAnyState, nullptr, GrenadeWarning, false},
    {EVENT_CORNICE_PROXIMITY_ALERT, kAnyState, nullptr, HesitateOnCornice, false},
    {EVENT_VIEW_CIVILIAN_TO_KILL, kStates1To3, nullptr, TakeAimAtCivilian, false},
    {EVENT_VIEW_CIVILIAN_TO_KILL, kState4, TargetIsNotCivilian, TurnOnCivilian, false},
    {EVENT_SEES_BROKEN_AQUARIUM, kStates0To2, nullptr, SeesBrokenAquarium, false},
};

// ---- Unexpected handler -------------------------------------------------------------

template <uint32_t ulSubstate>
bool InSubstate(Self& m, RZStimulus&)
{
    // The template takes a plain number, so a row can name a substate by its enumerator or, as
    // with 114, by its value.
    return m.mCurrentSubstate == ulSubstate;
}

bool SeekAroundSelfUnlessOtherBody(Self& m, RZStimulus&)
{
    // A true answer means that another body has taken his attention. The search around his own
    // position, radius 300, is what remains when there is none.
    if (!m.ExamineOtherBodies())
        m.SeekArea(Own(m), 300.0f, 0, kslNone);
    return false;
}

// The panic row of the expected table also clears the panic mark.
bool PanicRunBlocked(Self& m, RZStimulus& s) { return m.ThinkExpectedEvent(s); }

bool NextSeekPoint(Self& m, RZStimulus&)
{
    m.SeekNextPoint();
    return false;
}

// The last row for an unreachable point, without a condition. It has to stay behind the three rows
// for special substates, or they would never be reached.
bool Emergency(Self& m, RZStimulus&)
{
    m.CouldntReachpointEmergencyRoutine();
    return false;
}

bool ImpossibleInBattle(Self& m, RZStimulus&)
{
    // A battle command that can't be carried out leads to substate 114 with a 5 tick timer, and
    // from there to BattleDecisions. The short wait keeps him from trying the same command again
    // on the spot.
    switch (m.mCurrentSubstate)
    {
    case SUBSTATE_ATTACKING_SHOOTING:
    case SUBSTATE_ATTACKING_LOADING:
    case SUBSTATE_ATTACKING_RISING_FIREARM:
    case SUBSTATE_ATTACKING_RISING_CLUB:
    case SUBSTATE_ATTACKING_HITTING_CLUB:
    case SUBSTATE_ATTACKING_SHOOTING_FROM_COVER:
    case SUBSTATE_ATTACKING_LAUNCHING_GRENADE:
        return true;
    default:
        return false;
    }
}

// Ends the search through the table. Without it a second EVENT_IMPOSSIBLE in substate 114 would
// fall through to ImpossibleAsDone, though the timer already running there will move him on.
bool Nothing(Self&, RZStimulus&) { return false; }

bool ImpossibleAsDone(Self& m, RZStimulus&)
{
    // An order that can't be carried out counts as finished. The done event is raised as a
    // stimulus of its own, so the expected table picks the next step for the current substate.
    m.Think(EVENT_DONE);
    return false;
}

// A sleeper in any other substate is not woken by EVENT_FITAGAIN, as no other row answers it.
bool Unconscious(Self& m, RZStimulus&)
{
    return m.mCurrentSubstate == SUBSTATE_SLEEPING_UNCONSCIOUS ||
           m.mCurrentSubstate == SUBSTATE_SLEEPING_UNCONSCIOUS_FROM_START;
}

bool Awaken(Self& m, RZStimulus&)
{
    m.mpOwner->InformEveryoneOnMyResurrection();
    m.SetState(AISTATE_SLEEPING, SUBSTATE_SLEEPING_AWAKENING);
    LaunchCommand(m, kulCommandGetUp);
    // AwakeningOver answers both a done event and a timer, so he also moves on if the get-up
    // command never reports back, for instance because LaunchCommand dropped it.
    m.LaunchTimer(100);
    return false;
}

bool GoOnAfterScript(Self& m, RZStimulus&)
{
    m.ReplayQueuedStimuli();
    return false;
}

bool LostWhileFighting(Self& m, RZStimulus& s)
{
    // LostEnemyProcedure uses the human without a test, so this condition must reject null.
    if (m.mCurrentState != AISTATE_ATTACKING || s.mInfo.mpHuman == nullptr)
        return false;
    const uint32_t ul = m.mCurrentSubstate;
    // In these substates he has left the enemy's sight by his own movement or has a friend in the
    // way, so an enemy out of view is not treated as lost. Both ranges include their ends and rest
    // on the numeric order of the substates: one inserted between the ends is excluded as well.
    return !((ul >= SUBSTATE_ATTACKING_RUNNING_TO_COVER && ul <= SUBSTATE_ATTACKING_SHOOTING_FROM_COVER_PAUSE) ||
             ul == SUBSTATE_ATTACKING_WAITING_BECAUSE_FRIEND_IN_LINE_OF_FIRE ||
             (ul >= SUBSTATE_ATTACKING_RUNNING_TO_BETTER_POSITION && ul <= SUBSTATE_ATTACKING_TAKING_OBJECT));
}

bool LostEnemy(Self& m, RZStimulus& s)
{
    m.LostEnemyProcedure(s.mInfo.mpHuman);
    return false;
}

// Tried like the alerting rows, but without a state mask and without going on: the first row that
// fits is the last one run.
struct UnexpectedRow
{
    RZstimulusType mType;
    Condition mpfnWhen;  // null: always
    Action mpfnAction;
};

const UnexpectedRow kaUnexpectedRows[] = {
    {EVENT_COULDNT_REACHPOINT, InSubstate<SUBSTATE_SEEKING_BODY>, SeekAroundSelfUnlessOtherBody},
    {EVENT_COULDNT_REACHPOINT, InSubstate<SUBSTATE_FLEEING_PANIC>, PanicRunBlocked},
    {EVENT_COULDNT_REACHPOINT, InSubstate<SUBSTATE_SEEKING_SEEKPOINT>, NextSeekPoint},
    {EVENT_COULDNT_REACHPOINT, nullptr, Emergency},
    {EVENT_IMPOSSIBLE, ImpossibleInBattle, StateAndTimer<AISTATE_ATTACKING, static_cast<RZsubstate>(114), 5>},
    {EVENT_IMPOSSIBLE, InSubstate<114>, Nothing},
    {EVENT_IMPOSSIBLE, InSubstate<SUBSTATE_DEFAULT_SHOWING_OR_HIDING_FIREARM>, Timer<10>},
    {EVENT_IMPOSSIBLE, nullptr, ImpossibleAsDone},
    {EVENT_FITAGAIN, Unconscious, Awaken},
    {EVENT_AFTER_SCRIPT_GO_ON, nullptr, GoOnAfterScript},
    {EVENT_OUTOFVIEW, LostWhileFighting, LostEnemy},
};

// ---- Expected handler ---------------------------------------------------------------

// Which expected events a row answers.
constexpr uint8_t R = 0x1;
constexpr uint8_t D = 0x2;
constexpr uint8_t T = 0x4;
constexpr uint8_t C = 0x8;  // EVENT-COULDNT-REACHPOINT, handed on by the unexpected table
// Also covers the bit that EventBit gives to unlisted types.
constexpr uint8_t kAny = 0xFF;

uint8_t EventBit(RZstimulusType type)
{
    switch (type)
    {
    case EVENT_REACHPOINT:
        return R;
    case EVENT_DONE:
        return D;
    case EVENT_TIMER:
        return T;
    case EVENT_COULDNT_REACHPOINT:
        return C;
    default:
        // Belongs to none of the named bits, so an event of another type can match a kAny row and
        // no other.
        return 0x80;
    }
}

bool AwakeningOver(Self& m, RZStimulus&)
{
    // The alert path, once, as a state change would take it.
    if (m.mbAlertPathTaken == 0 && m.mslAlertPath != -1)
    {
        // Marked as taken before anything else happens, so waking up a second time doesn't start
        // the alert path over. A path number of -1 means there is none.
        m.mbAlertPathTaken = 1;
        m.mPath.Init(m.mslAlertPath);
        m.mbOnRoute = true;
    }
    // A true answer means that he is busy gathering objects, and the looking around is left out so
    // as not to override that.
    if (m.RefillInventoryWithNearbyObjects())
        return false;
    m.SetState(AISTATE_WONDERING, SUBSTATE_WONDERING_LOOKING_1);
    m.LaunchTimer(30);
    return false;
}

bool WatchHeardSteps(Self& m, RZStimulus&)
{
    m.Face(m.mAlertLocation, -1.0f, false);
    m.SetState(AISTATE_WONDERING, SUBSTATE_WONDERING_WATCHING);
    m.LaunchTimer(50);
    return false;
}

template <RZsubstate next>
bool LookAround(Self& m, RZStimulus&)
{
    m.SetState(AISTATE_WONDERING, next);
    // Headings run from 0 to 15 and the mask wraps them: 13 + 5 = 18 becomes 2. Two such turns
    // leave him 10 steps from where he began, so he looks in three well spread directions.
    m.FaceTo(static_cast<int32_t>((Heading(m) + 5) & 15), false);
    // Gives 30 to 37 ticks, since the mask keeps the lowest three bits of the draw.
    m.LaunchTimer(30 + static_cast<uint32_t>(RZAIRandom::Draw() & 7));
    return false;
}

bool ApproachCornice(Self& m, RZStimulus&)
{
    // The list is rebuilt before the target is chosen, so that the choice rests on the enemies he
    // has now. If no target results, he goes back to duty and does not approach.
    m.ReinitializeThemList();
    m.mpSurrenderedTo = m.GetNewPrimaryTarget(0);
    if (Target(m) == nullptr)
    {
        m.ReturnToDuty(0);
        return false;
    }
    m.SetState(AISTATE_ATTACKING, SUBSTATE_ATTACKING_APPROACHING_CORNICE);
    m.GoNear(RZArtificialIntelligence::Position(Target(m), false), 60.0f, 0);
    return false;
}

bool AfterHeardNoise(Self& m, RZStimulus&)
{
    // The questions are asked in order of urgency and the first yes decides. KillHostagesIfAny
    // both acts and answers, so its branch is empty: when it returns true, nothing is left to do.
    if (Ask(m, QUESTION_FLEE))
        m.Flee();
    else if (Ask(m, QUESTION_RUN_FOR_HELP))
    {
        // When no help can be found, he searches around the noise just as he would have without
        // the wish for help.
        if (!m.RunToLookForHelp(m.mAlertLocation))
            m.SeekArea(m.mAlertLocation, 300.0f, kuwHeardNoiseSeekFlags, kslNone);
    }
    else if (m.KillHostagesIfAny())
    {
    }
    else if (Ask(m, QUESTION_SEARCH_AFTER_NOISE))
        m.SeekArea(m.mAlertLocation, 300.0f, kuwHeardNoiseSeekFlags, kslNone);
    else
        m.ReturnToDuty(0);
    return false;
}

bool Watch(Self& m, RZStimulus&)
{
    m.WatchSeekPointDirections();
    return false;
}

bool WatchNext(Self& m, RZStimulus&)
{
    m.WatchNextDirection();
    return false;
}

bool AfterSeeingBody(Self& m, RZStimulus&)
{
    RZElementActorHuman* pBody = ExaminedBody(m);
    if (pBody == nullptr)
    {
        m.ReturnToDuty(0);
        return false;
    }
    // The left side guards the right: hostages are at risk only when the body is that of a
    // soldier. If the call acts, the questions below are skipped.
    if (pBody->IsSoldier() && m.KillHostagesIfAny())
        return false;
    if (Ask(m, QUESTION_FLEE))
        m.Flee();
    else if (Ask(m, QUESTION_RUN_FOR_HELP))
    {
        // The alert location moves to the body, so that the run for help and what follows it refer
        // to this place and not to an older alarm.
        m.mAlertLocation = RZArtificialIntelligence::Position(pBody, false);
        if (!m.RunToLookForHelp(m.mAlertLocation))
            m.RunToExamineBody(pBody);
    }
    else if (Ask(m, QUESTION_EXAMINE_FAR_BODY))
        m.RunToExamineBody(pBody);
    else if (m.MaxNormDistance(pBody) >= 80.0f)
    {
        // Reached for a body 80 or more away that he doesn't want to examine. Normally he makes a
        // remark and goes back to duty, but while remark 11 is current he waits 10 ticks and the
        // same timer row comes here again. A body at 79 is examined regardless.
        if (m.mCurrentRemark != 11)
        {
            m.Say(14, 0, -1);
            m.ReturnToDuty(0);
        }
        else
            m.LaunchTimer(10);
    }
    else
        m.RunToExamineBody(pBody);
    return false;
}

bool ExamineReachedBody(Self& m, RZStimulus&)
{
    m.ExamineBody();
    return false;
}

bool BodyStillThere(Self& m, RZStimulus&)
{
    RZElementActorHuman* pBody = ExaminedBody(m);
    // While he is still running there, the body is checked every 10 ticks. If it is seen alive and
    // awake, there is nothing left to examine. Reaching it is handled by the other row of substate
    // 43.
    if (pBody != nullptr && !pBody->IsDead() && !pBody->IsUnconscious() && m.mpOwner->IsDetecting180Degrees(pBody))
        m.ReturnToDuty(0);
    else
        m.LaunchTimer(10);
    return false;
}

bool DeadBodyFound(Self& m, RZStimulus&)
{
    // The mark keeps the remark to the first dead body, however many he finds after it.
    if (m.mbSaidHeIsDead == 0)
    {
        m.Say(13, 0, -1);
        m.mbSaidHeIsDead = 1;
    }
    // ExamineOtherBodies runs whatever his attitude is, since it stands first and may send him to
    // the next body. The alert is raised when there is no other body and he isn't vengeful.
    if (!m.ExamineOtherBodies() && m.mAttitude != ATTITUDE_VENGEFUL)
        m.DeadBodyAlert(Own(m), 0);
    return false;
}

bool DutyUnlessOtherBody(Self& m, RZStimulus&)
{
    if (!m.ExamineOtherBodies())
        m.ReturnToDuty(0);
    return false;
}

bool SurroundEnemy(Self& m, RZStimulus&)
{
    m.RunToAttackEnemiesFromAllSides();
    return false;
}

bool AfterFriendInTrouble(Self& m, RZStimulus& s)
{
    // RunToLookForHelp is called only if he wants help, and he goes searching both when he doesn't
    // and when the run can't be made.
    if (Ask(m, QUESTION_FLEE))
        m.Flee();
    else if (!Ask(m, QUESTION_RUN_FOR_HELP) || !m.RunToLookForHelp(m.mAlertLocation))
        SeekAroundInterest600(m, s);
    return false;
}

bool InterceptOnCornice(Self& m, RZStimulus&)
{
    // While someone blocks the narrow way he stays in his substate and asks again after 20 ticks.
    // Both the timer and the arrival lead here, so the check is repeated until the way is free.
    if (m.IsSomeoneInFrontOfMeOnCornice())
    {
        m.LaunchTimer(20);
        return false;
    }
    m.SetState(AISTATE_SEEKING, SUBSTATE_SEEKING_INTERCEPTING_ON_CORNICE);
    m.GoTo(m.mAlertLocation, 0, 1.0f);
    return false;
}

bool SeekUnlessRefill(Self& m, RZStimulus& s)
{
    if (!m.RefillInventoryWithNearbyObjects())
        SeekAroundInterest600(m, s);
    return false;
}

bool DutyUnlessRefill(Self& m, RZStimulus&)
{
    if (!m.RefillInventoryWithNearbyObjects())
        m.ReturnToDuty(0);
    return false;
}

bool FleeUnlessRefill(Self& m, RZStimulus&)
{
    if (!m.RefillInventoryWithNearbyObjects())
        m.Flee();
    return false;
}

bool GoToAquarium(Self& m, RZStimulus&)
{
    m.SetState(AISTATE_SEEKING, SUBSTATE_SEEKING_BROKEN_AQUARIUM);
    m.GoNear(m.mAlertLocation, 30.0f, 0);
    return false;
}

bool AtAquarium(Self& m, RZStimulus&)
{
    m.SetState(AISTATE_SEEKING, SUBSTATE_SEEKING_BROKEN_AQUARIUM_WATCHING);
    m.Say(17, 0, -1);
    m.LaunchTimer(50);
    return false;
}

bool TurnedToEnemy(Self& m, RZStimulus&)
{
    m.SetState(AISTATE_ATTACKING, SUBSTATE_ATTACKING_REACTIONTIME);
    m.MakePreBattleDecisions();
    RZElementActorHuman* pTarget = Target(m);
    uint32_t ulTicks = 10;
    // He normally takes 10 ticks before acting. With the enemy closer than 30 and not in animation
    // 23, it is 1 tick. At a distance of exactly 30 it is still 10.
    if (pTarget != nullptr && pTarget->GetSprite()->mulCurrentAnimation != kulAnimation23 &&
        m.Distance(pTarget) < 30.0f)
        ulTicks = 1;
    m.LaunchTimer(ulTicks);
    return false;
}

// Carries out what TurnedToEnemy decided, after the reaction time has run off. The decisions must
// therefore have been made before the timer fires.
bool CarryOut(Self& m, RZStimulus&)
{
    m.CarryOutPreBattleDecisions();
    return false;
}

bool RanToEnemy(Self& m, RZStimulus& s)
{
    m.StopAll();
    m.IAmInTrouble(Target(m), false);
    return Battle(m, s);
}

bool WaitForPCOrFight(Self& m, RZStimulus& s)
{
    RZElementActorHuman* pTarget = Target(m);
    // A player character of camp 1 is given 50 ticks. The timer row for the same substates goes
    // straight to battle, so a finished command earns him no more than one such wait.
    if (pTarget != nullptr && pTarget->IsPC() && pTarget->GetCamp() == 1)
        m.LaunchTimer(50);
    else
        Battle(m, s);
    return false;
}

bool ChargeGoesOn(Self& m, RZStimulus& s)
{
    RZElementActorHuman* pTarget = Target(m);
    if (pTarget != nullptr)
    {
        const RZLocation where = RZArtificialIntelligence::Position(pTarget, false);
        // The alert location serves as the place he is charging at. If the enemy's position is
        // exactly the same, the run is still good and is checked again in 10 ticks. If x or y
        // differs, the club attack is started anew towards the new place.
        if (where.x == m.mAlertLocation.x && where.y == m.mAlertLocation.y)
        {
            m.LaunchTimer(10);
            return false;
        }
    }
    return Club(m, s);
}

bool InCover(Self& m, RZStimulus&)
{
    m.SetState(AISTATE_ATTACKING, SUBSTATE_ATTACKING_COVERING);
    if (Target(m) != nullptr)
        m.SetDirectionTowards(Target(m), true);
    // No timer is set here, so it takes another event, such as the end of the crouch, to move him
    // on.
    LaunchCommand(m, kulCommandCrouch);
    return false;
}

bool GrenadeThrown(Self& m, RZStimulus& s)
{
    // The inventory is searched again after the throw, before the next decisions, so that he
    // doesn't plan with a grenade he no longer has.
    const RZElementObject* pGrenade =
        m.mpOwner->SearchInventoryObject(RZObjectType::kThrowable, RZObjectSubtype::kGrenade, 0);
    m.mbHasGrenade = pGrenade != nullptr ? 1 : 0;
    return Battle(m, s);
}

bool GrenadeReact(Self& m, RZStimulus&)
{
    m.GrenadeReaction();
    return false;
}

template <RZsubstate next, RZcommand command, uint32_t ulTicks>
bool GrenadeCover(Self& m, RZStimulus&)
{
    m.SetState(AISTATE_ATTACKING, next);
    LaunchCommand(m, command);
    m.LaunchTimer(ulTicks);
    return false;
}

bool TurnAround(Self& m, RZStimulus&)
{
    m.SetState(AISTATE_ATTACKING, SUBSTATE_ATTACKING_GRENADEALERT_LEAVING_COVER_TURN);
    // Flipping bit 3 turns him by 8 of 16 directions, half a circle, with no need to wrap: 3
    // becomes 11 and 11 becomes 3.
    m.FaceTo(static_cast<int32_t>(Heading(m) ^ 8), false);
    return false;
}

bool ThrowBack(Self& m, RZStimulus&)
{
    m.ThrowGrenadeBack();
    return false;
}

bool KillCivilian(Self& m, RZStimulus&)
{
    // The target may have changed since he took aim. If it is no longer a civilian, the cast
    // passes null on.
    m.AttackCivilian(dynamic_cast<RZElementActorCivilian*>(Target(m)));
    return false;
}

bool FaceTargetAtBetterPosition(Self& m, RZStimulus&)
{
    m.SetState(AISTATE_ATTACKING, SUBSTATE_ATTACKING_RUNNING_TO_BETTER_POSITION_TURN);
    if (Target(m) != nullptr)
        m.Face(Target(m), false);
    return false;
}

bool TookObjectInBattle(Self& m, RZStimulus& s)
{
    // The enemy may be gone by the time the object is taken. With no one to face, he decides anew
    // at once and doesn't go through the turn.
    if (Target(m) == nullptr)
        return Battle(m, s);
    return FaceTargetAtBetterPosition(m, s);
}

bool DummyTurn(Self& m, RZStimulus&)
{
    // The end of one turn starts the next, so he keeps spinning. Steps of 3 pass through all 16
    // headings before one repeats, for example 14, 1, 4, 7.
    m.FaceTo(static_cast<int32_t>((Heading(m) + 3) & 15), false);
    return false;
}

bool Arrested(Self& m, RZStimulus&)
{
    m.SetState(AISTATE_MENACING, SUBSTATE_MENACING_ARRESTED_ENEMY);
    if (Target(m) != nullptr)
        m.SetDirectionTowards(Target(m), true);
    m.LaunchTimer(10);
    return false;
}

bool WatchArrested(Self& m, RZStimulus& s)
{
    // The target is chosen again at each check, so an enemy who has become more pressing can take
    // the place of the arrested one.
    m.ReinitializeThemList();
    m.mpSurrenderedTo = m.GetNewPrimaryTarget(0);
    RZElementActorHuman* pTarget = Target(m);
    if (pTarget == nullptr)
        return Battle(m, s);
    const RZSequenceElement* pCurrent = pTarget->mpCurrentElement;
    const bool bHandsUp = pCurrent != nullptr && pCurrent->mulCommand == kulCommandHandsUp;
    // Lying down or running the hands-up command counts as still surrendering, and he looks again
    // in 10 ticks. If neither holds, the opinion is changed before BattleDecisions, so that the
    // decisions already take it into account.
    if (pTarget->GetPosture() != kPostureLying && !bHandsUp)
    {
        m.Say(9, 0, -1);
        m.UpdateOpinionAboutHuman(pTarget, OPINION_WARNED);
        return Battle(m, s);
    }
    m.LaunchTimer(10);
    return false;
}

bool HelpReached(Self& m, RZStimulus&)
{
    // The alerting state stands before the friends are called. The timer row for substate 106 then
    // sends him to search around the alert location with radius 600.
    m.SetState(AISTATE_FLEEING, SUBSTATE_FLEEING_ALERTING);
    m.LaunchTimer(10);
    m.AlertFriends();
    return false;
}

bool SeekAfterAlerting(Self& m, RZStimulus&)
{
    m.SeekArea(m.mAlertLocation, 600.0f, 0, kslNone);
    return false;
}

bool PanicRunOver(Self& m, RZStimulus& s)
{
    // With no panic runs left, the mark is cleared before the shared code sees the event. A
    // blocked run arrives here too, through PanicRunBlocked, so it is cleared whether or not the
    // point was reached.
    if (m.mubPanicRunsLeft == 0)
        m.muwPanicMark = 0;
    return Common(m, s);
}

bool HandsStillUp(Self& m, RZStimulus&)
{
    m.RefreshSurrendering(false);
    return false;
}

// Matched by substate and event alone; the state isn't looked at. Both ends of the range are
// included, so 8 to 12 covers five substates.
struct ExpectedRow
{
    uint16_t muwFirst;  // substates muwFirst..muwLast
    uint16_t muwLast;
    uint8_t mubOn;
    Action mpfnAction;
};

// The first fitting row is the only one run. Rows for one substate mostly split the events between
// them, such as arrival and timer in 67. In 107 they overlap, and the R | C row must come before
// the kAny row or it would never be used. A pair without a row, such as an arrival in substate 60,
// is ignored. The numbers are substate values, so renumbering the substates means changing this
// table.
const ExpectedRow kaExpectedRows[] = {
    {4, 4, D | T, AwakeningOver},
    {8, 12, kAny, Common},
    {14, 14, kAny, Common},
    {16, 18, kAny, Common},
    {20, 20, D | T, Duty},
    {24, 24, T, WatchHeardSteps},
    {25, 25, T, Duty},
    {26, 26, T, LookAround<SUBSTATE_WONDERING_LOOKING_2>},
    {27, 27, T, LookAround<SUBSTATE_WONDERING_LOOKING_3>},
    {28, 28, D, Duty},
    {36, 36, T, ApproachCornice},
    {39, 39, T, AfterHeardNoise},
    {40, 40, R, Watch},
    {41, 41, T, WatchNext},
    {42, 42, T, AfterSeeingBody},
    {43, 43, R, ExamineReachedBody},
    {43, 43, T, BodyStillThere},
    {44, 44, T, DeadBodyFound},
    {45, 45, D | T, DutyUnlessOtherBody},
    {46, 46, T, Duty},
    {47, 47, T, SurroundEnemy},
    {48, 48, T, AfterFriendInTrouble},
    {49, 50, R | T, InterceptOnCornice},
    {51, 51, R, Duty},
    {52, 52, R, PickUp<Duty>},
    {52, 52, D, SeekUnlessRefill},
    {53, 53, T, GoToAquarium},
    {54, 54, R, AtAquarium},
    {55, 55, T, Duty},
    {56, 56, R, SeekAroundInterest600},
    {59, 59, D | T, TurnedToEnemy},
    {60, 60, T, CarryOut},
    {61, 61, R | T, RanToEnemy},
    {62, 62, D, StateAndTimer<AISTATE_ATTACKING, SUBSTATE_ATTACKING_SHOOTING_PAUSE, 10>},
    {63, 63, T, Battle},
    {64, 65, D, WaitForPCOrFight},
    {64, 65, T, Battle},
    {66, 66, D | T, Battle},
    {67, 67, R, Club},
    {67, 67, T, ChargeGoesOn},
    {68, 68, T, Club},
    {69, 69, D, Club},
    {70, 70, D, Battle},
    {71, 71, R, InCover},
    {72, 72, D, Battle},
    {73, 73, D, StateAndTimer<AISTATE_ATTACKING, SUBSTATE_ATTACKING_SHOOTING_FROM_COVER_PAUSE, 10>},
    {74, 74, T, Battle},
    {76, 76, T, Battle},
    {75, 75, D, Battle},
    {77, 77, D, GrenadeThrown},
    {78, 78, R, StateAndTimer<AISTATE_ATTACKING, SUBSTATE_ATTACKING_WAITING_CORNICE, 50>},
    {79, 79, R, Timer<50>},
    {80, 80, R, Battle},
    {81, 81, T, GrenadeReact},
    {82, 82, R, GrenadeCover<SUBSTATE_ATTACKING_GRENADEALERT_COVERING, kulCommandCrouch, 300>},
    {83, 83, T, GrenadeCover<SUBSTATE_ATTACKING_GRENADEALERT_LEAVING_COVER, kulCommandStandUp, 100>},
    {84, 84, D, TurnAround},
    {85, 85, D, Battle},
    {87, 87, D, ThrowBack},
    {88, 88, D, Battle},
    {89, 89, T, KillCivilian},
    {90, 90, R, FaceTargetAtBetterPosition},
    {91, 91, D, Battle},
    {92, 92, R, PickUp<Battle>},
    {92, 92, D, TookObjectInBattle},
    {93, 93, D, DummyTurn},
    {96, 96, T, Arrested},
    {97, 97, T, WatchArrested},
    {101, 104, kAny, Common},
    {105, 105, R, HelpReached},
    {106, 106, T, SeekAfterAlerting},
    {107, 107, R | C, PanicRunOver},
    {107, 107, kAny, Common},
    {108, 108, R, FleeUnlessRefill},
    {111, 111, T, HandsStillUp},
    {114, 114, T, Battle},
    {115, 115, R, PickUp<Duty>},
    {115, 115, D, DutyUnlessRefill},
};

// ---- Dispatch -------------------------------------------------------------------------

enum class Handler : uint8_t
{
    // Also what a stimulus gets whose type has no dispatch row.
    kNothing,
    kAlerting,
    kUnexpected,
    kExpected,
    kReturnToDuty,
};

struct DispatchRow
{
    RZstimulusType mType;
    Handler mHandler;
    uint16_t muwPriority;  // 0: the priority stays
};

// Each type appears once, so the order is free. A row can raise the priority without running a
// handler, as EVENT_PANIC does. The 666 of a grenade call lies far above the 10 that is the next
// highest, so in AnswerQuestion it gives way to none of the others.
const DispatchRow kaDispatchRows[] = {
    {EVENT_VIEW, Handler::kAlerting, 10},
    {EVENT_OUTOFVIEW, Handler::kUnexpected, 0},
    {EVENT_HEAR, Handler::kAlerting, 2},
    {EVENT_REACHPOINT, Handler::kExpected, 0},
    {EVENT_COULDNT_REACHPOINT, Handler::kUnexpected, 0},
    {EVENT_DONE, Handler::kExpected, 0},
    {EVENT_IMPOSSIBLE, Handler::kUnexpected, 0},
    {EVENT_TIMER, Handler::kExpected, 0},
    {EVENT_HURT, Handler::kAlerting, 10},
    {EVENT_SEESBODY, Handler::kAlerting, 6},
    {EVENT_SEESOBJECT, Handler::kAlerting, 2},
    {EVENT_SEESFRIENDINTROUBLE, Handler::kAlerting, 7},
    {EVENT_FITAGAIN, Handler::kUnexpected, 0},
    {EVENT_GOTHIT, Handler::kAlerting, 10},
    {EVENT_LOSE_CONSCIOUSNESS, Handler::kAlerting, 0},
    {EVENT_AFTER_SCRIPT_GO_ON, Handler::kUnexpected, 0},
    {EVENT_RETURN_TO_DUTY, Handler::kReturnToDuty, 0},
    {EVENT_PANIC, Handler::kNothing, 8},
    {CALL_ALERT, Handler::kAlerting, 8},
    {CALL_LOOKTHERE, Handler::kAlerting, 3},
    {EVENT_STOP, Handler::kAlerting, 0},
    {EVENT_ENEMY_RISES_WEAPON, Handler::kAlerting, 0},
    {EVENT_ESCORT_START, Handler::kNothing, 0},
    {EVENT_ESCORT_END, Handler::kNothing, 0},
    {CALL_GRENADE, Handler::kAlerting, 666},
    {EVENT_CORNICE_PROXIMITY_ALERT, Handler::kAlerting, 0},
    {EVENT_VIEW_CIVILIAN_TO_KILL, Handler::kAlerting, 0},
    {EVENT_HANDCUFFED, Handler::kNothing, 10},
    {EVENT_SEES_BROKEN_AQUARIUM, Handler::kAlerting, 2},
};

const DispatchRow* FindDispatchRow(RZstimulusType type)
{
    for (const DispatchRow& row : kaDispatchRows)
        if (row.mType == type)
            return &row;
    return nullptr;
}

// The attitudes (bit per attitude 0..5) for which a question is true;
// questions 5 and 7 have more to them.
constexpr uint8_t kaubQuestionAttitudes[] = {
    0x24,  // 0: 2, 5
    0x04,  // 1: 2
    0x3F,  // 2: always
    0x08,  // 3: 3
    0x10,  // 4: 4
    0x04,  // 5: 2, and 5 with an opinion of the lost enemy
    0x00,  // 6: none
    0x00,  // 7: by priority
    0x06,  // 8: 1, 2
};
}  // namespace

// Carries one stimulus from arrival to answer: StartThink may turn it away, the dispatch row sets
// the priority and names the handler, and that handler runs the first fitting row of its table.
// Actions may raise further stimuli and so come back in here before the outer call has ended.
bool RZArtificialMalignity::Think(RZStimulus& stimulus)
{
    RegisterLogLine(LOGLINE_STIMULUS_RECEIVED, stimulus.mType);
    if (!StartThink(stimulus))
    {
        // EndThink is called on this way out too, so that it follows StartThink on both paths. A
        // stimulus turned away is answered with true.
        EndThink();
        return true;
    }
    // Must come before the handlers, because QUESTION_ACCEPT_NEW_TASK compares this priority while
    // they run.
    UpdateNewTaskPriority(stimulus);
    bool bAnswer = false;
    const DispatchRow* pRow = FindDispatchRow(stimulus.mType);
    switch (pRow != nullptr ? pRow->mHandler : Handler::kNothing)
    {
    case Handler::kAlerting:
        bAnswer = ThinkAlertingEvent(stimulus);
        break;
    case Handler::kUnexpected:
        bAnswer = ThinkUnexpectedEvent(stimulus);
        break;
    case Handler::kExpected:
        bAnswer = ThinkExpectedEvent(stimulus);
        break;
    case Handler::kReturnToDuty:
        ReturnToDuty(0);
        break;
    case Handler::kNothing:
        break;
    }
    EndThink();
    return bAnswer;
}

void RZArtificialMalignity::UpdateNewTaskPriority(RZStimulus& stimulus)
{
    // A priority of 0 keeps the old value. After a noise has set 2, a timer event leaves it at 2.
    const DispatchRow* pRow = FindDispatchRow(stimulus.mType);
    if (pRow != nullptr && pRow->muwPriority != 0)
        muwNewTaskPriority = pRow->muwPriority;
}

bool RZArtificialMalignity::AnswerQuestion(RZquestion question, bool)
{
    const uint32_t ulAttitude = mAttitude;
    // An attitude beyond the known six says yes to whatever is asked. It also keeps the shift at
    // the end within the bits of the table.
    if (ulAttitude > ATTITUDE_VENGEFUL)
        return true;
    if (question == QUESTION_ACCEPT_NEW_TASK)
    {
        // The third priority word is always 0 and never blocks.
        if (muwNewTaskPriority >= muwCurrentTaskPriority)
            return true;
        // Reached when the new task weighs less than the current one; a tie has already been
        // accepted. A new 2 against a current 6 is refused while he is wondering or seeking, and
        // accepted in the other states.
        return mCurrentState != AISTATE_WONDERING && mCurrentState != AISTATE_SEEKING;
    }
    // For a vengeful soldier this depends on mpLostEnemy, so that must be set before the question
    // is asked. Other attitudes go on to the table.
    if (question == QUESTION_CHASE_ESCAPING_PC && ulAttitude == ATTITUDE_VENGEFUL)
        return mpLostEnemy != nullptr && GetOpinionAboutHuman(mpLostEnemy) != OPINION_NONE;
    // The entries are one byte each, so sizeof is their number, 9. Questions from 9 up are
    // answered with no and don't read past the end.
    if (question >= sizeof(kaubQuestionAttitudes))
        return false;
    // Question 0 has 0x24: attitude 5 tests 0x20 and gets yes, attitude 3 tests 0x08 and gets no.
    return (kaubQuestionAttitudes[question] & (1u << ulAttitude)) != 0;
}

// Half the given ticks, rounded down, so 25 becomes 12 and 1 becomes 0.
void RZArtificialMalignity::React(uint16_t uwTicks) { LaunchTimer(uwTicks / 2u); }

bool RZArtificialMalignity::ThinkAlertingEvent(RZStimulus& stimulus)
{
    // The procedures may raise further stimuli; the rows read the payload as it came.
    RZStimulus copy = stimulus;
    bool bAnswer = false;
    for (const AlertingRow& row : kaAlertingRows)
    {
        // The state is read again for each row. If a row that goes on has changed it, the rows
        // after it are matched against the new state.
        if (row.mType != copy.mType || (row.mubStates & StateBit(mCurrentState)) == 0)
            continue;
        if (row.mpfnWhen != nullptr && !row.mpfnWhen(*this, copy))
            continue;
        // With several rows run, the answer of the last one counts.
        bAnswer = row.mpfnAction(*this, copy);
        if (!row.mbThenGoOn)
            break;
    }
    return bAnswer;
}

bool RZArtificialMalignity::ThinkUnexpectedEvent(RZStimulus& stimulus)
{
    for (const UnexpectedRow& row : kaUnexpectedRows)
    {
        if (row.mType != stimulus.mType || (row.mpfnWhen != nullptr && !row.mpfnWhen(*this, stimulus)))
            continue;
        // The result is dropped, and this handler answers false whatever the action returned.
        row.mpfnAction(*this, stimulus);
        break;
    }
    return false;
}

bool RZArtificialMalignity::ThinkExpectedEvent(RZStimulus& stimulus)
{
    // One row at most is run, so a substate set by its action waits for the next event and is not
    // matched against the rest of the table.
    const uint32_t ulSubstate = mCurrentSubstate;
    const uint8_t ubEvent = EventBit(stimulus.mType);
    for (const ExpectedRow& row : kaExpectedRows)
    {
        if (ulSubstate < row.muwFirst || ulSubstate > row.muwLast || (row.mubOn & ubEvent) == 0)
            continue;
        return row.mpfnAction(*this, stimulus);
    }
    return false;
}

void RZArtificialMalignity::CouldntReachpointEmergencyRoutine()
{
    if (mpOwner->IsTooBusyToThinkNow())
    {
        // Held, the brain keeps the event for when the body is free.
        NonScriptLockAI(2);
        Think(EVENT_COULDNT_REACHPOINT);
        return;
    }
    switch (mCurrentState)
    {
    case AISTATE_SLEEPING:
    case AISTATE_DEFAULT:
    case AISTATE_WONDERING:
    case AISTATE_MENACING:
    case AISTATE_FLEEING:
        ReturnToDuty(2);
        break;
    case AISTATE_SEEKING:
        // The goal can't be reached, so he searches around the place where he stands.
        SeekArea(Position(mpOwner, false), 300.0f, 0, kslNone);
        break;
    case AISTATE_ATTACKING:
        BattleDecisions();
        break;
    default:
        break;
    }
}

// Called with a human that isn't null, as LostWhileFighting makes sure. The checks go from the
// cheapest outcome to the full chase, and each one that applies returns.
void RZArtificialMalignity::LostEnemyProcedure(RZElementActorHuman* pHuman)
{
    RZElementActorNPC& body = *mpOwner;
    // 1.
    int32_t slDirection = kslNone;
    // The direction starts as none, so the searches below have a valid value even if the forecast
    // doesn't supply one.
    pHuman->ForecastDestinationForIA(mAlertLocation, slDirection);
    mpLostEnemy = pHuman;
    mbEnemyLost = 1;
    // 2.
    ReinitializeThemList();
    // With other enemies left, or a civilian as target, the fight goes on without a change of
    // state. The lost enemy is still remembered, since that was noted above.
    if (mlistThem.Size() != 0 || (Target(*this) != nullptr && Target(*this)->IsCivilian()))
        return;
    // 3.
    if (Distance(pHuman) < 50.0f)
    {
        // An enemy less than 50 away can hardly have got far, so he turns and watches for 50 ticks
        // before anything larger is started.
        Face(pHuman, false);
        SetState(AISTATE_WONDERING, SUBSTATE_WONDERING_WATCHING);
        LaunchTimer(50);
        return;
    }
    // 4.
    const RZLocation there = Position(pHuman, false);
    const RZLocation here = Position(&body, false);
    auto* pCornice = dynamic_cast<RZSectorMotionArea*>(there.mpSector);
    const auto* pOwnArea = dynamic_cast<RZSectorMotionArea*>(here.mpSector);
    // Applies when the enemy is on a cornice and he is not. A sector that isn't a motion area
    // counts as not being on one.
    if (pCornice != nullptr && pCornice->mbCornice && (pOwnArea == nullptr || !pOwnArea->mbCornice))
    {
        RZLocation far;
        RZLocation near;
        float fFar = 0.0f;
        float fNear = 0.0f;
        bool bAnyNear = false;
        for (uint32_t ul = 0; ul < pCornice->marrayGates.GetSize(); ++ul)
        {
            const RZSectorMotionArea::Gate& gate = pCornice->marrayGates[ul];
            if (gate.mpGate == nullptr)
                continue;
            // Takes the end of the gate opposite to the one the flag marks, as the point to run to
            // outside the cornice.
            const RZLocation& off = gate.mbSecondEnd ? gate.mpGate->mLocationFirst : gate.mpGate->mLocationSecond;
            const float fDx = off.x - here.x;
            const float fDy = off.y - here.y;
            // Squares are enough for comparing, so no root is taken. From 0,0 the points 30,40 and
            // 6,8 give 2500 and 100: the first is the far end, the second the near one. With a
            // single gate both are the same point.
            const float fSquare = fDx * fDx + fDy * fDy;
            if (fSquare > fFar)
            {
                fFar = fSquare;
                far = off;
            }
            // The flag is needed because fNear starts at 0, and no square could be smaller than
            // that.
            if (!bAnyNear || fSquare < fNear)
            {
                bAnyNear = true;
                fNear = fSquare;
                near = off;
            }
        }
        // Still 0 when there was no usable gate, or when the gates found lie exactly where he
        // stands. There is no end to run to, so he searches the forecast place.
        if (fFar == 0.0f)
        {
            SeekArea(mAlertLocation, 300.0f, kuwLostEnemySeekFlags, slDirection);
            return;
        }
        // Replaces the forecast by the place where the enemy is now. InterceptOnCornice later
        // walks to this location.
        mAlertLocation = there;
        bool bFarFailed = false;
        if (mbRunToOtherEndOfCorniceToInterceptEnemy)
        {
            SetState(AISTATE_SEEKING, SUBSTATE_SEEKING_RUNNING_TO_FAR_END_OF_CORNICE);
            GoTo(far, kuwCorniceFarFlags, 1.0f);
            // The far end turned out to be unreachable. The held-back event is used up here, so it
            // doesn't start the emergency routine later, and clearing the other flag lets the next
            // block send him to the near end.
            if (mbDeferredCouldntReachpoint)
            {
                mbDeferredCouldntReachpoint = false;
                mbRunToOtherEndOfCorniceToInterceptEnemy = false;
                bFarFailed = true;
            }
        }
        // A test of its own and not an else, because the block above may just have cleared the
        // flag.
        if (!mbRunToOtherEndOfCorniceToInterceptEnemy)
        {
            SetState(AISTATE_SEEKING, SUBSTATE_SEEKING_RUNNING_TO_NEAR_END_OF_CORNICE);
            GoTo(near, kuwGotoRun, 1.0f);
        }
        // He changes ends from one time to the next: after the far end the flag becomes false,
        // after the near end true. If the far end failed, the flag was already cleared and
        // flipping it would send him straight back there next time, so it stays false.
        if (!bFarFailed)
            mbRunToOtherEndOfCorniceToInterceptEnemy = !mbRunToOtherEndOfCorniceToInterceptEnemy;
        return;
    }
    // 5.
    body.Unfocus();
    // The answer for a vengeful soldier depends on his opinion of mpLostEnemy, which was set to
    // this human above. If he doesn't give chase, he turns towards the enemy and plans the battle
    // again.
    if (pHuman->IsPC() && AnswerQuestion(QUESTION_CHASE_ESCAPING_PC, false))
    {
        Say(10, 0, -1);
        SeekArea(mAlertLocation, 300.0f, kuwLostEnemySeekFlags, slDirection);
        return;
    }
    SetDirectionTowards(pHuman, true);
    BattleDecisions();
}

void RZArtificialMalignity::ReplayQueuedStimuli()
{
    while (!mlistStimuli.empty())
    {
        // Locked again: the rest waits in the queue.
        if (mubLockMask != 0 || mbScriptLocked != 0)
            break;
        // Copied and removed before it is handled, since the reference from front ends with the
        // pop and handling it may add to the queue.
        const RZstimulus queued = mlistStimuli.front();
        mlistStimuli.pop_front();
        // A queued stimulus is either a full record or a bare code, and the type is taken from
        // whichever is there.
        const uint32_t ulType = queued.mRecord ? static_cast<uint32_t>(queued.mRecord->mType) : queued.mulCode;
        // This event is what starts the replay. Passing it on would enter this method again from
        // inside its own loop.
        if (ulType != EVENT_AFTER_SCRIPT_GO_ON)
            RZArtificialIntelligence::Think(queued);
    }
    // If a replayed stimulus has moved him out of the default state, that is left alone. Otherwise
    // he takes up his usual occupation below.
    if (mCurrentState != AISTATE_DEFAULT)
        return;
    if (!mbOnRoute || mPath.GetWaypointCount() == 0)
    {
        // Set before ReturnToDuty, so that a soldier who is sitting has the matching action when
        // he resumes his post.
        if (mpOwner->GetPosture() == kPostureSeated)
            mulPostAction = kulPostActionSeated;
        ReturnToDuty(0);
        return;
    }
    // Moves on before CurrentWaypoint is read, so he heads for the following waypoint and not the
    // one he was at. The empty path was ruled out above.
    ++mPath;
    SetState(AISTATE_DEFAULT, SUBSTATE_DEFAULT_ENROUTE);
    GoTo(CurrentWaypoint(), muwWalkingFlags);
}
