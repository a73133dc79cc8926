// Port: what the sound code asks of the world engine (RZEngine). The world
// engine derives from it and installs itself in mpEngine for the mission;
// with nothing installed there is no world, and no sound is tested against
// a floor.
#pragma once

#include <cstdint>

class RZSoundEngine
{
public:
    virtual ~RZSoundEngine() = default;

    // The floor of a y coordinate in map pixels.
    virtual uint32_t GetFloor(float /*fY*/) const { return 0; }

    static bool Exists() { return mpEngine != nullptr; }
    static RZSoundEngine* mpEngine;
};
