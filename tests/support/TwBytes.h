// Little-endian field writers for the byte images that tests, benchmarks
// and fuzz seeds build in memory.
#pragma once

#include <cstdint>
#include <string>

namespace tw_test
{
// The low 16 bits of v.
inline void Put16(std::string& s, uint32_t v)
{
    s.push_back(static_cast<char>(v & 0xFF));
    s.push_back(static_cast<char>((v >> 8) & 0xFF));
}

inline void Put32(std::string& s, uint32_t v)
{
    Put16(s, v & 0xFFFF);
    Put16(s, v >> 16);
}
}  // namespace tw_test
