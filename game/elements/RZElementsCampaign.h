// Port: what the elements ask of the campaign (RZCampaign): its upgrade
// counts and its side. With no campaign installed the side is 0 (gangsters)
// and upgrades go nowhere.
#pragma once

#include <cstdint>

#include "RZProfile.h"

class RZElementsCampaign
{
public:
    virtual ~RZElementsCampaign() = default;
    // Raises the campaign's upgrade count of a skill.
    virtual void AddUpgradeCount(RZtypeSkillHuman /*skill*/, int32_t /*slAmount*/) {}
    // 0 gangsters, 1 federal agents.
    virtual uint32_t GetCampaignSide() const { return 0; }

    static RZElementsCampaign& Get() { return mpCampaign != nullptr ? *mpCampaign : mNone; }
    static RZElementsCampaign* mpCampaign;

private:
    static RZElementsCampaign mNone;
};
