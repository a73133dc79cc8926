// Widget renderers: each drawn widget owns one and asks it to draw a state
// id (an index into the widget's picture collection, 255 nothing). The
// renderer also tells, without drawing, whether a redraw would change
// anything, and tests mouse hits against the picture's opaque pixels.
#pragma once

#include <cstdint>
#include <string>

#include "KWGeoBoundingBox2D.h"
#include "KWGeoPoint2D.h"
#include "KWGeoVector2D.h"
#include "KWResourceWidgetID.h"

class KWDrawManager;
class KWFont;

// What the renderers ask of the resource manager, under its own operation
// names. The resource manager installs itself; until then every request
// fails, as for a store without pictures. Tests install a fake.
class KWWidgetResources
{
public:
    virtual ~KWWidgetResources() = default;
    virtual bool GetSurfaceForResource(int32_t slId, uint32_t ulIndex, uint32_t& ulSurface) = 0;
    // The largest width and height among the collection's pictures.
    virtual bool GetDimension(int32_t slId, KWGeoVector2D& size) = 0;
    virtual void DismissResource(int32_t slId) = 0;
    virtual bool AddReference(int32_t slId) = 0;

    static KWWidgetResources* mpInstance;
    static KWWidgetResources& Get();
};

constexpr uint32_t kRenderedUnknown = 0xFFFFFFFFu;  // cannot be compared

class KWUIRenderer
{
public:
    KWUIRenderer();
    virtual ~KWUIRenderer() {}
    virtual bool AttachHardware(uint32_t ulSurface);
    virtual bool SetPosition(const KWGeoBoundingBox2D& box);
    virtual bool SetPosition(const KWGeoPoint2D& point);

    const KWGeoBoundingBox2D& GetPosition() const { return mboxPosition; }
    bool SetResource(int32_t slResource);
    bool DismissResource();
    uint32_t GetWillBeRendered(KWResourceWidgetID id);
    bool Render(KWResourceWidgetID id);
    uint32_t GetLastRendered() const { return mulRendered[mulProbe & 1]; }
    bool IsRealPoint(const KWGeoPoint2D& point) const;
    int32_t GetResource() const { return mslResource; }

    KWGeoBoundingBox2D mboxPosition;  // empty until placed
    KWDrawManager* mpDraw = nullptr;
    uint32_t mulSurface = 0;
    uint32_t mulFlags = 0;
    std::wstring mstrText;
    int32_t mslResource = -1;
    KWResourceWidgetID mLastID = static_cast<KWResourceWidgetID>(0);
    uint32_t mulRendered[2] = {0, 0};
    uint32_t mulProbe = 0;

protected:
    // Looked up at every call: the store may come and go while widgets live.
    KWWidgetResources& Resources() const { return KWWidgetResources::Get(); }
    // The box grows by the collection's size; false (reported) when unknown.
    bool AddDimension();
    uint32_t& CurrentSlot() { return mulRendered[mulProbe & 1]; }
    // The picture of a state, or false with the renderers' report.
    bool GetPicture(KWResourceWidgetID id, uint32_t& ulSurface);
    // The first steps of the picture renderers: id 255 (or no resource when
    // one is needed) records 0 and answers false; a picture is recorded in
    // the current slot.
    bool TakePicture(KWResourceWidgetID id, bool bNeedsResource, uint32_t& ulSurface);
};

class KWUIRendererBitmap : public KWUIRenderer
{
public:
    bool Render(KWResourceWidgetID id);
};

class KWUIRendererShadow : public KWUIRenderer
{
public:
    bool Render(KWResourceWidgetID id);
    uint32_t GetWillBeRendered(KWResourceWidgetID id);

    uint16_t muwKeyColor = 31;  // pure blue in both formats
    uint16_t muwShadowLevel = 50;
};

class KWUIRendererAlphaConstant : public KWUIRenderer
{
public:
    KWUIRendererAlphaConstant();
    ~KWUIRendererAlphaConstant() override;

    bool Render(KWResourceWidgetID id);
    bool SetResource(int32_t slResource);
    bool IsRealPoint(const KWGeoPoint2D& point) const;
    void SetSlidingAlphaLevel(uint16_t uwLevel, bool bUp, int16_t swStart, int16_t swDelay);
    uint16_t IncrementSliding();
    void ClearMixing() { mbMixing = false; }

    uint16_t muwAlphaLevel = 100;
    uint32_t mulMixSurface = 0xFFFFFFFFu;
    bool mbSlideUp = false;
    bool mbSlideDone = true;
    int16_t mswSlideLevel = 0;
    int16_t mswSlideDelay = 0;
    uint16_t muwMixLevel = 0;
    bool mbMixing = false;
    int32_t mslPreviousResource = 0;
};

class KWUIRendererText : public KWUIRendererShadow
{
public:
    bool SetFont(KWFont* pFont0, KWFont* pFont1, KWFont* pFont2, KWFont* pFont3);
    bool Render(KWResourceWidgetID id);
    uint16_t Render(const KWFont* pFont, bool bSilent);
    uint32_t GetWillBeRendered(KWResourceWidgetID id);
    uint32_t GetNeededHeight();
    const std::wstring& GetUnrenderedText() const { return mstrUnrendered; }

    KWFont* mpFont1 = nullptr;
    KWFont* mpFont0 = nullptr;
    KWFont* mpFont2 = nullptr;
    KWFont* mpFont3 = nullptr;
    uint32_t mulAlignment = 2;
    uint16_t muwLineOverlap = 0;
    std::wstring mstrUnrendered;
    bool mbAlwaysRedraw = false;
};
