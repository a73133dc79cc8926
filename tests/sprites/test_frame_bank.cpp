/*
 * Writes small sprite banks from JSON, opens them through a frame holder and checks what comes
 * out: the index, palettes and their variants, the re-keying of the shadow colour, unpacking, and
 * the reports on damaged input. A test calls WriteBank first and OpenBank second, because the
 * holder reads the bank from the working folder. OpenBank also applies the Tovel law unless told
 * not to, so tests of freshly loaded tables pass false. The last fixture adds a resource file and
 * cuts further frames from its pictures.
 */
#include "SpriteTestSupport.h"

#include "KWFile.h"
#include "KWResourceManager.h"

#include <zlib.h>

#include <cstdio>
#include <iterator>
#include <unistd.h>

using sprite_test::BankTest;
using sprite_test::Buffer;

namespace
{
// Palette A: the bank's green, the key, the shadow marker and a colour; B is
// A with one colour changed; C has no entries; D repeats A byte for byte.
const char* const kBankJson = R"({"stamp": 305419896,
  "palettes": [[2016, 1984, 31, 63488, 1, 2, 3, 4],
               [2016, 1984, 31, 63488, 1, 2, 3, 5],
               [],
               [2016, 1984, 31, 63488, 1, 2, 3, 4]],
  "frames": [
    {"w": 3, "h": 2, "palette": 65535, "odd": true, "lines": [[0, 2, [10, 11, 12]], [65535, 65535, []]]},
    {"w": 4, "h": 1, "palette": 0, "indexes": [1]},
    {"w": 4, "h": 1, "palette": 1, "indexes": [0]},
    {"w": 2, "h": 1, "palette": 2, "lines": [[1, 1, [7]]]},
    {"w": 4, "h": 1, "palette": 3, "indexes": [0]},
    {"w": 4, "h": 1, "palette": 77, "indexes": [1]}
  ], "gap": 1})";

// Adds the writing of the bank to the base fixture. Nothing is written in SetUp, so a test can
// supply its own JSON or leave the bank out.
class FrameBank : public BankTest
{
protected:
    void WriteBank(const std::string& strJson = kBankJson)
    {
        ASSERT_TRUE(sprite_test::FixtureJson("bank", ".", strJson));
    }
};
}  // namespace

TEST_F(FrameBank, IndexGivesFramesAndSharedPalettes)
{
    WriteBank();
    ASSERT_TRUE(OpenBank(16, false)) << mstrErr;
    EXPECT_EQ(mpHolder->GetBankStamp(), 305419896u);
    EXPECT_FALSE(mpHolder->IsReadFromFile());
    ASSERT_EQ(mpHolder->GetNumberOfFrames(), 6u);
    // Two distinct palettes; the copy of the first shares its dictionary.
    EXPECT_EQ(mpHolder->GetNumberOfDictionaries(), 2u);
    EXPECT_EQ(mpHolder->GetDictionnary(0), kNoDictionary);
    EXPECT_EQ(mpHolder->GetDictionnary(1), 0u);
    EXPECT_EQ(mpHolder->GetDictionnary(2), 1u);
    EXPECT_EQ(mpHolder->GetDictionnary(3), kNoDictionary);  // a palette without entries
    EXPECT_EQ(mpHolder->GetDictionnary(4), 0u);
    // The bank has four palettes, so number 77 is out of range and the frame falls back to
    // dictionary 0.
    EXPECT_EQ(mpHolder->GetDictionnary(5), 0u);  // a palette number that names none
    EXPECT_EQ(mpHolder->GetDictionaryForSprite(0), nullptr);
    EXPECT_EQ(mpHolder->GetDictionaryForSprite(2), mpHolder->GetDictionary(1));
    EXPECT_EQ(mpHolder->GetSpriteWidth(0), 3u);
    EXPECT_EQ(mpHolder->GetSpriteHeight(0), 2u);
    // Frame numbers past the end answer with 0 or kNoDictionary.
    EXPECT_EQ(mpHolder->GetSpriteWidth(99), 0u);
    EXPECT_EQ(mpHolder->GetDictionnary(99), kNoDictionary);
    // The odd offset reads from the even offset below it.
    const uint16_t* puw = mpHolder->GetPackedData(0);
    // A line is stored as its first column, its last column and the pixels between them, both ends
    // included; 0xFFFF twice marks an empty line. Frame 0 is therefore 0, 2, 10, 11, 12, 0xFFFF,
    // 0xFFFF: seven words, or the 14 bytes checked below.
    ASSERT_NE(puw, nullptr);
    EXPECT_EQ(puw[0], 0u);
    EXPECT_EQ(puw[1], 2u);
    EXPECT_EQ(puw[2], 10u);
    EXPECT_EQ(puw[4], 12u);
    EXPECT_EQ(puw[5], 0xFFFF);
    const RZpackedSprite* pFrame = mpHolder->GetFrame(0);
    EXPECT_TRUE(pFrame->mbPageable);
    EXPECT_EQ(pFrame->mulSize, 14u);
}

TEST_F(FrameBank, PaletteLoadingKeysCRCAndVariantCount)
{
    WriteBank();
    ASSERT_TRUE(OpenBank(16, false));
    RZFrameDictionary* pDictionary = mpHolder->GetDictionary(0);
    ASSERT_NE(pDictionary, nullptr);
    // An entry is four colours, so eight values make two.
    EXPECT_EQ(pDictionary->GetEntryCount(), 2u);
    EXPECT_EQ(pDictionary->GetNumberOfVariant(), 32u);
    // The checksum covers the 16 bytes as they stand in the file. The loaded table already differs
    // in its first colour, so a checksum taken over the table would not match.
    const uint16_t raw[8] = {2016, 1984, 31, 63488, 1, 2, 3, 4};
    EXPECT_EQ(pDictionary->GetCRC(), static_cast<uint32_t>(::crc32(0L, reinterpret_cast<const Bytef*>(raw), 16)));
    const uint16_t* puw = pDictionary->GetCurrentTable();
    EXPECT_EQ(puw[0], 0x07C0);  // 0x07E0 is not the key: it becomes it
    EXPECT_EQ(puw[1], 0x07C0);
    EXPECT_EQ(puw[2], 31);
    EXPECT_EQ(pDictionary->GetShadowColor(), 31);
    EXPECT_FALSE(pDictionary->IsFifteen());
}

TEST_F(FrameBank, FifteenBitScreenConvertsPalettes)
{
    WriteBank();
    // Replaces the 16-bit manager from SetUp. It has to happen before the bank is opened, because
    // the palettes are converted while loading.
    OpenDraw(15);
    ASSERT_TRUE(OpenBank(15, false));
    const RZFrameDictionary* pDictionary = mpHolder->GetDictionary(0);
    EXPECT_TRUE(pDictionary->IsFifteen());
    const uint16_t* puw = pDictionary->GetCurrentTable();
    // Green loses its lowest bit: 0x07E0 has green 63 and 0x07C0 has 62, and both become 31, which
    // is 0x03E0.
    EXPECT_EQ(puw[0], 0x03E0);
    EXPECT_EQ(puw[1], 0x03E0);
    EXPECT_EQ(puw[2], 31);
    EXPECT_EQ(puw[3], 0x7C00);
}

TEST_F(FrameBank, LightVariantsAreMadeOnceFromTheLoadedTable)
{
    WriteBank();
    ASSERT_TRUE(OpenBank(16, false));
    RZFrameDictionary* pDictionary = mpHolder->GetDictionary(0);
    const uint16_t* puwLoaded = pDictionary->GetCurrentTable();
    // Light 0.5 is the neutral one: the loaded table itself is selected and no variant is made.
    pDictionary->SelectVariant(0.5f);
    EXPECT_EQ(pDictionary->GetCurrentTable(), puwLoaded);
    struct Row
    {
        float fLight;
        float fMade;  // the variant's own light
    };
    // The 32 variants stand for lights in steps of 1/32, so the highest is 31/32 and a light of
    // 1.0 is served by it. Lights outside 0 to 1 are clamped, -3 to the first variant and 7 to the
    // last.
    for (const Row& row : {Row{1.0f, 31.0f / 32.0f}, Row{0.0f, 0.0f}, Row{-3.0f, 0.0f}, Row{7.0f, 31.0f / 32.0f}})
    {
        pDictionary->SelectVariant(row.fLight);
        const uint16_t* puwFirst = pDictionary->GetCurrentTable();
        // The caller owns the array that CreateLightVariant returns, hence the unique_ptr. It is a
        // separate table, so the comparison is by value.
        std::unique_ptr<uint16_t[]> expected(pDictionary->CreateLightVariant(row.fMade));
        EXPECT_EQ(std::vector<uint16_t>(puwFirst, puwFirst + 8), std::vector<uint16_t>(expected.get(), expected.get() + 8))
            << row.fLight;
        pDictionary->SelectVariant(row.fLight);
        EXPECT_EQ(pDictionary->GetCurrentTable(), puwFirst) << "made once";
    }
    // Factor 2.5 at the top (red 31 caps), 0.3 at the bottom; key and shadow stay.
    pDictionary->SelectVariant(1.0f);
    const uint16_t* puwTop = pDictionary->GetCurrentTable();
    EXPECT_EQ(puwTop[1], 0x07C0);
    EXPECT_EQ(puwTop[2], 31);
    EXPECT_EQ(puwTop[3], 0xF800);
    // The product 2.5 is cut to 2, not rounded up.
    EXPECT_EQ(puwTop[4], 2);  // blue 1 * 2.5
    pDictionary->SelectVariant(0.0f);
    // 31 * 0.3 = 9.3 is cut to 9, and red sits from bit 11 upwards.
    EXPECT_EQ(pDictionary->GetCurrentTable()[3], 9u << 11);  // red 31 * 0.3
}

TEST_F(FrameBank, ColouredAndRedVariants)
{
    WriteBank();
    ASSERT_TRUE(OpenBank(16, false));
    RZFrameDictionary* pDictionary = mpHolder->GetDictionary(0);
    pDictionary->SelectVariant(RZV_COLORED, 0xFFFF, 0xF800);
    const uint16_t* puwWhite = pDictionary->GetCurrentTable();
    // Grey level of red 31 is 10: white tint gives (10*31)>>5 = 9 red and blue, green (10*62) & 0x7C0.
    EXPECT_EQ(puwWhite[3], (9u << 11) | ((10u * 62u) & 0x07C0u) | 9u);
    EXPECT_EQ(puwWhite[1], 0x07C0);
    EXPECT_EQ(puwWhite[2], 31);
    // The same tint again returns the same table, so nothing is made anew.
    pDictionary->SelectVariant(RZV_COLORED, 0xFFFF, 0xF800);
    EXPECT_EQ(pDictionary->GetCurrentTable(), puwWhite);
    pDictionary->SelectVariant(RZV_RED, 0, 0xF800);
    const uint16_t* puwRed = pDictionary->GetCurrentTable();
    EXPECT_EQ(puwRed[3], 9u << 11);
    // Another tint makes the coloured table anew. Pure blue keeps just the blue part: (10 * 31) >>
    // 5 = 9.
    pDictionary->SelectVariant(RZV_COLORED, 0x001F, 0xF800);
    EXPECT_EQ(pDictionary->GetCurrentTable()[3], 9u);
    // The red variant has a table of its own, which the change of tint has left in place.
    pDictionary->SelectVariant(RZV_RED, 0, 0xF800);
    EXPECT_EQ(pDictionary->GetCurrentTable(), puwRed);
    const uint16_t* puwBefore = pDictionary->GetCurrentTable();
    // A variant number without a table of its own leaves the current selection as it was.
    pDictionary->SelectVariant(static_cast<RZvariant>(5), 0, 0xF800);
    EXPECT_EQ(pDictionary->GetCurrentTable(), puwBefore);
}

TEST_F(FrameBank, CopyKeepsTheLoadedTableOnly)
{
    WriteBank();
    ASSERT_TRUE(OpenBank(16));
    RZFrameDictionary* pDictionary = mpHolder->GetDictionary(0);
    // The original has a variant selected when it is copied, but the copy starts out on its loaded
    // table.
    pDictionary->SelectVariant(1.0f);
    RZFrameDictionary copy(*pDictionary);
    EXPECT_EQ(copy.GetCRC(), pDictionary->GetCRC());
    EXPECT_EQ(copy.GetShadowColor(), sprite_test::kShadow16);
    EXPECT_TRUE(copy.IsShadowApplied());
    // The copy has its own storage: equal values, checked next, at a different address.
    EXPECT_NE(copy.GetCurrentTable(), pDictionary->GetLoadedTable());
    EXPECT_EQ(std::vector<uint16_t>(copy.GetCurrentTable(), copy.GetCurrentTable() + 8),
              std::vector<uint16_t>(pDictionary->GetLoadedTable(), pDictionary->GetLoadedTable() + 8));
    RZFrameDictionary assigned;
    assigned = copy;
    EXPECT_EQ(assigned.GetEntryCount(), 2u);
    EXPECT_EQ(assigned.GetNumberOfVariant(), 32u);
}

TEST_F(FrameBank, TovelLawRekeysEveryTableOnce)
{
    // The first colour is the shadow marker 31, the second happens to equal the screen's shadow
    // colour 10597.
    WriteBank(R"({"stamp": 1, "palettes": [[31, 10597, 5, 6]], "frames": []})");
    ASSERT_TRUE(OpenBank(16, false));
    RZFrameDictionary* pDictionary = mpHolder->GetDictionary(0);
    pDictionary->SelectVariant(0.0f);  // a variant made before the re-keying
    // The law changes the tables in place, so this pointer shows the re-keyed variant afterwards.
    const uint16_t* puwDark = pDictionary->GetCurrentTable();
    mpHolder->ApplyTovelLaw();
    const uint16_t uwS = sprite_test::kShadow16;  // 10597
    const uint16_t* puw = pDictionary->GetLoadedTable();
    EXPECT_EQ(puw[0], uwS);
    // A real colour equal to the shadow moves up by one, to 10598, so that it is not taken for
    // shadow; the marker then becomes 10597. Doing it the other way round would move the marker
    // along too.
    EXPECT_EQ(puw[1], uwS + 1);
    EXPECT_EQ(puwDark[0], uwS);
    EXPECT_TRUE(pDictionary->IsShadowApplied());
    // A second pass would find 10597 in the first place and push it to 10598, so the dictionary
    // has to remember that the law was applied.
    mpHolder->ApplyTovelLaw();
    EXPECT_EQ(puw[0], uwS);
    EXPECT_EQ(puw[1], uwS + 1);
    // Without an engine the shadow is the bank's own marker: nothing moves.
    RZSpriteEngine::mpEngine = nullptr;
    EXPECT_EQ(RZSpriteEngine::ShadowColor(), 31);
}

TEST_F(FrameBank, TovelLawOnRunTimeFrameData)
{
    const uint16_t uwS = 0x2965;
    // An empty line, then a line from column 1 to 3 with the pixels 31, 10597 and 31, then a line
    // of one pixel. The column words have to be stepped over, because only pixels may be re-keyed.
    // The size is passed in bytes.
    uint16_t data[] = {0xFFFF, 0xFFFF, 1, 3, 31, uwS, 31, 0, 0, 31};
    RZFrameHolder::ApplyTovelLaw(data, sizeof(data), uwS);
    const std::vector<uint16_t> expected = {0xFFFF, 0xFFFF, 1, 3, uwS, uwS + 1, uwS, 0, 0, uwS};
    EXPECT_EQ(std::vector<uint16_t>(data, data + 10), expected);
}

TEST_F(FrameBank, CustomPalettesAreReadOnceAndShared)
{
    WriteBank();
    ASSERT_TRUE(OpenBank(16, false));
    ASSERT_TRUE(sprite_test::FixtureJson("pal", "same.pal", "[2016, 1984, 31, 63488, 1, 2, 3, 4]"));
    ASSERT_TRUE(sprite_test::FixtureJson("pal", "other.pal", "[1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13]"));
    // The content equals the bank's first palette, so the existing dictionary 0 is shared.
    EXPECT_EQ(mpHolder->AddDictionary(std::string("same.pal")), 0u);
    const uint16_t uwOther = mpHolder->AddDictionary(std::string("other.pal"));
    EXPECT_EQ(uwOther, 2u);
    EXPECT_EQ(mpHolder->GetDictionary(uwOther)->GetEntryCount(), 3u);  // 26 bytes: three whole entries
    // With the file gone, the second request can only be answered from the name remembered
    // earlier.
    std::remove("other.pal");
    EXPECT_EQ(mpHolder->AddDictionary(std::string("other.pal")), uwOther);
    EXPECT_EQ(mpHolder->AddDictionary(std::string("missing.pal")), kNoDictionary);
}

TEST_F(FrameBank, CheckFileValidityComparesTheStamp)
{
    WriteBank();
    ASSERT_TRUE(OpenBank(16, false));
    // The bank's own stamp and the next number: one step of difference is enough to refuse a file.
    const uint32_t stamps[] = {305419896u, 305419897u};
    for (uint32_t ulStamp : stamps)
    {
        std::string bytes(reinterpret_cast<const char*>(&ulStamp), 4);
        tw_test::WriteFile("s.qds", bytes);
        KWFile file;
        ASSERT_EQ(file.Open("s.qds", KWFile::kModeRead), 0);
        EXPECT_EQ(mpHolder->CheckFileValidity(file), ulStamp == 305419896u);
    }
    // Two bytes cannot hold a four-byte stamp, so the file is refused and not compared with half a
    // value.
    tw_test::WriteFile("short.qds", "ab");
    KWFile file;
    ASSERT_EQ(file.Open("short.qds", KWFile::kModeRead), 0);
    EXPECT_FALSE(mpHolder->CheckFileValidity(file));
}

TEST_F(FrameBank, DumpOfTheFirstDictionary)
{
    // 17 entries: lines start at colours 0 and 16, sixteen values each.
    std::string strPalette = "[";
    for (int i = 0; i < 68; ++i)
        strPalette += std::to_string(i + 0x100) + (i < 67 ? "," : "]");
    WriteBank(std::string(R"({"stamp": 1, "palettes": [)") + strPalette + R"(], "frames": []})");
    ASSERT_TRUE(OpenBank(16, false));
    mpHolder->DumpOneDictionary();
    std::string expected = "Default dictionary\n";
    // The two lines show the values 0100 to 010f and 0110 to 011f, 32 of the 68 in the palette.
    for (int start : {0, 16})
    {
        for (int i = start; i < start + 16; ++i)
        {
            char sz[8];
            std::snprintf(sz, sizeof(sz), "%04x ", i + 0x100);
            expected += sz;
        }
        expected += "\n";
    }
    EXPECT_EQ(tw_test::ReadFile("dump.txt"), expected);
}

TEST_F(FrameBank, BadIndexAndFrameRecordsAreRefused)
{
    // A record whose data runs past the bank is reported and left empty.
    WriteBank(R"({"stamp": 1, "palettes": [], "frames": [
        {"w": 1, "h": 1, "palette": 65535, "lines": [[0, 0, [5]]]},
        {"w": 1, "h": 1, "palette": 65535, "lines": [[0, 0, [5]]], "size": 4000},
        {"w": 1, "h": 1, "palette": 65535, "lines": [[0, 0, [5]]], "offset": 4000000000}]})");
    // One bad record does not fail the whole bank: opening succeeds, the record is reported and
    // frame 0 stays usable.
    ASSERT_TRUE(OpenBank(16, false));
    EXPECT_NE(mstrErr.find("Frame 1 lies outside the sprite bank"), std::string::npos) << mstrErr;
    EXPECT_NE(mstrErr.find("Frame 2 lies outside the sprite bank"), std::string::npos);
    EXPECT_EQ(mpHolder->GetPackedData(1), nullptr);
    EXPECT_EQ(mpHolder->GetSpriteWidth(1), 0u);
    EXPECT_NE(mpHolder->GetPackedData(0), nullptr);
    // An index cut short answers false with a report.
    const std::string strIndex = tw_test::ReadFile("Data/Vintrane.dic");
    // The whole index is read once before the loop, so each cut starts from the full text: twice
    // near its beginning and once just a byte short.
    for (size_t cut : {size_t(3), size_t(8), strIndex.size() - 1})
    {
        tw_test::WriteFile("Data/Vintrane.dic", strIndex.substr(0, cut));
        // OpenBank makes a new holder and captures its messages anew, so each report belongs to
        // its own cut.
        EXPECT_FALSE(OpenBank(16, false)) << cut;
        EXPECT_NE(mstrErr.find("The sprite index file is cut short"), std::string::npos);
    }
}

TEST_F(FrameBank, MalformedFrameDataIsRefusedOnPageIn)
{
    struct Row
    {
        const char* pszFrame;
    };
    const Row rows[] = {
        {R"({"w": 2, "h": 1, "palette": 65535, "raw": [0, 2, 1, 2, 3]})"},      // last past the width
        {R"({"w": 4, "h": 1, "palette": 65535, "raw": [3, 1, 1, 2, 3]})"},      // first after last
        {R"({"w": 4, "h": 2, "palette": 65535, "raw": [0, 3, 1, 2, 3, 4]})"},   // second line missing
        {R"({"w": 4, "h": 1, "palette": 65535, "raw": [0, 3, 1]})"},            // run cut short
        {R"({"w": 4, "h": 1, "palette": 65535, "raw": [2, 65535]})"},           // empty line with a margin
        {R"({"w": 8, "h": 1, "palette": 0, "indexes": [0]})"},                  // too few indexes
    };
    // All banks are written by one run of the script, each into a numbered folder. The loop leaves
    // a comma at the end, which the closing bracket replaces.
    std::string strSpecs = "[";
    for (const Row& row : rows)
        strSpecs += std::string(R"({"stamp": 1, "palettes": [[1, 2, 3, 4]], "frames": [)") + row.pszFrame + "]},";
    strSpecs.back() = ']';
    ASSERT_TRUE(sprite_test::FixtureJson("bank", "banks", strSpecs));
    for (size_t i = 0; i < std::size(rows); ++i)
    {
        ASSERT_EQ(::chdir(("banks/" + std::to_string(i)).c_str()), 0);
        // Opening checks just where the data lies; its content is examined when the frame is first
        // drawn, so a malformed frame still opens.
        ASSERT_TRUE(OpenBank(16, false));
        // The folder is left before drawing, which works because the bank was opened while inside
        // it.
        ASSERT_EQ(::chdir("../.."), 0);
        Buffer buffer(16, 4, 32, 16, 0x07C0);
        const std::vector<uint16_t> before = buffer.mvectorWords;
        ::testing::internal::CaptureStderr();
        mpHolder->UnCompressFrame(buffer.mViewport, 0, 0.5f, kNoDictionary);
        const std::string strErr = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(strErr.find("Frame 0 of the sprite bank is malformed"), std::string::npos) << rows[i].pszFrame;
        // A refused frame must not be drawn in part: the check comes before the first pixel is
        // written.
        EXPECT_EQ(buffer.mvectorWords, before) << rows[i].pszFrame;
        EXPECT_EQ(mpHolder->GetPackedData(0), nullptr);
    }
    // An index beyond the palette asked for, and a frame larger than its surface.
    WriteBank(R"({"stamp": 1, "palettes": [[1, 2, 3, 4], [1, 2, 3, 4, 5, 6, 7, 8]], "frames": [
        {"w": 4, "h": 1, "palette": 1, "indexes": [1]}]})");
    ASSERT_TRUE(OpenBank(16, false));
    // The frame is 4 wide and this surface 2, so it is refused whole and not clipped.
    Buffer small(2, 1, 4, 16, 0x07C0);
    Buffer wide(8, 1, 16, 16, 0x07C0);
    const std::vector<uint16_t> before = wide.mvectorWords;
    ::testing::internal::CaptureStderr();
    mpHolder->UnCompressFrame(small.mViewport, 0, 0.5f, kNoDictionary);
    // Index 1 needs two entries, and palette 0 has one. The frame's own palette has two.
    mpHolder->UnCompressFrame(wide.mViewport, 0, 0.5f, 0);
    mpHolder->UnCompressFrame(wide.mViewport, 7, 0.5f, kNoDictionary);
    const std::string strErr = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(strErr.find("does not fit its surface"), std::string::npos);
    EXPECT_NE(strErr.find("Palette 0 cannot draw"), std::string::npos);
    EXPECT_NE(strErr.find("frame 7 is not in the sprite bank"), std::string::npos);
    EXPECT_EQ(wide.mvectorWords, before);
    // The same frame draws properly with its own palette, so the refusals above have not spoilt
    // it. Index 1 skips four colours and starts at the fifth, which is 5.
    mpHolder->UnCompressFrame(wide.mViewport, 0, 0.5f, kNoDictionary);
    EXPECT_EQ(wide.At(0, 0), 5u);
}

TEST_F(FrameBank, DirectFramesIgnoreACallersPalette)
{
    WriteBank();
    ASSERT_TRUE(OpenBank(16));
    // Both buffers start with the same pattern, so pixels that the frame leaves alone compare
    // equal as well.
    Buffer a(3, 2, 6, 16, 0x07C0), b(3, 2, 6, 16, 0x07C0);
    mpHolder->UnCompressFrame(a.mViewport, 0, 0.5f, kNoDictionary);
    mpHolder->UnCompressFrame(b.mViewport, 0, 0.5f, 1);
    EXPECT_EQ(a.mvectorWords, b.mvectorWords);
    EXPECT_EQ(a.At(1, 0), 11u);
}

TEST_F(FrameBank, IntoTheShadowLeavesPalettedFramesAlone)
{
    WriteBank();
    ASSERT_TRUE(OpenBank(16));
    Buffer buffer(4, 1, 8, 16, 0x07C0);
    const std::vector<uint16_t> before = buffer.mvectorWords;
    // Frame 1 uses a palette, and drawing into the shadow has an effect on direct frames only.
    mpHolder->UnCompressFrameIntoTheShadow(buffer.mViewport, 1, 0x1111, 0.5f, kNoDictionary);
    EXPECT_EQ(buffer.mvectorWords, before);
}

using FrameBankDeathTest = FrameBank;

TEST_F(FrameBankDeathTest, MissingBankOrIndexIsFatal)
{
    RZFrameHolder holder;
    // EXPECT_EXIT runs its statement in a child process, so the holder here stays unused and can
    // serve for the second case. The bank is looked for before the index: with neither present,
    // the bank is what gets reported.
    EXPECT_EXIT(holder.InitializeSpriteBank(), ::testing::ExitedWithCode(255), "No Sprite Bank Found !!");
    WriteBank();
    std::remove("Data/Vintrane.dic");
    EXPECT_EXIT(holder.InitializeSpriteBank(), ::testing::ExitedWithCode(255), "Unable to open the sprite index file");
}

TEST_F(FrameBank, EmptyBankIsReadFromTheFile)
{
    WriteBank(R"({"stamp": 1, "palettes": [], "frames": [{"w": 1, "h": 1, "palette": 65535, "lines": [[0, 0, [5]]]}]})");
    // An empty file cannot be mapped. The holder then reads from the file and opening still
    // succeeds, but the bank has no bytes to give to frame 0.
    tw_test::WriteFile("Data/Vintrane.bks", "");
    ASSERT_TRUE(OpenBank(16, false));
    EXPECT_TRUE(mpHolder->IsReadFromFile());
    EXPECT_NE(mstrErr.find("Unable to perform create file mapping"), std::string::npos);
    EXPECT_EQ(mpHolder->GetPackedData(0), nullptr);
}

// ---- Frames cut from interface pictures ----

namespace
{
// Fails the surface of every picture but the first, to reach the fatal report.
class FailingResources : public KWResourceManager
{
public:
    // Promises two pictures, so that the holder goes on to ask for a surface.
    int32_t GetNumberOfPictureOfCollection(int32_t) override { return 2; }
    bool GetSurfaceForResource(int32_t, uint32_t, uint32_t& ulSurface) override
    {
        ulSurface = 0;
        return false;
    }
};
}  // namespace

class RowsFromResources : public FrameBank
{
protected:
    void SetUp() override
    {
        FrameBank::SetUp();
        WriteBank();
        // Opened with the law applied, so the holder has its shadow colour before pictures are
        // packed.
        ASSERT_TRUE(OpenBank(16));
        mpResources = std::make_unique<KWResourceManager>();
        // Collection 6: a 3 x 2 picture with one shadow pixel and a key
        // column, and a picture of one colour.
        tw_test::WriteFile("r.json", R"({"records": [{"type": "PICC", "id": 6, "pictures": [
            [3, 2, [1984, 31, 1984, 1984, 4660, 1984]], [2, 2, 9]]}]})");
        ASSERT_EQ(tw_test::RunPython("import runpy,sys\nsys.argv=[sys.argv[0]]+sys.argv[1:]\n"
                                     "runpy.run_path('" + std::string(tw_test::SupportDir()) +
                                         "/sres_writer.py', run_name='__main__')\n",
                                     {"r.res", "r.json"}),
                  0);
        ::testing::internal::CaptureStderr();
        const bool bAttached = mpResources->AttachResourceFile("r.res");
        ::testing::internal::GetCapturedStderr();
        ASSERT_TRUE(bAttached);
    }
    void TearDown() override
    {
        // The resources go while the draw manager still exists; the base releases that afterwards.
        mpResources.reset();
        FrameBank::TearDown();
    }
    std::unique_ptr<KWResourceManager> mpResources;
};

TEST_F(RowsFromResources, PicturesBecomeUnpageableFramesOnce)
{
    uint32_t ulCount = 0;
    KWArray<KWGeoVector2D> offsets;
    const uint32_t ulFirst = mpHolder->AddRowFromResource(mpResources.get(), 6, ulCount, offsets);
    // The bank has frames 0 to 5, so the new row starts at 6.
    EXPECT_EQ(ulFirst, 6u);
    EXPECT_EQ(ulCount, 2u);
    ASSERT_EQ(offsets.Size(), 2);
    // The outer columns of the first picture hold nothing but the key colour 1984 and are cut off.
    // That leaves a frame 1 wide, and the offset 1 tells where it sat. The second picture has no
    // key pixels and keeps its offset of 0.
    EXPECT_EQ(offsets.Get(0).x, 1.0f);
    EXPECT_EQ(offsets.Get(0).y, 0.0f);
    EXPECT_EQ(offsets.Get(1).x, 0.0f);
    const RZpackedSprite* pFrame = mpHolder->GetFrame(6);
    EXPECT_FALSE(pFrame->mbPageable);
    EXPECT_EQ(pFrame->muwDictionary, kNoDictionary);
    EXPECT_EQ(pFrame->muwWidth, 1u);
    EXPECT_EQ(pFrame->muwHeight, 2u);
    // The shadow pixel is re-keyed once, at packing.
    const uint16_t* puw = pFrame->mpuwData;
    // Each of the two lines is 0, 0 and one pixel, so the pixels are words 2 and 5. The marker 31
    // has become the shadow colour; 4660 is unchanged.
    EXPECT_EQ(puw[2], sprite_test::kShadow16);
    EXPECT_EQ(puw[5], 4660u);
    Buffer buffer(1, 2, 2, 16, 0x07C0);
    mpHolder->UnCompressFrame(buffer.mViewport, 6, 0.5f, kNoDictionary);
    EXPECT_EQ(buffer.At(0, 0), sprite_test::kShadow16);
    EXPECT_EQ(buffer.At(0, 1), 4660u);

    KWArray<KWGeoVector2D> again;
    // An old entry that the call has to throw away: two offsets come back, not three.
    again.InsertLast(KWGeoVector2D(9.0f, 9.0f));
    EXPECT_EQ(mpHolder->AddRowFromResource(mpResources.get(), 6, ulCount, again), ulFirst);
    // Six from the bank and two from the first call; the repeated request added none.
    EXPECT_EQ(mpHolder->GetNumberOfFrames(), 8u);
    ASSERT_EQ(again.Size(), 2);
    EXPECT_EQ(again.Get(0).x, 1.0f);
    // Dropping and a new mission keep frames made at run time.
    mpHolder->DropPagedFrame(6);
    mpHolder->GoToNewMission();
    // Frames made at run time have no copy in the bank to load again, so their data must stay at
    // the same address.
    EXPECT_EQ(mpHolder->GetFrame(6)->mpuwData, puw);
}

using RowsFromResourcesDeathTest = RowsFromResources;

TEST_F(RowsFromResourcesDeathTest, AMissingSurfaceIsFatal)
{
    FailingResources failing;
    uint32_t ulCount = 0;
    KWArray<KWGeoVector2D> offsets;
    // Runs in a child process, so the exit does not end the test program. A picture without a
    // surface stops the game with a report and does not leave a gap in the row.
    EXPECT_EXIT(mpHolder->AddRowFromResource(&failing, 6, ulCount, offsets), ::testing::ExitedWithCode(255),
                "Unable to retrieve surface from resource");
}
