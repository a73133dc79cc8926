// The characters to rescue, read from records of the independent writer: the
// placement, the fighter the record names, the two placement warnings, and
// the fatal refusals of cut records and of indices the level does not hold.
#include <memory>

#include <gtest/gtest.h>

#include "MobileTestSupport.h"
#include "RZElementActorPC.h"
#include "RZStateHuman.h"

namespace
{
// Registers itself as the global profile manager for its lifetime and knows a single profile, ID
// 77 with 80 life points. Since it is a member of the fixture, it is in place before any test body
// reads a record.
class FighterProfiles : public RZElementsProfileManager
{
public:
    FighterProfiles()
    {
        mProfile.mulID = 77;
        mProfile.mulMaxLifePoints = 80;
        mpManager = this;
    }
    ~FighterProfiles() override { mpManager = nullptr; }
    const RZProfileFighter* GetFighterProfileForID(uint32_t ulID) const override
    {
        // Any other ID gives null, which is how the tests reach the path of a fighter without a
        // profile.
        return ulID == mProfile.mulID ? &mProfile : nullptr;
    }
    RZProfileFighter mProfile;
};

class PCRecord : public mobile_test::MobileTest
{
protected:
    // The writer's record of a json layout, in a file of its own.
    std::string Record(const std::string& strJson)
    {
        // The counter gives each record of the process its own file name, so a loop over cases
        // never reads the file of an earlier case.
        static int slCount = 0;
        const std::string strName = "pris_" + std::to_string(slCount++) + ".bin";
        // The key inside the json is the name of the binary file the writer produces, the same
        // name that is returned for opening.
        tw_test::WriteFile(strName + ".json", "{\"" + strName + "\": " + strJson + "}");
        const std::string strCommand =
            std::string("python3 '") + tw_test::SupportDir() + "/pc_fixtures.py' '" + strName + ".json'";
        if (std::system(strCommand.c_str()) != 0)
            throw std::runtime_error("the record writer failed");
        return strName;
    }
    RZElementActorPC* Read(const std::string& strName)
    {
        KWFile file;
        // A fatal assertion cannot be used here because the function returns a value, so a failed
        // open is reported and the read still goes on.
        EXPECT_EQ(file.Open(strName, KWFile::kModeRead), 0);
        // The fixture owns the character; the returned pointer is valid until TearDown clears the
        // vector.
        mvecPCs.emplace_back(RZElementActorPC::CreatePCFromMissionStream(file));
        return mvecPCs.back().get();
    }

    // The characters go before the draw manager their surfaces live on.
    void TearDown() override
    {
        mvecPCs.clear();
        MobileTest::TearDown();
    }

    FighterProfiles mFighters;
    std::vector<std::unique_ptr<RZElementActorPC>> mvecPCs;
};

TEST_F(PCRecord, ARecordPlacesTheCharacterWithItsOwnFighter)
{
    const std::string strName = Record(
        R"({"x": 100, "y": 60, "direction": 19, "action": 7, "obstacle": 0, "layer": 0, "material": 4, "fighter": 77})");
    ::testing::internal::CaptureStderr();
    RZElementActorPC* pPC = Read(strName);
    // The point (100, 60) suits obstacle 0, so neither placement warning may appear.
    EXPECT_EQ(::testing::internal::GetCapturedStderr().find("Warning"), std::string::npos);
    RZSprite& sprite = *pPC->GetSprite();
    EXPECT_EQ(sprite.GetPositionMap().x, 100.0f);
    EXPECT_EQ(sprite.GetPositionMap().y, 60.0f);
    // The record's direction 19 is not kept as it stands: both the current and the goal heading
    // come out as 3.
    EXPECT_EQ(sprite.mulHeading, 3u);
    EXPECT_EQ(sprite.mulGoalHeading, 3u);
    EXPECT_EQ(sprite.GetMaterial(), 4u);
    EXPECT_EQ(sprite.GetObstacle(), mpArea);
    EXPECT_EQ(sprite.mvAnchorOffset.x, 150.0f);
    EXPECT_EQ(pPC->GetPosture(), RZPosture::kCrouching);
    EXPECT_EQ(pPC->mulRescuedFighterID, 77u);
    ASSERT_NE(pPC->mpStateHuman, nullptr);
    // Compares addresses: the state must refer to the manager's own profile, not to a copy with
    // equal values.
    EXPECT_EQ(pPC->mpStateHuman->mpProfile, &mFighters.mProfile);
    EXPECT_EQ(pPC->GetMaxLifePoints(), 80);
    EXPECT_TRUE(pPC->mbOwnsState);
}

TEST_F(PCRecord, AFighterOfNoProfileGivesADefaultStateWithAReport)
{
    // Zero gets no special treatment as an empty fighter: it is reported just like the unknown
    // 12345.
    for (const char* pszFighter : {"0", "12345"})
    {
        const std::string strName = Record(std::string(R"({"x": 10, "y": 10, "fighter": )") + pszFighter + "}");
        ::testing::internal::CaptureStderr();
        RZElementActorPC* pPC = Read(strName);
        EXPECT_NE(::testing::internal::GetCapturedStderr().find("which is no profile"), std::string::npos);
        ASSERT_NE(pPC->mpStateHuman, nullptr) << pszFighter;
        EXPECT_EQ(pPC->mpStateHuman->mpProfile, nullptr);
    }
}

TEST_F(PCRecord, PlacementWarningsDoNotStopTheLoading)
{
    struct Case
    {
        const char* pszRecord;
        bool bNotArea, bOutside;
    };
    // The two warnings are independent. Obstacle 0 is a projection area but (150, 60) is outside
    // its box; obstacle 1 is none, yet its box holds (210, 210); with (10, 10) both warnings come
    // from one record.
    const Case aCases[] = {
        {R"({"x": 150, "y": 60, "obstacle": 0, "fighter": 77})", false, true},
        {R"({"x": 210, "y": 210, "obstacle": 1, "fighter": 77})", true, false},
        {R"({"x": 10, "y": 10, "obstacle": 1, "fighter": 77})", true, true},
    };
    for (const Case& c : aCases)
    {
        const std::string strName = Record(c.pszRecord);
        ::testing::internal::CaptureStderr();
        RZElementActorPC* pPC = Read(strName);
        const std::string strErr = ::testing::internal::GetCapturedStderr();
        // Comparing against the flag also checks that a warning stays away when it is not
        // expected.
        EXPECT_EQ(strErr.find("not lying on projection area !") != std::string::npos, c.bNotArea) << c.pszRecord;
        EXPECT_EQ(strErr.find("map position not lying in projection area screen box !") != std::string::npos,
                  c.bOutside)
            << c.pszRecord;
        EXPECT_NE(pPC, nullptr);
    }
}

TEST_F(PCRecord, ARecordWithAScriptReadsItsBinding)
{
    // With scripts off the binding is read past; the record after it starts right.
    const std::string strName = Record(R"({"x": 5, "y": 6, "script": "Rescue", "fighter": 77})");
    // The file is opened here instead of through Read because the stream position is needed after
    // the character is made.
    KWFile file;
    ASSERT_EQ(file.Open(strName, KWFile::kModeRead), 0);
    mvecPCs.emplace_back(RZElementActorPC::CreatePCFromMissionStream(file));
    // The file holds just this record, so ending at its size shows that no byte was left over.
    EXPECT_EQ(file.GetPosition(), file.GetSize());
}

using PCRecordDeathTest = PCRecord;

TEST_F(PCRecordDeathTest, CutRecordsAndUnknownIndicesAreFatal)
{
    // In this style the child process runs the test binary anew, so it repeats the fixture's setup
    // and writes its records again before it reaches the fatal read.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case
    {
        const char* pszRecord;
        const char* pszMessage;
    };
    const Case aCases[] = {
        {R"({"x": 1, "y": 1, "cut": 10})", "PC record \"PRIS\" is cut short"},
        {R"({"x": 1, "y": 1, "cut": 1})", "PC record \"PRIS\" is cut short"},
        {R"({"x": 1, "y": 1, "sector": 999})", "PC record \"PRIS\" names sector 999"},
        {R"({"x": 1, "y": 1, "obstacle": 40})", "PC record \"PRIS\" names sight obstacle 40"},
    };
    for (const Case& c : aCases)
    {
        const std::string strName = Record(c.pszRecord);
        // Read runs only in the child, so the parent's vector gains no character. The message is
        // matched as a regular expression against what the child wrote to stderr.
        EXPECT_EXIT(Read(strName), ::testing::ExitedWithCode(255), c.pszMessage) << c.pszRecord;
    }
}
}  // namespace
