// The package run on a damaged package: the first byte chooses which list
// the rest of the input is ("Patch1/patch.plist" for 0, "main.plist" for
// 1), the other list and a small game are fixed. Every alert answers its
// cancel button; no tool or privileged command runs, no wait is real, and
// no write leaves the scratch folder. The run ends at once (counts are held
// to the entries present) and nothing stops the process.
#include "MainController.h"
#include "MEServices.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace
{
using namespace mendrel;

// Used when the input is the patch list. Its count of 1 matches the single Patch1 folder that each
// run writes.
const char* const kMain = "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict>"
                          "<key>NumberOfPatch</key><integer>1</integer></dict></plist>";
const char* const kPatch =
    "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict>"
    "<key>fileToChecksum</key><string>Contents/MacOS/Game</string>"
    "<key>md5Checksum</key><string>6654c734ccab8f440ff0825eb443dc7f</string>"
    "<key>nameOfApp</key><string>Game 2.app</string><key>NumberOfFile</key><integer>1</integer>"
    "<key>File1</key><dict><key>type</key><string>Delete</string>"
    "<key>originalPath</key><string>/Contents/old.txt</string><key>SHA1</key><string>0</string></dict>"
    "</dict></plist>";

// Empty until Initialize has made the folder. It has no trailing slash, which AllowWrite and the
// paths built from it count on.
std::string gScratch;

class ScratchFileSystem : public FileSystem
{
protected:
    bool AllowWrite(const std::string& strPath) override
    {
        // The comparison is on text alone, so the slash after the folder name matters: with a
        // scratch folder /tmp/x, the path /tmp/xy/a is refused and /tmp/x/a allowed. A "/../"
        // inside is refused because it could climb out and still match the prefix.
        return strPath.size() > gScratch.size() && strPath.compare(0, gScratch.size() + 1, gScratch + "/") == 0 &&
               strPath.find("/../") == std::string::npos;
    }
};

class NoTools : public ProcessRunner
{
public:
    ProcessResult Run(const std::vector<std::string>& argv, const std::vector<std::pair<std::string, std::string>>&,
                      double) override
    {
        ProcessResult result;
        // A command seems to start and then fails with exit status 1, so callers meet a failing
        // tool rather than a missing one.
        result.start = ProcessResult::Start::Ok;
        result.exitStatus = 1;
        if (!argv.empty() && argv[0] == "/usr/bin/id")
        {
            // The one command that succeeds. For user 1000 the output is "uid=1000(me) gid=0(me)"
            // and a newline.
            result.exitStatus = 0;
            result.strOutput = "uid=" + std::to_string(::getuid()) + "(me) gid=0(me)\n";
        }
        return result;
    }
};

class NoPrivileges : public PrivilegedRunner
{
public:
    using PrivilegedRunner::PrivilegedRunner;
    bool CreateAuthorization() override { return false; }
    bool Run(const std::vector<std::string>&) override { return false; }
};

class NoWait : public Sleeper
{
public:
    void Sleep(double) override {}
};

class CancelUi : public PatcherUi
{
public:
    int Alert(AlertStyle, const std::string&, const std::string&, const std::vector<std::string>& buttons) override
    {
        // The answer is the button's index: "OK", "Cancel" gives 1. Without a "Cancel" the first
        // button is taken.
        for (size_t i = 0; i < buttons.size(); ++i)
            if (buttons[i] == "Cancel")
                return int(i);
        return 0;
    }
    void Console(const std::string&) override {}
};

void Put(const std::string& strPath, const std::string& strBytes)
{
    // The stream does not create folders itself. It replaces an existing file and, being a
    // temporary, is closed before Put returns, so the bytes can be read back at once.
    std::filesystem::create_directories(std::filesystem::path(strPath).parent_path());
    std::ofstream(strPath, std::ios::binary) << strBytes;
}

void Initialize()
{
    if (!gScratch.empty())
        return;
    std::string strTemplate = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm/mendrel_fuzz_XXXXXX" : "/tmp/mendrel_fuzz_XXXXXX";
    if (::mkdtemp(strTemplate.data()) == nullptr)
        std::abort();
    // Set only once the folder exists, since a filled gScratch makes later calls return early.
    gScratch = strTemplate;
    std::filesystem::create_directories(gScratch + "/tmp");
    std::filesystem::create_directories(gScratch + "/home");
    ::setenv("HOME", (gScratch + "/home").c_str(), 1);
    // gScratch was constructed before this handler is registered, so it is still alive when the
    // handler runs. The error code keeps a failed removal from throwing during exit.
    std::atexit([] {
        std::error_code error;
        std::filesystem::remove_all(gScratch, error);
    });
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    Initialize();
    std::error_code error;
    // The previous input may have changed the game, so it is rebuilt for each run.
    std::filesystem::remove_all(gScratch + "/game", error);
    Put(gScratch + "/game/Game.app/Contents/MacOS/Game", "v1");
    Put(gScratch + "/game/Game.app/Contents/old.txt", "old");
    // An input of one byte gives an empty list.
    const std::string strInput(reinterpret_cast<const char*>(data) + 1, size - 1);
    const bool bMain = (data[0] & 1) != 0;
    Put(gScratch + "/pkg/main.plist", bMain ? strInput : kMain);
    Put(gScratch + "/pkg/Patch1/patch.plist", bMain ? kPatch : strInput);
    Put(gScratch + "/pkg/Patch1/Data/Contents/new.txt", "new");

    ScratchFileSystem fs;
    NoTools runner;
    NoPrivileges privileged(runner);
    FileFlags flags;
    Identity identity;
    NoWait sleeper;
    CancelUi ui;
    // Declared after the objects it is given and before the controller, so destruction runs in the
    // reverse order.
    Services services(fs, runner, privileged, flags, identity, sleeper, ui, gScratch + "/pkg");
    services.strTempBase = gScratch + "/tmp";
    MainController controller(services);
    controller.loadPrefsOfFile();
    controller.reportPackageAtStart();
    controller.chooseTarget(gScratch + "/game/Game.app");
    return 0;
}
