// Shared set-up of the sound data tests: a scratch folder with the sounds
// folder, the real mixer opened as the game opens it (under whichever SDL
// audio driver the environment names), fixtures from the Python writer and
// tones from ffmpeg (kept between runs in the build's working folder).
#pragma once

#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_mixer.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "KWFile.h"
#include "RZGlobalOptions.h"
#include "RZSoundTypes.h"
#include "TwTestSupport.h"

namespace sound_test
{
// The build's working folder, taken before any case moves to a scratch folder.
inline const std::string& CacheDir()
{
    static const std::string strDir = [] {
        char sz[4096];
        std::string strCache = std::string(::getcwd(sz, sizeof(sz)) != nullptr ? sz : "/tmp") + "/samples";
        std::system(("mkdir -p '" + strCache + "'").c_str());
        return strCache;
    }();
    return strDir;
}
static const std::string& gstrCacheDirAtStart = CacheDir();

// Runs Python expressions of the writer (module s), in one interpreter,
// and stores the bytes of each in its file.
inline bool WriteFixtures(const std::vector<std::pair<std::string, std::string>>& files)
{
    std::string strScript =
        "import sys\nsys.path.insert(0, '" + std::string(tw_test::SupportDir()) + "')\nimport sound_fixtures as s\n";
    std::vector<std::string> paths;
    for (size_t i = 0; i < files.size(); ++i)
    {
        strScript += "open(sys.argv[" + std::to_string(i + 1) + "], 'wb').write(" + files[i].second + ")\n";
        paths.push_back(files[i].first);
    }
    return tw_test::RunPython(strScript, paths) == 0;
}

inline bool WriteFixture(const std::string& strPath, const std::string& strExpression)
{
    return WriteFixtures({{strPath, strExpression}});
}

// An Ogg Vorbis tone by ffmpeg; the length in seconds, or in frames with a
// trailing 'f'. Made once per build and copied where the case wants it.
inline bool MakeTone(const std::string& strPath, const std::string& strLength, int iRate, int iChannels,
                     int iFrequency)
{
    const std::string strKey = strLength + "_" + std::to_string(iRate) + "_" + std::to_string(iChannels) + "_" +
                               std::to_string(iFrequency) + ".ogg";
    const std::string strCached = CacheDir() + "/" + strKey;
    if (!KWFile::Exists(strCached))
    {
        // Parallel cases may make the same tone: each writes its own file and
        // renames it into place.
        const std::string strTemp = strCached + "." + std::to_string(::getpid());
        const std::string strCommand = "python3 '" + std::string(tw_test::SupportDir()) +
                                       "/sound_fixtures.py' tone '" + strTemp + "' " + strLength + " " +
                                       std::to_string(iRate) + " " + std::to_string(iChannels) + " " +
                                       std::to_string(iFrequency);
        if (std::system(strCommand.c_str()) != 0 || std::rename(strTemp.c_str(), strCached.c_str()) != 0)
            return false;
    }
    return std::system(("cp '" + strCached + "' '" + strPath + "'").c_str()) == 0;
}

// A fixed sequence of fractions for the random draws.
struct RandomScript
{
    static inline float mafValues[16] = {};
    static inline int miCount = 1;
    static inline int miNext = 0;
    static float Next()
    {
        const float f = mafValues[miNext % miCount];
        ++miNext;
        return f;
    }
    static void Set(std::initializer_list<float> values)
    {
        miCount = 0;
        miNext = 0;
        for (float f : values)
            mafValues[miCount++] = f;
        gpSoundRandom = &Next;
    }
};

// Sets an environment variable for the life of the object.
class ScopedEnv
{
public:
    ScopedEnv(const char* pszName, const std::string& strValue) : mpszName(pszName)
    {
        if (const char* psz = std::getenv(pszName))
        {
            mbHad = true;
            mstrOld = psz;
        }
        ::setenv(pszName, strValue.c_str(), 1);
    }
    ~ScopedEnv()
    {
        if (mbHad)
            ::setenv(mpszName, mstrOld.c_str(), 1);
        else
            ::unsetenv(mpszName);
    }

private:
    const char* mpszName;
    bool mbHad = false;
    std::string mstrOld;
};

// A scratch folder holding "Data/Sounds" (and its "Menu" and
// "Exclamations" folders) as the sounds folder.
class SoundFolderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mpScratch = std::make_unique<tw_test::ScratchDir>();
        std::system("mkdir -p Data/Sounds/Menu Data/Sounds/Exclamations");
        gGlobalOptions.mstrSoundsFolder = "Data/Sounds";
    }
    void TearDown() override
    {
        gpSoundRandom = &RZSoundDefaultRandom;
        mpScratch.reset();
    }

    std::unique_ptr<tw_test::ScratchDir> mpScratch;
};

// The mixer opened as the game opens it: 44100 Hz, signed 16-bit
// little-endian, stereo, 4096-sample buffer.
class MixerTest : public SoundFolderTest
{
protected:
    void SetUp() override
    {
        SoundFolderTest::SetUp();
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_AUDIO), 0) << SDL_GetError();
        ASSERT_EQ(Mix_OpenAudio(44100, AUDIO_S16LSB, 2, 4096), 0) << Mix_GetError();
    }
    void TearDown() override
    {
        Mix_CloseAudio();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        SoundFolderTest::TearDown();
    }
};
}  // namespace sound_test
