// The cursor on a real X display: the pointer is moved through SDL and the
// window is captured by an outside tool. Run by the Xvfb wrapper test; in
// the headless runs it is skipped.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_syswm.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "KWDrawManager.h"
#include "KWThreadedInput.h"
#include "TwTestSupport.h"
#include "UITestSupport.h"
#include "XvfbScreenshot.h"

using namespace ui_test;

namespace
{
// Pumps as the game's loops do until the cursor stands at the point.
bool PumpUntilAt(float x, float y)
{
    const uint32_t ulDeadline = SDL_GetTicks() + 3000;
    while (SDL_GetTicks() < ulDeadline)
    {
        KWThreadedInput::MainIteration();
        {
            KWMutexLock lock(list_crit);
            if (KWThreadedInput::mpointPosition == KWGeoPoint2D(x, y))
                break;
        }
        SDL_Delay(10);
    }
    // A few more turns, so the drawing of the last move is on the screen.
    for (int i = 0; i < 5; ++i)
    {
        KWThreadedInput::MainIteration();
        SDL_Delay(20);
    }
    KWMutexLock lock(list_crit);
    return KWThreadedInput::mpointPosition == KWGeoPoint2D(x, y);
}
}  // namespace

TEST(CursorXvfb, RealMouseMovesTheDrawnCursor)
{
    const char* pszDriver = std::getenv("SDL_VIDEODRIVER");
    if (std::getenv("DISPLAY") == nullptr || (pszDriver != nullptr && std::strcmp(pszDriver, "dummy") == 0))
        GTEST_SKIP() << "needs an X display (run by the Xvfb wrapper test)";
    tw_test::ScratchDir scratch;
    KWDrawManager draw(false);
    ASSERT_TRUE(draw.OpenScreen(160, 120, 1));
    KWInput input(69);
    FakeCursorResources resources;
    KWThreadedInput threaded(&resources);
    ASSERT_TRUE(threaded.AttachToDisplay(0));
    ASSERT_TRUE(draw.Fill(0, nullptr, draw.CreateColor(0, 0, 255), 0));
    ASSERT_TRUE(draw.Flip());

    const uint32_t ulFrame = draw.CreateSurface(8, 8, 0, false);
    ASSERT_TRUE(draw.Fill(ulFrame, nullptr, draw.CreateColor(255, 0, 0), 0));
    KWGeoBoundingBox2D hole(0, 0, 2, 2);
    ASSERT_TRUE(draw.Fill(ulFrame, &hole, draw.GetDefaultColorKey(), 0));
    resources.mCursors[1] = FakeCursor{{ulFrame}, 1, KWGeoPoint2D(0, 0), 1};
    ASSERT_TRUE(KWThreadedInput::SetCursor(1, false));
    ASSERT_TRUE(threaded.Run());

    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    ASSERT_EQ(SDL_GetWMInfo(&info), 1);
    const unsigned long ulWindow = info.info.x11.window;

    const uint32_t ulRed = 0xFF0000;
    const uint32_t ulBlue = 0x0000FF;
    SDL_WarpMouse(50, 40);
    ASSERT_TRUE(PumpUntilAt(50, 40));
    Screenshot shot;
    ASSERT_TRUE(Capture(ulWindow, shot));
    ASSERT_EQ(shot.slWidth, 160);
    ASSERT_EQ(shot.slHeight, 120);
    EXPECT_EQ(shot.At(53, 43), ulRed);
    EXPECT_EQ(shot.At(57, 47), ulRed);
    EXPECT_EQ(shot.At(50, 40), ulBlue);  // the key colour shows the screen
    EXPECT_EQ(shot.At(58, 43), ulBlue);
    EXPECT_EQ(shot.At(49, 43), ulBlue);

    SDL_WarpMouse(100, 80);
    ASSERT_TRUE(PumpUntilAt(100, 80));
    ASSERT_TRUE(Capture(ulWindow, shot));
    EXPECT_EQ(shot.At(53, 43), ulBlue);  // the old place is restored
    EXPECT_EQ(shot.At(104, 84), ulRed);
    ASSERT_TRUE(threaded.Destroy());
}
