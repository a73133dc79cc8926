// The action system on its per-tick and save paths, each beside its
// reference in one run.
//
// Launch: a pass of 1,000 queued elements into accepting actors, beside
// 1,000 direct Instruct calls on the same elements. Goal: the pass under
// 0.5 ms (1.25 % of the 40 ms turn).
//
// Clean-up: 10,000 finished and 1,000 live sequences (three elements, one
// order each) with 100 elements queued, beside a plain loop that asks
// IsToBeDeleted of each and deletes the finished ones, over a vector and
// over the manager's own list. Goal: at most 1.5 times the loop over the
// same list.
//
// Saves: save, load and relink of 2,000 sequences with 10,000 orders, and
// of twice that world, beside the same bytes as one block through KWFile.
// Goal: the double world at most 2.2 times the single one.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "BenchElementIds.h"
#include "KWFile.h"
#include "RZElementActor.h"
#include "RZLevelEngine.h"
#include "RZSequence.h"
#include "RZSequenceElement.h"
#include "RZSequenceElementGeneric.h"
#include "RZSequenceManager.h"
#include "TwInertElement.h"

namespace
{
class Actor : public tw_test::InertElement<RZElementActor>
{
public:
    Actor() : InertElement(RZElementType::kCivilian, false) {}
    // Takes every command as its current one.
    bool Instruct(RZSequenceElement* pElement) override
    {
        mpCurrent = pElement;
        pElement->SetState(RZSequenceState::kRunning, 0);
        return true;
    }
    RZSequenceElement* mpCurrent = nullptr;
};

// Element references by creation id: the actors are made from id 0 on.
class World : public RZLevelEngine
{
public:
    World()
    {
        gulCreationCounter = 0;
        for (int i = 0; i < 16; ++i)
            mvecActors.push_back(std::make_unique<Actor>());
        mpEngine = this;
    }
    bool SerializeElementPointer(KWFile& file, RZLevelElement*& pElement) override
    {
        return SerializeByIdIndex(file, pElement, mvecActors);
    }
    std::vector<std::unique_ptr<Actor>> mvecActors;
};
World& TheWorld()
{
    static World world;
    return world;
}

// ---- Launch pass -------------------------------------------------------------------

constexpr int kLaunched = 1000;

struct Launches
{
    RZSequenceManager mManager;
    RZSequence* mpSequence = new RZSequence;
    std::vector<RZSequenceElement*> mvecElements;
    Launches()
    {
        for (int i = 0; i < kLaunched; ++i)
        {
            auto* p = new RZSequenceElement(1, 1, TheWorld().mvecActors[i % 16].get());
            p->AppendToSequence(mpSequence);
            mvecElements.push_back(p);
        }
        mManager.mlistSequences.InsertLast(mpSequence);
    }
    void Reset()
    {
        for (RZSequenceElement* p : mvecElements)
            p->mulState = RZSequenceState::kNew;
        mpSequence->mulRunning = 0;
    }
};

void BM_LaunchPass1000(benchmark::State& state)
{
    Launches launches;
    for (auto _ : state)
    {
        state.PauseTiming();
        launches.Reset();
        for (RZSequenceElement* p : launches.mvecElements)
            launches.mManager.RegisterSequenceElementToGo(p);
        state.ResumeTiming();
        launches.mManager.Hourglass();
    }
}
BENCHMARK(BM_LaunchPass1000)->Unit(benchmark::kMicrosecond);

void BM_DirectInstruct1000(benchmark::State& state)
{
    Launches launches;
    for (auto _ : state)
    {
        state.PauseTiming();
        launches.Reset();
        state.ResumeTiming();
        for (RZSequenceElement* p : launches.mvecElements)
            p->mpOwner->Instruct(p);
    }
}
BENCHMARK(BM_DirectInstruct1000)->Unit(benchmark::kMicrosecond);

// ---- Clean-up ------------------------------------------------------------------------

RZSequence* MakeSequence(bool bFinished)
{
    auto* pSequence = new RZSequence;
    for (uint32_t ul = 1; ul <= 3; ++ul)
    {
        auto* p = new RZSequenceElement(ul, 1, TheWorld().mvecActors[ul].get());
        auto* pOrder = new RZOrder;
        pOrder->mulAnimation = 612;
        p->InsertOrderAsLast(pOrder);
        p->mulState = bFinished ? RZSequenceState::kDone : RZSequenceState::kNew;
        p->AppendToSequence(pSequence);
    }
    return pSequence;
}

// Finished and live sequences interleaved, as ticks leave them.
template <typename Add>
void MakeSequences(Add add, std::vector<RZSequenceElement*>& vecQueued)
{
    for (int i = 0; i < 11000; ++i)
    {
        const bool bLive = i % 11 == 0;
        RZSequence* p = MakeSequence(!bLive);
        if (bLive && vecQueued.size() < 100)
            vecQueued.push_back(p->mlistElements.GetFirst());
        add(p);
    }
}

void BM_CleanUp(benchmark::State& state)
{
    for (auto _ : state)
    {
        state.PauseTiming();
        auto pManager = std::make_unique<RZSequenceManager>();
        std::vector<RZSequenceElement*> vecQueued;
        MakeSequences([&](RZSequence* p) { pManager->mlistSequences.InsertLast(p); }, vecQueued);
        for (RZSequenceElement* p : vecQueued)
            pManager->mlistToBeLaunched.InsertLast(p);
        state.ResumeTiming();
        pManager->FridayEveningCleanUp();
        state.PauseTiming();
        if (pManager->mlistSequences.GetSize() != 1000)
            state.SkipWithError("the clean-up kept the wrong sequences");
        pManager.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_CleanUp)->Unit(benchmark::kMicrosecond);

void BM_PlainDeleteLoop(benchmark::State& state)
{
    for (auto _ : state)
    {
        state.PauseTiming();
        std::vector<RZSequence*> vecSequences;
        std::vector<RZSequenceElement*> vecQueued;
        MakeSequences([&](RZSequence* p) { vecSequences.push_back(p); }, vecQueued);
        state.ResumeTiming();
        std::vector<RZSequence*> vecKept;
        for (RZSequence* p : vecSequences)
        {
            if (p->IsToBeDeleted())
                delete p;
            else
                vecKept.push_back(p);
        }
        benchmark::DoNotOptimize(vecKept.data());
        state.PauseTiming();
        for (RZSequence* p : vecKept)
            delete p;
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PlainDeleteLoop)->Unit(benchmark::kMicrosecond);

// The same loop over the manager's own list of sequences: the reference for
// what the clean-up adds, the container being the same on both sides.
void BM_PlainDeleteLoopList(benchmark::State& state)
{
    for (auto _ : state)
    {
        state.PauseTiming();
        auto pList = std::make_unique<KWListAutoDelete<RZSequence*>>();
        std::vector<RZSequenceElement*> vecQueued;
        MakeSequences([&](RZSequence* p) { pList->InsertLast(p); }, vecQueued);
        state.ResumeTiming();
        KWList<RZSequence*> listKept;
        const int32_t slCount = pList->Size();
        for (int32_t sl = 0; sl < slCount; ++sl)
        {
            RZSequence* p = (*pList)[sl];
            if (p->IsToBeDeleted())
                delete p;
            else
                listKept.InsertLast(p);
        }
        pList->KWList<RZSequence*>::Clear();
        pList->InsertLast(listKept);
        state.PauseTiming();
        pList.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PlainDeleteLoopList)->Unit(benchmark::kMicrosecond);

// ---- Saves -----------------------------------------------------------------------------

std::string BenchDir()
{
    const char* psz = std::getenv("TW_BENCH_DIR");
    return psz != nullptr ? psz : "/tmp";
}
const std::string gstrSave = BenchDir() + "/tw_bench_sequences.sav";
const std::string gstrBlock = BenchDir() + "/tw_bench_sequences.blk";

// Each sequence: a move (two orders) and a generic element (three orders),
// the second waiting behind the first of the sequence before: five orders.
void FillWorld(RZSequenceManager& manager, int slSequences)
{
    RZSequenceElement* pPrevious = nullptr;
    for (int i = 0; i < slSequences; ++i)
    {
        auto* pSequence = new RZSequence;
        auto* pMove = new RZSequenceElement(1, 32, TheWorld().mvecActors[i % 16].get());
        auto* pGeneric = new RZSequenceElementGeneric(2, 26, TheWorld().mvecActors[i % 16].get());
        pGeneric->SetProperty(9, 12u);
        pGeneric->SetProperty(13, KWGeoPoint2D(float(i), 5.0f));
        for (int o = 0; o < 5; ++o)
        {
            auto* pOrder = new RZOrder;
            pOrder->mulAnimation = 612 + o;
            (o < 2 ? static_cast<RZSequenceElement*>(pMove) : pGeneric)->InsertOrderAsLast(pOrder);
        }
        pMove->mulState = RZSequenceState::kRunning;
        pMove->AppendToSequence(pSequence);
        pGeneric->AppendToSequence(pSequence);
        if (pPrevious != nullptr && i % 4 == 0)
            pPrevious->mpPostponedElement = pGeneric;
        pPrevious = pMove;
        pSequence->mulRunning = 1;
        manager.mlistSequences.InsertLast(pSequence);
    }
}

void BM_SaveLoadRelink(benchmark::State& state)
{
    RZSequenceManager manager;
    FillWorld(manager, static_cast<int>(state.range(0)));
    for (auto _ : state)
    {
        {
            KWFile file;
            file.Open(gstrSave, KWFile::kModeWrite);
            manager.Serialize(file);
        }
        KWFile file;
        file.Open(gstrSave, KWFile::kModeRead);
        if (!manager.Serialize(file) || !manager.SetAllPreSerializedPointers())
            state.SkipWithError("the world did not load");
    }
}
BENCHMARK(BM_SaveLoadRelink)->Arg(2000)->Arg(4000)->Arg(8000)->Unit(benchmark::kMicrosecond);

void BM_SaveLoadOneBlock(benchmark::State& state)
{
    std::string strBytes;
    {
        RZSequenceManager manager;
        FillWorld(manager, static_cast<int>(state.range(0)));
        KWFile file;
        file.Open(gstrSave, KWFile::kModeWrite);
        manager.Serialize(file);
    }
    {
        std::FILE* p = std::fopen(gstrSave.c_str(), "rb");
        char ac[65536];
        size_t ul;
        while ((ul = std::fread(ac, 1, sizeof ac, p)) > 0)
            strBytes.append(ac, ul);
        std::fclose(p);
    }
    std::string strIn(strBytes.size(), '\0');
    for (auto _ : state)
    {
        {
            KWFile file;
            file.Open(gstrBlock, KWFile::kModeWrite);
            file.Serialize(strBytes.data(), static_cast<int32_t>(strBytes.size()));
        }
        KWFile file;
        file.Open(gstrBlock, KWFile::kModeRead);
        file.Serialize(strIn.data(), static_cast<int32_t>(strIn.size()));
        benchmark::DoNotOptimize(strIn.data());
    }
    state.counters["bytes"] = static_cast<double>(strBytes.size());
}
BENCHMARK(BM_SaveLoadOneBlock)->Arg(2000)->Arg(4000)->Unit(benchmark::kMicrosecond);
}  // namespace
