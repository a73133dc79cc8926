// One entry of a human's perception lists: what it perceives and how far
// the perception has built up.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class RZElement;
class RZElementActorHuman;

// The list an entry belongs to: 0 hostile humans, 1 fallen NPC comrades,
// 2 objects, 3 scripted targets; list 4 never receives entries.
using RZdetectableType = uint32_t;

namespace RZDetectableKind
{
inline constexpr RZdetectableType kHostileHuman = 0;
inline constexpr RZdetectableType kFallenComrade = 1;
inline constexpr RZdetectableType kObject = 2;
inline constexpr RZdetectableType kTarget = 3;
inline constexpr uint32_t kLists = 5;
}  // namespace RZDetectableKind

struct RZDetectable
{
    // A perception counts as seen when the counter reaches this.
    static constexpr uint16_t kuwSeen = 1000;

    RZElement* mpElement = nullptr;  // not owned
    // The element as a human, kept by the perception while it is the
    // element; never saved.
    RZElementActorHuman* mpHuman = nullptr;
    RZdetectableType mulType = 0;
    bool mbSeen = false;
    bool mbHeard = false;            // list 0 only; not saved
    bool mbWeaponReported = false;   // set once by an NPC, never cleared
    uint16_t muwCounter = 0;         // 0..1000
    // Marks of the reports an update has yet to hand out; never saved.
    uint8_t mubPending = 0;
    // Given by the list on insertion, so that an entry can be found again
    // after a handler has moved the others; never saved.
    uint32_t mulKey = 0;
};

// One of a human's detectable lists. The entries lie in one block so that
// the per-tick scan of every list reads them in a row; the operations are
// spelled as the engine's index lists are. Inserting or deleting moves the
// entries behind, so no reference to an entry outlives a change of the list.
class RZDetectableList
{
public:
    uint32_t GetSize() const { return static_cast<uint32_t>(mvecEntries.size()); }
    int32_t Size() const { return static_cast<int32_t>(mvecEntries.size()); }

    const RZDetectable& Get(int32_t slIndex) const { return mvecEntries[static_cast<std::size_t>(slIndex)]; }
    RZDetectable& operator[](int32_t slIndex) { return mvecEntries[static_cast<std::size_t>(slIndex)]; }
    const RZDetectable& operator[](int32_t slIndex) const { return Get(slIndex); }
    RZDetectable& GetFirst() { return mvecEntries.front(); }
    RZDetectable& GetLast() { return mvecEntries.back(); }

    RZDetectable* begin() { return mvecEntries.data(); }
    RZDetectable* end() { return mvecEntries.data() + mvecEntries.size(); }
    const RZDetectable* begin() const { return mvecEntries.data(); }
    const RZDetectable* end() const { return mvecEntries.data() + mvecEntries.size(); }

    void InsertLast(const RZDetectable& entry) { Insert(entry, Size()); }
    void InsertFirst(const RZDetectable& entry) { Insert(entry, 0); }
    // Inserts before the entry at the index; the count appends.
    void Insert(const RZDetectable& entry, int32_t slIndex)
    {
        RZDetectable& added = *mvecEntries.insert(mvecEntries.begin() + slIndex, entry);
        added.mulKey = ++mulLastKey;
    }

    void Delete(int32_t slIndex) { mvecEntries.erase(mvecEntries.begin() + slIndex); }
    void DeleteFirst() { mvecEntries.erase(mvecEntries.begin()); }
    void DeleteLast() { mvecEntries.pop_back(); }
    void Clear() { mvecEntries.clear(); }

    // The index of the entry given the key, looked for at the hint first;
    // -1 once it is gone.
    int32_t FindKey(uint32_t ulKey, int32_t slHint) const
    {
        if (slHint >= 0 && slHint < Size() && Get(slHint).mulKey == ulKey)
            return slHint;
        for (int32_t sl = 0; sl < Size(); ++sl)
            if (Get(sl).mulKey == ulKey)
                return sl;
        return -1;
    }

private:
    std::vector<RZDetectable> mvecEntries;
    uint32_t mulLastKey = 0;
};
