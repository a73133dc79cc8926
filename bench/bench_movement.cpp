// Move building and the shaping of walks, each beside its reference in one
// run.
//
// AppendMove over a row of 11 rooms joined by 10 gates (every other one a
// door, half of those with a patch), beside FindPathGates alone on the same
// walks, from points spread over the first room to points spread over the
// last. Goal: at most 3 times the search alone. Measured with the
// sequence's deletion in the loop and, separately, without it.
//
// Transitions: InsertTransitionStart, InsertTransitionEnd and CleanUp on a
// fresh 40-order path (eight walks in turn), beside making the same 40
// orders alone (both runs make them; the difference is the shaping). Goal: the shaping at most the
// copy's time.
//
// A click: 8 characters sent across the 10 gates, each an AppendMove and
// the transitions of a 40-order path. Goal: under 0.5 ms (1.25 % of the
// 40 ms turn).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "KWFile.h"
#include "RZElementActor.h"
#include "RZFastFindGrid.h"
#include "RZGate.h"
#include "RZLevelPathFinder.h"
#include "RZPatch.h"
#include "RZSectorMotion.h"
#include "RZSequence.h"
#include "RZSequenceElementMovement.h"
#include "TwInertElement.h"
#include "TwLevelLoader.h"
#include "TwTestSupport.h"

namespace
{
template <typename Base>
class Open : public Base
{
public:
    bool IsAuthorized(bool, RZLevelElement*, bool, bool, bool) override { return true; }
};

class Actor : public tw_test::InertElement<RZElementActor>
{
public:
    Actor() : InertElement(RZElementType::kPC, false) {}
};

// 11 rooms in a row, 100 apart; gate i joins room i and i + 1.
struct Row
{
    Row()
    {
        RZResetLevelCounters();
        char szTemplate[] = "/tmp/tw_bench_XXXXXX";
        const std::string strMotion = std::string(::mkdtemp(szTemplate)) + "/motion_one.bin";
        tw_test::WriteFile(strMotion, std::string("\x01\x00\x00\x00", 4));
        RZFastFindGrid::mpFastFindGrid = &mGrid;
        mGrid.SizeMap(4, 4);
        KWFile file;
        file.Open(strMotion, KWFile::kModeRead);
        mGrid.InitializeMotionObstaclesFromProtoStream(file, nullptr);
        for (int i = 0; i < 11; ++i)
        {
            mRooms.push_back(new RZSectorMotionArea);
            mGrid.AddSector(mRooms.back(), 0, false);
        }
        for (int i = 0; i < 10; ++i)
        {
            RZGate* pGate = nullptr;
            if (i % 2 == 0)
            {
                auto* pDoor = new Open<RZDoor>;
                if (i % 4 == 0)
                    pDoor->mpPatch = &mPatch;
                pGate = pDoor;
            }
            else
                pGate = new Open<RZGate>;
            const float fX = 100.0f * static_cast<float>(i) + 50.0f;
            pGate->mLocationFirst = RZLocation(KWGeoPoint2D(fX - 5.0f, 0.0f), 0, mRooms[i]);
            pGate->mLocationSecond = RZLocation(KWGeoPoint2D(fX + 5.0f, 0.0f), 0, mRooms[i + 1]);
            mRooms[i]->AddGate(pGate, false);
            mRooms[i + 1]->AddGate(pGate, true);
            mGrid.AddGate(pGate);
        }
        mGrid.Finalize();
    }
    // Where a group stands and where it is sent: points spread over the
    // first and the last room, so no two walks in a row are the same.
    RZLocation From(uint32_t ul) const
    {
        return RZLocation(KWGeoPoint2D(-40.0f + 5.0f * static_cast<float>(ul % 16), 3.0f * static_cast<float>(ul % 5)),
                          0, mRooms.front());
    }
    RZLocation To(uint32_t ul) const
    {
        return RZLocation(KWGeoPoint2D(1040.0f - 5.0f * static_cast<float>(ul % 16), 3.0f * static_cast<float>(ul % 7)),
                          0, mRooms.back());
    }

    ~Row()
    {
        RZFastFindGrid::mpFastFindGrid = nullptr;
        tw_test::ClearMoveLayers();
    }

    RZPatch mPatch;
    RZFastFindGrid mGrid;
    std::vector<RZSectorMotionArea*> mRooms;
};

// A walk of 40 move orders about 10 apart, every eighth one repeated; walk
// k starts elsewhere, bends otherwise and repeats other orders.
std::vector<RZOrder> Path(int k)
{
    std::vector<RZOrder> vec;
    for (int i = 0; vec.size() < 40; ++i)
    {
        RZOrder order;
        order.mulAnimation = 23;
        order.mPoint = KWGeoPoint2D(3.0f * static_cast<float>(k) + (10.0f + 0.5f * static_cast<float>(k % 3)) *
                                                                    static_cast<float>(i + 1),
                                    5.0f * static_cast<float>((i + k) % 3));
        vec.push_back(order);
        if (i % 8 == (7 + k) % 8 && vec.size() < 40)
            vec.push_back(order);
    }
    return vec;
}

void FillOrders(RZSequenceElementMovement& move, const std::vector<RZOrder>& path)
{
    for (const RZOrder& order : path)
        move.InsertOrderAsLast(new RZOrder(order));
}

void Shape(RZSequenceElementMovement& move)
{
    move.InsertTransitionStart(5, 23, 25.0f, KWGeoPoint2D(0.0f, 0.0f));
    move.InsertTransitionEnd(18, 23, 25.0f, KWGeoPoint2D(0.0f, 0.0f));
    move.CleanUp();
}
}  // namespace

static void BM_AppendMoveTenGates(benchmark::State& state)
{
    Row row;
    Actor actor;
    actor.GetSprite()->SetLocation(row.From(0));
    uint32_t ulWalk = 0;
    for (auto _ : state)
    {
        RZSequence sequence;
        uint32_t ulStep = 0;
        benchmark::DoNotOptimize(sequence.AppendMove(ulStep, &actor, 23, row.From(ulWalk), row.To(ulWalk), nullptr,
                                                     0.0f, 0x10000, 1.0f));
        ++ulWalk;
        benchmark::DoNotOptimize(sequence.mlistElements.GetSize());
    }
}
BENCHMARK(BM_AppendMoveTenGates);

// The same building, the sequences deleted outside the timing in batches
// (their deletion is the manager's clean-up, not the builder's).
static void BM_AppendMoveTenGatesBuildOnly(benchmark::State& state)
{
    Row row;
    Actor actor;
    actor.GetSprite()->SetLocation(row.From(0));
    std::vector<std::unique_ptr<RZSequence>> vecBuilt;
    vecBuilt.reserve(512);
    uint32_t ulWalk = 0;
    for (auto _ : state)
    {
        if (vecBuilt.size() == 512)
        {
            state.PauseTiming();
            vecBuilt.clear();
            state.ResumeTiming();
        }
        auto pSequence = std::make_unique<RZSequence>();
        uint32_t ulStep = 0;
        benchmark::DoNotOptimize(pSequence->AppendMove(ulStep, &actor, 23, row.From(ulWalk), row.To(ulWalk), nullptr,
                                                       0.0f, 0x10000, 1.0f));
        ++ulWalk;
        vecBuilt.push_back(std::move(pSequence));
    }
}
BENCHMARK(BM_AppendMoveTenGatesBuildOnly);

static void BM_FindPathGatesTenGates(benchmark::State& state)
{
    Row row;
    Actor actor;
    uint32_t ulWalk = 0;
    for (auto _ : state)
    {
        KWList<RZGate*> gates;
        benchmark::DoNotOptimize(
            row.mGrid.FindPathGates(gates, &actor, row.From(ulWalk), row.To(ulWalk), false, false));
        ++ulWalk;
        benchmark::DoNotOptimize(gates.Size());
    }
}
BENCHMARK(BM_FindPathGatesTenGates);

static void BM_CopyFortyOrders(benchmark::State& state)
{
    Actor actor;
    std::vector<std::vector<RZOrder>> vecPaths;
    for (int k = 0; k < 8; ++k)
        vecPaths.push_back(Path(k));
    uint32_t ulWalk = 0;
    for (auto _ : state)
    {
        RZSequenceElementMovement move(1, 35, &actor, 23, 0);
        FillOrders(move, vecPaths[ulWalk++ % 8]);
        benchmark::DoNotOptimize(move.morders.GetSize());
    }
}
BENCHMARK(BM_CopyFortyOrders);

static void BM_CopyAndShapeFortyOrders(benchmark::State& state)
{
    Actor actor;
    std::vector<std::vector<RZOrder>> vecPaths;
    for (int k = 0; k < 8; ++k)
        vecPaths.push_back(Path(k));
    uint32_t ulWalk = 0;
    for (auto _ : state)
    {
        RZSequenceElementMovement move(1, 35, &actor, 23, 0);
        FillOrders(move, vecPaths[ulWalk++ % 8]);
        Shape(move);
        benchmark::DoNotOptimize(move.morders.GetSize());
    }
}
BENCHMARK(BM_CopyAndShapeFortyOrders);

static void BM_ClickEightCharactersTenGates(benchmark::State& state)
{
    Row row;
    std::vector<std::unique_ptr<Actor>> vecActors;
    for (int i = 0; i < 8; ++i)
    {
        vecActors.push_back(std::make_unique<Actor>());
        vecActors.back()->GetSprite()->SetLocation(row.From(static_cast<uint32_t>(i)));
    }
    std::vector<std::vector<RZOrder>> vecPaths;
    for (int k = 0; k < 8; ++k)
        vecPaths.push_back(Path(k));
    for (auto _ : state)
    {
        std::vector<std::unique_ptr<RZSequence>> vecSequences;
        for (uint32_t ul = 0; ul < vecActors.size(); ++ul)
        {
            auto pSequence = std::make_unique<RZSequence>();
            uint32_t ulStep = 0;
            pSequence->AppendMove(ulStep, vecActors[ul].get(), 23, row.From(ul), row.To(ul), nullptr, 0.0f, 0x10000,
                                  1.0f);
            // The first walk gets its path and is shaped.
            auto* pMove = static_cast<RZSequenceElementMovement*>(pSequence->mlistElements.GetFirst());
            FillOrders(*pMove, vecPaths[ul]);
            Shape(*pMove);
            vecSequences.push_back(std::move(pSequence));
        }
        benchmark::DoNotOptimize(vecSequences.data());
    }
}
BENCHMARK(BM_ClickEightCharactersTenGates);
