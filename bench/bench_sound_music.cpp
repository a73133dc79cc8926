// The sound engine's work on the mixer's audio thread, beside the mixing it
// rides on, in one run.
//
// Per 4096-frame buffer the audio thread may at worst run the channel hook
// for all eight channels (each one the tracked jingle's, so each swaps the
// channel and raises the flag) and the music hook once (a pressure raised by
// compare-and-swap, the change flag). The reference mixes eight channels of
// the same buffer, 16 KiB of signed 16-bit stereo, at their eight volumes
// with SDL_MixAudio. Time per buffer; the goal is under 1 % of the mixing.
#include <benchmark/benchmark.h>

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "RZElementsArtificialIntelligence.h"
#include "RZSound.h"

#include "BenchSound.h"

namespace
{
constexpr int kFrames = 4096;
constexpr uint32_t kBytes = kFrames * 2 * 2;

void BM_AudioThreadHooksPerBuffer(benchmark::State& state)
{
    RZSound sound;
    RZElementsArtificialIntelligence::muwYellowAlertSoldiers = 2;
    for (auto _ : state)
    {
        for (int i = 0; i < static_cast<int>(RZSound::kChannelCount); ++i)
        {
            sound.mslJingleChannel.store(i);
            RZSound::JingleCallback(i);
        }
        RZSound::MusicCallback();
        // The turn's decay, so the pressure keeps swapping below its cap.
        sound.mulAlertPressure.store(0);
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(sound.mbJingleFinished.load());
    state.counters["ns/buffer"] = benchmark::Counter(static_cast<double>(state.iterations()) * 1e-9,
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_AudioThreadHooksPerBuffer);

void BM_MixEightChannelsPerBuffer(benchmark::State& state)
{
    std::vector<uint8_t> vectorSource(kBytes);
    std::vector<uint8_t> vectorOut(kBytes);
    uint32_t ulSeed = 12345;
    for (uint8_t& ub : vectorSource)
    {
        ulSeed = ulSeed * 1103515245u + 12345u;
        ub = static_cast<uint8_t>(ulSeed >> 16);
    }
    const int aiVolumes[RZSound::kChannelCount] = {16, 32, 48, 63, 80, 96, 112, 127};
    for (auto _ : state)
    {
        std::fill(vectorOut.begin(), vectorOut.end(), 0);
        for (int iVolume : aiVolumes)
            SDL_MixAudio(vectorOut.data(), vectorSource.data(), kBytes, iVolume);
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(vectorOut.data());
    state.counters["ns/buffer"] = benchmark::Counter(static_cast<double>(state.iterations()) * 1e-9,
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_MixEightChannelsPerBuffer);
}  // namespace

int main(int argc, char** argv)
{
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    // SDL_MixAudio mixes in the open device's format.
    return bench_sound::RunOnMixer(&argc, argv) ? 0 : 1;
}
