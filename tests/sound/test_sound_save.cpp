// The sound sections of a save game against bytes of an independent writer
// (tests/support/sound_save_fixtures.py): written the same, read back, and
// refused with a report when damaged.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "KWFile.h"
#include "RZElementActor.h"
#include "RZGlobalOptions.h"
#include "RZLevelEngine.h"
#include "RZSound.h"
#include "RZSoundGeometry.h"
#include "RZSoundSource.h"
#include "SoundTestSupport.h"
#include "TwInertElement.h"
#include "TwTestSupport.h"

namespace
{
using sound_test::SoundFolderTest;

// Runs expressions of the writer (module f) and returns their bytes.
std::vector<std::string> Written(const std::vector<std::string>& expressions)
{
    // The script puts the support folder on Python's module path and imports the writer as f, the
    // name that every expression passed in must use.
    std::string strScript = "import sys\nsys.path.insert(0, '" + std::string(tw_test::SupportDir()) +
                            "')\nimport sound_save_fixtures as f\n";
    std::vector<std::string> paths;
    for (size_t i = 0; i < expressions.size(); ++i)
    {
        // The script reads its output paths from sys.argv, where entry 0 is not one of the given
        // arguments, so path i is argument i + 1: fixture_0.bin is sys.argv[1].
        paths.push_back("fixture_" + std::to_string(i) + ".bin");
        strScript += "open(sys.argv[" + std::to_string(i + 1) + "], 'wb').write(" + expressions[i] + ")\n";
    }
    std::vector<std::string> result;
    // A script that fails yields an empty vector rather than partial results. That is why callers
    // assert the size before they index into it.
    if (tw_test::RunPython(strScript, paths) != 0)
        return result;
    for (const std::string& strPath : paths)
        result.push_back(tw_test::ReadFile(strPath));
    return result;
}

// One section through the file in either direction.
template <typename Serialize>
bool Load(const std::string& strBytes, uint32_t ulVersion, Serialize serialize)
{
    // KWFile opens by path, so the bytes go through a real file in the working folder; each call
    // overwrites the one before.
    tw_test::WriteFile("load.sav", strBytes);
    KWFile file;
    if (file.Open("load.sav", KWFile::kModeRead) != 0)
        return false;
    // The version is handed over separately from the bytes, so a caller has to pass the one its
    // fixture was written for.
    file.SetVersion(ulVersion);
    return serialize(file);
}

// The counterpart of Load: runs serialize on a file opened for writing and returns what arrived on
// disk. The result of serialize goes out through pbResult, which may be null.
template <typename Serialize>
std::string Save(uint32_t ulVersion, Serialize serialize, bool* pbResult = nullptr)
{
    bool bResult = false;
    {
        // The inner block destroys the file before ReadFile opens the same path, so that nothing
        // still held by the writer is missing from the returned bytes.
        KWFile file;
        if (file.Open("save.sav", KWFile::kModeWrite) == 0)
        {
            file.SetVersion(ulVersion);
            bResult = serialize(file);
        }
    }
    if (pbResult != nullptr)
        *pbResult = bResult;
    return tw_test::ReadFile("save.sav");
}

// ---- Level sound sources and the listen point ---------------------------------------

class SoundSourceSaveTest : public SoundFolderTest
{
protected:
    bool LoadTable(const std::string& strBytes)
    {
        // The same Serialize call serves loading and saving; the mode in which the file was opened
        // decides the direction.
        return Load(strBytes, 13, [&](KWFile& file) { return mManager.Serialize(file); });
    }
    std::string SaveTable()
    {
        bool bResult = false;
        std::string str = Save(13, [&](KWFile& file) { return mManager.Serialize(file); }, &bResult);
        EXPECT_TRUE(bResult);
        return str;
    }

    // One manager serves all loads of a test, so a later load meets whatever the earlier one left.
    // Each test gets a fresh one with its fixture.
    RZSoundSourceManager mManager{nullptr};
};

TEST_F(SoundSourceSaveTest, TheTableMatchesTheIndependentBytesAndReadsBackSlotBySlot)
{
    const std::vector<std::string> bytes = Written({"f.three_sources()"});
    ASSERT_EQ(bytes.size(), 1u);
    ASSERT_TRUE(LoadTable(bytes[0]));

    const KWArray<RZSoundSource*>& sources = mManager.GetSources();
    ASSERT_EQ(sources.Size(), 3);
    ASSERT_NE(sources.Get(0), nullptr);
    // An empty slot is kept as a null entry, so the source after it stays at index 2 instead of
    // moving up.
    EXPECT_EQ(sources.Get(1), nullptr);
    ASSERT_NE(sources.Get(2), nullptr);
    const RZSoundSource& loop = *sources.Get(0);
    EXPECT_EQ(loop.mulKind, RZSoundSource::kLoop);
    EXPECT_EQ(loop.mulSampleId, 7u);
    EXPECT_TRUE(loop.mbActive);
    ASSERT_EQ(loop.marrayPoints.Size(), 1);
    EXPECT_EQ(loop.marrayPoints.Get(0).x, 100.0f);
    EXPECT_EQ(loop.marrayPoints.Get(0).y, 200.0f);
    const RZSoundSource& line = *sources.Get(2);
    EXPECT_EQ(line.mulKind, RZSoundSource::kIntermittent);
    EXPECT_EQ(line.mulAltitude, 3u);
    EXPECT_EQ(line.mulSampleId, 12u);
    EXPECT_FALSE(line.mbGlobal);
    EXPECT_EQ(line.muwNearDistance, 50);
    EXPECT_EQ(line.muwFarDistance, 900);
    EXPECT_EQ(line.muwNoiseVolume, 30);
    EXPECT_EQ(line.muwNearVolume, 200);
    EXPECT_EQ(line.muwFarVolume, 10);
    EXPECT_EQ(line.muwMinimumDelay, 10);
    EXPECT_EQ(line.muwMaximumDelay, 20);
    EXPECT_EQ(line.muwDelaySteps, 3);
    EXPECT_EQ(line.muwCountdown, 4);
    EXPECT_FALSE(line.mbActive);
    ASSERT_EQ(line.marrayPoints.Size(), 3);
    // The coordinates are fractions that a binary float holds exactly (640.5, -20.25), so plain
    // equality is enough here and in the other position checks.
    EXPECT_EQ(line.marrayPoints.Get(1).x, 640.5f);
    EXPECT_EQ(line.marrayPoints.Get(1).y, -20.25f);

    // Comparing whole bytes also covers whatever the field checks above don't look at, such as the
    // order of the fields and the marking of the empty slot.
    EXPECT_EQ(SaveTable(), bytes[0]);
}

TEST_F(SoundSourceSaveTest, AStoredSlotIndexIsNotUsedAndZeroStepsCountAsOne)
{
    // The first table stores index 9 for slot 0 and index 0 for slot 2, and a step count of 0. The
    // second is what must come out: indexes 0 and 2, and a step count of 1.
    const std::vector<std::string> bytes = Written({
        "f.manager([(9, f.source(kind=2, steps=0, points=(), sample=3), 3), None, (0, f.source(sample=4), 4)])",
        "f.manager([(0, f.source(kind=2, steps=1, points=(), sample=3), 3), None, (2, f.source(sample=4), 4)])",
    });
    ASSERT_EQ(bytes.size(), 2u);
    ASSERT_TRUE(LoadTable(bytes[0]));
    ASSERT_EQ(mManager.GetSources().Size(), 3);
    EXPECT_EQ(mManager.GetSources().Get(0)->muwDelaySteps, 1);
    EXPECT_EQ(mManager.GetSources().Get(2)->mulSampleId, 4u);
    // Written back with the indexes the table has.
    EXPECT_EQ(SaveTable(), bytes[1]);
}

// A damaged table is a report and false; the table read so far stays and
// nothing reads past the file.
TEST_F(SoundSourceSaveTest, DamagedTablesAreRefused)
{
    // In turn: a source claiming 60000 points with none following, a table claiming 5000 slots
    // with none following, a wrong tag on the first source, and a wrong tag on the manager itself.
    const std::vector<std::string> bytes = Written({
        "f.manager([(0, f.source(point_count=60000, points=()), 7)])",
        "f.manager([], count=5000)",
        "f.three_sources().replace(f.tag('RZSoundSource'), f.tag('RZSoundSourcf'), 1)",
        "f.three_sources().replace(f.tag('RZSoundSourceManager'), f.tag('RZSoundGeometry'), 1)",
    });
    ASSERT_EQ(bytes.size(), 4u);
    for (const std::string& str : bytes)
        EXPECT_FALSE(LoadTable(str));
    // Looked at once, after all four refusals on the same manager.
    EXPECT_EQ(mManager.GetSources().Size(), 0);
}

TEST_F(SoundSourceSaveTest, ATableCutAnywhereIsRefused)
{
    const std::vector<std::string> bytes = Written({"f.three_sources()"});
    ASSERT_EQ(bytes.size(), 1u);
    // Each proper prefix is tried, from the empty file up to one byte short, so the cut falls
    // inside every field once. The streamed length tells which cut was accepted.
    for (size_t ul = 0; ul < bytes[0].size(); ++ul)
        EXPECT_FALSE(LoadTable(bytes[0].substr(0, ul))) << ul;
    // The whole table still loads into the same manager, which shows that the prefixes failed for
    // their length and that refusals don't spoil later loads.
    EXPECT_TRUE(LoadTable(bytes[0]));
}

TEST_F(SoundSourceSaveTest, TheListenPointAndFloorTravelWithoutTheFactors)
{
    const std::vector<std::string> bytes = Written({"f.geometry(512.5, -384.25, 3)"});
    ASSERT_EQ(bytes.size(), 1u);
    RZSoundGeometry geometry;
    // A value set beforehand that must survive the load. The byte comparison further down then
    // shows that it isn't written either.
    geometry.mfEffectsFactor = 0.5f;
    ASSERT_TRUE(Load(bytes[0], 13, [&](KWFile& file) { return geometry.Serialize(file); }));
    EXPECT_EQ(geometry.mListenPoint.x, 512.5f);
    EXPECT_EQ(geometry.mListenPoint.y, -384.25f);
    EXPECT_EQ(geometry.mulListenFloor, 3u);
    EXPECT_EQ(geometry.mfEffectsFactor, 0.5f);
    EXPECT_EQ(Save(13, [&](KWFile& file) { return geometry.Serialize(file); }), bytes[0]);
    for (size_t ul = 0; ul < bytes[0].size(); ++ul)
        EXPECT_FALSE(Load(bytes[0].substr(0, ul), 13, [&](KWFile& file) { return geometry.Serialize(file); }));
}

// ---- The engine's section -----------------------------------------------------------

uint32_t gulNow = 100;
// Stands in for the engine's clock through gpSoundTicks, so time moves only when a test assigns
// gulNow.
uint32_t FakeTicks()
{
    return gulNow;
}

// Installed as the level engine during a test, so that element references in a save resolve
// against a short known list instead of a loaded level.
class World : public RZLevelEngine
{
public:
    bool SerializeElementPointer(KWFile& file, RZLevelElement*& pElement) override
    {
        // Creation ids are looked up in mvecKnown; an id outside it, such as 555 in the damage
        // cases, makes the load fail.
        return tw_test::SerializeByCreationId(file, pElement, mvecKnown);
    }
    std::vector<RZLevelElement*> mvecKnown;
};

// The reports go to standard error; kept per case.
struct Reports
{
    // Googletest allows one capture of standard error at a time, so only one Reports may be alive
    // at once.
    Reports() { testing::internal::CaptureStderr(); }
    ~Reports() { testing::internal::GetCapturedStderr(); }
    std::string Take()
    {
        std::string str = testing::internal::GetCapturedStderr();
        // Fetching the text ends the capture, so a new one starts straight away. Without it later
        // reports would escape, and the destructor would have no capture to end.
        testing::internal::CaptureStderr();
        return str;
    }
};

// An engine on the real mixer (or never opened), a world that knows the
// speaker 101 and the object 201, and the sound clock at 100.
class SoundSaveTest : public SoundFolderTest
{
protected:
    void SetUp() override
    {
        SoundFolderTest::SetUp();
        // The globals are remembered before they are overwritten, because other tests in the same
        // process share them.
        mbSoundWas = gGlobalOptions.mbSound;
        mpTicksWere = gpSoundTicks;
        gGlobalOptions.mbSound = true;
        gpSoundTicks = &FakeTicks;
        gulNow = 100;
        mActor.mulCreationID = 101;
        mObject.mulCreationID = 201;
        mWorld.mvecKnown = {&mActor, &mObject};
        RZLevelEngine::mpEngine = &mWorld;
        // The engine is created last, when the sound option, the clock and the world are already
        // in place.
        mpSound = std::make_unique<RZSound>();
    }
    void TearDown() override
    {
        // The engine goes first, while the world and the fake clock it may use are still
        // installed; only then are the audio subsystem and the globals put back.
        mpSound.reset();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        RZLevelEngine::mpEngine = nullptr;
        gpSoundTicks = mpTicksWere;
        gGlobalOptions.mbSound = mbSoundWas;
        SoundFolderTest::TearDown();
    }
    void Open()
    {
        std::string strError;
        // Tests that want an engine without a mixer leave out the call to Open; SetUp only
        // constructs the engine.
        ASSERT_TRUE(mpSound->InitializeSound(0, false, strError)) << strError;
        ASSERT_TRUE(mpSound->mbInitialized);
    }
    // A short tone as the loop file pszFile of a "Data/Musics" musics folder.
    void MakeMusicLoop(const char* pszFile)
    {
        gGlobalOptions.mstrMusicsFolder = "Data/Musics";
        std::system("mkdir -p Data/Musics");
        ASSERT_TRUE(sound_test::MakeTone(std::string("Data/Musics/") + pszFile, "0.1", 44100, 2, 440));
    }
    bool LoadSound(const std::string& strBytes, uint32_t ulVersion)
    {
        // Loads go into the one mpSound of the test, so consecutive loads also show that a section
        // replaces the state of the previous one.
        return Load(strBytes, ulVersion, [&](KWFile& file) { return mpSound->Serialize(file); });
    }
    std::string SaveSound(uint32_t ulVersion)
    {
        bool bResult = false;
        std::string str = Save(ulVersion, [&](KWFile& file) { return mpSound->Serialize(file); }, &bResult);
        EXPECT_TRUE(bResult);
        return str;
    }
    size_t CountPending(RZSSType type) const
    {
        size_t ul = 0;
        for (const RZPendingSoundInfo& pending : mpSound->mlistPendingSounds)
            ul += pending.mType == type ? 1 : 0;
        return ul;
    }
    // Gives null for an empty slot, as slot 1 of the v13 case is.
    RZSoundSource* Source(int32_t sl) const { return mpSound->mpSourceManager->GetSources().Get(sl); }

    bool mbSoundWas = false;
    RZSoundTickSource mpTicksWere = nullptr;
    tw_test::InertElement<RZElementActor> mActor{RZElementType::kCivilian, false};
    // A plain element and not an actor: its id 201 can be found, but must be refused where a
    // pending sound needs an actor.
    tw_test::InertElement<RZElement> mObject{RZElementType::kObject, false};
    World mWorld;
    std::unique_ptr<RZSound> mpSound;
};

TEST_F(SoundSaveTest, AVersion13SectionReadsIntoTheEngineAndWritesBackButForWhatLoadingResets)
{
    Open();
    // The second section differs from the first only in its zero pressures. It is the expected
    // output, since loading resets them.
    const std::vector<std::string> bytes = Written({"f.case('v13')", "f.case('v13', pressures=(0, 0, 0))"});
    ASSERT_EQ(bytes.size(), 2u);
    ASSERT_TRUE(LoadSound(bytes[0], 13));

    RZSound& sound = *mpSound;
    EXPECT_EQ(sound.mMode, RZSOUNDMODE_GAME);
    EXPECT_EQ(sound.mGeometry.mListenPoint.x, 512.5f);
    EXPECT_EQ(sound.mGeometry.mListenPoint.y, 384.25f);
    EXPECT_EQ(sound.mGeometry.mulListenFloor, 1u);
    EXPECT_EQ(sound.mMusicMode, RZMUSIC_ALERT);
    EXPECT_FALSE(sound.mbQuietIntroWanted);
    EXPECT_EQ(sound.muwLoopIndex, 0);
    // Loading re-activates: the pressures start again from 0 and the next
    // turn chooses the music and places the sounds.
    EXPECT_EQ(sound.mulQuietPressure, 0u);
    EXPECT_EQ(sound.mulAlertPressure, 0u);
    EXPECT_EQ(sound.mulFightPressure, 0u);
    EXPECT_TRUE(sound.mbActive);
    EXPECT_TRUE(sound.mbMusicModeChange);
    EXPECT_TRUE(sound.mbMusicRestart);
    EXPECT_TRUE(sound.mbGeometryChanged);
    ASSERT_EQ(sound.mpSourceManager->GetSources().Size(), 3);
    EXPECT_EQ(Source(1), nullptr);

    // Every type, in list order; the looping source that was playing has its
    // restored sound and no second one from the activation.
    const std::vector<RZPendingSoundInfo>& list = sound.mlistPendingSounds;
    ASSERT_EQ(list.size(), 6u);
    // The count guards against doubling: activation starts active looping sources, and this one
    // already has its restored entry.
    EXPECT_EQ(CountPending(RZSS_SOURCE), 1u);
    EXPECT_EQ(list[0].mType, RZSS_SOURCE);
    EXPECT_EQ(list[0].mpObject, Source(0));
    EXPECT_EQ(list[0].mulLength, 0xFFFFFFFFu);
    EXPECT_EQ(list[1].mType, RZSS_FX);
    EXPECT_EQ(list[1].mslArgument, 5);
    EXPECT_EQ(list[1].mulId, 0x00020003u);
    EXPECT_EQ(list[1].mPosition.x, 300.5f);
    EXPECT_EQ(list[1].mulLength, 2400u);
    // The start is rebuilt as the current clock minus the time already played. Here 100 - 1200
    // wraps to 4294966196 in 32 bits, and a later unsigned subtraction still gives the right
    // elapsed time.
    EXPECT_EQ(list[1].mulStart, 100u - 1200u);  // across the wrap
    EXPECT_EQ(list[2].mType, RZSS_COMBAT_FX);
    // A start equal to the clock means that none of the sound had been played when it was saved.
    EXPECT_EQ(list[2].mulStart, 100u);
    EXPECT_EQ(list[3].mType, RZSS_MENU);
    EXPECT_EQ(list[4].mType, RZSS_EXCLAMATION);
    EXPECT_EQ(list[4].mpObject, static_cast<RZElementActor*>(&mActor));
    EXPECT_EQ(list[4].mslArgument, -1);
    EXPECT_EQ(list[5].mpObject, nullptr);
    EXPECT_EQ(list[5].mslArgument, 2);
    for (const RZPendingSoundInfo& pending : list)
        EXPECT_EQ(pending.mslChannel, RZPendingSoundInfo::kNotPlaying);

    // The clock still stands at 100, so the elapsed times come out as they were read: 100 minus
    // the wrapped start is 1200 again.
    EXPECT_EQ(SaveSound(13), bytes[1]);
}

TEST_F(SoundSaveTest, OlderVersionsLackThePendingSoundsAndTheOldestTheMode)
{
    Open();
    // Versions 12 and 6 each have a second section with zero pressures to compare the output with;
    // the version 7 section is expected back unchanged.
    const std::vector<std::string> bytes =
        Written({"f.case('v12')", "f.case('v12', pressures=(0, 0, 0))", "f.case('v7')", "f.case('v6')",
                 "f.case('v6', pressures=(0, 0, 0))"});
    ASSERT_EQ(bytes.size(), 5u);

    // Version 12: the activation starts the active looping source anew.
    ASSERT_TRUE(LoadSound(bytes[0], 12));
    EXPECT_EQ(mpSound->mMode, RZSOUNDMODE_GAME);
    EXPECT_EQ(mpSound->mMusicMode, RZMUSIC_FIGHT);
    // Nothing in the section could have supplied this entry, so it must come from the activation.
    // Its channel is kToStart, whereas restored sounds carry kNotPlaying.
    ASSERT_EQ(mpSound->mlistPendingSounds.size(), 1u);
    EXPECT_EQ(mpSound->mlistPendingSounds[0].mpObject, Source(0));
    EXPECT_EQ(mpSound->mlistPendingSounds[0].mslChannel, RZPendingSoundInfo::kToStart);
    EXPECT_EQ(SaveSound(12), bytes[1]);

    // Loaded over the version 12 state in the same engine, so the menu mode seen next must come
    // from this section.
    ASSERT_TRUE(LoadSound(bytes[2], 7));
    EXPECT_EQ(mpSound->mMode, RZSOUNDMODE_MENU);
    EXPECT_EQ(SaveSound(7), bytes[2]);

    // Version 6 has no mode: the engine keeps its own.
    mpSound->mMode = RZSOUNDMODE_SLOW_MOTION;
    ASSERT_TRUE(LoadSound(bytes[3], 6));
    EXPECT_EQ(mpSound->mMode, RZSOUNDMODE_SLOW_MOTION);
    EXPECT_EQ(mpSound->mGeometry.mListenPoint.x, 3.0f);
    EXPECT_EQ(SaveSound(6), bytes[4]);
}

TEST_F(SoundSaveTest, WithSoundSwitchedOffTheSectionIsOneZeroByteAndLeavesTheEngineAlone)
{
    Open();
    // Values that differ from those of the fixtures, so that a load which touched the geometry
    // would show.
    mpSound->SetListenPoint(KWGeoPoint2D(7.0f, 8.0f), 2);
    ASSERT_TRUE(LoadSound(std::string(1, '\0'), 13));
    EXPECT_EQ(mpSound->mGeometry.mListenPoint.x, 7.0f);
    EXPECT_EQ(mpSound->mGeometry.mulListenFloor, 2u);
    EXPECT_TRUE(mpSound->mbActive);
    // The engine stays open; the option alone reduces the section to the single byte.
    gGlobalOptions.mbSound = false;
    EXPECT_EQ(SaveSound(13), std::string(1, '\0'));
}

TEST_F(SoundSaveTest, AfterLoadingQuietIsChosenAndARestoredSoundEndsAcrossTheWrapOfTheClock)
{
    Open();
    const std::vector<std::string> bytes = Written({"f.case('v13')"});
    ASSERT_EQ(bytes.size(), 1u);
    ASSERT_TRUE(LoadSound(bytes[0], 13));
    // Tells whether the restored effect is still in the pending list; finished sounds are expected
    // to leave it.
    auto fx = [&] {
        for (const RZPendingSoundInfo& pending : mpSound->mlistPendingSounds)
            if (pending.mType == RZSS_FX)
                return true;
        return false;
    };
    // Started 1200 ms before the load, 2400 long: it ends 1200 ms after.
    gulNow = 1299;
    mpSound->Hourglass();
    // Whatever the save held, the pressures start from 0: quiet wins.
    EXPECT_EQ(mpSound->mMusicMode, RZMUSIC_QUIET);
    EXPECT_TRUE(fx());
    // Now exactly 2400 ms have elapsed, and the sound ends at its length, not one tick past it.
    gulNow = 1300;
    mpSound->Hourglass();
    EXPECT_FALSE(fx());
}

TEST_F(SoundSaveTest, TheLoopOfTheRestoredModeAndIndexIsLoaded)
{
    Open();
    // The file name is in lower case while the loop list says FIGHT_B, so the lookup has to ignore
    // case.
    ASSERT_NO_FATAL_FAILURE(MakeMusicLoop("fight_b.ogg"));
    // Fight_A has no file. It only fills index 0, so a stream can come from index 1 alone.
    mpSound->marrayFightLoops.InsertLast("Fight_A");
    mpSound->marrayFightLoops.InsertLast("FIGHT_B");
    const std::vector<std::string> bytes = Written({"f.case('v12', loop_index=1)"});
    ASSERT_EQ(bytes.size(), 1u);
    ASSERT_TRUE(LoadSound(bytes[0], 12));
    EXPECT_EQ(mpSound->mMusicMode, RZMUSIC_FIGHT);
    EXPECT_EQ(mpSound->muwLoopIndex, 1);
    EXPECT_NE(mpSound->mpMusicLoopStream, nullptr);
}

TEST_F(SoundSaveTest, AnEngineNeverOpenedReadsTheWholeSectionAndOpensNothing)
{
    // A loop name with no file: loading it would end the game.
    mpSound->marrayAlertLoops.InsertLast("NoSuchLoop");
    // The second section is the expected output: its state values are zero, while the pressures
    // stay as in the first because no activation resets them.
    const std::vector<std::string> bytes = Written({"f.case('v13')", "f.case('v13', state=(0, 0, 0))"});
    ASSERT_EQ(bytes.size(), 2u);
    ASSERT_TRUE(LoadSound(bytes[0], 13));
    EXPECT_FALSE(mpSound->mbInitialized);
    EXPECT_FALSE(mpSound->mbActive);
    EXPECT_EQ(mpSound->mpMusicLoopStream, nullptr);
    // All six pending sounds are read even without a mixer, which keeps the file position right
    // and lets them be written again.
    EXPECT_EQ(mpSound->mlistPendingSounds.size(), 6u);
    // Nothing re-activates it: what was read stays.
    EXPECT_EQ(mpSound->mulAlertPressure, 200u);
    EXPECT_EQ(SaveSound(13), bytes[1]);
}

TEST_F(SoundSaveTest, ASourceSoundOfNoSourceIsDropped)
{
    Open();
    // The first entry is a source sound that names no source, the second an ordinary combat
    // effect. Dropping the first must not disturb the reading of the second.
    const std::vector<std::string> bytes = Written(
        {"f.case('v13', pendings=[f.pending(1, 5, 0, 0.0, 0.0, 0), f.pending(3, 1000, 0, 1.0, 2.0, 4)])"});
    ASSERT_EQ(bytes.size(), 1u);
    ASSERT_TRUE(LoadSound(bytes[0], 13));
    // One restored sound plus one from the activation. As the dropped entry doesn't count as the
    // looping source's sound, the activation adds its own.
    ASSERT_EQ(mpSound->mlistPendingSounds.size(), 2u);
    EXPECT_EQ(mpSound->mlistPendingSounds[0].mType, RZSS_COMBAT_FX);
    // The activation's own sound of the active looping source.
    EXPECT_EQ(mpSound->mlistPendingSounds[1].mpObject, Source(0));
}

// Each damage is a report and false, with no sound left playing.
TEST_F(SoundSaveTest, DamagedSectionsAreRefused)
{
    Open();
    ASSERT_NO_FATAL_FAILURE(MakeMusicLoop("Alert.Ogg"));
    // With one alert loop, index 0 is valid and the loop_index=1 case is the first index past the
    // end.
    mpSound->marrayAlertLoops.InsertLast("Alert");
    struct Case
    {
        const char* pszExpression;
        const char* pszReport;
    };
    // Each case pairs a damaged section with text its report must contain. Source index 1 is the
    // empty slot and 3 the first past the table; actor 555 is unknown, while 201 is known but of
    // the wrong kind.
    const Case cases[] = {
        {"f.case('v13', pending_count=100000)", "pending sounds are longer than the save"},
        {"f.case('v13', pendings=[f.pending(0, 5, 0, 0.0, 0.0, 0)])", "pending sound of type 0"},
        {"f.case('v13', pendings=[f.pending(6, 5, 0, 0.0, 0.0, 0)])", "pending sound of type 6"},
        {"f.case('v13', pendings=[f.pending(8, 5, 0, 0.0, 0.0, 0)])", "pending sound of type 8"},
        {"f.case('v13', pendings=[f.pending(1, 5, 0, 0.0, 0.0, 0, source_index=1)])", "no sound source at index 1"},
        {"f.case('v13', pendings=[f.pending(1, 5, 0, 0.0, 0.0, 0, source_index=3)])", "no sound source at index 3"},
        {"f.case('v13', pendings=[f.pending(5, 5, 0, 0.0, 0.0, 0, actor=555)])", "unknown creation id 555"},
        {"f.case('v13', pendings=[f.pending(5, 5, 0, 0.0, 0.0, 0, actor=201)])", "is not an actor"},
        {"f.case('v13', loop_index=1)", "music loop 1 of mode 2"},
        {"f.case('v13', sources=f.manager([], count=40000))", "sound sources is longer than the save"},
        {"f.case('v13', sources=f.manager([(0, f.source(point_count=9000, points=()), 7)]))", "points is longer"},
        {"f.case('v13').replace(f.tag('RZSound'), f.tag('RZSounds'), 1)", "(expected RZSound)"},
        {"f.case('v13').replace(f.tag('RZSoundGeometry'), f.tag('RZSound'), 1)", "(expected RZSoundGeometry)"},
        {"f.case('v13')[:-1]", "Serialize failed reason is"},
    };
    std::vector<std::string> expressions;
    for (const Case& c : cases)
        expressions.push_back(c.pszExpression);
    // All the sections are made in one Python run, in the order of cases, so bytes[ul] belongs to
    // cases[ul].
    const std::vector<std::string> bytes = Written(expressions);
    ASSERT_EQ(bytes.size(), expressions.size());
    Reports reports;
    for (size_t ul = 0; ul < bytes.size(); ++ul)
    {
        // Throws away what was printed so far, so that the text taken after the load belongs to
        // this case alone.
        reports.Take();
        EXPECT_FALSE(LoadSound(bytes[ul], 13)) << cases[ul].pszExpression;
        const std::string strReport = reports.Take();
        EXPECT_NE(strReport.find(cases[ul].pszReport), std::string::npos) << cases[ul].pszExpression << strReport;
        // Expected texts starting with a bracket are those of the two tag mismatches, which are
        // reported as a digital signature; the other cases are reported as a failed Serialize with
        // a reason.
        EXPECT_NE(strReport.find(cases[ul].pszReport[0] == '(' ? "Digital signature" : "Serialize failed reason is"),
                  std::string::npos)
            << cases[ul].pszExpression;
        // Every mixer channel is asked separately, since a refused load may fail after part of the
        // section has already been read.
        for (int i = 0; i < static_cast<int>(RZSound::kChannelCount); ++i)
            EXPECT_EQ(Mix_Playing(i), 0);
    }
}

TEST_F(SoundSaveTest, ASectionCutAnywhereIsRefused)
{
    Open();
    const std::vector<std::string> bytes = Written({"f.case('v13')"});
    ASSERT_EQ(bytes.size(), 1u);
    // Keeps the report of each refused prefix out of the test output.
    Reports reports;
    for (size_t ul = 0; ul < bytes[0].size(); ++ul)
        EXPECT_FALSE(LoadSound(bytes[0].substr(0, ul), 13)) << ul;
    // The engine must still accept the intact section after a refusal at each length.
    EXPECT_TRUE(LoadSound(bytes[0], 13));
}
}  // namespace
