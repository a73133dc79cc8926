// The package's scripts, unprebinding and the identification of a target.
#include "MEDigest.h"
#include "PatcherTestSupport.h"

namespace mendrel_test
{
// Calls the script launcher and PrebindingManager directly, without a patch run around them, so
// their order and messages can be checked alone.
class Scripts : public PatcherSandbox
{
protected:
    // Each script appends its name, its argument and the handler's name to
    // the marker file.
    void MakeScripts()
    {
        // script() returns the SHA1 text of the file it wrote, which then goes into the plists as
        // Checksum. Three entries must be refused: typed.sh for its file type, nospace.sh for a
        // checksum without spaces, and Script7 because it pairs after.sh with the checksum of
        // before.sh. The launch flags are deliberately varied: '1', 1 and 257 mean before
        // patching, 0 and 'YES' mean after.
        Py("def script(path, name, mode=0o755):\n"
           "    body = ('#!/bin/sh\\necho \"' + name + ' $1 $MENDREL_HANDLER\" >> \"' + ROOT + '/marker\"\\n').encode()\n"
           "    write(path, body, mode=mode)\n"
           "    return sha1_text(body)\n"
           "p1 = script(ROOT + '/pkg/Patch1/Scripts/before.sh', 'p-before')\n"
           "p2 = script(ROOT + '/pkg/Patch1/Scripts/after.sh', 'p-after')\n"
           "p3 = script(ROOT + '/pkg/Patch1/Scripts/yes.sh', 'p-yes')\n"
           "p4 = script(ROOT + '/pkg/Patch1/Scripts/wrap.sh', 'p-257')\n"
           "p5 = script(ROOT + '/pkg/Patch1/Scripts/typed.sh', 'p-typed')\n"
           "sidecar(ROOT + '/pkg/Patch1/Scripts/typed.sh', ftype=b'TEXT')\n"
           "p6 = script(ROOT + '/pkg/Patch1/Scripts/osas.sh', 'p-osas')\n"
           "sidecar(ROOT + '/pkg/Patch1/Scripts/osas.sh', ftype=b'osas')\n"
           "m1 = script(ROOT + '/pkg/Scripts/global.sh', 'm-before')\n"
           "m2 = script(ROOT + '/pkg/Scripts/nospace.sh', 'm-nospace')\n"
           "plist(ROOT + '/pkg/main.plist', {'NumberOfPatch': 1, 'Scripts': {'NumberOfScripts': 2,\n"
           "  'Script1': {'Name': 'global.sh', 'Checksum': m1, 'shouldBeLaunchBeforePatching': 1},\n"
           "  'Script2': {'Name': 'nospace.sh', 'Checksum': m2.replace(' ', ''), 'shouldBeLaunchBeforePatching': 1}}})\n"
           "plist(ROOT + '/pkg/Patch1/patch.plist', {'NumberOfScripts': 7,\n"
           "  'Script1': {'Name': 'before.sh', 'Checksum': p1, 'shouldBeLaunchBeforePatching': '1'},\n"
           "  'Script2': {'Name': 'after.sh', 'Checksum': p2, 'shouldBeLaunchBeforePatching': 0},\n"
           "  'Script3': {'Name': 'yes.sh', 'Checksum': p3, 'shouldBeLaunchBeforePatching': 'YES'},\n"
           "  'Script4': {'Name': 'wrap.sh', 'Checksum': p4, 'shouldBeLaunchBeforePatching': 257},\n"
           "  'Script5': {'Name': 'typed.sh', 'Checksum': p5, 'shouldBeLaunchBeforePatching': 1},\n"
           "  'Script6': {'Name': 'osas.sh', 'Checksum': p6, 'shouldBeLaunchBeforePatching': 1},\n"
           "  'Script7': {'Name': 'after.sh', 'Checksum': p1, 'shouldBeLaunchBeforePatching': 0}})\n");
    }
    MainController controller{services};
};

TEST_F(Scripts, BeforeAndAfterRunTheirOwnScriptsInOrder)
{
    MakeScripts();
    const std::string strTarget = At("game/Game.app");
    // The arguments are the target, the patch number and whether this is the pass before patching.
    // The scripts of the patch run first, in the order of their numbers, followed by those of the
    // package.
    controller.scriptLauncher().scriptLauncher(strTarget, 1, true);
    const std::string strHandler = std::string(" ") + kScriptHandlerName + "\n";
    EXPECT_EQ(Read("marker"), "p-before " + strTarget + strHandler + "p-257 " + strTarget + strHandler + "p-osas " +
                                  strTarget + strHandler + "m-before " + strTarget + strHandler);
    // The text-typed script and the checksum without spaces never run.
    EXPECT_EQ(ui.console, (std::vector<std::string>{"Invalid Script !\n", "Invalid Script !\n"}));

    ::unlink(At("marker").c_str());
    // Scripts append to the marker and messages pile up in the console, so both are cleared to
    // show the second pass alone.
    ui.console.clear();
    controller.scriptLauncher().scriptLauncher(strTarget, 1, false);
    // A flag of 'YES' does not count as set, so yes.sh runs in this pass. Both package scripts are
    // marked for the other pass and add nothing here.
    EXPECT_EQ(Read("marker"), "p-after " + strTarget + strHandler + "p-yes " + strTarget + strHandler);
    EXPECT_EQ(ui.console, std::vector<std::string>{"Invalid Script !\n"});  // wrong checksum for its file
}

TEST_F(Scripts, PrebindingToolRunsOnlyWhenThePackageHasIt)
{
    Py("write(ROOT + '/game/exe', b'binary')\n");
    PrebindingManager manager(services);
    // Without the tool in the package, the call must leave the file as it is and report nothing.
    manager.unprebindFile(At("game/exe"));
    EXPECT_EQ(Read("game/exe"), "binary");
    Py("write(ROOT + '/pkg/tools/redo_prebinding/redo_prebinding',\n"
       "  b'#!/bin/sh\\n[ \"$1 $2\" = \"-i -u\" ] && printf unprebound > \"$3\"\\nexit 3\\n', mode=0o755)\n");
    manager.unprebindFile(At("game/exe"));
    EXPECT_EQ(Read("game/exe"), "unprebound");
    EXPECT_EQ(ui.console, std::vector<std::string>{"Error: Task exited with code 3"});
    // Digests with the unprebind flag are taken of an unprebound copy; the
    // file itself stays.
    tw_test::WriteFile(At("game/exe"), "binary");
    EXPECT_EQ(controller.generateSHA1ForFile(At("game/exe"), true), DigestHex(DigestKind::Sha1, "unprebound"));
    EXPECT_EQ(controller.md5ForFile(At("game/exe"), true, false), DigestHex(DigestKind::Md5, "unprebound"));
    // With the last argument true, the digest is that of the file's own bytes, although the
    // unprebind flag is set too.
    EXPECT_EQ(controller.md5ForFile(At("game/exe"), true, true), DigestHex(DigestKind::Md5, "binary"));
    EXPECT_EQ(Read("game/exe"), "binary");
}

// The tool starts a second sleep in the background, which inherits its output. Ending only the
// shell could leave a runner waiting for that output to close.
TEST_F(Scripts, AHangingToolIsStoppedAtItsTimeOut)
{
    Py("write(ROOT + '/pkg/tools/redo_prebinding/redo_prebinding', b'#!/bin/sh\\nsleep 60 &\\nsleep 60\\n', mode=0o755)\n"
       "write(ROOT + '/game/exe', b'x')\n");
    services.toolTimeout = 0.5;
    PrebindingManager manager(services);
    manager.unprebindFile(At("game/exe"));
    ASSERT_EQ(ui.console.size(), 1u);
    // 137 is 128 + 9, the usual way to report a process ended by SIGKILL.
    EXPECT_EQ(ui.console[0], "Error: Task exited with code 137");
}

class Identification : public PatcherSandbox
{
protected:
    MainController controller{services};
};

// Patches 1 and 3 carry the same digest and the higher number must win. Patch 5 is counted in
// main.plist but has no patch.plist, so the search has to pass over it. Patch 4 asks for the
// digest of the resource fork, which for Plain comes from its sidecar.
TEST_F(Identification, HighestMatchingPatchWins)
{
    Py("exe = b'version 1'\n"
       "write(ROOT + '/game/Game.app/Contents/MacOS/Game', exe)\n"
       "write(ROOT + '/game/Plain', b'plain file')\n"
       "sidecar(ROOT + '/game/Plain', rsrc=b'plain fork')\n"
       "plist(ROOT + '/pkg/main.plist', {'NumberOfPatch': '5'})\n"
       "plist(ROOT + '/pkg/Patch1/patch.plist', {'fileToChecksum': 'Contents/MacOS/Game', 'md5Checksum': md5(exe)})\n"
       "plist(ROOT + '/pkg/Patch2/patch.plist', {'fileToChecksum': 'Contents/MacOS/Game', 'md5Checksum': md5(b'v2')})\n"
       "plist(ROOT + '/pkg/Patch3/patch.plist', {'fileToChecksum': 'Contents/MacOS/Game', 'md5Checksum': md5(exe),\n"
       "  'prebindingSupport': 'YES'})\n"
       "plist(ROOT + '/pkg/Patch4/patch.plist', {'fileToChecksum': '.', 'rsrcToChecksum': '1', 'md5Checksum': md5(b'plain fork')})\n");
    controller.loadPrefsOfFile();
    // NumberOfPatch was written as the string '5' and must be read as a number.
    EXPECT_EQ(controller.numberOfPatch(), 5);
    EXPECT_EQ(controller.isFileValid(At("game/Game.app")), 3);
    // prebind_it() reflects the patch found by the latest isFileValid() call, so it has to be read
    // before the next target is identified. Unlike a script's launch flag, 'YES' counts as true
    // here.
    EXPECT_TRUE(controller.prebind_it());
    EXPECT_EQ(controller.isFileValid(At("game/Plain")), 4);
    EXPECT_FALSE(controller.prebind_it());
    // 0 means that no patch fits, which is possible because patches are numbered from 1.
    EXPECT_EQ(controller.isFileValid(At("game/Nothing.app")), 0);
}
}  // namespace mendrel_test
