// A paragraph drawn into a real window under Xvfb with a bitmap font and a
// TrueType font shows exactly what the same drawing gives off screen. Run by
// the Xvfb wrapper test; skipped in the headless runs.
#include <gtest/gtest.h>

#include <SDL.h>

#include "FontTestSupport.h"
#include "KWFont.h"
#include "KWRenderContext.h"
#include "KWSimpleTextRenderer.h"
#include "TwTestSupport.h"
#include "XvfbScreenshot.h"

// Draws the same two paragraphs on surface 0, the screen, and on an off-screen surface, then
// compares a capture of the window with the off-screen pixels one by one. The off-screen copy is
// the reference, so no stored picture is needed. The capture is retried, since the X server may
// show a flip late.
TEST(FontXvfb, AParagraphOnScreenMatchesTheOffScreenDrawing)
{
    if (!UnderXvfb())
        GTEST_SKIP() << "needs an X display (run by the Xvfb wrapper test)";
    tw_test::ScratchDir scratch;
    tw_test::WriteFile("dejavu.ttf", tw_test::ReadFile("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"));
    ASSERT_TRUE(ui_test::WriteFontFixtures(
        {{"native", "mini.fnt",
          "{\"name\":\"Mini\",\"height\":6,\"baseline\":5,\"extra\":1,\"width\":12,"
          "\"chars\":[[97,0,3,1,1],[98,3,4,0,0],[32,7,2,0,1]]}"},
         {"truetype", "sans.ttd", "{\"name\":\"Sans\",\"height\":11,\"file\":\"dejavu\",\"color\":4259839}"}}));
    KWDrawManager draw(false);
    ASSERT_TRUE(draw.OpenScreen(160, 120, 1));
    // The comparison reads pixels as uint16_t and against At565, so another depth would make it
    // meaningless.
    ASSERT_EQ(draw.GetBitDepth(), 16);
    const uint16_t uwBack = draw.CreateColor(20, 40, 90);
    const uint32_t ulOff = draw.CreateSurface(160, 120, 0, false);
    KWNativeFont bitmap("mini.fnt");
    KWTrueTypeFont truetype("sans.ttd");
    ASSERT_TRUE(bitmap.IsValid());
    ASSERT_NE(truetype.GetHandle(), nullptr);

    const std::wstring strText = L"The quick brown fox jumps over the lazy dog, twice and again.";
    for (uint32_t ulSurface : {0u, ulOff})
    {
        ASSERT_TRUE(draw.Fill(ulSurface, nullptr, uwBack, 0));
        KWNativeRenderContext context(ulSurface);
        bitmap.AttachToRenderContext(&context, 0);
        truetype.AttachToRenderContext(&context, 0);
        KWSimpleTextRenderer renderer;
        EXPECT_GE(renderer.Render(&truetype, strText, KWGeoBoundingBox2D(4, 4, 150, 80), 4, 0, false), 3);
        // Only a, b and space appear here because mini.fnt defines just codes 97, 98 and 32. The
        // box starts at y 84, below the first one, which ends at 80.
        EXPECT_GE(renderer.Render(&bitmap, L"ab ba abba bab a b ab ba abba bab a b", KWGeoBoundingBox2D(4, 84, 80, 116),
                                  1, 0, false),
                  2);
        // The fonts were given the address of context, which dies at the end of this pass, so they
        // are detached first.
        bitmap.DetachFromRenderContext();
        truetype.DetachFromRenderContext();
    }
    ASSERT_TRUE(draw.Flip());
    const unsigned long ulWindow = ScreenWindow();
    ASSERT_NE(ulWindow, 0ul);

    SDL_Surface* pOff = draw.GetSurface(ulOff);
    // Starting at -1 lets the loop run at least once; 0 means a full match and ends it.
    int32_t slMismatches = -1, slDrawn = 0;
    for (int attempt = 0; attempt < 20 && slMismatches != 0; ++attempt)
    {
        draw.Flip();
        Screenshot shot;
        ASSERT_TRUE(Capture(ulWindow, shot));
        ASSERT_EQ(shot.slWidth, 160);
        ASSERT_EQ(shot.slHeight, 120);
        slMismatches = 0;
        slDrawn = 0;
        for (int32_t y = 0; y < 120; ++y)
            for (int32_t x = 0; x < 160; ++x)
            {
                // The pitch counts bytes, so the row offset is added before the cast to 16-bit
                // pixels.
                const uint16_t p = reinterpret_cast<uint16_t*>(static_cast<uint8_t*>(pOff->pixels) + y * pOff->pitch)[x];
                slDrawn += p != uwBack ? 1 : 0;
                slMismatches += shot.At565(x, y) != p ? 1 : 0;
            }
        if (slMismatches != 0)
            SDL_Delay(100);
    }
    EXPECT_EQ(slMismatches, 0);
    // Two blank surfaces would also match, so a minimum of non-background pixels is required.
    EXPECT_GT(slDrawn, 200);  // the text is really there
}
