// The font description files, bitmap or TrueType: the first byte chooses
// which, the rest is the file. A bitmap font, read whole or refused, is then
// measured, attached to a render context (which makes glyph surfaces of its
// pictures' size) and drawn, as the interface does with either.
#include "FuzzSupport.h"
#include "KWDrawManager.h"
#include "KWFont.h"
#include "KWRenderContext.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t size)
{
    tw_fuzz::Initialize();
    static KWDrawManager* pDraw = [] {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        KWDrawManager* p = new KWDrawManager(false);
        if (!p->OpenScreen(160, 120, 0))
            std::abort();
        return p;
    }();
    (void)pDraw;
    if (size < 1)
        return 0;
    const bool bNative = (pData[0] & 1) != 0;
    tw_fuzz::RunOnStream(pData + 1, size - 1, [&](KWFile& file) {
        if (bNative)
        {
            KWNativeFont font;
            const bool bValid = font.LoadFromStream(file);
            // A refused picture leaves nothing to make surfaces of.
            if (!bValid && (font.GetPicture(0).GetWidth() != 0 || font.GetPicture(1).GetWidth() != 0))
                __builtin_trap();
            int32_t slFirst = 0;
            int32_t slLast = 0;
            font.GetWidth(L"A b\x00e9\x20ac", slFirst, slLast);
            for (const auto& entry : font.GetCharactersInfo())
                font.GetCharacterWidth(entry.first);
            KWNativeRenderContext context(0);
            font.AttachToRenderContext(&context, pData[0] & 2 ? 1 : 0);
            KWGeoPoint2D pen(-3.0f, 2.0f);
            font.Render(L"Ab \x00e9", pen, KWGeoBoundingBox2D(0, 0, 160, 120), false);
            font.DetachFromRenderContext();
        }
        else
        {
            // The TrueType file it names is not opened: the name is the input's.
            KWTrueTypeFont font;
            font.LoadFromStream(file);
        }
    });
    return 0;
}
