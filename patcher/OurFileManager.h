// File operations of the patcher: digests of working copies, kinds of
// targets, copies with and without the package's compressed layout.
#pragma once

#include "MEScripts.h"

#include <cstdint>
#include <optional>
#include <string>

namespace mendrel
{
struct Services;

// Kinds of path (typeOfFile).
enum TargetKind : int
{
    kKindMissing = 0,
    kKindFile = 1,
    kKindFileWithFork = 2,
    kKindBundle = 3,
    kKindJavaBundle = 4,
    kKindFolder = 6,
};

// The compressed layout: u32 length (least significant byte first), then
// zlib's one-shot stream.
class Compress
{
public:
    explicit Compress(Services& services) : mServices(services) {}
    std::optional<std::string> compress(const std::string& strData);
    std::optional<std::string> decompress(const std::string& strData);
    static std::string swapCompressDataLength(uint32_t length);
    static std::string swapDecompressDataLength(const std::string& strData);

private:
    Services& mServices;
};

class OurFileManager
{
public:
    explicit OurFileManager(Services& services);

    std::string md5ForFile(const std::string& strPath, bool bPrebinding, bool bWithRsrc);
    std::string generateSHA1ForFile(const std::string& strPath, bool bUnprebind);
    int typeOfFile(const std::string& strPath);
    bool createDirectory(const std::string& strPath);
    int createDirectoryFromFile(const std::string& strPath);
    bool copyFileCompress(const std::string& strFrom, const std::string& strTo, bool bCompress);
    bool copyFileDecompress(const std::string& strFrom, const std::string& strTo, bool bDecompress);
    // A private working copy (owner only, in the run's 0700 folder).
    bool copyFile555(const std::string& strFrom, const std::string& strTo);
    bool removeFile(const std::string& strPath);
    bool fileExistsAtPath(const std::string& strPath);
    bool fileExistsAtPath(const std::string& strPath, bool& bDirectory);
    bool isReadableFile(const std::string& strPath);
    bool isWritableFile(const std::string& strPath);
    bool unlockFile(const std::string& strPath);

    Compress& compressor() { return mCompress; }

private:
    Services& mServices;
    Compress mCompress;
    PrebindingManager mPrebinding;
};

// Path helpers for whoever prepares a package.
bool isaSubDirectory(const std::string& strPath, const std::string& strFolder);
std::string createLocalPathForFile(const std::string& strPath, const std::string& strFolder);
std::string createLocalPath(const std::string& strPath, const std::string& strTarget);
}  // namespace mendrel
