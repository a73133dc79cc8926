// Doors, gates and their links; lifts, buildings, elevators and door sectors.
#include <cmath>

#include "KWThreadedInput.h"
#include "RZGate.h"
#include "RZGreyZone.h"
#include "RZPatch.h"
#include "RZSectorBuilding.h"
#include "RZSectorJump.h"
#include "RZSectorLift.h"
#include "ZoneTestSupport.h"

using namespace level_test;

namespace
{
// Exercises gates and the sectors they join on a small grid: door records, costs, rights, links,
// cursors, lift traffic, buildings and elevators, with the saved form of several of them. ReadDoor
// puts a heap door in the grid's gate table and then fills it from a fixture file, so table
// indices follow the order of reading. Tests of a single rule set up a door on the stack instead
// and never add it to the grid. Area 0 is the plain side of most doors and area 2, a lift sector,
// the other.
class GateTest : public ZoneTest
{
protected:
    // The door of a fixture file, owned by the grid's gate table.
    RZDoor* ReadDoor(const std::string& strName, RZSectorBuilding* pBuilding = nullptr)
    {
        KWFile file;
        EXPECT_EQ(file.Open(strName, KWFile::kModeRead), 0);
        RZDoor* pDoor = new RZDoor;
        // The door enters the table before its record is read, so its index equals the number of
        // gates added earlier. CostsByDoorType relies on this when it looks up type 2 at index 2.
        mGrid.AddGate(pDoor);
        pDoor->InitializeFromProtoStream(file, pBuilding);
        // The reader must stop exactly at the end of the file. A field skipped or read twice shows
        // up here even when the values before it look right.
        EXPECT_EQ(file.GetPosition(), file.GetSize()) << strName;
        return pDoor;
    }
    // The cast is unchecked: the fixture has to keep building area 2 as a lift, or every lift test
    // would work on an object of the wrong type.
    RZSectorLift* Lift() { return static_cast<RZSectorLift*>(Area(2)); }
};
}  // namespace

TEST_F(GateTest, ADoorRecordGivesItsRightsStrapPointsAndSector)
{
    RZDoor* pDoor = ReadDoor("door_free.bin");
    EXPECT_EQ(pDoor->mulDoorType, 0u);
    EXPECT_TRUE(pDoor->mbChecksRights);
    EXPECT_EQ(pDoor->mulRights, RZDoor::kBarsPlayers | RZDoor::kBarsCivilians);
    EXPECT_EQ(pDoor->mulAlternateRights, static_cast<uint32_t>(RZDoor::kBarsSoldiers));
    EXPECT_EQ(pDoor->mLocationSecond, KWGeoPoint2D(120, 40));
    // A strap point carries its area besides its coordinates. The costs, rights and links tested
    // below all depend on these areas, not on the position alone.
    EXPECT_EQ(pDoor->mLocationSecond.mpSector, Area(0));
    EXPECT_EQ(pDoor->mLocationFirst, KWGeoPoint2D(250, 50));
    EXPECT_EQ(pDoor->mLocationFirst.mpSector, Area(2));
    EXPECT_EQ(pDoor->mDoorPoint, KWGeoPoint2D(150, 50));
    ASSERT_NE(pDoor->mpDoorSector, nullptr);
    EXPECT_EQ(pDoor->mpDoorSector->mpDoor, pDoor);
    // The door's polygon becomes a sector of its own, found in the grid's table under its own id,
    // and it points back to the door. MouseFocus uses that back pointer.
    EXPECT_EQ(mGrid.GetSectorTable().Get(static_cast<int32_t>(pDoor->mpDoorSector->mulId)), pDoor->mpDoorSector);
    // The second strap point's area has the door on its second side, the first's on its first.
    EXPECT_TRUE((Area(0)->marrayGates.GetLast() == RZSectorMotionArea::Gate{pDoor, true}));
    EXPECT_TRUE((Area(2)->marrayGates.GetLast() == RZSectorMotionArea::Gate{pDoor, false}));
    // A door without a sector polygon keeps none.
    EXPECT_EQ(ReadDoor("door_type_0.bin")->mpDoorSector, nullptr);
}

TEST_F(GateTest, CostsByDoorType)
{
    // The strap points lie at (120, 40) and (250, 50), so the distance is about 130.38. For type 2
    // the first one moves to (310, 50), which makes it about 190.26.
    const float fD = std::sqrt(130.0f * 130.0f + 10.0f * 10.0f);
    const float fMoved = std::sqrt(190.0f * 190.0f + 10.0f * 10.0f);
    // The cost is the distance plus a surcharge: type 1 costs 230.38, type 2 costs 290.26 because
    // its distance is taken after the move. Types 8 and 9 have flat costs of 500 and 200 that
    // ignore the distance.
    const float expected[11] = {fD + 50, fD + 100, fMoved + 100, fD + 50, fD + 50, fD + 50,
                                fD + 50, fD + 50, 500,          200,     fD + 50};
    for (int i = 0; i < 11; ++i)
        EXPECT_FLOAT_EQ(ReadDoor("door_type_" + std::to_string(i) + ".bin")->mfCost, expected[i]) << "type " << i;
    // Type 2 moved its first strap point 60 units away from the door point.
    EXPECT_EQ(static_cast<RZDoor*>(mGrid.GetGateTable().Get(2))->mLocationFirst, KWGeoPoint2D(310, 50));
    // A cornice on one side replaces the surcharge of 50 by 1000, giving about 1130.38 for type 0.
    // The flat cost of type 9 is not touched by it.
    Area(0)->mbCornice = true;
    EXPECT_FLOAT_EQ(ReadDoor("door_type_0.bin")->mfCost, fD + 1000);
    EXPECT_FLOAT_EQ(ReadDoor("door_type_9.bin")->mfCost, 200);
}

TEST_F(GateTest, ADoorRecordNamingAnObstacleAsItsAreaIsFatal)
{
    // The death test runs the statement in a child process, so the fatal exit ends only that child
    // and this process's grid never sees the half-read door.
    EXPECT_EXIT(ReadDoor("door_area_bad.bin"), ::testing::ExitedWithCode(255),
                "VERBOTEN : Door record names sector 1, which is not a sector of kind 0x3 of this level.");
}

TEST_F(GateTest, IsAuthorizedFollowsTypeRightsKindRulesAndLock)
{
    FakeActor player(kPlayer), soldier(kSoldier), civilian(kCivilian), thing(0);
    FakeKey key(27);
    // Each row isolates one rule. The third and fifth arguments of IsAuthorized stay false
    // throughout, so no row depends on them.
    struct Case
    {
        const char* pszWhat;
        uint32_t ulType, ulRights;
        bool bCornice, bLocked, bKey, bCaller, bAllow10;
        FakeActor* pActor;
        bool bExpected;
    } cases[] = {
        {"type 10 refused", 10, 0, false, false, false, false, false, &player, false},
        {"type 10 allowed", 10, 0, false, false, false, false, true, &player, true},
        {"players barred", 0, 0x1, false, false, false, false, false, &player, false},
        {"players barred, soldier", 0, 0x1, false, false, false, false, false, &soldier, true},
        {"civilians barred", 0, 0x2, false, false, false, false, false, &civilian, false},
        {"soldiers barred", 0, 0x4, false, false, false, false, false, &soldier, false},
        {"cornice, civilian", 3, 0, true, false, false, false, false, &civilian, false},
        {"cornice, soldier", 7, 0, true, false, false, false, false, &soldier, true},
        {"lift of players, soldier", 8, 0, false, false, false, false, false, &soldier, false},
        {"lift of players, player", 9, 0, false, false, false, false, false, &player, true},
        {"building door, caller", 1, 0, false, false, false, true, false, &soldier, false},
        {"building door, no caller", 2, 0, false, false, false, false, false, &soldier, true},
        {"building door, caller player", 1, 0, false, false, false, true, false, &player, true},
        {"locked without key", 0, 0, false, true, false, false, false, &player, false},
        {"locked, not a human", 0, 0, false, true, true, false, false, &thing, false},
        {"locked, key carried", 0, 0, false, true, true, false, false, &soldier, true},
        {"locked, key not carried", 0, 0, false, true, true, false, false, &player, false},
    };
    // Only the soldier holds the key, which is why the two last rows differ in nothing but the
    // actor and the result.
    soldier.mpKey = &key;
    // Kind 3 serves players only. Every row's door leads into this lift, but only the rows of
    // types 8 and 9 are decided by it: a soldier still passes the type 0 door.
    Lift()->mulLiftKind = 3;
    for (const Case& c : cases)
    {
        RZDoor door;
        door.mulDoorType = c.ulType;
        door.mulRights = c.ulRights;
        door.mLocationFirst.mpSector = Lift();
        door.mLocationSecond.mpSector = Area(0);
        // The area outlives the row while the door does not, so the flag is written in each row;
        // otherwise a cornice row would make the following ones refuse civilians.
        Area(0)->mbCornice = c.bCornice;
        door.mbLocked = c.bLocked;
        door.mpKey = c.bKey ? &key : nullptr;
        EXPECT_EQ(door.IsAuthorized(c.bCaller, c.pActor, false, c.bAllow10, false), c.bExpected) << c.pszWhat;
    }
    RZGate plain;
    // A gate that is not a door refuses even a player with every flag set, so passing it needs a
    // subclass that overrides the answer.
    EXPECT_FALSE(plain.IsAuthorized(true, &player, true, true, true));
}

TEST_F(GateTest, RightsSwapAndClosedState)
{
    RZDoor door;
    // Reinforcement doors never set their cost: it starts at 0.
    EXPECT_EQ(door.mfCost, 0.0f);
    EXPECT_EQ(door.mfExtraCost, 0.0f);
    door.mulRights = 0x1;
    door.mulAlternateRights = 0x6;
    // The two masks trade places, so a second call would restore the first state: 0x1 and 0x6
    // become 0x6 and 0x1.
    door.SwapRightsPatch();
    EXPECT_EQ(door.mulRights, 0x6u);
    EXPECT_EQ(door.mulAlternateRights, 0x1u);
    EXPECT_FALSE(door.IsClosed());
    // With a patch the door is closed exactly in configuration 0.
    RZPatch patch;
    door.mpPatch = &patch;
    patch.mulCurrent = 0;
    EXPECT_TRUE(door.IsClosed());
    patch.mulCurrent = 1;
    EXPECT_FALSE(door.IsClosed());
    // The patch is declared after the door and is therefore destroyed first. Clearing the pointer
    // keeps the door from holding a dangling one during its own destruction.
    door.mpPatch = nullptr;
}

TEST_F(GateTest, AGreyZoneTellsItsPatchWhetherItIsGreyed)
{
    RZGreyZone zone;
    RZPatch patch;
    zone.mpPatch = &patch;
    // Door closed: the patch follows the zone itself (greyed while nobody shows it).
    zone.CloseDoor();
    EXPECT_EQ(patch.mbGreyed, zone.IsGreyed());
    // A nonzero show count changes the zone's own state, so the second CloseDoor has to pass on
    // the new value and not keep the one from the first call.
    zone.mulShowCount = 1;
    zone.CloseDoor();
    EXPECT_EQ(patch.mbGreyed, zone.IsGreyed());
    // Door open: the room of the patch's scenery decides; without scenery it is not greyed.
    zone.OpenDoor();
    EXPECT_FALSE(patch.mbGreyed);
    // The patch dies before the zone, which was declared earlier, so the link is cut first.
    zone.mpPatch = nullptr;
}

TEST_F(GateTest, ABodyWithinTwentyUnitsOfAStrapPointInItsAreaBlocksTheDoor)
{
    RZDoor door;
    door.mLocationFirst = RZLocation(KWGeoPoint2D(100, 100), 0, Area(0));
    door.mLocationSecond = RZLocation(KWGeoPoint2D(300, 100), 0, Area(2));
    // The limit includes 20 itself: (120, 100) is exactly 20 from the first strap point.
    EXPECT_TRUE(door.ABodyThereWouldBlockThisDoor(RZLocation(KWGeoPoint2D(120, 100), 0, Area(0))));
    // The same position filed under area 2 is compared with the second strap point only, 180 units
    // away, so it does not block.
    EXPECT_FALSE(door.ABodyThereWouldBlockThisDoor(RZLocation(KWGeoPoint2D(120, 100), 0, Area(2))));
    EXPECT_TRUE(door.ABodyThereWouldBlockThisDoor(RZLocation(KWGeoPoint2D(300, 80), 0, Area(2))));
    // At y 79.9 the distance is 20.1, just over the limit. The NAN position below compares false
    // and so blocks nothing.
    EXPECT_FALSE(door.ABodyThereWouldBlockThisDoor(RZLocation(KWGeoPoint2D(300, 79.9f), 0, Area(2))));
    EXPECT_FALSE(door.ABodyThereWouldBlockThisDoor(RZLocation(KWGeoPoint2D(NAN, 100), 0, Area(0))));
}

TEST_F(GateTest, LinksJoinEveryPairOfStrapPointsInOneArea)
{
    // The list of links is global and may already hold entries, so the test counts the difference
    // instead of the size.
    const int32_t slBefore = glistAllGateLinks.Size();
    RZGate* pA = new RZGate;
    RZGate* pB = new RZGate;
    pA->mLocationFirst = RZLocation(KWGeoPoint2D(0, 0), 0, Area(0));
    pA->mLocationSecond = RZLocation(KWGeoPoint2D(0, 40), 0, Area(2));
    pB->mLocationFirst = RZLocation(KWGeoPoint2D(30, 0), 0, Area(2));
    pB->mLocationSecond = RZLocation(KWGeoPoint2D(0, 80), 0, Area(2));
    mGrid.AddGate(pA);
    mGrid.AddGate(pB);
    // One call on one of the gates is enough to link both. Of the four pairs of strap points, the
    // two that share area 2 give a link each.
    pA->Link(pB);
    // Second-first and second-second share area 2; first-anything does not.
    ASSERT_EQ(glistAllGateLinks.Size() - slBefore, 2);
    EXPECT_EQ(pA->mLinksFirst.Size(), 0);
    ASSERT_EQ(pA->mLinksSecond.Size(), 2);
    EXPECT_EQ(pB->mLinksFirst.Size(), 1);
    EXPECT_EQ(pB->mLinksSecond.Size(), 1);
    const RZlinkGate* pLink = pA->mLinksSecond.Get(0);
    EXPECT_EQ(pLink->mpGateTo, pB);
    EXPECT_EQ(pLink->mpGateFrom, pA);
    EXPECT_EQ(pLink->mpArea, Area(2));
    // From (0, 40) to (30, 0) the distance is the root of 900 + 1600, which is 50. The second link
    // runs straight from (0, 40) to (0, 80), which is 40.
    EXPECT_FLOAT_EQ(pLink->mfDistance, 50.0f);
    EXPECT_FLOAT_EQ(pA->mLinksSecond.Get(1)->mfDistance, 40.0f);
    // Both gates hold the same link object, not copies. Seen from pB, the gate at the far end is
    // therefore mpGateFrom, so code walking the links must check which end it stands at.
    EXPECT_EQ(pB->mLinksFirst.Get(0), pLink);
}

TEST_F(GateTest, MouseFocusCursors)
{
    FakeActor near(kPlayer, KWGeoPoint2D(150, 60));
    FakeActor far(kPlayer, KWGeoPoint2D(150, 560));  // 510 from the door point
    // Kinds 25 to 34 have cursors: 199 plus the kind when the key is carried, 209 plus the kind
    // when it is not. Kind 27 gives 226 or 236. Kinds 24 and 35 lie just outside and fall back to
    // the plain cursor 17.
    FakeKey key(27), first(25), last(34), below(24), beyond(35);
    RZSectorMotionArea elevator;
    elevator.mType |= RZSectorType::kElevator;
    enum Patch
    {
        kNone,
        kOpen,
        kClosed
    };
    // The rows also fix the order of the checks, since several conditions hold at once. An open
    // door shows 222 although it is barred and locked; a selection out of reach shows 368 before
    // rights count; barred rights show 221 even with the key carried.
    struct Case
    {
        const char* pszWhat;
        RZLevelElement* pSelected;
        bool bElevator;
        Patch patch;
        uint32_t ulRights;
        bool bLocked;
        const FakeKey* pKey;
        bool bCarried;
        uint16_t uwCursor;
    } cases[] = {
        {"nobody selected", nullptr, false, kClosed, 0, false, nullptr, false, 17},
        {"elevator", &near, true, kClosed, 0, false, nullptr, false, 244},
        // Without a patch a door stands open.
        {"no patch", &near, false, kNone, 0x1, true, &key, false, 222},
        {"open patch", &near, false, kOpen, 0x1, true, &key, false, 222},
        {"nobody within reach", &far, false, kClosed, 0x1, true, &key, true, 368},
        {"players barred", &near, false, kClosed, 0x1, true, &key, true, 221},
        {"locked without a key", &near, false, kClosed, 0x6, true, nullptr, false, 221},
        {"locked, key carried", &near, false, kClosed, 0, true, &key, true, 226},
        {"locked, key elsewhere", &near, false, kClosed, 0, true, &key, false, 236},
        {"first key kind carried", &near, false, kClosed, 0, true, &first, true, 224},
        {"last key kind elsewhere", &near, false, kClosed, 0, true, &last, false, 243},
        {"key kind below", &near, false, kClosed, 0, true, &below, true, 17},
        {"key kind beyond", &near, false, kClosed, 0, true, &beyond, true, 17},
        {"closed, not locked", &near, false, kClosed, 0x6, false, &key, false, 220},
    };
    for (const Case& c : cases)
    {
        RZPatch patch;
        // A row with kNone also gets configuration 0, but the patch is then not attached to the
        // door, and a door without a patch counts as open.
        patch.mulCurrent = c.patch == kOpen ? 1 : 0;
        RZDoor door;
        door.mDoorPoint = KWGeoPoint2D(150, 50);
        door.mLocationFirst.mpSector = c.bElevator ? &elevator : Area(0);
        door.mpPatch = c.patch == kNone ? nullptr : &patch;
        door.mulRights = c.ulRights;
        door.mbLocked = c.bLocked;
        door.mpKey = c.pKey;
        // Both actors get the key here, and far loses it again below when near is selected. In the
        // row out of reach far keeps it, which shows that carrying the key does not help from 510
        // units away.
        near.mpKey = far.mpKey = c.bCarried ? c.pKey : nullptr;
        RZPCList selection;
        if (c.pSelected != nullptr)
        {
            // The one carrying the key need not be the one nearest the door.
            if (c.pSelected == &near)
                selection.InsertLast(&far);
            selection.InsertLast(c.pSelected);
        }
        if (c.bCarried && c.pSelected == &near)
            far.mpKey = nullptr;
        // Level and colour start at values other than the expected 40 and 0, so the checks pass
        // only if MouseFocus writes them.
        KWThreadedInput::muwShadowLevel = 0;
        KWThreadedInput::muwShadowColor = 7;
        RZSectorDoor sector;
        sector.mpDoor = &door;
        sector.MouseFocus(0, selection);
        EXPECT_EQ(KWThreadedInput::muwCurrentCursor, c.uwCursor) << c.pszWhat;
        EXPECT_EQ(KWThreadedInput::muwShadowLevel.load(), 40) << c.pszWhat;
        EXPECT_EQ(KWThreadedInput::muwShadowColor.load(), 0) << c.pszWhat;
        // A patch sector's cursor is its first door's; without doors the plain one.
        RZSectorPatch patchSector;
        patchSector.mpOwner = &patch;
        patch.mDoors.InsertLast(&door);
        // The cursor is moved off the value left by the door sector, so the patch sector has to
        // set it again itself.
        KWThreadedInput::SetCursor(1, true);
        KWThreadedInput::muwShadowLevel = 0;
        patchSector.MouseFocus(0, selection);
        EXPECT_EQ(KWThreadedInput::muwCurrentCursor, c.uwCursor) << c.pszWhat;
        // An empty door list makes the patch sector fall back to cursor 17 whatever the row says.
        // It also drops the pointer to the door before either object is destroyed.
        patch.mDoors.Clear();
        KWThreadedInput::muwShadowLevel = 0;
        KWThreadedInput::muwShadowColor = 7;
        patchSector.MouseFocus(0, selection);
        EXPECT_EQ(KWThreadedInput::muwCurrentCursor, 17u) << c.pszWhat;
        EXPECT_EQ(KWThreadedInput::muwShadowLevel.load(), 40);
        EXPECT_EQ(KWThreadedInput::muwShadowColor.load(), 0);
    }
    // A patch sector with no owner at all must still answer with the plain cursor, so the owner
    // has to be tested before its doors are looked at.
    RZSectorPatch orphan;
    KWThreadedInput::SetCursor(1, true);
    orphan.MouseFocus(0, RZPCList());
    EXPECT_EQ(KWThreadedInput::muwCurrentCursor, 17u);
}

TEST_F(GateTest, SavedDoorAndDoorSectorMatchTheWriter)
{
    RZDoor door;
    door.mulRights = 0x6;
    door.mbLocked = true;
    {
        // The inner block ends the writer's life before the file is read back below, so the
        // comparison sees the finished file.
        KWFile out;
        ASSERT_EQ(out.Open("door_out.bin", KWFile::kModeWrite), 0);
        // Serialize works in both directions: the mode the file was opened in decides whether the
        // door is written or read. The order of fields is thereby shared by both.
        ASSERT_TRUE(door.Serialize(out));
    }
    EXPECT_EQ(tw_test::ReadFile("door_out.bin"), tw_test::ReadFile("door_saved.bin"));
    RZDoor loaded;
    KWFile in;
    ASSERT_EQ(in.Open("door_saved.bin", KWFile::kModeRead), 0);
    ASSERT_TRUE(loaded.Serialize(in));
    EXPECT_EQ(loaded.mulRights, 0x6u);
    EXPECT_TRUE(loaded.mbLocked);
    RZSectorDoor sector;
    KWFile sectorIn;
    ASSERT_EQ(sectorIn.Open("door_sector_saved.bin", KWFile::kModeRead), 0);
    ASSERT_TRUE(sector.Serialize(sectorIn));
    EXPECT_FALSE(sector.mbActive);
    // Cut short: the report and false.
    tw_test::WriteFile("door_short.bin", tw_test::ReadFile("door_saved.bin").substr(0, 18));
    // Only the first 18 bytes were kept, so reading runs out inside the record. Serialize has to
    // report this through its return value instead of ending the program as a bad door record
    // does.
    KWFile shortIn;
    ASSERT_EQ(shortIn.Open("door_short.bin", KWFile::kModeRead), 0);
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(loaded.Serialize(shortIn));
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("Serialize failed reason is"), std::string::npos);
}

TEST_F(GateTest, JumpGateJoinsTheMidpointsAndLetsOnlyPlayersThrough)
{
    RZLineJump first(KWGeoPoint2D(0, 0), KWGeoPoint2D(20, 0)), second(KWGeoPoint2D(0, 100), KWGeoPoint2D(40, 100));
    first.mpMotionArea = Area(0);
    second.mpMotionArea = Area(2);
    // The layers are set before the gate is constructed because the constructor takes them over
    // into its strap points; setting them later would leave the locations unchanged.
    first.muwLayer = 0;
    second.muwLayer = 1;
    RZGateJump* pGate = new RZGateJump(&first, &second);
    mGrid.AddGate(pGate);
    EXPECT_EQ(pGate->mLocationFirst, KWGeoPoint2D(10, 0));
    EXPECT_EQ(pGate->mLocationSecond, KWGeoPoint2D(20, 100));
    EXPECT_EQ(pGate->mLocationSecond.muwLayer, 1);
    // The midpoints (10, 0) and (20, 100) are about 100.5 apart, and a jump adds a flat 200, which
    // makes the cost about 300.5.
    EXPECT_FLOAT_EQ(pGate->mfCost, std::sqrt(100.0f + 10000.0f) + 200.0f);
    FakeActor player(kPlayer), soldier(kSoldier), civilian(kCivilian);
    EXPECT_TRUE(pGate->IsAuthorized(false, &player, false, false, false));
    EXPECT_FALSE(pGate->IsAuthorized(false, &soldier, false, false, false));
    EXPECT_FALSE(pGate->IsAuthorized(false, &civilian, false, false, false));
}

// ---- Lifts ------------------------------------------------------------------

TEST_F(GateTest, LiftDataGivesKindDoorsAndExit)
{
    KWFile file;
    ASSERT_EQ(file.Open("lift.bin", KWFile::kModeRead), 0);
    // The lift reads its own data and creates its doors from it; they land in the grid's gate
    // table, which is why the checks below can name them by their order.
    Lift()->InitializeFromProtoStream(file, &mGrid, false);
    EXPECT_EQ(file.GetPosition(), file.GetSize());
    EXPECT_EQ(Lift()->mulLiftKind, 3u);
    EXPECT_EQ(Lift()->mulExitValue, 7u);
    ASSERT_EQ(mGrid.GetGateTable().Size(), 3);
    // Two doors at the greatest y: the first read is the low door.
    EXPECT_EQ(Lift()->mpLowDoor, mGrid.GetGateTable().Get(0));
    EXPECT_EQ(Lift()->mpHighDoor, mGrid.GetGateTable().Get(1));
    // Stairs of a lift of players: type 4 moves 60, type 6 moves 65 away from the door point.
    EXPECT_EQ(Lift()->mpLowDoor->mLocationFirst, KWGeoPoint2D(250, -20));
    EXPECT_EQ(Lift()->mpHighDoor->mLocationFirst, KWGeoPoint2D(250, 115));
    // From (250, 60) to (240, 80) and from (250, 30) to (240, 20).
    EXPECT_EQ(Lift()->GetLowExitDirection(), KWGeoVector2D(-10, 20).GetSector0to15(0.81915206f));
    EXPECT_EQ(Lift()->GetHighExitDirection(), KWGeoVector2D(-10, -10).GetSector0to15(0.81915206f));
}

TEST_F(GateTest, LiftKindZeroIsReportedAndServesEverybody)
{
    KWFile file;
    ASSERT_EQ(file.Open("lift_kind0.bin", KWFile::kModeRead), 0);
    ::testing::internal::CaptureStderr();
    Lift()->InitializeFromProtoStream(file, &mGrid, false);
    EXPECT_NE(::testing::internal::GetCapturedStderr().find(
                  "DIE EU-GESUNDHEITSMINISTER WARNEN : default lifts are no longer supported, please use a simple "
                  "motion area with \"square\"-doors !"),
              std::string::npos);
    // The kind 0 of the record is stored as 1, the kind that lets civilians in too, so later code
    // need not handle a kind 0 lift read from a record.
    EXPECT_EQ(Lift()->mulLiftKind, 1u);
    EXPECT_EQ(Lift()->mpLowDoor, nullptr);
}

TEST_F(GateTest, LiftKindsChooseWhoMayUseIt)
{
    FakeActor player(kPlayer), soldier(kSoldier), civilian(kCivilian);
    // Kind 3 takes players only, kind 2 turns civilians away, and kind 1 accepts even them.
    struct Case
    {
        uint32_t ulKind;
        FakeActor* pActor;
        bool bExpected;
    } cases[] = {{3, &soldier, false}, {3, &player, true}, {2, &civilian, false},
                 {2, &soldier, true},  {1, &civilian, true}, {2, &player, true}};
    for (const Case& c : cases)
    {
        Lift()->mulLiftKind = c.ulKind;
        EXPECT_EQ(Lift()->IsAuthorized(c.pActor, nullptr, false), c.bExpected) << c.ulKind;
    }
}

TEST_F(GateTest, LiftTrafficCountdownAndRelease)
{
    RZSectorLift& lift = *Lift();
    FakeActor soldier(kSoldier), player(kPlayer);
    RZDoor up, down;
    up.mulDoorType = 4;
    down.mulDoorType = 5;
    // Releasing an empty lift leaves everything at 0.
    lift.SetOccupiedUpwards(&player, false);
    EXPECT_EQ(lift.mulOccupants, 0u);
    EXPECT_EQ(lift.mulPlayerOccupants, 0u);
    EXPECT_EQ(lift.mulCountdown, 0u);
    // No clock runs in this loop: the calls to IsFree themselves wear the wait down. The soldier
    // is refused 100 times and let through on the 101st call, so an additional call anywhere
    // shortens the wait.
    lift.SetOccupiedDownwards(&soldier, true);
    for (int i = 0; i < 100; ++i)
        ASSERT_FALSE(lift.IsFree(&soldier, &up)) << i;
    EXPECT_TRUE(lift.IsFree(&soldier, &up));
    EXPECT_FALSE(lift.IsFree(&soldier, &down));
    EXPECT_FALSE(lift.IsFree(&soldier, nullptr));
    // A player entering a lift of kind 3 through a door releases one occupant.
    lift.mulLiftKind = 3;
    // The soldier from above still counts, so the player makes two occupants, one of them a
    // player. The countdown starts again, now from 80.
    lift.SetOccupiedUpwards(&player, true);
    EXPECT_EQ(lift.mulOccupants, 2u);
    EXPECT_EQ(lift.mulPlayerOccupants, 1u);
    EXPECT_EQ(lift.mulCountdown, 80u);
    lift.Enter(&player, &up);
    EXPECT_EQ(lift.mulOccupants, 1u);
    EXPECT_EQ(lift.mulPlayerOccupants, 0u);
    // This releases the last occupant, and with it both direction flags and the countdown are
    // cleared. A leftover flag would keep the lift reserved for one direction while it stands
    // empty.
    lift.Enter(&soldier, &down);
    EXPECT_EQ(lift.mulOccupants, 0u);
    EXPECT_FALSE(lift.mbUsedUpwards || lift.mbUsedDownwards);
    EXPECT_EQ(lift.mulCountdown, 0u);
    EXPECT_TRUE(lift.IsFreeUpwards());
}

TEST_F(GateTest, SavedLiftMatchesTheWriter)
{
    KWFile in;
    ASSERT_EQ(in.Open("lift_saved.bin", KWFile::kModeRead), 0);
    ASSERT_TRUE(Lift()->Serialize(in));
    // The saved values differ from each other, so two fields read in the wrong order would be
    // noticed. Writing them out again below must give the same bytes, which covers the other
    // direction.
    EXPECT_EQ(Lift()->mulPlayerOccupants, 1u);
    EXPECT_EQ(Lift()->mulOccupants, 2u);
    EXPECT_TRUE(Lift()->mbUsedUpwards);
    EXPECT_FALSE(Lift()->mbUsedDownwards);
    EXPECT_EQ(Lift()->mulCountdown, 77u);
    {
        KWFile out;
        ASSERT_EQ(out.Open("lift_out.bin", KWFile::kModeWrite), 0);
        ASSERT_TRUE(Lift()->Serialize(out));
    }
    EXPECT_EQ(tw_test::ReadFile("lift_out.bin"), tw_test::ReadFile("lift_saved.bin"));
}

// ---- Buildings and elevators ----------------------------------------------

TEST_F(GateTest, BuildingDoorsLeadIntoTheBuildingOnTheTopMotionLayer)
{
    RZSectorBuilding* pBuilding = new RZSectorBuilding;
    // The building is stored in the grid before its record is read, since its doors are created
    // during reading and their first strap point lies in the building itself.
    mGrid.StoreSector(pBuilding);
    KWFile file;
    ASSERT_EQ(file.Open("building.bin", KWFile::kModeRead), 0);
    pBuilding->InitializeFromProtoStream(file, &mGrid, false);
    EXPECT_EQ(file.GetPosition(), file.GetSize());
    ASSERT_EQ(mGrid.GetGateTable().Size(), 1);
    const RZDoor* pDoor = static_cast<const RZDoor*>(mGrid.GetGateTable().Get(0));
    EXPECT_EQ(pDoor->mLocationFirst.mpSector, pBuilding);
    EXPECT_EQ(pDoor->mLocationFirst.muwLayer, 1);
    EXPECT_EQ(pBuilding->marrayGates.Size(), 1);
    FakeActor soldier(kSoldier);
    // An occupant placed from the start gets no real place on the map: it is hidden and set to
    // (-5, -5), and only its sector and layer tell where it is.
    pBuilding->InitOccupant(&soldier);
    EXPECT_EQ(soldier.mPosition.mpSector, pBuilding);
    EXPECT_EQ(soldier.mPosition.muwLayer, 1);
    EXPECT_EQ(soldier.mPosition.mPosition, KWGeoPoint2D(-5, -5));
    EXPECT_FALSE(soldier.mbVisible);
    EXPECT_TRUE(pBuilding->IsAuthorized(&soldier, nullptr, false));
    // The soldier placed above already fills a capacity of 1, so the same question is now answered
    // with no.
    pBuilding->mulCapacity = 1;
    EXPECT_FALSE(pBuilding->IsAuthorized(&soldier, nullptr, false));
}

TEST_F(GateTest, PlayersInABuildingSeeItsBodiesUntilTheLastLeaves)
{
    RZSectorBuilding building;
    FakeMessenger messenger;
    FakeActor dead(kSoldier), carried(kCivilian), player(kPlayer), other(kPlayer), body(kCivilian);
    dead.mbDead = true;
    carried.mbKnockedOut = true;
    // The knocked-out civilian has a carrier, unlike the dead soldier. That alone keeps it hidden
    // when a player comes in and the bodies are shown.
    carried.mpCarrier = &other;
    building.Enter(&dead, nullptr);
    building.Enter(&carried, nullptr);
    EXPECT_FALSE(dead.mbVisible);
    player.mpCarried = &body;
    body.mbDead = true;
    body.mpCarrier = &player;
    building.Enter(&player, nullptr);
    EXPECT_TRUE(dead.mbVisible);
    EXPECT_FALSE(carried.mbVisible);
    EXPECT_FALSE(player.mbVisible);
    // The player brings the body he carries in with him, so one call to Enter adds two occupants
    // to the two already there.
    EXPECT_EQ(building.mlistOccupants.Size(), 4);
    EXPECT_EQ(messenger.mlistSubtypes.Size(), 0);
    // So far no message was sent. From here on the building counts as a car, and each arrival or
    // departure of a player sends one: 49 for entering, 50 for leaving.
    building.mbIsCar = true;
    building.Enter(&other, nullptr);
    building.Leave(&player, nullptr);
    EXPECT_TRUE(player.mbVisible);
    EXPECT_TRUE(body.mbVisible);
    // One player is still inside, so the dead soldier stays visible. Only the departure of the
    // last one hides it again.
    EXPECT_TRUE(dead.mbVisible);
    building.Leave(&other, nullptr);
    EXPECT_FALSE(dead.mbVisible);
    EXPECT_FALSE(carried.mbVisible);
    ASSERT_EQ(messenger.mlistSubtypes.Size(), 3);
    EXPECT_EQ(messenger.mlistSubtypes.Get(0), 49u);
    EXPECT_EQ(messenger.mlistSubtypes.Get(1), 50u);
    EXPECT_EQ(messenger.mpLast, &other);
    // An inactive car sends nothing, so the count stays at three.
    building.mbActive = false;
    building.Enter(&player, nullptr);
    EXPECT_EQ(messenger.mlistSubtypes.Size(), 3);
}

TEST_F(GateTest, KindOfOccupantsCountsTheLiving)
{
    RZSectorBuilding building;
    FakeActor soldier(kSoldier), deadSoldier(kSoldier), civilian1(kCivilian), civilian2(kCivilian), player(kPlayer);
    deadSoldier.mbDead = true;
    // The count starts at a wrong value to show that the call sets it even for an empty building.
    // Kind 2 then stands for nobody to count.
    uint32_t ulCount = 99;
    EXPECT_EQ(building.GetKindOfOccupants(ulCount), 2u);
    EXPECT_EQ(ulCount, 0u);
    for (FakeActor* p : {&deadSoldier, &civilian1, &player, &civilian2})
        building.mlistOccupants.InsertLast(p);
    // The dead soldier and the player are passed over, which leaves two civilians: kind 1, count
    // 2.
    EXPECT_EQ(building.GetKindOfOccupants(ulCount), 1u);
    EXPECT_EQ(ulCount, 2u);
    building.mlistOccupants.InsertLast(&soldier);
    // One living soldier outweighs both civilians. The count covers only the kind returned, so it
    // drops from 2 to 1.
    EXPECT_EQ(building.GetKindOfOccupants(ulCount), 0u);
    EXPECT_EQ(ulCount, 1u);
}

TEST_F(GateTest, ElevatorCabinArrivesThirtyTicksAfterACall)
{
    RZSectorElevator* pElevator = new RZSectorElevator;
    mGrid.StoreSector(pElevator);
    // Being registered as a building is what lets the grid's Hourglass reach the elevator; storing
    // it as a sector alone serves the lookup.
    mGrid.AddBuilding(pElevator);
    RZGate* pA = new RZGate;
    RZGate* pB = new RZGate;
    mGrid.AddGate(pA);
    mGrid.AddGate(pB);
    pElevator->mulCountdown = 0;
    pElevator->mpCurrentGate = pA;
    // The cabin already stands at pA, so the call starts no countdown.
    pElevator->Call(pA);
    EXPECT_EQ(pElevator->mulCountdown, 0u);
    FakeActor soldier(kSoldier);
    pElevator->mlistOccupants.InsertLast(&soldier);
    // With somebody inside, a call from elsewhere is ignored and the cabin stays at pA.
    pElevator->Call(pB);
    EXPECT_EQ(pElevator->mpCurrentGate, pA);
    pElevator->mlistOccupants.Clear();
    pElevator->Call(pB);
    // While the cabin travels it is at no gate, so GetCurrentGate gives null and nobody may enter.
    // The thirtieth tick, after the loop, brings it to pB.
    for (int i = 0; i < 29; ++i)
    {
        mGrid.Hourglass();
        ASSERT_FALSE(pElevator->IsFree(&soldier, pB)) << i;
        ASSERT_EQ(pElevator->GetCurrentGate(), nullptr);
    }
    mGrid.Hourglass();
    EXPECT_TRUE(pElevator->IsFree(&soldier, pB));
    EXPECT_FALSE(pElevator->IsFree(&soldier, pA));
    EXPECT_EQ(pElevator->GetCurrentGate(), pB);
    // Leaving by a gate moves the cabin there at once.
    pElevator->Enter(&soldier, pB);
    pElevator->Leave(&soldier, pA);
    EXPECT_EQ(pElevator->GetCurrentGate(), pA);
    EXPECT_TRUE(pElevator->MouseClicked(0, KWGeoPoint2D(), 0, RZPCList()));
    // Saved and restored: occupants by reference, the gate by its table index.
    FakeActor player(kPlayer);
    // Both actors join the engine's list before saving, because occupants are stored as references
    // that loading has to turn back into actors.
    mEngine.mlistActors.InsertLast(&soldier);
    mEngine.mlistActors.InsertLast(&player);
    pElevator->mlistOccupants.InsertLast(&player);
    pElevator->mulCountdown = 12;
    {
        KWFile out;
        ASSERT_EQ(out.Open("elevator.bin", KWFile::kModeWrite), 0);
        ASSERT_TRUE(pElevator->Serialize(out));
    }
    EXPECT_EQ(tw_test::ReadFile("elevator.bin").size(), 16u + 2u + 4u + 4u + 4u);
    RZSectorElevator loaded;
    // The target starts with a different occupant. Loading must replace the list and not append to
    // it, so only the player may remain.
    loaded.mlistOccupants.InsertLast(&soldier);
    KWFile in;
    ASSERT_EQ(in.Open("elevator.bin", KWFile::kModeRead), 0);
    ASSERT_TRUE(loaded.Serialize(in));
    ASSERT_EQ(loaded.mlistOccupants.Size(), 1);
    EXPECT_EQ(loaded.mlistOccupants.Get(0), &player);
    // The loaded elevator was never stored in the grid, yet it finds the same gate, since the
    // index is looked up in the level's gate table.
    EXPECT_EQ(loaded.mpCurrentGate, pA);
    EXPECT_EQ(loaded.mulCountdown, 12u);
}

TEST_F(GateTest, FinalizeLinksTheGatesAndWarnsOfStrapPointsOnAWall)
{
    // Area 0's edges are walls: a strap point on its corner cannot take a move box.
    RZDoor* pOnWall = new RZDoor;
    pOnWall->mLocationFirst = RZLocation(KWGeoPoint2D(100, 75), 0, Area(0));
    // This is the strap point on the corner. It belongs to area 2, yet the walls of area 0 still
    // count against it.
    pOnWall->mLocationSecond = RZLocation(KWGeoPoint2D(200, 150), 0, Area(2));
    RZDoor* pFree = new RZDoor;
    pFree->mLocationFirst = RZLocation(KWGeoPoint2D(20, 20), 0, Area(0));
    pFree->mLocationSecond = RZLocation(KWGeoPoint2D(250, 50), 0, Area(2));
    mGrid.AddGate(pOnWall);
    mGrid.AddGate(pFree);
    // The check for access tries the known move boxes, so at least one size has to be there before
    // Finalize. Half sizes of 5 and 3 make a box of 10 by 6.
    mGrid.GetMoveBoxHalfSizes().InsertLast(KWGeoVector2D(5, 3));
    ::testing::internal::CaptureStderr();
    mGrid.Finalize();
    const std::string strErr = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(strErr.find("WARNING: Door strap point at (200,150) is not accessible!"), std::string::npos);
    EXPECT_EQ(strErr.find("(100,75)"), std::string::npos);
    EXPECT_EQ(strErr.find("(20,20)"), std::string::npos);
    EXPECT_EQ(strErr.find("(250,50)"), std::string::npos);
    // The warning does not take the door out of the network: it is linked like the other. One link
    // per side also shows that each pair is joined once and no door is joined to itself.
    EXPECT_EQ(pOnWall->mLinksFirst.Size(), 1);
    EXPECT_EQ(pOnWall->mLinksSecond.Size(), 1);
    EXPECT_EQ(pFree->mLinksFirst.Size(), 1);
}
