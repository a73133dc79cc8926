// What the sprites ask of the world engine: the colour that shadow pixels
// are re-keyed to and the level of shadow blits, the freeze and slow-motion
// flags, the tick counter, the background surface, the world's element
// array and element references in saves. The world engine installs itself
// here when it is built; until then the answers are the empty world's: the
// bank's own shadow marker (so nothing is re-keyed), level 40, neither
// frozen nor in slow motion, tick 0, surface 0, no elements, and references
// saved as none.
#pragma once

#include <cstdint>

#include "KWList.h"

class IDisplayable;
class KWFile;
class RZSpriteElement;

class RZSpriteEngine
{
public:
    virtual ~RZSpriteEngine() = default;
    virtual uint16_t GetShadowColor() const = 0;
    virtual uint16_t GetShadowLevel() const { return 40; }
    // The world's freeze flag: while it is set sprites hold their frames.
    virtual bool IsFrozen() const { return false; }
    // While set, characters keep slow-motion ghosts.
    virtual bool IsSlowMotion() const { return false; }
    virtual uint32_t GetTick() const { return 0; }
    virtual uint32_t GetBackgroundSurface() const { return 0; }
    // The array of all elements of the world, in order.
    virtual const KWList<RZSpriteElement*>& GetElements() const { return mlistNoElements; }
    // An element reference as its u32 creation id (all ones for none).
    virtual bool SerializeElementPointer(KWFile& file, RZSpriteElement*& pElement);
    // Into and out of the world's sorted display list; the empty world has none.
    virtual void AddDisplayable(IDisplayable*) {}
    virtual void RemoveDisplayable(IDisplayable*) {}

    static RZSpriteEngine* mpEngine;

    // The installed engine's shadow colour, or 31 with no engine.
    static uint16_t ShadowColor() { return mpEngine != nullptr ? mpEngine->GetShadowColor() : 31; }
    static uint16_t ShadowLevel() { return mpEngine != nullptr ? mpEngine->GetShadowLevel() : 40; }
    static bool Frozen() { return mpEngine != nullptr && mpEngine->IsFrozen(); }
    static bool SlowMotion() { return mpEngine != nullptr && mpEngine->IsSlowMotion(); }
    static uint32_t Tick() { return mpEngine != nullptr ? mpEngine->GetTick() : 0; }
    static uint32_t BackgroundSurface() { return mpEngine != nullptr ? mpEngine->GetBackgroundSurface() : 0; }
    static const KWList<RZSpriteElement*>& Elements()
    {
        return mpEngine != nullptr ? mpEngine->GetElements() : mlistNoElements;
    }
    // Through the installed engine; with none, the reference keeps its width and reads as none.
    static bool SerializeElement(KWFile& file, RZSpriteElement*& pElement);

private:
    static const KWList<RZSpriteElement*> mlistNoElements;
};
