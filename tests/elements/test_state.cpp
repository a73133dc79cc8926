// The character state: its clamps, its difficulty rule, its record against
// the independent writer, and the empty profile manager's references.
#include "HumanTestSupport.h"

#include <array>

#include <gtest/gtest.h>

using human_test::HumanWorld;

namespace
{
// Serialize handles both directions, and the mode the file was opened in decides which. Comparing
// its bytes with those of the Python script catches a mistake that reading and writing share,
// which a round trip alone would miss.
class State : public ::testing::Test, public HumanWorld
{
protected:
    // The ASSERT ends only this helper when the script fails; the calling test still goes on to
    // its next line.
    static void WriteFixtures()
    {
        // The single quotes keep a support path with spaces in one piece for the shell.
        const std::string strCommand = std::string("python3 '") + tw_test::SupportDir() + "/human_fixtures.py' .";
        ASSERT_EQ(std::system(strCommand.c_str()), 0);
    }
    // Passes the bytes through a real file and returns what Serialize returned. What it printed to
    // stderr stays in mstrReport for the caller, but a failed Open returns before the capture and
    // leaves the previous report there.
    bool Read(RZStateHuman& state, const std::string& strBytes)
    {
        tw_test::WriteFile("state.bin", strBytes);
        KWFile file;
        if (file.Open("state.bin", KWFile::kModeRead) != 0)
            return false;
        ::testing::internal::CaptureStderr();
        const bool b = state.Serialize(file);
        mstrReport = ::testing::internal::GetCapturedStderr();
        return b;
    }
    std::string Write(RZStateHuman& state)
    {
        return element_test::Written("written.bin", [&state](KWFile& file) { EXPECT_TRUE(state.Serialize(file)); });
    }
    std::string mstrReport;
};

TEST_F(State, LifeAndUnconsciousnessKeepTheirRanges)
{
    RZProfileFighter& profile = mProfiles.Fighter();
    profile.mulMaxLifePoints = 120;
    RZStateHuman state(&profile);
    // The plain human state starts at 100 whatever the profile says; the profile's 120 serves only
    // as the ceiling for later gains.
    EXPECT_EQ(state.mslLifePoints, 100);
    state.mslLifePoints = 40;
    // 40 - 500 stops at 0, and 0 + 500 then stops at the profile's 120.
    state.AddLifePoints(-500);
    EXPECT_EQ(state.mslLifePoints, 0);
    state.AddLifePoints(500);
    EXPECT_EQ(state.mslLifePoints, 120);
    // INT32_MIN has no positive counterpart in 32 bits, so this delta catches a clamp that negates
    // its argument before comparing.
    state.AddLifePoints(INT32_MIN);
    EXPECT_EQ(state.mslLifePoints, 0);

    struct Case
    {
        uint32_t ulBefore;
        bool mbBefore;
        uint32_t ulValue;
        uint32_t ulStored;
        bool mbAfter;
    };
    // The flag has two thresholds. From a conscious state 50 is not enough and 60 is; from an
    // unconscious one a fall to 40 keeps the flag and a fall to 25 clears it. An equal value
    // changes nothing, and 400 is stored as 300.
    const Case aCases[] = {
        {20, false, 60, 60, true},  {0, false, 400, 300, true}, {60, true, 25, 25, false},
        {60, true, 40, 40, true},   {20, false, 50, 50, false}, {40, true, 40, 40, true},
        {20, true, 25, 25, true},  // rising never clears
    };
    for (const Case& c : aCases)
    {
        RZStateHuman s;
        s.mulUnconsciousness = c.ulBefore;
        s.mbUnconscious = c.mbBefore;
        s.SetUnconsciousness(c.ulValue);
        EXPECT_EQ(s.mulUnconsciousness, c.ulStored) << c.ulBefore << " to " << c.ulValue;
        EXPECT_EQ(s.mbUnconscious, c.mbAfter) << c.ulBefore << " to " << c.ulValue;
    }
    // Skills are capped at 5, so 9 is stored as 5.
    state.SetSkill(RZSkill::kThrowing, 9);
    EXPECT_EQ(state.maslSkills[RZSkill::kThrowing], 5);
}

TEST_F(State, ExperienceStopsAtTheEndsAndAtAFullSkill)
{
    struct Case
    {
        int32_t slSkill, slBefore, slDelta, slAfter;
    };
    // At skill 5 the experience is frozen, so 50 + 30 stays 50. Below that the sum is held between
    // 0 and 100: 90 + 30 gives 100 and 10 - 30 gives 0.
    for (const Case& c : {Case{5, 50, 30, 50}, Case{2, 90, 30, 100}, Case{2, 10, -30, 0}, Case{0, 10, 5, 15}})
    {
        RZStateFighter state;
        state.maslSkills[RZSkill::kMedicine] = c.slSkill;
        state.maslExperience[RZSkill::kMedicine] = c.slBefore;
        state.ChangeExperience(RZSkill::kMedicine, c.slDelta);
        EXPECT_EQ(state.maslExperience[RZSkill::kMedicine], c.slAfter) << c.slSkill << " " << c.slBefore;
    }
}

TEST_F(State, DifficultyWeighsSkillsBySideAndKeepsThemInRange)
{
    struct Case
    {
        const char* pszName;
        uint32_t ulDifficulty, ulSide, ulType;
        int32_t slVIP;
        std::array<int32_t, 5> aslSkills;
    };
    // The profile's skills are 0, 1, 3, 4, 5.
    const Case aCases[] = {
        {"easy, our gangster", 0, 0, RZHumanType::kGangster, 0, {0, 3, 5, 5, 5}},
        {"easy, their cop", 0, 0, RZHumanType::kCop, 0, {0, 0, 2, 3, 4}},
        {"easy, our cop", 0, 1, RZHumanType::kCop, 0, {0, 3, 5, 5, 5}},
        {"easy, our fed", 0, 1, RZHumanType::kFed, 0, {0, 3, 5, 5, 5}},
        {"normal", 1, 0, RZHumanType::kGangster, 0, {0, 1, 3, 4, 5}},
        {"hard, our gangster", 2, 0, RZHumanType::kGangster, 0, {0, 0, 2, 3, 4}},
        {"hard, our VIP", 2, 0, RZHumanType::kGangster, 1, {0, 0, 2, 3, 5}},
        {"hard, a stranger", 2, 0, RZHumanType::kDravik, 1, {2, 3, 5, 5, 5}},
    };
    for (const Case& c : aCases)
    {
        // Difficulty, side and profile must all be set before the state is built, because the
        // constructor is what weighs the skills.
        mPlayerProfiles.mulDifficulty = c.ulDifficulty;
        mCampaign.mulSide = c.ulSide;
        RZProfileFighter& profile = mProfiles.Fighter("MAFIA Short", c.ulType);
        const int32_t aslProfile[5] = {0, 1, 3, 4, 5};
        std::copy(std::begin(aslProfile), std::end(aslProfile), profile.maslSkills);
        profile.mslVIP = c.slVIP;
        profile.mulMaxLifePoints = 80;
        const RZStateFighter state(&profile);
        for (uint32_t ul = 0; ul < 5; ++ul)
            EXPECT_EQ(state.maslSkills[ul], c.aslSkills[ul]) << c.pszName << " skill " << ul;
        EXPECT_EQ(state.mslLifePoints, 80) << c.pszName;
        // The same profile gives a fighter its maximum of 80 but leaves a plain human at 100.
        EXPECT_EQ(RZStateHuman(&profile).mslLifePoints, 100) << c.pszName;
    }
}

TEST_F(State, TheFighterRecordIsLaidOutAsTheWriterLaysIt)
{
    WriteFixtures();
    // The profile has to exist before the read, since the record's reference is resolved to a
    // pointer into the manager.
    RZProfileFighter& profile = mProfiles.Fighter();
    RZStateFighter state;
    const std::string strFixture = tw_test::ReadFile("state_fighter.bin");
    ASSERT_TRUE(Read(state, strFixture)) << mstrReport;
    EXPECT_EQ(state.mpProfile, &profile);
    EXPECT_EQ(state.mwstrName, L"Ann");
    EXPECT_TRUE(state.mbPlaced);
    EXPECT_TRUE(state.mbUnconscious);
    EXPECT_EQ(state.mslLifePoints, 55);
    EXPECT_EQ(state.mulUnconsciousness, 60u);
    EXPECT_EQ(state.maslSkills[4], 5);
    EXPECT_EQ(state.maulCrimes[3], 4u);
    EXPECT_EQ(state.maslExperience[0], 10);
    EXPECT_EQ(state.mulMissionsInJail, 2u);
    EXPECT_EQ(Write(state), strFixture);
    // Cut anywhere, the record refuses.
    for (size_t ul = 0; ul < strFixture.size(); ++ul)
    {
        RZStateFighter cut;
        EXPECT_FALSE(Read(cut, strFixture.substr(0, ul))) << ul;
    }
}

TEST_F(State, AHumansRecordNamesACivilianProfileOrNone)
{
    WriteFixtures();
    // Two civilians are added so that the record's reference to the second proves that the index
    // is used.
    mProfiles.mvecCivilians.push_back(std::make_unique<RZProfileCivilian>());
    mProfiles.mvecCivilians.push_back(std::make_unique<RZProfileCivilian>());
    RZStateHuman state;
    const std::string strFixture = tw_test::ReadFile("state_human.bin");
    ASSERT_TRUE(Read(state, strFixture)) << mstrReport;
    EXPECT_EQ(state.mpProfile, mProfiles.mvecCivilians[1].get());
    EXPECT_EQ(state.mwstrName, L"Bob");
    EXPECT_EQ(state.maslSkills[0], 5);
    EXPECT_EQ(Write(state), strFixture);
    RZStateHuman longName;
    // A name that is too long is refused with a report, not shortened.
    EXPECT_FALSE(Read(longName, tw_test::ReadFile("state_long_name.bin")));
    EXPECT_NE(mstrReport.find("Serialize failed reason is"), std::string::npos);
    RZStateHuman cut;
    // The name comes out as "Al", and the life points after it still read as 55, so the reader
    // stays in step with the record's layout.
    ASSERT_TRUE(Read(cut, tw_test::ReadFile("state_zero_unit.bin"))) << mstrReport;
    EXPECT_EQ(cut.mwstrName, L"Al");
    EXPECT_EQ(cut.mslLifePoints, 55);
    RZStateHuman none;
    ASSERT_TRUE(Read(none, tw_test::ReadFile("state_none.bin")));
    EXPECT_EQ(none.mpProfile, nullptr);
    // A missing profile must also be written back as the same bytes, not merely read as null.
    EXPECT_EQ(Write(none), tw_test::ReadFile("state_none.bin"));
}

TEST(ProfileManager, TheEmptyShellWritesNoneAndKnowsNoIndex)
{
    tw_test::ScratchDir scratch;
    const RZProfileObject* pObject = nullptr;
    const RZProfileHuman* pHuman = nullptr;
    const std::string strBytes = element_test::Written("none.bin", [&](KWFile& file) {
        RZProfileObject profile;
        // This profile stands in no table of the manager, so its reference is written as none,
        // just like the null human pointer.
        pObject = &profile;
        EXPECT_TRUE(RZElementsProfileManager::GetInstance().SerializeProfilePointer(file, pObject));
        EXPECT_TRUE(RZElementsProfileManager::GetInstance().SerializeProfilePointer(file, pHuman));
    });
    // An object reference takes 4 bytes and a human one 8, which makes 12 bytes of 0xFF for the
    // two.
    EXPECT_EQ(strBytes, std::string(12, '\xFF'));
    struct Case
    {
        std::string mstrBytes;
        bool mbObject;
        bool mbRead;
    };
    // Index 0 fails because the tables are empty, and 2 bytes fail because they are fewer than a
    // reference needs. The explicit lengths are needed where the bytes contain zeros, as a plain C
    // string would end at the first one.
    const Case aCases[] = {
        {std::string(4, '\xFF'), true, true},
        {std::string("\x00\x00\x00\x00", 4), true, false},
        {std::string(8, '\xFF'), false, true},
        {std::string("\x01\x00\x00\x00\x00\x00\x00\x00", 8), false, false},
        {std::string("\x07\x00\x00\x00\x00\x00\x00\x00", 8), false, true},  // no table of that kind: none
        {std::string("\xFF\xFF", 2), true, false},
    };
    for (const Case& c : aCases)
    {
        tw_test::WriteFile("ref.bin", c.mstrBytes);
        KWFile file;
        ASSERT_EQ(file.Open("ref.bin", KWFile::kModeRead), 0);
        ::testing::internal::CaptureStderr();
        bool b = false;
        if (c.mbObject)
            b = RZElementsProfileManager::GetInstance().SerializeProfilePointer(file, pObject);
        else
            b = RZElementsProfileManager::GetInstance().SerializeProfilePointer(file, pHuman);
        ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(b, c.mbRead) << c.mstrBytes.size();
        // The pointer must be null after a refused read as well as after a reference to none.
        EXPECT_EQ(c.mbObject ? static_cast<const void*>(pObject) : static_cast<const void*>(pHuman), nullptr);
    }
}
}  // namespace
