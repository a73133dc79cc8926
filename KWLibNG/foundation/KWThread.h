// Wake-up events between threads, and the base of the engine's thread
// objects, over SDL's threads, mutexes and condition variables.
#pragma once

#include <cstdint>
#include <string>

struct SDL_cond;
struct SDL_mutex;
struct SDL_Thread;

// One thread sleeps until another triggers the event. A trigger that comes
// while nobody waits is kept for the next wait, so a hand-over made between
// a waiter's last look at its work and its wait is never lost.
class KWEvent
{
public:
    explicit KWEvent(const std::string& strName);
    virtual ~KWEvent();
    KWEvent(const KWEvent&) = delete;
    KWEvent& operator=(const KWEvent&) = delete;

    // Blocks until a trigger or, unless slMilliseconds is -1, until that
    // many milliseconds have passed. True after a wake-up and after a
    // time-out; false when the event is incomplete or the wait fails.
    bool WaitForEvent(int32_t slMilliseconds);
    // Wakes every waiting thread; with none waiting, the next wait returns
    // at once. False when the event is incomplete or the broadcast fails.
    bool TriggerEvent();
    // Threads asleep in WaitForEvent now (lets a caller see a hand-over land).
    uint32_t GetNumberOfWaiters() const;

private:
    SDL_cond* mpCondition = nullptr;
    SDL_mutex* mpMutex = nullptr;
    // Guarded by mpMutex: triggers seen so far, waiters now asleep, and a
    // trigger that found no waiter.
    uint32_t mulGeneration = 0;
    uint32_t mulWaiters = 0;
    bool mbPending = false;
};

// The base of the engine's thread objects. Threads are never killed: the
// destructor waits for a created thread to end, so a derived class makes its
// own thread leave its loop before the base is destroyed.
class KWThread
{
public:
    KWThread() = default;
    virtual ~KWThread();
    KWThread(const KWThread&) = delete;
    KWThread& operator=(const KWThread&) = delete;

    // Starts a thread on Main with the address of the data word.
    bool Run();
    // True when not running; stops nothing.
    bool Suspend();
    // False when created but not running, else the running flag; starts nothing.
    bool Resume();

    static int Main(void* pData);

protected:
    // Creates the SDL thread on an entry of the derived class's choosing and
    // sets the two flags as Run does.
    bool StartThread(int (*pEntry)(void*), void* pData);

    uint32_t mulData = 0;
    SDL_Thread* mpThread = nullptr;
    uint8_t mbRunning = 0;
    uint8_t mbCreated = 0;
};
