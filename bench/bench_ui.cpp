// The input thread redraws the cursor every 20 ms; these measure one such
// refresh for a mouse that moves by a pixel (the union-buffer road), for the
// plain, shadow and scope cursors. The reference is the least a refresh can
// do: restore the old place and copy the cursor at the new one with SDL.
#include <benchmark/benchmark.h>

#include <SDL.h>

#include <cstdlib>
#include <map>
#include <memory>

#include "KWDrawManager.h"
#include "KWThreadedInput.h"

namespace
{
constexpr uint16_t kCursorSize = 32;

class BenchCursorResources : public KWCursorResources
{
public:
    bool GetSurfaceForResource(int32_t, uint32_t ulFrame, uint32_t& ulSurface) override
    {
        // Only frame 0 exists; any other index yields surface 0 and false.
        ulSurface = ulFrame == 0 ? mulFrame : 0;
        return ulFrame == 0;
    }
    int32_t GetNumberOfPictureOfCollection(int32_t) override { return 1; }
    uint16_t GetFrameLengthForMouse(int32_t) override { return 4; }
    const KWGeoPoint2D& GetHotSpotForMouse(int32_t) override { return mHotSpot; }
    // The cursor number doubles as its flags, so the benchmark arguments 1, 2 and 4 choose the
    // kind of cursor directly.
    uint16_t GetFlagsForMouse(int32_t slCursor) override { return static_cast<uint16_t>(slCursor); }

    uint32_t mulFrame = 0;
    KWGeoPoint2D mHotSpot{16, 16};
};

struct Scene
{
    Scene()
    {
        // Must come before the draw manager starts SDL. The last argument 0 leaves a driver
        // already set in the environment alone.
        setenv("SDL_VIDEODRIVER", "dummy", 0);
        mpDraw = std::make_unique<KWDrawManager>(false);
        mpDraw->OpenScreen(640, 480, 1);
        mpInput = std::make_unique<KWInput>(69);
        mpThreaded = std::make_unique<KWThreadedInput>(&mResources);
        mpThreaded->AttachToDisplay(0);
        mpThreaded->BuildSurfaces();
        // Only now does the resource object have a picture to hand out; until here mulFrame is 0.
        mResources.mulFrame = mpDraw->CreateSurface(kCursorSize, kCursorSize, 0, false);
        SDL_Surface* pFrame = mpDraw->GetSurface(mResources.mulFrame);
        SDL_Surface* pScreen = mpDraw->GetSurface(0);
        for (int y = 0; y < kCursorSize; ++y)
            for (int x = 0; x < kCursorSize; ++x)
            {
                // Squared distance from the hot spot (16, 16): below 100 a disc of value 31, below
                // 196 a ring of 0xF800, and 0x07C0 outside. The point (16, 6) gives exactly 100
                // and belongs to the ring.
                const int d2 = (x - 16) * (x - 16) + (y - 16) * (y - 16);
                // The pitch is in bytes, so the row is found on a byte pointer before the cast to
                // 16-bit pixels.
                uint16_t* p = reinterpret_cast<uint16_t*>(static_cast<uint8_t*>(pFrame->pixels) + y * pFrame->pitch) + x;
                *p = d2 < 100 ? 31 : d2 < 196 ? 0xF800 : 0x07C0;
            }
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x)
                reinterpret_cast<uint16_t*>(static_cast<uint8_t*>(pScreen->pixels) + y * pScreen->pitch)[x] = static_cast<uint16_t>(x * 37 + y * 91);
    }

    // Declared first and so destroyed last: mpThreaded was given a pointer to it.
    BenchCursorResources mResources;
    std::unique_ptr<KWDrawManager> mpDraw;
    std::unique_ptr<KWInput> mpInput;
    std::unique_ptr<KWThreadedInput> mpThreaded;
};

Scene& GetScene()
{
    // Built on first use and shared by both benchmarks.
    static Scene scene;
    return scene;
}

void BM_CursorRefresh(benchmark::State& state)
{
    Scene& scene = GetScene();
    const uint16_t uwKind = static_cast<uint16_t>(state.range(0));
    // None of the measured kinds is 0, so the SetCursor below is a real change for each of them.
    KWThreadedInput::muwCurrentCursor = 0;
    KWThreadedInput::SetCursor(uwKind, false);
    float fX = 300;
    for (auto _ : state)
    {
        // Both values are exact in a float, so the comparison is reliable.
        fX = fX == 300 ? 301 : 300;
        scene.mpThreaded->Create(KWGeoPoint2D(fX, 200), KWGeoVector2D(16, 16));
        benchmark::DoNotOptimize(KWThreadedInput::Refresh(true));
    }
}

// Restore the previous place, then copy the cursor over the new one.
void BM_ReferenceTwoBlits(benchmark::State& state)
{
    Scene& scene = GetScene();
    SDL_Surface* pScreen = scene.mpDraw->GetSurface(0);
    SDL_Surface* pFrame = scene.mpDraw->GetSurface(scene.mResources.mulFrame);
    SDL_Surface* pSave = scene.mpDraw->GetSurface(KWThreadedInput::mulSaveBuffer);
    int x = 300;
    for (auto _ : state)
    {
        // The hot spot offset is taken off by hand: 300 - 16 = 284 and 200 - 16 = 184, the place
        // the cursor has in BM_CursorRefresh. Both rectangles are rebuilt each turn because SDL
        // may write the clipped result back into the destination.
        SDL_Rect old{static_cast<Sint16>(x - 16), 184, kCursorSize, kCursorSize};
        SDL_Rect source{0, 0, kCursorSize, kCursorSize};
        SDL_BlitSurface(pSave, &source, pScreen, &old);
        x = x == 300 ? 301 : 300;
        SDL_Rect place{static_cast<Sint16>(x - 16), 184, kCursorSize, kCursorSize};
        SDL_BlitSurface(pFrame, &source, pScreen, &place);
        SDL_UpdateRect(pScreen, place.x, place.y, kCursorSize + 1, kCursorSize);
    }
}
}  // namespace

BENCHMARK(BM_CursorRefresh)->Arg(1)->Arg(2)->Arg(4)->ArgNames({"kind"})->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_ReferenceTwoBlits)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);

BENCHMARK_MAIN();
