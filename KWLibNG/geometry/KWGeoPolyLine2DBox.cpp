// The polyline and polygon side of the bounding box: growth, containment,
// rejection and contact tests, the clip of a polyline into its inside
// pieces, and the polygon clip that keeps the corners the outline turns around.
#include <cfloat>
#include <vector>

#include "KWGeoBoundingBox2D.h"
#include "KWGeoPolyLine2DWalks.h"
#include "KWGeoPolygon2D.h"

namespace
{
// Adds the points one at a time; a chain without points leaves the box as it was.
template <typename TChain>
void ExpandBy(KWGeoBoundingBox2D& box, const TChain& chain)
{
    const uint32_t ulCount = chain.Size();
    for (uint32_t ul = 0; ul < ulCount; ++ul)
        box.Expand(chain.Get(ul));
}

// Testing the points is enough: a box is convex, so a segment between two inside points cannot
// leave it.
template <typename TChain>
bool ContainsChain(const KWGeoBoundingBox2D& box, const TChain& chain)
{
    const uint32_t ulCount = chain.Size();
    if (ulCount == 0)
        return true; // even for an empty box
    for (uint32_t ul = 0; ul < ulCount; ++ul)
    {
        if (!box.IsInside(chain.Get(ul)))
            return false;
    }
    return true;
}

template <typename TChain>
bool RejectsChain(const KWGeoBoundingBox2D& box, const TChain& chain)
{
    const uint32_t ulCount = chain.Size();
    if (!box.IsSomewhere() || ulCount == 0)
        return true;
    // A single point has no segment, so the walk below would find nothing and reject it even
    // inside the box.
    if (ulCount == 1)
        return !box.IsInside(chain.Get(0));
    // The callback looks for one segment that is not rejected; the chain is rejected only if there
    // is none.
    return !kwgeo::AnySegment<false>(chain,
                                     [&](const KWGeoSegment2D& s, uint32_t) { return !box.IsTriviallyRejected(s); });
}

// Only the outline counts: a polygon that encloses the whole box is rejected.
template <typename TPolygon>
bool RejectsPolygon(const KWGeoBoundingBox2D& box, const TPolygon& polygon)
{
    const uint32_t ulCount = polygon.Size();
    // Without two points there is no closing edge, and for an empty polygon ulCount - 1 would
    // wrap.
    if (ulCount < 2)
        return RejectsChain(box, polygon);
    return RejectsChain(box, polygon) &&
           box.IsTriviallyRejected(KWGeoSegment2D(polygon.Get(0), polygon.Get(ulCount - 1)));
}

// The points come first, which also settles a chain of a single point. The segments are still
// needed for a chain that passes through the box with all its points outside.
template <typename TChain>
bool ChainMeets(const KWGeoBoundingBox2D& box, const TChain& chain)
{
    const uint32_t ulCount = chain.Size();
    for (uint32_t ul = 0; ul < ulCount; ++ul)
    {
        if (box.IsInside(chain.Get(ul)))
            return true;
    }
    return kwgeo::AnySegmentMeets<false>(box, chain);
}

// The last step finds a box wholly enclosed by the polygon; an empty box
// meets nothing, whatever its stale corners.
template <typename TPolygon>
bool PolygonMeets(const KWGeoBoundingBox2D& box, const TPolygon& polygon)
{
    const uint32_t ulCount = polygon.Size();
    if (ulCount < 2)
        return ChainMeets(box, polygon);
    // The order matters: once neither the chain nor the closing edge touches the box, the box lies
    // wholly inside or wholly outside the polygon, so one corner speaks for all of it.
    return ChainMeets(box, polygon) || box.IsIntersecting(KWGeoSegment2D(polygon.Get(0), polygon.Get(ulCount - 1))) ||
           (box.IsSomewhere() && polygon.IsInside(box.GetTopLeft()));
}

// Walks the polyline edge by edge with at most one open piece, which moves into the result when
// the polyline leaves the box. The result is newly allocated and is returned even when it holds no
// piece, so the caller gets an empty list, not null.
template <typename TChain>
KWListAutoDelete<KWGeoPolyLine2DList*>* ClipChain(const KWGeoBoundingBox2D& box, const TChain& chain)
{
    auto* pResult = new KWListAutoDelete<KWGeoPolyLine2DList*>;
    const uint32_t ulCount = chain.Size();
    if (ulCount == 0)
        return pResult;
    // Pieces start where the polyline enters the box and end where it leaves.
    KWGeoPoint2D previous = chain.Get(0);
    bool bPreviousOut = !box.IsInside(previous);
    KWGeoPolyLine2DList* pPiece = bPreviousOut ? nullptr : new KWGeoPolyLine2DList(previous);
    for (uint32_t ul = 1; ul < ulCount; ++ul)
    {
        const KWGeoPoint2D& current = chain.Get(ul);
        // In a box from (0, 0) to (10, 10), the polyline (-5, 5), (5, 5), (15, 5) is clipped to
        // (0, 5)-(5, 5) and then (5, 5)-(10, 5). The first edge opens a piece and the second
        // closes it, giving one piece of three points.
        const KWGeoIntersection2D r = box.Clip(KWGeoSegment2D(previous, current));
        const bool bCurrentOut = !box.IsInside(current);
        if (r.GetType() == KWGeoIntersection2D::kSegment)
        {
            const KWGeoSegment2D& inside = r.GetSegment();
            if (bPreviousOut)
            {
                // A piece is still open here if the edge that left the box was not clipped to a
                // segment, since only that case stores it. It is dropped before a new one starts.
                delete pPiece;
                pPiece = new KWGeoPolyLine2DList(inside.GetFirstPoint());
            }
            // An edge clipped to zero length must not repeat the point already in the piece.
            if (inside.GetSecondPoint() != inside.GetFirstPoint())
                pPiece->AddLast(inside.GetSecondPoint());
            if (bCurrentOut)
            {
                pResult->InsertLast(pPiece);
                // The list now holds the piece; clearing the pointer keeps the code after the loop
                // from storing or deleting it again.
                pPiece = nullptr;
            }
        }
        previous = current;
        bPreviousOut = bCurrentOut;
    }
    // A polyline that ends inside the box never reaches the exit branch, so its last piece is
    // stored here. A lone inside point gives a piece of one point.
    if (pPiece != nullptr && !bPreviousOut && pPiece->Size() != 0)
        pResult->InsertLast(pPiece);
    else
        delete pPiece;
    return pResult;
}

// The indexes of the segments that meet the box, ascending; a polygon's
// closing edge is the last.
template <bool bClosed, typename TChain>
KWList<uint32_t> SegmentsMeeting(const KWGeoBoundingBox2D& box, const TChain& chain)
{
    KWList<uint32_t> result;
    kwgeo::AnySegment<bClosed>(chain,
                               [&](const KWGeoSegment2D& s, uint32_t ulIndex)
                               {
                                   // Hits are recorded as a side effect, and the callback answers
                                   // false each time so that the walk goes on to the last segment.
                                   if (box.IsIntersecting(s))
                                       result.InsertLast(ulIndex);
                                   return false;
                               });
    return result;
}

// The polygon clip of Liang and Barsky: each edge adds the visible part of
// itself and the box corners that the outline turns around.
class CornerClip
{
public:
    explicit CornerClip(const KWGeoBoundingBox2D& box)
        : mfL(box.GetTopLeft().x), mfT(box.GetTopLeft().y), mfR(box.GetBottomRight().x), mfB(box.GetBottomRight().y)
    {
    }

    // Treats the edge as p + t * (q - p) with t from 0 to 1 and finds where it enters and leaves
    // the x range and the y range of the box. Comparing those four values of t tells whether the
    // edge shows, misses past a corner, or ends beyond one. Vertices are only appended, so the
    // edges must come in outline order.
    void Edge(const KWGeoPoint2D& p, const KWGeoPoint2D& q, std::vector<KWGeoPoint2D>& out) const
    {
        constexpr double kdM = static_cast<double>(FLT_MAX);
        const float fDX = q.x - p.x;
        const float fDY = q.y - p.y;
        // An edge that does not move along an axis has no direction there. It counts as forward
        // only when it lies beyond the far side, so that the exit side is the one it lies beyond.
        const bool bXForward = fDX > 0.0f || (fDX == 0.0f && p.x > mfR);
        const bool bYForward = fDY > 0.0f || (fDY == 0.0f && p.y > mfB);
        const float fXIn = bXForward ? mfL : mfR;
        const float fXOut = bXForward ? mfR : mfL;
        const float fYIn = bYForward ? mfT : mfB;
        const float fYOut = bYForward ? mfB : mfT;

        // The x exit is divided in float, the others in double.
        double dOutX;
        // Without movement in x the edge either never leaves the x range (+kdM) or was never in it
        // (-kdM); this also avoids dividing by zero. The y exit follows the same rule.
        if (fDX != 0.0f)
            dOutX = static_cast<double>((fXOut - p.x) / fDX);
        else
            dOutX = (mfL <= p.x && p.x <= mfR) ? kdM : -kdM;
        double dOutY;
        if (fDY != 0.0f)
            dOutY = static_cast<double>(fYOut - p.y) / static_cast<double>(fDY);
        else
            dOutY = (mfT <= p.y && p.y <= mfB) ? kdM : -kdM;
        const double dOut1 = dOutY > dOutX ? dOutX : dOutY;
        const double dOut2 = dOutY > dOutX ? dOutY : dOutX;
        // Both ranges were left before the edge began. Without this return, the last test of the
        // method would add a corner for it.
        if (dOut2 <= 0.0)
            return;

        // With no movement along an axis, -kdM keeps that axis from being the later entry.
        const double dInX = fDX != 0.0f ? static_cast<double>(fXIn - p.x) / static_cast<double>(fDX) : -kdM;
        const double dInY = fDY != 0.0f ? static_cast<double>(fYIn - p.y) / static_cast<double>(fDY) : -kdM;
        const double dIn2 = dInY > dInX ? dInY : dInX;
        // Leaving one range before entering the other means the edge misses the box. With the box
        // (0, 0)-(10, 10), the edge from (6, -8) to (16, 2) leaves x at t = 0.4 and enters y at t
        // = 0.8, so it adds the corner (10, 0).
        if (dIn2 > dOut1)
        {
            // The edge passes outside a corner region.
            if (0.0 < dOut1 && dOut1 <= 1.0)
                out.push_back(dInY > dInX ? KWGeoPoint2D(fXOut, fYIn) : KWGeoPoint2D(fXIn, fYOut));
        }
        else if (0.0 < dOut1 && dIn2 <= 1.0)
        {
            // Needed only when the edge starts outside; otherwise its start was the end of the
            // edge before. The coordinate on the crossed side is copied from the box, not
            // computed, because EdgeCode compares exactly.
            if (dIn2 > 0.0)
                out.push_back(dInX > dInY ? KWGeoPoint2D(fXIn, p.y + Scaled(dInX, fDY))
                                          : KWGeoPoint2D(p.x + Scaled(dInY, fDX), fYIn));
            if (dOut1 < 1.0)
                out.push_back(dOutY > dOutX ? KWGeoPoint2D(fXOut, p.y + Scaled(dOutX, fDY))
                                            : KWGeoPoint2D(p.x + Scaled(dOutY, fDX), fYOut));
            else
                out.push_back(q);
        }
        // The edge has left both ranges by its end, so the outline turns around this corner. From
        // (5, 5) to (15, 25) in the box (0, 0)-(10, 10), the exits are y at 0.25 and x at 0.5: the
        // edge adds (7.5, 10) and then (10, 10).
        if (dOut2 <= 1.0)
            out.push_back(KWGeoPoint2D(fXOut, fYOut));
    }

    // 8 left or else 2 right, plus 1 top or else 4 bottom, plus 16 on a corner.
    int32_t EdgeCode(const KWGeoPoint2D& v) const
    {
        // The top left corner gives 8 + 1 + 16 = 25, a point elsewhere on the right side 2, and a
        // point on no side 0.
        int32_t slCode = v.x == mfL ? 8 : (v.x == mfR ? 2 : 0);
        const int32_t slY = v.y == mfT ? 1 : (v.y == mfB ? 4 : 0);
        if (slCode != 0 && slY != 0)
            slCode += 16;
        return slCode + slY;
    }

private:
    static float Scaled(double dT, float fD) { return static_cast<float>(dT * static_cast<double>(fD)); }

    float mfL;
    float mfT;
    float mfR;
    float mfB;
};

// Removes corner vertices that repeat the next vertex or form a spike
// along one box edge; fewer than three vertices leave nothing.
void RemoveDegenerateCorners(const CornerClip& clip, std::vector<KWGeoPoint2D>& vertices)
{
    if (vertices.size() <= 2)
    {
        vertices.clear();
        return;
    }
    // Runs parallel to vertices, so both must be erased at the same index.
    std::vector<int32_t> codes;
    codes.reserve(vertices.size());
    for (const KWGeoPoint2D& v : vertices)
        codes.push_back(clip.EdgeCode(v));
    std::size_t ulCurrent = 0;
    while (ulCurrent < vertices.size())
    {
        const std::size_t ulCount = vertices.size();
        const int32_t a = codes[ulCurrent];
        const int32_t b = codes[(ulCurrent + 1) % ulCount];
        const int32_t c = codes[(ulCurrent + ulCount - 1) % ulCount];
        // The mask 15 strips the corner flag, which any two corners share: top left 25 and bottom
        // right 22 have only 16 in common, so no side. A corner 25 between two points of code 1 is
        // a spike along the top, while neighbours of codes 8 and 1 keep it as a real turn.
        const bool bSpike = (a & c & 15) != 0 && (a & b & 15) != 0 && (b & c & 15) != 0;
        if ((a & 16) != 0 && (a == b || bSpike))
        {
            vertices.erase(vertices.begin() + static_cast<std::ptrdiff_t>(ulCurrent));
            codes.erase(codes.begin() + static_cast<std::ptrdiff_t>(ulCurrent));
            if (vertices.size() <= 2)
            {
                vertices.clear();
                return;
            }
            // Removing a vertex gives its neighbours new neighbours, so vertices already passed
            // are checked again. Each restart has one vertex fewer, so the loop ends.
            ulCurrent = 0;
        }
        else
        {
            ++ulCurrent;
        }
    }
}

template <typename TPolygon>
void ClipPolygon(const KWGeoBoundingBox2D& box, const TPolygon& in, KWGeoPolygon2DList& out)
{
    // Emptied before the input is read, so in and out must be different polygons.
    out.Delete();
    const uint32_t ulCount = in.Size();
    if (ulCount == 0)
        return;
    const CornerClip clip(box);
    std::vector<KWGeoPoint2D> vertices;
    // Starting from the last point makes the closing edge the first one clipped, and each later
    // edge starts where the previous one ended.
    KWGeoPoint2D p = in.Get(ulCount - 1);
    for (uint32_t ul = 0; ul < ulCount; ++ul)
    {
        const KWGeoPoint2D& q = in.Get(ul);
        clip.Edge(p, q, vertices);
        p = q;
    }
    // Has to wait for the whole outline, because the first and last vertices are neighbours too.
    RemoveDegenerateCorners(clip, vertices);
    for (const KWGeoPoint2D& v : vertices)
        out.AddLast(v);
}
} // namespace

// Starts as an empty box, so only the points shape it.
KWGeoBoundingBox2D::KWGeoBoundingBox2D(const KWGeoPolyLine2DList& p) : mbSomewhere(false) { ExpandBy(*this, p); }
KWGeoBoundingBox2D::KWGeoBoundingBox2D(const KWGeoPolyLine2DArray& p) : mbSomewhere(false) { ExpandBy(*this, p); }

bool KWGeoBoundingBox2D::IsInside(const KWGeoPolyLine2DList& p) const { return ContainsChain(*this, p); }
bool KWGeoBoundingBox2D::IsInside(const KWGeoPolyLine2DArray& p) const { return ContainsChain(*this, p); }

bool KWGeoBoundingBox2D::IsTriviallyRejected(const KWGeoPolyLine2DList& p) const { return RejectsChain(*this, p); }
bool KWGeoBoundingBox2D::IsTriviallyRejected(const KWGeoPolyLine2DArray& p) const { return RejectsChain(*this, p); }
bool KWGeoBoundingBox2D::IsTriviallyRejected(const KWGeoPolygon2DList& p) const { return RejectsPolygon(*this, p); }
bool KWGeoBoundingBox2D::IsTriviallyRejected(const KWGeoPolygon2DArray& p) const { return RejectsPolygon(*this, p); }

bool KWGeoBoundingBox2D::IsIntersecting(const KWGeoPolyLine2DList& p) const { return ChainMeets(*this, p); }
bool KWGeoBoundingBox2D::IsIntersecting(const KWGeoPolyLine2DArray& p) const { return ChainMeets(*this, p); }
bool KWGeoBoundingBox2D::IsIntersecting(const KWGeoPolygon2DList& p) const { return PolygonMeets(*this, p); }
bool KWGeoBoundingBox2D::IsIntersecting(const KWGeoPolygon2DArray& p) const { return PolygonMeets(*this, p); }

void KWGeoBoundingBox2D::Expand(const KWGeoPolyLine2DList& p) { ExpandBy(*this, p); }
void KWGeoBoundingBox2D::Expand(const KWGeoPolyLine2DArray& p) { ExpandBy(*this, p); }

// The returned pointer is the only one to the new list, so releasing it falls to the caller.
KWListAutoDelete<KWGeoPolyLine2DList*>* KWGeoBoundingBox2D::Clip(const KWGeoPolyLine2DList& p) const
{
    return ClipChain(*this, p);
}
KWListAutoDelete<KWGeoPolyLine2DList*>* KWGeoBoundingBox2D::Clip(const KWGeoPolyLine2DArray& p) const
{
    return ClipChain(*this, p);
}

// Visible parts that are separate still come out as one polygon, joined along the sides of the
// box. Nothing visible leaves out empty.
void KWGeoBoundingBox2D::ClipAttached(const KWGeoPolygon2DList& in, KWGeoPolygon2DList& out) const
{
    ClipPolygon(*this, in, out);
}
void KWGeoBoundingBox2D::ClipAttached(const KWGeoPolygon2DArray& in, KWGeoPolygon2DList& out) const
{
    ClipPolygon(*this, in, out);
}

KWList<uint32_t> KWGeoBoundingBox2D::IntersectionIndexList(const KWGeoPolyLine2DList& p) const
{
    return MyIntersectionIndexList(p);
}
KWList<uint32_t> KWGeoBoundingBox2D::IntersectionIndexList(const KWGeoPolyLine2DArray& p) const
{
    return MyIntersectionIndexList(p);
}
KWList<uint32_t> KWGeoBoundingBox2D::IntersectionIndexList(const KWGeoPolygon2DList& p) const
{
    return SegmentsMeeting<true>(*this, p);
}
KWList<uint32_t> KWGeoBoundingBox2D::IntersectionIndexList(const KWGeoPolygon2DArray& p) const
{
    return SegmentsMeeting<true>(*this, p);
}
// No closing edge here: n points can give the indexes 0 to n - 2.
KWList<uint32_t> KWGeoBoundingBox2D::MyIntersectionIndexList(const KWGeoPolyLine2DList& p) const
{
    return SegmentsMeeting<false>(*this, p);
}
KWList<uint32_t> KWGeoBoundingBox2D::MyIntersectionIndexList(const KWGeoPolyLine2DArray& p) const
{
    return SegmentsMeeting<false>(*this, p);
}
