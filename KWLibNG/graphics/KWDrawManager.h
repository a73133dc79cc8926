// The one object through which the game draws: the SDL screen, every
// off-screen surface named by a 32-bit id, colour keys, the global flag word
// and the blits between surfaces.
#pragma once

#include <SDL.h>
#include <SDL_ttf.h>

#include <cstdint>
#include <map>
#include <string>

#include "KWDrawViewport.h"
#include "KWGeoBoundingBox2D.h"
#include "KWList.h"

class KWGeoVector2D;

struct KWDrawSurfaceInfo
{
    SDL_Surface* mpSurface = nullptr;
    uint16_t muwWidth = 0;
    uint16_t muwHeight = 0;
    uint32_t mulColorKey = 0;  // a pixel value in the surface's format
    bool mbLocked = false;  // set while a viewport holds the surface
};

enum KWDrawState : int32_t
{
    KWDS_STATE8_ON = 0,
    KWDS_STATE8_OFF = 1,
    KWDS_STATE10_ON = 2,
    KWDS_STATE10_OFF = 3,
};

// Bits of the blit flag word and of the global flag word.
enum : uint32_t
{
    KWDF_COLORKEY = 0x00001,
    KWDF_UPDATE = 0x00008,  // also the global state bit of KWDS_STATE8_*
    KWDF_STATE10 = 0x00010,
    KWDF_ALPHA_RED = 0x00100,
    KWDF_ALPHA_GREEN = 0x00200,
    KWDF_ALPHA_BLUE = 0x00400,
    KWDF_ALPHA_INVERTED = 0x01000,
    KWDF_ALPHA_NOSOURCE = 0x02000,
    KWDF_ALPHA_OTHER = 0x04000,
    KWDF_STRETCHING = 0x08000,
    KWDF_DEPTH15 = 0x10000,
    KWDF_DEPTH16 = 0x20000,
};

// Pure green in each screen format. The 16-bit key is 0x07C0 rather than
// 0x07E0: it is what 15-bit green becomes when pictures are widened to 5-6-5.
constexpr uint16_t kDrawColorKey15 = 0x03E0;
constexpr uint16_t kDrawColorKey16 = 0x07C0;

// A float truncated toward zero into 32 bits, saturating instead of
// overflowing (not-a-number gives 0), for boxes that come from anywhere.
inline int32_t KWDrawTruncate(float f)
{
    if (!(f == f))
        return 0;
    if (f >= 2147483520.0f)
        return INT32_MAX;
    if (f <= -2147483648.0f)
        return INT32_MIN;
    return static_cast<int32_t>(f);
}

// A table of n repeat counts that add up to m, spreading n source pixels over
// m destination pixels for the scaling blit.
class Reference
{
public:
    Reference(int n, int m);
    ~Reference();
    Reference(const Reference&) = delete;
    Reference& operator=(const Reference&) = delete;

    static unsigned char* build_ref(int n, int m);

    unsigned char* mpTable = nullptr;
};

class KWDrawManager
{
public:
    static KWDrawManager* mpDrawManager;

    explicit KWDrawManager(bool bFullScreen);
    ~KWDrawManager();
    KWDrawManager(const KWDrawManager&) = delete;
    KWDrawManager& operator=(const KWDrawManager&) = delete;

    // Screen.
    bool OpenScreen(uint16_t uwWidth, uint16_t uwHeight, uint32_t ulFlags);
    bool SwitchScreen(uint16_t uwWidth, uint16_t uwHeight, uint16_t uwDepth);
    bool CloseScreen();
    bool Restore();
    bool SetTitle(const std::string& strTitle);
    bool IsOnScreen(const KWGeoBoundingBox2D& box) const;
    // 15 or 16 for the open screen, -1 when its format is neither.
    int16_t GetBitDepth() const { return mswBitDepth; }
    // Makes later off-screen surfaces 5-5-5 (15) or 5-6-5 (16) and sets the
    // depth and its global flag bit to match, whatever the screen is; the
    // screen here is always 5-6-5, so this is how the 15-bit paths are run.
    bool ForceBitDepth(int16_t swDepth);
    const KWList<std::string>& GetVideoModes() const { return mlistVideoModes; }

    // Surfaces.
    uint32_t CreateSurface(uint16_t uwWidth, uint16_t uwHeight, uint32_t ulFlags, bool bKeep);
    bool InternalCreateSurface(uint32_t ulID, uint16_t uwWidth, uint16_t uwHeight, uint32_t ulFlags);
    bool DeleteSurface(uint32_t ulID);
    bool DeleteSurface(KWDrawViewport& viewport);
    SDL_Surface* GetSurface(uint32_t ulID);
    uint16_t GetWidth(uint32_t ulID) const;
    uint16_t GetHeight(uint32_t ulID) const;
    KWGeoVector2D GetSize(uint32_t ulID) const;
    bool IsSurfaceReady(uint32_t ulID);
    bool SetColorKeyingForSurface(uint32_t ulID, uint16_t uwKey);
    uint16_t GetColorKeyingForSurface(uint32_t ulID);
    bool GetSurfaceViewport(uint32_t ulID, KWDrawViewport& viewport, uint32_t ulFlags);
    bool ReleaseSurfaceViewport(uint32_t ulID);
    bool ReleaseSurfaceViewport(KWDrawViewport& viewport);

    // Colours and flags.
    uint16_t CreateColor(uint8_t ubRed, uint8_t ubGreen, uint8_t ubBlue);
    static std::wstring Convert(const char* pszText);
    bool SetState(KWDrawState state);
    bool SetGlobalFlag(uint32_t ulValue);
    uint32_t GetGlobalFlag() const { return mulGlobalFlags; }
    uint16_t GetDefaultColorKey() const { return mswBitDepth == 15 ? kDrawColorKey15 : kDrawColorKey16; }

    // Opaque blits, fills and flip.
    bool Blit(uint32_t ulSourceID, KWGeoBoundingBox2D* pSourceBox, uint32_t ulDestinationID,
              KWGeoBoundingBox2D* pDestinationBox, uint32_t ulFlags);
    bool ClipForBlit(KWGeoBoundingBox2D& destinationBox, KWGeoBoundingBox2D& sourceBox);
    bool Fill(uint32_t ulID, const KWGeoBoundingBox2D* pBox, uint16_t uwColor, uint32_t ulFlags);
    bool Flip();
    bool ClearConsole();

    // ---- Alpha blits, primitives and console text ----
    // (declared here by their own files; defined in KWDrawManagerAlpha*.cpp,
    // KWDrawManagerPrimitives.cpp and KWDrawManagerConsole.cpp)

    // Mixing blits (KWDrawManagerAlpha.cpp); the pixel routines behind them
    // are in KWAlphaBlit.h. Null boxes mean whole surfaces.
    bool BlitAlpha(uint32_t ulSourceID, KWGeoBoundingBox2D* pSourceBox, uint32_t ulDestinationID,
                   KWGeoBoundingBox2D* pDestinationBox, uint32_t ulAlphaID, uint32_t ulFlags);
    bool BlitClippedAlpha(uint32_t ulSourceID, KWGeoBoundingBox2D* pSourceBox, uint32_t ulDestinationID,
                          KWGeoBoundingBox2D* pDestinationBox, uint32_t ulAlphaID, uint16_t uwWeightCap,
                          uint32_t ulFlags);
    bool BlitAlphaConstant(uint32_t ulSourceID, KWGeoBoundingBox2D* pSourceBox, uint32_t ulDestinationID,
                           KWGeoBoundingBox2D* pDestinationBox, uint16_t uwPercent, uint32_t ulFlags);
    bool BlitAlphaKeying(uint32_t ulSourceID, KWGeoBoundingBox2D* pSourceBox, uint32_t ulDestinationID,
                         KWGeoBoundingBox2D* pDestinationBox, uint16_t uwKeyColor, uint16_t uwLevel, uint32_t ulFlags);
    bool BlitColoredAlphaKeying(uint32_t ulSourceID, KWGeoBoundingBox2D* pSourceBox, uint32_t ulDestinationID,
                                KWGeoBoundingBox2D* pDestinationBox, uint16_t uwKeyColor, uint16_t uwLevel,
                                uint16_t uwTint, uint32_t ulFlags);

    // Primitives (KWDrawManagerPrimitives.cpp), clipped to the surface drawn on.
    bool DrawLine(uint32_t ulID, const KWGeoPoint2D& a, const KWGeoPoint2D& b, uint16_t uwColor);
    bool DrawAntiAliasedLine(uint32_t ulID, const KWGeoPoint2D& a, const KWGeoPoint2D& b, uint16_t uwColor);
    bool DrawAlphaAntiAliasedLine(uint32_t ulID, const KWGeoPoint2D& a, uint16_t uwAlphaA, const KWGeoPoint2D& b,
                                  uint16_t uwAlphaB, uint16_t uwColor);
    bool DrawBoundingBox(uint32_t ulID, const KWGeoBoundingBox2D& box, uint16_t uwColor, uint32_t ulFlags);
    bool DrawThickAntiAliasedLine(uint32_t ulID, const KWGeoPoint2D& a, const KWGeoPoint2D& b, float fThickness,
                                  uint16_t uwColor);
    bool InitializePolygonBlit(KWList<KWGeoPoint2D>& listPoints, const KWGeoVector2D& offset);
    bool FillAlphaConstantPolygon(uint32_t ulSourceID, uint32_t ulDestinationID, KWList<KWGeoPoint2D>& listPoints,
                                  uint32_t ulScale, uint32_t ulOriginX, uint32_t ulOriginY, uint32_t ulColor,
                                  uint32_t ulAlpha);

    // Console and screen text (KWDrawManagerConsole.cpp).
    bool InitConsole(const KWGeoBoundingBox2D& area);
    bool DisplayConsole(bool bShow);
    bool PrintConsole(const char* pszFormat, ...) __attribute__((format(printf, 2, 3)));
    bool PrintConsoleEx(const char* pszFormat, ...) __attribute__((format(printf, 2, 3)));
    bool DisplayEditLineConsole(uint16_t uwCaret, const char* pszFormat, ...) __attribute__((format(printf, 3, 4)));
    bool core_print(uint32_t ulColor, uint16_t uwX, uint16_t uwY, const char* pszText);
    bool Print(uint32_t ulColor, uint16_t uwX, uint16_t uwY, const char* pszFormat, ...)
        __attribute__((format(printf, 5, 6)));
    bool Print(uint16_t uwX, uint16_t uwY, const char* pszFormat, ...) __attribute__((format(printf, 4, 5)));
    bool PrintNice(uint16_t uwX, uint16_t uwY, const char* pszFormat, ...) __attribute__((format(printf, 4, 5)));
    bool PrintNiceColored(uint16_t uwX, uint16_t uwY, uint32_t ulColor, const char* pszFormat, ...)
        __attribute__((format(printf, 5, 6)));
    // The TrueType file of the console, a setting read by InitConsole.
    static void SetConsoleFontFile(const std::string& strPath);
    static const std::string& GetConsoleFontFile();

    // ---- end of alpha blits, primitives and console text ----

    // Lookups for the drawing code of every file of the manager. FindSurface
    // turns id 1 into 0 and answers null for an unregistered id.
    KWDrawSurfaceInfo* FindSurface(uint32_t ulID) const;
    // A blit box as an SDL rectangle: x, y, width and height truncated toward
    // zero, kept in 16 bits. False for an empty box (a width or height below
    // one pixel, or an inverted box).
    static bool BoxToRect(const KWGeoBoundingBox2D& box, SDL_Rect& rect);
    // Shows a rectangle of the screen at once, clipped to the screen.
    void UpdateScreenRect(int32_t slX, int32_t slY, int32_t slWidth, int32_t slHeight);
    // The default key of a surface's own format (its green mask decides).
    static uint16_t FormatColorKey(const SDL_Surface* pSurface)
    {
        return pSurface->format->Gmask == 0x03E0 ? kDrawColorKey15 : kDrawColorKey16;
    }

private:
    struct SurfaceLock;
    void RegisterScreen();
    void UnregisterScreen();
    void PrintVideoSurface() const;

    SDL_mutex* mpSurfaceMutex = nullptr;
    KWList<std::string> mlistVideoModes;
    uint32_t mulTextOff = 0;
    uint32_t mulNextSurfaceID = 2;
    std::map<uint32_t, KWDrawSurfaceInfo> mmapSurfaces;
    KWList<uint32_t> mlistKeptSurfaces;
    uint32_t mulGlobalFlags = 0;
    uint32_t mulScreenFlags = 0;
    uint32_t mulConsoleSurface = 0;
    bool mbFullScreen = false;
    SDL_Surface* mpScreen = nullptr;
    TTF_Font* mpConsoleFont = nullptr;
    int16_t mswBitDepth = 16;
    uint16_t muwWidth = 0;
    uint16_t muwHeight = 0;
    bool mbConsoleDisplayed = false;
    bool mbConsoleInitialized = false;
    bool mbScreenOpened = false;
    KWGeoBoundingBox2D mboxConsole;
    uint16_t muwConsoleFontSize = 14;
    // Masks of the off-screen surfaces; the screen's own unless ForceBitDepth
    // chose another format.
    uint32_t mulSurfaceRMask = 0;
    uint32_t mulSurfaceGMask = 0;
    uint32_t mulSurfaceBMask = 0;
    uint32_t mulSurfaceAMask = 0;
    bool mbForcedFormat = false;

    // ---- Alpha blits, primitives and console text: fields ----
    // The polygon filler's edge table, reused from call to call.
    struct PolygonEdge
    {
        bool mbFinished = false;
        uint32_t mulTopX = 0, mulTopY = 0, mulBottomX = 0, mulBottomY = 0;
        uint32_t mulCurrentX = 0;  // 16.16 fixed point
        int32_t mslSlope = 0;      // 16.16 fixed point per row
    };
    KWList<PolygonEdge> mlistPolygonEdges;
    KWList<uint32_t> mlistPolygonActive;  // indices of the edges crossing the row, sorted by x
    uint32_t mulPolygonTopRow = 0xFFFFFFFF;
    uint32_t mulPolygonBottomRow = 0;
    static std::string mstrConsoleFontFile;

    // ---- end of fields ----
};
