// The actor's translation of its commands on a level built through the
// grid: waits and scripted rows, moves (straight, by path request, along a
// ledge, in a building), door passing by gate kind, seeking, paths to a
// line and the crossing of the level's lines.
#include "ActorTestSupport.h"

#include <bit>
#include <string>

#include <gtest/gtest.h>

#include "RZGate.h"
#include "RZLine.h"
#include "RZLineElevation.h"
#include "RZSectorLift.h"
#include "RZSightObstacle.h"

using actor_test::Actor;
using actor_test::ActorWorld;
using actor_test::PC;
using position_test::Rectangle;

namespace
{
using namespace RZSequenceState;
using Movement = RZSequenceElementMovement;

// Collects the animation numbers in the order the element holds them, so a test can compare a
// whole row of orders with one literal list. An empty result means that the translation appended
// no order.
std::vector<RZanimation> Codes(const RZSequenceElement* pElement)
{
    std::vector<RZanimation> vec;
    for (int32_t sl = 0; sl < pElement->morders.Size(); ++sl)
        vec.push_back(pElement->morders.Get(sl)->mulAnimation);
    return vec;
}

// A door whose rule the test sets.
class TestDoor : public RZDoor
{
public:
    // The arguments are ignored and the flag alone decides, so a test can switch between passage
    // and refusal without building up a real rule.
    bool IsAuthorized(bool, RZLevelElement*, bool, bool, bool) override { return mbOpen; }
    bool mbOpen = true;
};

// A walkable area that records who entered and left it.
class Room : public RZSectorMotionArea
{
public:
    // The visit is recorded by actor and the gate is dropped. The list keeps duplicates, so a size
    // of 1 proves that the actor was reported exactly once.
    void Enter(RZLevelElement* pActor, RZGate*) override { mvecEntered.push_back(pActor); }
    void Leave(RZLevelElement* pActor, RZGate*) override { mvecLeft.push_back(pActor); }
    std::vector<RZLevelElement*> mvecEntered;
    std::vector<RZLevelElement*> mvecLeft;
};

// Lines that record the order of their crossings.
std::vector<int> gvecCrossed;
// Writes its name into the global list when crossed. It shares that list with CrossElevation, so
// the relative order of plain lines and elevation lines shows in one sequence.
class CrossLine : public RZLine
{
public:
    explicit CrossLine(int iName) : miName(iName) { mType = RZLineType::kCrossing; }
    void Cross(RZLevelElement*) override { gvecCrossed.push_back(miName); }
    int miName;
};
class CrossElevation : public RZLineElevation
{
public:
    explicit CrossElevation(int iName) : miName(iName) {}
    void Cross(RZLevelElement*) override { gvecCrossed.push_back(miName); }
    int miName;
};

// Two rooms side by side, 0-100 and 100-200, joined by a door at x = 100;
// a third room far off (a building or a ledge when a test says so).
class ActorTranslate : public ::testing::Test, public ActorWorld
{
protected:
    // The door's two locations lie 10 to either side of its own point, which lets a test tell from
    // an order's x which of the three it aims at: 90, 100 or 110. The grid is left unfinished here
    // on purpose: each test adds its pillars, lines or sector flags first and then calls Finish
    // itself.
    ActorTranslate()
    {
        mpLeft = AddRoom(Rectangle(0, 0, 100, 100));
        mpRight = AddRoom(Rectangle(100, 0, 200, 100));
        mpFar = AddRoom(Rectangle(0, 150, 250, 250));
        mpDoor = new TestDoor;
        mpDoor->mLocationFirst = RZLocation(KWGeoPoint2D(90, 50), 0, mpLeft);
        mpDoor->mLocationSecond = RZLocation(KWGeoPoint2D(110, 50), 0, mpRight);
        mpDoor->mDoorPoint = KWGeoPoint2D(100, 50);
        mLevel.mGrid.AddGate(mpDoor);
    }
    // The list is global and outlives the fixture, so crossings left in it would show up in the
    // next test.
    ~ActorTranslate() override { gvecCrossed.clear(); }
    // Adds the corners one by one and widens the bounding box with each of them, so the box covers
    // the room before the grid receives it on layer 0.
    Room* AddRoom(const std::vector<KWGeoPoint2D>& vertices)
    {
        auto* pRoom = new Room;
        for (const KWGeoPoint2D& v : vertices)
        {
            pRoom->AddLast(v);
            pRoom->mBoundingBox.Expand(v);
        }
        pRoom->muwLayer = 0;
        mLevel.mGrid.AddSector(pRoom, 0, true);
        return pRoom;
    }
    // Builds a door passing with command 42. The goal of 0, 0 is a filler: the points of the
    // resulting orders come from the gate, as the door test checks.
    Movement* Passing(RZElement* pOwner)
    {
        Movement* p = Move(42, pOwner, KWGeoPoint2D(0, 0));
        p->mpGate = mpDoor;
        return p;
    }

    Room* mpLeft;
    Room* mpRight;
    Room* mpFar;
    TestDoor* mpDoor;
    Actor mActor{RZElementType::kCivilian, false};
};

// ---- Waits and scripted rows ------------------------------------------------------

TEST_F(ActorTranslate, WaitsAndScriptedRowsByCommandAndPosture)
{
    mLevel.Finish();
    struct Case
    {
        RZcommand mulCommand;
        RZposture mulPlanned;
        std::vector<RZanimation> mvecOrders;
        uint32_t mulWaitTicks;
    };
    // Commands 20 to 24 give one fixed animation each. For 25 the planned posture decides: 0 for
    // posture 1, 7 for posture 2. Commands 26 and 27 also take their wait ticks from property 9,
    // and 30 plays the animation named by property 26. Rows with an empty list append nothing.
    const Case aCases[] = {
        {20, 1, {629}, 0}, {21, 1, {630}, 0}, {22, 1, {631}, 0}, {23, 1, {632}, 0}, {24, 1, {601}, 0},
        {25, 1, {0}, 0},   {25, 2, {7}, 0},   {28, 16, {7}, 0},  {29, 3, {}, 0},    {26, 1, {0}, 5},
        {27, 2, {7}, 5},   {30, 1, {77}, 0},  {99, 1, {}, 0},
    };
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(c.mulCommand);
        // The actor is shared by the rows, so the ticks left by one command must not be taken for
        // the result of the next.
        mActor.mulWaitTicks = 0;
        auto* p = Own(new RZSequenceElementGeneric(1, c.mulCommand, &mActor));
        // Both properties are set for every command, also for those that have no use for them. An
        // expected wait of 0 therefore shows that the command ignores property 9, not that the
        // property was absent.
        p->SetProperty(9, 5u);
        p->SetProperty(26, 77u);
        p->mulPlannedPosture = c.mulPlanned;
        mActor.Translate(p, 0);
        EXPECT_EQ(Codes(p), c.mvecOrders);
        EXPECT_EQ(mActor.mulWaitTicks, c.mulWaitTicks);
    }
}

TEST_F(ActorTranslate, ChecksAndPlacementsEndDoneOrStopped)
{
    mLevel.Finish();
    Actor target{RZElementType::kCivilian, false};
    target.PlaceAt(KWGeoPoint2D(50, 50), 0, mpLeft);
    struct Case
    {
        RZSector* mpSector;
        KWGeoPoint2D mPoint;
        float fDistance;
        RZsequenceState mulState;
    };
    // With a sector given, the target has to stand in it; without one, its distance from the point
    // decides. The target is at 50, 50. The point 57, 44 passes with an offset of 7 and 6, about
    // 9.2 in a straight line, while 58, 50 fails with an offset of 8 and 0. The check is thus not
    // a plain straight-line distance, and the 2.0 given is not the whole reach.
    const Case aCases[] = {
        {mpLeft, {0, 0}, 0.0f, kDone},     {mpRight, {0, 0}, 0.0f, kStopped}, {nullptr, {57, 44}, 2.0f, kDone},
        {nullptr, {58, 50}, 2.0f, kStopped},
    };
    for (const Case& c : aCases)
    {
        auto* p = Own(new Movement(1, 2, &mActor, 23, RZLocation(c.mPoint, 0, c.mpSector), &target, c.fDistance, 0));
        mActor.Translate(p, 0);
        EXPECT_EQ(p->mulState, c.mulState) << c.mPoint.x;
    }

    // 38 places the actor where it stands in the same sector, else stops.
    mActor.PlaceAt(KWGeoPoint2D(20, 20), 0, mpLeft);
    // The value 0x25 is 37, yet the heading ends as 5, so only the low bits of the parameter reach
    // the sprite.
    auto* pHere = Own(new Movement(1, 38, &mActor, RZLocation(KWGeoPoint2D(70, 30), 0, mpLeft), 0x25, 0));
    mActor.Translate(pHere, 0);
    EXPECT_EQ(pHere->mulState, kDone);
    EXPECT_FLOAT_EQ(mActor.GetSprite()->GetPositionMap().x, 70.0f);
    EXPECT_EQ(mActor.GetSprite()->mulHeading, 5u);
    // The actor still stands in the left room, so a goal in the right one stops the element
    // instead of carrying the actor through the wall.
    auto* pThere = Own(new Movement(1, 38, &mActor, RZLocation(KWGeoPoint2D(150, 30), 0, mpRight), 3, 0));
    mActor.Translate(pThere, 0);
    EXPECT_EQ(pThere->mulState, kStopped);
}

// ---- Moves ------------------------------------------------------------------------

TEST_F(ActorTranslate, AStraightMoveIsOneOrderAndABlockedOneAsksForAPath)
{
    // The pillar stands across the line y = 50 between x = 160 and 170. From 110 the way to 130
    // ends before it, while the way to 190 runs into it.
    mLevel.AddPillar(Rectangle(160, 20, 170, 80));
    mLevel.Finish();
    Actor target{RZElementType::kCivilian, false};
    struct Case
    {
        KWGeoPoint2D mTo;
        uint32_t mulFlags;
        RZposture mulPosture;
        bool mbDirect;
        bool mbTarget;
        uint32_t mulB;
    };
    // Flag 0x1 forces the direct move even though the pillar blocks the way to 190. The pair 0x4
    // and 0x1000 removes the target from the result, both in the direct order and in the path
    // request. Posture 13 changes only the order's second parameter, to 8.
    const Case aCases[] = {
        {{130, 50}, 0, 1, true, true, 0},
        {{190, 50}, 0, 1, false, true, 0},
        {{190, 50}, 0x1, 1, true, true, 0},
        {{190, 50}, 0x1 | 0x4 | 0x1000, 1, true, false, 0},
        {{130, 50}, 0, 13, true, true, 8},
        {{190, 50}, 0x4 | 0x1000, 1, false, false, 0},
    };
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(c.mTo.x + c.mulFlags + c.mulPosture);
        // The size check below expects exactly one request, so nothing may remain from an earlier
        // row.
        mPathFinder.mvecQueued.clear();
        mActor.PlaceAt(KWGeoPoint2D(110, 50), 0, mpRight);
        mActor.GetSprite()->SetPosture(c.mulPosture);
        Movement* p = Move(32, &mActor, c.mTo, c.mulFlags, &target, 3.5f);
        p->mulPlannedPosture = c.mulPosture;
        // The counter keeps growing over the rows, so the direct case is checked against its value
        // just before the translation: a direct move is post-processed once, within Translate
        // itself.
        const uint32_t ulProcessed = mActor.mulPostProcessed;
        mActor.Translate(p, 0);
        // Both outcomes leave one order. It is either the move itself or animation 601, which
        // gives the actor something to play while the path is being sought.
        ASSERT_EQ(p->morders.Size(), 1);
        const RZOrder& order = *p->GetCurrentOrder();
        if (c.mbDirect)
        {
            // The translation rewrites the command in place: 32 becomes 35 when the move can start
            // and 36 when a path has to be found first.
            EXPECT_EQ(p->mulCommand, 35u);
            EXPECT_EQ(order.mulAnimation, 23u);
            EXPECT_FLOAT_EQ(order.mPoint.x, c.mTo.x);
            // The distance travels as the raw bits of the float in an integer field, so 3.5 is
            // stored as 0x40600000 and not as 3. Code that reads the parameter must cast the bits
            // back.
            EXPECT_EQ(order.mulParameterA, std::bit_cast<uint32_t>(3.5f));
            EXPECT_EQ(order.mulParameterB, c.mulB);
            EXPECT_EQ(order.mpElement, c.mbTarget ? &target : nullptr);
            EXPECT_EQ(mActor.mulPostProcessed, ulProcessed + 1);
            EXPECT_TRUE(mPathFinder.mvecQueued.empty());
            continue;
        }
        EXPECT_EQ(p->mulCommand, 36u);
        EXPECT_EQ(order.mulAnimation, 601u);
        ASSERT_EQ(mPathFinder.mvecQueued.size(), 1u);
        const RZpathRequest& request = *mPathFinder.mvecQueued[0];
        EXPECT_EQ(request.mpActor, &mActor);
        // The request points back at the element it was made for, which is why the element has to
        // withdraw it when it stops; otherwise the queue would keep a request for a move that has
        // ended.
        EXPECT_EQ(request.mpSequenceElement, p);
        EXPECT_EQ(request.muwSector, mpRight->mulId);
        EXPECT_FLOAT_EQ(request.mStart.x, 110.0f);
        EXPECT_FLOAT_EQ(request.mGoal.x, 190.0f);
        EXPECT_EQ(request.mulParameter, std::bit_cast<uint32_t>(3.5f));
        EXPECT_EQ(request.mulAnimation, 23u);
        EXPECT_EQ(request.mpTarget, c.mbTarget ? &target : nullptr);
        EXPECT_EQ(request.mubPriority, 1u);
        EXPECT_EQ(request.muwHalfDiagonal, mActor.GetSprite()->GetPathFinderIndex(1));
        // A stop withdraws the request (the movement element's rule).
        p->SetState(kStopped, 1);
        EXPECT_TRUE(mPathFinder.mvecQueued.empty());
    }
}

TEST_F(ActorTranslate, MovesThatEndAtOnce)
{
    mLevel.Finish();
    mActor.PlaceAt(KWGeoPoint2D(50, 50), 0, mpLeft);
    Movement* pSelf = Move(32, &mActor, KWGeoPoint2D(60, 50), 0, &mActor);
    // Instruct answers true although the element is already finished on return. True means that
    // the element was accepted, not that it is still running. Here the target is the actor itself,
    // so there is nowhere to go.
    EXPECT_TRUE(mActor.Instruct(pSelf));
    EXPECT_EQ(pSelf->mulState, kDone);

    mActor.mbDead = true;
    Movement* pDead = Move(32, &mActor, KWGeoPoint2D(60, 50));
    ::testing::internal::CaptureStderr();
    // A dead actor's move also counts as done, not as refused, so the sequence it belongs to is
    // not told of a failure. The complaint goes to the error stream, which is captured around this
    // one call.
    EXPECT_TRUE(mActor.Instruct(pDead));
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("VERBOTEN: Dead man walking !"), std::string::npos);
    EXPECT_EQ(pDead->mulState, kDone);
}

TEST_F(ActorTranslate, InABuildingTheActorIsPlacedUnlessItEndsASeek)
{
    // The flag is added to the sector's type before the grid is finished and leaves the type's
    // other bits in place.
    mpFar->mType |= RZSectorType::kBuilding;
    mLevel.Finish();
    mActor.PlaceAt(KWGeoPoint2D(50, 200), 0, mpFar);
    // Inside a building no walk is played: the sprite stands at 120 as soon as Instruct returns,
    // and the element is done without waiting for a tick.
    Movement* pWalk = Move(32, &mActor, KWGeoPoint2D(120, 220));
    EXPECT_TRUE(mActor.Instruct(pWalk));
    EXPECT_EQ(pWalk->mulState, kDone);
    EXPECT_FLOAT_EQ(mActor.GetSprite()->GetPositionMap().x, 120.0f);

    Actor target{RZElementType::kCivilian, false};
    // With the approach flag and another actor as target, the move is not turned into a placement.
    // It gets a single order, 605, and stays unfinished until the test stops it.
    Movement* pSeek = Move(32, &mActor, KWGeoPoint2D(60, 220), RZMovementFlag::kApproachGates, &target);
    EXPECT_TRUE(mActor.Instruct(pSeek));
    EXPECT_EQ(Codes(pSeek), std::vector<RZanimation>{605});
    pSeek->SetState(kStopped, 1);

    // This time the actor holds post-seek steps and the move has no target. The move then ends the
    // seek: it is done at once, the actor gives up its pointer to the steps, and the manager's
    // list grows by that one sequence.
    mActor.SetPostSeekSequence(element_test::MakeSequence(&mActor, {1}, 24));
    Movement* pLast = Move(32, &mActor, KWGeoPoint2D(60, 220), RZMovementFlag::kApproachGates);
    const int32_t slSequences = mManager.mlistSequences.Size();
    EXPECT_TRUE(mActor.Instruct(pLast));
    EXPECT_EQ(pLast->mulState, kDone);
    EXPECT_EQ(mActor.mpPostSeekSequence, nullptr);
    EXPECT_EQ(mManager.mlistSequences.Size(), slSequences + 1) << "the post-seek steps were launched";
}

TEST_F(ActorTranslate, OnALedgeTheMoveFollowsTheLedge)
{
    KWGeoPolyLine2DArray ledge;
    for (float f : {20.0f, 60.0f, 100.0f})
        ledge.AddLast(KWGeoPoint2D(f, 200));
    mpFar->mbCornice = true;
    mLevel.Finish();
    Actor target{RZElementType::kCivilian, false};
    struct Case
    {
        float fFrom;
        float fTo;
        RZanimation mulAnimation;
        int32_t slStep;
    };
    // The same three vertices are walked in both directions. Going right uses animation 454 with
    // step 4, going left 453 with step -4.
    for (const Case& c : {Case{20, 100, 454, 4}, Case{100, 20, 453, -4}})
    {
        // The room keeps the address of a variable local to this test, while the room itself
        // belongs to the fixture. The list must be empty again before the test body ends, or the
        // room would be left with a dangling pointer.
        mpFar->mvectorCornicePaths = {&ledge};
        mActor.PlaceAt(KWGeoPoint2D(c.fFrom, 200), 0, mpFar);
        Movement* p = Move(32, &mActor, KWGeoPoint2D(c.fTo, 200), 0, &target, 2.0f);
        mActor.Translate(p, 0);
        ASSERT_EQ(p->morders.Size(), 3);
        EXPECT_EQ(p->mulCommand, 35u);
        for (int32_t sl = 0; sl < 3; ++sl)
        {
            const RZOrder& order = *p->morders.Get(sl);
            EXPECT_EQ(order.mulAnimation, c.mulAnimation);
            // The signed step is kept in an unsigned field, so -4 appears as 0xFFFFFFFC. The first
            // order has no step, and the target and its distance belong to the last order alone,
            // where the approach ends.
            EXPECT_EQ(order.mulParameterB, sl == 0 ? 0u : static_cast<uint32_t>(c.slStep));
            EXPECT_EQ(order.mpElement, sl == 2 ? &target : nullptr);
            EXPECT_EQ(order.mulParameterA, sl == 2 ? std::bit_cast<uint32_t>(2.0f) : 0u);
        }
        EXPECT_FLOAT_EQ(p->morders.Get(1)->mPoint.x, 60.0f);
        p->SetState(kStopped, 1);
    }
    // A ledge without a path gives no order: the element simply ends.
    mpFar->mvectorCornicePaths.clear();
    Movement* pNone = Move(32, &mActor, KWGeoPoint2D(60, 200));
    // An element that comes out of its translation without orders has nothing to wait for.
    // Instruct closes it as done, so that the actor is not held up by it.
    EXPECT_TRUE(mActor.Instruct(pNone));
    EXPECT_EQ(pNone->mulState, kDone);
    mpFar->mvectorCornicePaths.clear();
}

// ---- Doors -----------------------------------------------------------------------------

TEST_F(ActorTranslate, DoorsPassByTheirKind)
{
    mLevel.Finish();
    auto* pLift = new RZSectorLift;
    pLift->mulLiftKind = 1;
    // The lift is not handed to the grid, so the test owns it and it dies with the test body. The
    // door lives longer and must not point at it after the loop.
    std::unique_ptr<RZSectorLift> lift(pLift);
    PC pc;
    pc.mulGait = 23;
    struct Case
    {
        uint32_t mulType;
        bool mbFromRight;
        bool mbPC;
        bool mbLedgeLeft;
        bool mbLift;
        std::vector<RZanimation> mvecOrders;
        const char* mpszWhat;
    };
    // A normal passing has four orders: the way to the door, 603, the way beyond it, and 603
    // again. A ledge on the left side replaces the two ways by 451 and 460 when leaving it, and by
    // 450 and 459 when stepping onto it. A player character at a building's door gets 604 in front
    // of the first 603. Kinds that cannot be served leave the element without orders.
    const Case aCases[] = {
        {0, false, false, false, false, {23, 603, 23, 603}, "a plain door"},
        {10, true, false, false, false, {23, 603, 23, 603}, "a plain door from its second side"},
        {7, false, false, true, false, {451, 603, 460, 603}, "off a ledge"},
        {3, true, false, true, false, {450, 603, 459, 603}, "onto a ledge"},
        {1, false, false, false, false, {23, 603, 23, 603}, "a building's door"},
        {9, false, true, false, false, {23, 604, 603, 23, 603}, "a building's door for a player character"},
        {4, false, false, false, true, {23, 603, 23, 603}, "stairs"},
        {5, false, false, false, false, {}, "stairs not marked"},
        {11, false, false, false, false, {}, "no such kind"},
    };
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(c.mpszWhat);
        // A fresh civilian for each row keeps the gate and direction noted in the sprite by one
        // passing from being mistaken for the result of the next. The player character may be
        // shared, since just one row uses it.
        Actor civilian{RZElementType::kCivilian, false};
        RZElementActor& actor = c.mbPC ? static_cast<RZElementActor&>(pc) : civilian;
        mpDoor->mulDoorType = c.mulType;
        mpLeft->mbCornice = c.mbLedgeLeft;
        mpDoor->mLocationFirst.mpSector = c.mbLift ? static_cast<RZSector*>(pLift) : mpLeft;
        // The sector the actor stands in tells the translation from which side it comes. It is set
        // explicitly together with the point, because the lift is not in the grid and could not be
        // found there by position.
        RZSector* pFrom = c.mbFromRight ? static_cast<RZSector*>(mpRight) : mpDoor->mLocationFirst.mpSector;
        actor.GetSprite()->SetLocation(RZLocation(c.mbFromRight ? KWGeoPoint2D(150, 50) : KWGeoPoint2D(50, 50), 0, pFrom));
        Movement* p = Passing(&actor);
        actor.Translate(p, 0);
        EXPECT_EQ(Codes(p), c.mvecOrders);
        // The first way leads to the door's own point at 100 and the second to the location on the
        // far side: 110 coming from the left, 90 coming from the right. Ledge rows and the
        // five-order row do not enter this check.
        if (c.mvecOrders.size() == 4 && c.mvecOrders[0] == 23)
        {
            EXPECT_FLOAT_EQ(p->morders.Get(0)->mPoint.x, 100.0f);
            EXPECT_FLOAT_EQ(p->morders.Get(2)->mPoint.x, c.mbFromRight ? 90.0f : 110.0f);
        }
        if (c.mbPC)
        {
            // The product is written out because the comparison is bit for bit: a literal 0.3f
            // could differ from it in the last bit.
            EXPECT_EQ(p->morders.Get(1)->mulParameterA, std::bit_cast<uint32_t>(0.03f * 10.0f));
        }
        if (!c.mvecOrders.empty())
        {
            // Besides the orders, the translation notes in the sprite which gate is being passed
            // and in which direction: 0 from the first side to the second, 1 the other way.
            EXPECT_EQ(actor.GetSprite()->mpGate, mpDoor);
            EXPECT_EQ(actor.GetSprite()->mbSavedFlag1, c.mbFromRight ? 1 : 0);
        }
        p->SetState(kStopped, 1);
    }
    mpLeft->mbCornice = false;
    // Undoes the lift row's change before the lift is destroyed and gives the refusal check below
    // a plain door again.
    mpDoor->mLocationFirst.mpSector = mpLeft;

    // A door that refuses the actor refuses the element.
    mpDoor->mbOpen = false;
    mpDoor->mulDoorType = 0;
    mActor.PlaceAt(KWGeoPoint2D(50, 50), 0, mpLeft);
    Movement* pRefused = Passing(&mActor);
    mActor.Instruct(pRefused);
    // Refused is a state of its own, apart from stopped and done, and the actor must not keep the
    // element as its current one.
    EXPECT_EQ(pRefused->mulState, kRefused);
    EXPECT_EQ(mActor.mpCurrentElement, nullptr);
}

TEST_F(ActorTranslate, PassingADoorMovesTheActorIntoTheOtherArea)
{
    mLevel.Finish();
    mActor.PlaceAt(KWGeoPoint2D(95, 50), 0, mpLeft);
    // The gate is set by hand, as a translated door passing would have left it, so that the check
    // below can show that PassDoor clears it.
    mActor.GetSprite()->mpGate = mpDoor;
    // The second argument is the direction: false goes from the door's first location to its
    // second, true goes back. Both rooms are told of the change, the old one through Leave and the
    // new one through Enter.
    EXPECT_TRUE(mActor.PassDoor(mpDoor, false));
    EXPECT_EQ(mActor.GetSprite()->GetSector(), mpRight);
    EXPECT_EQ(mpLeft->mvecLeft.size(), 1u);
    EXPECT_EQ(mpRight->mvecEntered.size(), 1u);
    EXPECT_EQ(mActor.GetSprite()->mpGate, nullptr);
    EXPECT_FALSE(mActor.mbPositionMapDelayed);

    // Onto a ledge the actor is set on the outer point at its next tick.
    mpLeft->mbCornice = true;
    EXPECT_TRUE(mActor.PassDoor(mpDoor, true));
    EXPECT_EQ(mActor.GetSprite()->GetSector(), mpLeft);
    EXPECT_TRUE(mActor.mbPositionMapDelayed);
    // The sector has changed already, but the position is merely stored for later. The stored
    // point is the door's first location, at x = 90.
    EXPECT_FLOAT_EQ(mActor.mDelayedPositionMap.x, 90.0f);
    mpLeft->mbCornice = false;

    // A selected player character leaving a building by a far door.
    PC pc;
    mWorld.mvecSelected.push_back(&pc);
    mpLeft->mType |= RZSectorType::kBuilding;
    // Three things come together here: the character is in the list of selected ones, the room it
    // leaves is a building, and the door is of kind 8. The view is then centred on the door's
    // point at 100, not on the far location at 110.
    mpDoor->mulDoorType = 8;
    pc.PlaceAt(KWGeoPoint2D(95, 50), 0, mpLeft);
    pc.PassDoor(mpDoor, false);
    ASSERT_EQ(mWorld.mvecCentred.size(), 1u);
    EXPECT_FLOAT_EQ(mWorld.mvecCentred[0].x, 100.0f);
}

// ---- Seeking ------------------------------------------------------------------------------

TEST_F(ActorTranslate, ASeekPlansAWayAndHandsOverToIt)
{
    mLevel.Finish();
    mActor.PlaceAt(KWGeoPoint2D(20, 50), 0, mpLeft);
    Actor target{RZElementType::kCivilian, false};
    target.PlaceAt(KWGeoPoint2D(80, 50), 0, mpLeft);

    auto* pPostSeek = element_test::MakeSequence(&mActor, {1}, 24);
    // The goal of 0, 0 is not used, since a seek takes its goal from where the target stands. The
    // approach distance of 1 is given low on purpose; it comes out as 4.
    Movement* p = Move(33, &mActor, KWGeoPoint2D(0, 0), 0, &target, 1.0f);
    p->mpPostSeekSequence = pPostSeek;
    const int32_t slSequences = mManager.mlistSequences.Size();
    EXPECT_TRUE(mActor.Instruct(p));
    EXPECT_EQ(mActor.mpPostSeekSequence, pPostSeek) << "the post-seek steps have one owner";
    // The steps move from the element to the actor and the element's pointer is cleared. If both
    // kept it, stopping the element could affect steps that the actor still means to launch.
    EXPECT_EQ(p->mpPostSeekSequence, nullptr);
    EXPECT_FLOAT_EQ(p->mfApproachDistance, 4.0f);
    EXPECT_EQ(mActor.mulWaitTicks, 25u);
    // The seek element does not walk by itself. It launches a new sequence with the way and then
    // stops, while Instruct still reports that it was accepted.
    EXPECT_EQ(p->mulState, kStopped);
    EXPECT_FLOAT_EQ(mActor.mSeekLocation.x, 80.0f);
    ASSERT_EQ(mManager.mlistSequences.Size(), slSequences + 1);
    RZSequence* pWay = mManager.mlistSequences.GetLast();
    ASSERT_GT(pWay->mlistElements.Size(), 0);
    auto* pMove = dynamic_cast<Movement*>(pWay->mlistElements.GetLast());
    ASSERT_NE(pMove, nullptr);
    // The seek was given no flags, so the planner itself adds the approach flag to the last move,
    // which is the one that leads to the target.
    EXPECT_NE(pMove->mulFlags & RZMovementFlag::kApproachGates, 0u);
    EXPECT_EQ(pMove->mpTargetElement, &target);
    EXPECT_EQ(pMove->mulMoveAnimation, 19u);

    // The way's move reaches the actor and becomes its current element.
    mManager.Hourglass();
    EXPECT_EQ(mActor.mpCurrentElement, pMove);
}

TEST_F(ActorTranslate, ASeekOfItselfStartsWhatFollows)
{
    mLevel.Finish();
    mActor.PlaceAt(KWGeoPoint2D(20, 50), 0, mpLeft);
    Movement* p = Move(33, &mActor, KWGeoPoint2D(0, 0), 0, &mActor);
    p->mpPostSeekSequence = element_test::MakeSequence(&mActor, {1}, 24);
    const int32_t slSequences = mManager.mlistSequences.Size();
    EXPECT_TRUE(mActor.Instruct(p));
    EXPECT_EQ(p->mulState, kDone);
    EXPECT_EQ(p->mpPostSeekSequence, nullptr);
    // The one sequence added is the follow-up itself. No way is planned, because the seeker is
    // already where its target is.
    EXPECT_EQ(mManager.mlistSequences.Size(), slSequences + 1);
}

TEST_F(ActorTranslate, NoReplanningWhileTheTargetPassesADoorOrInsideABuilding)
{
    mLevel.Finish();
    Actor target{RZElementType::kCivilian, false};
    target.PlaceAt(KWGeoPoint2D(80, 50), 0, mpLeft);
    mActor.PlaceAt(KWGeoPoint2D(20, 50), 0, mpLeft);
    RZSequenceElementMovement* pDoorPass = Passing(&target);
    RZElementActor::AppendOrder(pDoorPass, 603);
    // The target is put in the middle of a door passing by hand: an element with a gate and an
    // order 603, set as current without going through Instruct.
    target.mpCurrentElement = pDoorPass;
    Movement* p = Move(34, &mActor, KWGeoPoint2D(0, 0), RZMovementFlag::kApproachGates, &target);
    const int32_t slSequences = mManager.mlistSequences.Size();
    // While the target is between two areas its place is about to change, so the refresh leaves
    // everything as it is. The element stays new and no sequence is added, which lets the same
    // element be used again below.
    mActor.RefreshSeek(p);
    EXPECT_EQ(mManager.mlistSequences.Size(), slSequences);
    EXPECT_EQ(p->mulState, kNew);
    target.mpCurrentElement = nullptr;

    // No room for the seeker at the target: the seek is refused.
    target.PlaceAt(KWGeoPoint2D(500, 500), 0, mpRight);
    // The point 500, 500 lies outside all three rooms, although the target's sector is given as
    // the right one. Unlike the door case, which waits, this ends the seek.
    mActor.RefreshSeek(p);
    EXPECT_EQ(p->mulState, kRefused);
}

// ---- Paths to a line and line crossings ----------------------------------------------------

TEST_F(ActorTranslate, APathToALineEndsOnItsNearestPointAndDropsTheDetours)
{
    mLevel.AddPillar(Rectangle(40, 70, 60, 90));
    mLevel.Finish();
    RZLine line;
    line.Create(KWGeoPoint2D(90, 10), KWGeoPoint2D(90, 90), mpLeft);
    struct Case
    {
        std::vector<KWGeoPoint2D> mvecPoints;
        uint32_t mulTransitions;
        std::vector<float> mvecX;
        std::vector<float> mvecY;
    };
    // The last point is replaced by the foot on the line x = 90 as seen from the point before it,
    // so in the first row 50, 30 gives 90, 30. Points between the first and the last go if the
    // direct way is free. In the third row the way from 10, 80 to 90, 50 passes just 1.25 below
    // the pillar's corner at 40, 70, so 30, 50 has to stay. A single point is moved onto the line.
    const Case aCases[] = {
        {{{10, 20}, {30, 20}, {50, 30}, {70, 40}}, 0, {10, 90}, {20, 30}},
        {{{0, 0}, {10, 20}, {30, 20}, {70, 40}}, 1, {0, 10, 90}, {0, 20, 20}},
        {{{10, 80}, {30, 50}, {70, 50}, {80, 60}}, 0, {10, 30, 90}, {80, 50, 50}},
        {{{70, 50}}, 0, {90}, {50}},
    };
    for (const Case& c : aCases)
    {
        mActor.PlaceAt(KWGeoPoint2D(5, 50), 0, mpLeft);
        Movement* p = Own(new Movement(1, 35, &mActor, 23, &line, 0.0f, 0));
        for (const KWGeoPoint2D& point : c.mvecPoints)
            RZElementActor::AppendOrder(p, 23, point);
        // Orders counted as transitions are left alone, and so is the first path point after them.
        // With one transition, 0, 0 and 10, 20 both survive and the shortening starts behind them.
        p->mulTransitionOrders = c.mulTransitions;
        mActor.PostProcessPathToLine(p);
        std::vector<float> vecX, vecY;
        for (int32_t sl = 0; sl < p->morders.Size(); ++sl)
        {
            vecX.push_back(p->morders.Get(sl)->mPoint.x);
            vecY.push_back(p->morders.Get(sl)->mPoint.y);
        }
        EXPECT_EQ(vecX, c.mvecX);
        EXPECT_EQ(vecY, c.mvecY);
    }
}

TEST_F(ActorTranslate, LinesAreCrossedInTheOrderTheStepMeetsThem)
{
    RZSightObstacle areaA, areaB, areaC;
    // The upwards variant swaps the two ends, giving the same line drawn the other way round. The
    // base pointer it returns is cast back by callers that need the elevation's two areas.
    auto AddLine = [this](RZLine* pLine, float fX, bool bUpwards = false) {
        pLine->Create(KWGeoPoint2D(fX, bUpwards ? 100 : 0), KWGeoPoint2D(fX, bUpwards ? 0 : 100), nullptr);
        mLevel.mGrid.AddLine(pLine, 0, true);
        return pLine;
    };
    AddLine(new CrossLine(30), 30);
    AddLine(new CrossLine(60), 60);
    auto* pNear = static_cast<CrossElevation*>(AddLine(new CrossElevation(130), 130));
    auto* pFar = static_cast<CrossElevation*>(AddLine(new CrossElevation(160), 160));
    // The two elevations form a chain of areas: the line at 160 joins A and B, and the line at 130
    // joins B and C. This runs against their order along the x axis, so sorting by distance alone
    // would give a different result.
    pNear->mpObstacleFirst = &areaB;
    pNear->mpObstacleSecond = &areaC;
    pFar->mpObstacleFirst = &areaA;
    pFar->mpObstacleSecond = &areaB;
    AddLine(new CrossLine(145), 145);
    // A repeated elevation line is a fault of the level.
    auto* pTwin = static_cast<CrossElevation*>(AddLine(new CrossElevation(160), 160, true));
    // The twin has the same name and areas as the line at 160 but reversed ends. If it were
    // crossed as well, 160 would appear twice in the list.
    pTwin->mpObstacleFirst = &areaA;
    pTwin->mpObstacleSecond = &areaB;
    mLevel.Finish();

    struct Case
    {
        KWGeoPoint2D mFrom;
        KWGeoPoint2D mTo;
        RZposture mulPosture;
        RZSightObstacle* mpArea;
        std::vector<int> mvecCrossed;
        const char* mpszWhat;
    };
    // The last two rows step from 120 to 170 over 130, 145 and 160. Starting in area A, the line
    // at 160 comes first because it borders A, and it leads to B and so to 130. Starting in B, 130
    // comes first. The plain line at 145 follows the elevations in both rows, although it lies
    // between them.
    const Case aCases[] = {
        {{10, 50}, {80, 50}, 1, nullptr, {30, 60}, "nearest first"},
        {{80, 50}, {10, 50}, 1, nullptr, {60, 30}, "nearest first the other way"},
        {{30, 50}, {80, 50}, 1, nullptr, {60}, "a step from a line does not cross it"},
        {{10, 50}, {40, 50}, 1, nullptr, {30}, "one line"},
        {{10, 50}, {80, 50}, 4, nullptr, {}, "in flight"},
        {{10, 50}, {10, 50}, 1, nullptr, {}, "not moved"},
        {{120, 50}, {170, 50}, 1, &areaA, {160, 130, 145}, "elevations chained from the area, then the others"},
        {{120, 50}, {170, 50}, 1, &areaB, {130, 160, 145}, "the chain from the middle area"},
    };
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(c.mpszWhat);
        gvecCrossed.clear();
        mActor.GetSprite()->SetPosture(c.mulPosture);
        mActor.GetSprite()->SetObstacle(c.mpArea);
        mActor.PlaceAt(c.mTo);
        // A crossing is judged between the point of the step's start, kept in this field, and the
        // present position. The field is set by hand after the placement to make up a step of the
        // wanted length.
        mActor.GetSprite()->mptFlightMap = c.mFrom;
        ::testing::internal::CaptureStderr();
        mActor.CheckForLineCrossing();
        const std::string strReport = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(gvecCrossed, c.mvecCrossed);
        // The report is expected from steps that pass over x = 160, where the repeated line lies.
        // The other rows are not checked for a silent error stream.
        if (c.mFrom.x < 160 && c.mTo.x > 160)
        {
            EXPECT_NE(strReport.find("Double bond : (160.000000,"), std::string::npos);
        }
    }
}
}  // namespace
