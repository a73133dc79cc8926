// The engine's 16-bit picture stream. Everything read from a stream is
// checked against what the stream can hold before memory is taken, and a
// picture loads only when its data decode to exactly width x height pixels.
#include "KWPictureSixteen.h"

#include <bzlib.h>
#include <zlib.h>

#include <algorithm>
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

enum class Step
{
    kMore,
    kEnded,
    kFailed,
};

// Decodes into a buffer that grows with the output, so the memory taken
// follows what the data really decode to and never the size the header
// claims. step(out, room, produced) decodes at most room bytes into out.
// True when the stream ended with exactly ullWanted bytes; the buffer
// (malloc'd) is then handed over in pOut. ullDecoded counts the bytes
// decoded, one more than wanted when the data decode to more.
template <typename StepFunction>
bool DecodeGrowing(uint64_t ullWanted, uint64_t ullPacked, uint8_t*& pOut, uint64_t& ullDecoded, StepFunction step)
{
    pOut = nullptr;
    ullDecoded = 0;
    // A start in proportion to the packed data; doubled as the output comes.
    uint64_t ullCapacity = std::min<uint64_t>(ullWanted, 4096u + 4u * ullPacked);
    uint8_t* pBuffer = static_cast<uint8_t*>(std::malloc(std::max<uint64_t>(ullCapacity, 1u)));
    if (pBuffer == nullptr)
        return false;
    for (;;)
    {
        if (ullDecoded == ullCapacity && ullCapacity < ullWanted)
        {
            const uint64_t ullGrown = std::min<uint64_t>(ullWanted, ullCapacity * 2u);
            uint8_t* pGrown = static_cast<uint8_t*>(std::realloc(pBuffer, ullGrown));
            if (pGrown == nullptr)
                break;
            pBuffer = pGrown;
            ullCapacity = ullGrown;
        }
        // Once the wanted bytes are there, one spare byte tells a stream that
        // ends from one that goes on.
        uint8_t ubSpare = 0;
        const bool bFull = ullDecoded == ullCapacity;
        uint8_t* pAt = bFull ? &ubSpare : pBuffer + ullDecoded;
        const uint64_t ullRoom = bFull ? 1u : std::min<uint64_t>(ullCapacity - ullDecoded, 1u << 30);
        uint64_t ullProduced = 0;
        const Step result = step(pAt, ullRoom, ullProduced);
        ullDecoded += ullProduced;
        if (bFull && ullProduced != 0)
            break;  // more than the picture holds
        if (result == Step::kEnded)
        {
            if (ullDecoded != ullWanted)
                break;
            pOut = pBuffer;
            return true;
        }
        if (result == Step::kFailed || ullProduced == 0)
            break;  // damaged, or the data ran out before the stream ended
    }
    std::free(pBuffer);
    return false;
}

bool InflateZlib(const uint8_t* pPacked, uint32_t ulPacked, uint64_t ullWanted, uint8_t*& pOut,
                 uint64_t& ullDecoded, int& slError)
{
    z_stream stream{};
    slError = inflateInit(&stream);
    if (slError != Z_OK)
        return false;
    stream.next_in = const_cast<Bytef*>(pPacked);
    stream.avail_in = ulPacked;
    slError = Z_BUF_ERROR;  // what a stream cut short answers
    const bool bDone = DecodeGrowing(ullWanted, ulPacked, pOut, ullDecoded,
                                     [&](uint8_t* pAt, uint64_t ullRoom, uint64_t& ullProduced) {
                                         stream.next_out = pAt;
                                         stream.avail_out = static_cast<uInt>(ullRoom);
                                         const int slResult = inflate(&stream, Z_NO_FLUSH);
                                         ullProduced = ullRoom - stream.avail_out;
                                         if (slResult == Z_STREAM_END)
                                             return Step::kEnded;
                                         if (slResult == Z_OK || slResult == Z_BUF_ERROR)
                                             return Step::kMore;
                                         slError = slResult;
                                         return Step::kFailed;
                                     });
    inflateEnd(&stream);
    if (bDone)
        slError = 0;
    return bDone;
}

bool DecompressBzip2(const uint8_t* pPacked, uint32_t ulPacked, uint64_t ullWanted, uint8_t*& pOut,
                     uint64_t& ullDecoded, int& slError)
{
    bz_stream stream{};
    slError = BZ2_bzDecompressInit(&stream, 0, 0);
    if (slError != BZ_OK)
        return false;
    stream.next_in = reinterpret_cast<char*>(const_cast<uint8_t*>(pPacked));
    stream.avail_in = ulPacked;
    slError = BZ_UNEXPECTED_EOF;
    const bool bDone = DecodeGrowing(ullWanted, ulPacked, pOut, ullDecoded,
                                     [&](uint8_t* pAt, uint64_t ullRoom, uint64_t& ullProduced) {
                                         stream.next_out = reinterpret_cast<char*>(pAt);
                                         stream.avail_out = static_cast<unsigned int>(ullRoom);
                                         const int slResult = BZ2_bzDecompress(&stream);
                                         ullProduced = ullRoom - stream.avail_out;
                                         if (slResult == BZ_STREAM_END)
                                             return Step::kEnded;
                                         if (slResult == BZ_OK)
                                             return Step::kMore;
                                         slError = slResult;
                                         return Step::kFailed;
                                     });
    BZ2_bzDecompressEnd(&stream);
    if (bDone)
        slError = 0;
    return bDone;
}

// Width x height x 2 without wrapping; a picture past 32-bit sizes cannot be held.
uint64_t HeaderPixelBytes(const KWPictureSixteenHeader& header)
{
    return static_cast<uint64_t>(header.muwWidth) * header.muwHeight * 2u;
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
        mFileInfo.mulDataSize = static_cast<uint32_t>(std::min<uint64_t>(HeaderPixelBytes(header), UINT32_MAX));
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
    // A refused picture is empty: a caller that goes on with it (a font
    // makes surfaces of its size) must not take the header's size for
    // pixels that were never read.
    Erase();
    muwWidth = muwHeight = muwPitch = 0;
    meFormat = KWPP_RGB565;
    KWPictureSixteenHeader header;
    if (!SerializeHeader(file, header))
    {
        KWError(false, __FILE__, __LINE__, "Unable to read the header of a 16-bit picture");
        return false;
    }
    if (header.mulCompression > kBzip2)
    {
        KWError(false, __FILE__, __LINE__, "Unknown compression %u in a 16-bit picture", header.mulCompression);
        return false;
    }
    const uint64_t ullPixelBytes = HeaderPixelBytes(header);
    if (header.mulCompression == kRaw && header.mulDataSize != ullPixelBytes)
    {
        KWError(false, __FILE__, __LINE__, "16-bit picture data of %u bytes do not match a %ux%u picture",
                header.mulDataSize, header.muwWidth, header.muwHeight);
        return false;
    }
    if (header.mulDataSize > BytesLeft(file) || header.mulDataSize > 0x7FFFFFFFu)
    {
        KWError(false, __FILE__, __LINE__, "16-bit picture data are truncated");
        return false;
    }
    if (ullPixelBytes > UINT32_MAX)
    {
        KWError(false, __FILE__, __LINE__, "Unable to allocate a %ux%u picture", header.muwWidth, header.muwHeight);
        return false;
    }
    const uint32_t ulPixelBytes = static_cast<uint32_t>(ullPixelBytes);

    uint8_t* pPixels = nullptr;
    if (header.mulCompression == kRaw)
    {
        // The data were checked against the bytes left: the buffer is no
        // larger than the file.
        pPixels = Allocate(ulPixelBytes);
        if (pPixels == nullptr)
        {
            KWError(false, __FILE__, __LINE__, "Unable to allocate a %ux%u picture", header.muwWidth, header.muwHeight);
            return false;
        }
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
        if (header.mulDataSize != 0 && file.Serialize(packed.data(), static_cast<int32_t>(header.mulDataSize)) != 0)
        {
            KWError(false, __FILE__, __LINE__, "16-bit picture data are truncated");
            return false;
        }
        uint64_t ullDecoded = 0;
        int slResult = 0;
        const bool bDone = header.mulCompression == kZlib
                               ? InflateZlib(packed.data(), header.mulDataSize, ulPixelBytes, pPixels, ullDecoded, slResult)
                               : DecompressBzip2(packed.data(), header.mulDataSize, ulPixelBytes, pPixels, ullDecoded,
                                                 slResult);
        if (!bDone)
        {
            KWError(false, __FILE__, __LINE__, "Unable to decompress a 16-bit picture (%s error %d, %u of %u bytes)",
                    header.mulCompression == kZlib ? "zlib" : "bzip2", slResult,
                    static_cast<uint32_t>(std::min<uint64_t>(ullDecoded, UINT32_MAX)), ulPixelBytes);
            return false;
        }
    }
    TakeBuffer(pPixels, ulPixelBytes);
    muwWidth = header.muwWidth;
    muwHeight = header.muwHeight;
    muwPitch = static_cast<uint16_t>(header.muwWidth * 2u);
    mulStoredDataSize = header.mulDataSize;
    return true;
}

bool KWPictureSixteen::SaveToStream(KWFile& file)
{
    if (meFormat != KWPP_RGB565)
        SetPixelFormat(KWPP_RGB565, KWPCH_PLAIN);
    const uint64_t ullPixelBytes = static_cast<uint64_t>(muwWidth) * muwHeight * 2u;
    const uint32_t ulPixelBytes = static_cast<uint32_t>(ullPixelBytes);
    // Only whole 5-6-5 pictures can be described by the header.
    if ((meFormat != KWPP_RGB565 && ullPixelBytes != 0) || mulBufferSize < ullPixelBytes)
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
