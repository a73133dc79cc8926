// An element with nothing of its own to draw, click or load: the operations
// every concrete element must give, doing nothing. Tests, benchmarks and fuzz
// targets derive their stand-ins from it.
#pragma once

#include "RZElement.h"

namespace tw_test
{
template <class Base>
class InertElement : public Base
{
public:
    using Base::Base;
    void Render(uint32_t, const KWGeoBoundingBox2D&, const KWGeoVector2D&, uint32_t) override {}
    bool IsFocusable(RZfocus, const KWGeoPoint2D&, RZElementActorPC*) const override { return false; }
    void MouseFocus(RZfocus, RZElementActorPC*) override {}
    void MouseClicked(RZfocus, const KWGeoPoint2D&, uint16_t, RZElementActorPC*) override {}
    bool Hourglass() override { return true; }
    void InitializeFromProtoStream(KWFile&) override {}
};
}  // namespace tw_test
