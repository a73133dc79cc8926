/*
 * Exercises KWFile against real files in a scratch folder: finding a path without regard to case,
 * searching alternate folders, reading and writing fixed-width values, lines and archives, and
 * mapping. Most tests write a file by other means, open it through KWFile and compare contents,
 * return codes and the messages sent to stderr. The alternate folders, the not-found callback and
 * the archive index are static state shared by all KWFile objects, so the fixture resets them
 * around each test.
 */
#include "KWFile.h"
#include "KWError.h"

#include "TwTestSupport.h"

#include <gtest/gtest.h>
#include <cstring>
#include <sys/stat.h>

namespace
{
class FileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        gHDU.Restart();
        // Cleared here as well as in TearDown, so a test does not depend on what ran before it in
        // the same process.
        KWFile::mvectorAlternatePath.clear();
        KWFile::SetFileNotFoundCallback(nullptr);
    }
    void TearDown() override
    {
        KWFile::mvectorAlternatePath.clear();
        KWFile::SetFileNotFoundCallback(nullptr);
        KWFile::CloseAllArchives();
    }
    tw_test::ScratchDir mScratch;
};

int gCallbackCalls = 0;
// Answers true on the first call after the counter is set to zero, then false, which lets a retry
// loop end.
bool AnswerTrueOnce(const std::string&)
{
    return ++gCallbackCalls == 1;
}
}  // namespace

TEST_F(FileTest, MissingFileIsReportedOnceAndAnswersNotFound)
{
    KWFile file;
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(file.Open("nothing.bin", KWFile::kModeRead), -1);
    const std::string strErr = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(file.TranslateLastError(), "file not found");
    // The messages are counted, not just searched for, so that a doubled report fails the test.
    EXPECT_EQ(tw_test::Count(strErr, "Unable to find the file 'nothing.bin'"), 1u);
    EXPECT_EQ(tw_test::Count(strErr, "Unable to OPEN nothing.bin\n"), 1u);
    EXPECT_EQ(tw_test::Count(tw_test::ReadFile("kwlibng.log"), "Unable to find the file 'nothing.bin'\n"), 1u);
}

TEST_F(FileTest, NotFoundCallbackRetriesWhileItAnswersTrue)
{
    gCallbackCalls = 0;
    KWFile::SetFileNotFoundCallback(AnswerTrueOnce);
    KWFile file;
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(file.Open("gone.dat", KWFile::kModeRead), -1);
    const std::string strErr = ::testing::internal::GetCapturedStderr();
    // The first answer, true, causes a second attempt; that fails too, and the second answer,
    // false, ends it. Hence two calls and two messages.
    EXPECT_EQ(gCallbackCalls, 2);
    EXPECT_EQ(tw_test::Count(strErr, "Unable to OPEN gone.dat"), 2u);
}

TEST_F(FileTest, EveryPathComponentIsMatchedWithoutCase)
{
    ::mkdir("Data", 0777);
    tw_test::WriteFile("Data/Level.res", "LEVEL");
    // A name with a leading dot is left out of the matching without case: "Data/.hidden" must not
    // find this file.
    tw_test::WriteFile("Data/.Hidden", "x");

    struct Case
    {
        const char* pszName;
        // The last two names are cut short by a letter and must fail, since a component has to
        // match in its whole length.
        bool bFound;
    } cases[] = {{"Data/Level.res", true}, {"Data/level.RES", true}, {"data/Level.res", true},
                 {"DATA/LEVEL.RES", true}, {"./dAtA/level.res", true}, {"Data/.hidden", false},
                 {"Data/Level.re", false}, {"Dat/Level.res", false}};
    for (const Case& c : cases)
    {
        KWFile file;
        ::testing::internal::CaptureStderr();
        const int32_t result = file.Open(c.pszName, KWFile::kModeRead);
        const std::string strErr = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(result == 0, c.bFound) << c.pszName;
        if (result == 0)
        {
            char buffer[5];
            EXPECT_EQ(file.Serialize(buffer, 5), 0);
            EXPECT_EQ(std::string(buffer, 5), "LEVEL");
            // A spelling that differs from the one on disk must announce itself on stderr; the
            // exact one is exempt from this check.
            if (std::string(c.pszName) != "Data/Level.res")
            {
                EXPECT_NE(strErr.find("*** Openining case insensitive: "), std::string::npos) << c.pszName;
            }
        }
    }
    EXPECT_TRUE(KWFile::Exists(std::string("data/level.res")));
    EXPECT_FALSE(KWFile::Exists(std::string("data/level.res.bak")));
}

TEST_F(FileTest, WritesLandInTheExistingFolderWhateverItsCase)
{
    ::mkdir("Data", 0777);
    ::mkdir("Data/Savegame", 0777);
    {
        KWFile file;
        ::testing::internal::CaptureStderr();
        // Slot does not exist yet, so the folders alone are matched without case, to
        // Data/Savegame.
        ASSERT_EQ(file.Open("data/savegame/Slot", KWFile::kModeWrite), 0);
        ::testing::internal::GetCapturedStderr();
        uint32_t ul = 7;
        EXPECT_TRUE(file.SerializeValue(ul));
    }
    // The block above ends first so that the file is closed and its four bytes are on disk.
    EXPECT_EQ(tw_test::ReadFile("Data/Savegame/Slot").size(), 4u);
}

// A write or append under another spelling of an existing file replaces or
// extends that file; reads under any spelling then see what was written and
// the folder holds one file. A missing file is created as spelled.
TEST_F(FileTest, WritesUnderAnotherCaseReplaceTheExistingFile)
{
    struct Case
    {
        int32_t slMode;
        const char* pszName;
        const char* pszWritten;
        const char* pszExpected;
    } cases[] = {{KWFile::kModeWrite, "Data/level.RES", "NEW", "NEW"},
                 {KWFile::kModeWrite, "data/LEVEL.res", "NEW", "NEW"},
                 {KWFile::kModeAppend, "Data/LEVEL.RES", "+", "OLD+"}};
    for (const Case& c : cases)
    {
        // A scratch folder per case gives each one a folder that holds nothing but the old
        // Level.res.
        tw_test::ScratchDir scratch;
        ::mkdir("Data", 0777);
        tw_test::WriteFile("Data/Level.res", "OLD");
        {
            KWFile file;
            ::testing::internal::CaptureStderr();
            ASSERT_EQ(file.Open(c.pszName, c.slMode), 0);
            ::testing::internal::GetCapturedStderr();
            EXPECT_EQ(file.Serialize(c.pszWritten, static_cast<int32_t>(std::strlen(c.pszWritten))), 0);
        }
        EXPECT_EQ(tw_test::ReadFile("Data/Level.res"), c.pszExpected) << c.pszName;
        // A second entry here would mean that the write had created a file under the other
        // spelling.
        EXPECT_EQ(tw_test::ListFolder("Data"), (std::vector<std::string>{"Level.res"})) << c.pszName;
        KWFile reread;
        ::testing::internal::CaptureStderr();
        ASSERT_EQ(reread.Open("DATA/LEVEL.res", KWFile::kModeRead), 0);
        ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(reread.GetSize(), std::strlen(c.pszExpected)) << c.pszName;
    }
    ::mkdir("Data", 0777);
    KWFile created;
    ::testing::internal::CaptureStderr();
    // The folder is matched to the existing Data, while the new file keeps the spelling it was
    // given.
    ASSERT_EQ(created.Open("data/Fresh.SAV", KWFile::kModeWrite), 0);
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(tw_test::ListFolder("Data"), (std::vector<std::string>{"Fresh.SAV"}));
}

TEST_F(FileTest, AlternateFoldersAreSearchedInOrder)
{
    ::mkdir("1033", 0777);
    ::mkdir("1036", 0777);
    ::mkdir("1036/Data", 0777);
    ::mkdir("1036/Data/Text", 0777);
    tw_test::WriteFile("1033/name.txt", "english");
    tw_test::WriteFile("1036/Data/Text/a.txt", "french");

    EXPECT_EQ(KWFile::AddAlternatePath("1033"), 0);
    // Adding a folder twice is refused with -10 and leaves the list at two entries; removing one
    // that was never added gives -11.
    EXPECT_EQ(KWFile::AddAlternatePath("1033"), -10);
    EXPECT_EQ(KWFile::AddAlternatePath("1036"), 0);
    EXPECT_EQ(KWFile::mvectorAlternatePath.size(), 2u);
    EXPECT_EQ(KWFile::RemoveAlternatePath("2070"), -11);

    KWFile file;
    ASSERT_EQ(file.Open("name.txt", KWFile::kModeRead), 0);
    // Seven bytes is the length of "english", so the file came from 1033.
    EXPECT_EQ(file.GetSize(), 7u);

    // GetValidPath rewrites its argument: backslashes become slashes, and the alternate folder
    // that holds the file is put in front. When nothing is found it returns -1, but the slashes
    // are still converted.
    std::string strPath = "Data\\Text\\a.txt";
    EXPECT_EQ(KWFile::GetValidPath(strPath, false), 0);
    EXPECT_EQ(strPath, "1036/Data/Text/a.txt");
    std::string strMissing = "Data\\none.txt";
    EXPECT_EQ(KWFile::GetValidPath(strMissing, false), -1);
    EXPECT_EQ(strMissing, "Data/none.txt");
    EXPECT_TRUE(KWFile::Exists(std::string("1036")));
}

TEST_F(FileTest, FixedWidthFieldsMatchAnIndependentWriter)
{
    // A long of the original was 32 bits: it takes four bytes on disk here too.
    ASSERT_EQ(tw_test::RunPython("import struct,sys\n"
                                 "open(sys.argv[1],'wb').write(struct.pack('<IiHhBfd?', 0xDEADBEEF, -1, 513, -2, 200, 1.5, -0.25, True))\n",
                                 {"python.bin"}),
              0);
    // Negative numbers and a set top bit show up errors of width or sign. The order must be that
    // of the Python format string.
    uint32_t ul = 0xDEADBEEF;
    int32_t sl = -1;
    uint16_t uw = 513;
    int16_t sw = -2;
    uint8_t ub = 200;
    float f = 1.5f;
    double d = -0.25;
    bool b = true;
    {
        KWFile out("ours.bin", KWFile::kModeWrite);
        EXPECT_FALSE(out.IsReading());
        EXPECT_TRUE(out.SerializeValue(ul) && out.SerializeValue(sl) && out.SerializeValue(uw) &&
                    out.SerializeValue(sw) && out.SerializeValue(ub) && out.SerializeValue(f) &&
                    out.SerializeValue(d) && out.SerializeValue(b));
        // The values are packed without padding: 26 bytes in all, although the double would need
        // alignment in a struct.
        EXPECT_EQ(out.GetPosition(), 4u + 4 + 2 + 2 + 1 + 4 + 8 + 1);
    }
    EXPECT_EQ(tw_test::ReadFile("ours.bin"), tw_test::ReadFile("python.bin"));

    // Reading starts from Python's file, so a mistake shared by KWFile's own reader and writer
    // cannot hide.
    KWFile in("python.bin", KWFile::kModeRead);
    ASSERT_TRUE(in.IsReading());
    uint32_t ul2 = 0;
    int32_t sl2 = 0;
    uint16_t uw2 = 0;
    int16_t sw2 = 0;
    uint8_t ub2 = 0;
    float f2 = 0;
    double d2 = 0;
    bool b2 = false;
    EXPECT_TRUE(in.SerializeValue(ul2) && in.SerializeValue(sl2) && in.SerializeValue(uw2) &&
                in.SerializeValue(sw2) && in.SerializeValue(ub2) && in.SerializeValue(f2) &&
                in.SerializeValue(d2) && in.SerializeValue(b2));
    EXPECT_EQ(ul2, ul);
    EXPECT_EQ(sl2, sl);
    EXPECT_EQ(uw2, uw);
    EXPECT_EQ(sw2, sw);
    EXPECT_EQ(ub2, ub);
    EXPECT_EQ(f2, f);
    EXPECT_EQ(d2, d);
    EXPECT_EQ(b2, b);
    // Checked when compiling: long differs in width between platforms, so it must not be accepted
    // as a file value.
    static_assert(!kwIsFileScalar<long> && !kwIsFileScalar<unsigned long>, "long has no fixed width here");
}

TEST_F(FileTest, FailedTransfersLeaveThePositionAndSayWhy)
{
    KWFile closed;
    char buffer[8];
    // Without an open file the calls answer -4, even a Skip that would move nothing; Close is
    // still allowed.
    EXPECT_EQ(closed.Serialize(buffer, 4), -4);
    EXPECT_EQ(closed.TranslateLastError(), "no file actually opened");
    EXPECT_EQ(closed.Skip(0, 0), -4);
    closed.Close();

    tw_test::WriteFile("short.bin", "abc");
    KWFile file("short.bin", KWFile::kModeRead);
    EXPECT_EQ(file.Serialize(buffer, 2), 0);
    // One byte is left of the three and four are asked for. The call fails with -5 and the
    // position stays at 2, so the next read of one byte still gets 'c'.
    EXPECT_EQ(file.Serialize(buffer, 4), -5);
    EXPECT_EQ(file.TranslateLastError(), "read error");
    EXPECT_EQ(file.GetPosition(), 2u);
    EXPECT_EQ(file.Tell(), 2);
    EXPECT_EQ(file.Serialize(buffer, 1), 0);
    EXPECT_EQ(buffer[0], 'c');
    EXPECT_EQ(file.Serialize(buffer, -1), -5);
    // The second argument picks the origin: 0 counts from the start, so -10 lies before the file
    // and gives -7, and 2 counts from the end, so Skip(0, 2) lands on 3.
    EXPECT_EQ(file.Skip(-10, 0), -7);
    EXPECT_EQ(file.TranslateLastError(), "seek error");
    EXPECT_EQ(file.Skip(1, 0), 0);
    EXPECT_EQ(file.GetPosition(), 1u);
    EXPECT_EQ(file.Skip(0, 2), 0);
    EXPECT_EQ(file.GetPosition(), 3u);
}

TEST_F(FileTest, ReadLineKeepsTheSystemsEndOfFileRule)
{
    struct Case
    {
        std::string strBytes;
        // The flag is false once the line read reaches the end of the file, even if it holds text.
        // "a\n" therefore gives "a" with false, and no empty line follows. A caller that drops the
        // line on false loses the last one.
        std::vector<std::pair<std::string, bool>> lines;
    } cases[] = {
        {"a\r\nb", {{"a", true}, {"b", false}}},
        {"a\n", {{"a", false}}},
        {"one\ntwo\n\nx", {{"one", true}, {"two", true}, {"", true}, {"x", false}}},
        {"", {{"", false}}},
    };
    for (const Case& c : cases)
    {
        tw_test::WriteFile("lines.txt", c.strBytes);
        KWFile file("lines.txt", KWFile::kModeRead);
        for (const auto& [strExpected, bResult] : c.lines)
        {
            // The old content shows that ReadLine replaces the string, also when the file is
            // empty.
            std::string strLine = "junk";
            EXPECT_EQ(file.ReadLine(strLine), bResult) << c.strBytes;
            EXPECT_EQ(strLine, strExpected) << c.strBytes;
        }
    }
}

TEST_F(FileTest, WideLinesAndTheByteOrderMark)
{
    // The writer puts the bytes FE FF in front of little-endian text, and the lines expected below
    // show that KWFile reads the low byte first under this mark.
    ASSERT_EQ(tw_test::RunPython("import sys\n"
                                 "open(sys.argv[1],'wb').write(b'\\xfe\\xff' + 'h\\u00e9\\r\\nz'.encode('utf-16-le'))\n",
                                 {"wide.txt"}),
              0);
    KWFile file("wide.txt", KWFile::kModeRead);
    EXPECT_TRUE(file.IsUnicode());
    std::wstring wstr;
    EXPECT_TRUE(file.ReadLine(wstr));
    // Unlike the narrow version, the wide ReadLine keeps CR and LF in the string and returns true
    // for the last line as well.
    EXPECT_EQ(wstr, std::wstring(L"h\u00e9\r\n"));
    EXPECT_TRUE(file.ReadLine(wstr));
    EXPECT_EQ(wstr, L"z");
    // The conversion keeps the low byte of each character: U+0142 becomes 0x42.
    EXPECT_EQ(ConvertWideStringToString(L"A\u0142"), std::string("A\x42"));
}

TEST_F(FileTest, ArchivesAreIndexedByNameAndCheckedAgainstTheirSize)
{
    // Writes an archive of a 16-byte header (7 for the magic, 5 zeros, 4 for the count) and
    // 88-byte entries (an 80-byte name and two 32-bit values). The stated count and the number of
    // entries really written are separate arguments, so a file can claim more than it holds.
    const std::string strWriter =
        "import struct,sys\n"
        "path, magic, count, present = sys.argv[1], sys.argv[2].encode(), int(sys.argv[3]), int(sys.argv[4])\n"
        "names = [b'zeta', b'alpha', b'mid'][:present]\n"
        "data = magic.ljust(7, b'\\0') + b'\\0'*5 + struct.pack('<I', count)\n"
        "for i, n in enumerate(names):\n"
        "    data += n.ljust(80, b'\\0') + struct.pack('<II', 1000 + i, 10 * i)\n"
        "open(path, 'wb').write(data)\n";
    ASSERT_EQ(tw_test::RunPython(strWriter, {"good.arc", "TQDARC", "3", "3"}), 0);
    ASSERT_EQ(tw_test::RunPython(strWriter, {"bad.arc", "TQDARX", "3", "3"}), 0);
    ASSERT_EQ(tw_test::RunPython(strWriter, {"short.arc", "TQDARC", "4000000000", "2"}), 0);

    EXPECT_EQ(KWFile::OpenArchive("missing.arc"), -1);
    EXPECT_EQ(KWFile::OpenArchive("bad.arc"), -2);
    // The header claims four billion entries while two are present, so the count has to be checked
    // against the file size. None of the three failures may leave entries in the index.
    EXPECT_EQ(KWFile::OpenArchive("short.arc"), -3);
    EXPECT_EQ(KWFile::GetNumberOfArchiveEntries(), 0u);
    ASSERT_EQ(KWFile::OpenArchive("good.arc"), 0);
    ASSERT_EQ(KWFile::GetNumberOfArchiveEntries(), 3u);

    KWFile file;
    std::string strName;
    KWFileArchiveEntry entry;
    ASSERT_TRUE(file.GetArchiveEntry(0, strName, entry));
    // The index is sorted by name: alpha was written second, with i = 1, so it comes first here
    // and carries 1001 and 10.
    EXPECT_EQ(strName, "alpha");
    EXPECT_EQ(entry.mulValue80, 1001u);
    EXPECT_EQ(entry.mulValue84, 10u);
    ASSERT_TRUE(file.GetArchiveEntry(2, strName, entry));
    EXPECT_EQ(strName, "zeta");
    // With three entries, index 3 is one past the end.
    EXPECT_FALSE(file.GetArchiveEntry(3, strName, entry));

    EXPECT_EQ(KWFile::CloseArchive("nope.arc"), -1);
    EXPECT_EQ(KWFile::CloseArchive("good.arc"), 0);
    EXPECT_EQ(KWFile::GetNumberOfArchiveEntries(), 0u);
}

TEST_F(FileTest, MappingAndDates)
{
    tw_test::WriteFile("map.bin", "mapped bytes");
    KWFile file;
    // Mapping finds map.bin under another case too. The bytes are compared by length, as the file
    // holds no terminator.
    const char* pBytes = static_cast<const char*>(file.MapFileInMemory("MAP.bin", 1));
    ASSERT_NE(pBytes, nullptr);
    EXPECT_EQ(std::string(pBytes, 12), "mapped bytes");

    KWFile missing;
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(missing.MapFileInMemory("none.bin", 1), nullptr);
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("Unable to perform stat, "), std::string::npos);

    KWFile dated("map.bin", KWFile::kModeRead);
    KWFileDate date;
    ASSERT_TRUE(dated.GetLastWriteDate(date));
    // The lower bound on the year assumes that the machine's clock is set.
    EXPECT_GE(date.muwYear, 2020);
    EXPECT_GE(date.muwMonth, 1);
    EXPECT_LE(date.muwMonth, 12);
    EXPECT_EQ(date.muwMilliseconds, 0);
}

TEST_F(FileTest, AppendModeAddsToTheEnd)
{
    tw_test::WriteFile("log.txt", "ab");
    {
        KWFile file("log.txt", KWFile::kModeAppend);
        EXPECT_EQ(file.Serialize("cd", 2), 0);
    }
    // The block above closes the file before it is read back.
    EXPECT_EQ(tw_test::ReadFile("log.txt"), "abcd");
    // Rename, Delete and Exists match without case as well: LOG.txt stands for log.txt, and
    // Renamed.TXT removes renamed.txt.
    EXPECT_TRUE(KWFile::Rename("LOG.txt", "renamed.txt"));
    EXPECT_TRUE(KWFile::Exists(std::string("renamed.txt")));
    EXPECT_TRUE(KWFile::Delete("Renamed.TXT"));
    EXPECT_FALSE(KWFile::Exists(std::string("renamed.txt")));
    EXPECT_TRUE(KWFile::CreateNewDirectory("NewDir"));
    EXPECT_TRUE(KWFile::Exists(std::string("newdir")));
}
