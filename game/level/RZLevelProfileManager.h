// Port: what the level geometry asks of the game's object profiles
// (RZProfileManager and RZProfileObject of the game shell): the doors' keys.
#pragma once

#include <cstdint>

class RZLevelProfileObject
{
public:
    virtual ~RZLevelProfileObject() = default;
    // 25 to 34 for keys.
    virtual uint32_t GetType() const = 0;
};

class RZLevelProfileManager
{
public:
    virtual ~RZLevelProfileManager() = default;

    // Null for 0 or an unknown id; the empty shell knows no profile.
    virtual const RZLevelProfileObject* GetObjectProfileForID(uint32_t) const { return nullptr; }

    static RZLevelProfileManager& GetInstance() { return mpProfileManager != nullptr ? *mpProfileManager : mNone; }
    static RZLevelProfileManager* mpProfileManager;

private:
    static RZLevelProfileManager mNone;
};
