// The patrol paths' saves and scripts: the guide's and the cursor's sections
// against the writer's layouts, refusals of damaged sections, and the
// waypoint's script events in a real compiled script.
#include "PatrolTestSupport.h"

#include <vector>

#include "RZElement.h"
#include "RZGlobalOptions.h"
#include "RZLevelScript.h"
#include "ScbWriter.h"
#include "TwInertElement.h"

using patrol_test::LoadMission;
using patrol_test::PatrolLevel;

namespace
{
// Base fixture for the save tests. Save and Read take the Serialize call as a lambda, so the
// cursor's and the guide's sections go through the same steps: written to out.sav or read from a
// named file, with the bytes or the reported text handed back for comparison.
class PatrolSave : public patrol_test::FixtureSuite
{
protected:
    // What Load prints to stderr is captured and dropped. The capture has to end here, because
    // gtest allows one stderr capture at a time and Read starts its own.
    PatrolSave()
    {
        ::testing::internal::CaptureStderr();
        EXPECT_TRUE(mLevel.Load("paths.qdp"));
        ::testing::internal::GetCapturedStderr();
    }
    // Writes through the section's own Serialize; answers the bytes.
    template <typename F>
    std::string Save(F serialize)
    {
        {
            // The inner scope ends the file's life before ReadFile opens out.sav again; otherwise
            // the bytes might not be on disk yet.
            KWFile file;
            EXPECT_EQ(file.Open("out.sav", KWFile::kModeWrite), 0);
            EXPECT_TRUE(serialize(file));
        }
        return tw_test::ReadFile("out.sav");
    }
    // Reads a file through it; answers the result and what was reported.
    template <typename F>
    std::pair<bool, std::string> Read(const char* pszFile, F serialize)
    {
        KWFile file;
        EXPECT_EQ(file.Open(pszFile, KWFile::kModeRead), 0) << pszFile;
        ::testing::internal::CaptureStderr();
        const bool b = serialize(file);
        return {b, ::testing::internal::GetCapturedStderr()};
    }

    PatrolLevel mLevel;
    RZHikingGuide mGuide;
};

RZpathHistoryEntry Entry(float fX, float fY, RZSector* pSector, uint16_t uwLayer, uint32_t ulDirection,
                         uint16_t uwDistance)
{
    RZpathHistoryEntry entry;
    entry.mLocation = RZLocation(KWGeoPoint2D(fX, fY), uwLayer, pSector);
    entry.mulDirection = ulDirection;
    entry.muwDistance = uwDistance;
    return entry;
}
}  // namespace

// A cursor's bytes are compared with a stored file, then that file is read into another cursor and
// written again. Equal bytes both times show that reading loses nothing the section holds.
TEST_F(PatrolSave, TheCursorsSectionHasTheWritersLayout)
{
    LoadMission(mGuide, "good.qdm");
    RZPath cursor;
    cursor.Init(0);
    // 1, 2, back to 1 (going backwards), then set to 2: current 2, previous 1.
    ++cursor;
    ++cursor;
    ++cursor;
    // Setting the index moves the old current, 1, to previous but leaves the direction alone, so
    // the cursor still runs backwards.
    cursor.SetCurrentWaypointIndex(2);
    ASSERT_FALSE(cursor.IsForward());
    // The third entry takes the edge cases: a null sector, a layer other than 0 and direction 15,
    // the highest the reader accepts.
    for (const RZpathHistoryEntry& e : {Entry(100.0f, 450.0f, mLevel.Sector(0), 0, 4, 0),
                                        Entry(130.5f, 450.0f, mLevel.Sector(0), 0, 4, 30),
                                        Entry(160.0f, 451.0f, nullptr, 1, 15, 59)})
        cursor.GetHistory().InsertLast(e);
    const std::string strGolden = tw_test::ReadFile("cursor_good.sav");
    EXPECT_EQ(Save([&](KWFile& f) { return cursor.SerializeStatus(f); }), strGolden);

    // Read back into a fresh cursor: the path is bound and the indices read stay.
    RZPath loaded;
    const auto result = Read("cursor_good.sav", [&](KWFile& f) { return loaded.SerializeStatus(f); });
    EXPECT_TRUE(result.first) << result.second;
    // The loaded cursor was never given a path; it found the guide's own path object from the
    // number in the file. The mission therefore has to be loaded before a cursor is read.
    EXPECT_EQ(loaded.GetPath(), mGuide.GetPath(0));
    EXPECT_EQ(loaded.GetCurrentWaypointIndex(), 2u);
    EXPECT_EQ(loaded.GetPreviousWaypointIndex(), 1u);
    EXPECT_FALSE(loaded.IsForward());
    ASSERT_EQ(loaded.GetHistory().Size(), 3);
    EXPECT_EQ(loaded.GetHistory().Get(1).mLocation.x, 130.5f);
    EXPECT_EQ(loaded.GetHistory().Get(1).mLocation.mpSector, mLevel.Sector(0));
    EXPECT_EQ(loaded.GetHistory().Get(2).mLocation.mpSector, nullptr);
    EXPECT_EQ(loaded.GetHistory().Get(2).mLocation.muwLayer, 1u);
    EXPECT_EQ(loaded.GetHistory().Get(2).mulDirection, 15u);
    EXPECT_EQ(loaded.GetHistory().Get(2).muwDistance, 59u);
    EXPECT_EQ(Save([&](KWFile& f) { return loaded.SerializeStatus(f); }), strGolden);

    // No path: -1, and a history emptied by the load.
    RZPath none;
    EXPECT_EQ(Save([&](KWFile& f) { return none.SerializeStatus(f); }), tw_test::ReadFile("cursor_none.sav"));
    // Read into the cursor that still has a path and three entries, to show that loading replaces
    // the old state instead of adding to it.
    const auto again = Read("cursor_none.sav", [&](KWFile& f) { return loaded.SerializeStatus(f); });
    EXPECT_TRUE(again.first) << again.second;
    EXPECT_EQ(loaded.GetPath(), nullptr);
    EXPECT_EQ(loaded.GetPathNumber(), -1);
    EXPECT_EQ(loaded.GetHistory().Size(), 0);
}

// The section stores an index in one byte: 300 is 256 + 44 and comes back as 44, the previous 299
// as 43. The path number 3 is unchanged.
TEST_F(PatrolSave, IndicesKeepOnlyTheirLowByte)
{
    LoadMission(mGuide, "long.qdm");
    RZPath cursor;
    cursor.Init(3);
    cursor.SetCurrentWaypointIndex(299);
    cursor.SetCurrentWaypointIndex(300);
    EXPECT_EQ(Save([&](KWFile& f) { return cursor.SerializeStatus(f); }), tw_test::ReadFile("cursor_300.sav"));
    RZPath loaded;
    const auto result = Read("cursor_300.sav", [&](KWFile& f) { return loaded.SerializeStatus(f); });
    EXPECT_TRUE(result.first) << result.second;
    EXPECT_EQ(loaded.GetPathNumber(), 3);
    EXPECT_EQ(loaded.GetCurrentWaypointIndex(), 44u);
    EXPECT_EQ(loaded.GetPreviousWaypointIndex(), 43u);
}

// Reading has to answer false and report the matching reason. Path number -1 is valid and means no
// path, which is why -2 is a case of its own. A fresh cursor per file keeps the cases apart.
TEST_F(PatrolSave, DamagedCursorSectionsAreRefused)
{
    LoadMission(mGuide, "good.qdm");
    const std::pair<const char*, const char*> cases[] = {
        {"cursor_unknown_path.sav", "Serialize failed reason is a path number the guide does not hold"},
        {"cursor_minus_two.sav", "Serialize failed reason is a path number the guide does not hold"},
        {"cursor_index_outside.sav", "Serialize failed reason is a waypoint index outside the path"},
        {"cursor_previous_outside.sav", "Serialize failed reason is a waypoint index outside the path"},
        {"cursor_history_count.sav", "Serialize failed reason is more history entries than the bytes left hold"},
        {"cursor_direction.sav", "Serialize failed reason is a history direction above 15"},
        {"cursor_cut.sav", "Serialize failed reason is read error"},
        {"cursor_bad_tag.sav", "Digital signature of readed stream is not valid (expected RZPath::SerializeStatus)"},
    };
    for (const auto& c : cases)
    {
        RZPath cursor;
        const auto result = Read(c.first, [&](KWFile& f) { return cursor.SerializeStatus(f); });
        EXPECT_FALSE(result.first) << c.first;
        EXPECT_NE(result.second.find(c.second), std::string::npos) << c.first << ": " << result.second;
    }
}

TEST_F(PatrolSave, TheGuidesSectionTagsEveryWaypoint)
{
    LoadMission(mGuide, "good.qdm");
    const std::string strGolden = tw_test::ReadFile("guide_good.sav");
    EXPECT_EQ(Save([&](KWFile& f) { return mGuide.Serialize(f); }), strGolden);
    const auto good = Read("guide_good.sav", [&](KWFile& f) { return mGuide.Serialize(f); });
    EXPECT_TRUE(good.first) << good.second;
    // "RZWaypoint" is not the waypoint's tag; a cut tag fails too.
    for (const char* pszFile : {"guide_bad_tag.sav", "guide_cut.sav"})
    {
        const auto bad = Read(pszFile, [&](KWFile& f) { return mGuide.Serialize(f); });
        EXPECT_FALSE(bad.first) << pszFile;
        EXPECT_NE(bad.second.find("expected RZWayPoint"), std::string::npos) << bad.second;
    }
}

// ---- Scripts ---------------------------------------------------------------------------

namespace
{
struct EventCall
{
    int32_t mslEvent;
    int32_t mslArgument;
};
// Filled by Record, which is static and has no fixture to write to. It outlives a test, so the
// PatrolScripts constructor clears it.
std::vector<EventCall> gvectorEvents;

class Bindings : public RZLevelScript
{
public:
    Bindings() { mpScript = this; }
    ~Bindings() override { mpScript = nullptr; }
    static int32_t Record(VMNativeStack* pStack)
    {
        // Takes the call's two parameters off the stack; index 0 is then the one passed first, the
        // event, and index 1 its argument.
        pStack->Pop(2);
        gvectorEvents.push_back({pStack->GetInteger(0), pStack->GetInteger(1)});
        return 0;
    }
    bool InitializeStaticExtensions() override
    {
        // The table has one entry, so Native(0) in the compiled script reaches Record. The count
        // has to agree with the table's length.
        VMCore::mslNativeFunctionsCount = 1;
        VMCore::mparrayNativeFunctions = new VMNativeFunction[1]{Record};
        return true;
    }
};

// Class "Post": "Initialize" sets its member to 7 and records event 1,
// "ReachPoint" records event 2 with its argument.
class PatrolScripts : public PatrolSave
{
protected:
    // Writes the class to waypoints.scb and starts the virtual machine on it; mBindings is a
    // member and already exists by then. Both functions put the event number at local 0 and the
    // argument at local 4, then pass them to Native(0) in the order Record reads them.
    PatrolScripts()
    {
        gvectorEvents.clear();
        scb::FileWriter writer;
        scb::ClassWriter& post = writer.AddClass("Post").MemberArea(4).AddMember(2, "visits", 0);
        post.Function("Initialize").Begin(8, 0).Const(scb::Member(0), 7).Const(scb::Local(0), 1).Const(scb::Local(4), 0);
        post.Quad(scb::NativeParam, scb::Local(0)).Quad(scb::NativeParam, scb::Local(4)).Native(0).Ret();
        post.Function("ReachPoint").Begin(8, 0).Const(scb::Local(0), 2).GetPar(scb::Local(4), 0);
        post.Quad(scb::NativeParam, scb::Local(0)).Quad(scb::NativeParam, scb::Local(4)).Native(0).Ret();
        tw_test::WriteFile("waypoints.scb", writer.Bytes());
        EXPECT_TRUE(KWSimpleVirtualMachine::Initialize("waypoints"));
        // The switch is global and the tests change it, so its value is kept for the destructor to
        // put back.
        mbScripts = gGlobalOptions.mbScripts;
    }
    ~PatrolScripts() override
    {
        // The waypoints' machines go before the script image they are bound to.
        mpGuide.reset();
        gGlobalOptions.mbScripts = mbScripts;
        KWSimpleVirtualMachine::Destroy();
    }
    Bindings mBindings;
    bool mbScripts = true;
    // Held by pointer so that the destructor can end the guide before the virtual machine; a plain
    // member would live until after the destructor's body.
    std::unique_ptr<RZHikingGuide> mpGuide = std::make_unique<RZHikingGuide>();
};
using PatrolScriptsDeathTest = PatrolScripts;

class Visitor : public tw_test::InertElement<RZElement>
{
public:
    Visitor() : InertElement(RZElementType::kFXBase, false) {}
};
}  // namespace

// Loading the mission is enough to run the class's Initialize, which gives event 1; ReachPoint
// then gives event 2.
TEST_F(PatrolScripts, AScriptedWaypointRunsItsClassWithScriptsOn)
{
    gGlobalOptions.mbScripts = true;
    LoadMission(*mpGuide, "scripted.qdm");
    RZWaypoint& post = *(*mpGuide->GetPath(0))[1];
    EXPECT_TRUE(post.HasScript());
    EXPECT_EQ(post.GetDataLength(), 4u);
    EXPECT_STREQ(reinterpret_cast<const char*>(post.GetData()), "Post");
    // The waypoint is its own machine: mpVMCore points at its VMCore base.
    EXPECT_EQ(post.mpVMCore, static_cast<VMCore*>(&post));
    ASSERT_EQ(gvectorEvents.size(), 1u);
    EXPECT_EQ(gvectorEvents[0].mslEvent, 1);

    // The arriving element travels as its script handle.
    Visitor visitor;
    post.ReachPoint(&visitor);
    ASSERT_EQ(gvectorEvents.size(), 2u);
    EXPECT_EQ(gvectorEvents[1].mslEvent, 2);
    // The cast to RZLevelElement matters: a base may sit at another address than the whole object,
    // and the handle is looked up by pointer.
    EXPECT_EQ(static_cast<uint32_t>(gvectorEvents[1].mslArgument),
              VMCore::mHandleRegistry.GetHandle(static_cast<RZLevelElement*>(&visitor)));
    EXPECT_NE(gvectorEvents[1].mslArgument, 0);
    // Waypoints without a script have no machine to call.
    (*mpGuide->GetPath(0))[0]->ReachPoint(&visitor);
    EXPECT_EQ(gvectorEvents.size(), 2u);

    // The script's members go with the waypoint's tag.
    const std::string strGolden = tw_test::ReadFile("guide_scripted.sav");
    EXPECT_EQ(Save([&](KWFile& f) { return mpGuide->Serialize(f); }), strGolden);
    const auto result = Read("guide_scripted.sav", [&](KWFile& f) { return mpGuide->Serialize(f); });
    EXPECT_TRUE(result.first) << result.second;
    EXPECT_EQ(Save([&](KWFile& f) { return mpGuide->Serialize(f); }), strGolden);
}

// The class name stays with the waypoint, but no machine is bound, so ReachPoint raises no event
// and the section shrinks to 64 bytes.
TEST_F(PatrolScripts, WithScriptsOffNothingIsBoundOrRaised)
{
    gGlobalOptions.mbScripts = false;
    LoadMission(*mpGuide, "scripted.qdm");
    RZWaypoint& post = *(*mpGuide->GetPath(0))[1];
    EXPECT_TRUE(post.HasScript());
    EXPECT_EQ(post.mpVMCore, nullptr);
    EXPECT_FALSE(post.IsBound());
    Visitor visitor;
    post.ReachPoint(&visitor);
    EXPECT_TRUE(gvectorEvents.empty());
    // No members without scripts: the plain layout.
    EXPECT_EQ(Save([&](KWFile& f) { return mpGuide->Serialize(f); }).size(), 4u * 16u);
    // A class that does not exist is then no fault either.
    LoadMission(*mpGuide, "unknown_script.qdm");
}

// The load runs in a child process that has to end with status 255 and print the text, while the
// test program goes on. gtest runs suites whose name ends in DeathTest before the others.
TEST_F(PatrolScriptsDeathTest, AnUnknownScriptClassStopsTheLoading)
{
    gGlobalOptions.mbScripts = true;
    EXPECT_EXIT(LoadMission(*mpGuide, "unknown_script.qdm"), ::testing::ExitedWithCode(255),
                "Structural error in RZD, a Waypoint has got a script reference that does not exist !");
}
