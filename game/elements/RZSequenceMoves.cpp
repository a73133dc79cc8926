// The move builders of a sequence: one move across the level becomes the
// chain of steps along the gates the level's route search gives.
#include <cstdlib>

#include "KWGeoVector2D.h"
#include "RZElementActor.h"
#include "RZFastFindGrid.h"
#include "RZGate.h"
#include "RZLine.h"
#include "RZLevelTypes.h"
#include "RZSectorJump.h"
#include "RZSectorMotion.h"
#include "RZSequence.h"
#include "RZSequenceElementGeneric.h"
#include "RZSequenceElementMovement.h"

namespace
{
using Movement = RZSequenceElementMovement;

// The commands fall into two groups. 32, 38, 28 and 42 go into movement elements, while 43, 44,
// 100, 26 and 25 go into generic elements, which take their arguments as properties.
constexpr RZcommand kulMove = 32;
constexpr RZcommand kulPassage = 38;
constexpr RZcommand kulWaitAtGate = 28;
constexpr RZcommand kulPassDoor = 42;
constexpr RZcommand kulOpen = 43;
constexpr RZcommand kulClose = 44;
constexpr RZcommand kulJump = 100;
constexpr RZcommand kulPause = 26;
constexpr RZcommand kulLinePause = 25;

// Each property goes with particular commands: 9 with the pause before a building passage, 28 and
// 29 with a jump, 32 with opening and closing a door. The element has to be given the property its
// command works on.
constexpr RZfield kulFieldDuration = 9;
constexpr RZfield kulFieldLineFrom = 28;
constexpr RZfield kulFieldLineTo = 29;
constexpr RZfield kulFieldDoor = 32;

// How the three builders differ along the route.
struct Rules
{
    bool mbEntryFlag10;       // moves to the gates get 0x10 added
    bool mbEntryDistance;     // moves to the gates carry the distance (with 0x4)
    bool mbEntryTarget;       // moves to the gates carry the target element
    bool mbSpeed;             // elements get the speed factor
    bool mbCloseBehind;       // doors may be closed behind
    RZcommand mulPause;       // the pause before a building passage
};

bool IsBuilding(const RZSector* pSector)
{
    // A null sector counts as open ground, so a route from an unknown sector is walked with
    // ordinary moves.
    return pSector != nullptr && (pSector->mType & RZSectorType::kBuilding) != 0;
}

RZDoor* AsDoor(RZGate* pGate)
{
    // The kind is compared before the cast, so a null gate or one of another kind answers null and
    // the caller can go on to the next kind.
    return pGate != nullptr && pGate->mulKind == RZGate::kDoor ? dynamic_cast<RZDoor*>(pGate) : nullptr;
}

RZGateJump* AsJump(RZGate* pGate)
{
    return pGate != nullptr && pGate->mulKind == RZGate::kJump ? dynamic_cast<RZGateJump*>(pGate) : nullptr;
}

int32_t DirectionFromTo(const KWGeoPoint2D& from, const KWGeoPoint2D& to)
{
    // The order of the arguments matters: the vector runs from the first point to the second, and
    // swapping them would turn the actor the opposite way.
    return KWGeoVector2D(to - from).GetSector0to15(1.0f);
}

// The start of the route: while the actor is passing a gate, that gate's
// other side.
RZLocation RouteStart(RZElementActor* pActor, const RZLocation& start)
{
    // With no actor, no sprite or no gate being passed, the caller's start is used unchanged.
    // Otherwise the route is planned from the side the actor will come out on, as a start on the
    // near side could send it through the same gate again.
    const RZSprite* pSprite = pActor != nullptr ? pActor->GetSprite() : nullptr;
    if (pSprite == nullptr || pSprite->mpGate == nullptr)
        return start;
    return pSprite->mbSavedFlag1 == 0 ? pSprite->mpGate->mLocationSecond : pSprite->mpGate->mLocationFirst;
}

bool NoRoute(RZElementActor* pActor)
{
    // Only an actor whose low four type bits equal 12 speaks; a null actor is allowed.
    if (pActor != nullptr && (pActor->GetType() & 15) == 12)
        pActor->HeroSpeaking(2, 0, -1);
    // Always false, so that a builder can report the failure and leave in a single return
    // statement.
    return false;
}

// Holds what stays the same along one route and appends the elements in the order they are to be
// numbered. The three AppendMove overloads share it and differ through the Rules they pass.
class Builder
{
public:
    Builder(RZSequence* pSequence, uint32_t& ulStep, RZElementActor* pActor, RZanimation animation,
            RZElement* pTarget, float fDistance, uint32_t ulFlags, float fSpeed, const Rules& rules)
        : mpSequence(pSequence), mulStep(ulStep), mpActor(pActor), mulAnimation(animation), mpTarget(pTarget),
          mfDistance(fDistance), mulFlags(ulFlags), mfSpeed(fSpeed), mRules(rules)
    {
    }

    template <typename E>
    E* Append(E* pElement)
    {
        // The concrete type is handed back rather than the base, so callers can set properties or
        // a gate on the result directly.
        pElement->AppendToSequence(mpSequence);
        return pElement;
    }
    Movement* AppendMovement(Movement* pMove, bool bSpeed)
    {
        // Without bSpeed the element keeps the speed factor it was constructed with.
        if (bSpeed)
            pMove->mfSpeedFactor = mfSpeed;
        return Append(pMove);
    }
    RZSequenceElementGeneric* AppendGeneric(RZcommand command)
    {
        return Append(new RZSequenceElementGeneric(mulStep++, command, mpActor));
    }
    void AppendDoorCommand(RZcommand command, RZDoor* pDoor)
    {
        AppendGeneric(command)->SetProperty(kulFieldDoor, pDoor);
    }
    // The pause and the passage through a building toward a gate's side.
    void AppendBuildingPassage(RZcommand pause, const RZLocation& entry, const KWGeoPoint2D& exit)
    {
        // The mask gives a duration from 0 to 15, so actors entering the same building do not all
        // move in step.
        AppendGeneric(pause)->SetProperty(kulFieldDuration, static_cast<uint32_t>(std::rand() & 15));
        AppendMovement(new Movement(mulStep++, kulPassage, mpActor, entry, DirectionFromTo(entry, exit), mulFlags),
                       mRules.mbSpeed);
    }
    // Open the door, wait at it for the far side's sector, pass it.
    void AppendDoorPassage(RZDoor* pDoor, RZSector* pExitSector)
    {
        // Three elements with consecutive steps, for example 6 to open, 7 to wait and 8 to pass.
        // The door must be opened first, and the wait names the sector beyond it.
        AppendDoorCommand(kulOpen, pDoor);
        auto* pWait = new Movement(mulStep++, kulWaitAtGate, mpActor, 600, RZLocation(KWGeoPoint2D(), 0, pExitSector),
                                   nullptr, 0.0f, 0);
        // The constructors used here take no gate, so it is set by hand on both the wait and the
        // pass. Neither carries the flags of the move.
        pWait->mpGate = pDoor;
        AppendMovement(pWait, mRules.mbSpeed);
        auto* pPass = new Movement(mulStep++, kulPassDoor, mpActor, mulAnimation, 0);
        pPass->mpGate = pDoor;
        AppendMovement(pPass, mRules.mbSpeed);
    }

    // Every gate of the route; answers the sector the route ends in.
    RZSector* AppendRoute(const KWList<RZGate*>& gates, RZSector* pCurrent)
    {
        // Take a closed door reached over open ground at step 5, with kCloseDoors set and closing
        // allowed: move 5, open 6, wait 7, pass 8, close 9, and the counter is left at 10. A gate
        // that is neither door nor jump gets only its approach.
        for (int32_t sl = 0; sl < gates.Size(); ++sl)
        {
            RZGate* pGate = gates.Get(sl);
            // The route search marks the direction on the gate itself. When it is set, the second
            // location is the near side and the first the far side, and the jump lines below swap
            // in the same way.
            const bool bReverse = pGate->mbEntrySecond;
            const RZLocation& entry = bReverse ? pGate->mLocationSecond : pGate->mLocationFirst;
            const RZLocation& exit = bReverse ? pGate->mLocationFirst : pGate->mLocationSecond;
            if (!IsBuilding(pCurrent))
            {
                // The distance needs both the rule and flag 0x4; otherwise the actor walks right
                // up to the gate. With the entry rule on, flags 0x44 become 0x54.
                const bool bDistance = mRules.mbEntryDistance && (mulFlags & RZMovementFlag::kApproachGates) != 0;
                const uint32_t ulFlags = mulFlags | (mRules.mbEntryFlag10 ? RZMovementFlag::kIntermediateGate : 0);
                AppendMovement(new Movement(mulStep++, kulMove, mpActor, mulAnimation, entry,
                                            mRules.mbEntryTarget ? mpTarget : nullptr,
                                            bDistance ? mfDistance : 0.0f, ulFlags),
                               mRules.mbSpeed);
            }
            else
                AppendBuildingPassage(mRules.mulPause, entry, exit);

            if (RZDoor* pDoor = AsDoor(pGate))
            {
                AppendDoorPassage(pDoor, exit.mpSector);
                const bool bLast = sl + 1 == gates.Size();
                // IsClosed is asked while the chain is being built, before the open element above
                // has run, so it tells how the door stood beforehand. kCloseLastDoor closes a door
                // only if it is the final gate of the route.
                if (mRules.mbCloseBehind &&
                    (((mulFlags & RZMovementFlag::kCloseDoors) != 0 && pDoor->IsClosed()) ||
                     ((mulFlags & RZMovementFlag::kCloseLastDoor) != 0 && bLast)))
                    AppendDoorCommand(kulClose, pDoor);
            }
            else if (RZGateJump* pJump = AsJump(pGate))
            {
                RZSequenceElementGeneric* pElement = AppendGeneric(kulJump);
                pElement->SetProperty(kulFieldLineFrom, static_cast<RZLine*>(bReverse ? pJump->mpLineSecond
                                                                                      : pJump->mpLineFirst));
                pElement->SetProperty(kulFieldLineTo, static_cast<RZLine*>(bReverse ? pJump->mpLineFirst
                                                                                    : pJump->mpLineSecond));
            }
            // The far side becomes the current sector, which decides whether the next gate is
            // reached by a move or by a building passage.
            pCurrent = exit.mpSector;
        }
        return pCurrent;
    }

    RZSequence* mpSequence;
    // A reference to the caller's counter: steps taken here and those the AppendMove bodies take
    // directly come from one sequence without gaps or repeats.
    uint32_t& mulStep;
    RZElementActor* mpActor;
    RZanimation mulAnimation;
    RZElement* mpTarget;
    float mfDistance;
    uint32_t mulFlags;
    float mfSpeed;
    Rules mRules;
};

// May be null, so each builder tests it before asking for a route.
RZFastFindGrid* Grid() { return RZFastFindGrid::mpFastFindGrid; }
}  // namespace

// Every failure leaves before the first element is appended, so on false the sequence and the step
// counter are unchanged.
bool RZSequence::AppendMove(uint32_t& ulStep, RZElementActor* pActor, RZanimation animation, const RZLocation& start,
                            const RZLocation& target, RZElement* pTarget, float fDistance, uint32_t ulFlags,
                            float fSpeed)
{
    const Rules rules{true, true, true, true, true, kulPause};
    Builder builder(this, ulStep, pActor, animation, pTarget, fDistance, ulFlags, fSpeed, rules);
    const RZLocation from = RouteStart(pActor, start);
    // Sectors are compared after RouteStart, so an actor halfway through a door into the target's
    // sector gets one plain move and no route search.
    if (target.mpSector == from.mpSector)
    {
        builder.AppendMovement(new Movement(ulStep++, kulMove, pActor, animation, target, pTarget, fDistance, ulFlags),
                               true);
        return true;
    }
    KWList<RZGate*> gates;
    if (Grid() == nullptr ||
        !Grid()->FindPathGates(gates, pActor, from, target, false, (ulFlags & RZMovementFlag::kRouteOptionGates) != 0))
        return NoRoute(pActor);
    RZSector* pCurrent = builder.AppendRoute(gates, from.mpSector);
    // A route ending inside a building gets no final walk to the target. With kApproachGates set,
    // a move to the first side of the last gate takes its place.
    if (!IsBuilding(pCurrent))
        builder.AppendMovement(new Movement(ulStep++, kulMove, pActor, animation, target, pTarget, fDistance, ulFlags),
                               true);
    else if ((ulFlags & RZMovementFlag::kApproachGates) != 0)
        builder.AppendMovement(new Movement(ulStep++, kulMove, pActor, animation, gates.GetLast()->mLocationFirst,
                                            pTarget, fDistance, ulFlags),
                               true);
    return true;
}

bool RZSequence::AppendMove(uint32_t& ulStep, RZElementActor* pActor, RZanimation animation, const RZLocation& start,
                            RZDoor* pDoor, RZElement* pTarget, float fDistance, uint32_t ulFlags, float fSpeed)
{
    if (pDoor == nullptr)
        return NoRoute(pActor);
    // The far gate is looked for from the door point with 100 as the limit passed. If one is
    // found, the location overload does the whole job; if not, the door is handled like any other
    // below.
    if (pDoor->mulDoorType == 8 || pDoor->mulDoorType == 9)
    {
        // Such a door is not approached itself but through the far gate of its area.
        const auto* pArea = dynamic_cast<const RZSectorMotionArea*>(pDoor->mLocationFirst.mpSector);
        if (RZGate* pFar = pArea != nullptr ? pArea->FindFarGate(pDoor->mDoorPoint, 100.0f) : nullptr)
            return AppendMove(ulStep, pActor, animation, start, pFar->mLocationSecond, pTarget, fDistance, ulFlags,
                              fSpeed);
    }
    // The speed rule is off, so fSpeed has an effect only through the far gate branch above. The
    // distance is likewise kept from the gate moves and given to the last one alone.
    const Rules rules{false, false, true, false, false, kulPause};
    Builder builder(this, ulStep, pActor, animation, pTarget, 0.0f, ulFlags, fSpeed, rules);
    const RZLocation from = RouteStart(pActor, start);
    RZSector* pCurrent = from.mpSector;
    // An actor already on either side of the door needs no route; the search runs only from a
    // third sector.
    if (pCurrent != pDoor->mLocationFirst.mpSector && pCurrent != pDoor->mLocationSecond.mpSector)
    {
        KWList<RZGate*> gates;
        if (Grid() == nullptr ||
            !Grid()->FindPathToDoor(gates, pActor, from, pDoor, (ulFlags & RZMovementFlag::kRouteOption) != 0, false))
            return NoRoute(pActor);
        pCurrent = builder.AppendRoute(gates, pCurrent);
    }

    const bool bFirstSide = pCurrent == pDoor->mLocationFirst.mpSector;
    if (!IsBuilding(pCurrent))
    {
        // Typed as a bare point, so the point constructor is chosen and the element is not given
        // the layer and sector of that side.
        const KWGeoPoint2D& point = bFirstSide ? pDoor->mLocationFirst : pDoor->mLocationSecond;
        builder.Append(new Movement(ulStep++, kulMove, pActor, animation, point, pTarget, fDistance, ulFlags));
    }
    else
        builder.AppendBuildingPassage(kulPause, pDoor->mLocationFirst, pDoor->mLocationSecond);

    // A door with a patch is only switched, opened if closed and closed if open, and never walked
    // through. Other doors are passed to the opposite side unless kStopBeforeDoor ends the chain
    // in front of them.
    if (pDoor->mpPatch != nullptr)
        builder.AppendDoorCommand(pDoor->IsClosed() ? kulOpen : kulClose, pDoor);
    else if ((ulFlags & RZMovementFlag::kStopBeforeDoor) == 0)
        builder.AppendDoorPassage(pDoor, bFirstSide ? pDoor->mLocationSecond.mpSector : pDoor->mLocationFirst.mpSector);
    return true;
}

bool RZSequence::AppendMove(uint32_t& ulStep, RZElementActor* pActor, RZanimation animation, const RZLocation& start,
                            RZLine* pLine, RZElement* pTarget, float fDistance, uint32_t ulFlags, float)
{
    if (pLine == nullptr)
        return NoRoute(pActor);
    // Cleared before the builder copies the flags, so no element of the chain carries it: 0x60
    // becomes 0x40.
    ulFlags &= ~RZMovementFlag::kOnLine;
    // The middle serves only to find the route; the last move is given the line itself. A line
    // from (10, 20) to (30, 60) is searched for at (20, 40).
    const KWGeoPoint2D middle((pLine->GetFirstPoint().x + pLine->GetSecondPoint().x) / 2.0f,
                              (pLine->GetFirstPoint().y + pLine->GetSecondPoint().y) / 2.0f);
    const RZLocation target(middle, pLine->muwLayer, pLine->mpSector);
    const Rules rules{true, false, true, false, false, kulLinePause};
    Builder builder(this, ulStep, pActor, animation, pTarget, 0.0f, ulFlags, 1.0f, rules);
    const RZLocation from = RouteStart(pActor, start);
    if (target.mpSector == from.mpSector)
    {
        builder.Append(new Movement(ulStep++, kulMove, pActor, animation, pLine, fDistance, ulFlags));
        return true;
    }
    KWList<RZGate*> gates;
    // Here kRouteOption feeds the first switch of the search and the second stays false. The
    // location overload does the opposite, with kRouteOptionGates in the second.
    if (Grid() == nullptr ||
        !Grid()->FindPathGates(gates, pActor, from, target, (ulFlags & RZMovementFlag::kRouteOption) != 0, false))
        return NoRoute(pActor);
    // If the route ends in a building the move to the line is left out, and the call still answers
    // true.
    if (!IsBuilding(builder.AppendRoute(gates, from.mpSector)))
        builder.Append(new Movement(ulStep++, kulMove, pActor, animation, pLine, fDistance, ulFlags));
    return true;
}
