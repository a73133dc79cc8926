// The AI's share of a save and of a load: the global section and 80
// per-brain sections (60 soldiers, 20 civilians) in a world of 200 elements
// (8 player characters, the 80 NPCs, 112 objects), each brain with a full
// log (26 lines), 16 queued stimuli of five payload kinds, 8 humans, two
// script-forbidden remarks and every single reference set. Beside each
// direction, the same bytes as one block through KWFile. Goal: each
// direction under 4 ms (10 % of the 40 ms turn).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "BenchElementIds.h"
#include "KWFile.h"
#include "RZArtificialIntelligence.h"
#include "RZElementActorNPC.h"
#include "RZElementObject.h"
#include "RZLevelEngine.h"
#include "RZSpriteEngine.h"
#include "TwBrainCast.h"
#include "TwInertElement.h"

namespace
{
using BenchBrain = tw_test::PlainBrain;

using NPC = tw_test::Character<RZElementActorNPC>;
using PC = tw_test::Character<RZElementActorHuman>;
using Object = tw_test::InertElement<RZElementObject>;

// The world's two reference formats: creation ids, and the element list.
class World : public RZLevelEngine, public RZSpriteEngine
{
public:
    // Both engine pointers are static, so one World can be registered at a time: a second would
    // replace the first, and the destructor of either would leave both pointers null.
    World()
    {
        RZLevelEngine::mpEngine = this;
        RZSpriteEngine::mpEngine = this;
    }
    ~World() override
    {
        RZLevelEngine::mpEngine = nullptr;
        RZSpriteEngine::mpEngine = nullptr;
    }
    const KWList<RZSpriteElement*>& GetElements() const override { return mlistElements; }
    uint16_t GetShadowColor() const override { return 0; }
    using RZSpriteEngine::SerializeElementPointer;
    // Resolves a reference through mvecById, so an element's position in that vector must equal
    // its mulCreationID. Cast::Add keeps the two in step.
    bool SerializeElementPointer(KWFile& file, RZLevelElement*& pElement) override
    {
        return SerializeByIdIndex(file, pElement, mvecById);
    }
    // Both containers hold plain pointers; the elements themselves belong to Cast::mvecElements.
    KWList<RZSpriteElement*> mlistElements;
    std::vector<RZElement*> mvecById;
};

struct Cast
{
    // kNPCs counts the soldiers too, so 80 - 60 leaves 20 civilians, and 8 + 80 + 112 gives the
    // 200 elements.
    static constexpr int kPCs = 8, kSoldiers = 60, kNPCs = 80, kObjects = 112;

    // Members are destroyed in reverse order: the brains go first, then the elements they point
    // to, and the world last. Moving a declaration changes that order.
    World mWorld;
    std::vector<std::unique_ptr<RZElement>> mvecElements;
    std::vector<NPC*> mvecNPCs;
    std::vector<RZElementActorHuman*> mvecPCs;
    std::vector<RZElementObject*> mvecObjects;
    std::vector<std::unique_ptr<BenchBrain>> mvecBrains;
    // In memory where the system offers it, so the disk's flushes do not
    // drown the sections' own cost.
    std::string mstrFile = (std::filesystem::path(std::filesystem::exists("/dev/shm") ? "/dev/shm"
                                                                                     : std::filesystem::temp_directory_path()) /
                            "tw_bench_brain_save.bin")
                               .string();
    // Sized in the constructor to the byte count of one full save, so that the block benchmarks
    // move as many bytes as the sections do.
    std::vector<char> mvecBlock;

    // The order matters: all three groups of elements exist before the first Fill, which draws
    // references from each of them, and the save that measures the block comes after the last
    // brain. The fixed seed gives each run the same references.
    Cast()
    {
        std::mt19937 rng(4848);
        for (int i = 0; i < kPCs; ++i)
            Add(std::make_unique<PC>(RZElementType::kPC, true), mvecPCs);
        // The first 60 are soldiers and the last 20 civilians. With the player characters holding
        // ids 0 to 7, the NPCs get 8 to 87 and the objects 88 to 199.
        for (int i = 0; i < kNPCs; ++i)
            Add(std::make_unique<NPC>(i < kSoldiers ? RZElementType::kSoldier : RZElementType::kCivilian), mvecNPCs);
        for (int i = 0; i < kObjects; ++i)
            Add(std::make_unique<Object>(RZElementType::kObject, false), mvecObjects);
        for (NPC* pNPC : mvecNPCs)
        {
            auto pBrain = std::make_unique<BenchBrain>();
            pBrain->SetBrainOwner(pNPC);
            Fill(*pBrain, rng);
            mvecBrains.push_back(std::move(pBrain));
        }
        mvecBlock.resize(Save());
    }
    ~Cast() { std::filesystem::remove(mstrFile); }

    template <typename T, typename E>
    void Add(std::unique_ptr<E> p, std::vector<T*>& vec)
    {
        // The count before the push is the index this element is about to take in mvecById, so id
        // and index agree. The plain pointers are handed out before the move below, which empties
        // p.
        p->mulCreationID = static_cast<uint32_t>(mvecElements.size());
        mWorld.mlistElements.InsertLast(p.get());
        mWorld.mvecById.push_back(p.get());
        vec.push_back(p.get());
        mvecElements.push_back(std::move(p));
    }

    RZElementActorHuman* AnyHuman(std::mt19937& rng)
    {
        // One draw over both groups: 0 to 7 picks a player character, 8 to 87 an NPC. A draw of
        // 30, for example, gives mvecNPCs[22], a soldier.
        const size_t ul = rng() % (kPCs + kNPCs);
        return ul < kPCs ? mvecPCs[ul] : static_cast<RZElementActorHuman*>(mvecNPCs[ul - kPCs]);
    }

    void Fill(BenchBrain& b, std::mt19937& rng)
    {
        for (uint32_t ul = 0; ul < 26; ++ul)
            b.RegisterLogLine(static_cast<RZlogLineType>(ul % 9), rng() % 100);
        b.mlistScriptForbiddenRemarks.InsertLast(3);
        b.mlistScriptForbiddenRemarks.InsertLast(21);
        for (RZElementActorHuman* pPC : mvecPCs)
            b.mlistHumans.InsertLast(pPC);
        b.mpSurrenderedTo = AnyHuman(rng);
        b.mpSubclassElementA = AnyHuman(rng);
        b.mpSubclassElementB = mvecObjects[rng() % kObjects];
        b.mpDutyClearedElement = AnyHuman(rng);
        b.mpLastStimulusHuman = AnyHuman(rng);
        b.mpSubclassElementC = mvecObjects[rng() % kObjects];
        b.mpObject = mvecObjects[rng() % kObjects];
        static const uint32_t aulKinds[] = {RZPayloadKind::kNoise, RZPayloadKind::kHuman, RZPayloadKind::kLocation,
                                             RZPayloadKind::kHint, RZPayloadKind::kObject};
        // The kinds take turns by index, so 16 stimuli hold four noises (0, 5, 10 and 15) and
        // three of each other kind.
        for (uint32_t ul = 0; ul < 16; ++ul)
        {
            RZStimulus s;
            s.mulPayloadKind = aulKinds[ul % 5];
            s.mType = static_cast<RZstimulusType>(rng() % 30);
            // The payload members are assigned whatever the kind is, so the mix of kinds can be
            // changed above without touching these lines.
            s.mInfo.mNoise.mLocation = RZLocation(KWGeoPoint2D(float(rng() % 1000), float(rng() % 1000)), 0, nullptr);
            s.mInfo.mNoise.mpSource = AnyHuman(rng);
            s.mInfo.mNoise.mfHeight = 12.0f;
            s.mInfo.mpHuman = AnyHuman(rng);
            s.mInfo.mLocation = s.mInfo.mNoise.mLocation;
            s.mInfo.mHint.mLocation = s.mInfo.mLocation;
            s.mInfo.mHint.mpCaller = AnyHuman(rng);
            s.mInfo.mpObject = mvecObjects[rng() % kObjects];
            RZstimulus queued;
            // The queue entry carries the type a second time, outside the record, and the two are
            // kept equal.
            queued.mulCode = s.mType;
            queued.mRecord = s;
            b.mlistStimuli.push_back(queued);
        }
    }

    // The sections, into the file (the bytes written) or back from it.
    uint32_t Save() { return Sections(KWFile::kModeWrite); }
    void Load() { Sections(KWFile::kModeRead); }
    // The same bytes as one block.
    void SaveBlock() { Block(KWFile::kModeWrite); }
    void LoadBlock() { Block(KWFile::kModeRead); }

private:
    // One path serves both directions; only the open mode differs. The sections lie back to back
    // without an index here, so a load must visit the brains in the order the save did, after the
    // global section.
    uint32_t Sections(int32_t slMode)
    {
        KWFile file;
        // The calls report success differently: Open and KWFile::Serialize return 0, the AI's
        // serializers return true. A failure aborts, so a partial pass never yields a timing.
        if (file.Open(mstrFile, slMode) != 0 || !RZArtificialIntelligence::SerializeAllAI(file))
            std::abort();
        for (auto& pBrain : mvecBrains)
            if (!pBrain->SerializeThisAI(file))
                std::abort();
        // The position after the last section is the total size, which the constructor uses for
        // mvecBlock.
        return file.GetPosition();
    }
    // Uses the same file as Sections, so SaveBlock replaces the sections on disk. A load that
    // needs them has to save them again first.
    void Block(int32_t slMode)
    {
        KWFile file;
        if (file.Open(mstrFile, slMode) != 0 ||
            file.Serialize(mvecBlock.data(), static_cast<int32_t>(mvecBlock.size())) != 0)
            std::abort();
    }
};

Cast& TheCast()
{
    // Built by whichever benchmark asks first and shared by the rest; its destructor removes the
    // file at exit.
    static Cast cast;
    return cast;
}

void BM_SaveSections(benchmark::State& state)
{
    Cast& cast = TheCast();
    // Opening the file is part of each timed pass, here and in the block benchmarks, so that cost
    // falls on both sides.
    for (auto _ : state)
        benchmark::DoNotOptimize(cast.Save());
    state.counters["bytes"] = static_cast<double>(cast.mvecBlock.size());
}
BENCHMARK(BM_SaveSections)->Unit(benchmark::kMicrosecond);

void BM_SaveOneBlock(benchmark::State& state)
{
    Cast& cast = TheCast();
    for (auto _ : state)
        cast.SaveBlock();
}
BENCHMARK(BM_SaveOneBlock)->Unit(benchmark::kMicrosecond);

void BM_LoadSections(benchmark::State& state)
{
    Cast& cast = TheCast();
    // An earlier benchmark may have left the block in the file, so the sections are written anew.
    // This runs before the loop and is not timed.
    cast.Save();
    for (auto _ : state)
        cast.Load();
}
BENCHMARK(BM_LoadSections)->Unit(benchmark::kMicrosecond);

void BM_LoadOneBlock(benchmark::State& state)
{
    Cast& cast = TheCast();
    // Puts the sections back in the file, so the block read below takes in real section bytes.
    cast.Save();
    for (auto _ : state)
        cast.LoadBlock();
}
BENCHMARK(BM_LoadOneBlock)->Unit(benchmark::kMicrosecond);
}  // namespace
