// Pieces shared by the interface benchmarks: a picture store answering
// from a list of surfaces, and a bitmap font of the printable ASCII
// characters built in memory.
#pragma once

#include <map>
#include <memory>
#include <vector>

#include "KWFont.h"
#include "KWPicture.h"
#include "KWPictureSixteen.h"
#include "KWUIRenderer.h"

class BenchWidgetResources : public KWWidgetResources
{
public:
    explicit BenchWidgetResources(const KWGeoVector2D& size) : mSize(size) {}
    bool GetSurfaceForResource(int32_t, uint32_t ulIndex, uint32_t& ulSurface) override
    {
        ulSurface = ulIndex < mvSurfaces.size() ? mvSurfaces[ulIndex] : 0;
        return ulIndex < mvSurfaces.size();
    }
    bool GetDimension(int32_t, KWGeoVector2D& size) override
    {
        size = mSize;
        return true;
    }
    void DismissResource(int32_t) override {}
    bool AddReference(int32_t) override { return true; }

    std::vector<uint32_t> mvSurfaces;
    KWGeoVector2D mSize;
};

// Glyphs 6 pixels wide and 7 apart, 12 high; white, with a varying alpha.
inline std::unique_ptr<KWNativeFont> MakeBenchFont()
{
    FONT_HEADER header;
    header.mulHeight = 12;
    NATIVE_FONT_HEADER native;
    native.mulBaseLine = 10;
    SPACING_FONT_HEADER spacing;
    std::map<wchar_t, CharacterInfo> characters;
    for (wchar_t c = 32; c < 127; ++c)
        characters[c] = CharacterInfo{static_cast<uint32_t>(c - 32) * 7u, 6u, 0, 1};
    native.mulCount = static_cast<uint32_t>(characters.size());
    KWPicture glyphs(95 * 7, 12, KWPP_RGB565), alpha(95 * 7, 12, KWPP_RGB565);
    uint16_t* puwGlyphs = reinterpret_cast<uint16_t*>(glyphs.GetDataPointer());
    uint16_t* puwAlpha = reinterpret_cast<uint16_t*>(alpha.GetDataPointer());
    for (uint32_t i = 0; i < 95u * 7u * 12u; ++i)
    {
        puwGlyphs[i] = 0xFFFF;
        puwAlpha[i] = static_cast<uint16_t>((i * 7) % 32);
    }
    KWPictureSixteen g, a;
    g.Clone(glyphs);
    a.Clone(alpha);
    return std::make_unique<KWNativeFont>(header, native, spacing, characters, g, a);
}
