// Only this file sees SDL 2. Its functions are looked up in the library at
// run time, so that they cannot be bound to the SDL 1.2 layer's functions of
// the same names.
#include "bench_sprites_sdl2.h"

#include <SDL2/SDL.h>
#include <dlfcn.h>

#include <cstring>

// Measures SDL 2's run-length blitter on 16-bit pictures without linking to it: the library is
// opened by name and each entry point is kept as a pointer typed from the SDL header. Create must
// succeed first, since the blitting, filling and reading methods use the pointers, sources and
// destination without checking them. Pictures become colour-keyed sources, blits go from a source
// to the single destination, and that surface can be filled, read back or replaced by a larger
// one. Destroy releases the surfaces and the state.
struct SdlRleReference::Impl
{
    void* mpLibrary = nullptr;
    decltype(&::SDL_CreateRGBSurface) CreateRGBSurface = nullptr;
    decltype(&::SDL_SetColorKey) SetColorKey = nullptr;
    decltype(&::SDL_SetSurfaceRLE) SetSurfaceRLE = nullptr;
    decltype(&::SDL_UpperBlit) UpperBlit = nullptr;
    decltype(&::SDL_FreeSurface) FreeSurface = nullptr;
    decltype(&::SDL_LockSurface) LockSurface = nullptr;
    decltype(&::SDL_UnlockSurface) UnlockSurface = nullptr;
    decltype(&::SDL_SetSurfaceAlphaMod) SetSurfaceAlphaMod = nullptr;
    decltype(&::SDL_SetSurfaceBlendMode) SetSurfaceBlendMode = nullptr;
    std::vector<SDL_Surface*> mvectorSources;
    SDL_Surface* mpDestination = nullptr;
    int mWidth = 0, mHeight = 0;
};

namespace
{
// F is deduced from the field passed in, so the untyped address from dlsym gets the signature
// SDL's header declares. A missing name leaves the field null and returns false.
template <typename F>
bool Find(void* pLibrary, const char* pszName, F& f)
{
    f = reinterpret_cast<F>(::dlsym(pLibrary, pszName));
    return f != nullptr;
}

void Copy(SDL_Surface* p, const std::vector<uint16_t>& pixels, int width, int height)
{
    // Rows are copied one by one because the pitch may exceed the row's bytes: at width 63 a row
    // holds 126 bytes, while a pitch aligned to 4 is 128.
    for (int y = 0; y < height; ++y)
        std::memcpy(static_cast<uint8_t*>(p->pixels) + y * p->pitch, pixels.data() + y * width, width * 2);
}
}  // namespace

bool SdlRleReference::Create(const std::vector<std::vector<uint16_t>>& pictures, int width, int height, uint16_t uwKey,
                             std::string& strError)
{
    // Stored before anything can fail, so Destroy can release whatever a failed call had already
    // made.
    mpImpl = new Impl();
    Impl& s = *mpImpl;
    s.mWidth = width;
    s.mHeight = height;
    // RTLD_LOCAL keeps this library's symbols from resolving references in libraries loaded later,
    // and RTLD_NOW makes unresolved functions fail here, not in a timed blit.
    s.mpLibrary = ::dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
    if (s.mpLibrary == nullptr)
    {
        strError = ::dlerror();
        return false;
    }
    if (!Find(s.mpLibrary, "SDL_CreateRGBSurface", s.CreateRGBSurface) ||
        !Find(s.mpLibrary, "SDL_SetColorKey", s.SetColorKey) ||
        !Find(s.mpLibrary, "SDL_SetSurfaceRLE", s.SetSurfaceRLE) || !Find(s.mpLibrary, "SDL_UpperBlit", s.UpperBlit) ||
        !Find(s.mpLibrary, "SDL_FreeSurface", s.FreeSurface) || !Find(s.mpLibrary, "SDL_LockSurface", s.LockSurface) ||
        !Find(s.mpLibrary, "SDL_UnlockSurface", s.UnlockSurface))
    {
        strError = "SDL 2 lacks a function";
        return false;
    }
    // The masks give 5-6-5 pixels without alpha.
    s.mpDestination = s.CreateRGBSurface(0, width, height, 16, 0xF800, 0x07E0, 0x001F, 0);
    if (s.mpDestination == nullptr)
    {
        strError = "no destination surface";
        return false;
    }
    for (const std::vector<uint16_t>& picture : pictures)
    {
        SDL_Surface* p = s.CreateRGBSurface(0, width, height, 16, 0xF800, 0x07E0, 0x001F, 0);
        if (p == nullptr)
        {
            strError = "no source surface";
            return false;
        }
        Copy(p, picture, width, height);
        // The key is a raw 5-6-5 pixel, not an RGB triple: 0x07C0 means green 62 with red and blue
        // 0.
        s.SetColorKey(p, SDL_TRUE, uwKey);
        s.SetSurfaceRLE(p, 1);
        s.mvectorSources.push_back(p);
        // The first blit encodes the runs; the timed ones only draw.
        SDL_Rect rect{0, 0, width, height};
        s.UpperBlit(p, nullptr, s.mpDestination, &rect);
    }
    return true;
}

void SdlRleReference::Destroy()
{
    if (mpImpl == nullptr)
        return;
    // Still null if the library did not open or the lookup stopped early; no surface exists then.
    if (mpImpl->FreeSurface != nullptr)
    {
        for (SDL_Surface* p : mpImpl->mvectorSources)
            mpImpl->FreeSurface(p);
        if (mpImpl->mpDestination != nullptr)
            mpImpl->FreeSurface(mpImpl->mpDestination);
    }
    delete mpImpl;
    // Makes a second call do nothing.
    mpImpl = nullptr;
}

bool SdlRleReference::Blit(size_t i)
{
    SDL_Rect rect{0, 0, mpImpl->mWidth, mpImpl->mHeight};
    return mpImpl->UpperBlit(mpImpl->mvectorSources[i], nullptr, mpImpl->mpDestination, &rect) == 0;
}

void SdlRleReference::FillDestination(uint16_t uw)
{
    SDL_Surface* p = mpImpl->mpDestination;
    for (int y = 0; y < p->h; ++y)
        for (int x = 0; x < p->w; ++x)
            reinterpret_cast<uint16_t*>(static_cast<uint8_t*>(p->pixels) + y * p->pitch)[x] = uw;
}

// Returns the pixels row by row without pitch padding, so (x, y) is at y * width + x.
std::vector<uint16_t> SdlRleReference::ReadDestination() const
{
    SDL_Surface* p = mpImpl->mpDestination;
    std::vector<uint16_t> out;
    for (int y = 0; y < p->h; ++y)
        for (int x = 0; x < p->w; ++x)
            out.push_back(reinterpret_cast<const uint16_t*>(static_cast<const uint8_t*>(p->pixels) + y * p->pitch)[x]);
    return out;
}

bool SdlRleReference::SetPlayfield(int width, int height)
{
    // The new surface is made before the old one is freed, so a failure keeps the previous
    // destination usable. The stored picture size stays unchanged.
    SDL_Surface* p = mpImpl->CreateRGBSurface(0, width, height, 16, 0xF800, 0x07E0, 0x001F, 0);
    if (p == nullptr)
        return false;
    mpImpl->FreeSurface(mpImpl->mpDestination);
    mpImpl->mpDestination = p;
    return true;
}

bool SdlRleReference::BlitAt(size_t i, int x, int y)
{
    // SDL takes only the position from this rectangle and clips at the destination's edges: a
    // 64-wide picture at x = 1000 on a 1024-wide playfield draws 24 columns.
    SDL_Rect rect{x, y, mpImpl->mWidth, mpImpl->mHeight};
    return mpImpl->UpperBlit(mpImpl->mvectorSources[i], nullptr, mpImpl->mpDestination, &rect) == 0;
}

bool SdlRleReference::SetAlphaMod(uint8_t ubAlpha)
{
    Impl& s = *mpImpl;
    // Looked up on first use, so a library without these two can still serve the plain
    // colour-keyed blits.
    if ((s.SetSurfaceAlphaMod == nullptr && !Find(s.mpLibrary, "SDL_SetSurfaceAlphaMod", s.SetSurfaceAlphaMod)) ||
        (s.SetSurfaceBlendMode == nullptr && !Find(s.mpLibrary, "SDL_SetSurfaceBlendMode", s.SetSurfaceBlendMode)))
        return false;
    for (SDL_Surface* p : s.mvectorSources)
        if (s.SetSurfaceBlendMode(p, SDL_BLENDMODE_BLEND) != 0 || s.SetSurfaceAlphaMod(p, ubAlpha) != 0)
            return false;
    // The first blit re-encodes the runs for blending; the timed ones only draw.
    for (size_t i = 0; i < s.mvectorSources.size(); ++i)
        BlitAt(i, 0, 0);
    return true;
}
