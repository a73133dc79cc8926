// Port: what the elements ask of the world engine (RZEngine) beyond what
// the level and sprite ports already answer (tick, player characters,
// shadow colour, element references). The world engine installs itself in
// mpEngine; until then there is no world: every character is selectable,
// none is selected, there are no non-player characters, the switches are
// off, every place is on floor 0 and the world's commands do nothing.
#pragma once

#include <cstdint>

#include <list>

#include "KWGeo3D.h"
#include "KWGeoPoint2D.h"
#include "KWList.h"
#include "RZDetectable.h"
#include "RZLocation.h"
#include "RZNoise.h"

class RZElement;
class RZElementActor;
class RZElementActorHuman;
class RZElementActorPC;
class RZElementObject;
class RZSequenceElement;

// Crime kinds the world records.
namespace RZCrimeKind
{
inline constexpr uint32_t kAssault = 0;
}  // namespace RZCrimeKind

class RZElementsEngine
{
public:
    virtual ~RZElementsEngine() = default;
    virtual bool IsSelectable(RZElementActorPC* /*pPC*/) { return true; }
    virtual bool IsSelected(RZElementActorPC* /*pPC*/) { return false; }
    // Carries out a command of the world itself (an element without owner).
    virtual void PerformExecuteCommand(RZSequenceElement* /*pElement*/) {}
    // Drops the requests of the actor whose search found no path.
    virtual void RemoveFailedPathRequest(RZElementActor* /*pActor*/) {}
    // Ors bits into the teleport flag word (0x1: an actor was teleported).
    virtual void SetTeleportFlags(uint32_t /*ulBits*/) {}
    // Centres the view on a map point.
    virtual void CenterOn(const KWGeoPoint2D& /*point*/) {}

    // The non-player characters of the world, in order.
    virtual const KWList<RZElementActorHuman*>& GetNPCs() const { return mlistNoHumans; }
    // The console's switches: player characters, or non-player characters, take no damage.
    virtual bool IsInvulnerablePC() const { return false; }
    virtual bool IsInvulnerableNPC() const { return false; }
    // Set at mission start, cleared once a crime against a police soldier is recorded.
    virtual bool IsPoliceTruce() const { return false; }
    // The floor index of a map y in the current mission.
    virtual uint32_t GetFloor(float /*fMapY*/) const { return 0; }
    // Keeps the record of lying bodies that overlap: the human starts (true)
    // or stops (false) lying.
    virtual void UpdateIntersectingCorpses(RZElementActorHuman* /*pHuman*/, bool /*bStartsLying*/) {}
    // Records a crime of a kind by the offender against the victim.
    virtual void ReportCrime(RZElementActorHuman* /*pOffender*/, RZElementActorHuman* /*pVictim*/,
                             uint32_t /*ulKind*/)
    {
    }
    // Adds an element to the world (at the end of the element array for -1).
    virtual void AddElement(RZElement* /*pElement*/, bool /*bScriptHandle*/, bool /*bElementArray*/,
                            int32_t /*slIndex*/)
    {
    }
    // Into, or out of, the detectable lists of every NPC whose MatchesFlags
    // takes the mask's bits 1-4 and, for bit 0, of every player character.
    virtual void AddDetectableForEverybody(RZElement* /*pElement*/, RZdetectableType /*type*/, uint16_t /*uwMask*/) {}
    virtual void DeleteDetectableForEverybody(RZElement* /*pElement*/, RZdetectableType /*type*/,
                                              uint16_t /*uwMask*/)
    {
    }

    // A noise for the non-player characters matching the mask's bits 1-4; the
    // radius comes from the kind (5: the source object's noise strength).
    virtual void Noise(RZnoiseType /*type*/, RZLocation& /*location*/, float /*fHeight*/, RZElement* /*pSource*/,
                       uint16_t /*uwMask*/)
    {
    }
    // The developer console's switch: every shot leaves 100 rounds.
    virtual bool IsUnlimitedAmmunition() const { return false; }
    // The actors within the radius of the point.
    virtual void FindVictims(std::list<RZElement*>& /*victims*/, const KWGeoPoint3D& /*point*/, float /*fRadius*/) {}
    // The first human or target on the segment: mask 63 takes every one,
    // others the humans matching it and targets with bit 32.
    virtual RZElement* FindVictim(const KWGeoPoint3D& /*from*/, const KWGeoPoint3D& /*to*/, uint16_t /*uwMask*/)
    {
        return nullptr;
    }
    // Every player character shows the skill the object needs.
    virtual void DisplaySkills(RZElementObject* /*pObject*/) {}
    virtual RZElementActorPC* FindNearestSelectedPCWhoCanCarry(const KWGeoPoint3D& /*point*/,
                                                               RZElementObject* /*pObject*/, bool /*bFlag*/)
    {
        return nullptr;
    }
    // Recomputes the aiming recoil of the cursor from every aiming actor.
    virtual void ApplyRecoil() {}
    // A 32-bit value the world copies into every new non-player character.
    virtual uint32_t GetNPCValue() const { return 0; }
    // The selected player character nearest to a point, or null.
    virtual RZElementActorPC* FindNearestSelectedPC(const KWGeoPoint3D& /*point*/, bool /*bFlag*/) { return nullptr; }
    // Every player character shows that skill.
    virtual void DisplaySkills(uint32_t /*ulSkill*/) {}
    // Makes the element inactive and takes it off the element list; with
    // bDisplayOnly it stays in the arrays and ticks.
    virtual void RemoveElement(RZElement* /*pElement*/, bool /*bScripts*/, bool /*bDisplayOnly*/) {}
    virtual bool AreSelectedPCsHoldingGuns() const { return false; }
    // The level's sight range in map pixels.
    virtual uint16_t GetSightRange() const { return 0; }
    // The player characters of the world, in order.
    virtual const KWList<RZElementActorPC*>& GetPCs() const { return mlistNoPCs; }
    // The developer console's actor-information display switch.
    virtual bool IsActorInfoDisplayed() const { return false; }

    static bool Exists() { return mpEngine != nullptr; }
    static RZElementsEngine& Get() { return mpEngine != nullptr ? *mpEngine : mNone; }
    static RZElementsEngine* mpEngine;

private:
    static RZElementsEngine mNone;
    static const KWList<RZElementActorHuman*> mlistNoHumans;
    static const KWList<RZElementActorPC*> mlistNoPCs;
};

// Port: what the elements ask of the drag manager (RZDragManager). It
// installs itself when it is made; until then no drag is in progress.
class RZElementsDragManager
{
public:
    virtual ~RZElementsDragManager() = default;
    // Either of its two drag references is set.
    virtual bool IsDragInProgress() const { return false; }

    static RZElementsDragManager& GetInstance() { return mpDragManager != nullptr ? *mpDragManager : mNone; }
    static RZElementsDragManager* mpDragManager;

private:
    static RZElementsDragManager mNone;
};
