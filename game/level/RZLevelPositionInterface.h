// Port: what the level geometry asks of a sprite's position part
// (RZPositionInterface of the sprites). The sprites' class derives from it;
// the level holds positions only through this interface.
#pragma once

#include <cstdint>

#include "KWGeoBoundingBox2D.h"
#include "KWGeoPoint2D.h"
#include "KWGeoVector2D.h"
#include "RZLevelElement.h"

class RZLocation;
class RZSector;
class RZSightObstacle;


class RZLevelPositionInterface
{
public:
    virtual ~RZLevelPositionInterface() = default;

    virtual const KWGeoPoint2D& GetPositionMap() const = 0;
    // Sets the map position and marks the other positions out of date.
    virtual void SetPositionMap(const KWGeoPoint2D& position) = 0;
    virtual uint16_t GetLayer() const = 0;
    // The walkable area the element stands in, or null.
    virtual RZSector* GetSector() const = 0;
    virtual void GetLocation(RZLocation& location) const = 0;
    // Relative to the position.
    virtual KWGeoBoundingBox2D GetMoveBox(RZposture posture) const = 0;
    // The sight obstacle the element stands on (its projection area), or null.
    virtual RZSightObstacle* GetObstacle() const = 0;
    // Makes the obstacle the one the element stands on and takes its ground material.
    virtual void SetObstacleAndMaterial(RZSightObstacle* pObstacle) = 0;
    // The unit direction of the element's motion.
    virtual KWGeoVector2D GetDirection() const = 0;
    virtual void ComputePositionAll() = 0;
    // The current ground material (footsteps, impacts).
    virtual uint32_t GetMaterial() const { return 0; }
    virtual void SetMaterial(uint32_t) {}
};
