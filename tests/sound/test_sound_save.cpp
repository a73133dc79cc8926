// The sound sections of a save game against bytes of an independent writer
// (tests/support/sound_save_fixtures.py): written the same, read back, and
// refused with a report when damaged.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "KWFile.h"
#include "RZSoundGeometry.h"
#include "RZSoundSource.h"
#include "SoundTestSupport.h"
#include "TwTestSupport.h"

namespace
{
using sound_test::SoundFolderTest;

// Runs expressions of the writer (module f) and returns their bytes.
std::vector<std::string> Written(const std::vector<std::string>& expressions)
{
    std::string strScript = "import sys\nsys.path.insert(0, '" + std::string(tw_test::SupportDir()) +
                            "')\nimport sound_save_fixtures as f\n";
    std::vector<std::string> paths;
    for (size_t i = 0; i < expressions.size(); ++i)
    {
        paths.push_back("fixture_" + std::to_string(i) + ".bin");
        strScript += "open(sys.argv[" + std::to_string(i + 1) + "], 'wb').write(" + expressions[i] + ")\n";
    }
    std::vector<std::string> result;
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
    tw_test::WriteFile("load.sav", strBytes);
    KWFile file;
    if (file.Open("load.sav", KWFile::kModeRead) != 0)
        return false;
    file.SetVersion(ulVersion);
    return serialize(file);
}

template <typename Serialize>
std::string Save(uint32_t ulVersion, Serialize serialize, bool* pbResult = nullptr)
{
    bool bResult = false;
    {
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
        return Load(strBytes, 13, [&](KWFile& file) { return mManager.Serialize(file); });
    }
    std::string SaveTable()
    {
        bool bResult = false;
        std::string str = Save(13, [&](KWFile& file) { return mManager.Serialize(file); }, &bResult);
        EXPECT_TRUE(bResult);
        return str;
    }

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
    EXPECT_EQ(line.marrayPoints.Get(1).x, 640.5f);
    EXPECT_EQ(line.marrayPoints.Get(1).y, -20.25f);

    EXPECT_EQ(SaveTable(), bytes[0]);
}

TEST_F(SoundSourceSaveTest, AStoredSlotIndexIsNotUsedAndZeroStepsCountAsOne)
{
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
    const std::vector<std::string> bytes = Written({
        "f.manager([(0, f.source(point_count=60000, points=()), 7)])",
        "f.manager([], count=5000)",
        "f.three_sources().replace(f.tag('RZSoundSource'), f.tag('RZSoundSourcf'), 1)",
        "f.three_sources().replace(f.tag('RZSoundSourceManager'), f.tag('RZSoundGeometry'), 1)",
    });
    ASSERT_EQ(bytes.size(), 4u);
    for (const std::string& str : bytes)
        EXPECT_FALSE(LoadTable(str));
    EXPECT_EQ(mManager.GetSources().Size(), 0);
}

TEST_F(SoundSourceSaveTest, ATableCutAnywhereIsRefused)
{
    const std::vector<std::string> bytes = Written({"f.three_sources()"});
    ASSERT_EQ(bytes.size(), 1u);
    for (size_t ul = 0; ul < bytes[0].size(); ++ul)
        EXPECT_FALSE(LoadTable(bytes[0].substr(0, ul))) << ul;
    EXPECT_TRUE(LoadTable(bytes[0]));
}

TEST_F(SoundSourceSaveTest, TheListenPointAndFloorTravelWithoutTheFactors)
{
    const std::vector<std::string> bytes = Written({"f.geometry(512.5, -384.25, 3)"});
    ASSERT_EQ(bytes.size(), 1u);
    RZSoundGeometry geometry;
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
}  // namespace
