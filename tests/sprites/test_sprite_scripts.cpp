/*
 * Checks how sprite script files become shared rows and a header per profile. The fixture writes a
 * bank and, through the fixture writer, script files at the paths the loader derives; the tests
 * then ask the scriptor singleton for a profile and compare the returned information with the JSON
 * they wrote. The singleton remembers what it has read, so it is deleted after each test. A script
 * must carry the stamp of the open bank. Failed reads end the process, so those cases run in child
 * processes.
 */
#include "SpriteTestSupport.h"

#include "KWError.h"
#include "RZGlobalOptions.h"
#include "RZSpriteScriptor.h"
#include "Toolbox.h"

#include <cstdio>
#include <sys/resource.h>
#include <sys/stat.h>

using sprite_test::BankTest;

namespace
{
// Frame 0 is direct (palette 65535) and frame 1 uses palette 0, so the paletted flag of a profile
// depends on which of the two its rows name.
const char* const kBank = R"({"stamp": 77, "palettes": [[1, 2, 3, 4]], "frames": [
    {"w": 1, "h": 1, "palette": 65535, "lines": [[0, 0, [5]]]},
    {"w": 4, "h": 1, "palette": 0, "indexes": [0]}]})";

// "walk": three rows (codes 5, 5, 7); "still": one direct row; "last" ends the file.
std::string Profiles(uint32_t ulStamp)
{
    // A frame entry reads frame, wait, distance, offset x, offset y, sound: [1, 0, -3, 2, -4, 7]
    // is frame 1 with wait 0, distance -3, offset (2, -4) and sound 7.
    return R"({"stamp": )" + std::to_string(ulStamp) + R"(, "profiles": [
      {"name": "walk", "largest": [40, 50], "anchor": [-3, 12], "rows": [
        {"done": 1, "anchor": [6, -7], "code": 5, "frames": [[1, 0, -3, 2, -4, 7], [0, 2, 4, 0, 0, 0]]},
        {"done": 0, "anchor": [0, 0], "code": 5, "frames": [[0, 1, 1, 0, 0, 0]]},
        {"done": 0, "anchor": [0, 0], "code": 7, "frames": [[1, 3, 0, 0, 0, 0]]}]},
      {"name": "still", "largest": [1, 1], "anchor": [0, 0], "rows": [
        {"done": 0, "anchor": [0, 0], "code": 0, "frames": [[0, 1, 0, 0, 0, 0]]}]},
      {"name": "last", "largest": [2, 2], "anchor": [0, 0], "rows": []}]})";
}

class SpriteScripts : public BankTest
{
protected:
    void SetUp() override
    {
        BankTest::SetUp();
        gGlobalOptions.mstrCharactersFolder = "Chars";
        gGlobalOptions.mstrAnimationsFolder = "Anims";
        ::mkdir("Chars", 0755);
        ::mkdir("Anims", 0755);
        ASSERT_TRUE(sprite_test::FixtureJson("bank", ".", kBank));
        ASSERT_TRUE(OpenBank(16));
    }
    void TearDown() override
    {
        // A leftover singleton would hand one test's cached rows to the next. Where the test has
        // deleted it already the pointer is null and this does nothing.
        delete RZSpriteScriptor::mpInstance;
        BankTest::TearDown();
    }
    static std::string Stored(const std::string& strFolder, const std::string& strFile)
    {
        return Toolbox::CreateCrypticName(strFolder + "/" + strFile + ".qds");
    }
    // Writes each (stored path, layout) in one run of the writer.
    void WriteScripts(const std::vector<std::pair<std::string, std::string>>& files)
    {
        // Cuts each layout at its last brace, appends the path member and closes it again. Each
        // entry ends in a comma, and the last comma is overwritten by the closing bracket, so the
        // list needs at least one file.
        std::string strList = "[";
        for (const auto& [strPath, strSpec] : files)
            strList += strSpec.substr(0, strSpec.rfind('}')) + R"(, "path": ")" + strPath + R"("},)";
        strList.back() = ']';
        ASSERT_TRUE(sprite_test::FixtureJson("qds", "list", strList));
    }
};
}  // namespace

TEST_F(SpriteScripts, RowsHeaderAndSharedCache)
{
    WriteScripts({{Stored("Chars", "Walker"), Profiles(77)}});
    RZSpriteScriptor* pScriptor = RZSpriteScriptor::GetInstance();
    EXPECT_EQ(RZSpriteScriptor::GetInstance(), pScriptor);
    const RZSpriteInfo info = pScriptor->LoadSpriteScript(RZFK_CHARACTER, "Walker", "walk");
    ASSERT_NE(info.mpRows, nullptr);
    ASSERT_EQ(info.mpRows->size(), 3u);
    EXPECT_TRUE(info.mbPaletted);  // frame 1 is paletted
    EXPECT_EQ(info.mvLargestSize.x, 40.0f);
    EXPECT_EQ(info.mvLargestSize.y, 50.0f);
    EXPECT_EQ(info.mvAnchorOffset.x, -3.0f);
    EXPECT_EQ(info.mvAnchorOffset.y, 12.0f);
    // Two rows of code 5: the table names the first.
    EXPECT_EQ(info.mpuwFirstRows[5], 0u);
    EXPECT_EQ(info.mpuwFirstRows[7], 2u);
    EXPECT_EQ(info.mpuwFirstRows[0], kNoRow);
    // 599 is the highest code below 600, which the out-of-range test expects to be reported.
    EXPECT_EQ(info.mpuwFirstRows[599], kNoRow);
    const RZSpriteScript& row = (*info.mpRows)[0];
    EXPECT_EQ(row.muwActionDoneFrame, 1u);
    EXPECT_EQ(row.mAnchor.x, 6.0f);
    EXPECT_EQ(row.mAnchor.y, -7.0f);
    EXPECT_EQ(row.mvectorFrames, (std::vector<uint32_t>{1, 0}));
    EXPECT_EQ(row.mvectorWaits, (std::vector<uint16_t>{0, 2}));
    EXPECT_EQ(row.mvectorDistances, (std::vector<uint16_t>{3, 4}));  // |-3|
    EXPECT_EQ(row.mvectorSounds, (std::vector<uint16_t>{7, 0}));
    EXPECT_EQ(row.mvectorOffsets[0].x, 2.0f);
    EXPECT_EQ(row.mvectorOffsets[0].y, -4.0f);
    // Distances 3 + 4 give 7; waits 0 and 2 count as 1 + 2 = 3 ticks, which gives the speed below.
    EXPECT_EQ(row.muwTotalDistance, 7u);
    EXPECT_FLOAT_EQ(row.mfAverageSpeed, 7.0f / 3.0f);  // a wait of 0 counts one tick

    // Read once per mission: the second load shares the rows without the file.
    std::remove(Stored("Chars", "Walker").c_str());
    // An object's scripts come from the characters folder too, so this finds the cached entry.
    // Equal pointers show that rows and table are shared, not rebuilt.
    const RZSpriteInfo again = pScriptor->LoadSpriteScript(RZFK_OBJECT, "Walker", "walk");
    EXPECT_EQ(again.mpRows, info.mpRows);
    EXPECT_EQ(again.mpuwFirstRows, info.mpuwFirstRows);
    delete pScriptor;
    EXPECT_EQ(RZSpriteScriptor::mpInstance, nullptr);
}

TEST_F(SpriteScripts, LaterProfilesKindsAndFolders)
{
    WriteScripts({{Stored("Chars", "Walker"), Profiles(77)}, {Stored("Anims", "Door"), Profiles(77)}});
    RZSpriteScriptor* pScriptor = RZSpriteScriptor::GetInstance();
    // "still" comes second in the file, so the reader has to get past the three rows of "walk".
    // Its one frame is the direct frame 0.
    const RZSpriteInfo still = pScriptor->LoadSpriteScript(RZFK_CHARACTER_ALTERNATE, "Walker", "still");
    EXPECT_FALSE(still.mbPaletted);
    EXPECT_EQ(still.mpRows->size(), 1u);
    const RZSpriteInfo last = pScriptor->LoadSpriteScript(RZFK_ANIMATION, "Door", "last");
    EXPECT_TRUE(last.mpRows->empty());
    EXPECT_FALSE(last.mbPaletted);
    EXPECT_EQ(last.mvLargestSize.x, 2.0f);
}

TEST_F(SpriteScripts, OutOfRangeCodesAndNamesWithoutTheirEnd)
{
    // The name without an end belongs to a profile before the wanted one, so the search must
    // report it and still go on to "odd".
    const std::string strSpec = R"({"stamp": 77, "profiles": [
      {"raw_name": ")" + std::string(64, '6') + R"(", "largest": [1, 1], "anchor": [0, 0], "rows": [
        {"done": 0, "anchor": [0, 0], "code": 0, "frames": [[0, 1, 0, 0, 0, 0]]}]},
      {"name": "odd", "largest": [1, 1], "anchor": [0, 0], "rows": [
        {"done": 0, "anchor": [0, 0], "code": 600, "frames": [[0, 1, 0, 0, 0, 0]]},
        {"done": 0, "anchor": [0, 0], "code": 65535, "frames": []},
        {"done": 0, "anchor": [0, 0], "code": 3, "frames": [[0, 1, 0, 0, 0, 0]]}]}]})";
    WriteScripts({{Stored("Chars", "Odd"), strSpec}});
    ::testing::internal::CaptureStderr();
    const RZSpriteInfo info = RZSpriteScriptor::GetInstance()->LoadSpriteScript(RZFK_CHARACTER, "Odd", "odd");
    const std::string strErr = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(strErr.find("A profile name of Chars/Odd has no end"), std::string::npos) << strErr;
    EXPECT_NE(strErr.find("Row 0 of Chars/Odd has animation code 600"), std::string::npos);
    EXPECT_NE(strErr.find("Row 1 of Chars/Odd has animation code 65535"), std::string::npos);
    // The two reported rows keep their places, which is why code 3 is found at row 2 and not at
    // row 0.
    ASSERT_EQ(info.mpRows->size(), 3u);
    EXPECT_EQ(info.mpuwFirstRows[3], 2u);
}

using SpriteScriptsDeathTest = SpriteScripts;

TEST_F(SpriteScriptsDeathTest, EveryFailureToReadIsFatal)
{
    WriteScripts({{Stored("Chars", "Walker"), Profiles(77)}, {Stored("Chars", "Other"), Profiles(78)}});
    const std::string strWhole = tw_test::ReadFile(Stored("Chars", "Walker"));
    // Keeps the first 76 bytes, so the file opens but runs out while "walk" is being read.
    tw_test::WriteFile(Stored("Chars", "Cut"), strWhole.substr(0, 6 + 46 + 14 + 10));
    RZSpriteScriptor* pScriptor = RZSpriteScriptor::GetInstance();
    // EXPECT_EXIT runs the load in a child process, so the fatal exit does not end the test, and
    // whatever the child cached is gone for the next case.
    EXPECT_EXIT(pScriptor->LoadSpriteScript(RZFK_CHARACTER, "Walker", "nobody"), ::testing::ExitedWithCode(255),
                "Unable to read profile named nobody from the qds file");
    EXPECT_EXIT(pScriptor->LoadSpriteScript(RZFK_CHARACTER, "Other", "walk"), ::testing::ExitedWithCode(255),
                "RZS file Chars/Other was not generated with the current bank");
    EXPECT_EXIT(pScriptor->LoadSpriteScript(RZFK_OBJECT, "Missing", "walk"), ::testing::ExitedWithCode(255),
                "Unable to read RZS file Missing in directory Chars, file error");
    // A missing animation script has a message of its own, apart from the one for a script that
    // exists but cannot be opened, checked last.
    EXPECT_EXIT(pScriptor->LoadSpriteScript(RZFK_ANIMATION, "Missing", "walk"), ::testing::ExitedWithCode(255),
                "STRENG VERBOTEN : Unable to find RZS file Missing in directory Anims, file error");
    EXPECT_EXIT(pScriptor->LoadSpriteScript(RZFK_CHARACTER, "Cut", "walk"), ::testing::ExitedWithCode(255),
                "Unable to read RZS file Cut in directory Chars, file error");
    // A script of the animations folder that exists but cannot be opened:
    // the child has no file descriptor left to open it with.
    WriteScripts({{Stored("Anims", "Door"), Profiles(77)}});
    auto loadWithoutDescriptors = [&]() {
        // Static because the termination callback below captures nothing and can reach only static
        // storage.
        static struct rlimit saved;
        ::getrlimit(RLIMIT_NOFILE, &saved);
        struct rlimit limit = saved;
        // Only the soft limit drops, so the callback may raise it again. Descriptors already open
        // keep working, but a new open fails.
        limit.rlim_cur = 0;
        ::setrlimit(RLIMIT_NOFILE, &limit);
        // The fatal report gives the descriptors back before the process ends.
        SetTerminationCallback([](char*, int32_t, const char*) { ::setrlimit(RLIMIT_NOFILE, &saved); });
        pScriptor->LoadSpriteScript(RZFK_ANIMATION, "Door", "walk");
    };
    EXPECT_EXIT(loadWithoutDescriptors(), ::testing::ExitedWithCode(255),
                "VERBOTEN : Unable to read RZS file Door in directory Anims, file error");
}
