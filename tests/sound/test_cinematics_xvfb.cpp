// One film in a real window: under a private Xvfb server the overlay shows
// the decoded picture, centred on a black screen.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "FilmTestSupport.h"
#include "KWDrawManager.h"
#include "Toolbox.h"
#include "VideoPlayer.h"
#include "XvfbServer.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

// Last: the X11 headers behind it define short macro names.
#include <SDL_syswm.h>

TEST(CinematicWindow, ThePictureShowsCentredInARealWindow)
{
    if (std::system("command -v Xvfb > /dev/null && command -v import > /dev/null") != 0)
        GTEST_SKIP() << "Xvfb or ImageMagick is not installed";
    const std::string strFilm = film_test::Film("--size 64x48 --seconds 2 --no-audio");
    const std::string strFrames = film_test::Decode("rgb", strFilm);
    ASSERT_FALSE(strFrames.empty());
#if defined(__SANITIZE_ADDRESS__)
    // The X libraries that SDL opens for the window are unloaded before the
    // leak check, which can then no longer tell their allocations apart;
    // the player's own are checked by the headless cases.
    __lsan::ScopedDisabler noLeakCheck;
#endif
    tw_test::ScratchDir scratch;
    tw_test::PrivateServer server;
    ASSERT_TRUE(server.Start());
    setenv("DISPLAY", server.Display().c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    // SDL's own renderer: a GL driver would be unloaded before the leak
    // check and leave allocations it can no longer name.
    setenv("SDL_RENDER_DRIVER", "software", 1);

    constexpr int kWidth = 160, kHeight = 120, kFilmWidth = 64, kFilmHeight = 48;
    KWDrawManager manager(false);
    ASSERT_TRUE(manager.OpenScreen(kWidth, kHeight, 1));
    manager.Fill(0, nullptr, 0, 0);
    manager.Flip();
    VideoPlayer::mpTickSource = &film_test::FakeTime::Now;
    VideoPlayer::mpDelay = &film_test::FakeTime::Delay;
    {
        VideoPlayer player(strFilm);
        for (int i = 0; i < 6; ++i)
            player.do_frame();
        ASSERT_EQ(player.GetPicturesShown(), 6u);
        const uint32_t ulFrame = player.GetPicturesDecoded() - 1;

        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        ASSERT_EQ(SDL_GetWMInfo(&info), 1);
        const std::string strCommand =
            tw_test::ScreenshotCommand(server, static_cast<unsigned long>(info.info.x11.window), "window.ppm");

        // The film's pictures against the screenshot's centre: the shown one
        // must be close, and closer than its neighbours.
        const size_t nFrame = static_cast<size_t>(kFilmWidth) * kFilmHeight * 3;
        auto distance = [&](const std::vector<uint8_t>& rgb, uint32_t ulIndex) {
            const uint8_t* pub = reinterpret_cast<const uint8_t*>(strFrames.data()) + ulIndex * nFrame;
            double dSum = 0.0;
            for (int y = 0; y < kFilmHeight; ++y)
                for (int x = 0; x < kFilmWidth; ++x)
                    for (int c = 0; c < 3; ++c)
                        dSum += std::abs(rgb[((y + 36) * kWidth + x + 48) * 3 + c] - pub[(y * kFilmWidth + x) * 3 + c]);
            return dSum / static_cast<double>(nFrame);
        };
        double dShown = 1e9, dBefore = 0.0, dAfter = 0.0;
        int slBorder = -1;
        for (int attempt = 0; attempt < 20 && dShown > 12.0; ++attempt)
        {
            // The server draws on its own time: show the picture again and look.
            player.video_write();
            manager.Flip();
            Toolbox::ProcessMessage();
            ASSERT_EQ(std::system(strCommand.c_str()), 0);
            int w = 0, h = 0;
            std::vector<uint8_t> rgb;
            ASSERT_TRUE(tw_test::ReadPPM("window.ppm", w, h, rgb));
            ASSERT_EQ(w, kWidth);
            ASSERT_EQ(h, kHeight);
            dShown = distance(rgb, ulFrame);
            dBefore = distance(rgb, ulFrame - 1);
            dAfter = distance(rgb, ulFrame + 1);
            slBorder = 0;
            for (int y = 0; y < kHeight; ++y)
                for (int x = 0; x < kWidth; ++x)
                    if (x < 46 || x >= 114 || y < 34 || y >= 86)
                        slBorder += rgb[(y * kWidth + x) * 3] + rgb[(y * kWidth + x) * 3 + 1] + rgb[(y * kWidth + x) * 3 + 2] != 0;
            if (dShown > 12.0)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        std::printf("distance to the shown picture %.2f, to its neighbours %.2f and %.2f\n", dShown, dBefore, dAfter);
        EXPECT_LT(dShown, 12.0);
        EXPECT_LT(dShown * 2, dBefore);
        EXPECT_LT(dShown * 2, dAfter);
        EXPECT_EQ(slBorder, 0);
    }
    VideoPlayer::mpTickSource = &SDL_GetTicks;
    VideoPlayer::mpDelay = &SDL_Delay;
}
