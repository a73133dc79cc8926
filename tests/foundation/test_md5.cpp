/*
 * Checks the MD5 class against known digests, with input given whole, byte by byte and through
 * Toolbox. An object takes input with update and is closed by finalize; until then its hex form is
 * empty, and init makes it ready for a new message. The last test stores a digest through KWFile
 * and reads it back.
 */
#include "KWFile.h"
#include "KWMD5.h"
#include "Toolbox.h"

#include "TwTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{
std::string Hex(const MD5& digest)
{
    // hex_digest hands over an array that the caller must delete; the string returned is a copy
    // made before the array is freed.
    std::unique_ptr<char[]> psz(digest.hex_digest());
    return psz.get();
}

std::vector<unsigned char> Pattern(size_t n)
{
    std::vector<unsigned char> bytes(n);
    // The step of 7 is odd, so no value repeats within 256 bytes, and swapped or skipped bytes in
    // a block would change the digest.
    for (size_t i = 0; i < n; ++i)
        bytes[i] = static_cast<unsigned char>((i * 7 + 3) % 256);
    return bytes;
}
}  // namespace

TEST(MD5Test, RFC1321SuiteThroughMD5String)
{
    const struct
    {
        const char* pszInput;
        const char* pszDigest;
    } cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Hex(Toolbox::MD5_string(reinterpret_cast<const unsigned char*>(c.pszInput))), c.pszDigest)
            << c.pszInput;
}

// Lengths around the 56-byte padding boundary and the 64-byte block, given
// whole and byte by byte (digests from an independent implementation).
TEST(MD5Test, BlockBoundariesWholeAndByteByByte)
{
    const struct
    {
        // MD5 padding needs at least nine bytes, one marker and eight for the length. 55 + 9 fills
        // one block of 64 exactly; 56 already needs a second block.
        size_t n;
        const char* pszDigest;
    } cases[] = {
        {55, "52c0e574e1198de5fe3f8f11440dcb1b"}, {56, "46c9907fc908ee68b1e7b8e71286a518"},
        {63, "a62f6d59e837867693f042f5b8f5a236"}, {64, "7160b8fb5e9e4023d549c3971fbaeead"},
        {65, "70bd662e7aefbda85a0f7244167b7897"},
    };
    for (const auto& c : cases)
    {
        const std::vector<unsigned char> bytes = Pattern(c.n);
        MD5 whole;
        whole.update(bytes.data(), static_cast<unsigned int>(bytes.size()));
        whole.finalize();
        MD5 bytewise;
        // Single bytes force the object to keep a partly filled block from one call to the next.
        for (unsigned char b : bytes)
            bytewise.update(&b, 1);
        bytewise.finalize();
        EXPECT_EQ(Hex(whole), c.pszDigest) << c.n;
        EXPECT_EQ(Hex(bytewise), c.pszDigest) << c.n;
    }
}

TEST(MD5Test, FinalizedDigestIgnoresInputAndUnfinishedIsEmpty)
{
    MD5 digest;
    EXPECT_EQ(Hex(digest), "");
    // The raw digest of an unfinished object is still an array that the caller owns.
    std::unique_ptr<unsigned char[]> pubRaw(digest.raw_digest());
    EXPECT_EQ(pubRaw[0], 0);

    const unsigned char ubText[] = "abc";
    digest.update(ubText, 3);
    digest.finalize();
    // If this second update counted, the digest would be that of "abcabc".
    digest.update(ubText, 3);
    digest.finalize();
    EXPECT_EQ(Hex(digest), "900150983cd24fb0d6963f7d28e17f72");

    // After init the earlier "abc" is forgotten, and finalizing at once gives the digest of empty
    // input.
    digest.init();
    digest.finalize();
    EXPECT_EQ(Hex(digest), "d41d8cd98f00b204e9800998ecf8427e");
}

TEST(MD5Test, SerializeWritesSixteenBytesAndReadsBackEqual)
{
    tw_test::ScratchDir scratch;
    MD5 written = Toolbox::MD5_string(reinterpret_cast<const unsigned char*>("RZElement"));
    {
        KWFile file;
        ASSERT_EQ(file.Open("digest.bin", KWFile::kModeWrite), 0);
        // The same Serialize call writes or reads, depending on the mode in which the file was
        // opened.
        EXPECT_EQ(written.Serialize(file), 0);
    }
    const std::string strBytes = tw_test::ReadFile("digest.bin");
    ASSERT_EQ(strBytes.size(), 16u);
    // The cast is needed because plain char may be signed, and 0xd6 would then compare as a
    // negative number.
    EXPECT_EQ(static_cast<unsigned char>(strBytes[0]), 0xd6);  // d6ede9bb...

    KWFile file;
    ASSERT_EQ(file.Open("digest.bin", KWFile::kModeRead), 0);
    MD5 read;
    EXPECT_NE(read, written);
    EXPECT_EQ(read.Serialize(file), 0);
    EXPECT_EQ(read, written);
    // The file holds just the 16 digest bytes. Reading them makes the objects equal but does not
    // mark the reader as finalized.
    EXPECT_FALSE(read.IsFinalized());

    // A digest built from a file takes nothing from it.
    MD5 fromFile(file);
    EXPECT_EQ(Hex(fromFile), "d41d8cd98f00b204e9800998ecf8427e");
}
