// Duty: posts, routes, the expected answers of the duty orders, flight and
// panic, and the states scripts and the console order.
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "KWError.h"
#include "RZAIPorts.h"
#include "RZArtificialIntelligence.h"
#include "RZElementActorNPC.h"
#include "RZElementsEngine.h"
#include "RZHikingGuide.h"
#include "RZSequenceManager.h"

namespace
{
// Sectors of the AI are taken under the map's foreshortening.
constexpr float kfRatio = 0.81915206f;
// RouteFlags adds this bit when the NPC will not stop at the waypoint ahead. It is also the one
// bit by which kuwPanicRun, 0x215, differs from kuwLastPanicRun, 0x15.
constexpr uint16_t kuwPassThrough = 0x0200;
constexpr uint16_t kuwFleeMotion = 0x0800;
// The body's command while it stands doing nothing.
constexpr RZcommand kulIdleCommand = 25;
// The panic runs: run straight, the line free first; all but the last pass through.
constexpr uint16_t kuwLastPanicRun = 0x15;
constexpr uint16_t kuwPanicRun = 0x215;
constexpr RZremark kRemarkUhOh = 6;
constexpr RZremark kRemarkCivilianFlee = 22;

// Takes the larger of the two axis distances, so the limits it is compared with describe squares,
// not circles: an offset of (3, -4) measures 4, though its length is 5.
float Largest(const KWGeoVector2D& v) { return std::fabs(v.x) > std::fabs(v.y) ? std::fabs(v.x) : std::fabs(v.y); }

// The mask wraps the number into 0 to 15, so callers may pass a converted negative: -1 arrives as
// 0xFFFFFFFF and becomes sector 15.
KWGeoVector2D SectorVector(uint32_t ulSector)
{
    KWGeoVector2D v(0.0f, 0.0f);
    v.SetSector0to15(static_cast<uint8_t>(ulSector & 15), kfRatio);
    return v;
}
}  // namespace

// ---- Posts and routes -------------------------------------------------------------------

namespace
{
// A post order that raised a return to duty must not leave the NPC en route.
void CheckNotEnRoute(const RZArtificialIntelligence& brain)
{
    // Only writes to stderr and lets the game run on; the brain is left as it is.
    if (brain.mCurrentSubstate == SUBSTATE_DEFAULT_ENROUTE)
        std::fprintf(stderr, "Assertion failed: substate != SUBSTATE-DEFAULT-ENROUTE after a new post\n");
}
}  // namespace

// The post and its direction are stored whatever the NPC is doing, but only an NPC in the default
// state and not locked by a script sets off at once. Post action 4 asks for no posture in
// ReturnToDutyCommonStuff, so the way there is a plain walk with flags 0.
bool RZArtificialIntelligence::AssignNewPost(const RZLocation& location, int32_t slDirection)
{
    BreakMacro();
    mPath.Init(-1);
    mbOnRoute = false;
    RZElementActorNPC& body = *mpBrainOwner;
    body.mlocPost = location;
    body.mvPostDirection = SectorVector(static_cast<uint32_t>(slDirection));
    mubClearedByNewPost = 0;
    mulPostAction = 4;
    if (mbScriptLocked == 0 && mCurrentState == AISTATE_DEFAULT)
    {
        Think(EVENT_RETURN_TO_DUTY);
        CheckNotEnRoute(*this);
    }
    return true;
}

bool RZArtificialIntelligence::AssignNewPatrolPath(RZwaypointArray* pPath)
{
    BreakMacro();
    const auto ulValue = reinterpret_cast<uintptr_t>(pPath);
    // Besides null, all ones in the pointer's own width and all ones in 32 bits both stand for no
    // path, so with 64-bit pointers 0x00000000FFFFFFFF counts too.
    const bool bNone = pPath == nullptr || ulValue == ~uintptr_t{0} || ulValue == uintptr_t{0xFFFFFFFFu};
    const bool bRaise = mbScriptLocked == 0 && mCurrentState == AISTATE_DEFAULT;
    mulPostAction = 4;
    if (!bNone)
    {
        mbOnRoute = true;
        mPath.Init(pPath);
        if (bRaise)
            Think(EVENT_RETURN_TO_DUTY);
        return true;
    }
    mbOnRoute = false;
    mPath.Init(-1);
    mpBrainOwner->StoreInitialPositionParameters();
    mubClearedByNewPost = 0;
    if (bRaise)
    {
        Think(EVENT_RETURN_TO_DUTY);
        CheckNotEnRoute(*this);
    }
    return true;
}

// 0xFFFF and 0xFFFE are not path numbers: both drop the route and make the NPC a guard, the second
// with post action 422, for which ReturnToDutyCommonStuff wants posture 3. Other numbers must lie
// below the guide's path count.
bool RZArtificialIntelligence::AssignNewPatrolPath(uint16_t uwPath)
{
    BreakMacro();
    if (uwPath == 0xFFFF || uwPath == 0xFFFE)
    {
        // The post action goes first so that the return to duty it raises
        // already takes the post's posture.
        const uint32_t ulAction = uwPath == 0xFFFE ? 422 : 4;
        mbOnRoute = false;
        mPath.Init(-1);
        mpBrainOwner->StoreInitialPositionParameters();
        mubClearedByNewPost = 0;
        mulPostAction = ulAction;
        if (mbScriptLocked == 0 && mCurrentState == AISTATE_DEFAULT)
        {
            Think(EVENT_RETURN_TO_DUTY);
            CheckNotEnRoute(*this);
        }
        return true;
    }
    const RZHikingGuide* pGuide = RZHikingGuide::mpInstance;
    // Without a guide, or with a number out of range, the order is refused. The macro has been
    // broken off by then, but route, post and post action are still the old ones.
    if (pGuide == nullptr || uwPath >= pGuide->GetPathCount())
    {
        const KWGeoPoint2D& position = mpBrainOwner->GetSprite()->GetPositionMap();
        KWError(false, __FILE__, __LINE__, "Assigned illegal path on point (%f,%f) !", static_cast<double>(position.x),
                static_cast<double>(position.y));
        return false;
    }
    // Flag and path must be in place before the event is raised, since ReturnToDutyCommonStuff
    // reads both to choose between post and route.
    mbOnRoute = true;
    mPath.Init(static_cast<int32_t>(uwPath));
    mulPostAction = 4;
    if (mbScriptLocked == 0 && mCurrentState == AISTATE_DEFAULT)
        Think(EVENT_RETURN_TO_DUTY);
    return true;
}

// A path without waypoints gives null, which callers must expect. An index past the end is held at
// the last waypoint: with 3 waypoints, index 3 gives waypoint 2.
RZWaypoint* RZArtificialIntelligence::CurrentWaypoint() const
{
    const uint32_t ulCount = mPath.GetWaypointCount();
    if (ulCount == 0)
        return nullptr;
    const uint32_t ulIndex = mPath.GetCurrentWaypointIndex();
    return mPath.GetHikingWaypoint(ulIndex < ulCount ? ulIndex : ulCount - 1);
}

// Judges the current waypoint, so the path must already stand on the target of the walk. Asking
// may also draw and hold the random number for that waypoint's macro. Flags 0x0001 become 0x0201
// when the NPC will walk on through.
uint16_t RZArtificialIntelligence::RouteFlags(uint16_t uwFlags)
{
    return WillStopAtNextWaypoint() ? uwFlags : static_cast<uint16_t>(uwFlags | kuwPassThrough);
}

// The flags are kept for later walks. An NPC already walking to or along its route is sent to the
// same waypoint again, so that they take hold at once.
void RZArtificialIntelligence::SetPathWalkingFlags(uint16_t uwFlags)
{
    muwWalkingFlags = uwFlags;
    if (!mbOnRoute ||
        (mCurrentSubstate != SUBSTATE_DEFAULT_GOTOROUTE && mCurrentSubstate != SUBSTATE_DEFAULT_ENROUTE))
        return;
    if (RZWaypoint* pWaypoint = CurrentWaypoint())
        GoTo(pWaypoint, RouteFlags(muwWalkingFlags));
}

void RZArtificialIntelligence::ProceedOnPath()
{
    SetState(AISTATE_DEFAULT, SUBSTATE_DEFAULT_ENROUTE);
    const uint32_t ulCount = mPath.GetWaypointCount();
    if (ulCount == 0)
    {
        ReturnToDuty(0);
        return;
    }
    if (ulCount == 1)
    {
        // A lone waypoint has no next one to walk to. The arrival is noted in a flag, because
        // raising it here would lead through ArriveAtWaypoint straight back into this method as
        // long as no macro starts.
        mbDeferredReachpoint = true;
        return;
    }
    // The step comes before RouteFlags, which must look at the new waypoint and not at the one
    // just reached.
    ++mPath;
    GoTo(CurrentWaypoint(), RouteFlags(static_cast<uint16_t>(muwWalkingFlags | kuwGotoStraight)));
}

// ---- Return to duty ----------------------------------------------------------------------

void RZArtificialIntelligence::ReturnToDutyCommonStuff(uint16_t /*uwFlags*/)
{
    // Duty is the post for an NPC without a walkable route, else a waypoint near it. The branches
    // set the substate first and then give the walk order or the timer whose event
    // ThinkExpectedEventCommonStuff awaits in that substate.
    SetAlertStatus(ALERT_GREEN, uint16_t{0});
    mPath.ResetHistory();
    mpDutyClearedElement = nullptr;
    RZElementActorNPC& body = *mpBrainOwner;
    const KWGeoPoint2D& position = body.GetSprite()->GetPositionMap();
    // A route without waypoints has nothing to walk: the NPC guards its post.
    const uint32_t ulCount = mPath.GetWaypointCount();
    if (!mbOnRoute || ulCount == 0)
    {
        // Only the actions 422, 425 and 7 ask for a posture. Action 4, which the assigning methods
        // normally set, takes the default branch.
        RZposture posture = 0;
        switch (mulPostAction)
        {
        case 422:
            posture = 3;
            break;
        case 425:
            posture = 15;
            break;
        case 7:
            posture = 2;
            break;
        default:
            SetState(AISTATE_DEFAULT, SUBSTATE_DEFAULT_GOTOPOST);
            GoTo(body.mlocPost, 0, 1.0f);
            return;
        }
        // An NPC already in its posture and within 3 units on both axes goes on post without
        // walking: an offset of (2, -3) is near enough, (0, 4) is not.
        if (body.GetPosture() == posture && Largest(position - body.mlocPost) <= 3.0f)
        {
            SetState(AISTATE_DEFAULT, SUBSTATE_DEFAULT_ONPOST);
            LaunchTimer(GetBoredTime());
            return;
        }
        SetState(AISTATE_DEFAULT, SUBSTATE_DEFAULT_GOTOPOST);
        GoTo(body.mlocPost, kuwGotoTakePost, 1.0f);
        return;
    }
    // The nearest waypoint; the first of equals wins.
    uint32_t ulNearest = 0;
    float fNearest = 0.0f;
    for (uint32_t ul = 0; ul < ulCount; ++ul)
    {
        const float fDistance = Largest(*mPath.GetHikingWaypoint(ul) - position);
        if (ul == 0 || fDistance < fNearest)
        {
            ulNearest = ul;
            fNearest = fDistance;
        }
    }
    mPath.SetCurrentWaypointIndex(ulNearest);
    if (ulNearest + 1 < ulCount)
    {
        // With the NPC at (100, 0), the nearest waypoint at (80, 0) and the next at (200, 0), v is
        // (-20, 0) and its product with (120, 0) is -2400. Going to the nearest would mean turning
        // back, so it is skipped. The condition above keeps the last waypoint from being skipped.
        const RZWaypoint& here = *mPath.GetHikingWaypoint(ulNearest);
        const KWGeoVector2D v = here - position;
        const RZWaypoint* pNext = mPath.LookupNextWaypoint();
        // Already there, or already past it: head for the next one.
        if (Largest(v) < 10.0f || (pNext != nullptr && v * (*pNext - here) < 0.0f))
            ++mPath;
    }
    SetState(AISTATE_DEFAULT, SUBSTATE_DEFAULT_GOTOROUTE);
    GoTo(CurrentWaypoint(), RouteFlags(muwWalkingFlags));
}

// ---- Expected answers ----------------------------------------------------------------------

bool RZArtificialIntelligence::ArriveAtWaypoint(uint32_t ulSubstateBefore)
{
    // A waypoint without data is walked past, one with a script runs it, and the rest try a macro.
    // False comes back only when there is no waypoint to arrive at.
    const uint32_t ulCount = mPath.GetWaypointCount();
    RZWaypoint* pWaypoint = CurrentWaypoint();
    if (ulCount == 0 || pWaypoint == nullptr)
    {
        ReturnToDuty(0);
        return false;
    }
    if (pWaypoint->GetDataLength() == 0)
    {
        // The path moves on before the boredom check, so when DefaultBoredStandardProcedure takes
        // over, the path already stands on the next waypoint.
        ++mPath;
        if (DefaultBoredStandardProcedure())
            return true;
        // A route of a single waypoint without data turns into a post. Clearing mbOnRoute is
        // enough for ReturnToDutyCommonStuff to take its guard branch, though the path still holds
        // the waypoint.
        if (ulCount == 1)
        {
            mbOnRoute = false;
            mpBrainOwner->StoreInitialPositionParameters();
            ReturnToDuty(0);
            return true;
        }
        SetState(AISTATE_DEFAULT, SUBSTATE_DEFAULT_ENROUTE);
        // Worked out after the step, for the new waypoint. Only a walk from one waypoint to the
        // next gets kuwGotoStraight; an NPC that has just joined the route from GOTOROUTE_TURN
        // does not.
        uint16_t uwFlags = RouteFlags(muwWalkingFlags);
        if (ulSubstateBefore == SUBSTATE_DEFAULT_ENROUTE)
            uwFlags = static_cast<uint16_t>(uwFlags | kuwGotoStraight);
        GoTo(CurrentWaypoint(), uwFlags);
        return true;
    }
    if (!pWaypoint->HasScript())
    {
        // No macro starts when none fits the walking direction or the roll exceeds all the
        // weights. The NPC must then be sent on from here, or it would stay where it is.
        if (!StartWaypointMacro(pWaypoint))
            ProceedOnPath();
        return true;
    }
    ExecuteWaypointScript(pWaypoint);
    return true;
}

void RZArtificialIntelligence::NextPanicRun(RZstimulusType type)
{
    RZElementActorNPC& body = *mpBrainOwner;
    if (mubPanicRunsLeft == 0)
    {
        // The last run is over. The timer ends this hiding through the FLEEING_HIDING case, which
        // returns the NPC to duty. Without a panic centre it turns half round by adding 8 of the
        // 16 sectors: heading 12 becomes 4.
        SetState(AISTATE_FLEEING, SUBSTATE_FLEEING_HIDING);
        LaunchTimer(100);
        if (mbPanicFromPoint)
            Face(mPanicCentre, false);
        else
            FaceTo(static_cast<int32_t>((body.GetSprite()->mulHeading + 8) & 15), false);
        SetAlertStatus(ALERT_YELLOW, uint16_t{0});
        body.SetAllEnemiesNotSeen();
        return;
    }
    // A blocked run costs two: one here and one when the event comes back as a reachpoint. With 2
    // left the counter goes to 1, then 0, and the last run starts; with 1 left the NPC goes
    // straight into hiding.
    if (type == EVENT_COULDNT_REACHPOINT)
    {
        mbDeferredCouldntReachpoint = false;
        --mubPanicRunsLeft;
        Think(EVENT_REACHPOINT);
        return;
    }
    --mubPanicRunsLeft;
    const KWGeoPoint2D& position = body.GetSprite()->GetPositionMap();
    uint32_t ulSector = 0;
    if (mbPanicFromPoint)
    {
        // The draw shifts the sector pointing away from the centre by -2 to 2, and the mask wraps
        // the sum: sector 15 plus 2 is 17, which becomes 1.
        const int32_t slAway = KWGeoVector2D(position - mPanicCentre).GetSector0to15(kfRatio);
        ulSector = static_cast<uint32_t>(slAway + RZAIRandom::Draw() % 5 - 2) & 15;
    }
    else
        ulSector = static_cast<uint32_t>(RZAIRandom::Draw() % 16);
    // The remainder is 0 to 119, so the sector's vector is stretched by 50 to 169.
    const float fLength = static_cast<float>(RZAIRandom::Draw() % 120 + 50);
    RZLocation target;
    body.GetSprite()->GetLocation(target);
    target += SectorVector(ulSector) * fLength;
    GoTo(target, mubPanicRunsLeft == 0 ? kuwLastPanicRun : kuwPanicRun, 1.0f);
}

// The substate decides which events move the NPC on; others are ignored. It is copied before the
// switch because the handlers change it, while ArriveAtWaypoint needs the one in which the NPC
// arrived.
bool RZArtificialIntelligence::ThinkExpectedEventCommonStuff(RZStimulus& stimulus)
{
    const RZstimulusType type = stimulus.mType;
    RZElementActorNPC& body = *mpBrainOwner;
    const uint32_t ulSubstate = mCurrentSubstate;
    switch (ulSubstate)
    {
    case SUBSTATE_DEFAULT_GOTOPOST:
        // Both events count as arrival at a post, whereas on the route only the reachpoint does.
        if (type == EVENT_REACHPOINT || type == EVENT_DONE)
        {
            FaceTo(body.mvPostDirection, false);
            SetState(AISTATE_DEFAULT, SUBSTATE_DEFAULT_GOTOPOST_TURN);
        }
        break;
    case SUBSTATE_DEFAULT_GOTOPOST_TURN:
        if (type == EVENT_DONE)
        {
            SetState(AISTATE_DEFAULT, SUBSTATE_DEFAULT_ONPOST);
            LaunchTimer(GetBoredTime());
        }
        break;
    case SUBSTATE_DEFAULT_GOTOROUTE:
        if (type == EVENT_REACHPOINT)
        {
            // The state goes in before the turn, because EVENT_DONE, raised directly below when
            // there is no turn, leads to ArriveAtWaypoint only from GOTOROUTE_TURN.
            SetState(AISTATE_DEFAULT, SUBSTATE_DEFAULT_GOTOROUTE_TURN);
            const RZWaypoint* pWaypoint = CurrentWaypoint();
            const RZWaypoint* pPrevious = mPath.GetHikingWaypoint(mPath.GetPreviousWaypointIndex());
            // The turn is made only at a waypoint with data, where the NPC may stay a while, and
            // only if the path has another waypoint to measure the direction from.
            if (mPath.GetWaypointCount() > 1 && pWaypoint != nullptr && pWaypoint->GetDataLength() != 0 &&
                pPrevious != nullptr)
            {
                // Face the way it came in.
                const KWGeoVector2D v = body.GetSprite()->GetPositionMap() - *pPrevious;
                FaceTo(static_cast<int32_t>(v.GetSector0to15(kfRatio)), false);
            }
            else
                Think(EVENT_DONE);
        }
        break;
    case SUBSTATE_DEFAULT_GOTOROUTE_TURN:
        if (type == EVENT_DONE)
            return ArriveAtWaypoint(ulSubstate);
        break;
    case SUBSTATE_DEFAULT_ENROUTE:
        if (type == EVENT_REACHPOINT)
            return ArriveAtWaypoint(ulSubstate);
        break;
    case SUBSTATE_DEFAULT_ONPOST:
        // When the boredom procedure declines, the timer is launched again; otherwise an NPC on
        // post would not be asked a second time.
        if (type == EVENT_TIMER && !DefaultBoredStandardProcedure())
            LaunchTimer(GetBoredTime());
        break;
    case SUBSTATE_DEFAULT_INMACRO_WAITING_FOR_DONE:
        if (type == EVENT_DONE)
            ExecuteNextMacroCommand(false);
        break;
    case SUBSTATE_DEFAULT_INMACRO_WAITING_QUEUE:
        if (type == EVENT_TIMER)
        {
            // The queue is a poll: while an NPC waits at the next waypoint the timer is launched
            // again, and once the place is free the macro resumes at the byte after its command
            // 14.
            if (IsAnyNPCWaitingAtMyNextWaypoint())
                LaunchTimer(static_cast<uint32_t>(RZAIRandom::Draw() & 50));
            else
                ExecuteNextMacroCommand(false);
        }
        break;
    case SUBSTATE_FLEEING_RUN_TO_HIDE:
    case SUBSTATE_FLEEING_RUN_TO_DOOR:
        if (type == EVENT_REACHPOINT)
        {
            // This substate has no case in the switch and gets no timer here, unlike
            // SUBSTATE_FLEEING_HIDING, so no event handled in this method ends it.
            SetState(AISTATE_FLEEING, SUBSTATE_FLEEING_HIDING_ON_FLEE_POINT);
            SetAlertStatus(ALERT_YELLOW, uint16_t{0});
            FaceTo(static_cast<int32_t>((body.GetSprite()->mulHeading + 8) & 15), false);
            body.SetAllEnemiesNotSeen();
            // A civilian's alert-friends flag reads false: hiding alerts nobody.
        }
        break;
    case SUBSTATE_FLEEING_HIDING:
        if (type == EVENT_TIMER)
            ReturnToDuty(0);
        break;
    case SUBSTATE_FLEEING_PANIC:
        if (type == EVENT_REACHPOINT || type == EVENT_COULDNT_REACHPOINT)
            NextPanicRun(type);
        break;
    default:
        break;
    }
    return true;
}

// ---- Flight and panic ------------------------------------------------------------------------

void RZArtificialIntelligence::Flee()
{
    StopAll();
    RZElementActorNPC& body = *mpBrainOwner;
    const KWGeoPoint2D position = body.GetSprite()->GetPositionMap();
    mPanicCentre = position;
    Say(body.IsCivilian() ? kRemarkCivilianFlee : kRemarkUhOh, 0, -1);
    // A flee point of exactly (0, 0) counts as none. One within 10 units on both axes is not worth
    // the run, and the NPC panics on the spot instead.
    if ((mFleePoint.x != 0.0f || mFleePoint.y != 0.0f) && Largest(mFleePoint - position) > 10.0f)
    {
        SetState(AISTATE_FLEEING, SUBSTATE_FLEEING_RUN_TO_HIDE);
        GoTo(RZLocation(mFleePoint, muwFleeLayer, mpFleeSector), static_cast<uint16_t>(kuwGotoRun | kuwFleeMotion),
             1.0f);
        return;
    }
    // Without a point to run from, NextPanicRun draws a sector from all 16 for its runs.
    Panic(8, false, ALERT_RED);
}

// The flag is stored even if the panic does not start afresh, so a later order changes how an NPC
// already running chooses its next sector.
void RZArtificialIntelligence::Panic(uint8_t ubRuns, bool bFromPoint, RZalert alert)
{
    mbPanicFromPoint = bFromPoint;
    BreakMacro();
    RZElementActorNPC& body = *mpBrainOwner;
    bool bStart = mCurrentSubstate != SUBSTATE_FLEEING_PANIC && mCurrentSubstate != SUBSTATE_FLEEING_RUN_TO_DOOR;
    if (bFromPoint)
    {
        // An NPC already panicking starts afresh only if it is heading for the centre: a positive
        // product means less than a quarter turn between its heading and the direction of the
        // danger.
        const KWGeoVector2D facing = SectorVector(body.GetSprite()->mulHeading);
        if (facing * (mPanicCentre - body.GetSprite()->GetPositionMap()) > 0.0f)
            bStart = true;
    }
    if (!bStart)
    {
        // A repeated order lengthens a panic but does not shorten it: with 3 runs left an order
        // for 8 gives 8, with 8 left an order for 3 changes nothing.
        if (mubPanicRunsLeft < ubRuns)
            mubPanicRunsLeft = ubRuns;
        return;
    }
    SetState(AISTATE_FLEEING, SUBSTATE_FLEEING_PANIC);
    Say(body.IsCivilian() ? kRemarkCivilianFlee : kRemarkUhOh, 0, -1);
    SetAlertStatus(alert, uint16_t{0});
    // NextPanicRun takes one off before it starts a run, and the one started with the counter at 0
    // is the last. An order for 8 is stored as 9: the first run leaves 8, and nine are made if
    // none is blocked.
    mubPanicRunsLeft = static_cast<uint8_t>(ubRuns + 1);
    Think(EVENT_REACHPOINT);
}

// The centre is stored first, because the call below already measures the NPC's heading against
// it.
void RZArtificialIntelligence::Panic(KWGeoPoint2D centre, uint8_t ubRuns, RZalert alert)
{
    mPanicCentre = centre;
    Panic(ubRuns, true, alert);
}

void RZArtificialIntelligence::NearbyCiviliansPanic()
{
    RZElementActorNPC* pCaller = mpBrainOwner;
    // The catchment is a box around the caller, flattened like the map: a half width of 100 gives
    // a half height of about 82.
    const float fHalfWidth = static_cast<float>(RZAIEngine::Get().GetPanicHalfWidth());
    const float fHalfHeight = kfRatio * fHalfWidth;
    const KWGeoPoint2D centre = pCaller->GetSprite()->GetPositionMap();
    // A copy: a panicking civilian may change the world's lists.
    const KWList<RZElementActorHuman*> npcs = RZElementsEngine::Get().GetNPCs();
    for (int32_t sl = 0; sl < npcs.Size(); ++sl)
    {
        auto* pNPC = dynamic_cast<RZElementActorNPC*>(npcs.Get(sl));
        // The caller already runs: it does not catch its own panic.
        if (pNPC == nullptr || pNPC == pCaller || !pNPC->IsCivilian())
            continue;
        const KWGeoVector2D d = pNPC->GetSprite()->GetPositionMap() - centre;
        if (std::fabs(d.x) > fHalfWidth || std::fabs(d.y) > fHalfHeight)
            continue;
        if (!pNPC->IsDetecting360Degrees(pCaller))
            continue;
        if (auto* pBrain = dynamic_cast<RZArtificialIntelligence*>(&pNPC->GetBrain()))
            pBrain->Think(EVENT_PANIC, static_cast<RZElementActorHuman*>(pCaller));
    }
}

// ---- Ordered states ---------------------------------------------------------------------------

void RZArtificialIntelligence::SetAIState(RZaIState state, bool bScripted)
{
    RZElementActorNPC& body = *mpBrainOwner;
    switch (state)
    {
    case AISTATE_SEEKING:
    {
        // SeekArea and Flee are called directly and not through Think, so the bracket of
        // StartThink and EndThink is set by hand around them.
        StartThink(MakeStimulus(EVENT_STATE_ORDERED, RZPayloadKind::kNone));
        RZLocation centre;
        body.GetSprite()->GetLocation(centre);
        SeekArea(centre, 300.0f, 0, 666);
        EndThink();
        break;
    }
    case AISTATE_FLEEING:
        StartThink(MakeStimulus(EVENT_STATE_ORDERED, RZPayloadKind::kNone));
        body.GetSprite()->GetLocation(mAlertLocation);
        Flee();
        EndThink();
        break;
    case AISTATE_DEFAULT:
        // A scripted order only puts the NPC into the macro substate and gives no walk order,
        // leaving its movements to the script; otherwise it returns to its post or route.
        if (bScripted)
            SetState(AISTATE_DEFAULT, SUBSTATE_DEFAULT_INMACRO);
        else
            Think(EVENT_RETURN_TO_DUTY);
        break;
    default:
        break;
    }
}

// ---- Periodic and post-script duty ------------------------------------------------------------

void RZArtificialIntelligence::CheckIdleOnTheWay(uint32_t ulFrame)
{
    // Looks only at frames divisible by 64, so the counter below counts looks, not frames.
    if ((ulFrame & 63) != 0)
        return;
    RZElementActorNPC& body = *mpBrainOwner;
    const bool bOnTheWay = mCurrentSubstate == SUBSTATE_DEFAULT_GOTOPOST ||
                           mCurrentSubstate == SUBSTATE_DEFAULT_GOTOROUTE || mCurrentSubstate == SUBSTATE_DEFAULT_ENROUTE;
    // A body whose next sequence element is about to be launched is not idle, though its command
    // still says so.
    const bool bIdle = body.GetCommand() == kulIdleCommand &&
                       (body.mpSequenceManager == nullptr ||
                        !body.mpSequenceManager->SequenceElementIsAboutToBeLaunched(&body, 0));
    if (!bOnTheWay || !bIdle)
    {
        muwPeriodicCounter = 0;
        return;
    }
    // Only the fourth idle look in a row acts, 192 frames after the first. A look that finds the
    // NPC busy or in another substate starts the count again.
    if (++muwPeriodicCounter < 4)
        return;
    muwPeriodicCounter = 0;
    // A target without a sector cannot be walked to again, so the walk is reported as failed
    // instead.
    if (mLastGoToTarget.mpSector != nullptr)
        GoTo(mLastGoToTarget, muwLastGoToFlags, 1.0f);
    else
        Think(EVENT_COULDNT_REACHPOINT);
}

void RZArtificialIntelligence::ResumeAfterScript(bool bKeepKneelingPost)
{
    // Stimuli held back are replayed in order. If one of them locks the brain again, the rest stay
    // queued and the walk is not resumed.
    while (!mlistStimuli.empty())
    {
        if (mubLockMask != 0 || mbScriptLocked != 0)
            return;
        // A copy, since the front element is gone after the pop. It is popped before Think so that
        // a nested call does not replay it.
        const RZstimulus queued = mlistStimuli.front();
        mlistStimuli.pop_front();
        const RZstimulusType type =
            queued.mRecord ? queued.mRecord->mType : static_cast<RZstimulusType>(queued.mulCode);
        if (type != EVENT_AFTER_SCRIPT_GO_ON)
            Think(queued);
    }
    // A replayed stimulus may have taken the NPC out of its default state; sending it along its
    // route would then undo that reaction.
    if (mCurrentState != AISTATE_DEFAULT)
        return;
    if (mPath.GetWaypointCount() == 0)
    {
        // Action 422 is the one for which ReturnToDutyCommonStuff wants posture 3, so an NPC in
        // that posture keeps it on its post.
        if (bKeepKneelingPost && mpBrainOwner->GetPosture() == 3)
            mulPostAction = 422;
        ReturnToDuty(0);
        return;
    }
    // The waypoint whose script has run is left behind first, or the NPC would be sent to it
    // again.
    ++mPath;
    SetState(AISTATE_DEFAULT, SUBSTATE_DEFAULT_ENROUTE);
    GoTo(CurrentWaypoint(), muwWalkingFlags);
}
