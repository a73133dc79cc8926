// One tick of fighting: ten soldiers with loaded guns, each seeing four
// armed player characters on the perception level, decide after a pause
// between shots. A friend of theirs is shooting and no cover point is near,
// so each soldier scores every combat location around it against every
// enemy before it acts. The reference asks the grid the same lines of fire
// (each enemy's hand to each scored place, raised 40) straight. Goal: the
// ten decisions under 4 ms (10 % of the 40 ms turn).
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

#include "BenchBrain.h"
#include "BenchCast.h"
#include "PerceptionBenchLevel.h"
#include "RZAIPorts.h"
#include "RZArtificialMalignity.h"
#include "RZElementActorPC.h"
#include "RZElementActorSoldier.h"
#include "RZElementObject.h"
#include "RZElementsEngine.h"
#include "RZFastFindGrid.h"
#include "RZProfile.h"
#include "RZSequence.h"
#include "RZSequenceManager.h"
#include "RZStateHuman.h"

namespace
{
constexpr int kSoldiers = 10;
constexpr int kPCs = 4;

class Soldier : public RZElementActorSoldier
{
public:
    void Render(uint32_t, const KWGeoBoundingBox2D&, const KWGeoVector2D&, uint32_t) override {}
    uint32_t GetCamp() const override { return 0; }
    bool MatchesFlags(uint16_t) override { return true; }
    RZArtificialMalignity& Brain() { return dynamic_cast<RZArtificialMalignity&>(GetBrain()); }
};

class PC : public RZElementActorPC
{
public:
    PC() : RZElementActorPC(RZElementType::kPC) {}
    void Render(uint32_t, const KWGeoBoundingBox2D&, const KWGeoVector2D&, uint32_t) override {}
};

class Elements : public RZElementsEngine
{
public:
    Elements() { mpEngine = this; }
    ~Elements() override { mpEngine = nullptr; }
    const KWList<RZElementActorHuman*>& GetNPCs() const override { return mlistNPCs; }
    KWList<RZElementActorHuman*> mlistNPCs;
};

class Engine : public RZAIEngine
{
public:
    Engine() { mpEngine = this; }
    ~Engine() override { mpEngine = nullptr; }
    const KWArray<RZElementActorSoldier*>& GetSoldiers() const override { return marraySoldiers; }
    uint32_t GetLevelWidth() const override { return 1536; }
    uint32_t GetLevelHeight() const override { return 1536; }
    KWArray<RZElementActorSoldier*> marraySoldiers;
};

struct Scene
{
    bench_cast::Bindings mBindings;
    PerceptionBenchLevel mLevel;
    bench_brain::World mWorld{100};
    Elements mElements;
    Engine mEngine;
    RZSequenceManager mManager;
    RZArtificialIntelligenceFactory mFactory;
    RZProfileObject mGun;
    std::vector<std::unique_ptr<Soldier>> mvecSoldiers;  // the last one is the friend who shoots
    std::vector<std::unique_ptr<PC>> mvecPCs;
    std::vector<RZStateHuman> mvecStates;
    std::vector<std::unique_ptr<RZElementObject>> mvecGuns;
    // The reference's lines: every enemy's hand to every place a soldier scores.
    std::vector<std::pair<KWGeoPoint3D, KWGeoPoint3D>> mvecLines;

    Scene()
    {
        mFactory.Install();
        mGun.meType = RZObjectType::kGun;
        mGun.meSubtype = RZObjectSubtype::kRevolver;
        mGun.mfRange = 600.0f;
        mvecStates.resize(kSoldiers + 1 + kPCs);
        std::mt19937 rng(5151);
        std::uniform_real_distribution<float> around(-150.0f, 150.0f);
        auto Put = [&](RZElementActorHuman& human, float fX, float fY, RZStateHuman& state) {
            human.mpStateHuman = &state;
            human.mpSequenceManager = &mManager;
            human.mbActive = true;
            RZSprite& sprite = *human.GetSprite();
            sprite.mboxMove = KWGeoBoundingBox2D(KWGeoPoint2D(-5.0f, -5.0f), KWGeoPoint2D(5.0f, 5.0f));
            sprite.SetLocation(RZLocation(KWGeoPoint2D(fX, fY), 0, mLevel.mGrid.GetSectorTable().Get(0)));
            sprite.ComputePositionAll();
            sprite.mv3FlightPosition3D = sprite.mv3Position3D;
            sprite.mulHeading = rng() % 16;
            human.mpStateHuman->mvecInventory.clear();
            auto pGun = std::make_unique<RZElementObject>(RZElementType::kObject, false);
            pGun->mpProfile = &mGun;
            pGun->mulQuantity = 6;
            pGun->mbActive = true;
            human.AddInventoryObject(pGun.get(), false);
            human.mpHeldObject = pGun.get();
            mvecGuns.push_back(std::move(pGun));
        };
        auto friendly = std::make_unique<Soldier>();
        Put(*friendly, 700.0f, 700.0f, mvecStates[kSoldiers]);
        friendly->GetBrain().mulSubstate = SUBSTATE_ATTACKING_SHOOTING;
        friendly->GetBrain().mulState = AISTATE_ATTACKING;
        for (int i = 0; i < kSoldiers; ++i)
        {
            mvecSoldiers.push_back(std::make_unique<Soldier>());
            Soldier& soldier = *mvecSoldiers.back();
            // Every soldier must see the friend shooting, or it would not
            // look for a better place.
            do
                Put(soldier, 700.0f + around(rng), 700.0f + around(rng), mvecStates[static_cast<size_t>(i)]);
            while (!soldier.IsDetecting360Degrees(friendly.get()));
            mElements.mlistNPCs.InsertLast(&soldier);
            mEngine.marraySoldiers.InsertLast(&soldier);
        }
        mElements.mlistNPCs.InsertLast(friendly.get());
        mEngine.marraySoldiers.InsertLast(friendly.get());
        mvecSoldiers.push_back(std::move(friendly));
        for (int i = 0; i < kPCs; ++i)
        {
            mvecPCs.push_back(std::make_unique<PC>());
            Put(*mvecPCs.back(), 950.0f + around(rng), 700.0f + around(rng),
                mvecStates[static_cast<size_t>(kSoldiers + 1 + i)]);
            for (int s = 0; s < kSoldiers; ++s)
            {
                mvecSoldiers[s]->AddDetectable(mvecPCs.back().get(), RZDetectableKind::kHostileHuman);
                RZDetectableList& list = mvecSoldiers[s]->mlDetectables[RZDetectableKind::kHostileHuman];
                list[list.Size() - 1].mbSeen = true;
            }
        }
        for (int s = 0; s < kSoldiers; ++s)
        {
            Soldier& soldier = *mvecSoldiers[s];
            KWList<RZLocation> places;
            soldier.Brain().CreateListOfCombatLocations(places);
            places.InsertLast(RZArtificialIntelligence::Position(&soldier, false));
            for (int32_t sl = 0; sl < places.Size(); ++sl)
            {
                KWGeoPoint3D point = RZArtificialIntelligence::PositionToPoint3D(places.Get(sl), false);
                point.z += 40.0f;
                for (auto& pPC : mvecPCs)
                {
                    KWGeoPoint3D hand;
                    pPC->ComputeHandPoint(hand, -666.0f);
                    mvecLines.emplace_back(hand, point);
                }
            }
        }
    }
    ~Scene()
    {
        Clear();
        for (auto& p : mvecSoldiers)
            p->mpHeldObject = nullptr;
        for (auto& p : mvecPCs)
            p->mpHeldObject = nullptr;
    }
    void Clear()
    {
        for (auto& p : mvecSoldiers)
            p->mpCurrentElement = nullptr;
        mManager.mlistToBeLaunched.Clear();
        mManager.mlistSequences.Destroy();
    }
};

Scene& TheScene()
{
    static Scene scene;
    return scene;
}

void BM_BattleDecisionsOf10Against4(benchmark::State& state)
{
    Scene& scene = TheScene();
    int64_t llMoves = 0, llShots = 0;
    for (auto _ : state)
    {
        for (int s = 0; s < kSoldiers; ++s)
        {
            RZArtificialMalignity& brain = scene.mvecSoldiers[s]->Brain();
            brain.mCurrentState = AISTATE_ATTACKING;
            brain.mCurrentSubstate = SUBSTATE_ATTACKING_SHOOTING_PAUSE;
            brain.BattleDecisions();
            llMoves += brain.mCurrentSubstate == SUBSTATE_ATTACKING_RUNNING_TO_BETTER_POSITION;
            llShots += brain.mCurrentSubstate == SUBSTATE_ATTACKING_SHOOTING;
        }
        state.PauseTiming();
        scene.Clear();
        state.ResumeTiming();
    }
    state.counters["moves/tick"] = static_cast<double>(llMoves) / static_cast<double>(state.iterations());
    state.counters["shots/tick"] = static_cast<double>(llShots) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_BattleDecisionsOf10Against4)->Unit(benchmark::kMicrosecond);

void BM_GridLinesOfFireFor10Against4(benchmark::State& state)
{
    Scene& scene = TheScene();
    const RZFastFindGrid& grid = scene.mLevel.mGrid;
    int64_t llFree = 0;
    for (auto _ : state)
        for (const auto& [hand, point] : scene.mvecLines)
            llFree += grid.IsReachable(hand, point, RZsightObstacleType{2});
    state.counters["lines/tick"] = static_cast<double>(scene.mvecLines.size());
    state.counters["free/tick"] = static_cast<double>(llFree) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_GridLinesOfFireFor10Against4)->Unit(benchmark::kMicrosecond);
}  // namespace
