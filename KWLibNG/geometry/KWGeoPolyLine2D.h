// Open chains of points: point 0 to point 1 to ... to the last point, with
// no closing segment. The list form holds paths (points are prepended,
// appended and removed while they are built); the array form holds the fixed
// shapes of a level. Both behave alike and convert into each other.
#pragma once

#include <cstdint>

#include "KWArray.h"
#include "KWGeoSegment2D.h"
#include "KWList.h"

class KWGeoBoundingBox2D;
class KWGeoPolyLine2DList;
class KWGeoPolyLine2DArray;
class KWGeoPolygon2DList;
class KWGeoPolygon2DArray;

// What both forms share; they differ only in the container of the points.
// Segment i joins point i and point i + 1. Adding or removing points drops
// the container's cursor; Set and operator+= change coordinates only.
template <typename TSelf, typename TPoints, int32_t slType>
class KWGeoPolyLine2DBase
{
public:
    KWGeoPolyLine2DBase() {}
    explicit KWGeoPolyLine2DBase(const KWGeoPoint2D& p) { AddLast(p); }
    KWGeoPolyLine2DBase(const KWGeoPolyLine2DBase& other) { AppendAll(other.mPoints); }
    // The same points in the same order, from either form.
    explicit KWGeoPolyLine2DBase(const KWGeoPolyLine2DList& other) { Copy(other); }
    explicit KWGeoPolyLine2DBase(const KWGeoPolyLine2DArray& other) { Copy(other); }

    KWGeoPolyLine2DBase& operator=(const KWGeoPolyLine2DBase& other)
    {
        if (&other != this)
        {
            Delete();
            AppendAll(other.mPoints);
        }
        return *this;
    }

    // 1 for the list form, 2 for the array form.
    int32_t GetType() const { return slType; }

    uint32_t Size() const { return mPoints.GetSize(); }
    const KWGeoPoint2D& Get(uint32_t ulIndex) const { return mPoints.Get(static_cast<int32_t>(ulIndex)); }
    void Set(const KWGeoPoint2D& p, uint32_t ulIndex) { mPoints.Set(p, static_cast<int32_t>(ulIndex)); }
    // ulIndex below Size() - 1.
    KWGeoSegment2D GetSegment(uint32_t ulIndex) const { return KWGeoSegment2D(Get(ulIndex), Get(ulIndex + 1)); }
    const TPoints& GetPoints() const { return mPoints; }

    // Appends every point of the other polyline; nothing is removed.
    void Copy(const KWGeoPolyLine2DList& other);
    void Copy(const KWGeoPolyLine2DArray& other);

    void AddLast(const KWGeoPoint2D& p) { mPoints.InsertLast(p); }
    void AddFirst(const KWGeoPoint2D& p) { mPoints.InsertFirst(p); }
    // The point becomes point ulIndex; Size() appends.
    void Add(const KWGeoPoint2D& p, uint32_t ulIndex) { mPoints.Insert(p, static_cast<int32_t>(ulIndex)); }
    void AddLast(const KWList<KWGeoPoint2D>& points) { AppendAll(points); }
    void AddLast(const KWArray<KWGeoPoint2D>& points) { AppendAll(points); }
    // One by one before point 0, so they end up reversed in front.
    void AddFirst(const KWList<KWGeoPoint2D>& points) { PrependEach(points); }
    void AddFirst(const KWArray<KWGeoPoint2D>& points) { PrependEach(points); }
    // Given point j becomes point ulIndex + j.
    void Add(const KWList<KWGeoPoint2D>& points, uint32_t ulIndex) { InsertAll(points, ulIndex); }
    void Add(const KWArray<KWGeoPoint2D>& points, uint32_t ulIndex) { InsertAll(points, ulIndex); }

    // The polyline must not be empty.
    void DeleteFirst() { mPoints.DeleteFirst(); }
    void DeleteLast() { mPoints.Delete(mPoints.Size() - 1); }
    void Delete(uint32_t ulIndex) { mPoints.Delete(static_cast<int32_t>(ulIndex)); }
    // Both ends included.
    void Delete(uint32_t ulFrom, uint32_t ulTo)
    {
        mPoints.Delete(static_cast<int32_t>(ulFrom), static_cast<int32_t>(ulTo));
    }
    void Delete() { mPoints.Clear(); }
    // Both forms empty themselves, so that they stay interchangeable.
    void Destroy() { mPoints.Clear(); }

    TSelf& operator+=(const KWGeoVector2D& v);

    // Pairs of segments that share no point, touching counted; adjacent
    // segments are never tested.
    bool IsSelfIntersecting() const;

    bool IsIntersecting(const KWGeoLine2D& l) const;
    bool IsIntersecting(const KWGeoHalfLine2D& h) const;
    bool IsIntersecting(const KWGeoSegment2D& s) const;
    bool IsIntersecting(const KWGeoBoundingBox2D& b) const;
    bool IsIntersecting(const TSelf& other) const;
    // Edge contact only: a polyline wholly inside a polygon does not meet it.
    bool IsIntersecting(const KWGeoPolygon2DList& p) const;
    bool IsIntersecting(const KWGeoPolygon2DArray& p) const;

    // The shape's own walk with the indexes exchanged: this polyline's
    // segment index is the first index.
    KWList<KWGeoIntersection2D> operator^(const KWGeoLine2D& l) const;
    KWList<KWGeoIntersection2D> operator^(const KWGeoHalfLine2D& h) const;
    KWList<KWGeoIntersection2D> operator^(const KWGeoSegment2D& s) const;
    // One entry per intersecting pair of segments, by this index then the other's.
    KWList<KWGeoIntersection2D> operator^(const KWGeoPolyLine2DList& other) const;
    KWList<KWGeoIntersection2D> operator^(const KWGeoPolyLine2DArray& other) const;

protected:
    const TSelf& Self() const { return static_cast<const TSelf&>(*this); }

    template <typename TContainer>
    void AppendAll(const TContainer& points)
    {
        const int32_t slCount = points.Size();
        for (int32_t sl = 0; sl < slCount; ++sl)
            mPoints.InsertLast(points.Get(sl));
    }
    template <typename TContainer>
    void PrependEach(const TContainer& points)
    {
        const int32_t slCount = points.Size();
        for (int32_t sl = 0; sl < slCount; ++sl)
            mPoints.InsertFirst(points.Get(sl));
    }
    template <typename TContainer>
    void InsertAll(const TContainer& points, uint32_t ulIndex)
    {
        const int32_t slCount = points.Size();
        for (int32_t sl = 0; sl < slCount; ++sl)
            mPoints.Insert(points.Get(sl), static_cast<int32_t>(ulIndex) + sl);
    }

    TPoints mPoints;
};

class KWGeoPolyLine2DList : public KWGeoPolyLine2DBase<KWGeoPolyLine2DList, KWList<KWGeoPoint2D>, 1>
{
public:
    using KWGeoPolyLine2DBase::KWGeoPolyLine2DBase;
};

class KWGeoPolyLine2DArray : public KWGeoPolyLine2DBase<KWGeoPolyLine2DArray, KWArray<KWGeoPoint2D>, 2>
{
public:
    using KWGeoPolyLine2DBase::KWGeoPolyLine2DBase;
};

template <typename TSelf, typename TPoints, int32_t slType>
void KWGeoPolyLine2DBase<TSelf, TPoints, slType>::Copy(const KWGeoPolyLine2DList& other)
{
    AppendAll(other.GetPoints());
}

template <typename TSelf, typename TPoints, int32_t slType>
void KWGeoPolyLine2DBase<TSelf, TPoints, slType>::Copy(const KWGeoPolyLine2DArray& other)
{
    AppendAll(other.GetPoints());
}

extern template class KWGeoPolyLine2DBase<KWGeoPolyLine2DList, KWList<KWGeoPoint2D>, 1>;
extern template class KWGeoPolyLine2DBase<KWGeoPolyLine2DArray, KWArray<KWGeoPoint2D>, 2>;
