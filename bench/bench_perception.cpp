// Perception of a mission's cast, one world tick: 8 player characters and
// 80 soldiers each run UpdateDetection over what the world registers at
// mission start (every soldier sees the player characters, every player
// character the soldiers, everybody the 100 objects and 20 targets), on the
// level writer's perception level of 200 sight obstacles. Beside it, the
// same lines of sight sent straight to the grid: what the update costs
// beyond its grid queries. Goal: at most twice the grid alone and under
// 1 ms a tick.
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <utility>
#include <vector>

#include "BenchCast.h"
#include "PerceptionBenchLevel.h"
#include "RZElementActorHuman.h"
#include "RZElementObject.h"
#include "RZStateHuman.h"

namespace
{
using bench_cast::SightLine;
using bench_cast::Human;
using bench_cast::Target;

struct Cast
{
    static constexpr int kPCs = 8, kNPCs = 80, kObjects = 100, kTargets = 20;

    bench_cast::Bindings mBindings;
    PerceptionBenchLevel mLevel;
    RZFastFindGrid& mGrid = mLevel.mGrid;
    std::vector<RZStateHuman> mvecStates;
    std::vector<RZProfileHuman> mvecProfiles;
    std::vector<std::unique_ptr<Human>> mvecHumans;  // the player characters first
    std::vector<std::unique_ptr<RZElementObject>> mvecObjects;
    std::vector<std::unique_ptr<Target>> mvecTargets;
    std::vector<SightLine> mvecLines;  // one tick's lines of sight, in the update's order
    uint32_t mulVisible = 0;            // entries the probe finds in view
    bool mbFaithful = false;            // the probe and the update agree on every entry

    Cast()
    {
        std::mt19937 rng(4040);
        mvecStates.resize(kPCs + kNPCs);
        mvecProfiles.resize(kPCs + kNPCs);
        for (int i = 0; i < kPCs + kNPCs; ++i)
        {
            auto p = std::make_unique<Human>(i < kPCs ? RZElementType::kPC : RZElementType::kSoldier);
            bench_cast::StartHuman(rng, *p, mvecProfiles[i], mvecStates[i]);
            mvecHumans.push_back(std::move(p));
        }
        mbFaithful = bench_cast::FillAndSettle(rng, mvecHumans, mvecObjects, mvecTargets, kObjects, kTargets, mGrid,
                                               mvecLines, mulVisible);
    }
    ~Cast() { mvecHumans.clear(); }

    void Tick() { bench_cast::UpdateDetectionOfAll(mvecHumans); }
};

Cast& TheCast()
{
    static Cast cast;
    return cast;
}

void BM_UpdateDetectionOfAllHumans(benchmark::State& state)
{
    Cast& cast = TheCast();
    if (!cast.mbFaithful)
        state.SkipWithError("the probe's sight lines differ from the update's");
    for (auto _ : state)
        cast.Tick();
    bench_cast::Report(state, cast.mvecLines);
}
BENCHMARK(BM_UpdateDetectionOfAllHumans)->Unit(benchmark::kMicrosecond);

void BM_SameSightLinesStraightToTheGrid(benchmark::State& state)
{
    Cast& cast = TheCast();
    bench_cast::SightLinesStraightToTheGrid(state, cast.mGrid, cast.mvecLines);
}
BENCHMARK(BM_SameSightLinesStraightToTheGrid)->Unit(benchmark::kMicrosecond);
}  // namespace
