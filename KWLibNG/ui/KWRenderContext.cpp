/*
 * Keeps font glyph pictures as draw-manager surfaces and blits single glyphs from them to a target
 * surface. LoadGlyphs copies a glyph picture and its alpha picture into surfaces and returns a
 * handle, which BlitGlyph and UnloadGlyphs look up in the map. A pair either keeps its alpha
 * surface or has the alpha burnt into the glyphs as a colour key, and a zero alpha id records the
 * second case. Surfaces are deleted only while the draw manager seen at construction is still the
 * current one.
 */
#include "KWRenderContext.h"

#include <algorithm>

#include "KWDrawManager.h"
#include "KWDrawViewport.h"
#include "KWPictureSixteen.h"

// The global draw manager is captured here, so it must exist before the context does; otherwise
// LoadGlyphs returns 0 and BlitGlyph false.
KWNativeRenderContext::KWNativeRenderContext(uint32_t ulSurface)
    : mpDrawManager(KWDrawManager::mpDrawManager), mulSurface(ulSurface)
{
}

KWNativeRenderContext::~KWNativeRenderContext()
{
    // The surfaces go with the manager when it was closed first.
    if (mpDrawManager == KWDrawManager::mpDrawManager && mpDrawManager != nullptr)
        for (const auto& entry : mmapGlyphs)
            DeleteSurfaces(entry.second);
    mmapGlyphs.clear();
}

// An id of 0 means no surface was made, so half-built pairs can be passed too. The caller must
// have checked the manager.
void KWNativeRenderContext::DeleteSurfaces(const GLYPHS& glyphs)
{
    if (glyphs.mulGlyphs != 0)
        mpDrawManager->DeleteSurface(glyphs.mulGlyphs);
    if (glyphs.mulAlpha != 0)
        mpDrawManager->DeleteSurface(glyphs.mulAlpha);
}

// Returns 0 for an empty picture or any failure, translating the all-ones id that CreateSurface is
// checked for.
uint32_t KWNativeRenderContext::CopyIntoSurface(const KWPictureSixteen& picture)
{
    if (picture.GetWidth() == 0 || picture.GetHeight() == 0)
        return 0;
    const uint32_t ulID = mpDrawManager->CreateSurface(picture.GetWidth(), picture.GetHeight(), 0, false);
    if (ulID == 0xFFFFFFFFu)
        return 0;
    // The copy is converted to the surface's format, the font keeps its own.
    KWPictureSixteen copy(picture);
    if (!copy.SaveToSurface(mpDrawManager, ulID))
    {
        mpDrawManager->DeleteSurface(ulID);
        return 0;
    }
    return ulID;
}

uint32_t KWNativeRenderContext::LoadGlyphs(const KWPictureSixteen& glyphs, const KWPictureSixteen& alpha,
                                           bool bWithoutAlpha)
{
    if (mpDrawManager == nullptr)
        return 0;
    GLYPHS entry;
    entry.mulGlyphs = CopyIntoSurface(glyphs);
    entry.mulAlpha = CopyIntoSurface(alpha);
    // The alpha picture is required even without alpha blending, because it supplies the mask for
    // the colour key.
    if (entry.mulGlyphs == 0 || entry.mulAlpha == 0)
    {
        DeleteSurfaces(entry);
        return 0;
    }
    if (bWithoutAlpha)
    {
        // The alpha surface must outlive this call, which reads it; it can go only afterwards.
        PrepareForNoAlpha(entry, entry.mulAlpha);
        mpDrawManager->DeleteSurface(entry.mulAlpha);
        entry.mulAlpha = 0;
    }
    // Counting up before use keeps 0 free to mean failure, and unloading does not release a handle
    // for reuse.
    mmapGlyphs[++mulLastHandle] = entry;
    return mulLastHandle;
}

// Paints the glyph pixels whose alpha is 0 in pure green and makes green the transparent colour.
// Any other alpha value leaves the pixel as it is, so soft edges become fully opaque.
void KWNativeRenderContext::PrepareForNoAlpha(const GLYPHS& glyphs, uint32_t ulAlpha)
{
    const SDL_Surface* pSurface = mpDrawManager->GetSurface(glyphs.mulGlyphs);
    // The green mask tells 15-bit from 16-bit pixels: full green is 0x03E0 in the first and 0x07E0
    // in the second.
    const uint16_t uwGreen =
        pSurface->format->Gmask == 0x03E0 ? MakeRGB15(0, 255, 0) : MakeRGB16(0, 255, 0);
    KWDrawViewport glyph, mask;
    if (!mpDrawManager->GetSurfaceViewport(glyphs.mulGlyphs, glyph, 0))
        return;
    if (mpDrawManager->GetSurfaceViewport(ulAlpha, mask, 0))
    {
        const uint32_t ulWidth = std::min<uint32_t>(glyph.muwWidth, mask.muwWidth);
        const uint32_t ulHeight = std::min<uint32_t>(glyph.muwHeight, mask.muwHeight);
        for (uint32_t y = 0; y < ulHeight; ++y)
        {
            // The pitch counts bytes, so rows are stepped on a byte pointer before returning to
            // 16-bit pixels.
            uint16_t* puwGlyph = reinterpret_cast<uint16_t*>(reinterpret_cast<uint8_t*>(glyph.mpuwPixels) + y * glyph.mulPitch);
            const uint16_t* puwMask =
                reinterpret_cast<const uint16_t*>(reinterpret_cast<const uint8_t*>(mask.mpuwPixels) + y * mask.mulPitch);
            for (uint32_t x = 0; x < ulWidth; ++x)
                if (puwMask[x] == 0)
                    puwGlyph[x] = uwGreen;
        }
        mpDrawManager->ReleaseSurfaceViewport(mask);
    }
    mpDrawManager->ReleaseSurfaceViewport(glyph);
    mpDrawManager->SetColorKeyingForSurface(glyphs.mulGlyphs, uwGreen);
}

// The entry is dropped even if the draw manager has changed; only the surface deletion is skipped
// then.
bool KWNativeRenderContext::UnloadGlyphs(uint32_t ulHandle)
{
    auto it = mmapGlyphs.find(ulHandle);
    if (it == mmapGlyphs.end())
        return false;
    if (mpDrawManager == KWDrawManager::mpDrawManager && mpDrawManager != nullptr)
        DeleteSurfaces(it->second);
    mmapGlyphs.erase(it);
    return true;
}

bool KWNativeRenderContext::BlitGlyph(uint32_t ulHandle, const KWGeoBoundingBox2D& source,
                                      const KWGeoBoundingBox2D& destination)
{
    if (mpDrawManager == nullptr)
        return false;
    // A glyph off the screen counts as drawn. This comes before the handle lookup, so even an
    // unknown handle gives true there.
    if (!mpDrawManager->IsOnScreen(destination))
        return true;
    auto it = mmapGlyphs.find(ulHandle);
    if (it == mmapGlyphs.end())
        return false;
    // Clipping works on copies, which leaves the caller's boxes unchanged.
    KWGeoBoundingBox2D sourceBox(source), destinationBox(destination);
    mpDrawManager->ClipForBlit(destinationBox, sourceBox);
    if (it->second.mulAlpha != 0)
        return mpDrawManager->BlitAlpha(it->second.mulGlyphs, &sourceBox, mulSurface, &destinationBox,
                                        it->second.mulAlpha, KWDF_COLORKEY);
    return mpDrawManager->Blit(it->second.mulGlyphs, &sourceBox, mulSurface, &destinationBox, KWDF_COLORKEY);
}
