#include "KWThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>

TEST(EventTest, TimedWaitsReturnTrueWithoutTrigger)
{
    KWEvent event("");
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(event.WaitForEvent(0));
    EXPECT_TRUE(event.WaitForEvent(1));
}

TEST(EventTest, TriggerBeforeWaitIsKeptForTheNextWait)
{
    KWEvent event("early");
    EXPECT_TRUE(event.TriggerEvent());
    EXPECT_TRUE(event.WaitForEvent(-1));  // returns at once instead of hanging
    EXPECT_EQ(event.GetNumberOfWaiters(), 0u);
}

TEST(EventTest, OneTriggerWakesEveryWaiter)
{
    KWEvent event("both");
    std::atomic<int> slWoken{0};
    auto waiter = [&] {
        EXPECT_TRUE(event.WaitForEvent(-1));
        ++slWoken;
    };
    std::thread first(waiter), second(waiter);
    while (event.GetNumberOfWaiters() < 2)
        std::this_thread::yield();
    EXPECT_TRUE(event.TriggerEvent());
    first.join();
    second.join();
    EXPECT_EQ(slWoken.load(), 2);
}

// The path finder's hand-over: the worker looks at its status under its own
// lock and then waits; a request posted between the look and the wait must
// still wake it, or this loop never ends.
TEST(EventTest, HandOversBetweenStatusCheckAndWaitAreNotLost)
{
    KWEvent event("handover");
    std::mutex statusLock;
    int slPosted = 0, slTaken = 0;
    constexpr int kRequests = 2000;
    std::thread worker([&] {
        for (;;)
        {
            {
                std::lock_guard<std::mutex> guard(statusLock);
                if (slTaken < slPosted)
                {
                    ++slTaken;
                    if (slTaken == kRequests)
                        return;
                    continue;
                }
            }
            event.WaitForEvent(-1);
        }
    });
    for (int i = 0; i < kRequests; ++i)
    {
        for (;;)
        {
            std::lock_guard<std::mutex> guard(statusLock);
            if (slTaken == slPosted)
            {
                ++slPosted;
                break;
            }
        }
        event.TriggerEvent();
    }
    worker.join();
    EXPECT_EQ(slTaken, kRequests);
}

namespace
{
class ProbeThread : public KWThread
{
public:
    bool Created() const { return mbCreated != 0; }
};
}  // namespace

TEST(ThreadTest, FlagsBeforeAndAfterRun)
{
    {
        ProbeThread idle;  // destroyed without any SDL thread
        EXPECT_TRUE(idle.Suspend());
        EXPECT_FALSE(idle.Resume());
        EXPECT_FALSE(idle.Created());
    }
    ProbeThread thread;
    ASSERT_TRUE(thread.Run());
    EXPECT_TRUE(thread.Created());
    EXPECT_FALSE(thread.Suspend());
    EXPECT_TRUE(thread.Resume());
    // The destructor waits for the thread, whose Main returned at once.
}
