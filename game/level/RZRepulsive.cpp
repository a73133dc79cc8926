/*
 * Bends an actor's step near walls and corners. SetForce turns an inner distance and a width into
 * a linear ramp, IsDeviating measures a tentative position, and ComputeDeviation uses that
 * distance and the ramp to pick how far from the obstacle the step may end, then builds a step of
 * unchanged length that ends there. A line splits the step into parts along and across the wall,
 * while a point intersects two circles. Force and geometry must be set before either query.
 */
#include "RZRepulsive.h"

#include <cmath>

#include "KWDrawManager.h"
#include "RZLevelSerialize.h"
#include "RZSectorMotion.h"

// ---- Repulsive line -------------------------------------------------------

void RZRepulsiveLine::Create(const KWGeoPoint2D& first, const KWGeoPoint2D& second, float fInner, float fWidth,
                             RZSectorMotion* pSector)
{
    // Without a sector the side bit and the active flag keep their earlier values.
    if (pSector != nullptr)
    {
        if (pSector->mType & RZSectorType::kWalkable)
            mType |= RZLineType::kSide;
        else
            mType &= ~RZLineType::kSide;
        mbActive = pSector->mbActive;
    }
    mpSectorMotion = pSector;
    Set(first, second);
    mpSector = nullptr;
    SetForce(fInner, fWidth);
    // Comes last: the normal depends on both end points and on the side bit set above.
    InitializeNormal();
}

void RZRepulsiveLine::SetForce(float fInner, float fWidth)
{
    mfOuterDistance = fInner + fWidth;
    mfInnerDistance = fInner;
    // The ramp slope * distance + offset is 0 at the inner distance and 1 at the outer one. Inner
    // 10 and width 5 give slope 0.2 and offset -2, so distance 12.5 yields 0.5. The width must be
    // above 0.
    mfRampSlope = 1.0f / (mfOuterDistance - mfInnerDistance);
    mfRampOffset = -mfRampSlope * fInner;
}

void RZRepulsiveLine::InitializeNormal()
{
    mvDirection = mSecondPoint - mFirstPoint;
    mvDirection.Normalize(1.0f);
    mvNormal = mvDirection.GetNormal((mType & RZLineType::kSide) != 0, 1.0f);
}

bool RZRepulsiveLine::IsDeviating(const KWGeoPoint2D& position, float& fDistance) const
{
    fDistance = KWGeoVector2D(position - mFirstPoint) * mvNormal;
    if (!(mType & RZLineType::kBothSides) && fDistance < 0.0f)
        return false;
    // The negated comparison also turns down a NaN distance.
    if (!(mfOuterDistance > std::fabs(fDistance)))
        return false;
    return IsBetween(position);
}

bool RZRepulsiveLine::ComputeDeviation(KWGeoVector2D& result, const KWGeoVector2D& direction,
                                       const KWGeoPoint2D& position, const KWGeoPoint2D&, float fStep,
                                       float fDistance, float fRadius) const
{
    const float a = fStep, b = fDistance, c = fRadius;
    const float fI = mfInnerDistance, fO = mfOuterDistance;
    const float d = KWGeoVector2D(position - mFirstPoint) * mvNormal;
    // The part of the normal motion to take away, in double precision.
    double dDelta;
    // b is the tentative distance, d the present one, and the step ends at d - dDelta. On the
    // ramp, t = 1 keeps b and t = 0 keeps d: with inner 10, width 5, radius 2, d = 16 and b = 14,
    // t is 0.4 and the step ends at 15.2. Closer in, it stops at the inner edge, or moves outward
    // by 0.95 of the step if the actor is already past it. The other branch mirrors this for
    // negative distances.
    if (b > 0.0f)
    {
        if (b >= c + fI)
        {
            if (b >= c + fO)
                return false;
            const double t = (static_cast<double>(b) - c) * mfRampSlope + mfRampOffset;
            dDelta = d - (t * b + (1.0 - t) * d);
        }
        else if (d < c + fI)
            dDelta = -0.95 * a;
        else
            dDelta = static_cast<double>(d) - (static_cast<double>(c) + fI);
    }
    else
    {
        if (b <= -(c + fI))
        {
            if (c + fO <= -b)
                return false;
            const double t = (-static_cast<double>(b) - c) * mfRampSlope + mfRampOffset;
            dDelta = d - (t * b + (1.0 - t) * d);
        }
        else if (d > -(c + fI))
            dDelta = 0.95 * a;
        else
            dDelta = static_cast<double>(d) + (static_cast<double>(c) + fI);
    }
    const float fDelta = static_cast<float>(dDelta);
    // A normal part longer than the step would put a negative number under the root; result is
    // then left untouched.
    if (std::fabs(fDelta) > a)
        return false;
    const float s = std::sqrt(a * a - fDelta * fDelta);
    const float fAlong = direction * mvDirection > 0.0f ? s : -s;
    result = KWGeoVector2D(fAlong * mvDirection.x - fDelta * mvNormal.x, fAlong * mvDirection.y - fDelta * mvNormal.y);
    return true;
}

void RZRepulsiveLine::Display(KWDrawManager* pDraw, KWGeoBoundingBox2D view, uint16_t uwColor)
{
    RZLine::Display(pDraw, view, uwColor);
    const KWGeoPoint2D middle = mFirstPoint + 0.5f * KWGeoVector2D(mSecondPoint - mFirstPoint);
    // Clipped in map coordinates first, then shifted by the view's corner for drawing.
    const KWGeoIntersection2D clipped = view.Clip(KWGeoSegment2D(middle, middle + 4.0f * mvNormal));
    if (clipped.GetType() != KWGeoIntersection2D::kSegment)
        return;
    const KWGeoVector2D corner(view.GetTopLeft());
    const KWGeoSegment2D& s = clipped.GetSegment();
    pDraw->DrawLine(0, s.GetFirstPoint() - corner, s.GetSecondPoint() - corner, uwColor);
}

// ---- Repulsive point ------------------------------------------------------

RZRepulsivePoint::RZRepulsivePoint() : mulId(gulRepulsivePointCounter++)
{
    // A new point repels in all directions until SetActionField clears that bit.
    mType = 0x1 | RZPointType::kRepulsive | RZPointType::kOmnidirectional;
}

void RZRepulsivePoint::Create(const KWGeoPoint2D& position, float fInner, float fWidth, RZSectorMotion* pSector)
{
    x = position.x;
    y = position.y;
    SetForce(fInner, fWidth);
    mpSectorMotion = pSector;
}

void RZRepulsivePoint::SetForce(float fInner, float fWidth)
{
    mfInnerRadius = fInner;
    mfOuterRadius = fInner + fWidth;
    mfRampSlope = 1.0f / (mfOuterRadius - mfInnerRadius);
    mfRampOffset = -mfRampSlope * mfInnerRadius;
}

void RZRepulsivePoint::SetActionField(const KWGeoVector2D& first, const KWGeoVector2D& second)
{
    mType &= ~RZPointType::kOmnidirectional;
    mvFieldFirst = first;
    mvFieldSecond = second;
    // A negative determinant means the field spans more than half a turn from first to second.
    mbWideField = first.Det(second, 1.0f) < 0.0f;
}

bool RZRepulsivePoint::IsDeviating(const KWGeoPoint2D& position, float& fDistance) const
{
    const KWGeoVector2D v = position - *this;
    fDistance = v.Norm(1.0f);
    if (fDistance > mfOuterRadius)
        return false;
    if (mType & RZPointType::kOmnidirectional)
        return true;
    const bool bAfterFirst = mvFieldFirst.Det(v, 1.0f) >= 0.0f;
    const bool bBeforeSecond = mvFieldSecond.Det(v, 1.0f) < 0.0f;
    // A narrow field is the overlap of the two half-planes. A wide one is their union, as only the
    // gap of less than half a turn is left out.
    return mbWideField ? (bAfterFirst || bBeforeSecond) : (bAfterFirst && bBeforeSecond);
}

bool RZRepulsivePoint::ComputeDeviation(KWGeoVector2D& result, const KWGeoVector2D& direction,
                                        const KWGeoPoint2D& position, const KWGeoPoint2D&, float fStep,
                                        float fDistance, float fRadius) const
{
    const float a = fStep, b = fDistance, c = fRadius;
    const float fI = mfInnerRadius;
    const float m = b - c;
    KWGeoVector2D w = *this - position;
    const float D = w.Norm(1.0f);
    // The radius from the centre at which the step should end, in double precision.
    double dR;
    // Inside the inner zone, an actor still outside it stops at its edge; otherwise the target
    // radius is pushed out by 0.99 of the step, counted from the larger-risk side: the present
    // distance when moving away, the tentative one when closing in.
    if (m < fI)
    {
        if (D - c - fI >= 0.0f)
            dR = static_cast<double>(fI) + c;
        else if (b > D)
            dR = D + 0.99 * a;
        else
            dR = b + 0.99 * a;
    }
    else
    {
        if (m >= mfOuterRadius)
            return false;
        const double t = static_cast<double>(m) * mfRampSlope + mfRampOffset;
        dR = b * t + (1.0 - t) * D;
    }
    // Guards the divisions by D below; at the centre there is no direction to slide around.
    if (D < 0.001f)
        return false;
    w = KWGeoVector2D(w.x / D, w.y / D);
    const float R = static_cast<float>(dR);
    // Along w from P: the point a away from P and R away from the centre.
    const float fX = (D + (a * a - R * R) / D) * 0.5f;
    if (std::fabs(fX) > a)
        return false;
    const float fY = std::sqrt(a * a - fX * fX);
    // Picks the perpendicular on the side the actor is heading; a determinant of exactly 0 falls
    // to the second one.
    const KWGeoVector2D n = direction.Det(w, 1.0f) > 0.0f ? KWGeoVector2D(w.y, -w.x) : KWGeoVector2D(-w.y, w.x);
    result = KWGeoVector2D(fX * w.x + fY * n.x, fX * w.y + fY * n.y);
    return true;
}

bool RZRepulsivePoint::Serialize(KWFile& file)
{
    static const char* const kpszSource = "RZline";
    if (!RZSerializeField(file, x, kpszSource) || !RZSerializeField(file, y, kpszSource) ||
        !RZSerializeField(file, mbWideField, kpszSource))
        return false;
    // The directions report their own failure and do not stop the sequence.
    bool bOk = mvFieldFirst.Serialize(file);
    bOk = mvFieldSecond.Serialize(file) && bOk;
    // bOk is tested last so that the remaining fields are still processed after a direction has
    // failed, which keeps the field order intact.
    return RZSerializeField(file, mfOuterRadius, kpszSource) && RZSerializeField(file, mfRampSlope, kpszSource) &&
           RZSerializeField(file, mfRampOffset, kpszSource) && RZSerializeField(file, mfInnerRadius, kpszSource) &&
           RZSerializeField(file, mulId, kpszSource) && RZSerializeField(file, mbRepelsPlayers, kpszSource) &&
           RZSerializeField(file, mbRepelsSoldiers, kpszSource) &&
           RZSerializeField(file, mbRepelsCivilians, kpszSource) && bOk;
}
