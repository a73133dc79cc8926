// Shared set-up of the interface and input tests: a draw manager over the
// dummy video driver, SDL's event queue emptied between tests, cursor
// resources that a test fills, and a clock that the test drives.
#pragma once

#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdint>
#include <map>
#include <vector>

#include "KWDrawManager.h"
#include "KWThreadedInput.h"

namespace ui_test
{
// Supplies interface and input tests with SDL events, cursor resources and a settable clock, and
// joins them in a fixture. Builders return events for Push to put on SDL's queue, which the
// fixture drains during set-up and tear-down. The fixture gives the threaded input its cursor
// resources and replaces its tick source with the test clock. Tests fill the cursor map with
// surface ids created through the draw manager, then read pixels back to see what was drawn.
inline void DrainSDLEvents()
{
    SDL_PumpEvents();
    SDL_Event event;
    while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_ALLEVENTS) > 0)
    {
    }
}

inline SDL_Event KeyEvent(bool bDown, SDLKey key, uint16_t uwUnicode = 0)
{
    // Value-initialised, so fields not set below are zero.
    SDL_Event event{};
    event.type = bDown ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.state = bDown ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.sym = key;
    event.key.keysym.unicode = uwUnicode;
    return event;
}

inline SDL_Event ButtonEvent(bool bDown, uint8_t ubButton)
{
    SDL_Event event{};
    event.type = bDown ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    event.button.button = ubButton;
    event.button.state = bDown ? SDL_PRESSED : SDL_RELEASED;
    return event;
}

inline SDL_Event MotionEvent(int16_t swX, int16_t swY)
{
    // Only the relative movement is filled in; the absolute x and y stay 0.
    SDL_Event event{};
    event.type = SDL_MOUSEMOTION;
    event.motion.xrel = swX;
    event.motion.yrel = swY;
    return event;
}

// Takes a copy because SDL_PushEvent wants a non-const pointer, which lets callers pass a
// builder's result directly. A failed assertion leaves only this helper, not the calling test.
inline void Push(SDL_Event event)
{
    ASSERT_EQ(SDL_PushEvent(&event), 0);
}

// The test's own clock for the cursor animation.
struct TestClock
{
    // Static, so a value set by one test remains for later tests in the same process.
    static inline uint32_t mulNow = 1000;
    static uint32_t Now() { return mulNow; }
};

struct FakeCursor
{
    std::vector<uint32_t> surfaces;
    uint16_t uwFrameLength = 1;
    KWGeoPoint2D hotSpot;
    uint16_t uwFlags = 1;
};

// Cursor resources as the resource manager would answer them.
class FakeCursorResources : public KWCursorResources
{
public:
    bool GetSurfaceForResource(int32_t slCursor, uint32_t ulFrame, uint32_t& ulSurface) override
    {
        // Cleared first, so an unknown cursor or a frame past the end leaves 0. With two surfaces,
        // frames 0 and 1 succeed and frame 2 fails.
        ulSurface = 0;
        auto it = mCursors.find(slCursor);
        if (it == mCursors.end() || ulFrame >= it->second.surfaces.size())
            return false;
        ulSurface = it->second.surfaces[ulFrame];
        return true;
    }
    int32_t GetNumberOfPictureOfCollection(int32_t slCursor) override
    {
        auto it = mCursors.find(slCursor);
        return it == mCursors.end() ? 0 : static_cast<int32_t>(it->second.surfaces.size());
    }
    uint16_t GetFrameLengthForMouse(int32_t slCursor) override
    {
        auto it = mCursors.find(slCursor);
        return it == mCursors.end() ? 0 : it->second.uwFrameLength;
    }
    const KWGeoPoint2D& GetHotSpotForMouse(int32_t slCursor) override
    {
        // The result is a reference, so the answer for an unknown cursor needs an object that
        // outlives the call.
        static const KWGeoPoint2D none;
        auto it = mCursors.find(slCursor);
        return it == mCursors.end() ? none : it->second.hotSpot;
    }
    uint16_t GetFlagsForMouse(int32_t slCursor) override
    {
        auto it = mCursors.find(slCursor);
        return it == mCursors.end() ? 0 : it->second.uwFlags;
    }

    std::map<int32_t, FakeCursor> mCursors;
};

// A draw manager with a 5-6-5 screen, and the input objects over it.
class InputTest : public ::testing::Test
{
protected:
    static constexpr uint16_t kScreenWidth = 160;
    static constexpr uint16_t kScreenHeight = 120;

    void SetUp() override
    {
        mpDraw = new KWDrawManager(false);
        ASSERT_TRUE(mpDraw->OpenScreen(kScreenWidth, kScreenHeight, 1));
        DrainSDLEvents();
        mpInput = new KWInput(69);
        mpThreaded = new KWThreadedInput(&mResources);
        KWThreadedInput::mpTickSource = &TestClock::Now;
        KWThreadedInput::CleanUpInputs();
        ASSERT_TRUE(mpThreaded->AttachToDisplay(0));
    }
    void TearDown() override
    {
        // The threaded input goes first, while the objects made before it still exist and the test
        // clock is still installed. The draw manager goes last, after the queue is drained. After
        // a failed set-up, pointers not yet assigned are null and deleting them does nothing.
        delete mpThreaded;
        KWThreadedInput::mpTickSource = &SDL_GetTicks;
        delete mpInput;
        DrainSDLEvents();
        delete mpDraw;
    }

    uint16_t* Pixel(uint32_t ulID, int32_t x, int32_t y)
    {
        SDL_Surface* pSurface = mpDraw->GetSurface(ulID);
        // The pitch counts bytes, so the line offset is added before the cast and x after it, in
        // 16-bit steps. With a pitch of 320, pixel (3, 2) lies 2 * 320 + 3 * 2 = 646 bytes in.
        // Coordinates are not checked and must lie inside the surface.
        return reinterpret_cast<uint16_t*>(static_cast<uint8_t*>(pSurface->pixels) + y * pSurface->pitch) + x;
    }
    uint16_t Get(uint32_t ulID, int32_t x, int32_t y) { return *Pixel(ulID, x, y); }
    void Put(uint32_t ulID, int32_t x, int32_t y, uint16_t uw) { *Pixel(ulID, x, y) = uw; }
    void Fill(uint32_t ulID, uint16_t uwColor)
    {
        for (int32_t y = 0; y < mpDraw->GetHeight(ulID); ++y)
            for (int32_t x = 0; x < mpDraw->GetWidth(ulID); ++x)
                Put(ulID, x, y, uwColor);
    }
    // Copies line by line without pitch padding: pixel (x, y) is at y * width + x, so (5, 2) on a
    // 160-wide surface is element 325.
    std::vector<uint16_t> Snapshot(uint32_t ulID)
    {
        std::vector<uint16_t> pixels;
        for (int32_t y = 0; y < mpDraw->GetHeight(ulID); ++y)
            for (int32_t x = 0; x < mpDraw->GetWidth(ulID); ++x)
                pixels.push_back(Get(ulID, x, y));
        return pixels;
    }
    // A frame surface of one colour with an optional border of another.
    uint32_t MakeFrame(uint16_t uwWidth, uint16_t uwHeight, uint16_t uwColor)
    {
        const uint32_t ulID = mpDraw->CreateSurface(uwWidth, uwHeight, 0, false);
        Fill(ulID, uwColor);
        return ulID;
    }

    KWDrawManager* mpDraw = nullptr;
    KWInput* mpInput = nullptr;
    KWThreadedInput* mpThreaded = nullptr;
    FakeCursorResources mResources;
};
}  // namespace ui_test
