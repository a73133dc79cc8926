/*
 * Turns raw key and button states into edges, double presses, clicks and auto-repeat pulses, and
 * draws the animated cursor. Both devices compare the new state with the one kept from the step
 * before, so they store the new one only after the comparison. Key timing runs in milliseconds,
 * while click windows count input steps and cursor frames count refreshes.
 */
#include "KWUIInput.h"

#include <SDL.h>

#include "KWCursor.h"
#include "KWDrawManager.h"

KWUIKeyboard::KWUIKeyboard(uint32_t ulDoublePressDelay) : mulDoublePressDelay(ulDoublePressDelay) {}

bool KWUIKeyboard::Refresh(const KWInputKeyboardState& keyboard)
{
    return Refresh(keyboard, SDL_GetTicks());
}

bool KWUIKeyboard::Refresh(const KWInputKeyboardState& keyboard, uint32_t ulNow)
{
    // Keys already down are only noted; otherwise a key held at start-up would count as a press.
    if (!mbInitialised)
    {
        for (uint32_t ul = 0; ul < kNumberOfKeys; ++ul)
            mubPreviousKeys[ul] = keyboard.ubKeys[ul];
        mbInitialised = true;
        return false;
    }
    // HasKeyChanged compares with this copy, so it must be taken before any state changes below.
    for (uint32_t ul = 0; ul < kNumberOfKeys; ++ul)
        mulPreviousKeyStates[ul] = mulKeyStates[ul];
    mbChanged = false;
    for (uint32_t ul = 0; ul < kNumberOfKeys; ++ul)
    {
        const bool bDown = keyboard.ubKeys[ul] != 0;
        const bool bWasDown = mubPreviousKeys[ul] != 0;
        if (bDown && !bWasDown)
        {
            mbChanged = true;
            // The state stays kKeyPressed while the key is held; HasKeyChanged is what tells the
            // first step apart.
            mulKeyStates[ul] = kKeyPressed;
            mulPressTimes[ul] = ulNow;
            mulRepeatStates[ul] = kRepeatIdle;
            continue;
        }
        if (!bDown && bWasDown)
        {
            mbChanged = true;
            // A key already down at the first refresh never got kKeyPressed, so letting it go
            // reports no release state.
            if (mulKeyStates[ul] == kKeyPressed)
            {
                // A double press leaves mulReleaseTimes alone, so the delay runs from the last
                // plain release. With a delay of 500 and a plain release at 1000, releases at 1300
                // and 1400 are both double presses, and one at 1600 is plain again. The unsigned
                // difference also holds across a wrap of the tick count.
                if (ulNow - mulReleaseTimes[ul] > mulDoublePressDelay)
                {
                    mulKeyStates[ul] = kKeyReleased;
                    mulReleaseTimes[ul] = ulNow;
                }
                else
                    mulKeyStates[ul] = kKeyDoublePressed;
            }
            continue;
        }
        if (bDown)
        {
            // Each pulse lasts one refresh and moves mulPressTimes to its own time, from which the
            // next delay is measured. A key pressed at 1000 and refreshed every 16 ms pulses at
            // 1416, then at 1480, because 1464 is only 48 ms after the first pulse.
            switch (mulRepeatStates[ul])
            {
            case kRepeatIdle: mulRepeatStates[ul] = kRepeatHeld; break;
            case kRepeatHeld:
                if (ulNow - mulPressTimes[ul] > kFirstRepeatDelay)
                {
                    mulRepeatStates[ul] = kRepeatPulse;
                    mulPressTimes[ul] = ulNow;
                }
                break;
            case kRepeatPulse: mulRepeatStates[ul] = kRepeatWaiting; break;
            default:
                if (ulNow - mulPressTimes[ul] > kRepeatDelay)
                {
                    mulRepeatStates[ul] = kRepeatPulse;
                    mulPressTimes[ul] = ulNow;
                }
                break;
            }
        }
        else
            mulRepeatStates[ul] = kRepeatIdle;
        // A release lasts one step.
        if (mulKeyStates[ul] == kKeyReleased || mulKeyStates[ul] == kKeyDoublePressed)
        {
            mulKeyStates[ul] = kKeyNone;
            mbChanged = true;
        }
    }
    for (uint32_t ul = 0; ul < kNumberOfKeys; ++ul)
        mubPreviousKeys[ul] = keyboard.ubKeys[ul];
    return true;
}

void KWUIKeyboard::Reset()
{
    // Held keys keep their states and raw bytes, so a reset does not make them look newly pressed.
    mbChanged = true;
    for (uint32_t ul = 0; ul < kNumberOfKeys; ++ul)
    {
        mulReleaseTimes[ul] = 0;
        mulPressTimes[ul] = 0;
    }
}

bool KWUIMouse::Create(const KWGeoPoint2D& position, const KWGeoVector2D& hotSpot)
{
    mpointPosition = position;
    mvectorHotSpot = hotSpot;
    return true;
}

bool KWUIMouse::AttachToDisplay(uint32_t ulSurface)
{
    mpDrawManager = KWDrawManager::mpDrawManager;
    mulSurface = ulSurface;
    if (mpDrawManager == nullptr)
        return false;
    // The pointer is kept within the size of surface 0, whichever surface it is drawn on.
    mboxClipping = KWGeoBoundingBox2D(0.0f, 0.0f, mpDrawManager->GetWidth(0), mpDrawManager->GetHeight(0));
    return true;
}

bool KWUIMouse::InputLoop(const KWInputMouseState& mouse, uint32_t ulLongWindow)
{
    int slX = 0;
    int slY = 0;
    // The position comes from SDL; the record passed in supplies only the buttons.
    SDL_GetMouseState(&slX, &slY);
    mpointPosition = KWGeoPoint2D(static_cast<float>(slX), static_cast<float>(slY));
    CalculatePosition();

    mulClicks = 0;
    // Counted down before the buttons are tested: a window of 15 reaches 0 fifteen steps later, so
    // the second release must come within 14 steps, or within 149 when the window is ten times
    // longer.
    for (uint16_t* puwCount : {&muwLeftCount, &muwRightCount, &muwMiddleCount})
    {
        if (*puwCount != 0)
            --*puwCount;
    }
    const uint16_t uwFactor = ulLongWindow != 0 ? 10 : 1;
    // A click is reported on release, not on press. A second left click closes the window, so a
    // quick third one is a plain click again.
    if (mPreviousMouse.bLeft && !mouse.bLeft)
    {
        if (muwLeftCount != 0)
        {
            mulClicks |= kLeftSecondClick;
            muwLeftCount = 0;
        }
        else
        {
            mulClicks |= kLeftClick;
            muwLeftCount = static_cast<uint16_t>(muwLeftDefault * uwFactor);
        }
    }
    if (mouse.bLeft)
        mulClicks |= kLeftDown;
    if (mPreviousMouse.bRight && !mouse.bRight)
    {
        // Unlike the left button, the window keeps running after a second
        // click, so a third click in it is a second click again.
        if (muwRightCount == 0)
        {
            mulClicks |= kRightClick;
            muwRightCount = static_cast<uint16_t>(muwRightDefault * uwFactor);
        }
        else
            mulClicks |= kRightSecondClick;
    }
    if (mouse.bRight)
        mulClicks |= kRightDown;
    if (mPreviousMouse.bMiddle && !mouse.bMiddle)
    {
        if (muwMiddleCount == 0)
        {
            mulClicks |= kMiddleClick;
            // The middle button ignores uwFactor, so its window stays at 15 steps.
            muwMiddleCount = muwMiddleDefault;
        }
        else
            mulClicks |= kMiddleSecondClick;
    }
    // Set only in the step of the press, unlike the left and right down bits, which last as long
    // as the button.
    if (mouse.bMiddle && !mPreviousMouse.bMiddle)
        mulClicks |= kMiddlePressed;
    mPreviousMouse = mouse;
    return true;
}

bool KWUIMouse::CalculatePosition()
{
    KWClampToBox(mpointPosition, mboxClipping);
    return true;
}

void KWUIMouse::Reset()
{
    mulClicks = 0;
    // Closing the windows makes the next click a plain one, even right after an earlier click.
    muwLeftCount = 0;
    muwRightCount = 0;
    muwMiddleCount = 0;
    mPreviousMouse = KWInputMouseState();
    if (mpDrawManager != nullptr)
        mboxClipping = KWGeoBoundingBox2D(0.0f, 0.0f, mpDrawManager->GetWidth(0), mpDrawManager->GetHeight(0));
}

bool KWUIMouse::AddCursor(uint32_t ulKind, const KWList<uint32_t>& listFrames, const KWList<uint32_t>* pLengths, uint32_t ulLength, uint16_t uwShadowKey,
                          uint16_t uwShadowLevel)
{
    KWUIMouseCursor cursor;
    cursor.mulKind = ulKind;
    cursor.muwShadowKey = uwShadowKey;
    cursor.muwShadowLevel = uwShadowLevel;
    // Frames and lengths are filled in step, so one index serves both in CalculateFrame. Three
    // frames with the lengths 5 and 8 get 5, 8 and 1.
    for (int32_t sl = 0; sl < listFrames.Size(); ++sl)
    {
        cursor.marrayFrames.InsertLast(listFrames.Get(sl));
        // A frame without a length of its own stays one refresh.
        uint32_t ulFrameLength = ulLength;
        if (pLengths != nullptr)
            ulFrameLength = sl < pLengths->Size() ? pLengths->Get(sl) : 1;
        cursor.marrayFrameLengths.InsertLast(ulFrameLength);
    }
    marrayCursors.InsertLast(cursor);
    return true;
}

bool KWUIMouse::AddNormalCursor(KWList<uint32_t> listFrames, KWList<uint32_t> listLengths)
{
    return AddCursor(1, listFrames, &listLengths, 0, 0, 0);
}

bool KWUIMouse::AddNormalCursor(KWList<uint32_t> listFrames, uint32_t ulLength)
{
    return AddCursor(1, listFrames, nullptr, ulLength, 0, 0);
}

bool KWUIMouse::AddShadowCursor(KWList<uint32_t> listFrames, KWList<uint32_t> listLengths, uint16_t uwShadowKey, uint16_t uwShadowLevel)
{
    return AddCursor(2, listFrames, &listLengths, 0, uwShadowKey, uwShadowLevel);
}

bool KWUIMouse::AddShadowCursor(KWList<uint32_t> listFrames, uint32_t ulLength, uint16_t uwShadowKey, uint16_t uwShadowLevel)
{
    return AddCursor(2, listFrames, nullptr, ulLength, uwShadowKey, uwShadowLevel);
}

bool KWUIMouse::Refresh()
{
    // Returning here also skips CalculateFrame, so the animation stands still while there is no
    // draw manager or cursor.
    if (mpDrawManager == nullptr || muwCurrentCursor >= marrayCursors.GetSize())
        return true;
    const KWUIMouseCursor& cursor = marrayCursors.Get(muwCurrentCursor);
    if (muwCurrentFrame >= cursor.marrayFrames.GetSize())
        return true;
    const uint32_t ulFrame = cursor.marrayFrames.Get(muwCurrentFrame);
    // Frame values 0 and 1 and surfaces that cannot be found are not drawn, but their time still
    // passes.
    if (ulFrame > 1 && mpDrawManager->FindSurface(ulFrame) != nullptr)
    {
        KWGeoBoundingBox2D frameBox;
        KWGeoBoundingBox2D screenBox;
        // Taking off the hot spot puts that point of the frame, rather than its corner, on the
        // pointer position.
        if (KWPlaceOnSurface(*mpDrawManager, mulSurface, mpDrawManager->GetWidth(ulFrame), mpDrawManager->GetHeight(ulFrame), mpointPosition - mvectorHotSpot,
                             frameBox, screenBox))
        {
            if ((cursor.mulKind & 15u) == 1)
                mpDrawManager->Blit(ulFrame, &frameBox, mulSurface, &screenBox, 1);
            else if ((cursor.mulKind & 15u) == 2)
                mpDrawManager->BlitAlphaKeying(ulFrame, &frameBox, mulSurface, &screenBox, cursor.muwShadowKey, cursor.muwShadowLevel, 1);
        }
    }
    return CalculateFrame();
}

bool KWUIMouse::CalculateFrame()
{
    if (muwCurrentCursor >= marrayCursors.GetSize())
        return true;
    const KWUIMouseCursor& cursor = marrayCursors.Get(muwCurrentCursor);
    if (cursor.marrayFrames.GetSize() == 0)
        return true;
    ++muwFrameTicks;
    // The tick is raised before this test, so a length of 5 keeps a frame for five refreshes and a
    // length of 0 acts like 1.
    if (muwCurrentFrame >= cursor.marrayFrameLengths.GetSize() || muwFrameTicks >= cursor.marrayFrameLengths.Get(muwCurrentFrame))
    {
        muwFrameTicks = 0;
        ++muwCurrentFrame;
        if (muwCurrentFrame >= cursor.marrayFrames.GetSize())
            muwCurrentFrame = 0;
    }
    return true;
}
