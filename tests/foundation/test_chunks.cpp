/*
 * Tests the chunk framing, section tags, string and array encodings and script references that
 * Toolbox reads and writes through KWFile, and the start-up values of RZglobalOptions. Before each
 * ChunkTest a Python script writes binary fixtures into a scratch directory, so the readers are
 * checked against bytes Toolbox did not produce. ChunkStart and ChunkEnd share the global
 * gstackChunkSize, so chunks must be closed in the reverse order of opening. Errors that end the
 * process are provoked inside EXPECT_EXIT, where only a child process dies.
 */
#include "KWFile.h"
#include "RZGlobalOptions.h"
#include "Toolbox.h"

#include "TwTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
// The first character sits in the top byte: 'A' is 0x41, 'I' is 0x49, and two spaces of 0x20 fill
// the id up to four characters.
constexpr uint32_t kAI = 0x41492020;  // "AI  "

// Packs four characters with the first in the top byte, so "MOVE" becomes 0x4D4F5645. The cast to
// uint8_t keeps a negative char from spreading its sign over the higher bytes. psz must hold at
// least four characters.
uint32_t ID(const char* psz)
{
    return (uint32_t(uint8_t(psz[0])) << 24) | (uint32_t(uint8_t(psz[1])) << 16) | (uint32_t(uint8_t(psz[2])) << 8) |
           uint32_t(uint8_t(psz[3]));
}

// Fixtures come from the Python writer in tests/support.
class ChunkTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const std::string strCommand = std::string("python3 '") + tw_test::SourceDir() +
                                       "/tests/support/chunk_fixtures.py' '" + mScratch.Path() + "'";
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs against
        // fixtures that were not written.
        ASSERT_EQ(std::system(strCommand.c_str()), 0);
        // The stack is global and outlives a test; an entry left by a chunk that was never closed
        // would upset the size and empty checks of the next test.
        gstackChunkSize.clear();
    }
    void Open(KWFile& file, const char* pszName) { ASSERT_EQ(file.Open(pszName, KWFile::kModeRead), 0); }

    // As a member it exists before SetUp hands its path to the script and lives until the test
    // body has finished. gtest builds a new fixture object for each test, so files written by one
    // do not reach another.
    tw_test::ScratchDir mScratch;
};

// Runs a whole start, read and end cycle in the child process of a death test. The caller chooses
// which step fails: a wrong version stops ChunkStart, a wrong byte count stops ChunkEnd.
// slPayloadBytes must not exceed the 2 bytes of the buffer.
void ReadAIWithPayload(int32_t slPayloadBytes, uint32_t ulVersion)
{
    KWFile file;
    file.Open("ai_chunk.bin", KWFile::kModeRead);
    Toolbox::ChunkStart(file, kAI, ulVersion);
    uint8_t ubPayload[2];
    file.Serialize(ubPayload, slPayloadBytes);
    Toolbox::ChunkEnd(file);
}
}  // namespace

TEST_F(ChunkTest, PeekLeavesPositionAndStartEndAcceptExactChunk)
{
    KWFile file;
    Open(file, "ai_chunk.bin");
    // Peeking must put the position back, because ChunkStart afterwards reads the same header
    // again from offset 0.
    EXPECT_EQ(Toolbox::GetNextChunk(file), kAI);
    EXPECT_EQ(file.Tell(), 0);
    EXPECT_TRUE(Toolbox::ChunkIsFine(file, kAI, 1));
    EXPECT_FALSE(Toolbox::ChunkIsFine(file, kAI, 2));
    EXPECT_FALSE(Toolbox::ChunkIsFine(file, ID("MOVE"), 1));
    EXPECT_EQ(file.Tell(), 0);

    Toolbox::ChunkStart(file, kAI, 1);
    ASSERT_EQ(gstackChunkSize.size(), 1u);
    // The stored size counts 4 header bytes along with the payload: 4 + 2 = 6. The start is the
    // position just after the 12-byte header.
    EXPECT_EQ(gstackChunkSize[0].mulSize, 6u);
    EXPECT_EQ(gstackChunkSize[0].mulStart, 12u);
    uint8_t ubPayload[2];
    ASSERT_EQ(file.Serialize(ubPayload, 2), 0);
    EXPECT_EQ(ubPayload[1], 0xbb);
    // Accepts the chunk because exactly the announced bytes were read, and pops the entry
    // ChunkStart pushed.
    Toolbox::ChunkEnd(file);
    EXPECT_TRUE(gstackChunkSize.empty());
}

TEST_F(ChunkTest, FrameErrorsAreFatalWithTheirMessages)
{
    // One of the two payload bytes is read, so the count at ChunkEnd is 4 + 1 = 5 against the
    // stored 6.
    EXPECT_EXIT(ReadAIWithPayload(1, 1), ::testing::ExitedWithCode(255),
                "Error in chunk AI   : Read size 5 does not match expected size 6");
    // The payload count is right here, which leaves the version as the only mismatch.
    EXPECT_EXIT(ReadAIWithPayload(2, 2), ::testing::ExitedWithCode(255),
                "Error in chunk AI   : Version 1 does not match 2");
    // The message is headed by the id the caller asked for, not by the one found in the file.
    EXPECT_EXIT(
        {
            KWFile file;
            file.Open("ai_chunk.bin", KWFile::kModeRead);
            Toolbox::ChunkStart(file, ID("MOVE"), 1);
        },
        ::testing::ExitedWithCode(255), "Error in chunk MOVE : Expected chunk MOVE but found AI  ");
}

// The outer size covers the whole inner chunk, header included: 4 + (12 + 4) + 2 = 22. ChunkEnd
// takes no id, so it can only refer to the chunk opened last.
TEST_F(ChunkTest, NestedChunksCloseInnermostFirstAndOuterCountsInner)
{
    KWFile file;
    Open(file, "nested.bin");
    Toolbox::ChunkStart(file, ID("QDPL"), 3);
    Toolbox::ChunkStart(file, ID("MASK"), 1);
    uint32_t ulValue = 0;
    ASSERT_TRUE(file.SerializeValue(ulValue));
    EXPECT_EQ(ulValue, 77u);
    Toolbox::ChunkEnd(file);
    uint16_t uwTail = 0;
    ASSERT_TRUE(file.SerializeValue(uwTail));
    EXPECT_EQ(uwTail, 5);
    Toolbox::ChunkEnd(file);
    EXPECT_TRUE(gstackChunkSize.empty());
    EXPECT_EQ(static_cast<uint32_t>(file.Tell()), file.GetSize());
}

TEST_F(ChunkTest, ListReaderSkipsUnknownChunksBySize)
{
    KWFile file;
    Open(file, "list.bin");
    uint32_t ulCount = 0;
    ASSERT_TRUE(file.SerializeValue(ulCount));
    ASSERT_EQ(ulCount, 3u);
    std::vector<int32_t> vectorSkipMoves;
    uint32_t ulMove = 0;
    for (uint32_t i = 0; i < ulCount; ++i)
    {
        // The peek decides without consuming anything, so either branch still starts at the
        // chunk's header.
        if (Toolbox::GetNextChunk(file) == ID("MOVE"))
        {
            Toolbox::ChunkStart(file, ID("MOVE"), 1);
            file.SerializeValue(ulMove);
            Toolbox::ChunkEnd(file);
            continue;
        }
        const int32_t slBefore = file.Tell();
        EXPECT_EQ(Toolbox::SkipChunk(file), 0);
        vectorSkipMoves.push_back(file.Tell() - slBefore);
    }
    EXPECT_EQ(ulMove, 1234u);
    EXPECT_EQ(vectorSkipMoves, (std::vector<int32_t>{22, 12}));  // 12 + 10 payload; header only
    // The value behind the list comes out right only if all three chunks, read or skipped, left
    // the position exactly at their ends.
    uint32_t ulMarker = 0;
    ASSERT_TRUE(file.SerializeValue(ulMarker));
    EXPECT_EQ(ulMarker, 0xDEADBEEFu);
}

TEST_F(ChunkTest, TruncatedChunkIsCaughtAtEndAndSkipStopsAtFileEnd)
{
    {
        KWFile file;
        Open(file, "truncated.bin");
        // The stored size points beyond the file, so the skip reports a seek error and leaves the
        // position at the end.
        EXPECT_EQ(Toolbox::SkipChunk(file), KWFile::kErrSeek);
        EXPECT_EQ(file.GetLastError(), KWFile::kErrSeek);
        EXPECT_EQ(file.TranslateLastError(), "seek error");
        EXPECT_EQ(static_cast<uint32_t>(file.Tell()), file.GetSize());
        // With no id left to read the peek yields 0, which matches no real id, and ChunkIsFine
        // answers false instead of ending the process.
        EXPECT_EQ(Toolbox::GetNextChunk(file), 0u);
        EXPECT_FALSE(Toolbox::ChunkIsFine(file, kAI, 1));
        EXPECT_EQ(static_cast<uint32_t>(file.Tell()), file.GetSize());
    }
    // The header promises 4 + 16 = 20 bytes, but the failed payload read adds nothing to the 4
    // already counted.
    EXPECT_EXIT(
        {
            KWFile file;
            file.Open("truncated.bin", KWFile::kModeRead);
            Toolbox::ChunkStart(file, kAI, 1);
            uint8_t ubPayload[16];
            file.Serialize(ubPayload, 16);  // runs past the end: nothing is read
            Toolbox::ChunkEnd(file);
        },
        ::testing::ExitedWithCode(255), "Error in chunk AI   : Read size 4 does not match expected size 20");
}

TEST_F(ChunkTest, SectionTagIsTheDigestOfTheName)
{
    {
        // The block destroys the KWFile before its output is read back for the comparison.
        KWFile file;
        ASSERT_EQ(file.Open("written_tag.bin", KWFile::kModeWrite), 0);
        // The same call writes the tag in write mode and checks it in read mode.
        EXPECT_TRUE(Toolbox::ValidateStream(file, "RZSprite"));
    }
    EXPECT_EQ(tw_test::ReadFile("written_tag.bin"), tw_test::ReadFile("tag.bin"));

    KWFile file;
    Open(file, "tag.bin");
    Toolbox::ValidateStream(file, "RZSprite");
    // The tag takes 16 bytes, and the section's data would start right after it.
    EXPECT_EQ(file.Tell(), 16);

}

TEST_F(ChunkTest, ForeignOrMissingSectionTagIsReportedAndRefused)
{
    // A damaged save must end in a report naming the section and a false
    // answer, never in the end of the process.
    struct Case
    {
        const char* pszFile;
        const char* pszSection;
    } const cases[] = {{"tag.bin", "RZSound"}, {"empty.bin", "RZSprite"}};
    tw_test::WriteFile("empty.bin", "");
    // Nine of the 16 bytes remain, so the file ends inside the tag.
    tw_test::WriteFile("short_tag.bin", tw_test::ReadFile("tag.bin").substr(0, 9));
    for (const Case& c : cases)
    {
        KWFile file;
        Open(file, c.pszFile);
        ::testing::internal::CaptureStderr();
        EXPECT_FALSE(Toolbox::ValidateStream(file, c.pszSection)) << c.pszFile;
        const std::string strReport = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(strReport.find("Digital signature of readed stream is not valid"), std::string::npos) << strReport;
        EXPECT_NE(strReport.find(c.pszSection), std::string::npos) << strReport;
    }
    KWFile cut;
    Open(cut, "short_tag.bin");
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(Toolbox::ValidateStream(cut, "RZSprite"));
    ::testing::internal::GetCapturedStderr();
}

TEST_F(ChunkTest, StringWideStringAndArrayEncodingsRead)
{
    KWFile file;
    Open(file, "strings.bin");
    // Starting from old content shows that a read replaces the string instead of adding to it.
    std::string str = "junk";
    ASSERT_TRUE(Toolbox::SerializeString(file, str));
    EXPECT_EQ(str, "hello");
    ASSERT_TRUE(Toolbox::SerializeString(file, str));
    EXPECT_EQ(str, "");
    ASSERT_TRUE(Toolbox::SerializeString(file, str));
    EXPECT_EQ(str, "ab");  // cut at the stored NUL
    std::wstring wstr;
    ASSERT_TRUE(Toolbox::SerializeWideString(file, wstr));
    // Each character is stored in 16 bits, so 0xF600 is all that remains of 0x1F600.
    EXPECT_EQ(wstr, (std::wstring{L'A', wchar_t(0xE9), wchar_t(0xF600)}));
    ASSERT_TRUE(Toolbox::SerializeWideString(file, wstr));
    EXPECT_EQ(wstr, L"");
    // The old element must vanish when the stored count is 0.
    std::vector<uint32_t> vector = {9};
    ASSERT_TRUE(Toolbox::SerializeArray(file, vector));
    EXPECT_TRUE(vector.empty());
    ASSERT_TRUE(Toolbox::SerializeArray(file, vector));
    EXPECT_EQ(vector, (std::vector<uint32_t>{1, 2, 0xFFFFFFFF}));
    // At the end of the file every encoding fails softly.
    EXPECT_FALSE(Toolbox::SerializeString(file, str));
    EXPECT_FALSE(Toolbox::SerializeWideString(file, wstr));
}

TEST_F(ChunkTest, EncodingsWriteTheSameBytesAsTheIndependentWriter)
{
    {
        KWFile file;
        ASSERT_EQ(file.Open("ours.bin", KWFile::kModeWrite), 0);
        std::string strHello = "hello", strEmpty;
        std::wstring wstr = {L'A', wchar_t(0xE9), wchar_t(0x1F600)};  // stored as its low 16 bits
        std::vector<uint32_t> vectorEmpty, vector = {7, 8};
        EXPECT_TRUE(Toolbox::SerializeString(file, strHello));
        EXPECT_TRUE(Toolbox::SerializeString(file, strEmpty));
        EXPECT_TRUE(Toolbox::SerializeWideString(file, wstr));
        EXPECT_TRUE(Toolbox::SerializeArray(file, vectorEmpty));
        EXPECT_TRUE(Toolbox::SerializeArray(file, vector));
    }
    // Reading back through Toolbox would hide an error made the same way in both directions;
    // comparing with the script's bytes does not.
    EXPECT_EQ(tw_test::ReadFile("ours.bin"), tw_test::ReadFile("strings_written.bin"));
}

TEST_F(ChunkTest, ShortArrayKeepsWhatWasReadAndReports)
{
    KWFile file;
    Open(file, "short_array.bin");
    std::vector<uint32_t> vector;
    ::testing::internal::CaptureStderr();
    // The file announces more elements than it holds. The result is false and the array ends up
    // with the one element read, not the announced length.
    EXPECT_FALSE(Toolbox::SerializeArray(file, vector));
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("Serialize failed reason is read error"), std::string::npos);
    EXPECT_EQ(vector, (std::vector<uint32_t>{42}));
}

namespace
{
struct FakeMachine
{
    // Always succeeds and keeps the name, so the test can see which class was asked for.
    bool Bind(const std::string& strClass)
    {
        mstrBound = strClass;
        return true;
    }
    std::string mstrBound;
};
struct FakeInterface
{
    FakeMachine* mpVMCore = nullptr;
};
// Machine and interface at different places, as in the game's objects.
struct FakeScripted : FakeInterface, FakeMachine
{
};
}  // namespace

TEST_F(ChunkTest, ScriptReferenceBindsOnlyWithScriptsOn)
{
    KWFile file;
    Open(file, "scripts.bin");
    // The option is global, so the test sets it for each part itself and does not rely on what ran
    // before.
    gGlobalOptions.mbScripts = true;
    FakeScripted none, bound, off;
    EXPECT_TRUE(Toolbox::InitializeScriptFromStream(file, &none));
    EXPECT_EQ(none.mpVMCore, nullptr);
    EXPECT_TRUE(Toolbox::InitializeScriptFromStream(file, &bound));
    EXPECT_EQ(bound.mstrBound, "GuardScript");
    // FakeInterface is the first base, so the machine part lies at a later address in the object.
    // The stored pointer must have been adjusted as static_cast does it.
    EXPECT_EQ(bound.mpVMCore, static_cast<FakeMachine*>(&bound));

    gGlobalOptions.mbScripts = false;
    EXPECT_TRUE(Toolbox::InitializeScriptFromStream(file, &off));
    EXPECT_EQ(off.mstrBound, "");
    EXPECT_EQ(off.mpVMCore, nullptr);
    EXPECT_EQ(static_cast<uint32_t>(file.Tell()), file.GetSize());  // the name was still consumed
    // Switched on again for the death test below, whose child process inherits the value, and for
    // later tests.
    gGlobalOptions.mbScripts = true;

    EXPECT_EXIT(
        {
            KWFile empty;
            empty.Open("script_empty.bin", KWFile::kModeRead);
            FakeScripted object;
            Toolbox::InitializeScriptFromStream(empty, &object);
        },
        ::testing::ExitedWithCode(255), "Script error: a scripted object had no valid script class name\\.");
}

TEST(GlobalOptionsTest, DefaultsAsStartUpWritesThem)
{
    RZglobalOptions options;
    // The constructor alone leaves scripts off; they come on with SetDefaultOptions.
    EXPECT_FALSE(options.mbScripts);
    options.SetDefaultOptions();
    options.SetDefaultFolders();
    EXPECT_TRUE(options.mbScripts);
    EXPECT_TRUE(options.mbSound);
    EXPECT_TRUE(options.mbFullScreen);
    EXPECT_TRUE(options.mbConsole);
    EXPECT_FALSE(options.mbBlood);
    EXPECT_EQ(options.muwMajorVersion, 1);
    EXPECT_EQ(options.muwMinorVersion, 1);
    EXPECT_EQ(options.muwBuildVersion, 0);
    EXPECT_EQ(options.muwCaptureFrameStep, 1);
    EXPECT_EQ(options.mstrVersionLabel, "Internal version");
    // This folder has no trailing slash while the palette folder has one, so code that joins file
    // names must treat the two differently.
    EXPECT_EQ(options.mstrSavegameFolder, "Data/Savegame");
    EXPECT_EQ(options.mstrPaletteFolder, "Data/Palette/");
    EXPECT_TRUE(options.mstrStartMission.empty());
}
