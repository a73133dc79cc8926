// A player profile's display switches: effects, element detail and a third
// switch, and the screen resolution. Elements copy the detail switch.
#pragma once

#include "KWGeoVector2D.h"

struct RZGraphicConfig
{
    bool mbEffects = true;
    bool mbElementDetail = true;
    bool mbThirdOption = true;
    KWGeoVector2D mResolution{800.0f, 600.0f};
};
