// Where fonts draw: the glyph pictures of attached bitmap fonts held as
// draw-manager surfaces, and the surface that text goes to.
#pragma once

#include <cstdint>
#include <map>

#include "KWGeoBoundingBox2D.h"

class KWDrawManager;
class KWPictureSixteen;

class KWRenderContext
{
public:
    virtual ~KWRenderContext() {}
    virtual bool BlitGlyph(uint32_t ulHandle, const KWGeoBoundingBox2D& source, const KWGeoBoundingBox2D& destination) = 0;
    // A handle for the pair (0 when the surfaces could not be made).
    virtual uint32_t LoadGlyphs(const KWPictureSixteen& glyphs, const KWPictureSixteen& alpha, bool bWithoutAlpha) = 0;
    virtual bool UnloadGlyphs(uint32_t ulHandle) = 0;
};

class KWNativeRenderContext : public KWRenderContext
{
public:
    // The surface id: 0 the screen, all ones none yet.
    explicit KWNativeRenderContext(uint32_t ulSurface);
    ~KWNativeRenderContext() override;
    KWNativeRenderContext(const KWNativeRenderContext&) = delete;
    KWNativeRenderContext& operator=(const KWNativeRenderContext&) = delete;

    bool BlitGlyph(uint32_t ulHandle, const KWGeoBoundingBox2D& source, const KWGeoBoundingBox2D& destination) override;
    uint32_t LoadGlyphs(const KWPictureSixteen& glyphs, const KWPictureSixteen& alpha, bool bWithoutAlpha) override;
    bool UnloadGlyphs(uint32_t ulHandle) override;

    void SetSurface(uint32_t ulSurface) { mulSurface = ulSurface; }
    uint32_t GetSurface() const { return mulSurface; }
    KWDrawManager* GetDrawManager() const { return mpDrawManager; }

    static uint16_t MakeRGB15(uint8_t ubRed, uint8_t ubGreen, uint8_t ubBlue)
    {
        return static_cast<uint16_t>(((ubRed * 128) & 0x7C00) | ((ubGreen * 4) & 0x3E0) | (ubBlue / 8));
    }
    static uint16_t MakeRGB16(uint8_t ubRed, uint8_t ubGreen, uint8_t ubBlue)
    {
        return static_cast<uint16_t>(((ubRed * 256) & 0xF800) | ((ubGreen * 8) & 0x7E0) | (ubBlue / 8));
    }

    struct GLYPHS
    {
        uint32_t mulGlyphs = 0;
        uint32_t mulAlpha = 0;  // 0 when keyed without alpha
    };
    const std::map<uint32_t, GLYPHS>& GetGlyphs() const { return mmapGlyphs; }

private:
    uint32_t CopyIntoSurface(const KWPictureSixteen& picture);
    void PrepareForNoAlpha(const GLYPHS& glyphs, uint32_t ulAlpha);
    void DeleteSurfaces(const GLYPHS& glyphs);

    KWDrawManager* mpDrawManager = nullptr;
    uint32_t mulSurface = 0xFFFFFFFFu;
    std::map<uint32_t, GLYPHS> mmapGlyphs;
    uint32_t mulLastHandle = 0;
};
