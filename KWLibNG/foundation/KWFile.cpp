/*
 * Gives the engine files whose names match without regard to case, with fallback folders, memory
 * mapping and an index of archive contents. Open tries the given name, then a case-blind match,
 * then each alternate folder, and for reads may ask a callback whether to try again. Serialize
 * moves bytes in the direction chosen at opening and keeps mulPosition in step, which ReadLine
 * compares with mulSize. The alternate folders, the callback and the archive tables are static and
 * shared by all KWFile objects.
 */
#include "KWFile.h"

#include "KWError.h"

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

std::vector<std::string> KWFile::mvectorAlternatePath;
KWFile::FileNotFoundCallback KWFile::mFileNotFoundCallback = nullptr;
std::map<std::string, KWFileArchiveEntry> KWFile::mapVirtualFile;
// An archive entry here owns the open stream. The member entries in mapVirtualFile only borrow the
// same pointer, so closing goes through CloseArchive, which clears both tables.
std::map<std::string, KWArchiveEntry> KWFile::mapArchive;

namespace
{
bool IsWriteMode(const char* pszMode)
{
    return std::strchr(pszMode, 'w') != nullptr || std::strchr(pszMode, 'a') != nullptr;
}

bool PathExists(const std::string& strPath)
{
    struct stat info;
    return ::stat(strPath.c_str(), &info) == 0;
}

// The entry of a folder whose name equals the wanted one ignoring case;
// names beginning with '.' are never matched. Empty when none.
std::string FindEntryIgnoringCase(const std::string& strFolder, const std::string& strWanted)
{
    // Resolve passes an empty folder when it looks up the first component of an absolute path,
    // hence the root.
    DIR* pDir = ::opendir(strFolder.empty() ? "/" : strFolder.c_str());
    if (pDir == nullptr)
        return std::string();
    std::string strFound;
    while (dirent* pEntry = ::readdir(pDir))
    {
        if (pEntry->d_name[0] == '.')
            continue;
        // If several entries differ only in case, the first one that readdir delivers wins, and
        // that order is up to the file system.
        if (::strcasecmp(pEntry->d_name, strWanted.c_str()) == 0)
        {
            strFound = pEntry->d_name;
            break;
        }
    }
    ::closedir(pDir);
    return strFound;
}

// Resolves every component of a path without regard to case. With
// bAllowNewLeaf the last component may be missing (a file about to be
// created); it is then kept as given.
std::string Resolve(const std::string& strPath, bool bAllowNewLeaf)
{
    if (strPath.empty())
        return std::string();
    std::vector<std::string> components;
    size_t start = 0;
    // The test includes the size itself so that a trailing slash yields a last empty component:
    // "a/b/" splits into "a", "b" and "". An absolute path starts with an empty one.
    while (start <= strPath.size())
    {
        size_t slash = strPath.find('/', start);
        if (slash == std::string::npos)
            slash = strPath.size();
        components.push_back(strPath.substr(start, slash - start));
        start = slash + 1;
    }
    const bool bAbsolute = strPath[0] == '/';
    // strResolved is the path used for looking on disk, while strOut is the one returned. For
    // "data/x.txt" with a folder "Data", they end as "./Data/x.txt" and "Data/x.txt".
    std::string strResolved = bAbsolute ? "" : ".";
    std::string strOut = bAbsolute ? "" : "";
    bool bFirst = true;
    for (size_t i = 0; i < components.size(); ++i)
    {
        const std::string& strPart = components[i];
        if (strPart.empty())
        {
            if (i == 0 && bAbsolute)
                continue;
            if (i + 1 == components.size())
                break;  // a trailing slash
            continue;
        }
        const std::string strFolder = strResolved;
        std::string strCandidate = (strFolder.empty() ? "" : strFolder) + "/" + strPart;
        std::string strName = strPart;
        // An exact match avoids scanning the folder. The two dot names must bypass the search,
        // because FindEntryIgnoringCase skips entries that begin with a dot.
        if (strPart != "." && strPart != ".." && !PathExists(strCandidate))
        {
            strName = FindEntryIgnoringCase(strFolder, strPart);
            if (strName.empty())
            {
                // Only the very last component may be new. A missing folder earlier in the path
                // gives an empty result, and so does "new/", whose last component is the empty one
                // after the slash.
                if (bAllowNewLeaf && i + 1 == components.size())
                    strName = strPart;
                else
                    return std::string();
            }
        }
        strResolved = (strFolder.empty() ? "" : strFolder) + "/" + strName;
        if (bFirst && !bAbsolute)
            strOut = strName;
        else
            strOut += "/" + strName;
        bFirst = false;
    }
    // The path "/" consists of empty components only, so nothing was appended and the root has to
    // be put back.
    if (bAbsolute && strOut.empty())
        strOut = "/";
    return strOut;
}

// A read tries the name as given first. A write or append resolves every
// existing component first, the file itself included, so that a name
// differing only in case replaces the file that is there instead of making
// a second one beside it; a missing leaf is created as given.
std::FILE* OpenAnyCase(const std::string& strPath, const char* pszMode)
{
    if (IsWriteMode(pszMode))
    {
        const std::string strReal = Resolve(strPath, true);
        // An empty result means that a folder is missing. The path is then tried as given, so
        // fopen itself fails and sets errno.
        return std::fopen(strReal.empty() ? strPath.c_str() : strReal.c_str(), pszMode);
    }
    std::FILE* pStream = std::fopen(strPath.c_str(), pszMode);
    if (pStream == nullptr)
        pStream = KWFile::open_caseinsensitive(strPath.c_str(), pszMode);
    return pStream;
}

int32_t TimeStampOf(time_t value)
{
    return static_cast<int32_t>(value);
}

bool FillDate(int32_t slStamp, KWFileDate& date)
{
    time_t value = static_cast<time_t>(slStamp);
    struct tm parts;
    if (::localtime_r(&value, &parts) == nullptr)
        return false;
    // struct tm counts years from 1900 and months from 0, so 100 and 0 become 2000 and 1. The
    // fields are in local time.
    date.muwYear = static_cast<uint16_t>(parts.tm_year + 1900);
    date.muwMonth = static_cast<uint16_t>(parts.tm_mon + 1);
    date.muwDayOfWeek = static_cast<uint16_t>(parts.tm_wday);
    date.muwDay = static_cast<uint16_t>(parts.tm_mday);
    date.muwHour = static_cast<uint16_t>(parts.tm_hour);
    date.muwMinute = static_cast<uint16_t>(parts.tm_min);
    date.muwSecond = static_cast<uint16_t>(parts.tm_sec);
    date.muwMilliseconds = 0;
    return true;
}

uint32_t MeasureStream(std::FILE* pStream)
{
    // The position is noted and restored, so measuring does not disturb the caller. A stream that
    // cannot tell its position counts as size 0.
    long current = std::ftell(pStream);
    std::fseek(pStream, 0, SEEK_END);
    long end = std::ftell(pStream);
    std::fseek(pStream, current < 0 ? 0 : current, SEEK_SET);
    return end < 0 ? 0u : static_cast<uint32_t>(end);
}
}  // namespace

KWFile::KWFile() = default;

KWFile::KWFile(const std::string& strName, int32_t slMode)
{
    Open(strName, slMode);
}

// Wraps a stream opened elsewhere, starting at its current position. The destructor and a later
// Open leave that stream open, but an explicit Close does close it.
KWFile::KWFile(std::FILE* pStream, bool bReading)
    : mpStream(pStream), mbReading(bReading), mbExternal(true)
{
    if (mpStream != nullptr)
    {
        long current = std::ftell(mpStream);
        mulPosition = current < 0 ? 0u : static_cast<uint32_t>(current);
        mulSize = MeasureStream(mpStream);
    }
}

KWFile::~KWFile()
{
    if (mpStream != nullptr && !mbExternal && !mbMember)
        std::fclose(mpStream);
    mpStream = nullptr;
    // The mapping lives apart from the stream and survives Close, so a pointer from
    // MapFileInMemory is valid until the next mapping call or the end of this object.
    if (mpMappedAddress != nullptr)
        ::munmap(mpMappedAddress, mulMappedLength);
    if (mMapDescriptor >= 0)
        ::close(mMapDescriptor);
}

void KWFile::TakeDates(const std::string& strName)
{
    struct stat info;
    if (::stat(strName.c_str(), &info) != 0)
        return;
    // On Linux st_ctime is the time of the last status change, so this date also moves when
    // permissions or the name change. If stat fails, the earlier dates stay.
    mslCreationDate = TimeStampOf(info.st_ctime);
    mslLastAccessDate = TimeStampOf(info.st_atime);
    mslLastWriteDate = TimeStampOf(info.st_mtime);
}

int32_t KWFile::Open(const std::string& strName, int32_t slMode)
{
    const bool bRead = slMode == kModeRead;
    // Any mode other than read or append becomes "wb", which empties an existing file.
    const char* pszMode = bRead ? "rb" : (slMode == kModeAppend ? "ab" : "wb");
    // Runs again only when the callback returns true. A callback that keeps doing so for a file
    // that stays missing keeps the loop going.
    for (;;)
    {
        if (mpStream != nullptr && !mbExternal && !mbMember)
            std::fclose(mpStream);
        mpStream = nullptr;
        mbExternal = false;
        mbMember = false;
        mulMemberBase = 0;

        // Must come before the file is opened: "wb" changes the modification time, and the object
        // is to report the times from before.
        if (PathExists(strName))
            TakeDates(strName);

        std::FILE* pStream = OpenAnyCase(strName, pszMode);
        if (pStream == nullptr)
            pStream = TryAlternatePath(strName, pszMode);
        if (pStream == nullptr && bRead)
            VirtualOpen(strName);

        if (pStream != nullptr)
        {
            // Fields are transferred a few bytes at a time: a larger buffer
            // keeps the system calls per file few.
            std::setvbuf(pStream, nullptr, _IOFBF, 64 * 1024);
            mpStream = pStream;
            mbReading = bRead;
            mulPosition = 0;
            // Measuring seeks in the stream, so it has to follow setvbuf, which must be called
            // before any other operation on a stream.
            mulSize = MeasureStream(mpStream);
            std::fseek(mpStream, 0, SEEK_SET);
            mslLastError = kErrNone;
            return 0;
        }
        // A failed write leaves quietly with the error code; the report and the callback are for
        // reads alone.
        if (!bRead)
        {
            mslLastError = kErrNotFound;
            return -1;
        }
        KWError(false, __FILE__, __LINE__, "Unable to find the file '%s'", strName.c_str());
        std::fprintf(stderr, "Unable to OPEN %s\n", strName.c_str());
        if (mFileNotFoundCallback != nullptr && mFileNotFoundCallback(strName))
            continue;
        mslLastError = kErrNotFound;
        return -1;
    }
}

void KWFile::Close()
{
    if (mpStream == nullptr)
        return;
    if (!mbMember)
        std::fclose(mpStream);
    // Position, size and dates are kept, so Tell still returns the last recorded position after
    // closing.
    mpStream = nullptr;
    mbMember = false;
    mbExternal = false;
}

namespace
{
// The widths of fields, copied without a library call.
inline void CopyField(void* pTo, const void* pFrom, size_t count)
{
    switch (count)
    {
    case 1: std::memcpy(pTo, pFrom, 1); break;
    case 2: std::memcpy(pTo, pFrom, 2); break;
    case 4: std::memcpy(pTo, pFrom, 4); break;
    case 8: std::memcpy(pTo, pFrom, 8); break;
    default: std::memcpy(pTo, pFrom, count); break;
    }
}
}  // namespace

// Serves both directions, so the same call sequence can save and load. When reading, the buffer is
// written to despite its const type and must be writable memory. The transfer is all or nothing: 0
// means that every byte moved, and otherwise mulPosition is unchanged.
int32_t KWFile::Serialize(const void* pBuffer, int32_t slCount)
{
    if (mpStream == nullptr)
    {
        mslLastError = kErrNotOpen;
        return kErrNotOpen;
    }
    const int32_t slFailure = mbReading ? kErrRead : kErrWrite;
    if (slCount < 0)
    {
        mslLastError = slFailure;
        return slFailure;
    }
    if (mbMember)
    {
        // mulPosition counts from the member's start: base 100 and position 20 mean offset 120 in
        // the stream. The check saves a seek when the stream is already there.
        const long target = static_cast<long>(mulMemberBase) + static_cast<long>(mulPosition);
        if (std::ftell(mpStream) != target)
            std::fseek(mpStream, target, SEEK_SET);
    }
    const size_t count = static_cast<size_t>(slCount);
    size_t done = 0;
    // Saves are thousands of 1- to 16-byte fields: one that fits in the
    // stream's buffer is copied there directly, as getc_unlocked and
    // putc_unlocked do byte by byte, instead of a library call per field.
    if (count == 0)
        done = 0;
    else if (mbReading && mpStream->_IO_read_end - mpStream->_IO_read_ptr >= static_cast<std::ptrdiff_t>(count))
    {
        // Relies on the glibc layout of FILE: the bytes between _IO_read_ptr and _IO_read_end are
        // already loaded. With 10 left, a 4-byte field is copied here and leaves 6, while a
        // 12-byte one goes to fread_unlocked. No stream lock is taken on these paths, so one
        // object must not be used by two threads at once.
        CopyField(const_cast<void*>(pBuffer), mpStream->_IO_read_ptr, count);
        mpStream->_IO_read_ptr += count;
        done = count;
    }
    else if (!mbReading && mpStream->_IO_write_end - mpStream->_IO_write_ptr >= static_cast<std::ptrdiff_t>(count))
    {
        CopyField(mpStream->_IO_write_ptr, pBuffer, count);
        // The pointer must move by exactly the bytes copied, as the stream later writes out
        // everything up to it.
        mpStream->_IO_write_ptr += count;
        done = count;
    }
    else if (mbReading)
        done = ::fread_unlocked(const_cast<void*>(pBuffer), 1, count, mpStream);
    else
        done = ::fwrite_unlocked(pBuffer, 1, count, mpStream);
    if (done != count)
    {
        // Leave the stream where the object says it is, so a caller that
        // stops at the first failure sees a consistent position.
        if (done > 0)
            std::fseek(mpStream, -static_cast<long>(done), SEEK_CUR);
        if (mbReading)
            std::clearerr(mpStream);
        mslLastError = slFailure;
        return slFailure;
    }
    mulPosition += static_cast<uint32_t>(count);
    mslLastError = kErrNone;
    return 0;
}

// Moves to an offset from the start (0), the current position (1) or the end (any other value). On
// failure mulPosition keeps its old value. A plain file can be placed past its end, where ReadLine
// finds nothing to read.
int32_t KWFile::Skip(int32_t slOffset, uint32_t ulWhence)
{
    if (mpStream == nullptr)
    {
        mslLastError = kErrNotOpen;
        return kErrNotOpen;
    }
    int result;
    long target = 0;
    if (mbMember)
    {
        const long base = static_cast<long>(mulMemberBase);
        if (ulWhence == 0)
            target = base + slOffset;
        else if (ulWhence == 1)
            target = base + static_cast<long>(mulPosition) + slOffset;
        else
            target = base + static_cast<long>(mulSize) - slOffset;
        // A target before the member's first byte is refused, since it would land in the archive's
        // other data.
        result = target < base ? -1 : std::fseek(mpStream, target, SEEK_SET);
    }
    else
    {
        const int whence = ulWhence == 0 ? SEEK_SET : (ulWhence == 1 ? SEEK_CUR : SEEK_END);
        result = std::fseek(mpStream, slOffset, whence);
    }
    if (result != 0)
    {
        std::fprintf(stderr, "Warning READ seek failed!\n");
        mslLastError = kErrSeek;
        return kErrSeek;
    }
    // A plain file asks the stream, because the offset may have been relative to the current
    // position or the end.
    if (mbMember)
        mulPosition = static_cast<uint32_t>(target - static_cast<long>(mulMemberBase));
    else
        mulPosition = static_cast<uint32_t>(std::ftell(mpStream));
    mslLastError = kErrNone;
    return 0;
}

int32_t KWFile::Tell()
{
    if (mpStream == nullptr || mbMember)
        return static_cast<int32_t>(mulPosition);
    return static_cast<int32_t>(std::ftell(mpStream));
}

// The result tells whether more text follows, not whether this line is valid: "a" and "b"
// separated by a line feed give "a" with true, then "b" with false. Callers must use the line
// before acting on false. Carriage returns are dropped wherever they stand.
bool KWFile::ReadLine(std::string& strLine)
{
    strLine.clear();
    bool bLineFeed = false;
    while (mulPosition < mulSize)
    {
        char c = 0;
        if (Serialize(&c, 1) != 0)
            return false;
        if (c == 10)
        {
            bLineFeed = true;
            break;
        }
        if (c != 13)
            strLine += c;
    }
    // A line feed that is the file's last byte also gives false, so no extra empty line follows
    // it.
    return bLineFeed && mulPosition < mulSize;
}

// Unlike the narrow version, this keeps the carriage return and line feed in the text and returns
// true even at the end, where the line comes back empty. Each 16-bit unit becomes one wchar_t, so
// surrogate pairs stay split.
bool KWFile::ReadLine(std::wstring& wstrLine)
{
    wstrLine.clear();
    uint16_t uwUnit = 0;
    while (uwUnit != 10 && mulPosition < mulSize)
    {
        if (!SerializeValue(uwUnit))
            break;
        wstrLine += static_cast<wchar_t>(uwUnit);
    }
    return true;
}

bool KWFile::IsUnicode()
{
    // The mark is consumed from the current position, so a caller that wants those two bytes again
    // has to Skip back.
    uint16_t uwMark = 0;
    if (!SerializeValue(uwMark))
        return false;
    return uwMark == 0xFFFE;
}

bool KWFile::GetCreationDate(KWFileDate& date) const
{
    return FillDate(mslCreationDate, date);
}

bool KWFile::GetLastAccessDate(KWFileDate& date) const
{
    return FillDate(mslLastAccessDate, date);
}

bool KWFile::GetLastWriteDate(KWFileDate& date) const
{
    return FillDate(mslLastWriteDate, date);
}

// The text lives in the object and is replaced by the next call. A later successful Serialize or
// Skip resets the code, so ask right after the failure.
const std::string& KWFile::TranslateLastError()
{
    switch (mslLastError)
    {
    case 0: mstrErrorText = "No error reported"; break;
    case -1: mstrErrorText = "file not found"; break;
    case -2: mstrErrorText = "the file is not an archive file"; break;
    case -3: mstrErrorText = "incoherent archive structure"; break;
    case -4: mstrErrorText = "no file actually opened"; break;
    case -5: mstrErrorText = "read error"; break;
    case -6: mstrErrorText = "write error"; break;
    case -7: mstrErrorText = "seek error"; break;
    case -8: mstrErrorText = "not enough memory to perform the operation"; break;
    default: mstrErrorText = "unknown error"; break;
    }
    return mstrErrorText;
}

void* KWFile::MapFileInMemory(const std::string& strName, uint32_t ulAccess)
{
    // Everything held from an earlier call is released first, so the object has one mapping at a
    // time and older pointers become invalid.
    Close();
    if (mpMappedAddress != nullptr)
        ::munmap(mpMappedAddress, mulMappedLength);
    mpMappedAddress = nullptr;
    mulMappedLength = 0;
    if (mMapDescriptor >= 0)
        ::close(mMapDescriptor);
    mMapDescriptor = -1;

    std::string strPath = strName;
    if (!PathExists(strPath))
    {
        std::string strResolved = ResolveCaseInsensitive(strPath);
        if (!strResolved.empty())
            strPath = strResolved;
    }
    struct stat info;
    if (::stat(strPath.c_str(), &info) != 0)
    {
        KWError(false, __FILE__, __LINE__, "Unable to perform stat, %s", std::strerror(errno));
        return nullptr;
    }
    int flags = O_RDONLY;
    // Bit 1 asks for reading and bit 2 for writing. With neither set, the pages are mapped without
    // access and touching them faults.
    int protection = PROT_NONE;
    if ((ulAccess & 3u) == 3u)
    {
        flags = O_RDWR;
        protection = PROT_READ | PROT_WRITE;
    }
    else if (ulAccess & 1u)
    {
        protection = PROT_READ;
    }
    else if (ulAccess & 2u)
    {
        flags = O_WRONLY;
        protection = PROT_WRITE;
    }
    mMapDescriptor = ::open(strPath.c_str(), flags);
    if (mMapDescriptor < 0)
    {
        KWError(false, __FILE__, __LINE__, "Unable to perform open, %s", std::strerror(errno));
        return nullptr;
    }
    const size_t length = static_cast<size_t>(info.st_size);
    // mmap rejects a length of 0, so an empty file is treated as a failure with its own text, as
    // errno would not describe it. MAP_PRIVATE keeps changes within the process; they do not reach
    // the file.
    void* pAddress = length == 0 ? MAP_FAILED : ::mmap(nullptr, length, protection, MAP_PRIVATE, mMapDescriptor, 0);
    if (pAddress == MAP_FAILED)
    {
        KWError(false, __FILE__, __LINE__, "Unable to perform create file mapping, %s",
                length == 0 ? "empty file" : std::strerror(errno));
        ::close(mMapDescriptor);
        mMapDescriptor = -1;
        return nullptr;
    }
    mpMappedAddress = pAddress;
    // munmap needs this length later, so it must be stored together with the address.
    mulMappedLength = static_cast<uint32_t>(length);
    return pAddress;
}

bool KWFile::Exists(std::string& strPath)
{
    for (char& c : strPath)
        if (c == '\\')
            c = '/';
    // The cast selects the const overload; without it this function would call itself forever.
    // Unlike that overload, this one leaves the caller's string with forward slashes.
    return Exists(static_cast<const std::string&>(strPath));
}

bool KWFile::Exists(const std::string& strGiven)
{
    std::string strPath = strGiven;
    for (char& c : strPath)
        if (c == '\\')
            c = '/';
    if (strPath.empty())
        return false;
    // Folders count as existing too, since stat succeeds for them.
    return PathExists(strPath) || !ResolveCaseInsensitive(strPath).empty();
}

// Returns 0 once the path is found, with strPath changed to the place: "a.txt" found under "Mods"
// becomes "Mods/a.txt". Case is not corrected, so the result still needs a case-blind open. On -1
// the slashes remain converted.
int32_t KWFile::GetValidPath(std::string& strPath, bool bAsk)
{
    for (char& c : strPath)
        if (c == '\\')
            c = '/';
    for (;;)
    {
        if (Exists(static_cast<const std::string&>(strPath)))
            return 0;
        for (const std::string& strFolder : mvectorAlternatePath)
        {
            const std::string strCandidate = strFolder + "/" + strPath;
            if (Exists(strCandidate))
            {
                strPath = strCandidate;
                return 0;
            }
        }
        if (bAsk && mFileNotFoundCallback != nullptr && mFileNotFoundCallback(strPath))
            continue;
        return -1;
    }
}

int32_t KWFile::AddAlternatePath(const std::string& strFolder)
{
    // Folders are compared as plain text, so "Mods" and "Mods/" are two entries. Their order here
    // is the order in which they are searched.
    for (const std::string& strListed : mvectorAlternatePath)
        if (strListed == strFolder)
            return kErrPathListed;
    mvectorAlternatePath.push_back(strFolder);
    return 0;
}

int32_t KWFile::RemoveAlternatePath(const std::string& strFolder)
{
    for (auto it = mvectorAlternatePath.begin(); it != mvectorAlternatePath.end(); ++it)
    {
        if (*it == strFolder)
        {
            // erase invalidates the iterator, so the loop must end here; AddAlternatePath admits
            // no duplicates that would need a second pass.
            mvectorAlternatePath.erase(it);
            return 0;
        }
    }
    return kErrPathNotListed;
}

bool KWFile::SetFileNotFoundCallback(FileNotFoundCallback pCallback)
{
    mFileNotFoundCallback = pCallback;
    return true;
}

bool KWFile::Delete(const std::string& strPath)
{
    std::string strReal = PathExists(strPath) ? strPath : ResolveCaseInsensitive(strPath);
    if (strReal.empty())
        return false;
    struct stat info;
    // Folders need rmdir, which fails unless they are empty, so a filled folder is not deleted.
    if (::stat(strReal.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
        return ::rmdir(strReal.c_str()) == 0;
    return ::unlink(strReal.c_str()) == 0;
}

bool KWFile::CreateNewDirectory(const std::string& strPath)
{
    std::string strReal = Resolve(strPath, true);
    if (strReal.empty())
        strReal = strPath;
    // Creates the last folder only; its parents must exist. If "Data" is there, a request for
    // "data" resolves to it and fails. The umask narrows the 0777.
    return ::mkdir(strReal.c_str(), 0777) == 0;
}

bool KWFile::Rename(const std::string& strOld, const std::string& strNew)
{
    std::string strFrom = PathExists(strOld) ? strOld : ResolveCaseInsensitive(strOld);
    if (strFrom.empty())
        return false;
    // A target that differs only in case from an existing file resolves to that file, which rename
    // then replaces.
    std::string strTo = Resolve(strNew, true);
    if (strTo.empty())
        strTo = strNew;
    return std::rename(strFrom.c_str(), strTo.c_str()) == 0;
}

std::string KWFile::ResolveCaseInsensitive(const std::string& strPath)
{
    return Resolve(strPath, false);
}

std::FILE* KWFile::open_caseinsensitive(const char* pszPath, const char* pszMode)
{
    if (pszPath == nullptr || pszMode == nullptr || *pszPath == '\0')
        return nullptr;
    const std::string strPath = pszPath;
    std::string strReal = Resolve(strPath, IsWriteMode(pszMode));
    // The callers here have already tried the name as given, so a resolution that changes nothing
    // is not opened a second time.
    if (strReal.empty() || strReal == strPath)
        return nullptr;
    std::fprintf(stderr, "*** Openining case insensitive: %s\n", strReal.c_str());
    return std::fopen(strReal.c_str(), pszMode);
}

std::FILE* KWFile::TryAlternatePath(const std::string& strName, const char* pszMode)
{
    for (const std::string& strFolder : mvectorAlternatePath)
    {
        // This also runs for writes: when the given path cannot be created, the file ends up in
        // the first alternate folder that accepts it.
        std::FILE* pStream = OpenAnyCase(strFolder + "/" + strName, pszMode);
        if (pStream != nullptr)
            return pStream;
    }
    return nullptr;
}

int32_t KWFile::VirtualOpen(const std::string&)
{
    // Archive members are indexed and listed, never opened by name.
    return -1;
}

bool KWFile::GetArchiveEntry(uint16_t uwIndex, std::string& strName, KWFileArchiveEntry& entry)
{
    if (uwIndex >= mapVirtualFile.size())
        return false;
    // The index follows the sorted order of names, so opening or closing an archive can shift it.
    // Each call walks from the beginning.
    auto it = mapVirtualFile.begin();
    std::advance(it, uwIndex);
    strName = it->first;
    entry = it->second;
    return true;
}

// Reads a 16-byte header with the count at offset 12, then one 88-byte record per member: an
// 80-byte name and two 32-bit values. Both tables are filled only after every record has been
// read, so a damaged archive leaves them untouched.
int32_t KWFile::OpenArchive(const std::string& strPath)
{
    // Serves only to carry the archive's dates; it has no stream, so its destructor closes
    // nothing.
    KWFile probe;
    probe.TakeDates(strPath);
    std::FILE* pStream = std::fopen(strPath.c_str(), "rb");
    if (pStream == nullptr)
        pStream = open_caseinsensitive(strPath.c_str(), "rb");
    if (pStream == nullptr)
        return kErrNotFound;

    // As an external stream it is not closed by this object's destructor. Each failing exit below
    // must therefore close pStream itself, and on success mapArchive takes it over.
    KWFile archive(pStream, true);
    char header[16];
    if (archive.Serialize(header, 16) != 0 || std::memcmp(header, "TQDARC\0", 7) != 0)
    {
        std::fclose(pStream);
        return kErrNotArchive;
    }
    // A count of 2 needs 176 bytes after the header. The product below is taken in 64 bits so that
    // a huge count cannot wrap to a small one, and the subtraction cannot go below zero because 16
    // bytes were already read.
    uint32_t ulCount;
    std::memcpy(&ulCount, header + 12, 4);
    // The count comes from the file: it must fit in the bytes that follow.
    if (static_cast<uint64_t>(ulCount) * 88u > archive.GetSize() - 16u)
    {
        std::fclose(pStream);
        return kErrIncoherentArchive;
    }
    KWArchiveEntry entry;
    entry.mpStream = pStream;
    entry.mulCount = ulCount;
    entry.mRecords.resize(ulCount);
    for (KWArchiveRecord& record : entry.mRecords)
    {
        if (archive.Serialize(record.mszName, 80) != 0 || !archive.SerializeValue(record.mulValue80) ||
            !archive.SerializeValue(record.mulValue84))
        {
            std::fclose(pStream);
            return kErrIncoherentArchive;
        }
        // A name may fill all 80 bytes; the forced terminator lets it be used as a C string for
        // the map keys here and in CloseArchive.
        record.mszName[79] = '\0';
    }
    for (const KWArchiveRecord& record : entry.mRecords)
    {
        KWFileArchiveEntry member;
        member.mstrArchivePath = strPath;
        member.mpStream = pStream;
        member.mulValue80 = record.mulValue80;
        member.mulValue84 = record.mulValue84;
        member.mslCreation = probe.mslCreationDate;
        member.mslLastAccess = probe.mslLastAccessDate;
        member.mslLastWrite = probe.mslLastWriteDate;
        mapVirtualFile.emplace(record.mszName, member);  // the first archive to list a name keeps it
    }
    auto previous = mapArchive.find(strPath);
    if (previous != mapArchive.end())
    {
        // Indexing the same archive twice would leak its first stream.
        std::fclose(pStream);
        return 0;
    }
    mapArchive.emplace(strPath, std::move(entry));
    return 0;
}

int32_t KWFile::CloseArchive(const std::string& strPath)
{
    auto it = mapArchive.find(strPath);
    if (it == mapArchive.end())
        return kErrNotFound;
    for (const KWArchiveRecord& record : it->second.mRecords)
    {
        auto member = mapVirtualFile.find(record.mszName);
        // A name that occurs twice in one archive has a single entry, so its second record ends up
        // here and is only reported.
        if (member == mapVirtualFile.end())
        {
            KWError(false, __FILE__, __LINE__, "Warning, unable to find a file entry while closing an archive");
            continue;
        }
        // A name that an earlier archive listed first stays with that archive.
        if (member->second.mstrArchivePath == strPath)
            mapVirtualFile.erase(member);
    }
    if (it->second.mpStream != nullptr)
        std::fclose(it->second.mpStream);
    // strPath may be a reference to this entry's own key, as it is when CloseAllArchives calls, so
    // it must not be used after the erase.
    mapArchive.erase(it);
    return 0;
}

void KWFile::CloseAllArchives()
{
    // Each successful close removes the first archive, so the loop ends with an empty map; the
    // break prevents endless repetition if a close fails.
    while (!mapArchive.empty())
        if (CloseArchive(mapArchive.begin()->first) != 0)
            break;
}

uint16_t KWFile::GetNumberOfArchiveEntries()
{
    return static_cast<uint16_t>(mapVirtualFile.size());
}

std::string ConvertWideStringToString(const std::wstring& wstr)
{
    std::string str;
    str.reserve(wstr.size());
    for (wchar_t c : wstr)
        str += static_cast<char>(static_cast<uint32_t>(c) & 0xFFu);
    return str;
}
