// Anti-collision steering: one world tick of 40 characters walking to their
// goals in a dense room (walls, four pillars with their corners, 10 static
// repulsive points), each step through UpdatePositionAntiCollision, beside
// the same walkers' plain steps (both cases aim every walker at its goal
// first, as the motion step does). The crowd keeps walking: a walker that
// arrives gets a new goal, so every tick measures a full crowd.
// The same crowd of sprites also walks through PerformMotion (the script's
// steps of 3, a turn per tick, steering and the goal test), beside the
// steering alone.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#define TW_COUNTING_ALLOCATOR
#include "TwAllocationCounter.h"

#include "PositionTestSupport.h"
#include "RZPoint.h"
#include "RZSprite.h"
#include "SpriteMotionSupport.h"

using namespace position_test;

namespace
{
// A walker whose position is a sprite's, repelling as the fake element does.
class SpriteWalker : public RZSpriteElement
{
public:
    SpriteWalker(uint32_t ulType, KWGeoPoint2D position, float fHalf) : mulType(ulType), mPosition(ulType)
    {
        mPosition.mboxMove = KWGeoBoundingBox2D(-fHalf, -fHalf, fHalf, fHalf);
        mPosition.mfClearance = mPosition.mfDefaultClearance;
        mPosition.muwLayer = 0;
        mPosition.SetPositionMap(position);
        mPosition.ComputePositionAll();
        mRepulsion.SetForce(10.0f, 15.0f);
    }
    uint32_t GetType() const override { return mulType; }
    RZPositionInterface* GetPositionInterface() override { return &mPosition; }
    RZposture GetPosture() const override { return mPosition.GetPosture(); }
    bool IsActive() const override { return true; }
    void GetRepulsiveObjects(KWList<RZRepulsivePoint*>& points, KWList<RZRepulsiveLine*>&, RZSpriteElement*) override
    {
        mRepulsion.x = mPosition.GetPositionMap().x;
        mRepulsion.y = mPosition.GetPositionMap().y;
        points.InsertLast(&mRepulsion);
    }
    bool IsBlockingDoor() const override { return false; }
    RZSpriteElement* GetCarrier() const override { return nullptr; }

    uint32_t mulType;
    RZSprite mPosition;
    RZRepulsivePoint mRepulsion;
    // Its move: one order of a movement element it owns.
    sprite_test::FakeSequenceElement mMove{RZSpriteSequenceElement::kulMovementKind, 0, this};
    sprite_test::FakeOrder* mpOrder = mMove.Add(10, KWGeoPoint2D(0, 0));
};

template <typename Walker>
struct Scene
{
    SmallLevel mLevel{8, 6};
    FakeWorld mWorld;
    RZSectorMotionArea* mpRoom = nullptr;
    std::vector<std::unique_ptr<RZPointScript>> mSpots;
    std::vector<std::unique_ptr<Walker>> mOwned;
    std::vector<Walker*> mWalkers;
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
            mOwned.push_back(std::make_unique<Walker>(i % 2 ? kPlayer : kSoldier, start, 4.0f));
            Walker& e = *mOwned.back();
            mWorld.mlistElements.InsertLast(&e);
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
    Scene<FakeElement> scene;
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
    Scene<FakeElement> scene;
    for (auto _ : state)
        for (FakeElement* pWalker : scene.mWalkers)
        {
            scene.Aim(pWalker->mPosition);
            pWalker->mPosition.UpdatePositionMap(3.0f);
        }
}
BENCHMARK(BM_PlainStepTick)->Unit(benchmark::kMicrosecond);

// Walkers through PerformMotion: a walking row of eight frames of 3 in
// every direction; an arrival or a block starts a new order to a new goal.
static void BM_PerformMotionTick(benchmark::State& state)
{
    Scene<SpriteWalker> scene;
    std::vector<RZSpriteScript> rows(16);
    for (RZSpriteScript& row : rows)
    {
        row.mvectorFrames.assign(8, 0);
        row.mvectorWaits.assign(8, 0);
        row.mvectorDistances.assign(8, 3);
        row.mvectorOffsets.assign(8, KWGeoVector2D(0.0f, 0.0f));
        row.mvectorSounds.assign(8, 0);
    }
    std::vector<uint16_t> first(kSpriteAnimationCodes, kNoRow);
    first[10] = 0;
    for (SpriteWalker* pWalker : scene.mWalkers)
    {
        RZSprite& sprite = pWalker->mPosition;
        delete sprite.mpNormalRows;
        sprite.mbOwnsRows = false;
        sprite.mpNormalRows = &rows;
        sprite.mpuwNormalFirstRows = first.data();
        pWalker->mpOrder->mPoint = sprite.mptGoal;
    }
    uint64_t ullSteps = 0, ullEnded = 0;
    auto tick = [&] {
        for (SpriteWalker* pWalker : scene.mWalkers)
        {
            RZSprite& sprite = pWalker->mPosition;
            sprite.PerformTurn();
            const uint32_t r = sprite.PerformMotion(pWalker->mpOrder, nullptr, 10, 1, 1.0f, 0, false);
            if (r == RZPR_ENDED || r == RZPR_MISSING)
            {
                scene.NewGoal(sprite);
                pWalker->mpOrder->mPoint = sprite.mptGoal;
                pWalker->mpOrder->mulID = sprite_test::FakeOrder::gulNextID++;
                ++ullEnded;
            }
            ++ullSteps;
        }
    };
    for (int i = 0; i < 50; ++i)
        tick();
    ullSteps = ullEnded = 0;
    tw_test::AllocationScope allocations;
    for (auto _ : state)
        tick();
    state.counters["walkers"] = static_cast<double>(scene.mWalkers.size());
    state.counters["allocs/step"] = static_cast<double>(allocations.Count()) / static_cast<double>(ullSteps);
    state.counters["new orders%"] = 100.0 * static_cast<double>(ullEnded) / static_cast<double>(ullSteps);
}
BENCHMARK(BM_PerformMotionTick)->Unit(benchmark::kMicrosecond);
