/*
 * Google Test checks for RZSequenceElementMovement, the sequence step that moves an actor: how it
 * is built and copied, how state changes and stops treat a pending path request, and how its
 * orders are re-planned. The fixture supplies a fake path finder, a test world and an actor that
 * logs calls. Tests drive a move through its methods, then compare its fields with expected values
 * and look at what the fakes recorded. The stopping and re-planning tests start from RunningMove,
 * whose two-step sequence also shows what reaches the step after the move. Records pile up in the
 * fakes, so tests that reuse them clear them between cases.
 */
#include "MovementTestSupport.h"

#include <memory>

#include <gtest/gtest.h>

#include "RZLine.h"

using element_test::At;
using element_test::Call;
using element_test::FakeElement;
using element_test::FakePathFinder;
using element_test::MakeSequence;
using element_test::MoveActor;
using element_test::MoveOrder;
using element_test::MoveWorld;

namespace
{
using namespace RZSequenceState;
using Movement = RZSequenceElementMovement;

// Google Test builds a new fixture for each test, so the records and the actor start fresh. Within
// one test they are shared by all rows of a case table.
class Movements : public ::testing::Test
{
protected:
    // A test puts a move on a ledge by giving it mCornice as its sector; mArea keeps its default
    // and serves as ordinary ground.
    Movements() { mCornice.mbCornice = true; }

    // A running move of the actor to (100, 0) with these orders, first of a
    // sequence whose second step is one plain element.
    Movement* RunningMove(std::vector<RZOrder*> vecOrders, RZSector* pSector = nullptr)
    {
        // Replaces the sequence of any earlier call, so a pointer returned before must not be used
        // after calling this again.
        mpSequence.reset(new RZSequence);
        auto* pMove = new Movement(1, 35, &mActor, 23, RZLocation(KWGeoPoint2D(100.0f, 0.0f), 0, pSector), nullptr,
                                   0.0f, RZMovementFlag::kApproachGates);
        // The append order matters: the move has to come first so that At(mpSequence.get(), 1)
        // finds the plain step behind it.
        pMove->AppendToSequence(mpSequence.get());
        (new RZSequenceElement(2, 1, &mActor))->AppendToSequence(mpSequence.get());
        // The stop tests measure their priorities against this 8, and a test that needs another
        // class overwrites it after the call.
        pMove->mulPriority = 8;
        pMove->SetState(kRunning, 0);
        // Orders go in after the move is running and keep the order of the vector, so morders[0]
        // is the one the caller listed first.
        for (RZOrder* pOrder : vecOrders)
            pMove->InsertOrderAsLast(pOrder);
        return pMove;
    }

    MoveWorld mWorld;
    FakePathFinder mPathFinder;
    RZSequenceManager mManager;
    std::vector<Call> mvecLog;
    // Must stay below mvecLog, because the actor is given that vector's address and members are
    // built in order of declaration.
    MoveActor mActor{&mvecLog};
    RZSectorMotionArea mArea;
    RZSectorMotionArea mCornice;
    // Declared last so that it is destroyed first, while the actor, areas and fakes its elements
    // point to still exist.
    std::unique_ptr<RZSequence> mpSequence;
};

// ---- Construction and copies ----------------------------------------------------------

TEST_F(Movements, EachConstructorFillsItsFieldsAndThePointOneTakesTheOwnersLayerAndSector)
{
    FakeElement target;
    RZLine line;
    // The line constructor is expected to aim at the middle of the line: (10, 20) to (30, 60)
    // gives (20, 40), with layer 2 and mArea taken from the line itself.
    line.Create(KWGeoPoint2D(10.0f, 20.0f), KWGeoPoint2D(30.0f, 60.0f), &mArea);
    line.muwLayer = 2;
    // The actor's layer 3 and mCornice differ from layer 4 and mArea in the location below, so a
    // result shows which of the two a constructor read.
    mActor.PlaceAt(KWGeoPoint2D(5.0f, 5.0f), 3, &mCornice);
    const RZLocation there(KWGeoPoint2D(7.0f, 8.0f), 4, &mArea);

    // The first member owns the move under test; the rest are the values its fields should hold.
    struct Case
    {
        std::unique_ptr<Movement> mpMove;
        KWGeoPoint2D mPoint;
        uint16_t muwLayer;
        RZSector* mpSector;
        RZanimation mulAnimation;
        RZElement* mpTarget;
        RZLine* mpLine;
        float mfDistance;
        uint32_t mulFlags;
        int32_t mslDirection;
    };
    // Where a constructor is given no place, the destination stays at (0, 0), layer 0, without a
    // sector, even if a target element is passed. The direction is -1 unless given, as with 9 in
    // the sixth row. The line constructor also adds a flag of its own: 0x4 goes in and 0x24 comes
    // out.
    Case aCases[] = {
        {std::make_unique<Movement>(1, 32, &mActor), {0, 0}, 0, nullptr, 0, nullptr, nullptr, 0.0f, 0, -1},
        {std::make_unique<Movement>(1, 32, &mActor, 23, KWGeoPoint2D(1.0f, 2.0f), &target, 3.5f, 0x44),
         {1, 2}, 3, &mCornice, 23, &target, nullptr, 3.5f, 0x44, -1},
        {std::make_unique<Movement>(1, 32, &mActor, 19, there, &target, 2.0f, 0x4),
         {7, 8}, 4, &mArea, 19, &target, nullptr, 2.0f, 0x4, -1},
        {std::make_unique<Movement>(1, 32, &mActor, 19, &line, 1.5f, 0x4),
         {20, 40}, 2, &mArea, 19, nullptr, &line, 1.5f, 0x24, -1},
        {std::make_unique<Movement>(1, 33, &mActor, 23, &target, 4.0f, 0x100),
         {0, 0}, 0, nullptr, 23, &target, nullptr, 4.0f, 0x100, -1},
        {std::make_unique<Movement>(1, 38, &mActor, there, 9, 0x10), {7, 8}, 4, &mArea, 0, nullptr, nullptr, 0.0f,
         0x10, 9},
        {std::make_unique<Movement>(1, 42, &mActor, 21, 0x8000), {0, 0}, 0, nullptr, 21, nullptr, nullptr, 0.0f,
         0x8000, -1},
        {std::make_unique<Movement>(1, 32, &mActor, there, &target, 6.0f, 0x2), {7, 8}, 4, &mArea, 0, &target,
         nullptr, 6.0f, 0x2, -1},
    };
    for (size_t ul = 0; ul < std::size(aCases); ++ul)
    {
        SCOPED_TRACE(ul);
        const Case& c = aCases[ul];
        Movement& m = *c.mpMove;
        EXPECT_EQ(m.mulKind, 4u);
        EXPECT_EQ(m.mpOwner, &mActor);
        EXPECT_EQ(m.mDestination.x, c.mPoint.x);
        EXPECT_EQ(m.mDestination.y, c.mPoint.y);
        EXPECT_EQ(m.mDestination.muwLayer, c.muwLayer);
        EXPECT_EQ(m.mDestination.mpSector, c.mpSector);
        EXPECT_EQ(m.mulMoveAnimation, c.mulAnimation);
        EXPECT_EQ(m.mpTargetElement, c.mpTarget);
        EXPECT_EQ(m.mpLine, c.mpLine);
        EXPECT_EQ(m.mpGate, nullptr);
        EXPECT_EQ(m.mfApproachDistance, c.mfDistance);
        EXPECT_EQ(m.mulFlags, c.mulFlags);
        EXPECT_EQ(m.mslDirection, c.mslDirection);
        EXPECT_EQ(m.mfSpeedFactor, 1.0f);
        EXPECT_EQ(m.GetSpeed(), 1.0f);
        EXPECT_TRUE(m.mpReservedLink == nullptr && m.mpPostSeekSequence == nullptr);
    }
    // A braced list is evaluated from left to right, so the second row's move is built right after
    // the first and takes the next id.
    EXPECT_EQ(aCases[1].mpMove->mulID, aCases[0].mpMove->mulID + 1);

    RZDoor door;
    ::testing::internal::CaptureStderr();
    // The warning is written during construction, so the capture has to start before this line.
    // The gate is still stored, as the check after it shows.
    Movement gate(1, 28, &mActor, 23, &door, 1.0f, 0);
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("WARNING : Feature is not implemented anymore !!!"),
              std::string::npos);
    EXPECT_EQ(gate.mpGate, &door);

    const uint32_t ulNext = RZSequenceElement::mulNextID;
    // The default constructor draws no id from the shared counter, yet it sets the same kind as
    // the others.
    Movement loading;
    EXPECT_EQ(RZSequenceElement::mulNextID, ulNext);
    EXPECT_EQ(loading.mulKind, 4u);
}

TEST_F(Movements, ACopyTakesTheFieldsAndThePostSeekSequenceButNotTheSpeedFactor)
{
    FakeElement target;
    RZLine line;
    RZDoor door;
    // Every value set on the source from here on differs from a new move's default, so a field the
    // copy failed to take would show up.
    Movement seek(2, 33, &mActor, 23, RZLocation(KWGeoPoint2D(4.0f, 5.0f), 1, &mArea), &target, 2.5f, 0x104);
    seek.mpPostSeekSequence = MakeSequence(&mActor, {1, 2});
    seek.mpGate = &door;
    seek.mpLine = &line;
    seek.mslDirection = 7;
    seek.mfSpeedFactor = 0.8f;
    seek.mulPriority = 8;
    seek.InsertOrderAsLast(MoveOrder(23, 4.0f, 5.0f));
    // Kept aside because copying moves the sequence out of the source and leaves null there; the
    // two moves never share it.
    RZSequence* pPostSeek = seek.mpPostSeekSequence;

    // Read before the copy, which is expected to draw a new id instead of repeating the source's.
    const uint32_t ulNextID = RZSequenceElement::mulNextID;
    std::unique_ptr<RZSequenceElement> pCopied(seek.CreateCopy());
    // CreateCopy hands back a base pointer, so the cast proves that a real movement was made; the
    // assert stops the test before a null pointer is used.
    auto* pCopy = dynamic_cast<Movement*>(pCopied.get());
    ASSERT_NE(pCopy, nullptr);
    EXPECT_EQ(pCopy->mulID, ulNextID);
    EXPECT_EQ(pCopy->mulStep, 2u);
    EXPECT_EQ(pCopy->mulCommand, 33u);
    EXPECT_EQ(pCopy->mulPriority, 8u);
    EXPECT_EQ(pCopy->mpPostSeekSequence, pPostSeek);
    EXPECT_EQ(seek.mpPostSeekSequence, nullptr);
    EXPECT_EQ(pCopy->mDestination.x, 4.0f);
    EXPECT_EQ(pCopy->mDestination.muwLayer, 1);
    EXPECT_EQ(pCopy->mDestination.mpSector, &mArea);
    EXPECT_EQ(pCopy->mpGate, &door);
    EXPECT_EQ(pCopy->mpLine, &line);
    EXPECT_EQ(pCopy->mpTargetElement, &target);
    EXPECT_EQ(pCopy->mulFlags, 0x104u);
    EXPECT_EQ(pCopy->mfApproachDistance, 2.5f);
    EXPECT_EQ(pCopy->mslDirection, 7);
    EXPECT_EQ(pCopy->mulMoveAnimation, 23u);
    // The source has 0.8 here and one order in its list; the copy starts again at 1.0 with an
    // empty list.
    EXPECT_EQ(pCopy->mfSpeedFactor, 1.0f);
    EXPECT_EQ(pCopy->morders.GetSize(), 0u);
}

// ---- States and the path request ----------------------------------------------------------

TEST_F(Movements, StateChangesWithdrawAPendingRequestAndTellTheOwnerAboutThePostSeekSteps)
{
    struct Case
    {
        RZcommand mulCommand;
        RZsequenceState mulTo;
        RZcommand mulAfter;
        bool mbWithdrawn;
    };
    // Command 36 marks a move whose path request is pending. Leaving the running state turns it
    // into 32 and withdraws the request, whichever state follows. Command 35 becomes 32 on
    // postponing alone, with nothing to withdraw, and 33 is left as it is. The row that asks for
    // kRunning changes nothing, as the move is running already.
    const Case aCases[] = {
        {36, kPostponed, 32, true}, {35, kPostponed, 32, false}, {33, kPostponed, 33, false},
        {36, kRefused, 32, true},   {35, kRefused, 35, false},   {36, kStopped, 32, true},
        {36, kDone, 32, true},      {36, kRunning, 36, false},   {35, kDone, 35, false},
    };
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(testing::Message() << c.mulCommand << " -> " << c.mulTo);
        // The fakes add to these lists, and the row that keeps command 36 cancels once more in its
        // destructor after its checks, so each row needs an empty start.
        mPathFinder.mvecCancelled.clear();
        mWorld.mvecFailedDropped.clear();
        Movement move(1, c.mulCommand, &mActor, 23, KWGeoPoint2D(1.0f, 1.0f), nullptr, 0.0f, 0);
        // Written directly so that the SetState below is the one transition being tested.
        move.mulState = kRunning;
        move.SetState(c.mulTo, 0);
        EXPECT_EQ(move.mulState, c.mulTo);
        EXPECT_EQ(move.mulCommand, c.mulAfter);
        // Comparing whole lists also catches a request withdrawn twice, since a second entry would
        // make them differ.
        const std::vector<RZElementActor*> vecWithdrawn =
            c.mbWithdrawn ? std::vector<RZElementActor*>{&mActor} : std::vector<RZElementActor*>{};
        EXPECT_EQ(mPathFinder.mvecCancelled, vecWithdrawn);
        EXPECT_EQ(mWorld.mvecFailedDropped, vecWithdrawn);
    }

    // The state it has already: nothing at all.
    Movement same(1, 36, &mActor, 23, KWGeoPoint2D(1.0f, 1.0f), nullptr, 0.0f, 0);
    // From any other state, postponing would turn 36 into 32, as in the first row above. The
    // command staying at 36 shows that a repeated state is ignored.
    same.mulState = kPostponed;
    mPathFinder.mvecCancelled.clear();
    same.SetState(kPostponed, 0);
    EXPECT_EQ(same.mulCommand, 36u);
    EXPECT_TRUE(mPathFinder.mvecCancelled.empty());

    // Refused or stopped: a card for each post-seek element in list order,
    // then the element's own.
    for (RZsequenceState state : {kRefused, kStopped})
    {
        mvecLog.clear();
        Movement seek(1, 33, &mActor, 23, &mActor, 0.0f, 0);
        seek.mpPostSeekSequence = MakeSequence(&mActor, {1, 2});
        seek.SetState(state, 0);
        // Read after the state change, so this also relies on the post-seek sequence still being
        // attached to the move.
        const std::vector<Call> vecExpected = {{'C', At(seek.mpPostSeekSequence, 0)},
                                               {'C', At(seek.mpPostSeekSequence, 1)},
                                               {'C', &seek}};
        EXPECT_EQ(mvecLog, vecExpected);
    }
    mvecLog.clear();
    Movement postponed(1, 33, &mActor, 23, &mActor, 0.0f, 0);
    postponed.mpPostSeekSequence = MakeSequence(&mActor, {1});
    // Postponing is not final, so the owner gets no card for the move or for its post-seek step.
    postponed.SetState(kPostponed, 0);
    EXPECT_TRUE(mvecLog.empty());
}

TEST_F(Movements, APendingRequestLeavesThePathFinderWhenTheMoveStopsEndsOrIsDeleted)
{
    // Stopped while the path is searched: the request goes, the move stays
    // running as a plain move and the later steps are stopped.
    Movement* pMove = RunningMove({});
    // RunningMove gives command 35; 36 puts the move in the state of waiting for a path, to match
    // the request queued below.
    pMove->mulCommand = 36;
    auto* pRequest = new RZpathRequest;
    pRequest->mpActor = &mActor;
    pRequest->mpSequenceElement = pMove;
    // Get() reaches the fixture's fake, whose queue is checked after the stop.
    RZElementsPathFinder::Get().AddPathRequest(pRequest);
    // Priority 8 equals the move's class, which is enough for the stop to take effect.
    pMove->Stop(8);
    EXPECT_TRUE(mPathFinder.mvecQueued.empty());
    EXPECT_EQ(mWorld.mvecFailedDropped, std::vector<RZElementActor*>{&mActor});
    EXPECT_EQ(pMove->mulCommand, 32u);
    EXPECT_EQ(pMove->mulState, kRunning);
    EXPECT_EQ(At(mpSequence.get(), 1)->mulState, kStopped);

    // Deleted while waiting.
    mPathFinder.mvecCancelled.clear();
    // No request is queued for this move, so command 36 alone is what makes the destructor call
    // the path finder.
    auto* pWaiting = new Movement(1, 36, &mActor, 23, KWGeoPoint2D(1.0f, 1.0f), nullptr, 0.0f, 0);
    delete pWaiting;
    EXPECT_EQ(mPathFinder.mvecCancelled, std::vector<RZElementActor*>{&mActor});
    // Deleted as any other move: the path finder is not bothered.
    mPathFinder.mvecCancelled.clear();
    delete new Movement(1, 35, &mActor, 23, KWGeoPoint2D(1.0f, 1.0f), nullptr, 0.0f, 0);
    EXPECT_TRUE(mPathFinder.mvecCancelled.empty());

    // Without a path finder or a world nothing happens but the command.
    RZElementsPathFinder::mpPathFinder = nullptr;
    Movement alone(1, 36, &mActor, 23, KWGeoPoint2D(1.0f, 1.0f), nullptr, 0.0f, 0);
    alone.MaybeCancelPathRequest();
    EXPECT_EQ(alone.mulCommand, 32u);
    // The pointer is static and therefore shared, so it is put back before the test ends. The move
    // now has command 32, so its destructor cancels nothing.
    RZElementsPathFinder::mpPathFinder = &mPathFinder;
    EXPECT_TRUE(mPathFinder.mvecCancelled.empty());
}

// ---- Stopping ---------------------------------------------------------------------------------

TEST_F(Movements, AStopAtOrAboveTheClassShapesTheMoveAndTheBaseStopRunsInEveryCase)
{
    struct Case
    {
        const char* mpszName;
        // A larger number is a weaker stop: 8 against class 8 takes effect, while 9 against 8
        // leaves the move, its three orders and its flag alone.
        RZpriority mulPriority;  // the stop's
        RZpriority mulClass;     // the element's
        RZsequenceState mulState;
        bool mbCornice;
        RZsequenceState mulAfter;
        uint32_t mulOrdersAfter;
        RZanimation mulFirstAfter;
        RZsequenceState mulNextAfter;
        // RunningMove sets kApproachGates, so 0 here means the stop took effect and cleared it.
        uint32_t mulFlagsAfter;
    };
    const Case aCases[] = {
        // A running move ends with its stop row; what follows is stopped.
        {"running", 8, 8, kRunning, false, kRunning, 1, 18, kStopped, 0},
        // Undetermined counts as 11 here; the base then settles the class (8)
        // and passes the stop on to a later step of a class below it.
        {"undetermined", 11, kulPriorityUndetermined, kRunning, false, kRunning, 1, 18, kNew, 0},
        // On a ledge there is no stopping half-way: it is done at once, and
        // the base stop then marks it stopped.
        {"cornice", 8, 8, kRunning, true, kStopped, 0, 0, kStopped, 0},
        // Not running: the flag goes and the base stops it.
        {"new", 8, 8, kNew, false, kStopped, 0, 0, kStopped, 0},
        // Above the class: the move goes on and the stop passes on to the
        // later step, which is of a class below it too.
        {"above", 9, 8, kRunning, false, kRunning, 3, 23, kNew, RZMovementFlag::kApproachGates},
    };
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(c.mpszName);
        mActor.PlaceAt(KWGeoPoint2D(0.0f, 0.0f));
        Movement* pMove = RunningMove({MoveOrder(23, 30.0f, 40.0f), MoveOrder(23, 60.0f, 40.0f),
                                       MoveOrder(23, 100.0f, 0.0f)},
                                      c.mbCornice ? &mCornice : &mArea);
        // The helper returns a running move, so a case that starts otherwise ends it through
        // SetState and then writes the field, which skips the effects of another transition.
        if (c.mulState != kRunning)
        {
            pMove->SetState(kDone, 0);
            pMove->mulState = c.mulState;
        }
        pMove->mulPriority = c.mulClass;
        // Taken before the stop, which may give the remaining order a new id.
        const uint32_t ulFirstID = pMove->morders[0]->mulID;
        pMove->Stop(c.mulPriority);
        EXPECT_EQ(pMove->mulState, c.mulAfter);
        // An assert, because the checks below index the first order and must not run on an
        // unexpected list length.
        ASSERT_EQ(pMove->morders.GetSize(), c.mulOrdersAfter);
        if (c.mulOrdersAfter > 0)
        {
            EXPECT_EQ(pMove->morders[0]->mulAnimation, c.mulFirstAfter);
            // The id should change exactly when the animation becomes 18. In the "above" case the
            // order keeps 23, so both sides are false and the check still holds.
            EXPECT_EQ(pMove->morders[0]->mulID != ulFirstID, c.mulFirstAfter == 18);
            EXPECT_EQ(pMove->morders[0]->mPoint, KWGeoPoint2D(30.0f, 40.0f));
        }
        EXPECT_EQ(At(mpSequence.get(), 1)->mulState, c.mulNextAfter);
        EXPECT_EQ(pMove->mulFlags, c.mulFlagsAfter);
    }
}

TEST_F(Movements, AGracefulStopKeepsTheFirstOrderAndBringsTheDestinationWithinTenUnits)
{
    struct Case
    {
        // Hides the fixture's actor by name: c.mActor is a position, while plain mActor is the
        // actor placed there.
        KWGeoPoint2D mActor;
        KWGeoPoint2D mFirst;
        KWGeoPoint2D mDestinationAfter;
    };
    // 3-4-5 triangles: (30, 40) from (0, 0) is 50 away, so 10 along it is (6, 8).
    const Case aCases[] = {
        {{0, 0}, {30, 40}, {6, 8}},
        {{10, 10}, {10, -40}, {10, 0}},
        {{0, 0}, {3, 4}, {100, 0}},     // within 10: unchanged
        {{0, 0}, {6, 8}, {100, 0}},     // exactly 10: unchanged
        {{20, 20}, {20, 20}, {100, 0}},  // on the spot
    };
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(testing::Message() << c.mFirst.x << "," << c.mFirst.y);
        // The new destination is measured from where the actor stands, so it has to be placed
        // before the stop.
        mActor.PlaceAt(c.mActor);
        Movement* pMove = RunningMove({MoveOrder(23, c.mFirst.x, c.mFirst.y), MoveOrder(23, 50.0f, 50.0f)});
        const uint32_t ulFirstID = pMove->morders[0]->mulID;
        pMove->StopMovement();
        ASSERT_EQ(pMove->morders.GetSize(), 1u);
        EXPECT_EQ(pMove->morders[0]->mulAnimation, 18u);
        EXPECT_NE(pMove->morders[0]->mulID, ulFirstID);
        // The order keeps its full distance; the shortening applies to the move's destination and
        // not to this point.
        EXPECT_EQ(pMove->morders[0]->mPoint, c.mFirst);
        // The shortened point comes from scaling a distance, so small rounding differences are
        // allowed here.
        EXPECT_FLOAT_EQ(pMove->mDestination.x, c.mDestinationAfter.x);
        EXPECT_FLOAT_EQ(pMove->mDestination.y, c.mDestinationAfter.y);
    }

    // No order: nothing changes.
    mActor.PlaceAt(KWGeoPoint2D(0.0f, 0.0f));
    Movement* pEmpty = RunningMove({});
    pEmpty->StopMovement();
    EXPECT_EQ(pEmpty->morders.GetSize(), 0u);
    EXPECT_EQ(pEmpty->mDestination, KWGeoPoint2D(100.0f, 0.0f));
    EXPECT_EQ(pEmpty->mulState, kRunning);
    EXPECT_EQ(pEmpty->mulCommand, 35u);
}

// ---- Re-planning ------------------------------------------------------------------------------

TEST_F(Movements, MakeSetsTheGaitFlagsAndReplansTheOrdersOfAStartedMoveButNotOnALedge)
{
    struct Case
    {
        bool mbRun;
        bool mbCrouch;
        uint32_t mulFlagsBefore;
        uint32_t mulFlagsAfter;
    };
    // Each choice is a pair of opposite bits: running sets 0x40 and clears 0x4000, walking does
    // the reverse, and crouching does the same with 0x80 and 0x2000. Other bits survive: in the
    // last row 0x40 | 0x2000 | 0x100 becomes 0x4000 | 0x80 | 0x100.
    const Case aCases[] = {
        {true, true, 0x4000 | 0x2000 | 0x4, 0x40 | 0x80 | 0x4},
        {false, false, 0x40 | 0x80, 0x4000 | 0x2000},
        {true, false, 0x4000 | 0x80, 0x40 | 0x2000},
        {false, true, 0x40 | 0x2000 | 0x100, 0x4000 | 0x80 | 0x100},
    };
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(testing::Message() << c.mbRun << c.mbCrouch);
        // One order carries the move's own animation 23 and the other carries 611, so the two show
        // which orders are re-planned.
        Movement* pMove = RunningMove({MoveOrder(23, 5.0f, 5.0f), MoveOrder(611, 0.0f, 0.0f)});
        pMove->mulFlags = c.mulFlagsBefore;
        // The animation the actor answers with when asked for its gait. It differs from the 23 the
        // move starts with and stays set for the checks after the loop.
        mActor.mulGait = 19;
        const uint32_t ulMovedID = pMove->morders[0]->mulID;
        const uint32_t ulInPlaceID = pMove->morders[1]->mulID;
        pMove->Make(c.mbRun, c.mbCrouch);
        EXPECT_EQ(pMove->mulFlags, c.mulFlagsAfter);
        EXPECT_EQ(pMove->mulMoveAnimation, 19u);
        EXPECT_EQ(pMove->morders[0]->mulAnimation, 19u);
        // A re-planned order gets a new id along with its new animation.
        EXPECT_NE(pMove->morders[0]->mulID, ulMovedID);
        // An order played in place keeps its row and id.
        EXPECT_EQ(pMove->morders[1]->mulAnimation, 611u);
        EXPECT_EQ(pMove->morders[1]->mulID, ulInPlaceID);
    }

    // A new move has no orders of its own to re-plan yet.
    Movement fresh(1, 32, &mActor, 23, KWGeoPoint2D(1.0f, 1.0f), nullptr, 0.0f, 0);
    fresh.InsertOrderAsLast(MoveOrder(23, 5.0f, 5.0f));
    fresh.Make(true, false);
    EXPECT_EQ(fresh.mulMoveAnimation, 19u);
    EXPECT_EQ(fresh.morders[0]->mulAnimation, 23u);

    // On a ledge the gait is left alone, but the later steps still hear of it.
    Movement* pLedge = RunningMove({MoveOrder(23, 5.0f, 5.0f)}, &mCornice);
    // Had the gait been applied, running would have swapped this bit for 0x40, so an unchanged
    // value proves the ledge move was skipped.
    pLedge->mulFlags = 0x4000;
    auto* pNext = new Movement(2, 32, &mActor, 23, KWGeoPoint2D(1.0f, 1.0f), nullptr, 0.0f, 0);
    // Linked by hand behind the plain step and not appended, which is why a unique_ptr deletes it.
    // The plain step in between shows that the change passes through elements that are not moves.
    At(mpSequence.get(), 1)->mpNextElement = pNext;
    std::unique_ptr<Movement> ownNext(pNext);
    const uint32_t ulCalls = mActor.mulGaitCalls;
    pLedge->Make(true, true);
    EXPECT_EQ(pLedge->mulFlags, 0x4000u);
    EXPECT_EQ(pLedge->mulMoveAnimation, 23u);
    EXPECT_EQ(pLedge->morders[0]->mulAnimation, 23u);
    EXPECT_EQ(pNext->mulFlags, 0x40u | 0x80u);
    // One call more: the later move asked the actor for its gait and the ledge move did not.
    EXPECT_EQ(mActor.mulGaitCalls, ulCalls + 1);
}

TEST_F(Movements, TheMoveAnimationPassesToTheSameOwnersLaterMoves)
{
    MoveActor other;
    RZSequence sequence;
    auto* pFirst = new Movement(1, 32, &mActor, 23, KWGeoPoint2D(1.0f, 1.0f), nullptr, 0.0f, 0);
    // Stands between the two moves of the same owner to show that the animation is carried past a
    // step that is not a move.
    auto* pPlain = new RZSequenceElement(2, 1, &mActor);
    auto* pSecond = new Movement(3, 32, &mActor, 23, KWGeoPoint2D(1.0f, 1.0f), nullptr, 0.0f, 0);
    auto* pOthers = new Movement(4, 32, &other, 23, KWGeoPoint2D(1.0f, 1.0f), nullptr, 0.0f, 0);
    // The list type is spelled out because the pointers have different types and a plain braced
    // list could not settle on one.
    for (RZSequenceElement* p : std::initializer_list<RZSequenceElement*>{pFirst, pPlain, pSecond, pOthers})
        p->AppendToSequence(&sequence);
    Movement waiting(1, 32, &mActor, 23, KWGeoPoint2D(1.0f, 1.0f), nullptr, 0.0f, 0);
    // The postponed element is reached as well as the later steps, although it belongs to no
    // sequence.
    pFirst->mpPostponedElement = &waiting;
    pFirst->SetActionRecursive(19);
    // Unhooked by hand because waiting is a local object that the sequence's element must not keep
    // pointing to.
    pFirst->mpPostponedElement = nullptr;
    EXPECT_EQ(pFirst->mulMoveAnimation, 19u);
    EXPECT_EQ(pSecond->mulMoveAnimation, 19u);
    EXPECT_EQ(waiting.mulMoveAnimation, 19u);
    EXPECT_EQ(pOthers->mulMoveAnimation, 23u);
}

TEST_F(Movements, TheNextElementIsAMoveOrAJumpOfTheSameOwner)
{
    MoveActor other;
    Movement move(1, 32, &mActor, 23, KWGeoPoint2D(1.0f, 1.0f), nullptr, 0.0f, 0);
    Movement nextMove(2, 42, &mActor, 23, 0);
    Movement othersMove(2, 32, &other, 23, 0);
    RZSequenceElement jump(2, 100, &mActor);
    // Has the command number of a move but is a plain element, so the expected false shows that
    // the number alone does not make it count as one.
    RZSequenceElement plainMove(2, 32, &mActor);
    struct Case
    {
        RZSequenceElement* mpNext;
        bool mbExpected;
    };
    const Case aCases[] = {
        {nullptr, false}, {&nextMove, true}, {&othersMove, false}, {&jump, true}, {&plainMove, false},
    };
    for (const Case& c : aCases)
    {
        move.mpNextElement = c.mpNext;
        EXPECT_EQ(move.IsNextMovementOrJump(), c.mbExpected);
    }
    // The candidates are destroyed before move, since locals go in reverse order, so the link is
    // cleared before it can dangle.
    move.mpNextElement = nullptr;
}
}  // namespace
