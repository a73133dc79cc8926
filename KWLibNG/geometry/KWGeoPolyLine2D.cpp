/*
 * Shifts open polylines, tests them against themselves and other shapes, and lists their
 * intersections. Work against a line, ray, segment or box is handed to that shape, which receives
 * the concrete list or array form through Self(). Lists obtained that way have their indexes
 * exchanged before they are returned, while two polylines are compared here, segment by segment.
 */
#include "KWGeoPolyLine2D.h"

#include "KWGeoBoundingBox2D.h"
#include "KWGeoPolyLine2DWalks.h"
#include "KWGeoPolygon2D.h"

template <typename TSelf, typename TPoints, int32_t slType>
TSelf& KWGeoPolyLine2DBase<TSelf, TPoints, slType>::operator+=(const KWGeoVector2D& v)
{
    const int32_t slCount = mPoints.Size();
    for (int32_t sl = 0; sl < slCount; ++sl)
        mPoints[sl] += v;
    return static_cast<TSelf&>(*this);
}

template <typename TSelf, typename TPoints, int32_t slType>
bool KWGeoPolyLine2DBase<TSelf, TPoints, slType>::IsSelfIntersecting() const
{
    const uint32_t ulCount = Size();
    // n points make n - 1 segments, and with fewer than three segments each pair shares a point.
    // The guard also keeps the unsigned ulCount - 2 from wrapping.
    if (ulCount < 4)
        return false;
    // With 5 points, segment 3 is tested against 1 and 0, then segment 2 against 0. As touching
    // counts, a polyline whose last point repeats its first is reported as self-intersecting.
    for (uint32_t ulK = ulCount - 2; ulK >= 2; --ulK)
    {
        const KWGeoSegment2D segment = GetSegment(ulK);
        // Segments k - 2 down to 0.
        for (uint32_t ulJ = ulK - 1; ulJ-- > 0;)
        {
            if (segment.IsIntersecting(GetSegment(ulJ)))
                return true;
        }
    }
    return false;
}

template <typename TSelf, typename TPoints, int32_t slType>
bool KWGeoPolyLine2DBase<TSelf, TPoints, slType>::IsIntersecting(const KWGeoLine2D& l) const
{
    // The overloads of the other shape take the derived types, which the base object alone would
    // not match; hence Self().
    return l.IsIntersecting(Self());
}

template <typename TSelf, typename TPoints, int32_t slType>
bool KWGeoPolyLine2DBase<TSelf, TPoints, slType>::IsIntersecting(const KWGeoHalfLine2D& h) const
{
    return h.IsIntersecting(Self());
}

template <typename TSelf, typename TPoints, int32_t slType>
bool KWGeoPolyLine2DBase<TSelf, TPoints, slType>::IsIntersecting(const KWGeoSegment2D& s) const
{
    return s.IsIntersecting(Self());
}

template <typename TSelf, typename TPoints, int32_t slType>
bool KWGeoPolyLine2DBase<TSelf, TPoints, slType>::IsIntersecting(const KWGeoBoundingBox2D& b) const
{
    return b.IsIntersecting(Self());
}

template <typename TSelf, typename TPoints, int32_t slType>
bool KWGeoPolyLine2DBase<TSelf, TPoints, slType>::IsIntersecting(const TSelf& other) const
{
    return kwgeo::AnySegmentMeets<false>(other, Self());
}

template <typename TSelf, typename TPoints, int32_t slType>
bool KWGeoPolyLine2DBase<TSelf, TPoints, slType>::IsIntersecting(const KWGeoPolygon2DList& p) const
{
    return kwgeo::AnySegmentMeets<false>(p, Self());
}

template <typename TSelf, typename TPoints, int32_t slType>
bool KWGeoPolyLine2DBase<TSelf, TPoints, slType>::IsIntersecting(const KWGeoPolygon2DArray& p) const
{
    return kwgeo::AnySegmentMeets<false>(p, Self());
}

namespace
{
// Works on its own parameter and keeps the order of the entries; an empty list stays empty.
KWList<KWGeoIntersection2D> WithIndexesExchanged(KWList<KWGeoIntersection2D> list)
{
    const int32_t slCount = list.Size();
    for (int32_t sl = 0; sl < slCount; ++sl)
        list[sl].ReverseIndexes();
    return list;
}

template <typename TFirst, typename TSecond>
KWList<KWGeoIntersection2D> PairwiseIntersections(const TFirst& first, const TSecond& second)
{
    KWList<KWGeoIntersection2D> result;
    const uint32_t ulFirstCount = first.Size();
    const uint32_t ulSecondCount = second.Size();
    // Written as ulI + 1 < count because count - 1 would wrap for an empty polyline. Fewer than
    // two points on either side give an empty list; 3 and 4 points give 2 * 3 = 6 pairs to test.
    for (uint32_t ulI = 0; ulI + 1 < ulFirstCount; ++ulI)
    {
        const KWGeoSegment2D a = first.GetSegment(ulI);
        for (uint32_t ulJ = 0; ulJ + 1 < ulSecondCount; ++ulJ)
        {
            const KWGeoSegment2D b = second.GetSegment(ulJ);
            // This test alone decides whether a pair gets an entry; the type of r is not checked
            // before it is stored.
            if (!a.IsIntersecting(b))
                continue;
            KWGeoIntersection2D r = a ^ b;
            // Stored in 16 bits, so an index identifies its segment only up to 65535.
            r.SetFirstIndex(static_cast<uint16_t>(ulI));
            r.SetSecondIndex(static_cast<uint16_t>(ulJ));
            result.InsertLast(r);
        }
    }
    return result;
}
} // namespace

template <typename TSelf, typename TPoints, int32_t slType>
KWList<KWGeoIntersection2D> KWGeoPolyLine2DBase<TSelf, TPoints, slType>::operator^(const KWGeoLine2D& l) const
{
    return WithIndexesExchanged(l ^ Self());
}

template <typename TSelf, typename TPoints, int32_t slType>
KWList<KWGeoIntersection2D> KWGeoPolyLine2DBase<TSelf, TPoints, slType>::operator^(const KWGeoHalfLine2D& h) const
{
    return WithIndexesExchanged(h ^ Self());
}

template <typename TSelf, typename TPoints, int32_t slType>
KWList<KWGeoIntersection2D> KWGeoPolyLine2DBase<TSelf, TPoints, slType>::operator^(const KWGeoSegment2D& s) const
{
    return WithIndexesExchanged(s ^ Self());
}

template <typename TSelf, typename TPoints, int32_t slType>
KWList<KWGeoIntersection2D>
KWGeoPolyLine2DBase<TSelf, TPoints, slType>::operator^(const KWGeoPolyLine2DList& other) const
{
    // This polyline is walked first, so its index is already the first one and no exchange is
    // needed.
    return PairwiseIntersections(Self(), other);
}

template <typename TSelf, typename TPoints, int32_t slType>
KWList<KWGeoIntersection2D>
KWGeoPolyLine2DBase<TSelf, TPoints, slType>::operator^(const KWGeoPolyLine2DArray& other) const
{
    return PairwiseIntersections(Self(), other);
}

// The header declares both forms as extern templates, so other sources rely on these two lines for
// the member definitions above. A further form would need its own instantiation.
template class KWGeoPolyLine2DBase<KWGeoPolyLine2DList, KWList<KWGeoPoint2D>, 1>;
template class KWGeoPolyLine2DBase<KWGeoPolyLine2DArray, KWArray<KWGeoPoint2D>, 2>;
