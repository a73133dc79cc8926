// The soldier brain's save section. A section that loads is saved, loaded
// into a fresh brain and saved again, and both saves must be the same bytes.
// The world holds what the writer's sections name: two soldiers (the
// brain's own first), two player characters, a civilian and an object,
// creation ids 100 to 105; three seek points, two cover points and three
// sectors.
#include "FuzzSupport.h"
#include "RZAIPoints.h"
#include "RZArtificialMalignity.h"
#include "RZElementActorPC.h"
#include "RZElementObject.h"
#include "RZFastFindGrid.h"
#include "RZSectorMotion.h"
#include "RZSpriteEngine.h"
#include "TwBrainCast.h"
#include "TwInertElement.h"

#include <cstdlib>
#include <memory>
#include <string>

void RZResetLevelCounters();

namespace
{
using AI = RZArtificialIntelligence;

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
        using PC = tw_test::Character<RZElementActorPC>;
        mvecElements.push_back(std::make_unique<NPC>(RZElementType::kSoldier));
        mvecElements.push_back(std::make_unique<NPC>(RZElementType::kSoldier));
        mvecElements.push_back(std::make_unique<PC>(RZElementType::kPC));
        mvecElements.push_back(std::make_unique<PC>(RZElementType::kPC));
        mvecElements.push_back(std::make_unique<NPC>(RZElementType::kCivilian));
        mvecElements.push_back(std::make_unique<tw_test::InertElement<RZElementObject>>(RZElementType::kObject, false));
        for (size_t i = 0; i < mvecElements.size(); ++i)
        {
            mvecElements[i]->mulCreationID = static_cast<uint32_t>(100 + i);
            mlistElements.InsertLast(mvecElements[i].get());
        }
        for (int i = 0; i < 3; ++i)
            AI::marraySeekPoints.InsertLast(new RZSeekPoint);
        for (int i = 0; i < 2; ++i)
            AI::marrayCoverPoints.InsertLast(new RZCoverPoint);
    }
    const KWList<RZSpriteElement*>& GetElements() const override { return mlistElements; }
    uint16_t GetShadowColor() const override { return 0; }
    using RZSpriteEngine::SerializeElementPointer;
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
    KWList<RZSpriteElement*> mlistElements;
};

struct Brain
{
    explicit Brain(World& world) { mBrain.SetBrainOwner(world.Owner()); }
    bool Section(KWFile& file) { return mBrain.SerializeExactlyThisAI(file); }
    RZArtificialMalignity mBrain;
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t size)
{
    tw_fuzz::Initialize();
    static World world;
    tw_fuzz::RunOnStream(pData, size, [&](KWFile& file) {
        Brain loaded(world);
        if (!loaded.Section(file))
            return;
        const std::string strFirst = tw_fuzz::SaveSection([&](KWFile& f) { return loaded.Section(f); }, "first.sav");
        Brain again(world);
        KWFile in;
        if (in.Open("first.sav", KWFile::kModeRead) != 0 || !again.Section(in))
            std::abort();
        if (tw_fuzz::SaveSection([&](KWFile& f) { return again.Section(f); }, "second.sav") != strFirst)
            std::abort();
    });
    return 0;
}
