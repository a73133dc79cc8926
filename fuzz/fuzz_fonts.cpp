// The font description files, bitmap or TrueType: the first byte chooses
// which, the rest is the file. A bitmap font read whole is then measured.
#include "FuzzSupport.h"
#include "KWFont.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t size)
{
    tw_fuzz::Initialize();
    if (size < 1)
        return 0;
    const bool bNative = (pData[0] & 1) != 0;
    tw_fuzz::RunOnStream(pData + 1, size - 1, [&](KWFile& file) {
        if (bNative)
        {
            KWNativeFont font;
            if (!font.LoadFromStream(file))
                return;
            int32_t slFirst = 0;
            int32_t slLast = 0;
            font.GetWidth(L"A b\x00e9\x20ac", slFirst, slLast);
            for (const auto& entry : font.GetCharactersInfo())
                font.GetCharacterWidth(entry.first);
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
