// One field of a save section at a time: a failed read or write is reported
// with the stream's reason and answers false, so a section stops at once.
#pragma once

#include <cstdint>

#include "KWError.h"
#include "KWFile.h"

namespace rz_save
{
inline bool Field(KWFile& file, void* pField, int32_t slSize)
{
    if (file.Serialize(pField, slSize) == 0)
        return true;
    KWError(false, __FILE__, __LINE__, "Serialize failed reason is %s", file.TranslateLastError().c_str());
    return false;
}

template <typename T>
bool Value(KWFile& file, T& value)
{
    return Field(file, &value, static_cast<int32_t>(sizeof(T)));
}

// A section refused for a reason of its own, reported the way a failed field is.
inline bool Refuse(const char* pszReason)
{
    KWError(false, __FILE__, __LINE__, "Serialize failed reason is %s", pszReason);
    return false;
}

// A bool is one byte in the file, whatever its size here.
inline bool Flag(KWFile& file, bool& b)
{
    uint8_t ub = b ? 1 : 0;
    if (!Value(file, ub))
        return false;
    b = ub != 0;
    return true;
}
}  // namespace rz_save
