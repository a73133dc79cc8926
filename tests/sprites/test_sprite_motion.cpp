/*
 * Drives one sprite through its actions, flights and walks, one call per tick, and checks the
 * result code and the position each tick leaves. The base fixture publishes a fake world as the
 * engine, fills a profile with small hand-made animation rows and hands it to the sprite; the
 * walking and take-off fixtures add their own rows and hand it over again. Results are often
 * joined into a digit string, where 0 is the action's moment, 1 started, 2 running and 3 ended. A
 * flight needs its trajectory or its take-off set up before the first tick, and a walk takes its
 * goal from the order it is given.
 */
#include "SpriteAnimSupport.h"
#include "SpriteMotionSupport.h"

#include "RZLocation.h"
#include "RZPoint.h"
#include "RZSectorMotion.h"
#include "RZSightObstacle.h"

#include <algorithm>
#include <cmath>
#include <string>

using sprite_test::FakeElement;
using sprite_test::FakeOrder;
using sprite_test::FakeSequenceElement;
using sprite_test::FakeWorld;
using sprite_test::Profile;
using sprite_test::Row;

namespace
{
// A row of these waits and distances.
RZSpriteScript MoveRow(std::vector<uint16_t> waits, std::vector<int16_t> distances, uint16_t uwDone = 0)
{
    // Frames are numbered 0, 1, 2 and so on, one for each wait, so a test can read the frame
    // number as the place in the row.
    std::vector<uint32_t> frames;
    for (size_t i = 0; i < waits.size(); ++i)
        frames.push_back(static_cast<uint32_t>(i));
    RZSpriteScript row = Row(frames, waits, uwDone);
    // A negative distance is stored as its 16-bit pattern. The list must not be longer than the
    // distances the row already holds, since the loop writes into existing entries.
    for (size_t i = 0; i < distances.size(); ++i)
        row.mvectorDistances[i] = static_cast<uint16_t>(distances[i]);
    return row;
}

// The members are destroyed in reverse order, so the sprite goes before the profile and the world
// it was set up with.
class SpriteMotion : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RZSpriteEngine::mpEngine = &mWorld;
        // An added animation takes sixteen rows, one per heading, in the order of adding:
        // animation 1 has rows 0 to 15 and animation 2 rows 16 to 31. The row tests below count on
        // this order.
        mProfile.Add(1, MoveRow({0, 1, 0}, {0, 0, 0}, 1));
        mProfile.Add(2, MoveRow({0, 0}, {0, 0}));
        mProfile.Give(mSprite);
        // The reports of missing animations quote this name.
        mSprite.mstrNormalProfile = "Walker";
        Place(KWGeoVector3D(0, 0, 0));
    }
    // The engine pointer is static and outlives the fixture, so it is cleared before the world it
    // points to is destroyed.
    void TearDown() override { RZSpriteEngine::mpEngine = nullptr; }

    void Place(const KWGeoVector3D& v)
    {
        mSprite.SetPosition3D(v);
        // Setting the 3D position is not enough: the map point and display order that the tests
        // compare are brought up to date here.
        mSprite.ComputePositionAll();
    }
    // Checks the 3D position together with the two values derived from it. At (10, 30, 4) the map
    // y must be 30 - 4 = 26, while the display order stays at the ground y of 30.
    void ExpectAt(const KWGeoVector3D& v, const std::string& strWhat) const
    {
        EXPECT_FLOAT_EQ(mSprite.mv3Position3D.x, v.x) << strWhat;
        EXPECT_FLOAT_EQ(mSprite.mv3Position3D.y, v.y) << strWhat;
        EXPECT_FLOAT_EQ(mSprite.mv3Position3D.z, v.z) << strWhat;
        EXPECT_FLOAT_EQ(mSprite.mptMap.y, v.y - v.z) << strWhat;
        EXPECT_FLOAT_EQ(mSprite.GetDisplayOrder(), v.y) << strWhat;
    }

    FakeWorld mWorld;
    Profile mProfile;
    RZSprite mSprite{0};
};

// ---- PerformAction --------------------------------------------------------------

TEST_F(SpriteMotion, ActionResultsFollowTheRow)
{
    // Waits 0, 1, 0 with the action done on frame 1: a new order starts (1),
    // runs, reaches the moment (0) on frame 1's first tick, and ends (3).
    FakeOrder order(1, KWGeoPoint2D());
    std::string s;
    // Frame 1 has a wait of 1 and so lasts two ticks, giving 0 and then 2. The fifth call ends the
    // row on frame 2, and the sixth answers 2 because the row plays round.
    for (int i = 0; i < 6; ++i)
        s += std::to_string(mSprite.PerformAction(&order, 1, 0, false));
    EXPECT_EQ(s, "120232");
    EXPECT_EQ(mSprite.mulActionOrderID, order.mulID);

    // A restart of a new order goes back to frame 0 without a step.
    mSprite.mulCurrentFrame = 2;
    FakeOrder again(1, KWGeoPoint2D());
    EXPECT_EQ(mSprite.PerformAction(&again, 1, 0, true), RZPR_STARTED);
    EXPECT_EQ(mSprite.mulCurrentFrame, 0u);
    // The counter stands one before zero, so the next tick wraps it to 0 and still shows frame 0.
    // The call without an order below checks just that.
    EXPECT_EQ(mSprite.mulWaitCounter, 0xFFFFFFFFu);

    // Without an order the row just plays on.
    EXPECT_EQ(mSprite.PerformAction(nullptr, 1, 0, false), RZPR_RUNNING);
    EXPECT_EQ(mSprite.mulCurrentFrame, 0u);
    EXPECT_EQ(mSprite.mulWaitCounter, 0u);
}

// Animation 7 has no rows of its own, so the order can only start because animation 2 stands in
// for it. Heading 5 then picks the sixth of the sixteen rows that begin at 16.
TEST_F(SpriteMotion, ActionPlaysTheReplacementInItsDirection)
{
    mSprite.ReplaceAnim(7, 2);
    mSprite.mulHeading = 5;
    FakeOrder order(7, KWGeoPoint2D());
    EXPECT_EQ(mSprite.PerformAction(&order, 7, 0, false), RZPR_STARTED);
    EXPECT_EQ(mSprite.mulCurrentAnimation, 2u);
    EXPECT_EQ(mSprite.mulCurrentRow, 16u + 5u);
}

TEST_F(SpriteMotion, ActionWhilePausedOrMissing)
{
    FakeOrder order(1, KWGeoPoint2D());
    mWorld.mbFrozen = true;
    // A pause answers running and takes up nothing, not even the animation, so the same order can
    // still start when the world goes on.
    EXPECT_EQ(mSprite.PerformAction(&order, 1, 0, false), RZPR_RUNNING);
    EXPECT_EQ(mSprite.mulCurrentAnimation, kNoAnimation);
    mWorld.mbFrozen = false;

    struct
    {
        RZanimation a;
        const char* pszReport;
    } const cases[] = {
        {7, "Trying to play non-existing animation 7 of sprite Walker"},
        // Reported as a 16-bit number.
        {0xFFFF, "Trying to play non-existing animation -1 of sprite Walker"},
    };
    for (const auto& c : cases)
    {
        ::testing::internal::CaptureStderr();
        // A missing animation in an action is reported and answered with a code, and the process
        // lives on. A walk treats the same case as fatal, as the death test further down shows.
        EXPECT_EQ(mSprite.PerformAction(&order, c.a, 0, false), RZPR_MISSING);
        EXPECT_NE(::testing::internal::GetCapturedStderr().find(c.pszReport), std::string::npos) << c.a;
    }
}

// ---- PerformFlight along a trajectory ----------------------------------------------

TEST_F(SpriteMotion, TrajectoryFlightStepsPointByPointAndLands)
{
    // The first point is 2 ticks away, so each tick moves (10, 10, 0) / 2 = (5, 5, 0). The second
    // takes a single tick and covers its (0, 20, 4) at once. The last number of a point becomes
    // the sprite's material when the flight sets out for it.
    mSprite.mlistTrajectory.InsertLast({KWGeoVector3D(10, 10, 0), 2, false, 3});
    mSprite.mlistTrajectory.InsertLast({KWGeoVector3D(10, 30, 4), 1, true, 10});
    // The expected heading is taken from the step, not from the goal; both point the same way. It
    // also selects the row, since animation 1 starts at row 0.
    const uint32_t ulHeading = KWGeoVector2D(5, 5).GetSector0to15(kwGroundRatio);

    EXPECT_EQ(mSprite.PerformFlight(1, 2, 0, true), RZPR_RUNNING);
    ExpectAt(KWGeoVector3D(5, 5, 0), "first tick");
    EXPECT_EQ(mSprite.mulMaterial, 3u);
    EXPECT_EQ(mSprite.mulHeading, ulHeading);
    EXPECT_EQ(mSprite.mulGoalHeading, ulHeading);
    EXPECT_EQ(mSprite.mulCurrentAnimation, 1u);
    EXPECT_EQ(mSprite.mulCurrentRow, ulHeading);
    // The flight position keeps where the tick began: 0 after the first step and 5 after the
    // second, one step behind the sprite itself.
    EXPECT_FLOAT_EQ(mSprite.mv3FlightPosition3D.x, 0.0f);

    EXPECT_EQ(mSprite.PerformFlight(1, 2, 0, true), RZPR_RUNNING);
    ExpectAt(KWGeoVector3D(10, 10, 0), "second tick");
    EXPECT_FLOAT_EQ(mSprite.mv3FlightPosition3D.x, 5.0f);

    EXPECT_EQ(mSprite.PerformFlight(1, 2, 0, true), RZPR_RUNNING);
    ExpectAt(KWGeoVector3D(10, 30, 4), "next point");
    EXPECT_EQ(mSprite.mulMaterial, 10u);
    EXPECT_EQ(mSprite.mulCurrentAnimation, 1u);

    // The points hold 2 + 1 = 3 ticks of movement, so the fourth call does the landing. It lifts z
    // by 0.001, changes to the second animation, leaves the list empty and clears the 3D direction
    // bit.
    EXPECT_EQ(mSprite.PerformFlight(1, 2, 0, true), RZPR_ENDED);
    ExpectAt(KWGeoVector3D(10, 30, 4.001f), "landed");
    EXPECT_EQ(mSprite.mulCurrentAnimation, 2u);
    EXPECT_EQ(mSprite.mulHeading, 0u);
    EXPECT_EQ(mSprite.mlistTrajectory.Size(), 0);
    EXPECT_EQ(mSprite.mulDirectionValid & RZDirectionValid::k3D, 0u);

    // Nothing left: the landing animation plays on.
    EXPECT_EQ(mSprite.PerformFlight(1, 2, 0, true), RZPR_ENDED);
    ExpectAt(KWGeoVector3D(10, 30, 4.001f), "after landing");
}

TEST_F(SpriteMotion, TrajectoryPointOfNoTicksIsUsedUp)
{
    // As a damaged save may leave it: the first point is reached in one jump
    // and used up, and the flight still ends.
    mSprite.ForceAnimation(2, 4);
    mSprite.mlistTrajectory.InsertLast({KWGeoVector3D(6, 0, 0), 0, false, 1});
    mSprite.mlistTrajectory.InsertLast({KWGeoVector3D(8, 0, 0), 2, false, 2});
    std::string s;
    // The first point is jumped to at 6, the second is reached in two steps of 1 at 7 and 8, and
    // the fourth call ends the flight on the spot.
    float afX[4] = {6, 7, 8, 8};
    for (int i = 0; i < 4; ++i)
    {
        s += std::to_string(mSprite.PerformFlight(kNoAnimation, kNoAnimation, 0, false));
        EXPECT_FLOAT_EQ(mSprite.mv3Position3D.x, afX[i]) << i;
    }
    EXPECT_EQ(s, "2223");
    // 600 changes no animation, and without orienting the heading stays.
    EXPECT_EQ(mSprite.mulCurrentAnimation, 2u);
    EXPECT_EQ(mSprite.mulHeading, 4u);
}

// Both kinds of flight are tried, the one along a trajectory and the one after a take-off. A
// paused tick must use up neither the ticks of the point nor the countdown, or the flight would be
// short of steps when it resumes.
TEST_F(SpriteMotion, FlightsHoldWhilePaused)
{
    mSprite.mlistTrajectory.InsertLast({KWGeoVector3D(10, 0, 0), 2, false, 3});
    mWorld.mbFrozen = true;
    EXPECT_EQ(mSprite.PerformFlight(1, 2, 0, false), RZPR_RUNNING);
    ExpectAt(KWGeoVector3D(0, 0, 0), "paused");
    EXPECT_EQ(mSprite.mlistTrajectory.GetFirst().mulTicks, 2u);

    mSprite.mlistTrajectory.Clear();
    // Start and target are both at height 0, so style 1 gives the shortest flight, a countdown of
    // 1.
    mSprite.ReadyForTakeOff(1, RZLocation(KWGeoPoint2D(40, 0), 0, nullptr), nullptr, KWGeoBoundingBox2D(), 1);
    FakeOrder order(1, KWGeoPoint2D());
    EXPECT_EQ(mSprite.PerformFlight(&order, 1, 0, 1, false), RZPR_RUNNING);
    ExpectAt(KWGeoVector3D(0, 0, 0), "paused take-off");
    EXPECT_EQ(mSprite.mulFlightCountdown, 1u);
}
}  // namespace

// ---- PerformMotion -------------------------------------------------------------------

namespace
{
// Adds walking rows with known distances. Animation 5 moves 5 and animation 6 moves 1 on a single
// frame, which makes one tick enough to measure a step; animation 4 ends after two short frames.
class SpriteWalk : public SpriteMotion
{
protected:
    void SetUp() override
    {
        SpriteMotion::SetUp();
        mProfile.Add(3, MoveRow({0, 0, 0, 0, 0, 0, 0, 0}, {4, 6, 3, 3, 3, 3, 3, 3}));
        mProfile.Add(4, MoveRow({0, 0}, {1, 1}));
        mProfile.Add(5, MoveRow({0}, {5}));
        mProfile.Add(6, MoveRow({0}, {1}));
        // The base set-up has already handed the profile over, but before these rows were added,
        // so it is handed over once more.
        mProfile.Give(mSprite);
    }
    // The sector the walk east starts in.
    uint32_t EastHeading() const { return KWGeoVector2D(1, 0).GetSector0to15(kwGroundRatio); }
};

// An order whose point is the origin has no goal to walk to and only plays its animation. The row
// is forced to frame 0 first, so one tick brings it to frame 1, where its action is done.
TEST_F(SpriteWalk, OrderAtOriginPlaysInPlaceWithProgressionZero)
{
    mSprite.ForceAnimation(1, 0);
    FakeOrder order(1, KWGeoPoint2D(0, 0));
    // Progression 8 would hold frame 0 and a restart would answer 1: neither is used.
    EXPECT_EQ(mSprite.PerformMotion(&order, nullptr, 1, 1, 1.0f, 8, true), RZPR_ACTION_DONE);
    EXPECT_EQ(mSprite.mulCurrentFrame, 1u);
    EXPECT_EQ(mSprite.mptMap, KWGeoPoint2D(0, 0));
}

TEST_F(SpriteWalk, OrderAlreadyAtItsGoal)
{
    // Only the goal-tested methods set out for a goal they stand on.
    const struct
    {
        RZmotionMethod m;
        uint32_t ulResult;
    } cases[] = {{1, RZPR_ENDED}, {3, RZPR_ENDED}, {6, RZPR_ENDED}, {7, RZPR_ENDED}, {5, RZPR_STARTED},
                 {9, RZPR_STARTED}};
    for (const auto& c : cases)
    {
        // Puts the walker on the goal of the order before each method is tried. Even the methods
        // that answer started must leave it there, although the row has a distance of 4 on its
        // first frame.
        Place(KWGeoVector3D(20, 30, 0));
        FakeOrder order(3, KWGeoPoint2D(20, 30));
        EXPECT_EQ(mSprite.PerformMotion(&order, nullptr, 3, c.m, 1.0f, 0, false), c.ulResult) << c.m;
        EXPECT_EQ(mSprite.mptMap, KWGeoPoint2D(20, 30)) << c.m;
    }
}

// One tick is measured for each case. Three sectors away from the goal heading, a step of 5
// shrinks to 3, and a step of 1 is held at the floor of 0.7. One sector away, method 6 doubles the
// 5 to 10. Half speed turns 5 into 2.5.
TEST_F(SpriteWalk, StepLengths)
{
    const uint32_t ulEast = EastHeading();
    const struct
    {
        const char* pszName;
        RZanimation a;
        RZmotionMethod m;
        uint32_t ulHeading;
        float fSpeed;
        float fMoved;
    } cases[] = {
        {"straight", 5, 1, ulEast, 1.0f, 5.0f},
        {"turning", 5, 1, (ulEast + 3) % 16, 1.0f, 3.0f},
        {"turning, short step floored", 6, 1, (ulEast + 3) % 16, 1.0f, 0.7f},
        {"turning, doubled", 5, 6, (ulEast + 1) % 16, 1.0f, 10.0f},
        {"two frames at once", 3, 3, ulEast, 1.0f, 28.0f},
        {"half speed", 5, 1, ulEast, 0.5f, 2.5f},
    };
    for (const auto& c : cases)
    {
        Place(KWGeoVector3D(0, 0, 0));
        // Several cases share animation 5, so the current animation is forgotten to make each of
        // them start its row afresh.
        mSprite.mulCurrentAnimation = kNoAnimation;
        mSprite.mulHeading = c.ulHeading;
        // The goal is far enough away that no case reaches it, which would cut the step short.
        FakeOrder order(c.a, KWGeoPoint2D(1000, 0));
        EXPECT_EQ(mSprite.PerformMotion(&order, nullptr, c.a, c.m, c.fSpeed, 0, false), RZPR_STARTED) << c.pszName;
        // The goal heading is set at once, whatever heading the walker starts with.
        EXPECT_EQ(mSprite.mulGoalHeading, ulEast) << c.pszName;
        EXPECT_FLOAT_EQ(mSprite.mptMap.x, c.fMoved) << c.pszName;
        EXPECT_FLOAT_EQ(mSprite.mv3Position3D.x, c.fMoved) << c.pszName;
        EXPECT_FLOAT_EQ(mSprite.GetDisplayOrder(), 0.0f) << c.pszName;
    }
}

TEST_F(SpriteWalk, SetUpOfANewMove)
{
    // Parameter A holds a float's bits, parameter B the heading offset;
    // method 9 keeps the goal heading it has.
    FakeSequenceElement sequence;
    FakeOrder* pOrder = sequence.Add(3, KWGeoPoint2D(0, 100), 2.5f);
    pOrder->mulParameterB = 2;
    FakeElement target(1.0f);
    pOrder->mpElement = &target;
    FakeOrder* pNext = sequence.Add(3, KWGeoPoint2D(50, 100));
    // An arbitrary heading is set beforehand. Method 9 must leave it alone, so 11 is still there
    // afterwards even though the offset of 2 has been stored.
    mSprite.mulGoalHeading = 11;
    EXPECT_EQ(mSprite.PerformMotion(pOrder, pNext, 3, 9, 1.0f, 0, false), RZPR_STARTED);
    EXPECT_EQ(mSprite.mfStepLength, 2.5f);
    EXPECT_EQ(mSprite.mulHeadingOffset, 2u);
    EXPECT_EQ(mSprite.mulGoalHeading, 11u);
    EXPECT_EQ(mSprite.mpTargetElement, &target);
    // The next order uses the same animation, so the walk can go on without a stop: the goal
    // counts as in sight, and the final point is the next order's (50, 100) while the goal stays
    // this order's own.
    EXPECT_TRUE(mSprite.mbGoalIsInSight);
    EXPECT_EQ(mSprite.mptFinal, KWGeoPoint2D(50, 100));
    EXPECT_EQ(mSprite.mptGoal, KWGeoPoint2D(0, 100));
    // A next order of another animation is not in sight.
    pNext->mulAnimation = 4;
    FakeOrder again(5, KWGeoPoint2D(0, 200), 0.0f, 2);
    mSprite.PerformMotion(&again, pNext, 5, 1, 1.0f, 0, false);
    EXPECT_FALSE(mSprite.mbGoalIsInSight);
    // Method 1 does work out the heading: the sector towards the goal plus the order's offset of
    // 2, wrapped at 16 so that it stays a valid sector.
    EXPECT_EQ(mSprite.mulGoalHeading, (KWGeoVector2D(0, 1).GetSector0to15(kwGroundRatio) + 2u) % 16);
}

// The correction needs both an element of kind 4 and the flag 0x400. The other flag, or the same
// flag on an element of kind 2, leaves it off.
TEST_F(SpriteWalk, GoalTestCorrectionComesFromAMovementFlag)
{
    const struct
    {
        uint32_t ulKind;
        uint32_t ulFlags;
        bool bCorrected;
    } cases[] = {{4, 0x400, true}, {4, 0x4000, false}, {2, 0x400, false}};
    for (const auto& c : cases)
    {
        // The opposite value is set first, so the check fails if setting up the move does not
        // write the field.
        mSprite.mbGoalTestCorrected = !c.bCorrected;
        FakeSequenceElement sequence(c.ulKind, c.ulFlags);
        mSprite.PerformMotion(sequence.Add(5, KWGeoPoint2D(0, 100)), nullptr, 5, 1, 1.0f, 0, false);
        EXPECT_EQ(mSprite.mbGoalTestCorrected, c.bCorrected) << c.ulKind << " " << c.ulFlags;
    }
    // An order without a sequence element has no flags to read, and the correction must then be
    // switched off, not left over from the last order.
    mSprite.mbGoalTestCorrected = true;
    FakeOrder alone(5, KWGeoPoint2D(0, 100));
    mSprite.PerformMotion(&alone, nullptr, 5, 1, 1.0f, 0, false);
    EXPECT_FALSE(mSprite.mbGoalTestCorrected);
}

TEST_F(SpriteWalk, ReachingTheGoal)
{
    // Steps of 3 towards x = 10; with no step length the walker is put on the
    // goal; with one, it stops where the step left it. Plain methods end at
    // once, goal-tested ones when the next order goes on with the same
    // animation (or when the row ends).
    const struct
    {
        const char* pszName;
        RZmotionMethod m;
        float fStep;
        bool bNext;
        const char* pszResults;
        float fX;
    } cases[] = {
        {"plain, placed", 1, 0.0f, false, "1023", 10.0f},
        {"plain, step length", 1, 2.5f, false, "103", 9.0f},
        {"goal-tested, chained", 5, 0.0f, true, "1023", 10.0f},
        {"goal-tested, alone", 5, 0.0f, false, "10222223", 10.0f},
    };
    for (const auto& c : cases)
    {
        Place(KWGeoVector3D(0, 0, 0));
        mSprite.mulCurrentAnimation = kNoAnimation;
        mSprite.mulHeading = EastHeading();
        // Replaces the distances 4, 6, 3 and so on of the east row by eight threes. The walker
        // then stands at 3, 6 and 9, and the fourth step would pass 10. With a step length of 2.5
        // the third step already counts as arrived, 1 short of the goal. Walking alone, the
        // goal-tested method waits at 10 until the eighth frame ends the row.
        mProfile.mvectorRows[mProfile.mvectorFirst[3] + EastHeading()].mvectorDistances.assign(8, 3);
        FakeSequenceElement sequence;
        FakeOrder* pOrder = sequence.Add(3, KWGeoPoint2D(10, 0), c.fStep);
        FakeOrder* pNext = c.bNext ? sequence.Add(3, KWGeoPoint2D(20, 0)) : nullptr;
        std::string s;
        // Stops at the first 3, and after ten calls at the latest, so a walk that never ends fails
        // the comparison and does not hang the test.
        for (int i = 0; i < 10 && (s.empty() || s.back() != '3'); ++i)
            s += std::to_string(mSprite.PerformMotion(pOrder, pNext, 3, c.m, 1.0f, 0, false));
        EXPECT_EQ(s, c.pszResults) << c.pszName;
        EXPECT_FLOAT_EQ(mSprite.mptMap.x, c.fX) << c.pszName;
    }
}

// When the row runs out before the goal, the walk looks through the later orders for another
// animation that also moves. Orders of the same animation and orders in place are passed over. The
// one found is copied in front of itself, with the goal not yet reached. If code 600 comes first
// or nothing is found, the orders after the current one are dropped.
TEST_F(SpriteWalk, RowEndingShortOfTheGoalRechains)
{
    // Animation 4 ends its row on the second tick, far from the goal.
    const struct
    {
        const char* pszName;
        std::vector<std::pair<uint32_t, bool>> later;  // animation, in place
        const char* pszAfter;
    } cases[] = {
        {"next animation goes on", {{4, false}, {2, true}, {1, false}, {3, false}}, "4 4 2 1:copy 1 3"},
        {"the default code stops", {{4, false}, {600, false}, {1, false}}, "4"},
        {"nothing to go on with", {{4, false}, {1, true}}, "4"},
    };
    for (const auto& c : cases)
    {
        Place(KWGeoVector3D(0, 0, 0));
        mSprite.mulCurrentAnimation = kNoAnimation;
        FakeSequenceElement sequence;
        FakeOrder* pOrder = sequence.Add(4, KWGeoPoint2D(100, 0));
        for (size_t i = 0; i < c.later.size(); ++i)
            sequence.Add(c.later[i].first, c.later[i].second ? KWGeoPoint2D(0, 0) : KWGeoPoint2D(100, 0));
        // The numbers of the orders are noted before the walk, so an order with an unknown number
        // afterwards must be one the walk has put in.
        std::vector<uint32_t> ids;
        for (const auto& p : sequence.morders)
            ids.push_back(p->mulID);
        EXPECT_EQ(mSprite.PerformMotion(pOrder, nullptr, 4, 5, 1.0f, 0, false), RZPR_STARTED);
        EXPECT_EQ(mSprite.PerformMotion(pOrder, nullptr, 4, 5, 1.0f, 0, false), RZPR_ENDED) << c.pszName;
        std::string s;
        for (size_t i = 0; i < sequence.morders.size(); ++i)
        {
            const FakeOrder* p = sequence.At(i);
            const bool bCopy = std::find(ids.begin(), ids.end(), p->mulID) == ids.end();
            s += (i ? " " : "") + std::to_string(p->mulAnimation) + (bCopy ? ":copy" : "");
            if (bCopy)
            {
                EXPECT_EQ(p->mPoint, KWGeoPoint2D(100, 0));
            }
        }
        EXPECT_EQ(s, c.pszAfter) << c.pszName;
    }
    // Without a sequence element the walk just ends.
    Place(KWGeoVector3D(0, 0, 0));
    // With no sequence element there is no list to search or change, and the end of the row is
    // simply the end of the walk.
    FakeOrder alone(4, KWGeoPoint2D(100, 0));
    EXPECT_EQ(mSprite.PerformMotion(&alone, nullptr, 4, 5, 1.0f, 0, false), RZPR_STARTED);
    EXPECT_EQ(mSprite.PerformMotion(&alone, nullptr, 4, 5, 1.0f, 0, false), RZPR_ENDED);
}

using SpriteWalkDeathTest = SpriteWalk;

// The exit check runs its statement in a child process, because a walk with a missing animation
// ends the process with code 255. The paused part checks that the order's number is not taken
// over, so the order still counts as new after the pause.
TEST_F(SpriteWalkDeathTest, PausedAndMissing)
{
    FakeOrder order(3, KWGeoPoint2D(100, 0));
    mWorld.mbFrozen = true;
    EXPECT_EQ(mSprite.PerformMotion(&order, nullptr, 3, 1, 1.0f, 0, false), RZPR_RUNNING);
    EXPECT_EQ(mSprite.mptMap, KWGeoPoint2D(0, 0));
    EXPECT_NE(mSprite.mulActionOrderID, order.mulID);
    mWorld.mbFrozen = false;
    EXPECT_EXIT(mSprite.PerformMotion(&order, nullptr, 9, 1, 1.0f, 0, false), ::testing::ExitedWithCode(255),
                "Trying to play non-existing animation 9 of sprite Walker");
}
}  // namespace

// ---- Take-off and straight flights ----------------------------------------------------

namespace
{
using position_test::Rectangle;
using position_test::SmallLevel;

// Animation 8 has short, uneven waits for flights that last as long as their row. Animation 9 is
// far longer than the falls tested with it, so a fall that ended with its row would show.
class SpriteTakeOff : public SpriteMotion
{
protected:
    void SetUp() override
    {
        SpriteMotion::SetUp();
        mProfile.Add(8, MoveRow({1, 0, 2}, {0, 0, 0}, 2));
        mProfile.Add(9, MoveRow(std::vector<uint16_t>(4, 30), {0, 0, 0, 0}, 3));
        mProfile.Give(mSprite);
    }
    // One flight tick's result and the altitude it leaves.
    std::string Fly(FakeOrder& order, RZanimation a, RZflightstyle s, int iTicks)
    {
        std::string str;
        // Starts as running only so that the loop is entered. The trace stops with the first ended
        // tick or after the given number of ticks, and heights are rounded to whole units.
        uint32_t r = RZPR_RUNNING;
        for (int i = 0; i < iTicks && r != RZPR_ENDED; ++i)
        {
            r = mSprite.PerformFlight(&order, a, 0, s, false);
            str += (str.empty() ? "" : " ") + std::to_string(r) + "@" +
                   std::to_string(static_cast<int>(std::lround(mSprite.mv3Position3D.z)));
        }
        return str;
    }
};

// The height sets the countdown: 40 / 4 = 10 ticks, each taking 4 off z and moving x by (60 - 50)
// / 10 = 1. A height of 2 would divide to 0 and a climb has no height to fall, so both are given
// one tick.
TEST_F(SpriteTakeOff, FallOfStyleOneLastsATickPerFourUnits)
{
    const struct
    {
        float fStartZ;
        const char* pszTrace;
    } cases[] = {
        // The animation would run for 120 ticks; the fall ends first.
        {40, "1@36 2@32 2@28 2@24 2@20 2@16 2@12 2@8 2@4 3@0"},
        // Under four units: one tick, never a countdown from 0.
        {2, "3@0"},
        // Climbing takes one tick too.
        {-8, "3@0"},
    };
    for (const auto& c : cases)
    {
        Place(KWGeoVector3D(50, 90 + c.fStartZ, c.fStartZ));
        mSprite.mulCurrentAnimation = kNoAnimation;
        // The target is on layer 0, so a start on layer 3 shows that landing takes over the
        // target's layer.
        mSprite.muwLayer = 3;
        const RZLocation target(KWGeoPoint2D(60, 50), 0, nullptr);
        mSprite.ReadyForTakeOff(9, target, nullptr, KWGeoBoundingBox2D(-4, -4, 4, 4), 1);
        FakeOrder order(9, KWGeoPoint2D());
        EXPECT_EQ(Fly(order, 9, 1, 20), c.pszTrace) << c.fStartZ;
        ExpectAt(KWGeoVector3D(60, 50, 0), "landed");
        EXPECT_EQ(mSprite.muwLayer, 0u);
        EXPECT_TRUE(mSprite.mbAntiCollision);
        EXPECT_EQ(mSprite.mulFlightCountdown, 0u);
    }
}

TEST_F(SpriteTakeOff, FlightOfStyleZeroLastsTheTakeOff)
{
    // Waits 1, 0, 2: 1 + 2 + 1 = 4 steps of a quarter, still on the last
    // frame, landing when the row ends.
    Place(KWGeoVector3D(0, 40, 40));
    mSprite.ReadyForTakeOff(8, RZLocation(KWGeoPoint2D(40, 0), 0, nullptr), nullptr, KWGeoBoundingBox2D(), 0);
    // The way from (0, 40, 40) to (40, 0, 0) is split into four equal steps, so x gains 10 and z
    // loses 10 per tick.
    EXPECT_FLOAT_EQ(mSprite.mv3Direction3D.x, 10.0f);
    EXPECT_EQ(mSprite.mulDirectionValid, 0u);
    mSprite.mbAvoiding = true;
    FakeOrder order(8, KWGeoPoint2D());
    EXPECT_EQ(Fly(order, 8, 0, 1), "1@30");
    // The first tick in the air turns collision avoidance off and drops an evasion in progress.
    // Landing turns avoidance on again.
    EXPECT_FALSE(mSprite.mbAntiCollision);
    EXPECT_FALSE(mSprite.mbAvoiding);
    // Height 0 is reached on the fourth tick of the flight, but the row still has three to play,
    // and only its end counts as the landing.
    EXPECT_EQ(Fly(order, 8, 0, 10), "2@20 2@10 0@0 2@0 2@0 3@0");
    ExpectAt(KWGeoVector3D(40, 0, 0), "landed");
    EXPECT_TRUE(mSprite.mbAntiCollision);
}

// Animation 7 has no rows, so there is nothing to time the flight by. The sprite is put on its
// target in the same call that answers missing, and is not left hanging in the air.
TEST_F(SpriteTakeOff, MissingTakeOffAnimationLandsAtOnce)
{
    Place(KWGeoVector3D(0, 40, 40));
    mSprite.ReadyForTakeOff(7, RZLocation(KWGeoPoint2D(40, 0), 0, nullptr), nullptr, KWGeoBoundingBox2D(), 0);
    FakeOrder order(7, KWGeoPoint2D());
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(mSprite.PerformFlight(&order, 7, 0, 0, false), RZPR_MISSING);
    ::testing::internal::GetCapturedStderr();
    ExpectAt(KWGeoVector3D(40, 0, 0), "landed");
}

// The push is tried at full length, then at three quarters, a half and a quarter, and the first
// landing point whose footprint is free in the target's sector is taken. A push of 120 would end
// at 220, beyond the wall; three quarters give 190, where the footprint reaches 194 and fits.
TEST_F(SpriteTakeOff, PushedLandingBacksOffFromWalls)
{
    // A room 200 wide; the target at x = 100 and a footprint of half-size 4.
    SmallLevel level(4, 4);
    RZSectorMotionArea* pRoom = level.AddRoom(Rectangle(0, 0, 200, 200));
    RZSectorMotionArea* pOther = level.AddRoom(Rectangle(220, 0, 250, 200));
    level.Finish();
    const KWGeoBoundingBox2D box(-4, -4, 4, 4);
    const struct
    {
        float fPush;
        RZSector* pSector;
        float fX;
    } cases[] = {
        {40, pRoom, 140},   // all of it
        {160, pRoom, 180},  // a half, three quarters hit the wall
        {120, pRoom, 190},  // three quarters
        {300, pRoom, 175},  // a quarter
        {500, pRoom, 100},  // nothing free: the target itself
        {40, pOther, 100},  // outside the target's sector
    };
    for (const auto& c : cases)
    {
        Place(KWGeoVector3D(100, 100, 0));
        const KWGeoVector2D push(c.fPush, 0);
        mSprite.ReadyForTakeOff(9, RZLocation(KWGeoPoint2D(100, 100), 0, c.pSector), &push, box, 1);
        EXPECT_FLOAT_EQ(mSprite.mv3Flight.x, c.fX) << c.fPush;
        // The landing sector is the target's own even when the push was refused, as in the last
        // case, where the target lies outside that sector.
        EXPECT_EQ(mSprite.mpLandingSector, c.pSector);
        EXPECT_EQ(mSprite.muwLandingLayer, 0u);
    }
}

TEST_F(SpriteTakeOff, LandingOnAProjectionArea)
{
    // A top z = 0.25 x + 0.5 y + 2 over the whole room: the map point
    // (40, 100) lies on it at z = (0.5 * 100 + 0.25 * 40 + 2) / (1 - 0.5).
    SmallLevel level(4, 4);
    RZSectorMotionArea* pRoom = level.AddRoom(Rectangle(0, 0, 250, 250));
    level.Finish();
    RZSightObstacle area;
    // The three points fix the plane: z rises by 2.5 over 10 in x and by 5 over 10 in y, from 2 at
    // the origin.
    area.SetTopPlane(KWGeoPoint3D(0, 0, 2), KWGeoPoint3D(10, 0, 4.5f), KWGeoPoint3D(0, 10, 7));
    area.mBox = KWGeoBoundingBox2D(-1000, -1000, 1000, 1000);
    RZSectorPlane top;
    for (const KWGeoPoint2D& v : Rectangle(-1000, -1000, 1000, 1000))
        top.AddLast(v);
    top.UpdateSpeciesOfPolygon();
    area.mpSectorPlane = &top;
    pRoom->marrayProjectionAreas.InsertLast(&area);

    Place(KWGeoVector3D(40, 300, 50));
    mSprite.ReadyForTakeOff(9, RZLocation(KWGeoPoint2D(40, 100), 0, pRoom), nullptr, KWGeoBoundingBox2D(), 1);
    EXPECT_FLOAT_EQ(mSprite.mv3Flight.z, 124.0f);
    // A map point is y - z, so the ground y is 100 + 124 = 224. Put back into the plane, 0.25 * 40
    // + 0.5 * 224 + 2 gives 124 again.
    EXPECT_FLOAT_EQ(mSprite.mv3Flight.y, 224.0f);
    EXPECT_EQ(mSprite.GetObstacle(), &area);
    // The area lives on the stack and is destroyed before the level, so the room must let go of
    // its pointer first.
    pRoom->marrayProjectionAreas.Clear();
}
}  // namespace

// ---- Steering -----------------------------------------------------------------------------

namespace
{
// Steering needs an active owner, avoidance switched on and a method other than 7 and 8. The owner
// is reached through the order's sequence element, so an order lacking either one walks unsteered.
TEST_F(SpriteWalk, SteeringOnlyForAnActiveOwner)
{
    // A cell with a repulsive point in its middle pins a walker heading out
    // of it: steering gives up with a report; without steering the walker
    // goes straight on.
    SmallLevel level(4, 4);
    RZSectorMotionArea* pCell = level.AddRoom(Rectangle(20, 20, 44, 44));
    RZPointScript spot;
    spot.x = 32;
    spot.y = 32;
    spot.muwLayer = 0;
    level.mGrid.AddStaticRepulsivePoint(&spot, 2.0f, 4.0f, 0x7);
    level.Finish();
    mProfile.Add(10, MoveRow({0}, {3}));
    // The cell's point repels players.
    RZSprite walker(position_test::kPlayer);
    mProfile.Give(walker);

    const struct
    {
        const char* pszName;
        bool bActive;
        RZmotionMethod m;
        bool bAntiCollision;
        bool bSteered;
        int iOwnership;  // 0 an owner, 1 a sequence element without one, 2 no sequence element
    } cases[] = {
        {"active owner", true, 1, true, true, 0},
        {"inactive owner", false, 1, true, false, 0},
        {"method 7", true, 7, true, false, 0},
        {"method 8", true, 8, true, false, 0},
        {"anti-collision off", true, 1, false, false, 0},
        {"no owner", true, 1, true, false, 1},
        {"no sequence element", true, 1, true, false, 2},
    };
    for (const auto& c : cases)
    {
        FakeElement owner(0.0f);
        owner.mbActive = c.bActive;
        FakeSequenceElement sequence(4, 0, c.iOwnership == 0 ? &owner : nullptr);
        FakeOrder* pOrder = sequence.Add(10, KWGeoPoint2D(150, 150));
        if (c.iOwnership == 2)
            pOrder->mpSequenceElement = nullptr;
        walker.mboxMove = KWGeoBoundingBox2D(-4, -4, 4, 4);
        walker.mpSector = pCell;
        walker.muwLayer = 0;
        walker.mbAvoiding = false;
        walker.mbAntiCollision = c.bAntiCollision;
        walker.SetPositionMap(KWGeoPoint2D(30, 30));
        walker.ComputePositionAll();
        walker.mulHeading = KWGeoVector2D(1, 1).GetSector0to15(kwGroundRatio);
        uint32_t r = RZPR_RUNNING;
        int iTicks = 0;
        ::testing::internal::CaptureStderr();
        // A steered walker is expected to give up within the hundred ticks. An unsteered one just
        // uses them up, which is why its path is measured again below from a new start.
        for (; iTicks < 100 && r != RZPR_MISSING; ++iTicks)
            r = walker.PerformMotion(pOrder, nullptr, 10, c.m, 1.0f, 0, false);
        const std::string strReport = ::testing::internal::GetCapturedStderr();
        if (c.bSteered)
        {
            EXPECT_EQ(r, RZPR_MISSING) << c.pszName;
            EXPECT_NE(strReport.find("CARAMBA ! Anticollision error : Blocked ("), std::string::npos) << c.pszName;
            // Giving up must not leave the walker in the wall or its 3D position out of step with
            // its map position.
            EXPECT_TRUE(pCell->mBoundingBox.IsInside(walker.mptMap)) << c.pszName;
            EXPECT_EQ(walker.mv3Position3D.x, walker.mptMap.x) << c.pszName;
        }
        else
        {
            // Ten plain steps of 3 along the diagonal.
            walker.SetPositionMap(KWGeoPoint2D(30, 30));
            walker.ComputePositionAll();
            walker.mulCurrentAnimation = kNoAnimation;
            FakeOrder again(10, KWGeoPoint2D(150, 150));
            // The new order must share the sequence element, since that decides whether the walk
            // is steered.
            again.mpSequenceElement = pOrder->mpSequenceElement;
            for (int i = 0; i < 10; ++i)
                walker.PerformMotion(&again, nullptr, 10, c.m, 1.0f, 0, false);
            // Ten steps of 3 make 30 along the diagonal, about 21.2 on each axis. The walker ends
            // near (51.2, 51.2), past the cell's edge at 44, so nothing held it back.
            const float fAlong = 30.0f * std::sqrt(0.5f);
            EXPECT_NEAR(walker.mptMap.x, 30.0f + fAlong, 1e-3f) << c.pszName;
            EXPECT_NEAR(walker.mptMap.y, 30.0f + fAlong, 1e-3f) << c.pszName;
        }
    }
}

// Four steps of 3 take the counter from 0 through 1, 2, 0 and 1. A step of exactly 2 is not over
// the limit and leaves it at 1.
TEST_F(SpriteWalk, FootstepCounterOnMaterialFive)
{
    // Steps over 2 on material 5 count 0, 1, 2 round.
    mProfile.Add(10, MoveRow({0}, {3}));
    mProfile.Add(11, MoveRow({0}, {2}));
    mProfile.Give(mSprite);
    mSprite.mulMaterial = 5;
    FakeOrder order(10, KWGeoPoint2D(1000, 0));
    mSprite.mulHeading = EastHeading();
    std::string s;
    for (int i = 0; i < 4; ++i)
    {
        mSprite.PerformMotion(&order, nullptr, 10, 1, 1.0f, 0, false);
        s += std::to_string(mSprite.mulMotionStep);
    }
    EXPECT_EQ(s, "1201");
    FakeOrder shorter(11, KWGeoPoint2D(1000, 0));
    mSprite.PerformMotion(&shorter, nullptr, 11, 1, 1.0f, 0, false);
    EXPECT_EQ(mSprite.mulMotionStep, 1u);
}
}  // namespace
