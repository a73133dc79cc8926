// A small level for the shadow polygon: a grid with prisms standing in an
// actor's view, and the polygon set up over a background surface.
#pragma once

#include <random>

#include "KWDrawManager.h"
#include "LevelGridSupport.h"
#include "RZShadowPolygon.h"
#include "RZSightObstacle.h"

namespace shadow_test
{
// A box prism of the type over the rectangle, bottom 0 and flat top.
inline RZSightObstacle* Prism(RZsightObstacleType type, float fL, float fT, float fW, float fH, float fTop)
{
    auto* p = new RZSightObstacle(type);
    for (const KWGeoPoint2D& v :
         {KWGeoPoint2D(fL, fT), KWGeoPoint2D(fL + fW, fT), KWGeoPoint2D(fL + fW, fT + fH), KWGeoPoint2D(fL, fT + fH)})
    {
        p->mPolygon.AddLast(v);
        p->mBox.Expand(v);
        p->mlistPoints.InsertLast(RZObstaclePoint{v.x, v.y, fTop, 0.0f});
        p->mBox3D.Expand(KWGeoPoint3D(v, 0.0f));
        p->mBox3D.Expand(KWGeoPoint3D(v, fTop));
    }
    p->mDisplayBox = KWGeoBoundingBox2D(fL, fT - fTop, fL + fW, fT + fH);
    p->SetTopPlane(KWGeoPoint3D(0, 0, fTop), KWGeoPoint3D(10, 0, fTop), KWGeoPoint3D(0, 10, fTop));
    p->SetBottomPlane(KWGeoPoint3D(0, 0, 0), KWGeoPoint3D(10, 0, 0), KWGeoPoint3D(0, 10, 0));
    return p;
}

// A 10 x 8 cell level (640 x 512 map units) with walls of the given count
// scattered in front of an eye at (60, 250), looking along +x.
inline void BuildLevel(RZFastFindGrid& grid, int iWalls, uint32_t ulSeed)
{
    level_test::StartLevel(grid, 10, 8, 1);
    std::mt19937 rng(ulSeed);
    std::uniform_real_distribution<float> x(120.0f, 560.0f), y(120.0f, 400.0f), size(6.0f, 30.0f), top(20.0f, 90.0f);
    for (int i = 0; i < iWalls; ++i)
        grid.AddObstacle(Prism(RZSightObstacleType::kSight, x(rng), y(rng), size(rng), size(rng), top(rng)), 0, true);
    grid.Finalize();
}

inline RZviewParameters View(uint16_t uwRadius, float fHalfAngle)
{
    RZviewParameters view;
    view.mubCone = 0;
    view.mfHalfAngle = fHalfAngle;
    view.mDirection = KWGeoVector2D(1.0f, 0.0f);
    view.muwRadius = uwRadius;
    return view;
}

// Random background pixels, never 0.
inline void FillSurface(KWDrawManager& manager, uint32_t ulID, uint32_t ulSeed)
{
    std::mt19937 rng(ulSeed);
    KWDrawViewport v;
    if (!manager.GetSurfaceViewport(ulID, v, 0))
        return;
    for (int32_t y = 0; y < v.muwHeight; ++y)
        for (int32_t x = 0; x < v.muwWidth; ++x)
            v.mpuwPixels[y * (v.mulPitch / 2) + x] = static_cast<uint16_t>(rng() | 1);
    manager.ReleaseSurfaceViewport(v);
}

inline std::vector<uint16_t> ReadSurface(KWDrawManager& manager, uint32_t ulID)
{
    std::vector<uint16_t> pixels;
    KWDrawViewport v;
    if (!manager.GetSurfaceViewport(ulID, v, 0))
        return pixels;
    for (int32_t y = 0; y < v.muwHeight; ++y)
        for (int32_t x = 0; x < v.muwWidth; ++x)
            pixels.push_back(v.mpuwPixels[y * (v.mulPitch / 2) + x]);
    manager.ReleaseSurfaceViewport(v);
    return pixels;
}
}  // namespace shadow_test
