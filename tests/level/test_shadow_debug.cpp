// The shadow polygon's debugging displays: the view volume's ellipses
// through the overlay port, the stencil shown on the destination, the
// opaque span writer.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "KWDrawManager.h"
#include "RZLevelDrawManager.h"
#include "RZMask.h"
#include "RZShadowPolygon.h"
#include "RZSightObstacle.h"

namespace
{
struct Ellipse
{
    KWGeoPoint2D centre;
    float fRadius;
    uint16_t uwColour;
    bool operator==(const Ellipse& e) const
    {
        return centre == e.centre && fRadius == e.fRadius && uwColour == e.uwColour;
    }
};

class EllipseRecorder : public RZLevelDrawManager
{
public:
    EllipseRecorder() { mpDrawManager = this; }
    ~EllipseRecorder() override { mpDrawManager = nullptr; }
    void DrawEllipse(const KWDrawViewport& viewport, const KWGeoPoint2D& centre, float fRadius, uint16_t uwColor) override
    {
        EXPECT_TRUE(viewport.mbLocked);
        mvectorDrawn.push_back({centre, fRadius, uwColor});
    }
    std::vector<Ellipse> mvectorDrawn;
};

class ShadowDebug : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mpManager = new KWDrawManager(false);
        ASSERT_TRUE(mpManager->OpenScreen(64, 48, 1));
        mShadow.mpDrawManager = mpManager;
    }
    void TearDown() override { delete mpManager; }
    std::vector<uint16_t> Screen()
    {
        KWDrawViewport v;
        EXPECT_TRUE(mpManager->GetSurfaceViewport(0, v, 0));
        std::vector<uint16_t> out;
        for (int32_t y = 0; y < v.muwHeight; ++y)
            for (int32_t x = 0; x < v.muwWidth; ++x)
                out.push_back(v.mpuwPixels[y * (v.mulPitch / 2) + x]);
        mpManager->ReleaseSurfaceViewport(v);
        return out;
    }
    KWDrawManager* mpManager = nullptr;
    RZShadowPolygon mShadow;
};
}  // namespace

// Slices every 10 units while they lie within the ellipsoid's 0.35 R, the
// middle one in its own colour, and the ground's ring when the eye is low enough.
TEST_F(ShadowDebug, SphereSlicesTheViewVolume)
{
    const float R = 100.0f;
    auto radius = [R](float h) { return std::trunc(std::sqrt(R * R - 8.163265f * h * h)); };
    for (float fEyeZ : {30.0f, 40.0f, -20.0f})
    {
        SCOPED_TRACE(fEyeZ);
        EllipseRecorder overlay;
        mShadow.mEye = KWGeoPoint3D(100, 200, fEyeZ);
        mShadow.mEye2D = KWGeoPoint2D(100, 200);
        mShadow.mfRadius = R;
        std::vector<Ellipse> expected;
        for (int k = -3; k <= 3; ++k)  // |10 k| < 35
            expected.push_back({KWGeoPoint2D(100, 200 - fEyeZ - 10.0f * k), radius(10.0f * k), k == 0 ? uint16_t(0xFA00) : uint16_t(0)});
        if (std::fabs(fEyeZ) < 35.0f)
            expected.push_back({KWGeoPoint2D(100, 200), radius(fEyeZ), 0xFFFF});
        mShadow.DisplaySphere();
        EXPECT_EQ(overlay.mvectorDrawn, expected);
    }
}

TEST_F(ShadowDebug, StencilShownAsComplementedLayers)
{
    mShadow.Resize(64, 48);
    mShadow.SetSurfaces(0, 0);
    uint8_t* pStencil = const_cast<uint8_t*>(mShadow.GetStencil());
    pStencil[3 * 64 + 2] = 0;    // inside the box
    pStencil[7 * 64 + 9] = 3;    // its last row and column
    pStencil[8 * 64 + 9] = 3;    // below the box
    pStencil[5 * 64 + 10] = 1;   // right of the box
    pStencil[5 * 64 + 5] = 0xFF; // free: left alone
    mpManager->Fill(0, nullptr, 0x1234, 0);
    std::vector<uint16_t> expected = Screen();
    expected[3 * 64 + 2] = 0xFFFF;
    expected[7 * 64 + 9] = static_cast<uint16_t>(~30u);
    mShadow.DisplayStencilBuffer(KWGeoBoundingBox2D(2, 3, 10, 8));
    EXPECT_EQ(Screen(), expected);
}

TEST_F(ShadowDebug, OpaqueWriterDrawsAPlainLine)
{
    mpManager->Fill(0, nullptr, 0x1234, 0);
    mpManager->DrawLine(0, KWGeoPoint2D(7, 4), KWGeoPoint2D(7, 30), 0x0AA0);
    const std::vector<uint16_t> expected = Screen();
    mpManager->Fill(0, nullptr, 0x1234, 0);
    mShadow.DrawVerticalLineOpaque(0, 7, 4, 30);
    EXPECT_EQ(Screen(), expected);
    EXPECT_EQ(expected[10 * 64 + 7], 0x0AA0);
}

// Masks written into the stencil at full and at half resolution, against the
// bits the mask was made of.
TEST(ShadowStencilMasks, SetBitsTakeTheLayer)
{
    const char* const bits[] = {"11110000", "10100101", "11111111"};
    RZMask mask;
    // Per row: its byte count, then runs (0x81: one repeated byte, 0x01: one literal byte).
    const uint8_t data[] = {2, 0x81, 0xF0, 2, 0x01, 0xA5, 2, 0x81, 0xFF};
    mask.muwDataSize = sizeof(data);
    mask.mpData = new uint8_t[sizeof(data)];
    std::memcpy(mask.mpData, data, sizeof(data));
    constexpr int32_t W = 16, H = 12;
    const struct
    {
        int32_t x0, y0, w, h;
        uint16_t uwColumn, uwRow;
    } cases[] = {
        {0, 0, 8, 3, 0, 0}, {10, 5, 6, 2, 1, 1}, {3, 2, 8, 3, 0, 0},
        {-2, 1, 8, 2, 0, 1},  // half off the left of the stencil
        {5, 10, 8, 3, 0, 0},  // its last row below the stencil
    };
    for (bool bHalf : {false, true})
        for (const auto& c : cases)
        {
            SCOPED_TRACE(testing::Message() << "half " << bHalf << " at " << c.x0 << "," << c.y0);
            RZShadowPolygon shadow;
            shadow.Resize(W, H);
            std::vector<uint8_t> expected(W * H, 0xFF);
            for (int32_t j = 0; j < c.h; ++j)
                for (int32_t i = 0; i < c.w; ++i)
                {
                    const int32_t x = c.x0 + i, y = c.y0 + j;
                    const int32_t mx = c.uwColumn + i, my = c.uwRow + j;
                    if (my >= 3 || bits[my][mx] != '1')
                        continue;
                    if (bHalf && (x % 2 != 0 || y % 2 != 0 || x < 0))
                        continue;
                    const int32_t sx = bHalf ? x / 2 : x, sy = bHalf ? y / 2 : y;
                    if (sx >= 0 && sx < W && sy >= 0 && sy < H)
                        expected[sy * W + sx] = 4;
                }
            const KWGeoBoundingBox2D box(c.x0, c.y0, c.x0 + c.w, c.y0 + c.h);
            if (bHalf)
                shadow.ApplyMaskToStencilBufferHalf(&mask, box, c.uwColumn, c.uwRow, 4);
            else
                shadow.ApplyMaskToStencilBuffer(&mask, box, c.uwColumn, c.uwRow, 4);
            EXPECT_EQ(std::vector<uint8_t>(shadow.GetStencil(), shadow.GetStencil() + W * H), expected);
        }
}

namespace
{
struct Line
{
    KWGeoPoint2D a, b;
    uint16_t uwColour;
};
}  // namespace

// Edges blue or green by direction; the counters as a step diagram above the
// area's top row: white rows 2 apart between the start value and the running one.
TEST_F(ShadowDebug, IteratorsBoundariesAndCutObstacles)
{
    auto lines = [&](const std::vector<Line>& v) {
        mpManager->Fill(0, nullptr, 0x0841, 0);
        for (const Line& l : v)
            mpManager->DrawLine(0, l.a, l.b, l.uwColour);
        return Screen();
    };
    RZprojectionArea ground;
    mShadow.mpCurrentArea = &ground;
    mShadow.SetSliceBounds(0, 60, 20, 40, 1);
    mShadow.CreateIterator(KWGeoPoint2D(5, 30), KWGeoPoint2D(25, 35), false);   // direction 0
    mShadow.CreateIterator(KWGeoPoint2D(50, 25), KWGeoPoint2D(30, 38), false);  // direction 1
    mShadow.CreateIterator(KWGeoPoint2D(10, 5), KWGeoPoint2D(40, 5), false);    // above: +1 from 10 to 40
    mShadow.CreateIterator(KWGeoPoint2D(45, 3), KWGeoPoint2D(15, 3), true);     // above: -1 from 15 to 45
    // Counter events 10 (+), 15 (-), 40 (-), 45 (+) from 1 around the ground's start value 1.
    const std::vector<uint16_t> expected = lines({{{5, 30}, {25, 35}, 0x001F},
                                                  {{30, 38}, {50, 25}, 0x07E0},
                                                  {{15, 18}, {10, 18}, 0xFFFF},
                                                  {{45, 20}, {40, 20}, 0xFFFF}});
    mpManager->Fill(0, nullptr, 0x0841, 0);
    mShadow.DisplayIterators(0);
    EXPECT_EQ(Screen(), expected);

    // A silhouette ring at its levels, moved by the screen box's corner.
    mShadow.mScreenBox = KWGeoBoundingBox2D(10, 20, 73, 67);
    RZSightObstacle prism;
    prism.mlistPoints.InsertLast(RZObstaclePoint{20, 60, 10, 0});
    prism.mlistPoints.InsertLast(RZObstaclePoint{40, 60, 10, 0});
    auto* pVisible = new RZvisibleObstacle;
    pVisible->mpObstacle = &prism;
    pVisible->mBoundaries.push_back({{0, 0}, {1, 0}, {1, 1}, {0, 1}});
    mShadow.mlistVisibleObstacles.InsertLast(pVisible);
    const std::vector<uint16_t> ring = lines({{{10, 30}, {30, 30}, 0xFFFF},
                                              {{30, 30}, {30, 40}, 0xFFFF},
                                              {{30, 40}, {10, 40}, 0xFFFF},
                                              {{10, 40}, {10, 30}, 0xFFFF}});
    mpManager->Fill(0, nullptr, 0x0841, 0);
    mShadow.DisplayBoundaries();
    EXPECT_EQ(Screen(), ring);

    // A cut obstacle shows as the obstacle itself would, in white over the screen box.
    pVisible->mpCutObstacle = new RZSightObstacle;
    pVisible->mpCutObstacle->mlistPoints.InsertLast(RZObstaclePoint{30, 50, 5, 0});
    pVisible->mpCutObstacle->mlistPoints.InsertLast(RZObstaclePoint{50, 55, 5, 0});
    mpManager->Fill(0, nullptr, 0x0841, 0);
    pVisible->mpCutObstacle->Display(mpManager, 0, mShadow.mScreenBox, 0xFFFF);
    const std::vector<uint16_t> cut = Screen();
    EXPECT_NE(cut, lines({}));
    mpManager->Fill(0, nullptr, 0x0841, 0);
    mShadow.DisplayCutObstacles();
    EXPECT_EQ(Screen(), cut);
}

// The field box in 0x0FF0; per area its screen box in 0xF000 with its index,
// its clipped polygon and its box on the screen in white.
TEST_F(ShadowDebug, BoxesOfTheFieldAndTheAreas)
{
    mShadow.mScreenBox = KWGeoBoundingBox2D(10, 20, 73, 67);
    mShadow.mFieldBox = KWGeoBoundingBox2D(0, 0, 50, 45);
    auto* pArea = new RZprojectionArea;
    pArea->mScreenBox = KWGeoBoundingBox2D(20, 30, 40, 50);
    pArea->mBox = KWGeoBoundingBox2D(15, 25, 90, 60);
    for (const KWGeoPoint2D& p : {KWGeoPoint2D(22, 32), KWGeoPoint2D(38, 34), KWGeoPoint2D(30, 48)})
        pArea->mClippedPolygon.AddLast(p);
    mShadow.mlistAreas.InsertLast(pArea);
    auto outline = [&](float x0, float y0, float x1, float y1, uint16_t uw) {
        mpManager->DrawLine(0, KWGeoPoint2D(x0, y0), KWGeoPoint2D(x1, y0), uw);
        mpManager->DrawLine(0, KWGeoPoint2D(x1, y0), KWGeoPoint2D(x1, y1), uw);
        mpManager->DrawLine(0, KWGeoPoint2D(x1, y1), KWGeoPoint2D(x0, y1), uw);
        mpManager->DrawLine(0, KWGeoPoint2D(x0, y1), KWGeoPoint2D(x0, y0), uw);
    };
    mpManager->Fill(0, nullptr, 0x0841, 0);
    outline(0, 0, 40, 25, 0x0FF0);     // the field box on the screen, less the screen's corner
    outline(10, 10, 30, 30, 0xF000);   // the area's screen box
    mpManager->Print(10, 10, "%d", 0);
    mpManager->DrawLine(0, KWGeoPoint2D(12, 12), KWGeoPoint2D(28, 14), 0xFFFF);
    mpManager->DrawLine(0, KWGeoPoint2D(28, 14), KWGeoPoint2D(20, 28), 0xFFFF);
    mpManager->DrawLine(0, KWGeoPoint2D(20, 28), KWGeoPoint2D(12, 12), 0xFFFF);
    outline(5, 5, 63, 40, 0xFFFF);     // the area's box cut by the screen box
    const std::vector<uint16_t> expected = Screen();
    mpManager->Fill(0, nullptr, 0x0841, 0);
    mShadow.DisplayBoxesScreen();
    EXPECT_EQ(Screen(), expected);
}
