// The arithmetic of a human's perception, apart from the human so that each
// rule can be checked with plain numbers: how a glimpse builds up to a
// sighting, how far a target's discretion lets it be seen, the geometric
// sight test, the two hearing tests and the noise a moving human makes.
// Map y differences are stretched by 1 / cos 35 degrees before every test,
// so that distances on the tilted map compare with ground distances.
#pragma once

#include <cmath>
#include <cstdint>

#include "KWGeo3D.h"
#include "KWGeoVector2D.h"

namespace RZPerception
{
inline constexpr float kfIsoStretch = 1.2207745f;  // 1 / cos 35 degrees
inline constexpr float kfIsoRatio = 0.81915206f;   // cos 35 degrees
inline constexpr uint16_t kuwSeen = 1000;
// Within this squared distance a human notices what is behind it too.
inline constexpr float kfNearSquaredNPC = 625.0f;
inline constexpr float kfNearSquaredOther = 2500.0f;
// On a ledge a human also sees a little behind its shoulder line.
inline constexpr float kfCorniceBehind = -80.0f;
// The range of the direct 180 and 360 degree tests, and its square.
inline constexpr float kfDirectRange = 300.0f;
inline constexpr float kfDirectRangeSquared = 90000.0f;

// The difference b - a with its y stretched.
inline KWGeoVector3D StretchedDelta(const KWGeoPoint3D& a, const KWGeoPoint3D& b)
{
    return KWGeoVector3D(b.x - a.x, (b.y - a.y) * kfIsoStretch, b.z - a.z);
}

inline float SquaredNorm(const KWGeoVector3D& d) { return d.x * d.x + d.y * d.y + d.z * d.z; }

// The counter after one tick at visibility v > 0: the step is the integer
// part of v x 500 + 200 as 16 bits, never beyond the sighting at 1000; a
// counter already past 999 does not move.
inline uint16_t GrowCounter(uint16_t uwCounter, float fVisibility)
{
    if (uwCounter > kuwSeen - 1)
        return uwCounter;
    const uint16_t uwStep = static_cast<uint16_t>(static_cast<int32_t>(fVisibility * 500.0f + 200.0f));
    const uint16_t uwRoom = static_cast<uint16_t>(kuwSeen - uwCounter);
    return static_cast<uint16_t>(uwCounter + (uwStep < uwRoom ? uwStep : uwRoom));
}

// The range factor of a target not yet seen from its light value f
// (illumination less a tenth of its discretion): 0 gives 0.3, 0.5 gives
// 1.0, 1.0 gives 1.5.
inline float DiscretionFactor(float f)
{
    if (f < 0.5f)
        return 2.0f * f * 0.7f + 0.3f;
    return (2.0f * f - 1.0f) * 0.5f + 1.0f;
}

// How a geometric sight test is posed: the seer's eye, its facing, its
// range (already scaled by the target's factor), its near radius and where
// it stands.
struct RZsightTest
{
    KWGeoPoint3D mEye;
    KWGeoVector2D mFacing;
    float mfRange = 0.0f;
    float mfNearSquared = kfNearSquaredOther;
    bool mbOnCornice = false;
    bool mbAllAround = false;
};

// Visibility 0..1 of a point; bFree answers whether the line of sight from
// the eye to the point is free, and is asked at most once.
template <typename LineOfSight>
float GeometricalVisibility(const RZsightTest& test, const KWGeoPoint3D& target, LineOfSight bFree)
{
    const KWGeoVector3D d = StretchedDelta(test.mEye, target);
    const float fFx = test.mFacing.x, fFy = test.mFacing.y * kfIsoStretch;
    const float fR = test.mfRange;
    const float fAx = std::fabs(d.x), fAy = std::fabs(d.y);
    if ((fAx > fAy ? fAx : fAy) > fR)
        return 0.0f;
    const float fQ = SquaredNorm(d);
    if (fQ < test.mfNearSquared)
        return bFree() ? 1.0f : 0.0f;
    if (!test.mbAllAround)
    {
        const float fDot = fFx * d.x + fFy * d.y;
        if (fDot < (test.mbOnCornice ? kfCorniceBehind : 0.0f))
            return 0.0f;
    }
    if (fQ > fR * fR)
        return 0.0f;
    if (!bFree())
        return 0.0f;
    const float fV = 1.0f - std::sqrt(fQ) / fR;
    return fV < 1.0f ? fV : 1.0f;
}

// The direct tests of the brains, range 300: with bFront the target must
// lie in the front half-plane unless it is near.
template <typename LineOfSight>
bool DirectDetection(const KWGeoPoint3D& eye, const KWGeoVector2D& facing, float fNearSquared, bool bFront,
                     const KWGeoPoint3D& target, LineOfSight bFree)
{
    const KWGeoVector3D d = StretchedDelta(eye, target);
    const float fAx = std::fabs(d.x), fAy = std::fabs(d.y);
    if ((fAx > fAy ? fAx : fAy) > kfDirectRange)
        return false;
    const float fQ = SquaredNorm(d);
    if (!bFront)
    {
        if (fQ > kfDirectRangeSquared)
            return false;
    }
    else if (fQ >= fNearSquared)
    {
        if (facing.x * d.x + facing.y * kfIsoStretch * d.y < 0.0f || fQ > kfDirectRangeSquared)
            return false;
    }
    return bFree();
}

// Hearing another human: d from the other's sprite position to one's own,
// r the other's noise radius less one's deafness.
inline bool HearsHuman(const KWGeoPoint3D& own, const KWGeoPoint3D& other, float fRadius)
{
    if (fRadius < 0.0f)
        return false;
    const KWGeoVector3D d = StretchedDelta(other, own);
    const float fAx = std::fabs(d.x), fAy = std::fabs(d.y), fAz = std::fabs(d.z);
    const float fMax = fAx > fAy ? (fAx > fAz ? fAx : fAz) : (fAy > fAz ? fAy : fAz);
    if (fMax > fRadius)
        return false;
    return SquaredNorm(d) <= fRadius * fRadius;
}

// Hearing a noise event at the 3D point n: never at the very point, and
// the radius must pass the distance plus the deafness.
inline bool HearsNoise(const KWGeoPoint3D& own, const KWGeoPoint3D& n, float fRadius, float fDeafness)
{
    if (own.x == n.x && own.y == n.y && own.z == n.z)
        return false;
    const KWGeoVector3D d = StretchedDelta(n, own);
    const float fAx = std::fabs(d.x), fAy = std::fabs(d.y), fAz = std::fabs(d.z);
    const float fMax = fAx > fAy ? (fAx > fAz ? fAx : fAz) : (fAy > fAz ? fAy : fAz);
    if (fMax > fRadius)
        return false;
    return fRadius > std::sqrt(SquaredNorm(d)) + fDeafness;
}

// The radius of the noise a human makes: walking 10 crouched (posture 2)
// and 50 otherwise, running 150, scaled by the ground material (truncated)
// and then tripled for a non-player character.
uint16_t ProducedNoiseRadius(uint32_t ulActionState, uint32_t ulPosture, uint32_t ulMaterial, bool bNPC);
}  // namespace RZPerception
