// The player character. Here only what tells one apart among the world's
// elements: the messages name it, its kind checks its type word, its camp
// comes from its fighter profile and it perceives what is registered for
// mask bit 0.
#pragma once

#include "RZElementActorHuman.h"

class RZElementActorPC : public RZElementActorHuman
{
public:
    // Police and federal agents are camp 1, the rival gang camp 2, the rest 0.
    uint32_t GetCamp() const override
    {
        const RZProfileHuman* pProfile = GetProfile();
        const uint32_t ulType = pProfile != nullptr ? pProfile->mulHumanType : 0;
        if (ulType == RZHumanType::kCop || ulType == RZHumanType::kFed)
            return 1;
        return ulType == RZHumanType::kDravik ? 2 : 0;
    }
    bool MatchesFlags(uint16_t uwMask) override { return (uwMask & 1) != 0; }

protected:
    explicit RZElementActorPC(uint32_t ulType = RZElementType::kPC) : RZElementActorHuman(ulType, true)
    {
        CheckType(IsPC(), "RZElementActorPC", "IsPC()");
        muwOriginCode = RZOriginCode::kPC;
    }
};
