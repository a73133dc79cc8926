// A frame of the player characters' drawing: 100 characters of 64 x 96 on
// a 1024 x 768 playfield, each through its own Render (decode, shadow-keyed
// blit, status icons), beside SDL 2 blitting the same 100 pictures, decoded
// beforehand, from colour-keyed RLE surfaces blended at half alpha into a
// playfield of the same size. Times are per frame of 100 characters; the
// turn is 40 ms.
#include <benchmark/benchmark.h>

#include "KWDrawManager.h"
#include "RZElementActorPC.h"
#include "RZFrameHolder.h"
#include "RZLevelEngine.h"
#include "RZSpriteEngine.h"
#include "BenchSpriteBank.h"
#include "TwSpriteFrames.h"
#include "bench_sprites_sdl2.h"

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr int kW = 64, kH = 96, kCharacters = 100, kFramesPerRow = 8;
constexpr uint16_t kShadow = 0x2965;

class World : public RZLevelEngine, public RZSpriteEngine
{
public:
    uint16_t GetShadowColor() const override { return kShadow; }
};

struct Scene
{
    World mWorld;
    std::unique_ptr<KWDrawManager> mpDraw;
    std::unique_ptr<RZFrameHolder> mpHolder;
    std::vector<std::unique_ptr<RZElementActorPC>> mvectorPCs;
    uint32_t mulPlayfield = 0;
    SdlRleReference mReference;
    bool mbReady = false;
    std::string mstrError;
};

KWGeoPoint2D PlaceOf(int i)
{
    return KWGeoPoint2D(static_cast<float>((i % 10) * 100 + 18), static_cast<float>((i / 10) * 66 + 10));
}

bool Build(Scene& s)
{
    std::vector<std::vector<uint16_t>> pictures;
    for (int i = 0; i < kCharacters; ++i)
    {
        tw_test::SpriteFrameGenerator generator(4100u + static_cast<uint32_t>(i), kW, kH);
        for (int k = 0; k < kFramesPerRow; ++k)
            pictures.push_back(generator.Next());
    }
    char szDir[] = "/tmp/tw_bench_pc_XXXXXX";
    if (!bench_bank::WritePictureBank(pictures, kW, kH, tw_test::kFrameKey, szDir))
        return false;
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    s.mpDraw = std::make_unique<KWDrawManager>(false);
    if (!s.mpDraw->OpenScreen(1024, 768, 0))
    {
        s.mstrError = "no screen";
        return false;
    }
    KWDrawManager::mpDrawManager = s.mpDraw.get();
    RZLevelEngine::mpEngine = &s.mWorld;
    RZSpriteEngine::mpEngine = &s.mWorld;
    s.mpHolder = std::make_unique<RZFrameHolder>();
    const bool bBank = s.mpHolder->InitializeSpriteBank();
    std::system(("rm -rf '" + std::string(szDir) + "'").c_str());
    if (!bBank)
        return false;
    s.mulPlayfield = s.mpDraw->CreateSurface(1024, 768, 0, false);

    std::vector<std::vector<uint16_t>> first;
    for (int i = 0; i < kCharacters; ++i)
    {
        auto pPC = std::make_unique<RZElementActorPC>();
        RZSprite* pSprite = pPC->GetSprite();
        KWArray<KWGeoVector2D> offsets;
        pSprite->SetNumberOfFixedRows(1);
        pSprite->InitializeScriptRowFromLoadedFrame(0, static_cast<uint32_t>(i * kFramesPerRow), kFramesPerRow, 0,
                                                    0, offsets);
        pSprite->SetPositionMap(PlaceOf(i));
        pSprite->ComputePositionAll();
        pPC->mbShadow = true;
        pPC->muwShadowColour = kShadow;
        pPC->maulSurfaces[0] = s.mpDraw->CreateSurface(kW, kH, 0, false);
        s.mvectorPCs.push_back(std::move(pPC));
        // The reference blits the picture as decoded: shadow marks in the shadow colour.
        std::vector<uint16_t> decoded = pictures[static_cast<size_t>(i * kFramesPerRow)];
        for (uint16_t& uw : decoded)
            if (uw == tw_test::kFrameShadowMark)
                uw = kShadow;
        first.push_back(decoded);
    }
    if (!s.mReference.Create(first, kW, kH, tw_test::kFrameKey, s.mstrError) ||
        !s.mReference.SetPlayfield(1024, 768) || !s.mReference.SetAlphaMod(128))
    {
        if (s.mstrError.empty())
            s.mstrError = "SDL 2 cannot blend";
        return false;
    }
    return true;
}

Scene& Get() { return bench_bank::BuiltOnce(Build); }

const KWGeoBoundingBox2D kView(0, 0, 1024, 768);

void BM_PC100_Render(benchmark::State& state)
{
    Scene& s = Get();
    if (!bench_bank::Ready(s, state))
        return;
    for (auto _ : state)
    {
        for (auto& pPC : s.mvectorPCs)
            pPC->Render(s.mulPlayfield, kView, KWGeoVector2D(0.0f, 0.0f), 0);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kCharacters);
}

void BM_PC100_SdlPredecodedBlit(benchmark::State& state)
{
    bench_bank::RunPredecodedBlits(state, Get(), kCharacters, PlaceOf);
}
}  // namespace

BENCHMARK(BM_PC100_Render)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PC100_SdlPredecodedBlit)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
