// The player character's save section: a save, a load into a fresh character
// and a second save give the same bytes; the selected byte only above
// version 5; references by creation id; cut sections are refused.
#include "HumanTestSupport.h"

#include <gtest/gtest.h>

#include "RZElementActorPC.h"
#include "RZSequenceElementMovement.h"

using human_test::HumanWorld;
using human_test::PC;

namespace
{
// Each test gets its own world with one other character, the target, registered in it. Fill gives
// a character a state worth saving, Save writes it through a file and returns the bytes, and Load
// reads bytes back through a second file into the character passed in.
class PCSave : public ::testing::Test, public HumanWorld
{
protected:
    PCSave()
    {
        mpProfile = &mProfiles.Fighter();
        gulCreationCounter = 40;
        mpTarget = std::make_unique<PC>();
        // The fixture keeps ownership of the target; the world gets raw pointers. A load finds the
        // saved attack target through this list, which is why emptying it later makes the same
        // bytes fail.
        mWorld.mvecKnown = {mpTarget.get()};
        mWorld.mlistElements.InsertLast(mpTarget.get());
    }
    // The state is allocated here, and the flag set with it marks the character as its owner, so
    // the two lines belong together.
    void Fight(PC& pc)
    {
        pc.mpStateHuman = new RZStateFighter(mpProfile);
        pc.mbOwnsState = true;
    }
    void Fill(PC& pc)
    {
        Fight(pc);
        pc.mpStateHuman->mslLifePoints = 61;
        pc.mbPlayable = false;
        pc.mbSelected = true;
        pc.mulBeamMeIndex = 2;
        pc.mptEcho = KWGeoPoint2D(3.5f, -1.0f);
        pc.mulQuickActionKind[1] = RZQuickAction::kStandUp;
        pc.mulQuickActionParameter[1] = 0;
        pc.mpAttackTarget = mpTarget.get();
        pc.mlReinforcementCountdown = 17;
        pc.mulPCIndex = 3;
        pc.mulSoldiersDetected = 2;
        pc.mulRescuedFighterID = 0;
    }
    std::string Save(PC& pc, uint32_t ulVersion = 18)
    {
        return element_test::Written("pc.bin", [&](KWFile& file) { EXPECT_TRUE(pc.Serialize(file)); }, ulVersion);
    }
    bool Load(PC& pc, const std::string& strBytes, uint32_t ulVersion = 18)
    {
        tw_test::WriteFile("pc_in.bin", strBytes);
        KWFile file;
        EXPECT_EQ(file.Open("pc_in.bin", KWFile::kModeRead), 0);
        // Must come before Serialize, because the version decides whether the selected byte is
        // expected in the stream.
        file.SetVersion(ulVersion);
        return pc.Serialize(file);
    }

    const RZProfileFighter* mpProfile = nullptr;
    std::unique_ptr<PC> mpTarget;
};

TEST_F(PCSave, ASaveLoadsIntoAFreshCharacterAndSavesTheSame)
{
    PC saved;
    Fill(saved);
    const std::string strFirst = Save(saved);

    PC loaded;
    loaded.mulCreationID = saved.mulCreationID;
    ASSERT_TRUE(Load(loaded, strFirst));
    EXPECT_FALSE(loaded.mbPlayable);
    EXPECT_TRUE(loaded.mbSelected);
    EXPECT_EQ(loaded.mulBeamMeIndex, 2u);
    EXPECT_EQ(loaded.mpAttackTarget, mpTarget.get());
    EXPECT_EQ(loaded.mulQuickActionKind[1], RZQuickAction::kStandUp);
    EXPECT_EQ(loaded.mlReinforcementCountdown, 17);
    EXPECT_EQ(loaded.mpStateHuman->mslLifePoints, 61);
    // Comparing the whole save also catches a written field that the checks above do not name.
    EXPECT_EQ(Save(loaded), strFirst);
}

TEST_F(PCSave, VersionFiveAndBelowHasNoSelectedByte)
{
    PC saved;
    Fill(saved);
    const std::string strOld = Save(saved, 5);
    PC loaded;
    loaded.mulCreationID = saved.mulCreationID;
    ASSERT_TRUE(Load(loaded, strOld, 5));
    // Fill had set the flag, so false here is the fresh character's own value and shows that the
    // old layout carries none.
    EXPECT_FALSE(loaded.mbSelected);
    EXPECT_EQ(loaded.mlReinforcementCountdown, 17);
}

TEST_F(PCSave, CutSectionsAndUnknownReferencesAreRefused)
{
    PC saved;
    Fill(saved);
    const std::string strBytes = Save(saved);
    // Each number is how many bytes are taken off the end, so the last one leaves a single byte.
    for (size_t ulCut : {size_t{1}, size_t{4}, size_t{9}, strBytes.size() / 2, strBytes.size() - 1})
    {
        PC loaded;
        loaded.mulCreationID = saved.mulCreationID;
        ::testing::internal::CaptureStderr();
        EXPECT_FALSE(Load(loaded, strBytes.substr(0, strBytes.size() - ulCut))) << ulCut;
        // A cut inside the first signature is reported as a bad signature.
        const std::string strErr = ::testing::internal::GetCapturedStderr();
        EXPECT_TRUE(strErr.find("Serialize failed") != std::string::npos ||
                    strErr.find("Digital signature of readed stream is not valid") != std::string::npos)
            << ulCut;
    }
    // The bytes are complete this time; what fails is the lookup of the attack target.
    mWorld.mvecKnown.clear();
    PC loaded;
    loaded.mulCreationID = saved.mulCreationID;
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(Load(loaded, strBytes));
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("unknown creation id"), std::string::npos);
}
}  // namespace
