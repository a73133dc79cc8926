// The engine's own picture format: a 12-byte header and 5-6-5 pixels, raw
// or compressed with zlib or bzip2, read and written at a stream's current
// position so that it can stand alone or sit inside another file.
#pragma once

#include <cstdint>
#include <string>

#include "KWPicture.h"

struct KWPictureSixteenHeader
{
    uint16_t muwWidth = 0;
    uint16_t muwHeight = 0;
    uint32_t mulCompression = 0;  // 0 raw, 1 zlib, 2 bzip2
    uint32_t mulDataSize = 0;     // bytes that follow the header
};

class KWPictureSixteen : public KWPicture
{
public:
    enum : uint32_t
    {
        kRaw = 0,
        kZlib = 1,
        kBzip2 = 2,
    };

    KWPictureSixteen();
    explicit KWPictureSixteen(const std::string& strName);
    explicit KWPictureSixteen(KWFile& file);
    ~KWPictureSixteen() override;

    // Reads or writes the four header fields in the file's direction.
    static bool SerializeHeader(KWFile& file, KWPictureSixteenHeader& header);

    KWPictureFileInfo* GetInfoFromFile(const std::string& strName) override;
    bool LoadFromFile(const std::string& strName) override;
    bool LoadFromStream(KWFile& file) override;
    bool SaveToFile(const std::string& strName) override;
    bool SaveToStream(KWFile& file) override;

    uint32_t GetCompression() const { return mulCompression; }
    void SetCompression(uint32_t ulCompression) { mulCompression = ulCompression; }
    uint32_t GetStoredDataSize() const { return mulStoredDataSize; }

private:
    uint32_t mulCompression = kBzip2;
    uint32_t mulStoredDataSize = 0;
};
