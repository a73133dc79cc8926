// How loud a sound is for the listener: the listen point and floor, the
// volume factors of the player's options, and the measure of a sound's
// distance in the oblique view. All in single precision, as the mixer
// volumes depend on the rounding.
#pragma once

#include <cstdint>

#include "KWArray.h"
#include "KWGeoPoint2D.h"
#include "RZSoundSource.h"
#include "RZSoundTypes.h"

struct RZsoundLimit
{
    float mfDistance = 0.0f;  // pixels
    float mfVolume = 0.0f;    // 0 to 1
};

struct RZSoundRange
{
    RZSoundRange(float fFarDistance, float fFarVolume, float fNearDistance, float fNearVolume)
        : mFar{fFarDistance, fFarVolume}, mNear{fNearDistance, fNearVolume}
    {
    }
    RZSoundRange(const RZsoundLimit& far, const RZsoundLimit& near) : mFar(far), mNear(near) {}

    RZsoundLimit mFar;
    RZsoundLimit mNear;
};

// What the geometry gives one sound.
struct RZPlayingParameters
{
    float mfVolume = 0.0f;
    uint16_t muwMixerVolume = 0;  // 0 to 255
};

class RZSoundGeometry
{
public:
    // The view is oblique: screen y differences are shorter than on the ground.
    static constexpr float kVerticalScale = 1.2207745f;
    // Below this a sound is not heard.
    static constexpr float kHearingThreshold = 0.01f;
    static constexpr float kStartDistance = 1000000.0f;

    // True when the sound is heard; its volume factor is then stored. The
    // material flag does not change the volume.
    bool GetLogicalPlayingParams(const RZSoundSettings& settings, bool bMaterial, RZPlayingParameters& params);
    void Get2DPlayingParams(RZPlayingParameters& params) const;
    void Get3DPlayingParams(RZPlayingParameters& params) const;

    static float GetVolumeForDistance(float fDistance, const RZSoundRange& range);
    static float GetVolumeForAltitude(float fVolume, RZsoundSourceAltitude ulAltitude);
    // The nearest distance from the listen point to the source's points and
    // to the perpendicular feet on its segments, in the scaled metric.
    float UpdateGeometryForListenPos(RZSoundSource* pSource, const RZSoundRange& range);

    int32_t GetVolumeForMusic() const;
    int32_t GetVolumeForJingle();
    int32_t GetVolumeForDialogue() const;
    // ---- Save game: listen point and floor ----
    // The volume factors come from the profile, not the save.
    bool Serialize(KWFile& file);

    KWGeoPoint2D mListenPoint;
    uint32_t mulListenFloor = 0;
    float mfSpeechFactor = 0.0f;
    float mfEffectsFactor = 0.0f;
    float mfMusicFactor = 0.0f;
    float mfJingleFactor = 0.0f;  // the effects factor, taken when a jingle plays
    float mfDialogueFactor = 0.0f;

    // Work data of the last source measured; the arrays only grow, so a
    // warm geometry measures without allocating.
    uint16_t muwPointCount = 0;
    KWArray<KWGeoPoint2D> marrayRelativePoints;
    KWArray<float> marrayPointDistances;
    KWArray<float> marraySegmentDistances;  // -1 where the foot is off the segment
    KWArray<KWGeoPoint2D> marraySegmentFeet;
    KWGeoPoint2D mNearestPoint;
    float mfNearestDistance = kStartDistance;
};
