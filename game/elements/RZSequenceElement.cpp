/*
 * Carries one command from launch to its end. Go hands the element to its owner or to the engine,
 * and SetState then keeps the sequence's running count, tells the owner and, depending on the new
 * state, the sequence, the later elements or the first one waiting behind. Postpone and Stop
 * rearrange two separate chains: mpNextElement runs along the sequence, mpPostponedElement through
 * the elements waiting for this one to end. Orders belong to the element and are dropped when it
 * is refused, stopped or postponed.
 */
#include "RZSequenceElement.h"

#include "KWError.h"
#include "KWFile.h"
#include "RZElement.h"
#include "RZElementActor.h"
#include "RZElementsEngine.h"
#include "RZSaveField.h"
#include "RZSequence.h"
#include "RZSequenceManager.h"
#include "Toolbox.h"

uint32_t RZSequenceElement::mulNextID = 1;

namespace
{
using rz_save::Value;

// An order's section: tag, three words, a byte, the id, a point and an
// element reference.
constexpr uint32_t kulOrderBytes = 16 + 12 + 1 + 4 + 8 + 4;

// Hands over the address of the link rather than the element, so that the manager's relinking can
// fill it in; without a manager the section is refused.
bool Deferred(KWFile& file, RZSequenceElement** ppElement)
{
    if (RZSequenceManager::mpInstance == nullptr)
        return rz_save::Refuse("no sequence manager");
    return RZSequenceManager::mpInstance->PreSerializePointer(file, ppElement, true);
}

bool Deferred(KWFile& file, RZSequence** ppSequence)
{
    if (RZSequenceManager::mpInstance == nullptr)
        return rz_save::Refuse("no sequence manager");
    return RZSequenceManager::mpInstance->PreSerializePointer(file, ppSequence);
}
}  // namespace

// ---- Construction ------------------------------------------------------------

RZSequenceElement::RZSequenceElement(uint32_t ulStep, RZcommand command, RZElement* pOwner)
    : mulID(mulNextID++), mulCommand(command), mulStep(ulStep), mpOwner(pOwner)
{
}

RZSequenceElement::RZSequenceElement() = default;

RZSequenceElement::~RZSequenceElement() = default;

// The copy draws a new id from the constructor and starts without orders. It still carries the
// links of its source until AppendToSequence replaces the next link and the sequence.
RZSequenceElement* RZSequenceElement::CreateCopy()
{
    auto* pCopy = new RZSequenceElement(mulStep, mulCommand, mpOwner);
    pCopy->Copy(this);
    return pCopy;
}

// Takes over links, state, priority and planned posture only; step, command and owner must already
// have been given to the constructor.
void RZSequenceElement::Copy(const RZSequenceElement* pOther)
{
    mpNextElement = pOther->mpNextElement;
    mpPostponedElement = pOther->mpPostponedElement;
    mpSequence = pOther->mpSequence;
    mulState = pOther->mulState;
    mulPriority = pOther->mulPriority;
    mulPlannedPosture = pOther->mulPlannedPosture;
    mulPlannedActionState = pOther->mulPlannedActionState;
}

void RZSequenceElement::AppendToSequence(RZSequence* pSequence)
{
    // Done before the insert: afterwards GetLast would be this element, and it would be linked to
    // itself.
    if (pSequence->mlistElements.GetSize() > 0)
        pSequence->mlistElements.GetLast()->mpNextElement = this;
    // The element is the last one now: a copy must not keep a link into the
    // sequence it was copied from.
    mpNextElement = nullptr;
    mpSequence = pSequence;
    // The sequence's list owns the element from here on. Steps must be appended in running order,
    // since a run is made of neighbours only.
    pSequence->mlistElements.InsertLast(this);
}

// ---- Launching -----------------------------------------------------------------

void RZSequenceElement::Go()
{
    // An element stopped or refused while it waited for its turn is passed over here, and one
    // already running is not started twice.
    if (mulState != RZSequenceState::kNew && mulState != RZSequenceState::kPostponed)
        return;
    if (mpOwner != nullptr)
    {
        // An owner that declines refuses the element, and flag 1 carries the refusal on to the
        // later steps.
        if (!mpOwner->Instruct(this))
            SetState(RZSequenceState::kRefused, 1);
        return;
    }
    RZElementsEngine::Get().PerformExecuteCommand(this);
}

// True means the command has been carried out within this call; false leaves the element for the
// caller to start another way. The first group goes to the engine even with an owner, the second
// prefers the owner, the third needs one.
bool RZSequenceElement::ExecutedImmediately()
{
    switch (mulCommand)
    {
    case 4:
    case 5:
    case 7:
    case 10:
    case 96:
    case 97:
    case 161:
        RZElementsEngine::Get().PerformExecuteCommand(this);
        return true;
    case 14:
    case 15:
        if (mpOwner != nullptr)
            mpOwner->ExecuteImmediately(this);
        else
            RZElementsEngine::Get().PerformExecuteCommand(this);
        return true;
    case 31:
    case 37:
    case 125:
    case 126:
    case 127:
    case 149:
    case 150:
    case 151:
    case 152:
    case 156:
    case 157:
        // Commands of the owner alone; one without an owner goes the way of
        // every engine command, through the queue.
        if (mpOwner == nullptr)
            return false;
        mpOwner->ExecuteImmediately(this);
        return true;
    default:
        return false;
    }
}

// ---- State machine -------------------------------------------------------------

void RZSequenceElement::SetState(RZsequenceState state, uint16_t uwFlags)
{
    // A repeated state changes nothing, so one end cannot count down mulRunning or mulPending
    // twice.
    if (mulState == state)
        return;
    const RZsequenceState oldState = mulState;
    // Stored before anyone is told, so that calls coming back from the owner or the sequence
    // already see the new state.
    mulState = state;
    if (state == RZSequenceState::kRunning)
    {
        if (mpSequence != nullptr)
            ++mpSequence->mulRunning;
        return;
    }
    // Any way out of running lowers the count, postponement included; the test against zero keeps
    // the unsigned count from wrapping.
    if (oldState == RZSequenceState::kRunning && mpSequence != nullptr && mpSequence->mulRunning > 0)
        --mpSequence->mulRunning;

    if (state == RZSequenceState::kRefused || state == RZSequenceState::kStopped)
    {
        // Only a refusal releases the waiting element here. Stop visits the postponed chain
        // itself, and Postpone moves the chain away before it stops its holder.
        if (state == RZSequenceState::kRefused)
            StartPostponedSequenceElement();
        morders.Destroy();
        if (mpOwner != nullptr)
            mpOwner->SendCondolationCard(this);
        // Flag 2 passes the state to the very next element and so on down the chain, until one
        // already has it. Flag 2 is tested first and wins over flag 1; with neither, the followers
        // are left alone.
        if ((uwFlags & 2) != 0)
        {
            if (mpNextElement != nullptr)
                mpNextElement->SetState(state, 2);
        }
        else if ((uwFlags & 1) != 0)
        {
            // Flag 1 spares the rest of this step. With steps 1, 1, 2, 3 and the first element
            // refused, the second keeps its state, while steps 2 and 3 are refused through flag 2.
            RZSequenceElement* pLater = mpNextElement;
            while (pLater != nullptr && pLater->mulStep == mulStep)
                pLater = pLater->mpNextElement;
            if (pLater != nullptr)
                pLater->SetState(state, 2);
        }
        return;
    }
    // Refused or stopped elements that are set to done later report nothing. The sequence hears of
    // the end before the waiting element is registered, so a next step may be started first.
    if (state == RZSequenceState::kDone &&
        (oldState == RZSequenceState::kRunning || oldState == RZSequenceState::kNew ||
         oldState == RZSequenceState::kPostponed))
    {
        if (mpOwner != nullptr)
            mpOwner->SendCondolationCard(this);
        if (mpSequence != nullptr)
            mpSequence->Ready(this);
        StartPostponedSequenceElement();
    }
}

void RZSequenceElement::Stop(RZpriority priority)
{
    // The class is settled once and kept. An owner that is no actor gives 8, and an answer of 10
    // is stored as 8, so Stop(9) spares such an element (8 < 9) while Stop(8) does not.
    if (mulPriority == kulPriorityUndetermined)
    {
        RZElementActor* pActor = RZElementActor::AsActor(mpOwner);
        const RZpriority determined = pActor != nullptr ? pActor->DeterminePriority(this) : 8;
        mulPriority = determined == 10 ? 8 : determined;
    }
    // A lower number is the stronger class: an element of class 3 survives Stop(5) and only passes
    // the request on to its followers.
    if (mulPriority < priority)
    {
        if (mpNextElement != nullptr)
        {
            mpNextElement->Stop(priority);
            if (mpNextElement->mulState == RZSequenceState::kStopped)
                mpNextElement = nullptr;
        }
    }
    else if (mulState == RZSequenceState::kRunning && mulKind == RZSequenceElementKind::kMovement)
    {
        // The owner finishes the move with a stop animation; what follows is
        // stopped.
        if (mpNextElement != nullptr)
            mpNextElement->SetState(RZSequenceState::kStopped, 1);
    }
    else
        SetState(RZSequenceState::kStopped, 1);
    // The waiting chain is asked whatever became of this element, each one judged by its own
    // class.
    if (mpPostponedElement != nullptr)
    {
        mpPostponedElement->Stop(priority);
        if (mpPostponedElement->mulState == RZSequenceState::kStopped)
            mpPostponedElement = nullptr;
    }
}

// Gives this element itself when nothing waits behind it, never nullptr. The chain must not loop,
// or the walk would not end.
RZSequenceElement* RZSequenceElement::LastOfPostponedChain()
{
    RZSequenceElement* pLast = this;
    while (pLast->mpPostponedElement != nullptr)
        pLast = pLast->mpPostponedElement;
    return pLast;
}

// Finds this element's place in the chain waiting behind pCurrent. Suppose A then B wait there, A
// answers kPostpone and B kInterrupt: B is postponed behind this element, which takes B's place,
// giving pCurrent, A, this, B, provided neither of the two has already acted.
void RZSequenceElement::Postpone(RZSequenceElement* pCurrent)
{
    RZElementActor* pActor = RZElementActor::AsActor(mpOwner);
    // The place is the postponed link of pBefore; w is the element there.
    RZSequenceElement* pBefore = pCurrent;
    RZSequenceElement* pWaiting = pCurrent->mpPostponedElement;
    uint32_t ulAnswer = RZPriorityDecision::kPostpone;
    // Each kPostpone answer moves the place one further back. If all answer so, or the owner is no
    // actor, pWaiting ends as nullptr and the element goes to the end.
    while (pWaiting != nullptr)
    {
        ulAnswer = pActor != nullptr ? pActor->DecidePriorities(pWaiting, this) : RZPriorityDecision::kPostpone;
        if (ulAnswer != RZPriorityDecision::kPostpone)
            break;
        pBefore = pWaiting;
        pWaiting = pWaiting->mpPostponedElement;
    }
    if (pWaiting != nullptr)
    {
        if (ulAnswer == RZPriorityDecision::kDrop)
        {
            // The chain is moved before the refusal, because refusing this element would start the
            // first one waiting behind it.
            pWaiting->TakeOverPostponedSequenceElementFrom(this);
            SetState(RZSequenceState::kRefused, 1);
            return;
        }
        if (ulAnswer == RZPriorityDecision::kInterrupt)
            pWaiting->Postpone(this);
        else
        {
            // Taken over before the stop: a stopped element does not start its chain, so what
            // waits behind pWaiting would be left hanging there.
            TakeOverPostponedSequenceElementFrom(pWaiting);
            pWaiting->SetState(RZSequenceState::kStopped, 1);
        }
    }
    const RZOrder* pLast = GetLastOrder();
    if (pLast != nullptr && mulCommand != 35 && pLast->mbActionDone)
    {
        // It has already acted: waiting would play it twice. Where it was to
        // take the waiting element's place, that place is left empty rather
        // than naming an element that moved behind it or was stopped.
        if (pWaiting != nullptr)
            pBefore->mpPostponedElement = nullptr;
        morders.Destroy();
        // Done rather than refused, so the sequence counts it down and whatever now waits behind
        // it is started.
        SetState(RZSequenceState::kDone, 1);
        return;
    }
    pBefore->mpPostponedElement = this;
    // The orders are given up, not the command: Go accepts a postponed element and instructs the
    // owner again.
    morders.Destroy();
    // Postponing does not call Ready, so the sequence still counts this element as pending and its
    // next step waits for it.
    SetState(RZSequenceState::kPostponed, 0);
}

void RZSequenceElement::TakeOverPostponedSequenceElementFrom(RZSequenceElement* pOther)
{
    if (pOther->mpPostponedElement == nullptr)
        return;
    // The other chain goes behind the own one: this with A, and pOther with B and C, become this,
    // A, B, C, and pOther keeps nothing.
    LastOfPostponedChain()->mpPostponedElement = pOther->mpPostponedElement;
    pOther->mpPostponedElement = nullptr;
}

void RZSequenceElement::StartPostponedSequenceElement()
{
    RZSequenceElement* pWaiting = mpPostponedElement;
    if (pWaiting == nullptr)
        return;
    // Cleared first, so the waiting element is registered once. Only the first one is started; the
    // others still hang behind it and follow when it ends.
    mpPostponedElement = nullptr;
    if (RZSequenceManager::mpInstance != nullptr)
        RZSequenceManager::mpInstance->RegisterSequenceElementToGo(pWaiting);
}

// ---- Re-planning ---------------------------------------------------------------

void RZSequenceElement::Make(bool bRun, bool bCrouch)
{
    // Command 46 falls back to 0 unless crouching is asked for; bRun is only passed on here.
    if (!bCrouch && mulCommand == 46)
        mulCommand = 0;
    // The change ends at the first element of another owner, even if elements of this owner come
    // after it.
    if (mpNextElement != nullptr && mpNextElement->mpOwner == mpOwner)
        mpNextElement->Make(bRun, bCrouch);
    if (mpPostponedElement != nullptr && mpPostponedElement->mpOwner == mpOwner)
        mpPostponedElement->Make(bRun, bCrouch);
}

void RZSequenceElement::SetActionRecursive(RZanimation animation)
{
    // Changes nothing on this element itself; it only carries the call along to overrides in
    // elements of the same owner.
    if (mpNextElement != nullptr && mpNextElement->mpOwner == mpOwner)
        mpNextElement->SetActionRecursive(animation);
    if (mpPostponedElement != nullptr && mpPostponedElement->mpOwner == mpOwner)
        mpPostponedElement->SetActionRecursive(animation);
}

// ---- Orders ----------------------------------------------------------------------

void RZSequenceElement::InsertOrder(RZOrder* pOrder, uint32_t ulIndex)
{
    // 600 is the code of an order nobody filled in: no execution plays it.
    if (pOrder->mulAnimation == 600)
    {
        // Ownership passed with the call, so the caller must not touch the order afterwards.
        delete pOrder;
        return;
    }
    pOrder->mpSequenceElement = this;
    // An index past the end appends: with three orders, index 5 makes the new one the fourth.
    if (ulIndex >= morders.GetSize())
        morders.InsertLast(pOrder);
    else
        morders.Insert(pOrder, static_cast<int32_t>(ulIndex));
}

// Kept out of the header because the conversion to the sprite's base class needs the full
// RZElement type.
RZSpriteElement* RZSequenceElement::GetOwner() const { return mpOwner; }

RZSpriteOrder* RZSequenceElement::GetOrder(uint32_t ulIndex) const
{
    return ulIndex < morders.GetSize() ? morders.Get(static_cast<int32_t>(ulIndex)) : nullptr;
}

void RZSequenceElement::InsertOrder(RZSpriteOrder* pOrder, uint32_t ulIndex)
{
    // Only our own orders' copies come back through the sprites.
    RZOrder* pOwnOrder = dynamic_cast<RZOrder*>(pOrder);
    // An order of another class is freed, as the caller has given it up; a null pointer also ends
    // here, where the delete does nothing.
    if (pOwnOrder == nullptr)
    {
        delete pOrder;
        return;
    }
    // The RZOrder pointer selects the other overload, which sets the back link; passing pOrder
    // would call this method again.
    InsertOrder(pOwnOrder, ulIndex);
}

// The current order stays in place, so a pointer from GetCurrentOrder remains good.
void RZSequenceElement::DeleteOrdersAfterFirst()
{
    while (morders.GetSize() > 1)
        morders.DeleteLast();
}

// Deletes the current order, so pointers to it must be dropped first, and gives the next one, or
// nullptr when none is left. Three orders with two transition orders become two with one.
RZOrder* RZSequenceElement::Proceed()
{
    if (morders.GetSize() == 0)
        return nullptr;
    morders.DeleteFirst();
    if (mulTransitionOrders > 0)
        --mulTransitionOrders;
    return GetCurrentOrder();
}

// Decided by the command code alone, whereas Stop goes by mulKind.
bool RZSequenceElement::IsPartOfMovement() const
{
    switch (mulCommand)
    {
    case 2:
    case 32:
    case 33:
    case 35:
    case 42:
    case 100:
        return true;
    default:
        return false;
    }
}

// ---- Persistence -----------------------------------------------------------------

bool RZSequenceElement::Serialize(KWFile& file, bool bLinked)
{
    if (!Toolbox::ValidateStream(file, "RZSequenceElement::Serialize"))
        return false;
    // The order of these fields is the file format for both directions. The kind is not among
    // them: the sequence writes it ahead of the element.
    if (!Value(file, mulCommand) || !Value(file, mulState) || !Value(file, mulStep) || !Value(file, mulPriority) ||
        !Value(file, mulID) || !Value(file, mulPlannedPosture) || !Value(file, mulPlannedActionState) ||
        !Value(file, mubDeletionMark) || !Value(file, mubQuickActionCopy) || !RZSerializeElementPointer(file, mpOwner))
        return false;

    uint32_t ulCount = morders.GetSize();
    if (!Value(file, ulCount))
        return false;
    if (file.IsWriting())
    {
        for (int32_t sl = 0; sl < morders.Size(); ++sl)
            if (!morders[sl]->Serialize(file, this))
                return false;
    }
    else
    {
        morders.Destroy();
        // An order takes at least 45 bytes, so 90 remaining bytes admit 2 orders; a larger count
        // is refused before any is allocated.
        if (ulCount > (file.GetSize() - file.GetPosition()) / kulOrderBytes)
            return rz_save::Refuse("more orders than the file holds");
        for (uint32_t ul = 0; ul < ulCount; ++ul)
        {
            auto* pOrder = new RZOrder;
            // In the list before it is read, so that a failed read leaves the order owned.
            morders.InsertLast(pOrder);
            if (!pOrder->Serialize(file, this))
                return false;
        }
    }

    if (!bLinked)
    {
        // Nothing was stored for the links, so they are emptied; the owning sequence then sets the
        // next links and mpSequence itself.
        if (file.IsReading())
        {
            mpNextElement = nullptr;
            mpPostponedElement = nullptr;
        }
        return true;
    }
    // The three links follow in this order in the stream, and the first failure ends the section.
    return Deferred(file, &mpNextElement) && Deferred(file, &mpPostponedElement) && Deferred(file, &mpSequence);
}

bool RZSequenceElement::SerializeStaticStuff(KWFile& file)
{
    // Restores the counter so that elements created after loading continue the saved numbering.
    return Toolbox::ValidateStream(file, "RZSequenceElement::SerializeStaticStuff") && Value(file, mulNextID);
}

// ---- Interaction -----------------------------------------------------------------

RZSequenceElementInteraction::RZSequenceElementInteraction(uint32_t ulStep, RZcommand command, RZElement* pOwner,
                                                           RZElement* pSecond)
    : RZSequenceElement(ulStep, command, pOwner), mpSecondElement(pSecond)
{
    mulKind = RZSequenceElementKind::kInteraction;
}

RZSequenceElementInteraction::RZSequenceElementInteraction()
{
    // Needed here too, as loading does not read the kind into the element: left at kPlain, the
    // next save would write the wrong kind byte ahead of an interaction's data.
    mulKind = RZSequenceElementKind::kInteraction;
}

// Overridden to keep the class and the second element, which the base version would lose.
RZSequenceElement* RZSequenceElementInteraction::CreateCopy()
{
    auto* pCopy = new RZSequenceElementInteraction(mulStep, mulCommand, mpOwner, mpSecondElement);
    pCopy->Copy(this);
    return pCopy;
}

bool RZSequenceElementInteraction::Serialize(KWFile& file, bool bLinked)
{
    // What the reads answered: reading on after a failure would read the
    // rest of the save misaligned.
    return RZSequenceElement::Serialize(file, bLinked) && RZSerializeElementPointer(file, mpSecondElement);
}
