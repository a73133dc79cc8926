// The grid's part of a save game on whole levels of the independent level
// writer (tests/support/level_writer.py), the references other saved
// objects make to level geometry, and the grid's bookkeeping services.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "LevelGridSupport.h"
#include "LevelTestSupport.h"
#include "RZGate.h"
#include "RZGreyZone.h"
#include "RZLevelArtificialIntelligence.h"
#include "RZPatch.h"
#include "RZPoint.h"
#include "RZRepulsive.h"
#include "RZSectorMaterial.h"
#include "RZSectorScript.h"
#include "RZSightObstacle.h"
#include "TwLevelLoader.h"

namespace
{
class PersistenceTest : public level_test::LevelTest
{
protected:
    PersistenceTest()
    {
        // Runs the level writer with the scratch directory as its target; the tests load their
        // level files from there. The single quotes keep a path with spaces in one piece.
        const std::string strCommand =
            std::string("python3 '") + tw_test::SupportDir() + "/level_writer.py' '" + mScratch.Path() + "'";
        EXPECT_EQ(std::system(strCommand.c_str()), 0);
    }
    ~PersistenceTest() override
    {
        // These arrays are static and outlive any grid, so they are emptied here for the test that
        // runs next.
        level_test::ClearMoveLayers();
        RZLevelArtificialIntelligence::ClearOwnArrays();
    }
    // The world engine's loading of the rich level, counters reset first.
    void Load(RZFastFindGrid& grid)
    {
        // Static state of an earlier load goes first. Several tests load more than one grid, and
        // without the counter reset the new ids would run on and no longer be table positions.
        level_test::ClearMoveLayers();
        RZLevelArtificialIntelligence::ClearOwnArrays();
        RZResetLevelCounters();
        grid.SizeMap(4, 4);
        // The two files are loaded in this order and the grid is finalized after both. A failed
        // ASSERT leaves only this helper, not the calling test.
        ASSERT_TRUE(tw_test::LoadLevelFile("rich.qdp", grid));
        ASSERT_TRUE(tw_test::LoadLevelFile("rich.qdm", grid));
        grid.Finalize();
    }
    static std::string Save(RZFastFindGrid& grid, const std::string& strName)
    {
        KWFile file;
        EXPECT_EQ(file.Open(strName, KWFile::kModeWrite), 0);
        // The same Serialize saves and loads; the mode the file was opened in decides which. The
        // file is closed before its bytes are read back.
        EXPECT_TRUE(grid.Serialize(file));
        file.Close();
        return tw_test::ReadFile(strName);
    }
    static bool Restore(RZFastFindGrid& grid, const std::string& strName)
    {
        KWFile file;
        EXPECT_EQ(file.Open(strName, KWFile::kModeRead), 0);
        // The result is handed back instead of being checked here, because some tests expect
        // loading to fail.
        const bool bOk = grid.Serialize(file);
        file.Close();
        return bOk;
    }
    static RZDoor* FirstDoor(RZFastFindGrid& grid)
    {
        // The kind is compared before the cast, since static_cast checks nothing at run time. Null
        // comes back when the level has no door.
        for (int32_t sl = 0; sl < grid.GetGateTable().Size(); ++sl)
            if (grid.GetGateTable().Get(sl)->mulKind == RZGate::kDoor)
                return static_cast<RZDoor*>(grid.GetGateTable().Get(sl));
        return nullptr;
    }
    static RZPointScript* ScriptPoint(RZFastFindGrid& grid)
    {
        // Relies on the level's first script object being a point. The kind is checked before the
        // cast, which would not notice another class.
        RZObjectScript* p = grid.GetScriptObjectTable().Get(0);
        EXPECT_EQ(p->mulKind, RZObjectScript::kPoint);
        return static_cast<RZPointScript*>(p);
    }
    // The play a save game catches: a patch switched, a door locked, a grey
    // zone shown, static repulsive points made.
    void Play(RZFastFindGrid& grid, int iPoints)
    {
        RZPatch* pPatch = grid.GetPatchTable().Get(0);
        // Apply starts the switch and ApplyFinal completes it. False keeps the script from being
        // notified.
        pPatch->Apply(1, false);
        pPatch->ApplyFinal(false);
        RZDoor* pDoor = FirstDoor(grid);
        ASSERT_NE(pDoor, nullptr);
        pDoor->mbLocked = true;
        pDoor->mulRights = 5;
        grid.GetGreyZoneTable().Get(0)->Show();
        // Each point gets its own radius, so order can be checked after loading: point 0 has inner
        // radius 10, point 1 has 11. The mask keeps the last argument between 0 and 7.
        for (int i = 0; i < iPoints; ++i)
            grid.AddStaticRepulsivePoint(ScriptPoint(grid), 10.0f + i, 20.0f, static_cast<uint32_t>(i) & 7);
    }

    // Members of the fixture, so they outlive the grids, which are locals of the test bodies.
    level_test::FakeEngine mEngine;
    tw_test::FakeElementFXFactory mElements;
};

// A reference written, then read back in the same grid.
template <typename F>
std::string WriteReference(const std::string& strName, F write)
{
    KWFile file;
    EXPECT_EQ(file.Open(strName, KWFile::kModeWrite), 0);
    // The callable decides what is written and in which order; the returned bytes are the exact
    // layout. A failure is recorded but the bytes are still returned.
    EXPECT_TRUE(write(file));
    file.Close();
    return tw_test::ReadFile(strName);
}
// Puts the given bytes into a file and runs the callable on it. The callable's result is returned
// unchecked, so a test can ask for false as well as true.
template <typename F>
bool ReadReference(const std::string& strName, const std::string& strBytes, F read)
{
    tw_test::WriteFile(strName, strBytes);
    KWFile file;
    EXPECT_EQ(file.Open(strName, KWFile::kModeRead), 0);
    const bool bOk = read(file);
    file.Close();
    return bOk;
}
// Low byte first, so U16(3) is 03 00. The braces build the string from two characters, which keeps
// zero bytes that a C string would end at.
std::string U16(uint16_t uw) { return std::string{char(uw & 0xFF), char(uw >> 8)}; }
// Low half first: U32(1000) is e8 03 00 00.
std::string U32(uint32_t ul) { return U16(static_cast<uint16_t>(ul)) + U16(static_cast<uint16_t>(ul >> 16)); }
}  // namespace

TEST_F(PersistenceTest, SavedLoadedAndSavedAgainGivesTheSameBytes)
{
    std::string strFresh, strPlayed;
    {
        // This grid is destroyed with the block, before the saves are loaded into fresh ones.
        RZFastFindGrid grid;
        Load(grid);
        strFresh = Save(grid, "fresh.sav");
        Play(grid, 2);
        strPlayed = Save(grid, "played.sav");
    }
    // If playing changed nothing in the save, the round trip of the second file would prove no
    // more than that of the first.
    EXPECT_NE(strFresh, strPlayed);
    for (const char* pszSave : {"fresh.sav", "played.sav"})
    {
        RZFastFindGrid grid;
        Load(grid);
        ASSERT_TRUE(Restore(grid, pszSave)) << pszSave;
        // Comparing the bytes of a second save covers every field that is written, including those
        // without a check of their own below.
        EXPECT_EQ(Save(grid, std::string("again_") + pszSave), tw_test::ReadFile(pszSave)) << pszSave;
    }
    RZFastFindGrid grid;
    Load(grid);
    ASSERT_TRUE(Restore(grid, "played.sav"));
    EXPECT_EQ(grid.GetPatchTable().Get(0)->mulCurrent, 1u);
    EXPECT_TRUE(FirstDoor(grid)->mbLocked);
    EXPECT_EQ(FirstDoor(grid)->mulRights, 5u);
    ASSERT_EQ(grid.GetStaticRepulsivePointTable().Size(), 2);
    // Play gave point 1 the radius 10 + 1, so the points come back in their order.
    EXPECT_FLOAT_EQ(grid.GetStaticRepulsivePointTable().Get(1).mfInnerRadius, 11.0f);
    // Loading over a switched patch starts it from its first configuration.
    ASSERT_TRUE(Restore(grid, "fresh.sav"));
    // This grid held the played state a moment ago. Patch, door and points must all return to the
    // fresh save's values, not merely keep what they had.
    EXPECT_EQ(grid.GetPatchTable().Get(0)->mulCurrent, 0u);
    EXPECT_FALSE(FirstDoor(grid)->mbLocked);
    EXPECT_EQ(grid.GetStaticRepulsivePointTable().Size(), 0);
}

TEST_F(PersistenceTest, StaticRepulsivePointsAreReplacedWholesale)
{
    std::string strThree;
    uint32_t ulIds[3];
    {
        RZFastFindGrid grid;
        Load(grid);
        // The ids are kept beyond this block, so the points loaded later can be matched with the
        // ones that were saved.
        for (uint32_t& ul : ulIds)
            ul = grid.AddStaticRepulsivePoint(ScriptPoint(grid), 5.0f, 10.0f, 1);
        strThree = Save(grid, "three.sav");
    }
    RZFastFindGrid grid;
    Load(grid);
    // Five points made before loading, with another last argument than the saved three. Appending
    // would give 8 points, replacing gives 3.
    for (int i = 0; i < 5; ++i)
        grid.AddStaticRepulsivePoint(ScriptPoint(grid), 5.0f, 10.0f, 2);
    ASSERT_TRUE(Restore(grid, "three.sav"));
    ASSERT_EQ(grid.GetStaticRepulsivePointTable().Size(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(grid.GetStaticRepulsivePointTable().Get(i).mulId, ulIds[i]);

    // A count beyond what the file holds is refused before anything is read.
    std::string strBroken = strThree.substr(0, strThree.size() - 3 * 50) + "";
    // The points end the file, 50 bytes each, with their count in front. After the 3 * 50 bytes
    // are cut off, the last four bytes are that count, and 3 becomes 1000 with nothing behind it.
    strBroken.replace(strBroken.size() - 4, 4, U32(1000));
    tw_test::WriteFile("broken.sav", strBroken);
    EXPECT_FALSE(Restore(grid, "broken.sav"));
    // The three points from the load before are gone too: a refused count leaves the table empty.
    EXPECT_EQ(grid.GetStaticRepulsivePointTable().Size(), 0);
    // A truncated section fails and says so.
    tw_test::WriteFile("short.sav", strThree.substr(0, 40));
    EXPECT_FALSE(Restore(grid, "short.sav"));
    // Another section's tag is reported with the section's name and refused.
    tw_test::WriteFile("tag.sav", std::string(16, 'x'));
    ::testing::internal::CaptureStderr();
    // Sixteen bytes of x cannot match the section's tag. The message must name the section that
    // was expected, which tells a reader of the log where the stream went wrong.
    EXPECT_FALSE(Restore(grid, "tag.sav"));
    EXPECT_NE(::testing::internal::GetCapturedStderr().find(
                  "Digital signature of readed stream is not valid (expected RZFastFindGrid)"),
              std::string::npos);
}

TEST_F(PersistenceTest, ReferencesAreTablePositions)
{
    RZFastFindGrid grid;
    Load(grid);
    RZSector* pSector = nullptr;
    RZLine* pLine = nullptr;
    RZGate* pGate = nullptr;
    RZPatch* pPatch = nullptr;
    RZSightObstacle* pArea = nullptr;
    RZSightObstacle* pObstacle = nullptr;
    // The order of these calls is the order of the bytes, and the reads further down repeat it.
    // Lines and patches are passed by reference, the others by the address of the pointer.
    const std::string strNone = WriteReference("none.bin", [&](KWFile& f) {
        return RZFastFindGrid::SerializeSectorPointer(f, &pSector) && RZFastFindGrid::SerializeLinePointer(f, pLine) &&
               RZFastFindGrid::SerializeGatePointer(f, &pGate) && RZFastFindGrid::SerializePatchPointer(f, pPatch) &&
               RZFastFindGrid::SerializeProjectionAreaPointer(f, &pArea) &&
               RZFastFindGrid::SerializeSightObstaclePointer(f, &pObstacle);
    });
    // None is written as all bits set in each field's own width: four bytes each for sector, line
    // and gate make 12, two bytes each for patch, projection area and sight obstacle make 6.
    EXPECT_EQ(strNone, std::string(12, '\xFF') + std::string(6, '\xFF'));

    // Real objects: ids for sectors and lines, positions for the others.
    RZSector* const pArea3 = grid.GetSectorTable().Get(3);
    RZLine* pSomeLine = nullptr;
    // Searches from the end for an entry that is not null. The condition tests sl before lowering
    // it, so the body sees Size() - 1 down to 0.
    for (int32_t sl = grid.GetLineTable().Size(); sl-- > 0 && pSomeLine == nullptr;)
        pSomeLine = grid.GetLineTable().Get(sl);
    ASSERT_NE(pSomeLine, nullptr);
    RZGate* const pSecondGate = grid.GetGateTable().Get(1);
    RZPatch* const pSecondPatch = grid.GetPatchTable().Get(1);
    RZSightObstacle* const pDefault = grid.GetProjectionAreaTable().Get(0);
    RZSightObstacle* const pFirst = grid.GetLayer(0)->mObstacles.mpItems[0];
    // Its id is 1 but it is first in layer 0's list. The 0 expected for it below therefore proves
    // that the position is saved and not the id.
    ASSERT_EQ(pFirst->mulId, 1u);
    pSector = pArea3, pLine = pSomeLine, pGate = pSecondGate, pPatch = pSecondPatch, pArea = pDefault, pObstacle = pFirst;
    const std::string strReal = WriteReference("real.bin", [&](KWFile& f) {
        return RZFastFindGrid::SerializeSectorPointer(f, &pSector) && RZFastFindGrid::SerializeLinePointer(f, pLine) &&
               RZFastFindGrid::SerializeGatePointer(f, &pGate) && RZFastFindGrid::SerializePatchPointer(f, pPatch) &&
               RZFastFindGrid::SerializeProjectionAreaPointer(f, &pArea) &&
               RZFastFindGrid::SerializeSightObstaclePointer(f, &pObstacle);
    });
    // Sector 3, the line's id, gate 1 and patch 1, then 0 for the default projection area and 0
    // for the first obstacle, in the same widths as the empty references.
    EXPECT_EQ(strReal, U32(3) + U32(pSomeLine->mulId) + U32(1) + U16(1) + U16(0) + U16(0));
    // Cleared so that the pointers compared below must come from reading.
    pSector = nullptr, pLine = nullptr, pGate = nullptr, pPatch = nullptr, pArea = nullptr, pObstacle = nullptr;
    ASSERT_TRUE(ReadReference("real.bin", strReal, [&](KWFile& f) {
        return RZFastFindGrid::SerializeSectorPointer(f, &pSector) && RZFastFindGrid::SerializeLinePointer(f, pLine) &&
               RZFastFindGrid::SerializeGatePointer(f, &pGate) && RZFastFindGrid::SerializePatchPointer(f, pPatch) &&
               RZFastFindGrid::SerializeProjectionAreaPointer(f, &pArea) &&
               RZFastFindGrid::SerializeSightObstaclePointer(f, &pObstacle);
    }));
    EXPECT_EQ(pSector, pArea3);
    EXPECT_EQ(pLine, pSomeLine);
    EXPECT_EQ(pGate, pSecondGate);
    EXPECT_EQ(pPatch, pSecondPatch);
    EXPECT_EQ(pArea, pDefault);
    EXPECT_EQ(pObstacle, pFirst);
    // All six pointers are set at this point, so reading none has to overwrite them with null and
    // not just leave them.
    ASSERT_TRUE(ReadReference("none.bin", strNone, [&](KWFile& f) {
        return RZFastFindGrid::SerializeSectorPointer(f, &pSector) && RZFastFindGrid::SerializeLinePointer(f, pLine) &&
               RZFastFindGrid::SerializeGatePointer(f, &pGate) && RZFastFindGrid::SerializePatchPointer(f, pPatch) &&
               RZFastFindGrid::SerializeProjectionAreaPointer(f, &pArea) &&
               RZFastFindGrid::SerializeSightObstaclePointer(f, &pObstacle);
    }));
    EXPECT_TRUE(pSector == nullptr && pLine == nullptr && pGate == nullptr && pPatch == nullptr && pArea == nullptr &&
                pObstacle == nullptr);

    // What is not in its table saves as none: a moving scenery's obstacle
    // (its id lies beyond layer 0's list), the default projection area as an
    // obstacle, a gate or a patch of nobody's.
    RZSightObstacle carBody;
    RZPatch* pStray = nullptr;
    // Never added to the grid, so a search of the gate table cannot find it.
    RZGate strayGate;
    pObstacle = &carBody;
    pGate = &strayGate;
    // Two obstacles of two bytes and a gate of four make the first 8 bytes, the patch the last 2.
    EXPECT_EQ(WriteReference("stray.bin",
                             [&](KWFile& f) {
                                 // pDefault itself is const, and the function needs the address of
                                 // a pointer it may change, hence the local copy.
                                 RZSightObstacle* pDefaultObstacle = pDefault;
                                 return RZFastFindGrid::SerializeSightObstaclePointer(f, &pObstacle) &&
                                        RZFastFindGrid::SerializeSightObstaclePointer(f, &pDefaultObstacle) &&
                                        RZFastFindGrid::SerializeGatePointer(f, &pGate) &&
                                        RZFastFindGrid::SerializePatchPointer(f, pStray);
                             }),
              std::string(8, '\xFF') + std::string(2, '\xFF'));

    // The 16-bit sector import: a null entry is null without a report.
    uint16_t uwHole = 0xFFFF;
    // Looks for the first null entry in the sector table. 0xFFFF means that none was found, and
    // the check below is then skipped.
    for (int32_t sl = 0; sl < grid.GetSectorTable().Size() && uwHole == 0xFFFF; ++sl)
        if (grid.GetSectorTable().Get(sl) == nullptr)
            uwHole = static_cast<uint16_t>(sl);
    // Set to a real sector first, so that the null expected after the import is visible as a
    // change.
    pSector = pArea3;
    if (uwHole != 0xFFFF)
    {
        ASSERT_TRUE(ReadReference("hole.bin", U16(uwHole),
                                  [&](KWFile& f) { return RZFastFindGrid::ImportSectorPointerAsUWORD(f, &pSector); }));
        EXPECT_EQ(pSector, nullptr);
    }
    ASSERT_TRUE(ReadReference("u16.bin", U16(3),
                              [&](KWFile& f) { return RZFastFindGrid::ImportSectorPointerAsUWORD(f, &pSector); }));
    EXPECT_EQ(pSector, pArea3);
    // A short field: reported, false, the reference left alone.
    EXPECT_FALSE(ReadReference("short.bin", std::string(1, '\0'),
                               [&](KWFile& f) { return RZFastFindGrid::SerializeSectorPointer(f, &pSector); }));
    // One byte of the four arrived. The pointer still names the sector imported just before, so a
    // caller keeps its old reference when the read returns false.
    EXPECT_EQ(pSector, pArea3);
}

TEST_F(PersistenceTest, ReferencesBeyondTheirTablesAreFatal)
{
    RZFastFindGrid grid;
    Load(grid);
    // The table's length is the first index that is out of range. The cases below use the same
    // boundary value for their own tables.
    const uint32_t ulSectors = grid.GetSectorTable().GetSize();
    RZSector* pSector = nullptr;
    RZLine* pLine = nullptr;
    RZGate* pGate = nullptr;
    RZPatch* pPatch = nullptr;
    RZSightObstacle* pObstacle = nullptr;
    struct Case
    {
        // Only a label for the failure message; the bytes, the reader and the expected text make
        // up the case.
        const char* pszWhat;
        std::string strBytes;
        std::function<bool(KWFile&)> read;
        const char* pszMessage;
    } cases[] = {
        {"sector", U32(ulSectors), [&](KWFile& f) { return RZFastFindGrid::SerializeSectorPointer(f, &pSector); },
         "VERBOTEN : Serializing unknown sector."},
        {"sector u16", U16(static_cast<uint16_t>(ulSectors)),
         [&](KWFile& f) { return RZFastFindGrid::ImportSectorPointerAsUWORD(f, &pSector); },
         "VERBOTEN : Serializing unknown sector."},
        {"line", U32(grid.GetLineTable().GetSize()),
         [&](KWFile& f) { return RZFastFindGrid::SerializeLinePointer(f, pLine); }, "VERBOTEN : Serializing unknown line."},
        {"gate", U32(grid.GetGateTable().GetSize()),
         [&](KWFile& f) { return RZFastFindGrid::SerializeGatePointer(f, &pGate); }, "VERBOTEN : Serializing unknown gate."},
        {"patch", U16(static_cast<uint16_t>(grid.GetPatchTable().GetSize())),
         [&](KWFile& f) { return RZFastFindGrid::SerializePatchPointer(f, pPatch); },
         "VERBOTEN : Serializing unknown patch."},
        {"projection area", U16(static_cast<uint16_t>(grid.GetProjectionAreaTable().GetSize())),
         [&](KWFile& f) { return RZFastFindGrid::SerializeProjectionAreaPointer(f, &pObstacle); },
         "VERBOTEN : Serializing unknown projection area."},
        {"sight obstacle", U16(static_cast<uint16_t>(grid.GetLayer(0)->mObstacles.mulCount)),
         [&](KWFile& f) { return RZFastFindGrid::SerializeSightObstaclePointer(f, &pObstacle); },
         "VERBOTEN : Serializing unknown sight obstacle."},
    };
    // Each case ends its own child process, so one fatal reference does not keep the others from
    // being tried.
    for (const Case& c : cases)
        EXPECT_EXIT(ReadReference("bad.bin", c.strBytes, c.read), ::testing::ExitedWithCode(255), c.pszMessage)
            << c.pszWhat;
    // Writing a sector whose id lies beyond the table is fatal too.
    RZSector stray;
    // The id is set by hand to lie past the end. A gate or obstacle outside its table is saved as
    // none, but a sector in this position ends the program.
    stray.mulId = ulSectors + 4;
    pSector = &stray;
    EXPECT_EXIT(WriteReference("bad.bin", [&](KWFile& f) { return RZFastFindGrid::SerializeSectorPointer(f, &pSector); }),
                ::testing::ExitedWithCode(255), "VERBOTEN : Serializing unknown sector.");
}

TEST_F(PersistenceTest, ScriptOccupantsLightsPatchesOfDoors)
{
    RZFastFindGrid grid;
    Load(grid);
    // The script zone (10, 10)-(30, 30) of layer 0.
    level_test::FakeElement inside(level_test::kPlayer, KWGeoPoint2D(20, 20));
    // The same point as the first element but one layer up, so a test of the position alone would
    // wrongly count it.
    level_test::FakeElement upstairs(level_test::kPlayer, KWGeoPoint2D(20, 20));
    upstairs.mPosition.muwLayer = 1;
    level_test::FakeElement outside(level_test::kPlayer, KWGeoPoint2D(-5, 20));
    level_test::FakeElement away(level_test::kPlayer, KWGeoPoint2D(200, 200));
    for (level_test::FakeElement* p : {&inside, &upstairs, &outside, &away})
        mEngine.mlistActors.InsertLast(p);
    // Fills the zones from the engine's actor list, so the elements have to be in that list by
    // now. Of the four, one is inside the square and on layer 0.
    grid.InitializeScriptSectorOccupants();
    RZSectorScript* pZone = nullptr;
    // Takes the first script object of the sector kind; the kind is compared before the cast
    // because the table also holds points.
    for (int32_t sl = 0; sl < grid.GetScriptObjectTable().Size(); ++sl)
        if (grid.GetScriptObjectTable().Get(sl)->mulKind == RZObjectScript::kSector && pZone == nullptr)
            pZone = static_cast<RZSectorScript*>(grid.GetScriptObjectTable().Get(sl));
    ASSERT_NE(pZone, nullptr);
    ASSERT_EQ(pZone->mlistOccupants.Size(), 1);
    EXPECT_EQ(pZone->mlistOccupants.Get(0), &inside);
    grid.EmptyAllScriptSectors();
    EXPECT_EQ(pZone->mlistOccupants.Size(), 0);

    ASSERT_GE(grid.GetLightTable().Size(), 1);
    EXPECT_EQ(grid.GetLightSectorIndex(static_cast<RZSectorLight*>(grid.GetLightTable().Get(0))), 0);
    RZSectorLight stray;
    // A light that is not in the table gives -1, which a caller has to check before using the
    // result as an index.
    EXPECT_EQ(grid.GetLightSectorIndex(&stray), -1);

    // A door that knows its patch; one listed by a patch only; a reinforcement door.
    RZPatch* pPatch = grid.GetPatchTable().Get(1);
    ASSERT_GE(pPatch->mDoors.Size(), 1);
    RZDoor* pDoor = pPatch->mDoors.Get(0);
    RZPatch decoy;
    // The door now names the decoy while the real patch still lists it. The door's own pointer
    // must win over the lists.
    pDoor->mpPatch = &decoy;
    EXPECT_EQ(grid.GetPatch(pDoor), &decoy);
    pDoor->mpPatch = nullptr;
    // With no pointer of its own, the door is looked up in the patches' door lists, and the patch
    // that lists it is returned.
    EXPECT_EQ(grid.GetPatch(pDoor), pPatch);
    // Restored because the decoy is a local made after the grid and is destroyed before it; the
    // door must not be left pointing there.
    pDoor->mpPatch = pPatch;
    ASSERT_GE(grid.GetReinforcementDoorTable().Size(), 1);
    // Neither a pointer nor a patch's list leads to a patch, so the answer is null.
    EXPECT_EQ(grid.GetPatch(grid.GetReinforcementDoorTable().Get(0)), nullptr);
}

TEST(GridBookkeeping, WallsOfOneMotionSectorOnOneLayer)
{
    // This test does not use the fixture above, so it clears the static layers, resets the
    // counters and makes its own scratch directory.
    level_test::ClearMoveLayers();
    RZResetLevelCounters();
    tw_test::ScratchDir scratch;
    level_test::WriteFixtures(scratch);
    RZFastFindGrid grid;
    level_test::StartLevel(grid, 4, 4, 2);
    RZSectorMotion* pS = new RZSectorMotion;
    RZSectorMotion* pOther = new RZSectorMotion;
    grid.AddSector(pS, 0, false);
    grid.AddSector(pOther, 0, false);
    // Every wall gets the same end points, so geometry cannot tell them apart; the motion sector
    // and the layer are what differ. The sector is set before the line is handed to the grid.
    auto Wall = [&](RZSectorMotion* pSector, uint16_t uwLayer) {
        RZRepulsiveLine* p = new RZRepulsiveLine;
        p->Set(KWGeoPoint2D(10, 10), KWGeoPoint2D(50, 10));
        p->mpSectorMotion = pSector;
        grid.AddLine(p, uwLayer, true);
        return p;
    };
    RZRepulsiveLine* pMine = Wall(pS, 1);
    RZRepulsiveLine* pMineElsewhere = Wall(pS, 0);
    RZRepulsiveLine* pTheirs = Wall(pOther, 1);
    RZRepulsiveLine* pNotAWall = Wall(pS, 1);
    // Same sector and same layer as pMine, different type. It must stay active, so sector and
    // layer are not enough to select a line.
    pNotAWall->mType = RZLineType::kRepulsive;
    RZLine* pPlain = new RZLine;
    pPlain->Set(KWGeoPoint2D(0, 0), KWGeoPoint2D(5, 5));
    pPlain->mType = RZLineType::kObstacle;
    grid.AddLine(pPlain, 1, true);
    grid.Finalize();

    // Sector, layer and type must all match. pMineElsewhere fails on the layer, pTheirs on the
    // sector, pNotAWall and pPlain on the type, which leaves pMine.
    grid.SetLineForMotionSectorActive(false, 1, pS);
    EXPECT_FALSE(pMine->mbActive);
    EXPECT_TRUE(pMineElsewhere->mbActive);
    EXPECT_TRUE(pTheirs->mbActive);
    EXPECT_TRUE(pNotAWall->mbActive);
    EXPECT_TRUE(pPlain->mbActive);
    // The same selection works in the other direction, so a line that is switched off can still be
    // found.
    grid.SetLineForMotionSectorActive(true, 1, pS);
    EXPECT_TRUE(pMine->mbActive);
    level_test::ClearMoveLayers();
}
