// Pictures in memory: pixel formats, resizing, median filter, cropping and
// the transfer to and from drawing surfaces.
#include "KWPicture.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "KWDrawManager.h"
#include "KWError.h"
#include "KWFile.h"

namespace
{

// Pixel access through memcpy: buffers hold packed rows of any width.
inline uint16_t ReadWord(const uint8_t* p)
{
    uint16_t uw;
    std::memcpy(&uw, p, 2);
    return uw;
}

inline void WriteWord(uint8_t* p, uint16_t uw)
{
    std::memcpy(p, &uw, 2);
}

// A float size truncated to a pixel count, refused outside 0..65535.
bool SizeFromFloat(float f, uint16_t& uwOut)
{
    // Written as a negated test so that NaN, which fails every comparison, is refused too. The
    // fraction is cut off: 65535.9 still passes and gives 65535.
    if (!(f >= 0.0f) || f >= 65536.0f)
        return false;
    uwOut = static_cast<uint16_t>(f);
    return true;
}

}  // namespace

// Orders pixels by one whole number made from their three channels. Different colours may share a
// key and then count as equal, which still is the strict ordering that std::nth_element requires.
bool CompareRGB16(uint16_t a, uint16_t b)
{
    const auto key = [](uint16_t p) { return ((p >> 11) + ((p & 0x07C0) >> 7) + (p & 0x1F)) / 3; };
    return key(a) < key(b);
}

bool CompareRGB15(uint16_t a, uint16_t b)
{
    const auto key = [](uint16_t p) { return (((p & 0x7C00) >> 11) + ((p & 0x03C0) >> 5) + (p & 0x1F)) / 3; };
    return key(a) < key(b);
}

KWPicture::KWPicture() {}

KWPicture::KWPicture(KWDrawManager* pManager, uint32_t ulSurfaceID)
{
    // The result is dropped here, so a caller who must know whether the load worked has to look at
    // the picture or call LoadFromSurface directly.
    LoadFromSurface(pManager, ulSurfaceID);
}

KWPicture::KWPicture(uint16_t uwWidth, uint16_t uwHeight, KWPicturePixel format) : meFormat(format)
{
    // Only RGB565 gets a buffer here. For another format, or when the allocation fails, the format
    // is recorded but no pixels or dimensions are set.
    if (format != KWPP_RGB565)
        return;
    const uint64_t ullSize = static_cast<uint64_t>(uwWidth) * uwHeight * 2u;
    mpData = Allocate(ullSize);
    if (mpData == nullptr)
        return;
    mulBufferSize = static_cast<uint32_t>(ullSize);
    muwWidth = uwWidth;
    muwHeight = uwHeight;
    muwPitch = static_cast<uint16_t>(uwWidth * 2u);
}

KWPicture::KWPicture(const KWPicture& other)
{
    // Clone is used instead of plain assignment because assignment leaves out the file information
    // and mvSize.
    Clone(other);
}

KWPicture::~KWPicture()
{
    // The qualified name runs this class's own Erase; the derived part of the object is already
    // destroyed at this point.
    KWPicture::Erase();
}

// The block comes from calloc, so it must be released with std::free, as TakeBuffer and Erase do.
// A size of 0 still gets one byte, so a null answer means failure and not an empty picture.
uint8_t* KWPicture::Allocate(uint64_t ullSize)
{
    // The buffer's size is kept in 32 bits: a larger one cannot be described.
    if (ullSize > UINT32_MAX)
        return nullptr;
    // Zeroed so that pixels no operation reaches are black, not garbage.
    return static_cast<uint8_t*>(std::calloc(ullSize == 0 ? 1 : ullSize, 1));
}

// The size that tightly packed pixels need, worked out in 64 bits because 65535 x 65535 pixels of
// 2 bytes no longer fit in 32. The pixel loops compare it with mulBufferSize before they touch the
// buffer.
uint64_t KWPicture::PixelBytes(uint32_t ulBytesPerPixel) const
{
    return static_cast<uint64_t>(muwWidth) * muwHeight * ulBytesPerPixel;
}

// Takes ownership of a block made by Allocate and frees the old one, so call it only after the
// last read of the old pixels. Format, dimensions and pitch are left to the caller, who must set
// them to match.
void KWPicture::TakeBuffer(uint8_t* pData, uint32_t ulSize)
{
    std::free(mpData);
    mpData = pData;
    mulBufferSize = ulSize;
}

// Width, height, pitch and format stay as they were. With the buffer size at 0, the size checks in
// the conversions, resizes and filters then refuse a picture whose dimensions are not zero.
void KWPicture::Erase()
{
    std::free(mpData);
    mpData = nullptr;
    mulBufferSize = 0;
}

uint32_t KWPicture::BitsPerPixel(KWPicturePixel format)
{
    // Indexed by the enum's value, so the entries must keep the enum's order and the bound below
    // must grow with it. An unknown format gives 0, which Crop reports as an error.
    static const uint32_t kBits[] = {1, 8, 16, 16, 24, 32};
    return static_cast<uint32_t>(format) < 6 ? kBits[format] : 0;
}

KWPictureFileInfo* KWPicture::GetInfoFromFile(const std::string& /*strName*/)
{
    // The name is ignored and nothing is read. The pointer leads into this object, so the caller
    // must not free it or use it after the picture is gone.
    return &mFileInfo;
}

bool KWPicture::LoadFromFile(const std::string& /*strName*/)
{
    // This class itself knows no file format, so this function and the three after it ignore their
    // argument and refuse.
    return false;
}

bool KWPicture::LoadFromStream(KWFile& /*file*/)
{
    return false;
}

bool KWPicture::SaveToFile(const std::string& /*strName*/)
{
    return false;
}

bool KWPicture::SaveToStream(KWFile& /*file*/)
{
    return false;
}

bool KWPicture::LoadThroughStream(const std::string& strName)
{
    return ThroughFile(strName, false);
}

bool KWPicture::SaveThroughStream(const std::string& strName)
{
    return ThroughFile(strName, true);
}

// Shared body of LoadThroughStream and SaveThroughStream: it opens the file in the right mode and
// leaves the content to LoadFromStream or SaveToStream.
bool KWPicture::ThroughFile(const std::string& strName, bool bSave)
{
    KWFile file;
    // Open answers 0 for success, unlike the bool functions here.
    if (file.Open(strName, bSave ? KWFile::kModeWrite : KWFile::kModeRead) != 0)
        return false;
    // The result is kept until after Close, so the file is closed whether or not the transfer
    // worked.
    const bool bDone = bSave ? SaveToStream(file) : LoadFromStream(file);
    file.Close();
    return bDone;
}

bool KWPicture::LoadFromSurface(KWDrawManager* pManager, uint32_t ulSurfaceID)
{
    KWDrawViewport viewport;
    if (pManager == nullptr || !pManager->GetSurfaceViewport(ulSurfaceID, viewport, 0))
        return false;
    const uint32_t ulRowBytes = static_cast<uint32_t>(viewport.muwWidth) * 2u;
    // The new block is obtained before the old picture is touched, so a failure leaves the picture
    // as it was. The locked surface has to be released on this path too.
    uint8_t* pData = Allocate(static_cast<uint64_t>(ulRowBytes) * viewport.muwHeight);
    if (pData == nullptr)
    {
        pManager->ReleaseSurfaceViewport(viewport);
        return false;
    }
    // Source and target rows advance by different steps. A surface 100 pixels wide may have a
    // pitch of 256 bytes, while its packed row here takes 200, so one copy of the whole block
    // would shear the image.
    const uint8_t* pRow = reinterpret_cast<const uint8_t*>(viewport.mpuwPixels);
    for (uint32_t y = 0; y < viewport.muwHeight; ++y, pRow += viewport.mulPitch)
        std::memcpy(pData + static_cast<size_t>(y) * ulRowBytes, pRow, ulRowBytes);
    pManager->ReleaseSurfaceViewport(viewport);
    TakeBuffer(pData, ulRowBytes * viewport.muwHeight);
    meFormat = pManager->GetBitDepth() == 16 ? KWPP_RGB565 : KWPP_RGB555;
    muwWidth = viewport.muwWidth;
    muwHeight = viewport.muwHeight;
    muwPitch = static_cast<uint16_t>(ulRowBytes);
    return true;
}

// Nothing is scaled: the picture must have exactly the surface's dimensions. The conversion to the
// screen's depth works on the picture itself, so an RGB24 picture stays 16-bit afterwards and has
// lost its low colour bits, even if the surface then cannot be locked.
bool KWPicture::SaveToSurface(KWDrawManager* pManager, uint32_t ulSurfaceID)
{
    if (pManager == nullptr || pManager->GetWidth(ulSurfaceID) != muwWidth ||
        pManager->GetHeight(ulSurfaceID) != muwHeight)
        return false;
    const int16_t swDepth = pManager->GetBitDepth();
    // The answers of both conversions can be ignored: a failed one leaves either a format or a
    // buffer size that the test below refuses.
    if (swDepth == 16 && meFormat != KWPP_RGB565)
        SetPixelFormat(KWPP_RGB565, KWPCH_PLAIN);
    else if (swDepth == 15 && meFormat != KWPP_RGB555)
        SetPixelFormat(KWPP_RGB555, KWPCH_PLAIN);
    // Only 16-bit pixels that fill the whole picture can go into a surface.
    const uint32_t ulRowBytes = static_cast<uint32_t>(muwWidth) * 2u;
    if ((meFormat != KWPP_RGB565 && meFormat != KWPP_RGB555) || mulBufferSize < PixelBytes(2))
        return false;
    KWDrawViewport viewport;
    if (!pManager->GetSurfaceViewport(ulSurfaceID, viewport, 0))
        return false;
    // The picture's rows are packed, while the surface's rows lie mulPitch bytes apart, so they
    // are copied one by one.
    uint8_t* pRow = reinterpret_cast<uint8_t*>(viewport.mpuwPixels);
    for (uint32_t y = 0; y < muwHeight; ++y, pRow += viewport.mulPitch)
        std::memcpy(pRow, mpData + static_cast<size_t>(y) * ulRowBytes, ulRowBytes);
    pManager->ReleaseSurfaceViewport(viewport);
    return true;
}

// Finds the conversion for the current format and the target in a table of member functions and
// runs it on this picture. A request for the format it already has answers false, so callers test
// for that first, as SaveToSurface does. The hint is passed on, but none of the six conversions
// uses it.
bool KWPicture::SetPixelFormat(KWPicturePixel target, KWPictureConversionHint hint)
{
    using Conversion = bool (KWPicture::*)(KWPictureConversionHint);
    struct Pair
    {
        KWPicturePixel meFrom, meTo;
        Conversion mpRun;
    };
    // The only six conversions; any other pair, the same format included, is refused.
    static const Pair kPairs[] = {
        {KWPP_RGB565, KWPP_RGB555, &KWPicture::ConvertRGB16ToRGB15},
        {KWPP_RGB565, KWPP_RGB24, &KWPicture::ConvertRGB16ToRGB24},
        {KWPP_RGB555, KWPP_RGB565, &KWPicture::ConvertRGB15ToRGB16},
        {KWPP_RGB555, KWPP_RGB24, &KWPicture::ConvertRGB15ToRGB24},
        {KWPP_RGB24, KWPP_RGB555, &KWPicture::ConvertRGB24ToRGB15},
        {KWPP_RGB24, KWPP_RGB565, &KWPicture::ConvertRGB24ToRGB16},
    };
    for (const Pair& pair : kPairs)
    {
        if (pair.meFrom == meFormat && pair.meTo == target)
            return (this->*pair.mpRun)(hint);
    }
    return false;
}

// Works in place, since both formats take 2 bytes per pixel; buffer and pitch stay valid. Blue
// keeps its place while red and green move by one bit. Going to 565 leaves green's lowest bit 0,
// so white 0x7FFF becomes 0xFFDF; going back drops that bit, and 0xFFFF becomes 0x7FFF.
bool KWPicture::ConvertBetween16(bool bTo565)
{
    const uint32_t ulPixels = static_cast<uint32_t>(muwWidth) * muwHeight;
    // This also keeps i * 2u from wrapping, because a 32-bit buffer size can then hold all the
    // pixels.
    if (mulBufferSize < PixelBytes(2))
        return false;
    for (uint32_t i = 0; i < ulPixels; ++i)
    {
        const uint16_t p = ReadWord(mpData + i * 2u);
        WriteWord(mpData + i * 2u, bTo565 ? static_cast<uint16_t>((p & 0x001F) | ((p & 0x7FE0) << 1))
                                          : static_cast<uint16_t>((p & 0x001F) | ((p & 0xFFC0) >> 1)));
    }
    meFormat = bTo565 ? KWPP_RGB565 : KWPP_RGB555;
    return true;
}

// Builds a new buffer with red first, then green, then blue. On failure the old pixels and format
// remain, and pszFailure is the message reported.
bool KWPicture::ConvertFrom16To24(bool bFrom565, const char* pszFailure)
{
    const uint32_t ulPixels = static_cast<uint32_t>(muwWidth) * muwHeight;
    if (mulBufferSize < PixelBytes(2))
        return false;
    uint8_t* pOut = Allocate(static_cast<uint64_t>(ulPixels) * 3u);
    if (pOut == nullptr)
    {
        KWError(false, __FILE__, __LINE__, "%s", pszFailure);
        return false;
    }
    for (uint32_t i = 0; i < ulPixels; ++i)
    {
        const uint16_t p = ReadWord(mpData + i * 2u);
        uint8_t* q = pOut + i * 3u;
        if (bFrom565)
        {
            // Each channel moves to the top of its byte and the low bits stay 0, so full white
            // becomes 248, 252, 248 from RGB565 and 248, 248, 248 from RGB555.
            q[0] = static_cast<uint8_t>((p >> 11) << 3);
            q[1] = static_cast<uint8_t>((p & 0x07E0) >> 3);
            q[2] = static_cast<uint8_t>((p & 0x001F) << 3);
        }
        else
        {
            q[0] = static_cast<uint8_t>((p & 0x7C00) >> 7);
            q[1] = static_cast<uint8_t>((p & 0x03E0) >> 2);
            q[2] = static_cast<uint8_t>((p & 0x001F) << 3);
        }
    }
    // The old pixels are freed here, so this must follow the loop that reads them.
    TakeBuffer(pOut, static_cast<uint32_t>(PixelBytes(3)));
    meFormat = KWPP_RGB24;
    muwPitch = static_cast<uint16_t>(muwWidth * 3u);
    return true;
}

// Keeps the upper bits of each byte and drops the rest, with no rounding or dithering. The colour
// 200, 100, 50 becomes 0xCB26 in RGB565 and 0x6586 in RGB555. The smaller result goes into a new
// buffer, so a failed allocation leaves the picture unchanged.
bool KWPicture::ConvertFrom24To16(bool bTo565)
{
    const uint32_t ulPixels = static_cast<uint32_t>(muwWidth) * muwHeight;
    if (mulBufferSize < PixelBytes(3))
        return false;
    uint8_t* pOut = Allocate(static_cast<uint64_t>(ulPixels) * 2u);
    if (pOut == nullptr)
    {
        KWError(false, __FILE__, __LINE__, "Unable to allocate new picture when trying to convert from 24 to 16 bits");
        return false;
    }
    for (uint32_t i = 0; i < ulPixels; ++i)
    {
        const uint8_t* q = mpData + i * 3u;
        const uint16_t p = bTo565 ? static_cast<uint16_t>(((q[0] & 0xF8) << 8) | ((q[1] & 0xFC) << 3) | (q[2] >> 3))
                                  : static_cast<uint16_t>(((q[0] & 0xF8) << 7) | ((q[1] & 0xF8) << 2) | (q[2] >> 3));
        WriteWord(pOut + i * 2u, p);
    }
    TakeBuffer(pOut, static_cast<uint32_t>(PixelBytes(2)));
    meFormat = bTo565 ? KWPP_RGB565 : KWPP_RGB555;
    muwPitch = static_cast<uint16_t>(muwWidth * 2u);
    return true;
}

// These six functions share one signature so that the table in SetPixelFormat can hold them; the
// work is done in the three shared converters above.
bool KWPicture::ConvertRGB16ToRGB15(KWPictureConversionHint /*hint*/)
{
    return ConvertBetween16(false);
}

bool KWPicture::ConvertRGB15ToRGB16(KWPictureConversionHint /*hint*/)
{
    return ConvertBetween16(true);
}

bool KWPicture::ConvertRGB15ToRGB24(KWPictureConversionHint /*hint*/)
{
    return ConvertFrom16To24(false, "Unable to allocate new picture when trying to convert from 15 to 24 bits");
}

bool KWPicture::ConvertRGB16ToRGB24(KWPictureConversionHint /*hint*/)
{
    return ConvertFrom16To24(true, "Unable to allocate new picture when trying to convert from 16 to 24 bits");
}

bool KWPicture::ConvertRGB24ToRGB15(KWPictureConversionHint /*hint*/)
{
    return ConvertFrom24To16(false);
}

bool KWPicture::ConvertRGB24ToRGB16(KWPictureConversionHint /*hint*/)
{
    return ConvertFrom24To16(true);
}

// Resizes 16-bit pictures only; an RGB24 picture must be converted first. The fast way moves
// single pixels, the smooth way averages blocks, and another hint is refused.
bool KWPicture::OperatorSetSize(const KWGeoVector2D& size, KWPictureReSizeHint hint)
{
    if (meFormat != KWPP_RGB555 && meFormat != KWPP_RGB565)
        return false;
    if (hint == KWPRH_FAST)
        return ResizeRGB1615(size);
    if (hint == KWPRH_SMOOTH)
        return meFormat == KWPP_RGB555 ? ResizeRGB15Nice(size) : ResizeRGB16Nice(size);
    return false;
}

// Checks the new size and the old buffer, then allocates the target. Null covers both a refused
// size and a lack of memory, though only the latter is reported, and the two output sizes may then
// be unset. The caller owns the block until TakeResized takes it over.
uint8_t* KWPicture::AllocateResized(const KWGeoVector2D& size, uint16_t& uwNewWidth, uint16_t& uwNewHeight) const
{
    if (!SizeFromFloat(size.x, uwNewWidth) || !SizeFromFloat(size.y, uwNewHeight) || mulBufferSize < PixelBytes(2))
        return nullptr;
    uint8_t* pOut = Allocate(static_cast<uint64_t>(uwNewWidth) * uwNewHeight * 2u);
    if (pOut == nullptr)
        KWError(false, __FILE__, __LINE__, "Unable to allocate a new picture to resize the old one");
    return pOut;
}

// Must be the last step of a resize: it frees the old pixels and overwrites the old dimensions,
// which the loops still need. The 32-bit product cannot wrap, since Allocate has already accepted
// the same size in 64 bits.
void KWPicture::TakeResized(uint8_t* pOut, uint16_t uwNewWidth, uint16_t uwNewHeight)
{
    TakeBuffer(pOut, static_cast<uint32_t>(uwNewWidth) * uwNewHeight * 2u);
    muwWidth = uwNewWidth;
    muwHeight = uwNewHeight;
    muwPitch = static_cast<uint16_t>(uwNewWidth * 2u);
}

// Walks the old pixels and drops each at its scaled place. Shrinking 4 columns to 2 sends them to
// 0, 0, 1, 1, and the later pixel wins. Enlarging 2 columns to 4 sends them to 0 and 2, and
// columns 1 and 3 keep the black they were allocated with.
bool KWPicture::ResizeRGB1615(const KWGeoVector2D& size)
{
    uint16_t uwNewWidth, uwNewHeight;
    uint8_t* pOut = AllocateResized(size, uwNewWidth, uwNewHeight);
    if (pOut == nullptr)
        return false;
    // If the old width or height is 0 its ratio is not a usable number, but then no pixel is
    // visited either.
    const float rx = static_cast<float>(uwNewWidth) / static_cast<float>(muwWidth);
    const float ry = static_cast<float>(uwNewHeight) / static_cast<float>(muwHeight);
    float fRow = 0.0f;
    for (uint32_t y = 0; y < muwHeight; ++y, fRow += ry)
    {
        const uint32_t ulRow = static_cast<uint32_t>(fRow);
        float fColumn = 0.0f;
        for (uint32_t x = 0; x < muwWidth; ++x, fColumn += rx)
        {
            const uint32_t ulColumn = static_cast<uint32_t>(fColumn);
            // The running sums may drift past the last pixel on long rows.
            if (ulColumn < uwNewWidth && ulRow < uwNewHeight)
                std::memcpy(pOut + (static_cast<size_t>(ulRow) * uwNewWidth + ulColumn) * 2u,
                            mpData + (static_cast<size_t>(y) * muwWidth + x) * 2u, 2);
        }
    }
    TakeResized(pOut, uwNewWidth, uwNewHeight);
    return true;
}

bool KWPicture::ResizeRGB15Nice(const KWGeoVector2D& size)
{
    return ResizeNice(size, false);
}

bool KWPicture::ResizeRGB16Nice(const KWGeoVector2D& size)
{
    return ResizeNice(size, true);
}

// Walks the new pixels and gives each the average of a block of old ones. From 4 columns to 2 the
// step is 2, with blocks of 2 at columns 0 and 2. From 2 to 4 the step is 0.5 and single columns
// 0, 0, 1, 1 are repeated. Block sizes are cut to whole pixels: from 5 to 2 the step is 2.5, the
// blocks start at 0 and 2, and column 4 is not counted.
bool KWPicture::ResizeNice(const KWGeoVector2D& size, bool b565)
{
    uint16_t uwNewWidth, uwNewHeight;
    uint8_t* pOut = AllocateResized(size, uwNewWidth, uwNewHeight);
    if (pOut == nullptr)
        return false;
    const uint32_t ulOldPixels = static_cast<uint32_t>(muwWidth) * muwHeight;
    const float sx = static_cast<float>(muwWidth) / size.x;
    const float sy = static_cast<float>(muwHeight) / size.y;
    // The lower limit of 1 keeps blocks from being empty when enlarging. The upper limit matters
    // for a new size of 0, where the ratio is infinite and could not be cast to an integer.
    const uint32_t ulBlockWidth = std::max<uint32_t>(1u, static_cast<uint32_t>(std::min(sx, 65535.0f)));
    const uint32_t ulBlockHeight = std::max<uint32_t>(1u, static_cast<uint32_t>(std::min(sy, 65535.0f)));
    const uint16_t* pSource = reinterpret_cast<const uint16_t*>(mpData);
    float fy = 0.0f;
    // A picture without pixels skips the loop, because muwWidth - 1u or muwHeight - 1u would wrap
    // below; the result is then all black.
    for (uint32_t j = 0; j < uwNewHeight && ulOldPixels != 0; ++j, fy += sy)
    {
        float fx = 0.0f;
        for (uint32_t i = 0; i < uwNewWidth; ++i, fx += sx)
        {
            // Blocks are kept inside the picture: the running sums may drift
            // past its last row or column.
            const uint32_t bx = std::min<uint32_t>(static_cast<uint32_t>(fx), muwWidth - 1u);
            const uint32_t by = std::min<uint32_t>(static_cast<uint32_t>(fy), muwHeight - 1u);
            // Blocks at the right and bottom edges are cut short. As bx and by lie inside the
            // picture, at least one pixel remains.
            const uint16_t uwW = static_cast<uint16_t>(std::min<uint32_t>(ulBlockWidth, muwWidth - bx));
            const uint16_t uwH = static_cast<uint16_t>(std::min<uint32_t>(ulBlockHeight, muwHeight - by));
            const uint16_t* pBlock = pSource + static_cast<size_t>(by) * muwWidth + bx;
            const uint16_t uwPixel = b565 ? ComputeArrayOfPixelRGB16(pBlock, muwWidth, uwW, uwH)
                                          : ComputeArrayOfPixelRGB15(pBlock, muwWidth, uwW, uwH);
            WriteWord(pOut + (static_cast<size_t>(j) * uwNewWidth + i) * 2u, uwPixel);
        }
    }
    TakeResized(pOut, uwNewWidth, uwNewHeight);
    return true;
}

namespace
{
// The average of a block, channel by channel. Sums are kept in 32 bits so
// that blocks of any size average correctly; each average stays within its
// channel, so it goes back in place unmasked.
template <uint16_t uwRedMask, int iRedShift, uint16_t uwGreenMask>
uint16_t AverageBlock(const uint16_t* pBlock, uint16_t uwRowLength, uint16_t uwWidth, uint16_t uwHeight)
{
    uint32_t ulRed = 0, ulGreen = 0, ulBlue = 0;
    for (uint32_t y = 0; y < uwHeight; ++y)
    {
        const uint16_t* pRow = pBlock + static_cast<size_t>(y) * uwRowLength;
        for (uint32_t x = 0; x < uwWidth; ++x)
        {
            const uint16_t p = pRow[x];
            ulRed += (p & uwRedMask) >> iRedShift;
            ulGreen += (p & uwGreenMask) >> 5;
            ulBlue += p & 0x1F;
        }
    }
    // The division rounds down: 0xF800 and 0x0000 average to red 15, which is 0x7800. An empty
    // block answers 0 instead of dividing by zero.
    const uint32_t n = static_cast<uint32_t>(uwWidth) * uwHeight;
    if (n == 0)
        return 0;
    return static_cast<uint16_t>(((ulRed / n) << iRedShift) | ((ulGreen / n) << 5) | (ulBlue / n));
}
}  // namespace

uint16_t KWPicture::ComputeArrayOfPixelRGB16(const uint16_t* pBlock, uint16_t uwRowLength, uint16_t uwWidth,
                                             uint16_t uwHeight)
{
    // The green mask leaves out green's lowest bit, so a block of 0xFFFF averages to 0xFFDF.
    return AverageBlock<0xF800, 11, 0x07C0>(pBlock, uwRowLength, uwWidth, uwHeight);
}

uint16_t KWPicture::ComputeArrayOfPixelRGB15(const uint16_t* pBlock, uint16_t uwRowLength, uint16_t uwWidth,
                                             uint16_t uwHeight)
{
    return AverageBlock<0x7C00, 10, 0x03E0>(pBlock, uwRowLength, uwWidth, uwHeight);
}

// Picks the comparison that fits the pixel layout; other formats are refused without a change.
bool KWPicture::FilterMedian(uint16_t uwWindowWidth, uint16_t uwWindowHeight)
{
    if (meFormat == KWPP_RGB555)
        return FilterMedianRGB15(uwWindowWidth, uwWindowHeight);
    if (meFormat == KWPP_RGB565)
        return FilterMedianRGB16(uwWindowWidth, uwWindowHeight);
    return false;
}

bool KWPicture::FilterMedianRGB15(uint16_t uwWindowWidth, uint16_t uwWindowHeight)
{
    return FilterMedianWith(uwWindowWidth, uwWindowHeight, CompareRGB15);
}

bool KWPicture::FilterMedianRGB16(uint16_t uwWindowWidth, uint16_t uwWindowHeight)
{
    return FilterMedianWith(uwWindowWidth, uwWindowHeight, CompareRGB16);
}

// Gives each pixel the middle entry of the window around it, ordered by pCompare. Results go to a
// separate buffer, because later windows must still see the unfiltered neighbours.
bool KWPicture::FilterMedianWith(uint16_t uwWindowWidth, uint16_t uwWindowHeight, bool (*pCompare)(uint16_t, uint16_t))
{
    const uint32_t ulPixels = static_cast<uint32_t>(muwWidth) * muwHeight;
    const uint32_t n = static_cast<uint32_t>(uwWindowWidth) * uwWindowHeight;
    // An empty window is refused, since entry n / 2 would not exist.
    if (n == 0 || mulBufferSize < PixelBytes(2))
        return false;
    uint8_t* pOut = Allocate(static_cast<uint64_t>(ulPixels) * 2u);
    if (pOut == nullptr)
        return false;
    // A 3 x 3 window reaches 1 cell each way and has 9 entries, of which entry 4 is taken. A 4 x 1
    // window also reaches 1 cell, so it has 3 cells and one spare 0 and takes entry 2, the middle
    // one of three non-black pixels.
    const int32_t slHalfW = (uwWindowWidth - 1) / 2;
    const int32_t slHalfH = (uwWindowHeight - 1) / 2;
    // An even window covers one cell fewer; its spare entries count as 0
    // like the cells outside the picture.
    std::vector<uint16_t> window(n);
    for (int32_t y = 0; y < muwHeight; ++y)
    {
        for (int32_t x = 0; x < muwWidth; ++x)
        {
            // The window is cleared for each pixel because the selection below reorders it and
            // cells outside the picture are skipped, not written. In a corner at most 4 cells of a
            // 3 x 3 window lie inside, so the zeros decide the result.
            std::fill(window.begin(), window.end(), 0);
            uint32_t k = 0;
            for (int32_t wy = y - slHalfH; wy <= y + slHalfH; ++wy)
            {
                for (int32_t wx = x - slHalfW; wx <= x + slHalfW; ++wx, ++k)
                {
                    if (wx >= 0 && wx < muwWidth && wy >= 0 && wy < muwHeight)
                        window[k] = ReadWord(mpData + (static_cast<size_t>(wy) * muwWidth + wx) * 2u);
                }
            }
            // Only the wanted entry has to be in its sorted place, so this is cheaper than a full
            // sort for every pixel.
            std::nth_element(window.begin(), window.begin() + n / 2, window.end(), pCompare);
            WriteWord(pOut + (static_cast<size_t>(y) * muwWidth + x) * 2u, window[n / 2]);
        }
    }
    TakeBuffer(pOut, static_cast<uint32_t>(PixelBytes(2)));
    return true;
}

// Copies a rectangle into a new packed buffer for OperatorCrop and GetCroppedPicture without
// changing this picture. On true the caller owns pOut; on false there is no buffer to free, though
// the output sizes may already be written.
bool KWPicture::Crop(const KWGeoPoint2D& origin, const KWGeoVector2D& size, uint8_t*& pOut, uint16_t& uwWidth,
                     uint16_t& uwHeight, uint32_t& ulRowBytes) const
{
    const uint32_t ulBits = BitsPerPixel(meFormat);
    if (ulBits == 0)
    {
        KWError(false, __FILE__, __LINE__, "Unknown picture format");
        return false;
    }
    // Nothing is clipped: a rectangle that leaves the picture is refused
    // rather than read past the buffer.
    if (!SizeFromFloat(size.x, uwWidth) || !SizeFromFloat(size.y, uwHeight) || !(origin.x >= 0.0f) ||
        !(origin.y >= 0.0f) || origin.x >= 65536.0f || origin.y >= 65536.0f ||
        static_cast<uint32_t>(origin.x) + uwWidth > muwWidth || static_cast<uint32_t>(origin.y) + uwHeight > muwHeight)
    {
        KWError(false, __FILE__, __LINE__, "The cropping rectangle lies outside the picture");
        return false;
    }
    ulRowBytes = static_cast<uint32_t>(uwWidth) * ulBits / 8u;
    // The byte offset of the first pixel: with 24 bits, a pitch of 300 and the origin 10, 2 it is
    // 30 + 600 = 630. Doubles hold such offsets exactly where a float would round large ones.
    const uint64_t ullFirst = static_cast<uint64_t>(std::ceil(static_cast<double>(ulBits) * origin.x / 8.0) +
                                                    static_cast<double>(muwPitch) * origin.y);
    // The test above compares dimensions only; this one makes sure that the last row also ends
    // inside the buffer. A height of 0 is left out because uwHeight - 1 would turn into a huge
    // number.
    if (uwHeight != 0 &&
        ullFirst + static_cast<uint64_t>(uwHeight - 1) * muwPitch + ulRowBytes > static_cast<uint64_t>(mulBufferSize))
    {
        KWError(false, __FILE__, __LINE__, "The cropping rectangle lies outside the picture");
        return false;
    }
    pOut = Allocate(static_cast<uint64_t>(ulRowBytes) * uwHeight);
    if (pOut == nullptr)
    {
        KWError(false, __FILE__, __LINE__, "Unable to allocate a chunk of ram to resize the picture");
        return false;
    }
    // Source rows lie muwPitch apart, while target rows are packed, so ulRowBytes becomes the
    // pitch of the result.
    for (uint32_t r = 0; r < uwHeight; ++r)
        std::memcpy(pOut + static_cast<size_t>(r) * ulRowBytes, mpData + ullFirst + static_cast<uint64_t>(r) * muwPitch,
                    ulRowBytes);
    return true;
}

// Replaces the picture by its own cut-out. Crop has finished reading before TakeBuffer frees the
// old pixels, and a refused rectangle leaves everything as it was.
bool KWPicture::OperatorCrop(const KWGeoPoint2D& origin, const KWGeoVector2D& size)
{
    uint8_t* pOut = nullptr;
    uint16_t uwWidth, uwHeight;
    uint32_t ulRowBytes;
    if (!Crop(origin, size, pOut, uwWidth, uwHeight, ulRowBytes))
        return false;
    TakeBuffer(pOut, ulRowBytes * uwHeight);
    muwWidth = uwWidth;
    muwHeight = uwHeight;
    muwPitch = static_cast<uint16_t>(ulRowBytes);
    return true;
}

// Like OperatorCrop, but the result is a new picture that the caller must delete, or null if the
// rectangle is refused. It is a plain KWPicture whatever the class of the source.
KWPicture* KWPicture::GetCroppedPicture(const KWGeoPoint2D& origin, const KWGeoVector2D& size) const
{
    uint8_t* pOut = nullptr;
    uint16_t uwWidth, uwHeight;
    uint32_t ulRowBytes;
    if (!Crop(origin, size, pOut, uwWidth, uwHeight, ulRowBytes))
        return nullptr;
    KWPicture* pPicture = new KWPicture();
    pPicture->meFormat = meFormat;
    // Copied unchanged, so it still describes the source and not the cut-out.
    pPicture->mFileInfo = mFileInfo;
    pPicture->TakeBuffer(pOut, ulRowBytes * uwHeight);
    pPicture->muwWidth = uwWidth;
    pPicture->muwHeight = uwHeight;
    pPicture->muwPitch = static_cast<uint16_t>(ulRowBytes);
    return pPicture;
}

// Expanding is not supported: both arguments are ignored and the picture stays as it is.
bool KWPicture::OperatorExpand(const KWGeoVector2D& /*size*/, KWPictureExpandHint /*hint*/)
{
    return false;
}

// Copies pixels, format, dimensions and pitch, but not the file information or mvSize; Clone adds
// those.
KWPicture& KWPicture::operator=(const KWPicture& other)
{
    if (&other == this)
        return *this;
    // The copy is allocated before the old buffer is given up, so a lack of memory leaves this
    // picture whole. The caller gets no sign of it, as the return value is the same.
    uint8_t* pCopy = Allocate(other.mulBufferSize);
    if (pCopy == nullptr)
        return *this;
    // A source with no pixels may have a null pointer, which memcpy must not be given even for 0
    // bytes.
    if (other.mulBufferSize != 0)
        std::memcpy(pCopy, other.mpData, other.mulBufferSize);
    TakeBuffer(pCopy, other.mulBufferSize);
    meFormat = other.meFormat;
    muwWidth = other.muwWidth;
    muwHeight = other.muwHeight;
    // The pitch follows the pixels it describes.
    muwPitch = other.muwPitch;
    return *this;
}

// The complete copy: assignment does the pixels, then the two members it leaves out follow.
void KWPicture::Clone(const KWPicture& other)
{
    if (&other == this)
        return;
    *this = other;
    mFileInfo = other.mFileInfo;
    mvSize = other.mvSize;
}
