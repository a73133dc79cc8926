// Sequences stepping through their runs, and the manager: the launch pass,
// the clean-up, the queue, and the save with its relinking.
#include "SequenceTestSupport.h"

#include <cstring>

#include "RZSequenceElementGeneric.h"

#include <gtest/gtest.h>

using element_test::At;
using element_test::Call;
using element_test::FakeElement;
using element_test::FakeWorld;
using element_test::MakeSequence;
using element_test::States;
using element_test::TakeAsRunning;
using element_test::TestActor;
using element_test::Written;

namespace
{
using namespace RZSequenceState;

// Fixture for the manager tests. Elements offered to mActor land in mvecLog, and Offered() drains
// that log, so a test alternates between driving the manager (a launch, a Hourglass pass, a
// SetState) and asking what was offered since. Sequences passed to LaunchSequence or put in
// mlistSequences belong to mManager from then on, while a sequence kept out of it is held by a
// unique_ptr or a local.
class Sequences : public ::testing::Test
{
protected:
    // The actor accepts what it is offered and the element becomes running, so a test can then end
    // it with SetState(kDone, 0). Tests that need another answer replace mInstruct later.
    Sequences() { mActor.mInstruct = TakeAsRunning; }
    // The elements offered to the actor, in order, since the last call.
    std::vector<RZSequenceElement*> Offered()
    {
        std::vector<RZSequenceElement*> vec;
        // Entries of another kind, such as the 'E' of an immediate command, are passed over here.
        for (const Call& call : mvecLog)
            if (call.mcWhat == 'I')
                vec.push_back(call.mpElement);
        // The whole log goes, including the entries that were passed over. A test that wants those
        // must read mvecLog before calling this.
        mvecLog.clear();
        return vec;
    }

    FakeWorld mWorld;
    RZSequenceManager mManager;
    // Declared before mActor, which is built with its address; the log therefore exists first and
    // is destroyed after the actor.
    std::vector<Call> mvecLog;
    TestActor mActor{&mvecLog};
};
}  // namespace

TEST_F(Sequences, StepsStartTogetherAndTheNextWhenTheLastOfARunIsDone)
{
    // Three elements of step 0 form one run, so a single pass offers them together.
    RZSequence* pAll = mManager.LaunchSequence(nullptr, 0, MakeSequence(&mActor, {0, 0, 0}));
    mManager.Hourglass();
    EXPECT_EQ(Offered(), (std::vector<RZSequenceElement*>{At(pAll, 0), At(pAll, 1), At(pAll, 2)}));
    // Being offered does not lower mulPending: it counts the elements the run still waits for and
    // falls when one is done. That is why it equals mulRunning here.
    EXPECT_EQ(pAll->mulPending, 3u);
    EXPECT_EQ(pAll->mulRunning, 3u);

    // Steps {0, 1, 1, 2} make three runs: index 0 alone, indexes 1 and 2 together, then index 3.
    // The checks below walk through them in that order.
    RZSequence* p = mManager.LaunchSequence(nullptr, 0, MakeSequence(&mActor, {0, 1, 1, 2}));
    EXPECT_TRUE(p->mbLaunched);
    mManager.Hourglass();
    EXPECT_EQ(Offered(), (std::vector<RZSequenceElement*>{At(p, 0)}));
    At(p, 0)->SetState(kDone, 0);
    // The step moves on inside SetState, before the next pass. The pass then offers what the new
    // run has queued.
    EXPECT_EQ(p->mulCurrentStep, 1u);
    mManager.Hourglass();
    EXPECT_EQ(Offered(), (std::vector<RZSequenceElement*>{At(p, 1), At(p, 2)}));
    At(p, 1)->SetState(kDone, 0);
    mManager.Hourglass();
    EXPECT_TRUE(Offered().empty());  // one of the run is still running
    At(p, 2)->SetState(kDone, 0);
    mManager.Hourglass();
    EXPECT_EQ(Offered(), (std::vector<RZSequenceElement*>{At(p, 3)}));
    At(p, 3)->SetState(kDone, 0);
    // With the last run finished nothing is pending, and that makes the sequence ready for the
    // clean-up. Launching it again must report false and queue nothing.
    EXPECT_EQ(p->mulPending, 0u);
    EXPECT_TRUE(p->IsToBeDeleted());
    EXPECT_FALSE(p->Launch());  // everything launched: nothing starts
    mManager.Hourglass();
    EXPECT_TRUE(Offered().empty());
}

TEST_F(Sequences, AStoppedElementCountsInItsRunButIsNotStartedAndClassNineGoesAtOnce)
{
    auto* pSequence = MakeSequence(&mActor, {1, 1, 2});
    // Written straight into the field before the launch, so no state change runs and no stop
    // spreads to the neighbours.
    At(pSequence, 1)->mulState = kStopped;
    mManager.LaunchSequence(nullptr, 0, pSequence);
    // Two elements share step 1, and the stopped one is counted although it will not be offered.
    // When the other is done the count goes from 2 to 1 and stays there, so step 2 is not reached.
    EXPECT_EQ(pSequence->mulPending, 2u);
    mManager.Hourglass();
    EXPECT_EQ(Offered(), (std::vector<RZSequenceElement*>{At(pSequence, 0)}));
    At(pSequence, 0)->SetState(kDone, 0);
    mManager.Hourglass();
    EXPECT_TRUE(Offered().empty());  // the run never completes
    EXPECT_EQ(pSequence->mulPending, 1u);

    // Class 9 is offered within the launch itself, the other waits for the pass.
    auto* pIdle = MakeSequence(&mActor, {1, 1});
    // Both elements share step 1; the priority alone decides that this one skips the queue.
    At(pIdle, 0)->mulPriority = 9;
    mManager.LaunchSequence(nullptr, 0, pIdle);
    EXPECT_EQ(Offered(), (std::vector<RZSequenceElement*>{At(pIdle, 0)}));
    // An assertion that ends the test, because GetFirst below relies on the queue holding an
    // element.
    ASSERT_EQ(mManager.mlistToBeLaunched.GetSize(), 1u);
    EXPECT_EQ(mManager.mlistToBeLaunched.GetFirst(), At(pIdle, 1));
}

TEST_F(Sequences, ReadyWithNothingPendingStartsNothingAndKeepsZero)
{
    auto* pSequence = MakeSequence(&mActor, {1, 2});
    mManager.LaunchSequence(nullptr, 0, pSequence);
    mManager.Hourglass();
    // Throws away the offer of the first element, so that the next comparison sees the second
    // alone.
    Offered();
    // Each run ends, then one more Ready comes: the count stays at 0 and
    // nothing starts.
    At(pSequence, 0)->SetState(kDone, 0);
    mManager.Hourglass();
    EXPECT_EQ(Offered(), (std::vector<RZSequenceElement*>{At(pSequence, 1)}));
    At(pSequence, 1)->SetState(kDone, 0);
    EXPECT_EQ(pSequence->mulPending, 0u);
    // A surplus call, as if one more element had reported. The count has to stop at 0: an unsigned
    // count lowered once more would wrap to a huge value and the sequence would look unfinished.
    pSequence->Ready(nullptr);
    EXPECT_EQ(pSequence->mulPending, 0u);
    mManager.Hourglass();
    EXPECT_TRUE(Offered().empty());
}

TEST_F(Sequences, WhenASequenceIsToBeDeleted)
{
    // With no elements there is nothing left to wait for, so an empty sequence counts as finished.
    RZSequence empty;
    EXPECT_TRUE(empty.IsToBeDeleted());
    struct Case
    {
        std::vector<uint32_t> vecStates;
        uint32_t ulRunning;
        bool bDelete;
    };
    // Done, refused and stopped are final states; new, running and postponed are not, and one of
    // them is enough to keep the sequence. The last case has two done elements but mulRunning at
    // 1, which keeps it as well: both the states and the counter must agree.
    const Case cases[] = {
        {{kDone, kDone}, 0, true},     {{kDone, kRefused, kStopped}, 0, true}, {{kDone, kNew}, 0, false},
        {{kDone, kRunning}, 0, false}, {{kPostponed, kDone}, 0, false},        {{kDone, kDone}, 1, false},
    };
    for (const Case& c : cases)
    {
        // The sequence is not given to the manager, so the unique_ptr deletes it. Its states and
        // counter are set by hand to reach combinations without playing them through.
        std::unique_ptr<RZSequence> p(MakeSequence(&mActor, std::vector<uint32_t>(c.vecStates.size(), 1)));
        for (size_t ul = 0; ul < c.vecStates.size(); ++ul)
            At(p.get(), static_cast<int32_t>(ul))->mulState = c.vecStates[ul];
        p->mulRunning = c.ulRunning;
        EXPECT_EQ(p->IsToBeDeleted(), c.bDelete) << c.vecStates.size() << " running " << c.ulRunning;
    }
}

// ---- The manager's launch pass ---------------------------------------------------------

TEST_F(Sequences, APassLaunchesAtMostAThousandOldestFirstWithLateComersAtTheBack)
{
    std::vector<RZSequenceElement*> vecQueued;
    auto* pSequence = new RZSequence;
    for (int i = 0; i < 1500; ++i)
    {
        auto* pElement = new RZSequenceElement(1, 1, &mActor);
        pElement->AppendToSequence(pSequence);
        vecQueued.push_back(pElement);
    }
    // Put into the list directly instead of being launched, so the queue holds exactly what the
    // loop below registers, in that order.
    mManager.mlistSequences.InsertLast(pSequence);
    for (RZSequenceElement* p : vecQueued)
        mManager.RegisterSequenceElementToGo(p);
    // Of the 1500 queued elements the first pass takes indexes 0 to 999 and leaves 500; the second
    // pass takes 1000 to 1499.
    mManager.Hourglass();
    std::vector<RZSequenceElement*> vecOffered = Offered();
    EXPECT_EQ(vecOffered, std::vector<RZSequenceElement*>(vecQueued.begin(), vecQueued.begin() + 1000));
    EXPECT_EQ(mManager.mlistToBeLaunched.GetSize(), 500u);
    mManager.Hourglass();
    EXPECT_EQ(Offered(), std::vector<RZSequenceElement*>(vecQueued.begin() + 1000, vecQueued.end()));

    // Registered during the pass: behind what was queued, in the same pass.
    RZSequenceElement a(1, 1, &mActor), b(1, 1, &mActor), c(1, 1, &mActor);
    // Registers c while a is being offered, when b is already waiting. The queue is then b, c, so
    // the order is a, b, c within one pass. A pass that worked on a copy of the queue would miss
    // c.
    mActor.mInstruct = [&](RZSequenceElement* p) {
        if (p == &a)
            mManager.RegisterSequenceElementToGo(&c);
        return true;
    };
    mManager.RegisterSequenceElementToGo(&a);
    mManager.RegisterSequenceElementToGo(&b);
    mManager.Hourglass();
    EXPECT_EQ(Offered(), (std::vector<RZSequenceElement*>{&a, &b, &c}));
}

TEST_F(Sequences, ImmediateCommandsAreNeverQueuedAndASingleElementIsStepOne)
{
    // The constructor takes step, command and owner. The step 5 given here must be replaced by 1,
    // since the element becomes the only one of a new sequence.
    auto* pImmediate = new RZSequenceElement(5, 31, &mActor);
    RZSequence* pSequence = mManager.LaunchSequenceElement(nullptr, 0, pImmediate);
    EXPECT_EQ(pImmediate->mulStep, 1u);
    EXPECT_EQ(pImmediate->mpSequence, pSequence);
    EXPECT_EQ(mManager.mlistToBeLaunched.GetSize(), 0u);
    // Read from the log itself because an immediate command is recorded as 'E', which Offered()
    // would drop. It has already reached the actor although no Hourglass has run.
    EXPECT_EQ(mvecLog, (std::vector<Call>{{'E', pImmediate}}));
    EXPECT_TRUE(mManager.Exists(pSequence));

    auto* pQueued = new RZSequenceElement(0, 1, &mActor);
    mManager.LaunchSequenceElement(nullptr, 0, pQueued);
    EXPECT_EQ(pQueued->mulStep, 1u);
    // The query matches owner and command. Command 0 stands for whichever command is queued, but
    // it does not widen the owner: asked about another actor it still answers false.
    EXPECT_TRUE(mManager.SequenceElementIsAboutToBeLaunched(&mActor, 1));
    EXPECT_TRUE(mManager.SequenceElementIsAboutToBeLaunched(&mActor, 0));
    EXPECT_FALSE(mManager.SequenceElementIsAboutToBeLaunched(&mActor, 2));
    TestActor other;
    EXPECT_FALSE(mManager.SequenceElementIsAboutToBeLaunched(&other, 0));
}

TEST_F(Sequences, QueuedElementsOfAnOwnerStopOrLeave)
{
    TestActor other;
    other.mInstruct = TakeAsRunning;
    auto* pFirst = new RZSequence;
    auto* pSecond = new RZSequence;
    std::vector<RZSequenceElement*> vec{new RZSequenceElement(1, 1, &mActor), new RZSequenceElement(2, 1, &other),
                                        new RZSequenceElement(1, 1, &mActor)};
    // The first sequence holds elements of two owners and the second holds one of mActor's, so a
    // stop aimed at mActor can spread to the other owner inside the first sequence.
    vec[0]->AppendToSequence(pFirst);
    vec[1]->AppendToSequence(pFirst);
    vec[2]->AppendToSequence(pSecond);
    mManager.mlistSequences.InsertLast(pFirst);
    mManager.mlistSequences.InsertLast(pSecond);
    for (RZSequenceElement* p : vec)
        mManager.RegisterSequenceElementToGo(p);
    vec[2]->mulPriority = 2;  // below the stop: left queued

    // Asks for mActor's queued elements to be stopped with priority 6. vec[0] is stopped and
    // leaves the queue, vec[2] with its priority 2 is untouched, and vec[1] is reached through the
    // sequence, not through the owner.
    mManager.StopNotYetLaunchedSequenceElements(&mActor, 6);
    EXPECT_EQ(vec[0]->mulState, kStopped);
    EXPECT_EQ(vec[2]->mulState, kNew);
    // Three were queued and vec[0] has left, so vec[1] moves to the front with vec[2] behind it.
    ASSERT_EQ(mManager.mlistToBeLaunched.GetSize(), 2u);
    // The other's element was stopped by the spread but is still queued.
    EXPECT_EQ(mManager.mlistToBeLaunched.Get(0), vec[1]);
    EXPECT_EQ(vec[1]->mulState, kStopped);

    // Removal goes by owner and ignores priority, so vec[2], which withstood the stop, leaves now.
    // The stopped vec[1] stays because it belongs to the other actor.
    mManager.RemoveQueuedElementsOf(&mActor);
    ASSERT_EQ(mManager.mlistToBeLaunched.GetSize(), 1u);
    EXPECT_EQ(mManager.mlistToBeLaunched.GetFirst(), vec[1]);
}

// ---- Clean-up --------------------------------------------------------------------------

TEST_F(Sequences, CleanUpDeletesFinishedSequencesAndTheQueueForgetsTheirElements)
{
    // A queued element whose predecessor's stop spread to it: its sequence
    // is finished while the queue still names it.
    auto* pStopped = MakeSequence(&mActor, {1, 2});
    mManager.mlistSequences.InsertLast(pStopped);
    // Set by hand so that the stop below acts on a running element without a launch pass, which
    // would also have consumed the queue.
    At(pStopped, 0)->mulState = kRunning;
    mManager.RegisterSequenceElementToGo(At(pStopped, 1));
    // The stop passes on to the next element, the queued one. Both are now final, so the sequence
    // is deletable although the queue still refers to it.
    At(pStopped, 0)->SetState(kStopped, 1);
    ASSERT_EQ(States(pStopped), (std::vector<uint32_t>{kStopped, kStopped}));

    auto* pLive = MakeSequence(&mActor, {1});
    auto* pDone = MakeSequence(&mActor, {1});
    At(pDone, 0)->mulState = kDone;
    // A live element whose postponed link names a finished one.
    At(pLive, 0)->mpPostponedElement = At(pDone, 0);
    mManager.mlistSequences.InsertLast(pLive);
    mManager.mlistSequences.InsertLast(pDone);
    // An empty sequence behind a finished one: both must go in the same clean-up. A walk that
    // stepped on after removing pDone would skip this one, since it moves up into the freed place.
    mManager.mlistSequences.InsertLast(new RZSequence);
    RZSequenceElement* pQueuedLive = At(pLive, 0);
    mManager.RegisterSequenceElementToGo(pQueuedLive);
    // Taken before the clean-up, because afterwards the sequence it is looked up through no longer
    // exists.
    RZSequenceElement* pGone = At(pStopped, 0);

    // Four sequences go in and one comes out. Besides deleting, the clean-up has to clear two
    // kinds of reference to the deleted elements, the queue entries and the postponed links of
    // surviving elements; otherwise the next pass would use freed memory.
    mManager.FridayEveningCleanUp();
    ASSERT_EQ(mManager.mlistSequences.GetSize(), 1u);
    EXPECT_EQ(mManager.mlistSequences.GetFirst(), pLive);
    EXPECT_EQ(pQueuedLive->mpPostponedElement, nullptr);
    ASSERT_EQ(mManager.mlistToBeLaunched.GetSize(), 1u);
    EXPECT_EQ(mManager.mlistToBeLaunched.GetFirst(), pQueuedLive);
    EXPECT_FALSE(mManager.Exists(pStopped));
    EXPECT_TRUE(mManager.Exists(pQueuedLive));
    // Deleted: looked for by address, never read (the sanitizer would see it).
    EXPECT_FALSE(mManager.Exists(pGone));
    mManager.Hourglass();  // launches only the live one
    EXPECT_EQ(Offered(), (std::vector<RZSequenceElement*>{pQueuedLive}));
}

// ---- Saving and relinking ------------------------------------------------------------------

namespace
{
// Adds the saved files and a small world of two sequences built by hand. Loading has two stages
// that the tests keep apart: Serialize rebuilds sequences, elements and queue, and
// SetAllPreSerializedPointers then turns saved ids into pointers.
class ManagerSave : public Sequences
{
protected:
    ManagerSave()
    {
        // The constructor body runs after the members are built, so mScratch exists before the
        // fixture files are written.
        element_test::WriteFixtures();
    }

    // Gives an element of whichever class the same common fields, overwriting what its constructor
    // set, including the id. Returning the pointer lets the caller append it to a sequence in the
    // same statement.
    RZSequenceElement* Base(RZSequenceElement* p, uint32_t ulID, uint32_t ulState, uint32_t ulStep)
    {
        p->mulCommand = 32;
        p->mulState = ulState;
        p->mulStep = ulStep;
        p->mulPriority = 11;
        p->mulID = ulID;
        p->mulPlannedPosture = 1;
        p->mulPlannedActionState = 2;
        p->mubDeletionMark = p->mubQuickActionCopy = 1;
        p->mpOwner = mFixture.mpSeven.get();
        return p;
    }
    // Sets the counters as if the sequence had been launched, without launching it, so nothing is
    // queued or offered as a side effect. The manager owns the result.
    RZSequence* Sequence(uint32_t ulID, uint32_t ulRunning)
    {
        auto* p = new RZSequence;
        p->mulID = ulID;
        p->mbLaunched = true;
        p->mulCurrentStep = 1;
        p->mulPending = 1;
        p->mulNextIndex = 1;
        p->mulRunning = ulRunning;
        mManager.mlistSequences.InsertLast(p);
        return p;
    }
    // The fixture writer's world of two sequences.
    void BuildWorld()
    {
        // Sequence 9 gets elements 500 and 501, sequence 10 gets 502 and 503. Their order in the
        // lists is what Element() indexes, so 503 is Element(1, 1).
        RZSequence* p9 = Sequence(9, 1);
        RZSequence* p10 = Sequence(10, 0);
        mp500 = Base(new RZSequenceElement, 500, kRunning, 1);
        auto* pOrder = new RZOrder;
        pOrder->mulAnimation = 612;
        pOrder->mulParameterB = 8;
        float f = 2.5f;
        // The parameter is an integer word that carries a float's bits. Assigning 2.5f would
        // convert it to 2, whereas the copy stores 0x40200000.
        std::memcpy(&pOrder->mulParameterA, &f, 4);
        pOrder->mbActionDone = true;
        pOrder->mulID = 41;
        pOrder->mPoint = KWGeoPoint2D(100.0f, 50.5f);
        pOrder->mpElement = mFixture.mpSeven.get();
        mp500->InsertOrderAsLast(pOrder);
        mp500->AppendToSequence(p9);
        auto* p501 = new RZSequenceElementGeneric;
        Base(p501, 501, kNew, 3)->AppendToSequence(p9);
        p501->SetProperty(9, 4u);
        auto* p502 = new RZSequenceElementInteraction;
        p502->mpSecondElement = mFixture.mpEight.get();
        Base(p502, 502, kPostponed, 1)->AppendToSequence(p10);
        auto* p503 = new RZSequenceElementDamage;
        p503->mpAttacker = mFixture.mpEight.get();
        p503->mpWeapon = mFixture.mpNine.get();
        p503->mulDamage = 35;
        p503->mulStun = 100;
        p503->mfFactor = 0.75f;
        Base(p503, 503, kNew, 2)->AppendToSequence(p10);
        // A link from the first sequence into the second. It names an element that comes later in
        // load order, so it can be resolved once both sequences are present.
        mp500->mpPostponedElement = p502;
        mManager.mlistToBeLaunched.InsertLast(p501);
    }
    void Counters()
    {
        // The id counters are static and part of what is compared, so they are set to fixed values
        // before a save. Otherwise the bytes would depend on how many objects had been made
        // earlier in the program.
        RZOrder::mulNextID = 7000;
        RZSequence::mulNextID = 60;
        RZSequenceElement::mulNextID = 900;
    }
    bool LoadManager(const std::string& strName)
    {
        KWFile file;
        EXPECT_EQ(file.Open(strName, KWFile::kModeRead), 0);
        // Serialize both saves and loads; the mode in which the file was opened decides which.
        return mManager.Serialize(file);
    }
    RZSequenceElement* Element(int32_t slSequence, int32_t slElement)
    {
        return mManager.mlistSequences[slSequence]->mlistElements[slElement];
    }

    tw_test::ScratchDir mScratch;
    element_test::FixtureElements mFixture{mWorld};
    RZSequenceElement* mp500 = nullptr;
};
}  // namespace

TEST_F(ManagerSave, TheWorldSavesAsTheWriterLaysItOutAndRelinksAfterLoading)
{
    BuildWorld();
    Counters();
    EXPECT_EQ(Written("manager.bin", [&](KWFile& f) { EXPECT_TRUE(mManager.Serialize(f)); }),
              tw_test::ReadFile("seq_manager.bin"));

    // An actor's pointers into the sequences, read before the relinking.
    RZSequenceElement* pActorElement = mp500;
    RZSequence* pActorSequence = mManager.mlistSequences.GetFirst();
    RZOrder* pActorOrder = mp500->GetCurrentOrder();
    // Nothing in these bytes tells the three pointers apart, so the reads further down must follow
    // the same order: element, sequence, order.
    const std::string strPointers = Written("pointers.bin", [&](KWFile& f) {
        EXPECT_TRUE(mManager.PreSerializePointer(f, &pActorElement, false));
        EXPECT_TRUE(mManager.PreSerializePointer(f, &pActorSequence));
        EXPECT_TRUE(mManager.PreSerializePointer(f, &pActorOrder));
    });

    // Loading replaces the manager's content: two sequences remain afterwards, not four. The three
    // actor pointers still hold addresses from before the load until they are read back.
    ASSERT_TRUE(LoadManager("seq_manager.bin"));
    {
        KWFile file;
        ASSERT_EQ(file.Open("pointers.bin", KWFile::kModeRead), 0);
        EXPECT_TRUE(mManager.PreSerializePointer(file, &pActorElement, false));
        EXPECT_TRUE(mManager.PreSerializePointer(file, &pActorSequence));
        EXPECT_TRUE(mManager.PreSerializePointer(file, &pActorOrder));
    }
    // Null from the moment they are queued.
    EXPECT_TRUE(pActorElement == nullptr && pActorSequence == nullptr && pActorOrder == nullptr);
    // Loading itself constructs four elements, yet the next id must still be the 900 set before
    // the save.
    EXPECT_EQ(RZSequenceElement::mulNextID, 900u);
    ASSERT_EQ(mManager.mlistSequences.GetSize(), 2u);
    ASSERT_EQ(mManager.mlistToBeLaunched.GetSize(), 1u);
    // The queue is resolved during the load itself, before the relinking stage below.
    EXPECT_EQ(mManager.mlistToBeLaunched.GetFirst(), Element(0, 1));

    ::testing::internal::CaptureStderr();
    // Fills every slot queued above as well as the links between elements. Errors go to stderr,
    // which is captured to show that none was reported.
    EXPECT_TRUE(mManager.SetAllPreSerializedPointers());
    EXPECT_EQ(::testing::internal::GetCapturedStderr().find("Error"), std::string::npos);
    RZSequenceElement* p500 = Element(0, 0);
    EXPECT_EQ(p500->mulID, 500u);
    EXPECT_EQ(p500->mpNextElement, Element(0, 1));
    EXPECT_EQ(p500->mpPostponedElement, Element(1, 0));
    EXPECT_EQ(Element(1, 0)->mpNextElement, Element(1, 1));
    EXPECT_EQ(Element(1, 1)->mpNextElement, nullptr);
    EXPECT_EQ(Element(1, 1)->mpSequence, mManager.mlistSequences[1]);
    EXPECT_EQ(pActorElement, p500);
    EXPECT_EQ(pActorSequence, mManager.mlistSequences[0]);
    EXPECT_EQ(pActorOrder, p500->GetCurrentOrder());
    // A sum of 0 means that each of the three waiting lists is empty, so no slot is written a
    // second time by a later load.
    EXPECT_EQ(mManager.mlistPendingElementSlots.GetSize() + mManager.mlistPendingOrderSlots.GetSize() +
                  mManager.mlistPendingSequenceSlots.GetSize(),
              0u);
    // The kind decides which class is built on loading: 3 gives the interaction element, 1 the
    // damage element.
    EXPECT_EQ(Element(1, 0)->mulKind, 3u);
    EXPECT_EQ(Element(1, 1)->mulKind, 1u);

    // Setting the counters back makes the second save comparable. Equal bytes then show that
    // loading and relinking lost nothing that is saved.
    Counters();
    EXPECT_EQ(Written("again.bin", [&](KWFile& f) { EXPECT_TRUE(mManager.Serialize(f)); }),
              tw_test::ReadFile("seq_manager.bin"));
}

TEST_F(ManagerSave, AWrongChainIsRepairedToTheListAndUnknownDeferredIdsAreNull)
{
    ASSERT_TRUE(LoadManager("seq_manager_bad_link.bin"));
    // A stale pointer: the slot is set to null without reading it.
    auto* pFreed = new RZSequenceElement;
    delete pFreed;
    RZSequenceElement* pElement = pFreed;
    RZSequence* pSequence = nullptr;
    RZOrder* pOrder = nullptr;
    // Three ids of four bytes, 4242 to 4244, which the error messages below repeat. The length is
    // given because the zero bytes would otherwise end the string early.
    tw_test::WriteFile("unknown.bin", std::string("\x92\x10\0\0\x93\x10\0\0\x94\x10\0\0", 12));
    {
        KWFile file;
        ASSERT_EQ(file.Open("unknown.bin", KWFile::kModeRead), 0);
        EXPECT_TRUE(mManager.PreSerializePointer(file, &pElement, false));
        EXPECT_TRUE(mManager.PreSerializePointer(file, &pSequence));
        EXPECT_TRUE(mManager.PreSerializePointer(file, &pOrder));
    }
    EXPECT_EQ(pElement, nullptr);
    ::testing::internal::CaptureStderr();
    // Ids that cannot be found are reported, not fatal: the call still returns true and the slots
    // stay null. A queued element with an unknown id is treated more strictly, as the next test
    // shows.
    EXPECT_TRUE(mManager.SetAllPreSerializedPointers());
    const std::string strErr = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(strErr.find("Error when loading: Sequence element linkage incorrect"), std::string::npos);
    EXPECT_NE(strErr.find("Unable to set pre-serialized sequence element pointer (4242)."), std::string::npos);
    EXPECT_NE(strErr.find("Unable to set pre-serialized sequence pointer (4243)."), std::string::npos);
    EXPECT_NE(strErr.find("Unable to set pre-serialized order pointer (4244)."), std::string::npos);
    EXPECT_TRUE(pElement == nullptr && pSequence == nullptr && pOrder == nullptr);
    EXPECT_EQ(Element(0, 0)->mpNextElement, Element(0, 1));
    EXPECT_EQ(Element(1, 1)->mpSequence, mManager.mlistSequences[1]);
}

TEST_F(ManagerSave, UnknownQueuedElementsAreFatal)
{
    // A death test runs its statement in a child process, so the aborted load leaves this
    // process's manager as it was.
    EXPECT_DEATH(LoadManager("seq_manager_unknown_queued.bin"),
                 "GENERALMOBILMACHUNG ! Trying to serialize an unknown sequence element !");
    // Saving a queued element whose sequence is no longer owned.
    RZSequenceElement orphan(1, 1, &mActor);
    mManager.mlistToBeLaunched.InsertLast(&orphan);
    EXPECT_DEATH(Written("orphan.bin", [&](KWFile& f) { mManager.Serialize(f); }),
                 "GENERALMOBILMACHUNG ! Trying to serialize an unknown sequence element !");
    // The orphan is a local and dies at the end of this body, before the fixture's manager does.
    // Clearing the list keeps the manager from being left with its address.
    mManager.mlistToBeLaunched.Clear();
}

TEST_F(ManagerSave, SequenceSectionUnlinkedRebuildsItsChainAndRefusesUnknownKinds)
{
    std::unique_ptr<RZSequence> pSequence(new RZSequence);
    pSequence->mulID = 11;
    pSequence->mbLaunched = true;
    pSequence->mulCurrentStep = 1;
    pSequence->mulPending = 2;
    pSequence->mulNextIndex = 2;
    pSequence->mulRunning = 1;
    auto* pInteraction = new RZSequenceElementInteraction;
    pInteraction->mpSecondElement = mFixture.mpEight.get();
    // Step, command and owner are placeholders that Base overwrites below; attacker, weapon,
    // damage, stun and factor are the values under test.
    auto* pDamage = new RZSequenceElementDamage(0, 0, nullptr, mFixture.mpEight.get(), mFixture.mpNine.get(), 35, 100, 0.75f);
    Base(new RZSequenceElement, 600, kNew, 1)->AppendToSequence(pSequence.get());
    Base(pInteraction, 601, kNew, 1)->AppendToSequence(pSequence.get());
    Base(pDamage, 602, kNew, 2)->AppendToSequence(pSequence.get());
    // With false the section is written without its links, so the loading side must derive the
    // chain from the order of the elements. No manager and no relinking stage take part.
    EXPECT_EQ(Written("sequence.bin", [&](KWFile& f) { EXPECT_TRUE(pSequence->Serialize(f, false)); }),
              tw_test::ReadFile("seq_sequence_unlinked.bin"));

    RZSequence loaded;
    KWFile file;
    ASSERT_EQ(file.Open("seq_sequence_unlinked.bin", KWFile::kModeRead), 0);
    ASSERT_TRUE(loaded.Serialize(file, false));
    EXPECT_TRUE(loaded.mbLaunched && loaded.mulCurrentStep == 1 && loaded.mulPending == 2 &&
                loaded.mulNextIndex == 2 && loaded.mulID == 11 && loaded.mulRunning == 1);
    ASSERT_EQ(loaded.mlistElements.GetSize(), 3u);
    EXPECT_EQ(At(&loaded, 0)->mpNextElement, At(&loaded, 1));
    EXPECT_EQ(At(&loaded, 1)->mpNextElement, At(&loaded, 2));
    EXPECT_EQ(At(&loaded, 2)->mpNextElement, nullptr);
    for (int32_t sl = 0; sl < 3; ++sl)
    {
        EXPECT_EQ(At(&loaded, sl)->mpSequence, &loaded);
        // Expected kinds by position: 0 for the plain element, 3 for the interaction, 1 for the
        // damage.
        EXPECT_EQ(At(&loaded, sl)->mulKind, static_cast<uint32_t>(sl == 0 ? 0 : sl == 1 ? 3 : 1));
    }

    ::testing::internal::CaptureStderr();
    for (const char* pszName : {"seq_sequence_kind5.bin"})
    {
        RZSequence bad;
        KWFile badFile;
        ASSERT_EQ(badFile.Open(pszName, KWFile::kModeRead), 0);
        // The load must report failure by its return value and still leave a sequence that can be
        // destroyed, which happens at the end of this loop body.
        EXPECT_FALSE(bad.Serialize(badFile, false)) << pszName;
    }
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("unknown sequence element kind"), std::string::npos);
}

TEST_F(ManagerSave, ADuplicateIdRelinksToTheFirstInLoadOrder)
{
    BuildWorld();
    // After this, id 500 names both Element(0, 0) and Element(1, 1), and the saved next link of
    // Element(1, 0) is 500 too.
    Element(1, 1)->mulID = 500;  // the damage element takes the move's id
    const std::string strSaved = Written("dup.bin", [&](KWFile& f) { EXPECT_TRUE(mManager.Serialize(f)); });
    tw_test::WriteFile("id500.bin", std::string("\xF4\x01\0\0", 4));
    ASSERT_TRUE(LoadManager("dup.bin"));
    RZSequenceElement* pSlot = nullptr;
    {
        KWFile file;
        ASSERT_EQ(file.Open("id500.bin", KWFile::kModeRead), 0);
        EXPECT_TRUE(mManager.PreSerializePointer(file, &pSlot, false));
    }
    ::testing::internal::CaptureStderr();
    EXPECT_TRUE(mManager.SetAllPreSerializedPointers());
    // The interaction's next link named the id: it found the move first, and
    // the chain check put it back.
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("linkage incorrect"), std::string::npos);
    // A search by id ends at its first match, so the slot gets the element of the first sequence.
    // Unlike the next link, a free slot has no list order to be corrected from.
    EXPECT_EQ(pSlot, Element(0, 0));
    EXPECT_EQ(Element(1, 0)->mpNextElement, Element(1, 1));
}

// A stop that reaches a waiting element through its own sequence leaves it
// stopped in another element's postponed chain; once its sequence is
// deleted, the chain must not launch it.
TEST_F(Sequences, AWaitingElementStoppedThroughItsSequenceLeavesTheChainWithIt)
{
    TestActor other;
    other.mInstruct = TakeAsRunning;
    auto* pCurrent = new RZSequenceElement(1, 1, &mActor);
    auto* pHolder = new RZSequence;
    pCurrent->AppendToSequence(pHolder);
    mManager.LaunchSequence(nullptr, 0, pHolder);
    mManager.Hourglass();
    ASSERT_EQ(pCurrent->mulState, kRunning);

    auto* pTogether = new RZSequence;
    auto* pOthers = new RZSequenceElement(1, 1, &other);
    auto* pWaiting = new RZSequenceElement(1, 1, &mActor);
    pOthers->AppendToSequence(pTogether);
    pWaiting->AppendToSequence(pTogether);
    // Replaced once pCurrent is already running, so it affects pWaiting alone: instead of
    // starting, it is put behind pCurrent. The other actor keeps its own answer, and pOthers runs.
    mActor.mInstruct = [&](RZSequenceElement* p) {
        p->Postpone(pCurrent);
        return true;
    };
    mManager.LaunchSequence(nullptr, 0, pTogether);
    mManager.Hourglass();
    ASSERT_EQ(pCurrent->mpPostponedElement, pWaiting);
    ASSERT_EQ(pOthers->mulState, kRunning);

    pOthers->mulPriority = 5;
    pWaiting->mulPriority = 8;
    pOthers->Stop(8);  // passes on to the next element, which is stopped
    EXPECT_EQ(pWaiting->mulState, kStopped);
    // The stop changed the state but not the link, so pCurrent still names a stopped element. The
    // link has to be cleared when the sequence is deleted.
    EXPECT_EQ(pCurrent->mpPostponedElement, pWaiting);
    // With one element done and the other stopped, both are final and the clean-up may delete the
    // sequence.
    pOthers->SetState(kDone, 0);
    mManager.FridayEveningCleanUp();
    ASSERT_FALSE(mManager.Exists(pTogether));
    EXPECT_EQ(pCurrent->mpPostponedElement, nullptr);
    // Empties the log so that the last check covers just what the end of pCurrent sets off.
    mvecLog.clear();
    pCurrent->SetState(kDone, 0);  // restarts nothing
    mManager.Hourglass();
    EXPECT_TRUE(Offered().empty());
}
