// The AI's save sections: the first byte chooses the per-brain section
// (0), the global one (1) or a stimulus record (2); the rest is the stream.
// A section that loads is saved, loaded and saved again, and both saves
// must be the same bytes. The world holds the elements the writer's saves
// name: three NPCs (the brain's own first, the third a civilian), an object
// and a target, creation ids 100 to 104, and the patrol paths of the
// waypoint-macro seeds.
#include "FuzzBrainWorld.h"
#include "FuzzPatrolPaths.h"
#include "FuzzSupport.h"
#include "RZArtificialIntelligence.h"
#include "RZElementObject.h"
#include "RZElementTarget.h"
#include "RZHikingGuide.h"
#include "TwBrainCast.h"
#include "TwInertElement.h"

#include <memory>

namespace
{
using Brain = tw_test::PlainBrain;

uint32_t FixedClock()
{
    return 0x12345678;
}

struct World : public tw_fuzz::BrainWorld
{
    World()
    {
        using NPC = tw_test::Character<RZElementActorNPC>;
        Add(std::make_unique<NPC>(RZElementType::kSoldier));
        Add(std::make_unique<NPC>(RZElementType::kSoldier));
        Add(std::make_unique<NPC>(RZElementType::kCivilian));
        Add(std::make_unique<tw_test::InertElement<RZElementObject>>(RZElementType::kObject, false));
        Add(std::make_unique<tw_test::InertElement<RZElementTarget>>());
        // The second waypoint of the first path has 3 macro bytes.
        tw_fuzz::LoadPatrolPaths(mGuide, true);
        RZArtificialIntelligence::mpfnSaveClock = &FixedClock;
    }

    RZHikingGuide mGuide;
};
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
            tw_fuzz::RoundTripLoaded<Owned>(file);
        }
        else if (ubOp == 1)
        {
            struct Global
            {
                bool Section(KWFile& f) { return RZArtificialIntelligence::SerializeAllAI(f); }
            };
            tw_fuzz::RoundTripLoaded<Global>(file);
        }
        else
        {
            struct Record
            {
                bool Section(KWFile& f) { return mStimulus.Serialize(f); }
                RZStimulus mStimulus;
            };
            tw_fuzz::RoundTripLoaded<Record>(file);
        }
    });
    return 0;
}
