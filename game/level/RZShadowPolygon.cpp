// The view field, its projection areas and the obstacle silhouettes
// projected from the eye onto each area's plane.
#include "RZShadowPolygon.h"

#include <cmath>

#include "KWDrawManager.h"
#include "RZFastFindGrid.h"
#include "RZLevelEngine.h"
#include "RZSectorMaterial.h"
#include "RZSightObstacle.h"

namespace
{
// Scales only the y part of a field direction, and only after the direction has been turned, so a
// circle of directions becomes an ellipse with its long axis along x.
constexpr float kFlatten = 0.81915206f;
// Used as sqrt(R * R + kEllipsoid * d * d), which is real only while |d| <= 0.35 * R. With R = 400
// and d = 70 it gives sqrt(160000 - 40000), about 346.
constexpr float kEllipsoid = -8.163265f;  // -1 / 0.35^2
// Height of the second target plane above the surface. Shadows are worked out once for the surface
// itself and once for this raised plane, whose edges are passed on as secondary.
constexpr float kHead = 40.0f;

// Positive when b lies clockwise of a on the screen, because y grows downwards: a = (1, 0) and b =
// (0, 1) give 1. The field, facing and winding tests all rest on this sign.
float Det(const KWGeoVector2D& a, const KWGeoVector2D& b) { return a.x * b.y - a.y * b.x; }

// A positive angle turns from +x towards +y, which is clockwise on the screen. This makes
// mFirstEdge the anticlockwise limit of the field and mSecondEdge the clockwise one.
KWGeoVector2D Rotated(const KWGeoVector2D& v, float fAngle)
{
    const float c = std::cos(fAngle), s = std::sin(fAngle);
    return KWGeoVector2D(v.x * c - v.y * s, v.x * s + v.y * c);
}

// Copies the outline, so callers can loop over it or hold pointers into the copy without touching
// the obstacle's own list.
std::vector<RZObstaclePoint> PointsOf(const RZSightObstacle& o)
{
    std::vector<RZObstaclePoint> points;
    const int32_t slCount = o.mlistPoints.Size();
    points.reserve(static_cast<size_t>(slCount));
    for (int32_t sl = 0; sl < slCount; ++sl)
        points.push_back(o.mlistPoints.Get(sl));
    return points;
}
}  // namespace

// The ground area has no obstacle and counts as layer 0, which is also the layer its light query
// uses.
uint16_t RZprojectionArea::GetLayer() const { return mpObstacle != nullptr ? mpObstacle->muwLayer : 0; }

// Only the cut outline belongs to this object. mpObstacle comes from the grid query and must not
// be deleted here.
RZvisibleObstacle::~RZvisibleObstacle() { delete mpCutObstacle; }

// The grid and draw manager pointers are read once, here, so both singletons have to be set up
// before this object is built. A null grid is tolerated: the queries are skipped and only the
// ground area can arise.
RZShadowPolygon::RZShadowPolygon()
    : mpGrid(RZFastFindGrid::mpFastFindGrid),
      mpDrawManager(KWDrawManager::mpDrawManager),
      mpIteratorPool(new KWItemAllocator<RZdrawIterator>(500)),
      mpEventPool(new KWItemAllocator<RZdrawEvent>(500))
{
}

RZShadowPolygon::~RZShadowPolygon()
{
    // Has to come before the deletes, since it resets the sweep state while the stencil and both
    // pools still exist.
    CleanUp();
    delete[] mpStencil;
    delete mpIteratorPool;
    delete mpEventPool;
}

void RZShadowPolygon::Initialize(bool bPattern, uint16_t uwWidth, uint16_t uwHeight)
{
    // Without a grid the level box keeps its earlier value, and ComputeNightRadius then looks up
    // no lights.
    if (mpGrid != nullptr)
        mLevelBox = mpGrid->GetMapBox();
    mulBackgroundSurface = RZLevelEngine::Get().GetBackgroundSurface();
    ChangeAspect(bPattern);
    Resize(uwWidth, uwHeight);
    SetColor(255, 255, 255);
    muwOpacity = 192;
}

// The order of the steps matters. InitializeDisplay sets the eye, the edges and the field box that
// both queries need. The areas must exist before mUnionBox is handed to the background animations,
// and the rings must be built before they are clipped. Visible obstacles are gathered once and
// then projected anew onto each area.
void RZShadowPolygon::DisplayDebug(const KWGeoBoundingBox2D& screen, RZLevelElement* pActor, const KWGeoPoint3D& eye,
                                   const RZviewParameters& view, uint32_t ulSurface)
{
    mulDestinationSurface = ulSurface;
    InitializeDisplay(screen, pActor, eye, view);
    CleanUp();
    GetProjectionAreas();
    GetObstacles();
    BuildBoundaries();
    ClipBoundaries();
    ApplyMasks();
    RZLevelEngine::Get().PrepareBackgroundAnimations(mUnionBox);
    const int32_t slCount = mlistAreas.Size();
    for (int32_t sl = 0; sl < slCount; ++sl)
    {
        RZprojectionArea* pArea = mlistAreas[sl];
        // Edges left from the previous area would mix with this one's, so the sweep state is
        // emptied before projecting. An area whose projection returns false is not displayed.
        CleanUpSlice();
        if (ProjectObstacles(pArea))
        {
            PrepareSlice(pArea);
            DisplaySlice(pArea);
        }
    }
}

void RZShadowPolygon::InitializeDisplay(const KWGeoBoundingBox2D& screen, RZLevelElement* pActor,
                                        const KWGeoPoint3D& eye, const RZviewParameters& view)
{
    const KWGeoPoint2D& min = screen.GetTopLeft();
    const KWGeoPoint2D& max = screen.GetBottomRight();
    // The last column and row become inclusive: a screen from 0 to 640 is kept as 0 to 639.
    mScreenBox = KWGeoBoundingBox2D(min.x, min.y, max.x - 1.0f, max.y - 1.0f);
    // Clamped because a negative float has no defined conversion to an unsigned integer.
    mulOriginX = min.x > 0.0f ? static_cast<uint32_t>(min.x) : 0u;
    mulOriginY = min.y > 0.0f ? static_cast<uint32_t>(min.y) : 0u;
    mpActor = pActor;
    mEye = eye;
    mEye2D = KWGeoPoint2D(eye.x, eye.y);

    mViewDirection = view.mDirection;
    // A zero direction cannot be normalised, so the view falls back to +x rather than dividing by
    // zero.
    if (mViewDirection.x == 0.0f && mViewDirection.y == 0.0f)
        mViewDirection = KWGeoVector2D(1.0f, 0.0f);
    else
    {
        const float fLength = std::sqrt(mViewDirection.x * mViewDirection.x + mViewDirection.y * mViewDirection.y);
        mViewDirection = KWGeoVector2D(mViewDirection.x / fLength, mViewDirection.y / fLength);
    }
    mbCone = view.mubCone != 0;
    mfRadius = static_cast<float>(view.muwRadius);
    const float fHalf = view.mfHalfAngle;
    const float fFull = 2.0f * fHalf;

    mFirstEdge = Rotated(mViewDirection, -fHalf);
    mSecondEdge = Rotated(mViewDirection, fHalf);
    // Kept before the y scaling, because the arc steps below must turn a true unit vector and
    // flatten it afterwards. Turning an already flattened edge would bend the ellipse out of
    // shape.
    const KWGeoVector2D unflattened = mFirstEdge;
    mFirstEdge.y *= kFlatten;
    mSecondEdge.y *= kFlatten;

    mField = KWGeoPolygon2DList();
    mFieldBox.Reset();
    // Each arc step covers at most about 90 map units at radius R.
    const float fSteps = std::floor(fFull / (90.0f / mfRadius));
    // With R = 400 and a full angle of 1.5, one step may cover 0.225, so 1.5 / 0.225 = 6.67 gives
    // 6 inner directions and 7 equal steps of about 0.214. A zero radius makes the quotient 0, and
    // a value outside the 16-bit range also falls back to 0, leaving just the two edges.
    const uint16_t uwSteps =
        fSteps > 0.0f && fSteps < 65536.0f ? static_cast<uint16_t>(static_cast<uint32_t>(fSteps)) : 0;
    const float fStep = fFull / static_cast<float>(uwSteps + 1);
    // Entry 0 is a position, the eye, while the entries after it are directions to be scaled by a
    // radius. Loops that build points from this list therefore start at 1.
    mField.AddLast(mEye2D);
    mField.AddLast(mFirstEdge);
    // The counter is wider than uwSteps: a 16-bit one would wrap at 65535 and the loop would not
    // end.
    for (uint32_t k = 1; k <= uwSteps; ++k)
    {
        KWGeoVector2D d = Rotated(unflattened, static_cast<float>(k) * fStep);
        d.y *= kFlatten;
        mField.AddLast(d);
    }
    mField.AddLast(mSecondEdge);

    // Built with the full view radius, before an area's height or the night shortens it. This box
    // is what the grid is asked about for both areas and obstacles.
    mFieldBox.Expand(mEye2D);
    for (uint32_t ul = 1; ul < mField.Size(); ++ul)
    {
        const KWGeoPoint2D& d = mField.Get(ul);
        mFieldBox.Expand(KWGeoPoint2D(mEye2D.x + mfRadius * d.x, mEye2D.y + mfRadius * d.y));
    }
}

void RZShadowPolygon::CleanUp()
{
    // The sweep state first: it empties the visible obstacles' projections before they go.
    CleanUpSlice();
    mlistAreas.Destroy();
    mlistVisibleObstacles.Destroy();
    // The area it pointed to has just been destroyed with the list.
    mpCurrentArea = nullptr;
}

// Gives the reach of the view on the area's plane, where 0 tells GetProjectionAreas to drop the
// area. A cone widens with the distance d to the plane, as 0.8 * d. The other form is a slice
// through a flattened ball, widest at d = 0 and gone at 0.35 * R.
float RZShadowPolygon::ComputeRadius(const RZprojectionArea* pArea) const
{
    const float R = mfRadius;
    if (pArea->mpObstacle == nullptr)
    {
        const float d = mEye.z;
        if (mbCone)
            return d > R ? 0.0f : 0.8f * d;
        if (d > 0.35f * R)
            return 0.0f;
        return std::sqrt(R * R + kEllipsoid * d * d);
    }
    const KWGeoPlane3D& plane = pArea->mpObstacle->mTopPlane;
    // Signed distance from the eye to the plane, positive on the side the normal points to; it is
    // a true distance only for a normal of length one. The cone accepts just the positive side,
    // the ball accepts both.
    const float d = (mEye - plane.GetFirstPoint()) * plane.GetNormal();
    if (mbCone)
        return d >= R || d <= 0.0f ? 0.0f : 0.8f * d;
    if (d >= 0.35f * R || -d >= 0.35f * R)
        return 0.0f;
    return std::sqrt(R * R + kEllipsoid * d * d);
}

// Blends the reach r towards 400 according to the best light found at three sample points: halfway
// along the view direction and halfway along both edges. With no light in range r comes back
// unchanged.
float RZShadowPolygon::ComputeNightRadius(float r, const RZprojectionArea* pArea) const
{
    const KWGeoPlane3D* pPlane = pArea->mpObstacle != nullptr ? &pArea->mpObstacle->mTopPlane : nullptr;
    // Moves a map point to where it is seen on the screen, by taking the plane's height off y. The
    // ground has no plane and leaves the point as it is.
    auto onPlane = [pPlane](KWGeoPoint2D p) {
        if (pPlane != nullptr)
            p.y -= pPlane->ComputeZ(p.x, p.y);
        return p;
    };
    const KWGeoPoint2D c = onPlane(mEye2D + (r / 2.0f) * mViewDirection);
    KWGeoBoundingBox2D search(c.x - 400.0f, c.y - 400.0f, c.x + 400.0f, c.y + 400.0f);
    search = mLevelBox.Clip(search);
    KWListUnique<RZSector*> lights;
    if (search.IsSomewhere() && mpGrid != nullptr)
        mpGrid->GetSectors(lights, pArea->GetLayer(), search, RZSectorType::kLight);
    const KWGeoPoint2D e1 = onPlane(mEye2D + (r / 2.0f) * mFirstEdge);
    const KWGeoPoint2D e2 = onPlane(mEye2D + (r / 2.0f) * mSecondEdge);

    float L = 0.5f;
    const int32_t slCount = lights.Size();
    for (int32_t sl = 0; sl < slCount; ++sl)
    {
        // The cast relies on the query above having asked for kLight sectors only.
        const RZSectorLight* pLight = static_cast<const RZSectorLight*>(lights.Get(sl));
        // A light that cannot reach the eye adds nothing. Without an actor this test is skipped
        // and every light found counts.
        if (mpActor != nullptr &&
            !mpGrid->IsReachable(mEye, KWGeoPoint3D(pLight->mLightPosition), RZSightObstacleType::kSight))
            continue;
        for (const KWGeoPoint2D& p : {c, e1, e2})
        {
            const float d = (p - pLight->mMapPosition).Norm(1.0f);
            // Full strength under 10, then a straight fall to 0.5 at 110: d = 60 gives 1.05 - 0.3
            // = 0.75. The two formulas meet at d = 10, so the strength does not jump there.
            const float f = d < 10.0f ? 1.0f : d <= 110.0f ? 1.05f - 0.005f * d : 0.5f;
            L = std::max(L, f);
        }
    }
    // L = 0.5 gives k = 1 and leaves r alone, while L = 1 gives k = 2 and yields 400 whatever r
    // was. In between, L = 0.75 gives k = 1.5, so r = 200 becomes 200 + 100 = 300.
    const float k = L > 1.0f ? 2.0f : L >= 0.5f ? 2.0f * L : 1.0f;
    return 400.0f * (k - 1.0f) + r * (1.0f - (k - 1.0f));
}

// Fills mlistAreas with the ground, if it is in reach, and with the obstacle tops that can be
// looked upon. Each area gets its field polygon in seen coordinates, clipped to the screen.
// mUnionBox grows only by areas that are kept.
void RZShadowPolygon::GetProjectionAreas()
{
    mUnionBox.Reset();
    const KWGeoVector2D screenMin(mScreenBox.GetTopLeft().x, mScreenBox.GetTopLeft().y);
    const uint32_t ulDirections = mField.Size();

    if (mScreenBox.IsIntersecting(mFieldBox))
    {
        auto* pArea = new RZprojectionArea;
        const KWGeoPoint2D p0 = mField.Get(0);
        pArea->mPolygon.AddLast(p0);
        float r = ComputeRadius(pArea);
        bool bKeep = r != 0.0f;
        if (bKeep)
        {
            // The reach before any night shortening is stored separately, because r is overwritten
            // just below.
            pArea->mfFullRadius = r;
            if (mbNight)
                r = ComputeNightRadius(r, pArea);
            pArea->mfRadius = r;
            for (uint32_t ul = 1; ul < ulDirections; ++ul)
            {
                const KWGeoPoint2D& d = mField.Get(ul);
                pArea->mPolygon.AddLast(KWGeoPoint2D(p0.x + r * d.x, p0.y + r * d.y));
            }
            mScreenBox.ClipAttached(pArea->mPolygon, pArea->mClippedPolygon);
            bKeep = pArea->mClippedPolygon.Size() != 0;
        }
        if (!bKeep)
        {
            // Not yet in mlistAreas, so nothing else would free it.
            delete pArea;
            mUnionBox.Reset();
        }
        else
        {
            KWGeoBoundingBox2D box;
            for (uint32_t ul = 0; ul < pArea->mClippedPolygon.Size(); ++ul)
                box.Expand(pArea->mClippedPolygon.Get(ul));
            pArea->mBox = box;
            pArea->mScreenBox = box;
            pArea->mRelativeBox = box - screenMin;
            // The clipped polygon may leave the eye outside. An obstacle standing between the eye
            // and the area still throws its shadow there, so the box used by the ring tests has to
            // stretch back to the eye. mScreenBox and mRelativeBox, set above, stay tight.
            pArea->mBox.Expand(mEye2D);
            mlistAreas.InsertLast(pArea);
            mUnionBox = pArea->mScreenBox;
        }
    }

    KWListUnique<RZSightObstacle*> obstacles;
    if (mpGrid != nullptr)
        mpGrid->GetObstacles(obstacles, 0, mFieldBox,
                             RZSightObstacleType::kProjectionArea | RZSightObstacleType::kViewField);
    const int32_t slCount = obstacles.Size();
    for (int32_t sl = 0; sl < slCount; ++sl)
    {
        RZSightObstacle* pObstacle = obstacles.Get(sl);
        auto* pArea = new RZprojectionArea;
        pArea->mpObstacle = pObstacle;
        const KWGeoPlane3D& plane = pObstacle->mTopPlane;
        // Two boxes are at work: mBox is in map coordinates and is tested against the field, while
        // mScreenBox starts from the display box and is tested against the screen. The cheap box
        // tests come before the radius and the polygon.
        pArea->mBox = mFieldBox.Clip(pObstacle->mBox);
        bool bKeep = pArea->mBox.IsSomewhere() && IsBoxInsideField(pArea->mBox);
        if (bKeep)
        {
            pArea->mBox.Expand(mEye2D);
            pArea->mScreenBox = pObstacle->mDisplayBox.Clip(mScreenBox);
            bKeep = pArea->mScreenBox.IsSomewhere();
        }
        float r = 0.0f;
        if (bKeep)
        {
            // A point at height z is seen z higher up, so its y is lowered by z. The eye's foot is
            // placed on the plane this way, and the arc points below follow the same rule with the
            // height at their own position.
            pArea->mPolygon.AddLast(KWGeoPoint2D(mEye.x, mEye.y - plane.ComputeZ(mEye.x, mEye.y)));
            r = ComputeRadius(pArea);
            bKeep = r != 0.0f;
        }
        if (bKeep)
        {
            pArea->mfFullRadius = r;
            if (mbNight)
                r = ComputeNightRadius(r, pArea);
            pArea->mfRadius = r;
            KWGeoBoundingBox2D working;
            working.Expand(pArea->mPolygon.Get(0));
            for (uint32_t ul = 1; ul < ulDirections; ++ul)
            {
                const KWGeoPoint2D& d = mField.Get(ul);
                KWGeoPoint2D p(mEye2D.x + r * d.x, mEye2D.y + r * d.y);
                p.y -= plane.ComputeZ(p.x, p.y);
                pArea->mPolygon.AddLast(p);
                working.Expand(p);
            }
            // The clip window is the overlap of the polygon's bounds, the obstacle's display box
            // and the screen, so the polygon cannot spill past the obstacle's seen surface.
            working = pArea->mScreenBox.Clip(working);
            bKeep = working.IsSomewhere();
            if (bKeep)
            {
                working.ClipAttached(pArea->mPolygon, pArea->mClippedPolygon);
                bKeep = pArea->mClippedPolygon.Size() != 0;
            }
        }
        // A failure in one of the steps above ends up here. The area is not in the list yet and
        // has to be freed before moving on.
        if (!bKeep)
        {
            delete pArea;
            continue;
        }
        KWGeoBoundingBox2D box;
        for (uint32_t ul = 0; ul < pArea->mClippedPolygon.Size(); ++ul)
            box.Expand(pArea->mClippedPolygon.Get(ul));
        pArea->mScreenBox = box;
        pArea->mRelativeBox = box - screenMin;
        mlistAreas.InsertLast(pArea);
        mUnionBox.Expand(pArea->mScreenBox);
    }

    // Ascending layers; equal layers keep their order.
    const int32_t slAreas = mlistAreas.Size();
    // Neighbours are swapped only when strictly out of order. The ground, inserted first with
    // layer 0, therefore stays ahead of other areas on layer 0, and DisplayDebug then draws in
    // this order.
    for (bool bSwapped = true; bSwapped;)
    {
        bSwapped = false;
        for (int32_t sl = 0; sl + 1 < slAreas; ++sl)
            if (mlistAreas.Get(sl)->GetLayer() > mlistAreas.Get(sl + 1)->GetLayer())
            {
                mlistAreas.Swap(sl, sl + 1);
                bSwapped = true;
            }
    }
}

// A coarse test against the two edge lines through the eye, with no regard to distance. For each
// edge it picks the box corner lying furthest towards the inner side; if even that corner is
// outside, the whole box is. A box may pass without truly touching the field.
bool RZShadowPolygon::IsBoxInsideField(const KWGeoBoundingBox2D& box) const
{
    const KWGeoPoint2D& mn = box.GetTopLeft();
    const KWGeoPoint2D& mx = box.GetBottomRight();
    const KWGeoVector2D& e1 = mFirstEdge;
    KWGeoPoint2D c;
    if (e1.x <= 0.0f)
        c = e1.y <= 0.0f ? KWGeoPoint2D(mx.x, mn.y) : KWGeoPoint2D(mn.x, mn.y);
    else
        c = e1.y <= 0.0f ? KWGeoPoint2D(mx.x, mx.y) : KWGeoPoint2D(mn.x, mx.y);
    // For an edge (1, 0) with the eye at the origin, the bottom right corner is chosen. A box from
    // y = -30 to -10 gives Det = -10 and is rejected. Writing the test negated also rejects a NaN.
    if (!(Det(e1, c - mEye2D) >= 0.0f))
        return false;
    const KWGeoVector2D& e2 = mSecondEdge;
    if (e2.x <= 0.0f)
        c = e2.y <= 0.0f ? KWGeoPoint2D(mn.x, mx.y) : KWGeoPoint2D(mx.x, mx.y);
    else
        c = e2.y <= 0.0f ? KWGeoPoint2D(mn.x, mn.y) : KWGeoPoint2D(mx.x, mn.y);
    return Det(e2, c - mEye2D) <= 0.0f;
}

void RZShadowPolygon::GetObstacles()
{
    KWListUnique<RZSightObstacle*> obstacles;
    if (mpGrid != nullptr)
        mpGrid->GetObstacles(obstacles, 0, mFieldBox, RZSightObstacleType::kSight);
    const int32_t slCount = obstacles.Size();
    for (int32_t sl = 0; sl < slCount; ++sl)
    {
        RZSightObstacle* pObstacle = obstacles.Get(sl);
        if (!IsBoxInsideField(pObstacle->mBox))
            continue;
        auto* pVisible = new RZvisibleObstacle;
        pVisible->mpObstacle = pObstacle;
        const float fBottomAtEye = pObstacle->mBottomPlane.ComputeZ(mEye.x, mEye.y);
        const float fTopAtEye = pObstacle->mTopPlane.ComputeZ(mEye.x, mEye.y);
        // Either flag can be set on its own or together with the other: an obstacle reaching from
        // below the eye to above it is projected both ways. Looking up allows kHead extra, because
        // it works against the raised plane.
        pVisible->mbProjectDown =
            pObstacle->mbUnderConstruction || pObstacle->mBox3D.GetTopLeftFront().z < mEye.z || fBottomAtEye < mEye.z;
        pVisible->mbProjectUp = pObstacle->mBox3D.GetBottomRightBack().z + kHead > mEye.z || fTopAtEye + kHead > mEye.z;
        const int32_t n = pObstacle->mlistPoints.Size();
        if (n >= 3)
        {
            const RZObstaclePoint& pa = pObstacle->mlistPoints.Get(n - 2);
            const RZObstaclePoint& pb = pObstacle->mlistPoints.Get(n - 1);
            const RZObstaclePoint& pc = pObstacle->mlistPoints.Get(0);
            {
                // The last three outline points in cyclic order span the bottom face. Outlines may
                // wind either way, so the sign of N.z decides how s is read. With N pointing up, a
                // face at 0 and the eye at 50, s is negative and the eye is above.
                const KWGeoPoint3D A(pa.x, pa.y, pa.mfBottom), B(pb.x, pb.y, pb.mfBottom), C(pc.x, pc.y, pc.mfBottom);
                const KWGeoVector3D u = A - B, v = C - B;
                const KWGeoVector3D N = v ^ u;
                const float s = N * (B - mEye);
                pVisible->mbAboveBottom = N.z >= 0.0f ? s < 0.0f : s >= 0.0f;
            }
            {
                const KWGeoPoint3D A(pa.x, pa.y, pa.mfTop), B(pb.x, pb.y, pb.mfTop), C(pc.x, pc.y, pc.mfTop);
                const KWGeoVector3D u = A - B, v = C - B;
                // The cross product is taken the other way round than for the bottom, so M points
                // down where N points up, and the same sign test now answers whether the eye is
                // below the top.
                const KWGeoVector3D M = u ^ v;
                const float s = M * (B - mEye);
                pVisible->mbBelowTop = M.z <= 0.0f ? s < 0.0f : s >= 0.0f;
            }
        }
        // Overrides the geometric test: with the eye above the bottom, BuildBoundaries then takes
        // the single ring made for an obstacle seen from above.
        if (pObstacle->mbUnderConstruction)
            pVisible->mbBelowTop = false;
        mlistVisibleObstacles.InsertLast(pVisible);
    }
}

void RZShadowPolygon::BuildBoundaries()
{
    const int32_t slCount = mlistVisibleObstacles.Size();
    for (int32_t sl = 0; sl < slCount; ++sl)
        BuildBoundaries(*mlistVisibleObstacles[sl], mEye2D);
}

// Turns the outline into closed rings of vertex and level pairs, level 0 being the top and level 1
// the bottom. The rings hold only indices, so the heights are looked up later, once for each
// target plane. Fewer than two points give no ring.
void RZShadowPolygon::BuildBoundaries(RZvisibleObstacle& visible, const KWGeoPoint2D& eye)
{
    visible.mBoundaries.clear();
    const std::vector<RZObstaclePoint> points = PointsOf(*visible.mpObstacle);
    const uint32_t n = static_cast<uint32_t>(points.size());
    if (n < 2)
        return;
    auto P = [&points](uint32_t i) { return KWGeoPoint2D(points[i].x, points[i].y); };
    std::vector<float> D(n);  // edge i runs from P(i) to P(i + 1), the last one closes
    for (uint32_t i = 0; i < n; ++i)
    {
        const KWGeoPoint2D a = P(i), b = P((i + 1) % n);
        // The sign says on which side of the edge the eye lies. For the edge from (0, 0) to (10,
        // 0) and an eye at (5, -20), D = 10 * 20 - 0 = 200. An eye in line with the edge gives 0.
        D[i] = Det(b - a, b - eye);
    }
    auto entry = [](uint32_t i, uint8_t level) { return RZboundaryIndex{static_cast<uint16_t>(i), level}; };

    const bool bAbove = visible.mbAboveBottom, bBelow = visible.mbBelowTop;
    if (bAbove != bBelow)
    {
        // One ring over the whole outline; from below it is walked the other way round.
        const bool bFront = !bAbove;
        auto levelOf = [&](uint32_t i) -> uint8_t {
            const bool bTop = D[i] > 0.0f;
            return static_cast<uint8_t>(bFront ? (bTop ? 1 : 0) : (bTop ? 0 : 1));
        };
        RZboundaryRing ring;
        auto put = [&](const RZboundaryIndex& e) {
            if (bFront)
                ring.insert(ring.begin(), e);
            else
                ring.push_back(e);
        };
        // Starting from the closing edge lets a level change at vertex 0 be noticed too. Where the
        // level changes, the vertex is entered at both levels, which makes a vertical side. Four
        // edges with levels 0, 0, 1, 1 give 0 top, 1 top, 2 top, 2 bottom, 3 bottom, 0 bottom.
        uint8_t ubPrevious = levelOf(n - 1);
        for (uint32_t i = 0; i < n; ++i)
        {
            const uint8_t ubLevel = levelOf(i);
            if (ubLevel != ubPrevious)
                put(entry(i, ubLevel));
            put(entry((i + 1) % n, ubLevel));
            ubPrevious = ubLevel;
        }
        visible.mBoundaries.push_back(ring);
        return;
    }

    // Between (or outside) the two faces: one ring per run of facing edges.
    const bool bBetween = bAbove;
    auto inRun = [&](uint32_t i) { return bBetween ? D[i] < 0.0f : D[i] > 0.0f; };
    const uint8_t ubFirst = bBetween ? 0 : 1;  // the level walked from the last vertex back
    const uint8_t ubSecond = bBetween ? 1 : 0;
    // Walked the other way round than the run: the projection then closes
    // the shadow on the side away from the eye, whichever way the outline turns.
    auto ringOf = [&](uint32_t start, uint32_t count) {
        RZboundaryRing ring;
        for (uint32_t k = count + 1; k-- > 0;)
            ring.push_back(entry((start + k) % n, ubSecond));
        for (uint32_t k = 0; k <= count; ++k)
            ring.push_back(entry((start + k) % n, ubFirst));
        return ring;
    };
    uint32_t ulAll = 0;
    for (uint32_t i = 0; i < n; ++i)
        ulAll += inRun(i) ? 1 : 0;
    // Happens when no edge breaks the run, for example with the eye inside the outline. It needs
    // its own case: each edge would have a predecessor in the run, so the search below would find
    // no start and build nothing. Vertex 0 appears at both ends of the band.
    if (ulAll == n)
    {
        visible.mBoundaries.push_back(ringOf(0, n));
        return;
    }
    // Runs in walking order; a run through the closing edge carries on with edge 0.
    for (uint32_t i = 0; i < n; ++i)
    {
        // Only the first edge of a run gets past here. With edges 3 and 0 of four in a run, edge 0
        // is skipped because edge 3 precedes it, and edge 3 later starts a run of count 2 over
        // vertices 3, 0 and 1.
        if (!inRun(i) || (i > 0 && inRun(i - 1)) || (i == 0 && inRun(n - 1)))
            continue;
        uint32_t count = 0;
        // Ends because the case where the run covers the whole outline has already returned.
        while (inRun((i + count) % n))
            ++count;
        visible.mBoundaries.push_back(ringOf(i, count));
    }
}

// True once some point lies inside the first edge and some point, perhaps another one, lies inside
// the second. A ring that spans the field without a point in it is kept this way.
bool RZShadowPolygon::IsBoundaryInsideField(const RZvisibleObstacle& visible, const RZboundaryRing& ring) const
{
    bool bFirst = false, bSecond = false;
    for (const RZboundaryIndex& e : ring)
    {
        const RZObstaclePoint& p = visible.mpObstacle->mlistPoints.Get(e.muwIndex);
        const KWGeoVector2D v = KWGeoPoint2D(p.x, p.y) - mEye2D;
        bFirst = bFirst || Det(mFirstEdge, v) > 0.0f;
        bSecond = bSecond || Det(mSecondEdge, v) < 0.0f;
        if (bFirst && bSecond)
            return true;
    }
    return false;
}

// Drops whole rings and cuts none; the parts that stick out of the field stay in. A ring is moved
// out of the old list just before that list is replaced.
void RZShadowPolygon::ClipBoundaries()
{
    const int32_t slCount = mlistVisibleObstacles.Size();
    for (int32_t sl = 0; sl < slCount; ++sl)
    {
        RZvisibleObstacle& visible = *mlistVisibleObstacles[sl];
        std::vector<RZboundaryRing> kept;
        for (RZboundaryRing& ring : visible.mBoundaries)
            if (IsBoundaryInsideField(visible, ring))
                kept.push_back(std::move(ring));
        visible.mBoundaries = std::move(kept);
    }
}

bool RZShadowPolygon::IsUsefulForDown(const RZSightObstacle& o, const KWGeoPlane3D& plane)
{
    for (const RZObstaclePoint& p : PointsOf(o))
        if (p.mfBottom >= plane.ComputeZ(p.x, p.y))
            return true;
    return false;
}

// One corner is enough, since the plane may slope and its height is taken at that corner's own
// position. An empty outline is not useful.
bool RZShadowPolygon::IsUsefulForHeadDown(const RZSightObstacle& o, const KWGeoPlane3D& plane)
{
    for (const RZObstaclePoint& p : PointsOf(o))
        if (p.mfBottom >= plane.ComputeZ(p.x, p.y) + kHead)
            return true;
    return false;
}

// Compares tops with the raised plane: over a plane at 100, a top at 120 passes because it is
// below 140.
bool RZShadowPolygon::IsUsefulForUp(const RZSightObstacle& o, const KWGeoPlane3D& plane)
{
    for (const RZObstaclePoint& p : PointsOf(o))
        if (p.mfTop <= plane.ComputeZ(p.x, p.y) + kHead)
            return true;
    return false;
}

// Same test as for a sloped plane, with the ground lying at z = 0, so kHead alone is the limit.
bool RZShadowPolygon::IsUsefulForHeadGroundDown(const RZSightObstacle& o)
{
    for (const RZObstaclePoint& p : PointsOf(o))
        if (p.mfBottom >= kHead)
            return true;
    return false;
}

bool RZShadowPolygon::IsUsefulForHeadGroundUp(const RZSightObstacle& o)
{
    for (const RZObstaclePoint& p : PointsOf(o))
        if (p.mfTop <= kHead)
            return true;
    return false;
}

bool RZShadowPolygon::IsUsefulForGround(const RZSightObstacle& o)
{
    for (const RZObstaclePoint& p : PointsOf(o))
        if (p.mfBottom >= 0.0f)
            return true;
    return false;
}

// Rewrites the rings with z measured from the target height at each point, which is what
// ProjectPoint expects. Except for kGround, which copies everything, parts on the wrong side of
// the target are cut off. pPlane may be null only for the ground forms.
void RZShadowPolygon::SetRelativeHeight(RZvisibleObstacle& visible, RelativeHeight form, const KWGeoPlane3D* pPlane)
{
    struct Entry
    {
        float x, y, z, o, t;
        uint8_t ubLevel;
    };
    const bool bUp = form == RelativeHeight::kUp || form == RelativeHeight::kGroundHeadUp;
    auto target = [&](float x, float y) {
        switch (form)
        {
        case RelativeHeight::kGround:
            return 0.0f;
        case RelativeHeight::kDown:
            return pPlane->ComputeZ(x, y);
        case RelativeHeight::kDownHead:
        case RelativeHeight::kUp:
            return pPlane->ComputeZ(x, y) + kHead;
        default:
            return kHead;
        }
    };
    auto retained = [&](float z, float t) {
        switch (form)
        {
        case RelativeHeight::kUp:
            return z < t;
        case RelativeHeight::kGroundHeadUp:
            return z <= t;
        default:
            return z >= t;
        }
    };
    // Finds where the edge from P to C meets the target height. With P 30 above and C 10 below, s
    // = 30 / 40 = 0.75 of the way to C. It is called only when one end is retained and the other
    // is not, so the divisor is not zero. The result lies on the target, hence z = 0.
    auto cross = [](const Entry& P, const Entry& C, bool bOther) {
        const float fp = (bOther ? P.o : P.z) - P.t, fc = (bOther ? C.o : C.z) - C.t;
        const float s = fp / (fp - fc);
        return KWGeoPoint3D(P.x + s * (C.x - P.x), P.y + s * (C.y - P.y), 0.0f);
    };

    visible.mProjectedBoundaries.clear();
    const RZSightObstacle& o = *visible.mpObstacle;
    for (const RZboundaryRing& ring : visible.mBoundaries)
    {
        std::vector<Entry> entries;
        for (const RZboundaryIndex& e : ring)
        {
            const RZObstaclePoint& p = o.mlistPoints.Get(e.muwIndex);
            const float z = e.mubLevel == 0 ? p.mfTop : p.mfBottom;
            const float other = bUp ? p.mfTop : p.mfBottom;
            entries.push_back(Entry{p.x, p.y, z, other, target(p.x, p.y), e.mubLevel});
        }
        RZprojectedRing out;
        if (form == RelativeHeight::kGround)
        {
            for (const Entry& e : entries)
                out.push_back(KWGeoPoint3D(e.x, e.y, e.z - e.t));
            visible.mProjectedBoundaries.push_back(std::move(out));
            continue;
        }
        if (entries.empty())
        {
            visible.mProjectedBoundaries.push_back(std::move(out));
            continue;
        }
        const uint8_t ubOtherLevel = bUp ? 1 : 0;
        // The ring is closed, so the last entry precedes the first. Pointing into the vector is
        // fine because it no longer grows.
        const Entry* pP = &entries.back();
        for (const Entry& C : entries)
        {
            const Entry& P = *pP;
            const bool bC = retained(C.z, C.t), bP = retained(P.z, P.t);
            if (bC)
            {
                // A crossing is added only along one level. Where the level changes, both entries
                // share a vertex and the side is vertical, so there is no new x, y to find.
                if (!bP && P.ubLevel == C.ubLevel)
                    out.push_back(cross(P, C, false));
                out.push_back(KWGeoPoint3D(C.x, C.y, C.z - C.t));
            }
            else
            {
                if (bP && P.ubLevel == C.ubLevel)
                    out.push_back(cross(P, C, false));
                if (C.ubLevel == ubOtherLevel)
                {
                    const bool bSameLevel = P.ubLevel == C.ubLevel;
                    if (retained(C.o, C.t))
                    {
                        if (bSameLevel && !retained(P.o, P.t))
                            out.push_back(cross(P, C, true));
                        out.push_back(KWGeoPoint3D(C.x, C.y, 0.0f));
                    }
                    else if (bSameLevel && retained(P.o, P.t))
                        out.push_back(cross(P, C, true));
                }
            }
            pP = &C;
        }
        visible.mProjectedBoundaries.push_back(std::move(out));
    }
}

// Projects the visible obstacles onto one area, first onto its surface and then onto the plane
// kHead above it. mfEyeHeight, the eye's height over the current target, steers ProjectPoint and
// must match the heights written by SetRelativeHeight. The first failing projection stops the
// work.
bool RZShadowPolygon::ProjectObstacles(RZprojectionArea* pArea)
{
    mpCurrentArea = pArea;
    const KWGeoBoundingBox2D& rel = pArea->mRelativeBox;
    // Clamped before the cast because converting a float outside the int range is undefined; a
    // value that is not finite becomes 0.
    auto toInt = [](float f) { return std::isfinite(f) ? static_cast<int32_t>(std::fmax(-2.0e9f, std::fmin(2.0e9f, f))) : 0; };
    const KWGeoPlane3D* pPlane = pArea->mpObstacle != nullptr ? &pArea->mpObstacle->mTopPlane : nullptr;
    SetSliceBounds(toInt(rel.GetTopLeft().x), toInt(rel.GetBottomRight().x), toInt(rel.GetTopLeft().y),
                   toInt(rel.GetBottomRight().y), pPlane != nullptr ? 2 : 1);
    mfEyeHeight = pPlane != nullptr ? mEye.z - pPlane->ComputeZ(mEye.x, mEye.y) : mEye.z;

    const int32_t slCount = mlistVisibleObstacles.Size();
    if (mfEyeHeight <= 0.0f)
    {
        // The eye is at or under the surface, so only the raised plane is used, seen from below:
        // an eye 30 below the surface becomes -70. Nothing restores the value, as each call sets
        // it afresh.
        mfEyeHeight -= kHead;
        // The ground has no plane of its own: z = 0 serves for looking up at it.
        KWGeoPlane3D ground(KWGeoPoint3D(0, 0, 0), KWGeoPoint3D(1, 0, 0), KWGeoPoint3D(0, 1, 0));
        ground.InitializeAll();
        const KWGeoPlane3D& plane = pPlane != nullptr ? *pPlane : ground;
        for (int32_t sl = 0; sl < slCount; ++sl)
        {
            RZvisibleObstacle& v = *mlistVisibleObstacles[sl];
            if (v.mbProjectUp && IsUsefulForUp(*v.mpObstacle, plane))
            {
                SetRelativeHeight(v, RelativeHeight::kUp, &plane);
                if (!ProjectObstacleUp(v, &plane))
                    return false;
            }
        }
        return true;
    }
    for (int32_t sl = 0; sl < slCount; ++sl)
    {
        RZvisibleObstacle& v = *mlistVisibleObstacles[sl];
        // The obstacle whose top forms this area does not throw a shadow onto its own top.
        const bool bOwn = pArea->mpObstacle != nullptr && v.mpObstacle == pArea->mpObstacle;
        if (v.mbProjectDown && !bOwn)
        {
            SetRelativeHeight(v, pPlane != nullptr ? RelativeHeight::kDown : RelativeHeight::kGround, pPlane);
            if (!ProjectObstacleDown(v, pPlane, false))
                return false;
        }
        // Second pass, against the raised plane. An eye at 100 becomes 60 and still looks down; an
        // eye at 30 becomes -10 and looks up at it. The points of the first pass are measured from
        // the surface, so they are cleared. The height must be put back on every way out, or the
        // next obstacle would start from the wrong one.
        mfEyeHeight -= kHead;
        v.mProjectedBoundaries.clear();
        if (mfEyeHeight > 0.0f)
        {
            const bool bUseful = pPlane != nullptr ? IsUsefulForHeadDown(*v.mpObstacle, *pPlane)
                                                   : IsUsefulForHeadGroundDown(*v.mpObstacle);
            if (v.mbProjectDown && !bOwn && bUseful)
            {
                SetRelativeHeight(v, pPlane != nullptr ? RelativeHeight::kDownHead : RelativeHeight::kGroundHeadDown,
                                  pPlane);
                if (!ProjectObstacleDown(v, pPlane, true))
                {
                    mfEyeHeight += kHead;
                    return false;
                }
            }
        }
        else
        {
            const bool bUseful =
                pPlane != nullptr ? IsUsefulForUp(*v.mpObstacle, *pPlane) : IsUsefulForHeadGroundUp(*v.mpObstacle);
            if (v.mbProjectUp && !bOwn && bUseful)
            {
                SetRelativeHeight(v, pPlane != nullptr ? RelativeHeight::kUp : RelativeHeight::kGroundHeadUp, pPlane);
                if (!ProjectObstacleUp(v, pPlane))
                {
                    mfEyeHeight += kHead;
                    return false;
                }
            }
        }
        mfEyeHeight += kHead;
    }
    return true;
}

// Carries a point along the line from the eye onto the plane where z = 0. The result is 0 for a
// usable point, 1 for one too far off sideways, 2 for a point past the eye's height and 3 for one
// level with the eye. In case 3 out is left untouched.
int RZShadowPolygon::ProjectPoint(const KWGeoPoint3D& p, KWGeoPoint2D& out, bool bAllowBeyond, bool bDown) const
{
    const float h = p.z, e = mfEyeHeight;
    // Checked before the eye-level test, so a point already on the plane stays usable even when
    // the eye is within 0.5 of it.
    if (h == 0.0f)
    {
        out = KWGeoPoint2D(p.x, p.y);
        return 0;
    }
    if (std::fabs(h - e) < 0.5f)
        return 3;
    auto project = [&]() {
        // With e = 100 and h = 50, k = 2, so a point 60 away from the eye lands 120 away. Past the
        // eye's height k turns negative (h = 150 gives -2) and the result is mirrored through the
        // eye, which ProjectRing allows for when it picks directions.
        const float k = e / (e - h);
        out = KWGeoPoint2D(mEye.x + (p.x - mEye.x) * k, mEye.y + (p.y - mEye.y) * k);
    };
    const bool bOnPlaneSide = bDown ? h <= 0.0f : h >= 0.0f;
    const bool bBetween = bDown ? (h > 0.0f && h < e) : (h < 0.0f && h > e);
    const bool bBeyond = bDown ? h > e : h < e;
    if (bOnPlaneSide)
    {
        out = KWGeoPoint2D(p.x, p.y);
        return 0;
    }
    if (bBetween)
    {
        project();
        return std::fabs(out.x - mEye.x) > 10000.0f ? 1 : 0;
    }
    if (bBeyond)
    {
        if (bAllowBeyond)
            project();
        return 2;
    }
    out = KWGeoPoint2D(p.x, p.y);
    return 0;
}

// The slightest x part decides for left or right. Top and bottom remain for vertical directions,
// and a zero vector counts as top.
uint8_t RZShadowPolygon::InfiniteProjectionSide(const KWGeoVector2D& d)
{
    if (d.x > 0.0f)
        return RZprojectionSide::kRight;
    if (d.x < 0.0f)
        return RZprojectionSide::kLeft;
    return d.y > 0.0f ? RZprojectionSide::kBottom : RZprojectionSide::kTop;
}

// Goes by the larger component; equal components count as top or bottom.
uint8_t RZShadowPolygon::InfiniteProjectionSideDominant(const KWGeoVector2D& d)
{
    if (std::fabs(d.x) > std::fabs(d.y))
        return d.x > 0.0f ? RZprojectionSide::kRight : RZprojectionSide::kLeft;
    return d.y > 0.0f ? RZprojectionSide::kBottom : RZprojectionSide::kTop;
}

// Follows d from start to a point far outside the current area, and returns the side of the box it
// left by so that the gap can later be closed round the box. mpCurrentArea must be set.
uint8_t RZShadowPolygon::ProjectInfinitePoint(KWGeoPoint2D& out, const KWGeoPoint2D& start,
                                              const KWGeoVector2D& d) const
{
    const KWGeoBoundingBox2D& box = mpCurrentArea->mBox;
    uint8_t ubSide = InfiniteProjectionSide(d);
    if (ubSide == RZprojectionSide::kTop || ubSide == RZprojectionSide::kBottom)
    {
        const float y = ubSide == RZprojectionSide::kTop ? box.GetTopLeft().y - 100.0f : box.GetBottomRight().y + 100.0f;
        const float x = d.y != 0.0f ? start.x + (y - start.y) * d.x / d.y : start.x;
        out = KWGeoPoint2D(x, y);
        if (x > box.GetBottomRight().x + 1000.0f)
            ubSide = RZprojectionSide::kRight;
        else if (x < box.GetTopLeft().x - 1000.0f)
            ubSide = RZprojectionSide::kLeft;
        else
            return ubSide;
    }
    // Runs on to 10000 left or right of the eye. With the eye at x = 100, start (100, 100) and d =
    // (2, 1), the point is (10100, 5100).
    const float x = ubSide == RZprojectionSide::kRight ? mEye.x + 10000.0f : mEye.x - 10000.0f;
    const float y = d.x != 0.0f ? start.y + (x - start.x) * d.y / d.x : start.y;
    out = KWGeoPoint2D(x, y);
    return ubSide;
}

// Map y 500 at height 80 with the screen's top at 300 comes out as 120. Only here is the plane's
// height brought in; the projection itself works in flat map coordinates.
KWGeoPoint2D RZShadowPolygon::SetScreenCoords(const KWGeoPoint2D& p, const KWGeoPlane3D* pPlane) const
{
    const float z = pPlane != nullptr ? pPlane->ComputeZ(p.x, p.y) : 0.0f;
    return KWGeoPoint2D(p.x - mScreenBox.GetTopLeft().x, p.y - z - mScreenBox.GetTopLeft().y);
}

// Tests the outline before projection. That is enough because mBox holds both the eye and the
// area: whatever shades a point of the area stands on the line between the two, hence inside the
// box. An empty ring leaves the box unset and fails.
bool RZShadowPolygon::IsBoundaryInsideBox(const RZprojectedRing& ring) const
{
    KWGeoBoundingBox2D box;
    for (const KWGeoPoint3D& p : ring)
        box.Expand(KWGeoPoint2D(p.x, p.y));
    return box.IsSomewhere() && mpCurrentArea->mBox.IsIntersecting(box);
}

// Walks the ring, projects each point and emits screen edges. Where the shadow runs off to
// infinity it emits one edge out and one edge back in, and remembers the gap between them as a
// closure.
bool RZShadowPolygon::ProjectRing(const RZprojectedRing& ring, const KWGeoPlane3D* pPlane, bool bDown,
                                  bool bSecondary)
{
    const size_t n = ring.size();
    if (n == 0)
        return true;
    // Closing a shadow that runs off the area goes clockwise round the box,
    // which is right only for a ring that winds clockwise on the screen. Rings
    // wind either way (their bottoms or their tops may be the part that runs
    // off), so the closures wait until the ring's winding is known: the twice
    // signed area of the shadow, its ends joined straight.
    struct Closure
    {
        KWGeoPoint2D p, q;
        uint8_t ubSideP, ubSideQ;
    };
    std::vector<Closure> closures;
    // In double because far points lie about 10000 away, and products of such numbers exceed what
    // a float holds exactly. A positive sum means clockwise on the screen.
    double fArea = 0.0;
    auto edge = [&](const KWGeoPoint2D& a, const KWGeoPoint2D& b) {
        CreateIterator(a, b, bSecondary);
        fArea += static_cast<double>(a.x) * b.y - static_cast<double>(b.x) * a.y;
    };
    auto close = [&](const KWGeoPoint2D& p, uint8_t ubSideP, const KWGeoPoint2D& q, uint8_t ubSideQ) {
        closures.push_back({p, q, ubSideP, ubSideQ});
        fArea += static_cast<double>(p.x) * q.y - static_cast<double>(q.x) * p.y;
    };
    KWGeoPoint2D previous;
    // Both walks go forward through the ring and cover its n edges. Only the starting vertex
    // differs: the last one when looking down, the first one when looking up.
    const KWGeoPoint3D& first = bDown ? ring[n - 1] : ring[0];
    int slPrevious = ProjectPoint(first, previous, true, bDown);
    KWGeoPoint2D exitPoint, firstPoint;
    uint8_t ubExitSide = 0, ubFirstSide = 0;
    bool bExit = false, bFirst = false;
    for (size_t k = 0; k < n; ++k)
    {
        const KWGeoPoint3D& p = bDown ? ring[k] : ring[(k + 1) % n];
        // ProjectPoint writes nothing for a point level with the eye, so the last known position
        // has to stand in.
        KWGeoPoint2D current = previous;
        const int sl = ProjectPoint(p, current, true, bDown);
        if (slPrevious == 0 && sl == 0)
            edge(SetScreenCoords(previous, pPlane), SetScreenCoords(current, pPlane));
        else if (slPrevious == 0)
        {
            // Code 1 is a real, distant point, so the edge heads towards it. Code 2 is mirrored
            // through the eye, so the direction is reversed. Code 3 has no projection, and the
            // direction from the eye through the point is used. The way back in below applies the
            // same three cases.
            const KWGeoVector2D d = sl == 1   ? current - previous
                                    : sl == 2 ? previous - current
                                              : KWGeoPoint2D(p.x, p.y) - mEye2D;
            ubExitSide = ProjectInfinitePoint(exitPoint, previous, d);
            bExit = true;
            edge(SetScreenCoords(previous, pPlane), SetScreenCoords(exitPoint, pPlane));
        }
        else if (sl == 0)
        {
            const KWGeoVector2D d = slPrevious == 1   ? previous - current
                                    : slPrevious == 2 ? current - previous
                                                      : current - mEye2D;
            KWGeoPoint2D entry;
            uint8_t ubSide = ProjectInfinitePoint(entry, current, d);
            const KWGeoPoint2D entryScreen = SetScreenCoords(entry, pPlane);
            if (bExit)
            {
                close(SetScreenCoords(exitPoint, pPlane), ubExitSide, entryScreen, ubSide);
                bExit = false;
            }
            else if (!bFirst)
            {
                firstPoint = entry;
                ubFirstSide = ubSide;
                bFirst = true;
            }
            edge(entryScreen, SetScreenCoords(current, pPlane));
        }
        previous = current;
        slPrevious = sl;
    }
    // The walk ends on the vertex it started from, so an unusable end means an unusable start, and
    // the held entry is waiting for this exit.
    if (slPrevious != 0 && bExit && bFirst)
        close(SetScreenCoords(exitPoint, pPlane), ubExitSide, SetScreenCoords(firstPoint, pPlane), ubFirstSide);
    const KWGeoBoundingBox2D& rel = mpCurrentArea->mRelativeBox;
    for (Closure& c : closures)
    {
        CreateIteratorAroundBox(c.p, c.ubSideP, c.q, c.ubSideQ, bSecondary);
        // Anticlockwise: the other way round differs by one whole turn round the
        // box, which the counters see as one edge along its top, right to left.
        if (fArea < 0.0)
            CreateIterator(KWGeoPoint2D(rel.GetBottomRight().x, rel.GetTopLeft().y), rel.GetTopLeft(), bSecondary);
    }
    return true;
}

// bHead marks the edges as secondary, which keeps the raised plane's shadow apart from that of the
// surface.
bool RZShadowPolygon::ProjectObstacleDown(RZvisibleObstacle& visible, const KWGeoPlane3D* pPlane, bool bHead)
{
    for (const RZprojectedRing& ring : visible.mProjectedBoundaries)
        if (IsBoundaryInsideBox(ring) && !ProjectRing(ring, pPlane, true, bHead))
            return false;
    return true;
}

bool RZShadowPolygon::ProjectObstacleUp(RZvisibleObstacle& visible, const KWGeoPlane3D* pPlane)
{
    // Looking up is done only against the raised plane, so its edges are marked secondary
    // throughout.
    for (const RZprojectedRing& ring : visible.mProjectedBoundaries)
        if (IsBoundaryInsideBox(ring) && !ProjectRing(ring, pPlane, false, true))
            return false;
    return true;
}

// Stores for each visible obstacle the part of its outline whose bottom is at or above the plane,
// clipped edge by edge. Only the point list of the new obstacle is filled in.
void RZShadowPolygon::CutObstacles(const KWGeoPlane3D& plane, bool)
{
    const int32_t slCount = mlistVisibleObstacles.Size();
    for (int32_t sl = 0; sl < slCount; ++sl)
    {
        RZvisibleObstacle& visible = *mlistVisibleObstacles[sl];
        const std::vector<RZObstaclePoint> points = PointsOf(*visible.mpObstacle);
        auto* pCut = new RZSightObstacle;
        if (!points.empty())
        {
            const RZObstaclePoint* pP = &points.back();
            for (const RZObstaclePoint& C : points)
            {
                const RZObstaclePoint& P = *pP;
                const float hp = plane.ComputeZ(P.x, P.y), hc = plane.ComputeZ(C.x, C.y);
                const bool bP = P.mfBottom >= hp, bC = C.mfBottom >= hc;
                if (bP != bC)
                {
                    // Same interpolation as for the rings: 30 above and 10 below cross at 0.75.
                    // The divisor is not zero, since the two ends lie on different sides. Top and
                    // bottom both take the plane's height at the crossing.
                    const float s = (P.mfBottom - hp) / ((P.mfBottom - hp) - (C.mfBottom - hc));
                    RZObstaclePoint x;
                    x.x = P.x + s * (C.x - P.x);
                    x.y = P.y + s * (C.y - P.y);
                    x.mfBottom = x.mfTop = plane.ComputeZ(x.x, x.y);
                    pCut->mlistPoints.InsertLast(x);
                }
                if (bC)
                {
                    RZObstaclePoint kept = C;
                    if (kept.mfTop < hc)
                        kept.mfTop = hc;
                    pCut->mlistPoints.InsertLast(kept);
                }
                pP = &C;
            }
        }
        // The cut from an earlier call is owned here and would leak if simply overwritten. A null
        // pointer afterwards means that nothing of the outline was left.
        delete visible.mpCutObstacle;
        visible.mpCutObstacle = nullptr;
        if (pCut->mlistPoints.Size() == 0)
            delete pCut;
        else
            visible.mpCutObstacle = pCut;
    }
}
