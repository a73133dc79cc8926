// The brain's orders on real NPC bodies in three rooms joined by two gates:
// what GoTo and its variants launch (commands, steps, motion bits, radius,
// factor), its refusals and shortcuts with their answers at once or after
// the think, the turns and the pointing, and the place finders.
#include <gtest/gtest.h>

#include <cmath>

#include "OrdersTestSupport.h"
#include "RZFastFindGrid.h"

using brain_test::TestBrain;
using orders_test::OrdersWorld;
using Movement = RZSequenceElementMovement;
using Generic = RZSequenceElementGeneric;

namespace
{
using AI = RZArtificialIntelligence;
using Types = std::vector<RZstimulusType>;

// Most orders below are given to mNPC, which stands at (120, 150) in room 1. The tests lean on two
// logs: the sequences launched since the last look, and the stimuli the brain has handled. A test
// that checks either log exactly has to empty it first, with Launched() or mvecHandled.clear().
class BrainOrders : public ::testing::Test, public OrdersWorld
{
protected:
    // The world is a base class and mNPC a member, so build and the rooms are finished before
    // Stand puts the body into them.
    explicit BrainOrders(const std::function<void(OrdersWorld&)>& build = nullptr)
        : OrdersWorld(build), mNPC(Stand(1, {120, 150}))
    {
        // Looking once throws away whatever placing the body launched, so the first One() of a
        // test sees its own order.
        Launched();
    }
    // The brain is looked up through the body on each call, so no second pointer to it has to be
    // kept valid.
    TestBrain& B() { return Brain(mNPC); }
    // The only sequence launched since the last look.
    RZSequence* One()
    {
        // Launched() empties the log as it reads it, so a second One() without a new order in
        // between finds nothing and fails. The failure is recorded without stopping the test;
        // callers check the null themselves.
        const std::vector<RZSequence*> vec = Launched();
        EXPECT_EQ(vec.size(), 1u);
        return vec.size() == 1 ? vec.front() : nullptr;
    }
    // Runs the order inside a think of EVENT_VIEW; answers what the brain
    // had handled when the order returned.
    size_t InsideThink(const std::function<void(TestBrain&)>& order)
    {
        // An answer of 1 means that EVENT_VIEW alone had been handled when the order returned, so
        // the order's own answer was still held back. This holds if mvecHandled was empty before
        // the call.
        size_t ulSeen = 0;
        B().mHandler = [&](TestBrain& b, RZStimulus& s) {
            // The held-back answer passes through this same handler before Think returns. Without
            // the test on the type it would give the order a second time.
            if (s.mType == EVENT_VIEW)
            {
                order(b);
                ulSeen = b.mvecHandled.size();
            }
            return true;
        };
        B().Think(EVENT_VIEW);
        // The handler holds references to ulSeen and order, which end with this call, so it must
        // not outlive it.
        B().mHandler = nullptr;
        return ulSeen;
    }
    // Property 7 carries the direction of a turn, as a sector from 0 to 15: 0 is up the map, 4 is
    // right, 8 is down and 12 is left. The element at sl must be a generic one, since the pointer
    // is used without a check.
    static int32_t Direction(const RZSequence& sequence, int32_t sl)
    {
        return static_cast<int32_t>(Nth<Generic>(sequence, sl)->GetPropertyAsInteger(7));
    }

    npc_test::NPC& mNPC;
};

TEST_F(BrainOrders, AMoveWithinTheAreaIsOneMovementWithTheFlagsMotionBits)
{
    // Each order flag maps to its own motion bit, and the bits add up: 0x2201 is 0x2000, 0x0200
    // and 0x0001, giving 0x20000 + 0x10 + 0x40 = 0x20050. Flag 0x0008 takes back the bit of
    // 0x0001, so 0x0009 gives 0, and 0x0400 leaves no bit in the movement.
    const struct
    {
        uint16_t muwFlags;
        uint32_t mulBits;
    } aCases[] = {
        {0x0000, 0x0},     {0x0001, 0x40},    {0x0009, 0x0},      {0x0002, 0x100},   {0x0004, 0x1},
        {0x0200, 0x10},    {0x0800, 0x10000}, {0x2000, 0x20000},  {0x4000, 0x80000}, {0x0400, 0x0},
        {0x2201, 0x20050},
    };
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(c.muwFlags);
        const RZLocation target = In(1, {100, 60});
        EXPECT_TRUE(B().GoTo(target, c.muwFlags, 0.5f));
        RZSequence* pSequence = One();
        ASSERT_NE(pSequence, nullptr);
        // Command 32 is the movement itself. With the target in the same room there is no gate to
        // pass, so one element is the whole sequence.
        ASSERT_EQ(Commands(*pSequence), std::vector<RZcommand>{32});
        const Movement* pMove = Nth<Movement>(*pSequence, 0);
        ASSERT_NE(pMove, nullptr);
        EXPECT_EQ(pMove->mulStep, 1u);
        EXPECT_EQ(pMove->mulMoveAnimation, 19u);
        EXPECT_EQ(pMove->mDestination.x, 100.0f);
        EXPECT_EQ(pMove->mDestination.y, 60.0f);
        EXPECT_EQ(pMove->mpTargetElement, nullptr);
        EXPECT_EQ(pMove->mfApproachDistance, 0.0f);
        EXPECT_EQ(pMove->mulFlags, c.mulBits);
        EXPECT_EQ(pMove->mfSpeedFactor, 0.5f);
        // The brain remembers the caller's flags as they came, not the motion bits made from them.
        EXPECT_EQ(B().muwLastGoToFlags, c.muwFlags);
        EXPECT_EQ(B().mLastGoToTarget.x, 100.0f);
        // The movement has yet to be carried out, so no arrival may be reported here.
        EXPECT_TRUE(B().mvecHandled.empty());
    }

    // A civilian never walks backwards nor stays down.
    npc_test::NPC& civilian = Stand(1, {120, 200}, RZElementType::kCivilian);
    // Posture 2 has to be left before walking, which puts command 48 in front of the movement.
    civilian.GetSprite()->SetPosture(2);
    Launched();
    // Flag 0x0002 gave mNPC the bit 0x100 in the table above; for the civilian the same flag
    // leaves the movement's bits at 0.
    EXPECT_TRUE(Brain(civilian).GoTo(In(1, {100, 60}), 0x1002, 1.0f));
    RZSequence* pSequence = One();
    ASSERT_NE(pSequence, nullptr);
    EXPECT_EQ(Commands(*pSequence), (std::vector<RZcommand>{48, 32}));
    EXPECT_EQ(Nth<Movement>(*pSequence, 1)->mulFlags, 0u);
}

TEST_F(BrainOrders, AMoveToAnotherAreaGoesThroughBothGatesAndDropsTheStraightLine)
{
    npc_test::NPC& west = Stand(0, {40, 60});
    Launched();
    // Flags 0x0005 would give 0x41 within one room. Through gates the bit 0x1 of flag 0x0004 is
    // dropped and 0x40 stays, while the speed factor still reaches the last movement.
    EXPECT_TRUE(Brain(west).GoTo(In(2, {200, 200}), 0x0005, 0.75f));
    RZSequence* pSequence = One();
    ASSERT_NE(pSequence, nullptr);
    // Rooms 0 and 2 are joined by way of room 1, so the route has one movement for each of the two
    // gates and one for the target.
    EXPECT_EQ(Commands(*pSequence), (std::vector<RZcommand>{32, 32, 32}));
    EXPECT_EQ(Steps(*pSequence), (std::vector<uint32_t>{1, 2, 3}));
    const Movement* pLast = Nth<Movement>(*pSequence, 2);
    ASSERT_NE(pLast, nullptr);
    EXPECT_EQ(pLast->mDestination.x, 200.0f);
    EXPECT_EQ(pLast->mDestination.mpSector, mapRooms[2]);
    EXPECT_EQ(pLast->mulFlags, 0x40u);
    EXPECT_EQ(pLast->mfSpeedFactor, 0.75f);

    // A gate, a stand-up before it and the post after.
    mNPC.GetSprite()->SetPosture(2);
    // The order now has to hold everything at once: leaving posture 2, one gate, the target, the
    // turn to the post direction and the post action. That is at least five elements.
    B().mulPostAction = 422;
    mNPC.mvPostDirection = KWGeoVector2D(1.0f, 0.0f);
    EXPECT_TRUE(B().GoTo(In(2, {200, 200}), 0x0020, 1.0f));
    pSequence = One();
    ASSERT_NE(pSequence, nullptr);
    const std::vector<RZcommand> vecCommands = Commands(*pSequence);
    // The size is asserted first because the lines below read the first command and the two before
    // the end.
    ASSERT_GE(vecCommands.size(), 5u);
    EXPECT_EQ(vecCommands.front(), 48u);
    EXPECT_EQ(std::vector<RZcommand>(vecCommands.end() - 2, vecCommands.end()), (std::vector<RZcommand>{39, 74}));
    // The turn is the last element but one. The post direction (1, 0) points right, which is
    // sector 4.
    EXPECT_EQ(Direction(*pSequence, static_cast<int32_t>(vecCommands.size()) - 2), 4);
    const std::vector<uint32_t> vecSteps = Steps(*pSequence);
    // The steps run on from 1 without a gap or a repeat, so the elements follow one another and no
    // two share a step.
    for (size_t ul = 0; ul < vecSteps.size(); ++ul)
        EXPECT_EQ(vecSteps[ul], ul + 1);
}

TEST_F(BrainOrders, ThePostActionFollowsTheTurnToThePostDirection)
{
    // Flag 0x20 asks for the post. Actions 422, 425 and 7 end in commands 74, 75 and 46. Action 9
    // has no command of its own and leaves the turn alone, and action 4 means no post at all, so
    // even the turn is left out. Without the flag, 422 is ignored too.
    const struct
    {
        uint32_t mulAction;
        uint16_t muwFlags;
        std::vector<RZcommand> mvecCommands;
    } aCases[] = {
        {422, 0x20, {32, 39, 74}}, {425, 0x20, {32, 39, 75}}, {7, 0x20, {32, 39, 46}},
        {4, 0x20, {32}},           {422, 0x00, {32}},         {9, 0x20, {32, 39}},
    };
    mNPC.mvPostDirection = KWGeoVector2D(0.0f, 1.0f);
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(c.mulAction);
        B().mulPostAction = c.mulAction;
        EXPECT_TRUE(B().GoTo(In(1, {100, 60}), c.muwFlags, 1.0f));
        RZSequence* pSequence = One();
        ASSERT_NE(pSequence, nullptr);
        EXPECT_EQ(Commands(*pSequence), c.mvecCommands);
        if (c.mvecCommands.size() > 1)
        {
            // The post direction (0, 1) points down the map, because y grows downwards, and that
            // is sector 8.
            EXPECT_EQ(Direction(*pSequence, 1), 8);
        }
    }
}

TEST_F(BrainOrders, ArrivingWhereTheNPCStandsAnswersAtOnceOrAfterTheThink)
{
    // Closer than 5, post action 4, animation 4 or 600: nothing to launch.
    const RZLocation here = In(1, {123, 147});
    for (RZanimation animation : {4u, 600u})
    {
        mNPC.GetSprite()->mulCurrentAnimation = animation;
        B().mvecHandled.clear();
        EXPECT_TRUE(B().GoTo(here, 0, 1.0f));
        EXPECT_TRUE(Launched().empty());
        EXPECT_EQ(B().HandledTypes(), Types{EVENT_REACHPOINT});
    }
    B().mvecHandled.clear();
    B().mvecDepths.clear();
    // The answer is still outstanding when GoTo returns, so the count is 1. The depths 1 and 2
    // then show it handled one level deeper than the view that caused it.
    EXPECT_EQ(InsideThink([&](TestBrain& b) { EXPECT_TRUE(b.GoTo(here, 0, 1.0f)); }), 1u);
    EXPECT_EQ(B().HandledTypes(), (Types{EVENT_VIEW, EVENT_REACHPOINT}));
    EXPECT_EQ(B().mvecDepths, (std::vector<uint8_t>{1, 2}));
    EXPECT_TRUE(Launched().empty());

    // Another post action, another animation or 5 away: a real move.
    const struct
    {
        uint32_t mulAction;
        RZanimation mulAnimation;
        KWGeoPoint2D mTarget;
    } aMoves[] = {{422, 600, {123, 147}}, {4, 19, {123, 147}}, {4, 600, {125, 150}}};
    for (const auto& c : aMoves)
    {
        B().mulPostAction = c.mulAction;
        mNPC.GetSprite()->mulCurrentAnimation = c.mulAnimation;
        B().mvecHandled.clear();
        EXPECT_TRUE(B().GoTo(In(1, c.mTarget), 0, 1.0f));
        EXPECT_EQ(Launched().size(), 1u);
        // A real move has not arrived yet, so nothing is answered, unlike in the shortcut above.
        EXPECT_TRUE(B().mvecHandled.empty());
    }
}

// A pillar between the body and (120, 60).
class BlockedOrders : public BrainOrders
{
protected:
    // The rectangle spans x 110 to 130 and y 90 to 110, so the line from (120, 150) straight up to
    // (120, 60) runs through its middle. It goes in through the build callback, before the body is
    // placed.
    BlockedOrders()
        : BrainOrders([](OrdersWorld& w) { w.mLevel.AddPillar(position_test::Rectangle(110, 90, 130, 110)); })
    {
    }
};

TEST_F(BlockedOrders, RefusedTargetsLaunchNothingAndAnswerCouldntReachpoint)
{
    // This area belongs to no room and has no gates, so the route search cannot reach it although
    // its coordinates lie inside the map.
    RZSectorMotionArea island;
    // The edges are shut out at both ends: 0 is refused, and so is 256, the size of the map. Layer
    // 0x8000 has its top bit set and so is negative as a signed 16-bit number. Flags 0x14 ask for
    // the straight line, which the pillar blocks.
    const struct
    {
        const char* mpszWhat;
        RZLocation mTarget;
        uint16_t muwFlags;
    } aCases[] = {
        {"x at 0", In(1, {0, 60}), 0},
        {"x at the width", In(1, {256, 60}), 0},
        {"y at 0", In(1, {100, 0}), 0},
        {"y at the height", In(1, {100, 256}), 0},
        {"no sector", RZLocation(KWGeoPoint2D(100, 60), 0, nullptr), 0},
        {"negative layer", RZLocation(KWGeoPoint2D(100, 60), 0x8000, mapRooms[1]), 0},
        {"blocked straight line", In(1, {120, 60}), 0x14},
        {"no route", RZLocation(KWGeoPoint2D(100, 60), 0, &island), 0},
        // No player character lends the grid a human's footprint.
        {"no place a human may stand", In(1, {100, 60}), 0x100},
    };
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(c.mpszWhat);
        B().mvecHandled.clear();
        EXPECT_FALSE(B().GoTo(c.mTarget, c.muwFlags, 1.0f));
        EXPECT_TRUE(Launched().empty());
        // A refusal is told twice, by the false result and by one stimulus, and both have to
        // agree.
        EXPECT_EQ(B().HandledTypes(), Types{EVENT_COULDNT_REACHPOINT});
    }
    // Inside a think the answer waits for its end.
    B().mvecHandled.clear();
    // The false result comes at once even here; the stimulus alone is held back.
    EXPECT_EQ(InsideThink([&](TestBrain& b) { EXPECT_FALSE(b.GoTo(In(1, {0, 60}), 0, 1.0f)); }), 1u);
    EXPECT_EQ(B().HandledTypes(), (Types{EVENT_VIEW, EVENT_COULDNT_REACHPOINT}));

    // A free straight line is taken; an empty world has no room at all.
    EXPECT_TRUE(B().GoTo(In(1, {150, 200}), 0x14, 1.0f));
    RZSequence* pSequence = One();
    ASSERT_NE(pSequence, nullptr);
    EXPECT_EQ(Nth<Movement>(*pSequence, 0)->mulFlags, 0x1u);
    // With a width of 0 no x lies inside the map, so a point that was good a moment ago is
    // refused.
    mEngine.mulWidth = 0;
    EXPECT_FALSE(B().GoTo(In(1, {150, 60}), 0, 1.0f));
}

TEST_F(BrainOrders, CallerErrorsAreReportedAndTheOrderStillGoes)
{
    // 0x0003 joins two flags that exclude each other, and 0x0010 comes without the 0x0004 it
    // belongs to. The assertion is a report and not a refusal: GoTo still returns true and
    // launches one sequence.
    for (uint16_t uwFlags : {uint16_t{0x0003}, uint16_t{0x0010}})
    {
        ::testing::internal::CaptureStderr();
        EXPECT_TRUE(B().GoTo(In(1, {150, 200}), uwFlags, 1.0f));
        EXPECT_NE(::testing::internal::GetCapturedStderr().find("Debug assertion failed!"), std::string::npos);
        EXPECT_EQ(Launched().size(), 1u);
    }
    ::testing::internal::CaptureStderr();
    // With 0x0004 present, 0x0010 is in order, and 0x0001 may join them. The empty capture shows
    // that nothing was reported.
    EXPECT_TRUE(B().GoTo(In(1, {150, 200}), 0x0015, 1.0f));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    Launched();
}

TEST_F(BrainOrders, GoNearShrinksItsRadiusWithTheThinkDepthAndStopsInsideIt)
{
    // Up to depth 9 the radius is left alone. From 10 on, this radius of 100 loses one for each
    // level, so 10 gives 90 and 30 gives 70, and it stops at 0 instead of turning negative at 120.
    const struct
    {
        uint8_t mubDepth;
        float mfRadius;
    } aCases[] = {{0, 100.0f}, {9, 100.0f}, {10, 90.0f}, {30, 70.0f}, {100, 0.0f}, {120, 0.0f}};
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(c.mubDepth);
        // The depth is a static shared by all brains, so it is set by hand here and put back to 0
        // after the loop.
        AI::mubThinkMethodRecursionDepth = c.mubDepth;
        // Cleared in each round, so that the 1 found below was set by this very call.
        B().mubGoNearStarted = 0;
        // Far beyond the radius: the movement stops within it.
        EXPECT_TRUE(B().GoNear(In(0, {10, 10}), 100.0f, 0x0040));
        EXPECT_EQ(B().mfNearRadius, c.mfRadius);
        EXPECT_EQ(B().mubGoNearStarted, 1u);
        EXPECT_EQ(B().mubGoNearInverse, 0u);
        // GoNear adds 0x0080 to the caller's 0x0040 before it passes the order on.
        EXPECT_EQ(B().muwLastGoToFlags, 0x00C0);
        RZSequence* pSequence = One();
        ASSERT_NE(pSequence, nullptr);
        // The target is in room 0, so movements to a gate come first. The radius is looked for in
        // the last element, the one that heads for the target.
        EXPECT_EQ(Nth<Movement>(*pSequence, pSequence->mlistElements.Size() - 1)->mfApproachDistance, c.mfRadius);
    }
    AI::mubThinkMethodRecursionDepth = 0;

    // Within the radius on the same layer: arrived, whatever the post action.
    B().mulPostAction = 422;
    B().mvecHandled.clear();
    // The target is 60 above the body and so inside 70. GoTo would refuse its shortcut with post
    // action 422, GoNear does not.
    EXPECT_TRUE(B().GoNear(In(1, {120, 90}), 70.0f, 0));
    EXPECT_EQ(B().mubGoNearInverse, 1u);
    EXPECT_TRUE(Launched().empty());
    EXPECT_EQ(B().HandledTypes(), Types{EVENT_REACHPOINT});
    // The same point on layer 1 does not count as near, so the body has to move.
    EXPECT_TRUE(B().GoNear(RZLocation(KWGeoPoint2D(120, 90), 1, mapRooms[1]), 70.0f, 0));
    EXPECT_EQ(Launched().size(), 1u);
}

// Writes down the extra cost of each gate the route search asks about.
class CostWatch : public orders_test::OpenGate
{
public:
    bool IsAuthorized(bool, RZLevelElement*, bool, bool, bool) override
    {
        // The cost has to be noted during the search, because it is back at 0 by the time the
        // order returns. Answering true keeps the gate open to the search.
        mvecSeen.push_back(mfExtraCost);
        return true;
    }
    std::vector<float> mvecSeen;
};

// A second gate into the last room, which watches the route search.
class AvoidingOrders : public BrainOrders
{
protected:
    AvoidingOrders()
        : BrainOrders([](OrdersWorld& w) { w.AddGate<CostWatch>(1, {120, 5}, 2, {170, 5}); })
    {
        // The watching gate was added last, so it is taken from the end of the table. If another
        // kind of gate stood there the cast would give null, which the test checks before use.
        const KWArray<RZGate*>& gates = mLevel.mGrid.GetGateTable();
        mpWatch = dynamic_cast<CostWatch*>(gates.Get(gates.Size() - 1));
    }
    CostWatch* mpWatch;
};

TEST_F(AvoidingOrders, AvoidingAnAreaPricesItsGatesOnlyForTheOneOrder)
{
    CostWatch* pWatch = mpWatch;
    ASSERT_NE(pWatch, nullptr);
    RZLocation target = In(2, {200, 200});
    // The target lies inside the avoided room itself. The order still goes, since the price makes
    // the gates dear but does not shut them.
    EXPECT_TRUE(B().GoToButAvoidMotion(target, mapRooms[2], 0, 1.0f));
    EXPECT_EQ(Launched().size(), 1u);
    ASSERT_FALSE(pWatch->mvecSeen.empty());
    for (float f : pWatch->mvecSeen)
        EXPECT_EQ(f, 1000000.0f);
    // Checked on each gate of the room, because a cost left behind would bend the routes of later
    // orders.
    for (int32_t sl = 0; sl < mapRooms[2]->marrayGates.Size(); ++sl)
        EXPECT_EQ(mapRooms[2]->marrayGates[sl].mpGate->mfExtraCost, 0.0f);
    // A refused order puts the costs back too.
    RZLocation outside = In(2, {300, 200});
    EXPECT_FALSE(B().GoToButAvoidMotion(outside, mapRooms[2], 0, 1.0f));
    EXPECT_EQ(pWatch->mfExtraCost, 0.0f);
    EXPECT_EQ(mpGate12->mfExtraCost, 0.0f);
}

TEST_F(BrainOrders, SomeStepsTowardWalkStraightByTheStepsOrArriveWhenNear)
{
    // The target is straight above the body, so 10 steps end at y 140 and -10 at y 160. Flags 0x14
    // ask for a straight line; running forwards adds 0x0001. Going backwards adds 0x0002 whether
    // or not mbRun is set, so the two flags that exclude each other do not meet.
    const struct
    {
        int16_t mswSteps;
        bool mbRun;
        uint16_t muwFlags;
        KWGeoPoint2D mDestination;
    } aCases[] = {
        {0, false, 0x14, {120, 150}},  // the body's own location
        {10, false, 0x14, {120, 140}},
        {10, true, 0x15, {120, 140}},
        {-10, true, 0x16, {120, 160}},
        {-10, false, 0x16, {120, 160}},
    };
    RZLocation target = In(1, {120, 50});
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(c.mswSteps);
        B().GoSomeStepsToward(target, c.mswSteps, c.mbRun);
        EXPECT_EQ(B().muwLastGoToFlags, c.muwFlags);
        EXPECT_EQ(B().mLastGoToTarget.x, c.mDestination.x);
        EXPECT_EQ(B().mLastGoToTarget.y, c.mDestination.y);
        EXPECT_EQ(B().mLastGoToTarget.mpSector, mapRooms[1]);
    }
    Launched();
    B().mvecHandled.clear();
    // The target is 19 off on both axes, about 26.9 away. That already counts as near, although
    // the 10 steps asked for would not cover it.
    RZLocation near = In(1, {139, 131});
    B().GoSomeStepsToward(near, 10, false);
    EXPECT_TRUE(Launched().empty());
    EXPECT_EQ(B().HandledTypes(), Types{EVENT_REACHPOINT});
}

TEST_F(BrainOrders, FacingTurnsOrAnswersDoneWhenAlreadyFacingAndIdle)
{
    RZSprite& sprite = *mNPC.GetSprite();
    // The shortcut needs both halves: the heading asked for and action state 1. The rows below
    // break one or the other.
    sprite.mulHeading = 4;
    mNPC.SetActionState(1);
    EXPECT_TRUE(B().FaceTo(4, false));
    EXPECT_TRUE(Launched().empty());
    EXPECT_EQ(B().HandledTypes(), Types{EVENT_DONE});
    B().mvecHandled.clear();
    EXPECT_EQ(InsideThink([](TestBrain& b) { EXPECT_TRUE(b.FaceTo(4, true)); }), 1u);
    EXPECT_EQ(B().HandledTypes(), (Types{EVENT_VIEW, EVENT_DONE}));
    EXPECT_TRUE(Launched().empty());

    // Busy or facing elsewhere: a one-element turn.
    const struct
    {
        int32_t mslDirection;
        bool mbFlag;
        uint32_t mulActionState;
        RZcommand mulCommand;
    } aCases[] = {{4, false, 2, 39}, {5, false, 0, 39}, {12, true, 0, 41}};
    for (const auto& c : aCases)
    {
        mNPC.SetActionState(c.mulActionState);
        B().mvecHandled.clear();
        EXPECT_TRUE(B().FaceTo(c.mslDirection, c.mbFlag));
        RZSequence* pSequence = One();
        ASSERT_NE(pSequence, nullptr);
        EXPECT_EQ(Commands(*pSequence), std::vector<RZcommand>{c.mulCommand});
        EXPECT_EQ(Direction(*pSequence, 0), c.mslDirection);
        EXPECT_TRUE(B().mvecHandled.empty());
    }
}

TEST_F(BrainOrders, FaceAndPointTurnTowardsPointsLocationsAndElements)
{
    mNPC.GetSprite()->mulHeading = 3;  // none of the turns below: each launches
    // Reads the direction out of the one new sequence and uses it up, so each call belongs to the
    // order just before it. The -1 matches no sector and makes a missing sequence fail.
    const auto Turned = [&]() {
        RZSequence* pSequence = One();
        return pSequence != nullptr ? Direction(*pSequence, 0) : -1;
    };
    EXPECT_TRUE(B().FaceTo(KWGeoVector2D(-1.0f, 0.0f), false));
    EXPECT_EQ(Turned(), 12);
    EXPECT_TRUE(B().Face(KWGeoPoint2D(120, 250), false));
    EXPECT_EQ(Turned(), 8);
    // With a height: the vector's y grows by the height over the body's.
    EXPECT_TRUE(B().Face(In(1, {120, 200}), 0.0f, false));
    EXPECT_EQ(Turned(), 8);
    // The target is 50 below the body, and the height of -100 turns the vector's y into -50, so
    // the body faces up instead of down.
    EXPECT_TRUE(B().Face(In(1, {120, 200}), -100.0f, false));
    EXPECT_EQ(Turned(), 0);
    EXPECT_TRUE(B().Face(In(1, {120, 100}), -1.0f, false));
    EXPECT_EQ(Turned(), 0);
    // The other body has the same y and a smaller x, so it lies straight to the left, sector 12.
    npc_test::NPC& other = Stand(0, {40, 150});
    Launched();
    EXPECT_TRUE(B().Face(&other, false));
    EXPECT_EQ(Turned(), 12);

    B().PointTo(In(1, {120, 250}));
    RZSequence* pSequence = One();
    ASSERT_NE(pSequence, nullptr);
    // The body turns first and then points. Both elements carry the same direction, in steps 1 and
    // 2, so the second follows the first.
    EXPECT_EQ(Commands(*pSequence), (std::vector<RZcommand>{39, 118}));
    EXPECT_EQ(Steps(*pSequence), (std::vector<uint32_t>{1, 2}));
    EXPECT_EQ(Direction(*pSequence, 0), 8);
    EXPECT_EQ(Direction(*pSequence, 1), 8);

    // No animation: only the sprite's directions.
    RZSprite& sprite = *mNPC.GetSprite();
    // Both directions start at 0, so the checks tell them apart: without the flag the goal alone
    // becomes 12 and the body would still have to turn; with it the heading jumps there at once.
    sprite.mulHeading = sprite.mulGoalHeading = 0;
    B().SetDirectionTowards(&other, false);
    EXPECT_EQ(sprite.mulGoalHeading, 12u);
    EXPECT_EQ(sprite.mulHeading, 0u);
    B().SetDirectionTowards(&other, true);
    EXPECT_EQ(sprite.mulHeading, 12u);
    EXPECT_TRUE(Launched().empty());
}

TEST_F(BrainOrders, ANearSeekPointIsDrawnAmongThoseWithinTheLimit)
{
    // Points go into the static list in the order of the calls. The checks below rely on that
    // order for their indexes 0 and 3.
    const auto Add = [](KWGeoPoint2D point, uint16_t uwLayer, RZSector* pSector) {
        auto* pPoint = new RZSeekPoint;
        pPoint->Create(point, uwLayer, nullptr);
        pPoint->mpSector = pSector;
        AI::marraySeekPoints.InsertLast(pPoint);
    };
    Add({100, 100}, 0, mapRooms[1]);  // 20 from where
    Add({100, 60}, 0, mapRooms[1]);   // 40 from where: over the limit
    Add({85, 85}, 1, mapRooms[0]);    // 5 + 100 for its layer: over
    Add({110, 80}, 0, mapRooms[0]);   // 10
    // where is 40 from the body: the limit is 0.5 x 40 + 15 = 35.
    for (int iDraw : {0, 1, 3})
    {
        brain_test::ScriptedRandom random({iDraw});
        RZLocation where = In(1, {120, 80});
        where.y = 110.0f;
        ASSERT_TRUE(B().SetPosOnNearSeekPoint(where, 0.5f, 15.0f));
        // Two points qualify, the first and the fourth, and the draw is taken modulo 2: 0 gives
        // the first, 1 the fourth, and 3 the fourth again.
        const RZSeekPoint& expected = *AI::marraySeekPoints[iDraw % 2 == 0 ? 0 : 3];
        EXPECT_EQ(where.x, expected.x);
        EXPECT_EQ(where.y, expected.y);
        // The sector moves along with the point. The fourth one lies in room 0, so where changes
        // its room.
        EXPECT_EQ(where.mpSector, expected.mpSector);
    }
    RZLocation far = In(1, {120, 240});
    const RZLocation before = far;
    // With a factor of 0 and 5 added the limit is 5, and no point is that close. The caller's
    // location must come back untouched, since false is the only sign of failure.
    EXPECT_FALSE(B().SetPosOnNearSeekPoint(far, 0.0f, 5.0f));
    EXPECT_EQ(far.x, before.x);
    EXPECT_EQ(far.y, before.y);
}

TEST_F(BrainOrders, SearchDirectionsJoinTheLastNearSeekPointOrMakeANewOne)
{
    // The direction object ends with the lambda, so the checks below read what the list of seek
    // points holds by itself.
    const auto Direction = [](KWGeoPoint2D point, int32_t slSector) {
        RZSeekPointDirection direction;
        direction.Create(point, 0, nullptr);
        direction.mpSector = nullptr;
        direction.mlDirection = slSector;
        AI::AddSeekPointDirection(&direction);
    };
    Direction({100, 100}, 3);
    Direction({130, 100}, 5);
    Direction({108, 92}, 7);   // near the first only
    Direction({120, 100}, 9);  // near both: the last takes it
    // Four directions make two points. The second is 30 from the first and gets a point of its
    // own; the fourth is 20 from the first and 10 from the second and joins the later one.
    ASSERT_EQ(AI::marraySeekPoints.Size(), 2);
    EXPECT_EQ(AI::marraySeekPoints[0]->mulIndex, 0u);
    EXPECT_EQ(AI::marraySeekPoints[1]->mulIndex, 1u);
    EXPECT_EQ(AI::marraySeekPoints[0]->mDirections.Size(), 2);
    EXPECT_EQ(AI::marraySeekPoints[1]->mDirections.Size(), 2);
    EXPECT_EQ(AI::marraySeekPoints[1]->mDirections[1], 9);
    // Joining adds a direction and leaves the point where it was: its x is still 130 after the
    // direction at 120.
    EXPECT_EQ(AI::marraySeekPoints[1]->x, 130.0f);
}

class GrenadeCover : public BrainOrders
{
protected:
    explicit GrenadeCover(const std::function<void(OrdersWorld&)>& build = nullptr) : BrainOrders(build)
    {
        mGrenadeProfiles.mGrenade.mfRange = 100.0f;  // dangerous up to 80
        mNPC.GetSprite()->SetLocation(In(1, {150, 150}));
        // Setting the location is followed by working out the positions that depend on it; the
        // escape is measured from GetPositionMap().
        mNPC.GetSprite()->ComputePositionAll();
    }
    void AddCover(int iRoom, KWGeoPoint2D point)
    {
        auto* pCover = new RZCoverPoint;
        pCover->Create(point, 0, nullptr);
        pCover->mpSector = mapRooms[iRoom];
        // Create takes the map point, and the ground point is filled in by hand to match it at
        // height 0.
        pCover->mGroundPoint = KWGeoPoint3D(point.x, point.y, 0.0f);
        AI::marrayCoverPoints.InsertLast(pCover);
    }
    const KWGeoPoint3D mGrenade{150.0f, 170.0f, 0.0f};
};

TEST_F(GrenadeCover, TheFirstNearCoverPointOutOfTheBlastIsTaken)
{
    AddCover(0, {40, 40});     // another area
    AddCover(1, {150, 91});    // 79 from the grenade, which reaches it
    AddCover(1, {150, 89});    // 81
    AddCover(1, {100, 60});
    RZLocation result;
    // The first point in list order that fits is taken. (40, 40) lies in another room, and y 91 is
    // 170 - 91 = 79 from the grenade, inside the 80. y 89 gives 81 and wins, although (100, 60) is
    // farther from the blast.
    ASSERT_TRUE(B().ProposeGoodGrenadeCoverLocation(mGrenade, result));
    EXPECT_EQ(result.x, 150.0f);
    EXPECT_EQ(result.y, 89.0f);
    EXPECT_EQ(result.mpSector, mapRooms[1]);
    EXPECT_TRUE(Launched().empty());

    // A range of 115 makes it 92: the 81 one is in the blast, the next one counts.
    mGrenadeProfiles.mGrenade.mfRange = 115.0f;
    ASSERT_TRUE(B().ProposeGoodGrenadeCoverLocation(mGrenade, result));
    EXPECT_EQ(result.x, 100.0f);

    // Without the grenade's profile there is no answer.
    mGrenadeProfiles.mbKnown = false;
    EXPECT_FALSE(B().ProposeGoodGrenadeCoverLocation(mGrenade, result));
}

// The pillar above the body blocks the flight straight up and up-right.
class GrenadePillar : public GrenadeCover
{
protected:
    GrenadePillar()
        : GrenadeCover([](OrdersWorld& w) { w.mLevel.AddPillar(position_test::Rectangle(150, 60, 158, 100)); })
    {
    }
};

TEST_F(GrenadePillar, WithoutCoverTheEscapeDirectionsAreTriedAroundTheFlight)
{
    // The sector before 0 is 15, not -1.
    AddCover(1, {150, 151});  // near the grenade
    RZLocation result;
    ASSERT_TRUE(B().ProposeGoodGrenadeCoverLocation(mGrenade, result));
    const KWGeoPoint2D& own = mNPC.GetSprite()->GetPositionMap();
    // The grenade lies below the body, so the flight goes up, sector 0. With 0 and 1 blocked, the
    // neighbour on the other side is 15, which needs the count to wrap round.
    EXPECT_EQ(KWGeoVector2D(result - own).GetSector0to15(0.81915206f), 15);
    EXPECT_EQ(result.mpSector, mapRooms[1]);
    EXPECT_EQ(result.muwLayer, 0u);
    const float fX = result.x - mGrenade.x;
    const float fY = result.y - mGrenade.y;
    // Compared as squares, which spares the root: the place found must lie beyond the 80 of the
    // blast.
    EXPECT_GT(fX * fX + fY * fY, 80.0f * 80.0f);
}

TEST_F(GrenadeCover, StraightAwayWhenTheWayIsFreeAndNothingWhenTheBlastFillsTheRoom)
{
    RZLocation result;
    ASSERT_TRUE(B().ProposeGoodGrenadeCoverLocation(mGrenade, result));
    const KWGeoPoint2D& own = mNPC.GetSprite()->GetPositionMap();
    // With no pillar in the way the first direction holds: straight up, away from the grenade
    // below.
    EXPECT_EQ(KWGeoVector2D(result - own).GetSector0to15(0.81915206f), 0);
    // A blast wider than the room leaves nowhere to go.
    mGrenadeProfiles.mGrenade.mfRange = 1000.0f;
    EXPECT_FALSE(B().ProposeGoodGrenadeCoverLocation(mGrenade, result));
}
}  // namespace
