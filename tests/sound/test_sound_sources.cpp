// The level's sound sources: chunk "SND " from the Python writer, the
// indexed table, the pauses of intermittent sources and the noise measure.
#include <gtest/gtest.h>

#include <set>

#include "KWFile.h"
#include "KWGeo3D.h"
#include "RZSoundCache.h"
#include "RZSoundSource.h"
#include "SoundTestSupport.h"
#include "Toolbox.h"
#include "VMCore.h"

namespace
{
using sound_test::RandomScript;
using sound_test::SoundFolderTest;
using sound_test::WriteFixture;

// Fixture for the tests that load a chunk from disk: a test writes a file from a Python
// expression, then passes its name to Read, which fills a manager and the set of sample ids.
class SoundSourceTest : public SoundFolderTest
{
protected:
    // Returns void because ASSERT_TRUE leaves the function it stands in with a plain return. If
    // the file does not open, only Read ends early and the calling test runs on with an unfilled
    // manager.
    void Read(const std::string& strFile, RZSoundSourceManager& manager, std::set<uint32_t>& setIds)
    {
        KWFile file(strFile, KWFile::kModeRead);
        ASSERT_TRUE(file.IsOpen());
        manager.InitializeSoundSourcesFromProtoStream(file, setIds);
        // The stack of chunk sizes is global, so a size left behind by a chunk that was not closed
        // would still be there for the next read.
        EXPECT_TRUE(gstackChunkSize.empty());
    }
};

TEST_F(SoundSourceTest, ChunkRecordsReadAsTheLevelStoresThem)
{
    ASSERT_TRUE(WriteFixture(
        "snd.bin",
        "s.sound_chunk(["
        "s.sound_source(7, active=1, kind=1, near=40, far=300, points=[(10, -20)], near_percent=150, "
        "far_percent=50, noise=90, altitude=3),"
        "s.sound_source(12, active=0, kind=2, delays=(10, 20, 0), glob=1, altitude=0),"
        "s.sound_source(7, kind=2, delays=(1, 2, 65535), glob=1, altitude=200),"
        "s.sound_source(3, kind=0, near=1, far=2, points=[(-32768, 32767), (5, 6), (7, 8)], near_percent=100, "
        "far_percent=101),"
        "s.sound_source(4, kind=9, glob=1, altitude=1)])"));
    RZSoundSourceManager manager(nullptr);
    std::set<uint32_t> setIds;
    Read("snd.bin", manager, setIds);
    ASSERT_EQ(manager.GetSources().Size(), 5);
    // Five records give four ids: the two records with id 7 stay separate sources but share one
    // entry in the set.
    EXPECT_EQ(setIds, (std::set<uint32_t>{3, 4, 7, 12}));

    RZSoundSource& a = *manager.GetSoundSource(0);
    EXPECT_EQ(a.mulSampleId, 7u);
    EXPECT_TRUE(a.mbActive);
    EXPECT_EQ(a.mulKind, 1u);
    EXPECT_FALSE(a.mbGlobal);
    EXPECT_EQ(a.muwNearDistance, 40);
    EXPECT_EQ(a.muwFarDistance, 300);
    ASSERT_EQ(a.marrayPoints.Size(), 1);
    EXPECT_EQ(a.marrayPoints[0], KWGeoPoint2D(10.0f, -20.0f));
    EXPECT_EQ(a.muwNearVolume, 255);  // 150 percent counts as 100
    // 50 percent of 255 is 127.5, and the fraction is dropped.
    EXPECT_EQ(a.muwFarVolume, 127);
    EXPECT_EQ(a.muwNoiseVolume, 90);
    EXPECT_EQ(a.mulAltitude, 3u);
    EXPECT_EQ(a.muwDelaySteps, 1);

    // A global record: no positional part; the altitude follows at once.
    RZSoundSource& b = *manager.GetSoundSource(1);
    EXPECT_FALSE(b.mbActive);
    EXPECT_TRUE(b.mbGlobal);
    EXPECT_EQ(b.marrayPoints.Size(), 0);
    EXPECT_EQ(b.muwMinimumDelay, 10);
    EXPECT_EQ(b.muwMaximumDelay, 20);
    EXPECT_EQ(b.muwDelaySteps, 1);  // steps read + 1
    EXPECT_EQ(b.mulAltitude, 0u);

    // 65535 steps stay 65535 instead of wrapping to 0; an altitude outside
    // the table is kept (it plays silent).
    EXPECT_EQ(manager.GetSoundSource(2)->muwDelaySteps, 65535);
    EXPECT_EQ(manager.GetSoundSource(2)->mulAltitude, 200u);

    RZSoundSource& d = *manager.GetSoundSource(3);
    ASSERT_EQ(d.marrayPoints.Size(), 3);
    // The outermost signed 16-bit coordinates keep their signs and arrive exactly as floats.
    EXPECT_EQ(d.marrayPoints[0], KWGeoPoint2D(-32768.0f, 32767.0f));
    EXPECT_EQ(d.marrayPoints[2], KWGeoPoint2D(7.0f, 8.0f));
    EXPECT_EQ(d.muwNearVolume, 255);
    // 101 percent would come to 257; it is held at 255, just as the 150 percent of the first
    // record is.
    EXPECT_EQ(d.muwFarVolume, 255);
    // A kind outside the table is kept too.
    EXPECT_EQ(manager.GetSoundSource(4)->mulKind, 9u);
}

TEST_F(SoundSourceTest, DamagedChunksEndInTheChunkReadersReport)
{
    struct Case
    {
        const char* pszExpression;
        const char* pszMessage;
    };
    // Each expression builds a chunk and then breaks one thing in it. In the lambda, the four
    // bytes after the tag are replaced by a size one too small: the chunk is 42 bytes long, its
    // first 8 are not counted, so 34 is right and 42 - 9 = 33 is written. The slices cut bytes off
    // the end while the record count stays 1.
    const Case cases[] = {
        // Counts beyond the chunk's bytes are refused before anything is allocated.
        {"s.sound_chunk([s.sound_source(1, glob=1)], count=60000)", "Sound chunk counts 60000 records"},
        {"s.sound_chunk([s.sound_source(1, points=[(1, 2)], point_count=40000)])",
         "Sound chunk's point list counts 40000 records"},
        {"s.sound_chunk([s.sound_source(1, glob=1)], version=2)", "Error in chunk SND  : Version 2 does not match 1"},
        {"s.sound_chunk([s.sound_source(1, glob=1)], tag=b'SNDX')", "Expected chunk SND  but found SNDX"},
        {"s.sound_chunk([s.sound_source(1, glob=1)])[:-3]", "Sound chunk counts 1 records"},
        // A record longer than its chunk says.
        {"(lambda c: c[:4] + s.struct.pack('<I', len(c) - 9) + c[8:])(s.sound_chunk([s.sound_source(1, "
         "points=[(1, 2)])]))",
         "Error in chunk SND  : Read size 34 does not match expected size 33"},
        {"s.sound_chunk([s.sound_source(1, glob=1)])[:10]", "Sound chunk counts 1 records, more than the 0 bytes"},
    };
    // The index in the file name ties a file to its case: bad0.bin holds the first expression, and
    // the second loop relies on the same order.
    std::vector<std::pair<std::string, std::string>> files;
    for (size_t i = 0; i < std::size(cases); ++i)
        files.emplace_back("bad" + std::to_string(i) + ".bin", cases[i].pszExpression);
    ASSERT_TRUE(sound_test::WriteFixtures(files));
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        const std::string& strFile = files[i].first;
        // The statement runs in a child process, so the fatal exit does not end the test program.
        // Manager and file are created inside it, and a chunk that loaded without exiting would
        // fail the case. The message is matched as a pattern against the child's stderr.
        EXPECT_EXIT(
            {
                RZSoundSourceManager manager(nullptr);
                std::set<uint32_t> setIds;
                KWFile file(strFile, KWFile::kModeRead);
                manager.InitializeSoundSourcesFromProtoStream(file, setIds);
            },
            ::testing::ExitedWithCode(255), cases[i].pszMessage)
            << cases[i].pszExpression;
    }
}

// The order of calls matters: reading collects the ids, the cache builds its entries from them,
// and FinalizeSoundSources then looks up the entry of each source by id.
TEST_F(SoundSourceTest, LoopingSourcesMarkTheirEntriesAndMissingEntriesAreFatal)
{
    ASSERT_TRUE(WriteFixture("snd.bin", "s.sound_chunk([s.sound_source(5, kind=1, glob=1), "
                                        "s.sound_source(6, kind=0, glob=1), s.sound_source(1005, kind=3, glob=1)])"));
    RZSoundCache cache;
    RZSoundSourceManager manager(&cache);
    std::set<uint32_t> setIds;
    Read("snd.bin", manager, setIds);
    cache.InitializeSoundSourceCache(setIds);
    manager.FinalizeSoundSources();
    // Kind 1 sets the loop flag on the shared cache entry, not on the source; kind 0 leaves it
    // clear.
    EXPECT_TRUE(cache.GetSourceCacheEntryForID(5)->mbLoop);
    EXPECT_FALSE(cache.GetSourceCacheEntryForID(6)->mbLoop);
    // The id is padded to three digits, so 5 becomes 005, while a longer id such as 1005 is
    // written in full.
    EXPECT_EQ(cache.GetSourceCacheEntryForID(5)->mstrFileName, "snd_005.Ogg");
    EXPECT_EQ(cache.GetSourceCacheEntryForID(1005)->mstrFileName, "snd_1005.Ogg");

    // Here the ids are read but never handed to the cache, so the lookup for the first record, id
    // 5, finds nothing and ends the process.
    EXPECT_EXIT(
        {
            RZSoundCache empty;
            RZSoundSourceManager other(&empty);
            std::set<uint32_t> setOther;
            KWFile file("snd.bin", KWFile::kModeRead);
            other.InitializeSoundSourcesFromProtoStream(file, setOther);
            other.FinalizeSoundSources();
        },
        ::testing::ExitedWithCode(255), "Unable to find cache entry for id 5 !");
}

TEST(SoundSourceTable, DeletedSlotsKeepTheOtherIndexes)
{
    RZSoundSourceManager manager(nullptr);
    RZSoundSource* apSources[6];
    // A reference to the array element, so that the new pointer is stored in apSources for the
    // checks below.
    for (RZSoundSource*& pSource : apSources)
    {
        pSource = new RZSoundSource();
        // Set beforehand so that the check after the call shows AddSoundSource itself clearing the
        // flag.
        pSource->mbActive = true;
        ASSERT_TRUE(manager.AddSoundSource(pSource));
        EXPECT_FALSE(pSource->mbActive);  // a source starts unflagged
    }
    // Deleting empties slot 3 but does not close the gap. Indexes 4 and 5 must stay as they are,
    // because an index serves as the source's id.
    EXPECT_TRUE(manager.DeleteSoundSource(apSources[3]));
    EXPECT_EQ(manager.GetSoundSource(3), nullptr);
    EXPECT_EQ(manager.GetSoundSource(4), apSources[4]);
    EXPECT_EQ(manager.GetIDForSoundSource(apSources[5]), 5);
    // Slot 3 holds null at this point, yet a search for null must answer 0xFFFF and not 3.
    EXPECT_EQ(manager.GetIDForSoundSource(nullptr), 0xFFFF);
    EXPECT_TRUE(manager.DeleteSoundSource(nullptr));

    // This source lives on the stack and was never added, so the manager has to refuse it without
    // destroying it.
    RZSoundSource stranger;
    EXPECT_FALSE(manager.DeleteSoundSource(&stranger));
    EXPECT_EQ(manager.GetIDForSoundSource(&stranger), 0xFFFF);

    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(manager.AddSoundSource(apSources[0]));
    // Six slots have the indexes 0 to 5, so 6 is the first one out of range. It gives null and a
    // message, unlike the emptied slot 3, which is a valid index.
    EXPECT_EQ(manager.GetSoundSource(6), nullptr);
    const std::string strErr = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(strErr.find("Sound source already managed"), std::string::npos);
    EXPECT_NE(strErr.find("Invalid sound source index !"), std::string::npos);
    // The emptied slot still counts, and the refused duplicate has added none.
    EXPECT_EQ(manager.GetSources().Size(), 6);
    EXPECT_FALSE(manager.AddSoundSource(nullptr));

    manager.Clear();
    EXPECT_EQ(manager.GetSources().Size(), 0);
}

TEST(SoundSourceTable, ScriptHandlesOfDeletedSourcesResolveToNothing)
{
    constexpr uint32_t kKind = 77;
    RZSoundSourceManager manager(nullptr);
    RZSoundSource* apSources[3];
    uint32_t aulHandles[3];
    for (int i = 0; i < 3; ++i)
    {
        apSources[i] = new RZSoundSource();
        manager.AddSoundSource(apSources[i]);
        // The registry is given the source's address here, but the test never unregisters it; the
        // handle has to go dead when the source is destroyed.
        aulHandles[i] = VMCore::mHandleRegistry.Register(apSources[i], kKind);
    }
    manager.DeleteSoundSource(apSources[1]);
    EXPECT_EQ(VMCore::mHandleRegistry.Resolve(aulHandles[1], kKind), nullptr);
    EXPECT_EQ(VMCore::mHandleRegistry.Resolve(aulHandles[0], kKind), apSources[0]);
    // Clear must end the handles of the sources still in the table, as deleting a single one does.
    manager.Clear();
    EXPECT_EQ(VMCore::mHandleRegistry.Resolve(aulHandles[0], kKind), nullptr);

    RZSoundSource* pLast = nullptr;
    uint32_t ulLast = 0;
    {
        // The inner block ends the manager's life without a call to Clear, so its destructor alone
        // has to destroy the source. Afterwards pLast dangles, and only the handle may be used.
        RZSoundSourceManager owner(nullptr);
        pLast = new RZSoundSource();
        owner.AddSoundSource(pLast);
        ulLast = VMCore::mHandleRegistry.Register(pLast, kKind);
    }
    EXPECT_EQ(VMCore::mHandleRegistry.Resolve(ulLast, kKind), nullptr);
    // Through its base as a sound source, a derived source is destroyed whole.
    struct Clock : RZSoundSource
    {
        bool IsClockSoundSource() override { return true; }
    };
    RZSoundSource* pClock = new Clock();
    EXPECT_TRUE(pClock->IsClockSoundSource());
    // This needs a virtual destructor in RZSoundSource; without one, deleting a derived object
    // through the base pointer is undefined.
    delete pClock;
}

// 65535 slots use the indexes 0 to 65534. That leaves 0xFFFF free as the answer for a source that
// is not in the table.
TEST_F(SoundSourceTest, SlotsStopAtSixtyFiveThousandFiveHundredThirtyFive)
{
    // The largest chunk fills the table; saves count its slots in 16 bits.
    ASSERT_TRUE(WriteFixture("full.bin", "s.sound_chunk([s.sound_source(i, glob=1) for i in range(65535)])"));
    RZSoundSourceManager manager(nullptr);
    std::set<uint32_t> setIds;
    Read("full.bin", manager, setIds);
    ASSERT_EQ(manager.GetSources().GetSize(), RZSoundSourceManager::kMaximumSlots);
    // On the stack, because the full table must refuse it; a source that was accepted would belong
    // to the manager.
    RZSoundSource extra;
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(manager.AddSoundSource(&extra));
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("Too many sound sources"), std::string::npos);
    EXPECT_EQ(manager.GetSources().GetSize(), 65535u);
    EXPECT_EQ(manager.GetIDForSoundSource(manager.GetSources().Get(65534)), 65534);
    EXPECT_EQ(manager.GetSoundSource(65534)->mulSampleId, 65534u);
}

TEST_F(SoundSourceTest, IntermittentPausesLieBetweenTheDelays)
{
    ASSERT_TRUE(WriteFixture("snd.bin", "s.sound_chunk([s.sound_source(1, kind=2, delays=(10, 20, 0), glob=1),"
                                        "s.sound_source(1, kind=2, delays=(10, 20, 6), glob=1),"
                                        "s.sound_source(1, kind=2, delays=(30, 5, 65535), glob=1)])"));
    RZSoundSourceManager manager(nullptr);
    std::set<uint32_t> setIds;
    Read("snd.bin", manager, setIds);
    // Fractions from 0 to just below 1; the source answers 1.0 too, which
    // would be one past the range.
    RandomScript::Set({0.0f, 0.5f, 0.99999994f, 1.0f, 0.25f});
    // Each draw takes the next scripted fraction. With delays 10 and 20 the pause is 10 + fraction
    // * 10, cut to a whole number: 0.25 gives 12.5 and so 12. The maximum 20 is never reached, and
    // 1.0 is held at 19.
    const uint16_t auwExpected[] = {10, 15, 19, 19, 12};
    for (uint16_t uwExpected : auwExpected)
        EXPECT_EQ(manager.GetSoundSource(0)->DrawDelay(), uwExpected);
    // The second record differs only in its steps, 6 read as 7, and the same fractions still give
    // the same pauses.
    RandomScript::Set({0.0f, 0.5f, 0.99999994f});
    for (uint16_t uwExpected : {10, 15, 19})
        EXPECT_EQ(manager.GetSoundSource(1)->DrawDelay(), uwExpected);
    // A maximum below the minimum counts down from the minimum.
    RandomScript::Set({0.0f, 0.5f});
    EXPECT_EQ(manager.GetSoundSource(2)->DrawDelay(), 30);
    // From 30 down to 5 the span is -25, so 0.5 gives 30 - 12.5 = 17.5. The cut comes after the
    // sum; cutting the 12.5 first would give 18.
    EXPECT_EQ(manager.GetSoundSource(2)->DrawDelay(), 17);
    // From here the default generator supplies the fractions. Their values are not known, so only
    // the bounds 10 and 19 can be checked.
    gpSoundRandom = &RZSoundDefaultRandom;
    for (int i = 0; i < 200; ++i)
    {
        const uint16_t uw = manager.GetSoundSource(0)->DrawDelay();
        EXPECT_GE(uw, 10);
        EXPECT_LE(uw, 19);
    }
}

TEST(SoundSourceNoise, CoveringFallsWithTheGroundDistance)
{
    RZSoundSource source;
    source.muwNoiseVolume = 300;
    source.marrayPoints.InsertLast(KWGeoPoint2D(100.0f, 100.0f));
    // Height counts against y: 150 - 50 gives ground y 100, which is the point itself, so the
    // distance is 0 and the full 300 remains.
    KWGeoPoint3D at(100.0f, 150.0f, 50.0f);  // straight above the point
    EXPECT_EQ(source.GetNoiseCoveringVolumeFor(at), 0);  // inactive
    source.mbActive = true;
    EXPECT_EQ(source.GetNoiseCoveringVolumeFor(at), 300);
    KWGeoPoint3D below(100.0f, 200.0f, 0.0f);  // 100 scaled by 1.7434468
    // Distances along y are stretched: 100 * 1.7434468 is 174.3, which takes 174 off the volume
    // and leaves 126.
    EXPECT_EQ(source.GetNoiseCoveringVolumeFor(below), 300 - 174);
    // 4900 away, the difference would be negative; it has to end at 0 and not wrap round in the
    // unsigned 16-bit result.
    KWGeoPoint3D far(5000.0f, 100.0f, 0.0f);
    EXPECT_EQ(source.GetNoiseCoveringVolumeFor(far), 0);
    // This distance is far beyond 16 bits, so narrowing it before the comparison could make the
    // source audible again.
    KWGeoPoint3D veryFar(1.0e9f, 100.0f, 0.0f);
    EXPECT_EQ(source.GetNoiseCoveringVolumeFor(veryFar), 0);

    // A polyline: the foot on the segment is nearer than either end.
    source.marrayPoints.InsertLast(KWGeoPoint2D(100.0f, 100.0f));
    // The list now holds (100, 100) twice and then (300, 100). The first segment has no length and
    // must not upset the search for the nearest foot.
    source.marrayPoints.InsertLast(KWGeoPoint2D(300.0f, 100.0f));
    // The foot is (200, 100), 10 away along y, or 17.4 when stretched, which leaves 282 or 283
    // depending on rounding. Measured to either end, the distance would be over 100 and the volume
    // below 200.
    KWGeoPoint3D beside(200.0f, 110.0f, 0.0f);
    const uint16_t uw = source.GetNoiseCoveringVolumeFor(beside);
    EXPECT_GE(uw, 300 - 18);
    EXPECT_LE(uw, 300 - 17);
    // This variant takes a finished distance and does not stretch it: 300 - 100 is 200.
    EXPECT_EQ(source.GetNoiseCoveringVolumeForDistance(100), 200);
    EXPECT_EQ(source.GetNoiseCoveringVolumeForDistance(301), 0);
    // A global source ignores distance, so 1000 and the far position both get the full volume.
    source.mbGlobal = true;
    EXPECT_EQ(source.GetNoiseCoveringVolumeForDistance(1000), 300);
    EXPECT_EQ(source.GetNoiseCoveringVolumeFor(far), 300);
    // Active and global, yet silent: having no points outweighs the global flag when a position is
    // asked about.
    RZSoundSource none;
    none.mbActive = true;
    none.mbGlobal = true;
    none.muwNoiseVolume = 50;
    EXPECT_EQ(none.GetNoiseCoveringVolumeFor(at), 0);  // no points
}
}  // namespace
