// Port: what the elements ask of the sound engine (RZSound) about level
// sound sources: a source's id in the source manager (65535 for none), the
// source of an id, and switching a source on and off. Until the sound
// engine installs itself there are no sources.
#pragma once

#include <cstdint>

class RZSoundSource;
class RZElementActor;
class KWGeoPoint2D;

class RZElementsSound
{
public:
    static constexpr uint16_t kuwNoSource = 0xFFFF;

    virtual ~RZElementsSound() = default;
    virtual uint16_t GetSoundSourceID(const RZSoundSource*) const { return kuwNoSource; }
    virtual RZSoundSource* GetSoundSource(uint16_t) const { return nullptr; }
    virtual void ActivateSoundSource(RZSoundSource*) {}
    virtual void DeactivateSoundSource(RZSoundSource*) {}
    // A remark of a speech actor said at a map point; when it ends the sound
    // engine calls the actor's SoundIsFinished with the remark.
    virtual void PlayExclamation(uint32_t /*ulGroup*/, uint32_t /*ulSpeechActor*/, uint16_t /*uwRemark*/,
                                 int32_t /*slVariant*/, const KWGeoPoint2D& /*point*/, RZElementActor* /*pActor*/)
    {
    }
    virtual void StopExclamation(RZElementActor* /*pActor*/) {}

    static RZElementsSound& Get() { return mpSound != nullptr ? *mpSound : mNone; }
    static RZElementsSound* mpSound;

private:
    static RZElementsSound mNone;
};
