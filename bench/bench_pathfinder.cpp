// The path finder: the search stage (ResetGraph, LinkSource, FindPathNodes)
// on seeded levels of 16 to 1024 corner nodes, for pairs with a path and
// pairs without, beside the same two steps and a plain binary-heap Dijkstra
// over the links the search expands; the whole FindPath at 1024 nodes; the
// main thread's tick with 1 to 50 queued requests (and the ticks until each
// is answered) beside a stable sort of the queue; and a stop and start of the
// thread, idle and during a search, beside a bare SDL thread woken on a
// KWEvent and joined.
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <queue>
#include <string>
#include <thread>
#include <vector>

#include "BenchFixtures.h"
#include "KWError.h"
#include "KWThread.h"
#include "RZElementActor.h"
#include "RZFastFindGrid.h"
#include "RZPathFinder.h"
#include "TwInertElement.h"
#include "TwLevelLoader.h"
#include "TwTestSupport.h"

void RZResetLevelCounters();

namespace
{
const std::string& Folder()
{
    static const std::string strDir = WriteBenchFixtures(TW_LEVEL_WRITER, "graph_bench");
    return strDir;
}

struct Pair
{
    KWGeoPoint2D mStart, mGoal;
};

// One level loaded at a time, with seeded start and goal pairs that stand.
struct Level
{
    explicit Level(int iNodes)
    {
        RZResetLevelCounters();
        mpGrid = std::make_unique<RZFastFindGrid>();
        mpGrid->SizeMap(32, 32);
        mpFinder = std::make_unique<RZPathFinder>();
        if (!tw_test::LoadLevelFile(Folder() + "/graph_bench_" + std::to_string(iNodes) + ".qdp", *mpGrid))
            std::abort();
        mpGrid->Finalize();
        mpFinder->Initialize();
        RZPathFinder::SetSearchState(0, 0, 0);
        std::srand(static_cast<unsigned>(iNodes));
        while (mPairs.size() < 64)
        {
            const KWGeoPoint2D start(64 + std::rand() % 1900, 64 + std::rand() % 1900);
            const KWGeoPoint2D goal(64 + std::rand() % 1900, 64 + std::rand() % 1900);
            if (RZPathFinder::ObjectPositionAuthorized(start) && RZPathFinder::ObjectPositionAuthorized(goal))
                mPairs.push_back(Pair{start, goal});
        }
    }
    ~Level()
    {
        mpFinder.reset();
        mpGrid.reset();
    }
    std::unique_ptr<RZFastFindGrid> mpGrid;
    std::unique_ptr<RZPathFinder> mpFinder;
    std::vector<Pair> mPairs;
    std::vector<Pair> mWithPath, mWithoutPath;  // filled by CheckAgreement
};

// The goal test of the search at a node, as the reference asks it.
bool ReachesGoal(RZpathGraphNode* p, const KWGeoPoint2D& goal)
{
    const KWGeoVector2D h = RZPathFinder::GetHalfDiagonals().Get(0);
    const uint8_t ubPlaces = p->marrayPlaces.Get(0);
    if (ubPlaces == 5 || ubPlaces == 10 || !RZPathFinder::IsReachableFast(goal, *p))
        return false;
    for (uint8_t ub : {1, 2, 4, 8})
        if ((ubPlaces & ub) &&
            (RZPathFinder::IsGoodDockingPlace(goal, p, ub, h, false) ||
             RZPathFinder::IsGoodDockingPlace(goal, p, ub, h, true)) &&
            RZPathFinder::IsReachableGrid(goal, RZPathFinder::DockingPoint(*p, ub, h)))
            return true;
    return false;
}

// After ResetGraph and LinkSource: Dijkstra from the linked nodes until the
// goal (reached from goal-testing nodes at their distance) is settled.
float Dijkstra(const KWGeoPoint2D& goal)
{
    using Entry = std::pair<float, RZpathGraphNode*>;
    std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> heap;
    for (RZpathGraphNode* p : RZPathFinder::GetOpenNodes())
        heap.push({p->mfG, p});
    const RZpathGraphNode* const pGoal = nullptr;
    float fGoal = 2e10f;
    while (!heap.empty())
    {
        auto [g, p] = heap.top();
        heap.pop();
        if (p == pGoal)
            return g;
        if (g > p->mfG)
            continue;
        if (ReachesGoal(p, goal))
        {
            const float f = g + RZPathFinder::EstimateDistance(*p, goal);
            if (f < fGoal)
            {
                fGoal = f;
                heap.push({f, nullptr});
            }
        }
        const uint8_t ubPlaces = p->marrayPlaces.Get(0);
        if (ubPlaces == 5 || ubPlaces == 10)
            continue;
        for (int32_t sl = 0; sl < p->marrayLinks.Size(); ++sl)
        {
            RZpathGraphLink* pLink = p->marrayLinks.Get(sl);
            if (pLink->marrayConfigurations.Get(0) == nullptr)
                continue;
            const float fG = g + pLink->mfCost;
            if (fG < pLink->mpTarget->mfG)
            {
                pLink->mpTarget->mfG = fG;
                heap.push({fG, pLink->mpTarget});
            }
        }
    }
    return -1.0f;
}

// Both give the same costs and the same failures (checked before timing).
void CheckAgreement(Level& level)
{
    for (Pair& pair : level.mPairs)
    {
        RZPathFinder::ResetGraph();
        RZPathFinder::LinkSource(pair.mStart, pair.mGoal);
        const bool bFound = RZPathFinder::FindPathNodes(pair.mGoal) != nullptr;
        const float fSearch = RZPathFinder::GetShortestDistanceFound();
        RZPathFinder::ResetGraph();
        RZPathFinder::LinkSource(pair.mStart, pair.mGoal);
        const float fReference = Dijkstra(pair.mGoal);
        if (bFound != (fReference >= 0) || (bFound && std::fabs(fSearch - fReference) > 1e-3f * fReference))
        {
            std::fprintf(stderr, "search %f, Dijkstra %f\n", fSearch, fReference);
            std::abort();
        }
        (bFound ? level.mWithPath : level.mWithoutPath).push_back(pair);
    }
}

// Seeded pairs until both kinds have a few (most pairs of a level have a
// path): start or goal in an enclosed pocket gives none.
void FillBothKinds(Level& level)
{
    CheckAgreement(level);
    std::srand(11);
    for (int iTry = 0; iTry < 20000 && (level.mWithPath.size() < 64 || level.mWithoutPath.size() < 16); ++iTry)
    {
        const KWGeoPoint2D start(64 + std::rand() % 1900, 64 + std::rand() % 1900);
        const KWGeoPoint2D goal(64 + std::rand() % 1900, 64 + std::rand() % 1900);
        if (!RZPathFinder::ObjectPositionAuthorized(start) || !RZPathFinder::ObjectPositionAuthorized(goal))
            continue;
        level.mPairs.assign(1, Pair{start, goal});
        CheckAgreement(level);
    }
}

// The pairs of one kind: range(1) 0 with a path, 1 without.
const std::vector<Pair>& Pairs(Level& level, benchmark::State& state)
{
    const std::vector<Pair>& pairs = state.range(1) == 0 ? level.mWithPath : level.mWithoutPath;
    state.counters["pairs"] = double(pairs.size());
    return pairs;
}

// One search stage per pair in turn; only the last step differs between
// the path finder and the reference.
template <typename Search>
void RunSearchStage(benchmark::State& state, Search search)
{
    Level level(static_cast<int>(state.range(0)));
    FillBothKinds(level);
    const std::vector<Pair>& pairs = Pairs(level, state);
    if (pairs.empty())
    {
        state.SkipWithError("no pair of this kind");
        return;
    }
    size_t ul = 0;
    for (auto _ : state)
    {
        Pair pair = pairs[ul++ % pairs.size()];
        RZPathFinder::ResetGraph();
        RZPathFinder::LinkSource(pair.mStart, pair.mGoal);
        benchmark::DoNotOptimize(search(pair.mGoal));
    }
}

void BM_SearchStage(benchmark::State& state)
{
    RunSearchStage(state, [](KWGeoPoint2D& goal) { return RZPathFinder::FindPathNodes(goal); });
}

void BM_SearchStageDijkstra(benchmark::State& state)
{
    RunSearchStage(state, [](KWGeoPoint2D& goal) { return Dijkstra(goal); });
}
// Each size with a path (kind 0) and without (kind 1), the search beside
// its reference.
const int kiSearchStageRegistered = [] {
    for (int iKind : {0, 1})
        for (int iNodes : {16, 64, 256, 1024})
        {
            benchmark::RegisterBenchmark("BM_SearchStage", BM_SearchStage)->Args({iNodes, iKind});
            benchmark::RegisterBenchmark("BM_SearchStageDijkstra", BM_SearchStageDijkstra)->Args({iNodes, iKind});
        }
    return 0;
}();

void BM_FindPath(benchmark::State& state)
{
    Level level(1024);
    size_t ul = 0;
    for (auto _ : state)
    {
        Pair& pair = level.mPairs[ul++ % level.mPairs.size()];
        benchmark::DoNotOptimize(RZPathFinder::FindPath(0, 0, 0, pair.mStart, pair.mGoal));
    }
}
BENCHMARK(BM_FindPath)->Unit(benchmark::kMicrosecond);

class Actor : public tw_test::InertElement<RZElementActor>
{
public:
    explicit Actor(uint32_t ulType = RZElementType::kCivilian) : InertElement(ulType, false) {}
};

// Ticks until each of n queued requests of mixed priority is answered, and
// a player character's request queued behind them once the first is in
// work; between ticks the thread finishes its search, as in a 40 ms turn.
void CountTicksUntilAnswered(Level& level, std::vector<std::unique_ptr<Actor>>& actors, int iQueued,
                             benchmark::State& state)
{
    Actor pc(RZElementType::kPC);
    std::map<RZpathRequest*, size_t> queuedAt;
    size_t ulTick = 0;
    auto add = [&](RZElementActor* pActor, uint8_t ubPriority) {
        RZpathRequest* p = new RZpathRequest;
        p->mpActor = pActor;
        p->mubPriority = ubPriority;
        p->mStart = KWGeoPoint2D(float(std::rand() % 2000), float(std::rand() % 2000));
        p->mGoal = KWGeoPoint2D(-500.0f, -500.0f);
        queuedAt[p] = ulTick;
        level.mpFinder->AddPathRequest(p);
        return p;
    };
    std::srand(7);
    for (int i = 0; i < iQueued; ++i)
        add(actors[std::rand() % actors.size()].get(), static_cast<uint8_t>(1 + std::rand() % 3));
    level.mpFinder->TurnOn();
    KWGeoBoundingBox2D visible(0.0f, 0.0f, 1000.0f, 1000.0f);
    KWGeoPolyLine2DList path;
    RZpathRequest* pPC = nullptr;
    size_t ulMax = 0, ulSum = 0, ulPC = 0, ulAnswered = 0;
    while (!queuedAt.empty() && ulTick < 10000)
    {
        ++ulTick;
        RZpathRequest* pDone = nullptr;
        if (level.mpFinder->ProcessPathRequests(&pDone, path, visible))
        {
            const size_t ulTicks = ulTick - queuedAt[pDone];
            queuedAt.erase(pDone);
            if (pDone == pPC)
                ulPC = ulTicks;
            else
            {
                ulMax = std::max(ulMax, ulTicks);
                ulSum += ulTicks;
                ++ulAnswered;
            }
            delete pDone;
        }
        if (ulTick == 1)
        {
            pPC = add(&pc, 0);
        }
        while (RZPathFinder::GetStatus() == RZPathFinder::kHandedOver ||
               RZPathFinder::GetStatus() == RZPathFinder::kSearching)
            std::this_thread::yield();
    }
    level.mpFinder->TurnOff();
    if (!queuedAt.empty())
        std::abort();  // a request never answered
    state.counters["ticks_max"] = double(ulMax);
    state.counters["ticks_mean"] = ulAnswered != 0 ? double(ulSum) / double(ulAnswered) : 0.0;
    state.counters["pc_ticks"] = double(ulPC);
}

// The main thread's tick with n queued requests of mixed priority that the
// search refuses at once (their goal is off the map), so the queue stays
// full: a new request of the same mix for each one answered.
void BM_ProcessPathRequests(benchmark::State& state)
{
    Level level(16);
    const int iQueued = static_cast<int>(state.range(0));
    std::vector<std::unique_ptr<Actor>> actors;
    for (int i = 0; i < 8; ++i)
        actors.push_back(std::make_unique<Actor>());
    CountTicksUntilAnswered(level, actors, iQueued, state);
    std::srand(5);
    auto add = [&] {
        RZpathRequest* p = new RZpathRequest;
        p->mpActor = actors[std::rand() % 8].get();
        p->mubPriority = static_cast<uint8_t>(std::rand() % 4);
        p->mStart = KWGeoPoint2D(float(std::rand() % 2000), float(std::rand() % 2000));
        p->mGoal = KWGeoPoint2D(-500.0f, -500.0f);
        level.mpFinder->AddPathRequest(p);
    };
    for (int i = 0; i < iQueued; ++i)
        add();
    level.mpFinder->TurnOn();
    KWGeoBoundingBox2D visible(0.0f, 0.0f, 1000.0f, 1000.0f);
    KWGeoPolyLine2DList path;
    size_t ulAnswered = 0, ulTicks = 0;
    for (auto _ : state)
    {
        RZpathRequest* pDone = nullptr;
        ++ulTicks;
        if (level.mpFinder->ProcessPathRequests(&pDone, path, visible))
        {
            ++ulAnswered;
            delete pDone;
            state.PauseTiming();
            add();
            state.ResumeTiming();
        }
    }
    level.mpFinder->TurnOff();
    state.counters["ticks_per_answer"] = ulAnswered != 0 ? double(ulTicks) / double(ulAnswered) : 0.0;
}
BENCHMARK(BM_ProcessPathRequests)->Arg(1)->Arg(5)->Arg(20)->Arg(50);

// The reference of the tick: a stable sort of the queue by priority.
void BM_StableSortQueue(benchmark::State& state)
{
    std::vector<RZpathRequest> requests(static_cast<size_t>(state.range(0)));
    std::srand(5);
    for (RZpathRequest& r : requests)
        r.mubPriority = static_cast<uint8_t>(std::rand() % 4);
    std::vector<RZpathRequest*> queue;
    for (RZpathRequest& r : requests)
        queue.push_back(&r);
    for (auto _ : state)
    {
        std::vector<RZpathRequest*> sorted = queue;
        std::stable_sort(sorted.begin(), sorted.end(),
                         [](const RZpathRequest* a, const RZpathRequest* b) { return a->mubPriority < b->mubPriority; });
        benchmark::DoNotOptimize(sorted.data());
    }
}
BENCHMARK(BM_StableSortQueue)->Arg(1)->Arg(5)->Arg(20)->Arg(50);

// TurnOff then TurnOn: idle, and with a 1024-node search in work (the
// front stays queued, and each TurnOn hands it over anew).
void BM_TurnOffTurnOn(benchmark::State& state)
{
    Level level(1024);
    const bool bSearching = state.range(0) != 0;
    Actor actor;
    if (std::freopen("/dev/null", "w", stderr) == nullptr)
        std::abort();  // the progress texts of the stop
    if (bSearching)
    {
        RZpathRequest* p = new RZpathRequest;
        p->mpActor = &actor;
        // The pair whose search takes longest: start and goal far apart.
        p->mStart = KWGeoPoint2D(80.0f, 80.0f);
        p->mGoal = KWGeoPoint2D(1960.0f, 1960.0f);
        level.mpFinder->AddPathRequest(p);
    }
    level.mpFinder->TurnOn();
    size_t ulInWork = 0;
    for (auto _ : state)
    {
        if (bSearching)
        {
            state.PauseTiming();
            while (RZPathFinder::GetStatus() == RZPathFinder::kHandedOver)
                ;
            ulInWork += RZPathFinder::GetStatus() == RZPathFinder::kSearching;
            state.ResumeTiming();
        }
        level.mpFinder->TurnOff();
        level.mpFinder->TurnOn();
    }
    level.mpFinder->TurnOff();
    state.counters["stopped_in_search"] = double(ulInWork);
}
BENCHMARK(BM_TurnOffTurnOn)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The first stop and start of each mission's path finder, with its thread
// parked on its event. The process has run a thread before, as the game has
// (SDL's own) when a mission starts: the first thread of a process pays
// once for the thread set-up and the first thread's malloc arena, which
// would otherwise land in the first cycle measured. range(0) 1: in a folder
// with the game's release log, which each of the cycle's four reports
// closes and reopens; the other cases run where there is none.
void BM_TurnOffTurnOnFirstCycle(benchmark::State& state)
{
    if (std::freopen("/dev/null", "w", stderr) == nullptr)
        std::abort();
    const bool bReleaseLog = state.range(0) != 0;
    char szHere[4096];
    if (::getcwd(szHere, sizeof(szHere)) == nullptr)
        std::abort();
    if (bReleaseLog)
    {
        const std::string strLogs = Folder() + "/logs";
        ::mkdir(strLogs.c_str(), 0777);
        ::mkdir((strLogs + "/Data").c_str(), 0777);
        ::mkdir((strLogs + "/Data/Configuration").c_str(), 0777);
        if (::chdir(strLogs.c_str()) != 0)
            std::abort();
        LogFile.Restart();
    }
    {
        Level warm(16);
        warm.mpFinder->TurnOn();
        warm.mpFinder->TurnOff();
    }
    for (auto _ : state)
    {
        Level level(16);
        level.mpFinder->TurnOn();
        SDL_Delay(5);
        const auto start = std::chrono::steady_clock::now();
        level.mpFinder->TurnOff();
        level.mpFinder->TurnOn();
        const auto stop = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(stop - start).count());
        level.mpFinder->TurnOff();
    }
    if (bReleaseLog)
    {
        if (::chdir(szHere) != 0)
            std::abort();
        LogFile.Restart();
    }
}
BENCHMARK(BM_TurnOffTurnOnFirstCycle)
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Iterations(100)
    ->Unit(benchmark::kMicrosecond);

// The reference: a bare SDL thread that waits on a KWEvent, woken and joined.
struct BareThread
{
    static int Main(void* p)
    {
        BareThread* pThis = static_cast<BareThread*>(p);
        while (!pThis->mbStop.load())
            pThis->mpEvent->WaitForEvent(-1);
        return 0;
    }
    std::atomic<bool> mbStop{false};
    KWEvent* mpEvent = nullptr;
};

void BM_BareThreadStartWakeJoin(benchmark::State& state)
{
    for (auto _ : state)
    {
        BareThread thread;
        thread.mpEvent = new KWEvent("");
        SDL_Thread* pThread = SDL_CreateThread(BareThread::Main, &thread);
        thread.mbStop = true;
        thread.mpEvent->TriggerEvent();
        SDL_WaitThread(pThread, nullptr);
        delete thread.mpEvent;
    }
}
BENCHMARK(BM_BareThreadStartWakeJoin)->Unit(benchmark::kMicrosecond);
}  // namespace
