// Lines of sight, projectile paths and vertical traces through the sight
// obstacles (prisms registered on layer 0) and the ground plane z = 0.
#include <algorithm>

#include "RZFastFindGrid.h"
#include "RZSightObstacle.h"

namespace
{
// One ray with its 2D projection and, worked out on demand, its height as a linear function of x
// or y. Blocks and TraceImpact pass the same Ray to obstacle after obstacle, so the divisions for
// the equation are done at most once per ray.
struct Ray
{
    KWGeoPoint3D mFrom, mTo;
    KWGeoSegment2D mSegment;
    // True when the height is a function of x, false when it is one of y. Like the slope and
    // intercept it means nothing until mbEquation is set, so call HeightAt before reading it.
    bool mbInX = false;
    float mfSlope = 0.0f, mfIntercept = 0.0f;
    bool mbEquation = false;

    Ray(const KWGeoPoint3D& from, const KWGeoPoint3D& to)
        : mFrom(from), mTo(to), mSegment(KWGeoPoint2D(from.x, from.y), KWGeoPoint2D(to.x, to.y))
    {
    }
    // The equation is worked out once, the first time a height is needed.
    float HeightAt(const KWGeoPoint2D& p)
    {
        if (!mbEquation)
        {
            mbInX = RZFastFindGrid::ComputeRayEquation(mFrom, mTo, mfSlope, mfIntercept);
            mbEquation = true;
        }
        // Only one coordinate of p is used, so p has to lie on the ray's 2D line. From (0, 0, 10)
        // to (10, 0, 0) the slope is -1 and the intercept 10, which gives height 6 at x = 4.
        return mfSlope * (mbInX ? p.x : p.y) + mfIntercept;
    }
    // Where the line of the ray meets the ground.
    KWGeoPoint3D GroundPoint()
    {
        // Called for its side effect: it fills in the equation, and the height itself is dropped.
        HeightAt(mSegment.GetFirstPoint());
        const KWGeoLine2D line(mSegment.GetFirstPoint(), mSegment.GetSecondPoint());
        if (mbInX)
        {
            // Solves slope * x + intercept = 0: slope -1 and intercept 10 give x = 10. The slope
            // must not be 0, and the point is one of the endless line, not necessarily between the
            // ray's ends.
            const float fX = -mfIntercept / mfSlope;
            return KWGeoPoint3D(fX, line.EvalY(fX), 0.0f);
        }
        const float fY = -mfIntercept / mfSlope;
        return KWGeoPoint3D(line.EvalX(fY), fY, 0.0f);
    }
    // The 2D point at the fraction h1 / (h1 - h2) of the way.
    KWGeoPoint2D Crossing(float fH1, float fH2) const
    {
        const KWGeoPoint2D& a = mSegment.GetFirstPoint();
        const KWGeoVector2D d = mSegment.GetSecondPoint() - a;
        // fH1 and fH2 are the heights of the two ends over a plane. Both ray and plane are linear,
        // so 6 and -2 put the crossing at 6 / 8 = 0.75 of the way. Callers make sure that the ends
        // lie on different sides, which keeps the divisor from being 0.
        return a + (d * fH1) / (fH1 - fH2);
    }
};

bool CrossesGroundStrictly(const KWGeoPoint3D& from, const KWGeoPoint3D& to)
{
    // An end exactly at z = 0 does not count as a crossing: from 5 to 0 is free, from 5 to -1 is
    // not.
    return (from.z > 0.0f && to.z < 0.0f) || (from.z < 0.0f && to.z > 0.0f);
}

// The box test comes first and spares the polygon test for points that are clearly outside.
bool Holds(const RZSightObstacle* p, const KWGeoPoint2D& c) { return p->mBox.IsInside(c) && p->mPolygon.IsInside(c); }

// The planes may slope, so top and bottom must be evaluated at the point in question. They also
// give values outside the outline, which the tests of the ray's ends rely on.
float Top(const RZSightObstacle* p, const KWGeoPoint2D& c) { return p->mTopPlane.ComputeZ(c.x, c.y); }
float Bottom(const RZSightObstacle* p, const KWGeoPoint2D& c) { return p->mBottomPlane.ComputeZ(c.x, c.y); }

// Calls f(edge, index of its current point) for every outline edge, the
// first one from the last point.
template <typename F>
bool ForEachEdge(const RZSightObstacle* p, F f)
{
    const int32_t slCount = p->mlistPoints.Size();
    if (slCount == 0)
        return false;
    // Edge sl runs from point sl - 1 to point sl, and edge 0 closes the outline.
    // IsReachableImpactBounce rebuilds an edge from this index, so the two must agree.
    const RZObstaclePoint* pPrevious = &p->mlistPoints.Get(slCount - 1);
    for (int32_t sl = 0; sl < slCount; ++sl)
    {
        const RZObstaclePoint* pCurrent = &p->mlistPoints.Get(sl);
        // A callback that returns true ends the walk; one that wants to see each edge has to
        // return false.
        if (f(KWGeoSegment2D(KWGeoPoint2D(pPrevious->x, pPrevious->y), KWGeoPoint2D(pCurrent->x, pCurrent->y)), sl))
            return true;
        pPrevious = pCurrent;
    }
    return false;
}
}  // namespace

bool RZFastFindGrid::ComputeRayEquation(const KWGeoPoint3D& a, const KWGeoPoint3D& b, float& fSlope,
                                        float& fIntercept)
{
    // Takes the axis with the larger change as the variable, which keeps the divisor as large as
    // possible; a tie goes to y. From (0, 0, 10) to (4, 8, 2) y is chosen, with slope -8 / 8 = -1
    // and intercept 10. The points must differ in x or y.
    const float fDX = b.x - a.x, fDY = b.y - a.y, fDZ = b.z - a.z;
    if (std::fabs(fDX) > std::fabs(fDY))
    {
        fSlope = fDZ / fDX;
        fIntercept = a.z - fSlope * a.x;
        return true;
    }
    fSlope = fDZ / fDY;
    fIntercept = a.z - fSlope * a.y;
    return false;
}

namespace
{
// Whether one obstacle whose box meets the ray's 2D segment blocks the sight line.
bool Blocks(Ray& ray, const RZSightObstacle* p)
{
    const KWGeoSegment2D& s = ray.mSegment;
    const KWGeoPoint2D& from2 = s.GetFirstPoint();
    const KWGeoPoint2D& to2 = s.GetSecondPoint();
    const KWGeoPoint3D& from = ray.mFrom;
    const KWGeoPoint3D& to = ray.mTo;
    // Heights of both ends over the top plane, extended beyond the outline if need be. Their signs
    // decide which of the tests below are needed.
    const float ht1 = from.z - Top(p, from2), ht2 = to.z - Top(p, to2);
    const bool bAbove1 = ht1 > 0.0f, bAbove2 = ht2 > 0.0f;
    if (p->mbOnGround)
    {
        // With both ends above the plane, so is everything between them. An end exactly on the
        // plane does not count as above.
        if (bAbove1 && bAbove2)
            return false;
        const bool bBlocked = ForEachEdge(p, [&](const KWGeoSegment2D& edge, int32_t) {
            if (!s.IsIntersecting(edge))
                return false;
            // The whole ray runs at or below the top, and the bottom plays no part for an obstacle
            // on the ground, so crossing any edge is enough.
            if (!bAbove1 && !bAbove2)
                return true;
            const KWGeoIntersection2D hit = s ^ edge;
            // With one end above, the ray must be no higher than the top where it crosses the
            // edge. Touching the top blocks; an overlap along the edge has no single point and is
            // not counted.
            return hit.GetType() == KWGeoIntersection2D::kPoint && Top(p, hit.GetPoint()) >= ray.HeightAt(hit.GetPoint());
        });
        if (bBlocked)
            return true;
        // Catches a ray that comes in through the top face and ends inside the outline, where no
        // edge is crossed below the top.
        return bAbove1 != bAbove2 && Holds(p, ray.Crossing(ht1, ht2));
    }
    const float hb1 = from.z - Bottom(p, from2), hb2 = to.z - Bottom(p, to2);
    const bool bBelow1 = hb1 < 0.0f, bBelow2 = hb2 < 0.0f;
    // An obstacle off the ground can also be passed underneath, when both ends are below its
    // bottom plane.
    if ((bAbove1 && bAbove2) || (bBelow1 && bBelow2))
        return false;
    const bool bBlocked = ForEachEdge(p, [&](const KWGeoSegment2D& edge, int32_t) {
        if (!s.IsIntersecting(edge))
            return false;
        // Both ends lie between the two planes and so does the ray, so no heights are needed at
        // the edge.
        if (!bAbove1 && !bAbove2 && !bBelow1 && !bBelow2)
            return true;
        const KWGeoIntersection2D hit = s ^ edge;
        if (hit.GetType() != KWGeoIntersection2D::kPoint)
            return false;
        const float z = ray.HeightAt(hit.GetPoint());
        return Top(p, hit.GetPoint()) >= z && z >= Bottom(p, hit.GetPoint());
    });
    if (bBlocked)
        return true;
    // What is left are rays that pass through the top or bottom face without hitting a side.
    if (bAbove1 != bAbove2 && Holds(p, ray.Crossing(ht1, ht2)))
        return true;
    return bBelow1 != bBelow2 && Holds(p, ray.Crossing(hb1, hb2));
}
}  // namespace

bool RZFastFindGrid::IsReachable(const KWGeoPoint3D& from, const KWGeoPoint3D& to, RZsightObstacleType mask) const
{
    if (CrossesGroundStrictly(from, to))
        return false;
    Ray ray(from, to);
    // The ray is captured by reference, so the equation found for one obstacle is still there for
    // the next.
    return !AnyObstacle(ray.mSegment, mask, [&](const RZSightObstacle* p) { return Blocks(ray, p); });
}

bool RZFastFindGrid::IsReachable(const KWGeoPoint3D& from, const KWGeoPoint3D& to,
                                 const KWListUnique<RZSightObstacle*>& obstacles, bool bGround, bool) const
{
    // The caller decides whether the ground counts here; the overload with the mask tests it in
    // each case.
    if (bGround && CrossesGroundStrictly(from, to))
        return false;
    Ray ray(from, to);
    for (int32_t sl = 0; sl < obstacles.Size(); ++sl)
    {
        const RZSightObstacle* p = obstacles.Get(sl);
        // The given list has not been narrowed down to the ray, so the box test that Blocks
        // expects is made here. No mask is applied.
        if (p->mBox.IsIntersecting(ray.mSegment) && Blocks(ray, p))
            return false;
    }
    return true;
}

bool RZFastFindGrid::TraceImpact(const KWGeoPoint3D& from, const KWGeoPoint3D& to, RZsightObstacleType mask,
                                 Hit& best) const
{
    // Returns true on an impact and writes best only then. Obstacles are gathered, put into groups
    // and ordered along the ray; the first group with hits ends the search, and the nearest of its
    // hits and the ground point wins.
    Ray ray(from, to);
    const KWGeoSegment2D& s = ray.mSegment;
    const KWGeoPoint2D& from2 = s.GetFirstPoint();
    const KWGeoPoint2D& to2 = s.GetSecondPoint();
    KWListUnique<RZSightObstacle*> gathered;
    GetObstacles(gathered, 0, s, mask);
    if (gathered.Size() == 0 && from.z >= 0.0f && to.z >= 0.0f)
        return false;
    // Called so that mbInX is set before the next line reads it.
    ray.HeightAt(from2);
    // Main direction of the ray: 0 towards larger x, 1 towards smaller x, 2 towards larger y, 3
    // towards smaller y.
    const int32_t slAxis = ray.mbInX ? (to.x - from.x > 0.0f ? 0 : 1) : (to.y - from.y > 0.0f ? 2 : 3);
    if (gathered.Size() == 0)
    {
        best = Hit{ray.GroundPoint(), nullptr, 0};
        return true;
    }

    // Clusters of obstacles whose boxes meet, in the order they were made.
    TraceScratch& t = mScratch;
    // The working lists belong to the grid and are shared by its traces. Each trace has to clear
    // them first, and one must be finished before another on the same grid starts.
    t.mObstacles.clear();
    t.mGroupOf.clear();
    t.mGroupBoxes.clear();
    for (int32_t sl = 0; sl < gathered.Size(); ++sl)
    {
        RZSightObstacle* p = gathered.Get(sl);
        if (!p->mBox.IsIntersecting(s))
            continue;
        int32_t slGroup = -1;
        // The first group whose box meets the obstacle takes it. Boxes grow as obstacles join, but
        // groups already made are not merged.
        for (size_t ul = 0; ul < t.mGroupBoxes.size() && slGroup < 0; ++ul)
            if (t.mGroupBoxes[ul].IsIntersecting(p->mBox))
                slGroup = static_cast<int32_t>(ul);
        if (slGroup < 0)
        {
            slGroup = static_cast<int32_t>(t.mGroupBoxes.size());
            t.mGroupBoxes.push_back(p->mBox);
        }
        else
            t.mGroupBoxes[slGroup].Expand(p->mBox);
        t.mObstacles.push_back(p);
        // Kept in step with mObstacles: entry ul is the group of obstacle ul.
        t.mGroupOf.push_back(slGroup);
    }
    // The groups along the main direction: a bubble sort that stops when a pass exchanges nothing.
    const size_t ulGroups = t.mGroupBoxes.size();
    t.mOrder.clear();
    for (size_t ul = 0; ul < ulGroups; ++ul)
        t.mOrder.push_back(static_cast<int32_t>(ul));
    auto exchange = [&](const KWGeoBoundingBox2D& e, const KWGeoBoundingBox2D& l) {
        switch (slAxis)
        {
        case 0:
            // The earlier group moves back when it lies wholly beyond the later one: spans of 50
            // to 60 and 10 to 20 are exchanged because 50 > 20.
            return e.GetTopLeft().x > l.GetBottomRight().x;
        case 1:
            return l.GetBottomRight().x > e.GetTopLeft().x;
        case 2:
            return e.GetTopLeft().y > l.GetBottomRight().y;
        default:
            return l.GetBottomRight().y > e.GetTopLeft().y;
        }
    };
    // Written as ulPass + 1 because ulGroups - 1 would wrap round when no group was made.
    for (size_t ulPass = 0; ulPass + 1 < ulGroups; ++ulPass)
    {
        bool bExchanged = false;
        for (size_t ul = 0; ul + 1 < ulGroups; ++ul)
        {
            if (exchange(t.mGroupBoxes[t.mOrder[ul]], t.mGroupBoxes[t.mOrder[ul + 1]]))
            {
                std::swap(t.mOrder[ul], t.mOrder[ul + 1]);
                bExchanged = true;
            }
        }
        if (!bExchanged)
            break;
    }

    t.mHits.clear();
    const KWGeoVector2D d = to2 - from2;
    // Stops after the first group that yields a hit, but that group is traced in full, since its
    // obstacles are not ordered among themselves.
    for (size_t ulGroup = 0; ulGroup < ulGroups && t.mHits.empty(); ++ulGroup)
    {
        for (size_t ul = 0; ul < t.mObstacles.size(); ++ul)
        {
            if (t.mGroupOf[ul] != t.mOrder[ulGroup])
                continue;
            RZSightObstacle* p = t.mObstacles[ul];
            const float ht1 = from.z - Top(p, from2), ht2 = to.z - Top(p, to2);
            const float hb1 = from.z - Bottom(p, from2), hb2 = to.z - Bottom(p, to2);
            const bool bAbove1 = ht1 > 0.0f, bAbove2 = ht2 > 0.0f, bBelow1 = hb1 < 0.0f, bBelow2 = hb2 < 0.0f;
            if ((bAbove1 && bAbove2) || (bBelow1 && bBelow2))
                continue;
            ForEachEdge(p, [&](const KWGeoSegment2D& edge, int32_t slIndex) {
                const KWGeoVector2D e = edge.GetSecondPoint() - edge.GetFirstPoint();
                // The sign of the determinant tells from which side the ray meets the edge.
                // Opposite sides of an outline run in opposite directions, so only one of them
                // passes; an edge parallel to the ray gives 0 and is left out.
                if (!(e.Det(d, 1.0f) > 0.0f) || !s.IsIntersecting(edge))
                    return false;
                const KWGeoIntersection2D hit = s ^ edge;
                if (hit.GetType() != KWGeoIntersection2D::kPoint)
                    return false;
                const float z = ray.HeightAt(hit.GetPoint());
                // The hit counts when its height lies between bottom and top, both included. The
                // edge index is kept as the part that was hit.
                if (Top(p, hit.GetPoint()) >= z && z >= Bottom(p, hit.GetPoint()))
                    t.mHits.push_back(Hit{KWGeoPoint3D(hit.GetPoint(), z), p, slIndex});
                return false;
            });
            // Only a ray coming from above can enter through the top. Part -1 marks this face and
            // -2 the underside; IsReachableImpactBounce tells them apart by these values.
            if (bAbove1 && !bAbove2)
            {
                const KWGeoPoint2D c = ray.Crossing(ht1, ht2);
                if (Holds(p, c))
                    t.mHits.push_back(Hit{KWGeoPoint3D(c, Top(p, c)), p, -1});
            }
            // The underside can be hit only from below and only when the obstacle does not stand
            // on the ground.
            if (!p->mbOnGround && bBelow1 && !bBelow2)
            {
                const KWGeoPoint2D c = ray.Crossing(hb1, hb2);
                if (Holds(p, c))
                    t.mHits.push_back(Hit{KWGeoPoint3D(c, Bottom(p, c)), p, -2});
            }
        }
    }
    // Here z = 0 belongs to the upper side: from 0 to -1 hits the ground, from 5 to 0 does not.
    // The point competes with the obstacle hits below.
    if ((from.z >= 0.0f && to.z < 0.0f) || (from.z < 0.0f && to.z >= 0.0f))
        t.mHits.push_back(Hit{ray.GroundPoint(), nullptr, 0});
    if (t.mHits.empty())
        return false;
    float fBest = 0.0f;
    for (size_t ul = 0; ul < t.mHits.size(); ++ul)
    {
        const KWGeoVector3D v(from, t.mHits[ul].mPoint);
        // The product of the vector with itself is the squared distance, which orders the hits
        // without a root. On a tie the earlier hit stays, so an obstacle wins over the ground.
        const float fDistance = v * v;
        if (ul == 0 || fDistance < fBest)
        {
            fBest = fDistance;
            best = t.mHits[ul];
        }
    }
    return true;
}

bool RZFastFindGrid::IsReachableImpact(const KWGeoPoint3D& from, const KWGeoPoint3D& to, KWGeoPoint3D& impact,
                                       RZSightObstacle*& pObstacle, RZsightObstacleType mask) const
{
    // A vertical ray is a single point in 2D, and its equation would divide by 0, so it must be
    // turned off before TraceImpact. Equal heights go to the upward case, which reports them as
    // free.
    if (from.x == to.x && from.y == to.y)
        return from.z > to.z ? IsReachableImpactFall(from, to.z, impact, pObstacle, mask)
                             : IsReachableImpactUp(from, to.z, impact, pObstacle, mask);
    Hit hit;
    // The meaning turns round here: TraceImpact returns true for a hit, this method returns true
    // for a free path. On a free path impact and pObstacle keep the caller's values.
    if (!TraceImpact(from, to, mask, hit))
        return true;
    impact = hit.mPoint;
    pObstacle = hit.mpObstacle;
    return false;
}

bool RZFastFindGrid::IsReachableImpactBounce(const KWGeoPoint3D& from, const KWGeoPoint3D& to, KWGeoPoint3D& impact,
                                             KWGeoVector3D& normal, RZimpactType& type, RZSightObstacle*& pObstacle,
                                             RZsightObstacleType mask) const
{
    if (from.x == to.x && from.y == to.y)
    {
        RZSightObstacle* pHit = nullptr;
        const bool bFree = from.z > to.z ? IsReachableImpactFall(from, to.z, impact, pHit, mask)
                                         : IsReachableImpactUp(from, to.z, impact, pHit, mask);
        if (bFree)
            return true;
        pObstacle = pHit;
        // Without an obstacle the ray met the ground or could not be followed, and the normal
        // points straight up.
        normal = pHit != nullptr ? pHit->mTopPlane.GetNormal() : KWGeoVector3D(0.0f, 0.0f, 1.0f);
        type = 1;
        return false;
    }
    Hit hit;
    if (!TraceImpact(from, to, mask, hit))
        return true;
    impact = hit.mPoint;
    pObstacle = hit.mpObstacle;
    if (hit.mpObstacle == nullptr)
        type = 1;
    else if (hit.slPart >= 0)
    {
        const KWList<RZObstaclePoint>& points = hit.mpObstacle->mlistPoints;
        // The part is the index of the edge's end point, as ForEachEdge counts: with 4 points,
        // part 0 is the edge from point 3 to point 0.
        const int32_t slPrevious = hit.slPart == 0 ? points.Size() - 1 : hit.slPart - 1;
        const KWGeoVector2D e(points.Get(hit.slPart).x - points.Get(slPrevious).x,
                              points.Get(hit.slPart).y - points.Get(slPrevious).y);
        const float fLength = e.Norm(1.0f);
        // The edge turned by a right angle and brought to length 1: an edge of (0, -10) gives (-1,
        // 0). For the edges that TraceImpact lets through, this points against the ray.
        normal.x = e.y / fLength;
        normal.y = -e.x / fLength;
        type = 2;
    }
    else if (hit.slPart == -1)
    {
        normal = hit.mpObstacle->mTopPlane.GetNormal();
        // Types for slanting rays: 1 ground, 2 side, 3 top, 4 underside. Vertical rays report 1
        // whatever they hit.
        type = 3;
    }
    else
    {
        normal = hit.mpObstacle->mBottomPlane.GetNormal();
        type = 4;
    }
    return false;
}

bool RZFastFindGrid::IsReachableImpactUp(const KWGeoPoint3D& from, float fTarget, KWGeoPoint3D& impact,
                                         RZSightObstacle*& pObstacle, RZsightObstacleType mask) const
{
    if (from.z == fTarget)
        return true;
    // A target below the start is not an upward path: it is reported as blocked at the target
    // height, with no obstacle.
    if (from.z > fTarget)
    {
        impact = KWGeoPoint3D(from.x, from.y, fTarget);
        pObstacle = nullptr;
        return false;
    }
    const RZgridCell* pCell = GetPointCell(from);
    if (pCell == nullptr)
    {
        impact = KWGeoPoint3D(from.x, from.y, 0.0f);
        pObstacle = nullptr;
        return false;
    }
    const RZgridList<RZSightObstacle>& cell = pCell->mObstacles;
    const KWGeoPoint2D p(from.x, from.y);
    bool bAny = false, bFound = false;
    // Larger than the heights to be compared, so the first fitting bottom replaces it.
    float fBest = 1e15f;
    for (uint32_t ul = 0; ul < cell.mulCount; ++ul)
    {
        RZSightObstacle* pCandidate = cell.mpItems[ul];
        if (!pCandidate->Matches(mask))
            continue;
        // Set for each obstacle in the cell that matches the mask, even if its outline does not
        // hold the point.
        bAny = true;
        if (!Holds(pCandidate, p))
            continue;
        const float b = Bottom(pCandidate, p);
        // Looks for the lowest underside between start and target, both included. Going up from 10
        // to 50 past bottoms at 5, 20 and 35 the impact is at 20: 5 lies below the start.
        if (b < fBest && b <= fTarget && b >= from.z)
        {
            fBest = b;
            pObstacle = pCandidate;
            bFound = true;
        }
    }
    if (!bAny)
        return true;
    if (bFound)
    {
        impact = KWGeoPoint3D(from.x, from.y, fBest);
        return false;
    }
    if (fTarget > 0.0f)
        return true;
    impact = KWGeoPoint3D(from.x, from.y, 0.0f);
    pObstacle = nullptr;
    return false;
}

bool RZFastFindGrid::IsReachableImpactFall(const KWGeoPoint3D& from, float fTarget, KWGeoPoint3D& impact,
                                           RZSightObstacle*& pObstacle, RZsightObstacleType mask) const
{
    if (from.z == fTarget)
        return true;
    // Reports an impact on the ground and returns false, so that callers can end with return
    // ground().
    auto ground = [&] {
        impact = KWGeoPoint3D(from.x, from.y, 0.0f);
        pObstacle = nullptr;
        return false;
    };
    if (fTarget > from.z)
    {
        impact = KWGeoPoint3D(from.x, from.y, fTarget);
        pObstacle = nullptr;
        return false;
    }
    const RZgridCell* pCell = GetPointCell(from);
    if (pCell == nullptr)
        return ground();
    const RZgridList<RZSightObstacle>& cell = pCell->mObstacles;
    const KWGeoPoint2D p(from.x, from.y);
    bool bAny = false;
    // Starting from 0 leaves out tops at or below the ground.
    float fBest = 0.0f;
    for (uint32_t ul = 0; ul < cell.mulCount; ++ul)
    {
        RZSightObstacle* pCandidate = cell.mpItems[ul];
        if (!pCandidate->Matches(mask))
            continue;
        bAny = true;
        if (!Holds(pCandidate, p))
            continue;
        const float top = Top(pCandidate, p);
        // Looks for the highest top between target and start. Falling from 100 to 0 over tops at
        // 30, 60 and 120 the impact is at 60, since 120 lies above the start.
        if (top > fBest && top >= fTarget && top <= from.z)
        {
            fBest = top;
            pObstacle = pCandidate;
        }
    }
    if (!bAny)
        return fTarget > 0.0f ? true : ground();
    if (fBest > 0.0f)
    {
        impact = KWGeoPoint3D(from.x, from.y, fBest);
        return false;
    }
    // With no top in the way, a target above 0 is reached, while one at 0 or below ends on the
    // ground.
    return fTarget > 0.0f ? true : ground();
}

void RZFastFindGrid::Convert2DTo3D(KWGeoPoint3D& out, const KWGeoPoint2D& p, RZsightObstacleType mask) const
{
    // The ray falls by one unit of z for each unit of y. With mulRows = 10 the height is 640, and
    // the point (100, 200) is traced from (100, 640, 440) to (100, 200, 0): both y and z drop by
    // 440.
    const float fHeight = static_cast<float>(mulRows * 64u);
    KWGeoPoint3D impact;
    RZSightObstacle* pObstacle = nullptr;
    // A free path means that nothing covers the point, which then lies on the ground itself;
    // otherwise the first surface met gives the position.
    if (IsReachableImpact(KWGeoPoint3D(p.x, fHeight, fHeight - p.y), KWGeoPoint3D(p.x, p.y, 0.0f), impact, pObstacle,
                          mask))
        out = KWGeoPoint3D(p.x, p.y, 0.0f);
    else
        out = impact;
}
