// The search thread with its real hand-overs, held at will on the latch:
// queue order, cancellation, restarts, stops and a soak.
#include <random>

#include "RZSequenceElementGeneric.h"
#include "RZSequenceManager.h"
#include "RZSequence.h"

#include "PathThreadSupport.h"

using path_test::ThreadTest;

namespace
{
class PathThreadTest : public ThreadTest
{
};

TEST_F(PathThreadTest, TurningOnAndOffTwiceOnlyReports)
{
    Finder().TurnOff();
    EXPECT_NE(mReports->Take().find("PATHFINDER : Already turned off!"), std::string::npos);
    ASSERT_TRUE(Finder().TurnOn());
    EXPECT_EQ(RZPathFinder::GetStatus(), RZPathFinder::kIdle);
    EXPECT_TRUE(Finder().TurnOn());
    std::string strReports = mReports->Take();
    EXPECT_NE(strReports.find("PATHFINDER : already turned on !"), std::string::npos);
    Finder().TurnOff();
    strReports = mReports->Take();
    EXPECT_NE(strReports.find("PATHFINDER : Turned off (status 1)!"), std::string::npos);
    EXPECT_NE(strReports.find("Waiting thread..."), std::string::npos);
    EXPECT_NE(strReports.find("Ok.\n"), std::string::npos);
    EXPECT_EQ(strReports.find("FORCING"), std::string::npos);
    EXPECT_FALSE(Finder().IsThreadRunning());
    EXPECT_EQ(RZPathFinder::GetStatus(), RZPathFinder::kOff);
}

// Behind one request anything is appended; further on, a request goes
// behind the last of its priority or better, and a player character's goes
// to the front unless the front is in work.
TEST_F(PathThreadTest, RequestsQueueByPriorityBehindTheFrontInWork)
{
    Finder().AddPathRequest(Request(0, 1));
    Finder().AddPathRequest(Request(3, 0));
    EXPECT_EQ(QueueActors(), (std::vector<RZElementActor*>{A(0), A(3)}));
    Finder().CancelPathRequest(A(3));
    Finder().AddPathRequest(Request(1, 1));
    Finder().AddPathRequest(Request(2, 3));
    Finder().AddPathRequest(Request(1, 2));
    EXPECT_EQ(QueueActors(), (std::vector<RZElementActor*>{A(0), A(1), A(1), A(2)}));
    // Off (status 0): nothing is in work, the player character goes first.
    Finder().AddPathRequest(Request(3, 0));
    EXPECT_EQ(QueueActors().front(), A(3));
    Finder().CancelPathRequest(A(3));
    EXPECT_EQ(QueueActors().front(), A(0));

    // With the front in work it goes second.
    mLatch.Close();
    ASSERT_TRUE(Finder().TurnOn());
    mLatch.AwaitEntered(1);
    EXPECT_EQ(RZPathFinder::GetStatus(), RZPathFinder::kSearching);
    Finder().AddPathRequest(Request(3, 0));
    EXPECT_EQ(QueueActors(), (std::vector<RZElementActor*>{A(0), A(3), A(1), A(1), A(2)}));
    mLatch.Open();
    AwaitResult();
    KWGeoPolyLine2DList path;
    RZpathRequest* pDone = Tick(path);
    ASSERT_NE(pDone, nullptr);
    EXPECT_EQ(pDone->mpActor, A(0));
    EXPECT_GT(path.Size(), 1u);
    delete pDone;
    EXPECT_EQ(RZPathFinder::mlpPathRequest->mpActor, A(3));
}

// An actor stuck where no free place is found near it is stopped with class
// 8 (work of class 8 ends, the stronger class 7 goes on), set waiting, and
// its request is refused with the report.
TEST_F(PathThreadTest, ARequestOfAnActorThatCannotBeFreedIsRefusedAndTheActorWaits)
{
    for (RZpriority current : {7u, 8u})
    {
        RZSequenceManager manager;
        path_test::Actor& actor = *mActors[0];
        actor.mpSequenceManager = &manager;
        actor.PlaceAt(KWGeoPoint2D(400.0f, 500.0f));
        auto* pSequence = new RZSequence;
        auto* pWork = new RZSequenceElement(1, 24, &actor);
        pWork->AppendToSequence(pSequence);
        manager.mlistSequences.InsertLast(pSequence);
        pWork->mulPriority = current;
        pWork->mulState = RZSequenceState::kRunning;
        actor.mpCurrentElement = pWork;

        Finder().AddPathRequest(Request(0, 1));
        EXPECT_EQ(Finder().GetRequests().Size(), 0) << current;
        EXPECT_NE(mReports->Take().find("UNERZÖRT : Path request impossible, character cannot be extracted from its "
                                        "obstacle ("),
                  std::string::npos);
        EXPECT_EQ(pWork->mulState == RZSequenceState::kStopped, current == 8u) << current;
        // The wait is launched either way; it takes over only from stopped work.
        EXPECT_EQ(manager.mlistSequences.Size(), 2) << current;
        if (current == 8u)
        {
            ASSERT_NE(actor.mpCurrentElement, nullptr);
            EXPECT_EQ(actor.mpCurrentElement, actor.mpIdleElement);
            EXPECT_EQ(actor.mpCurrentElement->mulCommand, 25u);
            EXPECT_EQ(actor.mpCurrentElement->mulPriority, 9u);
        }
        else
            EXPECT_EQ(actor.mpCurrentElement, pWork);

        actor.mpCurrentElement = nullptr;
        actor.mpIdleElement = nullptr;
        actor.mpSequenceManager = nullptr;
        manager.mlistToBeLaunched.Clear();
        manager.mlistSequences.Destroy();
    }
}

// The request in work is marked: its search stops at the mark, its result
// is dropped and it is deleted when collected, and the next one is handed
// over in the same call. Only the actor's first queued request behind the
// front goes at once.
TEST_F(PathThreadTest, CancellingTheRequestInWorkDropsItsResultOnCollection)
{
    for (size_t ul : {0, 1, 2, 1, 1})
        Finder().AddPathRequest(Request(ul, 1));
    mLatch.Close();
    ASSERT_TRUE(Finder().TurnOn());
    mLatch.AwaitEntered(1);
    Finder().CancelPathRequest(A(0));
    Finder().CancelPathRequest(A(1));
    EXPECT_EQ(QueueActors(), (std::vector<RZElementActor*>{A(0), A(2), A(1), A(1)}));
    EXPECT_TRUE(RZPathFinder::mbIgnoreNextPath.load());
    mLatch.Open();
    AwaitResult();
    EXPECT_EQ(RZPathFinder::GetResultPath().Size(), 0u);  // abandoned
    KWGeoPolyLine2DList path;
    EXPECT_EQ(Tick(path), nullptr);
    EXPECT_EQ(QueueActors(), (std::vector<RZElementActor*>{A(2), A(1), A(1)}));
    EXPECT_EQ(RZPathFinder::mlpPathRequest->mpActor, A(2));
    EXPECT_FALSE(RZPathFinder::mbIgnoreNextPath.load());
    AwaitResult();
    RZpathRequest* pDone = Tick(path);
    ASSERT_NE(pDone, nullptr);
    EXPECT_EQ(pDone->mpActor, A(2));
    delete pDone;
}

// A cancelled front leaves with its result; a player character's request
// made meanwhile, or once the queue is idle, gets a valid result of its own.
TEST_F(PathThreadTest, ANewFrontNeverInheritsACancellation)
{
    Finder().AddPathRequest(Request(0, 1));
    mLatch.Close();
    ASSERT_TRUE(Finder().TurnOn());
    mLatch.AwaitEntered(1);
    Finder().CancelPathRequest(A(0));
    mLatch.Open();
    AwaitResult();
    Finder().AddPathRequest(Request(3, 0));
    KWGeoPolyLine2DList path;
    EXPECT_EQ(Tick(path), nullptr);
    AwaitResult();
    RZpathRequest* pDone = Tick(path);
    ASSERT_NE(pDone, nullptr);
    EXPECT_EQ(pDone->mpActor, A(3));
    EXPECT_GT(path.Size(), 1u);
    delete pDone;

    // Status 1: a front not in work goes at once.
    EXPECT_EQ(RZPathFinder::GetStatus(), RZPathFinder::kIdle);
    Finder().AddPathRequest(Request(0, 1));
    Finder().CancelPathRequest(A(0));
    EXPECT_EQ(Finder().GetRequests().Size(), 0);
    Finder().AddPathRequest(Request(3, 0));
    EXPECT_EQ(Tick(path), nullptr);
    AwaitResult();
    pDone = Tick(path);
    ASSERT_NE(pDone, nullptr);
    EXPECT_EQ(pDone->mpActor, A(3));
    delete pDone;
    EXPECT_EQ(RZPathFinder::GetStatus(), RZPathFinder::kIdle);
}

// A stop during a search drops it; the same request is searched anew after
// the restart. A cancellation pending at the stop is not lost by it.
TEST_F(PathThreadTest, TurningOffDuringASearchSearchesTheFrontAgainAfterTurnOn)
{
    Finder().AddPathRequest(Request(0, 1));
    Finder().AddPathRequest(Request(1, 1));
    mLatch.Close();
    ASSERT_TRUE(Finder().TurnOn());
    mLatch.AwaitEntered(1);
    // The stop waits for the search; the latch opens once the stop is made.
    std::thread opener([this] {
        while (RZPathFinder::GetStatus() != RZPathFinder::kOff)
            std::this_thread::yield();
        mLatch.Open();
    });
    Finder().TurnOff();
    opener.join();
    EXPECT_EQ(QueueActors(), (std::vector<RZElementActor*>{A(0), A(1)}));
    ASSERT_TRUE(Finder().TurnOn());
    AwaitResult();
    KWGeoPolyLine2DList path;
    RZpathRequest* pDone = Tick(path);
    ASSERT_NE(pDone, nullptr);
    EXPECT_EQ(pDone->mpActor, A(0));
    EXPECT_GT(path.Size(), 1u);
    delete pDone;
    AwaitResult();
    EXPECT_EQ(mLatch.Entered(), 3);  // twice for the first request, then the second
    delete Tick(path);

    // Cancel the request in work, stop, start: it never comes out.
    mLatch.Close();
    Finder().AddPathRequest(Request(2, 1));
    EXPECT_EQ(Tick(path), nullptr);
    mLatch.AwaitEntered(4);
    Finder().CancelPathRequest(A(2));
    std::thread opener2([this] {
        while (RZPathFinder::GetStatus() != RZPathFinder::kOff)
            std::this_thread::yield();
        mLatch.Open();
    });
    Finder().TurnOff();
    opener2.join();
    EXPECT_EQ(Finder().GetRequests().Size(), 0);
    ASSERT_TRUE(Finder().TurnOn());
    EXPECT_EQ(RZPathFinder::GetStatus(), RZPathFinder::kIdle);
    EXPECT_EQ(Tick(path), nullptr);
}

// A restart searches the front anew: one result, from the second search.
TEST_F(PathThreadTest, ARestartSearchesTheFrontAgainWithoutQueueingItTwice)
{
    Finder().AddPathRequest(Request(0, 1));
    mLatch.Close();
    ASSERT_TRUE(Finder().TurnOn());
    mLatch.AwaitEntered(1);
    Finder().RestartPathRequests();
    EXPECT_EQ(Finder().GetRequests().Size(), 1);
    mLatch.Open();
    AwaitResult();
    KWGeoPolyLine2DList path;
    EXPECT_EQ(Tick(path), nullptr);
    EXPECT_EQ(Finder().GetRequests().Size(), 1);
    AwaitResult();
    RZpathRequest* pDone = Tick(path);
    ASSERT_NE(pDone, nullptr);
    EXPECT_GT(path.Size(), 1u);
    delete pDone;
    EXPECT_EQ(mLatch.Entered(), 2);
    // A cancel after the restart still wins.
    Finder().AddPathRequest(Request(1, 1));
    mLatch.Close();
    EXPECT_EQ(Tick(path), nullptr);
    mLatch.AwaitEntered(3);
    Finder().RestartPathRequests();
    Finder().CancelPathRequest(A(1));
    mLatch.Open();
    AwaitResult();
    EXPECT_EQ(Tick(path), nullptr);
    EXPECT_EQ(Finder().GetRequests().Size(), 0);
}

// The tail of priorities 2 and 3 follows the visible box.
TEST_F(PathThreadTest, TheViewClassesAreReRankedByTheVisibleBox)
{
    mActors[1]->PlaceAt(KWGeoPoint2D(900, 900));
    Finder().AddPathRequest(Request(0, 1));
    Finder().AddPathRequest(Request(1, 2));  // outside: becomes 3
    Finder().AddPathRequest(Request(2, 3));  // inside: becomes 2
    mVisible = KWGeoBoundingBox2D(0.0f, 0.0f, 500.0f, 500.0f);
    ASSERT_TRUE(Finder().TurnOn());
    AwaitResult();
    KWGeoPolyLine2DList path;
    delete Tick(path);
    EXPECT_EQ(QueueActors(), (std::vector<RZElementActor*>{A(2), A(1)}));
    EXPECT_EQ(Finder().GetRequests().Get(0)->mubPriority, 2);
    EXPECT_EQ(Finder().GetRequests().Get(1)->mubPriority, 3);
    Finder().GetRequests().Get(1)->mulAnimation = 23;
    Finder().MakeSlow(A(1));
    EXPECT_EQ(Finder().GetRequests().Get(1)->mulAnimation, 19u);
}

// Suspended, the tick hands nothing over; resumed, it does. The front's
// sequence element counts as queued unless its cancellation is pending.
TEST_F(PathThreadTest, SuspendHoldsTheHandOverAndCancelledFrontsAreNotPresent)
{
    RZSequenceElementGeneric element(0, 32, A(0));
    element.mulID = 77;
    RZpathRequest* pRequest = Request(0, 1);
    pRequest->mpSequenceElement = &element;
    Finder().AddPathRequest(pRequest);
    ASSERT_TRUE(Finder().TurnOn());
    AwaitResult();
    KWGeoPolyLine2DList path;
    delete Tick(path);
    pRequest = Request(0, 1);
    pRequest->mpSequenceElement = &element;
    Finder().AddPathRequest(pRequest);
    Finder().Suspend();
    EXPECT_EQ(Tick(path), nullptr);
    EXPECT_EQ(RZPathFinder::GetStatus(), RZPathFinder::kSuspended);
    EXPECT_TRUE(Finder().CheckSequenceElementPresent(77));
    EXPECT_FALSE(Finder().CheckSequenceElementPresent(78));
    Finder().Resume();
    mLatch.Close();
    EXPECT_EQ(Tick(path), nullptr);
    mLatch.AwaitEntered(2);
    Finder().CancelPathRequest(A(0));
    EXPECT_FALSE(Finder().CheckSequenceElementPresent(77));
    mLatch.Open();
    AwaitResult();
    EXPECT_EQ(Tick(path), nullptr);
}

// About 10^5 hand-overs: random search times, random cancels and player
// characters' requests; every request comes out once or is cancelled, and
// the thread never stops answering (a watchdog ends a hang).
TEST_F(PathThreadTest, ASoakOfHandOversLosesNothing)
{
    RZPathFinder::mpSearchHook = [] {
        thread_local std::minstd_rand rng(7);
        for (uint32_t ul = rng() % 64; ul > 0; --ul)
            std::this_thread::yield();
    };
    std::atomic<uint32_t> ulProgress{0};
    std::atomic<bool> bDone{false};
    std::thread watchdog([&] {
        uint32_t ulSeen = 0;
        for (int iQuiet = 0; !bDone.load(); std::this_thread::sleep_for(std::chrono::milliseconds(100)))
        {
            const uint32_t ulNow = ulProgress.load();
            iQuiet = ulNow == ulSeen ? iQuiet + 1 : 0;
            ulSeen = ulNow;
            if (iQuiet > 600)
            {
                std::fprintf(stderr, "watchdog: no hand-over for 60 s\n");
                std::abort();
            }
        }
    });
    ASSERT_TRUE(Finder().TurnOn());
    std::srand(4242);
    uint32_t ulAdded = 0, ulOut = 0, ulCancelled = 0;
    KWGeoPolyLine2DList path;
    const uint32_t kulHandOvers = 100000;
    for (uint32_t ulTick = 0; ulOut + ulCancelled < kulHandOvers; ++ulTick)
    {
        if (Finder().GetRequests().Size() < 4 && ulAdded < kulHandOvers)
        {
            const size_t ulActor = static_cast<size_t>(std::rand() % 4);
            // Mostly goals the search refuses at once; now and then a real one.
            const bool bReal = std::rand() % 50 == 0;
            Finder().AddPathRequest(Request(ulActor, ulActor == 3 ? 0 : 1, bReal ? 700.0f : -100.0f, 500.0f));
            ++ulAdded;
        }
        if (std::rand() % 16 == 0 && Finder().GetRequests().Size() > 0)
        {
            // A marked front leaves when it is collected, and is counted then.
            const int32_t slBefore = Finder().GetRequests().Size();
            Finder().CancelPathRequest(A(static_cast<size_t>(std::rand() % 4)));
            ulCancelled += static_cast<uint32_t>(slBefore - Finder().GetRequests().Size());
        }
        const int32_t slBefore = Finder().GetRequests().Size();
        if (RZpathRequest* pDone = Tick(path))
        {
            ++ulOut;
            ulProgress.fetch_add(1);
            delete pDone;
        }
        else if (Finder().GetRequests().Size() < slBefore)
        {
            ulCancelled += static_cast<uint32_t>(slBefore - Finder().GetRequests().Size());
            ulProgress.fetch_add(1);
        }
        std::this_thread::yield();
    }
    bDone = true;
    watchdog.join();
    EXPECT_EQ(ulOut + ulCancelled, ulAdded);
    // How many searches a cancel overtakes depends on the scheduling (about
    // one in ten on a loaded machine); searches must still come out.
    EXPECT_GT(ulOut, kulHandOvers / 100);
}
}  // namespace
