/*
 * Builds a wake-up event from an SDL mutex and condition variable, and a thread base class that
 * joins the threads it starts. A wait either uses up a stored trigger or sleeps until the
 * generation counter changes, and a trigger changes that counter under the same mutex before it
 * broadcasts.
 */
#include "KWThread.h"

#include "KWError.h"

#include <SDL.h>
#include <SDL_thread.h>

KWEvent::KWEvent(const std::string&)
{
    mpCondition = SDL_CreateCond();
    mpMutex = SDL_CreateMutex();
    if (mpCondition == nullptr || mpMutex == nullptr)
        KWError(false, __FILE__, __LINE__, "Unable to create windows event");
}

KWEvent::~KWEvent()
{
    if (mpCondition != nullptr)
        SDL_DestroyCond(mpCondition);
    if (mpMutex != nullptr)
        SDL_DestroyMutex(mpMutex);
}

bool KWEvent::WaitForEvent(int32_t slMilliseconds)
{
    if (mpCondition == nullptr || mpMutex == nullptr)
        return false;
    if (SDL_mutexP(mpMutex) != 0)
        return false;

    bool bResult = true;
    // The stored trigger is a single flag, so several triggers without a waiter release just one
    // later wait.
    if (mbPending)
        mbPending = false;
    else
    {
        // Read under the mutex, which SDL_CondWait releases only while asleep, so no trigger can
        // slip in between this line and the wait.
        const uint32_t ulGeneration = mulGeneration;
        const uint32_t ulStart = SDL_GetTicks();
        ++mulWaiters;
        // Loop over spurious wake-ups; only a new generation ends the wait.
        while (mulGeneration == ulGeneration)
        {
            int slStatus;
            if (slMilliseconds == -1)
                slStatus = SDL_CondWait(mpCondition, mpMutex);
            else
            {
                const uint32_t ulElapsed = SDL_GetTicks() - ulStart;
                if (ulElapsed >= static_cast<uint32_t>(slMilliseconds))
                    break;
                // Waits only for the time left: a 100 ms wait woken early at 30 ms sleeps for at
                // most 70 more.
                slStatus = SDL_CondWaitTimeout(mpCondition, mpMutex, static_cast<uint32_t>(slMilliseconds) - ulElapsed);
                if (slStatus == SDL_MUTEX_TIMEDOUT)
                    break;
            }
            if (slStatus < 0)
            {
                bResult = false;
                break;
            }
        }
        --mulWaiters;
    }
    SDL_mutexV(mpMutex);
    return bResult;
}

bool KWEvent::TriggerEvent()
{
    if (mpCondition == nullptr || mpMutex == nullptr)
        return false;
    if (SDL_mutexP(mpMutex) != 0)
        return false;
    ++mulGeneration;
    // Stored only when nobody waits; otherwise a later wait would return for a trigger that was
    // already delivered.
    if (mulWaiters == 0)
        mbPending = true;
    const bool bResult = SDL_CondBroadcast(mpCondition) == 0;
    SDL_mutexV(mpMutex);
    return bResult;
}

uint32_t KWEvent::GetNumberOfWaiters() const
{
    // 0 can also mean that the mutex is absent or could not be locked.
    if (mpMutex == nullptr || SDL_mutexP(mpMutex) != 0)
        return 0;
    const uint32_t ulWaiters = mulWaiters;
    SDL_mutexV(mpMutex);
    return ulWaiters;
}

KWThread::~KWThread()
{
    // SDL_WaitThread also frees the handle, so it must not be used again afterwards.
    if (mbCreated && mpThread != nullptr)
        SDL_WaitThread(mpThread, nullptr);
    mpThread = nullptr;
}

bool KWThread::Run()
{
    // The thread gets a pointer into this object, which therefore has to outlive it.
    return StartThread(&KWThread::Main, &mulData);
}

bool KWThread::StartThread(int (*pEntry)(void*), void* pData)
{
    // A second start waits for the first thread so no handle is left behind.
    if (mbCreated && mpThread != nullptr)
        SDL_WaitThread(mpThread, nullptr);
    mpThread = SDL_CreateThread(pEntry, pData);
    if (mpThread == nullptr)
    {
        // mbCreated may still be set from an earlier start, but the null handle keeps later joins
        // from running.
        mbRunning = 0;
        return false;
    }
    mbCreated = 1;
    mbRunning = 1;
    return true;
}

bool KWThread::Suspend()
{
    return !mbRunning;
}

bool KWThread::Resume()
{
    if (mbCreated && !mbRunning)
        return false;
    return mbRunning != 0;
}

int KWThread::Main(void*)
{
    return 0;
}
