/*
 * Works out hits, overlaps and nearest points for a bounded segment. Queries against lines, half
 * lines and boxes are handed to the other shape's own operator, so their rules live there. Two
 * segments are settled here: the hit test rejects by boxes and then by cross product signs, while
 * operator^ gives Meet a callback that runs CollinearOverlap. The point queries compare dot
 * products with the segment's direction, which tells whether a point projects before, inside or
 * past it.
 */
#include "KWGeoSegment2D.h"

#include <cmath>

#include "KWGeoBoundingBox2D.h"
#include "KWGeoLineNumerics.h"

using namespace kwgeo;

namespace
{
// Two segments on one line, compared along t with exact comparisons.
KWGeoIntersection2D CollinearOverlap(const KWGeoSegment2D& s1, const KWGeoSegment2D& s2, bool bVertical)
{
    // With equal t the second end is taken as the low one.
    auto order = [bVertical](const KWGeoSegment2D& s, const KWGeoPoint2D*& lo, const KWGeoPoint2D*& hi) {
        const bool bFirstLow = Along(s.GetSecondPoint(), bVertical) > Along(s.GetFirstPoint(), bVertical);
        lo = bFirstLow ? &s.GetFirstPoint() : &s.GetSecondPoint();
        hi = bFirstLow ? &s.GetSecondPoint() : &s.GetFirstPoint();
    };
    const KWGeoPoint2D *aLo, *aHi, *bLo, *bHi;
    order(s1, aLo, aHi);
    order(s2, bLo, bHi);
    const float fALo = Along(*aLo, bVertical), fAHi = Along(*aHi, bVertical);
    const float fBLo = Along(*bLo, bVertical), fBHi = Along(*bHi, bVertical);

    if (fALo > fBHi || fBLo > fAHi)
        return KWGeoIntersection2D();
    // Touching ends must be tested before containment, or they would come back as a zero-length
    // segment. With s1 over t 0..4 and s2 over 4..9 the answer is the point at 4.
    if (fBHi == fALo)
        return KWGeoIntersection2D(*aLo);
    if (fAHi == fBLo)
        return KWGeoIntersection2D(*bLo);
    if (fBLo <= fALo && fAHi <= fBHi)
        return KWGeoIntersection2D(s1);
    if (fALo <= fBLo && fBHi <= fAHi)
        return KWGeoIntersection2D(s2);
    // Here neither holds the other, so the overlap runs from the higher low end to the lower high
    // end: 2..6 against 0..4 gives 2..4.
    if (fALo > fBLo)
        return KWGeoIntersection2D(KWGeoSegment2D(*aLo, *bHi));
    return KWGeoIntersection2D(KWGeoSegment2D(*bLo, *aHi));
}
}  // namespace

bool KWGeoSegment2D::IsIntersecting(const KWGeoLine2D& l) const
{
    return l.IsIntersecting(*this);
}

bool KWGeoSegment2D::IsIntersecting(const KWGeoHalfLine2D& h) const
{
    return h.IsIntersecting(*this);
}

bool KWGeoSegment2D::IsIntersecting(const KWGeoBoundingBox2D& b) const
{
    return b.IsIntersecting(*this);
}

bool KWGeoSegment2D::IsIntersecting(const KWGeoPoint2D& p) const
{
    // A zero cross product accepts the whole endless line, so the box first limits p to the
    // segment's extent.
    if (!KWGeoBoundingBox2D(*this).IsInside(p))
        return false;
    return Det(mSecondPoint - mFirstPoint, p - mFirstPoint) == 0.0f;
}

bool KWGeoSegment2D::IsIntersecting(const KWGeoSegment2D& s) const
{
    if (!KWGeoBoundingBox2D(*this).IsIntersecting(KWGeoBoundingBox2D(s)))
        return false;
    const KWGeoVector2D u = mFirstPoint - mSecondPoint;
    if (!Straddles(Det(u, s.mFirstPoint - mFirstPoint), Det(u, s.mSecondPoint - mFirstPoint)))
        return false;
    const KWGeoVector2D w = s.mSecondPoint - s.mFirstPoint;
    // The two offsets run in opposite senses, from this segment to s and from s to this segment.
    // Equal signs therefore mean that the ends lie on opposite sides of s, and a zero counts as
    // touching.
    const float fE1 = Det(w, s.mFirstPoint - mFirstPoint);
    const float fE2 = Det(w, mSecondPoint - s.mFirstPoint);
    return (fE1 <= 0.0f && fE2 <= 0.0f) || (fE1 >= 0.0f && fE2 >= 0.0f);
}

KWGeoIntersection2D KWGeoSegment2D::operator^(const KWGeoLine2D& l) const
{
    return l ^ *this;
}

KWGeoIntersection2D KWGeoSegment2D::operator^(const KWGeoHalfLine2D& h) const
{
    return h ^ *this;
}

KWGeoIntersection2D KWGeoSegment2D::operator^(const KWGeoSegment2D& s) const
{
    return Meet(*this, s, AlongSegment(*this), AlongSegment(s),
                [&](bool bVertical) { return CollinearOverlap(*this, s, bVertical); });
}

bool KWGeoSegment2D::IsBetween(const KWGeoPoint2D& p) const
{
    const KWGeoVector2D u = mSecondPoint - mFirstPoint;
    if ((p - mFirstPoint) * u < 0.0f)
        return false;
    return (p - mSecondPoint) * u <= 0.0f;
}

float KWGeoSegment2D::ComputeDistance(const KWGeoPoint2D& p) const
{
    // A zero-length segment passes IsBetween, since both products are 0, and is then caught by the
    // norm test before the division in Normalize.
    if (IsBetween(p))
    {
        KWGeoVector2D n = (mSecondPoint - mFirstPoint).GetNormal(true, 1.0f);
        // A segment too short to have a direction is measured as its end point.
        if (n.Norm(1.0f) != 0.0f)
        {
            n.Normalize(1.0f);
            return std::fabs((p - mFirstPoint) * n);
        }
    }
    const float fFirst = (p - mFirstPoint).SquareNorm(1.0f);
    const float fSecond = (p - mSecondPoint).SquareNorm(1.0f);
    return std::sqrt(fSecond < fFirst ? fSecond : fFirst);
}

void KWGeoSegment2D::ComputeNearestPoint(KWGeoPoint2D& out, const KWGeoPoint2D& p) const
{
    const KWGeoVector2D u = mSecondPoint - mFirstPoint;
    // Taking the second end first also settles equal ends, where u is zero, before the division by
    // u * u.
    if ((p - mSecondPoint) * u >= 0.0f)
        out = mSecondPoint;
    else if ((p - mFirstPoint) * u <= 0.0f)
        out = mFirstPoint;
    else
        out = mFirstPoint + ((p - mFirstPoint) * u / (u * u)) * u;
}

float KWGeoSegment2D::ComputeNearestPoint(const KWGeoPoint2D& p) const
{
    const KWGeoVector2D u = mSecondPoint - mFirstPoint;
    if ((p - mSecondPoint) * u >= 0.0f)
        return 1.0f;
    if ((p - mFirstPoint) * u <= 0.0f)
        return 0.0f;
    return (p - mFirstPoint) * u / (u * u);
}
