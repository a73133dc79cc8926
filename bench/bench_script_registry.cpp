// The script registry's element check, which nearly every native makes on
// its element arguments.
//
// ActorExists over the handles of 300 registered elements (a mission's
// cast and objects), in a shuffled order, with one in ten handles naming an
// element that left the registry; beside the check an address-holding
// script word would need, one pointer comparison per element. Goal: under
// 50 ns per check.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

#include "RZElement.h"
#include "RZScript.h"
#include "TwInertElement.h"

namespace
{
using Element = tw_test::InertElement<RZElement>;
constexpr int32_t kslElements = 300;

struct Registry
{
    Registry()
    {
        std::mt19937 random(53);
        for (int32_t sl = 0; sl < kslElements; ++sl)
        {
            mvecElements.push_back(std::make_unique<Element>(sl % 3 == 0 ? RZElementType::kSoldier
                                                                         : RZElementType::kObject,
                                                             true));
            RZScript::AddElement(mvecElements.back().get());
        }
        for (int32_t sl = 0; sl < kslElements; sl += 10)
            RZScript::RemoveElement(mvecElements[size_t(sl)].get());
        for (const auto& p : mvecElements)
        {
            mvecHandles.push_back(RZScript::GetHandle(p.get()));
            mvecAddresses.push_back(p.get());
        }
        std::vector<size_t> vecOrder(mvecElements.size());
        for (size_t ul = 0; ul < vecOrder.size(); ++ul)
            vecOrder[ul] = ul;
        std::shuffle(vecOrder.begin(), vecOrder.end(), random);
        std::vector<uint32_t> vecHandles;
        std::vector<const RZElement*> vecAddresses;
        for (size_t ul : vecOrder)
        {
            vecHandles.push_back(mvecHandles[ul]);
            vecAddresses.push_back(mvecAddresses[ul]);
        }
        mvecHandles.swap(vecHandles);
        mvecAddresses.swap(vecAddresses);
    }
    ~Registry() { RZScript::ClearStatics(); }

    std::vector<std::unique_ptr<Element>> mvecElements;
    std::vector<uint32_t> mvecHandles;
    std::vector<const RZElement*> mvecAddresses;
};

Registry& TheRegistry()
{
    static Registry registry;
    return registry;
}

void BM_ActorExists(benchmark::State& state)
{
    const Registry& registry = TheRegistry();
    int32_t slFound = 0;
    for (auto _ : state)
        for (uint32_t ulHandle : registry.mvecHandles)
            slFound += RZScript::ActorExists(ulHandle) ? 1 : 0;
    benchmark::DoNotOptimize(slFound);
    state.SetItemsProcessed(state.iterations() * kslElements);
}
BENCHMARK(BM_ActorExists);

void BM_PointerComparison(benchmark::State& state)
{
    const Registry& registry = TheRegistry();
    const RZElement* pWanted = registry.mvecAddresses[7];
    int32_t slFound = 0;
    for (auto _ : state)
        for (const RZElement* pElement : registry.mvecAddresses)
        {
            benchmark::DoNotOptimize(pElement);
            slFound += pElement != nullptr && pElement == pWanted ? 1 : 0;
        }
    benchmark::DoNotOptimize(slFound);
    state.SetItemsProcessed(state.iterations() * kslElements);
}
BENCHMARK(BM_PointerComparison);
}  // namespace
