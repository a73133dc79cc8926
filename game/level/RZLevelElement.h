// Port: what the level geometry asks of an element (RZElement and its actor
// kinds). The elements' base class derives from it, so every element the
// level is handed (crossings, zone occupants, authorisations) is one of these.
#pragma once

#include <cstdint>

class RZLevelPositionInterface;

class RZLevelElement
{
public:
    virtual ~RZLevelElement() = default;

    // The element type word. The level tests only: low four bits 12 for a
    // player character, low three bits 4 for a human actor, low five bits 4
    // for a civilian and 20 for a soldier.
    virtual uint32_t GetType() const = 0;
    // The position part of the element's sprite; null for an element without one.
    virtual RZLevelPositionInterface* GetPositionInterface() = 0;

    bool IsPlayerCharacter() const { return (GetType() & 0xF) == 12; }
    bool IsHuman() const { return (GetType() & 0x7) == 4; }
    bool IsCivilian() const { return (GetType() & 0x1F) == 4; }
    bool IsSoldier() const { return (GetType() & 0x1F) == 20; }
};
