// The MD5 message digest of RFC 1321: section tags of serialized streams
// and the console's typed-word check are digests of short texts.
#pragma once

#include <cstdint>

class KWFile;

class MD5
{
public:
    MD5();
    // The digest of empty input: a file contributes no bytes (see update).
    explicit MD5(KWFile& file);

    void init();
    // Input after finalize is ignored: a finished digest never changes.
    void update(const unsigned char* pubInput, unsigned int ulLength);
    // Takes no input from the file.
    void update(KWFile& file);
    void finalize();

    // New arrays that the caller releases with delete[]. Before finalize both
    // hold an empty string (at full size, so a reader of 16 or 33 bytes is safe).
    unsigned char* raw_digest() const;
    char* hex_digest() const;

    bool operator==(const MD5& other) const;
    bool operator!=(const MD5& other) const { return !(*this == other); }

    // The 16 digest bytes raw, in the file's direction; reading does not
    // mark the object finalized. Answers KWFile::Serialize's result.
    int32_t Serialize(KWFile& file);

    bool IsFinalized() const { return mbFinalized; }

private:
    void transform(const unsigned char* pubBlock);
    static void encode(unsigned char* pubOutput, const uint32_t* pulInput, unsigned int ulLength);
    static void decode(uint32_t* pulOutput, const unsigned char* pubInput, unsigned int ulLength);
    static void memcpy(unsigned char* pubOutput, const unsigned char* pubInput, unsigned int ulLength);
    static void memset(unsigned char* pubOutput, unsigned char ubValue, unsigned int ulLength);

    uint32_t mulState[4];
    uint32_t mulCount[2];  // bits taken in, modulo 2^64, low word first
    unsigned char mubBuffer[64];
    unsigned char mubDigest[16];
    bool mbFinalized;
};
