/*
 * Plays short generated films through VideoPlayer and Toolbox and checks timing, sound, pictures
 * and error texts. A test makes a film with Film, constructs a player, which reads the headers and
 * throws a std::string on failure, then steps it with do_frame while Consume takes sound out as
 * the mixer would. Waits go to FakeTime, whose clock and wait list are static, so tests clear the
 * list before counting waits. Pictures and samples are compared with what Decode gives for the
 * same file. The mixer must be open before a player is constructed, or the film has no sound.
 */
#include "FilmTestSupport.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "AllocationWatch.h"
#include "KWFile.h"
#include "Toolbox.h"
#include "ui/UITestSupport.h"

using film_test::Decode;
using film_test::FakeTime;
using film_test::Film;
using film_test::FilmTest;

namespace
{
// Neither film names a rate, which gives 40 ms a picture, as the 62x46 row of the first test
// checks. The picture times in the tests below are therefore multiples of 40.
const char* const kSoundFilm = "--size 62x46 --seconds 3";
const char* const kSilentFilm = "--size 62x46 --seconds 2 --no-audio";

// Only the constructor runs: the player is destroyed at the end of the try block. Just std::string
// is caught, so an exception of another type leaves the function and fails the test.
std::string Thrown(const std::string& strPath)
{
    try
    {
        VideoPlayer player(strPath);
    }
    catch (const std::string& strText)
    {
        return strText;
    }
    return "(nothing thrown)";
}

// Reads the bytes as 16-bit samples in the machine's own byte order; an odd last byte is dropped.
// The copy avoids reading int16_t through a char pointer that need not be aligned, and is left out
// for empty input, where data() may be null.
std::vector<int16_t> Samples(const std::string& strBytes)
{
    std::vector<int16_t> samples(strBytes.size() / 2);
    if (!samples.empty())
        std::memcpy(samples.data(), strBytes.data(), samples.size() * 2);
    return samples;
}

// The overlay's three planes against picture n of ffmpeg's yuv420p decode.
// Chroma columns stop at the overlay's chroma pitch.
int32_t OverlayMismatches(SDL_Overlay* pOverlay, const std::string& strFrames, uint32_t n)
{
    const int32_t w = pOverlay->w, h = pOverlay->h;
    // Chroma is halved in both directions and rounded up. A 61x45 picture has chroma planes of
    // 31x23, so one picture takes 2745 + 2 * 713 = 4171 bytes.
    const int32_t cw = (w + 1) / 2, ch = (h + 1) / 2;
    const size_t nFrame = static_cast<size_t>(w) * h + 2 * static_cast<size_t>(cw) * ch;
    // Returns -1 when the decode has no picture n. Callers compare with 0, so a missing picture
    // fails like a wrong one.
    if (strFrames.size() < (n + 1) * nFrame)
        return -1;
    const uint8_t* pubFrame = reinterpret_cast<const uint8_t*>(strFrames.data()) + n * nFrame;
    const uint8_t* pubU = pubFrame + w * h;
    const uint8_t* pubV = pubU + cw * ch;
    int32_t slWrong = 0;
    // SDL lets the pixels be touched only between lock and unlock. Overlay rows are stepped by
    // pitch, which may exceed the width, while the decoded rows are packed.
    SDL_LockYUVOverlay(pOverlay);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            slWrong += pOverlay->pixels[0][y * pOverlay->pitches[0] + x] != pubFrame[y * w + x];
    for (int32_t y = 0; y < ch; ++y)
        for (int32_t x = 0; x < std::min(cw, static_cast<int32_t>(pOverlay->pitches[1])); ++x)
        {
            // The planes are crossed on purpose: a YV12 overlay keeps V in plane 1 and U in plane
            // 2, while yuv420p stores U before V.
            slWrong += pOverlay->pixels[1][y * pOverlay->pitches[1] + x] != pubV[y * cw + x];
            slWrong += pOverlay->pixels[2][y * pOverlay->pitches[2] + x] != pubU[y * cw + x];
        }
    SDL_UnlockYUVOverlay(pOverlay);
    return slWrong;
}
}  // namespace

TEST_F(FilmTest, HeadersGiveFrameDurationOverlayAndCentring)
{
    OpenMixer(true);
    struct
    {
        const char* pszOptions;
        uint32_t ulFrameDuration;  // trunc(1000 / rate)
        // The position centres the film on a screen of 160x120: (160 - 62) / 2 = 49 and (120 - 46)
        // / 2 = 37. A film larger than the screen gets a negative origin, as (160 - 200) / 2 =
        // -20, and keeps its full size.
        int32_t slWidth, slHeight, slX, slY;
        bool bSound;
    } cases[] = {
        {"--size 62x46 --seconds 1", 40, 62, 46, 49, 37, true},
        {"--size 61x45 --rate 30 --seconds 1 --no-audio", 33, 61, 45, 49, 37, false},
        {"--size 200x130 --rate 24 --seconds 1 --no-audio", 41, 200, 130, -20, -5, false},
        {"--size 32x32 --rate 60 --seconds 1 --no-audio", 16, 32, 32, 64, 44, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.pszOptions);
        const std::string strFilm = Film(c.pszOptions);
        ASSERT_FALSE(strFilm.empty());
        VideoPlayer player(strFilm);
        EXPECT_TRUE(player.HasVideo());
        EXPECT_EQ(player.HasSound(), c.bSound);
        EXPECT_EQ(player.GetFrameDuration(), c.ulFrameDuration);
        ASSERT_NE(player.GetOverlay(), nullptr);
        EXPECT_EQ(player.GetOverlay()->w, c.slWidth);
        EXPECT_EQ(player.GetOverlay()->h, c.slHeight);
        EXPECT_EQ(player.GetOverlay()->format, static_cast<Uint32>(SDL_YV12_OVERLAY));
        EXPECT_EQ(player.GetRectangle().x, c.slX);
        EXPECT_EQ(player.GetRectangle().y, c.slY);
        EXPECT_EQ(player.GetRectangle().w, c.slWidth);
        EXPECT_EQ(player.GetRectangle().h, c.slHeight);
        if (c.bSound)
        {
            // In whole numbers this is 88200 / 500 = 176 bytes a millisecond. The exact figure for
            // 16-bit stereo at 44100 Hz is 176.4, so the fraction is dropped.
            EXPECT_EQ(player.GetSound()->mulBytesPerMs, 2u * 44100u / 500u);
        }
        EXPECT_FALSE(player.IsSoundStarted());
    }
}

TEST_F(FilmTest, BadFilmsThrowTheirTexts)
{
    OpenMixer(true);
    const std::string strFilm = Film(kSoundFilm);
    const std::string strBytes = tw_test::ReadFile(strFilm);
    // Makes sure that the cuts below really shorten the film, the longest being 2500 bytes.
    ASSERT_GT(strBytes.size(), 20000u);
    ASSERT_EQ(film_test::RunFixtures("header '" + strFilm + "' theora.ogg theora"), 0);
    ASSERT_EQ(film_test::RunFixtures("header '" + strFilm + "' vorbis.ogg vorbis"), 0);
    std::string strNoise;
    // Repeatable noise: the product wraps at 32 bits and its top byte is kept, so i = 1 gives
    // 0x9E. Every run tests the same 40000 bytes.
    for (uint32_t i = 0; i < 40000; ++i)
        strNoise += static_cast<char>((i * 2654435761u) >> 24);
    tw_test::WriteFile("noise.ogg", strNoise);
    tw_test::WriteFile("empty.ogg", "");
    for (size_t nCut : {60, 100, 1000, 2500})
        tw_test::WriteFile("cut" + std::to_string(nCut) + ".ogg", strBytes.substr(0, nCut));

    // Noise, an empty file and a film cut within its headers all end the same way: the player
    // reads on for headers until the file runs out.
    const std::string strEnd = "End of file while searching for codec headers.\n";
    struct
    {
        const char* pszFile;
        std::string strText;
    } cases[] = {
        {"nowhere.ogg", "Unable to open nowhere.ogg for reading."},
        {"noise.ogg", strEnd},
        {"empty.ogg", strEnd},
        {"cut60.ogg", strEnd},
        {"cut100.ogg", strEnd},
        {"cut1000.ogg", strEnd},
        {"cut2500.ogg", strEnd},
        {"theora.ogg", "Error parsing Theora stream headers; corrupt stream?\n"},
        {"vorbis.ogg", "Error parsing Vorbis stream headers; corrupt stream?\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Thrown(c.pszFile), c.strText) << c.pszFile;
}

// PlayBink turns the constructor's exception into a false result and a line on stderr, made of a
// prefix with the path and the thrown text unchanged.
TEST_F(FilmTest, PlayBinkReportsAFailureAndAnswersFalse)
{
    ASSERT_EQ(film_test::RunFixtures("header '" + Film(kSilentFilm) + "' bad.ogg theora"), 0);
    struct
    {
        const char* pszFile;
        const char* pszReport;
    } cases[] = {
        {"bad.ogg", "Unable to play cinematic bad.ogg: Error parsing Theora stream headers; corrupt stream?\n"},
        {"gone.ogg", "Unable to play cinematic gone.ogg: Unable to open gone.ogg for reading."},
    };
    for (const auto& c : cases)
    {
        ::testing::internal::CaptureStderr();
        EXPECT_FALSE(Toolbox::PlayBink(c.pszFile));
        const std::string strErr = ::testing::internal::GetCapturedStderr();
        // Searches for the report instead of comparing the whole capture, so other output on
        // stderr does not matter.
        EXPECT_NE(strErr.find(c.pszReport), std::string::npos) << strErr;
    }
}

TEST_F(FilmTest, DamagedAndOneStreamFilmsEndCleanly)
{
    OpenMixer(true);
    const std::string strBytes = tw_test::ReadFile(Film(kSoundFilm));
    tw_test::WriteFile("half.ogg", strBytes.substr(0, strBytes.size() / 2));
    tw_test::WriteFile("most.ogg", strBytes.substr(0, strBytes.size() * 4 / 5 + 7));
    std::string strGarbled = strBytes;
    // Overwrites 3000 bytes from a third of the way in, well behind the headers. The range stays
    // inside the string for films of 4500 bytes or more; BadFilmsThrowTheirTexts asserts over
    // 20000 for this same film.
    for (size_t i = strBytes.size() / 3; i < strBytes.size() / 3 + 3000; ++i)
        strGarbled[i] = static_cast<char>(i * 7);
    tw_test::WriteFile("garbled.ogg", strGarbled);

    struct
    {
        std::string strFile;
        bool bVideo, bSound;
    } cases[] = {
        {"half.ogg", true, true},
        {"most.ogg", true, true},
        {"garbled.ogg", true, true},
        {Film("--no-video --seconds 12"), false, true},
        {Film(kSilentFilm), true, false},
        {Film("--video-streams 2 --seconds 2"), true, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.strFile);
        VideoPlayer player(c.strFile);
        EXPECT_EQ(player.HasVideo(), c.bVideo);
        EXPECT_EQ(player.HasSound(), c.bSound);
        // Reaching the end is required of all these films, also where data is missing or damaged.
        // The counters below then show that each stream present was really played and not just
        // skipped.
        EXPECT_TRUE(PlayThrough(player, 40, 2000));
        if (c.bVideo)
        {
            EXPECT_GT(player.GetPicturesShown(), 0u);
        }
        if (c.bSound)
        {
            EXPECT_GT(player.GetSound()->mulPlayed, 0u);
        }
    }
}

// OpenMixer is left out here. The film has a sound stream, yet HasSound must answer false and the
// pictures must run without a sound clock.
TEST_F(FilmTest, WithoutAnOpenMixerASoundFilmPlaysSilently)
{
    VideoPlayer player(Film(kSoundFilm));
    EXPECT_TRUE(player.HasVideo());
    EXPECT_FALSE(player.HasSound());
    EXPECT_TRUE(PlayThrough(player, 0, 2000));
    EXPECT_GT(player.GetPicturesShown(), 10u);
}

TEST_F(FilmTest, PicturesFollowTheSoundClock)
{
    OpenMixer(true);
    VideoPlayer player(Film(kSoundFilm));
    // Nothing is handed to the mixer before the sound starts.
    EXPECT_EQ(Consume(player, 4096), std::string(4096, '\0'));
    // The silence given out before the start must not count as played. mulPlayed drives the clock,
    // and the steps below rely on its starting at 0.
    EXPECT_EQ(player.GetSound()->mulPlayed, 0u);

    // Clock 0: picture 1 (time 40) is due at once, picture 2 (time 80)
    // after a wait to 80 - (0 + 40 + 5).
    player.do_frame();
    EXPECT_TRUE(player.IsSoundStarted());
    EXPECT_EQ(player.GetPicturesShown(), 1u);
    EXPECT_EQ(player.GetDelaysMade(), 0u);
    player.do_frame();
    EXPECT_EQ(player.GetPicturesShown(), 2u);
    EXPECT_EQ(player.GetVideoTime(), 80u);
    // The sound clock stands still during the wait, since only Consume moves it. The wait is
    // recorded by FakeTime and the picture is shown after it.
    EXPECT_EQ(FakeTime::mvectorWaits, std::vector<uint32_t>{35u});

    // 200 ms of sound later the pictures of 120 and 160 ms are late: they are
    // decoded and passed over, the one of 200 ms is shown without a wait.
    Consume(player, 200 * player.GetSound()->mulBytesPerMs);
    player.do_frame();
    // With the clock at 200, pictures 3 and 4 are behind it and picture 5, at exactly 200, is not.
    // So three more are decoded but only one more is shown.
    EXPECT_EQ(player.GetPicturesDecoded(), 5u);
    EXPECT_EQ(player.GetPicturesShown(), 3u);
    EXPECT_EQ(player.GetVideoTime(), 200u);
    EXPECT_EQ(player.GetDelaysMade(), 1u);

    // The wall clock plays no part while there is sound: the picture of
    // 240 ms is due at 200 + 40 + 5 and shown at once.
    FakeTime::mulNow += 100000;
    player.do_frame();
    EXPECT_EQ(player.GetPicturesDecoded(), 6u);
    EXPECT_EQ(player.GetPicturesShown(), 4u);
    EXPECT_EQ(FakeTime::mvectorWaits, std::vector<uint32_t>{35u});
}

TEST_F(FilmTest, SilentFilmsFollowTheFrameDurationOnTheWallClock)
{
    VideoPlayer player(Film(kSilentFilm));
    ASSERT_FALSE(player.HasSound());
    for (int i = 0; i < 4; ++i)
        player.do_frame();
    // Picture 1 would be due at 40 - 45 = -5, so it needs no wait. Pictures 2, 3 and 4 fall at 35,
    // 75 and 115 ms, which gives the waits 35, 40 and 40.
    EXPECT_EQ(player.GetPicturesShown(), 4u);
    // Picture n is shown at n * 40 - 45 ms after the first step.
    EXPECT_EQ(FakeTime::mvectorWaits, (std::vector<uint32_t>{35, 40, 40}));

    // A stall of 300 ms at 115 ms: the pictures of 200 to 400 ms are late,
    // the one of 440 ms is shown.
    FakeTime::mulNow += 300;
    player.do_frame();
    EXPECT_EQ(player.GetPicturesShown(), 5u);
    // After the stall the clock stands at 415. Picture 10 (400 ms) is behind it, while picture 11
    // (440 ms) lies within 415 + 45 = 460 and needs no wait.
    EXPECT_EQ(player.GetVideoTime(), 440u);
    EXPECT_EQ(player.GetPicturesDecoded(), 11u);
}

TEST_F(FilmTest, SoundIsRefilledBetween32And96KiB)
{
    OpenMixer(true);
    VideoPlayer player(Film(kSoundFilm));
    player.do_frame();
    // The first step fills the buffer. The level may pass the refill mark, so the test works from
    // the measured amount and not from 96 KiB.
    const uint32_t ulFull = Buffered(player);
    EXPECT_GE(ulFull, VideoPlayer::kRefillUpTo);
    EXPECT_LE(ulFull, VideoPlayer::kSoundBufferSize);

    // Down to 32 KiB nothing is refilled; one sample pair less and the
    // buffer is filled to 96 KiB again.
    Consume(player, ulFull - VideoPlayer::kRefillBelow);
    player.do_frame();
    // Exactly at the lower mark the step must leave the buffer alone, so the comparison has to be
    // a strict "less than". The 4 bytes taken next are one 16-bit stereo pair.
    EXPECT_EQ(Buffered(player), VideoPlayer::kRefillBelow);
    const std::string strPlayed = Consume(player, 4);
    player.do_frame();
    EXPECT_GE(Buffered(player), VideoPlayer::kRefillUpTo);
    // mulPlayed counts the bytes handed out by both Consume calls; refilling must not change it.
    EXPECT_EQ(player.GetSound()->mulPlayed, ulFull - VideoPlayer::kRefillBelow + 4);
}

TEST_F(FilmTest, FileIsReadIn16KiBPieces)
{
    OpenMixer(true);
    const std::string strFilm = Film(kSoundFilm);
    const size_t nSize = tw_test::ReadFile(strFilm).size();
    VideoPlayer player(strFilm);
    std::vector<int32_t> reads;
    // Reads the rest of the file without playing anything. buffer_data gives the number of bytes
    // read, and a result of 0 or less ends the loop.
    for (int32_t sl; (sl = player.buffer_data()) > 0;)
        reads.push_back(sl);
    ASSERT_FALSE(reads.empty());
    size_t nRead = 0;
    for (size_t i = 0; i < reads.size(); ++i)
    {
        // Only the last piece may be shorter than 16384 bytes.
        if (i + 1 < reads.size())
        {
            EXPECT_EQ(reads[i], 16384);
        }
        nRead += static_cast<size_t>(reads[i]);
    }
    // What the constructor read for the headers must also be whole pieces. For a film of 50000
    // bytes with one piece read there, the loop gets 16384, 16384 and 848, and 50000 - 33616
    // leaves 16384.
    EXPECT_EQ((nSize - nRead) % 16384, 0u);
    EXPECT_TRUE(player.IsAtEnd());
}

TEST_F(FilmTest, PlaybackStopsWhenTheFileIsReadWithSoundStillBuffered)
{
    OpenMixer(true);
    VideoPlayer player(Film(kSoundFilm));
    EXPECT_TRUE(PlayThrough(player, 40, 2000));
    // The end of the file ends playback, not the end of the sound, so some sound is left over.
    EXPECT_GT(Buffered(player), 0u);
}

TEST_F(FilmTest, SamplesAreTruncatedAndClamped)
{
    OpenMixer(true);
    // A tone louder than full scale in each channel (ffmpeg spreads 1.8 over
    // two): the peaks are clamped.
    const std::string strFilm = Film("--no-video --seconds 12 --amplitude 1.8");
    const std::string strFloats = Decode("fpcm", strFilm);
    ASSERT_FALSE(strFloats.empty());
    std::vector<float> expected(strFloats.size() / 4);
    std::memcpy(expected.data(), strFloats.data(), expected.size() * 4);

    VideoPlayer player(strFilm);
    std::string strPlayed;
    // The whole sound, whether or not the file has been read to its end.
    for (int i = 0; i < 200; ++i)
    {
        // Emptying the buffer after each step takes it below the refill mark, so the next step
        // decodes more. A buffer still empty after a step means that the sound is used up.
        player.do_frame();
        if (Buffered(player) == 0)
            break;
        strPlayed += Consume(player, Buffered(player));
    }
    const std::vector<int16_t> played = Samples(strPlayed);
    ASSERT_GT(played.size(), 20000u);
    // Also keeps expected[i] in range in the loop below.
    ASSERT_LE(played.size(), expected.size());
    int32_t slFar = 0, slClampedHigh = 0, slClampedLow = 0;
    for (size_t i = 0; i < played.size(); ++i)
    {
        // Truncation is toward zero: 0.5 gives 16383.5 and so 16383. Full scale down gives -32767,
        // so a sample of -32768 can only come from a value below -1.0, which is what the low count
        // looks for. A difference of 2 is allowed between the two decoders.
        const double d = std::trunc(static_cast<double>(expected[i]) * 32767.0);
        const int32_t slExpected = d > 32767.0 ? 32767 : (d < -32768.0 ? -32768 : static_cast<int32_t>(d));
        slFar += std::abs(played[i] - slExpected) > 2;
        slClampedHigh += played[i] == 32767;
        slClampedLow += played[i] == -32768;
    }
    EXPECT_EQ(slFar, 0);
    EXPECT_GT(slClampedHigh, 100);
    EXPECT_GT(slClampedLow, 100);
}

TEST_F(FilmTest, ShownPicturesAreTheFilmsFrames)
{
    struct
    {
        const char* pszOptions;
        bool bSound;
    } cases[] = {
        {"--size 61x45 --rate 30 --seconds 2 --no-audio", false},
        {"--size 62x46 --seconds 3", true},
        {"--size 64x48 --seconds 2 --no-audio", false},
    };
    OpenMixer(true);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.pszOptions);
        const std::string strFilm = Film(c.pszOptions);
        const std::string strFrames = Decode("frames", strFilm);
        ASSERT_FALSE(strFrames.empty());
        VideoPlayer player(strFilm);
        ASSERT_EQ(player.HasSound(), c.bSound);
        uint32_t ulChecked = 0;
        for (int i = 0; i < 200 && !player.IsAtEnd(); ++i)
        {
            // Every seventh step stalls, so pictures are also passed over.
            const uint32_t ulStep = i % 7 == 6 ? 150 : 0;
            FakeTime::mulNow += ulStep;
            // The sound must advance by the picture's time plus the stall, because a film with
            // sound follows the bytes played and not FakeTime.
            if (c.bSound)
                Consume(player, (ulStep + player.GetFrameDuration()) * player.GetSound()->mulBytesPerMs);
            const uint32_t ulShown = player.GetPicturesShown();
            player.do_frame();
            // A step may end without a new picture; the overlay is then not compared again.
            if (player.GetPicturesShown() == ulShown)
                continue;
            // The picture on show is the last one decoded, and the reference counts from 0. Using
            // the shown count instead would go wrong after the first picture passed over.
            EXPECT_EQ(OverlayMismatches(player.GetOverlay(), strFrames, player.GetPicturesDecoded() - 1), 0)
                << "picture " << player.GetPicturesDecoded();
            ++ulChecked;
        }
        EXPECT_GT(ulChecked, 5u);
        // More decoded than shown proves that the stalls did make the player pass over pictures.
        EXPECT_GT(player.GetPicturesDecoded(), ulChecked);
    }
}

TEST_F(FilmTest, DestroyingAPlayerAfterAShownPictureReturns)
{
    OpenMixer(true);
    auto pPlayer = std::make_unique<VideoPlayer>(Film(kSoundFilm));
    // At most 20 steps, so a player that never shows a picture fails the assertion below instead
    // of looping for ever.
    for (int i = 0; i < 20 && pPlayer->GetPicturesShown() == 0; ++i)
        pPlayer->do_frame();
    ASSERT_GT(pPlayer->GetPicturesShown(), 0u);
    // Displayed and not yet flipped: the overlay is still queued.
    pPlayer.reset();
    SUCCEED();
}

TEST_F(FilmTest, ClickOrEscapeEndsTheFilmAfterTheStep)
{
    const std::string strFilm = Film(kSilentFilm);
    struct
    {
        const char* pszName;
        void (*pQueue)();
        bool bStops;
        // The number of waits tells how many steps ran. Input already in the queue is seen after
        // the first step, hence 0. The SDL event has to go through the event pump first, so one
        // more picture is shown, hence 1.
        size_t nWaits;  // the first picture needs none, each later one one
    } cases[] = {
        {"Escape", [] { KWThreadedInput::PushKey(SDLK_ESCAPE); }, true, 0},
        {"left click", [] { KWThreadedInput::PushButton(KWBUTTON_LEFT); KWThreadedInput::ReleaseButton(KWBUTTON_LEFT); }, true, 0},
        {"Escape through the event pump", [] { ui_test::Push(ui_test::KeyEvent(true, SDLK_ESCAPE)); }, true, 1},
        {"right click", [] { KWThreadedInput::PushButton(KWBUTTON_RIGHT); }, false, 0},
        {"a letter", [] { KWThreadedInput::PushKey(SDLK_a); }, false, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.pszName);
        // Input left from the case before could stop the next film too early, so both queues and
        // the wait list are emptied before pQueue runs.
        ui_test::DrainSDLEvents();
        KWThreadedInput::CleanUpInputs();
        FakeTime::mvectorWaits.clear();
        c.pQueue();
        // Stopping a film by hand still counts as played: the answer is true in all five cases.
        EXPECT_TRUE(Toolbox::PlayBink(strFilm.c_str()));
        if (c.bStops)
        {
            EXPECT_EQ(FakeTime::mvectorWaits.size(), c.nWaits);
        }
        else
        {
            // The film lasts two seconds at 40 ms a picture, so more than 10 waits show that this
            // input did not stop it.
            EXPECT_GT(FakeTime::mvectorWaits.size(), 10u);
        }
    }
}

TEST_F(FilmTest, PlayBinkFileLooksUnderTheAlternatePathsAndSkipsMissingFilms)
{
    const std::string strBytes = tw_test::ReadFile(Film(kSilentFilm));
    ASSERT_EQ(std::system("mkdir -p Data/Cinematics Alt/Data/Cinematics"), 0);
    tw_test::WriteFile("Data/Cinematics/Intro.ogg", strBytes);
    // This film exists only below Alt, so the Outro cases succeed only through the alternate path.
    // They also cover other letter case and backslashes.
    tw_test::WriteFile("Alt/Data/Cinematics/Outro.ogg", strBytes);
    ASSERT_EQ(KWFile::AddAlternatePath("Alt"), 0);
    struct
    {
        const char* pszPath;
        int32_t slResult;
        bool bPlayed;
    } cases[] = {
        {"Data/Cinematics/Intro.ogg", 1, true},
        {"data/CINEMATICS/intro.OGG", 1, true},
        {"Data/Cinematics/Outro.ogg", 1, true},
        {"data\\cinematics\\outro.ogg", 1, true},
        {"Data/Cinematics/Shortro1.ogg", 0, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.pszPath);
        FakeTime::mvectorWaits.clear();
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(Toolbox::PlayBinkFile(c.pszPath), c.slResult);
        const std::string strErr = ::testing::internal::GetCapturedStderr();
        // The wait count shows whether pictures really ran, apart from the result code.
        EXPECT_EQ(FakeTime::mvectorWaits.size() > 10, c.bPlayed);
        if (!c.bPlayed)
        {
            // A missing film is skipped without a report here, unlike in PlayBink, which writes
            // one for gone.ogg.
            EXPECT_EQ(strErr, "");
        }
    }
    // The path list outlives this test, so the entry is taken out again. The checks in the loop
    // are EXPECTs, which do not return early, so a failed case still gets here.
    KWFile::RemoveAlternatePath("Alt");
}

// The mixer on SDL's disk driver records what the hook handed out.
TEST_F(FilmTest, RecordedSoundIsTheFilmsSound)
{
    const std::string strFilm = Film(kSoundFilm);
    const std::string strReference = Decode("pcm", strFilm);
    ASSERT_FALSE(strReference.empty());
    const std::string strRecord = mScratch.Path() + "/record.raw";
    // SDL picks its audio driver when audio is initialised, so both variables must be set before
    // OpenMixer.
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", strRecord.c_str(), 1);
    // The disk driver runs in real time on SDL's side, so the player needs the real clock and real
    // waits here instead of FakeTime.
    VideoPlayer::mpTickSource = &SDL_GetTicks;
    VideoPlayer::mpDelay = &SDL_Delay;
    OpenMixer(false);
    EXPECT_TRUE(Toolbox::PlayBink(strFilm.c_str()));
    // The recording is read only after the mixer is closed, as it may still be written to until
    // then.
    CloseMixer();

    const std::vector<int16_t> recorded = Samples(tw_test::ReadFile(strRecord));
    const std::vector<int16_t> reference = Samples(strReference);
    auto first = std::find_if(recorded.begin(), recorded.end(), [](int16_t sw) { return sw != 0; });
    ASSERT_NE(first, recorded.end());
    const size_t nFirst = static_cast<size_t>(first - recorded.begin());
    size_t nLast = recorded.size() - 1;
    // Cuts off the silence at the end. The loop stops at the latest at the first sample that is
    // not 0, which the assertion above has shown to exist.
    while (recorded[nLast] == 0)
        --nLast;
    // The film's first samples are near 0: the start is where the
    // recording matches the reference best, a few sample pairs around the
    // first one that is not silent.
    size_t nStart = 0;
    int64_t llBest = INT64_MAX;
    // Tries up to 16 samples, or 8 stereo pairs, to each side, in steps of a whole pair. With
    // nFirst = 1000 that is 984 to 1016, 17 starts. Below 16 the search begins at 0, since the
    // unsigned subtraction would wrap.
    for (size_t n = nFirst >= 16 ? nFirst - 16 : 0; n <= nFirst + 16 && n < recorded.size(); n += 2)
    {
        int64_t llError = 0;
        for (size_t i = 0; i < 4000 && n + i < recorded.size(); ++i)
            llError += std::abs(recorded[n + i] - reference[i]);
        // The sum of differences over up to 4000 samples decides; on a tie the earlier start
        // stays.
        if (llError < llBest)
        {
            llBest = llError;
            nStart = n;
        }
    }
    const size_t nLength = nLast + 1 - nStart;
    // Playback ends when the file has been read, before the sound has all
    // been played: at least a third of a second, never more than the film.
    EXPECT_GT(nLength, 44100u * 2 / 3);
    EXPECT_LE(nLength, reference.size());
    int32_t slFar = 0;
    double dSquares = 0.0;
    for (size_t i = 0; i < nLength && i < reference.size(); ++i)
    {
        // Differences up to 3 are allowed, as the reference comes from another decoder. The
        // squares summed alongside check the level as well, apart from the reference.
        slFar += std::abs(recorded[nStart + i] - reference[i]) > 3;
        dSquares += static_cast<double>(recorded[nStart + i]) * recorded[nStart + i];
    }
    EXPECT_EQ(slFar, 0);
    // ffmpeg's tone is an eighth of full scale, spread over two channels:
    // 4096 / sqrt(2) at the peaks, 2048 as root mean square.
    const double dLevel = std::sqrt(dSquares / static_cast<double>(nLength));
    EXPECT_NEAR(dLevel, 2048.0, 100.0);
}

// At one picture a second the sound buffer never holds a picture's time of
// sound, so the sound cannot start by itself; a sound stream can also yield
// nothing at all. Every such film still ends within its length and a margin
// (the second the first picture waits for the sound, and some more).
TEST_F(FilmTest, SlowFilmsEndInTheirTimeWhateverTheSound)
{
    OpenMixer(true);
    // Pictures large enough that the film is not read whole at its start.
    const std::string strSlow = Film("--rate 1 --seconds 6 --size 160x120");
    ASSERT_EQ(film_test::RunFixtures("packets '" + Film("--rate 2 --seconds 3") + "' mute.ogg vorbis"), 0);
    struct
    {
        std::string strFile;
        bool bSound;
        bool bWallClock;  // the pictures went by the wall clock after a wait
    } cases[] = {
        {strSlow, true, true},
        {Film("--rate 1 --seconds 6 --size 160x120 --no-audio"), false, false},
        {"mute.ogg", true, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.strFile);
        VideoPlayer player(c.strFile);
        ASSERT_EQ(player.HasSound(), c.bSound);
        const uint32_t ulStart = FakeTime::mulNow;
        EXPECT_TRUE(PlayThrough(player, 40, 2000));
        // The fake clock must not pass the six seconds of the longest film, plus the wait for the
        // sound, plus half a second.
        EXPECT_LE(FakeTime::mulNow - ulStart, 6000u + VideoPlayer::kSoundGrace + 500u);
        EXPECT_EQ(player.IsWallClockPaced(), c.bWallClock);
        if (c.bWallClock)
        {
            // Changing to the wall clock must not drop the sound: it has started and part of it
            // has been played.
            EXPECT_TRUE(player.IsSoundStarted());
            EXPECT_GE(player.GetPicturesShown(), 2u);
            EXPECT_GT(player.GetSound()->mulPlayed, 0u);
        }
    }

    // The wait for the sound: a second after the first picture, in steps of
    // the player's own waits, then the picture shows at once.
    VideoPlayer player(strSlow);
    // The wait list still holds the entries of the films above, and the comparison below is with
    // the whole list.
    FakeTime::mvectorWaits.clear();
    player.do_frame();
    EXPECT_FALSE(player.IsSoundStarted());
    EXPECT_TRUE(player.IsPictureReady());
    // The limit of 1000 waits ends the loop if the player never gives up waiting.
    while (player.GetPicturesShown() == 0 && FakeTime::mvectorWaits.size() < 1000)
        player.do_frame();
    // Compares both the number and the length of the waits, so a further wait before the picture
    // would fail.
    EXPECT_EQ(FakeTime::mvectorWaits,
              std::vector<uint32_t>(VideoPlayer::kSoundGrace / VideoPlayer::kSoundWait, VideoPlayer::kSoundWait));
    EXPECT_TRUE(player.IsWallClockPaced());
    EXPECT_EQ(player.GetVideoTime(), 1000u);
}

// A picture packet that does not decode is passed over with its time, and
// the last good picture stays; a film without any good picture ends at once
// with a report.
TEST_F(FilmTest, PicturePacketsThatFailAreSkipped)
{
    const char* const kFilm = "--size 64x48 --seconds 2 --no-audio";
    const std::string strFilm = Film(kFilm);
    const std::string strFrames = Decode("frames", strFilm);
    ASSERT_FALSE(strFrames.empty());
    // odd.ogg keeps the picture packets 0, 2, 4 and so on, first.ogg only packet 0, and none.ogg
    // and nonesound.ogg have none that decode.
    ASSERT_EQ(film_test::RunFixtures("packets '" + strFilm + "' odd.ogg theora --from 1 --every 2"), 0);
    ASSERT_EQ(film_test::RunFixtures("packets '" + strFilm + "' first.ogg theora --from 1"), 0);
    ASSERT_EQ(film_test::RunFixtures("packets '" + strFilm + "' none.ogg theora"), 0);
    ASSERT_EQ(film_test::RunFixtures("packets '" + Film(kSoundFilm) + "' nonesound.ogg theora"), 0);

    {
        VideoPlayer player("odd.ogg");
        EXPECT_TRUE(PlayThrough(player, 40, 2000));
        // Video time advances for failed packets too, so time / 40 counts all of them. With 49
        // packets, 25 are good; with 48, 24: both are (n + 1) / 2.
        const uint32_t ulSlots = player.GetVideoTime() / 40;
        EXPECT_GT(ulSlots, 20u);
        EXPECT_EQ(player.GetPicturesDecoded(), (ulSlots + 1) / 2);
        EXPECT_GT(player.GetPicturesShown(), 5u);
    }
    {
        VideoPlayer player("first.ogg");
        EXPECT_TRUE(PlayThrough(player, 40, 2000));
        EXPECT_GT(player.GetVideoTime(), 20u * 40u);
        EXPECT_EQ(player.GetPicturesDecoded(), 1u);
        EXPECT_EQ(player.GetPicturesShown(), 1u);
        // The overlay must still hold picture 0 after all the failed packets behind it.
        EXPECT_EQ(OverlayMismatches(player.GetOverlay(), strFrames, 0), 0);
    }

    // Opened only now, so that nonesound.ogg has working sound: sound alone must not keep a film
    // without pictures going.
    OpenMixer(true);
    for (const char* pszFile : {"none.ogg", "nonesound.ogg"})
    {
        SCOPED_TRACE(pszFile);
        FakeTime::mvectorWaits.clear();
        ::testing::internal::CaptureStderr();
        EXPECT_FALSE(Toolbox::PlayBink(pszFile));
        const std::string strErr = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(strErr.find(std::string("Unable to play cinematic ") + pszFile +
                              ": No picture of the film could be decoded; corrupt stream?\n"),
                  std::string::npos)
            << strErr;
        // No wait at all may be made before the film is given up.
        EXPECT_TRUE(FakeTime::mvectorWaits.empty());
    }
}

// A frame past 4096 pixels on a side is refused from the header, before the
// decoder takes memory for it.
TEST_F(FilmTest, FramesLargerThanAFilmCanHaveAreRefusedBeforeDecoding)
{
    const std::string strFilm = Film(kSilentFilm);
    struct
    {
        // 4112 is 4096 + 16, the next frame size up, as Theora codes frames in blocks of 16
        // pixels. Each side is tried alone, and 4096 itself must pass.
        uint32_t ulWidth, ulHeight;
        bool bRefused;
    } cases[] = {
        {16000, 16000, true},
        {4112, 48, true},
        {64, 4112, true},
        {4096, 48, false},
    };
    for (const auto& c : cases)
    {
        const std::string strSize = std::to_string(c.ulWidth) + "x" + std::to_string(c.ulHeight);
        SCOPED_TRACE(strSize);
        ASSERT_EQ(film_test::RunFixtures("frame '" + strFilm + "' huge.ogg " + std::to_string(c.ulWidth) + " " +
                                         std::to_string(c.ulHeight)),
                  0);
        std::string strThrown;
        size_t largest = 0;
        const bool bWatched = tw_test::LargestAllocation([&] { strThrown = Thrown("huge.ogg"); }, largest);
        // Without a watched run the text is fetched by a plain call, so the message is checked
        // either way and only the memory check is left out.
        if (!bWatched)
            strThrown = Thrown("huge.ogg");
        if (c.bRefused)
        {
            EXPECT_EQ(strThrown, "Frame of " + strSize + " pixels is larger than a film can have (4096x4096).\n");
            if (bWatched)
            {
                // The limit is 1 MiB. A single brightness plane of 16000x16000 would take
                // 256000000 bytes, so memory taken before the refusal would show.
                EXPECT_LT(largest, 1u << 20);
            }
        }
        else
        {
            EXPECT_EQ(strThrown, "(nothing thrown)");
        }
    }
}
