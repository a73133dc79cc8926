// The element base and the message bus on their hot paths, each beside its
// reference in one run.
//
// Fades: GetFadeAlpha of 500 displayables every tick (a third steady, a
// third fading in and out, a third read after a long absence), beside
// reading their 500 stored alpha bytes. The turn is 40 ms; the goal is
// under 0.1 % of it (40 us) per tick.
//
// Bus: a mouse move, a button change and a selection with its follow-ups
// forwarded to 4 receivers, beside calling the 4 receivers directly with
// the same messages (follow-ups included). Goal: at most 5 times the direct calls.
//
// Saves: 1,000 element sections written and read through KWFile, beside the
// same bytes as one block through KWFile. Goal: each direction under 4 ms.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "KWFile.h"
#include "RZElement.h"
#include "RZElementActorPC.h"
#include "RZMessenger.h"
#include "RZSpriteEngine.h"
#include "TwInertElement.h"

namespace
{
class Tick : public RZSpriteEngine
{
public:
    Tick() { mpEngine = this; }
    uint16_t GetShadowColor() const override { return 0; }
    uint32_t GetTick() const override { return mulTick; }
    uint32_t mulTick = 1;
};
Tick gTick;

class Shown : public IDisplayable
{
public:
    void Render(uint32_t, const KWGeoBoundingBox2D&, const KWGeoVector2D&, uint32_t) override {}
    float GetDisplayOrder() const override { return 0.0f; }
    char macPadding[40];  // elements are large: one displayable per cache line or more
};

constexpr int kDisplayables = 500;

struct Crowd
{
    std::vector<std::unique_ptr<Shown>> mOwned;
    std::vector<Shown*> mvecOrder;  // the display list, not in allocation order
    Crowd()
    {
        for (int i = 0; i < kDisplayables; ++i)
        {
            mOwned.push_back(std::make_unique<Shown>());
            mOwned.back()->SetDisplayed(true, true);
        }
        for (auto& p : mOwned)
            mvecOrder.push_back(p.get());
        std::shuffle(mvecOrder.begin(), mvecOrder.end(), std::mt19937(7));
    }
    // Fading ones change their state every 37 ticks; absent ones were last
    // read long ago, hidden.
    void Stir(uint32_t ulTick)
    {
        for (int i = 0; i < kDisplayables; ++i)
        {
            Shown& d = *mOwned[static_cast<size_t>(i)];
            if (i % 3 == 1 && ulTick % 37 == 0)
                d.SetDisplayed(!d.mbDisplayed, false);
            else if (i % 3 == 2)
            {
                d.mbDisplayed = false;
                d.mubAlpha = 0x80 | 50;
                d.mulFadeTick = ulTick - 100000;
            }
        }
    }
};

void BM_FadeAlpha500(benchmark::State& state)
{
    Crowd crowd;
    uint32_t ulSum = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        ++gTick.mulTick;
        crowd.Stir(gTick.mulTick);
        state.ResumeTiming();
        for (Shown* p : crowd.mvecOrder)
            ulSum += p->GetFadeAlpha();
    }
    benchmark::DoNotOptimize(ulSum);
}
BENCHMARK(BM_FadeAlpha500);

void BM_StoredAlpha500(benchmark::State& state)
{
    Crowd crowd;
    uint32_t ulSum = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        ++gTick.mulTick;
        crowd.Stir(gTick.mulTick);
        state.ResumeTiming();
        for (Shown* p : crowd.mvecOrder)
            ulSum += p->mubAlpha & 0x7F;
    }
    benchmark::DoNotOptimize(ulSum);
}
BENCHMARK(BM_StoredAlpha500);

// ---- The bus ---------------------------------------------------------------------

class Receiver : public RZReceiverInterface
{
public:
    void ReceiveMessage(const RZMessage& m) override { mulSum += m.mulSubType + m.mulParameter; }
    uint32_t mulSum = 0;
};

using PC = tw_test::InertElement<RZElementActorPC>;

void BM_ForwardMessage4(benchmark::State& state)
{
    RZMessenger* pBus = RZMessenger::GetInstance();
    Receiver receivers[4];
    for (Receiver& r : receivers)
        pBus->Subscribe(&r);
    PC pc;
    float f = 0.0f;
    for (auto _ : state)
    {
        f += 1.0f;
        pBus->ForwardMessage(RZMessageMouse(RZMouse::kMove, KWGeoPoint2D(f, 2.0f)));
        pBus->ForwardMessage(RZMessageMouse(RZMouse::kButton, KWGeoPoint2D(f, 2.0f), RZMouse::kulClick));
        pBus->ForwardMessage(RZMessagePC(RZPCMessage::kSelect, &pc));
    }
    for (Receiver& r : receivers)
    {
        benchmark::DoNotOptimize(r.mulSum);
        pBus->Unsubscribe(&r);
    }
}
BENCHMARK(BM_ForwardMessage4);

void BM_DirectCalls4(benchmark::State& state)
{
    Receiver receivers[4];
    std::vector<RZReceiverInterface*> vecReceivers;
    for (Receiver& r : receivers)
        vecReceivers.push_back(&r);
    benchmark::DoNotOptimize(vecReceivers.data());
    PC pc;
    float f = 0.0f;
    auto deliver = [&](const RZMessage& m) {
        for (RZReceiverInterface* p : vecReceivers)
            p->ReceiveMessage(m);
    };
    for (auto _ : state)
    {
        f += 1.0f;
        deliver(RZMessageMouse(RZMouse::kMove, KWGeoPoint2D(f, 2.0f)));
        deliver(RZMessageMouse(RZMouse::kButton, KWGeoPoint2D(f, 2.0f), RZMouse::kulClick));
        deliver(RZMessagePC(RZPCMessage::kSelect, &pc));
        deliver(RZMessageSimple(RZSimple::kStatureRefresh));
        deliver(RZMessagePC(RZPCMessage::kUpdateMacro, nullptr));
    }
    for (Receiver& r : receivers)
        benchmark::DoNotOptimize(r.mulSum);
}
BENCHMARK(BM_DirectCalls4);

// ---- Saves -------------------------------------------------------------------------

class Element : public tw_test::InertElement<RZElement>
{
public:
    Element() : InertElement(RZElementType::kObject, false) {}
};

constexpr int kElements = 1000;
// TW_BENCH_DIR=/dev/shm leaves the file system out of both sides.
std::string BenchDir()
{
    const char* psz = std::getenv("TW_BENCH_DIR");
    return psz != nullptr ? psz : "/tmp";
}
const std::string gstrSave = BenchDir() + "/tw_bench_elements.sav";
const std::string gstrBlock = BenchDir() + "/tw_bench_elements.blk";

struct World
{
    std::vector<std::unique_ptr<Element>> mvecElements;
    World()
    {
        gulCreationCounter = 0;
        for (int i = 0; i < kElements; ++i)
        {
            mvecElements.push_back(std::make_unique<Element>());
            Element& e = *mvecElements.back();
            e.GetSprite()->SetPositionMap(KWGeoPoint2D(float(i % 97) * 31.0f, float(i / 97) * 23.0f));
            e.GetSprite()->ComputePositionAll();
            e.muwPCsWhoSeeMe = static_cast<uint16_t>(i % 3);
        }
    }
    void Save()
    {
        KWFile file;
        file.Open(gstrSave, KWFile::kModeWrite);
        file.SetVersion(18);
        for (auto& p : mvecElements)
            p->Serialize(file);
    }
    bool Load()
    {
        // Rebuilt in creation order, as the loader does.
        gulCreationCounter = 0;
        KWFile file;
        file.Open(gstrSave, KWFile::kModeRead);
        file.SetVersion(18);
        bool b = true;
        for (auto& p : mvecElements)
        {
            p->mulCreationID = gulCreationCounter++;
            b = p->Serialize(file) && b;
        }
        return b;
    }
};

World& GetWorld()
{
    static World world;
    return world;
}

std::string SavedBytes()
{
    GetWorld().Save();
    std::string str;
    if (std::FILE* p = std::fopen(gstrSave.c_str(), "rb"))
    {
        char buf[65536];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof(buf), p)) > 0)
            str.append(buf, n);
        std::fclose(p);
    }
    return str;
}

void BM_SaveElements1000(benchmark::State& state)
{
    World& world = GetWorld();
    for (auto _ : state)
        world.Save();
    state.counters["bytes"] = static_cast<double>(SavedBytes().size());
}
BENCHMARK(BM_SaveElements1000)->Unit(benchmark::kMicrosecond);

void BM_SaveOneBlock(benchmark::State& state)
{
    const std::string str = SavedBytes();
    for (auto _ : state)
    {
        KWFile file;
        file.Open(gstrBlock, KWFile::kModeWrite);
        file.Serialize(str.data(), static_cast<int32_t>(str.size()));
    }
}
BENCHMARK(BM_SaveOneBlock)->Unit(benchmark::kMicrosecond);

void BM_LoadElements1000(benchmark::State& state)
{
    World& world = GetWorld();
    SavedBytes();
    bool b = true;
    for (auto _ : state)
        b = world.Load() && b;
    if (!b)
        state.SkipWithError("a section failed to load");
}
BENCHMARK(BM_LoadElements1000)->Unit(benchmark::kMicrosecond);

void BM_LoadOneBlock(benchmark::State& state)
{
    const std::string str = SavedBytes();
    {
        KWFile file;
        file.Open(gstrBlock, KWFile::kModeWrite);
        file.Serialize(str.data(), static_cast<int32_t>(str.size()));
    }
    std::string strIn(str.size(), '\0');
    for (auto _ : state)
    {
        KWFile file;
        file.Open(gstrBlock, KWFile::kModeRead);
        file.Serialize(strIn.data(), static_cast<int32_t>(strIn.size()));
    }
    benchmark::DoNotOptimize(strIn.data());
}
BENCHMARK(BM_LoadOneBlock)->Unit(benchmark::kMicrosecond);
}  // namespace
