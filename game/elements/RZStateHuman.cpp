/*
 * Builds a character's state from its profile and the difficulty, bounds later changes to it, and
 * carries it to and from a save. Construction copies the profile's skills and then shifts them by
 * side. The life limit is looked up through the profile pointer on each call, so that pointer has
 * to be in place before life points change. One serialising path serves both directions, and its
 * field order is the save format, with the fighter's fields following the human's.
 */
#include "RZStateHuman.h"

#include <algorithm>

#include "KWFile.h"
#include "RZElementFX.h"
#include "RZElementObject.h"
#include "RZElementsCampaign.h"
#include "RZSaveField.h"
#include "Toolbox.h"

namespace
{
using rz_save::Flag;
using rz_save::Value;

constexpr int32_t kslMaxSkill = 5;
constexpr int32_t kslMaxExperience = 100;
constexpr uint32_t kulRaiseAbove = 50;
constexpr uint32_t kulClearBelow = 30;

// A campaign side other than 0 or 1 matches nobody, so every character then counts as an opponent.
bool IsPlayersSide(const RZProfileHuman& profile)
{
    const uint32_t ulSide = RZElementsCampaign::Get().GetCampaignSide();
    const uint32_t ulType = profile.mulHumanType;
    return (ulSide == 0 && ulType == RZHumanType::kGangster) ||
           (ulSide == 1 && (ulType == RZHumanType::kCop || ulType == RZHumanType::kFed));
}

// Skills stay within 0..5 whichever way the difficulty moves them.
int32_t Skill(int32_t sl) { return std::clamp(sl, 0, kslMaxSkill); }
}  // namespace

// ---- RZStateHuman ---------------------------------------------------------------------

RZStateHuman::RZStateHuman(const RZProfileHuman* pProfile) : mpProfile(pProfile)
{
    if (pProfile == nullptr)
        return;
    for (uint32_t ul = 0; ul < RZSkill::kCount; ++ul)
        maslSkills[ul] = pProfile->maslSkills[ul];
    const bool bPlayers = IsPlayersSide(*pProfile);
    switch (RZElementsPlayerProfileManager::GetInstance().GetDifficulty())
    {
    // The player's side gains 2, but a skill of 0 stays 0, so no new ability appears; opponents
    // lose 1. For example 4 becomes 5 for the player and 0 stays 0 for an opponent.
    case 0:
        for (int32_t& sl : maslSkills)
            if (bPlayers)
                sl = sl != 0 ? Skill(sl + 2) : 0;
            else
                sl = Skill(sl - 1);
        break;
    case 2:
        for (uint32_t ul = 0; ul < RZSkill::kCount; ++ul)
        {
            // Opponents gain 2 even from 0, so 0 becomes 2. The player's side loses 1, except for
            // the charisma of a character whose mslVIP is set.
            int32_t& sl = maslSkills[ul];
            if (!bPlayers)
                sl = Skill(sl + 2);
            else if (!(ul == RZSkill::kCharisma && pProfile->mslVIP != 0))
                sl = Skill(sl - 1);
        }
        break;
    default:
        break;
    }
}

int32_t RZStateHuman::GetMaxLifePoints() const
{
    if (mpProfile == nullptr)
        return 100;
    // The unsigned profile value is capped so that the cast cannot turn a huge maximum negative,
    // which would give the clamp in AddLifePoints an upper bound below 0.
    return mpProfile->mulMaxLifePoints > 0x7FFFFFFFu ? 0x7FFFFFFF : static_cast<int32_t>(mpProfile->mulMaxLifePoints);
}

void RZStateHuman::AddLifePoints(int32_t slDelta)
{
    // The sum is taken in 64 bits because a large delta could overflow 32 before the clamp.
    const int64_t sllValue = static_cast<int64_t>(mslLifePoints) + slDelta;
    mslLifePoints = static_cast<int32_t>(std::clamp<int64_t>(sllValue, 0, GetMaxLifePoints()));
}

void RZStateHuman::SetUnconsciousness(uint32_t ulValue)
{
    // The old value gives the direction, so it must be replaced last. Rising from 40 to 51 sets
    // the flag; falling to 30 keeps it and 29 clears it. Between the two thresholds the flag
    // holds.
    if (ulValue > mulUnconsciousness && ulValue > kulRaiseAbove)
        mbUnconscious = true;
    else if (ulValue <= mulUnconsciousness && ulValue < kulClearBelow)
        mbUnconscious = false;
    mulUnconsciousness = std::min(ulValue, kulMaxUnconsciousness);
}

void RZStateHuman::SetSkill(RZtypeSkillHuman skill, int32_t slValue)
{
    if (skill < RZSkill::kCount)
        maslSkills[skill] = std::min(slValue, kslMaxSkill);
}

RZElementObject* RZStateHuman::GetInventoryObject(const RZProfileObject* pProfile) const
{
    for (RZElementObject* pObject : mvecInventory)
        if (pObject != nullptr && pObject->mpProfile == pProfile)
            return pObject;
    return nullptr;
}

bool RZStateHuman::HasInventoryObject(const RZElementObject* pObject) const
{
    return std::find(mvecInventory.begin(), mvecInventory.end(), pObject) != mvecInventory.end();
}

void RZStateHuman::RemoveInventoryObject(const RZElementObject* pObject)
{
    // Null is taken as the clear-all request before the search, so a null entry can only be
    // removed singly by index. The objects themselves are not deleted.
    if (pObject == nullptr)
    {
        mvecInventory.clear();
        return;
    }
    auto it = std::find(mvecInventory.begin(), mvecInventory.end(), pObject);
    if (it != mvecInventory.end())
        mvecInventory.erase(it);
}

void RZStateHuman::RemoveInventoryObject(uint32_t ulIndex)
{
    if (ulIndex < mvecInventory.size())
        mvecInventory.erase(mvecInventory.begin() + ulIndex);
}

bool RZStateHuman::SerializeHuman(KWFile& file)
{
    if (!RZElementsProfileManager::GetInstance().SerializeProfilePointer(file, mpProfile))
        return false;
    if (file.IsReading())
    {
        // The name's length is checked against the bytes left before it is read.
        uint16_t uwLength = 0;
        if (!Value(file, uwLength))
            return false;
        if (2u * uwLength > file.GetSize() - file.GetPosition())
            return rz_save::Refuse("a name longer than the bytes left");
        mwstrName.clear();
        bool bEnded = false;
        for (uint16_t uw = 0; uw < uwLength; ++uw)
        {
            // Units after the terminator are still read, to leave the file at the next field: A,
            // 0, B with length 3 gives "A" and consumes all three.
            uint16_t uwUnit = 0;
            if (!Value(file, uwUnit))
                return false;
            // The name ends at its first zero unit.
            bEnded = bEnded || uwUnit == 0;
            if (!bEnded)
                mwstrName += static_cast<wchar_t>(uwUnit);
        }
    }
    else if (!Toolbox::SerializeWideString(file, mwstrName))
        return false;
    if (!Flag(file, mbPlaced) || !Flag(file, mbUnconscious) || !Value(file, mslLifePoints) ||
        !Value(file, mulUnconsciousness))
        return false;
    for (int32_t& sl : maslSkills)
        if (!Value(file, sl))
            return false;
    return true;
}

// The work sits in a non-virtual helper so that the fighter's override can run the human part
// first.
bool RZStateHuman::Serialize(KWFile& file) { return SerializeHuman(file); }

// ---- RZStateFighter ---------------------------------------------------------------------

RZStateFighter::RZStateFighter(const RZProfileFighter* pProfile) : RZStateHuman(pProfile)
{
    // The base constructor has already stored the profile, which the maximum depends on; without
    // one it is 100.
    mslLifePoints = GetMaxLifePoints();
}

void RZStateFighter::ChangeExperience(RZtypeSkillHuman skill, int32_t slDelta)
{
    // A skill at its cap gathers no more experience. Below it, 95 plus 10 is held at 100, and the
    // skill itself is not raised here.
    if (skill >= RZSkill::kCount || maslSkills[skill] >= kslMaxSkill)
        return;
    const int64_t sllValue = static_cast<int64_t>(maslExperience[skill]) + slDelta;
    maslExperience[skill] = static_cast<int32_t>(std::clamp<int64_t>(sllValue, 0, kslMaxExperience));
}

bool RZStateFighter::Serialize(KWFile& file)
{
    if (!SerializeHuman(file))
        return false;
    for (uint32_t& ul : maulCrimes)
        if (!Value(file, ul))
            return false;
    for (int32_t& sl : maslExperience)
        if (!Value(file, sl))
            return false;
    return Value(file, mulMissionsInJail);
}
