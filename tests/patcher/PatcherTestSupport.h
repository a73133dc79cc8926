// Test doubles of the patcher's platform: a sandbox that fails the test on
// any write outside it, fake owners and rights (CI runs as root), fake lock
// flags, recorded privileged commands, scripted alerts and no real waits.
#pragma once

#include "MainController.h"
#include "MEPlatform.h"
#include "MEServices.h"
#include "MEUi.h"
#include "TwTestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace mendrel_test
{
using namespace mendrel;

const uint32_t kPlayerUid = 501;
const uint32_t kOtherUid = 0;

inline std::string RealPath(const std::string& strPath)
{
    char sz[PATH_MAX];
    return ::realpath(strPath.c_str(), sz) != nullptr ? std::string(sz) : strPath;
}

// Files as the patcher sees them: real bytes and modes inside the sandbox,
// owners from a table (the player by default), rights computed from the
// mode bits for that owner.
class SandboxFileSystem : public FileSystem
{
public:
    explicit SandboxFileSystem(std::string strRoot) : mstrRoot(std::move(strRoot)) {}

    std::map<std::string, uint32_t> owners;  // path -> fake owner
    std::vector<std::string> refused;
    std::set<std::string> undeletable;  // removals that fail, as on a read-only mount
    std::string strReadOnly;  // a folder whose whole tree refuses writes, like a read-only mount

    bool Remove(const std::string& strPath) override
    {
        return undeletable.count(Resolve(strPath)) == 0 && FileSystem::Remove(strPath);
    }

    bool Stat(const std::string& strPath, FileStat& st) override
    {
        if (!FileSystem::Stat(strPath, st))
            return false;
        st.uid = OwnerOf(Resolve(strPath));
        st.gid = st.uid == kPlayerUid ? 20 : 0;
        return true;
    }
    bool Access(const std::string& strPath, int mode) override
    {
        FileStat st;
        if (!Stat(strPath, st))
            return false;
        const uint32_t shift = st.uid == kPlayerUid ? 6 : 0;
        const uint32_t bits = (st.mode >> shift) & 7;
        if ((mode & R_OK) && !(bits & 4))
            return false;
        if ((mode & W_OK) && !(bits & 2))
            return false;
        if ((mode & X_OK) && !(bits & 1))
            return false;
        return true;
    }
    uint32_t OwnerOf(const std::string& strPath) const
    {
        auto it = owners.find(strPath);
        return it == owners.end() ? kPlayerUid : it->second;
    }

protected:
    bool AllowWrite(const std::string& strPath) override
    {
        const std::string strReal = Canonical(strPath);
        if (!strReadOnly.empty() && strReal.compare(0, strReadOnly.size(), strReadOnly) == 0)
            return false;
        const bool bInside = strReal.size() > mstrRoot.size() && strReal.compare(0, mstrRoot.size(), mstrRoot) == 0 &&
                             strReal[mstrRoot.size()] == '/';
        if (!bInside)
        {
            refused.push_back(strPath);
            ADD_FAILURE() << "write outside the sandbox: " << strPath;
        }
        return bInside;
    }

private:
    // The real path of the deepest existing folder, with the rest appended.
    std::string Canonical(const std::string& strPath) const
    {
        if (strPath.empty() || strPath[0] != '/')
            return std::string();
        for (const std::string& strPart : PathComponents(strPath))
            if (strPart == "..")
                return std::string();
        std::string strHead = strPath, strTail;
        while (strHead != "/" && ::access(strHead.c_str(), F_OK) != 0)
        {
            strTail = "/" + BaseName(strHead) + strTail;
            strHead = DirName(strHead);
        }
        struct stat st;
        if (::lstat(strHead.c_str(), &st) == 0 && S_ISLNK(st.st_mode))
            return RealPath(DirName(strHead)) + "/" + BaseName(strHead) + strTail;
        return RealPath(strHead) + strTail;
    }
    std::string mstrRoot;
};

class FakeFlags : public FileFlags
{
public:
    std::set<std::string> immutable;
    std::set<std::string> stuck;  // locks the player may not clear
    bool IsImmutable(const std::string& strPath) override { return immutable.count(strPath) != 0; }
    bool SetImmutable(const std::string& strPath, bool bImmutable) override
    {
        if (stuck.count(strPath) != 0)
            return false;
        if (bImmutable)
            immutable.insert(strPath);
        else
            immutable.erase(strPath);
        return true;
    }
};

// Records every privileged command and plays chown and chattr on the fakes.
class FakePrivileged : public PrivilegedRunner
{
public:
    FakePrivileged(ProcessRunner& runner, SandboxFileSystem& fs, FakeFlags& flags)
        : PrivilegedRunner(runner), mFs(fs), mFlags(flags)
    {
    }
    bool bAuthorization = true;
    bool bLaunch = true;
    std::vector<std::vector<std::string>> commands;

    bool CreateAuthorization() override { return bAuthorization; }
    bool Run(const std::vector<std::string>& argv) override
    {
        commands.push_back(argv);
        if (!bLaunch)
            return false;
        const std::string& strPath = argv.back();
        if (argv[0] == "/usr/bin/chown")
            for (auto it = mFs.owners.begin(); it != mFs.owners.end();)
                it = it->first.compare(0, strPath.size(), strPath) == 0 ? mFs.owners.erase(it) : std::next(it);
        else if (argv[0] == "/usr/bin/chattr")
            for (auto it = mFlags.immutable.begin(); it != mFlags.immutable.end();)
                it = it->compare(0, strPath.size(), strPath) == 0 ? mFlags.immutable.erase(it) : std::next(it);
        return true;
    }

private:
    SandboxFileSystem& mFs;
    FakeFlags& mFlags;
};

class FakeIdentity : public Identity
{
public:
    std::string LoginName() override { return "player"; }
    std::string UserName(uint32_t uid) override { return uid == kPlayerUid ? "player" : "root"; }
    std::string GroupName(uint32_t gid) override { return gid == 20 ? "staff" : "wheel"; }
};

class FakeSleeper : public Sleeper
{
public:
    double total = 0.0;
    void Sleep(double seconds) override { total += seconds; }
};

// The real runner, except "/usr/bin/id", which answers as the player.
class TestRunner : public ProcessRunner
{
public:
    std::string strIdOutput = "uid=501(player) gid=20(staff) groups=20(staff),12(everyone)\n";
    std::vector<std::vector<std::string>> runs;
    ProcessResult Run(const std::vector<std::string>& argv,
                      const std::vector<std::pair<std::string, std::string>>& extraEnv, double timeout) override
    {
        runs.push_back(argv);
        if (!argv.empty() && argv[0] == "/usr/bin/id")
        {
            ProcessResult result;
            result.start = ProcessResult::Start::Ok;
            result.exitStatus = 0;
            result.strOutput = strIdOutput;
            return result;
        }
        return ProcessRunner::Run(argv, extraEnv, timeout);
    }
};

struct AlertRecord
{
    AlertStyle style;
    std::string strTitle;
    std::string strMessage;
    std::vector<std::string> buttons;
};

// Answers alerts by button title from a queue (the first button when the
// queue is empty) and records what the run showed.
class RecordingUi : public PatcherUi
{
public:
    std::deque<std::string> answers;
    std::vector<AlertRecord> alerts;
    std::vector<std::string> console;
    std::vector<std::pair<std::string, Colour>> statuses;
    std::vector<int> progress;
    int logsShown = 0;
    bool bDropSuccess = false;

    int Alert(AlertStyle style, const std::string& strTitle, const std::string& strMessage,
              const std::vector<std::string>& buttons) override
    {
        alerts.push_back({style, strTitle, strMessage, buttons});
        if (answers.empty())
            return 0;
        const std::string strAnswer = answers.front();
        answers.pop_front();
        for (size_t i = 0; i < buttons.size(); ++i)
            if (buttons[i] == strAnswer)
                return int(i);
        ADD_FAILURE() << "no button " << strAnswer << " in " << strTitle;
        return 0;
    }
    void Console(const std::string& strText) override { console.push_back(strText); }
    void SetStatus(const std::string& strText, Colour colour) override { statuses.push_back({strText, colour}); }
    void SetProgress(double value) override { progress.push_back(int(value)); }
    void ShowLogs(const Log&) override { ++logsShown; }
    void SetDropAreaSuccess(bool bSuccess) override { bDropSuccess = bSuccess; }
};

// One sandbox per test: the installed game under "game", the package under
// "pkg", the run's private folders under "tmp".
class PatcherSandbox : public ::testing::Test
{
protected:
    PatcherSandbox()
        : mRoot(RealPath(mScratch.Path())),
          fs(mRoot),
          privileged(runner, fs, flags),
          services(fs, runner, privileged, flags, identity, sleeper, ui, mRoot + "/pkg")
    {
        ::mkdir((mRoot + "/tmp").c_str(), 0700);
        ::mkdir((mRoot + "/pkg").c_str(), 0755);
        services.strTempBase = mRoot + "/tmp";
        services.toolTimeout = 30.0;
    }
    ~PatcherSandbox() override { services.EndRun(); }

    const std::string& Root() const { return mRoot; }
    std::string At(const std::string& strRelative) const { return mRoot + "/" + strRelative; }

    // Runs a fixture snippet with ROOT (the sandbox) and the helpers of
    // mendrel_fixtures in scope.
    void Py(const std::string& strBody)
    {
        const std::string strScript = "import sys, os\nsys.path.insert(0, sys.argv[2])\n"
                                      "from mendrel_fixtures import *\nROOT = sys.argv[1]\nos.environ['TMPDIR'] = ROOT + '/tmp'\n" +
                                      strBody + "\n";
        // Debian's interpreter directly: a version manager's shim costs a
        // second per call.
        std::vector<std::string> argv{"/usr/bin/python3", "-c", strScript, mRoot, tw_test::SupportDir()};
        if (::access(argv[0].c_str(), X_OK) != 0)
            argv.insert(argv.begin(), "/usr/bin/env");
        ProcessRunner python;
        const ProcessResult result = python.Run(argv, {}, 120);
        ASSERT_EQ(result.exitStatus, 0) << strBody << "\n" << result.strOutput;
    }
    std::string Read(const std::string& strRelative) const { return tw_test::ReadFile(At(strRelative)); }
    bool Exists(const std::string& strRelative) const { return ::access(At(strRelative).c_str(), F_OK) == 0; }
    uint32_t Mode(const std::string& strRelative) const
    {
        struct stat st;
        return ::lstat(At(strRelative).c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
    }
    std::string LogText(const Log& log) const
    {
        std::string s;
        for (const LogPiece& piece : log)
            s += piece.strText;
        return s;
    }

private:
    tw_test::ScratchDir mScratch;
    std::string mRoot;

protected:
    SandboxFileSystem fs;
    FakeFlags flags;
    TestRunner runner;
    FakePrivileged privileged;
    FakeIdentity identity;
    FakeSleeper sleeper;
    RecordingUi ui;
    Services services;
};
}  // namespace mendrel_test
