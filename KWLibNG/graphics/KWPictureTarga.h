// Uncompressed true-colour Targa files: read at 8, 16, 24 or 32 bits per
// pixel, written at 16 or 24 (the game's screenshots).
#pragma once

#include <cstdint>
#include <string>

#include "KWPicture.h"

struct KWPictureTGAHeader
{
    uint8_t mubIDLength = 0;
    uint8_t mubColorMapType = 0;
    uint8_t mubImageType = 2;  // uncompressed true colour
    uint16_t muwColorMapFirst = 0;
    uint16_t muwColorMapLength = 0;
    uint8_t mubColorMapEntrySize = 0;
    uint16_t muwOriginX = 0;
    uint16_t muwOriginY = 0;
    uint16_t muwWidth = 0;
    uint16_t muwHeight = 0;
    uint8_t mubBitsPerPixel = 0;
    uint8_t mubDescriptor = 1;  // one attribute bit, origin at the bottom left
};

class KWPictureTarga : public KWPicture
{
public:
    KWPictureTarga();
    explicit KWPictureTarga(const std::string& strName);
    explicit KWPictureTarga(KWFile& file);
    ~KWPictureTarga() override;

    // Reads or writes the twelve header fields (18 bytes) in the file's direction.
    static bool SerializeHeader(KWFile& file, KWPictureTGAHeader& header);

    KWPictureFileInfo* GetInfoFromFile(const std::string& strName) override;
    bool LoadFromFile(const std::string& strName) override;
    bool LoadFromStream(KWFile& file) override;
    bool SaveToFile(const std::string& strName) override;
    bool SaveToStream(KWFile& file) override;
};
