// Ports of the sound engine for what it asks of the game shell (the player
// profiles, the campaign, the mission profiles), and the forwarders that it
// installs in the lower subsystems' ports into sound. With nothing installed
// the shell answers as an empty game: default sound options, the gangs'
// side with no mission done.
#pragma once

#include <cstdint>
#include <string>

#include "KWGeoPoint2D.h"
#include "RZAIPorts.h"
#include "RZElementsSound.h"
#include "RZLevelTypes.h"
#include "RZSoundConfig.h"
#include "RZSpriteSound.h"

// What the sound asks of RZPlayerProfileManager: the active profile's
// sound options.
class RZSoundPlayerProfileManager
{
public:
    virtual ~RZSoundPlayerProfileManager() = default;
    // The defaults also when no profile is active.
    virtual RZSoundConfig GetActiveSoundConfig() const { return RZSoundConfig(); }

    static RZSoundPlayerProfileManager& Get() { return mpManager != nullptr ? *mpManager : mNone; }
    static RZSoundPlayerProfileManager* mpManager;

private:
    static RZSoundPlayerProfileManager mNone;
};

// What the sound asks of RZCampaign: the side (0 the gangs', 1 the police)
// and the missions done on it, which pick the quiet loop.
class RZSoundCampaign
{
public:
    virtual ~RZSoundCampaign() = default;
    virtual uint32_t GetSide() const { return 0; }
    virtual uint32_t GetNumberOfMissionsDone() const { return 0; }

    static RZSoundCampaign& Get() { return mpCampaign != nullptr ? *mpCampaign : mNone; }
    static RZSoundCampaign* mpCampaign;

private:
    static RZSoundCampaign mNone;
};

// The base of RZProfileMission that the sound reads: the mission's alert
// and fight music names.
class RZSoundProfileMission
{
public:
    virtual ~RZSoundProfileMission() = default;

    std::string mstrAlertMusic;
    std::string mstrFightMusic;
};

// ---- Forwarders to RZSound::mpSound ----
// Each answers as the empty port when no engine exists.
class RZSoundSpriteForwarder : public RZSpriteSound
{
public:
    void PlayFx(uint32_t ulSound, const KWGeoPoint2D& point, RZmaterial material) override;
};

class RZSoundElementsForwarder : public RZElementsSound
{
public:
    uint16_t GetSoundSourceID(const RZSoundSource* pSource) const override;
    RZSoundSource* GetSoundSource(uint16_t uwId) const override;
    void ActivateSoundSource(RZSoundSource* pSource) override;
    void DeactivateSoundSource(RZSoundSource* pSource) override;
    void PlayExclamation(uint32_t ulGroup, uint32_t ulSpeechActor, uint16_t uwRemark, int32_t slVariant,
                         const KWGeoPoint2D& point, RZElementActor* pActor) override;
    void StopExclamation(RZElementActor* pActor) override;
};

class RZSoundAIForwarder : public RZAISound
{
public:
    void SetMusicMode(uint32_t ulMode) override;
    void ForceMusicMode(uint32_t ulMode) override;
};
