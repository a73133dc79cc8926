// Shared set-up of the cinematic tests: films made by ffmpeg through the
// fixture writer (kept between runs in the build's working folder), a draw
// manager over the dummy video driver, the mixer with its device held so
// that the test turns the music hook itself, and a clock the test drives.
#pragma once

#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_mixer.h>
#include <unistd.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "KWDrawManager.h"
#include "KWThreadedInput.h"
#include "TwTestSupport.h"
#include "VideoPlayer.h"

namespace film_test
{
// The folder the test started in (the build's working folder): static
// initialisation runs before any case moves to a scratch folder.
inline const std::string& CacheDir()
{
    static const std::string strDir = [] {
        char sz[4096];
        std::string strCwd = ::getcwd(sz, sizeof(sz)) != nullptr ? sz : "/tmp";
        std::string strCache = strCwd + "/films";
        std::system(("mkdir -p '" + strCache + "'").c_str());
        return strCache;
    }();
    return strDir;
}
static const std::string& gstrCacheDirAtStart = CacheDir();

inline int RunFixtures(const std::string& strArguments)
{
    const std::string strCommand = "python3 '" + std::string(tw_test::SupportDir()) + "/film_fixtures.py' " + strArguments;
    return std::system(strCommand.c_str());
}

// The path of a film made with these writer options; made once per build
// tree (under a temporary name first: cases run in parallel processes).
inline std::string Film(const std::string& strOptions)
{
    std::string strKey;
    for (char c : strOptions)
        strKey += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    const std::string strPath = CacheDir() + "/" + (strKey.empty() ? "default" : strKey) + ".ogg";
    if (::access(strPath.c_str(), R_OK) == 0)
        return strPath;
    const std::string strTemp = strPath + "." + std::to_string(::getpid()) + ".tmp";
    if (RunFixtures("make '" + strTemp + "' " + strOptions) != 0)
        return "";
    std::rename(strTemp.c_str(), strPath.c_str());
    return strPath;
}

// A reference decode by ffmpeg (command frames, pcm or fpcm of the writer).
inline std::string Decode(const std::string& strCommand, const std::string& strFilm)
{
    const std::string strOut = strFilm + "." + strCommand;
    if (::access(strOut.c_str(), R_OK) != 0)
    {
        const std::string strTemp = strOut + "." + std::to_string(::getpid()) + ".tmp";
        if (RunFixtures(strCommand + " '" + strFilm + "' '" + strTemp + "'") != 0)
            return "";
        std::rename(strTemp.c_str(), strOut.c_str());
    }
    return tw_test::ReadFile(strOut);
}

// The test's clock: waits move it on instead of sleeping.
struct FakeTime
{
    static inline uint32_t mulNow = 0;
    static inline std::vector<uint32_t> mvectorWaits;
    static uint32_t Now() { return mulNow; }
    static void Delay(uint32_t ulMilliseconds)
    {
        mvectorWaits.push_back(ulMilliseconds);
        mulNow += ulMilliseconds;
    }
};

class FilmTest : public ::testing::Test
{
protected:
    static constexpr uint16_t kScreenWidth = 160;
    static constexpr uint16_t kScreenHeight = 120;

    void SetUp() override
    {
        setenv("SDL_VIDEODRIVER", "dummy", 0);
        mpDraw = new KWDrawManager(false);
        ASSERT_TRUE(mpDraw->OpenScreen(kScreenWidth, kScreenHeight, 0));
        KWThreadedInput::CleanUpInputs();
        FakeTime::mulNow = 1000;
        FakeTime::mvectorWaits.clear();
        VideoPlayer::mpTickSource = &FakeTime::Now;
        VideoPlayer::mpDelay = &FakeTime::Delay;
    }
    void TearDown() override
    {
        CloseMixer();
        VideoPlayer::mpTickSource = &SDL_GetTicks;
        VideoPlayer::mpDelay = &SDL_Delay;
        KWThreadedInput::CleanUpInputs();
        delete mpDraw;
    }

    // The mixer at the films' format. Held: the device never calls the
    // hook, the test does (Consume).
    void OpenMixer(bool bHeld)
    {
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_AUDIO), 0) << SDL_GetError();
        ASSERT_EQ(Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024), 0) << Mix_GetError();
        mbMixerOpen = true;
        if (bHeld)
            SDL_PauseAudio(1);
    }
    void CloseMixer()
    {
        if (!mbMixerOpen)
            return;
        Mix_CloseAudio();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        mbMixerOpen = false;
    }
    // What the audio thread would take in one call of the hook, under the
    // lock the audio thread holds.
    static std::string Consume(VideoPlayer& player, uint32_t ulBytes)
    {
        std::string strStream(ulBytes, '\0');
        SDL_LockAudio();
        VideoPlayer::AudioHook(player.GetSound(), reinterpret_cast<uint8_t*>(strStream.data()),
                               static_cast<int>(ulBytes));
        SDL_UnlockAudio();
        return strStream;
    }
    static uint32_t Buffered(VideoPlayer& player)
    {
        SDL_LockAudio();
        const uint32_t ul = player.GetSound()->mulBuffered;
        SDL_UnlockAudio();
        return ul;
    }
    // Steps to the film's end; each step lets the sound run for its time.
    // False when the film does not end within the steps given.
    static bool PlayThrough(VideoPlayer& player, uint32_t ulStepMs, uint32_t ulMaxSteps)
    {
        for (uint32_t i = 0; i < ulMaxSteps; ++i)
        {
            player.do_frame();
            if (player.IsAtEnd())
                return true;
            FakeTime::mulNow += ulStepMs;
            if (player.HasSound())
                Consume(player, ulStepMs * player.GetSound()->mulBytesPerMs);
        }
        return false;
    }

    tw_test::ScratchDir mScratch;
    KWDrawManager* mpDraw = nullptr;
    bool mbMixerOpen = false;
};
}  // namespace film_test
