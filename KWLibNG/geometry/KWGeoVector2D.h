// The 2D displacement, with the ground-plane measures and the sixteen
// direction sectors of the game world.
//
// Most measures take a vertical ratio r: y is divided by r before the measure
// (and multiplied by r where a vector is produced). Callers pass 1.0 for
// screen geometry and kwGroundRatio for distances and directions on the
// oblique ground plane.
#pragma once

#include <cstdint>

#include "KWGeoPoint2D.h"

// The 32-bit float nearest to cos 35 degrees: the view's vertical foreshortening.
inline constexpr float kwGroundRatio = 0.81915206f;
inline constexpr float kwPi = 3.1415927f;

class KWGeoVector2D : public KWGeoPoint2D
{
public:
    KWGeoVector2D() {}
    KWGeoVector2D(float fX, float fY) : KWGeoPoint2D(fX, fY) {}
    // The vector from a to b.
    KWGeoVector2D(const KWGeoPoint2D& a, const KWGeoPoint2D& b) : KWGeoPoint2D(b.x - a.x, b.y - a.y) {}
    KWGeoVector2D(const KWGeoVector2D& v) : KWGeoPoint2D(v) {}
    // Point arithmetic answers points; they convert back to vectors here.
    KWGeoVector2D(const KWGeoPoint2D& p) : KWGeoPoint2D(p) {}

    KWGeoVector2D& operator=(const KWGeoVector2D& v)
    {
        if (&v != this)
            Copy(v);
        return *this;
    }

    using KWGeoPoint2D::operator-;

    // Dot product, no ratio.
    float operator*(const KWGeoVector2D& v) const { return x * v.x + y * v.y; }
    // Cross product; positive when v turns clockwise (on screen) from this vector.
    float Det(const KWGeoVector2D& v, float fRatio) const { return (x * v.y - y * v.x) / fRatio; }

    KWGeoVector2D& operator*=(float fK)
    {
        x *= fK;
        y *= fK;
        return *this;
    }
    KWGeoVector2D& operator/=(float fK)
    {
        x /= fK;
        y /= fK;
        return *this;
    }
    KWGeoVector2D operator/(float fK) const { return KWGeoVector2D(x / fK, y / fK); }
    KWGeoVector2D operator-() const { return KWGeoVector2D(-x, -y); }

    float Norm(float fRatio) const;
    float SquareNorm(float fRatio) const;
    float MaxNorm(float fRatio) const;
    float OneNorm(float fRatio) const;
    // Unit length under the ratio; the zero vector becomes not-a-number.
    void Normalize(float fRatio);
    KWGeoVector2D GetNormalized(float fRatio) const;

    // A quarter turn; clockwise (1, 0) becomes (0, 1).
    void Normal(bool bClockwise, float fRatio);
    KWGeoVector2D GetNormal(bool bClockwise, float fRatio) const;

    // A positive angle (radians) turns clockwise on screen.
    void Rotate(float fAngle, float fRatio);
    KWGeoVector2D GetRotated(float fAngle, float fRatio) const;

    // Signed angle from this vector to v, in (-pi, pi]; positive when v lies clockwise.
    float Angle(const KWGeoVector2D& v, float fRatio) const;

    // Sector 0 is up, 4 right, 8 down, 12 left, 22.5 degrees each.
    uint8_t GetSector0to15(float fRatio) const;
    void SetSector0to15(uint8_t ubSector, float fRatio);
    // Both ends inclusive; a range with first > last wraps past 15.
    bool IsBetween(uint8_t ubFirst, uint8_t ubLast) const;
    static uint8_t AngleToSector(float fAngle);
    static float SectorToAngle(uint8_t ubSector);
    // Sector steps to s the shorter way round: 0..8 for s in 0..15.
    int32_t ComputeAbsoluteSectorDifference(int32_t slSector, float fRatio) const;
    int32_t ComputeAbsoluteSectorDifference(const KWGeoVector2D& v, float fRatio) const;

    // Unit direction of each sector, (sin, -cos) of 22.5 degrees times s.
    static const float marraySectorX[16];
    static const float marraySectorY[16];
};

inline KWGeoVector2D operator*(float fK, const KWGeoVector2D& v) { return KWGeoVector2D(fK * v.x, fK * v.y); }
inline KWGeoVector2D operator*(const KWGeoVector2D& v, float fK) { return KWGeoVector2D(v.x * fK, v.y * fK); }

inline KWGeoPoint2D& KWGeoPoint2D::operator+=(const KWGeoVector2D& v)
{
    x += v.x;
    y += v.y;
    return *this;
}
inline KWGeoPoint2D& KWGeoPoint2D::operator-=(const KWGeoVector2D& v)
{
    x -= v.x;
    y -= v.y;
    return *this;
}
inline KWGeoPoint2D KWGeoPoint2D::operator+(const KWGeoVector2D& v) const { return KWGeoPoint2D(x + v.x, y + v.y); }
inline KWGeoPoint2D KWGeoPoint2D::operator-(const KWGeoVector2D& v) const { return KWGeoPoint2D(x - v.x, y - v.y); }
inline KWGeoVector2D KWGeoPoint2D::operator-(const KWGeoPoint2D& p) const { return KWGeoVector2D(x - p.x, y - p.y); }
