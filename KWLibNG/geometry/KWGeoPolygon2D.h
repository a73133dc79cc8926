// Closed polylines: the shapes of level sectors, sight obstacles and drawn
// overlays. An edge joins each vertex to the next and the last back to the
// first (the first point is not repeated). On top of the polyline the
// polygon caches its species and orientation and answers containment; a
// point on an edge or a vertex is inside.
//
// The class exists in two forms, over the list and over the array polyline,
// with identical behaviour. Its operations are layered by what they do:
// classification and containment, cutting linear shapes, and contact
// tests with clipping.
#pragma once

#include <cstdint>
#include <type_traits>

#include "KWGeoBoundingBox2D.h"
#include "KWGeoPolyLine2D.h"

class KWGeoPolygon2DList;
class KWGeoPolygon2DArray;

// Classification and containment.
//
// Every edit of the vertices clears both up-to-date flags and leaves the
// stored species and orientation as they were: they survive as hints, and
// the convex shortcuts keep trusting a stored "convex" until a
// classification, SetSpeciesOfPolygon or a copy replaces it.
template <typename TSelf, typename TPolyLine>
class KWGeoPolygon2DCore : public TPolyLine
{
public:
    // Species and orientation share one range of numbers, so they never
    // overlap; 1 also answers the orientation of a polygon without vertices.
    enum : int16_t
    {
        kNotClassified = 0,
        kInvalid = 1, // two non-adjacent edges cross
        kValid = 2,   // no such crossing, convexity not yet known
        kConvex = 3,
        kConcave = 4,
    };
    enum : int16_t
    {
        kOrientationUnknown = 0,
        kClockwise = 5,
        kCounterClockwise = 6,
        kOnALine = 7,
    };

    // No vertices: convex, on a line, both classifications up to date.
    KWGeoPolygon2DCore() {}
    // The polyline's points as vertices, unclassified.
    explicit KWGeoPolygon2DCore(const KWGeoPolyLine2DList& p) { Unclassified(p); }
    explicit KWGeoPolygon2DCore(const KWGeoPolyLine2DArray& p) { Unclassified(p); }
    // (right, top), (left, top), (left, bottom), (right, bottom): declared
    // convex and counter-clockwise, not computed. An empty box gives no vertices.
    explicit KWGeoPolygon2DCore(const KWGeoBoundingBox2D& b);
    // Vertices and cached state.
    explicit KWGeoPolygon2DCore(const KWGeoPolygon2DList& other) { CopyFrom(other); }
    explicit KWGeoPolygon2DCore(const KWGeoPolygon2DArray& other) { CopyFrom(other); }
    KWGeoPolygon2DCore(const KWGeoPolygon2DCore& other) : TPolyLine() { CopyFrom(other); }

    // Replaces the vertices and takes the other's cached state.
    void Copy(const KWGeoPolygon2DList& other) { CopyFrom(other); }
    void Copy(const KWGeoPolygon2DArray& other) { CopyFrom(other); }
    TSelf& operator=(const KWGeoPolygon2DList& other)
    {
        CopyFrom(other);
        return static_cast<TSelf&>(*this);
    }
    TSelf& operator=(const KWGeoPolygon2DArray& other)
    {
        CopyFrom(other);
        return static_cast<TSelf&>(*this);
    }
    KWGeoPolygon2DCore& operator=(const KWGeoPolygon2DCore& other)
    {
        CopyFrom(other);
        return *this;
    }

    // Edits: the polyline's, after dropping both classifications.
    void Add(const KWGeoPoint2D& p, uint32_t ulIndex)
    {
        Touch();
        TPolyLine::Add(p, ulIndex);
    }
    void AddFirst(const KWGeoPoint2D& p)
    {
        Touch();
        TPolyLine::AddFirst(p);
    }
    void AddLast(const KWGeoPoint2D& p)
    {
        Touch();
        TPolyLine::AddLast(p);
    }
    void Add(const KWList<KWGeoPoint2D>& points, uint32_t ulIndex)
    {
        Touch();
        TPolyLine::Add(points, ulIndex);
    }
    void Add(const KWArray<KWGeoPoint2D>& points, uint32_t ulIndex)
    {
        Touch();
        TPolyLine::Add(points, ulIndex);
    }
    void AddFirst(const KWList<KWGeoPoint2D>& points)
    {
        Touch();
        TPolyLine::AddFirst(points);
    }
    void AddFirst(const KWArray<KWGeoPoint2D>& points)
    {
        Touch();
        TPolyLine::AddFirst(points);
    }
    void AddLast(const KWList<KWGeoPoint2D>& points)
    {
        Touch();
        TPolyLine::AddLast(points);
    }
    void AddLast(const KWArray<KWGeoPoint2D>& points)
    {
        Touch();
        TPolyLine::AddLast(points);
    }
    void Delete()
    {
        Touch();
        TPolyLine::Delete();
    }
    void DeleteFirst()
    {
        Touch();
        TPolyLine::DeleteFirst();
    }
    void DeleteLast()
    {
        Touch();
        TPolyLine::DeleteLast();
    }
    void Delete(uint32_t ulIndex)
    {
        Touch();
        TPolyLine::Delete(ulIndex);
    }
    void Delete(uint32_t ulFrom, uint32_t ulTo)
    {
        Touch();
        TPolyLine::Delete(ulFrom, ulTo);
    }
    void Set(const KWGeoPoint2D& p, uint32_t ulIndex)
    {
        Touch();
        TPolyLine::Set(p, ulIndex);
    }
    TSelf& operator+=(const KWGeoVector2D& v)
    {
        Touch();
        TPolyLine::operator+=(v);
        return static_cast<TSelf&>(*this);
    }
    // The polygon owns nothing beyond its points.
    void Destroy() {}

    // Edge ulIndex (below Size()); the last one closes from the last vertex to vertex 0.
    KWGeoSegment2D GetSegment(uint32_t ulIndex) const
    {
        const uint32_t ulNext = ulIndex + 1 == this->Size() ? 0 : ulIndex + 1;
        return KWGeoSegment2D(this->Get(ulIndex), this->Get(ulNext));
    }

    // The stored values, whatever their flags.
    int16_t GetSpeciesOfPolygon() const { return mswSpecies; }
    int16_t GetOrientationOfPolygon() const { return mswOrientation; }
    // Only the final species (invalid, convex, concave) count as up to date.
    void SetSpeciesOfPolygon(int16_t swSpecies);
    void SetOrientationOfPolygon(int16_t swOrientation);

    bool IsReallyValid();
    bool IsValid();
    int16_t UpdateSpeciesOfPolygon();
    bool IsReallyConvex() { return UpdateSpeciesOfPolygon() == kConvex; }
    bool IsReallyConcave() { return UpdateSpeciesOfPolygon() == kConcave; }
    bool IsConvex();
    bool IsConcave();

    int16_t UpdateOrientationOfPolygon();
    bool IsReallyClockwise() { return UpdateOrientationOfPolygon() == kClockwise; }
    bool IsReallyCounterClockwise() { return UpdateOrientationOfPolygon() == kCounterClockwise; }
    bool IsReallyOnALine() { return UpdateOrientationOfPolygon() == kOnALine; }
    bool IsClockwise() { return StoredOrUpdatedOrientation() == kClockwise; }
    bool IsCounterClockwise() { return StoredOrUpdatedOrientation() == kCounterClockwise; }
    bool IsOnALine() { return StoredOrUpdatedOrientation() == kOnALine; }
    // From the sum of the turning angles; works for concave polygons and stores nothing.
    bool IsClockwiseForConcavePolygons() const;

    // Boundary included. A stored "convex" stops the walk at the second
    // crossing, which is right only while the polygon really is convex.
    bool IsInside(const KWGeoPoint2D& p) const;
    // Both ends inside and the segment never leaves the polygon.
    bool IsInside(const KWGeoSegment2D& s) const;
    // May classify this polygon.
    bool IsInside(const KWGeoPolygon2DList& other);
    bool IsInside(const KWGeoPolygon2DArray& other);

protected:
    template <typename, typename>
    friend class KWGeoPolygon2DCore;

    const TSelf& Self() const { return static_cast<const TSelf&>(*this); }
    void Touch()
    {
        mbSpeciesUpToDate = false;
        mbOrientationUpToDate = false;
    }
    template <typename TChain>
    void Unclassified(const TChain& p)
    {
        mswSpecies = kNotClassified;
        mswOrientation = kOrientationUnknown;
        Touch();
        TPolyLine::Copy(p);
    }
    int16_t StoreClassification(int16_t swSpecies, int16_t swOrientation)
    {
        mswSpecies = swSpecies;
        mswOrientation = swOrientation;
        mbSpeciesUpToDate = true;
        mbOrientationUpToDate = true;
        return swSpecies;
    }
    int16_t StoredOrUpdatedOrientation()
    {
        return mswOrientation != kOrientationUnknown ? mswOrientation : UpdateOrientationOfPolygon();
    }
    template <typename TOther>
    void CopyFrom(const TOther& other);
    template <typename TOther>
    bool ContainsPolygon(const TOther& other);

    // The caches may be refreshed through a constant reference: a polygon
    // clipped against another classifies it on the way.
    mutable int16_t mswSpecies = kConvex;
    mutable int16_t mswOrientation = kOnALine;
    mutable bool mbSpeciesUpToDate = true;
    mutable bool mbOrientationUpToDate = true;
};

// Cutting lines, half lines, segments and polylines into the parts inside
// the polygon (boundary included); the polygon may be concave.
template <typename TSelf, typename TPolyLine>
class KWGeoPolygon2DCut : public KWGeoPolygon2DCore<TSelf, TPolyLine>
{
public:
    using KWGeoPolygon2DCore<TSelf, TPolyLine>::KWGeoPolygon2DCore;
    using KWGeoPolygon2DCore<TSelf, TPolyLine>::operator=;

    // The parts of the line inside, in the line's direction; bFromStart cuts
    // off what lies before the first point, bToEnd what lies past the second.
    KWList<KWGeoSegment2D> ClipSegmentOrWhatever(const KWGeoLine2D& l, bool bFromStart, bool bToEnd) const;
    KWList<KWGeoSegment2D> Clip(const KWGeoLine2D& l) const;
    KWList<KWGeoSegment2D> Clip(const KWGeoHalfLine2D& h) const;
    KWList<KWGeoSegment2D> Clip(const KWGeoSegment2D& s) const;
    KWList<KWGeoIntersection2D> operator^(const KWGeoLine2D& l) const;
    KWList<KWGeoIntersection2D> operator^(const KWGeoHalfLine2D& h) const;
    KWList<KWGeoIntersection2D> operator^(const KWGeoSegment2D& s) const;
    // A zero-length part becomes a point.
    static KWList<KWGeoIntersection2D> ConvertToIntersectionList(const KWList<KWGeoSegment2D>& segments);

    // The maximal runs of the polyline inside, as new list polylines owned by
    // the returned list (which the caller deletes); ulIndexes receives, for
    // every point appended after a run's first, the segment it came from.
    KWListAutoDelete<KWGeoPolyLine2DList*>* MyClip(const KWGeoPolyLine2DList& p, KWList<uint32_t>& ulIndexes) const;
    KWListAutoDelete<KWGeoPolyLine2DList*>* Clip(const KWGeoPolyLine2DList& p) const;
    KWListAutoDelete<KWGeoPolyLine2DList*>* Clip(const KWGeoPolyLine2DArray& p) const;
    KWList<KWGeoIntersection2D> operator^(const KWGeoPolyLine2DList& p) const;
    KWList<KWGeoIntersection2D> operator^(const KWGeoPolyLine2DArray& p) const;
    // Every result carries the first index of the list as first index.
    static KWList<KWGeoIntersection2D>
    ConvertToIntersectionList(const KWListAutoDelete<KWGeoPolyLine2DList*>& polylines,
                              const KWList<uint32_t>& ulIndexes);
};

// Contact tests (boundaries that touch or cross: a shape wholly inside
// does not meet the polygon), clipping by a box or a convex polygon, and
// the distance to the boundary.
template <typename TSelf, typename TPolyLine>
class KWGeoPolygon2DContact : public KWGeoPolygon2DCut<TSelf, TPolyLine>
{
public:
    using KWGeoPolygon2DCut<TSelf, TPolyLine>::KWGeoPolygon2DCut;
    using KWGeoPolygon2DCut<TSelf, TPolyLine>::operator=;

    bool IsIntersecting(const KWGeoLine2D& l) const;
    bool IsIntersecting(const KWGeoHalfLine2D& h) const;
    bool IsIntersecting(const KWGeoSegment2D& s) const;
    bool IsIntersecting(const KWGeoBoundingBox2D& b) const;
    bool IsIntersecting(const KWGeoPolygon2DList& other) const;
    bool IsIntersecting(const KWGeoPolygon2DArray& other) const;
    bool IsIntersecting(const KWGeoPolyLine2DList& p) const;
    bool IsIntersecting(const KWGeoPolyLine2DArray& p) const;

    void ClipAttached(const KWGeoBoundingBox2D& b, KWGeoPolygon2DList& result) const;
    // The part of the other inside this polygon when this one is convex, else
    // the part of this one inside the other when that one is convex, else
    // nothing. Both may be classified on the way.
    void ClipAttached(const KWGeoPolygon2DList& other, KWGeoPolygon2DList& result);
    void ClipAttached(const KWGeoPolygon2DArray& other, KWGeoPolygon2DList& result);
    // One Sutherland-Hodgman stage: output receives the part of input on the
    // side of the line through point that normal points to, the line
    // included. Input and output may be the same polygon.
    void ClipPolygonAgainstHalfplane(const KWGeoPolygon2DList& input, const KWGeoVector2D& normal,
                                     const KWGeoPoint2D& point, KWGeoPolygon2DList& output) const;

    // Never below the true distance in the plane with y scaled by fRatio.
    float GetApproximativeDistanceToBoundary(const KWGeoPoint2D& point, float fRatio) const;

protected:
    template <typename TOther>
    void ClipAgainst(const TOther& other, KWGeoPolygon2DList& result);
};

class KWGeoPolygon2DList : public KWGeoPolygon2DContact<KWGeoPolygon2DList, KWGeoPolyLine2DList>
{
public:
    using KWGeoPolygon2DContact<KWGeoPolygon2DList, KWGeoPolyLine2DList>::KWGeoPolygon2DContact;
    using KWGeoPolygon2DContact<KWGeoPolygon2DList, KWGeoPolyLine2DList>::operator=;
};

class KWGeoPolygon2DArray : public KWGeoPolygon2DContact<KWGeoPolygon2DArray, KWGeoPolyLine2DArray>
{
public:
    using KWGeoPolygon2DContact<KWGeoPolygon2DArray, KWGeoPolyLine2DArray>::KWGeoPolygon2DContact;
    using KWGeoPolygon2DContact<KWGeoPolygon2DArray, KWGeoPolyLine2DArray>::operator=;
};

template <typename TSelf, typename TPolyLine>
template <typename TOther>
void KWGeoPolygon2DCore<TSelf, TPolyLine>::CopyFrom(const TOther& other)
{
    // Only a polygon of this form can be this very polygon.
    if constexpr (std::is_convertible_v<const TOther*, const KWGeoPolygon2DCore*>)
    {
        if (static_cast<const KWGeoPolygon2DCore*>(&other) == this)
            return;
    }
    Touch();
    TPolyLine::Delete();
    TPolyLine::Copy(other);
    mswSpecies = other.mswSpecies;
    mswOrientation = other.mswOrientation;
    mbSpeciesUpToDate = other.mbSpeciesUpToDate;
    mbOrientationUpToDate = other.mbOrientationUpToDate;
}

extern template class KWGeoPolygon2DCore<KWGeoPolygon2DList, KWGeoPolyLine2DList>;
extern template class KWGeoPolygon2DCore<KWGeoPolygon2DArray, KWGeoPolyLine2DArray>;
extern template class KWGeoPolygon2DCut<KWGeoPolygon2DList, KWGeoPolyLine2DList>;
extern template class KWGeoPolygon2DCut<KWGeoPolygon2DArray, KWGeoPolyLine2DArray>;
extern template class KWGeoPolygon2DContact<KWGeoPolygon2DList, KWGeoPolyLine2DList>;
extern template class KWGeoPolygon2DContact<KWGeoPolygon2DArray, KWGeoPolyLine2DArray>;
