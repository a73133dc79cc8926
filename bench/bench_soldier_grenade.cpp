// A soldier deciding to throw a grenade among the world's 100 actors, on the
// level writer's perception level of 200 sight obstacles: three enemies stand
// at the landing, the rest of the cast (enemies, friends, civilians) is spread
// over the map outside the blast. Beside it, the throw's trajectory and the
// lines from the landing to the humans within the blast's outer ring, sent
// straight to the sprite and the grid, on the same aims. Goal: at most twice that.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "BenchBrain.h"
#include "BenchCast.h"
#include "PerceptionBenchLevel.h"
#include "RZAIPorts.h"
#include "RZArtificialMalignity.h"
#include "RZPointTrajectory.h"
#include "RZProfile.h"
#include "RZSightObstacle.h"
#include "RZStateHuman.h"

namespace
{
// Times MaybeLaunchGrenade on one prepared brain against Throw::Reference, which computes only a
// trajectory and its line tests. The constructor of Throw sets up thrower, target and grenade,
// finds the landing point from them, and places the rest of the cast around or away from that
// point. Actors answers GetActors with the list that Start fills, so the world shows this cast.
// Both benchmarks share one static Throw and so the same grenade object.
class Actors : public bench_brain::World
{
public:
    const KWList<RZLevelElement*>& GetActors() const override { return mlistActors; }
    KWList<RZLevelElement*> mlistActors;
};

struct Throw
{
    // The 100 include the thrower, the target and the three at the landing. Less 30 friends and 15
    // civilians, 55 remain, so 50 soldiers are spread over the map.
    static constexpr int kActors = 100, kAtLanding = 3, kFriends = 30, kCivilians = 15;
    static constexpr float kfRange = 150.0f;

    bench_cast::Bindings mBindings;
    PerceptionBenchLevel mLevel;
    Actors mWorld;
    RZArtificialIntelligenceFactory mFactory;
    RZProfileObject mGrenadeProfile;
    std::vector<RZProfileHuman> mvecProfiles;
    std::vector<RZStateHuman> mvecStates;
    std::vector<std::unique_ptr<RZElementActorHuman>> mvecHumans;  // the thrower and the target first
    std::unique_ptr<RZElementObject> mpGrenade;
    bench_brain::NPC* mpThrower = nullptr;
    RZArtificialMalignity* mpBrain = nullptr;
    KWGeoPoint3D mAim;
    std::vector<KWGeoPoint3D> mvecNearBelts;  // the humans within 0.6 R of the landing

    Throw()
    {
        mFactory.Install();
        mGrenadeProfile.meType = RZObjectType::kThrowable;
        mGrenadeProfile.meSubtype = RZObjectSubtype::kGrenade;
        mGrenadeProfile.mfRange = kfRange;
        mGrenadeProfile.mslWeight = 3;
        // Sized in full before Start takes addresses of the elements, since growing later could
        // move them.
        mvecProfiles.resize(kActors);
        mvecStates.resize(kActors);
        std::mt19937 rng(5050);

        // The count of humans so far picks the profile and state, so the order of calls decides
        // the indices. The returned pointer stays valid because moving a unique_ptr doesn't move
        // the human.
        auto Start = [&](std::unique_ptr<RZElementActorHuman> p, const KWGeoPoint2D& at) {
            const size_t ul = mvecHumans.size();
            mvecStates[ul].mpProfile = &mvecProfiles[ul];
            p->mpStateHuman = &mvecStates[ul];
            p->GetSprite()->SetLocation(RZLocation(at, 0, nullptr));
            p->GetSprite()->ComputePositionAll();
            RZSprite& sprite = *p->GetSprite();
            sprite.mv3FlightPosition3D = sprite.GetPosition3D();
            mWorld.mlistActors.InsertLast(p.get());
            mvecHumans.push_back(std::move(p));
            return mvecHumans.back().get();
        };
        auto pThrower = std::make_unique<bench_brain::NPC>();
        mpThrower = pThrower.get();
        Start(std::move(pThrower), {400.0f, 700.0f});
        auto* pTarget = Start(std::make_unique<bench_cast::Human>(RZElementType::kPC), {700.0f, 700.0f});
        mpGrenade = std::make_unique<RZElementObject>(RZElementType::kObject, false);
        mpGrenade->mpProfile = &mGrenadeProfile;
        mpGrenade->mulQuantity = 1;
        mvecStates[0].mvecInventory.push_back(mpGrenade.get());

        mAim = KWGeoPoint3D(pTarget->GetSprite()->GetPosition3D());
        // Landing uses the thrower and the grenade, so both are set up above; everyone placed
        // below is measured from this point.
        const KWGeoPoint3D landing = Landing(mAim);
        auto Around = [&](float fMin, float fMax) {
            std::uniform_real_distribution<float> angle(0.0f, 6.2831853f), radius(fMin, fMax);
            const float a = angle(rng), r = radius(rng);
            return KWGeoPoint2D(landing.x + r * std::cos(a), landing.y + r * std::sin(a));
        };
        for (int i = 0; i < kAtLanding; ++i)
            Start(std::make_unique<bench_cast::Human>(RZElementType::kPC), Around(0.0f, 0.1f * kfRange));
        // The others keep out of the blast whatever the aim's wobble.
        constexpr float fSize = PerceptionBenchLevel::kfSize;
        std::uniform_real_distribution<float> coordinate(20.0f, fSize - 20.0f);
        while (mvecHumans.size() < static_cast<size_t>(kActors))
        {
            const KWGeoPoint2D at(coordinate(rng), coordinate(rng));
            // A spot closer than 150 is drawn again without using up an index.
            if (std::hypot(at.x - landing.x, at.y - landing.y) < kfRange)
                continue;
            // Indices 5 to 54 become soldiers, 55 to 84 NPCs and 85 to 99 civilians.
            const int i = static_cast<int>(mvecHumans.size());
            if (i < kActors - kFriends - kCivilians)
                Start(std::make_unique<bench_cast::Human>(RZElementType::kSoldier), at);
            else if (i < kActors - kCivilians)
                Start(std::make_unique<bench_brain::NPC>(), at);
            else
                Start(std::make_unique<bench_cast::Human>(RZElementType::kCivilian), at);
        }

        // Another kind of brain would give null here, and the lines below need a real one.
        mpBrain = dynamic_cast<RZArtificialMalignity*>(&mpThrower->GetBrain());
        mpBrain->mbHasGrenade = 1;
        mpBrain->mpSurrenderedTo = pTarget;
        // Indices 1 to 4 are the target and the three at the landing; the thrower at 0 is left
        // out.
        for (int i = 1; i < 1 + 1 + kAtLanding; ++i)
            mpBrain->mlistThem.InsertLast(mvecHumans[i].get());
        for (const auto& p : mvecHumans)
        {
            KWGeoPoint3D belt;
            p->ComputeBeltPoint(belt);
            const KWGeoVector3D d = belt - landing;
            // Compares squares, which spares a root: 0.36 * 150 * 150 = 8100, a distance of 90.
            if (d * d <= 0.36f * kfRange * kfRange)
                mvecNearBelts.push_back(belt);
        }
    }
    // mpGrenade is declared after mvecHumans and would die before them, so the inventory, the
    // actor list and the humans are emptied here first.
    ~Throw()
    {
        mvecStates[0].mvecInventory.clear();
        mWorld.mlistActors.Clear();
        mvecHumans.clear();
    }

    // Takes the last point of the trajectory towards the aim, lifted by 10. The result is read
    // from the sprite of the one grenade, so ComputeTrajectory must run first.
    KWGeoPoint3D Landing(const KWGeoPoint3D& aim)
    {
        KWGeoPoint3D hand;
        mpThrower->ComputeHandPoint(hand, -666.0f);
        mpGrenade->ComputeTrajectory(hand, aim, 5.0f, 0.3f * static_cast<float>(mGrenadeProfile.mslWeight), 0.4f);
        KWGeoPoint3D landing(mpGrenade->GetSprite()->GetTrajectory().GetLast().mPosition);
        landing.z += 10.0f;
        return landing;
    }
    // The trajectory towards the aim moved as the soldier moves it, and the
    // line tests, nothing else.
    uint32_t Reference()
    {
        // Works on a copy, or the shifts would add up from call to call. A draw of 137 leaves 37
        // and moves the aim by 12.
        KWGeoPoint3D aim(mAim);
        aim.x += static_cast<float>(RZAIRandom::Draw() % 50 - 25);
        aim.y += static_cast<float>(RZAIRandom::Draw() % 50 - 25);
        const KWGeoPoint3D landing = Landing(aim);
        uint32_t ulFree = 0;
        // The belts were picked once around the unshifted landing, so each call tests the same
        // number of lines.
        for (const KWGeoPoint3D& belt : mvecNearBelts)
            ulFree += mLevel.mGrid.IsReachable(landing, belt, RZSightObstacleType::kProjectiles) ? 1 : 0;
        return ulFree;
    }
};

Throw& TheThrow()
{
    static Throw gThrow;
    return gThrow;
}

void BM_MaybeLaunchGrenadeAmong100Actors(benchmark::State& state)
{
    Throw& t = TheThrow();
    uint32_t ulThrown = 0;
    for (auto _ : state)
    {
        const bool bThrown = t.mpBrain->MaybeLaunchGrenade();
        ulThrown += bThrown ? 1 : 0;
        benchmark::DoNotOptimize(bThrown);
    }
    // kAvgIterations divides by the iteration count, so 1 means every call threw and 0.5 means
    // half of them did.
    state.counters["thrown"] = benchmark::Counter(static_cast<double>(ulThrown), benchmark::Counter::kAvgIterations);
    state.counters["near"] = static_cast<double>(t.mvecNearBelts.size());
}
BENCHMARK(BM_MaybeLaunchGrenadeAmong100Actors);

void BM_ReferenceTrajectoryAndLineTests(benchmark::State& state)
{
    Throw& t = TheThrow();
    for (auto _ : state)
        benchmark::DoNotOptimize(t.Reference());
}
BENCHMARK(BM_ReferenceTrajectoryAndLineTests);
}  // namespace
