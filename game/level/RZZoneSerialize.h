// The saved list of elements a zone or building holds: a count of the given
// width, then each element's reference through the world engine. Loading
// empties the list first and appends in file order.
#pragma once

#include "KWFile.h"
#include "KWList.h"
#include "RZLevelEngine.h"
#include "RZLevelSerialize.h"

class RZLevelElement;

// bStopOnFailure: a failing reference ends the section with false (no
// further report); otherwise each reference's answer is not looked at.
template <typename TCount>
bool RZSerializeElementList(KWFile& file, KWList<RZLevelElement*>& list, bool bStopOnFailure, const char* pszSource)
{
    TCount count = static_cast<TCount>(list.GetSize());
    if (!RZSerializeField(file, count, pszSource))
        return false;
    RZLevelEngine& engine = RZLevelEngine::Get();
    if (file.IsReading())
        list.Clear();
    for (uint32_t ul = 0; ul < count; ++ul)
    {
        RZLevelElement* pElement = file.IsReading() ? nullptr : list[static_cast<int32_t>(ul)];
        if (!engine.SerializeElementPointer(file, pElement) && bStopOnFailure)
            return false;
        if (file.IsReading())
            list.InsertLast(pElement);
    }
    return true;
}
