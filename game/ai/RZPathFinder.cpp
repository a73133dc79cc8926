// The path finder's thread, its request queue and its save section.
#include "RZPathFinder.h"

#include <SDL.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <vector>

#include "KWError.h"
#include "KWFile.h"
#include "KWThread.h"
#include "RZElementActor.h"
#include "RZFastFindGrid.h"
#include "RZLevelEngine.h"
#include "RZSaveField.h"
#include "RZSectorMotion.h"
#include "RZSequenceElement.h"
#include "RZSequenceManager.h"
#include "Toolbox.h"

using rz_save::Refuse;
using rz_save::Value;

namespace
{
const char* const kSource = "RZpathfinder";
// The id that stands for no sequence element in the save section.
const uint32_t kulNone = 0xFFFFFFFF;
// The saved size of one request.
const uint32_t kulRequestBytes = 47;

// Guards the thread's transitions 2 -> 4 and 4 -> 3 and the stop.
struct GlobalMutex
{
    // Wraps the SDL mutex so that it exists before the first thread starts and is destroyed at
    // exit.
    GlobalMutex() : mpMutex(SDL_CreateMutex()) {}
    ~GlobalMutex() { SDL_DestroyMutex(mpMutex); }
    void Lock() { SDL_LockMutex(mpMutex); }
    void Unlock() { SDL_UnlockMutex(mpMutex); }
    SDL_mutex* mpMutex;
};
GlobalMutex pathfinder;

// The thread's end, so that TurnOff waits for it without fixed sleeps.
std::mutex gDoneMutex;
// Signals that mbThreadDone has turned true; the flag is set under gDoneMutex.
std::condition_variable gDoneCondition;
}  // namespace

// ---- Static state ---------------------------------------------------------
std::atomic<uint8_t> RZPathFinder::mubStatus{RZPathFinder::kOff};
// Marks the search in work as unwanted: its result is still collected, but dropped or searched
// again. Cancelling, restarting and stopping set it; collecting a result and TurnOn clear it.
std::atomic<bool> RZPathFinder::mbIgnoreNextPath{false};
std::atomic<bool> RZPathFinder::mbThreadDone{true};
// Called on the search thread, after it has taken a request and before it reads it.
std::atomic<RZPathFinder::SearchHook> RZPathFinder::mpSearchHook{nullptr};
// Points to the front of the queue while that request is in work. The queue stays the owner, so
// whoever removes the front has to clear this too.
RZpathRequest* RZPathFinder::mlpPathRequest = nullptr;
// Carries the result between the threads; the status tells when it may be read. GetPath copies it
// once the status is kResultReady.
KWGeoPolyLine2DList RZPathFinder::mPath;
KWEvent* RZPathFinder::geventWakeUp = nullptr;
KWArray<KWGeoVector2D> RZPathFinder::mListHalfDiagonals;
KWArray<RZpathGraphLayer> RZPathFinder::mListPathGraphLayers;
KWArray<RZpathGraphLayer> RZPathFinder::mListAlternativePathGraphLayers;
KWArray<KWArray<uint32_t>> RZPathFinder::marrayStates;
RZPathFinder::OwnedMoveLayers RZPathFinder::mMoveLayers;
RZPathFinder::OwnedMoveLayers RZPathFinder::mAlternativeMoveLayers;
KWArray<SectorToArea> RZPathFinder::mListSectorConversion;
std::vector<std::unique_ptr<RZpathGraphNode[]>> RZPathFinder::mvNodeBlocks;
std::vector<RZpathGraphLink> RZPathFinder::mvLinks;
std::vector<RZpathGraphLinkConfiguration> RZPathFinder::mvConfigurations;
RZFastFindGrid* RZPathFinder::mpGrid = nullptr;
uint16_t RZPathFinder::muwCurrentLayer = 0;
RZpathGraphArea* RZPathFinder::mlpCurrentPathGraphArea = nullptr;
RZmotionArea* RZPathFinder::mlpCurrentMotionArea = nullptr;
uint16_t RZPathFinder::muwCurrentHalfDiagonal = 0;
KWGeoVector2D RZPathFinder::mCurrentHalfDiagonal;
std::vector<RZpathGraphNode*> RZPathFinder::mListOpenNodes;
std::vector<float> RZPathFinder::mvOpenKeys;
RZpathGraphNode* RZPathFinder::mlpEndNode = nullptr;
float RZPathFinder::mfShortestDistanceFound = 2e10f;
uint16_t RZPathFinder::muwNumberOfAttempts = 1;
// Keeps its value through ResetStatics, unlike the node count below it.
uint32_t RZPathFinder::mulSearch = 0;
uint32_t RZPathFinder::mulNodeCount = 0;

// Frees from the inside out: the areas are reached through their layer, so they go before it. The
// list is emptied last, so that a second call finds nothing to delete.
void RZPathFinder::OwnedMoveLayers::DeleteAll()
{
    for (int32_t sl = 0; sl < Size(); ++sl)
    {
        RZmotionLayer* pLayer = (*this)[sl];
        for (int32_t slArea = 0; slArea < pLayer->Size(); ++slArea)
            delete (*pLayer)[slArea];
        delete pLayer;
    }
    Clear();
}

// ---- Life -----------------------------------------------------------------
RZPathFinder::RZPathFinder()
{
    // Has to come first: it clears the shared state, the grid pointer included, which the next
    // line sets.
    ResetStatics();
    mpGrid = RZFastFindGrid::mpFastFindGrid;
    // The level's own lists are kept aside while the shared pointers lead to this finder's lists;
    // the destructor puts them back.
    mpLevelMoveLayers = mlpListMoveLayers;
    mpLevelAlternativeMoveLayers = mlpListAlternativeMoveLayers;
    mlpListMoveLayers = &mMoveLayers;
    mlpListAlternativeMoveLayers = &mAlternativeMoveLayers;
    RZLevelPathFinder::mpPathFinder = this;
    RZElementsPathFinder::mpPathFinder = this;
}

RZPathFinder::~RZPathFinder()
{
    // The thread reads the queue and the graph, so it is stopped before either is freed.
    if (mpThread != nullptr)
        TurnOff();
    DeleteQueue();
    mMoveLayers.DeleteAll();
    mAlternativeMoveLayers.DeleteAll();
    mlpListMoveLayers = mpLevelMoveLayers;
    mlpListAlternativeMoveLayers = mpLevelAlternativeMoveLayers;
    // Another finder may have registered since; its registration is left alone.
    if (RZLevelPathFinder::mpPathFinder == this)
        RZLevelPathFinder::mpPathFinder = nullptr;
    if (RZElementsPathFinder::mpPathFinder == this)
        RZElementsPathFinder::mpPathFinder = nullptr;
    // A second mission in the same process starts from nothing.
    ResetStatics();
}

// Brings the shared state back to its starting values. It neither stops a thread nor deletes
// requests or move layers, so the destructor does those things first.
void RZPathFinder::ResetStatics()
{
    mubStatus.store(kOff);
    mbIgnoreNextPath.store(false);
    mbThreadDone.store(true);
    mlpPathRequest = nullptr;
    mPath.Delete();
    geventWakeUp = nullptr;
    mListHalfDiagonals.Clear();
    mListPathGraphLayers.Clear();
    mListAlternativePathGraphLayers.Clear();
    marrayStates.Clear();
    mListSectorConversion.Clear();
    // Frees the graph nodes. The raw pointers to nodes, the open list and the end node, are
    // cleared further down and must not be used in between.
    mvNodeBlocks.clear();
    mvLinks.clear();
    mvConfigurations.clear();
    mpGrid = nullptr;
    muwCurrentLayer = 0;
    mlpCurrentPathGraphArea = nullptr;
    mlpCurrentMotionArea = nullptr;
    muwCurrentHalfDiagonal = 0;
    mCurrentHalfDiagonal = KWGeoVector2D(0.0f, 0.0f);
    mListOpenNodes.clear();
    mvOpenKeys.clear();
    mlpEndNode = nullptr;
    mfShortestDistanceFound = 2e10f;
    muwNumberOfAttempts = 1;
    mulNodeCount = 0;
}

// Deletes the requests and clears the three pointers that may name one of them. The thread may be
// reading the front, so it has to be off when this is called.
void RZPathFinder::DeleteQueue()
{
    for (int32_t sl = 0; sl < mlistRequests.Size(); ++sl)
        delete mlistRequests[sl];
    mlistRequests.Clear();
    mpCancelledFront = nullptr;
    mpRestartedFront = nullptr;
    mlpPathRequest = nullptr;
}

// ---- Thread ---------------------------------------------------------------
bool RZPathFinder::TurnOn()
{
    if (mpThread != nullptr)
    {
        KWError(false, kSource, __LINE__, "PATHFINDER : already turned on !");
        return true;
    }
    // The event is made before the thread, which waits on it from its first round.
    geventWakeUp = new KWEvent("");
    KWError(false, kSource, __LINE__, "PATHFINDER : Turned on !");
    // TurnOff leaves the mark set; without this the first new result would be thrown away.
    mbIgnoreNextPath.store(false, std::memory_order_relaxed);
    if (mlistRequests.Size() != 0)
    {
        // Requests that came in while the finder was off start at once, with the front as it
        // stands and without a new ranking. The pointer is set before the status that tells the
        // thread to read it.
        mlpPathRequest = mlistRequests.GetFirst();
        mubStatus.store(kHandedOver, std::memory_order_release);
    }
    else
        mubStatus.store(kIdle, std::memory_order_release);
    // Cleared before the thread exists, so that a TurnOff right after cannot take the flag's old
    // value for a finished thread.
    mbThreadDone.store(false);
    mpThread = SDL_CreateThread(MainLoop, nullptr);
    if (mpThread == nullptr)
    {
        KWError(false, kSource, __LINE__, "Pathfinder error : Cannot create thread.");
        // No thread will ever wait on this event, and the finder counts as off, so it goes at
        // once.
        delete geventWakeUp;
        geventWakeUp = nullptr;
        mbThreadDone.store(true);
        return false;
    }
    return true;
}

// Ends the thread and waits until it is gone. The queue survives: after a later TurnOn a request
// interrupted here is searched from the beginning, while one already cancelled is deleted.
void RZPathFinder::TurnOff()
{
    if (mpThread == nullptr)
    {
        KWError(false, kSource, __LINE__, "PATHFINDER : Already turned off!");
        return;
    }
    KWError(false, kSource, __LINE__, "PATHFINDER : Turned off (status %d)!", GetStatus());
    // The thread looks at the status under this same lock before it moves to searching or to
    // result ready. Without it, such a move could overwrite the stop and the wait below would not
    // end.
    pathfinder.Lock();
    mubStatus.store(kOff, std::memory_order_release);
    mbIgnoreNextPath.store(true, std::memory_order_release);
    pathfinder.Unlock();
    // Triggered after the status is set, so that a sleeping thread wakes to find the stop.
    geventWakeUp->TriggerEvent();
    std::fputs("Waiting thread...", stderr);
    {
        // A search ends at its next expansion once the mark is set; one that
        // takes longer is waited for all the same: a killed thread would
        // leave the graph and the result half written.
        std::unique_lock<std::mutex> lock(gDoneMutex);
        if (!gDoneCondition.wait_for(lock, std::chrono::milliseconds(1050), [] { return mbThreadDone.load(); }))
        {
            std::fputs("FORCING...", stderr);
            gDoneCondition.wait(lock, [] { return mbThreadDone.load(); });
        }
    }
    // The done flag is set while the thread is still inside MainLoop, so it has to be joined as
    // well before the event is deleted.
    SDL_WaitThread(mpThread, nullptr);
    mpThread = nullptr;
    delete geventWakeUp;
    geventWakeUp = nullptr;
    std::fputs("Ok.\n", stderr);
    // Nothing is in work now: a cancelled front goes at once, a restarted
    // one is searched anew by the next hand-over anyway.
    if (mpCancelledFront != nullptr && mlistRequests.Size() != 0 && mlistRequests.GetFirst() == mpCancelledFront)
    {
        // The front may be the cancelled request, kept in the queue only because the thread could
        // be reading it.
        mlistRequests.DeleteFirst();
        delete mpCancelledFront;
    }
    mpCancelledFront = nullptr;
    mpRestartedFront = nullptr;
    mlpPathRequest = nullptr;
}

// Takes a handed-over request, searches its path, announces the result and sleeps until the next
// trigger. The status decides what each round does; a wake-up without a new hand-over just leads
// back to sleep.
int RZPathFinder::MainLoop(void*)
{
    KWError(false, kSource, __LINE__, "COOL : Entering pathfinder main loop");
    mbThreadDone.store(false);
    for (;;)
    {
        // Acquire pairs with the release of the hand-over, so the request pointer written before
        // the status is visible here.
        const uint8_t ubStatus = mubStatus.load(std::memory_order_acquire);
        if (ubStatus == kOff)
            break;
        if (ubStatus == kHandedOver)
        {
            pathfinder.Lock();
            // A stop between the look above and the lock must stand.
            const bool bTaken = mubStatus.load(std::memory_order_acquire) == kHandedOver;
            if (bTaken)
                mubStatus.store(kSearching, std::memory_order_release);
            pathfinder.Unlock();
            if (!bTaken)
                continue;
            if (SearchHook pHook = mpSearchHook.load())
                pHook();
            RZpathRequest* pRequest = mlpPathRequest;
            // Start and goal are copied, so the points stored in the request stay as they were
            // whatever the search does with them.
            KWGeoPoint2D start = pRequest->mStart;
            KWGeoPoint2D goal = pRequest->mGoal;
            FindPath(pRequest->muwLayer, pRequest->muwSector, pRequest->muwHalfDiagonal, start, goal);
            pathfinder.Lock();
            // A stop came during the search. The result is not announced, and the top of the loop
            // sees kOff and leaves.
            if (mubStatus.load(std::memory_order_acquire) == kOff)
            {
                pathfinder.Unlock();
                continue;
            }
            // Release makes the finished path visible to the thread that reads this status and
            // then copies the path.
            mubStatus.store(kResultReady, std::memory_order_release);
            pathfinder.Unlock();
        }
        // The event keeps a trigger that found no waiter: a hand-over made
        // since the look at the status wakes this wait at once.
        if (!geventWakeUp->WaitForEvent(-1))
            KWError(false, kSource, __LINE__, "Pathfinder error : WaitForEvent failed");
    }
    KWError(false, kSource, __LINE__, "COOL : Leaving pathfinder main loop");
    {
        // The flag changes under the mutex of the waiter. Otherwise the change and its signal
        // could fall between the waiter's test and its sleep, and the signal would be lost.
        std::lock_guard<std::mutex> lock(gDoneMutex);
        mbThreadDone.store(true);
    }
    gDoneCondition.notify_all();
    return 0;
}

// Stops may nest: with stop, stop, start, start, the first stop turns the thread off and the last
// start turns it on again.
void RZPathFinder::StopSearchThread()
{
    if (mulSwitchDepth++ == 0)
    {
        // Remembers whether there was a thread to stop, so that the matching start does not turn
        // on a finder that was off before.
        mbStoppedBySwitch = mpThread != nullptr;
        if (mbStoppedBySwitch)
            TurnOff();
    }
}

void RZPathFinder::StartSearchThread()
{
    // A start without a stop is ignored; the unsigned depth would wrap below 0.
    if (mulSwitchDepth == 0)
        return;
    if (--mulSwitchDepth == 0 && mbStoppedBySwitch)
    {
        mbStoppedBySwitch = false;
        TurnOn();
    }
}

// In this status ProcessPathRequests neither hands over a request nor collects a result, while new
// requests can still be queued.
void RZPathFinder::Suspend()
{
    mubStatus.store(kSuspended, std::memory_order_release);
    if (geventWakeUp != nullptr)
        geventWakeUp->TriggerEvent();
}

// Back to idle, from where the next ProcessPathRequests hands over the front of the queue.
void RZPathFinder::Resume()
{
    mubStatus.store(kIdle, std::memory_order_release);
    if (geventWakeUp != nullptr)
        geventWakeUp->TriggerEvent();
}

// ---- Queue ----------------------------------------------------------------
void RZPathFinder::AddPathRequest(RZpathRequest* pRequest)
{
    // The queue takes the request over: it may be deleted before this call returns, so the caller
    // must not use it afterwards.
    if (pRequest == nullptr)
        return;
    RZElementActor* pActor = pRequest->mpActor;
    // Without an actor, a grid or a position the start is queued unchecked, just as the caller
    // gave it.
    if (pActor != nullptr && mpGrid != nullptr && pActor->GetPositionInterface() != nullptr)
    {
        KWGeoBoundingBox2D box = pActor->GetPositionInterface()->GetMoveBoxMap();
        if (mpGrid->IsPositionAuthorized(box, pRequest->muwLayer))
            pRequest->mbExtracted = false;
        else
        {
            // The actor stands where his box does not fit. The search then starts from a free
            // position near him, and the flag records that the start was moved.
            pRequest->mbExtracted = true;
            if (!mpGrid->FindAuthorizedPosition(box, pRequest->muwLayer))
            {
                // No free position was found: the actor is halted, and the request is deleted
                // without ever reaching the queue.
                pActor->Stop(8);
                pActor->Wait(600);
                const KWGeoPoint2D& position = pActor->GetPositionInterface()->GetPositionMap();
                KWError(false, kSource, __LINE__,
                        "UNERZÖRT : Path request impossible, character cannot be extracted from its obstacle (%f,%f) !",
                        static_cast<double>(position.x), static_cast<double>(position.y));
                delete pRequest;
                return;
            }
            // FindAuthorizedPosition has moved the box, so its centre is the free place to start
            // from.
            pRequest->mStart = box.GetCenter();
        }
    }
    const int32_t slCount = mlistRequests.Size();
    // An empty queue or a lone front needs no sorting: the new request goes behind the front
    // whatever its priority.
    if (slCount < 2)
    {
        mlistRequests.InsertLast(pRequest);
        return;
    }
    // Lower numbers are served first, and equals keep their order of arrival. With priorities 1,
    // 1, 2, 3 a new 2 passes the 3 and stands behind the other 2. The front is left out of the
    // comparison.
    for (int32_t sl = slCount - 1; sl >= 1; --sl)
        if (mlistRequests.Get(sl)->mubPriority <= pRequest->mubPriority)
        {
            mlistRequests.Insert(pRequest, sl + 1);
            return;
        }
    // The new request outranks all those behind the front. A front in work has to stay at index 0,
    // because ProcessPathRequests takes the request there as the one the result belongs to.
    const uint8_t ubStatus = GetStatus();
    if (ubStatus == kHandedOver || ubStatus == kSearching || ubStatus == kResultReady)
        mlistRequests.Insert(pRequest, 1);
    else
        mlistRequests.InsertFirst(pRequest);
}

// Removes the actor's request at the front and at most one more behind it. A front in work stays
// in the queue, marked, until its result is collected or the thread is turned off.
void RZPathFinder::CancelPathRequest(RZElementActor* pActor)
{
    if (mlistRequests.Size() == 0)
        return;
    RZpathRequest* pFront = mlistRequests.GetFirst();
    bool bFrontRemoved = false;
    if (pFront->mpActor == pActor)
    {
        const uint8_t ubStatus = GetStatus();
        // The front is in work from the hand-over until its result is collected; the pointer alone
        // would not show that the status has moved on.
        const bool bInWork = mlpPathRequest == pFront &&
                             (ubStatus == kHandedOver || ubStatus == kSearching || ubStatus == kResultReady);
        if (bInWork)
        {
            // The thread may be reading it: it goes when its result is collected.
            mpCancelledFront = pFront;
            // Lets the search end early and has the result dropped when it is collected.
            mbIgnoreNextPath.store(true, std::memory_order_release);
        }
        else
        {
            mlistRequests.DeleteFirst();
            // Cleared before the request is deleted, or it would point to freed memory.
            if (mpRestartedFront == pFront)
                mpRestartedFront = nullptr;
            delete pFront;
            bFrontRemoved = true;
        }
    }
    // If the front was removed, the next request has moved to index 0 and must be looked at;
    // otherwise index 0 was dealt with above.
    for (int32_t sl = bFrontRemoved ? 0 : 1; sl < mlistRequests.Size(); ++sl)
    {
        RZpathRequest* pRequest = mlistRequests.Get(sl);
        if (pRequest->mpActor != pActor)
            continue;
        mlistRequests.Delete(sl);
        delete pRequest;
        break;
    }
}

// Has the search in work done over. The waiting requests need nothing, since their searches have
// not begun.
void RZPathFinder::RestartPathRequests()
{
    if (mlistRequests.Size() == 0)
        return;
    const uint8_t ubStatus = GetStatus();
    RZpathRequest* pFront = mlistRequests.GetFirst();
    if (mlpPathRequest != pFront || (ubStatus != kHandedOver && ubStatus != kSearching && ubStatus != kResultReady))
        return;  // not in work: its next hand-over is a new search
    // A cancellation outweighs a restart: the request is going to be deleted and must not be
    // queued again.
    if (mpCancelledFront == pFront)
        return;
    // ProcessPathRequests puts this request back at the front when it drops the outdated result.
    mpRestartedFront = pFront;
    mbIgnoreNextPath.store(true, std::memory_order_release);
}

// The copy comes before the status change: once idle, the finder may be given the next request,
// whose search writes the result anew.
void RZPathFinder::GetPath(KWGeoPolyLine2DList& path)
{
    path = mPath;
    mubStatus.store(kIdle, std::memory_order_release);
}

// Called again and again by the game: it starts a search when the finder is idle and collects a
// finished one. True means that ppRequest holds the request, now owned by the caller, and path its
// result. On false ppRequest is untouched, though path may have been overwritten by a dropped
// result.
bool RZPathFinder::ProcessPathRequests(RZpathRequest** ppRequest, KWGeoPolyLine2DList& path,
                                       KWGeoBoundingBox2D& visible)
{
    const uint8_t ubStatus = GetStatus();
    if (ubStatus == kIdle)
    {
        if (mlistRequests.Size() != 0)
            HandOverFront(visible);
        return false;
    }
    if (ubStatus != kResultReady)
        return false;
    GetPath(path);
    // Read before the next line clears it, so that the mark affects this one result and not the
    // following one.
    const bool bValid = !mbIgnoreNextPath.load(std::memory_order_acquire);
    mbIgnoreNextPath.store(false, std::memory_order_relaxed);
    RZpathRequest* pFront = mlistRequests.GetFirst();
    // While a result is ready the front is the request that was searched, because AddPathRequest
    // never puts another before it.
    mlistRequests.DeleteFirst();
    mlpPathRequest = nullptr;
    if (bValid)
        *ppRequest = pFront;
    else if (pFront == mpRestartedFront && pFront != mpCancelledFront)
        mlistRequests.InsertFirst(pFront);  // searched again at once
    else
        delete pFront;
    // Both marks concern the request just dealt with; left set, they could match a later request
    // at the same address.
    mpCancelledFront = nullptr;
    mpRestartedFront = nullptr;
    if (mlistRequests.Size() == 0)
        return bValid;
    // The next search starts in the same call, so the thread works while the caller uses this
    // result.
    HandOverFront(visible);
    return bValid;
}

// Needs a queue that is not empty.
void RZPathFinder::HandOverFront(KWGeoBoundingBox2D& visible)
{
    // The ranking may change which request is at the front, so it comes before the front is taken.
    ReRank(visible);
    mlpPathRequest = mlistRequests.GetFirst();
    // The pointer is written before this release and the trigger follows it, so the thread wakes
    // to a complete hand-over.
    mubStatus.store(kHandedOver, std::memory_order_release);
    if (geventWakeUp != nullptr)
        geventWakeUp->TriggerEvent();
}

// Brings requests that start inside the visible box forward: they get priority 2, those outside it
// 3. Requests of priority 0 or 1 keep their value and place.
void RZPathFinder::ReRank(KWGeoBoundingBox2D& visible)
{
    const int32_t slCount = mlistRequests.Size();
    int32_t slFirst = slCount;
    // Finds the tail by walking back from the end until a priority of 0 or 1 stops it.
    while (slFirst > 0 && mlistRequests.Get(slFirst - 1)->mubPriority > 1)
        --slFirst;
    std::vector<RZpathRequest*> tail;
    bool bChanged = false;
    for (int32_t sl = slFirst; sl < slCount; ++sl)
    {
        RZpathRequest* pRequest = mlistRequests.Get(sl);
        const bool bInside = visible.IsInside(pRequest->mStart);
        if (pRequest->mubPriority == 3 && bInside)
            pRequest->mubPriority = 2, bChanged = true;
        else if (pRequest->mubPriority != 3 && !bInside)
            pRequest->mubPriority = 3, bChanged = true;
        tail.push_back(pRequest);
    }
    // Unchanged priorities mean unchanged order.
    if (!bChanged)
        return;
    // Swaps neighbours that are strictly out of order, so equals keep their order of arrival: 3,
    // 2, 3, 2 becomes 2, 2, 3, 3 with the older request first in each group.
    for (bool bSwapped = true; bSwapped;)
    {
        bSwapped = false;
        for (size_t ul = 1; ul < tail.size(); ++ul)
            if (tail[ul]->mubPriority < tail[ul - 1]->mubPriority)
            {
                std::swap(tail[ul], tail[ul - 1]);
                bSwapped = true;
            }
    }
    // The tail goes back into the slots it came from; the requests before slFirst are not touched.
    for (size_t ul = 0; ul < tail.size(); ++ul)
        mlistRequests.Set(tail[ul], slFirst + static_cast<int32_t>(ul));
}

bool RZPathFinder::CheckSequenceElementPresent(uint32_t ulId) const
{
    for (int32_t sl = 0; sl < mlistRequests.Size(); ++sl)
    {
        const RZpathRequest* pRequest = mlistRequests.Get(sl);
        // A cancelled front is still in the queue but counts as gone, as it does when saving.
        if (sl == 0 && pRequest == mpCancelledFront)
            continue;
        if (pRequest->mpSequenceElement != nullptr && pRequest->mpSequenceElement->mulID == ulId)
            return true;
    }
    return false;
}

void RZPathFinder::MakeSlow(RZElementActor* pActor)
{
    for (int32_t sl = 0; sl < mlistRequests.Size(); ++sl)
    {
        RZpathRequest* pRequest = mlistRequests.Get(sl);
        if (pRequest->mpActor != pActor)
            continue;
        // The actor's first request decides: animation 23 becomes 19, any other stays, and later
        // requests of the actor are not looked at.
        if (pRequest->mulAnimation == 23)
            pRequest->mulAnimation = 19;
        return;
    }
}

// ---- Save section ---------------------------------------------------------
bool RZPathFinder::SerializeRequest(KWFile& file, RZpathRequest& request)
{
    if (!Value(file, request.mulAnimation) || !Value(file, request.mubReserved))
        return false;
    // Goes through a local byte, so the file holds 0 or 1 and saving writes nothing into the
    // request.
    uint8_t ubExtracted = request.mbExtracted ? 1 : 0;
    if (!Value(file, ubExtracted) || !Value(file, request.mulParameter) || !Value(file, request.mubPriority) ||
        !Value(file, request.muwSector) || !Value(file, request.muwHalfDiagonal) || !Value(file, request.muwLayer) ||
        !Value(file, request.muwReserved) || !Value(file, request.mGoal.x) || !Value(file, request.mGoal.y) ||
        !Value(file, request.mStart.x) || !Value(file, request.mStart.y))
        return false;
    if (file.IsReading())
    {
        // Saving only reads: the thread may be reading the front meanwhile.
        request.mbExtracted = ubExtracted != 0;
        if (request.mubPriority > 3)
            return Refuse("a path request's priority above 3");
        // Both are indices into the path graph's lists, so the graph has to be loaded before this
        // section is read.
        if (request.muwLayer >= mListPathGraphLayers.GetSize() || request.muwHalfDiagonal >= mListHalfDiagonals.GetSize())
            return Refuse("a path request outside the path graph");
    }

    // The elements are saved as references through the level engine. A local copy of the pointer
    // goes in, so that saving cannot alter the request.
    RZLevelElement* pActor = request.mpActor;
    if (!RZLevelEngine::Get().SerializeElementPointer(file, pActor))
        return false;
    RZLevelElement* pTarget = request.mpTarget;
    if (!RZLevelEngine::Get().SerializeElementPointer(file, pTarget))
        return false;
    if (file.IsReading())
    {
        // The cast gives null both for a missing reference and for an element of another kind; a
        // request without an actor is refused either way.
        request.mpActor = dynamic_cast<RZElementActor*>(pActor);
        if (request.mpActor == nullptr)
            return Refuse("a path request's actor reference naming no actor");
        request.mpTarget = dynamic_cast<RZElement*>(pTarget);
        // A request may have no target, so null passes; a reference to something that is not an
        // element does not.
        if (pTarget != nullptr && request.mpTarget == nullptr)
            return Refuse("a path request's target that is not an element");
    }
    if (RZSequenceManager::mpInstance != nullptr)
        return RZSequenceManager::mpInstance->SerializeSequenceElementPointer(file, &request.mpSequenceElement);
    // No sequences: only none can be written or read.
    uint32_t ulId = kulNone;
    if (!Value(file, ulId))
        return false;
    request.mpSequenceElement = nullptr;
    if (ulId != kulNone)
        return Refuse("a path request's sequence element without sequences");
    return true;
}

bool RZPathFinder::Serialize(KWFile& file)
{
    // Saving lets the thread run on: the requests are only read, and the front stays in the queue.
    if (file.IsWriting())
    {
        if (!Toolbox::ValidateStream(file, "RZPathFinder"))
            return false;
        uint8_t ubMark = 0;
        // A cancelled front is left out of the count and of the loop below, so loading does not
        // bring it back.
        const bool bSkipFront = mlistRequests.Size() != 0 && mlistRequests.GetFirst() == mpCancelledFront;
        uint16_t uwCount = static_cast<uint16_t>(mlistRequests.Size() - (bSkipFront ? 1 : 0));
        if (!Value(file, ubMark) || !Value(file, uwCount))
            return false;
        for (int32_t sl = bSkipFront ? 1 : 0; sl < mlistRequests.Size(); ++sl)
            if (!SerializeRequest(file, *mlistRequests[sl]))
                return false;
        // The state words follow without counts. Reading takes as many as the loaded graph has
        // areas, so both sides need the same graph.
        for (int32_t slLayer = 0; slLayer < marrayStates.Size(); ++slLayer)
            for (int32_t slArea = 0; slArea < marrayStates[slLayer].Size(); ++slArea)
                if (!Value(file, marrayStates[slLayer][slArea]))
                    return false;
        return true;
    }

    // The thread reads the queue and the graph states, which are replaced below. If loading fails
    // later on, it stays off.
    if (mpThread != nullptr)
        TurnOff();
    if (!Toolbox::ValidateStream(file, "RZPathFinder"))
        return false;
    uint8_t ubMark = 0;
    if (!Value(file, ubMark))
        return false;
    mbIgnoreNextPath.store(ubMark != 0);
    DeleteQueue();
    uint16_t uwCount = 0;
    if (!Value(file, uwCount))
        return false;
    const uint32_t ulLeft = file.GetSize() > file.GetPosition() ? file.GetSize() - file.GetPosition() : 0;
    // Refused before a request is made, so a damaged count cannot fill the queue.
    if (static_cast<uint64_t>(uwCount) * kulRequestBytes > ulLeft)
        return Refuse("more path requests than the bytes left can hold");
    for (uint32_t ul = 0; ul < uwCount; ++ul)
    {
        // Held by the smart pointer until it is complete, so a refused request is freed on return;
        // release then hands it to the queue.
        auto pRequest = std::make_unique<RZpathRequest>();
        if (!SerializeRequest(file, *pRequest))
        {
            // A half-read queue is dropped whole, not kept with the requests that happened to be
            // good.
            DeleteQueue();
            return false;
        }
        mlistRequests.InsertLast(pRequest.release());
    }
    std::vector<uint32_t> states;
    for (int32_t slLayer = 0; slLayer < marrayStates.Size(); ++slLayer)
        for (int32_t slArea = 0; slArea < marrayStates[slLayer].Size(); ++slArea)
        {
            uint32_t ulState = 0;
            if (!Value(file, ulState))
            {
                DeleteQueue();
                return false;
            }
            states.push_back(ulState);
        }
    // The words apply only once all of them were read whole.
    size_t ulIndex = 0;
    // Walks layers and areas in the order they were read, so the running index gives each area its
    // own word.
    for (int32_t slLayer = 0; slLayer < marrayStates.Size(); ++slLayer)
        for (int32_t slArea = 0; slArea < marrayStates[slLayer].Size(); ++slArea)
            marrayStates[slLayer][slArea] = states[ulIndex++];
    // Runs after the state words are in place and before the thread starts, so no search sees the
    // graph halfway through the change.
    SetStatesAll();
    // Hands the first loaded request over at once if there is one, so everything it needs has to
    // be ready by now.
    TurnOn();
    return true;
}
