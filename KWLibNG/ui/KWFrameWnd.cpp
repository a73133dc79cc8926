/*
 * Groups widgets into a window that moves, draws and takes input as one. The window holds plain
 * pointers in a vector whose order decides the order of drawing and of events, plus a list of
 * excluded widgets that are passed over for both. Input and refresh probes are gathered from the
 * widgets into linked chains handed to the caller. Widget positions are absolute, so adding a
 * widget or moving the window shifts them. Before a widget leaves through DeleteWidget or Destroy,
 * Forget removes it from the exclusions and from the interface.
 */
#include "KWFrameWnd.h"

#include <algorithm>

#include "KWDrawManager.h"
#include "KWError.h"
#include "KWUI.h"

KWFrameWnd::KWFrameWnd() {}

KWFrameWnd::~KWFrameWnd()
{
    if (mpInterface != nullptr)
        mpInterface->RemoveWindow(this);
}

// Prepares the window's single event record, which ProcessInput later hands out by address, and
// clears the exclusions. Widgets already held stay in place.
bool KWFrameWnd::Create(const std::wstring& strName, const KWGeoBoundingBox2D& box, uint32_t ulFlags)
{
    mEvent.mulCode = KWUIMSG_WINDOW;
    mEvent.mpSender = this;
    mEvent.mulParameter = 0;
    mEvent.msgNext = nullptr;
    mboxPosition = box;
    mulFlags = ulFlags;
    mstrName = strName;
    mbAcceptInput = true;
    mlistExcluded.clear();
    return true;
}

// Remembers the surface as well as passing it on, so that AddWidget can attach widgets that arrive
// later.
bool KWFrameWnd::AttachToDisplay(uint32_t ulSurface)
{
    mpDrawManager = KWDrawManager::mpDrawManager;
    mulSurface = ulSurface;
    mbAttached = true;
    for (KWWidget* pWidget : mvectorWidgets)
        pWidget->AttachToDisplay(ulSurface);
    return true;
}

bool KWFrameWnd::HoldsWidget(const KWWidget* pWidget) const
{
    return std::find(mvectorWidgets.begin(), mvectorWidgets.end(), pWidget) != mvectorWidgets.end();
}

bool KWFrameWnd::AddWidget(KWWidget* pWidget)
{
    // A widget has one event record: placed twice in one stack, its event
    // would be linked twice into one chain and the chain would loop.
    if (pWidget == nullptr || HoldsWidget(pWidget) ||
        (mpInterface != nullptr && mpInterface->FindWindowOfWidget(pWidget) != nullptr))
    {
        KWError(false, __FILE__, __LINE__, "Unable to add a widget that is already in a window of the interface");
        return false;
    }
    mvectorWidgets.push_back(pWidget);
    if (mbAttached)
        pWidget->AttachToDisplay(mulSurface);
    // A widget comes in with a position relative to the window and leaves with an absolute one: at
    // (10, 5) in a window whose corner is (100, 50) it ends at (110, 55).
    const KWGeoPoint2D& corner = mboxPosition.GetTopLeft();
    const KWGeoPoint2D& own = pWidget->GetPosition().GetTopLeft();
    pWidget->SetPosition(KWGeoPoint2D(corner.x + own.x, corner.y + own.y));
    return true;
}

void KWFrameWnd::Forget(KWWidget* pWidget)
{
    mlistExcluded.remove(pWidget);
    if (mpInterface != nullptr)
        mpInterface->Forget(pWidget);
}

// Takes a widget out without deleting it; ownership stays with the caller. A null pointer takes
// out all of them.
bool KWFrameWnd::DeleteWidget(KWWidget* pWidget)
{
    if (pWidget == nullptr)
    {
        for (KWWidget* p : mvectorWidgets)
            Forget(p);
        mvectorWidgets.clear();
        return true;
    }
    auto it = std::find(mvectorWidgets.begin(), mvectorWidgets.end(), pWidget);
    if (it == mvectorWidgets.end())
        return false;
    // The last widget fills the gap, which avoids shifting the rest but changes the order:
    // removing B from A, B, C, D leaves A, D, C. Indices from GetWidgetIndex must be asked again
    // afterwards.
    Forget(pWidget);
    *it = mvectorWidgets.back();
    mvectorWidgets.pop_back();
    return true;
}

// Unlike DeleteWidget this deletes the widgets, so they must have been allocated with new. The
// list is swapped out first so that the window no longer holds them while their destructors run,
// and Forget precedes the delete because it needs the pointer while the widget still exists.
bool KWFrameWnd::Destroy()
{
    std::vector<KWWidget*> widgets;
    widgets.swap(mvectorWidgets);
    for (KWWidget* pWidget : widgets)
    {
        Forget(pWidget);
        delete pWidget;
    }
    return true;
}

// Refuses a widget that is not in this window or is already excluded, so the list holds a widget
// at most once and one IncludeWidget undoes it.
bool KWFrameWnd::ExcludeWidget(KWWidget* pWidget)
{
    if (!HoldsWidget(pWidget) || IsExcluded(pWidget))
        return false;
    mlistExcluded.push_front(pWidget);
    return true;
}

bool KWFrameWnd::IncludeWidget(KWWidget* pWidget)
{
    auto it = std::find(mlistExcluded.begin(), mlistExcluded.end(), pWidget);
    if (it == mlistExcluded.end())
        return false;
    mlistExcluded.erase(it);
    return true;
}

bool KWFrameWnd::IsExcluded(KWWidget* pWidget)
{
    return std::find(mlistExcluded.begin(), mlistExcluded.end(), pWidget) != mlistExcluded.end();
}

int32_t KWFrameWnd::GetWidgetIndex(KWWidget* pWidget)
{
    auto it = std::find(mvectorWidgets.begin(), mvectorWidgets.end(), pWidget);
    return it == mvectorWidgets.end() ? -1 : static_cast<int32_t>(it - mvectorWidgets.begin());
}

KWWidget* KWFrameWnd::SetWidgetToIndex(int32_t slIndex, KWWidget* pWidget)
{
    if (slIndex < 0 || static_cast<size_t>(slIndex) >= mvectorWidgets.size())
        return nullptr;
    KWWidget* pOld = mvectorWidgets[static_cast<size_t>(slIndex)];
    mvectorWidgets[static_cast<size_t>(slIndex)] = pWidget;
    return pOld;
}

bool KWFrameWnd::SetEnable(bool bEnable)
{
    mbEnabled = bEnable;
    return true;
}

bool KWFrameWnd::GetWidgetsByName(const std::wstring& strPrefix, std::list<KWWidget*>& listWidgets)
{
    return GetWidgetsByName(std::list<std::wstring>{strPrefix}, listWidgets);
}

// Appends to the list without clearing it. A widget is added once for each prefix it matches, so
// with "btn" and "btnOk" a widget named "btnOk1" appears twice. An empty prefix matches every
// widget.
bool KWFrameWnd::GetWidgetsByName(const std::list<std::wstring>& listPrefixes, std::list<KWWidget*>& listWidgets)
{
    bool bAny = false;
    for (KWWidget* pWidget : mvectorWidgets)
        for (const std::wstring& strPrefix : listPrefixes)
            if (pWidget->GetName().compare(0, strPrefix.size(), strPrefix) == 0)
            {
                listWidgets.push_back(pWidget);
                bAny = true;
            }
    return bAny;
}

// Builds one chain with the window's own event first, if the pointer is inside, followed by those
// of the widgets in vector order. The records are linked in place, not copied, so the next call
// relinks them.
KWUIEvent* KWFrameWnd::ProcessInput(const KWUIInput& input)
{
    if (!mbEnabled || !mbAcceptInput)
        return nullptr;
    KWUIEvent* pHead = nullptr;
    KWUIEvent* pEnd = nullptr;
    if (mboxPosition.IsInside(input.mpointPosition))
    {
        mEvent.msgNext = nullptr;
        pHead = pEnd = &mEvent;
    }
    // Runs by index and asks for the size on each pass, so no iterator is left dangling if a
    // widget's handler changes the list.
    for (size_t i = 0; i < mvectorWidgets.size(); ++i)
    {
        KWWidget* pWidget = mvectorWidgets[i];
        if (IsExcluded(pWidget))
            continue;
        KWUIEvent* pEvent = pWidget->ProcessInput(input);
        if (pEvent == nullptr)
            continue;
        if (pHead == nullptr)
            pHead = pEvent;
        else
            pEnd->msgNext = pEvent;
        pEnd = pEvent;
        // A widget may answer with a chain of its own; the end is sought so that the next event is
        // linked behind all of it.
        while (pEnd->msgNext != nullptr)
            pEnd = pEnd->msgNext;
    }
    return pHead;
}

KWUIProbe* KWFrameWnd::ProbeRefresh(uint32_t ulProbe)
{
    if (!mbEnabled)
        return nullptr;
    KWUIProbe* pHead = nullptr;
    KWUIProbe* pEnd = nullptr;
    for (KWWidget* pWidget : mvectorWidgets)
    {
        if (IsExcluded(pWidget))
            continue;
        KWUIProbe* pProbe = pWidget->ProbeRefresh(ulProbe);
        if (pProbe == nullptr)
            continue;
        if (pHead == nullptr)
            pHead = pProbe;
        else
            pEnd->mpNext = pProbe;
        pEnd = pProbe;
    }
    return pHead;
}

bool KWFrameWnd::Refresh()
{
    if (!mbEnabled)
        return true;
    for (KWWidget* pWidget : mvectorWidgets)
        if (!IsExcluded(pWidget))
            pWidget->Refresh();
    return true;
}

bool KWFrameWnd::Restore()
{
    if (!mbEnabled)
        return true;
    for (KWWidget* pWidget : mvectorWidgets)
        if (!IsExcluded(pWidget))
            pWidget->Restore();
    return true;
}

// Redraws the widgets that lie in the box or cross it, and leaves the others as they are.
bool KWFrameWnd::Restore(KWGeoBoundingBox2D& box)
{
    if (!mbEnabled)
        return true;
    for (KWWidget* pWidget : mvectorWidgets)
        if (!IsExcluded(pWidget) &&
            (pWidget->GetPosition().IsInside(box) || pWidget->GetPosition().IsIntersecting(box)))
            pWidget->Restore();
    return true;
}

// Moves the widgets by the shift of the top left corner; a new size does not rescale them. Going
// from (100, 50) to (130, 40) takes a widget at (110, 55) to (140, 45). Excluded widgets move too,
// so they are in place when included again.
bool KWFrameWnd::SetPosition(const KWGeoBoundingBox2D& box)
{
    // Taken before mboxPosition is overwritten, since the old corner is needed for the difference.
    const KWGeoVector2D shift(box.GetTopLeft().x - mboxPosition.GetTopLeft().x,
                              box.GetTopLeft().y - mboxPosition.GetTopLeft().y);
    for (KWWidget* pWidget : mvectorWidgets)
        pWidget->SetPosition(pWidget->GetPosition() + shift);
    mboxPosition = box;
    return true;
}

bool KWFrameWnd::SetPosition(const KWGeoPoint2D& point)
{
    const KWGeoVector2D shift(point.x - mboxPosition.GetTopLeft().x, point.y - mboxPosition.GetTopLeft().y);
    return SetPosition(mboxPosition + shift);
}
