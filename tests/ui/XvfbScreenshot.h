// The window as the X server shows it, captured by ImageMagick's import,
// for the tests that run under the Xvfb wrapper.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <SDL.h>
#include <SDL_syswm.h>

namespace
{
struct Screenshot
{
    int32_t slWidth = 0;
    int32_t slHeight = 0;
    std::vector<uint8_t> rgb;

    uint32_t At(int32_t x, int32_t y) const
    {
        const size_t i = static_cast<size_t>(3 * (y * slWidth + x));
        return (uint32_t(rgb[i]) << 16) | (uint32_t(rgb[i + 1]) << 8) | rgb[i + 2];
    }
    // The 5-6-5 pixel the capture shows at a point.
    uint16_t At565(int32_t x, int32_t y) const
    {
        const size_t i = static_cast<size_t>(3 * (y * slWidth + x));
        return static_cast<uint16_t>(((rgb[i] >> 3) << 11) | ((rgb[i + 1] >> 2) << 5) | (rgb[i + 2] >> 3));
    }
};

inline bool Capture(unsigned long ulWindow, Screenshot& shot)
{
    char szCommand[256];
    std::snprintf(szCommand, sizeof(szCommand), "import -window 0x%lx -depth 8 ppm:shot.ppm", ulWindow);
    if (std::system(szCommand) != 0)
        return false;
    std::ifstream file("shot.ppm", std::ios::binary);
    std::string strMagic;
    int iMax = 0;
    file >> strMagic >> shot.slWidth >> shot.slHeight >> iMax;
    file.get();
    if (strMagic != "P6" || iMax != 255 || shot.slWidth <= 0 || shot.slHeight <= 0)
        return false;
    shot.rgb.resize(static_cast<size_t>(3 * shot.slWidth * shot.slHeight));
    file.read(reinterpret_cast<char*>(shot.rgb.data()), static_cast<std::streamsize>(shot.rgb.size()));
    return static_cast<size_t>(file.gcount()) == shot.rgb.size();
}

// The X window of the SDL screen, 0 when there is none.
inline unsigned long ScreenWindow()
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWMInfo(&info) != 1)
        return 0;
    return info.info.x11.window;
}

inline bool UnderXvfb()
{
    const char* pszDriver = std::getenv("SDL_VIDEODRIVER");
    return std::getenv("DISPLAY") != nullptr && (pszDriver == nullptr || std::strcmp(pszDriver, "dummy") != 0);
}
}  // namespace
