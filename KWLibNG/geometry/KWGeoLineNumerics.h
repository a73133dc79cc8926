// Numeric conventions shared by the line, half line and segment intersections
// (not installed with the public headers): differences of two coordinates in
// single precision widened to double, slopes and crossings in double, exact
// parallel and collinear tests, and the one tolerance of the "lies along" tests.
#pragma once

#include "KWGeoIntersection2D.h"

namespace kwgeo
{
// 1e-9 rounded to float first, then widened.
inline constexpr double kdEpsilon = static_cast<double>(1e-9f);

// The single-precision cross product of the yes/no tests.
inline float Det(const KWGeoVector2D& u, const KWGeoVector2D& v) { return u.Det(v, 1.0f); }

// Two cross products of opposite signs, zero counting as either: touching counts.
inline bool Straddles(float f1, float f2) { return (f1 >= 0.0f && f2 <= 0.0f) || (f1 <= 0.0f && f2 >= 0.0f); }

struct Slope
{
    bool mbVertical;
    double mdM;  // slope
    double mdC;  // intercept
};

inline Slope SlopeOf(const KWGeoLine2D& l)
{
    const KWGeoPoint2D& p = l.GetFirstPoint();
    const KWGeoPoint2D& q = l.GetSecondPoint();
    const float fDX = q.x - p.x;
    if (fDX == 0.0f)
        return {true, 0.0, 0.0};
    const double dM = static_cast<double>(q.y - p.y) / static_cast<double>(fDX);
    return {false, dM, static_cast<double>(p.y) - static_cast<double>(p.x) * dM};
}

// The coordinate that a shape is compared along: y when it is vertical.
inline float Along(const KWGeoPoint2D& p, bool bVertical) { return bVertical ? p.y : p.x; }

// v is an abscissa for a non-vertical ray and an ordinate for a vertical one.
inline bool LiesAlongHalfLine(const KWGeoLine2D& h, bool bVertical, double dV)
{
    const KWGeoPoint2D& o = h.GetFirstPoint();
    const KWGeoPoint2D& d = h.GetSecondPoint();
    if (!bVertical)
        return (d.x > o.x && dV >= o.x - kdEpsilon) || (d.x < o.x && dV <= o.x + kdEpsilon);
    if (d.y > o.y)
        return dV >= o.y - kdEpsilon;
    return dV <= o.y + kdEpsilon;
}

inline bool LiesAlongSegment(const KWGeoLine2D& s, bool bVertical, double dV)
{
    const double dA = Along(s.GetFirstPoint(), bVertical);
    const double dB = Along(s.GetSecondPoint(), bVertical);
    return (dV <= dA + kdEpsilon && dV >= dB - kdEpsilon) || (dV >= dA - kdEpsilon && dV <= dB + kdEpsilon);
}

// The crossing of two non-parallel, non-vertical shapes, as the abscissa.
inline double CrossingX(const Slope& s1, const Slope& s2) { return (s2.mdC - s1.mdC) / (s1.mdM - s2.mdM); }

// The ordinate at x is computed from the unrounded abscissa; both round once.
inline KWGeoIntersection2D PointAt(double dX, double dY)
{
    return KWGeoIntersection2D(KWGeoPoint2D(static_cast<float>(dX), static_cast<float>(dY)));
}

// The five cases shared by every intersection of two straight shapes.
// AlongFirst(bVertical, v) and AlongSecond(bVertical, v) say whether a value
// lies along each shape (always, for a line); Collinear(bVertical) answers
// for two shapes on one line.
template <typename AlongFirst, typename AlongSecond, typename Collinear>
KWGeoIntersection2D Meet(const KWGeoLine2D& first, const KWGeoLine2D& second, AlongFirst alongFirst,
                         AlongSecond alongSecond, Collinear collinear)
{
    const Slope s1 = SlopeOf(first);
    const Slope s2 = SlopeOf(second);
    const float fX1 = first.GetFirstPoint().x;
    const float fX2 = second.GetFirstPoint().x;
    if (s1.mbVertical && s2.mbVertical)
        return fX1 == fX2 ? collinear(true) : KWGeoIntersection2D();
    if (s1.mbVertical)
    {
        const double dY = s2.mdC + s2.mdM * fX1;
        return alongFirst(true, dY) && alongSecond(false, fX1) ? PointAt(fX1, dY) : KWGeoIntersection2D();
    }
    if (s2.mbVertical)
    {
        const double dY = s1.mdM * fX2 + s1.mdC;
        return alongFirst(false, fX2) && alongSecond(true, dY) ? PointAt(fX2, dY) : KWGeoIntersection2D();
    }
    // Parallel, and on one line when the intercepts match too: no tolerance.
    if (s1.mdM == s2.mdM)
        return s1.mdC == s2.mdC ? collinear(false) : KWGeoIntersection2D();
    const double dX = CrossingX(s1, s2);
    return alongFirst(false, dX) && alongSecond(false, dX) ? PointAt(dX, s1.mdC + s1.mdM * dX) : KWGeoIntersection2D();
}

// "Lies along" tests in the form Meet takes.
inline auto AlongLine() { return [](bool, double) { return true; }; }
inline auto AlongHalfLine(const KWGeoLine2D& h)
{
    return [&h](bool bVertical, double dV) { return LiesAlongHalfLine(h, bVertical, dV); };
}
inline auto AlongSegment(const KWGeoLine2D& s)
{
    return [&s](bool bVertical, double dV) { return LiesAlongSegment(s, bVertical, dV); };
}
}  // namespace kwgeo
