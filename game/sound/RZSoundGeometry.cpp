#include "RZSoundGeometry.h"

#include <cmath>

#include "KWGeoIntersection2D.h"
#include "KWGeoSegment2D.h"
#include "RZSoundEngine.h"
#include "RZLevelSerialize.h"
#include "Toolbox.h"

namespace
{
// 1/255 in single precision: a source's stored volume as a factor.
constexpr float kVolumeToFactor = 0.003921569f;
constexpr float kNearDistance = 240.0f;
constexpr float kFarDistance = 800.0f;
constexpr float kFarSpeechDistance = 640.0f;

// trunc(255 f) for a factor from 0 to 1; the factors never leave that
// range, and a value that is not a number gives 0.
int32_t Truncated255(float f)
{
    const float fVolume = 255.0f * f;
    if (!(fVolume > 0.0f))
        return 0;
    return fVolume < 255.0f ? static_cast<int32_t>(fVolume) : 255;
}

// A factor for the mixer: 0 below 0.02, compared in double precision with
// the single-precision 0.02.
uint16_t MixerVolume(float f)
{
    if (!(static_cast<double>(f) >= static_cast<double>(0.02f)))
        return 0;
    return static_cast<uint16_t>(Truncated255(f));
}

// A volume that is not a number is not heard either.
bool Audible(float fVolume)
{
    return fVolume >= RZSoundGeometry::kHearingThreshold;
}
// Whether the foot of the perpendicular from the origin falls so far beyond
// an end of the segment that the intersection cannot find it: most feet of
// a polyline do, and they are then not intersected at all. The margin is
// far wider than the rounding of the intersection, so every foot that it
// could find is still intersected.
bool IsFootClearlyOff(const KWGeoPoint2D& a, const KWGeoPoint2D& b, const KWGeoVector2D& u)
{
    const double dLength2 = static_cast<double>(u.x) * u.x + static_cast<double>(u.y) * u.y;
    const double dAlong = -(static_cast<double>(a.x) * u.x + static_cast<double>(a.y) * u.y);
    const double dReach = std::fabs(a.x) + std::fabs(a.y) + std::fabs(b.x) + std::fabs(b.y);
    const double dMargin = 1e-4 * dReach * std::sqrt(dLength2) + 1e-4 * dLength2;
    return dAlong < -dMargin || dAlong > dLength2 + dMargin;
}
}  // namespace

bool RZSoundGeometry::GetLogicalPlayingParams(const RZSoundSettings& settings, bool /*bMaterial*/,
                                              RZPlayingParameters& params)
{
    if (settings.mType == RZSS_SOURCE)
    {
        RZSoundSource* pSource = static_cast<RZSoundSource*>(settings.mpObject);
        if (pSource == nullptr)
            return false;
        // A source without points (every global source) has no floor of its
        // own: it is heard on whatever floor the listener is.
        if (RZSoundEngine::Exists() && pSource->marrayPoints.Size() > 0 &&
            RZSoundEngine::mpEngine->GetFloor(pSource->marrayPoints[0].y) != mulListenFloor)
            return false;
        if (pSource->mbGlobal)
        {
            params.mfVolume = GetVolumeForAltitude(1.0f, pSource->mulAltitude) * mfEffectsFactor;
            return true;
        }
        const RZSoundRange range(pSource->muwFarDistance, pSource->muwFarVolume * kVolumeToFactor,
                                 pSource->muwNearDistance, pSource->muwNearVolume * kVolumeToFactor);
        const float fDistance = UpdateGeometryForListenPos(pSource, range);
        const float fVolume =
            GetVolumeForAltitude(GetVolumeForDistance(fDistance, range), pSource->mulAltitude) * mfEffectsFactor;
        if (!Audible(fVolume))
            return false;
        params.mfVolume = fVolume;
        return true;
    }

    const RZSoundRange range(settings.mType == RZSS_EXCLAMATION ? kFarSpeechDistance : kFarDistance, 0.0f,
                             kNearDistance, 1.0f);
    KWGeoVector2D offset = settings.mPosition - mListenPoint;
    offset.y *= kVerticalScale;
    float fVolume = GetVolumeForDistance(offset.Norm(1.0f), range) * 0.5f;
    switch (settings.mType)
    {
    case RZSS_FX:
    case RZSS_COMBAT_FX:
    case RZSS_MENU: fVolume *= mfEffectsFactor; break;
    case RZSS_EXCLAMATION: fVolume *= mfSpeechFactor; break;
    default: break;
    }
    if (!Audible(fVolume))
        return false;
    params.mfVolume = fVolume;
    return true;
}

void RZSoundGeometry::Get2DPlayingParams(RZPlayingParameters& params) const
{
    params.muwMixerVolume = MixerVolume(params.mfVolume);
}

void RZSoundGeometry::Get3DPlayingParams(RZPlayingParameters& params) const
{
    params.muwMixerVolume = MixerVolume(params.mfVolume);
}

float RZSoundGeometry::GetVolumeForDistance(float fDistance, const RZSoundRange& range)
{
    // Beyond far first, then up to near: the interpolation runs only where
    // far > near, so a range with near >= far never divides by zero.
    if (fDistance > range.mFar.mfDistance)
        return range.mFar.mfVolume;
    if (fDistance <= range.mNear.mfDistance)
        return range.mNear.mfVolume;
    return (fDistance - range.mNear.mfDistance) / (range.mFar.mfDistance - range.mNear.mfDistance) *
               (range.mFar.mfVolume - range.mNear.mfVolume) +
           range.mNear.mfVolume;
}

float RZSoundGeometry::GetVolumeForAltitude(float fVolume, RZsoundSourceAltitude ulAltitude)
{
    switch (ulAltitude)
    {
    case 1:
    case 3: return fVolume;
    case 0:
    case 2: return fVolume * 0.5f;
    default: return 0.0f;
    }
}

float RZSoundGeometry::UpdateGeometryForListenPos(RZSoundSource* pSource, const RZSoundRange& /*range*/)
{
    KWArray<KWGeoPoint2D>& points = pSource->marrayPoints;
    const int32_t slCount = points.Size();
    muwPointCount = static_cast<uint16_t>(slCount);
    if (marrayRelativePoints.Size() < slCount)
    {
        marrayRelativePoints.Resize(slCount);
        marrayPointDistances.Resize(slCount);
        marraySegmentDistances.Resize(slCount - 1);
        marraySegmentFeet.Resize(slCount - 1);
    }

    mfNearestDistance = kStartDistance;
    for (int32_t sl = 0; sl < slCount; ++sl)
    {
        KWGeoVector2D r = points[sl] - mListenPoint;
        r.y *= kVerticalScale;
        const float fDistance = r.Norm(1.0f);
        marrayRelativePoints[sl] = r;
        marrayPointDistances[sl] = fDistance;
        if (fDistance < mfNearestDistance)
        {
            mfNearestDistance = fDistance;
            mNearestPoint = r;
        }
    }

    const KWGeoPoint2D origin(0.0f, 0.0f);
    for (int32_t sl = 1; sl < slCount; ++sl)
    {
        const KWGeoPoint2D& a = marrayRelativePoints[sl - 1];
        const KWGeoPoint2D& b = marrayRelativePoints[sl];
        marraySegmentDistances[sl - 1] = -1.0f;
        // Two equal points make no segment: its normal would not be a number.
        if (a == b)
            continue;
        const KWGeoVector2D direction = b - a;
        if (IsFootClearlyOff(a, b, direction))
            continue;
        KWGeoVector2D normal = direction.GetNormal(true, 1.0f);
        normal.Normalize(1.0f);
        const KWGeoIntersection2D foot = KWGeoSegment2D(a, b) ^ KWGeoLine2D(origin, origin + normal);
        if (foot.GetType() != KWGeoIntersection2D::kPoint)
            continue;
        const KWGeoPoint2D& f = foot.GetPoint();
        const float fDistance = KWGeoVector2D(f).Norm(1.0f);
        marraySegmentDistances[sl - 1] = fDistance;
        marraySegmentFeet[sl - 1] = f;
        if (fDistance < mfNearestDistance)
        {
            mfNearestDistance = fDistance;
            mNearestPoint = f;
        }
    }
    return mfNearestDistance;
}

int32_t RZSoundGeometry::GetVolumeForMusic() const
{
    return Truncated255(mfMusicFactor) / 2;
}

int32_t RZSoundGeometry::GetVolumeForJingle()
{
    mfJingleFactor = mfEffectsFactor;
    return Truncated255(mfEffectsFactor);
}

int32_t RZSoundGeometry::GetVolumeForDialogue() const
{
    return Truncated255(mfDialogueFactor);
}

// ---- Save game ------------------------------------------------------------------------

bool RZSoundGeometry::Serialize(KWFile& file)
{
    return Toolbox::ValidateStream(file, "RZSoundGeometry") && RZSerializeField(file, mListenPoint.x, "RZsoundgeometry") &&
           RZSerializeField(file, mListenPoint.y, "RZsoundgeometry") &&
           RZSerializeField(file, mulListenFloor, "RZsoundgeometry");
}
