// The interface's view of the input: key edges with double press and
// auto-repeat, mouse clicks with double-click windows, and the record that
// every widget's input operation receives. Main thread only.
#pragma once

#include <cstdint>

#include "KWArray.h"
#include "KWGeoBoundingBox2D.h"
#include "KWGeoPoint2D.h"
#include "KWInput.h"
#include "KWList.h"

class KWDrawManager;
class KWUI;

class KWUIKeyboard
{
public:
    static constexpr uint32_t kNumberOfKeys = KWInputKeyboardState::kNumberOfKeys;
    enum : uint32_t
    {
        kKeyNone = 0,
        kKeyPressed = 1,
        kKeyReleased = 2,
        kKeyDoublePressed = 3,
    };
    enum : uint32_t
    {
        kRepeatIdle = 0,
        kRepeatHeld = 1,
        kRepeatPulse = 2,
        kRepeatWaiting = 3,
    };
    static constexpr uint32_t kFirstRepeatDelay = 400;
    static constexpr uint32_t kRepeatDelay = 50;

    explicit KWUIKeyboard(uint32_t ulDoublePressDelay);
    virtual ~KWUIKeyboard() {}

    // False on the first call, which only learns the keys already down.
    bool Refresh(const KWInputKeyboardState& keyboard);
    // The same at a given time in ms (SDL ticks in the game).
    bool Refresh(const KWInputKeyboardState& keyboard, uint32_t ulNow);
    uint32_t GetStateOfKey(uint16_t uwKey) const { return uwKey < kNumberOfKeys ? mulKeyStates[uwKey] : kKeyNone; }
    uint32_t GetRepeatStateOfKey(uint16_t uwKey) const { return uwKey < kNumberOfKeys ? mulRepeatStates[uwKey] : kRepeatIdle; }
    bool HasKeyChanged(uint16_t uwKey) const { return uwKey < kNumberOfKeys && mulKeyStates[uwKey] != mulPreviousKeyStates[uwKey]; }
    bool HasChanged() const { return mbChanged; }
    uint32_t GetDoublePressDelay() const { return mulDoublePressDelay; }
    void SetDoublePressDelay(uint32_t ulDelay) { mulDoublePressDelay = ulDelay; }
    void Reset();
    // The raw key bytes of the last refresh (one per key code, non-zero down).
    const uint8_t* GetRawKeys() const { return mubPreviousKeys; }

    // Read directly by the toolbox's key test.
    uint32_t mulRepeatStates[kNumberOfKeys] = {};

private:
    bool mbInitialised = false;
    bool mbChanged = false;
    uint32_t mulKeyStates[kNumberOfKeys] = {};
    uint32_t mulPreviousKeyStates[kNumberOfKeys] = {};
    uint32_t mulReleaseTimes[kNumberOfKeys] = {};
    uint32_t mulPressTimes[kNumberOfKeys] = {};
    uint32_t mulDoublePressDelay = 0;
    uint8_t mubPreviousKeys[kNumberOfKeys] = {};
};

struct KWUIMouseCursor
{
    uint32_t mulKind = 0;  // 1 normal, 2 with shadow (low four bits)
    uint16_t muwShadowKey = 0;
    uint16_t muwShadowLevel = 0;
    KWArray<uint32_t> marrayFrames;
    KWArray<uint32_t> marrayFrameLengths;  // refreshes per frame
};

class KWUIMouse
{
public:
    // Click bits of one input step.
    enum : uint32_t
    {
        kLeftClick = 0x1,
        kRightClick = 0x2,
        kMiddleClick = 0x4,
        kLeftSecondClick = 0x8,
        kRightSecondClick = 0x10,
        kMiddleSecondClick = 0x20,
        kLeftDown = 0x40,
        kRightDown = 0x80,
        kMiddlePressed = 0x100,
    };
    static constexpr uint16_t kDefaultWindow = 15;

    KWUIMouse() {}
    virtual ~KWUIMouse() {}

    bool Create(const KWGeoPoint2D& position, const KWGeoVector2D& hotSpot);
    bool AttachToDisplay(uint32_t ulSurface);
    // One input step; a non-zero ulLongWindow makes the left and right
    // double-click windows ten times longer.
    bool InputLoop(const KWInputMouseState& mouse, uint32_t ulLongWindow);
    bool CalculatePosition();
    void Reset();
    bool AddNormalCursor(KWList<uint32_t> listFrames, KWList<uint32_t> listLengths);
    bool AddNormalCursor(KWList<uint32_t> listFrames, uint32_t ulLength);
    bool AddShadowCursor(KWList<uint32_t> listFrames, KWList<uint32_t> listLengths, uint16_t uwShadowKey, uint16_t uwShadowLevel);
    bool AddShadowCursor(KWList<uint32_t> listFrames, uint32_t ulLength, uint16_t uwShadowKey, uint16_t uwShadowLevel);
    bool Refresh();
    bool CalculateFrame();

    const KWGeoPoint2D& GetPosition() const { return mpointPosition; }
    uint32_t GetClicks() const { return mulClicks; }
    uint16_t GetCurrentFrame() const { return muwCurrentFrame; }
    KWGeoBoundingBox2D mboxClipping;

private:
    bool AddCursor(uint32_t ulKind, const KWList<uint32_t>& listFrames, const KWList<uint32_t>* pLengths, uint32_t ulLength, uint16_t uwShadowKey,
                   uint16_t uwShadowLevel);

    uint16_t muwCurrentCursor = 0;
    uint16_t muwCurrentFrame = 0;
    uint16_t muwFrameTicks = 0;
    KWArray<KWUIMouseCursor> marrayCursors;
    KWGeoPoint2D mpointPosition;
    KWGeoVector2D mvectorHotSpot;
    uint32_t mulClicks = 0;
    KWDrawManager* mpDrawManager = nullptr;
    uint32_t mulSurface = 0;
    KWInputMouseState mPreviousMouse;
    uint16_t muwLeftCount = 0;
    uint16_t muwLeftDefault = kDefaultWindow;
    uint16_t muwRightCount = 0;
    uint16_t muwRightDefault = kDefaultWindow;
    uint16_t muwMiddleCount = 0;
    uint16_t muwMiddleDefault = kDefaultWindow;
};

// What every widget's input operation receives.
struct KWUIInput
{
    KWUIInput() {}
    explicit KWUIInput(const KWGeoPoint2D& position) : mpointPosition(position) {}

    KWGeoPoint2D mpointPosition;
    int16_t mswWheel = 0;  // -1 up, +1 down, 0 none
    uint16_t muwClicks = 0;
    KWUIKeyboard* mpKeyboard = nullptr;
    KWUI* mpInterface = nullptr;
};
