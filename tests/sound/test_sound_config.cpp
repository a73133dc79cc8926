// The player's sound options record.
#include <gtest/gtest.h>

#include "KWFile.h"
#include "RZSoundConfig.h"
#include "SoundTestSupport.h"

namespace
{
using sound_test::SoundFolderTest;
using sound_test::WriteFixture;

// A record made without a file already has all its fields set, before any call to Serialize.
TEST(SoundConfig, NewProfileHasFullLevelsAFifthOfFiveAndNoOptions)
{
    const RZSoundConfig config;
    EXPECT_EQ(config.muwMusicLevel, 9);
    EXPECT_EQ(config.muwDialogueLevel, 9);
    EXPECT_EQ(config.muwEffectsLevel, 9);
    EXPECT_EQ(config.muwSpeechLevel, 9);
    EXPECT_EQ(config.muwFifthLevel, 5);
    EXPECT_FALSE(config.mb3D);
    EXPECT_FALSE(config.mbNoSlowMotionMusic);
}

using SoundConfigFile = SoundFolderTest;

// Serialize reads or writes by the mode of the file it is given. The record holds the 3D option,
// the slow motion option, then dialogue, speech, effects, music and the fifth level; the first
// file gives each level its own number, so a swap shows.
TEST_F(SoundConfigFile, StoredOrderDiffersFromFieldOrderAndLevelsAreKeptAsRead)
{
    ASSERT_TRUE(WriteFixture("a.cfg", "s.sound_config(1, 0, 2, 3, 4, 5, 6)"));
    // 12 and 65535 lie above a new profile's 9 and must come through unclamped.
    ASSERT_TRUE(WriteFixture("b.cfg", "s.sound_config(0, 1, 12, 0, 9, 65535, 0)"));
    RZSoundConfig config;
    {
        KWFile file("a.cfg", KWFile::kModeRead);
        ASSERT_TRUE(config.Serialize(file));
    }
    EXPECT_TRUE(config.mb3D);
    EXPECT_FALSE(config.mbNoSlowMotionMusic);
    EXPECT_EQ(config.muwDialogueLevel, 2);
    EXPECT_EQ(config.muwSpeechLevel, 3);
    EXPECT_EQ(config.muwEffectsLevel, 4);
    EXPECT_EQ(config.muwMusicLevel, 5);
    EXPECT_EQ(config.muwFifthLevel, 6);

    {
        KWFile file("b.cfg", KWFile::kModeRead);
        // Reading into the same object must replace the old values; both options flip here.
        ASSERT_TRUE(config.Serialize(file));
    }
    EXPECT_FALSE(config.mb3D);
    EXPECT_TRUE(config.mbNoSlowMotionMusic);
    EXPECT_EQ(config.muwDialogueLevel, 12);
    EXPECT_EQ(config.muwMusicLevel, 65535);

    // Written back, the record is the writer's byte for byte; a copy too.
    const RZSoundConfig copy(config);
    {
        KWFile file("out.cfg", KWFile::kModeWrite);
        ASSERT_TRUE(RZSoundConfig(copy).Serialize(file));
    }
    // The block above has closed the output file, so its bytes are complete when compared.
    EXPECT_EQ(tw_test::ReadFile("out.cfg"), tw_test::ReadFile("b.cfg"));
}

TEST_F(SoundConfigFile, CutRecordIsReportedAndRefused)
{
    // 23 bytes keep the whole 16-byte tag and break off among the values.
    ASSERT_TRUE(WriteFixture("cut.cfg", "s.sound_config(1, 1, 2, 3, 4, 5, 6)[:23]"));
    RZSoundConfig config;
    KWFile file("cut.cfg", KWFile::kModeRead);
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(config.Serialize(file));
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("Serialize failed reason is"), std::string::npos);
}

TEST_F(SoundConfigFile, WrongTagIsReportedAndRefused)
{
    // Only the 16 bytes of the tag are replaced. The values after them stay as written, so the tag
    // alone causes the refusal.
    ASSERT_TRUE(WriteFixture("tag.cfg", "b'\\0' * 16 + s.sound_config(1, 1, 2, 3, 4, 5, 6)[16:]"));
    RZSoundConfig config;
    KWFile file("tag.cfg", KWFile::kModeRead);
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(config.Serialize(file));
    EXPECT_NE(::testing::internal::GetCapturedStderr().find(
                  "Digital signature of readed stream is not valid (expected RZSoundConfig)"),
              std::string::npos);
}
}  // namespace
