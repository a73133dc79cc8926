// The polyline and polygon sides of the simple shapes: a line, half line or
// segment walking along a polyline or around a polygon, and the results
// that own a polyline or polygon copy.
#include "KWGeoPolyLine2DWalks.h"
#include "KWGeoPolygon2D.h"

using kwgeo::AnySegmentMeets;
using kwgeo::WalkIntersections;
using kwgeo::WalkKind;

// The false argument leaves out the edge from the last point back to point 0: the segments 0 to n
// - 2 are tested in order, up to the first one met.
bool KWGeoLine2D::IsIntersecting(const KWGeoPolyLine2DList& p) const { return AnySegmentMeets<false>(*this, p); }
bool KWGeoLine2D::IsIntersecting(const KWGeoPolyLine2DArray& p) const { return AnySegmentMeets<false>(*this, p); }
// A polygon passes true, which adds the closing edge after the others: vertices 0, 1, 2 give the
// edges 0-1, 1-2 and 2-0.
bool KWGeoLine2D::IsIntersecting(const KWGeoPolygon2DList& p) const { return AnySegmentMeets<true>(*this, p); }
bool KWGeoLine2D::IsIntersecting(const KWGeoPolygon2DArray& p) const { return AnySegmentMeets<true>(*this, p); }
// Entries keep the index of their segment as second index. A line through the point shared by
// segments 0 and 1 is found on both, but the second find belongs to the first and is dropped,
// which leaves one entry with index 0.
KWList<KWGeoIntersection2D> KWGeoLine2D::operator^(const KWGeoPolyLine2DList& p) const
{
    return WalkIntersections<WalkKind::kIndexedChain>(*this, p);
}
KWList<KWGeoIntersection2D> KWGeoLine2D::operator^(const KWGeoPolyLine2DArray& p) const
{
    return WalkIntersections<WalkKind::kIndexedChain>(*this, p);
}
// The closing edge is walked first, so entries do not start at edge 0. A repeat is looked for in
// the latest entry only: a line through vertex n - 1 can list that point first and again last.
KWList<KWGeoIntersection2D> KWGeoLine2D::operator^(const KWGeoPolygon2DList& p) const
{
    return WalkIntersections<WalkKind::kClosed>(*this, p);
}
KWList<KWGeoIntersection2D> KWGeoLine2D::operator^(const KWGeoPolygon2DArray& p) const
{
    return WalkIntersections<WalkKind::kClosed>(*this, p);
}

bool KWGeoHalfLine2D::IsIntersecting(const KWGeoPolyLine2DList& p) const { return AnySegmentMeets<false>(*this, p); }
bool KWGeoHalfLine2D::IsIntersecting(const KWGeoPolyLine2DArray& p) const { return AnySegmentMeets<false>(*this, p); }
bool KWGeoHalfLine2D::IsIntersecting(const KWGeoPolygon2DList& p) const { return AnySegmentMeets<true>(*this, p); }
bool KWGeoHalfLine2D::IsIntersecting(const KWGeoPolygon2DArray& p) const { return AnySegmentMeets<true>(*this, p); }
KWList<KWGeoIntersection2D> KWGeoHalfLine2D::operator^(const KWGeoPolyLine2DList& p) const
{
    return WalkIntersections<WalkKind::kIndexedChain>(*this, p);
}
KWList<KWGeoIntersection2D> KWGeoHalfLine2D::operator^(const KWGeoPolyLine2DArray& p) const
{
    return WalkIntersections<WalkKind::kIndexedChain>(*this, p);
}
KWList<KWGeoIntersection2D> KWGeoHalfLine2D::operator^(const KWGeoPolygon2DList& p) const
{
    return WalkIntersections<WalkKind::kClosed>(*this, p);
}
KWList<KWGeoIntersection2D> KWGeoHalfLine2D::operator^(const KWGeoPolygon2DArray& p) const
{
    return WalkIntersections<WalkKind::kClosed>(*this, p);
}

bool KWGeoSegment2D::IsIntersecting(const KWGeoPolyLine2DList& p) const { return AnySegmentMeets<false>(*this, p); }
bool KWGeoSegment2D::IsIntersecting(const KWGeoPolyLine2DArray& p) const { return AnySegmentMeets<false>(*this, p); }
bool KWGeoSegment2D::IsIntersecting(const KWGeoPolygon2DList& p) const { return AnySegmentMeets<true>(*this, p); }
bool KWGeoSegment2D::IsIntersecting(const KWGeoPolygon2DArray& p) const { return AnySegmentMeets<true>(*this, p); }
// Unlike the line, a segment records no index and drops a find only when it equals the latest
// entry. If it overlaps segment 0 and then touches segment 1 at their shared point, that point
// differs from the overlap and stays as a second entry.
KWList<KWGeoIntersection2D> KWGeoSegment2D::operator^(const KWGeoPolyLine2DList& p) const
{
    return WalkIntersections<WalkKind::kPlainChain>(*this, p);
}
KWList<KWGeoIntersection2D> KWGeoSegment2D::operator^(const KWGeoPolyLine2DArray& p) const
{
    return WalkIntersections<WalkKind::kPlainChain>(*this, p);
}
KWList<KWGeoIntersection2D> KWGeoSegment2D::operator^(const KWGeoPolygon2DList& p) const
{
    return WalkIntersections<WalkKind::kClosed>(*this, p);
}
KWList<KWGeoIntersection2D> KWGeoSegment2D::operator^(const KWGeoPolygon2DArray& p) const
{
    return WalkIntersections<WalkKind::kClosed>(*this, p);
}

// Results hold the list form whatever form the source had.
KWGeoIntersection2D::KWGeoIntersection2D(const KWGeoPolyLine2DList& p)
    : mubType(kPolyLine), mpHeld(new KWGeoIntersectionShapeOf<KWGeoPolyLine2DList>(p))
{
}

// The array is turned into a temporary list polyline first, so kPolyLine stands for one held type.
KWGeoIntersection2D::KWGeoIntersection2D(const KWGeoPolyLine2DArray& p)
    : mubType(kPolyLine), mpHeld(new KWGeoIntersectionShapeOf<KWGeoPolyLine2DList>(KWGeoPolyLine2DList(p)))
{
}

KWGeoIntersection2D::KWGeoIntersection2D(const KWGeoPolygon2DList& p)
    : mubType(kPolygon), mpHeld(new KWGeoIntersectionShapeOf<KWGeoPolygon2DList>(p))
{
}

// The conversion to the list form carries over the cached species and orientation along with the
// vertices.
KWGeoIntersection2D::KWGeoIntersection2D(const KWGeoPolygon2DArray& p)
    : mubType(kPolygon), mpHeld(new KWGeoIntersectionShapeOf<KWGeoPolygon2DList>(KWGeoPolygon2DList(p)))
{
}

void KWGeoIntersection2D::SetPolyLine(const KWGeoPolyLine2DList& p)
{
    // This runs before p is read, so p must not refer into the result held here.
    DeleteIntersection();
    mubType = kPolyLine;
    mpHeld = new KWGeoIntersectionShapeOf<KWGeoPolyLine2DList>(p);
}

// The list copy is complete before the other overload drops the old result.
void KWGeoIntersection2D::SetPolyLine(const KWGeoPolyLine2DArray& p) { SetPolyLine(KWGeoPolyLine2DList(p)); }

void KWGeoIntersection2D::SetPolygon(const KWGeoPolygon2DList& p)
{
    DeleteIntersection();
    mubType = kPolygon;
    mpHeld = new KWGeoIntersectionShapeOf<KWGeoPolygon2DList>(p);
}

void KWGeoIntersection2D::SetPolygon(const KWGeoPolygon2DArray& p) { SetPolygon(KWGeoPolygon2DList(p)); }
