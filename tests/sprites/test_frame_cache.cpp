/*
 * Checks how a sprite holder pages frame data in and out and reports its counts, and how the frame
 * memory manager carves, frees and merges blocks. The FrameCache tests start from a fresh bank of
 * three small frames and move them between paged out and resident through GetPackedData, a decode
 * or GoToNewMission. Hits and misses add up across those steps, so the order of calls decides the
 * numbers expected. The FrameMemoryManager tests build their own manager and need no bank.
 */
#include "SpriteTestSupport.h"

#include "KWFile.h"
#include "KWResourceManager.h"

#include <cstdio>

using sprite_test::BankTest;
using sprite_test::Buffer;

namespace
{
// Frames 0 and 2 store first column, last column and pixels as 16-bit words: 4 words (8 bytes) and
// 3 words (6 bytes). Frame 1 stores two 16-bit indexes, 4 bytes. The statistics test adds up these
// sizes, so a change here changes its numbers.
const char* const kCacheBank = R"({"stamp": 1, "palettes": [[1, 2, 3, 4]], "frames": [
    {"w": 2, "h": 1, "palette": 65535, "lines": [[0, 1, [5, 6]]]},
    {"w": 4, "h": 2, "palette": 0, "indexes": [0, 0]},
    {"w": 1, "h": 1, "palette": 65535, "lines": [[0, 0, [31]]]}]})";

class FrameCache : public BankTest
{
protected:
    void SetUp() override
    {
        BankTest::SetUp();
        ASSERT_TRUE(sprite_test::FixtureJson("bank", ".", kCacheBank));
        ASSERT_TRUE(OpenBank(16));
    }
};
}  // namespace

TEST_F(FrameCache, HitsMissesPagingAndNewMission)
{
    EXPECT_EQ(mpHolder->GetFrame(0)->mpuwData, nullptr);  // out of memory at start
    const uint16_t* puw = mpHolder->GetPackedData(0);
    ASSERT_NE(puw, nullptr);
    EXPECT_EQ(mpHolder->GetCacheMisses(), 1u);
    EXPECT_EQ(mpHolder->GetCacheHits(), 0u);
    EXPECT_EQ(mpHolder->GetPackedData(0), puw);  // read once
    EXPECT_EQ(mpHolder->GetCacheMisses(), 1u);
    EXPECT_EQ(mpHolder->GetCacheHits(), 1u);
    EXPECT_TRUE(mpHolder->DropPagedFrame(0));
    EXPECT_EQ(mpHolder->GetFrame(0)->mpuwData, nullptr);
    EXPECT_TRUE(mpHolder->LoadPagedFrame(0));
    EXPECT_NE(mpHolder->GetFrame(0)->mpuwData, nullptr);
    EXPECT_EQ(mpHolder->GetCacheMisses(), 1u);  // LoadPagedFrame counts nothing

    mpHolder->GoToNewMission();
    EXPECT_EQ(mpHolder->GetFrame(0)->mpuwData, nullptr);
    Buffer buffer(2, 1, 4, 16, 0x07C0);
    // Decoding pages the frame in by itself and counts as a miss. The total goes from 1 to 2, so
    // GoToNewMission drops the data but keeps the counters.
    mpHolder->UnCompressFrame(buffer.mViewport, 0, 0.5f, kNoDictionary);
    EXPECT_EQ(buffer.At(1, 0), 6u);
    EXPECT_EQ(mpHolder->GetCacheMisses(), 2u);
    // Out-of-range ids are no frames: nothing counted, nothing paged.
    EXPECT_EQ(mpHolder->GetPackedData(50), nullptr);
    EXPECT_TRUE(mpHolder->LoadPagedFrame(50));
    EXPECT_TRUE(mpHolder->DropPagedFrame(50));
    EXPECT_EQ(mpHolder->GetCacheMisses(), 2u);
}

TEST_F(FrameCache, StatisticsRecordAndLine)
{
    mpHolder->GetPackedData(1);  // 8 bytes: two indexes of a 4 x 2 frame
    RZframeCacheInfo info;
    // A stale value in the last word shows that the call overwrites the record to its end.
    info.mulValues[38] = 99;
    ASSERT_TRUE(mpHolder->GetFrameCacheInformation(info));
    // Word 0 counts run-time frames, words 1 and 2 count the frames out of and in memory, and
    // words 3 and 4 hold their bytes. Frames 0 and 2 are out with 8 + 6 = 14 bytes; frame 1 is in
    // with 4.
    EXPECT_EQ(info.mulValues[0], 0u);
    EXPECT_EQ(info.mulValues[1], 2u);
    EXPECT_EQ(info.mulValues[2], 1u);
    EXPECT_EQ(info.mulValues[3], 14u);
    EXPECT_EQ(info.mulValues[4], 4u);
    EXPECT_EQ(info.mulValues[38], 0u);
    static_assert(sizeof(info.mulValues) == 39 * 4, "39 32-bit words");

    KWFile file;
    ASSERT_EQ(file.Open("stats.txt", KWFile::kModeWrite), 0);
    EXPECT_TRUE(mpHolder->RecordFrameCacheInformation(file));
    mpHolder->GoToNewMission();
    EXPECT_TRUE(mpHolder->RecordFrameCacheInformation(file));
    file.Close();
    // Each record is one line with words 1, 3, 2 and 4 in that order. After the new mission all
    // three frames are out: 14 + 4 = 18 bytes, with nothing resident.
    EXPECT_EQ(tw_test::ReadFile("stats.txt"), "2;14;1;4\n3;18;0;0\n");
}

TEST_F(FrameCache, RunTimeFramesStayCountedAfterANewMission)
{
    const uint32_t ulSurface = mpDraw->CreateSurface(2, 2, 0, false);
    mpDraw->Fill(ulSurface, nullptr, 0x1234, 0);
    struct OneSurface : KWResourceManager
    {
        uint32_t mulSurface = 0;
        int32_t GetNumberOfPictureOfCollection(int32_t) override { return 1; }
        bool GetSurfaceForResource(int32_t, uint32_t, uint32_t& ulOut) override
        {
            ulOut = mulSurface;
            return true;
        }
    } resources;
    resources.mulSurface = ulSurface;
    uint32_t ulCount = 0;
    KWArray<KWGeoVector2D> offsets;
    const uint32_t ulFrame = mpHolder->AddRowFromResource(&resources, 68, ulCount, offsets);
    // Frame 0 is paged in so that the new mission has a bank frame to drop; the resident count
    // below is then 1, the run-time frame alone.
    mpHolder->GetPackedData(0);
    mpHolder->GoToNewMission();
    RZframeCacheInfo info;
    mpHolder->GetFrameCacheInformation(info);
    EXPECT_EQ(info.mulValues[0], 1u);
    EXPECT_EQ(info.mulValues[2], 1u);
    EXPECT_EQ(info.mulValues[4], mpHolder->GetFrame(ulFrame)->mulSize);
    // A run-time frame is always a hit.
    const uint32_t ulHits = mpHolder->GetCacheHits();
    EXPECT_NE(mpHolder->GetPackedData(ulFrame), nullptr);
    EXPECT_EQ(mpHolder->GetCacheHits(), ulHits + 1);
}

TEST_F(FrameCache, ConsoleLines)
{
    EXPECT_EQ(mpHolder->GetCacheHitText(), "Cache hit 0, Cache Miss 0, Hit Ratio 0.000000 %");
    mpHolder->GetPackedData(0);
    mpHolder->GetPackedData(0);
    mpHolder->GetPackedData(0);
    mpHolder->GetPackedData(1);
    // Frame 0 gives one miss and two hits, frame 1 one miss: 2 of 4 lookups are hits, 50 %.
    EXPECT_EQ(mpHolder->GetCacheHitText(), "Cache hit 2, Cache Miss 2, Hit Ratio 50.000000 %");
    EXPECT_EQ(mpHolder->GetMemoryText(), "Physically allocated ram 2097152, Logically allocated 0");
    mpHolder->GetMemoryManager().AllocMem(100);
    EXPECT_EQ(mpHolder->GetMemoryText(), "Physically allocated ram 2097152, Logically allocated 100");
}

// ---- The memory manager ----

TEST(FrameMemoryManager, SizeClassesWithIntegers)
{
    // The class is the position of the highest set bit minus 4, held to the range 0 to 16: 64 is
    // 2^6 and gives 2, while 1023 lies just below 2^10 and gives 5.
    const std::pair<uint32_t, uint16_t> rows[] = {{0, 0},       {1, 0},        {15, 0},          {16, 0},
                                                  {31, 0},      {32, 1},       {63, 1},          {64, 2},
                                                  {1023, 5},    {1024, 6},     {1048575, 15},    {1048576, 16},
                                                  {2097151, 16}, {2097152, 16}, {0xFFFFFFFFu, 16}};
    for (const auto& [ulSize, uwClass] : rows)
        EXPECT_EQ(RZFrameMemoryManager::GetSizeClass(ulSize), uwClass) << ulSize;
}

TEST(FrameMemoryManager, AllocateFreeAndMerge)
{
    RZFrameMemoryManager manager;
    EXPECT_EQ(manager.GetMemoryAllocatedReal(), 2097152u);
    ASSERT_EQ(manager.GetFreeList(16).size(), 1u);
    uint16_t* a = manager.AllocMem(100);
    uint16_t* b = manager.AllocMem(100);
    ASSERT_NE(a, nullptr);
    // Compared as bytes, since adding 100 to a uint16_t pointer would move 200 bytes. The second
    // block starts right behind the first, with no header or gap between them.
    EXPECT_EQ(reinterpret_cast<uint8_t*>(b), reinterpret_cast<uint8_t*>(a) + 100);
    EXPECT_EQ(manager.GetMemoryAllocated(), 200u);
    EXPECT_EQ(manager.GetAllocatedList(2).size(), 2u);
    EXPECT_EQ(manager.GetHeapBlockCount(0), 2u);
    // Freed with a wrong size: found again through the search from class 0.
    EXPECT_TRUE(manager.FreeMem(a, 5000));
    EXPECT_TRUE(manager.FreeMem(b, 100));
    EXPECT_FALSE(manager.FreeMem(b, 100));
    EXPECT_EQ(manager.GetMemoryAllocated(), 0u);
    EXPECT_EQ(manager.GetHeapBlockCount(0), 0u);
    // Three free blocks that touch: two merges leave one block of the whole heap.
    EXPECT_EQ(manager.Optimize(), 2u);
    ASSERT_EQ(manager.GetFreeList(16).size(), 1u);
    // 100 + 100 + the tail of 2096952 bytes is the full 2097152. FreeMem itself joins nothing
    // here; merging waits for Optimize.
    EXPECT_EQ(manager.GetFreeList(16)[0].mulSize, 2097152u);
    EXPECT_EQ(manager.GetFreeList(2).size(), 0u);
    EXPECT_EQ(manager.Optimize(), 0u);
}

TEST(FrameMemoryManager, TwoAdjacentFreeBlocksMergeOnce)
{
    RZFrameMemoryManager manager;
    uint16_t* a = manager.AllocMem(64);
    uint16_t* b = manager.AllocMem(64);
    manager.AllocMem(2097152 - 128);  // the rest: no free tail left
    EXPECT_TRUE(manager.FreeMem(a, 64));
    EXPECT_TRUE(manager.FreeMem(b, 64));
    EXPECT_EQ(manager.GetFreeList(2).size(), 2u);
    EXPECT_EQ(manager.Optimize(), 1u);
    // The merged block moves to another list: 64 + 64 = 128 is class 3, while each half was class
    // 2.
    ASSERT_EQ(manager.GetFreeList(3).size(), 1u);
    EXPECT_EQ(manager.GetFreeList(3)[0].mulSize, 128u);
    EXPECT_EQ(manager.GetFreeList(2).size(), 0u);
}

TEST(FrameMemoryManager, OddSizesNeverOverlapAndBigRequestsAreRefused)
{
    RZFrameMemoryManager manager;
    uint8_t* a = reinterpret_cast<uint8_t*>(manager.AllocMem(5));
    uint8_t* b = reinterpret_cast<uint8_t*>(manager.AllocMem(5));
    EXPECT_GE(b, a + 5);
    // One byte more than a heap block is refused, as a request has to fit in a single block.
    EXPECT_EQ(manager.AllocMem(2097153), nullptr);
    // A full heap block brings a second one.
    EXPECT_NE(manager.AllocMem(2097152), nullptr);
    EXPECT_EQ(manager.GetMemoryAllocatedReal(), 2u * 2097152u);
    // The free lists stay sorted by size.
    manager.FreeMem(reinterpret_cast<uint16_t*>(a), 5);
    for (uint16_t c = 0; c < RZFrameMemoryManager::kClassCount; ++c)
    {
        const std::vector<RZmemoryBlock>& list = manager.GetFreeList(c);
        for (size_t i = 1; i < list.size(); ++i)
            EXPECT_LE(list[i - 1].mulSize, list[i].mulSize);
    }
}
