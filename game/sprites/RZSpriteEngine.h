// What the sprites ask of the world engine: the shadow colour and level,
// the freeze flag, the tick counter, the background surface and the saved
// form of element references. The world engine installs itself in mpEngine
// when it is built; until then Get() answers the empty world: shadow colour
// 31 (the bank's own marker, so nothing is re-keyed), level 40, not frozen, no
// slow motion, tick 0, surface 0, and element references saved as none.
#pragma once

#include <cstdint>

class KWFile;
class RZSpriteElement;

class RZSpriteEngine
{
public:
    virtual ~RZSpriteEngine() = default;
    virtual uint16_t GetShadowColor() const { return 31; }
    virtual uint16_t GetShadowLevel() const { return 40; }
    // The world's freeze flag: while it is set sprites hold their frames.
    virtual bool IsFrozen() const { return false; }
    // While set, characters keep slow-motion ghosts.
    virtual bool IsSlowMotion() const { return false; }
    virtual uint32_t GetTick() const { return 0; }
    virtual uint32_t GetBackgroundSurface() const { return 0; }
    // An element reference as its u32 creation id (all ones for none).
    virtual bool SerializeElementPointer(KWFile& file, RZSpriteElement*& rpElement);

    static RZSpriteEngine& Get() { return mpEngine != nullptr ? *mpEngine : mEmptyWorld; }
    static RZSpriteEngine* mpEngine;

    static uint16_t ShadowColor() { return Get().GetShadowColor(); }

private:
    static RZSpriteEngine mEmptyWorld;
};
