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

struct KWInputKeyboardState;
struct KWUIInput;

// True while the application window is active. The game clears it when it
// hands the desktop back to the user; the event pump sets it again.
extern uint8_t active;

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
    // name. False when the write fails, or when the tag read is missing or
    // differs (reported with the expected section's name, not fatal).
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

    // ---- Event pump, key waits, start picture and slide shows ---------
    // (ToolboxDisplay.cpp, library kw_resources.) A quit request seen while
    // pumping ends the process with exit code 0.

    // Moves pending SDL events into the input queue; true.
    static bool ProcessMessage();
    // Records an active application in `active`; otherwise blocks until the
    // next SDL event and pumps once.
    static void WaitAndProcessMessage();
    // Until any key (codes 1 to 254) or the left button goes down.
    static void WaitForAnyKey();
    static void WaitForKey(uint16_t uwKey);
    static bool DoesWeSwitchToDesktop(KWInputKeyboardState& keyboard);
    // Pressed in the interface keyboard and newly down or repeating.
    static bool IsKeyPressed(const KWUIInput& input, uint32_t ulKey);
    // A full-screen 16-bit picture file, centred and cut when larger than
    // the screen, at the top left when smaller. False when it is not shown.
    static bool DisplayPicture(const char* pszFile, bool bWait);
    // The pictures of "Data/Interface/" + name one after another, each until
    // more than the given seconds pass or a key or the left button goes
    // down; Escape ends the show.
    static void PlaySlide(const std::string& strName, uint16_t uwSeconds);
    // Entry id of the menu string table, or "Bad menu text ID...".
    static std::wstring GetMenuText(uint32_t ulID);
    // Marks the application inactive, then a fatal report naming the file.
    static void FatalFileNotFound(const std::string& strName);

    // Clock of the slide show in ms: SDL's ticks unless a test sets one.
    using TickSource = uint32_t (*)();
    static TickSource mpTickSource;

    // ---- Films (VideoPlayer.cpp, library rz_sound) ---------------------
    // An Ogg Theora/Vorbis film, full-screen and modal, until its file has
    // been read or a left click or Escape comes. A film that cannot be
    // played is reported without ending the process and answers false.
    static bool PlayBink(const char* pszPath);
    // PlayBink on the path, else on the first alternate path that has it;
    // a film found nowhere is skipped without a report. 1 when it ran.
    static int32_t PlayBinkFile(const std::string& strPath);
    // Kept for callers; they do nothing.
    static bool OpenMultimediaStream(const char* /*pszPath*/, int32_t** /*ppStream*/) { return true; }
    static bool RenderStreamToSurface(int32_t* /*pStream*/) { return true; }
    static void PlayAVIFile(const std::string& /*strPath*/) {}

    // ---- Wide texts ----------------------------------------------------
    // Formatted with the standard wide formatting, cut to 2048 characters.
    static std::wstring FormatString(const wchar_t* pwszFormat, ...);
    // Wide formatting where "%s" takes a wide string and "%S" a narrow one.
    // The rewritten format holds at most 127 characters; a longer one
    // leaves the buffer empty and answers -1.
    static int32_t myswprintf(wchar_t* pwszBuffer, uint32_t ulSize, const wchar_t* pwszFormat, ...);
    // "hh:mm" of a number of seconds.
    static std::wstring SecondToTime(uint32_t ulSeconds);
    // Multibyte to wide; empty for 1024 characters or more.
    static std::wstring Convert(const std::string& str);
    // The low 8 bits of each character.
    static std::string Convert(const std::wstring& wstr);
    // Without leading and trailing spaces (U+0020 only).
    static std::wstring TrimWideString(const std::wstring& wstr);
    // Up to four characters, the first in the lowest byte; "NONE" in any
    // case is 0. The reverse of the chunk-ID order.
    static uint32_t ConvertStringToID(const std::string& str);
    static void ConvertIDToString(std::string& str, uint32_t ulID);

    // ---- Bits, numbers and colours -------------------------------------
    // Index of the lowest set bit; 0 when none is set.
    static uint16_t BitToIndex(uint16_t uwBits);
    static uint16_t CountNumberOfBits(uint16_t uwBits);
    // Hexadecimal digits in either case; other characters are skipped.
    static uint32_t HexaAsciiToInteger(const char* pszText);
    // Just after the last '/', or the path itself.
    static const char* GetBaseName(const char* pszPath);
    // Hue in degrees, the rest from 0 to 1. A hue outside 0 to 360 (360
    // excluded) leaves r, g and b as they were.
    static void HSV_To_RGB(float h, float s, float v, float& r, float& g, float& b);
    // Black gives hue 360; a grey above black gives a hue that is not a number.
    static void RGB_To_HSV(float r, float g, float b, float& h, float& s, float& v);
    template <typename T>
    static int32_t GetVectorIndex(const std::vector<T>& vector, const T& value);

    // ---- Files ---------------------------------------------------------
    // The name under which a sprite script file is stored: the letters of
    // the last path component go through a fixed substitution per case.
    static std::string CreateCrypticName(const std::string& strLogical);

    // Kept for callers; they do nothing.
    static bool RetrieveVersionInfo() { return false; }
    static void TurnOffChecks() {}
    static void TurnOnMemCheck() {}
    static void TurnOffMemCheck() {}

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
int32_t Toolbox::GetVectorIndex(const std::vector<T>& vector, const T& value)
{
    for (size_t i = 0; i < vector.size(); ++i)
        if (vector[i] == value)
            return static_cast<int32_t>(i);
    return -1;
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
