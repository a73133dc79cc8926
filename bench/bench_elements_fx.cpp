// Forty ground effects of 64 x 96 (signs, water, smoke) on a 1024 x 768
// playfield: one frame of their own Render (decode, colour-keyed blit), and
// one paint request (BlitToBackground of all forty into the background
// picture), each beside SDL 2 blitting the same forty pictures, decoded
// beforehand, from RLE colour-keyed surfaces into a surface of the same
// size. Times are per pass over the forty effects.
#include <benchmark/benchmark.h>

#include "KWDrawManager.h"
#include "RZElementFX.h"
#include "RZFrameHolder.h"
#include "RZSprite.h"
#include "RZLevelEngine.h"
#include "RZSpriteEngine.h"
#include "BenchSpriteBank.h"
#include "bench_sprites_sdl2.h"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
constexpr int kW = 64, kH = 96, kEffects = 40, kFramesPerRow = 8;
constexpr uint16_t kKey = 0x07C0;

// A flame-like outline, narrow at the top and widest two thirds down, that
// flickers from frame to frame.
int HalfWidth(int iFrame, int y)
{
    const double fWidth = 0.75 + 0.05 * (iFrame % 6);
    const double d = (y + 0.5 - kH * 0.66) / (kH * 0.66 - (iFrame % 4));
    return static_cast<int>(std::lround((kW / 2.0) * fWidth * std::sqrt(std::max(0.0, 1.0 - d * d))));
}

class World : public RZLevelEngine, public RZSpriteEngine
{
public:
    uint16_t GetShadowColor() const override { return 0x2965; }
    uint32_t GetBackgroundSurface() const override { return mulBackground; }
    uint32_t mulBackground = 0;
};

struct Scene
{
    World mWorld;
    std::unique_ptr<KWDrawManager> mpDraw;
    std::unique_ptr<RZFrameHolder> mpHolder;
    std::vector<std::unique_ptr<RZElementFX>> mvectorEffects;
    uint32_t mulPlayfield = 0;
    SdlRleReference mReference;
    bool mbReady = false;
    std::string mstrError;
};

KWGeoPoint2D PlaceOf(int i)
{
    return KWGeoPoint2D(static_cast<float>((i % 10) * 100 + 12), static_cast<float>((i / 10) * 180 + 30));
}

bool Build(Scene& s)
{
    const int kFrames = kEffects * kFramesPerRow;
    std::vector<std::vector<uint16_t>> pictures;
    char szDir[] = "/tmp/tw_bench_fx_XXXXXX";
    if (!bench_bank::WriteOutlineBank(kFrames, kW, kH, 1618, 5, kKey, HalfWidth, szDir, pictures))
        return false;

    RZLevelEngine::mpEngine = &s.mWorld;
    RZSpriteEngine::mpEngine = &s.mWorld;
    if (!bench_bank::OpenScreenAndBank(s, szDir))
        return false;
    s.mulPlayfield = s.mpDraw->CreateSurface(1024, 768, 0, false);
    s.mWorld.mulBackground = s.mpDraw->CreateSurface(1024, 768, 0, false);

    for (int i = 0; i < kEffects; ++i)
    {
        auto pFX = std::make_unique<RZElementFX>(RZElementType::kFXBase);
        bench_bank::ShowRows(*pFX->GetSprite(), 1, static_cast<uint32_t>(i * kFramesPerRow), kFramesPerRow,
                             static_cast<uint16_t>(i % 3), PlaceOf(i));
        // The colour-keyed path, as the reference blits.
        pFX->mbHasShadow = 0;
        pFX->maulSurfaces[0] = s.mpDraw->CreateSurface(kW, kH, 0, false);
        pFX->InitializeBackgroundRestoration();
        s.mvectorEffects.push_back(std::move(pFX));
    }
    if (!s.mReference.Create(pictures, kW, kH, kKey, s.mstrError) || !s.mReference.SetPlayfield(1024, 768))
        return false;
    return true;
}

Scene& Get() { return bench_bank::BuiltOnce(Build); }

const KWGeoBoundingBox2D kView(0, 0, 1024, 768);

void BM_Fx40_Render(benchmark::State& state)
{
    Scene& s = Get();
    if (!bench_bank::Ready(s, state))
        return;
    for (auto _ : state)
    {
        for (auto& pFX : s.mvectorEffects)
        {
            pFX->GetSprite()->IncrementFrame(2);
            pFX->Render(s.mulPlayfield, kView, KWGeoVector2D(0.0f, 0.0f), 0);
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kEffects);
}

void BM_Fx40_PaintRequest(benchmark::State& state)
{
    Scene& s = Get();
    if (!bench_bank::Ready(s, state))
        return;
    for (auto _ : state)
    {
        for (auto& pFX : s.mvectorEffects)
        {
            pFX->GetSprite()->IncrementFrame(2);
            pFX->BlitToBackground(s.mWorld.mulBackground, kView, KWGeoVector2D(0.0f, 0.0f), 0);
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kEffects);
}

// Each effect's frames move on at their own waits, as on the playfield; the
// reference blits whichever picture each effect shows.
void BM_Fx40_SdlPredecodedBlit(benchmark::State& state)
{
    Scene& s = Get();
    if (!bench_bank::Ready(s, state))
        return;
    for (auto _ : state)
    {
        for (int i = 0; i < kEffects; ++i)
        {
            RZSprite& sprite = *s.mvectorEffects[static_cast<size_t>(i)]->GetSprite();
            sprite.IncrementFrame(2);
            const KWGeoPoint2D at = PlaceOf(i);
            s.mReference.BlitAt(static_cast<size_t>(i * kFramesPerRow) + sprite.mulCurrentFrame,
                                static_cast<int>(at.x), static_cast<int>(at.y));
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kEffects);
}
}  // namespace

BENCHMARK(BM_Fx40_Render)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Fx40_PaintRequest)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Fx40_SdlPredecodedBlit)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
