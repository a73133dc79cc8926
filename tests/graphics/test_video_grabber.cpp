// The frame grabber: reduced 5-5-5 frames taken from the bottom row up.
#include "GraphicsTestSupport.h"
#include "KWVideo.h"

namespace
{

class GrabberTest : public DrawTest
{
protected:
    uint32_t Surface(int w, int h)
    {
        const uint32_t ulID = mpManager->CreateSurface(static_cast<uint16_t>(w), static_cast<uint16_t>(h), 0, false);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                Put(ulID, x, y, static_cast<uint16_t>(y * 97 + x * 3));
        return ulID;
    }
    static uint16_t To555(uint16_t p) { return static_cast<uint16_t>(((p & 0xF800) >> 1) | ((p >> 1) & 0x03C0) | (p & 0x1F)); }
};

}  // namespace

TEST_F(GrabberTest, StepTwoTakesEveryOtherPixelFromTheBottomRow)
{
    const uint32_t ulID = Surface(640, 480);
    Put(ulID, 2, 479, 0xFFFF);
    KWVideo video;
    ASSERT_TRUE(video.InitializeVideoStream("video", KWVCM_NONE, ulID, 2));
    ASSERT_TRUE(video.CompressFrame());
    ASSERT_EQ(video.GetFrameWidth(), 320u);
    ASSERT_EQ(video.GetFrameHeight(), 240u);
    const uint16_t* puw = video.GetFrameBuffer();
    EXPECT_EQ(puw[1], 0x7FDF);  // the lowest green bit is always lost
    EXPECT_EQ(puw[0], To555(Get(ulID, 0, 479)));
    EXPECT_EQ(puw[320 * 239 + 319], To555(Get(ulID, 638, 1)));
    EXPECT_TRUE(video.EndVideoStream());
    EXPECT_TRUE(video.EndVideoStream());
    EXPECT_EQ(video.GetFrameBuffer(), nullptr);
}

// Step 1 makes the averaging reach past the top row and the right edge, and
// an odd height has more sampled rows than the frame holds: the reads stay
// on the surface and the frame is never overrun.
TEST_F(GrabberTest, EdgesAndOddSizesStayInside)
{
    const uint32_t ulID = Surface(3, 5);
    KWVideo video;
    ASSERT_TRUE(video.InitializeVideoStream("video", KWVCM_NONE, ulID, 1));
    ASSERT_TRUE(video.FilterAndCompressFrame());
    // The top-right pixel averages with itself where no neighbour exists.
    const uint16_t p = Get(ulID, 2, 0);
    const uint32_t r = (p >> 11), g = ((p & 0x07C0) >> 5) * 4 * 8 & 0x07C0, b = p & 0x1F;
    EXPECT_EQ(video.GetFrameBuffer()[3 * 4 + 2], To555(static_cast<uint16_t>((r << 11) | g | b)));
    ASSERT_TRUE(video.InitializeVideoStream("video", KWVCM_NONE, ulID, 2));
    EXPECT_EQ(video.GetFrameHeight(), 2u);
    EXPECT_TRUE(video.FilterAndCompressFrame());
    EXPECT_TRUE(video.CompressFrame());
    // Step 0 or no stream grabs nothing.
    KWVideo idle;
    EXPECT_FALSE(idle.InitializeVideoStream("video", KWVCM_NONE, ulID, 0));
    EXPECT_FALSE(idle.CompressFrame());
    EXPECT_FALSE(idle.FilterAndCompressFrame());
}
