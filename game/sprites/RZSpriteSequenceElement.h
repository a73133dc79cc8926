// Port: what a sprite's motion asks of the sequence element its order
// belongs to (RZSequenceElement and RZSequenceElementMovement): its kind,
// its movement flags, its owner and its order list, which a goal-tested
// walk extends or cuts short.
#pragma once

#include <cstdint>

class RZSpriteElement;
class RZSpriteOrder;

class RZSpriteSequenceElement
{
public:
    // The class byte; 4 is a movement element.
    static constexpr uint32_t kulMovementKind = 4;
    // The movement flag that corrects the goal test by the view's ratio.
    static constexpr uint32_t kulGoalTestCorrected = 0x400;

    virtual ~RZSpriteSequenceElement() = default;
    virtual uint32_t GetKind() const = 0;
    // The movement flag word; 0 for elements other than movements.
    virtual uint32_t GetMovementFlags() const = 0;
    virtual RZSpriteElement* GetOwner() const = 0;
    virtual uint32_t GetOrderCount() const = 0;
    virtual RZSpriteOrder* GetOrder(uint32_t ulIndex) const = 0;
    // Takes the order, which must come from CreateCopy of one of the list's.
    virtual void InsertOrder(RZSpriteOrder* pOrder, uint32_t ulIndex) = 0;
    // Deletes every order but the first.
    virtual void DeleteOrdersAfterFirst() = 0;
};
