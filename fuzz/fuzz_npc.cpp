// A non-player character's part of an "EVIL" or "CIVI" record (first byte
// even: a soldier, odd with bit 1 clear: a civilian), read after the actor's
// part as mission loading reads it, or (bit 1 set) its saved section read
// into a fresh character. A damaged record is a fatal report; a damaged
// section a refusal; neither reads past the input.
#include "FuzzSupport.h"
#include "RZElementActorNPC.h"
#include "RZStateHuman.h"

#include <sanitizer/lsan_interface.h>

namespace
{
class NPC : public RZElementActorNPC
{
public:
    explicit NPC(uint32_t ulType) : RZElementActorNPC(ulType)
    {
        mpStateHuman = new RZStateHuman(nullptr);
        mbOwnsState = true;
    }
    void Render(uint32_t, const KWGeoBoundingBox2D&, const KWGeoVector2D&, uint32_t) override {}
    uint32_t GetCamp() const override { return 1; }
    bool MatchesFlags(uint16_t) override { return false; }
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t size)
{
    tw_fuzz::Initialize();
    if (size == 0)
        return 0;
    const uint8_t ubChoice = pData[0];
    const uint32_t ulType = (ubChoice & 1) != 0 ? RZElementType::kCivilian : RZElementType::kSoldier;
    // A fatal report ends the game, so what a half-made character holds is never freed.
    __lsan_disable();
    tw_fuzz::RunOnStream(pData + 1, size - 1, [ulType, ubChoice](KWFile& file) {
        auto* pNPC = new NPC(ulType);
        if ((ubChoice & 2) != 0)
        {
            file.SetVersion(18);
            pNPC->Serialize(file);
        }
        else
            pNPC->InitializeFromMissionStream(file);
        delete pNPC;
    });
    __lsan_enable();
    return 0;
}
