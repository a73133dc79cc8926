// The sample caches on the real mixer: entries loaded from ffmpeg's tones,
// the banks and speech tables from the Python writers, lookups, time to
// live and expiry.
#include <gtest/gtest.h>

#include <SDL_mixer.h>

#include <functional>
#include <set>
#include <string>

#include "CResDescManagers.h"
#include "KWFile.h"
#include "KWResourceManager.h"
#include "RZSoundCache.h"
#include "RZSoundGeometry.h"
#include "RZSoundLocalizedResources.h"
#include "SoundTestSupport.h"

namespace
{
using sound_test::MakeTone;
using sound_test::MixerTest;
using sound_test::RandomScript;
using sound_test::SoundFolderTest;
using sound_test::WriteFixture;

// An effect bank of one group of each kind, as the game's bank holds them.
const char* const kFXBank =
    "s.bank(["
    "{'kind': 1, 'id': 10, 'weight': 1, 'variants': [b'rnd_a', b'rnd_b', b'rnd_c']},"
    "{'kind': 0, 'id': 20, 'weight': 7, 'variants': [b'wood0', b'wood1', b'wood2']},"
    "{'kind': 2, 'id': 30, 'name': b'single'},"
    "{'kind': 5, 'id': 40},"
    "{'kind': 2, 'id': 65535, 'name': b'x.wav'},"
    "{'kind': 0, 'id': 50, 'variants': []}])";

// Base for tests that need an effect bank on disk. The bank's names become entries in bank order:
// 0 to 2 for the rnd names, 3 to 5 for the wood names, 6 for single and 7 for x.wav, and the tests
// below rely on these indices. The bank only names samples, so a test makes the tones it wants to
// load.
class SoundCacheTest : public MixerTest
{
protected:
    void SetUp() override
    {
        MixerTest::SetUp();
        ASSERT_TRUE(WriteFixture("Data/Sounds/vintrane.fxg", kFXBank));
    }
    // Returns what the action printed to stderr. gtest allows one stderr capture at a time, so
    // calls must not be nested.
    static std::string Err(const std::function<void()>& action)
    {
        ::testing::internal::CaptureStderr();
        action();
        return ::testing::internal::GetCapturedStderr();
    }
};

// Loading replaces the extension by .Ogg, keeps the case of the rest as asked for, and still finds
// the file under another case. Length is size * 1000 / 44100, rounded down, so it counts four
// units per millisecond: 8,810 frames are 35,240 bytes and give 799, while 8,820 frames give
// exactly 800.
TEST_F(SoundCacheTest, EntriesLoadTheirOggFilesInAnyCaseAndMeasureTheirLength)
{
    // 0.1 s, 8,810 and 8,820 frames of stereo at the mixer's rate, and 1 s
    // of mono at half the rate, which the mixer converts.
    ASSERT_TRUE(MakeTone("Data/Sounds/Tone400.OGG", "4410f", 44100, 2, 440));
    std::system("mkdir -p Data/Sounds/FX");
    ASSERT_TRUE(MakeTone("Data/Sounds/FX/tone799.ogg", "8810f", 44100, 2, 440));
    ASSERT_TRUE(MakeTone("Data/Sounds/tone800.Ogg", "8820f", 44100, 2, 440));
    // Converted, this is 44,100 stereo frames or 176,400 bytes, so it measures 4000, not the 1000
    // its stored 44,100 bytes would give.
    ASSERT_TRUE(MakeTone("Data/Sounds/mono.Ogg", "1", 22050, 1, 440));
    struct Case
    {
        const char* pszName;
        const char* pszLoaded;
        // In quarter milliseconds.
        uint32_t ulLength;
        uint32_t ulFrames;
    };
    const Case cases[] = {
        {"tone400.wav", "tone400.Ogg", 400, 4410},
        {"fx/TONE799.WAV", "fx/TONE799.Ogg", 799, 8810},
        {"tone800.Ogg", "tone800.Ogg", 800, 8820},
        {"MONO.ogg", "MONO.Ogg", 4000, 44100},
    };
    for (const Case& c : cases)
    {
        RZSoundCacheEntry entry(c.pszName);
        ASSERT_TRUE(entry.LoadSample(false, 123)) << c.pszName;
        EXPECT_EQ(entry.mstrFileName, c.pszLoaded);
        EXPECT_EQ(entry.mulLength, c.ulLength) << c.pszName;
        EXPECT_EQ(entry.mulSize, c.ulFrames * 4u) << c.pszName;
        EXPECT_EQ(entry.muwTimeToLive, 123);
        // Size and length stay as first measured.
        entry.UnloadSample();
        EXPECT_FALSE(entry.IsLoaded());
        EXPECT_EQ(entry.muwTimeToLive, 0);
        EXPECT_EQ(entry.mulLength, c.ulLength);
    }
}

TEST_F(SoundCacheTest, LengthValuesOfLongSamplesAreComputedIn64Bits)
{
    RZSoundCacheEntry entry("long.Ogg");
    // A 30 s stereo chunk: size * 1000 passes 2^32.
    Mix_Chunk chunk{};
    // 5,292,000 bytes times 1000 is above 4,294,967,296; cut to 32 bits, the length would come out
    // as 22,608.
    chunk.alen = 30u * 44100u * 4u;
    entry.mpChunk = &chunk;
    EXPECT_TRUE(entry.UpdateSampleSize());
    EXPECT_EQ(entry.mulLength, 120000u);
    // The chunk is a local declared after the entry, so it is destroyed first. The entry must let
    // go of it before its own destructor runs.
    entry.mpChunk = nullptr;
}

// Three ways to fail: no such file, a name too short to take the new extension, and a file that is
// found but holds no Ogg stream. A failure is not remembered, so two calls give two messages.
TEST_F(SoundCacheTest, FailedLoadsAreReportedEachTimeAndStaySilent)
{
    ASSERT_TRUE(WriteFixture("Data/Sounds/broken.Ogg", "b'OggS not really'"));
    for (const char* pszName : {"missing.wav", "ab", "broken.wav"})
    {
        RZSoundCacheEntry entry(pszName);
        const std::string strErr = Err([&] {
            EXPECT_FALSE(entry.LoadSample(true, 400));
            EXPECT_FALSE(entry.LoadSample(true, 400));
        });
        EXPECT_EQ(tw_test::Count(strErr, "Unable to load sample: "), 2u) << pszName;
        EXPECT_FALSE(entry.IsLoaded());
        EXPECT_EQ(entry.muwTimeToLive, 0);
        EXPECT_EQ(entry.mulLength, 0u);
    }
    // A name shorter than three characters stays as it is.
    RZSoundCacheEntry shortName("ab");
    Err([&] { shortName.LoadSample(true, 400); });
    EXPECT_EQ(shortName.mstrFileName, "ab");
    // Through a lookup: the entry comes back without a chunk.
    RZSoundCache cache;
    cache.InitializeFXCache();
    RZSoundCacheEntry* pEntry = nullptr;
    Err([&] { pEntry = cache.GetFXSample(true, 30, 0); });
    ASSERT_NE(pEntry, nullptr);
    EXPECT_FALSE(pEntry->IsLoaded());
    RZsampleCacheStats stats[4];
    cache.GetCacheStats(stats);
    // Loads are counted when they succeed.
    EXPECT_EQ(stats[0].mulLoads, 0u);
}

// The group's kind decides the pick: a random group draws a slot, a material group takes the third
// argument as an index, and a single group ignores it. Null means nothing to play, be it a silent
// draw, a missing variant or an unknown id.
TEST_F(SoundCacheTest, EffectBankGroupsGiveTheirVariants)
{
    for (const char* pszName : {"rnd_a", "rnd_b", "rnd_c", "wood0", "wood1", "wood2", "single", "x"})
        ASSERT_TRUE(MakeTone(std::string("Data/Sounds/") + pszName + ".ogg", "4410f", 44100, 2, 440));
    RZSoundCache cache;
    cache.InitializeFXCache();
    EXPECT_TRUE(cache.IsMaterialFX(20));
    EXPECT_TRUE(cache.IsMaterialFX(50));
    EXPECT_FALSE(cache.IsMaterialFX(10));
    EXPECT_FALSE(cache.IsMaterialFX(40));  // another kind makes nothing
    EXPECT_EQ(cache.mmapFXGroups.count(40), 0u);
    // Five-character names gain ".Ogg"; a name with its dot keeps it.
    EXPECT_EQ(cache.mFXSamples.Get(0)->mstrFileName, "rnd_a.Ogg");
    EXPECT_EQ(cache.mFXSamples.Get(7)->mstrFileName, "x.wav");
    EXPECT_EQ(cache.mmapFXGroups[10]->muwSilenceWeight, 1);
    EXPECT_EQ(cache.mmapFXGroups[20]->muwSilenceWeight, 0);  // kept for random groups only

    // Three variants and one silent slot: a quarter of the draws is silence.
    RandomScript::Set({0.0f, 0.3f, 0.6f, 0.8f, 0.99999994f, 1.0f});
    // The draw is scaled by the four slots: 0.3 gives 1.2 and takes variant 1, 0.6 gives 2.4 and
    // takes variant 2, 0.8 gives 3.2 and falls in the silent slot. A draw of exactly 1.0 scales to
    // 4, past the last slot, and must be silent too.
    EXPECT_EQ(cache.GetFXSample(true, 10, 0), cache.mFXSamples.Get(0));
    EXPECT_EQ(cache.GetFXSample(true, 10, 0), cache.mFXSamples.Get(1));
    EXPECT_EQ(cache.GetFXSample(true, 10, 0), cache.mFXSamples.Get(2));
    EXPECT_EQ(cache.GetFXSample(true, 10, 0), nullptr);
    EXPECT_EQ(cache.GetFXSample(true, 10, 0), nullptr);
    EXPECT_EQ(cache.GetFXSample(true, 10, 0), nullptr);

    // Materials by the low byte; above 9 warns; without a variant, nothing.
    EXPECT_EQ(cache.GetFXSample(true, 20, 1), cache.mFXSamples.Get(4));
    // The low byte is 2 and the wood names start at entry 3, so this is entry 5.
    EXPECT_EQ(cache.GetFXSample(true, 20, 0x7702), cache.mFXSamples.Get(5));
    // Material 5 is within the accepted 0 to 9, but the group has three variants.
    EXPECT_EQ(cache.GetFXSample(true, 20, 5), nullptr);
    EXPECT_EQ(cache.GetFXSample(true, 50, 0), nullptr);
    std::string strErr = Err([&] {
        EXPECT_EQ(cache.GetFXSample(true, 20, 10), nullptr);
        EXPECT_EQ(cache.GetFXSample(true, 20, 0xFF), nullptr);
    });
    EXPECT_EQ(tw_test::Count(strErr, "Warning: Incorrect material type supplied (SFX id 20)"), 2u);
    EXPECT_EQ(cache.GetFXSample(true, 30, 9), cache.mFXSamples.Get(6));
    EXPECT_EQ(cache.GetFXSample(true, 31, 0), nullptr);
    RZSoundCacheEntry* pWav = cache.GetFXSample(true, 65535, 0);
    ASSERT_NE(pWav, nullptr);
    EXPECT_TRUE(pWav->IsLoaded());
    EXPECT_EQ(pWav->mstrFileName, "x.Ogg");
    // An entry index of all ones is no sound, never read past the array.
    cache.mmapFXGroups[30]->marrayVariants[0] = 0xFFFFFFFFu;
    EXPECT_EQ(cache.GetFXSample(true, 30, 0), nullptr);
    // With eight effect entries, 1000 is out of range without being the no-sound mark.
    cache.mmapFXGroups[30]->marrayVariants[0] = 1000;
    EXPECT_EQ(cache.GetFXSample(true, 30, 0), nullptr);
}

// Follows one entry through load, reuse, unload and reload. The load leaves its time to live at
// 400 and a lookup with true adds 200; asking with false for a length already known adds nothing
// and is not counted as a hit.
TEST_F(SoundCacheTest, TimeToLiveCountsLoadsAndReusesAndSaturates)
{
    ASSERT_TRUE(MakeTone("Data/Sounds/single.ogg", "4410f", 44100, 2, 440));
    RZSoundCache cache;
    cache.InitializeFXCache();
    // Only the length wanted: the sample is loaded to learn it.
    RZSoundCacheEntry* pEntry = cache.GetFXSample(false, 30, 0);
    ASSERT_NE(pEntry, nullptr);
    EXPECT_TRUE(pEntry->IsLoaded());
    EXPECT_EQ(pEntry->mulLength, 400u);
    EXPECT_EQ(pEntry->muwTimeToLive, 400);
    EXPECT_EQ(cache.GetFXSample(false, 30, 0)->muwTimeToLive, 400);  // known: nothing changes
    EXPECT_EQ(cache.GetFXSample(true, 30, 0)->muwTimeToLive, 600);
    RZsampleCacheStats stats[4];
    cache.GetCacheStats(stats);
    EXPECT_EQ(stats[0].mulLoads, 1u);
    EXPECT_EQ(stats[0].mulHits, 1u);
    EXPECT_EQ(stats[0].mulBytes, 17640u);
    EXPECT_EQ(stats[3].mulBytes, 17640u);
    // Unloaded, the known length is answered without a load.
    cache.InvalidateCache();
    // Invalidating drops the chunk but keeps the entry, so the pointer stays usable and the
    // measured length survives.
    EXPECT_FALSE(pEntry->IsLoaded());
    EXPECT_EQ(cache.GetFXSample(false, 30, 0), pEntry);
    EXPECT_FALSE(pEntry->IsLoaded());
    cache.GetCacheStats(stats);
    EXPECT_EQ(stats[0].mulBytes, 0u);

    // The first turn reloads and the other 399 add 200 each, 79,800 in all, more than 16 bits can
    // hold.
    for (int i = 0; i < 400; ++i)
        cache.GetFXSample(true, 30, 0);
    EXPECT_EQ(pEntry->muwTimeToLive, 65535);  // not wrapped to 0, "not loaded"
    EXPECT_TRUE(pEntry->IsLoaded());
    // A release without a matching use must stop at zero; wrapped to 65535, the count would keep
    // the entry from ever expiring.
    pEntry->ReleaseUse();
    EXPECT_EQ(pEntry->muwUseCount, 0);
    pEntry->AddUse();
    pEntry->AddUse();
    pEntry->ReleaseUse();
    EXPECT_EQ(pEntry->muwUseCount, 1);
}

// Adding a key that is already present leaves its entry alone. Combat samples have their own map
// and counters but age at the effects' pace, so the 80th update unloads them.
TEST_F(SoundCacheTest, KeyedEntriesKeepTheirFirstNameAndCombatEffectsExpireLikeEffects)
{
    ASSERT_TRUE(MakeTone("Data/Sounds/strike.ogg", "4410f", 44100, 2, 440));
    RZSoundCache cache;
    cache.AddSoundEntry(3, "strike.wav", cache.mmapCombatSamples);
    cache.AddSoundEntry(3, "other.wav", cache.mmapCombatSamples);
    EXPECT_EQ(cache.mmapCombatSamples[3]->mstrFileName, "strike.wav");
    EXPECT_EQ(cache.GetCombatFXSample(true, 4), nullptr);
    RZSoundCacheEntry* pEntry = cache.GetCombatFXSample(true, 3);
    ASSERT_NE(pEntry, nullptr);
    EXPECT_TRUE(pEntry->IsLoaded());
    EXPECT_EQ(cache.mCombatStats.mulLoads, 1u);
    for (int i = 0; i < 79; ++i)
        cache.UpdateCacheState();
    EXPECT_TRUE(pEntry->IsLoaded());
    cache.UpdateCacheState();
    EXPECT_FALSE(pEntry->IsLoaded());
    EXPECT_EQ(cache.mCombatStats.mulBytes, 0u);
    // A range from its two limits, far first.
    const RZSoundRange range(RZsoundLimit{800.0f, 0.0f}, RZsoundLimit{240.0f, 1.0f});
    EXPECT_EQ(range.mFar.mfDistance, 800.0f);
    EXPECT_EQ(range.mNear.mfVolume, 1.0f);
}

// Samples of three tables age side by side: the menu sample lasts 40 updates, the effect 80 and
// the sound source 200. A further lookup would reload a sample or lengthen its life, so the checks
// between the turns use the pointers from the first lookups.
TEST_F(SoundCacheTest, UnusedSamplesExpireByTheirTablesSteps)
{
    ASSERT_TRUE(MakeTone("Data/Sounds/single.ogg", "4410f", 44100, 2, 440));
    ASSERT_TRUE(MakeTone("Data/Sounds/snd_004.Ogg", "4410f", 44100, 2, 440));
    ASSERT_TRUE(MakeTone("Data/Sounds/Menu/click.Ogg", "4410f", 44100, 2, 440));
    // Both states name the same file but get entries of their own, so one can expire while the
    // other is held.
    ASSERT_TRUE(WriteFixture("Data/Sounds/Menu/menu.fxg",
                             "s.bank([{'kind': 0, 'id': 2, 'variants': [b'click', b'click']}])"));
    RZSoundCache cache;
    cache.InitializeFXCache();
    cache.InitializeMenuCache();
    // Id 4 stands for the file snd_004.Ogg. Ids outside the set get no entry, as the lookup of 5
    // below shows.
    std::set<uint32_t> setIds{4};
    cache.InitializeSoundSourceCache(setIds);
    RZSoundCacheEntry* pEffect = cache.GetFXSample(true, 30, 0);
    RZSoundCacheEntry* pSource = cache.GetSourceSample(true, 4, true);
    // A menu key holds the group id in the high 16 bits and the state in the low ones.
    RZSoundCacheEntry* pMenu = cache.GetMenuSample(2 << 16);
    ASSERT_TRUE(pEffect->IsLoaded() && pSource->IsLoaded() && pMenu->IsLoaded());
    EXPECT_TRUE(pSource->mbLoop);
    // An entry in use never expires.
    RZSoundCacheEntry* pKept = cache.GetMenuSample((2 << 16) | 1);
    pKept->AddUse();
    int iTurn = 0;
    // The counter is captured by reference and never restarts, so the arguments are totals:
    // runTo(40) after runTo(39) makes one update.
    auto runTo = [&](int iUntil) {
        for (; iTurn < iUntil; ++iTurn)
            cache.UpdateCacheState();
    };
    runTo(39);
    EXPECT_TRUE(pMenu->IsLoaded());
    runTo(40);
    EXPECT_FALSE(pMenu->IsLoaded());
    runTo(79);
    EXPECT_TRUE(pEffect->IsLoaded());
    runTo(80);
    EXPECT_FALSE(pEffect->IsLoaded());
    runTo(199);
    EXPECT_TRUE(pSource->IsLoaded());
    runTo(200);
    EXPECT_FALSE(pSource->IsLoaded());
    runTo(1000);
    EXPECT_TRUE(pKept->IsLoaded());
    RZsampleCacheStats stats[4];
    cache.GetCacheStats(stats);
    EXPECT_EQ(stats[0].mulBytes, 0u);
    EXPECT_EQ(stats[1].mulBytes, 17640u);  // the menu sample still held
    // Menu and sound source samples share this record: two menu loads and one source load.
    EXPECT_EQ(stats[1].mulLoads, 3u);
    EXPECT_EQ(cache.mulMenuHits, 0u);
    cache.GetMenuSample((2 << 16) | 1);
    EXPECT_EQ(cache.mulMenuHits, 1u);
    EXPECT_EQ(cache.GetMenuSample(3 << 16), nullptr);
    EXPECT_EQ(cache.GetSourceSample(true, 5, false), nullptr);

    // Without all, the flush keeps the banks and drops the level's samples.
    cache.Flush(false);
    EXPECT_EQ(cache.mmapSourceSamples.size(), 0u);
    EXPECT_EQ(cache.mmapMenuSamples.size(), 2u);
    // The bank lists six groups, and the one of kind 5 was skipped.
    EXPECT_EQ(cache.mmapFXGroups.size(), 5u);
    cache.GetCacheStats(stats);
    EXPECT_EQ(stats[1].mulLoads, 0u);
    cache.Flush(true);
    EXPECT_EQ(cache.mmapMenuSamples.size(), 0u);
    EXPECT_EQ(cache.mFXSamples.GetCount(), 0u);
}

// Each variant up to the second becomes an entry: two for group 2, one for 11, two for 0x10020 and
// none for 42, five in all. The bank is written as MENU.FXG, in another case than in the test
// above, and must still be found.
TEST_F(SoundCacheTest, MenuRecordsRegisterTheirFirstTwoStates)
{
    ASSERT_TRUE(WriteFixture("Data/Sounds/Menu/MENU.FXG",
                             "s.bank([{'kind': 0, 'id': 2, 'variants': [b'on', b'offxx', b'third']},"
                             "{'kind': 0, 'id': 11, 'variants': [b'slide.wav']},"
                             "{'kind': 0, 'id': 0x10020, 'variants': [b'wrap', b'wrap2']},"
                             "{'kind': 0, 'id': 42, 'variants': []}])"));
    RZSoundCache cache;
    cache.InitializeMenuCache();
    ASSERT_EQ(cache.mmapMenuSamples.size(), 5u);
    // The length that decides on the extension is that of the bank's name without the folder: on
    // has two characters and stays bare, offxx has five and gains .Ogg.
    EXPECT_EQ(cache.mmapMenuSamples[2 << 16]->mstrFileName, "Menu/on");
    EXPECT_EQ(cache.mmapMenuSamples[(2 << 16) | 1]->mstrFileName, "Menu/offxx.Ogg");
    EXPECT_EQ(cache.mmapMenuSamples.count((2 << 16) | 2), 0u);
    EXPECT_EQ(cache.mmapMenuSamples[11 << 16]->mstrFileName, "Menu/slide.wav");
    EXPECT_EQ(cache.mmapMenuSamples.count((11 << 16) | 1), 0u);
    // The group id is shifted in 32 bits.
    EXPECT_EQ(cache.mmapMenuSamples[0x200000u]->mstrFileName, "Menu/wrap");
    EXPECT_EQ(cache.mmapMenuSamples.count(42u << 16), 0u);
}

// The expression descriptions of two actors, through the port.
class FakeResources : public RZSoundLocalizedResources
{
public:
    // Hands out a member, so the manager lives as long as this object.
    CExprDescManager* GetExprDescManager() override { return &mDescriptions; }
    CExprDescManager mDescriptions;
};

// Speech groups join two sources: the descriptions list sample numbers for each actor's
// expressions, and the wave table in the resource file turns the numbers into names. The key is
// the high half of the actor id with the expression's index below it, so actor 0x00120034 and
// expression 2 give 0x00120002.
TEST_F(SoundCacheTest, SpeechGroupsFollowTheExpressionDescriptions)
{
    // Without localized resources there is no speech.
    {
        RZSoundCache cache;
        cache.InitializeExclamationCache();
        EXPECT_TRUE(cache.mmapSpeechGroups.empty());
    }
    ASSERT_EQ(tw_test::RunPython("import sys, struct\nsys.path.insert(0, '" + std::string(tw_test::SupportDir()) +
                                 "')\nimport sres_writer as w\nrecords = [w.record({'type': 'WAVE', 'id': 70, "
                                 "'names': ['bark.wav', 'Growl.ogg', 'yelp.ogg']})]\nopen('speech.res', 'wb')."
                                 "write(b'SRES' + struct.pack('<II', 256, 1) + b''.join(records))\n"),
              0);
    // Growl is the one name of the table with a file, so the lookups that must load go to it.
    ASSERT_TRUE(MakeTone("Data/Sounds/Exclamations/growl.ogg", "4410f", 44100, 2, 440));
    KWResourceManager resources;
    ASSERT_TRUE(resources.AttachResourceFile("speech.res"));
    FakeResources localized;
    CExprDescManager::SExpression first;
    first.mulActorId = 0x00120034;
    first.mulSampleTableId = 70;
    // Two samples, then none, then one good sample and number 9, which the table of three names
    // lacks.
    first.mExpressions = {{0, 1}, {}, {2, 9}};
    CExprDescManager::SExpression second;
    second.mulActorId = 0x00130000;
    second.mulSampleTableId = 70;
    second.mExpressions = {{1}};
    localized.mDescriptions.ResizeActors(first.mulActorId) = first;
    localized.mDescriptions.ResizeActors(second.mulActorId) = second;
    ASSERT_EQ(localized.mDescriptions.GetActorCount(), 2u);
    RZSoundLocalizedResources::mpResources = &localized;

    RZSoundCache cache;
    Err([&] { cache.InitializeExclamationCache(); });
    // The pointer leads to a local, so it is cleared before that goes away. The lookups below work
    // without it.
    RZSoundLocalizedResources::mpResources = nullptr;
    // Three groups for the first actor, the empty expression included, and one for the second.
    ASSERT_EQ(cache.mmapSpeechGroups.size(), 4u);
    const uint32_t ulKey = 0x00120000u | 2;
    ASSERT_EQ(cache.mmapSpeechGroups.count(ulKey), 1u);
    EXPECT_EQ(cache.mmapSpeechGroups[0x00120000u]->mKind, RZSOUNDGROUP_RANDOM);
    EXPECT_EQ(cache.mmapSpeechGroups[0x00120001u]->marrayVariants.Size(), 0);
    EXPECT_EQ(cache.mSpeechSamples.Get(0)->mstrFileName, "Exclamations/bark.wav");
    // The sample the table lacks keeps its slot, as no sound.
    EXPECT_EQ(cache.mmapSpeechGroups[ulKey]->marrayVariants.Size(), 2);
    EXPECT_EQ(cache.mmapSpeechGroups[ulKey]->marrayVariants[1], 0xFFFFFFFFu);

    RZSoundCacheEntry* pGrowl = cache.GetExclamationSample(true, 0x00130000u, 0);
    ASSERT_NE(pGrowl, nullptr);
    EXPECT_TRUE(pGrowl->IsLoaded());
    EXPECT_EQ(pGrowl->mstrFileName, "Exclamations/Growl.Ogg");
    EXPECT_EQ(cache.GetExclamationSample(true, 0x00130000u, 0), pGrowl);
    RandomScript::Set({0.6f});
    // All ones as the variant asks for a draw, and 0.6 picks the second of the two.
    EXPECT_EQ(cache.GetExclamationSample(true, 0x00120000u, 0xFFFFFFFFu), cache.mSpeechSamples.Get(1));
    EXPECT_EQ(cache.GetExclamationSample(true, ulKey, 1), nullptr);
    EXPECT_EQ(cache.GetExclamationSample(true, 0x00140000u, 0), nullptr);
    const std::string strErr = Err([&] { EXPECT_EQ(cache.GetExclamationSample(true, ulKey, 2), nullptr); });
    EXPECT_NE(strErr.find("Trying to get a speech variant that doesn't exists !"), std::string::npos);
    RZsampleCacheStats stats[4];
    cache.GetCacheStats(stats);
    // Each actor has its own entry for Growl, so the file is loaded twice. The hit is the second
    // actor's repeated lookup.
    EXPECT_EQ(stats[2].mulLoads, 2u);
    EXPECT_EQ(stats[2].mulHits, 1u);

    // Speech groups must be random; a group key allocated twice is fatal.
    cache.mmapSpeechGroups[ulKey]->mKind = RZSOUNDGROUP_SINGLE;
    // EXPECT_EXIT runs its statement in a child process, so the exit does not end the test run.
    EXPECT_EXIT(cache.GetExclamationSample(true, ulKey, 0), ::testing::ExitedWithCode(255),
                "Speech groups MUST be random ones !");
    // The message gives the key in decimal: 0x00120002 is 1179650.
    EXPECT_EXIT(cache.AddSoundGroup(cache.mmapSpeechGroups, RZSOUNDGROUP_RANDOM, ulKey, 0),
                ::testing::ExitedWithCode(255), "FATAL: Sound group 1179650 already allocated.");
}

using SoundBankTest = SoundFolderTest;

struct DamagedBank
{
    // Python source that the fixture writer turns into the file's bytes.
    const char* pszExpression;
    // A pattern to be found in what the child process prints to stderr.
    const char* pszMessage;
};

// Writes the files of all cases in one batch, then reads each in a child process that must exit
// with 255 and print the case's message. Cache and file are made inside the death statement, so
// each case starts with an empty cache at the start of its file.
void ExpectFatal(bool bMenu, const std::vector<DamagedBank>& cases)
{
    std::vector<std::pair<std::string, std::string>> files;
    for (size_t i = 0; i < cases.size(); ++i)
        files.emplace_back("bank" + std::to_string(i) + ".fxg", cases[i].pszExpression);
    // A fatal assertion leaves only this helper; the calling test goes on, already marked as
    // failed.
    ASSERT_TRUE(sound_test::WriteFixtures(files));
    for (size_t i = 0; i < cases.size(); ++i)
        EXPECT_EXIT(
            {
                RZSoundCache cache;
                KWFile file(files[i].first, KWFile::kModeRead);
                bMenu ? cache.ReadMenuBank(file) : cache.ReadFXBank(file);
            },
            ::testing::ExitedWithCode(255), cases[i].pszMessage)
            << cases[i].pszExpression;
}

// This fixture writes no effect bank, unlike the one above, so both files are absent.
TEST_F(SoundBankTest, MissingBanksAreFatal)
{
    EXPECT_EXIT(RZSoundCache().InitializeFXCache(), ::testing::ExitedWithCode(255), "Unable to open FX bank");
    EXPECT_EXIT(RZSoundCache().InitializeMenuCache(), ::testing::ExitedWithCode(255),
                "Unable to open menu sound bank !");
}

// The cases break the magic, the 16-bit limits on items, ids and variants, the match between
// counts and file size, and the rule that an id is used once. The bad id is printed in
// hexadecimal, so 65536 shows as 10000.
TEST_F(SoundBankTest, DamagedEffectBanksAreFatal)
{
    ExpectFatal(false, {
        {"s.bank([], magic=b'FXBL')", "Invalid FX ID bank file"},
        {"b'FXB'", "Invalid FX ID bank file"},
        // The effect bank counts in 16 bits; a larger count would read on
        // past the end.
        {"s.bank([{'kind': 2, 'id': 1, 'name': b'a'}], items=65536)", "Invalid FX ID bank file"},
        {"s.bank([{'kind': 2, 'id': 65536, 'name': b'a'}])", "Found an invalid FX ID : 10000"},
        {"s.bank([{'kind': 1, 'id': 1, 'variants': [b'a'], 'count': 70000}])", "Invalid FX ID bank file"},
        {"s.bank([{'kind': 2, 'id': 1, 'name': b'abc'}])[:-1]", "Invalid FX ID bank file"},
        {"s.bank([{'kind': 2, 'id': 1, 'name': b'a'}], items=3)", "Invalid FX ID bank file"},
        {"s.bank([{'kind': 2, 'id': 1, 'name': b'a'}, {'kind': 2, 'id': 1, 'name': b'b'}])",
         "FATAL: Sound group 1 already allocated."},
    });
}

// The menu reader refuses a random group. A count of 9 with two variants present, or 0xFFFFFFFF
// items, must end in the error instead of a read past the end. A wrong magic gives the effect
// bank's message, the other cases the menu's own.
TEST_F(SoundBankTest, DamagedMenuBanksAreFatal)
{
    ExpectFatal(true, {
        {"s.bank([], magic=b'XXXX')", "Invalid FX ID bank file"},
        {"s.bank([{'kind': 1, 'id': 2, 'variants': [b'a', b'b']}])", "Invalid menu sound bank file !"},
        {"s.bank([{'kind': 0, 'id': 2, 'variants': [b'a', b'b']}], items=0xFFFFFFFF)",
         "Invalid menu sound bank file !"},
        {"s.bank([{'kind': 0, 'id': 2, 'variants': [b'a', b'b'], 'count': 9}])", "Invalid menu sound bank file !"},
        {"s.bank([{'kind': 0, 'id': 2, 'variants': [b'a', b'bcdef']}])[:-2]", "Invalid menu sound bank file !"},
    });
}

// A group and each of its variants count as one item, so a group here takes three, and 21,845 * 3
// is 65,535, the largest 16-bit count. Group i has entries 2 * i and 2 * i + 1, so entry 43,688 is
// the first name of group 21844.
TEST_F(SoundBankTest, LargestEffectBankReadsWhole)
{
    // 65535 items: 21845 random groups of two variants each.
    ASSERT_TRUE(WriteFixture("Data/Sounds/vintrane.fxg",
                             "s.bank([{'kind': 1, 'id': i, 'variants': [b'a%d' % i, b'bbbbbb']} "
                             "for i in range(21845)])"));
    RZSoundCache cache;
    cache.InitializeFXCache();
    EXPECT_EQ(cache.mmapFXGroups.size(), 21845u);
    EXPECT_EQ(cache.mFXSamples.GetCount(), 43690u);
    EXPECT_EQ(cache.mFXSamples.Get(43688)->mstrFileName, "a21844.Ogg");
}
}  // namespace
