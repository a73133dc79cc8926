// The sound data on its hot paths, each beside its reference in one run.
//
// Geometry: 64 positional sources of 8 points each, measured from a listen
// point that moves every round (the engine re-measures every pending source
// when the view moves), beside the same nearest distances taken with
// KWGeoSegment2D::ComputeDistance over the scaled segments. Time per round
// and the allocations of a warm round.
//
// First load: 0.2 s, 2 s and 10 s stereo samples through the cache (decoded
// and converted by SDL_mixer), beside decoding the same files with
// libvorbisfile into memory. Time per load and its share of the 40 ms turn, in percent.
#include <benchmark/benchmark.h>

#include <SDL.h>
#include <SDL_mixer.h>
#include <vorbis/vorbisfile.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <set>
#include <string>
#include <vector>

#define TW_COUNTING_ALLOCATOR
#include "KWGeoSegment2D.h"
#include "RZGlobalOptions.h"
#include "RZSoundCache.h"
#include "RZSoundGeometry.h"
#include "RZSoundSource.h"
#include "TwAllocationCounter.h"

#include "BenchSound.h"

namespace
{
constexpr int kSources = 64;
constexpr int kPoints = 8;
constexpr int kRounds = 256;  // listen points, one per round
const std::string gstrFolder = "/tmp/tw_bench_sound";

struct Scene
{
    std::vector<RZSoundSource*> mvectorSources;
    std::vector<KWGeoPoint2D> mvectorListen;
    ~Scene()
    {
        for (RZSoundSource* p : mvectorSources)
            delete p;
    }
};

// Polylines of a level of 3000 x 2000 pixels (streets, rivers, machinery),
// and a listen point that scrolls across it.
const Scene& GetScene()
{
    static const Scene scene = [] {
        Scene s;
        std::mt19937 random(51);
        for (int i = 0; i < kSources; ++i)
            s.mvectorSources.push_back(bench_sound::MakePolylineSource(random, kPoints));
        for (int r = 0; r < kRounds; ++r)
            s.mvectorListen.emplace_back(400.0f + 9.0f * r, 300.0f + 5.5f * r);
        return s;
    }();
    return scene;
}

void BM_SoundGeometryRound(benchmark::State& state)
{
    const Scene& scene = GetScene();
    RZSoundGeometry geometry;
    geometry.mfEffectsFactor = 1.0f;
    RZSoundSettings settings;
    settings.mType = RZSS_SOURCE;
    size_t ulRound = 0;
    float fSum = 0.0f;
    auto round = [&] {
        geometry.mListenPoint = scene.mvectorListen[ulRound++ % kRounds];
        for (RZSoundSource* pSource : scene.mvectorSources)
        {
            settings.mpObject = pSource;
            RZPlayingParameters params;
            geometry.GetLogicalPlayingParams(settings, false, params);
            fSum += geometry.mfNearestDistance;
        }
    };
    round();
    tw_test::AllocationScope scope;
    round();
    const double dAllocations = static_cast<double>(scope.Count());
    for (auto _ : state)
        round();
    benchmark::DoNotOptimize(fSum);
    state.counters["us/round"] = benchmark::Counter(static_cast<double>(state.iterations()) * 1e-6,
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["allocs/round"] = dAllocations;
}
BENCHMARK(BM_SoundGeometryRound);

// The reference: the nearest distance of each source by the segment's own
// distance, over the same scaled points.
void BM_SegmentDistanceRound(benchmark::State& state)
{
    const Scene& scene = GetScene();
    size_t ulRound = 0;
    float fSum = 0.0f;
    KWGeoPoint2D scaled[kPoints];
    const KWGeoPoint2D origin(0.0f, 0.0f);
    auto round = [&] {
        const KWGeoPoint2D& listen = scene.mvectorListen[ulRound++ % kRounds];
        for (RZSoundSource* pSource : scene.mvectorSources)
        {
            for (int k = 0; k < kPoints; ++k)
            {
                const KWGeoPoint2D& p = pSource->marrayPoints[k];
                scaled[k] = KWGeoPoint2D(p.x - listen.x, (p.y - listen.y) * RZSoundGeometry::kVerticalScale);
            }
            float fNearest = RZSoundGeometry::kStartDistance;
            for (int k = 1; k < kPoints; ++k)
                fNearest = std::min(fNearest, KWGeoSegment2D(scaled[k - 1], scaled[k]).ComputeDistance(origin));
            fSum += fNearest;
        }
    };
    for (auto _ : state)
        round();
    benchmark::DoNotOptimize(fSum);
    state.counters["us/round"] = benchmark::Counter(static_cast<double>(state.iterations()) * 1e-6,
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_SegmentDistanceRound);

// Sample ids 1, 2, 3: 0.2 s, 2 s and 10 s of stereo at 44100 Hz.
const char* const kSeconds[] = {"", "0.2", "2", "10"};

std::string SamplePath(int iId)
{
    char sz[64];
    std::snprintf(sz, sizeof(sz), "/snd_%03d.Ogg", iId);
    return gstrFolder + sz;
}

void BM_CacheFirstLoad(benchmark::State& state)
{
    const uint32_t ulId = static_cast<uint32_t>(state.range(0));
    std::set<uint32_t> setIds{ulId};
    for (auto _ : state)
    {
        RZSoundCache cache;
        cache.InitializeSoundSourceCache(setIds);
        RZSoundCacheEntry* pEntry = cache.GetSourceSample(true, ulId, false);
        if (pEntry == nullptr || !pEntry->IsLoaded())
        {
            state.SkipWithError("sample not loaded");
            break;
        }
        benchmark::DoNotOptimize(pEntry->mpChunk);
    }
    state.counters["turn %"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * 0.0004,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_CacheFirstLoad)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_VorbisfileDecode(benchmark::State& state)
{
    const std::string strPath = SamplePath(static_cast<int>(state.range(0)));
    std::vector<char> vectorPcm;
    char acBuffer[16384];
    for (auto _ : state)
    {
        OggVorbis_File vorbis;
        if (ov_fopen(strPath.c_str(), &vorbis) != 0)
        {
            state.SkipWithError("ov_fopen failed");
            break;
        }
        vectorPcm.clear();
        int iSection = 0;
        for (long l; (l = ov_read(&vorbis, acBuffer, sizeof(acBuffer), 0, 2, 1, &iSection)) > 0;)
            vectorPcm.insert(vectorPcm.end(), acBuffer, acBuffer + l);
        ov_clear(&vorbis);
        benchmark::DoNotOptimize(vectorPcm.data());
    }
    state.counters["turn %"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * 0.0004,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_VorbisfileDecode)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond)->UseRealTime();
}  // namespace

int main(int argc, char** argv)
{
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    std::system(("mkdir -p " + gstrFolder).c_str());
    for (int i = 1; i <= 3; ++i)
    {
        const std::string strMake = "python3 " TW_SOURCE_DIR "/tests/support/sound_fixtures.py tone " +
                                    SamplePath(i) + " " + kSeconds[i] + " 44100 2 440";
        if (std::system(strMake.c_str()) != 0)
            return 1;
    }
    gGlobalOptions.mstrSoundsFolder = gstrFolder;
    if (!bench_sound::RunOnMixer(&argc, argv))
        return 1;
    std::system(("rm -rf " + gstrFolder).c_str());
    return 0;
}
