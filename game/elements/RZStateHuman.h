// The persistent state of one character, which outlives its element: life
// points, unconsciousness, skills and the carried objects; the fighter's
// state adds what the campaign keeps between missions.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "RZProfile.h"

class KWFile;
class RZElementObject;

class RZStateHuman
{
public:
    static constexpr uint32_t kulMaxUnconsciousness = 300;

    // No profile, life 100, everything else 0: what a record is read into.
    RZStateHuman() = default;
    // Skills from the profile, weighed by the player's difficulty.
    explicit RZStateHuman(const RZProfileHuman* pProfile);
    // Virtual so that a fighter's state made for an element is freed whole.
    virtual ~RZStateHuman() = default;

    // The record: profile reference, name, placed, unconscious, life points,
    // unconsciousness, five skills. No tag; the inventory is not in it.
    virtual bool Serialize(KWFile& file);

    void AddLifePoints(int32_t slDelta);
    void SetUnconsciousness(uint32_t ulValue);
    void SetSkill(RZtypeSkillHuman skill, int32_t slValue);
    int32_t GetMaxLifePoints() const;

    // ---- Inventory ------------------------------------------------------------
    void AddInventoryObject(RZElementObject* pObject) { mvecInventory.push_back(pObject); }
    RZElementObject* GetInventoryObject(const RZProfileObject* pProfile) const;
    bool HasInventoryObject(const RZElementObject* pObject) const;
    // The first occurrence; null empties the inventory.
    void RemoveInventoryObject(const RZElementObject* pObject);
    void RemoveInventoryObject(uint32_t ulIndex);

    const RZProfileHuman* mpProfile = nullptr;  // not owned
    bool mbPlaced = false;
    std::wstring mwstrName;
    int32_t mslLifePoints = 100;
    bool mbUnconscious = false;
    uint32_t mulUnconsciousness = 0;
    std::vector<RZElementObject*> mvecInventory;  // not owned
    int32_t maslSkills[RZSkill::kCount] = {};

protected:
    bool SerializeHuman(KWFile& file);
};

class RZStateFighter : public RZStateHuman
{
public:
    static constexpr uint32_t kulCrimeTypes = 4;

    RZStateFighter() = default;
    // As a human's state, then life at the profile's maximum.
    explicit RZStateFighter(const RZProfileFighter* pProfile);

    // The human's record, then four crime counters, five experience values
    // and the missions in jail.
    bool Serialize(KWFile& file) override;
    // Nothing once the skill is 5; else experience + delta within 0..100.
    void ChangeExperience(RZtypeSkillHuman skill, int32_t slDelta);

    uint32_t maulCrimes[kulCrimeTypes] = {};
    int32_t maslExperience[RZSkill::kCount] = {};
    uint32_t mulMissionsInJail = 0;
};
