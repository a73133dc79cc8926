/*
 * Checks how a move's order list is rewritten when a start or stop stretch is cut into it, and how
 * repeated orders are dropped. Path builds a move from a table row, the test runs one rewriting
 * call on it, and ExpectOrders compares the list left behind. Start stretches are measured forward
 * from where the walk begins, stop stretches backward from the last move order. A stretch that
 * ends inside a segment inserts one order there, while move orders it covers whole only change
 * their animation row.
 */
#include "MovementTestSupport.h"

#include <memory>
#include <string>

#include <gtest/gtest.h>

using element_test::FakeElement;
using element_test::MoveActor;
using element_test::MoveOrder;

namespace
{
using Movement = RZSequenceElementMovement;

// S start row, E stop row, M the move row, X some other order.
constexpr RZanimation S = 5;
constexpr RZanimation E = 18;
constexpr RZanimation M = 23;
constexpr RZanimation X = 611;

// An order reduced to its row and point. The same type describes the orders put in and those
// expected back, so the two lists of a case can be read side by side.
struct Step
{
    RZanimation mulAnimation;
    float mfX;
    float mfY;
};

// Flags and approach distance come last and have defaults, so rows that need neither can leave
// them out.
struct Case
{
    const char* mpszName;
    std::vector<Step> mvecOrders;
    float mfDistance;
    // Where the walk begins, which is the start of the first segment; the orders hold only the end
    // points.
    KWGeoPoint2D mFrom;
    std::vector<Step> mvecExpected;
    uint32_t mulFlags = 0;
    float mfApproach = 0.0f;
};

// Orders are appended in table order. The distance and the starting point are not used here: the
// test hands them to the transition call itself.
std::unique_ptr<Movement> Path(RZElement* pOwner, RZElement* pTarget, const Case& c)
{
    auto pMove = std::make_unique<Movement>(1, 35, pOwner, M, RZLocation(), pTarget, c.mfApproach, c.mulFlags);
    for (const Step& step : c.mvecOrders)
        pMove->InsertOrderAsLast(MoveOrder(step.mulAnimation, step.mfX, step.mfY));
    return pMove;
}

// The ASSERT leaves only this helper, not the calling test, but it keeps the loop from indexing
// past a list of the wrong length. Points get a tolerance of a thousandth because the splits are
// computed in floats.
void ExpectOrders(const Movement& move, const std::vector<Step>& vecExpected)
{
    ASSERT_EQ(move.morders.GetSize(), vecExpected.size());
    for (size_t ul = 0; ul < vecExpected.size(); ++ul)
    {
        SCOPED_TRACE(ul);
        const RZOrder* pOrder = move.morders.Get(static_cast<int32_t>(ul));
        EXPECT_EQ(pOrder->mulAnimation, vecExpected[ul].mulAnimation);
        EXPECT_NEAR(pOrder->mPoint.x, vecExpected[ul].mfX, 1e-3);
        EXPECT_NEAR(pOrder->mPoint.y, vecExpected[ul].mfY, 1e-3);
        // Inserted orders are checked too, so a split order has to be tied to its move like those
        // added through InsertOrderAsLast.
        EXPECT_EQ(pOrder->mpSequenceElement, &move);
    }
}

class Transitions : public ::testing::Test
{
protected:
    // Declared first, so the world is there before the actor and the target are built and outlives
    // them both.
    element_test::FakeWorld mWorld;
    MoveActor mActor;
    FakeElement mTarget;
};

// The expected points are worked out by hand on 3-4-5 triangles and
// vertical stretches: a split lies the remaining length along its segment.
TEST_F(Transitions, TheStartStretchTurnsMoveOrdersIntoStartOrdersAndSplitsWhereItEnds)
{
    // First row: the segment from (0,0) to (30,40) is 50 long, so a stretch of 20 ends at 20/50 of
    // it, (12,16). Second row: 60 uses up those 50 and leaves 10, a fifth of the next segment,
    // giving (36,48). The start order goes in before the move order that ends the split segment,
    // and that one keeps its row.
    const Case aCases[] = {
        {"split in the first segment", {{M, 30, 40}, {M, 60, 80}}, 20.0f, {0, 0}, {{S, 12, 16}, {M, 30, 40}, {M, 60, 80}}},
        {"split in the second segment",
         {{M, 30, 40}, {M, 60, 80}},
         60.0f,
         {0, 0},
         {{S, 30, 40}, {S, 36, 48}, {M, 60, 80}}},
        // A length of 0 still marks a hundredth of a unit.
        {"length 0", {{M, 0, 10}}, 0.0f, {0, 0}, {{S, 0, 0.01f}, {M, 0, 10}}},
        {"other orders are passed but move the walk position",
         {{X, 10, 0}, {M, 10, 10}},
         5.0f,
         {0, 0},
         {{X, 10, 0}, {S, 10, 5}, {M, 10, 10}}},
        {"an order in place does not move the walk position",
         {{X, 0, 0}, {M, 30, 60}},
         5.0f,
         {30, 40},
         {{X, 0, 0}, {S, 30, 45}, {M, 30, 60}}},
        {"a segment of length 0 is turned whole", {{M, 5, 5}, {M, 5, 15}}, 3.0f, {5, 5}, {{S, 5, 5}, {S, 5, 8}, {M, 5, 15}}},
        // At most the segment: a start order at the segment's end.
        {"the stretch exactly the segment's length", {{M, 0, 10}, {M, 0, 20}}, 10.0f, {0, 0},
         {{S, 0, 10}, {M, 0, 10}, {M, 0, 20}}},
        {"a path shorter than the stretch", {{M, 0, 10}, {M, 0, 20}}, 50.0f, {0, 0}, {{S, 0, 10}, {S, 0, 20}}},
        {"no move order", {{X, 0, 10}}, 5.0f, {0, 0}, {{X, 0, 10}}},
    };
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(c.mpszName);
        auto pMove = Path(&mActor, &mTarget, c);
        pMove->InsertTransitionStart(S, M, c.mfDistance, c.mFrom);
        ExpectOrders(*pMove, c.mvecExpected);
    }
}

TEST_F(Transitions, TheStartOrderCarriesParameterEightOnlyWithFlag0x100)
{
    for (uint32_t ulFlags : {0u, 0x100u})
    {
        Case c{"", {{M, 30, 40}}, 20.0f, {0, 0}, {}, ulFlags};
        auto pMove = Path(&mActor, &mTarget, c);
        pMove->InsertTransitionStart(S, M, 20.0f, KWGeoPoint2D(0.0f, 0.0f));
        ASSERT_EQ(pMove->morders.GetSize(), 2u);
        EXPECT_EQ(pMove->morders[0]->mulParameterB, ulFlags != 0 ? 8u : 0u);
        // The move does have a target, yet the start order carries none, unlike the split order at
        // the stop end.
        EXPECT_EQ(pMove->morders[0]->mpElement, nullptr);
    }
}

TEST_F(Transitions, TheStartCountsTheOrdersOnceAsSixteenBits)
{
    // 65537 orders read as 1: only the first is visited, though the stretch
    // is longer than its segment.
    Case c{"", {}, 0.0f, {0, 0}, {}};
    auto pMove = Path(&mActor, &mTarget, c);
    // The points lie 10 apart on a vertical line. 65537 is 65536 + 1, so its low sixteen bits are
    // 1.
    for (int i = 1; i <= 65537; ++i)
        pMove->InsertOrderAsLast(MoveOrder(M, 0.0f, 10.0f * static_cast<float>(i)));
    // With the full count, a stretch of 25 would turn two segments and split the third at 25.
    // Counting one order, it turns the first and stops with 15 left over.
    pMove->InsertTransitionStart(S, M, 25.0f, KWGeoPoint2D(0.0f, 0.0f));
    // An unchanged size shows that no split order was inserted.
    EXPECT_EQ(pMove->morders.GetSize(), 65537u);
    EXPECT_EQ(pMove->morders[0]->mulAnimation, S);
    EXPECT_EQ(pMove->morders[1]->mulAnimation, M);
}

TEST_F(Transitions, TheEndStretchTurnsTheLastMoveOrdersIntoStopOrdersAndSplitsWhereItBegins)
{
    // 81.915206 over 100 gives a ratio of about 0.819. With the flag, 50 ground units are
    // therefore half the segment, fTall / 2; without it they are 50 plain units, fTall - 50.
    const float fTall = 81.915206f;  // 100 ground units upward at the level's ratio
    // First row: the last segment runs from 10 to 50, so a stretch of 20 begins at 30, where a
    // move order is inserted before the stop order. An earlier split carries the remainder back:
    // 45 less the last 40 leaves 5, which puts the order at 15 between 10 and 20. The slack on a
    // segment of 100 ends at 101: 100.5 is still split, at 200 - 100.5 = 99.5, while 101.5 turns
    // the whole segment and takes its last 1.5 from the one before.
    const Case aCases[] = {
        {"split in the last segment", {{M, 0, 10}, {M, 0, 50}}, 20.0f, {0, 0}, {{M, 0, 10}, {M, 0, 30}, {E, 0, 50}}},
        {"the approach distance lengthens it",
         {{M, 0, 10}, {M, 0, 50}},
         20.0f,
         {0, 0},
         {{M, 0, 10}, {M, 0, 20}, {E, 0, 50}},
         0,
         10.0f},
        {"length 0", {{M, 0, 10}, {M, 0, 50}}, 0.0f, {0, 0}, {{M, 0, 10}, {M, 0, 49.99f}, {E, 0, 50}}},
        // Up to 1.01 times the segment still splits it, past its start.
        {"within the slack", {{M, 0, 100}, {M, 0, 200}}, 100.5f, {0, 0}, {{M, 0, 100}, {M, 0, 99.5f}, {E, 0, 200}}},
        {"past the slack",
         {{M, 0, 100}, {M, 0, 200}},
         101.5f,
         {0, 0},
         {{M, 0, 98.5f}, {E, 0, 100}, {E, 0, 200}}},
        {"split in an earlier segment",
         {{M, 0, 10}, {M, 0, 20}, {M, 0, 60}},
         45.0f,
         {0, 0},
         {{M, 0, 10}, {M, 0, 15}, {E, 0, 20}, {E, 0, 60}}},
        {"split in the first segment, from the walk's start", {{M, 0, 40}}, 10.0f, {0, 0}, {{M, 0, 30}, {E, 0, 40}}},
        // Too short a path for the stretch: converted, never split.
        {"a path shorter than the stretch", {{M, 0, 10}, {M, 0, 20}}, 50.0f, {0, 0}, {{E, 0, 10}, {E, 0, 20}}},
        {"exactly the first segment from the walk's start", {{M, 0, 10}}, 10.0f, {0, 0}, {{M, 0, 0}, {E, 0, 10}}},
        {"an order in place is no segment start",
         {{M, 0, 10}, {X, 0, 0}, {M, 0, 50}},
         20.0f,
         {0, 0},
         {{M, 0, 10}, {X, 0, 0}, {M, 0, 30}, {E, 0, 50}}},
        {"other orders are skipped but start segments",
         {{M, 0, 10}, {X, 0, 30}, {M, 0, 50}},
         25.0f,
         {0, 0},
         {{M, 0, 5}, {E, 0, 10}, {X, 0, 30}, {E, 0, 50}}},
        {"the vertical ratio", {{M, 100, 0}, {M, 100, fTall}}, 50.0f, {0, 0},
         {{M, 100, 0}, {M, 100, fTall / 2.0f}, {E, 100, fTall}}, RZMovementFlag::kVerticalRatio},
        {"the ratio 1.0 without the flag", {{M, 100, 0}, {M, 100, fTall}}, 50.0f, {0, 0},
         {{M, 100, 0}, {M, 100, fTall - 50.0f}, {E, 100, fTall}}},
        {"no move order", {{X, 0, 10}}, 5.0f, {0, 0}, {{X, 0, 10}}},
    };
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(c.mpszName);
        auto pMove = Path(&mActor, &mTarget, c);
        // The starting point matters only when the stretch reaches back to the first segment,
        // which has no earlier order to start from.
        pMove->InsertTransitionEnd(E, M, c.mfDistance, c.mFrom);
        ExpectOrders(*pMove, c.mvecExpected);
    }
}

TEST_F(Transitions, TheEndSplitOrderAimsAtTheTargetUnlessBothFlags0x4And0x1000AreSet)
{
    struct Flags
    {
        uint32_t mulFlags;
        bool mbTarget;
        uint32_t mulParameterB;
    };
    // Each of the two bits is tried alone as well as together, since one by itself must leave the
    // target in place. The last row shows that 0x100 puts 8 into the split order, as it does for
    // the start order.
    const Flags aCases[] = {
        {0, true, 0}, {0x4, true, 0}, {0x1000, true, 0}, {0x4 | 0x1000, false, 0}, {0x100, true, 8},
    };
    for (const Flags& f : aCases)
    {
        SCOPED_TRACE(f.mulFlags);
        Case c{"", {{M, 0, 10}, {M, 0, 50}}, 20.0f, {0, 0}, {}, f.mulFlags};
        auto pMove = Path(&mActor, &mTarget, c);
        // Marks the order that will become the stop order. The split goes in at index 1 and pushes
        // it to index 2, so the 77 must move along and not be copied into the split.
        pMove->morders[1]->mulParameterA = 77;
        pMove->InsertTransitionEnd(E, M, 20.0f, KWGeoPoint2D(0.0f, 0.0f));
        ASSERT_EQ(pMove->morders.GetSize(), 3u);
        const RZOrder* pSplit = pMove->morders[1];
        EXPECT_EQ(pSplit->mpElement, f.mbTarget ? &mTarget : nullptr);
        EXPECT_EQ(pSplit->mulParameterA, 0u);
        EXPECT_EQ(pSplit->mulParameterB, f.mulParameterB);
        // The stop order keeps its own words.
        EXPECT_EQ(pMove->morders[2]->mulParameterA, 77u);
    }
}

TEST_F(Transitions, CleanUpDropsEveryOrderThatRepeatsTheOneKeptBeforeIt)
{
    struct Tidy
    {
        const char* mpszName;
        std::vector<Step> mvecOrders;
        std::vector<Step> mvecExpected;
    };
    // Row and point must both match for an order to count as a repeat, and only neighbours are
    // compared: the second A of "A B A" stays. Three in a row show that the comparison goes on
    // against the order kept after one has been dropped.
    const Tidy aCases[] = {
        {"A A A B", {{M, 1, 1}, {M, 1, 1}, {M, 1, 1}, {E, 2, 2}}, {{M, 1, 1}, {E, 2, 2}}},
        {"A A B B", {{M, 1, 1}, {M, 1, 1}, {E, 2, 2}, {E, 2, 2}}, {{M, 1, 1}, {E, 2, 2}}},
        {"A B A", {{M, 1, 1}, {E, 2, 2}, {M, 1, 1}}, {{M, 1, 1}, {E, 2, 2}, {M, 1, 1}}},
        {"same row, other point", {{M, 1, 1}, {M, 1, 2}}, {{M, 1, 1}, {M, 1, 2}}},
        {"same point, other row", {{M, 1, 1}, {E, 1, 1}}, {{M, 1, 1}, {E, 1, 1}}},
        {"one", {{M, 1, 1}}, {{M, 1, 1}}},
        {"none", {}, {}},
    };
    for (const Tidy& t : aCases)
    {
        SCOPED_TRACE(t.mpszName);
        // CleanUp takes no arguments, so the distance and starting point are mere fillers.
        Case c{"", t.mvecOrders, 0.0f, {0, 0}, {}};
        auto pMove = Path(&mActor, &mTarget, c);
        pMove->CleanUp();
        ExpectOrders(*pMove, t.mvecExpected);
    }
}
}  // namespace
