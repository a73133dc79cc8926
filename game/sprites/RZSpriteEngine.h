// What the sprites ask of the world engine: the colour that shadow pixels
// are re-keyed to, the world's element array and element references in
// saves. The world engine installs itself here when it is built; until then
// the answers are the empty world's: the bank's own shadow marker (so nothing
// is re-keyed), no elements, and references saved as none.
#pragma once

#include <cstdint>

#include "KWList.h"

class KWFile;
class RZSpriteElement;

class RZSpriteEngine
{
public:
    virtual ~RZSpriteEngine() = default;
    virtual uint16_t GetShadowColor() const = 0;
    // The array of all elements of the world, in order.
    virtual const KWList<RZSpriteElement*>& GetElements() const { return mlistNoElements; }
    // An element reference as its u32 creation id (all ones for none).
    virtual bool SerializeElementPointer(KWFile& file, RZSpriteElement*& pElement);

    static RZSpriteEngine* mpEngine;

    // The installed engine's shadow colour, or 31 with no engine.
    static uint16_t ShadowColor() { return mpEngine != nullptr ? mpEngine->GetShadowColor() : 31; }
    static const KWList<RZSpriteElement*>& Elements()
    {
        return mpEngine != nullptr ? mpEngine->GetElements() : mlistNoElements;
    }
    // Through the installed engine; with none, the reference keeps its width and reads as none.
    static bool SerializeElement(KWFile& file, RZSpriteElement*& pElement);

private:
    static const KWList<RZSpriteElement*> mlistNoElements;
};
