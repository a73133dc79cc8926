// The patch run end to end in a sandbox: chains, failed digests, compressed
// packages, the overwrite question, targets that fit nothing, and names that
// would reach outside the target.
#include "MECommandLine.h"
#include "MERtf.h"
#include "PatcherTestSupport.h"

#include <sstream>

namespace mendrel_test
{
// Tests prepare the sandbox first: package, fake file system state and queued ui.answers. They
// then call chooseTarget() and read the outcome from the controller, the recorded ui and the files
// on disk. Answers have to be queued beforehand because the questions come up inside
// chooseTarget().
class Run : public PatcherSandbox
{
protected:
    // strArgs is Python source for keyword arguments, pasted in after ROOT, so "patches=1" becomes
    // chain_package(ROOT, patches=1). An empty string leaves out the comma as well and takes the
    // defaults, which give a chain of three patches.
    void Package(const std::string& strArgs = "")
    {
        Py("chain_package(ROOT" + (strArgs.empty() ? "" : ", " + strArgs) + ")");
        // The controller member was built before the package was written, so it has to read the
        // preferences again here. A test that writes its own plists without Package() must make
        // this call itself.
        controller.loadPrefsOfFile();
    }
    // Patch k turns Game(k) into Game(k + 1), so a chain of n patches started at Game(1) ends at
    // Game(n + 1).
    std::string Game(int k) const { return At("game/Game " + std::to_string(k) + ".app"); }
    // Joins the pieces of one colour in log order and drops the others. Two lines that follow each
    // other in the result may therefore have had lines of another colour between them in the log.
    std::string Lines(Colour colour) const
    {
        std::string s;
        for (const LogPiece& piece : controller.errorStr())
            if (piece.colour == colour)
                s += piece.strText;
        return s;
    }
    MainController controller{services};
};

TEST_F(Run, ChainOfThreePatchesByNameOfApp)
{
    Package();
    // A true result means only that the choice was accepted. Whether the patching worked is told
    // by succeeded(), and several tests below expect true here and false there.
    ASSERT_TRUE(controller.chooseTarget(Game(1)));
    EXPECT_TRUE(controller.succeeded());
    EXPECT_EQ(controller.patchApplied(), (std::vector<std::string>{"1", "2", "3"}));
    // The bundle is moved to a new name by each patch, so the earlier names must be gone and not
    // left behind as copies.
    EXPECT_FALSE(Exists("game/Game 1.app"));
    EXPECT_FALSE(Exists("game/Game 3.app"));
    EXPECT_EQ(Read("game/Game 4.app/Contents/MacOS/Game"), "#!/bin/true\nGame version 4\nbuild 1004\n");
    // The line endings are mixed on purpose, so a text conversion anywhere would show. Version 1
    // begins "level one\r\n"; the patch turns that CR into LF, while the lone CR after "level two"
    // must stay.
    EXPECT_EQ(Read("game/Game 4.app/Contents/Resources/data.txt"), "level one\n\nlevel two\rlevel three\nversion 4\n");
    // The file's content is replaced three times on the way, and the execute permission has to
    // survive that or the application could not start.
    EXPECT_EQ(Mode("game/Game 4.app/Contents/MacOS/Game"), 0755u);
    EXPECT_FALSE(Exists("game/Game 4.app/Contents/Resources/old.txt"));
    EXPECT_EQ(Read("game/Game 4.app/Contents/Resources/new2.txt"), "created by 2\n");
    EXPECT_EQ(Read("game/Game 4.app/Contents/Resources/new3.txt"), "created by 3\n");
    // The Extras folder lies beside the bundle, not in it, so these files do not move along when
    // the bundle is renamed.
    EXPECT_EQ(Read("game/Extras/readme1.txt"), "read me 1\n");
    EXPECT_EQ(Read("game/Extras/readme3.txt"), "read me 3\n");
    // "Before" scripts of the first patch only, "after" scripts once at the end.
    EXPECT_EQ(Read("marker"), "before1 " + Game(1) + "\nmain-after " + Game(4) + "\n");
    ASSERT_FALSE(ui.statuses.empty());
    // The message names the bundle as it was when the last patch began, hence Game 3.app although
    // the result is Game 4.app.
    EXPECT_EQ(ui.statuses.back(), (std::pair<std::string, Colour>{"Game 3.app has been successfully patched", Colour::Green}));
    EXPECT_TRUE(ui.bDropSuccess);
    EXPECT_TRUE(Lines(Colour::Red).empty());
    EXPECT_NE(Lines(Colour::Black).find("Examining File : /Contents/Resources/data.txt  -> OK\n"), std::string::npos);
    // Log paths carry the name the bundle had during that patch, so the third patch reports
    // Game(3), and the lines of the first and second below report Game(1) and Game(2).
    EXPECT_NE(Lines(Colour::Black).find("Data of file : " + Game(3) + "/Contents/MacOS/Game -> patched\n"),
              std::string::npos);
    EXPECT_NE(Lines(Colour::Black).find("File  : " + Game(1) + "/Contents/Resources/old.txt has been deleted\n"),
              std::string::npos);
    // Lines about created files have no colour, unlike the black ones for patched and deleted
    // files, so they have to be looked up under Colour::None.
    EXPECT_NE(Lines(Colour::None).find("File  : " + Game(2) + "/Contents/Resources/new2.txt has been created\n"),
              std::string::npos);
    // Three entries and one special entry: the bar's steps in each half.
    ASSERT_GE(ui.progress.size(), 8u);
    // Two halves of four steps make eight steps of 12.5 percent, cut to whole numbers: 12.5 gives
    // 12, 37.5 gives 37, 87.5 gives 87. Only the last eight values are compared because the
    // earlier patches report progress too. The size check above keeps end() - 8 inside the vector.
    EXPECT_EQ(std::vector<int>(ui.progress.end() - 8, ui.progress.end()),
              (std::vector<int>{12, 25, 37, 50, 62, 75, 87, 100}));
    EXPECT_DOUBLE_EQ(sleeper.total, 3.0);  // one wait before each move
    EXPECT_TRUE(fs.refused.empty());
}

// Runs the same target twice: refusing the question must leave everything as it was, so that the
// second run can start from the same bundle and succeed.
TEST_F(Run, LockedFileIsRepairedAfterTheQuestionThenPatched)
{
    Package("patches=1");
    const std::string strData = Game(1) + "/Contents/Resources/data.txt";
    flags.immutable.insert(strData);
    flags.stuck.insert(strData);  // only administrator rights clear it
    ui.answers = {"Cancel"};
    ASSERT_TRUE(controller.chooseTarget(Game(1)));
    EXPECT_FALSE(controller.succeeded());
    ASSERT_EQ(ui.alerts.size(), 1u);
    EXPECT_EQ(ui.alerts[0].strTitle, "Mendrel need to change permissions for these files :");
    EXPECT_EQ(ui.alerts[0].strMessage, "data.txt");
    EXPECT_TRUE(Exists("game/Game 1.app"));
    // No command with administrator rights may run before the user has agreed.
    EXPECT_TRUE(privileged.commands.empty());

    ui.alerts.clear();
    ui.answers = {"Change Permissions"};
    ASSERT_TRUE(controller.chooseTarget(Game(1)));
    EXPECT_TRUE(controller.succeeded());
    // at(0) throws when no command was recorded, which fails the test instead of reading past the
    // end. The path is one element of the argument list, so the space in "Game 1.app" needs no
    // quoting.
    EXPECT_EQ(privileged.commands.at(0), (std::vector<std::string>{"/usr/bin/chattr", "-R", "-i", strData}));
    EXPECT_EQ(Read("game/Game 2.app/Contents/Resources/data.txt"), "level one\n\nlevel two\rlevel three\nversion 2\n");
}

// The contents expected here are those of an uncompressed package with two patches; compression
// must make no difference to the result and must raise no question.
TEST_F(Run, CompressedPackage)
{
    Package("compress=True, patches=2");
    ASSERT_TRUE(controller.chooseTarget(Game(1)));
    EXPECT_TRUE(controller.succeeded());
    EXPECT_EQ(Read("game/Game 3.app/Contents/MacOS/Game"), "#!/bin/true\nGame version 3\nbuild 1003\n");
    EXPECT_EQ(Read("game/Game 3.app/Contents/Resources/new2.txt"), "created by 2\n");
    EXPECT_TRUE(ui.alerts.empty());
}

TEST_F(Run, Sha1MismatchThenContinueSkipsOnlyTheFailedEntry)
{
    Package("bad_sha_in=1");
    // Answers are matched by the button's text, so this string has to equal the label in the list
    // checked below.
    ui.answers = {"Continue (skip some files)"};
    ASSERT_TRUE(controller.chooseTarget(Game(1)));
    // A skipped file makes the run count as not succeeded, even though the other entries are
    // patched and the bundle gets its new name.
    EXPECT_FALSE(controller.succeeded());
    ASSERT_EQ(ui.alerts.size(), 1u);
    EXPECT_EQ(ui.alerts[0].strTitle, "Some of the files won't be patched !");
    EXPECT_EQ(ui.alerts[0].buttons, (std::vector<std::string>{"Cancel", "Continue (skip some files)", "See Logs"}));
    // The failed file is untouched, the others are patched, and the chain stops.
    EXPECT_EQ(Read("game/Game 2.app/Contents/Resources/data.txt"), std::string("level one\r\nlevel two\rlevel three\nversion 1\n"));
    EXPECT_EQ(Read("game/Game 2.app/Contents/MacOS/Game"), "#!/bin/true\nGame version 2\nbuild 1002\n");
    // The partly applied patch is still listed, but patch 2 is not tried: its digests would be
    // those of a bundle in which all of patch 1 was applied.
    EXPECT_EQ(controller.patchApplied(), std::vector<std::string>{"1"});
    EXPECT_EQ(ui.statuses.back(),
              (std::pair<std::string, Colour>{"Game 1.app has been patched (but 1 files were skipped)", Colour::Red}));
    // The log restarted: no examination lines of the OK entries.
    EXPECT_EQ(Lines(Colour::Red), "Examining File : /Contents/Resources/data.txt  -> SHA1 Error\n");
    EXPECT_EQ(LogText(controller.errorStr()).find("-> OK"), std::string::npos);
    // The script that closes a complete chain must not run after a partial one. Exists() is asked
    // first so that Read() is not called when no marker was written, which also satisfies the
    // test.
    EXPECT_FALSE(Exists("marker") && Read("marker").find("main-after") != std::string::npos);
}

TEST_F(Run, Sha1MismatchCancelAndSeeLogsChangeNothing)
{
    // Both answers must stop the run before the first change; they differ only in whether the log
    // window opens.
    for (const char* pszAnswer : {"Cancel", "See Logs"})
    {
        Package("bad_sha_in=1");
        ui.answers = {pszAnswer};
        ASSERT_TRUE(controller.chooseTarget(Game(1)));
        EXPECT_FALSE(controller.succeeded());
        EXPECT_EQ(Read("game/Game 1.app/Contents/MacOS/Game"), "#!/bin/true\nGame version 1\nbuild 1001\n");
        EXPECT_FALSE(Exists("game/Game 2.app"));
        EXPECT_EQ(Lines(Colour::Red), "Examining File : /Contents/Resources/data.txt  -> SHA1 Error\n");
    }
    // Counted over both passes of the loop, so 1 means that "See Logs" opened the log and "Cancel"
    // did not.
    EXPECT_EQ(ui.logsShown, 1);
}

TEST_F(Run, FailedRemovalIsLoggedRedAndCountedAsSkipped)
{
    Package("patches=1");
    const std::string strOld = Game(1) + "/Contents/Resources/old.txt";
    // The fake file system refuses to remove this one path, so the failure comes during patching,
    // after the digests were found correct and without a question to the user.
    fs.undeletable.insert(strOld);
    ASSERT_TRUE(controller.chooseTarget(Game(1)));
    EXPECT_FALSE(controller.succeeded());
    EXPECT_EQ(Lines(Colour::Red), "File  : " + strOld + " can't be deleted\n");
    // Searches the log in all colours, since a success line written beside the red one would be
    // wrong whatever its colour.
    EXPECT_EQ(LogText(controller.errorStr()).find("has been deleted"), std::string::npos);
    // The bundle still moves to its new name, with the file still in it.
    EXPECT_TRUE(Exists("game/Game 2.app/Contents/Resources/old.txt"));
    EXPECT_EQ(ui.statuses.back(),
              (std::pair<std::string, Colour>{"Game 1.app has been patched (but 1 files were skipped)", Colour::Red}));
}

TEST_F(Run, ReadOnlyMountChangesNothingAndSaysSo)
{
    Package("patches=1");
    // The digest files go into ROOT, beside the game folder, so writing them does not change the
    // tree they describe.
    Py("write(ROOT + '/before.md5', tree_digest(ROOT + '/game'))\n");
    fs.strReadOnly = At("game");
    ASSERT_TRUE(controller.chooseTarget(Game(1)));
    EXPECT_FALSE(controller.succeeded());
    fs.strReadOnly.clear();
    Py("write(ROOT + '/after.md5', tree_digest(ROOT + '/game'))\n");
    // Comparing the digests of the whole tree also finds changes to files the test does not name,
    // such as a leftover temporary file.
    EXPECT_EQ(Read("before.md5"), Read("after.md5"));
    EXPECT_NE(Lines(Colour::Red).find("Data of file : " + Game(1) + "/Contents/MacOS/Game can't be patched\n"),
              std::string::npos);
    EXPECT_NE(Lines(Colour::Red).find("can't be deleted\n"), std::string::npos);
    // "has been" is common to the lines for deleted and for created files, so one search rules out
    // both.
    EXPECT_EQ(LogText(controller.errorStr()).find("has been"), std::string::npos);
    EXPECT_EQ(ui.statuses.back().second, Colour::Red);
}

TEST_F(Run, OverwriteRemovesTheFileInTheWay)
{
    Package("patches=1");
    // The file stale exists only in the old copy. Its presence or absence later tells whether that
    // copy is still there.
    Py("write(ROOT + '/game/Game 2.app/stale', b'old copy')\n");
    ui.answers = {"Cancel"};
    ASSERT_TRUE(controller.chooseTarget(Game(1)));
    EXPECT_EQ(ui.alerts[0].strTitle, "There is already a file with the name of the patched application in this path !");
    EXPECT_EQ(ui.alerts[0].strMessage, "Do you want to overwrite it ?");
    EXPECT_EQ(ui.statuses.back(), (std::pair<std::string, Colour>{"Nothing has been patched", Colour::Red}));
    EXPECT_TRUE(Exists("game/Game 2.app/stale"));
    // After Cancel the bundle must still have its old name and content, because the second run
    // below starts from it.
    EXPECT_TRUE(Exists("game/Game 1.app"));

    ui.answers = {"Overwrite"};
    ASSERT_TRUE(controller.chooseTarget(Game(1)));
    EXPECT_TRUE(controller.succeeded());
    // The old bundle is replaced as a whole. Had the new one been merged into it, stale would
    // still be there.
    EXPECT_FALSE(Exists("game/Game 2.app/stale"));
    EXPECT_EQ(Read("game/Game 2.app/Contents/MacOS/Game"), "#!/bin/true\nGame version 2\nbuild 1002\n");
}

TEST_F(Run, TargetThatFitsNoPatchChangesNothing)
{
    Package();
    Py("write(ROOT + '/game/Other.app/Contents/MacOS/Game', b'another game')\n");
    ASSERT_TRUE(controller.chooseTarget(At("game/Other.app")));
    EXPECT_FALSE(controller.succeeded());
    ASSERT_EQ(ui.alerts.size(), 1u);
    EXPECT_EQ(ui.alerts[0].strTitle, "You can't apply the Patch on this File !");
    EXPECT_EQ(ui.alerts[0].strMessage, "You can't apply the Patch on this File !");
    EXPECT_EQ(Read("game/Other.app/Contents/MacOS/Game"), "another game");
    // The target is turned down while it is being identified, before any entry is examined, so the
    // log has no lines at all.
    EXPECT_TRUE(controller.errorStr().empty());
}

// The only entry leaves the checksummed file alone and nameOfApp keeps the bundle's name, so after
// patch 1 the target matches patch 1 again. Without the check for a patch already applied, the
// chain would not end.
TEST_F(Run, Sha1ZeroIsNotReadAndLoopEndsRed)
{
    // Patch 1 turns the game into a copy it recognises again.
    Py("game = ROOT + '/game/Game.app'\n"
       "write(game + '/Contents/MacOS/Game', b'same')\n"
       "plist(ROOT + '/pkg/main.plist', {'NumberOfPatch': 1})\n"
       "plist(ROOT + '/pkg/Patch1/patch.plist', {'fileToChecksum': 'Contents/MacOS/Game', 'md5Checksum': md5(b'same'),\n"
       "  'nameOfApp': 'Game.app', 'NumberOfFile': 1,\n"
       "  'File1': {'type': 'Delete', 'originalPath': '/Contents/MacOS/Unread', 'SHA1': '0'}})\n");
    controller.loadPrefsOfFile();
    ASSERT_TRUE(controller.chooseTarget(At("game/Game.app")));
    EXPECT_FALSE(controller.succeeded());
    EXPECT_EQ(ui.console.back(), "There is a loop in the chain of patches !\n");
    EXPECT_EQ(ui.statuses.back().second, Colour::Red);
    // The file Unread was never created, yet it is reported as OK: a SHA1 of '0' turns the digest
    // check off. Position 0 means that this line opens the black part of the log.
    EXPECT_EQ(Lines(Colour::Black).find("Examining File : /Contents/MacOS/Unread  -> OK\n"), 0u);
}

TEST_F(Run, NamesReachingOutsideTheTargetAreRefused)
{
    // Each string is pasted into the open dictionary of patch.plist. The cases are an empty name,
    // names with a separator or "..", deletions that would hit the target itself ('.' and '/') or
    // climb out of it, and patch data named outside its folder. From game/Game.app, '/../../pkg'
    // leads to ROOT/pkg, the package itself.
    const char* const kBad[] = {
        "'nameOfApp': ''",
        "'nameOfApp': '../x'",
        "'nameOfApp': 'a/b'",
        "'nameOfApp': 'Game.app', 'NumberOfFile': 1, 'File1': {'type': 'Delete', 'originalPath': '.', 'SHA1': '0'}",
        "'nameOfApp': 'Game.app', 'NumberOfFile': 1, 'File1': {'type': 'Delete', 'originalPath': '/', 'SHA1': '0'}",
        "'nameOfApp': 'Game.app', 'NumberOfFile': 1, 'File1': {'type': 'Delete', 'originalPath': '/../../pkg', 'SHA1': '0'}",
        "'nameOfApp': 'Game.app', 'NumberOfFile': 1, 'File1': {'type': 'DataForkCmp', 'originalPath': '.', 'name': '../y', 'SHA1': '0'}",
    };
    for (const char* pszEntries : kBad)
    {
        Py(std::string("game = ROOT + '/game/Game.app'\n"
                       "write(game + '/Contents/MacOS/Game', b'v1')\n"
                       "plist(ROOT + '/pkg/main.plist', {'NumberOfPatch': 1})\n"
                       "plist(ROOT + '/pkg/Patch1/patch.plist', {'fileToChecksum': 'Contents/MacOS/Game', 'md5Checksum': md5(b'v1'),\n"
                       "  ") + pszEntries + "})\n");
        controller.loadPrefsOfFile();
        ASSERT_TRUE(controller.chooseTarget(At("game/Game.app")));
        EXPECT_FALSE(controller.succeeded()) << pszEntries;
        // These names must stop the whole patch before it starts, not just cause one entry to be
        // skipped, hence "Nothing has been patched".
        EXPECT_EQ(ui.statuses.back(), (std::pair<std::string, Colour>{"Nothing has been patched", Colour::Red})) << pszEntries;
        EXPECT_EQ(Read("game/Game.app/Contents/MacOS/Game"), "v1") << pszEntries;
        // This is the file that the '/../../pkg' entry would have removed.
        EXPECT_TRUE(Exists("pkg/main.plist"));
    }
}

// For a plain file, '.' in fileToChecksum and originalPath stands for the target itself. Counting
// from 1, Patch1 makes Game2 out of Game and Patch2 makes Game3 out of Game2, so the second patch
// can only match if the first result was found under its new name.
TEST_F(Run, PlainFileTargetChainsByTheNameOfFile1)
{
    Py("v1, v2, v3 = b'one\\n', b'two\\n', b'three\\n'\n"
       "write(ROOT + '/game/Game', v1, mode=0o644)\n"
       "plist(ROOT + '/pkg/main.plist', {'NumberOfPatch': 2})\n"
       "for k, (a, b, name) in enumerate([(v1, v2, 'Game2'), (v2, v3, 'Game3')], 1):\n"
       "    write(ROOT + '/pkg/Patch%d/MainData/%s' % (k, name), diff(a, b))\n"
       "    plist(ROOT + '/pkg/Patch%d/patch.plist' % k, {'fileToChecksum': '.', 'md5Checksum': md5(a),\n"
       "      'nameOfApp': name, 'NumberOfFile': 1,\n"
       "      'File1': {'type': 'DataForkCmp', 'originalPath': '.', 'name': name, 'SHA1': sha1_text(a)}})\n");
    controller.loadPrefsOfFile();
    ASSERT_TRUE(controller.chooseTarget(At("game/Game")));
    EXPECT_TRUE(controller.succeeded());
    EXPECT_EQ(Read("game/Game3"), "three\n");
    EXPECT_FALSE(Exists("game/Game"));
    EXPECT_FALSE(Exists("game/Game2"));
    // As with bundles, the name is the one the target had when the last patch began.
    EXPECT_EQ(ui.statuses.back().first, "Game2 has been successfully patched");
}

TEST_F(Run, ASecondChoiceDuringARunIsRefused)
{
    Package("patches=1");
    // A script of the run chooses again while the run waits for it.
    bool bSecond = true;
    // bSecond starts as true, so the test also fails if the callback never runs during the
    // patching. The callback may run many times; chooseTarget() stands first in the condition so
    // that it is called each time, and one refusal keeps bSecond false.
    runner.SetIdle([&] {
        if (controller.running())
            bSecond = controller.chooseTarget(Game(1)) && bSecond;
    });
    ASSERT_TRUE(controller.chooseTarget(Game(1)));
    EXPECT_FALSE(bSecond);
    EXPECT_TRUE(controller.succeeded());
}

// The last argument of AcceptsDrop() lets plain folders through as well. A path that does not
// exist is refused even then.
TEST_F(Run, DropsOfFilesAndBundlesAreAccepted)
{
    Py("write(ROOT + '/game/file', b'x')\nos.makedirs(ROOT + '/game/B.app/Contents')\nos.makedirs(ROOT + '/game/folder')\n");
    EXPECT_TRUE(AcceptsDrop(fs, At("game/file"), false));
    EXPECT_TRUE(AcceptsDrop(fs, At("game/B.app"), false));
    EXPECT_FALSE(AcceptsDrop(fs, At("game/folder"), false));
    EXPECT_TRUE(AcceptsDrop(fs, At("game/folder"), true));
    EXPECT_FALSE(AcceptsDrop(fs, At("game/missing"), true));
}

// Each call takes one answer from the front and returns the index of that button. "Nope" is no
// button, so the index of "Cancel" comes back, here 1. With the queue empty and no "Cancel"
// offered, the result is 0.
TEST(RunAnswers, NamedButtonElseCancel)
{
    std::deque<std::string> answers{"Overwrite", "Nope"};
    EXPECT_EQ(AnswerFromQueue(answers, {"Cancel", "Overwrite"}), 1);
    EXPECT_EQ(AnswerFromQueue(answers, {"Change Permissions", "Cancel"}), 1);  // names no button
    EXPECT_EQ(AnswerFromQueue(answers, {"OK"}), 0);  // none left
    EXPECT_TRUE(answers.empty());
}

TEST(RunLog, RtfKeepsTextAndColours)
{
    const Log log = {{"Examining File : a  -> OK\n", Colour::Black},
                     {"Examining File : {b}\\c  -> SHA1 Error\n", Colour::Red},
                     {"caf\xc3\xa9 \xf0\x9f\x8e\xae done\n", Colour::Green},
                     {"plain\n", Colour::None}};
    const std::string strRtf = LogToRtf(log);
    EXPECT_EQ(strRtf.compare(0, 6, "{\\rtf1"), 0);
    // The empty entry before the first semicolon is colour 0, the default. Black is therefore 1,
    // red 2 and green 3, which is why the red line below starts with \cf2.
    EXPECT_NE(strRtf.find("{\\colortbl;\\red0\\green0\\blue0;\\red255\\green0\\blue0;\\red71\\green143\\blue102;}"),
              std::string::npos);
    EXPECT_NE(strRtf.find("\\cf2 Examining File : \\{b\\}\\\\c  -> SHA1 Error\\par"), std::string::npos);
    EXPECT_NE(strRtf.find("caf\\u233?"), std::string::npos);
    EXPECT_NE(strRtf.find("\\u-10180?\\u-8274?"), std::string::npos);
    std::string strText;
    for (const LogPiece& piece : log)
        strText += piece.strText;
    // Only the text makes the round trip; the reader returns no colours.
    EXPECT_EQ(RtfToText(strRtf), strText);
}

TEST(RunLog, RtfReaderGivesValidTextForDamagedEscapes)
{
    // The bytes EF BF BD are U+FFFD, put in place of a surrogate that has no partner. With two
    // high halves before a low one, the first is replaced and the second is paired. The expected
    // text in the first case is split into two literals because "\xbdb" would be read as one hex
    // number. Escapes without exactly two hex digits stay as text, including a sign or a space
    // that strtol would accept.
    const std::pair<const char*, const char*> kCases[] = {
        {"a\\u-10180?b", "a\xef\xbf\xbd" "b"},  // a high half alone
        {"\\u-8274?", "\xef\xbf\xbd"},  // a low half alone
        {"\\u-10180?\\u-10180?\\u-8274?", "\xef\xbf\xbd\xf0\x9f\x8e\xae"},
        {"x\\u-10180?", "x\xef\xbf\xbd"},  // at the end
        {"\\'e9\\'4A", "\xc3\xa9J"},
        {"\\'-1", "\\'-1"},
        {"\\'4", "\\'4"},
        {"\\'4g", "\\'4g"},
        {"\\' 12", "\\' 12"},
        {"\\'", "\\'"},
    };
    for (const auto& [pszRtf, pszText] : kCases)
        EXPECT_EQ(RtfToText(std::string("{\\rtf1 ") + pszRtf + "}"), pszText) << pszRtf;
}

// Gives its test the sandbox's files and process runner without building the MainController that
// Run has.
class RunRtfReader : public PatcherSandbox
{
};

TEST_F(RunRtfReader, UnrtfReadsTheSavedLog)
{
    if (::access("/usr/bin/unrtf", X_OK) != 0)
        GTEST_SKIP() << "unrtf is not installed";
    // The braces in the second path check that a reader other than RtfToText() understands the
    // escapes.
    const Log log = {{"Data of file : /g/a -> patched\n", Colour::Black},
                     {"Data of file : /g/{b} can't be patched\n", Colour::Red}};
    ASSERT_TRUE(SaveLog(fs, log, At("Logs.rtf")));
    ProcessResult result = runner.Run({"/usr/bin/unrtf", "--text", At("Logs.rtf")}, {}, 30);
    ASSERT_EQ(result.exitStatus, 0) << result.strOutput;
    EXPECT_NE(result.strOutput.find("Data of file : /g/a -> patched"), std::string::npos) << result.strOutput;
    EXPECT_NE(result.strOutput.find("Data of file : /g/{b} can't be patched"), std::string::npos) << result.strOutput;
}
}  // namespace mendrel_test
