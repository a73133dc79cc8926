// The base of every control of the interface, and the two records through
// which a widget answers its window: its own event and its own redraw
// probe. Widgets never allocate either; they fill their own and return it.
#pragma once

#include <cstdint>
#include <string>

#include "KWGeoBoundingBox2D.h"
#include "KWGeoPoint2D.h"
#include "KWResourceWidgetID.h"
#include "KWUIInput.h"

class KWWidget;

// Interface message codes.
using KWUIMsg = uint32_t;
enum : uint32_t
{
    KWUIMSG_FOCUS = 0,
    KWUIMSG_DEFAULT = 1,
    KWUIMSG_PUSHED = 2,
    KWUIMSG_DOUBLE = 3,
    KWUIMSG_RIGHT = 4,
    KWUIMSG_REPUSHED = 7,
    KWUIMSG_EDIT_ENTER = 8,
    KWUIMSG_EDIT_LEAVE = 9,
    KWUIMSG_TEXT_CHANGED = 10,
    KWUIMSG_WINDOW = 11,
    KWUIMSG_SLIDER = 16,
    KWUIMSG_DISABLED_FOCUS = 18,
};

using KWUIState = int32_t;

struct KWUIEvent
{
    KWUIMsg mulCode = 0;
    void* mpSender = nullptr;  // the widget, or the window for code 11
    uint32_t mulParameter = 0;
    KWUIEvent* msgNext = nullptr;
};

struct KWUIProbe
{
    // 0 same as last time, 1 changed, 2 changed to nothing (erase), 3 cannot
    // be compared (erase and redraw).
    uint32_t mulCode = 0;
    KWGeoBoundingBox2D mBox;
    KWWidget* mpWidget = nullptr;
    KWUIProbe* mpNext = nullptr;
};

class KWWidget
{
public:
    KWWidget() {}
    virtual ~KWWidget() {}
    KWWidget(const KWWidget&) = delete;
    KWWidget& operator=(const KWWidget&) = delete;

    virtual bool AttachToDisplay(uint32_t ulSurface) = 0;
    virtual bool DismissResource() = 0;
    virtual bool Refresh() = 0;
    virtual bool Restore() = 0;
    virtual KWUIProbe* ProbeRefresh(uint32_t ulProbe) = 0;
    virtual KWUIEvent* ProcessInput(const KWUIInput& input) = 0;
    virtual bool SetPosition(const KWGeoPoint2D& point);
    virtual bool SetPosition(const KWGeoBoundingBox2D& box);
    virtual bool IsEnabled() const { return mbEnabled; }
    virtual bool IsFocused() const { return mState == 1; }
    virtual bool IsPushed() const { return mState == 3; }
    virtual bool IsCreated() const { return mbCreated; }
    virtual bool SetEnable(bool bEnable);
    virtual bool SetFocusEnabled(bool bEnable);
    virtual bool SetDefaultEnabled(bool bEnable);
    virtual KWUIState SetFocused(bool bFocused);
    virtual KWUIState SetSelected(bool bSelected);
    virtual KWResourceWidgetID TransformStateIntoID() = 0;
    virtual bool SetResource(int32_t slResource) = 0;
    virtual bool SetText(const std::wstring& strText) = 0;
    virtual bool Create(const std::wstring& strName, const KWGeoBoundingBox2D& box, uint32_t ulFlags,
                        int32_t slResource) = 0;
    virtual uint32_t GenerateCode(KWResourceWidgetID id) = 0;

    // The part every subclass's Create runs first.
    bool Create(const std::wstring& strName, const KWGeoBoundingBox2D& box, uint32_t ulFlags);

    const KWGeoBoundingBox2D& GetPosition() const { return mboxPosition; }
    const std::wstring& GetName() const { return mstrName; }
    KWUIState GetState() const { return mState; }
    uint32_t GetFlags() const { return mulFlags; }
    const KWUIEvent& GetEvent() const { return mEvent; }

    // Settings for the widget's owner.
    bool mbHasTooltip = false;
    std::wstring mstrTooltip;
    // The tooltip drawn on a box filled with this screen colour (0 is a
    // colour like any other).
    bool mbTooltipFilled = false;
    uint16_t muwTooltipColor = 0;
    uint16_t muwHotKey = 0;  // SDL key code, 0 none

protected:
    // Fills the widget's own event and answers it.
    KWUIEvent* Report(KWUIMsg ulCode, uint32_t ulParameter = 0);

    bool mbEnabled = true;
    bool mbFocusEnabled = true;
    bool mbDefaultEnabled = true;
    bool mbCreated = false;
    uint32_t mulFlags = 0;
    std::wstring mstrName;
    KWGeoBoundingBox2D mboxPosition;
    KWUIEvent mEvent;
    KWUIProbe mProbe;
    KWUIState mState = 0;
};
