// The owner of the mission's sequences, a member of the world engine: it
// launches queued elements each tick, removes finished sequences, and saves
// and restores the sequences with the pointers other objects hold into
// them.
#pragma once

#include <cstdint>
#include <algorithm>
#include <utility>
#include <vector>

#include "KWArray.h"
#include "KWList.h"
#include "RZSequenceElement.h"

class KWFile;
class RZElement;
class RZElementActor;
class RZOrder;
class RZSequence;

// Objects of a load by id: the first of an id in load order wins, as a
// search from the front would find it. One sorted array, built once.
template <typename T>
class RZIdIndex
{
public:
    void Clear() { mvec.clear(); }
    // Taken up front: an array grown among the freed objects of the world a
    // load replaced costs the allocator dearly.
    void Reserve(size_t ulCount) { mvec.reserve(ulCount); }
    void Add(uint32_t ulID, T* p) { mvec.emplace_back(ulID, p); }
    void Sort()
    {
        std::stable_sort(mvec.begin(), mvec.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    }
    T* Find(uint32_t ulID) const
    {
        auto it = std::lower_bound(mvec.begin(), mvec.end(), ulID,
                                   [](const auto& entry, uint32_t ul) { return entry.first < ul; });
        return it != mvec.end() && it->first == ulID ? it->second : nullptr;
    }

private:
    std::vector<std::pair<uint32_t, T*>> mvec;
};

class RZSequenceManager
{
public:
    // Launches per Hourglass: bounds one tick's work when elements keep
    // re-registering one another.
    static constexpr uint32_t kulLaunchesPerPass = 1000;

    RZSequenceManager();
    RZSequenceManager(const RZSequenceManager&) = delete;
    RZSequenceManager& operator=(const RZSequenceManager&) = delete;
    virtual ~RZSequenceManager();

    // The tag and line are carried for the callers; nothing reads them.
    RZSequence* LaunchSequence(const char* pszTag, uint16_t uwLine, RZSequence* pSequence);
    RZSequence* LaunchSequenceElement(const char* pszTag, uint16_t uwLine, RZSequenceElement* pElement);
    void RegisterSequenceElementToGo(RZSequenceElement* pElement);
    void Hourglass();
    void FridayEveningCleanUp();
    void StopNotYetLaunchedSequenceElements(RZElementActor* pActor, RZpriority priority);
    bool SequenceElementIsAboutToBeLaunched(RZElementActor* pActor, RZcommand command) const;
    // Every queued element of that owner leaves the queue: the world calls
    // it for an element its tick removes.
    void RemoveQueuedElementsOf(RZElement* pOwner);

    bool Exists(const RZSequence* pSequence) const;
    // Compares pointers only: the pointer asked about may be stale.
    bool Exists(const RZSequenceElement* pElement) const;

    bool PreSerializePointer(KWFile& file, RZSequence** ppSequence);
    bool PreSerializePointer(KWFile& file, RZOrder** ppOrder);
    bool PreSerializePointer(KWFile& file, RZSequenceElement** ppElement, bool bUnused = false);
    bool SerializeSequenceElementPointer(KWFile& file, RZSequenceElement** ppElement);

    bool Serialize(KWFile& file);
    bool SetAllPreSerializedPointers();

    // Not owned: each order belongs to its sequence element.
    void RegisterLoadedOrder(RZOrder* pOrder)
    {
        mlistLoadedOrders.InsertLast(pOrder);
        mbRelink = true;
    }

    // ---- State (the fields, in their order) --------------------------------
    KWListAutoDelete<RZSequence*> mlistSequences;
    KWList<RZSequenceElement*> mlistToBeLaunched;
    // The pending places of a load, in the order they were read: arrays,
    // walked once by the relinking.
    KWArray<RZOrder**> mlistPendingOrderSlots;
    KWArray<uint32_t> mlistPendingOrderIDs;
    KWArray<RZSequenceElement**> mlistPendingElementSlots;
    KWArray<uint32_t> mlistPendingElementIDs;
    KWArray<RZSequence**> mlistPendingSequenceSlots;
    KWArray<uint32_t> mlistPendingSequenceIDs;
    KWList<RZOrder*> mlistLoadedOrders;
    bool mbRelink = false;

    static RZSequenceManager* mpInstance;

private:
    bool SerializeSections(KWFile& file);
    void ForgetPendingPointers();
    // The loaded elements by id, first in load order: built once per load.
    void BuildElementMap();
    RZIdIndex<RZSequenceElement> mElementIndex;
    bool mbElementMapValid = false;
};
