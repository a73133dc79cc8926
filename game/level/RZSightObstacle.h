// The level's 3D volume: a vertical prism over a map polygon with a bottom
// and a top height at every vertex. Prisms stop sight and shots; a prism of
// the projection-area kind is a height plane actors stand on.
#pragma once

#include <cstdint>

#include "KWGeo3D.h"
#include "KWGeoBoundingBox2D.h"
#include "KWGeoPolygon2D.h"
#include "KWList.h"
#include "RZSector.h"

class RZSectorMaterial;
class RZLevelElement;

using RZsightObstacleType = uint32_t;

namespace RZSightObstacleType
{
inline constexpr RZsightObstacleType kProjectiles = 0x1;
inline constexpr RZsightObstacleType kSight = 0x2;
inline constexpr RZsightObstacleType kProjectionArea = 0x4;
inline constexpr RZsightObstacleType k2DTo3D = 0x8;
inline constexpr RZsightObstacleType kViewField = 0x20;
}  // namespace RZSightObstacleType

// The 2D outline of a projection area's height plane.
class RZSectorPlane : public RZSector
{
public:
    RZSectorPlane() : RZSector(RZSectorType::kPlane) {}
};

// One vertex of the prism.
struct RZObstaclePoint
{
    float x = 0.0f;
    float y = 0.0f;
    float mfTop = 0.0f;
    float mfBottom = 0.0f;
    bool operator==(const RZObstaclePoint& o) const
    {
        return x == o.x && y == o.y && mfTop == o.mfTop && mfBottom == o.mfBottom;
    }
};

class RZSightObstacle
{
public:
    RZSightObstacle() : RZSightObstacle(RZSightObstacleType::kProjectiles | RZSightObstacleType::kSight) {}
    explicit RZSightObstacle(RZsightObstacleType type);
    RZSightObstacle(const RZSightObstacle&) = delete;
    RZSightObstacle& operator=(const RZSightObstacle&) = delete;
    ~RZSightObstacle() {}

    bool Matches(RZsightObstacleType filter) const { return mbActive && (mType & filter) == filter; }

    RZsightObstacleType mType;
    uint32_t mulId;
    bool mbActive = true;
    KWGeoBoundingBox3D mBox3D;
    KWGeoBoundingBox2D mBox;         // footprint on the map
    KWGeoBoundingBox2D mDisplayBox;  // extent on screen
    KWList<RZObstaclePoint> mlistPoints;
    KWGeoPolygon2DArray mPolygon;
    KWGeoPlane3D mTopPlane;
    KWGeoPlane3D mBottomPlane;
    bool mbOnGround = true;
    uint16_t muwLayer = kuwNoIndex;
    uint16_t muwMotionArea = kuwNoIndex;
    uint32_t mulSurfaceMaterial = 0;
    KWList<RZSectorMaterial*> mlistMaterials;  // not owned
    RZSectorPlane* mpSectorPlane = nullptr;    // not owned
    // The last NPC whose view radius against this obstacle was cached, within one tick.
    const RZLevelElement* mpLastViewer = nullptr;
    float mfLastViewRadius = 0.0f;
    uint32_t mulTimeViewed = 0;
    uint16_t muwViewFieldCounter = 0;
};
