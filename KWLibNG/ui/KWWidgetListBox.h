// A scrolling list of text items with a scroll bar at its right edge: the
// renderer draws the bar, the knob and each item's text; the widget holds
// the items, the selection, the focus and the first visible item, and runs
// the input state machine.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "KWError.h"
#include "KWFont.h"
#include "KWUI.h"
#include "KWUIRenderer.h"
#include "KWWidgetRendered.h"

// Keeps a list of text items with caller values, tells which item or which part of the scroll bar
// lies under the mouse, and turns input into focus, selection, push and scroll events. The list
// box counts positions in lines, since an item may take several, and hands line counts to its
// renderer, which answers with boxes for items, bar and knob. ProcessInput moves through numbered
// states and changes the selection, the focus and the first visible item. ProbeRefresh then
// compares these with what each probe parity last saw, and Refresh draws from the first visible
// item down.
constexpr uint16_t kListNone = 0xFFFF;

// Works in lines and knows no items. The list box has to pass fresh line counts through
// SetKnobParameters before it draws or asks for the knob's position.
class KWUIRendererListbox : public KWUIRenderer
{
public:
    KWUIRendererListbox() {}
    ~KWUIRendererListbox() override;

    bool SetFont(KWFont* pNormal, KWFont* pHighlight, KWFont* pThird, bool bAlternate);
    uint16_t CalculateNumberOfDisplayableItem() const;
    // Both arguments count lines: those above the first visible item and those of the whole list.
    // For items of 1, 2 and 1 lines with the third on top, the list box passes 3 and 4.
    void SetKnobParameters(uint16_t uwFirstLine, uint16_t uwTotalLines);
    // Serves as the threshold of a knob drag: the list box scrolls once the mouse has moved
    // further than this along the bar.
    uint32_t GetKnobHeightForOneItem() const;
    KWGeoBoundingBox2D GetScrollbarPosition() const;
    KWGeoBoundingBox2D GetKnobPosition() const;
    uint32_t ComputeNumberOfLines(const std::wstring& strText, uint32_t ulFlags) const;
    // The first line is counted from the top of the visible area, not from the start of the list;
    // GetItemAt passes 0 for the first visible item.
    KWGeoBoundingBox2D CalculateTextBox(uint16_t uwFirstLine, uint32_t ulLines, uint32_t ulFlags) const;
    // Sets the running line back to the top, so that a drawing pass does not go on from where an
    // earlier one stopped.
    bool StartListRefresh()
    {
        muwCurrentLine = 0;
        return true;
    }
    bool EndListRefresh()
    {
        muwCurrentLine = 0;
        return true;
    }
    // A false result ends the list box's drawing pass, so the items after this one are not drawn.
    bool RefreshItem(const std::wstring& strText, uint32_t ulLines, uint32_t ulFlags);
    bool Render(KWResourceWidgetID id);
    // Answers "unknown" for any id, which makes GenerateCode return 3 without comparing anything.
    // Whether a redraw is needed is decided in the list box's own ProbeRefresh.
    uint32_t GetWillBeRendered(KWResourceWidgetID) { return kRenderedUnknown; }
    uint32_t GetLastRendered() const { return 0; }

    KWFont* mpFontNormal = nullptr;
    KWFont* mpFontThird = nullptr;
    KWFont* mpFontHighlight = nullptr;
    KWFont* mpAltFontNormal = nullptr;
    KWFont* mpAltFontThird = nullptr;
    KWFont* mpAltFontHighlight = nullptr;
    uint32_t mulKnobSurface = 0xFFFFFFFFu;
    uint32_t mulBarSurface = 0xFFFFFFFFu;
    float mfKnobSize = 1.0f;
    float mfKnobPosition = 0.0f;
    uint16_t muwKnobDrawnHeight = 0;
    uint16_t muwCurrentLine = 0;
    uint16_t muwTotalLines = 0;
    uint16_t muwIndent = 20;

protected:
    float PictureWidth(uint32_t ulIndex) const;
    // Gives 0 while no normal font is set, so a caller that divides by it has to check first.
    uint32_t LineHeight() const { return mpFontNormal != nullptr ? mpFontNormal->GetHeight() : 0; }
    void BuildKnob(uint16_t uwHeight);
};

// R has to offer the line, knob and text box methods of KWUIRendererListbox. T is a value stored
// beside each text; the list box carries it and does not interpret it.
template <class R, class T>
class KWWidgetListBox : public KWWidgetRendered<R>
{
public:
    using KWWidget::Create;
    bool Create(const std::wstring& strName, const KWGeoBoundingBox2D& box, uint32_t ulFlags,
                int32_t slResource) override
    {
        KWWidget::Create(strName, box, ulFlags);
        this->mRenderer.SetPosition(box);
        // The resource number is stored directly instead of going through SetResource, as the base
        // class's Create does it.
        this->mRenderer.mslResource = slResource;
        this->mRenderer.mulFlags = ulFlags;
        this->mRenderer.mstrText = strName;
        // A box of no width means that the caller left the size open, so the renderer's box is
        // taken over.
        if (this->mboxPosition.GetWidth() == 0.0f)
            this->mboxPosition = this->mRenderer.GetPosition();
        return true;
    }

    // The index of the new item; the list holds at most 65,535 items, so
    // that no index is the 0xFFFF of "none".
    uint16_t AddItem(const std::wstring& strText, const T& value, uint32_t ulFlags)
    {
        // With 65,535 items the last index is 65,534, so an index can't be mistaken for kListNone.
        // The test comes before the first push_back, so a refused item leaves all four lists as
        // they were.
        if (mlistTexts.size() >= kListNone)
        {
            KWError(false, __FILE__, __LINE__, "Unable to add an item: the list box holds 65535 items");
            return kListNone;
        }
        mlistValues.push_back(value);
        mlistTexts.push_back(strText);
        mlistFlags.push_back(ulFlags);
        // The line count is worked out once, here, and then reused for hit testing, drawing and
        // the knob.
        mlistLines.push_back(this->mRenderer.ComputeNumberOfLines(strText, ulFlags));
        return static_cast<uint16_t>(mlistTexts.size() - 1);
    }
    void DeleteAllItems()
    {
        mlistValues.clear();
        mlistTexts.clear();
        mlistFlags.clear();
        mlistLines.clear();
        muwSelected = muwFocused = kListNone;
        muwFirstVisible = 0;
        // Forced, because an emptied list can look unchanged to ProbeRefresh: with nothing
        // selected or focused and the first item on top, the three compared values are the same
        // before and after.
        mbForceRedraw[0] = mbForceRedraw[1] = true;
    }
    bool SetItemText(uint16_t uwIndex, const std::wstring& strText)
    {
        if (uwIndex >= mlistTexts.size())
            return false;
        mlistTexts[uwIndex] = strText;
        mbForceRedraw[0] = mbForceRedraw[1] = true;
        return true;
    }
    uint32_t ComputeTotalNumberOfLines() const
    {
        // Summed in 64 bits and cut to the 32-bit maximum, so a huge total can't wrap round to a
        // small one.
        uint64_t ull = 0;
        for (uint32_t ul : mlistLines)
            ull += ul;
        return static_cast<uint32_t>(std::min<uint64_t>(ull, 0xFFFFFFFFu));
    }
    // Adds up the lines of the items above the first visible one. The renderer takes 16-bit
    // numbers, so both counts stop at 65,535 instead of wrapping.
    void SetKnobParameters()
    {
        uint64_t ullAbove = 0;
        for (size_t i = 0; i < muwFirstVisible && i < mlistLines.size(); ++i)
            ullAbove += mlistLines[i];
        this->mRenderer.SetKnobParameters(Clamp16(ullAbove), Clamp16(ComputeTotalNumberOfLines()));
    }
    // Only items on the list: one scrolled out below is not under a point
    // below the list.
    uint16_t GetItemAt(const KWGeoPoint2D& point) const
    {
        if (!this->mRenderer.GetPosition().IsInside(point))
            return kListNone;
        uint64_t ullLine = 0;
        for (size_t i = muwFirstVisible; i < mlistTexts.size() && ullLine < 0xFFFF; ++i)
        {
            const KWGeoBoundingBox2D box =
                this->mRenderer.CalculateTextBox(static_cast<uint16_t>(ullLine), mlistLines[i], mlistFlags[i]);
            if (box.IsInside(point))
                return static_cast<uint16_t>(i);
            ullLine += mlistLines[i];
        }
        return kListNone;
    }
    bool IsInsideItems(const KWGeoPoint2D& point) const
    {
        return this->mboxPosition.IsBoxed(point) && !this->mRenderer.GetScrollbarPosition().IsInside(point);
    }
    bool IsInsideScroll(const KWGeoPoint2D& point) const { return this->mRenderer.GetScrollbarPosition().IsInside(point); }
    KWResourceWidgetID TransformStateIntoID() override { return static_cast<KWResourceWidgetID>(1); }

    bool Refresh() override
    {
        // Comes before Render, so that the renderer draws with the knob numbers of the current
        // first item.
        SetKnobParameters();
        this->mRenderer.Render(static_cast<KWResourceWidgetID>(1));
        this->mRenderer.StartListRefresh();
        for (size_t i = muwFirstVisible; i < mlistTexts.size(); ++i)
        {
            uint32_t ulFlags = mlistFlags[i];
            // The selected item gets 16 and a merely focused one 32; an item that is both counts
            // as selected. As the marks are added and not or-ed, an item's own flags must leave
            // these bits clear: 16 + 16 would give 32, the mark of the focus.
            if (i == muwSelected)
                ulFlags += 16;
            else if (i == muwFocused)
                ulFlags += 32;
            if (!this->mRenderer.RefreshItem(mlistTexts[i], mlistLines[i], ulFlags))
                break;
        }
        this->mRenderer.EndListRefresh();
        return true;
    }
    bool Restore() override
    {
        // Scroll keeps the first visible index below the item count, so it doesn't reach
        // kListNone. This value therefore differs from it at the next probe of either parity, and
        // both report a redraw.
        muwSeenFirst[0] = muwSeenFirst[1] = kListNone;
        return true;
    }
    // Returns null when nothing has changed for this parity. If the selection goes from 2 to 3,
    // probe 0 reports it and notes 3; probe 1 still holds 2 and reports it too; after that both
    // return null.
    KWUIProbe* ProbeRefresh(uint32_t ulProbe) override
    {
        const uint32_t p = ulProbe & 1;
        if (muwSelected == muwSeenSelected[p] && muwFocused == muwSeenFocused[p] && muwFirstVisible == muwSeenFirst[p] &&
            !mbForceRedraw[p])
            return nullptr;
        this->mRenderer.mulProbe = ulProbe;
        this->mProbe.mBox = this->mRenderer.GetPosition();
        // The flag has to be read here before the next line clears it.
        this->mProbe.mulCode = mbForceRedraw[p] ? 3 : this->GenerateCode(static_cast<KWResourceWidgetID>(1));
        mbForceRedraw[p] = false;
        this->mProbe.mpWidget = this;
        this->mProbe.mpNext = nullptr;
        muwSeenSelected[p] = muwSelected;
        muwSeenFocused[p] = muwFocused;
        muwSeenFirst[p] = muwFirstVisible;
        return &this->mProbe;
    }

    KWUIEvent* ProcessInput(const KWUIInput& input) override
    {
        const KWGeoPoint2D& p = input.mpointPosition;
        const bool bPressing = (input.muwClicks & KWUIMouse::kLeftDown) != 0;
        const bool bClick = (input.muwClicks & KWUIMouse::kLeftClick) != 0;
        // State 0 is the mouse away from the widget, 1 over the items, 2 the button held on the
        // items, 3 held but moved off them, 4 over the scroll bar and 5 dragging the knob. States
        // 2, 3 and 5 hold the input capture, so a new way out of them has to call Release.
        switch (this->mState)
        {
        case 0:
            SetKnobParameters();
            if (IsInsideItems(p))
            {
                this->mState = 1;
                return this->Report(KWUIMSG_FOCUS);
            }
            if (IsInsideScroll(p))
            {
                this->mState = 4;
                return this->Report(KWUIMSG_FOCUS);
            }
            return nullptr;
        case 1:
            SetKnobParameters();
            if (IsInsideScroll(p) || !this->mboxPosition.IsBoxed(p))
            {
                if (IsInsideScroll(p))
                {
                    // With the button still down the state stays 1, so a held button brought over
                    // from the items does not start to work the bar.
                    if (!bPressing)
                        this->mState = 4;
                }
                else
                    this->mState = 0;
                if (muwFocused != kListNone)
                {
                    muwFocused = kListNone;
                    return this->Report(14, kListNone);
                }
                return nullptr;
            }
            if (input.mswWheel != 0)
                return Scroll(input.mswWheel > 0, 0);
            if ((input.muwClicks & KWUIMouse::kLeftSecondClick) != 0)
                return this->Report(KWUIMSG_PUSHED);
            // A right click clears the selection and reports it with kListNone; with nothing
            // selected there is no event.
            if ((input.muwClicks & KWUIMouse::kRightClick) != 0)
            {
                if (muwSelected == kListNone)
                    return nullptr;
                muwSelected = kListNone;
                return this->Report(15, kListNone);
            }
            {
                const uint16_t uwItem = GetItemAt(p);
                if (bPressing)
                {
                    this->mState = 2;
                    Capture(input);
                }
                // A mouse resting where the focus last changed does not move the focus, even if
                // the wheel has brought another item under it.
                if (uwItem != muwFocused && !(p == mptLast))
                {
                    muwFocused = uwItem;
                    mptLast = p;
                    return this->Report(14, uwItem);
                }
            }
            return nullptr;
        case 2:
        {
            SetKnobParameters();
            if (input.mswWheel != 0)
                return Scroll(input.mswWheel > 0, 0);
            // One input returns one event, so the focus change waits here and gives way to the
            // selection or push reported below.
            KWUIEvent* pPending = nullptr;
            const uint16_t uwItem = GetItemAt(p);
            if (uwItem != muwFocused)
            {
                muwFocused = uwItem;
                pPending = this->Report(14, uwItem);
            }
            if (!IsInsideItems(p))
            {
                this->mState = 3;
                return pPending;
            }
            const bool bSecond = (input.muwClicks & KWUIMouse::kLeftSecondClick) != 0;
            // A second click counts as a push only on the item already selected. On another item
            // it falls through and selects that one.
            if (bSecond && muwFocused == muwSelected)
            {
                Release(input);
                this->mState = 1;
                return this->Report(KWUIMSG_PUSHED);
            }
            if (bClick || bSecond)
            {
                Release(input);
                // A click below the last item finds no item, so the focus is kListNone here and
                // the selection is cleared.
                muwSelected = muwFocused;
                this->mState = 1;
                return this->Report(15, muwSelected);
            }
            return pPending;
        }
        case 3:
            if (this->mboxPosition.IsBoxed(p))
            {
                KWUIEvent* pEvent = input.mswWheel != 0 ? Scroll(input.mswWheel > 0, 0) : nullptr;
                // Coming back onto the items resumes the press with the capture still held;
                // letting go over the bar ends it and goes on in state 4.
                if (IsInsideItems(p))
                    this->mState = 2;
                else if (IsInsideScroll(p) && bClick)
                {
                    this->mState = 4;
                    Release(input);
                }
                return pEvent;
            }
            if (bClick)
            {
                this->mState = 0;
                Release(input);
            }
            return nullptr;
        case 4:
        {
            SetKnobParameters();
            if (IsInsideItems(p))
            {
                // A button held since the bar must not turn into a press on an item, so the change
                // to state 1 waits until it is up.
                if (!bPressing)
                    this->mState = 1;
                return nullptr;
            }
            if (!this->mboxPosition.IsBoxed(p) && !IsInsideScroll(p))
            {
                this->mState = 0;
                return nullptr;
            }
            if (input.mswWheel != 0)
                return Scroll(input.mswWheel > 0, 0);
            const KWGeoBoundingBox2D knob = this->mRenderer.GetKnobPosition();
            if (bClick)
            {
                // y grows downwards: a click above the knob goes one item up, one below it an item
                // down, and one on the knob does nothing.
                if (p.y < knob.GetTopLeft().y)
                {
                    mptLast = p;
                    return Scroll(true, 0);
                }
                if (p.y > knob.GetBottomRight().y)
                {
                    mptLast = p;
                    return Scroll(false, 0);
                }
                return nullptr;
            }
            if (bPressing && knob.IsInside(p))
            {
                // This point is the reference from which state 5 measures the drag.
                mptLast = p;
                Capture(input);
                this->mState = 5;
            }
            return nullptr;
        }
        case 5:
            if (bPressing)
            {
                // Measured along the bar: moving across it scrolls nothing.
                const float fDistance = std::fabs(p.y - mptLast.y);
                // With 4 per item and a start at y 100, 103 does nothing, while 105 scrolls one
                // item down and becomes the new reference. One input scrolls one item at most,
                // however far the mouse went.
                if (fDistance > static_cast<float>(this->mRenderer.GetKnobHeightForOneItem()))
                {
                    const bool bUp = p.y < mptLast.y;
                    mptLast = p;
                    return Scroll(bUp, 0, true);
                }
                return nullptr;
            }
            Release(input);
            this->mState = IsInsideItems(p) ? 1 : IsInsideScroll(p) ? 4 : 0;
            return nullptr;
        default:
            return nullptr;
        }
    }

    uint16_t GetSelected() const { return muwSelected; }
    uint16_t GetFocused() const { return muwFocused; }
    uint16_t GetFirstVisible() const { return muwFirstVisible; }
    size_t GetNumberOfItems() const { return mlistTexts.size(); }
    // Sets the number only. The capture is neither taken nor given back, though states 2, 3 and 5
    // count on holding it.
    void SetState(KWUIState state) { this->mState = state; }

    // Four parallel lists: entry i of each belongs to the same item, so they have to grow and
    // shrink together.
    std::vector<T> mlistValues;
    std::vector<std::wstring> mlistTexts;
    std::vector<uint32_t> mlistFlags;
    std::vector<uint32_t> mlistLines;
    uint16_t muwSelected = kListNone;
    uint16_t muwFocused = kListNone;
    uint16_t muwFirstVisible = 0;
    // One entry per probe parity. The kListNone in muwSeenFirst differs from the starting index 0,
    // so the first probe of each parity reports a redraw.
    uint16_t muwSeenSelected[2] = {kListNone, kListNone};
    uint16_t muwSeenFocused[2] = {kListNone, kListNone};
    uint16_t muwSeenFirst[2] = {kListNone, kListNone};
    bool mbForceRedraw[2] = {false, false};
    // Has two uses: the place of the last focus change in state 1, and the reference point of the
    // knob in states 4 and 5.
    KWGeoPoint2D mptLast{-1.0f, -1.0f};

protected:
    static uint16_t Clamp16(uint64_t ull) { return static_cast<uint16_t>(std::min<uint64_t>(ull, 0xFFFF)); }
    // One item up (event 13) or down (12); the knob follows.
    KWUIEvent* Scroll(bool bUp, uint32_t /*ulParameter*/, bool bKnob = false)
    {
        if (bUp)
        {
            if (muwFirstVisible == 0)
                return nullptr;
            --muwFirstVisible;
        }
        else
        {
            uint64_t ullAbove = 0;
            for (size_t i = 0; i < muwFirstVisible && i < mlistLines.size(); ++i)
                ullAbove += mlistLines[i];
            // Goes down only while at least one more line lies below the visible ones. With 12
            // single-line items and room for 10, index 0 gives 0 + 10 + 1 = 11 and index 1 gives
            // 12, both allowed; index 2 gives 13 and stops. The second test keeps the last item
            // from being scrolled away.
            if (ullAbove + this->mRenderer.CalculateNumberOfDisplayableItem() + 1 > ComputeTotalNumberOfLines() ||
                static_cast<size_t>(muwFirstVisible) + 1 >= mlistTexts.size())
                return nullptr;
            ++muwFirstVisible;
        }
        SetKnobParameters();
        // The first visible index goes along only for a knob drag; the wheel and clicks on the bar
        // send 0.
        return this->Report(bUp ? 13 : 12, bKnob ? muwFirstVisible : 0);
    }
    // The list takes all input as the stack's edit-mode field.
    void Capture(const KWUIInput& input)
    {
        if (input.mpInterface != nullptr)
            input.mpInterface->SetEditModeField(this);
    }
    void Release(const KWUIInput& input)
    {
        if (input.mpInterface != nullptr)
        {
            input.mpInterface->SetEditModeField(nullptr);
            input.mpInterface->ReleaseCapture();
        }
    }
};
