// Lines, box outlines, thick lines and translucent polygons: the pixels
// they set, and that they stay inside the surface they draw on.
#include <set>
#include <utility>

#include "GraphicsTestSupport.h"
#include "KWAlphaBlit.h"
#include "KWGeoVector2D.h"

namespace
{

using PixelSet = std::set<std::pair<int, int>>;

class PrimitiveTest : public DrawTest
{
protected:
    uint32_t Surface(int w, int h, uint16_t uwFill)
    {
        const uint32_t ulID = mpManager->CreateSurface(static_cast<uint16_t>(w), static_cast<uint16_t>(h), 0, false);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                Put(ulID, x, y, uwFill);
        return ulID;
    }
    PixelSet Drawn(uint32_t ulID, uint16_t uwBackground)
    {
        PixelSet set;
        for (int y = 0; y < mpManager->GetHeight(ulID); ++y)
            for (int x = 0; x < mpManager->GetWidth(ulID); ++x)
                if (Get(ulID, x, y) != uwBackground)
                    set.insert({x, y});
        return set;
    }
};

}  // namespace

TEST_F(PrimitiveTest, LinesStepInFixedPoint)
{
    struct Case
    {
        float x1, y1, x2, y2;
        PixelSet pixels;
    };
    const Case cases[] = {
        {0, 0, 4, 2, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}}},
        {0, 0, 2, 4, {{0, 0}, {0, 1}, {0, 2}, {1, 3}, {1, 4}}},
        {4, 2, 0, 0, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}}},
        {0, 3, 3, 0, {{0, 3}, {1, 2}, {2, 2}, {3, 1}}},
    };
    for (const Case& c : cases)
    {
        const uint32_t ulID = Surface(8, 8, 0);
        ASSERT_TRUE(mpManager->DrawLine(ulID, KWGeoPoint2D(c.x1, c.y1), KWGeoPoint2D(c.x2, c.y2), 0xFFFF));
        EXPECT_EQ(Drawn(ulID, 0), c.pixels) << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2;
    }
}

// Every primitive clips to its own surface, here smaller than the screen.
TEST_F(PrimitiveTest, PrimitivesStayInsideTheirSurface)
{
    const uint32_t ulID = Surface(9, 7, 0);
    const KWGeoPoint2D far1(-1000.0f, -300.0f), far2(2000.0f, 900.0f), huge(3.0e9f, -3.0e9f);
    EXPECT_TRUE(mpManager->DrawLine(ulID, far1, far2, 0xFFFF));
    EXPECT_TRUE(mpManager->DrawLine(ulID, KWGeoPoint2D(4, -50), KWGeoPoint2D(4, 50), 0xFFFF));
    EXPECT_TRUE(mpManager->DrawLine(ulID, KWGeoPoint2D(0, 0), huge, 0xFFFF));
    EXPECT_TRUE(mpManager->DrawAntiAliasedLine(ulID, far1, far2, 0xFFFF));
    EXPECT_TRUE(mpManager->DrawAntiAliasedLine(ulID, KWGeoPoint2D(-5, 6.5f), KWGeoPoint2D(20, 6.5f), 0xFFFF));
    EXPECT_TRUE(mpManager->DrawAlphaAntiAliasedLine(ulID, far2, 256, far1, 10, 0xFFFF));
    EXPECT_TRUE(mpManager->DrawThickAntiAliasedLine(ulID, far1, far2, 6.0f, 0xFFFF));
    EXPECT_TRUE(mpManager->DrawThickAntiAliasedLine(ulID, KWGeoPoint2D(8.5f, -3), KWGeoPoint2D(9.5f, 12), 4.0f, 0xFFFF));
    EXPECT_TRUE(mpManager->DrawThickAntiAliasedLine(ulID, KWGeoPoint2D(-2, 3), KWGeoPoint2D(12, 1), 3.0f, 0xFFFF));
    EXPECT_TRUE(mpManager->DrawBoundingBox(ulID, KWGeoBoundingBox2D(-3, -3, 30, 30), 0xFFFF, 0));
    // The drawing reached the surface: the sanitizer build checks the rest.
    EXPECT_FALSE(Drawn(ulID, 0).empty());
}

TEST_F(PrimitiveTest, AntiAliasedLinesShareTheirWeight)
{
    const uint32_t ulID = Surface(8, 8, 0);
    ASSERT_TRUE(mpManager->DrawAntiAliasedLine(ulID, KWGeoPoint2D(0, 0.5f), KWGeoPoint2D(4, 0.5f), 0xFFFF));
    const uint16_t uwHalf = KWAlpha::BlendPixel(16, 0xFFFF, 0, 128);
    for (int x = 0; x <= 4; ++x)
    {
        EXPECT_EQ(Get(ulID, x, 0), uwHalf) << x;
        EXPECT_EQ(Get(ulID, x, 1), uwHalf) << x;
    }
    EXPECT_EQ(Get(ulID, 5, 0), 0);
    // Going up to the right, the line climbs.
    const uint32_t ulUp = Surface(8, 8, 0);
    ASSERT_TRUE(mpManager->DrawAntiAliasedLine(ulUp, KWGeoPoint2D(0, 5), KWGeoPoint2D(6, 2), 0xFFFF));
    EXPECT_EQ(Get(ulUp, 0, 5), 0xFFFF);
    EXPECT_NE(Get(ulUp, 6, 2), 0);
    EXPECT_EQ(Get(ulUp, 6, 5), 0);
    // Both alphas 0: nothing, and true.
    const uint32_t ulNone = Surface(8, 8, 0);
    EXPECT_TRUE(mpManager->DrawAlphaAntiAliasedLine(ulNone, KWGeoPoint2D(0, 0), 0, KWGeoPoint2D(7, 7), 0, 0xFFFF));
    EXPECT_TRUE(Drawn(ulNone, 0).empty());
    // Equal end points draw nothing.
    EXPECT_TRUE(mpManager->DrawAntiAliasedLine(ulNone, KWGeoPoint2D(3, 3), KWGeoPoint2D(3, 3), 0xFFFF));
    EXPECT_TRUE(Drawn(ulNone, 0).empty());
}

TEST_F(PrimitiveTest, BoxOutlinesDrawOnlyWholeUnclippedEdges)
{
    auto edges = [](int l, int t, int r, int b, bool bTop, bool bBottom, bool bLeft, bool bRight) {
        PixelSet set;
        for (int x = l; x < r; ++x)
        {
            if (bTop)
                set.insert({x, t});
            if (bBottom)
                set.insert({x, b});
        }
        for (int y = t; y < b; ++y)
        {
            if (bLeft)
                set.insert({l, y});
            if (bRight)
                set.insert({r, y});
        }
        return set;
    };
    const uint32_t ulID = Surface(32, 24, 0);
    ASSERT_TRUE(mpManager->DrawBoundingBox(ulID, KWGeoBoundingBox2D(10, 10, 20, 15), 0xFFFF, 0));
    EXPECT_EQ(Drawn(ulID, 0), edges(10, 10, 20, 15, true, true, true, true));
    const uint32_t ulHalf = Surface(32, 24, 0);
    ASSERT_TRUE(mpManager->DrawBoundingBox(ulHalf, KWGeoBoundingBox2D(10.5f, 10, 20, 15), 0xFFFF, 0));
    PixelSet noLeft = edges(10, 10, 20, 15, true, true, false, true);
    EXPECT_EQ(Drawn(ulHalf, 0), noLeft);
    // The screen (64 x 48) bounds the box on a surface larger than the screen:
    // a box of the screen's size loses its bottom and right edges, and a box
    // beside the screen draws nothing even though the surface holds it.
    const uint32_t ulLarge = Surface(100, 80, 0);
    ASSERT_TRUE(mpManager->DrawBoundingBox(ulLarge, KWGeoBoundingBox2D(0, 0, 64, 48), 0xFFFF, 0));
    EXPECT_EQ(Drawn(ulLarge, 0), edges(0, 0, 64, 48, true, false, true, false));
    const uint32_t ulBeside = Surface(100, 80, 0);
    EXPECT_FALSE(mpManager->DrawBoundingBox(ulBeside, KWGeoBoundingBox2D(70, 10, 90, 20), 0xFFFF, 0));
    EXPECT_FALSE(mpManager->DrawBoundingBox(ulBeside, KWGeoBoundingBox2D(10, 50, 20, 70), 0xFFFF, 0));
    EXPECT_TRUE(Drawn(ulBeside, 0).empty());
    // A box crossing the screen's right edge stops there.
    ASSERT_TRUE(mpManager->DrawBoundingBox(ulBeside, KWGeoBoundingBox2D(60, 10, 90, 20), 0xFFFF, 0));
    EXPECT_EQ(Drawn(ulBeside, 0), edges(60, 10, 64, 20, true, true, true, false));
    // On a surface smaller than the screen nothing is written past its edges.
    const uint32_t ulSmall = Surface(32, 24, 0);
    ASSERT_TRUE(mpManager->DrawBoundingBox(ulSmall, KWGeoBoundingBox2D(0, 0, 40, 30), 0xFFFF, 0));
    EXPECT_EQ(Drawn(ulSmall, 0), edges(0, 0, 32, 24, true, false, true, false));
    EXPECT_TRUE(mpManager->DrawBoundingBox(ulSmall, KWGeoBoundingBox2D(40, 30, 50, 40), 0xFFFF, 0));
    EXPECT_EQ(Drawn(ulSmall, 0), edges(0, 0, 32, 24, true, false, true, false));
}

TEST_F(PrimitiveTest, ThickLineBandCoversItsWidth)
{
    const uint32_t ulID = Surface(20, 16, 0);
    ASSERT_TRUE(mpManager->DrawThickAntiAliasedLine(ulID, KWGeoPoint2D(10, 2), KWGeoPoint2D(10, 12), 2.0f, 0xF800));
    for (int y = 2; y <= 12; ++y)
    {
        EXPECT_EQ(Get(ulID, 9, y), 0xF800) << y;
        EXPECT_EQ(Get(ulID, 10, y), 0xF800) << y;
        EXPECT_EQ(Get(ulID, 11, y), 0) << y;
        EXPECT_EQ(Get(ulID, 8, y), 0) << y;
    }
    EXPECT_EQ(Get(ulID, 10, 13), 0);
    EXPECT_FALSE(mpManager->DrawThickAntiAliasedLine(ulID, KWGeoPoint2D(3, 3), KWGeoPoint2D(3, 3), 2.0f, 0xFFFF));
    // A shallow band is walked in columns, with the same coverage.
    const uint32_t ulFlat = Surface(20, 16, 0);
    ASSERT_TRUE(mpManager->DrawThickAntiAliasedLine(ulFlat, KWGeoPoint2D(2, 8), KWGeoPoint2D(15, 8), 2.0f, 0xF800));
    for (int x = 2; x <= 15; ++x)
    {
        EXPECT_EQ(Get(ulFlat, x, 7), 0xF800) << x;
        EXPECT_EQ(Get(ulFlat, x, 8), 0xF800) << x;
        EXPECT_EQ(Get(ulFlat, x, 9), 0) << x;
    }
}

// The translucent polygon mixes every covered pixel exactly once, read and
// written on the same surface (so a second mix would show), for convex and
// concave outlines, outlines past the surface and every scale code.
TEST_F(PrimitiveTest, TranslucentPolygonMixesEachPixelOnce)
{
    // Black mixed once with white at alpha 128: fields 15, 31, 15.
    const uint16_t uwOnce = (15 << 11) | (31 << 5) | 15;
    using Outline = std::vector<KWGeoPoint2D>;
    const Outline outlines[] = {
        {{2, 2}, {10, 2}, {10, 8}, {2, 8}},
        {{8, 0}, {14, 6}, {8, 12}, {2, 6}},
        {{1, 1}, {6, 5}, {11, 1}, {11, 11}, {1, 11}},           // a notch from the top
        {{1, 1}, {11, 1}, {11, 11}, {6, 6}, {1, 11}},           // a notch from the bottom
        {{-50, -50}, {200, -50}, {200, 200}, {-50, 200}},       // past every side
        {{3, 0}, {30, 4}, {3, 20}},
    };
    for (uint32_t ulScale : {2u, 1u, 4u})
        for (const Outline& outline : outlines)
        {
            const uint32_t ulID = Surface(16, 14, 0);
            // Doubling writes rows still to be read: it reads another surface.
            const uint32_t ulSource = ulScale == 4 ? Surface(16, 14, 0) : ulID;
            KWList<KWGeoPoint2D> points;
            for (const KWGeoPoint2D& p : outline)
                points.InsertLast(p);
            ASSERT_TRUE(mpManager->FillAlphaConstantPolygon(ulSource, ulID, points, ulScale, 0, 0, 0xFFFFFF, 128));
            int iMixed = 0;
            for (int y = 0; y < 14; ++y)
                for (int x = 0; x < 16; ++x)
                {
                    const uint16_t uw = Get(ulID, x, y);
                    ASSERT_TRUE(uw == 0 || uw == uwOnce) << "scale " << ulScale << " at " << x << "," << y << " " << uw;
                    iMixed += uw == uwOnce;
                }
            EXPECT_GT(iMixed, 0) << ulScale;
        }
    // Halving: each destination row shows the later of its two source rows.
    {
        const uint32_t ulStripes = Surface(16, 8, 0);
        for (int y = 1; y < 8; y += 2)
            for (int x = 0; x < 16; ++x)
                Put(ulStripes, x, y, 0xFFFF);
        const uint32_t ulHalf = Surface(16, 8, 0x1234);
        KWList<KWGeoPoint2D> whole;
        for (const KWGeoPoint2D& p : Outline{{0, 0}, {15, 0}, {15, 7}, {0, 7}})
            whole.InsertLast(p);
        ASSERT_TRUE(mpManager->FillAlphaConstantPolygon(ulStripes, ulHalf, whole, 1, 0, 0, 0x000000, 128));
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 16; ++x)
                EXPECT_EQ(Get(ulHalf, x, y), x < 8 && y < 4 ? uwOnce : 0x1234) << x << "," << y;
    }

    // The square covers its rows and columns through the bottom row.
    const uint32_t ulID = Surface(16, 14, 0);
    KWList<KWGeoPoint2D> square;
    for (const KWGeoPoint2D& p : outlines[0])
        square.InsertLast(p);
    ASSERT_TRUE(mpManager->FillAlphaConstantPolygon(ulID, ulID, square, 2, 0, 0, 0xFFFFFF, 128));
    EXPECT_EQ(Get(ulID, 2, 2), uwOnce);
    EXPECT_EQ(Get(ulID, 10, 8), uwOnce);
    EXPECT_EQ(Get(ulID, 11, 8), 0);
    EXPECT_EQ(Get(ulID, 2, 9), 0);

    // One point, or all points on one row: false and nothing drawn.
    KWList<KWGeoPoint2D> one, flat;
    one.InsertLast(KWGeoPoint2D(3, 3));
    for (float x : {1.0f, 5.0f, 9.0f})
        flat.InsertLast(KWGeoPoint2D(x, 4));
    const uint32_t ulEmpty = Surface(16, 14, 0);
    EXPECT_FALSE(mpManager->FillAlphaConstantPolygon(ulEmpty, ulEmpty, one, 2, 0, 0, 0xFFFFFF, 128));
    EXPECT_FALSE(mpManager->FillAlphaConstantPolygon(ulEmpty, ulEmpty, flat, 2, 0, 0, 0xFFFFFF, 128));
    EXPECT_TRUE(Drawn(ulEmpty, 0).empty());
}
