// One saved field of a level object: its fixed width through the file, and
// on failure the report every level section makes, naming its source.
#pragma once

#include "KWError.h"
#include "KWFile.h"

template <typename T>
bool RZSerializeField(KWFile& file, T& value, const char* pszSource)
{
    if (file.SerializeValue(value))
        return true;
    KWError(false, pszSource, __LINE__, "Serialize failed reason is %s", file.TranslateLastError().c_str());
    return false;
}

// One field of a level record. Single fields are not checked: the chunk
// frame's size test at the chunk's end catches a short chunk, and a missing
// field reads as zero.
template <typename T>
T RZRead(KWFile& file)
{
    T value{};
    file.SerializeValue(value);
    return value;
}
