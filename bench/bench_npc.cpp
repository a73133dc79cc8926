// The element tick of a mission's cast on the empty brain: 8 player
// characters, 60 soldiers and 20 civilians (non-player characters whose
// brain is the empty one), 100 objects and 20 targets registered as the
// world registers them at mission start, on the level writer's perception
// level of 200 sight obstacles. Cases: the humans' whole tick (the NPCs'
// brain driving included), their perception alone (its share), and the
// same lines of sight sent straight to the grid. Goal: the tick within
// 4 ms, a tenth of the 40 ms turn.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "RZElementActorHuman.h"
#include "RZElementActorNPC.h"
#include "RZSequenceManager.h"
#include "RZElementObject.h"
#include "RZLevelEngine.h"
#include "RZLevelScript.h"
#include "RZPerception.h"
#include "RZSightObstacle.h"
#include "RZStateHuman.h"
#include "TwInertElement.h"
#include "TwLevelLoader.h"

namespace
{
class Human : public RZElementActorHuman
{
public:
    explicit Human(uint32_t ulType) : RZElementActorHuman(ulType, true) {}
    void Render(uint32_t, const KWGeoBoundingBox2D&, const KWGeoVector2D&, uint32_t) override {}
    void InitializeFromProtoStream(KWFile&) override {}
    uint32_t GetCamp() const override { return 0; }
    bool MatchesFlags(uint16_t) override { return true; }
};

class NPC : public RZElementActorNPC
{
public:
    explicit NPC(uint32_t ulType) : RZElementActorNPC(ulType) {}
    void Render(uint32_t, const KWGeoBoundingBox2D&, const KWGeoVector2D&, uint32_t) override {}
    uint32_t GetCamp() const override { return 1; }
    bool MatchesFlags(uint16_t) override { return true; }
};

// Short rows for the animations an idle human plays, so that the tick plays
// frames instead of reporting missing ones.
struct Rows
{
    Rows() : mvecFirst(kSpriteAnimationCodes, kNoRow)
    {
        for (RZanimation code = 0; code <= 40; ++code)
        {
            const uint32_t ulFrames = 8 + code % 5;
            RZSpriteScript row;
            row.muwActionDoneFrame = static_cast<uint16_t>(ulFrames / 2);
            for (uint32_t ul = 0; ul < ulFrames; ++ul)
                row.mvectorFrames.push_back(ul);
            row.mvectorWaits.assign(ulFrames, 1);
            row.mvectorDistances.assign(ulFrames, 0);
            row.mvectorOffsets.assign(ulFrames, KWGeoVector2D(0.0f, 0.0f));
            row.mvectorSounds.assign(ulFrames, 0);
            mvecFirst[code] = static_cast<uint16_t>(mvecRows.size());
            for (uint32_t ul = 0; ul < 16; ++ul)
                mvecRows.push_back(row);
        }
    }
    void Give(RZSprite& sprite)
    {
        sprite.mbOwnsRows = false;
        sprite.mpNormalRows = &mvecRows;
        sprite.mpuwNormalFirstRows = mvecFirst.data();
    }
    std::vector<RZSpriteScript> mvecRows;
    std::vector<uint16_t> mvecFirst;
};

// A scripted target: only its place and animation matter to the seers.
class Target : public tw_test::InertElement<RZElement>
{
public:
    Target() : InertElement(RZElementType::kFXTarget, true) {}
};

// Humans are script machines: their natives need the bindings.
class Bindings : public RZLevelScript
{
public:
    Bindings() { mpScript = this; }
    bool InitializeStaticExtensions() override { return true; }
};

using SightLine = std::pair<KWGeoPoint3D, KWGeoPoint3D>;

struct Cast
{
    static constexpr int kPCs = 8, kSoldiers = 60, kNPCs = 80, kObjects = 100, kTargets = 20;
    static constexpr float kfSize = 24 * 64.0f;

    Bindings mBindings;
    RZSequenceManager mManager;
    Rows mRows;
    RZFastFindGrid mGrid;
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

        std::mt19937 rng(4040);
        auto uniform = [&](float a, float b) { return std::uniform_real_distribution<float>(a, b)(rng); };
        auto place = [&](RZElement& element) {
            element.GetSprite()->SetLocation(
                RZLocation(KWGeoPoint2D(uniform(20, kfSize - 20), uniform(20, kfSize - 20)), 0, nullptr));
            element.GetSprite()->ComputePositionAll();
            element.GetSprite()->mulHeading = rng() % 16;
            element.mfIllumination = uniform(0.2f, 1.0f);
        };
        mvecStates.resize(kPCs + kNPCs);
        mvecProfiles.resize(kPCs + kNPCs);
        for (int i = 0; i < kPCs + kNPCs; ++i)
        {
            std::unique_ptr<RZElementActorHuman> p;
            if (i < kPCs)
                p = std::make_unique<Human>(RZElementType::kPC);
            else
                p = std::make_unique<NPC>(i < kPCs + kSoldiers ? RZElementType::kSoldier : RZElementType::kCivilian);
            mvecProfiles[i].maslValues[RZHumanValue::kObservation] = static_cast<int32_t>(rng() % 3);
            mvecProfiles[i].maslValues[RZHumanValue::kDiscretion] = static_cast<int32_t>(rng() % 3);
            mvecStates[i].mpProfile = &mvecProfiles[i];
            p->mpStateHuman = &mvecStates[i];
            mRows.Give(*p->GetSprite());
            p->InitViewRange();
            place(*p);
            p->mulActionState = rng() % 4;  // some walk, some run
            p->RefreshProducedNoise();
            mvecHumans.push_back(std::move(p));
        }
        for (int i = 0; i < kObjects; ++i)
        {
            mvecObjects.push_back(std::make_unique<RZElementObject>(RZElementType::kObject, true));
            place(*mvecObjects.back());
        }
        for (int i = 0; i < kTargets; ++i)
        {
            mvecTargets.push_back(std::make_unique<Target>());
            place(*mvecTargets.back());
            mvecTargets.back()->GetSprite()->mulCurrentAnimation = 1;
        }
        // As the world registers them: each element in turn with every
        // human that is to perceive it, so that one list's entries lie
        // apart in memory.
        for (auto& pSeen : mvecHumans)
            for (auto& pSeer : mvecHumans)
                if (pSeen->IsPC() != pSeer->IsPC())
                    pSeer->AddDetectable(pSeen.get(), 0);
        for (auto& pObject : mvecObjects)
            for (auto& pSeer : mvecHumans)
                pSeer->AddDetectable(pObject.get(), 2);
        for (auto& pTarget : mvecTargets)
            for (auto& pSeer : mvecHumans)
                pSeer->AddDetectable(pTarget.get(), 3);
        // A few ticks let the sightings settle; the probe then takes the
        // lines of the next tick, which the update must agree with.
        for (int i = 0; i < 10; ++i)
            Tick();
        Probe();
        Tick();
        uint32_t ulCounting = 0;
        for (auto& p : mvecHumans)
            for (const RZDetectableList& list : p->mlDetectables)
                for (int32_t sl = 0; sl < list.Size(); ++sl)
                    ulCounting += list.Get(sl).muwCounter > 0 ? 1 : 0;
        mbFaithful = ulCounting == mulVisible;
    }
    ~Cast()
    {
        mvecHumans.clear();
        RZFastFindGrid::mpFastFindGrid = nullptr;
        tw_test::ClearMoveLayers();
    }

    void Tick()
    {
        for (auto& p : mvecHumans)
            p->UpdateDetection(false);
    }
    // The world's tick of the humans: each one's Hourglass.
    void ElementTick()
    {
        ++mulTick;
        for (auto& p : mvecHumans)
            benchmark::DoNotOptimize(p->Hourglass());
    }
    uint32_t mulTick = 0;

    // The update's sight decisions made again from the humans' own answers,
    // recording each line of sight it asks of the grid.
    void Probe()
    {
        mvecLines.clear();
        mulVisible = 0;
        for (auto& p : mvecHumans)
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
                    const float fV = RZPerception::GeometricalVisibility(test, point, [&] {
                        mvecLines.emplace_back(test.mEye, point);
                        return mGrid.IsReachable(test.mEye, point, RZSightObstacleType::kSight);
                    });
                    mulVisible += fV > 0.0f ? 1 : 0;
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

void BM_ElementTickOfAllHumans(benchmark::State& state)
{
    Cast& cast = TheCast();
    for (auto _ : state)
        cast.ElementTick();
    Report(state, cast);
}
BENCHMARK(BM_ElementTickOfAllHumans)->Unit(benchmark::kMicrosecond);

void BM_UpdateDetectionOfAllHumans(benchmark::State& state)
{
    Cast& cast = TheCast();
    if (!cast.mbFaithful)
        state.SkipWithError("the probe's sight lines differ from the update's");
    for (auto _ : state)
        cast.Tick();
    Report(state, cast);
}
BENCHMARK(BM_UpdateDetectionOfAllHumans)->Unit(benchmark::kMicrosecond);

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
