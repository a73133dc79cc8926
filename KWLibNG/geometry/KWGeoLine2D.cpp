/*
 * Answers whether and where lines and rays meet other lines, rays and segments. The yes/no tests
 * mostly read the signs of single-precision cross products. The operator^ overloads hand both
 * shapes to Meet, with a test for each shape that says whether a crossing lies on it and a
 * callback that answers when both shapes lie on one line. The two ways round differently, so they
 * can differ on shapes that barely touch; the test between two rays avoids this by asking
 * operator^.
 */
#include "KWGeoLine2D.h"

#include "KWGeoBoundingBox2D.h"
#include "KWGeoLineNumerics.h"

using namespace kwgeo;

namespace
{
// The coordinate along one axis at a value of the other axis; a line that
// does not move along the asked axis answers its base coordinate.
float Evaluate(float fBase, float fOtherBase, float fDelta, float fOtherDelta, float fAt)
{
    // Also covers two equal points, where the division below would be 0 / 0.
    if (fDelta == 0.0f)
        return fBase;
    // Widened to double before the product and rounded to float once at the end. On the line
    // through (0, 1) and (4, 3), EvalY(6) gives 1 + 2 * (6 - 0) / 4 = 4.
    return static_cast<float>(fBase + static_cast<double>(fDelta) * (static_cast<double>(fAt) - fOtherBase) / fOtherDelta);
}
}  // namespace

float KWGeoLine2D::EvalX(float fY) const
{
    return Evaluate(mFirstPoint.x, mFirstPoint.y, mSecondPoint.x - mFirstPoint.x, mSecondPoint.y - mFirstPoint.y, fY);
}

float KWGeoLine2D::EvalY(float fX) const
{
    return Evaluate(mFirstPoint.y, mFirstPoint.x, mSecondPoint.y - mFirstPoint.y, mSecondPoint.x - mFirstPoint.x, fX);
}

bool KWGeoLine2D::IsIntersecting(const KWGeoLine2D& l) const
{
    const KWGeoVector2D d = mSecondPoint - mFirstPoint;
    // Infinite lines that are not parallel must cross somewhere. Parallel ones meet only if they
    // coincide, that is, if the step between their first points is parallel to them too.
    if (Det(d, l.mSecondPoint - l.mFirstPoint) != 0.0f)
        return true;
    return Det(d, l.mFirstPoint - mFirstPoint) == 0.0f;
}

bool KWGeoLine2D::IsIntersecting(const KWGeoHalfLine2D& h) const
{
    const KWGeoVector2D d = mSecondPoint - mFirstPoint;
    const float fA = Det(d, h.GetFirstPoint() - mFirstPoint);
    // An origin on the line counts as contact, whatever way the ray points.
    if (fA == 0.0f)
        return true;
    // fA tells which side of the line the origin is on and fB towards which side the ray moves.
    // The ray reaches the line only when the signs differ; fB == 0 is a parallel ray that stays
    // off it.
    const float fB = Det(d, h.GetSecondPoint() - h.GetFirstPoint());
    if (fA > 0.0f)
        return fB < 0.0f;
    if (fA < 0.0f)
        return fB > 0.0f;
    // Reached only when fA is not a number.
    return false;
}

bool KWGeoLine2D::IsIntersecting(const KWGeoSegment2D& s) const
{
    if (!KWGeoBoundingBox2D(s).IsIntersecting(*this))
        return false;
    const KWGeoVector2D d = mSecondPoint - mFirstPoint;
    const float fD1 = Det(d, s.GetFirstPoint() - mFirstPoint);
    const float fD2 = Det(d, s.GetSecondPoint() - mFirstPoint);
    // Ends on opposite sides, or an end on the line, mean contact.
    return Straddles(fD1, fD2);
}

KWGeoIntersection2D KWGeoLine2D::operator^(const KWGeoLine2D& l) const
{
    // Two equal lines give this line, so the result has the direction of the left operand.
    return Meet(*this, l, AlongLine(), AlongLine(), [this](bool) { return KWGeoIntersection2D(*this); });
}

KWGeoIntersection2D KWGeoLine2D::operator^(const KWGeoHalfLine2D& h) const
{
    return Meet(*this, h, AlongLine(), AlongHalfLine(h), [&h](bool) { return KWGeoIntersection2D(h); });
}

KWGeoIntersection2D KWGeoLine2D::operator^(const KWGeoSegment2D& s) const
{
    return Meet(*this, s, AlongLine(), AlongSegment(s), [&s](bool) { return KWGeoIntersection2D(s); });
}

bool KWGeoLine2D::operator==(const KWGeoLine2D& l) const
{
    if (Det(mSecondPoint - mFirstPoint, l.mSecondPoint - l.mFirstPoint) != 0.0f)
        return false;
    // Vertical lines have no single y at x = 0, so they are compared by x. The others are compared
    // by their exact y there, and the point order does not matter: (0, 1)-(2, 3) equals (4, 5)-(1,
    // 2), both giving 1.
    if (mSecondPoint.x - mFirstPoint.x == 0.0f && l.mSecondPoint.x - l.mFirstPoint.x == 0.0f)
        return mFirstPoint.x == l.mFirstPoint.x;
    return EvalY(0.0f) == l.EvalY(0.0f);
}

bool KWGeoHalfLine2D::IsIntersecting(const KWGeoLine2D& l) const
{
    return l.IsIntersecting(*this);
}

// Answered from the intersection itself, so the two never disagree.
bool KWGeoHalfLine2D::IsIntersecting(const KWGeoHalfLine2D& h) const
{
    return (*this ^ h).GetType() != KWGeoIntersection2D::kNone;
}

bool KWGeoHalfLine2D::IsIntersecting(const KWGeoSegment2D& s) const
{
    if (!KWGeoBoundingBox2D(s).IsIntersecting(*this))
        return false;
    const KWGeoVector2D u = mSecondPoint - mFirstPoint;
    // Seen from the origin, the crossing is ahead when turning from a to b goes the same way as
    // turning from a to u, so both cross products share a sign. For a ray from (0, 0) through (1,
    // 0), the segment (2, -1)-(2, 1) passes and (-2, -1)-(-2, 1) fails.
    const KWGeoVector2D a = s.GetFirstPoint() - mFirstPoint;
    const KWGeoVector2D b = s.GetSecondPoint() - mFirstPoint;
    const float fUA = Det(u, a);
    const float fUB = Det(u, b);
    if (!Straddles(fUA, fUB))
        return false;
    // The ends straddle the carrying line; the crossing must lie ahead.
    if (Det(a, u) > 0.0f)
        return Det(a, b) >= 0.0f;
    return Det(a, b) <= 0.0f;
}

KWGeoIntersection2D KWGeoHalfLine2D::operator^(const KWGeoLine2D& l) const
{
    return l ^ *this;
}

namespace
{
// Two rays on one line, compared along t.
KWGeoIntersection2D CollinearRays(const KWGeoHalfLine2D& h1, const KWGeoHalfLine2D& h2, bool bVertical)
{
    const float fO1 = Along(h1.GetFirstPoint(), bVertical);
    const float fD1 = Along(h1.GetSecondPoint(), bVertical);
    const float fO2 = Along(h2.GetFirstPoint(), bVertical);
    const float fD2 = Along(h2.GetSecondPoint(), bVertical);
    const bool bForward = fD1 > fO1;
    const bool bSameWay = bForward ? fD2 > fO2 : fO2 > fD2;
    const bool bAhead = bForward ? fO2 > fO1 : fO2 < fO1;
    // Of two rays pointing the same way, the one that starts further along is the overlap: origins
    // 0 and 3, both forward, give the ray from 3. Facing rays from 0 and 5 give the segment
    // between the origins.
    if (bSameWay)
        return KWGeoIntersection2D(bAhead ? h2 : h1);
    // Rays that only share their origin give nothing.
    if (bAhead)
        return KWGeoIntersection2D(KWGeoSegment2D(h1.GetFirstPoint(), h2.GetFirstPoint()));
    return KWGeoIntersection2D();
}

// A ray and a segment on one line, compared along t.
KWGeoIntersection2D CollinearRaySegment(const KWGeoHalfLine2D& h, const KWGeoSegment2D& s, bool bVertical)
{
    const KWGeoPoint2D& o = h.GetFirstPoint();
    const float fO = Along(o, bVertical);
    const bool bForward = Along(h.GetSecondPoint(), bVertical) > fO;
    auto inside = [&](const KWGeoPoint2D& e) { return bForward ? Along(e, bVertical) >= fO : Along(e, bVertical) <= fO; };
    const bool bFirstIn = inside(s.GetFirstPoint());
    const bool bSecondIn = inside(s.GetSecondPoint());
    if (!bFirstIn && !bSecondIn)
        return KWGeoIntersection2D();
    if (bFirstIn && bSecondIn)
        return KWGeoIntersection2D(s);
    const KWGeoPoint2D& beyond = bFirstIn ? s.GetFirstPoint() : s.GetSecondPoint();
    // The other end is behind the origin, so an end exactly on the origin leaves one shared point.
    // For a forward ray from 0, a segment from -2 to 0 gives that point and one from -2 to 3 gives
    // 0 to 3.
    if (Along(beyond, bVertical) == fO)
        return KWGeoIntersection2D(o);
    return KWGeoIntersection2D(KWGeoSegment2D(o, beyond));
}
}  // namespace

KWGeoIntersection2D KWGeoHalfLine2D::operator^(const KWGeoHalfLine2D& h) const
{
    return Meet(*this, h, AlongHalfLine(*this), AlongHalfLine(h),
                [&](bool bVertical) { return CollinearRays(*this, h, bVertical); });
}

KWGeoIntersection2D KWGeoHalfLine2D::operator^(const KWGeoSegment2D& s) const
{
    return Meet(*this, s, AlongHalfLine(*this), AlongSegment(s),
                [&](bool bVertical) { return CollinearRaySegment(*this, s, bVertical); });
}

bool KWGeoHalfLine2D::operator==(const KWGeoHalfLine2D& h) const
{
    return mFirstPoint == h.mFirstPoint && Det(mSecondPoint - mFirstPoint, h.mSecondPoint - h.mFirstPoint) == 0.0f;
}
