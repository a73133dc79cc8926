// The walks of a simple shape along the segments of a polyline or the edges
// of a polygon (not installed with the public headers). Points are read in
// increasing index order so that the list forms step their cursor by one.
#pragma once

#include <cstdint>

#include "KWGeoIntersection2D.h"
#include "KWList.h"

namespace kwgeo
{
// Polyline: segments 0 .. n - 2. Closed (polygon): the same, then the
// closing edge from the last point to point 0. Stops at the first segment
// for which visit(segment, index) answers true, and answers whether one did.
template <bool bClosed, typename TChain, typename TVisit>
bool AnySegment(const TChain& chain, TVisit&& visit)
{
    const uint32_t ulCount = chain.Size();
    if (ulCount < 2)
        return false;
    KWGeoPoint2D previous = chain.Get(0);
    for (uint32_t ul = 1; ul < ulCount; ++ul)
    {
        const KWGeoPoint2D& current = chain.Get(ul);
        if (visit(KWGeoSegment2D(previous, current), ul - 1))
            return true;
        previous = current;
    }
    return bClosed && visit(KWGeoSegment2D(previous, chain.Get(0)), ulCount - 1);
}

// Fewer than two points never meet.
template <bool bClosed, typename TShape, typename TChain>
bool AnySegmentMeets(const TShape& shape, const TChain& chain)
{
    return AnySegment<bClosed>(chain, [&](const KWGeoSegment2D& s, uint32_t) { return shape.IsIntersecting(s); });
}

// How a walk records and thins out its results.
enum class WalkKind
{
    // Line and half line along a polyline: the segment index as second
    // index; a point that belongs to the last entry is dropped.
    kIndexedChain,
    // Segment along a polyline: no index; an entry equal to the last is dropped.
    kPlainChain,
    // Any shape around a polygon, the closing edge first: no index; an
    // entry equal to the last is dropped.
    kClosed,
};

template <WalkKind eKind, typename TShape, typename TChain>
KWList<KWGeoIntersection2D> WalkIntersections(const TShape& shape, const TChain& chain)
{
    KWList<KWGeoIntersection2D> result;
    const uint32_t ulCount = chain.Size();
    if (ulCount == 0)
        return result;
    uint32_t ul = 0;
    KWGeoPoint2D previous = chain.Get(ulCount - 1);
    if (eKind != WalkKind::kClosed)
    {
        previous = chain.Get(0);
        ul = 1;
    }
    for (; ul < ulCount; ++ul)
    {
        const KWGeoPoint2D& current = chain.Get(ul);
        const KWGeoSegment2D edge(previous, current);
        if (shape.IsIntersecting(edge))
        {
            KWGeoIntersection2D r = shape ^ edge;
            bool bRepeat;
            if (eKind == WalkKind::kIndexedChain)
            {
                // Indexes are 16-bit: a longer chain wraps them.
                r.SetSecondIndex(static_cast<uint16_t>(ul - 1));
                bRepeat = result.GetSize() != 0 && r.BelongsTo(result.GetLast());
            }
            else
            {
                bRepeat = result.GetSize() != 0 && r == result.GetLast();
            }
            if (!bRepeat)
                result.InsertLast(r);
        }
        previous = current;
    }
    return result;
}
} // namespace kwgeo
