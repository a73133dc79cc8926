/*
 * Tests the Toolbox helpers for slide shows, the start picture, menu texts, key waits, the message
 * pump and fatal exits. The fixture opens a 64 x 48 screen and makes SlideClock the Toolbox tick
 * source. Time advances only when the clock is read, and each reading logs the first screen pixel,
 * so a show runs without real waiting and Runs can turn the log into colours with their durations.
 * WritePack makes the picture files through a Python script. Input queues and the tick source are
 * static, so SetUp and TearDown both reset them.
 */
#include "KWDrawManager.h"
#include "KWInput.h"
#include "KWResourceManager.h"
#include "KWThreadedInput.h"
#include "KWUIInput.h"
#include "Toolbox.h"

#include "TwTestSupport.h"
#include "ui/UITestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace
{
constexpr uint16_t kScreenWidth = 64;
constexpr uint16_t kScreenHeight = 48;

// Writes 16-bit picture streams one after another. A picture is
// "w,h,colour" (one colour) or "w,h,pattern" (pixel 0x8000 | y << 7 | x);
// "cut:N" drops the last N bytes of the file.
const char* const kPackWriter = R"(
import os, struct, sys
out = bytearray()
for item in sys.argv[2:]:
    if item.startswith('cut:'):
        out = out[:len(out) - int(item[4:])]
        continue
    w, h, c = item.split(',')
    w, h = int(w), int(h)
    if c == 'pattern':
        pixels = b''.join(struct.pack('<H', 0x8000 | (y << 7) | x) for y in range(h) for x in range(w))
    else:
        pixels = struct.pack('<H', int(c, 0)) * (w * h)
    out += struct.pack('<HHII', w, h, 0, len(pixels)) + pixels
if os.path.dirname(sys.argv[1]):
    os.makedirs(os.path.dirname(sys.argv[1]), exist_ok=True)
open(sys.argv[1], 'wb').write(out)
)";

// Must give the same value as the script's pattern branch. For example, (3, 2) gives 0x8103. No
// two pixels are equal as long as x stays below 128, and the top bit keeps them apart from the
// blank colour 0 and the fill colour 0x1234.
uint16_t Pattern(int32_t x, int32_t y)
{
    return static_cast<uint16_t>(0x8000 | (y << 7) | x);
}

// The slide show's clock: every reading is 250 ms after the previous one
// and notes the colour on screen at that moment.
struct SlideClock
{
    static inline uint32_t mulNow = 0;
    static inline std::vector<uint16_t> mvectorSeen;
    // Needs an open screen, as it reads the pixel through the static draw manager. The first
    // reading after a reset returns 250.
    static uint32_t Now()
    {
        SDL_Surface* pScreen = KWDrawManager::mpDrawManager->GetSurface(0);
        mvectorSeen.push_back(*static_cast<const uint16_t*>(pScreen->pixels));
        mulNow += 250;
        return mulNow;
    }
};

// Colours in the order seen, each with its number of readings.
using ColourRuns = std::vector<std::pair<uint16_t, int>>;

class ToolboxDisplayTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The last argument 0 keeps a driver already chosen in the environment. SDL reads the
        // variable when video starts, so it is set before the screen opens.
        setenv("SDL_VIDEODRIVER", "dummy", 0);
        mpDraw = new KWDrawManager(false);
        ASSERT_TRUE(mpDraw->OpenScreen(kScreenWidth, kScreenHeight, 0));
        ui_test::DrainSDLEvents();
        KWThreadedInput::CleanUpInputs();
        SlideClock::mulNow = 0;
        SlideClock::mvectorSeen.clear();
        Toolbox::mpTickSource = &SlideClock::Now;
        active = 1;
    }
    void TearDown() override
    {
        // Restored before the draw manager is deleted, since SlideClock reads the screen through
        // it.
        Toolbox::mpTickSource = &SDL_GetTicks;
        KWThreadedInput::CleanUpInputs();
        ui_test::DrainSDLEvents();
        delete mpDraw;
    }

    void WritePack(const std::string& strPath, const std::vector<std::string>& pictures)
    {
        std::vector<std::string> args = {strPath};
        args.insert(args.end(), pictures.begin(), pictures.end());
        // A failed ASSERT returns from this helper only; the calling test carries on with the
        // failure recorded.
        ASSERT_EQ(tw_test::RunPython(kPackWriter, args), 0);
    }
    // Returns a reference into the screen's own pixels, used both to fill and to check.
    // Coordinates are not checked, so they must lie within the screen.
    uint16_t& Screen(int32_t x, int32_t y)
    {
        SDL_Surface* pScreen = mpDraw->GetSurface(0);
        return reinterpret_cast<uint16_t*>(static_cast<uint8_t*>(pScreen->pixels) + y * pScreen->pitch)[x];
    }
    void FillScreen(uint16_t uwColor)
    {
        for (int32_t y = 0; y < kScreenHeight; ++y)
            for (int32_t x = 0; x < kScreenWidth; ++x)
                Screen(x, y) = uwColor;
    }
    // Joins neighbouring equal readings: 0x1111, 0x1111, 0x2222 becomes {0x1111, 2}, {0x2222, 1}.
    // Two pictures of one colour in a row would merge, so each show uses different colours.
    static ColourRuns Runs()
    {
        ColourRuns runs;
        for (uint16_t uw : SlideClock::mvectorSeen)
        {
            if (runs.empty() || runs.back().first != uw)
                runs.push_back({uw, 0});
            ++runs.back().second;
        }
        return runs;
    }

    tw_test::ScratchDir mScratch;
    KWDrawManager* mpDraw = nullptr;
};

}  // namespace

TEST_F(ToolboxDisplayTest, SlideShowHoldsEachPictureForMoreThanItsSeconds)
{
    WritePack("Data/Interface/Three.pak", {"8,6,0x1111", "64,48,0x2222", "8,6,0x3333"});
    Toolbox::PlaySlide("Three.pak", 1);
    // One reading when a picture appears, then one per turn until more than
    // a second has passed: 1250 ms, the fifth turn.
    EXPECT_EQ(Runs(), (ColourRuns{{0x1111, 6}, {0x2222, 6}, {0x3333, 6}}));
    // The last picture stays on screen when the show ends.
    EXPECT_EQ(Screen(0, 0), 0x3333);
}

TEST_F(ToolboxDisplayTest, EscapeEndsTheShowDuringTheFirstPicture)
{
    WritePack("Data/Interface/Three.pak", {"8,6,0x1111", "8,6,0x2222", "8,6,0x3333"});
    // Queued before the show starts, so the key is already waiting during the first picture.
    ui_test::Push(ui_test::KeyEvent(true, SDLK_ESCAPE));
    Toolbox::PlaySlide("Three.pak", 1);
    ASSERT_EQ(Runs().size(), 1u);
    EXPECT_EQ(Runs()[0].first, 0x1111);
    // A picture held for its full second takes 6 readings; fewer means that the key cut it short.
    EXPECT_LT(Runs()[0].second, 6);
}

TEST_F(ToolboxDisplayTest, TruncatedPackEndsTheShow)
{
    struct
    {
        std::vector<std::string> pictures;
        const char* pszReport;
    } cases[] = {
        {{"8,6,0x1111", "8,6,0x2222", "8,6,0x3333", "cut:10"}, "truncated"},
        {{"8,6,0x1111", "8,6,0x2222", "8,6,0x3333", "cut:100"}, "header"},
    };
    for (const auto& c : cases)
    {
        SlideClock::mvectorSeen.clear();
        WritePack("Data/Interface/Cut.pak", c.pictures);
        ::testing::internal::CaptureStderr();
        Toolbox::PlaySlide("Cut.pak", 0);
        const std::string strErr = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(strErr.find(c.pszReport), std::string::npos) << strErr;
        // With a time of 0 seconds each picture gets one reading when it appears and one that ends
        // it. The damaged third picture is never shown.
        EXPECT_EQ(Runs(), (ColourRuns{{0x1111, 2}, {0x2222, 2}}));
    }
}

TEST_F(ToolboxDisplayTest, MissingSlideShowIsFatal)
{
    // The call runs in a child process, so its exit does not end the test program. The message is
    // matched against the child's stderr.
    EXPECT_EXIT(Toolbox::PlaySlide("Nowhere.pak", 1), ::testing::ExitedWithCode(255),
                "Unable to open the specified slide show file");
}

TEST_F(ToolboxDisplayTest, StartPictureIsCentredWhenLargerAndTopLeftWhenSmaller)
{
    struct
    {
        int32_t slWidth, slHeight;
        int32_t slOriginX, slOriginY;  // of the part shown
    } cases[] = {
        {70, 51, 3, 2},  // (size - screen + 1) / 2
        {71, 20, 4, 0},
        {10, 8, 0, 0},
        {64, 48, 0, 0},
    };
    for (const auto& c : cases)
    {
        WritePack("Start.sxt", {std::to_string(c.slWidth) + "," + std::to_string(c.slHeight) + ",pattern"});
        // A colour other than 0, so the test notices if the area around a smaller picture is not
        // blanked.
        FillScreen(0x1234);
        ASSERT_TRUE(Toolbox::DisplayPicture("Start.sxt", false));
        const int32_t slShownWidth = std::min<int32_t>(c.slWidth, kScreenWidth);
        const int32_t slShownHeight = std::min<int32_t>(c.slHeight, kScreenHeight);
        int32_t slWrong = 0;
        for (int32_t y = 0; y < kScreenHeight; ++y)
            for (int32_t x = 0; x < kScreenWidth; ++x)
            {
                const uint16_t uwExpected =
                    x < slShownWidth && y < slShownHeight ? Pattern(x + c.slOriginX, y + c.slOriginY) : 0;
                // Counts mismatches so that a broken picture gives one failure and not up to 3072.
                slWrong += Screen(x, y) != uwExpected;
            }
        EXPECT_EQ(slWrong, 0) << c.slWidth << "x" << c.slHeight;
    }
}

TEST_F(ToolboxDisplayTest, StartPictureThatCannotBeReadIsReported)
{
    // Drops just the last pixel, the smallest damage a 16-bit picture can have.
    WritePack("Cut.sxt", {"64,48,0x1111", "cut:2"});
    for (const char* pszFile : {"Cut.sxt", "Missing.sxt"})
    {
        FillScreen(0x1234);
        ::testing::internal::CaptureStderr();
        EXPECT_FALSE(Toolbox::DisplayPicture(pszFile, false));
        const std::string strErr = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(strErr.find("Unable to load picture from pak file"), std::string::npos) << strErr;
        // A failed load must leave the screen as it was.
        EXPECT_EQ(Screen(0, 0), 0x1234);
    }
}

TEST_F(ToolboxDisplayTest, MenuTexts)
{
    // No resource manager exists yet, so the fallback text is returned.
    EXPECT_EQ(Toolbox::GetMenuText(0), L"Bad menu text ID...");
    tw_test::WriteFile("menu.json", R"({"records": [{"type": "TEXT", "id": 1000000, "strings": ["Quit", "Score %d"]}]})");
    ASSERT_EQ(tw_test::RunPython("import runpy,sys\nsys.argv=[sys.argv[0]]+sys.argv[1:]\n"
                                 "runpy.run_path('" + std::string(tw_test::SupportDir()) +
                                     "/sres_writer.py', run_name='__main__')\n",
                                 {"menu.res", "menu.json"}),
              0);
    KWResourceManager resources;
    ASSERT_TRUE(resources.AttachResourceFile("menu.res"));
    EXPECT_EQ(Toolbox::GetMenuText(0), L"Quit");
    // The format mark comes back as stored; filling in the number is left to the caller.
    EXPECT_EQ(Toolbox::GetMenuText(1), L"Score %d");
    // An index past the last string gives the same fallback as a missing manager.
    EXPECT_EQ(Toolbox::GetMenuText(2), L"Bad menu text ID...");
}

TEST_F(ToolboxDisplayTest, KeyWaitsReturnOnTheirKey)
{
    // Only a mouse button is queued for the first wait, so a button press must count as a key or
    // the call would not return.
    ui_test::Push(ui_test::ButtonEvent(true, SDL_BUTTON_LEFT));
    Toolbox::WaitForAnyKey();
    ui_test::Push(ui_test::KeyEvent(true, SDLK_a));
    Toolbox::WaitForAnyKey();
    ui_test::Push(ui_test::KeyEvent(true, SDLK_a));
    ui_test::Push(ui_test::KeyEvent(true, SDLK_SPACE));
    // The wait passes over the other key and removes it too, which leaves the queue empty.
    Toolbox::WaitForKey(SDLK_SPACE);
    EXPECT_EQ(KWThreadedInput::GetNumberOfInputs(), 0u);
}

TEST_F(ToolboxDisplayTest, KeyPressedWhenNewOrRepeating)
{
    KWUIKeyboard keyboard(300);
    KWInputKeyboardState state;
    // A first state with no key down, so that Return counts as newly pressed in the second one.
    keyboard.Refresh(state, 0);
    state[SDLK_RETURN] = 1;
    keyboard.Refresh(state, 10);
    KWUIInput input;
    // Without a keyboard attached the answer is false.
    EXPECT_FALSE(Toolbox::IsKeyPressed(input, SDLK_RETURN));
    input.mpKeyboard = &keyboard;
    const bool expected[] = {true, false, true, false};
    for (uint32_t ulRepeat = 0; ulRepeat < 4; ++ulRepeat)
    {
        // The repeat count is set directly while the key stays down: 0 and 2 count as pressed, 1
        // and 3 do not.
        keyboard.mulRepeatStates[SDLK_RETURN] = ulRepeat;
        EXPECT_EQ(Toolbox::IsKeyPressed(input, SDLK_RETURN), expected[ulRepeat]) << ulRepeat;
    }
    EXPECT_FALSE(Toolbox::IsKeyPressed(input, SDLK_SPACE));
    // A key code far outside the usual range must answer false as well.
    EXPECT_FALSE(Toolbox::IsKeyPressed(input, 100000));
}

TEST_F(ToolboxDisplayTest, PumpRecordsAnActiveApplicationAndEndsOnQuit)
{
    // Cleared by hand so that the check below shows the pump setting it.
    active = 0;
    Toolbox::WaitAndProcessMessage();
    EXPECT_EQ(active, 1);
    EXPECT_TRUE(Toolbox::ProcessMessage());

    SDL_Event quit{};
    quit.type = SDL_QUIT;
    // The quit event is pushed inside the child process, so the queue of the test program never
    // receives it.
    EXPECT_EXIT((ui_test::Push(quit), Toolbox::ProcessMessage()), ::testing::ExitedWithCode(0), "");
}

TEST_F(ToolboxDisplayTest, FileNotFoundIsFatal)
{
    KWInput input(69);
    // Exits with the same code as a missing slide show, and the message has to name the file.
    EXPECT_EXIT(Toolbox::FatalFileNotFound("Data/Animations/walk.qds"), ::testing::ExitedWithCode(255),
                "Fatal error : file 'Data/Animations/walk.qds' not found !");
}
