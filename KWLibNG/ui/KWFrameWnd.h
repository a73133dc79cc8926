// A window of the interface: a screen box holding an ordered array of
// widgets. It hands each input step and drawing pass to its widgets in
// array order, skipping the excluded ones, and chains their answers.
#pragma once

#include <cstdint>
#include <list>
#include <string>
#include <vector>

#include "KWGeoBoundingBox2D.h"
#include "KWWidget.h"

class KWDrawManager;
class KWUI;

class KWFrameWnd
{
public:
    KWFrameWnd();
    virtual ~KWFrameWnd();
    KWFrameWnd(const KWFrameWnd&) = delete;
    KWFrameWnd& operator=(const KWFrameWnd&) = delete;

    virtual bool Create(const std::wstring& strName, const KWGeoBoundingBox2D& box, uint32_t ulFlags);
    virtual bool AttachToDisplay(uint32_t ulSurface);
    virtual KWUIEvent* ProcessInput(const KWUIInput& input);
    virtual KWUIProbe* ProbeRefresh(uint32_t ulProbe);
    virtual bool Refresh();
    virtual bool Restore();
    virtual bool Restore(KWGeoBoundingBox2D& box);
    virtual const KWGeoBoundingBox2D& GetOrigin() const { return mboxPosition; }
    virtual const KWGeoBoundingBox2D& GetPosition() { return mboxPosition; }
    virtual bool SetPosition(const KWGeoBoundingBox2D& box);
    virtual bool SetPosition(const KWGeoPoint2D& point);
    virtual bool AddWidget(KWWidget* pWidget);
    virtual bool DeleteWidget(KWWidget* pWidget);
    virtual bool ExcludeWidget(KWWidget* pWidget);
    virtual bool IncludeWidget(KWWidget* pWidget);
    virtual bool Destroy();
    virtual int32_t GetWidgetIndex(KWWidget* pWidget);
    virtual KWWidget* SetWidgetToIndex(int32_t slIndex, KWWidget* pWidget);
    virtual bool IsExcluded(KWWidget* pWidget);
    virtual bool IsEnabled() const { return mbEnabled; }
    virtual bool SetEnable(bool bEnable);
    virtual bool HasTooltip() const { return mbHasTooltip; }

    bool GetWidgetsByName(const std::wstring& strPrefix, std::list<KWWidget*>& listWidgets);
    bool GetWidgetsByName(const std::list<std::wstring>& listPrefixes, std::list<KWWidget*>& listWidgets);

    bool HoldsWidget(const KWWidget* pWidget) const;
    const std::vector<KWWidget*>& GetWidgets() const { return mvectorWidgets; }
    const std::wstring& GetName() const { return mstrName; }
    uint32_t GetSurface() const { return mulSurface; }
    bool IsAcceptingInput() const { return mbAcceptInput; }
    void SetAcceptingInput(bool bAccept) { mbAcceptInput = bAccept; }
    // The interface whose stack holds the window; it forgets the widgets
    // that the window lets go of.
    KWUI* GetInterface() const { return mpInterface; }
    void SetInterface(KWUI* pInterface) { mpInterface = pInterface; }

    // Settings for the window's owner (no operation here sets them).
    bool mbHasTooltip = false;
    std::wstring mstrTooltip;

protected:
    void Forget(KWWidget* pWidget);

    std::vector<KWWidget*> mvectorWidgets;
    std::wstring mstrName;
    uint32_t mulFlags = 0;
    std::list<KWWidget*> mlistExcluded;
    bool mbEnabled = true;
    bool mbAcceptInput = true;
    KWGeoBoundingBox2D mboxPosition;
    KWDrawManager* mpDrawManager = nullptr;
    uint32_t mulSurface = 0xFFFFFFFFu;
    bool mbAttached = false;
    KWUIEvent mEvent;
    KWUI* mpInterface = nullptr;
};
