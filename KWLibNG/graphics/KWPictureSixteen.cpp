// The engine's 16-bit picture stream. Everything read from a stream is
// checked against what the stream can hold before memory is taken, and a
// picture loads only when its data decode to exactly width x height pixels.
#include "KWPictureSixteen.h"

#include <bzlib.h>
#include <zlib.h>

#include <cstdlib>
#include <vector>

#include "KWError.h"
#include "KWFile.h"

namespace
{

// Bytes left to read, or the largest count when the stream cannot tell.
uint64_t BytesLeft(const KWFile& file)
{
    if (file.GetSize() == 0)
        return UINT64_MAX;
    return file.GetSize() > file.GetPosition() ? file.GetSize() - file.GetPosition() : 0;
}

}  // namespace

KWPictureSixteen::KWPictureSixteen() {}

KWPictureSixteen::KWPictureSixteen(const std::string& strName)
{
    LoadFromFile(strName);
}

KWPictureSixteen::KWPictureSixteen(KWFile& file)
{
    LoadFromStream(file);
}

KWPictureSixteen::~KWPictureSixteen() {}

bool KWPictureSixteen::SerializeHeader(KWFile& file, KWPictureSixteenHeader& header)
{
    return file.Serialize(&header.muwWidth, 2) == 0 && file.Serialize(&header.muwHeight, 2) == 0 &&
           file.Serialize(&header.mulCompression, 4) == 0 && file.Serialize(&header.mulDataSize, 4) == 0;
}

KWPictureFileInfo* KWPictureSixteen::GetInfoFromFile(const std::string& strName)
{
    mFileInfo = KWPictureFileInfo();
    KWFile file;
    if (file.Open(strName, KWFile::kModeRead) != 0)
        return &mFileInfo;
    KWPictureSixteenHeader header;
    if (SerializeHeader(file, header))
    {
        mFileInfo.muwWidth = header.muwWidth;
        mFileInfo.muwHeight = header.muwHeight;
        mFileInfo.muwBitsPerPixel = 16;
        mFileInfo.mulDataSize = static_cast<uint32_t>(header.muwWidth) * header.muwHeight * 2u;
    }
    file.Close();
    return &mFileInfo;
}

bool KWPictureSixteen::LoadFromFile(const std::string& strName)
{
    return LoadThroughStream(strName);
}

bool KWPictureSixteen::SaveToFile(const std::string& strName)
{
    return SaveThroughStream(strName);
}

bool KWPictureSixteen::LoadFromStream(KWFile& file)
{
    Erase();
    KWPictureSixteenHeader header;
    if (!SerializeHeader(file, header))
    {
        KWError(false, __FILE__, __LINE__, "Unable to read the header of a 16-bit picture");
        return false;
    }
    muwWidth = header.muwWidth;
    muwHeight = header.muwHeight;
    muwPitch = static_cast<uint16_t>(header.muwWidth * 2u);
    meFormat = KWPP_RGB565;
    if (header.mulCompression > kBzip2)
    {
        KWError(false, __FILE__, __LINE__, "Unknown compression %u in a 16-bit picture", header.mulCompression);
        return false;
    }
    const uint32_t ulPixelBytes = static_cast<uint32_t>(header.muwWidth) * header.muwHeight * 2u;
    if (header.mulCompression == kRaw && header.mulDataSize != ulPixelBytes)
    {
        KWError(false, __FILE__, __LINE__, "16-bit picture data of %u bytes do not match a %ux%u picture",
                header.mulDataSize, header.muwWidth, header.muwHeight);
        return false;
    }
    if (header.mulDataSize > BytesLeft(file))
    {
        KWError(false, __FILE__, __LINE__, "16-bit picture data are truncated");
        return false;
    }
    uint8_t* pPixels = Allocate(ulPixelBytes);
    if (pPixels == nullptr)
    {
        KWError(false, __FILE__, __LINE__, "Unable to allocate a %ux%u picture", header.muwWidth, header.muwHeight);
        return false;
    }

    if (header.mulCompression == kRaw)
    {
        if (file.Serialize(pPixels, static_cast<int32_t>(header.mulDataSize)) != 0)
        {
            std::free(pPixels);
            KWError(false, __FILE__, __LINE__, "16-bit picture data are truncated");
            return false;
        }
    }
    else
    {
        std::vector<uint8_t> packed(header.mulDataSize);
        if (header.mulDataSize > 0x7FFFFFFFu ||
            file.Serialize(packed.data(), static_cast<int32_t>(header.mulDataSize)) != 0)
        {
            std::free(pPixels);
            KWError(false, __FILE__, __LINE__, "16-bit picture data are truncated");
            return false;
        }
        uint32_t ulDecoded = ulPixelBytes;
        int slResult;
        if (header.mulCompression == kZlib)
        {
            uLongf decoded = ulPixelBytes;
            slResult = uncompress(pPixels, &decoded, packed.data(), header.mulDataSize);
            ulDecoded = static_cast<uint32_t>(decoded);
            slResult = slResult == Z_OK ? 0 : slResult;
        }
        else
        {
            unsigned int decoded = ulPixelBytes;
            slResult = BZ2_bzBuffToBuffDecompress(reinterpret_cast<char*>(pPixels), &decoded,
                                                  reinterpret_cast<char*>(packed.data()), header.mulDataSize, 0, 0);
            ulDecoded = decoded;
            slResult = slResult == BZ_OK ? 0 : slResult;
        }
        if (slResult != 0 || ulDecoded != ulPixelBytes)
        {
            std::free(pPixels);
            KWError(false, __FILE__, __LINE__, "Unable to decompress a 16-bit picture (%s error %d, %u of %u bytes)",
                    header.mulCompression == kZlib ? "zlib" : "bzip2", slResult, ulDecoded, ulPixelBytes);
            return false;
        }
    }
    TakeBuffer(pPixels, ulPixelBytes);
    mulStoredDataSize = header.mulDataSize;
    return true;
}

bool KWPictureSixteen::SaveToStream(KWFile& file)
{
    if (meFormat != KWPP_RGB565)
        SetPixelFormat(KWPP_RGB565, KWPCH_PLAIN);
    const uint32_t ulPixelBytes = static_cast<uint32_t>(muwWidth) * muwHeight * 2u;
    // Only whole 5-6-5 pictures can be described by the header.
    if ((meFormat != KWPP_RGB565 && ulPixelBytes != 0) || mulBufferSize < ulPixelBytes)
    {
        KWError(false, __FILE__, __LINE__, "Unable to save a picture that holds no 5-6-5 pixels");
        return false;
    }
    if (mulCompression > kBzip2)
    {
        KWError(false, __FILE__, __LINE__, "Unknown compression %u in a 16-bit picture", mulCompression);
        return false;
    }
    KWPictureSixteenHeader header;
    header.muwWidth = muwWidth;
    header.muwHeight = muwHeight;
    header.mulCompression = mulCompression;

    std::vector<uint8_t> packed;
    const uint8_t* pData = mpData;
    header.mulDataSize = ulPixelBytes;
    if (mulCompression == kZlib)
    {
        // Sized by the compressor's own bound: small pictures grow when packed.
        uLongf packedSize = compressBound(ulPixelBytes);
        packed.resize(packedSize);
        const int slResult = compress(packed.data(), &packedSize, mpData, ulPixelBytes);
        if (slResult != Z_OK)
        {
            KWError(false, __FILE__, __LINE__, "Unable to compress a 16-bit picture (zlib error %d)", slResult);
            return false;
        }
        header.mulDataSize = static_cast<uint32_t>(packedSize);
        pData = packed.data();
    }
    else if (mulCompression == kBzip2)
    {
        unsigned int packedSize = ulPixelBytes + ulPixelBytes / 100u + 600u;
        packed.resize(packedSize);
        const int slResult = BZ2_bzBuffToBuffCompress(reinterpret_cast<char*>(packed.data()), &packedSize,
                                                      reinterpret_cast<char*>(mpData), ulPixelBytes, 9, 0, 0);
        if (slResult != BZ_OK)
        {
            KWError(false, __FILE__, __LINE__, "Unable to compress a 16-bit picture (bzip2 error %d)", slResult);
            return false;
        }
        header.mulDataSize = packedSize;
        pData = packed.data();
    }
    mulStoredDataSize = header.mulDataSize;
    if (!SerializeHeader(file, header))
        return false;
    return header.mulDataSize == 0 || file.Serialize(pData, static_cast<int32_t>(header.mulDataSize)) == 0;
}
