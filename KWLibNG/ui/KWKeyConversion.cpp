/*
 * Translates keyboard scan codes into SDL key symbols through a table indexed by the code. The
 * table starts as zeros and its constructor fills in the known keys, so a gap reads as 0 without a
 * separate test. ConvertKeys builds it once, then overwrites the caller's array entry by entry.
 */
#include "KWKeyConversion.h"

#include <SDL_keysym.h>

namespace
{
// One more than the highest code entered, 221. A key with a higher code needs a larger table,
// since the set helper does not check its index.
constexpr uint32_t kTableSize = 222;

struct KWKeyMap
{
    uint32_t ulSymbol[kTableSize] = {};

    KWKeyMap()
    {
        auto set = [this](uint32_t ulCode, uint32_t ulSym) { ulSymbol[ulCode] = ulSym; };
        set(1, SDLK_ESCAPE);
        // Digit row 1..9, 0.
        for (uint32_t i = 0; i < 9; ++i)
            set(2 + i, SDLK_1 + i);
        set(11, SDLK_0);
        set(12, SDLK_MINUS);
        set(13, SDLK_EQUALS);
        set(14, SDLK_BACKSPACE);
        set(15, SDLK_TAB);
        // Position decides the code here: q is 16, Return 28 and left Ctrl 29. Inserting or
        // removing a symbol would shift all those after it.
        const uint32_t ulRowQ[] = {SDLK_q, SDLK_w, SDLK_e, SDLK_r, SDLK_t, SDLK_y, SDLK_u, SDLK_i, SDLK_o, SDLK_p, SDLK_LEFTBRACKET, SDLK_RIGHTBRACKET, SDLK_RETURN, SDLK_LCTRL};
        for (uint32_t i = 0; i < sizeof(ulRowQ) / sizeof(ulRowQ[0]); ++i)
            set(16 + i, ulRowQ[i]);
        // Runs from a at 30 to the backslash at 43, with left Shift at 42.
        const uint32_t ulRowA[] = {SDLK_a, SDLK_s, SDLK_d, SDLK_f, SDLK_g, SDLK_h, SDLK_j, SDLK_k, SDLK_l, SDLK_SEMICOLON, SDLK_QUOTE, SDLK_BACKQUOTE, SDLK_LSHIFT, SDLK_BACKSLASH};
        for (uint32_t i = 0; i < sizeof(ulRowA) / sizeof(ulRowA[0]); ++i)
            set(30 + i, ulRowA[i]);
        // Runs from z at 44 to right Shift at 54.
        const uint32_t ulRowZ[] = {SDLK_z, SDLK_x, SDLK_c, SDLK_v, SDLK_b, SDLK_n, SDLK_m, SDLK_COMMA, SDLK_PERIOD, SDLK_SLASH, SDLK_RSHIFT};
        for (uint32_t i = 0; i < sizeof(ulRowZ) / sizeof(ulRowZ[0]); ++i)
            set(44 + i, ulRowZ[i]);
        set(55, SDLK_KP_MULTIPLY);
        set(56, SDLK_LALT);
        set(57, SDLK_SPACE);
        set(58, SDLK_CAPSLOCK);
        // F1 to F10 occupy 59 to 68; F11 and F12 are not contiguous with them and are set
        // separately below.
        for (uint32_t i = 0; i < 10; ++i)
            set(59 + i, SDLK_F1 + i);
        set(69, SDLK_NUMLOCK);
        set(70, SDLK_SCROLLOCK);
        set(71, SDLK_KP7);
        set(72, SDLK_KP8);
        set(73, SDLK_KP9);
        set(74, SDLK_KP_MINUS);
        set(75, SDLK_KP4);
        set(76, SDLK_KP5);
        set(77, SDLK_KP6);
        set(78, SDLK_KP_PLUS);
        set(79, SDLK_KP1);
        set(80, SDLK_KP2);
        set(81, SDLK_KP3);
        set(82, SDLK_KP0);
        set(83, SDLK_KP_PERIOD);
        // The extra key of 102-key keyboards sits beside left Shift.
        set(86, SDLK_BACKSLASH);
        set(87, SDLK_F11);
        set(88, SDLK_F12);
        set(100, SDLK_F13);
        set(101, SDLK_F14);
        set(102, SDLK_F15);
        set(141, SDLK_KP_EQUALS);
        set(156, SDLK_KP_ENTER);
        set(157, SDLK_RCTRL);
        set(181, SDLK_KP_DIVIDE);
        set(183, SDLK_SYSREQ);
        set(184, SDLK_RALT);
        set(197, SDLK_PAUSE);
        set(199, SDLK_HOME);
        set(200, SDLK_UP);
        set(201, SDLK_PAGEUP);
        set(203, SDLK_LEFT);
        set(205, SDLK_RIGHT);
        set(207, SDLK_END);
        set(208, SDLK_DOWN);
        set(209, SDLK_PAGEDOWN);
        set(210, SDLK_INSERT);
        set(211, SDLK_DELETE);
        set(219, SDLK_LMETA);
        set(220, SDLK_RMETA);
        set(221, SDLK_MENU);
    }
};
}  // namespace

// For example 30, 156 and 84 become SDLK_a, SDLK_KP_ENTER and 0. Convert an array only once: the
// result is no longer a scan code, and a second pass would turn SDLK_a (97) into 0. A count of
// zero or less changes nothing.
void ConvertKeys(uint16_t* puwKeys, int32_t slCount)
{
    // Filled on the first call.
    static const KWKeyMap DIK_keymap;
    for (int32_t i = 0; i < slCount; ++i)
        puwKeys[i] = puwKeys[i] < kTableSize ? static_cast<uint16_t>(DIK_keymap.ulSymbol[puwKeys[i]]) : 0;
}
