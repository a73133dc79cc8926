/*
 * Tests points, segments, half lines, lines and boxes against an axis-parallel rectangle, and cuts
 * all but points to it. The shape queries first run a cheap rejection by coordinates; what remains
 * goes to a test of the corners against the line, or to the parametric clip in MyClip. That order
 * must stay, because the later steps rely on cases the rejection has removed. The flag mbSomewhere
 * says whether the corners mean anything, and top is the smaller y.
 */
#include "KWGeoBoundingBox2D.h"

#include "KWFile.h"
#include "KWGeoSerialize.h"

namespace
{
// The largest float, as a double: the parameter range of half lines and lines.
constexpr double kdInfinity = 3.4028234663852886e38;

float Min(float a, float b) { return b < a ? b : a; }
float Max(float a, float b) { return a < b ? b : a; }
}  // namespace

// With p.x = 10 and a width of -4 the edges become 6 and 10, so either sign gives ordered corners.
KWGeoBoundingBox2D::KWGeoBoundingBox2D(const KWGeoPoint2D& p, float fWidth, float fHeight)
    : mTopLeft(Min(p.x, p.x + fWidth), Min(p.y, p.y + fHeight)),
      mBottomRight(Max(p.x, p.x + fWidth), Max(p.y, p.y + fHeight)),
      mbSomewhere(true)
{
}

bool KWGeoBoundingBox2D::Set(const KWGeoPoint2D& topLeft, const KWGeoPoint2D& bottomRight)
{
    mTopLeft = topLeft;
    mBottomRight = bottomRight;
    mbSomewhere = true;
    return mBottomRight.x >= mTopLeft.x && mBottomRight.y >= mTopLeft.y;
}

bool KWGeoBoundingBox2D::IsOK() const
{
    return !mbSomewhere || (mBottomRight.x >= mTopLeft.x && mBottomRight.y >= mTopLeft.y);
}

KWGeoPoint2D KWGeoBoundingBox2D::GetCenter() const
{
    return KWGeoPoint2D((mTopLeft.x + mBottomRight.x) / 2.0f, (mTopLeft.y + mBottomRight.y) / 2.0f);
}

KWGeoBoundingBox2D& KWGeoBoundingBox2D::operator+=(const KWGeoVector2D& v)
{
    mTopLeft += v;
    mBottomRight += v;
    return *this;
}

KWGeoBoundingBox2D& KWGeoBoundingBox2D::operator-=(const KWGeoVector2D& v)
{
    mTopLeft -= v;
    mBottomRight -= v;
    return *this;
}

KWGeoBoundingBox2D KWGeoBoundingBox2D::operator+(const KWGeoVector2D& v) const
{
    return KWGeoBoundingBox2D(mTopLeft + v, mBottomRight + v);
}

KWGeoBoundingBox2D KWGeoBoundingBox2D::operator-(const KWGeoVector2D& v) const
{
    return KWGeoBoundingBox2D(mTopLeft - v, mBottomRight - v);
}

KWGeoBoundingBox2D& KWGeoBoundingBox2D::operator*=(float fK)
{
    // Scales about the coordinate origin, so the position changes with the size. A negative factor
    // reverses the edges: 1 and 3 times -1 give left -1 and right -3.
    mTopLeft.x *= fK;
    mTopLeft.y *= fK;
    mBottomRight.x *= fK;
    mBottomRight.y *= fK;
    return *this;
}

// All five fields are transferred also for an empty box; the first failure
// stops the sequence, and the fields already transferred keep their values.
bool KWGeoBoundingBox2D::Serialize(KWFile& file)
{
    // The byte is filled beforehand so that one sequence serves both directions. The member takes
    // it only after all five transfers succeed, so a failure leaves the old flag.
    uint8_t ubSomewhere = mbSomewhere ? 1 : 0;
    if (!KWGeoSerializeField(file, &mTopLeft.x, 4) || !KWGeoSerializeField(file, &mTopLeft.y, 4) ||
        !KWGeoSerializeField(file, &mBottomRight.x, 4) || !KWGeoSerializeField(file, &mBottomRight.y, 4) ||
        !KWGeoSerializeField(file, &ubSomewhere, 1))
        return false;
    mbSomewhere = ubSomewhere != 0;
    return true;
}

bool KWGeoBoundingBox2D::IsOnBoundary(const KWGeoPoint2D& p) const
{
    // A point level with the left or right edge is settled here, corners included. The top and
    // bottom need no second look, since a point on them also has its y in range.
    if (p.x == mTopLeft.x || p.x == mBottomRight.x)
        return mTopLeft.y <= p.y && p.y <= mBottomRight.y;
    if (p.y == mTopLeft.y || p.y == mBottomRight.y)
        return mTopLeft.x <= p.x && p.x <= mBottomRight.x;
    return false;
}

bool KWGeoBoundingBox2D::IsInside(const KWGeoSegment2D& s) const
{
    return mbSomewhere && IsInside(s.GetFirstPoint()) && IsInside(s.GetSecondPoint());
}

bool KWGeoBoundingBox2D::IsInside(const KWGeoBoundingBox2D& b) const
{
    // Two opposite corners are enough, because the sides are parallel to the axes.
    return b.mbSomewhere && IsInside(KWGeoSegment2D(b.mTopLeft, b.mBottomRight));
}

bool KWGeoBoundingBox2D::IsTriviallyRejected(const KWGeoHalfLine2D& h) const
{
    if (!mbSomewhere)
        return true;
    const KWGeoPoint2D& o = h.GetFirstPoint();
    const KWGeoPoint2D& d = h.GetSecondPoint();
    const float fL = mTopLeft.x, fT = mTopLeft.y, fR = mBottomRight.x, fB = mBottomRight.y;
    // The second point gives only the direction. With the left edge at 0, an origin at x = -2 is
    // rejected for a second point at -5 or -2, but not at -1, since the half line runs on.
    return (fL > o.x && o.x >= d.x) || (o.x > fR && d.x >= o.x) || (fT > o.y && o.y >= d.y) ||
           (o.y > fB && d.y >= o.y);
}

bool KWGeoBoundingBox2D::IsTriviallyRejected(const KWGeoLine2D& l) const
{
    if (!mbSomewhere)
        return true;
    const KWGeoPoint2D& p = l.GetFirstPoint();
    const KWGeoPoint2D& q = l.GetSecondPoint();
    // Only lines parallel to an axis can be rejected by coordinates; a slanted one passes every x
    // and y, so the answer for it is false.
    return (p.x == q.x && (mTopLeft.x > p.x || p.x > mBottomRight.x)) ||
           (p.y == q.y && (mTopLeft.y > p.y || p.y > mBottomRight.y));
}

bool KWGeoBoundingBox2D::IsIntersecting(const KWGeoLine2D& l) const
{
    if (!mbSomewhere || IsTriviallyRejected(l))
        return false;
    const KWGeoPoint2D& p = l.GetFirstPoint();
    const KWGeoVector2D d = l.GetSecondPoint() - p;
    const float fL = mTopLeft.x, fT = mTopLeft.y, fR = mBottomRight.x, fB = mBottomRight.y;
    // The sign of each determinant tells on which side of the line a corner lies. A zero means
    // that the line touches that corner, which counts as meeting the box.
    const float fS0 = d.Det(KWGeoPoint2D(fL, fT) - p, 1.0f);
    const float fS1 = d.Det(KWGeoPoint2D(fR, fT) - p, 1.0f);
    const float fS2 = d.Det(KWGeoPoint2D(fR, fB) - p, 1.0f);
    const float fS3 = d.Det(KWGeoPoint2D(fL, fB) - p, 1.0f);
    // The line misses only when all four corners lie strictly on one side.
    if (fS0 == 0.0f)
        return true;
    if (fS0 > 0.0f)
        return !(fS1 > 0.0f && fS2 > 0.0f && fS3 > 0.0f);
    return !(fS1 < 0.0f && fS2 < 0.0f && fS3 < 0.0f);
}

bool KWGeoBoundingBox2D::IsIntersecting(const KWGeoHalfLine2D& h) const
{
    if (!mbSomewhere || IsTriviallyRejected(h))
        return false;
    if (IsInside(h.GetFirstPoint()))
        return true;
    // Not rejected with the origin outside: the line's meeting lies ahead.
    return IsIntersecting(static_cast<const KWGeoLine2D&>(h));
}

bool KWGeoBoundingBox2D::IsIntersecting(const KWGeoSegment2D& s) const
{
    if (!mbSomewhere || IsTriviallyRejected(s))
        return false;
    if (IsInside(s.GetFirstPoint()) || IsInside(s.GetSecondPoint()))
        return true;
    // With both ends outside and no edge separating the segment from the box, only the line itself
    // could still separate them, so the line test decides for the segment too.
    return IsIntersecting(static_cast<const KWGeoLine2D&>(s));
}


void KWGeoBoundingBox2D::Expand(const KWGeoBoundingBox2D& b)
{
    Expand(b.mTopLeft);
    Expand(b.mBottomRight);
}

KWGeoBoundingBox2D KWGeoBoundingBox2D::Clip(const KWGeoBoundingBox2D& b) const
{
    KWGeoBoundingBox2D clipped(b);
    // An empty box on either side gives an empty result. Boxes that merely touch are not rejected:
    // 0 to 10 and 10 to 15 give a box of zero width that is somewhere.
    if (mbSomewhere && !IsTriviallyRejected(b))
    {
        if (clipped.mTopLeft.x < mTopLeft.x)
            clipped.mTopLeft.x = mTopLeft.x;
        if (clipped.mTopLeft.y < mTopLeft.y)
            clipped.mTopLeft.y = mTopLeft.y;
        if (clipped.mBottomRight.x > mBottomRight.x)
            clipped.mBottomRight.x = mBottomRight.x;
        if (clipped.mBottomRight.y > mBottomRight.y)
            clipped.mBottomRight.y = mBottomRight.y;
    }
    else
        clipped.mbSomewhere = false;
    return clipped;
}

KWGeoIntersection2D KWGeoBoundingBox2D::Clip(const KWGeoSegment2D& s) const
{
    if (IsTriviallyRejected(s))
        return KWGeoIntersection2D();
    return MyClip(s, 0.0, 1.0);
}

KWGeoIntersection2D KWGeoBoundingBox2D::Clip(const KWGeoHalfLine2D& h) const
{
    if (IsTriviallyRejected(h))
        return KWGeoIntersection2D();
    return MyClip(h, 0.0, kdInfinity);
}

KWGeoIntersection2D KWGeoBoundingBox2D::Clip(const KWGeoLine2D& l) const
{
    if (IsTriviallyRejected(l))
        return KWGeoIntersection2D();
    // A lower bound below 0 and an upper bound above 1 also tell the helpers that the ends are
    // open, so both are moved to the box edges. The result is a segment.
    return MyClip(l, -kdInfinity, kdInfinity);
}

namespace
{
// One axis of an axis-parallel shape: clamps the coordinate of both ends
// into [lo, hi], pushing an end that extends beyond tmin or tmax to the bound
// it runs towards.
void ClampAxis(float& f0, float& f1, float fP0, float fP1, float fLo, float fHi, double dTMin, double dTMax)
{
    // The tests read the original coordinates, and the direction is kept. For a line and the range
    // 0 to 10, ends 2 and 5 become 0 and 10, while 5 and 2 become 10 and 0.
    if ((dTMin < 0.0 && fP1 > fP0) || fLo > fP0)
        f0 = fLo;
    else if ((dTMin < 0.0 && fP0 > fP1) || fP0 > fHi)
        f0 = fHi;
    if ((dTMax > 1.0 && fP0 > fP1) || fLo > fP1)
        f1 = fLo;
    else if ((dTMax > 1.0 && fP1 > fP0) || fP1 > fHi)
        f1 = fHi;
}

double EdgeParameter(float fEdge, float fStart, float fDelta)
{
    // fDelta must not be zero; MyClip handles shapes parallel to an axis before it gets here.
    return static_cast<double>(fEdge - fStart) / static_cast<double>(fDelta);
}

// One axis of the parametric clip: raises t0 at the entry edge and lowers t1
// at the exit edge, each only where the shape extends beyond that edge, so
// that an end inside the box keeps its exact coordinates. Answers false when
// nothing remains; the first axis does not test after its exit edge.
bool ClipAxis(float fP0, float fP1, float fD, float fLo, float fHi, double dTMin, double dTMax, double& dT0,
              double& dT1, bool bTestAfterExit)
{
    const bool bForward = fD > 0.0f;
    // Running forward, the shape enters at the low edge, otherwise at the high one. A segment from
    // -5 to 15 against 0 to 10 enters at 5/20 = 0.25 and leaves at 15/20 = 0.75.
    if (dTMin < 0.0 || (bForward ? fLo > fP0 : fP0 > fHi))
    {
        const double dC = EdgeParameter(bForward ? fLo : fHi, fP0, fD);
        if (dC > dT0)
            dT0 = dC;
    }
    if (dT0 > dT1)
        return false;
    if (dTMax > 1.0 || (bForward ? fP1 > fHi : fLo > fP1))
    {
        const double dC = EdgeParameter(bForward ? fHi : fLo, fP0, fD);
        if (dC < dT1)
        {
            dT1 = dC;
            // Catches a shape passing a corner: from (-6, 6) to (4, 16) against 0 to 10 on both
            // axes, x is entered at 0.6 but y is left at 0.4.
            if (bTestAfterExit && dT0 > dT1)
                return false;
        }
    }
    return true;
}
}  // namespace

KWGeoIntersection2D KWGeoBoundingBox2D::MyClip(const KWGeoLine2D& l, double dTMin, double dTMax) const
{
    const KWGeoPoint2D& p0 = l.GetFirstPoint();
    const KWGeoPoint2D& p1 = l.GetSecondPoint();
    const float fL = mTopLeft.x, fT = mTopLeft.y, fR = mBottomRight.x, fB = mBottomRight.y;
    const float fDX = p1.x - p0.x;
    const float fDY = p1.y - p0.y;

    // A zero delta cannot be divided by, so only the other coordinate is clamped. The fixed x is
    // not checked here: the caller's rejection has ruled out an x outside the box. A segment of
    // zero length also ends here.
    if (fDX == 0.0f)
    {
        KWGeoPoint2D q0(p0), q1(p1);
        ClampAxis(q0.y, q1.y, p0.y, p1.y, fT, fB, dTMin, dTMax);
        return KWGeoIntersection2D(KWGeoSegment2D(q0, q1));
    }
    if (fDY == 0.0f)
    {
        KWGeoPoint2D q0(p0), q1(p1);
        ClampAxis(q0.x, q1.x, p0.x, p1.x, fL, fR, dTMin, dTMax);
        return KWGeoIntersection2D(KWGeoSegment2D(q0, q1));
    }

    double dT0 = dTMin;
    double dT1 = dTMax;
    if (!ClipAxis(p0.x, p1.x, fDX, fL, fR, dTMin, dTMax, dT0, dT1, false))
        return KWGeoIntersection2D();
    if (!(dT0 > dT1) && !ClipAxis(p0.y, p1.y, fDY, fT, fB, dTMin, dTMax, dT0, dT1, true))
        return KWGeoIntersection2D();

    // Each product rounded to float, then added in float.
    const KWGeoPoint2D q0(p0.x + static_cast<float>(fDX * dT0), p0.y + static_cast<float>(fDY * dT0));
    const KWGeoPoint2D q1(p0.x + static_cast<float>(fDX * dT1), p0.y + static_cast<float>(fDY * dT1));
    return KWGeoIntersection2D(KWGeoSegment2D(q0, q1));
}
