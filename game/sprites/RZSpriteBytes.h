// Little-endian fields of the bank's index and of sprite scripts, read from
// byte records that have been checked for length, and the bytes left in a
// file for the checks before a count is believed.
#pragma once

#include "KWFile.h"

#include <cstdint>

inline uint16_t RZReadU16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

inline uint32_t RZReadU32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

inline uint32_t RZBytesLeft(const KWFile& file)
{
    return file.GetPosition() < file.GetSize() ? file.GetSize() - file.GetPosition() : 0u;
}
