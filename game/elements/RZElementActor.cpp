/*
 * Takes an actor from a commanded sequence element to the orders it plays. Instruct plans from the
 * sprite's posture and the action state, lets GenerateTransition queue preparatory orders, weighs
 * the newcomer against mpCurrentElement by priority, then translates the command and exposes the
 * first order in mpCurrentOrder. SendCondolationCard is the counterpart that clears those pointers
 * when told of the current element, while ExecuteImmediately handles commands that need no orders.
 * The actor is also its own script machine, and script events run with the level script's shared
 * "this" set to it. Mission records and saves restore the same state, including the script
 * binding.
 */
#include "RZElementActor.h"

#include "KWError.h"
#include "KWFile.h"
#include "RZElementsEngine.h"
#include "RZElementsScript.h"
#include "RZFastFindGrid.h"
#include "RZGlobalOptions.h"
#include "RZLevelScript.h"
#include "RZMessenger.h"
#include "RZSaveField.h"
#include "RZSector.h"
#include "RZSequence.h"
#include "RZSequenceElementGeneric.h"
#include "RZSequenceElementMovement.h"
#include "RZSequenceManager.h"
#include "RZSightObstacle.h"
#include "Toolbox.h"
#include "VMCore.h"

RZElementsScript* RZElementsScript::mpScript = nullptr;
RZElementsScript RZElementsScript::mNone;

namespace
{
using rz_save::Flag;
using rz_save::Refuse;
using rz_save::Value;

// Shared by InitializeScript and the load branch of Serialize, the two places that bind a class by
// name.
constexpr const char* kpszMissingClass =
    "ICH GLAUB' DEIN SCHWEIN PFEIFT : Structural error in RZM, an Actor has got a script reference that does not "
    "exist !";

// Rows: the current element's class; columns: the newcomer's.
constexpr uint8_t kaaubDecisions[10][11] = {
    {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1},  //
    {1, 1, 3, 2, 2, 2, 1, 1, 1, 1, 1},  //
    {1, 1, 0, 2, 2, 2, 1, 1, 1, 1, 1},  //
    {0, 1, 3, 0, 0, 0, 0, 0, 0, 0, 0},  //
    {0, 1, 3, 3, 0, 0, 0, 0, 0, 0, 0},  //
    {1, 1, 3, 1, 1, 3, 1, 1, 1, 1, 1},  //
    {1, 2, 3, 3, 3, 2, 1, 1, 1, 1, 1},  //
    {3, 2, 3, 3, 3, 2, 3, 3, 3, 0, 0},  //
    {2, 2, 3, 3, 3, 2, 3, 2, 3, 0, 0},  //
    {3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 0},  //
};

// The simple message that follows a refused posture change; the messenger
// then refreshes the posture display.
constexpr uint32_t kulPostureRefused = 27;
}  // namespace

// ---- Script events -------------------------------------------------------------

void IActorScript::Run(const char* pszFunction, const int32_t* pslArguments, uint32_t ulCount)
{
    // Events of an actor without a machine are dropped silently, so callers may raise them whether
    // or not scripts are enabled.
    if (mpVMCore == nullptr)
        return;
    // Each argument goes in as four raw bytes, first argument first, before the call that consumes
    // them.
    for (uint32_t ul = 0; ul < ulCount; ++ul)
        mpVMCore->PushParameter(reinterpret_cast<const uint8_t*>(&pslArguments[ul]), 4);
    mpVMCore->Call(pszFunction);
}

void IActorScript::Initialize() { Run("Initialize", nullptr, 0); }

// The script receives the new state first and the old one second.
void IActorScript::ActionChange(int32_t slNew, int32_t slOld)
{
    const int32_t asl[2] = {slNew, slOld};
    Run("ActionChange", asl, 2);
}

void IActorScript::ProcessMessage(int32_t slA, int32_t slB, int32_t slC)
{
    const int32_t asl[3] = {slA, slB, slC};
    Run("ProcessMessage", asl, 3);
}

// ---- Construction ------------------------------------------------------------

RZElementActor::RZElementActor(uint32_t ulType, bool bDisplayed) : RZElement(ulType, bDisplayed)
{
    // IsActor needs the two low type bits to be zero, so 4, 12 and 20 pass. The other checks on
    // the type word then follow from it: 5, for instance, has low bits 1 and already fails here.
    CheckType(IsActor(), "RZElementActor", "IsActor()");
    CheckType(!IsFX(), "RZElementActor", "!IsFX()");
    CheckType(!IsMobile(), "RZElementActor", "!IsMobile()");
    // The cast puts this question to the sprite-element base; RZElement has no such predicate on
    // its type word.
    CheckType(!static_cast<const RZSpriteElement*>(this)->IsObject(), "RZElementActor", "!IsObject()");
    CheckType(!IsFXBase(), "RZElementActor", "!IsFXBase()");
    CheckType(!IsFXMasked(), "RZElementActor", "!IsFXMasked()");
    CheckType(!IsFXTarget(), "RZElementActor", "!IsFXTarget()");
    CheckType(!IsBonus(), "RZElementActor", "!IsBonus()");
    CheckType(!IsProjectile(), "RZElementActor", "!IsProjectile()");
    CheckType(!IsOtherObject(), "RZElementActor", "!IsOtherObject()");
    mbActive = true;
    // Now that this class's virtual table is in place, so that the first
    // machine of the process installs the game's natives.
    InitializeExtensions();
}

// The post-seek sequence is owned by the actor and may be null. The current element, idle element
// and current order are only referred to, so they are not deleted here.
RZElementActor::~RZElementActor() { delete mpPostSeekSequence; }

// Accepts null. The type word is tested before the dynamic cast, and a failure of either gives
// null, so callers need just one check.
RZElementActor* RZElementActor::AsActor(RZElement* pElement)
{
    if (pElement == nullptr || !pElement->IsActor())
        return nullptr;
    return dynamic_cast<RZElementActor*>(pElement);
}

bool RZElementActor::InitializeStaticExtensions() { return RZLevelScript::Get().InitializeStaticExtensions(); }

void RZElementActor::InitializeScript(const std::string& sClass)
{
    // With scripts disabled nothing is bound and the class name is not stored; the Initialize
    // event below then ends in Run if there is no machine.
    if (gGlobalOptions.mbScripts)
    {
        mbScriptBound = true;
        msScriptClass = sClass;
        if (!Bind(sClass))
            KWError(true, __FILE__, __LINE__, "%s", kpszMissingClass);
        // Set only after Bind, because from here on Run pushes parameters and calls into this
        // object.
        mpVMCore = this;
    }
    RZLevelScript& script = RZLevelScript::Get();
    // The script "this" is one shared slot. Saving and restoring it lets an event raised while
    // another object's script is running return to that script with its own object in place.
    void* pSaved = script.GetScriptThis();
    // The slot is untyped, so the cast decides which base address is stored. Whoever reads it back
    // must use the same type.
    script.SetScriptThis(static_cast<RZLevelElement*>(this));
    IActorScript::Initialize();
    script.SetScriptThis(pSaved);
}

// ---- Priorities ------------------------------------------------------------------

RZpriority RZElementActor::DeterminePriority(RZSequenceElement* pElement)
{
    // Used for elements that arrive with an undetermined priority. Low values resist interruption:
    // a current element of 0 makes Instruct hold newcomers back, while one of 10 is replaced
    // without consulting the table.
    switch (pElement->mulCommand)
    {
    case 1:
    case 2:
    case 9:
    case 20:
    case 21:
    case 22:
    case 23:
    case 26:
    case 28:
    case 33:
    case 38:
    case 39:
    case 40:
    case 41:
    case 94:
        return 8;
    case 32:
    {
        // A move that enters or leaves the level cannot be interrupted.
        const auto* pMove = dynamic_cast<const RZSequenceElementMovement*>(pElement);
        // An ordinary move gets 8, and so does a command 32 whose element turns out not to be a
        // movement.
        return pMove != nullptr && (pMove->mulFlags & RZMovementFlag::kRouteOption) != 0 ? 0 : 8;
    }
    // This 0 is what sends newcomers into Instruct's early branch during a door passing.
    case 42:
        return 0;
    case 158:
        return 5;
    case 159:
    case 160:
        return 7;
    default:
        return 10;
    }
}

// Looks up what happens when a newcomer meets the current element. With current 8 and newcomer 7
// the cell is row 8, column 7, which holds 2; with current 8 and newcomer 9 it is 0.
uint32_t RZElementActor::DecidePriorities(const RZSequenceElement* pCurrent, const RZSequenceElement* pNewcomer) const
{
    // The table has rows 0 to 9 only, so this test also keeps the row index in range.
    if (pCurrent->mulPriority > 9)
        return RZPriorityDecision::kReplace;
    // An undetermined newcomer stands in the last column rather than past
    // the table.
    const uint32_t ulColumn = pNewcomer->mulPriority > 10 ? 10 : pNewcomer->mulPriority;
    return kaaubDecisions[pCurrent->mulPriority][ulColumn];
}

RZanimation RZElementActor::DetermineMovementAnimation(RZSequenceElementMovement*) { return 600; }

RZanimation RZElementActor::DetermineStartMovementAnimation(RZSequenceElementMovement*) { return 600; }

RZanimation RZElementActor::DetermineStopMovementAnimation(RZSequenceElementMovement*) { return 600; }

// ---- Instruct ----------------------------------------------------------------------

bool RZElementActor::Instruct(RZSequenceElement* pElement)
{
    using namespace RZSequenceState;
    // Any instruction unfreezes the actor, even one that is refused further down.
    mbFrozen = false;
    // An empty command finishes at once and leaves the current element undisturbed.
    if (pElement->mulCommand == 0)
    {
        pElement->SetState(kDone, 0);
        return true;
    }
    // The plan starts from the real posture and action state. The transition steps then change the
    // plan, not the actor, because their orders have not been played yet.
    pElement->mulPlannedPosture = mpSprite->GetPosture();
    pElement->mulPlannedActionState = mulActionState;

    // Refusals and stops carry flags 1 throughout: the later steps of the
    // sequence go with them, or they would wait in state 3 for ever.
    if (mpCurrentElement != nullptr && mpCurrentElement->mulPriority == 0)
    {
        // This branch returns before the general priority step, so the newcomer must get its
        // priority here.
        if (pElement->mulPriority == kulPriorityUndetermined)
            pElement->mulPriority = DeterminePriority(pElement);
        // A move given while a door passing was just taken would walk off
        // before the passing has begun.
        if (mbJustInstructed && mpCurrentElement->mulCommand == 42 && pElement->mulCommand == 32)
            pElement->SetState(kRefused, 1);
        else
            pElement->Postpone(mpCurrentElement);
        // True covers both outcomes, refused and postponed; the current element carries on in
        // either case.
        return true;
    }

    // The refusal restarts whatever waits behind the newcomer, once.
    if (!GenerateTransition(pElement) || pElement->mulState == kRefused)
    {
        pElement->SetState(kRefused, 1);
        return false;
    }
    // An element that ended while its transition was being built must not become current.
    if (pElement->mulState == kDone || pElement->mulState == kStopped)
        return false;
    if (pElement->mulPriority == kulPriorityUndetermined)
        pElement->mulPriority = DeterminePriority(pElement);

    if (mpCurrentElement != nullptr)
    {
        // Kept in a local because the pointer in the actor is overwritten, and SendCondolationCard
        // may null it.
        RZSequenceElement* pOld = mpCurrentElement;
        switch (DecidePriorities(pOld, pElement))
        {
        case RZPriorityDecision::kDrop:
            // Whatever waited behind the newcomer is moved behind the running element before the
            // refusal, so it does not go down with the newcomer.
            pOld->TakeOverPostponedSequenceElementFrom(pElement);
            pElement->SetState(kRefused, 1);
            return false;
        case RZPriorityDecision::kPostpone:
            pElement->Postpone(pOld);
            return true;
        case RZPriorityDecision::kInterrupt:
            // The interrupted element waits behind the newcomer instead of being stopped.
            pOld->Postpone(pElement);
            mpCurrentElement = pElement;
            break;
        default:
            // The waiting elements are handed over before the old one is stopped, and the newcomer
            // is installed after. A condolation card for the old element would null
            // mpCurrentElement, so the reverse order could lose the newcomer or its followers.
            pElement->TakeOverPostponedSequenceElementFrom(pOld);
            pOld->SetState(kStopped, 1);
            mpCurrentElement = pElement;
            break;
        }
    }
    else
        mpCurrentElement = pElement;

    if (mpCurrentElement != pElement)
        return false;
    Translate(pElement, 0);
    // If translating ended or displaced the element, its state is no longer ours to change, so it
    // must not be set to running.
    if (mpCurrentElement != pElement)
        return true;

    mulExecuteResult = 2;
    pElement->SetState(kRunning, 0);
    mbJustInstructed = true;
    mpCurrentOrder = pElement->GetCurrentOrder();
    if (mpCurrentOrder != nullptr)
    {
        mbNewOrder = true;
        return true;
    }
    // A command that produced no orders is complete already. The actor is freed before the element
    // is marked done, so anything reacting to that state finds no current element.
    mpCurrentElement = nullptr;
    pElement->SetState(kDone, 0);
    return true;
}

// ---- Transitions -------------------------------------------------------------------

RZOrder* RZElementActor::AppendOrder(RZSequenceElement* pElement, RZanimation animation, const KWGeoPoint2D& point)
{
    auto* pOrder = new RZOrder;
    pOrder->mulAnimation = animation;
    pOrder->mPoint = point;
    // The element's list keeps the order; the returned pointer lets a caller adjust it further.
    pElement->InsertOrderAsLast(pOrder);
    return pOrder;
}

void RZElementActor::Forward(uint32_t ulSubtype)
{
    RZMessenger::GetInstance()->ForwardMessage(RZMessageSimple(static_cast<RZsubTypeSimpleMessage>(ulSubtype)));
}

bool RZElementActor::GenerateTransition(RZSequenceElement* pElement)
{
    // Zero means no transition. GetTransitionFlags writes only the flags its command needs, so all
    // three must start at 0.
    uint32_t ulAction = 0;
    uint32_t ulPosture = 0;
    uint32_t ulFinal = 0;
    GetTransitionFlags(pElement, ulAction, ulPosture, ulFinal);
    // The order matters, since the final step reads the plan left by the first two. For command 26
    // outside a movement, standing in action state 2: the first step appends 18 and plans state 0,
    // the posture step does nothing, and the final step appends 4 and 3 and plans state 1.
    if (!MakeActionTransition(ulAction, pElement) || !MakePostureTransition(ulPosture, pElement) ||
        !MakeFinalActionTransition(ulFinal, pElement))
        return false;
    // The command itself is translated later, in Instruct, so the count at this point marks where
    // the transition orders end.
    pElement->mulTransitionOrders = pElement->morders.GetSize();
    return true;
}

void RZElementActor::GetTransitionFlags(RZSequenceElement* pElement, uint32_t& ulActionFlags,
                                        uint32_t& ulPostureFlags, uint32_t& ulFinalFlags)
{
    switch (pElement->mulCommand)
    {
    case 25:
    case 26:
        ulActionFlags = 1;
        ulFinalFlags = 4;
        break;
    case 39:
    case 40:
    case 41:
        // 33 is 0x20 + 0x1 and 81 is 0x40 + 0x10 + 0x1. The actor must reach action state 0 and
        // stand, but may stay crouching or carrying; a lying actor lacks its 0x20 exemption in the
        // posture flags and has to get up.
        ulActionFlags = 33;
        ulPostureFlags = 81;
        break;
    default:
        break;
    }
}

bool RZElementActor::MakeActionTransition(uint32_t ulFlags, RZSequenceElement* pElement)
{
    // Bit 0x1 asks for action state 0. The bits 0x2, 0x4 and 0x8 exempt states 1, 2 and 3, so
    // flags 0x9 leave state 3 alone where flags 0x1 append order 22. Postures other than crouching
    // and the two standing ones pass without an order.
    if ((ulFlags & 0x1) == 0 || mulActionState == 0)
        return true;
    const RZposture posture = mpSprite->GetPosture();
    const bool bMovement = pElement->IsPartOfMovement();
    bool bOrder = false;
    RZanimation animation = 0;
    if (posture == RZPosture::kCrouching)
    {
        // When crouching only state 2 has a closing order; other states pass unchanged.
        if (mulActionState == 2 && (ulFlags & 0x4) == 0 && !bMovement)
        {
            animation = 9;
            bOrder = true;
        }
    }
    else if (posture == RZPosture::kStanding || posture == RZPosture::kStandingAfterShot)
    {
        switch (mulActionState)
        {
        // Unlike states 2 and 3, state 1 is ended even when the element is part of a movement.
        case 1:
            bOrder = (ulFlags & 0x2) == 0;
            animation = 2;
            break;
        case 2:
            bOrder = (ulFlags & 0x4) == 0 && !bMovement;
            animation = 18;
            break;
        case 3:
            bOrder = (ulFlags & 0x8) == 0 && !bMovement;
            animation = 22;
            break;
        default:
            // A standing actor in any other state has no way back to 0, so the element is refused.
            return false;
        }
    }
    if (bOrder)
    {
        AppendOrder(pElement, animation);
        // The plan changes only when an order was queued; an exempted state stays in the plan for
        // the later steps.
        pElement->mulPlannedActionState = 0;
    }
    return true;
}

bool RZElementActor::MakePostureTransition(uint32_t ulFlags, RZSequenceElement* pElement)
{
    // Bit 0x1 asks for standing and 0x2 for crouching; with both set, standing wins because that
    // branch returns. Bits 0x10, 0x20 and 0x40 let a crouching, lying or carrying actor stay as it
    // is.
    const RZposture planned = pElement->mulPlannedPosture;
    if ((ulFlags & 0x1) != 0)
    {
        switch (planned)
        {
        case RZPosture::kStanding:
        case RZPosture::kStandingAfterShot:
            return true;
        case RZPosture::kCrouching:
            if ((ulFlags & 0x10) != 0)
                return true;
            // Command 46 is the way down to crouching, so an actor already crouching has nothing
            // to do. It is refused with a message, and the mirrored case for command 48 stands
            // below.
            if (pElement->mulCommand == 46)
            {
                Forward(kulPostureRefused);
                return false;
            }
            // The orders of command 48 are added to this same element, so standing up and the
            // command proper run as one unit.
            Translate(pElement, 48);
            break;
        case RZPosture::kSeated:
            AppendOrder(pElement, 421);
            break;
        case RZPosture::kLying:
            if ((ulFlags & 0x20) != 0)
                return true;
            Translate(pElement, 94);
            break;
        case RZPosture::kCarrying:
            if ((ulFlags & 0x40) != 0)
                return true;
            Translate(pElement, 104);
            break;
        case RZPosture::kPose425:
            AppendOrder(pElement, 424);
            break;
        case RZPosture::kKneeling:
            Translate(pElement, 48);
            break;
        default:
            return false;
        }
        // Reached only after a real change. An actor already standing returned earlier and keeps
        // its exact posture, including kStandingAfterShot.
        pElement->mulPlannedPosture = RZPosture::kStanding;
        return true;
    }
    if ((ulFlags & 0x2) != 0)
    {
        if (planned == RZPosture::kCrouching)
            return true;
        // Crouching is reachable from standing only; a lying or carrying actor is refused, not
        // stood up first.
        if (planned != RZPosture::kStanding && planned != RZPosture::kStandingAfterShot)
            return false;
        if (pElement->mulCommand == 48)
        {
            Forward(kulPostureRefused);
            return false;
        }
        Translate(pElement, 46);
        pElement->mulPlannedPosture = RZPosture::kCrouching;
    }
    return true;
}

bool RZElementActor::MakeFinalActionTransition(uint32_t ulFlags, RZSequenceElement* pElement)
{
    // Needs exactly kStanding, so kStandingAfterShot gets no final orders, nor does a plan whose
    // action state is still other than 0.
    if ((ulFlags & 0x4) != 0 && pElement->mulPlannedPosture == RZPosture::kStanding &&
        pElement->mulPlannedActionState == 0)
    {
        AppendOrder(pElement, 4);
        AppendOrder(pElement, 3);
        pElement->mulPlannedActionState = 1;
    }
    return true;
}

// ---- Ending and stopping -------------------------------------------------------------

void RZElementActor::Stop(RZpriority priority)
{
    // The idle element is spared. Elements the manager has yet to launch for this actor are
    // covered separately below, or they would start after the stop.
    if (mpCurrentElement != nullptr && mpCurrentElement != mpIdleElement)
        mpCurrentElement->Stop(priority);
    if (mpSequenceManager != nullptr)
        mpSequenceManager->StopNotYetLaunchedSequenceElements(this, priority);
}

void RZElementActor::SetStates(RZposture posture, RZactionState state)
{
    // The action state is stored without asking whether SetPosture accepted the posture.
    SetPosture(posture);
    mulActionState = state;
}

void RZElementActor::SetMovingActionState(bool bFromThree, bool bToThree)
{
    // State 3 is left only on request, and then goes to 2 whatever bToThree says. States 0, 1, 2
    // and 6 become 3 or 2 by bToThree; the rest, such as 4, stay.
    switch (mulActionState)
    {
    case 3:
        if (bFromThree)
            mulActionState = 2;
        break;
    case 0:
    case 1:
    case 2:
    case 6:
        mulActionState = bToThree ? 3 : 2;
        break;
    default:
        break;
    }
}

RZcommand RZElementActor::GetCommand() const
{
    // An actor with no current element reports 25, which GetTransitionFlags treats just like 26.
    return mpCurrentElement != nullptr ? mpCurrentElement->mulCommand : 25;
}

void RZElementActor::SendCondolationCard(RZSequenceElement* pElement)
{
    if (pElement->mulKind == RZSequenceElementKind::kMovement)
    {
        const auto* pMove = static_cast<const RZSequenceElementMovement*>(pElement);
        if ((pMove->mulFlags & RZMovementFlag::kRouteOption) != 0)
        {
            // Where the route ended decides whether the actor is still in play. Without a grid it
            // counts as outside and becomes inactive.
            const bool bInside =
                mpFastFindGrid != nullptr && mpFastFindGrid->GetMapBox().IsInside(mpSprite->GetPositionMap());
            if (bInside)
                mpSprite->mabMapEntry[1] = true;
            mbActive = bInside;
            mbOutOfMap = !bInside;
        }
    }
    // Element and order are cleared together, since the order comes from that element, and the
    // sprite's goal is reset with them. A card for any other element leaves the running one alone.
    if (pElement == mpCurrentElement)
    {
        mpSprite->mptGoal = KWGeoPoint2D(0.0f, 0.0f);
        mpSprite->mbPositionChanged = false;
        mpCurrentElement = nullptr;
        mpCurrentOrder = nullptr;
    }
    // Tested separately because one element can be both current and idle.
    if (pElement == mpIdleElement)
        mpIdleElement = nullptr;
}

// ---- Commands carried out at once ----------------------------------------------------

void RZElementActor::ExecuteImmediately(RZSequenceElement* pElement)
{
    switch (pElement->mulCommand)
    {
    case 31:
        Stop(6);
        break;
    case 14:
    case 15:
    {
        const auto* pGeneric = dynamic_cast<const RZSequenceElementGeneric*>(pElement);
        // A bound actor whose element is not a generic one does nothing here and reports nothing.
        if (mbScriptBound && pGeneric != nullptr)
        {
            RZLevelScript& script = RZLevelScript::Get();
            // The same save and restore of the script object as in InitializeScript, needed
            // because this command may be carried out from within another script.
            void* pSaved = script.GetScriptThis();
            script.SetScriptThis(static_cast<RZLevelElement*>(this));
            ProcessMessage(static_cast<int32_t>(pGeneric->GetPropertyAsInteger(10)),
                           static_cast<int32_t>(pGeneric->GetPropertyAsInteger(11)),
                           static_cast<int32_t>(pGeneric->GetPropertyAsInteger(12)));
            script.SetScriptThis(pSaved);
        }
        else if (!mbScriptBound)
            KWError(false, __FILE__, __LINE__, "Can't process a send message command on a npc without a script class");
        break;
    }
    case 156:
        if (const auto* pGeneric = dynamic_cast<const RZSequenceElementGeneric*>(pElement))
            mpSprite->ReplaceAnim(pGeneric->GetPropertyAsAnimation(33), pGeneric->GetPropertyAsAnimation(34));
        break;
    case 157:
        // Restoring needs only property 33, the animation that command 156 replaced.
        if (const auto* pGeneric = dynamic_cast<const RZSequenceElementGeneric*>(pElement))
            mpSprite->RestoreAnim(pGeneric->GetPropertyAsAnimation(33));
        break;
    case 37:
    {
        // Current work is stopped before the jump, so that its orders do not go on moving the
        // actor from the new place.
        Stop(8);
        RZElementsEngine::Get().SetTeleportFlags(0x1);
        if (auto* pMove = dynamic_cast<RZSequenceElementMovement*>(pElement))
        {
            // The grid sees the destination before the sprite is placed, and the location is then
            // read from that same field.
            if (mpFastFindGrid != nullptr)
                mpFastFindGrid->FindAuthorizedPositionForHuman(pMove->mDestination);
            mpSprite->SetLocation(pMove->mDestination);
            mpSprite->ComputePositionAll();
        }
        // Applies even when the element was not a movement and no jump took place.
        Wait(600);
        break;
    }
    default:
        break;
    }
    // The manager counts the element as carried out: left unfinished, its
    // sequence would never step on nor be deleted.
    if (pElement->mulState != RZSequenceState::kDone)
        pElement->SetState(RZSequenceState::kDone, 0);
}

// ---- Mission record --------------------------------------------------------------------

void RZElementActor::InitializeFromMissionStream(KWFile& file)
{
    // The reads below follow the record's layout: x, y, heading, start animation, obstacle,
    // sector, layer, material. Their order and widths must not change. 0xFFFF stands for no
    // obstacle or no sector.
    int16_t swX = 0;
    int16_t swY = 0;
    uint32_t ulHeading = 0;
    uint16_t uwObstacle = 0xFFFF;
    uint16_t uwSector = 0xFFFF;
    uint16_t uwLayer = 0;
    uint32_t ulMaterial = 0;
    // A mission file that cannot be read cannot be played.
    if (!file.SerializeValue(swX) || !file.SerializeValue(swY) || !file.SerializeValue(ulHeading) ||
        !file.SerializeValue(mulStartAnimation) || !file.SerializeValue(uwObstacle) ||
        !file.SerializeValue(uwSector) || !file.SerializeValue(uwLayer) || !file.SerializeValue(ulMaterial))
        KWError(true, __FILE__, __LINE__, "Serialize failed reason is %s", file.TranslateLastError().c_str());

    const KWGeoPoint2D position(static_cast<float>(swX), static_cast<float>(swY));
    mpSprite->SetPositionMap(position);
    // Only 16 headings exist, so 18 becomes 2. The goal gets the same value, so the actor does not
    // start with a turn to make.
    mpSprite->mulHeading = ulHeading & 0xF;
    mpSprite->mulGoalHeading = ulHeading & 0xF;

    RZSightObstacle* pObstacle = nullptr;
    RZSector* pSector = nullptr;
    if (mpFastFindGrid != nullptr)
    {
        pObstacle = mpFastFindGrid->LookUpSightObstacle(uwObstacle, "Actor record");
        pSector = mpFastFindGrid->LookUpSector(uwSector, 0, "Actor record");
    }
    else if (uwObstacle != 0xFFFF || uwSector != 0xFFFF)
        KWError(true, __FILE__, __LINE__, "VERBOTEN : Actor record names objects of a level that is not loaded.");
    if (pObstacle != nullptr &&
        ((pObstacle->mType & RZSightObstacleType::kProjectionArea) == 0 || !pObstacle->mBox.IsInside(position)))
        KWError(false, __FILE__, __LINE__, "ALARM ! Actor (%d,%d) not lying on projection area !", swX, swY);
    // The obstacle is set even after the projection-area report above, and may be null.
    mpSprite->SetObstacle(pObstacle);
    mpSprite->mpSector = pSector;
    mpSprite->muwLayer = uwLayer;
    mpSprite->SetMaterial(ulMaterial);
}

// ---- Save section ------------------------------------------------------------------------

bool RZElementActor::Serialize(KWFile& file)
{
    // Checked before the stream is touched, because the element and order pointers below can only
    // be saved through the manager.
    RZSequenceManager* pManager = RZSequenceManager::mpInstance;
    if (pManager == nullptr)
        return Refuse("no sequence manager");
    // The same marker is checked before and after the actor's own fields, so a section that has
    // slipped is noticed close to where it happened.
    if (!Toolbox::ValidateStream(file, "RZElementActor"))
        return false;
    // One chain serves both reading and writing, so its order is the save format; the first
    // failure ends it.
    if (!Value(file, mulLastOrderID) || !Value(file, mulFullLightTicks) || !Value(file, mulLastAnimation) ||
        !Value(file, mulActionState) || !Flag(file, mbFrozen) || !Flag(file, mbAnticollisionDisabled) ||
        !Flag(file, mbNewOrder) || !Value(file, mulExecuteResult) || !Value(file, mulWaitTicks) ||
        !mSeekLocation.Serialize(file) || !pManager->PreSerializePointer(file, &mpCurrentElement) ||
        !pManager->PreSerializePointer(file, &mpIdleElement) || !pManager->PreSerializePointer(file, &mpCurrentOrder) ||
        !Flag(file, mbJustInstructed))
        return false;

    uint8_t ubPresent = mpPostSeekSequence != nullptr ? 1 : 0;
    if (!Value(file, ubPresent))
        return false;
    if (file.IsReading())
    {
        // Tested before the old sequence is deleted, so a bad byte leaves the actor's sequence as
        // it was.
        if (ubPresent > 1)
            return Refuse("a post-seek presence byte other than 0 or 1");
        delete mpPostSeekSequence;
        // The new sequence belongs to the actor before it is filled, so it is still released by
        // the destructor if the load fails.
        mpPostSeekSequence = ubPresent != 0 ? new RZSequence : nullptr;
    }
    if (mpPostSeekSequence != nullptr && !mpPostSeekSequence->Serialize(file, false))
        return false;

    // The length has 16 bits, so a name of 70000 characters is saved as its first 65535.
    uint16_t uwLength = static_cast<uint16_t>(msScriptClass.size() > 0xFFFF ? 0xFFFF : msScriptClass.size());
    if (!Value(file, uwLength))
        return false;
    if (file.IsWriting())
    {
        if (uwLength > 0 && !rz_save::Field(file, msScriptClass.data(), uwLength))
            return false;
    }
    else
    {
        // Tested before the buffer is made: a length of 12 with 10 bytes left is refused.
        if (uwLength > file.GetSize() - file.GetPosition())
            return Refuse("a script class name longer than the file");
        std::string strBytes(uwLength, '\0');
        if (uwLength > 0 && !rz_save::Field(file, strBytes.data(), uwLength))
            return false;
        // Assigning through c_str cuts the name at its first zero byte.
        msScriptClass.assign(strBytes.c_str());
        // An actor that is already bound keeps its class. The script's Initialize event is not
        // raised here, as its variables come from the save below.
        if (!IsBound() && !msScriptClass.empty() && gGlobalOptions.mbScripts)
        {
            mbScriptBound = true;
            if (!Bind(msScriptClass))
                KWError(true, __FILE__, __LINE__, "%s", kpszMissingClass);
            mpVMCore = this;
        }
    }
    // The variables are in the stream only if the actor was bound when saved, so the binding must
    // be in place by now for the following bytes to line up.
    if (IsBound() && !SerializeMemberVariable(file))
        return Refuse("the script's member variables");
    if (!Toolbox::ValidateStream(file, "RZElementActor"))
        return false;
    // The base section comes last, and a load must read it in the same place.
    return RZElement::Serialize(file);
}
