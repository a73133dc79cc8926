// One tick of the human's order execution beside the perform calls alone.
//
// 100 humans, each with a running element of one order from a mix shaped
// like a mission's crowd (idles, walks, runs, aimed idles, shots, carrying
// a body), on rows in sixteen directions of 8 to 12 frames with waits, as
// the sprite scripts give them. Each tick runs every human's Execute on its
// order; the reference runs the same sprites' Turn and PerformAction on
// the same codes. Goal: at most 1.5 times the perform calls alone.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "BenchRows.h"
#include "RZElementActorHuman.h"
#include "RZSequence.h"
#include "RZSequenceElementGeneric.h"
#include "RZSprite.h"
#include "RZStateHuman.h"

namespace
{
constexpr uint32_t kulHumans = 100;
// Idles, walks, runs, aimed idles, shots and a body carried, in proportion.
constexpr RZanimation kaulMix[] = {0, 0, 0, 7, 19, 19, 23, 23, 86, 86, 87, 398};

class BenchHuman : public RZElementActorHuman
{
public:
    BenchHuman() : RZElementActorHuman(RZElementType::kSoldier, false) {}
    void Render(uint32_t, const KWGeoBoundingBox2D&, const KWGeoVector2D&, uint32_t) override {}
    void InitializeFromProtoStream(KWFile&) override {}
    uint32_t GetCamp() const override { return 1; }
    bool MatchesFlags(uint16_t) override { return false; }
    void Shoot(RZElement*) override {}
};

struct Crowd
{
    Crowd()
    {
        for (uint32_t ul = 0; ul < kulHumans; ++ul)
        {
            auto pHuman = std::make_unique<BenchHuman>();
            pHuman->mpStateHuman = new RZStateHuman(nullptr);
            pHuman->mbOwnsState = true;
            mRows.Give(*pHuman->GetSprite());
            pHuman->GetSprite()->mulHeading = ul % 16;
            pHuman->GetSprite()->mulGoalHeading = (ul * 7) % 16;
            const float fX = 10.0f * static_cast<float>(ul % 10);
            const float fY = 10.0f * static_cast<float>(ul / 10);
            pHuman->GetSprite()->SetPositionMap(KWGeoPoint2D(fX, fY));
            const RZanimation code = kaulMix[ul % (sizeof(kaulMix) / sizeof(kaulMix[0]))];
            auto* pElement = new RZSequenceElementGeneric(1, 1, pHuman.get());
            pElement->AppendToSequence(&mSequence);
            RZElementActor::AppendOrder(pElement, code);
            pElement->mulState = RZSequenceState::kRunning;
            pHuman->mpCurrentElement = pElement;
            pHuman->mpCurrentOrder = pElement->GetCurrentOrder();
            mvecHumans.push_back(std::move(pHuman));
        }
    }
    ~Crowd()
    {
        for (auto& p : mvecHumans)
        {
            p->mpCurrentElement = nullptr;
            p->mpCurrentOrder = nullptr;
        }
    }
    bench_rows::Rows mRows{kaulMix};
    RZSequence mSequence;
    std::vector<std::unique_ptr<BenchHuman>> mvecHumans;
};

void BM_HumanExecute(benchmark::State& state)
{
    Crowd crowd;
    for (auto _ : state)
        for (auto& p : crowd.mvecHumans)
        {
            RZOrder* pOrder = p->mpCurrentElement->GetCurrentOrder();
            benchmark::DoNotOptimize(p->Execute(pOrder));
            p->mbNewOrder = false;
        }
    state.counters["humans"] = kulHumans;
}
BENCHMARK(BM_HumanExecute)->Unit(benchmark::kMicrosecond);

void BM_PerformCallsAlone(benchmark::State& state)
{
    Crowd crowd;
    for (auto _ : state)
        for (auto& p : crowd.mvecHumans)
        {
            RZOrder* pOrder = p->mpCurrentElement->GetCurrentOrder();
            RZSprite& sprite = *p->GetSprite();
            sprite.Turn();
            benchmark::DoNotOptimize(sprite.PerformAction(pOrder, pOrder->mulAnimation, 0, false));
        }
    state.counters["humans"] = kulHumans;
}
BENCHMARK(BM_PerformCallsAlone)->Unit(benchmark::kMicrosecond);
}  // namespace
