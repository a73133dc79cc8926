// The game layer's class of static services, one section per concern.
#pragma once

#include "KWError.h"
#include "KWFile.h"
#include "KWMD5.h"
#include "RZGlobalOptions.h"

#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

// One open chunk: its ID, version, the position just after its header and
// its stored size (counted from the version field).
struct ChunkInfo
{
    uint32_t mulID = 0;
    uint32_t mulVersion = 0;
    uint32_t mulStart = 0;
    uint32_t mulSize = 0;
};

// The open chunks of the whole program, innermost last. Not tied to a file
// and not locked: chunk streams are read on the main thread only.
extern std::vector<ChunkInfo> gstackChunkSize;

class Toolbox
{
public:
    // ---- Chunk streams -------------------------------------------------
    // A chunk is a 4-character ID, a u32 size counted from the version field
    // to the chunk's end, a u32 version and the payload. As a number an ID
    // has its first character in the most significant byte ("AI  " is
    // 0x41492020). Every error in the chunk frame ends the process.

    // Reads a header, requires exactly this ID and version, opens the chunk.
    static void ChunkStart(KWFile& file, uint32_t ulExpectedID, uint32_t ulExpectedVersion);
    // Requires the innermost chunk to have been consumed exactly, closes it.
    static void ChunkEnd(KWFile& file);
    // The ID of the next chunk; nothing is consumed. 0 when no ID can be read.
    static uint32_t GetNextChunk(KWFile& file);
    // Whether the next chunk has this ID and version; nothing is consumed.
    static bool ChunkIsFine(KWFile& file, uint32_t ulID, uint32_t ulVersion);
    // Passes over the next chunk whole; the result of the final KWFile::Skip.
    static int32_t SkipChunk(KWFile& file);

    // ---- Section tags --------------------------------------------------
    // Writes, or reads and checks, the 16-byte MD5 digest of a section's
    // name; a tag that differs ends the process. False when a write fails.
    static bool ValidateStream(KWFile& file, const char* pszSectionName);

    // ---- MD5 of a text -------------------------------------------------
    // Finalized digest of a NUL-terminated text, the terminator excluded.
    static MD5 MD5_string(const unsigned char* pubText);

    // ---- String and array encodings ------------------------------------
    // Both directions follow the file's. Failures are reported without
    // ending the process and answer false.

    // u16 length, then the bytes; reading cuts at the first NUL.
    static bool SerializeString(KWFile& file, std::string& str);
    // u16 length, then the low 16 bits of each character; reading cuts at
    // the first zero unit.
    static bool SerializeWideString(KWFile& file, std::wstring& wstr);
    // u32 count, then each element's four bytes. Reading empties the vector
    // first; elements read before a failure stay.
    template <typename T>
    static bool SerializeArray(KWFile& file, std::vector<T>& vector);

    // ---- Script class reference ----------------------------------------
    // A u8 flag, and when it is set the script class name as a string. With
    // scripts switched on the object binds its machine to that class and
    // points its script interface at it. T must offer
    //   bool Bind(const std::string&)   (its script machine)
    //   mpVMCore                        (its script interface's machine pointer)
    // Only this header is needed: the foundation does not link the machine.
    template <typename T>
    static bool InitializeScriptFromStream(KWFile& file, T* pScriptedObject);

    // ---- Shared by the encodings ---------------------------------------
    // "Serialize failed reason is %s" with the file's error text.
    static void ReportSerializeFailure(KWFile& file);
};

template <typename T>
bool Toolbox::SerializeArray(KWFile& file, std::vector<T>& vector)
{
    // Elements travel as raw bytes, so only plain 32-bit records may pass.
    static_assert(sizeof(T) == 4 && std::is_trivially_copyable_v<T>, "array elements are 4-byte records on disk");

    uint32_t ulCount = static_cast<uint32_t>(vector.size());
    if (file.IsReading())
        vector.clear();
    if (!file.SerializeValue(ulCount))
    {
        ReportSerializeFailure(file);
        return false;
    }
    if (file.IsReading())
    {
        // Appending one by one: a count larger than the file stops at the
        // first failed read instead of reserving memory for it.
        for (uint32_t i = 0; i < ulCount; ++i)
        {
            T element{};
            if (file.Serialize(&element, 4) != 0)
            {
                ReportSerializeFailure(file);
                return false;
            }
            vector.push_back(element);
        }
        return true;
    }
    for (T& element : vector)
    {
        if (file.Serialize(&element, 4) != 0)
        {
            ReportSerializeFailure(file);
            return false;
        }
    }
    return true;
}

template <typename T>
bool Toolbox::InitializeScriptFromStream(KWFile& file, T* pScriptedObject)
{
    uint8_t ubHasScript = 0;
    if (!file.SerializeValue(ubHasScript))
    {
        ReportSerializeFailure(file);
        return false;
    }
    if (ubHasScript == 0)
        return true;

    std::string strClassName;
    if (!SerializeString(file, strClassName))
        return false;
    if (strClassName.empty())
        KWError(true, __FILE__, __LINE__, "Script error: a scripted object had no valid script class name.");

    if (gGlobalOptions.mbScripts)
    {
        pScriptedObject->Bind(strClassName);
        pScriptedObject->mpVMCore = pScriptedObject;
    }
    return true;
}
