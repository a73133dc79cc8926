// Shared pieces of the sound benchmarks: positional sources laid on a level
// of 3000 x 2000 pixels, and a run of the cases on the mixer opened as the
// game opens it.
#pragma once

#include <benchmark/benchmark.h>

#include <SDL.h>
#include <SDL_mixer.h>

#include <cmath>
#include <random>

#include "KWGeoPoint2D.h"
#include "RZSoundSource.h"

namespace bench_sound
{
// A source heard from 100 to 600 pixels, full volume when near, on a polyline
// of iPoints points that starts anywhere on the level and steps up to 150
// pixels each way.
inline RZSoundSource* MakePolylineSource(std::mt19937& random, int iPoints)
{
    std::uniform_real_distribution<float> x(0.0f, 3000.0f), y(0.0f, 2000.0f), step(-150.0f, 150.0f);
    RZSoundSource* pSource = new RZSoundSource();
    pSource->muwNearDistance = 100;
    pSource->muwFarDistance = 600;
    pSource->muwNearVolume = 255;
    pSource->mulAltitude = 1;
    KWGeoPoint2D p(std::floor(x(random)), std::floor(y(random)));
    for (int k = 0; k < iPoints; ++k)
    {
        pSource->marrayPoints.InsertLast(p);
        p = KWGeoPoint2D(std::floor(p.x + step(random)), std::floor(p.y + step(random)));
    }
    return pSource;
}

// Runs the selected cases with the mixer open at 44100 Hz, signed 16-bit
// little-endian, stereo, 4096-sample buffer; false when it does not open.
inline bool RunOnMixer(int* pArgc, char** argv)
{
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0 || Mix_OpenAudio(44100, AUDIO_S16LSB, 2, 4096) != 0)
        return false;
    benchmark::Initialize(pArgc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    Mix_CloseAudio();
    return true;
}
}  // namespace bench_sound
