// The sprites' ports with their empty stand-ins.
#include "RZSpriteEngine.h"

#include "KWFile.h"

RZSpriteEngine* RZSpriteEngine::mpEngine = nullptr;
RZSpriteEngine RZSpriteEngine::mEmptyWorld;

// Writes all ones whatever the element is; reading consumes that id and clears the pointer, even
// when the read fails.
bool RZSpriteEngine::SerializeElementPointer(KWFile& file, RZSpriteElement*& rpElement)
{
    uint32_t ulId = 0xFFFFFFFFu;
    const bool bOk = file.SerializeValue(ulId);
    if (file.IsReading())
        rpElement = nullptr;
    return bOk;
}
