// Fields of a mission's records: a record that ends early stops the
// mission's loading, named by the record it cut short.
#pragma once

#include <cstdint>

#include "KWError.h"
#include "KWFile.h"

namespace rz_record
{
template <typename T>
T Read(KWFile& file, const char* pszRecord)
{
    T value{};
    if (!file.SerializeValue(value))
        KWError(true, __FILE__, __LINE__, "VERBOTEN : %s is cut short (%s) !", pszRecord,
                file.TranslateLastError().c_str());
    return value;
}

// A chunk tag as the file holds it, first letter in the high byte.
constexpr uint32_t ChunkID(const char (&szID)[5])
{
    return (static_cast<uint32_t>(static_cast<unsigned char>(szID[0])) << 24) |
           (static_cast<uint32_t>(static_cast<unsigned char>(szID[1])) << 16) |
           (static_cast<uint32_t>(static_cast<unsigned char>(szID[2])) << 8) |
           static_cast<uint32_t>(static_cast<unsigned char>(szID[3]));
}
}  // namespace rz_record
