// A one-line text field: its text (characters with their pixel widths, a
// caret and an undo copy), the renderer that draws it, and the widget that
// edits it from the interface keyboard.
#pragma once

#include <cstdint>
#include <list>
#include <string>

#include "KWError.h"
#include "KWFont.h"
#include "KWInput.h"
#include "KWUI.h"
#include "KWUIRenderer.h"
#include "KWWidgetRendered.h"

// Editable text without any drawing. The caret is an iterator to the element it stands behind,
// which is why copying is disabled: a copied iterator would still point into the other object's
// list.
class KWUIInputFieldText
{
public:
    // The default values form the sentinel element.
    struct CharData
    {
        wchar_t mc = 0;
        uint32_t mulWidth = 0;
    };
    enum Movement : uint32_t
    {
        kRight = 0,
        kLeft = 1,
        kStart = 2,
        kEnd = 3,
    };
    enum Side : uint32_t
    {
        kLeftwards = 0,
        kRightwards = 1,
    };

    KWUIInputFieldText();
    virtual ~KWUIInputFieldText() {}
    KWUIInputFieldText(const KWUIInputFieldText&) = delete;
    KWUIInputFieldText& operator=(const KWUIInputFieldText&) = delete;

    void SetText(const std::wstring& str);
    std::wstring GetText() const;
    operator const std::wstring&() const;
    bool InsertCharacter(wchar_t c);
    bool RemoveCharacter(uint32_t ulIndex);
    void MoveCaret(Movement movement);
    void MoveCaret(const KWGeoPoint2D& point);
    uint32_t GetCaretPosition() const;
    int32_t GetCaretCharacterPosition() const;
    // The sentinel is not counted, so an empty text gives 0.
    uint16_t GetNumberOfChar() const { return static_cast<uint16_t>(mlistCharacters.size() - 1); }
    std::wstring GetTextFromCaret(Side side, uint32_t ulWidth) const;
    void ShowCaret(bool bShow);
    bool IsCaretShown() const { return mbCaretShown; }
    // Takes the copy that UndoChanges restores. It has to run when editing starts, because an undo
    // without it would bring back an older copy or an empty text.
    void SaveChanges() { mstrSaved = GetText(); }
    void UndoChanges() { SetText(mstrSaved); }

    // Does not measure the characters already in the list again; their stored widths stay those of
    // the font in use when they were added.
    void SetFonts(KWFont* pFont, KWFont* pSecond)
    {
        mpFont = pFont;
        mpSecondFont = pSecond;
    }
    KWFont* GetFont() const { return mpFont; }
    KWFont* GetSecondFont() const { return mpSecondFont; }
    void SetMaximumLength(int32_t slLength) { mslMaximumLength = slLength; }
    int32_t GetMaximumLength() const { return mslMaximumLength; }

    KWGeoBoundingBox2D mbox;  // for the owner; nothing here sets it

private:
    uint32_t WidthOf(wchar_t c) const;

    std::list<CharData> mlistCharacters;
    // Must be an element of mlistCharacters at all times; the methods dereference it without a
    // test.
    std::list<CharData>::iterator mCaret;
    KWFont* mpFont = nullptr;
    KWFont* mpSecondFont = nullptr;
    bool mbCaretShown = false;
    // -1 switches the limit off. It is tested in InsertCharacter, not in SetText.
    int32_t mslMaximumLength = -1;
    std::wstring mstrSaved;
};

// Draws the background through KWUIRendererShadow, then the text, an optional suffix and the
// caret. It reads the attached text through a const pointer and never changes it.
class KWUIRendererInputField : public KWUIRendererShadow
{
public:
    bool SetPosition(const KWGeoBoundingBox2D& box) override;
    using KWUIRenderer::SetPosition;
    bool AttachToInputFieldText(const KWUIInputFieldText* pText);
    bool SetTextFieldBox(const KWGeoBoundingBox2D& relative);
    bool Render(KWResourceWidgetID id);

    std::wstring mstrSuffix;
    uint8_t mbShowSuffix = 0;  // drawn only when exactly 1
    KWFont* mpFontEnabled = nullptr;
    KWFont* mpFontOther = nullptr;
    const KWUIInputFieldText* mpText = nullptr;
    // In absolute coordinates, inside the widget's box when set through SetTextFieldBox;
    // SetPosition with a box carries it along.
    KWGeoBoundingBox2D mboxTextField;
    uint8_t mbWidgetEnabled = 1;
    KWGeoVector2D mvCaretOffset;

protected:
    // Steps 1 and 2 of every drawing: the font and the background.
    KWFont* PrepareDrawing(KWResourceWidgetID id);
    bool DrawCaret(float fX);
};

// The centred variant; nothing in the game draws with it.
class KWUIRendererInputFieldCenter : public KWUIRendererInputField
{
public:
    bool Render(KWResourceWidgetID id);
};

// A state machine over mState: 0 is at rest, 1 has the mouse over it, 4 is pressed, 2 is selected
// and 13 is being edited. A field without mpNextLinked goes from a click straight into editing; a
// linked one becomes selected instead, and enters editing through SetEditMode. R must offer the
// members of KWUIRendererInputField used here.
template <class R>
class KWWidgetInputField : public KWWidgetRendered<R>
{
public:
    // Sets the fonts first, because attaching copies them from the text into the renderer.
    bool SetFont(KWFont* pFont, KWFont* pSecond)
    {
        mText.SetFonts(pFont, pSecond);
        return this->mRenderer.AttachToInputFieldText(&mText);
    }
    bool SetText(const std::wstring& strText) override
    {
        // Both remembered pictures are marked unknown, since a new text of equal width and length
        // would look unchanged to ProbeRefresh.
        this->mRenderer.mulRendered[0] = this->mRenderer.mulRendered[1] = kRenderedUnknown;
        this->mstrName = strText;
        mText.SetText(strText);
        return true;
    }
    // Copies the edited text into mstrName first, so the returned reference shows the text as of
    // this call and changes with a later one.
    const std::wstring& GetText()
    {
        this->mstrName = mText.GetText();
        return this->mstrName;
    }
    void SetEditMode(KWUI* pInterface)
    {
        // A second call must not reach SaveChanges, or the half-edited text would replace the copy
        // meant for undo.
        if (this->mState == 13)
            return;
        if (pInterface != nullptr)
            pInterface->SetCapture(this);
        this->mState = 13;
        mText.SaveChanges();
        mText.ShowCaret(true);
    }
    // A linked field stays selected after editing, a single one returns to rest. bKeep false
    // restores the text saved on entry. The undo comes before ShowCaret because it puts the caret
    // at the start, and ShowCaret then moves it to the end.
    void LeaveEditMode(bool bKeep, KWUI* pInterface)
    {
        this->mState = mpNextLinked != nullptr ? 2 : 0;
        if (!bKeep)
            mText.UndoChanges();
        mText.ShowCaret(false);
        this->mRenderer.mulRendered[0] = this->mRenderer.mulRendered[1] = kRenderedUnknown;
        if (pInterface != nullptr)
            pInterface->ReleaseCapture();
    }
    // Deselects the fields from this one up to pExcepted, which is left alone. In a ring A, B, C,
    // a click on A calls this on B, clears B and C and stops at A. A field that was being edited
    // keeps its typed text, as no undo runs here.
    void SpreadSelected(KWWidgetInputField* pExcepted)
    {
        // The ring is walked once at most, whatever the owner linked.
        KWWidgetInputField* p = this;
        for (size_t n = 0; p != nullptr && p != pExcepted && n < 65536; p = p->mpNextLinked, ++n)
            if (p->mState == 2 || p->mState == 13)
            {
                p->mText.ShowCaret(false);
                p->mState = 0;
            }
    }
    bool IsMouseOverWidget(const KWGeoPoint2D& point) const { return this->IsOnPicture(point); }
    // Picks the picture for the state: 0 disabled, 1 at rest, 2 mouse over, 3 selected or editing,
    // 4 pressed. A field at rest without a default picture gives KWRWID_NONE, on which Refresh
    // draws nothing and still succeeds.
    KWResourceWidgetID TransformStateIntoID() override
    {
        if (!this->mbEnabled)
            return static_cast<KWResourceWidgetID>(0);
        switch (this->mState)
        {
        case 0:
            return this->mbDefaultEnabled ? static_cast<KWResourceWidgetID>(1) : KWRWID_NONE;
        case 1:
            return static_cast<KWResourceWidgetID>(2);
        case 2:
        case 13:
            return static_cast<KWResourceWidgetID>(3);
        case 4:
            return static_cast<KWResourceWidgetID>(4);
        default:
            return static_cast<KWResourceWidgetID>(this->mState);
        }
    }
    bool Refresh() override
    {
        const KWResourceWidgetID id = TransformStateIntoID();
        if (id == KWRWID_NONE)
            return true;
        // Has to be set before Render, which uses it to choose the font and to decide whether text
        // is drawn.
        this->mRenderer.mbWidgetEnabled = this->mbEnabled ? 1 : 0;
        return this->mRenderer.Render(id);
    }
    KWUIProbe* ProbeRefresh(uint32_t ulProbe) override
    {
        // The lowest bit of ulProbe selects one of two sets of remembered values, so a change
        // noticed for one probe is still reported for the other.
        const uint32_t p = ulProbe & 1;
        this->mRenderer.mulProbe = ulProbe;
        this->mProbe.mBox = this->mRenderer.GetPosition();
        this->mProbe.mpWidget = this;
        this->mProbe.mpNext = nullptr;
        const uint32_t ulCaret = mText.GetCaretPosition();
        const uint32_t ulCount = mText.GetNumberOfChar();
        // Compares caret and length, not the characters. Edits that leave these three values alike
        // have to mark the renderer's slots unknown themselves.
        if (mText.IsCaretShown() == mbSeenCaretShown[p] && ulCaret == mulSeenCaret[p] && ulCount == mulSeenCount[p])
            this->mProbe.mulCode = this->GenerateCode(TransformStateIntoID());
        else
        {
            this->mProbe.mulCode = 1;
            mbSeenCaretShown[p] = mText.IsCaretShown();
            mulSeenCaret[p] = ulCaret;
            mulSeenCount[p] = ulCount;
        }
        return &this->mProbe;
    }
    KWUIEvent* ProcessInput(const KWUIInput& input) override
    {
        if (!this->mbEnabled)
            return nullptr;
        const bool bOver = IsMouseOverWidget(input.mpointPosition);
        const bool bHeld = (input.muwClicks & KWUIMouse::kLeftDown) != 0;
        const bool bClick = (input.muwClicks & KWUIMouse::kLeftClick) != 0;
        switch (this->mState)
        {
        case 0:
            // A button already held when the mouse arrives does not count, so dragging onto the
            // field neither focuses nor presses it.
            if (bOver && !bHeld)
            {
                this->mState = 1;
                return this->Report(KWUIMSG_FOCUS);
            }
            return nullptr;
        case 1:
            // Pressing takes the capture, which keeps input coming when the mouse leaves. It is
            // released on return to rest, on selection, or when editing ends.
            if (bOver && bHeld)
            {
                this->mState = 4;
                if (input.mpInterface != nullptr)
                    input.mpInterface->SetCapture(this);
            }
            else if (!bOver && !bHeld)
            {
                this->mState = 0;
                if (input.mpInterface != nullptr)
                    input.mpInterface->ReleaseCapture();
            }
            return nullptr;
        case 2:
            if (bOver && (input.muwClicks & KWUIMouse::kLeftSecondClick) != 0)
                return this->Report(KWUIMSG_DOUBLE);
            return nullptr;
        case 4:
            if (!bOver)
            {
                // Leaving while pressed falls back to state 1. If the mouse is still outside once
                // the button is up, state 1 then goes to 0.
                this->mState = 1;
                if (bClick && input.mpInterface != nullptr)
                    input.mpInterface->ReleaseCapture();
                return nullptr;
            }
            if (!bClick)
                return nullptr;
            // The capture taken at the press is kept on this way into editing; LeaveEditMode gives
            // it back.
            if (mpNextLinked == nullptr)
            {
                this->mState = 13;
                mText.SaveChanges();
                mText.ShowCaret(true);
                return this->Report(KWUIMSG_EDIT_ENTER);
            }
            this->mState = 2;
            if (input.mpInterface != nullptr)
                input.mpInterface->ReleaseCapture();
            mpNextLinked->SpreadSelected(this);
            return nullptr;
        case 13:
            return ProcessInputSelectedEditable(input, bOver, bHeld);
        default:
            return nullptr;
        }
    }

    KWUIInputFieldText& GetInputText() { return mText; }
    KWWidgetInputField* mpNextLinked = nullptr;

protected:
    KWUIEvent* ProcessInputSelectedEditable(const KWUIInput& input, bool bOver, bool bHeld)
    {
        // A press outside the field ends editing and keeps the text. The state is set to the value
        // LeaveEditMode would choose, so it is already final when the event is reported.
        if (!bOver && bHeld)
        {
            this->mState = mpNextLinked != nullptr ? 2 : 0;
            KWUIEvent* pEvent = this->Report(KWUIMSG_EDIT_LEAVE);
            LeaveEditMode(true, input.mpInterface);
            return pEvent;
        }
        const KWUIKeyboard* pKeyboard = input.mpKeyboard;
        if (pKeyboard == nullptr)
            return nullptr;
        KWUIEvent* pResult = nullptr;
        // Several keys can act in one pass; the caller receives the last event reported.
        for (uint16_t k = 0; k < KWUIKeyboard::kNumberOfKeys; ++k)
        {
            const uint32_t ulState = pKeyboard->GetStateOfKey(k);
            const uint32_t ulRepeat = pKeyboard->GetRepeatStateOfKey(k);
            // A pressed key acts while its repeat state is idle or pulse; in other repeat states
            // it is skipped, so holding a key does not type at each call.
            if (ulState == KWUIKeyboard::kKeyPressed &&
                (ulRepeat == KWUIKeyboard::kRepeatIdle || ulRepeat == KWUIKeyboard::kRepeatPulse))
            {
                switch (k)
                {
                case 275:
                case 276:
                case 278:
                case 279:
                {
                    static const KWUIInputFieldText::Movement kMoves[] = {
                        KWUIInputFieldText::kRight, KWUIInputFieldText::kLeft, KWUIInputFieldText::kStart,
                        KWUIInputFieldText::kEnd};
                    mText.MoveCaret(kMoves[k == 275 ? 0 : k == 276 ? 1 : k == 278 ? 2 : 3]);
                    pResult = this->Report(KWUIMSG_TEXT_CHANGED);
                    break;
                }
                // These keys insert nothing when pressed. Keys 13 and 27 act on release, further
                // down.
                case 273:
                case 274:
                case 13:
                case 9:
                case 27:
                    break;
                case 8:
                    mText.RemoveCharacter(0xFFFFFFFFu);
                    pResult = this->Report(KWUIMSG_TEXT_CHANGED);
                    break;
                case 127:
                    // The caret's character index plus one is the character to its right. At the
                    // start this is -1 + 1 = 0, the first character; at the end it equals the
                    // length and RemoveCharacter refuses it.
                    mText.RemoveCharacter(static_cast<uint32_t>(mText.GetCaretCharacterPosition() + 1));
                    pResult = this->Report(KWUIMSG_TEXT_CHANGED);
                    break;
                default:
                {
                    uint16_t auwCharacter[2] = {0, 0};
                    KWInput* pInput = KWInput::mpInput;
                    if (pInput == nullptr ||
                        !pInput->Scan2Unicode(k, auwCharacter, pKeyboard->GetRawKeys(), 2))
                    {
                        KWError(false, __FILE__, __LINE__, "No conversion for the scan code %i\n", static_cast<int>(k));
                        break;
                    }
                    // The key was converted but yields no character, so there is nothing to insert
                    // or report.
                    if (auwCharacter[0] == 0)
                        break;
                    mText.InsertCharacter(static_cast<wchar_t>(auwCharacter[0]));
                    this->mRenderer.mulRendered[0] = this->mRenderer.mulRendered[1] = kRenderedUnknown;
                    pResult = this->Report(KWUIMSG_TEXT_CHANGED);
                    break;
                }
                }
            }
            else if (ulState == KWUIKeyboard::kKeyNone && pKeyboard->HasKeyChanged(k))
            {
                // Key 13 confirms when released, but not with an empty text, which leaves the
                // field in edit mode. Two events are chained: leaving first, then pushed.
                if (k == 13 && mText.GetNumberOfChar() > 0)
                {
                    LeaveEditMode(true, input.mpInterface);
                    pResult = this->Report(KWUIMSG_EDIT_LEAVE);
                    // The second event is a member because the caller reads it through msgNext
                    // after this method has returned.
                    mSecondEvent.mulCode = KWUIMSG_PUSHED;
                    mSecondEvent.mpSender = this;
                    mSecondEvent.mulParameter = 0;
                    mSecondEvent.msgNext = nullptr;
                    pResult->msgNext = &mSecondEvent;
                }
                else if (k == 27)
                {
                    // Key 27 cancels: the text saved on entry comes back.
                    LeaveEditMode(false, input.mpInterface);
                    pResult = this->Report(KWUIMSG_EDIT_LEAVE);
                }
            }
        }
        return pResult;
    }

    KWUIInputFieldText mText;
    KWUIEvent mSecondEvent;
    // Values seen at the last probe, one entry for each value of the probe's lowest bit.
    uint32_t mulSeenCaret[2] = {0, 0};
    bool mbSeenCaretShown[2] = {false, false};
    uint32_t mulSeenCount[2] = {0, 0};
};
