// The soldier brain's save section. A section that loads is saved, loaded
// into a fresh brain and saved again, and both saves must be the same bytes.
// The world holds what the writer's sections name: two soldiers (the
// brain's own first), two player characters, a civilian and an object,
// creation ids 100 to 105; three seek points, two cover points and three
// sectors.
#include "FuzzBrainWorld.h"
#include "FuzzSupport.h"
#include "RZAIPoints.h"
#include "RZArtificialMalignity.h"
#include "RZElementActorPC.h"
#include "RZElementObject.h"
#include "TwBrainCast.h"
#include "TwInertElement.h"

#include <memory>

namespace
{
using AI = RZArtificialIntelligence;

struct World : public tw_fuzz::BrainWorld
{
    World()
    {
        using NPC = tw_test::Character<RZElementActorNPC>;
        using PC = tw_test::Character<RZElementActorPC>;
        Add(std::make_unique<NPC>(RZElementType::kSoldier));
        Add(std::make_unique<NPC>(RZElementType::kSoldier));
        Add(std::make_unique<PC>(RZElementType::kPC));
        Add(std::make_unique<PC>(RZElementType::kPC));
        Add(std::make_unique<NPC>(RZElementType::kCivilian));
        Add(std::make_unique<tw_test::InertElement<RZElementObject>>(RZElementType::kObject, false));
        for (int i = 0; i < 3; ++i)
            AI::marraySeekPoints.InsertLast(new RZSeekPoint);
        for (int i = 0; i < 2; ++i)
            AI::marrayCoverPoints.InsertLast(new RZCoverPoint);
    }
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
    tw_fuzz::RunOnStream(pData, size, [&](KWFile& file) { tw_fuzz::RoundTripLoaded<Brain>(file, world); });
    return 0;
}
