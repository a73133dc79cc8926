// Shared pieces of the patrol path tests: the writer's level loaded into a
// grid, a guide, and the writer's files in a private folder.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "KWFile.h"
#include "RZFastFindGrid.h"
#include "RZHikingGuide.h"
#include "RZPath.h"
#include "TwLevelLoader.h"
#include "TwTestSupport.h"

void RZResetLevelCounters();

namespace patrol_test
{
inline void WriteFixtures(const tw_test::ScratchDir& scratch, const char* pszMode = "")
{
    const std::string strCommand = std::string("python3 '") + tw_test::SupportDir() + "/pway_fixtures.py' '" +
                                   scratch.Path() + "' " + pszMode;
    ASSERT_EQ(std::system(strCommand.c_str()), 0);
}

// The writer's level (16 x 16 cells) in a grid of its own.
class PatrolLevel
{
public:
    PatrolLevel()
    {
        RZResetLevelCounters();
        gstackChunkSize.clear();
        mpGrid = std::make_unique<RZFastFindGrid>();
        mpGrid->SizeMap(16, 16);
    }
    ~PatrolLevel()
    {
        mpGrid.reset();
        RZFastFindGrid::mpFastFindGrid = nullptr;
        tw_test::ClearMoveLayers();
    }
    bool Load(const std::string& strFile)
    {
        RZFastFindGrid::mpFastFindGrid = mpGrid.get();
        if (!tw_test::LoadLevelFile(strFile, *mpGrid))
            return false;
        mpGrid->Finalize();
        return true;
    }
    RZSector* Sector(int32_t sl) const { return mpGrid->GetSectorTable().Get(sl); }
    std::unique_ptr<RZFastFindGrid> mpGrid;
};

inline void LoadMission(RZHikingGuide& guide, const std::string& strFile)
{
    KWFile file;
    ASSERT_EQ(file.Open(strFile, KWFile::kModeRead), 0) << strFile;
    guide.LoadAllPathesFromMissionStream(file);
    EXPECT_EQ(file.GetPosition(), file.GetSize()) << strFile;
}

// A suite whose writer runs once; its tests only read the files.
class FixtureSuite : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        mpScratch = new tw_test::ScratchDir;
        WriteFixtures(*mpScratch);
    }
    static void TearDownTestSuite()
    {
        delete mpScratch;
        mpScratch = nullptr;
    }
    static inline tw_test::ScratchDir* mpScratch = nullptr;
};
}  // namespace patrol_test
