// The civilian brain's own save section: the first byte chooses the save
// version (odd 8, even 7), the rest is the stream. A section that loads is
// saved, loaded and saved again at that version, and both saves must be the
// same bytes. The world holds two civilians; the second is the one a
// section may name.
#include "FuzzSupport.h"
#include "RZArtificialBonhomie.h"
#include "RZSpriteEngine.h"
#include "TwBrainCast.h"

#include <memory>
#include <vector>

namespace
{
struct World : public RZSpriteEngine
{
    World()
    {
        RZSpriteEngine::mpEngine = this;
        using NPC = tw_test::Character<RZElementActorNPC>;
        for (int i = 0; i < 2; ++i)
        {
            mvecElements.push_back(std::make_unique<NPC>(RZElementType::kCivilian));
            mlistElements.InsertLast(mvecElements.back().get());
        }
    }
    const KWList<RZSpriteElement*>& GetElements() const override { return mlistElements; }
    uint16_t GetShadowColor() const override { return 0; }

    std::vector<std::unique_ptr<RZElement>> mvecElements;
    KWList<RZSpriteElement*> mlistElements;
};

// The brain's section at one save version, whichever way it goes.
struct Civilian
{
    explicit Civilian(uint32_t ulVersion) : mulVersion(ulVersion) {}
    bool Section(KWFile& f)
    {
        f.SetVersion(mulVersion);
        return mBrain.SerializeExactlyThisAI(f);
    }
    uint32_t mulVersion;
    RZArtificialBonhomie mBrain;
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t size)
{
    tw_fuzz::Initialize();
    static World world;
    tw_fuzz::RunOnChosenStream(pData, size, [&](uint8_t ubChoice, KWFile& file) {
        const uint32_t ulVersion = (ubChoice & 1) != 0 ? 8 : 7;
        tw_fuzz::RoundTripLoaded<Civilian>(file, ulVersion);
    });
    return 0;
}
