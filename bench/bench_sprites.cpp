// Frame decoding side by side with SDL 2's RLE blitter and with a raw copy
// of the decoded raster, in one run, on two sets of 1,000 64 x 96 frames:
// - game-like: walking figures from the seeded generator of the tests
//   (outline differing per line and per frame, legs gap, shadow band,
//   scattered holes, about 18 % of the stored pixels transparent);
// - one outline: every frame the same ellipse, pixels random (about one
//   in four transparent, some shadow), so that every line ends at the same
//   place on every frame.
// Each set comes as direct frames and as paletted frames of the same
// pictures. Our side decodes through CreateTargetSprite (viewport taken,
// frame decoded, viewport released) into a sprite's 16-bit surface; SDL
// draws the same pixels from RLE-encoded colour-keyed 5-6-5 surfaces; the
// raw copy moves the decoded raster (memcpy), the memory limit. Before
// timing, the decoded frames and SDL's pictures are checked against the
// generated ones.
#include <benchmark/benchmark.h>

#include "KWDrawManager.h"
#include "KWDrawViewport.h"
#include "RZFrameHolder.h"
#include "RZSprite.h"
#include "RZSpriteEngine.h"
#include "BenchSpriteBank.h"
#include "TwSpriteFrames.h"
#include "bench_sprites_sdl2.h"
#include "TwBytes.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
using tw_test::Put16;
using tw_test::Put32;

constexpr int kW = 64, kH = 96, kFrames = 1000;
constexpr uint16_t kKey = tw_test::kFrameKey;

// A mission's shadow colour, so that bank frames are re-keyed as in the game.
class ShadowEngine : public RZSpriteEngine
{
public:
    uint16_t GetShadowColor() const override { return 0x2965; }
};

enum Set
{
    kGameLike = 0,
    kOneOutline = 1
};

// One set of pictures in one packed form: the sprite whose single row
// holds its frames, SDL's surfaces and the decoded rasters.
struct Case
{
    std::unique_ptr<RZSprite> mpSprite;
    uint32_t mulSurface = 0;
    uint32_t mulFirstFrame = 0;
    std::vector<std::vector<uint16_t>> mvectorPictures;  // as generated
    std::vector<std::vector<uint16_t>> mvectorRasters;   // as decoded
    SdlRleReference mReference;
};

struct Fixture
{
    std::unique_ptr<KWDrawManager> mpDraw;
    std::unique_ptr<RZFrameHolder> mpHolder;
    ShadowEngine mEngine;
    Case maCases[2][2];  // [set][paletted]
    std::vector<uint16_t> mvectorCopy = std::vector<uint16_t>(kW * kH);
    bool mbReady = false;
    std::string mstrError;
};

void PutWords(std::string& s, const std::vector<uint16_t>& words)
{
    for (uint16_t uw : words)
        Put16(s, uw);
}

// Half width of the one outline on line y: an ellipse over the frame.
int HalfWidth(int y)
{
    const double d = (y + 0.5 - kH / 2.0) / (kH / 2.0);
    return static_cast<int>(std::lround((kW / 2.0) * std::sqrt(std::max(0.0, 1.0 - d * d))));
}

// The one-outline set: direct pictures, and paletted frames whose indexes
// follow the same ellipse; entry 0 is all key, entries 1-7 mix key and
// shadow, the rest colours.
constexpr uint16_t kOneOutlineEntries = 64;

void OneOutline(std::vector<std::vector<uint16_t>>& pictures, std::vector<std::vector<uint16_t>>& direct,
                std::vector<std::vector<uint16_t>>& indexes, std::vector<uint16_t>& palette)
{
    std::mt19937 rnd(424242);
    auto colour = [&]() {
        uint16_t c = static_cast<uint16_t>(rnd());
        return c == kKey || c == 0x07E0 || c == 31 ? static_cast<uint16_t>(0x1234) : c;
    };
    for (int i = 0; i < kFrames; ++i)
    {
        // Every line stores the ellipse's whole width, key pixels at its ends included.
        std::vector<uint16_t> picture(kW * kH, kKey), frame;
        for (int y = 0; y < kH; ++y)
        {
            const int hw = HalfWidth(y);
            const int first = kW / 2 - hw, last = kW / 2 + hw - 1;
            frame.push_back(hw == 0 ? 0xFFFF : static_cast<uint16_t>(first));
            frame.push_back(hw == 0 ? 0xFFFF : static_cast<uint16_t>(last));
            for (int x = first; x <= last; ++x)
            {
                const uint32_t r = rnd() % 100;
                const uint16_t p = r < 4 ? kKey : (r < 10 ? static_cast<uint16_t>(31) : colour());
                picture[y * kW + x] = p;
                frame.push_back(p);
            }
        }
        pictures.push_back(std::move(picture));
        direct.push_back(std::move(frame));
    }
    for (uint16_t e = 0; e < kOneOutlineEntries; ++e)
        for (int k = 0; k < 4; ++k)
            palette.push_back(e == 0 ? kKey : (e < 8 ? (k % 2 ? kKey : static_cast<uint16_t>(31)) : colour()));
    for (int i = 0; i < kFrames; ++i)
    {
        std::vector<uint16_t> frame;
        for (int y = 0; y < kH; ++y)
        {
            const int hw = HalfWidth(y);
            for (int x = 0; x < kW; x += 4)
                frame.push_back(std::abs(x + 2 - kW / 2) < hw ? static_cast<uint16_t>(1 + rnd() % (kOneOutlineEntries - 1))
                                                              : 0);
        }
        indexes.push_back(std::move(frame));
    }
}

std::vector<uint16_t> ReadSurface(KWDrawManager& draw, uint32_t ulSurface)
{
    std::vector<uint16_t> out(kW * kH);
    KWDrawViewport v;
    if (!draw.GetSurfaceViewport(ulSurface, v, 0))
        return out;
    for (int y = 0; y < kH; ++y)
        std::memcpy(out.data() + y * kW, v.mpuwPixels + y * (v.mulPitch / 2), kW * 2);
    draw.ReleaseSurfaceViewport(v);
    return out;
}

RZspriteRenderingInfo PlainInfo(const Case& c)
{
    RZspriteRenderingInfo info;
    info.mulSurface = c.mulSurface;
    info.mulMethod = UM_PLAIN;
    info.mfLight = 0.5f;
    info.mbApplyMasks = false;
    return info;
}

bool Build(Fixture& f)
{
    // Game-like pictures: 125 figures of 8 frames each, each figure seeded apart.
    std::vector<std::vector<uint16_t>> pictures[2], direct[2], indexes[2];
    for (uint32_t figure = 0; figure < kFrames / 8; ++figure)
    {
        tw_test::SpriteFrameGenerator generator(7000u + figure, kW, kH);
        for (int k = 0; k < 8; ++k)
            pictures[kGameLike].push_back(generator.Next());
    }
    const tw_test::SpritePalette gameLikePalette(99);
    for (const std::vector<uint16_t>& picture : pictures[kGameLike])
    {
        direct[kGameLike].push_back(tw_test::PackDirectFrame(picture, kW, kH));
        indexes[kGameLike].push_back(gameLikePalette.Indexes(picture, kW, kH));
    }
    std::vector<uint16_t> oneOutlinePalette;
    OneOutline(pictures[kOneOutline], direct[kOneOutline], indexes[kOneOutline], oneOutlinePalette);

    // The bank: per set its direct frames, then its paletted ones; palette 0
    // is the one-outline set's, palette 1 the game-like set's.
    std::string strBank, strRecords;
    auto record = [&](uint32_t ulOffset, uint16_t uwPalette) {
        Put16(strRecords, kW);
        Put16(strRecords, kH);
        Put32(strRecords, ulOffset);
        Put32(strRecords, static_cast<uint32_t>(strBank.size()) - ulOffset);
        Put16(strRecords, uwPalette);
    };
    uint32_t ulFrame = 0;
    for (int set : {kGameLike, kOneOutline})
    {
        f.maCases[set][0].mulFirstFrame = ulFrame;
        for (const std::vector<uint16_t>& frame : direct[set])
        {
            const uint32_t ulOffset = static_cast<uint32_t>(strBank.size());
            PutWords(strBank, frame);
            record(ulOffset, 0xFFFF);
        }
        ulFrame += kFrames;
        f.maCases[set][1].mulFirstFrame = ulFrame;
        for (const std::vector<uint16_t>& frame : indexes[set])
        {
            const uint32_t ulOffset = static_cast<uint32_t>(strBank.size());
            PutWords(strBank, frame);
            record(ulOffset, set == kGameLike ? 1 : 0);
        }
        ulFrame += kFrames;
        f.maCases[set][0].mvectorPictures = pictures[set];
    }
    std::string strIndex;
    Put32(strIndex, 1);
    Put16(strIndex, 2);
    Put16(strIndex, kOneOutlineEntries);
    PutWords(strIndex, oneOutlinePalette);
    Put16(strIndex, tw_test::SpritePalette::kEntries);
    PutWords(strIndex, gameLikePalette.Colours());
    Put32(strIndex, ulFrame);
    strIndex += strRecords;

    char szDir[] = "/tmp/tw_bench_sprites_XXXXXX";
    if (::mkdtemp(szDir) == nullptr || ::chdir(szDir) != 0 || std::system("mkdir -p Data") != 0)
        return false;
    std::ofstream("Data/Vintrane.dic", std::ios::binary) << strIndex;
    std::ofstream("Data/Vintrane.bks", std::ios::binary) << strBank;
    RZSpriteEngine::mpEngine = &f.mEngine;
    if (!bench_bank::OpenScreenAndBank(f, szDir, 640, 480))
        return false;

    for (int set : {kGameLike, kOneOutline})
        for (int paletted : {0, 1})
        {
            Case& c = f.maCases[set][paletted];
            c.mulSurface = f.mpDraw->CreateSurface(kW, kH, 0, false);
            c.mpSprite = std::make_unique<RZSprite>(0);
            KWArray<KWGeoVector2D> offsets;
            c.mpSprite->SetNumberOfFixedRows(1);
            c.mpSprite->InitializeScriptRowFromLoadedFrame(0, c.mulFirstFrame, kFrames, 1, 0, offsets);
            // Every frame paged in and decoded once: the timed loops measure
            // decoding only, and the rasters are what SDL and the copy move.
            for (int i = 0; i < kFrames; ++i)
            {
                c.mpSprite->mulCurrentFrame = static_cast<uint32_t>(i);
                if (!c.mpSprite->CreateTargetSprite(PlainInfo(c)))
                {
                    f.mstrError = "frame " + std::to_string(c.mulFirstFrame + i) + " is not drawn";
                    return false;
                }
                c.mvectorRasters.push_back(ReadSurface(*f.mpDraw, c.mulSurface));
                const std::vector<uint16_t>& picture = f.maCases[set][0].mvectorPictures[i];
                bool bSame = true;
                // A direct frame decodes to its picture; a game-like paletted
                // one, whose colours come from a light variant, to its
                // transparency (the one-outline set's indexes are drawn apart).
                // Shadow marks come out in the mission's shadow colour, that
                // colour one above.
                const uint16_t uwShadow = f.mEngine.GetShadowColor();
                auto rekeyed = [&](uint16_t p) { return p == 31 ? uwShadow : (p == uwShadow ? uwShadow + 1 : p); };
                for (size_t p = 0; p < picture.size() && (!paletted || set == kGameLike); ++p)
                    bSame = bSame && (paletted ? (c.mvectorRasters[i][p] == kKey) == (picture[p] == kKey)
                                               : c.mvectorRasters[i][p] == rekeyed(picture[p]));
                if (!bSame)
                {
                    f.mstrError = "frame " + std::to_string(c.mulFirstFrame + i) + " decodes wrongly";
                    return false;
                }
            }
            if (!c.mReference.Create(c.mvectorRasters, kW, kH, kKey, f.mstrError))
                return false;
            // SDL's picture over the key is ours.
            for (int i : {0, 1, kFrames - 1})
            {
                c.mReference.FillDestination(kKey);
                c.mReference.Blit(static_cast<size_t>(i));
                if (c.mReference.ReadDestination() != c.mvectorRasters[i])
                {
                    f.mstrError = "SDL draws frame " + std::to_string(c.mulFirstFrame + i) + " otherwise";
                    return false;
                }
            }
        }
    return true;
}

Fixture& Get()
{
    static Fixture f;
    static bool bBuilt = false;
    if (!bBuilt)
    {
        bBuilt = true;
        f.mbReady = Build(f);
        if (!f.mbReady && f.mstrError.empty())
            f.mstrError = "the bank could not be built";
    }
    return f;
}

// Runs work(case, i) once per iteration over the case's frames in turn.
template <typename Work>
void Cycle(benchmark::State& state, int set, int paletted, Work work)
{
    Fixture& f = Get();
    if (!f.mbReady)
    {
        state.SkipWithError(f.mstrError.c_str());
        return;
    }
    Case& c = f.maCases[set][paletted];
    uint32_t i = 0;
    for (auto _ : state)
    {
        work(c, i);
        benchmark::ClobberMemory();
        i = i + 1 == kFrames ? 0 : i + 1;
    }
    state.SetItemsProcessed(state.iterations());
}

void Decode(benchmark::State& state, int set, int paletted)
{
    Cycle(state, set, paletted, [](Case& c, uint32_t i) {
        c.mpSprite->mulCurrentFrame = i;
        c.mpSprite->CreateTargetSprite(PlainInfo(c));
    });
}

void SdlBlit(benchmark::State& state, int set, int paletted)
{
    Cycle(state, set, paletted, [](Case& c, uint32_t i) { c.mReference.Blit(i); });
}

void RawCopy(benchmark::State& state, int set, int paletted)
{
    std::vector<uint16_t>& copy = Get().mvectorCopy;
    Cycle(state, set, paletted, [&](Case& c, uint32_t i) {
        std::memcpy(copy.data(), c.mvectorRasters[i].data(), copy.size() * 2);
        benchmark::DoNotOptimize(copy.data());
    });
}

void BM_GameLike_Direct_Decode(benchmark::State& state) { Decode(state, kGameLike, 0); }
void BM_GameLike_Direct_SdlRleBlit(benchmark::State& state) { SdlBlit(state, kGameLike, 0); }
void BM_GameLike_Direct_RawCopy(benchmark::State& state) { RawCopy(state, kGameLike, 0); }
void BM_GameLike_Paletted_Decode(benchmark::State& state) { Decode(state, kGameLike, 1); }
void BM_GameLike_Paletted_SdlRleBlit(benchmark::State& state) { SdlBlit(state, kGameLike, 1); }
void BM_GameLike_Paletted_RawCopy(benchmark::State& state) { RawCopy(state, kGameLike, 1); }
void BM_OneOutline_Direct_Decode(benchmark::State& state) { Decode(state, kOneOutline, 0); }
void BM_OneOutline_Direct_SdlRleBlit(benchmark::State& state) { SdlBlit(state, kOneOutline, 0); }
void BM_OneOutline_Direct_RawCopy(benchmark::State& state) { RawCopy(state, kOneOutline, 0); }
void BM_OneOutline_Paletted_Decode(benchmark::State& state) { Decode(state, kOneOutline, 1); }
void BM_OneOutline_Paletted_SdlRleBlit(benchmark::State& state) { SdlBlit(state, kOneOutline, 1); }
void BM_OneOutline_Paletted_RawCopy(benchmark::State& state) { RawCopy(state, kOneOutline, 1); }
}  // namespace

BENCHMARK(BM_GameLike_Direct_Decode);
BENCHMARK(BM_GameLike_Direct_SdlRleBlit);
BENCHMARK(BM_GameLike_Direct_RawCopy);
BENCHMARK(BM_GameLike_Paletted_Decode);
BENCHMARK(BM_GameLike_Paletted_SdlRleBlit);
BENCHMARK(BM_GameLike_Paletted_RawCopy);
BENCHMARK(BM_OneOutline_Direct_Decode);
BENCHMARK(BM_OneOutline_Direct_SdlRleBlit);
BENCHMARK(BM_OneOutline_Direct_RawCopy);
BENCHMARK(BM_OneOutline_Paletted_Decode);
BENCHMARK(BM_OneOutline_Paletted_SdlRleBlit);
BENCHMARK(BM_OneOutline_Paletted_RawCopy);

BENCHMARK_MAIN();
