// Element references of the benchmarks' worlds, saved as creation ids.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "KWFile.h"
#include "RZElement.h"

// A reference written as the element's creation id (none as 0xFFFFFFFF) and
// read back as the index of the known elements, whose ids run from 0; any
// other id reads as none.
template <class Known>
bool SerializeByIdIndex(KWFile& file, RZLevelElement*& pElement, const std::vector<Known>& vecKnown)
{
    uint32_t ulId = 0xFFFFFFFF;
    if (file.IsWriting() && pElement != nullptr)
        ulId = dynamic_cast<RZElement*>(pElement)->mulCreationID;
    if (!file.SerializeValue(ulId))
        return false;
    if (file.IsReading())
        pElement = ulId < vecKnown.size() ? std::to_address(vecKnown[ulId]) : nullptr;
    return true;
}
