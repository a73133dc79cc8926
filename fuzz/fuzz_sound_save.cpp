// The sound engine's save section with the mixer closed: the first byte
// chooses the version (6, 7, 12 or 13), the rest is the stream. Speakers
// resolve among one actor (101) and one object (201); the mission has one
// loop name per music list. A section read whole is written back.
#include "FuzzSupport.h"
#include "RZElementActor.h"
#include "RZGlobalOptions.h"
#include "RZSound.h"
#include "TwInertElement.h"

#include <memory>

namespace
{
tw_test::IdWorld& World()
{
    static tw_test::IdWorld world;
    if (world.mvecElements.empty())
    {
        auto pActor = std::make_unique<tw_test::InertElement<RZElementActor>>(RZElementType::kCivilian, false);
        pActor->mulCreationID = 101;
        auto pObject = std::make_unique<tw_test::InertElement<RZElement>>(RZElementType::kObject, false);
        pObject->mulCreationID = 201;
        world.mvecElements.push_back(std::move(pActor));
        world.mvecElements.push_back(std::move(pObject));
    }
    return world;
}

RZSound& Sound()
{
    // Never opened, never destroyed: the game's engine lives as long.
    static RZSound* pSound = [] {
        RZSound* p = new RZSound();
        for (KWArray<std::string>* pList :
             {&p->marrayQuietLoops, &p->marrayQuietIntros, &p->marrayAlertLoops, &p->marrayFightLoops})
            pList->InsertLast("Loop");
        return p;
    }();
    return *pSound;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t size)
{
    tw_fuzz::Initialize();
    World();
    RZSound& sound = Sound();
    if (size < 1)
        return 0;
    static const uint32_t kaulVersions[4] = {6, 7, 12, 13};
    const uint32_t ulVersion = kaulVersions[pData[0] & 3];
    gGlobalOptions.mbSound = true;
    tw_fuzz::RunOnStream(pData + 1, size - 1, [&](KWFile& file) {
        file.SetVersion(ulVersion);
        if (!sound.Serialize(file))
            return;
        KWFile out("out.sav", KWFile::kModeWrite);
        out.SetVersion(ulVersion);
        sound.Serialize(out);
    });
    return 0;
}
