// The world's whole tick on a synthetic mission: 8 player characters, 60
// soldiers and 20 civilians on the empty brain, 100 objects and 20 targets
// registered as at mission start, 40 animated ground effects, all in the
// world engine on the level writer's perception level of 200 sight
// obstacles. Cases: PerformHourglass, and as its reference the same
// elements' ticks alone; each reports its mean and 99th percentile as a
// share of the 40 ms turn, and the engine's own work beside them (the
// hourglass's mean less the elements' mean, also measured in turns).
// Goal: the engine's own work under 0.5 ms.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <random>
#include <utility>
#include <vector>

#include "BenchBrain.h"
#include "BenchCast.h"
#include "BenchRows.h"
#include "PerceptionBenchLevel.h"
#include "RZElementActorNPC.h"
#include "RZElementActorPC.h"
#include "RZElementFX.h"
#include "RZEngine.h"
#include "RZLevelPathFinder.h"
#include "RZStateHuman.h"

namespace
{
constexpr double kdTurnUs = 40000.0;

using NPC = bench_brain::NPC;

class PC : public RZElementActorPC
{
public:
    PC() : RZElementActorPC(RZElementType::kPC) {}
    void Render(uint32_t, const KWGeoBoundingBox2D&, const KWGeoVector2D&, uint32_t) override {}
    void InitializeFromProtoStream(KWFile&) override {}
    uint32_t GetCamp() const override { return 0; }
    bool MatchesFlags(uint16_t) override { return true; }
};

struct Mission
{
    static constexpr int kPCs = 8, kSoldiers = 60, kNPCs = 80, kObjects = 100, kTargets = 20, kEffects = 40;

    bench_cast::Bindings mBindings;
    bench_rows::Rows mRows = bench_rows::Rows::Through(40);
    std::vector<RZStateHuman> mvecPCStates = std::vector<RZStateHuman>(kPCs);
    std::vector<RZProfileHuman> mvecPCProfiles = std::vector<RZProfileHuman>(kPCs);
    std::vector<RZStateHuman> mvecStates;
    std::vector<RZProfileHuman> mvecProfiles;
    // Made before the level, whose grid is then the elements'. The level
    // has no path graph: it is read with no path finder listening.
    std::unique_ptr<RZEngine> mpEngine = std::make_unique<RZEngine>(nullptr, nullptr);
    RZLevelPathFinder* mpPathFinder = std::exchange(RZLevelPathFinder::mpPathFinder, nullptr);
    PerceptionBenchLevel mLevel;
    std::vector<bench_cast::SightLine> mvecLines;
    uint32_t mulVisible = 0;
    double mdElementMeanUs = 0.0;  // the reference's mean, for the engine's share

    Mission()
    {
        RZLevelPathFinder::mpPathFinder = mpPathFinder;
        std::mt19937 rng(4040);
        std::vector<std::unique_ptr<RZElementActorHuman>> vecHumans;
        for (int i = 0; i < kPCs; ++i)
        {
            auto pPC = std::make_unique<PC>();
            mRows.Give(*pPC->GetSprite());
            bench_cast::StartHuman(rng, *pPC, mvecPCProfiles[i], mvecPCStates[i]);
            vecHumans.push_back(std::move(pPC));
        }
        bench_cast::StartHumans<NPC>(rng, mRows, 0, kSoldiers, kNPCs, mvecProfiles, mvecStates, vecHumans);
        std::vector<std::unique_ptr<RZElementObject>> vecObjects;
        std::vector<std::unique_ptr<bench_cast::Target>> vecTargets;
        bench_cast::FillAndSettle(rng, vecHumans, vecObjects, vecTargets, kObjects, kTargets, mLevel.mGrid, mvecLines,
                                  mulVisible);
        // The world owns them from here.
        RZEngine& engine = *mpEngine;
        for (auto& p : vecHumans)
            engine.AddElement(p.release(), false, true, -1);
        for (auto& p : vecObjects)
            engine.AddElement(p.release(), false, true, -1);
        for (auto& p : vecTargets)
            engine.AddElement(p.release(), false, true, -1);
        for (int i = 0; i < kEffects; ++i)
        {
            auto* pEffect = new RZElementFX(RZElementType::kFXBase);
            mRows.Give(*pEffect->GetSprite());
            bench_cast::PlaceTarget(rng, *pEffect);
            engine.AddElement(pEffect, false, true, -1);
        }
        for (int i = 0; i < 50; ++i)
            engine.PerformHourglass();
    }
    ~Mission() { mpEngine.reset(); }

    void ElementTicks()
    {
        KWArray<RZElement*>& elements = mpEngine->marrayElements;
        for (int32_t sl = elements.Size() - 1; sl >= 0; --sl)
            benchmark::DoNotOptimize(elements.Get(sl)->Hourglass());
    }
};

Mission& TheMission()
{
    static Mission mission;
    return mission;
}

// Each iteration timed on its own: the mean, the 99th percentile, their
// shares of the turn; answers the mean in microseconds.
template <class Work>
double TimeTicks(benchmark::State& state, Work work)
{
    std::vector<double> vecUs;
    vecUs.reserve(1 << 16);
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        work();
        const std::chrono::duration<double, std::micro> took = std::chrono::steady_clock::now() - start;
        vecUs.push_back(took.count());
    }
    if (vecUs.empty())
        return 0.0;
    double dSum = 0.0;
    for (double d : vecUs)
        dSum += d;
    const double dMean = dSum / static_cast<double>(vecUs.size());
    std::sort(vecUs.begin(), vecUs.end());
    const double dP99 = vecUs[std::min(vecUs.size() - 1, vecUs.size() * 99 / 100)];
    state.counters["mean_us"] = dMean;
    state.counters["p99_us"] = dP99;
    state.counters["mean_pct_of_turn"] = 100.0 * dMean / kdTurnUs;
    state.counters["p99_pct_of_turn"] = 100.0 * dP99 / kdTurnUs;
    return dMean;
}

void BM_ElementTicksAlone(benchmark::State& state)
{
    Mission& mission = TheMission();
    mission.mdElementMeanUs = TimeTicks(state, [&] { mission.ElementTicks(); });
    state.counters["elements"] = mission.mpEngine->marrayElements.Size();
}
BENCHMARK(BM_ElementTicksAlone)->Unit(benchmark::kMicrosecond)->Iterations(4000);

void BM_PerformHourglass(benchmark::State& state)
{
    Mission& mission = TheMission();
    int32_t slResult = 0;
    const double dMean = TimeTicks(state, [&] { slResult |= mission.mpEngine->PerformHourglass(); });
    if (slResult != 0)
        state.SkipWithError("the mission ended");
    state.counters["engine_own_us"] = dMean - mission.mdElementMeanUs;
    state.counters["engine_own_pct_of_turn"] = 100.0 * (dMean - mission.mdElementMeanUs) / kdTurnUs;
}
BENCHMARK(BM_PerformHourglass)->Unit(benchmark::kMicrosecond)->Iterations(4000);

// The two in turns, so that a busy machine weighs on both alike: the
// engine's own work is the difference of their means.
void BM_EngineOwnWorkInTurns(benchmark::State& state)
{
    Mission& mission = TheMission();
    double dHourglassUs = 0.0;
    double dElementsUs = 0.0;
    int32_t slResult = 0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        slResult |= mission.mpEngine->PerformHourglass();
        const auto middle = std::chrono::steady_clock::now();
        mission.ElementTicks();
        const auto end = std::chrono::steady_clock::now();
        dHourglassUs += std::chrono::duration<double, std::micro>(middle - start).count();
        dElementsUs += std::chrono::duration<double, std::micro>(end - middle).count();
    }
    if (slResult != 0)
        state.SkipWithError("the mission ended");
    const double dCount = static_cast<double>(state.iterations());
    state.counters["hourglass_mean_us"] = dHourglassUs / dCount;
    state.counters["elements_mean_us"] = dElementsUs / dCount;
    state.counters["engine_own_us"] = (dHourglassUs - dElementsUs) / dCount;
    state.counters["engine_own_pct_of_turn"] = 100.0 * (dHourglassUs - dElementsUs) / dCount / kdTurnUs;
}
BENCHMARK(BM_EngineOwnWorkInTurns)->Unit(benchmark::kMicrosecond)->Iterations(4000);
}  // namespace
