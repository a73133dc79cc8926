// Containers against the standard ones they stand in for; each case is run
// beside its reference with the same sizes.
#include "KWItemAllocator.h"
#include "KWList.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

namespace
{
// The per-frame pattern: a loop over the indices of a linked list.
void BM_KWListIndexedWalk(benchmark::State& state)
{
    // Filled before the timed loop, so only the indexed reads and the Size() calls are measured.
    KWList<int32_t> list;
    const int32_t slCount = static_cast<int32_t>(state.range(0));
    for (int32_t sl = 0; sl < slCount; ++sl)
        list.InsertLast(sl);
    for (auto _ : state)
    {
        // At 65536 entries the sum is 65536 * 65535 / 2 = 2147450880, just under the int32_t
        // limit; 64 bits leave room for larger sizes.
        int64_t sllSum = 0;
        for (int32_t sl = 0; sl < list.Size(); ++sl)
            sllSum += list[sl];
        benchmark::DoNotOptimize(sllSum);
    }
    state.SetItemsProcessed(state.iterations() * slCount);
}

void BM_VectorIndexedWalk(benchmark::State& state)
{
    std::vector<int32_t> vector;
    const int32_t slCount = static_cast<int32_t>(state.range(0));
    for (int32_t sl = 0; sl < slCount; ++sl)
        vector.push_back(sl);
    // Same values, sizes and summing as the list case, so the difference lies in how the
    // containers reach an index.
    for (auto _ : state)
    {
        int64_t sllSum = 0;
        for (int32_t sl = 0; sl < static_cast<int32_t>(vector.size()); ++sl)
        {
            benchmark::DoNotOptimize(sl);  // keep the loop indexed, not vectorised away
            sllSum += vector[sl];
        }
        benchmark::DoNotOptimize(sllSum);
    }
    state.SetItemsProcessed(state.iterations() * slCount);
}

// The result does contain repeats: slCount draws from 0 to slCount - 1 leave roughly 63% distinct
// values, about 647 of 1024. The fixed seed gives the list and the vector case identical input.
std::vector<int32_t> UniqueInput(int32_t slCount)
{
    std::mt19937 rng(7);
    std::vector<int32_t> vectorValues;
    for (int32_t sl = 0; sl < slCount; ++sl)
        vectorValues.push_back(static_cast<int32_t>(rng() % static_cast<uint32_t>(slCount)));
    return vectorValues;
}

// Objects met in several grid cells, listed once each.
void BM_KWListUniqueInsert(benchmark::State& state)
{
    const std::vector<int32_t> vectorValues = UniqueInput(static_cast<int32_t>(state.range(0)));
    for (auto _ : state)
    {
        // Made anew in each iteration so that it starts empty; its construction and destruction
        // are therefore timed too, as the vector's are below.
        KWListUnique<int32_t> list;
        for (int32_t slValue : vectorValues)
            list.InsertLast(slValue);
        benchmark::DoNotOptimize(list.GetSize());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_VectorUniqueInsert(benchmark::State& state)
{
    const std::vector<int32_t> vectorValues = UniqueInput(static_cast<int32_t>(state.range(0)));
    for (auto _ : state)
    {
        std::vector<int32_t> vector;
        for (int32_t slValue : vectorValues)
        {
            // Searches all values kept so far before appending, so the cost grows with the
            // distinct count. The first occurrence keeps its place: 3, 1, 3 becomes 3, 1.
            if (std::find(vector.begin(), vector.end(), slValue) == vector.end())
                vector.push_back(slValue);
        }
        benchmark::DoNotOptimize(vector.size());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// Has no constructor or initialisers, so new ViewRecord leaves the fields unset. Neither cycle
// below writes them; the loops measure obtaining and returning memory, not filling it.
struct ViewRecord
{
    float mfX, mfY;
    uint32_t mulFlags;
    ViewRecord* mpNext;
};

// A view-field pass: many records, then everything back at once.
void BM_ItemAllocatorCycle(benchmark::State& state)
{
    const int32_t slCount = static_cast<int32_t>(state.range(0));
    // Built once outside the loop, so each iteration after the first works with the pool as the
    // previous FreeAll left it.
    KWItemAllocator<ViewRecord> pool(500);
    std::vector<ViewRecord*> vectorRecords(static_cast<size_t>(slCount));
    for (auto _ : state)
    {
        for (int32_t sl = 0; sl < slCount; ++sl)
            vectorRecords[sl] = pool.AllocMem();
        benchmark::DoNotOptimize(vectorRecords.data());
        // The pointers in vectorRecords are stale from here on; the next iteration overwrites
        // every one before anything uses them.
        pool.FreeAll();
    }
    state.SetItemsProcessed(state.iterations() * slCount);
}

void BM_NewDeleteCycle(benchmark::State& state)
{
    const int32_t slCount = static_cast<int32_t>(state.range(0));
    std::vector<ViewRecord*> vectorRecords(static_cast<size_t>(slCount));
    for (auto _ : state)
    {
        for (int32_t sl = 0; sl < slCount; ++sl)
            vectorRecords[sl] = new ViewRecord;
        // Lets the pointers escape, so the compiler cannot drop the paired new and delete as
        // having no effect.
        benchmark::DoNotOptimize(vectorRecords.data());
        // Each record goes back singly, where the pool case returns them all with one call.
        for (ViewRecord* p : vectorRecords)
            delete p;
    }
    state.SetItemsProcessed(state.iterations() * slCount);
}
}  // namespace

BENCHMARK(BM_KWListIndexedWalk)->Arg(64)->Arg(4096)->Arg(65536);
BENCHMARK(BM_VectorIndexedWalk)->Arg(64)->Arg(4096)->Arg(65536);
BENCHMARK(BM_KWListUniqueInsert)->Arg(64)->Arg(1024);
BENCHMARK(BM_VectorUniqueInsert)->Arg(64)->Arg(1024);
// 400 lies below the 500 passed to the pool's constructor and 5000 well above it; the new/delete
// case uses the same two counts.
BENCHMARK(BM_ItemAllocatorCycle)->Arg(400)->Arg(5000);
BENCHMARK(BM_NewDeleteCycle)->Arg(400)->Arg(5000);

BENCHMARK_MAIN();
