// The installed pointers of the ports the passages and zones use, with
// their empty stand-ins.
#include "KWFile.h"
#include "RZLevelEngine.h"
#include "RZLevelMessenger.h"
#include "RZLevelProfileManager.h"
#include "RZLevelScript.h"
#include "RZLevelSerialize.h"
#include "RZLevelTypes.h"

RZLevelMessenger* RZLevelMessenger::mpMessenger = nullptr;
RZLevelMessenger RZLevelMessenger::mNone;
RZLevelProfileManager* RZLevelProfileManager::mpProfileManager = nullptr;
RZLevelProfileManager RZLevelProfileManager::mNone;
RZLevelScript* RZLevelScript::mpScript = nullptr;
RZLevelScript RZLevelScript::mNone;

bool RZLevelEngine::SerializeElementPointer(KWFile& file, RZLevelElement*& pElement)
{
    uint32_t ulId = kulNoIndex;
    if (!RZSerializeField(file, ulId, "RZengine"))
        return false;
    if (file.IsWriting())
        return true;
    pElement = nullptr;
    // Without a world no element exists: any id but none is a damaged save.
    if (ulId != kulNoIndex)
    {
        KWError(false, __FILE__, __LINE__, "Serialize failed reason is unknown creation id %u", ulId);
        return false;
    }
    return true;
}
