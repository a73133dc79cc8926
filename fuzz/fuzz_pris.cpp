// One "PRIS" record of a character to rescue, read as mission loading reads
// it: a cut record is a fatal report, never a read past the input. One
// fighter profile is known; no level is loaded, so any obstacle or sector
// index is refused too.
#include "FuzzSupport.h"
#include "RZElementActorPC.h"
#include "RZProfile.h"

#include <sanitizer/lsan_interface.h>

namespace
{
class Profiles : public RZElementsProfileManager
{
public:
    Profiles()
    {
        mFighter.mulID = 7;
        mpManager = this;
    }
    const RZProfileFighter* GetFighterProfileForID(uint32_t ulID) const override
    {
        return ulID == mFighter.mulID ? &mFighter : nullptr;
    }
    RZProfileFighter mFighter;
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t size)
{
    tw_fuzz::Initialize();
    static Profiles profiles;
    // A fatal report ends the game, so what a half-made character holds is never freed.
    __lsan_disable();
    tw_fuzz::RunOnStream(pData, size, [](KWFile& file) { delete RZElementActorPC::CreatePCFromMissionStream(file); });
    __lsan_enable();
    return 0;
}
