/*
 * Holds one palette table of 16-bit colours and makes altered copies of it: 32 brightness steps
 * after a load, one tint and one red. InitializeEntriesFromFile or Copy must supply the loaded
 * table first; the SelectVariant overloads then build a missing variant from it, cache it and
 * point mpuwCurrent at it, which is the table Dump prints. Variants derive from the loaded table
 * and not from each other. One light entry is the loaded table itself, so the code that frees
 * tables has to treat it apart.
 */
#include "RZFrameDictionary.h"

#include "KWFile.h"

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace
{
// Converts one table from 5-6-5 to 5-5-5; the green low bit is dropped.
void ToFifteen(uint16_t* puwTable, size_t count)
{
    // Red and the top five green bits move down one place while blue stays: 0xFFFF becomes 0x7FFF.
    // The key 0x07C0 becomes 0x03E0, which is kSpriteKey15, and the shadow mark 31 is unchanged,
    // so both markers survive the conversion.
    for (size_t i = 0; i < count; ++i)
        puwTable[i] = static_cast<uint16_t>((puwTable[i] & 31u) | ((puwTable[i] & 0xFFC0u) >> 1));
}
}  // namespace

RZFrameDictionary::~RZFrameDictionary()
{
    Release();
}

RZFrameDictionary::RZFrameDictionary(const RZFrameDictionary& other)
{
    Copy(other);
}

RZFrameDictionary& RZFrameDictionary::operator=(const RZFrameDictionary& other)
{
    // Copy begins by releasing this object's tables, so assigning a dictionary to itself would
    // destroy the source before it is read.
    if (this != &other)
        Copy(other);
    return *this;
}

void RZFrameDictionary::Release()
{
    // Each distinct table once: the loaded one is also a light variant and
    // the current table is always one of the others.
    for (uint16_t*& p : mvectorLight)
    {
        if (p != mpuwLoaded)
            delete[] p;
        p = nullptr;
    }
    mvectorLight.clear();
    delete[] mpuwLoaded;
    delete[] mpuwColored;
    delete[] mpuwRed;
    mpuwLoaded = mpuwColored = mpuwRed = mpuwCurrent = nullptr;
}

void RZFrameDictionary::Copy(const RZFrameDictionary& other)
{
    Release();
    muwCount = other.muwCount;
    mulCRC = other.mulCRC;
    muwShadowColor = other.muwShadowColor;
    mbShadowApplied = other.mbShadowApplied;
    mbFifteen = other.mbFifteen;
    muwColoredColor = 0;
    const uint16_t* puwSource = other.GetLoadedTable();
    // NewTable sizes its array from muwCount, so the count has to be set before this. Light, tint
    // and red tables are not copied; they are rebuilt when selected.
    mpuwLoaded = NewTable();
    if (puwSource != nullptr)
        std::memcpy(mpuwLoaded, puwSource, static_cast<size_t>(muwCount) * 8u);
    mpuwCurrent = mpuwLoaded;
    muwVariantCount = 0;
    SetNumberOfVariant(other.muwVariantCount);
}

const uint16_t* RZFrameDictionary::GetLoadedTable() const
{
    return mpuwLoaded;
}

bool RZFrameDictionary::InitializeEntriesFromFile(uint16_t uwCount, KWFile& file, bool bFifteen)
{
    Release();
    muwCount = 0;
    const size_t bytes = static_cast<size_t>(uwCount) * 8u;
    if (file.GetPosition() > file.GetSize() || file.GetSize() - file.GetPosition() < bytes)
        return false;
    muwCount = uwCount;
    mpuwLoaded = NewTable();
    if (file.Serialize(mpuwLoaded, static_cast<int32_t>(bytes)) != 0)
    {
        Release();
        muwCount = 0;
        return false;
    }
    // The checksum covers the bytes as read, before the key replacement and the 5-5-5 conversion
    // below, so it does not depend on the screen format. RZFrameHolder::AddDictionary uses it to
    // find duplicates.
    mulCRC = static_cast<uint32_t>(::crc32(0L, reinterpret_cast<const Bytef*>(mpuwLoaded), static_cast<uInt>(bytes)));
    const size_t colours = static_cast<size_t>(muwCount) * 4u;
    // The bank's green 0x07E0 is not the key: pictures widened from 5-5-5 give 0x07C0.
    std::replace(mpuwLoaded, mpuwLoaded + colours, static_cast<uint16_t>(0x07E0), kSpriteKey16);
    if (bFifteen && !mbFifteen)
    {
        ToFifteen(mpuwLoaded, colours);
        mbFifteen = true;
    }
    mpuwCurrent = mpuwLoaded;
    SetNumberOfVariant(32);
    return true;
}

void RZFrameDictionary::SetNumberOfVariant(uint16_t uwCount)
{
    for (uint16_t*& p : mvectorLight)
        if (p != mpuwLoaded)
            delete[] p;
    // The loaded table goes in the middle: with 32 variants it is entry 33 / 2 = 16, whose light
    // is 16 / 32 = 0.5, for which CreateLightVariant's factor is exactly 1. The other entries stay
    // null until SelectVariant asks for them.
    mvectorLight.assign(uwCount, nullptr);
    muwVariantCount = uwCount;
    if (uwCount > 0)
        mvectorLight[(uwCount + 1u) / 2u] = mpuwLoaded;
    // A count of 1 puts the middle entry past the end: keep it reachable.
    if (uwCount == 1)
        mvectorLight[0] = mpuwLoaded;
    // The current table may have been one of the variants just freed.
    mpuwCurrent = mpuwLoaded;
}

void RZFrameDictionary::SelectVariant(float fLight)
{
    if (muwVariantCount == 0 || mpuwLoaded == nullptr)
        return;
    const float fCount = static_cast<float>(muwVariantCount);
    float fIndex = std::min(fCount * fLight, fCount - 1.0f);
    // A light below 0 (or not a number) takes the darkest variant.
    if (!(fIndex >= 0.0f))
        fIndex = 0.0f;
    const uint16_t uwIndex = static_cast<uint16_t>(fIndex);
    if (mvectorLight[uwIndex] == nullptr)
        mvectorLight[uwIndex] = CreateLightVariant(static_cast<float>(uwIndex) / fCount);
    mpuwCurrent = mvectorLight[uwIndex];
}

void RZFrameDictionary::SelectVariant(RZvariant kind, uint16_t uwColor, uint16_t uwRedColor)
{
    if (mpuwLoaded == nullptr)
        return;
    if (kind == RZV_COLORED)
    {
        if (mpuwColored == nullptr || muwColoredColor != uwColor)
            mpuwColored = CreateColoredVariant(uwColor);
        mpuwCurrent = mpuwColored;
    }
    else if (kind == RZV_RED)
    {
        if (mpuwRed == nullptr)
        {
            // CreateColoredVariant keeps one tinted table; the red one is kept apart.
            uint16_t* puwKeep = mpuwColored;
            const uint16_t uwKeepColor = muwColoredColor;
            // Cleared first, because CreateColoredVariant deletes whatever mpuwColored points to
            // and would destroy the kept tint.
            mpuwColored = nullptr;
            mpuwRed = CreateColoredVariant(uwRedColor);
            mpuwColored = puwKeep;
            muwColoredColor = uwKeepColor;
        }
        mpuwCurrent = mpuwRed;
    }
}

template <typename Rule>
uint16_t* RZFrameDictionary::MapLoadedTable(Rule rule) const
{
    const uint16_t uwKey = GetKey();
    const size_t colours = static_cast<size_t>(muwCount) * 4u;
    uint16_t* puwTable = NewTable();
    for (size_t i = 0; i < colours; ++i)
    {
        const uint16_t c = mpuwLoaded[i];
        puwTable[i] = (c == uwKey || c == muwShadowColor) ? c : rule(c);
    }
    return puwTable;
}

uint16_t* RZFrameDictionary::CreateLightVariant(float f) const
{
    // f = 0.75 gives a factor of 2; f = 0 gives -1, raised to 0.3, so the darkest variant is dim
    // rather than black; f = 31/32 gives 2.875, lowered to 2.5.
    const float k = std::clamp(4.0f * f - 1.0f, 0.3f, 2.5f);
    const uint32_t ulGreenMax = mbFifteen ? 31u : 63u;
    const bool bFifteen = mbFifteen;
    return MapLoadedTable([=](uint16_t c) {
        const uint32_t r = bFifteen ? (c >> 10) & 31u : (c >> 11) & 31u;
        // The lowest green bit is masked off here and again in g2, which leaves green even in both
        // formats.
        const uint32_t g = bFifteen ? (c & 0x03C0u) >> 5 : (c & 0x07C0u) >> 5;
        const uint32_t b = c & 31u;
        const uint32_t r2 = std::min(31u, static_cast<uint32_t>(static_cast<float>(r) * k));
        const uint32_t g2 = std::min(ulGreenMax, static_cast<uint32_t>(static_cast<float>(g) * k)) & ~1u;
        const uint32_t b2 = std::min(31u, static_cast<uint32_t>(static_cast<float>(b) * k));
        return static_cast<uint16_t>(bFifteen ? (r2 << 10) | (g2 << 5) | b2 : (r2 << 11) | (g2 << 5) | b2);
    });
}

uint16_t* RZFrameDictionary::CreateColoredVariant(uint16_t uwColor)
{
    // The old tint is about to be deleted, so the current pointer must leave it first.
    if (mpuwCurrent == mpuwColored)
        mpuwCurrent = mpuwLoaded;
    delete[] mpuwColored;
    mpuwColored = nullptr;
    const uint32_t cr = mbFifteen ? (uwColor >> 10) & 31u : (uwColor >> 11) & 31u;
    const uint32_t cg = mbFifteen ? (uwColor >> 5) & 31u : (uwColor >> 5) & 0x3Eu;
    const uint32_t cb = uwColor & 31u;
    const uint32_t ulGreenMask = mbFifteen ? 0x03C0u : 0x07C0u;
    const bool bFifteen = mbFifteen;
    uint16_t* puwTable = MapLoadedTable([=](uint16_t c) {
        const uint32_t r = bFifteen ? (c >> 10) & 31u : (c >> 11) & 31u;
        const uint32_t g5 = bFifteen ? (c & 0x03C0u) >> 5 : (c & 0x07C0u) >> 6;
        const uint32_t b = c & 31u;
        // L is the mean of the three channels, 0 to 31, and each tint channel scales it. White
        // 0xFFFF under the tint 0xF800 has L = 31 and red 31 * 31 >> 5 = 30, giving 0xF000.
        const uint32_t L = (b + r + g5) / 3u;
        const uint32_t r2 = (L * cr) >> 5;
        const uint32_t b2 = (L * cb) >> 5;
        // The product already has green five places up, so a mask replaces shifting down and back
        // up.
        const uint32_t g2 = (L * cg) & ulGreenMask;
        return static_cast<uint16_t>((bFifteen ? r2 << 10 : r2 << 11) | g2 | b2);
    });
    mpuwColored = puwTable;
    muwColoredColor = uwColor;
    return puwTable;
}

void RZFrameDictionary::ApplyTovelLaw(uint16_t uwShadow)
{
    if (muwShadowColor != uwShadow && mpuwLoaded != nullptr)
    {
        // Every table, not only the current one: variants made before and
        // after must agree on which colour is the shadow.
        std::vector<uint16_t*> tables = {mpuwLoaded, mpuwColored, mpuwRed};
        for (uint16_t* p : mvectorLight)
            if (p != mpuwLoaded)
                tables.push_back(p);
        const size_t colours = static_cast<size_t>(muwCount) * 4u;
        for (uint16_t* puwTable : tables)
        {
            if (puwTable == nullptr)
                continue;
            for (size_t i = 0; i < colours; ++i)
                puwTable[i] = RZRekeyShadow(puwTable[i], muwShadowColor, uwShadow);
        }
        // Updated after the loop, since the tables are searched for the old colour; variants made
        // later leave the new one untouched.
        muwShadowColor = uwShadow;
    }
    mbShadowApplied = true;
}

bool RZFrameDictionary::Dump(KWFile& file) const
{
    const char szHeader[] = "Default dictionary\n";
    if (file.Serialize(szHeader, static_cast<int32_t>(sizeof(szHeader) - 1)) != 0)
        return false;
    const size_t colours = static_cast<size_t>(muwCount) * 4u;
    for (size_t start = 0; start < muwCount; start += 16)
    {
        std::string strLine;
        for (size_t i = start; i < start + 16 && i < colours; ++i)
        {
            char szValue[8];
            std::snprintf(szValue, sizeof(szValue), "%04x ", mpuwCurrent[i]);
            strLine += szValue;
        }
        strLine += "\n";
        if (file.Serialize(strLine.data(), static_cast<int32_t>(strLine.size())) != 0)
            return false;
    }
    return true;
}
