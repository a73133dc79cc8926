/*
 * Covers three helpers: a block-wise item pool, a text splitter, and container functions that
 * serialize elements through a callback or delete them. The pool is tested by comparing addresses,
 * the splitter by comparing its word and separator lists. The serialization tests read bytes
 * packed by Python or written just before, with one callback serving both reading and writing, as
 * the mode of the open file decides the direction.
 */
#include "KWError.h"
#include "KWFile.h"
#include "KWItemAllocator.h"
#include "KWTextSpliter.h"
#include "RZContainerToolbox.h"

#include "TwTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
struct Record
{
    uint32_t mulA;
    float mfB;
    char mszName[20];
};
}  // namespace

TEST(ItemAllocator, FillsBlocksInAddressOrderAndKeepsTheFirstOnFreeAll)
{
    KWItemAllocator<Record> pool(500);
    std::vector<Record*> vectorRecords;
    // With 500 items to a block, 1001 allocations fill two blocks and begin a third.
    for (int32_t sl = 0; sl < 1001; ++sl)
        vectorRecords.push_back(pool.AllocMem());
    // Pointer arithmetic counts in whole records, so this demands neighbours without gaps.
    for (int32_t sl = 1; sl < 500; ++sl)
        ASSERT_EQ(vectorRecords[sl], vectorRecords[0] + sl);
    Record* const pSecondBlock = vectorRecords[500];
    EXPECT_TRUE(pSecondBlock < vectorRecords[0] || pSecondBlock >= vectorRecords[0] + 500);
    for (int32_t sl = 501; sl < 1000; ++sl)
        ASSERT_EQ(vectorRecords[sl], pSecondBlock + (sl - 500));
    EXPECT_NE(vectorRecords[1000], pSecondBlock + 500);  // a third block
    for (Record* p : vectorRecords)
        p->mulA = 7;  // every record is writable storage of its own

    // The first block is kept and handed out again from its start. The pointers collected above
    // serve only as addresses from here on.
    pool.FreeAll();
    EXPECT_EQ(pool.AllocMem(), vectorRecords[0]);
    for (int32_t sl = 1; sl < 500; ++sl)
        ASSERT_EQ(pool.AllocMem(), vectorRecords[0] + sl);
    // The 501st item after FreeAll no longer fits the first block and must come from outside it.
    Record* pNext = pool.AllocMem();
    EXPECT_TRUE(pNext < vectorRecords[0] || pNext >= vectorRecords[0] + 500);
}

TEST(ItemAllocator, FreeAllOfAnUngrownPoolLeavesItsBlockWhollyFree)
{
    KWItemAllocator<uint32_t> pool(4);
    uint32_t* pFirst = pool.AllocMem();
    pool.FreeAll();
    // A second call with nothing allocated must change nothing; all 4 slots are still available
    // afterwards.
    pool.FreeAll();
    for (int32_t sl = 0; sl < 4; ++sl)
        EXPECT_EQ(pool.AllocMem(), pFirst + sl);
}

TEST(TextSpliter, SplitsAtEveryCharacterOfTheSetKeepingEmptyWords)
{
    struct Case
    {
        std::string strText, strSeparators;
        std::vector<std::string> vectorWords, vectorSeparators;
    };
    // There is one more word than there are separators, so the four commas of the second case give
    // five words, and an empty text still gives one empty word.
    const Case cases[] = {
        {"a,b", ",", {"a", "b"}, {","}},
        {",a,,b,", ",", {"", "a", "", "b", ""}, {",", ",", ",", ","}},
        {"", ",", {""}, {}},
        {"plain", ",;-", {"plain"}, {}},
        {"a;b-c", ",;-", {"a", "b", "c"}, {";", "-"}},
    };
    for (const Case& c : cases)
    {
        const KWTextSpliter<char> spliter(c.strText, c.strSeparators);
        EXPECT_EQ(spliter.GetWords(), c.vectorWords) << c.strText;
        EXPECT_EQ(spliter.GetSeparators(), c.vectorSeparators) << c.strText;
    }
}

TEST(TextSpliter, WideTextAndASecondSplitStartAfresh)
{
    KWTextSpliter<wchar_t> spliter(L"one two\nthree", L" \n\r\t");
    // The constructor has already split another text, and its results must be gone. "\r\n" counts
    // as two separators, which puts an empty word between them and another after the last.
    spliter.Split(L"a\tb\r\n", L" \n\r\t");
    EXPECT_EQ(spliter.GetWords(), (std::vector<std::wstring>{L"a", L"b", L"", L""}));
    EXPECT_EQ(spliter.GetSeparators(), (std::vector<std::wstring>{L"\t", L"\r", L"\n"}));
}

namespace
{
class ContainerToolboxTest : public ::testing::Test
{
protected:
    void SetUp() override { gHDU.Restart(); }
    tw_test::ScratchDir mScratch;
};

bool SerializeU32(KWFile& rFile, uint32_t& rulValue)
{
    return rFile.SerializeValue(rulValue);
}

// Stores a 16-bit length and then 16 bits per character. When writing, the length comes from the
// string and the resize changes nothing; when reading, SerializeValue overwrites the length and
// the resize makes room. Characters must fit in 16 bits to survive the round trip.
bool SerializeWide(KWFile& rFile, std::wstring& rwstr)
{
    uint16_t uwLength = static_cast<uint16_t>(rwstr.size());
    if (!rFile.SerializeValue(uwLength))
        return false;
    rwstr.resize(uwLength);
    for (wchar_t& c : rwstr)
    {
        uint16_t uwUnit = static_cast<uint16_t>(c);
        if (!rFile.SerializeValue(uwUnit))
            return false;
        c = static_cast<wchar_t>(uwUnit);
    }
    return true;
}

// Takes the starting content by value and returns what the container holds afterwards, even if the
// read failed; success is reported through rbResult.
std::vector<uint32_t> ReadU32s(const std::string& strName, bool& rbResult, std::vector<uint32_t> vectorStart = {})
{
    KWFile file;
    EXPECT_EQ(file.Open(strName, KWFile::kModeRead), 0);
    rbResult = RZContainerToolbox::SerializeContainer(file, vectorStart, SerializeU32);
    return vectorStart;
}
}  // namespace

TEST_F(ContainerToolboxTest, ReadsACountAndElementsWrittenByAnIndependentWriter)
{
    // The '<' packs little-endian without padding. short.bin announces 3 elements but holds 2, and
    // stub.bin has only 2 of the count's 4 bytes.
    ASSERT_EQ(tw_test::RunPython("import struct,sys\n"
                                 "open('three.bin','wb').write(struct.pack('<4I',3,10,0xDEADBEEF,7))\n"
                                 "open('short.bin','wb').write(struct.pack('<3I',3,10,11))\n"
                                 "open('zero.bin','wb').write(struct.pack('<I',0))\n"
                                 "open('stub.bin','wb').write(b'\\x01\\x00')\n"),
              0);
    bool bResult = false;
    EXPECT_EQ(ReadU32s("three.bin", bResult), (std::vector<uint32_t>{10, 0xDEADBEEF, 7}));
    EXPECT_TRUE(bResult);

    // A count of 0 empties what the container held.
    EXPECT_TRUE(ReadU32s("zero.bin", bResult, {1, 2}).empty());
    EXPECT_TRUE(bResult);

    // An element that fails stops the read; those before it stay.
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(ReadU32s("short.bin", bResult), (std::vector<uint32_t>{10, 11}));
    EXPECT_FALSE(bResult);
    // An element failure shows only in the result; the message is reserved for a count that cannot
    // be read.
    EXPECT_EQ(::testing::internal::GetCapturedStderr().find("Serialize failed"), std::string::npos);

    // A count that cannot be read is reported.
    ::testing::internal::CaptureStderr();
    // The old element is dropped even though no count was obtained.
    EXPECT_TRUE(ReadU32s("stub.bin", bResult, {5}).empty());
    EXPECT_FALSE(bResult);
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("Serialize failed reason is read error"),
              std::string::npos);
}

TEST_F(ContainerToolboxTest, WideStringsRoundTripAndAnEmptyContainerIsItsCount)
{
    std::vector<std::wstring> vectorTexts{L"Briefing", L"", L"\u00e9t\u00e9"};
    {
        KWFile file;
        ASSERT_EQ(file.Open("texts.bin", KWFile::kModeWrite), 0);
        EXPECT_TRUE(RZContainerToolbox::SerializeContainer(file, vectorTexts, SerializeWide));
        std::vector<std::wstring> vectorNone;
        EXPECT_TRUE(RZContainerToolbox::SerializeContainer(file, vectorNone, SerializeWide));
    }
    const std::string strBytes = tw_test::ReadFile("texts.bin");
    // The explicit length is needed because the literal contains zero bytes, at which the string
    // would otherwise end.
    EXPECT_EQ(strBytes.substr(0, 4), std::string("\x03\0\0\0", 4));
    EXPECT_EQ(strBytes.substr(strBytes.size() - 4), std::string(4, '\0'));

    KWFile file;
    ASSERT_EQ(file.Open("texts.bin", KWFile::kModeRead), 0);
    std::vector<std::wstring> vectorRead{L"stale"};
    EXPECT_TRUE(RZContainerToolbox::SerializeContainer(file, vectorRead, SerializeWide));
    EXPECT_EQ(vectorRead, vectorTexts);
    // Reads the empty container stored right behind the first one, which must clear the three
    // texts still held.
    EXPECT_TRUE(RZContainerToolbox::SerializeContainer(file, vectorRead, SerializeWide));
    EXPECT_TRUE(vectorRead.empty());
}

TEST(ContainerToolbox, DeleteContainerItemsSkipsNullsAndEmpties)
{
    std::vector<std::string*> vectorItems{new std::string("a"), nullptr, new std::string("b")};
    // Deletes each pointee and clears the vector, so no dangling pointers stay behind.
    RZContainerToolbox::DeleteContainerItems(vectorItems);
    EXPECT_TRUE(vectorItems.empty());
}
