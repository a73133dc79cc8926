// Port: what a patch asks of its scenery element (RZElementFX of the
// elements) and of the sprite that draws it. The elements install a factory
// in mpFactory; until then no scenery element can be made, so a patch
// record cannot be read.
#pragma once

#include <cstdint>

class KWFile;
class RZPatch;
class RZSector;

// An animation number of a sprite; patches ask numbers below 600 and use 600 for none.
using RZanimation = uint32_t;

class RZLevelElementFX
{
public:
    virtual ~RZLevelElementFX() = default;

    // Its own proto-stream record, which names the sector it stands in.
    virtual void InitializeFromProtoStream(KWFile& file) = 0;
    virtual bool Serialize(KWFile& file) = 0;
    virtual void InitializeBackgroundRestoration() = 0;
    virtual void RestoreBackground() = 0;
    // Paints the current frame into the level's background picture.
    virtual void BlitToMap() = 0;
    virtual void SetVisible(bool bVisible) = 0;
    virtual void SetOwnerPatch(RZPatch* pPatch) = 0;
    // The sector named in its record.
    virtual RZSector* GetSector() const = 0;

    // The sprite's part.
    virtual bool HasAnimation(RZanimation animation) const = 0;
    // Starts the animation row keeping the direction, at frame 0 or at its last frame.
    virtual void ForceAnimation(RZanimation animation, bool bLastFrame) = 0;
    virtual void GetCurrentSprite(uint32_t& ulRow, uint32_t& ulFrame) const = 0;
    virtual void SetCurrentSprite(uint32_t ulRow, uint32_t ulFrame) = 0;
};

class RZLevelElementFXFactory
{
public:
    virtual ~RZLevelElementFXFactory() = default;
    // RZElementFX(unsigned long); null while the elements are not installed.
    virtual RZLevelElementFX* CreateElementFX(uint32_t /*ulType*/) { return nullptr; }

    static RZLevelElementFXFactory& Get() { return mpFactory != nullptr ? *mpFactory : mNone; }
    static RZLevelElementFXFactory* mpFactory;

private:
    static RZLevelElementFXFactory mNone;
};
