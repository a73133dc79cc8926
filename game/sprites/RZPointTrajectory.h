// One point of a ballistic path: where the flight is after the given number
// of ticks from the previous point. Saved raw (24 bytes) with the position.
#pragma once

#include <cstdint>

#include "KWGeo3D.h"

class KWFile;

struct RZPointTrajectory
{
    static constexpr uint32_t kulImpactCode = 10;
    static constexpr int32_t kslSavedSize = 24;

    KWGeoVector3D mPosition{0.0f, 0.0f, 0.0f};
    uint32_t mulTicks = 0;
    bool mbImpact = false;
    uint32_t mulCode = 0;

    // x, y, z, ticks, the impact byte and three zero bytes, the code; the
    // three bytes are ignored when read.
    bool Serialize(KWFile& file);
};
