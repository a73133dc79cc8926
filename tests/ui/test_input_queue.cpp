/*
 * Feeds the input queue of KWThreadedInput with SDL events or synthetic input and checks what
 * comes out, one element per Pop. Several tests call MainIteration on the test thread, so the
 * moment events move from SDL into the queue is fixed; the last two start the real input thread
 * and must wait for it. The fixture's mouse and keyboard states carry over from one Pop to the
 * next, so each expectation depends on the pops before it. Static switches such as mbMouseLocked
 * are put back by the test that sets them.
 */
#include <gtest/gtest.h>

#include <SDL.h>

#include <string>
#include <vector>

#include "KWThreadedInput.h"
#include "UITestSupport.h"

using namespace ui_test;

namespace
{
class InputQueueTest : public InputTest
{
protected:
    void TearDown() override
    {
        // A failed ASSERT leaves a test at once, possibly with Control still held in SDL's key
        // array, so the key is released here.
        SetControl(SDLK_LCTRL, false);
        InputTest::TearDown();
    }
    // SDL's own key state, as PopInput reads it for Control.
    static void SetControl(SDLKey key, bool bDown) { SDL_GetKeyState(nullptr)[key] = bDown ? 1 : 0; }

    // Applies one queued element to the states left by earlier pops; false means nothing was
    // queued.
    bool Pop() { return KWThreadedInput::PopInput(mMouse, mKeyboard); }

    // Waits (bounded) until the input thread has queued at least that many
    // inputs; a slow machine only makes it wait longer.
    static bool WaitForQueuedInputs(uint32_t ulCount)
    {
        // SDL ticks are milliseconds, so this allows ten seconds; after that the caller's ASSERT
        // fails instead of the test hanging.
        const uint32_t ulDeadline = SDL_GetTicks() + 10000;
        while (KWThreadedInput::GetNumberOfInputs() < ulCount)
        {
            if (SDL_GetTicks() > ulDeadline)
                return false;
            SDL_Delay(1);
        }
        return true;
    }

    KWInputMouseState mMouse;
    KWInputKeyboardState mKeyboard;
};
}  // namespace

TEST_F(InputQueueTest, PopInputKeepsButtonsRunningAndMotionPerElement)
{
    Push(MotionEvent(5, -3));
    Push(ButtonEvent(true, SDL_BUTTON_LEFT));
    Push(ButtonEvent(false, SDL_BUTTON_LEFT));
    Push(ButtonEvent(true, SDL_BUTTON_WHEELUP));
    Push(ButtonEvent(false, SDL_BUTTON_WHEELUP));
    Push(KeyEvent(true, SDLK_a, 'a'));
    Push(KeyEvent(false, SDLK_a));
    ASSERT_TRUE(KWThreadedInput::MainIteration());
    ASSERT_EQ(KWThreadedInput::GetNumberOfInputs(), 7u);

    ASSERT_TRUE(Pop());
    EXPECT_EQ(mMouse.swX, 5);
    EXPECT_EQ(mMouse.swY, -3);
    ASSERT_TRUE(Pop());
    // Motion belongs to its own element, so popping the button press zeroes it, while bLeft stays
    // 1 until the release is popped.
    EXPECT_EQ(mMouse.swX, 0);
    EXPECT_EQ(mMouse.swY, 0);
    EXPECT_EQ(mMouse.bLeft, 1);
    ASSERT_TRUE(Pop());
    EXPECT_EQ(mMouse.bLeft, 0);
    // One wheel notch is two elements that both set the wheel; only the caller clears it.
    ASSERT_TRUE(Pop());
    EXPECT_EQ(mMouse.swWheel, -1);
    // Cleared by hand so that the -1 after the next pop can only come from the wheel's release
    // element.
    mMouse.swWheel = 0;
    ASSERT_TRUE(Pop());
    EXPECT_EQ(mMouse.swWheel, -1);
    ASSERT_TRUE(Pop());
    EXPECT_EQ(mKeyboard[SDLK_a], 1);
    EXPECT_EQ(mMouse.swWheel, -1);
    ASSERT_TRUE(Pop());
    EXPECT_EQ(mKeyboard[SDLK_a], 0);

    const KWInputMouseState before = mMouse;
    EXPECT_FALSE(Pop());
    EXPECT_EQ(mMouse.swWheel, before.swWheel);
}

TEST_F(InputQueueTest, LeftClickWithControlPopsAsRight)
{
    Push(ButtonEvent(true, SDL_BUTTON_LEFT));
    Push(ButtonEvent(false, SDL_BUTTON_LEFT));
    Push(ButtonEvent(true, SDL_BUTTON_LEFT));
    Push(ButtonEvent(false, SDL_BUTTON_LEFT));
    ASSERT_TRUE(KWThreadedInput::MainIteration());

    // All four clicks are already queued, so this shows that Control is read when an element is
    // popped, not when it is queued.
    SetControl(SDLK_LCTRL, true);
    ASSERT_TRUE(Pop());
    EXPECT_EQ(mMouse.bRight, 1);
    EXPECT_EQ(mMouse.bLeft, 0);
    // Control let go before the button: the release is a left-button change.
    SetControl(SDLK_LCTRL, false);
    ASSERT_TRUE(Pop());
    // The press set bRight, but this release only clears bLeft, so bRight stays at 1.
    EXPECT_EQ(mMouse.bRight, 1);
    EXPECT_EQ(mMouse.bLeft, 0);

    mMouse = KWInputMouseState();
    // With Control held across both pops, press and release both go to the right button, which
    // ends at 0.
    SetControl(SDLK_RCTRL, true);
    ASSERT_TRUE(Pop());
    ASSERT_TRUE(Pop());
    SetControl(SDLK_RCTRL, false);
    EXPECT_EQ(mMouse.bRight, 0);
    EXPECT_EQ(mMouse.bLeft, 0);
}

TEST_F(InputQueueTest, AddInputRefusesTheEmptyFetchMarkerAndAutomatedModeDropsRealEvents)
{
    SDL_Event event = KeyEvent(true, SDLK_b);
    {
        KWMutexLock lock(list_crit);
        event.type = KWThreadedInput::kEmptyFetch;
        EXPECT_FALSE(KWThreadedInput::AddInput(true, event));
        event = KeyEvent(true, SDLK_b);
        KWThreadedInput::mbAutomatedInput = true;
        // True does not mean queued: in automated mode the event is dropped, yet the call succeeds
        // and the count stays 0.
        EXPECT_TRUE(KWThreadedInput::AddInput(true, event));
        EXPECT_EQ(KWThreadedInput::GetNumberOfInputsUTS(), 0u);
    }
    // Synthetic input still reaches the queue.
    EXPECT_TRUE(KWThreadedInput::PushKey(SDLK_c));
    EXPECT_TRUE(KWThreadedInput::PushButton(KWBUTTON_RIGHT));
    EXPECT_TRUE(KWThreadedInput::ReleaseButton(KWBUTTON_MIDDLE));
    EXPECT_TRUE(KWThreadedInput::ReleaseKey(SDLK_c));
    // Reset ahead of the ASSERTs below, because a failing one would return with the static flag
    // still set.
    KWThreadedInput::mbAutomatedInput = false;
    ASSERT_EQ(KWThreadedInput::GetNumberOfInputs(), 4u);
    ASSERT_TRUE(Pop());
    EXPECT_EQ(mKeyboard[SDLK_c], 1);
    ASSERT_TRUE(Pop());
    EXPECT_EQ(mMouse.bRight, 1);
    // Set by hand, since no middle press was queued and the release would otherwise have nothing
    // to change.
    mMouse.bMiddle = 1;
    ASSERT_TRUE(Pop());
    EXPECT_EQ(mMouse.bMiddle, 0);
    ASSERT_TRUE(Pop());
    EXPECT_EQ(mKeyboard[SDLK_c], 0);
}

TEST_F(InputQueueTest, PumpQueuesKeysAndMouseOnlyAndAnswersQuit)
{
    SDL_Event active{};
    active.type = SDL_ACTIVEEVENT;
    Push(active);
    Push(KeyEvent(true, SDLK_x));
    SDL_Event user{};
    user.type = SDL_USEREVENT;
    Push(user);
    Push(ButtonEvent(true, SDL_BUTTON_MIDDLE));
    EXPECT_TRUE(KWThreadedInput::MainIteration());
    // Four events went in, but only the key and the button are queued.
    EXPECT_EQ(KWThreadedInput::GetNumberOfInputs(), 2u);

    SDL_Event quit{};
    quit.type = SDL_QUIT;
    Push(quit);
    Push(KeyEvent(true, SDLK_y));
    // The quit event ends the iteration with false before the key behind it is queued, so the
    // count stays at 2.
    EXPECT_FALSE(KWThreadedInput::MainIteration());
    EXPECT_EQ(KWThreadedInput::GetNumberOfInputs(), 2u);
    EXPECT_TRUE(KWThreadedInput::CleanUpInputs());
    EXPECT_EQ(KWThreadedInput::GetNumberOfInputs(), 0u);
}

TEST_F(InputQueueTest, DisabledMouseStillQueuesPumpedEventsAndEnablingEmptiesTheQueue)
{
    KWThreadedInput::SetMouseEnabled(false);
    Push(ButtonEvent(true, SDL_BUTTON_LEFT));
    Push(KeyEvent(true, SDLK_z));
    EXPECT_TRUE(KWThreadedInput::MainIteration());
    // Pumping through MainIteration keeps the button even with the mouse disabled; the thread's
    // own loop, tested last, drops it.
    EXPECT_EQ(KWThreadedInput::GetNumberOfInputs(), 2u);
    KWThreadedInput::SetMouseEnabled(false);
    EXPECT_EQ(KWThreadedInput::GetNumberOfInputs(), 2u);
    // Enabling discards the whole queue, the key press included, whereas repeating the disable
    // above left both elements in place.
    KWThreadedInput::SetMouseEnabled(true);
    EXPECT_EQ(KWThreadedInput::GetNumberOfInputs(), 0u);
}

TEST_F(InputQueueTest, SuspendedQueueLeavesSdlEventsWaiting)
{
    EXPECT_TRUE(KWThreadedInput::Suspend());
    Push(KeyEvent(true, SDLK_q));
    // A suspended iteration still returns true; the key stays with SDL and is queued by the first
    // iteration after Resume.
    EXPECT_TRUE(KWThreadedInput::MainIteration());
    EXPECT_EQ(KWThreadedInput::GetNumberOfInputsUTS(), 0u);
    EXPECT_TRUE(KWThreadedInput::Resume());
    EXPECT_TRUE(KWThreadedInput::MainIteration());
    EXPECT_EQ(KWThreadedInput::GetNumberOfInputs(), 1u);
}

TEST_F(InputQueueTest, GetCharSkipsWhatHasNoCharacter)
{
    // GetChar fetches the pushed events itself, without MainIteration. The key-up is skipped
    // although it carries a character, as are the button and the Shift press.
    Push(KeyEvent(false, SDLK_a, 'a'));
    Push(ButtonEvent(true, SDL_BUTTON_LEFT));
    Push(KeyEvent(true, SDLK_LSHIFT, 0));
    Push(KeyEvent(true, SDLK_a, 'A'));
    Push(KeyEvent(true, SDLK_INSERT, 0));
    Push(KeyEvent(true, SDLK_UP, 0));
    Push(KeyEvent(true, SDLK_DOWN, 0));
    Push(KeyEvent(true, SDLK_LEFT, 0));
    Push(KeyEvent(true, SDLK_RIGHT, 0));
    Push(KeyEvent(true, SDLK_DELETE, 127));
    Push(KeyEvent(true, SDLK_BACKSPACE, 8));
    Push(KeyEvent(true, SDLK_RETURN, 13));
    // Twelve events less three skipped give nine codes. Insert gives 264, the arrows 257 to 260,
    // and Delete 261 despite its character 127; the 127 here comes from Backspace, pushed with 8.
    const std::vector<uint32_t> expected = {'A', 264, 257, 258, 259, 260, 261, 127, 13};
    for (uint32_t ulCode : expected)
        EXPECT_EQ(KWThreadedInput::GetChar(), ulCode);
    EXPECT_EQ(KWThreadedInput::GetNumberOfInputs(), 0u);
}

TEST_F(InputQueueTest, LockedMotionDecidesADirectionOnceItPassesTwenty)
{
    KWThreadedInput::mbMouseLocked = true;
    Push(MotionEvent(8, -2));  // +10
    Push(MotionEvent(10, 0));  // +20
    EXPECT_TRUE(KWThreadedInput::MainIteration());
    // Motion adds up as x minus y: 8 + 2 + 10 = 20, which is not yet past the limit, so the answer
    // is 2, no direction.
    EXPECT_EQ(KWThreadedInput::GetDirection(), 2u);
    ASSERT_TRUE(Pop());
    EXPECT_EQ(mMouse.swX, 0);
    Push(MotionEvent(1, 0));  // 21
    EXPECT_TRUE(KWThreadedInput::MainIteration());
    EXPECT_EQ(KWThreadedInput::GetDirection(), 0u);
    // The decision is given once and the sum starts again from zero. Otherwise the next motion
    // would make 21 - 25 = -4 and no direction, instead of -25 and direction 1.
    EXPECT_EQ(KWThreadedInput::GetDirection(), 2u);
    Push(MotionEvent(0, 25));
    EXPECT_TRUE(KWThreadedInput::MainIteration());
    EXPECT_EQ(KWThreadedInput::GetDirection(), 1u);
    KWThreadedInput::mbMouseLocked = false;
}

TEST_F(InputQueueTest, ReachPositionQueuesTheMotionInsideTheClippingBoxOnly)
{
    ASSERT_TRUE(mpThreaded->Create(KWGeoPoint2D(10, 20), KWGeoVector2D(0, 0)));
    EXPECT_TRUE(KWThreadedInput::ReachPosition(KWGeoPoint2D(15.7f, 12.0f)));
    EXPECT_FALSE(KWThreadedInput::ReachPosition(KWGeoPoint2D(kScreenWidth + 1.0f, 5.0f)));
    ASSERT_EQ(KWThreadedInput::GetNumberOfInputs(), 1u);
    ASSERT_TRUE(Pop());
    // The queued motion is in whole units: 15.7 - 10 = 5.7 is cut to 5, and 12 - 20 gives -8. The
    // stored position still keeps the fraction.
    EXPECT_EQ(mMouse.swX, 5);
    EXPECT_EQ(mMouse.swY, -8);
    EXPECT_EQ(KWThreadedInput::mpointPosition, KWGeoPoint2D(15.7f, 12.0f));
}

TEST_F(InputQueueTest, ThreadFeedsTheQueueAndStopsWithinBoundedTime)
{
    // Capture has to start before Run, or the message the thread prints on starting could be
    // missed.
    testing::internal::CaptureStdout();
    ASSERT_TRUE(mpThreaded->Run());
    std::vector<SDL_Event> events;
    for (int i = 0; i < 20; ++i)
    {
        events.push_back(KeyEvent(true, static_cast<SDLKey>(SDLK_a + i), static_cast<uint16_t>('a' + i)));
        events.push_back(ButtonEvent(i % 2 == 0, SDL_BUTTON_RIGHT));
    }
    for (const SDL_Event& event : events)
        Push(event);

    uint32_t ulKeys = 0;
    uint32_t ulButtons = 0;
    const uint32_t ulDeadline = SDL_GetTicks() + 5000;
    while (ulKeys + ulButtons < events.size() && SDL_GetTicks() < ulDeadline)
    {
        if (!Pop())
        {
            SDL_Delay(1);
            continue;
        }
        // Keys come in their order, and so do the right button's changes.
        bool bKey = false;
        // A key found set means this pop was a key press. No key-ups are pushed, so the key is
        // cleared by hand, or the next scan would count it again.
        for (uint32_t ul = 0; ul < KWInputKeyboardState::kNumberOfKeys; ++ul)
        {
            if (mKeyboard[ul])
            {
                EXPECT_EQ(ul, SDLK_a + ulKeys);
                ++ulKeys;
                mKeyboard[ul] = 0;
                bKey = true;
            }
        }
        if (!bKey)
        {
            // Presses and releases alternate from a press, so an even count so far means the
            // button must now be down.
            EXPECT_EQ(mMouse.bRight, ulButtons % 2 == 0 ? 1 : 0);
            ++ulButtons;
        }
    }
    EXPECT_EQ(ulKeys, 20u);
    EXPECT_EQ(ulButtons, 20u);

    const uint32_t ulStart = SDL_GetTicks();
    EXPECT_TRUE(mpThreaded->Destroy());
    EXPECT_FALSE(KWThreadedInput::IsThreadRunning());
    // One turn is 20 ms; a generous bound only catches a thread that never leaves.
    EXPECT_LT(SDL_GetTicks() - ulStart, 2000u);
    // Read only after Destroy has stopped the thread, so its output is complete.
    const std::string strOutput = testing::internal::GetCapturedStdout();
    EXPECT_NE(strOutput.find("Entro nel thread di input...\n"), std::string::npos);
    EXPECT_TRUE(KWInput::mpInput->IsApplicationActive());
}

TEST_F(InputQueueTest, ThreadDropsMouseEventsWhileTheMouseIsDisabled)
{
    ASSERT_TRUE(mpThreaded->Run());
    KWThreadedInput::SetMouseEnabled(false);
    Push(ButtonEvent(true, SDL_BUTTON_LEFT));
    Push(MotionEvent(1, 1));
    Push(KeyEvent(true, SDLK_k));
    // The key is taken in the same turn as the mouse events before it, so
    // once it is queued any wrongly kept mouse event would be queued too.
    ASSERT_TRUE(WaitForQueuedInputs(1));
    EXPECT_EQ(KWThreadedInput::GetNumberOfInputs(), 1u);
    ASSERT_TRUE(Pop());
    EXPECT_EQ(mKeyboard[SDLK_k], 1);
    EXPECT_TRUE(mpThreaded->Destroy());
}
