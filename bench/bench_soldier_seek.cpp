// The soldiers' searches. (1) One tick after a shot: the reaction timers of
// 60 soldiers of attitude 2 fire and each plans a search of radius 300 around
// the shot (the heard-noise row's search) over the mission's 300
// seek points, all within reach in one 1200 x 1200 building, so that nearly
// every point is picked and inserted. The reference sorts the same 300
// scores 60 times. Goal: the tick under 4 ms (10 % of the 40 ms turn).
// (2) The periodic work of the same 60 soldiers, spread over 16 ticks as the
// bodies call it, beside the same bodies ticking on the empty brain. Goal:
// under 0.1 ms added a tick.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

#include "BenchBrain.h"
#include "BenchCast.h"
#include "BenchSoldier.h"
#include "PositionTestSupport.h"
#include "RZAIPoints.h"
#include "RZAIPorts.h"
#include "RZArtificialMalignity.h"
#include "RZElementActorSoldier.h"
#include "RZElementsEngine.h"
#include "RZLevelEngine.h"
#include "RZLevelScript.h"
#include "RZSequence.h"
#include "RZSequenceManager.h"
#include "RZStateHuman.h"

namespace
{
using Soldier = bench_soldier::Soldier<1>;
constexpr int kSoldiers = 60;
constexpr int kSeekPoints = 300;
constexpr float kfSize = 1200.0f;

struct Scene
{
    bench_cast::Bindings mBindings;
    bench_brain::World mWorld{1000};
    bench_soldier::Engine mEngine{1300};
    bench_soldier::Elements mElements;
    RZSequenceManager mManager;
    position_test::SmallLevel mLevel{24, 24};
    RZArtificialIntelligenceFactory mFactory;
    RZSectorMotionArea* mpRoom = nullptr;
    std::vector<std::unique_ptr<Soldier>> mvecSoldiers;
    std::vector<std::unique_ptr<RZElementsArtificialIntelligence>> mvecOtherBrains;
    std::vector<RZStateHuman> mvecStates;
    RZLocation mShot;
    bool mbMalignity = true;

    Scene()
    {
        mFactory.Install();
        mpRoom = mLevel.AddRoom(position_test::Rectangle(0, 0, kfSize, kfSize));
        mLevel.Finish();
        std::mt19937 rng(5151);
        std::uniform_real_distribution<float> inside(20.0f, kfSize - 20.0f);
        RZArtificialIntelligence::marraySeekPoints.Destroy();
        for (int i = 0; i < kSeekPoints; ++i)
        {
            auto* p = new RZSeekPoint;
            p->x = inside(rng);
            p->y = inside(rng);
            p->mpSector = mpRoom;
            p->mulIndex = static_cast<uint32_t>(i);
            p->AddRandomDirections(static_cast<uint32_t>(i));
            RZArtificialIntelligence::marraySeekPoints.InsertLast(p);
        }
        mShot = RZLocation(KWGeoPoint2D(600.0f, 600.0f), 0, mpRoom);
        mvecStates.resize(kSoldiers);
        // Soldiers stand around the shot, most within 500 of each other.
        std::normal_distribution<float> around(600.0f, 150.0f);
        for (int i = 0; i < kSoldiers; ++i)
        {
            mvecSoldiers.push_back(std::make_unique<Soldier>());
            Soldier& soldier = *mvecSoldiers.back();
            soldier.mpStateHuman = &mvecStates[static_cast<size_t>(i)];
            soldier.mpSequenceManager = &mManager;
            RZSprite& sprite = *soldier.GetSprite();
            sprite.mboxMove = KWGeoBoundingBox2D(KWGeoPoint2D(-5.0f, -5.0f), KWGeoPoint2D(5.0f, 5.0f));
            const float fX = std::clamp(around(rng), 30.0f, kfSize - 30.0f);
            const float fY = std::clamp(around(rng), 30.0f, kfSize - 30.0f);
            sprite.SetLocation(RZLocation(KWGeoPoint2D(fX, fY), 0, mpRoom));
            sprite.mulHeading = static_cast<uint32_t>(i % 16);
            sprite.ComputePositionAll();
            soldier.Brain().mAttitude = ATTITUDE_ZEALOUS;
            mEngine.marraySoldiers.InsertLast(&soldier);
            mElements.mlistNPCs.InsertLast(&soldier);
            mvecOtherBrains.emplace_back(new RZElementsArtificialIntelligence);
        }
    }
    ~Scene()
    {
        Use(true);
        Clear();
        mvecSoldiers.clear();
        RZArtificialIntelligence::marraySeekPoints.Destroy();
    }
    // The shot was heard: every soldier waits in the heard-noise reaction, on yellow.
    void HeardTheShot()
    {
        for (auto& p : mvecSoldiers)
        {
            RZArtificialMalignity& brain = p->Brain();
            brain.mCurrentState = AISTATE_SEEKING;
            brain.mCurrentSubstate = SUBSTATE_SEEKING_HEARDNOISE_REACTIONTIME;
            brain.mAlertStatus = ALERT_YELLOW;
            brain.mAlertLocation = mShot;
            brain.mbTimerArmed = true;
            brain.mTimerSubstate = SUBSTATE_SEEKING_HEARDNOISE_REACTIONTIME;
        }
        for (int32_t sl = 0; sl < RZArtificialIntelligence::marraySeekPoints.Size(); ++sl)
        {
            RZSeekPoint* p = RZArtificialIntelligence::marraySeekPoints.Get(sl);
            p->mulInterestTime = 0;
            p->mbSeeking = false;
        }
    }
    void Clear()
    {
        for (auto& p : mvecSoldiers)
            p->mpCurrentElement = nullptr;
        mManager.mlistToBeLaunched.Clear();
        mManager.mlistSequences.Destroy();
    }
    void Use(bool bMalignity)
    {
        if (bMalignity == mbMalignity)
            return;
        mbMalignity = bMalignity;
        for (size_t i = 0; i < mvecSoldiers.size(); ++i)
            mvecOtherBrains[i].reset(mvecSoldiers[i]->SwapBrain(mvecOtherBrains[i].release()));
    }
};

Scene& TheScene()
{
    static Scene scene;
    return scene;
}

void BM_SixtySoldiersPlanASearchInOneTick(benchmark::State& state)
{
    Scene& scene = TheScene();
    scene.Use(true);
    int64_t llRoute = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        scene.Clear();
        scene.HeardTheShot();
        state.ResumeTiming();
        // Each reaction timer fires into its brain.
        for (auto& p : scene.mvecSoldiers)
            p->Brain().Think(EVENT_TIMER);
        state.PauseTiming();
        for (auto& p : scene.mvecSoldiers)
            llRoute += static_cast<int64_t>(p->Brain().mlistSeekRoute.size());
        state.ResumeTiming();
    }
    state.counters["route/soldier"] =
        static_cast<double>(llRoute) / static_cast<double>(state.iterations()) / kSoldiers;
}

void BM_SortingTheSameScoresSixtyTimes(benchmark::State& state)
{
    Scene& scene = TheScene();
    std::vector<std::pair<float, int32_t>> vecScores, vecSorted;
    for (int32_t sl = 0; sl < RZArtificialIntelligence::marraySeekPoints.Size(); ++sl)
    {
        const RZSeekPoint* p = RZArtificialIntelligence::marraySeekPoints.Get(sl);
        const float fDX = p->x - scene.mShot.x, fDY = p->y - scene.mShot.y;
        vecScores.emplace_back(fDX * fDX + fDY * fDY, sl);
    }
    for (auto _ : state)
        for (int i = 0; i < kSoldiers; ++i)
        {
            vecSorted = vecScores;
            std::sort(vecSorted.begin(), vecSorted.end());
            benchmark::DoNotOptimize(vecSorted.data());
        }
}

// 16 ticks of every body.
void Ticks(Scene& scene)
{
    for (int i = 0; i < 16; ++i)
    {
        ++scene.mWorld.mulTick;
        for (auto& p : scene.mvecSoldiers)
            benchmark::DoNotOptimize(p->Hourglass());
    }
}

void OnDuty(Scene& scene)
{
    scene.Clear();
    for (auto& p : scene.mvecSoldiers)
    {
        RZArtificialMalignity& brain = p->Brain();
        brain.mCurrentState = AISTATE_DEFAULT;
        brain.mCurrentSubstate = SUBSTATE_DEFAULT_ENROUTE;
        brain.mAlertStatus = ALERT_GREEN;
        brain.mbTimerArmed = false;
        brain.mLastGoToTarget = RZLocation();
    }
}

// Each soldier's periodic work falls on its own tick of the 16, as the
// bodies spread it; the frame numbers run through every 64th so that the
// idle check counts.
void BM_PeriodicWorkOfSixtyOver16Ticks(benchmark::State& state)
{
    Scene& scene = TheScene();
    scene.Use(true);
    OnDuty(scene);
    uint32_t ulFrame = 0;
    for (auto _ : state)
        for (int i = 0; i < 16; ++i, ++ulFrame)
            for (size_t ul = static_cast<size_t>(i); ul < scene.mvecSoldiers.size(); ul += 16)
                scene.mvecSoldiers[ul]->Brain().The16thFrame(ulFrame * 16);
    state.counters["per tick"] = benchmark::Counter(16.0 * static_cast<double>(state.iterations()),
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    scene.Clear();
}

void BM_SameTicksOnTheEmptyBrain(benchmark::State& state)
{
    Scene& scene = TheScene();
    scene.Use(false);
    for (auto _ : state)
        Ticks(scene);
    scene.Use(true);
}
}  // namespace

BENCHMARK(BM_SixtySoldiersPlanASearchInOneTick)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SortingTheSameScoresSixtyTimes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PeriodicWorkOfSixtyOver16Ticks)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SameTicksOnTheEmptyBrain)->Unit(benchmark::kMicrosecond);
