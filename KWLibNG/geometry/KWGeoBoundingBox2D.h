// The axis-aligned float rectangle of the engine: widget and window extents,
// the visible playfield, obstacle extents and the clip rectangle of drawing.
// A box that is not "somewhere" is empty; its corners are then stale.
#pragma once

#include <cstdint>

#include "KWGeoSegment2D.h"
#include "KWList.h"

class KWFile;
class KWGeoPolyLine2DList;
class KWGeoPolyLine2DArray;
class KWGeoPolygon2DList;
class KWGeoPolygon2DArray;

class KWGeoBoundingBox2D
{
public:
    KWGeoBoundingBox2D() : mbSomewhere(false) {}
    KWGeoBoundingBox2D(float fX, float fY) : mTopLeft(fX, fY), mBottomRight(fX, fY), mbSomewhere(true) {}
    explicit KWGeoBoundingBox2D(const KWGeoPoint2D& p) : mTopLeft(p), mBottomRight(p), mbSomewhere(true) {}
    // No reordering: a left edge greater than the right edge stays so.
    KWGeoBoundingBox2D(const KWGeoPoint2D& topLeft, const KWGeoPoint2D& bottomRight)
        : mTopLeft(topLeft), mBottomRight(bottomRight), mbSomewhere(true)
    {
    }
    KWGeoBoundingBox2D(float fLeft, float fTop, float fRight, float fBottom)
        : mTopLeft(fLeft, fTop), mBottomRight(fRight, fBottom), mbSomewhere(true)
    {
    }
    // A negative width or height extends the box to the left or upwards.
    KWGeoBoundingBox2D(const KWGeoPoint2D& p, float fWidth, float fHeight);
    inline explicit KWGeoBoundingBox2D(const KWGeoSegment2D& s);
    KWGeoBoundingBox2D(const KWGeoBoundingBox2D& b) { Copy(b); }
    ~KWGeoBoundingBox2D() { Destroy(); }

    // The corners are copied only from a box that is somewhere.
    void Copy(const KWGeoBoundingBox2D& b)
    {
        mbSomewhere = b.mbSomewhere;
        if (b.mbSomewhere)
        {
            mTopLeft = b.mTopLeft;
            mBottomRight = b.mBottomRight;
        }
    }
    KWGeoBoundingBox2D& operator=(const KWGeoBoundingBox2D& b)
    {
        if (&b != this)
            Copy(b);
        return *this;
    }
    void Destroy() {}

    void Reset() { mbSomewhere = false; }
    bool IsSomewhere() const { return mbSomewhere; }
    // Answers whether the corners are in order; they are stored either way.
    bool Set(const KWGeoPoint2D& topLeft, const KWGeoPoint2D& bottomRight);
    bool IsOK() const;
    KWGeoPoint2D GetCenter() const;

    const KWGeoPoint2D& GetTopLeft() const { return mTopLeft; }
    const KWGeoPoint2D& GetBottomRight() const { return mBottomRight; }
    float GetWidth() const { return mBottomRight.x - mTopLeft.x; }
    float GetHeight() const { return mBottomRight.y - mTopLeft.y; }

    // Corners only; the flag is not compared.
    bool operator==(const KWGeoBoundingBox2D& b) const { return mTopLeft == b.mTopLeft && mBottomRight == b.mBottomRight; }
    bool operator!=(const KWGeoBoundingBox2D& b) const { return !(*this == b); }

    KWGeoBoundingBox2D& operator+=(const KWGeoVector2D& v);
    KWGeoBoundingBox2D& operator-=(const KWGeoVector2D& v);
    // Built from the moved corners, hence somewhere even when this box is empty.
    KWGeoBoundingBox2D operator+(const KWGeoVector2D& v) const;
    KWGeoBoundingBox2D operator-(const KWGeoVector2D& v) const;
    KWGeoBoundingBox2D& operator*=(float fK);

    // 17 bytes: left, top, right, bottom as floats, then the flag as one byte.
    bool Serialize(KWFile& file);

    // Edges inclusive.
    bool IsInside(const KWGeoPoint2D& p) const
    {
        return mbSomewhere && mTopLeft.x <= p.x && p.x <= mBottomRight.x && mTopLeft.y <= p.y && p.y <= mBottomRight.y;
    }
    bool IsIntersecting(const KWGeoPoint2D& p) const { return IsInside(p); }
    // Right and bottom edges excluded.
    bool IsBoxed(const KWGeoPoint2D& p) const
    {
        return mbSomewhere && mTopLeft.x <= p.x && p.x < mBottomRight.x && mTopLeft.y <= p.y && p.y < mBottomRight.y;
    }
    bool IsOnBoundary(const KWGeoPoint2D& p) const;
    bool IsInside(const KWGeoSegment2D& s) const;
    bool IsInside(const KWGeoBoundingBox2D& b) const;

    // True when the shape certainly misses the box; false means it may meet it.
    bool IsTriviallyRejected(const KWGeoLine2D& l) const;
    bool IsTriviallyRejected(const KWGeoHalfLine2D& h) const;
    bool IsTriviallyRejected(const KWGeoSegment2D& s) const;
    bool IsTriviallyRejected(const KWGeoBoundingBox2D& b) const;

    bool IsIntersecting(const KWGeoBoundingBox2D& b) const { return !IsTriviallyRejected(b); }
    bool IsIntersecting(const KWGeoLine2D& l) const;
    bool IsIntersecting(const KWGeoHalfLine2D& h) const;
    bool IsIntersecting(const KWGeoSegment2D& s) const;

    void Expand(const KWGeoPoint2D& p);
    void Expand(const KWGeoSegment2D& s);
    // The argument's flag is not consulted.
    void Expand(const KWGeoBoundingBox2D& b);

    KWGeoBoundingBox2D Clip(const KWGeoBoundingBox2D& b) const;
    // The part of the shape inside the box: a segment, or kind none.
    KWGeoIntersection2D Clip(const KWGeoSegment2D& s) const;
    KWGeoIntersection2D Clip(const KWGeoHalfLine2D& h) const;
    KWGeoIntersection2D Clip(const KWGeoLine2D& l) const;
    // Parametric clip of the line through the shape's points for t in
    // [tmin, tmax]; callers reject trivially first.
    KWGeoIntersection2D MyClip(const KWGeoLine2D& l, double dTMin, double dTMax) const;

    // Polyline and polygon side: defined with the polyline and polygon
    // classes (their sources), which these operations need complete.
    explicit KWGeoBoundingBox2D(const KWGeoPolyLine2DList& p);
    explicit KWGeoBoundingBox2D(const KWGeoPolyLine2DArray& p);
    bool IsInside(const KWGeoPolyLine2DList& p) const;
    bool IsInside(const KWGeoPolyLine2DArray& p) const;
    bool IsTriviallyRejected(const KWGeoPolyLine2DList& p) const;
    bool IsTriviallyRejected(const KWGeoPolyLine2DArray& p) const;
    bool IsTriviallyRejected(const KWGeoPolygon2DList& p) const;
    bool IsTriviallyRejected(const KWGeoPolygon2DArray& p) const;
    bool IsIntersecting(const KWGeoPolyLine2DList& p) const;
    bool IsIntersecting(const KWGeoPolyLine2DArray& p) const;
    bool IsIntersecting(const KWGeoPolygon2DList& p) const;
    bool IsIntersecting(const KWGeoPolygon2DArray& p) const;
    void Expand(const KWGeoPolyLine2DList& p);
    void Expand(const KWGeoPolyLine2DArray& p);
    // The list is allocated for the caller, who owns it and its pieces.
    KWListAutoDelete<KWGeoPolyLine2DList*>* Clip(const KWGeoPolyLine2DList& p) const;
    KWListAutoDelete<KWGeoPolyLine2DList*>* Clip(const KWGeoPolyLine2DArray& p) const;
    void ClipAttached(const KWGeoPolygon2DList& in, KWGeoPolygon2DList& out) const;
    void ClipAttached(const KWGeoPolygon2DArray& in, KWGeoPolygon2DList& out) const;
    KWList<uint32_t> IntersectionIndexList(const KWGeoPolyLine2DList& p) const;
    KWList<uint32_t> IntersectionIndexList(const KWGeoPolyLine2DArray& p) const;
    KWList<uint32_t> IntersectionIndexList(const KWGeoPolygon2DList& p) const;
    KWList<uint32_t> IntersectionIndexList(const KWGeoPolygon2DArray& p) const;
    KWList<uint32_t> MyIntersectionIndexList(const KWGeoPolyLine2DList& p) const;
    KWList<uint32_t> MyIntersectionIndexList(const KWGeoPolyLine2DArray& p) const;

private:
    KWGeoPoint2D mTopLeft;      // x the left edge, y the top edge
    KWGeoPoint2D mBottomRight;  // x the right edge, y the bottom edge
    bool mbSomewhere;
};

// Inline: these sit under every segment test of the level queries.
inline KWGeoBoundingBox2D::KWGeoBoundingBox2D(const KWGeoSegment2D& s) : mbSomewhere(false)
{
    Expand(s);
}

// The rejection tests are strict, so a shape touching an edge is never rejected.
inline bool KWGeoBoundingBox2D::IsTriviallyRejected(const KWGeoSegment2D& s) const
{
    if (!mbSomewhere)
        return true;
    const KWGeoPoint2D& a = s.GetFirstPoint();
    const KWGeoPoint2D& b = s.GetSecondPoint();
    const float fL = mTopLeft.x, fT = mTopLeft.y, fR = mBottomRight.x, fB = mBottomRight.y;
    return (fL > a.x && fL > b.x) || (a.x > fR && b.x > fR) || (fT > a.y && fT > b.y) || (a.y > fB && b.y > fB);
}

inline bool KWGeoBoundingBox2D::IsTriviallyRejected(const KWGeoBoundingBox2D& b) const
{
    if (!b.mbSomewhere)
        return true;
    return IsTriviallyRejected(KWGeoSegment2D(b.mTopLeft, b.mBottomRight));
}

inline void KWGeoBoundingBox2D::Expand(const KWGeoPoint2D& p)
{
    if (!mbSomewhere)
    {
        mTopLeft = p;
        mBottomRight = p;
        mbSomewhere = true;
        return;
    }
    if (mTopLeft.x > p.x)
        mTopLeft.x = p.x;
    if (p.x > mBottomRight.x)
        mBottomRight.x = p.x;
    if (mTopLeft.y > p.y)
        mTopLeft.y = p.y;
    if (p.y > mBottomRight.y)
        mBottomRight.y = p.y;
}

inline void KWGeoBoundingBox2D::Expand(const KWGeoSegment2D& s)
{
    Expand(s.GetFirstPoint());
    Expand(s.GetSecondPoint());
}
