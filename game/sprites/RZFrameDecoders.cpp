// The frame decoders of the sprite bank, the pixel-format conversions and
// the packer that turns a picture into a direct frame.
#include "RZFrameHolder.h"

#include "RZSpriteEngine.h"

#include "KWDrawManager.h"
#include "KWDrawViewport.h"
#include "KWError.h"

#include <algorithm>
#include <cstring>
#include <type_traits>
#include <vector>

namespace
{
// Eight pixels at once. Loads and stores go through memcpy, so blocks need
// no alignment; on x86_64 this is plain SSE2.
typedef uint16_t Block __attribute__((vector_size(16)));

inline Block Splat(uint16_t uw)
{
    return Block{uw, uw, uw, uw, uw, uw, uw, uw};
}

// All ones in the lanes where a equals b, zeros elsewhere.
inline Block Equal(Block a, Block b)
{
    return reinterpret_cast<Block>(a == b);
}

// Lanes of mask (all ones or all zeros) take a, the others b.
inline Block Select(Block mask, Block a, Block b)
{
    return (a & mask) | (b & ~mask);
}

// Calls put(offset, bytes) so that the pieces cover [0, count) pixels and
// never leave it: whole 8-pixel pieces, the last one overlapping its
// neighbour, and two overlapping half, quarter or single pieces below 8.
// The work depends on count / 8 only, not on count % 8.
template <typename Put>
inline void ForPieces(uint32_t ulCount, Put put)
{
    if (ulCount >= 8u)
    {
        for (uint32_t i = 0; i + 8u < ulCount; i += 8u)
            put(i, std::integral_constant<size_t, 16>());
        put(ulCount - 8u, std::integral_constant<size_t, 16>());
    }
    else if (ulCount >= 4u)
    {
        put(0u, std::integral_constant<size_t, 8>());
        put(ulCount - 4u, std::integral_constant<size_t, 8>());
    }
    else if (ulCount >= 2u)
    {
        put(0u, std::integral_constant<size_t, 4>());
        put(ulCount - 2u, std::integral_constant<size_t, 4>());
    }
    else if (ulCount == 1u)
    {
        put(0u, std::integral_constant<size_t, 2>());
    }
}

// Pieces below 16 bytes travel in the low lanes through a scalar of their
// size, so that the compiler keeps them in registers.
typedef uint64_t Halves __attribute__((vector_size(16)));
typedef uint32_t Quarters __attribute__((vector_size(16)));

template <size_t Bytes>
inline Block Load(const uint16_t* puw)
{
    if constexpr (Bytes == 16)
    {
        Block b;
        std::memcpy(&b, puw, 16);
        return b;
    }
    else if constexpr (Bytes == 8)
    {
        uint64_t u;
        std::memcpy(&u, puw, 8);
        return reinterpret_cast<Block>(Halves{u, 0});
    }
    else if constexpr (Bytes == 4)
    {
        uint32_t u;
        std::memcpy(&u, puw, 4);
        return reinterpret_cast<Block>(Quarters{u, 0, 0, 0});
    }
    else
    {
        return Block{*puw, 0, 0, 0, 0, 0, 0, 0};
    }
}

template <size_t Bytes>
inline void Store(uint16_t* puw, Block b)
{
    if constexpr (Bytes == 16)
    {
        std::memcpy(puw, &b, 16);
    }
    else if constexpr (Bytes == 8)
    {
        const uint64_t u = reinterpret_cast<Halves>(b)[0];
        std::memcpy(puw, &u, 8);
    }
    else if constexpr (Bytes == 4)
    {
        const uint32_t u = reinterpret_cast<Quarters>(b)[0];
        std::memcpy(puw, &u, 4);
    }
    else
    {
        *puw = b[0];
    }
}

// Two palette entries of four pixels side by side.
inline Block LoadEntries(const uint16_t* puwLow, const uint16_t* puwHigh)
{
    uint64_t uLow, uHigh;
    std::memcpy(&uLow, puwLow, 8);
    std::memcpy(&uHigh, puwHigh, 8);
    return reinterpret_cast<Block>(Halves{uLow, uHigh});
}

inline void FillKey(uint16_t* __restrict puwDestination, uint32_t ulCount, Block key)
{
    ForPieces(ulCount, [&](uint32_t i, auto bytes) { Store<decltype(bytes)::value>(puwDestination + i, key); });
}

// One pass over a direct frame: each line is first filled with the key
// without reading the source, then its run goes through the treatment.
// Pieces of a run are read from the source only, so overlapping pieces
// write the same pixels twice with the same values. Line records with a
// last of 0xFFFF are whole transparent lines whatever their first. A record
// that does not fit the width leaves the rest of the frame transparent: the
// source can no longer be followed and nothing is written past a line.
template <typename Treatment>
inline void DecodeDirect(const uint16_t* __restrict puwSource, uint16_t* __restrict puwDestination, uint32_t ulSkip,
                         uint16_t uwWidth, uint16_t uwHeight, uint16_t uwKey, Treatment treat)
{
    const size_t lineWords = uwWidth + static_cast<size_t>(ulSkip / 2u);
    const Block key = Splat(uwKey);
    uint32_t y = 0;
    for (; y < uwHeight; ++y)
    {
        // Where a line starts is known only once the line before it is
        // read, so the frame's data is asked for 1.5 KB (a dozen lines or
        // more) ahead to keep that chain of reads out of main memory. A
        // prefetch never faults; the address is never dereferenced.
        const uintptr_t ulAhead = reinterpret_cast<uintptr_t>(puwSource) + 1536u;
        __builtin_prefetch(reinterpret_cast<const void*>(ulAhead));
        __builtin_prefetch(reinterpret_cast<const void*>(ulAhead + 64u));
        const uint32_t ulFirst = puwSource[0];
        const uint32_t ulLast = puwSource[1];
        puwSource += 2;
        FillKey(puwDestination, uwWidth, key);
        if (ulLast != 0xFFFF)
        {
            if (ulFirst > ulLast || ulLast >= uwWidth)
                break;
            const uint32_t ulCount = ulLast - ulFirst + 1u;
            uint16_t* puwRun = puwDestination + ulFirst;
            ForPieces(ulCount, [&](uint32_t i, auto bytes) {
                Store<decltype(bytes)::value>(puwRun + i, treat(Load<decltype(bytes)::value>(puwSource + i)));
            });
            puwSource += ulCount;
        }
        puwDestination += lineWords;
    }
    for (++y; y < uwHeight; ++y)
    {
        puwDestination += lineWords;
        FillKey(puwDestination, uwWidth, key);
    }
}

// A paletted frame: each index stands for four pixels, two indexes make
// one 8-pixel store; the last index of a line is cut at the frame's width
// so that lines never run into the next.
template <typename Treatment>
inline void DecodeVector(const uint16_t* __restrict puwSource, uint16_t* __restrict puwDestination, uint32_t ulSkip,
                         uint16_t uwWidth, uint16_t uwHeight, const uint16_t* __restrict puwTable, Treatment treat)
{
    const size_t skipWords = ulSkip / 2u;
    const uint32_t ulPairs = uwWidth / 8u;
    const bool bHalf = (uwWidth & 4u) != 0;
    const uint32_t ulTail = uwWidth % 4u;
    auto entry = [&](uint16_t uwIndex) { return puwTable + static_cast<size_t>(uwIndex) * 4u; };
    for (uint32_t y = 0; y < uwHeight; ++y)
    {
        for (uint32_t i = 0; i < ulPairs; ++i)
        {
            Store<16>(puwDestination, treat(LoadEntries(entry(puwSource[0]), entry(puwSource[1]))));
            puwSource += 2;
            puwDestination += 8;
        }
        if (bHalf)
        {
            Store<8>(puwDestination, treat(Load<8>(entry(*puwSource++))));
            puwDestination += 4;
        }
        if (ulTail != 0)
        {
            const Block b = treat(Load<8>(entry(*puwSource++)));
            for (uint32_t i = 0; i < ulTail; ++i)
                puwDestination[i] = b[i];
            puwDestination += ulTail;
        }
        puwDestination += skipWords;
    }
}

uint32_t SkipBytes(const KWDrawViewport& viewport, uint16_t uwWidth)
{
    return (viewport.mulPitch - 2u * uwWidth) & ~1u;
}
}  // namespace

void AsmUncompressFrame(const uint16_t* puwSource, uint16_t* puwDestination, uint32_t ulSkip, uint16_t uwWidth,
                        uint16_t uwHeight, uint16_t uwKey)
{
    DecodeDirect(puwSource, puwDestination, ulSkip, uwWidth, uwHeight, uwKey, [](Block p) { return p; });
}

void AsmUncompressFrameTovelLaw(const uint16_t* puwSource, uint16_t* puwDestination, uint32_t ulSkip,
                                uint16_t uwWidth, uint16_t uwHeight, uint16_t uwKey, uint16_t uwShadow)
{
    // When the shadow colour is the mark itself the mark's rule wins and
    // every pixel stays as it is.
    if (uwShadow == kSpriteShadowMark)
    {
        AsmUncompressFrame(puwSource, puwDestination, ulSkip, uwWidth, uwHeight, uwKey);
        return;
    }
    // Otherwise the two rules meet disjoint pixels: the mark moves up to the
    // shadow colour, the shadow colour one above (a mask's lanes are -1).
    const Block mark = Splat(kSpriteShadowMark), shadow = Splat(uwShadow);
    const Block rise = Splat(static_cast<uint16_t>(uwShadow - kSpriteShadowMark));
    DecodeDirect(puwSource, puwDestination, ulSkip, uwWidth, uwHeight, uwKey,
                 [=](Block p) { return p - Equal(p, shadow) + (Equal(p, mark) & rise); });
}

void AsmUncompressFrameWipeShadow(const uint16_t* puwSource, uint16_t* puwDestination, uint32_t ulSkip,
                                  uint16_t uwWidth, uint16_t uwHeight, uint16_t uwKey, uint16_t uwShadow)
{
    const Block shadow = Splat(uwShadow);
    DecodeDirect(puwSource, puwDestination, ulSkip, uwWidth, uwHeight, uwKey, [=](Block p) { return p & ~Equal(p, shadow); });
}

void AsmUncompressFrameIntoTheShadow(const uint16_t* puwSource, uint16_t* puwDestination, uint32_t ulSkip,
                                     uint16_t uwWidth, uint16_t uwHeight, uint16_t uwKey, uint16_t uwShadow,
                                     uint16_t uwFill)
{
    const Block shadow = Splat(uwShadow), key = Splat(uwKey), fill = Splat(uwFill);
    DecodeDirect(puwSource, puwDestination, ulSkip, uwWidth, uwHeight, uwKey,
                 [=](Block p) { return Select(Equal(p, shadow) | Equal(p, key), p, fill); });
}

void RZFrameHolder::UncompressVectorFrame(const uint16_t* puwSource, uint16_t* puwDestination, uint32_t ulSkip,
                                          uint16_t uwWidth, uint16_t uwHeight, uint16_t uwDictionary, float fLight)
{
    RZFrameDictionary* pDictionary = GetDictionary(uwDictionary);
    if (pDictionary == nullptr)
        return;
    pDictionary->SelectVariant(fLight);
    DecodeVector(puwSource, puwDestination, ulSkip, uwWidth, uwHeight, pDictionary->GetCurrentTable(),
                 [](Block p) { return p; });
}

void RZFrameHolder::UncompressVectorFrameColored(UnpackingMethod method, const uint16_t* puwSource,
                                                 uint16_t* puwDestination, uint32_t ulSkip, uint16_t uwWidth,
                                                 uint16_t uwHeight, uint16_t uwDictionary, uint16_t uwColor)
{
    RZFrameDictionary* pDictionary = GetDictionary(uwDictionary);
    if (pDictionary == nullptr)
        return;
    if (method == UM_COLORED)
        pDictionary->SelectVariant(RZV_COLORED, uwColor, RedColor());
    else if (method == UM_RED)
        pDictionary->SelectVariant(RZV_RED, uwColor, RedColor());
    DecodeVector(puwSource, puwDestination, ulSkip, uwWidth, uwHeight, pDictionary->GetCurrentTable(),
                 [](Block p) { return p; });
}

void RZFrameHolder::UncompressVectorFrameWipeShadow(const uint16_t* puwSource, uint16_t* puwDestination,
                                                    uint32_t ulSkip, uint16_t uwWidth, uint16_t uwHeight,
                                                    uint16_t uwDictionary, float fLight, uint16_t uwKey)
{
    RZFrameDictionary* pDictionary = GetDictionary(uwDictionary);
    if (pDictionary == nullptr)
        return;
    pDictionary->SelectVariant(fLight);
    const Block shadow = Splat(pDictionary->GetShadowColor()), key = Splat(uwKey);
    DecodeVector(puwSource, puwDestination, ulSkip, uwWidth, uwHeight, pDictionary->GetCurrentTable(),
                 [=](Block p) { return Select(Equal(p, shadow), key, p); });
}

RZpackedSprite* RZFrameHolder::FrameForDecode(uint32_t ulFrame, const KWDrawViewport& viewport, const char* pszCaller)
{
    if (ulFrame >= mvectorFrames.size())
    {
        KWError(false, __FILE__, __LINE__, "%s: frame %u is not in the sprite bank", pszCaller,
                static_cast<unsigned>(ulFrame));
        return nullptr;
    }
    RZpackedSprite& frame = mvectorFrames[ulFrame];
    if (viewport.mpuwPixels == nullptr || frame.muwWidth > viewport.muwWidth || frame.muwHeight > viewport.muwHeight ||
        viewport.mulPitch < 2u * frame.muwWidth)
    {
        KWError(false, __FILE__, __LINE__, "%s: frame %u does not fit its surface", pszCaller,
                static_cast<unsigned>(ulFrame));
        return nullptr;
    }
    if (GetPackedData(ulFrame) == nullptr)
        return nullptr;
    return &frame;
}

RZFrameDictionary* RZFrameHolder::PaletteForDecode(const RZpackedSprite& frame, uint16_t uwDictionary)
{
    const uint16_t uwChosen = uwDictionary == kNoDictionary ? frame.muwDictionary : uwDictionary;
    RZFrameDictionary* pDictionary = GetDictionary(uwChosen);
    if (pDictionary == nullptr || frame.muwHighestIndex >= pDictionary->GetEntryCount())
    {
        KWError(false, __FILE__, __LINE__, "Palette %u cannot draw a frame of %ux%u", static_cast<unsigned>(uwChosen),
                static_cast<unsigned>(frame.muwWidth), static_cast<unsigned>(frame.muwHeight));
        return nullptr;
    }
    return pDictionary;
}

// A direct frame is always drawn as one: a palette asked for by the caller
// only ever replaces the palette of a paletted frame.
uint32_t RZFrameHolder::UnCompressFrame(KWDrawViewport& viewport, uint32_t ulFrame, float fLight, uint16_t uwDictionary)
{
    RZpackedSprite* pFrame = FrameForDecode(ulFrame, viewport, "UnCompressFrame");
    if (pFrame == nullptr)
        return 0;
    const uint32_t ulSkip = SkipBytes(viewport, pFrame->muwWidth);
    if (pFrame->muwDictionary == kNoDictionary)
    {
        const uint16_t uwShadow = RZSpriteEngine::ShadowColor();
        if (pFrame->mbPageable)
            AsmUncompressFrameTovelLaw(pFrame->mpuwData, viewport.mpuwPixels, ulSkip, pFrame->muwWidth,
                                       pFrame->muwHeight, kSpriteKey16, uwShadow);
        else
            AsmUncompressFrame(pFrame->mpuwData, viewport.mpuwPixels, ulSkip, pFrame->muwWidth, pFrame->muwHeight,
                               kSpriteKey16);
        if (viewport.muwBitDepth != 16)
            ConvertToFifteen(viewport.mpuwPixels, pFrame->muwWidth, pFrame->muwHeight, viewport.mulPitch, uwShadow);
        return 0;
    }
    RZFrameDictionary* pDictionary = PaletteForDecode(*pFrame, uwDictionary);
    if (pDictionary != nullptr)
        UncompressVectorFrame(pFrame->mpuwData, viewport.mpuwPixels, ulSkip, pFrame->muwWidth, pFrame->muwHeight,
                              uwDictionary == kNoDictionary ? pFrame->muwDictionary : uwDictionary, fLight);
    return 0;
}

uint32_t RZFrameHolder::UnCompressFrameColored(UnpackingMethod method, KWDrawViewport& viewport, uint32_t ulFrame,
                                               uint16_t uwDictionary, uint16_t uwColor)
{
    const RZpackedSprite* pKnown = GetFrame(ulFrame);
    if (pKnown != nullptr && pKnown->muwDictionary == kNoDictionary)
        return UnCompressFrame(viewport, ulFrame, 0.5f, uwDictionary);
    RZpackedSprite* pFrame = FrameForDecode(ulFrame, viewport, "UnCompressFrameColored");
    if (pFrame == nullptr)
        return 0;
    RZFrameDictionary* pDictionary = PaletteForDecode(*pFrame, uwDictionary);
    if (pDictionary != nullptr)
        UncompressVectorFrameColored(method, pFrame->mpuwData, viewport.mpuwPixels,
                                     SkipBytes(viewport, pFrame->muwWidth), pFrame->muwWidth, pFrame->muwHeight,
                                     uwDictionary == kNoDictionary ? pFrame->muwDictionary : uwDictionary, uwColor);
    return 0;
}

uint32_t RZFrameHolder::UnCompressFrameWipeShadow(KWDrawViewport& viewport, uint32_t ulFrame, float fLight,
                                                  uint16_t uwDictionary)
{
    RZpackedSprite* pFrame = FrameForDecode(ulFrame, viewport, "UnCompressFrameWipeShadow");
    if (pFrame == nullptr)
        return 0;
    const uint32_t ulSkip = SkipBytes(viewport, pFrame->muwWidth);
    if (pFrame->muwDictionary == kNoDictionary)
    {
        AsmUncompressFrameWipeShadow(pFrame->mpuwData, viewport.mpuwPixels, ulSkip, pFrame->muwWidth,
                                     pFrame->muwHeight, viewport.muwColorKey, kSpriteShadowMark);
        return 0;
    }
    RZFrameDictionary* pDictionary = PaletteForDecode(*pFrame, uwDictionary);
    if (pDictionary != nullptr)
        UncompressVectorFrameWipeShadow(pFrame->mpuwData, viewport.mpuwPixels, ulSkip, pFrame->muwWidth,
                                        pFrame->muwHeight,
                                        uwDictionary == kNoDictionary ? pFrame->muwDictionary : uwDictionary, fLight,
                                        viewport.muwColorKey);
    return 0;
}

uint32_t RZFrameHolder::UnCompressFrameIntoTheShadow(KWDrawViewport& viewport, uint32_t ulFrame, uint16_t uwFill,
                                                     float /*fLight*/, uint16_t /*uwDictionary*/)
{
    const RZpackedSprite* pKnown = GetFrame(ulFrame);
    if (pKnown != nullptr && pKnown->muwDictionary != kNoDictionary)
        return 0;
    RZpackedSprite* pFrame = FrameForDecode(ulFrame, viewport, "UnCompressFrameIntoTheShadow");
    if (pFrame == nullptr)
        return 0;
    const uint16_t uwKey = viewport.muwBitDepth == 16 ? kSpriteKey16 : kSpriteKey15;
    AsmUncompressFrameIntoTheShadow(pFrame->mpuwData, viewport.mpuwPixels, SkipBytes(viewport, pFrame->muwWidth),
                                    pFrame->muwWidth, pFrame->muwHeight, uwKey, RZSpriteEngine::ShadowColor(), uwFill);
    return 0;
}

namespace
{
template <typename Rule>
void ConvertRectangle(uint16_t* puwPixels, uint16_t uwWidth, uint16_t uwHeight, uint32_t ulPitch, uint16_t uwSkipColor,
                      Rule rule)
{
    for (uint32_t y = 0; y < uwHeight; ++y)
    {
        uint16_t* puwRow = puwPixels + static_cast<size_t>(y) * (ulPitch / 2u);
        for (uint32_t x = 0; x < uwWidth; ++x)
            if (puwRow[x] != uwSkipColor)
                puwRow[x] = rule(puwRow[x]);
    }
}
}  // namespace

void RZFrameHolder::ConvertToFifteen(uint16_t* puwPixels, uint16_t uwWidth, uint16_t uwHeight, uint32_t ulPitch,
                                     uint16_t uwSkipColor)
{
    ConvertRectangle(puwPixels, uwWidth, uwHeight, ulPitch, uwSkipColor,
                     [](uint16_t c) { return static_cast<uint16_t>((c & 31u) | ((c & 0xFFC0u) >> 1)); });
}

void RZFrameHolder::ConvertToSixteen(uint16_t* puwPixels, uint16_t uwWidth, uint16_t uwHeight, uint32_t ulPitch,
                                     uint16_t uwSkipColor)
{
    ConvertRectangle(puwPixels, uwWidth, uwHeight, ulPitch, uwSkipColor,
                     [](uint16_t c) { return static_cast<uint16_t>(((c * 2u) & ~31u) | (c & 31u)); });
}

uint16_t* RZFrameHolder::CreatePackedSpriteFromSurface(uint32_t ulSurface, uint32_t& ulSize, uint16_t& uwWidth,
                                                       uint16_t& uwHeight, int32_t& slLeft, int32_t& slTop)
{
    KWDrawViewport viewport;
    if (mpDrawManager == nullptr || !mpDrawManager->GetSurfaceViewport(ulSurface, viewport, 0))
        return nullptr;
    const bool bFifteen = IsFifteenScreen();
    if (bFifteen)
        ConvertToSixteen(viewport.mpuwPixels, viewport.muwWidth, viewport.muwHeight, viewport.mulPitch,
                         kSpriteShadowMark);
    const size_t rowWords = viewport.mulPitch / 2u;
    auto pixel = [&](uint32_t x, uint32_t y) { return viewport.mpuwPixels[static_cast<size_t>(y) * rowWords + x]; };
    uint32_t ulMinX = UINT32_MAX, ulMinY = UINT32_MAX, ulMaxX = 0, ulMaxY = 0;
    for (uint32_t y = 0; y < viewport.muwHeight; ++y)
        for (uint32_t x = 0; x < viewport.muwWidth; ++x)
            if (pixel(x, y) != kSpriteKey16)
            {
                ulMinX = std::min(ulMinX, x);
                ulMaxX = std::max(ulMaxX, x);
                ulMinY = std::min(ulMinY, y);
                ulMaxY = std::max(ulMaxY, y);
            }
    std::vector<uint16_t> words;
    if (ulMinX == UINT32_MAX)
    {
        // Nothing but key: one empty line of one pixel, so that the frame
        // still has a size and decodes to a single transparent pixel.
        slLeft = slTop = 0;
        uwWidth = uwHeight = 1;
        words = {0xFFFF, 0xFFFF};
    }
    else
    {
        slLeft = static_cast<int32_t>(ulMinX);
        slTop = static_cast<int32_t>(ulMinY);
        uwWidth = static_cast<uint16_t>(ulMaxX - ulMinX + 1u);
        uwHeight = static_cast<uint16_t>(ulMaxY - ulMinY + 1u);
        for (uint32_t y = ulMinY; y <= ulMaxY; ++y)
        {
            uint32_t ulFirst = UINT32_MAX, ulLast = 0;
            for (uint32_t x = ulMinX; x <= ulMaxX; ++x)
                if (pixel(x, y) != kSpriteKey16)
                {
                    ulFirst = std::min(ulFirst, x);
                    ulLast = x;
                }
            if (ulFirst == UINT32_MAX)
            {
                words.push_back(0xFFFF);
                words.push_back(0xFFFF);
                continue;
            }
            words.push_back(static_cast<uint16_t>(ulFirst - ulMinX));
            words.push_back(static_cast<uint16_t>(ulLast - ulMinX));
            for (uint32_t x = ulFirst; x <= ulLast; ++x)
                words.push_back(pixel(x, y));
        }
    }
    ulSize = static_cast<uint32_t>(words.size() * 2u);
    uint16_t* puwData = new uint16_t[words.size()];
    std::copy(words.begin(), words.end(), puwData);
    if (bFifteen)
        ConvertToFifteen(viewport.mpuwPixels, viewport.muwWidth, viewport.muwHeight, viewport.mulPitch,
                         kSpriteShadowMark);
    mpDrawManager->ReleaseSurfaceViewport(viewport);
    return puwData;
}
