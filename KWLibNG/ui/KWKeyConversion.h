// Key presets store DirectInput key codes (PC set-1 scan codes, 0x80 added
// for the extended keys); the engine works with SDL 1.2 key symbols.
#pragma once

#include <cstdint>

// Replaces each of the slCount codes in place by its SDL key symbol; codes
// without an entry, and codes outside the table, become 0 (SDLK_UNKNOWN).
void ConvertKeys(uint16_t* puwKeys, int32_t slCount);
