// Movement and placement on a motion layer: straight and swept moves
// against the walls (lines with the obstacle bit 0x2), border points, and
// the push-out of a footprint box from the walls it touches.
#include <cmath>

#include "RZFastFindGrid.h"
#include "RZLevelElement.h"
#include "RZLevelEngine.h"
#include "RZLevelMobile.h"
#include "RZLevelPositionInterface.h"
#include "RZLine.h"
#include "RZLocation.h"
#include "RZSector.h"
#include "RZSightObstacle.h"

// ---- 2D reachability ------------------------------------------------------

bool RZFastFindGrid::IsReachable(const KWGeoPoint2D& from, const KWGeoPoint2D& to, uint16_t uwLayer) const
{
    // The walk looks at lines near the segment's bounding box and asks for an exact crossing, so a
    // wall that only passes through the box does not block. Moving scenery is not considered here.
    const KWGeoSegment2D s(from, to);
    return !AnyLine(uwLayer, KWGeoBoundingBox2D(s), RZLineType::kObstacle,
                    [&](const RZLine* p) { return p->IsIntersecting(s); });
}

bool RZFastFindGrid::IsPositionAuthorized(const KWGeoBoundingBox2D& box, uint16_t uwLayer) const
{
    // A box wholly off the map is refused before the walls are asked, because out there it would
    // meet no wall and pass as free. A box that straddles the map's edge goes on to the wall test.
    if (!box.IsIntersecting(mMapBox))
        return false;
    return !AnyLine(uwLayer, box, RZLineType::kObstacle, [](const RZLine*) { return true; });
}

// Unlike IsPositionAuthorized there is no map test, so a box off the map that touches no wall
// simply gives false.
bool RZFastFindGrid::IsIntersectingSectorBoundary(uint16_t uwLayer, const KWGeoBoundingBox2D& box) const
{
    // The gathering's own test is the box against the wall's segment.
    return AnyLine(uwLayer, box, RZLineType::kObstacle, [](const RZLine*) { return true; });
}

bool RZFastFindGrid::IsStraightMovementAuthorized(const KWGeoPoint2D& from, const KWGeoPoint2D& to, uint16_t uwLayer,
                                                  const KWGeoBoundingBox2D& footprint) const
{
    // The footprint is relative to the position, so it is shifted to the destination. This test
    // uses the full footprint, while the sweep below is one unit narrower and, on slanted moves,
    // stops at the end box's diagonal; the corner beyond that diagonal is covered only here.
    if (!IsPositionAuthorized(footprint + KWGeoVector2D(to), uwLayer))
        return false;
    // Only the bottom right corner supplies the half size, which presumes a footprint centred on
    // the origin: (-10, -5) to (10, 5) gives (10, 5).
    return IsReachableThick(from, to, uwLayer, KWGeoVector2D(footprint.GetBottomRight()));
}

RZSector* RZFastFindGrid::FindMotionSector(const KWGeoPoint2D&, uint16_t) const
{
    // The scan of the motion map's sectors under the point never gave its
    // answer to anyone; nothing calls this.
    return nullptr;
}

// ---- Thick reachability ---------------------------------------------------

bool RZFastFindGrid::IsReachableThick(const KWGeoPoint2D& from, const KWGeoPoint2D& to, uint16_t uwLayer,
                                      const KWGeoVector2D& halfSize) const
{
    // False leaves the moving scenery out, so the answer rests on the grid's own walls.
    return IsReachableThick(from, to, uwLayer, halfSize, false);
}

bool RZFastFindGrid::IsReachableThickMobile(const KWGeoPoint2D& from, const KWGeoPoint2D& to, uint16_t uwLayer,
                                            const KWGeoVector2D& halfSize) const
{
    // True also tests the repulsive lines of the mobiles on the layer, which are read from the
    // level engine and not from the grid.
    return IsReachableThick(from, to, uwLayer, halfSize, true);
}

namespace
{
// The swept quadrilateral of a thick move: long sides A1-A2 and B1-B2, the
// short sides the box's diagonals at both ends, and the box of the sweep.
struct Sweep
{
    // The outline runs b1, b2, a1, a2 and back to b1. Blocks relies on that order turning the same
    // way for every direction of move, so a new case in MakeSweep has to keep it.
    KWGeoPoint2D a1, a2, b1, b2;
    // Encloses the whole sweep and serves as the cheap filter that picks candidate walls before
    // Blocks does the exact work.
    KWGeoBoundingBox2D mBox;

    // A wall blocks when it touches a long side or its first end point lies
    // strictly inside (the two passes, which give the same answer together).
    bool Blocks(const RZLine* pWall) const
    {
        if (pWall->IsIntersecting(KWGeoSegment2D(b1, b2)) || pWall->IsIntersecting(KWGeoSegment2D(a1, a2)))
            return true;
        // The four edges in outline order. A point is inside when it lies on the positive side of
        // all of them, and a single edge running the other way would make the inside test fail
        // everywhere.
        const KWGeoVector2D e1 = b2 - b1, e2 = a2 - a1, e3 = a1 - b2, e4 = b1 - a2;
        const KWGeoPoint2D& p = pWall->GetFirstPoint();
        return e1.Det(p - b1, 1.0f) > 0.0f && e2.Det(p - a1, 1.0f) > 0.0f && e3.Det(p - b2, 1.0f) > 0.0f &&
               e4.Det(p - a2, 1.0f) > 0.0f;
    }
};

// False for a move of no length.
bool MakeSweep(Sweep& sweep, const KWGeoPoint2D& from, const KWGeoPoint2D& to, const KWGeoVector2D& halfSize)
{
    // Callers take false as a free move, so standing still is allowed even where the box already
    // touches a wall.
    if (from == to)
        return false;
    const KWGeoVector2D d = to - from;
    // The sweep is one unit slimmer on each side than the footprint, so a box that slides along a
    // wall it barely touches is not stopped by it. A half size of (10, 5) sweeps as (9, 4).
    const float tx = halfSize.x - 1.0f, ty = halfSize.y - 1.0f;
    auto at = [](const KWGeoPoint2D& p, float fX, float fY) { return KWGeoPoint2D(p.x + fX, p.y + fY); };
    // The corners by the direction of the move; the box from two points.
    KWGeoPoint2D first, second;
    if (d.x == 0.0f)
    {
        if (d.y > 0.0f)
        {
            // A vertical move sweeps the full rectangle. From (100, 100) to (100, 200) with half
            // size (10, 5), the long sides stand at x = 91 and x = 109 and run from y = 96 to y =
            // 204.
            sweep.a1 = at(to, -tx, ty), sweep.a2 = at(from, -tx, -ty), sweep.b1 = at(from, tx, -ty), sweep.b2 = at(to, tx, ty);
            first = at(from, -tx, -ty), second = at(to, tx, ty);
        }
        else if (d.y < 0.0f)
        {
            sweep.a1 = at(to, tx, -ty), sweep.a2 = at(from, tx, ty), sweep.b1 = at(from, -tx, ty), sweep.b2 = at(to, -tx, -ty);
            // The two points come bottom right first here. They only need to be opposite corners,
            // since the box is grown from them one after the other.
            first = at(from, tx, ty), second = at(to, -tx, -ty);
        }
        else
            return false;
    }
    else if (d.x > 0.0f)
    {
        if (d.y > 0.0f)
        {
            // Down and to the right, the long sides start at the box's top right and bottom left
            // corners. From (100, 100) to (200, 200) with half size (10, 5), b runs from (109, 96)
            // to (209, 196) and a from (191, 204) back to (91, 104), inside the box (91, 96) to
            // (209, 204).
            sweep.a1 = at(to, -tx, ty), sweep.a2 = at(from, -tx, ty), sweep.b1 = at(from, tx, -ty), sweep.b2 = at(to, tx, -ty);
            first = at(from, -tx, -ty), second = at(to, tx, ty);
        }
        else if (d.y < 0.0f)
        {
            // Up and to the right the other diagonal is the wide one, so the sides start at the
            // top left and bottom right corners.
            sweep.a1 = at(to, tx, ty), sweep.a2 = at(from, tx, ty), sweep.b1 = at(from, -tx, -ty), sweep.b2 = at(to, -tx, -ty);
            first = at(from, -tx, ty), second = at(to, tx, -ty);
        }
        else
        {
            // Level moves carry x offsets one unit lower than the other cases. With half width 10,
            // tx is 9 and the sweep spans from.x - 10 to to.x + 8.
            sweep.a1 = at(to, tx - 1.0f, ty), sweep.a2 = at(from, -tx - 1.0f, ty), sweep.b1 = at(from, -tx - 1.0f, -ty),
            sweep.b2 = at(to, tx - 1.0f, -ty);
            first = at(from, -tx - 1.0f, -ty), second = at(to, tx - 1.0f, ty);
        }
    }
    else
    {
        if (d.y < 0.0f)
        {
            // For leftward moves the b side runs from the destination back to the start. That
            // exchange keeps the outline turning the same way as in the rightward cases.
            sweep.a1 = at(from, -tx, ty), sweep.a2 = at(to, -tx, ty), sweep.b1 = at(to, tx, -ty), sweep.b2 = at(from, tx, -ty);
            first = at(to, -tx, -ty), second = at(from, tx, ty);
        }
        else if (d.y > 0.0f)
        {
            sweep.a1 = at(from, tx, ty), sweep.a2 = at(to, tx, ty), sweep.b1 = at(to, -tx, -ty), sweep.b2 = at(from, -tx, -ty);
            first = at(to, -tx, ty), second = at(from, tx, -ty);
        }
        else
        {
            sweep.a1 = at(from, tx - 1.0f, ty), sweep.a2 = at(to, -tx - 1.0f, ty), sweep.b1 = at(to, -tx - 1.0f, -ty),
            sweep.b2 = at(from, tx - 1.0f, -ty);
            first = at(to, -tx - 1.0f, -ty), second = at(from, tx - 1.0f, ty);
        }
    }
    // Reset comes first so that nothing the box held before can widen the result.
    sweep.mBox.Reset();
    sweep.mBox.Expand(first);
    sweep.mBox.Expand(second);
    return true;
}
}  // namespace

bool RZFastFindGrid::IsReachableThick(const KWGeoPoint2D& from, const KWGeoPoint2D& to, uint16_t uwLayer,
                                      const KWGeoVector2D& halfSize, bool bMobile) const
{
    Sweep sweep;
    if (!MakeSweep(sweep, from, to, halfSize))
        return true;
    // The grid's walls come first; a hit there ends the call before the engine's list of mobiles
    // is read.
    if (AnyLine(uwLayer, sweep.mBox, RZLineType::kObstacle, [&](const RZLine* p) { return sweep.Blocks(p); }))
        return false;
    if (!bMobile)
        return true;
    const KWList<RZLevelMobile*>& mobiles = RZLevelEngine::Get().GetMobiles();
    for (int32_t sl = 0; sl < mobiles.Size(); ++sl)
    {
        const RZLevelMobile* pMobile = mobiles.Get(sl);
        // Layer and overall box discard most of the work before the lines of a mobile are looked
        // at one by one.
        if (pMobile->GetLayer() != uwLayer || !pMobile->GetBoundingBox().IsIntersecting(sweep.mBox))
            continue;
        const KWList<RZRepulsiveLine*>& lines = pMobile->GetRepulsiveLines();
        for (int32_t slLine = 0; slLine < lines.Size(); ++slLine)
        {
            const RZLine* pLine = lines.Get(slLine);
            // Mobiles' lines are chosen by the repulsive bit, where the grid's walls are chosen by
            // the obstacle bit. The box test comes before the costlier outline test.
            if ((pLine->mType & RZLineType::kRepulsive) && sweep.mBox.IsIntersecting(static_cast<const KWGeoSegment2D&>(*pLine)) &&
                sweep.Blocks(pLine))
                return false;
        }
    }
    return true;
}

// Runs the same outline test as IsReachableThick on a list the caller supplies. Neither layer nor
// type is checked, so the list must already hold the right walls for the whole sweep.
bool RZFastFindGrid::IsSweepFree(const KWGeoPoint2D& from, const KWGeoPoint2D& to, const KWGeoVector2D& halfSize,
                                 const KWList<RZLine*>& walls, KWGeoBoundingBox2D* pBox)
{
    Sweep sweep;
    if (!MakeSweep(sweep, from, to, halfSize))
        return true;
    // The box is handed out before the walls are tested, so it is filled in for a blocked move
    // too. A move of no length returns earlier and leaves it untouched.
    if (pBox != nullptr)
        *pBox = sweep.mBox;
    for (int32_t sl = 0; sl < walls.Size(); ++sl)
        if (sweep.Blocks(walls.Get(sl)))
            return false;
    return true;
}

// ---- Border points --------------------------------------------------------

void RZFastFindGrid::ComputeBorderPoint(KWGeoPoint2D& border, KWGeoPoint2D& outside, const KWGeoPoint2D& p,
                                        int32_t slSector) const
{
    KWGeoVector2D v;
    v.SetSector0to15(static_cast<uint8_t>(slSector & 0xFF), 1.0f);
    // The ray leaves p against the sector's direction, so it finds where something travelling
    // along v towards p would have entered the map.
    const KWGeoHalfLine2D h(p, p - v);
    const KWGeoPoint2D& tl = mMapBox.GetTopLeft();
    const KWGeoPoint2D& br = mMapBox.GetBottomRight();
    const KWGeoPoint2D tr(br.x, tl.y), bl(tl.x, br.y);
    const KWGeoSegment2D edges[4] = {{tl, tr}, {tr, br}, {br, bl}, {bl, tl}};
    // The distances compared are squared, so this start value stands for a reach of over thirty
    // million units.
    float fBest = 1e15f;
    for (const KWGeoSegment2D& edge : edges)
    {
        if (!h.IsIntersecting(edge))
            continue;
        const KWGeoIntersection2D hit = h ^ edge;
        // A ray running along an edge does not meet it in a single point; such an edge is passed
        // over.
        if (hit.GetType() != KWGeoIntersection2D::kPoint)
            continue;
        const float fDistance = KWGeoVector2D(hit.GetPoint() - p).SquareNorm(1.0f);
        // From a point outside the map the ray can cross two edges, and the nearer one wins. If it
        // meets none, border keeps the value the caller passed in and the steps below start from
        // there.
        if (fDistance < fBest)
        {
            fBest = fDistance;
            border = hit.GetPoint();
        }
    }
    // Beyond the border until an actor's box there no longer touches the map.
    outside = border;
    const KWGeoBoundingBox2D actor(-50.0f, -70.0f, 50.0f, 20.0f);
    // At least one step is taken, so outside differs from border. With v pointing right and the
    // map's edge at x = 0, the actor's right side lies 50 beyond its reference point, which takes
    // five steps or more to clear.
    do
        outside -= 10.0f * v;
    while ((actor + KWGeoVector2D(outside)).IsIntersecting(mMapBox));
}

// ---- Authorized positions -------------------------------------------------

namespace
{
// Bounds the push-out where walls facing each other would send the box back and forth without end.
constexpr int kPasses = 50;

// Pushes the box's corners in front of the wall when the reference point
// lies in front of it; the wall counts as an infinite line.
void PushFromWall(KWGeoBoundingBox2D& box, const RZLine* pWall, const KWGeoPoint2D& reference)
{
    // Walls are repulsive lines; a plain line with the obstacle bit has no normal and pushes nothing.
    if (!(pWall->mType & RZLineType::kRepulsive))
        return;
    // The cast is valid only because the repulsive bit was checked just above.
    const RZRepulsiveLine* pLine = static_cast<const RZRepulsiveLine*>(pWall);
    const KWGeoVector2D& n = pLine->mvNormal;
    const KWGeoPoint2D& a = pLine->GetFirstPoint();
    // Walls act from one side. A reference on the wall's line or behind it causes no push, so the
    // box can pass a wall from the back.
    if (!(n * KWGeoVector2D(reference - a) > 0.0f))
        return;
    for (int iCorner = 0; iCorner < 4; ++iCorner)
    {
        // The corners are read again for every step, because a push for one corner moves the other
        // three as well.
        const KWGeoPoint2D& tl = box.GetTopLeft();
        const KWGeoPoint2D& br = box.GetBottomRight();
        const KWGeoPoint2D corner = iCorner == 0 ? tl : iCorner == 1 ? br : iCorner == 2 ? KWGeoPoint2D(br.x, tl.y)
                                                                                          : KWGeoPoint2D(tl.x, br.y);
        // With a unit normal this is how far the corner lies behind the wall. For a wall through
        // (0, 0) with normal (1, 0), a corner at x = -3 has depth 3 and the box moves by 4,
        // leaving the corner at x = 1. That corner then has depth -1 and is left alone by the next
        // pass.
        const float fDepth = n * KWGeoVector2D(a - corner);
        if (fDepth > -0.1f)
            box += n * (fDepth + 1.0f);
    }
}
}  // namespace

// Gathers walls around the box, pushes it off them and repeats until a gathering comes back empty.
// The box is changed in place and, when the passes run out, stays where the last one left it.
template <typename Gather>
bool RZFastFindGrid::PushOut(KWGeoBoundingBox2D& box, const KWGeoPoint2D* pReference, Gather gather) const
{
    KWListUnique<RZLine*> walls;
    for (int iPass = 0; iPass < kPasses; ++iPass)
    {
        // Each pass starts from an empty list; walls left from the previous pass would keep the
        // loop from ever seeing a free box.
        walls.Clear();
        gather(walls);
        if (walls.Size() == 0)
            return true;
        // Walls act one after another on the box as already moved. Without a fixed reference its
        // current centre is used, so an earlier push can change which side of a later wall counts
        // as the front.
        for (int32_t sl = 0; sl < walls.Size(); ++sl)
            PushFromWall(box, walls.Get(sl), pReference != nullptr ? *pReference : box.GetCenter());
    }
    return false;
}

bool RZFastFindGrid::FindAuthorizedPosition(KWGeoBoundingBox2D& box, uint16_t uwLayer) const
{
    // A box fully off the map meets no walls and would be accepted as it stands, so it is first
    // brought back inside.
    if (!box.IsIntersecting(mMapBox))
    {
        const KWGeoPoint2D& tl = box.GetTopLeft();
        const KWGeoPoint2D& br = box.GetBottomRight();
        KWGeoVector2D move;
        // The map is taken to begin at zero. A box from x = -30 to -10 moves by 30 to lie at 0 to
        // 20; on a map 1000 wide, one from 1010 to 1030 moves by -30 to lie at 980 to 1000.
        if (br.x < 0.0f)
            move.x = -tl.x;
        else if (tl.x > mMapBox.GetBottomRight().x)
            move.x = -(br.x - mMapBox.GetBottomRight().x);
        if (br.y < 0.0f)
            move.y = -tl.y;
        else if (tl.y > mMapBox.GetBottomRight().y)
            move.y = -(br.y - mMapBox.GetBottomRight().y);
        box += move;
    }
    // The lambda holds the box by reference, so every pass gathers around its latest place.
    return PushOut(box, nullptr, [&](KWListUnique<RZLine*>& walls) { GetWalls(walls, uwLayer, box); });
}

bool RZFastFindGrid::FindAuthorizedPosition(KWGeoBoundingBox2D& box, const KWGeoPoint2D& reference,
                                            uint16_t uwLayer) const
{
    return PushOut(box, &reference, [&](KWListUnique<RZLine*>& walls) {
        // A wall between the box and the reference is gathered even when the box does not touch
        // it, which draws the box over to the reference's side. This overload does not pull a box
        // back onto the map.
        GetLines(walls, uwLayer, KWGeoSegment2D(box.GetCenter(), reference), RZLineType::kObstacle);
        GetWalls(walls, uwLayer, box);
    });
}

bool RZFastFindGrid::FindAuthorizedPositionStraight(KWGeoBoundingBox2D& box, const KWGeoPoint2D& reference,
                                                    uint16_t uwLayer) const
{
    // Phase one clears the way to the reference point (or gives up after its
    // passes); phase two frees the box itself.
    PushOut(box, &reference, [&](KWListUnique<RZLine*>& walls) {
        GetLines(walls, uwLayer, KWGeoSegment2D(box.GetCenter(), reference), RZLineType::kObstacle);
    });
    // The line to the reference is no longer examined here, so true says only that the box touches
    // no wall.
    return PushOut(box, &reference, [&](KWListUnique<RZLine*>& walls) { GetWalls(walls, uwLayer, box); });
}

bool RZFastFindGrid::FindAuthorizedPositionApprox(KWGeoBoundingBox2D& box, uint16_t uwLayer, float fLimit,
                                                  float fRadius) const
{
    // The search moves its box even when it fails, so the starting place is kept for the rings.
    const KWGeoBoundingBox2D received(box);
    if (FindAuthorizedPosition(box, uwLayer))
        return true;
    const KWGeoPoint2D centre = received.GetCenter();
    // One ring at the radius; while the limit lies beyond it, further rings
    // out to the limit, the radius growing by its starting value (at least
    // one unit) and never more than 64 rings, so the search always ends.
    const float fStep = fRadius > 1.0f ? fRadius : 1.0f;
    float fRing = fRadius;
    for (int iRing = 0; iRing < 64; ++iRing)
    {
        for (uint8_t ub = 0; ub < 16; ++ub)
        {
            KWGeoVector2D v;
            v.SetSector0to15(ub, 1.0f);
            // Every attempt starts from the received box, not from where the last failed attempt
            // ended.
            box = received + fRing * v;
            // Using the original centre as reference keeps the result on its side of the walls, so
            // a ring point behind a wall is not accepted there.
            if (FindAuthorizedPosition(box, centre, uwLayer))
                return true;
        }
        // The first ring is tried even when the limit is smaller than the radius.
        if (!(fLimit > fRing))
            break;
        // The last ring lands on the limit itself: radius 20 and limit 50 give rings at 20, 40 and
        // 50.
        fRing = fRing + fStep < fLimit ? fRing + fStep : fLimit;
    }
    return false;
}

bool RZFastFindGrid::FindAuthorizedPositionForHuman(RZLocation& location) const
{
    if (location.mpSector == nullptr)
        return false;
    // The first player character, in its present posture, lends its move box as the size of a
    // human. With no players there is no size to test and the search fails.
    const KWList<RZLevelElement*>& players = RZLevelEngine::Get().GetPlayerCharacters();
    if (players.Size() == 0)
        return false;
    RZLevelElement* pFirst = players.Get(0);
    const RZLevelPositionInterface* pPosition = pFirst->GetPositionInterface();
    if (pPosition == nullptr)
        return false;
    KWGeoBoundingBox2D box = pPosition->GetMoveBox(pFirst->GetPosture()) + KWGeoVector2D(location);
    if (!FindAuthorizedPosition(box, location.muwLayer))
        return false;
    // The centre becomes the new position, which matches a move box centred on the origin. Sector
    // and layer stay as received, and on failure the location is not changed at all.
    const KWGeoPoint2D centre = box.GetCenter();
    location.x = centre.x;
    location.y = centre.y;
    return true;
}

bool RZFastFindGrid::TryToFindLocationOfGrenadeExplosion(RZLevelObject* pObject, RZLocation& location) const
{
    RZLevelPositionInterface* pPosition = pObject->GetPositionInterface();
    // Without a position interface the location goes on with the caller's values.
    if (pPosition != nullptr)
        pPosition->GetLocation(location);
    if (location.mpSector != nullptr)
        return FindAuthorizedPositionForHuman(location);
    // With no sector under the object, its stored location supplies the layer, the sector and the
    // point to stay in line with.
    const RZLocation& stored = pObject->GetStoredLocation();
    const KWList<RZLevelElement*>& players = RZLevelEngine::Get().GetPlayerCharacters();
    bool bFound = false;
    if (players.Size() != 0 && players.Get(0)->GetPositionInterface() != nullptr)
    {
        KWGeoBoundingBox2D box =
            players.Get(0)->GetPositionInterface()->GetMoveBox(players.Get(0)->GetPosture()) + KWGeoVector2D(location);
        // The straight search clears walls between the box and the stored point first, so the
        // explosion is drawn to the stored point's side.
        if (FindAuthorizedPositionStraight(box, stored, stored.muwLayer))
        {
            const KWGeoPoint2D centre = box.GetCenter();
            location.x = centre.x;
            location.y = centre.y;
            bFound = true;
        }
    }
    // If no free place was found the stored point itself is used, which is why this branch can
    // return true.
    if (!bFound)
    {
        location.x = stored.x;
        location.y = stored.y;
    }
    location.muwLayer = stored.muwLayer;
    location.mpSector = stored.mpSector;
    return true;
}

bool RZFastFindGrid::FindAuthorizedPosition(KWGeoPoint3D& p, KWGeoBoundingBox2D&, RZSector*& pSector,
                                            uint16_t& uwLayer) const
{
    // Raised so that the probes start above the ground the point may be resting on. The change is
    // made in the caller's point and remains if no probe succeeds.
    p.z += 5.0f;
    const KWGeoVector3D probes[4] = {{10, 10, -10}, {10, -10, -10}, {-10, -10, -10}, {-10, 10, -10}};
    for (const KWGeoVector3D& offset : probes)
    {
        KWGeoPoint3D hit;
        RZSightObstacle* pHit = nullptr;
        if (IsReachableImpact(p, p + offset, hit, pHit, RZSightObstacleType::kProjectiles) || pHit == nullptr ||
            !(pHit->mType & RZSightObstacleType::kProjectionArea))
            continue;
        const KWGeoVector3D toHit(p, hit);
        // Only hits closer than 10 units count, though a probe is about 17.3 long. By then it has
        // dropped about 5.8, so flat ground is accepted down to roughly 0.8 below the original
        // height.
        if (!(toHit * toHit < 100.0f))
            continue;
        uwLayer = pHit->muwLayer;
        // On the map, height is drawn as a shift along y, so a hit at y = 120 and z = 20 belongs
        // to map row 100. PositionToPoint3D goes the other way.
        const KWGeoPoint2D q(hit.x, hit.y - hit.z);
        // Values between -1 and 0 are let through because the cast to an integer cuts them to 0.
        // The negated comparisons also reject coordinates that are not numbers, and the checks
        // must precede the cell lookup.
        if (!(q.x > -1.0f) || !(q.y > -1.0f) || !(q.x < mulColumns * 64.0f) || !(q.y < mulRows * 64.0f) ||
            !IsQueryable(uwLayer))
            continue;
        // Shifting by 6 divides by the cell size of 64: q = (130, 70) reads column 2, row 1.
        const RZgridList<RZSector>& sectors =
            mpCells[GetCellIndex(uwLayer, static_cast<uint32_t>(q.y) >> 6, static_cast<uint32_t>(q.x) >> 6)].mSectors;
        for (uint32_t ul = 0; ul < sectors.mulCount; ++ul)
        {
            RZSector* pCandidate = sectors.mpItems[ul];
            // Both bits must be set, and the bounding box is asked before the exact outline.
            if ((pCandidate->mType & (RZSectorType::kMotionMap | RZSectorType::kWalkable)) ==
                    (RZSectorType::kMotionMap | RZSectorType::kWalkable) &&
                pCandidate->mBoundingBox.IsInside(q) && pCandidate->IsInside(q))
            {
                pSector = pCandidate;
                // The caller receives the impact point with its real height, not the flattened map
                // point.
                p = hit;
                return true;
            }
        }
    }
    return false;
}
