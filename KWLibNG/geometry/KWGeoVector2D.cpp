#include "KWGeoVector2D.h"

#include <cmath>
#include <limits>

const float KWGeoVector2D::marraySectorX[16] = {
    0.0f,  0.38268343f,  0.70710677f,  0.9238795f,  1.0f,  0.9238795f,  0.70710677f,  0.38268343f,
    0.0f, -0.38268343f, -0.70710677f, -0.9238795f, -1.0f, -0.9238795f, -0.70710677f, -0.38268343f,
};
const float KWGeoVector2D::marraySectorY[16] = {
    -1.0f, -0.9238795f, -0.70710677f, -0.38268343f, 0.0f,  0.38268343f,  0.70710677f,  0.9238795f,
    1.0f,  0.9238795f,  0.70710677f,  0.38268343f, 0.0f, -0.38268343f, -0.70710677f, -0.9238795f,
};

float KWGeoVector2D::Norm(float fRatio) const
{
    return std::sqrt(SquareNorm(fRatio));
}

float KWGeoVector2D::SquareNorm(float fRatio) const
{
    if (fRatio == 1.0f)
        return x * x + y * y;
    const float fY = y / fRatio;
    return x * x + fY * fY;
}

float KWGeoVector2D::MaxNorm(float fRatio) const
{
    const float fAX = std::fabs(x);
    const float fAY = std::fabs(y / fRatio);
    return fAX < fAY ? fAY : fAX;
}

float KWGeoVector2D::OneNorm(float fRatio) const
{
    return std::fabs(x) + std::fabs(y / fRatio);
}

void KWGeoVector2D::Normalize(float fRatio)
{
    const float fN = Norm(fRatio);
    x = x / fN;
    y = y / fN;
}

KWGeoVector2D KWGeoVector2D::GetNormalized(float fRatio) const
{
    KWGeoVector2D v(*this);
    v.Normalize(fRatio);
    return v;
}

void KWGeoVector2D::Normal(bool bClockwise, float fRatio)
{
    *this = GetNormal(bClockwise, fRatio);
}

KWGeoVector2D KWGeoVector2D::GetNormal(bool bClockwise, float fRatio) const
{
    // On screen only sign bits change; on the ground the turn is made in
    // ground coordinates and the y brought back to screen.
    if (fRatio == 1.0f)
        return bClockwise ? KWGeoVector2D(-y, x) : KWGeoVector2D(y, -x);
    return bClockwise ? KWGeoVector2D(-y / fRatio, x * fRatio) : KWGeoVector2D(y / fRatio, -x * fRatio);
}

void KWGeoVector2D::Rotate(float fAngle, float fRatio)
{
    const float fY = y / fRatio;
    const double dSin = std::sin(static_cast<double>(fAngle));
    const double dCos = std::cos(static_cast<double>(fAngle));
    const float fNewX = static_cast<float>(dCos * x - fY * dSin);
    const float fNewY = static_cast<float>(x * dSin + fY * dCos) * fRatio;
    x = fNewX;
    y = fNewY;
}

KWGeoVector2D KWGeoVector2D::GetRotated(float fAngle, float fRatio) const
{
    KWGeoVector2D v(*this);
    v.Rotate(fAngle, fRatio);
    return v;
}

float KWGeoVector2D::Angle(const KWGeoVector2D& v, float fRatio) const
{
    const float fUX = x;
    const float fUY = y / fRatio;
    const float fWX = v.x;
    const float fWY = v.y / fRatio;
    const float fDot = fUX * fWX + fUY * fWY;
    const float fDet = fUX * fWY - fWX * fUY;
    // Parallel: the zero vector and opposite vectors both give pi.
    if (fDet == 0.0f)
        return fDot > 0.0f ? 0.0f : kwPi;
    const float fA = std::atan(fDet / fDot);
    if (fDot >= 0.0f)
        return fA;
    return fDet > 0.0f ? fA + kwPi : fA - kwPi;
}

uint8_t KWGeoVector2D::GetSector0to15(float fRatio) const
{
    // cos 11.25, sin 11.25 and tan 22.5 degrees. Turning (r*x, y), which
    // points like (x, y/r), clockwise by half a sector puts the sector borders
    // on multiples of 22.5 degrees; then comparisons alone find the sector.
    constexpr float kC = 0.98078525f;
    constexpr float kS = 0.19509032f;
    constexpr float kT = 0.41421357f;
    const float fA = (x * kC) * fRatio + y * (-kS);
    const float fB = (x * kS) * fRatio + y * kC;
    const bool bLeft = fA < 0.0f;
    const bool bDown = fB > 0.0f;
    const float fAbsA = std::fabs(fA);
    const float fAbsB = std::fabs(fB);
    const bool bWide = fAbsA > fAbsB;
    const bool bOff = bWide ? (fAbsB > fAbsA * kT) : (fAbsA > fAbsB * kT);
    const bool bQ = bLeft != bDown;
    const bool bH = bQ != bWide;
    const bool bO = bOff != bH;
    return static_cast<uint8_t>(8 * bLeft + 4 * bQ + 2 * bH + bO);
}

void KWGeoVector2D::SetSector0to15(uint8_t ubSector, float fRatio)
{
    x = marraySectorX[ubSector & 15];
    y = fRatio * marraySectorY[ubSector & 15];
}

bool KWGeoVector2D::IsBetween(uint8_t ubFirst, uint8_t ubLast) const
{
    const uint8_t ubSector = GetSector0to15(1.0f);
    if (ubFirst <= ubLast)
        return ubFirst <= ubSector && ubSector <= ubLast;
    return ubSector >= ubFirst || ubSector <= ubLast;
}

uint8_t KWGeoVector2D::AngleToSector(float fAngle)
{
    if (fAngle >= 0.0f)
    {
        const double dV = static_cast<double>(fAngle) / 6.2831854820251465 * 16.0;
        // Saturating truncation to 32 bits; only the low four bits matter.
        uint32_t ulV = std::numeric_limits<uint32_t>::max();
        if (dV < 4294967296.0)
            ulV = static_cast<uint32_t>(dV);
        return static_cast<uint8_t>(ulV & 15);
    }
    if (fAngle < 0.0f)
        return static_cast<uint8_t>(15 - AngleToSector(-fAngle));
    return 0;  // not a number
}

float KWGeoVector2D::SectorToAngle(uint8_t ubSector)
{
    // The sector's start plus 0.1 radian, so that AngleToSector gives it back.
    return static_cast<float>(static_cast<double>(ubSector) * 0.0625 * 2.0 * 3.1415927410125732 + 0.1);
}

int32_t KWGeoVector2D::ComputeAbsoluteSectorDifference(int32_t slSector, float fRatio) const
{
    // Wrapping 32-bit arithmetic: a sector number far out of range cannot overflow.
    const int32_t slD =
        static_cast<int32_t>(static_cast<uint32_t>(slSector) - GetSector0to15(fRatio) + 16u) % 16;
    return slD <= 16 - slD ? slD : 16 - slD;
}

int32_t KWGeoVector2D::ComputeAbsoluteSectorDifference(const KWGeoVector2D& v, float fRatio) const
{
    return ComputeAbsoluteSectorDifference(v.GetSector0to15(fRatio), fRatio);
}
