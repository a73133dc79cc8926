// Permission repair through fake owners, rights, flags and privileges.
#include "PatcherTestSupport.h"
#include "UnlockController.h"

namespace mendrel_test
{
// Checks which files get new rights, when the player is asked first, and which privileged commands
// are issued, in what order. Real files in the sandbox carry the modes, while owners and locked
// flags are set in fakes, so a file can belong to someone else without root. A test prepares these
// and the scripted answers, calls the controller, and then reads alerts, recorded commands and
// modes. The last tests call the lower repair classes directly.
class Permissions : public PatcherSandbox
{
protected:
    // A bundle whose patch 1 touches two files in Contents/Resources.
    void MakeBundle()
    {
        // The checksum in the patch list is taken from the executable written here, so the bundle
        // fits patch 1. Of the two listed files, a.txt is read-only and b.txt is writable, which
        // lets a test trouble one and expect silence about the other.
        Py("exe = b'game binary'\n"
           "write(ROOT + '/game/Game.app/Contents/MacOS/Game', exe, mode=0o755)\n"
           "write(ROOT + '/game/Game.app/Contents/Resources/a.txt', b'a', mode=0o444)\n"
           "write(ROOT + '/game/Game.app/Contents/Resources/b.txt', b'b', mode=0o644)\n"
           "plist(ROOT + '/pkg/main.plist', {'NumberOfPatch': 1})\n"
           "plist(ROOT + '/pkg/Patch1/patch.plist', {'fileToChecksum': 'Contents/MacOS/Game', 'md5Checksum': md5(exe),\n"
           "  'nameOfApp': 'Game.app', 'NumberOfFile': 2,\n"
           "  'File1': {'type': 'DataForkCmp', 'originalPath': '/Contents/Resources/a.txt', 'SHA1': '0'},\n"
           "  'File2': {'type': 'Delete', 'originalPath': '/Contents/Resources/b.txt', 'SHA1': '0'}})\n");
        // The lists are read from disk, so this has to follow the script that writes them.
        controller.loadPrefsOfFile();
    }
    // The result also serves as a key in the fake owners, the flags and the owner table, so it
    // must match the path the code builds exactly, with one slash between bundle and item.
    std::string Bundle(const std::string& strIn = "") const
    {
        return At("game/Game.app") + (strIn.empty() ? "" : "/" + strIn);
    }
    MainController controller{services};
};

TEST_F(Permissions, OwnReadOnlyFileGetsTheOwnersRightsSilently)
{
    Py("write(ROOT + '/game/Game', b'x', mode=0o444)\n");
    EXPECT_TRUE(controller.verifyPermissionsForFiles(At("game/Game")));
    EXPECT_TRUE(ui.alerts.empty());
    // Only the owner's write bit is added: 0444 becomes 0644.
    EXPECT_EQ(Mode("game/Game"), 0644u);
    EXPECT_TRUE(privileged.commands.empty());
    const auto* table = controller.verifyPermissionObject()->permissionsOfFiles();
    // The table comes as a pointer, so it is checked before at() is called through it.
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->at(At("game/Game")), kOwnFileOwnerText);
}

TEST_F(Permissions, RepairKeepsExecuteOnlyWhereItWasAndDropsSetIdBits)
{
    Py("write(ROOT + '/game/Tool', b'x', mode=0o4555)\n");
    EXPECT_TRUE(controller.verifyPermissionsForFiles(At("game/Tool")));
    // From 04555 the set-user-id bit goes, the execute bits stay and the owner gains write, which
    // gives 0755. A file without execute bits ends at 0644 instead.
    EXPECT_EQ(Mode("game/Tool"), 0755u);
}

TEST_F(Permissions, BundleThatFitsNoPatchListsNothing)
{
    Py("write(ROOT + '/game/Other.app/Contents/MacOS/Other', b'other', mode=0o444)\n"
       "plist(ROOT + '/pkg/main.plist', {'NumberOfPatch': 1})\n"
       "plist(ROOT + '/pkg/Patch1/patch.plist', {'fileToChecksum': 'Contents/MacOS/Game', 'md5Checksum': md5(b'x')})\n");
    controller.loadPrefsOfFile();
    // A foreign owner would raise an alert if this file were listed, so the silence below proves
    // that it was not.
    fs.owners[At("game/Other.app/Contents/MacOS/Other")] = kOtherUid;
    EXPECT_TRUE(controller.verifyPermissionsForFiles(At("game/Other.app")));
    EXPECT_TRUE(ui.alerts.empty());
}

TEST_F(Permissions, LockedWritableFileIsUnlockedSilently)
{
    MakeBundle();
    // The file is the player's own and writable by its mode, so the flag is the only thing in the
    // way.
    flags.immutable.insert(Bundle("Contents/Resources/b.txt"));
    EXPECT_TRUE(controller.verifyPermissionsForFiles(Bundle()));
    EXPECT_TRUE(ui.alerts.empty());
    EXPECT_TRUE(flags.immutable.empty());
    // The read-only file of the player's own is repaired without privileges.
    EXPECT_EQ(Mode("game/Game.app/Contents/Resources/a.txt"), 0644u);
}

TEST_F(Permissions, ForeignFileAsksThenRepairsWithPrivileges)
{
    MakeBundle();
    fs.owners[Bundle("Contents/Resources/a.txt")] = kOtherUid;
    ui.answers = {"Change Permissions"};
    EXPECT_TRUE(controller.verifyPermissionsForFiles(Bundle()));
    ASSERT_EQ(ui.alerts.size(), 1u);
    EXPECT_EQ(ui.alerts[0].strTitle, "Mendrel need to change permissions for these files :");
    // The message gives the bare file name, and b.txt is missing from it because it needs no
    // repair.
    EXPECT_EQ(ui.alerts[0].strMessage, "a.txt");
    EXPECT_EQ(ui.alerts[0].buttons, (std::vector<std::string>{"Change Permissions", "Cancel"}));
    // One command is enough: the file is not locked, and once it belongs to the player the mode
    // can be changed without privileges.
    ASSERT_EQ(privileged.commands.size(), 1u);
    EXPECT_EQ(privileged.commands[0],
              (std::vector<std::string>{"/usr/bin/chown", "-R", "--", "player:player", Bundle("Contents/Resources/a.txt")}));
    EXPECT_EQ(fs.OwnerOf(Bundle("Contents/Resources/a.txt")), kPlayerUid);
    EXPECT_EQ(Mode("game/Game.app/Contents/Resources/a.txt"), 0644u);
    ASSERT_GE(ui.statuses.size(), 2u);
    EXPECT_EQ(ui.statuses[0], (std::pair<std::string, Colour>{"Changing permissions, please wait ...", Colour::Black}));
    // An empty status at the end takes the waiting message off the window.
    EXPECT_EQ(ui.statuses.back().first, "");
    // The table keeps the owner found before the repair, although the file is the player's by now.
    EXPECT_EQ(controller.verifyPermissionObject()->permissionsOfFiles()->at(Bundle("Contents/Resources/a.txt")),
              "root:wheel");
}

TEST_F(Permissions, LockedForeignFileIsUnlockedThenGiven)
{
    MakeBundle();
    const std::string strFile = Bundle("Contents/Resources/a.txt");
    fs.owners[strFile] = kOtherUid;
    flags.immutable.insert(strFile);
    flags.stuck.insert(strFile);  // only the privileged command may clear it
    ui.answers = {"Change Permissions"};
    EXPECT_TRUE(controller.verifyPermissionsForFiles(Bundle()));
    ASSERT_EQ(privileged.commands.size(), 2u);
    // Unlocking has to come first, because Linux refuses to change the owner of an immutable file,
    // even for root.
    EXPECT_EQ(privileged.commands[0], (std::vector<std::string>{"/usr/bin/chattr", "-R", "-i", strFile}));
    EXPECT_EQ(privileged.commands[1][0], "/usr/bin/chown");
    EXPECT_TRUE(flags.immutable.empty());
    EXPECT_EQ(Mode("game/Game.app/Contents/Resources/a.txt"), 0644u);
    // The waits asked for along the way must add up to two seconds.
    EXPECT_DOUBLE_EQ(sleeper.total, 2.0);
}

TEST_F(Permissions, CancelChangesNothing)
{
    MakeBundle();
    fs.owners[Bundle("Contents/Resources/a.txt")] = kOtherUid;
    ui.answers = {"Cancel"};
    EXPECT_FALSE(controller.verifyPermissionsForFiles(Bundle()));
    EXPECT_TRUE(privileged.commands.empty());
    EXPECT_EQ(Mode("game/Game.app/Contents/Resources/a.txt"), 0444u);
}

TEST_F(Permissions, FailedRepairListsFullPaths)
{
    // Repair can fail at two points: without authorization no command is issued at all, and with
    // it one command is issued but does not start.
    for (bool bAuthorization : {false, true})
    {
        MakeBundle();
        fs.owners[Bundle("Contents/Resources/a.txt")] = kOtherUid;
        ::chmod(Bundle("Contents/Resources/a.txt").c_str(), 0444);
        privileged.bAuthorization = bAuthorization;
        privileged.bLaunch = false;
        ui.alerts.clear();
        ui.answers = {"Change Permissions"};
        EXPECT_FALSE(controller.verifyPermissionsForFiles(Bundle()));
        ASSERT_EQ(ui.alerts.size(), 2u);
        EXPECT_EQ(ui.alerts[1].strTitle, "Error");
        // The question before showed only "a.txt"; the error gives the whole path, so that the
        // player can find the file.
        EXPECT_EQ(ui.alerts[1].strMessage, Bundle("Contents/Resources/a.txt"));
        EXPECT_EQ(ui.alerts[1].buttons, std::vector<std::string>{"OK"});
        EXPECT_EQ(privileged.commands.size(), bAuthorization ? 1u : 0u);
        // The record is emptied so that the next round counts only its own commands.
        privileged.commands.clear();
    }
}

TEST_F(Permissions, FolderRepairReachesEveryItemAndSkipsLinks)
{
    // The subfolder is made read-only last, since nothing could be written into it afterwards by
    // an ordinary user.
    Py("write(ROOT + '/game/F/x', b'x', mode=0o444)\n"
       "write(ROOT + '/game/F/sub/y', b'y', mode=0o555)\n"
       "write(ROOT + '/outside', b'o', mode=0o444)\n"
       "os.symlink(ROOT + '/outside', ROOT + '/game/F/link')\n"
       "os.chmod(ROOT + '/game/F/sub', 0o555)\n");
    NSFileUnlock unlocker(services);
    FileStat st;
    ASSERT_TRUE(fs.Stat(At("game/F"), st));
    EXPECT_TRUE(unlocker.changePosixPermissions(At("game/F"), st));
    EXPECT_EQ(Mode("game/F/x"), 0644u);
    // A folder follows the same rule as a file: its execute bits stay, so 0555 becomes 0755 and it
    // can still be entered.
    EXPECT_EQ(Mode("game/F/sub"), 0755u);
    EXPECT_EQ(Mode("game/F/sub/y"), 0755u);
    // Following the link would have turned this file's 0444 into 0644, outside the folder being
    // repaired.
    EXPECT_EQ(Mode("outside"), 0444u);
    EXPECT_DOUBLE_EQ(sleeper.total, 1.0);
}

TEST_F(Permissions, OnlyModesOneAndTwoAreChecked)
{
    UnlockController controller2(services);
    // An unknown mode gives an empty optional. A valid mode with no files still gives a value, so
    // callers can tell the two apart.
    EXPECT_FALSE(controller2.launchPermissionsSolver(3, {At("x")}).has_value());
    EXPECT_TRUE(controller2.launchPermissionsSolver(1, {}).has_value());
    // Empty output from the lookup must give 0 rather than an error.
    runner.strIdOutput = "";
    NSFileUnlock unlocker(services);
    EXPECT_EQ(unlocker.launchID(), 0);
}
}  // namespace mendrel_test
