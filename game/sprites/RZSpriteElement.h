// What a sprite asks of the element it is drawn against: its place in the
// playfield's display order.
#pragma once

class RZSpriteElement
{
public:
    virtual ~RZSpriteElement() = default;
    virtual float GetDisplayOrder() const { return 0.0f; }
};
