/*
 * Drives a sequence through its elements and writes or restores it. NextSequenceElementsGo takes
 * the next run of neighbours sharing a step number, counts it in mulPending and starts it; an
 * element that becomes done calls Ready, which counts down and starts the following run at zero.
 * mulRunning is kept by the elements' SetState, and IsToBeDeleted only reads it. Loading rebuilds
 * the list from the kind byte ahead of each element.
 */
#include "RZSequence.h"

#include "KWError.h"
#include "KWFile.h"
#include "RZSaveField.h"
#include "RZSequenceElement.h"
#include "RZSequenceElementGeneric.h"
#include "RZSequenceElementMovement.h"
#include "RZSequenceManager.h"
#include "Toolbox.h"

uint32_t RZSequence::mulNextID = 1;

namespace
{
using rz_save::Value;

// The least an element takes in a save: its kind byte, tag, seven words,
// two bytes, the owner and the order count.
constexpr uint32_t kulElementBytes = 1 + 16 + 28 + 2 + 4 + 4;

// The kind byte alone chooses the class, because the element's own section does not repeat it. An
// unlisted kind gives nullptr, so a new class needs a case here before its saves can be loaded.
// The caller owns the result.
RZSequenceElement* MakeForLoading(uint8_t ubKind)
{
    switch (ubKind)
    {
    case RZSequenceElementKind::kPlain:
        return new RZSequenceElement;
    case RZSequenceElementKind::kDamage:
        return new RZSequenceElementDamage;
    case RZSequenceElementKind::kGeneric:
        return new RZSequenceElementGeneric;
    case RZSequenceElementKind::kInteraction:
        return new RZSequenceElementInteraction;
    case RZSequenceElementKind::kMovement:
        return new RZSequenceElementMovement;
    default:
        return nullptr;
    }
}
}  // namespace

RZSequence::RZSequence() : mulID(mulNextID++) {}

// Defined here because the header only forward-declares RZSequenceElement, and destroying the
// owning list needs the full type.
RZSequence::~RZSequence() = default;

bool RZSequence::Launch()
{
    // Set even when the call then answers false for an empty or used-up list.
    mbLaunched = true;
    if (mulNextIndex >= mlistElements.GetSize())
        return false;
    NextSequenceElementsGo();
    return true;
}

void RZSequence::NextSequenceElementsGo()
{
    const uint32_t ulCount = mlistElements.GetSize();
    if (mulNextIndex >= ulCount)
        return;
    const uint32_t ulFirst = mulNextIndex;
    mulCurrentStep = mlistElements.Get(static_cast<int32_t>(ulFirst))->mulStep;
    // Only neighbours join a run: from a count of 0, steps 1, 1, 2 give a first run of two and
    // mulPending 2, while 1, 2, 1 would make three runs.
    while (mulNextIndex < ulCount && mlistElements.Get(static_cast<int32_t>(mulNextIndex))->mulStep == mulCurrentStep)
    {
        ++mulNextIndex;
        ++mulPending;
    }
    // The whole run is counted before any of it starts: an element that ends
    // at once must not start the next run under the others.
    const uint32_t ulEnd = mulNextIndex;
    // Bounded by the local ulEnd because the last element may end inside Go: the nested call then
    // moves mulNextIndex past elements it has handled itself.
    for (uint32_t ul = ulFirst; ul < ulEnd; ++ul)
    {
        RZSequenceElement* pElement = mlistElements.Get(static_cast<int32_t>(ul));
        if (pElement->mulState == RZSequenceState::kStopped)
            continue;
        if (pElement->mulPriority == 9)
            pElement->Go();
        else if (RZSequenceManager::mpInstance != nullptr)
            RZSequenceManager::mpInstance->RegisterSequenceElementToGo(pElement);
    }
}

void RZSequence::Ready(RZSequenceElement*)
{
    // An element that ends outside any run (never launched) finds nothing to
    // count down: the count must not wrap, or the sequence would never step.
    if (mulPending == 0)
        return;
    if (--mulPending == 0)
        NextSequenceElementsGo();
}

bool RZSequence::IsToBeDeleted() const
{
    if (mlistElements.GetSize() == 0)
        return true;
    if (mulRunning != 0)
        return false;
    // Done, refused and stopped elements do not hold the sequence back; a new or postponed one may
    // still start.
    for (int32_t sl = 0; sl < mlistElements.Size(); ++sl)
    {
        const RZsequenceState state = mlistElements.Get(sl)->mulState;
        if (state == RZSequenceState::kRunning || state == RZSequenceState::kNew ||
            state == RZSequenceState::kPostponed)
            return false;
    }
    return true;
}

bool RZSequence::Serialize(KWFile& file, bool bLinked)
{
    if (!Toolbox::ValidateStream(file, "RZSequence"))
        return false;
    uint8_t ubLaunched = mbLaunched ? 1 : 0;
    if (!Value(file, ubLaunched) || !Value(file, mulCurrentStep) || !Value(file, mulPending) ||
        !Value(file, mulNextIndex) || !Value(file, mulID))
        return false;
    mbLaunched = ubLaunched != 0;
    uint32_t ulCount = mlistElements.GetSize();
    if (!Value(file, ulCount))
        return false;
    if (file.IsWriting())
    {
        for (int32_t sl = 0; sl < mlistElements.Size(); ++sl)
        {
            RZSequenceElement* pElement = mlistElements[sl];
            uint8_t ubKind = static_cast<uint8_t>(pElement->mulKind);
            if (!Value(file, ubKind) || !pElement->Serialize(file, bLinked))
                return false;
        }
    }
    else
    {
        mlistElements.Destroy();
        // The count is checked before anything is allocated. An element takes at least 55 bytes,
        // so 110 remaining bytes admit 2 elements and refuse 3; dividing the remainder avoids the
        // overflow that multiplying a huge count could cause.
        if (ulCount > (file.GetSize() - file.GetPosition()) / kulElementBytes)
            return rz_save::Refuse("more sequence elements than the file holds");
        for (uint32_t ul = 0; ul < ulCount; ++ul)
        {
            uint8_t ubKind = 0;
            if (!Value(file, ubKind))
                return false;
            RZSequenceElement* pElement = MakeForLoading(ubKind);
            if (pElement == nullptr)
            {
                KWError(false, __FILE__, __LINE__, "Serialize failed reason is unknown sequence element kind %u",
                        ubKind);
                return false;
            }
            // Owned before it is read, so that a failure leaks nothing.
            mlistElements.InsertLast(pElement);
            if (!pElement->Serialize(file, bLinked))
                return false;
            pElement->mpSequence = this;
        }
        if (!bLinked)
            for (int32_t sl = 0; sl < mlistElements.Size(); ++sl)
                mlistElements[sl]->mpNextElement = sl + 1 < mlistElements.Size() ? mlistElements[sl + 1] : nullptr;
    }
    // Loading sets the elements' mulState directly, without SetState, so the running count is not
    // rebuilt on the way and has to come from the file.
    return Value(file, mulRunning);
}

bool RZSequence::SerializeStaticStuff(KWFile& file)
{
    return Toolbox::ValidateStream(file, "RZSequence::SerializeStaticStuff") && Value(file, mulNextID);
}
