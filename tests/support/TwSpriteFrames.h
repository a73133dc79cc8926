// Seeded pictures shaped like the game's sprite frames, for the frame
// decoders' tests and benchmark: a walking figure whose outline differs on
// every line and from frame to frame, a gap between the legs, a shadow band
// under the feet broken by transparent runs, and scattered holes, so that
// about a fifth of the stored pixels are transparent and transparent and
// shadow runs are 1 to 8 pixels long. Also the two packed forms of a
// picture as the sprite bank stores them.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace tw_test
{
constexpr uint16_t kFrameKey = 0x07C0;
constexpr uint16_t kFrameShadowMark = 31;

// The first and last x of a line's pixels that are not key; first is -1 on
// a line of key only.
inline void NonKeyRun(const uint16_t* row, int width, int& first, int& last)
{
    first = last = -1;
    for (int x = 0; x < width; ++x)
        if (row[x] != kFrameKey)
        {
            if (first < 0)
                first = x;
            last = x;
        }
}

class SpriteFrameGenerator
{
public:
    explicit SpriteFrameGenerator(uint32_t ulSeed, int width = 64, int height = 96)
        : mRandom(ulSeed), mWidth(width), mHeight(height)
    {
        mPhase = std::uniform_real_distribution<double>(0.0, 6.2831853)(mRandom);
    }

    int Width() const { return mWidth; }
    int Height() const { return mHeight; }

    // The next picture of the walk, width x height pixels, top line first:
    // the key where transparent, 31 on shadow pixels, colours elsewhere.
    std::vector<uint16_t> Next()
    {
        std::vector<uint16_t> picture(static_cast<size_t>(mWidth) * mHeight, kFrameKey);
        const double step = mPhase + 6.2831853 * (mFrame % 8) / 8.0;
        const double sx = mWidth / 64.0, sy = mHeight / 96.0;
        const double centre = mWidth / 2.0 + 1.5 * std::sin(step) * sx;
        const double stride = 6.0 * std::sin(step) * sx;
        for (int y = 0; y < mHeight; ++y)
        {
            uint16_t* row = picture.data() + static_cast<size_t>(y) * mWidth;
            const double v = y / sy;
            // The outline wobbles by a pixel or two, differently per line and frame.
            const double wobbleL = 1.2 * std::sin(0.7 * v + 1.3 * mFrame + mPhase) + Jitter();
            const double wobbleR = 1.2 * std::sin(0.9 * v + 1.7 * mFrame + 2.0 * mPhase) + Jitter();
            if (v >= 2 && v < 16)
            {
                const double d = (v - 9.0) / 7.0;
                const double hw = 7.0 * sx * std::sqrt(std::max(0.0, 1.0 - d * d));
                Span(row, centre - hw + 0.5 * wobbleL, centre + hw + 0.5 * wobbleR);
            }
            else if (v >= 16 && v < 56)
            {
                const double hw = (9.0 + 4.0 * std::sin(3.14159265 * (v - 16.0) / 40.0)) * sx;
                Span(row, centre - hw + wobbleL, centre + hw + wobbleR);
                // Arms beside the body, swinging against the legs, with a thin
                // gap of daylight on some lines.
                if (v >= 20 && v < 48)
                {
                    const double swing = -0.6 * stride * (v - 20.0) / 28.0;
                    const int gap = 1 + static_cast<int>(mRandom() % 3u);
                    Span(row, centre - hw - gap - 4 * sx + swing, centre - hw - gap + swing);
                    Span(row, centre + hw + gap - swing, centre + hw + gap + 4 * sx - swing);
                }
                Holes(row, 0.2);
            }
            else if (v >= 56 && v < 88)
            {
                // Two legs parting with the stride: the gap between them grows
                // from nothing at the hips to a few pixels at the feet.
                const double t = (v - 56.0) / 32.0;
                const double spread = (0.5 + 3.5 * t) * sx + std::fabs(stride) * t * 0.6;
                const double hw = (5.5 - 1.5 * t) * sx;
                const double lc = centre - spread - hw + 0.5 * stride * t;
                const double rc = centre + spread + hw - 0.5 * stride * t;
                Span(row, lc - hw + wobbleL, lc + hw);
                Span(row, rc - hw, rc + hw + wobbleR);
                Holes(row, 0.1);
            }
            if (v >= 82)
            {
                // The shadow band: an ellipse of shadow pixels behind the feet,
                // cut by transparent runs of 1 to 8 pixels.
                const double d = (v - 89.0) / 7.0;
                const double hw = 20.0 * sx * std::sqrt(std::max(0.0, 1.0 - d * d));
                const double sc = centre + 5.0 * sx;
                int x = Clamp(sc - hw + wobbleL);
                const int end = Clamp(sc + hw + wobbleR);
                while (x < end)
                {
                    const int shadow = 1 + static_cast<int>(mRandom() % 8u);
                    for (int i = 0; i < shadow && x < end; ++i, ++x)
                        if (row[x] == kFrameKey)
                            row[x] = kFrameShadowMark;
                    x += 1 + static_cast<int>(mRandom() % 8u);
                }
            }
            BreakLongGaps(row);
        }
        ++mFrame;
        return picture;
    }

private:
    double Jitter() { return std::uniform_real_distribution<double>(-1.0, 1.0)(mRandom); }

    int Clamp(double x) const { return std::clamp(static_cast<int>(std::lround(x)), 0, mWidth); }

    uint16_t Colour()
    {
        const uint16_t uw = static_cast<uint16_t>(mRandom());
        return uw == kFrameKey || uw == kFrameShadowMark || uw == 0x07E0 ? static_cast<uint16_t>(0x4A69) : uw;
    }

    // Opaque pixels over [left, right).
    void Span(uint16_t* row, double left, double right)
    {
        for (int x = Clamp(left), end = Clamp(right); x < end; ++x)
            row[x] = Colour();
    }

    // Now and then a transparent run of 1 to 8 pixels inside what is drawn.
    void Holes(uint16_t* row, double chance)
    {
        while (std::uniform_real_distribution<double>(0.0, 1.0)(mRandom) < chance)
        {
            int first, last;
            NonKeyRun(row, mWidth, first, last);
            if (first < 0 || last - first < 10)
                return;
            const int length = 1 + static_cast<int>(mRandom() % 8u);
            const int at = first + 1 + static_cast<int>(mRandom() % static_cast<uint32_t>(last - first - length));
            std::fill_n(row + at, length, kFrameKey);
            chance *= 0.5;
        }
    }

    // Where gaps meet (a hole beside the legs' gap, the shadow band's ends)
    // a pixel of colour every ninth keeps transparent runs inside the line's
    // run at 8 pixels or fewer.
    void BreakLongGaps(uint16_t* row)
    {
        int first, last;
        NonKeyRun(row, mWidth, first, last);
        for (int x = first, run = 0; first >= 0 && x <= last; ++x)
        {
            run = row[x] == kFrameKey ? run + 1 : 0;
            if (run == 9)
            {
                row[x] = Colour();
                run = 0;
            }
        }
    }

    std::mt19937 mRandom;
    int mWidth, mHeight;
    int mFrame = 0;
    double mPhase = 0.0;
};

// A direct frame of the picture: per line first and last non-key x and the
// pixels between, or 0xFFFF, 0xFFFF for a line of key only.
inline std::vector<uint16_t> PackDirectFrame(const std::vector<uint16_t>& picture, int width, int height)
{
    std::vector<uint16_t> words;
    for (int y = 0; y < height; ++y)
    {
        const uint16_t* row = picture.data() + static_cast<size_t>(y) * width;
        int first, last;
        NonKeyRun(row, width, first, last);
        if (first < 0)
        {
            words.push_back(0xFFFF);
            words.push_back(0xFFFF);
            continue;
        }
        words.push_back(static_cast<uint16_t>(first));
        words.push_back(static_cast<uint16_t>(last));
        words.insert(words.end(), row + first, row + last + 1);
    }
    return words;
}

// A palette for paletted frames of such pictures: every pattern of four
// pixels that are key, shadow or colour (3^4 patterns), in kVariants
// colourings each; entry e holds four colours at 4e.
class SpritePalette
{
public:
    static constexpr uint16_t kVariants = 3;
    static constexpr uint16_t kEntries = 81 * kVariants;

    explicit SpritePalette(uint32_t ulSeed)
    {
        std::mt19937 random(ulSeed);
        for (uint16_t e = 0; e < kEntries; ++e)
        {
            uint32_t pattern = e / kVariants;
            for (int k = 0; k < 4; ++k, pattern /= 3)
            {
                uint16_t uw = static_cast<uint16_t>(random());
                if (uw == kFrameKey || uw == kFrameShadowMark || uw == 0x07E0)
                    uw = 0x4A69;
                mvectorColours.push_back(pattern % 3 == 0 ? kFrameKey : (pattern % 3 == 1 ? kFrameShadowMark : uw));
            }
        }
    }

    const std::vector<uint16_t>& Colours() const { return mvectorColours; }

    // The indexes of a paletted frame of the picture (width a multiple of 4):
    // each group of four pixels takes an entry of its pattern.
    std::vector<uint16_t> Indexes(const std::vector<uint16_t>& picture, int width, int height) const
    {
        std::vector<uint16_t> indexes;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; x += 4)
            {
                uint32_t pattern = 0, mix = 0;
                for (int k = 3; k >= 0; --k)
                {
                    const uint16_t p = picture[static_cast<size_t>(y) * width + x + k];
                    pattern = pattern * 3u + (p == kFrameKey ? 0u : (p == kFrameShadowMark ? 1u : 2u));
                    mix += p;
                }
                indexes.push_back(static_cast<uint16_t>(pattern * kVariants + mix % kVariants));
            }
        return indexes;
    }

private:
    std::vector<uint16_t> mvectorColours;
};
}  // namespace tw_test
