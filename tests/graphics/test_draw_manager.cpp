// Draw manager: screen ids, surface ids, colour keys, colours, flags,
// viewports and the scaling tables.
#include <cstring>

#include "GraphicsTestSupport.h"
#include "KWGeoVector2D.h"

// Opens a small windowed screen and checks the state the other tests build on: 16 bits, ids 0 and
// 1 both naming SDL's video surface, and the format's own colour as their key. The constructor
// registers the manager in the static pointer, and a depth of 16 is reported even before a screen
// exists.
TEST(DrawManagerScreen, OpenScreenReportsTheVideoSurfaceAndPicksTheDepth)
{
    KWDrawManager manager(false);
    EXPECT_EQ(KWDrawManager::mpDrawManager, &manager);
    EXPECT_EQ(manager.GetBitDepth(), 16);
    ::testing::internal::CaptureStderr();
    ASSERT_TRUE(manager.OpenScreen(64, 48, 1));
    // The pitch is in bytes: 64 pixels of 2 bytes make 128.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Video surface: 64x48/16 pitch:128 R:f800 G:7e0 B:1f\n");
    EXPECT_EQ(manager.GetBitDepth(), 16);
    EXPECT_EQ(manager.GetGlobalFlag(), 0x20000u);
    for (uint32_t ulID : {0u, 1u})
    {
        EXPECT_EQ(manager.GetWidth(ulID), 64);
        EXPECT_EQ(manager.GetHeight(ulID), 48);
        EXPECT_EQ(manager.GetSize(ulID).x, 64.0f);
        EXPECT_EQ(manager.GetSurface(ulID), SDL_GetVideoSurface());
    }
    EXPECT_EQ(manager.GetColorKeyingForSurface(0), 0x07C0);
    EXPECT_EQ(manager.GetColorKeyingForSurface(1), 0x07C0);
}

// Ids count upwards from 2, and deleting one does not free its number, so an old id cannot come to
// mean a new surface.
TEST_F(DrawTest, SurfaceIdsGrowAndAreNeverReused)
{
    EXPECT_EQ(mpManager->CreateSurface(8, 4, 0, false), 2u);
    EXPECT_EQ(mpManager->CreateSurface(8, 4, 0, true), 3u);
    EXPECT_TRUE(mpManager->DeleteSurface(2));
    EXPECT_EQ(mpManager->CreateSurface(8, 4, 0, false), 4u);
    // A refused surface takes no id.
    EXPECT_EQ(mpManager->CreateSurface(40000, 40000, 0, false), 0xFFFFFFFFu);
    // Id 5 follows 4 directly, which shows the refusal above took no number. Refusal is answered
    // with 0xFFFFFFFF because 0 is a valid id.
    EXPECT_EQ(mpManager->CreateSurface(5, 3, 0, false), 5u);
    EXPECT_EQ(mpManager->GetWidth(5), 5);
    EXPECT_EQ(mpManager->GetHeight(5), 3);
    // Unknown ids answer zero sizes and no surface.
    EXPECT_EQ(mpManager->GetWidth(2), 0);
    EXPECT_EQ(mpManager->GetSize(2).y, 0.0f);
    EXPECT_EQ(mpManager->GetSurface(2), nullptr);
}

TEST_F(DrawTest, SwitchScreenKeepsEveryOtherSurface)
{
    const uint32_t ulID = mpManager->CreateSurface(8, 4, 0, false);
    // A depth of 32 is refused, and the switch that follows still works.
    EXPECT_FALSE(mpManager->SwitchScreen(64, 48, 32));
    ::testing::internal::CaptureStderr();
    EXPECT_TRUE(mpManager->SwitchScreen(80, 60, 16));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Video surface: 80x60/16 pitch:160 R:f800 G:7e0 B:1f\n");
    EXPECT_EQ(mpManager->GetWidth(1), 80);
    EXPECT_EQ(mpManager->GetSurface(0), SDL_GetVideoSurface());
    EXPECT_EQ(mpManager->GetWidth(ulID), 8);
    // The new screen takes over ids 0 and 1 and uses no further number, so counting goes on after
    // ulID.
    EXPECT_EQ(mpManager->CreateSurface(1, 1, 0, false), ulID + 1);
    EXPECT_EQ(mpManager->GetGlobalFlag(), 0x20000u);
}

TEST_F(DrawTest, ColoursAndKeysFollowTheDepth)
{
    struct Case
    {
        int16_t swDepth;
        uint8_t r, g, b;
        uint16_t uwExpected;
    };
    // The channels lose their low bits before they are packed. In 16 bits 8, 4, 8 gives 0x0800 +
    // 0x0020 + 0x0001 = 0x0821; in 15 bits green has one bit less, and 8, 8, 8 gives 0x0421.
    const Case cases[] = {
        {16, 255, 255, 255, 0xFFFF}, {16, 0, 255, 0, 0x07E0}, {16, 255, 0, 0, 0xF800}, {16, 8, 4, 8, 0x0821},
        {15, 255, 255, 255, 0x7FFF}, {15, 0, 255, 0, 0x03E0}, {15, 255, 0, 0, 0x7C00}, {15, 8, 8, 8, 0x0421},
    };
    for (const Case& c : cases)
    {
        ASSERT_TRUE(mpManager->ForceBitDepth(c.swDepth));
        EXPECT_EQ(mpManager->CreateColor(c.r, c.g, c.b), c.uwExpected) << c.swDepth << " " << int(c.r);
    }
    ASSERT_TRUE(mpManager->ForceBitDepth(16));
    const uint32_t ul565 = mpManager->CreateSurface(4, 4, 0, false);
    EXPECT_EQ(mpManager->GetColorKeyingForSurface(ul565), 0x07C0);
    ASSERT_TRUE(mpManager->ForceBitDepth(15));
    const uint32_t ul555 = mpManager->CreateSurface(4, 4, 0, false);
    EXPECT_EQ(mpManager->GetColorKeyingForSurface(ul555), 0x03E0);
    // The screen's key follows the forced depth as well, although its surface was opened with 16
    // bits.
    EXPECT_EQ(mpManager->GetColorKeyingForSurface(0), 0x03E0);
    EXPECT_EQ(mpManager->GetSurface(ul555)->format->Gmask, 0x03E0u);
    EXPECT_EQ(mpManager->GetGlobalFlag(), 0x10000u);
}

TEST_F(DrawTest, ColourKeyOperationsRefuseTheScreenAndUnknownIds)
{
    EXPECT_FALSE(mpManager->SetColorKeyingForSurface(0, 0x1234));
    EXPECT_FALSE(mpManager->SetColorKeyingForSurface(1, 0x1234));
    EXPECT_FALSE(mpManager->SetColorKeyingForSurface(9, 0x1234));
    // An unknown id answers 0, which cannot be told from a surface whose key really is 0.
    EXPECT_EQ(mpManager->GetColorKeyingForSurface(9), 0);

    // A key set on a surface makes plain SDL blits from it skip that colour.
    const uint32_t ulID = mpManager->CreateSurface(2, 1, 0, false);
    Put(ulID, 0, 0, 0x1234);
    Put(ulID, 1, 0, 0x4321);
    ASSERT_TRUE(mpManager->SetColorKeyingForSurface(ulID, 0x1234));
    EXPECT_EQ(mpManager->GetColorKeyingForSurface(ulID), 0x1234);
    ASSERT_TRUE(mpManager->Fill(0, nullptr, 0x0F0F, 0));
    // This goes straight to SDL past the manager, so it passes only if the key was also set on the
    // SDL surface itself.
    SDL_BlitSurface(mpManager->GetSurface(ulID), nullptr, mpManager->GetSurface(0), nullptr);
    EXPECT_EQ(Get(0, 0, 0), 0x0F0F);
    EXPECT_EQ(Get(0, 1, 0), 0x4321);
}

TEST_F(DrawTest, FlagsAndStates)
{
    const uint32_t ulStart = mpManager->GetGlobalFlag();
    // Setting the value that is already there answers false, so the result tells whether something
    // changed.
    EXPECT_FALSE(mpManager->SetGlobalFlag(ulStart));
    EXPECT_TRUE(mpManager->SetState(KWDS_STATE8_ON));
    EXPECT_TRUE(mpManager->SetState(KWDS_STATE10_ON));
    // State 8 owns bit 0x08 and state 10 bit 0x10, and switching one off leaves the other alone.
    EXPECT_EQ(mpManager->GetGlobalFlag(), ulStart | 0x18u);
    EXPECT_TRUE(mpManager->SetState(KWDS_STATE8_OFF));
    EXPECT_EQ(mpManager->GetGlobalFlag(), ulStart | 0x10u);
    // An unknown state is accepted and changes no flag.
    EXPECT_TRUE(mpManager->SetState(static_cast<KWDrawState>(7)));
    EXPECT_EQ(mpManager->GetGlobalFlag(), ulStart | 0x10u);
    // This replaces the whole word, including the depth bits, and does not merge with what was
    // set.
    EXPECT_TRUE(mpManager->SetGlobalFlag(0x5));
    EXPECT_EQ(mpManager->GetGlobalFlag(), 0x5u);
}

TEST_F(DrawTest, ConvertAndIsOnScreen)
{
    EXPECT_EQ(KWDrawManager::Convert(""), L"");
    EXPECT_EQ(KWDrawManager::Convert("abc"), L"abc");
    // The result is cut at 255 characters.
    EXPECT_EQ(KWDrawManager::Convert(std::string(300, 'x').c_str()).size(), 255u);
    // A box that only touches the corner at 0, 0 still counts as on screen; one that starts at 65
    // is past the 64 columns.
    EXPECT_TRUE(mpManager->IsOnScreen(KWGeoBoundingBox2D(-10.0f, -10.0f, 0.0f, 0.0f)));
    EXPECT_TRUE(mpManager->IsOnScreen(KWGeoBoundingBox2D(60.0f, 40.0f, 100.0f, 100.0f)));
    EXPECT_FALSE(mpManager->IsOnScreen(KWGeoBoundingBox2D(65.0f, 0.0f, 100.0f, 10.0f)));
}

TEST_F(DrawTest, ViewportsLockAndAddressPixels)
{
    const uint32_t ulID = mpManager->CreateSurface(11, 5, 0, false);
    FillPattern(ulID, 0);
    KWDrawViewport viewport;
    ASSERT_TRUE(mpManager->GetSurfaceViewport(ulID, viewport, 0));
    EXPECT_TRUE(viewport.mbLocked);
    EXPECT_EQ(viewport.mulSurfaceID, ulID);
    EXPECT_EQ(viewport.muwWidth, 11);
    EXPECT_EQ(viewport.mulPitch, 24u);  // 22 bytes padded to 24
    EXPECT_EQ(viewport.muwBitDepth, 16);
    EXPECT_EQ(viewport.muwColorKey, 0x07C0);
    EXPECT_EQ(viewport.GetPixel(1, 1), Get(ulID, 1, 1));
    // Rows are 24 bytes apart, which is 12 pixels for a width of 11, so (1, 1) is entry 12 + 1.
    // Stepping by width would read the wrong pixel.
    EXPECT_EQ(viewport.GetPixel(1, 1), viewport.mpuwPixels[13]);
    // A negative coordinate is held at 0 and a fraction is cut off, so -3.5, 2.7 addresses (0, 2).
    EXPECT_EQ(viewport[KWGeoPoint2D(-3.5f, 2.7f)], Pixel(ulID, 0, 2));

    KWGeoBoundingBox2D box(2.0f, 3.0f, 5.0f, 4.0f);
    std::vector<uint16_t> before = Snapshot(ulID);
    EXPECT_TRUE(viewport.Clear(&box));
    std::vector<uint16_t> after = Snapshot(ulID);
    for (size_t i = 0; i < before.size(); ++i)
    {
        // The bottom edge 4 is exclusive, which leaves row 3 with columns 2 to 4. A snapshot has
        // no padding, so its rows are 11 entries apart.
        const bool bCleared = i == 3 * 11 + 2 || i == 3 * 11 + 3 || i == 3 * 11 + 4;
        EXPECT_EQ(after[i], bCleared ? 0 : before[i]) << i;
    }
    EXPECT_TRUE(mpManager->ReleaseSurfaceViewport(viewport));
    EXPECT_FALSE(viewport.mbLocked);

    KWDrawViewport screen;
    ASSERT_TRUE(mpManager->GetSurfaceViewport(1, screen, 0));
    // A viewport asked for by id 1 reports id 0, the screen's main id.
    EXPECT_EQ(screen.mulSurfaceID, 0u);
    EXPECT_TRUE(mpManager->ReleaseSurfaceViewport(screen));
    EXPECT_FALSE(mpManager->GetSurfaceViewport(77, screen, 0));
    EXPECT_FALSE(mpManager->ReleaseSurfaceViewport(77));
}

TEST_F(DrawTest, WindowedScreenLosesOnlyItsSecondId)
{
    // With a window, deleting id 1 is allowed and the program goes on; in full screen the same
    // call is fatal.
    EXPECT_TRUE(mpManager->DeleteSurface(1));
    EXPECT_EQ(mpManager->GetWidth(0), 64);
    EXPECT_EQ(mpManager->GetWidth(1), 64);  // id 1 still reads as the screen
}

using DrawDeathTest = DrawTest;

// SDL keeps threads of its own: a forked child could inherit one of their
// locks held, so each death test runs in a fresh process.
TEST_F(DrawDeathTest, DeletingTheScreenOrAnUnknownIdIsFatal)
{
    // In this style the child runs the test again from its start, so the fixture opens its own
    // screen there.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(mpManager->DeleteSurface(0), ::testing::ExitedWithCode(255), "delete the main surface");
    EXPECT_EXIT(mpManager->DeleteSurface(42), ::testing::ExitedWithCode(255),
                "The surface you try to delete does not exist \\(42\\)!");
    KWDrawViewport viewport;
    // The viewport was taken through id 1 but carries id 0, so deleting by it hits the main
    // surface.
    ASSERT_TRUE(mpManager->GetSurfaceViewport(1, viewport, 0));
    EXPECT_EXIT(mpManager->DeleteSurface(viewport), ::testing::ExitedWithCode(255), "delete the main surface");
}

TEST(DrawManagerScreen, FullScreenRefusesToDeleteEitherScreenId)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    KWDrawManager manager(true);
    ASSERT_TRUE(manager.OpenScreen(64, 48, 1));
    EXPECT_EXIT(manager.DeleteSurface(1), ::testing::ExitedWithCode(255), "delete the main surface");
}

TEST(DrawReference, TablesSpreadSourcePixels)
{
    struct Case
    {
        int n, m;
        std::vector<int> expected;
    };
    // Each entry is the number of destination pixels for one source pixel, and in these cases the
    // entries add up to the new size: 5 to 3 gives 1 + 1 + 0 + 1 + 0. ReferenceBlit builds its
    // scaled results on such tables.
    const Case cases[] = {
        {2, 4, {2, 2}},
        {4, 2, {1, 0, 1, 0}},
        {3, 3, {1, 1, 1}},
        {3, 6, {2, 2, 2}},
        {5, 3, {1, 1, 0, 1, 0}},
    };
    for (const Case& c : cases)
    {
        Reference table(c.n, c.m);
        std::vector<int> entries(table.mpTable, table.mpTable + c.n);
        EXPECT_EQ(entries, c.expected) << c.n << " -> " << c.m;
    }
}

// The tests run headless even where the harness did not say so; an explicit
// setting (the real-window test) is left alone.
static const bool kHeadless = setenv("SDL_VIDEODRIVER", "dummy", 0) == 0 && setenv("SDL_AUDIODRIVER", "dummy", 0) == 0;

// SDL 1.2 over SDL2 keeps the shadow of the video surface when the video
// subsystem stops, and a real window leaves the desktop bus's buffers and
// the loader's error buffers (whose frames the sanitizer files under its own
// library). Those are built without frame pointers, so the reports cannot be
// narrowed below the libraries themselves.
extern "C" const char* __lsan_default_suppressions()
{
    // LeakSanitizer calls this function by name and takes one pattern per line; a leak is dropped
    // when a frame of its allocation stack matches. In a build without the sanitizer nothing calls
    // it.
    return "leak:libSDL2-2.0.so\nleak:libdbus-1.so\nleak:libasan.so\n";
}
