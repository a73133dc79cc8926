#include "RZSequenceManager.h"

#include <algorithm>
#include <unordered_set>
#include <vector>

#include "KWError.h"
#include "KWFile.h"
#include "RZElementActor.h"
#include "RZOrder.h"
#include "RZSaveField.h"
#include "RZSequence.h"
#include "Toolbox.h"

namespace
{
constexpr uint32_t kulNone = 0xFFFFFFFF;

using rz_save::Value;

// The least a sequence takes in a save: tag, a byte, five words.
constexpr uint32_t kulSequenceBytes = 16 + 1 + 20 + 4;

const char* const kpszUnknownElement = "GENERALMOBILMACHUNG ! Trying to serialize an unknown sequence element !";

// A place for a pointer that the relinking fills in: null until then, so
// nothing reads the object it named before the load. Reading never looks at
// what the slot held: it may name an object the load freed.
template <typename T>
bool Deferred(KWFile& file, T** ppSlot, uint32_t ulID, KWArray<T**>& slots, KWArray<uint32_t>& ids)
{
    if (!Value(file, ulID))
        return false;
    if (file.IsWriting())
        return true;
    *ppSlot = nullptr;
    if (ulID != kulNone)
    {
        slots.InsertLast(ppSlot);
        ids.InsertLast(ulID);
    }
    return true;
}

// The chain from pHead runs into a loop: the link back to the first
// element of the loop that the walk meets again is cut.
void CutPostponedLoop(RZSequenceElement* pHead)
{
    std::unordered_set<RZSequenceElement*> setSeen;
    for (RZSequenceElement* p = pHead; p->mpPostponedElement != nullptr; p = p->mpPostponedElement)
    {
        setSeen.insert(p);
        if (setSeen.count(p->mpPostponedElement) != 0)
        {
            p->mpPostponedElement = nullptr;
            return;
        }
    }
}

template <typename T>
void Relink(KWArray<T**>& slots, KWArray<uint32_t>& ids, const RZIdIndex<T>& index, const char* pszFormat)
{
    for (int32_t sl = 0; sl < slots.Size(); ++sl)
    {
        T* p = index.Find(ids[sl]);
        *slots[sl] = p;
        if (p == nullptr)
            KWError(false, __FILE__, __LINE__, pszFormat, static_cast<int32_t>(ids[sl]));
    }
    slots.Clear();
    ids.Clear();
}
}  // namespace

RZSequenceManager::RZSequenceManager() { mpInstance = this; }

RZSequenceManager::~RZSequenceManager()
{
    mlistToBeLaunched.Clear();
    mlistSequences.Destroy();
    if (mpInstance == this)
        mpInstance = nullptr;
}

// ---- Launching -------------------------------------------------------------------

RZSequence* RZSequenceManager::LaunchSequence(const char*, uint16_t, RZSequence* pSequence)
{
    mbElementMapValid = false;
    mlistSequences.InsertLast(pSequence);
    pSequence->Launch();
    return pSequence;
}

RZSequence* RZSequenceManager::LaunchSequenceElement(const char* pszTag, uint16_t uwLine, RZSequenceElement* pElement)
{
    auto* pSequence = new RZSequence;
    pElement->mulStep = 1;
    pElement->AppendToSequence(pSequence);
    return LaunchSequence(pszTag, uwLine, pSequence);
}

void RZSequenceManager::RegisterSequenceElementToGo(RZSequenceElement* pElement)
{
    if (!pElement->ExecutedImmediately())
        mlistToBeLaunched.InsertLast(pElement);
}

void RZSequenceManager::Hourglass()
{
    // What Go registers joins the back and goes in this pass while the limit
    // allows.
    for (uint32_t ul = 0; ul < kulLaunchesPerPass && mlistToBeLaunched.GetSize() > 0; ++ul)
    {
        RZSequenceElement* pElement = mlistToBeLaunched.GetFirst();
        mlistToBeLaunched.DeleteFirst();
        pElement->Go();
    }
}

void RZSequenceManager::FridayEveningCleanUp()
{
    mbElementMapValid = false;
    // One pass, each finished sequence deleted while it is at hand; the
    // addresses of its elements are kept to be compared, never read.
    std::vector<RZSequenceElement*> vecGone;
    // Room for the usual three elements each, taken before anything is
    // freed: growing it among the freed elements costs the allocator dearly.
    vecGone.reserve(static_cast<size_t>(mlistSequences.Size()) * 3);
    // The kept sequences stay where they are; only the finished ones' places go.
    mlistSequences.DeleteIf([&vecGone](RZSequence* pSequence) {
        if (!pSequence->IsToBeDeleted())
            return false;
        for (int32_t slElement = 0; slElement < pSequence->mlistElements.Size(); ++slElement)
            vecGone.push_back(pSequence->mlistElements[slElement]);
        delete pSequence;
        return true;
    });
    if (vecGone.empty())
        return;

    // An element stopped or refused while queued lets its sequence finish
    // with the queue still naming it; a postponed link can name an element
    // of a finished sequence (a stop that reached it through its own
    // sequence, or a damaged save). Both let go of the deleted elements.
    // The few pointers asked about are sorted, not the many deleted ones.
    std::vector<RZSequenceElement*> vecAsked;
    for (int32_t sl = 0; sl < mlistToBeLaunched.Size(); ++sl)
        vecAsked.push_back(mlistToBeLaunched[sl]);
    for (int32_t sl = 0; sl < mlistSequences.Size(); ++sl)
    {
        RZSequence* pSequence = mlistSequences[sl];
        for (int32_t slElement = 0; slElement < pSequence->mlistElements.Size(); ++slElement)
        {
            RZSequenceElement* pElement = pSequence->mlistElements[slElement];
            if (pElement->mpPostponedElement != nullptr)
                vecAsked.push_back(pElement->mpPostponedElement);
            if (pElement->mpNextElement != nullptr)
                vecAsked.push_back(pElement->mpNextElement);
        }
    }
    if (vecAsked.empty())
        return;
    std::sort(vecAsked.begin(), vecAsked.end());
    vecAsked.erase(std::unique(vecAsked.begin(), vecAsked.end()), vecAsked.end());
    std::vector<uint8_t> vecAskedGone(vecAsked.size(), 0);
    for (RZSequenceElement* p : vecGone)
    {
        auto it = std::lower_bound(vecAsked.begin(), vecAsked.end(), p);
        if (it != vecAsked.end() && *it == p)
            vecAskedGone[static_cast<size_t>(it - vecAsked.begin())] = 1;
    }
    auto gone = [&](RZSequenceElement* p) {
        auto it = std::lower_bound(vecAsked.begin(), vecAsked.end(), p);
        return it != vecAsked.end() && *it == p && vecAskedGone[static_cast<size_t>(it - vecAsked.begin())] != 0;
    };
    KWList<RZSequenceElement*> listQueued;
    while (mlistToBeLaunched.GetSize() > 0)
    {
        RZSequenceElement* pElement = mlistToBeLaunched.GetFirst();
        mlistToBeLaunched.DeleteFirst();
        if (!gone(pElement))
            listQueued.InsertLast(pElement);
    }
    mlistToBeLaunched = listQueued;
    for (int32_t sl = 0; sl < mlistSequences.Size(); ++sl)
    {
        RZSequence* pSequence = mlistSequences[sl];
        for (int32_t slElement = 0; slElement < pSequence->mlistElements.Size(); ++slElement)
        {
            RZSequenceElement* pElement = pSequence->mlistElements[slElement];
            if (pElement->mpPostponedElement != nullptr && gone(pElement->mpPostponedElement))
                pElement->mpPostponedElement = nullptr;
            if (pElement->mpNextElement != nullptr && gone(pElement->mpNextElement))
                pElement->mpNextElement = nullptr;
        }
    }
}

void RZSequenceManager::StopNotYetLaunchedSequenceElements(RZElementActor* pActor, RZpriority priority)
{
    // Stop may register further elements at the back; those are looked at
    // too, as the queue is walked to its end.
    KWList<RZSequenceElement*> listKept;
    while (mlistToBeLaunched.GetSize() > 0)
    {
        RZSequenceElement* pElement = mlistToBeLaunched.GetFirst();
        mlistToBeLaunched.DeleteFirst();
        if (pElement->mpOwner == pActor && pActor != nullptr)
        {
            pElement->Stop(priority);
            if (pElement->mulState == RZSequenceState::kStopped)
                continue;
        }
        listKept.InsertLast(pElement);
    }
    mlistToBeLaunched = listKept;
}

bool RZSequenceManager::SequenceElementIsAboutToBeLaunched(RZElementActor* pActor, RZcommand command) const
{
    for (int32_t sl = 0; sl < mlistToBeLaunched.Size(); ++sl)
    {
        const RZSequenceElement* pElement = mlistToBeLaunched.Get(sl);
        if (pElement->mpOwner == pActor && (command == 0 || pElement->mulCommand == command))
            return true;
    }
    return false;
}

void RZSequenceManager::RemoveQueuedElementsOf(RZElement* pOwner)
{
    KWList<RZSequenceElement*> listKept;
    while (mlistToBeLaunched.GetSize() > 0)
    {
        RZSequenceElement* pElement = mlistToBeLaunched.GetFirst();
        mlistToBeLaunched.DeleteFirst();
        if (pElement->mpOwner != pOwner)
            listKept.InsertLast(pElement);
    }
    mlistToBeLaunched = listKept;
}

bool RZSequenceManager::Exists(const RZSequence* pSequence) const
{
    return mlistSequences.Find(const_cast<RZSequence*>(pSequence), true) >= 0;
}

bool RZSequenceManager::Exists(const RZSequenceElement* pElement) const
{
    if (pElement == nullptr)
        return false;
    for (int32_t sl = 0; sl < mlistSequences.Size(); ++sl)
    {
        const RZSequence* pSequence = mlistSequences.Get(sl);
        for (int32_t slElement = 0; slElement < pSequence->mlistElements.Size(); ++slElement)
            if (pSequence->mlistElements.Get(slElement) == pElement)
                return true;
    }
    return false;
}

// ---- Pointers in saves -----------------------------------------------------------

bool RZSequenceManager::PreSerializePointer(KWFile& file, RZSequence** ppSequence)
{
    const uint32_t ulID = file.IsWriting() && *ppSequence != nullptr ? (*ppSequence)->mulID : kulNone;
    return Deferred(file, ppSequence, ulID, mlistPendingSequenceSlots, mlistPendingSequenceIDs);
}

bool RZSequenceManager::PreSerializePointer(KWFile& file, RZOrder** ppOrder)
{
    const uint32_t ulID = file.IsWriting() && *ppOrder != nullptr ? (*ppOrder)->mulID : kulNone;
    return Deferred(file, ppOrder, ulID, mlistPendingOrderSlots, mlistPendingOrderIDs);
}

bool RZSequenceManager::PreSerializePointer(KWFile& file, RZSequenceElement** ppElement, bool)
{
    const uint32_t ulID = file.IsWriting() && *ppElement != nullptr ? (*ppElement)->mulID : kulNone;
    return Deferred(file, ppElement, ulID, mlistPendingElementSlots, mlistPendingElementIDs);
}

void RZSequenceManager::BuildElementMap()
{
    mElementIndex.Clear();
    size_t ulElements = 0;
    for (int32_t sl = 0; sl < mlistSequences.Size(); ++sl)
        ulElements += mlistSequences[sl]->mlistElements.GetSize();
    mElementIndex.Reserve(ulElements);
    for (int32_t sl = 0; sl < mlistSequences.Size(); ++sl)
    {
        RZSequence* pSequence = mlistSequences[sl];
        for (int32_t slElement = 0; slElement < pSequence->mlistElements.Size(); ++slElement)
        {
            RZSequenceElement* pElement = pSequence->mlistElements[slElement];
            mElementIndex.Add(pElement->mulID, pElement);
        }
    }
    mElementIndex.Sort();
    mbElementMapValid = true;
}

bool RZSequenceManager::SerializeSequenceElementPointer(KWFile& file, RZSequenceElement** ppElement)
{
    uint32_t ulID = kulNone;
    if (file.IsWriting())
    {
        // Found by address: a stale pointer is never read.
        if (*ppElement != nullptr)
        {
            if (!Exists(*ppElement))
                KWError(true, __FILE__, __LINE__, "%s", kpszUnknownElement);
            ulID = (*ppElement)->mulID;
        }
        return Value(file, ulID);
    }
    if (!Value(file, ulID))
        return false;
    *ppElement = nullptr;
    if (ulID == kulNone)
        return true;
    if (!mbElementMapValid)
        BuildElementMap();
    *ppElement = mElementIndex.Find(ulID);
    if (*ppElement == nullptr)
        KWError(true, __FILE__, __LINE__, "%s", kpszUnknownElement);
    return true;
}

// ---- Save and load -----------------------------------------------------------------

bool RZSequenceManager::Serialize(KWFile& file)
{
    if (SerializeSections(file))
        return true;
    // A failed load is given up: the slots it queued lie in sequences the
    // next load deletes, and relinking them would write into freed memory.
    if (file.IsReading())
        ForgetPendingPointers();
    return false;
}

void RZSequenceManager::ForgetPendingPointers()
{
    mlistPendingOrderSlots.Clear();
    mlistPendingOrderIDs.Clear();
    mlistPendingElementSlots.Clear();
    mlistPendingElementIDs.Clear();
    mlistPendingSequenceSlots.Clear();
    mlistPendingSequenceIDs.Clear();
}

bool RZSequenceManager::SerializeSections(KWFile& file)
{
    mbElementMapValid = false;
    if (!Toolbox::ValidateStream(file, "RZSequenceManager") || !RZOrder::SerializeStaticStuff(file) ||
        !RZSequence::SerializeStaticStuff(file) || !RZSequenceElement::SerializeStaticStuff(file))
        return false;

    uint32_t ulCount = mlistSequences.GetSize();
    if (file.IsReading())
    {
        mlistToBeLaunched.Clear();
        mlistSequences.Destroy();
    }
    if (!Value(file, ulCount))
        return false;
    if (file.IsReading())
    {
        if (ulCount > (file.GetSize() - file.GetPosition()) / kulSequenceBytes)
            return rz_save::Refuse("more sequences than the file holds");
        for (uint32_t ul = 0; ul < ulCount; ++ul)
        {
            auto* pSequence = new RZSequence;
            mlistSequences.InsertLast(pSequence);
            if (!pSequence->Serialize(file, true))
                return false;
        }
    }
    else
        for (int32_t sl = 0; sl < mlistSequences.Size(); ++sl)
            if (!mlistSequences[sl]->Serialize(file, true))
                return false;

    uint32_t ulQueued = mlistToBeLaunched.GetSize();
    if (!Value(file, ulQueued))
        return false;
    if (file.IsWriting())
    {
        for (int32_t sl = 0; sl < mlistToBeLaunched.Size(); ++sl)
        {
            RZSequenceElement* pElement = mlistToBeLaunched[sl];
            if (!SerializeSequenceElementPointer(file, &pElement))
                return false;
        }
        return true;
    }
    mlistToBeLaunched.Clear();
    if (ulQueued > (file.GetSize() - file.GetPosition()) / 4)
        return rz_save::Refuse("more queued elements than the file holds");
    for (uint32_t ul = 0; ul < ulQueued; ++ul)
    {
        RZSequenceElement* pElement = nullptr;
        if (!SerializeSequenceElementPointer(file, &pElement))
            return false;
        // A none in the queue would be launched: it names nothing to go.
        if (pElement != nullptr)
            mlistToBeLaunched.InsertLast(pElement);
    }
    return true;
}

bool RZSequenceManager::SetAllPreSerializedPointers()
{
    // One index per kind, built once per load.
    RZIdIndex<RZOrder> orders;
    RZIdIndex<RZSequence> sequences;
    orders.Reserve(mlistLoadedOrders.GetSize());
    sequences.Reserve(mlistSequences.GetSize());
    for (int32_t sl = 0; sl < mlistSequences.Size(); ++sl)
    {
        RZSequence* pSequence = mlistSequences[sl];
        sequences.Add(pSequence->mulID, pSequence);
        for (int32_t slElement = 0; slElement < pSequence->mlistElements.Size(); ++slElement)
        {
            RZSequenceElement* pElement = pSequence->mlistElements[slElement];
            for (int32_t slOrder = 0; slOrder < pElement->morders.Size(); ++slOrder)
                orders.Add(pElement->morders[slOrder]->mulID, pElement->morders[slOrder]);
        }
    }
    orders.Sort();
    sequences.Sort();
    BuildElementMap();

    Relink(mlistPendingOrderSlots, mlistPendingOrderIDs, orders, "Unable to set pre-serialized order pointer (%d).");
    Relink(mlistPendingElementSlots, mlistPendingElementIDs, mElementIndex,
           "Unable to set pre-serialized sequence element pointer (%d).");
    Relink(mlistPendingSequenceSlots, mlistPendingSequenceIDs, sequences,
           "Unable to set pre-serialized sequence pointer (%d).");

    // The chain follows the list; the last element has none after it, and
    // every element belongs to the sequence that holds it.
    for (int32_t sl = 0; sl < mlistSequences.Size(); ++sl)
    {
        RZSequence* pSequence = mlistSequences[sl];
        const int32_t slCount = pSequence->mlistElements.Size();
        for (int32_t slElement = 0; slElement < slCount; ++slElement)
        {
            RZSequenceElement* pElement = pSequence->mlistElements[slElement];
            RZSequenceElement* pFollowing =
                slElement + 1 < slCount ? pSequence->mlistElements[slElement + 1] : nullptr;
            if (pElement->mpNextElement != pFollowing || pElement->mpSequence != pSequence)
            {
                KWError(false, __FILE__, __LINE__, "Error when loading: Sequence element linkage incorrect");
                pElement->mpNextElement = pFollowing;
                pElement->mpSequence = pSequence;
            }
        }
    }
    // A damaged save can close a postponed chain on itself; every walk along
    // it (a stop, a restart, a hand-over) would never end. The link that
    // closes the loop is cut.
    for (int32_t sl = 0; sl < mlistSequences.Size(); ++sl)
    {
        RZSequence* pSequence = mlistSequences[sl];
        for (int32_t slElement = 0; slElement < pSequence->mlistElements.Size(); ++slElement)
        {
            RZSequenceElement* pSlow = pSequence->mlistElements[slElement];
            RZSequenceElement* pFast = pSlow;
            while (pFast != nullptr && pFast->mpPostponedElement != nullptr)
            {
                pSlow = pSlow->mpPostponedElement;
                pFast = pFast->mpPostponedElement->mpPostponedElement;
                if (pSlow == pFast)
                {
                    KWError(false, __FILE__, __LINE__, "Error when loading: Sequence element linkage incorrect");
                    CutPostponedLoop(pSequence->mlistElements[slElement]);
                    break;
                }
            }
        }
    }
    mlistLoadedOrders.Clear();
    mbRelink = false;
    mElementIndex.Clear();
    mbElementMapValid = false;
    return true;
}
