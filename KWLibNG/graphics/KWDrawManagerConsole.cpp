// The debug console of the draw manager: an off-screen surface the size of
// the screen on which lines of text scroll up, shown over the frame by Flip,
// with an edit line for typed commands; and the printers that draw text
// straight onto the screen. All text is rendered with SDL_ttf.
#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include "KWDrawManager.h"
#include "KWError.h"
#include "KWLittleParser.h"

// A free font shipped by the system's fonts package; the game's own start-up
// may point the setting elsewhere.
// Relative to the working folder, where the build puts the program and its
// resource folder.
std::string KWDrawManager::mstrConsoleFontFile = "Resources/DejaVuSans.ttf";

// InitConsole reads this path when it opens the console font, and PrintConsoleEx reads it for its
// fallback. Changing it later leaves the font already open as it is, but redirects that fallback.
void KWDrawManager::SetConsoleFontFile(const std::string& strPath) { mstrConsoleFontFile = strPath; }

const std::string& KWDrawManager::GetConsoleFontFile() { return mstrConsoleFontFile; }

namespace
{

// Holds one formatted message in a fixed buffer. Text beyond 511 characters is cut, because
// vsnprintf keeps the last byte for the terminator.
struct FormattedText
{
    char szText[512] = {};
    FormattedText() {}
    FormattedText(const char* pszFormat, va_list args) { std::vsnprintf(szText, sizeof(szText), pszFormat, args); }
};

// Clamping comes before the cast because converting an out-of-range float to an integer is
// undefined. fmin returns its other argument for a NaN, so a NaN ends up as 1000000000.
int32_t Truncated(float f) { return static_cast<int32_t>(std::fmax(-1.0e9f, std::fmin(1.0e9f, f))); }

// Rendered text is keyed on its background, colour index 0, so that only
// the glyphs are copied.
void BlitText(SDL_Surface* pText, SDL_Surface* pTarget, int32_t slX, int32_t slY)
{
    SDL_SetColorKey(pText, SDL_SRCCOLORKEY | SDL_RLEACCEL, 0);
    // SDL ignores the width and height given here; the size comes from the text surface, clipped
    // to the target.
    SDL_Rect rect{static_cast<Sint16>(slX), static_cast<Sint16>(slY), 0, 0};
    SDL_BlitSurface(pText, nullptr, pTarget, &rect);
}

void FillBlack(SDL_Surface* pSurface, int32_t slX, int32_t slY, int32_t slW, int32_t slH)
{
    // A negative size must stop here: cast to Uint16, -1 would become 65535 and blacken far more
    // than intended.
    if (slW <= 0 || slH <= 0)
        return;
    SDL_Rect rect{static_cast<Sint16>(slX), static_cast<Sint16>(slY), static_cast<Uint16>(slW), static_cast<Uint16>(slH)};
    SDL_FillRect(pSurface, &rect, 0);
}

// Moves the console area's content up by ulShift rows (the rows from
// top + shift, height - 2 x shift of them) and blackens the 2 x shift rows
// below the moved part. Rows are copied top down inside the surface.
void ScrollArea(SDL_Surface* pSurface, const KWGeoBoundingBox2D& area, int32_t slShift)
{
    const int32_t slLeft = Truncated(area.GetTopLeft().x), slTop = Truncated(area.GetTopLeft().y);
    const int32_t slWidth = Truncated(area.GetWidth()), slHeight = Truncated(area.GetHeight());
    // Only the columns need clipping up front; rows are checked one by one in the loop. The same
    // columns are used on both sides, so content moves straight up.
    const int32_t slX0 = std::max(slLeft, 0), slX1 = std::min(slLeft + slWidth, pSurface->w);
    if (SDL_MUSTLOCK(pSurface))
        SDL_LockSurface(pSurface);
    uint8_t* pubPixels = static_cast<uint8_t*>(pSurface->pixels);
    // With a height of 100 and a shift of 14, 72 rows move up by 14 and the 28 rows from top + 72
    // are blackened. Going top down is safe for a positive shift, since each row is read before a
    // later step writes over it.
    for (int32_t y = 0; y < slHeight - 2 * slShift && slX1 > slX0; ++y)
    {
        const int32_t slTo = slTop + y, slFrom = slTop + slShift + y;
        if (slTo < 0 || slFrom < 0 || slTo >= pSurface->h || slFrom >= pSurface->h)
            continue;
        // Offsets count the pitch in bytes, as rows may be padded, and two bytes per pixel, so the
        // surface must be 16 bits deep.
        std::memmove(pubPixels + slTo * pSurface->pitch + slX0 * 2, pubPixels + slFrom * pSurface->pitch + slX0 * 2,
                     static_cast<size_t>(slX1 - slX0) * 2);
    }
    if (SDL_MUSTLOCK(pSurface))
        SDL_UnlockSurface(pSurface);
    // The fill waits until the lock is released, because SDL does its own locking when it fills.
    FillBlack(pSurface, slLeft, slTop + slHeight - 2 * slShift, slWidth, 2 * slShift);
}

}  // namespace

// Once this has succeeded, another call returns false and changes nothing. The area is in screen
// coordinates, since the console surface is as large as the screen and Flip copies it whole.
bool KWDrawManager::InitConsole(const KWGeoBoundingBox2D& area)
{
    if (mbConsoleInitialized)
        return false;
    SDL_Delay(1000);
    mulConsoleSurface = CreateSurface(muwWidth, muwHeight, 0, false);
    mboxConsole = area;
    muwConsoleFontSize = 14;
    std::fprintf(stderr, "\n going to open the font..");
    mpConsoleFont = TTF_OpenFont(mstrConsoleFontFile.c_str(), muwConsoleFontSize);
    if (mpConsoleFont == nullptr)
    {
        std::fprintf(stderr, "\n unable to load the arial.tff");
        return false;
    }
    std::fprintf(stderr, "\n completed the openfont..");
    TTF_SetFontStyle(mpConsoleFont, TTF_STYLE_NORMAL);
    std::fprintf(stderr, "\n completed the setfontstyle..");
    // Set only after the font has opened, because the console printers take this flag as leave to
    // use it.
    mbConsoleInitialized = true;
    return true;
}

bool KWDrawManager::DisplayConsole(bool bShow)
{
    // Only the flag changes here; the screen follows at the next Flip. Lines printed while the
    // console is hidden still collect on its surface.
    mbConsoleDisplayed = bShow;
    return true;
}

namespace
{

// The console surface with its keying off, or null after the report.
SDL_Surface* ConsoleSurface(KWDrawManager& manager, uint32_t ulID)
{
    KWDrawSurfaceInfo* pInfo = manager.FindSurface(ulID);
    if (pInfo == nullptr)
    {
        KWError(false, __FILE__, __LINE__, "Trying to output text without any surfaces");
        return nullptr;
    }
    // A keyed Blit from this surface leaves its keying on. With it off, Flip copies the background
    // too instead of skipping pixels that match the key.
    if (pInfo->mpSurface->flags & SDL_SRCCOLORKEY)
        SDL_SetColorKey(pInfo->mpSurface, 0, 0);
    return pInfo->mpSurface;
}

// The console's text and surface for one print, or null: before the console
// starts, or (reported) when its surface is gone.
SDL_Surface* BeginConsoleText(KWDrawManager& manager, bool bInitialized, uint32_t ulSurface, FormattedText& text,
                              const char* pszFormat, va_list args)
{
    if (!bInitialized)
        return nullptr;
    // The arguments are consumed here, so callers can end their list as soon as this returns.
    std::vsnprintf(text.szText, sizeof(text.szText), pszFormat, args);
    return ConsoleSurface(manager, ulSurface);
}

}  // namespace

bool KWDrawManager::PrintConsole(const char* pszFormat, ...)
{
    va_list args;
    va_start(args, pszFormat);
    FormattedText text;
    SDL_Surface* pConsole = BeginConsoleText(*this, mbConsoleInitialized, mulConsoleSurface, text, pszFormat, args);
    va_end(args);
    if (pConsole == nullptr)
        return false;
    const int32_t slFontSize = muwConsoleFontSize;
    // Scrolling comes before rendering, so text that yields no surface, such as an empty string,
    // still moves the console up.
    ScrollArea(pConsole, mboxConsole, slFontSize);
    SDL_Surface* pText = TTF_RenderText_Solid(mpConsoleFont, text.szText, SDL_Color{255, 255, 255, 0});
    if (pText != nullptr)
    {
        const int32_t slTop = Truncated(mboxConsole.GetTopLeft().y);
        BlitText(pText, pConsole, Truncated(mboxConsole.GetTopLeft().x), std::abs(slTop - 2 * slFontSize));
        SDL_FreeSurface(pText);
    }
    if (mbConsoleDisplayed)
        Flip();
    return true;
}

bool KWDrawManager::PrintConsoleEx(const char* pszFormat, ...)
{
    va_list args;
    va_start(args, pszFormat);
    FormattedText text;
    SDL_Surface* pConsole = BeginConsoleText(*this, mbConsoleInitialized, mulConsoleSurface, text, pszFormat, args);
    va_end(args);
    if (pConsole == nullptr)
        return false;

    // Each parsed item carries its own font, size, style and colour. All are rendered before
    // anything is drawn, because the scroll distance depends on the tallest piece.
    KWLittleParser parser;
    const uint16_t uwItems = parser.Feed(text.szText);
    std::vector<SDL_Surface*> pieces;
    int32_t slTallest = 0;
    for (uint16_t i = 0; i < uwItems; ++i)
    {
        const KWParserItem& item = parser.mlistItems[i];
        if (item.mszText[0] == '\0')
            continue;
        const int iSize = static_cast<int>(item.mulSize);
        TTF_Font* pFont = TTF_OpenFont(parser.GetFontNameForGroup(i), iSize);
        // A font that cannot be opened is replaced by the console font file at the same size; if
        // that fails too, the item is dropped and the rest still print.
        if (pFont == nullptr)
            pFont = TTF_OpenFont(mstrConsoleFontFile.c_str(), iSize);
        if (pFont == nullptr)
            continue;
        TTF_SetFontStyle(pFont, item.muwStyle);
        // Red sits in the lowest byte, so 0x0000FF is pure red and 0xFF0000 pure blue.
        const SDL_Color color{static_cast<Uint8>(item.mulColor & 0xFF), static_cast<Uint8>((item.mulColor >> 8) & 0xFF),
                              static_cast<Uint8>((item.mulColor >> 16) & 0xFF), 0};
        SDL_Surface* pPiece = TTF_RenderText_Solid(pFont, item.mszText, color);
        // The rendered surface does not depend on the font, so the font can be closed at once.
        TTF_CloseFont(pFont);
        if (pPiece == nullptr)
            continue;
        pieces.push_back(pPiece);
        slTallest = std::max(slTallest, pPiece->h);
    }

    ScrollArea(pConsole, mboxConsole, slTallest + 1);
    int32_t slX = Truncated(mboxConsole.GetTopLeft().x);
    for (SDL_Surface* pPiece : pieces)
    {
        // Subtracting each piece's own height lines up their bottom edges just above the edit
        // line. With the area's bottom at 480 and font size 14, a piece 16 high starts at 440 and
        // ends at 456, where the edit line's band begins.
        const float fY = mboxConsole.GetBottomRight().y - static_cast<float>(muwConsoleFontSize + pPiece->h) - 10.0f;
        BlitText(pPiece, pConsole, slX, Truncated(fY));
        slX += pPiece->w;
        SDL_FreeSurface(pPiece);
    }
    if (mbConsoleDisplayed)
        Flip();
    return true;
}

// Replaces the edit line without scrolling and without calling Flip, so the change shows at the
// next one.
bool KWDrawManager::DisplayEditLineConsole(uint16_t /*uwCaret*/, const char* pszFormat, ...)
{
    va_list args;
    va_start(args, pszFormat);
    FormattedText text;
    SDL_Surface* pConsole = BeginConsoleText(*this, mbConsoleInitialized, mulConsoleSurface, text, pszFormat, args);
    va_end(args);
    if (pConsole == nullptr)
        return false;
    const int32_t slLeft = Truncated(mboxConsole.GetTopLeft().x), slBottom = Truncated(mboxConsole.GetBottomRight().y);
    const int32_t slFontSize = muwConsoleFontSize;
    // The edit line stands in the band above the area's bottom, whatever
    // the screen's size.
    const int32_t slLineTop = slBottom - slFontSize - 10;
    // The old text must be blackened first, since BlitText copies only glyph pixels and would
    // leave the previous line showing through.
    FillBlack(pConsole, slLeft, slLineTop, Truncated(mboxConsole.GetWidth()), slBottom - slLineTop);
    SDL_Surface* pText = TTF_RenderText_Solid(mpConsoleFont, text.szText, SDL_Color{255, 255, 255, 0});
    if (pText != nullptr)
    {
        BlitText(pText, pConsole, slLeft, slLineTop);
        SDL_FreeSurface(pText);
    }
    // The caret stands at a fixed place, whatever the text. For font size 14 it is 8 pixels wide
    // and 3 high, 7 right of the area's left edge and 3 above its bottom.
    SDL_Rect caret{static_cast<Sint16>(slLeft + slFontSize / 2), static_cast<Sint16>(slBottom - slFontSize / 4), 8,
                   static_cast<Uint16>(slFontSize / 4)};
    SDL_FillRect(pConsole, &caret, 0xFFFF);
    return true;
}

bool KWDrawManager::core_print(uint32_t ulColor, uint16_t uwX, uint16_t uwY, const char* pszText)
{
    // A nonzero value silences the screen printers without an error report.
    if (mulTextOff != 0)
        return false;
    // Surface 0 is the screen, so the text lands on the current frame and a displayed console
    // covers it at Flip.
    KWDrawSurfaceInfo* pScreen = FindSurface(0);
    if (pScreen == nullptr)
    {
        KWError(false, __FILE__, __LINE__, "Trying to output text without any surfaces");
        return false;
    }
    // InitConsole opens this font, so the screen printers depend on it even when the console is
    // never shown.
    if (mpConsoleFont == nullptr)
        return false;
    const SDL_Color color{static_cast<Uint8>(ulColor & 0xFF), static_cast<Uint8>((ulColor >> 8) & 0xFF),
                          static_cast<Uint8>((ulColor >> 16) & 0xFF), 0};
    SDL_Surface* pText = TTF_RenderText_Solid(mpConsoleFont, pszText, color);
    if (pText == nullptr)
        return false;
    BlitText(pText, pScreen->mpSurface, uwX, uwY);
    SDL_FreeSurface(pText);
    return true;
}

bool KWDrawManager::Print(uint32_t ulColor, uint16_t uwX, uint16_t uwY, const char* pszFormat, ...)
{
    va_list args;
    va_start(args, pszFormat);
    const FormattedText text(pszFormat, args);
    va_end(args);
    return core_print(ulColor, uwX, uwY, text.szText);
}

bool KWDrawManager::Print(uint16_t uwX, uint16_t uwY, const char* pszFormat, ...)
{
    va_list args;
    va_start(args, pszFormat);
    const FormattedText text(pszFormat, args);
    va_end(args);
    return core_print(0xFFFFFF, uwX, uwY, text.szText);
}

bool KWDrawManager::PrintNice(uint16_t uwX, uint16_t uwY, const char* pszFormat, ...)
{
    va_list args;
    va_start(args, pszFormat);
    const FormattedText text(pszFormat, args);
    va_end(args);
    // The black copy, one pixel right and down, must go first so that the white text lies over its
    // own shadow. If it fails, the white text is not attempted.
    if (!core_print(0, static_cast<uint16_t>(uwX + 1), static_cast<uint16_t>(uwY + 1), text.szText))
        return false;
    return core_print(0xFFFFFF, uwX, uwY, text.szText);
}

bool KWDrawManager::PrintNiceColored(uint16_t uwX, uint16_t uwY, uint32_t ulColor, const char* pszFormat, ...)
{
    va_list args;
    va_start(args, pszFormat);
    const FormattedText text(pszFormat, args);
    va_end(args);
    // Same shadow order as PrintNice; only the upper copy takes the caller's colour.
    if (!core_print(0, static_cast<uint16_t>(uwX + 1), static_cast<uint16_t>(uwY + 1), text.szText))
        return false;
    return core_print(ulColor, uwX, uwY, text.szText);
}
