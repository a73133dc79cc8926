// What the sound engine relies on of SDL_mixer, pinned on the real mixer:
// which channel a sound gets, the volume clamp, where the channel-finished
// callback runs and when the music-finished hook runs.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_mixer.h>

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

#include "SoundTestSupport.h"

namespace
{
using sound_test::MakeTone;
using sound_test::MixerTest;

std::atomic<int> gFinishedChannel{-2};
std::atomic<int> gFinishedCount{0};
std::atomic<bool> gFinishedOnMainThread{false};
std::thread::id gMainThread;
std::atomic<int> gMusicHookCount{0};
std::atomic<int> gMixedBuffers{0};

void ChannelFinished(int iChannel)
{
    gFinishedOnMainThread = std::this_thread::get_id() == gMainThread;
    gFinishedChannel = iChannel;
    ++gFinishedCount;
}

void MusicFinished()
{
    ++gMusicHookCount;
}

void CountMixed(void*, Uint8*, int)
{
    ++gMixedBuffers;
}

// Waits for the audio thread by counting the buffers it mixes, so that the
// outcome does not depend on how fast the machine is.
bool AwaitBuffers(int iCount)
{
    const int iTarget = gMixedBuffers + iCount;
    for (int i = 0; i < 2000 && gMixedBuffers < iTarget; ++i)
        SDL_Delay(5);
    return gMixedBuffers >= iTarget;
}

template <typename Done>
bool Await(Done done)
{
    for (int i = 0; i < 2000 && !done(); ++i)
        SDL_Delay(5);
    return done();
}

class SoundMixerTest : public MixerTest
{
protected:
    void SetUp() override
    {
        MixerTest::SetUp();
        gMainThread = std::this_thread::get_id();
        gFinishedChannel = -2;
        gFinishedCount = 0;
        gMusicHookCount = 0;
        gMixedBuffers = 0;
        ASSERT_EQ(Mix_AllocateChannels(8), 8);
        Mix_SetPostMix(&CountMixed, nullptr);
        // Ten seconds of silence in the output format: it plays until halted.
        mvecLong.assign(44100 * 4 * 10, 0);
        mpLong = Mix_QuickLoad_RAW(mvecLong.data(), static_cast<Uint32>(mvecLong.size()));
        ASSERT_NE(mpLong, nullptr);
    }
    void TearDown() override
    {
        Mix_ChannelFinished(nullptr);
        Mix_HookMusicFinished(nullptr);
        Mix_HaltChannel(-1);
        Mix_HaltMusic();
        Mix_SetPostMix(nullptr, nullptr);
        Mix_FreeChunk(mpLong);
        MixerTest::TearDown();
    }

    std::vector<Uint8> mvecLong;
    Mix_Chunk* mpLong = nullptr;
};

TEST_F(SoundMixerTest, ChannelsGoLowestFreeFirstAndANinthSoundFindsNone)
{
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(Mix_PlayChannelTimed(-1, mpLong, 0, -1), i);
    EXPECT_EQ(Mix_PlayChannelTimed(-1, mpLong, 0, -1), -1);

    Mix_HaltChannel(5);
    Mix_HaltChannel(2);
    EXPECT_EQ(Mix_PlayChannelTimed(-1, mpLong, 0, -1), 2);
    EXPECT_EQ(Mix_PlayChannelTimed(-1, mpLong, -1, -1), 5);
    EXPECT_EQ(Mix_PlayChannelTimed(-1, mpLong, 0, -1), -1);
}

TEST_F(SoundMixerTest, VolumesAboveTheMaximumActAsTheMaximum)
{
    const int iChannel = Mix_PlayChannelTimed(-1, mpLong, 0, -1);
    ASSERT_EQ(iChannel, 0);
    struct Case
    {
        int iGiven;
        int iKept;
    };
    for (const Case& c : {Case{255, 128}, Case{129, 128}, Case{128, 128}, Case{127, 127}, Case{0, 0}})
    {
        Mix_Volume(iChannel, c.iGiven);
        EXPECT_EQ(Mix_Volume(iChannel, -1), c.iKept) << c.iGiven;
    }
    // Another channel keeps its own volume.
    Mix_Volume(1, 64);
    Mix_Volume(iChannel, 200);
    EXPECT_EQ(Mix_Volume(1, -1), 64);
}

TEST_F(SoundMixerTest, AHaltedChannelReportsInsideTheHaltAndAnEndedOneOnTheAudioThread)
{
    Mix_ChannelFinished(&ChannelFinished);
    ASSERT_EQ(Mix_PlayChannelTimed(-1, mpLong, 0, -1), 0);
    ASSERT_EQ(Mix_PlayChannelTimed(-1, mpLong, 0, -1), 1);
    Mix_HaltChannel(1);
    // Reported before the halt returns, on the caller's thread.
    EXPECT_EQ(gFinishedCount, 1);
    EXPECT_EQ(gFinishedChannel, 1);
    EXPECT_TRUE(gFinishedOnMainThread);
    EXPECT_EQ(Mix_Playing(1), 0);
    // Halting an idle channel reports nothing.
    Mix_HaltChannel(1);
    EXPECT_EQ(gFinishedCount, 1);

    // A short sample that runs out is reported by the audio thread.
    std::vector<Uint8> vecShort(1024 * 4, 0);
    Mix_Chunk* pShort = Mix_QuickLoad_RAW(vecShort.data(), static_cast<Uint32>(vecShort.size()));
    ASSERT_NE(pShort, nullptr);
    ASSERT_EQ(Mix_PlayChannelTimed(-1, pShort, 0, -1), 1);
    ASSERT_TRUE(Await([] { return gFinishedCount == 2; }));
    EXPECT_EQ(gFinishedChannel, 1);
    EXPECT_FALSE(gFinishedOnMainThread);
    EXPECT_EQ(Mix_Playing(1), 0);
    EXPECT_EQ(Mix_Playing(0), 1);
    Mix_FreeChunk(pShort);
}

TEST_F(SoundMixerTest, TheMusicHookRunsOnlyWhenAStreamPlayedOnceEnds)
{
    ASSERT_TRUE(MakeTone("short.ogg", "0.1", 44100, 2, 440));
    Mix_Music* pMusic = Mix_LoadMUS("short.ogg");
    ASSERT_NE(pMusic, nullptr) << Mix_GetError();
    Mix_HookMusicFinished(&MusicFinished);

    // Looping forever: many lengths of the stream go by without the hook.
    ASSERT_EQ(Mix_PlayMusic(pMusic, -1), 0);
    ASSERT_TRUE(AwaitBuffers(8));
    EXPECT_EQ(gMusicHookCount, 0);
    EXPECT_EQ(Mix_PlayingMusic(), 1);
    // Halting does not call it either.
    Mix_HaltMusic();
    EXPECT_EQ(gMusicHookCount, 0);

    // Played once: the hook runs when it ends.
    ASSERT_EQ(Mix_PlayMusic(pMusic, 1), 0);
    ASSERT_TRUE(Await([] { return gMusicHookCount == 1; }));
    ASSERT_TRUE(AwaitBuffers(4));
    EXPECT_EQ(gMusicHookCount, 1);
    EXPECT_EQ(Mix_PlayingMusic(), 0);
    Mix_FreeMusic(pMusic);
}
}  // namespace
