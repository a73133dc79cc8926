// Bitmap and TrueType fonts: the description files (read from an
// independent writer, saved back byte for byte), bad files, measuring,
// missing characters and pixel-exact drawing in both 16-bit formats.
#include <gtest/gtest.h>

#include <SDL_ttf.h>

#include <cstring>

#include "AllocationWatch.h"
#include "FontTestSupport.h"
#include "KWFont.h"
#include "KWPicture.h"
#include "KWRenderContext.h"
#include "TwTestSupport.h"
#include "graphics/AlphaReference.h"
#include "graphics/GraphicsTestSupport.h"

using ui_test::DrawFixture;
using ui_test::WriteFontFixture;

namespace
{
// Glyphs of the test font: 'A' at column 0 (3 wide, one pixel before and
// after), 'B' at 3 (4 wide, none), the space at 7 (2 wide, 1 after).
const char* kChars = "[[65,0,3,1,1],[66,3,4,0,0],[32,7,2,0,1]]";

std::string MiniFont(const std::string& strExtra = "")
{
    // The extra keys are appended after the characters, so a caller's text has to begin with a
    // comma, as in ,"version":256.
    return std::string("{\"name\":\"Mini\",\"styles\":3,\"height\":6,\"reserved\":77,\"baseline\":5,\"extra\":1,"
                       "\"width\":12,\"chars\":") +
           kChars + strExtra + "}";
}

class FontTest : public DrawFixture
{
protected:
    // Every test gets a fixture object of its own and with it a new scratch directory, so the
    // short file names used below can repeat from test to test.
    tw_test::ScratchDir mScratch;
};
}  // namespace

TEST_F(FontTest, BitmapFileReadsEveryField)
{
    ASSERT_TRUE(WriteFontFixture("native", "mini.fnt", MiniFont()));
    KWNativeFont font("mini.fnt");
    ASSERT_TRUE(font.IsValid());
    EXPECT_TRUE(font.IsNativeFont());
    EXPECT_EQ(font.GetFileTag(), "KWFONT");
    // The description names no version, so 512 is what the fixture writer puts in by default.
    EXPECT_EQ(font.GetFileVersion(), 512u);
    EXPECT_EQ(font.GetName(), "Mini");
    EXPECT_EQ(font.GetStyles(), 3u);
    EXPECT_EQ(font.GetHeight(), 6u);
    EXPECT_EQ(font.GetBaseLine(), 5u);
    EXPECT_EQ(font.GetExtraSpacing(), 1);
    ASSERT_EQ(font.GetCharactersInfo().size(), 3u);
    const CharacterInfo* pB = font.GetCharacterInfo(L'B');
    ASSERT_NE(pB, nullptr);
    EXPECT_EQ(pB->mulX, 3u);
    EXPECT_EQ(pB->mulWidth, 4u);
    EXPECT_EQ(font.GetPicture(0).GetWidth(), 12);
    EXPECT_EQ(font.GetPicture(1).GetHeight(), 6);
    // The rows are 12 words wide, so word 13 is the pixel at (1, 1).
    EXPECT_EQ(reinterpret_cast<const uint16_t*>(font.GetPicture(0).GetDataPointer())[13], FixturePattern(1, 1));

    // Widths: A = 3 + 1 + 1, B = 4; the string adds the extra spacing per
    // character and hands the outer spaces out.
    EXPECT_EQ(font.GetCharacterWidth(L'A'), 5);
    // The odd starting values show that both outputs are written by the call, also for the empty
    // string further down, where they must become 0.
    int32_t slFirst = -9, slLast = -9;
    // Only the glyph and the extra spacing count here. The space before the first character and
    // the one after the last are handed out and left to the caller.
    EXPECT_EQ(font.GetWidth(L"A", slFirst, slLast), 3 + 1);
    EXPECT_EQ(slFirst, 1);
    EXPECT_EQ(slLast, 1);
    // Inner spaces do count: A gives 4 and its space after 1, B gives 5, then the second A's space
    // before 1 and its own 4, which makes 15.
    EXPECT_EQ(font.GetWidth(L"ABA", slFirst, slLast), (3 + 1) + 1 + (4 + 1) + 1 + (3 + 1));
    // The short form adds the outer spaces back: 15 + 1 + 1.
    EXPECT_EQ(font.GetWidth(L"ABA"), 17);
    EXPECT_EQ(font.GetWidth(L"", slFirst, slLast), 0);
    EXPECT_EQ(slFirst, 0);
    EXPECT_EQ(slLast, 0);
}

TEST_F(FontTest, OtherVersionsHaveNoSpacingHeader)
{
    std::vector<ui_test::FontFixture> fixtures;
    // 511 and 513 stand on either side of 512, so the spacing header must hang on that exact
    // version and not on a minimum.
    for (uint32_t ulVersion : {256u, 511u, 513u})
        fixtures.push_back({"native", "old" + std::to_string(ulVersion) + ".fnt",
                            MiniFont(",\"version\":" + std::to_string(ulVersion))});
    ASSERT_TRUE(ui_test::WriteFontFixtures(fixtures));
    for (uint32_t ulVersion : {256u, 511u, 513u})
    {
        KWNativeFont font("old" + std::to_string(ulVersion) + ".fnt");
        ASSERT_TRUE(font.IsValid()) << ulVersion;
        EXPECT_EQ(font.GetFileVersion(), ulVersion);
        // The description asks for an extra spacing of 1, yet these versions have no place for it
        // and the font must answer 0.
        EXPECT_EQ(font.GetExtraSpacing(), 0);
        // Records and pictures come after the place of the spacing header. Right values here show
        // that the reader did not skip bytes for a header that is absent.
        EXPECT_EQ(font.GetCharacterInfo(L'B')->mulX, 3u);
        EXPECT_EQ(font.GetPicture(1).GetWidth(), 12);
    }
}

// A file in the saved form comes back byte for byte; an older file, records
// out of order and a repeated record save in that form (version 512, the
// spacing header, records in character order, the last repeat kept, the
// header's count).
TEST_F(FontTest, SavingWritesTheOneForm)
{
    struct Case
    {
        const char* pszIn;
        const char* pszExpected;
    };
    // The first input already has the saved form, so it equals its expected file. In the last, 66
    // comes twice: the record at column 4 replaces the one at column 5, and 65 moves to the front.
    // The expected file still says count 3 with two records behind it.
    const Case cases[] = {
        {"{\"name\":\"S\",\"height\":3,\"extra\":-2,\"width\":8,\"chars\":[[32,0,2,0,0],[65,2,3,1,-1]]}",
         "{\"name\":\"S\",\"height\":3,\"extra\":-2,\"width\":8,\"chars\":[[32,0,2,0,0],[65,2,3,1,-1]]}"},
        {"{\"name\":\"S\",\"version\":300,\"height\":3,\"width\":8,\"chars\":[[32,0,2,0,0]]}",
         "{\"name\":\"S\",\"height\":3,\"width\":8,\"chars\":[[32,0,2,0,0]]}"},
        {"{\"name\":\"S\",\"height\":3,\"width\":8,\"chars\":[[66,5,1,0,0],[65,2,3,0,0],[66,4,2,0,0]]}",
         "{\"name\":\"S\",\"height\":3,\"width\":8,\"count\":3,\"chars\":[[65,2,3,0,0],[66,4,2,0,0]]}"},
    };
    std::vector<ui_test::FontFixture> fixtures;
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        fixtures.push_back({"native", "in" + std::to_string(i) + ".fnt", cases[i].pszIn});
        fixtures.push_back({"native", "expected" + std::to_string(i) + ".fnt", cases[i].pszExpected});
    }
    // The TrueType description saves as its 90 bytes.
    fixtures.push_back({"truetype", "in.ttd", "{\"name\":\"T\",\"height\":12,\"file\":\"nothere\",\"color\":1193046}"});
    ASSERT_TRUE(ui_test::WriteFontFixtures(fixtures));
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        const std::string strIndex = std::to_string(i);
        KWNativeFont font("in" + strIndex + ".fnt");
        ASSERT_TRUE(font.IsValid()) << cases[i].pszIn;
        ASSERT_TRUE(font.Save("out.fnt"));
        // out.fnt is overwritten on every turn, so it has to be compared before the next font is
        // saved.
        EXPECT_EQ(tw_test::ReadFile("out.fnt"), tw_test::ReadFile("expected" + strIndex + ".fnt")) << cases[i].pszIn;
    }
    // The font file named in the description does not exist; saving must work from the description
    // alone. The colour is 0x123456, three different bytes, so a swapped byte order would show in
    // the comparison.
    KWTrueTypeFont tt("in.ttd");
    ASSERT_TRUE(tt.Save("out.ttd"));
    EXPECT_EQ(tw_test::ReadFile("out.ttd"), tw_test::ReadFile("in.ttd"));
    EXPECT_EQ(tw_test::ReadFile("out.ttd").size(), 90u);
}

// Fonts made from headers (the tools' side) save what a reader reads back.
TEST_F(FontTest, FontsFromHeadersRoundTrip)
{
    FONT_HEADER header;
    std::strcpy(header.mszName, "Built");
    header.mulHeight = 2;
    NATIVE_FONT_HEADER native;
    // The count in the header has to agree with the map, which holds one character.
    native.mulBaseLine = 1;
    native.mulCount = 1;
    SPACING_FONT_HEADER spacing;
    spacing.mslExtra = 3;
    std::map<wchar_t, CharacterInfo> characters;
    // The fields are column, width, space before and space after. The glyph is as wide as the 2 x
    // 2 picture made next.
    characters[L'x'] = CharacterInfo{0, 2, 0, 0};
    KWPicture raw(2, 2, KWPP_RGB565);
    KWPictureSixteen glyphs;
    glyphs.Clone(raw);
    // The picture is stored compressed, so the round trip also covers reading compressed glyph
    // data.
    glyphs.SetCompression(KWPictureSixteen::kZlib);
    // One picture serves as both glyphs and alpha, since only the reading back matters here.
    KWNativeFont font(header, native, spacing, characters, glyphs, glyphs);
    ASSERT_TRUE(font.Save("built.fnt"));
    KWNativeFont back("built.fnt");
    ASSERT_TRUE(back.IsValid());
    EXPECT_EQ(back.GetName(), "Built");
    EXPECT_EQ(back.GetExtraSpacing(), 3);
    // The width of a single character leaves out the extra spacing of 3, which belongs to strings.
    EXPECT_EQ(back.GetCharacterWidth(L'x'), 2);
}

// Cut-off and lying files answer false (the sanitizer build catches any
// read past a buffer); a tag of the other kind is reported.
TEST_F(FontTest, BadFilesAnswerFalse)
{
    ASSERT_TRUE(WriteFontFixture("native", "whole.fnt", MiniFont()));
    // The writer's cut takes bytes off the end, so the whole size is needed to turn a wanted
    // length into a cut. The file has 436 bytes: keeping 80 ends inside the first record, which
    // starts at 70, and keeping 130 ends inside the header of the first picture, which starts at
    // 124.
    const size_t nWhole = tw_test::ReadFile("whole.fnt").size();
    struct Case
    {
        std::string strJson;
        bool bTagReport;
    };
    // A count of 4 claims one record more than the file holds, and the huge count must end in a
    // plain refusal too. Both wrong tags are reported, the TrueType one and one that belongs to
    // neither kind.
    std::vector<Case> cases = {
        {MiniFont(",\"count\":4"), false},
        {MiniFont(",\"count\":4000000000"), false},
        {MiniFont(",\"tag\":\"KWTTFT\""), true},
        {MiniFont(",\"tag\":\"KWFONX\""), true},
    };
    // Cut inside the tag, the version, the header, the native header, a
    // record, the first picture and the second.
    for (size_t nKeep : {3u, 8u, 30u, 60u, 80u, 130u, static_cast<unsigned>(nWhole - 5)})
        cases.push_back({MiniFont(",\"cut\":" + std::to_string(nWhole - nKeep)), false});
    // The TrueType side: a bitmap tag, and a description cut in its own
    // header (a failed read is not a success).
    const std::vector<std::string> ttCases = {"{\"tag\":\"KWFONT\",\"file\":\"x\"}",
                                              "{\"name\":\"T\",\"height\":12,\"file\":\"x\",\"cut\":10}"};
    std::vector<ui_test::FontFixture> fixtures;
    for (size_t i = 0; i < cases.size(); ++i)
        fixtures.push_back({"native", "bad" + std::to_string(i) + ".fnt", cases[i].strJson});
    for (size_t i = 0; i < ttCases.size(); ++i)
        fixtures.push_back({"truetype", "bad" + std::to_string(i) + ".ttd", ttCases[i]});
    ASSERT_TRUE(ui_test::WriteFontFixtures(fixtures));
    for (size_t i = 0; i < cases.size(); ++i)
    {
        const Case& c = cases[i];
        ::testing::internal::CaptureStderr();
        KWNativeFont font("bad" + std::to_string(i) + ".fnt");
        const std::string strErr = ::testing::internal::GetCapturedStderr();
        EXPECT_FALSE(font.IsValid()) << c.strJson;
        // Checked in both directions: a wrong tag must be reported, and a file that is merely cut
        // or has a wrong count must not be blamed on its tag.
        EXPECT_EQ(strErr.find("Error in font tag!") != std::string::npos, c.bTagReport) << c.strJson;
        // Still usable as an empty font.
        KWGeoPoint2D pen(0, 0);
        // No result is compared; the call just has to come back from a font without characters or
        // pictures.
        font.Render(L"AB", pen, KWGeoBoundingBox2D(0, 0, 50, 50), true);
    }
    // A missing file.
    KWNativeFont missing("nothing.fnt");
    EXPECT_FALSE(missing.IsValid());

    for (size_t i = 0; i < ttCases.size(); ++i)
    {
        ::testing::internal::CaptureStderr();
        KWTrueTypeFont tt("bad" + std::to_string(i) + ".ttd");
        const std::string strErr = ::testing::internal::GetCapturedStderr();
        EXPECT_FALSE(tt.IsValid()) << ttCases[i];
        // Only the first case has a wrong tag; the second is cut in its header and has to fail
        // without that message.
        EXPECT_EQ(strErr.find("Error in font tag!") != std::string::npos, i == 0);
    }
}

// Widths and spaces up to a picture's width load; beyond it the font is
// refused and left empty. Sums of extreme values, as a font made from
// headers can hold, are clamped to 32 bits instead of overflowing.
TEST_F(FontTest, SpacingBeyondAPictureIsRefusedAndSumsClamp)
{
    ASSERT_TRUE(WriteFontFixture("native", "edge.fnt",
                                 "{\"name\":\"E\",\"height\":3,\"width\":8,\"extra\":-65535,"
                                 "\"chars\":[[65,0,65535,65535,-65535],[66,0,1,-65535,65535]]}"));
    KWNativeFont edge("edge.fnt");
    ASSERT_TRUE(edge.IsValid());
    // 65535 before, 65535 wide and -65535 after come to 65535.
    EXPECT_EQ(edge.GetCharacterWidth(L'A'), 65535);
    // Written out, A gives 65535 + 65535 - 65535 and its space after -65535, then B gives -65535 +
    // 1 - 65535 + 65535. The sum is -65534.
    EXPECT_EQ(edge.GetWidth(L"AB"), 65535 - 65535 + 1 - 65535);

    // The bad values are either one step past the limit of 65535 or at the end of the 32-bit
    // range, where a careless comparison of signed and unsigned numbers would let them through.
    struct
    {
        const char* pszExtra;
        const char* pszChars;
        const char* pszReport;
    } cases[] = {
        {"65536", "[65,0,2,0,0]", "The extra spacing of font R lies outside a picture"},
        {"-2147483648", "[65,0,2,0,0]", "The extra spacing of font R lies outside a picture"},
        {"0", "[65,0,2,0,0],[66,0,65536,0,0]", "The spacing of character 66 in font R lies outside a picture"},
        {"0", "[67,0,4294967295,0,0]", "The spacing of character 67 in font R lies outside a picture"},
        {"0", "[68,0,2,-65536,0]", "The spacing of character 68 in font R lies outside a picture"},
        {"0", "[69,0,2,0,2147483647]", "The spacing of character 69 in font R lies outside a picture"},
    };
    std::vector<ui_test::FontFixture> fixtures;
    // A sound record for the space stands before the bad one in every file, so a font that kept
    // what it had read up to the error would be caught below.
    for (size_t i = 0; i < std::size(cases); ++i)
        fixtures.push_back({"native", "far" + std::to_string(i) + ".fnt",
                            std::string("{\"name\":\"R\",\"height\":3,\"width\":8,\"extra\":") + cases[i].pszExtra +
                                ",\"chars\":[[32,0,2,0,0]," + cases[i].pszChars + "]}"});
    ASSERT_TRUE(ui_test::WriteFontFixtures(fixtures));
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        SCOPED_TRACE(cases[i].pszReport);
        ::testing::internal::CaptureStderr();
        KWNativeFont font("far" + std::to_string(i) + ".fnt");
        const std::string strErr = ::testing::internal::GetCapturedStderr();
        EXPECT_FALSE(font.IsValid());
        // The report gives the character as its decimal code, 66 for B, along with the font's
        // name.
        EXPECT_NE(strErr.find(cases[i].pszReport), std::string::npos) << strErr;
        EXPECT_TRUE(font.GetCharactersInfo().empty());
        EXPECT_EQ(font.GetExtraSpacing(), 0);
        // The string ends in a space on purpose: the good record that was read first must be gone
        // as well, leaving nothing to fall back on.
        EXPECT_EQ(font.GetWidth(L"ABCDE "), 0);
    }

    FONT_HEADER header{};
    NATIVE_FONT_HEADER native{};
    SPACING_FONT_HEADER spacing{};
    spacing.mslExtra = INT32_MAX;
    // These values never pass through a file, so the limit of a picture's width does not apply and
    // the sums themselves have to cope.
    const std::map<wchar_t, CharacterInfo> chars = {{L'A', {0, UINT32_MAX, INT32_MAX, 5}},
                                                    {L'B', {0, 4, INT32_MIN, INT32_MIN}}};
    const KWNativeFont font(header, native, spacing, chars, KWPictureSixteen(), KWPictureSixteen());
    // The true sum is about 6.4 thousand million, which in 32 bits would wrap round instead of
    // stopping at the top.
    EXPECT_EQ(font.GetCharacterWidth(L'A'), INT32_MAX);
    // 4 plus twice the smallest value stops at the bottom.
    EXPECT_EQ(font.GetCharacterWidth(L'B'), INT32_MIN);
    int32_t slFirst = 0, slLast = 0;
    // The outer spaces are handed out unchanged next to the clamped total: the largest value
    // before the first character and 5 after the last.
    EXPECT_EQ(font.GetWidth(L"AAAA", slFirst, slLast), INT32_MAX);
    EXPECT_EQ(slFirst, INT32_MAX);
    EXPECT_EQ(slLast, 5);
    // Glyphs and extra spacing add 6442450953 and the six spaces take away 12884901888, which
    // leaves -6442450935 and so the lower limit.
    EXPECT_EQ(font.GetWidth(L"BBB"), INT32_MIN);
    KWGeoPoint2D pen(0, 0);
    font.Render(L"AB", pen, KWGeoBoundingBox2D(0, 0, 50, 50), true);
}

// A glyph or alpha picture that is refused (here a header of 16383 x 32767
// over two bytes of data) refuses the font with both pictures empty, so that
// attaching it makes no surface of the header's size.
TEST_F(FontTest, AFontWhosePictureIsRefusedIsRefusedEmpty)
{
    ASSERT_TRUE(WriteFontFixture("native", "good.fnt", MiniFont()));
    const std::string strGood = tw_test::ReadFile("good.fnt");
    // 70 bytes come before the records and each record takes 18, so the glyph picture starts at
    // 124.
    const size_t nGlyphs = 70 + 18 * 3;
    // A picture is a 12-byte header and 12 x 6 pixels of two bytes, 156 bytes, which puts the
    // alpha picture at 280.
    const size_t nAlpha = nGlyphs + 12 + 12 * 6 * 2;
    // Guards the offsets above. If the layout changed, the splices below would damage some other
    // part and the test would prove nothing.
    ASSERT_EQ(strGood.size(), nAlpha + 12 + 12 * 6 * 2);
    // The length of 14 has to be given, since the bytes contain zeros and a plain string would end
    // at the first one.
    const std::string strRefused("\xFF\x3F\xFF\x7F\x01\x00\x00\x00\x02\x00\x00\x00\x78\x9C", 14);
    struct
    {
        const char* pszName;
        std::string strBytes;
    } cases[] = {
        {"glyphs", strGood.substr(0, nGlyphs) + strRefused + strGood.substr(nAlpha)},
        {"alpha", strGood.substr(0, nAlpha) + strRefused},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.pszName);
        tw_test::WriteFile("refused.fnt", c.strBytes);
        ::testing::internal::CaptureStderr();
        KWNativeFont font;
        KWNativeRenderContext context(0);
        size_t largest = 0;
        // The loading and attaching run inside the watch, because either step could make room for
        // the size that the header claims.
        const bool bWatched = tw_test::LargestAllocation(
            [&] {
                font.Load("refused.fnt");
                font.AttachToRenderContext(&context, 0);
            },
            largest);
        // Where allocations cannot be watched the same two steps run here, so that the checks
        // below still have a font to look at.
        if (!bWatched)
        {
            font.Load("refused.fnt");
            font.AttachToRenderContext(&context, 0);
        }
        const std::string strErr = ::testing::internal::GetCapturedStderr();
        if (bWatched)
        {
            // A surface of the claimed size would need about 1 GiB (16383 x 32767 x 2 bytes), so a
            // limit of 1 MiB tells the two outcomes apart with plenty of room.
            EXPECT_LT(largest, 1u << 20);
        }
        EXPECT_FALSE(font.IsValid());
        EXPECT_NE(strErr.find("Unable to read the glyph pictures of font Mini"), std::string::npos) << strErr;
        for (uint32_t ul : {0u, 1u})
        {
            EXPECT_EQ(font.GetPicture(ul).GetWidth(), 0);
            EXPECT_EQ(font.GetPicture(ul).GetHeight(), 0);
            EXPECT_FALSE(font.GetPicture(ul).IsValid());
        }
        // Handle 0 means that attaching has registered no glyphs with the context.
        EXPECT_EQ(font.GetGlyphsHandle(), 0u);
        KWGeoPoint2D pen(0, 0);
        font.Render(L"AB", pen, KWGeoBoundingBox2D(0, 0, 50, 50), false);
        // The context was declared after the font and is destroyed first, so the link is ended
        // here while both exist.
        font.DetachFromRenderContext();
    }
}

TEST_F(FontTest, NameFieldsEndInsideThem)
{
    // 40 letters do not fit the name field. 35 are kept, and for the TrueType file name 31 of 32.
    const std::string strLong(40, 'n');
    ASSERT_TRUE(ui_test::WriteFontFixtures(
        {{"native", "long.fnt", "{\"name\":\"" + strLong + "\",\"chars\":[]}"},
         {"truetype", "long.ttd", "{\"name\":\"" + strLong + "\",\"file\":\"" + std::string(32, 'f') + "\"}"}}));
    KWNativeFont font("long.fnt");
    // A font with an empty character list is still valid.
    EXPECT_TRUE(font.IsValid());
    EXPECT_EQ(font.GetName(), std::string(35, 'n'));
    KWTrueTypeFont tt("long.ttd");
    EXPECT_TRUE(tt.IsValid());
    EXPECT_EQ(tt.GetName(), std::string(35, 'n'));
    EXPECT_EQ(tt.GetTrueTypeName(), std::string(31, 'f'));
    // The description is valid even though no font file of that name could be opened. Validity and
    // an open handle are separate questions.
    EXPECT_EQ(tt.GetHandle(), nullptr);
}

TEST_F(FontTest, MissingCharactersFallBackToSpaceOnce)
{
    ASSERT_TRUE(ui_test::WriteFontFixtures({{"native", "mini.fnt", MiniFont()},
                                            {"native", "nospace.fnt", "{\"name\":\"NoSpace\",\"chars\":[[65,0,3,0,0]]}"}}));
    KWNativeFont font("mini.fnt");
    // The map is static and keyed by font name, so it outlives each font. The entry is cleared
    // because other tests use the name Mini too.
    KWFont::mMissingCharsMap.erase("Mini");
    // Z is measured as the space: 2 wide, 0 before and 1 after.
    EXPECT_EQ(font.GetCharacterWidth(L'Z'), 3);
    EXPECT_EQ(font.GetWidth(L"ZZZ"), font.GetWidth(L"   "));
    KWGeoPoint2D pen(0, 0);
    font.Render(L"ZqZ", pen, KWGeoBoundingBox2D(0, 0, 50, 50), true);
    // Z was met many times, in measuring as well as drawing, and is listed once.
    EXPECT_EQ(KWFont::mMissingCharsMap["Mini"], (std::set<wchar_t>{L'Z', L'q'}));

    // Without a space there is no record: nothing measured or drawn.
    KWNativeFont bare("nospace.fnt");
    EXPECT_EQ(bare.GetCharacterWidth(L'Q'), 0);
    KWGeoPoint2D pen2(4, 4);
    // With no space to stand in, drawing answers false and the pen must stay where it was.
    EXPECT_FALSE(bare.Render(L'Q', pen2, KWGeoBoundingBox2D(0, 0, 50, 50), false));
    EXPECT_EQ(pen2.x, 4.0f);
    EXPECT_EQ(KWFont::mMissingCharsMap["NoSpace"], (std::set<wchar_t>{L'Q'}));
}

namespace
{
// Draws one 'B' (4 x 6, no spaces) of the test font and checks every pixel
// of the target against the glyph surfaces of the context, mixed by the
// alpha surface's blue field, or keyed on pure green without alpha.
class GlyphDrawTest : public FontTest, public ::testing::WithParamInterface<std::tuple<int, bool>>
{
};
}  // namespace

TEST_P(GlyphDrawTest, GlyphsArePixelExact)
{
    const int depth = std::get<0>(GetParam());
    const bool bWithoutAlpha = std::get<1>(GetParam());
    ASSERT_TRUE(WriteFontFixture("native", "mini.fnt", MiniFont()));
    // The depth is forced before the target is made and the font attached, so that their surfaces
    // and the expected colours share one format.
    ASSERT_TRUE(mpDraw->ForceBitDepth(static_cast<int16_t>(depth)));
    // The same middle grey in both formats: 16, 32, 16 and 16, 16, 16.
    const uint16_t uwBack = depth == 16 ? 0x8410 : 0x4210;
    const uint32_t ulTarget = Surface(20, 12, uwBack);
    KWNativeFont font("mini.fnt");
    KWNativeRenderContext context(ulTarget);
    font.AttachToRenderContext(&context, bWithoutAlpha ? 1 : 0);
    ASSERT_NE(font.GetGlyphsHandle(), 0u);
    // A copy, not a reference: the surface numbers are needed again after the context has dropped
    // its entry.
    const KWNativeRenderContext::GLYPHS glyphs = context.GetGlyphs().at(font.GetGlyphsHandle());
    // Attaching with 1 makes no alpha surface, and the transparent pixels have to be keyed
    // instead.
    EXPECT_EQ(glyphs.mulAlpha == 0, bWithoutAlpha);
    const uint16_t uwGreen = depth == 16 ? 0x07E0 : 0x03E0;
    if (bWithoutAlpha)
    {
        EXPECT_EQ(mpDraw->GetColorKeyingForSurface(glyphs.mulGlyphs), uwGreen);
        // Pixels whose alpha is 0 became green, the others kept the picture.
        EXPECT_EQ(Get(glyphs.mulGlyphs, 0, 0), uwGreen);
        EXPECT_EQ(Get(glyphs.mulGlyphs, 2, 2), uwGreen);
    }

    struct Case
    {
        KWGeoPoint2D pen;
        KWGeoBoundingBox2D clip;
        bool bDrawn;
    };
    const Case cases[] = {
        {{5, 3}, {0, 0, 20, 12}, true},   // whole
        {{5, 3}, {0, 0, 7, 7}, true},     // cut by the right and bottom edges
        {{5, 3}, {7, 5, 20, 12}, true},   // cut by the left and top edges
        {{15, 8}, {0, 0, 20, 12}, true},  // past the surface
        {{5, 3}, {10, 0, 20, 12}, false}, // wholly outside
    };
    for (const Case& c : cases)
    {
        // Each case draws on a new surface. The context is only pointed at it, so the font stays
        // attached and keeps its glyph surfaces.
        const uint32_t ulOut = Surface(20, 12, uwBack);
        context.SetSurface(ulOut);
        KWGeoPoint2D pen = c.pen;
        EXPECT_EQ(font.Render(L'B', pen, c.clip, false), c.bDrawn);
        // B has no spaces, so the pen moves by its width of 4 and the extra spacing of 1, also
        // when part of the glyph is cut. When nothing is drawn it stays.
        EXPECT_EQ(pen.x, c.pen.x + (c.bDrawn ? 4.0f + 1.0f : 0.0f));
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 20; ++x)
            {
                uint16_t uwExpected = uwBack;
                // The target pixel taken back to glyph coordinates: with the pen at (5, 3), target
                // (6, 4) is glyph pixel (1, 1).
                const int gx = x - static_cast<int>(c.pen.x), gy = y - static_cast<int>(c.pen.y);
                const bool bInside = gx >= 0 && gx < 4 && gy >= 0 && gy < 6 &&
                                     c.clip.IsBoxed(KWGeoPoint2D(static_cast<float>(x), static_cast<float>(y)));
                if (bInside)
                {
                    // B begins at column 3 of the font picture, hence the offset.
                    const uint16_t s = Get(glyphs.mulGlyphs, 3 + gx, gy);
                    const uint16_t uwKey = mpDraw->GetColorKeyingForSurface(glyphs.mulGlyphs);
                    // A pixel in the key colour is left out of the drawing before any mixing, so
                    // the background shows whatever its alpha.
                    if (s == uwKey)
                        uwExpected = uwBack;
                    else if (bWithoutAlpha)
                        uwExpected = s;
                    else
                        uwExpected = AlphaRef::MixDirect(s, uwBack, AlphaRef::Blue8(Get(glyphs.mulAlpha, 3 + gx, gy), depth),
                                                         AlphaRef::kNormal, depth);
                }
                ASSERT_EQ(Get(ulOut, x, y), uwExpected) << x << "," << y << " case " << c.pen.x << "," << c.clip.GetTopLeft().x;
            }
        mpDraw->DeleteSurface(ulOut);
    }

    // Silent: nothing drawn, the pen moves the same.
    const uint32_t ulOut = Surface(20, 12, uwBack);
    context.SetSurface(ulOut);
    KWGeoPoint2D pen(1, 1);
    // Silent drawing still answers true, as the glyph would have been visible.
    EXPECT_TRUE(font.Render(L'A', pen, KWGeoBoundingBox2D(0, 0, 20, 12), true));
    // Start 1, space before 1, width 3, space after 1 and extra spacing 1 put the pen at 7.
    EXPECT_EQ(pen.x, 1.0f + 1.0f + 3.0f + 1.0f + 1.0f);
    for (uint16_t uw : Snapshot(ulOut))
        ASSERT_EQ(uw, uwBack);
    // A glyph wholly outside moves the pen by its space before only.
    pen = KWGeoPoint2D(30, 1);
    EXPECT_FALSE(font.Render(L'A', pen, KWGeoBoundingBox2D(0, 0, 20, 12), false));
    EXPECT_EQ(pen.x, 31.0f);

    // Detaching gives the surfaces back; another attach makes a new handle.
    const uint32_t ulHandle = font.GetGlyphsHandle();
    KWNativeRenderContext other(ulOut);
    // The font is still attached to the first context here. Attaching to another one must release
    // the first by itself, including its surfaces.
    font.AttachToRenderContext(&other, 0);
    EXPECT_TRUE(context.GetGlyphs().empty());
    EXPECT_EQ(mpDraw->GetSurface(glyphs.mulGlyphs), nullptr);
    font.DetachFromRenderContext();
    EXPECT_TRUE(other.GetGlyphs().empty());
    font.AttachToRenderContext(&context, 0);
    // Handles count up within a context and a released one is not given out again. The attach to
    // the other context in between has used up none of this context's numbers.
    EXPECT_EQ(font.GetGlyphsHandle(), ulHandle + 1);
}

// Four runs: each depth with an alpha surface and with keying.
INSTANTIATE_TEST_SUITE_P(Formats, GlyphDrawTest,
                         ::testing::Combine(::testing::Values(16, 15), ::testing::Values(false, true)));

TEST_F(FontTest, MakeRGB)
{
    EXPECT_EQ(KWNativeRenderContext::MakeRGB16(0, 255, 0), 0x07E0);
    EXPECT_EQ(KWNativeRenderContext::MakeRGB15(0, 255, 0), 0x03E0);
    EXPECT_EQ(KWNativeRenderContext::MakeRGB16(255, 255, 255), 0xFFFF);
    EXPECT_EQ(KWNativeRenderContext::MakeRGB15(255, 0, 255), 0x7C1F);
    // The low bits are cut off, not rounded: 0x12 >> 3 = 2, 0x34 >> 2 = 13 and 0x56 >> 3 = 10, and
    // 2 << 11, 13 << 5 and 10 join to 0x11AA.
    EXPECT_EQ(KWNativeRenderContext::MakeRGB16(0x12, 0x34, 0x56), 0x11AA);
}

namespace
{
// The test's TrueType font: Debian's DejaVu Sans under a short name.
void CopyDejaVu(const std::string& strName)
{
    // The tests that open a real TrueType font depend on this file being installed on the machine.
    tw_test::WriteFile(strName, tw_test::ReadFile("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"));
}
}  // namespace

TEST_F(FontTest, TrueTypeFilesOpenByTheirName)
{
    CopyDejaVu("dejavu.ttf");
    // The name holds .ttf in the middle, which is enough to keep a second ending from being added.
    // Asking for dv alone looks for dv.ttf, which was not made.
    CopyDejaVu("dv.ttf.bak");
    struct Case
    {
        const char* pszFile;
        bool bOpens;
    };
    // "DEJAVU.TTF" holds no ".ttf" and becomes "DEJAVU.TTF.ttf".
    const Case cases[] = {{"dejavu", true},  {"DEJAVU", true}, {"dejavu.ttf", true}, {"dv.ttf.bak", true},
                          {"DEJAVU.TTF", false}, {"dv", false},    {"none", false}};
    std::vector<ui_test::FontFixture> fixtures;
    for (size_t i = 0; i < std::size(cases); ++i)
        fixtures.push_back({"truetype", "t" + std::to_string(i) + ".ttd",
                            std::string("{\"name\":\"T\",\"height\":12,\"styles\":1,\"file\":\"") + cases[i].pszFile + "\"}"});
    ASSERT_TRUE(ui_test::WriteFontFixtures(fixtures));
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        const Case& c = cases[i];
        KWTrueTypeFont font("t" + std::to_string(i) + ".ttd");
        // Valid in all cases, as the description was read; whether the font file opened shows in
        // the handle.
        EXPECT_TRUE(font.IsValid());
        ASSERT_EQ(font.GetHandle() != nullptr, c.bOpens) << c.pszFile;
        if (c.bOpens)
        {
            // Style 1 of the description arrives in SDL_ttf as bold.
            EXPECT_EQ(TTF_GetFontStyle(font.GetHandle()), TTF_STYLE_BOLD);
            EXPECT_EQ(static_cast<int>(font.GetBaseLine()), TTF_FontAscent(font.GetHandle()));
            EXPECT_GT(font.GetCharacterWidth(L'W'), 0);
        }
        else
        {
            // Without an open font, measuring has to answer 0 and not reach for the handle.
            EXPECT_EQ(font.GetCharacterWidth(L'W'), 0);
            EXPECT_EQ(font.GetBaseLine(), 0u);
        }
    }
}

// TrueType drawing against SDL_ttf itself: the same glyph keyed on its
// background at the truncated pen, cut by the clip box; the pen moves by
// the glyph's width plus one.
TEST_F(FontTest, TrueTypeGlyphsMatchSDLttf)
{
    CopyDejaVu("dejavu.ttf");
    ASSERT_TRUE(WriteFontFixture("truetype", "t.ttd", "{\"name\":\"T\",\"height\":14,\"file\":\"dejavu\",\"color\":16744512}"));
    for (int depth : {16, 15})
    {
        ASSERT_TRUE(mpDraw->ForceBitDepth(static_cast<int16_t>(depth)));
        KWTrueTypeFont font("t.ttd");
        ASSERT_NE(font.GetHandle(), nullptr);
        TTF_Font* pReference = TTF_OpenFont("dejavu.ttf", 14);
        ASSERT_NE(pReference, nullptr);
        const Uint16 text[2] = {'g', 0};
        // The description's 16744512 is 0xFF8040, and its lowest byte is red: 0x40, 0x80, 0xFF.
        SDL_Color color = {0x40, 0x80, 0xFF, 0};
        SDL_Surface* pGlyph = TTF_RenderUNICODE_Solid(pReference, text, color);
        ASSERT_NE(pGlyph, nullptr);
        int w = 0, h = 0;
        TTF_SizeUNICODE(pReference, text, &w, &h);
        // The measured width is SDL_ttf's own; the one pixel more appears only in the pen's
        // movement.
        EXPECT_EQ(font.GetCharacterWidth(L'g'), w);

        // Without a native context every character is reported.
        KWGeoPoint2D pen(2.7f, 3.2f);
        ::testing::internal::CaptureStderr();
        EXPECT_FALSE(font.Render(L'g', pen, KWGeoBoundingBox2D(0, 0, 40, 30), false));
        EXPECT_NE(::testing::internal::GetCapturedStderr().find("True type font without rendercontext!"),
                  std::string::npos);

        // The whole surface, a box that cuts into the glyph, and one that starts to the right of
        // it.
        const KWGeoBoundingBox2D clips[] = {{0, 0, 40, 30}, {4, 6, 8, 12}, {30, 0, 40, 30}};
        for (const KWGeoBoundingBox2D& clip : clips)
        {
            const uint32_t ulOut = Surface(40, 30, 0x0001), ulExpected = Surface(40, 30, 0x0001);
            KWNativeRenderContext context(ulOut);
            font.AttachToRenderContext(&context, 0);
            pen = KWGeoPoint2D(2.7f, 3.2f);
            // True for all three boxes, also the one that the glyph misses. Here a TrueType font
            // differs from a bitmap font, which answers false.
            EXPECT_TRUE(font.Render(L'g', pen, clip, false));
            SDL_Rect clipRect = {static_cast<Sint16>(clip.GetTopLeft().x), static_cast<Sint16>(clip.GetTopLeft().y),
                                 static_cast<Uint16>(clip.GetWidth()), static_cast<Uint16>(clip.GetHeight())};
            // The glyph is drawn from column 2, so it ends before column 2 plus its width.
            const bool bOutside = clip.GetTopLeft().x >= 2 + pGlyph->w;
            // The pen keeps its fraction: it goes on from 2.7 although the glyph was drawn at 2.
            EXPECT_EQ(pen.x, bOutside ? 2.7f : 2.7f + static_cast<float>(pGlyph->w + 1));
            // Solid rendering gives an 8-bit surface whose palette index 0 is the background, so
            // keying on 0 leaves the letter alone.
            SDL_SetColorKey(pGlyph, SDL_SRCCOLORKEY, 0);
            SDL_SetClipRect(mpDraw->GetSurface(ulExpected), &clipRect);
            // Made anew for each box, because SDL_BlitSurface writes the clipped rectangle back
            // into it.
            SDL_Rect at = {2, 3, 0, 0};
            SDL_BlitSurface(pGlyph, nullptr, mpDraw->GetSurface(ulExpected), &at);
            EXPECT_EQ(Snapshot(ulOut), Snapshot(ulExpected));
            // Silent: nothing drawn, the pen moves the same.
            const std::vector<uint16_t> before = Snapshot(ulOut);
            KWGeoPoint2D silent(2.7f, 3.2f);
            EXPECT_TRUE(font.Render(L'g', silent, clip, true));
            // This holds for the outside box too, where neither pen moves.
            EXPECT_EQ(silent.x, pen.x);
            EXPECT_EQ(Snapshot(ulOut), before);
            // The font outlives this turn's context, so it has to let go before the context is
            // destroyed.
            font.DetachFromRenderContext();
            mpDraw->DeleteSurface(ulOut);
            mpDraw->DeleteSurface(ulExpected);
        }
        SDL_FreeSurface(pGlyph);
        TTF_CloseFont(pReference);
    }
}
