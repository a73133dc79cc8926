// The Mendrel program itself: the command line end to end, and the window
// under a virtual X display with a scripted session.
#include "MERtf.h"
#include "PatcherTestSupport.h"
#include "XvfbServer.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <sys/wait.h>
#include <thread>

namespace mendrel_test
{
class Program : public PatcherSandbox
{
protected:
    ProcessResult Mendrel(std::vector<std::string> args, std::vector<std::pair<std::string, std::string>> env = {})
    {
        args.insert(args.begin(), MENDREL_PROGRAM);
        env.push_back({"TMPDIR", At("tmp")});
        env.push_back({"HOME", Root()});
        ProcessRunner real;
        return real.Run(args, env, 120);
    }
};

TEST_F(Program, BadCommandLinesExitWithTwo)
{
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"--frobnicate"}, {"--target"}, {"--package", At("pkg"), "--answer"}, {"--answer", "OK"},
             {"--package", At("pkg"), "--target", ""}, {"--package", "", "--target", At("game")},
             {"--target", At("game"), "--save-log", ""}})
    {
        const ProcessResult result = Mendrel(args);
        EXPECT_EQ(result.exitStatus, 2) << args[0];
        EXPECT_NE(result.strOutput.find("usage: Mendrel"), std::string::npos);
    }
}

TEST_F(Program, ChainOnTheCommandLine)
{
    Py("chain_package(ROOT)");
    const ProcessResult result = Mendrel({"--package", At("pkg"), "--target", At("game/Game 1.app")});
    EXPECT_EQ(result.exitStatus, 0) << result.strOutput;
    EXPECT_NE(result.strOutput.find("log black: Examining File : /Contents/MacOS/Game  -> OK\n"), std::string::npos);
    EXPECT_NE(result.strOutput.find("log black: Data of file : " + At("game/Game 3.app") + "/Contents/MacOS/Game -> patched\n"),
              std::string::npos);
    EXPECT_NE(result.strOutput.find("status green: Game 3.app has been successfully patched\n"), std::string::npos)
        << result.strOutput;
    EXPECT_EQ(Read("game/Game 4.app/Contents/MacOS/Game"), "#!/bin/true\nGame version 4\nbuild 1004\n");
    EXPECT_FALSE(Exists("game/Game 1.app"));
}

TEST_F(Program, AnswersComeFromTheCommandLine)
{
    Py("chain_package(ROOT, bad_sha_in=1)");
    // No answer left: the alert's cancel button.
    ProcessResult result = Mendrel({"--package", At("pkg"), "--target", At("game/Game 1.app")});
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_NE(result.strOutput.find("alert: Some of the files won't be patched !\n  -> Cancel\n"), std::string::npos)
        << result.strOutput;
    EXPECT_TRUE(Exists("game/Game 1.app"));

    result = Mendrel({"--package", At("pkg"), "--target", At("game/Game 1.app"), "--answer", "Continue (skip some files)",
                      "--save-log", At("Logs.rtf")});
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_NE(result.strOutput.find("log red: Examining File : /Contents/Resources/data.txt  -> SHA1 Error\n"),
              std::string::npos)
        << result.strOutput;
    EXPECT_NE(result.strOutput.find("status red: Game 1.app has been patched (but 1 files were skipped)\n"),
              std::string::npos);
    EXPECT_EQ(Read("game/Game 2.app/Contents/Resources/data.txt"), std::string("level one\r\nlevel two\rlevel three\nversion 1\n"));
    EXPECT_NE(RtfToText(Read("Logs.rtf")).find("Examining File : /Contents/Resources/data.txt  -> SHA1 Error\n"),
              std::string::npos);
}

// Counts the pixels of a PNG that pass a test, through ImageMagick.
int CountPixels(ProcessRunner& runner, const std::string& strPng, const std::string& strRaw, bool (*test)(int, int, int))
{
    if (runner.Run({"/usr/bin/convert", strPng, "-depth", "8", "rgb:" + strRaw}, {}, 60).exitStatus != 0)
        return -1;
    const std::string strBytes = tw_test::ReadFile(strRaw);
    int count = 0;
    for (size_t i = 0; i + 2 < strBytes.size(); i += 3)
        count += test(uint8_t(strBytes[i]), uint8_t(strBytes[i + 1]), uint8_t(strBytes[i + 2]));
    return count;
}

TEST_F(Program, WindowRunsAScriptedSessionUnderXvfb)
{
    if (std::getenv("DISPLAY") == nullptr)
        GTEST_SKIP() << "needs an X display (run by the Xvfb wrapper test)";
    Py("chain_package(ROOT, patches=1)\n"
       "os.makedirs(ROOT + '/session')\n"
       "write(ROOT + '/session/target', ROOT + '/game/Game 1.app\\n')\n"
       "write(ROOT + '/session/answers', b'')\n");
    const ProcessResult result = Mendrel({"--package", At("pkg")}, {{"MENDREL_SCRIPTED_SESSION", At("session")},
                                                                    {"GDK_BACKEND", "x11"},
                                                                    {"NO_AT_BRIDGE", "1"},
                                                                    {"GSETTINGS_BACKEND", "memory"}});
    ASSERT_EQ(result.exitStatus, 0) << result.strOutput;
    EXPECT_EQ(Read("game/Game 2.app/Contents/MacOS/Game"), "#!/bin/true\nGame version 2\nbuild 1002\n");

    auto green = [](int r, int g, int b) { return g > r + 30 && g > b + 15 && g > 90; };
    auto blue = [](int r, int g, int b) { return b > r + 80 && b > g + 40; };
    const int progressBlue = CountPixels(runner, At("session/progress.png"), At("session/p.raw"), blue);
    const int finalBlue = CountPixels(runner, At("session/final.png"), At("session/f.raw"), blue);
    const int finalGreen = CountPixels(runner, At("session/final.png"), At("session/f.raw"), green);
    const int progressGreen = CountPixels(runner, At("session/progress.png"), At("session/p.raw"), green);
    EXPECT_GT(progressBlue, 100);  // the bar, half filled
    EXPECT_LT(finalBlue, progressBlue / 10);  // hidden at the end
    EXPECT_GT(finalGreen, 10);  // the green status line
    EXPECT_LT(progressGreen, 3);

    // The saved log reads the same in a real RTF reader.
    ProcessResult text = runner.Run({"/usr/bin/unrtf", "--text", At("session/Logs.rtf")}, {}, 30);
    ASSERT_EQ(text.exitStatus, 0);
    // The reader shows runs of blanks as one.
    text.strOutput.erase(std::unique(text.strOutput.begin(), text.strOutput.end(),
                                     [](char a, char b) { return a == ' ' && b == ' '; }),
                         text.strOutput.end());
    EXPECT_NE(text.strOutput.find("Data of file : " + At("game/Game 1.app") + "/Contents/MacOS/Game -> patched"),
              std::string::npos)
        << text.strOutput;
    EXPECT_NE(text.strOutput.find("Examining File : /Contents/Resources/data.txt -> OK"), std::string::npos);
}
}  // namespace mendrel_test

namespace mendrel_test
{
// The window on a private X server, driven like a person would: the mouse
// on "Select Game", the keyboard in the real chooser, alerts found by title.
class Chooser : public PatcherSandbox
{
protected:
    ~Chooser() override { Stop(); }
    void Start(const std::string& strHome)
    {
        mPid = ::fork();
        if (mPid == 0)
        {
            ::setenv("DISPLAY", mServer.Display().c_str(), 1);
            ::setenv("HOME", strHome.c_str(), 1);
            ::setenv("TMPDIR", At("tmp").c_str(), 1);
            ::setenv("GDK_BACKEND", "x11", 1);
            ::setenv("NO_AT_BRIDGE", "1", 1);
            ::setenv("GSETTINGS_BACKEND", "memory", 1);
            ::setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
            ::execl(MENDREL_PROGRAM, MENDREL_PROGRAM, "--package", At("pkg").c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
    }
    void Stop()
    {
        if (mPid > 0)
        {
            ::kill(mPid, SIGTERM);
            ::waitpid(mPid, nullptr, 0);
            mPid = -1;
        }
    }
    // One xdotool command; --sync searches wait for their window.
    bool Xdotool(std::vector<std::string> args, double timeout = 30)
    {
        args.insert(args.begin(), "/usr/bin/xdotool");
        ProcessRunner real;
        const ProcessResult result = real.Run(args, {{"DISPLAY", mServer.Display()}}, timeout);
        return result.exitStatus == 0;
    }
    // Clicks "Select Game" (centred at the top of the main window) and, once
    // the chooser has listed its folder, opens the item it selected first.
    // On a loaded machine the window can be mapped before its button takes
    // clicks, so the click is repeated until the chooser shows; once it is
    // up it is modal and further clicks on the main window go nowhere.
    bool ChooseFirstItem()
    {
        for (int attempt = 0; attempt < 6; ++attempt)
        {
            if (!Xdotool({"search", "--sync", "--name", "Game updater", "mousemove", "--window", "%1", "210", "28", "click", "1"}))
                return false;
            if (Xdotool({"search", "--sync", "--name", "Select Game"}, 10))
                return Sleep() && Xdotool({"key", "alt+o"});
        }
        return false;
    }
    static bool Sleep()
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(3000));
        return true;
    }
    bool WaitFor(const std::string& strRelative, const std::string& strContent)
    {
        for (int i = 0; i < 300 && !(Exists(strRelative) && Read(strRelative) == strContent); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        return Exists(strRelative) && Read(strRelative) == strContent;
    }
    tw_test::PrivateServer mServer;
    pid_t mPid = -1;
};

TEST_F(Chooser, LogWindowWrapsLongLinesInTheirColour)
{
    ASSERT_TRUE(mServer.Start());
    // A red examination line far wider than the log window.
    Py("write(ROOT + '/game/Game.app/Contents/MacOS/Game', b'v1')\n"
       "plist(ROOT + '/pkg/main.plist', {'NumberOfPatch': 1, 'theApptoPatchName': 'Game', 'windowTitle': 'Game updater'})\n"
       "plist(ROOT + '/pkg/Patch1/patch.plist', {'fileToChecksum': 'Contents/MacOS/Game', 'md5Checksum': md5(b'v1'),\n"
       "  'nameOfApp': 'Game.app', 'NumberOfFile': 1, 'File1': {'type': 'DataForkCmp',\n"
       "  'originalPath': '/Contents/' + 'deep' * 60, 'SHA1': sha1_text(b'other')}})\n"
       "os.makedirs(ROOT + '/session')\n"
       "write(ROOT + '/session/target', ROOT + '/game/Game.app\\n')\n"
       "write(ROOT + '/session/answers', b'See Logs\\n')\n");
    ProcessRunner real;
    const ProcessResult result =
        real.Run({MENDREL_PROGRAM, "--package", At("pkg")},
                 {{"MENDREL_SCRIPTED_SESSION", At("session")}, {"DISPLAY", mServer.Display()}, {"GDK_BACKEND", "x11"},
                  {"NO_AT_BRIDGE", "1"}, {"GSETTINGS_BACKEND", "memory"}, {"ASAN_OPTIONS", "detect_leaks=0"},
                  {"TMPDIR", At("tmp")}, {"HOME", Root()}},
                 120);
    ASSERT_EQ(result.exitStatus, 0) << result.strOutput;
    ASSERT_EQ(real.Run({"/usr/bin/convert", At("session/logs.png"), "-depth", "8", "ppm:" + At("session/logs.ppm")}, {}, 60)
                  .exitStatus,
              0);
    int w = 0, h = 0;
    std::vector<uint8_t> rgb;
    ASSERT_TRUE(tw_test::ReadPPM(At("session/logs.ppm"), w, h, rgb));
    int top = h, bottom = -1;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            const uint8_t* p = &rgb[(size_t(y) * size_t(w) + size_t(x)) * 3];
            if (p[0] > 150 && p[1] < 90 && p[2] < 90)
            {
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    // Red text over at least three lines of the view, not one line cut off.
    ASSERT_GE(bottom, 0) << "no red text in the log window";
    EXPECT_GT(bottom - top, 40);
}

TEST_F(Chooser, SelectReturnsTheGameFolderAndAFileInsideItIsRefused)
{
    ASSERT_EQ(::access("/usr/bin/xdotool", X_OK), 0) << "xdotool is not installed";
    ASSERT_TRUE(mServer.Start());
    Py("chain_package(ROOT, patches=1)");
    // The chooser starts in the home folder: the game's folder, then the
    // folder of its executable.
    Start(At("game"));
    ASSERT_TRUE(ChooseFirstItem());
    EXPECT_TRUE(WaitFor("game/Game 2.app/Contents/MacOS/Game", "#!/bin/true\nGame version 2\nbuild 1002\n"));
    Stop();

    Start(At("game/Game 2.app/Contents/MacOS"));
    ASSERT_TRUE(ChooseFirstItem());
    EXPECT_TRUE(Xdotool({"search", "--sync", "--name", "You can't apply the Patch on this File !"}));
    EXPECT_EQ(Read("game/Game 2.app/Contents/MacOS/Game"), "#!/bin/true\nGame version 2\nbuild 1002\n");
    Stop();

    // A refused package says so in an alert as the window opens.
    Py("write(ROOT + '/pkg/main.plist', b'garbage')");
    Start(At("game"));
    EXPECT_TRUE(Xdotool({"search", "--sync", "--name", "Invalid patch list !"}));
}
}  // namespace mendrel_test
