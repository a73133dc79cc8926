// The soldier's and the civilian's mission records ("EVIL" and "CIVI"
// entries) read into a new character, as mission loading reads them: the
// first byte chooses the kind (even soldier, odd civilian), the rest is the
// record. A cut record, a count past the bytes left or an unknown profile is
// a fatal report, never a read past the input. The profiles of the writer's
// records are known (a soldier, a civilian, a gun and a key); no level is
// loaded, so any obstacle or sector index is refused too.
#include "FuzzSupport.h"
#include "RZElementActorCivilian.h"
#include "RZElementActorSoldier.h"
#include "RZElementObject.h"
#include "RZProfile.h"
#include "RZSequence.h"
#include "RZSequenceManager.h"
#include "RZStateHuman.h"

#include <sanitizer/lsan_interface.h>

namespace
{
class Profiles : public RZElementsProfileManager
{
public:
    Profiles()
    {
        mSoldier.mulID = RZPackID("SOL1");
        mCivilian.mulID = RZPackID("CIV1");
        mGun.mulID = RZPackID("GUN1");
        mGun.meType = RZObjectType::kGun;
        mKey.mulID = RZPackID("KEY1");
        mKey.meType = RZObjectType::kKey;
        mpManager = this;
    }
    const RZProfileFighter* GetFighterProfileForID(uint32_t ulID) const override
    {
        return ulID == mSoldier.mulID ? &mSoldier : nullptr;
    }
    const RZProfileCivilian* GetCivilianProfileForID(uint32_t ulID) const override
    {
        return ulID == mCivilian.mulID ? &mCivilian : nullptr;
    }
    const RZProfileObject* GetObjectProfileForID(uint32_t ulID) const override
    {
        return ulID == mGun.mulID ? &mGun : ulID == mKey.mulID ? &mKey : nullptr;
    }
    RZProfileFighter mSoldier;
    RZProfileCivilian mCivilian;
    RZProfileObject mGun;
    RZProfileObject mKey;
};

template <class Kind>
void Read(KWFile& file)
{
    auto* pKind = new Kind;
    pKind->InitializeFromMissionStream(file);
    // Without a world the carried objects belong to nobody else.
    if (pKind->mpStateHuman != nullptr)
        for (RZElementObject* pObject : pKind->mpStateHuman->mvecInventory)
            delete pObject;
    if (pKind->mpStateHuman != nullptr)
        pKind->mpStateHuman->mvecInventory.clear();
    // The idle elements the character launched go before it.
    RZSequenceManager::mpInstance->mlistToBeLaunched.Clear();
    RZSequenceManager::mpInstance->mlistSequences.Destroy();
    delete pKind;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t size)
{
    tw_fuzz::Initialize();
    static Profiles profiles;
    static RZSequenceManager manager;
    if (size < 1)
        return 0;
    const uint8_t ubKind = pData[0];
    // A fatal report ends the game, so what a half-made character holds is never freed.
    __lsan_disable();
    tw_fuzz::RunOnStream(pData + 1, size - 1, [&](KWFile& file) {
        if (ubKind % 2 == 0)
            Read<RZElementActorSoldier>(file);
        else
            Read<RZElementActorCivilian>(file);
    });
    __lsan_enable();
    return 0;
}
