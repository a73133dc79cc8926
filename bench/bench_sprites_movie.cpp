// One frame of the old-movie effect in slow motion at full strength over a
// 1024 x 768 playfield: 5 dark and 6 light scratches drifting and drawn down
// the whole height, one scratch of each kind dropped and made again every
// tenth tick, and the film border (24 x 512, so each column takes two
// copies) scrolled and drawn on both sides. The reference is one copy of a
// screen-sized surface onto the screen through the same draw manager. Each
// runs warm (argument 0) and with the caches flushed before every frame by
// writing 32 MB outside the timing (argument 1).
#include <benchmark/benchmark.h>

#include "BenchSpriteBank.h"

#include "KWDrawManager.h"
#include "KWDrawViewport.h"
#include "RZMovieEffect.h"
#include "RZSpriteEngine.h"

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr uint16_t kWidth = 1024, kHeight = 768, kBorderWidth = 24, kBorderHeight = 512;

class SlowWorld : public RZSpriteEngine
{
public:
    uint16_t GetShadowColor() const override { return 31; }
    bool IsSlowMotion() const override { return true; }
    uint32_t GetTick() const override { return mulTick; }
    uint32_t mulTick = 1;
};

struct Scene
{
    std::unique_ptr<KWDrawManager> mpDraw;
    std::unique_ptr<RZMovieEffect> mpEffect;
    SlowWorld mWorld;
    uint32_t mulCopy = 0;
    bool mbReady = false;
    std::string mstrError;
};

// Fills a surface with a varied picture so that no pixel operation is trivial.
void Paint(KWDrawManager& draw, uint32_t ulSurface)
{
    KWDrawViewport viewport;
    if (!draw.GetSurfaceViewport(ulSurface, viewport, 0))
        return;
    for (uint32_t y = 0; y < viewport.muwHeight; ++y)
        for (uint32_t x = 0; x < viewport.muwWidth; ++x)
            viewport.mpuwPixels[y * (viewport.mulPitch / 2u) + x] =
                static_cast<uint16_t>((x * 37u + y * 101u) * 2654435761u >> 16);
    draw.ReleaseSurfaceViewport(viewport);
}

// Outside the timing, pushes the screen and the effect out of the caches.
void Flush(benchmark::State& state)
{
    static std::vector<uint8_t> vectorJunk(32u << 20);
    if (state.range(0) == 0)
        return;
    state.PauseTiming();
    for (size_t i = 0; i < vectorJunk.size(); i += 64)
        vectorJunk[i] = static_cast<uint8_t>(vectorJunk[i] + 1);
    benchmark::ClobberMemory();
    state.ResumeTiming();
}

Scene& Get()
{
    static Scene s = [] {
        Scene scene;
        if (!bench_bank::OpenScreen(scene, kWidth, kHeight))
            return scene;
        RZSpriteEngine::mpEngine = &scene.mWorld;
        Paint(*scene.mpDraw, 0);
        scene.mulCopy = scene.mpDraw->CreateSurface(kWidth, kHeight, 0, false);
        Paint(*scene.mpDraw, scene.mulCopy);
        // No resource manager here: the border picture is handed over as the
        // constructor would take it from resource 348.
        scene.mpEffect = std::make_unique<RZMovieEffect>();
        const uint32_t ulBorder = scene.mpDraw->CreateSurface(kBorderWidth, kBorderHeight, 0, false);
        Paint(*scene.mpDraw, ulBorder);
        scene.mpEffect->mulBorderSurface = ulBorder;
        scene.mpEffect->mboxBorder = KWGeoBoundingBox2D(0, 0, kBorderWidth, kBorderHeight);
        std::srand(1);
        // Up to full strength with every scratch in place.
        for (int i = 0; i < 12; ++i)
            scene.mpEffect->DrawOldMovieEffect(KWGeoBoundingBox2D(0, 0, kWidth, kHeight));
        scene.mbReady = scene.mpEffect->mubLevel == 255 && scene.mpEffect->mvectorDarkLines.size() == 5 &&
                        scene.mpEffect->mvectorLightLines.size() == 6;
        if (!scene.mbReady)
            scene.mstrError = "effect not in its steady state";
        return scene;
    }();
    return s;
}

void BM_OldMovieEffect1024x768(benchmark::State& state)
{
    Scene& s = Get();
    if (!bench_bank::Ready(s, state))
        return;
    const KWGeoBoundingBox2D view(0, 0, kWidth, kHeight);
    for (auto _ : state)
    {
        Flush(state);
        ++s.mWorld.mulTick;
        s.mpEffect->DrawOldMovieEffect(view);
        benchmark::ClobberMemory();
    }
    state.counters["dark"] = static_cast<double>(s.mpEffect->mvectorDarkLines.size());
    state.counters["light"] = static_cast<double>(s.mpEffect->mvectorLightLines.size());
}

void BM_OneScreenCopy1024x768(benchmark::State& state)
{
    Scene& s = Get();
    if (!bench_bank::Ready(s, state))
        return;
    for (auto _ : state)
    {
        Flush(state);
        s.mpDraw->Blit(s.mulCopy, nullptr, 0, nullptr, 0);
        benchmark::ClobberMemory();
    }
}
}  // namespace

BENCHMARK(BM_OldMovieEffect1024x768)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OneScreenCopy1024x768)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
