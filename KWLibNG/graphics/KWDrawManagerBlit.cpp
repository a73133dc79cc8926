// Opaque blits, fills and flip. Same-size copies run every frame (the
// playfield scrolls by blitting a surface onto itself), so they are plain row
// copies; the scaling paths precompute where every destination pixel reads.
// Every path clips to both surfaces, whatever boxes the caller passes.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "KWDrawManager.h"
#include "KWError.h"

namespace
{

// Locks a surface for the duration of a copy when SDL asks for it.
class PixelLock
{
public:
    explicit PixelLock(SDL_Surface* pSurface) : mpSurface(pSurface)
    {
        mbLocked = SDL_MUSTLOCK(mpSurface) && SDL_LockSurface(mpSurface) == 0;
        mbUsable = !SDL_MUSTLOCK(mpSurface) || mbLocked;
    }
    ~PixelLock()
    {
        if (mbLocked)
            SDL_UnlockSurface(mpSurface);
    }
    PixelLock(const PixelLock&) = delete;
    PixelLock& operator=(const PixelLock&) = delete;
    bool IsUsable() const { return mbUsable && mpSurface->pixels != nullptr; }

private:
    SDL_Surface* mpSurface;
    bool mbLocked = false;
    bool mbUsable = false;
};

inline uint16_t* RowOf(SDL_Surface* pSurface, int32_t slY)
{
    return reinterpret_cast<uint16_t*>(static_cast<uint8_t*>(pSurface->pixels) + static_cast<intptr_t>(slY) * pSurface->pitch);
}

// One row of a keyed copy: source pixels equal to the key leave the
// destination as it is.
void KeyedRow(uint16_t* pDst, const uint16_t* pSrc, int32_t slCount, uint16_t uwKey)
{
    int32_t i = 0;
#if defined(__SSE2__)
    const __m128i key = _mm_set1_epi16(static_cast<short>(uwKey));
    for (; i + 8 <= slCount; i += 8)
    {
        const __m128i src = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pSrc + i));
        const __m128i keyed = _mm_cmpeq_epi16(src, key);
        const int mask = _mm_movemask_epi8(keyed);
        if (mask == 0xFFFF)
            continue;
        if (mask == 0)
        {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(pDst + i), src);
            continue;
        }
        const __m128i dst = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pDst + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(pDst + i),
                         _mm_or_si128(_mm_and_si128(keyed, dst), _mm_andnot_si128(keyed, src)));
    }
#endif
    for (; i < slCount; ++i)
    {
        if (pSrc[i] != uwKey)
            pDst[i] = pSrc[i];
    }
}

struct ClippedCopy
{
    int32_t slSrcX, slSrcY, slDstX, slDstY, slWidth, slHeight;
};

// One axis of the clipping of SDL's upper blit: the source span against the
// source surface (moving the destination along), then the destination span
// against the destination's clip span (moving the source along).
void ClipAxis(int32_t& slSource, int32_t& slDestination, int32_t& slLength, int32_t slSourceSize, int32_t slClip,
              int32_t slClipLength)
{
    if (slSource < 0)
    {
        slLength += slSource;
        slDestination -= slSource;
        slSource = 0;
    }
    slLength = std::min(slLength, slSourceSize - slSource);
    const int32_t slBefore = slClip - slDestination;
    if (slBefore > 0)
    {
        slLength -= slBefore;
        slDestination += slBefore;
        slSource += slBefore;
    }
    const int32_t slAfter = slDestination + slLength - slClip - slClipLength;
    if (slAfter > 0)
        slLength -= slAfter;
}

bool ClipLikeSDL(const SDL_Surface* pSrc, const SDL_Rect* pSrcRect, const SDL_Surface* pDst, int32_t slDstX,
                 int32_t slDstY, ClippedCopy& out)
{
    out = {0, 0, slDstX, slDstY, pSrc->w, pSrc->h};
    if (pSrcRect != nullptr)
        out = {pSrcRect->x, pSrcRect->y, slDstX, slDstY, pSrcRect->w, pSrcRect->h};
    const SDL_Rect& clip = pDst->clip_rect;
    ClipAxis(out.slSrcX, out.slDstX, out.slWidth, pSrc->w, clip.x, clip.w);
    ClipAxis(out.slSrcY, out.slDstY, out.slHeight, pSrc->h, clip.y, clip.h);
    return out.slWidth > 0 && out.slHeight > 0;
}

// A same-size copy; keyed when the source's keying is on. Overlapping copies
// within one surface read the source as it was before the call.
void CopySameSize(SDL_Surface* pSrc, const SDL_Rect* pSrcRect, SDL_Surface* pDst, int32_t slDstX, int32_t slDstY)
{
    if (pSrc->format->BytesPerPixel != 2 || pDst->format->BytesPerPixel != 2)
    {
        SDL_Rect srcRect, dstRect;
        if (pSrcRect != nullptr)
            srcRect = *pSrcRect;
        dstRect.x = static_cast<Sint16>(slDstX);
        dstRect.y = static_cast<Sint16>(slDstY);
        SDL_UpperBlit(pSrc, pSrcRect != nullptr ? &srcRect : nullptr, pDst, &dstRect);
        return;
    }
    ClippedCopy c;
    if (!ClipLikeSDL(pSrc, pSrcRect, pDst, slDstX, slDstY, c))
        return;
    PixelLock srcLock(pSrc);
    PixelLock dstLock(pDst);
    if (!srcLock.IsUsable() || !dstLock.IsUsable())
        return;

    const bool bSame = pSrc == pDst;
    const size_t rowBytes = static_cast<size_t>(c.slWidth) * 2u;
    if ((pSrc->flags & SDL_SRCCOLORKEY) == 0)
    {
        if (!bSame && pSrc->pitch == pDst->pitch && static_cast<size_t>(pSrc->pitch) == rowBytes)
        {
            std::memcpy(RowOf(pDst, c.slDstY), RowOf(pSrc, c.slSrcY), rowBytes * static_cast<size_t>(c.slHeight));
            return;
        }
        if (bSame && c.slDstY > c.slSrcY)
        {
            // Moving down: the lower rows go first so no row is overwritten
            // before it is read.
            for (int32_t y = c.slHeight - 1; y >= 0; --y)
                std::memmove(RowOf(pDst, c.slDstY + y) + c.slDstX, RowOf(pSrc, c.slSrcY + y) + c.slSrcX, rowBytes);
            return;
        }
        for (int32_t y = 0; y < c.slHeight; ++y)
        {
            if (bSame)
                std::memmove(RowOf(pDst, c.slDstY + y) + c.slDstX, RowOf(pSrc, c.slSrcY + y) + c.slSrcX, rowBytes);
            else
                std::memcpy(RowOf(pDst, c.slDstY + y) + c.slDstX, RowOf(pSrc, c.slSrcY + y) + c.slSrcX, rowBytes);
        }
        return;
    }

    // A surface blitted onto itself has just lost its keying (it is the
    // destination), so a keyed copy never overlaps its source.
    const uint16_t uwKey = static_cast<uint16_t>(pSrc->format->colorkey);
    for (int32_t y = 0; y < c.slHeight; ++y)
        KeyedRow(RowOf(pDst, c.slDstY + y) + c.slDstX, RowOf(pSrc, c.slSrcY + y) + c.slSrcX, c.slWidth, uwKey);
}

// Per destination column (or row) of the scaled rectangle, the source column
// (or row) it takes, or -1 where nothing is drawn.
using AxisMap = std::vector<int32_t>;

AxisMap HalvingMap(int32_t slDestination)
{
    AxisMap map(static_cast<size_t>(slDestination));
    for (int32_t i = 0; i < slDestination; ++i)
        map[i] = 2 * i;
    return map;
}

AxisMap DoublingMap(int32_t slSource, int32_t slDestination)
{
    // An odd destination size leaves its last column or row untouched.
    AxisMap map(static_cast<size_t>(slDestination), -1);
    for (int32_t i = 0; i < slDestination && i / 2 < slSource; ++i)
        map[i] = i / 2;
    return map;
}

AxisMap TableMap(int32_t slSource, int32_t slDestination)
{
    Reference table(slSource, slDestination);
    AxisMap map(static_cast<size_t>(slDestination), -1);
    int32_t slPosition = 0;
    // The table is read from its last entry backwards.
    for (int32_t c = 0; c < slSource && slPosition < slDestination; ++c)
    {
        const int32_t slRepeat = table.mpTable[slSource - 1 - c];
        for (int32_t k = 0; k < slRepeat && slPosition < slDestination; ++k)
            map[slPosition++] = c;
    }
    return map;
}

// The three scaling paths share this copy. Keyed sources skip the default
// key of their own format, not the key the surface was given.
void CopyScaled(SDL_Surface* pSrc, const SDL_Rect& src, SDL_Surface* pDst, const SDL_Rect& dst, const AxisMap& columns,
                const AxisMap& rows)
{
    if (pSrc->format->BytesPerPixel != 2 || pDst->format->BytesPerPixel != 2)
        return;
    // Pairs of (destination x, source x) that lie inside both surfaces.
    std::vector<std::pair<int32_t, int32_t>> pairs;
    pairs.reserve(columns.size());
    for (size_t i = 0; i < columns.size(); ++i)
    {
        const int32_t slX = dst.x + static_cast<int32_t>(i);
        if (columns[i] < 0 || slX < 0 || slX >= pDst->w)
            continue;
        const int32_t slSrcX = src.x + columns[i];
        if (slSrcX < 0 || slSrcX >= pSrc->w)
            continue;
        pairs.emplace_back(slX, slSrcX);
    }
    if (pairs.empty())
        return;

    PixelLock srcLock(pSrc);
    PixelLock dstLock(pDst);
    if (!srcLock.IsUsable() || !dstLock.IsUsable())
        return;

    // A surface scaled onto itself reads a copy of its rows as they were.
    std::vector<uint8_t> snapshot;
    const uint8_t* pSrcPixels = static_cast<const uint8_t*>(pSrc->pixels);
    if (pSrc == pDst)
    {
        snapshot.assign(pSrcPixels, pSrcPixels + static_cast<size_t>(pSrc->pitch) * static_cast<size_t>(pSrc->h));
        pSrcPixels = snapshot.data();
    }
    const bool bKeyed = (pSrc->flags & SDL_SRCCOLORKEY) != 0;
    const uint16_t uwKey = KWDrawManager::FormatColorKey(pSrc);
    for (size_t j = 0; j < rows.size(); ++j)
    {
        const int32_t slY = dst.y + static_cast<int32_t>(j);
        if (rows[j] < 0 || slY < 0 || slY >= pDst->h)
            continue;
        const int32_t slSrcY = src.y + rows[j];
        if (slSrcY < 0 || slSrcY >= pSrc->h)
            continue;
        const uint16_t* pSrcRow =
            reinterpret_cast<const uint16_t*>(pSrcPixels + static_cast<intptr_t>(slSrcY) * pSrc->pitch);
        uint16_t* pDstRow = RowOf(pDst, slY);
        if (bKeyed)
        {
            for (const auto& pair : pairs)
            {
                const uint16_t uwPixel = pSrcRow[pair.second];
                if (uwPixel != uwKey)
                    pDstRow[pair.first] = uwPixel;
            }
        }
        else
        {
            for (const auto& pair : pairs)
                pDstRow[pair.first] = pSrcRow[pair.second];
        }
    }
}

}  // namespace

Reference::Reference(int n, int m)
{
    mpTable = build_ref(n, m);
    if (mpTable == nullptr)
        throw std::string("No memory for reference");
}

Reference::~Reference()
{
    std::free(mpTable);
}

unsigned char* Reference::build_ref(int n, int m)
{
    if (n <= 0)
        return nullptr;
    unsigned char* pTable = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(n)));
    if (pTable == nullptr)
        return nullptr;
    std::memset(pTable, 0, static_cast<size_t>(n));
    const float fStep = static_cast<float>(n) / static_cast<float>(m);
    for (int k = 1; k <= m; ++k)
    {
        const int i = static_cast<int>(static_cast<float>(k) * fStep);
        if (i < n)
            ++pTable[i];
    }
    int slSum = 0;
    for (int i = 0; i < n; ++i)
        slSum += pTable[i];
    for (int i = 0; i < n && slSum < m; ++i, ++slSum)
        ++pTable[i];
    for (int i = 0; i < n && slSum > m; ++i)
    {
        if (pTable[i] != 0)
        {
            --pTable[i];
            --slSum;
        }
    }
    return pTable;
}

bool KWDrawManager::BoxToRect(const KWGeoBoundingBox2D& box, SDL_Rect& rect)
{
    const KWGeoPoint2D& topLeft = box.GetTopLeft();
    const KWGeoPoint2D& bottomRight = box.GetBottomRight();
    const int32_t slWidth = KWDrawTruncate(bottomRight.x - topLeft.x);
    const int32_t slHeight = KWDrawTruncate(bottomRight.y - topLeft.y);
    // An inverted box holds no pixels, like a box narrower than one pixel.
    if (slWidth <= 0 || slHeight <= 0)
        return false;
    rect.x = static_cast<Sint16>(KWDrawTruncate(topLeft.x));
    rect.y = static_cast<Sint16>(KWDrawTruncate(topLeft.y));
    rect.w = static_cast<Uint16>(slWidth);
    rect.h = static_cast<Uint16>(slHeight);
    return rect.w != 0 && rect.h != 0;
}

void KWDrawManager::UpdateScreenRect(int32_t slX, int32_t slY, int32_t slWidth, int32_t slHeight)
{
    if (mpScreen == nullptr)
        return;
    // SDL refuses a rectangle that leaves the screen, and a zero size would
    // mean the whole screen: clip first.
    const int32_t x0 = std::max<int32_t>(slX, 0);
    const int32_t y0 = std::max<int32_t>(slY, 0);
    const int32_t x1 = std::min<int64_t>(static_cast<int64_t>(slX) + slWidth, mpScreen->w);
    const int32_t y1 = std::min<int64_t>(static_cast<int64_t>(slY) + slHeight, mpScreen->h);
    if (x1 <= x0 || y1 <= y0)
        return;
    SDL_UpdateRect(mpScreen, x0, y0, static_cast<Uint32>(x1 - x0), static_cast<Uint32>(y1 - y0));
}

bool KWDrawManager::Blit(uint32_t ulSourceID, KWGeoBoundingBox2D* pSourceBox, uint32_t ulDestinationID,
                         KWGeoBoundingBox2D* pDestinationBox, uint32_t ulFlags)
{
    KWDrawSurfaceInfo* pSource = FindSurface(ulSourceID);
    if (pSource == nullptr)
    {
        KWError(false, __FILE__, __LINE__, "Invalid surface for the blit (Source)");
        return false;
    }
    KWDrawSurfaceInfo* pDestination = FindSurface(ulDestinationID);
    if (pDestination == nullptr)
    {
        KWError(false, __FILE__, __LINE__, "Invalid surface for the blit (Destination)");
        return false;
    }
    SDL_Surface* pSrc = pSource->mpSurface;
    SDL_Surface* pDst = pDestination->mpSurface;

    // Keying is a state of the surface: it stays on after a keyed blit from
    // it, and a blit into a surface switches it off.
    if ((ulFlags & KWDF_COLORKEY) != 0 && (pSrc->flags & SDL_SRCCOLORKEY) == 0)
        SDL_SetColorKey(pSrc, SDL_SRCCOLORKEY | SDL_RLEACCEL, pSource->mulColorKey);
    if ((pDst->flags & SDL_SRCCOLORKEY) != 0)
        SDL_SetColorKey(pDst, 0, 0);

    SDL_Rect dst = {0, 0, 0, 0};
    if (pDestinationBox != nullptr && !BoxToRect(*pDestinationBox, dst))
        return false;
    SDL_Rect src = {0, 0, static_cast<Uint16>(pSrc->w), static_cast<Uint16>(pSrc->h)};
    if (pSourceBox != nullptr && !BoxToRect(*pSourceBox, src))
        return false;

    if (pDestinationBox == nullptr || (dst.w == src.w && dst.h == src.h))
    {
        CopySameSize(pSrc, pSourceBox != nullptr ? &src : nullptr, pDst, dst.x, dst.y);
    }
    else if (src.w != 0 && src.h != 0)
    {
        const int32_t sw = src.w, sh = src.h, dw = dst.w, dh = dst.h;
        if (dw * 2 == sw && dh * 2 == sh)
            CopyScaled(pSrc, src, pDst, dst, HalvingMap(dw), HalvingMap(dh));
        else if (dw / 2 == sw && dh / 2 == sh)
            CopyScaled(pSrc, src, pDst, dst, DoublingMap(sw, dw), DoublingMap(sh, dh));
        else
        {
            AxisMap columns = TableMap(sw, dw);
            AxisMap rows = TableMap(sh, dh);
            CopyScaled(pSrc, src, pDst, dst, columns, rows);
        }
    }

    if ((ulFlags & KWDF_UPDATE) != 0)
    {
        if (pDestinationBox != nullptr)
            UpdateScreenRect(dst.x, dst.y, dst.w, dst.h);
        else
            UpdateScreenRect(0, 0, src.w, src.h);
    }
    return true;
}

bool KWDrawManager::ClipForBlit(KWGeoBoundingBox2D& destinationBox, KWGeoBoundingBox2D& sourceBox)
{
    const float fWidth = static_cast<float>(muwWidth);
    const float fHeight = static_cast<float>(muwHeight);
    KWGeoPoint2D dstTopLeft = destinationBox.GetTopLeft();
    KWGeoPoint2D dstBottomRight = destinationBox.GetBottomRight();
    KWGeoPoint2D srcTopLeft = sourceBox.GetTopLeft();
    KWGeoPoint2D srcBottomRight = sourceBox.GetBottomRight();
    const float dx = dstTopLeft.x < 0.0f ? -dstTopLeft.x : 0.0f;
    const float dy = dstTopLeft.y < 0.0f ? -dstTopLeft.y : 0.0f;
    dstTopLeft.x += dx;
    dstTopLeft.y += dy;
    srcTopLeft.x += dx;
    srcTopLeft.y += dy;
    const float ex = dstBottomRight.x > fWidth ? fWidth - dstBottomRight.x : 0.0f;
    const float ey = dstBottomRight.y > fHeight ? fHeight - dstBottomRight.y : 0.0f;
    dstBottomRight.x += ex;
    dstBottomRight.y += ey;
    srcBottomRight.x += ex;
    srcBottomRight.y += ey;
    destinationBox.Set(dstTopLeft, dstBottomRight);
    sourceBox.Set(srcTopLeft, srcBottomRight);
    return true;
}

bool KWDrawManager::Fill(uint32_t ulID, const KWGeoBoundingBox2D* pBox, uint16_t uwColor, uint32_t ulFlags)
{
    KWDrawSurfaceInfo* pInfo = FindSurface(ulID);
    if (pInfo == nullptr)
    {
        KWError(false, __FILE__, __LINE__, "Invalid surface for the fill");
        return false;
    }
    SDL_Surface* pSurface = pInfo->mpSurface;
    SDL_Rect rect = {0, 0, static_cast<Uint16>(pSurface->w), static_cast<Uint16>(pSurface->h)};
    if (pBox != nullptr)
    {
        if (!BoxToRect(*pBox, rect))
            return false;
        SDL_Rect clipped = rect;  // SDL writes its clipped rectangle back
        SDL_FillRect(pSurface, &clipped, uwColor);
    }
    else
    {
        SDL_FillRect(pSurface, nullptr, uwColor);
    }
    if ((ulFlags & KWDF_UPDATE) != 0)
        UpdateScreenRect(rect.x, rect.y, rect.w, rect.h);
    return true;
}

bool KWDrawManager::Flip()
{
    if (mbConsoleDisplayed)
    {
        KWDrawSurfaceInfo* pConsole = FindSurface(mulConsoleSurface);
        if (pConsole != nullptr && mpScreen != nullptr)
            SDL_UpperBlit(pConsole->mpSurface, nullptr, mpScreen, nullptr);
    }
    if (mpScreen == nullptr)
        return true;
    if (mbFullScreen)
        SDL_Flip(mpScreen);
    else
        SDL_UpdateRect(mpScreen, 0, 0, 0, 0);
    return true;
}

bool KWDrawManager::ClearConsole()
{
    return Fill(mulConsoleSurface, nullptr, 0, 0);
}
