// One "BONU" object record read into a new object, as mission loading
// reads it: a cut record or an unknown profile is a fatal report, never a
// read past the input. Two profiles are known (a gun and a key); no level is
// loaded, so any obstacle or sector index is refused too.
#include "FuzzSupport.h"
#include "RZElementObject.h"
#include "RZProfile.h"

#include <sanitizer/lsan_interface.h>

namespace
{
class Profiles : public RZElementsProfileManager
{
public:
    Profiles()
    {
        mGun.mulID = RZPackID("GUN1");
        mGun.meType = RZObjectType::kGun;
        mKey.mulID = RZPackID("KEY1");
        mKey.meType = RZObjectType::kKey;
        mpManager = this;
    }
    const RZProfileObject* GetObjectProfileForID(uint32_t ulID) const override
    {
        return ulID == mGun.mulID ? &mGun : ulID == mKey.mulID ? &mKey : nullptr;
    }
    RZProfileObject mGun;
    RZProfileObject mKey;
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t size)
{
    tw_fuzz::Initialize();
    static Profiles profiles;
    // A fatal report ends the game, so what a half-made object holds is never freed.
    __lsan_disable();
    tw_fuzz::RunOnStream(pData, size, [](KWFile& file) {
        auto* pObject = new RZElementObject(RZElementType::kObject, false);
        pObject->InitializeFromMissionStream(file);
        delete pObject;
    });
    __lsan_enable();
    return 0;
}
