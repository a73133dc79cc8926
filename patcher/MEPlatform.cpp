/*
 * Does the file, process and identity work on Linux through direct system calls, and keeps
 * resource forks and Finder info in a "._name" AppleDouble file beside the file they belong to.
 * FileSystem looks paths up through Resolve, which matches names with case ignored; fork paths are
 * turned aside to ReadSidecar and WriteSidecar. Changes ask AllowWrite before they touch the disk.
 * A group of checks tells where a path really leads once links are followed. ProcessRunner gathers
 * a child's output under a time-out, and PrivilegedRunner builds on it with pkexec. TempFolder
 * makes a private folder and removes it through FileSystem.
 */
#include "MEPlatform.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <climits>
#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <linux/fs.h>
#include <memory>
#include <poll.h>
#include <pwd.h>
#include <strings.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <time.h>
#include <unistd.h>

extern char** environ;

namespace mendrel
{
// Linux has no such path: IsForkPath strips the ending and the fork's bytes are kept in the
// sidecar instead.
const char* const kNamedForkSuffix = "/..namedfork/rsrc";

// ---------------------------------------------------------------- paths

std::string JoinPath(const std::string& strBase, const std::string& strComponent)
{
    // An empty base adds no slash, so a relative component stays relative.
    std::string strJoined = strBase.empty() ? strComponent : strBase + "/" + strComponent;
    std::string strOut;
    // Runs of slashes shrink to one: "/a//" and "/b/" join to "/a////b/", which becomes "/a/b/"
    // here and "/a/b" below.
    for (char c : strJoined)
        if (c != '/' || strOut.empty() || strOut.back() != '/')
            strOut += c;
    // The size test keeps the root "/" from becoming an empty path.
    if (strOut.size() > 1 && strOut.back() == '/')
        strOut.pop_back();
    return strOut;
}

std::string DirName(const std::string& strPath)
{
    // Trailing slashes and doubled slashes do not count as levels: for "/a//b/" end stops at 5,
    // the slash is found at 3 and moved back to 2, giving "/a".
    size_t end = strPath.size();
    while (end > 1 && strPath[end - 1] == '/')
        --end;
    size_t slash = strPath.rfind('/', end - 1);
    // A bare name lives in the current folder, so callers get a folder they can open or join to.
    if (slash == std::string::npos)
        return ".";
    while (slash > 0 && strPath[slash - 1] == '/')
        --slash;
    return slash == 0 ? "/" : strPath.substr(0, slash);
}

std::string BaseName(const std::string& strPath)
{
    // Trailing slashes are skipped as in DirName, so both split a path at the same place; "/a/b/"
    // gives "b", and "/" gives "".
    size_t end = strPath.size();
    while (end > 1 && strPath[end - 1] == '/')
        --end;
    size_t slash = strPath.rfind('/', end - 1);
    return strPath.substr(slash == std::string::npos ? 0 : slash + 1, end - (slash == std::string::npos ? 0 : slash + 1));
}

std::vector<std::string> PathComponents(const std::string& strPath)
{
    std::vector<std::string> parts;
    std::string strPart;
    for (char c : strPath)
    {
        if (c == '/')
        {
            // Empty parts from leading or doubled slashes are dropped, so the result does not show
            // whether the path was absolute; callers look at the first character for that.
            if (!strPart.empty())
                parts.push_back(strPart);
            strPart.clear();
        }
        else
            strPart += c;
    }
    if (!strPart.empty())
        parts.push_back(strPart);
    return parts;
}

std::string ExpandTilde(const std::string& strPath)
{
    // Just "~" and "~/..." are expanded. "~name/..." comes back unchanged, since other users'
    // homes are not looked up.
    if (strPath.empty() || strPath[0] != '~' || (strPath.size() > 1 && strPath[1] != '/'))
        return strPath;
    // HOME wins over the account database, so a caller's environment can redirect the home folder.
    const char* pszHome = std::getenv("HOME");
    if (pszHome == nullptr)
    {
        const passwd* pw = ::getpwuid(::getuid());
        pszHome = pw != nullptr ? pw->pw_dir : "/";
    }
    return std::string(pszHome) + strPath.substr(1);
}

std::string JoinLines(const std::vector<std::string>& parts, char separator)
{
    std::string strOut;
    for (size_t i = 0; i < parts.size(); ++i)
    {
        if (i != 0)
            strOut += separator;
        strOut += parts[i];
    }
    return strOut;
}

bool IsForkPath(const std::string& strPath, std::string* pstrFile)
{
    const size_t n = std::strlen(kNamedForkSuffix);
    // The size test comes first because the subtraction would wrap round for a path shorter than
    // the suffix.
    if (strPath.size() < n || strPath.compare(strPath.size() - n, n, kNamedForkSuffix) != 0)
        return false;
    // Written on a match and left alone otherwise; ParentInside and StaysInside rely on this by
    // presetting it to the whole path.
    if (pstrFile != nullptr)
        *pstrFile = strPath.substr(0, strPath.size() - n);
    return true;
}

std::string SidecarPath(const std::string& strFile)
{
    std::string strDir = DirName(strFile);
    // "/a/b" gives "/a/._b". For a file in the root the folder is dropped, so "/b" gives "/._b"
    // and not "//._b".
    return (strDir == "/" ? "" : strDir) + "/._" + BaseName(strFile);
}

bool IsSidecarName(const std::string& strName)
{
    // More than two characters are needed: "._" by itself names no file that it could belong to.
    return strName.size() > 2 && strName[0] == '.' && strName[1] == '_';
}

bool ReadChunks(const std::string& strPath, const std::function<void(const char*, size_t)>& take)
{
    // Only plain files are read: a device or a pipe could give bytes forever
    // (and opening a pipe without O_NONBLOCK waits for a writer).
    int fd = ::open(strPath.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    struct stat st;
    // The type is checked on the open descriptor, so what is tested is also what is read, even if
    // the path is replaced meanwhile.
    bool bOk = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    // One buffer serves every read of the thread: a fresh, zeroed megabyte
    // per file cost more than the digests of small files.
    const size_t kBufferSize = size_t(1) << 20;
    // Because the buffer is shared within a thread, take must not call ReadChunks itself, nor keep
    // the pointer after it returns.
    static thread_local std::unique_ptr<char[]> buffer(new char[kBufferSize]);
    while (bOk)
    {
        ssize_t got = ::read(fd, buffer.get(), kBufferSize);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
        {
            // Zero bytes is the end of the file and a success; a negative count is an error. After
            // an error take may already have received the first part, so callers must go by the
            // result.
            bOk = got == 0;
            break;
        }
        take(buffer.get(), size_t(got));
    }
    ::close(fd);
    return bOk;
}

// ---------------------------------------------------------------- AppleDouble

namespace
{
const uint32_t kAppleDoubleMagic = 0x00051607;
const uint32_t kAppleDoubleVersion = 0x00020000;
const uint32_t kEntryResourceFork = 2;
const uint32_t kEntryFinderInfo = 9;
// Both the space reserved for the entry and the padding in BuildAppleDouble come from this, so the
// fork's offset stays right.
const size_t kFinderInfoSize = 32;

uint32_t GetBE32(const std::string& s, size_t at)
{
    // The uint8_t step matters where char is signed: a byte such as 0xFF would otherwise spread
    // ones over the higher bits. The caller must ensure that four bytes exist at this position.
    return (uint32_t(uint8_t(s[at])) << 24) | (uint32_t(uint8_t(s[at + 1])) << 16) |
           (uint32_t(uint8_t(s[at + 2])) << 8) | uint32_t(uint8_t(s[at + 3]));
}
void PutBE32(std::string& s, uint32_t v)
{
    s += char(v >> 24);
    s += char(v >> 16);
    s += char(v >> 8);
    s += char(v);
}
}  // namespace

bool ParseAppleDouble(const std::string& strBytes, std::string& strFork, FinderInfo& info, bool& bHasInfo)
{
    // The outputs are reset first, but a failure at a later entry can leave data from an earlier
    // one; they count when the result is true. info is not written unless a Finder info entry is
    // found.
    strFork.clear();
    bHasInfo = false;
    // 26 bytes is the fixed header: magic, version, 16 bytes of filler and a two-byte entry count.
    // The size test must come before the reads.
    if (strBytes.size() < 26 || GetBE32(strBytes, 0) != kAppleDoubleMagic || GetBE32(strBytes, 4) != kAppleDoubleVersion)
        return false;
    const size_t count = (size_t(uint8_t(strBytes[24])) << 8) | uint8_t(strBytes[25]);
    // Each entry takes 12 bytes (id, offset, length), so two entries need at least 26 + 24 = 50
    // bytes.
    if (26 + count * 12 > strBytes.size())
        return false;
    for (size_t i = 0; i < count; ++i)
    {
        const size_t at = 26 + i * 12;
        const uint32_t id = GetBE32(strBytes, at);
        // Held in 64 bits so that the sum of two large 32-bit values cannot wrap round and pass
        // the bounds test below.
        const uint64_t offset = GetBE32(strBytes, at + 4);
        const uint64_t length = GetBE32(strBytes, at + 8);
        if (offset + length > strBytes.size())
            return false;
        if (id == kEntryResourceFork)
            strFork = strBytes.substr(offset, length);
        else if (id == kEntryFinderInfo && length >= 8)
        {
            info.type = GetBE32(strBytes, offset);
            info.creator = GetBE32(strBytes, offset + 4);
            bHasInfo = true;
        }
    }
    return true;
}

std::string BuildAppleDouble(const std::string& strFork, const FinderInfo* pInfo)
{
    // The fork entry is written even for an empty fork; the Finder info entry just when info is
    // given.
    const uint32_t count = pInfo != nullptr ? 2 : 1;
    std::string s;
    PutBE32(s, kAppleDoubleMagic);
    PutBE32(s, kAppleDoubleVersion);
    s.append(16, '\0');
    s += char(count >> 8);
    s += char(count);
    // Data starts after the entry table: with info, 26 + 24 = 50 for the info and 50 + 32 = 82 for
    // the fork; without it the fork starts at 38. The entries and the data below must keep this
    // same order.
    uint32_t offset = 26 + count * 12;
    if (pInfo != nullptr)
    {
        PutBE32(s, kEntryFinderInfo);
        PutBE32(s, offset);
        PutBE32(s, kFinderInfoSize);
        offset += kFinderInfoSize;
    }
    PutBE32(s, kEntryResourceFork);
    PutBE32(s, offset);
    PutBE32(s, uint32_t(strFork.size()));
    if (pInfo != nullptr)
    {
        std::string strInfo;
        PutBE32(strInfo, pInfo->type);
        PutBE32(strInfo, pInfo->creator);
        // Type and creator fill the first 8 bytes and zeros the other 24, to match the length
        // announced in the entry.
        strInfo.resize(kFinderInfoSize, '\0');
        s += strInfo;
    }
    return s + strFork;
}

// ---------------------------------------------------------------- files

bool FileSystem::AllowWrite(const std::string&) { return true; }

std::string FileSystem::Resolve(const std::string& strPath)
{
    // Must come before the later look at the first character, and gives callers an empty path back
    // to refuse.
    if (strPath.empty())
        return strPath;
    std::string strFile;
    // The file part is matched by itself, since a lookup of the suffix on disk would find nothing.
    if (IsForkPath(strPath, &strFile))
        return Resolve(strFile) + kNamedForkSuffix;
    struct stat st;
    // An exact spelling wins over one that differs in case, and saves reading folders.
    if (::lstat(strPath.c_str(), &st) == 0)
        return strPath;
    // The walk matches one level at a time. With "/games/Data" on disk, "/Games/data/New.txt"
    // becomes "/games", then "/games/Data", and then keeps "New.txt" as given when nothing there
    // matches. So paths yet to be created also resolve into the existing folders.
    std::string strOut = strPath[0] == '/' ? "" : ".";
    std::vector<std::string> parts = PathComponents(strPath);
    for (size_t i = 0; i < parts.size(); ++i)
    {
        std::string strNext = strOut + "/" + parts[i];
        if (::lstat(strNext.c_str(), &st) != 0 && parts[i] != "." && parts[i] != "..")
        {
            if (DIR* dir = ::opendir(strOut.empty() ? "/" : strOut.c_str()))
            {
                // The first match in the folder's own order is taken, so with several spellings
                // differing in case the choice is not fixed.
                while (const dirent* ent = ::readdir(dir))
                    if (::strcasecmp(ent->d_name, parts[i].c_str()) == 0)
                    {
                        strNext = strOut + "/" + ent->d_name;
                        break;
                    }
                ::closedir(dir);
            }
        }
        strOut = strNext;
    }
    // The leading "." was added for the walk and is removed again, so a relative path keeps its
    // form.
    if (strPath[0] != '/' && strOut.compare(0, 2, "./") == 0)
        strOut = strOut.substr(2);
    return strOut;
}

bool FileSystem::Exists(const std::string& strPath)
{
    FileStat st;
    return Stat(strPath, st);
}

bool FileSystem::Stat(const std::string& strPath, FileStat& out)
{
    struct stat st;
    // lstat describes a link itself and not its target, so Exists is true for a dangling link as
    // well. out is untouched on failure.
    if (strPath.empty() || ::lstat(Resolve(strPath).c_str(), &st) != 0)
        return false;
    out.bDirectory = S_ISDIR(st.st_mode);
    out.bLink = S_ISLNK(st.st_mode);
    out.mode = st.st_mode & 07777;
    out.uid = st.st_uid;
    out.gid = st.st_gid;
    out.mtime = st.st_mtime;
    out.size = uint64_t(st.st_size);
    return true;
}

bool FileSystem::Access(const std::string& strPath, int mode)
{
    // Unlike Stat, access follows links and judges by the real user id, not the effective one.
    return ::access(Resolve(strPath).c_str(), mode) == 0;
}

namespace
{
bool ReadWhole(const std::string& strPath, std::string& strBytes)
{
    strBytes.clear();
    return ReadChunks(strPath, [&](const char* p, size_t n) {
        strBytes.append(p, n);
    });
}

bool WriteWhole(const std::string& strPath, const std::string& strBytes, uint32_t mode, bool bTruncate)
{
    // A link in the file's place is never written through.
    int fd = ::open(strPath.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | (bTruncate ? O_TRUNC : O_EXCL), mode);
    if (fd < 0)
        return false;
    size_t done = 0;
    while (done < strBytes.size())
    {
        // write may take less than was asked for, so the rest is offered again from where it
        // stopped.
        ssize_t put = ::write(fd, strBytes.data() + done, strBytes.size() - done);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
        {
            ::close(fd);
            return false;
        }
        done += size_t(put);
    }
    // Some file systems report a failed write at close, so its result decides too.
    return ::close(fd) == 0;
}
}  // namespace

bool FileSystem::ReadSidecar(const std::string& strFile, std::string& strFork, FinderInfo* pInfo, bool& bHasInfo)
{
    strFork.clear();
    bHasInfo = false;
    std::string strBytes;
    // No sidecar means an empty fork and no info, which is a success; other read errors are not.
    // This rests on errno from the open in ReadChunks, so no other call may come in between.
    if (!ReadWhole(SidecarPath(strFile), strBytes))
        return errno == ENOENT;
    FinderInfo info;
    if (!ParseAppleDouble(strBytes, strFork, info, bHasInfo))
        return false;
    // Copied even when no info entry was found, so callers must look at bHasInfo before using it.
    if (pInfo != nullptr)
        *pInfo = info;
    return true;
}

bool FileSystem::WriteSidecar(const std::string& strFile, const std::string& strFork, const FinderInfo* pInfo)
{
    const std::string strSidecar = SidecarPath(strFile);
    if (!AllowWrite(strSidecar))
        return false;
    // With neither fork nor info left to keep, the sidecar is removed instead of written empty;
    // one that was already absent counts as done.
    if (strFork.empty() && pInfo == nullptr)
        return ::unlink(strSidecar.c_str()) == 0 || errno == ENOENT;
    return WriteFile(strSidecar, BuildAppleDouble(strFork, pInfo), true);
}

bool FileSystem::ReadFile(const std::string& strPath, std::string& strBytes)
{
    std::string strFile;
    if (IsForkPath(strPath, &strFile))
        return ReadResourceFork(strFile, strBytes);
    return ReadWhole(Resolve(strPath), strBytes);
}

bool FileSystem::ReadResourceFork(const std::string& strPath, std::string& strFork)
{
    bool bHasInfo = false;
    return ReadSidecar(Resolve(strPath), strFork, nullptr, bHasInfo);
}

bool FileSystem::WriteResourceFork(const std::string& strPath, const std::string& strFork)
{
    const std::string strFile = Resolve(strPath);
    std::string strOld;
    FinderInfo info;
    bool bHasInfo = false;
    // The fork and the Finder info share one sidecar that is rewritten whole, so the present info
    // is read first and carried over.
    ReadSidecar(strFile, strOld, &info, bHasInfo);
    return WriteSidecar(strFile, strFork, bHasInfo ? &info : nullptr);
}

bool FileSystem::ReadFinderInfo(const std::string& strPath, FinderInfo& info)
{
    std::string strFork;
    bool bHasInfo = false;
    // A sidecar without an info entry, or no sidecar, gives false.
    return ReadSidecar(Resolve(strPath), strFork, &info, bHasInfo) && bHasInfo;
}

bool FileSystem::WriteFinderInfo(const std::string& strPath, const FinderInfo& info)
{
    const std::string strFile = Resolve(strPath);
    std::string strFork;
    FinderInfo old;
    bool bHasInfo = false;
    // The counterpart of WriteResourceFork: the fork is read here so that writing new info does
    // not drop it.
    ReadSidecar(strFile, strFork, &old, bHasInfo);
    return WriteSidecar(strFile, strFork, &info);
}

bool FileSystem::ListFolder(const std::string& strPath, std::vector<std::string>& names)
{
    DIR* dir = ::opendir(Resolve(strPath).c_str());
    if (dir == nullptr)
        return false;
    while (const dirent* ent = ::readdir(dir))
        if (std::strcmp(ent->d_name, ".") != 0 && std::strcmp(ent->d_name, "..") != 0)
            names.push_back(ent->d_name);
    ::closedir(dir);
    // Sorting makes the order independent of the file system. It covers the whole vector,
    // including names the caller had in it before.
    std::sort(names.begin(), names.end());
    return true;
}

bool FileSystem::ListTree(const std::string& strPath, std::vector<std::string>& items)
{
    // Items are built on the resolved folder, so they start with exactly this prefix; Copy cuts it
    // off by length.
    const std::string strDir = Resolve(strPath);
    DIR* dir = ::opendir(strDir.c_str());
    if (dir == nullptr)
        return false;
    std::vector<std::string> names;
    while (const dirent* ent = ::readdir(dir))
        if (std::strcmp(ent->d_name, ".") != 0 && std::strcmp(ent->d_name, "..") != 0)
            names.push_back(ent->d_name);
    ::closedir(dir);
    std::sort(names.begin(), names.end());
    for (const std::string& strName : names)
    {
        const std::string strItem = strDir + "/" + strName;
        // A folder is listed before what it holds. Copy relies on this to make folders first, and
        // Remove walks backwards to empty them first.
        items.push_back(strItem);
        struct stat st;
        // lstat keeps the walk from entering a link to a folder, so it neither leaves the tree nor
        // runs in circles.
        if (::lstat(strItem.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
            ListTree(strItem, items);
    }
    return true;
}

bool FileSystem::WriteFile(const std::string& strPath, const std::string& strBytes, bool bAtomically)
{
    std::string strFile;
    // Fork writes go to the sidecar, which is replaced by rename whatever bAtomically says.
    if (IsForkPath(strPath, &strFile))
        return WriteResourceFork(strFile, strBytes);
    const std::string strTarget = Resolve(strPath);
    if (!AllowWrite(strTarget))
        return false;
    if (!bAtomically)
        return WriteWhole(strTarget, strBytes, 0644, true);
    // Written whole beside the destination, then renamed over it.
    struct stat st;
    // A replaced file keeps its permission bits, read through a link if there is one; a new file
    // gets 0644.
    const uint32_t mode = ::stat(strTarget.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0644;
    for (int attempt = 0; attempt < 100; ++attempt)
    {
        // The temporary file sits in the same folder because rename works within a single file
        // system. Process id and attempt number keep names apart between running copies.
        const std::string strTemp = JoinPath(DirName(strTarget), ".mendrel-" + std::to_string(::getpid()) + "-" +
                                                                      std::to_string(attempt) + "-" + BaseName(strTarget));
        if (!AllowWrite(strTemp))
            return false;
        if (!WriteWhole(strTemp, strBytes, mode, false))
        {
            // The name is taken, by an earlier run or another thread, so the next number is tried,
            // up to 100 of them.
            if (errno == EEXIST)
                continue;
            ::unlink(strTemp.c_str());
            return false;
        }
        ::chmod(strTemp.c_str(), mode);
        // Readers see the old contents or the new, not a half-written file. A link at the
        // destination is itself replaced; its target is not written.
        if (::rename(strTemp.c_str(), strTarget.c_str()) != 0)
        {
            ::unlink(strTemp.c_str());
            return false;
        }
        return true;
    }
    return false;
}

bool FileSystem::MakeDirectories(const std::string& strPath)
{
    const std::string strDir = Resolve(strPath);
    if (!AllowWrite(strDir))
        return false;
    // The path is rebuilt level by level: "a/b" is tried as "./a" and then "./a/b".
    std::string strSoFar = strDir[0] == '/' ? "" : ".";
    for (const std::string& strPart : PathComponents(strDir))
    {
        strSoFar += "/" + strPart;
        struct stat st;
        // stat follows links, so a link to a folder serves as a level; anything else that is not a
        // folder ends the attempt.
        if (::stat(strSoFar.c_str(), &st) == 0)
        {
            if (!S_ISDIR(st.st_mode))
                return false;
            continue;
        }
        if (!AllowWrite(strSoFar))
            return false;
        // EEXIST is accepted because another process may make the folder between the stat and this
        // call.
        if (::mkdir(strSoFar.c_str(), 0755) != 0 && errno != EEXIST)
            return false;
    }
    return true;
}

bool FileSystem::Remove(const std::string& strPath)
{
    const std::string strTarget = Resolve(strPath);
    if (!AllowWrite(strTarget))
        return false;
    struct stat st;
    if (::lstat(strTarget.c_str(), &st) != 0)
        return false;
    if (S_ISDIR(st.st_mode))
    {
        std::vector<std::string> items;
        ListTree(strTarget, items);
        // Backwards, so that a folder is empty by the time rmdir reaches it. A refusal or error
        // stops midway, and what is already gone stays gone.
        for (auto it = items.rbegin(); it != items.rend(); ++it)
        {
            if (!AllowWrite(*it))
                return false;
            struct stat sti;
            // The condition as a whole, lstat and folder test together, picks rmdir or unlink.
            // Links go to unlink, so their targets are kept.
            if (::lstat(it->c_str(), &sti) == 0 && S_ISDIR(sti.st_mode) ? ::rmdir(it->c_str()) != 0
                                                                       : ::unlink(it->c_str()) != 0)
                return false;
        }
        return ::rmdir(strTarget.c_str()) == 0;
    }
    if (::unlink(strTarget.c_str()) != 0)
        return false;
    // A single file takes its sidecar with it. Inside a folder the sidecars are ordinary items of
    // the listing and need no such step. Failure here does not change the result.
    const std::string strSidecar = SidecarPath(strTarget);
    if (::lstat(strSidecar.c_str(), &st) == 0 && AllowWrite(strSidecar))
        ::unlink(strSidecar.c_str());
    return true;
}

bool FileSystem::CopyOne(const std::string& strFrom, const std::string& strTo)
{
    struct stat st;
    if (::lstat(strFrom.c_str(), &st) != 0 || !AllowWrite(strTo))
        return false;
    // Links are made anew with the same text, not followed, so a relative link points from its new
    // place.
    if (S_ISLNK(st.st_mode))
    {
        char szLink[4096];
        ssize_t n = ::readlink(strFrom.c_str(), szLink, sizeof(szLink) - 1);
        if (n < 0)
            return false;
        szLink[n] = '\0';
        return ::symlink(szLink, strTo.c_str()) == 0;
    }
    // A folder that is already there is accepted; the files to go in it are still created
    // exclusively and do not overwrite.
    if (S_ISDIR(st.st_mode))
        return ::mkdir(strTo.c_str(), st.st_mode & 07777) == 0 || errno == EEXIST;
    std::string strBytes;
    // The umask can trim the mode at creation, and the set-id and sticky bits are left out here;
    // the chmod below sets the full mode.
    if (!ReadWhole(strFrom, strBytes) || !WriteWhole(strTo, strBytes, st.st_mode & 0777, false))
        return false;
    ::chmod(strTo.c_str(), st.st_mode & 07777);
    // Set last, because writing the contents would renew the modification time.
    struct timespec times[2] = {st.st_atim, st.st_mtim};
    ::utimensat(AT_FDCWD, strTo.c_str(), times, AT_SYMLINK_NOFOLLOW);
    return true;
}

bool FileSystem::Copy(const std::string& strFrom, const std::string& strTo)
{
    const std::string strSource = Resolve(strFrom);
    const std::string strDest = Resolve(strTo);
    struct stat st;
    // Copy does not merge or overwrite: the source must exist and the destination must not.
    if (::lstat(strSource.c_str(), &st) != 0 || ::lstat(strDest.c_str(), &st) == 0)
        return false;
    if (!CopyOne(strSource, strDest))
        return false;
    if (S_ISDIR(st.st_mode))
    {
        std::vector<std::string> items;
        ListTree(strSource, items);
        for (const std::string& strItem : items)
            if (!CopyOne(strItem, strDest + strItem.substr(strSource.size())))
                return false;
        return true;
    }
    const std::string strSidecar = SidecarPath(strSource);
    if (::lstat(strSidecar.c_str(), &st) == 0)
        return CopyOne(strSidecar, SidecarPath(strDest));
    return true;
}

bool FileSystem::Rename(const std::string& strFrom, const std::string& strTo)
{
    const std::string strSource = Resolve(strFrom);
    const std::string strDest = Resolve(strTo);
    if (!AllowWrite(strSource) || !AllowWrite(strDest))
        return false;
    struct stat st;
    // Must be known before the rename, after which nothing is left at the source to look at.
    const bool bFile = ::lstat(strSource.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
    if (::rename(strSource.c_str(), strDest.c_str()) != 0)
        return false;
    if (bFile)
    {
        const std::string strOldSidecar = SidecarPath(strSource);
        const std::string strNewSidecar = SidecarPath(strDest);
        if (AllowWrite(strOldSidecar) && AllowWrite(strNewSidecar))
        {
            // The sidecar follows its file. If the source had none, one left at the destination is
            // deleted, or the renamed file would take on the fork and info of the file it
            // replaced.
            if (::lstat(strOldSidecar.c_str(), &st) == 0)
                ::rename(strOldSidecar.c_str(), strNewSidecar.c_str());
            else
                ::unlink(strNewSidecar.c_str());
        }
    }
    return true;
}

bool FileSystem::SetMode(const std::string& strPath, uint32_t mode)
{
    const std::string strTarget = Resolve(strPath);
    struct stat st;
    // chmod follows links; a link keeps its own (meaningless) mode.
    if (!AllowWrite(strTarget) || ::lstat(strTarget.c_str(), &st) != 0 || S_ISLNK(st.st_mode))
        return false;
    return ::chmod(strTarget.c_str(), mode & 07777) == 0;
}

bool FileSystem::SetModificationTime(const std::string& strPath, int64_t seconds)
{
    const std::string strTarget = Resolve(strPath);
    if (!AllowWrite(strTarget))
        return false;
    struct timespec times[2];
    times[0].tv_sec = 0;
    // UTIME_OMIT keeps the access time as it is. For a link the call below sets the link's own
    // time, not its target's.
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = time_t(seconds);
    times[1].tv_nsec = 0;
    return ::utimensat(AT_FDCWD, strTarget.c_str(), times, AT_SYMLINK_NOFOLLOW) == 0;
}

namespace
{
std::string RealPathOf(const std::string& strPath)
{
    char sz[PATH_MAX];
    return ::realpath(strPath.c_str(), sz) != nullptr ? std::string(sz) : std::string();
}

bool WithinFolder(const std::string& strReal, const std::string& strRealBase)
{
    // RealPathOf gives "" when a path cannot be resolved, and that counts as outside.
    if (strReal.empty() || strRealBase.empty())
        return false;
    if (strRealBase == "/" || strReal == strRealBase)
        return true;
    // The slash test stops a shared name prefix from passing: with base "/a/b", "/a/bc" has 'c' at
    // position 4 and is outside, while "/a/b/c" has '/' there.
    return strReal.size() > strRealBase.size() && strReal.compare(0, strRealBase.size(), strRealBase) == 0 &&
           strReal[strRealBase.size()] == '/';
}

// The deepest existing folder on the way to a path's leaf; "" when the part
// still to be made climbs with "..".
std::string ExistingHead(const std::string& strPath)
{
    std::string strHead = DirName(strPath);
    struct stat st;
    // lstat lets a dangling link end the search as existing; realpath then fails on it, so
    // ParentInside answers false instead of passing over the link.
    while (::lstat(strHead.c_str(), &st) != 0)
    {
        // A ".." below a folder that does not exist cannot be resolved yet, so where it would lead
        // is unknown. "/" and "." end the climb.
        if (BaseName(strHead) == ".." || strHead == "/" || strHead == ".")
            return std::string();
        strHead = DirName(strHead);
    }
    return strHead;
}
}  // namespace

bool FileSystem::ParentInside(const std::string& strBase, const std::string& strPath)
{
    if (strPath.empty())
        return false;
    // For a fork path the file that owns the fork is judged, since the suffix does not exist on
    // disk.
    std::string strFile = strPath;
    IsForkPath(strPath, &strFile);
    const std::string strHead = ExistingHead(Resolve(strFile));
    // Both sides are made real before comparing, so links in either are followed. The leaf is not
    // looked at, and the base folder is not inside itself: "/r/app" checked against "/r/app" has
    // the head "/r" and fails.
    return !strHead.empty() && WithinFolder(RealPathOf(strHead), RealPathOf(Resolve(strBase)));
}

bool FileSystem::StaysInside(const std::string& strBase, const std::string& strPath)
{
    if (!ParentInside(strBase, strPath))
        return false;
    std::string strFile = strPath;
    IsForkPath(strPath, &strFile);
    const std::string strLeaf = Resolve(strFile);
    struct stat st;
    // A leaf that is missing or is no link adds nothing to what ParentInside has checked.
    if (::lstat(strLeaf.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
        return true;
    // A link must lead to something inside the base; a dangling one has no real path and gives
    // false.
    return WithinFolder(RealPathOf(strLeaf), RealPathOf(Resolve(strBase)));
}

bool FileSystem::ParentFollowsNoLink(const std::string& strPath)
{
    const std::string strFull = Resolve(strPath);
    // The walk below starts at the root, so a relative path cannot be checked and is refused.
    if (strFull.empty() || strFull[0] != '/')
        return false;
    const std::string strHead = ExistingHead(strFull);
    if (strHead.empty())
        return false;
    std::string strSoFar;
    for (const std::string& strPart : PathComponents(strHead))
    {
        strSoFar += "/" + strPart;
        struct stat st;
        // ".." is refused as well, because the path walked so far would no longer mirror the real
        // folders. The leaf itself is not examined, just the existing folders above it.
        if (strPart == ".." || ::lstat(strSoFar.c_str(), &st) != 0 || S_ISLNK(st.st_mode))
            return false;
    }
    return true;
}

bool FileSystem::HoldsLink(const std::string& strPath)
{
    const std::string strItem = Resolve(strPath);
    struct stat st;
    if (::lstat(strItem.c_str(), &st) != 0)
        return false;
    if (S_ISLNK(st.st_mode))
        return true;
    // A file's sidecar is written and copied along with it, so a link in the sidecar's place
    // counts too. For a folder ListTree already lists the sidecars inside.
    if (!S_ISDIR(st.st_mode))
        return ::lstat(SidecarPath(strItem).c_str(), &st) == 0 && S_ISLNK(st.st_mode);
    std::vector<std::string> items;
    ListTree(strItem, items);
    for (const std::string& strInner : items)
        if (::lstat(strInner.c_str(), &st) == 0 && S_ISLNK(st.st_mode))
            return true;
    return false;
}

bool FileSystem::IsRegularFile(const std::string& strPath)
{
    struct stat st;
    // lstat again: a link to a regular file is not one itself.
    return !strPath.empty() && ::lstat(Resolve(strPath).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// ---------------------------------------------------------------- flags

bool FileFlags::IsImmutable(const std::string& strPath)
{
    // The path is used as spelt, without Resolve. O_NOFOLLOW makes a link fail to open, and
    // O_NONBLOCK avoids waiting on a pipe.
    int fd = ::open(strPath.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    int flags = 0;
    const bool bOk = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    ::close(fd);
    // A false answer also covers files that cannot be opened and file systems without these flags.
    return bOk && (flags & FS_IMMUTABLE_FL) != 0;
}

bool FileFlags::SetImmutable(const std::string& strPath, bool bImmutable)
{
    int fd = ::open(strPath.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    int flags = 0;
    bool bOk = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (bOk)
    {
        // The present flags are read and written back with one bit changed, so the file's other
        // attributes survive. The kernel lets just privileged processes change this bit.
        flags = bImmutable ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        bOk = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return bOk;
}

// ---------------------------------------------------------------- processes

ProcessResult ProcessRunner::Run(const std::vector<std::string>& argv,
                                 const std::vector<std::pair<std::string, std::string>>& extraEnv,
                                 double timeoutSeconds)
{
    ProcessResult result;
    if (argv.empty())
        return result;
    int outPipe[2];
    // Close-on-exec keeps these descriptors out of children started by other threads, where a
    // stray write end would hold back the end of the output.
    if (::pipe2(outPipe, O_CLOEXEC) != 0)
    {
        result.start = ProcessResult::Start::OutputPipe;
        return result;
    }
    int devNull = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (devNull < 0)
    {
        ::close(outPipe[0]);
        ::close(outPipe[1]);
        result.start = ProcessResult::Start::InputPipe;
        return result;
    }
    std::vector<std::string> env;
    for (char** p = environ; *p != nullptr; ++p)
    {
        bool bReplaced = false;
        // An inherited variable is dropped when extraEnv sets the same name. The '=' test demands
        // the full name: a key "PATH" does not drop "PATHS=x", where position 4 holds 'S'.
        for (const auto& [strKey, strValue] : extraEnv)
            if (std::strncmp(*p, strKey.c_str(), strKey.size()) == 0 && (*p)[strKey.size()] == '=')
                bReplaced = true;
        if (!bReplaced)
            env.push_back(*p);
    }
    for (const auto& [strKey, strValue] : extraEnv)
        env.push_back(strKey + "=" + strValue);
    // These arrays point into argv and env, so neither may change until execve. They are built
    // before the fork because allocating in the child can deadlock when other threads were
    // running.
    std::vector<char*> args, envp;
    for (const std::string& s : argv)
        args.push_back(const_cast<char*>(s.c_str()));
    args.push_back(nullptr);
    for (const std::string& s : env)
        envp.push_back(const_cast<char*>(s.c_str()));
    envp.push_back(nullptr);

    const pid_t pid = ::fork();
    if (pid < 0)
    {
        ::close(outPipe[0]);
        ::close(outPipe[1]);
        ::close(devNull);
        // start keeps its initial value here, as it does for an empty argv.
        return result;
    }
    // setsid gives the child its own process group for the kills below. The dup2 copies lose
    // close-on-exec and survive execve, while the originals close. execve does no PATH search, so
    // argv[0] must be a path.
    if (pid == 0)
    {
        ::setsid();
        ::dup2(devNull, 0);
        ::dup2(outPipe[1], 1);
        ::dup2(outPipe[1], 2);
        ::execve(args[0], args.data(), envp.data());
        ::_exit(127);
    }
    ::close(outPipe[1]);
    ::close(devNull);
    // Ok means that the fork worked. A program that could not be executed shows up as exit status
    // 127.
    result.start = ProcessResult::Start::Ok;

    // One deadline covers both reading and waiting; the steady clock is not moved by changes to
    // the system time.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeoutSeconds);
    bool bOpen = true;
    while (bOpen)
    {
        pollfd pfd{outPipe[0], POLLIN, 0};
        // Waits at most 10 ms, so mIdle and the deadline get their turn while the child is silent.
        int ready = ::poll(&pfd, 1, 10);
        if (ready > 0)
        {
            char buffer[4096];
            // Zero comes once all holders of the write end have closed it, including programs the
            // child started. That needs the parent's own copy closed above.
            ssize_t got = ::read(outPipe[0], buffer, sizeof(buffer));
            if (got > 0)
                result.strOutput.append(buffer, size_t(got));
            else if (got == 0 || errno != EINTR)
                bOpen = false;
        }
        if (mIdle)
            mIdle();
        if (std::chrono::steady_clock::now() > deadline)
        {
            // The negative id reaches the whole group, so helpers of the child die too; the plain
            // id covers a child that has not got to setsid yet. The loop below then reaps it.
            result.bTimedOut = true;
            ::kill(-pid, SIGKILL);
            ::kill(pid, SIGKILL);
            break;
        }
    }
    ::close(outPipe[0]);
    int status = 0;
    // A child that closed its output early is still bound by the time-out.
    for (;;)
    {
        // Does not block, so the time-out and mIdle go on working. Reaping the child also keeps it
        // from staying behind as a zombie.
        pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid || (done < 0 && errno != EINTR))
            break;
        if (std::chrono::steady_clock::now() > deadline)
        {
            result.bTimedOut = true;
            ::kill(-pid, SIGKILL);
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            break;
        }
        if (mIdle)
            mIdle();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // Death by a signal is told as 128 plus its number, as shells do: SIGKILL, 9, gives 137.
    if (WIFEXITED(status))
        result.exitStatus = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        result.exitStatus = 128 + WTERMSIG(status);
    return result;
}

bool PrivilegedRunner::CreateAuthorization()
{
    // Just tells whether a way to gain rights exists; the user is not asked until Run calls
    // pkexec.
    return ::geteuid() == 0 || ::access("/usr/bin/pkexec", X_OK) == 0;
}

bool PrivilegedRunner::Run(const std::vector<std::string>& argv)
{
    const double kTimeout = 300.0;  // the user may take a while to authenticate
    // True says the program was started, not that it succeeded. The pkexec branch likewise passes
    // over the program's own failures, so callers must check the effect themselves.
    if (::geteuid() == 0)
        return mRunner.Run(argv, {}, kTimeout).Started();
    if (::access("/usr/bin/pkexec", X_OK) != 0)
        return false;
    std::vector<std::string> command{"/usr/bin/pkexec"};
    command.insert(command.end(), argv.begin(), argv.end());
    const ProcessResult result = mRunner.Run(command, {}, kTimeout);
    // pkexec answers 126 when the user refused and 127 when it was dismissed.
    return result.Started() && !result.bTimedOut && result.exitStatus != 126 && result.exitStatus != 127;
}

std::string Identity::LoginName()
{
    const passwd* pw = ::getpwuid(::getuid());
    // An account without an entry still gets a usable text, its number; UserName and GroupName do
    // the same.
    return pw != nullptr ? pw->pw_name : std::to_string(::getuid());
}

std::string Identity::UserName(uint32_t uid)
{
    const passwd* pw = ::getpwuid(uid);
    return pw != nullptr ? pw->pw_name : std::to_string(uid);
}

std::string Identity::GroupName(uint32_t gid)
{
    const group* gr = ::getgrgid(gid);
    return gr != nullptr ? gr->gr_name : std::to_string(gid);
}

void Sleeper::Sleep(double seconds)
{
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

// ---------------------------------------------------------------- temporary folder

TempFolder::TempFolder(FileSystem& fs, const std::string& strBase) : mFs(fs)
{
    std::string strRoot = strBase;
    if (strRoot.empty())
    {
        // An empty TMPDIR is treated like an unset one, or the folder would land in the current
        // directory.
        const char* pszTmp = std::getenv("TMPDIR");
        strRoot = pszTmp != nullptr && *pszTmp != '\0' ? pszTmp : "/tmp";
    }
    std::string strTemplate = JoinPath(strRoot, "Mendrel-XXXXXX");
    // mkdtemp writes the chosen name over the X's, so it needs a writable, terminated copy.
    std::vector<char> buffer(strTemplate.begin(), strTemplate.end());
    buffer.push_back('\0');
    // If this fails mstrPath stays empty, which the destructor takes to mean that there is nothing
    // to remove.
    if (::mkdtemp(buffer.data()) != nullptr)
    {
        mstrPath = buffer.data();
        ::chmod(mstrPath.c_str(), 0700);
    }
}

TempFolder::~TempFolder()
{
    if (!mstrPath.empty())
        mFs.Remove(mstrPath);
}

std::string TempFolder::NewPath()
{
    // Gives a name and creates nothing; the counter keeps names from one TempFolder apart.
    return mstrPath + "/" + std::to_string(::getpid()) + "-" + std::to_string(++mCounter);
}
}  // namespace mendrel
