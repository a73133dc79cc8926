// Port: what the elements ask of the campaign (RZCampaign): its upgrade
// counts and its side. With no campaign installed the side is 0 (gangsters)
// and upgrades go nowhere.
#pragma once

#include <cstdint>
#include <vector>

#include "RZProfile.h"

class RZStateFighter;

class RZElementsCampaign
{
public:
    virtual ~RZElementsCampaign() = default;
    // Raises the campaign's upgrade count of a skill.
    virtual void AddUpgradeCount(RZtypeSkillHuman /*skill*/, int32_t /*slAmount*/) {}
    // 0 gangsters, 1 federal agents.
    virtual uint32_t GetCampaignSide() const { return 0; }
    // The object profile ids the campaign gives this fighter, in table order.
    virtual std::vector<uint32_t> GetObjectsOfFighter(const RZStateFighter* /*pFighter*/) const { return {}; }
    // The signed experience tally: experience gained, 20 off per character killed.
    virtual void AddExperienceTally(int32_t /*slPoints*/) {}

    static RZElementsCampaign& Get() { return mpCampaign != nullptr ? *mpCampaign : mNone; }
    static RZElementsCampaign* mpCampaign;

private:
    static RZElementsCampaign mNone;
};
