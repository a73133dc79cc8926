// Draw manager: screen, surface table, colour keys, colours and viewports.
#include "KWDrawManager.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <vector>

#include "KWError.h"
#include "KWGeoVector2D.h"

// Keeps the SDL screen and the off-screen surfaces in one table keyed by id, where ids 0 and 1
// both stand for the screen and created surfaces count up from 2. OpenScreen has to succeed before
// surfaces can be created, because it fetches the screen and settles the depth and channel masks
// they are built with. Later calls go from an id through FindSurface to the table entry. Code that
// touches pixels directly borrows them with GetSurfaceViewport and gives them back with
// ReleaseSurfaceViewport. The current depth also steers CreateColor and the default colour keys,
// so forcing another depth changes their answers as well.
KWDrawManager* KWDrawManager::mpDrawManager = nullptr;

// Held while a surface is created or deleted, and around the lookups, so the
// input thread never sees the table half changed.
struct KWDrawManager::SurfaceLock
{
    // Locks for the lifetime of the object, so each early return in the methods below unlocks too.
    // A null mutex, which SDL_CreateMutex returns on failure, turns the guard into a no-op.
    explicit SurfaceLock(SDL_mutex* pMutex) : mpMutex(pMutex)
    {
        if (mpMutex != nullptr)
            SDL_mutexP(mpMutex);
    }
    ~SurfaceLock()
    {
        if (mpMutex != nullptr)
            SDL_mutexV(mpMutex);
    }
    SDL_mutex* mpMutex;
};

// Throws a std::string when SDL or SDL_ttf cannot start. A constructor that throws gets no
// destructor call, so the mutex is destroyed by hand on both failure paths.
KWDrawManager::KWDrawManager(bool bFullScreen) : mbFullScreen(bFullScreen)
{
    // Static, so a second manager in the same process does not register the exit handlers again.
    static bool bExitRegistered = false;
    mpSurfaceMutex = SDL_CreateMutex();
    if (SDL_Init(SDL_INIT_VIDEO) < 0)
    {
        SDL_DestroyMutex(mpSurfaceMutex);
        throw std::string(SDL_GetError());
    }
    if (TTF_Init() < 0)
    {
        SDL_DestroyMutex(mpSurfaceMutex);
        throw std::string("Unable to initialize SDL_ttf");
    }
    if (!bExitRegistered)
    {
        // TTF_Quit is registered last so that it runs before SDL_Quit.
        std::atexit(SDL_Quit);
        // Handlers registered with atexit run in reverse order.
        std::atexit(TTF_Quit);
        bExitRegistered = true;
    }
    // Published only once both libraries are up, so a failed construction leaves the previous
    // pointer in place.
    mpDrawManager = this;
    mswBitDepth = 16;

    SDL_Rect** ppModes = SDL_ListModes(nullptr, SDL_FULLSCREEN);
    // SDL_ListModes has two special answers: null when no mode fits, and -1 when any size will do.
    // Neither is an array that can be walked, so the list of modes stays empty in both cases.
    if (ppModes != nullptr && ppModes != reinterpret_cast<SDL_Rect**>(-1))
    {
        for (int32_t i = 0; ppModes[i] != nullptr; ++i)
        {
            char szMode[32];
            std::snprintf(szMode, sizeof(szMode), "%dx%d", ppModes[i]->w, ppModes[i]->h);
            mlistVideoModes.InsertLast(szMode);
        }
    }
}

KWDrawManager::~KWDrawManager()
{
    // The off-screen surfaces belong to the manager; the screen is SDL's.
    for (auto& entry : mmapSurfaces)
    {
        // Ids 0 and 1 are skipped because they hold the screen's pointer, which SDL frees itself
        // when the video subsystem shuts down.
        if (entry.first >= 2 && entry.second.mpSurface != nullptr && entry.second.mpSurface != mpScreen)
            SDL_FreeSurface(entry.second.mpSurface);
    }
    mmapSurfaces.clear();
    // The font must be closed while SDL_ttf is still running, which holds here as TTF_Quit waits
    // for process exit.
    if (mpConsoleFont != nullptr)
        TTF_CloseFont(mpConsoleFont);
    mpConsoleFont = nullptr;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    SDL_DestroyMutex(mpSurfaceMutex);
    // A newer manager may have taken over the pointer; it is then left alone.
    if (mpDrawManager == this)
        mpDrawManager = nullptr;
}

// Reads the screen's format without a check, so it may be called only after SDL_SetVideoMode has
// succeeded.
void KWDrawManager::PrintVideoSurface() const
{
    std::fprintf(stderr, "Video surface: %dx%d/%d pitch:%d R:%x G:%x B:%x\n", mpScreen->w, mpScreen->h,
                 mpScreen->format->BitsPerPixel, mpScreen->pitch, mpScreen->format->Rmask, mpScreen->format->Gmask,
                 mpScreen->format->Bmask);
}

// Enters the same SDL surface under both ids, so neither entry may be freed through the table. The
// size and depth fields must be set beforehand, since they are copied here and the depth picks the
// colour key.
void KWDrawManager::RegisterScreen()
{
    KWDrawSurfaceInfo info;
    info.mpSurface = mpScreen;
    info.muwWidth = muwWidth;
    info.muwHeight = muwHeight;
    info.mulColorKey = GetDefaultColorKey();
    info.mbLocked = false;
    SurfaceLock lock(mpSurfaceMutex);
    mmapSurfaces[0] = info;
    mmapSurfaces[1] = info;
}

void KWDrawManager::UnregisterScreen()
{
    SurfaceLock lock(mpSurfaceMutex);
    mmapSurfaces.erase(0);
    mmapSurfaces.erase(1);
}

bool KWDrawManager::OpenScreen(uint16_t uwWidth, uint16_t uwHeight, uint32_t ulFlags)
{
    muwWidth = uwWidth;
    muwHeight = uwHeight;
    mulScreenFlags = ulFlags;
    // Stays -1 when the green mask matches neither layout tested below.
    mswBitDepth = -1;
    mpScreen = SDL_SetVideoMode(uwWidth, uwHeight, 16, mbFullScreen ? SDL_FULLSCREEN : 0);
    if (mpScreen == nullptr)
    {
        // Nothing can be drawn without a screen; the caller learns it here
        // instead of from a crash in the first blit.
        KWError(false, __FILE__, __LINE__, "Unable to set the video mode %s", SDL_GetError());
        // Drops entries from an earlier opening, so a lookup of the screen gives null and not a
        // pointer SDL may have discarded.
        UnregisterScreen();
        return false;
    }
    PrintVideoSurface();
    // The green mask alone tells the two layouts apart: 0x03E0 is five bits of green (5-5-5),
    // 0x07E0 is six (5-6-5). The flag word is assigned, not merged, so state bits set earlier are
    // lost on reopening.
    if (mpScreen->format->Gmask == 0x03E0)
    {
        mswBitDepth = 15;
        mulGlobalFlags = KWDF_DEPTH15;
    }
    else if (mpScreen->format->Gmask == 0x07E0)
    {
        mswBitDepth = 16;
        mulGlobalFlags = KWDF_DEPTH16;
    }
    mulSurfaceRMask = mpScreen->format->Rmask;
    mulSurfaceGMask = mpScreen->format->Gmask;
    mulSurfaceBMask = mpScreen->format->Bmask;
    mulSurfaceAMask = mpScreen->format->Amask;
    mbForcedFormat = false;
    // Has to follow the depth detection, because the key stored for the screen is derived from the
    // depth.
    RegisterScreen();
    mulNextSurfaceID = 2;
    mbScreenOpened = true;
    return true;
}

// Only a change of size counts: asking for the current size with another depth returns false and
// does nothing. False is also the answer when the mode cannot be set. Off-screen surfaces and
// their ids survive the switch.
bool KWDrawManager::SwitchScreen(uint16_t uwWidth, uint16_t uwHeight, uint16_t uwDepth)
{
    if (uwWidth == muwWidth && uwHeight == muwHeight)
        return false;
    muwWidth = uwWidth;
    muwHeight = uwHeight;
    // SDL may replace the screen surface in the next call, so the old pointer leaves the table
    // first. If the mode then fails, ids 0 and 1 remain unregistered.
    UnregisterScreen();
    mpScreen = SDL_SetVideoMode(uwWidth, uwHeight, uwDepth, mbFullScreen ? SDL_FULLSCREEN : 0);
    if (mpScreen == nullptr)
    {
        KWError(false, __FILE__, __LINE__, "Unable to set the video mode %s", SDL_GetError());
        return false;
    }
    PrintVideoSurface();
    RegisterScreen();
    return true;
}

bool KWDrawManager::CloseScreen()
{
    SurfaceLock lock(mpSurfaceMutex);
    for (size_t i = 0; i < mmapSurfaces.size(); ++i)
        std::fprintf(stderr, "KWDrawManager::CloseScreen NOT IMPLEMENTED\n");
    return true;
}

bool KWDrawManager::Restore()
{
    std::fprintf(stderr, "KWDrawManager::Restore NOT IMPLEMENTED\n");
    return true;
}

bool KWDrawManager::SetTitle(const std::string& strTitle)
{
    if (!mbFullScreen)
        SDL_WM_SetCaption(strTitle.c_str(), nullptr);
    return true;
}

bool KWDrawManager::IsOnScreen(const KWGeoBoundingBox2D& box) const
{
    const KWGeoBoundingBox2D screen(0.0f, 0.0f, static_cast<float>(muwWidth), static_cast<float>(muwHeight));
    return screen.IsIntersecting(box);
}

// Surfaces that already exist keep their pixel layout; only later ones get the new masks. Returns
// false without changing anything when no screen is open or the depth is neither 15 nor 16.
bool KWDrawManager::ForceBitDepth(int16_t swDepth)
{
    if (mpScreen == nullptr || (swDepth != 15 && swDepth != 16))
        return false;
    mswBitDepth = swDepth;
    // Clears both depth bits before setting one, so they are never on together, and leaves the
    // other state bits as they were.
    mulGlobalFlags = (mulGlobalFlags & ~(KWDF_DEPTH15 | KWDF_DEPTH16)) | (swDepth == 15 ? KWDF_DEPTH15 : KWDF_DEPTH16);
    mulSurfaceRMask = swDepth == 15 ? 0x7C00 : 0xF800;
    mulSurfaceGMask = swDepth == 15 ? 0x03E0 : 0x07E0;
    mulSurfaceBMask = 0x001F;
    mulSurfaceAMask = 0;
    mbForcedFormat = true;
    return true;
}

// Returns 0xFFFFFFFF on failure. The id counter moves only on success, so a failed attempt uses up
// no id.
uint32_t KWDrawManager::CreateSurface(uint16_t uwWidth, uint16_t uwHeight, uint32_t ulFlags, bool bKeep)
{
    SurfaceLock lock(mpSurfaceMutex);
    if (!InternalCreateSurface(mulNextSurfaceID, uwWidth, uwHeight, ulFlags))
        return 0xFFFFFFFFu;
    const uint32_t ulID = mulNextSurfaceID++;
    if (bKeep)
        mlistKeptSurfaces.InsertLast(ulID);
    return ulID;
}

// Takes no lock itself, so the caller must hold the mutex, as CreateSurface does. The id must be
// unused: an existing entry would be overwritten without its surface being freed.
bool KWDrawManager::InternalCreateSurface(uint32_t ulID, uint16_t uwWidth, uint16_t uwHeight, uint32_t /*ulFlags*/)
{
    if (mpScreen == nullptr)
    {
        KWError(false, __FILE__, __LINE__, "Unable to create a SDL surface %s", "(no screen is open)");
        return false;
    }
    // A forced format takes 16 bits per pixel for 5-5-5 as well; the masks tell the layouts apart,
    // and viewports address pixels as 16-bit words.
    const int bits = mbForcedFormat ? 16 : mpScreen->format->BitsPerPixel;
    SDL_Surface* pSurface = SDL_CreateRGBSurface(0, uwWidth, uwHeight, bits, mulSurfaceRMask, mulSurfaceGMask,
                                                 mulSurfaceBMask, mulSurfaceAMask);
    if (pSurface == nullptr)
    {
        KWError(false, __FILE__, __LINE__, "Unable to create a SDL surface %s", SDL_GetError());
        return false;
    }
    KWDrawSurfaceInfo info;
    info.mpSurface = pSurface;
    info.muwWidth = uwWidth;
    info.muwHeight = uwHeight;
    // The key is only noted in the table. SDL learns of a key when SetColorKeyingForSurface is
    // called.
    info.mulColorKey = GetDefaultColorKey();
    info.mbLocked = false;
    mmapSurfaces[ulID] = info;
    return true;
}

bool KWDrawManager::DeleteSurface(uint32_t ulID)
{
    SurfaceLock lock(mpSurfaceMutex);
    if (ulID == 0 || (ulID == 1 && mbFullScreen))
        KWError(true, __FILE__, __LINE__, "You tried to delete the main surface and this is WRONG !");
    if (ulID == 1)
    {
        // In a window the second screen id can go; the screen itself stays.
        mmapSurfaces.erase(1);
        return true;
    }
    auto it = mmapSurfaces.find(ulID);
    if (it == mmapSurfaces.end())
    {
        KWError(true, __FILE__, __LINE__, "The surface you try to delete does not exist (%d)!", static_cast<int>(ulID));
        return false;
    }
    // Ends the life of the pixels too, so viewports and pointers obtained earlier for this id must
    // no longer be used.
    SDL_FreeSurface(it->second.mpSurface);
    mmapSurfaces.erase(it);
    return true;
}

bool KWDrawManager::DeleteSurface(KWDrawViewport& viewport)
{
    SurfaceLock lock(mpSurfaceMutex);
    const uint32_t ulID = viewport.mulSurfaceID;
    if (ulID == 0)
        KWError(true, __FILE__, __LINE__, "You tried to delete the main surface and this is WRONG !");
    auto it = mmapSurfaces.find(ulID);
    if (it == mmapSurfaces.end())
    {
        KWError(true, __FILE__, __LINE__, "The surface you try to delete does not exist (%d)!", static_cast<int>(ulID));
        return false;
    }
    // Id 1 shares its surface with id 0, so only its table entry goes.
    if (ulID != 1)
        SDL_FreeSurface(it->second.mpSurface);
    mmapSurfaces.erase(it);
    return true;
}

// The lock covers the search, not the use of the result. The pointer stays good while other
// surfaces come and go, because std::map does not move its entries, but it dies when this id is
// erased. Since 1 is looked up as 0, id 1 still reaches the screen after a window has deleted its
// entry.
KWDrawSurfaceInfo* KWDrawManager::FindSurface(uint32_t ulID) const
{
    if (ulID == 1)
        ulID = 0;
    SurfaceLock lock(mpSurfaceMutex);
    auto it = mmapSurfaces.find(ulID);
    if (it == mmapSurfaces.end())
        return nullptr;
    return const_cast<KWDrawSurfaceInfo*>(&it->second);
}

SDL_Surface* KWDrawManager::GetSurface(uint32_t ulID)
{
    KWDrawSurfaceInfo* pInfo = FindSurface(ulID);
    if (pInfo == nullptr)
    {
        KWError(false, __FILE__, __LINE__, "Trying to get SDL_Surface on an inexisting surface");
        return nullptr;
    }
    return pInfo->mpSurface;
}

uint16_t KWDrawManager::GetWidth(uint32_t ulID) const
{
    const KWDrawSurfaceInfo* pInfo = FindSurface(ulID);
    if (pInfo == nullptr)
    {
        KWError(false, __FILE__, __LINE__, "Trying to access an inexisting surface");
        return 0;
    }
    return pInfo->muwWidth;
}

uint16_t KWDrawManager::GetHeight(uint32_t ulID) const
{
    const KWDrawSurfaceInfo* pInfo = FindSurface(ulID);
    if (pInfo == nullptr)
    {
        KWError(false, __FILE__, __LINE__, "Trying to access an inexisting surface");
        return 0;
    }
    return pInfo->muwHeight;
}

KWGeoVector2D KWDrawManager::GetSize(uint32_t ulID) const
{
    const KWDrawSurfaceInfo* pInfo = FindSurface(ulID);
    if (pInfo == nullptr)
    {
        KWError(false, __FILE__, __LINE__, "Trying to access an inexisting surface");
        return KWGeoVector2D(0.0f, 0.0f);
    }
    return KWGeoVector2D(static_cast<float>(pInfo->muwWidth), static_cast<float>(pInfo->muwHeight));
}

bool KWDrawManager::IsSurfaceReady(uint32_t /*ulID*/)
{
    return true;
}

// The key is a pixel value in the surface's own format, not an RGB triple. It is stored twice: the
// table copy serves GetColorKeyingForSurface and the viewports, the SDL copy serves SDL's own
// blits.
bool KWDrawManager::SetColorKeyingForSurface(uint32_t ulID, uint16_t uwKey)
{
    if (ulID == 0 || ulID == 1)
    {
        KWError(false, __FILE__, __LINE__, "Setting the color key of the screen surface");
        return false;
    }
    KWDrawSurfaceInfo* pInfo = FindSurface(ulID);
    if (pInfo == nullptr)
    {
        KWError(false, __FILE__, __LINE__, "Setting the color key of an unexisting surface");
        return false;
    }
    pInfo->mulColorKey = uwKey;
    SDL_SetColorKey(pInfo->mpSurface, SDL_SRCCOLORKEY, uwKey);
    return true;
}

uint16_t KWDrawManager::GetColorKeyingForSurface(uint32_t ulID)
{
    // Id 0 answers from the current depth, and any depth other than 16 gives the 15-bit key. Other
    // ids answer with the key stored in the table.
    if (ulID == 0)
        return mswBitDepth == 16 ? kDrawColorKey16 : kDrawColorKey15;
    const KWDrawSurfaceInfo* pInfo = FindSurface(ulID);
    if (pInfo == nullptr)
    {
        KWError(false, __FILE__, __LINE__, "Getting the color key of an unexisting surface");
        return 0;
    }
    return static_cast<uint16_t>(pInfo->mulColorKey & 0xFFFFu);
}

// Lends out the raw pixels of a surface. Each success must be paired with ReleaseSurfaceViewport,
// since some surfaces stay locked in SDL until then and the pixel pointer is valid only in
// between. On failure the viewport is left untouched.
bool KWDrawManager::GetSurfaceViewport(uint32_t ulID, KWDrawViewport& viewport, uint32_t /*ulFlags*/)
{
    if (ulID == 1)
        ulID = 0;
    KWDrawSurfaceInfo* pInfo = FindSurface(ulID);
    if (pInfo == nullptr)
    {
        KWError(false, __FILE__, __LINE__, "Trying to get a viewport on an inexisting surface");
        return false;
    }
    SDL_Surface* pSurface = pInfo->mpSurface;
    if (SDL_MUSTLOCK(pSurface) && SDL_LockSurface(pSurface) < 0)
    {
        KWError(false, __FILE__, __LINE__, "Unable to lock surface");
        return false;
    }
    // Set even when SDL needs no lock, so it means that a viewport is out, not that
    // SDL_LockSurface was called.
    pInfo->mbLocked = true;
    viewport.mbLocked = true;
    viewport.mpuwPixels = static_cast<uint16_t*>(pSurface->pixels);
    viewport.muwWidth = static_cast<uint16_t>(pSurface->w);
    viewport.muwHeight = static_cast<uint16_t>(pSurface->h);
    // Counted in bytes, while the pixel pointer steps in 16-bit units; row arithmetic has to go
    // through a byte pointer, as in Clear.
    viewport.mulPitch = pSurface->pitch;
    viewport.muwBitDepth = static_cast<uint16_t>(mswBitDepth);
    viewport.mulSurfaceID = ulID;
    viewport.muwColorKey = static_cast<uint16_t>(pInfo->mulColorKey & 0xFFFFu);
    return true;
}

bool KWDrawManager::ReleaseSurfaceViewport(uint32_t ulID)
{
    KWDrawSurfaceInfo* pInfo = FindSurface(ulID);
    if (pInfo == nullptr)
    {
        KWError(false, __FILE__, __LINE__, "Trying to release an inexisting surface");
        return false;
    }
    if (SDL_MUSTLOCK(pInfo->mpSurface))
        SDL_UnlockSurface(pInfo->mpSurface);
    pInfo->mbLocked = false;
    return true;
}

bool KWDrawManager::ReleaseSurfaceViewport(KWDrawViewport& viewport)
{
    viewport.mbLocked = false;
    return ReleaseSurfaceViewport(viewport.mulSurfaceID);
}

// Keeps the top bits of each channel and shifts them into place. Red 255, green 128, blue 64 gives
// 0xF800 + 0x0400 + 0x0008 = 0xFC08 at depth 16, and 0x7C00 + 0x0200 + 0x0008 = 0x7E08 at any
// other depth.
uint16_t KWDrawManager::CreateColor(uint8_t ubRed, uint8_t ubGreen, uint8_t ubBlue)
{
    if (mswBitDepth == 16)
        return static_cast<uint16_t>(((ubRed << 8) & 0xF800) | ((ubGreen << 3) & 0x07E0) | ((ubBlue >> 3) & 0x001F));
    return static_cast<uint16_t>(((ubRed << 7) & 0x7C00) | ((ubGreen << 2) & 0x03E0) | (ubBlue >> 3));
}

// Decodes by the current C locale and cuts the result at 255 characters. The text must not be
// null.
std::wstring KWDrawManager::Convert(const char* pszText)
{
    wchar_t szWide[256];
    std::mbstate_t state{};
    const char* pszSource = pszText;
    size_t count = std::mbsrtowcs(szWide, &pszSource, 255, &state);
    // An invalid byte sequence gives an empty string; characters converted before it are dropped.
    if (count == static_cast<size_t>(-1))
        count = 0;
    // mbsrtowcs writes no terminator when it fills all 255 places, so one is put there by hand.
    szWide[count < 255 ? count : 255] = L'\0';
    return std::wstring(szWide);
}

// Each state has an on and an off value that touch a single bit. Unknown values change nothing and
// still return true.
bool KWDrawManager::SetState(KWDrawState state)
{
    switch (state)
    {
    case KWDS_STATE8_ON: mulGlobalFlags |= KWDF_UPDATE; break;
    case KWDS_STATE8_OFF: mulGlobalFlags &= ~KWDF_UPDATE; break;
    case KWDS_STATE10_ON: mulGlobalFlags |= KWDF_STATE10; break;
    case KWDS_STATE10_OFF: mulGlobalFlags &= ~KWDF_STATE10; break;
    default: break;
    }
    return true;
}

// Replaces the whole word, depth bits included, so a caller changing one bit should start from
// GetGlobalFlag. False means the value was already set, not that the call failed.
bool KWDrawManager::SetGlobalFlag(uint32_t ulValue)
{
    if (ulValue == mulGlobalFlags)
        return false;
    mulGlobalFlags = ulValue;
    return true;
}

// Writes zeros, which is black in both layouts; a null box clears the whole surface. The viewport
// must still be on loan from GetSurfaceViewport. Right and bottom edges are exclusive: on a
// surface 8 wide and 6 high, a box from (-5, 2) to (10.7, 4) becomes x 0 to 8 and y 2 to 4, so
// rows 2 and 3 are cleared with 16 bytes each.
bool KWDrawViewport::Clear(const KWGeoBoundingBox2D* pBox)
{
    int32_t x0 = 0, y0 = 0, x1 = muwWidth, y1 = muwHeight;
    if (pBox != nullptr)
    {
        // Kept to the surface: a box that strays out clears only its inside part.
        x0 = std::max<int32_t>(0, KWDrawTruncate(pBox->GetTopLeft().x));
        y0 = std::max<int32_t>(0, KWDrawTruncate(pBox->GetTopLeft().y));
        x1 = std::min<int32_t>(muwWidth, KWDrawTruncate(pBox->GetBottomRight().x));
        y1 = std::min<int32_t>(muwHeight, KWDrawTruncate(pBox->GetBottomRight().y));
    }
    // The lowest pitch bit is masked off so that each row starts on a whole 16-bit pixel.
    uint8_t* pRow = reinterpret_cast<uint8_t*>(mpuwPixels) + static_cast<intptr_t>(y0) * (mulPitch & ~1u);
    for (int32_t y = y0; y < y1; ++y, pRow += (mulPitch & ~1u))
    {
        // Without this test, an inverted box or one beside the surface would give a negative
        // width, which becomes a huge size_t in memset.
        if (x1 > x0)
            std::memset(reinterpret_cast<uint16_t*>(pRow) + x0, 0, static_cast<size_t>(x1 - x0) * 2u);
    }
    return true;
}
