// A burst of move orders: 80 NPCs on a level of 4 x 4 rooms of 256 x 256
// (each room joined to its neighbours by a gate) are all ordered at once
// with GoTo, half to a place in their own room (straight and checked), half
// to a room two columns away, which the route search reaches through two
// gates. The targets are drawn over the whole map and change with every
// repetition. The reference asks the grid the same questions: the straight
// line for the first half, the gate route for the second. Goal: the burst
// under 4 ms (10 % of the 40 ms turn).
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

#include "PositionTestSupport.h"
#include "RZAIPorts.h"
#include "RZArtificialIntelligence.h"
#include "RZElementActorNPC.h"
#include "RZGate.h"
#include "RZLevelEngine.h"
#include "RZLevelScript.h"
#include "RZSequence.h"
#include "RZSequenceManager.h"
#include "RZStateHuman.h"
#include "TwBrainCast.h"

namespace
{
// Times a burst of GoTo orders against the bare grid queries for the same starts and targets. One
// static scene builds the rooms, gates and NPCs and draws its sets of orders in advance; each
// repetition of either benchmark takes the next set through NextOrders. The GoTo loop leaves
// sequences in the manager, so it counts and clears them with the clock paused before the next
// burst. The reference loop only asks the grid and has nothing to clear. Nothing ticks the NPCs,
// so they start each burst from their home positions.
constexpr int kRooms = 4;
constexpr float kfRoom = 256.0f;
constexpr int kNPCs = 80;
constexpr int kTargetSets = 64;

using BenchBrain = tw_test::PlainBrain;
RZArtificialIntelligence* MakeBrain(uint32_t) { return new BenchBrain; }

class NPC : public RZElementActorNPC
{
public:
    NPC() : RZElementActorNPC(RZElementType::kSoldier) {}
    void Render(uint32_t, const KWGeoBoundingBox2D&, const KWGeoVector2D&, uint32_t) override {}
    uint32_t GetCamp() const override { return 1; }
    bool MatchesFlags(uint16_t) override { return true; }
    // The cast is unchecked: it relies on the body holding a brain made by the installed factory,
    // not some other RZElementsArtificialIntelligence.
    RZArtificialIntelligence& Brain() { return static_cast<RZArtificialIntelligence&>(GetBrain()); }
};

// Humans are script machines: their natives need the bindings.
class Bindings : public RZLevelScript
{
public:
    Bindings() { mpScript = this; }
    bool InitializeStaticExtensions() override { return true; }
};

// Lets everyone through, so that the route depends on the layout of the rooms and not on who is
// asking.
class OpenGate : public RZGate
{
public:
    bool IsAuthorized(bool, RZLevelElement*, bool, bool, bool) override { return true; }
};

class World : public RZLevelEngine
{
public:
    World() { mpEngine = this; }
    ~World() override { mpEngine = nullptr; }
    uint32_t GetTickCounter() const override { return 0; }
};

// The width and height must match the room grid: 4 rooms of 256 make 1024 each way.
class Engine : public RZAIEngine
{
public:
    Engine() { mpEngine = this; }
    ~Engine() override { mpEngine = nullptr; }
    uint32_t GetLevelWidth() const override { return 1024; }
    uint32_t GetLevelHeight() const override { return 1024; }
};

struct Order
{
    RZLocation mTarget;
    bool mbThroughGates;
};

// The world, engine and manager are declared before the NPCs, so they are built earlier and
// destroyed later than the bodies that use them.
struct Scene
{
    Bindings mBindings;
    World mWorld;
    Engine mEngine;
    RZSequenceManager mManager;
    position_test::SmallLevel mLevel{16, 16};
    RZArtificialIntelligenceFactory mFactory{MakeBrain};
    // Indexed by column, then row: the first index goes with x and the second with y.
    RZSectorMotionArea* mapRooms[kRooms][kRooms] = {};
    std::vector<std::unique_ptr<NPC>> mvecNPCs;
    std::vector<RZStateHuman> mvecStates;
    std::vector<std::vector<Order>> mvecOrders;  // per repetition, one per NPC
    size_t mulNext = 0;

    Scene()
    {
        // Installed before the first NPC is constructed, because Brain() counts on the factory's
        // kind of brain.
        mFactory.Install();
        for (int c = 0; c < kRooms; ++c)
            for (int r = 0; r < kRooms; ++r)
                mapRooms[c][r] = mLevel.AddRoom(
                    position_test::Rectangle(c * kfRoom, r * kfRoom, (c + 1) * kfRoom, (r + 1) * kfRoom));
        for (int c = 0; c < kRooms; ++c)
            for (int r = 0; r < kRooms; ++r)
            {
                // Each room adds only its right and lower gates, which joins each pair of
                // neighbours once: 12 gates across and 12 down. The two points lie 5 units either
                // side of the shared wall; for column 0, row 0 the right gate runs from (251, 128)
                // to (261, 128).
                const float fX = c * kfRoom, fY = r * kfRoom;
                if (c + 1 < kRooms)
                    AddGate(mapRooms[c][r], {fX + kfRoom - 5, fY + 128}, mapRooms[c + 1][r], {fX + kfRoom + 5, fY + 128});
                if (r + 1 < kRooms)
                    AddGate(mapRooms[c][r], {fX + 128, fY + kfRoom - 5}, mapRooms[c][r + 1], {fX + 128, fY + kfRoom + 5});
            }
        mLevel.Finish();

        // The fixed seed gives the same homes and targets in each run with the same standard
        // library, so that timings can be compared.
        std::mt19937 rng(4848);
        std::uniform_int_distribution<int> room(0, kRooms - 1);
        // Points stay at least 20 from the walls, which leaves the move box, reaching 5 to each
        // side, another 15 to spare.
        std::uniform_real_distribution<float> inside(20.0f, kfRoom - 20.0f);
        // Sized once before the loop: the NPCs keep pointers into this vector, and a later
        // reallocation would leave them dangling.
        mvecStates.resize(kNPCs);
        std::vector<std::pair<int, int>> vecHomes;
        for (int i = 0; i < kNPCs; ++i)
        {
            mvecNPCs.push_back(std::make_unique<NPC>());
            NPC& npc = *mvecNPCs.back();
            npc.mpStateHuman = &mvecStates[i];
            const int c = room(rng), r = room(rng);
            vecHomes.emplace_back(c, r);
            RZSprite& sprite = *npc.GetSprite();
            sprite.mboxMove = KWGeoBoundingBox2D(KWGeoPoint2D(-5.0f, -5.0f), KWGeoPoint2D(5.0f, 5.0f));
            sprite.SetLocation(RZLocation(KWGeoPoint2D(c * kfRoom + inside(rng), r * kfRoom + inside(rng)), 0,
                                          mapRooms[c][r]));
            sprite.ComputePositionAll();
        }
        // All 64 x 80 targets are drawn here, so the timed loops spend nothing on random numbers.
        for (int s = 0; s < kTargetSets; ++s)
        {
            std::vector<Order> vec;
            for (int i = 0; i < kNPCs; ++i)
            {
                const bool bGates = i % 2 == 1;
                const int r = vecHomes[i].second;
                // Even NPCs stay in their home column; odd ones go two columns right from 0 or 1,
                // and two left from 2 or 3. An odd NPC at home in column 1, row 2 gets column 3,
                // row 2, so x lies from 788 to 1004 and y from 532 to 748.
                const int c = !bGates ? vecHomes[i].first : vecHomes[i].first < 2 ? vecHomes[i].first + 2
                                                                                   : vecHomes[i].first - 2;
                const KWGeoPoint2D point(c * kfRoom + inside(rng), r * kfRoom + inside(rng));
                vec.push_back({RZLocation(point, 0, mapRooms[c][r]), bGates});
            }
            mvecOrders.push_back(std::move(vec));
        }
    }
    ~Scene()
    {
        Clear();
        // Members are destroyed in reverse order of declaration, so mvecStates would go before the
        // NPCs that point into it. Clearing the NPCs here avoids that.
        mvecNPCs.clear();
    }
    void AddGate(RZSectorMotionArea* pFirst, KWGeoPoint2D first, RZSectorMotionArea* pSecond, KWGeoPoint2D second)
    {
        auto* pGate = new OpenGate;
        pGate->mLocationFirst = RZLocation(first, 0, pFirst);
        pGate->mLocationSecond = RZLocation(second, 0, pSecond);
        // Both rooms list the gate, the flag telling the first side (false) from the second
        // (true). Routes need both directions, since NPCs from columns 2 and 3 travel back to the
        // left.
        pFirst->AddGate(pGate, false);
        pSecond->AddGate(pGate, true);
        mLevel.mGrid.AddGate(pGate);
    }
    const std::vector<Order>& NextOrders()
    {
        // The index wraps after the last set and is shared by both benchmarks, so the second one
        // carries on where the first stopped. The reference stays valid because mvecOrders no
        // longer changes after construction.
        const std::vector<Order>& vec = mvecOrders[mulNext];
        mulNext = (mulNext + 1) % mvecOrders.size();
        return vec;
    }
    void Clear()
    {
        // The bodies let go of their current elements before the sequences are destroyed, or they
        // would keep pointers to dead ones.
        for (auto& p : mvecNPCs)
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

void BM_GoToBurstOf80(benchmark::State& state)
{
    Scene& scene = TheScene();
    int64_t llAccepted = 0, llElements = 0;
    for (auto _ : state)
    {
        const std::vector<Order>& vec = scene.NextOrders();
        for (int i = 0; i < kNPCs; ++i)
        {
            const Order& order = vec[static_cast<size_t>(i)];
            // The two modes differ in the bits 0x14, set only for orders within the NPC's own
            // room.
            llAccepted += scene.mvecNPCs[i]->Brain().GoTo(order.mTarget, order.mbThroughGates ? 0x2000 : 0x2014, 1.0f);
        }
        state.PauseTiming();
        // Clear empties the list after each burst, so this counts the elements of the present
        // burst alone.
        for (int32_t sl = 0; sl < scene.mManager.mlistSequences.Size(); ++sl)
            llElements += scene.mManager.mlistSequences.Get(sl)->mlistElements.Size();
        scene.Clear();
        state.ResumeTiming();
    }
    state.counters["accepted/burst"] = static_cast<double>(llAccepted) / static_cast<double>(state.iterations());
    state.counters["elements/burst"] = static_cast<double>(llElements) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_GoToBurstOf80)->Unit(benchmark::kMicrosecond);

// The grid's answers for the same orders, as GoTo asks them.
void BM_GridStraightAndGateRoutesFor80(benchmark::State& state)
{
    Scene& scene = TheScene();
    RZFastFindGrid& grid = scene.mLevel.mGrid;
    int64_t llAccepted = 0;
    for (auto _ : state)
    {
        const std::vector<Order>& vec = scene.NextOrders();
        for (int i = 0; i < kNPCs; ++i)
        {
            const Order& order = vec[static_cast<size_t>(i)];
            NPC& npc = *scene.mvecNPCs[i];
            RZLocation here;
            npc.GetSprite()->GetLocation(here);
            if (order.mbThroughGates)
            {
                // A fresh list for each query keeps one NPC's gates out of the next one's route;
                // its construction and destruction are part of the measured time.
                KWList<RZGate*> gates;
                llAccepted += grid.FindPathGates(gates, &npc, here, order.mTarget, false, false);
            }
            else
                llAccepted += grid.IsStraightMovementAuthorized(here, order.mTarget, here.muwLayer,
                                                                npc.GetSprite()->GetMoveBox(npc.GetPosture()));
        }
    }
    state.counters["accepted/burst"] = static_cast<double>(llAccepted) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_GridStraightAndGateRoutesFor80)->Unit(benchmark::kMicrosecond);
}  // namespace
