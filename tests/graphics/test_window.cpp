// One real window: under a private Xvfb server a picture is blitted to the
// screen and flipped, and a screenshot of the window shows its pixels.
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <iterator>
#include <thread>

#include "GraphicsTestSupport.h"
#include "TwXvfb.h"
#include "KWPictureSixteen.h"

// Last: the X11 headers behind it define short macro names.
#include <SDL_syswm.h>

using tw_test::PrivateServer;
using tw_test::ReadPPM;

// The picture takes the whole route: 16-bit words are copied into a KWPicture, cloned into a
// KWPictureSixteen, saved to a surface, blitted to surface 0 and flipped. ImageMagick's import
// then captures the window as a PPM file, which is compared pixel by pixel with the same words.
TEST(DrawWindow, ABlittedPictureShowsInARealWindow)
{
    if (std::system("command -v Xvfb > /dev/null && command -v import > /dev/null") != 0)
        GTEST_SKIP() << "Xvfb or ImageMagick is not installed";
    PrivateServer server;
    ASSERT_TRUE(server.Start());
    // Both variables must be set before the screen is opened, because SDL chooses its driver and
    // display when its video part starts.
    setenv("DISPLAY", server.Display().c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);

    KWDrawManager manager(false);
    ASSERT_TRUE(manager.OpenScreen(64, 48, 1));
    ASSERT_EQ(manager.GetBitDepth(), 16);
    manager.SetTitle("Tarrowind test");

    KWPicture source(64, 48, KWPP_RGB565);
    std::vector<uint16_t> words;
    // At x = 10, y = 4 the fields are 5, 14 and 29. From x + y = 64 on, the sum's seventh bit
    // lands in the lowest red bit; the comparison splits the finished word, so it expects just
    // that.
    for (uint32_t y = 0; y < 48; ++y)
        for (uint32_t x = 0; x < 64; ++x)
            words.push_back(static_cast<uint16_t>(((x / 2) << 11) | ((y + x) << 5) | (31 - y / 2)));
    std::memcpy(source.GetDataPointer(), words.data(), words.size() * 2);
    KWPictureSixteen picture;
    picture.Clone(source);
    const uint32_t ulID = manager.CreateSurface(64, 48, 0, false);
    ASSERT_TRUE(picture.SaveToSurface(&manager, ulID));
    ASSERT_TRUE(manager.Blit(ulID, nullptr, 0, nullptr, 0));
    ASSERT_TRUE(manager.Flip());

    SDL_SysWMinfo info;
    // SDL_GetWMInfo needs the caller's version in the structure before the call.
    SDL_VERSION(&info.version);
    ASSERT_EQ(SDL_GetWMInfo(&info), 1);
    char szCommand[256];
    std::snprintf(szCommand, sizeof(szCommand), "import -display %s -window 0x%lx -depth 8 window.ppm",
                  server.Display().c_str(), static_cast<unsigned long>(info.info.x11.window));

    // The server draws on its own time: look again a few times before judging.
    int w = 0, h = 0;
    std::vector<uint8_t> rgb;
    // Starting at -1 lets the loop run at least once.
    int slMismatches = -1;
    for (int attempt = 0; attempt < 20 && slMismatches != 0; ++attempt)
    {
        manager.Flip();
        ASSERT_EQ(std::system(szCommand), 0);
        ASSERT_TRUE(ReadPPM("window.ppm", w, h, rgb));
        ASSERT_EQ(w, 64);
        ASSERT_EQ(h, 48);
        slMismatches = 0;
        for (int i = 0; i < 64 * 48; ++i)
        {
            const uint16_t p = words[i];
            if ((rgb[i * 3] >> 3) != (p >> 11) || (rgb[i * 3 + 1] >> 2) != ((p >> 5) & 0x3F) ||
                (rgb[i * 3 + 2] >> 3) != (p & 0x1F))
                ++slMismatches;
        }
        if (slMismatches != 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_EQ(slMismatches, 0);
}
