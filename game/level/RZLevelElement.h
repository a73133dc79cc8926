// Port: what the level geometry asks of an element (RZElement and its actor
// kinds). The elements' base class derives from it, so every element the
// level is handed (crossings, zone occupants, authorisations) is one of these.
#pragma once

#include <cstdint>

class RZLevelPositionInterface;
class RZLocation;
class RZLevelProfileObject;
class RZSectorCover;
class RZSectorLight;
class RZSectorMotionArea;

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

    // What the passages and zones ask of actors; an element that is not an
    // actor keeps these answers.
    virtual bool IsVisible() const { return true; }
    virtual void SetVisible(bool) {}
    virtual void ChangeLayerAndSector(uint16_t, RZSectorMotionArea*) {}
    virtual bool IsDead() const { return false; }
    virtual bool IsKnockedOut() const { return false; }
    // The human carrying this one, and the body this human carries.
    virtual RZLevelElement* GetCarrier() const { return nullptr; }
    virtual RZLevelElement* GetCarried() const { return nullptr; }
    // The carried object of that profile, or null.
    virtual const void* GetInventoryObject(const RZLevelProfileObject*) const { return nullptr; }
    // The element's list of the light zones it stands under.
    virtual void AddLight(RZSectorLight*) {}
    virtual void DeleteLight(RZSectorLight*) {}
    // A player character's current cornice.
    virtual void SetCurrentCornice(RZSectorCover*) {}
};

// Port: what the level asks of a world object (RZElementObject): the
// location stored with it, where it was last put down.
class RZLevelObject : public virtual RZLevelElement
{
public:
    virtual const RZLocation& GetStoredLocation() const = 0;
};
