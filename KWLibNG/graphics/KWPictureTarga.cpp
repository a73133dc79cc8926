// Targa files. Rows of 16 and 24 bits are stored bottom row first and turned
// over on the way in and out; 8 and 32 bits are kept in file order.
#include "KWPictureTarga.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "KWError.h"
#include "KWFile.h"

// Reads and writes Targa pictures through a KWFile, one header field and one pixel row at a time.
// A load checks the depth and the remaining file length, fills a fresh buffer row by row and hands
// it to the base class as the last step. A save walks the rows from the last to the first, undoing
// the turn that the load made for 16 and 24 bits. Both swap red and blue at 24 bits, because the
// file keeps blue first and memory keeps red first.
KWPictureTarga::KWPictureTarga() {}

KWPictureTarga::KWPictureTarga(const std::string& strName)
{
    // Inside a constructor the virtual call resolves to this class's own version, even when a
    // derived object is being built. The result is dropped, so a caller who needs it should
    // construct empty and call LoadFromFile.
    LoadFromFile(strName);
}

KWPictureTarga::KWPictureTarga(KWFile& file)
{
    LoadFromStream(file);
}

KWPictureTarga::~KWPictureTarga() {}

bool KWPictureTarga::SerializeHeader(KWFile& file, KWPictureTGAHeader& h)
{
    // The fields go one by one because the compiler pads the struct: writing it whole would put
    // gaps between the fields. The order of the chain is the file layout, and the first failure
    // stops it, leaving the later fields as they were.
    return file.Serialize(&h.mubIDLength, 1) == 0 && file.Serialize(&h.mubColorMapType, 1) == 0 &&
           file.Serialize(&h.mubImageType, 1) == 0 && file.Serialize(&h.muwColorMapFirst, 2) == 0 &&
           file.Serialize(&h.muwColorMapLength, 2) == 0 && file.Serialize(&h.mubColorMapEntrySize, 1) == 0 &&
           file.Serialize(&h.muwOriginX, 2) == 0 && file.Serialize(&h.muwOriginY, 2) == 0 &&
           file.Serialize(&h.muwWidth, 2) == 0 && file.Serialize(&h.muwHeight, 2) == 0 &&
           file.Serialize(&h.mubBitsPerPixel, 1) == 0 && file.Serialize(&h.mubDescriptor, 1) == 0;
}

KWPictureFileInfo* KWPictureTarga::GetInfoFromFile(const std::string& strName)
{
    // The result lives in this object and is reset here, so the next call overwrites what an
    // earlier pointer shows. A file that can't be opened or read gives the default values, not
    // null.
    mFileInfo = KWPictureFileInfo();
    KWFile file;
    if (file.Open(strName, KWFile::kModeRead) != 0)
        return &mFileInfo;
    KWPictureTGAHeader header;
    if (SerializeHeader(file, header))
    {
        mFileInfo.muwWidth = header.muwWidth;
        mFileInfo.muwHeight = header.muwHeight;
        mFileInfo.muwBitsPerPixel = header.mubBitsPerPixel;
        // The product is formed in 64 bits and capped, since large dimensions overflow 32 bits.
        // 640 x 480 at 24 bits gives 921600 bytes.
        mFileInfo.mulDataSize = static_cast<uint32_t>(std::min<uint64_t>(
            static_cast<uint64_t>(header.mubBitsPerPixel) * header.muwHeight * header.muwWidth / 8u, UINT32_MAX));
    }
    file.Close();
    return &mFileInfo;
}

bool KWPictureTarga::LoadFromFile(const std::string& strName)
{
    return LoadThroughStream(strName);
}

bool KWPictureTarga::SaveToFile(const std::string& strName)
{
    return SaveThroughStream(strName);
}

bool KWPictureTarga::LoadFromStream(KWFile& file)
{
    Erase();
    KWPictureTGAHeader header;
    if (!SerializeHeader(file, header))
    {
        KWError(false, __FILE__, __LINE__, "Unable to read the header of a Targa picture");
        return false;
    }
    muwWidth = header.muwWidth;
    muwHeight = header.muwHeight;
    KWPicturePixel format;
    switch (header.mubBitsPerPixel)
    {
    case 8: format = KWPP_8BIT; break;
    case 16: format = KWPP_RGB555; break;
    case 24: format = KWPP_RGB24; break;
    case 32: format = KWPP_32BIT; break;
    default:
        KWError(false, __FILE__, __LINE__, "Unsupported Targa depth of %u bits", header.mubBitsPerPixel);
        return false;
    }
    const uint32_t ulBytes = header.mubBitsPerPixel / 8u;
    const uint32_t ulRowBytes = static_cast<uint32_t>(header.muwWidth) * ulBytes;
    const uint64_t ullSize = static_cast<uint64_t>(ulRowBytes) * header.muwHeight;
    // A short file is refused before its pixels are allocated.
    if (file.GetSize() != 0 && ullSize > static_cast<uint64_t>(file.GetSize()) - file.GetPosition())
    {
        KWError(false, __FILE__, __LINE__, "Targa picture data are truncated");
        return false;
    }
    uint8_t* pPixels = Allocate(ullSize);
    if (pPixels == nullptr)
    {
        KWError(false, __FILE__, __LINE__, "Unable to allocate a %ux%u picture", header.muwWidth, header.muwHeight);
        return false;
    }
    const bool bBottomUp = format == KWPP_RGB555 || format == KWPP_RGB24;
    std::vector<uint8_t> row(ulRowBytes);
    for (uint32_t r = 0; r < header.muwHeight; ++r)
    {
        if (ulRowBytes != 0 && file.Serialize(row.data(), static_cast<int32_t>(ulRowBytes)) != 0)
        {
            std::free(pPixels);
            KWError(false, __FILE__, __LINE__, "Targa picture data are truncated");
            return false;
        }
        // With 480 rows, the first row read lands in row 479 for 16 and 24 bits, and in row 0 for
        // 8 and 32.
        uint8_t* pOut = pPixels + static_cast<size_t>(bBottomUp ? header.muwHeight - 1u - r : r) * ulRowBytes;
        if (format == KWPP_RGB24)
        {
            for (uint32_t x = 0; x < header.muwWidth; ++x)
            {
                pOut[x * 3u] = row[x * 3u + 2u];
                pOut[x * 3u + 1u] = row[x * 3u + 1u];
                pOut[x * 3u + 2u] = row[x * 3u];
            }
        }
        else if (ulRowBytes != 0)
        {
            std::memcpy(pOut, row.data(), ulRowBytes);
        }
    }
    // From here the picture holds the buffer. Until this point a failing read has to free it here,
    // as the loop above does.
    TakeBuffer(pPixels, static_cast<uint32_t>(ullSize));
    meFormat = format;
    muwPitch = static_cast<uint16_t>(ulRowBytes);
    return true;
}

bool KWPictureTarga::SaveToStream(KWFile& file)
{
    uint8_t ubBits;
    if (meFormat == KWPP_RGB565)
    {
        // The picture stays converted.
        if (!ConvertRGB16ToRGB15(KWPCH_PLAIN))
            return false;
        ubBits = 16;
    }
    else if (meFormat == KWPP_RGB555)
        ubBits = 16;
    else if (meFormat == KWPP_RGB24)
        ubBits = 24;
    else
        return false;
    const uint32_t ulRowBytes = static_cast<uint32_t>(muwWidth) * (ubBits / 8u);
    // Tested before the header is written, so a picture with too few pixels leaves nothing in the
    // file.
    if (mulBufferSize < PixelBytes(ubBits / 8u))
        return false;
    KWPictureTGAHeader header;
    header.muwWidth = muwWidth;
    header.muwHeight = muwHeight;
    header.mubBitsPerPixel = ubBits;
    if (!SerializeHeader(file, header))
        return false;
    std::vector<uint8_t> row(ulRowBytes);
    // The test comes before the decrement, so the unsigned counter stops cleanly: a height of 3
    // visits rows 2, 1 and 0, and a height of 0 visits none.
    for (uint32_t r = muwHeight; r-- > 0;)
    {
        const uint8_t* pIn = mpData + static_cast<size_t>(r) * ulRowBytes;
        if (ubBits == 24)
        {
            // The swap goes into the row buffer, so the picture in memory keeps its own byte
            // order.
            for (uint32_t x = 0; x < muwWidth; ++x)
            {
                row[x * 3u] = pIn[x * 3u + 2u];
                row[x * 3u + 1u] = pIn[x * 3u + 1u];
                row[x * 3u + 2u] = pIn[x * 3u];
            }
        }
        else if (ulRowBytes != 0)
        {
            std::memcpy(row.data(), pIn, ulRowBytes);
        }
        if (ulRowBytes != 0 && file.Serialize(row.data(), static_cast<int32_t>(ulRowBytes)) != 0)
            return false;
    }
    return true;
}
