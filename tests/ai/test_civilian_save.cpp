// The civilian's save section against the independent writer's layouts
// (civilian_save_fixtures.py): the hostage byte only above version 7, the
// civilian reference in brain format, a whole civilian brain, every cut and
// a reference naming no element refused with a report.
#include "BrainTestSupport.h"

#include <gmock/gmock.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "KWFile.h"
#include "RZArtificialBonhomie.h"
#include "TwTestSupport.h"
#include "elements/ElementTestSupport.h"

using ::testing::HasSubstr;

namespace
{
// Two civilians stand in the world's element list: the first owns the brain that is saved and
// loaded, the second exists so that the brain's reference has another element to name.
class CivilianSave : public ::testing::Test, public brain_test::BrainWorld
{
protected:
    // Runs once for the suite: the script writes the expected saves into the scratch directory,
    // where File() later reads them. A non-zero exit status is a fatal failure here.
    static void SetUpTestSuite()
    {
        mpScratch = new tw_test::ScratchDir;
        const std::string strCommand = std::string("python3 '") + tw_test::SupportDir() +
                                       "/civilian_save_fixtures.py' '" + mpScratch->Path() + "'";
        ASSERT_EQ(std::system(strCommand.c_str()), 0);
    }
    static void TearDownTestSuite()
    {
        delete mpScratch;
        mpScratch = nullptr;
    }

    CivilianSave()
    {
        mAI.Install();
        mpCivilian = std::make_unique<npc_test::NPC>(RZElementType::kCivilian);
        mpOther = std::make_unique<npc_test::NPC>(RZElementType::kCivilian);
        mWorld.mlistElements.InsertLast(mpCivilian.get());
        mWorld.mlistElements.InsertLast(mpOther.get());
    }
    // The world's list holds raw pointers to the two NPCs. This body runs before the unique_ptr
    // members are destroyed, and the world is a base that outlives them, so the list is emptied
    // first.
    ~CivilianSave() override { mWorld.mlistElements.Clear(); }

    // The cast is to a reference, so a brain of another type throws std::bad_cast instead of
    // yielding null.
    RZArtificialBonhomie& B() { return dynamic_cast<RZArtificialBonhomie&>(mpCivilian->GetBrain()); }
    static std::string File(const std::string& strName) { return tw_test::ReadFile(mpScratch->Path() + "/" + strName); }
    // With bWhole the save goes through SerializeThisAI; otherwise SerializeExactlyThisAI writes
    // the civilian's section alone, the same call that Load() reads with.
    std::string Save(uint32_t ulVersion, bool bWhole = false)
    {
        return element_test::Written(
            "save.bin",
            [&](KWFile& f) { EXPECT_TRUE(bWhole ? B().SerializeThisAI(f) : B().SerializeExactlyThisAI(f)); },
            ulVersion);
    }
    // The version is set by hand on the opened file and must match the one the bytes were written
    // with. The result is returned rather than checked, since the tests expect both success and
    // refusal.
    bool Load(const std::string& strBytes, uint32_t ulVersion)
    {
        tw_test::WriteFile("load.bin", strBytes);
        KWFile file;
        EXPECT_EQ(file.Open("load.bin", KWFile::kModeRead), 0);
        file.SetVersion(ulVersion);
        return B().SerializeExactlyThisAI(file);
    }
    // Each value is the opposite of, or differs from, what the round trip sets before loading, so
    // a field that was not read back shows up.
    void Fill()
    {
        RZArtificialBonhomie& b = B();
        b.mbHostage = true;
        b.muwPanicMark = 0x1234;
        b.muwCivilianValue = 0xBEEF;
        b.mbStartFlag = false;
        b.mpCivilianRef = mpOther.get();
        b.mbMayGoAway = false;
    }

    static inline tw_test::ScratchDir* mpScratch = nullptr;
    RZArtificialIntelligenceFactory mAI;
    std::unique_ptr<npc_test::NPC> mpCivilian;
    std::unique_ptr<npc_test::NPC> mpOther;
};

TEST_F(CivilianSave, VersionsSevenAndEightWriteTheirLayoutsAndReadBackToTheSameBytes)
{
    for (const uint32_t ulVersion : {7u, 8u})
    {
        Fill();
        const std::string strSaved = Save(ulVersion);
        ASSERT_EQ(strSaved, File("civilian_v" + std::to_string(ulVersion) + ".sav")) << ulVersion;
        RZArtificialBonhomie& b = B();
        // At version 8 this starts false, so the true expected after loading can only come from
        // the file.
        b.mbHostage = ulVersion == 7;  // not in a version 7 save: kept as it is
        b.muwPanicMark = 0;
        b.muwCivilianValue = 0;
        b.mbStartFlag = true;
        b.mpCivilianRef = nullptr;
        b.mbMayGoAway = true;
        ASSERT_TRUE(Load(strSaved, ulVersion));
        EXPECT_TRUE(b.mbHostage);
        EXPECT_EQ(b.muwPanicMark, 0x1234);
        EXPECT_EQ(b.muwCivilianValue, 0xBEEF);
        EXPECT_FALSE(b.mbStartFlag);
        EXPECT_EQ(b.mpCivilianRef, mpOther.get());
        EXPECT_FALSE(b.mbMayGoAway);
        // Saving the loaded brain again also catches a field that reads back into the wrong state
        // without failing.
        EXPECT_EQ(Save(ulVersion), strSaved);
    }
}

TEST_F(CivilianSave, AFreshCivilianBrainFollowsTheBaseBrainsSection)
{
    EXPECT_EQ(Save(8, true), File("civilian_brain.sav"));
}

TEST_F(CivilianSave, ACutOrAReferenceToNoElementIsReportedAndRefused)
{
    for (const uint32_t ulVersion : {7u, 8u})
    {
        const std::string strSaved = File("civilian_v" + std::to_string(ulVersion) + ".sav");
        // Tries every proper prefix, from the empty file at 0 to one byte short of the whole.
        for (size_t cut = 0; cut < strSaved.size(); ++cut)
        {
            ::testing::internal::CaptureStderr();
            EXPECT_FALSE(Load(strSaved.substr(0, cut), ulVersion)) << ulVersion << " " << cut;
            const std::string strError = ::testing::internal::GetCapturedStderr();
            // The tag reports its own signature; every field after it the stream's reason.
            if (cut >= 16)
                EXPECT_THAT(strError, HasSubstr("Serialize failed reason is")) << cut;
        }
    }
    // A cut in the civilian's own fields names this section.
    ::testing::internal::CaptureStderr();
    // Seventeen bytes end one byte past the 16 of the tag, so the read fails among the fields that
    // follow it.
    EXPECT_FALSE(Load(File("civilian_v8.sav").substr(0, 17), 8));
    EXPECT_THAT(::testing::internal::GetCapturedStderr(), HasSubstr("F:RZartificialbonhomie"));

    ::testing::internal::CaptureStderr();
    // This file is passed whole, so the refusal comes from its content and not from running out of
    // bytes.
    EXPECT_FALSE(Load(File("civilian_bad_ref.sav"), 8));
    EXPECT_THAT(::testing::internal::GetCapturedStderr(), HasSubstr("Serialize failed reason is"));
}
}  // namespace
