// A frame's worth of playfield drawing: 50 animated 64 x 96 sprites, each
// advanced one tick, decoded into its own surface, cut by a mask over a
// third of it and blitted colour-keyed into a 1024 x 768 playfield, against
// SDL 2 blitting the same 50 pictures, decoded beforehand, from RLE
// colour-keyed surfaces into a playfield of the same size. Times are per
// frame of 50 sprites.
#include <benchmark/benchmark.h>

#include "KWDrawManager.h"
#include "KWDrawViewport.h"
#include "RZFrameHolder.h"
#include "RZMask.h"
#include "RZSprite.h"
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
constexpr int kW = 64, kH = 96, kSprites = 50, kFramesPerRow = 8;
constexpr uint16_t kKey = 0x07C0;

// An ellipse that changes from frame to frame, as a walk's outline does:
// its centre moves up and down and it widens and narrows.
int HalfWidth(int iFrame, int y)
{
    const double fCentre = kH / 2.0 + (iFrame % 5) - 2, fWidth = 0.75 + 0.05 * (iFrame % 6);
    const double d = (y + 0.5 - fCentre) / (kH / 2.0 - 2);
    return static_cast<int>(std::lround((kW / 2.0) * fWidth * std::sqrt(std::max(0.0, 1.0 - d * d))));
}

struct Scene
{
    std::unique_ptr<KWDrawManager> mpDraw;
    std::unique_ptr<RZFrameHolder> mpHolder;
    std::vector<std::unique_ptr<RZSprite>> mvectorSprites;
    std::vector<uint32_t> mvectorSurfaces;
    RZMask mMask;  // the same scenery piece, placed over each sprite in turn
    uint32_t mulPlayfield = 0;
    SdlRleReference mReference;
    bool mbReady = false;
    std::string mstrError;
};

KWGeoPoint2D PlaceOf(int i) { return KWGeoPoint2D(static_cast<float>((i % 10) * 96 + 8), static_cast<float>((i / 10) * 140 + 20)); }

bool Build(Scene& s)
{
    const int kFrames = kSprites * kFramesPerRow;
    std::vector<std::vector<uint16_t>> pictures;
    char szDir[] = "/tmp/tw_bench_draw_XXXXXX";
    if (!bench_bank::WriteOutlineBank(kFrames, kW, kH, 2718, 4, kKey, HalfWidth, szDir, pictures))
        return false;

    if (!bench_bank::OpenScreenAndBank(s, szDir))
        return false;
    s.mulPlayfield = s.mpDraw->CreateSurface(1024, 768, 0, false);

    // A mask of 24 columns over the sprite's right part: literal rows of 3 bytes.
    s.mMask.muwDataSize = static_cast<uint16_t>(kH * 4);
    s.mMask.mpData = new uint8_t[kH * 4];
    for (int y = 0; y < kH; ++y)
    {
        s.mMask.mpData[4 * y] = 3;
        s.mMask.mpData[4 * y + 1] = 2;
        s.mMask.mpData[4 * y + 2] = 0xFF;
        s.mMask.mpData[4 * y + 3] = 0xFF;
    }
    std::vector<std::vector<uint16_t>> first;
    for (int i = 0; i < kSprites; ++i)
    {
        auto pSprite = std::make_unique<RZSprite>(0);
        bench_bank::ShowRows(*pSprite, 1, static_cast<uint32_t>(i * kFramesPerRow), kFramesPerRow,
                             static_cast<uint16_t>(i % 3), PlaceOf(i));
        s.mvectorSurfaces.push_back(s.mpDraw->CreateSurface(kW, kH, 0, false));
        s.mvectorSprites.push_back(std::move(pSprite));
        first.push_back(pictures[i * kFramesPerRow]);
    }
    // The reference draws each sprite's current picture, decoded beforehand.
    if (!s.mReference.Create(first, kW, kH, kKey, s.mstrError) || !s.mReference.SetPlayfield(1024, 768))
        return false;
    return true;
}

Scene& Get() { return bench_bank::BuiltOnce(Build); }

void BM_Frame50Sprites_AdvanceDecodeMaskBlit(benchmark::State& state)
{
    Scene& s = Get();
    if (!bench_bank::Ready(s, state))
        return;
    const KWGeoBoundingBox2D view(0, 0, 1024, 768);
    for (auto _ : state)
    {
        for (int i = 0; i < kSprites; ++i)
        {
            RZSprite& sprite = *s.mvectorSprites[i];
            sprite.IncrementFrame(1);
            RZspriteRenderingInfo info;
            info.mulSurface = s.mvectorSurfaces[i];
            sprite.CreateTargetSprite(info);
            const KWGeoPoint2D corner = sprite.mptSprite;
            s.mMask.mBox = KWGeoBoundingBox2D(corner.x + 40, corner.y, corner.x + 64, corner.y + kH);
            KWDrawViewport viewport;
            s.mpDraw->GetSurfaceViewport(info.mulSurface, viewport, 0);
            sprite.DrawMaskOverSprite(s.mMask, viewport, corner, 0xFFFF);
            s.mpDraw->ReleaseSurfaceViewport(viewport);
            KWGeoBoundingBox2D source, destination;
            if (sprite.GenerateBlitBox(view, source, destination, KWGeoVector2D()))
                s.mpDraw->Blit(info.mulSurface, &source, s.mulPlayfield, &destination, KWDF_COLORKEY);
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kSprites);
}

void BM_Frame50Sprites_SdlPredecodedBlit(benchmark::State& state)
{
    bench_bank::RunPredecodedBlits(state, Get(), kSprites, PlaceOf);
}
}  // namespace

BENCHMARK(BM_Frame50Sprites_AdvanceDecodeMaskBlit)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Frame50Sprites_SdlPredecodedBlit)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
