// Port: what a sprite's perform operations ask of the order they play
// (RZOrder): its animation, target point, two parameter words, target
// element, id and sequence element, and a copy of it. The elements' order
// class derives from it.
#pragma once

#include <cstdint>

#include "KWGeoPoint2D.h"

class RZSpriteElement;
class RZSpriteSequenceElement;

class RZSpriteOrder
{
public:
    virtual ~RZSpriteOrder() = default;
    virtual uint32_t GetAnimation() const = 0;
    virtual void SetAnimation(uint32_t ulAnimation) = 0;
    // (0, 0): played in place.
    virtual KWGeoPoint2D GetPoint() const = 0;
    // The words as stored: the motion reads A's bits as a float.
    virtual uint32_t GetParameterA() const = 0;
    virtual uint32_t GetParameterB() const = 0;
    virtual RZSpriteElement* GetElement() const = 0;
    virtual uint32_t GetID() const = 0;
    // The sequence element owning the order, or null.
    virtual RZSpriteSequenceElement* GetSequenceElement() const = 0;
    // A copy with a new id (the copy constructor), owned by the caller.
    virtual RZSpriteOrder* CreateCopy() const = 0;
};
