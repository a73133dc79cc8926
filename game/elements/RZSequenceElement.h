// One command for one element of the world, and the links that carry a
// sequence forward: the next element of its sequence, the chain of elements
// postponed behind it, its state and its priority class. The end of an
// element tells its sequence, its owner and the first element waiting
// behind it.
#pragma once

#include <cstdint>

#include "KWList.h"
#include "RZOrder.h"
#include "RZSprite.h"
#include "RZSpriteSequenceElement.h"

class KWFile;
class RZElement;
class RZSequence;

using RZcommand = uint32_t;
using RZsequenceState = uint32_t;
using RZpriority = uint32_t;
using RZactionState = uint32_t;

// Sequence-element states.
namespace RZSequenceState
{
inline constexpr RZsequenceState kDone = 0;
inline constexpr RZsequenceState kRunning = 2;
inline constexpr RZsequenceState kNew = 3;
inline constexpr RZsequenceState kPostponed = 4;
inline constexpr RZsequenceState kRefused = 5;
inline constexpr RZsequenceState kStopped = 6;
}  // namespace RZSequenceState

// The class byte a sequence writes ahead of each element.
namespace RZSequenceElementKind
{
inline constexpr uint32_t kPlain = 0;
inline constexpr uint32_t kDamage = 1;
inline constexpr uint32_t kGeneric = 2;
inline constexpr uint32_t kInteraction = 3;
inline constexpr uint32_t kMovement = 4;
}  // namespace RZSequenceElementKind

// A priority class not yet decided by the owner.
inline constexpr RZpriority kulPriorityUndetermined = 11;

class RZSequenceElement : public RZSpriteSequenceElement
{
public:
    RZSequenceElement(uint32_t ulStep, RZcommand command, RZElement* pOwner);
    // For loading: takes no id, the stream supplies it.
    RZSequenceElement();
    RZSequenceElement(const RZSequenceElement&) = delete;
    RZSequenceElement& operator=(const RZSequenceElement&) = delete;
    ~RZSequenceElement() override;

    virtual RZSequenceElement* CreateCopy();
    virtual bool Serialize(KWFile& file, bool bLinked);
    virtual void SetState(RZsequenceState state, uint16_t uwFlags);
    virtual void Stop(RZpriority priority);
    virtual void Make(bool bRun, bool bCrouch);
    virtual void SetActionRecursive(RZanimation animation);
    virtual float GetSpeed() { return 1.0f; }

    void Copy(const RZSequenceElement* pOther);
    void AppendToSequence(RZSequence* pSequence);
    void Go();
    bool ExecutedImmediately();
    void Postpone(RZSequenceElement* pCurrent);
    void TakeOverPostponedSequenceElementFrom(RZSequenceElement* pOther);
    void StartPostponedSequenceElement();

    void InsertOrder(RZOrder* pOrder, uint32_t ulIndex);
    void InsertOrderAsLast(RZOrder* pOrder) { InsertOrder(pOrder, morders.GetSize()); }
    RZOrder* GetCurrentOrder() const { return morders.GetSize() > 0 ? morders.GetFirst() : nullptr; }
    RZOrder* GetNextOrder() const { return morders.GetSize() > 1 ? morders.Get(1) : nullptr; }
    RZOrder* GetLastOrder() const { return morders.GetSize() > 0 ? morders.GetLast() : nullptr; }
    RZOrder* Proceed();

    // What a sprite's motion reads and changes.
    uint32_t GetKind() const override { return mulKind; }
    uint32_t GetMovementFlags() const override { return 0; }
    RZSpriteElement* GetOwner() const override;
    uint32_t GetOrderCount() const override { return morders.GetSize(); }
    RZSpriteOrder* GetOrder(uint32_t ulIndex) const override;
    void InsertOrder(RZSpriteOrder* pOrder, uint32_t ulIndex) override;
    void DeleteOrdersAfterFirst() override;
    bool CanInterruptNow() const { return true; }
    bool IsPartOfMovement() const;

    static bool SerializeStaticStuff(KWFile& file);

    // ---- State (the fields, in their order) --------------------------------
    uint32_t mulKind = RZSequenceElementKind::kPlain;
    uint32_t mulID = 0;
    uint8_t mubDeletionMark = 0;  // saved and loaded, read by nothing else
    RZcommand mulCommand = 0;
    uint32_t mulStep = 0;
    KWListAutoDelete<RZOrder*> morders;
    RZposture mulPlannedPosture = 0;
    RZactionState mulPlannedActionState = 0;
    uint32_t mulTransitionOrders = 0;
    RZElement* mpOwner = nullptr;
    RZSequenceElement* mpNextElement = nullptr;
    RZSequenceElement* mpPostponedElement = nullptr;
    RZSequence* mpSequence = nullptr;
    RZsequenceState mulState = RZSequenceState::kNew;
    RZpriority mulPriority = kulPriorityUndetermined;
    uint8_t mubQuickActionCopy = 0;  // saved and loaded, read by nothing else

    static uint32_t mulNextID;

protected:
    // The last element of the postponed chain that hangs behind this one.
    RZSequenceElement* LastOfPostponedChain();
};

// A command that involves a second element (the object to take, the actor
// to talk to).
class RZSequenceElementInteraction : public RZSequenceElement
{
public:
    RZSequenceElementInteraction(uint32_t ulStep, RZcommand command, RZElement* pOwner, RZElement* pSecond);
    RZSequenceElementInteraction();

    RZSequenceElement* CreateCopy() override;
    bool Serialize(KWFile& file, bool bLinked) override;

    RZElement* mpSecondElement = nullptr;
};
