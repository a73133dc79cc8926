// A frame window with a bitmap button, a toggle and a label in a real
// window under Xvfb: a click made of SDL events goes through the input
// queue and the window stack, and the screenshot shows the pressed picture.
// Run by the Xvfb wrapper test; skipped in the headless runs.
#include <gtest/gtest.h>

#include <SDL.h>

#include "FontTestSupport.h"
#include "KWFont.h"
#include "KWThreadedInput.h"
#include "KWUI.h"
#include "KWWidgetButton.h"
#include "KWWidgetRendered.h"
#include "TwTestSupport.h"
#include "UITestSupport.h"
#include "WidgetTestSupport.h"
#include "XvfbScreenshot.h"

namespace
{
// Returns a surface ID, not a pointer; the test puts these IDs into the picture collection and the
// background slot.
uint32_t Solid(KWDrawManager& draw, uint16_t w, uint16_t h, uint16_t uwColor)
{
    const uint32_t ulID = draw.CreateSurface(w, h, 0, false);
    draw.Fill(ulID, nullptr, uwColor, 0);
    return ulID;
}

// Every queued input through the window stack; the events of the steps.
std::vector<std::pair<void*, uint32_t>> Drain(KWUI& ui)
{
    // Sender and code are copied out of each chain before the next InputLoop call, so the result
    // does not depend on the event records staying unchanged.
    std::vector<std::pair<void*, uint32_t>> events;
    KWThreadedInput::MainIteration();
    KWInputMouseState mouse;
    KWInputKeyboardState keyboard;
    while (KWThreadedInput::PopInput(mouse, keyboard))
        for (KWUIEvent* p = ui.InputLoop(mouse, keyboard, false); p != nullptr; p = p->msgNext)
            events.emplace_back(p->mpSender, p->mulCode);
    return events;
}

// Polls up to 100 times, 10 ms apart, so about a second before giving up. SDL_GetMouseState
// returns SDL's cached position, hence the MainIteration before each look.
bool PointerAt(int x, int y)
{
    for (int i = 0; i < 100; ++i)
    {
        KWThreadedInput::MainIteration();
        int sx = -1, sy = -1;
        SDL_GetMouseState(&sx, &sy);
        if (sx == x && sy == y)
            return true;
        SDL_Delay(10);
    }
    return false;
}
}  // namespace

TEST(WidgetXvfb, AClickShowsThePressedPicture)
{
    if (!UnderXvfb())
        GTEST_SKIP() << "needs an X display (run by the Xvfb wrapper test)";
    tw_test::ScratchDir scratch;
    tw_test::WriteFile("dejavu.ttf", tw_test::ReadFile("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"));
    // The descriptor's "file" entry names the dejavu.ttf written above without its extension.
    // Colour 16777215 is 0xFFFFFF, which becomes 0xFFFF in 565, the value counted in the label
    // check.
    ASSERT_TRUE(ui_test::WriteFontFixture("truetype", "sans.ttd",
                                          "{\"name\":\"Sans\",\"height\":11,\"file\":\"dejavu\",\"color\":16777215}"));
    KWDrawManager draw(false);
    ASSERT_TRUE(draw.OpenScreen(160, 120, 1));
    KWInput input(69);
    ui_test::FakeCursorResources cursors;
    KWThreadedInput threaded(&cursors);
    ASSERT_TRUE(threaded.AttachToDisplay(0));
    ui_test::FakeWidgetResources pictures;
    const uint16_t uwGrey = 0x8410, uwBlue = 0x001F, uwGreen = 0x07E0, uwRed = 0xF800, uwYellow = 0xFFE0;
    // The order matters, as the checks below tell states apart by colour: the second entry (blue)
    // is the idle, off toggle, the fourth (red) both the pressed button and the idle toggle that
    // is on.
    pictures.mCollections[1] = {Solid(draw, 16, 12, uwGrey), Solid(draw, 16, 12, uwBlue), Solid(draw, 16, 12, uwGreen),
                                Solid(draw, 16, 12, uwRed), Solid(draw, 16, 12, uwYellow)};

    KWUI ui;
    ui.AttachToDisplay(0);
    ui.mulBackground = Solid(draw, 160, 120, 0x2104);
    KWFrameWnd window;
    window.Create(L"window", KWGeoBoundingBox2D(0, 0, 160, 120), 0);
    KWWidgetButton<KWUIRendererBitmap> button;
    // The box only gives the corner; the extent comes from the 16x12 picture. The pointer at (18,
    // 16) is therefore 8 right and 6 down, in the middle.
    button.Create(L"button", KWGeoBoundingBox2D(10, 10, 10, 10), 0, 1);
    KWWidgetToggleButton<KWUIRendererBitmap> toggle;
    toggle.Create(L"toggle", KWGeoBoundingBox2D(40, 10, 40, 10), 0, 1);
    KWTrueTypeFont font("sans.ttd");
    ASSERT_NE(font.GetHandle(), nullptr);
    KWNativeRenderContext context(0);
    font.AttachToRenderContext(&context, 0);
    KWWidgetLabel<KWUIRendererText> label;
    label.Create(L"Tarrowind", KWGeoBoundingBox2D(10, 40, 150, 70), 0, 0);
    label.mRenderer.SetFont(&font, &font, &font, &font);
    label.SetText(L"Tarrowind");
    for (KWWidget* p : {static_cast<KWWidget*>(&button), static_cast<KWWidget*>(&toggle), static_cast<KWWidget*>(&label)})
        ASSERT_TRUE(window.AddWidget(p));
    ASSERT_TRUE(ui.AddWindow(&window));
    uint32_t ulRefresh = 0;
    // Restore advances the counter, and the later RefreshLoop calls carry on from the value it
    // leaves.
    ui.Restore(&ulRefresh);

    // Press over the button: the pressed picture.
    SDL_WarpMouse(18, 16);
    // The button event is given no position, so the pointer must have arrived before the press is
    // pushed.
    ASSERT_TRUE(PointerAt(18, 16));
    Drain(ui);
    ui_test::Push(ui_test::ButtonEvent(true, SDL_BUTTON_LEFT));
    Drain(ui);
    EXPECT_TRUE(button.IsPushed());
    ui.RefreshLoop(ulRefresh++);
    ui.Flip();
    const unsigned long ulWindow = ScreenWindow();
    ASSERT_NE(ulWindow, 0ul);
    SDL_Surface* pScreen = draw.GetSurface(0);
    // Starts at -1 so that the loop is entered. Each attempt counts afresh, and only a capture
    // with all 19200 pixels equal ends the retries early.
    int32_t slMismatches = -1;
    Screenshot shot;
    for (int attempt = 0; attempt < 20 && slMismatches != 0; ++attempt)
    {
        ui.Flip();
        ASSERT_TRUE(Capture(ulWindow, shot));
        ASSERT_EQ(shot.slWidth, 160);
        slMismatches = 0;
        // The pitch is in bytes, so the row offset is added to a byte pointer before the cast to
        // 16-bit pixels.
        for (int32_t y = 0; y < 120; ++y)
            for (int32_t x = 0; x < 160; ++x)
                slMismatches += shot.At565(x, y) !=
                                reinterpret_cast<uint16_t*>(static_cast<uint8_t*>(pScreen->pixels) + y * pScreen->pitch)[x];
        if (slMismatches != 0)
            SDL_Delay(100);
    }
    EXPECT_EQ(slMismatches, 0);
    EXPECT_EQ(shot.At565(18, 16), uwRed);
    EXPECT_EQ(shot.At565(48, 16), uwBlue);  // the toggle, idle and off
    int32_t slText = 0;
    for (int32_t x = 10; x < 150; ++x)
        for (int32_t y = 40; y < 70; ++y)
            slText += shot.At565(x, y) == 0xFFFF ? 1 : 0;
    EXPECT_GT(slText, 20);  // the label's white text

    // The release reports the push; a click on the toggle switches it on.
    ui_test::Push(ui_test::ButtonEvent(false, SDL_BUTTON_LEFT));
    auto events = Drain(ui);
    // Code 2 arrives with the release, paired with the widget that sent it.
    EXPECT_NE(std::find(events.begin(), events.end(), std::make_pair(static_cast<void*>(&button), 2u)), events.end());
    SDL_WarpMouse(48, 16);
    ASSERT_TRUE(PointerAt(48, 16));
    Drain(ui);
    // Past the double-click window (ten times longer over a background).
    for (int i = 0; i < 10 * KWUIMouse::kDefaultWindow + 1; ++i)
    {
        KWInputMouseState mouse;
        KWInputKeyboardState keyboard;
        // The double-click window is counted in InputLoop calls, so idle records run it out
        // without waiting.
        ui.InputLoop(mouse, keyboard, false);
    }
    ui_test::Push(ui_test::ButtonEvent(true, SDL_BUTTON_LEFT));
    // Drained before the release is pushed, so the stack handles the press as a step of its own.
    Drain(ui);
    ui_test::Push(ui_test::ButtonEvent(false, SDL_BUTTON_LEFT));
    events = Drain(ui);
    EXPECT_NE(std::find(events.begin(), events.end(), std::make_pair(static_cast<void*>(&toggle), 2u)), events.end());
    EXPECT_TRUE(toggle.IsOn());
    ui.RefreshLoop(ulRefresh++);
    ui.Flip();
    // Reads the screen surface directly at column 48, row 16; the screenshot above already
    // compared surface and window.
    EXPECT_EQ(reinterpret_cast<uint16_t*>(static_cast<uint8_t*>(pScreen->pixels) + 16 * pScreen->pitch)[48], uwRed);  // on, idle
    ui.RemoveWindow(&window);
    // Locals die in reverse order, the context before the font, so the font is detached while both
    // still exist.
    font.DetachFromRenderContext();
}
