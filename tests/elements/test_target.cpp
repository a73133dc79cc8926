// Targets read from the writer's "TGET" records: the fields, the faults that
// stop the loading, the script events the commands raise and the debris an
// explosion scatters.
#include "FxTestSupport.h"
#include "TargetTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "RZProfile.h"
#include "RZSequence.h"
#include "RZSequenceElement.h"
#include "RZSequenceElementGeneric.h"
#include "RZSequenceManager.h"
#include "RZSightObstacle.h"
#include "RZTitbits.h"

using ::testing::HasSubstr;
using namespace target_test;

namespace
{
// The outer braces are left out so that a record can append keys of its own. Python's JSON reader
// keeps the last of two equal keys, so a later "flags": 59 replaces the 57 given here.
const std::string kBody =
    R"("x": 40, "y": 30, "z": 5, "direction": 18, "animation": 0, "sector": 0, "layer": 0, "flags": 57,
       "action": [50, 60, 0, 0], "points": [[30, 5], [10, 8], [20, 2]], "fx": 1, "noticed": 1, "visible": 0,
       "debris": {"type": 17, "points": [[1, 2, 3], [4, 5, 6]]})";

// The cut is the number of bytes taken off the end. The body ends with 24 bytes of debris points
// and two flag bytes, so a cut of 10 leaves 16 bytes after the debris count. Adding a field to the
// record moves these positions, and the cuts must then be worked out again.
const std::vector<std::pair<std::string, std::string>>& Records()
{
    static const std::vector<std::pair<std::string, std::string>> records = {
        {"plain.bin", "{" + kBody + "}"},
        {"scripted.bin", "{" + kBody + R"(, "flags": 59, "script": "Lamp"})"},
        {"bare.bin", R"({"x": 40, "y": 30, "flags": 2, "visible": 1, "fx": 0})"},
        {"on_area.bin", "{" + kBody + R"(, "obstacle": 0})"},
        {"off_box.bin", "{" + kBody + R"(, "obstacle": 0, "x": 100, "y": 80})"},
        {"not_area.bin", "{" + kBody + R"(, "obstacle": 1})"},
        {"cut_1.bin", "{" + kBody + R"(, "cut": 1})"},
        {"cut_2.bin", "{" + kBody + R"(, "cut": 2})"},
        {"cut_debris_point.bin", "{" + kBody + R"(, "cut": 10})"},
        {"cut_debris_flag.bin", "{" + kBody + R"(, "cut": 35})"},
        {"cut_script.bin", "{" + kBody + R"(, "cut": 36})"},
        {"cut_fx.bin", "{" + kBody + R"(, "cut": 37})"},
        {"cut_outline.bin", "{" + kBody + R"(, "cut": 45})"},
        {"cut_name.bin", "{" + kBody + R"(, "cut": 65})"},
        {"cut_header.bin", "{" + kBody + R"(, "cut": 89})"},
        {"cut_script_name.bin", "{" + kBody + R"(, "script": "Lamp", "cut": 37})"},
        {"points_40.bin", "{" + kBody + R"(, "point_count": 40})"},
        {"debris_1000.bin", "{" + kBody + R"(, "debris_count": 1000})"},
        {"debris_wrap.bin", "{" + kBody + R"(, "debris_count": 1431655766})"},
        {"sector_999.bin", "{" + kBody + R"(, "sector": 999})"},
        {"obstacle_999.bin", "{" + kBody + R"(, "obstacle": 999})"},
        {"action_998.bin", "{" + kBody + R"(, "action": [50, 60, 998, 0]})"},
        {"empty_script.bin", "{" + kBody + R"(, "script": ""})"},
    };
    return records;
}

class TargetFiles
{
public:
    // The local static makes the folder once per process, however many tests ask for it.
    static const std::string& Folder()
    {
        static const std::string strFolder = fx_test::WrittenFolder("TW_TARGET_FIXTURES", &Write);
        return strFolder;
    }
    static std::string Path(const std::string& strName) { return Folder() + "/" + strName; }

private:
    static std::string Write()
    {
        // mkdtemp replaces the six X characters in place, so this must be a writable array and not
        // a pointer to a literal.
        char szTemplate[] = "/tmp/tw_target_XXXXXX";
        const std::string strFolder = ::mkdtemp(szTemplate);
        // The JSON has to be on disk before the script starts, because the script opens it from
        // this folder.
        tw_test::WriteFile(strFolder + "/records.json", fx_test::RecordsJson(Records()));
        // run_path loads the support script without running its main block and returns its
        // globals. The function found there under 'record' turns each JSON entry into bytes, which
        // are saved under the entry's key.
        const std::string strScript = std::string("import json, os, runpy, sys\nos.chdir(sys.argv[1])\n") +
                                      "t = runpy.run_path('" + tw_test::SupportDir() + "/target_fixtures.py')\n"
                                      "for name, r in json.load(open('records.json')).items():\n"
                                      "    open(name, 'wb').write(t['record'](r))\n";
        // Throwing here stops the run at its cause, before tests load records that were not
        // written.
        if (tw_test::RunPython(strScript, {strFolder}) != 0)
            throw std::runtime_error("the target fixture writer failed");
        return strFolder;
    }
};

// The comparison is exact, with no tolerance, so it suits values that floats represent exactly,
// such as the whole numbers used here.
bool Same(const KWGeoVector3D& a, const KWGeoVector3D& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

// Installs itself as the manager for as long as it lives, so a test must create it before loading
// a target that needs a key profile. The destructor sets the pointer to null and does not restore
// an earlier manager.
class KeyProfiles : public RZElementsProfileManager
{
public:
    KeyProfiles() { mpManager = this; }
    ~KeyProfiles() override { mpManager = nullptr; }
    const RZProfileObject* GetObjectProfileForID(uint32_t ulID) const override
    {
        // Only this one ID finds a profile; any other gets null, as from a manager that lacks the
        // entry.
        return ulID == 0x434F4445u ? &mKey : nullptr;
    }
    RZProfileObject mKey;
};

// Obstacle 0 is a projection area around (40, 30), obstacle 1 a plain one.
class TargetTest : public fx_test::FxTest
{
protected:
    void SetUp() override
    {
        FxTest::SetUp();
        // Asking for the folder here has the records written before any test body opens one.
        TargetFiles::Folder();
    }
    void AddToLevel() override
    {
        // The order of these two calls gives the obstacles their table indexes, and the records
        // name them by index. Swapping them would turn "obstacle": 0 into the plain one.
        mpArea = AddObstacle(KWGeoBoundingBox2D(20.0f, 20.0f, 60.0f, 50.0f), RZSightObstacleType::kProjectionArea);
        mpPlain = AddObstacle(KWGeoBoundingBox2D(200.0f, 200.0f, 220.0f, 220.0f), RZSightObstacleType::kSight);
    }
    void TearDown() override
    {
        // The targets go first, while the level they were loaded into still stands.
        mvecTargets.clear();
        FxTest::TearDown();
    }
    // Builds the obstacle from the four corners of the box, then gives it the same box as its
    // display box and appends it to the grid's table.
    RZSightObstacle* AddObstacle(const KWGeoBoundingBox2D& box, RZsightObstacleType type)
    {
        const KWGeoPoint2D a = box.GetTopLeft(), c = box.GetBottomRight();
        RZSightObstacle* p = mpLevel->AddPrism({a, KWGeoPoint2D(c.x, a.y), c, KWGeoPoint2D(a.x, c.y)}, 0.0f, 0.0f, type);
        p->mDisplayBox = box;
        // The grid hands out its table as const, so the cast is what lets a test append to it. A
        // record's obstacle index is looked up in this table.
        const_cast<KWArray<RZSightObstacle*>&>(mpLevel->mGrid.GetSightObstacleTable()).InsertLast(p);
        return p;
    }
    // The fixture owns the target and the caller gets a plain pointer, valid until TearDown. Later
    // loads do not move it, because the vector holds unique pointers and not the targets
    // themselves.
    RZElementTarget* LoadTarget(const std::string& strRecord)
    {
        mvecTargets.push_back(std::make_unique<RZElementTarget>());
        RZElementTarget* p = mvecTargets.back().get();
        KWFile file;
        // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value.
        EXPECT_EQ(file.Open(TargetFiles::Path(strRecord), KWFile::kModeRead), 0);
        p->InitializeFromMissionStream(file);
        return p;
    }

    RZSightObstacle* mpArea = nullptr;
    RZSightObstacle* mpPlain = nullptr;
    std::vector<std::unique_ptr<RZElementTarget>> mvecTargets;
};

// Targets with the script image and the recording native; the image
// comes first, so that it outlives the machines.
class ScriptedTargetTest : public TargetTest
{
protected:
    void SetUp() override
    {
        mpBindings = std::make_unique<EventBindings>();
        mpImage = std::make_unique<ScriptImage>();
        TargetTest::SetUp();
    }
    // Takes things down in the reverse order of SetUp: the targets with their machines, then the
    // script image, then the bindings.
    void TearDown() override
    {
        TargetTest::TearDown();
        mpImage.reset();
        mpBindings.reset();
    }
    // A damage or interaction command with the acting element.
    RZSequenceElement* Command(RZElementTarget* pTarget, RZcommand command)
    {
        RZSequenceElement* p = nullptr;
        // Commands 69 to 71 carry damage and 67 an interaction, both with mActor as the acting
        // element. The others become generic elements without an actor, which is why the animation
        // test may cast them to that class.
        if (command >= 69 && command <= 71)
            p = new RZSequenceElementDamage(1, command, pTarget, &mActor, nullptr, 5, 0, 1.0f);
        else if (command == 67)
            p = new RZSequenceElementInteraction(1, command, pTarget, &mActor);
        else
            p = new RZSequenceElementGeneric(1, command, pTarget);
        // The fixture keeps the element alive so that a test can read its state after Instruct.
        // The vector is declared after mActor and is therefore destroyed before it.
        mvecCommands.emplace_back(p);
        return p;
    }
    // Reduces the recorded calls to their event numbers, so that one comparison checks count and
    // order together.
    std::vector<int32_t> EventNumbers() const
    {
        std::vector<int32_t> vec;
        for (const EventCall& c : Events())
            vec.push_back(c.mslEvent);
        return vec;
    }

    std::unique_ptr<EventBindings> mpBindings;
    std::unique_ptr<ScriptImage> mpImage;
    RZElementFX mActor{RZElementType::kFXBase};
    std::vector<std::unique_ptr<RZSequenceElement>> mvecCommands;
};
}  // namespace

TEST_F(TargetTest, TheRecordSetsEveryField)
{
    const RZElementTarget* p = LoadTarget("plain.bin");
    const RZSprite& sprite = *p->GetSprite();
    EXPECT_EQ(p->muwOriginCode, 0x800);
    // The height is added to y: the record's y of 30 and z of 5 give 35.
    EXPECT_TRUE(Same(sprite.GetPosition3D(), KWGeoVector3D(40.0f, 35.0f, 5.0f)));
    EXPECT_TRUE(Same(sprite.mv3FlightPosition3D, sprite.GetPosition3D()));
    EXPECT_EQ(sprite.mptFlightMap, sprite.mptMap);
    // Direction 18 is stored as 2, that is 18 modulo 16, and only as the goal; the current heading
    // is still 0.
    EXPECT_EQ(sprite.mulGoalHeading, 2u);
    EXPECT_EQ(sprite.mulHeading, 0u);
    RZSector* pSector0 = mpLevel->mGrid.GetSectorTable().Get(0);
    EXPECT_EQ(sprite.GetSector(), pSector0);
    EXPECT_EQ(sprite.GetObstacle(), nullptr);
    EXPECT_EQ(p->mulAnimation, 0u);
    EXPECT_EQ(p->mulActionFlags, 57u);
    // Flags 57 are 32 + 16 + 8 + 1, without the 2 that makes the bare record below look up a key.
    EXPECT_EQ(p->mpKeyProfile, nullptr);
    EXPECT_EQ(static_cast<const KWGeoPoint2D&>(p->mlocAction), KWGeoPoint2D(50.0f, 60.0f));
    EXPECT_EQ(p->mlocAction.mpSector, pSector0);
    // The outline is kept ordered by x; its top is the smallest y.
    ASSERT_EQ(p->mPolyLineBase.Size(), 3u);
    EXPECT_EQ(p->mPolyLineBase.GetPoints().Get(0), KWGeoPoint2D(10.0f, 8.0f));
    EXPECT_EQ(p->mPolyLineBase.GetPoints().Get(2), KWGeoPoint2D(30.0f, 5.0f));
    EXPECT_EQ(p->mfBaseTop, 2.0f);
    EXPECT_EQ(p->mbHasShadow, 1u);
    EXPECT_TRUE(p->mbAlwaysShown);
    EXPECT_EQ(p->mulDebrisType, 17u);
    ASSERT_EQ(p->mvecDebrisPoints.size(), 2u);
    // Debris points are raised like the position: y 2 and z 3 give 5, y 5 and z 6 give 11.
    EXPECT_TRUE(Same(p->mvecDebrisPoints[0], KWGeoVector3D(1.0f, 5.0f, 3.0f)));
    EXPECT_TRUE(Same(p->mvecDebrisPoints[1], KWGeoVector3D(4.0f, 11.0f, 6.0f)));
    EXPECT_TRUE(p->mbNoticedByNPCs);
    EXPECT_FALSE(p->mbVisibleAtStart);
    EXPECT_FALSE(p->HasScript());
    EXPECT_EQ(p->mauwOutlineColours[0], mpDraw->CreateColor(255, 0, 0));
    // Two work surfaces: the largest frame, and 6 pixels wider.
    for (uint32_t ul = 0; ul < 2; ++ul)
    {
        ASSERT_NE(p->maulSurfaces[ul], RZElement::kulNoSurface);
        // The widths are 4 and 10.
        EXPECT_EQ(mpDraw->GetWidth(p->maulSurfaces[ul]), 4u + 6u * ul);
        EXPECT_EQ(mpDraw->GetHeight(p->maulSurfaces[ul]), 3u);
    }

    // The keys must be in place before the load, since the profile is looked up while the record
    // is read.
    KeyProfiles keys;
    RZElementTarget* pBare = LoadTarget("bare.bin");
    EXPECT_EQ(pBare->mpKeyProfile, &keys.mKey);
    EXPECT_EQ(pBare->mbHasShadow, 0u);
    EXPECT_TRUE(pBare->mvecDebrisPoints.empty());
    EXPECT_TRUE(pBare->mbVisibleAtStart);
    EXPECT_FALSE(pBare->mbNoticedByNPCs);
    // Without outline points the top keeps its huge starting value, so that any real point would
    // lie above it.
    EXPECT_TRUE(pBare->mPolyLineBase.Size() == 0 && pBare->mfBaseTop == 1e15f);
}

TEST_F(TargetTest, AnObstacleOffItsProjectionAreaIsReportedAndUsed)
{
    // The point (40, 30) lies inside the area's box from (20, 20) to (60, 50), and (100, 80) does
    // not. The third record sits on an obstacle of another type, which is reported as well.
    const std::pair<const char*, bool> cases[] = {{"on_area.bin", false}, {"off_box.bin", true}, {"not_area.bin", true}};
    for (const auto& c : cases)
    {
        ::testing::internal::CaptureStderr();
        RZElementTarget* p = LoadTarget(c.first);
        const std::string strReport = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(strReport.find("ALARM ! Target (") != std::string::npos, c.second) << c.first;
        // The report is only a warning: the sprite still gets the obstacle that the record names.
        EXPECT_EQ(p->GetSprite()->GetObstacle(), std::string(c.first) == "not_area.bin" ? mpPlain : mpArea);
    }
    ::testing::internal::CaptureStderr();
    // The message gives the ground point from the record, y 80, and not the 85 that results from
    // adding the height of 5.
    LoadTarget("off_box.bin");
    EXPECT_THAT(::testing::internal::GetCapturedStderr(),
                HasSubstr("ALARM ! Target (100,80) not lying on projection area !"));
}

TEST_F(TargetTest, IsTargetToFindWantsAMissionTargetToShootOrUse)
{
    RZElementTarget* p = LoadTarget("bare.bin");
    // Flag 1 or 8 is enough to be looked for. 2 is not, nor is 48, which is 32 + 16, and a target
    // from the proto level is left out even with 9.
    const std::tuple<uint32_t, bool, bool> cases[] = {{1, false, true},  {8, false, true}, {2, false, false},
                                                      {48, false, false}, {9, true, false}, {0, false, false}};
    for (const auto& [ulFlags, bProto, bFind] : cases)
    {
        p->mulActionFlags = ulFlags;
        p->mbFromProtoLevel = bProto;
        EXPECT_EQ(p->IsTargetToFind(), bFind) << ulFlags << " " << bProto;
        // The filter hands back the flags unchanged, even where the target is not one to find.
        EXPECT_EQ(p->GetActionFilter(), ulFlags);
    }
}

using TargetDeathTest = TargetTest;

TEST_F(TargetDeathTest, BadRecordsStopTheLoadingNamingTheRecord)
{
    // This style starts the test binary again for each death check and runs the test up to that
    // statement, so the fixture's SetUp runs in the child as well.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // A count is checked against the bytes left before any points are read: 2 debris points of 12
    // bytes need 24, and after the cut only 16 remain. 1431655766 times 12 wraps to 8 in 32 bits,
    // which would seem to fit, so that row needs a check that cannot overflow. A cut of 37 hits
    // the fx byte in a record without a script, but the script's name in one that has it.
    const std::pair<const char*, const char*> cases[] = {
        {"cut_1.bin", "Target record is cut short"},
        {"cut_2.bin", "Target record is cut short"},
        {"cut_debris_point.bin", "Target record counts 2 debris points, more than the 16 bytes left"},
        {"cut_debris_flag.bin", "Target record is cut short"},
        {"cut_script.bin", "Target record is cut short in its script"},
        {"cut_script_name.bin", "Target record is cut short in its script"},
        {"cut_fx.bin", "Target record is cut short"},
        {"cut_outline.bin", "Target record counts 3 outline points, more than the 4 bytes left"},
        {"cut_name.bin", "Target record is cut short in a name"},
        {"cut_header.bin", "Target record is cut short"},
        {"points_40.bin", "Target record counts 40 outline points, more than the"},
        {"debris_1000.bin", "Target record counts 1000 debris points, more than the"},
        {"debris_wrap.bin", "Target record counts 1431655766 debris points"},
        {"sector_999.bin", "Target record names sector 999"},
        {"obstacle_999.bin", "Target record names sight obstacle 999"},
        {"action_998.bin", "Target record names sector 998"},
        {"empty_script.bin", "Script error: a scripted object had no valid script class name."},
    };
    // The text is matched as a pattern anywhere in the child's stderr, so some rows stop before
    // the number of bytes left.
    for (const auto& c : cases)
        EXPECT_EXIT(LoadTarget(c.first), ::testing::ExitedWithCode(255), c.second) << c.first;
}

TEST_F(TargetDeathTest, AWrongTypeWordIsFatalNamingTheClass)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The constructor itself refuses the type, before any record is read. The parentheses are
    // escaped because the text is a regular expression.
    EXPECT_EXIT(RZElementTarget(RZElementType::kFXBase), ::testing::ExitedWithCode(255),
                "RZElementTarget: type word 1 failed assertion `IsFXTarget\\(\\)'");
}

TEST_F(ScriptedTargetTest, InitializeRunsOnTheTargetsMachineWithTheTargetAsTheObject)
{
    int iOutside = 0;
    // The address of a local serves as a marker for whatever object was running before, so the
    // test can tell whether it is put back after the event.
    mpBindings->mpThis = &iOutside;
    RZElementTarget* p = LoadTarget("scripted.bin");
    ASSERT_TRUE(p->HasScript());
    ASSERT_EQ(Events().size(), 1u);
    EXPECT_EQ(Events()[0].mslEvent, kInitialize);
    // The cast matters because the binding holds an untyped pointer: the address of the base part
    // can differ from that of the whole target.
    EXPECT_EQ(Events()[0].mpThis, static_cast<RZLevelElement*>(p));
    EXPECT_EQ(mpBindings->mpThis, &iOutside) << "the running object is restored";
    EXPECT_EQ(Member(*p), 7);

    // With scripts off the class is not bound and nothing runs.
    Events().clear();
    gGlobalOptions.mbScripts = false;
    RZElementTarget* pOff = LoadTarget("scripted.bin");
    EXPECT_FALSE(pOff->HasScript());
    EXPECT_TRUE(Events().empty());
}

TEST_F(ScriptedTargetTest, EachCommandRaisesItsEventOnceAnOrdinaryTargetIsBroken)
{
    // Row: where the sprite stands when the command comes.
    struct Case
    {
        RZcommand mulCommand;
        uint32_t mulFlags;
        uint32_t mulRow;
        bool mbMulti;
        int32_t mslEvent;  // 0: none
        bool mbDebris;
    };
    // Each command needs its own flag: 71 needs 1, 70 needs 32, 69 needs 16 and 67 needs 8. The
    // refusing rows set all the other bits below 64, for example 62 = 63 - 1. The three damage
    // commands also need row 0 unless the target is multi-destructible. The hand command needs row
    // 0 even then, and it scatters no debris.
    const Case cases[] = {
        {71, 1, 0, false, kShot, true},      {71, 1, 1, false, 0, false},    {71, 1, 1, true, kShot, true},
        {71, 62, 0, false, 0, false},        {70, 32, 0, false, kHit, true}, {70, 32, 2, false, 0, false},
        {70, 32, 2, true, kHit, true},       {70, 31, 0, false, 0, false},   {69, 16, 0, false, kExploded, true},
        {69, 16, 1, false, 0, false},        {69, 16, 1, true, kExploded, true}, {69, 47, 0, false, 0, false},
        {67, 8, 0, false, kHand, false},     {67, 8, 1, true, 0, false},     {67, 55, 0, false, 0, false},
    };
    // The titbits are never passed to a target, yet they collect its debris, so they must exist
    // before the first command.
    RZTitbits titbits;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << "command " << c.mulCommand << " flags " << c.mulFlags << " row "
                                          << c.mulRow << " multi " << c.mbMulti);
        RZElementTarget* p = LoadTarget("scripted.bin");
        // Loading a scripted target records Initialize, which would otherwise count as an event of
        // the command.
        Events().clear();
        titbits.Clear();
        p->mulActionFlags = c.mulFlags;
        p->mbMultiDestructible = c.mbMulti;
        // The row is set after the load and before the command, because Instruct judges by it
        // whether the target is already broken.
        p->GetSprite()->mulCurrentRow = c.mulRow;
        int iOutside = 0;
        mpBindings->mpThis = &iOutside;
        RZSequenceElement* pCommand = Command(p, c.mulCommand);
        // A command that raises nothing is still accepted and marked done, so a sequence waiting
        // for it can go on.
        EXPECT_TRUE(p->Instruct(pCommand));
        EXPECT_EQ(pCommand->mulState, RZSequenceState::kDone);
        EXPECT_EQ(mpBindings->mpThis, &iOutside);
        if (c.mslEvent == 0)
            EXPECT_TRUE(Events().empty());
        else
        {
            ASSERT_EQ(Events().size(), 1u);
            EXPECT_EQ(Events()[0].mslEvent, c.mslEvent);
            EXPECT_EQ(Events()[0].mulHandle, HandleOf(&mActor));
            EXPECT_EQ(Events()[0].mpThis, static_cast<RZLevelElement*>(p));
        }
        EXPECT_EQ(!titbits.GetTitbits().empty(), c.mbDebris);
    }
}

TEST_F(ScriptedTargetTest, ASecondShotAtAnOrdinaryTargetRaisesNothing)
{
    RZElementTarget* p = LoadTarget("scripted.bin");
    Events().clear();
    p->Instruct(Command(p, 71));
    // The script played its breaking row.
    p->GetSprite()->mulCurrentRow = 1;
    p->Instruct(Command(p, 71));
    EXPECT_EQ(EventNumbers(), std::vector<int32_t>({kShot}));
    // From here the row no longer matters, so both further shots count and the total is three.
    p->mbMultiDestructible = true;
    p->Instruct(Command(p, 71));
    p->Instruct(Command(p, 71));
    EXPECT_EQ(EventNumbers(), std::vector<int32_t>({kShot, kShot, kShot}));
}

TEST_F(ScriptedTargetTest, WithScriptsOffActionsStillScatterDebrisButRaiseNothing)
{
    RZTitbits titbits;
    RZElementTarget* p = LoadTarget("scripted.bin");
    Events().clear();
    // Scripts are switched off only after the load, so the target still has its script; the option
    // is therefore consulted when an event is raised, not just when the class is bound.
    gGlobalOptions.mbScripts = false;
    p->Instruct(Command(p, 71));
    EXPECT_TRUE(Events().empty());
    EXPECT_FALSE(titbits.GetTitbits().empty());
    p->ExecuteScript(1, &mActor);
    EXPECT_TRUE(Events().empty());
}

TEST_F(ScriptedTargetTest, ExecuteScriptKnowsFiveEvents)
{
    RZElementTarget* p = LoadTarget("scripted.bin");
    Events().clear();
    int iOutside = 0;
    mpBindings->mpThis = &iOutside;
    // The value is compared as a whole and not bit by bit: 3 is 1 + 2, yet it raises neither of
    // their events.
    for (uint32_t ul : {1u, 2u, 8u, 16u, 32u, 0u, 3u, 4u, 64u})
        p->ExecuteScript(ul, &mActor);
    EXPECT_EQ(EventNumbers(), std::vector<int32_t>({kShot, kOpen, kHand, kExploded, kHit}));
    for (const EventCall& c : Events())
        EXPECT_EQ(c.mpThis, static_cast<RZLevelElement*>(p));
    EXPECT_EQ(mpBindings->mpThis, &iOutside);
    // A target without a script raises nothing.
    RZElementTarget* pPlain = LoadTarget("plain.bin");
    Events().clear();
    pPlain->ExecuteScript(1, &mActor);
    EXPECT_TRUE(Events().empty());
}

TEST_F(ScriptedTargetTest, EachPointScattersOneToNineDebris)
{
    // The plain target has no script, which shows that the debris comes from the target itself.
    RZTitbits titbits;
    RZElementTarget* p = LoadTarget("plain.bin");
    // The two points from the record stay in front and 38 copies follow, so one explosion scatters
    // between 40 and 360 pieces.
    p->mvecDebrisPoints.resize(40, KWGeoPoint3D(10.0f, 10.0f, 0.0f));
    for (uint32_t ulSeed : {1u, 77u, 12345u})
    {
        titbits.Clear();
        // The sequence of the seed is drawn once here to add up the expected number, then replayed
        // for Explode. This works only while Explode takes one draw for each point with no other
        // draw between them; a further use of rand in there would shift the counts.
        std::srand(ulSeed);
        int32_t slExpected = 0;
        for (size_t i = 0; i < p->mvecDebrisPoints.size(); ++i)
        {
            const int32_t sl = std::rand() % 9 + 1;
            ASSERT_TRUE(sl >= 1 && sl <= 9);
            slExpected += sl;
        }
        std::srand(ulSeed);
        p->Explode();
        EXPECT_EQ(static_cast<int32_t>(titbits.GetTitbits().size()), slExpected) << ulSeed;
        for (RZTitbitElement* pTitbit : titbits.GetTitbits())
            EXPECT_EQ(pTitbit->GetKind(), p->mulDebrisType);
    }
}

TEST_F(ScriptedTargetTest, ScriptsPlayAnimationsAndOtherCommandsEndDone)
{
    RZElementTarget* p = LoadTarget("plain.bin");
    // Each row pairs a play command with the animation mode it must set.
    const std::pair<RZcommand, uint32_t> plays[] = {{20, 0}, {21, 1}, {22, 6}};
    for (const auto& [command, ulMode] : plays)
    {
        auto* pPlay = static_cast<RZSequenceElementGeneric*>(Command(p, command));
        pPlay->SetProperty(26, 0u);
        // Starting on frame 2 makes the return to frame 0 visible.
        p->GetSprite()->mulCurrentFrame = 2;
        EXPECT_TRUE(p->Instruct(pPlay));
        EXPECT_EQ(p->mulAnimationMode, ulMode);
        EXPECT_EQ(p->mulAnimation, 0u);
        EXPECT_EQ(p->GetSprite()->mulCurrentFrame, 0u);
        // The command is done as soon as the animation is set up; it does not wait for the
        // animation to play through.
        EXPECT_EQ(pPlay->mulState, RZSequenceState::kDone);
    }
    // A command the target does not carry out would never end otherwise.
    for (RZcommand command : {30u, 1u, 64u})
    {
        RZSequenceElement* pOther = Command(p, command);
        EXPECT_TRUE(p->Instruct(pOther));
        EXPECT_EQ(pOther->mulState, RZSequenceState::kDone) << command;
    }

    // The tick plays the animation in its mode; the forced end uses mode 9.
    p->mulAnimationMode = 1;
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(p->Hourglass());
    EXPECT_EQ(p->GetSprite()->mulCurrentFrame, 2u);
    p->ForceEndOfAnimation(0);
    EXPECT_EQ(p->mulAnimationMode, 9u);
    EXPECT_EQ(p->GetSprite()->mulCurrentFrame, 0u);
    // An inactive target's tick still returns true but leaves the frame alone.
    p->mbActive = false;
    const uint32_t ulFrame = p->GetSprite()->mulCurrentFrame;
    EXPECT_TRUE(p->Hourglass());
    EXPECT_EQ(p->GetSprite()->mulCurrentFrame, ulFrame);
}

TEST_F(TargetTest, AUseFocusNeedsAnOpaquePixelOfTheDrawnFrame)
{
    RZElementTarget* p = LoadTarget("plain.bin");
    p->SetDisplayed(true, true);
    // The target must be drawn first, because the test takes the corner from the sprite's drawn
    // position and the pixel check looks at the drawn frame.
    p->Render(mulPlayfield, mView, KWGeoVector2D(0.0f, 0.0f), 0);
    const KWGeoPoint2D corner = p->GetSprite()->mptSprite;
    // The corner pixel is opaque and the one just below it is transparent, so the two points
    // differ only in the pixel they hit.
    const KWGeoPoint2D opaque = corner, key(corner.x, corner.y + 1.0f);
    EXPECT_TRUE(p->IsFocusable(2, opaque, nullptr));
    EXPECT_FALSE(p->IsFocusable(2, key, nullptr));
    EXPECT_FALSE(p->IsFocusable(1, opaque, nullptr));
    // The record set no key profile, so a target with the open flag refuses the focus even on an
    // opaque pixel.
    p->mulActionFlags = RZTargetAction::kShot | RZTargetAction::kOpen;
    EXPECT_FALSE(p->IsFocusable(2, opaque, nullptr)) << "a lock without a key profile";
    // With the hand flag back the target could be used again, so the refusal below can come only
    // from its being inactive.
    p->mulActionFlags = RZTargetAction::kHand;
    p->mbActive = false;
    EXPECT_FALSE(p->IsFocusable(2, opaque, nullptr));
}

TEST_F(ScriptedTargetTest, AShotLaunchedThroughTheManagerReachesTheTargetsScript)
{
    RZSequenceManager manager;
    RZElementTarget* p = LoadTarget("scripted.bin");
    Events().clear();
    // What a bullet hands the manager when it hits a target.
    auto* pShot = new RZSequenceElementDamage(1, 71, p, &mActor, nullptr, 12, 0, 1.0f);
    // Launching goes through the manager's queue, and the manager's own tick follows to carry the
    // shot to the target. The event is checked only after that tick.
    manager.LaunchSequenceElement(nullptr, 0, pShot);
    manager.Hourglass();
    EXPECT_EQ(EventNumbers(), std::vector<int32_t>({kShot}));
    ASSERT_EQ(Events().size(), 1u);
    EXPECT_EQ(Events()[0].mulHandle, HandleOf(&mActor));
    // The queue is emptied before the sequences are destroyed, so that it holds no pointer to one
    // that is gone.
    manager.mlistToBeLaunched.Clear();
    manager.mlistSequences.Destroy();
}
