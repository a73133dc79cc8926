// A frame of the non-player characters' drawing: the 80 soldiers and
// civilians of a mission, 64 x 96 each on a 1024 x 768 playfield, each
// through its own Render (fade scaling, decode, shadow-keyed blit, status
// icons), beside 80 player characters drawing the same pictures at the
// same places through theirs. Times are per frame of 80 characters; the
// turn is 40 ms.
#include <benchmark/benchmark.h>

#include "KWDrawManager.h"
#include "RZSprite.h"
#include "RZElementActorNPC.h"
#include "RZElementActorPC.h"
#include "RZFrameHolder.h"
#include "RZLevelEngine.h"
#include "RZSpriteEngine.h"
#include "BenchSpriteBank.h"
#include "TwSpriteFrames.h"

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr int kW = 64, kH = 96, kCharacters = 80, kFramesPerRow = 8;
constexpr uint16_t kShadow = 0x2965;

class World : public RZLevelEngine, public RZSpriteEngine
{
public:
    uint16_t GetShadowColor() const override { return kShadow; }
};

class NPC : public RZElementActorNPC
{
public:
    explicit NPC(uint32_t ulType) : RZElementActorNPC(ulType) {}
    uint32_t GetCamp() const override { return 1; }
    bool MatchesFlags(uint16_t) override { return true; }
};

struct Scene
{
    World mWorld;
    std::unique_ptr<KWDrawManager> mpDraw;
    std::unique_ptr<RZFrameHolder> mpHolder;
    std::vector<std::unique_ptr<RZElementActorNPC>> mvectorNPCs;
    std::vector<std::unique_ptr<RZElementActorPC>> mvectorPCs;
    uint32_t mulPlayfield = 0;
    bool mbReady = false;
    std::string mstrError;
};

KWGeoPoint2D PlaceOf(int i)
{
    return KWGeoPoint2D(static_cast<float>((i % 10) * 100 + 18), static_cast<float>((i / 10) * 80 + 10));
}

// The character's sprite on its own row of the bank, placed, with its shadow.
void Dress(RZElementActorHuman& human, KWDrawManager& draw, int i)
{
    RZSprite* pSprite = human.GetSprite();
    KWArray<KWGeoVector2D> offsets;
    pSprite->SetNumberOfFixedRows(1);
    pSprite->InitializeScriptRowFromLoadedFrame(0, static_cast<uint32_t>(i * kFramesPerRow), kFramesPerRow, 0, 0,
                                                offsets);
    pSprite->SetPositionMap(PlaceOf(i));
    pSprite->ComputePositionAll();
    human.mbShadow = true;
    human.muwShadowColour = kShadow;
    human.maulSurfaces[0] = draw.CreateSurface(kW, kH, 0, false);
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
    char szDir[] = "/tmp/tw_bench_npc_XXXXXX";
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
    for (int i = 0; i < kCharacters; ++i)
    {
        // Three soldiers to a civilian, seen by the characters.
        auto pNPC = std::make_unique<NPC>(i % 4 == 3 ? RZElementType::kCivilian : RZElementType::kSoldier);
        Dress(*pNPC, *s.mpDraw, i);
        pNPC->SetDisplayed(true, true);
        s.mvectorNPCs.push_back(std::move(pNPC));
        auto pPC = std::make_unique<RZElementActorPC>();
        Dress(*pPC, *s.mpDraw, i);
        s.mvectorPCs.push_back(std::move(pPC));
    }
    return true;
}

Scene& Get() { return bench_bank::BuiltOnce(Build); }

const KWGeoBoundingBox2D kView(0, 0, 1024, 768);

template <class Humans>
void RenderAll(benchmark::State& state, Humans& humans)
{
    Scene& s = Get();
    if (!bench_bank::Ready(s, state))
        return;
    for (auto _ : state)
    {
        // Each character shows its next picture every frame.
        for (auto& pHuman : humans)
        {
            pHuman->GetSprite()->IncrementFrame(2);
            pHuman->Render(s.mulPlayfield, kView, KWGeoVector2D(0.0f, 0.0f), 0);
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kCharacters);
}

void BM_NPC80_Render(benchmark::State& state) { RenderAll(state, Get().mvectorNPCs); }

void BM_PC80_RenderOfTheSameFrames(benchmark::State& state) { RenderAll(state, Get().mvectorPCs); }
}  // namespace

BENCHMARK(BM_NPC80_Render)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PC80_RenderOfTheSameFrames)->Unit(benchmark::kMicrosecond);
