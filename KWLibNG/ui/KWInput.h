// The engine's thin layer over SDL's mouse, keyboard and joysticks: event
// fetches for the input thread, buffered or polled device state, key names.
#pragma once

#include <SDL.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

// Relative motion of one event, the wheel and the three buttons.
struct KWInputMouseState
{
    int16_t swX = 0;
    int16_t swY = 0;
    int16_t swWheel = 0;  // -1 up, +1 down; cleared by the reader, not by PopInput
    uint8_t bLeft = 0;
    uint8_t bRight = 0;
    uint8_t bMiddle = 0;
};

// One byte per SDL 1.2 key symbol (SDLK_*), non-zero while the key is down.
struct KWInputKeyboardState
{
    static constexpr uint32_t kNumberOfKeys = 323;
    uint8_t ubKeys[kNumberOfKeys] = {};

    uint8_t& operator[](uint32_t ulKey) { return ubKeys[ulKey]; }
    uint8_t operator[](uint32_t ulKey) const { return ubKeys[ulKey]; }
};

struct KWInputJoystickState
{
    static constexpr uint32_t kMaxButtons = 32;
    int32_t slAxisX = 0;
    int32_t slAxisY = 0;
    int32_t slAxisZ = 0;
    uint8_t ubButtons[kMaxButtons] = {};
};

enum ShiftBehaviour : uint32_t
{
    kShiftNone = 0,
    kShiftUpperCase = 1,
};

class KWInput
{
public:
    // Device flags of AllocateSystemDevices / DeAllocateSystemDevices.
    enum : uint16_t
    {
        kKeyboardBuffered = 1,
        kKeyboardImmediate = 2,
        kMouseBuffered = 4,
        kMouseImmediate = 8,
    };
    enum : uint8_t
    {
        kErrorNone = 0,
        kErrorBothModes = 4,
        kErrorJoystickOpen = 12,
        kErrorNoSuchJoystick = 15,
        kErrorNothingPending = 23,
    };
    static constexpr uint32_t kMaxJoysticks = 16;
    static constexpr uint8_t kNoJoystick = 255;

    KWInput();
    explicit KWInput(uint16_t uwDevices);
    ~KWInput();
    KWInput(const KWInput&) = delete;
    KWInput& operator=(const KWInput&) = delete;

    bool AllocateSystemDevices(uint16_t uwDevices);
    bool DeAllocateSystemDevices(uint16_t uwDevices);
    bool ApplicationIsActive(bool bActive);

    // One pending event of the mouse (or keyboard) mask into the caller's
    // event; answers whether another such event is still pending. With none
    // pending the event is left as it was and the error is 23.
    bool GetMouseData(SDL_Event& event);
    bool GetKeyboardData(SDL_Event& event);

    bool GetSystemMouseState(KWInputMouseState* pState, bool* pbMorePending);
    bool GetSystemKeyboardState(KWInputKeyboardState* pState, bool* pbMorePending);

    const std::vector<std::string>& GetAllJoysticks();
    uint8_t AllocateJoystick(const std::string& strName, uint16_t uwUnused = 0);
    bool DeAllocateJoystick(uint8_t ubSlot);
    bool GetJoystickState(uint8_t ubSlot, KWInputJoystickState* pState, bool* pbUnused = nullptr);

    uint32_t Scan2Ascii(uint32_t ulKey, uint16_t* puwBuffer);
    bool Scan2Unicode(uint32_t ulCode, uint16_t* puwOut, uint32_t ulUnused, ShiftBehaviour behaviour);
    bool Scan2Unicode(uint32_t ulKey, uint16_t* puwOut, const uint8_t* pubKeyboard, uint32_t ulLength);
    uint32_t Scan2Virtual(uint32_t ulCode) { return ulCode; }

    bool IsKeyboardSelected() const { return mbKeyboardSelected; }
    bool IsKeyboardBuffered() const { return mbKeyboardBuffered; }
    bool IsMouseSelected() const { return mbMouseSelected; }
    bool IsMouseBuffered() const { return mbMouseBuffered; }
    bool IsApplicationActive() const { return mbApplicationActive; }
    uint8_t GetLastError() const { return mubLastError; }
    const std::string& GetLastErrorText() const { return mstrLastError; }

    static KWInput* mpInput;

private:
    bool TakeEvent(SDL_Event& event, uint32_t ulMask);

    uint32_t mulJoystickCount = 0;
    std::vector<std::string> mlistJoystickNames;
    uint32_t mulDeviceIndex[kMaxJoysticks] = {};
    SDL_Joystick* mpJoysticks[kMaxJoysticks] = {};
    bool mbKeyboardSelected = false;
    bool mbKeyboardBuffered = false;
    bool mbMouseSelected = false;
    bool mbMouseBuffered = false;
    // Written by the input thread and the main thread.
    std::atomic<bool> mbApplicationActive{false};
    std::atomic<uint8_t> mubLastError{kErrorNone};
    std::string mstrLastError;
};

// Upper-case hexadecimal text to its value; other characters add 0.
uint32_t ahtoi(const char* pszText);

// The original platform reports the character 127 for Backspace where SDL
// on Linux reports 8; key events are given the original code on their way
// into the engine so that every consumer sees one value.
void KWInputToOriginalKeyCodes(SDL_Event& event);
