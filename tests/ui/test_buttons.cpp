// The button and toggle state machines as tables: (state, click bits, hot
// key state, inside, focus enabled) to (new state, code, parameter).
#include <gtest/gtest.h>

#include "KWWidgetButton.h"
#include "WidgetTestSupport.h"

using ui_test::KeyboardInState;
using ui_test::WidgetFixture;

namespace
{
// Given both to the widget as muwHotKey and to the keyboard helper, so a row's key state always
// reaches the button under test.
constexpr uint16_t kHotKey = 97;  // 'a'
// Marks rows where ProcessInput must return null. It has to differ from 0, because code 0 is a
// real event, the one sent on hover or hold.
constexpr int32_t kNoEvent = -1;

class ButtonTest : public WidgetFixture
{
protected:
    // Takes Button and Toggle alike. The box goes in without extent and must read 10,10 to 18,16
    // once attached, so 12,12 lies inside the widget and 40,40 outside; the tables depend on those
    // two points. A failed ASSERT here leaves Make alone, and the calling test goes on.
    template <class B>
    void Make(B& button)
    {
        button.Create(L"button", KWGeoBoundingBox2D(10, 10, 10, 10), 0, kPictures);
        button.AttachToDisplay(0);
        ASSERT_EQ(button.GetPosition(), KWGeoBoundingBox2D(10, 10, 18, 16));
    }
};

// One row: the first five fields set up a fresh button and one input, the last three say what must
// come out.
struct Step
{
    KWUIState state;
    uint16_t uwClicks;
    uint32_t ulKey;  // hot-key state, 0 none
    bool bInside;
    bool bFocusEnabled;
    KWUIState expectedState;
    // Signed so that kNoEvent fits; it is cast to unsigned only after the null rows have been
    // sorted out.
    int32_t slCode;
    uint32_t ulParameter;
};

// Reaches protected state for the table.
template <class B>
class Open : public B
{
public:
    // Writes the field directly, past SetFocused and SetSelected, so a row can start in any state,
    // even the 42 used in StateIds.
    void SetState(KWUIState state) { this->mState = state; }
    void SetOn(bool bOn) { this->mbOn = bOn; }
    // Plants an old event code, which lets a test see whether a later call clears it.
    void SetCode(KWUIMsg ulCode) { this->mEvent.mulCode = ulCode; }
};
using Button = Open<KWWidgetButton<KWUIRendererBitmap>>;
using Toggle = Open<KWWidgetToggleButton<KWUIRendererShadow>>;
}  // namespace

// Checks the helper itself first: if it reported a wrong key state, the hot-key rows of both
// tables would fail for reasons that have nothing to do with the buttons.
TEST_F(ButtonTest, KeyboardHelperReachesEachState)
{
    for (uint32_t ulState : {0u, 1u, 2u, 3u})
    {
        KeyboardInState keyboard(kHotKey, ulState);
        EXPECT_EQ(keyboard->GetStateOfKey(kHotKey), ulState);
    }
}

TEST_F(ButtonTest, ButtonStateMachine)
{
    // Row four, traced: state 1 with the pointer at 40,40 falls to 0 and reports code 1; from
    // state 0 the same input reports nothing, so leaving is told once. The last row has the key
    // held and click bit 0x1 together, and the held key wins with state 3 and code 0.
    const Step steps[] = {
        {0, 0, 0, true, true, 1, 0, 0},         // hover: focus
        {1, 0, 0, true, true, 1, 0, 0},         // again each step
        {0, 0, 0, false, true, 0, kNoEvent, 0}, // idle and outside: nothing
        {1, 0, 0, false, true, 0, 1, 0},        // leaving: once code 1
        {2, 0, 0, false, true, 0, 1, 0},
        {0, 0x40, 0, true, true, 3, 0, 0},      // held
        {3, 0x1, 0, true, true, 2, 2, 0},       // released: pushed
        {0, 0x8, 0, true, true, 2, 3, 0},       // second click
        {0, 0x2, 0, true, true, 1, 4, 0},       // right click
        {0, 0x10, 0, true, true, 1, 4, 0},
        {0, 0, 0, true, false, 0, kNoEvent, 0}, // no focus look: nothing
        {0, 0x1, 0, true, false, 2, 2, 0},      // a click still counts
        {0, 0, 2, false, true, 2, 2, 0},        // hot key released, mouse elsewhere
        {0, 0, 3, false, true, 2, 3, 0},        // hot key double press
        {0, 0, 1, false, true, 3, 0, 0},        // hot key held
        {0, 0x1, 1, true, true, 3, 0, 0},       // the key before the mouse
    };
    for (const Step& s : steps)
    {
        // A new button for each row, so no state or event carries over and rows can be reordered
        // or added freely.
        Button button;
        Make(button);
        button.muwHotKey = kHotKey;
        button.SetState(s.state);
        button.SetFocusEnabled(s.bFocusEnabled);
        KeyboardInState keyboard(kHotKey, s.ulKey);
        const KWUIEvent* pEvent =
            button.ProcessInput(Input(s.bInside ? 12.0f : 40.0f, s.bInside ? 12.0f : 40.0f, s.uwClicks, keyboard.Get()));
        // Printed on failure as state/clicks/key/inside in decimal: the row with 0x40 held reads
        // 0/64/0/1.
        const std::string strCase = std::to_string(s.state) + "/" + std::to_string(s.uwClicks) + "/" +
                                    std::to_string(s.ulKey) + "/" + std::to_string(s.bInside);
        EXPECT_EQ(button.GetState(), s.expectedState) << strCase;
        if (s.slCode == kNoEvent)
        {
            EXPECT_EQ(pEvent, nullptr) << strCase;
            continue;
        }
        // ASSERT rather than EXPECT, because the pointer is read below; a null here ends the whole
        // test.
        ASSERT_NE(pEvent, nullptr) << strCase;
        // The event returned is the button's own member, not a copy, so its contents last only
        // until the widget changes them.
        EXPECT_EQ(pEvent, &button.GetEvent());
        EXPECT_EQ(pEvent->mulCode, static_cast<uint32_t>(s.slCode)) << strCase;
        EXPECT_EQ(pEvent->mulParameter, s.ulParameter);
        EXPECT_EQ(pEvent->mpSender, &button);
        EXPECT_EQ(pEvent->msgNext, nullptr);
    }
}

TEST_F(ButtonTest, ToggleStateMachine)
{
    // Carries the on flag beside the state, before and after, since the widget keeps the two in
    // separate fields.
    struct ToggleStep
    {
        bool bOn;
        KWUIState state;
        uint16_t uwClicks;
        uint32_t ulKey;
        bool bInside;
        bool bFocusEnabled;
        bool bExpectedOn;
        KWUIState expectedState;
        int32_t slCode;
        // For codes 2 and 7 this is the on flag after the click, 1 or 0; for the other codes it is
        // 0.
        uint32_t ulParameter;
    };
    // The states come in two groups of three: 5 hovered, 6 idle, 7 pressed while off, and 8, 9, 10
    // likewise while on. A held mouse button shows the pressed look of the present side, off going
    // to 7, but a held key shows the other side's, off going to 10, with the on flag unchanged
    // until release.
    const ToggleStep steps[] = {
        {false, 6, 0, 0, true, true, false, 5, 0, 0},        // hover off
        {true, 9, 0, 0, true, true, true, 8, 0, 0},          // hover on
        {false, 5, 0, 0, false, true, false, 6, kNoEvent, 0},
        {false, 7, 0, 0, false, true, false, 6, kNoEvent, 0},
        {true, 8, 0, 0, false, true, true, 9, kNoEvent, 0},
        {true, 10, 0, 0, false, true, true, 9, kNoEvent, 0},
        {false, 5, 0, 0, true, false, false, 6, kNoEvent, 0}, // no focus look
        {false, 5, 0x40, 0, true, true, false, 7, 0, 0},     // mouse held: present look
        {true, 8, 0x40, 0, true, true, true, 10, 0, 0},
        {false, 5, 0x1, 0, true, true, true, 9, 2, 1},       // click switches on
        {true, 8, 0x1, 0, true, true, false, 6, 2, 0},       // and off
        {true, 8, 0x8, 0, true, true, true, 8, 7, 1},        // second click: reselect
        {false, 5, 0x2, 0, true, true, false, 5, 4, 0},      // right click
        {true, 8, 0x10, 0, true, true, true, 8, 4, 0},
        {false, 6, 0, 1, false, true, false, 10, 0, 0},      // key held: coming look
        {true, 9, 0, 1, false, true, true, 7, 0, 0},
        {false, 6, 0, 2, false, true, true, 9, 2, 1},        // key released switches
        {true, 9, 0, 3, false, true, false, 6, 2, 0},
    };
    for (const ToggleStep& s : steps)
    {
        Toggle toggle;
        Make(toggle);
        toggle.muwHotKey = kHotKey;
        toggle.SetOn(s.bOn);
        toggle.SetState(s.state);
        toggle.SetFocusEnabled(s.bFocusEnabled);
        KeyboardInState keyboard(kHotKey, s.ulKey);
        const KWUIEvent* pEvent =
            toggle.ProcessInput(Input(s.bInside ? 12.0f : 40.0f, 12.0f, s.uwClicks, keyboard.Get()));
        const std::string strCase = std::to_string(s.bOn) + "/" + std::to_string(s.state) + "/" +
                                    std::to_string(s.uwClicks) + "/" + std::to_string(s.ulKey);
        // Flag and state are compared before the null check, so silent rows count too: on in state
        // 10 with the pointer outside must still fall back to 9.
        EXPECT_EQ(toggle.IsOn(), s.bExpectedOn) << strCase;
        EXPECT_EQ(toggle.GetState(), s.expectedState) << strCase;
        if (s.slCode == kNoEvent)
        {
            EXPECT_EQ(pEvent, nullptr) << strCase;
            continue;
        }
        ASSERT_NE(pEvent, nullptr) << strCase;
        EXPECT_EQ(pEvent->mulCode, static_cast<uint32_t>(s.slCode)) << strCase;
        EXPECT_EQ(pEvent->mulParameter, s.ulParameter) << strCase;
    }
}

TEST_F(ButtonTest, ToggleClicksAlternateAndRepeat)
{
    // One toggle for the whole sequence, unlike the tables, because the result of a click depends
    // on the input before it.
    Toggle toggle;
    Make(toggle);
    std::vector<std::pair<uint32_t, uint32_t>> got;
    for (uint16_t uwClicks : {0x1, 0x0, 0x1, 0x0, 0x1, 0x8})
    {
        const KWUIEvent* pEvent = toggle.ProcessInput(Input(12, 12, uwClicks));
        // Keeps the numbers instead of the pointer, as the next input may overwrite the widget's
        // event.
        got.emplace_back(pEvent->mulCode, pEvent->mulParameter);
    }
    const std::vector<std::pair<uint32_t, uint32_t>> expected = {{2, 1}, {0, 0}, {2, 0}, {0, 0}, {2, 1}, {7, 1}};
    EXPECT_EQ(got, expected);
    // Two switching clicks with no hovering between: 2, then 7.
    const KWUIEvent* pEvent = toggle.ProcessInput(Input(12, 12, 0x1));
    EXPECT_EQ(pEvent->mulCode, 7u);
    EXPECT_EQ(pEvent->mulParameter, 0u);
}

TEST_F(ButtonTest, StateIds)
{
    // Shared by both tables; bFocus is applied in the toggle loop only.
    struct Case
    {
        bool bEnabled, bDefault, bFocus;
        KWUIState state;
        int32_t slId;
    };
    // Disabled gives 0 whatever the state. State 0 gives 1, or 255 when the default look is off;
    // states 2 and 3 share id 3.
    const Case buttonCases[] = {
        {true, true, true, 0, 1},  {true, false, true, 0, 255}, {true, true, true, 1, 2},
        {true, true, true, 2, 3},  {true, true, true, 3, 3},    {true, true, true, 7, 7},
        {false, true, true, 1, 0},
    };
    for (const Case& c : buttonCases)
    {
        Button button;
        button.SetDefaultEnabled(c.bDefault);
        button.SetState(c.state);
        // Enabling a button that is already enabled leaves its state alone: the row with state 1
        // still gives 2.
        button.SetEnable(c.bEnabled);
        EXPECT_EQ(button.TransformStateIntoID(), c.slId) << c.state;
    }
    // State 8 gives 4 with the focus look and 3 without. State 5 without it drops from 2 to 1, and
    // to 255 if the default look is off as well. Values outside 5 to 10, here 0 and 42, are read
    // as plain on.
    const Case toggleCases[] = {
        {true, true, true, 5, 2},   {true, true, false, 5, 1},  {true, false, false, 5, 255},
        {true, true, true, 6, 1},   {true, false, true, 6, 255}, {true, true, true, 7, 1},
        {true, true, true, 8, 4},   {true, true, false, 8, 3},  {true, true, true, 9, 3},
        {true, false, true, 9, 255}, {true, true, true, 10, 3}, {true, true, true, 0, 3},
        {true, true, true, 42, 3},  {false, true, true, 8, 0},
    };
    for (const Case& c : toggleCases)
    {
        Toggle toggle;
        toggle.SetDefaultEnabled(c.bDefault);
        toggle.SetFocusEnabled(c.bFocus);
        toggle.SetState(c.state);
        toggle.SetEnable(c.bEnabled);
        EXPECT_EQ(toggle.TransformStateIntoID(), c.slId) << c.state << " " << c.bDefault << c.bFocus;
    }
}

TEST_F(ButtonTest, EnablingFocusingSelecting)
{
    Button button;
    Make(button);
    button.SetState(1);
    // Disabling posts code 4 but keeps state 1; the state returns to 0 on enabling again. In
    // between, even a click inside yields null.
    EXPECT_TRUE(button.SetEnable(false));
    EXPECT_EQ(button.GetEvent().mulCode, 4u);
    EXPECT_EQ(button.GetState(), 1);
    EXPECT_EQ(button.ProcessInput(Input(12, 12, 0x1)), nullptr);
    button.SetEnable(true);
    EXPECT_EQ(button.GetState(), 0);

    // Base rules: focus keeps a selected state, selection keeps a focused one.
    button.SetState(2);
    EXPECT_EQ(button.SetFocused(true), 2);
    EXPECT_EQ(button.SetFocused(false), 0);
    EXPECT_EQ(button.SetFocused(true), 1);
    EXPECT_EQ(button.SetSelected(false), 1);
    EXPECT_EQ(button.SetSelected(true), 3);
    EXPECT_TRUE(button.IsPushed());
    EXPECT_EQ(button.SetSelected(false), 0);

    Toggle toggle;
    Make(toggle);
    // The toggle answers SetFocused(false) with its hover states, 5 when off and 8 when on, unlike
    // the base button, which goes to 0.
    EXPECT_EQ(toggle.SetFocused(false), 5);
    EXPECT_TRUE(toggle.IsFocused());
    toggle.SetState(7);
    EXPECT_EQ(toggle.SetSelected(true), 7);
    EXPECT_TRUE(toggle.IsOn());
    toggle.SetState(9);
    // The stale 2 must be gone afterwards: SetSelected(false) moves 9 to 6 and resets the event
    // code to 0.
    toggle.SetCode(2);
    EXPECT_EQ(toggle.SetSelected(false), 6);
    EXPECT_EQ(toggle.GetEvent().mulCode, 0u);
    toggle.SetState(6);
    EXPECT_EQ(toggle.SetSelected(true), 9);
    EXPECT_EQ(toggle.SetFocused(false), 8);
}

// A disabled button with a tooltip over its disabled picture reports 18;
// without the tooltip, or without a disabled picture, nothing.
TEST_F(ButtonTest, DisabledHover)
{
    Button button;
    Make(button);
    button.SetEnable(false);
    EXPECT_EQ(button.ProcessInput(Input(12, 12)), nullptr);
    button.mbHasTooltip = true;
    const KWUIEvent* pEvent = button.ProcessInput(Input(12, 12));
    ASSERT_NE(pEvent, nullptr);
    EXPECT_EQ(pEvent->mulCode, 18u);
    EXPECT_EQ(button.ProcessInput(Input(40, 40)), nullptr);
    // Entry 0 is the disabled picture, matching id 0 in StateIds.
    mResources.mCollections[kPictures][0] = 0;
    EXPECT_EQ(button.ProcessInput(Input(12, 12)), nullptr);
    EXPECT_EQ(button.GetState(), 0);
}

// The transparent pixel of the picture counts as outside; so does a point
// inside the box but past the picture.
TEST_F(ButtonTest, TransparentPixelsAreOutside)
{
    Button button;
    Make(button);
    button.SetState(1);
    // 10,10 is the corner of the box, so the geometry alone would count it as inside; the leaving
    // code 1 shows that the pixel was looked at.
    const KWUIEvent* pEvent = button.ProcessInput(Input(10, 10));
    ASSERT_NE(pEvent, nullptr);
    EXPECT_EQ(pEvent->mulCode, 1u);
    Button wide;
    wide.Create(L"wide", KWGeoBoundingBox2D(0, 0, 40, 30), 0, kPictures);
    wide.AttachToDisplay(0);
    // The box spans 40 by 30, the picture only 8 by 6 as in Make, so 20,20 hits the box but no
    // pixel.
    EXPECT_FALSE(wide.IsInsideButton(KWGeoPoint2D(20, 20)));
    EXPECT_TRUE(wide.IsInsideButton(KWGeoPoint2D(3, 3)));
    EXPECT_FALSE(wide.IsInsideButton(KWGeoPoint2D(-1, 3)));
}
