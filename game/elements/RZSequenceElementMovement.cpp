/*
 * A sequence element that takes its owner to a point, a line or another element by way of a list
 * of orders. Its command tells how far the planning has come, and the state changes here bring it
 * back to the plain move and withdraw a path search that is still pending. Stopping and changing
 * gait rewrite orders that already exist, while the transition methods split the walk so that its
 * beginning and end play their own animations. It owns the sequence in mpPostSeekSequence, which
 * is handed over on copying, freed on destruction and saved along with the move.
 */
#include "RZSequenceElementMovement.h"

#include "KWError.h"
#include "KWFile.h"
#include "KWGeoVector2D.h"
#include "RZElement.h"
#include "RZElementActor.h"
#include "RZElementsEngine.h"
#include "RZElementsPathFinder.h"
#include "RZFastFindGrid.h"
#include "RZLine.h"
#include "RZSaveField.h"
#include "RZSectorMotion.h"
#include "RZSequence.h"
#include "RZSequenceManager.h"

RZElementsPathFinder* RZElementsPathFinder::mpPathFinder = nullptr;
RZElementsPathFinder RZElementsPathFinder::mNone;

namespace
{
using rz_save::Value;

// A move waits for its path under 36 and runs its orders under 35; 32 is
// the move as given.
constexpr RZcommand kulMove = 32;
constexpr RZcommand kulMoveExpanded = 35;
constexpr RZcommand kulMoveWaiting = 36;

// The level is drawn at cos 35 degrees: map-y distances are that much shorter.
constexpr float kfVerticalRatio = 0.81915206f;
// An end stretch a hair longer than its segment still splits that segment.
constexpr float kfSplitSlack = 1.01f;
// Replaces a transition distance of zero, so that the split point still lies a little way into the
// segment.
constexpr float kfLeast = 0.01f;
// How far a stopped walk may still go.
constexpr float kfStopReach = 10.0f;

// An order at exactly (0, 0) counts as having no place of its own: Make leaves its animation
// alone, and the transition methods do not measure a segment from it.
bool IsOrigin(const KWGeoPoint2D& p) { return p.x == 0.0f && p.y == 0.0f; }

// The point fFraction of the way from a to b.
KWGeoPoint2D Along(const KWGeoPoint2D& a, const KWGeoPoint2D& b, float fFraction)
{
    // The fraction is not clamped: 0 gives a, 1 gives b, and 1.005 lands just beyond b.
    return a + (b - a) * fFraction;
}
}  // namespace

// ---- Construction ------------------------------------------------------------

RZSequenceElementMovement::RZSequenceElementMovement(uint32_t ulStep, RZcommand command, RZElement* pOwner)
    : RZSequenceElement(ulStep, command, pOwner)
{
    mulKind = RZSequenceElementKind::kMovement;
}

RZSequenceElementMovement::RZSequenceElementMovement() { mulKind = RZSequenceElementKind::kMovement; }

RZSequenceElementMovement::RZSequenceElementMovement(uint32_t ulStep, RZcommand command, RZElement* pOwner,
                                                     RZanimation animation, const KWGeoPoint2D& point,
                                                     RZElement* pTarget, float fDistance, uint32_t ulFlags)
    : RZSequenceElementMovement(ulStep, command, pOwner)
{
    mDestination = RZLocation(point, 0, nullptr);
    // A bare point has no layer or sector, so the owner's present ones are used. Without an owner
    // or sprite they stay 0 and null.
    if (pOwner != nullptr && pOwner->GetSprite() != nullptr)
    {
        mDestination.muwLayer = pOwner->GetSprite()->GetLayer();
        mDestination.mpSector = pOwner->GetSprite()->GetSector();
    }
    mpTargetElement = pTarget;
    mfApproachDistance = fDistance;
    mulFlags = ulFlags;
    mulMoveAnimation = animation;
}

RZSequenceElementMovement::RZSequenceElementMovement(uint32_t ulStep, RZcommand command, RZElement* pOwner,
                                                     RZanimation animation, const RZLocation& location,
                                                     RZElement* pTarget, float fDistance, uint32_t ulFlags)
    : RZSequenceElementMovement(ulStep, command, pOwner)
{
    mDestination = location;
    mpTargetElement = pTarget;
    mfApproachDistance = fDistance;
    mulFlags = ulFlags;
    mulMoveAnimation = animation;
}

RZSequenceElementMovement::RZSequenceElementMovement(uint32_t ulStep, RZcommand command, RZElement* pOwner,
                                                     RZanimation animation, RZLine* pLine, float fDistance,
                                                     uint32_t ulFlags)
    : RZSequenceElementMovement(ulStep, command, pOwner)
{
    // The line must not be null. Its middle becomes the destination: ends at (0, 0) and (10, 4)
    // give (5, 2).
    const KWGeoPoint2D middle((pLine->GetFirstPoint().x + pLine->GetSecondPoint().x) / 2.0f,
                              (pLine->GetFirstPoint().y + pLine->GetSecondPoint().y) / 2.0f);
    mDestination = RZLocation(middle, pLine->muwLayer, pLine->mpSector);
    mpLine = pLine;
    mfApproachDistance = fDistance;
    // The flag is added here whatever the caller passed.
    mulFlags = ulFlags | RZMovementFlag::kOnLine;
    mulMoveAnimation = animation;
}

RZSequenceElementMovement::RZSequenceElementMovement(uint32_t ulStep, RZcommand command, RZElement* pOwner,
                                                     RZanimation animation, RZElement* pTarget, float fDistance,
                                                     uint32_t ulFlags)
    : RZSequenceElementMovement(ulStep, command, pOwner)
{
    // No destination is filled in; the move is described by its target element and the distance to
    // keep from it.
    mpTargetElement = pTarget;
    mfApproachDistance = fDistance;
    mulFlags = ulFlags;
    mulMoveAnimation = animation;
}

RZSequenceElementMovement::RZSequenceElementMovement(uint32_t ulStep, RZcommand command, RZElement* pOwner,
                                                     const RZLocation& location, int32_t slDirection,
                                                     uint32_t ulFlags)
    : RZSequenceElementMovement(ulStep, command, pOwner)
{
    mDestination = location;
    mslDirection = slDirection;
    mulFlags = ulFlags;
}

RZSequenceElementMovement::RZSequenceElementMovement(uint32_t ulStep, RZcommand command, RZElement* pOwner,
                                                     RZanimation animation, uint32_t ulFlags)
    : RZSequenceElementMovement(ulStep, command, pOwner)
{
    mulFlags = ulFlags;
    mulMoveAnimation = animation;
}

RZSequenceElementMovement::RZSequenceElementMovement(uint32_t ulStep, RZcommand command, RZElement* pOwner,
                                                     RZanimation animation, RZGate* pGate, float fDistance,
                                                     uint32_t ulFlags)
    : RZSequenceElementMovement(ulStep, command, pOwner)
{
    KWError(false, __FILE__, __LINE__, "WARNING : Feature is not implemented anymore !!!");
    mpGate = pGate;
    mfApproachDistance = fDistance;
    mulFlags = ulFlags | RZMovementFlag::kOnLine;
    mulMoveAnimation = animation;
}

RZSequenceElementMovement::RZSequenceElementMovement(uint32_t ulStep, RZcommand command, RZElement* pOwner,
                                                     const RZLocation& location, RZElement* pTarget,
                                                     float fDistance, uint32_t ulFlags)
    : RZSequenceElementMovement(ulStep, command, pOwner)
{
    mDestination = location;
    mpTargetElement = pTarget;
    mfApproachDistance = fDistance;
    mulFlags = ulFlags;
}

RZSequenceElementMovement::~RZSequenceElementMovement()
{
    // The path finder must not go on naming an element that is gone.
    MaybeCancelPathRequest();
    // Owned by this element; null when there was none or when CreateCopy has passed it on.
    delete mpPostSeekSequence;
}

RZSequenceElement* RZSequenceElementMovement::CreateCopy()
{
    auto* pCopy = new RZSequenceElementMovement(mulStep, mulCommand, mpOwner);
    pCopy->Copy(this);
    pCopy->mpReservedLink = mpReservedLink;
    pCopy->mDestination = mDestination;
    pCopy->mpGate = mpGate;
    pCopy->mpLine = mpLine;
    pCopy->mpTargetElement = mpTargetElement;
    pCopy->mulFlags = mulFlags;
    pCopy->mfApproachDistance = mfApproachDistance;
    pCopy->mslDirection = mslDirection;
    pCopy->mulMoveAnimation = mulMoveAnimation;
    // Ownership moves to the copy. Leaving the pointer here as well would make both destructors
    // delete the same sequence, so after this call the original has none.
    pCopy->mpPostSeekSequence = mpPostSeekSequence;
    mpPostSeekSequence = nullptr;
    return pCopy;
}

// ---- State machine -------------------------------------------------------------

bool RZSequenceElementMovement::DestinationIsCornice() const
{
    // The cast is tried only on a walkable sector; a missing sector, another type or a failed cast
    // all answer false.
    if (mDestination.mpSector == nullptr || (mDestination.mpSector->mType & RZSectorType::kWalkable) == 0)
        return false;
    const auto* pArea = dynamic_cast<const RZSectorMotionArea*>(mDestination.mpSector);
    return pArea != nullptr && pArea->mbCornice;
}

void RZSequenceElementMovement::MaybeCancelPathRequest()
{
    // Command 36 is the mark of an outstanding request. With another command nothing happens,
    // which lets the callers below use this without checking first.
    if (mulCommand != kulMoveWaiting)
        return;
    RZElementActor* pActor = RZElementActor::AsActor(mpOwner);
    // The request may still be searched or may already have failed, so it is removed from both
    // places. Going back to 32 afterwards turns a second call into a no-op.
    RZElementsPathFinder::Get().CancelPathRequest(pActor);
    RZElementsEngine::Get().RemoveFailedPathRequest(pActor);
    mulCommand = kulMove;
}

void RZSequenceElementMovement::SetState(RZsequenceState state, uint16_t uwFlags)
{
    // Setting the same state again must do nothing, or a second refusal would send the cards below
    // twice.
    if (state == mulState)
        return;
    if (state == RZSequenceState::kPostponed)
    {
        // A postponed move falls back to 32 from either stage: the call turns 36 into 32, and the
        // test after it does the same for 35.
        MaybeCancelPathRequest();
        if (mulCommand == kulMoveExpanded)
            mulCommand = kulMove;
    }
    else if (state == RZSequenceState::kRefused || state == RZSequenceState::kStopped)
    {
        MaybeCancelPathRequest();
        // The sequence kept for after the move is tied to a move that has now failed, so the owner
        // gets a card for each of its elements. This comes before the base class is told of the
        // new state.
        if (mpPostSeekSequence != nullptr && mpOwner != nullptr)
            for (int32_t sl = 0; sl < mpPostSeekSequence->mlistElements.Size(); ++sl)
                mpOwner->SendCondolationCard(mpPostSeekSequence->mlistElements[sl]);
    }
    else if (state == RZSequenceState::kDone)
    {
        // A move that ends while its path is still searched would have the
        // path built into it later, or named after it is deleted.
        MaybeCancelPathRequest();
    }
    RZSequenceElement::SetState(state, uwFlags);
}

void RZSequenceElementMovement::Stop(RZpriority priority)
{
    // The smaller number is the stronger: against a mulPriority of 5, a stop with 5 or 4 acts here
    // and one with 6 does not. The base class is called in both cases and gets the same priority.
    if (priority <= mulPriority)
    {
        if (mulState == RZSequenceState::kRunning)
        {
            // On a cornice the walk is not shortened; the move is declared done at once.
            if (DestinationIsCornice())
                SetState(RZSequenceState::kDone, 1);
            else
                StopMovement();
        }
        // Cleared for a move that is not running too, as long as the priority suffices.
        mulFlags &= ~RZMovementFlag::kApproachGates;
    }
    RZSequenceElement::Stop(priority);
}

void RZSequenceElementMovement::StopMovement()
{
    // A stop while the path is searched: the path would come back and be
    // walked whole.
    MaybeCancelPathRequest();
    // Without orders, as when the path was still being searched, there is nothing to shorten.
    if (morders.GetSize() == 0)
        return;
    RZOrder* pFirst = morders.GetFirst();
    RZElementActor* pActor = RZElementActor::AsActor(mpOwner);
    // The first order becomes the stopping one, with an animation chosen by the actor, or 600 if
    // the owner is no actor. It gets a new ID because its content has changed, as in Make.
    pFirst->mulAnimation = pActor != nullptr ? pActor->DetermineStopMovementAnimation(this) : 600;
    pFirst->NewID();
    // Deleting from the end keeps pFirst valid.
    while (morders.GetSize() > 1)
        morders.DeleteLast();
    if (mpOwner == nullptr || mpOwner->GetSprite() == nullptr)
        return;
    const KWGeoPoint2D& position = mpOwner->GetSprite()->GetPositionMap();
    const KWGeoVector2D v = pFirst->mPoint - position;
    const float fLength = v.Norm(1.0f);
    // The destination is pulled in along the line to the first order's point. If that point is 40
    // away, the factor is 10 / 40 = 0.25 and the destination ends up 10 from the owner. At 10 or
    // less mDestination is left alone, which also keeps a zero length out of the division.
    if (fLength > kfStopReach)
    {
        const KWGeoPoint2D clamped = position + v * (kfStopReach / fLength);
        mDestination.x = clamped.x;
        mDestination.y = clamped.y;
    }
}

// ---- Re-planning ---------------------------------------------------------------

void RZSequenceElementMovement::Make(bool bRun, bool bCrouch)
{
    // The gait is not changed on a cornice, though the base class still gets the call.
    if (!DestinationIsCornice())
    {
        // Run and walk exclude each other, as do crouch and upright, so setting one flag of a pair
        // clears its partner.
        if (bRun)
            mulFlags = (mulFlags | RZMovementFlag::kRun) & ~RZMovementFlag::kWalk;
        else
            mulFlags = (mulFlags | RZMovementFlag::kWalk) & ~RZMovementFlag::kRun;
        if (bCrouch)
            mulFlags = (mulFlags | RZMovementFlag::kCrouch) & ~RZMovementFlag::kUpright;
        else
            mulFlags = (mulFlags | RZMovementFlag::kUpright) & ~RZMovementFlag::kCrouch;
        // The owner stores the gait it chooses in the element.
        if (RZElementActor* pActor = RZElementActor::AsActor(mpOwner))
            pActor->DetermineMovementAnimation(this);
        // Orders already laid out still carry the old gait. They take over mulMoveAnimation, which
        // must have been settled by the owner first, hence the order of these steps.
        if (mulState != RZSequenceState::kNew)
            for (int32_t sl = 0; sl < morders.Size(); ++sl)
            {
                RZOrder* pOrder = morders[sl];
                if (IsOrigin(pOrder->mPoint))
                    continue;
                pOrder->mulAnimation = mulMoveAnimation;
                pOrder->NewID();
            }
    }
    RZSequenceElement::Make(bRun, bCrouch);
}

void RZSequenceElementMovement::SetActionRecursive(RZanimation animation)
{
    mulMoveAnimation = animation;
    RZSequenceElement::SetActionRecursive(animation);
}

bool RZSequenceElementMovement::IsNextMovementOrJump() const
{
    // The next element must have the same owner; after that, either the movement kind or command
    // 100 is enough.
    return mpNextElement != nullptr && mpNextElement->mpOwner == mpOwner &&
           (mpNextElement->mulKind == RZSequenceElementKind::kMovement || mpNextElement->mulCommand == 100);
}

// ---- Orders ----------------------------------------------------------------------

void RZSequenceElementMovement::CleanUp()
{
    // Drops neighbours that repeat the same animation and point. After a deletion the next order
    // has slid into place sl, so the index stays: A A A B becomes A B. Equal orders that are not
    // adjacent are kept, and lists of fewer than two orders are left as they are.
    int32_t sl = 1;
    while (sl < morders.Size())
    {
        const RZOrder* pKept = morders[sl - 1];
        const RZOrder* pOrder = morders[sl];
        if (pOrder->mulAnimation == pKept->mulAnimation && pOrder->mPoint == pKept->mPoint)
            morders.Delete(sl);
        else
            ++sl;
    }
}

RZOrder* RZSequenceElementMovement::MakeTransitionOrder(RZanimation animation, const KWGeoPoint2D& point) const
{
    // The new order belongs to the caller; both transition methods pass it to InsertOrder.
    auto* pOrder = new RZOrder;
    pOrder->mulAnimation = animation;
    pOrder->mPoint = point;
    if ((mulFlags & RZMovementFlag::kParameterB8) != 0)
        pOrder->mulParameterB = 8;
    return pOrder;
}

// Gives the first fDistance of the walk the start animation, going forward from the given point.
// Segments used up whole are relabelled, and the one where the distance runs out is split. Example
// along x from 0, distance 15, orders to 10 and 30: the first is relabelled and leaves 5, then a
// start order to 10 + 20 * 5 / 20 = 15 goes in before the order to 30. If the walk is too short,
// its move orders are relabelled and nothing is inserted.
void RZSequenceElementMovement::InsertTransitionStart(RZanimation start, RZanimation move, float fDistance,
                                                      const KWGeoPoint2D& from)
{
    float fRemaining = fDistance == 0.0f ? kfLeast : fDistance;
    KWGeoPoint2D p = from;
    // Counting once is enough, since the method returns right after its one insertion.
    const uint16_t uwCount = static_cast<uint16_t>(morders.GetSize());
    for (uint16_t uw = 0; uw < uwCount; ++uw)
    {
        RZOrder* pOrder = morders[uw];
        if (pOrder->mulAnimation == move)
        {
            const float fLength = (pOrder->mPoint - p).Norm(1.0f);
            if (fRemaining <= fLength)
            {
                KWGeoPoint2D split = p;
                if (fLength != 0.0f)
                    split = Along(p, pOrder->mPoint, fRemaining / fLength);
                InsertOrder(MakeTransitionOrder(start, split), uw);
                return;
            }
            fRemaining -= fLength;
            pOrder->mulAnimation = start;
        }
        // Orders with other animations also move the point forward, so the next segment is
        // measured from where the owner will really stand.
        if (!IsOrigin(pOrder->mPoint))
            p = pOrder->mPoint;
    }
}

// Works backwards from the last order, relabelling move orders as end orders until the distance
// fits into a segment. Example along x from 0, distance 20, no approach distance, one order to
// 100: it becomes the end order, and a move order to 80 is inserted before it.
void RZSequenceElementMovement::InsertTransitionEnd(RZanimation end, RZanimation move, float fDistance,
                                                    const KWGeoPoint2D& from)
{
    // The stretch is measured back from the last point, so the approach distance is added: 20 with
    // an approach of 30 puts the split 50 before that point.
    float fRemaining = (fDistance == 0.0f ? kfLeast : fDistance) + mfApproachDistance;
    const float fRatio = (mulFlags & RZMovementFlag::kVerticalRatio) != 0 ? kfVerticalRatio : 1.0f;
    // Both flags are needed to keep the target off the inserted order; one alone does not.
    const bool bNoTarget = (mulFlags & (RZMovementFlag::kApproachGates | RZMovementFlag::kNoTargetOnSplit)) ==
                           (RZMovementFlag::kApproachGates | RZMovementFlag::kNoTargetOnSplit);
    for (int32_t sl = morders.Size() - 1; sl >= 0; --sl)
    {
        RZOrder* pOrder = morders[sl];
        // Orders with another animation are passed over, and their length is not taken off the
        // distance.
        if (pOrder->mulAnimation != move)
            continue;
        pOrder->mulAnimation = end;
        const KWGeoPoint2D e = pOrder->mPoint;
        // A segment begins at the nearest earlier order that has a real point, or at from when
        // there is none.
        int32_t slEarlier = sl - 1;
        while (slEarlier >= 0 && IsOrigin(morders[slEarlier]->mPoint))
            --slEarlier;
        const KWGeoPoint2D start = slEarlier >= 0 ? morders[slEarlier]->mPoint : from;
        const float fLength = (start - e).Norm(fRatio);
        // The slack holds for later segments: 10.05 left on a length of 10 still splits, as the
        // limit is 10.1. The first segment has none, because nothing lies before it; equal lengths
        // split there, a longer remainder does not.
        const bool bSplit = slEarlier >= 0 ? fRemaining <= fLength * kfSplitSlack : !(fLength < fRemaining);
        if (!bSplit)
        {
            // The walk is shorter than the stretch, so it keeps the end animation back to its
            // beginning and gets no split.
            if (slEarlier < 0)
                return;
            fRemaining -= fLength;
            continue;
        }
        KWGeoPoint2D split = e;
        if (fLength != 0.0f)
            split = Along(e, start, fRemaining / fLength);
        RZOrder* pSplit = MakeTransitionOrder(move, split);
        pSplit->mulParameterA = 0;
        if (!bNoTarget)
            pSplit->mpElement = mpTargetElement;
        // Placed at sl, the inserted order runs first and the end order follows from the split
        // point.
        InsertOrder(pSplit, static_cast<uint32_t>(sl));
        return;
    }
}

// ---- Persistence -----------------------------------------------------------------

bool RZSequenceElementMovement::Serialize(KWFile& file, bool bLinked)
{
    if (!RZSequenceElement::Serialize(file, bLinked))
        return false;
    // The order of these calls is the save format. Reading fills the members directly, so a
    // failure part way leaves the element half loaded.
    if (!Value(file, mulMoveAnimation) || !Value(file, mfApproachDistance) || !Value(file, mslDirection) ||
        !Value(file, mulFlags) || !Value(file, mfSpeedFactor) || !RZSerializeElementPointer(file, mpTargetElement) ||
        !RZFastFindGrid::SerializeGatePointer(file, &mpGate) || !RZFastFindGrid::SerializeLinePointer(file, mpLine) ||
        !mDestination.Serialize(file))
        return false;

    uint8_t ubPresent = mpPostSeekSequence != nullptr ? 1 : 0;
    if (!Value(file, ubPresent))
        return false;
    if (file.IsReading())
    {
        // Checked before the old sequence is freed: 0 means none, 1 means one follows, and other
        // values are refused.
        if (ubPresent > 1)
            return rz_save::Refuse("bad post-seek sequence flag");
        delete mpPostSeekSequence;
        mpPostSeekSequence = ubPresent == 1 ? new RZSequence : nullptr;
    }
    // The nested sequence is saved with false here, whatever bLinked says for this element.
    if (mpPostSeekSequence != nullptr && !mpPostSeekSequence->Serialize(file, false))
        return false;

    // Without links nothing more is in the file, so a loaded element starts with a null
    // mpReservedLink. Reader and writer must therefore agree on bLinked.
    if (!bLinked)
    {
        if (file.IsReading())
            mpReservedLink = nullptr;
        return true;
    }
    // The link is resolved by the manager, so a linked element cannot be saved or loaded before
    // one exists.
    if (RZSequenceManager::mpInstance == nullptr)
        return rz_save::Refuse("no sequence manager");
    return RZSequenceManager::mpInstance->PreSerializePointer(file, &mpReservedLink, true);
}
