// A grid made ready for registration as the world engine makes it: sized,
// then the motion chunk of the fixture writer read into it.
#pragma once

#include "KWFile.h"
#include "LevelTestSupport.h"
#include "RZFastFindGrid.h"
#include "RZLevelMobile.h"
#include "RZLevelPathFinder.h"
#include "RZSectorMotion.h"
#include "TwLevelLoader.h"

namespace level_test
{
// The fixture "motion_empty_<layers>.bin": that many motion layers, no area.
inline void StartLevel(RZFastFindGrid& grid, uint32_t ulColumns, uint32_t ulRows, int iLayers)
{
    grid.SizeMap(ulColumns, ulRows);
    KWFile file;
    ASSERT_EQ(file.Open("motion_empty_" + std::to_string(iLayers) + ".bin", KWFile::kModeRead), 0);
    grid.InitializeMotionObstaclesFromProtoStream(file, nullptr);
}

// Moving scenery with its own walls, corners and obstacles.
class FakeMobile : public RZLevelMobile
{
public:
    uint32_t GetType() const override { return 0; }
    RZLevelPositionInterface* GetPositionInterface() override { return nullptr; }
    RZposture GetPosture() const override { return 0; }
    uint16_t GetLayer() const override { return muwLayer; }
    const KWGeoBoundingBox2D& GetBoundingBox() const override { return mBox; }
    const KWList<RZSightObstacle*>& GetSightObstacles() const override { return mlistObstacles; }
    const KWList<RZRepulsiveLine*>& GetRepulsiveLines() const override { return mlistLines; }
    const KWList<RZRepulsivePoint*>& GetRepulsivePoints() const override { return mlistPoints; }

    uint16_t muwLayer = 0;
    KWGeoBoundingBox2D mBox;
    KWList<RZSightObstacle*> mlistObstacles;
    KWList<RZRepulsiveLine*> mlistLines;
    KWList<RZRepulsivePoint*> mlistPoints;
};

class MobileEngine : public FakeEngine
{
public:
    const KWList<RZLevelMobile*>& GetMobiles() const override { return mlistMobiles; }
    KWList<RZLevelMobile*> mlistMobiles;
};

using tw_test::ClearMoveLayers;
// A test of the grid: the fixtures written, the path finder's arrays emptied after.
class LevelGridTest : public LevelTest
{
protected:
    void SetUp() override { WriteFixtures(mScratch); }
    void TearDown() override { ClearMoveLayers(); }
};
}  // namespace level_test
