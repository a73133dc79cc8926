/*
 * Checks the sequence elements that carry commands for an owner: creation and copying, state
 * changes that spread along a sequence, waiting behind another element, launching, the order list
 * and the actor's priority tables. A typical test builds a short sequence with MakeSequence, links
 * waiting elements by hand, calls one method and compares states, links and the calls the test
 * actor logged. The log and the world's executed list are shared within a test, so loops clear
 * what they count before each case. Elements on the stack are linked by raw pointer and must
 * outlive the calls that follow those links.
 */
#include "SequenceTestSupport.h"

#include "RZSequenceElementMovement.h"

#include <bit>
#include <memory>

#include <gtest/gtest.h>

using element_test::At;
using element_test::Call;
using element_test::FakeElement;
using element_test::FakeWorld;
using element_test::MakeSequence;
using element_test::States;
using element_test::TestActor;

namespace
{
using namespace RZSequenceState;

// The order goes on the heap because the element it is inserted into takes it over; callers here
// never delete one.
RZOrder* NewOrder(uint32_t ulAnimation, bool bActionDone = false)
{
    auto* pOrder = new RZOrder;
    pOrder->mulAnimation = ulAnimation;
    pOrder->mbActionDone = bActionDone;
    return pOrder;
}

class SequenceElements : public ::testing::Test
{
protected:
    FakeWorld mWorld;
    RZSequenceManager mManager;
    std::vector<Call> mvecLog;
    // Declared after the log because it holds the log's address; the log is then destroyed later
    // than the actor.
    TestActor mActor{&mvecLog};
};
}  // namespace

// ---- Construction and copies -------------------------------------------------------

TEST_F(SequenceElements, ConstructorsTakeStepCommandOwnerAndEachClassItsKind)
{
    FakeElement second;
    RZSequenceElement plain(7, 32, &mActor);
    RZSequenceElementInteraction interaction(2, 60, &mActor, &second);
    // Ids come from a running counter, so no other element may be constructed between these two.
    EXPECT_EQ(interaction.mulID, plain.mulID + 1);
    EXPECT_EQ(plain.mulStep, 7u);
    EXPECT_EQ(plain.mulCommand, 32u);
    EXPECT_EQ(plain.mpOwner, &mActor);
    EXPECT_EQ(plain.mulKind, 0u);
    EXPECT_EQ(plain.mulState, kNew);
    // 11 is the class of an element not ranked yet; Stop settles it when it meets one.
    EXPECT_EQ(plain.mulPriority, 11u);
    EXPECT_EQ(plain.mubDeletionMark + plain.mubQuickActionCopy, 0);
    EXPECT_TRUE(plain.mpNextElement == nullptr && plain.mpPostponedElement == nullptr && plain.mpSequence == nullptr);
    EXPECT_EQ(interaction.mulKind, 3u);
    EXPECT_EQ(interaction.mpSecondElement, &second);

    // Loading constructors take no id.
    const uint32_t ulNext = RZSequenceElement::mulNextID;
    RZSequenceElement loading;
    RZSequenceElementInteraction loadingInteraction;
    EXPECT_EQ(RZSequenceElement::mulNextID, ulNext);
    EXPECT_EQ(loadingInteraction.mulKind, 3u);
}

TEST_F(SequenceElements, ACopyIsANewElementWithTheLinksAndStateButNoOrders)
{
    FakeElement second;
    auto pSequence = std::unique_ptr<RZSequence>(MakeSequence(&mActor, {1, 2}));
    RZSequenceElement waiting(1, 5, &mActor);
    // This is the newest element constructed before the first copy, so that copy's id must be this
    // one's plus one.
    auto* pInteraction = new RZSequenceElementInteraction(3, 60, &mActor, &second);
    pInteraction->AppendToSequence(pSequence.get());
    RZSequenceElement* pFirst = At(pSequence.get(), 0);
    pFirst->mpPostponedElement = &waiting;
    pFirst->mulState = kPostponed;
    pFirst->mulPriority = 4;
    pFirst->mulPlannedPosture = 2;
    pFirst->mulPlannedActionState = 3;
    pFirst->InsertOrderAsLast(NewOrder(612));

    // The copy points to the sequence but is not in its list, so the test owns it. Its next link
    // leads to the original neighbour, not to a copy of it.
    std::unique_ptr<RZSequenceElement> pCopy(pFirst->CreateCopy());
    EXPECT_EQ(pCopy->mulID, pInteraction->mulID + 1);
    EXPECT_EQ(pCopy->mulKind, 0u);
    EXPECT_EQ(pCopy->mulStep, 1u);
    EXPECT_EQ(pCopy->mulCommand, 1u);
    EXPECT_EQ(pCopy->mpOwner, &mActor);
    EXPECT_EQ(pCopy->mpNextElement, At(pSequence.get(), 1));
    EXPECT_EQ(pCopy->mpPostponedElement, &waiting);
    EXPECT_EQ(pCopy->mpSequence, pSequence.get());
    EXPECT_EQ(pCopy->mulState, kPostponed);
    EXPECT_EQ(pCopy->mulPriority, 4u);
    EXPECT_EQ(pCopy->mulPlannedPosture, 2u);
    EXPECT_EQ(pCopy->mulPlannedActionState, 3u);
    EXPECT_EQ(pCopy->morders.GetSize(), 0u);

    std::unique_ptr<RZSequenceElement> pInteractionCopy(pInteraction->CreateCopy());
    auto* pTyped = dynamic_cast<RZSequenceElementInteraction*>(pInteractionCopy.get());
    ASSERT_NE(pTyped, nullptr);
    EXPECT_EQ(pTyped->mpSecondElement, &second);
    EXPECT_EQ(pTyped->mulStep, 3u);

    // Copies appended to a new sequence: the last has no link back into the
    // sequence it was copied from.
    RZSequence copies;
    // The second copy starts with a link to the interaction element of the old sequence. Appending
    // must clear it and set the previous copy's link, otherwise a walk through the new sequence
    // would run on into the old one.
    pFirst->CreateCopy()->AppendToSequence(&copies);
    At(pSequence.get(), 1)->CreateCopy()->AppendToSequence(&copies);
    EXPECT_EQ(At(&copies, 0)->mpNextElement, At(&copies, 1));
    EXPECT_EQ(At(&copies, 1)->mpNextElement, nullptr);
    EXPECT_EQ(At(&copies, 1)->mpSequence, &copies);
}

// ---- State machine ------------------------------------------------------------------

// One element in the middle of a sequence (steps 1, 2, 3): the element of
// step 2 is set from one state to another; the first step has ended, so
// Ready on it starts step 3. A command-31 element waits behind it, so that
// its restart shows as the owner's ExecuteImmediately.
TEST_F(SequenceElements, SetStateTellsOwnerSequenceAndWaitingElementAsThePartSays)
{
    struct Case
    {
        uint32_t ulFrom, ulTo;
        std::vector<char> vecCalls;  // C card for the element, S step 3 started, W waiting one restarted
        uint32_t ulRunning;          // the sequence's count afterwards, from 1 when the element ran
        bool bOrdersKept;
    };
    // Done from new, running or postponed reports the element, starts step 3 and then restarts the
    // waiting element. Refusing restarts the waiting one before the report, and stopping only
    // reports and leaves the waiting element linked; both throw the orders away. Setting the same
    // state again, or done on a refused or stopped element, calls nobody.
    const Case cases[] = {
        {kRunning, kRunning, {}, 1, true},  {kNew, kNew, {}, 0, true},
        {kNew, kRunning, {}, 1, true},      {kRunning, kDone, {'C', 'S', 'W'}, 0, true},
        {kNew, kDone, {'C', 'S', 'W'}, 0, true}, {kPostponed, kDone, {'C', 'S', 'W'}, 0, true},
        {kRefused, kDone, {}, 0, true},     {kStopped, kDone, {}, 0, true},
        {kRunning, kRefused, {'W', 'C'}, 0, false}, {kRunning, kStopped, {'C'}, 0, false},
        {kNew, kPostponed, {}, 0, true},    {kPostponed, kNew, {}, 0, true},
    };
    for (const Case& c : cases)
    {
        mvecLog.clear();
        std::unique_ptr<RZSequence> pSequence(MakeSequence(&mActor, {1, 2, 3}, 31));
        pSequence->mulNextIndex = 2;  // step 2 is the current run
        // One element of the current step is outstanding, so its end is what lets the sequence go
        // on to index 2.
        pSequence->mulPending = 1;
        RZSequenceElement* pElement = At(pSequence.get(), 1);
        pElement->mulState = c.ulFrom;
        // SetState adjusts this count, so it has to agree with the state written directly above; a
        // mismatch would give a wrong count afterwards.
        pSequence->mulRunning = c.ulFrom == kRunning ? 1 : 0;
        pElement->InsertOrderAsLast(NewOrder(612));
        RZSequenceElement waiting(1, 31, &mActor);
        waiting.mulState = kPostponed;
        pElement->mpPostponedElement = &waiting;

        pElement->SetState(c.ulTo, 0);
        std::vector<char> vecCalls;
        // The element's own calls keep their logged letter, so an unexpected kind of call shows up
        // as well; an element other than these two counts as step 3.
        for (const Call& call : mvecLog)
            vecCalls.push_back(call.mpElement == pElement ? call.mcWhat : call.mpElement == &waiting ? 'W' : 'S');
        EXPECT_EQ(vecCalls, c.vecCalls) << c.ulFrom << " -> " << c.ulTo;
        EXPECT_EQ(pElement->mulState, c.ulTo);
        EXPECT_EQ(pSequence->mulRunning, c.ulRunning) << c.ulFrom << " -> " << c.ulTo;
        EXPECT_EQ(pElement->morders.GetSize(), c.bOrdersKept ? 1u : 0u) << c.ulFrom << " -> " << c.ulTo;
        // The link must be cut exactly when a restart is expected, so that the same waiting
        // element is not started twice.
        const bool bRestarted = std::find(c.vecCalls.begin(), c.vecCalls.end(), 'W') != c.vecCalls.end();
        EXPECT_EQ(pElement->mpPostponedElement, bRestarted ? nullptr : &waiting);
    }
}

TEST_F(SequenceElements, StoppingAndRefusingSpreadAlongTheSequenceByTheFlags)
{
    struct Case
    {
        std::vector<uint32_t> vecSteps;
        std::vector<uint32_t> vecBefore;  // states before; element 0 is set
        uint32_t ulState;
        uint16_t uwFlags;
        std::vector<uint32_t> vecAfter;
    };
    // With flags 0 only element 0 changes. Flag 1 skips neighbours of the same step and begins at
    // the first different one: for steps 0, 0, 1, 2 the second element stays 3 and the last two
    // become 6. From there it takes what follows, even a step 0 again. Flag 2 takes the next
    // elements whatever their step, until it meets one already stopped, whose followers are left
    // alone.
    const Case cases[] = {
        {{0, 0, 1, 2}, {2, 3, 3, 3}, kStopped, 0, {6, 3, 3, 3}},
        {{0, 0, 1, 2}, {2, 3, 3, 3}, kStopped, 2, {6, 6, 6, 6}},
        {{0, 0, 1, 2}, {2, 3, 3, 3}, kStopped, 1, {6, 3, 6, 6}},
        {{0, 0, 1, 2}, {2, 3, 3, 3}, kRefused, 1, {5, 3, 5, 5}},
        {{0, 0, 1, 2}, {2, 3, 3, 3}, kStopped, 3, {6, 6, 6, 6}},  // 2 wins over 1
        {{0, 0, 0}, {2, 3, 3}, kStopped, 1, {6, 3, 3}},            // no later step
        {{0, 1, 2, 3}, {2, 3, 6, 3}, kStopped, 2, {6, 6, 6, 3}},   // one already stopped ends it
        {{0, 1, 0}, {2, 3, 3}, kRefused, 1, {5, 5, 5}},            // a lower step later is a later run
    };
    for (const Case& c : cases)
    {
        std::unique_ptr<RZSequence> pSequence(MakeSequence(&mActor, c.vecSteps));
        for (size_t ul = 0; ul < c.vecBefore.size(); ++ul)
            At(pSequence.get(), static_cast<int32_t>(ul))->mulState = c.vecBefore[ul];
        At(pSequence.get(), 0)->SetState(c.ulState, c.uwFlags);
        EXPECT_EQ(States(pSequence.get()), c.vecAfter) << c.ulState << " flags " << c.uwFlags;
    }
}

TEST_F(SequenceElements, StopSettlesTheClassThenStopsOrPassesOn)
{
    struct Case
    {
        const char* pszName;
        bool bActorOwner;
        RZpriority actorAnswer;  // what DeterminePriority answers for command 1
        RZpriority classBefore;
        RZpriority stopPriority;
        uint32_t ulKind, ulState;
        RZpriority classAfter;
        uint32_t ulStateAfter, ulNextAfter, ulWaitingAfter;
        bool bNextLinked, bWaitingLinked;
    };
    // The class is compared with the stop priority after it is settled: 10 is stored as 8, so
    // against 9 the element and its next both stay below and nothing stops, while against 3 an
    // answer of 3 is enough. An element below the priority stays as it is and the stop goes on to
    // its next and waiting elements, which are unlinked if they stop. A running movement is left
    // running even with a sufficient class.
    const Case cases[] = {
        {"class at the priority: stopped", true, 8, 8, 8, 0, kRunning, 8, kStopped, kStopped, kStopped, true, false},
        {"class below: left, next and waiting reached", true, 8, 5, 8, 0, kRunning, 5, kRunning, kStopped, kStopped,
         false, false},
        {"undetermined, actor says 10: stored as 8", true, 10, 11, 9, 0, kRunning, 8, kRunning, kNew, kPostponed,
         true, true},
        {"undetermined, actor says 3", true, 3, 11, 3, 0, kNew, 3, kStopped, kStopped, kStopped, true, false},
        {"undetermined, no actor: 8", false, 0, 11, 8, 0, kNew, 8, kStopped, kStopped, kStopped, true, false},
        {"running movement keeps running, next stopped", true, 8, 8, 6, 4, kRunning, 8, kRunning, kStopped,
         kStopped, true, false},
        {"movement not running is stopped", true, 8, 8, 6, 4, kNew, 8, kStopped, kStopped, kStopped, true, false},
    };
    for (const Case& c : cases)
    {
        FakeElement object;
        // An owner that is no actor cannot rank commands, which is the case where Stop falls back
        // to class 8.
        RZElement* pOwner = c.bActorOwner ? static_cast<RZElement*>(&mActor) : &object;
        mActor.mmapPriorities = {{1, c.actorAnswer}, {2, 10}, {5, 10}};
        std::unique_ptr<RZSequence> pSequence(MakeSequence(pOwner, {1, 2}));
        RZSequenceElement* pElement = At(pSequence.get(), 0);
        RZSequenceElement* pNext = At(pSequence.get(), 1);
        pNext->mulCommand = 2;  // class 10 stored as 8 once settled
        pElement->mulPriority = c.classBefore;
        pElement->mulKind = c.ulKind;
        pElement->mulState = c.ulState;
        RZSequenceElement waiting(1, 5, pOwner);
        waiting.mulState = kPostponed;
        pElement->mpPostponedElement = &waiting;

        pElement->Stop(c.stopPriority);
        EXPECT_EQ(pElement->mulPriority, c.classAfter) << c.pszName;
        EXPECT_EQ(pElement->mulState, c.ulStateAfter) << c.pszName;
        EXPECT_EQ(pNext->mulState, c.ulNextAfter) << c.pszName;
        EXPECT_EQ(waiting.mulState, c.ulWaitingAfter) << c.pszName;
        EXPECT_EQ(pElement->mpNextElement == pNext, c.bNextLinked) << c.pszName;
        EXPECT_EQ(pElement->mpPostponedElement == &waiting, c.bWaitingLinked) << c.pszName;
    }
}

// The newcomer N is postponed behind the current element C, whose chain
// holds W1 and W2; the classes choose DecidePriorities' answers.
TEST_F(SequenceElements, PostponeWalksTheChainByTheDecisions)
{
    struct Case
    {
        const char* pszName;
        RZpriority w1, w2, newcomer;
        std::vector<std::string> vecChain;  // from C's postponed link on
        uint32_t ulNewcomer, ulW1, ulW2;
    };
    // The answers come from the actor's table, with the waiting element as the row and the
    // newcomer as the column: 0 and 8 give 1 (go on behind it), 8 and 8 give 3 (replace it), 8 and
    // 0 give 2 (step in before it), 3 and 0 give 0 (drop the newcomer). A replaced element is
    // stopped, and what waited behind it is kept behind the newcomer.
    const Case cases[] = {
        {"class 0 waiting ones postpone everything: to the end", 0, 0, 8, {"W1", "W2", "N"}, kPostponed, kPostponed,
         kPostponed},
        {"replace the first: its chain moves to the newcomer", 8, 0, 8, {"N", "W2"}, kPostponed, kStopped, kPostponed},
        {"interrupt the second: it waits behind the newcomer", 0, 8, 0, {"W1", "N", "W2"}, kPostponed, kPostponed,
         kPostponed},
        {"drop: refused", 3, 0, 0, {"W1", "W2"}, kRefused, kPostponed, kPostponed},
    };
    for (const Case& c : cases)
    {
        RZSequenceElement current(1, 1, &mActor), w1(1, 1, &mActor), w2(1, 1, &mActor);
        std::unique_ptr<RZSequence> pSequence(MakeSequence(&mActor, {1}));
        RZSequenceElement* pNewcomer = At(pSequence.get(), 0);
        current.mulPriority = 8;
        w1.mulPriority = c.w1;
        w2.mulPriority = c.w2;
        pNewcomer->mulPriority = c.newcomer;
        w1.mulState = w2.mulState = kPostponed;
        current.mpPostponedElement = &w1;
        w1.mpPostponedElement = &w2;
        // Gives the check at the end something to lose: a postponed or refused newcomer drops its
        // orders.
        pNewcomer->InsertOrderAsLast(NewOrder(612));

        pNewcomer->Postpone(&current);
        std::vector<std::string> vecChain;
        // The bound of five keeps a wrongly closed ring from looping forever; a correct chain has
        // at most three elements.
        for (RZSequenceElement* p = current.mpPostponedElement; p != nullptr && vecChain.size() < 5;
             p = p->mpPostponedElement)
            vecChain.push_back(p == pNewcomer ? "N" : p == &w1 ? "W1" : p == &w2 ? "W2" : "?");
        EXPECT_EQ(vecChain, c.vecChain) << c.pszName;
        EXPECT_EQ(pNewcomer->mulState, c.ulNewcomer) << c.pszName;
        EXPECT_EQ(w1.mulState, c.ulW1) << c.pszName;
        EXPECT_EQ(w2.mulState, c.ulW2) << c.pszName;
        EXPECT_EQ(pNewcomer->morders.GetSize(), 0u) << c.pszName;
    }
}

TEST_F(SequenceElements, PostponeDropHandsTheNewcomersChainOverAndNoActorMeansTheEnd)
{
    // Dropped: what waited behind the newcomer waits behind w instead.
    RZSequenceElement current(1, 1, &mActor), w(1, 1, &mActor), newcomer(1, 1, &mActor), behind(1, 1, &mActor);
    current.mpPostponedElement = &w;
    // Row 3, column 0 of the actor's table is 0, the answer that drops the newcomer.
    w.mulPriority = 3;
    newcomer.mulPriority = 0;
    newcomer.mpPostponedElement = &behind;
    newcomer.Postpone(&current);
    EXPECT_EQ(newcomer.mulState, kRefused);
    EXPECT_EQ(w.mpPostponedElement, &behind);
    EXPECT_EQ(newcomer.mpPostponedElement, nullptr);

    // An owner that is no actor decides nothing: the newcomer goes last.
    FakeElement object;
    RZSequenceElement c2(1, 1, &object), x(1, 1, &object), y(1, 1, &object);
    c2.mpPostponedElement = &x;
    // For an actor, 8 against 8 would mean replacing x; here the table is not asked, so x stays
    // and y goes behind it.
    x.mulPriority = 8;
    y.mulPriority = 8;
    y.Postpone(&c2);
    EXPECT_EQ(x.mpPostponedElement, &y);
    EXPECT_EQ(y.mulState, kPostponed);
}

TEST_F(SequenceElements, ANewcomerWhoseLastOrderActedIsDoneInsteadOfWaiting)
{
    for (RZcommand command : {1u, 35u})
    {
        mvecLog.clear();
        std::unique_ptr<RZSequence> pSequence(MakeSequence(&mActor, {1, 2}));
        // Puts the sequence in the middle of step 1, so that the newcomer's end counts as the end
        // of that step and the next element gets registered.
        pSequence->mulNextIndex = 1;
        pSequence->mulPending = 1;
        RZSequenceElement current(1, 1, &mActor);
        RZSequenceElement* pNewcomer = At(pSequence.get(), 0);
        pNewcomer->mulCommand = command;
        // This order has not acted and only the one after it has, so a done newcomer shows that
        // the last order decides.
        pNewcomer->InsertOrderAsLast(NewOrder(612, false));
        pNewcomer->InsertOrderAsLast(NewOrder(613, true));
        pNewcomer->Postpone(&current);
        EXPECT_EQ(pNewcomer->morders.GetSize(), 0u);
        if (command == 35)
        {
            // A seek is never done by what it played already.
            EXPECT_EQ(pNewcomer->mulState, kPostponed);
            EXPECT_EQ(current.mpPostponedElement, pNewcomer);
            continue;
        }
        EXPECT_EQ(pNewcomer->mulState, kDone);
        EXPECT_EQ(current.mpPostponedElement, nullptr);
        EXPECT_EQ(mvecLog.front(), (Call{'C', pNewcomer}));
        EXPECT_EQ(mManager.mlistToBeLaunched.GetSize(), 1u);  // its sequence stepped on
        EXPECT_EQ(mManager.mlistToBeLaunched.GetFirst(), At(pSequence.get(), 1));
    }
}

TEST_F(SequenceElements, TakeOverAppendsTheChainAndRestartRegistersTheFirstWaitingOne)
{
    RZSequenceElement a(1, 1, &mActor), b(1, 1, &mActor), c(1, 1, &mActor), d(1, 1, &mActor);
    a.mpPostponedElement = &b;
    c.mpPostponedElement = &d;
    // Joins the two chains to a, b, d and empties c, so d does not wait in two places.
    a.TakeOverPostponedSequenceElementFrom(&c);
    EXPECT_EQ(b.mpPostponedElement, &d);
    EXPECT_EQ(c.mpPostponedElement, nullptr);
    a.TakeOverPostponedSequenceElementFrom(&c);  // nothing to take
    EXPECT_EQ(d.mpPostponedElement, nullptr);

    // Command 1 is not an immediate one, so b is queued with the manager instead of being executed
    // on the spot as a command 31 would be.
    a.StartPostponedSequenceElement();
    EXPECT_EQ(a.mpPostponedElement, nullptr);
    ASSERT_EQ(mManager.mlistToBeLaunched.GetSize(), 1u);
    EXPECT_EQ(mManager.mlistToBeLaunched.GetFirst(), &b);
    EXPECT_EQ(b.mpPostponedElement, &d);  // its own chain travels with it
    // The list holds pointers to elements on this test's stack, which are gone before the manager
    // is.
    mManager.mlistToBeLaunched.Clear();
}

// ---- Launching ------------------------------------------------------------------------

TEST_F(SequenceElements, GoOffersOnlyNewAndPostponedElements)
{
    for (uint32_t ulState : {kDone, kRunning, kNew, kPostponed, kRefused, kStopped})
    {
        mvecLog.clear();
        std::unique_ptr<RZSequence> pSequence(MakeSequence(&mActor, {1, 2}));
        RZSequenceElement* pElement = At(pSequence.get(), 0);
        pElement->mulState = ulState;
        mActor.mbAccept = true;
        pElement->Go();
        const bool bOffered = ulState == kNew || ulState == kPostponed;
        // One log entry means the element was offered to its owner, none that Go returned without
        // asking.
        EXPECT_EQ(mvecLog.size(), bOffered ? 1u : 0u) << ulState;
    }
    // Refused: 5 with flags 1, so the later steps are refused too.
    std::unique_ptr<RZSequence> pSequence(MakeSequence(&mActor, {1, 1, 2}));
    mActor.mbAccept = false;
    At(pSequence.get(), 0)->Go();
    // The second element shares the refused step and stays new; only the later step is refused
    // with it.
    EXPECT_EQ(States(pSequence.get()), (std::vector<uint32_t>{kRefused, kNew, kRefused}));

    // No owner: the world carries it out.
    RZSequenceElement world(1, 8, nullptr);
    // Command 8 is not an immediate one, so it reaches the world here because there is no owner to
    // offer it to.
    world.Go();
    ASSERT_EQ(mWorld.mvecExecuted.size(), 1u);
    EXPECT_EQ(mWorld.mvecExecuted[0], &world);
}

TEST_F(SequenceElements, ImmediateCommandsGoToTheWorldOrTheOwner)
{
    struct Case
    {
        std::vector<RZcommand> vecCommands;
        bool bOwner;
        bool bResult;
        char cBy;  // W world, O owner, '-' nobody
    };
    // The first group goes to the world even with an owner; 14 and 15 prefer the owner and fall
    // back to the world; the group from 31 to 157 needs an owner and is otherwise not executed at
    // all. The last two rows hold commands that must return false and call nobody, many of them
    // direct neighbours of immediate ones.
    const Case cases[] = {
        {{4, 5, 7, 10, 96, 97, 161}, true, true, 'W'},
        {{4, 5, 7, 10, 96, 97, 161}, false, true, 'W'},
        {{14, 15}, true, true, 'O'},
        {{14, 15}, false, true, 'W'},
        {{31, 37, 125, 126, 127, 149, 150, 151, 152, 156, 157}, true, true, 'O'},
        {{31, 37, 125, 156, 157}, false, false, '-'},
        {{0, 1, 6, 8, 11, 32, 98, 158, 160}, true, false, '-'},
        {{0, 6, 8, 32}, false, false, '-'},
    };
    for (const Case& c : cases)
        for (RZcommand command : c.vecCommands)
        {
            mvecLog.clear();
            mWorld.mvecExecuted.clear();
            RZSequenceElement element(1, command, c.bOwner ? &mActor : nullptr);
            EXPECT_EQ(element.ExecutedImmediately(), c.bResult) << command;
            EXPECT_EQ(mWorld.mvecExecuted.size(), c.cBy == 'W' ? 1u : 0u) << command;
            EXPECT_EQ(mvecLog.size(), c.cBy == 'O' ? 1u : 0u) << command;
            if (c.cBy == 'O')
            {
                EXPECT_EQ(mvecLog[0], (Call{'E', &element}));
            }
        }
}

// ---- Orders and the rest ------------------------------------------------------------

TEST_F(SequenceElements, OrdersInsertProceedAndTheDefaultCodeIsDeleted)
{
    RZSequenceElement element(1, 1, &mActor);
    EXPECT_TRUE(element.GetCurrentOrder() == nullptr && element.GetNextOrder() == nullptr &&
                element.GetLastOrder() == nullptr);
    EXPECT_EQ(element.Proceed(), nullptr);

    RZOrder* a = NewOrder(610);
    RZOrder* b = NewOrder(611);
    RZOrder* c = NewOrder(612);
    // The result is a, b, c although b goes in first: index 0 puts a before it, and index 2, equal
    // to the count, appends c.
    element.InsertOrderAsLast(b);
    element.InsertOrder(a, 0);
    element.InsertOrder(c, 2);                  // the count: appended
    element.InsertOrder(NewOrder(600), 0);      // deleted (the sanitizer sees a leak otherwise)
    element.InsertOrderAsLast(NewOrder(600));
    ASSERT_EQ(element.morders.GetSize(), 3u);
    EXPECT_EQ(element.GetCurrentOrder(), a);
    EXPECT_EQ(element.GetNextOrder(), b);
    EXPECT_EQ(element.GetLastOrder(), c);
    EXPECT_EQ(a->mpSequenceElement, &element);
    EXPECT_EQ(c->mpSequenceElement, &element);

    // Each Proceed takes one from this count but stops at 0; an unsigned count would otherwise
    // wrap to a huge number.
    element.mulTransitionOrders = 1;
    // Removes the current order and returns the one that moved up, so a is out of the list from
    // here and must not be used.
    EXPECT_EQ(element.Proceed(), b);
    EXPECT_EQ(element.mulTransitionOrders, 0u);
    EXPECT_EQ(element.Proceed(), c);
    EXPECT_EQ(element.mulTransitionOrders, 0u);
    EXPECT_EQ(element.Proceed(), nullptr);
    EXPECT_EQ(element.morders.GetSize(), 0u);
    EXPECT_TRUE(element.CanInterruptNow());
    EXPECT_EQ(element.GetSpeed(), 1.0f);
}

TEST_F(SequenceElements, MovementCommands)
{
    for (RZcommand command = 0; command <= 161; ++command)
    {
        RZSequenceElement element(1, command, nullptr);
        const bool bMove = command == 2 || command == 32 || command == 33 || command == 35 || command == 42 ||
                           command == 100;
        EXPECT_EQ(element.IsPartOfMovement(), bMove) << command;
    }
}

namespace
{
// Notes each element that SetActionRecursive reaches, in the order of the visits. This works
// because the base method recurses through the virtual call, so linked elements enter this
// override again.
class Recording : public RZSequenceElement
{
public:
    Recording(RZcommand command, RZElement* pOwner, std::vector<RZSequenceElement*>& vec)
        : RZSequenceElement(1, command, pOwner), mvec(vec)
    {
    }
    void SetActionRecursive(RZanimation animation) override
    {
        // Noted before the base call, which goes on to the linked elements; noted afterwards, an
        // element would be listed behind those it leads to.
        mvec.push_back(this);
        RZSequenceElement::SetActionRecursive(animation);
    }
    // A reference, so the elements of a test share one list, which must outlive them.
    std::vector<RZSequenceElement*>& mvec;
};
}  // namespace

TEST_F(SequenceElements, MakeAndSetActionReachNextAndWaitingElementsOfTheSameOwner)
{
    TestActor other;
    std::vector<RZSequenceElement*> vecReached;
    Recording first(46, &mActor, vecReached), next(46, &mActor, vecReached), waiting(46, &mActor, vecReached),
        foreign(46, &other, vecReached), afterForeign(46, &mActor, vecReached);
    // The chain is first, next, foreign, afterForeign, with waiting hung behind first. The element
    // of the other owner ends the walk, so afterForeign is not reached though its owner matches.
    first.mpNextElement = &next;
    first.mpPostponedElement = &waiting;
    next.mpNextElement = &foreign;
    foreign.mpNextElement = &afterForeign;

    first.Make(true, true);  // from the crouch command: 46 stays
    EXPECT_EQ(first.mulCommand, 46u);
    first.Make(false, false);
    EXPECT_EQ(first.mulCommand, 0u);
    EXPECT_EQ(next.mulCommand, 0u);
    EXPECT_EQ(waiting.mulCommand, 0u);
    EXPECT_EQ(foreign.mulCommand, 46u);
    EXPECT_EQ(afterForeign.mulCommand, 46u);

    first.SetActionRecursive(12);
    EXPECT_EQ(vecReached, (std::vector<RZSequenceElement*>{&first, &next, &waiting}));
}

// ---- The actor's two tables ------------------------------------------------------------

TEST_F(SequenceElements, ActorPriorityClassesByCommand)
{
    struct Case
    {
        std::vector<RZcommand> vecCommands;
        RZpriority priority;
    };
    // Numbers above 161, such as 1000, are not rejected but fall into class 10.
    const Case cases[] = {
        {{1, 2, 9, 20, 21, 22, 23, 26, 28, 32, 33, 38, 39, 40, 41, 94}, 8},
        {{42}, 0},
        {{158}, 5},
        {{159, 160}, 7},
        {{0, 3, 25, 31, 43, 46, 69, 71, 161, 162, 1000}, 10},
    };
    TestActor plain;
    for (const Case& c : cases)
        for (RZcommand command : c.vecCommands)
        {
            RZSequenceElement element(1, command, &plain);
            // The qualified name skips the test actor's own answers and runs the base class's
            // ranking.
            EXPECT_EQ(plain.RZElementActor::DeterminePriority(&element), c.priority) << command;
        }
}

// Each string is the row of the current element's class and each character the column of the
// newcomer's: row 3, column 2 is 3. As the postponing tests show, 0 drops the newcomer, 1 lets it
// wait behind, 2 puts it in front and 3 replaces the waiting element.
TEST_F(SequenceElements, ActorDecisionTable)
{
    // Every row, as the arbitration reads it.
    const char* const apszRows[] = {"11111111111", "11322211111", "11022211111", "01300000000",
                                    "01330000000", "11311311111", "12333211111", "32333233300",
                                    "22333232300", "33333333330", "33333333333", "33333333333"};
    RZSequenceElement current(1, 1, &mActor), newcomer(1, 1, &mActor);
    for (uint32_t ulRow = 0; ulRow <= 11; ++ulRow)
        for (uint32_t ulColumn = 0; ulColumn <= 10; ++ulColumn)
        {
            current.mulPriority = ulRow;
            newcomer.mulPriority = ulColumn;
            EXPECT_EQ(mActor.DecidePriorities(&current, &newcomer), static_cast<uint32_t>(apszRows[ulRow][ulColumn] - '0'))
                << ulRow << "," << ulColumn;
        }
    // An undetermined newcomer reads the last column.
    newcomer.mulPriority = 11;
    // Class 11 lies outside the columns 0 to 10 and must be read as 10 instead of running past the
    // row: rows 9 and 7 end in 0, row 6 ends in 1.
    current.mulPriority = 9;
    EXPECT_EQ(mActor.DecidePriorities(&current, &newcomer), 0u);
    current.mulPriority = 7;
    EXPECT_EQ(mActor.DecidePriorities(&current, &newcomer), 0u);
    current.mulPriority = 6;
    EXPECT_EQ(mActor.DecidePriorities(&current, &newcomer), 1u);
}

TEST(SequenceElementActor, AnActorOwnerIsOneByItsTypeWord)
{
    FakeWorld world;
    TestActor actor;
    FakeElement object;
    EXPECT_EQ(RZElementActor::AsActor(&actor), &actor);
    EXPECT_EQ(RZElementActor::AsActor(&object), nullptr);
    EXPECT_EQ(RZElementActor::AsActor(nullptr), nullptr);
    // The constructor itself must refuse a type word that is no actor. The failing construction
    // runs in a child process, so the test program carries on after it.
    EXPECT_DEATH(TestActor(nullptr, RZElementType::kObject), "RZElementActor.*IsActor\\(\\)");
}

// ---- What a sprite's motion sees -----------------------------------------------------------

TEST_F(SequenceElements, SpritePortsReadTheOrderAndChangeTheList)
{
    FakeElement target;
    RZSequenceElementMovement move(1, 1, &mActor);
    move.mulFlags = 0x400;
    RZOrder* pFirst = NewOrder(5);
    pFirst->mPoint = KWGeoPoint2D(3, 4);
    // The field stores the float's bits, not its value converted to an integer, so the later check
    // compares bits too.
    pFirst->mulParameterA = std::bit_cast<uint32_t>(2.5f);
    pFirst->mulParameterB = 7;
    pFirst->mpElement = &target;
    move.InsertOrderAsLast(pFirst);
    move.InsertOrderAsLast(NewOrder(6));
    move.InsertOrderAsLast(NewOrder(7));

    const RZSpriteOrder& order = *pFirst;
    EXPECT_EQ(order.GetAnimation(), 5u);
    EXPECT_EQ(order.GetPoint(), KWGeoPoint2D(3, 4));
    EXPECT_EQ(order.GetParameterA(), std::bit_cast<uint32_t>(2.5f));
    EXPECT_EQ(order.GetParameterB(), 7u);
    EXPECT_EQ(order.GetElement(), &target);
    EXPECT_EQ(order.GetID(), pFirst->mulID);
    RZSpriteSequenceElement* pPort = order.GetSequenceElement();
    ASSERT_EQ(pPort, &move);
    EXPECT_EQ(pPort->GetKind(), 4u);
    EXPECT_EQ(pPort->GetMovementFlags(), 0x400u);
    EXPECT_EQ(pPort->GetOwner(), &mActor);
    EXPECT_EQ(pPort->GetOrderCount(), 3u);
    EXPECT_EQ(pPort->GetOrder(1), move.morders.Get(1));
    // Three orders have indexes 0 to 2, so asking for 3 must give null instead of failing.
    EXPECT_EQ(pPort->GetOrder(3), nullptr);

    // A copy is a new order of the same element, put where it is asked.
    RZSpriteOrder* pCopy = order.CreateCopy();
    pCopy->SetAnimation(8);
    // The element takes the copy over from the caller, and the former second order moves up to
    // index 2.
    pPort->InsertOrder(pCopy, 1);
    ASSERT_EQ(move.morders.GetSize(), 4u);
    const RZOrder* pInserted = move.morders.Get(1);
    EXPECT_EQ(pInserted->mulAnimation, 8u);
    EXPECT_NE(pInserted->mulID, pFirst->mulID);
    EXPECT_EQ(pInserted->mPoint, pFirst->mPoint);
    EXPECT_EQ(pInserted->mpSequenceElement, &move);
    EXPECT_EQ(move.morders.Get(2)->mulAnimation, 6u);

    pPort->DeleteOrdersAfterFirst();
    ASSERT_EQ(move.morders.GetSize(), 1u);
    // The same object must remain, since the reference taken above still points to it.
    EXPECT_EQ(move.morders.GetFirst(), pFirst);

    // Other elements carry no movement flags.
    RZSequenceElement plain(1, 1, nullptr);
    EXPECT_EQ(static_cast<RZSpriteSequenceElement&>(plain).GetMovementFlags(), 0u);
    EXPECT_EQ(static_cast<RZSpriteSequenceElement&>(plain).GetOwner(), nullptr);
    static_cast<RZSpriteSequenceElement&>(plain).DeleteOrdersAfterFirst();
    EXPECT_EQ(plain.morders.GetSize(), 0u);
}
