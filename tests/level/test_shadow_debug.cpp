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
