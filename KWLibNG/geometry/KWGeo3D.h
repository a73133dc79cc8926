// The small 3D set of the map with heights: positions and directions, the
// plane that answers the height of an obstacle's top or bottom at a map
// point, and the 3D box.
#pragma once

#include "KWGeoVector2D.h"

class KWFile;
class KWGeoPoint3D;

// Default construction leaves the fields unset, as for the other plain 3D types.
class KWGeoVector3D
{
public:
    KWGeoVector3D() {}
    KWGeoVector3D(float fX, float fY, float fZ) : x(fX), y(fY), z(fZ) {}
    KWGeoVector3D(const KWGeoPoint2D& p, float fZ) : x(p.x), y(p.y), z(fZ) {}
    // The vector from a to b.
    KWGeoVector3D(const KWGeoPoint3D& a, const KWGeoPoint3D& b);

    KWGeoVector3D operator+(const KWGeoVector3D& v) const { return KWGeoVector3D(x + v.x, y + v.y, z + v.z); }
    KWGeoVector3D operator-(const KWGeoVector3D& v) const { return KWGeoVector3D(x - v.x, y - v.y, z - v.z); }
    float operator*(const KWGeoVector3D& v) const { return x * v.x + y * v.y + z * v.z; }
    // Cross product.
    KWGeoVector3D operator^(const KWGeoVector3D& v) const
    {
        return KWGeoVector3D(y * v.z - v.y * z, z * v.x - v.z * x, x * v.y - y * v.x);
    }

    float MaxNorm() const;
    // Multiplies by the reciprocal of the length; a zero vector becomes not-a-number.
    void Normalize();
    // The perpendicular from the line through a and b to this point.
    KWGeoVector3D DistanceVectorToLine(const KWGeoVector3D& a, const KWGeoVector3D& b) const;

    // x, y, z as three 4-byte floats; failures are not reported (always true).
    bool Serialize(KWFile& file);

    float x;
    float y;
    float z;
};

inline KWGeoVector3D operator*(float fK, const KWGeoVector3D& v) { return KWGeoVector3D(fK * v.x, fK * v.y, fK * v.z); }
// The reciprocal is formed once and multiplied in.
inline KWGeoVector3D operator/(const KWGeoVector3D& v, float fK) { return (1.0f / fK) * v; }

class KWGeoPoint3D : public KWGeoVector3D
{
public:
    KWGeoPoint3D() {}
    KWGeoPoint3D(float fX, float fY, float fZ) : KWGeoVector3D(fX, fY, fZ) {}
    KWGeoPoint3D(const KWGeoPoint2D& p, float fZ) : KWGeoVector3D(p, fZ) {}
    KWGeoPoint3D(const KWGeoVector3D& v) : KWGeoVector3D(v) {}
};

inline KWGeoVector3D::KWGeoVector3D(const KWGeoPoint3D& a, const KWGeoPoint3D& b)
    : x(b.x - a.x), y(b.y - a.y), z(b.z - a.z)
{
}

class KWGeoSegment3D
{
public:
    KWGeoSegment3D() {}
    KWGeoSegment3D(const KWGeoPoint3D& a, const KWGeoPoint3D& b) : mFirst(a), mSecond(b) {}

    void Set(const KWGeoPoint3D& a, const KWGeoPoint3D& b)
    {
        mFirst = a;
        mSecond = b;
    }
    const KWGeoPoint3D& GetFirstPoint() const { return mFirst; }
    const KWGeoPoint3D& GetSecondPoint() const { return mSecond; }

    // Equal ends in the same or in the opposite order.
    bool operator==(const KWGeoSegment3D& s) const;
    bool operator!=(const KWGeoSegment3D& s) const { return !(*this == s); }

private:
    KWGeoPoint3D mFirst;
    KWGeoPoint3D mSecond;
};

// A plane through three points. U, V, N, d and the z-equation
// z = a*x + b*y + c are caches: setting the points does not update them,
// InitializeAll does.
class KWGeoPlane3D
{
public:
    KWGeoPlane3D() {}
    KWGeoPlane3D(const KWGeoPoint3D& p0, const KWGeoPoint3D& p1, const KWGeoPoint3D& p2) : mP0(p0), mP1(p1), mP2(p2) {}

    void SetPoints(const KWGeoPoint3D& p0, const KWGeoPoint3D& p1, const KWGeoPoint3D& p2)
    {
        mP0 = p0;
        mP1 = p1;
        mP2 = p2;
    }
    void SetFrame(const KWGeoPoint3D& p0, const KWGeoVector3D& u, const KWGeoVector3D& v)
    {
        mP0 = p0;
        mU = u;
        mV = v;
    }

    void ComputeVectors();
    void ComputeNormal();
    void ComputeHomogenEquation();
    void ComputeZEquation();
    void InitializeAll();

    const KWGeoVector3D& GetNormal() const { return mN; }
    const KWGeoPoint3D& GetFirstPoint() const { return mP0; }
    float GetA() const { return mfA; }
    float GetB() const { return mfB; }
    float GetC() const { return mfC; }

    // The height of the plane above the map point (x, y).
    float ComputeZ(float fX, float fY) const { return fX * mfA + fY * mfB + mfC; }
    // The height at P0 + (dx, dy) relative to P0's height.
    float ComputeZIncrement(float fDX, float fDY) const
    {
        return (fDX + mP0.x) * mfA + (fDY + mP0.y) * mfB + mfC - mP0.z;
    }

    // A translation keeps U, V, N, a and b; only d and c follow.
    KWGeoPlane3D& operator+=(const KWGeoVector2D& v);
    KWGeoPlane3D& operator+=(const KWGeoVector3D& v);

    // 88 bytes: P1, P2, N, P0, U, V, then a, b, c, d.
    bool Serialize(KWFile& file);

private:
    void FollowTranslation();

    KWGeoPoint3D mP0;
    KWGeoPoint3D mP1;
    KWGeoPoint3D mP2;
    KWGeoVector3D mU;
    KWGeoVector3D mV;
    KWGeoVector3D mN;
    float mfD;
    float mfA;
    float mfB;
    float mfC;
};

// Starts inverted, so that the first Expand makes it the point added.
class KWGeoBoundingBox3D
{
public:
    KWGeoBoundingBox3D()
        : mfMinX(1e30f), mfMaxX(-1e30f), mfMinY(1e30f), mfMaxY(-1e30f), mfMinZ(1e30f), mfMaxZ(-1e30f)
    {
    }

    void SetTopLeftFront(const KWGeoVector3D& v)
    {
        mfMinX = v.x;
        mfMinY = v.y;
        mfMinZ = v.z;
    }
    void SetBottomRightBack(const KWGeoVector3D& v)
    {
        mfMaxX = v.x;
        mfMaxY = v.y;
        mfMaxZ = v.z;
    }
    KWGeoVector3D GetTopLeftFront() const { return KWGeoVector3D(mfMinX, mfMinY, mfMinZ); }
    KWGeoVector3D GetBottomRightBack() const { return KWGeoVector3D(mfMaxX, mfMaxY, mfMaxZ); }

    void Expand(const KWGeoPoint3D& p);
    // All inclusive; an inverted box contains nothing.
    bool IsInside(const KWGeoVector3D& p) const
    {
        return mfMinX <= p.x && p.x <= mfMaxX && mfMinY <= p.y && p.y <= mfMaxY && mfMinZ <= p.z && p.z <= mfMaxZ;
    }

    // The six floats in field order.
    bool Serialize(KWFile& file);

private:
    float mfMinX;
    float mfMaxX;
    float mfMinY;
    float mfMaxY;
    float mfMinZ;
    float mfMaxZ;
};
