/*
 * Compares the sprite decoders and the packer with known pixels. For generated banks, ReadCases
 * turns a binary file of expected buffers into DecodeCase records, and the bank tests send them
 * through mpHolder and compare the whole output buffer. The direct tests run the Asm functions and
 * format conversions on data written out by hand, and the packer tests go the other way, from a
 * surface to packed words. A hand-made line is first column, last column and the pixels between,
 * or 0xFFFF twice when empty.
 */
#include "SpriteTestSupport.h"

#include "KWFile.h"

#include <cstdio>

using sprite_test::BankTest;
using sprite_test::Buffer;

namespace
{
// One record of the case file. ulPitch counts bytes, so a tight 16-bit line is 2 * uwWidth.
// uwColor matters to entry 1 and uwFill to entry 4; fLight is not passed to entries 1 and 2.
// vectorExpected covers the whole buffer, padding words included, because it is compared with all
// of mvectorWords.
struct DecodeCase
{
    uint32_t ulFrame = 0;
    uint8_t ubEntry = 0;
    uint8_t ubDepth = 16;
    uint16_t uwWidth = 0, uwHeight = 0;
    uint32_t ulPitch = 0;
    float fLight = 0.0f;
    uint16_t uwColor = 0, uwFill = 0, uwKey = 0, uwDictionary = 0;
    std::vector<uint16_t> vectorExpected;
};

// Reads the next value in host byte order and moves pos past it. memcpy is needed because fields
// can be unaligned: the first record's ulPitch starts at byte 14, which is no multiple of 4.
template <typename T>
T Take(const std::string& s, size_t& pos)
{
    T value;
    std::memcpy(&value, s.data() + pos, sizeof(T));
    pos += sizeof(T);
    return value;
}

std::vector<DecodeCase> ReadCases(const std::string& strPath)
{
    const std::string s = tw_test::ReadFile(strPath);
    std::vector<DecodeCase> cases;
    // A file without a full count gives no cases, and the check for more than 300 cases then fails
    // instead of the test passing with nothing compared.
    if (s.size() < 4)
        return cases;
    size_t pos = 0;
    const uint32_t ulCount = Take<uint32_t>(s, pos);
    for (uint32_t i = 0; i < ulCount; ++i)
    {
        // The order and widths of these reads are the file format: 30 bytes of fields, then
        // ulWords 16-bit words.
        DecodeCase c;
        c.ulFrame = Take<uint32_t>(s, pos);
        c.ubEntry = Take<uint8_t>(s, pos);
        c.ubDepth = Take<uint8_t>(s, pos);
        c.uwWidth = Take<uint16_t>(s, pos);
        c.uwHeight = Take<uint16_t>(s, pos);
        c.ulPitch = Take<uint32_t>(s, pos);
        c.fLight = Take<float>(s, pos);
        c.uwColor = Take<uint16_t>(s, pos);
        c.uwFill = Take<uint16_t>(s, pos);
        c.uwKey = Take<uint16_t>(s, pos);
        c.uwDictionary = Take<uint16_t>(s, pos);
        const uint32_t ulWords = Take<uint32_t>(s, pos);
        c.vectorExpected.resize(ulWords);
        std::memcpy(c.vectorExpected.data(), s.data() + pos, ulWords * 2u);
        pos += ulWords * 2u;
        cases.push_back(std::move(c));
    }
    return cases;
}

const char* EntryName(uint8_t ub)
{
    static const char* const names[] = {"plain", "coloured", "red", "wipe shadow", "into the shadow"};
    return ub < 5 ? names[ub] : "?";
}
}  // namespace

// Every entry point against the reference decoder, on both screen depths,
// with exact, padded and odd pitches, odd widths and the palette of another
// dictionary; each buffer starts with a pattern so stray writes show.
class DecoderReference : public BankTest, public ::testing::WithParamInterface<int16_t>
{
};

TEST_P(DecoderReference, EveryFrameAndTreatmentMatchesThePythonDecoder)
{
    const int16_t swDepth = GetParam();
    OpenDraw(swDepth);
    const uint16_t uwShadow = swDepth == 15 ? sprite_test::kShadow15 : sprite_test::kShadow16;
    for (int seed : {swDepth == 16 ? 7 : 8})
    {
        ASSERT_TRUE(sprite_test::Fixture({"random", ".", std::to_string(seed)}));
        char szShadow[16];
        std::snprintf(szShadow, sizeof(szShadow), "0x%04x", uwShadow);
        ASSERT_TRUE(sprite_test::Fixture({"expect", ".", std::to_string(swDepth), szShadow, "cases.bin"}));
        ASSERT_TRUE(OpenBank(swDepth)) << mstrErr;
        const std::vector<DecodeCase> cases = ReadCases("cases.bin");
        ASSERT_GT(cases.size(), 300u);
        size_t failures = 0;
        for (const DecodeCase& c : cases)
        {
            Buffer buffer(c.uwWidth, c.uwHeight, c.ulPitch, c.ubDepth, c.uwKey);
            KWDrawViewport& v = buffer.mViewport;
            switch (c.ubEntry)
            {
            case 0: mpHolder->UnCompressFrame(v, c.ulFrame, c.fLight, c.uwDictionary); break;
            case 1: mpHolder->UnCompressFrameColored(UM_COLORED, v, c.ulFrame, c.uwDictionary, c.uwColor); break;
            case 2: mpHolder->UnCompressFrameColored(UM_RED, v, c.ulFrame, c.uwDictionary, 0); break;
            case 3: mpHolder->UnCompressFrameWipeShadow(v, c.ulFrame, c.fLight, c.uwDictionary); break;
            default: mpHolder->UnCompressFrameIntoTheShadow(v, c.ulFrame, c.uwFill, c.fLight, c.uwDictionary); break;
            }
            // The increment runs only on a mismatch, because && stops early. Mismatches past the
            // fifth are still counted but no longer described.
            if (buffer.mvectorWords != c.vectorExpected && ++failures <= 5)
            {
                size_t i = 0;
                while (buffer.mvectorWords[i] == c.vectorExpected[i])
                    ++i;
                ADD_FAILURE() << "seed " << seed << " frame " << c.ulFrame << " " << EntryName(c.ubEntry)
                              << " light " << c.fLight << " dictionary " << c.uwDictionary << " pitch " << c.ulPitch
                              << ": word " << i << " is " << std::hex << buffer.mvectorWords[i] << ", expected "
                              << c.vectorExpected[i];
            }
        }
        EXPECT_EQ(failures, 0u);
        mpHolder.reset();
    }
}

// Parameterized tests run only when instantiated; this gives one run for each screen depth, with
// seed 7 for 16 and seed 8 for 15.
INSTANTIATE_TEST_SUITE_P(Depths, DecoderReference, ::testing::Values<int16_t>(16, 15));

// A bank that cannot be mapped is paged in by file reads: each frame is read
// at its offset (odd offsets included) when first decoded, once, and again
// after a new mission, with the same pixels as the reference decoder's.
TEST_F(BankTest, FileReadsPageTheFramesTheMappingWould)
{
    ASSERT_TRUE(sprite_test::Fixture({"random", ".", "9"}));
    ASSERT_TRUE(sprite_test::Fixture({"expect", ".", "16", "0x2965", "cases.bin"}));
    // mbMapBank is static and outlives the test. It is restored before bOpened is asserted,
    // because a failing ASSERT returns at once and would leave mapping off for later tests.
    RZFrameHolder::mbMapBank = false;
    const bool bOpened = OpenBank(16);
    RZFrameHolder::mbMapBank = true;
    ASSERT_TRUE(bOpened) << mstrErr;
    ASSERT_TRUE(mpHolder->IsReadFromFile());
    std::vector<DecodeCase> plain;
    for (DecodeCase& c : ReadCases("cases.bin"))
        if (c.ubEntry == 0 && c.fLight == 0.5f && c.uwDictionary == kNoDictionary &&
            c.ulPitch == 2u * c.uwWidth)
            plain.push_back(std::move(c));
    // The filter has to leave one case for each frame: a repeated frame would already be in memory
    // at the null check below, and the miss count would come out lower.
    ASSERT_EQ(plain.size(), mpHolder->GetNumberOfFrames());
    for (int iRound = 0; iRound < 2; ++iRound)
    {
        SCOPED_TRACE(iRound);
        const uint32_t ulMisses = mpHolder->GetCacheMisses();
        for (const DecodeCase& c : plain)
        {
            EXPECT_EQ(mpHolder->GetFrame(c.ulFrame)->mpuwData, nullptr) << c.ulFrame;
            Buffer buffer(c.uwWidth, c.uwHeight, c.ulPitch, 16, c.uwKey);
            mpHolder->UnCompressFrame(buffer.mViewport, c.ulFrame, 0.5f, kNoDictionary);
            EXPECT_EQ(buffer.mvectorWords, c.vectorExpected) << "frame " << c.ulFrame;
            const uint16_t* puwData = mpHolder->GetFrame(c.ulFrame)->mpuwData;
            ASSERT_NE(puwData, nullptr);
            EXPECT_EQ(mpHolder->GetPackedData(c.ulFrame), puwData);  // read once
        }
        EXPECT_EQ(mpHolder->GetCacheMisses() - ulMisses, plain.size());
        mpHolder->GoToNewMission();
    }
}

// ---- The low-level decoders on hand-made frames ----

TEST(DirectDecoders, TreatmentsOfStoredPixels)
{
    // One line: first 1, last 3 of width 5; pixels 31, S, 0x1234.
    const uint16_t uwS = 0x2965;
    const uint16_t frame[] = {1, 3, 31, uwS, 0x1234};
    struct Row
    {
        const char* pszName;
        std::vector<uint16_t> expected;
    };
    const uint16_t K = 0x07C0;
    // K fills the columns outside 1 to 3. The "tovel" decoder turns 31 into uwS and a stored uwS
    // into uwS + 1, so in its output uwS comes from 31 alone. The "wipe" decoder turns uwS into 0
    // and keeps 31. The "shadow" decoder writes 0x4444 over the stored pixels except uwS.
    const Row rows[] = {
        {"plain", {K, 31, uwS, 0x1234, K}},
        {"tovel", {K, uwS, static_cast<uint16_t>(uwS + 1), 0x1234, K}},
        {"wipe", {K, 31, 0, 0x1234, K}},
        {"shadow", {K, 0x4444, uwS, 0x4444, K}},
    };
    for (const Row& row : rows)
    {
        std::vector<uint16_t> out(5, 0xAAAA);
        const std::string name = row.pszName;
        if (name == "plain")
            AsmUncompressFrame(frame, out.data(), 0, 5, 1, K);
        else if (name == "tovel")
            AsmUncompressFrameTovelLaw(frame, out.data(), 0, 5, 1, K, uwS);
        else if (name == "wipe")
            AsmUncompressFrameWipeShadow(frame, out.data(), 0, 5, 1, K, uwS);
        else
            AsmUncompressFrameIntoTheShadow(frame, out.data(), 0, 5, 1, K, uwS, 0x4444);
        EXPECT_EQ(out, row.expected) << name;
    }
}

TEST(DirectDecoders, EmptyLinesFullLinesAndTheOddSkip)
{
    // Width 3, three lines: empty, full from 0, one pixel at the right edge;
    // a skip of 3 bytes is taken as 2 (one word).
    const uint16_t frame[] = {0xFFFF, 0xFFFF, 0, 2, 1, 2, 3, 2, 2, 9};
    // Three rows of 3 pixels plus 1 padding word make 12. Each fourth word has to keep 0xAAAA,
    // which shows that the skip is stepped over and not written.
    std::vector<uint16_t> out(12, 0xAAAA);
    AsmUncompressFrame(frame, out.data(), 3, 3, 3, 0x07C0);
    const std::vector<uint16_t> expected = {0x07C0, 0x07C0, 0x07C0, 0xAAAA, 1, 2, 3, 0xAAAA, 0x07C0, 0x07C0, 9, 0xAAAA};
    EXPECT_EQ(out, expected);
}

TEST(PixelFormats, ConversionsBothWaysAndTheSkipColour)
{
    // 5-6-5 to 5-5-5 drops the low green bit; 5-5-5 to 5-6-5 carries blue's
    // top bit into the new low green bit, as the formula gives.
    struct Row
    {
        void (*pConvert)(uint16_t*, uint16_t, uint16_t, uint32_t, uint16_t);
        std::vector<uint16_t> in, out;
    };
    // 31 is the skip colour passed in the call. It matters in the second row: by the rule that
    // takes 0x0010 to 0x0030, 31 would become 0x003F.
    const Row conversions[] = {
        {&RZFrameHolder::ConvertToFifteen, {0xFFFF, 0x07C0, 31, 0x0010}, {0x7FFF, 0x03E0, 31, 0x0010}},
        {&RZFrameHolder::ConvertToSixteen, {0x7FFF, 0x03E0, 31, 0x0010}, {0xFFFF, 0x07C0, 31, 0x0030}},
    };
    for (const Row& row : conversions)
    {
        std::vector<uint16_t> pixels = row.in;
        row.pConvert(pixels.data(), 4, 1, 8, 31);
        EXPECT_EQ(pixels, row.out);
    }
    // Only the rectangle: the second row's padding word stays.
    uint16_t rows[6] = {0xFFFF, 0xFFFF, 0xABCD, 0xFFFF, 0xFFFF, 0xABCD};
    RZFrameHolder::ConvertToFifteen(rows, 2, 2, 6, 31);
    EXPECT_EQ(rows[2], 0xABCD);
    EXPECT_EQ(rows[5], 0xABCD);
    EXPECT_EQ(rows[4], 0x7FFF);
}

// ---- The packer ----

class PackerTest : public BankTest, public ::testing::WithParamInterface<int16_t>
{
protected:
    // A surface of the picture (rows of pixels in the screen's format).
    uint32_t Surface(const std::vector<std::vector<uint16_t>>& rows)
    {
        const uint32_t ulID =
            mpDraw->CreateSurface(static_cast<uint16_t>(rows[0].size()), static_cast<uint16_t>(rows.size()), 0, false);
        KWDrawViewport v;
        EXPECT_TRUE(mpDraw->GetSurfaceViewport(ulID, v, 0));
        for (size_t y = 0; y < rows.size(); ++y)
            for (size_t x = 0; x < rows[y].size(); ++x)
                v.mpuwPixels[y * (v.mulPitch / 2) + x] = rows[y][x];
        mpDraw->ReleaseSurfaceViewport(v);
        return ulID;
    }
    // ulSize is in bytes, hence ulSize / 2 words. The array belongs to the caller and is released
    // with delete[] after copying. The check is an EXPECT because an ASSERT needs a function that
    // returns void.
    std::vector<uint16_t> Pack(uint32_t ulID, uint16_t& uwWidth, uint16_t& uwHeight, int32_t& slLeft, int32_t& slTop)
    {
        uint32_t ulSize = 0;
        uint16_t* puw = mpHolder->CreatePackedSpriteFromSurface(ulID, ulSize, uwWidth, uwHeight, slLeft, slTop);
        EXPECT_NE(puw, nullptr);
        std::vector<uint16_t> words(puw, puw + ulSize / 2);
        delete[] puw;
        return words;
    }
};

TEST_P(PackerTest, TrimsToTheKeyAndWritesOneRecordPerLine)
{
    const int16_t swDepth = GetParam();
    OpenDraw(swDepth);
    mpHolder = std::make_unique<RZFrameHolder>();
    const uint16_t K = swDepth == 15 ? 0x03E0 : 0x07C0;
    // A 5-5-5 picture comes out as 5-6-5 data; 31 (shadow) is left alone.
    const uint16_t A = swDepth == 15 ? 0x7FFF : 0xFFFF;
    const uint16_t A16 = 0xFFFF;
    // The pixels other than K lie in columns 1 to 4 and rows 1 to 3, which gives left 1, top 1 and
    // a size of 4 x 3.
    const uint32_t ulID = Surface({
        {K, K, K, K, K, K},
        {K, K, A, K, 31, K},
        {K, K, K, K, K, K},
        {K, A, K, K, K, K},
    });
    uint16_t uwWidth = 0, uwHeight = 0;
    int32_t slLeft = -1, slTop = -1;
    const std::vector<uint16_t> words = Pack(ulID, uwWidth, uwHeight, slLeft, slTop);
    EXPECT_EQ(slLeft, 1);
    EXPECT_EQ(slTop, 1);
    EXPECT_EQ(uwWidth, 4);
    EXPECT_EQ(uwHeight, 3);
    // Columns count from the trimmed left edge: source columns 2 to 4 become 1 to 3. The key
    // between two pixels is stored as 0x07C0 at both depths, the empty line as two 0xFFFF, and the
    // lone pixel as 0, 0, A16.
    const std::vector<uint16_t> expected = {1, 3, A16, 0x07C0, 31, 0xFFFF, 0xFFFF, 0, 0, A16};
    EXPECT_EQ(words, expected);
    // The picture is left in the screen's format.
    KWDrawViewport v;
    ASSERT_TRUE(mpDraw->GetSurfaceViewport(ulID, v, 0));
    EXPECT_EQ(v.mpuwPixels[v.mulPitch / 2 + 2], A);
    EXPECT_EQ(v.mpuwPixels[0], K);
    mpDraw->ReleaseSurfaceViewport(v);
}

INSTANTIATE_TEST_SUITE_P(Depths, PackerTest, ::testing::Values<int16_t>(16, 15));

TEST_F(PackerTest, FullPictureAndAllKeyPicture)
{
    mpHolder = std::make_unique<RZFrameHolder>();
    uint16_t uwWidth = 0, uwHeight = 0;
    int32_t slLeft = -1, slTop = -1;
    // With no key pixels nothing is trimmed: each line is 0, 1 and its two pixels. The -1 start
    // values show that the zero offsets are really written.
    EXPECT_EQ(Pack(Surface({{1, 2}, {3, 4}}), uwWidth, uwHeight, slLeft, slTop),
              (std::vector<uint16_t>{0, 1, 1, 2, 0, 1, 3, 4}));
    EXPECT_EQ(slLeft, 0);
    EXPECT_EQ(slTop, 0);
    // Nothing but key: one empty frame of 1 x 1.
    EXPECT_EQ(Pack(Surface({{0x07C0, 0x07C0}, {0x07C0, 0x07C0}}), uwWidth, uwHeight, slLeft, slTop),
              (std::vector<uint16_t>{0xFFFF, 0xFFFF}));
    EXPECT_EQ(uwWidth, 1);
    EXPECT_EQ(uwHeight, 1);
    EXPECT_EQ(slLeft, 0);
    EXPECT_EQ(slTop, 0);
    uint32_t ulSize = 0;
    ::testing::internal::CaptureStderr();
    // An unknown surface id gives null. Standard error is captured so that output of the call
    // stays out of the test log; the capture has to be ended afterwards.
    EXPECT_EQ(mpHolder->CreatePackedSpriteFromSurface(999, ulSize, uwWidth, uwHeight, slLeft, slTop), nullptr);
    ::testing::internal::GetCapturedStderr();
}
