// The zones that describe the ground under the elements: material zones
// (the ground's material), light zones (one light in 3D with a linear
// fall-off) and their boundary lines.
#pragma once

#include <cstdint>

#include "KWGeo3D.h"
#include "RZLine.h"
#include "RZSector.h"

class RZSectorMaterial : public RZSector
{
public:
    RZSectorMaterial() : RZSector(RZSectorType::kMaterial | RZSectorType::kBoundaryLines) {}

    // Inside: the zone's material; outside: the material of the sight
    // obstacle the element stands on, or the grid's default material.
    void Cross(RZLevelElement* pElement) override;
    void CreateBoundaryLines(KWList<RZLine*>& lines) override;

    uint32_t mulMaterial = 0;  // 0 to 9
};

class RZLineMaterial : public RZLine
{
public:
    RZLineMaterial() { mType = RZLineType::kMaterial | RZLineType::kCrossing; }
    void Create(const KWGeoPoint2D& first, const KWGeoPoint2D& second, RZSectorMaterial* pSector)
    {
        RZLine::Create(first, second, pSector);
    }
};

class RZSectorLight : public RZSector
{
public:
    RZSectorLight() : RZSector(RZSectorType::kLight) {}

    // The polygon, the light position (3 f32), i16 brightness (x 0.05),
    // u16 n and n pairs of u16 walkable-area index and an unused u16; the
    // zone and its lines are registered on every layer of those areas.
    void InitializeFromProtoStream(KWFile& file, RZFastFindGrid* pGrid, bool bClamp) override;
    // (1 - d / r) x b + the default, clamped to 0..1, inside the reach r; the default beyond.
    float ComputeIllumination(const KWGeoPoint2D& point) const;
    float ComputeIllumination(const KWGeoPoint3D& point) const;
    void Cross(RZLevelElement* pElement) override;
    void CreateBoundaryLines(KWList<RZLine*>& lines) override;
    // The outline, then a 4-unit marker at the light's map position.
    void Display(KWDrawManager* pDraw, uint32_t ulSurface, const KWGeoBoundingBox2D& view, uint16_t uwColor) override;

    float mfBrightness = 0.0f;
    float mfRadius = 0.0f;
    KWGeoVector3D mLightPosition{0.0f, 0.0f, 0.0f};
    KWGeoPoint2D mMapPosition;

    // The brightness of every point out of the lights' reach.
    static float mfDefaultBrightness;

private:
    float Illumination(float fDistance) const;
};

class RZLineLight : public RZLine
{
public:
    RZLineLight() { mType = RZLineType::kLight | RZLineType::kCrossing; }
};
