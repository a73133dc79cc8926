// The sound engine's turn beside its core, in one run.
//
// Hourglass on the dummy driver: 64 looping positional sources of 8 points,
// 16 characters that speak again as soon as they are told their speech
// ended, four effects a turn out of a bank of 3,000 entries, and a listen
// point that moves every turn (so every pending sound is re-measured), on a
// clock that advances 40 ms a turn. Beside it, GetLogicalPlayingParams for
// the same 80 sounds from the same listen points. Time per turn, its share
// of the 40 ms turn in percent, and the allocations of a warm walk.
#include <benchmark/benchmark.h>

#include <SDL.h>
#include <SDL_mixer.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#define TW_COUNTING_ALLOCATOR
#include "RZElementActor.h"
#include "RZGlobalOptions.h"
#include "RZSound.h"
#include "TwAllocationCounter.h"

#include "BenchSound.h"

namespace
{
// Drives one shared RZSound through whole turns, then measures the same sources and speaker
// positions with a bare RZSoundGeometry. Scene::Build fills the engine's banks once, and
// Scene::Turn moves the listen point, queues speech and effects, runs Hourglass and advances
// gulNow, which Now hands out. Building happens on the first GetScene call, so main has to make
// the sample files and set the folder, sound flag and tick source before the benchmarks run. Both
// benchmarks share the one scene, whose turn count and clock carry on from one run to the next.
constexpr int kSources = 64;
constexpr int kPoints = 8;
constexpr int kSpeakers = 16;
constexpr uint32_t kEffects = 3000;
constexpr int kEffectsPerTurn = 4;
constexpr int kPlayedEffects = 16;  // the effects a fight keeps playing
constexpr int kRounds = 256;        // listen points, one per turn
// The low bits are clear, so OR-ing in a speaker index of 0 to 15 gives each speaker a separate
// group key, 0x00400000 to 0x0040000F.
constexpr uint32_t kSpeechKey = 0x00400000;
const std::string gstrFolder = "/tmp/tw_bench_sound_engine";

uint32_t gulNow = 0;
uint32_t Now()
{
    return gulNow;
}

class Speaker : public RZElementActor
{
public:
    Speaker() : RZElementActor(0, false) {}
    void SoundIsFinished(uint16_t) override { mbDone = true; }
    void Render(uint32_t, const KWGeoBoundingBox2D&, const KWGeoVector2D&, uint32_t) override {}
    void InitializeFromProtoStream(KWFile&) override {}
    // Starts true so that each speaker talks on the first turn; after that Turn clears it and
    // SoundIsFinished sets it again.
    bool mbDone = true;
    KWGeoPoint2D mPosition;
};

// A level of 3000 x 2000 pixels: polylines of streets, rivers and machines,
// characters spread over it, a view that scrolls across.
struct Scene
{
    // Null until Build has run, which is how GetScene tells whether the scene exists.
    std::unique_ptr<RZSound> mpEngine;
    std::vector<std::unique_ptr<Speaker>> mvectorSpeakers;
    std::vector<KWGeoPoint2D> mvectorListen;
    std::vector<KWGeoPoint2D> mvectorEffectPoints;
    uint32_t mulTurn = 0;

    void Build()
    {
        mpEngine = std::make_unique<RZSound>();
        std::string strError;
        if (!mpEngine->InitializeSound(0, false, strError))
            std::abort();
        RZSoundGeometry& geometry = mpEngine->mGeometry;
        geometry.mfEffectsFactor = geometry.mfSpeechFactor = geometry.mfMusicFactor = 1.0f;
        // One seeded generator feeds the polylines, the speaker positions and the effect offsets
        // in that order, so changing a count or the order of these steps changes everything drawn
        // afterwards.
        std::mt19937 random(52);
        std::uniform_real_distribution<float> x(0.0f, 3000.0f), y(0.0f, 2000.0f);
        // The ids and names must match the files main makes; the fixed "00" prefix yields three
        // digits only for ids up to 9.
        for (uint32_t ul = 1; ul <= 4; ++ul)
            mpEngine->AddSoundEntry(ul, "snd_00" + std::to_string(ul) + ".Ogg", mpEngine->mmapSourceSamples);
        for (int i = 0; i < kSources; ++i)
        {
            RZSoundSource* pSource = bench_sound::MakePolylineSource(random, kPoints);
            pSource->mulKind = RZSoundSource::kLoop;
            // Sources 0, 1, 2, 3 get samples 1, 2, 3, 4 and then the cycle repeats, so 64 sources
            // put 16 on each sample.
            pSource->mulSampleId = 1 + static_cast<uint32_t>(i % 4);
            mpEngine->mpSourceManager->AddSoundSource(pSource);
            pSource->mbActive = true;
        }
        mpEngine->mpSourceManager->FinalizeSoundSources();
        for (int i = 0; i < kSpeakers; ++i)
        {
            RZsoundGroup* pGroup = mpEngine->AddSoundGroup(mpEngine->mmapSpeechGroups, RZSOUNDGROUP_RANDOM,
                                                           kSpeechKey | static_cast<uint32_t>(i), 0);
            pGroup->marrayVariants.InsertLast(mpEngine->AddSoundEntry("speech.wav", mpEngine->mSpeechSamples));
            auto pSpeaker = std::make_unique<Speaker>();
            pSpeaker->mPosition = KWGeoPoint2D(std::floor(x(random)), std::floor(y(random)));
            mvectorSpeakers.push_back(std::move(pSpeaker));
        }
        for (uint32_t ul = 0; ul < kEffects; ++ul)
        {
            RZsoundGroup* pGroup = mpEngine->AddSoundGroup(mpEngine->mmapFXGroups, RZSOUNDGROUP_SINGLE, ul, 0);
            pGroup->marrayVariants.InsertLast(mpEngine->AddSoundEntry("fx.wav", mpEngine->mFXSamples));
        }
        // The walk runs from (400, 300) to (2695, 1702.5), inside the level, and then jumps back
        // to its start.
        for (int r = 0; r < kRounds; ++r)
            mvectorListen.emplace_back(400.0f + 9.0f * r, 300.0f + 5.5f * r);
        // Offsets from the listen point, not level positions: effects stay within 300 pixels of it
        // on each axis wherever the view is.
        std::uniform_real_distribution<float> near(-300.0f, 300.0f);
        for (int i = 0; i < kRounds * kEffectsPerTurn; ++i)
            mvectorEffectPoints.emplace_back(near(random), near(random));
        mpEngine->Activate(nullptr);
    }

    // The clock moves only after Hourglass, so all requests of a turn and their processing see one
    // time: 1000 on the first turn, 1040 on the second.
    void Turn()
    {
        const uint32_t ulRound = mulTurn % kRounds;
        const KWGeoPoint2D& listen = mvectorListen[ulRound];
        mpEngine->SetListenPoint(listen, 0);
        for (size_t i = 0; i < mvectorSpeakers.size(); ++i)
        {
            Speaker& speaker = *mvectorSpeakers[i];
            if (!speaker.mbDone)
                continue;
            // Cleared before the call, so that an end reported from within PlayExclamation would
            // not be overwritten.
            speaker.mbDone = false;
            mpEngine->PlayExclamation(1, kSpeechKey, static_cast<uint16_t>(i), 0, speaker.mPosition, &speaker);
        }
        for (int i = 0; i < kEffectsPerTurn; ++i)
        {
            // Each round has its own four offsets: round 2, effect 3 reads entry 11, and round
            // 255, effect 3 reads the last one, 1023.
            const KWGeoPoint2D& offset = mvectorEffectPoints[ulRound * kEffectsPerTurn + static_cast<uint32_t>(i)];
            // Spreads 16 ids across the bank. On turn 5, effect 2 gives 22 % 16 = 6 and id 7 + 187
            // * 6 = 1129; the highest id is 2812, so kEffects must stay above that. The set
            // repeats every four turns.
            const uint32_t ulId = 7 + 187 * ((mulTurn * kEffectsPerTurn + static_cast<uint32_t>(i)) % kPlayedEffects);
            mpEngine->PlayFx(ulId, KWGeoPoint2D(listen.x + offset.x, listen.y + offset.y), 0);
        }
        mpEngine->Hourglass();
        gulNow += 40;
        ++mulTurn;
    }
};

Scene& GetScene()
{
    static Scene scene;
    if (!scene.mpEngine)
        scene.Build();
    return scene;
}

void BM_SoundHourglass(benchmark::State& state)
{
    Scene& scene = GetScene();
    // Two walks to warm: every sample met is loaded, every list at its size.
    for (int i = 0; i < 2 * kRounds; ++i)
        scene.Turn();
    tw_test::AllocationScope scope;
    // Exactly one full walk, so the average covers every listen point; the count is read before
    // the timed loop adds to it.
    for (int i = 0; i < kRounds; ++i)
        scene.Turn();
    const double dAllocations = static_cast<double>(scope.Count()) / kRounds;
    size_t ulPending = 0;
    for (auto _ : state)
    {
        scene.Turn();
        ulPending += scene.mpEngine->mlistPendingSounds.size();
    }
    // An inverted rate is elapsed time divided by the value: 1000 turns in 0.05 s give 0.05 /
    // 0.001 = 50 us. The time is CPU time, as UseRealTime is not asked for.
    state.counters["us/turn"] = benchmark::Counter(static_cast<double>(state.iterations()) * 1e-6,
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    // One percent of 40 ms is 0.0004 s, so the same 50 us turn shows as 0.125.
    state.counters["turn %"] = benchmark::Counter(static_cast<double>(state.iterations()) * 0.0004,
                                                  benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["allocs/turn"] = dAllocations;
    state.counters["pending"] = static_cast<double>(ulPending) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_SoundHourglass);

// The reference: the audibility of the same 80 sounds from the same walk.
void BM_LogicalPlayingParams80(benchmark::State& state)
{
    Scene& scene = GetScene();
    // A separate geometry, so moving its listen point leaves the engine's own untouched; its
    // factors must equal those set in Build for the comparison to hold.
    RZSoundGeometry geometry;
    geometry.mfEffectsFactor = geometry.mfSpeechFactor = 1.0f;
    std::vector<RZSoundSettings> vectorSettings;
    const KWArray<RZSoundSource*>& sources = scene.mpEngine->mpSourceManager->GetSources();
    for (int32_t sl = 0; sl < sources.Size(); ++sl)
    {
        RZSoundSettings settings;
        settings.mType = RZSS_SOURCE;
        // A source is passed by pointer, which stays usable only while the scene's engine lives;
        // an exclamation below carries its position instead.
        settings.mpObject = sources.Get(sl);
        vectorSettings.push_back(settings);
    }
    for (const auto& pSpeaker : scene.mvectorSpeakers)
    {
        RZSoundSettings settings;
        settings.mType = RZSS_EXCLAMATION;
        settings.mPosition = pSpeaker->mPosition;
        vectorSettings.push_back(settings);
    }
    size_t ulRound = 0;
    int iHeard = 0;
    for (auto _ : state)
    {
        geometry.mListenPoint = scene.mvectorListen[ulRound++ % kRounds];
        for (const RZSoundSettings& settings : vectorSettings)
        {
            RZPlayingParameters params;
            // Summing the results and handing the sum to DoNotOptimize keeps the compiler from
            // dropping the calls.
            iHeard += geometry.GetLogicalPlayingParams(settings, false, params) ? 1 : 0;
        }
    }
    benchmark::DoNotOptimize(iHeard);
    state.counters["us/turn"] = benchmark::Counter(static_cast<double>(state.iterations()) * 1e-6,
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["sounds"] = static_cast<double>(vectorSettings.size());
}
BENCHMARK(BM_LogicalPlayingParams80);
}  // namespace

int main(int argc, char** argv)
{
    // The last argument 0 keeps a driver already set in the environment.
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    std::system(("mkdir -p " + gstrFolder).c_str());
    // File names with their lengths in seconds; the four numbered ones serve the looping sources.
    const std::pair<const char*, const char*> tones[] = {{"snd_001.Ogg", "2"}, {"snd_002.Ogg", "3"},
                                                         {"snd_003.Ogg", "4"}, {"snd_004.Ogg", "5"},
                                                         {"speech.Ogg", "1.5"}, {"fx.Ogg", "0.1"}};
    for (const auto& tone : tones)
    {
        const std::string strMake = "python3 " TW_SOURCE_DIR "/tests/support/sound_fixtures.py tone " + gstrFolder +
                                    "/" + tone.first + " " + tone.second + " 44100 2 440";
        if (std::system(strMake.c_str()) != 0)
            return 1;
    }
    gGlobalOptions.mstrSoundsFolder = gstrFolder;
    gGlobalOptions.mbSound = true;
    gpSoundTicks = &Now;
    gulNow = 1000;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Torn down here rather than at static destruction, while main is still running. The engine
    // goes last because GetScene builds a new scene whenever it finds mpEngine null.
    GetScene().mvectorSpeakers.clear();
    GetScene().mpEngine.reset();
    std::system(("rm -rf " + gstrFolder).c_str());
    return 0;
}
