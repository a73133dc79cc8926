// Port: what the sound code asks of the localized resources
// (RZLocalizedResources): the actors' expression descriptions that the
// speech groups are built from. With nothing installed there are none, and
// no speech group is made.
#pragma once

class CExprDescManager;

class RZSoundLocalizedResources
{
public:
    virtual ~RZSoundLocalizedResources() = default;

    virtual CExprDescManager* GetExprDescManager() { return nullptr; }

    static RZSoundLocalizedResources& Get() { return mpResources != nullptr ? *mpResources : mNone; }
    // Installed by the localized resources; tests install fakes.
    static RZSoundLocalizedResources* mpResources;

private:
    static RZSoundLocalizedResources mNone;
};
