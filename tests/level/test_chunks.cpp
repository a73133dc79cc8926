// The level chunks read into the grid from files of the independent writer
// (tests/support/level_writer.py): whole levels load, Finalize and Check, and
// answer queries worked out from the written geometry; broken files get
// their report.
#include <gtest/gtest.h>

#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <random>
#include <string>
#include <vector>

#include "LevelGridSupport.h"
#include "LevelTestSupport.h"
#include "RZAIPoints.h"
#include "RZGate.h"
#include "RZGreyZone.h"
#include "RZLevelArtificialIntelligence.h"
#include "RZLevelProfileManager.h"
#include "RZMask.h"
#include "RZPatch.h"
#include "RZSectorCover.h"
#include "RZSectorJump.h"
#include "RZSectorLift.h"
#include "RZSectorMaterial.h"
#include "RZSectorMotion.h"
#include "RZSightObstacle.h"
#include "TwLevelLoader.h"

namespace
{
using level_test::FakeEngine;

// Records the order in which a patch switch reaches the path finder and the world.
std::vector<std::string>* gpCalls = nullptr;

class RecordingPathFinder : public RZLevelPathFinder
{
public:
    RecordingPathFinder() { mpPathFinder = this; }
    ~RecordingPathFinder() override { mpPathFinder = nullptr; }
    void StopSearchThread() override { gpCalls->push_back("stop"); }
    void StartSearchThread() override { gpCalls->push_back("start"); }
};

class RecordingEngine : public FakeEngine
{
public:
    void PerformPathFinderStateChange(uint16_t uwLayer, uint16_t uwArea, uint32_t ulObstacle, bool bReplan) override
    {
        gpCalls->push_back("change " + std::to_string(uwLayer) + " " + std::to_string(uwArea) + " " +
                           std::to_string(ulObstacle) + (bReplan ? " replan" : ""));
    }
    void InvalidateBackground() override { gpCalls->push_back("invalidate"); }
};

class KeyProfile : public RZLevelProfileObject
{
public:
    uint32_t GetType() const override { return 27; }
};

class KeyManager : public RZLevelProfileManager
{
public:
    KeyManager() { mpProfileManager = this; }
    ~KeyManager() override { mpProfileManager = nullptr; }
    const RZLevelProfileObject* GetObjectProfileForID(uint32_t ulId) const override
    {
        return ulId == 7 ? &mKey : nullptr;
    }
    KeyProfile mKey;
};

class ChunkTest : public level_test::LevelTest
{
protected:
    ChunkTest()
    {
        gpCalls = &mCalls;
        const std::string strCommand =
            std::string("python3 '") + tw_test::SupportDir() + "/level_writer.py' '" + mScratch.Path() + "'";
        EXPECT_EQ(std::system(strCommand.c_str()), 0);
    }
    ~ChunkTest() override
    {
        level_test::ClearMoveLayers();
        RZLevelArtificialIntelligence::ClearOwnArrays();
        gpCalls = nullptr;
    }
    // The world engine's loading: size, chunks of each file in order, Finalize, Check.
    void Load(RZFastFindGrid& grid, std::initializer_list<const char*> files)
    {
        grid.SizeMap(4, 4);
        for (const char* pszFile : files)
            ASSERT_TRUE(tw_test::LoadLevelFile(pszFile, grid)) << pszFile;
        // The readers' material table, as it stood before Finalize empties it.
        mvectorMaterials.clear();
        for (int32_t sl = 0; sl < grid.GetMaterialTable().Size(); ++sl)
            mvectorMaterials.push_back(grid.GetMaterialTable().Get(sl));
        grid.Finalize();
        EXPECT_EQ(grid.GetMaterialTable().GetSize(), 0u);
        ASSERT_TRUE(grid.Check());
    }
    std::vector<RZSector*> SectorsAt(const RZFastFindGrid& grid, float fX, float fY, RZtypeSector filter,
                                     uint16_t uwLayer = 0)
    {
        KWListUnique<RZSector*> found;
        grid.GetSectors(found, uwLayer, KWGeoPoint2D(fX, fY), filter);
        std::vector<RZSector*> out;
        for (int32_t sl = 0; sl < found.Size(); ++sl)
            out.push_back(found[sl]);
        return out;
    }
    std::vector<std::string> mCalls;
    std::vector<RZSectorMaterial*> mvectorMaterials;
    RecordingEngine mEngine;
    tw_test::FakeElementFXFactory mElements;
};

TEST_F(ChunkTest, MinimalLevelLoadsAndAnswersFromItsGeometry)
{
    RZFastFindGrid grid;
    Load(grid, {"minimal.qdp"});
    // Area 0, its motion obstacle 1, the outer area 2, then the two material zones.
    const KWArray<RZSector*>& sectors = grid.GetSectorTable();
    ASSERT_GE(sectors.GetSize(), 5u);
    EXPECT_EQ(sectors.Get(2), grid.GetOuterMotionArea());
    const std::vector<RZSectorMaterial*>& materials = mvectorMaterials;
    ASSERT_EQ(materials.size(), 2u);
    EXPECT_EQ(materials[0], sectors.Get(3));  // alive through the sector table
    EXPECT_EQ(materials[0]->mulMaterial, 3u);
    EXPECT_EQ(materials[1]->mulMaterial, grid.GetDefaultMaterial());  // 10: the level's default

    // Walkable area and motion obstacle by point.
    EXPECT_EQ(SectorsAt(grid, 50, 50, 0x3), std::vector<RZSector*>{sectors.Get(0)});
    EXPECT_EQ(SectorsAt(grid, 120, 120, 0x2).size(), 2u);
    // The ground's material zone 0 is registered; zone 1 is listed by nothing and is in no cell.
    EXPECT_EQ(SectorsAt(grid, 60, 60, 0x10), std::vector<RZSector*>{materials[0]});
    EXPECT_TRUE(SectorsAt(grid, 200, 60, 0x10).empty());

    // 2D: the motion obstacle's boundary is a wall.
    EXPECT_FALSE(grid.IsReachable(KWGeoPoint2D(50, 120), KWGeoPoint2D(200, 120), 0));
    EXPECT_TRUE(grid.IsReachable(KWGeoPoint2D(50, 50), KWGeoPoint2D(200, 50), 0));

    // Sight: the default projection area first, then the roof; three obstacles.
    EXPECT_EQ(grid.GetSightObstacleTable().GetSize(), 3u);
    ASSERT_EQ(grid.GetProjectionAreaTable().GetSize(), 2u);
    EXPECT_EQ(grid.GetProjectionAreaTable().Get(1), grid.GetSightObstacleTable().Get(2));
    EXPECT_EQ(static_cast<RZSectorMotionArea*>(sectors.Get(0))->marrayProjectionAreas.GetSize(), 1u);
    const KWGeoPoint3D eye(100, 100, 10);
    EXPECT_FALSE(grid.IsReachable(eye, KWGeoPoint3D(200, 100, 10), 1));   // through the high wall
    EXPECT_TRUE(grid.IsReachable(eye, KWGeoPoint3D(140, 100, 10), 1));    // short of it
    EXPECT_TRUE(grid.IsReachable(KWGeoPoint3D(50, 190, 50), KWGeoPoint3D(80, 190, 50), 1));  // over the low wall
    EXPECT_FALSE(grid.IsReachable(KWGeoPoint3D(50, 190, 10), KWGeoPoint3D(80, 190, 10), 1));
}

TEST_F(ChunkTest, RichLevelLoadsEveryChunkKind)
{
    KeyManager keys;
    RZFastFindGrid grid;
    Load(grid, {"rich.qdp", "rich.qdm"});
    const KWArray<RZSector*>& sectors = grid.GetSectorTable();
    EXPECT_EQ(grid.GetTopLayer(), 2u);
    // The lift of layer 1 got its lift data and its door.
    ASSERT_GE(sectors.GetSize(), 5u);
    RZSectorLift* pLift = dynamic_cast<RZSectorLift*>(sectors.Get(3));
    ASSERT_NE(pLift, nullptr);
    EXPECT_EQ(pLift->mulLiftKind, 3u);
    ASSERT_NE(pLift->mpLowDoor, nullptr);
    // Gates: the lift's door, the building's, two plain doors, the jump gate, the reinforcement door.
    const KWArray<RZGate*>& gates = grid.GetGateTable();
    ASSERT_EQ(gates.GetSize(), 6u);
    EXPECT_EQ(gates.Get(4)->mulKind, RZGate::kJump);
    ASSERT_EQ(grid.GetReinforcementDoorTable().GetSize(), 1u);
    const RZDoor* pReinforcement = grid.GetReinforcementDoorTable().Get(0);
    EXPECT_EQ(pReinforcement, gates.Get(5));
    EXPECT_EQ(pReinforcement->mulDoorType, 10u);
    EXPECT_EQ(pReinforcement->mLocationFirst.x, 100.0f);
    EXPECT_EQ(pReinforcement->mLocationFirst.mpSector, sectors.Get(0));
    EXPECT_EQ(pReinforcement->mLocationSecond.mpSector, grid.GetOuterMotionArea());
    EXPECT_EQ(pReinforcement->mLocationSecond.muwLayer, 2u);
    EXPECT_FALSE(grid.GetMapBox().IsInside(pReinforcement->mLocationSecond));
    // Buildings and the elevator: registered in the sector table only.
    ASSERT_EQ(grid.GetBuildingTable().GetSize(), 2u);
    EXPECT_TRUE(grid.GetBuildingTable().Get(1)->mType & RZSectorType::kElevator);
    // The cornice with an empty zone marks its area; the other is a cover zone.
    EXPECT_TRUE(static_cast<RZSectorMotionArea*>(sectors.Get(2))->mbCornice);
    EXPECT_EQ(static_cast<RZSectorMotionArea*>(sectors.Get(2))->mvectorCornicePaths.size(), 1u);
    EXPECT_EQ(SectorsAt(grid, 15, 110, RZSectorType::kCover).size(), 1u);
    // Grey zones: area 0 knows its zone; the patch zone took patch 0.
    ASSERT_EQ(grid.GetGreyZoneTable().GetSize(), 2u);
    EXPECT_EQ(static_cast<RZSectorMotionArea*>(sectors.Get(0))->mpGreyZone, grid.GetGreyZoneTable().Get(0));
    const KWArray<RZPatch*>& patches = grid.GetPatchTable();
    ASSERT_EQ(patches.GetSize(), 2u);
    EXPECT_EQ(grid.GetGreyZoneTable().Get(1)->mpPatch, patches.Get(0));
    EXPECT_EQ(patches.Get(0)->mpGreyZone, grid.GetGreyZoneTable().Get(1));
    // Jump lines: each on its twin's zone's area.
    const RZGateJump* pJump = static_cast<const RZGateJump*>(gates.Get(4));
    EXPECT_EQ(pJump->mpLineFirst->mpMotionArea, sectors.Get(2));
    EXPECT_EQ(pJump->mpLineSecond->mpMotionArea, sectors.Get(0));
    EXPECT_EQ(pJump->mpLineFirst->mpTwin, pJump->mpLineSecond);
    EXPECT_EQ(pJump->mpLineFirst->mubPairKind, 1u);
    EXPECT_EQ(SectorsAt(grid, 90, 20, RZSectorType::kJump).size(), 1u);
    // Light zone, material zone listed by the ground (index 2: byte 12, the default), masks.
    EXPECT_EQ(grid.GetLightTable().GetSize(), 1u);
    ASSERT_GE(mvectorMaterials.size(), 2u);
    EXPECT_EQ(mvectorMaterials[1]->mulMaterial, 9u);
    EXPECT_EQ(SectorsAt(grid, 150, 30, RZSectorType::kMaterial).size(), 1u);
    KWListUnique<RZMask*> masks;
    grid.GetMasks(masks, grid.GetCellIndex(2, 0, 0), 0);
    EXPECT_EQ(masks.GetSize(), 1);  // the mask with bit 4 also sits in the top layer's cells

    // Patch 0: a trigger sector with its lines; its door 3 records it.
    RZPatch* pPatch = patches.Get(0);
    EXPECT_TRUE(pPatch->mbPathChange);
    EXPECT_EQ(pPatch->mulPathObstacle, 2u);
    ASSERT_NE(pPatch->mpTriggerSector, nullptr);
    ASSERT_NE(pPatch->mpSecondSector, nullptr);
    EXPECT_EQ(pPatch->mpTriggerSector->mType, 0x184u);
    EXPECT_EQ(pPatch->mpPositionSector, sectors.Get(2));
    EXPECT_EQ(static_cast<RZDoor*>(gates.Get(3))->mpPatch, pPatch);
    EXPECT_EQ(pPatch->mConfigurations[0].mSectors.GetSize(), 1);
    KWListUnique<RZLine*> lines;
    grid.GetLines(lines, 0, KWGeoBoundingBox2D(125, 130, 135, 135), RZLineType::kPatch);
    EXPECT_EQ(lines.GetSize(), 1);
    // Patch 1, the real door: animation 50 is missing, it owns door 2, its look zone is registered.
    RZPatch* pDoor = patches.Get(1);
    EXPECT_EQ(pDoor->mConfigurations[1].mulAnimation, RZPatch::kNoAnimation);
    EXPECT_EQ(pDoor->mConfigurations[1].mulTransition, 2u);
    EXPECT_FALSE(mElements.mElements[1]->mbVisible);  // configuration 0 has no animation
    EXPECT_EQ(pDoor->mLookZones.GetSize(), 1);
    EXPECT_EQ(pDoor->mDoors.Get(0), gates.Get(2));
    // "RDOR": key 7, soldiers barred, locked.
    EXPECT_TRUE(pDoor->mbLocked);
    EXPECT_TRUE(pDoor->mDoors.Get(0)->mbLocked);
    EXPECT_EQ(pDoor->mDoors.Get(0)->mulRights, RZDoor::kBarsSoldiers);
    EXPECT_EQ(pDoor->mDoors.Get(0)->mpKey, &keys.mKey);

    // AI points: two covers, one stock, the search directions in three seek points.
    ASSERT_EQ(RZLevelArtificialIntelligence::mparrayCoverPoints->GetSize(), 2u);
    EXPECT_EQ(RZLevelArtificialIntelligence::mparrayWeaponStockPoints->GetSize(), 1u);
    const KWArray<RZSeekPoint*>& seeks = *RZLevelArtificialIntelligence::mparraySeekPoints;
    ASSERT_EQ(seeks.GetSize(), 3u);
    EXPECT_EQ(seeks.Get(0)->mDirections.GetSize(), 2u);
    EXPECT_EQ(seeks.Get(2)->mulIndex, 2u);
    // Script objects: the point and both zones; the two-vertex zone is in no cell.
    EXPECT_EQ(grid.GetScriptObjectTable().GetSize(), 3u);
    EXPECT_EQ(SectorsAt(grid, 20, 20, RZSectorType::kScript).size(), 1u);
}

TEST_F(ChunkTest, CoverPointsAnswerFromThreeDimensionalSight)
{
    RZFastFindGrid grid;
    Load(grid, {"rich.qdp", "rich.qdm"});
    const KWArray<RZCoverPoint*>& covers = *RZLevelArtificialIntelligence::mparrayCoverPoints;
    const KWGeoPoint3D threat(120, 140, 20);
    // Behind the low wall: the head sees the threat.
    EXPECT_EQ(covers.Get(0)->mHeadPoint.z, covers.Get(0)->mGroundPoint.z + 50.0f);
    EXPECT_EQ(covers.Get(0)->IsGoodCoverPoint(threat), 1u);
    // Behind the high wall: hidden from both.
    EXPECT_EQ(covers.Get(1)->IsGoodCoverPoint(threat), 2u);
    // Once the patch has taken the low wall away the ground sees it too... and the head first.
    RZPatch* pPatch = grid.GetPatchTable().Get(0);
    pPatch->Apply(1, false);
    pPatch->ApplyFinal(false);
    EXPECT_TRUE(grid.IsReachable(covers.Get(0)->mGroundPoint, threat, 1));
}

TEST_F(ChunkTest, PatchSwitchChangesWhatQueriesSee)
{
    RZFastFindGrid grid;
    Load(grid, {"rich.qdp", "rich.qdm"});
    RZPatch* pPatch = grid.GetPatchTable().Get(0);
    tw_test::FakeElementFX& element = *mElements.mElements[0];
    RZSightObstacle* pLowWall = grid.GetSightObstacleTable().Get(1);
    const KWGeoPoint3D a(140, 140, 10), b(170, 140, 10);
    EXPECT_FALSE(grid.IsReachable(a, b, 1));
    EXPECT_EQ(SectorsAt(grid, 150, 130, RZSectorType::kPatch | RZSectorType::kMouse).size(), 1u);
    EXPECT_TRUE(SectorsAt(grid, 185, 130, RZSectorType::kPatch | RZSectorType::kMouse).empty());
    ASSERT_NE(pPatch->GetMouseSectors(), nullptr);

    RecordingPathFinder pathFinder;
    // Configuration 1 has a transition: nothing changes until it ends.
    pPatch->Apply(1, false);
    EXPECT_EQ(pPatch->GetMouseSectors(), nullptr);
    EXPECT_TRUE(pLowWall->mbActive);
    EXPECT_EQ(element.mulRow, 3u);
    EXPECT_TRUE(mCalls.empty());
    pPatch->ApplyFinal(false);
    EXPECT_EQ(mCalls, (std::vector<std::string>{"stop", "change 0 0 2 replan", "start"}));
    EXPECT_EQ(pPatch->mulCurrent, 1u);
    EXPECT_FALSE(pLowWall->mbActive);
    EXPECT_TRUE(grid.IsReachable(a, b, 1));
    EXPECT_TRUE(SectorsAt(grid, 150, 130, RZSectorType::kPatch | RZSectorType::kMouse).empty());
    EXPECT_EQ(SectorsAt(grid, 185, 130, RZSectorType::kPatch | RZSectorType::kMouse).size(), 1u);
    EXPECT_EQ(element.mulRow, 2u);
    EXPECT_FALSE(pPatch->mbTriggerActive == false && !pPatch->mbSingleUse);

    // Back to 0: no transition, done within Apply.
    mCalls.clear();
    pPatch->Apply(0, false);
    EXPECT_EQ(pPatch->mulCurrent, 0u);
    EXPECT_TRUE(pLowWall->mbActive);
    EXPECT_FALSE(grid.IsReachable(a, b, 1));
    EXPECT_EQ(mCalls.size(), 3u);
    // The current configuration again: nothing at all.
    mCalls.clear();
    pPatch->Apply(0, true);
    EXPECT_TRUE(mCalls.empty());

    // ForceReset from configuration 1 leaves only configuration 0 in force.
    pPatch->Apply(1, false);
    pPatch->ApplyFinal(false);
    pPatch->ForceReset();
    EXPECT_EQ(pPatch->mulCurrent, 0u);
    EXPECT_EQ(pPatch->mulTarget, 0u);
    EXPECT_TRUE(pLowWall->mbActive);
    EXPECT_TRUE(SectorsAt(grid, 185, 130, RZSectorType::kPatch | RZSectorType::kMouse).empty());
    EXPECT_EQ(element.mulRow, 1u);

    pPatch->Deactivate();
    EXPECT_FALSE(pPatch->mbTriggerActive);
    EXPECT_FALSE(element.mbVisible);
    EXPECT_FALSE(pLowWall->mbActive);
    EXPECT_TRUE(SectorsAt(grid, 150, 130, RZSectorType::kPatch | RZSectorType::kMouse).empty());
}

TEST_F(ChunkTest, TriggerSectorOpensForPlayersAndSingleUseStops)
{
    RZFastFindGrid grid;
    Load(grid, {"rich.qdp", "rich.qdm"});
    RZPatch* pPatch = grid.GetPatchTable().Get(0);
    level_test::FakeElement player(level_test::kPlayer, KWGeoPoint2D(160, 140));
    level_test::FakeElement soldier(level_test::kSoldier, KWGeoPoint2D(160, 140));
    pPatch->mpTriggerSector->Cross(&soldier);
    EXPECT_EQ(pPatch->mulTarget, 0u);
    pPatch->mpTriggerSector->Cross(&player);
    EXPECT_EQ(pPatch->GetFirstOccupant(), &player);
    EXPECT_EQ(pPatch->mulTarget, 1u);
    pPatch->ApplyFinal(false);
    pPatch->Enter(&player);  // twice: warned, one entry
    EXPECT_EQ(pPatch->mOccupants.Size(), 1);
    player.mPosition.mPosition = KWGeoPoint2D(10, 10);
    pPatch->mpTriggerSector->Cross(&player);
    EXPECT_EQ(pPatch->GetFirstOccupant(), nullptr);
    EXPECT_EQ(pPatch->mulCurrent, 0u);
    pPatch->Leave(&player);  // not there: warned, list unchanged
    EXPECT_EQ(pPatch->mOccupants.Size(), 0);

    pPatch->mbSingleUse = true;
    pPatch->Apply(1, false);
    pPatch->ApplyFinal(false);
    EXPECT_FALSE(pPatch->mbTriggerActive);
}

TEST_F(ChunkTest, CoverPointHiddenAtTheHeadButSeenFromTheGroundAnswersZero)
{
    RZFastFindGrid grid;
    Load(grid, {"rich.qdp", "rich.qdm"});
    const KWArray<RZCoverPoint*>& covers = *RZLevelArtificialIntelligence::mparrayCoverPoints;
    const KWGeoPoint3D threat(120, 140, 20);
    // The head behind the high wall, the ground point in the open before the low wall.
    RZCoverPoint cover;
    cover.mHeadPoint = covers.Get(1)->mHeadPoint;
    cover.mGroundPoint = KWGeoPoint3D(130, 140, covers.Get(0)->mGroundPoint.z);
    ASSERT_FALSE(grid.IsReachable(cover.mHeadPoint, threat, 1));
    ASSERT_TRUE(grid.IsReachable(cover.mGroundPoint, threat, 1));
    EXPECT_EQ(cover.IsGoodCoverPoint(threat), 0u);
}

// Saves a point's section to a file and answers its bytes.
template <typename Save>
std::string SavedBytes(const char* pszName, Save save)
{
    {
        KWFile file;
        EXPECT_EQ(file.Open(pszName, KWFile::kModeWrite), 0);
        EXPECT_TRUE(save(file));
    }
    return tw_test::ReadFile(pszName);
}

template <typename Load>
void LoadFrom(const char* pszName, Load load)
{
    KWFile file;
    ASSERT_EQ(file.Open(pszName, KWFile::kModeRead), 0);
    EXPECT_TRUE(load(file));
    EXPECT_EQ(file.GetPosition(), file.GetSize()) << pszName;
}

TEST_F(ChunkTest, AIPointSavesMatchTheWrittenLayoutAndRoundTrip)
{
    RZFastFindGrid grid;
    Load(grid, {"rich.qdp", "rich.qdm"});
    RZSector* pSector = grid.LookUpSector(2, 0, "test");
    ASSERT_NE(pSector, nullptr);

    RZCoverPoint cover;
    cover.mbOccupied = true;
    EXPECT_EQ(SavedBytes("c.sav", [&](KWFile& f) { return cover.SerializeStatus(f); }),
              tw_test::ReadFile("cover_status.sav"));
    RZCoverPoint coverIn;
    LoadFrom("cover_status.sav", [&](KWFile& f) { return coverIn.SerializeStatus(f); });
    EXPECT_TRUE(coverIn.mbOccupied);

    RZSeekPoint status;
    status.mulInterestTime = 0x900;
    status.mucInterest = 42;
    EXPECT_EQ(SavedBytes("s.sav", [&](KWFile& f) { return status.SerializeStatus(f); }),
              tw_test::ReadFile("seek_status.sav"));
    RZSeekPoint statusIn;
    statusIn.mbSeeking = true;
    LoadFrom("seek_status.sav", [&](KWFile& f) { return statusIn.SerializeStatus(f); });
    EXPECT_EQ(statusIn.mulInterestTime, 0x900u);
    EXPECT_EQ(statusIn.mucInterest, 42);
    EXPECT_FALSE(statusIn.mbSeeking);

    RZSeekPoint seek;
    seek.x = 170.5f;
    seek.y = 140.0f;
    seek.mpSector = pSector;
    seek.mulInterestTime = 0xFFFFFF00u;
    for (int32_t sl : {3, 7, 15})
        seek.mDirections.InsertLast(sl);
    seek.mucInterest = 75;
    seek.mbSeeking = true;
    EXPECT_EQ(SavedBytes("a.sav", [&](KWFile& f) { return seek.SerializeAllData(f); }),
              tw_test::ReadFile("seek_all.sav"));
    RZSeekPoint seekIn;
    seekIn.mDirections.InsertLast(9);  // emptied by loading
    LoadFrom("seek_all.sav", [&](KWFile& f) { return seekIn.SerializeAllData(f); });
    EXPECT_EQ(seekIn.mpSector, pSector);
    EXPECT_EQ(seekIn.mDirections.GetSize(), 3u);
    EXPECT_EQ(SavedBytes("a2.sav", [&](KWFile& f) { return seekIn.SerializeAllData(f); }),
              tw_test::ReadFile("seek_all.sav"));

    // Cut after a tag, or a direction count far past the file: refused, nothing read past the end.
    const std::string strAll = tw_test::ReadFile("seek_all.sav");
    std::string strHuge = strAll;
    strHuge.replace(34, 4, std::string("\x00\x00\x00\x40", 4));
    for (const std::string& strBad : {strAll.substr(0, 20), strAll.substr(0, 40), strAll.substr(0, 51), strAll.substr(0, 70), strHuge})
    {
        tw_test::WriteFile("bad.sav", strBad);
        KWFile file;
        ASSERT_EQ(file.Open("bad.sav", KWFile::kModeRead), 0);
        RZSeekPoint bad;
        EXPECT_FALSE(bad.SerializeAllData(file)) << strBad.size();
    }

    RZPointArchery archery;
    LoadFrom("archery.rec", [&](KWFile& f) { return archery.InitializeFromMissionStream(f); });
    EXPECT_EQ(archery.x, 300.0f);
    EXPECT_EQ(archery.y, 140.0f);
    EXPECT_EQ(archery.mpSector, pSector);
    EXPECT_EQ(archery.muwLayer, pSector->muwLayer);
    EXPECT_EQ(archery.mbArcheryFlag, 1);
    EXPECT_EQ(archery.mulArcheryData, 0x1234u);
    EXPECT_EQ(SavedBytes("r.sav", [&](KWFile& f) { return archery.Serialize(f); }), tw_test::ReadFile("archery.sav"));
    LoadFrom("archery.sav", [&](KWFile& f) { return archery.Serialize(f); });
    EXPECT_EQ(archery.mpArcher, nullptr);
}

TEST_F(ChunkTest, PatchSerializeRoundTripAndMidChangeRestart)
{
    RZFastFindGrid grid;
    Load(grid, {"rich.qdp", "rich.qdm"});
    RZPatch* pPatch = grid.GetPatchTable().Get(0);
    pPatch->Apply(1, false);  // mid-change: current 0, target 1
    pPatch->mbLocked = true;
    {
        KWFile file;
        ASSERT_EQ(file.Open("patch.sav", KWFile::kModeWrite), 0);
        file.SetVersion(17);
        ASSERT_TRUE(pPatch->Serialize(file));
    }
    pPatch->ApplyFinal(false);
    pPatch->Apply(0, false);
    pPatch->mbLocked = false;
    KWFile file;
    ASSERT_EQ(file.Open("patch.sav", KWFile::kModeRead), 0);
    file.SetVersion(17);
    ASSERT_TRUE(pPatch->Serialize(file));
    EXPECT_TRUE(pPatch->mbLocked);
    EXPECT_EQ(pPatch->mulCurrent, 0u);
    EXPECT_EQ(pPatch->mulTarget, 1u);  // the change to 1 restarted
    EXPECT_EQ(pPatch->GetMouseSectors(), nullptr);
    // A cut save is refused.
    const std::string strBytes = tw_test::ReadFile("patch.sav");
    tw_test::WriteFile("cut.sav", strBytes.substr(0, 20));
    KWFile cut;
    ASSERT_EQ(cut.Open("cut.sav", KWFile::kModeRead), 0);
    EXPECT_FALSE(pPatch->Serialize(cut));
}

TEST_F(ChunkTest, PatchRecordWithoutElementReaderIsFatal)
{
    EXPECT_EXIT(
        {
            tw_test::FakeElementFXFactory* pNone = nullptr;
            RZLevelElementFXFactory::mpFactory = pNone;
            RZFastFindGrid grid;
            Load(grid, {"rich.qdp"});
        },
        ::testing::ExitedWithCode(255), "Patch record read without the scenery element reader");
}

struct BadFile
{
    const char* mpszFile;
    const char* mpszMessage;
};

TEST_F(ChunkTest, BrokenOrMisorderedFilesGetTheirFatalReport)
{
    const BadFile cases[] = {
        {"bad_sght_before_mat.qdp", "Level chunk \"SGHT\" comes before chunk \"MAT \", which it needs"},
        {"bad_sght_before_move.qdp", "Level chunk \"SGHT\" comes before chunk \"MOVE\""},
        {"bad_bond_before_sght.qdp", "Level chunk \"BOND\" comes before chunk \"SGHT\""},
        {"bad_ground_material.qdp",
         "HALT ! STEHENBLEIBEN ! : Trying to associate non-existing material with default sight obstacle !"},
        {"bad_lift_not_lift.qdp", "DA FALLEN MIR DIE OHREN AB : Illegal lift sector : 2 !"},
        {"bad_building_door.qdp", "Non-building & non-lift doors must be of type DEFAULT or GATE \\(128,100\\) !"},
        {"bad_jump_without_line.qdp", "AUF WIEDERSEHEN : Jump-zone \\(80.000000,10.000000\\) has no jump-line !"},
        {"bad_count.qdp", "Material chunk counts 500 records, more than the"},
        {"bad_rdor_patch.qdm", "Level chunk \"RDOR\" comes before chunk \"PAT \""},
        {"bad_patch_after_rdor.qdp", "Level chunk \"PAT \" comes after chunk \"RDOR\""},
    };
    for (const BadFile& bad : cases)
        EXPECT_EXIT(
            {
                RZFastFindGrid grid;
                grid.SizeMap(4, 4);
                tw_test::LoadLevelFile(bad.mpszFile, grid);
            },
            ::testing::ExitedWithCode(255), bad.mpszMessage)
            << bad.mpszFile;
}

TEST_F(ChunkTest, ScriptZoneOfTwoVerticesWarnsAndStaysListed)
{
    RZFastFindGrid grid;
    grid.SizeMap(4, 4);
    ASSERT_TRUE(tw_test::LoadLevelFile("minimal.qdp", grid));
    testing::internal::CaptureStderr();
    ASSERT_TRUE(tw_test::LoadLevelFile("bad_script_zone.qdm", grid));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("ACHTUNG : Script sector with less than 3 points !"),
              std::string::npos);
    grid.Finalize();
    EXPECT_EQ(grid.GetScriptObjectTable().GetSize(), 1u);
}

// Seeded mutations of the rich level, read in child processes: a fatal
// report or a clean load are the only outcomes; a crash, a hang (the alarm)
// or a sanitizer report end the child otherwise and fail. Inside a child a
// fatal report is turned into an exception so that one child reads many
// files; the half-read grid is then abandoned, as the process would be.
struct FatalReport
{
};

std::string Mutant(const std::string& strProto, const std::string& strMission, int iRound)
{
    std::mt19937 random(2121u + static_cast<uint32_t>(iRound));
    std::string strBytes = (iRound % 4 == 3) ? strMission : strProto;
    switch (random() % 3)
    {
    case 0:  // flip a few bytes
        for (int i = 0, n = 1 + int(random() % 4); i < n; ++i)
            strBytes[random() % strBytes.size()] ^= static_cast<char>(1 + random() % 255);
        break;
    case 1:  // cut short
        strBytes.resize(random() % strBytes.size());
        break;
    default:  // lengthen inside
        strBytes.insert(random() % strBytes.size(), std::string(1 + random() % 8, static_cast<char>(random())));
        break;
    }
    return strBytes;
}

TEST_F(ChunkTest, MutatedLevelsNeverCrash)
{
    const std::string strProto = tw_test::ReadFile("rich.qdp");
    const std::string strMission = tw_test::ReadFile("rich.qdm");
    const char* pszRounds = std::getenv("TW_FUZZ_ROUNDS");
    const int kRounds = pszRounds != nullptr ? std::atoi(pszRounds) : 2000;
    // Shared with the children: the round under way, clean loads, fatal reports.
    int* piShared = static_cast<int*>(
        mmap(nullptr, 3 * sizeof(int), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(piShared, MAP_FAILED);
    piShared[0] = piShared[1] = piShared[2] = 0;
    int iStart = 0;
    while (iStart < kRounds)
    {
        fflush(nullptr);
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0)
        {
            // A fatal report comes back as an exception (the callback is armed
            // again for each file); should one still reach the exit, the child
            // ends with 255 without the leak check of a normal exit.
            std::atexit([] { _exit(255); });
            if (std::freopen("/dev/null", "w", stderr) == nullptr)
                _exit(4);
            for (int iRound = iStart; iRound < kRounds; ++iRound)
            {
                piShared[0] = iRound;
                ++piShared[2];  // counted as fatal until it loads
                alarm(10);
                tw_test::WriteFile("mutant.bin", Mutant(strProto, strMission, iRound));
                RZFastFindGrid* pGrid = new RZFastFindGrid;
                gstackChunkSize.clear();
                SetTerminationCallback([](char*, int32_t, const char*) { throw FatalReport(); });
                try
                {
                    pGrid->SizeMap(4, 4);
                    if (iRound % 4 == 3 && !tw_test::LoadLevelFile("rich.qdp", *pGrid))
                        _exit(3);
                    tw_test::LoadLevelFile("mutant.bin", *pGrid);
                    pGrid->Finalize();
                    --piShared[2];
                    ++piShared[1];
                    delete pGrid;
                }
                catch (const FatalReport&)
                {
                }
            }
            _exit(0);
        }
        int iStatus = 0;
        ASSERT_EQ(waitpid(pid, &iStatus, 0), pid);
        const bool bFatal = WIFEXITED(iStatus) && WEXITSTATUS(iStatus) == 255;
        ASSERT_TRUE(bFatal || (WIFEXITED(iStatus) && WEXITSTATUS(iStatus) == 0))
            << "round " << piShared[0] << (WIFSIGNALED(iStatus) ? " signal " : " exit ")
            << (WIFSIGNALED(iStatus) ? WTERMSIG(iStatus) : WEXITSTATUS(iStatus));
        iStart = bFatal ? piShared[0] + 1 : kRounds;
    }
    EXPECT_GT(piShared[1], 0);
    EXPECT_GT(piShared[2], 0);
    munmap(piShared, 3 * sizeof(int));
}
}  // namespace
