// A view field drawn into a real window under a private Xvfb server: the
// screenshot shows the same pixels as the same field drawn off screen.
#include <gtest/gtest.h>

#include <cstdlib>

#include "level/ShadowScene.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif
#include "XvfbServer.h"

// Last: the X11 headers behind it define short macro names.
#include <SDL_syswm.h>

using namespace level_test;
using namespace shadow_test;

namespace
{
class ShadowWindow : public ::testing::Test
{
protected:
    void SetUp() override { WriteFixtures(mScratch); }
    void TearDown() override { ClearMoveLayers(); }
    tw_test::ScratchDir mScratch;
};

TEST_F(ShadowWindow, AFieldInARealWindowMatchesTheOffScreenDrawing)
{
    if (std::system("command -v Xvfb > /dev/null && command -v import > /dev/null") != 0)
        GTEST_SKIP() << "Xvfb or ImageMagick is not installed";
    tw_test::PrivateServer server;
    ASSERT_TRUE(server.Start());
    setenv("DISPLAY", server.Display().c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);

    // The X11 driver loads GL libraries that keep allocations past their unloading;
    // the pipeline's own leaks are checked off screen by test_level.
#if defined(__SANITIZE_ADDRESS__)
    __lsan_disable();
#endif
    constexpr int kW = 160, kH = 120;
    KWDrawManager manager(false);
    ASSERT_TRUE(manager.OpenScreen(kW, kH, 1));
    ASSERT_EQ(manager.GetBitDepth(), 16);
    const uint32_t ulBackground = manager.CreateSurface(640, 512, 0, false);
    const uint32_t ulOffScreen = manager.CreateSurface(kW, kH, 0, false);
    FillSurface(manager, ulBackground, 21);

    RZFastFindGrid grid;
    BuildLevel(grid, 12, 4);
    const KWGeoBoundingBox2D screen(40.0f, 190.0f, 40.0f + kW, 190.0f + kH);
    auto draw = [&](uint32_t ulSurface) {
        RZShadowPolygon shadow;
        shadow.mpGrid = &grid;
        shadow.mpDrawManager = &manager;
        shadow.Initialize(false, kW, kH);
        shadow.SetSurfaces(ulSurface, ulBackground);
        FillSurface(manager, ulSurface, 5);
        shadow.DisplayDebug(screen, nullptr, KWGeoPoint3D(60, 250, 30), View(250, 0.6f), ulSurface);
    };
    draw(ulOffScreen);
    const std::vector<uint16_t> expected = ReadSurface(manager, ulOffScreen);
    draw(0);
    ASSERT_EQ(ReadSurface(manager, 0), expected);
    ASSERT_TRUE(manager.Flip());

    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    ASSERT_EQ(SDL_GetWMInfo(&info), 1);
    const std::string strCommand =
        tw_test::ScreenshotCommand(server, static_cast<unsigned long>(info.info.x11.window), "shadow.ppm");
    // The server draws on its own time: look again a few times before judging.
    int w = 0, h = 0;
    std::vector<uint8_t> rgb;
    int slMismatches = -1;
    for (int attempt = 0; attempt < 20 && slMismatches != 0; ++attempt)
    {
        manager.Flip();
        ASSERT_EQ(std::system(strCommand.c_str()), 0);
        ASSERT_TRUE(tw_test::ReadPPM("shadow.ppm", w, h, rgb));
        ASSERT_EQ(w, kW);
        ASSERT_EQ(h, kH);
        slMismatches = 0;
        for (int i = 0; i < kW * kH; ++i)
        {
            const uint16_t p = expected[static_cast<size_t>(i)];
            if ((rgb[i * 3] >> 3) != (p >> 11) || (rgb[i * 3 + 1] >> 2) != ((p >> 5) & 0x3F) ||
                (rgb[i * 3 + 2] >> 3) != (p & 0x1F))
                ++slMismatches;
        }
    }
    EXPECT_EQ(slMismatches, 0);
#if defined(__SANITIZE_ADDRESS__)
    __lsan_enable();
#endif
}
}  // namespace
