// A noise: where it is made, how far it carries and who makes it. Humans
// refresh theirs every tick while they move; the world hands noises of
// other kinds to the listeners.
#pragma once

#include <cstdint>

#include "RZLocation.h"

class RZElement;

// What made a noise; kind 6 is never heard.
using RZnoiseType = uint32_t;

namespace RZNoiseKind
{
inline constexpr RZnoiseType kHuman = 2;
inline constexpr RZnoiseType kUnheard = 6;
}  // namespace RZNoiseKind

struct RZnoise
{
    RZLocation mLocation;
    RZnoiseType mulType = RZNoiseKind::kHuman;
    uint16_t muwRadius = 0;
    float mfHeight = 0.0f;
    RZElement* mpSource = nullptr;  // not owned
};
