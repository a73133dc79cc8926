// The interface of one screen: a stack of frame windows over a background
// surface, the interface keyboard and mouse, and a tooltip. Once per turn
// the game hands it the input records; it routes them and returns the
// widgets' event chain, and redraws what changed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "KWFrameWnd.h"
#include "KWRenderContext.h"
#include "KWUIInput.h"
#include "KWWidget.h"

class KWDrawManager;
class KWFont;

class KWUI
{
public:
    KWUI();
    virtual ~KWUI();
    KWUI(const KWUI&) = delete;
    KWUI& operator=(const KWUI&) = delete;
    virtual bool Flip();

    bool AttachToDisplay(uint32_t ulSurface);
    bool AddWindow(KWFrameWnd* pWindow);
    bool RemoveWindow(KWFrameWnd* pWindow);
    void MoveToFront(KWFrameWnd* pWindow) { Move(pWindow, true); }
    void MoveToBack(KWFrameWnd* pWindow) { Move(pWindow, false); }
    bool SetInputOnWindow(KWFrameWnd* pWindow, bool bAccept);
    bool SetEnableWindow(KWFrameWnd* pWindow, bool bEnable);
    bool SetFontForTooltip(KWFont* pFont);
    void Reset();
    KWUIEvent* InputLoop(KWInputMouseState& mouse, KWInputKeyboardState& keyboard, bool bRefreshOnly);
    bool RefreshLoop(uint32_t ulRefresh);
    bool Restore(KWGeoBoundingBox2D& box);
    bool Restore(uint32_t* pulRefresh);

    // One capture slot: a widget or a window that takes all input, before
    // the edit-mode field. Letting go clears it, whichever it holds.
    void SetCapture(KWWidget* pWidget);
    void SetCapture(KWFrameWnd* pWindow);
    void ReleaseCapture();
    KWWidget* GetCapturingWidget() const { return mpCaptureWidget; }
    KWFrameWnd* GetCapturingWindow() const { return mpCaptureWindow; }
    void SetEditModeField(KWWidget* pField) { mpEditField = pField; }
    KWWidget* GetEditModeField() const { return mpEditField; }

    // Clears every slot that names the object (a window or widget leaving
    // the stack), so that none dangles.
    void Forget(const void* pObject);
    KWFrameWnd* FindWindowOfWidget(const KWWidget* pWidget) const;

    const std::vector<KWFrameWnd*>& GetWindows() const { return mvectorWindows; }
    KWUIKeyboard& GetKeyboard() { return mKeyboard; }
    KWUIMouse* GetMouse() const { return mpMouse; }
    uint32_t GetSurface() const { return mulSurface; }
    const void* GetHoveredObject() const { return mpHovered; }
    uint32_t GetHoverCount() const { return mulHoverCount; }
    bool IsTooltipShown() const { return mbTooltipShown; }
    const std::wstring& GetTooltipText() const { return mstrTooltip; }
    // Where the tooltip was drawn in each buffer, and whether it must be erased.
    const KWGeoBoundingBox2D& GetTooltipBox(uint32_t ulBuffer) const { return mboxTooltip[ulBuffer & 1]; }
    bool IsTooltipDrawn(uint32_t ulBuffer) const { return mbTooltipDrawn[ulBuffer & 1]; }
    uint32_t GetBufferCounter() const { return mulBufferCounter; }
    KWNativeRenderContext& GetRenderContext() { return mRenderContext; }

    bool mbInputEnabled = true;
    uint32_t mulTooltipDelay = 75;
    uint32_t mulBackground = 0;  // the clean screen picture, 0 none

private:
    void Move(KWFrameWnd* pWindow, bool bFront);
    void HideTooltip();
    void UpdateTooltip(KWUIEvent* pChain);
    void DrawTooltip();
    void CopyBackground(const KWGeoBoundingBox2D* pBox);
    size_t IndexOf(const KWFrameWnd* pWindow) const;

    std::vector<KWFrameWnd*> mvectorWindows;
    std::vector<uint8_t> mvectorInputFlags;
    KWUIKeyboard mKeyboard;
    bool mbMouseNotDrawn = false;
    KWUIMouse* mpMouse = nullptr;
    KWDrawManager* mpDrawManager = nullptr;
    uint32_t mulSurface = 0;
    bool mbAttached = false;
    KWFont* mpTooltipFont = nullptr;
    const void* mpHovered = nullptr;
    uint32_t mulHoverCount = 0;
    bool mbTooltipShown = false;
    std::wstring mstrTooltip;
    bool mbTooltipFilled = false;
    uint16_t muwTooltipColor = 0;
    KWGeoBoundingBox2D mboxTooltip[2];
    bool mbTooltipDrawn[2] = {false, false};
    uint32_t mulBufferCounter = 0;
    KWNativeRenderContext mRenderContext;
    KWWidget* mpEditField = nullptr;
    KWWidget* mpCaptureWidget = nullptr;
    KWFrameWnd* mpCaptureWindow = nullptr;
};
