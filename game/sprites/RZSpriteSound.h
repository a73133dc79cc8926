// Port: what the debris asks of the sound engine (RZSound): an effect played
// at a map point for a ground material. The sound engine installs itself in
// mpSound; until then no sound plays.
#pragma once

#include <cstdint>

#include "KWGeoPoint2D.h"
#include "RZLevelTypes.h"

class RZSpriteSound
{
public:
    virtual ~RZSpriteSound() = default;
    virtual void PlayFx(uint32_t ulSound, const KWGeoPoint2D& point, RZmaterial material) = 0;

    static void Play(uint32_t ulSound, const KWGeoPoint2D& point, RZmaterial material)
    {
        if (mpSound != nullptr)
            mpSound->PlayFx(ulSound, point, material);
    }
    static RZSpriteSound* mpSound;
};
