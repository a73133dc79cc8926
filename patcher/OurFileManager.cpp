/*
 * Does the patcher's work on single files: it digests them, sorts targets into kinds, and copies
 * them with or without compression. Compressed data starts with its unpacked length in four bytes,
 * and Compress checks that word against the zlib stream before it hands anything back. Digests
 * that need unprebinding are taken from a temporary copy, since that step rewrites its input.
 * Failures come back as false, an empty optional or an empty string, except that a SHA-1 request
 * always yields a digest. The free functions at the end work on path text alone and do not look at
 * the disk.
 */
#include "OurFileManager.h"

#include "MEDigest.h"
#include "MEPlist.h"
#include "MEServices.h"

#include <algorithm>
#include <cmath>
#include <unistd.h>
#include <zlib.h>

namespace mendrel
{
// ---------------------------------------------------------------- Compress

std::string Compress::swapCompressDataLength(uint32_t length)
{
    // Shifting fixes the byte order whatever the machine's own is: 0x00012345 is stored as 45 23
    // 01 00.
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i)
        s[size_t(i)] = char((length >> (8 * i)) & 0xff);
    return s;
}

std::string Compress::swapDecompressDataLength(const std::string& strData)
{
    // The stored word is already least significant byte first on every machine.
    return strData;
}

std::optional<std::string> Compress::compress(const std::string& strData)
{
    // This is the room zlib asks for in the worst case, 0.1 percent more than the input plus 12
    // bytes. For 500 bytes that is floor(500.5 + 12) = 512. The clamp keeps the value within 32
    // bits.
    double bound = std::floor(double(strData.size()) * 1.001 + 12.0);
    bound = std::min(std::max(bound, 0.0), 4294967295.0);
    uLongf destLength = uLongf(bound);
    std::string strOut = swapCompressDataLength(uint32_t(strData.size()));
    strOut.resize(4 + size_t(destLength));
    // Input whose length does not fit the four-byte word is refused before zlib is called, as the
    // stored length would be cut short.
    if (strData.size() > 0xffffffffu ||
        ::compress(reinterpret_cast<Bytef*>(&strOut[4]), &destLength, reinterpret_cast<const Bytef*>(strData.data()),
                   uLong(strData.size())) != Z_OK)
    {
        mServices.ui.Console("Error compressing : Memory Error!");
        mServices.ui.Alert(AlertStyle::Critical, "Error compressing", "Memory Error!", {"OK"});
        return std::nullopt;
    }
    // zlib has replaced destLength by the size it really used, so the unused room after the stream
    // is cut off.
    strOut.resize(4 + size_t(destLength));
    return strOut;
}

// Returns the unpacked bytes only if the stream is intact and yields exactly the stored length.
// Each failure is shown to the user here, so callers need only pass it on.
std::optional<std::string> Compress::decompress(const std::string& strData)
{
    auto corrupt = [this]() -> std::optional<std::string> {
        mServices.ui.Console("Error decompressing: Corrupt Data!");
        mServices.ui.Alert(AlertStyle::Critical, "Error decompressing", "Corrupt Data!", {"OK"});
        return std::nullopt;
    };
    if (strData.size() < 4)
        return corrupt();
    uint32_t length = 0;
    for (int i = 0; i < 4; ++i)
        length |= uint32_t(uint8_t(strData[size_t(i)])) << (8 * i);
    // zlib never expands more than about 1032:1; a larger stored length is a
    // damaged word, not a reason to reserve gigabytes.
    const uint64_t stream = strData.size() - 4;
    // For 10 bytes of input the stream is 6 bytes long, and a stored length above 6 * 1032 + 1024
    // = 7216 is refused. The 64-bit arithmetic keeps the product from wrapping.
    if (uint64_t(length) > stream * 1032 + 1024)
        return corrupt();
    std::string strOut(length, '\0');
    uLongf destLength = length;
    const int status = ::uncompress(reinterpret_cast<Bytef*>(strOut.data()), &destLength,
                                    reinterpret_cast<const Bytef*>(strData.data() + 4), uLong(stream));
    if (status == Z_DATA_ERROR)
        return corrupt();
    // Besides a real shortage of memory, this catches a stream that unpacks to more than the
    // stored length, since zlib then runs out of room in strOut.
    if (status != Z_OK)
    {
        mServices.ui.Console("Error decompressing: Memory Error!");
        mServices.ui.Alert(AlertStyle::Critical, "Error decompressing", "Memory Error!", {"OK"});
        return std::nullopt;
    }
    // A stream that ends early is valid to zlib, so a stored length that is too large shows up
    // only in this comparison.
    if (destLength != length)
        return corrupt();
    return strOut;
}

// ---------------------------------------------------------------- OurFileManager

OurFileManager::OurFileManager(Services& services) : mServices(services), mCompress(services), mPrebinding(services) {}

// Unprebinding is left out when bWithRsrc is set, and the file is then digested in place. An
// unreadable file gives an empty string, unlike generateSHA1ForFile.
std::string OurFileManager::md5ForFile(const std::string& strPath, bool bPrebinding, bool bWithRsrc)
{
    // Only unprebinding needs a working copy: it rewrites the file it gets.
    std::string strDigest;
    if (bPrebinding && !bWithRsrc)
    {
        const std::string strCopy = mServices.NewTempPath();
        if (strCopy.empty() || !mServices.fs.Copy(strPath, strCopy))
            return std::string();
        mPrebinding.unprebindFile(strCopy);
        DigestFileHex(mServices.fs, DigestKind::Md5, strCopy, strDigest);
        mServices.fs.Remove(strCopy);
        return strDigest;
    }
    if (!DigestFileHex(mServices.fs, DigestKind::Md5, strPath, strDigest))
        return std::string();
    return strDigest;
}

std::string OurFileManager::generateSHA1ForFile(const std::string& strPath, bool bUnprebind)
{
    const std::string strFile = ExpandTilde(strPath);
    std::string strDigest;
    if (bUnprebind)
    {
        const std::string strCopy = mServices.NewTempPath();
        std::string strBytes;
        if (!strCopy.empty() && mServices.fs.ReadFile(strFile, strBytes) && mServices.fs.WriteFile(strCopy, strBytes, false))
        {
            mPrebinding.unprebindFile(strCopy);
            DigestFileHex(mServices.fs, DigestKind::Sha1, strCopy, strDigest);
            mServices.fs.Remove(strCopy);
        }
    }
    else
        DigestFileHex(mServices.fs, DigestKind::Sha1, strFile, strDigest);
    // What cannot be read digests as no bytes.
    return strDigest.empty() ? DigestHex(DigestKind::Sha1, std::string()) : strDigest;
}

// A directory counts as a bundle once it holds a "Contents" directory; the property list can only
// raise it to the Java kind. The order of the values matters to callers: patchExecuteForFile takes
// everything below kKindBundle as a file.
int OurFileManager::typeOfFile(const std::string& strPath)
{
    FileStat st;
    if (!mServices.fs.Stat(strPath, st))
        return kKindMissing;
    if (st.bDirectory)
    {
        FileStat contents;
        if (!mServices.fs.Stat(JoinPath(strPath, "Contents"), contents) || !contents.bDirectory)
            return kKindFolder;
        std::string strBytes;
        PlistNode info;
        // All three keys must be there. A property list that is missing or cannot be parsed leaves
        // the target an ordinary bundle and is not an error.
        if (mServices.fs.ReadFile(JoinPath(strPath, "Contents/Info.plist"), strBytes) && ParsePlist(strBytes, info) &&
            !info.String("NSPrincipalClass").empty() && !info.String("NSMainNibFile").empty() &&
            info.String("NSJavaNeeded") == "YES")
            return kKindJavaBundle;
        return kKindBundle;
    }
    std::string strFork;
    // Only a fork that was read and found empty makes a plain file; a failed read falls through to
    // the kind with a fork.
    if (mServices.fs.ReadResourceFork(strPath, strFork) && strFork.empty())
        return kKindFile;
    return kKindFileWithFork;
}

bool OurFileManager::createDirectory(const std::string& strPath) { return mServices.fs.MakeDirectories(strPath); }

// Returns 1 if the path itself exists, 2 if its parent folder is now in place and 0 if that could
// not be made. The copy methods below stop on 0 alone.
int OurFileManager::createDirectoryFromFile(const std::string& strPath)
{
    if (mServices.fs.Exists(strPath))
        return 1;
    return createDirectory(DirName(strPath)) ? 2 : 0;
}

bool OurFileManager::copyFileDecompress(const std::string& strFrom, const std::string& strTo, bool bDecompress)
{
    if (createDirectoryFromFile(strTo) == 0)
        return false;
    std::string strBytes;
    if (bDecompress && !mServices.fs.ReadFile(strFrom, strBytes))
        return false;
    // An empty file has no length word and would be rejected as corrupt, so it is copied as it
    // stands, just like a file of an uncompressed package.
    if (!bDecompress || strBytes.empty())
    {
        if (mServices.fs.Exists(strTo))
            mServices.fs.Remove(strTo);
        return mServices.fs.Copy(strFrom, strTo);
    }
    // The data is unpacked in full before strTo is opened, so a damaged package file leaves an
    // existing destination unchanged.
    std::optional<std::string> data = mCompress.decompress(strBytes);
    if (!data || !mServices.fs.WriteFile(strTo, *data, true))
        return false;
    const std::string strForkSource = strFrom + "__Mendrel";
    if (mServices.fs.Exists(strForkSource))
    {
        std::string strFork;
        if (!mServices.fs.ReadFile(strForkSource, strFork))
            return false;
        // The fork is stored in the same compressed layout as the data. It is written second, so a
        // false from this part means that the data fork is already in place.
        std::optional<std::string> fork = mCompress.decompress(strFork);
        if (!fork || !mServices.fs.WriteResourceFork(strTo, *fork))
            return false;
    }
    return true;
}

bool OurFileManager::copyFileCompress(const std::string& strFrom, const std::string& strTo, bool bCompress)
{
    if (createDirectoryFromFile(strTo) == 0)
        return false;
    std::string strData, strFork;
    // A source that is empty or cannot be read goes to the plain copy at the end, even when
    // compression was asked for.
    if (bCompress && mServices.fs.ReadFile(strFrom, strData) && !strData.empty())
    {
        mServices.fs.ReadResourceFork(strFrom, strFork);
        std::optional<std::string> data = mCompress.compress(strData);
        if (!data || !mServices.fs.WriteFile(strTo, *data, true))
            return false;
        if (!strFork.empty())
        {
            std::optional<std::string> fork = mCompress.compress(strFork);
            if (!fork || !mServices.fs.WriteFile(strTo + "__mendrel", *fork, true))
                return false;
        }
        return true;
    }
    return mServices.fs.Copy(strFrom, strTo);
}

bool OurFileManager::copyFile555(const std::string& strFrom, const std::string& strTo)
{
    FileStat st;
    if (createDirectoryFromFile(strTo) == 0 || !mServices.fs.Stat(strFrom, st) || !mServices.fs.Copy(strFrom, strTo))
        return false;
    // The copy only has to be writable by us: owner read and write, and the
    // owner's execute right when the original has any.
    return mServices.fs.SetMode(strTo, 0600 | ((st.mode & 0111) != 0 ? 0100 : 0));
}

bool OurFileManager::removeFile(const std::string& strPath) { return mServices.fs.Remove(strPath); }

bool OurFileManager::fileExistsAtPath(const std::string& strPath) { return mServices.fs.Exists(strPath); }

// bDirectory is set in every case and is false for a path that does not exist.
bool OurFileManager::fileExistsAtPath(const std::string& strPath, bool& bDirectory)
{
    FileStat st;
    const bool bExists = mServices.fs.Stat(strPath, st);
    bDirectory = bExists && st.bDirectory;
    return bExists;
}

bool OurFileManager::isReadableFile(const std::string& strPath) { return mServices.fs.Access(strPath, R_OK); }

bool OurFileManager::isWritableFile(const std::string& strPath) { return mServices.fs.Access(strPath, W_OK); }

bool OurFileManager::unlockFile(const std::string& strPath)
{
    return mServices.flags.SetImmutable(mServices.fs.Resolve(strPath), false);
}

// ---------------------------------------------------------------- path helpers

bool isaSubDirectory(const std::string& strPath, const std::string& strFolder)
{
    // Walks up one parent at a time, so whole names are compared: "/a/bc" is not inside "/a/b". A
    // folder counts as inside itself, and testing for equality before the root lets "/" work as
    // strFolder.
    std::string p = strPath;
    for (;;)
    {
        if (p == strFolder)
            return true;
        if (p == "/" || p == "." || p.empty())
            return false;
        p = DirName(p);
    }
}

std::string createLocalPathForFile(const std::string& strPath, const std::string& strFolder)
{
    // Collects names from the end until strFolder is reached: "/a/b/c/d" under "/a/b" gives
    // "/c/d". Equal paths give an empty string, and a path outside the folder comes back whole.
    std::string p = strPath, strLocal;
    while (p != strFolder && p != "/" && p != "." && !p.empty())
    {
        std::string strPart = "/";
        strPart += BaseName(p);
        strPart += strLocal;
        strLocal.swap(strPart);
        p = DirName(p);
    }
    return strLocal;
}

std::string createLocalPath(const std::string& strPath, const std::string& strTarget)
{
    // Drops the leading parts both paths share and puts one "@" for each part of the target that
    // is left. From "/a/b/c" and target "/a/x/y" come the parts @, @, b, c.
    const std::vector<std::string> p = PathComponents(strPath);
    const std::vector<std::string> q = PathComponents(strTarget);
    size_t first = 0;
    while (first < p.size() && first < q.size() && p[first] == q[first])
        ++first;
    std::vector<std::string> parts(q.size() - std::min(first, q.size()), "@");
    parts.insert(parts.end(), p.begin() + long(first), p.end());
    return JoinLines(parts, '/');
}
}  // namespace mendrel
