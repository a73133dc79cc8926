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
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "RZElementActorCivilian.h"
#include "RZElementActorPC.h"
#include "RZElementActorSoldier.h"
#include "RZElementObject.h"
#include "RZElementsEngine.h"
#include "RZLevelEngine.h"
#include "RZLevelScript.h"
#include "RZPerception.h"
#include "RZSequence.h"
#include "RZSequenceManager.h"
#include "RZSightObstacle.h"
#include "RZSpriteEngine.h"
#include "RZStateHuman.h"
#include "TwInertElement.h"
#include "TwLevelLoader.h"

namespace
{
class PC : public RZElementActorPC
{
public:
    void Render(uint32_t, const KWGeoBoundingBox2D&, const KWGeoVector2D&, uint32_t) override {}
    void InitializeFromProtoStream(KWFile&) override {}
};

class Target : public tw_test::InertElement<RZElement>
{
public:
    Target() : InertElement(RZElementType::kFXTarget, true) {}
};

class Bindings : public RZLevelScript
{
public:
    Bindings() { mpScript = this; }
    bool InitializeStaticExtensions() override { return true; }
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

using SightLine = std::pair<KWGeoPoint3D, KWGeoPoint3D>;

struct Cast
{
    static constexpr int kPCs = 8, kSoldiers = 60, kCivilians = 20, kObjects = 100, kTargets = 20;
    static constexpr float kfSize = 24 * 64.0f;

    Bindings mBindings;
    World mWorld;
    RZSequenceManager mManager;
    RZFastFindGrid mGrid;
    std::vector<RZProfileFighter> mvecFighters;
    std::vector<RZProfileCivilian> mvecCivilians;
    RZProfileObject mObjectProfile;
    std::vector<std::unique_ptr<RZStateFighter>> mvecPCStates;
    std::vector<RZElementActorHuman*> mvecHumans;  // the player characters first; owned
    std::vector<RZElement*> mvecElements;          // the world's element list, every one; owned
    std::vector<SightLine> mvecLines;              // one tick's lines of sight, in the update's order

    Cast()
    {
        char szTemplate[] = "/tmp/tw_bench_XXXXXX";
        const std::string strDir = ::mkdtemp(szTemplate);
        const std::string strCommand = std::string("python3 '") + TW_LEVEL_WRITER + "' '" + strDir + "' perception";
        if (std::system(strCommand.c_str()) != 0)
            std::abort();
        RZResetLevelCounters();
        RZFastFindGrid::mpFastFindGrid = &mGrid;
        mGrid.SizeMap(24, 24);
        if (!tw_test::LoadLevelFile(strDir + "/perception.qdp", mGrid))
            std::abort();
        mGrid.Finalize();
        std::system(("rm -rf '" + strDir + "'").c_str());

        std::mt19937 rng(4444);
        auto uniform = [&](float a, float b) { return std::uniform_real_distribution<float>(a, b)(rng); };
        auto place = [&](RZElement& element) {
            element.GetSprite()->SetLocation(
                RZLocation(KWGeoPoint2D(uniform(20, kfSize - 20), uniform(20, kfSize - 20)), 0, nullptr));
            element.GetSprite()->ComputePositionAll();
            element.GetSprite()->mulHeading = rng() % 16;
            element.mfIllumination = uniform(0.2f, 1.0f);
        };
        mvecFighters.resize(kPCs + kSoldiers);
        mvecCivilians.resize(kCivilians);
        for (RZProfileHuman* p : Profiles())
        {
            p->maslValues[RZHumanValue::kObservation] = static_cast<int32_t>(rng() % 3);
            p->maslValues[RZHumanValue::kDiscretion] = static_cast<int32_t>(rng() % 3);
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
            place(*p);
            p->mulActionState = rng() % 4;  // some walk, some run
            p->RefreshProducedNoise();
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
            place(*p);
            mvecElements.push_back(p);
        }
        for (int i = 0; i < kTargets; ++i)
        {
            auto* p = new Target;
            place(*p);
            p->GetSprite()->mulCurrentAnimation = 1;
            mvecElements.push_back(p);
        }
        // As the world registers them: each element in turn with every
        // human that is to perceive it.
        for (RZElementActorHuman* pSeen : mvecHumans)
            for (RZElementActorHuman* pSeer : mvecHumans)
                if (pSeen->IsPC() != pSeer->IsPC())
                    pSeer->AddDetectable(pSeen, 0);
        for (size_t ul = mvecHumans.size(); ul < mvecElements.size(); ++ul)
            for (RZElementActorHuman* pSeer : mvecHumans)
                pSeer->AddDetectable(mvecElements[ul], ul < mvecHumans.size() + kObjects ? 2 : 3);
        // A few ticks let the idle elements start and the sightings settle.
        for (int i = 0; i < 10; ++i)
            Tick();
        Probe();
    }
    ~Cast()
    {
        mManager.mlistToBeLaunched.Clear();
        mManager.mlistSequences.Destroy();
        for (RZElement* p : mvecElements)
            delete p;
        RZFastFindGrid::mpFastFindGrid = nullptr;
        tw_test::ClearMoveLayers();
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
    void Perceive()
    {
        for (RZElementActorHuman* p : mvecHumans)
            p->UpdateDetection(false);
    }

    // The update's sight decisions made again from the humans' own answers,
    // recording each line of sight it asks of the grid.
    void Probe()
    {
        mvecLines.clear();
        for (RZElementActorHuman* p : mvecHumans)
        {
            RZPerception::RZsightTest test;
            p->ComputeEyesPoint(test.mEye, RZPosture::kCurrent);
            test.mFacing = p->GetDirectionVector();
            test.mfNearSquared = p->IsNPC() ? RZPerception::kfNearSquaredNPC : RZPerception::kfNearSquaredOther;
            const KWGeoPoint2D ground = p->GetPositionGround();
            const float fReachX = 2.0f * p->mfViewRange, fReachY = fReachX * RZPerception::kfIsoRatio;
            for (RZDetectableList& list : p->mlDetectables)
                for (int32_t sl = 0; sl < list.Size(); ++sl)
                {
                    RZDetectable& entry = list[sl];
                    const KWGeoPoint2D there = entry.mpElement->GetPositionGround();
                    if (entry.muwCounter == 0 &&
                        (there.x < ground.x - fReachX || there.x > ground.x + fReachX ||
                         there.y < ground.y - fReachY || there.y > ground.y + fReachY))
                        continue;
                    KWGeoPoint3D point;
                    float fFactor = 1.0f;
                    test.mbAllAround = false;
                    if (entry.mulType == 0)
                    {
                        auto* pTarget = static_cast<RZElementActorHuman*>(entry.mpElement);
                        pTarget->ComputeDetectionPoint(point);
                        fFactor = pTarget->GetDiscretionRangeFactor(entry.mbSeen);
                    }
                    else
                    {
                        const KWGeoVector3D& at = entry.mpElement->GetSprite()->GetPosition3D();
                        point = KWGeoPoint3D(at.x, at.y, at.z + 10.0f);
                        test.mbAllAround = p->IsPC() && entry.mbSeen;
                    }
                    test.mfRange = fFactor * p->mfViewRange;
                    RZPerception::GeometricalVisibility(test, point, [&] {
                        mvecLines.emplace_back(test.mEye, point);
                        return mGrid.IsReachable(test.mEye, point, RZSightObstacleType::kSight);
                    });
                }
        }
    }
};

Cast& TheCast()
{
    static Cast cast;
    return cast;
}

void Report(benchmark::State& state, const Cast& cast)
{
    const double dLines = static_cast<double>(cast.mvecLines.size());
    state.counters["sight_lines_per_tick"] = dLines;
    state.counters["sight_lines_per_s"] =
        benchmark::Counter(dLines * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_ElementTickOfTheCast(benchmark::State& state)
{
    Cast& cast = TheCast();
    for (auto _ : state)
        cast.Tick();
    Report(state, cast);
}
BENCHMARK(BM_ElementTickOfTheCast)->Unit(benchmark::kMicrosecond);

void BM_PerceptionOfTheCast(benchmark::State& state)
{
    Cast& cast = TheCast();
    for (auto _ : state)
        cast.Perceive();
    Report(state, cast);
}
BENCHMARK(BM_PerceptionOfTheCast)->Unit(benchmark::kMicrosecond);

void BM_SameSightLinesStraightToTheGrid(benchmark::State& state)
{
    Cast& cast = TheCast();
    for (auto _ : state)
        for (const SightLine& line : cast.mvecLines)
            benchmark::DoNotOptimize(cast.mGrid.IsReachable(line.first, line.second, RZSightObstacleType::kSight));
    Report(state, cast);
}
BENCHMARK(BM_SameSightLinesStraightToTheGrid)->Unit(benchmark::kMicrosecond);
}  // namespace
