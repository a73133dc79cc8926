// The actor's tick: delayed positions, the order to play, its execution and
// what the result does, light, line crossings and the script's animation
// event; and the base execution of the orders that need no human.
#include "KWError.h"
#include "RZElementActor.h"
#include "RZElementActorPC.h"
#include "RZElementsScript.h"
#include "RZGate.h"
#include "RZGlobalOptions.h"
#include "RZLevelScript.h"
#include "RZSectorMotion.h"
#include "RZSequenceElementGeneric.h"
#include "RZSequenceElementMovement.h"
#include "RZSequenceManager.h"

namespace
{
using namespace RZSequenceState;

// Both values are passed to Forward: 27 after an order has changed a player character's posture,
// 26 once a door order has been carried out. Commands 26 and 27 in Hourglass and property 26 are
// separate number spaces.
constexpr uint32_t kulPostureDisplay = 27;
constexpr uint32_t kulDoorPassed = 26;

// Where a timed wait or a passage asks whether its lift or elevator is free.
bool IsAreaFree(RZSequenceElement* pElement, RZElementActor* pActor)
{
    const auto* pMove = dynamic_cast<const RZSequenceElementMovement*>(pElement);
    // Anything but a movement towards a walkable sector answers false, which means "not free":
    // command 28 and order 602 then go on waiting.
    if (pMove == nullptr || pMove->mDestination.mpSector == nullptr ||
        (pMove->mDestination.mpSector->mType & RZSectorType::kWalkable) == 0)
        return false;
    auto* pArea = dynamic_cast<RZSectorMotionArea*>(pMove->mDestination.mpSector);
    return pArea != nullptr && pArea->IsFree(static_cast<RZLevelElement*>(pActor), pMove->mpGate);
}
}  // namespace

// ---- Waiting and freezing --------------------------------------------------------

bool RZElementActor::Wait(RZanimation animation)
{
    // Animation 600 needs only a plain element with code 25. Any other animation travels as
    // property 26 of a generic element, where Execute reads it back through Property26.
    RZSequenceElement* pIdle = nullptr;
    if (animation == 600)
        pIdle = new RZSequenceElement(1, 25, this);
    else
    {
        auto* pGeneric = new RZSequenceElementGeneric(1, 30, this);
        pGeneric->SetProperty(26, static_cast<uint32_t>(animation));
        pIdle = pGeneric;
    }
    // Recorded before the launch, so that whatever runs inside LaunchSequenceElement already finds
    // the idle element set.
    mpIdleElement = pIdle;
    pIdle->mulPriority = 9;
    if (mpSequenceManager == nullptr)
    {
        // No world to launch it in: the element has no sequence to own it.
        mpIdleElement = nullptr;
        delete pIdle;
        return false;
    }
    return mpSequenceManager->LaunchSequenceElement(__FILE__, __LINE__, pIdle) != nullptr;
}

void RZElementActor::FreezeExecution()
{
    // While this flag is set, Execute answers 2 without playing anything, and Hourglass starts no
    // idle element for an actor that has no order.
    mbFrozen = true;
    if (mpCurrentElement != nullptr)
        mpCurrentElement->SetState(kStopped, 1);
}

void RZElementActor::DoNextOrder()
{
    if (mpCurrentElement == nullptr)
        return;
    // Hourglass comes here when an element has no current order and again when a tick ends with
    // result 3. A further order sets the result back to 2, still running; when Proceed has none
    // left, the element itself is done.
    mbNewOrder = true;
    mpCurrentOrder = mpCurrentElement->Proceed();
    if (mpCurrentOrder != nullptr)
        mulExecuteResult = 2;
    else
        mpCurrentElement->SetState(kDone, 0);
}

void RZElementActor::InvalidateMovements()
{
    // Only a current element with command 35 is rebuilt: it becomes command 32, loses its orders
    // and is translated afresh. Other elements keep their orders.
    if (mpCurrentElement == nullptr || mpCurrentElement->mulCommand != 35)
        return;
    RZSequenceElement* pElement = mpCurrentElement;
    pElement->mulCommand = 32;
    pElement->morders.Destroy();
    // The old orders are gone, so the pointer into them must be cleared before Translate runs.
    mpCurrentOrder = nullptr;
    Translate(pElement, 0);
    // Translate may end or replace the current element. The new order is taken only if the element
    // is still the same one.
    if (mpCurrentElement == pElement)
        mpCurrentOrder = pElement->GetCurrentOrder();
}

bool RZElementActor::IsInMotion()
{
    // A goal of exactly (0, 0) stands for no goal. From (120, 80), goal (130, 80) means motion,
    // while goals (120, 80) and (0, 0) do not.
    const KWGeoPoint2D& goal = mpSprite->mptGoal;
    const KWGeoPoint2D& map = mpSprite->GetPositionMap();
    return (goal.x != map.x || goal.y != map.y) && (goal.x != 0.0f || goal.y != 0.0f);
}

KWGeoVector2D RZElementActor::GetMotionDirection() { return mpSprite->GetDirection(); }

// ---- The tick ----------------------------------------------------------------------

bool RZElementActor::Hourglass()
{
    RZSprite& sprite = *mpSprite;
    // The flight fields hold the position before a move. Illuminate compares against them, so this
    // must run before the position changes and not again until the light has been handled.
    auto KeepPrevious = [&sprite]() {
        sprite.mv3FlightPosition3D = sprite.mv3Position3D;
        sprite.mptFlightMap = sprite.mptMap;
        sprite.mptFlightSprite = sprite.mptSprite;
    };
    auto TakeOrder = [this]() {
        mpCurrentOrder = mpCurrentElement != nullptr ? mpCurrentElement->GetCurrentOrder() : nullptr;
    };
    // While mulFullLightTicks lasts, the light is pinned to 1 whether or not the actor moves. From
    // 2, the first tick leaves 1; the second reaches 0 and computes the real light at once.
    // Otherwise the light is recomputed only after a move.
    auto Illuminate = [this, &sprite]() {
        const bool bMoved = sprite.mptMap.x != sprite.mptFlightMap.x || sprite.mptMap.y != sprite.mptFlightMap.y;
        if (bMoved && mulFullLightTicks == 0)
            UpdateIllumination();
        else if (mulFullLightTicks != 0)
        {
            mfIllumination = 1.0f;
            if (--mulFullLightTicks == 0)
                UpdateIllumination();
        }
    };

    // At most one delayed position is applied in a tick, and the map position wins when both are
    // pending. It takes effect before the order plays, so the order starts from the new place.
    if (mbPositionMapDelayed)
    {
        KeepPrevious();
        ApplyPositionMapDelayed();
        CheckForLineCrossing();
    }
    else if (mbPositionDelayed)
    {
        KeepPrevious();
        ApplyPositionDelayed();
        CheckForLineCrossing();
    }

    TakeOrder();
    // An element without a current order is pushed on first. If it has none left it finishes here,
    // and the idle branch below may take over in the same tick.
    if (mpCurrentElement != nullptr && mpCurrentOrder == nullptr)
        DoNextOrder();

    if (mpCurrentOrder == nullptr)
    {
        // A frozen actor without an order starts no idling, but lines and light are still handled.
        // The tick ends here, before the result handling and the script's animation event.
        if (mbFrozen)
        {
            CheckForLineCrossing();
            Illuminate();
            KeepPrevious();
            return true;
        }
        // The idle element has class 9, which goes at once: its first order
        // plays in this very tick.
        Wait(600);
        TakeOrder();
    }

    // Execute may replace the current element, and a refusal must hit the one whose order was
    // played.
    RZSequenceElement* pStarted = mpCurrentElement;
    KeepPrevious();
    // Orders are told apart by id, so mbNewOrder is true only for the first tick of an order. It
    // is cleared once Execute has run.
    if (mpCurrentOrder != nullptr && mpCurrentOrder->mulID != mulLastOrderID)
    {
        mbNewOrder = true;
        mulLastOrderID = mpCurrentOrder->mulID;
    }
    uint32_t ulResult = Execute(mpCurrentOrder);
    mbJustInstructed = false;
    // Execution may have ended or replaced the element (a seek refresh
    // stops it and frees the order being played).
    TakeOrder();

    // These commands end on a condition rather than with an animation, so the condition overrides
    // what Execute returned.
    if (mpCurrentElement != nullptr)
        switch (mpCurrentElement->mulCommand)
        {
        case 26:
        case 27:
            // The tick that finds the counter at 0 ends the wait: a count of 2 becomes 1, then 0,
            // and the third tick gives result 3.
            if (mulWaitTicks != 0)
                --mulWaitTicks;
            else
                ulResult = 3;
            break;
        case 28:
            if (IsAreaFree(mpCurrentElement, this))
                ulResult = 3;
            break;
        case 29:
            // A generic element without a door in property 32 does not wait. An element of another
            // kind keeps the result from Execute.
            if (const auto* pGeneric = dynamic_cast<const RZSequenceElementGeneric*>(mpCurrentElement))
                if (const RZDoor* pDoor = pGeneric->GetPropertyAsDoor(32); pDoor == nullptr || !pDoor->IsClosed())
                    ulResult = 3;
            break;
        default:
            break;
        }
    mulExecuteResult = ulResult;

    mbNewOrder = false;
    sprite.mpBlockingMobile = nullptr;
    CheckForLineCrossing();
    Illuminate();

    // Result 3 moves to the next order, 4 refuses the element and 0 marks the order as done but
    // leaves it current. Result 2 changes nothing, so the same order plays again next tick.
    switch (ulResult)
    {
    case 3:
        DoNextOrder();
        break;
    case 4:
        // Only an element still being carried out can be refused; flags 1
        // take the later steps with it.
        if (pStarted != nullptr && pStarted->mulState == kRunning)
            pStarted->SetState(kRefused, 1);
        break;
    case 0:
        if (mpCurrentOrder != nullptr)
            mpCurrentOrder->mbActionDone = true;
        break;
    default:
        break;
    }

    if (mbScriptBound && gGlobalOptions.mbScripts && sprite.mulCurrentAnimation != mulLastAnimation)
    {
        const RZanimation old = mulLastAnimation;
        // Stored before the event, so the change is reported once. While scripts are off it stays
        // as it was, and the next report gives the last animation reported as the old one.
        mulLastAnimation = sprite.mulCurrentAnimation;
        RZLevelScript& script = RZLevelScript::Get();
        // The script's current object is swapped for this actor during the event and then put
        // back, so an outer script call keeps its own object.
        void* pSaved = script.GetScriptThis();
        script.SetScriptThis(static_cast<RZLevelElement*>(this));
        ActionChange(static_cast<int32_t>(mulLastAnimation), static_cast<int32_t>(old));
        script.SetScriptThis(pSaved);
    }
    return true;
}

// ---- Execute -----------------------------------------------------------------------

uint32_t RZElementActor::Execute(RZOrder* pOrder)
{
    if (mbFrozen)
        return 2;
    // Without an order, result 3 makes Hourglass ask for the next one.
    if (pOrder == nullptr)
        return 3;
    RZSequenceElement* pElement = mpCurrentElement;
    const RZanimation code = pOrder->mulAnimation;

    // A played code, then the posture and action state it leaves.
    auto Then = [this](uint32_t ulResult, RZposture posture, RZactionState state, bool bTellPC) {
        // Posture and action state change only when the order ends with 0 or 3. During order 6,
        // for example, result 2 keeps the old posture; the final tick sets standing and tells a
        // player character's display.
        if (ulResult == 0 || ulResult == 3)
        {
            SetPosture(posture);
            mulActionState = state;
            if (bTellPC && IsPC())
                Forward(kulPostureDisplay);
        }
        return ulResult;
    };
    auto Property26 = [pElement]() -> RZanimation {
        // An element that is not generic carries no property 26 and falls back to animation 600.
        const auto* pGeneric = dynamic_cast<const RZSequenceElementGeneric*>(pElement);
        return pGeneric != nullptr ? pGeneric->GetPropertyAsAnimation(26) : 600;
    };

    switch (code)
    {
    case 5:
        mpSprite->Turn();
        return Then(PlayAction(pOrder, 5, 0), RZPosture::kCrouching, 0, true);
    case 6:
        mpSprite->Turn();
        return Then(PlayAction(pOrder, 6, 0), RZPosture::kStanding, 0, true);
    case 8:
        return Then(PerformMovement(pElement, pOrder, code, 5), RZPosture::kCrouching, 2, false);
    case 9:
        return Then(PerformMovement(pElement, pOrder, code, 5), RZPosture::kCrouching, 0, false);
    case 13:
        return Then(PerformMovement(pElement, pOrder, code, 5), RZPosture::kStanding, 2, true);
    case 14:
    case 16:
        return Then(PerformMovement(pElement, pOrder, code, 5), RZPosture::kCrouching, 2, true);
    case 17:
    case 18:
    case 22:
        return Then(PerformMovement(pElement, pOrder, code, 5), RZPosture::kStanding, 0, false);
    case 21:
    case 24:
        return Then(PerformMovement(pElement, pOrder, code, 5), RZPosture::kStanding, 3, false);
    case 25:
        return Then(PerformMovement(pElement, pOrder, code, 5), RZPosture::kStanding, 2, false);
    case 425:
        return PlayAction(pOrder, 425, 0);
    case 601:
        // This order does not end by itself. It lasts until the command switch in Hourglass yields
        // 3 or the element is ended or replaced.
        return 2;
    case 602:
        return IsAreaFree(pElement, this) ? 3 : 2;
    case 603:
        if (auto* pDoor = dynamic_cast<RZDoor*>(mpSprite->mpGate))
            PassDoor(pDoor, mpSprite->mbSavedFlag1 != 0);
        else
            mpSprite->mabMapEntry[1] = true;
        Forward(kulDoorPassed);
        return 3;
    case 605:
        // RefreshSeek can free pOrder, so the order must not be touched after this call.
        if (auto* pMove = dynamic_cast<RZSequenceElementMovement*>(pElement))
            RefreshSeek(pMove);
        return 2;
    case 629:
        return PlayAction(pOrder, Property26(), 0);
    case 630:
        return PlayAction(pOrder, Property26(), 1);
    case 631:
    {
        // Read before playing, because the same animation goes into the element launched at the
        // end. That element repeats the animation; without a sequence manager it plays once.
        const RZanimation animation = Property26();
        const uint32_t ulResult = PlayAction(pOrder, animation, 0);
        if (ulResult == 3 && mpSequenceManager != nullptr)
        {
            auto* pAgain = new RZSequenceElementGeneric(RZElementsScript::Get().GetSequenceLevel(), 23, this);
            pAgain->SetProperty(26, static_cast<uint32_t>(animation));
            mpSequenceManager->LaunchSequenceElement(__FILE__, __LINE__, pAgain);
        }
        return ulResult;
    }
    case 632:
        // The result is dropped, so the end of the animation does not end the order.
        PlayAction(pOrder, Property26(), 9);
        return 2;
    default:
        // An unknown code refuses the element in Hourglass, together with its later steps.
        return 4;
    }
}
