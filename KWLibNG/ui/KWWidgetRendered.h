// A widget that owns a renderer and draws through it, and the picture,
// multi-picture and label widgets built on it.
#pragma once

#include "KWUIRenderer.h"
#include "KWWidget.h"

// Joins a widget to a renderer it holds by value and passes drawing, resources, text and position
// on to it. The derived widgets mainly supply TransformStateIntoID, which turns their state into a
// picture id; Refresh draws that id, and ProbeRefresh compares it with what was last drawn to tell
// whether a redraw is needed. The widget's box and the renderer's have to agree, since hit tests
// use the first and probes report the second.
template <class R>
class KWWidgetRendered : public KWWidget
{
public:
    bool AttachToDisplay(uint32_t ulSurface) override { return mRenderer.AttachHardware(ulSurface); }
    bool DismissResource() override { return mRenderer.DismissResource(); }
    bool Refresh() override { return mRenderer.Render(TransformStateIntoID()); }
    bool Restore() override
    {
        // Both entries are reset, so neither probe parity goes on trusting an earlier drawing.
        mRenderer.mulRendered[0] = mRenderer.mulRendered[1] = kRenderedUnknown;
        return true;
    }
    KWUIProbe* ProbeRefresh(uint32_t ulProbe) override
    {
        // Set before GenerateCode, so the renderer knows the current probe when it is asked what
        // was drawn.
        mRenderer.mulProbe = ulProbe;
        mProbe.mBox = mRenderer.GetPosition();
        mProbe.mulCode = GenerateCode(TransformStateIntoID());
        mProbe.mpNext = nullptr;
        mProbe.mpWidget = this;
        return &mProbe;
    }
    using KWWidget::SetPosition;
    bool SetPosition(const KWGeoPoint2D& point) override
    {
        KWWidget::SetPosition(point);
        return mRenderer.SetPosition(point);
    }
    bool SetPosition(const KWGeoBoundingBox2D& box) override
    {
        const bool bResult = mRenderer.SetPosition(box);
        // Read back from the renderer instead of copied from the argument, so the widget's box is
        // the one the renderer settled on.
        mboxPosition = mRenderer.GetPosition();
        return bResult;
    }
    KWResourceWidgetID TransformStateIntoID() override { return KWRWID_NONE; }
    bool SetResource(int32_t slResource) override
    {
        const bool bResult = mRenderer.SetResource(slResource);
        mboxPosition = mRenderer.GetPosition();
        return bResult;
    }
    bool SetText(const std::wstring& strText) override
    {
        mstrName = strText;
        mRenderer.mstrText = strText;
        return true;
    }
    using KWWidget::Create;
    bool Create(const std::wstring& strName, const KWGeoBoundingBox2D& box, uint32_t ulFlags,
                int32_t slResource) override
    {
        KWWidget::Create(strName, box, ulFlags);
        mRenderer.SetPosition(box);
        // A resource of 0 is passed on as -1; other numbers go through unchanged.
        mRenderer.SetResource(slResource == 0 ? -1 : slResource);
        mRenderer.mulFlags = ulFlags;
        mRenderer.mstrText = strName;
        if (mboxPosition.GetWidth() == 0.0f)
            mboxPosition = mRenderer.GetPosition();
        return true;
    }
    // Returns 0 for no change, 1 for another picture, 2 for a picture that goes away and 3 when
    // the renderer can't tell. With 7 drawn last, 7 gives 0, 9 gives 1 and KWRWID_NONE gives 2;
    // with nothing drawn before, KWRWID_NONE gives 0.
    uint32_t GenerateCode(KWResourceWidgetID id) override
    {
        const uint32_t ulLast = mRenderer.GetLastRendered();
        uint32_t ulNow = 0;
        if (id != KWRWID_NONE)
        {
            ulNow = mRenderer.GetWillBeRendered(id);
            if (ulNow == kRenderedUnknown)
                return 3;
        }
        return ulNow == ulLast ? 0 : ulNow == 0 ? 2 : 1;
    }

    R mRenderer;

protected:
    // Inside the box (right and bottom edges out) and on an opaque pixel.
    bool IsOnPicture(const KWGeoPoint2D& point) const
    {
        const KWGeoPoint2D& corner = mboxPosition.GetTopLeft();
        // The renderer is asked in coordinates of the picture: with the corner at (100, 50), the
        // point (110, 55) becomes (10, 5). The box test comes first, so it is asked only about
        // points inside.
        return mboxPosition.IsBoxed(point) && mRenderer.IsRealPoint(KWGeoPoint2D(point.x - corner.x, point.y - corner.y));
    }
    // Gives 0 when no hot key is set or the input has no keyboard.
    uint32_t HotKeyState(const KWUIInput& input) const
    {
        return muwHotKey != 0 && input.mpKeyboard != nullptr ? input.mpKeyboard->GetStateOfKey(muwHotKey) : 0;
    }
};

template <class R>
class KWWidgetPicture : public KWWidgetRendered<R>
{
public:
    KWResourceWidgetID TransformStateIntoID() override
    {
        return this->mbEnabled ? static_cast<KWResourceWidgetID>(0) : KWRWID_NONE;
    }
    // Over the picture only the mouse counts: a left click activates, anything else reports the
    // focus. The hot key is looked at only when the mouse is elsewhere, and it activates when it
    // is released, not when it goes down.
    KWUIEvent* ProcessInput(const KWUIInput& input) override
    {
        if (!this->mbEnabled)
            return nullptr;
        if (this->IsOnPicture(input.mpointPosition))
        {
            if ((input.muwClicks & KWUIMouse::kLeftClick) == 0)
                return this->Report(KWUIMSG_FOCUS);
            return Activate();
        }
        if (this->HotKeyState(input) != KWUIKeyboard::kKeyReleased)
        {
            this->mState = 0;
            return nullptr;
        }
        return Activate();
    }

private:
    KWUIEvent* Activate()
    {
        // The last code has to be read before Report is called. A push that follows a push is
        // reported as KWUIMSG_REPUSHED; after a focus event the next one is KWUIMSG_PUSHED again.
        const KWUIMsg ulLast = this->mEvent.mulCode;
        return this->Report(ulLast == KWUIMSG_PUSHED || ulLast == KWUIMSG_REPUSHED ? KWUIMSG_REPUSHED : KWUIMSG_PUSHED);
    }
};

template <class R>
class KWWidgetMultiPicture : public KWWidgetPicture<R>
{
public:
    // Only notes the index, without a range check; the picture changes at the next Refresh.
    virtual void SelectPicture(uint32_t ulIndex) { mulPicture = ulIndex; }
    virtual uint32_t GetPicture() const { return mulPicture; }
    KWResourceWidgetID TransformStateIntoID() override
    {
        return this->mbEnabled ? static_cast<KWResourceWidgetID>(mulPicture) : KWRWID_NONE;
    }
    // A disabled widget draws nothing and still reports success.
    bool Refresh() override { return this->mbEnabled ? this->mRenderer.Render(TransformStateIntoID()) : true; }

    uint32_t mulPicture = 0;
};

template <class R>
class KWWidgetLabel : public KWWidgetRendered<R>
{
public:
    KWResourceWidgetID TransformStateIntoID() override
    {
        return this->mbEnabled ? static_cast<KWResourceWidgetID>(1) : KWRWID_NONE;
    }
    KWUIEvent* ProcessInput(const KWUIInput&) override { return nullptr; }
    bool SetText(const std::wstring& strText) override
    {
        // Both parities are marked, because each probe clears only its own flag.
        mbDirty[0] = mbDirty[1] = true;
        return KWWidgetRendered<R>::SetText(strText);
    }
    bool Restore() override
    {
        mbDirty[0] = mbDirty[1] = true;
        return KWWidgetRendered<R>::Restore();
    }
    // Without a mark there is no probe, so an unchanged label costs nothing. After one SetText,
    // probe 0 and probe 1 each go through once and later ones return null.
    KWUIProbe* ProbeRefresh(uint32_t ulProbe) override
    {
        const uint32_t p = ulProbe & 1;
        if (!mbDirty[p])
            return nullptr;
        mbDirty[p] = false;
        return KWWidgetRendered<R>::ProbeRefresh(ulProbe);
    }

    // The forced-redraw flags, one per probe parity.
    bool mbDirty[2] = {false, false};
};
