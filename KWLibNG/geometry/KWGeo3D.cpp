/*
 * Provides vector, segment, plane and bounding box arithmetic in 3D, with their file transfer. A
 * plane is built from three points in a fixed chain: edge vectors, unit normal, the constant of
 * the homogeneous equation, then the coefficients that give z from x and y. Moving a plane
 * refreshes only the values that depend on position.
 */
#include "KWGeo3D.h"

#include <cmath>

#include "KWFile.h"
#include "KWGeoSerialize.h"

float KWGeoVector3D::MaxNorm() const
{
    const float fX = std::fabs(x), fY = std::fabs(y), fZ = std::fabs(z);
    const float fXY = fX < fY ? fY : fX;
    return fXY < fZ ? fZ : fXY;
}

// The length must not be zero: the division would give infinity and the components not-a-number.
void KWGeoVector3D::Normalize()
{
    const float fR = 1.0f / std::sqrt(x * x + y * y + z * z);
    x *= fR;
    y *= fR;
    z *= fR;
}

// Removes from the offset to a its part along the line. With a at the origin, b = (2, 0, 0) and
// the point (3, 4, 0), the result is (0, 4, 0). a and b must differ, as their difference is
// normalized.
KWGeoVector3D KWGeoVector3D::DistanceVectorToLine(const KWGeoVector3D& a, const KWGeoVector3D& b) const
{
    KWGeoVector3D dir = b - a;
    dir.Normalize();
    const KWGeoVector3D w = *this - a;
    return w - (w * dir) * dir;
}

// Positions are saved as three floats; a failed transfer is left for the
// caller's own checks.
bool KWGeoVector3D::Serialize(KWFile& file)
{
    file.Serialize(&x, 4);
    file.Serialize(&y, 4);
    file.Serialize(&z, 4);
    return true;
}

bool KWGeoSegment3D::operator==(const KWGeoSegment3D& s) const
{
    // Exact comparison without tolerance; the direction of the segment does not matter.
    auto same = [](const KWGeoVector3D& a, const KWGeoVector3D& b) { return a.x == b.x && a.y == b.y && a.z == b.z; };
    return (same(mFirst, s.mFirst) && same(mSecond, s.mSecond)) || (same(mFirst, s.mSecond) && same(mSecond, s.mFirst));
}

void KWGeoPlane3D::ComputeVectors()
{
    mU = mP1 - mP0;
    mV = mP2 - mP0;
}

void KWGeoPlane3D::ComputeNormal()
{
    // Swapping P1 and P2 flips the normal. The three points must not lie on one line, or the
    // length is zero.
    mN = mU ^ mV;
    const float fLength = std::sqrt(mN.x * mN.x + mN.y * mN.y + mN.z * mN.z);
    mN.x = mN.x / fLength;
    mN.y = mN.y / fLength;
    mN.z = mN.z / fLength;
}

void KWGeoPlane3D::ComputeHomogenEquation()
{
    mfD = -mP0.x * mN.x - mP0.y * mN.y - mP0.z * mN.z;
}

// Solves the plane for z = A * x + B * y + C, so the normal's z must not be zero. For normal (0,
// 0, 1) through z = 5, D is -5 and C is 5.
void KWGeoPlane3D::ComputeZEquation()
{
    const float fK = -1.0f / mN.z;
    mfA = fK * mN.x;
    mfB = fK * mN.y;
    mfC = fK * mfD;
}

// The order is fixed, as each step reads what the one before it wrote.
void KWGeoPlane3D::InitializeAll()
{
    ComputeVectors();
    ComputeNormal();
    ComputeHomogenEquation();
    ComputeZEquation();
}

// A translation leaves U, V, N, A and B as they are, so only D and then C are computed again.
void KWGeoPlane3D::FollowTranslation()
{
    ComputeHomogenEquation();
    mfC = -mfD / mN.z;
}

KWGeoPlane3D& KWGeoPlane3D::operator+=(const KWGeoVector2D& v)
{
    for (KWGeoPoint3D* p : {&mP0, &mP1, &mP2})
    {
        p->x += v.x;
        p->y += v.y;
    }
    FollowTranslation();
    return *this;
}

KWGeoPlane3D& KWGeoPlane3D::operator+=(const KWGeoVector3D& v)
{
    for (KWGeoPoint3D* p : {&mP0, &mP1, &mP2})
        *p = *p + v;
    FollowTranslation();
    return *this;
}

// The stored order is not the field order: P1, P2 and N come before P0.
// Only the four coefficients report a failed transfer.
bool KWGeoPlane3D::Serialize(KWFile& file)
{
    mP1.Serialize(file);
    mP2.Serialize(file);
    mN.Serialize(file);
    mP0.Serialize(file);
    mU.Serialize(file);
    mV.Serialize(file);
    return KWGeoSerializeField(file, &mfA, 4) && KWGeoSerializeField(file, &mfB, 4) &&
           KWGeoSerializeField(file, &mfC, 4) && KWGeoSerializeField(file, &mfD, 4);
}

// Minimum and maximum are tested separately, since the first point in an inverted box has to set
// both.
void KWGeoBoundingBox3D::Expand(const KWGeoPoint3D& p)
{
    if (mfMinX > p.x)
        mfMinX = p.x;
    if (p.x > mfMaxX)
        mfMaxX = p.x;
    if (mfMinY > p.y)
        mfMinY = p.y;
    if (p.y > mfMaxY)
        mfMaxY = p.y;
    if (mfMinZ > p.z)
        mfMinZ = p.z;
    if (p.z > mfMaxZ)
        mfMaxZ = p.z;
}

bool KWGeoBoundingBox3D::Serialize(KWFile& file)
{
    // Stops at the first failed field, leaving the later ones untransferred.
    return KWGeoSerializeField(file, &mfMinX, 4) && KWGeoSerializeField(file, &mfMaxX, 4) &&
           KWGeoSerializeField(file, &mfMinY, 4) && KWGeoSerializeField(file, &mfMaxY, 4) &&
           KWGeoSerializeField(file, &mfMinZ, 4) && KWGeoSerializeField(file, &mfMaxZ, 4);
}
