// Frame decoding side by side with SDL 2's RLE blitter in one run: 1,000
// seeded 64 x 96 direct frames (a sprite-like outline, about one pixel in
// four transparent, some shadow) and 1,000 paletted frames of the same
// shape, each decoded into a 16-bit surface, against SDL drawing the same
// pixels from RLE-encoded colour-keyed 5-6-5 surfaces. Before timing, SDL's
// picture on a key-filled surface is checked against ours.
#include <benchmark/benchmark.h>

#include "KWDrawViewport.h"
#include "RZFrameHolder.h"
#include "bench_sprites_sdl2.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
constexpr int kW = 64, kH = 96, kFrames = 1000;
constexpr uint16_t kKey = 0x07C0;

struct Fixture
{
    RZFrameHolder* mpHolder = nullptr;
    SdlRleReference mDirect, mPaletted;
    std::vector<uint16_t> mvectorTarget = std::vector<uint16_t>(kW * kH);
    KWDrawViewport mViewport;
    bool mbReady = false;
    std::string mstrError;
};

Fixture& Get();

void Put16(std::string& s, uint16_t v)
{
    s.push_back(static_cast<char>(v & 0xFF));
    s.push_back(static_cast<char>(v >> 8));
}

void Put32(std::string& s, uint32_t v)
{
    Put16(s, static_cast<uint16_t>(v & 0xFFFF));
    Put16(s, static_cast<uint16_t>(v >> 16));
}

// Half width of the outline on line y: an ellipse over the frame.
int HalfWidth(int y)
{
    const double d = (y + 0.5 - kH / 2.0) / (kH / 2.0);
    return static_cast<int>(std::lround((kW / 2.0) * std::sqrt(std::max(0.0, 1.0 - d * d))));
}

bool Build(Fixture& f)
{
    std::mt19937 rnd(424242);
    std::vector<std::vector<uint16_t>> direct(kFrames, std::vector<uint16_t>(kW * kH, kKey));
    std::string strBank, strRecords;
    auto colour = [&]() {
        uint16_t c = static_cast<uint16_t>(rnd());
        return c == kKey || c == 0x07E0 || c == 31 ? static_cast<uint16_t>(0x1234) : c;
    };
    for (int i = 0; i < kFrames; ++i)
    {
        const uint32_t ulOffset = static_cast<uint32_t>(strBank.size());
        for (int y = 0; y < kH; ++y)
        {
            const int hw = HalfWidth(y);
            if (hw == 0)
            {
                Put16(strBank, 0xFFFF);
                Put16(strBank, 0xFFFF);
                continue;
            }
            const int first = kW / 2 - hw, last = kW / 2 + hw - 1;
            Put16(strBank, static_cast<uint16_t>(first));
            Put16(strBank, static_cast<uint16_t>(last));
            for (int x = first; x <= last; ++x)
            {
                const uint32_t r = rnd() % 100;
                const uint16_t p = r < 4 ? kKey : (r < 10 ? static_cast<uint16_t>(31) : colour());
                direct[i][y * kW + x] = p;
                Put16(strBank, p);
            }
        }
        Put16(strRecords, kW);
        Put16(strRecords, kH);
        Put32(strRecords, ulOffset);
        Put32(strRecords, static_cast<uint32_t>(strBank.size()) - ulOffset);
        Put16(strRecords, 0xFFFF);
    }
    // Paletted: entry 0 is all key, entries 1-7 mix key and shadow, the rest colours.
    std::string strPalette;
    constexpr uint16_t kEntries = 64;
    for (uint16_t e = 0; e < kEntries; ++e)
        for (int k = 0; k < 4; ++k)
            Put16(strPalette, e == 0 ? kKey : (e < 8 ? (k % 2 ? kKey : static_cast<uint16_t>(31)) : colour()));
    for (int i = 0; i < kFrames; ++i)
    {
        const uint32_t ulOffset = static_cast<uint32_t>(strBank.size());
        for (int y = 0; y < kH; ++y)
        {
            const int hw = HalfWidth(y);
            for (int x = 0; x < kW; x += 4)
                Put16(strBank, std::abs(x + 2 - kW / 2) < hw ? static_cast<uint16_t>(1 + rnd() % (kEntries - 1)) : 0);
        }
        Put16(strRecords, kW);
        Put16(strRecords, kH);
        Put32(strRecords, ulOffset);
        Put32(strRecords, static_cast<uint32_t>(strBank.size()) - ulOffset);
        Put16(strRecords, 0);
    }
    std::string strIndex;
    Put32(strIndex, 1);
    Put16(strIndex, 1);
    Put16(strIndex, kEntries);
    strIndex += strPalette;
    Put32(strIndex, 2 * kFrames);
    strIndex += strRecords;

    char szDir[] = "/tmp/tw_bench_sprites_XXXXXX";
    if (::mkdtemp(szDir) == nullptr || ::chdir(szDir) != 0 || std::system("mkdir -p Data") != 0)
        return false;
    std::ofstream("Data/Vintrane.dic", std::ios::binary) << strIndex;
    std::ofstream("Data/Vintrane.bks", std::ios::binary) << strBank;
    f.mpHolder = new RZFrameHolder();
    f.mpHolder->SetDrawManager(nullptr);  // a 16-bit screen
    if (!f.mpHolder->InitializeSpriteBank())
        return false;
    std::system(("rm -rf '" + std::string(szDir) + "'").c_str());

    f.mViewport.muwWidth = kW;
    f.mViewport.muwHeight = kH;
    f.mViewport.mulPitch = kW * 2;
    f.mViewport.muwBitDepth = 16;
    f.mViewport.muwColorKey = kKey;
    f.mViewport.mpuwPixels = f.mvectorTarget.data();
    // Every frame paged in: the timed loops measure decoding only.
    std::vector<std::vector<uint16_t>> paletted;
    for (int i = 0; i < 2 * kFrames; ++i)
    {
        f.mpHolder->UnCompressFrame(f.mViewport, static_cast<uint32_t>(i), 0.5f, kNoDictionary);
        if (i >= kFrames)
            paletted.push_back(f.mvectorTarget);
        else if (f.mvectorTarget != direct[i])
        {
            f.mstrError = "direct frame " + std::to_string(i) + " decodes wrongly";
            return false;
        }
    }
    if (!f.mDirect.Create(direct, kW, kH, kKey, f.mstrError) || !f.mPaletted.Create(paletted, kW, kH, kKey, f.mstrError))
        return false;
    // SDL's picture over the key is ours.
    for (int i : {0, 1, 999})
    {
        f.mDirect.FillDestination(kKey);
        f.mDirect.Blit(static_cast<size_t>(i));
        if (f.mDirect.ReadDestination() != direct[i])
        {
            f.mstrError = "SDL draws direct frame " + std::to_string(i) + " otherwise";
            return false;
        }
        f.mPaletted.FillDestination(kKey);
        f.mPaletted.Blit(static_cast<size_t>(i));
        if (f.mPaletted.ReadDestination() != paletted[i])
        {
            f.mstrError = "SDL draws paletted frame " + std::to_string(i) + " otherwise";
            return false;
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

void Decode(benchmark::State& state, uint32_t ulFirst)
{
    Fixture& f = Get();
    if (!f.mbReady)
    {
        state.SkipWithError(f.mstrError.c_str());
        return;
    }
    uint32_t i = 0;
    for (auto _ : state)
    {
        f.mpHolder->UnCompressFrame(f.mViewport, ulFirst + i, 0.5f, kNoDictionary);
        benchmark::DoNotOptimize(f.mvectorTarget.data());
        benchmark::ClobberMemory();
        i = i + 1 == kFrames ? 0 : i + 1;
    }
    state.SetItemsProcessed(state.iterations());
}

void SdlBlit(benchmark::State& state, bool bPaletted)
{
    Fixture& f = Get();
    if (!f.mbReady)
    {
        state.SkipWithError(f.mstrError.c_str());
        return;
    }
    SdlRleReference& reference = bPaletted ? f.mPaletted : f.mDirect;
    size_t i = 0;
    for (auto _ : state)
    {
        reference.Blit(i);
        benchmark::ClobberMemory();
        i = i + 1 == kFrames ? 0 : i + 1;
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_DirectFrames_Decode(benchmark::State& state) { Decode(state, 0); }
void BM_DirectFrames_SdlRleBlit(benchmark::State& state) { SdlBlit(state, false); }
void BM_PalettedFrames_Decode(benchmark::State& state) { Decode(state, kFrames); }
void BM_PalettedFrames_SdlRleBlit(benchmark::State& state) { SdlBlit(state, true); }
}  // namespace

BENCHMARK(BM_DirectFrames_Decode);
BENCHMARK(BM_DirectFrames_SdlRleBlit);
BENCHMARK(BM_PalettedFrames_Decode);
BENCHMARK(BM_PalettedFrames_SdlRleBlit);

BENCHMARK_MAIN();
