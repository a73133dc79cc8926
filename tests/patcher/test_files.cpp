// The file layer: sidecar forks, kinds of targets, copies with and without
// the compressed layout, the sandbox guard, the run's private folder.
#include "MEDigest.h"
#include "OurFileManager.h"
#include "PatcherTestSupport.h"

#include <gtest/gtest-spi.h>

namespace mendrel_test
{
// Exercises the file layer on real files in the sandbox, through both the file system double and
// the file manager built on the same services. Python writes the input independently, the C++ side
// reads, copies or packs it, and the result is compared as bytes, modes or return codes. Failures
// must also leave no output and raise exactly one alert.
class Files : public PatcherSandbox
{
protected:
    OurFileManager manager{services};
};

TEST_F(Files, SidecarForkAndFinderInformation)
{
    // The fork and the type and creator codes live in a sidecar named with a leading \"._\", so
    // game/a has its own in game/._a.
    Py("write(ROOT + '/game/a', b'data')\n"
       "sidecar(ROOT + '/game/a', rsrc=b'\\x00\\x01fork', ftype=b'APPL', creator=b'TRWD')\n"
       "write(ROOT + '/game/plain', b'x')\n");
    std::string strFork;
    ASSERT_TRUE(fs.ReadFile(At("game/a") + kNamedForkSuffix, strFork));
    // The length is given because the fork starts with a NUL, which would otherwise end the
    // literal at once.
    EXPECT_EQ(strFork, std::string("\0\1fork", 6));
    FinderInfo info;
    ASSERT_TRUE(fs.ReadFinderInfo(At("game/a"), info));
    // The four letters read as one number, first letter highest: A, P, P, L are 41, 50, 50, 4c in
    // hexadecimal.
    EXPECT_EQ(info.type, 0x4150504cu);
    EXPECT_EQ(info.creator, 0x54525744u);
    // Writing the fork keeps the Finder information.
    ASSERT_TRUE(fs.WriteFile(At("game/a") + kNamedForkSuffix, "new", false));
    ASSERT_TRUE(fs.ReadResourceFork(At("game/a"), strFork));
    EXPECT_EQ(strFork, "new");
    ASSERT_TRUE(fs.ReadFinderInfo(At("game/a"), info));
    EXPECT_EQ(info.creator, 0x54525744u);
    // No sidecar: an empty fork and no Finder information.
    ASSERT_TRUE(fs.ReadResourceFork(At("game/plain"), strFork));
    EXPECT_EQ(strFork, "");
    EXPECT_FALSE(fs.ReadFinderInfo(At("game/plain"), info));
    // Copies, renames and removals take the sidecar along.
    ASSERT_TRUE(fs.Copy(At("game/a"), At("game/b")));
    ASSERT_TRUE(fs.Rename(At("game/b"), At("game/c")));
    ASSERT_TRUE(fs.ReadResourceFork(At("game/c"), strFork));
    EXPECT_EQ(strFork, "new");
    // The fork arriving at c is not enough: a rename that copied the sidecar would leave this one
    // behind.
    EXPECT_FALSE(Exists("game/._b"));
    ASSERT_TRUE(fs.Remove(At("game/c")));
    EXPECT_FALSE(Exists("game/._c"));
}

TEST_F(Files, KindsOfTargets)
{
    // The near misses matter most here. A sidecar that can't be parsed still counts as a fork,
    // while a valid one with an empty fork does not.
    Py("write(ROOT + '/game/file', b'x')\n"
       "write(ROOT + '/game/forked', b'x'); sidecar(ROOT + '/game/forked', rsrc=b'r')\n"
       "write(ROOT + '/game/badfork', b'x'); write(ROOT + '/game/._badfork', b'not appledouble')\n"
       "write(ROOT + '/game/emptyfork', b'x'); sidecar(ROOT + '/game/emptyfork', rsrc=b'', ftype=b'TEXT')\n"
       "os.makedirs(ROOT + '/game/folder')\n"
       "plist(ROOT + '/game/App.app/Contents/Info.plist', {'CFBundleName': 'App'})\n"
       "plist(ROOT + '/game/Java.app/Contents/Info.plist', {'NSPrincipalClass': 'P', 'NSMainNibFile': 'M', 'NSJavaNeeded': 'YES'})\n"
       "plist(ROOT + '/game/Num.app/Contents/Info.plist', {'NSPrincipalClass': 'P', 'NSMainNibFile': 'M', 'NSJavaNeeded': 1})\n"
       "os.makedirs(ROOT + '/game/NoInfo.app/Contents')\n");
    // As the rows show, 0 is a missing path, 1 a plain file, 2 a file with a fork, 3 an
    // application, 4 a Java application and 6 a folder. NSJavaNeeded has to be the text YES; the
    // number 1 leaves Num.app at 3. An application without Info.plist is still 3.
    const struct
    {
        const char* pszPath;
        int kind;
    } cases[] = {{"game/missing", 0},  {"game/file", 1},     {"game/forked", 2},   {"game/badfork", 2},
                 {"game/emptyfork", 1}, {"game/folder", 6},  {"game/App.app", 3},  {"game/Java.app", 4},
                 {"game/Num.app", 3},  {"game/NoInfo.app", 3}};
    for (const auto& c : cases)
        EXPECT_EQ(manager.typeOfFile(At(c.pszPath)), c.kind) << c.pszPath;
}

TEST_F(Files, NamesMatchWithCaseIgnored)
{
    Py("write(ROOT + '/game/Data/Levels/One.lvl', b'level')\n");
    std::string strBytes;
    ASSERT_TRUE(fs.ReadFile(At("game/DATA/levels/one.LVL"), strBytes));
    EXPECT_EQ(strBytes, "level");
    ASSERT_TRUE(fs.WriteFile(At("game/data/LEVELS/two.lvl"), "2", false));
    // The existing folders keep their spelling and the new file goes into them. A literal use of
    // the path would need a second folder tree, game/data/LEVELS.
    EXPECT_TRUE(Exists("game/Data/Levels/two.lvl"));
    EXPECT_EQ(manager.typeOfFile(At("GAME/data")), 6);
}

TEST_F(Files, CreateDirectoryFromFile)
{
    Py("write(ROOT + '/game/exists', b'x')\n");
    // The result is 1 when the path already exists, 2 when its parent folders were made and 0 when
    // they can't be.
    EXPECT_EQ(manager.createDirectoryFromFile(At("game/exists")), 1);
    EXPECT_EQ(manager.createDirectoryFromFile(At("game/new/deep/file")), 2);
    FileStat st;
    ASSERT_TRUE(fs.Stat(At("game/new/deep"), st));
    EXPECT_TRUE(st.bDirectory);
    // Only the folders above the last component are made; the file is left to the caller.
    EXPECT_FALSE(Exists("game/new/deep/file"));
    // A file in the way of the folder.
    EXPECT_EQ(manager.createDirectoryFromFile(At("game/exists/sub/file")), 0);
}

TEST_F(Files, CompressedLayoutMatchesZlibOneShot)
{
    // The layout is the plain length in four bytes, lowest first, followed by a zlib stream. Here
    // 20 characters times 500 give 10000, or 0x2710, so the file starts with 10 27 00 00.
    Py("data = b'The quick brown fox ' * 500\n"
       "write(ROOT + '/pkg/c', compressed(data)); write(ROOT + '/pkg/plain', data)\n"
       "write(ROOT + '/pkg/c__Mendrel', compressed(b'resource fork'))\n"
       "write(ROOT + '/pkg/empty', b'')\n");
    const std::string strPlain = Read("pkg/plain");
    Compress compress(services);
    std::optional<std::string> packed = compress.compress(strPlain);
    ASSERT_TRUE(packed.has_value());
    // The length is compared on its own first, so a wrong byte order shows up apart from a
    // difference in the stream.
    EXPECT_EQ(packed->substr(0, 4), Read("pkg/c").substr(0, 4));
    // Equal bytes, not just equal content after unpacking, so the compression settings have to
    // match the fixture's as well.
    EXPECT_EQ(*packed, Read("pkg/c"));
    EXPECT_EQ(Compress::swapCompressDataLength(0x01020304), std::string("\4\3\2\1", 4));
    std::optional<std::string> unpacked = compress.decompress(Read("pkg/c"));
    ASSERT_TRUE(unpacked.has_value());
    EXPECT_EQ(*unpacked, strPlain);

    // The copy also finds pkg/c__Mendrel beside the source, unpacks it and stores it as the
    // resource fork of the output.
    ASSERT_TRUE(manager.copyFileDecompress(At("pkg/c"), At("game/out"), true));
    EXPECT_EQ(Read("game/out"), strPlain);
    std::string strFork;
    ASSERT_TRUE(fs.ReadResourceFork(At("game/out"), strFork));
    EXPECT_EQ(strFork, "resource fork");
    // An empty source is copied unchanged.
    ASSERT_TRUE(manager.copyFileDecompress(At("pkg/empty"), At("game/empty"), true));
    EXPECT_TRUE(Exists("game/empty"));
    EXPECT_EQ(Read("game/empty"), "");
    EXPECT_TRUE(ui.alerts.empty());
}

TEST_F(Files, DamagedCompressedDataIsReportedAndNothingIsWritten)
{
    // The plain data is 800 bytes. The corrupt file has a broken zlib header, short declares 799,
    // long declares 805, huge declares almost 4 GiB, and tiny has two bytes where the length alone
    // needs four.
    Py("import struct, zlib\n"
       "data = b'abcdefgh' * 100\n"
       "z = zlib.compress(data)\n"
       "write(ROOT + '/pkg/corrupt', struct.pack('<I', len(data)) + b'\\x00\\x01' + z[2:])\n"
       "write(ROOT + '/pkg/short', struct.pack('<I', len(data) - 1) + z)\n"
       "write(ROOT + '/pkg/long', struct.pack('<I', len(data) + 5) + z)\n"
       "write(ROOT + '/pkg/huge', struct.pack('<I', 0xfffffff0) + z)\n"
       "write(ROOT + '/pkg/tiny', b'\\x01\\x00')\n");
    // A declared length that is too small is the one case reported as a memory error; the stream
    // holds more than the room allowed for it.
    const struct
    {
        const char* pszName;
        const char* pszMessage;
    } cases[] = {{"corrupt", "Corrupt Data!"}, {"short", "Memory Error!"}, {"long", "Corrupt Data!"},
                 {"huge", "Corrupt Data!"},    {"tiny", "Corrupt Data!"}};
    for (const auto& c : cases)
    {
        // Emptied for each case, so the counts of one below refer to this copy alone.
        ui.alerts.clear();
        ui.console.clear();
        EXPECT_FALSE(manager.copyFileDecompress(At(std::string("pkg/") + c.pszName), At("game/out"), true)) << c.pszName;
        // All cases share this destination, so a partial file left by one would also show up in
        // the next.
        EXPECT_FALSE(Exists("game/out")) << c.pszName;
        ASSERT_EQ(ui.alerts.size(), 1u) << c.pszName;
        EXPECT_EQ(ui.alerts[0].strTitle, "Error decompressing");
        EXPECT_EQ(ui.alerts[0].strMessage, c.pszMessage) << c.pszName;
        EXPECT_EQ(ui.alerts[0].style, AlertStyle::Critical);
        EXPECT_EQ(ui.alerts[0].buttons, std::vector<std::string>{"OK"});
        ASSERT_EQ(ui.console.size(), 1u);
        EXPECT_EQ(ui.console[0], std::string("Error decompressing: ") + c.pszMessage);
    }
}

TEST_F(Files, WorkingCopiesArePrivate)
{
    // The last file carries the set-user-ID bit, which a working copy must not inherit.
    Py("write(ROOT + '/game/ro', b'read only', mode=0o444)\n"
       "write(ROOT + '/game/tool', b'#!', mode=0o555)\n"
       "write(ROOT + '/game/open', b'x', mode=0o4777)\n");
    ASSERT_TRUE(manager.copyFile555(At("game/ro"), At("tmp/w1")));
    ASSERT_TRUE(manager.copyFile555(At("game/tool"), At("tmp/w2")));
    ASSERT_TRUE(manager.copyFile555(At("game/open"), At("tmp/w3")));
    // The owner gains read and write, keeps execute if the source had it, and everyone else loses
    // all rights: 0444 becomes 0600, 0555 becomes 0700 and 04777 becomes 0700.
    EXPECT_EQ(Mode("tmp/w1"), 0600u);
    EXPECT_EQ(Mode("tmp/w2"), 0700u);
    EXPECT_EQ(Mode("tmp/w3"), 0700u);
    EXPECT_EQ(Read("tmp/w1"), "read only");
}

TEST_F(Files, TheRunsFolderIsPrivateAndRemoved)
{
    std::string strFolder;
    {
        TempFolder temp(fs, At("tmp"));
        ASSERT_TRUE(temp.Valid());
        strFolder = temp.Path();
        struct stat st;
        ASSERT_EQ(::stat(strFolder.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u);
        EXPECT_NE(temp.NewPath(), temp.NewPath());
        // Leaves a file inside, so the removal at the end of the scope has to deal with a folder
        // that isn't empty.
        ASSERT_TRUE(fs.WriteFile(temp.NewPath(), "x", false));
    }
    EXPECT_NE(::access(strFolder.c_str(), F_OK), 0);
    // The service's folder goes at the end of a run.
    const std::string strPath = services.NewTempPath();
    ASSERT_TRUE(fs.WriteFile(strPath, "y", false));
    // The fixture's destructor calls EndRun again, so a second call with the folder already gone
    // has to work.
    services.EndRun();
    EXPECT_NE(::access(DirName(strPath).c_str(), F_OK), 0);
}

TEST_F(Files, GuardRefusesWritesOutsideTheSandbox)
{
    const std::string strOutside = DirName(Root()) + "/mendrel-guard-probe";
    // The macro expects exactly one failure with this text, the one the guard adds. If the write
    // returned true, the inner check would add a second and the test would fail.
    EXPECT_NONFATAL_FAILURE(EXPECT_FALSE(fs.WriteFile(strOutside, "x", false)), "outside the sandbox");
    // The guard turns any path with a \"..\" component into an empty one, which never counts as
    // inside, wherever it would lead.
    EXPECT_NONFATAL_FAILURE(EXPECT_FALSE(fs.WriteFile(At("game/../../escape"), "x", false)), "outside the sandbox");
    EXPECT_NONFATAL_FAILURE(EXPECT_FALSE(fs.Remove("/tmp")), "outside the sandbox");
    EXPECT_NE(::access(strOutside.c_str(), F_OK), 0);
    EXPECT_EQ(fs.refused.size(), 3u);
}
}  // namespace mendrel_test
