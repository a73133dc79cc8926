/*
 * Loads sprites from profile files on disk and checks which palette, size, anchor, position and
 * rows they end up with. SetUp writes a bank, two profile files with the same contents and a
 * palette, and points the global folder options at them. The tests then call LoadFrameInfo, or
 * LoadSpriteFromFile for a placed scenery sprite. The last one builds rows at run time and
 * afterwards replaces them with a loaded profile, which changes who owns the rows.
 */
#include "SpriteAnimSupport.h"

#include "KWFile.h"
#include "RZGlobalOptions.h"
#include "RZSpriteScriptor.h"
#include "Toolbox.h"

#include <sys/stat.h>

using sprite_test::BankTest;

namespace
{
const char* const kBank = R"({"stamp": 77, "palettes": [[1, 2, 3, 4]], "frames": [
    {"w": 1, "h": 1, "palette": 65535, "lines": [[0, 0, [5]]]},
    {"w": 4, "h": 1, "palette": 0, "indexes": [0]}]})";

// The stamp is the same 77 as in the bank. "direct" uses bank frame 0, which has no palette, and
// "paletted" uses frame 1, which has palette 0; the palette tests depend on this difference.
const char* const kProfiles = R"({"stamp": 77, "profiles": [
  {"name": "direct", "largest": [41, 50], "anchor": [4, 6], "rows": [
    {"done": 0, "anchor": [0, 0], "code": 3, "frames": [[0, 1, 0, 0, 0, 0]]}]},
  {"name": "paletted", "largest": [60, 20], "anchor": [1, 2], "rows": [
    {"done": 0, "anchor": [0, 0], "code": 3, "frames": [[1, 1, 0, 0, 0, 0]]}]}]})";
}  // namespace

class SpriteLoad : public BankTest
{
protected:
    void SetUp() override
    {
        BankTest::SetUp();
        gGlobalOptions.mstrCharactersFolder = "Chars";
        gGlobalOptions.mstrAnimationsFolder = "Anims";
        // This folder carries its own slash while the two above do not. The files written below
        // have to agree with that.
        gGlobalOptions.mstrPaletteFolder = "Pal/";
        ::mkdir("Chars", 0755);
        ::mkdir("Anims", 0755);
        ::mkdir("Pal", 0755);
        ASSERT_TRUE(sprite_test::FixtureJson("bank", ".", kBank));
        ASSERT_TRUE(OpenBank(16));
        const std::string strSpec = kProfiles;
        // Cutting the text at its last closing brace reopens the outer object, so that a path can
        // be added. Done twice, this gives a list of two profile files that differ in their path
        // alone.
        const std::string strList = "[" + strSpec.substr(0, strSpec.rfind('}')) + R"(, "path": ")" +
                                    Toolbox::CreateCrypticName("Chars/Man.qds") + R"("},)" +
                                    strSpec.substr(0, strSpec.rfind('}')) + R"(, "path": ")" +
                                    Toolbox::CreateCrypticName("Anims/Fountain.qds") + R"("}])";
        ASSERT_TRUE(sprite_test::FixtureJson("qds", "list", strList));
        ASSERT_TRUE(sprite_test::FixtureJson("pal", "Pal/Blue.pal", "[10, 20, 30, 40]"));
    }
    void TearDown() override
    {
        // The profiles read during a test belong to this shared instance, so it is deleted before
        // the base class takes down the bank.
        delete RZSpriteScriptor::mpInstance;
        BankTest::TearDown();
    }
};

TEST_F(SpriteLoad, ACustomPaletteOnDirectFramesIsDroppedWithTheWarning)
{
    RZSprite sprite(0);
    ::testing::internal::CaptureStderr();
    sprite.LoadFrameInfo(RZFK_CHARACTER, "Man", "direct", "Blue", false);
    const std::string strErr = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(strErr.find("A custom palette was specified for an uncompressed sprite, the sprite file is Man. Custom "
                          "color will be automatically disabled."),
              std::string::npos);
    EXPECT_EQ(sprite.muwCustomDictionary, kNoDictionary);
    // The rows come from the loaded profile and are shared, so the sprite must not free them.
    EXPECT_FALSE(sprite.mbOwnsRows);
    EXPECT_EQ(sprite.GetProfileName(), "direct");
    EXPECT_EQ(sprite.mvAnchorOffset, KWGeoVector2D(4, 6));
    EXPECT_TRUE(sprite.HasAnimation(3));

    RZSprite coloured(0);
    coloured.LoadFrameInfo(RZFK_CHARACTER, "Man", "paletted", "Blue", false);
    EXPECT_NE(coloured.muwCustomDictionary, kNoDictionary);
    // The custom palette gets a dictionary of its own; the one belonging to the bank's frame 1 is
    // not reused.
    EXPECT_NE(coloured.muwCustomDictionary, mpHolder->GetDictionnary(1));
    // A palette file that is not there leaves the sprite without one.
    RZSprite missing(0);
    ::testing::internal::CaptureStderr();
    missing.LoadFrameInfo(RZFK_CHARACTER, "Man", "paletted", "Nowhere", false);
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(missing.muwCustomDictionary, kNoDictionary);
}

TEST_F(SpriteLoad, TwoProfilesKeepTheLargerSizeAndTheAlternateKeepsTheAnchor)
{
    RZSprite sprite(0);
    sprite.LoadFrameInfo(RZFK_CHARACTER, "Man", "direct", "", false);
    sprite.LoadFrameInfo(RZFK_CHARACTER, "Man", "paletted", "", true);
    // Width and height are compared separately: 60 comes from the second profile and 50 from the
    // first. The anchor stays at (4, 6), although the alternate profile has (1, 2).
    EXPECT_EQ(sprite.muwFrameWidth, 60u);
    EXPECT_EQ(sprite.muwFrameHeight, 50u);
    EXPECT_EQ(sprite.mvAnchorOffset, KWGeoVector2D(4, 6));
    EXPECT_EQ(sprite.mstrAlternateProfile, "paletted");
    RZSprite narrow(0);
    narrow.LoadFrameInfo(RZFK_CHARACTER, "Man", "direct", "", false);
    // Only the width is rounded: 41 becomes 44, while the height of 50, no multiple of 4 either,
    // stays.
    EXPECT_EQ(narrow.GetMaxWidth(), 44u);  // rounded up to a multiple of 4
    EXPECT_EQ(narrow.GetMaxHeight(), 50u);
}

TEST_F(SpriteLoad, AScenerySpriteAndItsPlacementFromTheStream)
{
    ASSERT_TRUE(sprite_test::FixtureJson("placement", "p.bin",
                                         R"({"file": "Fountain", "profile": "direct", "x": 10, "y": 20, "z": 5})"));
    RZSprite sprite(0);
    KWFile file;
    ASSERT_EQ(file.Open("p.bin", KWFile::kModeRead), 0);
    ASSERT_TRUE(sprite.LoadSpriteFromFile(file, RZFK_ANIMATION));
    // A scenery sprite reports the name of its file here, not the profile "direct" from the
    // record. The width of 41 shows that this profile was the one loaded.
    EXPECT_EQ(sprite.GetProfileName(), "Fountain");
    EXPECT_EQ(sprite.muwFrameWidth, 41u);
    // The record gives the picture's corner, so the anchor is added: x is 10 + 4 = 14 and y is 20
    // + 6 + 5 = 31, with the height included. On the map the height comes off again, 31 - 5 = 26,
    // and taking away the anchor leads back to (10, 20).
    EXPECT_EQ(sprite.mv3Position3D.x, 14.0f);
    EXPECT_EQ(sprite.mv3Position3D.y, 31.0f);
    EXPECT_EQ(sprite.mv3Position3D.z, 5.0f);
    EXPECT_EQ(sprite.mptMap, KWGeoPoint2D(14, 26));
    EXPECT_EQ(sprite.mptSprite, KWGeoPoint2D(10, 20));
    EXPECT_EQ(sprite.GetDisplayOrder(), 31.0f);

    // A record cut in its position is refused with the report.
    const std::string strRecord = tw_test::ReadFile("p.bin");
    // Three bytes fewer leave the last number of the position incomplete.
    tw_test::WriteFile("short.bin", strRecord.substr(0, strRecord.size() - 3));
    RZSprite cut(0);
    KWFile shortFile;
    ASSERT_EQ(shortFile.Open("short.bin", KWFile::kModeRead), 0);
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(cut.LoadSpriteFromFile(shortFile, RZFK_ANIMATION));
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("Serialize failed reason is"), std::string::npos);
}

TEST_F(SpriteLoad, FixedRowsFromFramesMadeAtRunTime)
{
    RZSprite sprite(0);
    sprite.SetNumberOfFixedRows(2);
    ASSERT_NE(sprite.mpNormalRows, nullptr);
    EXPECT_TRUE(sprite.mbOwnsRows);
    EXPECT_EQ(sprite.GetCurrentConversion(), nullptr);
    KWArray<KWGeoVector2D> offsets;
    // Only one offset is supplied for three frames; the second frame has to read as (0, 0).
    offsets.InsertLast(KWGeoVector2D(1, 2));
    sprite.InitializeScriptRowFromLoadedFrame(1, 100, 3, 2, 5, offsets);
    EXPECT_EQ(sprite.GetNumberOfFrameForSprite(0), 0u);
    ASSERT_EQ(sprite.GetNumberOfFrameForSprite(1), 3u);
    // The ids count up from the first one, 100 to 102. The bank has just two frames, so these ids
    // exist in the row alone.
    EXPECT_EQ(sprite.GetBankIDFor(1, 0), 100u);
    EXPECT_EQ(sprite.GetBankIDFor(1, 2), 102u);
    EXPECT_EQ(sprite.GetWaitTime(1, 1), 2u);
    EXPECT_EQ(sprite.GetDistance(1, 1), 5);
    EXPECT_EQ(sprite.GetOffset(1, 0), KWGeoVector2D(1, 2));
    EXPECT_EQ(sprite.GetOffset(1, 1), KWGeoVector2D(0, 0));
    // Frames of the bank grow the frame size.
    sprite.InitializeScriptFromLoadedFrame(0, 2, 1, 0, offsets);
    // The call leaves one row in place of the two. Its frames measure 1 x 1 and 4 x 1, which gives
    // the size of 4 x 1 checked below.
    EXPECT_EQ(sprite.mpNormalRows->size(), 1u);
    EXPECT_EQ(sprite.muwFrameWidth, 4u);
    EXPECT_EQ(sprite.muwFrameHeight, 1u);
    // Loading a profile afterwards frees the sprite's own rows (checked by the leak checker).
    sprite.LoadFrameInfo(RZFK_CHARACTER, "Man", "direct", "", false);
    // The flag has to drop together with the sprite's own rows, since it now uses rows that belong
    // to the profile.
    EXPECT_FALSE(sprite.mbOwnsRows);
}
