// The brains' share of the NPC tick: 8 player characters and 80 non-player
// characters (60 soldiers, 20 civilians) on the perception level, each NPC
// with both the empty brain and a brain of the AI, swapped in per case, so
// that the same bodies tick in the same world. Each tick every brain finds
// three stimuli queued by its body and is raised two more (400 admissions a
// tick), keeps its AI and macro timers armed, and walks a stand-in patrol
// (a timer that fires every 40 ticks and is launched again). The script
// filter is off, or on with a script that answers 1. Goal: the brain adds
// under 0.4 ms a tick to the empty brain's tick (1 % of the 40 ms turn).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <random>
#include <utility>
#include <vector>

#include "BenchBrain.h"
#include "BenchCast.h"
#include "BenchRows.h"
#include "KWSimpleVirtualMachine.h"
#include "PerceptionBenchLevel.h"
#include "RZArtificialIntelligence.h"
#include "RZElementActorNPC.h"
#include "RZGlobalOptions.h"
#include "RZLevelEngine.h"
#include "RZSequenceManager.h"
#include "RZStateHuman.h"
#include "ScbWriter.h"
#include "TwBrainCast.h"
#include "TwTestSupport.h"

namespace
{
// A brain in the subclasses' frame; its stand-in patrol relaunches the AI
// timer whenever it fires.
class BenchBrain : public tw_test::PlainBrain
{
public:
    bool Think(RZStimulus& stimulus) override
    {
        RegisterLogLine(LOGLINE_STIMULUS_RECEIVED, stimulus.mType);
        if (!StartThink(stimulus))
        {
            EndThink();
            return true;
        }
        ++mulHandled;
        if (stimulus.mType == EVENT_TIMER)
            LaunchTimer(40);
        EndThink();
        return true;
    }
    using RZArtificialIntelligence::Think;
    uint32_t mulHandled = 0;
};

using bench_brain::NPC;
using bench_brain::World;

// The filter answering 1, and the actor's events doing nothing.
std::string WriteScript()
{
    scb::FileWriter writer;
    scb::ClassWriter& guard = writer.AddClass("Guard").MemberArea(4);
    guard.Function("FilterAIEvent").Begin(4, 0).Const(scb::Local(0), 1).RetVal(scb::Local(0));
    for (const char* pszEvent : {"Initialize", "ActionChange", "ProcessMessage"})
        guard.Function(pszEvent).Begin(0, 0).Ret();
    const std::string strBase = (std::filesystem::temp_directory_path() / "tw_bench_brain").string();
    tw_test::WriteFile(strBase + ".scb", writer.Bytes());
    return strBase;
}

struct Cast
{
    static constexpr int kPCs = 8, kSoldiers = 60, kNPCs = 80;
    static constexpr int kQueued = 3, kRaised = 2;

    bench_cast::Bindings mBindings;
    World mWorld;
    RZSequenceManager mManager;
    bench_rows::Rows mRows = bench_rows::Rows::Through(40);
    PerceptionBenchLevel mLevel;
    std::vector<RZStateHuman> mvecStates;
    std::vector<RZProfileHuman> mvecProfiles;
    std::vector<std::unique_ptr<RZElementActorHuman>> mvecHumans;  // the player characters first
    std::vector<NPC*> mvecNPCs;
    std::vector<std::unique_ptr<RZElementsArtificialIntelligence>> mvecOtherBrains;
    bool mbScriptLoaded = false;

    Cast()
    {
        mbScriptLoaded = KWSimpleVirtualMachine::Initialize(WriteScript());
        std::mt19937 rng(4747);
        mvecNPCs = bench_cast::StartHumans<NPC>(rng, mRows, kPCs, kSoldiers, kNPCs, mvecProfiles, mvecStates,
                                                mvecHumans);
        const std::vector<RZElementActorHuman*> none;
        bench_cast::RegisterAsAtMissionStart(mvecHumans, none, none);
        const bool bScripts = gGlobalOptions.mbScripts;
        gGlobalOptions.mbScripts = mbScriptLoaded;
        for (NPC* pNPC : mvecNPCs)
        {
            if (mbScriptLoaded)
                pNPC->InitializeScript("Guard");
            // Each body starts on the empty brain; the AI's waits aside.
            auto* pBrain = new BenchBrain;
            pBrain->SetBrainOwner(pNPC);
            mvecOtherBrains.emplace_back(pBrain);
        }
        gGlobalOptions.mbScripts = bScripts;
        // Timers armed in every brain, far enough that only the patrol's fire.
        for (size_t i = 0; i < mvecNPCs.size(); ++i)
        {
            Use(true);
            BenchBrain& brain = Brain(i);
            brain.LaunchTimer(static_cast<uint32_t>(1 + i % 40));
            mvecNPCs[i]->LaunchTimer(1u << 30, true);
            Use(false);
        }
    }
    ~Cast()
    {
        Use(false);
        mvecHumans.clear();
        KWSimpleVirtualMachine::Destroy();
    }

    BenchBrain& Brain(size_t i) { return static_cast<BenchBrain&>(mvecNPCs[i]->GetBrain()); }
    // Puts the AI's brains in the bodies, or the empty ones.
    void Use(bool bAI)
    {
        if (bAI == mbAI)
            return;
        mbAI = bAI;
        for (size_t i = 0; i < mvecNPCs.size(); ++i)
            mvecOtherBrains[i].reset(mvecNPCs[i]->SwapBrain(mvecOtherBrains[i].release()));
    }

    // One tick: each body queues three stimuli and each brain is raised two
    // more (on the empty brain through the port, as the body hands them),
    // then every human ticks.
    void Tick()
    {
        ++mWorld.mulTick;
        RZElementActorHuman* pPC = mvecHumans[mWorld.mulTick % kPCs].get();
        for (NPC* pNPC : mvecNPCs)
        {
            pNPC->Stimulate(RZStimulus::kView, pPC);
            pNPC->Stimulate(RZStimulus::kOutOfView, pPC);
            RZnoise noise;
            noise.mpSource = pPC;
            pNPC->Stimulate(RZStimulus::kHear, noise);
            RZstimulus raised;
            raised.mulCode = RZStimulus::kEnemyRisesWeapon;
            raised.mpElement = pPC;
            pNPC->GetBrain().Think(raised);
            raised.mulCode = RZStimulus::kDone;
            raised.mpElement = nullptr;
            pNPC->GetBrain().Think(raised);
        }
        for (auto& p : mvecHumans)
            benchmark::DoNotOptimize(p->Hourglass());
    }

    bool mbAI = false;
};

Cast& TheCast()
{
    static Cast cast;
    return cast;
}

void Run(benchmark::State& state, bool bAI, bool bFilter)
{
    Cast& cast = TheCast();
    if (bFilter && !cast.mbScriptLoaded)
        state.SkipWithError("the filter's script did not load");
    cast.Use(bAI);
    const bool bScripts = gGlobalOptions.mbScripts;
    gGlobalOptions.mbScripts = bFilter;
    uint32_t ulHandledBefore = 0;
    if (bAI)
        for (size_t i = 0; i < cast.mvecNPCs.size(); ++i)
            ulHandledBefore += cast.Brain(i).mulHandled;
    for (auto _ : state)
        cast.Tick();
    gGlobalOptions.mbScripts = bScripts;
    if (bAI)
    {
        uint32_t ulHandled = 0;
        for (size_t i = 0; i < cast.mvecNPCs.size(); ++i)
            ulHandled += cast.Brain(i).mulHandled;
        state.counters["admitted/tick"] =
            static_cast<double>(ulHandled - ulHandledBefore) / static_cast<double>(state.iterations());
    }
    cast.Use(false);
}

void BM_NPCTickOnTheEmptyBrain(benchmark::State& state) { Run(state, false, false); }
BENCHMARK(BM_NPCTickOnTheEmptyBrain)->Unit(benchmark::kMicrosecond);

void BM_NPCTickOnTheBrain(benchmark::State& state) { Run(state, true, false); }
BENCHMARK(BM_NPCTickOnTheBrain)->Unit(benchmark::kMicrosecond);

void BM_NPCTickOnTheEmptyBrainScriptsOn(benchmark::State& state) { Run(state, false, true); }
BENCHMARK(BM_NPCTickOnTheEmptyBrainScriptsOn)->Unit(benchmark::kMicrosecond);

void BM_NPCTickOnTheBrainWithTheFilter(benchmark::State& state) { Run(state, true, true); }
BENCHMARK(BM_NPCTickOnTheBrainWithTheFilter)->Unit(benchmark::kMicrosecond);
}  // namespace
