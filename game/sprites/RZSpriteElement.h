// Port: what the sprites ask of a world element (RZElement and its kinds)
// beyond what the level already asks: whether it takes part in the world,
// the repulsive objects it carries and, for humans, the door-blocking flag
// and the carrier, and its display order. The elements' base class derives
// from it; its position part is the sprite's own RZPositionInterface.
#pragma once

#include "KWGeoPolygon2D.h"
#include "KWList.h"
#include "RZLevelElement.h"
#include "RZLevelMobile.h"
#include "RZPositionInterface.h"

class RZRepulsiveLine;
class RZRepulsivePoint;

class RZSpriteElement : public virtual RZLevelElement
{
public:
    RZPositionInterface* GetPositionInterface() override = 0;
    virtual bool IsActive() const = 0;
    // Appends the repulsive objects the element carries, as seen by the actor.
    virtual void GetRepulsiveObjects(KWList<RZRepulsivePoint*>& points, KWList<RZRepulsiveLine*>& lines,
                                     RZSpriteElement* pActor) = 0;
    // A human standing in a door so that it must not be repelled (false for others).
    virtual bool IsBlockingDoor() const = 0;
    // The human carrying this one, or null.
    virtual RZSpriteElement* GetCarrier() const = 0;
    // Its place in the playfield's display order, which a sprite drawn
    // against it takes just before or after.
    virtual float GetDisplayOrder() const { return 0.0f; }
    // The light level its sprite is drawn at, which debris stuck to it takes;
    // the frames' plain level by default.
    virtual float GetIllumination() const { return 0.5f; }

    // Type word bits 0-1: 0 an actor, 3 an object.
    bool IsActor() const { return (GetType() & 0x3) == 0; }
    bool IsObject() const { return (GetType() & 0x3) == 3; }
};

// Port: what the sprites ask of moving scenery (RZElementMobile) beyond the
// level's questions: the outline that a walking actor must not sweep into.
class RZSpriteMobile : public RZLevelMobile
{
public:
    virtual const KWGeoPolygon2DArray& GetOutline() const = 0;
};
