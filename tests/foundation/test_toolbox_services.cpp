/*
 * Pins the edge behaviour of the static Toolbox helpers with literal inputs and results: bit and
 * hex reading, path names, packed identifiers, wide text, formatting, colours, lookups and
 * scrambled file names. The tests share no state and may run in any order. Apart from the colour
 * round trips, which allow a small tolerance, values are compared exactly, so a changed limit,
 * sentinel or fallback shows up here.
 */
#include "Toolbox.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

TEST(ToolboxServices, BitsAndHexadecimal)
{
    // An empty mask and bit 0 both give 0, so a caller must test for zero itself. Of several set
    // bits the lowest counts: 0x0006 has bits 1 and 2 and gives 1.
    EXPECT_EQ(Toolbox::BitToIndex(0), 0);
    EXPECT_EQ(Toolbox::BitToIndex(1), 0);
    EXPECT_EQ(Toolbox::BitToIndex(0x0006), 1);
    EXPECT_EQ(Toolbox::BitToIndex(0x8000), 15);
    EXPECT_EQ(Toolbox::CountNumberOfBits(0), 0);
    EXPECT_EQ(Toolbox::CountNumberOfBits(0x8421), 4);
    EXPECT_EQ(Toolbox::CountNumberOfBits(0xFFFF), 16);

    // Characters that are not hex digits are skipped, so "1f-A" reads as 1fa. Nine digits push the
    // first one out of the 32-bit value, leaving 0x23456789.
    struct
    {
        const char* pszText;
        uint32_t ulValue;
    } cases[] = {
        {"1f-A", 0x1fa}, {"", 0}, {"zz", 0}, {"DeadBeef", 0xdeadbeef}, {"123456789", 0x23456789},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Toolbox::HexaAsciiToInteger(c.pszText), c.ulValue) << c.pszText;
}

TEST(ToolboxServices, BaseNamePointsIntoThePath)
{
    // The result points into the argument and is no copy: "Data/" and "Interface/" take 5 + 10 =
    // 15 characters.
    const char* pszPath = "Data/Interface/Start.sxt";
    EXPECT_EQ(Toolbox::GetBaseName(pszPath), pszPath + 15);
    const char* pszPlain = "Start.sxt";
    EXPECT_EQ(Toolbox::GetBaseName(pszPlain), pszPlain);
    const char* pszFolder = "Data/";
    EXPECT_STREQ(Toolbox::GetBaseName(pszFolder), "");
}

TEST(ToolboxServices, IdentifiersPackTheFirstCharacterLowest)
{
    for (const char* psz : {"none", "NONE", "NoNe", ""})
        EXPECT_EQ(Toolbox::ConvertStringToID(psz), 0u) << psz;
    // 'A' is 0x41 in the low byte and 'B' is 0x42 above it. Only four characters fit, so "WALKING"
    // packs as "WALK".
    EXPECT_EQ(Toolbox::ConvertStringToID("AB"), 0x4241u);
    EXPECT_EQ(Toolbox::ConvertStringToID("WALKING"), 0x4B4C4157u);
    // Bytes above 0x7F must be packed unsigned; sign extension of 0xE9 would set the bits above
    // it.
    EXPECT_EQ(Toolbox::ConvertStringToID("\xE9t\xE9"), 0xE974E9u);

    std::string str = "stale";
    Toolbox::ConvertIDToString(str, 0x4241);
    EXPECT_EQ(str, "AB");
    Toolbox::ConvertIDToString(str, 0);
    EXPECT_EQ(str, "");
    // Stops at the first zero byte even when later bytes are set.
    Toolbox::ConvertIDToString(str, 0x41004343);
    EXPECT_EQ(str, "CC");
    Toolbox::ConvertIDToString(str, Toolbox::ConvertStringToID("RUN!"));
    EXPECT_EQ(str, "RUN!");
}

TEST(ToolboxServices, WideTexts)
{
    EXPECT_EQ(Toolbox::SecondToTime(3725), L"01:02");
    EXPECT_EQ(Toolbox::SecondToTime(59), L"00:00");
    EXPECT_EQ(Toolbox::SecondToTime(360000), L"100:00");

    EXPECT_EQ(Toolbox::TrimWideString(L"  a  b "), L"a  b");
    EXPECT_EQ(Toolbox::TrimWideString(L"\t a \t"), L"\t a \t");
    EXPECT_EQ(Toolbox::TrimWideString(L"    "), L"");
    EXPECT_EQ(Toolbox::TrimWideString(L""), L"");

    EXPECT_EQ(Toolbox::Convert(std::string("Lenz 12")), L"Lenz 12");
    EXPECT_EQ(Toolbox::Convert(std::string("M\xFCller")), L"M\u00FCller");
    EXPECT_EQ(Toolbox::Convert(std::string(1023, 'x')).size(), 1023u);
    // One character more than 1023 is refused whole, with an empty result, rather than cut.
    EXPECT_EQ(Toolbox::Convert(std::string(1024, 'x')), L"");
    // Going to narrow text keeps the low byte of a wide character, so U+0141 turns into 0x41. The
    // literal is split because the hex escape would otherwise swallow the following A.
    EXPECT_EQ(Toolbox::Convert(std::wstring(L"\u0141A\u00E9")), "\x41" "A\xE9");
}

TEST(ToolboxServices, FormattingTakesTheCallersFormat)
{
    EXPECT_EQ(Toolbox::FormatString(L"%d pts, %ls", 42, L"Stolz"), L"42 pts, Stolz");
    // A text passed as an argument is never interpreted.
    EXPECT_EQ(Toolbox::FormatString(L"%ls", L"%s%n%d"), L"%s%n%d");
    EXPECT_EQ(Toolbox::FormatString(L"%ls", std::wstring(5000, L'y').c_str()), std::wstring(2047, L'y'));

    wchar_t wszBuffer[64];
    EXPECT_EQ(Toolbox::myswprintf(wszBuffer, 64, L"%s+%S=%d%%s", L"wide", "narrow", 3), 15);
    EXPECT_STREQ(wszBuffer, L"wide+narrow=3%s");
    EXPECT_EQ(Toolbox::myswprintf(wszBuffer, 4, L"%s", L"longer"), -1);
    EXPECT_STREQ(wszBuffer, L"lon");

    // The rewritten format holds 127 characters; "%s" grows by one.
    wchar_t wszLarge[256];
    EXPECT_EQ(Toolbox::myswprintf(wszLarge, 256, std::wstring(127, L'a').c_str()), 127);
    EXPECT_EQ(Toolbox::myswprintf(wszLarge, 256, std::wstring(128, L'a').c_str()), -1);
    std::wstring wstrLong;
    for (int i = 0; i < 43; ++i)
        wstrLong += L"%s";
    // 43 times "%s" is 86 characters and would grow to 129, over the limit of 127. The buffer is
    // emptied, so the text of the earlier call does not stay in it.
    EXPECT_EQ(Toolbox::myswprintf(wszBuffer, 64, wstrLong.c_str(), L""), -1);
    EXPECT_STREQ(wszBuffer, L"");
}

TEST(ToolboxServices, ColourConversions)
{
    float h = -1, s = -1, v = -1;
    Toolbox::RGB_To_HSV(0, 0, 0, h, s, v);
    EXPECT_EQ(h, 360.0f);
    EXPECT_EQ(s, 0.0f);
    EXPECT_EQ(v, 0.0f);
    Toolbox::RGB_To_HSV(1, 0, 0, h, s, v);
    EXPECT_EQ(h, 0.0f);
    EXPECT_EQ(s, 1.0f);
    EXPECT_EQ(v, 1.0f);
    Toolbox::RGB_To_HSV(1, 0, 1, h, s, v);
    EXPECT_EQ(h, 300.0f);
    Toolbox::RGB_To_HSV(0.5f, 0.5f, 0.5f, h, s, v);
    // Grey has no hue and gives NaN, while black gives 360. Callers should therefore look at the
    // saturation before they use the hue.
    EXPECT_TRUE(std::isnan(h));
    EXPECT_EQ(s, 0.0f);

    for (float fHue : {360.0f, -0.5f, 1000.0f, NAN, 1e30f})
    {
        float r = 0.25f, g = 0.5f, b = 0.75f;
        // A hue out of range leaves the three outputs as they were, hence the distinct start
        // values.
        Toolbox::HSV_To_RGB(fHue, 1, 1, r, g, b);
        EXPECT_EQ(r, 0.25f);
        EXPECT_EQ(g, 0.5f);
        EXPECT_EQ(b, 0.75f);
    }
    float r, g, b;
    // With zero saturation the hue does not matter: even 1000 yields the grey of the given value.
    Toolbox::HSV_To_RGB(1000.0f, 0, 0.3f, r, g, b);
    EXPECT_EQ(r, 0.3f);
    EXPECT_EQ(b, 0.3f);

    // Every sector comes back to the colour it started from.
    const float colours[][3] = {{1, 0.5f, 0}, {0.5f, 1, 0}, {0, 1, 0.5f}, {0, 0.5f, 1}, {0.5f, 0, 1}, {1, 0, 0.5f}};
    for (const auto& c : colours)
    {
        Toolbox::RGB_To_HSV(c[0], c[1], c[2], h, s, v);
        Toolbox::HSV_To_RGB(h, s, v, r, g, b);
        EXPECT_NEAR(r, c[0], 1e-5f);
        EXPECT_NEAR(g, c[1], 1e-5f);
        EXPECT_NEAR(b, c[2], 1e-5f);
    }
}

TEST(ToolboxServices, VectorIndex)
{
    const std::vector<int32_t> values = {3, 5, 5};
    EXPECT_EQ(Toolbox::GetVectorIndex(values, 5), 1);
    EXPECT_EQ(Toolbox::GetVectorIndex(values, 7), -1);
    EXPECT_EQ(Toolbox::GetVectorIndex(std::vector<int32_t>(), 3), -1);
}

TEST(ToolboxServices, CrypticNamesScrambleOnlyTheLettersOfTheFileName)
{
    // The folder part is 16 characters long, so the scrambled name begins at index 16 and "Walk"
    // ends at 19.
    const std::string strStored = Toolbox::CreateCrypticName("Data/Animations/Walk_2.qds");
    ASSERT_EQ(strStored.size(), 26u);
    EXPECT_EQ(strStored.substr(0, 16), "Data/Animations/");
    EXPECT_NE(strStored, "Data/Animations/Walk_2.qds");
    EXPECT_EQ(strStored[20], '_');
    EXPECT_EQ(strStored[21], '2');
    EXPECT_EQ(strStored[22], '.');

    // One to one within each case, so no two script files share a name.
    std::set<char> lower, upper;
    for (char c = 'a'; c <= 'z'; ++c)
    {
        // Index 2 is the letter after "x/". 26 distinct results inside a 26-letter range mean that
        // the mapping is a permutation.
        const char cLower = Toolbox::CreateCrypticName(std::string("x/") + c)[2];
        const char cUpper = Toolbox::CreateCrypticName(std::string("x/") + char(c - 'a' + 'A'))[2];
        EXPECT_TRUE(cLower >= 'a' && cLower <= 'z');
        EXPECT_TRUE(cUpper >= 'A' && cUpper <= 'Z');
        lower.insert(cLower);
        upper.insert(cUpper);
    }
    EXPECT_EQ(lower.size(), 26u);
    EXPECT_EQ(upper.size(), 26u);
}
