// Push buttons and two-position toggle buttons: a state machine per input
// step over the mouse's click bits and the hot key, with one overridable
// handler per situation, each filling the button's own event.
#pragma once

#include "KWWidgetRendered.h"

// Each input step goes through ProcessInput, which tests the hot key, then the pointer's place,
// then the clicks, and last the plain hover. The first match sets mState and then calls one
// handler, whose event is the answer; null means nothing to tell. TransformStateIntoID later turns
// mState into the picture to draw, so a handler override changes the message but not the picture.
template <class R>
class KWWidgetButton : public KWWidgetRendered<R>
{
public:
    virtual KWUIEvent* ProcessDefault(const KWUIInput&) { return this->Report(KWUIMSG_DEFAULT); }
    virtual KWUIEvent* ProcessFocus(const KWUIInput&) { return this->Report(KWUIMSG_FOCUS); }
    virtual KWUIEvent* ProcessSelect(const KWUIInput& input)
    {
        const uint32_t ulKey = this->HotKeyState(input);
        // When neither a click nor a key matches below, the code of the previous event is reported
        // again. A first click wins over a second click if both bits are set.
        KWUIMsg ulCode = this->mEvent.mulCode;
        if ((input.muwClicks & KWUIMouse::kLeftClick) != 0 || ulKey == KWUIKeyboard::kKeyReleased)
            ulCode = KWUIMSG_PUSHED;
        else if ((input.muwClicks & KWUIMouse::kLeftSecondClick) != 0 || ulKey == KWUIKeyboard::kKeyDoublePressed)
            ulCode = KWUIMSG_DOUBLE;
        return this->Report(ulCode);
    }
    // Holding the button down reports code 0 only; code 2 comes from ProcessSelect.
    virtual KWUIEvent* ProcessPushed(const KWUIInput&) { return this->Report(KWUIMSG_FOCUS); }
    virtual KWUIEvent* ProcessUnSelect(const KWUIInput&) { return this->Report(KWUIMSG_RIGHT); }
    virtual bool IsInsideButton(const KWGeoPoint2D& point) { return this->IsOnPicture(point); }
    virtual int32_t GetResource() { return this->mRenderer.GetResource(); }

    bool SetResource(int32_t slResource) override { return this->mRenderer.SetResource(slResource); }
    bool SetEnable(bool bEnable) override
    {
        // Only a real change from disabled to enabled resets the state, so enabling an enabled
        // button does not lose its hover or press.
        if (bEnable && !this->mbEnabled)
            this->mState = 0;
        // No event is returned here, but the stored code becomes 4, which ProcessSelect could
        // otherwise carry over from before.
        if (!bEnable)
            this->mEvent.mulCode = KWUIMSG_RIGHT;
        this->mbEnabled = bEnable;
        return true;
    }
    KWResourceWidgetID TransformStateIntoID() override
    {
        if (!this->mbEnabled)
            return static_cast<KWResourceWidgetID>(0);
        // States 2 and 3, selected and held down, share picture 3. State 0 has a picture only
        // while mbDefaultEnabled is set.
        switch (this->mState)
        {
        case 0:
            return this->mbDefaultEnabled ? static_cast<KWResourceWidgetID>(1) : KWRWID_NONE;
        case 1:
            return static_cast<KWResourceWidgetID>(2);
        case 2:
        case 3:
            return static_cast<KWResourceWidgetID>(3);
        default:
            return static_cast<KWResourceWidgetID>(this->mState);
        }
    }
    KWUIEvent* ProcessInput(const KWUIInput& input) override
    {
        if (!this->mbEnabled)
            return DisabledHover(input);
        const uint32_t ulKey = this->HotKeyState(input);
        // The hot key is handled before the hit test, so it works wherever the pointer is.
        if (ulKey == KWUIKeyboard::kKeyPressed)
        {
            this->mState = 3;
            return ProcessPushed(input);
        }
        if (ulKey == KWUIKeyboard::kKeyReleased || ulKey == KWUIKeyboard::kKeyDoublePressed)
        {
            this->mState = 2;
            return ProcessSelect(input);
        }
        if (!IsInsideButton(input.mpointPosition))
        {
            // Leaving is reported once: the first step outside sets state 0 and answers code 1,
            // and the following steps find 0 and answer null.
            if (this->mState == 0)
                return nullptr;
            this->mState = 0;
            return ProcessDefault(input);
        }
        const uint16_t uwClicks = input.muwClicks;
        // The held bit is tested before the clicks, so a step carrying both counts as held.
        if ((uwClicks & KWUIMouse::kLeftDown) != 0)
        {
            this->mState = 3;
            return ProcessPushed(input);
        }
        if ((uwClicks & (KWUIMouse::kLeftClick | KWUIMouse::kLeftSecondClick)) != 0)
        {
            this->mState = 2;
            return ProcessSelect(input);
        }
        if ((uwClicks & (KWUIMouse::kRightClick | KWUIMouse::kRightSecondClick)) != 0)
        {
            this->mState = 1;
            return ProcessUnSelect(input);
        }
        // Without focus the state stays as it is: after a click it remains 2 while the pointer
        // rests on the button, and goes to 0 when the pointer leaves.
        if (!this->mbFocusEnabled)
            return nullptr;
        // This is reached at each step the pointer rests on the button, so code 0 repeats and is
        // not a sign of entering.
        this->mState = 1;
        return ProcessFocus(input);
    }

protected:
    // A disabled button with a tooltip and a disabled picture still tells
    // that the pointer is over it.
    KWUIEvent* DisabledHover(const KWUIInput& input)
    {
        if (this->mbHasTooltip && IsInsideButton(input.mpointPosition) &&
            this->mRenderer.GetWillBeRendered(static_cast<KWResourceWidgetID>(0)) != 0)
            return this->Report(KWUIMSG_DISABLED_FOCUS);
        return nullptr;
    }
};

// The position is kept in mbOn and the look in mState, which here uses 5 to 10 in place of the
// base's 0 to 3: 5 focused and 6 at rest while off, 8 focused and 9 at rest while on, 7 and 10
// held down. Code that changes mbOn must move mState along, because the picture is chosen from
// mState alone.
template <class R>
class KWWidgetToggleButton : public KWWidgetButton<R>
{
public:
    // The base starts at 0, which IdOf would send to its default case and draw as on; 6 matches
    // mbOn being false.
    KWWidgetToggleButton() { this->mState = 6; }

    virtual KWUIEvent* ProcessReselect(const KWUIInput&) { return this->Report(KWUIMSG_REPUSHED, mbOn ? 1 : 0); }

    bool IsOn() const { return mbOn; }
    bool IsFocused() const override { return this->mState == 5 || this->mState == 8; }
    // Unlike the base, enabling does not reset mState to 0, so the toggle comes back showing the
    // position it had.
    bool SetEnable(bool bEnable) override
    {
        this->mbEnabled = bEnable;
        return true;
    }
    KWUIState SetFocused(bool) override
    {
        this->mState = mbOn ? 8 : 5;
        return this->mState;
    }
    KWUIState SetSelected(bool bSelected) override
    {
        // Asking for the position already held changes nothing. Otherwise focus is kept across the
        // change: 5 becomes 8 and 6 becomes 9, and the reverse when switching off.
        if (bSelected && !mbOn)
        {
            mbOn = true;
            if (this->mState == 5)
                this->mState = 8;
            else if (this->mState == 6)
                this->mState = 9;
        }
        else if (!bSelected && mbOn)
        {
            mbOn = false;
            // Clearing the last code makes the next ProcessSelect report 2 and not 7.
            this->mEvent.mulCode = KWUIMSG_FOCUS;
            if (this->mState == 8)
                this->mState = 5;
            else if (this->mState == 9)
                this->mState = 6;
        }
        return this->mState;
    }
    KWResourceWidgetID TransformStateIntoID() override
    {
        if (!this->mbEnabled)
            return static_cast<KWResourceWidgetID>(0);
        return IdOf(this->mState);
    }
    KWUIEvent* ProcessSelect(const KWUIInput&) override
    {
        // The last code must be read before Report overwrites it. Code 7 is answered only if no
        // other event came since the last 2 or 7; a hover or press in between stores 0 and gives 2
        // again. The parameter is the new position, as Switch has already run.
        const KWUIMsg ulLast = this->mEvent.mulCode;
        return this->Report(ulLast == KWUIMSG_PUSHED || ulLast == KWUIMSG_REPUSHED ? KWUIMSG_REPUSHED : KWUIMSG_PUSHED,
                            mbOn ? 1 : 0);
    }
    KWUIEvent* ProcessUnSelect(const KWUIInput&) override { return this->Report(KWUIMSG_RIGHT); }
    bool IsInsideButton(const KWGeoPoint2D& point) override { return KWWidgetButton<R>::IsInsideButton(point); }

    KWUIEvent* ProcessInput(const KWUIInput& input) override
    {
        if (!this->mbEnabled)
            return this->DisabledHover(input);
        const uint32_t ulKey = this->HotKeyState(input);
        // Held by the hot key, the toggle shows the position it will take.
        if (ulKey == KWUIKeyboard::kKeyPressed)
        {
            this->mState = mbOn ? 7 : 10;
            return this->ProcessPushed(input);
        }
        if (ulKey == KWUIKeyboard::kKeyReleased || ulKey == KWUIKeyboard::kKeyDoublePressed)
        {
            Switch();
            return ProcessSelect(input);
        }
        const uint16_t uwClicks = input.muwClicks;
        if (IsInsideButton(input.mpointPosition))
        {
            if ((uwClicks & KWUIMouse::kLeftDown) != 0)
            {
                // Held by the mouse, the toggle keeps showing its present position: on gives 10,
                // drawn with picture 3. The hot key above does the opposite.
                this->mState = mbOn ? 10 : 7;
                return this->ProcessPushed(input);
            }
            // A second click reports code 7 without switching, so a double click moves the toggle
            // once, by its first click. It is tested first so that a step with both bits does not
            // switch either.
            if ((uwClicks & KWUIMouse::kLeftSecondClick) != 0)
                return ProcessReselect(input);
            if ((uwClicks & KWUIMouse::kLeftClick) != 0)
            {
                Switch();
                return ProcessSelect(input);
            }
            if ((uwClicks & (KWUIMouse::kRightClick | KWUIMouse::kRightSecondClick)) != 0)
                return ProcessUnSelect(input);
            if (this->mbFocusEnabled)
            {
                this->mState = mbOn ? 8 : 5;
                return this->ProcessFocus(input);
            }
        }
        // Reached with the pointer outside, or inside while focus is disabled. A focused toggle
        // returns to rest, 5 to 6 or 8 to 9, and answers null: unlike the push button, it sends no
        // event on leaving.
        if (this->mState == 5 || this->mState == 7)
            this->mState = 6;
        else if (this->mState == 8 || this->mState == 10)
            this->mState = 9;
        return nullptr;
    }

protected:
    // Must run before ProcessSelect, which reports mbOn. It always lands on a resting state; a
    // later hover step brings the focus back.
    void Switch()
    {
        mbOn = !mbOn;
        this->mState = mbOn ? 9 : 6;
    }
    // Pictures 1 and 2 are off at rest and off focused, 3 and 4 the same for on. Held states
    // borrow the resting picture, and focused ones do so when focus is disabled. The recursion
    // ends after one step, since 6 and 9 never call on.
    KWResourceWidgetID IdOf(KWUIState state) const
    {
        switch (state)
        {
        case 5:
            return this->mbFocusEnabled ? static_cast<KWResourceWidgetID>(2) : IdOf(6);
        case 6:
            return this->mbDefaultEnabled ? static_cast<KWResourceWidgetID>(1) : KWRWID_NONE;
        case 7:
            return IdOf(6);
        case 8:
            return this->mbFocusEnabled ? static_cast<KWResourceWidgetID>(4) : IdOf(9);
        case 9:
            return this->mbDefaultEnabled ? static_cast<KWResourceWidgetID>(3) : KWRWID_NONE;
        default:
            return IdOf(9);
        }
    }

    bool mbOn = false;
};
