// Jingles, dialogue streams, sound modes and music modes of the engine, on
// the real mixer (the dummy driver's audio thread runs the callbacks) with
// set fractions and tones made by ffmpeg.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_mixer.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "RZElementsArtificialIntelligence.h"
#include "RZGlobalOptions.h"
#include "RZSound.h"
#include "SoundTestSupport.h"

namespace
{
using sound_test::MakeTone;
using sound_test::RandomScript;

// Stands in for the player's profile. The configuration is returned by value, so after changing
// mConfig a test must call ApplyVolumes for the engine to take the new levels.
class FakeProfiles : public RZSoundPlayerProfileManager
{
public:
    RZSoundConfig GetActiveSoundConfig() const override { return mConfig; }
    RZSoundConfig mConfig;
};

// Supplies the side and the number of missions done, from which InitializeMusic picks the quiet
// loop.
class FakeCampaign : public RZSoundCampaign
{
public:
    uint32_t GetSide() const override { return mulSide; }
    uint32_t GetNumberOfMissionsDone() const override { return mulDone; }
    uint32_t mulSide = 0;
    uint32_t mulDone = 0;
};

// Waits for the audio thread, without timing anything: the mixer's dummy
// driver mixes a buffer about every 93 ms.
template <typename Condition>
bool Eventually(Condition condition)
{
    // At least three seconds in all, but it returns at the first success. The condition is tried
    // once more after the last delay.
    for (int i = 0; i < 600; ++i)
    {
        if (condition())
            return true;
        SDL_Delay(5);
    }
    return condition();
}

// A fatal path, run with the mixer's audio thread stopped first: a process
// that exits while it mixes can crash in it, and a forked child could
// inherit its locks held (the cases also ask for the threadsafe style). The
// engine stays flagged open; the paths fail before they touch the mixer.
template <typename Statement>
void Dies(Statement statement)
{
    // Used inside EXPECT_EXIT, so this runs in the child process. The parent's mixer stays open
    // and its test can go on.
    Mix_CloseAudio();
    statement();
}

// The engine opened as the game opens it, with the music names of a mission
// whose files are spelt in other cases than the names.
class MusicTest : public sound_test::SoundFolderTest
{
protected:
    // Options, folders, profile and campaign are in place before the engine is opened, and the
    // mission's names before InitializeMusic, which fills the loop lists from them.
    void SetUp() override
    {
        SoundFolderTest::SetUp();
        std::system("mkdir -p Data/Musics");
        // The options are global to the process; TearDown puts this one back for the tests that
        // follow.
        mbOldSound = gGlobalOptions.mbSound;
        gGlobalOptions.mbSound = true;
        gGlobalOptions.mstrMusicsFolder = "Data/Musics";
        // The static pointers refer to members of this fixture, so TearDown has to clear them
        // before the fixture goes away.
        RZSoundPlayerProfileManager::mpManager = &mProfiles;
        RZSoundCampaign::mpCampaign = &mCampaign;
        for (const char* pszFile : {"Data/Musics/greenmafia01.ogg", "Data/Musics/GREENMAFIA01 INTRO.OGG",
                                    "Data/Musics/alert loop.ogg", "Data/Musics/Fight Loop.ogg",
                                    "Data/Musics/my bloody valentine.ogg", "Data/Musics/menu.ogg"})
            ASSERT_TRUE(MakeTone(pszFile, "1", 44100, 2, 440));
        mpSound = std::make_unique<RZSound>();
        std::string strError;
        ASSERT_TRUE(mpSound->InitializeSound(0, false, strError)) << strError;
        // Takes the factors from the profile's configuration; a volume asked for earlier would not
        // reflect it.
        mpSound->ApplyVolumes(false);
        mMission.mstrAlertMusic = "Alert Loop";
        mMission.mstrFightMusic = "Fight Loop";
        mpSound->InitializeMusic(&mMission);
    }
    void TearDown() override
    {
        // The engine goes first, while the profile and campaign it can reach through the static
        // pointers are still there.
        mpSound.reset();
        RZSoundPlayerProfileManager::mpManager = nullptr;
        RZSoundCampaign::mpCampaign = nullptr;
        // These counters are static and steer MusicCallback, so a value left over would change the
        // music pressure in a later test.
        RZElementsArtificialIntelligence::muwRedAlertSoldiers = 0;
        RZElementsArtificialIntelligence::muwYellowAlertSoldiers = 0;
        gGlobalOptions.mbSound = mbOldSound;
        SoundFolderTest::TearDown();
    }

    // Writes the pressures directly, without the cap of 256 and without asking for a mode change,
    // so a test must set mbMusicModeChange itself.
    void SetPressures(uint32_t ulQuiet, uint32_t ulAlert, uint32_t ulFight)
    {
        mpSound->mulQuietPressure = ulQuiet;
        mpSound->mulAlertPressure = ulAlert;
        mpSound->mulFightPressure = ulFight;
    }

    FakeProfiles mProfiles;
    FakeCampaign mCampaign;
    RZSoundProfileMission mMission;
    std::unique_ptr<RZSound> mpSound;
    bool mbOldSound = false;
};

// ---- Music modes ----------------------------------------------------------------------

struct Choice
{
    // The pressures before the turn, the mode before and after it, and the expected
    // mbQuietIntroWanted after it.
    uint32_t ulQuiet, ulAlert, ulFight;
    RZmusicMode before;
    RZmusicMode after;
    bool bIntro;
};

TEST_F(MusicTest, ChangeChoosesTheHighestPressureAfterTheTurnsDecayTiesGoingToTheCalmerMode)
{
    // All three pressures fall by one before they are compared. 128/129/0 becomes 127/128/0 and
    // alert wins; 128/128/128 becomes a tie at 127 and quiet wins. In the last case special stays,
    // whatever the pressures.
    const Choice cases[] = {
        {128, 128, 0, RZMUSIC_NONE, RZMUSIC_QUIET, true},
        {128, 129, 0, RZMUSIC_QUIET, RZMUSIC_ALERT, true},
        {128, 128, 128, RZMUSIC_ALERT, RZMUSIC_QUIET, true},
        {128, 128, 129, RZMUSIC_QUIET, RZMUSIC_FIGHT, false},
        {0, 200, 129, RZMUSIC_FIGHT, RZMUSIC_ALERT, true},
        {0, 1, 0, RZMUSIC_QUIET, RZMUSIC_QUIET, false},  // alert falls to 0 first: a tie
        {256, 0, 256, RZMUSIC_SPECIAL, RZMUSIC_SPECIAL, true},
    };
    for (const Choice& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.ulQuiet << " " << c.ulAlert << " " << c.ulFight << " from " << c.before);
        mpSound->mMusicMode = c.before;
        // Set before each case so that losing it can be seen: a change to fight drops it, and so
        // does quiet following quiet, while the other cases keep it.
        mpSound->mbQuietIntroWanted = true;
        SetPressures(c.ulQuiet, c.ulAlert, c.ulFight);
        // Without this request the turn would lower the pressures and leave the mode alone.
        mpSound->mbMusicModeChange = true;
        mpSound->HourglassMusic();
        EXPECT_EQ(mpSound->mMusicMode, c.after);
        EXPECT_EQ(mpSound->mbQuietIntroWanted, c.bIntro);
        // The pressures are unsigned, so the fall has to stop at 0; one more step would wrap to
        // the largest value.
        EXPECT_EQ(mpSound->mulQuietPressure, c.ulQuiet == 0 ? 0 : c.ulQuiet - 1);
        EXPECT_EQ(mpSound->mulAlertPressure, c.ulAlert == 0 ? 0 : c.ulAlert - 1);
        EXPECT_FALSE(mpSound->mbMusicModeChange);
        EXPECT_FALSE(mpSound->mbMusicRestart);
        ASSERT_NE(mpSound->mpMusicLoopStream, nullptr);
        EXPECT_EQ(Mix_PlayingMusic(), 1);
        // Music factor 1: trunc(255) / 2 / 2.
        EXPECT_EQ(Mix_VolumeMusic(-1), 63);
    }
}

TEST_F(MusicTest, FallingPressuresAloneChangeNothingAndAnEmptyNameIsSilence)
{
    // Four turns on 3 go 2, 1, 0, 0: the last one checks the floor.
    SetPressures(3, 2, 0);
    for (int i = 0; i < 4; ++i)
        mpSound->HourglassMusic();
    EXPECT_EQ(mpSound->mulQuietPressure, 0u);
    EXPECT_EQ(mpSound->mMusicMode, RZMUSIC_NONE);
    EXPECT_EQ(mpSound->mpMusicLoopStream, nullptr);

    mMission.mstrAlertMusic.clear();
    // Called again so that the loop lists are built anew from the changed mission.
    mpSound->InitializeMusic(&mMission);
    SetPressures(0, 200, 0);
    mpSound->mbMusicModeChange = true;
    mpSound->HourglassMusic();
    // The mode changes even though there is nothing to play, so a null stream does not mean that
    // no mode is set.
    EXPECT_EQ(mpSound->mMusicMode, RZMUSIC_ALERT);
    EXPECT_EQ(mpSound->mpMusicLoopStream, nullptr);
    EXPECT_EQ(Mix_PlayingMusic(), 0);
}

TEST_F(MusicTest, LoopIndexIsTheFractionTimesTheListSizeTruncated)
{
    // With the loop from the mission the list now holds three entries.
    mpSound->marrayFightLoops.InsertLast("Fight Loop");
    mpSound->marrayFightLoops.InsertLast("Fight Loop");
    // Times three and truncated: 0.34 gives 1.02 and index 1, 0.7 gives 2.1 and index 2. A
    // fraction of exactly 1.0 gives 3, one past the end, and must be held at 2.
    RandomScript::Set({0.0f, 0.34f, 0.7f, 0.99999994f, 1.0f});
    for (uint16_t uwExpected : {0, 1, 2, 2, 2})
    {
        // Repeated on each round, since a turn lowers the pressures and clears the request.
        SetPressures(0, 0, 200);
        mpSound->mbMusicModeChange = true;
        mpSound->HourglassMusic();
        EXPECT_EQ(mpSound->mMusicMode, RZMUSIC_FIGHT);
        EXPECT_EQ(mpSound->muwLoopIndex, uwExpected);
    }
    // In this style the child runs the test program again from the start, instead of going on from
    // a fork of a process that has an audio thread.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Each index is one past the end of its list: fight has three loops here, alert and quiet one
    // each.
    EXPECT_EXIT(Dies([&] { mpSound->GetFightMusic(3); }), ::testing::ExitedWithCode(255),
                "Trying to get an non existing music loop for fight mode");
    EXPECT_EXIT(Dies([&] { mpSound->GetAlertMusic(1); }), ::testing::ExitedWithCode(255),
                "Trying to get an non existing music loop for alert mode");
    EXPECT_EXIT(Dies([&] { mpSound->GetQuietMusic(1, true); }), ::testing::ExitedWithCode(255),
                "Trying to get an non existing music loop for quiet mode");
}

TEST_F(MusicTest, AMissingLoopFileIsFatal)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    Mix_Music* pStream = nullptr;
    // The path is put together from the music folder, the given name and the extension. The
    // expected text is a regular expression, so the reason given by the library may be anything.
    EXPECT_EXIT(Dies([&] { mpSound->OpenStream("Nothing", pStream); }), ::testing::ExitedWithCode(255),
                "FATAL:  \"Data/Musics/Nothing.Ogg\": .* !");
}

struct Escalation
{
    // The current mode, the mode asked for, and whether a change is requested.
    RZmusicMode current;
    RZmusicMode asked;
    bool bChange;
};

TEST_F(MusicTest, SetMusicModeRaisesItsPressureAndAsksForAChangeOnlyWhenEscalating)
{
    // Alert, fight and special ask for a change when they rank above the current mode. Quiet does
    // not, not even from no music at all; it just adds to its pressure.
    const Escalation cases[] = {
        {RZMUSIC_NONE, RZMUSIC_QUIET, false},  {RZMUSIC_QUIET, RZMUSIC_ALERT, true},
        {RZMUSIC_ALERT, RZMUSIC_ALERT, false}, {RZMUSIC_FIGHT, RZMUSIC_ALERT, false},
        {RZMUSIC_ALERT, RZMUSIC_FIGHT, true},  {RZMUSIC_FIGHT, RZMUSIC_FIGHT, false},
        {RZMUSIC_FIGHT, RZMUSIC_SPECIAL, true}, {RZMUSIC_SPECIAL, RZMUSIC_SPECIAL, false},
        {RZMUSIC_QUIET, RZMUSIC_NONE, false},
    };
    for (const Escalation& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.asked << " in " << c.current);
        // Asking for a mode adds 128 to its own pressure: quiet goes from 100 to 228, fight from 0
        // to 128, and alert would reach 328 but is held at 256.
        SetPressures(100, 200, 0);
        mpSound->mMusicMode = c.current;
        mpSound->mbMusicModeChange = false;
        mpSound->SetMusicMode(c.asked);
        EXPECT_EQ(mpSound->mbMusicModeChange, c.bChange);
        EXPECT_EQ(mpSound->mulQuietPressure, c.asked == RZMUSIC_QUIET ? 228u : 100u);
        EXPECT_EQ(mpSound->mulAlertPressure, c.asked == RZMUSIC_ALERT ? 256u : 200u);  // capped
        EXPECT_EQ(mpSound->mulFightPressure, c.asked == RZMUSIC_FIGHT ? 128u : 0u);
    }

    mpSound->mbMusicModeChange = false;
    // Forcing drops the old pressures before adding: alert ends at 128, not at the cap it would
    // reach from the 200 of the last case, and the other two are 0.
    mpSound->ForceMusicMode(RZMUSIC_ALERT);
    EXPECT_EQ(mpSound->mulQuietPressure, 0u);
    EXPECT_EQ(mpSound->mulAlertPressure, 128u);
    EXPECT_EQ(mpSound->mulFightPressure, 0u);
    EXPECT_TRUE(mpSound->mbMusicModeChange);
    mpSound->mbMusicModeChange = false;
    mpSound->ForceMusicMode(RZMUSIC_SPECIAL);
    // Special has no pressure of its own, so forcing it leaves the others as they were and just
    // asks for the change.
    EXPECT_EQ(mpSound->mulAlertPressure, 128u);
    EXPECT_TRUE(mpSound->mbMusicModeChange);
}

TEST_F(MusicTest, MusicCallbackRaisesThePressureOfTheAlertCounters)
{
    // Red outranks yellow: with 2 red and 3 yellow the fight pressure rises and alert stays at 0.
    // With neither, quiet rises.
    struct Counters
    {
        uint16_t uwRed, uwYellow;
        uint32_t ulQuiet, ulAlert, ulFight;
    };
    for (const Counters& c : {Counters{0, 0, 128, 0, 0}, Counters{0, 3, 0, 128, 0}, Counters{2, 3, 0, 0, 128}})
    {
        SetPressures(0, 0, 0);
        mpSound->mbMusicModeChange = false;
        RZElementsArtificialIntelligence::muwRedAlertSoldiers = c.uwRed;
        RZElementsArtificialIntelligence::muwYellowAlertSoldiers = c.uwYellow;
        // A static function, as the mixer's hook is a plain function pointer with no argument for
        // an engine.
        RZSound::MusicCallback();
        EXPECT_EQ(mpSound->mulQuietPressure, c.ulQuiet);
        EXPECT_EQ(mpSound->mulAlertPressure, c.ulAlert);
        EXPECT_EQ(mpSound->mulFightPressure, c.ulFight);
        // Requested in all three cases, quiet included, unlike with SetMusicMode: the finished
        // stream needs a successor.
        EXPECT_TRUE(mpSound->mbMusicModeChange);
    }

    // The mixer calls it at the end of a once-played stream.
    ASSERT_TRUE(MakeTone("Data/Musics/short.ogg", "40f", 44100, 2, 440));
    Mix_Music* pStream = nullptr;
    // "SHORT" finds short.ogg, as names are matched to files without regard to case.
    mpSound->OpenStream("SHORT", pStream);
    SetPressures(0, 0, 0);
    mpSound->mbMusicModeChange = false;
    // The last argument turns looping off; a stream that loops forever does not reach the end that
    // calls the hook.
    mpSound->PlayStream(pStream, &RZSound::MusicCallback, false);
    EXPECT_TRUE(Eventually([&] { return mpSound->mbMusicModeChange.load(); }));
    // The counters still hold the last case, 2 red and 3 yellow, hence fight. Reading the pressure
    // as soon as the flag is seen needs the callback to raise the pressure before it sets the
    // flag.
    EXPECT_EQ(mpSound->mulFightPressure, 128u);
    mpSound->StopStream(pStream);
    // The stream is passed by reference and cleared, so the caller is not left with a dangling
    // pointer.
    EXPECT_EQ(pStream, nullptr);
}

struct Names
{
    uint32_t ulSide, ulDone;
    const char* pszQuiet;
};

TEST_F(MusicTest, InitializeMusicNamesTheQuietLoopBySideAndMissionsDone)
{
    // On side 0 the third loop is in use by five missions done, where four still give the second.
    // Side 1 has names of its own.
    for (const Names& c : {Names{0, 0, "GREENMafia01"}, Names{0, 4, "GREENMafia02"}, Names{0, 5, "GREENMafia03"},
                           Names{1, 3, "GREENPolice01"}, Names{1, 7, "GREENPolice02"}})
    {
        mCampaign.mulSide = c.ulSide;
        mCampaign.mulDone = c.ulDone;
        mpSound->InitializeMusic(&mMission);
        EXPECT_EQ(mpSound->GetQuietMusic(0, false), c.pszQuiet);
        EXPECT_EQ(mpSound->GetQuietMusic(0, true), std::string(c.pszQuiet) + " Intro");
        EXPECT_EQ(mpSound->GetAlertMusic(0), "Alert Loop");
        EXPECT_EQ(mpSound->GetFightMusic(0), "Fight Loop");
        // Still one entry after several calls: InitializeMusic replaces the list instead of adding
        // to it.
        EXPECT_EQ(mpSound->marrayQuietLoops.GetSize(), 1u);
    }
    mpSound->marrayFightLoops.Clear();
    // An empty list is no error, whatever the index: the shared empty name is returned by
    // reference, so its address can be compared. An index past the end of a filled list is fatal
    // instead.
    EXPECT_EQ(&mpSound->GetFightMusic(5), &gstrNoMusicLoop);
}

// ---- Volumes --------------------------------------------------------------------------

TEST_F(MusicTest, VolumesAreTruncatedFactorsHalvedWhereTheMixerIsGivenThem)
{
    // A level counts as a ninth of the full factor, so 7 gives 7/9.
    mProfiles.mConfig.muwMusicLevel = 7;
    mProfiles.mConfig.muwEffectsLevel = 12;  // counts as 9
    mProfiles.mConfig.muwSpeechLevel = 0;
    mProfiles.mConfig.muwDialogueLevel = 4;
    mpSound->mbGeometryChanged = false;
    mpSound->ApplyVolumes(false);
    EXPECT_FLOAT_EQ(mpSound->mGeometry.mfMusicFactor, 7.0f / 9.0f);
    EXPECT_FLOAT_EQ(mpSound->mGeometry.mfEffectsFactor, 1.0f);
    EXPECT_FLOAT_EQ(mpSound->mGeometry.mfSpeechFactor, 0.0f);
    EXPECT_FLOAT_EQ(mpSound->mGeometry.mfDialogueFactor, 4.0f / 9.0f);
    // ApplyVolumes just flags the new music volume; the next music turn hands it to the mixer.
    EXPECT_TRUE(mpSound->mbMusicVolumeUpdate);
    EXPECT_TRUE(mpSound->mbGeometryChanged);
    mpSound->HourglassMusic();
    // 255 * 7 / 9 = 198.33 is truncated to 198, then halved twice to 49.
    EXPECT_EQ(Mix_VolumeMusic(-1), 198 / 2 / 2);

    mpSound->EnterDialogue();
    EXPECT_TRUE(mpSound->mbInDialogue);
    // A dialogue lowers music and effects to 0.3 of their level and leaves the dialogue's own
    // factor alone.
    EXPECT_FLOAT_EQ(mpSound->mGeometry.mfMusicFactor, 7.0f / 9.0f * 0.3f);
    EXPECT_FLOAT_EQ(mpSound->mGeometry.mfEffectsFactor, 0.3f);
    EXPECT_FLOAT_EQ(mpSound->mGeometry.mfDialogueFactor, 4.0f / 9.0f);
    mpSound->LeaveDialogue();
    EXPECT_FALSE(mpSound->mbInDialogue);
    EXPECT_FLOAT_EQ(mpSound->mGeometry.mfEffectsFactor, 1.0f);

    mpSound->SetMusicVolume(0.5f);
    // Acts at once, without a turn, and halves once at this point: 255 * 7 / 18 = 99.17 gives 99,
    // then 49.
    EXPECT_EQ(Mix_VolumeMusic(-1), static_cast<int>(255.0f * (7.0f / 9.0f * 0.5f)) / 2);

    ASSERT_TRUE(MakeTone("dialog.ogg", "1", 44100, 2, 440));
    mpSound->PlayDialog("dialog.ogg");
    // The dialogue plays on the mixer's music stream, so its volume is read there: 255 * 4 / 9
    // gives 113, halved to 56.
    EXPECT_EQ(Mix_VolumeMusic(-1), 113 / 2);
    // Twice the 56 the mixer holds; the odd unit of 113 was lost in the halving.
    EXPECT_FLOAT_EQ(mpSound->GetDialogVolume(), 112.0f);
    mpSound->CloseDialog();
}

// ---- Jingles --------------------------------------------------------------------------

TEST_F(MusicTest, AJingleThatEndsAtOnceIsSeenToEndAndFreedOnTheNextTurn)
{
    // The file is spelt in another case than the name the engine asks for, so this also covers the
    // lookup.
    ASSERT_TRUE(MakeTone("Data/Sounds/JINGLE_RECRUIT.ogg", "40f", 44100, 2, 440));
    mProfiles.mConfig.muwEffectsLevel = 7;
    mpSound->ApplyVolumes(false);
    ASSERT_EQ(Mix_PlayChannel(-1, nullptr, 0), -1);  // no chunk: nothing taken
    mpSound->PlayJingle(RZJINGLE_RECRUIT);
    ASSERT_NE(mpSound->mpJingleChunk, nullptr);
    EXPECT_EQ(mpSound->marrayChannels[0].mType, RZSS_JINGLE);
    // Jingles follow the effects level: 7/9 of 255 is 198, and the mixer gets half, 99.
    EXPECT_EQ(Mix_Volume(0, -1), 198 / 2);
    EXPECT_TRUE(Eventually([&] { return mpSound->mbJingleFinished.load(); }));
    // The callback has to reset the channel before it raises the finished flag, as this read
    // follows the flag directly.
    EXPECT_EQ(mpSound->mslJingleChannel, -1);
    // The chunk is freed in the turn and not in the callback, where SDL_mixer functions must not
    // be called.
    mpSound->HourglassJingle();
    EXPECT_EQ(mpSound->mpJingleChunk, nullptr);
    EXPECT_FALSE(mpSound->mbJingleFinished);
}

TEST_F(MusicTest, AJingleWithNoFreeChannelKeepsTheTrackedOneAndTheChannelVolumes)
{
    ASSERT_TRUE(MakeTone("Data/Sounds/jingle_Mission_Won.Ogg", "1", 44100, 2, 440));
    ASSERT_TRUE(MakeTone("Data/Sounds/jingle_PC_Jailed.Ogg", "1", 44100, 2, 440));
    mpSound->PlayJingle(RZJINGLE_MISSION_WON);
    Mix_Chunk* pTracked = mpSound->mpJingleChunk;
    ASSERT_NE(pTracked, nullptr);
    Mix_Chunk* pFiller = Mix_LoadWAV("Data/Sounds/jingle_Mission_Won.Ogg");
    for (int i = 1; i < 8; ++i)
    {
        // Looping fillers take channels 1 to 7, so that none becomes free during the test.
        ASSERT_EQ(Mix_PlayChannel(-1, pFiller, -1), i);
        Mix_Volume(i, 10);
    }
    // No channel is left, so playing fails with -1. That value must not be passed on to
    // Mix_Volume, where -1 means all channels; the fillers' volume of 10 would show it.
    mpSound->PlayJingle(RZJINGLE_PC_JAILED);
    EXPECT_EQ(mpSound->mpJingleChunk, pTracked);
    EXPECT_EQ(mpSound->mslJingleChannel, 0);
    for (int i = 1; i < 8; ++i)
        EXPECT_EQ(Mix_Volume(i, -1), 10);
    // Halted before the chunk is freed, since seven channels are still playing it.
    Mix_HaltChannel(-1);
    Mix_FreeChunk(pFiller);
}

TEST_F(MusicTest, AReplacedJinglePlaysOutAndIsFreedAfterItsChannelEnds)
{
    ASSERT_TRUE(MakeTone("Data/Sounds/jingle_Mission_Won.Ogg", "1", 44100, 2, 440));
    ASSERT_TRUE(MakeTone("Data/Sounds/jingle_Recruit.Ogg", "1", 44100, 2, 880));
    mpSound->PlayJingle(RZJINGLE_MISSION_WON);
    Mix_Chunk* pFirst = mpSound->mpJingleChunk;
    // The first jingle keeps channel 0 and plays on; the new one takes the next free channel and
    // becomes the tracked one.
    mpSound->PlayJingle(RZJINGLE_RECRUIT);
    EXPECT_EQ(mpSound->mslJingleChannel, 1);
    EXPECT_NE(mpSound->mpJingleChunk, pFirst);
    mpSound->HourglassJingle();
    EXPECT_EQ(Mix_Playing(0), 1);
    EXPECT_EQ(Mix_GetChunk(0), pFirst);
    // Replaced chunks are kept by channel until that channel ends. Freeing one earlier would cut
    // off the jingle still playing from it.
    EXPECT_EQ(mpSound->mReplacedJingles.mapChunks[0], pFirst);

    // Its end is not the tracked jingle's end.
    Mix_HaltChannel(0);
    EXPECT_FALSE(mpSound->mbJingleFinished);
    mpSound->HourglassJingle();
    // A null entry shows that the turn has released the replaced chunk, while the tracked jingle
    // plays on.
    EXPECT_EQ(mpSound->mReplacedJingles.mapChunks[0], nullptr);
    EXPECT_EQ(Mix_Playing(1), 1);
    Mix_HaltChannel(1);
    EXPECT_TRUE(mpSound->mbJingleFinished);
    mpSound->HourglassJingle();
    EXPECT_EQ(mpSound->mpJingleChunk, nullptr);
}

TEST_F(MusicTest, AMissingJingleIsFatalAndANotInitialisedEngineLoadsNone)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // No file is made for this jingle in the test, so loading it must end the process.
    EXPECT_EXIT(Dies([&] { mpSound->PlayJingle(RZJINGLE_PC_JAILED); }), ::testing::ExitedWithCode(255),
                "FATAL: MISSING FILE \"Data/Sounds/jingle_PC_Jailed.Ogg\". Unable to open jingle stream !");
    EXPECT_EXIT(Dies([&] { mpSound->PlayDialog("Dialogs/none.ogg"); }), ::testing::ExitedWithCode(255),
                "FATAL: MISSING FILE \"Dialogs/none.ogg\". Unable to open dialog stream !");
    // With the engine flagged as not initialised the same missing files do no harm: nothing is
    // loaded, and a dialogue reports success and is finished at once, so a caller waiting for its
    // end does not hang.
    mpSound->mbInitialized = false;
    mpSound->PlayJingle(RZJINGLE_PC_JAILED);
    EXPECT_TRUE(mpSound->PlayDialog("Dialogs/none.ogg"));
    EXPECT_TRUE(mpSound->IsDialogFinished());
    EXPECT_EQ(mpSound->GetDialogVolume(), 0.0f);
    mpSound->mbInitialized = true;
}

// ---- Dialogues ------------------------------------------------------------------------

TEST_F(MusicTest, ADialogueIsFinishedWhenItEndsOrIsClosed)
{
    std::system("mkdir -p Dialogs");
    ASSERT_TRUE(MakeTone("Dialogs/LINE_01.ogg", "40f", 44100, 2, 440));
    ASSERT_TRUE(MakeTone("Dialogs/line_02.ogg", "1", 44100, 2, 440));
    // Both the folder and the file are spelt differently from what is on disk.
    EXPECT_TRUE(mpSound->PlayDialog("dialogs/line_01.Ogg"));
    ASSERT_NE(mpSound->mpDialogueStream, nullptr);
    // Finished is reported as soon as the stream runs out; the stream itself stays until the next
    // turn frees it and clears mbDialogueEnded.
    EXPECT_TRUE(Eventually([&] { return mpSound->IsDialogFinished(); }));
    EXPECT_TRUE(mpSound->mbDialogueEnded);
    mpSound->HourglassDialogue();
    EXPECT_EQ(mpSound->mpDialogueStream, nullptr);
    EXPECT_FALSE(mpSound->mbDialogueEnded);

    EXPECT_TRUE(mpSound->PlayDialog("Dialogs/line_02.ogg"));
    EXPECT_FALSE(mpSound->IsDialogFinished());
    EXPECT_EQ(Mix_PlayingMusic(), 1);
    mpSound->PauseDialog();
    EXPECT_EQ(Mix_PausedMusic(), 1);
    mpSound->ResumeDialog();
    EXPECT_EQ(Mix_PausedMusic(), 0);
    mpSound->CloseDialog();
    // Closing needs no turn: the stream is gone and the dialogue finished when the call returns.
    EXPECT_TRUE(mpSound->IsDialogFinished());
    EXPECT_EQ(mpSound->mpDialogueStream, nullptr);
    EXPECT_EQ(Mix_PlayingMusic(), 0);
}

TEST_F(MusicTest, TheMusicWaitsForADialogueAndTheMenuMusicEndsOne)
{
    ASSERT_TRUE(MakeTone("line.ogg", "1", 44100, 2, 440));
    mpSound->PlayDialog("line.ogg");
    SetPressures(0, 200, 0);
    mpSound->mbMusicModeChange = true;
    mpSound->HourglassMusic();
    // The mixer has one music stream, so the request stays pending while the dialogue uses it. The
    // pressures fall all the same, from 200 to 199.
    EXPECT_TRUE(mpSound->mbMusicModeChange);
    EXPECT_EQ(mpSound->mulAlertPressure, 199u);
    EXPECT_EQ(mpSound->mpMusicLoopStream, nullptr);
    EXPECT_FALSE(mpSound->IsDialogFinished());

    // The menu's stream takes the music channel: the dialogue is over.
    mpSound->SetMode(RZSOUNDMODE_MENU, false);
    EXPECT_NE(mpSound->mpMenuMusicStream, nullptr);
    EXPECT_EQ(mpSound->mpDialogueStream, nullptr);
    EXPECT_TRUE(mpSound->IsDialogFinished());
    mpSound->SetMode(RZSOUNDMODE_STOP_MENU_MUSIC, false);
    EXPECT_EQ(mpSound->mpMenuMusicStream, nullptr);
    // The request made before the menu is still pending, and now that the stream is free it is
    // served.
    mpSound->HourglassMusic();
    EXPECT_EQ(mpSound->mMusicMode, RZMUSIC_ALERT);
    EXPECT_EQ(Mix_PlayingMusic(), 1);
}

// ---- Sound modes ----------------------------------------------------------------------

TEST_F(MusicTest, SoundModesPauseResumeAndTakeTheMenuMusic)
{
    ASSERT_TRUE(MakeTone("Data/Sounds/jingle_Recruit.Ogg", "1", 44100, 2, 440));
    Mix_Chunk* pChunk = Mix_LoadWAV("Data/Sounds/jingle_Recruit.Ogg");
    ASSERT_EQ(Mix_PlayChannel(-1, pChunk, -1), 0);
    ASSERT_EQ(Mix_PlayChannel(-1, pChunk, -1), 1);
    // Marks the second channel as a menu sound, which the menu mode must leave playing while it
    // pauses the first.
    mpSound->marrayChannels[1].mType = RZSS_MENU;

    mpSound->SetMode(RZSOUNDMODE_MENU, false);
    EXPECT_EQ(mpSound->mMode, RZSOUNDMODE_MENU);
    EXPECT_EQ(Mix_Paused(0), 1);
    EXPECT_EQ(Mix_Paused(1), 0);
    EXPECT_EQ(Mix_PlayingMusic(), 1);
    EXPECT_EQ(Mix_VolumeMusic(-1), 63);
    // Given twice without force it acts once.
    Mix_Resume(0);
    mpSound->SetMode(RZSOUNDMODE_MENU, false);
    EXPECT_EQ(Mix_Paused(0), 0);

    // Cleared first: the music started below then comes from a request made by the mode change
    // itself.
    mpSound->mbMusicModeChange = false;
    mpSound->SetMode(RZSOUNDMODE_GAME, true);
    EXPECT_EQ(mpSound->mpMenuMusicStream, nullptr);
    EXPECT_EQ(mpSound->mMode, RZSOUNDMODE_GAME);
    EXPECT_EQ(Mix_Paused(-1), 0);
    // The turn it runs chose the mission's music.
    EXPECT_EQ(mpSound->mMusicMode, RZMUSIC_QUIET);
    EXPECT_NE(mpSound->mpMusicLoopStream, nullptr);

    mpSound->SetMode(RZSOUNDMODE_PAUSE, false);
    // With -1 the mixer returns the number of paused channels: both, so a full pause spares no
    // menu sound.
    EXPECT_EQ(Mix_Paused(-1), 2);
    EXPECT_EQ(Mix_PausedMusic(), 1);
    mpSound->SetMode(RZSOUNDMODE_RESUME, false);
    EXPECT_EQ(Mix_Paused(-1), 0);
    EXPECT_EQ(Mix_PausedMusic(), 0);

    mpSound->mbMusicModeChange = false;
    mpSound->SetMode(RZSOUNDMODE_SLOW_MOTION, false);
    // The mode is set at once and not chosen by pressure; the turn then starts the music and keeps
    // special.
    EXPECT_EQ(mpSound->mMusicMode, RZMUSIC_SPECIAL);
    EXPECT_TRUE(mpSound->mbMusicModeChange);
    mpSound->HourglassMusic();
    EXPECT_EQ(mpSound->muwLoopIndex, 0);
    EXPECT_EQ(mpSound->mMusicMode, RZMUSIC_SPECIAL);
    mpSound->SetMode(RZSOUNDMODE_SLOW_MOTION_END, false);
    EXPECT_EQ(mpSound->mMusicMode, RZMUSIC_QUIET);

    mpSound->mbSlowMotionMusicAllowed = false;
    mpSound->mbMusicModeChange = false;
    // The sound mode is still taken, as the check on mMode further down shows, but the music is
    // left alone.
    mpSound->SetMode(RZSOUNDMODE_SLOW_MOTION, false);
    EXPECT_EQ(mpSound->mMusicMode, RZMUSIC_QUIET);
    EXPECT_FALSE(mpSound->mbMusicModeChange);

    mpSound->mbInitialized = false;
    // Ignored although forced, because the engine is flagged as not initialised.
    mpSound->SetMode(RZSOUNDMODE_PAUSE, true);
    EXPECT_EQ(mpSound->mMode, RZSOUNDMODE_SLOW_MOTION);
    mpSound->mbInitialized = true;
    Mix_HaltChannel(-1);
    Mix_FreeChunk(pChunk);
}

// ---- The audio thread during turns ----------------------------------------------------

// Run under the ThreadSanitizer build too: the mixer's callbacks fire while
// the turns run and read the shared fields.
TEST_F(MusicTest, CallbacksFireDuringTurns)
{
    ASSERT_TRUE(MakeTone("Data/Sounds/jingle_Recruit.Ogg", "40f", 44100, 2, 440));
    ASSERT_TRUE(MakeTone("Data/Musics/short.ogg", "40f", 44100, 2, 440));
    ASSERT_TRUE(MakeTone("line.ogg", "40f", 44100, 2, 440));
    Mix_Chunk* pShort = Mix_LoadWAV("Data/Sounds/jingle_Recruit.Ogg");

    int iJingles = 0;
    bool bStreamStarted = false;
    bool bMusicSeen = false;
    Mix_Music* pStream = nullptr;
    mpSound->PlayDialog("line.ogg");
    // Ends when three jingles have been started and the music callback has been seen; the limit of
    // 2000 turns keeps a failure from hanging the test.
    for (int iTurn = 0; iTurn < 2000 && !(iJingles >= 3 && bMusicSeen); ++iTurn)
    {
        // A null chunk means that a turn has freed the last jingle, so the whole cycle of start,
        // end and release repeats.
        if (mpSound->mpJingleChunk == nullptr)
        {
            mpSound->PlayJingle(RZJINGLE_RECRUIT);
            ++iJingles;
        }
        // The result is not checked: with all channels taken the call returns -1 and this turn
        // just has one sound less.
        Mix_PlayChannel(-1, pShort, 0);  // short effects on the other channels
        // The stream waits for the dialogue, as both need the mixer's one music stream.
        if (!bStreamStarted && mpSound->IsDialogFinished())
        {
            bStreamStarted = true;
            mpSound->OpenStream("short", pStream);
            // Cleared before the stream starts, so that a quiet pressure above 0 can be taken as
            // the callback's work. It adds 128 and a turn takes away one, so it stays visible for
            // many turns.
            SetPressures(0, 0, 0);
            mpSound->PlayStream(pStream, &RZSound::MusicCallback, false);
        }
        else if (bStreamStarted && mpSound->mulQuietPressure.load() > 0)
        {
            bMusicSeen = true;
        }
        mpSound->Hourglass();
        SDL_Delay(5);
    }
    EXPECT_TRUE(bStreamStarted);
    EXPECT_GE(iJingles, 3);
    EXPECT_TRUE(bMusicSeen);
    // Everything is halted before it is freed, so that the audio thread no longer reads the chunk
    // or the stream.
    Mix_HaltChannel(-1);
    Mix_HaltMusic();
    if (pStream != nullptr)
        Mix_FreeMusic(pStream);
    Mix_FreeChunk(pShort);
}
}  // namespace
