// Displays of the shadow polygon's intermediate state, for inspecting how a
// view field was built. Nothing in the game calls them.
#include <cmath>

#include "KWDrawManager.h"
#include "RZLevelDrawManager.h"
#include "RZShadowPolygon.h"
#include "RZSightObstacle.h"

namespace
{
// Equal to -1 / (0.35 x 0.35), so R² + kEllipsoid x h² reaches zero just where h reaches 0.35 R,
// the limit tested in DisplaySphere.
constexpr float kEllipsoid = -8.163265f;
}

void RZShadowPolygon::DrawLineClipped(const KWGeoPoint2D& a, const KWGeoPoint2D& b, uint16_t uwColor)
{
    if (mpDrawManager == nullptr)
        return;
    const float fWidth = mpDrawManager->GetWidth(mulDestinationSurface);
    const float fHeight = mpDrawManager->GetHeight(mulDestinationSurface);
    // The last pixel is one less than the size: a width of 640 gives columns 0 to 639.
    const KWGeoBoundingBox2D surface(0.0f, 0.0f, fWidth - 1.0f, fHeight - 1.0f);
    // The test only drops lines that miss the surface altogether. A line that crosses the border
    // is passed on with its end points unchanged.
    if (surface.IsIntersecting(KWGeoSegment2D(a, b)))
        mpDrawManager->DrawLine(0, a, b, uwColor);
}

void RZShadowPolygon::DrawOutline(const KWGeoBoundingBox2D& box, uint16_t uwColor)
{
    const KWGeoPoint2D& mn = box.GetTopLeft();
    const KWGeoPoint2D& mx = box.GetBottomRight();
    DrawLineClipped(mn, KWGeoPoint2D(mx.x, mn.y), uwColor);
    DrawLineClipped(KWGeoPoint2D(mx.x, mn.y), mx, uwColor);
    DrawLineClipped(mx, KWGeoPoint2D(mn.x, mx.y), uwColor);
    DrawLineClipped(KWGeoPoint2D(mn.x, mx.y), mn, uwColor);
}

void RZShadowPolygon::DisplaySphere()
{
    if (mpDrawManager == nullptr)
        return;
    KWDrawViewport viewport;
    // Once this succeeds the viewport has to be given back, so nothing below returns before the
    // release at the end.
    if (!mpDrawManager->GetSurfaceViewport(0, viewport, 0))
        return;
    const float R = mfRadius;
    // Horizontal slices through the view volume, every 10 units from 500 below the eye to 500
    // above it.
    for (int32_t k = -50; k <= 50; ++k)
    {
        const float h = 10.0f * static_cast<float>(k);
        // Keeps the value under the square root positive. With R = 400 the limit is 140, and the
        // slice at h = 100 gets the radius 279.
        if (std::fabs(h) < 0.35f * R)
        {
            const uint16_t uwRadius = static_cast<uint16_t>(static_cast<int32_t>(std::sqrt(R * R + kEllipsoid * h * h)));
            // A slice h above the eye is drawn h further up, as height is subtracted from y. The
            // slice at the eye's own level has its own colour.
            RZLevelDrawManager::Get().DrawEllipse(viewport, KWGeoPoint2D(mEye.x, mEye.y - mEye.z - h), uwRadius,
                                                  k == 0 ? 0xFA00 : 0);
        }
    }
    // One more slice, at height zero. It is |mEye.z| away from the eye's level and exists only if
    // the volume reaches that far.
    if (std::fabs(mEye.z) < 0.35f * R)
    {
        const uint16_t uwRadius =
            static_cast<uint16_t>(static_cast<int32_t>(std::sqrt(R * R + kEllipsoid * mEye.z * mEye.z)));
        RZLevelDrawManager::Get().DrawEllipse(viewport, mEye2D, uwRadius, 0xFFFF);
    }
    mpDrawManager->ReleaseSurfaceViewport(viewport);
}

void RZShadowPolygon::DisplayBoxesScreen()
{
    if (mpDrawManager == nullptr)
        return;
    // Subtracted from map coordinates throughout this function to get positions on the surface.
    const KWGeoVector2D screenMin(mScreenBox.GetTopLeft().x, mScreenBox.GetTopLeft().y);
    const KWGeoBoundingBox2D field = mScreenBox.Clip(mFieldBox);
    if (field.IsSomewhere())
        DrawOutline(field - screenMin, 0x0FF0);
    const int32_t slCount = mlistAreas.Size();
    for (int32_t sl = 0; sl < slCount; ++sl)
    {
        const RZprojectionArea& area = *mlistAreas.Get(sl);
        const KWGeoBoundingBox2D screen = area.mScreenBox - screenMin;
        DrawOutline(screen, 0xF000);
        const KWGeoPoint2D& corner = screen.GetTopLeft();
        // Converting a negative float to an unsigned integer is undefined in C++, so a corner left
        // of or above the surface is printed at 0. The number is the area's position in the list.
        mpDrawManager->Print(static_cast<uint16_t>(corner.x > 0 ? corner.x : 0),
                             static_cast<uint16_t>(corner.y > 0 ? corner.y : 0), "%d", static_cast<int>(sl));
        const uint32_t n = area.mClippedPolygon.Size();
        // The modulo joins the last vertex to the first. An empty polygon never enters the loop,
        // so there is no division by zero.
        for (uint32_t ul = 0; ul < n; ++ul)
            DrawLineClipped(area.mClippedPolygon.Get(ul) - screenMin, area.mClippedPolygon.Get((ul + 1) % n) - screenMin,
                            0xFFFF);
        const KWGeoBoundingBox2D box = mScreenBox.Clip(area.mBox);
        if (box.IsSomewhere())
            DrawOutline(box - screenMin, 0xFFFF);
    }
}

void RZShadowPolygon::DisplayBoundaries()
{
    const KWGeoPoint2D& mn = mScreenBox.GetTopLeft();
    // Without a current area that has an obstacle there is no plane to measure from, and the
    // projected rings are skipped.
    const KWGeoPlane3D* pPlane =
        mpCurrentArea != nullptr && mpCurrentArea->mpObstacle != nullptr ? &mpCurrentArea->mpObstacle->mTopPlane : nullptr;
    const int32_t slCount = mlistVisibleObstacles.Size();
    for (int32_t sl = 0; sl < slCount; ++sl)
    {
        const RZvisibleObstacle& visible = *mlistVisibleObstacles.Get(sl);
        for (const RZboundaryRing& ring : visible.mBoundaries)
        {
            auto at = [&](const RZboundaryIndex& e) {
                const RZObstaclePoint& p = visible.mpObstacle->mlistPoints.Get(e.muwIndex);
                // Level 0 selects the top of the obstacle point, other values the bottom. A point
                // (120, 300) with top 40 and a screen corner at (100, 200) is drawn at (20, 60).
                const float z = e.mubLevel == 0 ? p.mfTop : p.mfBottom;
                return KWGeoPoint2D(p.x - mn.x, p.y - z - mn.y);
            };
            for (size_t k = 0; k < ring.size(); ++k)
                DrawLineClipped(at(ring[k]), at(ring[(k + 1) % ring.size()]), 0xFFFF);
        }
        if (pPlane == nullptr)
            continue;
        for (const RZprojectedRing& ring : visible.mProjectedBoundaries)
        {
            auto at = [&](const KWGeoPoint3D& p) {
                // The ring's z is a height above the plane, so the plane's own height is
                // subtracted as well: y 300, z 10, plane 25 and corner 200 give row 65.
                return KWGeoPoint2D(p.x - mn.x, p.y - p.z - pPlane->ComputeZ(p.x, p.y) - mn.y);
            };
            for (size_t k = 0; k < ring.size(); ++k)
                DrawLineClipped(at(ring[k]), at(ring[(k + 1) % ring.size()]), 0xFFFF);
        }
    }
}

void RZShadowPolygon::DisplayIterators(uint16_t)
{
    for (const RZdrawIterator* pEdge : mIterators)
        DrawLineClipped(KWGeoPoint2D(static_cast<float>(pEdge->mslStartColumn), static_cast<float>(pEdge->mslStartRow)),
                        KWGeoPoint2D(static_cast<float>(pEdge->mslEndColumn), static_cast<float>(pEdge->mslEndRow)),
                        pEdge->mubDirection == 0 ? 0x001F : 0x07E0);
    // The counters' steps: one line per unit between the start value and the running value.
    int32_t v = mswCounterA, p = mslFirstColumn;
    // The level at which no steps are drawn: 2 over an area with an obstacle, otherwise 1.
    const int32_t s = mpCurrentArea != nullptr && mpCurrentArea->mpObstacle != nullptr ? 2 : 1;
    // Captures v and p by reference, so each call uses their current values for the span from p to
    // e. With s = 2, v = 4 draws at 4 and 6 rows above the top row, and v = 0 at the top row and 2
    // rows below it.
    auto steps = [&](int32_t e) {
        const float fe = static_cast<float>(e), fp = static_cast<float>(p);
        if (v <= s)
            for (int32_t i = v; i < s; ++i)
                DrawLineClipped(KWGeoPoint2D(fe, static_cast<float>(mslTopRow + 2 * i)),
                                KWGeoPoint2D(fp, static_cast<float>(mslTopRow + 2 * i)), 0xFFFF);
        else
            for (int32_t i = s; i < v; ++i)
                DrawLineClipped(KWGeoPoint2D(fe, static_cast<float>(mslTopRow - 2 * i)),
                                KWGeoPoint2D(fp, static_cast<float>(mslTopRow - 2 * i)), 0xFFFF);
    };
    int32_t e = p;
    for (const RZdrawEvent* pEvent : mEvents)
    {
        if (pEvent->mslKind != RZdrawEventKind::kCounter)
            continue;
        e = pEvent->mslColumn;
        // The span up to this event is drawn with the old count; only then does the count change
        // and the start move here. The other order would show each change one span too early.
        steps(e);
        v += pEvent->mslAction == RZdrawEventKind::kEnd ? -1 : 1;
        p = e;
    }
    steps(e);
}

void RZShadowPolygon::DisplayStencilBuffer(const KWGeoBoundingBox2D& box)
{
    if (mpDrawManager == nullptr || mpStencil == nullptr)
        return;
    KWDrawViewport viewport;
    if (!mpDrawManager->GetSurfaceViewport(mulDestinationSurface, viewport, 0))
        return;
    // The conversions need a box without negative coordinates. The right and bottom edges are
    // exclusive.
    const uint16_t x0 = static_cast<uint16_t>(box.GetTopLeft().x), x1 = static_cast<uint16_t>(box.GetBottomRight().x);
    const uint16_t y0 = static_cast<uint16_t>(box.GetTopLeft().y), y1 = static_cast<uint16_t>(box.GetBottomRight().y);
    // Each axis is bounded by the box, the stencil and the viewport, since the stencil and the
    // surface may differ in size.
    for (uint16_t y = y0; y < y1 && y < mulStencilHeight && y < viewport.muwHeight; ++y)
        for (uint16_t x = x0; x < x1 && x < mulStencilWidth && x < viewport.muwWidth; ++x)
        {
            const uint8_t v = mpStencil[static_cast<size_t>(y) * mulStencilWidth + x];
            // Entries of 0xFF leave the pixel alone. Others become the inverse of ten times their
            // value: 0 gives 0xFFFF and 3 gives 0xFFE1. The pitch counts bytes, so it is halved to
            // step in 16-bit pixels.
            if (v != 0xFF)
                viewport.mpuwPixels[static_cast<size_t>(y) * (viewport.mulPitch / 2) + x] =
                    static_cast<uint16_t>(~static_cast<uint16_t>(v * 10));
        }
    mpDrawManager->ReleaseSurfaceViewport(viewport);
}

void RZShadowPolygon::DisplayCutObstacles()
{
    const int32_t slCount = mlistVisibleObstacles.Size();
    for (int32_t sl = 0; sl < slCount; ++sl)
    {
        const RZSightObstacle* pCut = mlistVisibleObstacles.Get(sl)->mpCutObstacle;
        // Drawn with the screen box as the view; visible obstacles without a cut version are
        // passed over.
        if (pCut != nullptr)
            pCut->Display(mpDrawManager, 0, mScreenBox, 0xFFFF);
    }
}

// The first argument is ignored, and the column is drawn in one fixed colour from slFirst to
// slLast.
void RZShadowPolygon::DrawVerticalLineOpaque(uint16_t, int32_t slColumn, int32_t slFirst, int32_t slLast)
{
    if (mpDrawManager != nullptr)
        mpDrawManager->DrawLine(0, KWGeoPoint2D(static_cast<float>(slColumn), static_cast<float>(slFirst)),
                                KWGeoPoint2D(static_cast<float>(slColumn), static_cast<float>(slLast)), 0x0AA0);
}
