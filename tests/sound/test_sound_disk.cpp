// A sample found through the cache, named in another case than its file,
// played by the real mixer into SDL's disk driver: the recording holds the
// file's tone.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_mixer.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

#include "RZSoundCache.h"
#include "SoundTestSupport.h"

namespace
{
using sound_test::MakeTone;
using sound_test::ScopedEnv;
using sound_test::SoundFolderTest;

using SoundDiskTest = SoundFolderTest;

TEST_F(SoundDiskTest, DiskDriverRecordsTheToneOfAnEntryNamedInAnotherCase)
{
    constexpr int kFrequency = 1000;
    ASSERT_TRUE(MakeTone("Data/Sounds/SND_007.ogg", "0.5", 44100, 2, kFrequency));
    const std::string strRecording = mpScratch->Path() + "/recording.raw";
    {
        ScopedEnv driver("SDL_AUDIODRIVER", "disk");
        ScopedEnv file("SDL_DISKAUDIOFILE", strRecording);
        ScopedEnv delay("SDL_DISKAUDIODELAY", "0");
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_AUDIO), 0) << SDL_GetError();
        ASSERT_EQ(Mix_OpenAudio(44100, AUDIO_S16LSB, 2, 4096), 0) << Mix_GetError();
        {
            RZSoundCache cache;
            std::set<uint32_t> setIds{7};
            cache.InitializeSoundSourceCache(setIds);
            RZSoundCacheEntry* pEntry = cache.GetSourceSample(true, 7, false);
            ASSERT_NE(pEntry, nullptr);
            ASSERT_TRUE(pEntry->IsLoaded());
            EXPECT_EQ(pEntry->mulLength, 2000u);
            ASSERT_NE(Mix_PlayChannel(-1, pEntry->mpChunk, 0), -1) << Mix_GetError();
            // The driver writes as fast as it can; a bound keeps a stuck
            // driver from holding the run.
            for (int i = 0; i < 2000 && Mix_Playing(-1) != 0; ++i)
                SDL_Delay(5);
            EXPECT_EQ(Mix_Playing(-1), 0);
            Mix_HaltChannel(-1);
        }
        Mix_CloseAudio();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

    const std::string strBytes = tw_test::ReadFile(strRecording);
    ASSERT_GE(strBytes.size(), 4u * 22050u);
    const size_t ulFrames = strBytes.size() / 4;
    auto left = [&](size_t ul) {
        int16_t sw;
        std::memcpy(&sw, strBytes.data() + 4 * ul, 2);
        return static_cast<int32_t>(sw);
    };
    // The loud part of the recording: the tone, at most a little longer
    // than the file.
    size_t ulFirst = ulFrames, ulLast = 0;
    for (size_t ul = 0; ul < ulFrames; ++ul)
    {
        if (std::abs(left(ul)) > 2000)
        {
            ulFirst = std::min(ulFirst, ul);
            ulLast = ul;
        }
    }
    ASSERT_LT(ulFirst, ulLast);
    const double dSeconds = static_cast<double>(ulLast - ulFirst) / 44100.0;
    EXPECT_NEAR(dSeconds, 0.5, 0.02);
    size_t ulCrossings = 0;
    for (size_t ul = ulFirst + 1; ul <= ulLast; ++ul)
        if ((left(ul - 1) < 0) != (left(ul) < 0))
            ++ulCrossings;
    EXPECT_NEAR(ulCrossings / 2.0 / dSeconds, kFrequency, kFrequency * 0.02);
}
}  // namespace
