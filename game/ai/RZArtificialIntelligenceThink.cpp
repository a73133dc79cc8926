// The think cycle: how a stimulus is admitted, queued, refused or deferred,
// the locks, the AI timer, the log and the alert level.
#include <cstdlib>

#include "RZAIPorts.h"
#include "RZArtificialIntelligence.h"
#include "RZElementActorNPC.h"
#include "RZElementTarget.h"
#include "RZElementObject.h"
#include "RZGlobalOptions.h"
#include "RZLevelEngine.h"
#include "RZLevelScript.h"
#include "VMCore.h"

namespace
{
// Deferred answers are raised again below this depth, turned into a return
// to duty below the second, and dropped from there on.
constexpr uint8_t kubRaiseDepth = 100;
constexpr uint8_t kubReturnToDutyDepth = 111;
// The body's command during which a script lock does not stop it.
constexpr uint32_t kulScriptLockCommand = 125;
constexpr RZpriority kulScriptLockStop = 8;

// Returns the counter itself, so SetAlertStatus can change it in place. Any level other than
// yellow or red is counted as green.
std::atomic<uint16_t>& AlertCounter(RZalert alert)
{
    switch (alert)
    {
    case ALERT_YELLOW:
        return RZArtificialIntelligence::muwYellowAlertSoldiers;
    case ALERT_RED:
        return RZArtificialIntelligence::muwRedAlertSoldiers;
    default:
        return RZArtificialIntelligence::muwGreenAlertSoldiers;
    }
}

// The highest level held by at least one counted soldier wins: with one soldier at red and five at
// yellow the result is red. Green is also the answer when all counters are 0.
RZalert OverallAlert()
{
    if (RZArtificialIntelligence::muwRedAlertSoldiers.load() > 0)
        return ALERT_RED;
    if (RZArtificialIntelligence::muwYellowAlertSoldiers.load() > 0)
        return ALERT_YELLOW;
    return ALERT_GREEN;
}

// The record comes first because it is the full form of the stimulus; mulCode is used only for
// entries without one.
RZstimulusType TypeOf(const RZstimulus& queued)
{
    return queued.mRecord ? queued.mRecord->mType : static_cast<RZstimulusType>(queued.mulCode);
}
}  // namespace

// ---- What the body hands over ---------------------------------------------------------

void RZArtificialIntelligence::Think(const RZstimulus& stimulus)
{
    // RZstimulus is the form the body hands over and the queue holds, RZStimulus is the brain's
    // record; the names differ only in the case of one letter. A record inside the entry overrides
    // its other fields.
    if (stimulus.mRecord)
    {
        RZStimulus record = *stimulus.mRecord;
        Think(record);
        return;
    }
    const auto type = static_cast<RZstimulusType>(stimulus.mulCode);
    if (stimulus.mbNoise)
    {
        Think(type, stimulus.mNoise);
        return;
    }
    RZElement* pElement = stimulus.mpElement;
    // A null element fails the casts and ends in the last branch, as a stimulus with a type and no
    // payload.
    if (auto* pHuman = dynamic_cast<RZElementActorHuman*>(pElement))
        Think(type, pHuman);
    else if (auto* pObject = dynamic_cast<RZElementObject*>(pElement))
        Think(type, pObject);
    else if (auto* pTarget = dynamic_cast<RZElementTarget*>(pElement))
        Think(type, pTarget);
    else
        Think(type);
}

// Takes plain numbers from the body and casts them without a range check, so the caller must pass
// valid enum values.
void RZArtificialIntelligence::SetState(uint32_t ulState, uint32_t ulSubstate)
{
    SetState(static_cast<RZaIState>(ulState), static_cast<RZsubstate>(ulSubstate));
}

void RZArtificialIntelligence::SetAlertStatus(uint32_t ulStatus, uint32_t ulFlags)
{
    SetAlertStatus(static_cast<RZalert>(ulStatus), static_cast<uint16_t>(ulFlags));
}

// ---- Raising stimuli ------------------------------------------------------------------

RZStimulus RZArtificialIntelligence::MakeStimulus(RZstimulusType type, uint32_t ulPayloadKind) const
{
    // The payload kind says which member of mInfo is valid. The caller must fill in the matching
    // member, since StartThink reads mpHuman on the strength of the kind alone.
    RZStimulus stimulus;
    stimulus.mType = type;
    stimulus.mulPayloadKind = ulPayloadKind;
    return stimulus;
}

bool RZArtificialIntelligence::Think(RZstimulusType type)
{
    RZStimulus stimulus = MakeStimulus(type, RZPayloadKind::kNone);
    stimulus.mInfo.muwValue = 0;
    return Think(stimulus);
}

bool RZArtificialIntelligence::Think(RZstimulusType type, RZElementActorHuman* pHuman)
{
    RZStimulus stimulus = MakeStimulus(type, RZPayloadKind::kHuman);
    stimulus.mInfo.mpHuman = pHuman;
    return Think(stimulus);
}

bool RZArtificialIntelligence::Think(RZstimulusType type, const RZnoise& noise)
{
    RZStimulus stimulus = MakeStimulus(type, RZPayloadKind::kNoise);
    stimulus.mInfo.mNoise = noise;
    return Think(stimulus);
}

bool RZArtificialIntelligence::Think(RZstimulusType type, RZElementObject* pObject)
{
    RZStimulus stimulus = MakeStimulus(type, RZPayloadKind::kObject);
    stimulus.mInfo.mpObject = pObject;
    return Think(stimulus);
}

bool RZArtificialIntelligence::Think(RZstimulusType type, RZElementTarget* pTarget)
{
    RZStimulus stimulus = MakeStimulus(type, RZPayloadKind::kTarget);
    stimulus.mInfo.mpTarget = pTarget;
    return Think(stimulus);
}

// ---- Admission ----------------------------------------------------------------------------

bool RZArtificialIntelligence::Refuse(uint32_t ulCode)
{
    // The code is logged so that each refusal can be told apart later. The result is false in all
    // cases, so an admission step can log and leave in one statement.
    RegisterLogLine(LOGLINE_STIMULUS_REFUSED, ulCode);
    return false;
}

bool RZArtificialIntelligence::PassesScriptFilter(RZElementActorHuman* pSubject, int32_t slCode)
{
    VMCore* pCore = mpOwner->mpVMCore;
    if (pCore == nullptr || !gGlobalOptions.mbScripts || !pCore->HasFunction("FilterAIEvent"))
        return true;
    // The script's current object is swapped for this NPC during the call and put back afterwards,
    // whether or not the call succeeds. The cast to RZLevelElement matters because the pointer is
    // handed on without its type.
    RZLevelScript& script = RZLevelScript::Get();
    void* pSaved = script.GetScriptThis();
    script.SetScriptThis(static_cast<RZLevelElement*>(mpOwner));
    const int32_t aslArguments[2] = {
        static_cast<int32_t>(
            VMCore::mHandleRegistry.GetHandle(pSubject != nullptr ? static_cast<RZLevelElement*>(pSubject) : nullptr)),
        slCode};
    for (const int32_t slArgument : aslArguments)
        pCore->PushParameter(reinterpret_cast<const uint8_t*>(&slArgument), 4);
    // The answer starts as 1, so a call that fails lets the stimulus through. Only an answer of 0
    // blocks it.
    int32_t slAnswer = 1;
    if (pCore->Call("FilterAIEvent"))
        pCore->GetReturnValue(slAnswer);
    script.SetScriptThis(pSaved);
    return slAnswer != 0;
}

bool RZArtificialIntelligence::StartThink(RZStimulus stimulus)
{
    // True means the stimulus may be handled, false that it is finished with or put off. The depth
    // is raised before the first refusal, so each StartThink needs its EndThink even when it
    // returns false.
    RZElementActorNPC& body = *mpOwner;
    // 1. A body in the middle of something holds its brain until it is done.
    if (mbBusyLock == 0 && body.IsTooBusyToThinkNow())
        NonScriptLockAI(2);
    // 2.
    mbDeferredCouldntReachpoint = mbDeferredReachpoint = mbDeferredDone = false;
    mPreviousState = static_cast<RZaIState>(mCurrentState);
    ++mubThinkMethodRecursionDepth;
    // 3.
    const RZstimulusType type = stimulus.mType;
    const int32_t slCode = StimulusScriptCode(type);
    // 4.
    RZElementActorHuman* pSubject = nullptr;
    if (stimulus.mulPayloadKind == RZPayloadKind::kHuman)
    {
        // Set before any refusal, so even a stimulus that is turned down later replaces the last
        // human, with null if that is its payload.
        mpLastStimulusHuman = stimulus.mInfo.mpHuman;
        pSubject = stimulus.mInfo.mpHuman;
    }
    // 5.
    if (type == EVENT_LOSE_CONSCIOUSNESS)
        SetAlertStatus(ALERT_GREEN, uint16_t{1});
    // 6.
    if (!PassesScriptFilter(pSubject, slCode))
        return Refuse(0);
    // 7.
    mbDeferredCouldntReachpoint = mbDeferredReachpoint = mbDeferredDone = false;
    // A frozen brain drops the stimulus without queueing or logging it. The script filter has
    // already been asked by then.
    if (mbFreeze)
        return false;
    // 8, 9: a held brain keeps what it would have handled for later.
    const auto Queue = [&] {
        RZstimulus queued;
        queued.mulCode = type;
        queued.mRecord = stimulus;
        mlistStimuli.push_back(queued);
    };
    if (mbScriptLocked != 0)
    {
        // An arrival or an end is about the script's own moves.
        if (mbQueueWhileScriptLocked && type != EVENT_REACHPOINT && type != EVENT_DONE)
            Queue();
        return Refuse(2);
    }
    // Unlike the script lock, this lock queues whatever arrives, arrivals and ends included.
    if (mubLockMask != 0)
    {
        Queue();
        return Refuse(3);
    }
    // 10.
    if (body.IsUnconscious())
    {
        // An unconscious body reacts to two types only: it may wake, unless somebody is carrying
        // it, and it may be told that it lost consciousness.
        if (type == EVENT_FITAGAIN)
        {
            if (body.GetCarrier() != nullptr)
                return Refuse(7);
        }
        else if (type != EVENT_LOSE_CONSCIOUSNESS)
            return Refuse(8);
    }
    // 11.
    muwThinkCounter = 0;
    // 12. A timer launched in another substate is stale.
    if (mbTimerArmed && mCurrentSubstate != mTimerSubstate)
        body.KillTimer(false);
    // The second half of the stale timer check: a timer event that arrives when no timer is armed
    // is refused if the substate has changed since the launch.
    if (!mbTimerArmed && type == EVENT_TIMER && mCurrentSubstate != mTimerSubstate)
        return Refuse(9);
    // 13.
    if (body.IsDead())
        return Refuse(10);
    // 14.
    const uint32_t ulSubstate = mCurrentSubstate;
    // This must stay before the general refusal of EVENT_FITAGAIN below, because these two
    // substates are the only ones in which waking up is admitted.
    if (ulSubstate == SUBSTATE_SLEEPING_UNCONSCIOUS || ulSubstate == SUBSTATE_SLEEPING_UNCONSCIOUS_FROM_START)
    {
        if (type != EVENT_FITAGAIN)
            return Refuse(11);
        return true;
    }
    if (ulSubstate == SUBSTATE_SLEEPING_HANDCUFFED && type != EVENT_LOSE_CONSCIOUSNESS)
        return Refuse(12);
    // Handled completely here, like the handcuffs below. The refusal that follows does not mean
    // the event was ignored; it keeps the caller from handling it a second time.
    if (type == EVENT_LOSE_CONSCIOUSNESS)
    {
        BreakMacro();
        SetState(AISTATE_SLEEPING, SUBSTATE_SLEEPING_UNCONSCIOUS);
        SetAlertStatus(ALERT_GREEN, uint16_t{1});
        return Refuse(14);
    }
    if (type == EVENT_HANDCUFFED)
    {
        BreakMacro();
        SetState(AISTATE_SLEEPING, SUBSTATE_SLEEPING_HANDCUFFED);
        SetAlertStatus(ALERT_GREEN, uint16_t{1});
        return Refuse(15);
    }
    if (type == EVENT_FITAGAIN)
        return Refuse(13);
    // 15.
    return true;
}

void RZArtificialIntelligence::EndThink()
{
    // Each flag is cleared before its answer is raised, so a nested cycle does not find it still
    // set. At depth 99 the event is raised again, at 100 to 110 the brain returns to duty instead,
    // and from 111 on nothing happens, which bounds the recursion.
    const auto Answer = [this](bool& bDeferred, RZstimulusType type) {
        if (!bDeferred)
            return;
        bDeferred = false;
        if (mubThinkMethodRecursionDepth < kubRaiseDepth)
            Think(type);
        else if (mubThinkMethodRecursionDepth < kubReturnToDutyDepth)
            ReturnToDuty(0);
    };
    Answer(mbDeferredCouldntReachpoint, EVENT_COULDNT_REACHPOINT);
    Answer(mbDeferredReachpoint, EVENT_REACHPOINT);
    Answer(mbDeferredDone, EVENT_DONE);
    // Lowered only after the answers, so that thinking started by them counts as one level deeper.
    --mubThinkMethodRecursionDepth;
}

// ---- Locks, timers, log ----------------------------------------------------------------

void RZArtificialIntelligence::ScriptLockAI(uint8_t ubQueue)
{
    // The lock is set before the body is stopped, so any stimulus raised by the stop already meets
    // it.
    mbScriptLocked = 1;
    mbQueueWhileScriptLocked = ubQueue != 0;
    RZSequenceElement* pCurrent = mpOwner->mpCurrentElement;
    if (pCurrent == nullptr || pCurrent->mulCommand != kulScriptLockCommand)
        mpOwner->Stop(kulScriptLockStop);
    BreakMacro();
}

void RZArtificialIntelligence::ScriptUnlockAI()
{
    mpOwner->SetAllEnemiesNotSeen();
    // The lock has to be off before the return to duty is raised, or StartThink would refuse it.
    // No return is raised if the queue already holds EVENT_AFTER_SCRIPT_GO_ON, or if the NPC is
    // asleep or unconscious.
    mbScriptLocked = 0;
    for (const RZstimulus& queued : mlistStimuli)
        if (TypeOf(queued) == EVENT_AFTER_SCRIPT_GO_ON)
            return;
    if (mCurrentState == AISTATE_SLEEPING || mpOwner->IsUnconscious())
        return;
    Think(EVENT_RETURN_TO_DUTY);
}

void RZArtificialIntelligence::StopAll()
{
    mpOwner->Halt();
    BreakMacro();
}

void RZArtificialIntelligence::BreakMacro()
{
    // KillTimer takes true for the macro's timer; StartThink passes false for the AI timer, which
    // keeps running here.
    mbInMacro = false;
    mpOwner->KillTimer(true);
}

void RZArtificialIntelligence::LaunchTimer(uint32_t ulFrames)
{
    // Logs the number asked for, so a request for 0 frames shows as 0 although the body gets 1.
    RegisterLogLine(LOGLINE_TIMER_LAUNCHED, ulFrames);
    // A timer of 0 frames would never be seen armed by a tick.
    mpOwner->LaunchTimer(ulFrames == 0 ? 1 : ulFrames, false);
}

void RZArtificialIntelligence::RegisterLogLine(RZlogLineType kind, uint32_t ulValue)
{
    mlistLogLines.InsertLast(RZlogLine{kind, ulValue, RZLevelEngine::Get().GetTickCounter()});
    if (mlistLogLines.Size() > kslLogLines)
        mlistLogLines.DeleteFirst();
}

// ---- Alert level ------------------------------------------------------------------------

void RZArtificialIntelligence::SetAlertStatus(RZalert alert, uint16_t uwFlags)
{
    // Only a soldier whose level really changes touches the counters; counting a repeated level
    // again would upset the totals. For anyone else just the level at the end is stored.
    if (mpOwner != nullptr && mpOwner->IsSoldier() && alert != mAlertStatus)
    {
        // The music follows the overall level, so it is taken before and after the counters
        // change. If one of two red soldiers drops to yellow, the overall level stays red and the
        // music is left alone.
        const RZalert before = OverallAlert();
        // A counter never goes below 0: a soldier whose level was never
        // counted (the green ones at mission start) must not wrap it.
        std::atomic<uint16_t>& old = AlertCounter(mAlertStatus);
        if (old.load() > 0)
            --old;
        ++AlertCounter(alert);
        const RZalert after = OverallAlert();
        if (after != before)
        {
            RZAISound& sound = RZAISound::Get();
            if (after == ALERT_YELLOW)
                sound.SetMusicMode(2);
            else if (after == ALERT_RED)
                sound.SetMusicMode(3);
            else if ((uwFlags & 0x0001) != 0)
                sound.ForceMusicMode(2);
            else
                sound.SetMusicMode(2);
        }
    }
    mAlertStatus = alert;
}
