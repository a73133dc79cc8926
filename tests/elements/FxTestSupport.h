// Shared set-up of the scenery-effect tests and benchmark: a 16-bit draw
// manager over the dummy driver, a bank of small frames with an empty one,
// the sprite-script profiles the effects play, a 4 x 4 level grid with one
// room, the world's background picture and the records of the effect
// writer.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ElementTestSupport.h"
#include "RZElementFX.h"
#include "RZGlobalOptions.h"
#include "RZGraphicConfig.h"
#include "RZLevelScript.h"
#include "RZSpriteScriptor.h"
#include "Toolbox.h"
#include "sprites/PositionTestSupport.h"
#include "sprites/SpriteTestSupport.h"

#include <sys/stat.h>

namespace fx_test
{
// Frame 0 and 2 direct 4 x 3 pictures (0 with a key pixel at its second
// line's start, 2 with a shadow pixel second on its first line), 1 the
// empty frame, 3 a paletted 4 x 3 picture.
inline const char* const kBank = R"({"stamp": 5, "palettes": [[2016, 1984, 31, 63519, 4660, 17185, 31, 1,
     65535, 0, 2016, 43690, 12345, 31, 22222, 33333, 1000, 2000, 3000, 4000, 31, 31, 31, 31,
     50000, 40000, 30000, 20000, 1, 2, 3, 4]],
  "frames": [
  {"w": 4, "h": 3, "palette": 65535, "lines": [[0, 3, [4369, 8738, 13107, 17476]], [1, 3, [21845, 26214, 30583]],
     [0, 3, [34952, 39321, 43690, 48059]]]},
  {"w": 1, "h": 1, "palette": 65535, "lines": [[0, 0, [1984]]]},
  {"w": 4, "h": 3, "palette": 65535, "lines": [[0, 3, [100, 31, 300, 400]], [0, 3, [500, 600, 700, 800]],
     [0, 3, [900, 1000, 1100, 1200]]]},
  {"w": 4, "h": 3, "palette": 0, "indexes": [1, 2, 3, 4, 5, 6, 7, 1, 2, 3, 4, 5]}]})";

// Frames: bank id, wait, distance, offset x, offset y, sound.
inline const char* const kProfiles = R"({"stamp": 5, "profiles": [
  {"name": "loop", "largest": [4, 3], "anchor": [0, 0], "rows": [
    {"done": 0, "anchor": [0, 0], "code": 0, "frames": [[0, 1, 0, 0, 0, 0], [1, 1, 0, 0, 0, 0], [2, 1, 0, 0, 0, 0]]}]},
  {"name": "left", "largest": [4, 3], "anchor": [0, 0], "rows": [
    {"done": 0, "anchor": [0, 0], "code": 0, "frames": [[0, 0, 0, -2, 1, 0]]}]},
  {"name": "grey", "largest": [4, 3], "anchor": [0, 0], "rows": [
    {"done": 0, "anchor": [0, 0], "code": 0, "frames": [[3, 0, 0, 0, 0, 0]]}]},
  {"name": "noisy", "largest": [4, 3], "anchor": [0, 0], "rows": [
    {"done": 0, "anchor": [0, 0], "code": 0, "frames": [[0, 1, 0, 0, 0, 7], [2, 1, 0, 0, 0, 0]]}]}]})";

class FxWorld : public element_test::FakeWorld
{
public:
    uint16_t GetShadowColor() const override { return sprite_test::kShadow16; }
    uint32_t GetBackgroundSurface() const override { return mulBackground; }
    void InvalidateBackground() override { ++mulInvalidated; }
    uint16_t GetPinkColor(bool bKnown) const override
    {
        mvecPinkAsked.push_back(bKnown);
        return bKnown ? muwPinkKnown : muwPinkUnknown;
    }

    uint32_t mulBackground = 0;
    uint32_t mulInvalidated = 0;
    uint16_t muwPinkKnown = 0x1F;
    uint16_t muwPinkUnknown = 0xF800;
    mutable std::vector<bool> mvecPinkAsked;
    bool IsActorInfoDisplayed() const override { return mbActorInfo; }
    bool mbActorInfo = false;
};

// Patches are script machines: their natives need the bindings.
class Scripts : public RZLevelScript
{
public:
    Scripts() { mpScript = this; }
    ~Scripts() override { mpScript = nullptr; }
    bool InitializeStaticExtensions() override { return true; }
};

class Profiles : public RZElementsPlayerProfileManager
{
public:
    Profiles() { mpManager = this; }
    ~Profiles() override { mpManager = nullptr; }
    const RZGraphicConfig& GetActiveGraphicConfig() const override { return mConfig; }
    RZGraphicConfig mConfig;
};

// A record's json with the common fields.
inline std::string Json(const std::string& strProfile, int x, int y, int z, const std::string& strMore = "")
{
    return R"({"file": "Fx", "profile": ")" + strProfile + R"(", "x": )" + std::to_string(x) + R"(, "y": )" +
           std::to_string(y) + R"(, "z": )" + std::to_string(z) + R"(, "shadow": 0, "active": 1, "always": 0)" +
           strMore + "}";
}

// The records every test may load, by file name.
inline const std::vector<std::pair<std::string, std::string>>& Records()
{
    static const std::vector<std::pair<std::string, std::string>> records = {
        {"ground.bin", Json("loop", 40, 30, 0)},
        {"full.bin",
         Json("loop", 40, 30, 0, R"(, "shadow": 2, "always": 1, "points": [[30, 5], [10, 8], [20, 2]], "sector": 0)")},
        {"high.bin", Json("loop", 40, 30, 5)},
        {"edge.bin", Json("loop", -2, 10, 0)},
        {"far_left.bin", Json("loop", -10, 10, 0)},
        {"far_right.bin", Json("loop", 400, 10, 0)},
        {"left.bin", Json("left", 40, 30, 0)},
        {"grey.bin", Json("grey", 40, 30, 0)},
        {"noisy.bin", Json("noisy", 40, 30, 0)},
        {"shadowed.bin", Json("loop", 40, 30, 0, R"(, "shadow": 1)")},
        {"inactive.bin", Json("loop", 40, 30, 0, R"(, "active": 0)")},
        {"cut_1.bin", Json("loop", 40, 30, 0, R"(, "cut": 1)")},
        {"cut_points.bin", Json("loop", 40, 30, 0, R"(, "points": [[1, 2], [3, 4]], "cut": 12)")},
        {"cut_14.bin", Json("loop", 40, 30, 0, R"(, "cut": 14)")},
        {"cut_placement.bin", Json("loop", 40, 30, 0, R"(, "cut": 16)")},
        {"count_40.bin", Json("loop", 40, 30, 0, R"(, "points": [[1, 2]], "count": 40)")},
        {"count_max.bin", Json("loop", 40, 30, 0, R"(, "count": 65535)")},
        {"sector_999.bin", Json("loop", 40, 30, 0, R"(, "sector": 999)")},
    };
    return records;
}

// The folder a fixture writer fills once per run of the test program. Death
// tests run the test again in a child, which finds the folder through the
// environment instead of writing it again.
inline std::string WrittenFolder(const char* pszVariable, std::string (*pfnWrite)())
{
    if (const char* psz = std::getenv(pszVariable))
        return std::string(psz);
    const std::string strWritten = pfnWrite();
    ::setenv(pszVariable, strWritten.c_str(), 1);
    // Outside the statics, which are gone before the exit handlers run.
    static std::vector<std::string>* spvecWritten = nullptr;
    if (!spvecWritten)
    {
        spvecWritten = new std::vector<std::string>;
        std::atexit([] {
            for (const std::string& strFolder : *spvecWritten)
                std::filesystem::remove_all(strFolder);
        });
    }
    spvecWritten->push_back(strWritten);
    return strWritten;
}

// The records of a writer as one json object, name to layout.
inline std::string RecordsJson(const std::vector<std::pair<std::string, std::string>>& records)
{
    std::string strRecords = "{";
    for (const auto& r : records)
        strRecords += (strRecords.size() > 1 ? ", \"" : "\"") + r.first + "\": " + r.second;
    return strRecords + "}";
}

// The bank, the profiles and the records, written once per run of the test
// program by the independent writers; every test copies them into its folder.
class FixtureFiles
{
public:
    static const std::string& Folder()
    {
        static const std::string strFolder = WrittenFolder("TW_FX_FIXTURES", &Write);
        return strFolder;
    }
    static void CopyInto(const std::string& strTo)
    {
        ::mkdir((strTo + "/Data").c_str(), 0755);
        ::mkdir((strTo + "/Anims").c_str(), 0755);
        for (const std::string& strName : Names())
            tw_test::WriteFile(strTo + "/" + strName, tw_test::ReadFile(Folder() + "/" + strName));
    }

private:
    static std::vector<std::string> Names()
    {
        std::vector<std::string> names = {"Data/Vintrane.dic", "Data/Vintrane.bks",
                                          Toolbox::CreateCrypticName("Anims/Fx.qds")};
        for (const auto& r : Records())
            names.push_back(r.first);
        return names;
    }
    static std::string Write()
    {
        char szTemplate[] = "/tmp/tw_fx_XXXXXX";
        const std::string strFolder = ::mkdtemp(szTemplate);
        ::mkdir((strFolder + "/Anims").c_str(), 0755);
        tw_test::WriteFile(strFolder + "/records.json", RecordsJson(Records()));
        tw_test::WriteFile(strFolder + "/bank.json", kBank);
        const std::string strSpec = kProfiles;
        tw_test::WriteFile(strFolder + "/profiles.json", strSpec);
        const std::string strSupport = tw_test::SupportDir();
        const std::string strScript =
            "import json, os, runpy, sys\n"
            "os.chdir(sys.argv[1])\n"
            "sprites = runpy.run_path('" + strSupport + "/sprite_fixtures.py')\n"
            "fx = runpy.run_path('" + strSupport + "/fx_fixtures.py')\n"
            "sprites['write_bank']('.', json.load(open('bank.json')))\n"
            "sprites['write_qds'](sys.argv[2], json.load(open('profiles.json')))\n"
            "for name, r in json.load(open('records.json')).items():\n"
            "    open(name, 'wb').write(fx['record'](r))\n";
        if (tw_test::RunPython(strScript, {strFolder, Toolbox::CreateCrypticName("Anims/Fx.qds")}) != 0)
            throw std::runtime_error("the effect fixture writers failed");
        return strFolder;
    }
};

class FxTest : public sprite_test::BankTest
{
protected:
    static constexpr uint16_t kWidth = 128, kHeight = 96;

    void SetUp() override
    {
        BankTest::SetUp();
        // The level works in a scratch folder of its own, which the files share.
        mpLevel = std::make_unique<position_test::SmallLevel>(4, 4);
        gGlobalOptions.mstrAnimationsFolder = "Anims";
        ::mkdir("Anims", 0755);
        FixtureFiles::CopyInto(".");
        ASSERT_TRUE(OpenBank(16)) << mstrErr;
        RZSpriteEngine::mpEngine = &mWorld;
        mpRoom = mpLevel->AddRoom(position_test::Rectangle(0.0f, 0.0f, 250.0f, 250.0f));
        AddToLevel();
        mpLevel->Finish();
        mWorld.mulBackground = mpDraw->CreateSurface(kWidth, kHeight, 0, false);
        mulPlayfield = mpDraw->CreateSurface(kWidth, kHeight, 0, false);
        for (uint32_t ul : {mWorld.mulBackground, mulPlayfield})
        {
            KWDrawViewport viewport;
            ASSERT_TRUE(mpDraw->GetSurfaceViewport(ul, viewport, 0));
            for (uint16_t y = 0; y < kHeight; ++y)
                for (uint16_t x = 0; x < kWidth; ++x)
                    viewport.mpuwPixels[y * (viewport.mulPitch / 2u) + x] =
                        static_cast<uint16_t>(sprite_test::Initial(y * kWidth + x + ul) | 0x20);
            mpDraw->ReleaseSurfaceViewport(viewport);
        }
        RZInstallElementFXFactory();
    }
    void TearDown() override
    {
        mvecElements.clear();
        RZLevelElementFXFactory::mpFactory = nullptr;
        mpLevel.reset();
        delete RZSpriteScriptor::mpInstance;
        BankTest::TearDown();
    }

    // What a test adds to the level while it is still loading.
    virtual void AddToLevel() {}

    // An effect of the kind read from the writer's record.
    template <class FX = RZElementFX>
    FX* Load(const std::string& strRecord, uint32_t ulType = RZElementType::kFXBase, RZPatch* pPatch = nullptr)
    {
        auto p = std::make_unique<FX>(ulType);
        FX* pFX = p.get();
        mvecElements.push_back(std::move(p));
        pFX->SetOwnerPatch(pPatch);
        KWFile file;
        EXPECT_EQ(file.Open(strRecord, KWFile::kModeRead), 0);
        pFX->InitializeFromProtoStream(file);
        return pFX;
    }

    // The pixels of a surface's box, row by row.
    std::vector<uint16_t> Pixels(uint32_t ulSurface, int x0, int y0, int x1, int y1)
    {
        KWDrawViewport viewport;
        EXPECT_TRUE(mpDraw->GetSurfaceViewport(ulSurface, viewport, 0));
        std::vector<uint16_t> v;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                v.push_back(viewport.GetPixel(static_cast<uint16_t>(x), static_cast<uint16_t>(y)));
        mpDraw->ReleaseSurfaceViewport(viewport);
        return v;
    }
    std::vector<uint16_t> Whole(uint32_t ulSurface) { return Pixels(ulSurface, 0, 0, kWidth, kHeight); }

    FxWorld mWorld;
    Scripts mScripts;
    std::unique_ptr<position_test::SmallLevel> mpLevel;
    RZSectorMotionArea* mpRoom = nullptr;
    uint32_t mulPlayfield = 0;
    std::vector<std::unique_ptr<RZElementFX>> mvecElements;
    const KWGeoBoundingBox2D mView{0.0f, 0.0f, static_cast<float>(kWidth), static_cast<float>(kHeight)};
};
}  // namespace fx_test
