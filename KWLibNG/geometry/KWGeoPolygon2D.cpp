/*
 * Classifies polygons by convexity and orientation and answers whether points, segments or other
 * polygons lie inside them. Classification has two stages: a pairwise edge test finds crossings,
 * then the signs of the turns separate convex from concave. The results are cached in the species
 * and orientation fields, and containment reads the stored species to take shortcuts. Containment
 * builds up from points to segments to whole polygons, and only the polygon form may trigger a
 * classification. After an edit the stored values remain as hints, so callers that need a fresh
 * answer use the methods that recompute when the flags are cleared.
 */
#include "KWGeoPolygon2D.h"

#include <vector>

#include "KWGeoPolygon2DVertices.h"

template <typename TSelf, typename TPolyLine>
KWGeoPolygon2DCore<TSelf, TPolyLine>::KWGeoPolygon2DCore(const KWGeoBoundingBox2D& b)
    : mswSpecies(kConvex), mswOrientation(kCounterClockwise), mbSpeciesUpToDate(false), mbOrientationUpToDate(false)
{
    if (!b.IsSomewhere())
        return;
    const KWGeoPoint2D& tl = b.GetTopLeft();
    const KWGeoPoint2D& br = b.GetBottomRight();
    // The base class calls go past the polygon's own AddLast. A box from (0, 0) to (4, 2) gives
    // (4, 0), (0, 0), (0, 2), (4, 2).
    TPolyLine::AddLast(KWGeoPoint2D(br.x, tl.y));
    TPolyLine::AddLast(tl);
    TPolyLine::AddLast(KWGeoPoint2D(tl.x, br.y));
    TPolyLine::AddLast(br);
}

template <typename TSelf, typename TPolyLine>
void KWGeoPolygon2DCore<TSelf, TPolyLine>::SetSpeciesOfPolygon(int16_t swSpecies)
{
    mswSpecies = swSpecies;
    // The intermediate species are stored too, but leave the flag as it stands.
    if (swSpecies == kInvalid || swSpecies == kConvex || swSpecies == kConcave)
        mbSpeciesUpToDate = true;
}

template <typename TSelf, typename TPolyLine>
void KWGeoPolygon2DCore<TSelf, TPolyLine>::SetOrientationOfPolygon(int16_t swOrientation)
{
    mswOrientation = swOrientation;
    if (swOrientation != kOrientationUnknown)
        mbOrientationUpToDate = true;
}

template <typename TSelf, typename TPolyLine>
bool KWGeoPolygon2DCore<TSelf, TPolyLine>::IsReallyValid()
{
    const uint32_t ulCount = this->Size();
    if (ulCount == 0)
        return true;
    // The pairs are visited many times each: read the vertices once.
    const std::vector<KWGeoPoint2D> vertices = kwgeo::CopyVertices(*this);
    const auto edge = [&](uint32_t ul)
    { return KWGeoSegment2D(vertices[ul], vertices[ul + 1 == ulCount ? 0 : ul + 1]); };
    // Pairs each edge with the earlier edges that share no vertex with it. Four vertices give the
    // pairs (2, 0) and (3, 1); a triangle gives none and so always passes.
    for (uint32_t ulI = 2; ulI < ulCount; ++ulI)
    {
        const KWGeoSegment2D a = edge(ulI);
        // The last edge shares vertex 0 with edge 0: start past it.
        for (uint32_t ulJ = ulI + 1 == ulCount ? 1 : 0; ulJ + 2 <= ulI; ++ulJ)
        {
            const KWGeoSegment2D b = edge(ulJ);
            const KWGeoIntersection2D r = a ^ b;
            // Edges that overlap along a stretch do not give a point and are not counted as
            // crossing.
            if (r.GetType() != KWGeoIntersection2D::kPoint)
                continue;
            const KWGeoPoint2D& p = r.GetPoint();
            // A contact at an end of either edge is a touch; only a point interior to both makes
            // the polygon invalid.
            if (p != a.GetFirstPoint() && p != a.GetSecondPoint() && p != b.GetFirstPoint() && p != b.GetSecondPoint())
            {
                mswSpecies = kInvalid;
                mbSpeciesUpToDate = true;
                return false;
            }
        }
    }
    mswSpecies = kValid;
    return true;
}

// Relies on the stored species even after an edit, and computes only when nothing is classified.
// IsReallyValid repeats the test each time.
template <typename TSelf, typename TPolyLine>
bool KWGeoPolygon2DCore<TSelf, TPolyLine>::IsValid()
{
    if (mswSpecies == kInvalid)
        return false;
    if (mswSpecies == kNotClassified)
        return IsReallyValid();
    return true;
}

template <typename TSelf, typename TPolyLine>
int16_t KWGeoPolygon2DCore<TSelf, TPolyLine>::UpdateSpeciesOfPolygon()
{
    if (mbSpeciesUpToDate)
        return mswSpecies;
    const uint32_t ulCount = this->Size();
    // Checked before the invalid case, so an invalid polygon cut down to two vertices becomes
    // convex again.
    if (ulCount < 3)
    {
        mswSpecies = kConvex;
        mbSpeciesUpToDate = true;
        return kConvex;
    }
    // Invalid stays invalid until the species is set to something else.
    if (mswSpecies == kInvalid)
        return kInvalid;

    // Turns at vertex n - 1, 0, 1, ..., n - 2; only their signs count.
    bool bNegative = false;
    bool bPositive = false;
    // Starting with the edge that leads into vertex n - 1 lets n steps cover the turn at every
    // vertex, including both ends of the closing edge.
    KWGeoVector2D incoming = this->Get(ulCount - 1) - this->Get(ulCount - 2);
    KWGeoPoint2D current = this->Get(ulCount - 1);
    for (uint32_t ul = 0; ul < ulCount; ++ul)
    {
        const KWGeoPoint2D& next = this->Get(ul);
        const KWGeoVector2D outgoing = next - current;
        const float fTurn = incoming.Det(outgoing, 1.0f);
        if (fTurn < 0.0f)
            bNegative = true;
        else if (fTurn > 0.0f)
            bPositive = true;
        // Mixed signs settle concave but not the direction. Unknown is stored as up to date, so
        // IsClockwise, IsCounterClockwise and IsOnALine all answer false until an edit, a copy or
        // a newly set orientation.
        if (bNegative && bPositive)
            return StoreClassification(kConcave, kOrientationUnknown);
        incoming = outgoing;
        current = next;
    }
    // Positive turns bend clockwise on screen (y grows downwards).
    return StoreClassification(kConvex, bPositive ? kClockwise : (bNegative ? kCounterClockwise : kOnALine));
}

// The crossing test must come before the turn signs: a five-pointed star drawn in one stroke turns
// the same way at every vertex and would pass as convex by signs alone.
template <typename TSelf, typename TPolyLine>
bool KWGeoPolygon2DCore<TSelf, TPolyLine>::IsConvex()
{
    if (mswSpecies == kConvex)
        return true;
    if (mswSpecies == kNotClassified)
        IsReallyValid();
    return mswSpecies == kValid && UpdateSpeciesOfPolygon() == kConvex;
}

template <typename TSelf, typename TPolyLine>
bool KWGeoPolygon2DCore<TSelf, TPolyLine>::IsConcave()
{
    if (mswSpecies == kConcave)
        return true;
    if (mswSpecies == kNotClassified)
        IsReallyValid();
    return mswSpecies == kValid && UpdateSpeciesOfPolygon() != kConvex;
}

// The first non-zero turn decides, in the opposite sense to the species
// classification: positive gives counter-clockwise here. Stored values of
// both write the same field; the one that ran last wins.
template <typename TSelf, typename TPolyLine>
int16_t KWGeoPolygon2DCore<TSelf, TPolyLine>::UpdateOrientationOfPolygon()
{
    if (mbOrientationUpToDate)
        return mswOrientation;
    const uint32_t ulCount = this->Size();
    // Nothing is stored, and 1 matches none of the orientation constants.
    if (ulCount == 0)
        return 1;
    KWGeoVector2D incoming = this->Get(0) - this->Get(ulCount - 1);
    for (uint32_t ul = 1; ul < ulCount; ++ul)
    {
        const KWGeoVector2D outgoing = this->Get(ul) - this->Get(ul - 1);
        const float fTurn = incoming.Det(outgoing, 1.0f);
        // Zero turns are skipped, so leading vertices on a straight run do not decide. Only one
        // bend is used; for concave polygons IsClockwiseForConcavePolygons sums them instead.
        if (fTurn > 0.0f || fTurn < 0.0f)
        {
            mswOrientation = fTurn > 0.0f ? kCounterClockwise : kClockwise;
            mbOrientationUpToDate = true;
            return mswOrientation;
        }
        incoming = outgoing;
    }
    mswOrientation = kOnALine;
    mbOrientationUpToDate = true;
    return kOnALine;
}

template <typename TSelf, typename TPolyLine>
bool KWGeoPolygon2DCore<TSelf, TPolyLine>::IsClockwiseForConcavePolygons() const
{
    const uint32_t ulCount = this->Size();
    if (ulCount < 3)
        return true;
    // The turn at the last vertex is left out: a simple polygon turns by
    // +-2 pi in all, so one turn less never changes the sign.
    float fSum = 0.0f;
    // A square turns by four quarter turns; the three summed here still give three quarters of the
    // full circle with the same sign. The polygon must be simple, since the turns of a figure
    // eight cancel out.
    KWGeoVector2D incoming = this->Get(0) - this->Get(ulCount - 1);
    for (uint32_t ul = 1; ul < ulCount; ++ul)
    {
        const KWGeoVector2D outgoing = this->Get(ul) - this->Get(ul - 1);
        fSum += incoming.Angle(outgoing, 1.0f);
        incoming = outgoing;
    }
    return fSum < 0.0f;
}

template <typename TSelf, typename TPolyLine>
bool KWGeoPolygon2DCore<TSelf, TPolyLine>::IsInside(const KWGeoPoint2D& p) const
{
    return kwgeo::ContainsPoint(*this, p, mswSpecies == kConvex);
}

template <typename TSelf, typename TPolyLine>
bool KWGeoPolygon2DCore<TSelf, TPolyLine>::IsInside(const KWGeoSegment2D& s) const
{
    const uint32_t ulCount = this->Size();
    const KWGeoPoint2D& a = s.GetFirstPoint();
    const KWGeoPoint2D& b = s.GetSecondPoint();
    if (ulCount == 0 || !IsInside(a) || !IsInside(b))
        return false;
    // In a convex polygon the straight line between two inside points cannot leave it, so the
    // edges need no walk.
    if (mswSpecies == kConvex)
        return true;

    bool bEndTouch = false;
    bool bVertexTouch = false;
    for (uint32_t ul = 0; ul < ulCount; ++ul)
    {
        const KWGeoSegment2D e = GetSegment(ul);
        if (!s.IsIntersecting(e))
            continue;
        const KWGeoIntersection2D r = s ^ e;
        if (r.GetType() != KWGeoIntersection2D::kPoint)
            continue;
        const KWGeoPoint2D& x = r.GetPoint();
        // The segment's own ends are tested first: touching the boundary there is no crossing, but
        // leaves open which side the segment runs on.
        if (x == a || x == b)
            bEndTouch = true;
        else if (x == e.GetFirstPoint() || x == e.GetSecondPoint())
            bVertexTouch = true;
        else
            return false; // crosses the boundary
    }

    if (bVertexTouch)
    {
        // Through polygon vertices: split there, and every piece must run inside.
        std::vector<KWGeoSegment2D> pieces(1, s);
        for (uint32_t ul = 0; ul < ulCount; ++ul)
        {
            const KWGeoPoint2D& v = this->Get(ul);
            // Splitting at the segment's own ends would only make pieces of zero length.
            if (v == a || v == b || !s.IsIntersecting(v))
                continue;
            // Rounding may put a vertex on no piece: it is passed over.
            for (std::size_t ulPiece = 0; ulPiece < pieces.size(); ++ulPiece)
            {
                if (!pieces[ulPiece].IsIntersecting(v))
                    continue;
                const KWGeoPoint2D end = pieces[ulPiece].GetSecondPoint();
                pieces[ulPiece] = KWGeoSegment2D(pieces[ulPiece].GetFirstPoint(), v);
                pieces.insert(pieces.begin() + static_cast<std::ptrdiff_t>(ulPiece) + 1, KWGeoSegment2D(v, end));
                // Both new pieces contain v, so going on would split at v again without end.
                break;
            }
        }
        for (const KWGeoSegment2D& piece : pieces)
        {
            // No piece crosses the boundary between its ends, so its midpoint speaks for all of
            // it. With vertices (0, 0), (2, 2), (4, 0), (4, 4), (0, 4), the segment (1, 2)-(3, 2)
            // splits at (2, 2), and the midpoints (1.5, 2) and (2.5, 2) are both inside.
            if (!IsInside(kwgeo::Midpoint(piece.GetFirstPoint(), piece.GetSecondPoint())))
                return false;
        }
        return true;
    }
    // In the same polygon (0, 0)-(4, 0) touches only at its ends, and its midpoint (2, 0) lies in
    // the notch, so the answer is false.
    if (bEndTouch)
        return IsInside(kwgeo::Midpoint(a, b));
    return true;
}

template <typename TSelf, typename TPolyLine>
template <typename TOther>
bool KWGeoPolygon2DCore<TSelf, TPolyLine>::ContainsPolygon(const TOther& other)
{
    const uint32_t ulCount = other.Size();
    if (ulCount == 0)
        return false;
    for (uint32_t ul = 0; ul < ulCount; ++ul)
    {
        if (!IsInside(other.Get(ul)))
            return false;
    }
    // All vertices inside is enough for a convex polygon. A concave one can have an edge of the
    // other pass over a notch, so each edge, the closing one included, is tested as well.
    if (IsConvex())
        return true;
    for (uint32_t ul = 0; ul < ulCount; ++ul)
    {
        if (!IsInside(other.GetSegment(ul)))
            return false;
    }
    return true;
}

template <typename TSelf, typename TPolyLine>
bool KWGeoPolygon2DCore<TSelf, TPolyLine>::IsInside(const KWGeoPolygon2DList& other)
{
    return ContainsPolygon(other);
}

template <typename TSelf, typename TPolyLine>
bool KWGeoPolygon2DCore<TSelf, TPolyLine>::IsInside(const KWGeoPolygon2DArray& other)
{
    return ContainsPolygon(other);
}

// The header declares these two forms extern, so the member templates defined here are
// instantiated by these lines; another form would need its own.
template class KWGeoPolygon2DCore<KWGeoPolygon2DList, KWGeoPolyLine2DList>;
template class KWGeoPolygon2DCore<KWGeoPolygon2DArray, KWGeoPolyLine2DArray>;
