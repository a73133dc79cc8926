// Port: what the level geometry asks of moving scenery (RZElementMobile of
// the elements). Its walls, corners and obstacles are not registered in the
// grid's cells: the mobile gathering queries scan the world's list of these.
#pragma once

#include <cstdint>

#include "KWGeoBoundingBox2D.h"
#include "KWList.h"
#include "RZLevelElement.h"

class RZRepulsiveLine;
class RZRepulsivePoint;
class RZSightObstacle;

class RZLevelMobile : public virtual RZLevelElement
{
public:
    // Its sprite's layer.
    virtual uint16_t GetLayer() const = 0;
    // Covers all its carried geometry.
    virtual const KWGeoBoundingBox2D& GetBoundingBox() const = 0;
    virtual const KWList<RZSightObstacle*>& GetSightObstacles() const = 0;
    virtual const KWList<RZRepulsiveLine*>& GetRepulsiveLines() const = 0;
    virtual const KWList<RZRepulsivePoint*>& GetRepulsivePoints() const = 0;
};
