/*
 * Turns the polygons of the motion map into walls and repulsive corner points, and answers
 * questions about a walkable area: what its gates link, which height plane lies under a point, how
 * to follow a ledge. Obstacles and areas share one walk over the corners and differ in the sign of
 * the turn they keep. Player characters entering or leaving an area change its grey zone, and the
 * resulting state is passed on to the linked grey zones.
 */
#include "RZSectorMotion.h"

#include <cfloat>
#include <cmath>
#include <cstdio>

#include "KWDrawManager.h"
#include "RZGate.h"
#include "RZGreyZone.h"
#include "RZLevelElement.h"
#include "RZLevelEngine.h"
#include "RZRepulsive.h"
#include "RZSightObstacle.h"

// ---- Motion sector --------------------------------------------------------

void RZSectorMotion::CreateBoundaryLines(KWList<RZLine*>& lines)
{
    const uint32_t ulCount = Size();
    // With no vertices the index ulCount - 1 would wrap round to the largest unsigned value.
    if (ulCount == 0)
        return;
    // Starting from the last vertex closes the outline without a special case: P0, P1, P2 give the
    // walls P2-P0, P0-P1 and P1-P2.
    KWGeoPoint2D previous = Get(ulCount - 1);
    for (uint32_t ul = 0; ul < ulCount; ++ul)
    {
        RZRepulsiveLine* pLine = new RZRepulsiveLine;
        pLine->Create(previous, Get(ul), 0.0f, 5.0f, this);
        lines.InsertLast(pLine);
        previous = Get(ul);
    }
}

void RZSectorMotion::CreateCornerPoints(KWList<RZPoint*>& points, int32_t slTurn)
{
    const uint32_t ulCount = Size();
    if (ulCount < 2)
        return;
    KWGeoVector2D u = Get(1) - Get(0);
    KWGeoPoint2D corner = Get(1);
    // Every corner once: P1 .. Pn-1, then P0 (reached with N = P0, then N = P1).
    for (uint32_t ulStep = 2; ulStep < ulCount + 2; ++ulStep)
    {
        // With four vertices ulStep runs from 2 to 5, so next is P2, P3, P0, P1 while the corner
        // is P1, P2, P3, P0.
        const KWGeoPoint2D& next = Get(ulStep < ulCount ? ulStep : ulStep - ulCount);
        const KWGeoVector2D v = next - corner;
        // A vertex stored twice makes a zero-length edge, and the product is zero on both sides of
        // it, so that corner gets no point.
        const float fTurn = u.Det(v, 1.0f);
        if ((slTurn > 0 && fTurn > 0.0f) || (slTurn < 0 && fTurn < 0.0f))
        {
            RZRepulsivePoint* pPoint = new RZRepulsivePoint;
            pPoint->Create(corner, 0.0f, 5.0f, this);
            // u and v are still the edges into and out of this corner, so the normals have to be
            // taken before both move on below.
            pPoint->SetActionField(u.GetNormal(false, 1.0f), v.GetNormal(false, 1.0f));
            points.InsertLast(pPoint);
        }
        corner = next;
        u = v;
    }
}

// If obstacles and areas wind the same way, positive turns are an obstacle's convex corners and
// negative turns an area's reflex ones, in both cases the corners that jut into the walkable
// ground.
void RZSectorMotion::CreateBoundaryPoints(KWList<RZPoint*>& points) { CreateCornerPoints(points, +1); }

void RZSectorMotion::MouseFocus(RZfocus, const RZPCList&) { RZLevelEngine::Get().SetDefaultMouse(false, false); }

// ---- Walkable area --------------------------------------------------------

void RZSectorMotionArea::CreateBoundaryPoints(KWList<RZPoint*>& points) { CreateCornerPoints(points, -1); }

void RZSectorMotionArea::MouseFocus(RZfocus, const RZPCList&) { RZLevelEngine::Get().SetDefaultMouse(true, false); }

bool RZSectorMotionArea::IsAuthorized(RZLevelElement*, RZGate*, bool bCornice) { return !(bCornice && mbCornice); }

void RZSectorMotionArea::Enter(RZLevelElement* pActor, RZGate*)
{
    if (mpGreyZone == nullptr || pActor == nullptr || !pActor->IsPlayerCharacter())
        return;
    // Show comes before the notification, because NotifyGrayChange reads the show count through
    // IsGrayed.
    mpGreyZone->Show();
    NotifyGrayChange();
}

void RZSectorMotionArea::Leave(RZLevelElement* pActor, RZGate*)
{
    if (mpGreyZone == nullptr || pActor == nullptr || !pActor->IsPlayerCharacter())
        return;
    // The grey state depends on a count, so each Leave of a player character has to answer an
    // earlier Enter.
    mpGreyZone->Hide();
    NotifyGrayChange();
}

bool RZSectorMotionArea::IsGrayed() const { return mpGreyZone != nullptr && mpGreyZone->mulShowCount == 0; }

void RZSectorMotionArea::NotifyGrayChange()
{
    if (mpGreyZone == nullptr)
        return;
    const bool bGrayed = IsGrayed();
    for (int32_t sl = 0; sl < mlistLinkedGreyZones.Size(); ++sl)
        mlistLinkedGreyZones[sl]->Notify(this, bGrayed);
}

RZSectorMotionArea::Gate& RZSectorMotionArea::AddGate(RZGate* pGate, bool bSecondEnd)
{
    // The returned reference points into the array, so it should not be kept while further gates
    // are added.
    marrayGates.InsertLast(Gate{pGate, bSecondEnd});
    return marrayGates.GetLast();
}

bool RZSectorMotionArea::IsLinkedByGate(RZSectorMotionArea* pOther) const
{
    for (int32_t sl = 0; sl < marrayGates.Size(); ++sl)
    {
        const RZGate* pGate = marrayGates.Get(sl).mpGate;
        // Looks at the end opposite to this area. When the first end is not this area, the second
        // is taken to be, and the first is compared with pOther.
        const bool bLinked = pGate->mLocationFirst.mpSector == this ? pGate->mLocationSecond.mpSector == pOther
                                                                    : pGate->mLocationFirst.mpSector == pOther;
        if (bLinked)
            return true;
    }
    return false;
}

bool RZSectorMotionArea::HasDoor() const
{
    for (int32_t sl = 0; sl < marrayGates.Size(); ++sl)
        if (marrayGates.Get(sl).mpGate->mulKind == RZGate::kDoor)
            return true;
    return false;
}

namespace
{
bool HoldsPoint(const RZSightObstacle* pArea, const KWGeoPoint2D& point)
{
    // The box test comes first as a cheap rejection. An area without a plane sector holds no
    // point.
    return pArea->mBox.IsInside(point) && pArea->mpSectorPlane != nullptr && pArea->mpSectorPlane->IsInside(point);
}
}  // namespace

RZSightObstacle* RZSectorMotionArea::GetProjectionArea(const KWGeoPoint2D& point) const
{
    const int32_t slCount = marrayProjectionAreas.Size();
    // A single area needs no height comparison, but the point must still lie in it.
    if (slCount == 1)
        return HoldsPoint(marrayProjectionAreas.Get(0), point) ? marrayProjectionAreas.Get(0) : nullptr;
    RZSightObstacle* pBest = nullptr;
    float fBestTop = 0.0f;
    for (int32_t sl = 0; sl < slCount; ++sl)
    {
        RZSightObstacle* pArea = marrayProjectionAreas.Get(sl);
        if (!HoldsPoint(pArea, point))
            continue;
        const float fTop = pArea->mBox3D.GetBottomRightBack().z;
        // The null test lets the first area found win even if its top is zero or negative. With
        // tops 40, 90, 90 the second is returned, since an equal top does not replace it.
        if (pBest == nullptr || fTop > fBestTop)
        {
            pBest = pArea;
            fBestTop = fTop;
        }
    }
    return pBest;
}

RZGate* RZSectorMotionArea::FindFarGate(const KWGeoPoint2D& point, float fDistance) const
{
    for (int32_t sl = 0; sl < marrayGates.Size(); ++sl)
    {
        RZGate* pGate = marrayGates.Get(sl).mpGate;
        // An offset of (30, -80) measures 80. The second end is used even when this area lies at
        // that end itself.
        if (KWGeoVector2D(pGate->mLocationSecond - point).MaxNorm(1.0f) >= fDistance)
            return pGate;
    }
    return nullptr;
}

void RZSectorMotionArea::ComputeCornicePath(KWGeoPolyLine2DList& path, bool& bForward, const KWGeoPoint2D& from,
                                            const KWGeoPoint2D& to) const
{
    // Only ledges have a path; an area without one leaves the output as it is.
    if (mvectorCornicePaths.empty() || mvectorCornicePaths[0]->Size() < 2)
        return;
    const KWGeoPolyLine2DArray& q = *mvectorCornicePaths[0];
    const uint32_t ulCount = q.Size();
    // An index names the segment that ends at that vertex: segment 1 runs from q0 to q1, so valid
    // values start at 1.
    uint32_t ulFrom = 1, ulTo = 1;
    float fFrom = FLT_MAX, fTo = FLT_MAX;
    for (uint32_t ul = 1; ul < ulCount; ++ul)
    {
        const KWGeoSegment2D segment(q.Get(ul - 1), q.Get(ul));
        const float fDistanceFrom = segment.ComputeDistance(from);
        const float fDistanceTo = segment.ComputeDistance(to);
        // The strict comparison keeps the earlier segment when two are equally near, as at a
        // shared vertex.
        if (fDistanceFrom < fFrom)
        {
            fFrom = fDistanceFrom;
            ulFrom = ul;
        }
        if (fDistanceTo < fTo)
        {
            fTo = fDistanceTo;
            ulTo = ul;
        }
    }
    KWGeoPoint2D nearFrom, nearTo;
    KWGeoSegment2D(q.Get(ulFrom - 1), q.Get(ulFrom)).ComputeNearestPoint(nearFrom, from);
    KWGeoSegment2D(q.Get(ulTo - 1), q.Get(ulTo)).ComputeNearestPoint(nearTo, to);
    // The points are appended; whatever the caller already had in the path stays in front of them.
    path.AddLast(nearFrom);
    // If both points fall on one segment, no vertex lies between them and the sign of the dot
    // product with the segment gives the direction. Coinciding points give zero, which counts as
    // backward.
    if (ulFrom < ulTo)
    {
        bForward = true;
        // From segment 1 to segment 3 this adds q1 and q2, the vertices between the two nearest
        // points.
        for (uint32_t ul = ulFrom; ul < ulTo; ++ul)
            path.AddLast(q.Get(ul));
    }
    else if (ulTo < ulFrom)
    {
        bForward = false;
        // From segment 3 to segment 1 this adds q2 and q1. Since ulTo is at least 1, the unsigned
        // counter stops at 0 at the latest and never wraps.
        for (uint32_t ul = ulFrom - 1; ul >= ulTo; --ul)
            path.AddLast(q.Get(ul));
    }
    else
        bForward = KWGeoVector2D(nearTo - nearFrom) * KWGeoVector2D(q.Get(ulFrom) - q.Get(ulFrom - 1)) > 0.0f;
    path.AddLast(nearTo);
}

void RZSectorMotionArea::Display(KWDrawManager* pDraw, uint32_t ulSurface, const KWGeoBoundingBox2D& view,
                                 uint16_t uwColor)
{
    const KWGeoVector2D corner(view.GetTopLeft());
    for (const KWGeoPolyLine2DArray* pPath : mvectorCornicePaths)
    {
        for (uint32_t ul = 1; ul < pPath->Size(); ++ul)
        {
            const KWGeoIntersection2D clipped = view.Clip(KWGeoSegment2D(pPath->Get(ul - 1), pPath->Get(ul)));
            // A piece that misses the view, or only touches it in a point, leaves no segment to
            // draw.
            if (clipped.GetType() != KWGeoIntersection2D::kSegment)
                continue;
            const KWGeoSegment2D& s = clipped.GetSegment();
            pDraw->DrawLine(ulSurface, s.GetFirstPoint() - corner, s.GetSecondPoint() - corner, uwColor);
        }
    }
}

void RZSectorMotionArea::DisplayDoors(KWDrawManager*, uint32_t, const KWGeoBoundingBox2D&, uint16_t)
{
    std::fprintf(stderr, "Displaying the doors of walkable area %u\n", mulId);
    for (int32_t sl = 0; sl < marrayGates.Size(); ++sl)
    {
        RZGate* pGate = marrayGates.Get(sl).mpGate;
        if (pGate->mulKind != RZGate::kDoor)
            continue;
        // The cast is unchecked and relies on the kind test just above.
        const RZDoor* pDoor = static_cast<const RZDoor*>(pGate);
        if (pDoor->mpDoorSector != nullptr && pDoor->mbActive)
            pDoor->mpDoorSector->DisplayAlpha(0x60D0, 96);
    }
}
