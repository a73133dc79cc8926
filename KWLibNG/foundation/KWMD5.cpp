/*
 * Computes MD5 digests piece by piece. Input collects in a 64-byte buffer, each full block is
 * mixed into four 32-bit state words, and finalize adds padding and the bit length before writing
 * the state out as 16 bytes. An object runs through init, updates and finalize in that order, and
 * calling init again starts a new digest. Words and bytes are converted by shifts, so the result
 * does not depend on the byte order of the host.
 */
#include "KWMD5.h"

#include "KWFile.h"
#include "Toolbox.h"

#include <bit>
#include <cstdio>

namespace
{
// Shift amounts of the four rounds.
constexpr int S11 = 7, S12 = 12, S13 = 17, S14 = 22;
constexpr int S21 = 5, S22 = 9, S23 = 14, S24 = 20;
constexpr int S31 = 4, S32 = 11, S33 = 16, S34 = 23;
constexpr int S41 = 6, S42 = 10, S43 = 15, S44 = 21;

// The round functions in forms with one operation fewer than the textbook
// ones; they give the same bits.
inline uint32_t F(uint32_t x, uint32_t y, uint32_t z) { return z ^ (x & (y ^ z)); }
// Takes the bit of x where z is 1 and the bit of y where z is 0, which equals F(z, x, y).
inline uint32_t G(uint32_t x, uint32_t y, uint32_t z) { return y ^ (z & (x ^ y)); }
inline uint32_t H(uint32_t x, uint32_t y, uint32_t z) { return x ^ y ^ z; }
inline uint32_t I(uint32_t x, uint32_t y, uint32_t z) { return y ^ (x | ~z); }

inline void FF(uint32_t& a, uint32_t b, uint32_t c, uint32_t d, uint32_t x, int s, uint32_t ac)
{
    // The sums must wrap modulo 2^32, which uint32_t guarantees. b is added after the rotation, so
    // it is not rotated itself.
    a = std::rotl(a + F(b, c, d) + x + ac, s) + b;
}
inline void GG(uint32_t& a, uint32_t b, uint32_t c, uint32_t d, uint32_t x, int s, uint32_t ac)
{
    a = std::rotl(a + G(b, c, d) + x + ac, s) + b;
}
inline void HH(uint32_t& a, uint32_t b, uint32_t c, uint32_t d, uint32_t x, int s, uint32_t ac)
{
    a = std::rotl(a + H(b, c, d) + x + ac, s) + b;
}
inline void II(uint32_t& a, uint32_t b, uint32_t c, uint32_t d, uint32_t x, int s, uint32_t ac)
{
    a = std::rotl(a + I(b, c, d) + x + ac, s) + b;
}

// The bytes after the first are zero. The array is long enough because finalize asks for between 1
// and 64 bytes of it.
const unsigned char kPadding[64] = {0x80};
}  // namespace

MD5::MD5()
{
    init();
}

MD5::MD5(KWFile& file)
{
    init();
    update(file);
    finalize();
}

void MD5::init()
{
    // While this flag is set, update and finalize return at once, so it has to be cleared before
    // the object can be used again.
    mbFinalized = false;
    mulCount[0] = 0;
    mulCount[1] = 0;
    mulState[0] = 0x67452301;
    mulState[1] = 0xefcdab89;
    mulState[2] = 0x98badcfe;
    mulState[3] = 0x10325476;
    // Inside this class memset and memcpy mean the private byte loops defined below, not the C
    // library functions.
    memset(mubBuffer, 0, sizeof(mubBuffer));
    memset(mubDigest, 0, sizeof(mubDigest));
}

void MD5::update(const unsigned char* pubInput, unsigned int ulLength)
{
    if (mbFinalized)
        return;

    // The count is in bits. After 70 bytes it is 560; 560 >> 3 is 70 and 70 & 0x3F is 6, the next
    // free place in the buffer.
    unsigned int ulIndex = (mulCount[0] >> 3) & 0x3F;
    const uint32_t ulBits = static_cast<uint32_t>(ulLength) << 3;
    mulCount[0] += ulBits;
    // A sum smaller than what was added has wrapped: 0xFFFFFFF8 plus 16 gives 8, so the high word
    // takes the carry.
    if (mulCount[0] < ulBits)
        ++mulCount[1];
    // Adds the three top bits that the shift by 3 pushed out of ulBits: a length of 0x20000000
    // bytes gives ulBits 0 and adds 1 here.
    mulCount[1] += static_cast<uint32_t>(ulLength) >> 29;

    const unsigned int ulPartLength = 64 - ulIndex;
    unsigned int i = 0;
    if (ulLength >= ulPartLength)
    {
        // Completes the block begun by earlier calls. With 60 bytes held and 10 coming in, 4 are
        // copied here and the other 6 start the next block.
        memcpy(mubBuffer + ulIndex, pubInput, ulPartLength);
        transform(mubBuffer);
        // Whole blocks straight from the input: no copy on the long path.
        for (i = ulPartLength; i + 63 < ulLength; i += 64)
            transform(pubInput + i);
        ulIndex = 0;
    }
    // Keeps the rest for the next call. It is too short to fill the block, so no transform is due;
    // when no block was completed, i is still 0 and the whole input is appended.
    memcpy(mubBuffer + ulIndex, pubInput + i, ulLength - i);
}

void MD5::update(KWFile&)
{
}

void MD5::finalize()
{
    if (mbFinalized)
        return;

    unsigned char ubBits[8];
    // The length has to be saved before padding, because update counts the padding bytes as well.
    encode(ubBits, mulCount, 8);

    const unsigned int ulIndex = (mulCount[0] >> 3) & 0x3F;
    // Pads to 56 bytes modulo 64, leaving 8 for the length. With 3 bytes held the pad is 53; with
    // 60 held the length no longer fits, so the pad is 60 and runs into another block.
    const unsigned int ulPadLength = ulIndex < 56 ? 56 - ulIndex : 120 - ulIndex;
    update(kPadding, ulPadLength);
    // These 8 bytes fill the block exactly, so update transforms it and the state is final before
    // it is encoded.
    update(ubBits, 8);

    encode(mubDigest, mulState, 16);
    memset(mubBuffer, 0, sizeof(mubBuffer));
    // Set last, since update would otherwise drop the padding and the length.
    mbFinalized = true;
}

unsigned char* MD5::raw_digest() const
{
    unsigned char* pubResult = new unsigned char[16]();
    if (mbFinalized)
        memcpy(pubResult, mubDigest, 16);
    return pubResult;
}

char* MD5::hex_digest() const
{
    char* pszResult = new char[33]();
    if (!mbFinalized)
        return pszResult;
    // Each call writes two digits and a terminator, which the next call overwrites. The last
    // terminator lands at index 32, the end of the array.
    for (int i = 0; i < 16; ++i)
        std::snprintf(pszResult + 2 * i, 3, "%02x", mubDigest[i]);
    return pszResult;
}

bool MD5::operator==(const MD5& other) const
{
    // Compares the stored bytes only and ignores the finalized flags, so two objects fresh from
    // init are equal.
    for (int i = 0; i < 16; ++i)
        if (mubDigest[i] != other.mubDigest[i])
            return false;
    return true;
}

int32_t MD5::Serialize(KWFile& file)
{
    // A digest that was read in can be compared at once, but raw_digest and hex_digest check the
    // flag and still give zeros.
    return file.Serialize(mubDigest, 16);
}

void MD5::transform(const unsigned char* pubBlock)
{
    uint32_t a = mulState[0], b = mulState[1], c = mulState[2], d = mulState[3];
    uint32_t x[16];
    decode(x, pubBlock, 64);

    // Each step changes its first argument, and the roles move round by one, so four steps change
    // all four words. This round takes the input words in order.
    FF(a, b, c, d, x[0], S11, 0xd76aa478);
    FF(d, a, b, c, x[1], S12, 0xe8c7b756);
    FF(c, d, a, b, x[2], S13, 0x242070db);
    FF(b, c, d, a, x[3], S14, 0xc1bdceee);
    FF(a, b, c, d, x[4], S11, 0xf57c0faf);
    FF(d, a, b, c, x[5], S12, 0x4787c62a);
    FF(c, d, a, b, x[6], S13, 0xa8304613);
    FF(b, c, d, a, x[7], S14, 0xfd469501);
    FF(a, b, c, d, x[8], S11, 0x698098d8);
    FF(d, a, b, c, x[9], S12, 0x8b44f7af);
    FF(c, d, a, b, x[10], S13, 0xffff5bb1);
    FF(b, c, d, a, x[11], S14, 0x895cd7be);
    FF(a, b, c, d, x[12], S11, 0x6b901122);
    FF(d, a, b, c, x[13], S12, 0xfd987193);
    FF(c, d, a, b, x[14], S13, 0xa679438e);
    FF(b, c, d, a, x[15], S14, 0x49b40821);

    // From here step k takes word (5k + 1) mod 16: 1, 6, 11, 0 and so on.
    GG(a, b, c, d, x[1], S21, 0xf61e2562);
    GG(d, a, b, c, x[6], S22, 0xc040b340);
    GG(c, d, a, b, x[11], S23, 0x265e5a51);
    GG(b, c, d, a, x[0], S24, 0xe9b6c7aa);
    GG(a, b, c, d, x[5], S21, 0xd62f105d);
    GG(d, a, b, c, x[10], S22, 0x02441453);
    GG(c, d, a, b, x[15], S23, 0xd8a1e681);
    GG(b, c, d, a, x[4], S24, 0xe7d3fbc8);
    GG(a, b, c, d, x[9], S21, 0x21e1cde6);
    GG(d, a, b, c, x[14], S22, 0xc33707d6);
    GG(c, d, a, b, x[3], S23, 0xf4d50d87);
    GG(b, c, d, a, x[8], S24, 0x455a14ed);
    GG(a, b, c, d, x[13], S21, 0xa9e3e905);
    GG(d, a, b, c, x[2], S22, 0xfcefa3f8);
    GG(c, d, a, b, x[7], S23, 0x676f02d9);
    GG(b, c, d, a, x[12], S24, 0x8d2a4c8a);

    // Step k takes word (3k + 5) mod 16: 5, 8, 11, 14, 1 and so on.
    HH(a, b, c, d, x[5], S31, 0xfffa3942);
    HH(d, a, b, c, x[8], S32, 0x8771f681);
    HH(c, d, a, b, x[11], S33, 0x6d9d6122);
    HH(b, c, d, a, x[14], S34, 0xfde5380c);
    HH(a, b, c, d, x[1], S31, 0xa4beea44);
    HH(d, a, b, c, x[4], S32, 0x4bdecfa9);
    HH(c, d, a, b, x[7], S33, 0xf6bb4b60);
    HH(b, c, d, a, x[10], S34, 0xbebfbc70);
    HH(a, b, c, d, x[13], S31, 0x289b7ec6);
    HH(d, a, b, c, x[0], S32, 0xeaa127fa);
    HH(c, d, a, b, x[3], S33, 0xd4ef3085);
    HH(b, c, d, a, x[6], S34, 0x04881d05);
    HH(a, b, c, d, x[9], S31, 0xd9d4d039);
    HH(d, a, b, c, x[12], S32, 0xe6db99e5);
    HH(c, d, a, b, x[15], S33, 0x1fa27cf8);
    HH(b, c, d, a, x[2], S34, 0xc4ac5665);

    // Step k takes word 7k mod 16: 0, 7, 14, 5 and so on.
    II(a, b, c, d, x[0], S41, 0xf4292244);
    II(d, a, b, c, x[7], S42, 0x432aff97);
    II(c, d, a, b, x[14], S43, 0xab9423a7);
    II(b, c, d, a, x[5], S44, 0xfc93a039);
    II(a, b, c, d, x[12], S41, 0x655b59c3);
    II(d, a, b, c, x[3], S42, 0x8f0ccc92);
    II(c, d, a, b, x[10], S43, 0xffeff47d);
    II(b, c, d, a, x[1], S44, 0x85845dd1);
    II(a, b, c, d, x[8], S41, 0x6fa87e4f);
    II(d, a, b, c, x[15], S42, 0xfe2ce6e0);
    II(c, d, a, b, x[6], S43, 0xa3014314);
    II(b, c, d, a, x[13], S44, 0x4e0811a1);
    II(a, b, c, d, x[4], S41, 0xf7537e82);
    II(d, a, b, c, x[11], S42, 0xbd3af235);
    II(c, d, a, b, x[2], S43, 0x2ad7d2bb);
    II(b, c, d, a, x[9], S44, 0xeb86d391);

    // The result is added to the old state rather than replacing it, which chains each block to
    // those before it.
    mulState[0] += a;
    mulState[1] += b;
    mulState[2] += c;
    mulState[3] += d;
}

void MD5::encode(unsigned char* pubOutput, const uint32_t* pulInput, unsigned int ulLength)
{
    // Writes the lowest byte first: 0x67452301 becomes 01 23 45 67. ulLength counts bytes and must
    // be a multiple of 4.
    for (unsigned int i = 0, j = 0; j < ulLength; ++i, j += 4)
    {
        pubOutput[j] = static_cast<unsigned char>(pulInput[i] & 0xFF);
        pubOutput[j + 1] = static_cast<unsigned char>((pulInput[i] >> 8) & 0xFF);
        pubOutput[j + 2] = static_cast<unsigned char>((pulInput[i] >> 16) & 0xFF);
        pubOutput[j + 3] = static_cast<unsigned char>((pulInput[i] >> 24) & 0xFF);
    }
}

void MD5::decode(uint32_t* pulOutput, const unsigned char* pubInput, unsigned int ulLength)
{
    // The casts come before the shifts because a byte would otherwise become a signed int, where a
    // high byte shifted by 24 does not fit.
    for (unsigned int i = 0, j = 0; j < ulLength; ++i, j += 4)
        pulOutput[i] = static_cast<uint32_t>(pubInput[j]) | (static_cast<uint32_t>(pubInput[j + 1]) << 8) |
                       (static_cast<uint32_t>(pubInput[j + 2]) << 16) | (static_cast<uint32_t>(pubInput[j + 3]) << 24);
}

void MD5::memcpy(unsigned char* pubOutput, const unsigned char* pubInput, unsigned int ulLength)
{
    for (unsigned int i = 0; i < ulLength; ++i)
        pubOutput[i] = pubInput[i];
}

void MD5::memset(unsigned char* pubOutput, unsigned char ubValue, unsigned int ulLength)
{
    for (unsigned int i = 0; i < ulLength; ++i)
        pubOutput[i] = ubValue;
}

MD5 Toolbox::MD5_string(const unsigned char* pubText)
{
    // The text must end in a zero byte, which is not part of the digest.
    unsigned int ulLength = 0;
    while (pubText[ulLength] != 0)
        ++ulLength;
    MD5 digest;
    digest.update(pubText, ulLength);
    digest.finalize();
    return digest;
}
