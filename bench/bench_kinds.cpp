// The element tick of a mission's cast: 8 player characters, 60 soldiers
// and 20 civilians on the empty brain, 100 objects and 20 targets on the
// level writer's perception level of 200 sight obstacles, registered as at
// mission start (the non-player characters see the player characters and
// the player characters them, everybody the objects and targets). Every
// element's tick runs, last to first, then the sequence manager's. Beside
// it, perception alone (each human's UpdateDetection) and the same lines of
// sight sent straight to the grid. Goal: the whole tick within 4 ms, a
// tenth of the 40 ms turn.
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <span>
#include <vector>

#include "BenchCast.h"
#include "PerceptionBenchLevel.h"
#include "RZElementActorCivilian.h"
#include "RZElementActorPC.h"
#include "RZElementActorSoldier.h"
#include "RZElementObject.h"
#include "RZElementsEngine.h"
#include "RZLevelEngine.h"
#include "RZSequence.h"
#include "RZSequenceManager.h"
#include "RZSpriteEngine.h"
#include "RZStateHuman.h"

namespace
{
using bench_cast::SightLine;
using bench_cast::Target;

class PC : public RZElementActorPC
{
public:
    void Render(uint32_t, const KWGeoBoundingBox2D&, const KWGeoVector2D&, uint32_t) override {}
    void InitializeFromProtoStream(KWFile&) override {}
};

// The world's tick counter, its actors and its non-player characters.
class World : public RZLevelEngine, public RZSpriteEngine, public RZElementsEngine
{
public:
    World()
    {
        RZLevelEngine::mpEngine = this;
        RZSpriteEngine::mpEngine = this;
        RZElementsEngine::mpEngine = this;
    }
    ~World() override
    {
        RZLevelEngine::mpEngine = nullptr;
        RZSpriteEngine::mpEngine = nullptr;
        RZElementsEngine::mpEngine = nullptr;
    }
    uint32_t GetTickCounter() const override { return mulTick; }
    uint32_t GetTick() const override { return mulTick; }
    uint16_t GetShadowColor() const override { return 0; }
    const KWList<RZLevelElement*>& GetActors() const override { return mlistActors; }
    const KWList<RZLevelElement*>& GetPlayerCharacters() const override { return mlistPCs; }
    const KWList<RZElementActorHuman*>& GetNPCs() const override { return mlistNPCs; }
    uint16_t GetSightRange() const override { return 300; }

    uint32_t mulTick = 1;
    KWList<RZLevelElement*> mlistActors;
    KWList<RZLevelElement*> mlistPCs;
    KWList<RZElementActorHuman*> mlistNPCs;
};

struct Cast
{
    static constexpr int kPCs = 8, kSoldiers = 60, kCivilians = 20, kObjects = 100, kTargets = 20;

    bench_cast::Bindings mBindings;
    World mWorld;
    RZSequenceManager mManager;
    PerceptionBenchLevel mLevel;
    RZFastFindGrid& mGrid = mLevel.mGrid;
    std::vector<RZProfileFighter> mvecFighters;
    std::vector<RZProfileCivilian> mvecCivilians;
    RZProfileObject mObjectProfile;
    std::vector<std::unique_ptr<RZStateFighter>> mvecPCStates;
    std::vector<RZElementActorHuman*> mvecHumans;  // the player characters first; owned
    std::vector<RZElement*> mvecElements;          // the world's element list, every one; owned
    std::vector<SightLine> mvecLines;              // one tick's lines of sight, in the update's order

    Cast()
    {
        std::mt19937 rng(4444);
        mvecFighters.resize(kPCs + kSoldiers);
        mvecCivilians.resize(kCivilians);
        for (RZProfileHuman* p : Profiles())
        {
            bench_cast::DrawSenses(rng, *p);
            p->mulHumanType = rng() % 2 == 0 ? RZHumanType::kGangster : RZHumanType::kCop;
        }
        for (int i = 0; i < kPCs; ++i)
        {
            auto* p = new PC;
            mvecPCStates.push_back(std::make_unique<RZStateFighter>(&mvecFighters[i]));
            p->mpStateHuman = mvecPCStates.back().get();
            p->InitViewRange();
            mvecHumans.push_back(p);
            mWorld.mlistPCs.InsertLast(p);
        }
        for (int i = 0; i < kSoldiers; ++i)
        {
            auto* p = new RZElementActorSoldier;
            p->Create(&mvecFighters[kPCs + i], false);
            mvecHumans.push_back(p);
        }
        for (int i = 0; i < kCivilians; ++i)
        {
            auto* p = new RZElementActorCivilian;
            p->Create(&mvecCivilians[i], false);
            mvecHumans.push_back(p);
        }
        for (RZElementActorHuman* p : mvecHumans)
        {
            bench_cast::PlaceHuman(rng, *p);
            mvecElements.push_back(p);
            mWorld.mlistActors.InsertLast(p);
            if (p->IsNPC())
                mWorld.mlistNPCs.InsertLast(p);
        }
        mObjectProfile.meType = RZObjectType::kStuff;
        for (int i = 0; i < kObjects; ++i)
        {
            auto* p = new RZElementObject(RZElementType::kObject, true);
            p->mpProfile = &mObjectProfile;
            bench_cast::Place(rng, *p);
            mvecElements.push_back(p);
        }
        for (int i = 0; i < kTargets; ++i)
        {
            auto* p = new Target;
            bench_cast::PlaceTarget(rng, *p);
            mvecElements.push_back(p);
        }
        const std::span<RZElement* const> spanRest(mvecElements.begin() + mvecHumans.size(), mvecElements.end());
        bench_cast::RegisterAsAtMissionStart(mvecHumans, spanRest.first(kObjects), spanRest.subspan(kObjects));
        // A few ticks let the idle elements start and the sightings settle.
        for (int i = 0; i < 10; ++i)
            Tick();
        bench_cast::Probe(mvecHumans, mGrid, mvecLines);
    }
    ~Cast()
    {
        mManager.mlistToBeLaunched.Clear();
        mManager.mlistSequences.Destroy();
        for (RZElement* p : mvecElements)
            delete p;
    }
    std::vector<RZProfileHuman*> Profiles()
    {
        std::vector<RZProfileHuman*> vec;
        for (auto& p : mvecFighters)
            vec.push_back(&p);
        for (auto& p : mvecCivilians)
            vec.push_back(&p);
        return vec;
    }

    // One world tick of the elements, as the world engine runs it.
    void Tick()
    {
        ++mWorld.mulTick;
        for (size_t ul = mvecElements.size(); ul-- > 0;)
            mvecElements[ul]->Hourglass();
        mManager.Hourglass();
    }
    void Perceive() { bench_cast::UpdateDetectionOfAll(mvecHumans); }
};

Cast& TheCast()
{
    static Cast cast;
    return cast;
}

void BM_ElementTickOfTheCast(benchmark::State& state)
{
    Cast& cast = TheCast();
    for (auto _ : state)
        cast.Tick();
    bench_cast::Report(state, cast.mvecLines);
}
BENCHMARK(BM_ElementTickOfTheCast)->Unit(benchmark::kMicrosecond);

void BM_PerceptionOfTheCast(benchmark::State& state)
{
    Cast& cast = TheCast();
    for (auto _ : state)
        cast.Perceive();
    bench_cast::Report(state, cast.mvecLines);
}
BENCHMARK(BM_PerceptionOfTheCast)->Unit(benchmark::kMicrosecond);

void BM_SameSightLinesStraightToTheGrid(benchmark::State& state)
{
    Cast& cast = TheCast();
    bench_cast::SightLinesStraightToTheGrid(state, cast.mGrid, cast.mvecLines);
}
BENCHMARK(BM_SameSightLinesStraightToTheGrid)->Unit(benchmark::kMicrosecond);
}  // namespace
