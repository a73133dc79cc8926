// A mission's cast on the perception level, the pieces every benchmark of
// the humans' perception builds it from: the stand-ins, the random placing,
// the registration as at mission start, the probe that records one tick's
// lines of sight and the loop that sends them straight to the grid.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <random>
#include <utility>
#include <vector>

#include "PerceptionBenchLevel.h"
#include "RZElementActorHuman.h"
#include "RZElementObject.h"
#include "RZLevelScript.h"
#include "RZPerception.h"
#include "RZSightObstacle.h"
#include "RZStateHuman.h"
#include "TwInertElement.h"

namespace bench_cast
{
// A human on the empty brain, of camp 0, that every flag matches.
class Human : public RZElementActorHuman
{
public:
    explicit Human(uint32_t ulType) : RZElementActorHuman(ulType, true) {}
    void Render(uint32_t, const KWGeoBoundingBox2D&, const KWGeoVector2D&, uint32_t) override {}
    void InitializeFromProtoStream(KWFile&) override {}
    uint32_t GetCamp() const override { return 0; }
    bool MatchesFlags(uint16_t) override { return true; }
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

inline void Place(std::mt19937& rng, RZElement& element)
{
    constexpr float fSize = PerceptionBenchLevel::kfSize;
    auto uniform = [&](float a, float b) { return std::uniform_real_distribution<float>(a, b)(rng); };
    element.GetSprite()->SetLocation(
        RZLocation(KWGeoPoint2D(uniform(20, fSize - 20), uniform(20, fSize - 20)), 0, nullptr));
    element.GetSprite()->ComputePositionAll();
    element.GetSprite()->mulHeading = rng() % 16;
    element.mfIllumination = uniform(0.2f, 1.0f);
}

inline void PlaceHuman(std::mt19937& rng, RZElementActorHuman& human)
{
    Place(rng, human);
    human.mulActionState = rng() % 4;  // some walk, some run
    human.RefreshProducedNoise();
}

inline void PlaceTarget(std::mt19937& rng, RZElement& target)
{
    Place(rng, target);
    target.GetSprite()->mulCurrentAnimation = 1;
}

inline void DrawSenses(std::mt19937& rng, RZProfileHuman& profile)
{
    profile.maslValues[RZHumanValue::kObservation] = static_cast<int32_t>(rng() % 3);
    profile.maslValues[RZHumanValue::kDiscretion] = static_cast<int32_t>(rng() % 3);
}

// As the world registers them: each element in turn with every human that
// is to perceive it, so that one list's entries lie apart in memory. The
// ranges hold pointers, owning or not.
template <class Humans, class Objects, class Targets>
void RegisterAsAtMissionStart(Humans& humans, const Objects& objects, const Targets& targets)
{
    for (auto& pSeen : humans)
        for (auto& pSeer : humans)
            if (pSeen->IsPC() != pSeer->IsPC())
                pSeer->AddDetectable(&*pSeen, 0);
    for (auto& pObject : objects)
        for (auto& pSeer : humans)
            pSeer->AddDetectable(&*pObject, 2);
    for (auto& pTarget : targets)
        for (auto& pSeer : humans)
            pSeer->AddDetectable(&*pTarget, 3);
}

template <class Humans>
void UpdateDetectionOfAll(Humans& humans)
{
    for (auto& p : humans)
        p->UpdateDetection(false);
}

// Entries the humans hold as in view.
template <class Humans>
uint32_t CountInView(const Humans& humans)
{
    uint32_t ulCounting = 0;
    for (auto& p : humans)
        for (const RZDetectableList& list : p->mlDetectables)
            for (int32_t sl = 0; sl < list.Size(); ++sl)
                ulCounting += list.Get(sl).muwCounter > 0 ? 1 : 0;
    return ulCounting;
}

// The update's sight decisions made again from the humans' own answers,
// recording each line of sight it asks of the grid; answers the entries
// found in view.
template <class Humans>
uint32_t Probe(Humans& humans, RZFastFindGrid& grid, std::vector<SightLine>& vecLines)
{
    vecLines.clear();
    uint32_t ulVisible = 0;
    for (auto& p : humans)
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
                    vecLines.emplace_back(test.mEye, point);
                    return grid.IsReachable(test.mEye, point, RZSightObstacleType::kSight);
                });
                ulVisible += fV > 0.0f ? 1 : 0;
            }
    }
    return ulVisible;
}

inline void Report(benchmark::State& state, const std::vector<SightLine>& vecLines)
{
    const double dLines = static_cast<double>(vecLines.size());
    state.counters["sight_lines_per_tick"] = dLines;
    state.counters["sight_lines_per_s"] =
        benchmark::Counter(dLines * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// The probe's lines of sight without the update around them.
inline void SightLinesStraightToTheGrid(benchmark::State& state, RZFastFindGrid& grid,
                                        const std::vector<SightLine>& vecLines)
{
    for (auto _ : state)
        for (const SightLine& line : vecLines)
            benchmark::DoNotOptimize(grid.IsReachable(line.first, line.second, RZSightObstacleType::kSight));
    Report(state, vecLines);
}
// A human of its own profile and state, its senses drawn, placed and going.
inline void StartHuman(std::mt19937& rng, RZElementActorHuman& human, RZProfileHuman& profile, RZStateHuman& state)
{
    DrawSenses(rng, profile);
    state.mpProfile = &profile;
    human.mpStateHuman = &state;
    human.InitViewRange();
    PlaceHuman(rng, human);
}

// The cast's humans, the player characters first, then soldiers and
// civilians of the NPC class, each on a profile and state of its own and
// given its rows. Answers the NPCs, in order.
template <class NPC, class Rows>
std::vector<NPC*> StartHumans(std::mt19937& rng, Rows& rows, int iPCs, int iSoldiers, int iNPCs,
                              std::vector<RZProfileHuman>& vecProfiles, std::vector<RZStateHuman>& vecStates,
                              std::vector<std::unique_ptr<RZElementActorHuman>>& vecHumans)
{
    std::vector<NPC*> vecNPCs;
    vecStates.resize(iPCs + iNPCs);
    vecProfiles.resize(iPCs + iNPCs);
    for (int i = 0; i < iPCs + iNPCs; ++i)
    {
        std::unique_ptr<RZElementActorHuman> p;
        if (i < iPCs)
            p = std::make_unique<Human>(RZElementType::kPC);
        else
        {
            auto pNPC = std::make_unique<NPC>(i < iPCs + iSoldiers ? RZElementType::kSoldier : RZElementType::kCivilian);
            vecNPCs.push_back(pNPC.get());
            p = std::move(pNPC);
        }
        rows.Give(*p->GetSprite());
        StartHuman(rng, *p, vecProfiles[i], vecStates[i]);
        vecHumans.push_back(std::move(p));
    }
    return vecNPCs;
}

// The objects and targets placed among the humans and registered; a few
// ticks let the sightings settle, the probe then takes the lines of the
// next tick, which the update must agree with. Answers whether it does.
template <class Humans>
bool FillAndSettle(std::mt19937& rng, Humans& humans, std::vector<std::unique_ptr<RZElementObject>>& vecObjects,
                   std::vector<std::unique_ptr<Target>>& vecTargets, int iObjects, int iTargets,
                   RZFastFindGrid& grid, std::vector<SightLine>& vecLines, uint32_t& ulVisible)
{
    for (int i = 0; i < iObjects; ++i)
    {
        vecObjects.push_back(std::make_unique<RZElementObject>(RZElementType::kObject, true));
        Place(rng, *vecObjects.back());
    }
    for (int i = 0; i < iTargets; ++i)
    {
        vecTargets.push_back(std::make_unique<Target>());
        PlaceTarget(rng, *vecTargets.back());
    }
    RegisterAsAtMissionStart(humans, vecObjects, vecTargets);
    for (int i = 0; i < 10; ++i)
        UpdateDetectionOfAll(humans);
    ulVisible = Probe(humans, grid, vecLines);
    UpdateDetectionOfAll(humans);
    return CountInView(humans) == ulVisible;
}
}  // namespace bench_cast
