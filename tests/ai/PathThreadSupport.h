// The threaded tests' pieces: a latch the search thread's hook waits on, a
// world that resolves element references by creation id, and a square
// level with a path finder and actors standing in the open.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "PathTestSupport.h"
#include "RZLevelEngine.h"
#include "TwInertElement.h"

namespace path_test
{
// Holds the thread's search step while closed.
class Latch
{
public:
    void Close()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mbClosed = true;
    }
    void Open()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mbClosed = false;
        mCondition.notify_all();
    }
    void Enter()
    {
        std::unique_lock<std::mutex> lock(mMutex);
        ++miEntered;
        mCondition.notify_all();
        mCondition.wait(lock, [this] { return !mbClosed; });
    }
    // Until the thread has taken that many hand-overs.
    void AwaitEntered(int iCount)
    {
        std::unique_lock<std::mutex> lock(mMutex);
        mCondition.wait(lock, [&] { return miEntered >= iCount; });
    }
    int Entered()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return miEntered;
    }

private:
    std::mutex mMutex;
    std::condition_variable mCondition;
    bool mbClosed = false;
    int miEntered = 0;
};

inline Latch* gpLatch = nullptr;
inline void LatchHook() { gpLatch->Enter(); }

// Element references by creation id among the known elements.
class IdWorld : public RZLevelEngine
{
public:
    IdWorld() { mpEngine = this; }
    ~IdWorld() override { mpEngine = nullptr; }
    bool SerializeElementPointer(KWFile& file, RZLevelElement*& pElement) override
    {
        return tw_test::SerializeByCreationId(file, pElement, mvecKnown);
    }
    std::vector<RZElement*> mvecKnown;
};

class ThreadTest : public PathTest
{
protected:
    void SetUp() override
    {
        PathTest::SetUp();
        ASSERT_TRUE(mLevel.Load("graph_square.qdp"));
        gpLatch = &mLatch;
        RZPathFinder::mpSearchHook = LatchHook;
        for (size_t ul = 0; ul < 4; ++ul)
        {
            mActors.push_back(std::make_unique<Actor>(ul == 3 ? RZElementType::kPC : RZElementType::kCivilian));
            mActors.back()->PlaceAt(KWGeoPoint2D(100.0f + 50.0f * ul, 100.0f));
            mActors.back()->mulCreationID = 101 + static_cast<uint32_t>(ul);
            mWorld.mvecKnown.push_back(mActors.back().get());
        }
        mReports.reset(new Capture);
    }
    void TearDown() override
    {
        mLatch.Open();
        if (mLevel.mpPathFinder && mLevel.mpPathFinder->IsThreadRunning())
            mLevel.mpPathFinder->TurnOff();
        RZPathFinder::mpSearchHook = nullptr;
        mReports.reset();
        gpLatch = nullptr;
    }

    // A request of the actor from its place to (700, 500): a path exists.
    RZpathRequest* Request(size_t ulActor, uint8_t ubPriority, float fGoalX = 700.0f, float fGoalY = 500.0f)
    {
        RZpathRequest* p = new RZpathRequest;
        p->mpActor = mActors[ulActor].get();
        p->mStart = mActors[ulActor]->GetPositionInterface()->GetPositionMap();
        p->mGoal = KWGeoPoint2D(fGoalX, fGoalY);
        p->mubPriority = ubPriority;
        return p;
    }
    RZPathFinder& Finder() { return *mLevel.mpPathFinder; }
    std::vector<RZElementActor*> QueueActors()
    {
        std::vector<RZElementActor*> actors;
        for (int32_t sl = 0; sl < Finder().GetRequests().Size(); ++sl)
            actors.push_back(Finder().GetRequests().Get(sl)->mpActor);
        return actors;
    }
    RZElementActor* A(size_t ul) { return mActors[ul].get(); }
    // Until the thread has a result ready (the watchdog of ctest ends a hang).
    static void AwaitResult()
    {
        while (RZPathFinder::GetStatus() != RZPathFinder::kResultReady)
            std::this_thread::yield();
    }
    // One tick: the result, or null when nothing valid came out.
    RZpathRequest* Tick(KWGeoPolyLine2DList& path)
    {
        RZpathRequest* pOut = nullptr;
        return Finder().ProcessPathRequests(&pOut, path, mVisible) ? pOut : nullptr;
    }

    // The reports of the path finder go to standard error; kept per test.
    struct Capture
    {
        Capture() { testing::internal::CaptureStderr(); }
        ~Capture() { mstrText += testing::internal::GetCapturedStderr(); }
        std::string Take()
        {
            mstrText += testing::internal::GetCapturedStderr();
            testing::internal::CaptureStderr();
            std::string str;
            str.swap(mstrText);
            return str;
        }
        std::string mstrText;
    };

    IdWorld mWorld;
    std::vector<std::unique_ptr<Actor>> mActors;
    Latch mLatch;
    KWGeoBoundingBox2D mVisible{0.0f, 0.0f, 1023.0f, 1023.0f};
    std::unique_ptr<Capture> mReports;
};
}  // namespace path_test
