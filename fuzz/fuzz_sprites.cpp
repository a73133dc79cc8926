// The sprite bank with its index, the sprite scripts and the saved debris:
// the first byte chooses which. For the bank the next two bytes give the
// index's length, the index follows and the rest is the bank; every frame is
// then decoded each way. For a script the second byte chooses the profile
// asked for. For the debris, pairs of bytes (kind, creation form) up to a
// 0xFF make titbits, which are saved; the rest patches the saved section at
// (u16 offset, byte) places, and the patched section is read back, ticked
// and saved again.
#include "FuzzSupport.h"
#include "KWDrawViewport.h"
#include "RZTitbits.h"
#include "RZFrameHolder.h"
#include "RZGlobalOptions.h"
#include "RZSpriteEngine.h"
#include "RZSpriteScriptor.h"
#include "Toolbox.h"
#include "TwBytes.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace
{
using tw_test::Put16;
using tw_test::Put32;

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
// The particle scripts, each profile with the rows every kind plays: blood
// and cartridge cases in sixteen directions, the flight, landing, grenade
// rows in one. Every frame is bank frame 0.
void WriteParticleScripts()
{
    gGlobalOptions.mstrCharactersFolder = "Chars";
    ::mkdir("Chars", 0777);
    std::vector<uint16_t> codes;
    for (uint16_t uwCode : {500, 501, 531})
        codes.insert(codes.end(), 16, uwCode);
    for (uint16_t uwCode : {510, 511, 512, 513, 515, 516, 517, 518, 535})
        codes.push_back(uwCode);
    auto script = [&](std::initializer_list<const char*> profiles) {
        std::string s;
        Put32(s, 5);
        Put16(s, static_cast<uint32_t>(profiles.size()));
        for (const char* psz : profiles)
        {
            std::string strName(psz);
            strName.resize(32, '\0');
            s += strName;
            Put16(s, static_cast<uint32_t>(codes.size()));
            Put16(s, 4);
            Put16(s, 4);
            Put32(s, 2);
            Put32(s, 2);
            for (uint16_t uwCode : codes)
            {
                Put16(s, 2);  // frames
                Put16(s, 0);
                Put32(s, 0);
                Put32(s, 0);
                Put16(s, uwCode);
                for (int i = 0; i < 2; ++i)
                {
                    Put32(s, 0);
                    Put16(s, static_cast<uint32_t>(i));  // wait
                    Put16(s, 0);
                    Put16(s, 0);
                    Put16(s, 0);
                    Put16(s, i == 0 ? 7u : 0u);  // sound
                }
            }
        }
        return s;
    };
    const std::pair<const char*, std::string> files[] = {
        {"Chars/Eclats d'objets.qds",
         script({"splinter cement", "splinter ceramic", "splinter feather", "splinter glass", "splinter leaf",
                 "splinter newspaper", "splinter confetti", "splinter window", "splinter wood", "splinter grenade"})},
        {"Chars/Sang Rouge.qds", script({"blood_red"})},
        {"Chars/Grenade.qds", script({"grenade"})},
        {"Chars/Bullet.qds", script({"Bullet"})},
    };
    for (const auto& file : files)
    {
        const std::string strPath = Toolbox::CreateCrypticName(file.first);
        tw_fuzz::WriteInput(strPath, reinterpret_cast<const uint8_t*>(file.second.data()), file.second.size());
    }
}

bool SaveTitbits(RZTitbits& titbits, const char* pszName)
{
    KWFile file;
    if (file.Open(pszName, KWFile::kModeWrite) != 0)
        return false;
    return titbits.Serialize(file);
}

void Titbits(const uint8_t* pData, size_t size)
{
    static const bool bWritten = [] {
        WriteParticleScripts();
        return true;
    }();
    (void)bWritten;
    ShadowEngine engine;
    RZSpriteEngine::mpEngine = &engine;
    // The scripts' cache lives for one input, as a mission's does.
    RZSpriteScriptor scriptor;
    tw_fuzz::Run([&] {
        RZTitbits titbits;
        size_t i = 0;
        for (; i + 1 < size && pData[i] != 0xFF; i += 2)
        {
            const typeTitbit eKind = pData[i] % 24;
            const KWGeoPoint3D point(pData[i + 1], 40.0f, static_cast<float>(pData[i + 1] % 7));
            auto* pTitbit = new RZTitbitElement();
            bool bTaken = false;
            switch (pData[i + 1] % 5)
            {
                case 0: bTaken = pTitbit->Create(eKind, nullptr); break;
                case 1: bTaken = pTitbit->Create(eKind, point, nullptr); break;
                case 2: bTaken = pTitbit->Create(eKind, point, KWGeoVector3D(1.0f, -2.0f, 3.0f), nullptr); break;
                case 3: bTaken = pTitbit->Create(eKind, point, static_cast<int32_t>(pData[i]) - 128, nullptr); break;
                default: bTaken = pTitbit->Create(eKind, static_cast<int32_t>(pData[i + 1]) - 100, nullptr); break;
            }
            if (!bTaken)
                delete pTitbit;
        }
        titbits.Hourglass();
        if (!SaveTitbits(titbits, "titbits.sav"))
            return;
        std::FILE* pFile = std::fopen("titbits.sav", "rb");
        if (pFile == nullptr)
            return;
        std::string strSaved;
        for (int c = std::fgetc(pFile); c != EOF; c = std::fgetc(pFile))
            strSaved.push_back(static_cast<char>(c));
        std::fclose(pFile);
        for (++i; i + 2 < size && !strSaved.empty(); i += 3)
            strSaved[(pData[i] | (pData[i + 1] << 8)) % strSaved.size()] = static_cast<char>(pData[i + 2]);
        // A trailing odd byte cuts the section at its value's share of the length.
        if (i + 1 == size && !strSaved.empty())
            strSaved.resize(strSaved.size() * pData[i] / 256u);
        tw_fuzz::WriteInput("patched.sav", reinterpret_cast<const uint8_t*>(strSaved.data()), strSaved.size());
        KWFile file;
        if (file.Open("patched.sav", KWFile::kModeRead) != 0)
            return;
        titbits.Serialize(file);
        file.Close();
        for (int t = 0; t < 3; ++t)
            titbits.Hourglass();
        SaveTitbits(titbits, "again.sav");
    });
    RZSpriteEngine::mpEngine = nullptr;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t size)
{
    tw_fuzz::Initialize();
    if (size < 1)
        return 0;
    if ((pData[0] & 1) != 0)
        Bank(pData + 1, size - 1);
    else if ((pData[0] & 2) != 0)
        Titbits(pData + 1, size - 1);
    else
        Script(pData + 1, size - 1);
    return 0;
}
