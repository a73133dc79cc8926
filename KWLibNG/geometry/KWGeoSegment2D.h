// The bounded straight piece between two points, the most used shape of the
// engine after the point: every line of a level is one.
#pragma once

#include "KWGeoLine2D.h"

class KWGeoBoundingBox2D;

class KWGeoSegment2D : public KWGeoHalfLine2D
{
public:
    KWGeoSegment2D() {}
    KWGeoSegment2D(const KWGeoPoint2D& a, const KWGeoPoint2D& b) : KWGeoHalfLine2D(a, b) {}
    explicit KWGeoSegment2D(const KWGeoLine2D& l) : KWGeoHalfLine2D(l) {}
    explicit KWGeoSegment2D(const KWGeoHalfLine2D& h) : KWGeoHalfLine2D(h) {}
    KWGeoSegment2D(const KWGeoSegment2D& s) : KWGeoHalfLine2D(s) {}

    KWGeoSegment2D& operator=(const KWGeoSegment2D& s)
    {
        KWGeoLine2D::operator=(s);
        return *this;
    }
    KWGeoSegment2D& operator+=(const KWGeoVector2D& v)
    {
        mFirstPoint += v;
        mSecondPoint += v;
        return *this;
    }

    // Equal ends in the same or in the opposite order.
    bool operator==(const KWGeoSegment2D& s) const
    {
        return (mFirstPoint == s.mFirstPoint && mSecondPoint == s.mSecondPoint) ||
               (mFirstPoint == s.mSecondPoint && mSecondPoint == s.mFirstPoint);
    }
    bool operator!=(const KWGeoSegment2D& s) const { return !(*this == s); }

    bool IsIntersecting(const KWGeoLine2D& l) const;
    bool IsIntersecting(const KWGeoHalfLine2D& h) const;
    bool IsIntersecting(const KWGeoBoundingBox2D& b) const;
    // No tolerance: a point computed on the segment may miss it by rounding.
    bool IsIntersecting(const KWGeoPoint2D& p) const;
    // Touching counts; rejects by boxes before any cross product.
    bool IsIntersecting(const KWGeoSegment2D& s) const;

    KWGeoIntersection2D operator^(const KWGeoLine2D& l) const;
    KWGeoIntersection2D operator^(const KWGeoHalfLine2D& h) const;
    KWGeoIntersection2D operator^(const KWGeoSegment2D& s) const;

    // True when p projects onto the segment, both ends included.
    bool IsBetween(const KWGeoPoint2D& p) const;
    float ComputeDistance(const KWGeoPoint2D& p) const;
    void ComputeNearestPoint(KWGeoPoint2D& out, const KWGeoPoint2D& p) const;
    // The parameter of the nearest point: 0 at the first end, 1 at the second.
    float ComputeNearestPoint(const KWGeoPoint2D& p) const;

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

#include "KWGeoIntersection2D.h"
