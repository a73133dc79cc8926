// Property-list accessors, digest texts and the parsers of tool output.
#include "MEDigest.h"
#include "MEPackage.h"
#include "MEPlist.h"
#include "PatcherTestSupport.h"
#include "UnlockController.h"

namespace mendrel_test
{
// Checks how the patcher turns outside text into values: property lists in XML and binary form,
// digests in their several spellings, the output of md5 and id, and package paths relative to the
// target. Most checks compare a literal input with a literal result; those that need files have
// Python write them, so that reader and writer share no code.
TEST(PlistText, IntegerValueReadsBlanksSignDigitsAndStops)
{
    // Reading stops at the first character that isn't a digit, so \"0x10\" gives 0 and \"1.9\"
    // gives 1. Text with no leading number gives 0, and values beyond 32 bits stick at the nearest
    // limit instead of wrapping.
    const struct
    {
        const char* psz;
        int32_t value;
    } cases[] = {{"12", 12},    {"  7x", 7},  {"-3", -3},        {"+4", 4},          {"YES", 0},
                 {"", 0},       {"1.9", 1},   {" \t\n 42", 42},  {"99999999999", INT32_MAX},
                 {"-99999999999", INT32_MIN}, {"0x10", 0}};
    for (const auto& c : cases)
        EXPECT_EQ(IntegerValueOfText(c.psz), c.value) << c.psz;
}

class PackageFiles : public PatcherSandbox
{
};

TEST_F(PackageFiles, PlistKeysKeepTheirTypesAndDefaults)
{
    // The same values are stored in both formats, with numbers as text, integer, boolean and real,
    // to show that the accessors don't depend on the encoding.
    Py("import datetime\n"
       "v = {'displayMenu': 'YES', 'NumberOfPatch': '3', 'Interface': 2, 'flag': True, 'real': 2.75,\n"
       "     'when': datetime.datetime(2004, 5, 6, 7, 8, 9), 'Scripts': {'NumberOfScripts': 1}}\n"
       "plist(ROOT + '/pkg/main.plist', v)\n"
       "with open(ROOT + '/pkg/bin.plist', 'wb') as f: plistlib.dump(v, f, fmt=plistlib.FMT_BINARY)\n");
    for (const char* pszName : {"/main.plist", "/bin.plist"})
    {
        Package package(fs, At("pkg"));
        PlistNode main;
        ASSERT_TRUE(package.LoadPlist(pszName, main)) << pszName;
        EXPECT_TRUE(main.IsYes("displayMenu"));
        EXPECT_EQ(main.IntegerValue("NumberOfPatch"), 3);
        EXPECT_EQ(main.IntegerValue("Interface"), 2);
        EXPECT_EQ(main.IntegerValue("flag"), 1);
        // The fraction is dropped, not rounded: 2.75 gives 2.
        EXPECT_EQ(main.IntegerValue("real"), 2);
        EXPECT_EQ(main.IntegerValue("missing"), 0);
        // Conversion goes one way. Text can be read as a number, but a number read as text gives
        // an empty string.
        EXPECT_EQ(main.String("Interface"), "");
        EXPECT_FALSE(main.IsYes("missing"));
        EXPECT_EQ(main.Dictionary("Scripts").IntegerValue("NumberOfScripts"), 1);
        // A missing dictionary comes back as an empty one, so lookups can be chained without a
        // check at each level.
        EXPECT_TRUE(main.Dictionary("nothing").IsDictionary());
        int64_t seconds = 0;
        ASSERT_TRUE(main.DateValue("when", seconds));
        // The result counts from 1970 in both formats, though a binary list stores seconds from
        // 2001. There the stored value is 105520089, and 978307200 is added.
        EXPECT_EQ(seconds, 1083827289);  // 2004-05-06 07:08:09 UTC
    }
}

TEST_F(PackageFiles, DamagedPlistIsRefused)
{
    // One XML list cut off before its closing tags, and one binary list that ends right after its
    // signature and two bytes.
    Py("write(ROOT + '/pkg/main.plist', b'<?xml version=\"1.0\"?><plist><dict><key>a</key>')\n"
       "write(ROOT + '/pkg/Patch1/patch.plist', b'bplist00\\x01\\x02')\n");
    Package package(fs, At("pkg"));
    PlistNode node;
    EXPECT_FALSE(package.LoadMain(node));
    EXPECT_FALSE(package.LoadPatch(1, node));
    // Patch2 was never written: a missing list is refused just like a damaged one.
    EXPECT_FALSE(package.LoadPatch(2, node));
    EXPECT_EQ(Package::PatchListPath(12), "/Patch12/patch.plist");
}

TEST_F(PackageFiles, NulInABinaryKeyOrStringIsRefusedAndOtherTextReadsWhole)
{
    // The escapes are left for Python to decode, since a real NUL in the script argument would end
    // it. The accented letter makes plistlib store a string as UTF-16, while the ascii case stays
    // in single bytes, so both decoders meet a NUL.
    Py("import plistlib\n"
       "for name, value in [('key', {'a\\u00e9\\0b': 'x'}), ('string', {'a': 'x\\u00e9\\0y'}),\n"
       "                    ('ascii', {'a': 'x\\0y'}), ('text', {'caf\\u00e9': 'na\\u00efve \\U0001f3ae', 'n': 7})]:\n"
       "    write(ROOT + '/pkg/' + name + '.plist', plistlib.dumps(value, fmt=plistlib.FMT_BINARY))\n");
    Package package(fs, At("pkg"));
    for (const char* pszName : {"key", "string", "ascii"})
    {
        PlistNode node;
        std::string strWhy;
        EXPECT_FALSE(package.LoadPlist(std::string("/") + pszName + ".plist", node, &strWhy)) << pszName;
        // The reason names the file without the leading slash of the path that was asked for.
        EXPECT_EQ(strWhy, std::string("\"") + pszName + ".plist\" holds a NUL character");
    }
    PlistNode node;
    ASSERT_TRUE(package.LoadPlist("/text.plist", node));
    // In UTF-16 each plain letter has a zero byte, so the NUL check must look at characters, not
    // bytes. The last symbol is a surrogate pair there and has to come out as four bytes of UTF-8.
    EXPECT_EQ(node.String("caf\xc3\xa9"), "na\xc3\xafve \xf0\x9f\x8e\xae");
    EXPECT_EQ(node.IntegerValue("n"), 7);
}

TEST(DigestText, KnownVectorsAndTheBracketedForm)
{
    EXPECT_EQ(DigestHex(DigestKind::Md5, "abc"), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(DigestHex(DigestKind::Sha1, "abc"), "a9993e364706816aba3e25717850c26c9cd0d89d");
    // The bracketed form has five groups of eight digits. The conversion drops the first and last
    // character and the spaces, which leaves the plain 40 digits.
    EXPECT_EQ(Sha1Bracketed("abc"), "<a9993e36 4706816a ba3e2571 7850c26c 9cd0d89d>");
    EXPECT_EQ(getValidSHA1FromSHA1Data(Sha1Bracketed("abc")), DigestHex(DigestKind::Sha1, "abc"));
    // Without its brackets the text loses a digit at each end and never matches.
    EXPECT_EQ(getValidSHA1FromSHA1Data("a9993e364706816aba3e25717850c26c9cd0d89d"),
              "9993e364706816aba3e25717850c26c9cd0d89");
    // Text too short to hold two brackets gives an empty result.
    EXPECT_EQ(getValidSHA1FromSHA1Data("x"), "");
    EXPECT_EQ(getValidSHA1FromSHA1Data(""), "");
}

TEST(ToolOutput, Md5ToolLineGivesTheDigestAlone)
{
    EXPECT_EQ(ParseMd5ToolOutput("MD5 (/tmp/x) = d41d8cd98f00b204e9800998ecf8427e\n"),
              "d41d8cd98f00b204e9800998ecf8427e");
    // Blanks after the equals sign are skipped, however many, and the line end is dropped.
    EXPECT_EQ(ParseMd5ToolOutput("MD5 (/a) =   0123\n"), "0123");
    EXPECT_EQ(ParseMd5ToolOutput("no digest here\n"), "");
    EXPECT_EQ(ParseMd5ToolOutput(""), "");
}

TEST(ToolOutput, IdOutputGivesTheUserId)
{
    EXPECT_EQ(ParseIdOutput("uid=501(player) gid=20(staff) groups=20(staff),12(everyone)\n"), 501);
    EXPECT_EQ(ParseIdOutput("uid=0(root) gid=0(root) groups=0(root)\n"), 0);
    // Neither the name in parentheses nor a line end is needed.
    EXPECT_EQ(ParseIdOutput("uid=1000"), 1000);
    // Text without a user id gives 0, the same number as root.
    EXPECT_EQ(ParseIdOutput(""), 0);
    EXPECT_EQ(ParseIdOutput("garbage\n"), 0);
}

TEST_F(PackageFiles, FileDigestsMatchAnIndependentWriter)
{
    // The data runs through every byte value, NUL included, for 76800 bytes, so a reader that
    // stopped at a NUL or changed line ends would give another digest.
    Py("data = bytes(range(256)) * 300\n"
       "write(ROOT + '/game/f.bin', data)\n"
       "sidecar(ROOT + '/game/f.bin', rsrc=b'fork bytes')\n"
       "write(ROOT + '/md5', md5(data)); write(ROOT + '/sha1', sha1_text(data))\n"
       "write(ROOT + '/fork', sha1_text(b'fork bytes'))\n");
    const std::string strMd5 = Read("md5");
    const std::string strSha1 = Read("sha1");
    const std::string strForkSha1 = Read("fork");
    OurFileManager manager(services);
    EXPECT_EQ(manager.md5ForFile(At("game/f.bin"), false, false), strMd5);
    // A file with a fork is never unprebound: the digest is the same either way.
    EXPECT_EQ(manager.md5ForFile(At("game/f.bin"), true, true), strMd5);
    EXPECT_EQ(manager.md5ForFile(At("game/missing"), false, false), "");
    EXPECT_EQ(manager.generateSHA1ForFile(At("game/f.bin"), false), getValidSHA1FromSHA1Data(strSha1));
    // With the suffix the same path names the fork, so this digest covers the fork's bytes and not
    // the file's.
    EXPECT_EQ(manager.generateSHA1ForFile(At("game/f.bin") + kNamedForkSuffix, false),
              getValidSHA1FromSHA1Data(strForkSha1));
    // The two kinds differ for a missing file: MD5 gives an empty text, SHA-1 the digest of no
    // data.
    EXPECT_EQ(manager.generateSHA1ForFile(At("game/missing"), false), DigestHex(DigestKind::Sha1, ""));
}

TEST(PackagePaths, SpecialDestinationsAndTheirInverse)
{
    const std::string strTarget = "/Apps/Games/Game.app";
    // Each leading \"@/\" climbs one folder from the target: one gives /Apps/Games, two give
    // /Apps. A path without it is taken as it stands.
    EXPECT_EQ(SpecialDestination(strTarget, "@/Extras/readme.txt"), "/Apps/Games/Extras/readme.txt");
    EXPECT_EQ(SpecialDestination(strTarget, "@/@/Shared/x"), "/Apps/Shared/x");
    EXPECT_EQ(SpecialDestination(strTarget, "/Library/x"), "/Library/x");
    EXPECT_EQ(createLocalPath("/Apps/Games/Extras", strTarget), "@/Extras");
    // Going to the local form and back must return the same path.
    EXPECT_EQ(SpecialDestination(strTarget, createLocalPath("/Apps/Games/Extras", strTarget)), "/Apps/Games/Extras");
    EXPECT_EQ(createLocalPathForFile("/Apps/Games/Game.app/Contents/Info.plist", strTarget), "/Contents/Info.plist");
    EXPECT_TRUE(isaSubDirectory("/Apps/Games/Game.app/Contents", strTarget));
    // A folder counts as lying inside itself.
    EXPECT_TRUE(isaSubDirectory(strTarget, strTarget));
    EXPECT_FALSE(isaSubDirectory("/Apps/Other", strTarget));
    EXPECT_EQ(JoinPath("/a//b/", "/c"), "/a/b/c");
    EXPECT_EQ(DirName("/a/b"), "/a");
    EXPECT_EQ(DirName("/a"), "/");
    EXPECT_EQ(BaseName("/a/b/"), "b");
}
}  // namespace mendrel_test
