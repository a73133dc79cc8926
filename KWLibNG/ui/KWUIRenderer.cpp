/*
 * Draws widget pictures and texts onto a surface and keeps the box each widget occupies. A
 * renderer has a resource number, and the widget's id selects a picture inside that resource,
 * which KWWidgetResources turns into a surface number. Each drawing of a picture notes in the
 * current slot what was put on screen, so that GetWillBeRendered can be compared with it: 0 stands
 * for nothing, kRenderedUnknown for a result that cannot be compared. AttachHardware has to run
 * before pictures can appear, and the box is sized from the resource when it has no width.
 */
#include "KWUIRenderer.h"

#include <algorithm>

#include "KWDrawManager.h"
#include "KWError.h"
#include "KWFont.h"
#include "KWSimpleTextRenderer.h"

// While this is null, Get hands out a store in which each query fails, so its callers need no null
// test.
KWWidgetResources* KWWidgetResources::mpInstance = nullptr;

namespace
{
// The store before the resource manager exists: no collection at all.
class NoWidgetResources : public KWWidgetResources
{
public:
    bool GetSurfaceForResource(int32_t, uint32_t, uint32_t& ulSurface) override
    {
        // Callers may use the number after a failure, so it is set to 0, which they treat as no
        // picture.
        ulSurface = 0;
        return false;
    }
    bool GetDimension(int32_t, KWGeoVector2D&) override { return false; }
    void DismissResource(int32_t) override {}
    bool AddReference(int32_t) override { return false; }
};
}  // namespace

KWWidgetResources& KWWidgetResources::Get()
{
    static NoWidgetResources none;
    return mpInstance != nullptr ? *mpInstance : none;
}

// ---- KWUIRenderer ----

KWUIRenderer::KWUIRenderer() {}

bool KWUIRenderer::AttachHardware(uint32_t ulSurface)
{
    // Takes the draw manager that exists at this moment. Attached too early, mpDraw stays null and
    // the pictures are not drawn.
    mpDraw = KWDrawManager::mpDrawManager;
    mulSurface = ulSurface;
    return true;
}

// Keeps the top left corner and takes the size from the resource: a corner at 10, 20 with a 64 by
// 32 picture gives a box to 74, 52. On failure the box is unchanged.
bool KWUIRenderer::AddDimension()
{
    KWGeoVector2D size;
    if (!Resources().GetDimension(mslResource, size))
    {
        KWError(false, __FILE__, __LINE__, "Unable to retrieve the size of a resource");
        return false;
    }
    const KWGeoPoint2D& corner = mboxPosition.GetTopLeft();
    mboxPosition = KWGeoBoundingBox2D(corner.x, corner.y, corner.x + size.x, corner.y + size.y);
    return true;
}

bool KWUIRenderer::SetPosition(const KWGeoBoundingBox2D& box)
{
    mboxPosition = box;
    // A width of 0 asks for the size of the resource; any other width is kept as given.
    if (mboxPosition.IsSomewhere() && mboxPosition.GetWidth() == 0.0f && mslResource != -1)
        return AddDimension();
    return true;
}

bool KWUIRenderer::SetPosition(const KWGeoPoint2D& point)
{
    // Size and placement are read before the box is replaced. A placed box keeps its size and just
    // moves; an unplaced one, or one without width, is sized from the resource.
    const bool bPlaced = mboxPosition.IsSomewhere();
    const float fWidth = bPlaced ? mboxPosition.GetWidth() : 0.0f;
    const float fHeight = bPlaced ? mboxPosition.GetHeight() : 0.0f;
    mboxPosition = KWGeoBoundingBox2D(point.x, point.y, point.x + fWidth, point.y + fHeight);
    if ((!bPlaced || fWidth == 0.0f) && mslResource != -1)
        return AddDimension();
    return true;
}

bool KWUIRenderer::SetResource(int32_t slResource)
{
    // The number is stored even when the result is false, so a renderer that has no position yet
    // gets its size from the later SetPosition.
    mslResource = slResource;
    if (!mboxPosition.IsSomewhere())
        return false;
    if (slResource == -1)
        return true;
    KWGeoVector2D size;
    if (!Resources().GetDimension(slResource, size))
    {
        KWError(false, __FILE__, __LINE__, "Unable to retrieve the size of a resource");
        return false;
    }
    // Widths alone are compared: a picture of equal width but another height leaves the box as it
    // is.
    if (mboxPosition.GetWidth() == 0.0f || mboxPosition.GetWidth() != size.x)
    {
        const KWGeoPoint2D& corner = mboxPosition.GetTopLeft();
        mboxPosition = KWGeoBoundingBox2D(corner.x, corner.y, corner.x + size.x, corner.y + size.y);
    }
    return true;
}

bool KWUIRenderer::DismissResource()
{
    Resources().DismissResource(mslResource);
    return true;
}

// Tells which surface Render would use, without drawing: 0 if the id has no picture, unknown if
// there is no resource. The id is tested before the cast, which would turn a negative one into a
// huge index.
uint32_t KWUIRenderer::GetWillBeRendered(KWResourceWidgetID id)
{
    if (mslResource == -1)
        return kRenderedUnknown;
    uint32_t ulSurface = 0;
    if (id < 0 || !Resources().GetSurfaceForResource(mslResource, static_cast<uint32_t>(id), ulSurface))
        return 0;
    return ulSurface;
}

// The base class draws nothing; derived classes supply the drawing.
bool KWUIRenderer::Render(KWResourceWidgetID)
{
    return false;
}

// Success does not promise a picture: the surface number can still be 0, which the callers test
// before drawing.
bool KWUIRenderer::GetPicture(KWResourceWidgetID id, uint32_t& ulSurface)
{
    ulSurface = 0;
    if (id < 0 || !Resources().GetSurfaceForResource(mslResource, static_cast<uint32_t>(id), ulSurface))
    {
        KWError(false, __FILE__, __LINE__, "Unable to retrieve a resource for the bitmap renderer");
        return false;
    }
    return true;
}

// Tells whether a point, relative to the picture's corner, hits a visible pixel, so that
// transparent parts of a widget do not react. The comparisons are written negated so that a NaN
// coordinate fails as well.
bool KWUIRenderer::IsRealPoint(const KWGeoPoint2D& point) const
{
    KWDrawManager* pDraw = mpDraw != nullptr ? mpDraw : KWDrawManager::mpDrawManager;
    if (pDraw == nullptr)
        return false;
    uint32_t ulSurface = 0;
    // The picture last drawn is tried first, then 1, 2 and 3, so a widget that has not been drawn
    // yet can still be hit.
    const int32_t aslTries[] = {static_cast<int32_t>(mLastID), 1, 2, 3};
    bool bFound = false;
    for (int32_t slIndex : aslTries)
        if (slIndex >= 0 && Resources().GetSurfaceForResource(mslResource, static_cast<uint32_t>(slIndex), ulSurface) &&
            ulSurface != 0 && pDraw->FindSurface(ulSurface) != nullptr)
        {
            bFound = true;
            break;
        }
    if (!bFound)
        return false;
    // A point off the picture is no pixel of it (the box may be larger than
    // the picture, or the point outside the box).
    if (!(point.x >= 0.0f) || !(point.y >= 0.0f) || point.x >= pDraw->GetWidth(ulSurface) ||
        point.y >= pDraw->GetHeight(ulSurface))
        return false;
    SDL_Surface* pSurface = pDraw->GetSurface(ulSurface);
    const uint32_t x = static_cast<uint32_t>(point.x), y = static_cast<uint32_t>(point.y);
    if (pSurface == nullptr || x >= static_cast<uint32_t>(pSurface->w) || y >= static_cast<uint32_t>(pSurface->h))
        return false;
    // SDL allows access to the pixels of such a surface only between lock and unlock.
    if (SDL_MUSTLOCK(pSurface))
        SDL_LockSurface(pSurface);
    // The pitch counts bytes, so the row is added to a byte pointer before the cast to 16-bit
    // pixels. With pitch 128, x = 3 and y = 2 the pixel starts at byte 2 * 128 + 3 * 2 = 262.
    const uint16_t uwPixel =
        reinterpret_cast<const uint16_t*>(static_cast<const uint8_t*>(pSurface->pixels) + y * pSurface->pitch)[x];
    if (SDL_MUSTLOCK(pSurface))
        SDL_UnlockSurface(pSurface);
    // A pixel in the colour key is not drawn, so it does not count as part of the picture.
    return uwPixel != pDraw->GetColorKeyingForSurface(ulSurface);
}

// ---- KWUIRendererBitmap ----

bool KWUIRenderer::TakePicture(KWResourceWidgetID id, bool bNeedsResource, uint32_t& ulSurface)
{
    // The id is remembered before anything can fail, because IsRealPoint starts its search with
    // it.
    mLastID = id;
    ulSurface = 0;
    if (id == KWRWID_NONE || (bNeedsResource && mslResource == -1))
    {
        // Notes that nothing is on screen. When the lookup below fails instead, the slot keeps its
        // former value.
        CurrentSlot() = 0;
        return false;
    }
    if (!GetPicture(id, ulSurface))
        return false;
    CurrentSlot() = ulSurface;
    return true;
}

bool KWUIRendererBitmap::Render(KWResourceWidgetID id)
{
    uint32_t ulSurface = 0;
    if (!TakePicture(id, false, ulSurface))
        return false;
    // An empty picture or missing draw manager skips the blit but still counts as success.
    if (ulSurface != 0 && mpDraw != nullptr)
        mpDraw->Blit(ulSurface, nullptr, mulSurface, &mboxPosition, KWDF_COLORKEY);
    return true;
}

// ---- KWUIRendererShadow ----

bool KWUIRendererShadow::Render(KWResourceWidgetID id)
{
    uint32_t ulSurface = 0;
    // Unlike the plain bitmap, a missing resource is handled quietly here, without the error
    // GetPicture would report.
    if (!TakePicture(id, true, ulSurface))
        return false;
    if (ulSurface != 0 && mpDraw != nullptr)
        mpDraw->BlitAlphaKeying(ulSurface, nullptr, mulSurface, &mboxPosition, muwKeyColor, muwShadowLevel,
                                KWDF_COLORKEY);
    return true;
}

uint32_t KWUIRendererShadow::GetWillBeRendered(KWResourceWidgetID id)
{
    const uint32_t ulWould = KWUIRenderer::GetWillBeRendered(id);
    // Gives the surface number only if that surface was also the last one rendered; any other case
    // counts as unknown.
    return ulWould == GetLastRendered() ? ulWould : kRenderedUnknown;
}

// ---- KWUIRendererAlphaConstant ----

KWUIRendererAlphaConstant::KWUIRendererAlphaConstant()
{
    // Bit 0 allows a fade between two resources; it starts switched off.
    mulFlags = 0;
}

KWUIRendererAlphaConstant::~KWUIRendererAlphaConstant()
{
    // The mixing surface belongs to this object. The draw manager may already be gone at this
    // point, and then there is nothing left to ask.
    if (mulMixSurface != 0xFFFFFFFFu && KWDrawManager::mpDrawManager != nullptr)
        KWDrawManager::mpDrawManager->DeleteSurface(mulMixSurface);
}

// Starts a slide from swStart to uwLevel. The first swDelay drawings stay at the start level.
void KWUIRendererAlphaConstant::SetSlidingAlphaLevel(uint16_t uwLevel, bool bUp, int16_t swStart, int16_t swDelay)
{
    muwAlphaLevel = uwLevel;
    mbSlideUp = bUp;
    mswSlideLevel = swStart;
    mswSlideDelay = swDelay;
    mbSlideDone = false;
}

// Advances one step per call, and Render calls it once, so the speed follows the number of
// drawings. Upwards from 0 to 20 the levels are 9, 18, then 27 cut to 20; downwards from 100 to 80
// they are 93, 86, then 79 raised to 80. The clamp covers a start level outside 0 to 100.
uint16_t KWUIRendererAlphaConstant::IncrementSliding()
{
    if (mbSlideDone)
        return muwAlphaLevel;
    if (mswSlideDelay >= 1)
        --mswSlideDelay;
    else if (mbSlideUp)
    {
        mswSlideLevel = static_cast<int16_t>(mswSlideLevel + 9);
        if (mswSlideLevel >= static_cast<int16_t>(muwAlphaLevel))
        {
            mswSlideLevel = static_cast<int16_t>(muwAlphaLevel);
            mbSlideDone = true;
        }
    }
    else
    {
        mswSlideLevel = static_cast<int16_t>(mswSlideLevel - 7);
        if (mswSlideLevel <= static_cast<int16_t>(muwAlphaLevel))
        {
            mswSlideLevel = static_cast<int16_t>(muwAlphaLevel);
            mbSlideDone = true;
        }
    }
    return static_cast<uint16_t>(std::clamp<int16_t>(mswSlideLevel, 0, 100));
}

bool KWUIRendererAlphaConstant::SetResource(int32_t slResource)
{
    // A fade needs an old and a new picture, the flag, and a widget that is not fully transparent.
    // Mix level 100 stands for the old picture alone.
    if (slResource != 0 && slResource != mslResource && mslResource != 0 && mslResource != -1 &&
        (mulFlags & 1) != 0 && muwAlphaLevel != 0)
    {
        mslPreviousResource = mslResource;
        mbMixing = true;
        muwMixLevel = 100;
    }
    mslResource = slResource;
    Resources().AddReference(slResource);
    if (mboxPosition.GetWidth() == 0.0f && slResource != 0)
        return AddDimension();
    return true;
}

bool KWUIRendererAlphaConstant::IsRealPoint(const KWGeoPoint2D& point) const
{
    // Uses the target level, not the sliding one: a widget fading out to 0 stops reacting at once.
    return muwAlphaLevel != 0 && KWUIRenderer::IsRealPoint(point);
}

bool KWUIRendererAlphaConstant::Render(KWResourceWidgetID id)
{
    mLastID = id;
    const uint16_t uwLevel = IncrementSliding();
    if (mpDraw == nullptr)
        return false;
    // The mixing surface is created at the first need, in the size of picture 1 of the new
    // resource, and then reused.
    if (mslPreviousResource != 0 && (mulFlags & 1) != 0 && mulMixSurface == 0xFFFFFFFFu)
    {
        uint32_t ulFirst = 0;
        if (Resources().GetSurfaceForResource(mslResource, 1, ulFirst) && ulFirst != 0)
            mulMixSurface = mpDraw->CreateSurface(mpDraw->GetWidth(ulFirst), mpDraw->GetHeight(ulFirst), 0, false);
        if (mulMixSurface == 0xFFFFFFFFu)
        {
            KWError(false, __FILE__, __LINE__, "Unable to create a surface for mixing alpha widget");
            return false;
        }
    }
    uint32_t ulSource = 0;
    if (id < 0 || !Resources().GetSurfaceForResource(mslResource, static_cast<uint32_t>(id), ulSource))
    {
        KWError(false, __FILE__, __LINE__, "Failed to get resource id = %d", static_cast<int>(mslResource));
        return false;
    }
    if (mbMixing && mulMixSurface != 0xFFFFFFFFu)
    {
        uint32_t ulPrevious = 0;
        if (!Resources().GetSurfaceForResource(mslPreviousResource, static_cast<uint32_t>(id), ulPrevious))
        {
            KWError(false, __FILE__, __LINE__, "Failed to get resource id = %d", static_cast<int>(mslResource));
            return false;
        }
        // The old picture is copied without colour key, so it replaces whatever the mixing surface
        // held. The new one is blended over it: at mix level 70 it gets 30 percent.
        mpDraw->Blit(ulPrevious, nullptr, mulMixSurface, nullptr, 0);
        mpDraw->BlitAlphaConstant(ulSource, nullptr, mulMixSurface, nullptr, static_cast<uint16_t>(100 - muwMixLevel),
                                  KWDF_COLORKEY);
        ulSource = mulMixSurface;
        // This drawing already shows the new picture in full, so the next one can skip the mixing
        // surface.
        if (muwMixLevel == 0)
            mbMixing = false;
    }
    // From 100 upwards the picture is opaque and its surface can be remembered. Below that the
    // result also depends on what lies underneath, so the slot is marked unknown.
    if (uwLevel > 99)
    {
        mpDraw->Blit(ulSource, nullptr, mulSurface, &mboxPosition, KWDF_COLORKEY);
        CurrentSlot() = ulSource;
    }
    else
    {
        mpDraw->BlitAlphaConstant(ulSource, nullptr, mulSurface, &mboxPosition, uwLevel, KWDF_COLORKEY);
        CurrentSlot() = kRenderedUnknown;
    }
    return true;
}

// ---- KWUIRendererText ----

bool KWUIRendererText::SetFont(KWFont* pFont0, KWFont* pFont1, KWFont* pFont2, KWFont* pFont3)
{
    // One font for each of the ids 0 to 3. A null font means that the id shows no text.
    mpFont0 = pFont0;
    mpFont1 = pFont1;
    mpFont2 = pFont2;
    mpFont3 = pFont3;
    return true;
}

bool KWUIRendererText::Render(KWResourceWidgetID id)
{
    // Resource 0 stands for text without a background. A background that fails to draw does not
    // stop the text.
    if (mslResource != 0)
        KWUIRendererShadow::Render(id);
    mLastID = id;
    KWFont* pFont = mpFont1;
    if (id == 0)
        pFont = mpFont0;
    else if (id == 2)
        pFont = mpFont2;
    else if (id == 3)
        pFont = mpFont3;
    else if (id == KWRWID_NONE)
    {
        CurrentSlot() = 0;
        return false;
    }
    if (pFont == nullptr)
        CurrentSlot() = 0;
    else
        Render(pFont, false);
    return true;
}

// Returns the number of lines. A box with a width gets the text laid out inside it; without a
// width the corner is an anchor for a single line, and the result is 1. Text that found no room is
// kept in mstrUnrendered.
uint16_t KWUIRendererText::Render(const KWFont* pFont, bool bSilent)
{
    KWSimpleTextRenderer renderer;
    renderer.SetSilentMode(bSilent);
    if (mboxPosition.IsSomewhere() && mboxPosition.GetWidth() > 0.0f)
    {
        const uint16_t uwLines = renderer.Render(pFont, mstrText, mboxPosition, mulAlignment, muwLineOverlap, true);
        mstrUnrendered = renderer.GetUnrenderedText();
        return uwLines;
    }
    KWGeoPoint2D anchor = mboxPosition.GetTopLeft();
    const int32_t slWidth = pFont != nullptr ? pFont->GetWidth(mstrText) : 0;
    // The anchor is moved here and the line then drawn left-aligned. A text 81 wide moves 40 to
    // the left when centred and 81 when right-aligned; without any alignment flag it is drawn at
    // 0, 0.
    if ((mulAlignment & KWSimpleTextRenderer::kCentered) != 0)
        anchor.x -= static_cast<float>(slWidth / 2);
    else if ((mulAlignment & KWSimpleTextRenderer::kRight) != 0)
        anchor.x -= static_cast<float>(slWidth);
    else if ((mulAlignment & KWSimpleTextRenderer::kLeft) == 0)
        anchor = KWGeoPoint2D(0, 0);
    renderer.Render(pFont, mstrText, anchor, KWSimpleTextRenderer::kLeft);
    mstrUnrendered = renderer.GetUnrenderedText();
    return 1;
}

uint32_t KWUIRendererText::GetWillBeRendered(KWResourceWidgetID id)
{
    if (mbAlwaysRedraw)
        return kRenderedUnknown;
    const KWFont* apFonts[4] = {mpFont0, mpFont1, mpFont2, mpFont3};
    // The id is raised by one so that id 0 differs from the 0 that means nothing is drawn.
    if (id >= 0 && id <= 3)
        return apFonts[id] != nullptr ? static_cast<uint32_t>(id) + 1 : 0;
    return 0;
}

uint32_t KWUIRendererText::GetNeededHeight()
{
    if (mpFont1 == nullptr)
        return 0;
    // Lays the text out in silent mode to count its lines: 3 lines of height 16 need 48. This also
    // overwrites mstrUnrendered.
    return static_cast<uint32_t>(Render(mpFont1, true)) * mpFont1->GetHeight();
}
