/*
 * Collects mouse and keyboard events in one first-in, first-out queue and hands them to the game.
 * Events enter from the input thread's loop, from MainIteration on the caller's thread, or as
 * synthetic ones from the Push and Release calls; PopInput and GetChar take them out. A mouse
 * event from the first two sources is also read back at once, without removing it, to move the
 * cursor, which is redrawn after the queue lock is released. The queue and its flags are static,
 * so all objects share them. Construct the object, then call Run; Destroy waits for the thread to
 * end.
 */
#include "KWThreadedInput.h"

#include <cstdio>
#include <cstdlib>

#include "KWDrawManager.h"

// Both locks are made during static initialization, so they exist before main starts, but static
// initializers in other source files cannot count on them.
SDL_mutex* list_crit = SDL_CreateMutex();
SDL_mutex* KWThreadedInput::mcriticalScreen = SDL_CreateMutex();

namespace
{
// The two locks live for the whole process; they are only destroyed at exit
// when no input thread can still be using them.
struct KWInputLocksAtExit
{
    ~KWInputLocksAtExit()
    {
        if (KWThreadedInput::IsThreadRunning())
            return;
        SDL_DestroyMutex(list_crit);
        SDL_DestroyMutex(KWThreadedInput::mcriticalScreen);
        list_crit = nullptr;
        KWThreadedInput::mcriticalScreen = nullptr;
    }
} gInputLocksAtExit;

constexpr uint32_t kPollDelay = 20;
}  // namespace

KWList<KWThreadedInputElement> KWThreadedInput::mlistInput;
std::atomic<bool> KWThreadedInput::m_suspended{false};
std::atomic<bool> KWThreadedInput::mbEnd{false};
std::atomic<bool> KWThreadedInput::mbMouseEnabled{true};
std::atomic<bool> KWThreadedInput::mbAutomatedInput{false};
std::atomic<bool> KWThreadedInput::mbMouseLocked{false};
int16_t KWThreadedInput::mswCalculus = 0;
KWInput* KWThreadedInput::mpInput = nullptr;
KWThreadedInput* KWThreadedInput::mpInstance = nullptr;
std::atomic<bool> KWThreadedInput::mbThreadRunning{false};
KWInputMouseState KWThreadedInput::mThreadMouse;
KWInputKeyboardState KWThreadedInput::mThreadKeyboard;

// Resets the shared static state, so settings from an earlier object do not carry over; events
// still in the queue are kept. KWInput::mpInput is read once here, so the input device must be
// installed before. The system pointer is hidden because the cursor is drawn in software.
KWThreadedInput::KWThreadedInput(KWCursorResources* pResources)
{
    m_suspended = false;
    mbEnd = false;
    mbMouseEnabled = true;
    mbAutomatedInput = false;
    mbMouseLocked = false;
    mswCalculus = 0;
    mThreadMouse = KWInputMouseState();
    mThreadKeyboard = KWInputKeyboardState();
    ResetCursorState();
    mpInput = KWInput::mpInput;
    mpResourceManager = pResources != nullptr ? pResources : KWCursorResources::mpInstalled;
    SDL_ShowCursor(0);
    mpInstance = this;
}

KWThreadedInput::~KWThreadedInput()
{
    // The thread must have ended before the scratch surfaces are deleted, since it refreshes the
    // cursor.
    Destroy();
    DeleteScratchSurfaces();
    SDL_QuitSubSystem(SDL_INIT_EVENTTHREAD);
    if (mpInstance == this)
        mpInstance = nullptr;
}

// The scratch surfaces and a cleared mbEnd must be in place before the thread starts: an mbEnd
// left true by an earlier Destroy would make Main leave at once.
bool KWThreadedInput::Run()
{
    SDL_InitSubSystem(SDL_INIT_EVENTTHREAD);
    CreateScratchSurfaces(false);
    // One input thread: a second start leaves the running one alone.
    if (mbCreated && mpThread != nullptr)
        return true;
    mbEnd = false;
    return StartThread(&KWThreadedInput::ThreadEntry, nullptr);
}

// Must not be called from the input thread, nor while holding list_crit or the screen lock: the
// thread may need either to finish its turn, and the wait would never end. With no thread it only
// clears the fields, so a second call does no harm.
bool KWThreadedInput::Destroy()
{
    if (mbCreated && mpThread != nullptr)
    {
        // A suspended queue would keep the thread from ever reaching its test.
        Resume();
        mbEnd = true;
        SDL_WaitThread(mpThread, nullptr);
    }
    mpThread = nullptr;
    mbCreated = 0;
    mbRunning = 0;
    return true;
}

int KWThreadedInput::ThreadEntry(void* pUnused)
{
    // The flag spans the whole of Main, so the cleanup at exit can tell whether the locks may
    // still be in use.
    mbThreadRunning = true;
    const int slResult = Main(pUnused);
    mbThreadRunning = false;
    return slResult;
}

// Each turn sleeps, empties the mouse source and then the keyboard source under list_crit, and
// redraws if anything came. mbEnd is tested once per turn, so a stop takes effect after the
// current turn.
int KWThreadedInput::Main(void*)
{
    std::puts("Entro nel thread di input...");
    std::fflush(stdout);
    if (mpInput != nullptr)
        mpInput->ApplicationIsActive(true);
    while (!mbEnd)
    {
        SDL_Delay(kPollDelay);
        bool bSomethingCame = false;
        {
            KWMutexLock lock(list_crit);
            bool bMore = false;
            do
            {
                SDL_Event event;
                // The marker shows whether the fetch filled the event. The return value only tells
                // whether to fetch again, so an event that comes with false is still queued.
                event.type = kEmptyFetch;
                bMore = mpInput != nullptr && mpInput->GetMouseData(event);
                // With the mouse disabled its events are still fetched, but dropped. Keys are not
                // affected.
                if (mbMouseEnabled)
                {
                    const uint32_t ulBefore = GetNumberOfInputsUTS();
                    if (AddInput(false, event))
                        MoveMouseFromQueueUTS(ulBefore);
                }
                if (event.type != kEmptyFetch)
                    bSomethingCame = true;
                // Motion and wheel are relative amounts, so they are cleared after each event;
                // otherwise the next one would apply them again.
                mThreadMouse.swX = 0;
                mThreadMouse.swY = 0;
                mThreadMouse.swWheel = 0;
            } while (bMore);
            do
            {
                SDL_Event event;
                event.type = kEmptyFetch;
                bMore = mpInput != nullptr && mpInput->GetKeyboardData(event);
                AddInput(true, event);
                if (event.type != kEmptyFetch)
                    bSomethingCame = true;
            } while (bMore);
        }
        if (bSomethingCame)
        {
            // The queue lock was released at the end of the block above. Taking the screen lock
            // inside it would reverse the lock order and could deadlock.
            KWMutexLock lock(mcriticalScreen);
            Refresh(true);
        }
    }
    return 1;
}

// Queues a copy of the event; key codes are converted in that copy, so the caller's event is
// unchanged. The caller must hold list_crit.
bool KWThreadedInput::AppendElement(bool bKeyboard, const SDL_Event& event)
{
    KWThreadedInputElement element;
    element.bKeyboard = bKeyboard;
    element.event = event;
    if (bKeyboard)
        KWInputToOriginalKeyCodes(element.event);
    mlistInput.InsertLast(element);
    return true;
}

bool KWThreadedInput::AddInput(bool bKeyboard, SDL_Event& event)
{
    if (event.type == kEmptyFetch)
        return false;
    // In automated mode real input is swallowed, yet the result is true. So true does not prove
    // that the queue grew, and callers compare its size before and after. Synthetic events skip
    // this test by going straight to AppendElement.
    if (mbAutomatedInput)
        return true;
    return AppendElement(bKeyboard, event);
}

// After a mouse event went through AddInput: reads the element back into
// the thread's records and moves the cursor, when one was really appended.
bool KWThreadedInput::MoveMouseFromQueueUTS(uint32_t ulCountBefore)
{
    const uint32_t ulCount = GetNumberOfInputsUTS();
    if (ulCount == ulCountBefore || ulCount == 0)
        return false;
    // The new element is the last one: if the count went from 3 to 4, index 3 is read. It stays in
    // the queue for the game to pop.
    RetrieveInputUTS(ulCount - 1, mThreadMouse, mThreadKeyboard);
    return InputLoop(mThreadMouse);
}

// Applies one event to the given records for two readers: the game, which removes events (bPop
// true), and the thread's read-back, which leaves them queued. The same event usually passes
// through here twice, so effects on shared state must happen on one side only.
void KWThreadedInput::ApplyEventToState(const KWThreadedInputElement& element, KWInputMouseState& mouse, KWInputKeyboardState& keyboard, bool bPop)
{
    const SDL_Event& event = element.event;
    if (element.bKeyboard)
    {
        const uint32_t ulKey = event.key.keysym.sym;
        // Key codes outside the table are ignored.
        if (ulKey < KWInputKeyboardState::kNumberOfKeys)
            keyboard.ubKeys[ulKey] = event.key.state == SDL_PRESSED ? 1 : 0;
        return;
    }
    // The game keeps its record between pops, so old motion is cleared first; otherwise a click
    // would repeat the last movement.
    if (bPop)
    {
        mouse.swX = 0;
        mouse.swY = 0;
    }
    if (event.type == SDL_MOUSEMOTION)
    {
        // A locked mouse reports no motion and feeds a running sum instead. Since y grows
        // downwards, moving right or up adds: xrel 5 and yrel -3 give 8.
        if (mbMouseLocked)
        {
            // The popping side leaves the sum to the thread's read-back.
            if (!bPop)
                mswCalculus = static_cast<int16_t>(mswCalculus + event.motion.xrel - event.motion.yrel);
            return;
        }
        mouse.swX = event.motion.xrel;
        mouse.swY = event.motion.yrel;
        return;
    }
    if (event.type != SDL_MOUSEBUTTONDOWN && event.type != SDL_MOUSEBUTTONUP)
        return;
    // In the read-back a button event starts from an empty record, so it carries no motion and no
    // other buttons.
    if (!bPop)
        mouse = KWInputMouseState();
    const uint8_t ubDown = event.button.state == SDL_PRESSED ? 1 : 0;
    switch (event.button.button)
    {
    case SDL_BUTTON_LEFT:
    {
        // Control is looked up as it is when the event is popped. The read-back does not ask and
        // records a left button.
        const uint8_t* pubKeys = bPop ? SDL_GetKeyState(nullptr) : nullptr;
        // A click with Control held is the one-button mouse's right click.
        if (pubKeys != nullptr && (pubKeys[SDLK_LCTRL] || pubKeys[SDLK_RCTRL]))
            mouse.bRight = ubDown;
        else
            mouse.bLeft = ubDown;
        break;
    }
    case SDL_BUTTON_RIGHT: mouse.bRight = ubDown; break;
    case SDL_BUTTON_MIDDLE: mouse.bMiddle = ubDown; break;
    case SDL_BUTTON_WHEELUP: mouse.swWheel = -1; break;
    case SDL_BUTTON_WHEELDOWN: mouse.swWheel = 1; break;
    default: break;
    }
}

bool KWThreadedInput::RetrieveInputUTS(uint32_t ulIndex, KWInputMouseState& mouse, KWInputKeyboardState& keyboard)
{
    if (ulIndex >= mlistInput.GetSize())
        return false;
    ApplyEventToState(mlistInput.Get(static_cast<int32_t>(ulIndex)), mouse, keyboard, false);
    return true;
}

// Takes the oldest event and applies it to the caller's records; call it until it returns false to
// catch up. An empty queue leaves both records untouched. The lock covers only the copy and the
// removal.
bool KWThreadedInput::PopInput(KWInputMouseState& mouse, KWInputKeyboardState& keyboard)
{
    KWThreadedInputElement element;
    {
        KWMutexLock lock(list_crit);
        if (mlistInput.GetSize() == 0)
            return false;
        element = mlistInput.GetFirst();
        mlistInput.DeleteFirst();
    }
    ApplyEventToState(element, mouse, keyboard, true);
    return true;
}

uint32_t KWThreadedInput::GetNumberOfInputs()
{
    KWMutexLock lock(list_crit);
    return mlistInput.GetSize();
}

uint32_t KWThreadedInput::GetNumberOfInputsUTS()
{
    return mlistInput.GetSize();
}

bool KWThreadedInput::CleanUpInputs()
{
    KWMutexLock lock(list_crit);
    mlistInput.Clear();
    return true;
}

// Does the work of one thread turn on the caller's thread, with SDL's own event queue as the
// source. It returns false only for a quit event.
bool KWThreadedInput::MainIteration()
{
    // While suspended, list_crit is held for the whole pause, so no events are taken.
    if (m_suspended)
        return true;
    bool bSomethingCame = false;
    SDL_Event event;
    while (SDL_PollEvent(&event))
    {
        if (event.type > SDL_QUIT)
            continue;
        switch (event.type)
        {
        case SDL_KEYDOWN:
        case SDL_KEYUP:
        {
            KWMutexLock lock(list_crit);
            AddInput(true, event);
            bSomethingCame = true;
            break;
        }
        case SDL_MOUSEMOTION:
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
        {
            KWMutexLock lock(list_crit);
            const uint32_t ulBefore = GetNumberOfInputsUTS();
            // AddInput comes first in the test, so a mouse event is queued even when the mouse is
            // disabled; only the cursor stays still.
            if (AddInput(false, event) && mbMouseEnabled)
            {
                MoveMouseFromQueueUTS(ulBefore);
                mThreadMouse.swX = 0;
                mThreadMouse.swY = 0;
                mThreadMouse.swWheel = 0;
            }
            bSomethingCame = true;
            break;
        }
        // Leaves at once: later events stay in SDL's queue and the cursor is not redrawn.
        case SDL_QUIT: return false;
        default: break;
        }
    }
    if (bSomethingCame)
    {
        KWMutexLock lock(mcriticalScreen);
        Refresh(true);
    }
    return true;
}

// Blocks until a key press yields a character or one of the special codes. Mouse events and key
// releases found on the way are removed and lost. SDL fills in the unicode field only after it has
// been enabled.
uint32_t KWThreadedInput::GetChar()
{
    SDL_EnableUNICODE(1);
    for (;;)
    {
        KWThreadedInputElement element;
        bool bHave = false;
        {
            KWMutexLock lock(list_crit);
            if (mlistInput.GetSize() != 0)
            {
                element = mlistInput.GetFirst();
                mlistInput.DeleteFirst();
                bHave = true;
            }
        }
        if (!bHave)
        {
            // The input thread may take the next key from SDL's queue before
            // this thread sees it, so wait in short slices rather than on
            // SDL's queue alone.
            MainIteration();
            if (GetNumberOfInputs() == 0)
                SDL_Delay(10);
            continue;
        }
        if (!element.bKeyboard || element.event.type != SDL_KEYDOWN)
            continue;
        // These keys are tested before the unicode value, so their codes win even if SDL supplies
        // a character too.
        switch (element.event.key.keysym.sym)
        {
        case SDLK_UP: return 257;
        case SDLK_DOWN: return 258;
        case SDLK_LEFT: return 259;
        case SDLK_RIGHT: return 260;
        case SDLK_DELETE: return 261;
        case SDLK_INSERT: return 264;
        default: break;
        }
        // A key without a character, such as Shift alone, is skipped and the wait goes on.
        if (element.event.key.keysym.unicode != 0)
            return element.event.key.keysym.unicode;
    }
}

// Stops input by keeping list_crit locked until Resume; the thread blocks when it next needs the
// queue. The flag makes repeated calls harmless, so the lock is taken once. An SDL mutex belongs
// to the thread that locked it, so Resume must be called from the same thread.
bool KWThreadedInput::Suspend()
{
    if (!m_suspended)
    {
        SDL_mutexP(list_crit);
        m_suspended = true;
    }
    return true;
}

bool KWThreadedInput::Resume()
{
    if (m_suspended)
    {
        // Cleared while the lock is still held, so a thread that gets the lock next no longer sees
        // the suspended state.
        m_suspended = false;
        SDL_mutexV(list_crit);
    }
    return true;
}

void KWThreadedInput::SetMouseEnabled(bool bEnabled)
{
    // Only the change from disabled to enabled empties the queue, and waiting key events go with
    // it. Enabling an enabled mouse loses nothing.
    if (bEnabled && !mbMouseEnabled)
    {
        mbValidSaveBuffer = false;
        CleanUpInputs();
    }
    mbMouseEnabled = bEnabled;
}

uint32_t KWThreadedInput::GetDirection()
{
    KWMutexLock lock(list_crit);
    // Sums from -20 to 20 count as no direction and are kept, so slow movement adds up. Two moves
    // of 12 give 2 after the first and 0 after the second, when the sum is 24; then it starts
    // again from zero.
    if (mswCalculus > -21 && mswCalculus < 21)
        return 2;
    const bool bPositive = mswCalculus > 0;
    mswCalculus = 0;
    return bPositive ? 0 : 1;
}

namespace
{
uint8_t SdlButton(KWButton button)
{
    switch (button)
    {
    case KWBUTTON_RIGHT: return SDL_BUTTON_RIGHT;
    case KWBUTTON_MIDDLE: return SDL_BUTTON_MIDDLE;
    // Any other value is treated as the left button.
    default: return SDL_BUTTON_LEFT;
    }
}

SDL_Event ButtonEvent(KWButton button, bool bDown)
{
    SDL_Event event{};
    event.type = bDown ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    event.button.button = SdlButton(button);
    event.button.state = bDown ? SDL_PRESSED : SDL_RELEASED;
    return event;
}

SDL_Event KeyEvent(uint16_t uwKey, bool bDown)
{
    // The unicode field stays zero here, and GetChar returns a key only for its special codes or a
    // unicode value.
    SDL_Event event{};
    event.type = bDown ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.state = bDown ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.sym = static_cast<SDLKey>(uwKey);
    return event;
}
}  // namespace

// Like the other Push and Release calls, this queues the event directly: it works in automated
// mode, and the thread's record and cursor are not touched. The effect shows when the game pops
// the event.
bool KWThreadedInput::PushButton(KWButton button)
{
    KWMutexLock lock(list_crit);
    return AppendElement(false, ButtonEvent(button, true));
}

bool KWThreadedInput::ReleaseButton(KWButton button)
{
    KWMutexLock lock(list_crit);
    return AppendElement(false, ButtonEvent(button, false));
}

bool KWThreadedInput::PushKey(uint16_t uwKey)
{
    KWMutexLock lock(list_crit);
    return AppendElement(true, KeyEvent(uwKey, true));
}

bool KWThreadedInput::ReleaseKey(uint16_t uwKey)
{
    KWMutexLock lock(list_crit);
    return AppendElement(true, KeyEvent(uwKey, false));
}

// The caller holds list_crit.
void KWThreadedInput::QueueMotion(int16_t swX, int16_t swY)
{
    // Only the relative fields are set, as ApplyEventToState reads no absolute position.
    SDL_Event event{};
    event.type = SDL_MOUSEMOTION;
    event.motion.xrel = swX;
    event.motion.yrel = swY;
    AppendElement(false, event);
}
