// The element tick of a mission's cast on the empty brain: 8 player
// characters, 60 soldiers and 20 civilians (non-player characters whose
// brain is the empty one), 100 objects and 20 targets registered as the
// world registers them at mission start, on the level writer's perception
// level of 200 sight obstacles. Cases: the humans' whole tick (the NPCs'
// brain driving included), their perception alone (its share), and the
// same lines of sight sent straight to the grid. Goal: the tick within
// 4 ms, a tenth of the 40 ms turn.
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <utility>
#include <vector>

#include "BenchBrain.h"
#include "BenchCast.h"
#include "BenchRows.h"
#include "PerceptionBenchLevel.h"
#include "RZElementActorHuman.h"
#include "RZElementActorNPC.h"
#include "RZElementObject.h"
#include "RZSequenceManager.h"
#include "RZStateHuman.h"

namespace
{
using bench_cast::SightLine;
using bench_cast::Target;

using NPC = bench_brain::NPC;

struct Cast
{
    static constexpr int kPCs = 8, kSoldiers = 60, kNPCs = 80, kObjects = 100, kTargets = 20;

    bench_cast::Bindings mBindings;
    RZSequenceManager mManager;
    // Short rows for the animations an idle human plays.
    bench_rows::Rows mRows = bench_rows::Rows::Through(40);
    PerceptionBenchLevel mLevel;
    RZFastFindGrid& mGrid = mLevel.mGrid;
    std::vector<RZStateHuman> mvecStates;
    std::vector<RZProfileHuman> mvecProfiles;
    std::vector<std::unique_ptr<RZElementActorHuman>> mvecHumans;  // the player characters first
    std::vector<std::unique_ptr<RZElementObject>> mvecObjects;
    std::vector<std::unique_ptr<Target>> mvecTargets;
    std::vector<SightLine> mvecLines;  // one tick's lines of sight, in the update's order
    uint32_t mulVisible = 0;            // entries the probe finds in view
    bool mbFaithful = false;            // the probe and the update agree on every entry

    Cast()
    {
        std::mt19937 rng(4040);
        bench_cast::StartHumans<NPC>(rng, mRows, kPCs, kSoldiers, kNPCs, mvecProfiles, mvecStates, mvecHumans);
        mbFaithful = bench_cast::FillAndSettle(rng, mvecHumans, mvecObjects, mvecTargets, kObjects, kTargets, mGrid,
                                               mvecLines, mulVisible);
    }
    ~Cast() { mvecHumans.clear(); }

    void Tick() { bench_cast::UpdateDetectionOfAll(mvecHumans); }
    // The world's tick of the humans: each one's Hourglass.
    void ElementTick()
    {
        ++mulTick;
        for (auto& p : mvecHumans)
            benchmark::DoNotOptimize(p->Hourglass());
    }
    uint32_t mulTick = 0;
};

Cast& TheCast()
{
    static Cast cast;
    return cast;
}

void BM_ElementTickOfAllHumans(benchmark::State& state)
{
    Cast& cast = TheCast();
    for (auto _ : state)
        cast.ElementTick();
    bench_cast::Report(state, cast.mvecLines);
}
BENCHMARK(BM_ElementTickOfAllHumans)->Unit(benchmark::kMicrosecond);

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
