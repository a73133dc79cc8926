/*
 * Feeds made-up raw input to the keyboard and the mouse and checks the states and click bits they
 * derive from it. The keyboard is given a key array and a clock value on each refresh, so its
 * delays are tested to the millisecond; the mouse is given button bytes, and its click windows are
 * counted in calls of InputLoop. Both remember earlier steps, so the order and number of steps in
 * a test are part of its input. The pointer's position is not in the raw mouse state but comes
 * from SDL, which has to be warped and pumped before a step.
 */
#include <gtest/gtest.h>

#include <SDL.h>

#include <vector>

#include "KWUIInput.h"
#include "UITestSupport.h"

using namespace ui_test;

namespace
{
// Feeds one key's raw state to the keyboard at given times.
struct KeyDriver
{
    // 500 is the longest gap in milliseconds that still makes a double press.
    KWUIKeyboard keyboard{500};
    // Kept between steps: a key stays down until it is set to 0 again.
    KWInputKeyboardState raw;

    void Step(uint32_t ulNow) { keyboard.Refresh(raw, ulNow); }
    void Set(uint16_t uwKey, bool bDown, uint32_t ulNow)
    {
        raw[uwKey] = bDown ? 1 : 0;
        Step(ulNow);
    }
};
}  // namespace

// A key already held when the keyboard starts must not look like a fresh press. It stays at none
// while held and also when let go, although the release still counts as a change.
TEST(UIKeyboard, FirstRefreshOnlyLearnsTheKeysAlreadyDown)
{
    KeyDriver driver;
    driver.raw[SDLK_a] = 1;
    // The first refresh has no earlier state to compare with and answers false; the next one
    // answers true.
    EXPECT_FALSE(driver.keyboard.Refresh(driver.raw, 1000));
    EXPECT_EQ(driver.keyboard.GetStateOfKey(SDLK_a), KWUIKeyboard::kKeyNone);
    EXPECT_TRUE(driver.keyboard.Refresh(driver.raw, 1020));
    EXPECT_EQ(driver.keyboard.GetStateOfKey(SDLK_a), KWUIKeyboard::kKeyNone);
    EXPECT_FALSE(driver.keyboard.HasChanged());
    // Released without a press seen: no release state either.
    driver.Set(SDLK_a, false, 1040);
    EXPECT_EQ(driver.keyboard.GetStateOfKey(SDLK_a), KWUIKeyboard::kKeyNone);
    EXPECT_TRUE(driver.keyboard.HasChanged());
}

// The gap runs from the first release to the second, and exactly 500 still counts.
TEST(UIKeyboard, SecondReleaseWithinTheDelayIsADoublePress)
{
    struct Case
    {
        uint32_t ulGap;
        uint32_t ulSecondState;
    };
    for (const Case& c : {Case{500, KWUIKeyboard::kKeyDoublePressed}, Case{501, KWUIKeyboard::kKeyReleased}, Case{100, KWUIKeyboard::kKeyDoublePressed}})
    {
        KeyDriver driver;
        driver.Step(0);
        driver.Set(SDLK_b, true, 10000);
        EXPECT_EQ(driver.keyboard.GetStateOfKey(SDLK_b), KWUIKeyboard::kKeyPressed);
        EXPECT_TRUE(driver.keyboard.HasKeyChanged(SDLK_b));
        driver.Set(SDLK_b, false, 10010);
        EXPECT_EQ(driver.keyboard.GetStateOfKey(SDLK_b), KWUIKeyboard::kKeyReleased);
        // A release lasts one step.
        driver.Step(10011);
        EXPECT_EQ(driver.keyboard.GetStateOfKey(SDLK_b), KWUIKeyboard::kKeyNone);
        EXPECT_TRUE(driver.keyboard.HasChanged());
        // The press comes 1 ms before the release. With a gap of 501 the press falls at 500,
        // inside the delay, yet the result is a single release: the time of the press does not
        // matter.
        driver.Set(SDLK_b, true, 10010 + c.ulGap - 1);
        driver.Set(SDLK_b, false, 10010 + c.ulGap);
        EXPECT_EQ(driver.keyboard.GetStateOfKey(SDLK_b), c.ulSecondState) << "gap " << c.ulGap;
    }
}

// The clock moves in steps of 10, so a pulse comes on the first step past each wait. 400 ms after
// the press at 1000 is 1400, which does not exceed it, so the first pulse is at 1410.
TEST(UIKeyboard, HeldKeyRepeatsAfter400MsThenEvery50Ms)
{
    KeyDriver driver;
    driver.Step(0);
    driver.Set(SDLK_UP, true, 1000);
    EXPECT_EQ(driver.keyboard.GetRepeatStateOfKey(SDLK_UP), KWUIKeyboard::kRepeatIdle);
    std::vector<uint32_t> pulses;
    for (uint32_t ulNow = 1010; ulNow <= 2000; ulNow += 10)
    {
        driver.Step(ulNow);
        EXPECT_EQ(driver.keyboard.GetStateOfKey(SDLK_UP), KWUIKeyboard::kKeyPressed);
        if (driver.keyboard.mulRepeatStates[SDLK_UP] == KWUIKeyboard::kRepeatPulse)
            pulses.push_back(ulNow);
    }
    // Each wait is measured from the previous pulse and must be exceeded.
    std::vector<uint32_t> expected = {1410};
    // From 1410 the wait of 50 ends at 1460, which is not yet past it, so the pulse comes at 1470
    // and then every 60.
    for (uint32_t ulNext = 1470; ulNext <= 2000; ulNext += 60)
        expected.push_back(ulNext);
    EXPECT_EQ(pulses, expected);
    driver.Set(SDLK_UP, false, 2010);
    driver.Step(2020);
    EXPECT_EQ(driver.keyboard.GetRepeatStateOfKey(SDLK_UP), KWUIKeyboard::kRepeatIdle);
}

TEST(UIKeyboard, ResetClearsTheTimesButKeepsTheStates)
{
    KeyDriver driver;
    driver.Step(0);
    driver.Set(SDLK_c, true, 10000);
    driver.Set(SDLK_c, false, 10010);
    // Without the cleared time, the release at 10030 would come 20 ms after the one at 10010 and
    // make a double press.
    driver.keyboard.Reset();
    EXPECT_TRUE(driver.keyboard.HasChanged());
    EXPECT_EQ(driver.keyboard.GetStateOfKey(SDLK_c), KWUIKeyboard::kKeyReleased);
    driver.Set(SDLK_c, true, 10020);
    driver.Set(SDLK_c, false, 10030);
    // The release time was cleared, so this is a single release again.
    EXPECT_EQ(driver.keyboard.GetStateOfKey(SDLK_c), KWUIKeyboard::kKeyReleased);
    EXPECT_EQ(driver.keyboard.GetStateOfKey(1000), KWUIKeyboard::kKeyNone);
}

namespace
{
class UIMouseTest : public InputTest
{
protected:
    // A nonzero ulLong asks for the long second-click window, which the left and right buttons
    // follow.
    uint32_t Step(uint8_t ubLeft, uint8_t ubRight, uint8_t ubMiddle, uint32_t ulLong = 0)
    {
        KWInputMouseState mouse;
        mouse.bLeft = ubLeft;
        mouse.bRight = ubRight;
        mouse.bMiddle = ubMiddle;
        mMouse.InputLoop(mouse, ulLong);
        return mMouse.GetClicks();
    }
    // A press and a release in two steps; answers the release's bits.
    uint32_t Click(int iButton, uint32_t ulLong = 0)
    {
        Step(iButton == 0, iButton == 1, iButton == 2, ulLong);
        return Step(0, 0, 0, ulLong);
    }

    void SetUp() override
    {
        InputTest::SetUp();
        ASSERT_TRUE(mMouse.Create(KWGeoPoint2D(0, 0), KWGeoVector2D(0, 0)));
        ASSERT_TRUE(mMouse.AttachToDisplay(0));
    }

    KWUIMouse mMouse;
};
}  // namespace

// The left button starts over after a second click, while the right and middle ones go on
// answering second clicks. Reset keeps one button's clicks from counting for the next part.
TEST_F(UIMouseTest, ThirdClicksDifferBetweenLeftAndTheOtherButtons)
{
    EXPECT_EQ(Click(0), KWUIMouse::kLeftClick);
    EXPECT_EQ(Click(0), KWUIMouse::kLeftSecondClick);
    EXPECT_EQ(Click(0), KWUIMouse::kLeftClick);
    mMouse.Reset();
    EXPECT_EQ(Click(1), KWUIMouse::kRightClick);
    EXPECT_EQ(Click(1), KWUIMouse::kRightSecondClick);
    EXPECT_EQ(Click(1), KWUIMouse::kRightSecondClick);
    mMouse.Reset();
    EXPECT_EQ(Click(2), KWUIMouse::kMiddleClick);
    EXPECT_EQ(Click(2), KWUIMouse::kMiddleSecondClick);
    EXPECT_EQ(Click(2), KWUIMouse::kMiddleSecondClick);
}

TEST_F(UIMouseTest, SecondClickMustComeWithin14StepsOr149WithTheLongWindow)
{
    struct Case
    {
        int iButton;
        uint32_t ulLong;
        uint32_t ulSteps;  // steps from the first release to the second
        uint32_t ulBits;
    };
    // The middle button ignores the long window: with ulLong set, 15 steps are already too many.
    const Case cases[] = {
        {0, 0, 14, KWUIMouse::kLeftSecondClick},  {0, 0, 15, KWUIMouse::kLeftClick},     {0, 1, 149, KWUIMouse::kLeftSecondClick},
        {0, 1, 150, KWUIMouse::kLeftClick},       {1, 0, 14, KWUIMouse::kRightSecondClick}, {1, 1, 149, KWUIMouse::kRightSecondClick},
        {1, 0, 15, KWUIMouse::kRightClick},       {2, 1, 14, KWUIMouse::kMiddleSecondClick}, {2, 1, 15, KWUIMouse::kMiddleClick},
    };
    for (const Case& c : cases)
    {
        mMouse.Reset();
        Click(c.iButton, c.ulLong);
        // The idle steps, the press and the release must add up to ulSteps: for 14, that is 12
        // idle steps, then the press as 13 and the release as 14.
        for (uint32_t ul = 1; ul < c.ulSteps - 1; ++ul)
            Step(0, 0, 0, c.ulLong);
        Step(c.iButton == 0, c.iButton == 1, c.iButton == 2, c.ulLong);
        EXPECT_EQ(Step(0, 0, 0, c.ulLong), c.ulBits) << "button " << c.iButton << " steps " << c.ulSteps << " long " << c.ulLong;
    }
}

TEST_F(UIMouseTest, HeldButtonsSetTheirBits)
{
    // The middle button sets its bit just on the step it goes down, and holding it adds nothing on
    // the steps after. Left and right repeat theirs while held.
    EXPECT_EQ(Step(1, 0, 1), KWUIMouse::kLeftDown | KWUIMouse::kMiddlePressed);
    EXPECT_EQ(Step(1, 1, 1), KWUIMouse::kLeftDown | KWUIMouse::kRightDown);
    EXPECT_EQ(Step(1, 1, 1), KWUIMouse::kLeftDown | KWUIMouse::kRightDown);
    EXPECT_EQ(Step(0, 0, 0), KWUIMouse::kLeftClick | KWUIMouse::kRightClick | KWUIMouse::kMiddleClick);
}

TEST_F(UIMouseTest, PositionIsSdlsMouseKeptInsideTheClippingBox)
{
    SDL_WarpMouse(30, 40);
    // SDL has to take in the warp before the step reads the position.
    SDL_PumpEvents();
    Step(0, 0, 0);
    EXPECT_EQ(mMouse.GetPosition(), KWGeoPoint2D(30, 40));
    // The right edge is outside the box, so x 30 is pulled back to 24. Reset drops this box, and
    // the same pointer reads 30 again.
    mMouse.mboxClipping = KWGeoBoundingBox2D(0, 0, 25, 100);
    Step(0, 0, 0);
    EXPECT_EQ(mMouse.GetPosition(), KWGeoPoint2D(24, 40));
    mMouse.Reset();
    Step(0, 0, 0);
    EXPECT_EQ(mMouse.GetPosition(), KWGeoPoint2D(30, 40));
}

TEST_F(UIMouseTest, RegisteredCursorsDrawAndAnimate)
{
    const uint32_t ulFirst = MakeFrame(4, 4, 0xF800);
    const uint32_t ulSecond = MakeFrame(4, 4, 0x001F);
    Put(ulFirst, 1, 1, mpDraw->GetDefaultColorKey());
    KWList<uint32_t> frames;
    frames.InsertLast(ulFirst);
    frames.InsertLast(ulSecond);
    KWList<uint32_t> lengths;
    // The first picture lasts two refreshes and the second one, so the three refreshes below draw
    // 0, 0 and 1. GetCurrentFrame already names the picture for the next refresh.
    lengths.InsertLast(2);
    lengths.InsertLast(1);
    ASSERT_TRUE(mMouse.AddNormalCursor(frames, lengths));
    ASSERT_TRUE(mMouse.AddShadowCursor(frames, 3, 0x001F, 50));
    Fill(0, 0xFFFF);
    SDL_WarpMouse(10, 10);
    SDL_PumpEvents();
    Step(0, 0, 0);

    ASSERT_TRUE(mMouse.Refresh());
    EXPECT_EQ(Get(0, 10, 10), 0xF800);
    EXPECT_EQ(Get(0, 11, 11), 0xFFFF);  // the key colour is left out
    EXPECT_EQ(Get(0, 14, 10), 0xFFFF);
    EXPECT_EQ(mMouse.GetCurrentFrame(), 0);
    ASSERT_TRUE(mMouse.Refresh());
    EXPECT_EQ(mMouse.GetCurrentFrame(), 1);
    ASSERT_TRUE(mMouse.Refresh());
    EXPECT_EQ(Get(0, 11, 11), 0x001F);
    EXPECT_EQ(mMouse.GetCurrentFrame(), 0);

    // At the corner of the screen the cursor is cut, never drawn outside.
    SDL_WarpMouse(kScreenWidth - 1, kScreenHeight - 1);
    SDL_PumpEvents();
    Step(0, 0, 0);
    ASSERT_TRUE(mMouse.Refresh());
    // Just the cursor's top left pixel is on the screen. The animation has wrapped, so its colour
    // is the first picture's.
    EXPECT_EQ(Get(0, kScreenWidth - 1, kScreenHeight - 1), 0xF800);
}

TEST(UIInputRecord, CarriesPositionAndWheel)
{
    KWUIInput input(KWGeoPoint2D(3, 4));
    EXPECT_EQ(input.mpointPosition, KWGeoPoint2D(3, 4));
    EXPECT_EQ(input.mswWheel, 0);
    EXPECT_EQ(input.muwClicks, 0);
    EXPECT_EQ(input.mpKeyboard, nullptr);
}
