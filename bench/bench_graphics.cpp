// Full-screen opaque and colour-keyed blits of the draw manager, each beside
// SDL's own blit of the same surfaces and a memcpy of the same bytes (the
// physical limit), and Flip. Arguments: width, height.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>

#include "KWDrawManager.h"

namespace
{

// Points to the manager that lives in main, which sets it before any benchmark body runs.
KWDrawManager* gpManager = nullptr;

// The numbers are the manager's handles, the pointers its SDL surfaces behind them. DropPair
// deletes by handle, after which the pointers must not be used.
struct Pair
{
    uint32_t ulSource = 0, ulDestination = 0;
    SDL_Surface* pSource = nullptr;
    SDL_Surface* pDestination = nullptr;
};

// A sprite-like source: runs of the key between runs of colour.
Pair MakePair(int w, int h, bool bKeyed)
{
    Pair pair;
    pair.ulSource = gpManager->CreateSurface(static_cast<uint16_t>(w), static_cast<uint16_t>(h), 0, false);
    pair.ulDestination = gpManager->CreateSurface(static_cast<uint16_t>(w), static_cast<uint16_t>(h), 0, false);
    pair.pSource = gpManager->GetSurface(pair.ulSource);
    pair.pDestination = gpManager->GetSurface(pair.ulDestination);
    for (int y = 0; y < h; ++y)
    {
        // The pitch is in bytes and can be larger than two bytes times the width, so the row is
        // found with a byte pointer before the cast to pixels.
        uint16_t* row = reinterpret_cast<uint16_t*>(static_cast<uint8_t*>(pair.pSource->pixels) + y * pair.pSource->pitch);
        // Cells of 24 x 16 pixels alternate like a chessboard. Pixel (0, 0) is the key, (24, 0) is
        // the colour 24 * 31 + 1 = 745, and (24, 16) is the key again.
        for (int x = 0; x < w; ++x)
            row[x] = ((x / 24 + y / 16) % 2 == 0) ? kDrawColorKey16 : static_cast<uint16_t>(x * 31 + y * 7 + 1);
    }
    // The pixels are the same with and without keying; only this setting tells the two kinds of
    // pair apart.
    if (bKeyed)
        gpManager->SetColorKeyingForSurface(pair.ulSource, kDrawColorKey16);
    return pair;
}

void DropPair(const Pair& pair)
{
    gpManager->DeleteSurface(pair.ulSource);
    gpManager->DeleteSurface(pair.ulDestination);
}

void SetBytes(benchmark::State& state)
{
    // Two bytes per 16-bit pixel, so 640 x 480 counts as 614400 bytes per iteration. Keyed blits
    // are credited with the full area too, although they skip the key pixels, so the rates stay
    // comparable.
    state.SetBytesProcessed(state.iterations() * state.range(0) * state.range(1) * 2);
}

void BM_OpaqueBlit(benchmark::State& state)
{
    const Pair pair = MakePair(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), false);
    for (auto _ : state)
    {
        gpManager->Blit(pair.ulSource, nullptr, pair.ulDestination, nullptr, 0);
        benchmark::ClobberMemory();
    }
    SetBytes(state);
    DropPair(pair);
}

void BM_OpaqueSDLBlit(benchmark::State& state)
{
    const Pair pair = MakePair(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), false);
    for (auto _ : state)
    {
        SDL_BlitSurface(pair.pSource, nullptr, pair.pDestination, nullptr);
        benchmark::ClobberMemory();
    }
    SetBytes(state);
    DropPair(pair);
}

void BM_OpaqueMemcpy(benchmark::State& state)
{
    const Pair pair = MakePair(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), false);
    // Counts whole rows with their padding, which relies on the destination having the same pitch
    // as the source.
    const size_t bytes = static_cast<size_t>(pair.pSource->pitch) * pair.pSource->h;
    for (auto _ : state)
    {
        std::memcpy(pair.pDestination->pixels, pair.pSource->pixels, bytes);
        benchmark::ClobberMemory();
    }
    SetBytes(state);
    DropPair(pair);
}

void BM_KeyedBlit(benchmark::State& state)
{
    const Pair pair = MakePair(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), true);
    for (auto _ : state)
    {
        gpManager->Blit(pair.ulSource, nullptr, pair.ulDestination, nullptr, KWDF_COLORKEY);
        benchmark::ClobberMemory();
    }
    SetBytes(state);
    DropPair(pair);
}

void BM_KeyedSDLBlit(benchmark::State& state)
{
    const Pair pair = MakePair(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), true);
    // SDL encodes the surface at the first blit after this call, so the first iteration carries
    // that cost and later ones use the encoded runs.
    SDL_SetColorKey(pair.pSource, SDL_SRCCOLORKEY | SDL_RLEACCEL, kDrawColorKey16);
    for (auto _ : state)
    {
        SDL_BlitSurface(pair.pSource, nullptr, pair.pDestination, nullptr);
        benchmark::ClobberMemory();
    }
    SetBytes(state);
    DropPair(pair);
}

void BM_KeyedMemcpy(benchmark::State& state)
{
    // The same copy under a second name, so the keyed blits have their limit listed beside them.
    BM_OpaqueMemcpy(state);
}

void BM_Flip(benchmark::State& state)
{
    // The mode change stays outside the timed loop. The screen is left at this size for whatever
    // runs next.
    gpManager->SwitchScreen(static_cast<uint16_t>(state.range(0)), static_cast<uint16_t>(state.range(1)), 16);
    for (auto _ : state)
        gpManager->Flip();
    SetBytes(state);
}

void Sizes(benchmark::internal::Benchmark* b)
{
    b->Args({640, 480})->Args({1024, 768});
}

}  // namespace

// These lines only register the benchmarks before main starts. The bodies run later, from
// RunSpecifiedBenchmarks, when gpManager is set.
BENCHMARK(BM_OpaqueBlit)->Apply(Sizes);
BENCHMARK(BM_OpaqueSDLBlit)->Apply(Sizes);
BENCHMARK(BM_OpaqueMemcpy)->Apply(Sizes);
BENCHMARK(BM_KeyedBlit)->Apply(Sizes);
BENCHMARK(BM_KeyedSDLBlit)->Apply(Sizes);
BENCHMARK(BM_KeyedMemcpy)->Apply(Sizes);
BENCHMARK(BM_Flip)->Apply(Sizes);

int main(int argc, char** argv)
{
    // The final 0 keeps a driver already chosen in the environment. The variable must be set
    // before OpenScreen, so that SDL finds it when it starts video.
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    KWDrawManager manager(false);
    gpManager = &manager;
    // Without a screen no benchmark is run, and the exit code tells the caller.
    if (!manager.OpenScreen(320, 240, 1))
        return 1;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
