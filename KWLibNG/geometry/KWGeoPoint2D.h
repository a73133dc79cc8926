// The 2D position of the engine and the game: two 32-bit floats, x growing to
// the right and y growing downwards (screen convention).
#pragma once

#include <cmath>

class KWFile;
class KWGeoVector2D;

class KWGeoPoint2D
{
public:
    KWGeoPoint2D() : x(0.0f), y(0.0f) {}
    KWGeoPoint2D(float fX, float fY) : x(fX), y(fY) {}
    KWGeoPoint2D(const KWGeoPoint2D& p) { Copy(p); }
    // No virtual destructor: a point owns nothing, and the map location type
    // of the level derives from it only to add its own fields.
    ~KWGeoPoint2D() { Destroy(); }

    KWGeoPoint2D& operator=(const KWGeoPoint2D& p)
    {
        if (&p != this)
            Copy(p);
        return *this;
    }
    void Copy(const KWGeoPoint2D& p)
    {
        x = p.x;
        y = p.y;
    }
    void Destroy() {}

    // Exact comparison: a coordinate that is not a number makes two points unequal.
    bool operator==(const KWGeoPoint2D& p) const { return x == p.x && y == p.y; }
    bool operator!=(const KWGeoPoint2D& p) const { return !(*this == p); }

    // All four comparisons strict: a difference equal to the tolerance is not near.
    bool IsNear(const KWGeoPoint2D& p, float fTolerance) const
    {
        return fTolerance > (x - p.x) && fTolerance > (p.x - x) && fTolerance > (y - p.y) && fTolerance > (p.y - y);
    }

    inline KWGeoPoint2D& operator+=(const KWGeoVector2D& v);
    inline KWGeoPoint2D& operator-=(const KWGeoVector2D& v);
    inline KWGeoPoint2D operator+(const KWGeoVector2D& v) const;
    inline KWGeoPoint2D operator-(const KWGeoVector2D& v) const;
    // The vector from p to this point.
    inline KWGeoVector2D operator-(const KWGeoPoint2D& p) const;

    void Floor()
    {
        x = std::floor(x);
        y = std::floor(y);
    }
    void Discretize() { Floor(); }
    KWGeoPoint2D GetFloored() const { return KWGeoPoint2D(std::floor(x), std::floor(y)); }
    KWGeoPoint2D GetDiscretized() const { return GetFloored(); }

    // Rotation about a centre; a positive angle turns clockwise on screen.
    void Rotate(const KWGeoPoint2D& centre, float fAngle);
    KWGeoPoint2D GetRotated(const KWGeoPoint2D& centre, float fAngle) const;

    // x then y, two 4-byte floats, in the file's direction.
    virtual bool Serialize(KWFile& file);

    float x;
    float y;
};

#include "KWGeoVector2D.h"
