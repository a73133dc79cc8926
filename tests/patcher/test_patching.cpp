// One file patched through GNU patch: line ends, digests, forks, failures,
// and the finish that never loses the original.
#include "MEDigest.h"
#include "PatchManager.h"
#include "PatcherTestSupport.h"

#include <dirent.h>

namespace mendrel_test
{
// Patches one small file through the controller's data, fork and combined calls, then compares
// bytes, fork, mode and log line with what is expected. The fixture lays down the old file, its
// fork and the diffs before each test, and keeps the old and new bytes in memory, so a test can
// check both success and an untouched original. Digests are passed in by the caller and count only
// when the re-check is on. A failing call must return false and leave the file as it was.
TEST(LineEnds, CrPairsAndAFinalCrBecomeLineFeeds)
{
    // A carriage return followed by a line end, or standing last, becomes a line feed, while one
    // followed by text stays. In "a\r\nb\rc\r" the returns after "a" and "c" change and the one
    // after "b" does not.
    const struct
    {
        std::string in, out;
    } cases[] = {{std::string("a\r\nb\rc\r", 7), std::string("a\n\nb\rc\n", 7)},
                 {"", ""},
                 {"\r", "\n"},
                 {"\r\r", "\n\n"},
                 {"\r\n\r", "\n\n\n"},
                 {"x\ry", "x\ry"},
                 {"\n\r", "\n\n"},
                 {"\r\r\r\n", "\n\n\n\n"}};
    for (const auto& c : cases)
    {
        EXPECT_EQ(RewriteLineEnds(c.in), c.out);
        // The rewrite swaps bytes one for one: "\r\n" turns into two line feeds, not one, so the
        // length and the offsets of later bytes stay the same.
        EXPECT_EQ(RewriteLineEnds(c.in).size(), c.in.size());
    }
}

// The base class supplies the sandbox folder, the fakes and the services, which must exist before
// the controller member is built from them.
class Patching : public PatcherSandbox
{
protected:
    Patching()
    {
        // The expected text has "first\n\n" where the old one has "first\r\n", because that is the
        // form RewriteLineEnds gives the pair. The lone return after "second" stays in both. The
        // two bad diffs start from text that neither fork holds, so their context cannot match.
        Py("old = b'first\\r\\nsecond\\rstill second\\nthird\\n'\n"
           "new = b'first\\n\\nsecond\\rchanged\\nthird\\nfourth\\n'\n"
           "write(ROOT + '/game/text.txt', old, mode=0o644)\n"
           "sidecar(ROOT + '/game/text.txt', rsrc=b'fork line\\n', ftype=b'TEXT', creator=b'TRWD')\n"
           "write(ROOT + '/pkg/Data/text.txt', diff(old, new))\n"
           "write(ROOT + '/pkg/Data/text.txt.z', compressed(diff(old, new)))\n"
           "write(ROOT + '/pkg/Data/bad.diff', diff(b'something else\\n', b'entirely\\n'))\n"
           "write(ROOT + '/pkg/Data/text.txt__Mendrel', diff(b'fork line\\n', b'fork line\\npatched fork\\n'))\n"
           "write(ROOT + '/pkg/Data/badfork__Mendrel', diff(b'nope\\n', b'x\\n'))\n"
           "write(ROOT + '/sha1.old', sha1_text(old)); write(ROOT + '/sha1.fork', sha1_text(b'fork line\\n'))\n"
           "write(ROOT + '/new', new)\n");
        // Both texts are read here, before a test can touch the file, so later comparisons do not
        // depend on what is on disk.
        mstrNew = Read("new");
        mstrOld = Read("game/text.txt");
    }
    std::string File() const { return At("game/text.txt"); }
    std::string Patch(const char* pszName = "text.txt") const { return At(std::string("pkg/Data/") + pszName); }
    std::string Sha1Old() const { return Read("sha1.old"); }
    std::string Sha1Fork() const { return Read("sha1.fork"); }
    // The result of the read is dropped, so callers judge the fork by its text alone.
    std::string Fork(const std::string& strPath)
    {
        std::string strFork;
        fs.ReadResourceFork(strPath, strFork);
        return strFork;
    }
    // Nothing but the game's own files is left beside them.
    void ExpectNoLeftovers()
    {
        // The run is ended before looking, because the folders are judged by what remains after
        // it, not by what it uses while working.
        services.EndRun();
        DIR* dir = ::opendir(At("game").c_str());
        // A fatal assertion returns from this helper only, so the calling test goes on to its next
        // line.
        ASSERT_NE(dir, nullptr);
        while (const dirent* ent = ::readdir(dir))
            EXPECT_EQ(std::string(ent->d_name).find(".mendrel"), std::string::npos) << ent->d_name;
        ::closedir(dir);
        DIR* tmp = ::opendir(At("tmp").c_str());
        int count = 0;
        // The comparison adds 0 or 1, and names with a leading dot are passed over, which takes
        // out the "." and ".." entries that readdir reports.
        while (const dirent* ent = ::readdir(tmp))
            count += ent->d_name[0] != '.';
        ::closedir(tmp);
        EXPECT_EQ(count, 0);
    }
    MainController controller{services};
    std::string mstrNew, mstrOld;
};

TEST_F(Patching, DataForkIsPatchedAndKeepsForkCodesAndMode)
{
    // The arguments are the file, the patch, the stored digest, whether the patch is compressed,
    // whether to re-check the digest, and the destination. Giving the file itself as destination
    // means patching in place.
    ASSERT_TRUE(controller.patchDataForFile(File(), Patch(), Sha1Old(), false, true, File()));
    EXPECT_EQ(Read("game/text.txt"), mstrNew);
    EXPECT_EQ(Fork(File()), "fork line\n");
    FinderInfo info;
    ASSERT_TRUE(fs.ReadFinderInfo(File(), info));
    // Codes are four characters packed with the first in the highest byte: "TEXT" is 54 45 58 54
    // in hex, and "TRWD" is 54 52 57 44.
    EXPECT_EQ(info.type, 0x54455854u);
    EXPECT_EQ(info.creator, 0x54525744u);
    EXPECT_EQ(Mode("game/text.txt"), 0644u);
    ASSERT_EQ(controller.errorStr().size(), 1u);
    EXPECT_EQ(controller.errorStr()[0].strText, "Data of file : " + File() + " -> patched\n");
    EXPECT_EQ(controller.errorStr()[0].colour, Colour::Black);
    ExpectNoLeftovers();
}

TEST_F(Patching, DigestMismatchUnderRecheckLeavesTheOriginal)
{
    // The patch itself would apply, as the later call shows, so only the wrong digest can cause
    // this refusal.
    EXPECT_FALSE(controller.patchDataForFile(File(), Patch(), Sha1Bracketed("other"), false, true, File()));
    EXPECT_EQ(Read("game/text.txt"), mstrOld);
    ASSERT_EQ(controller.errorStr().size(), 1u);
    EXPECT_EQ(controller.errorStr()[0].strText, "Data of file : " + File() + " can't be patched\n");
    EXPECT_EQ(controller.errorStr()[0].colour, Colour::Red);
    // Without the re-check, or with "0", the digest is not read.
    EXPECT_TRUE(controller.patchDataForFile(File(), Patch(), "0", false, true, File()));
    EXPECT_EQ(Read("game/text.txt"), mstrNew);
    ExpectNoLeftovers();
}

TEST_F(Patching, ToolFailureLeavesTheOriginalAndReportsTheExitCode)
{
    // With the re-check off nothing stops the bad diff early, so the patch tool itself has to turn
    // it down.
    EXPECT_FALSE(controller.patchDataForFile(File(), Patch("bad.diff"), "0", false, false, File()));
    EXPECT_EQ(Read("game/text.txt"), mstrOld);
    EXPECT_EQ(Fork(File()), "fork line\n");
    ASSERT_FALSE(ui.console.empty());
    // GNU patch exits with 1 when some hunks cannot be applied and with 2 for more serious
    // trouble, so 1 shows that the tool ran and read the diff.
    EXPECT_EQ(ui.console.back(), "Error: Patch Task exited with code 1");
    ExpectNoLeftovers();
}

TEST_F(Patching, CompressedPatchAndADamagedOne)
{
    EXPECT_TRUE(controller.patchDataForFile(File(), Patch("text.txt.z"), "0", true, false, File()));
    EXPECT_EQ(Read("game/text.txt"), mstrNew);
    // An uncompressed file read as compressed: the alert, then a tool error.
    tw_test::WriteFile(File(), mstrOld);
    EXPECT_FALSE(controller.patchDataForFile(File(), Patch("text.txt"), "0", true, false, File()));
    EXPECT_EQ(Read("game/text.txt"), mstrOld);
    // The count covers both calls, so it also proves that the sound compressed patch raised no
    // alert.
    ASSERT_EQ(ui.alerts.size(), 1u);
    EXPECT_EQ(ui.alerts[0].strTitle, "Error decompressing");
}

TEST_F(Patching, NewDestinationThenTheOriginalGoes)
{
    // The setup makes no "renamed" folder, so the call has to create it on the way.
    const std::string strDest = At("game/renamed/text2.txt");
    ASSERT_TRUE(controller.patchDataForFile(File(), Patch(), Sha1Old(), false, true, strDest));
    EXPECT_EQ(Read("game/renamed/text2.txt"), mstrNew);
    EXPECT_EQ(Fork(strDest), "fork line\n");
    EXPECT_FALSE(Exists("game/text.txt"));
    // A "._" file beside the data is the AppleDouble home of the fork and codes. It has to go with
    // the original, or a stray fork would be left without its file.
    EXPECT_FALSE(Exists("game/._text.txt"));
}

TEST_F(Patching, ReadOnlyFileIsPatchedOnAPrivateCopyAndKeepsItsMode)
{
    ::chmod(File().c_str(), 0444);
    // No one has write permission on this file, so an ordinary user could not open it for writing
    // in place.
    ASSERT_TRUE(controller.patchDataForFile(File(), Patch(), Sha1Old(), false, true, File()));
    EXPECT_EQ(Read("game/text.txt"), mstrNew);
    // The mode must come back as 0444 exactly; an owner's write bit left over from the work would
    // make it 0644.
    EXPECT_EQ(Mode("game/text.txt"), 0444u);
}

TEST_F(Patching, EmptyFileTakesAPatchFromNothing)
{
    Py("write(ROOT + '/game/empty', b'')\nwrite(ROOT + '/pkg/Data/empty', diff(b'', b'now here\\n'))\n");
    // Zero length is a valid starting point: the diff only adds lines, and the empty file must not
    // be taken for a missing one.
    ASSERT_TRUE(controller.patchDataForFile(At("game/empty"), At("pkg/Data/empty"), "0", false, false, At("game/empty")));
    EXPECT_EQ(Read("game/empty"), "now here\n");
}

TEST_F(Patching, ResourceForkIsPatchedAlone)
{
    // The digest here is that of the fork, not of the data, and the fork has a patch file of its
    // own.
    ASSERT_TRUE(controller.patchRsrcForFile(File(), Patch("text.txt__Mendrel"), Sha1Fork(), false, true, File()));
    EXPECT_EQ(Fork(File()), "fork line\npatched fork\n");
    EXPECT_EQ(Read("game/text.txt"), mstrOld);
    EXPECT_EQ(controller.errorStr().back().strText, "Rsrc of file : " + File() + " -> patched\n");
    // The same call now fails because the fork has gained a line and no longer has the stored
    // digest. The re-check thus keeps a patch from being applied twice.
    EXPECT_FALSE(controller.patchRsrcForFile(File(), Patch("text.txt__Mendrel"), Sha1Fork(), false, true, File()));
    EXPECT_EQ(controller.errorStr().back().strText, "Rsrc of file : " + File() + " can't be patched\n");
}

TEST_F(Patching, BothForksAndTheirOutcomes)
{
    const std::string strGood = Patch("text.txt");
    const std::string strBadData = Patch("badfork");  // no such data patch; its fork patch fails too
    // Each row sets which digests match and whether they are read, then gives the log line and
    // outcome. The wording depends on what failed: a wrong fork digest is reported for both forks,
    // but a wrong data digest for the data alone.
    const struct
    {
        const char* pszCase;
        bool bCheck;
        bool bDataSha;  // stored data digest matches
        bool bRsrcSha;
        bool bGoodPatch;
        // Used as a format string, whose one %s takes the file's path.
        const char* pszLine;
        // One flag serves both forks, because the file must end with both patched or neither.
        bool bPatched;
    } cases[] = {
        {"both match", true, true, true, true, "Data & Rsrc of file : %s -> patched\n", true},
        {"fork digest differs", true, true, false, true, "Data & Rsrc of file : %s can't be patched\n", false},
        {"data digest differs", true, false, true, true, "Data of file : %s can't be patched\n", false},
        {"no check, data fails", false, true, true, false, "Data & Rsrc of file : %s can't be patched\n", false},
    };
    for (const auto& c : cases)
    {
        // The first row patches both forks, so each row has to start by putting the old data and
        // fork back.
        tw_test::WriteFile(File(), mstrOld);
        fs.WriteResourceFork(File(), "fork line\n");
        const bool bResult =
            controller.patchRsrcAndDataForFile(File(), c.bGoodPatch ? strGood : strBadData,
                                               c.bDataSha ? Sha1Old() : Sha1Bracketed("x"),
                                               c.bRsrcSha ? Sha1Fork() : Sha1Bracketed("y"), false, c.bCheck, File());
        EXPECT_EQ(bResult, c.bPatched) << c.pszCase;
        char szLine[512];
        std::snprintf(szLine, sizeof(szLine), c.pszLine, File().c_str());
        EXPECT_EQ(controller.errorStr().back().strText, szLine) << c.pszCase;
        EXPECT_EQ(Read("game/text.txt"), c.bPatched ? mstrNew : mstrOld) << c.pszCase;
        EXPECT_EQ(Fork(File()), c.bPatched ? "fork line\npatched fork\n" : "fork line\n") << c.pszCase;
    }
    // Without the check, a good data patch with a failing fork patch.
    Py("write(ROOT + '/pkg/Data/other.txt', open(ROOT + '/pkg/Data/text.txt', 'rb').read())\n"
       "write(ROOT + '/pkg/Data/other.txt__Mendrel', diff(b'nope\\n', b'x\\n'))\n");
    tw_test::WriteFile(File(), mstrOld);
    // The data patch is good and only the fork patch fails, so the line names the fork alone. The
    // data must still be old afterwards: its patched version may not be kept without the fork's.
    EXPECT_FALSE(controller.patchRsrcAndDataForFile(File(), Patch("other.txt"), "0", "0", false, false, File()));
    EXPECT_EQ(controller.errorStr().back().strText, "Rsrc of file : " + File() + " can't be patched\n");
    EXPECT_EQ(Read("game/text.txt"), mstrOld);
}

TEST_F(Patching, EntryAttributesAndOwner)
{
    Py("import datetime\n"
       "plist(ROOT + '/entry.plist', {'filePosixPermissions': 0o600, 'fileOwner': 'player:staff',\n"
       "  'fileModificationDate': datetime.datetime(2005, 1, 2, 3, 4, 5)})\n"
       "plist(ROOT + '/own.plist', {'fileOwner': 'NSfileOwnerAccountName:NSfileGroupOwnerAccountName'})\n"
       "plist(ROOT + '/hostile.plist', {'fileOwner': '--reference=/etc/shadow'})\n");
    PlistNode entry, own, hostile;
    ASSERT_TRUE(ParsePlist(Read("entry.plist"), entry));
    ASSERT_TRUE(ParsePlist(Read("own.plist"), own));
    ASSERT_TRUE(ParsePlist(Read("hostile.plist"), hostile));
    EXPECT_TRUE(controller.changePermissionsForFile(File(), entry));
    EXPECT_EQ(Mode("game/text.txt"), 0600u);
    FileStat st;
    ASSERT_TRUE(fs.Stat(File(), st));
    // Property list dates are in UTC: 2005-01-02 03:04:05 is 1104624000 for midnight plus 11045
    // seconds.
    EXPECT_EQ(st.mtime, 1104635045);
    EXPECT_TRUE(privileged.commands.empty());  // already the player's

    EXPECT_TRUE(controller.changePermissionsForFile(File(), own));
    ASSERT_EQ(privileged.commands.size(), 1u);
    // The two placeholder names in the entry are replaced by the player's own account and group
    // before the command is built.
    EXPECT_EQ(privileged.commands[0], (std::vector<std::string>{"/usr/bin/chown", "-R", "--", "player:player", File()}));
    EXPECT_TRUE(controller.changePermissionsForFile(File(), hostile));
    // Commands pile up in the record, so this one is at index 1 and its owner text is the fourth
    // argument.
    EXPECT_EQ(privileged.commands[1][3], "--reference=/etc/shadow");
    // What follows "--" is read by chown as an operand, so an owner text that begins with dashes
    // cannot act as an option.
    EXPECT_EQ(privileged.commands[1][2], "--");
    // From here the privileged command fails to start, and that failure must reach the caller as
    // false.
    privileged.bLaunch = false;
    EXPECT_FALSE(controller.changePermissionsForFile(File(), own));
}
}  // namespace mendrel_test
