// Text layout in a box and at a point, with a fake font of fixed widths
// (letters 4 pixels, 'i' 2, the space 3; height 10, baseline 8) that
// records where each character is drawn. The margin is 2.
#include <gtest/gtest.h>

#include "FontTestSupport.h"
#include "KWSimpleTextRenderer.h"

using ui_test::FakeFont;

namespace
{
// The fields from strText to bSingleWord are the arguments of Render in order; the ones after them
// are what it must answer, draw, leave over and count. pszWhat only labels a failure.
struct LayoutCase
{
    const char* pszWhat;
    std::wstring strText;
    KWGeoBoundingBox2D box;
    // Bits 1, 2, 4 and 8 pick left, centre, justify and right, and 16 centres vertically. With 2,
    // 4 and 8 set together, centre wins.
    uint32_t ulFlags;
    // Pixels taken off the step from line to line: 4 puts the second line at 10 - 4 = 6. The step
    // stays at least 1, so 10 and 500 lay out alike; in a box 12 high, lines at 0, 1 and 2 fit,
    // while one at 3 would end at 13.
    uint16_t uwOverlap;
    // Lets a word wider than the row be cut between characters, and then no margin is used: in a
    // box 20 wide "ab " takes 11, two d's reach 19, and the next row holds five d's.
    bool bSingleWord;
    uint16_t uwLines;
    std::string strDrawn;  // "y: x:word x:word|y: ..."
    std::wstring strUnrendered;
    // Spaces and line feeds are not counted: "aaaa bbbb cc\ndd" gives 12. The rows in which a word
    // is cut between characters expect 0.
    uint32_t ulCharacters;
};
}  // namespace

TEST(TextLayout, LineRules)
{
    const KWGeoBoundingBox2D wide(0, 0, 40, 100);  // inner 2 to 38: a limit of 36
    // The pen moves by the word plus a 3-pixel space, so "aa bb cc" starts its words at 2, 13 and
    // 24. "aaaa bbbb" is 35 wide and fits the 36; adding cc would make 46. In the right-aligned
    // row, the line that gave bbbb away still counts the space after aaaa and starts at 38 - 19 =
    // 19; the second, 27 wide, starts at 11. In the justified row the gaps are 6, 6 and 8, which
    // makes the last word end at 38.
    const LayoutCase cases[] = {
        {"empty text", L"", wide, 1, 0, false, 1, "", L"", 0},
        {"one line", L"aa bb cc", wide, 1, 0, false, 1, "0: 2:aa 13:bb 24:cc", L"", 6},
        {"wrap", L"aaaa bbbb cccccc", wide, 1, 0, false, 2, "0: 2:aaaa 21:bbbb|10: 2:cccccc", L"", 14},
        {"trailing line feed keeps an empty word", L"aa\n", wide, 4, 0, false, 2, "0: 2:aa", L"", 2},
        {"short last word pulls the one before down", L"aaaa bbbb cc", wide, 1, 0, false, 2,
         "0: 2:aaaa|10: 2:bbbb 21:cc", L"", 10},
        {"centred", L"aaaa bbbb cc", wide, 2, 0, false, 2, "0: 10:aaaa|10: 6:bbbb 25:cc", L"", 10},
        {"right", L"aaaa bbbb cc", wide, 8, 0, false, 2, "0: 19:aaaa|10: 11:bbbb 30:cc", L"", 10},
        {"centre before right before justify", L"aaaa bbbb cc", wide, 2 | 4 | 8, 0, false, 2,
         "0: 10:aaaa|10: 6:bbbb 25:cc", L"", 10},
        {"short word before a line feed pulls down", L"aaaa bbbb cc\ndd", wide, 1, 0, false, 3,
         "0: 2:aaaa|10: 2:bbbb 21:cc|20: 2:dd", L"", 12},
        {"justified: extra pixels on the first gaps, last word at the right edge", L"a a a a dddddddddd", wide, 4, 0,
         false, 2, "0: 2:a 12:a 22:a 34:a|10: 2:dddddddddd", L"", 14},
        {"a line-feed line is never justified", L"aa bb\ncc dd eeeeeeeeee", wide, 4, 0, false, 3,
         "0: 2:aa 13:bb|10: 2:cc 30:dd|20: 2:eeeeeeeeee", L"", 18},
        {"one word on a line is not justified", L"cc dddddddddd", wide, 4, 0, false, 2,
         "0: 2:cc|10: 2:dddddddddd", L"", 12},
        {"right-aligned line as wide as the limit", L"aaa bbbb i", wide, 8, 0, false, 1, "0: 2:aaa 17:bbbb 36:i",
         L"", 8},
        {"vertical centre: one line however wide", L"aaaa bbbb cccccc", {0, 0, 40, 30}, 16 | 1, 0, false, 1,
         "11: 2:aaaa 21:bbbb 40:cccccc", L"", 14},
        {"box lower than a line draws the first", L"aaaa bbbb cccccc", {0, 0, 40, 5}, 1, 0, false, 1,
         "0: 2:aaaa 21:bbbb", L"cccccc", 8},
        {"the rest keeps its separators", L"aaaa bbbb cccccc dddddd\neeee", {0, 0, 40, 15}, 1, 0, false, 1,
         "0: 2:aaaa 21:bbbb", L"cccccc dddddd\neeee", 8},
        {"no margin in a box twice the margin wide", L"a", {10, 0, 14, 100}, 1, 0, false, 1, "0: 10:a", L"", 1},
        {"margin in a wider box", L"a", {10, 0, 15, 100}, 1, 0, false, 1, "0: 12:a", L"", 1},
        {"overlap", L"aaaa bbbb cccccc", wide, 1, 4, false, 2, "0: 2:aaaa 21:bbbb|6: 2:cccccc", L"", 14},
        {"overlap of the height: lines 1 pixel apart", L"aaaa bbbb cccccc dddddd eeeeee ffffff", {0, 0, 40, 12}, 1,
         10, false, 3, "0: 2:aaaa 21:bbbb|1: 2:cccccc|2: 2:dddddd", L"eeeeee ffffff", 20},
        {"overlap above the height", L"aaaa bbbb cccccc dddddd eeeeee ffffff", {0, 0, 40, 12}, 1, 500, false, 3,
         "0: 2:aaaa 21:bbbb|1: 2:cccccc|2: 2:dddddd", L"eeeeee ffffff", 20},
        {"too-wide word after others ends the line", L"aa dddddddddd bb", wide, 1, 0, false, 2,
         "0: 2:aa 13:dddddddddd|10: 2:bb", L"", 14},
        {"too-wide word at a line start takes the next", L"dddddddddd aa bb", wide, 1, 0, false, 2,
         "0: 2:dddddddddd 45:aa|10: 2:bb", L"", 14},
        {"single-word breaking", L"ab dddddddddd", {0, 0, 20, 100}, 1, 0, true, 3,
         "0: 0:ab dd|10: 0:ddddd|20: 0:ddd", L"", 0},
        // The wrapped pen is not tested again: one character lands on the
        // second row, then the next one finds the row too low.
        {"single-word breaking stops at the bottom", L"ab dddddddddd", {0, 0, 20, 15}, 1, 0, true, 2,
         "0: 0:ab dd|10: 0:d", L"ddddddd", 0},
        {"single-word breaking off: the wide word stands alone", L"ab dddddddddd", {0, 0, 20, 100}, 1, 0, false, 2,
         "0: 2:ab|10: 2:dddddddddd", L"", 12},
        {"single-word breaking with words that fit", L"aa bb", wide, 1, 0, true, 1, "0: 2:aa 13:bb", L"", 4},
    };
    for (const LayoutCase& c : cases)
    {
        FakeFont font;
        KWSimpleTextRenderer renderer;
        EXPECT_EQ(renderer.Render(&font, c.strText, c.box, c.ulFlags, c.uwOverlap, c.bSingleWord), c.uwLines)
            << c.pszWhat;
        EXPECT_EQ(font.Drawn(), c.strDrawn) << c.pszWhat;
        EXPECT_EQ(renderer.GetUnrenderedText(), c.strUnrendered) << c.pszWhat;
        EXPECT_EQ(renderer.GetRenderedCharacterNumber(), c.ulCharacters) << c.pszWhat;

        // Silent mode lays out the same and draws nothing.
        FakeFont quiet;
        KWSimpleTextRenderer silent;
        silent.SetSilentMode(true);
        EXPECT_EQ(silent.Render(&quiet, c.strText, c.box, c.ulFlags, c.uwOverlap, c.bSingleWord), c.uwLines);
        EXPECT_TRUE(quiet.mCalls.empty());
        // The same box with and without drawing means that a silent pass can measure a text before
        // it is drawn.
        EXPECT_EQ(silent.GetNeededBox(), renderer.GetNeededBox()) << c.pszWhat;
        EXPECT_EQ(silent.GetUnrenderedText(), c.strUnrendered);
    }
}

// One renderer serves all the calls, so each layout must replace the box of the one before.
TEST(TextLayout, NeededBox)
{
    FakeFont font;
    KWSimpleTextRenderer renderer;
    renderer.SetSilentMode(true);
    renderer.Render(&font, L"aaaa bbbb cccccc", KWGeoBoundingBox2D(0, 0, 40, 100), 1, 0, false);
    // The widest pen end (21 + 16) plus the margin, two lines of 10.
    EXPECT_EQ(renderer.GetNeededBox(), KWGeoBoundingBox2D(0, 0, 39, 20));
    // Empty text still needs one line of 10 and the margin on both sides: 5 + 2 + 2 = 9 across, 6
    // + 10 = 16 down.
    renderer.Render(&font, L"", KWGeoBoundingBox2D(5, 6, 40, 100), 1, 0, false);
    EXPECT_EQ(renderer.GetNeededBox(), KWGeoBoundingBox2D(5, 6, 9, 16));
    // Two lines count 10 - 4 = 6 each, hence the height of 12.
    renderer.Render(&font, L"aaaa bbbb cccccc", KWGeoBoundingBox2D(0, 0, 40, 100), 1, 4, false);
    EXPECT_EQ(renderer.GetNeededBox(), KWGeoBoundingBox2D(0, 0, 39, 12));
    // Cut between characters, the text takes three rows, hence 30. The width matches the last row:
    // three d's end at 12, plus the margin of 2.
    renderer.Render(&font, L"ab dddddddddd", KWGeoBoundingBox2D(0, 0, 20, 100), 1, 0, true);
    EXPECT_EQ(renderer.GetNeededBox(), KWGeoBoundingBox2D(0, 0, 14, 30));
    // A null font lays out nothing.
    EXPECT_EQ(renderer.Render(nullptr, L"aa", KWGeoBoundingBox2D(0, 0, 40, 100), 1, 0, false), 0);
    EXPECT_FALSE(renderer.Render(nullptr, L"aa", KWGeoPoint2D(0, 0), 1));
}

// A word of 300 letters is too long for cutting, although it is asked for. It is reported on
// stderr and laid out whole on one line by the usual path, which is why its characters are counted
// here.
TEST(TextLayout, LongWordsAreNotBrokenByCharacter)
{
    FakeFont font;
    KWSimpleTextRenderer renderer;
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(renderer.Render(&font, std::wstring(300, L'a'), KWGeoBoundingBox2D(0, 0, 40, 100), 1, 0, true), 1);
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("Error in splitted words"), std::string::npos);
    EXPECT_EQ(renderer.GetRenderedCharacterNumber(), 300u);
}

// "aa bb" is 19 pixels wide: 50 + 2 = 52 from the left, 50 - 9 = 41 centred, 50 - 2 - 19 = 29 to
// the right. Left wins when 1 and 8 are both set, and without flags the point still gives y.
TEST(TextLayout, OneLineAtAPoint)
{
    struct Case
    {
        uint32_t ulFlags;
        std::string strDrawn;
    };
    const Case cases[] = {
        {1, "5: 52:aa 63:bb"},   // starts at the point, after the margin
        {2, "5: 41:aa 52:bb"},   // centred on it
        {4, "5: 41:aa 52:bb"},   // the same
        {8, "5: 29:aa 40:bb"},   // ends at the point, before the margin
        {1 | 8, "5: 52:aa 63:bb"},
        {0, "5: 0:aa 11:bb"},    // no extent, at x = 0
    };
    for (const Case& c : cases)
    {
        FakeFont font;
        KWSimpleTextRenderer renderer;
        EXPECT_TRUE(renderer.Render(&font, L"aa bb", KWGeoPoint2D(50, 5), c.ulFlags));
        EXPECT_EQ(font.Drawn(), c.strDrawn) << c.ulFlags;
    }
}
