// The infinite line and the ray: the root of the chain line, half line,
// segment. The order of the two points gives the line a direction.
#pragma once

#include "KWGeoVector2D.h"
#include "KWList.h"

class KWGeoHalfLine2D;
class KWGeoSegment2D;
class KWGeoIntersection2D;
class KWGeoPolyLine2DList;
class KWGeoPolyLine2DArray;
class KWGeoPolygon2DList;
class KWGeoPolygon2DArray;

class KWGeoLine2D
{
public:
    KWGeoLine2D() {}
    KWGeoLine2D(const KWGeoPoint2D& a, const KWGeoPoint2D& b) : mFirstPoint(a), mSecondPoint(b) {}
    KWGeoLine2D(const KWGeoPoint2D& a, const KWGeoVector2D& v) : mFirstPoint(a), mSecondPoint(a + v) {}
    KWGeoLine2D(const KWGeoLine2D& l) { Copy(l); }
    ~KWGeoLine2D() { Destroy(); }

    KWGeoLine2D& operator=(const KWGeoLine2D& l)
    {
        if (&l != this)
            Copy(l);
        return *this;
    }
    void Copy(const KWGeoLine2D& l)
    {
        mFirstPoint = l.mFirstPoint;
        mSecondPoint = l.mSecondPoint;
    }
    void Destroy() {}

    void Set(const KWGeoPoint2D& a, const KWGeoPoint2D& b)
    {
        mFirstPoint = a;
        mSecondPoint = b;
    }
    void SetVector(const KWGeoVector2D& v) { mSecondPoint = mFirstPoint + v; }
    const KWGeoPoint2D& GetFirstPoint() const { return mFirstPoint; }
    const KWGeoPoint2D& GetSecondPoint() const { return mSecondPoint; }

    // The x at height y; a vertical line answers its x.
    float EvalX(float fY) const;
    // The y at abscissa x; a horizontal line answers its y.
    float EvalY(float fX) const;

    bool IsIntersecting(const KWGeoLine2D& l) const;
    bool IsIntersecting(const KWGeoHalfLine2D& h) const;
    bool IsIntersecting(const KWGeoSegment2D& s) const;

    KWGeoIntersection2D operator^(const KWGeoLine2D& l) const;
    KWGeoIntersection2D operator^(const KWGeoHalfLine2D& h) const;
    KWGeoIntersection2D operator^(const KWGeoSegment2D& s) const;

    bool operator==(const KWGeoLine2D& l) const;
    bool operator!=(const KWGeoLine2D& l) const { return !(*this == l); }

    // Polyline and polygon side: defined with the polyline and polygon
    // classes (their sources), which the walks need complete.
    bool IsIntersecting(const KWGeoPolyLine2DList& p) const;
    bool IsIntersecting(const KWGeoPolyLine2DArray& p) const;
    bool IsIntersecting(const KWGeoPolygon2DList& p) const;
    bool IsIntersecting(const KWGeoPolygon2DArray& p) const;
    KWList<KWGeoIntersection2D> operator^(const KWGeoPolyLine2DList& p) const;
    KWList<KWGeoIntersection2D> operator^(const KWGeoPolyLine2DArray& p) const;
    KWList<KWGeoIntersection2D> operator^(const KWGeoPolygon2DList& p) const;
    KWList<KWGeoIntersection2D> operator^(const KWGeoPolygon2DArray& p) const;

protected:
    KWGeoPoint2D mFirstPoint;
    KWGeoPoint2D mSecondPoint;
};

// The ray from the first point (the origin) through the second.
class KWGeoHalfLine2D : public KWGeoLine2D
{
public:
    KWGeoHalfLine2D() {}
    KWGeoHalfLine2D(const KWGeoPoint2D& origin, const KWGeoPoint2D& through) : KWGeoLine2D(origin, through) {}
    explicit KWGeoHalfLine2D(const KWGeoLine2D& l) : KWGeoLine2D(l) {}
    KWGeoHalfLine2D(const KWGeoHalfLine2D& h) : KWGeoLine2D(h) {}

    KWGeoHalfLine2D& operator=(const KWGeoHalfLine2D& h)
    {
        KWGeoLine2D::operator=(h);
        return *this;
    }

    // Same origin, pointing the opposite way.
    KWGeoHalfLine2D operator-() const
    {
        return KWGeoHalfLine2D(mFirstPoint, mFirstPoint + (mFirstPoint - mSecondPoint));
    }

    bool IsIntersecting(const KWGeoLine2D& l) const;
    // Answered from operator^.
    bool IsIntersecting(const KWGeoHalfLine2D& h) const;
    bool IsIntersecting(const KWGeoSegment2D& s) const;

    KWGeoIntersection2D operator^(const KWGeoLine2D& l) const;
    KWGeoIntersection2D operator^(const KWGeoHalfLine2D& h) const;
    KWGeoIntersection2D operator^(const KWGeoSegment2D& s) const;

    // Same origin and parallel directions.
    bool operator==(const KWGeoHalfLine2D& h) const;
    bool operator!=(const KWGeoHalfLine2D& h) const { return !(*this == h); }

    // Polyline and polygon side: defined with the polyline and polygon classes.
    bool IsIntersecting(const KWGeoPolyLine2DList& p) const;
    bool IsIntersecting(const KWGeoPolyLine2DArray& p) const;
    bool IsIntersecting(const KWGeoPolygon2DList& p) const;
    bool IsIntersecting(const KWGeoPolygon2DArray& p) const;
    KWList<KWGeoIntersection2D> operator^(const KWGeoPolyLine2DList& p) const;
    KWList<KWGeoIntersection2D> operator^(const KWGeoPolyLine2DArray& p) const;
    KWList<KWGeoIntersection2D> operator^(const KWGeoPolygon2DList& p) const;
    KWList<KWGeoIntersection2D> operator^(const KWGeoPolygon2DArray& p) const;
};

// The segment and the intersection result complete this family for every includer.
#include "KWGeoSegment2D.h"
