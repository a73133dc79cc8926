// The whole engine on SDL's disk driver, turn by real 40 ms turn: what the
// recording holds is what a player hears. Both banks are read, the level's
// sources come from a "SND " chunk and the samples are ffmpeg tones.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_mixer.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "KWFile.h"
#include "RZGlobalOptions.h"
#include "RZSound.h"
#include "SoundTestSupport.h"
#include "TwTestSupport.h"

namespace
{
using sound_test::MakeTone;
using sound_test::ScopedEnv;
using sound_test::SoundFolderTest;
using sound_test::WriteFixture;

// Frames mixed so far: every buffer the mixer makes is the next one the
// driver writes, so this is the recording's position.
std::atomic<uint64_t> gulMixedFrames{0};
void CountFrames(void*, Uint8*, int iLength)
{
    gulMixedFrames += static_cast<uint64_t>(iLength / 4);
}

// A stretch of the recording, in frames.
struct Span
{
    uint64_t mulFirst = 0;
    uint64_t mulEnd = 0;
};

class SoundEngineDiskTest : public SoundFolderTest
{
protected:
    void SetUp() override
    {
        SoundFolderTest::SetUp();
        mbSoundWas = gGlobalOptions.mbSound;
        gGlobalOptions.mbSound = true;
        // A 440 Hz effect of 0.15 s (a short effect, not pending) and a
        // 0.5 s loop for the source.
        ASSERT_TRUE(MakeTone("Data/Sounds/single.Ogg", "6615f", 44100, 2, 440));
        ASSERT_TRUE(MakeTone("Data/Sounds/snd_007.Ogg", "0.5", 44100, 2, 440));
        ASSERT_TRUE(MakeTone("Data/Sounds/Menu/click.Ogg", "4410f", 44100, 2, 440));
        ASSERT_TRUE(WriteFixture("Data/Sounds/vintrane.fxg", "s.bank([{'kind': 2, 'id': 30, 'name': b'single'}])"));
        ASSERT_TRUE(WriteFixture("Data/Sounds/Menu/menu.fxg",
                                 "s.bank([{'kind': 0, 'id': 2, 'variants': [b'click', b'click']}])"));
        // A looping point source at (1000, 1000): full volume within 100 px,
        // nothing beyond 300.
        ASSERT_TRUE(WriteFixture("level.snd", "s.sound_chunk([s.sound_source(7, active=1, kind=1, near=100, "
                                              "far=300, points=[(1000, 1000)], near_percent=100, far_percent=0)])"));
        mstrRecording = mpScratch->Path() + "/recording.raw";
    }
    void TearDown() override
    {
        gGlobalOptions.mbSound = mbSoundWas;
        SoundFolderTest::TearDown();
    }

    // Real turns: the mixer runs at its own pace meanwhile.
    void Turns(RZSound& sound, int iCount)
    {
        for (int i = 0; i < iCount; ++i)
        {
            sound.Hourglass();
            SDL_Delay(40);
        }
    }
    // Turns for a while, the span of the recording they cover; the first
    // two buffers after a change are left out (the mixer may have made
    // them before the change).
    Span Phase(RZSound& sound, int iTurns)
    {
        Span span;
        span.mulFirst = gulMixedFrames + 2 * RZSound::kBufferSamples;
        Turns(sound, iTurns);
        span.mulEnd = gulMixedFrames;
        return span;
    }
    // The RMS of the left samples of a span.
    double Rms(const Span& span) const
    {
        const uint64_t ulFrames = mstrBytes.size() / 4;
        double d = 0.0;
        uint64_t ulCount = 0;
        for (uint64_t ul = span.mulFirst; ul < span.mulEnd && ul < ulFrames; ++ul, ++ulCount)
            d += static_cast<double>(Left(ul)) * Left(ul);
        return ulCount == 0 ? -1.0 : std::sqrt(d / static_cast<double>(ulCount));
    }
    // The sounding part of a span: from the first to the last sample above
    // a small level, less a tenth at each end (the sample's fades).
    Span Sounding(const Span& span) const
    {
        const uint64_t ulFrames = mstrBytes.size() / 4;
        uint64_t ulFirst = span.mulEnd, ulLast = span.mulFirst;
        for (uint64_t ul = span.mulFirst; ul < span.mulEnd && ul < ulFrames; ++ul)
            if (std::abs(Left(ul)) > 100)
            {
                ulFirst = std::min(ulFirst, ul);
                ulLast = ul;
            }
        if (ulFirst >= ulLast)
            return Span{};
        const uint64_t ulTrim = (ulLast - ulFirst) / 10;
        return Span{ulFirst + ulTrim, ulLast - ulTrim};
    }
    int32_t Left(uint64_t ulFrame) const
    {
        int16_t sw;
        std::memcpy(&sw, mstrBytes.data() + 4 * ulFrame, 2);
        return sw;
    }

    bool mbSoundWas = false;
    std::string mstrRecording;
    std::string mstrBytes;
};

TEST_F(SoundEngineDiskTest, ASourceFollowsTheListenerAndEffectsFallWithDistance)
{
    Span near, away, back, effectNear, effectFar;
    {
        ScopedEnv driver("SDL_AUDIODRIVER", "disk");
        ScopedEnv file("SDL_DISKAUDIOFILE", mstrRecording);
        auto pSound = std::make_unique<RZSound>();
        RZSound& sound = *pSound;
        std::string strError;
        ASSERT_TRUE(sound.InitializeSound(0, false, strError)) << strError;
        gulMixedFrames = 0;
        Mix_SetPostMix(&CountFrames, nullptr);
        sound.InitializeMenuCache();
        sound.InitializeFXCache();
        // The profile's levels at their highest.
        sound.mGeometry.mfEffectsFactor = 1.0f;
        sound.mGeometry.mfSpeechFactor = 1.0f;
        {
            KWFile level;
            ASSERT_EQ(level.Open("level.snd", KWFile::kModeRead), 0);
            sound.InitializeSoundSourcesFromProtoStream(level);
        }
        ASSERT_EQ(sound.mpSourceManager->GetSources().Size(), 1);
        sound.SetListenPoint(KWGeoPoint2D(1000.0f, 1000.0f), 0);
        sound.Activate(nullptr);

        near = Phase(sound, 25);
        // 400 px away, beyond the far distance: the source falls silent.
        sound.SetListenPoint(KWGeoPoint2D(1400.0f, 1000.0f), 0);
        away = Phase(sound, 25);
        EXPECT_TRUE(sound.IsSoundSourcePending(sound.mpSourceManager->GetSources().Get(0)));
        sound.SetListenPoint(KWGeoPoint2D(1000.0f, 1000.0f), 0);
        back = Phase(sound, 25);

        // The source stops; two effects, one after the other, at 240 and
        // 520 px from the listener.
        sound.DeactivateSoundSource(sound.mpSourceManager->GetSources().Get(0));
        Turns(sound, 5);
        effectNear.mulFirst = gulMixedFrames;
        ASSERT_TRUE(sound.PlayFx(30, KWGeoPoint2D(1240.0f, 1000.0f), 0));
        Turns(sound, 15);
        effectNear.mulEnd = gulMixedFrames;
        effectFar.mulFirst = gulMixedFrames;
        ASSERT_TRUE(sound.PlayFx(30, KWGeoPoint2D(1520.0f, 1000.0f), 0));
        Turns(sound, 15);
        effectFar.mulEnd = gulMixedFrames;

        Mix_SetPostMix(nullptr, nullptr);
        pSound.reset();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    mstrBytes = tw_test::ReadFile(mstrRecording);
    ASSERT_GE(mstrBytes.size() / 4, effectFar.mulEnd);

    // Near the source its tone is loud; beyond its far distance there is
    // nothing; back near, it plays again.
    EXPECT_GT(Rms(near), 1000.0);
    EXPECT_EQ(Rms(away), 0.0);
    EXPECT_GT(Rms(back), 1000.0);

    // Mixer volumes trunc(255 x 0.5) = 127 and trunc(255 x 0.25) = 63.
    const Span loud = Sounding(effectNear);
    const Span soft = Sounding(effectFar);
    ASSERT_GT(loud.mulEnd, loud.mulFirst + 2000);
    ASSERT_GT(soft.mulEnd, soft.mulFirst + 2000);
    EXPECT_NEAR(Rms(loud) / Rms(soft), 127.0 / 63.0, 127.0 / 63.0 * 0.002);
}
}  // namespace
