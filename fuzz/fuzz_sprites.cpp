// The sprite bank with its index, and the sprite scripts: the first byte
// chooses which. For the bank the next two bytes give the index's length,
// the index follows and the rest is the bank; every frame is then decoded
// each way. For a script the second byte chooses the profile asked for.
#include "FuzzSupport.h"
#include "KWDrawViewport.h"
#include "RZFrameHolder.h"
#include "RZGlobalOptions.h"
#include "RZSpriteEngine.h"
#include "RZSpriteScriptor.h"
#include "Toolbox.h"

#include <algorithm>
#include <vector>

namespace
{
class ShadowEngine : public RZSpriteEngine
{
public:
    uint16_t GetShadowColor() const override { return 0x2965; }
};

void Bank(const uint8_t* pData, size_t size)
{
    if (size < 2)
        return;
    const size_t index = std::min<size_t>(pData[0] | (pData[1] << 8), size - 2);
    tw_fuzz::WriteInput("Data/Vintrane.dic", pData + 2, index);
    tw_fuzz::WriteInput("Data/Vintrane.bks", pData + 2 + index, size - 2 - index);
    ShadowEngine engine;
    RZSpriteEngine::mpEngine = &engine;
    tw_fuzz::Run([&] {
        RZFrameHolder holder;
        if (!holder.InitializeSpriteBank())
            return;
        holder.ApplyTovelLaw();
        // A viewport of odd pitch with room around what the frames need.
        std::vector<uint16_t> words(83u * 12u / 2u + 1u);
        KWDrawViewport viewport;
        viewport.muwWidth = 40;
        viewport.muwHeight = 12;
        viewport.mulPitch = 83;
        viewport.muwBitDepth = 16;
        viewport.muwColorKey = 0x07C0;
        viewport.mpuwPixels = words.data();
        viewport.mbLocked = true;
        for (uint32_t f = 0; f < std::min<uint32_t>(holder.GetNumberOfFrames(), 64); ++f)
        {
            holder.GetSpriteWidth(f);
            holder.UnCompressFrame(viewport, f, 0.5f, kNoDictionary);
            holder.UnCompressFrameColored(UM_COLORED, viewport, f, kNoDictionary, 0x1234);
            holder.UnCompressFrameColored(UM_RED, viewport, f, kNoDictionary, 0);
            holder.UnCompressFrameWipeShadow(viewport, f, 1.0f, kNoDictionary);
            holder.UnCompressFrameIntoTheShadow(viewport, f, 0x4444, 0.25f, kNoDictionary);
            if (f % 3 == 0)
                holder.DropPagedFrame(f);
        }
        holder.GoToNewMission();
    });
    RZSpriteEngine::mpEngine = nullptr;
}

void Script(const uint8_t* pData, size_t size)
{
    if (size < 1)
        return;
    static const std::string strPath = [] {
        gGlobalOptions.mstrCharactersFolder = "Chars";
        ::mkdir("Chars", 0777);
        return Toolbox::CreateCrypticName("Chars/M.qds");
    }();
    tw_fuzz::WriteInput(strPath, pData + 1, size - 1);
    tw_fuzz::Run([&] {
        RZSpriteScriptor scriptor;
        const RZSpriteInfo info = scriptor.LoadSpriteScript(RZFK_CHARACTER, "M", (pData[0] & 1) ? "b" : "a");
        if (info.mpRows == nullptr || info.mpuwFirstRows == nullptr)
            return;
        for (uint16_t c = 0; c < kSpriteAnimationCodes; ++c)
            if (info.mpuwFirstRows[c] != kNoRow && info.mpuwFirstRows[c] >= info.mpRows->size())
                __builtin_trap();
    });
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t size)
{
    tw_fuzz::Initialize();
    if (size < 1)
        return 0;
    if ((pData[0] & 1) != 0)
        Bank(pData + 1, size - 1);
    else
        Script(pData + 1, size - 1);
    return 0;
}
