// Field transfer shared by the persistent geometry types (not installed
// with the public headers).
#pragma once

#include <cstdint>

class KWFile;

// Transfers one field in the file's direction; on failure reports
// "Serialize failed reason is %s" (not fatal) and answers false.
bool KWGeoSerializeField(KWFile& file, void* pField, int32_t slSize);
