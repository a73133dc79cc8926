// One step of a command that an actor plays tick by tick: an animation
// code with an optional target point, target element and two parameter
// words. The id, from one class-wide counter, is how the actor notices that
// it has moved on to a new order.
#pragma once

#include <cstdint>

#include "KWGeoPoint2D.h"
#include "RZSpriteOrder.h"

class KWFile;
class RZElement;
class RZSequenceElement;

class RZOrder : public RZSpriteOrder
{
public:
    RZOrder();
    // A copy is a new order for the actor: it takes a fresh id.
    RZOrder(const RZOrder& other);
    RZOrder& operator=(const RZOrder&) = delete;
    ~RZOrder() override = default;

    // What a sprite's perform operations read.
    uint32_t GetAnimation() const override { return mulAnimation; }
    void SetAnimation(uint32_t ulAnimation) override { mulAnimation = ulAnimation; }
    KWGeoPoint2D GetPoint() const override { return mPoint; }
    uint32_t GetParameterA() const override { return mulParameterA; }
    uint32_t GetParameterB() const override { return mulParameterB; }
    RZSpriteElement* GetElement() const override;
    uint32_t GetID() const override { return mulID; }
    RZSpriteSequenceElement* GetSequenceElement() const override;
    RZSpriteOrder* CreateCopy() const override { return new RZOrder(*this); }

    void NewID() { mulID = mulNextID++; }
    // One order; loading registers it with the sequence manager first.
    bool Serialize(KWFile& file, RZSequenceElement* pOwner);
    // The id counter, in a section of its own.
    static bool SerializeStaticStuff(KWFile& file);

    uint32_t mulAnimation = 600;  // the default code, which no execution plays
    KWGeoPoint2D mPoint;          // (0, 0): played in place
    // Often the bits of a float (a speed, a height): copied and saved as
    // bits, never converted.
    uint32_t mulParameterA = 0;
    uint32_t mulParameterB = 0;
    RZElement* mpElement = nullptr;
    bool mbActionDone = false;
    uint32_t mulID;
    RZSequenceElement* mpSequenceElement = nullptr;

    static uint32_t mulNextID;
};
