// The copy of a decoded picture into the overlay, on planes made by hand:
// whole planes when both sides are laid out alike, row by row otherwise.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "VideoPlayer.h"

namespace
{
// A decoded frame of the given size with borders; every byte tells its plane,
// row and column. A negative stride stores the rows bottom-up.
struct Frame
{
    Frame(int32_t slWidth, int32_t slHeight, int32_t slPad, bool bBottomUp)
    {
        yuv.y_width = slWidth;
        yuv.y_height = slHeight;
        yuv.uv_width = slWidth / 2;
        yuv.uv_height = slHeight / 2;
        const int32_t slStride = slWidth + slPad, slChromaStride = slWidth / 2 + slPad / 2;
        luma.resize(static_cast<size_t>(slStride) * slHeight);
        cb.resize(static_cast<size_t>(slChromaStride) * yuv.uv_height);
        cr.resize(cb.size());
        Set(luma, yuv.y, yuv.y_stride, slStride, slHeight, bBottomUp, 0);
        Set(cb, yuv.u, yuv.uv_stride, slChromaStride, yuv.uv_height, bBottomUp, 1);
        Set(cr, yuv.v, yuv.uv_stride, slChromaStride, yuv.uv_height, bBottomUp, 2);
    }
    static uint8_t Value(int32_t slPlane, int32_t x, int32_t y) { return static_cast<uint8_t>(slPlane * 80 + y * 13 + x); }
    static void Set(std::vector<uint8_t>& bytes, unsigned char*& pub, int& slStrideOut, int32_t slStride,
                    int32_t slRows, bool bBottomUp, int32_t slPlane)
    {
        for (int32_t y = 0; y < slRows; ++y)
        {
            const int32_t slRow = bBottomUp ? slRows - 1 - y : y;
            for (int32_t x = 0; x < slStride; ++x)
                bytes[slRow * slStride + x] = Value(slPlane, x, y);
        }
        pub = bytes.data() + (bBottomUp ? (slRows - 1) * slStride : 0);
        slStrideOut = bBottomUp ? -slStride : slStride;
    }
    yuv_buffer yuv{};
    std::vector<uint8_t> luma, cb, cr;
};

// A YV12 overlay as SDL 1.2 over SDL 2 lays it out: chroma pitch w / 2,
// every plane h rows.
struct Overlay
{
    Overlay(int32_t w, int32_t h) : bytes(static_cast<size_t>(w) * h * 2, 0xEE)
    {
        overlay.format = SDL_YV12_OVERLAY;
        overlay.w = w;
        overlay.h = h;
        overlay.planes = 3;
        pitches[0] = static_cast<Uint16>(w);
        pitches[1] = pitches[2] = static_cast<Uint16>(w / 2);
        pixels[0] = bytes.data();
        pixels[1] = pixels[0] + w * h;
        pixels[2] = pixels[1] + (w / 2) * h;
        overlay.pitches = pitches;
        overlay.pixels = pixels;
    }
    uint8_t At(int32_t slPlane, int32_t x, int32_t y) const { return pixels[slPlane][y * pitches[slPlane] + x]; }
    SDL_Overlay overlay{};
    Uint16 pitches[3];
    Uint8* pixels[3];
    std::vector<uint8_t> bytes;
};
}  // namespace

TEST(PictureCopy, PlanesGoToTheOverlayWithVBeforeU)
{
    struct
    {
        const char* pszName;
        int32_t slFrameW, slFrameH, slPad;
        bool bBottomUp;
        int32_t slW, slH, slOffX, slOffY;
    } cases[] = {
        {"whole planes", 64, 48, 0, false, 64, 48, 0, 0},
        {"whole planes, part of the rows", 64, 48, 0, false, 64, 44, 0, 2},
        {"rows with borders", 64, 48, 32, false, 62, 46, 2, 2},
        {"rows bottom-up", 64, 48, 32, true, 62, 46, 0, 2},
        {"odd size", 64, 48, 32, true, 61, 45, 2, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.pszName);
        Frame frame(c.slFrameW, c.slFrameH, c.slPad, c.bBottomUp);
        Overlay out(c.slW, c.slH);
        VideoPlayer::CopyPicture(frame.yuv, static_cast<uint32_t>(c.slOffX), static_cast<uint32_t>(c.slOffY), out.overlay);
        int32_t slWrong = 0;
        for (int32_t y = 0; y < c.slH; ++y)
            for (int32_t x = 0; x < c.slW; ++x)
                slWrong += out.At(0, x, y) != Frame::Value(0, x + c.slOffX, y + c.slOffY);
        for (int32_t y = 0; y < (c.slH + 1) / 2; ++y)
            for (int32_t x = 0; x < c.slW / 2; ++x)
            {
                slWrong += out.At(1, x, y) != Frame::Value(2, x + c.slOffX / 2, y + c.slOffY / 2);
                slWrong += out.At(2, x, y) != Frame::Value(1, x + c.slOffX / 2, y + c.slOffY / 2);
            }
        EXPECT_EQ(slWrong, 0);
        // Nothing is written past the chroma rows the picture has.
        EXPECT_EQ(out.At(1, 0, (c.slH + 1) / 2), 0xEE);
    }
}
