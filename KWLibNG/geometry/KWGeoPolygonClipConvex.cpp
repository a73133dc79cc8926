// Contact tests of a polygon with the other shapes, clipping by a box or a
// convex polygon (one half-plane per edge), and the approximate distance
// to the boundary.
#include <cfloat>
#include <cmath>
#include <vector>

#include "KWGeoPolyLine2DWalks.h"
#include "KWGeoPolygon2D.h"
#include "KWGeoPolygon2DVertices.h"

template <typename TSelf, typename TPolyLine>
bool KWGeoPolygon2DContact<TSelf, TPolyLine>::IsIntersecting(const KWGeoLine2D& l) const
{
    return l.IsIntersecting(this->Self());
}

template <typename TSelf, typename TPolyLine>
bool KWGeoPolygon2DContact<TSelf, TPolyLine>::IsIntersecting(const KWGeoHalfLine2D& h) const
{
    return h.IsIntersecting(this->Self());
}

template <typename TSelf, typename TPolyLine>
bool KWGeoPolygon2DContact<TSelf, TPolyLine>::IsIntersecting(const KWGeoSegment2D& s) const
{
    return s.IsIntersecting(this->Self());
}

template <typename TSelf, typename TPolyLine>
bool KWGeoPolygon2DContact<TSelf, TPolyLine>::IsIntersecting(const KWGeoBoundingBox2D& b) const
{
    return b.IsIntersecting(this->Self());
}

namespace
{
// The vertices as an open chain meet the shape, or else the closing edge
// does (for a single vertex, the edge from it to itself).
template <typename TShape, typename TPolygon>
bool OutlineMeets(const TShape& shape, const TPolygon& polygon)
{
    const uint32_t ulCount = polygon.Size();
    if (ulCount == 0)
        return false;
    if (kwgeo::AnySegmentMeets<false>(shape, polygon))
        return true;
    return shape.IsIntersecting(KWGeoSegment2D(polygon.Get(ulCount - 1), polygon.Get(0)));
}

// The stored orientation when known, as the classification queries read it.
template <typename TPolygon>
int16_t KnownOrientation(TPolygon& polygon)
{
    const int16_t swOrientation = polygon.GetOrientationOfPolygon();
    return swOrientation != TPolygon::kOrientationUnknown ? swOrientation : polygon.UpdateOrientationOfPolygon();
}

template <typename TPolygon, typename TPolyLine>
bool MeetsPolyLine(const TPolygon& polygon, const TPolyLine& p)
{
    if (KWGeoBoundingBox2D(polygon).IsTriviallyRejected(p))
        return false;
    const uint32_t ulCount = p.Size();
    for (uint32_t ul = 0; ul + 1 < ulCount; ++ul)
    {
        if (OutlineMeets(p.GetSegment(ul), polygon))
            return true;
    }
    return false;
}
} // namespace

template <typename TSelf, typename TPolyLine>
bool KWGeoPolygon2DContact<TSelf, TPolyLine>::IsIntersecting(const KWGeoPolygon2DList& other) const
{
    return OutlineMeets(other, *this);
}

template <typename TSelf, typename TPolyLine>
bool KWGeoPolygon2DContact<TSelf, TPolyLine>::IsIntersecting(const KWGeoPolygon2DArray& other) const
{
    return OutlineMeets(other, *this);
}

template <typename TSelf, typename TPolyLine>
bool KWGeoPolygon2DContact<TSelf, TPolyLine>::IsIntersecting(const KWGeoPolyLine2DList& p) const
{
    return MeetsPolyLine(*this, p);
}

template <typename TSelf, typename TPolyLine>
bool KWGeoPolygon2DContact<TSelf, TPolyLine>::IsIntersecting(const KWGeoPolyLine2DArray& p) const
{
    return MeetsPolyLine(*this, p);
}

template <typename TSelf, typename TPolyLine>
void KWGeoPolygon2DContact<TSelf, TPolyLine>::ClipAttached(const KWGeoBoundingBox2D& b,
                                                           KWGeoPolygon2DList& result) const
{
    b.ClipAttached(this->Self(), result);
}

template <typename TSelf, typename TPolyLine>
void KWGeoPolygon2DContact<TSelf, TPolyLine>::ClipAttached(const KWGeoPolygon2DList& other, KWGeoPolygon2DList& result)
{
    ClipAgainst(other, result);
}

template <typename TSelf, typename TPolyLine>
void KWGeoPolygon2DContact<TSelf, TPolyLine>::ClipAttached(const KWGeoPolygon2DArray& other, KWGeoPolygon2DList& result)
{
    ClipAgainst(other, result);
}

template <typename TSelf, typename TPolyLine>
template <typename TOther>
void KWGeoPolygon2DContact<TSelf, TPolyLine>::ClipAgainst(const TOther& other, KWGeoPolygon2DList& result)
{
    result.Delete();
    if (this->Size() < 2 || other.Size() < 2)
        return;
    // Boxes against boxes: testing the other's outline alone would drop
    // an other polygon that encloses this one whole.
    if (KWGeoBoundingBox2D(*this).IsTriviallyRejected(KWGeoBoundingBox2D(other)))
        return;
    // The caches are refreshed through the constant reference (they are mutable).
    TOther& rOther = const_cast<TOther&>(other);
    if (KnownOrientation(*this) == this->kOnALine || KnownOrientation(rOther) == this->kOnALine)
        return;
    if (!this->IsConvex())
    {
        if (rOther.IsConvex())
            rOther.ClipAttached(this->Self(), result);
        return;
    }

    // The inward side comes from the turns themselves: the stored
    // orientation may have been written by either classifier, and the two
    // use opposite senses.
    const int slTurn = kwgeo::FirstTurnSign(*this);
    if (slTurn == 0)
        return;
    result = other;
    const uint32_t ulCount = this->Size();
    KWGeoPoint2D previous = this->Get(ulCount - 1);
    for (uint32_t ul = 0; ul < ulCount; ++ul)
    {
        const KWGeoPoint2D& current = this->Get(ul);
        if (current == previous)
            continue; // the same point: no edge, and it stays the previous vertex
        const KWGeoVector2D e = current - previous;
        // Positive turns bend clockwise on screen; this normal then points inwards.
        const KWGeoVector2D normal = slTurn > 0 ? KWGeoVector2D(-e.y, e.x) : KWGeoVector2D(e.y, -e.x);
        ClipPolygonAgainstHalfplane(result, normal, current, result);
        previous = current;
    }
}

template <typename TSelf, typename TPolyLine>
void KWGeoPolygon2DContact<TSelf, TPolyLine>::ClipPolygonAgainstHalfplane(const KWGeoPolygon2DList& input,
                                                                          const KWGeoVector2D& normal,
                                                                          const KWGeoPoint2D& point,
                                                                          KWGeoPolygon2DList& output) const
{
    // Read first: input and output may be one polygon.
    const std::vector<KWGeoPoint2D> vertices = kwgeo::CopyVertices(input);
    output.Delete();
    if (vertices.empty())
        return;
    const auto distance = [&](const KWGeoPoint2D& v) { return (v - point) * normal; };
    const auto crossing = [](const KWGeoPoint2D& p, const KWGeoPoint2D& c, float fP, float fC)
    {
        const double dR = -static_cast<double>(fP) / static_cast<double>(fC - fP);
        return KWGeoPoint2D(p.x + static_cast<float>(static_cast<double>(c.x - p.x) * dR),
                            p.y + static_cast<float>(static_cast<double>(c.y - p.y) * dR));
    };
    KWGeoPoint2D p = vertices.back();
    float fP = distance(p);
    for (const KWGeoPoint2D& c : vertices)
    {
        const float fC = distance(c);
        if (fC > 0.0f)
        {
            if (fP < 0.0f)
                output.AddLast(crossing(p, c, fP, fC));
            output.AddLast(c);
        }
        else if (fC == 0.0f)
        {
            output.AddLast(c);
        }
        else if (fC < 0.0f && fP > 0.0f)
        {
            output.AddLast(crossing(p, c, fP, fC));
        }
        p = c;
        fP = fC;
    }
}

template <typename TSelf, typename TPolyLine>
float KWGeoPolygon2DContact<TSelf, TPolyLine>::GetApproximativeDistanceToBoundary(const KWGeoPoint2D& point,
                                                                                  float fRatio) const
{
    // Half the largest float, so that best + a coordinate stays finite.
    float fBest = 1.7014117e38f;
    const uint32_t ulCount = this->Size();
    if (ulCount == 0)
        return fBest;
    const KWGeoPoint2D q(point.x, point.y * fRatio);
    for (uint32_t ul = 0; ul < ulCount; ++ul)
    {
        const KWGeoPoint2D& v = this->Get(ul);
        const float fDistance = (q - KWGeoPoint2D(v.x, v.y * fRatio)).OneNorm(1.0f);
        if (fDistance < fBest)
            fBest = fDistance;
    }
    KWGeoPoint2D p = this->Get(ulCount - 1);
    p.y *= fRatio;
    for (uint32_t ul = 0; ul < ulCount; ++ul)
    {
        KWGeoPoint2D c = this->Get(ul);
        c.y *= fRatio;
        const KWGeoVector2D e = c - p;
        const float fMinX = std::fmin(p.x, c.x);
        const float fMaxX = std::fmax(p.x, c.x);
        const float fMinY = std::fmin(p.y, c.y);
        const float fMaxY = std::fmax(p.y, c.y);
        float fDistance = FLT_MAX;
        const bool bMostlyHorizontal = (e.x > e.y && e.x > -e.y) || (e.x <= e.y && -e.y > e.x);
        if (bMostlyHorizontal)
        {
            // Vertical distance to the edge, for a point within its span of x.
            if (!(fMinX >= q.x || q.x >= fMaxX || fMinY - fBest >= q.y || q.y >= fBest + fMaxY))
                fDistance = std::fabs(q.y - (p.y + (q.x - p.x) / e.x * e.y));
        }
        else if (!(fMinY >= q.y || q.y >= fMaxY || fMinX - fBest >= q.x || q.x >= fBest + fMaxX))
        {
            fDistance = std::fabs(q.x - (p.x + (q.y - p.y) / e.y * e.x));
        }
        if (fDistance < fBest)
            fBest = fDistance;
        p = c;
    }
    return fBest;
}

template class KWGeoPolygon2DContact<KWGeoPolygon2DList, KWGeoPolyLine2DList>;
template class KWGeoPolygon2DContact<KWGeoPolygon2DArray, KWGeoPolyLine2DArray>;
