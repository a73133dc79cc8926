// The ports' installed pointers with their empty stand-ins, and the random
// source of the sound code.
#include <cstdlib>

#include "RZSound.h"
#include "RZSoundEngine.h"
#include "RZSoundLocalizedResources.h"
#include "RZSoundTypes.h"

RZSoundEngine* RZSoundEngine::mpEngine = nullptr;
RZSoundLocalizedResources* RZSoundLocalizedResources::mpResources = nullptr;
RZSoundLocalizedResources RZSoundLocalizedResources::mNone;

// The source can be replaced by any function of this type. RZSoundRandomFraction treats null as
// the default and corrects values out of range, so draws should go through it and not through this
// pointer.
RZSoundRandomSource gpSoundRandom = &RZSoundDefaultRandom;

// The result can be exactly 1 where rand() reaches 2147483647: as a float that rounds up to
// 2147483648. RZSoundRandomFraction takes care of this case.
float RZSoundDefaultRandom()
{
    return static_cast<float>(std::rand()) / 2147483648.0f;
}

float RZSoundRandomFraction()
{
    constexpr float kBelowOne = 0.99999994f;  // the largest float below 1
    const float f = gpSoundRandom != nullptr ? gpSoundRandom() : RZSoundDefaultRandom();
    // The negated test also catches a value that is not a number, which would pass a plain f < 0.
    if (!(f >= 0.0f))
        return 0.0f;
    return f < 1.0f ? f : kBelowOne;
}

// ---- Ports into the shell, and the forwarders into the engine ----
RZSoundPlayerProfileManager* RZSoundPlayerProfileManager::mpManager = nullptr;
RZSoundPlayerProfileManager RZSoundPlayerProfileManager::mNone;
RZSoundCampaign* RZSoundCampaign::mpCampaign = nullptr;
RZSoundCampaign RZSoundCampaign::mNone;

// Without an engine the call is dropped: nothing is queued for one created later.
void RZSoundSpriteForwarder::PlayFx(uint32_t ulSound, const KWGeoPoint2D& point, RZmaterial material)
{
    if (RZSound::mpSound != nullptr)
        RZSound::mpSound->PlayFx(ulSound, point, material);
}

uint16_t RZSoundElementsForwarder::GetSoundSourceID(const RZSoundSource* pSource) const
{
    if (pSource == nullptr || RZSound::mpSound == nullptr)
        return kuwNoSource;
    // The cast only fits the manager's signature: the lookup searches for the pointer and leaves
    // the source unchanged. An existing engine must already have its source manager.
    return RZSound::mpSound->mpSourceManager->GetIDForSoundSource(const_cast<RZSoundSource*>(pSource));
}

RZSoundSource* RZSoundElementsForwarder::GetSoundSource(uint16_t uwId) const
{
    // The none id is answered without a lookup, which would report it.
    if (uwId == kuwNoSource || RZSound::mpSound == nullptr)
        return nullptr;
    // Can still be null with an engine present: the slot of a deleted source stays in the table
    // empty.
    return RZSound::mpSound->mpSourceManager->GetSoundSource(uwId);
}

void RZSoundElementsForwarder::ActivateSoundSource(RZSoundSource* pSource)
{
    if (RZSound::mpSound != nullptr)
        RZSound::mpSound->ActivateSoundSource(pSource);
}

void RZSoundElementsForwarder::DeactivateSoundSource(RZSoundSource* pSource)
{
    if (RZSound::mpSound != nullptr)
        RZSound::mpSound->DeactivateSoundSource(pSource);
}

void RZSoundElementsForwarder::PlayExclamation(uint32_t ulGroup, uint32_t ulSpeechActor, uint16_t uwRemark,
                                               int32_t slVariant, const KWGeoPoint2D& point, RZElementActor* pActor)
{
    if (RZSound::mpSound != nullptr)
        RZSound::mpSound->PlayExclamation(ulGroup, ulSpeechActor, uwRemark, slVariant, point, pActor);
}

void RZSoundElementsForwarder::StopExclamation(RZElementActor* pActor)
{
    if (RZSound::mpSound != nullptr)
        RZSound::mpSound->StopExclamation(pActor);
}

void RZSoundAIForwarder::SetMusicMode(uint32_t ulMode)
{
    // The port carries the mode as a plain number and no range is checked here, so callers must
    // pass a value of RZmusicMode.
    if (RZSound::mpSound != nullptr)
        RZSound::mpSound->SetMusicMode(static_cast<RZmusicMode>(ulMode));
}

void RZSoundAIForwarder::ForceMusicMode(uint32_t ulMode)
{
    if (RZSound::mpSound != nullptr)
        RZSound::mpSound->ForceMusicMode(static_cast<RZmusicMode>(ulMode));
}
