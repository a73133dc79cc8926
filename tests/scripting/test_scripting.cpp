/*
 * Exercises the script layer's translation between indices and registry handles, for actors,
 * locations, level objects and sound sources, and the table of natives that scripts call for it.
 * The fixtures build on each other: one holds a world with the script bindings, the next loads a
 * generated level into it, and the last adds a small compiled script that runs two natives in a
 * row. Much of the state under test is static and outlives a case, so several tests put back what
 * they set or registered before their locals go. Failures are told by return value and by text on
 * stderr, which is captured and searched.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

#include "KWSimpleVirtualMachine.h"
#include "RZGate.h"
#include "RZLine.h"
#include "RZPoint.h"
#include "RZScript.h"
#include "RZScriptBindings.h"
#include "RZSequence.h"
#include "RZSound.h"
#include "RZSoundSource.h"
#include "ScbWriter.h"
#include "TwLevelLoader.h"
#include "TwTestSupport.h"
#include "VMCoreCustom.h"
#include "ai/PatrolTestSupport.h"
#include "world/WorldTestSupport.h"

using namespace world_test;

namespace
{
// A handle the registry gave for an object of the kind and forgot again.
uint32_t StaleHandle(uint32_t ulKind)
{
    // Only the address is handed over, so a plain int can stand for an object of whatever kind is
    // asked.
    static int slObject = 0;
    const uint32_t ulHandle = VMCore::mHandleRegistry.Register(&slObject, ulKind);
    // Unregistering goes by object, not by handle, so the returned number was valid once and
    // should now resolve to nothing.
    VMCore::mHandleRegistry.Unregister(&slObject);
    return ulHandle;
}

// Captures stderr from construction until Take. GoogleTest allows one stderr capture at a time, so
// call Take exactly once, and before the next Reports is built.
class Reports
{
public:
    Reports() { ::testing::internal::CaptureStderr(); }
    std::string Take() { return ::testing::internal::GetCapturedStderr(); }
};

// GoogleTest builds a new fixture object for each case, so each one starts with its own world and
// the first scripted element gets index 0.
class ScriptTest : public ::testing::Test
{
protected:
    RZEngine& Engine() { return mWorld.Engine(); }
    template <class T>
    T* Add(T* pElement, bool bScript = true)
    {
        // With bScript false the element joins the world and has a handle, but gets no place in
        // the script registry, so ActorExists refuses it.
        Engine().AddElement(pElement, bScript, true, -1);
        return pElement;
    }

    WorldWith<RZScriptBindings> mWorld;
};
}  // namespace

TEST_F(ScriptTest, RemovingAnElementMovesTheLaterIndicesDown)
{
    Soldier* pFirst = Add(new Soldier());
    Plain* pSecond = Add(new Plain(RZElementType::kObject, true));
    PC* pThird = Add(new PC());
    const uint32_t ulSecond = RZScript::GetHandle(pSecond);
    EXPECT_NE(ulSecond, 0u);
    EXPECT_EQ(RZScript::GetActorIndex(ulSecond), 1);
    EXPECT_EQ(RZScript::GetActorScript(2), RZScript::GetHandle(pThird));

    // Read while the object is alive, because the checks after the delete still need the number.
    const uint32_t ulFirst = RZScript::GetHandle(pFirst);
    // Removal takes the element out of the world but does not destroy it. The test owns it from
    // here and deletes it below.
    Engine().RemoveElement(pFirst, true, false);
    // The hole is closed: the second element drops from 1 to 0 and keeps its handle. An index kept
    // from before a removal can therefore name another element.
    EXPECT_EQ(RZScript::GetActorIndex(ulSecond), 0);
    EXPECT_EQ(RZScript::GetActorScript(0), ulSecond);
    EXPECT_EQ(RZScript::GetActorIndex(ulFirst), -1);
    EXPECT_FALSE(RZScript::ActorExists(ulFirst));
    delete pFirst;
    // Its handle outlives it and names nothing.
    EXPECT_FALSE(RZScript::ActorExists(ulFirst));
    EXPECT_TRUE(RZScript::ActorExists(ulSecond));
}

TEST_F(ScriptTest, UnregisteredMobilesCountOnBehindTheRegistry)
{
    Add(new PC());
    // The PC is the only registered element, at index 0, so this mobile is counted on from the
    // registry's size: 1 + 0 = 1.
    Mobile* pMobile = Add(new Mobile(), false);
    const uint32_t ulMobile = RZScript::GetHandle(pMobile);
    EXPECT_EQ(RZScript::GetActorIndex(ulMobile), 1);
    EXPECT_EQ(RZScript::GetActorScript(1), ulMobile);
    // A mobile is no registered element for the natives.
    EXPECT_FALSE(RZScript::ActorExists(ulMobile));

    // Index -1 means none and gives handle 0 without a report. Any other index out of range gives
    // 0 as well, but with one.
    Reports quiet;
    EXPECT_EQ(RZScript::GetActorScript(-1), 0u);
    EXPECT_EQ(quiet.Take(), "");
    // Indices 0 and 1 are taken, so 2 is the first one past the end. The two extremes would show
    // up an overflow in the index arithmetic.
    for (int32_t slIndex : {2, -2, INT_MAX, INT_MIN})
    {
        Reports reports;
        EXPECT_EQ(RZScript::GetActorScript(slIndex), 0u) << slIndex;
        EXPECT_NE(reports.Take().find("Script Error: Trying to access an invalid actor ID."), std::string::npos);
    }
}

TEST_F(ScriptTest, ALoadedRegistryKeepsItsIndicesAndGaps)
{
    Plain* pElement = Add(new Plain(RZElementType::kObject, true), false);
    Plain* pOther = Add(new Plain(RZElementType::kObject, true), false);
    // Stores at a given index instead of appending: index 3 in an empty registry makes its size 4
    // and leaves 0 to 2 as gaps.
    EXPECT_TRUE(RZScript::UpdateElement(pElement, 3));
    ASSERT_EQ(RZScript::marrayElementsScript.Size(), 4);
    Reports reports;
    EXPECT_EQ(RZScript::GetActorScript(1), 0u);  // a gap holds none, quietly
    EXPECT_EQ(reports.Take(), "");
    EXPECT_EQ(RZScript::GetActorIndex(RZScript::GetHandle(pElement)), 3);

    // Storing over an entry takes the old element out of the registry.
    EXPECT_TRUE(RZScript::UpdateElement(pOther, 3));
    EXPECT_FALSE(RZScript::ActorExists(RZScript::GetHandle(pElement)));
    EXPECT_TRUE(RZScript::ActorExists(RZScript::GetHandle(pOther)));
    // A corrupt index grows nothing.
    EXPECT_FALSE(RZScript::UpdateElement(pElement, 0xFFFFFFFFu));
    // The first index above the limit is refused just like the huge one, and the size stays 4
    // after both.
    EXPECT_FALSE(RZScript::UpdateElement(pElement, RZScript::kulMaxScriptIndex + 1));
    EXPECT_EQ(RZScript::marrayElementsScript.Size(), 4);
}

TEST_F(ScriptTest, ActorChecksRefuseEveryBadHandle)
{
    Soldier* pSoldier = Add(new Soldier());
    PC* pPC = Add(new PC());
    // Has a real handle of the element kind but no registry entry, so it shows that resolving the
    // handle alone is not enough.
    Plain* pLoose = Add(new Plain(RZElementType::kObject, true), false);
    int slOther = 0;
    const uint32_t ulWrongKind = VMCore::mHandleRegistry.Register(&slOther, RZScript::kHandleDoor);
    struct Case
    {
        uint32_t ulHandle;
        const char* pszReport;
    };
    // The first five handles fail as actors, each for a reason of its own. The PC gets past that
    // check and fails only the NPC check, hence the other report.
    const Case aCases[] = {
        {0, "Invalid actor."},
        {0xDEADBEEF, "Invalid actor."},
        {StaleHandle(RZScript::kHandleElement), "Invalid actor."},
        {ulWrongKind, "Invalid actor."},
        {RZScript::GetHandle(pLoose), "Invalid actor."},
        {RZScript::GetHandle(pPC), "Actor must be NPC."},
    };
    for (const Case& c : aCases)
    {
        Reports reports;
        EXPECT_FALSE(RZScript::CheckActorNPC(c.ulHandle, "Probe")) << c.ulHandle;
        EXPECT_NE(reports.Take().find(std::string("Script Error in method Probe: ") + c.pszReport), std::string::npos);
        // Of these handles only the PC's names a registered element. Its index is 1 because the
        // soldier was added first.
        EXPECT_EQ(RZScript::ActorExists(c.ulHandle), c.ulHandle == RZScript::GetHandle(pPC)) << c.ulHandle;
        EXPECT_EQ(RZScript::GetActorIndex(c.ulHandle), c.ulHandle == RZScript::GetHandle(pPC) ? 1 : -1);
    }
    EXPECT_TRUE(RZScript::CheckActorNPC(RZScript::GetHandle(pSoldier), "Probe"));
    // The registry is static, so the address of this local must leave it before the test returns.
    VMCore::mHandleRegistry.Unregister(&slOther);
}

TEST(ScriptChecks, CheckIntComparesItsBoundsAs16BitValues)
{
    struct Case
    {
        int32_t slValue, slLow, slHigh;
        const char* pszReport;  // null: accepted
    };
    // Two checks run in order: low bound above high bound means an empty list, then the value is
    // held against the full bounds. The first compares the low halves as signed numbers: 0 to -1
    // counts as empty, which it would not if -1 were read as 65535. The value is printed unsigned,
    // so -1 appears as 4294967295.
    const Case aCases[] = {
        {3, 0, 5, nullptr},
        {0, 0, 0, nullptr},
        {-4, -5, -1, nullptr},
        {6, 0, 5, "Script Error in method Probe: Integer is 6, must be between 0 and 5."},
        {-1, 0, 5, "Script Error in method Probe: Integer is 4294967295, must be between 0 and 5."},
        // An empty list: count - 1 is below the first index.
        {0, 0, -1, "Script Error in method Probe: No possible integer value. (Empty list?)"},
        // 2 above 0x10001's low half, though not above the whole word.
        {2, 2, 0x10001, "No possible integer value."},
        // 0x10000's low half 0 is not above 5; the value still lies outside.
        {3, 0x10000, 5, "Integer is 3, must be between 65536 and 5."},
    };
    for (const Case& c : aCases)
    {
        Reports reports;
        // A null report doubles as the expected result: the call must return true and print
        // nothing at all.
        EXPECT_EQ(RZScript::CheckInt(c.slValue, c.slLow, c.slHigh, "Probe"), c.pszReport == nullptr) << c.slValue;
        const std::string strReports = reports.Take();
        if (c.pszReport == nullptr)
            EXPECT_EQ(strReports, "");
        else
            EXPECT_NE(strReports.find(c.pszReport), std::string::npos) << strReports;
    }
}

TEST_F(ScriptTest, StoredLocationsLiveUntilTheMissionEnds)
{
    // Stored without a delete anywhere in the test: the script's location list keeps the point
    // from StoreLocation on.
    auto* pPoint = new RZPointScript();
    const uint32_t ulHandle = RZScript::StoreLocation(pPoint);
    EXPECT_EQ(RZScript::GetLocation(ulHandle), static_cast<RZObjectScript*>(pPoint));
    EXPECT_EQ(RZScript::GetLocation(0), nullptr);
    EXPECT_EQ(RZScript::GetLocation(StaleHandle(RZScript::kHandleLocation)), nullptr);
    // Stands in for the end of the mission. The list is emptied and the old handle must no longer
    // resolve.
    RZScript::ClearStatics();
    EXPECT_EQ(RZScript::mlistLocationStorage.Size(), 0);
    EXPECT_EQ(RZScript::GetLocation(ulHandle), nullptr);
}

TEST_F(ScriptTest, AScriptedObjectBuiltWhileRecordingEndsTheRecording)
{
    // Sets up a recording in progress, with values other than zero so that the reset can be seen.
    RZScript::mpSequence = new RZSequence();
    RZScript::mulSequenceLevel = 3;
    RZScript::mulNumberOf = 9;
    {
        VMCoreCustom machine;
        // Freed, not launched: the leak check sees the difference.
        EXPECT_EQ(RZScript::mpSequence, nullptr);
        EXPECT_EQ(RZScript::mulSequenceLevel, 0u);
        EXPECT_EQ(RZScript::mulNumberOf, 0u);
    }
    // The world's own construction does the same.
    RZScript::mpSequence = new RZSequence();
    RZScript::mulSequenceLevel = 2;
    // Building another engine resets the recording and also turns RZScript::mpEngine to the new
    // one. This local is destroyed at the end of the body, before the fixture's world.
    RZEngine second(nullptr, nullptr);
    EXPECT_EQ(RZScript::mpSequence, nullptr);
    EXPECT_EQ(RZScript::mulSequenceLevel, 0u);
    EXPECT_EQ(RZScript::mpEngine, &second);
}

TEST_F(ScriptTest, TheBindingsAnswerTheLowerPorts)
{
    EXPECT_EQ(RZScript::mpEngine, &Engine());
    // The ports are reached through static Get functions. The checks go both ways: what is set
    // through a port must show in RZScript's statics, and the other way round.
    EXPECT_EQ(&RZLevelScript::Get(), static_cast<RZLevelScript*>(&mWorld.mScript));
    int slThis = 0;
    RZLevelScript::Get().SetScriptThis(&slThis);
    EXPECT_EQ(RZScript::pScriptThis, &slThis);
    EXPECT_EQ(RZLevelScript::Get().GetScriptThis(), &slThis);
    // The static would otherwise keep the address of slThis after the test has returned.
    RZScript::pScriptThis = nullptr;

    Plain* pElement = Add(new Plain(RZElementType::kObject, true));
    EXPECT_EQ(RZElementsScript::Get().GetScriptElementIndex(pElement), 0u);
    EXPECT_EQ(RZWorldScript::Get().GetElement(0), pElement);
    // One element is registered, so index 1 is the first past the end and gives null.
    EXPECT_EQ(RZWorldScript::Get().GetElement(1), nullptr);
    RZScript::mulSequenceLevel = 4;
    EXPECT_EQ(RZElementsScript::Get().GetSequenceLevel(), 4u);
    // The level is static, so it goes back to zero for whatever runs next.
    RZScript::mulSequenceLevel = 0;
}

// ---- The level's objects --------------------------------------------------------------

namespace
{
// The level is loaded in the constructor, so a derived fixture's constructor can already count on
// it. ASSERT macros cannot be used in a constructor, so a failed step is recorded by EXPECT and
// the rest still runs.
class LevelScriptTest : public ScriptTest
{
protected:
    LevelScriptTest()
    {
        // Writes the level files into the scratch folder, which must happen before the loads
        // below. The quotes keep a path with spaces in one piece for the shell.
        const std::string strCommand =
            std::string("python3 '") + tw_test::SupportDir() + "/script_fixtures.py' '" + mScratch.Path() + "'";
        EXPECT_EQ(std::system(strCommand.c_str()), 0);
        RZFastFindGrid& grid = Engine().mFastFindGrid;
        // The static pointer must lead to this world's grid, and the grid must have its size
        // before the files are loaded into it.
        RZFastFindGrid::mpFastFindGrid = &grid;
        grid.SizeMap(4, 4);
        // The level has no path graph for the world's path finder to read.
        RZLevelPathFinder* pPathFinder = RZLevelPathFinder::mpPathFinder;
        RZLevelPathFinder::mpPathFinder = nullptr;
        Reports loading;
        EXPECT_TRUE(tw_test::LoadLevelFile("script.qdp", grid));
        EXPECT_TRUE(tw_test::LoadLevelFile("script.qdm", grid));
        // Ends the capture and drops what the loader printed. Without it the first Reports in a
        // test would find a capture still open.
        loading.Take();
        // The pointer is static and belongs to the world's set-up, so it is put back as soon as
        // both files are read.
        RZLevelPathFinder::mpPathFinder = pPathFinder;
        grid.Finalize();
        // Fills the hiking guide, whose path count is the number of ways in Kinds.
        patrol_test::LoadMission(Engine().mHikingGuide, "ways.qdm");
    }
    ~LevelScriptTest() override { tw_test::ClearMoveLayers(); }

    // One pair of translations with the number of valid indices. On failure pToHandle gives 0 and
    // pToIndex gives -1. The report is searched as a substring, so it must match the printed text
    // letter for letter.
    struct Kind
    {
        const char* pszName;
        uint32_t ulKind;
        uint32_t (*pToHandle)(int32_t);
        int32_t (*pToIndex)(uint32_t);
        int32_t slCount;
        const char* pszReport;
    };
    // Built on each call because the counts come from the loaded level. Doors are left out: they
    // share the gate table, where a valid index may belong to a gate that is no door.
    std::vector<Kind> Kinds()
    {
        const RZFastFindGrid& grid = Engine().mFastFindGrid;
        return {
            {"patch", RZScript::kHandlePatch, &RZScript::GetPatchScript, &RZScript::GetPatchIndex,
             grid.GetPatchTable().Size(), "Script Error: Trying to acces an invalid Patch ID."},
            {"location", RZScript::kHandleLocation, &RZScript::GetLocationScript, &RZScript::GetLocationIndex,
             grid.GetScriptObjectTable().Size(), "Script Error: Trying to acces an invalid location ID."},
            {"building", RZScript::kHandleBuilding, &RZScript::GetBuildingScript, &RZScript::GetBuildingIndex,
             grid.GetBuildingTable().Size(), "Script Error: Trying to access an invalid building ID."},
            {"way", RZScript::kHandleWay, &RZScript::GetWayScript, &RZScript::GetWayIndex,
             static_cast<int32_t>(Engine().mHikingGuide.GetPathCount()),
             "Script Error: Trying to access an invalid way ID."},
            {"light zone", RZScript::kHandleLightZone, &RZScript::GetLightZone2Script,
             &RZScript::GetLightZone2Index, grid.GetLightTable().Size(),
             "Script Error: Trying to access an invalid lightzone ID."},
        };
    }

    // Members are built before the constructor's body runs, so the folder and the element factory
    // are both in place when the level loads.
    tw_test::ScratchDir mScratch;
    tw_test::FakeElementFXFactory mPatchElements;
};
}  // namespace

TEST_F(LevelScriptTest, EveryIndexTranslatesToAHandleAndBack)
{
    for (const Kind& kind : Kinds())
    {
        // An empty table would let the loop below pass without checking anything.
        ASSERT_GT(kind.slCount, 0) << kind.pszName;
        std::vector<uint32_t> vecHandles;
        for (int32_t sl = 0; sl < kind.slCount; ++sl)
        {
            const uint32_t ulHandle = kind.pToHandle(sl);
            EXPECT_NE(ulHandle, 0u) << kind.pszName << " " << sl;
            EXPECT_EQ(kind.pToIndex(ulHandle), sl) << kind.pszName;
            // The same object keeps its handle.
            EXPECT_EQ(kind.pToHandle(sl), ulHandle) << kind.pszName;
            uint32_t ulKind = 0;
            EXPECT_TRUE(VMCore::mHandleRegistry.GetKind(ulHandle, ulKind));
            EXPECT_EQ(ulKind, kind.ulKind) << kind.pszName;
            vecHandles.push_back(ulHandle);
        }
    }
    // Points and zones alike come back as their own kind of location.
    const KWArray<RZObjectScript*>& objects = Engine().mFastFindGrid.GetScriptObjectTable();
    // The lines below dereference what they look up, so the test stops here unless indices 1 and 2
    // exist.
    ASSERT_EQ(objects.Size(), 3);
    EXPECT_EQ(RZScript::GetLocation(RZScript::GetLocationScript(2))->mulKind, RZObjectScript::kSector);
    EXPECT_EQ(RZScript::GetLocation(RZScript::GetLocationScript(1))->mulKind, RZObjectScript::kPoint);
}

TEST_F(LevelScriptTest, DoorsAreTheGatesThatAreDoors)
{
    const KWArray<RZGate*>& gates = Engine().mFastFindGrid.GetGateTable();
    int32_t slDoors = 0;
    for (int32_t sl = 0; sl < gates.Size(); ++sl)
    {
        Reports reports;
        // A door's index is its place among all gates, not its number among the doors. Other gates
        // give 0 and the same report as a bad index.
        const uint32_t ulHandle = RZScript::GetDoorScript(sl);
        if (gates.Get(sl)->mulKind == RZGate::kDoor)
        {
            ++slDoors;
            EXPECT_EQ(VMCore::mHandleRegistry.Resolve(ulHandle, RZScript::kHandleDoor), gates.Get(sl));
            EXPECT_EQ(RZScript::GetDoorIndex(ulHandle), sl);
            EXPECT_EQ(reports.Take(), "");
        }
        else
        {
            EXPECT_EQ(ulHandle, 0u) << sl;
            EXPECT_NE(reports.Take().find("Script Error: Trying to acces an invalid gate ID."), std::string::npos);
        }
    }
    // The two bounds together prove that both branches above ran at least once.
    EXPECT_GT(slDoors, 0);
    EXPECT_LT(slDoors, gates.Size());
}

TEST_F(LevelScriptTest, BadIndicesAndHandlesGiveNoneWithTheirReport)
{
    std::vector<Kind> kinds = Kinds();
    // Doors join here because a bad index or handle fails for them as for the other kinds.
    kinds.push_back({"door", RZScript::kHandleDoor, &RZScript::GetDoorScript, &RZScript::GetDoorIndex,
                     Engine().mFastFindGrid.GetGateTable().Size(), "Script Error: Trying to acces an invalid gate ID."});
    // A handle of every kind, each the wrong kind for all the others.
    std::vector<uint32_t> vecAnyKind;
    // Handles are stored in the order of kinds, which the skip by position below relies on. For
    // doors index 1 is asked, as the entry must be a gate that is a door.
    for (const Kind& kind : kinds)
        vecAnyKind.push_back(kind.pToHandle(kind.ulKind == RZScript::kHandleDoor ? 1 : 0));
    // Comes after the last kind, so its position matches none of them and it is tried against
    // each.
    vecAnyKind.push_back(RZScript::GetHandle(Add(new Soldier())));

    for (size_t ul = 0; ul < kinds.size(); ++ul)
    {
        const Kind& kind = kinds[ul];
        // -1 is none for the kinds that allow it; buildings and light zones have no none.
        const bool bNoneIsBad = kind.ulKind == RZScript::kHandleBuilding || kind.ulKind == RZScript::kHandleLightZone;
        // The count itself is the first index past the end.
        for (int32_t slIndex : {-1, -2, kind.slCount, kind.slCount + 1000, INT_MAX, INT_MIN})
        {
            Reports reports;
            EXPECT_EQ(kind.pToHandle(slIndex), 0u) << kind.pszName << " " << slIndex;
            const std::string strReports = reports.Take();
            if (slIndex == -1 && !bNoneIsBad)
                EXPECT_EQ(strReports, "") << kind.pszName;
            else
                EXPECT_NE(strReports.find(kind.pszReport), std::string::npos) << kind.pszName << " " << slIndex;
        }
        std::vector<uint32_t> vecBad = {0, 0xDEADBEEF, StaleHandle(kind.ulKind)};
        // Leaves out only the kind's own valid handle. With six kinds and the soldier there are
        // seven handles, so six are added to the three above and nine are tried.
        for (size_t ulOther = 0; ulOther < vecAnyKind.size(); ++ulOther)
            if (ulOther != ul)
                vecBad.push_back(vecAnyKind[ulOther]);
        for (uint32_t ulHandle : vecBad)
            EXPECT_EQ(kind.pToIndex(ulHandle), -1) << kind.pszName << " " << ulHandle;
    }
}

TEST_F(ScriptTest, SoundSourcesAnswerOnlyWhileTheSoundRuns)
{
    RZSound sound;
    // The engine only borrows this local. The pointer is cleared at the end because the sound is
    // destroyed before the fixture's world.
    Engine().mpSound = &sound;
    auto* pFirst = new RZSoundSource();
    auto* pSecond = new RZSoundSource();
    // The manager takes the sources in the order they are added, so the first is index 0 and the
    // second index 1.
    ASSERT_TRUE(sound.mpSourceManager->AddSoundSource(pFirst));
    ASSERT_TRUE(sound.mpSourceManager->AddSoundSource(pSecond));

    // Off, and nothing looked up yet.
    EXPECT_EQ(RZScript::GetSoundSourceScript(1), 0u);
    sound.mbActive = true;
    const uint32_t ulSecond = RZScript::GetSoundSourceScript(1);
    EXPECT_NE(ulSecond, 0u);
    EXPECT_EQ(RZScript::GetSoundSourceIndex(ulSecond), 1);
    sound.mbActive = false;
    // Off: the last lookup answers whatever index is asked, and no index is known.
    EXPECT_EQ(RZScript::GetSoundSourceScript(0), ulSecond);
    EXPECT_EQ(RZScript::GetSoundSourceIndex(ulSecond), -1);

    sound.mbActive = true;
    const uint32_t ulFirst = RZScript::GetSoundSourceScript(0);
    // The handle was fetched just before, so ulFirst now names a source that is gone.
    EXPECT_TRUE(sound.mpSourceManager->DeleteSoundSource(pFirst));
    int slOther = 0;
    const uint32_t ulWrongKind = VMCore::mHandleRegistry.Register(&slOther, RZScript::kHandlePatch);
    for (uint32_t ulHandle : {0u, 0xDEADBEEFu, ulFirst, ulWrongKind, StaleHandle(RZScript::kHandleSoundSource)})
    {
        Reports reports;
        EXPECT_EQ(RZScript::GetSoundSourceIndex(ulHandle), -1) << ulHandle;
        EXPECT_NE(reports.Take().find("ScriptError: unknow sound source in GetSoundSourceIndex !"), std::string::npos);
    }
    VMCore::mHandleRegistry.Unregister(&slOther);
    // Index 0 is the deleted source: its slot stays empty and the second source does not move
    // down, unlike the actors. Index 2 is past the end, and -1 is reported here instead of passing
    // as none.
    for (int32_t slIndex : {0, 2, -1, INT_MIN})
    {
        Reports reports;
        EXPECT_EQ(RZScript::GetSoundSourceScript(slIndex), 0u) << slIndex;
        EXPECT_NE(reports.Take().find("Trying to get a sound source that has already been destroyed !"),
                  std::string::npos);
    }
    // A failed lookup is what is remembered.
    sound.mbActive = false;
    // The last lookup, for INT_MIN, failed and left 0 behind, so the earlier ulSecond no longer
    // comes back.
    EXPECT_EQ(RZScript::GetSoundSourceScript(1), 0u);
    sound.mbActive = true;
    // Fills the remembered handle again. It would otherwise be 0 already, and the check after
    // ClearStatics would prove nothing.
    RZScript::GetSoundSourceScript(1);
    RZScript::ClearStatics();
    sound.mbActive = false;
    EXPECT_EQ(RZScript::GetSoundSourceScript(1), 0u);
    Engine().mpSound = nullptr;
}

// ---- The native table ------------------------------------------------------------------

namespace
{
// Native calls as a compiled script makes them: each function hands its
// parameter to one native, then the native's result to another.
class NativeTest : public LevelScriptTest
{
protected:
    NativeTest()
    {
        scb::FileWriter writer;
        scb::ClassWriter& probe = writer.AddClass("Probe");
        // Writes one function of the script. Local 0 takes the parameter; local 4 takes the first
        // native's result, is passed to the second native, and then holds the value returned. With
        // natives 3 and 10, index 1 becomes a handle and then index 1 again.
        const auto chain = [&](const char* pszName, uint32_t ulFirst, uint32_t ulSecond) {
            probe.Function(pszName).Begin(8, 0).GetPar(scb::Local(0), 0);
            probe.Quad(scb::NativeParam, scb::Local(0)).Native(ulFirst).Quad(scb::NativeGetReturn, scb::Local(4));
            probe.Quad(scb::NativeParam, scb::Local(4)).Native(ulSecond).Quad(scb::NativeGetReturn, scb::Local(4));
            probe.RetVal(scb::Local(4));
        };
        // Pairs each native with the one seven slots on: Kind3 chains 3 and 10, Kind9 chains 9 and
        // 16.
        for (uint32_t ul = 3; ul <= 9; ++ul)
            chain(("Kind" + std::to_string(ul)).c_str(), ul, ul + 7);
        chain("Light", 205, 206);
        // Slot 17 holds no native, so the call fails there and the second native is not reached.
        chain("Empty", 17, 10);
        tw_test::WriteFile("probe.scb", writer.Bytes());
        // Reads the file just written, so it has to come after WriteFile.
        EXPECT_TRUE(KWSimpleVirtualMachine::Initialize("probe"));
    }
    // Runs before the base fixtures are torn down, so the scripts are dropped while the world
    // still exists.
    ~NativeTest() override { KWSimpleVirtualMachine::Destroy(); }

    int32_t Run(VMCore& machine, const std::string& strFunction, int32_t slArgument, bool bExpectRun = true)
    {
        // The argument is pushed as its four raw bytes, the size of the local that the function
        // reads it into.
        machine.PushParameter(reinterpret_cast<const uint8_t*>(&slArgument), 4);
        EXPECT_EQ(machine.Call(strFunction), bExpectRun) << strFunction;
        // Neither an index nor the -1 for none, so a result that was never filled in cannot pass
        // for a real answer.
        int32_t slResult = -99;
        if (bExpectRun)
            machine.GetReturnValue(slResult);
        // Checked after failed calls too: a parameter left on the native stack would be there for
        // the next native.
        EXPECT_EQ(machine.GetNativeStack().mslTop, 0) << strFunction;
        return slResult;
    }
};
}  // namespace

TEST_F(NativeTest, TheTableHoldsTheTranslationsInTheirSlots)
{
    // Two actors are needed, since Kind3 below asks for index 1.
    Add(new Soldier());
    Add(new PC());
    VMCoreCustom machine;
    ASSERT_EQ(VMCore::mslNativeFunctionsCount, 264);
    ASSERT_TRUE(machine.Bind("Probe"));
    // Index to handle in 3 to 9, handle to index seven slots on.
    EXPECT_EQ(Run(machine, "Kind3", 1), 1);
    EXPECT_EQ(Run(machine, "Kind5", 1), 1);
    EXPECT_EQ(Run(machine, "Kind6", 2), 2);
    EXPECT_EQ(Run(machine, "Kind8", 1), 1);
    EXPECT_EQ(Run(machine, "Kind9", 1), 1);
    EXPECT_EQ(Run(machine, "Light", 0), 0);
    // None in, none out.
    EXPECT_EQ(Run(machine, "Kind3", -1), -1);
    // The first native turns -1 into handle 0 and the second turns handle 0 back into -1.
    EXPECT_EQ(Run(machine, "Kind4", -1), -1);
    // The sound is off: no source is known.
    EXPECT_EQ(Run(machine, "Kind7", 0), -1);

    // A slot without a native is the interpreter's fault.
    Reports reports;
    Run(machine, "Empty", 0, false);
    EXPECT_NE(reports.Take().find("No native function 17"), std::string::npos);
}

TEST_F(NativeTest, TheLastMachineTakesTheTableAndTheNextOneBringsItBack)
{
    // The world's machine holds the table for the test; a second world
    // stands in for the next mission.
    mWorld.mpEngine.reset();
    // The table goes with the last machine, so no other machine may be alive at this point.
    EXPECT_EQ(VMCore::mparrayNativeFunctions, nullptr);
    {
        VMCoreCustom machine;
        // The checks below index the table, so the test must stop here if it was not built again.
        ASSERT_NE(VMCore::mparrayNativeFunctions, nullptr);
        EXPECT_EQ(VMCore::mslNativeFunctionsCount, 264);
        EXPECT_EQ(VMCore::mparrayNativeFunctions[3], &VMCoreCustom::IGetActorScript);
        EXPECT_EQ(VMCore::mparrayNativeFunctions[206], &VMCoreCustom::IGetLightZone2Index);
        EXPECT_EQ(VMCore::mparrayNativeFunctions[2], nullptr);
        // The last slot, as 264 entries run from 0 to 263.
        EXPECT_EQ(VMCore::mparrayNativeFunctions[263], nullptr);
    }
    EXPECT_EQ(VMCore::mparrayNativeFunctions, nullptr);
    // Gives the fixture an engine again before it is torn down, as Engine() has nothing to return
    // while the pointer is empty.
    mWorld.mpEngine = std::make_unique<RZEngine>(nullptr, nullptr);
}
