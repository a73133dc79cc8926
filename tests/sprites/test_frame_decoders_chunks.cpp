// The direct decoders write lines in overlapping 8-pixel pieces; here they
// meet a plain pixel-by-pixel decoder on game-like frames of many widths,
// every run length and padded or odd pitches, with guard words around the
// surface so that a piece stored outside a line shows.
#include <gtest/gtest.h>

#include "RZFrameHolder.h"

#include "TwSpriteFrames.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace
{
constexpr uint16_t kKey = 0x07C0;
constexpr uint16_t kShadow = 0x2965;
constexpr uint16_t kFill = 0x4444;
constexpr uint16_t kGuard = 0xBEEF;
constexpr size_t kGuardWords = 16;

using Treatment = std::function<uint16_t(uint16_t)>;

// The frame read record by record, one pixel at a time.
void ReferenceDecode(const std::vector<uint16_t>& frame, uint16_t* puwOut, uint32_t ulSkip, int width, int height,
                     uint16_t uwKey, const Treatment& treat)
{
    size_t pos = 0;
    for (int y = 0; y < height; ++y)
    {
        const uint16_t first = frame[pos], last = frame[pos + 1];
        pos += 2;
        for (int x = 0; x < width; ++x)
            puwOut[x] = uwKey;
        if (last != 0xFFFF)
            for (int x = first; x <= last; ++x)
                puwOut[x] = treat(frame[pos++]);
        puwOut += width + ulSkip / 2;
    }
}

struct Decoder
{
    const char* pszName;
    std::function<void(const uint16_t*, uint16_t*, uint32_t, uint16_t, uint16_t)> decode;
    Treatment treat;
};

const std::vector<Decoder>& Decoders()
{
    static const std::vector<Decoder> decoders = {
        {"plain", [](const uint16_t* s, uint16_t* d, uint32_t k, uint16_t w,
                     uint16_t h) { AsmUncompressFrame(s, d, k, w, h, kKey); },
         [](uint16_t p) { return p; }},
        {"tovel", [](const uint16_t* s, uint16_t* d, uint32_t k, uint16_t w,
                     uint16_t h) { AsmUncompressFrameTovelLaw(s, d, k, w, h, kKey, kShadow); },
         [](uint16_t p) { return p == 31 ? kShadow : (p == kShadow ? static_cast<uint16_t>(kShadow + 1) : p); }},
        // A shadow colour equal to the mark: the mark's rule wins, nothing changes.
        {"tovel 31", [](const uint16_t* s, uint16_t* d, uint32_t k, uint16_t w,
                        uint16_t h) { AsmUncompressFrameTovelLaw(s, d, k, w, h, kKey, 31); },
         [](uint16_t p) { return p; }},
        {"wipe", [](const uint16_t* s, uint16_t* d, uint32_t k, uint16_t w,
                    uint16_t h) { AsmUncompressFrameWipeShadow(s, d, k, w, h, kKey, 31); },
         [](uint16_t p) { return p == 31 ? static_cast<uint16_t>(0) : p; }},
        {"shadow", [](const uint16_t* s, uint16_t* d, uint32_t k, uint16_t w,
                      uint16_t h) { AsmUncompressFrameIntoTheShadow(s, d, k, w, h, kKey, kShadow, kFill); },
         [](uint16_t p) { return p == kShadow || p == kKey ? p : kFill; }},
    };
    return decoders;
}

// A surface of height lines at the pitch, inside guard words; the padding
// of each line holds a pattern that the decoders must leave alone.
std::vector<uint16_t> Surface(int height, uint32_t ulPitch)
{
    std::vector<uint16_t> words(2 * kGuardWords + (static_cast<size_t>(ulPitch) * height + 1) / 2, kGuard);
    for (size_t i = kGuardWords; i < words.size() - kGuardWords; ++i)
        words[i] = static_cast<uint16_t>(i * 40503u + 12345u);
    return words;
}
}  // namespace

TEST(DirectDecoderPieces, GameLikeFramesMatchAPixelByPixelDecoder)
{
    // Widths around the piece sizes, the bank's 64 and a wide one; the
    // generator scales its figure to each.
    const int shapes[][2] = {{64, 96}, {1, 5}, {3, 7}, {5, 9}, {8, 12}, {9, 16}, {15, 24}, {17, 30}, {33, 48},
                             {61, 90}, {100, 120}};
    size_t frames = 0;
    for (const auto& shape : shapes)
    {
        const int w = shape[0], h = shape[1];
        tw_test::SpriteFrameGenerator generator(static_cast<uint32_t>(w * 131 + h), w, h);
        for (int f = 0; f < 8; ++f, ++frames)
        {
            std::vector<uint16_t> picture = generator.Next();
            // The shadow colour itself among the pixels, for the re-keying rules.
            picture[static_cast<size_t>(f * 7) % picture.size()] = kShadow;
            const std::vector<uint16_t> frame = tw_test::PackDirectFrame(picture, w, h);
            for (uint32_t ulPitch : {2u * w, 2u * w + 6u, 2u * w + 3u})
                for (const Decoder& d : Decoders())
                {
                    const uint32_t ulSkip = (ulPitch - 2u * w) & ~1u;
                    std::vector<uint16_t> expected = Surface(h, ulPitch), got = expected;
                    ReferenceDecode(frame, expected.data() + kGuardWords, ulSkip, w, h, kKey, d.treat);
                    d.decode(frame.data(), got.data() + kGuardWords, ulSkip, static_cast<uint16_t>(w),
                             static_cast<uint16_t>(h));
                    ASSERT_EQ(got, expected) << d.pszName << " " << w << "x" << h << " frame " << f << " pitch "
                                             << ulPitch;
                }
        }
    }
    EXPECT_EQ(frames, 88u);
}

TEST(DirectDecoderPieces, EveryRunLengthAndPlaceOnOneLine)
{
    // Each run [first, last] of a line of 20: the pieces below and above 8
    // pixels, runs touching either edge, and the line's own padding kept.
    const int w = 20;
    for (int first = 0; first < w; ++first)
        for (int last = first; last < w; ++last)
        {
            std::vector<uint16_t> frame = {static_cast<uint16_t>(first), static_cast<uint16_t>(last)};
            for (int x = first; x <= last; ++x)
                frame.push_back(static_cast<uint16_t>(x == first + 1 ? 31 : 0x100 + x));
            frame.insert(frame.end(), {0xFFFF, 0xFFFF});
            for (const Decoder& d : Decoders())
            {
                std::vector<uint16_t> expected = Surface(2, 2 * w + 4), got = expected;
                ReferenceDecode(frame, expected.data() + kGuardWords, 4, w, 2, kKey, d.treat);
                d.decode(frame.data(), got.data() + kGuardWords, 4, w, 2);
                ASSERT_EQ(got, expected) << d.pszName << " run " << first << "-" << last;
            }
        }
}

TEST(DirectDecoderPieces, ARecordWiderThanTheFrameStopsAtTheLine)
{
    // Line 2 claims pixels past the width (and line 3 a first after its
    // last): from there on only key is written, inside the lines.
    for (const std::vector<uint16_t>& bad :
         {std::vector<uint16_t>{0, 1, 5, 6, 0, 2, 7, 7, 7, 3, 11, 9, 9, 9, 9, 9, 9, 9, 9, 9},
          std::vector<uint16_t>{0, 1, 5, 6, 5, 4, 9, 9}})
    {
        std::vector<uint16_t> got = Surface(4, 2 * 10 + 2);
        std::vector<uint16_t> expected = got;
        uint16_t* puw = expected.data() + kGuardWords;
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 10; ++x)
                puw[y * 11 + x] = kKey;
        puw[0] = 5;
        puw[1] = 6;
        if (bad.size() > 8)
        {
            puw[11] = 7;
            puw[12] = 7;
            puw[13] = 7;
        }
        AsmUncompressFrame(bad.data(), got.data() + kGuardWords, 2, 10, 4, kKey);
        EXPECT_EQ(got, expected) << bad.size();
    }
}
