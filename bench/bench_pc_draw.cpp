// A frame of the player characters' drawing: 100 characters of 64 x 96 on
// a 1024 x 768 playfield, each through its own Render (decode, shadow-keyed
// blit, status icons), beside SDL 2 blitting the same 100 pictures, decoded
// beforehand, from colour-keyed RLE surfaces blended at half alpha into a
// playfield of the same size. Every frame each character walks on by one
// picture, turning to its other direction at the end of a row, so that
// outlines change from line to line and from frame to frame; the reference
// blits the picture each character shows. Times are per frame of 100
// characters; the turn is 40 ms.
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
constexpr int kW = 64, kH = 96, kCharacters = 100, kFramesPerRow = 8, kDirections = 2;
constexpr int kPicturesEach = kFramesPerRow * kDirections;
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
    // The reference's own walk: each character's direction and frame.
    std::vector<int> mvectorRows, mvectorFrames;
    uint32_t mulPlayfield = 0;
    SdlRleReference mReference;
    bool mbReady = false;
    std::string mstrError;
};

KWGeoPoint2D PlaceOf(int i)
{
    return KWGeoPoint2D(static_cast<float>((i % 10) * 100 + 18), static_cast<float>((i / 10) * 66 + 10));
}

// One frame of a walk: the next picture, and past a row's last the other direction.
void Walk(int& iRow, int& iFrame)
{
    if (++iFrame == kFramesPerRow)
    {
        iFrame = 0;
        iRow = (iRow + 1) % kDirections;
    }
}

bool Build(Scene& s)
{
    std::vector<std::vector<uint16_t>> pictures;
    for (int i = 0; i < kCharacters; ++i)
    {
        tw_test::SpriteFrameGenerator generator(4100u + static_cast<uint32_t>(i), kW, kH);
        for (int k = 0; k < kPicturesEach; ++k)
            pictures.push_back(generator.Next());
    }
    char szDir[] = "/tmp/tw_bench_pc_XXXXXX";
    if (!bench_bank::WritePictureBank(pictures, kW, kH, tw_test::kFrameKey, szDir))
        return false;
    RZLevelEngine::mpEngine = &s.mWorld;
    RZSpriteEngine::mpEngine = &s.mWorld;
    if (!bench_bank::OpenScreenAndBank(s, szDir))
        return false;
    s.mulPlayfield = s.mpDraw->CreateSurface(1024, 768, 0, false);

    // The reference blits the pictures as decoded: shadow marks in the shadow colour.
    for (std::vector<uint16_t>& picture : pictures)
        for (uint16_t& uw : picture)
            if (uw == tw_test::kFrameShadowMark)
                uw = kShadow;
    for (int i = 0; i < kCharacters; ++i)
    {
        auto pPC = std::make_unique<RZElementActorPC>();
        RZSprite* pSprite = pPC->GetSprite();
        bench_bank::ShowRows(*pSprite, kDirections, static_cast<uint32_t>(i * kPicturesEach), kFramesPerRow, 0,
                             PlaceOf(i));
        // The characters walk out of step.
        pSprite->mulCurrentFrame = static_cast<uint32_t>(i % kFramesPerRow);
        s.mvectorRows.push_back(0);
        s.mvectorFrames.push_back(i % kFramesPerRow);
        pPC->mbShadow = true;
        pPC->muwShadowColour = kShadow;
        pPC->maulSurfaces[0] = s.mpDraw->CreateSurface(kW, kH, 0, false);
        s.mvectorPCs.push_back(std::move(pPC));
    }
    if (!s.mReference.Create(pictures, kW, kH, tw_test::kFrameKey, s.mstrError) ||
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
        {
            RZSprite& sprite = *pPC->GetSprite();
            if (sprite.IncrementFrame(2) != 0)
                sprite.mulCurrentRow = (sprite.mulCurrentRow + 1) % kDirections;
            pPC->Render(s.mulPlayfield, kView, KWGeoVector2D(0.0f, 0.0f), 0);
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kCharacters);
}

void BM_PC100_SdlPredecodedBlit(benchmark::State& state)
{
    Scene& s = Get();
    if (!bench_bank::Ready(s, state))
        return;
    for (auto _ : state)
    {
        for (int i = 0; i < kCharacters; ++i)
        {
            Walk(s.mvectorRows[i], s.mvectorFrames[i]);
            const KWGeoPoint2D at = PlaceOf(i);
            s.mReference.BlitAt(static_cast<size_t>(i * kPicturesEach + s.mvectorRows[i] * kFramesPerRow +
                                                    s.mvectorFrames[i]),
                                static_cast<int>(at.x), static_cast<int>(at.y));
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kCharacters);
}
}  // namespace

BENCHMARK(BM_PC100_Render)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PC100_SdlPredecodedBlit)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
