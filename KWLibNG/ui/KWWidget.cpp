/*
 * Holds the behaviour that widgets share unless they override it: Create records name, flags and
 * box, the setters overwrite their field and answer true, and SetFocused and SetSelected move
 * mState among 0 to 3. Report refills the widget's single event, so its content lasts only until
 * the next Report.
 */
#include "KWWidget.h"

bool KWWidget::Create(const std::wstring& strName, const KWGeoBoundingBox2D& box, uint32_t ulFlags)
{
    mstrName = strName;
    mulFlags = ulFlags;
    mboxPosition = box;
    mbCreated = true;
    return true;
}

bool KWWidget::SetPosition(const KWGeoPoint2D& point)
{
    const KWGeoVector2D size(mboxPosition.GetWidth(), mboxPosition.GetHeight());
    mboxPosition = KWGeoBoundingBox2D(point.x, point.y, point.x + size.x, point.y + size.y);
    return true;
}

bool KWWidget::SetPosition(const KWGeoBoundingBox2D& box)
{
    mboxPosition = box;
    return true;
}

bool KWWidget::SetEnable(bool bEnable)
{
    mbEnabled = bEnable;
    return true;
}

bool KWWidget::SetFocusEnabled(bool bEnable)
{
    mbFocusEnabled = bEnable;
    return true;
}

bool KWWidget::SetDefaultEnabled(bool bEnable)
{
    mbDefaultEnabled = bEnable;
    return true;
}

KWUIState KWWidget::SetFocused(bool bFocused)
{
    // Focusing turns state 3 into 1 but leaves 2 alone; losing focus clears whatever state was
    // there.
    if (bFocused)
        mState = mState == 2 ? 2 : 1;
    else
        mState = 0;
    return mState;
}

KWUIState KWWidget::SetSelected(bool bSelected)
{
    mEvent.mulCode = KWUIMSG_RIGHT;
    // Deselecting keeps a focused widget at 1; 2 and 3 both drop to 0.
    if (bSelected)
        mState = 3;
    else
        mState = mState == 1 ? 1 : 0;
    return mState;
}

KWUIEvent* KWWidget::Report(KWUIMsg ulCode, uint32_t ulParameter)
{
    mEvent.mulCode = ulCode;
    mEvent.mpSender = this;
    mEvent.mulParameter = ulParameter;
    mEvent.msgNext = nullptr;
    return &mEvent;
}
