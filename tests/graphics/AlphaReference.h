// A slow, plain model of the mixing blits, one pixel at a time, kept apart
// from the engine's routines so that the two cannot share a mistake. Images
// are packed rows of 16-bit pixels with their own width.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

namespace AlphaRef
{

struct Image
{
    int w = 0;
    int h = 0;
    std::vector<uint16_t> px;
    Image() {}
    Image(int iW, int iH, uint16_t uwFill = 0) : w(iW), h(iH), px(static_cast<size_t>(iW) * iH, uwFill) {}
    uint16_t& at(int x, int y) { return px[static_cast<size_t>(y) * w + x]; }
    uint16_t at(int x, int y) const { return px[static_cast<size_t>(y) * w + x]; }
};

// 8-bit channels of a pixel, low bits zero.
inline int Red8(int p, int depth) { return depth == 16 ? (p >> 8) & 0xF8 : (p >> 7) & 0xF8; }
inline int Green8(int p, int depth) { return depth == 16 ? (p >> 3) & 0xFC : (p >> 2) & 0xF8; }
inline int Blue8(int p, int /*depth*/) { return (p << 3) & 0xF8; }
inline int Channel8(int p, int channel, int depth)
{
    return channel == 0 ? Red8(p, depth) : channel == 1 ? Green8(p, depth) : Blue8(p, depth);
}

inline uint16_t Pack8(int r, int g, int b, int depth)
{
    if (depth == 16)
        return static_cast<uint16_t>(((r & 0xF8) << 8) | ((g & 0xFC) << 3) | ((b & 0xF8) >> 3));
    return static_cast<uint16_t>(((r & 0xF8) << 7) | ((g & 0xF8) << 2) | ((b & 0xF8) >> 3));
}
inline uint16_t PackFields(int r, int g, int b, int depth)
{
    return depth == 16 ? static_cast<uint16_t>((r << 11) | (g << 5) | b) : static_cast<uint16_t>((r << 10) | (g << 5) | b);
}
inline int FieldR(int p, int depth) { return depth == 16 ? p >> 11 : (p >> 10) & 31; }
inline int FieldG(int p, int depth) { return depth == 16 ? (p >> 5) & 63 : (p >> 5) & 31; }
inline int FieldB(int p, int) { return p & 31; }

enum Rule { kPlain, kPlainTop5, kDoubled, kCapped };
enum Mode { kNormal, kInverted, kNoSource };

inline int Weight(int q, int channel, Rule rule, int cap, int depth)
{
    const int c8 = Channel8(q, channel, depth);
    switch (rule)
    {
    case kPlain:
        return c8;
    case kPlainTop5:
        return (c8 >> 3) * 8;
    case kDoubled:
    {
        const int c5 = c8 >> 3;
        return c5 * 16 > 255 ? 255 : c5 * 16;
    }
    case kCapped:
        return c8 < cap ? c8 : cap;
    }
    return 0;
}

// The direct rule: two 8-bit products added, packed from their top bits.
inline uint16_t MixDirect(int s, int d, int a, Mode mode, int depth)
{
    auto one = [&](int D, int S) {
        if (mode == kNormal)
            return ((D * (256 - a)) >> 8) + ((S * a) >> 8);
        if (mode == kInverted)
            return ((D * a) >> 8) + ((S * (256 - a)) >> 8);
        return (D * a) >> 8;
    };
    return Pack8(one(Red8(d, depth), Red8(s, depth)), one(Green8(d, depth), Green8(s, depth)),
                 one(Blue8(d, depth), Blue8(s, depth)), depth);
}

// The stretched rule: each product cut to the field's width first.
inline uint16_t MixStretched(int s, int d, int a, Mode mode, int depth)
{
    auto one = [&](int D, int S, int shift) {
        if (mode == kNormal)
            return ((D * (256 - a)) >> shift) + ((S * a) >> shift);
        if (mode == kInverted)
            return ((D * a) >> shift) + ((S * (256 - a)) >> shift);
        return (D * a) >> shift;
    };
    const int gs = depth == 16 ? 10 : 11;
    return PackFields(one(Red8(d, depth), Red8(s, depth), 11), one(Green8(d, depth), Green8(s, depth), gs),
                      one(Blue8(d, depth), Blue8(s, depth), 11), depth);
}

// The nearest-neighbour walk, written out as the text gives it; the
// destination rectangle is (dx, dy, W, H) of dst, the source starts at
// (sx0, sy0) of src (and of alpha at the same place). pixel(s, q, d, out)
// answers false for a source pixel that draws nothing.
template <class F>
void StretchWalk(const Image& src, const Image& alpha, int sx0, int sy0, Image& dst, int dx, int dy, int W, int H,
                 float scaleX, float scaleY, bool keyed, int key, F pixel)
{
    const int n = static_cast<int>(std::floor(static_cast<float>(W) / scaleX));
    const int m = static_cast<int>(std::floor(static_cast<float>(H) / scaleY));
    float ry = 0.0f;
    int row = 0;
    int lastRow = -1;
    for (int r = 0; r < m; ++r)
    {
        if (row != lastRow && row < H)
        {
            float rx = 0.0f;
            int c = 0;
            int lastC = -1;
            int last = 0;
            for (int col = 0; col < n; ++col)
            {
                if (c != lastC && c < W)
                {
                    int out = 0;
                    const int s = src.at(sx0 + col, sy0 + r);
                    const int q = alpha.at(sx0 + col, sy0 + r);
                    if (pixel(s, q, dst.at(dx + c, dy + row), out))
                    {
                        dst.at(dx + c, dy + row) = static_cast<uint16_t>(out);
                        last = out;
                    }
                    else
                        last = key;
                    lastC = c;
                }
                rx += scaleX;
                if (rx >= 1.0f)
                {
                    const int k = static_cast<int>(std::floor(rx - 1.0f));
                    for (int j = 1; j <= k; ++j)
                        if (!(keyed && last == key) && c + j < W)
                            dst.at(dx + c + j, dy + row) = static_cast<uint16_t>(last);
                    c += k + 1;
                    rx = rx - std::floor(rx);
                }
            }
            lastRow = row;
        }
        ry += scaleY;
        if (ry >= 1.0f)
        {
            const int k = static_cast<int>(std::floor(ry - 1.0f));
            for (int j = 1; j <= k; ++j)
                if (row + j < H)
                    for (int x = 0; x < W; ++x)
                        dst.at(dx + x, dy + row + j) = dst.at(dx + x, dy + row);
            row += k + 1;
            ry = ry - std::floor(ry);
        }
    }
}

}  // namespace AlphaRef
