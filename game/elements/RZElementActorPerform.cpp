// The actor's plays through its sprite: in place, along a move, and the
// tick of a seek, which re-plans when the sought character has moved on.
#include <cmath>

#include "RZElementActor.h"
#include "RZSequenceElementMovement.h"

namespace
{
// Within 1.05 times the extra distance, compared squared.
constexpr float kfReachSquared = 1.1025f;
// The unsquared twin of the factor above (1.05 * 1.05 = 1.1025), for a limit that is added up
// first and squared afterwards.
constexpr float kfReach = 1.05f;
// How far the sought one may move before the way is planned again.
constexpr float kfReplanDistance = 10.0f;

bool IsTransitionCode(RZanimation code) { return code == 9 || code == 18 || code == 22; }
}  // namespace

uint32_t RZElementActor::PlayAction(RZOrder* pOrder, RZanimation animation, RZframeProgression progression)
{
    return mpSprite->PerformAction(pOrder, animation, progression, false);
}

uint32_t RZElementActor::PerformMovement(RZSequenceElement* pElement, RZOrder* pOrder, RZanimation animation,
                                         RZmotionMethod method)
{
    // The point (0, 0) stands for no destination: the actor turns and plays the animation where it
    // is.
    if (pOrder->mPoint.x == 0.0f && pOrder->mPoint.y == 0.0f)
    {
        mpSprite->Turn();
        return mpSprite->PerformAction(pOrder, animation, 0, false);
    }
    RZOrder* pNext = pElement != nullptr ? pElement->GetNextOrder() : nullptr;
    // The cast gives null for a null element as well, so such an order falls through to the plain
    // motion at speed 1.
    const auto* pMove = dynamic_cast<const RZSequenceElementMovement*>(pElement);
    if (pMove != nullptr && (pMove->mulFlags & RZMovementFlag::kApproachGates) != 0)
        return PerformSeek(pOrder, pNext, animation, method);
    mpSprite->Turn();
    return mpSprite->PerformMotion(pOrder, pNext, animation, method, 1.0f, 0, false);
}

uint32_t RZElementActor::PerformSeek(RZOrder* pOrder, RZOrder* pNext, RZanimation animation, RZmotionMethod method)
{
    // The seek reads the actor's current element, not the one PerformMovement was given. Of the
    // results, 2 means the seek goes on and 3 that this order is done.
    auto* pElement = dynamic_cast<RZSequenceElementMovement*>(mpCurrentElement);
    if (pElement == nullptr)
        return 4;
    RZSprite& sprite = *mpSprite;
    RZElement* pTarget = pElement->mpTargetElement;
    // With nobody to follow, this is an ordinary motion at the element's speed. The closing
    // sequence starts only at the very end: in the destination's sector, with no order and no
    // element left.
    if (pTarget == nullptr)
    {
        sprite.Turn();
        const uint32_t ulResult = sprite.PerformMotion(pOrder, pNext, animation, method, pElement->GetSpeed(), 0, false);
        if (ulResult == 3 && sprite.GetSector() == pElement->mDestination.mpSector &&
            pElement->GetNextOrder() == nullptr && pElement->mpNextElement == nullptr)
            StartPostSeekSequence();
        return ulResult;
    }

    RZSprite& other = *pTarget->GetSprite();
    // Measured anew at each call, because both sprites may have moved in between. The flags decide
    // whether the drawn point counts and whether the vertical part is stretched.
    auto SquaredDistance = [&]() {
        KWGeoPoint2D aim = other.GetPositionMap();
        if ((pElement->mulFlags & RZMovementFlag::kNoTargetOnSplit) != 0)
        {
            const KWGeoPoint2D drawn = other.GetCurrentPointMap();
            if (drawn.x != aim.x || drawn.y != aim.y)
                aim = drawn;
        }
        KWGeoVector2D d = aim - sprite.GetPositionMap();
        if ((pElement->mulFlags & RZMovementFlag::kVerticalRatio) != 0)
            d.y *= kfInverseGroundRatio;
        return d.SquareNorm(1.0f);
    };
    auto CountDown = [this]() {
        // At 0 it stays there: a wrapped count would never re-plan again.
        if (mulWaitTicks > 0)
            --mulWaitTicks;
    };
    // Returns 2, so the element stays alive and the next tick follows the new way.
    auto Replan = [this, pElement]() {
        SetMovingActionState(false, false);
        RefreshSeek(pElement);
        return 2u;
    };
    const float fReach = pElement->mfApproachDistance;
    const bool bSameSector = other.GetSector() == sprite.GetSector();
    const float fBefore = SquaredDistance();
    // An approach distance of 40 is met up to 42: 40 * 40 * 1.1025 = 1764 = 42 * 42. The value is
    // taken before the motion below and is not refreshed after it.
    const bool bWithin = fReach * fReach * kfReachSquared > fBefore;

    if (bSameSector && bWithin)
    {
        // Close enough: the order ends if the closing sequence starts. If not, the actor plays on
        // in place and tries again next tick.
        if (StartPostSeekSequence())
            return 3;
        sprite.PerformAction(pOrder, animation, 7, false);
        pOrder->NewID();
        CountDown();
        return 2;
    }
    const KWGeoPoint2D& there = other.GetPositionMap();
    const auto AtSeekLocation = [&]() { return there.x == mSeekLocation.x && there.y == mSeekLocation.y; };
    // Two conditions hold back planning: the countdown must have run out and the sought one must
    // have left the planned spot by more than 10 on one axis. A shift of (9, 9) is not enough, one
    // of (0, 11) is.
    if (mulWaitTicks < 1 && (there - mSeekLocation).MaxNorm(1.0f) > kfReplanDistance)
        return Replan();

    CountDown();
    sprite.Turn();
    if (sprite.PerformMotion(pOrder, pNext, animation, method, pElement->GetSpeed(), 0, false) != 3)
        return 2;

    RZOrder* pAfter = pElement->GetNextOrder();
    if (pAfter == nullptr)
    {
        // A following element takes over from here, so the distance does not matter.
        if (pElement->mpNextElement != nullptr)
            return 3;
        if (other.GetSector() == sprite.GetSector() && (AtSeekLocation() || bWithin))
        {
            if (StartPostSeekSequence())
                return 3;
            // Arrived, but the closing sequence did not start. Clearing the count lets the next
            // tick plan again at once if the sought one moves off.
            mulWaitTicks = 0;
            return 2;
        }
        // The way is used up and the sought one is elsewhere, so the countdown is not waited for.
        return Replan();
    }
    // The next order is a transition, which covers ground of its own. It is begun only if it can
    // still end within reach: approach distance 40 and an animation of 20 allow (40 + 20) * 1.05 =
    // 63.
    if (!AtSeekLocation() && IsTransitionCode(pAfter->mulAnimation))
    {
        const float fLimit =
            (fReach + static_cast<float>(sprite.GetDistanceForAnimation(pAfter->mulAnimation))) * kfReach;
        if (SquaredDistance() > fLimit * fLimit)
            return Replan();
    }
    return 3;
}
