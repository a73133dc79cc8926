// The actor's translation of its own commands into orders, door passing,
// the planning of a seek and the crossing of the level's lines.
#include <algorithm>
#include <cstring>
#include <vector>

#include "KWError.h"
#include "KWGeoIntersection2D.h"
#include "KWGeoPolyLine2D.h"
#include "RZElementActor.h"
#include "RZElementActorPC.h"
#include "RZElementsEngine.h"
#include "RZElementsPathFinder.h"
#include "RZFastFindGrid.h"
#include "RZGate.h"
#include "RZLine.h"
#include "RZLineCrossing.h"
#include "RZLineElevation.h"
#include "RZSectorLift.h"
#include "RZSectorMotion.h"
#include "RZSectorScript.h"
#include "RZSequence.h"
#include "RZSequenceElementGeneric.h"
#include "RZSequenceElementMovement.h"
#include "RZSequenceManager.h"

namespace
{
using namespace RZSequenceState;

// TranslateMove writes 35 into the element once its walking orders are appended, and 36 while a
// path request is pending. Translate has no case for either number, so translating such an element
// again by its own command falls to the default and adds no second set of orders.
constexpr RZcommand kulMoveExpanded = 35;
constexpr RZcommand kulMoveWaiting = 36;
// How far an authorized place may be searched around a box that is not one.
constexpr float kfFitGrowth = 0.5f;
// Floor for the approach distance of a seek that has a target element: 0 is raised to 4, while 10
// stays 10.
constexpr float kfSeekLeastDistance = 4.0f;
constexpr uint32_t kulSeekReplanTicks = 25;
// The seeking gait.
constexpr RZanimation kulSeekAnimation = 19;

// Orders and path requests carry a distance in an unsigned field, so the float's bit pattern is
// copied instead of its value being converted. A cast would turn 1.5f into 1; this gives
// 0x3FC00000, from which the same float can be restored. Whoever reads such a field must copy the
// bits back.
uint32_t Bits(float f)
{
    uint32_t ul = 0;
    std::memcpy(&ul, &f, 4);
    return ul;
}

// Gives null in three cases: no sector, a sector without the walkable bit, and a walkable sector
// that is of another class. Callers therefore need just one null test.
RZSectorMotionArea* AsMotionArea(RZSector* pSector)
{
    if (pSector == nullptr || (pSector->mType & RZSectorType::kWalkable) == 0)
        return nullptr;
    return dynamic_cast<RZSectorMotionArea*>(pSector);
}

bool IsCornice(RZSector* pSector)
{
    const RZSectorMotionArea* pArea = AsMotionArea(pSector);
    return pArea != nullptr && pArea->mbCornice;
}

bool IsBuilding(const RZSector* pSector)
{
    return pSector != nullptr && (pSector->mType & RZSectorType::kBuilding) != 0;
}

KWGeoPoint2D Centre(const KWGeoBoundingBox2D& box)
{
    return KWGeoPoint2D((box.GetTopLeft().x + box.GetBottomRight().x) / 2.0f,
                        (box.GetTopLeft().y + box.GetBottomRight().y) / 2.0f);
}

// The margin is added on both sides, so f = 0.5 makes the box wider and higher by 1 in total.
KWGeoBoundingBox2D Grown(const KWGeoBoundingBox2D& box, float f)
{
    return KWGeoBoundingBox2D(box.GetTopLeft().x - f, box.GetTopLeft().y - f, box.GetBottomRight().x + f,
                              box.GetBottomRight().y + f);
}
}  // namespace

// ---- Translate -------------------------------------------------------------------

void RZElementActor::Translate(RZSequenceElement* pElement, RZcommand command)
{
    // Zero means the element's own command. Another value translates the element as if it held
    // that command, without changing mulCommand here.
    if (command == 0)
        command = pElement->mulCommand;
    // The kind is tested before the static cast, so pMove is null for anything but a movement. The
    // movement cases below test it and leave the element without orders when it is null.
    auto* pMove = pElement->mulKind == RZSequenceElementKind::kMovement
                      ? static_cast<RZSequenceElementMovement*>(pElement)
                      : nullptr;
    auto* pGeneric = dynamic_cast<RZSequenceElementGeneric*>(pElement);
    switch (command)
    {
    // Checks whether the target has been reached. A destination with a sector asks just for the
    // same sector; otherwise the distance may be up to the approach distance plus 5, so an
    // approach distance of 4 accepts 9. Without a target element the answer is no and the element
    // is stopped.
    case 2:
    {
        if (pMove == nullptr)
            return;
        const RZElement* pTarget = pMove->mpTargetElement;
        bool bThere = false;
        if (pTarget != nullptr)
        {
            if (pMove->mDestination.mpSector != nullptr)
                bThere = pTarget->GetSprite()->GetSector() == pMove->mDestination.mpSector;
            else
                bThere = (pTarget->GetSprite()->GetPositionMap() - pMove->mDestination).MaxNorm(1.0f) <=
                         pMove->mfApproachDistance + 5.0f;
        }
        pElement->SetState(bThere ? kDone : kStopped, 1);
        return;
    }
    // Four consecutive commands map onto four consecutive animations: 20 gives 629 and 23 gives
    // 632. Both ranges have to stay in step.
    case 20:
    case 21:
    case 22:
    case 23:
        AppendOrder(pElement, 629 + (command - 20));
        return;
    case 24:
        AppendOrder(pElement, 601);
        return;
    // These two load the wait counter from property 9, or zero if the element is not generic, and
    // then share the resting order of 25, 28 and 29. That order follows the planned posture, and a
    // posture other than the three tested gets none.
    case 26:
    case 27:
        mulWaitTicks = pGeneric != nullptr ? pGeneric->GetPropertyAsInteger(9) : 0;
        [[fallthrough]];
    case 25:
    case 28:
    case 29:
        if (pElement->mulPlannedPosture == RZPosture::kCrouching || pElement->mulPlannedPosture == RZPosture::kKneeling)
            AppendOrder(pElement, 7);
        else if (pElement->mulPlannedPosture == RZPosture::kStanding)
            AppendOrder(pElement, 0);
        return;
    case 30:
        if (pGeneric != nullptr)
            AppendOrder(pElement, pGeneric->GetPropertyAsAnimation(26));
        return;
    case 32:
    case 33:
        if (pMove != nullptr)
            TranslateMove(pMove);
        return;
    case 34:
        if (pMove != nullptr)
            RefreshSeek(pMove);
        return;
    // Puts the actor straight onto the destination, but only inside the sector it already stands
    // in; otherwise the element is stopped and the sprite is not touched. The mask keeps the
    // heading within 0 to 15, so -1 becomes 15 and 16 becomes 0. The goal heading is set to the
    // same value so that no turn is left over.
    case 38:
        if (pMove == nullptr)
            return;
        if (mpSprite->GetSector() == pMove->mDestination.mpSector)
        {
            mpSprite->SetPositionMap(pMove->mDestination);
            mpSprite->mulHeading = static_cast<uint32_t>(pMove->mslDirection) & 0xF;
            mpSprite->mulGoalHeading = mpSprite->mulHeading;
            mpSprite->ComputePositionAll();
            pElement->SetState(kDone, 0);
        }
        else
            pElement->SetState(kStopped, 1);
        return;
    case 42:
        if (pMove != nullptr)
            TranslatePassDoor(pMove);
        return;
    default:
        return;
    }
}

// Tries the cheapest answer first: finishing at once for a move to oneself, planning for a seek, a
// jump inside a building, the ledge's own path on a cornice, one straight order if the way is
// free, and last a request to the path finder. The order of the tests matters, because the later
// branches rely on the earlier ones having returned.
void RZElementActor::TranslateMove(RZSequenceElementMovement* pElement)
{
    if (IsDead())
    {
        KWError(false, __FILE__, __LINE__, "VERBOTEN: Dead man walking !");
        return;
    }
    // Without this test an actor would plan a way to its own position. Command 33 must also start
    // the follow-up sequence, while any other move is simply done.
    if (pElement->mpTargetElement == this)
    {
        if (pElement->mulCommand == 33)
        {
            // Reaching oneself: what was to follow the seek starts now.
            RZSequence* pSequence = mpPostSeekSequence != nullptr ? mpPostSeekSequence : pElement->mpPostSeekSequence;
            // The field the sequence came from is cleared before the state changes and the launch,
            // so the sequence cannot be started or deleted a second time through it. The actor's
            // own sequence is preferred to the element's.
            if (pSequence == mpPostSeekSequence)
                mpPostSeekSequence = nullptr;
            else
                pElement->mpPostSeekSequence = nullptr;
            pElement->SetState(kDone, 0);
            if (pSequence != nullptr)
            {
                // Without a manager there is nobody to take the sequence over, so it is deleted
                // here.
                if (mpSequenceManager != nullptr)
                    mpSequenceManager->LaunchSequence(__FILE__, __LINE__, pSequence);
                else
                    delete pSequence;
            }
            return;
        }
        pElement->SetState(kDone, 0);
        return;
    }

    const uint16_t uwLayer = mpSprite->GetLayer();
    // An actor standing where its move box is not allowed is first shifted to the nearby place
    // found by the search, which moves the box it is given. This has to come before the start
    // point is read below, or the path would begin at the forbidden spot. If nothing is found the
    // move goes on from where the actor stands.
    if (mpFastFindGrid != nullptr && !mpFastFindGrid->IsPositionAuthorized(mpSprite->GetMoveBoxMap(), uwLayer))
    {
        KWGeoBoundingBox2D box = Grown(mpSprite->GetMoveBoxMap(), kfFitGrowth);
        if (mpFastFindGrid->FindAuthorizedPosition(box, uwLayer))
        {
            mpSprite->SetPositionMap(Centre(box));
            mpSprite->ComputePositionAll();
        }
    }
    if ((pElement->mulFlags & RZMovementFlag::kRouteOption) != 0)
        std::fill(std::begin(mpSprite->mabMapEntry), std::end(mpSprite->mabMapEntry), false);

    // A seek does not walk by itself. It hands its follow-up sequence to the actor, lets
    // RefreshSeek plan and launch the real moves, and then turns into command 32 with the gate
    // flag set, so a later translation would take the ordinary branches below. The hand-over must
    // come first because RefreshSeek may start the follow-up sequence at once.
    if (pElement->mulCommand == 33)
    {
        if (pElement->mpPostSeekSequence != nullptr)
        {
            // One owner at a time.
            delete mpPostSeekSequence;
            mpPostSeekSequence = pElement->mpPostSeekSequence;
            pElement->mpPostSeekSequence = nullptr;
        }
        if (pElement->mpTargetElement != nullptr)
        {
            pElement->mfApproachDistance = std::max(pElement->mfApproachDistance, kfSeekLeastDistance);
            mulWaitTicks = kulSeekReplanTicks;
        }
        RefreshSeek(pElement);
        pElement->mulFlags |= RZMovementFlag::kApproachGates;
        pElement->mulCommand = 32;
        return;
    }

    const bool bSeek = (pElement->mulFlags & RZMovementFlag::kApproachGates) != 0;
    RZSector* pSector = mpSprite->GetSector();
    // Inside a building nobody walks: the sprite is set on the destination and the element is
    // done. The exception is the last element of a seek, which starts the follow-up sequence if
    // there is no target element, and otherwise gets order 605.
    if (IsBuilding(pSector))
    {
        if (!bSeek || pElement->mpNextElement != nullptr)
        {
            mpSprite->SetPositionMap(pElement->mDestination);
            mpSprite->ComputePositionAll();
            pElement->SetState(kDone, 0);
        }
        else if (mpPostSeekSequence != nullptr && pElement->mpTargetElement == nullptr)
            StartPostSeekSequence();
        else
            AppendOrder(pElement, 605);
        return;
    }

    const KWGeoPoint2D from = mpSprite->GetPositionMap();
    const KWGeoPoint2D to = pElement->mDestination;
    const uint32_t ulDistance = Bits(pElement->mfApproachDistance);
    // Both flags are needed before the target is withheld from the order or the request; one alone
    // leaves it in place.
    const bool bNoTarget = (pElement->mulFlags & RZMovementFlag::kApproachGates) != 0 &&
                           (pElement->mulFlags & RZMovementFlag::kNoTargetOnSplit) != 0;
    if (IsCornice(pSector))
    {
        KWGeoPolyLine2DList path;
        bool bForward = false;
        static_cast<RZSectorMotionArea*>(pSector)->ComputeCornicePath(path, bForward, from, to);
        // Without a point the last order's fields have nowhere to go: no
        // order, and the element ends like any element without one.
        if (path.Size() == 0)
            return;
        // The direction found with the path picks both the animation and the sign of the step. The
        // step travels in an unsigned field, so -4 is stored as 4294967292 and has to be read back
        // as signed.
        const RZanimation animation = bForward ? 454 : 453;
        const int32_t slStep = bForward ? 4 : -4;
        // The first point's order gets no step; the following ones do.
        for (uint32_t ul = 0; ul < path.Size(); ++ul)
        {
            RZOrder* pOrder = AppendOrder(pElement, animation, path.Get(ul));
            if (ul > 0)
                pOrder->mulParameterB = static_cast<uint32_t>(slStep);
        }
        // Approach distance and target belong to the end of the way, so only the last order
        // receives them. The path is known not to be empty here, so a last order exists.
        RZOrder* pLast = pElement->GetLastOrder();
        pLast->mulParameterA = ulDistance;
        pLast->mpElement = pElement->mpTargetElement;
        pElement->mulCommand = kulMoveExpanded;
        return;
    }

    const RZanimation animation = DetermineMovementAnimation(pElement);
    // The flag is stored in the element because it outlives this call. The straight order reads it
    // just below, while the path request has no copy of it.
    if (pElement->mulPlannedPosture == RZPosture::kCarrying)
        pElement->mulFlags |= RZMovementFlag::kParameterB8;
    // Either of the two lowest flag bits forces a straight move without a test. Otherwise the line
    // must be free for the actor's width in the planned posture, not the present one. Without a
    // grid and without those bits the path finder is asked.
    const bool bDirect =
        (pElement->mulFlags & 0x3) != 0 ||
        (mpFastFindGrid != nullptr &&
         mpFastFindGrid->IsReachableThick(from, to, uwLayer, mpSprite->GetHalfDiagonal(pElement->mulPlannedPosture)));
    if (bDirect)
    {
        RZOrder* pOrder = AppendOrder(pElement, animation, to);
        pOrder->mulParameterA = ulDistance;
        if (!bNoTarget)
            pOrder->mpElement = pElement->mpTargetElement;
        if ((pElement->mulFlags & RZMovementFlag::kParameterB8) != 0)
            pOrder->mulParameterB = 8;
        pElement->mulCommand = kulMoveExpanded;
        PostProcessPath(pElement);
        return;
    }

    // The request holds everything the search needs, so nothing is computed again when it is
    // served. A sprite without a sector is marked with kuwNoIndex, and player characters get
    // priority 0 where others get 1.
    auto* pRequest = new RZpathRequest;
    pRequest->mpActor = this;
    pRequest->mpSequenceElement = pElement;
    pRequest->muwLayer = uwLayer;
    pRequest->muwSector = pSector != nullptr ? static_cast<uint16_t>(pSector->mulId) : kuwNoIndex;
    pRequest->mStart = from;
    pRequest->mGoal = to;
    pRequest->muwHalfDiagonal = mpSprite->GetPathFinderIndex(pElement->mulPlannedPosture);
    pRequest->mulParameter = ulDistance;
    pRequest->mulAnimation = animation;
    pRequest->mpTarget = bNoTarget ? nullptr : pElement->mpTargetElement;
    pRequest->mubPriority = IsPC() ? 0 : 1;
    // The element is marked as waiting before the request is handed over. Order 601 then gives it
    // something to run until the path is there.
    pElement->mulCommand = kulMoveWaiting;
    RZElementsPathFinder::Get().AddPathRequest(pRequest);
    AppendOrder(pElement, 601);
}

// ---- Doors -----------------------------------------------------------------------

void RZElementActor::TranslatePassDoor(RZSequenceElementMovement* pElement)
{
    std::fill(std::begin(mpSprite->mabMapEntry), std::end(mpSprite->mabMapEntry), false);
    auto* pDoor = dynamic_cast<RZDoor*>(pElement->mpGate);
    // A gate that is not a door produces neither orders nor a change of state.
    if (pDoor == nullptr)
        return;
    // Only the second side is tested, so an actor in any other sector counts as coming from the
    // first. The result also decides which location is the far one.
    const bool bFromSecond = mpSprite->GetSector() == pDoor->mLocationSecond.mpSector;
    // The door type selects the order pattern. The first group is split again by whether either
    // side is a cornice, and types 4 to 6 give orders only if the first location lies in a lift of
    // kind 1.
    switch (pDoor->mulDoorType)
    {
    case 0:
    case 3:
    case 7:
    case 10:
        if (IsCornice(pDoor->mLocationFirst.mpSector) || IsCornice(pDoor->mLocationSecond.mpSector))
            TranslatePassDoorCornice(pElement, bFromSecond);
        else
            TranslatePassDoorSimple(pElement, bFromSecond);
        break;
    case 1:
    case 2:
    case 8:
    case 9:
        TranslatePassDoorBuilding(pElement, bFromSecond);
        break;
    case 4:
    case 5:
    case 6:
    {
        // The stairs are marked on the lift they lead into.
        const auto* pLift = dynamic_cast<const RZSectorLift*>(pDoor->mLocationFirst.mpSector);
        if (pLift != nullptr && pLift->mulLiftKind == 1)
            TranslatePassDoorStairs(pElement, pDoor->mulDoorType != 5, bFromSecond);
        break;
    }
    default:
        break;
    }
}

// Called by the four door translations before they append anything, so a refused element ends
// without orders. On success the gate and the side are noted in the sprite, where the gate stays
// until PassDoor clears it.
bool RZElementActor::PassDoorAuthorized(RZSequenceElementMovement* pElement, bool bFromSecond, bool bCornice)
{
    const bool bFlag = bCornice && (pElement->mulFlags & RZMovementFlag::kRouteOption) != 0;
    if (!pElement->mpGate->IsAuthorized(bFromSecond, static_cast<RZLevelElement*>(this), false, bFlag, false))
    {
        pElement->SetState(kRefused, 1);
        return false;
    }
    mpSprite->mpGate = pElement->mpGate;
    mpSprite->mbSavedFlag1 = bFromSecond ? 1 : 0;
    return true;
}

// Two legs, first to the door point and then to the location on the other side, with order 603
// after each. Coming from the second side, the far point is the first location. A carrying actor
// has 8 in parameter B of both walking orders.
void RZElementActor::TranslatePassDoorSimple(RZSequenceElementMovement* pElement, bool bFromSecond)
{
    if (!PassDoorAuthorized(pElement, bFromSecond, true))
        return;
    auto* pDoor = static_cast<RZDoor*>(pElement->mpGate);
    const KWGeoPoint2D far = bFromSecond ? pDoor->mLocationFirst : pDoor->mLocationSecond;
    const RZanimation walk = DetermineMovementAnimation(pElement);
    const uint32_t ulB = pElement->mulPlannedPosture == RZPosture::kCarrying ? 8 : 0;
    AppendOrder(pElement, walk, pDoor->mDoorPoint)->mulParameterB = ulB;
    AppendOrder(pElement, 603);
    AppendOrder(pElement, walk, far)->mulParameterB = ulB;
    AppendOrder(pElement, 603);
}

void RZElementActor::TranslatePassDoorStairs(RZSequenceElementMovement* pElement, bool, bool bFromSecond)
{
    if (!PassDoorAuthorized(pElement, bFromSecond, false))
        return;
    auto* pDoor = static_cast<RZDoor*>(pElement->mpGate);
    const KWGeoPoint2D far = bFromSecond ? pDoor->mLocationFirst : pDoor->mLocationSecond;
    // The human stores its loop row in the element while choosing the gait.
    DetermineMovementAnimation(pElement);
    // Must be read after the call above, which fills it; the animation the call returns is not
    // used here.
    const RZanimation loop = pElement->mulMoveAnimation;
    AppendOrder(pElement, loop, pDoor->mDoorPoint);
    AppendOrder(pElement, 603);
    AppendOrder(pElement, loop, far);
    AppendOrder(pElement, 603);
}

// No point is walked to: two animations carry the actor over, 451 and 460 if it stands on the
// ledge, 450 and 459 if it is heading for it. The side it comes from matters only for the
// permission.
void RZElementActor::TranslatePassDoorCornice(RZSequenceElementMovement* pElement, bool bFromSecond)
{
    if (!PassDoorAuthorized(pElement, bFromSecond, true))
        return;
    const bool bFromLedge = IsCornice(mpSprite->GetSector());
    AppendOrder(pElement, bFromLedge ? 451 : 450);
    AppendOrder(pElement, 603);
    AppendOrder(pElement, bFromLedge ? 460 : 459);
    AppendOrder(pElement, 603);
}

void RZElementActor::TranslatePassDoorBuilding(RZSequenceElementMovement* pElement, bool bFromSecond)
{
    if (!PassDoorAuthorized(pElement, bFromSecond, false))
        return;
    auto* pDoor = static_cast<RZDoor*>(pElement->mpGate);
    const KWGeoPoint2D far = bFromSecond ? pDoor->mLocationFirst : pDoor->mLocationSecond;
    const KWGeoPoint2D own = bFromSecond ? pDoor->mLocationSecond : pDoor->mLocationFirst;
    const RZanimation walk = DetermineMovementAnimation(pElement);
    const uint32_t ulB = pElement->mulPlannedPosture == RZPosture::kCarrying ? 8 : 0;
    AppendOrder(pElement, walk, pDoor->mDoorPoint)->mulParameterB = ulB;
    // Only a player character gets this extra order between reaching the door point and order 603.
    // Its parameter is a float stored as bits, 0.03 times the distance from the near location to
    // the door point, so a distance of 100 gives 3.0f.
    if (IsPC())
        AppendOrder(pElement, 604)->mulParameterA = Bits(0.03f * (own - pDoor->mDoorPoint).Norm(1.0f));
    AppendOrder(pElement, 603);
    AppendOrder(pElement, walk, far)->mulParameterB = ulB;
    AppendOrder(pElement, 603);
}

// Moves the actor from one side's sector to the other. The old area is left while the sprite still
// belongs to it, then layer and sector change, and the new area is entered last, when the sprite's
// position has been recomputed.
bool RZElementActor::PassDoor(RZDoor* pDoor, bool bFromSecond)
{
    // Has to be read before the sector changes, since it is used again afterwards to decide about
    // the projection area.
    const bool bInside = IsBuilding(mpSprite->GetSector());
    if (bInside && IsPC() && (pDoor->mulDoorType == 8 || pDoor->mulDoorType == 9) &&
        RZElementsEngine::Get().IsSelected(static_cast<RZElementActorPC*>(this)))
        RZElementsEngine::Get().CenterOn(pDoor->mDoorPoint);
    if (RZSectorMotionArea* pArea = AsMotionArea(mpSprite->GetSector()))
        pArea->Leave(static_cast<RZLevelElement*>(this), pDoor);

    const RZLocation& entered = bFromSecond ? pDoor->mLocationFirst : pDoor->mLocationSecond;
    RZSectorMotionArea* pEntered = AsMotionArea(entered.mpSector);
    ChangeLayerAndSector(entered.muwLayer, pEntered);
    if (!bFromSecond && bInside && pEntered != nullptr)
        mpSprite->SetObstacleAndMaterial(pEntered->GetProjectionArea(pDoor->mLocationSecond));
    // If either side is a cornice the entered point is only stored and flagged, not applied to the
    // sprite here.
    if (IsCornice(pDoor->mLocationFirst.mpSector) || IsCornice(pDoor->mLocationSecond.mpSector))
    {
        mDelayedPositionMap = entered;
        mbPositionMapDelayed = true;
    }
    mpSprite->ComputePositionAll();
    mpSprite->mpGate = nullptr;
    if (pEntered != nullptr)
        pEntered->Enter(static_cast<RZLevelElement*>(this), pDoor);
    return true;
}

// Sets the two fields and nothing more. Leaving and entering the areas and recomputing the
// position are up to the caller, as PassDoor does. A null area leaves the sprite without a sector.
void RZElementActor::ChangeLayerAndSector(uint16_t uwLayer, RZSectorMotionArea* pArea)
{
    mpSprite->muwLayer = uwLayer;
    mpSprite->mpSector = pArea;
}

// ---- Seeking ------------------------------------------------------------------------

void RZElementActor::SetPostSeekSequence(RZSequence* pSequence)
{
    // The actor owns this sequence, so the previous one is deleted. The comparison keeps a
    // repeated call with the same pointer from destroying what is about to be stored; null just
    // drops the old one.
    if (pSequence != mpPostSeekSequence)
        delete mpPostSeekSequence;
    mpPostSeekSequence = pSequence;
}

bool RZElementActor::StartPostSeekSequence()
{
    if (mpPostSeekSequence == nullptr)
        return false;
    // Detached first, so that ending the current element cannot reach the sequence through the
    // field. The element is done before the launch, so the new sequence does not meet it still
    // running.
    RZSequence* pSequence = mpPostSeekSequence;
    mpPostSeekSequence = nullptr;
    if (mpCurrentElement != nullptr)
        mpCurrentElement->SetState(kDone, 0);
    if (mpSequenceManager != nullptr)
        mpSequenceManager->LaunchSequence(__FILE__, __LINE__, pSequence);
    else
        delete pSequence;
    return true;
}

// Replaces the running seek with a freshly planned sequence from the present place. If a way can
// be planned, the old element is stopped and the new sequence launched; if not, the element is
// refused. Two early exits leave the plan as it is, and both must delete the sequence allocated
// here.
void RZElementActor::RefreshSeek(RZSequenceElementMovement* pElement)
{
    RZLocation here;
    mpSprite->GetLocation(here);
    const uint32_t ulFlags = pElement->mulFlags | RZMovementFlag::kApproachGates;
    RZElement* pTarget = pElement->mpTargetElement;
    auto* pSequence = new RZSequence;
    uint32_t ulStep = 1;
    bool bAppended = false;
    RZLocation sought;
    if (pTarget == nullptr)
    {
        // Without a target element the goal is the door, else the line if its flag is set, else
        // the plain destination.
        if (auto* pDoor = dynamic_cast<RZDoor*>(pElement->mpGate))
            bAppended = pSequence->AppendMove(ulStep, this, kulSeekAnimation, here, pDoor, nullptr,
                                              pElement->mfApproachDistance, ulFlags, 1.0f);
        else if ((pElement->mulFlags & RZMovementFlag::kOnLine) != 0 && pElement->mpLine != nullptr)
            bAppended = pSequence->AppendMove(ulStep, this, kulSeekAnimation, here, pElement->mpLine, nullptr,
                                              pElement->mfApproachDistance, ulFlags, 1.0f);
        else
            bAppended = pSequence->AppendMove(ulStep, this, kulSeekAnimation, here, pElement->mDestination, nullptr,
                                              pElement->mfApproachDistance, ulFlags, 1.0f);
        sought = pElement->mDestination;
    }
    else
    {
        RZSprite* pOther = pTarget->GetSprite();
        if (pOther->GetSector() == mpSprite->GetSector())
        {
            RZElementActor* pActor = AsActor(pTarget);
            // Both are in the same building, so there is no way to plan. With flag 0x200 and a
            // follow-up sequence waiting, the actor is put on the target's position and the
            // sequence starts; otherwise nothing changes.
            if (IsBuilding(mpSprite->GetSector()))
            {
                if ((pElement->mulFlags & 0x200) != 0 && mpPostSeekSequence != nullptr)
                {
                    mpSprite->SetPositionMap(pOther->GetPositionMap());
                    mpSprite->ComputePositionAll();
                    StartPostSeekSequence();
                }
                delete pSequence;
                return;
            }
            // A target in the middle of passing a door is about to change sector, so a plan made
            // now would soon be out of date. The wait counter is not reloaded on this exit.
            if (pActor != nullptr && pActor->GetCommand() == 42)
            {
                delete pSequence;
                return;
            }
        }
        mulWaitTicks = kulSeekReplanTicks;
        pOther->GetLocation(sought);
        const KWGeoPoint2D aim = (pElement->mulFlags & RZMovementFlag::kNoTargetOnSplit) != 0
                                     ? pOther->GetCurrentPointMap()
                                     : pOther->GetPositionMap();
        // The seeker's own move box is laid over the point aimed at, so the search finds a place
        // where the seeker itself fits. If there is none, nothing is appended and the element is
        // refused below.
        KWGeoBoundingBox2D box = mpSprite->GetMoveBox(mpSprite->GetPosture()) + KWGeoVector2D(aim);
        RZLocation goal = sought;
        bool bFits = mpFastFindGrid != nullptr &&
                     mpFastFindGrid->FindAuthorizedPosition(box, pOther->GetPositionMap(), pOther->GetLayer());
        if (bFits)
        {
            // The cast replaces just the coordinates; sector and layer stay those of the target.
            static_cast<KWGeoPoint2D&>(goal) = Centre(box);
            bAppended = pSequence->AppendMove(ulStep, this, kulSeekAnimation, here, goal, pTarget,
                                              pElement->mfApproachDistance, ulFlags, 1.0f);
        }
    }
    if (!bAppended)
    {
        delete pSequence;
        pElement->SetState(kRefused, 1);
        return;
    }
    // Remembers where the target was when this plan was made, not the adjusted goal. The old
    // element is stopped before the new sequence starts, so the two do not drive the actor
    // together.
    mSeekLocation = sought;
    pElement->SetState(kStopped, 1);
    if (mpSequenceManager != nullptr)
        mpSequenceManager->LaunchSequence(__FILE__, __LINE__, pSequence);
    else
        delete pSequence;
}

// ---- Paths to a line ------------------------------------------------------------------

void RZElementActor::PostProcessPathToLine(RZSequenceElementMovement* pElement)
{
    const RZLine* pLine = pElement->mpLine;
    if (pLine == nullptr || mpFastFindGrid == nullptr)
        return;
    KWListAutoDelete<RZOrder*>& orders = pElement->morders;
    const int32_t slTransitions = static_cast<int32_t>(pElement->mulTransitionOrders);
    // Transition orders stand at the front of the list and are not part of the way. Six orders
    // with two transitions leave four walked ones. The count is taken anew on each call because
    // the loop below deletes orders.
    auto Walked = [&]() { return orders.Size() - slTransitions; };
    if (Walked() < 1)
        return;
    const uint16_t uwLayer = mpSprite->GetLayer();
    const KWGeoVector2D half = mpSprite->GetHalfDiagonal(pElement->mulPlannedPosture);
    // The nearest point is sought from where the last leg begins: the point before the last, or
    // the sprite itself if there is only one leg.
    const KWGeoPoint2D reference = Walked() < 2 ? mpSprite->GetPositionMap() : orders[orders.Size() - 2]->mPoint;
    KWGeoPoint2D nearest;
    pLine->ComputeNearestPoint(nearest, reference);
    if (!mpFastFindGrid->IsReachableThick(reference, nearest, uwLayer, half))
        return;
    orders.GetLast()->mPoint = nearest;
    // Cuts out points that are no longer needed, going backwards until one has no free way to the
    // line. With six orders, two of them transitions, index 3 is tried first and order 4 goes;
    // then index 2, and order 3 goes. Two walked orders remain and the loop ends.
    for (int32_t sl = orders.Size() - 3; sl >= slTransitions && Walked() >= 3; --sl)
    {
        if (!mpFastFindGrid->IsReachableThick(orders[sl]->mPoint, nearest, uwLayer, half))
            break;
        orders.Delete(sl + 1);
    }
}

// ---- Line crossing ----------------------------------------------------------------------

void RZElementActor::CheckForLineCrossing()
{
    RZSprite& sprite = *mpSprite;
    const KWGeoPoint2D from = sprite.mptFlightMap;
    const KWGeoPoint2D to = sprite.GetPositionMap();
    // Without movement, in flight, without a grid or off the map, no line is handled. Script
    // sectors missed in flight are caught up by UpdateScriptSectorsAfterFlight.
    if ((from.x == to.x && from.y == to.y) || sprite.GetPosture() == RZPosture::kInFlight ||
        mpFastFindGrid == nullptr || !mpFastFindGrid->GetMapBox().IsInside(to))
        return;
    const KWGeoSegment2D step(from, to);
    KWListUnique<RZLine*> found;
    mpFastFindGrid->GetLines(found, sprite.GetLayer(), step, RZLineType::kCrossing);
    if (found.Size() == 0)
        return;

    // A small list: the lines one step crosses.
    std::vector<RZLine*> vecLines;
    vecLines.reserve(static_cast<size_t>(found.Size()));
    for (int32_t sl = 0; sl < found.Size(); ++sl)
    {
        RZLine* pLine = found[sl];
        // An elevation line that repeats one already kept is reported and dropped, since crossing
        // both would handle the same change of plane twice.
        if ((pLine->mType & RZLineType::kElevation) != 0)
        {
            bool bDouble = false;
            for (RZLine* pKept : vecLines)
                bDouble = bDouble || RZLineCrossing::Repeats(*pKept, *pLine);
            if (bDouble)
            {
                RZLineCrossing::ReportDoubleBond(*pLine, "Double bond : (%f,%f) - (%f,%f) !");
                continue;
            }
        }
        // A line the step begins on is left out, so walking off it does not count as a crossing.
        if (RZLineCrossing::StartsOn(*pLine, from))
            continue;
        vecLines.push_back(pLine);
    }
    if (vecLines.empty())
        return;

    auto CrossElevations = [&](size_t ulCount) {
        if (ulCount == 0)
            return;
        // The roll follows in the human; the increments follow the new plane.
        sprite.ComputeIncrementAll(false);
    };
    // With a single line there is nothing to sort.
    if (vecLines.size() == 1)
    {
        vecLines[0]->Cross(static_cast<RZLevelElement*>(this));
        CrossElevations((vecLines[0]->mType & RZLineType::kElevation) != 0 ? 1 : 0);
        return;
    }

    // Elevation lines first, chained from the current projection area.
    const auto itOthers = std::stable_partition(vecLines.begin(), vecLines.end(), [](const RZLine* p) {
        return (p->mType & RZLineType::kElevation) != 0;
    });
    const size_t ulElevations = static_cast<size_t>(itOthers - vecLines.begin());
    // Puts the elevation lines in the order in which their areas join up. Standing on area A with
    // lines B-C and A-B, the second touches A and is swapped to the front; the area becomes B,
    // which B-C then continues. If no line touches the current area, the order is left as it is
    // for that place.
    RZSightObstacle* pArea = sprite.GetObstacle();
    for (size_t ul = 0; ul + 1 < ulElevations; ++ul)
        for (size_t ulNext = ul; ulNext < ulElevations; ++ulNext)
        {
            const auto* pLine = static_cast<const RZLineElevation*>(vecLines[ulNext]);
            if (pLine->mpObstacleFirst != pArea && pLine->mpObstacleSecond != pArea)
                continue;
            std::swap(vecLines[ul], vecLines[ulNext]);
            pArea = pLine->mpObstacleFirst == pArea ? pLine->mpObstacleSecond : pLine->mpObstacleFirst;
            break;
        }
    for (size_t ul = 0; ul < ulElevations; ++ul)
        vecLines[ul]->Cross(static_cast<RZLevelElement*>(this));
    // Once for the whole group, after the last line, because only then is the final plane known.
    CrossElevations(ulElevations);

    // The others nearest first; lines met at one distance keep their order.
    std::vector<std::pair<float, RZLine*>> vecOthers;
    vecOthers.reserve(vecLines.size() - ulElevations);
    for (size_t ul = ulElevations; ul < vecLines.size(); ++ul)
    {
        const KWGeoIntersection2D meet = step ^ *static_cast<const KWGeoSegment2D*>(vecLines[ul]);
        // The square is enough for sorting: distances 3 and 5 compare like 9 and 25. A meeting
        // that is not a single point counts as distance 0 and so comes first.
        const float fDistance = meet.GetType() == KWGeoIntersection2D::kPoint ? (meet.GetPoint() - from).SquareNorm(1.0f)
                                                                              : 0.0f;
        vecOthers.emplace_back(fDistance, vecLines[ul]);
    }
    std::stable_sort(vecOthers.begin(), vecOthers.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& entry : vecOthers)
        entry.second->Cross(static_cast<RZLevelElement*>(this));
}

void RZElementActor::UpdateScriptSectorsAfterFlight()
{
    if (mpFastFindGrid == nullptr)
        return;
    const KWArray<RZSector*>& table = mpFastFindGrid->GetSectorTable();
    for (int32_t sl = 0; sl < table.Size(); ++sl)
    {
        auto* pZone = dynamic_cast<RZSectorScript*>(table.Get(sl));
        if (pZone == nullptr || (pZone->mType & RZSectorType::kScript) == 0)
            continue;
        // The zone's list says where the actor was last counted, IsInside where it is now. Cross
        // is called only if they differ, for entering and leaving alike; a call when they agree
        // would report a crossing that did not happen.
        const bool bListed = pZone->mlistOccupants.Find(static_cast<RZLevelElement*>(this), true) >= 0;
        if (bListed != pZone->IsInside(static_cast<RZLevelElement*>(this)))
            pZone->Cross(static_cast<RZLevelElement*>(this));
    }
}
