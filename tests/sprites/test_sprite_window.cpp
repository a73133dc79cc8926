// One real window: under a private Xvfb server a sprite of a generated bank
// animates for a few ticks with a mask over its right half, and screenshots
// show the frames its progression asks for and the hidden half.
#include "SpriteAnimSupport.h"

#include "KWDrawViewport.h"
#include "RZMask.h"
#include "XvfbServer.h"

#include <cstdio>

// Last: the X11 headers behind it define short macro names.
#include <SDL_syswm.h>

namespace
{
// Three opaque 8 x 8 frames of one colour each: red, white, magenta.
std::string Bank()
{
    std::string s = R"({"stamp": 1, "palettes": [], "frames": [)";
    const uint16_t colours[] = {0xF800, 0xFFFF, 0xF81F};
    for (int i = 0; i < 3; ++i)
    {
        s += std::string(i ? ", " : "") + R"({"w": 8, "h": 8, "palette": 65535, "lines": [)";
        for (int y = 0; y < 8; ++y)
        {
            s += std::string(y ? ", " : "") + "[0, 7, [";
            for (int x = 0; x < 8; ++x)
                s += std::string(x ? ", " : "") + std::to_string(colours[i]);
            s += "]]";
        }
        s += "]}";
    }
    return s + "]}";
}
// The whole run, in a child process: the X11 libraries that SDL loads and
// unloads leave allocations that the leak checker cannot name. Answers what
// went wrong, or nothing.
#define CHECK(x)                                         \
    do                                                   \
    {                                                    \
        if (!(x))                                        \
            return std::string("failed: ") + #x;         \
    } while (0)
#define CHECK_EQ(a, b) CHECK((a) == (b))

std::string AnimateInAWindow()
{
    tw_test::ScratchDir scratch;
    CHECK(sprite_test::FixtureJson("bank", ".", Bank()));
    tw_test::PrivateServer server;
    CHECK(server.Start());
    setenv("DISPLAY", server.Display().c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);

    KWDrawManager manager(false);
    CHECK(manager.OpenScreen(64, 48, 1));
    CHECK_EQ(manager.GetBitDepth(), 16);
    KWDrawManager::mpDrawManager = &manager;
    sprite_test::FakeWorld world;
    RZSpriteEngine::mpEngine = &world;
    RZFrameHolder holder;
    CHECK(holder.InitializeSpriteBank());
    holder.ApplyTovelLaw();

    RZSprite sprite(0);
    KWArray<KWGeoVector2D> offsets;
    sprite.SetNumberOfFixedRows(1);
    // Progression 0 over waits 1, 0, 2: frames 0 0 1 2 2 2 0.
    sprite.InitializeScriptRowFromLoadedFrame(0, 0, 3, 1, 0, offsets);
    (*sprite.mpNormalRows)[0].mvectorWaits = {1, 0, 2};
    sprite.ResetSpriteFrame(false);
    sprite.SetPositionMap(KWGeoPoint2D(20, 16));
    sprite.ComputePositionAll();
    RZMask mask;  // the right half of the sprite, all bits set
    mask.mBox = KWGeoBoundingBox2D(24, 16, 28, 24);
    // Rows of one literal byte, 0xF0: the mask's four columns.
    mask.muwDataSize = 24;
    mask.mpData = new uint8_t[24];
    for (int i = 0; i < 8; ++i)
    {
        mask.mpData[3 * i] = 2;
        mask.mpData[3 * i + 1] = 1;
        mask.mpData[3 * i + 2] = 0xF0;
    }
    const uint32_t ulSurface = manager.CreateSurface(8, 8, 0, false);
    const uint32_t ulBlack = manager.CreateSurface(64, 48, 0, false);
    CHECK(manager.Fill(ulBlack, nullptr, 0, 0));
    const KWGeoBoundingBox2D view(0, 0, 64, 48);

    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    CHECK_EQ(SDL_GetWMInfo(&info), 1);
    char szCommand[256];
    std::snprintf(szCommand, sizeof(szCommand), "import -display %s -window 0x%lx -depth 8 window.ppm",
                  server.Display().c_str(), static_cast<unsigned long>(info.info.x11.window));

    const uint16_t expected[] = {0xF800, 0xF800, 0xFFFF, 0xF81F, 0xF81F, 0xF81F, 0xF800};
    for (int iTick = 0; iTick < 7; ++iTick)
    {
        sprite.IncrementFrame(0);
        RZspriteRenderingInfo rendering;
        rendering.mulSurface = ulSurface;
        CHECK(sprite.CreateTargetSprite(rendering));
        KWDrawViewport viewport;
        CHECK(manager.GetSurfaceViewport(ulSurface, viewport, 0));
        sprite.DrawMaskOverSprite(mask, viewport, sprite.mptSprite, 0x07E0);
        manager.ReleaseSurfaceViewport(viewport);
        KWGeoBoundingBox2D source, destination;
        CHECK(sprite.GenerateBlitBox(view, source, destination, KWGeoVector2D()));
        CHECK(manager.Blit(ulBlack, nullptr, 0, nullptr, 0));
        CHECK(manager.Blit(ulSurface, &source, 0, &destination, KWDF_COLORKEY));

        // The server draws on its own time: look again a few times before judging.
        int slMismatches = -1;
        for (int attempt = 0; attempt < 20 && slMismatches != 0; ++attempt)
        {
            CHECK(manager.Flip());
            CHECK_EQ(std::system(szCommand), 0);
            int w = 0, h = 0;
            std::vector<uint8_t> rgb;
            CHECK(tw_test::ReadPPM("window.ppm", w, h, rgb));
            CHECK_EQ(w, 64);
            slMismatches = 0;
            for (int y = 16; y < 24; ++y)
                for (int x = 18; x < 30; ++x)
                {
                    // The left half shows the frame; the masked half and the margins are black.
                    const uint16_t p = (x >= 20 && x < 24) ? expected[iTick] : 0;
                    const uint8_t* px = &rgb[(y * 64 + x) * 3];
                    if ((px[0] >> 3) != (p >> 11) || (px[1] >> 2) != ((p >> 5) & 0x3F) || (px[2] >> 3) != (p & 0x1F))
                        ++slMismatches;
                }
            if (slMismatches != 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        if (slMismatches != 0)
            return "tick " + std::to_string(iTick) + ": " + std::to_string(slMismatches) + " pixels differ";
    }
    manager.DeleteSurface(ulSurface);
    manager.DeleteSurface(ulBlack);
    RZSpriteEngine::mpEngine = nullptr;
    KWDrawManager::mpDrawManager = nullptr;
    return "";
}
#undef CHECK_EQ
#undef CHECK

}  // namespace

TEST(SpriteWindow, AnAnimatedMaskedSpriteShowsItsFramesInARealWindow)
{
    if (std::system("command -v Xvfb > /dev/null && command -v import > /dev/null") != 0)
        GTEST_SKIP() << "Xvfb or ImageMagick is not installed";
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    EXPECT_EXIT(
        {
            const std::string strFailure = AnimateInAWindow();
            std::fprintf(stderr, "%s\n", strFailure.empty() ? "window ok" : strFailure.c_str());
            std::fflush(stderr);
            _exit(strFailure.empty() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "window ok");
}
