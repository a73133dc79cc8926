// The rich-text reader of "Description.rtfd" and saved logs: any bytes give
// valid UTF-8 text, and the log writer's output of that text reads back.
#include "MERtf.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace
{
bool ValidUtf8(const std::string& s)
{
    for (size_t i = 0; i < s.size();)
    {
        const uint8_t c = uint8_t(s[i]);
        const size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (n == 0 || i + n > s.size())
            return false;
        uint32_t cp = n == 1 ? c : n == 2 ? (c & 0x1f) : n == 3 ? (c & 0x0f) : (c & 0x07);
        for (size_t k = 1; k < n; ++k)
        {
            if ((uint8_t(s[i + k]) >> 6) != 2)
                return false;
            cp = (cp << 6) | (uint8_t(s[i + k]) & 0x3f);
        }
        if ((cp >= 0xd800 && cp < 0xe000) || cp > 0x10ffff)
            return false;
        i += n;
    }
    return true;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string strText = mendrel::RtfToText(std::string(reinterpret_cast<const char*>(data), size));
    if (!ValidUtf8(strText))
        std::abort();
    const mendrel::Log log = {{strText, mendrel::Colour::Red}};
    if (!ValidUtf8(mendrel::RtfToText(mendrel::LogToRtf(log))))
        std::abort();
    return 0;
}
