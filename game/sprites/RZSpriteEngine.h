// What the sprite bank asks of the world engine: the colour that shadow
// pixels are re-keyed to. The world engine installs itself here when it is
// built; until then the answer is the bank's own shadow marker, so nothing
// is re-keyed.
#pragma once

#include <cstdint>

class RZSpriteEngine
{
public:
    virtual ~RZSpriteEngine() = default;
    virtual uint16_t GetShadowColor() const = 0;

    static RZSpriteEngine* mpEngine;

    // The installed engine's shadow colour, or 31 with no engine.
    static uint16_t ShadowColor() { return mpEngine != nullptr ? mpEngine->GetShadowColor() : 31; }
};
