/*
 * Implements two ground zones, one that gives an element its material and one that gives it a
 * light. In both, Cross asks whether the element is inside now instead of being told which way it
 * went. A light is read from a stream, takes its reach from its own outline and is put, with its
 * boundary lines, on the layers of the areas its record names. The two public illumination queries
 * share one fall-off and differ only in how they measure the distance.
 */
#include "RZSectorMaterial.h"

#include <cmath>

#include "KWDrawManager.h"
#include "KWFile.h"
#include "RZFastFindGrid.h"
#include "RZLevelElement.h"
#include "RZLevelPositionInterface.h"
#include "RZSectorEdges.h"
#include "RZSectorMotion.h"
#include "RZSightObstacle.h"

float RZSectorLight::mfDefaultBrightness = 0.5f;

// ---- Material zone ------------------------------------------------------------

void RZSectorMaterial::Cross(RZLevelElement* pElement)
{
    RZLevelPositionInterface* pPosition = pElement != nullptr ? pElement->GetPositionInterface() : nullptr;
    if (pPosition == nullptr)
        return;
    if (IsInside(pElement))
        pPosition->SetMaterial(mulMaterial);
    else if (const RZSightObstacle* pObstacle = pPosition->GetObstacle())
        pPosition->SetMaterial(pObstacle->mulSurfaceMaterial);
    else
    {
        const RZFastFindGrid* pGrid = RZFastFindGrid::mpFastFindGrid;
        pPosition->SetMaterial(pGrid != nullptr ? pGrid->GetDefaultMaterial() : 0);
    }
}

void RZSectorMaterial::CreateBoundaryLines(KWList<RZLine*>& lines)
{
    RZCreateEdgeLines(*this, lines, [this](const KWGeoPoint2D& a, const KWGeoPoint2D& b) {
        RZLineMaterial* pLine = new RZLineMaterial;
        pLine->Create(a, b, this);
        return static_cast<RZLine*>(pLine);
    });
}

// ---- Light zone ---------------------------------------------------------------

void RZSectorLight::InitializeFromProtoStream(KWFile& file, RZFastFindGrid* pGrid, bool bClamp)
{
    RZSector::InitializeFromProtoStream(file, pGrid, bClamp);
    float fX = 0.0f, fY = 0.0f, fZ = 0.0f;
    file.SerializeValue(fX);
    file.SerializeValue(fY);
    file.SerializeValue(fZ);
    mLightPosition = KWGeoVector3D(fX, fY, fZ);
    // Height is drawn upwards on the map, so z is subtracted from y: a light at (100, 200, 50) has
    // its map position at (100, 150).
    mMapPosition = KWGeoPoint2D(fX, fY - fZ);
    int16_t swBrightness = 0;
    file.SerializeValue(swBrightness);
    // The stored value is signed: 10 gives 0.5, and -10 gives -0.5, a zone darker than the
    // default.
    mfBrightness = static_cast<float>(swBrightness) * 0.05f;
    uint16_t uwAreas = 0;
    file.SerializeValue(uwAreas);
    RZFastFindGrid* pMap = RZFastFindGrid::mpFastFindGrid;
    KWArray<uint16_t> layers;
    for (uint32_t ul = 0; ul < uwAreas; ++ul)
    {
        uint16_t uwArea = kuwNoIndex, uwUnused = 0;
        file.SerializeValue(uwArea);
        // Read only to move the stream on to the next pair.
        file.SerializeValue(uwUnused);
        const RZSector* pArea = pMap->LookUpSector(uwArea, RZSectorType::kWalkable | RZSectorType::kMotionMap,
                                                   "Light zone record");
        // Several areas can share a layer; without the search the zone and its lines would be
        // registered there more than once.
        if (pArea != nullptr && layers.Find(pArea->muwLayer, true) < 0)
            layers.InsertLast(pArea->muwLayer);
    }
    // The reach is the map distance to the farthest vertex, so the light has faded out completely
    // by that vertex.
    mfRadius = 0.0f;
    for (uint32_t ul = 0; ul < Size(); ++ul)
    {
        const float fDistance = KWGeoVector2D(Get(ul) - mMapPosition).Norm(1.0f);
        if (fDistance > mfRadius)
            mfRadius = fDistance;
    }
    // Tested before the boundary lines are allocated, so none are left without a layer to go to.
    if (layers.Size() == 0)
    {
        // Lights nothing: registered nowhere, but the grid still frees it.
        pMap->KeepUnregisteredSector(this);
        return;
    }
    KWList<RZLine*> lines;
    CreateBoundaryLines(lines);
    for (int32_t slLayer = 0; slLayer < layers.Size(); ++slLayer)
    {
        pMap->AddSector(this, layers[slLayer], true);
        pMap->AddLines(lines, layers[slLayer], true);
    }
}

float RZSectorLight::Illumination(float fDistance) const
{
    // A radius of 0 always ends here, which keeps the division below from dividing by zero. The
    // negated test also sends a NaN distance to the default.
    if (!(fDistance < mfRadius))
        return mfDefaultBrightness;
    // With radius 200, brightness 0.4 and default 0.5, a point at distance 50 gets 0.75 x 0.4 +
    // 0.5 = 0.8.
    const float fLevel = (1.0f - fDistance / mfRadius) * mfBrightness + mfDefaultBrightness;
    return fLevel < 0.0f ? 0.0f : (fLevel > 1.0f ? 1.0f : fLevel);
}

float RZSectorLight::ComputeIllumination(const KWGeoPoint2D& point) const
{
    return Illumination(KWGeoVector2D(point - mMapPosition).Norm(1.0f));
}

float RZSectorLight::ComputeIllumination(const KWGeoPoint3D& point) const
{
    // Height counts here, although the reach was measured on the map.
    const float fDX = point.x - mLightPosition.x, fDY = point.y - mLightPosition.y, fDZ = point.z - mLightPosition.z;
    return Illumination(std::sqrt(fDX * fDX + fDY * fDY + fDZ * fDZ));
}

void RZSectorLight::Cross(RZLevelElement* pElement)
{
    if (pElement == nullptr)
        return;
    if (IsInside(pElement))
        pElement->AddLight(this);
    else
        pElement->DeleteLight(this);
}

void RZSectorLight::CreateBoundaryLines(KWList<RZLine*>& lines)
{
    RZCreateEdgeLines(*this, lines, [this](const KWGeoPoint2D& a, const KWGeoPoint2D& b) {
        RZLineLight* pLine = new RZLineLight;
        pLine->Create(a, b, this);
        return static_cast<RZLine*>(pLine);
    });
}

void RZSectorLight::Display(KWDrawManager* pDraw, uint32_t ulSurface, const KWGeoBoundingBox2D& view, uint16_t uwColor)
{
    RZSector::Display(pDraw, ulSurface, view, uwColor);
    const KWGeoBoundingBox2D marker(mMapPosition - KWGeoVector2D(2.0f, 2.0f), mMapPosition + KWGeoVector2D(2.0f, 2.0f));
    if (!view.IsIntersecting(marker))
        return;
    // Clipped in map coordinates first, then moved to the view's corner: a light at (110, 60) in a
    // view starting at (100, 50) fills 8 to 12 on both axes.
    const KWGeoBoundingBox2D box = view.Clip(marker) - KWGeoVector2D(view.GetTopLeft());
    pDraw->Fill(0, &box, uwColor, 0);
}
