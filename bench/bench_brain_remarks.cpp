// A soldier's remark against 300 forbidden-remark records, none expired and
// none forbidding it, so that Say walks the whole list (log line, script
// list, the records' walk, building test, the port's exclamation), beside
// plain walks of the same records that compare each one's remark and
// speaker: through the list's indexed cursor, and one pass over its chain
// that takes nothing out (the fastest walk the list offers). Goal: Say at
// most 2x the plain walk.
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <utility>

#include "BenchBrain.h"
#include "BenchCast.h"
#include "PerceptionBenchLevel.h"
#include "RZArtificialIntelligence.h"
#include "RZElementActorNPC.h"
#include "RZLevelEngine.h"
#include "RZSequenceManager.h"
#include "RZStateHuman.h"
#include "TwBrainCast.h"

namespace
{
class BenchBrain : public tw_test::PlainBrain
{
public:
    using RZArtificialIntelligence::SetState;
    using RZArtificialIntelligence::Think;
    bool Refused() const
    {
        for (int32_t sl = 0; sl < mlistLogLines.Size(); ++sl)
            if (mlistLogLines.Get(sl).mKind == LOGLINE_REMARK_REFUSED)
                return true;
        return false;
    }
};

using bench_brain::NPC;
using bench_brain::World;

// The remark said; the records hold every other remark, and remark 2 only
// for other speakers.
constexpr RZremark kRemark = 2;
constexpr int kRecords = 300;

struct Scene
{
    bench_cast::Bindings mBindings;
    World mWorld{1000};
    RZSequenceManager mManager;
    PerceptionBenchLevel mLevel;
    RZProfileHuman mProfile;
    RZStateHuman mState;
    NPC mNPC;
    std::unique_ptr<RZElementsArtificialIntelligence> mpEmptyBrain;
    BenchBrain* mpBrain = nullptr;

    Scene()
    {
        std::mt19937 rng(4848);
        bench_cast::StartHuman(rng, mNPC, mProfile, mState);
        mProfile.mulSpeechID = 5;
        mpBrain = new BenchBrain;
        mpEmptyBrain.reset(mNPC.SwapBrain(mpBrain));
        RZArtificialIntelligence::ClearForbiddenRemarks();
        for (int i = 0; i < kRecords; ++i)
        {
            RZArtificialIntelligence::RZforbiddenRemark record;
            record.mRemark = static_cast<RZremark>(i % 28);
            record.muwFlags = record.mRemark == kRemark ? 0x0008 : static_cast<uint16_t>(1u << (i % 4));
            record.mulSpeechIdentifier = static_cast<uint32_t>(i % 7);
            record.mulCreationId = 100000u + static_cast<uint32_t>(i);
            record.mbSoldier = (i & 1) != 0;
            record.mulExpiryFrame = 1u << 30;
            RZArtificialIntelligence::mlistForbiddenRemarks.InsertLast(record);
        }
    }
    ~Scene()
    {
        RZArtificialIntelligence::ClearForbiddenRemarks();
        delete mNPC.SwapBrain(mpEmptyBrain.release());
    }
};

Scene& TheScene()
{
    static Scene scene;
    return scene;
}

void BM_SayAgainst300Records(benchmark::State& state)
{
    Scene& scene = TheScene();
    BenchBrain& brain = *scene.mpBrain;
    for (auto _ : state)
    {
        brain.Say(kRemark, 0, 0);
        // The sound's end, as the body reports it.
        brain.mCurrentRemark = RZElementsArtificialIntelligence::kulNoRemark;
        brain.muwCurrentRemarkFlags = 0;
    }
    if (RZArtificialIntelligence::mlistForbiddenRemarks.Size() != kRecords ||
        brain.Refused())
        state.SkipWithError("the records changed or the remark was refused");
}
BENCHMARK(BM_SayAgainst300Records);

void BM_PlainWalkOf300Records(benchmark::State& state)
{
    Scene& scene = TheScene();
    const KWList<RZArtificialIntelligence::RZforbiddenRemark>& list = RZArtificialIntelligence::mlistForbiddenRemarks;
    const uint32_t ulCreationId = scene.mNPC.mulCreationID;
    for (auto _ : state)
    {
        uint32_t ulHits = 0;
        const int32_t slSize = list.Size();
        for (int32_t sl = 0; sl < slSize; ++sl)
        {
            const RZArtificialIntelligence::RZforbiddenRemark& record = list.Get(sl);
            ulHits += static_cast<uint32_t>(record.mRemark == kRemark && record.mulCreationId == ulCreationId);
        }
        benchmark::DoNotOptimize(ulHits);
    }
}
BENCHMARK(BM_PlainWalkOf300Records);

void BM_PlainChainPassOf300Records(benchmark::State& state)
{
    Scene& scene = TheScene();
    KWList<RZArtificialIntelligence::RZforbiddenRemark>& list = RZArtificialIntelligence::mlistForbiddenRemarks;
    const uint32_t ulCreationId = scene.mNPC.mulCreationID;
    for (auto _ : state)
    {
        uint32_t ulHits = 0;
        list.DeleteIf([&](const RZArtificialIntelligence::RZforbiddenRemark& record) {
            ulHits += static_cast<uint32_t>(record.mRemark == kRemark && record.mulCreationId == ulCreationId);
            return false;
        });
        benchmark::DoNotOptimize(ulHits);
    }
    if (list.Size() != kRecords)
        state.SkipWithError("the pass took records out");
}
BENCHMARK(BM_PlainChainPassOf300Records);
}  // namespace
