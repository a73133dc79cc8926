// The 16-bit picture stream and Targa files: fixtures from an independent
// writer (Python's struct, zlib and bz2), round trips through our writer,
// ImageMagick reading our Targa output, and damaged input.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include "GraphicsTestSupport.h"
#include "KWFile.h"
#include "KWPictureSixteen.h"
#include "KWPictureTarga.h"

#include "AllocationWatch.h"

namespace
{

// A file that cannot be opened gives an empty vector, not an error, so callers compare the size or
// the content. The stream buffer iterators also keep whitespace bytes, which formatted reading
// would skip.
std::vector<uint8_t> ReadAll(const std::string& strName)
{
    std::ifstream in(strName, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Replaces whatever the file held. The stream is closed on return, so the bytes are on hand when a
// loader opens the file next.
void WriteAll(const std::string& strName, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(strName, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<uint16_t> WordsOf(const KWPicture& picture)
{
    std::vector<uint16_t> words(picture.GetSize() / 2);
    std::memcpy(words.data(), picture.GetDataPointer(), words.size() * 2);
    return words;
}

// Rows run from the top with x changing fastest, the order in which a loaded 16-bit picture is
// expected to hold them.
std::vector<uint16_t> PatternWords(uint32_t w, uint32_t h)
{
    std::vector<uint16_t> words;
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x)
            words.push_back(FixturePattern(x, y));
    return words;
}

// A 5-6-5 picture with the fixture pattern, built through the public operations.
KWPictureSixteen PatternPicture(uint16_t w, uint16_t h)
{
    // The pixels are filled in a plain picture and then cloned. The copy of w * h * 2 bytes relies
    // on rows without padding.
    KWPicture source(w, h, KWPP_RGB565);
    const std::vector<uint16_t> words = PatternWords(w, h);
    std::memcpy(source.GetDataPointer(), words.data(), words.size() * 2);
    KWPictureSixteen picture;
    picture.Clone(source);
    return picture;
}

}  // namespace

TEST(PictureSixteen, FixturesOfEveryCompressionDecodeToTheSamePixels)
{
    // The code is the third header field: 0 stores the pixels raw, 1 uses zlib and 2 uses bzip2.
    for (int compression : {0, 1, 2})
    {
        const std::string strName = "fixture" + std::to_string(compression) + ".pic";
        ASSERT_TRUE(WriteFixture("sixteen " + strName + " 7 5 " + std::to_string(compression)));
        KWPictureSixteen picture(strName);
        ASSERT_TRUE(picture.IsValid()) << compression;
        EXPECT_EQ(picture.GetWidth(), 7);
        EXPECT_EQ(picture.GetHeight(), 5);
        EXPECT_EQ(picture.GetPitch(), 14);
        EXPECT_EQ(picture.GetPixelFormat(), KWPP_RGB565);
        EXPECT_EQ(WordsOf(picture), PatternWords(7, 5)) << compression;
        // The 12 bytes are the header: width and height in two bytes each, then compression and
        // data size in four each. The stored size counts the bytes in the file, so it differs from
        // the pixel size when they are compressed.
        EXPECT_EQ(picture.GetStoredDataSize(), ReadAll(strName).size() - 12);
    }
}

TEST(PictureSixteen, RoundTripsInEveryCompression)
{
    // The widths give pictures of 1x1, 3x5 and 33x5. The smallest has just 2 bytes of pixels,
    // where compressed data can be longer than its input.
    for (uint32_t compression : {0u, 1u, 2u})
        for (uint16_t w : {1, 3, 33})
        {
            KWPictureSixteen picture = PatternPicture(w, w == 1 ? 1 : 5);
            picture.SetCompression(compression);
            ASSERT_TRUE(picture.SaveToFile("round.pic")) << compression << " " << w;
            KWPictureSixteen loaded;
            ASSERT_TRUE(loaded.LoadFromFile("round.pic")) << compression << " " << w;
            EXPECT_EQ(loaded.GetWidth(), picture.GetWidth());
            EXPECT_EQ(loaded.GetHeight(), picture.GetHeight());
            EXPECT_EQ(WordsOf(loaded), WordsOf(picture)) << compression << " " << w;
            KWPictureFileInfo* pInfo = loaded.GetInfoFromFile("round.pic");
            EXPECT_EQ(pInfo->muwBitsPerPixel, 16);
            // The file info reports the size of the decoded pixels, not of the stored data: 33 x 5
            // x 2 = 330 bytes under each compression.
            EXPECT_EQ(pInfo->mulDataSize, uint32_t(picture.GetWidth()) * picture.GetHeight() * 2u);
        }
    KWPictureSixteen missing;
    // A missing file still yields a usable pointer, with its fields at zero, so callers detect the
    // failure by the width or the size.
    const KWPictureFileInfo* pMissing = missing.GetInfoFromFile("missing.pic");
    EXPECT_EQ(pMissing->muwWidth, 0);
    EXPECT_EQ(pMissing->mulDataSize, 0u);
}

TEST(PictureSixteen, RawStreamLayoutAndFiveFiveFivePictures)
{
    KWPicture red(2, 1, KWPP_RGB565);
    const uint16_t kPixels[] = {0xF800, 0x001F};
    std::memcpy(red.GetDataPointer(), kPixels, 4);
    KWPictureSixteen picture;
    picture.Clone(red);
    picture.SetCompression(0);
    ASSERT_TRUE(picture.SaveToFile("raw.pic"));
    // The fields are little-endian: width 2, height 1, compression 0, data size 4. The pixels
    // follow low byte first, so 0xF800 is written as 00 F8.
    EXPECT_EQ(ReadAll("raw.pic"), (std::vector<uint8_t>{2, 0, 1, 0, 0, 0, 0, 0, 4, 0, 0, 0, 0x00, 0xF8, 0x1F, 0x00}));

    // A 5-5-5 picture is widened before it is written: its green is the key.
    KWPicture green(1, 1, KWPP_RGB565);
    const uint16_t uwGreen = 0x03E0;
    std::memcpy(green.GetDataPointer(), &uwGreen, 2);
    KWPictureSixteen narrow;
    narrow.Clone(green);
    ASSERT_TRUE(narrow.SetPixelFormat(KWPP_RGB555, KWPCH_PLAIN));
    // The word is set again after the format change because the conversion had turned 0x03E0 into
    // 0x01E0. The picture now holds full 5-5-5 green.
    std::memcpy(narrow.GetDataPointer(), &uwGreen, 2);
    narrow.SetCompression(0);
    ASSERT_TRUE(narrow.SaveToFile("green.pic"));
    const std::vector<uint8_t> bytes = ReadAll("green.pic");
    ASSERT_EQ(bytes.size(), 14u);
    EXPECT_EQ(bytes[12] | (bytes[13] << 8), 0x07C0);
}

TEST(PictureSixteen, PicturesReadInsideALargerStream)
{
    KWPictureSixteen first = PatternPicture(3, 2);
    KWPictureSixteen second = PatternPicture(4, 1);
    second.SetCompression(1);
    {
        // The inner scope closes the file before it is opened again for reading.
        KWFile file;
        ASSERT_EQ(file.Open("pair.pak", KWFile::kModeWrite), 0);
        ASSERT_TRUE(first.SaveToStream(file));
        ASSERT_TRUE(second.SaveToStream(file));
    }
    KWFile file;
    ASSERT_EQ(file.Open("pair.pak", KWFile::kModeRead), 0);
    // The declarators are initialised from left to right, so a takes the first picture and b the
    // second. Each load must stop exactly at the end of its own data, or b would start in the
    // wrong place.
    KWPictureSixteen a(file), b(file);
    EXPECT_EQ(WordsOf(a), PatternWords(3, 2));
    EXPECT_EQ(WordsOf(b), PatternWords(4, 1));
    EXPECT_FALSE(KWPictureSixteen().LoadFromStream(file));  // nothing left
}

TEST(PictureSixteen, DamagedStreamsAnswerFalseWithoutOverflow)
{
    struct Case
    {
        const char* pszArguments;
    };
    // Each string goes to the fixture writer after the file name: width, height, compression, then
    // the kind of damage. The three compressions are all covered.
    const Case cases[] = {
        {"7 5 0 big"},      {"7 5 0 truncated"}, {"7 5 1 truncated"}, {"7 5 2 truncated"}, {"7 5 1 corrupt"},
        {"7 5 2 corrupt"},  {"7 5 1 overlong"},  {"7 5 2 overlong"},  {"7 5 1 short"},     {"7 5 2 short"},
        {"7 5 0 short"},
    };
    for (const Case& c : cases)
    {
        ASSERT_TRUE(WriteFixture(std::string("sixteen bad.pic ") + c.pszArguments));
        // Over a picture that held pixels: a refused one is left empty, not
        // with the header's size.
        KWPictureSixteen picture = PatternPicture(3, 2);
        // The target starts as a valid 3x2 picture, so the checks below show that old pixels and
        // old sizes are dropped too.
        EXPECT_FALSE(picture.LoadFromFile("bad.pic")) << c.pszArguments;
        EXPECT_FALSE(picture.IsValid()) << c.pszArguments;
        EXPECT_EQ(picture.GetWidth(), 0) << c.pszArguments;
        EXPECT_EQ(picture.GetHeight(), 0) << c.pszArguments;
        EXPECT_EQ(picture.GetPitch(), 0) << c.pszArguments;
        EXPECT_EQ(picture.GetDataPointer(), nullptr) << c.pszArguments;
    }
    // An unknown compression, a header cut short, and a data size far beyond the file.
    WriteAll("bad.pic", {1, 0, 1, 0, 3, 0, 0, 0, 2, 0, 0, 0, 1, 2});
    // The header says 1x1 with 2 data bytes, which are present, so the compression code 3 is the
    // one thing left to refuse.
    EXPECT_FALSE(KWPictureSixteen().LoadFromFile("bad.pic"));
    // Six bytes end in the middle of the compression field, half way through the 12-byte header.
    WriteAll("bad.pic", {1, 0, 1, 0, 0, 0});
    EXPECT_FALSE(KWPictureSixteen().LoadFromFile("bad.pic"));
    // The header claims 65535 x 65535 and 0xFFFFFFF0 bytes of bzip2 data, with 3 bytes behind it.
    WriteAll("bad.pic", {0xFF, 0xFF, 0xFF, 0xFF, 2, 0, 0, 0, 0xF0, 0xFF, 0xFF, 0xFF, 1, 2, 3});
    EXPECT_FALSE(KWPictureSixteen().LoadFromFile("bad.pic"));
    EXPECT_FALSE(KWPictureSixteen().LoadFromFile("missing.pic"));

    KWPictureSixteen picture = PatternPicture(2, 2);
    // The setter reports nothing for an unknown code; the refusal comes when the picture is saved.
    picture.SetCompression(7);
    EXPECT_FALSE(picture.SaveToFile("never.pic"));
}

// A header may claim a picture of up to 32768 x 32768 and more: the memory a
// load takes follows what the data decode to, and only data that decode to
// exactly width x height pixels load.
TEST(PictureSixteen, MemoryFollowsTheDataNotTheHeader)
{
    struct Case
    {
        const char* pszName;
        std::vector<uint8_t> bytes;  // a header and no data, as found by fuzzing
        size_t ullLimit;
    };
    // The bytes 00 80 are 32768, so the first two headers claim 2^31 bytes of pixels. The limit of
    // 64 KiB fails any load that allocates by the header.
    const Case cases[] = {
        {"zlib, no data", {0x00, 0x80, 0x00, 0x80, 1, 0, 0, 0, 0, 0, 0, 0}, 64u << 10},
        {"bzip2, no data", {0x00, 0x80, 0x00, 0x80, 2, 0, 0, 0, 0, 0, 0, 0}, 64u << 10},
        {"zlib, largest", {0xFF, 0xFF, 0xFF, 0xFF, 1, 0, 0, 0, 0, 0, 0, 0}, 64u << 10},
    };
    for (const Case& c : cases)
    {
        WriteAll("claim.pic", c.bytes);
        size_t largest = 0;
        // Starts as true, so the check for false also proves that the load was run.
        bool bLoaded = true;
        // A false answer means the allocations could not be measured, and then the whole test is
        // skipped, the second loop included.
        if (!tw_test::LargestAllocation([&] { bLoaded = KWPictureSixteen().LoadFromFile("claim.pic"); }, largest))
            GTEST_SKIP() << "needs the sanitizer's allocation hooks";
        EXPECT_FALSE(bLoaded) << c.pszName;
        EXPECT_LT(largest, c.ullLimit) << c.pszName;
    }
    // Real streams of 16 pixels under a header of 32768 x 32768: refused,
    // with the buffer no larger than the 16 pixels asked for (bzip2's own
    // block tables aside).
    for (int compression : {1, 2})
    {
        ASSERT_TRUE(WriteFixture("sixteen tiny.pic 32768 32768 " + std::to_string(compression) + " tiny"));
        size_t largest = 0;
        bool bLoaded = true;
        ASSERT_TRUE(tw_test::LargestAllocation([&] { bLoaded = KWPictureSixteen().LoadFromFile("tiny.pic"); }, largest));
        EXPECT_FALSE(bLoaded) << compression;
        // bzip2 gets 8 MiB for its working tables and zlib 64 KiB. Both lie far below the 2 GiB
        // that the header claims.
        EXPECT_LT(largest, compression == 1 ? (64u << 10) : (8u << 20)) << compression;
        // The object loaded inside the lambda is gone, so a second load into a named one lets the
        // test look at the state after the refusal.
        KWPictureSixteen refused;
        EXPECT_FALSE(refused.LoadFromFile("tiny.pic"));
        EXPECT_EQ(refused.GetWidth(), 0) << compression;
        EXPECT_EQ(refused.GetHeight(), 0) << compression;
        // The same stream under its true size loads.
        ASSERT_TRUE(WriteFixture("sixteen tiny.pic 16 1 " + std::to_string(compression) + " tiny"));
        // 16 x 1 pixels make 32 bytes, exactly what the stream decodes to. This shows that the
        // refusal above came from the claimed size and not from the data.
        KWPictureSixteen picture;
        ASSERT_TRUE(picture.LoadFromFile("tiny.pic")) << compression;
        EXPECT_EQ(WordsOf(picture), PatternWords(16, 1)) << compression;
    }
}

// Width x height x 2 does not fit in 32 bits: 65281 x 32896 x 2 is 2^32 + 256,
// so 256 data bytes once passed for the whole picture and a pixel format
// change then ran 2^31 pixels past them.
TEST(PictureSixteen, SizesPastThirtyTwoBitsAreRefused)
{
    // In little-endian order 01 FF is 65281, 80 80 is 32896, and the last field is 256.
    std::vector<uint8_t> bytes = {0x01, 0xFF, 0x80, 0x80, 0, 0, 0, 0, 0x00, 0x01, 0, 0};
    // All 256 promised bytes are present, so the load cannot fail merely for a short file.
    bytes.resize(12 + 256, 0x55);
    WriteAll("wrap.pic", bytes);
    KWPictureSixteen picture;
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(picture.LoadFromFile("wrap.pic"));
    const std::string strErr = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(strErr.find("16-bit picture data of 256 bytes do not match a 65281x32896 picture"), std::string::npos)
        << strErr;
    // The refused picture is empty: a format change has no pixels to run over.
    EXPECT_EQ(picture.GetWidth(), 0);
    EXPECT_EQ(picture.GetHeight(), 0);
    // The answers of both calls are ignored on purpose: what counts is that they touch no pixels
    // and the size stays 0.
    picture.SetPixelFormat(KWPP_RGB555, KWPCH_PLAIN);
    picture.SetPixelFormat(KWPP_RGB24, KWPCH_PLAIN);
    EXPECT_EQ(picture.GetSize(), 0u);
    // A compressed picture of that size cannot be held at all.
    bytes[4] = 1;
    WriteAll("wrap.pic", bytes);
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(picture.LoadFromFile("wrap.pic"));
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("Unable to allocate a 65281x32896 picture"),
              std::string::npos);
}

TEST(PictureTarga, FixturesOfEveryDepthLoad)
{
    const uint32_t w = 5, h = 3;
    for (int bits : {8, 16, 24, 32})
    {
        const std::string strName = "fixture" + std::to_string(bits) + ".tga";
        ASSERT_TRUE(WriteFixture("targa " + strName + " " + std::to_string(bits) + " 5 3"));
        KWPictureTarga picture(strName);
        ASSERT_TRUE(picture.IsValid()) << bits;
        EXPECT_EQ(picture.GetWidth(), w);
        EXPECT_EQ(picture.GetHeight(), h);
        // The pitch is 5, 10, 15 or 20 bytes for the four depths, so rows are not padded to four
        // bytes.
        EXPECT_EQ(picture.GetPitch(), w * bits / 8);
        const uint8_t* p = picture.GetDataPointer();
        for (uint32_t r = 0; r < h; ++r)
            for (uint32_t x = 0; x < w; ++x)
            {
                const uint16_t v = FixturePattern(x, r);
                // 16 and 24 bits are stored bottom row first; 8 and 32 as they come.
                const uint32_t row = (bits == 16 || bits == 24) ? h - 1 - r : r;
                // The rows of a 16-bit or 24-bit file are turned over on loading: with three rows,
                // the first one in the file is looked up in row 2 of the picture.
                const uint8_t* q = p + row * picture.GetPitch() + x * (bits / 8);
                switch (bits)
                {
                case 8: EXPECT_EQ(q[0], v & 0xFF); break;
                case 16: EXPECT_EQ(q[0] | (q[1] << 8), v); break;
                case 24:
                    // The product v * 3 is expected first here but third in the 32-bit case,
                    // because 24-bit pixels have their outer bytes swapped on loading and 32-bit
                    // ones do not.
                    EXPECT_EQ(q[0], (v * 3) & 0xFF);
                    EXPECT_EQ(q[1], v >> 8);
                    EXPECT_EQ(q[2], v & 0xFF);
                    break;
                default: EXPECT_EQ(std::memcmp(q, std::vector<uint8_t>{uint8_t(v), uint8_t(v >> 8), uint8_t(v * 3), uint8_t(v * 5)}.data(), 4), 0);
                }
            }
        const KWPicturePixel formats[] = {KWPP_8BIT, KWPP_RGB555, KWPP_RGB24, KWPP_32BIT};
        // The depth in bytes, less one, picks the format: 16 bits give index 1. A 16-bit Targa
        // file thus loads as 5-5-5, never as 5-6-5.
        EXPECT_EQ(picture.GetPixelFormat(), formats[bits / 8 - 1]);
        KWPictureFileInfo* pInfo = picture.GetInfoFromFile(strName);
        EXPECT_EQ(pInfo->muwBitsPerPixel, bits);
        EXPECT_EQ(pInfo->mulDataSize, w * h * bits / 8);
    }
}

TEST(PictureTarga, SixteenBitOutputLayoutAndRoundTrip)
{
    // The top row is red and green, the bottom row blue and white, so a mistake in row order or in
    // column order changes the bytes.
    KWPicture source(2, 2, KWPP_RGB565);
    const uint16_t kPixels[] = {0xF800, 0x07E0, 0x001F, 0xFFFF};
    std::memcpy(source.GetDataPointer(), kPixels, 8);
    KWPictureTarga picture;
    picture.Clone(source);
    ASSERT_TRUE(picture.SaveToFile("small.tga"));
    // Saving narrows the picture itself to 5-5-5, so a caller that goes on using it must expect
    // the new format.
    EXPECT_EQ(picture.GetPixelFormat(), KWPP_RGB555);
    const std::vector<uint8_t> bytes = ReadAll("small.tga");
    ASSERT_EQ(bytes.size(), 18u + 8u);
    // In the Targa header, type 2 is an uncompressed true-colour image. Width and height are the
    // little-endian words at byte 12, and the depth is at byte 16.
    EXPECT_EQ(bytes[2], 2);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 12, bytes.begin() + 16), (std::vector<uint8_t>{2, 0, 2, 0}));
    EXPECT_EQ(bytes[16], 16);
    // The low four bits of the Targa descriptor count the attribute bits per pixel, here 1. Bit 5
    // is clear, which tells readers that the bottom row comes first.
    EXPECT_EQ(bytes[17], 1);
    // Bottom row first, as 5-5-5 words.
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 18, bytes.end()),
              (std::vector<uint8_t>{0x1F, 0x00, 0xFF, 0x7F, 0x00, 0x7C, 0xE0, 0x03}));
    KWPictureTarga loaded("small.tga");
    EXPECT_EQ(loaded.GetPixelFormat(), KWPP_RGB555);
    // Writing turns the rows over and loading turns them back, so both pictures hold the same
    // order in memory.
    EXPECT_EQ(WordsOf(loaded), WordsOf(picture));
}

TEST(PictureTarga, TwentyFourBitsSwapToRedGreenBlue)
{
    // An 18-byte header for one 24-bit pixel, followed by its blue, green and red bytes as Targa
    // stores them.
    WriteAll("one.tga", {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 24, 0, 0x10, 0x20, 0x30});
    KWPictureTarga picture("one.tga");
    ASSERT_TRUE(picture.IsValid());
    EXPECT_EQ(std::vector<uint8_t>(picture.GetDataPointer(), picture.GetDataPointer() + 3),
              (std::vector<uint8_t>{0x30, 0x20, 0x10}));
    ASSERT_TRUE(picture.SetPixelFormat(KWPP_RGB565, KWPCH_PLAIN));
    // Red 0x30 gives 0x3000, green 0x20 gives 0x0100 and blue 0x10 gives 2, together 0x3102.
    // Without the swap, red and blue would trade places.
    EXPECT_EQ(WordsOf(picture), std::vector<uint16_t>{0x3102});
}

// ImageMagick, an independent reader, sees our pixels in our output.
TEST(PictureTarga, ImageMagickReadsOurOutput)
{
    if (std::system("convert -version > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "ImageMagick is not installed";
    const uint16_t w = 5, h = 3;
    // The first pass leaves the picture in 5-6-5 and lets saving narrow it to 16 bits; the second
    // writes 24 bits.
    for (bool b24 : {false, true})
    {
        KWPicture source(w, h, KWPP_RGB565);
        const std::vector<uint16_t> words = PatternWords(w, h);
        std::memcpy(source.GetDataPointer(), words.data(), words.size() * 2);
        KWPictureTarga picture;
        picture.Clone(source);
        if (b24)
        {
            ASSERT_TRUE(picture.SetPixelFormat(KWPP_RGB24, KWPCH_PLAIN));
        }
        ASSERT_TRUE(picture.SaveToFile("ours.tga"));
        // The orientation option applies the row order given in the file, so the raw output starts
        // with the top row, as words does.
        ASSERT_EQ(std::system("convert ours.tga -auto-orient -depth 8 rgb:ours.rgb"), 0);
        const std::vector<uint8_t> rgb = ReadAll("ours.rgb");
        ASSERT_EQ(rgb.size(), size_t(w) * h * 3);
        for (uint32_t i = 0; i < words.size(); ++i)
        {
            const uint16_t p = words[i];
            // Compare the top bits of each channel: readers differ in how they widen them.
            EXPECT_EQ(rgb[i * 3] >> 3, p >> 11) << b24 << " " << i;
            // Five bits of green are compared, because the sixth is lost when the 16-bit file is
            // written as 5-5-5.
            EXPECT_EQ(rgb[i * 3 + 1] >> 3, (p >> 6) & 0x1F) << b24 << " " << i;
            EXPECT_EQ(rgb[i * 3 + 2] >> 3, p & 0x1F) << b24 << " " << i;
        }
    }
}

TEST(PictureTarga, ShortAndUnsupportedFilesAnswerFalse)
{
    // Sixteen bytes, two short of a full Targa header.
    WriteAll("bad.tga", {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0});
    EXPECT_FALSE(KWPictureTarga().LoadFromFile("bad.tga"));
    // Two data bytes would be enough for one 15-bit pixel, so the depth itself must be refused.
    WriteAll("bad.tga", {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 15, 0, 1, 2});
    EXPECT_FALSE(KWPictureTarga().LoadFromFile("bad.tga"));
    // 65535 x 65535 pixels of 4 bytes need 17179344900 bytes, more than 32 bits can count, while 4
    // are present.
    WriteAll("bad.tga", {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 32, 0, 1, 2, 3, 4});
    EXPECT_FALSE(KWPictureTarga().LoadFromFile("bad.tga"));
    // The 2x2 picture of 24 bits needs 12 bytes and 7 are present. The refusal must leave the
    // object without a valid picture.
    WriteAll("bad.tga", {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 2, 0, 24, 0, 1, 2, 3, 4, 5, 6, 7});
    KWPictureTarga picture;
    EXPECT_FALSE(picture.LoadFromFile("bad.tga"));
    EXPECT_FALSE(picture.IsValid());
    EXPECT_FALSE(KWPictureTarga().LoadFromFile("missing.tga"));
    // Eight-bit files can be loaded, but saving a picture of that format is expected to answer
    // false.
    KWPicture bytes(1, 1, KWPP_8BIT);
    KWPictureTarga eight;
    eight.Clone(bytes);
    EXPECT_FALSE(eight.SaveToFile("eight.tga"));
}
