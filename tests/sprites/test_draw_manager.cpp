/*
 * Draws dots, circles, ellipses, polygons and boxes in map coordinates and reads the pixels back
 * to see where they landed. The fixture puts an overlay manager over a 64 x 48 surface and sets a
 * view of the same size whose corner is (100, 200), so map point (110, 210) is pixel (10, 10).
 * Surfaces start out as 0, and a pixel that is not 0 counts as drawn. Circles and ellipses go to
 * plain buffers instead, whose rows can be longer than the viewport is wide.
 */
#include "SpriteAnimSupport.h"

#include "KWDrawViewport.h"
#include "KWGeoPolygon2D.h"
#include "RZDrawManager.h"

using sprite_test::Buffer;
using sprite_test::FakeWorld;

class OverlayDrawing : public sprite_test::BankTest
{
protected:
    void SetUp() override
    {
        BankTest::SetUp();
        // The base has just set up the draw manager; the fake world becomes the engine before the
        // overlay is made and used.
        RZSpriteEngine::mpEngine = &mWorld;
        mpOverlay = std::make_unique<RZDrawManager>(mpDraw.get());
        mulSurface = mpDraw->CreateSurface(64, 48, 0, false);
        mWorld.mulBackground = mpDraw->CreateSurface(256, 256, 0, false);  // the level picture
        mpDraw->Fill(mulSurface, nullptr, 0, 0);
        mpDraw->Fill(mWorld.mulBackground, nullptr, 0xFFFF, 0);
        mpOverlay->SetSurface(mulSurface);
        mpOverlay->SetView(KWGeoBoundingBox2D(100, 200, 164, 248));
    }
    void TearDown() override
    {
        // The overlay was built on mpDraw, so it goes before the base releases the draw manager.
        mpOverlay.reset();
        RZSpriteEngine::mpEngine = nullptr;
        BankTest::TearDown();
    }
    // The columns of a surface row that are not 0.
    std::string Row(uint16_t uwY)
    {
        // A dot of 2 pixels at 9 and 10 reads as "9 10 ", and an untouched row as an empty string.
        // The viewport is released before returning, so that drawing can go on.
        KWDrawViewport viewport;
        EXPECT_TRUE(mpDraw->GetSurfaceViewport(mulSurface, viewport, 0));
        std::string s;
        for (uint16_t x = 0; x < 64; ++x)
            if (viewport.GetPixel(x, uwY) != 0)
                s += std::to_string(x) + " ";
        mpDraw->ReleaseSurfaceViewport(viewport);
        return s;
    }
    // Counts rows with at least one drawn pixel, not the pixels themselves.
    uint32_t Changed()
    {
        uint32_t ul = 0;
        for (uint16_t y = 0; y < 48; ++y)
            ul += Row(y).empty() ? 0 : 1;
        return ul;
    }

    FakeWorld mWorld;
    std::unique_ptr<RZDrawManager> mpOverlay;
    uint32_t mulSurface = 0;
};

TEST_F(OverlayDrawing, PackedColoursOnBothScreens)
{
    EXPECT_EQ(RZDrawManager::mpDrawManager, mpOverlay.get());
    EXPECT_EQ(&RZLevelDrawManager::Get(), mpOverlay.get());
    // 0x123456 on 16 bits: red 0x12 >> 3 = 2, green 0x34 >> 2 = 13 and blue 0x56 >> 3 = 10 give
    // 0x1000 + 0x01A0 + 0x0A = 0x11AA. With 15 bits green is 0x34 >> 3 = 6 and red moves down one
    // bit: 0x0800 + 0x00C0 + 0x0A = 0x08CA.
    struct
    {
        uint32_t ulRGB;
        uint16_t uw16, uw15;
    } const cases[] = {{0xFFFFFF, 0xFFFF, 0x7FFF}, {0x123456, 0x11AA, 0x08CA}, {0x000004, 0, 0}, {0x0000FF, 0x1F, 0x1F},
                       {0x00FC00, 0x07E0, 0x03E0}, {0x800000, 0x8000, 0x4000}};
    for (const auto& c : cases)
        EXPECT_EQ(mpOverlay->GetPackedColor(c.ulRGB), c.uw16) << std::hex << c.ulRGB;
    // The same overlay is used after the change, so the depth has to be looked up on each call.
    ASSERT_TRUE(mpDraw->ForceBitDepth(15));
    for (const auto& c : cases)
        EXPECT_EQ(mpOverlay->GetPackedColor(c.ulRGB), c.uw15) << std::hex << c.ulRGB;
    RZDrawManager none(nullptr);
    EXPECT_EQ(none.GetPackedColor(0xFFFFFF), 0u);
}

TEST_F(OverlayDrawing, DottedLinesCarryTheirPhase)
{
    float fPhase = 0.0f;
    // Length 10, spacing 4: dots at 0, 4 and 8 (each 2 pixels wide), 2 left over.
    mpOverlay->DrawDottedLine(KWGeoPoint2D(110, 210), KWGeoPoint2D(120, 210), fPhase, 4.0f, 1.0f, 0x1234);
    // A dot at x covers the pixels x - 1 and x, so the dots at 10, 14 and 18 fill these three
    // pairs. The next one would be at 22, 2 past the end, and that is the phase handed to the
    // following segment.
    EXPECT_EQ(Row(210 - 200), "9 10 13 14 17 18 ");
    EXPECT_FLOAT_EQ(fPhase, 2.0f);
    // A segment shorter than the phase draws nothing and shortens it.
    mpDraw->Fill(mulSurface, nullptr, 0, 0);
    fPhase = 5.0f;
    // The segment is 3 long and the next dot 5 away, which leaves 5 - 3 = 2.
    mpOverlay->DrawDottedLine(KWGeoPoint2D(110, 220), KWGeoPoint2D(113, 220), fPhase, 4.0f, 1.0f, 0x1234);
    EXPECT_EQ(Changed(), 0u);
    EXPECT_FLOAT_EQ(fPhase, 2.0f);
    // Continues from 113 with phase 2: dots at 115 and 119, and the next at 123 lies 3 past the
    // end.
    mpOverlay->DrawDottedLine(KWGeoPoint2D(113, 220), KWGeoPoint2D(120, 220), fPhase, 4.0f, 1.0f, 0x1234);
    EXPECT_EQ(Row(20), "14 15 18 19 ");
    EXPECT_FLOAT_EQ(fPhase, 3.0f);
    // No length: nothing, phase kept; dots outside the view are left out.
    mpOverlay->DrawDottedLine(KWGeoPoint2D(1, 1), KWGeoPoint2D(1, 1), fPhase, 4.0f, 1.0f, 0x1234);
    EXPECT_FLOAT_EQ(fPhase, 3.0f);
    mpDraw->Fill(mulSurface, nullptr, 0, 0);
    fPhase = 0.0f;
    mpOverlay->DrawDottedLine(KWGeoPoint2D(0, 0), KWGeoPoint2D(50, 0), fPhase, 5.0f, 1.0f, 0x1234);
    EXPECT_EQ(Changed(), 0u);
}

TEST_F(OverlayDrawing, DotOnALine)
{
    float fPhase = 5.0f;
    mpOverlay->DrawDotOnLine(KWGeoPoint2D(110, 210), KWGeoPoint2D(120, 210), fPhase, 1.0f, 7);
    EXPECT_EQ(Row(10), "14 15 ");
    EXPECT_FLOAT_EQ(fPhase, 5.0f);
    // The line is just 10 long, so a phase of 50 starts over: the dot falls on the first point and
    // the phase becomes 0.
    fPhase = 50.0f;
    mpOverlay->DrawDotOnLine(KWGeoPoint2D(110, 230), KWGeoPoint2D(120, 230), fPhase, 1.0f, 7);
    EXPECT_EQ(Row(30), "9 10 ");
    EXPECT_EQ(fPhase, 0.0f);
}

TEST_F(OverlayDrawing, EllipsesAndCirclesSkipPointsOutsideTheViewport)
{
    // 16 pixels wide in rows of 32: whatever lies right of the viewport stays.
    Buffer buffer(16, 40, 64, 16, 0x07C0);
    // Compared later to show which words were left alone. The circle reaches from x = -2 to 18,
    // over both sides of the 16 columns.
    const std::vector<uint16_t> before = buffer.mvectorWords;
    mpOverlay->SetView(KWGeoBoundingBox2D(0, 0, 16, 40));
    mpOverlay->DrawCircle(buffer.mViewport, KWGeoPoint2D(8, 20), 10.0f, 0xABCD);
    EXPECT_EQ(buffer.At(8, 30), 0xABCD);
    EXPECT_EQ(buffer.At(8, 10), 0xABCD);
    for (uint32_t y = 0; y < 40; ++y)
        for (uint32_t x = 16; x < 32; ++x)
            ASSERT_EQ(buffer.At(x, y), before[y * 32 + x]) << x << "," << y;
    // The ellipse is flattened by cos 35 degrees: top and bottom at 20 -+ 8.19.
    Buffer flat(40, 40, 80, 16, 0x07C0);
    mpOverlay->DrawEllipse(flat.mViewport, KWGeoPoint2D(20, 20), 10.0f, 0xABCD);
    // 20 - 8.19 = 11.81 and 20 + 8.19 = 28.19 are cut to rows 11 and 28. Row 10, checked below, is
    // where a circle would have its top.
    EXPECT_EQ(flat.At(20, 11), 0xABCD);
    EXPECT_EQ(flat.At(20, 28), 0xABCD);
    EXPECT_EQ(flat.At(30, 20), 0xABCD);
    EXPECT_EQ(flat.At(10, 20), 0xABCD);
    EXPECT_NE(flat.At(20, 10), 0xABCD);
    // Wholly left of the viewport: nothing is clamped onto column 0.
    Buffer left(16, 40, 32, 16, 0x07C0);
    const std::vector<uint16_t> untouched = left.mvectorWords;
    mpOverlay->DrawCircle(left.mViewport, KWGeoPoint2D(-20, 20), 10.0f, 0xABCD);
    EXPECT_EQ(left.mvectorWords, untouched);
    // The view's corner is taken off the centre.
    mpOverlay->SetView(KWGeoBoundingBox2D(100, 100, 140, 140));
    Buffer shifted(40, 40, 80, 16, 0x07C0);
    mpOverlay->DrawCircle(shifted.mViewport, KWGeoPoint2D(120, 120), 5.0f, 0xABCD);
    // 120 - 100 = 20 is the centre in the buffer, and the radius of 5 leads to column 25.
    EXPECT_EQ(shifted.At(25, 20), 0xABCD);
}

TEST_F(OverlayDrawing, TranslucentPolygonsThroughTheClip)
{
    KWGeoPolygon2DList triangle;
    triangle.AddLast(KWGeoPoint2D(110, 210));
    triangle.AddLast(KWGeoPoint2D(140, 210));
    triangle.AddLast(KWGeoPoint2D(110, 240));
    RZLevelDrawManager::Get().DrawAlphaConstantPolygon(triangle, 0xF800, 50);
    EXPECT_GT(Changed(), 10u);
    mpDraw->Fill(mulSurface, nullptr, 0, 0);
    KWGeoPolygon2DList outside;
    outside.AddLast(KWGeoPoint2D(0, 0));
    outside.AddLast(KWGeoPoint2D(30, 0));
    outside.AddLast(KWGeoPoint2D(0, 30));
    mpOverlay->DrawAlphaConstantPolygon(outside, 0xF800, 50);
    // Two points enclose no area. Neither this list nor the triangle outside the view may leave a
    // pixel, so one check serves both.
    KWGeoPolygon2DList segment;
    segment.AddLast(KWGeoPoint2D(110, 210));
    segment.AddLast(KWGeoPoint2D(140, 230));
    mpOverlay->DrawAlphaConstantPolygon(segment, 0xF800, 50);
    EXPECT_EQ(Changed(), 0u);
}

TEST_F(OverlayDrawing, FilledBoxesAreClippedAndShifted)
{
    // Shifted by the view, x runs from -10 to 3 and is cut at 0. The right and bottom edges are
    // not filled, so columns 0 to 2 of row 5 remain.
    mpOverlay->FillBox(KWGeoBoundingBox2D(90, 205, 103, 206), 5);
    EXPECT_EQ(Row(5), "0 1 2 ");
    mpOverlay->FillBox(KWGeoBoundingBox2D(0, 0, 10, 10), 5);
    // The second box lies outside the view; the one changed row is still the first box's.
    EXPECT_EQ(Changed(), 1u);
}
