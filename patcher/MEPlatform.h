// Platform services the patcher needs, each a small interface with its Linux
// implementation. Tests replace them with doubles (sandbox guard, fake
// ownership and flags, recorded privileged commands).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace mendrel
{
// ---------------------------------------------------------------- paths

// Joins as a path component: repeated separators collapse.
std::string JoinPath(const std::string& strBase, const std::string& strComponent);
std::string DirName(const std::string& strPath);
std::string BaseName(const std::string& strPath);
std::vector<std::string> PathComponents(const std::string& strPath);
std::string ExpandTilde(const std::string& strPath);
// Hands a plain file's bytes to take in pieces; false when it cannot be read.
bool ReadChunks(const std::string& strPath, const std::function<void(const char*, size_t)>& take);
// The parts with one separator between each two.
std::string JoinLines(const std::vector<std::string>& parts, char separator);
// The resource fork of a file is reached as path + "/..namedfork/rsrc".
extern const char* const kNamedForkSuffix;
bool IsForkPath(const std::string& strPath, std::string* pstrFile = nullptr);

// ---------------------------------------------------------------- files

struct FileStat
{
    bool bDirectory = false;
    bool bLink = false;
    uint32_t mode = 0;  // permission bits and set-id/sticky bits (07777)
    uint32_t uid = 0;
    uint32_t gid = 0;
    int64_t mtime = 0;
    uint64_t size = 0;
};

// Finder information kept in the AppleDouble sidecar (entry 9).
struct FinderInfo
{
    uint32_t type = 0;
    uint32_t creator = 0;
};

// Every file operation of the patcher. Mutating calls pass AllowWrite first
// so that a test can refuse (and report) any write outside its sandbox.
// Resource forks live in AppleDouble sidecars ("._" + name); a path that
// ends in "/..namedfork/rsrc" reads and writes that fork.
class FileSystem
{
public:
    virtual ~FileSystem() = default;

    virtual bool Exists(const std::string& strPath);
    virtual bool Stat(const std::string& strPath, FileStat& st);  // does not follow links
    virtual bool Access(const std::string& strPath, int mode);  // R_OK, W_OK, X_OK
    virtual bool ReadFile(const std::string& strPath, std::string& strBytes);
    // Every item below a folder at any depth, folders before their contents;
    // links are listed, never followed.
    virtual bool ListTree(const std::string& strPath, std::vector<std::string>& items);
    // The names in one folder, sorted.
    bool ListFolder(const std::string& strPath, std::vector<std::string>& names);

    virtual bool WriteFile(const std::string& strPath, const std::string& strBytes, bool bAtomically);
    virtual bool MakeDirectories(const std::string& strPath);
    virtual bool Remove(const std::string& strPath);  // recursive, with sidecars
    // The file manager's copy: both forks, folders recursively, modes kept;
    // an existing destination is not replaced.
    virtual bool Copy(const std::string& strFrom, const std::string& strTo);
    // Replaces the destination (and its sidecar) like rename(2).
    virtual bool Rename(const std::string& strFrom, const std::string& strTo);
    virtual bool SetMode(const std::string& strPath, uint32_t mode);
    virtual bool SetModificationTime(const std::string& strPath, int64_t seconds);

    bool ReadResourceFork(const std::string& strPath, std::string& strFork);  // missing sidecar: empty
    bool WriteResourceFork(const std::string& strPath, const std::string& strFork);
    bool ReadFinderInfo(const std::string& strPath, FinderInfo& info);  // false when there is none
    bool WriteFinderInfo(const std::string& strPath, const FinderInfo& info);

    // The existing path a name resolves to with case ignored, component by
    // component; components that do not exist keep the given spelling.
    std::string Resolve(const std::string& strPath);

    // Whether the path's folder, every link on the way resolved, is the base
    // or lies below it. The leaf is not looked at; folders still to be made
    // count by their deepest existing one, and may hold no "..".
    bool ParentInside(const std::string& strBase, const std::string& strPath);
    // ParentInside, and a leaf that is a link leads inside the base too.
    bool StaysInside(const std::string& strBase, const std::string& strPath);
    // Whether no folder on the path's way is a link (nothing is followed).
    bool ParentFollowsNoLink(const std::string& strPath);
    // Whether the path is a symbolic link, a folder that holds one at any
    // depth, or a file whose sidecar is one.
    bool HoldsLink(const std::string& strPath);
    // Whether the path (not followed) is a plain file.
    bool IsRegularFile(const std::string& strPath);

protected:
    virtual bool AllowWrite(const std::string& strPath);

private:
    bool ReadSidecar(const std::string& strFile, std::string& strFork, FinderInfo* pInfo, bool& bHasInfo);
    bool WriteSidecar(const std::string& strFile, const std::string& strFork, const FinderInfo* pInfo);
    bool CopyOne(const std::string& strFrom, const std::string& strTo);
};

std::string SidecarPath(const std::string& strFile);
bool IsSidecarName(const std::string& strName);
// AppleDouble codec (big-endian header, entry 2 resource fork, entry 9
// Finder information).
bool ParseAppleDouble(const std::string& strBytes, std::string& strFork, FinderInfo& info, bool& bHasInfo);
std::string BuildAppleDouble(const std::string& strFork, const FinderInfo* pInfo);

// The lock bit of a file: the immutable flag (FS_IOC_GETFLAGS/SETFLAGS).
class FileFlags
{
public:
    virtual ~FileFlags() = default;
    virtual bool IsImmutable(const std::string& strPath);
    virtual bool SetImmutable(const std::string& strPath, bool bImmutable);
};

// ---------------------------------------------------------------- processes

struct ProcessResult
{
    enum class Start { Ok, OutputPipe, InputPipe, Spawn };
    Start start = Start::Spawn;
    bool bTimedOut = false;
    int exitStatus = -1;  // exit code, or 128 + signal
    std::string strOutput;  // standard output and standard error together

    bool Started() const { return start == Start::Ok; }
};

// Child processes: a new session (no terminal to prompt on), standard input
// from /dev/null, output drained while the child runs, killed with its
// process group when the time-out passes.
class ProcessRunner
{
public:
    virtual ~ProcessRunner() = default;
    virtual ProcessResult Run(const std::vector<std::string>& argv,
                              const std::vector<std::pair<std::string, std::string>>& extraEnv,
                              double timeoutSeconds);
    // Called about every 10 ms while a child runs (the window's main loop).
    void SetIdle(std::function<void()> idle) { mIdle = std::move(idle); }

protected:
    std::function<void()> mIdle;
};

// Commands with administrator rights: directly when we are root, through
// pkexec otherwise; refused when neither is possible.
class PrivilegedRunner
{
public:
    explicit PrivilegedRunner(ProcessRunner& runner) : mRunner(runner) {}
    virtual ~PrivilegedRunner() = default;
    virtual bool CreateAuthorization();
    // YES when the command was launched with the rights.
    virtual bool Run(const std::vector<std::string>& argv);

private:
    ProcessRunner& mRunner;
};

class Identity
{
public:
    virtual ~Identity() = default;
    virtual std::string LoginName();
    virtual std::string UserName(uint32_t uid);
    virtual std::string GroupName(uint32_t gid);
};

class Sleeper
{
public:
    virtual ~Sleeper() = default;
    virtual void Sleep(double seconds);
};

// One private folder per run (mode 0700 under $TMPDIR, else /tmp), removed
// with everything in it when the run ends.
class TempFolder
{
public:
    explicit TempFolder(FileSystem& fs, const std::string& strBase = std::string());
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    bool Valid() const { return !mstrPath.empty(); }
    const std::string& Path() const { return mstrPath; }
    std::string NewPath();

private:
    FileSystem& mFs;
    std::string mstrPath;
    uint32_t mCounter = 0;
};
}  // namespace mendrel
