// What lies under an element: the ground's material, water and holes, the
// height plane seen at a screen point, and the light level of a spot.
#include <algorithm>

#include "RZFastFindGrid.h"
#include "RZSector.h"
#include "RZSectorMaterial.h"
#include "RZSightObstacle.h"

namespace
{
inline constexpr uint32_t kulWater = 5;
inline constexpr uint32_t kulHole = 8;
inline constexpr uint32_t kulNeither = 10;

// The box first: it rejects most zones for the price of four comparisons.
bool Holds(const RZSector* pSector, const KWGeoPoint2D& p)
{
    return pSector->mBoundingBox.IsInside(p) && pSector->IsInside(p);
}

bool IsWaterOrHole(uint32_t ulMaterial) { return ulMaterial == kulWater || ulMaterial == kulHole; }

// Calls f on every active zone of the cell whose type holds the filter, in
// registration order, until f answers true; answers whether it did.
template <typename F>
bool FirstSector(const RZgridCell* pCell, RZtypeSector filter, F f)
{
    if (pCell == nullptr)
        return false;
    for (uint32_t ul = 0; ul < pCell->mSectors.mulCount; ++ul)
    {
        RZSector* pSector = pCell->mSectors.mpItems[ul];
        if (pSector->Matches(filter) && f(pSector))
            return true;
    }
    return false;
}
}  // namespace

const RZgridCell* RZFastFindGrid::CellAt(uint16_t uwLayer, const KWGeoPoint2D& p) const
{
    if (!IsQueryable(uwLayer))
        return nullptr;
    // Truncation toward zero: -0.5 still lies in the first column.
    if (!(p.x > -1.0f) || !(p.y > -1.0f) || !(p.x < static_cast<float>(mulColumns * 64u)) ||
        !(p.y < static_cast<float>(mulRows * 64u)))
        return nullptr;
    return &mpCells[GetCellIndex(uwLayer, static_cast<uint32_t>(p.y) >> 6, static_cast<uint32_t>(p.x) >> 6)];
}

uint32_t RZFastFindGrid::FindMaterial(RZSectorMaterial*& pSector, RZSightObstacle* pObstacle, const KWGeoPoint2D& p) const
{
    if (pObstacle != nullptr)
    {
        for (int32_t sl = 0; sl < pObstacle->mlistMaterials.Size(); ++sl)
        {
            RZSectorMaterial* pZone = pObstacle->mlistMaterials.Get(sl);
            if (Holds(pZone, p))
            {
                pSector = pZone;
                return pZone->mulMaterial;
            }
        }
        return pObstacle->mulSurfaceMaterial;
    }
    pSector = nullptr;
    FirstSector(CellAt(0, p), RZSectorType::kMaterial, [&](RZSector* pZone) {
        if (!Holds(pZone, p))
            return false;
        pSector = static_cast<RZSectorMaterial*>(pZone);
        return true;
    });
    return pSector != nullptr ? pSector->mulMaterial : mulDefaultMaterial;
}

uint32_t RZFastFindGrid::FindWaterOrHole(RZSectorMaterial*& pSector, RZSightObstacle* pObstacle,
                                         const KWGeoPoint2D& p) const
{
    pSector = nullptr;
    if (pObstacle == nullptr)
    {
        FirstSector(CellAt(0, p), RZSectorType::kMaterial, [&](RZSector* pZone) {
            RZSectorMaterial* pMaterial = static_cast<RZSectorMaterial*>(pZone);
            if (!IsWaterOrHole(pMaterial->mulMaterial) || !Holds(pZone, p))
                return false;
            pSector = pMaterial;
            return true;
        });
        return pSector != nullptr ? pSector->mulMaterial : kulNeither;
    }
    const bool bWater = pObstacle->mulSurfaceMaterial == kulWater;
    for (int32_t sl = 0; sl < pObstacle->mlistMaterials.Size(); ++sl)
    {
        RZSectorMaterial* pZone = pObstacle->mlistMaterials.Get(sl);
        if ((bWater || IsWaterOrHole(pZone->mulMaterial)) && Holds(pZone, p))
        {
            pSector = pZone;
            // Any zone on a water obstacle is an island.
            return bWater ? kulNeither : pZone->mulMaterial;
        }
    }
    return bWater ? kulWater : kulNeither;
}

const KWGeoPlane3D* RZFastFindGrid::GetPlane(KWGeoPoint2D& p, float& fHeight) const
{
    const KWGeoPlane3D* pBest = nullptr;
    // The line of sight through the screen point is (x, y + h, h); the plane
    // it meets highest is the one in front.
    float fBest = 0.0f;
    FirstSector(CellAt(0, p), RZSectorType::kPlane, [&](RZSector* pZone) {
        const RZSightObstacle* pObstacle = static_cast<RZSectorPlane*>(pZone)->mpObstacle;
        if (pObstacle == nullptr || !Holds(pZone, p))
            return false;
        const KWGeoPlane3D& plane = pObstacle->mTopPlane;
        const float fH = (plane.GetA() * p.x + plane.GetB() * p.y + plane.GetC()) / (1.0f - plane.GetB());
        // The first plane is taken whatever its height, so that a single
        // plane is answered with its height too.
        if (pBest == nullptr || fH > fBest)
        {
            fBest = fH;
            pBest = &plane;
        }
        return false;
    });
    fHeight = pBest != nullptr ? fBest : 0.0f;
    return pBest;
}

bool RZFastFindGrid::IsInShadowSector(const KWGeoPoint2D& p, uint16_t uwLayer) const
{
    return FirstSector(CellAt(uwLayer, p), RZSectorType::kLight,
                       [&](RZSector* pZone) { return pZone->IsInside(p); });
}

float RZFastFindGrid::ComputeIllumination(const KWGeoPoint2D& p, uint16_t uwLayer) const
{
    bool bAny = false;
    float fMax = 0.0f, fMin = 0.0f;
    FirstSector(CellAt(uwLayer, p), RZSectorType::kLight, [&](RZSector* pZone) {
        if (!pZone->IsInside(p))
            return false;
        const float fLevel = static_cast<RZSectorLight*>(pZone)->ComputeIllumination(p);
        fMax = bAny ? std::max(fMax, fLevel) : fLevel;
        fMin = bAny ? std::min(fMin, fLevel) : fLevel;
        bAny = true;
        return false;
    });
    if (!bAny)
        return RZSectorLight::mfDefaultBrightness;
    return fMax > 0.0f ? fMax : fMin;
}

float RZFastFindGrid::ComputeIllumination(const KWGeoPoint3D& p) const
{
    KWGeoPoint3D impact;
    RZSightObstacle* pObstacle = nullptr;
    if (IsReachableImpactFall(KWGeoPoint3D(p.x, p.y, p.z + 0.1f), 0.0f, impact, pObstacle,
                              RZSightObstacleType::kProjectionArea))
        return RZSectorLight::mfDefaultBrightness;
    return ComputeIllumination(KWGeoPoint2D(impact.x, impact.y - impact.z),
                               pObstacle != nullptr ? pObstacle->muwLayer : 0);
}
