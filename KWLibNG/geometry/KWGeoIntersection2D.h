// The one result type of every 2D intersection and clip: a kind, two 16-bit
// indexes naming the segment or edge of a polyline or polygon operand, and an
// owned copy of the intersection's shape.
#pragma once

#include <cstdint>

#include "KWGeoSegment2D.h"

class KWGeoPolyLine2DList;
class KWGeoPolyLine2DArray;
class KWGeoPolygon2DList;
class KWGeoPolygon2DArray;

// Owner of a polyline or polygon copy held by a result. Results of the
// simple kinds keep their shape inline, so the intersection walks under
// every grid query allocate nothing for them.
class KWGeoIntersectionShape
{
public:
    virtual ~KWGeoIntersectionShape() {}
    virtual KWGeoIntersectionShape* Clone() const = 0;
    void* mpShape = nullptr;  // the held shape, for the getters
};

// The holder of one shape type; instantiated where the type is complete.
template <typename T>
class KWGeoIntersectionShapeOf final : public KWGeoIntersectionShape
{
public:
    explicit KWGeoIntersectionShapeOf(const T& shape) : mShape(shape) { mpShape = &mShape; }
    KWGeoIntersectionShape* Clone() const override { return new KWGeoIntersectionShapeOf(mShape); }
    T mShape;
};

class KWGeoIntersection2D
{
public:
    enum : uint8_t
    {
        kNone = 0,
        kPoint = 1,
        kLine = 2,
        kHalfLine = 3,
        kSegment = 4,
        kPolyLine = 5,
        kPolygon = 6,
    };

    KWGeoIntersection2D() {}
    explicit KWGeoIntersection2D(const KWGeoPoint2D& p) : mubType(kPoint), mShape(p, p) {}
    explicit KWGeoIntersection2D(const KWGeoLine2D& l) : mubType(kLine), mShape(l) {}
    explicit KWGeoIntersection2D(const KWGeoHalfLine2D& h) : mubType(kHalfLine), mShape(h) {}
    explicit KWGeoIntersection2D(const KWGeoSegment2D& s) : mubType(kSegment), mShape(s) {}
    KWGeoIntersection2D(const KWGeoIntersection2D& r) { Copy(r); }
    ~KWGeoIntersection2D() { Destroy(); }

    KWGeoIntersection2D& operator=(const KWGeoIntersection2D& r)
    {
        if (&r != this)
        {
            DeleteIntersection();
            Copy(r);
        }
        return *this;
    }
    void Destroy() { DeleteIntersection(); }

    // Copies r's shape, kind and indexes; the current shape must be freed first.
    void Copy(const KWGeoIntersection2D& r);
    // Frees a polyline or polygon copy; the kind stays as it is.
    void DeleteIntersection()
    {
        delete mpHeld;
        mpHeld = nullptr;
    }

    // These keep the indexes.
    void SetNone()
    {
        DeleteIntersection();
        mubType = kNone;
    }
    void SetPoint(const KWGeoPoint2D& p) { SetSimple(kPoint, KWGeoSegment2D(p, p)); }
    void SetLine(const KWGeoLine2D& l) { SetSimple(kLine, KWGeoSegment2D(l)); }
    void SetHalfLine(const KWGeoHalfLine2D& h) { SetSimple(kHalfLine, KWGeoSegment2D(h)); }
    void SetSegment(const KWGeoSegment2D& s) { SetSimple(kSegment, s); }

    uint8_t GetType() const { return mubType; }
    // The getters do not check the kind: callers test GetType first.
    const KWGeoPoint2D& GetPoint() const { return mShape.GetFirstPoint(); }
    const KWGeoLine2D& GetLine() const { return mShape; }
    const KWGeoHalfLine2D& GetHalfLine() const { return mShape; }
    const KWGeoSegment2D& GetSegment() const { return mShape; }
    const KWGeoPolyLine2DList& GetPolyLine() const
    {
        return *static_cast<const KWGeoPolyLine2DList*>(mpHeld->mpShape);
    }
    const KWGeoPolygon2DList& GetPolygon() const { return *static_cast<const KWGeoPolygon2DList*>(mpHeld->mpShape); }

    uint16_t GetFirstIndex() const { return muwFirstIndex; }
    uint16_t GetSecondIndex() const { return muwSecondIndex; }
    void SetFirstIndex(uint16_t uw) { muwFirstIndex = uw; }
    void SetSecondIndex(uint16_t uw) { muwSecondIndex = uw; }
    void ReverseIndexes()
    {
        const uint16_t uw = muwFirstIndex;
        muwFirstIndex = muwSecondIndex;
        muwSecondIndex = uw;
    }

    // A point result equal to r's point or to one end of r's segment.
    bool BelongsTo(const KWGeoIntersection2D& r) const;
    // Same kind and equal shape; polyline and polygon results are never equal.
    // The indexes are not compared.
    bool operator==(const KWGeoIntersection2D& r) const;
    bool operator!=(const KWGeoIntersection2D& r) const { return !(*this == r); }

    // Polyline and polygon side: defined with the polyline and polygon
    // classes, which build a KWGeoIntersectionShapeOf<list form> in mpHeld.
    explicit KWGeoIntersection2D(const KWGeoPolyLine2DList& p);
    explicit KWGeoIntersection2D(const KWGeoPolyLine2DArray& p);
    explicit KWGeoIntersection2D(const KWGeoPolygon2DList& p);
    explicit KWGeoIntersection2D(const KWGeoPolygon2DArray& p);
    void SetPolyLine(const KWGeoPolyLine2DList& p);
    void SetPolyLine(const KWGeoPolyLine2DArray& p);
    void SetPolygon(const KWGeoPolygon2DList& p);
    void SetPolygon(const KWGeoPolygon2DArray& p);

protected:
    void SetSimple(uint8_t ubType, const KWGeoSegment2D& shape)
    {
        DeleteIntersection();
        mubType = ubType;
        mShape = shape;
    }

    uint8_t mubType = kNone;
    uint16_t muwFirstIndex = 0;
    uint16_t muwSecondIndex = 0;
    // Kinds 1 to 4: the point is the first end; a line or half line keeps its
    // two points here.
    KWGeoSegment2D mShape;
    // Kinds 5 and 6: the owned list-form copy.
    KWGeoIntersectionShape* mpHeld = nullptr;
};
