// Walls and corners that bend a walking actor's step: each has a force zone
// between an inner and an outer distance. The anti-collision step asks
// IsDeviating for a tentative position and lets ComputeDeviation bend the
// step: the result keeps the step's length, slides along the wall or around
// the corner the way the actor was going, and approaches the obstacle only
// as far as the zone allows. Both run for every nearby wall of every walking
// actor on every tick: they allocate nothing.
#pragma once

#include <cstdint>

#include "KWGeoVector2D.h"
#include "RZLine.h"
#include "RZPoint.h"

class RZSectorMotion;

class RZRepulsiveLine : public RZLine
{
public:
    RZRepulsiveLine() { mType = RZLineType::kObstacle | RZLineType::kRepulsive; }

    // The side bit and the active flag come from the sector; a wall passes no crossings.
    void Create(const KWGeoPoint2D& first, const KWGeoPoint2D& second, float fInner, float fWidth,
                RZSectorMotion* pSector);
    void SetForce(float fInner, float fWidth);
    // Unit direction first to second, and the normal into the free side.
    void InitializeNormal();
    // fDistance receives the signed distance of the position from the line.
    bool IsDeviating(const KWGeoPoint2D& position, float& fDistance) const;
    // (out step, current direction, position P, tentative position (unused),
    // step length a, IsDeviating's distance b, actor radius c).
    bool ComputeDeviation(KWGeoVector2D& result, const KWGeoVector2D& direction, const KWGeoPoint2D& position,
                          const KWGeoPoint2D& tentative, float fStep, float fDistance, float fRadius) const;
    // The line, then a tick of length 4 along the normal from its midpoint.
    void Display(KWDrawManager* pDraw, KWGeoBoundingBox2D view, uint16_t uwColor) override;

    float mfOuterDistance = 0.0f;
    float mfInnerDistance = 0.0f;
    float mfRampSlope = 0.0f;
    float mfRampOffset = 0.0f;
    KWGeoVector2D mvNormal;
    KWGeoVector2D mvDirection;
    RZSectorMotion* mpSectorMotion = nullptr;  // not owned
};

class RZRepulsivePoint : public RZPoint
{
public:
    RZRepulsivePoint();
    // A copy keeps the id.
    RZRepulsivePoint(const RZRepulsivePoint&) = default;
    RZRepulsivePoint& operator=(const RZRepulsivePoint&) = default;

    // Sets the centre (layer and sector stay), the force and the motion sector.
    void Create(const KWGeoPoint2D& position, float fInner, float fWidth, RZSectorMotion* pSector);
    void SetForce(float fInner, float fWidth);
    // The point then repels only positions in the field from first to second.
    void SetActionField(const KWGeoVector2D& first, const KWGeoVector2D& second);
    bool IsDeviating(const KWGeoPoint2D& position, float& fDistance) const;
    bool ComputeDeviation(KWGeoVector2D& result, const KWGeoVector2D& direction, const KWGeoPoint2D& position,
                          const KWGeoPoint2D& tentative, float fStep, float fDistance, float fRadius) const;
    // 48 bytes: x, y, wide flag, both field directions, outer radius, slope,
    // offset, inner radius, id, the three repel flags. Layer, sector, type and
    // motion sector are not saved.
    bool Serialize(KWFile& file) override;

    KWGeoVector2D mvFieldFirst;
    KWGeoVector2D mvFieldSecond;
    float mfOuterRadius = 0.0f;
    float mfRampSlope = 0.0f;
    float mfRampOffset = 0.0f;
    float mfInnerRadius = 0.0f;
    bool mbWideField = false;
    bool mbRepelsPlayers = true;
    bool mbRepelsSoldiers = true;
    bool mbRepelsCivilians = true;
    uint32_t mulId;
    RZSectorMotion* mpSectorMotion = nullptr;  // not owned
};
