// The AI's save sections: the first byte chooses the per-brain section
// (0), the global one (1) or a stimulus record (2); the rest is the stream.
// A section that loads is saved, loaded and saved again, and both saves
// must be the same bytes. The world holds the elements the writer's saves
// name: three NPCs (the brain's own first, the third a civilian), an object
// and a target, creation ids 100 to 104, and the patrol paths of the
// waypoint-macro seeds.
#include "FuzzPatrolPaths.h"
#include "FuzzSupport.h"
#include "RZArtificialIntelligence.h"
#include "RZElementObject.h"
#include "RZElementTarget.h"
#include "RZFastFindGrid.h"
#include "RZHikingGuide.h"
#include "RZSectorMotion.h"
#include "RZSpriteEngine.h"
#include "TwBrainCast.h"
#include "TwInertElement.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

void RZResetLevelCounters();

namespace
{
using Brain = tw_test::PlainBrain;

uint32_t FixedClock()
{
    return 0x12345678;
}

struct World : public tw_test::IdWorld, public RZSpriteEngine
{
    World()
    {
        RZSpriteEngine::mpEngine = this;
        RZResetLevelCounters();
        RZFastFindGrid::mpFastFindGrid = &mGrid;
        for (int i = 0; i < 3; ++i)
            mGrid.StoreSector(new RZSectorMotionArea);
        using NPC = tw_test::Character<RZElementActorNPC>;
        mvecElements.push_back(std::make_unique<NPC>(RZElementType::kSoldier));
        mvecElements.push_back(std::make_unique<NPC>(RZElementType::kSoldier));
        mvecElements.push_back(std::make_unique<NPC>(RZElementType::kCivilian));
        mvecElements.push_back(std::make_unique<tw_test::InertElement<RZElementObject>>(RZElementType::kObject, false));
        mvecElements.push_back(std::make_unique<tw_test::InertElement<RZElementTarget>>());
        for (size_t i = 0; i < mvecElements.size(); ++i)
        {
            mvecElements[i]->mulCreationID = static_cast<uint32_t>(100 + i);
            mlistElements.InsertLast(mvecElements[i].get());
        }
        // The second waypoint of the first path has 3 macro bytes.
        tw_fuzz::LoadPatrolPaths(mGuide, true);
        RZArtificialIntelligence::mpfnSaveClock = &FixedClock;
    }
    const KWList<RZSpriteElement*>& GetElements() const override { return mlistElements; }
    uint16_t GetShadowColor() const override { return 0; }
    using RZSpriteEngine::SerializeElementPointer;
    // Written by creation id, as the seeds are.
    bool SerializeElementPointer(KWFile& file, RZLevelElement*& pElement) override
    {
        if (file.IsWriting())
        {
            uint32_t ulId = pElement != nullptr ? dynamic_cast<RZElement*>(pElement)->mulCreationID : 0xFFFFFFFF;
            return file.SerializeValue(ulId);
        }
        return IdWorld::SerializeElementPointer(file, pElement);
    }
    RZElementActorNPC* Owner() const { return dynamic_cast<RZElementActorNPC*>(mvecElements[0].get()); }

    RZFastFindGrid mGrid;
    RZHikingGuide mGuide;
    KWList<RZSpriteElement*> mlistElements;
};

// Saved, loaded from that save, saved again: the same bytes.
template <typename Make>
void RoundTrip(Make make)
{
    auto pFirst = make();
    const std::string strFirst = tw_fuzz::SaveSection([&](KWFile& f) { return pFirst->Section(f); }, "first.sav");
    auto pAgain = make();
    KWFile in;
    if (in.Open("first.sav", KWFile::kModeRead) != 0 || !pAgain->Section(in))
        std::abort();
    if (tw_fuzz::SaveSection([&](KWFile& f) { return pAgain->Section(f); }, "second.sav") != strFirst)
        std::abort();
}

// A section loaded from the input, if it loads, is the first to save.
template <typename Holder>
void RoundTripLoaded(KWFile& file)
{
    auto pLoaded = std::make_unique<Holder>();
    if (!pLoaded->Section(file))
        return;
    bool bFirst = true;
    RoundTrip([&] {
        if (bFirst)
        {
            bFirst = false;
            return std::move(pLoaded);
        }
        return std::make_unique<Holder>();
    });
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t size)
{
    tw_fuzz::Initialize();
    static World world;
    tw_fuzz::RunOnChosenStream(pData, size, [&](uint8_t ubChoice, KWFile& file) {
        const uint8_t ubOp = ubChoice % 3;
        if (ubOp == 0)
        {
            struct Owned
            {
                Owned() { mBrain.SetBrainOwner(world.Owner()); }
                bool Section(KWFile& f) { return mBrain.SerializeThisAI(f); }
                Brain mBrain;
            };
            RoundTripLoaded<Owned>(file);
        }
        else if (ubOp == 1)
        {
            if (!RZArtificialIntelligence::SerializeAllAI(file))
                return;
            const std::string strFirst = tw_fuzz::SaveSection(&RZArtificialIntelligence::SerializeAllAI, "first.sav");
            KWFile in;
            if (in.Open("first.sav", KWFile::kModeRead) != 0 || !RZArtificialIntelligence::SerializeAllAI(in))
                std::abort();
            if (tw_fuzz::SaveSection(&RZArtificialIntelligence::SerializeAllAI, "second.sav") != strFirst)
                std::abort();
        }
        else
        {
            struct Record
            {
                bool Section(KWFile& f) { return mStimulus.Serialize(f); }
                RZStimulus mStimulus;
            };
            RoundTripLoaded<Record>(file);
        }
    });
    return 0;
}
