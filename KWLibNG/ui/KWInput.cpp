/*
 * Fetches mouse, keyboard and joystick input through SDL, either by taking single events from
 * SDL's queue or by copying the current device state. The buffered flags set by
 * AllocateSystemDevices choose between these two ways in GetSystemMouseState and
 * GetSystemKeyboardState. Queue reads go through TakeEvent, which looks only at events already
 * queued, so something else must pump SDL. Joysticks follow a fixed order: GetAllJoysticks builds
 * the name list, AllocateJoystick turns a name into a slot, and the slot then serves for state
 * reads and closing. The rest turns key symbols into names or characters and parses hexadecimal
 * text.
 */
#include "KWInput.h"

#include <algorithm>
#include <cctype>
#include <cstring>

KWInput* KWInput::mpInput = nullptr;

namespace
{
constexpr uint32_t kMouseMask = SDL_MOUSEEVENTMASK;
constexpr uint32_t kKeyboardMask = SDL_KEYDOWNMASK | SDL_KEYUPMASK;
}  // namespace

KWInput::KWInput()
{
    // Without this SDL leaves the unicode field of key events unfilled, and
    // KWInputToOriginalKeyCodes tests that field.
    SDL_EnableUNICODE(1);
    mpInput = this;
}

// Only this constructor starts the application as active; after the default one it stays inactive
// until ApplicationIsActive(true).
KWInput::KWInput(uint16_t uwDevices) : KWInput()
{
    AllocateSystemDevices(uwDevices);
    mubLastError = kErrorNone;
    mbApplicationActive = true;
}

KWInput::~KWInput()
{
    for (SDL_Joystick*& pJoystick : mpJoysticks)
    {
        if (pJoystick != nullptr)
        {
            SDL_JoystickClose(pJoystick);
            pJoystick = nullptr;
        }
    }
    // A later instance may have taken over the global pointer, in which case it must stay.
    if (mpInput == this)
        mpInput = nullptr;
}

// Selects devices and their mode from the flags; for example 9 (1 + 8) gives a buffered keyboard
// and an immediate mouse. Both modes for one device are refused with kErrorBothModes. A device
// with neither flag keeps its earlier setting. The keyboard is settled before the mouse flags are
// looked at, so a refusal over the mouse leaves the keyboard choice in force.
bool KWInput::AllocateSystemDevices(uint16_t uwDevices)
{
    if ((uwDevices & kKeyboardBuffered) && (uwDevices & kKeyboardImmediate))
    {
        mubLastError = kErrorBothModes;
        return false;
    }
    if (uwDevices & (kKeyboardBuffered | kKeyboardImmediate))
    {
        mubLastError = kErrorNone;
        mbKeyboardSelected = true;
        mbKeyboardBuffered = (uwDevices & kKeyboardBuffered) != 0;
    }
    if ((uwDevices & kMouseBuffered) && (uwDevices & kMouseImmediate))
    {
        mubLastError = kErrorBothModes;
        return false;
    }
    if (uwDevices & (kMouseBuffered | kMouseImmediate))
    {
        mubLastError = kErrorNone;
        mbMouseSelected = true;
        mbMouseBuffered = (uwDevices & kMouseBuffered) != 0;
    }
    return true;
}

// Either mode flag deselects the device. The buffered flags keep their value, so the state readers
// go on using the last mode chosen.
bool KWInput::DeAllocateSystemDevices(uint16_t uwDevices)
{
    if (uwDevices & (kKeyboardBuffered | kKeyboardImmediate))
        mbKeyboardSelected = false;
    if (uwDevices & (kMouseBuffered | kMouseImmediate))
        mbMouseSelected = false;
    return true;
}

bool KWInput::ApplicationIsActive(bool bActive)
{
    mubLastError = kErrorNone;
    mbApplicationActive = bActive;
    return true;
}

// Removes the oldest queued event that matches the mask. An SDL error (-1) is treated like an
// empty queue. Success leaves the last error as it was.
bool KWInput::TakeEvent(SDL_Event& event, uint32_t ulMask)
{
    // The event goes into a local first, so the caller's event is untouched when nothing is taken.
    SDL_Event taken;
    if (SDL_PeepEvents(&taken, 1, SDL_GETEVENT, ulMask) <= 0)
    {
        mubLastError = kErrorNothingPending;
        return false;
    }
    event = taken;
    return true;
}

// The answer is about the next event, not this one. With two events queued, the first call fills
// the event and returns true, the second fills it and returns false, and the third returns false
// with the event unchanged.
bool KWInput::GetMouseData(SDL_Event& event)
{
    if (!TakeEvent(event, kMouseMask))
        return false;
    return SDL_PeepEvents(nullptr, 1, SDL_PEEKEVENT, kMouseMask) > 0;
}

bool KWInput::GetKeyboardData(SDL_Event& event)
{
    if (!TakeEvent(event, kKeyboardMask))
        return false;
    return SDL_PeepEvents(nullptr, 1, SDL_PEEKEVENT, kKeyboardMask) > 0;
}

// In buffered mode one event updates only the fields it concerns, so the caller should pass the
// same state again to keep held buttons. In immediate mode motion and buttons are all overwritten.
// The wheel is not written in either mode, and pbMorePending is left unset when the function
// returns false.
bool KWInput::GetSystemMouseState(KWInputMouseState* pState, bool* pbMorePending)
{
    if (mbMouseBuffered)
    {
        SDL_Event event;
        if (!TakeEvent(event, kMouseMask))
            return false;
        if (event.type == SDL_MOUSEMOTION)
        {
            pState->swX = event.motion.xrel;
            pState->swY = event.motion.yrel;
        }
        else
        {
            // The mask admits only motion and button events, so this is a press or a release.
            // Buttons not listed in the switch are consumed without changing the state.
            const uint8_t ubDown = event.button.state == SDL_PRESSED;
            switch (event.button.button)
            {
            case SDL_BUTTON_LEFT: pState->bLeft = ubDown; break;
            case SDL_BUTTON_RIGHT: pState->bRight = ubDown; break;
            case SDL_BUTTON_MIDDLE: pState->bMiddle = ubDown; break;
            default: break;
            }
        }
        *pbMorePending = SDL_PeepEvents(nullptr, 1, SDL_PEEKEVENT, kMouseMask) > 0;
        return true;
    }
    *pbMorePending = false;
    int x = 0;
    int y = 0;
    // SDL reports motion since the previous call of this function, so a second reader would take
    // part of the movement away from the first.
    const uint8_t ubButtons = SDL_GetRelativeMouseState(&x, &y);
    pState->swX = static_cast<int16_t>(x);
    pState->swY = static_cast<int16_t>(y);
    pState->bLeft = (ubButtons & SDL_BUTTON(SDL_BUTTON_LEFT)) != 0;
    pState->bRight = (ubButtons & SDL_BUTTON(SDL_BUTTON_RIGHT)) != 0;
    pState->bMiddle = (ubButtons & SDL_BUTTON(SDL_BUTTON_MIDDLE)) != 0;
    return true;
}

// Buffered mode changes the one byte of the key in the event; immediate mode copies SDL's whole
// key array.
bool KWInput::GetSystemKeyboardState(KWInputKeyboardState* pState, bool* pbMorePending)
{
    if (mbKeyboardBuffered)
    {
        SDL_Event event;
        if (!TakeEvent(event, kKeyboardMask))
            return false;
        const uint32_t ulKey = event.key.keysym.sym;
        // A symbol beyond the array is dropped, but its event has still been consumed and the call
        // returns true.
        if (ulKey < KWInputKeyboardState::kNumberOfKeys)
            pState->ubKeys[ulKey] = event.type == SDL_KEYDOWN ? 1 : 0;
        *pbMorePending = SDL_PeepEvents(nullptr, 1, SDL_PEEKEVENT, kKeyboardMask) > 0;
        return true;
    }
    *pbMorePending = false;
    int slCount = 0;
    const uint8_t* pubKeys = SDL_GetKeyState(&slCount);
    // Copies no more than both arrays hold; bytes past SDL's count keep their old value.
    const uint32_t ulCount = std::min<uint32_t>(slCount < 0 ? 0 : slCount, KWInputKeyboardState::kNumberOfKeys);
    if (pubKeys != nullptr)
        std::memcpy(pState->ubKeys, pubKeys, ulCount);
    return true;
}

// Rebuilds the list, which stops at kMaxJoysticks so that positions in it fit the slot arrays. A
// device without a name is listed as an empty string, which keeps names and device indices in
// step.
const std::vector<std::string>& KWInput::GetAllJoysticks()
{
    mlistJoystickNames.clear();
    mulJoystickCount = 0;
    const int slDevices = SDL_NumJoysticks();
    for (int i = 0; i < slDevices && mulJoystickCount < kMaxJoysticks; ++i)
    {
        const char* pszName = SDL_JoystickName(i);
        mlistJoystickNames.push_back(pszName != nullptr ? pszName : "");
        mulDeviceIndex[mulJoystickCount] = static_cast<uint32_t>(i);
        ++mulJoystickCount;
    }
    return mlistJoystickNames;
}

// Needs a list from GetAllJoysticks, since the slot is the name's position in it. Among joysticks
// of equal name the first is always picked. Slots stay below 16 and so never collide with
// kNoJoystick.
uint8_t KWInput::AllocateJoystick(const std::string& strName, uint16_t)
{
    const auto it = std::find(mlistJoystickNames.begin(), mlistJoystickNames.end(), strName);
    if (it == mlistJoystickNames.end())
    {
        mubLastError = kErrorNoSuchJoystick;
        return kNoJoystick;
    }
    const uint8_t ubSlot = static_cast<uint8_t>(it - mlistJoystickNames.begin());
    SDL_Joystick* pJoystick = SDL_JoystickOpen(static_cast<int>(mulDeviceIndex[ubSlot]));
    if (pJoystick == nullptr)
    {
        mubLastError = kErrorJoystickOpen;
        mstrLastError = SDL_GetError();
        return kNoJoystick;
    }
    mpJoysticks[ubSlot] = pJoystick;
    mubLastError = kErrorNone;
    return ubSlot;
}

bool KWInput::DeAllocateJoystick(uint8_t ubSlot)
{
    if (ubSlot >= kMaxJoysticks || mpJoysticks[ubSlot] == nullptr)
        return false;
    SDL_JoystickClose(mpJoysticks[ubSlot]);
    mpJoysticks[ubSlot] = nullptr;
    return true;
}

bool KWInput::GetJoystickState(uint8_t ubSlot, KWInputJoystickState* pState, bool*)
{
    if (ubSlot >= kMaxJoysticks || mpJoysticks[ubSlot] == nullptr)
        return false;
    SDL_Joystick* pJoystick = mpJoysticks[ubSlot];
    pState->slAxisX = SDL_JoystickGetAxis(pJoystick, 0);
    pState->slAxisY = SDL_JoystickGetAxis(pJoystick, 1);
    // Z is written only when the stick has a third axis; otherwise the caller's value stays.
    if (SDL_JoystickNumAxes(pJoystick) > 2)
        pState->slAxisZ = SDL_JoystickGetAxis(pJoystick, 2);
    const int slButtons = std::min<int>(SDL_JoystickNumButtons(pJoystick), KWInputJoystickState::kMaxButtons);
    for (int i = 0; i < slButtons; ++i)
        pState->ubButtons[i] = SDL_JoystickGetButton(pJoystick, i);
    return true;
}

// Writes the key's name, not one character: SDLK_SPACE gives "space", five units and a terminating
// 0, and returns 5. The buffer must hold the name plus the terminator. Without a name it is left
// untouched and 0 is returned.
uint32_t KWInput::Scan2Ascii(uint32_t ulKey, uint16_t* puwBuffer)
{
    const char* pszName = SDL_GetKeyName(static_cast<SDLKey>(ulKey));
    if (pszName == nullptr || pszName[0] == '\0')
        return 0;
    const uint32_t ulLength = static_cast<uint32_t>(std::strlen(pszName));
    for (uint32_t i = 0; i <= ulLength; ++i)
        puwBuffer[i] = static_cast<unsigned char>(pszName[i]);
    return ulLength;
}

// With kShiftUpperCase 97 becomes 65. The code must then fit an unsigned char, as std::toupper
// requires.
bool KWInput::Scan2Unicode(uint32_t ulCode, uint16_t* puwOut, uint32_t, ShiftBehaviour behaviour)
{
    *puwOut = behaviour == kShiftUpperCase ? static_cast<uint16_t>(std::toupper(static_cast<int>(ulCode))) : static_cast<uint16_t>(ulCode);
    return true;
}

// Takes the character from SDL's key name, accepting only names one character long. Thus SDLK_a
// gives 97, or 65 with Shift held, while "left" is refused. Shift affects letters only, so a digit
// stays a digit. The keyboard array must reach the Shift symbols, and ulLength is the room in
// puwOut.
bool KWInput::Scan2Unicode(uint32_t ulKey, uint16_t* puwOut, const uint8_t* pubKeyboard, uint32_t ulLength)
{
    const bool bShift = pubKeyboard[SDLK_LSHIFT] != 0 || pubKeyboard[SDLK_RSHIFT] != 0;
    if (ulLength == 0)
        return false;
    if (ulLength > 1)
        puwOut[1] = 0;
    // SDL has names only for its own symbols; anything else has no character.
    const char* pszName = ulKey < KWInputKeyboardState::kNumberOfKeys ? SDL_GetKeyName(static_cast<SDLKey>(ulKey)) : nullptr;
    if (pszName != nullptr && pszName[0] != '\0' && pszName[1] == '\0')
    {
        const int slChar = static_cast<unsigned char>(pszName[0]);
        puwOut[0] = static_cast<uint16_t>(bShift ? std::toupper(slChar) : slChar);
    }
    else if (ulKey == SDLK_SPACE)
        puwOut[0] = 32;
    else
        return false;
    return true;
}

// Shifts by four bits per character, so "1F" gives 1, then 16 + 15 = 31. An unlisted character
// still takes up a digit place: "1f" gives 16. Beyond eight characters the leading ones are
// shifted out.
uint32_t ahtoi(const char* pszText)
{
    uint32_t ulValue = 0;
    for (const char* p = pszText; *p != '\0'; ++p)
    {
        ulValue <<= 4;
        if (*p >= '1' && *p <= '9')
            ulValue += static_cast<uint32_t>(*p - '0');
        else if (*p >= 'A' && *p <= 'F')
            ulValue += static_cast<uint32_t>(*p - 'A' + 10);
    }
    return ulValue;
}

// Only the character changes; the key symbol stays, and a character 8 arriving with another symbol
// is left alone.
void KWInputToOriginalKeyCodes(SDL_Event& event)
{
    if ((event.type == SDL_KEYDOWN || event.type == SDL_KEYUP) && event.key.keysym.sym == SDLK_BACKSPACE && event.key.keysym.unicode == 8)
        event.key.keysym.unicode = 127;
}
