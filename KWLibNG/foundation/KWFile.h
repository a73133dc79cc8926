// The one file object of the engine and the game: a stdio stream with a
// direction, so that one Serialize call per field serves loading and saving.
#pragma once

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <type_traits>
#include <vector>

static_assert(sizeof(float) == 4 && sizeof(double) == 8, "file formats assume IEEE float widths");
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "file formats are little-endian; add byte swaps for this host");

struct KWFileDate
{
    uint16_t muwYear = 0;
    uint16_t muwMonth = 0;
    uint16_t muwDayOfWeek = 0;
    uint16_t muwDay = 0;
    uint16_t muwHour = 0;
    uint16_t muwMinute = 0;
    uint16_t muwSecond = 0;
    uint16_t muwMilliseconds = 0;
};

struct KWArchiveRecord
{
    char mszName[80] = {};
    uint32_t mulValue80 = 0;
    uint32_t mulValue84 = 0;
};

struct KWArchiveEntry
{
    std::FILE* mpStream = nullptr;
    uint32_t mulCount = 0;
    std::vector<KWArchiveRecord> mRecords;
};

struct KWFileArchiveEntry
{
    std::string mstrArchivePath;
    std::FILE* mpStream = nullptr;  // the archive's stream, shared
    uint32_t mulValue80 = 0;
    uint32_t mulValue84 = 0;
    int32_t mslCreation = 0;
    int32_t mslLastAccess = 0;
    int32_t mslLastWrite = 0;
};

// Fixed-width arithmetic types that may cross a file boundary. 'long' is
// 64 bits on this host but 32 bits in every file format, so it is refused.
template <typename T>
inline constexpr bool kwIsFileScalar =
    (std::is_arithmetic_v<T> || std::is_enum_v<T>) &&
    !std::is_same_v<std::remove_cv_t<T>, long> && !std::is_same_v<std::remove_cv_t<T>, unsigned long> &&
    !std::is_same_v<std::remove_cv_t<T>, long double> && !std::is_same_v<std::remove_cv_t<T>, wchar_t>;

class KWFile
{
public:
    enum : int32_t
    {
        kModeRead = 1,
        kModeWrite = 2,
        kModeAppend = 4,
        kModeWriteAlt = 8,
    };
    enum : int32_t
    {
        kErrNone = 0,
        kErrNotFound = -1,
        kErrNotArchive = -2,
        kErrIncoherentArchive = -3,
        kErrNotOpen = -4,
        kErrRead = -5,
        kErrWrite = -6,
        kErrSeek = -7,
        kErrMemory = -8,
        kErrPathListed = -10,
        kErrPathNotListed = -11,
    };

    KWFile();
    KWFile(const std::string& strName, int32_t slMode);
    // Wraps a stream that is already open; it is never closed by this object.
    KWFile(std::FILE* pStream, bool bReading);
    ~KWFile();
    KWFile(const KWFile&) = delete;
    KWFile& operator=(const KWFile&) = delete;

    int32_t Open(const std::string& strName, int32_t slMode);
    void Close();
    bool IsOpen() const { return mpStream != nullptr; }

    // Reads n bytes into the buffer when reading, writes them when writing.
    // 0 on success; -4, -5 or -6 on failure (position unchanged).
    int32_t Serialize(const void* pBuffer, int32_t slCount);

    // One field of fixed width, little-endian on disk. Answers true on success.
    template <typename T>
    std::enable_if_t<kwIsFileScalar<T>, bool> SerializeValue(T& value)
    {
        return Serialize(&value, static_cast<int32_t>(sizeof(T))) == 0;
    }

    int32_t Skip(int32_t slOffset, uint32_t ulWhence);
    int32_t Tell();

    bool ReadLine(std::string& strLine);
    bool ReadLine(std::wstring& wstrLine);
    bool IsUnicode();

    bool GetCreationDate(KWFileDate& date) const;
    bool GetLastAccessDate(KWFileDate& date) const;
    bool GetLastWriteDate(KWFileDate& date) const;

    const std::string& TranslateLastError();
    int32_t GetLastError() const { return mslLastError; }
    // For readers above the file whose own stop counts as the file's failure
    // (a chunk skipped past the end stops there and says so).
    void SetLastError(int32_t slError) { mslLastError = slError; }

    void* MapFileInMemory(const std::string& strName, uint32_t ulAccess);

    // Direction, size and the stream's format version (save games set it
    // from their header; sections read optional fields above a version).
    bool IsReading() const { return mbReading; }
    bool IsWriting() const { return !mbReading; }
    uint32_t GetSize() const { return mulSize; }
    uint32_t GetPosition() const { return mulPosition; }
    uint32_t GetVersion() const { return mulVersion; }
    void SetVersion(uint32_t ulVersion) { mulVersion = ulVersion; }
    std::FILE* GetStream() const { return mpStream; }

    // Class-wide services.
    static bool Exists(std::string& strPath);
    static bool Exists(const std::string& strPath);
    static int32_t GetValidPath(std::string& strPath, bool bAsk);
    static int32_t AddAlternatePath(const std::string& strFolder);
    static int32_t RemoveAlternatePath(const std::string& strFolder);
    using FileNotFoundCallback = bool (*)(const std::string&);
    static bool SetFileNotFoundCallback(FileNotFoundCallback pCallback);
    static bool Delete(const std::string& strPath);
    static bool CreateNewDirectory(const std::string& strPath);
    static bool Rename(const std::string& strOld, const std::string& strNew);
    // Opens a stream with every path component matched without regard to
    // case (the original's file system ignored case).
    static std::FILE* open_caseinsensitive(const char* pszPath, const char* pszMode);
    // The existing path that a name resolves to with case ignored, or "" if none.
    static std::string ResolveCaseInsensitive(const std::string& strPath);

    static int32_t OpenArchive(const std::string& strPath);
    static int32_t CloseArchive(const std::string& strPath);
    static void CloseAllArchives();
    static uint16_t GetNumberOfArchiveEntries();

    std::FILE* TryAlternatePath(const std::string& strName, const char* pszMode);
    int32_t VirtualOpen(const std::string& strName);
    bool GetArchiveEntry(uint16_t uwIndex, std::string& strName, KWFileArchiveEntry& entry);

    static std::vector<std::string> mvectorAlternatePath;
    static FileNotFoundCallback mFileNotFoundCallback;
    static std::map<std::string, KWFileArchiveEntry> mapVirtualFile;
    static std::map<std::string, KWArchiveEntry> mapArchive;

private:
    void TakeDates(const std::string& strName);

    std::FILE* mpStream = nullptr;
    bool mbReading = false;
    uint32_t mulSize = 0;
    uint32_t mulPosition = 0;
    int32_t mslLastError = 0;
    std::string mstrErrorText;
    bool mbMember = false;
    uint32_t mulMemberBase = 0;
    int mMapDescriptor = -1;
    void* mpMappedAddress = nullptr;
    uint32_t mulMappedLength = 0;
    bool mbExternal = false;
    int32_t mslCreationDate = 0;
    int32_t mslLastAccessDate = 0;
    int32_t mslLastWriteDate = 0;
    uint32_t mulVersion = 0;
};

std::string ConvertWideStringToString(const std::wstring& wstr);
