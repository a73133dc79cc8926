// Moving scenery against the mobile writer's records and programs: the
// record carried to its start waypoint, the step that moves everything
// alike, the speed ramp, the waypoint programs and their bad forms, line
// crossings, and the sequence commands that halt and wake it.
#include "MobileTestSupport.h"

#include "ActorTestSupport.h"

#include "RZElementFX.h"
#include "RZGlobalOptions.h"
#include "RZLineElevation.h"
#include "RZRepulsive.h"
#include "RZElementsSound.h"
#include "RZSequenceElement.h"
#include "RZSightObstacle.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using mobile_test::MobileFiles;
using mobile_test::MobileTest;
using ::testing::HasSubstr;

namespace
{
// Where plain.bin puts the mobile. Part positions are checked as an offset from here: -10 and 6
// give x = 90 and 106.
const KWGeoVector2D kStart(100.0f, 60.0f);

void ExpectPoint(const KWGeoPoint2D& p, float x, float y)
{
    EXPECT_FLOAT_EQ(p.x, x);
    EXPECT_FLOAT_EQ(p.y, y);
}
}  // namespace

TEST_F(MobileTest, RecordIsCarriedToItsStartWaypointAndHeadsForTheNext)
{
    RZElementMobile* p = Load("plain.bin");
    ASSERT_EQ(p->GetParts().GetSize(), 2u);
    const float afX[2] = {-10.0f, 6.0f};
    for (uint32_t ul = 0; ul < 2; ++ul)
    {
        // Each part must point back to its mobile, since its own drawing and animation depend on
        // the carrier's state.
        RZElementFXMasked* pPart = p->GetParts().Get(static_cast<int32_t>(ul));
        EXPECT_EQ(pPart->mpMobile, p);
        RZSprite& part = *pPart->GetSprite();
        EXPECT_EQ(part.GetPosture(), RZPosture::kStanding);
        EXPECT_EQ(part.mboxMove, KWGeoBoundingBox2D(-50.0f, -50.0f, 50.0f, 50.0f));
        EXPECT_FLOAT_EQ(part.GetPositionMap().x, afX[ul] + kStart.x);
        EXPECT_EQ(part.GetLayer(), 0);
        EXPECT_EQ(part.GetSector(), mpRoom);
        // Speed 10 ties the animation's rate to a tenth.
        EXPECT_FLOAT_EQ(pPart->mfAnimationRate, 0.1f);
    }
    EXPECT_EQ(p->maPartOffsets.GetSize(), 2u);
    EXPECT_EQ(p->mBoxMap, KWGeoBoundingBox2D(80.0f, 30.0f, 120.0f, 70.0f));
    EXPECT_EQ(p->mSectorMotion.mBoundingBox, KWGeoBoundingBox2D(80.0f, 50.0f, 120.0f, 70.0f));
    EXPECT_EQ(p->mSectorMotion.mType, 0x42u);
    // One line for each side of the motion sector's box. Lines and corner points are checked to
    // lie inside that box, which shows they were carried to the start together with it.
    ASSERT_EQ(p->maRepulsiveLines.Size(), 4);
    for (int32_t sl = 0; sl < 4; ++sl)
    {
        EXPECT_FLOAT_EQ(p->maRepulsiveLines.Get(sl)->mfInnerDistance, 0.0f);
        EXPECT_TRUE(p->mSectorMotion.mBoundingBox.IsInside(p->maRepulsiveLines.Get(sl)->GetFirstPoint()));
    }
    for (int32_t sl = 0; sl < p->maRepulsivePoints.Size(); ++sl)
        EXPECT_TRUE(p->mSectorMotion.mBoundingBox.IsInside(*p->maRepulsivePoints.Get(sl)));
    EXPECT_EQ(p->maSightObstacles.Get(1)->mBox, KWGeoBoundingBox2D(96.0f, 30.0f, 104.0f, 50.0f));
    // The two words before the flags never reach the mobile.
    ExpectPoint(p->mPointAnchor, 100.0f, 60.0f);
    EXPECT_FLOAT_EQ(p->mvOrigin.x, 100.0f);
    ExpectPoint(p->GetSprite()->GetPositionMap(), 100.0f, 60.0f);
    EXPECT_EQ(p->GetSprite()->GetSector(), mpRoom);
    // No program at the start: on to the next waypoint at once.
    EXPECT_EQ(p->mpWaypoint, nullptr);
    // Index 1 is the waypoint being headed for, not the one reached, so the goal is (160,60) and
    // the direction is (60,0) brought to unit length, (1,0).
    EXPECT_EQ(p->GetPath()->GetCurrentWaypointIndex(), 1u);
    ExpectPoint(p->GetSprite()->mptGoal, 160.0f, 60.0f);
    ExpectPoint(p->GetSprite()->mvDirectionMap, 1.0f, 0.0f);
    EXPECT_FALSE(p->mbHalted);
    EXPECT_TRUE(p->mbSpeedAnimation);
    // This record does not ask for a projection area, so the sprite has no obstacle; area.bin in
    // the next test is the counterpart.
    EXPECT_EQ(p->GetSprite()->GetObstacle(), nullptr);
}

TEST_F(MobileTest, FlagsOfTheRecordHaltOrientAndPlaceOnTheProjectionArea)
{
    RZElementMobile* pHalted = Load("halted.bin");
    EXPECT_TRUE(pHalted->mbHalted);
    ExpectPoint(pHalted->mPointAnchor, 103.0f, 64.0f);

    // Oriented implies halted, and the parts' animation steps with each move.
    RZElementMobile* pOriented = Load("oriented.bin");
    // The record's flag for orientation sets the halt and also switches off mbSpeedAnimation,
    // which plain.bin leaves on.
    EXPECT_TRUE(pOriented->mbHalted);
    EXPECT_FALSE(pOriented->mbSpeedAnimation);
    ExpectPoint(pOriented->mPointAnchor, 93.0f, 68.0f);
    // Computed with the same sector function the engine uses instead of a literal, so the test
    // checks the direction taken and not the numbering of the sectors.
    const uint32_t ulHeading = KWGeoVector2D(60.0f, 60.0f).GetSector0to15(1.0f);
    EXPECT_EQ(pOriented->GetParts().Get(0)->GetSprite()->mulHeading, ulHeading);

    // The area has to reach the parts as well as the mobile's own sprite.
    RZElementMobile* pOnArea = Load("area.bin");
    EXPECT_EQ(pOnArea->GetSprite()->GetObstacle(), mpArea);
    EXPECT_EQ(pOnArea->GetParts().Get(1)->GetSprite()->GetObstacle(), mpArea);
}

using MobileDeathTest = MobileTest;

TEST_F(MobileDeathTest, BadRecordsStopTheLoadingNamingTheRecord)
{
    // Makes gtest run each death statement in a freshly started process, which is the dependable
    // choice when other threads may exist.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // File name and expected stderr text. The text is a regular expression, hence the escaped
    // parentheses; the empty one of the last row matches anything, leaving the exit code as its
    // only check.
    const std::pair<const char*, const char*> cases[] = {
        {"not_area.bin", "Element mobile \\(100,60\\) not lying on projection area"},
        {"area_far.bin", "Element mobile \\(160,120\\) map position not lying in projection area screen box"},
        {"area_999.bin", "Moving scenery record names sight obstacle 999"},
        {"path_9.bin", "Moving scenery record names path 9"},
        {"start_7.bin", "Moving scenery record names start waypoint 7"},
        {"parts_60.bin", "Moving scenery record counts 60 parts"},
        {"obstacles_50.bin", "Moving scenery record counts 50 sight obstacles"},
        {"cut_1.bin", "Moving scenery record is cut short"},
        {"cut_12.bin", "Moving scenery record is cut short"},
        {"cut_outline.bin", ""},
    };
    for (const auto& c : cases)
        EXPECT_EXIT(Load(c.first), ::testing::ExitedWithCode(255), c.second) << c.first;
}

TEST_F(MobileTest, MoveCarriesEverythingByTheSameStep)
{
    RZElementMobile* p = Load("plain.bin");
    // Everything the mobile carries is noted before the tick, so the checks below compare
    // differences and do not depend on the values in the record.
    const KWGeoBoundingBox2D box = p->mBoxMap, area = p->mSectorMotion.mBoundingBox;
    const KWGeoPoint2D line = p->maRepulsiveLines.Get(0)->GetFirstPoint();
    const KWGeoPoint2D corner = *p->maRepulsivePoints.Get(0);
    const KWGeoBoundingBox2D obstacle = p->maSightObstacles.Get(0)->mBox;
    const float fPart = p->GetParts().Get(0)->GetSprite()->GetPositionMap().x;
    EXPECT_TRUE(p->Hourglass());
    // One tick at speed 10 along the direction (1,0). If a carried item missed this step,
    // collision, sight or drawing would drift away from the mobile.
    const KWGeoVector2D d(10.0f, 0.0f);
    ExpectPoint(p->GetSprite()->GetPositionMap(), 110.0f, 60.0f);
    EXPECT_EQ(p->mBoxMap, box + d);
    EXPECT_EQ(p->mSectorMotion.mBoundingBox, area + d);
    EXPECT_EQ(p->maRepulsiveLines.Get(0)->GetFirstPoint(), line + d);
    EXPECT_EQ(*p->maRepulsivePoints.Get(0), corner + d);
    EXPECT_EQ(p->maSightObstacles.Get(0)->mBox, obstacle + d);
    EXPECT_FLOAT_EQ(p->GetParts().Get(0)->GetSprite()->GetPositionMap().x, fPart + 10.0f);
    EXPECT_FLOAT_EQ(p->mvOrigin.x, 110.0f);
    ExpectPoint(p->mPointAnchor, 110.0f, 60.0f);
    // The flight position still holds the point from before the step.
    ExpectPoint(p->GetSprite()->mptFlightMap, 100.0f, 60.0f);

    // At speed 0 the parts' frames are held.
    p->mfSpeed = 0.0f;
    // The argument is the distance to move, here none; what is of interest is the animation rate
    // that Move hands to the parts.
    p->Move(0.0f);
    EXPECT_FLOAT_EQ(p->GetParts().Get(0)->mfAnimationRate, RZElementMobile::kfHeldRate);
}

TEST_F(MobileTest, SpeedRampsToItsTargetAndThenHoldsItExactly)
{
    struct Case
    {
        float mfSpeed, mfAcceleration, mfTarget;
    };
    // An exact climb, an exact descent and a climb that overshoots. In the last one 1.0 goes to
    // 1.3, 1.6 and 1.9, and the fourth step would give 2.2 but must be cut to 2.0.
    for (const Case c : {Case{2.0f, 0.5f, 4.0f}, Case{6.0f, -0.75f, 1.5f}, Case{1.0f, 0.3f, 2.0f}})
    {
        RZElementMobile* p = Load("plain.bin");
        p->mfSpeed = c.mfSpeed;
        p->mfAcceleration = c.mfAcceleration;
        p->mfTargetSpeed = c.mfTarget;
        float fExpected = c.mfSpeed;
        // Twelve steps are more than any row needs: the first arrives at step 4, the second at
        // step 6 and the third at step 4. The rest show that the speed stays put.
        for (int n = 1; n <= 12; ++n)
        {
            p->Update();
            fExpected += c.mfAcceleration;
            // One test for both directions. Climbing, it holds once the sum has reached the
            // target; descending, once the sum is below it. From 6.0 by -0.75 the sum is exactly
            // 1.5 at step 6 and needs no cut, and the 0.75 of step 7 is put back to 1.5.
            if ((c.mfAcceleration > 0.0f) == (fExpected >= c.mfTarget))
                fExpected = c.mfTarget;
            EXPECT_FLOAT_EQ(p->mfSpeed, fExpected) << n;
        }
        // Compared exactly, not within rounding: the target itself must be stored, and the
        // acceleration cleared so that later updates leave the speed alone.
        EXPECT_EQ(p->mfSpeed, c.mfTarget);
        EXPECT_EQ(p->mfAcceleration, 0.0f);
    }
}

TEST_F(MobileTest, HaltedOrInactiveMobilesAndTheirPartsAreFrozen)
{
    RZElementMobile* p = Load("plain.bin");
    RZElementFXMasked* pPart = p->GetParts().Get(0);
    // At a full frame per tick the part would visibly advance, so an unchanged frame below is due
    // to the halt and not to a slow rate.
    pPart->mfAnimationRate = 1.0f;
    p->mbHalted = true;
    const uint32_t ulFrame = pPart->GetSprite()->mulCurrentFrame;
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_TRUE(p->Hourglass());
        EXPECT_TRUE(pPart->Hourglass());
    }
    ExpectPoint(p->GetSprite()->GetPositionMap(), 100.0f, 60.0f);
    EXPECT_EQ(pPart->GetSprite()->mulCurrentFrame, ulFrame);
    p->mbHalted = false;
    // The same part with the same rate moves on as soon as the halt is lifted, which shows that
    // the part consults its mobile at every tick.
    pPart->Hourglass();
    pPart->Hourglass();
    EXPECT_NE(pPart->GetSprite()->mulCurrentFrame, ulFrame);

    // A part is drawn only while its carrier is active.
    RZElementMobile carrier;
    auto* pDrawn = FxTest::Load<RZElementFXMasked>("ground.bin", RZElementType::kFXMasked);
    // A bare mobile on the stack is enough, as the part looks at the carrier's active flag and
    // nothing is loaded from a record.
    pDrawn->mpMobile = &carrier;
    pDrawn->GetSprite()->ForceAnimation(0, 0);
    for (const bool bActive : {false, true})
    {
        carrier.mbActive = bActive;
        // Repainting with one colour before each pass means that any other pixel afterwards was
        // drawn by the part.
        mpDraw->Fill(mulPlayfield, nullptr, 0x0821, 0);
        pDrawn->Render(mulPlayfield, mView, KWGeoVector2D(0.0f, 0.0f), 0);
        EXPECT_EQ(Whole(mulPlayfield) != std::vector<uint16_t>(kWidth * kHeight, 0x0821), bActive);
    }

    EXPECT_TRUE(p->Hourglass());
    // Must switch the parts together with the mobile; they are separate elements with an active
    // flag of their own.
    p->SetActiveAll(false);
    EXPECT_FALSE(pPart->mbActive);
    const KWGeoPoint2D at = p->GetSprite()->GetPositionMap();
    p->Hourglass();
    EXPECT_EQ(p->GetSprite()->GetPositionMap(), at);
}

TEST_F(MobileTest, SequenceCommandsHaltWakeAndEndDone)
{
    RZElementMobile* p = Load("plain.bin");
    struct Case
    {
        RZcommand mulCommand;
        bool mbHalted, mbActive;
    };
    // The rows run on one mobile, so each starts from the state the previous one left: 150 halts,
    // 149 wakes, 152 deactivates and 151 activates again. 7 is none of these and must change
    // neither flag, yet its element still ends as done.
    for (const Case c : {Case{150, true, true}, Case{149, false, true}, Case{152, false, false}, Case{151, false, true},
                         Case{7, false, true}})
    {
        RZSequenceElement element(0, c.mulCommand, p);
        // Set by hand so that the kDone found afterwards is the work of ExecuteImmediately.
        element.mulState = RZSequenceState::kRunning;
        p->ExecuteImmediately(&element);
        EXPECT_EQ(p->mbHalted, c.mbHalted) << c.mulCommand;
        EXPECT_EQ(p->mbActive, c.mbActive) << c.mulCommand;
        EXPECT_EQ(p->GetParts().Get(1)->mbActive, c.mbActive) << c.mulCommand;
        EXPECT_EQ(element.mulState, RZSequenceState::kDone) << c.mulCommand;
    }
}

// ---- Waypoint programs --------------------------------------------------------------------

namespace
{
// A waypoint program with the state it should leave behind. Values a program does not touch stay
// as plain.bin has them: speed 10 and animation 0.
struct ProgramCase
{
    const char* mpszName;
    // A direction names a condition and a branch, a branch holds pairs of chance and list number,
    // and a list holds commands made of an opcode and its values.
    std::string mstrProgram;  // the writer's json layout
    // Decides which directions fit. As the rows show, condition 0 fits both ways, 1 fits going
    // forwards and 2 going backwards.
    bool mbBackwards;         // the cursor walks towards lower indices
    // Expected after the first run at waypoint 1.
    bool mbWaits;
    // Doubles as the expected activity: a speed of 0 means the mobile must end inactive.
    float mfSpeed;
    uint32_t mulAnimation;
    const char* mpszTrace;  // empty: no trace expected
};
}  // namespace

TEST_F(MobileTest, WaypointProgramsRunTheirChosenList)
{
    // In these rows 129 sets the speed, 128 and 133 the animation, 131 waits and 134 sets a
    // heading. The list lengths are in bytes: 129 with its float takes 5 and 128 with its 16-bit
    // value takes 3. A list count of 6 therefore covers the speed but cuts the animation command
    // after its opcode, so the speed becomes 2.0 and the animation stays 0. Where the program is
    // damaged earlier, no command runs and the speed stays 10.
    const ProgramCase cases[] = {
        {"speed and animation", R"({"directions": [[0, 0]], "branches": [[[100, 0]]],
           "lists": [[[129, 4.5], [128, 7]]]})", false, false, 4.5f, 7, "inside mobile..uwValue1.7"},
        {"both directions fit: the first wins", R"({"directions": [[0, 0], [0, 1]],
           "branches": [[[100, 0]], [[100, 1]]], "lists": [[[129, 3.0]], [[129, 8.0]]]})", false, false, 3.0f, 0,
         "\n inside executewaypoint..mpwaypointdata.."},
        {"the second fits going forwards", R"({"directions": [[2, 0], [1, 1]],
           "branches": [[[100, 0]], [[100, 1]]], "lists": [[[129, 3.0]], [[129, 8.0]]]})", false, false, 8.0f, 0,
         "\n inside excutewaypointdata.. mpwaypointdata2..."},
        {"the first fits going backwards", R"({"directions": [[2, 0], [1, 1]],
           "branches": [[[100, 0]], [[100, 1]]], "lists": [[[129, 3.0]], [[129, 8.0]]]})", true, false, 3.0f, 0,
         "inside executewaypoint..uwNumberofdirections..2"},
        {"no direction fits", R"({"directions": [[1, 0]], "branches": [[[100, 0]]], "lists": [[[129, 3.0]]]})", true,
         false, 10.0f, 0, ""},
        {"no chance reached", R"({"directions": [[0, 0]], "branches": [[[0, 0], [0, 0]]], "lists": [[[129, 3.0]]]})",
         false, false, 10.0f, 0, "\n inside executewaypoint... uwNumberOfprobabilityblocks..2"},
        {"a wait with commands after it", R"({"directions": [[0, 0]], "branches": [[[100, 0]]],
           "lists": [[[131, 25], [129, 2.0]]]})", false, true, 10.0f, 0, "\n inside mobile..mulWaittime..25"},
        {"a wait last", R"({"directions": [[0, 0]], "branches": [[[100, 0]]], "lists": [[[131, 25]]]})", false, false,
         10.0f, 0, "\n inside executewaypoint..muwnumberofremainingbytes..3"},
        {"flip, set animation, heading", R"({"directions": [[0, 0]], "branches": [[[100, 0]]],
           "lists": [[[132], [133, 9], [134, 5]]]})", false, false, 10.0f, 9, "\n inside mobile..uwdirection..5"},
        {"an empty list", R"({"directions": [[0, 0]], "branches": [[[100, 0]]], "lists": [[]]})", false, false, 10.0f,
         0, "\n inside excutewaypoint mpwaypointdata3.."},
        {"an unknown opcode drops the rest", R"({"directions": [[0, 0]], "branches": [[[100, 0]]],
           "lists": [[[129, 2.0], [200], [129, 6.0]]]})", false, true, 2.0f, 0, ""},
        {"speed 0 deactivates", R"({"directions": [[0, 0]], "branches": [[[100, 0]]], "lists": [[[129, 0.0]]]})",
         false, false, 0.0f, 0, ""},
        {"a cut program", R"({"directions": [[0, 0]], "branches": [[[100, 0]]], "lists": [[[129, 2.0], [128, 7]]],
           "cut": 1})", false, false, 10.0f, 0, ""},
        {"a command past its list", R"({"directions": [[0, 0]], "branches": [[[100, 0]]],
           "lists": [[[129, 2.0], [128, 7]]], "list_counts": {"0": 6}})", false, false, 2.0f, 0, ""},
        {"a head past the data", R"({"directions": [[0, 0]], "branches": [[[100, 0]]], "lists": [[[129, 2.0]]],
           "direction_count": 2, "offsets": {"d0": 0}})", false, false, 10.0f, 0, ""},
        {"a branch past the data", R"({"directions": [[0, 0]], "branches": [[[100, 0]]], "lists": [[[129, 2.0]]],
           "offsets": {"d0": 400}})", false, false, 10.0f, 0, ""},
        {"a list past the data", R"({"directions": [[0, 0]], "branches": [[[100, 0]]], "lists": [[[129, 2.0]]],
           "offsets": {"b0.0": 65000}})", false, false, 10.0f, 0, ""},
    };
    for (const ProgramCase& c : cases)
    {
        // A new mobile for each row, since speed, animation and activity from the previous program
        // would otherwise show up in the checks.
        RZElementMobile* p = Load("plain.bin");
        Waypoint(1).mstrData = MobileFiles::Program(c.mstrProgram);
        // The downcast holds because the fixture's paths use this fake cursor; it gives access to
        // the walking direction.
        auto* pCursor = static_cast<mobile_test::FakeCursor*>(p->GetPath());
        pCursor->mbForward = !c.mbBackwards;
        // Puts the mobile in the state of having just arrived, so that the program can be run
        // without travelling there.
        p->mpWaypoint = &Waypoint(1);
        testing::internal::CaptureStderr();
        p->ExecuteWayPoint();
        const std::string strTrace = testing::internal::GetCapturedStderr();
        // A waypoint still set after the call means the program has not finished; a finished or
        // abandoned one must clear it.
        EXPECT_EQ(p->mpWaypoint != nullptr, c.mbWaits) << c.mpszName;
        EXPECT_FLOAT_EQ(p->mfSpeed, c.mfSpeed) << c.mpszName;
        EXPECT_EQ(p->mulAnimation, c.mulAnimation) << c.mpszName;
        EXPECT_EQ(p->mbActive, c.mfSpeed != 0.0f) << c.mpszName;
        // Rows without a trace text skip this check.
        if (*c.mpszTrace != 0)
        {
            EXPECT_THAT(strTrace, HasSubstr(c.mpszTrace)) << c.mpszName;
        }
        if (!c.mbWaits)
        {
            EXPECT_EQ(p->mpwaypointdata, nullptr) << c.mpszName;
            // Leaving index 1 proves that the mobile heads for another waypoint, even when its
            // program was damaged or no direction fitted.
            EXPECT_NE(pCursor->mulCurrent, 1u) << c.mpszName;
            continue;
        }
        // Waiting: the rest (or the next waypoint) comes on the next tick.
        p->ExecuteWayPoint();
        EXPECT_EQ(p->mpWaypoint, nullptr) << c.mpszName;
        EXPECT_NE(pCursor->mulCurrent, 1u) << c.mpszName;
    }
}

TEST_F(MobileTest, FaultsOfAProgramAreReportedAndTheMobileGoesOn)
{
    // The program and a piece of the message it should cause. None of the three may leave the
    // mobile stuck at the waypoint.
    const std::pair<const char*, const char*> cases[] = {
        {R"({"directions": [[0, 0]], "branches": [[[100, 0]]], "lists": [[[129, 2.0], [200]]]})",
         "VERBOTEN : Unknown mobile element waypoint command !"},
        {R"({"directions": [[0, 0]], "branches": [[[100, 0]]], "lists": [[[129, 2.0]]], "cut": 2})",
         "runs past its data"},
        {R"({"directions": [[0, 0]], "branches": [[[100, 0]]], "lists": [[[132]]]})",
         "WARNUNG : \"Flip extremities\" command of moving elements was declared deprecated !"},
    };
    for (const auto& c : cases)
    {
        RZElementMobile* p = Load("plain.bin");
        Waypoint(1).mstrData = MobileFiles::Program(c.first);
        p->mpWaypoint = &Waypoint(1);
        testing::internal::CaptureStderr();
        p->ExecuteWayPoint();
        // Run twice because an unknown command can leave the waypoint pending after the first
        // call, as the table above shows.
        p->ExecuteWayPoint();
        EXPECT_THAT(testing::internal::GetCapturedStderr(), HasSubstr(c.second));
        EXPECT_EQ(p->mpWaypoint, nullptr);
    }
}

TEST_F(MobileTest, ChanceDrawPicksTheFirstEntryThatCoversIt)
{
    // The chances add up from left to right: a draw of 1 to 30 takes the first list, 31 to 50 the
    // second, 51 to 75 the third, and 76 to 100 takes none. A speed of 10 therefore means that no
    // list was run.
    const std::string strProgram = R"({"directions": [[0, 0]], "branches": [[[30, 0], [20, 1], [25, 2]]],
        "lists": [[[129, 1.0]], [[129, 2.0]], [[129, 3.0]]]})";
    const std::string strData = MobileFiles::Program(strProgram);
    for (unsigned uSeed = 1; uSeed <= 24; ++uSeed)
    {
        std::srand(uSeed);
        // Repeats the draw the mobile is expected to make, a number from 1 to 100, so the list to
        // be chosen is known beforehand.
        const int r = std::rand() % 100 + 1;
        const float fExpected = r <= 30 ? 1.0f : r <= 50 ? 2.0f : r <= 75 ? 3.0f : 10.0f;
        RZElementMobile* p = Load("plain.bin");
        Waypoint(1).mstrData = strData;
        p->mpWaypoint = &Waypoint(1);
        // Seeded a second time, after the loading, so that the mobile's draw is the first of the
        // sequence again and equals r.
        std::srand(uSeed);
        testing::internal::CaptureStderr();
        p->ExecuteWayPoint();
        testing::internal::GetCapturedStderr();
        EXPECT_FLOAT_EQ(p->mfSpeed, fExpected) << r;
    }
}

TEST_F(MobileTest, TargetSpeedAcceleratesToReachItAtTheNamedWaypoint)
{
    RZElementMobile* p = Load("plain.bin");
    // Lower than the target, so a positive acceleration has to come out.
    p->mfSpeed = 2.0f;
    // Waypoint 1 lies 60 away; waypoint 0 is where the mobile stands.
    Waypoint(1).mstrData =
        MobileFiles::Program(R"({"directions": [[0, 0]], "branches": [[[100, 0]]], "lists": [[[130, 4.0, 1]]]})");
    p->mpWaypoint = &Waypoint(1);
    testing::internal::CaptureStderr();
    p->ExecuteWayPoint();
    EXPECT_THAT(testing::internal::GetCapturedStderr(), HasSubstr("\n inside mobile.. uwvalue2..1"));
    EXPECT_FLOAT_EQ(p->mfTargetSpeed, 4.0f);
    // Difference of speeds times average speed over the distance: 2 * 0.5 * 6 / 60 = 0.1 per tick.
    // This is the usual (v*v - u*u) / (2*s), here (16 - 4) / 120.
    EXPECT_FLOAT_EQ(p->mfAcceleration, (4.0f - 2.0f) * 0.5f * (4.0f + 2.0f) / 60.0f);

    // At the named waypoint itself the target is taken at once; 0 becomes 0.1.
    Waypoint(1).mstrData =
        MobileFiles::Program(R"({"directions": [[0, 0]], "branches": [[[100, 0]]], "lists": [[[130, 0.0, 0]]]})");
    // The first program has finished and cleared the waypoint, so it has to be set again for the
    // second.
    p->mpWaypoint = &Waypoint(1);
    testing::internal::CaptureStderr();
    p->ExecuteWayPoint();
    testing::internal::GetCapturedStderr();
    // With no distance left there is nothing to divide by, so the speed jumps to its target and no
    // acceleration remains.
    EXPECT_FLOAT_EQ(p->mfSpeed, 0.1f);
    EXPECT_EQ(p->mfAcceleration, 0.0f);
}

TEST_F(MobileDeathTest, TargetSpeedNamingAWaypointOutsideThePathIsFatal)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    RZElementMobile* p = Load("plain.bin");
    // The program is stored after the record was loaded, so the bad index 3 comes to light when
    // the command runs and not while loading.
    Waypoint(1).mstrData =
        MobileFiles::Program(R"({"directions": [[0, 0]], "branches": [[[100, 0]]], "lists": [[[130, 4.0, 3]]]})");
    p->mpWaypoint = &Waypoint(1);
    EXPECT_EXIT(p->ExecuteWayPoint(), ::testing::ExitedWithCode(255),
                "VERBOTEN : Mobile element waypoint command referencing non-existing waypoint \\(3\\) !");
}

TEST_F(MobileTest, ScriptedWaypointsRaiseReachPointOnlyWithScriptsOn)
{
    for (const bool bScripts : {true, false})
    {
        // The second pass has scripts off and must neither raise the event nor treat the class
        // name in mstrData as a reason to stay.
        gGlobalOptions.mbScripts = bScripts;
        RZElementMobile* p = Load("plain.bin");
        Waypoint(1).mbScript = true;
        Waypoint(1).mstrData = "WaypointClass";
        // The waypoint belongs to the fixture and outlives the pass, so calls recorded in the
        // first pass have to be dropped.
        Waypoint(1).mvecReached.clear();
        p->mpWaypoint = &Waypoint(1);
        p->ExecuteWayPoint();
        EXPECT_EQ(Waypoint(1).mvecReached.size(), bScripts ? 1u : 0u);
        EXPECT_EQ(p->mpWaypoint, nullptr);
    }
    // A global, so it is put back for the tests that follow.
    gGlobalOptions.mbScripts = false;
}

TEST_F(MobileTest, TravelArrivesRunsTheProgramAndTurnsBackAtTheEnd)
{
    RZElementMobile* p = Load("plain.bin");
    Waypoint(1).mstrData = MobileFiles::Program(
        R"({"directions": [[0, 0]], "branches": [[[100, 0]]], "lists": [[[129, 20.0], [128, 3]]]})");
    auto* pCursor = static_cast<mobile_test::FakeCursor*>(p->GetPath());
    testing::internal::CaptureStderr();
    // The goal is 60 away and the speed is 10, so the sixth tick arrives. The program runs within
    // that tick, which is why speed, animation and cursor have already changed.
    for (int i = 0; i < 6; ++i)
        p->Hourglass();
    testing::internal::GetCapturedStderr();
    EXPECT_FLOAT_EQ(p->mfSpeed, 20.0f);
    EXPECT_EQ(p->mulAnimation, 3u);
    EXPECT_EQ(pCursor->mulCurrent, 2u);
    // At speed 20 these eight ticks are worth 160 units of travel, enough to reach the last
    // waypoint and turn the cursor round.
    for (int i = 0; i < 8; ++i)
        p->Hourglass();
    EXPECT_FALSE(pCursor->mbForward);
}

namespace
{
// Elevation lines across the path at x = 105 (area 0 to another), 125 and a
// doubled one at 145 (the other area back to area 0).
class MobileLines : public MobileTest
{
protected:
    // The base level comes first, as it supplies mpArea and the grid used here. mOther must be
    // marked as a projection area before lines lead onto it.
    void AddToLevel() override
    {
        MobileTest::AddToLevel();
        mOther.mType |= RZSightObstacleType::kProjectionArea;
        Add(105.0f, false, mpArea, &mOther);
        Add(125.0f, false, &mOther, mpArea);
        Add(145.0f, true, &mOther, mpArea);
        Add(145.0f, false, &mOther, mpArea);
    }
    // bUpwards swaps the end points. The two lines at 145 therefore lie on top of each other but
    // run in opposite directions, which is what makes them a double.
    void Add(float fX, bool bUpwards, RZSightObstacle* pFirst, RZSightObstacle* pSecond)
    {
        auto* pLine = new RZLineElevation;
        pLine->Create(KWGeoPoint2D(fX, bUpwards ? 200.0f : 0.0f), KWGeoPoint2D(fX, bUpwards ? 0.0f : 200.0f), nullptr);
        pLine->mpObstacleFirst = pFirst;
        pLine->mpObstacleSecond = pSecond;
        mpLevel->mGrid.AddLine(pLine, 0, true);
    }
    RZSightObstacle mOther;
};
}  // namespace

TEST_F(MobileLines, ExactlyOneElevationLineIsCrossed)
{
    RZElementMobile* p = Load("area.bin");
    // This tick carries the mobile across 105, so it and its parts change from mpArea to mOther.
    p->Hourglass();
    EXPECT_EQ(p->GetSprite()->GetObstacle(), &mOther);
    EXPECT_EQ(p->GetParts().Get(0)->GetSprite()->GetObstacle(), &mOther);

    // Two lines in one step (the doubled one reported and counted once): neither is crossed.
    p->mfSpeed = 0.0f;
    p->Move(10.0f);
    // Settles the first step by itself, so that the next check looks just at the long step.
    p->CheckForLineCrossing();
    // The lines at 125 and 145 are 20 apart, so a step of 30 can take in both. The obstacle must
    // then stay as it was, since no single line decides the change.
    p->Move(30.0f);
    testing::internal::CaptureStderr();
    p->CheckForLineCrossing();
    EXPECT_THAT(testing::internal::GetCapturedStderr(), HasSubstr("Double bond : (145.000000,"));
    EXPECT_EQ(p->GetSprite()->GetObstacle(), &mOther);
}

// ---- Save games -------------------------------------------------------------------------

namespace
{
// Returns the saved bytes, so that two states can be compared as strings.
std::string SaveOf(RZElement& e)
{
    return element_test::Written("mobile_save.bin", [&](KWFile& f) { EXPECT_TRUE(e.Serialize(f)); });
}
// Reads the bytes back into an element that has already been built from its record. The result of
// Serialize is returned and not checked, because the damage tests expect false.
bool LoadInto(RZElement& e, const std::string& strBytes)
{
    tw_test::WriteFile("mobile_load.bin", strBytes);
    KWFile file;
    EXPECT_EQ(file.Open("mobile_load.bin", KWFile::kModeRead), 0);
    // Has to come before Serialize, so that the element is read as version 18.
    file.SetVersion(18);
    return e.Serialize(file);
}
}  // namespace

TEST_F(MobileTest, SavesLoadBackToTheSameBytesAtTheStartAfterMovingAndMidProgram)
{
    Waypoint(1).mstrData = MobileFiles::Program(
        R"({"directions": [[0, 0]], "branches": [[[100, 0]]], "lists": [[[131, 4], [129, 3.0], [128, 2]]]})");
    testing::internal::CaptureStderr();
    // 0 is the untouched start, 3 is halfway to the waypoint, and at 6 the mobile has arrived and
    // is waiting in its program; 7 is one tick into that wait.
    for (const int iTicks : {0, 3, 6, 7})
    {
        // Both are built with the same creation ids, as a reloaded mission's are.
        const uint32_t ulFirstId = gulCreationCounter;
        RZElementMobile* pSaved = Load("plain.bin");
        for (int i = 0; i < iTicks; ++i)
            pSaved->Hourglass();
        const std::string strSaved = SaveOf(*pSaved);
        // Winds the counter back so that the second mobile and its parts get the ids of the first.
        // Without it the bytes would differ in the ids alone.
        gulCreationCounter = ulFirstId;
        RZElementMobile* pLoaded = Load("plain.bin");
        ASSERT_TRUE(LoadInto(*pLoaded, strSaved)) << iTicks;
        // Saving the loaded mobile again covers every saved field at once, including those this
        // test does not name.
        EXPECT_EQ(SaveOf(*pLoaded), strSaved) << iTicks;
        // The carried geometry follows the saved displacement.
        EXPECT_EQ(pLoaded->mBoxMap, pSaved->mBoxMap) << iTicks;
        EXPECT_EQ(pLoaded->maRepulsiveLines.Get(2)->GetFirstPoint(), pSaved->maRepulsiveLines.Get(2)->GetFirstPoint());
        EXPECT_EQ(pLoaded->mpwaypointdata != nullptr, pSaved->mpwaypointdata != nullptr) << iTicks;
        EXPECT_EQ(pLoaded->muwnumberofremainingbytes, pSaved->muwnumberofremainingbytes) << iTicks;
        // Both go on alike.
        pSaved->Hourglass();
        // One more tick on both sides shows that state needed to continue, such as the remaining
        // wait, was restored too.
        pLoaded->Hourglass();
        EXPECT_EQ(pLoaded->mfSpeed, pSaved->mfSpeed) << iTicks;
        EXPECT_EQ(pLoaded->mulAnimation, pSaved->mulAnimation) << iTicks;
        EXPECT_EQ(pLoaded->GetSprite()->GetPositionMap(), pSaved->GetSprite()->GetPositionMap()) << iTicks;
    }
    testing::internal::GetCapturedStderr();
}

TEST_F(MobileTest, DamagedSavesAreRefused)
{
    Waypoint(1).mstrData = MobileFiles::Program(
        R"({"directions": [[0, 0]], "branches": [[[100, 0]]], "lists": [[[131, 4], [129, 3.0], [128, 2]]]})");
    testing::internal::CaptureStderr();
    RZElementMobile* pSaved = Load("plain.bin");
    for (int i = 0; i < 6; ++i)
        pSaved->Hourglass();
    // The damage below targets the stored program position, so the save has to be taken while a
    // program is under way.
    ASSERT_NE(pSaved->mpwaypointdata, nullptr);
    const std::string strSaved = SaveOf(*pSaved);
    testing::internal::GetCapturedStderr();
    // Cut at every offset.
    for (size_t ul = 0; ul < strSaved.size(); ++ul)
    {
        // A new mobile for each length, so that whatever a failed load has already changed cannot
        // affect the next try.
        RZElementMobile* pLoaded = Load("plain.bin");
        testing::internal::CaptureStderr();
        EXPECT_FALSE(LoadInto(*pLoaded, strSaved.substr(0, ul))) << ul;
        testing::internal::GetCapturedStderr();
    }
    // A program position past the waypoint's data: one that wraps round
    // with the byte count, and one the shortened waypoint no longer holds.
    // After the wait of the list at 10 (count at 10, commands from 12) the
    // position is 15 with 8 bytes left.
    const std::string strPosition("\x01\x0F\x00\x00\x00\x08\x00", 7);
    // Finds the stored position by its bytes: 01, then 15 and 8 in little-endian order as four and
    // two bytes. The wait took 3 bytes, from 12 to 15, and the 8 left are the speed command's 5
    // and the animation command's 3.
    const size_t ulAt = strSaved.find(strPosition);
    ASSERT_NE(ulAt, std::string::npos);
    std::string strWrapping = strSaved;
    // Skips the leading 01 and stores 0xFFFFFFF8. Added to the 8 remaining bytes in 32 bits this
    // gives 0, so a plain check of the sum against the data size would let it pass.
    strWrapping.replace(ulAt + 1, 4, std::string("\xF8\xFF\xFF\xFF", 4));
    testing::internal::CaptureStderr();
    EXPECT_FALSE(LoadInto(*Load("plain.bin"), strWrapping));
    EXPECT_THAT(testing::internal::GetCapturedStderr(), HasSubstr("past the waypoint's data"));
    RZElementMobile* pShort = Load("plain.bin");
    // Shortened after loading: the save is intact, but its position of 15 now lies beyond the 4
    // bytes the waypoint holds.
    Waypoint(1).mstrData.resize(4);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(LoadInto(*pShort, strSaved));
    EXPECT_THAT(testing::internal::GetCapturedStderr(), HasSubstr("past the waypoint's data"));
}

TEST_F(MobileTest, AHookedActorIsSavedByItsIdAndAnUnknownIdIsRefused)
{
    RZElementMobile* pSaved = Load("plain.bin");
    actor_test::Actor actor(RZElementType::kCivilian, true);
    pSaved->Hook(&actor);
    // The tick moves the mobile by 10 and must carry the hooked actor along by the same step.
    pSaved->Hourglass();
    EXPECT_FLOAT_EQ(actor.GetSprite()->GetPositionMap().x, 10.0f);
    const std::string strSaved = SaveOf(*pSaved);
    // Makes the actor's id known to the world, which is where the loading mobile has to find it;
    // the pointer itself cannot be saved.
    mWorld.mvecKnown.push_back(&actor);
    RZElementMobile* pLoaded = Load("plain.bin");
    ASSERT_TRUE(LoadInto(*pLoaded, strSaved));
    EXPECT_EQ(pLoaded->mpHookedActor, &actor);
    // With the list emptied the same bytes name an id nobody has, and the load must fail instead
    // of leaving the hook unset without a word.
    mWorld.mvecKnown.clear();
    testing::internal::CaptureStderr();
    EXPECT_FALSE(LoadInto(*Load("plain.bin"), strSaved));
    EXPECT_THAT(testing::internal::GetCapturedStderr(), HasSubstr("unknown creation id"));
}

namespace
{
// A sound system that knows one source under the id 7 and notes what is asked of it. Like the drag
// manager fake, it registers itself for its lifetime.
class Sources : public RZElementsSound
{
public:
    Sources() { mpSound = this; }
    ~Sources() override { mpSound = nullptr; }
    uint16_t GetSoundSourceID(const RZSoundSource* p) const override { return p == Source() ? 7 : kuwNoSource; }
    RZSoundSource* GetSoundSource(uint16_t uw) const override { return uw == 7 ? Source() : nullptr; }
    // Writes 1 for switching the known source on, 0 for off and -1 for any other pointer, so one
    // vector shows order and target together.
    void ActivateSoundSource(RZSoundSource* p) override { mvecCalls.push_back(p == Source() ? 1 : -1); }
    void DeactivateSoundSource(RZSoundSource* p) override { mvecCalls.push_back(p == Source() ? 0 : -1); }
    // The address of a static byte serves as an identity; it is compared and passed on here but
    // not read as a sound source.
    static RZSoundSource* Source() { return reinterpret_cast<RZSoundSource*>(&mubSource); }
    std::vector<int> mvecCalls;
    static inline uint8_t mubSource = 0;
};
}  // namespace

TEST_F(MobileTest, SoundSourcesAreSavedByIdAndTheLastFlagSwitchesTheThird)
{
    Sources sources;
    RZElementMobile* pSaved = Load("plain.bin");
    const std::string strNone = SaveOf(*pSaved);
    // Every mobile has none: 65535 twice, the flag 1, 65535, the flag 0.
    EXPECT_NE(strNone.find(std::string("\xFF\xFF\xFF\xFF\x01\xFF\xFF\x00", 8)), std::string::npos);
    // Index 2 is the third slot, the one that the last flag of the section belongs to.
    pSaved->mapSoundSources[2] = Sources::Source();
    pSaved->mbThirdSourceOn = true;
    const std::string strOn = SaveOf(*pSaved);
    // Against the bytes above, the third id changes from 65535 to 7, stored as 07 00, and the
    // closing flag from 0 to 1.
    EXPECT_NE(strOn.find(std::string("\xFF\xFF\xFF\xFF\x01\x07\x00\x01", 8)), std::string::npos);
    RZElementMobile* pLoaded = Load("plain.bin");
    ASSERT_TRUE(LoadInto(*pLoaded, strOn));
    EXPECT_EQ(pLoaded->mapSoundSources[2], Sources::Source());
    // Loaded into the same mobile, so the third source is replaced by none. The single 1 in the
    // log comes from the load before; this one must add no call.
    ASSERT_TRUE(LoadInto(*pLoaded, strNone));
    EXPECT_EQ(sources.mvecCalls, (std::vector<int>{1}));
}
