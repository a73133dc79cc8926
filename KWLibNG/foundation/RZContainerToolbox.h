// Container services of the game layer: a container in a stream as a u32
// count followed by each element in its own form, and deletion of the
// pointees of a container of pointers.
#pragma once

#include <cstdint>

#include "KWError.h"
#include "KWFile.h"

class RZContainerToolbox
{
public:
    // The element function takes the file and one element by reference and
    // answers false on failure. Reading empties the container first; a
    // failure leaves the elements read so far.
    template <typename C, typename F>
    static bool SerializeContainer(KWFile& rFile, C& rContainer, F elementFunction)
    {
        if (!rFile.IsReading())
        {
            uint32_t ulCount = static_cast<uint32_t>(rContainer.size());
            if (!SerializeCount(rFile, ulCount))
                return false;
            for (auto& rElement : rContainer)
            {
                if (!elementFunction(rFile, rElement))
                    return false;
            }
            return true;
        }

        rContainer.clear();
        uint32_t ulCount = 0;
        if (!SerializeCount(rFile, ulCount))
            return false;
        // Nothing is reserved from the count: a corrupt count then costs
        // only the failed reads of the element function.
        for (uint32_t ul = 0; ul < ulCount; ++ul)
        {
            typename C::value_type element{};
            if (!elementFunction(rFile, element))
                return false;
            rContainer.push_back(element);
        }
        return true;
    }

    // Deletes every non-null pointee, front to back, then empties.
    template <typename C>
    static void DeleteContainerItems(C& rContainer)
    {
        for (auto pItem : rContainer)
            delete pItem;
        rContainer.clear();
    }

private:
    static bool SerializeCount(KWFile& rFile, uint32_t& rulCount)
    {
        if (rFile.Serialize(&rulCount, 4) == 0)
            return true;
        KWError(false, "RZContainerToolbox", __LINE__, "Serialize failed reason is %s", rFile.TranslateLastError().c_str());
        return false;
    }
};
