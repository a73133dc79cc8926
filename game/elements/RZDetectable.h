// One entry of a human's perception lists: what it perceives and how far
// the perception has built up.
#pragma once

#include <cstdint>

class RZElement;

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
    RZdetectableType mulType = 0;
    bool mbSeen = false;
    bool mbHeard = false;            // list 0 only; not saved
    bool mbWeaponReported = false;   // set once by an NPC, never cleared
    uint16_t muwCounter = 0;         // 0..1000
    // Marks of the reports an update has yet to hand out; never saved.
    uint8_t mubPending = 0;
};
