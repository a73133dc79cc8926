// The input thread and the one input queue of the game, and the software
// cursor that the thread draws straight onto the screen.
//
// Locks: list_crit guards the queue and the cursor's position, hot spot,
// cursor id, frame and recoil state; mcriticalScreen guards drawing into the
// screen. The screen lock may be held when the queue lock is taken, never
// the reverse.
#pragma once

#include <SDL.h>

#include <atomic>
#include <cstdint>

#include "KWCursor.h"
#include "KWGeoBoundingBox2D.h"
#include "KWGeoPoint2D.h"
#include "KWInput.h"
#include "KWList.h"
#include "KWThread.h"

class KWDrawManager;

struct KWThreadedInputElement
{
    bool bKeyboard = false;
    SDL_Event event{};
};

enum KWButton : uint32_t
{
    KWBUTTON_LEFT = 0,
    KWBUTTON_RIGHT = 1,
    KWBUTTON_MIDDLE = 2,
};

extern SDL_mutex* list_crit;

// Holds an SDL mutex for a scope.
class KWMutexLock
{
public:
    explicit KWMutexLock(SDL_mutex* pMutex) : mpMutex(pMutex) { SDL_mutexP(mpMutex); }
    ~KWMutexLock() { SDL_mutexV(mpMutex); }
    KWMutexLock(const KWMutexLock&) = delete;
    KWMutexLock& operator=(const KWMutexLock&) = delete;

private:
    SDL_mutex* mpMutex;
};

class KWThreadedInput : public KWThread
{
public:
    using KWTickSource = uint32_t (*)();

    // The cursor must be at most this size; bigger frames are cut to it.
    static constexpr uint16_t kCursorSize = 55;
    static constexpr uint16_t kUnionSize = 110;
    static constexpr uint8_t kEmptyFetch = 255;
    static constexpr uint32_t kNumberOfFilters = 12;

    // pResources is where cursor frames come from; without one the installed
    // resource manager serves. Either may be replaced later through
    // mpResourceManager.
    explicit KWThreadedInput(KWCursorResources* pResources = nullptr);
    ~KWThreadedInput() override;

    // ---- Input thread and input queue ----
    bool Run();
    // Asks the input thread to leave its loop and waits until it has ended
    // (threads are not killed); at most one turn, about 20 ms. True.
    bool Destroy();
    static int Main(void* pUnused);

    // The caller holds list_crit.
    static bool AddInput(bool bKeyboard, SDL_Event& event);
    static bool RetrieveInputUTS(uint32_t ulIndex, KWInputMouseState& mouse, KWInputKeyboardState& keyboard);
    static uint32_t GetNumberOfInputsUTS();

    static bool PopInput(KWInputMouseState& mouse, KWInputKeyboardState& keyboard);
    static uint32_t GetNumberOfInputs();
    static bool CleanUpInputs();
    static bool MainIteration();
    static uint32_t GetChar();
    static bool Suspend();
    static bool Resume();
    static void SetMouseEnabled(bool bEnabled);
    static bool IsMouseEnabled() { return mbMouseEnabled; }
    static uint32_t GetDirection();
    static bool PushButton(KWButton button);
    static bool ReleaseButton(KWButton button);
    static bool PushKey(uint16_t uwKey);
    static bool ReleaseKey(uint16_t uwKey);
    static bool ReachPosition(const KWGeoPoint2D& point);
    // True while the thread runs its loop.
    static bool IsThreadRunning() { return mbThreadRunning; }

    // ---- Software cursor ----
    bool Create(const KWGeoPoint2D& position, const KWGeoVector2D& hotSpot);
    bool AttachToDisplay(uint32_t ulSurface);
    bool BuildSurfaces();
    static bool SetCursor(uint16_t uwCursor, bool bAnimate);
    static bool SetInstantRefreshMode(bool bOn);
    static bool Refresh(bool bFromThread);
    static bool InputLoop(const KWInputMouseState& mouse);
    static bool CalculatePosition();
    static bool SetTheClippingBox(KWGeoBoundingBox2D box);
    static bool CalculateFrame();
    static bool SetProgression(float fPercent);
    static KWGeoVector2D GetSize();
    static uint16_t GetWidth();
    static uint16_t GetHeight();
    static void SetFirearmParameters(float fDispersion, float fRecoil, float fDeviation, uint16_t uwComeBackTime);
    static bool Shot();
    static bool ApplyRecoil();
    static bool ApplyJerky();
    static bool IsSniperFocussed() { return mulFilter < 2; }
    bool PushMouseBackground();
    bool BlitMouseOverPushedBackground();
    bool PopMouseBackground(bool bUpdate);
    bool ClearBackgroundStack();

    static void AccumulateColor16(uint16_t& uwR, uint16_t& uwG, uint16_t& uwB, uint16_t uwPixel, uint16_t uwWeight)
    {
        KWCursorPixelOps::AccumulateColor16(uwR, uwG, uwB, uwPixel, uwWeight);
    }
    static void AccumulateColor15(uint16_t& uwR, uint16_t& uwG, uint16_t& uwB, uint16_t uwPixel, uint16_t uwWeight)
    {
        KWCursorPixelOps::AccumulateColor15(uwR, uwG, uwB, uwPixel, uwWeight);
    }
    static bool BlitDouble(uint32_t ulSource, KWGeoBoundingBox2D* pSourceBox, uint32_t ulDestination, KWGeoBoundingBox2D* pDestinationBox, uint32_t ulFlags);
    static bool BlitBlur(uint32_t ulSource, KWGeoBoundingBox2D* pSourceBox, uint32_t ulDestination, KWGeoBoundingBox2D* pDestinationBox, uint32_t ulFlags, const uint16_t* puwWeights);
    static bool BlitFilterX(uint32_t ulSource, KWGeoBoundingBox2D* pSourceBox, uint32_t ulDestination, KWGeoBoundingBox2D* pDestinationBox, uint32_t ulFlags, const uint16_t* puwWeights);
    static bool BlitFilterY(uint32_t ulSource, KWGeoBoundingBox2D* pSourceBox, uint32_t ulDestination, KWGeoBoundingBox2D* pDestinationBox, uint32_t ulFlags, const uint16_t* puwWeights);
    static bool BlitBlind(uint32_t ulSource, KWGeoBoundingBox2D* pSourceBox, uint32_t ulDestination, KWGeoBoundingBox2D* pDestinationBox, uint32_t ulFlags);
    static bool ChangeShadowIntoPulse(uint32_t ulSurface, const KWGeoBoundingBox2D& box, uint16_t uwIntensity);

    // ---- Queue and thread state ----
    static KWList<KWThreadedInputElement> mlistInput;
    static SDL_mutex* mcriticalScreen;
    static std::atomic<bool> m_suspended;
    static std::atomic<bool> mbEnd;
    static std::atomic<bool> mbMouseEnabled;
    static std::atomic<bool> mbAutomatedInput;
    static std::atomic<bool> mbMouseLocked;
    static int16_t mswCalculus;  // guarded by list_crit
    static KWInput* mpInput;
    static KWThreadedInput* mpInstance;

    // ---- Cursor state ----
    // Guarded by list_crit.
    static KWGeoPoint2D mpointPosition;
    static KWGeoVector2D mvectorHotSpot;
    static KWGeoBoundingBox2D mboxClipping;
    static uint16_t muwCurrentCursor;
    static uint16_t muwCurrentFrame;
    static uint32_t mulWait;
    static KWGeoVector2D mvRecoil;
    static KWGeoVector2D mvRecoilDeviation;
    static float mfRecoilDeviation;
    static float mfDispersionMod;
    static uint16_t muwRecoilComeBackTime;
    static uint16_t muwNumberOfComeback;
    // Written by the game without a lock.
    static std::atomic<bool> mbSelfIncrement;
    static std::atomic<bool> mbInstantRefresh;
    static std::atomic<bool> mbValidSaveBuffer;
    static std::atomic<uint16_t> muwShadowKey;
    static std::atomic<uint16_t> muwShadowLevel;
    static std::atomic<uint16_t> muwShadowColor;
    static std::atomic<bool> mbPulseMode;
    static std::atomic<bool> mbRecoil;
    static std::atomic<bool> mbJerkyMode;
    static std::atomic<float> mfDistanceSniper;
    static const uint16_t* mpBlurVector;  // set before the thread runs
    // Drawing state, guarded by mcriticalScreen.
    static KWGeoBoundingBox2D mboxSaved;
    static KWGeoPoint2D mpointScreenPositionSaved;
    static uint16_t muwValue;
    static bool mbDirection;
    static uint32_t mulFilter;
    static uint32_t mulDestFilter;
    static uint32_t mulTimeFilter;
    static bool mbDestFilterValid;
    static bool mbSniperDirection;
    static KWGeoPoint2D ptMouseOld;
    // Surfaces.
    static uint32_t mulSaveBuffer;
    static uint32_t mulWorkingSurface;
    static uint32_t mulWorkingSurface2;
    static uint32_t mulAlternateBuffer;
    static uint32_t mulOddSurface;
    static uint32_t mulEvenSurface;
    static uint32_t mulRenderingSurface;
    static KWDrawManager* mpHardwareSupport;
    static KWCursorResources* mpResourceManager;
    // Clock of the cursor animation (ms); SDL's ticks unless a test sets one.
    static KWTickSource mpTickSource;

    static const uint16_t gpFilters[kNumberOfFilters][5];

    // Background pushed around a flip: the odd pair is the one filled.
    KWGeoBoundingBox2D mboxOddScreen;
    KWGeoBoundingBox2D mboxOddSource;
    KWGeoBoundingBox2D mboxEvenScreen;
    KWGeoBoundingBox2D mboxEvenSource;
    bool mbBufferParity = false;

private:
    static int ThreadEntry(void* pUnused);
    static bool AppendElement(bool bKeyboard, const SDL_Event& event);
    static void QueueMotion(int16_t swX, int16_t swY);
    static void ApplyEventToState(const KWThreadedInputElement& element, KWInputMouseState& mouse, KWInputKeyboardState& keyboard, bool bPop);
    static bool MoveMouseFromQueueUTS(uint32_t ulCountBefore);
    static void ResetCursorState();
    static bool CreateScratchSurfaces(bool bEven);
    static void DeleteScratchSurfaces();
    static uint32_t Now() { return mpTickSource(); }

    static std::atomic<bool> mbThreadRunning;
    static KWInputMouseState mThreadMouse;  // guarded by list_crit
    static KWInputKeyboardState mThreadKeyboard;
};
