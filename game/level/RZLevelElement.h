// Port: what the level geometry asks of an element (RZElement and its actor
// kinds). The elements' base class derives from it, so every element the
// level is handed (crossings, zone occupants, authorisations) is one of these.
#pragma once

#include <cstdint>

class RZLevelPositionInterface;
class RZLocation;

// An actor's posture, which chooses its move box; the level passes it through.
using RZposture = uint32_t;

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
    // The posture the element has at the moment (humans); it chooses the move box.
    virtual RZposture GetPosture() const = 0;

    bool IsPlayerCharacter() const { return (GetType() & 0xF) == 12; }
    bool IsHuman() const { return (GetType() & 0x7) == 4; }
    bool IsCivilian() const { return (GetType() & 0x1F) == 4; }
    bool IsSoldier() const { return (GetType() & 0x1F) == 20; }
};

// Port: what the level asks of a world object (RZElementObject): the
// location stored with it, where it was last put down.
class RZLevelObject : public RZLevelElement
{
public:
    virtual const RZLocation& GetStoredLocation() const = 0;
};
