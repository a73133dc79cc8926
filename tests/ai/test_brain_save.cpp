// The AI's save sections against the independent writer's layouts
// (ai_fixtures.py): the global section with its seed, the per-brain section
// field by field, every stimulus kind, the references in both formats, the
// clean-ups on the way, and bad or cut input refused with a report.
#include "BrainTestSupport.h"
#include "PatrolTestSupport.h"

#include <gmock/gmock.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "KWError.h"
#include "RZAIPoints.h"
#include "RZElementObject.h"
#include "RZElementTarget.h"

using AI = RZArtificialIntelligence;
using brain_test::BrainWorld;
using brain_test::TestBrain;
using ::testing::HasSubstr;

namespace
{
// FakeClock takes no arguments, so the tests steer the saved time through this variable. It
// outlives a single test; set it before a save whose bytes matter.
uint32_t gulClock = 0;
uint32_t FakeClock()
{
    return gulClock;
}

// Joins a loaded patrol level with a brain world of five elements, saves or reads one section
// through a scratch file and compares the bytes with the files the Python writer made. Element
// references in those files depend on the order of the world's list, so the order of insertion in
// the constructor is part of the expected layout.
class BrainSave : public patrol_test::FixtureSuite, public BrainWorld
{
protected:
    // The base set-up comes first because the command line needs mpScratch. The writer then runs
    // once for the whole suite and leaves its files in that folder. The single quotes keep a path
    // with spaces in one piece, and a non-zero exit code of the script fails the set-up.
    static void SetUpTestSuite()
    {
        FixtureSuite::SetUpTestSuite();
        const std::string strCommand = std::string("python3 '") + tw_test::SupportDir() + "/ai_fixtures.py' '" +
                                       mpScratch->Path() + "'";
        ASSERT_EQ(std::system(strCommand.c_str()), 0);
    }

    // Level, mission and elements must stand before a test reads or fills a brain, as sectors,
    // waypoints and elements are what the saved references are turned back into. Stderr is
    // captured around the level's load and its text is dropped.
    BrainSave()
    {
        ::testing::internal::CaptureStderr();
        EXPECT_TRUE(mPatrol.Load(mpScratch->Path() + "/paths.qdp"));
        ::testing::internal::GetCapturedStderr();
        patrol_test::LoadMission(mGuide, mpScratch->Path() + "/good.qdm");
        mpA = std::make_unique<npc_test::NPC>();
        mpB = std::make_unique<npc_test::NPC>();
        mpC = std::make_unique<npc_test::NPC>(RZElementType::kCivilian);
        mpObject = std::make_unique<RZElementObject>(RZElementType::kObject, false);
        mpTarget = std::make_unique<RZElementTarget>();
        // The order fixes both index and creation ID: A is 0 and 100, B is 1 and 101, C is 2 and
        // 102, the object is 3 and 103, the target is 4 and 104. Another order would no longer
        // match the writer's files.
        RZElement* apElements[] = {mpA.get(), mpB.get(), mpC.get(), mpObject.get(), mpTarget.get()};
        for (uint32_t ul = 0; ul < 5; ++ul)
        {
            apElements[ul]->mulCreationID = 100 + ul;
            mWorld.mlistElements.InsertLast(apElements[ul]);
            mWorld.mvecKnown.push_back(apElements[ul]);
        }
        // From here on a global save takes its time, and so its seed, from gulClock, which makes
        // the bytes repeatable.
        AI::mpfnSaveClock = &FakeClock;
    }
    // The save clock and the point arrays are static and would carry over into the next test. The
    // world's lists hold bare pointers to elements owned by this class, and members die before
    // base classes, so the lists are emptied here while the elements still live.
    ~BrainSave() override
    {
        AI::mpfnSaveClock = mpfnClock;
        AI::marraySeekPoints.Destroy();
        AI::marrayCoverPoints.Destroy();
        AI::ClearForbiddenRemarks();
        mWorld.mlistElements.Clear();
        mWorld.mvecKnown.clear();
    }

    std::string File(const std::string& strName) { return tw_test::ReadFile(mpScratch->Path() + "/" + strName); }
    // Runs a section against a file open for writing and returns the bytes. The section has to
    // return true, so a save that is meant to be refused must call Written itself, as the last
    // test does.
    template <typename Section>
    std::string Save(Section section)
    {
        return element_test::Written("save.bin", [&](KWFile& f) { EXPECT_TRUE(section(f)); });
    }
    // Puts the bytes into a file and runs the section on it in read mode. The section's own result
    // is handed back unchecked, so callers can expect false for bad input. Whether bytes were left
    // unread is not looked at here.
    template <typename Section>
    bool Load(const std::string& strBytes, Section section)
    {
        tw_test::WriteFile("load.bin", strBytes);
        KWFile file;
        EXPECT_EQ(file.Open("load.bin", KWFile::kModeRead), 0);
        return section(file);
    }
    // Works for whichever NPC is passed, in spite of its name: the civilian test calls it with
    // mpC.
    static TestBrain& A(npc_test::NPC& npc) { return Brain(npc); }
    // The path pointer is used without a check, so path and index must exist in the loaded
    // mission.
    RZWaypoint* Waypoint(int32_t slPath, int32_t slIndex) { return (*mGuide.GetPath(slPath))[slIndex]; }

    // The stimulus of each kind as the writer's KINDS has it.
    RZStimulus Kind(uint32_t ulKind)
    {
        // Kinds without a case, such as 10 and 12, would come back with nothing but the payload
        // kind set. The payload kind and the event type are set apart from each other, and it is
        // the kind that names the layout.
        RZStimulus s;
        s.mulPayloadKind = ulKind;
        RZstimulusInfo& i = s.mInfo;
        switch (ulKind)
        {
        case 0:
            s.mType = EVENT_DONE;
            break;
        case 1:
            s.mType = EVENT_HEAR;
            // No other kind sets this flag, so this one shows that it survives a save and a read.
            s.mubFlag = 1;
            s.mpNPC = mpB.get();
            i.mNoise.mLocation = RZLocation(KWGeoPoint2D(120.5f, -40.25f), 1, mPatrol.Sector(2));
            i.mNoise.mulType = 3;
            i.mNoise.muwRadius = 450;
            // The fraction is deliberate input for the truncation: 12.75 is saved as 12 and reads
            // back as 12.0.
            i.mNoise.mfHeight = 12.75f;
            i.mNoise.mpSource = mpC.get();
            break;
        case 2:
            s.mType = CALL_LOOKTHERE;
            i.mLocation = RZLocation(KWGeoPoint2D(300.0f, 200.0f), 0, mPatrol.Sector(0));
            break;
        case 3:
            s.mType = EVENT_VIEW;
            s.mpNPC = mpA.get();
            i.mpHuman = mpB.get();
            break;
        case 4:
            s.mType = CALL_ALERT;
            i.mHint.mLocation = RZLocation(KWGeoPoint2D(55.5f, 66.5f), 0, mPatrol.Sector(1));
            i.mHint.mpCaller = mpC.get();
            // The two bytes differ, so a swapped byte order would show in the comparison.
            i.mHint.muwValue = 0xBEEF;
            break;
        case 5:
            s.mType = EVENT_SEESOBJECT;
            i.mpObject = mpObject.get();
            break;
        case 6:
            s.mType = EVENT_SEESFRIENDINTROUBLE;
            i.mapElements[0] = mpB.get();
            // A location may have no sector; the null has to go through the save and come back as
            // null.
            i.mCombatInfo.mLocation = RZLocation(KWGeoPoint2D(7.0f, 8.0f), 1, nullptr);
            i.mCombatInfo.mpHumanInTrouble = mpC.get();
            break;
        // Same event type as kind 6 but with no people set, which shows that the layout cannot be
        // told from the event type.
        case 7:
            s.mType = EVENT_SEESFRIENDINTROUBLE;
            i.mCombatInfo.mLocation = RZLocation(KWGeoPoint2D(9.0f, 10.0f), 0, mPatrol.Sector(0));
            break;
        case 8:
            s.mType = EVENT_CORNICE_PROXIMITY_ALERT;
            i.mDoorCombatInfo.mulFirst = 0x11223344;
            i.mDoorCombatInfo.mulSecond = 0x55667788;
            i.mDoorCombatInfo.mLocation = RZLocation(KWGeoPoint2D(1.0f, 2.0f), 0, mPatrol.Sector(1));
            i.mDoorCombatInfo.mpElement = mpTarget.get();
            break;
        case 9:
            s.mType = EVENT_STATE_ORDERED;
            i.muwValue = 0x1234;
            break;
        case 11:
            s.mType = EVENT_IMPOSSIBLE;
            i.mpTarget = mpTarget.get();
            break;
        }
        return s;
    }

    // The writer's BRAIN, on the soldier A.
    void Fill(TestBrain& b)
    {
        // Fill adds to the remark, human and stimulus lists without emptying them, so a second
        // call on the same brain would double their entries and change the bytes.
        b.mbNeverSurrender = true;
        b.mFleePoint = KWGeoPoint2D(10.0f, 20.0f);
        b.mpFleeSector = mPatrol.Sector(0);
        b.mLastGoToTarget = RZLocation(KWGeoPoint2D(30.5f, 40.5f), 1, mPatrol.Sector(2));
        b.muwLastGoToFlags = 0x0180;
        b.muwPeriodicCounter = 77;
        b.mlistScriptForbiddenRemarks.InsertLast(3);
        b.mlistScriptForbiddenRemarks.InsertLast(21);
        // Lines the brain has logged earlier would stand in front of these three and shift what is
        // written, so the log is emptied first.
        b.mlistLogLines.Clear();
        b.mlistLogLines.InsertLast({LOGLINE_STIMULUS_RECEIVED, 5, 100});
        b.mlistLogLines.InsertLast({LOGLINE_STATE_CHANGE, 1, 101});
        b.mlistLogLines.InsertLast({LOGLINE_TIMER_LAUNCHED, 20, 102});
        b.mCurrentState = AISTATE_SEEKING;
        b.mPreviousState = AISTATE_DEFAULT;
        b.mCurrentSubstate = SUBSTATE_SEEKING_SEEKPOINT;
        b.mAlertStatus = ALERT_YELLOW;
        b.mTimerSubstate = SUBSTATE_SEEKING_SEEKPOINT;
        b.mubInProgressFlag = 1;
        b.mubGoNearStarted = 1;
        b.mubGoNearInverse = 0;
        b.mfNearRadius = 70.0f;
        // The path is chosen before the waypoint index, since the index only has a meaning within
        // a path.
        b.mPath.Init(0);
        b.mPath.SetCurrentWaypointIndex(1);
        b.mbOnRoute = true;
        // A pointer cannot be saved as it stands, so it goes out as an offset from the current
        // waypoint's data, here 2. With one byte left in the macro the data is 3 bytes long, which
        // the offset tests below rely on.
        b.mpMacroCursor = Waypoint(0, 1)->GetData() + 2;
        b.mswMacroBytesLeft = 1;
        b.mbInMacro = true;
        b.mpSurrenderedTo = mpB.get();
        b.mpSubclassElementA = nullptr;
        b.mpSubclassElementB = mpObject.get();
        b.mpDutyClearedElement = mpTarget.get();
        b.mpLastStimulusHuman = mpC.get();
        b.mbTimerArmed = true;
        b.mulTimerDeadline = 500;
        b.mbMacroTimerArmed = false;
        b.mulMacroTimerDeadline = 600;
        b.muwThinkCounter = 9;
        b.mubSubclassByte = 0x5A;
        b.mpSubclassElementC = mpB.get();
        b.mAlertLocation = RZLocation(KWGeoPoint2D(300.0f, 200.0f), 0, mPatrol.Sector(0));
        b.mPanicCentre = KWGeoPoint2D(1.5f, -2.5f);
        b.mubPanicRunsLeft = 3;
        b.mbPanicFromPoint = true;
        b.mlistHumans.InsertLast(mpB.get());
        b.mlistHumans.InsertLast(mpC.get());
        b.mbDeferredReachpoint = true;
        b.mulPostAction = 422;
        b.mubSubclassPostByte = 0x22;
        b.mubClearedByNewPost = 0x11;
        b.mubLockMask = 2;
        b.mbBusyLock = 1;
        // A queue entry, RZstimulus, is not the same type as the full record, RZStimulus. This
        // entry carries a complete record with its payload.
        RZstimulus recorded;
        recorded.mulCode = EVENT_HEAR;
        recorded.mRecord = Kind(1);
        b.mlistStimuli.push_back(recorded);
        // The body's own: saved as the record it stands for.
        RZstimulus fromBody;
        // This entry has just a code and an element. Saving turns it into a record of the human
        // kind, so after reading it holds mRecord with mpHuman set to B.
        fromBody.mulCode = EVENT_VIEW;
        fromBody.mpElement = mpB.get();
        b.mlistStimuli.push_back(fromBody);
        b.mbScriptLocked = 1;
        b.mbQueueWhileScriptLocked = true;
        b.mpObject = mpObject.get();
        b.mbMacroJustStarted = true;
        b.mubForecastMacroRand = 42;
        b.mbForecastMacroRandValid = true;
    }

    // Initialised before the constructor's body runs, so it keeps the clock that was in place
    // before FakeClock.
    RZArtificialIntelligence::SaveClock mpfnClock = AI::mpfnSaveClock;
    patrol_test::PatrolLevel mPatrol;
    RZHikingGuide mGuide;
    std::unique_ptr<npc_test::NPC> mpA;
    std::unique_ptr<npc_test::NPC> mpB;
    std::unique_ptr<npc_test::NPC> mpC;
    std::unique_ptr<RZElementObject> mpObject;
    std::unique_ptr<RZElementTarget> mpTarget;
};

// Wraps the static call in the form Save and Load expect; the same function writes or reads
// according to how the file was opened.
bool Global(KWFile& file)
{
    return AI::SerializeAllAI(file);
}
}  // namespace

TEST_F(BrainSave, TheGlobalSectionWritesItsLayoutSeedsTheRandomSourceAndReadsBack)
{
    // The array stores the pointer, so the test can go on changing and checking the point through
    // pSeek after handing it over.
    auto* pSeek = new RZSeekPoint;
    // Four different bytes make a wrong byte order visible.
    pSeek->mulInterestTime = 0x01020304;
    pSeek->mucInterest = 7;
    pSeek->mbSeeking = true;
    AI::marraySeekPoints.InsertLast(pSeek);
    auto* pCover = new RZCoverPoint;
    pCover->mbOccupied = true;
    AI::marrayCoverPoints.InsertLast(pCover);
    AI::muwGreenAlertSoldiers = 3;
    AI::muwYellowAlertSoldiers = 2;
    AI::muwRedAlertSoldiers = 1;
    AI::mbRunToOtherEndOfCorniceToInterceptEnemy = true;
    // A negative value shows that the sign survives.
    AI::mslDistributeMenToDoorCounter = -5;
    AI::mCurrentOverallAlertStatus = ALERT_RED;
    AI::mCurrentOverallVillainAlertStatus = ALERT_YELLOW;
    // Must be set before the save, because the time is both written into the section and used to
    // seed the generator.
    gulClock = 0x12345678;
    const std::string strSaved = Save(Global);
    EXPECT_EQ(strSaved, File("global.sav"));
    EXPECT_EQ(AI::mtimeSavedRandomSeedValue, 0x12345678u);
    // Has to be the first number drawn after the save: it is compared with the first number after
    // seeding by hand, and another draw in between would shift the sequence.
    const int slAfterSave = std::rand();
    std::srand(0x12345678);
    EXPECT_EQ(slAfterSave, std::rand()) << "the generator is seeded with the saved time";

    // A second later the next save writes another seed.
    gulClock = 0x12345679;
    // This save also replaces the remembered seed, but strSaved still holds the first one, which
    // the checks after the load expect.
    EXPECT_NE(Save(Global), strSaved);

    // Clears the counters and levels so that the load has something to restore. The seek and cover
    // points stay in their arrays, which is why their fields are wiped by hand below.
    AI::ResetMissionStatics();
    pSeek->mulInterestTime = 0;
    pSeek->mucInterest = 0;
    pSeek->mbSeeking = false;
    pCover->mbOccupied = false;
    AI::mlistForbiddenRemarks.InsertLast(AI::RZforbiddenRemark{});
    // With the clock at 0, a seed of 0x12345678 after the load can only have come from the file.
    gulClock = 0;
    ASSERT_TRUE(Load(strSaved, Global));
    EXPECT_EQ(pSeek->mulInterestTime, 0x01020304u);
    EXPECT_EQ(pSeek->mucInterest, 7);
    EXPECT_TRUE(pSeek->mbSeeking);
    EXPECT_TRUE(pCover->mbOccupied);
    EXPECT_EQ(AI::muwGreenAlertSoldiers.load(), 3);
    EXPECT_EQ(AI::muwYellowAlertSoldiers.load(), 2);
    EXPECT_EQ(AI::muwRedAlertSoldiers.load(), 1);
    EXPECT_TRUE(AI::mbRunToOtherEndOfCorniceToInterceptEnemy);
    EXPECT_EQ(AI::mslDistributeMenToDoorCounter, -5);
    EXPECT_EQ(AI::mCurrentOverallAlertStatus, ALERT_RED);
    EXPECT_EQ(AI::mCurrentOverallVillainAlertStatus, ALERT_YELLOW);
    EXPECT_EQ(AI::mtimeSavedRandomSeedValue, 0x12345678u);
    EXPECT_EQ(AI::mlistForbiddenRemarks.Size(), 0) << "reading empties the forbidden remarks";
    const int slAfterLoad = std::rand();
    std::srand(0x12345678);
    EXPECT_EQ(slAfterLoad, std::rand());

    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(Load(File("global_bad_alert.sav"), Global));
    EXPECT_THAT(::testing::internal::GetCapturedStderr(), HasSubstr("Serialize failed reason is"));
    // Tries each proper prefix, from the empty file up to one byte short of the whole, so there is
    // no point at which a cut section passes as complete.
    for (size_t cut = 0; cut < strSaved.size(); ++cut)
    {
        ::testing::internal::CaptureStderr();
        EXPECT_FALSE(Load(strSaved.substr(0, cut), Global)) << cut;
        ::testing::internal::GetCapturedStderr();
    }
}

TEST_F(BrainSave, TheBrainSectionWritesEveryFieldInOrderAndReadsBackToTheSameBytes)
{
    TestBrain& a = A(*mpA);
    Fill(a);
    // One closure serves both directions: Save hands it a file open for writing, Load one open for
    // reading. It holds the brain by reference, so the load changes the very brain the test looks
    // at.
    const auto Section = [&](KWFile& f) { return a.SerializeThisAI(f); };
    const std::string strSaved = Save(Section);
    ASSERT_EQ(strSaved, File("brain.sav"));

    // Read over a brain that holds other things.
    a.mlistScriptForbiddenRemarks.Clear();
    a.mlistLogLines.Clear();
    a.mlistHumans.Clear();
    a.mlistStimuli.clear();
    a.mpMacroCursor = nullptr;
    a.mpObject = nullptr;
    a.mpSurrenderedTo = nullptr;
    a.mCurrentState = AISTATE_DEFAULT;
    // Another path than the saved one. The macro cursor can only come back right if the path and
    // waypoint are restored first and the offset is then applied to that waypoint's data.
    a.mPath.Init(2);
    ASSERT_TRUE(Load(strSaved, Section));
    EXPECT_EQ(a.mCurrentState, uint32_t{AISTATE_SEEKING});
    EXPECT_EQ(a.mpMacroCursor, Waypoint(0, 1)->GetData() + 2) << "2 bytes into the restored waypoint's data";
    EXPECT_EQ(a.mpObject, mpObject.get());
    EXPECT_EQ(a.mpSurrenderedTo, mpB.get());
    EXPECT_EQ(a.mlistHumans.Size(), 2);
    EXPECT_EQ(a.mlistScriptForbiddenRemarks.Size(), 2);
    // Stops here on a wrong count, as the lines below index into the list.
    ASSERT_EQ(a.mlistStimuli.size(), 2u);
    EXPECT_EQ(a.mlistStimuli[1].mRecord->mulPayloadKind, RZPayloadKind::kHuman) << "the body's stimulus, as a record";
    EXPECT_EQ(a.mlistStimuli[1].mRecord->mInfo.mpHuman, mpB.get());
    // The saved height is a whole number: 12.75 went out as 12.
    EXPECT_EQ(a.mlistStimuli[0].mRecord->mInfo.mNoise.mfHeight, 12.0f);
    EXPECT_EQ(a.mlistStimuli[0].mRecord->mInfo.mNoise.mpSource, mpC.get());
    EXPECT_EQ(a.mpFleeSector, mPatrol.Sector(0));
    // Although the height lost its fraction and the second stimulus is now a record, a second save
    // gives the same bytes, so repeated saving and loading does not drift.
    EXPECT_EQ(Save(Section), strSaved);
}

TEST_F(BrainSave, AFreshBrainWritesZeroCountsAndNoRemarkIsCurrentAfterReading)
{
    TestBrain& a = A(*mpA);
    const auto Section = [&](KWFile& f) { return a.SerializeThisAI(f); };
    EXPECT_EQ(Save(Section), File("brain_empty.sav"));

    ASSERT_TRUE(Load(File("brain_remark.sav"), Section));
    // 29 is also the value a newly made brain has, so a remark in progress is not resumed by
    // loading.
    EXPECT_EQ(a.mCurrentRemark, 29u);
    EXPECT_EQ(a.muwCurrentRemarkFlags, 0);

    // More than 26 log lines keep the last 26.
    ASSERT_TRUE(Load(File("brain_long_log.sav"), Section));
    // The oldest lines are the ones dropped. The numbers fit 30 lines counted from 0 with frames
    // from 1000: four go, the first left has value 4 and the last has frame 1029.
    ASSERT_EQ(a.mlistLogLines.Size(), 26);
    EXPECT_EQ(a.mlistLogLines.Get(0).mulValue, 4u);
    EXPECT_EQ(a.mlistLogLines.Get(25).mulFrame, 1029u);
}

TEST_F(BrainSave, ACivilianNeverKeepsTheBadWalkingFlags)
{
    TestBrain& c = A(*mpC);
    const auto Section = [&](KWFile& f) { return c.SerializeThisAI(f); };
    // 0x3002 is 0x2000 with 0x1000 and 0x0002 added. For a civilian the two extra bits are dropped
    // and 0x2000 stays.
    c.muwWalkingFlags = 0x3002;
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(Save(Section), File("brain_civilian.sav"));
    EXPECT_THAT(::testing::internal::GetCapturedStderr(), HasSubstr("Bad walking flags for civilians written!"));
    // The clean-up changes the living brain as well as the bytes written.
    EXPECT_EQ(c.muwWalkingFlags, 0x2000);

    ::testing::internal::CaptureStderr();
    // Bad flags in a file are repaired with a report, and the load still succeeds; they are no
    // reason to refuse the section.
    ASSERT_TRUE(Load(File("brain_civilian_walking.sav"), Section));
    EXPECT_THAT(::testing::internal::GetCapturedStderr(), HasSubstr("Bad walking flags for civilians read!"));
    EXPECT_EQ(c.muwWalkingFlags, 0x2000);

    // A soldier keeps them.
    TestBrain& a = A(*mpA);
    a.muwWalkingFlags = 0x3002;
    ::testing::internal::CaptureStderr();
    const std::string strSoldier = Save([&](KWFile& f) { return a.SerializeThisAI(f); });
    EXPECT_EQ(::testing::internal::GetCapturedStderr().find("Bad walking"), std::string::npos);
    EXPECT_EQ(a.muwWalkingFlags, 0x3002);
}

TEST_F(BrainSave, RemovedElementsAreWrittenAsNoneInBothFormats)
{
    TestBrain& a = A(*mpA);
    Fill(a);
    // Both lists must be empty to match the expected file. The pointer fields that Fill set
    // remain.
    a.mlistHumans.Clear();
    a.mlistStimuli.clear();
    // The object left the world's elements (picked up and spent, say).
    mWorld.mlistElements.Clear();
    for (RZElement* p : std::initializer_list<RZElement*>{mpA.get(), mpB.get(), mpC.get(), mpTarget.get()})
        mWorld.mlistElements.InsertLast(p);
    // Fill has also set mpObject, so two fields now point at an element that is still alive but no
    // longer in the world's list. It is the missing list entry, not a null pointer, that has each
    // written as none.
    a.mpSubclassElementB = mpObject.get();
    const std::string strSaved = Save([&](KWFile& f) { return a.SerializeThisAI(f); });
    // Indices moved: the target is 3 now.
    EXPECT_EQ(strSaved, File("brain_removed.sav"));
}

TEST_F(BrainSave, BadSectionsAreAReportAndFalse)
{
    // The same brain takes all the bad files in turn without being refilled, so each has to be
    // refused whatever an earlier failed read left behind.
    TestBrain& a = A(*mpA);
    const char* apszBad[] = {"state",          "previous",        "alert",           "forbidden_count",
                             "log_count",      "humans_count",    "stimuli_count",   "index",
                             "human_kind",     "surrender_kind",  "object_id",       "object_kind",
                             "owner",          "offset",          "stimulus_type",   "stimulus_kind10",
                             "stimulus_kind12", "stimulus_human", "stimulus_npc"};
    for (const char* pszBad : apszBad)
    {
        ::testing::internal::CaptureStderr();
        EXPECT_FALSE(Load(File(std::string("brain_bad_") + pszBad + ".sav"),
                          [&](KWFile& f) { return a.SerializeThisAI(f); }))
            << pszBad;
        EXPECT_THAT(::testing::internal::GetCapturedStderr(), HasSubstr("Serialize failed reason is")) << pszBad;
    }
    // The offset may stand at the data's end (4 of 3 bytes is refused above).
    ASSERT_TRUE(Load(File("brain_offset_end.sav"), [&](KWFile& f) { return a.SerializeThisAI(f); }));
    // An offset of 3 into 3 bytes puts the cursor just behind the last byte, which is the position
    // of a macro that has been read to its end.
    EXPECT_EQ(a.mpMacroCursor, Waypoint(0, 1)->GetData() + 3);

    // Cut at every offset.
    const std::string strGood = File("brain.sav");
    for (size_t cut = 0; cut < strGood.size(); ++cut)
    {
        ::testing::internal::CaptureStderr();
        EXPECT_FALSE(Load(strGood.substr(0, cut), [&](KWFile& f) { return a.SerializeThisAI(f); })) << cut;
        const std::string strReport = ::testing::internal::GetCapturedStderr();
        // Which of the two reports appears depends on where the cut falls, so either is accepted;
        // silence is not.
        EXPECT_TRUE(strReport.find("Serialize failed reason is") != std::string::npos ||
                    strReport.find("Digital signature") != std::string::npos)
            << cut << ": " << strReport;
    }
}

TEST_F(BrainSave, AnUnknownSectorIsTheGridsFatalReport)
{
    TestBrain& a = A(*mpA);
    const std::string strBad = File("brain_bad_sector.sav");
    // The statement runs in a child process, because the report ends the program. The text is
    // matched against the child's stderr, and nothing the load does to the brain is seen in this
    // process.
    EXPECT_DEATH(Load(strBad, [&](KWFile& f) { return a.SerializeThisAI(f); }), "Serializing unknown sector");
}

TEST_F(BrainSave, EveryStimulusKindHasItsLayoutAndReadsBack)
{
    // 10 and 12 are missing here because they cannot be saved; they are tried at the end.
    for (uint32_t ulKind : {0u, 1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u, 9u, 11u})
    {
        RZStimulus s = Kind(ulKind);
        const std::string strSaved = Save([&](KWFile& f) { return s.Serialize(f); });
        EXPECT_EQ(strSaved, File("stimulus_" + std::to_string(ulKind) + ".sav")) << ulKind;
        RZStimulus loaded;
        ASSERT_TRUE(Load(strSaved, [&](KWFile& f) { return loaded.Serialize(f); })) << ulKind;
        // Kind 1 is let off the comparison because its height comes back as 12 and not 12.75. The
        // NPC, the flag and the bytes of a second save are still checked for it below.
        EXPECT_TRUE(loaded == s || ulKind == 1) << ulKind;
        EXPECT_EQ(loaded.mpNPC, s.mpNPC) << ulKind;
        EXPECT_EQ(loaded.mubFlag, s.mubFlag) << ulKind;
        EXPECT_EQ(Save([&](KWFile& f) { return loaded.Serialize(f); }), strSaved) << ulKind;
    }
    // The noise's height: truncated, clamped to 16 bits, read as a float.
    RZStimulus high = Kind(1);
    // Truncation gives 70000, which is more than 16 bits can hold, so the clamp has to act;
    // without it the value would wrap to a small height.
    high.mInfo.mNoise.mfHeight = 70000.5f;
    EXPECT_EQ(Save([&](KWFile& f) { return high.Serialize(f); }), File("stimulus_height.sav"));
    RZStimulus low = Kind(1);
    // Truncated to -3 and then clamped to 0, so negative heights do not survive a save.
    low.mInfo.mNoise.mfHeight = -3.5f;
    const std::string strLow = Save([&](KWFile& f) { return low.Serialize(f); });
    RZStimulus loaded;
    ASSERT_TRUE(Load(strLow, [&](KWFile& f) { return loaded.Serialize(f); }));
    EXPECT_EQ(loaded.mInfo.mNoise.mfHeight, 0.0f);
    // The clamped height must leave the noise's other fields as they were.
    EXPECT_EQ(loaded.mInfo.mNoise.muwRadius, 450);
    EXPECT_EQ(loaded.mInfo.mNoise.mLocation.mpSector, mPatrol.Sector(2));

    // Kinds without fields cannot be saved.
    for (uint32_t ulKind : {10u, 12u})
    {
        RZStimulus bad;
        bad.mulPayloadKind = ulKind;
        // Save would fail the test on a false result, so the file is written through Written
        // directly. The empty string shows that the refusal comes before the first byte is
        // written.
        const std::string strBad =
            element_test::Written("bad.bin", [&](KWFile& f) { EXPECT_FALSE(bad.Serialize(f)); });
        EXPECT_TRUE(strBad.empty()) << ulKind;
    }
}
