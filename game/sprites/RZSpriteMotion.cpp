// The perform operations: an order played on the spot, walked along the
// heading by the script's distances, or flown on a take-off line or a
// ballistic path. Each advances the animation and answers a perform result.
#include "RZSprite.h"

#include "RZFastFindGrid.h"
#include "RZLocation.h"
#include "RZSectorMotion.h"
#include "RZSightObstacle.h"
#include "RZSpriteElement.h"
#include "RZSpriteEngine.h"
#include "RZSpriteOrder.h"
#include "RZSpriteSequenceElement.h"

#include "KWError.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace
{
// One below 0 in unsigned arithmetic, so adding 1 wraps the wait counter to 0.
constexpr uint32_t kFirstTickToCome = 0xFFFFFFFFu;

bool IsInPlace(const KWGeoPoint2D& p) { return p.x == 0.0f && p.y == 0.0f; }

bool SameAnimation(const RZSpriteOrder* pOrder, const RZSpriteOrder* pNext)
{
    return pNext != nullptr && pNext->GetAnimation() == pOrder->GetAnimation();
}
}  // namespace

// ---- On the spot ---------------------------------------------------------------

uint32_t RZSprite::PerformAction(RZSpriteOrder* pOrder, RZanimation a, RZframeProgression p, bool bRestart)
{
    // Returning before the order id is stored means an order that arrives while frozen still
    // begins as new afterwards.
    if (RZSpriteEngine::Frozen())
        return RZPR_RUNNING;
    // Replaced before the check, so the existence test, the row and the action-done frame all use
    // the same code.
    a = GetReplacement(a);
    if (!HasAnimation(a))
    {
        KWError(false, __FILE__, __LINE__, "Trying to play non-existing animation %i of sprite %s",
                static_cast<int>(static_cast<int16_t>(a)), mstrNormalProfile.c_str());
        return RZPR_MISSING;
    }
    SetRowFor(a, mulHeading);
    uint32_t ulResult = RZPR_RUNNING;
    uint32_t ulEnded = 0;
    // An order is new when its id differs from the last one stored. A null order takes the other
    // branch and simply carries on the animation.
    if (pOrder != nullptr && pOrder->GetID() != mulActionOrderID)
    {
        mulActionOrderID = pOrder->GetID();
        InitializeActionDone(a);
        // A restart shows frame 0 without advancing it in this call. Otherwise, when
        // MaybeInitializeFrame changes nothing, the new order carries on from the frame already
        // showing.
        if (bRestart)
        {
            mulCurrentFrame = 0;
            mulWaitCounter = kFirstTickToCome;
            ulResult = RZPR_STARTED;
        }
        else if (MaybeInitializeFrame(a, p))
            ulResult = RZPR_STARTED;
        else
            ulEnded = IncrementFrame(p);
    }
    else
    {
        MaybeInitializeFrame(a, p);
        ulEnded = IncrementFrame(p);
    }
    // Here the action-done tick replaces a start reported in the same call, and an end replaces
    // both. PerformMotion lets the start win instead.
    if (mulCurrentFrame == mulActionDoneFrame && mulWaitCounter == mulActionDoneTick)
        ulResult = RZPR_ACTION_DONE;
    if (ulEnded != 0)
    {
        DropFrameForCurrentRow();
        return RZPR_ENDED;
    }
    return ulResult;
}

// ---- Walking -------------------------------------------------------------------

void RZSprite::PlaceOnGoal()
{
    // The map position is set first, the other forms are then recomputed, and the display order is
    // read last from the fresh 3D position.
    SetPositionMap(mptGoal);
    ComputePositionAll();
    mfDisplayOrder = mv3Position3D.y;
}

// A new order id sets up the goal and direction. Each call then advances the frame, turns its
// scripted distance into a step, moves and tests the goal. Methods 5 and 9 normally play their row
// to its end after arriving, while the others end on the tick that reaches the goal.
uint32_t RZSprite::PerformMotion(RZSpriteOrder* pOrder, RZSpriteOrder* pNext, RZanimation a, RZmotionMethod m,
                                 float fSpeed, RZframeProgression p, bool bRestart)
{
    // The caller's progression and restart flag are not passed on: an order in place plays with
    // progression 0 and no restart.
    if (pOrder == nullptr || IsInPlace(pOrder->GetPoint()))
        return PerformAction(pOrder, a, 0, false);
    if (RZSpriteEngine::Frozen())
        return RZPR_RUNNING;
    a = GetReplacement(a);
    if (!HasAnimation(a))
        KWError(true, __FILE__, __LINE__, "Trying to play non-existing animation %u of sprite %s",
                static_cast<unsigned>(a), mstrNormalProfile.c_str());

    const bool bGoalTested = m == 5 || m == 9;
    RZSpriteSequenceElement* pSequenceElement = pOrder->GetSequenceElement();
    uint32_t ulResult = RZPR_RUNNING;
    if (pOrder->GetID() != mulActionOrderID)
    {
        InitializeActionDone(a);
        if (bRestart)
        {
            mulCurrentFrame = 0;
            mulWaitCounter = kFirstTickToCome;
        }
        mulActionOrderID = pOrder->GetID();
        // An ordinary walk that already stands on its goal ends without a step. The row and frame
        // are still set, so the sprite shows the animation asked for. Goal-tested methods go
        // through the full setup.
        if (!bGoalTested && pOrder->GetPoint() == mptMap)
        {
            SetRowFor(a, mulHeading);
            MaybeInitializeFrame(a, p);
            DropFrameForCurrentRow();
            return RZPR_ENDED;
        }
        mptGoal = pOrder->GetPoint();
        mulDirectionValid = 0;
        // The bits are reinterpreted, not converted: the word 0x3F800000 gives 1.0, where a plain
        // cast would give 1065353216.
        mfStepLength = std::bit_cast<float>(pOrder->GetParameterA());
        mbGoalTestCorrected = pSequenceElement != nullptr &&
                              pSequenceElement->GetKind() == RZSpriteSequenceElement::kulMovementKind &&
                              (pSequenceElement->GetMovementFlags() & RZSpriteSequenceElement::kulGoalTestCorrected);
        mulHeadingOffset = pOrder->GetParameterB();
        ComputeIncrementAll(m != 9);
        mpTargetElement = pOrder->GetElement();
        ResetBoxBlocked();
        // When the next order plays the same animation, its point is kept as the final one.
        // Otherwise mptFinal keeps its old value and the flag says not to use it.
        mbGoalIsInSight = SameAnimation(pOrder, pNext);
        if (mbGoalIsInSight)
            mptFinal = pNext->GetPoint();
        ulResult = RZPR_STARTED;
    }

    // Chosen again on each call, so a heading changed since the last one gets its own row.
    SetRowFor(a, mulHeading);
    MaybeInitializeFrame(a, p);
    uint32_t ulEnded = fSpeed == 1.0f ? IncrementFrame(p) : IncrementFrameModulated(fSpeed, p);
    // A frame's distance is spent on the tick where the wait counter is 0. On the frame's other
    // ticks s is 0 and the whole move block below is skipped.
    float s = mulWaitCounter == 0 ? static_cast<float>(GetDistance(mulCurrentRow, mulCurrentFrame)) : 0.0f;
    // Method 3 advances twice per call, and an end in either advance counts. With distances 4 and
    // 5, both met at counter 0, s goes from 4 to 8 and then to (8 + 5) * 2 = 26. If the second
    // advance lands on a waiting tick, s stays 8.
    if (m == 3)
    {
        s *= 2.0f;
        ulEnded += IncrementFrame(p);
        if (mulWaitCounter == 0)
            s = (s + static_cast<float>(GetDistance(mulCurrentRow, mulCurrentFrame))) * 2.0f;
    }
    s *= fSpeed;

    if (s != 0.0f)
    {
        // While the heading still differs from its goal the step shrinks to 0.6, but not below
        // 0.7: a distance of 5 gives 3.0, a distance of 1 gives 0.7 and not 0.6. Method 6 doubles
        // the step and advances the frame once more.
        if (mulHeading != mulGoalHeading)
        {
            if (m == 6)
            {
                s *= 2.0f;
                IncrementFrame(p);
            }
            else
                s *= 0.6f;
            s = std::max(s, 0.7f);
        }
        // Without an owner there is nobody to steer for.
        RZSpriteElement* pOwner = pSequenceElement != nullptr ? pSequenceElement->GetOwner() : nullptr;
        // Steering needs an active owner and anti-collision switched on. Methods 7 and 8 go
        // straight whatever the setting.
        if (!mbAntiCollision || pOwner == nullptr || !pOwner->IsActive() || m == 7 || m == 8)
            UpdatePositionMap(s);
        else
        {
            bool bBlockedByMobile = false;
            UpdatePositionAntiCollision(pOwner, s, bBlockedByMobile, false);
            // A blocked walk gives the same result as a missing animation. The positions are
            // refreshed first, so they agree with the map position reported.
            if (IsBlocked())
            {
                ComputePositionAll();
                KWError(false, __FILE__, __LINE__, "CARAMBA ! Anticollision error : Blocked (%f,%f) !",
                        static_cast<double>(mptMap.x), static_cast<double>(mptMap.y));
                return RZPR_MISSING;
            }
        }
        ComputePositionAll();
        mfDisplayOrder = mv3Position3D.y;
        // The forecast covers the frame's wait plus its own tick: a wait of 3 makes 4 ticks.
        UpdateForecastedMovement(s, static_cast<uint16_t>(GetWaitTime(mulCurrentRow, mulCurrentFrame) + 1u));
        // The step counter cycles through 0, 1 and 2, and moves on only for steps longer than 2.
        if (mulMaterial == 5 && s > 2.0f)
            mulMotionStep = (mulMotionStep + 1) % 3;
    }

    // The tick that starts an order keeps its start result, even when it is also the action-done
    // tick.
    if (mulCurrentFrame == mulActionDoneFrame && mulWaitCounter == mulActionDoneTick && ulResult != RZPR_STARTED)
        ulResult = RZPR_ACTION_DONE;

    if (!bGoalTested)
    {
        // The goal is tested only on ticks that moved, so a waiting tick cannot end the walk.
        if (s != 0.0f && IsGoalReached())
        {
            // The sprite is put exactly on the goal only when it is not avoiding and the order
            // gave a step length of 0. Otherwise it stays where the last step left it.
            if (!mbAvoiding && mfStepLength == 0.0f)
                PlaceOnGoal();
            return RZPR_ENDED;
        }
        ComputePositionAll();
        return ulResult;
    }

    const bool bReached = IsGoalReached();
    // The test for a non-zero direction lets the arrival run once: the direction is zeroed here,
    // and the rest of the row plays on the goal. When the next order has the same animation the
    // walk ends at once, without waiting for the row's end.
    if (bReached && s != 0.0f && (mvDirectionMap.x != 0.0f || mvDirectionMap.y != 0.0f))
    {
        mvDirectionMap = KWGeoVector2D(0.0f, 0.0f);
        mv3Direction3D = KWGeoVector3D(0.0f, 0.0f, 0.0f);
        mulDirectionValid = RZDirectionValid::kAll;
        if (!mbAvoiding && mfStepLength == 0.0f)
            PlaceOnGoal();
        if (SameAnimation(pOrder, pNext))
            return RZPR_ENDED;
    }
    if (ulEnded == 0)
        return ulResult;
    if (bReached)
        return RZPR_ENDED;
    // The row ended short of the goal: the next animation of the list walks
    // on to the same point, or the walk is over.
    if (pSequenceElement == nullptr)
        return RZPR_ENDED;
    const uint32_t ulCount = pSequenceElement->GetOrderCount();
    // Looks for the first later order with another animation and a real target point. In a list A,
    // A, B the current order is copied with animation B and inserted at index 2, before the B
    // already there. The copy's new id makes the next call set it up as a new order.
    for (uint32_t ul = 1; ul < ulCount; ++ul)
    {
        const RZSpriteOrder* pLater = pSequenceElement->GetOrder(ul);
        if (pLater == nullptr || pLater->GetAnimation() == pOrder->GetAnimation() || IsInPlace(pLater->GetPoint()))
            continue;
        // Tested after the skip above, so an order without animation stops the search only when it
        // has a target point.
        if (pLater->GetAnimation() == kNoAnimation)
            break;
        RZSpriteOrder* pCopy = pOrder->CreateCopy();
        pCopy->SetAnimation(pLater->GetAnimation());
        // The element takes over the copy, so it must not be deleted here.
        pSequenceElement->InsertOrder(pCopy, ul);
        return RZPR_ENDED;
    }
    // No other animation can carry the walk on, so the orders waiting behind it are dropped too.
    pSequenceElement->DeleteOrdersAfterFirst();
    return RZPR_ENDED;
}

// ---- Take-off and landing ------------------------------------------------------

void RZSprite::ReadyForTakeOff(RZanimation a, const RZLocation& target, const KWGeoVector2D* pPush,
                               const KWGeoBoundingBox2D& box, RZflightstyle s)
{
    // Must run before the flight of style 0 or 1: it works out the landing point, the number of
    // ticks and the step per tick that PerformFlight adds. The start is read after the refresh, so
    // that the step begins at the current position.
    ComputePositionAll();
    const KWGeoVector3D start = mv3Position3D;

    const KWGeoPoint2D to(target.x, target.y);
    KWGeoPoint2D landing = to;
    if (pPush != nullptr)
    {
        const RZFastFindGrid* pGrid = RZFastFindGrid::mpFastFindGrid;
        auto pushed = [&](float k) { return to + k * *pPush; };
        auto allowed = [&](float k) {
            return pGrid == nullptr || pGrid->IsStraightMovementAuthorized(to, pushed(k), target.muwLayer, box);
        };
        // Tries the whole push, then half, then a quarter, and tests three quarters only once half
        // is allowed. With a push of 40 that is blocked beyond 25, 40 fails, 20 passes and 30
        // fails, so the landing is pushed by 20.
        if (allowed(1.0f))
            landing = pushed(1.0f);
        else if (allowed(0.5f))
            landing = pushed(allowed(0.75f) ? 0.75f : 0.5f);
        else if (allowed(0.25f))
            landing = pushed(0.25f);
    }
    // A landing outside the target's sector, or a target without one, falls back to the unpushed
    // point.
    if (target.mpSector == nullptr || !target.mpSector->IsInside(landing))
        landing = to;

    RZSightObstacle* pArea = nullptr;
    if (const auto* pMotionArea = dynamic_cast<const RZSectorMotionArea*>(target.mpSector))
        pArea = pMotionArea->GetProjectionArea(landing);
    float z = 0.0f;
    if (pArea != nullptr)
    {
        const KWGeoPlane3D& plane = pArea->mTopPlane;
        // The 3D y is the map y plus z, so z stands on both sides of z = A*x + B*(y + z) + C and
        // is solved for here. With A = 0, B = 0.5, C = 10 and y = 100, z is 60 / 0.5 = 120.
        z = (plane.GetB() * landing.y + plane.GetA() * landing.x + plane.GetC()) / (1.0f - plane.GetB());
    }
    const KWGeoVector3D end(landing.x, landing.y + z, z);
    SetObstacle(pArea);

    uint32_t ulTicks = 1;
    if (s == 0)
    {
        uint32_t ulRow = 0;
        const RZSpriteScript* pRow = RowOf(a, 0, ulRow) ? GetRow(ulRow) : nullptr;
        const size_t n = pRow != nullptr ? pRow->mvectorWaits.size() : 0;
        // Each frame but the last counts its wait plus one tick: waits of 2, 3 and 4 give 1 + 3 +
        // 4 = 8. Writing i + 1 < n keeps an empty row from wrapping n - 1.
        for (size_t i = 0; i + 1 < n; ++i)
            ulTicks += pRow->mvectorWaits[i] + 1u;
    }
    else if (s == 1)
    {
        // One tick for every 4 units of drop: 100 gives 25. A level or rising path gives 0, raised
        // to 1 below.
        const float fTicks = std::floor(std::max(0.0f, (start.z - end.z) * 0.25f));
        // Converting a float too large for the integer is undefined, hence the cap.
        ulTicks = fTicks >= 4294967295.0f ? 0xFFFFFFFFu : static_cast<uint32_t>(fTicks);
        // A countdown from 0 would wrap and the fall would never end.
        ulTicks = std::max(ulTicks, 1u);
        mulFlightCountdown = ulTicks;
    }
    const float fTicks = static_cast<float>(ulTicks);
    mv3Direction3D = KWGeoVector3D((end.x - start.x) / fTicks, (end.y - start.y) / fTicks, (end.z - start.z) / fTicks);
    // The exact end is kept, since the added steps can miss it by rounding. Layer and sector also
    // wait for the landing.
    mv3Flight = end;
    mulDirectionValid = 0;
    muwLandingLayer = target.muwLayer;
    mpLandingSector = target.mpSector;
}

void RZSprite::FinishPositionStep()
{
    // Marks the 3D position as the valid one, so it must be set before this call. PlaceOnGoal
    // works from the map position instead.
    mulPositionValid = RZPositionValid::k3D;
    ComputePositionAll();
    mfDisplayOrder = mv3Position3D.y;
}

uint32_t RZSprite::PerformFlight(RZSpriteOrder* pOrder, RZanimation a, RZframeProgression p, RZflightstyle s,
                                 bool bRestart)
{
    // Paused, nothing moves.
    if (RZSpriteEngine::Frozen())
        return RZPR_RUNNING;
    // Starting the take-off animation clears the per-tick step; the step
    // belongs to the flight, which would otherwise stand still until it lands.
    const KWGeoVector3D step = mv3Direction3D;
    uint32_t r = PerformAction(pOrder, a, p, bRestart);
    mv3Direction3D = step;
    const uint32_t ulCount = GetNumberOfFrameForSprite(mulCurrentRow);
    // Matches the tick count of ReadyForTakeOff, which leaves out the last frame's wait. A count
    // of 0 is tested first because count - 1 would wrap.
    if (ulCount > 0 && mulCurrentFrame == ulCount - 1 && mulWaitCounter == 0)
    {
        mv3Direction3D = KWGeoVector3D(0.0f, 0.0f, 0.0f);
        mulDirectionValid = RZDirectionValid::k3D;
    }
    mulDirectionValid |= RZDirectionValid::k3D;
    mv3Position3D = mv3Position3D + mv3Direction3D;
    FinishPositionStep();
    if (s == 1)
    {
        // For style 1 the countdown ends the flight even when the animation is still running.
        if (mulFlightCountdown > 0)
            --mulFlightCountdown;
        if (mulFlightCountdown < 1)
            r = RZPR_ENDED;
    }
    // Anti-collision stays off from the start of the flight until the landing below turns it on
    // again.
    if (r == RZPR_STARTED)
    {
        mbGoalIsInSight = false;
        mbAntiCollision = false;
        mbAvoiding = false;
        return RZPR_STARTED;
    }
    // A missing take-off animation would never end the flight: land at once.
    if (r == RZPR_ENDED || r == RZPR_MISSING)
    {
        if (r == RZPR_ENDED)
            DropFrameForCurrentRow();
        // The landing takes the layer, sector and exact position stored by ReadyForTakeOff, and
        // stops the step.
        mbAntiCollision = true;
        muwLayer = muwLandingLayer;
        mpSector = mpLandingSector;
        mv3Position3D = mv3Flight;
        mv3Direction3D = KWGeoVector3D(0.0f, 0.0f, 0.0f);
        mulDirectionValid = RZDirectionValid::k3D;
        FinishPositionStep();
        return r;
    }
    return r;
}

// ---- Ballistic paths ---------------------------------------------------------------

void RZSprite::AimAtFirstPoint(bool bOrient)
{
    // The list must hold a point. The step runs from the current position: 50 units in 10 ticks
    // give 5 per tick.
    const RZPointTrajectory& point = mlistTrajectory.GetFirst();
    KWGeoVector3D step = point.mPosition - mv3Position3D;
    // A point of 0 ticks is reached in one jump.
    if (point.mulTicks > 1)
    {
        const float fTicks = static_cast<float>(point.mulTicks);
        step = KWGeoVector3D(step.x / fTicks, step.y / fTicks, step.z / fTicks);
    }
    mv3Direction3D = step;
    mulDirectionValid = RZDirectionValid::k3D;
    mulMaterial = point.mulCode;
    if (bOrient)
    {
        mulHeading = KWGeoVector2D(step.x, step.y).GetSector0to15(kwGroundRatio);
        // The goal heading follows, so no turn is left pending.
        mulGoalHeading = mulHeading;
    }
}

uint32_t RZSprite::PerformFlight(RZanimation takeOff, RZanimation landing, RZframeProgression p, bool bOrient)
{
    if (RZSpriteEngine::Frozen())
        return RZPR_RUNNING;
    // Keeps the position from before this call's move.
    mv3FlightPosition3D = mv3Position3D;
    mptFlightMap = mptMap;
    if (mlistTrajectory.Size() == 0)
    {
        if (landing != kNoAnimation)
            ForceAnimation(landing, static_cast<int32_t>(mulHeading));
        IncrementFrame(p);
        mulDirectionValid &= ~RZDirectionValid::k3D;
        return RZPR_ENDED;
    }
    // The 3D direction flag tells a path under way from one about to start. Landing clears it, so
    // the next path aims afresh and plays its take-off.
    if (!(mulDirectionValid & RZDirectionValid::k3D))
    {
        AimAtFirstPoint(bOrient);
        if (takeOff != kNoAnimation)
            ForceAnimation(takeOff, static_cast<int32_t>(mulHeading));
    }
    else if (mlistTrajectory.GetFirst().mulTicks < 1)
    {
        // A point is left on the call after its ticks run out: one of 2 ticks moves the sprite
        // twice, and the third call lands or aims at the next point.
        if (mlistTrajectory.Size() == 1)
        {
            const RZPointTrajectory last = mlistTrajectory.GetFirst();
            if (landing != kNoAnimation)
                ForceAnimation(landing, 0);
            mv3Position3D = KWGeoVector3D(last.mPosition.x, last.mPosition.y, last.mPosition.z + 0.001f);
            FinishPositionStep();
            mulMaterial = last.mulCode;
            mulDirectionValid &= ~RZDirectionValid::k3D;
            mlistTrajectory.Clear();
            return RZPR_ENDED;
        }
        mlistTrajectory.Delete(0);
        AimAtFirstPoint(bOrient);
    }
    RZPointTrajectory& point = mlistTrajectory.GetFirst();
    // The test keeps a point of 0 ticks from wrapping to a huge count.
    if (point.mulTicks > 0)
        --point.mulTicks;
    mv3Position3D = mv3Position3D + mv3Direction3D;
    FinishPositionStep();
    SetRowFor(mulCurrentAnimation, mulHeading);
    IncrementFrame(p);
    return RZPR_RUNNING;
}
