// Anti-collision steering: one world tick of 40 characters walking to their
// goals in a dense room (walls, four pillars with their corners, 10 static
// repulsive points), each step through UpdatePositionAntiCollision, beside
// the same walkers' plain steps (both cases aim every walker at its goal
// first, as the motion step does). The crowd keeps walking: a walker that
// arrives gets a new goal, so every tick measures a full crowd.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#define TW_COUNTING_ALLOCATOR
#include "TwAllocationCounter.h"

#include "PositionTestSupport.h"
#include "RZPoint.h"

using namespace position_test;

namespace
{
struct Scene
{
    SmallLevel mLevel{8, 6};
    FakeWorld mWorld;
    RZSectorMotionArea* mpRoom = nullptr;
    std::vector<std::unique_ptr<RZPointScript>> mSpots;
    std::vector<FakeElement*> mWalkers;
    std::mt19937 mRng{7};
    std::uniform_real_distribution<float> mX{15, 305}, mY{15, 225};

    Scene()
    {
        mpRoom = mLevel.AddRoom(Rectangle(0, 0, 320, 240));
        for (const KWGeoPoint2D& c : {KWGeoPoint2D(80, 60), KWGeoPoint2D(240, 60), KWGeoPoint2D(80, 180),
                                      KWGeoPoint2D(240, 180)})
            mLevel.AddPillar(Rectangle(c.x - 12, c.y - 12, c.x + 12, c.y + 12));
        for (int i = 0; i < 10; ++i)
        {
            mSpots.push_back(std::make_unique<RZPointScript>());
            mSpots.back()->x = mX(mRng);
            mSpots.back()->y = mY(mRng);
            mSpots.back()->muwLayer = 0;
            mLevel.mGrid.AddStaticRepulsivePoint(mSpots.back().get(), 3.0f, 6.0f, 0x7);
        }
        mLevel.Finish();
        for (int i = 0; i < 40; ++i)
        {
            KWGeoPoint2D start;
            do
                start = KWGeoPoint2D(mX(mRng), mY(mRng));
            while (!mLevel.mGrid.IsPositionAuthorized(KWGeoBoundingBox2D(start.x - 5, start.y - 5, start.x + 5, start.y + 5), 0));
            FakeElement& e = mWorld.Add(std::make_unique<FakeElement>(i % 2 ? kPlayer : kSoldier, start, 4.0f));
            e.mPosition.mpSector = mpRoom;
            e.mPosition.ResetBoxBlocked();
            NewGoal(e.mPosition);
            mWalkers.push_back(&e);
        }
    }
    void NewGoal(RZPositionInterface& pos)
    {
        // A goal in straight sight, as a path's next corner would be; a
        // walker pushed where none is found heads for the room's centre.
        KWGeoPoint2D goal(160, 120);
        for (int i = 0; i < 100; ++i)
        {
            const KWGeoPoint2D candidate(mX(mRng), mY(mRng));
            if (mLevel.mGrid.IsReachableThick(pos.GetPositionMap(), candidate, 0, KWGeoVector2D(6, 6)))
            {
                goal = candidate;
                break;
            }
        }
        pos.mptGoal = goal;
        pos.ResetBoxBlocked();
        pos.mbAvoiding = false;
    }
    // The motion step's part around the steering call.
    void Aim(RZPositionInterface& pos)
    {
        pos.mulDirectionValid = 0;
        pos.ComputeIncrementAll(true);
        if (KWGeoVector2D(pos.mptGoal - pos.GetPositionMap()).MaxNorm(1.0f) < 12.0f || pos.IsBlocked())
            NewGoal(pos);
    }
};
}  // namespace

static void BM_AntiCollisionTick(benchmark::State& state)
{
    Scene scene;
    uint64_t ullSteps = 0, ullSteered = 0;
    // Warm up: the crowd spreads out and the scratch storage reaches its size.
    for (int i = 0; i < 50; ++i)
        for (FakeElement* pWalker : scene.mWalkers)
        {
            scene.Aim(pWalker->mPosition);
            bool bMobile = false;
            pWalker->mPosition.UpdatePositionAntiCollision(pWalker, 3.0f, bMobile, false);
        }
    tw_test::AllocationScope allocations;
    for (auto _ : state)
    {
        for (FakeElement* pWalker : scene.mWalkers)
        {
            scene.Aim(pWalker->mPosition);
            bool bMobile = false;
            ullSteered += pWalker->mPosition.UpdatePositionAntiCollision(pWalker, 3.0f, bMobile, false) ? 1 : 0;
            ++ullSteps;
        }
    }
    state.counters["walkers"] = static_cast<double>(scene.mWalkers.size());
    state.counters["allocs/step"] = static_cast<double>(allocations.Count()) / static_cast<double>(ullSteps);
    state.counters["steered%"] = 100.0 * static_cast<double>(ullSteered) / static_cast<double>(ullSteps);
}
BENCHMARK(BM_AntiCollisionTick)->Unit(benchmark::kMicrosecond);

// The reference: the same walkers' plain steps.
static void BM_PlainStepTick(benchmark::State& state)
{
    Scene scene;
    for (auto _ : state)
        for (FakeElement* pWalker : scene.mWalkers)
        {
            scene.Aim(pWalker->mPosition);
            pWalker->mPosition.UpdatePositionMap(3.0f);
        }
}
BENCHMARK(BM_PlainStepTick)->Unit(benchmark::kMicrosecond);
