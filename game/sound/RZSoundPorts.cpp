// The ports' installed pointers with their empty stand-ins, and the random
// source of the sound code.
#include <cstdlib>

#include "RZSoundEngine.h"
#include "RZSoundLocalizedResources.h"
#include "RZSoundTypes.h"

RZSoundEngine* RZSoundEngine::mpEngine = nullptr;
RZSoundLocalizedResources* RZSoundLocalizedResources::mpResources = nullptr;
RZSoundLocalizedResources RZSoundLocalizedResources::mNone;

RZSoundRandomSource gpSoundRandom = &RZSoundDefaultRandom;

float RZSoundDefaultRandom()
{
    return static_cast<float>(std::rand()) / 2147483648.0f;
}

float RZSoundRandomFraction()
{
    constexpr float kBelowOne = 0.99999994f;  // the largest float below 1
    const float f = gpSoundRandom != nullptr ? gpSoundRandom() : RZSoundDefaultRandom();
    if (!(f >= 0.0f))
        return 0.0f;
    return f < 1.0f ? f : kBelowOne;
}
