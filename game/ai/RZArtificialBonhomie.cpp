// The civilian's think: dispatch, the alerting, unexpected and expected
// tables as rows of data, the standard reactions, the reporter's photo,
// state changes, mission start, return to duty and the periodic work.
#include "RZArtificialBonhomie.h"

#include <vector>

#include "RZAIPorts.h"
#include "RZElementActorSoldier.h"
#include "RZElementObject.h"
#include "RZProfile.h"
#include "RZSequence.h"
#include "RZSequenceElementGeneric.h"
#include "RZSequenceManager.h"
#include "RZSpriteEngine.h"

namespace
{
constexpr RZcommand kulCommandCamera = 26;
constexpr RZcommand kulCommandPhotograph = 76;
constexpr RZfield kulFieldCameraPose = 9;
// The noises a civilian takes fright at.
constexpr RZnoiseType kulNoiseShot = 0;
constexpr RZnoiseType kulNoiseExplosion = 4;
constexpr uint32_t kulWeaponGun = 2;
constexpr uint32_t kulWeaponClub = 4;
constexpr uint32_t kulCampLaw = 1;
// Objects lying this near at mission start go into the inventory.
constexpr float kfPickUpDistance = 5.0f;

constexpr uint32_t Bit(uint32_t ul) { return uint32_t{1} << ul; }
// Covers states 0 to 7. Dispatch gives a state of 8 or more an empty mask, so even this value does
// not match it.
constexpr uint32_t kulAnyState = 0xFF;
constexpr uint32_t kulAnyType = 0xFFFFFFFF;
// Both ends are included: States(1, 3) is 2 + 4 + 8 = 14. The last state must stay below 32, or
// the shift in Bit is undefined.
constexpr uint32_t States(uint32_t ulFirst, uint32_t ulLast)
{
    uint32_t ulMask = 0;
    for (uint32_t ul = ulFirst; ul <= ulLast; ++ul)
        ulMask |= Bit(ul);
    return ulMask;
}
}  // namespace

// What a row of the tables does.
enum class RZArtificialBonhomie::Action : uint8_t
{
    // Still counts as a match: it ends the search, so a wider row further down does not act.
    kNothing,
    kViewProcedure,
    kSurrenderWhenFound,
    kHearProcedure,
    kFaceNoise,
    kFaceNoiseThenWait,
    kHurtFlee,
    kBodyProcedure,
    kPanicAway,
    kStopAndWait,
    kPanicRunAnswered,
    kReturnToDuty,
    kFitAgain,
    kResumeAfterScript,
    kEscortStarts,
    kEscortEnds,
    kCommonStuff,
    kObserve,
    kPhotographBodyNear,
    kApproachBody,
    kFleeUnlessNeverSurrender,
    kHorrifiedTimeOver,
    kRefreshSurrendering,
};

// A row applies to the stimulus types of its mask, in the states of its
// mask and the substates from first to last; the first that applies acts.
struct RZArtificialBonhomie::Row
{
    // Bit n stands for stimulus type n, so a row can name types 0 to 31 only.
    uint32_t mulTypes;
    uint32_t mulStates;
    // The substate range includes both ends and compares plain numbers, so it depends on the order
    // of the substate enumeration. Inserting a substate in the middle of a range makes the row
    // apply to it as well.
    uint32_t mulFirstSubstate;
    uint32_t mulLastSubstate;
    Action mAction;
};

namespace
{
constexpr uint32_t kulAllSubstates = 0xFFFFFFFF;
// One-bit type masks for the rows of the expected table.
constexpr uint32_t R = Bit(EVENT_REACHPOINT);
constexpr uint32_t D = Bit(EVENT_DONE);
constexpr uint32_t T = Bit(EVENT_TIMER);
}  // namespace

// Answers false whether or not a row acted. Think also sends seen objects, friends in trouble,
// hits and loss of consciousness here; no row names them, so they have no effect.
bool RZArtificialBonhomie::ThinkAlertingEvent(RZStimulus& stimulus)
{
    static constexpr Row kaRows[] = {
        {Bit(EVENT_VIEW), States(1, 3), 0, kulAllSubstates, Action::kViewProcedure},
        {Bit(EVENT_VIEW), Bit(AISTATE_FLEEING), SUBSTATE_FLEEING_HIDING, SUBSTATE_FLEEING_HIDING_ON_FLEE_POINT,
         Action::kSurrenderWhenFound},
        {Bit(EVENT_HEAR), States(0, 3), 0, kulAllSubstates, Action::kHearProcedure},
        {Bit(EVENT_HEAR), Bit(AISTATE_FLEEING), SUBSTATE_FLEEING_LOOKING_HORRIFIED_BEFORE_FLEEING,
         SUBSTATE_FLEEING_LOOKING_HORRIFIED_BEFORE_FLEEING, Action::kFaceNoise},
        {Bit(EVENT_HEAR), Bit(AISTATE_FLEEING), SUBSTATE_FLEEING_HIDING, SUBSTATE_FLEEING_HIDING,
         Action::kFaceNoiseThenWait},
        {Bit(EVENT_HURT), kulAnyState, 0, kulAllSubstates, Action::kHurtFlee},
        {Bit(EVENT_SEESBODY), States(1, 3), 0, kulAllSubstates, Action::kBodyProcedure},
        {Bit(EVENT_PANIC), kulAnyState, 0, kulAllSubstates, Action::kPanicAway},
        {Bit(EVENT_STOP), States(1, 7), 0, kulAllSubstates, Action::kStopAndWait},
        {Bit(EVENT_ENEMY_RISES_WEAPON), States(1, 3), 0, kulAllSubstates, Action::kViewProcedure},
        {Bit(EVENT_ENEMY_RISES_WEAPON), Bit(AISTATE_FLEEING), SUBSTATE_FLEEING_HIDING_ON_FLEE_POINT,
         SUBSTATE_FLEEING_HIDING_ON_FLEE_POINT, Action::kViewProcedure},
    };
    Dispatch(kaRows, stimulus);
    return false;
}

// The rows for an unreachable point go from narrow to wide: an escorted civilian ignores the
// failure, a panic run handles it in its own way, and any other substate returns to duty. With the
// wide row first, the other two would never be reached. An out-of-view stimulus has no row and
// does nothing.
bool RZArtificialBonhomie::ThinkUnexpectedEvent(RZStimulus& stimulus)
{
    static constexpr Row kaRows[] = {
        {Bit(EVENT_COULDNT_REACHPOINT), kulAnyState, SUBSTATE_DEFAULT_ESCORTED, SUBSTATE_DEFAULT_ESCORTED,
         Action::kNothing},
        {Bit(EVENT_COULDNT_REACHPOINT), kulAnyState, SUBSTATE_FLEEING_PANIC, SUBSTATE_FLEEING_PANIC,
         Action::kPanicRunAnswered},
        {Bit(EVENT_COULDNT_REACHPOINT), kulAnyState, 0, kulAllSubstates, Action::kReturnToDuty},
        {Bit(EVENT_FITAGAIN), kulAnyState, 0, kulAllSubstates, Action::kFitAgain},
        {Bit(EVENT_AFTER_SCRIPT_GO_ON), kulAnyState, 0, kulAllSubstates, Action::kResumeAfterScript},
        {Bit(EVENT_ESCORT_START), kulAnyState, 0, kulAllSubstates, Action::kEscortStarts},
        {Bit(EVENT_ESCORT_END), kulAnyState, 0, kulAllSubstates, Action::kEscortEnds},
    };
    Dispatch(kaRows, stimulus);
    return false;
}

// The reporter's rows form chains through the substates. For a noise: point reached, observe,
// timer, back to duty. For a body: far photo done, approach, point reached, near photo, timer,
// flee. A type that the current substate's row does not name is dropped, such as a timer while the
// reporter approaches a noise.
bool RZArtificialBonhomie::ThinkExpectedEvent(RZStimulus& stimulus)
{
    static constexpr Row kaRows[] = {
        {kulAnyType, kulAnyState, SUBSTATE_DEFAULT_GOTOPOST, SUBSTATE_DEFAULT_ONPOST, Action::kCommonStuff},
        {kulAnyType, kulAnyState, SUBSTATE_DEFAULT_ENROUTE, SUBSTATE_DEFAULT_ENROUTE, Action::kCommonStuff},
        {kulAnyType, kulAnyState, SUBSTATE_DEFAULT_INMACRO, SUBSTATE_DEFAULT_INMACRO_WAITING_QUEUE,
         Action::kCommonStuff},
        {kulAnyType, kulAnyState, SUBSTATE_FLEEING_RUN_TO_HIDE, SUBSTATE_FLEEING_HIDING_ON_FLEE_POINT,
         Action::kCommonStuff},
        {R, kulAnyState, SUBSTATE_WONDERING_REPORTER_APPROACHING_NOISE, SUBSTATE_WONDERING_REPORTER_APPROACHING_NOISE,
         Action::kObserve},
        {T, kulAnyState, SUBSTATE_WONDERING_REPORTER_OBSERVING, SUBSTATE_WONDERING_REPORTER_OBSERVING,
         Action::kReturnToDuty},
        {R, kulAnyState, SUBSTATE_WONDERING_REPORTER_APPROACHING_BODY, SUBSTATE_WONDERING_REPORTER_APPROACHING_BODY,
         Action::kPhotographBodyNear},
        {D, kulAnyState, SUBSTATE_WONDERING_REPORTER_PHOTOGRAPHING_COMBAT,
         SUBSTATE_WONDERING_REPORTER_PHOTOGRAPHING_COMBAT, Action::kObserve},
        {D, kulAnyState, SUBSTATE_WONDERING_REPORTER_PHOTOGRAPHING_BODY_FAR,
         SUBSTATE_WONDERING_REPORTER_PHOTOGRAPHING_BODY_FAR, Action::kApproachBody},
        {T, kulAnyState, SUBSTATE_WONDERING_REPORTER_PHOTOGRAPHING_BODY_NEAR,
         SUBSTATE_WONDERING_REPORTER_PHOTOGRAPHING_BODY_NEAR, Action::kFleeUnlessNeverSurrender},
        {T, kulAnyState, SUBSTATE_FLEEING_LOOKING_HORRIFIED_BEFORE_FLEEING,
         SUBSTATE_FLEEING_LOOKING_HORRIFIED_BEFORE_FLEEING, Action::kHorrifiedTimeOver},
        {kulAnyType, kulAnyState, SUBSTATE_FLEEING_PANIC, SUBSTATE_FLEEING_PANIC, Action::kPanicRunAnswered},
        {T, kulAnyState, SUBSTATE_SURRENDERING_HANDS_UP, SUBSTATE_SURRENDERING_HANDS_UP,
         Action::kRefreshSurrendering},
    };
    Dispatch(kaRows, stimulus);
    return false;
}

template <size_t N>
bool RZArtificialBonhomie::Dispatch(const Row (&aTable)[N], RZStimulus& stimulus)
{
    // A type of 32 or more gets an empty mask, because shifting by the full width is undefined;
    // such a stimulus matches no row, not even one for any type.
    const uint32_t ulType = stimulus.mType < 32 ? Bit(stimulus.mType) : 0;
    const uint32_t ulState = mCurrentState < 8 ? Bit(mCurrentState) : 0;
    // Type, state and substate are read once before the search. Act may change the state, and the
    // return right after it keeps the new state from being matched against later rows.
    const uint32_t ulSubstate = mCurrentSubstate;
    for (const Row& row : aTable)
        if ((row.mulTypes & ulType) != 0 && (row.mulStates & ulState) != 0 && ulSubstate >= row.mulFirstSubstate &&
            ulSubstate <= row.mulLastSubstate)
        {
            Act(row.mAction, stimulus);
            return true;
        }
    return false;
}

// Carries out the row's action. Several actions only set a substate and start a timer or a walk;
// the event that ends it comes back through Think and finds its row in the expected table.
void RZArtificialBonhomie::Act(Action action, RZStimulus& stimulus)
{
    RZElementActorNPC& body = *mpBrainOwner;
    RZstimulusInfo& info = stimulus.mInfo;
    // A stimulus the table routes by its payload but that carries none does nothing.
    const bool bHuman = stimulus.mulPayloadKind == RZPayloadKind::kHuman && info.mpHuman != nullptr;
    // The payload kind tells which part of the stimulus information may be read, so it is tested
    // before the noise is used.
    const bool bNoise = stimulus.mulPayloadKind == RZPayloadKind::kNoise;
    switch (action)
    {
    case Action::kNothing:
        break;
    case Action::kViewProcedure:
        if (bHuman)
            EventViewStandardProcedure(info.mpHuman);
        break;
    case Action::kSurrenderWhenFound:
        // A hostage is already held, so being found changes nothing for it.
        if (!mbHostage && !mbNeverSurrender)
            Surrender();
        break;
    case Action::kHearProcedure:
        if (bNoise)
            EventHearStandardProcedure(info.mNoise);
        break;
    case Action::kFaceNoise:
    case Action::kFaceNoiseThenWait:
        if (!bNoise)
            break;
        Face(info.mNoise.mLocation, -1.0f, false);
        if (action == Action::kFaceNoiseThenWait)
            LaunchTimer(100);
        break;
    case Action::kHurtFlee:
        // The tie to the escorter is cut before the flight begins, also for a civilian that never
        // surrenders and so does not flee.
        if (body.GetEscorter() != nullptr)
            body.SetEscorter(nullptr, false);
        mAlertLocation = Position(&body, false);
        if (!mbNeverSurrender)
            Flee();
        break;
    case Action::kBodyProcedure:
        if (bHuman)
            EventSeesBodyStandardProcedure(info.mpHuman);
        break;
    case Action::kPanicAway:
        // Away from the civilian that spread the panic; a panic raised
        // without one runs from the stimulus's own location.
        mPanicCentre = bHuman ? info.mpHuman->GetSprite()->GetPositionMap() : KWGeoPoint2D(info.mLocation);
        Panic(mPanicCentre, 8, ALERT_RED);
        break;
    case Action::kStopAndWait:
        StopAll();
        LaunchTimer(100);
        break;
    case Action::kPanicRunAnswered:
        PanicRunAnswered(stimulus);
        break;
    case Action::kReturnToDuty:
        ReturnToDuty(0);
        break;
    case Action::kFitAgain:
        body.InformEveryoneOnMyResurrection();
        ReturnToDuty(0);
        break;
    case Action::kResumeAfterScript:
        ResumeAfterScript(false);
        break;
    case Action::kEscortStarts:
        SetState(AISTATE_DEFAULT, SUBSTATE_DEFAULT_ESCORTED);
        break;
    case Action::kEscortEnds:
        AssignNewPatrolPath(uint16_t{0xFFFF});
        ReturnToDuty(0);
        break;
    case Action::kCommonStuff:
        ThinkExpectedEventCommonStuff(stimulus);
        break;
    case Action::kObserve:
        // When this timer runs out, the expected table sends the reporter back to duty.
        SetState(AISTATE_WONDERING, SUBSTATE_WONDERING_REPORTER_OBSERVING);
        LaunchTimer(100);
        break;
    case Action::kPhotographBodyNear:
        SetState(AISTATE_WONDERING, SUBSTATE_WONDERING_REPORTER_PHOTOGRAPHING_BODY_NEAR);
        body.SetStates(15, 0);
        body.Wait(600);
        LaunchTimer(50);
        break;
    case Action::kApproachBody:
        SetState(AISTATE_WONDERING, SUBSTATE_WONDERING_REPORTER_APPROACHING_BODY);
        // The location was stored when the body was first seen. Reaching it leads to the near
        // photo.
        GoNear(mAlertLocation, 100.0f, 0);
        break;
    case Action::kFleeUnlessNeverSurrender:
        if (!mbNeverSurrender)
            FleeFromHere();
        break;
    case Action::kHorrifiedTimeOver:
        // A hostage stays only while a hostile soldier is in sight; with none around it takes the
        // chance to flee like anyone else.
        if (mbHostage && AnyEvilEnemiesNearby())
            ReturnToDuty(0);
        else
            FleeFromHere();
        break;
    case Action::kRefreshSurrendering:
        RefreshSurrendering(false);
        break;
    }
}

// ---- Construction and dispatch --------------------------------------------------------------

RZArtificialBonhomie::RZArtificialBonhomie()
{
    mulState = AISTATE_DEFAULT;
}

// True means that StartThink refused the stimulus; the three table functions answer false, so a
// handled stimulus gives false as well as one that no row matched. EndThink closes both ways out,
// and a new early return must call it too.
bool RZArtificialBonhomie::Think(RZStimulus& stimulus)
{
    RegisterLogLine(LOGLINE_STIMULUS_RECEIVED, stimulus.mType);
    if (!StartThink(stimulus))
    {
        EndThink();
        return true;
    }
    bool bAnswer = false;
    switch (stimulus.mType)
    {
    case EVENT_VIEW:
    case EVENT_HEAR:
    case EVENT_HURT:
    case EVENT_SEESBODY:
    case EVENT_SEESOBJECT:
    case EVENT_SEESFRIENDINTROUBLE:
    case EVENT_GOTHIT:
    case EVENT_LOSE_CONSCIOUSNESS:
    case EVENT_PANIC:
    case EVENT_STOP:
    case EVENT_ENEMY_RISES_WEAPON:
        bAnswer = ThinkAlertingEvent(stimulus);
        break;
    case EVENT_OUTOFVIEW:
    case EVENT_COULDNT_REACHPOINT:
    case EVENT_FITAGAIN:
    case EVENT_AFTER_SCRIPT_GO_ON:
    case EVENT_ESCORT_START:
    case EVENT_ESCORT_END:
        bAnswer = ThinkUnexpectedEvent(stimulus);
        break;
    case EVENT_REACHPOINT:
    case EVENT_DONE:
    case EVENT_TIMER:
        bAnswer = ThinkExpectedEvent(stimulus);
        break;
    // Among its senders is ReturnToDuty itself, which puts its order off this way while the body
    // is busy.
    case EVENT_RETURN_TO_DUTY:
        ReturnToDuty(0);
        break;
    default:
        break;
    }
    EndThink();
    return bAnswer;
}

// ---- Standard procedures ----------------------------------------------------------------

bool RZArtificialBonhomie::IsReporter() const
{
    // A body without a profile is treated as an ordinary civilian.
    const RZProfileHuman* pProfile = mpBrainOwner->GetProfile();
    return pProfile != nullptr && pProfile->mulHumanType == kulHumanReporter;
}

// The civilian stops, faces the fright and waits before it runs; the flight itself starts when the
// timer event meets the horrified substate in the expected table. The wait is the base plus a draw
// below the range: 80 and 40 give 80 to 119. The cast to unsigned keeps the remainder within the
// range even for a negative draw.
void RZArtificialBonhomie::LookHorrifiedThenFlee(RZLocation location, uint16_t uwBase, uint16_t uwRange)
{
    // Tested before anything else, so a civilian that never surrenders is not even interrupted in
    // what it does.
    if (mbNeverSurrender)
        return;
    StopAll();
    Face(location, -1.0f, false);
    SetState(AISTATE_FLEEING, SUBSTATE_FLEEING_LOOKING_HORRIFIED_BEFORE_FLEEING);
    // No range means no draw: a remainder by 0 is undefined.
    const uint32_t ulExtra = uwRange != 0 ? static_cast<uint32_t>(RZAIRandom::Draw()) % uwRange : 0;
    LaunchTimer(uwBase + ulExtra);
}

// A gun makes the civilian surrender whoever holds it, the law included, while a club frightens
// only in the hands of another camp. Anything else has no effect. Escorted civilians, hostages and
// reporters do not react at all.
void RZArtificialBonhomie::EventViewStandardProcedure(RZElementActorHuman* pHuman)
{
    RZElementActorNPC& body = *mpBrainOwner;
    if (body.IsEscorted() || mbHostage || IsReporter())
        return;
    const uint32_t ulWeapon = pHuman->GetVisibleWeaponType(&body);
    if (ulWeapon == kulWeaponGun)
    {
        // Stored before the state changes, because SetState may pass this human on to the script
        // filter.
        mpSurrenderedTo = pHuman;
        if (!mbNeverSurrender)
            Surrender();
    }
    else if (ulWeapon == kulWeaponClub && pHuman->GetCamp() != kulCampLaw)
    {
        mpSurrenderedTo = pHuman;
        LookHorrifiedThenFlee(Position(pHuman, false), 50, 10);
    }
}

// Ordinary civilians take fright. A reporter photographs the source if it is a human it can
// detect, and otherwise runs towards the noise to have a look.
void RZArtificialBonhomie::EventHearStandardProcedure(RZnoise& noise)
{
    RZElementActorNPC& body = *mpBrainOwner;
    if (body.IsEscorted() || (noise.mulType != kulNoiseShot && noise.mulType != kulNoiseExplosion))
        return;
    if (!IsReporter())
    {
        LookHorrifiedThenFlee(noise.mLocation, 80, 40);
        return;
    }
    // A reporter busy with a photo is not drawn away by further noise. The test spans a range of
    // substates and so relies on their order.
    if (mCurrentSubstate >= SUBSTATE_WONDERING_REPORTER_PHOTOGRAPHING_COMBAT &&
        mCurrentSubstate <= SUBSTATE_WONDERING_REPORTER_PHOTOGRAPHING_BODY_NEAR)
        return;
    // Null when the noise has no source or the source is not a human; the reporter then goes to
    // the place instead.
    auto* pSource = dynamic_cast<RZElementActorHuman*>(noise.mpSource);
    StopAll();
    if (pSource != nullptr && body.IsDetecting360Degrees(pSource))
    {
        TakeAPhoto(pSource);
        SetState(AISTATE_WONDERING, SUBSTATE_WONDERING_REPORTER_PHOTOGRAPHING_COMBAT);
        return;
    }
    SetState(AISTATE_WONDERING, SUBSTATE_WONDERING_REPORTER_APPROACHING_NOISE);
    GoNear(noise.mLocation, 100.0f, kuwGotoRun);
}

void RZArtificialBonhomie::EventSeesBodyStandardProcedure(RZElementActorHuman* pBody)
{
    // Someone under escort passes a body without reacting.
    if (mpBrainOwner->GetEscorter() != nullptr)
        return;
    if (!IsReporter())
    {
        LookHorrifiedThenFlee(Position(pBody, false), 10, 10);
        return;
    }
    StopAll();
    // Kept for later: once the far photo is done, the approach walks to this location.
    mAlertLocation = Position(pBody, false);
    SetState(AISTATE_WONDERING, SUBSTATE_WONDERING_REPORTER_PHOTOGRAPHING_BODY_FAR);
    TakeAPhoto(pBody);
}

// The object plays no part: the answer is the escorter, or null when nobody escorts the civilian.
RZElementActorHuman* RZArtificialBonhomie::EventSeesObjectStandardProcedure(RZElementObject* /*pObject*/)
{
    return mpBrainOwner->GetEscorter();
}

// Builds a sequence of two steps, the camera pose and then the photograph of the subject. The end
// of the photo is awaited in the substate that the caller sets.
void RZArtificialBonhomie::TakeAPhoto(RZElement* pSubject)
{
    if (!IsReporter())
        return;
    RZElementActorNPC& body = *mpBrainOwner;
    auto* pSequence = new RZSequence;
    auto* pCamera = new RZSequenceElementGeneric(1, kulCommandCamera, &body);
    // The remainder picks one of ten poses, 0 to 9.
    pCamera->SetProperty(kulFieldCameraPose, static_cast<int32_t>(RZAIRandom::Draw() % 10));
    pCamera->AppendToSequence(pSequence);
    (new RZSequenceElementInteraction(2, kulCommandPhotograph, &body, pSubject))->AppendToSequence(pSequence);
    // The manager takes the sequence over; without one it has to be deleted here or it would leak.
    if (body.mpSequenceManager != nullptr)
        body.mpSequenceManager->LaunchSequence(__FILE__, __LINE__, pSequence);
    else
        delete pSequence;
}

// Counts soldiers outside the law's camp that are fit to act and that this civilian detects in any
// direction. With no world installed the list is empty and the answer is false.
bool RZArtificialBonhomie::AnyEvilEnemiesNearby()
{
    RZElementActorNPC& body = *mpBrainOwner;
    const KWArray<RZElementActorSoldier*>& soldiers = RZAIEngine::Get().GetSoldiers();
    for (int32_t sl = 0; sl < soldiers.Size(); ++sl)
    {
        RZElementActorSoldier* pSoldier = soldiers.Get(sl);
        if (pSoldier->GetCamp() != kulCampLaw && !pSoldier->IsOutOfOrder() && body.IsDetecting360Degrees(pSoldier))
            return true;
    }
    return false;
}

// The alert location is overwritten with the civilian's own position first, so a place remembered
// from an earlier body or noise does not remain in it.
void RZArtificialBonhomie::FleeFromHere()
{
    mAlertLocation = Position(mpBrainOwner, false);
    Flee();
}

void RZArtificialBonhomie::PanicRunAnswered(RZStimulus& stimulus)
{
    // The mark stays while runs are left and is cleared only with the last one; the common
    // handling follows in both cases.
    if (mubPanicRunsLeft == 0)
        muwPanicMark = 0;
    ThinkExpectedEventCommonStuff(stimulus);
}

// ---- State, start, duty ---------------------------------------------------------------------

void RZArtificialBonhomie::SetState(RZaIState state, RZsubstate substate)
{
    RegisterLogLine(LOGLINE_STATE_CHANGE, substate);
    switch (state)
    {
    case AISTATE_SEEKING:
    case AISTATE_FLEEING:
        SetAlertStatus(ALERT_YELLOW, uint16_t{0});
        break;
    // Attacking and menacing leave the alert status as it was, whereas states without a case here
    // set it back to green.
    case AISTATE_ATTACKING:
    case AISTATE_MENACING:
        break;
    default:
        SetAlertStatus(ALERT_GREEN, uint16_t{0});
        break;
    }
    // The script hears of every change a civilian makes, even to the same substate.
    RZElementActorHuman* pSubject = state <= AISTATE_SEEKING ? mpBrainOwner : mpSurrenderedTo;
    // The script gets the state as 100 plus its number, so state 3 arrives as 103.
    PassesScriptFilter(pSubject, static_cast<int32_t>(100 + state));
    // Written last: the alert status and the script filter above still run with the old state and
    // substate in place.
    mCurrentState = state;
    mCurrentSubstate = substate;
}

// Prepares the brain at mission start in numbered steps. A locked brain, or one whose state could
// not be initialised, is still set up and picks up its objects, but is neither sent to duty nor
// given a timer.
void RZArtificialBonhomie::InitOneAI()
{
    RZElementActorNPC& body = *mpBrainOwner;
    // 1.
    body.mulBrainValue = body.GetSprite()->mulHeading;
    body.InitViewRadius();
    // 2.
    const bool bOk = InitState(false) && mbScriptLocked == 0 && mubLockMask == 0;
    // 3.
    mPath.Init(mslPatrolPath);
    mbStartFlag = false;
    body.StoreInitialPositionParameters();
    // 4. A copy of the candidates: taking an object changes the world's lists.
    std::vector<RZElementObject*> vecNear;
    const KWList<RZSpriteElement*>& elements = RZSpriteEngine::Elements();
    for (int32_t sl = 0; sl < elements.Size(); ++sl)
    {
        // Elements that are not objects give null here and are passed over, as are objects that
        // already have an owner.
        auto* pObject = dynamic_cast<RZElementObject*>(elements.Get(sl));
        if (pObject != nullptr && pObject->mpOwner == nullptr && MaxNormDistance(pObject) <= kfPickUpDistance)
            vecNear.push_back(pObject);
    }
    for (RZElementObject* pObject : vecNear)
        body.TakeObject(pObject);
    // 5. A path with problems is reported and walked all the same.
    if (mubLockMask == 0 && mPath.GetWaypointCount() > 0)
    {
        mPath.TestIfPathIsFine(&body);
        mbOnRoute = true;
        mTimerSubstate = mCurrentSubstate;
        // With only a script lock the path is ready and the civilian counts as on its route, but
        // the walk does not start here.
        if (bOk)
            ReturnToDuty(0);
        return;
    }
    // 6.
    mbOnRoute = false;
    if (!bOk)
        return;
    // The first wait is drawn from 20 to 59, so civilians without a path need not all stir at
    // once.
    LaunchTimer(20 + static_cast<uint32_t>(RZAIRandom::Draw() % 40));
    SetState(AISTATE_DEFAULT, SUBSTATE_DEFAULT_ONPOST);
    // Has to follow SetState, since it copies the substate that was just entered.
    mTimerSubstate = mCurrentSubstate;
}

// Sends the civilian back to its escort or its usual work. If the body is busy the order is put
// off, and it then arrives through Think with reason 0, whatever reason was given here.
void RZArtificialBonhomie::ReturnToDuty(uint16_t uwReason)
{
    muwPanicMark = 0;
    RZElementActorNPC& body = *mpBrainOwner;
    if (body.IsTooBusyToThinkNow())
    {
        // The brain holds still and finds the order in its queue afterwards.
        NonScriptLockAI(2);
        // The lock must be set before this call. If the stimulus were let through at once, Think
        // would call ReturnToDuty again, and a body still busy would lead straight back here
        // without end.
        Think(EVENT_RETURN_TO_DUTY);
        return;
    }
    // An escort goes before the post or the patrol path.
    if (body.GetEscorter() != nullptr)
        SetState(AISTATE_DEFAULT, SUBSTATE_DEFAULT_ESCORTED);
    else
        ReturnToDutyCommonStuff(uwReason);
}

void RZArtificialBonhomie::AbandonSurrendering()
{
    FleeFromHere();
}

void RZArtificialBonhomie::The16thFrame(uint32_t ulFrame)
{
    if (mCurrentSubstate == SUBSTATE_FLEEING_LOOKING_HORRIFIED_BEFORE_FLEEING)
    {
        // A draw from -1 to 1 makes the horrified civilian tremble. The mask keeps the result
        // within the sixteen headings: 0 turned by -1 becomes 15, and 15 turned by 1 becomes 0.
        const int32_t slTurn = RZAIRandom::Draw() % 3 - 1;
        FaceTo((static_cast<int32_t>(mpBrainOwner->GetSprite()->mulHeading) + slTurn) & 15, false);
    }
    // Runs in every substate, not only in the horrified one.
    CheckIdleOnTheWay(ulFrame);
}
