/*
 * Runs one screen's stack of windows: hands them the input, joins the events they return into one
 * chain, and redraws into two alternating buffers. In a turn, InputLoop steps the devices and
 * times the tooltip from the chain, RefreshLoop draws, and Flip shows the result. AttachToDisplay
 * has to come before any drawing, as it fetches the draw manager. Two parallel vectors hold the
 * windows and their input flags, from back to front. Windows and the tooltip font are borrowed;
 * the mouse object is owned.
 */
#include "KWUI.h"

#include <algorithm>

#include "KWDrawManager.h"
#include "KWError.h"
#include "KWFont.h"
#include "KWSimpleTextRenderer.h"
#include "KWThreadedInput.h"

namespace
{
// Larger than any real index, so callers of IndexOf must test for it before indexing either
// vector.
constexpr size_t kNone = static_cast<size_t>(-1);
}

KWUI::KWUI() : mKeyboard(500), mRenderContext(0xFFFFFFFFu) {}

KWUI::~KWUI()
{
    delete mpMouse;
    for (KWFrameWnd* pWindow : mvectorWindows)
        pWindow->SetInterface(nullptr);
}

size_t KWUI::IndexOf(const KWFrameWnd* pWindow) const
{
    auto it = std::find(mvectorWindows.begin(), mvectorWindows.end(), pWindow);
    return it == mvectorWindows.end() ? kNone : static_cast<size_t>(it - mvectorWindows.begin());
}

bool KWUI::AttachToDisplay(uint32_t ulSurface)
{
    mpDrawManager = KWDrawManager::mpDrawManager;
    mulSurface = ulSurface;
    mbAttached = true;
    mRenderContext.SetSurface(ulSurface);
    for (KWFrameWnd* pWindow : mvectorWindows)
        pWindow->AttachToDisplay(ulSurface);
    if (mpMouse != nullptr)
        mpMouse->AttachToDisplay(ulSurface);
    return true;
}

KWFrameWnd* KWUI::FindWindowOfWidget(const KWWidget* pWidget) const
{
    for (KWFrameWnd* pWindow : mvectorWindows)
        if (pWindow->HoldsWidget(pWidget))
            return pWindow;
    return nullptr;
}

bool KWUI::AddWindow(KWFrameWnd* pWindow)
{
    if (pWindow == nullptr || IndexOf(pWindow) != kNone)
        return false;
    // One widget in two windows of the stack would have its one event record
    // linked twice into the chain of a step, which then loops.
    for (KWWidget* pWidget : pWindow->GetWidgets())
        if (FindWindowOfWidget(pWidget) != nullptr)
        {
            KWError(false, __FILE__, __LINE__, "Unable to add a window sharing a widget with a window of the interface");
            return false;
        }
    // Both vectors grow together, so that one index serves both. The new window lands at the front
    // and accepts input.
    mvectorWindows.push_back(pWindow);
    mvectorInputFlags.push_back(1);
    pWindow->SetInterface(this);
    pWindow->AttachToDisplay(mulSurface);
    return true;
}

bool KWUI::RemoveWindow(KWFrameWnd* pWindow)
{
    if (pWindow == nullptr)
    {
        // Works on a copy, because each nested call erases from mvectorWindows and would
        // invalidate the iteration.
        std::vector<KWFrameWnd*> windows(mvectorWindows);
        for (KWFrameWnd* p : windows)
            RemoveWindow(p);
        return true;
    }
    const size_t i = IndexOf(pWindow);
    if (i == kNone)
        return false;
    mvectorWindows.erase(mvectorWindows.begin() + static_cast<std::ptrdiff_t>(i));
    mvectorInputFlags.erase(mvectorInputFlags.begin() + static_cast<std::ptrdiff_t>(i));
    pWindow->SetInterface(nullptr);
    // Capture, edit field and hover may still name the window or its widgets; left in place, they
    // would draw the next InputLoop back to them. The window itself is not deleted.
    Forget(pWindow);
    for (KWWidget* pWidget : pWindow->GetWidgets())
        Forget(pWidget);
    return true;
}

void KWUI::Move(KWFrameWnd* pWindow, bool bFront)
{
    const size_t i = IndexOf(pWindow);
    if (i == kNone)
        return;
    const uint8_t ubFlag = mvectorInputFlags[i];
    mvectorWindows.erase(mvectorWindows.begin() + static_cast<std::ptrdiff_t>(i));
    mvectorInputFlags.erase(mvectorInputFlags.begin() + static_cast<std::ptrdiff_t>(i));
    // Taken after the erase, so the size is already one smaller. With windows A, B, C, moving A to
    // the front leaves B, C, gives 2 here and ends as B, C, A.
    const std::ptrdiff_t at = bFront ? static_cast<std::ptrdiff_t>(mvectorWindows.size()) : 0;
    mvectorWindows.insert(mvectorWindows.begin() + at, pWindow);
    mvectorInputFlags.insert(mvectorInputFlags.begin() + at, ubFlag);
}

bool KWUI::SetInputOnWindow(KWFrameWnd* pWindow, bool bAccept)
{
    const size_t i = IndexOf(pWindow);
    if (i == kNone)
        return false;
    // Only the window walk in InputLoop reads this flag; a capturing window or the edit field gets
    // input whatever it says.
    mvectorInputFlags[i] = bAccept ? 1 : 0;
    return true;
}

bool KWUI::SetEnableWindow(KWFrameWnd* pWindow, bool bEnable)
{
    // Null means every window, and the result is then true whatever the single calls return.
    if (pWindow != nullptr)
        return pWindow->SetEnable(bEnable);
    for (KWFrameWnd* p : mvectorWindows)
        p->SetEnable(bEnable);
    return true;
}

bool KWUI::SetFontForTooltip(KWFont* pFont)
{
    mpTooltipFont = pFont;
    if (pFont != nullptr)
        pFont->AttachToRenderContext(&mRenderContext, 0);
    return true;
}

void KWUI::Reset()
{
    mKeyboard.Reset();
    if (mpMouse != nullptr)
        mpMouse->Reset();
}

void KWUI::SetCapture(KWWidget* pWidget)
{
    // Setting one kind of capture empties the other, so InputLoop never finds two.
    mpCaptureWidget = pWidget;
    mpCaptureWindow = nullptr;
}

void KWUI::SetCapture(KWFrameWnd* pWindow)
{
    mpCaptureWindow = pWindow;
    mpCaptureWidget = nullptr;
}

void KWUI::ReleaseCapture()
{
    mpCaptureWidget = nullptr;
    mpCaptureWindow = nullptr;
}

// Compares addresses without touching the object, so it can be called while that object is being
// destroyed.
void KWUI::Forget(const void* pObject)
{
    if (pObject == nullptr)
        return;
    if (mpCaptureWidget == pObject || mpCaptureWindow == pObject)
    {
        mpCaptureWidget = nullptr;
        mpCaptureWindow = nullptr;
    }
    if (mpEditField == pObject)
        mpEditField = nullptr;
    if (mpHovered == pObject)
        HideTooltip();
}

void KWUI::HideTooltip()
{
    // mbTooltipDrawn is left alone, because the picture is still in the buffers; RefreshLoop
    // erases it as each buffer comes round again.
    mbTooltipShown = false;
    mpHovered = nullptr;
    mulHoverCount = 0;
}

KWUIEvent* KWUI::InputLoop(KWInputMouseState& mouse, KWInputKeyboardState& keyboard, bool bRefreshOnly)
{
    KWUIInput input;
    // Done even while input is disabled, so that a key pressed in the meantime is not reported as
    // new once input returns.
    mKeyboard.Refresh(keyboard, KWThreadedInput::mpTickSource());
    if (mpMouse == nullptr)
    {
        mpMouse = new KWUIMouse;
        mpMouse->Create(KWGeoPoint2D(0, 0), KWGeoVector2D(0, 0));
        mpMouse->AttachToDisplay(0);
        mbMouseNotDrawn = true;
    }
    // Leaves before the mouse step and UpdateTooltip, so clicks and the hover count stand still
    // while input is off.
    if (!mbInputEnabled)
        return nullptr;
    mpMouse->InputLoop(mouse, mulBackground);
    input.mpointPosition = mpMouse->GetPosition();
    input.muwClicks = static_cast<uint16_t>(mpMouse->GetClicks());
    input.mswWheel = mouse.swWheel;
    input.mpKeyboard = &mKeyboard;
    input.mpInterface = this;

    KWUIEvent* pHead = nullptr;
    // Keyboard and mouse have been stepped already; only the widgets get nothing. The chain stays
    // null, so UpdateTooltip ends the hover.
    if (bRefreshOnly)
    {
    }
    else if (mpCaptureWindow != nullptr)
        pHead = mpCaptureWindow->ProcessInput(input);
    else if (mpCaptureWidget != nullptr)
        pHead = mpCaptureWidget->ProcessInput(input);
    else
    {
        if (mpEditField != nullptr && !mpEditField->IsEnabled())
            mpEditField = nullptr;
        if (mpEditField != nullptr)
            pHead = mpEditField->ProcessInput(input);
        else
        {
            KWUIEvent* pEnd = nullptr;
            // Goes from back to front, so the front window's events come last in the chain, where
            // UpdateTooltip gives them precedence.
            for (size_t i = 0; i < mvectorWindows.size(); ++i)
            {
                if (mvectorInputFlags[i] != 1)
                    continue;
                KWUIEvent* lpEvent = mvectorWindows[i]->ProcessInput(input);
                if (lpEvent == nullptr)
                    continue;
                if (pHead == nullptr)
                    pHead = lpEvent;
                else
                {
                    // A record some window already hung after the chain's end would be linked twice.
                    if (pEnd->msgNext == lpEvent)
                        KWError(true, "KWUI", 542, "Assertion failed: lpLinkIterator->msgNext != lpEvent");
                    pEnd->msgNext = lpEvent;
                }
                KWUIEvent* lpLinkIterator = lpEvent;
                while (lpLinkIterator->msgNext != nullptr)
                {
                    // An event linked twice turns the chain into a loop.
                    if (lpLinkIterator->msgNext == lpEvent)
                        KWError(true, "KWUI", 542, "Assertion failed: lpLinkIterator->msgNext != lpEvent");
                    lpLinkIterator = lpLinkIterator->msgNext;
                }
                pEnd = lpLinkIterator;
            }
        }
    }
    UpdateTooltip(pHead);
    return pHead;
}

// Counts the input steps the same object stays hovered. The first step stores the object with
// count 0. With the default delay of 75 the count must reach 76, so the tooltip shows on the 77th
// step in a row.
void KWUI::UpdateTooltip(KWUIEvent* pChain)
{
    KWUIEvent* pT = nullptr;
    for (KWUIEvent* p = pChain; p != nullptr; p = p->msgNext)
        if (p->mulCode == KWUIMSG_FOCUS || p->mulCode == KWUIMSG_DISABLED_FOCUS || p->mulCode == KWUIMSG_WINDOW)
            pT = p;
    if (pT == nullptr || pT->mpSender == nullptr)
    {
        HideTooltip();
        return;
    }
    bool bCandidate = false;
    const std::wstring* pText = nullptr;
    bool bFilled = false;
    uint16_t uwColor = 0;
    if (pT->mulCode == KWUIMSG_WINDOW)
    {
        KWFrameWnd* pWindow = static_cast<KWFrameWnd*>(pT->mpSender);
        if (pWindow->HasTooltip())
        {
            bCandidate = true;
            pText = &pWindow->mstrTooltip;
        }
    }
    else
    {
        KWWidget* pWidget = static_cast<KWWidget*>(pT->mpSender);
        if (pWidget->mbHasTooltip)
        {
            bCandidate = true;
            pText = &pWidget->mstrTooltip;
            bFilled = pWidget->mbTooltipFilled;
            uwColor = pWidget->muwTooltipColor;
        }
    }
    if (!bCandidate)
    {
        // An object that loses its tooltip while it is on show keeps the displayed one until the
        // hover ends. In other cases the count starts over.
        if (!(mbTooltipShown && pT->mpSender == mpHovered))
            HideTooltip();
        return;
    }
    if (pT->mpSender == mpHovered)
    {
        ++mulHoverCount;
        if (mulHoverCount > mulTooltipDelay)
        {
            mbTooltipShown = true;
            mstrTooltip = *pText;
            mbTooltipFilled = bFilled;
            muwTooltipColor = uwColor;
        }
    }
    else
    {
        mpHovered = pT->mpSender;
        mulHoverCount = 0;
        mbTooltipShown = false;
    }
}

void KWUI::CopyBackground(const KWGeoBoundingBox2D* pBox)
{
    if (mpDrawManager == nullptr || mulBackground == 0)
        return;
    if (pBox == nullptr)
    {
        mpDrawManager->Blit(mulBackground, nullptr, mulSurface, nullptr, 0);
        return;
    }
    // Cut to the surfaces, so that a box reaching past the screen copies
    // what lies on it and is never stretched.
    const float fWidth = std::min<float>(mpDrawManager->GetWidth(mulBackground), mpDrawManager->GetWidth(mulSurface));
    const float fHeight = std::min<float>(mpDrawManager->GetHeight(mulBackground), mpDrawManager->GetHeight(mulSurface));
    KWGeoBoundingBox2D box = KWGeoBoundingBox2D(0, 0, fWidth, fHeight).Clip(*pBox);
    if (!box.IsSomewhere() || box.GetWidth() < 1.0f || box.GetHeight() < 1.0f)
        return;
    mpDrawManager->Blit(mulBackground, &box, mulSurface, &box, 0);
}

bool KWUI::RefreshLoop(uint32_t ulRefresh)
{
    // The slot of the buffer about to be drawn, equal to mulBufferCounter & 1 after the increment:
    // a counter of 4 gives 1, and 5 & 1 is 1 again, the slot DrawTooltip fills.
    const uint32_t p = (mulBufferCounter + 1) & 1;
    if (mulBackground != 0)
    {
        ++mulBufferCounter;
        // This buffer was last drawn two refreshes ago, so its old tooltip may sit elsewhere than
        // the current one. It is wiped before the probes run, since a later wipe would take
        // freshly drawn widgets with it.
        if (mbTooltipDrawn[p])
        {
            mbTooltipDrawn[p] = false;
            CopyBackground(&mboxTooltip[p]);
            for (KWFrameWnd* pWindow : mvectorWindows)
                pWindow->Restore(mboxTooltip[p]);
        }
        for (KWFrameWnd* pWindow : mvectorWindows)
            for (KWUIProbe* pProbe = pWindow->ProbeRefresh(ulRefresh); pProbe != nullptr; pProbe = pProbe->mpNext)
            {
                // Code 2 wipes the box, 1 redraws the widget and 3 does both. The wipe comes
                // first, or it would erase what the widget just drew.
                if (pProbe->mulCode == 2 || pProbe->mulCode == 3)
                    CopyBackground(&pProbe->mBox);
                if ((pProbe->mulCode == 1 || pProbe->mulCode == 3) && pProbe->mpWidget != nullptr)
                    pProbe->mpWidget->Refresh();
            }
    }
    else
    {
        for (KWFrameWnd* pWindow : mvectorWindows)
            pWindow->Refresh();
    }
    if (mbTooltipShown && mpTooltipFont != nullptr && !mstrTooltip.empty())
        DrawTooltip();
    if (mpMouse != nullptr && !mbMouseNotDrawn)
        mpMouse->Refresh();
    return true;
}

void KWUI::DrawTooltip()
{
    if (mpDrawManager == nullptr)
        return;
    const float H = static_cast<float>(mpTooltipFont->GetHeight());
    const KWGeoPoint2D mouse = mpMouse != nullptr ? mpMouse->GetPosition() : KWGeoPoint2D(0, 0);
    const KWGeoVector2D cursor = KWThreadedInput::GetSize();
    KWGeoPoint2D a(mouse.x + cursor.x, mouse.y + cursor.y - H);

    KWSimpleTextRenderer renderer;
    renderer.SetSilentMode(true);
    // This silent pass at the origin serves to measure the text; the box it needs decides the
    // placement before the second pass draws.
    renderer.Render(mpTooltipFont, mstrTooltip, KWGeoPoint2D(0, 0), KWSimpleTextRenderer::kLeft);
    const KWGeoBoundingBox2D& needed = renderer.GetNeededBox();
    KWGeoBoundingBox2D b(0, 0, needed.GetWidth(), needed.GetHeight());
    const float fScreenWidth = mpDrawManager->GetWidth(mulSurface);
    const float fScreenHeight = mpDrawManager->GetHeight(mulSurface);
    // Past the right edge, the tooltip goes left of the pointer if there is room. On a screen 800
    // wide, with the pointer at 700, a cursor 32 wide and text 150 wide, 732 + 150 exceeds 800, so
    // it starts at 700 - 150 = 550.
    if (a.x + b.GetWidth() > fScreenWidth)
    {
        if (mouse.x - b.GetWidth() > 0.0f)
            a = KWGeoPoint2D(mouse.x - b.GetWidth(), mouse.y + cursor.y - H);
        else
        {
            // With room on neither side, the box runs to the right edge and is three text lines
            // high. It is already in screen coordinates, so the offset becomes zero.
            b = KWGeoBoundingBox2D(a.x, a.y, fScreenWidth, a.y + 3.0f * H);
            a = KWGeoPoint2D(0, 0);
        }
    }
    KWGeoBoundingBox2D f = b + KWGeoVector2D(a.x, a.y);
    if (f.GetBottomRight().y > fScreenHeight)
        f -= KWGeoVector2D(0, f.GetBottomRight().y - fScreenHeight);
    if (mbTooltipFilled)
        mpDrawManager->Fill(mulSurface, &f, muwTooltipColor, 0);
    renderer.SetSilentMode(false);
    renderer.Render(mpTooltipFont, mstrTooltip, f, KWSimpleTextRenderer::kLeft, 0, true);
    if (mulBackground != 0)
    {
        const uint32_t p = mulBufferCounter & 1;
        mboxTooltip[p] = f;
        mbTooltipDrawn[p] = true;
    }
}

bool KWUI::Flip()
{
    KWThreadedInput* pInput = KWThreadedInput::mpInstance;
    if (pInput != nullptr)
    {
        pInput->PushMouseBackground();
        pInput->BlitMouseOverPushedBackground();
    }
    // The push before and the pop after must stay paired, so a failed flip does not return early.
    const bool bResult = mpDrawManager != nullptr && mpDrawManager->Flip();
    if (pInput != nullptr)
        pInput->PopMouseBackground(false);
    return bResult;
}

bool KWUI::Restore(KWGeoBoundingBox2D& box)
{
    // One pass for each buffer; after a single one the other buffer would still hold the old
    // contents. With a background, RefreshLoop raises the counter, so a counter of 6 gives the
    // refresh numbers 7 and 8.
    for (int i = 0; i < 2; ++i)
    {
        CopyBackground(&box);
        for (KWFrameWnd* pWindow : mvectorWindows)
            pWindow->Restore(box);
        RefreshLoop(mulBufferCounter + 1);
        Flip();
    }
    return true;
}

bool KWUI::Restore(uint32_t* pulRefresh)
{
    // Two refreshes follow, so that both buffers start from the whole background. The caller gets
    // the next free number: 10 draws 10 and 11 and returns 12. Only the first is flipped here;
    // null starts at 0 and returns nothing.
    const uint32_t n = pulRefresh != nullptr ? *pulRefresh : 0;
    for (KWFrameWnd* pWindow : mvectorWindows)
        pWindow->Restore();
    CopyBackground(nullptr);
    RefreshLoop(n);
    Flip();
    CopyBackground(nullptr);
    RefreshLoop(n + 1);
    if (pulRefresh != nullptr)
        *pulRefresh = n + 2;
    return true;
}
