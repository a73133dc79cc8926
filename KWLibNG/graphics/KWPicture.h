// A picture in memory, apart from any drawing surface: a packed pixel buffer
// with its format and size, converted, resized, filtered and cropped in
// place. The file formats are subclasses.
#pragma once

#include <cstdint>
#include <string>

#include "KWGeoPoint2D.h"
#include "KWGeoVector2D.h"

class KWDrawManager;
class KWFile;

enum KWPicturePixel : uint32_t
{
    KWPP_1BIT = 0,
    KWPP_8BIT = 1,
    KWPP_RGB555 = 2,  // red bits 10-14, green 5-9, blue 0-4
    KWPP_RGB565 = 3,  // red bits 11-15, green 5-10, blue 0-4
    KWPP_RGB24 = 4,   // bytes red, green, blue
    KWPP_32BIT = 5,
    KWPP_NONE = 0xFFFF,
};

enum KWPictureConversionHint : uint32_t
{
    KWPCH_PLAIN = 0,
};

enum KWPictureReSizeHint : uint32_t
{
    KWPRH_FAST = 0,
    KWPRH_SMOOTH = 1,
};

enum KWPictureExpandHint : uint32_t
{
    KWPEH_PLAIN = 0,
};

// What GetInfoFromFile tells about a file without loading it.
struct KWPictureFileInfo
{
    uint16_t muwWidth = 0;
    uint16_t muwHeight = 0;
    uint16_t muwBitsPerPixel = 0;
    uint32_t mulDataSize = 0;
};

bool CompareRGB16(uint16_t a, uint16_t b);
bool CompareRGB15(uint16_t a, uint16_t b);

class KWPicture
{
public:
    KWPicture();
    KWPicture(KWDrawManager* pManager, uint32_t ulSurfaceID);
    KWPicture(uint16_t uwWidth, uint16_t uwHeight, KWPicturePixel format);
    KWPicture(const KWPicture& other);
    virtual ~KWPicture();

    virtual void Erase();
    virtual KWPictureFileInfo* GetInfoFromFile(const std::string& strName);
    virtual bool LoadFromFile(const std::string& strName);
    virtual bool LoadFromStream(KWFile& file);
    virtual bool LoadFromSurface(KWDrawManager* pManager, uint32_t ulSurfaceID);
    virtual bool SaveToFile(const std::string& strName);
    virtual bool SaveToStream(KWFile& file);
    virtual bool SaveToSurface(KWDrawManager* pManager, uint32_t ulSurfaceID);
    virtual uint8_t* GetDataPointer() const { return mpData; }
    virtual uint32_t GetSize() const { return mulBufferSize; }
    virtual uint16_t GetWidth() const { return muwWidth; }
    virtual uint16_t GetHeight() const { return muwHeight; }
    virtual uint16_t GetPitch() const { return muwPitch; }
    virtual bool IsValid() const { return mulBufferSize != 0; }

    KWPicturePixel GetPixelFormat() const { return meFormat; }
    bool SetPixelFormat(KWPicturePixel target, KWPictureConversionHint hint);
    bool ConvertRGB16ToRGB15(KWPictureConversionHint hint);
    bool ConvertRGB15ToRGB16(KWPictureConversionHint hint);
    bool ConvertRGB15ToRGB24(KWPictureConversionHint hint);
    bool ConvertRGB16ToRGB24(KWPictureConversionHint hint);
    bool ConvertRGB24ToRGB15(KWPictureConversionHint hint);
    bool ConvertRGB24ToRGB16(KWPictureConversionHint hint);

    bool OperatorSetSize(const KWGeoVector2D& size, KWPictureReSizeHint hint);
    bool ResizeRGB1615(const KWGeoVector2D& size);
    bool ResizeRGB15Nice(const KWGeoVector2D& size);
    bool ResizeRGB16Nice(const KWGeoVector2D& size);
    bool OperatorCrop(const KWGeoPoint2D& origin, const KWGeoVector2D& size);
    KWPicture* GetCroppedPicture(const KWGeoPoint2D& origin, const KWGeoVector2D& size) const;
    bool OperatorExpand(const KWGeoVector2D& size, KWPictureExpandHint hint);
    bool FilterMedian(uint16_t uwWindowWidth, uint16_t uwWindowHeight);
    bool FilterMedianRGB15(uint16_t uwWindowWidth, uint16_t uwWindowHeight);
    bool FilterMedianRGB16(uint16_t uwWindowWidth, uint16_t uwWindowHeight);
    static uint16_t ComputeArrayOfPixelRGB16(const uint16_t* pBlock, uint16_t uwRowLength, uint16_t uwWidth,
                                             uint16_t uwHeight);
    static uint16_t ComputeArrayOfPixelRGB15(const uint16_t* pBlock, uint16_t uwRowLength, uint16_t uwWidth,
                                             uint16_t uwHeight);

    KWPicture& operator=(const KWPicture& other);
    void Clone(const KWPicture& other);

    // Bits per pixel of a format; 0 for none or an unknown value.
    static uint32_t BitsPerPixel(KWPicturePixel format);

protected:
    // The file operations of the subclasses: open the file, run the stream
    // operation through its virtual slot, close.
    bool LoadThroughStream(const std::string& strName);
    bool SaveThroughStream(const std::string& strName);
    bool ThroughFile(const std::string& strName, bool bSave);
    // Replaces the pixels by a buffer of the given size (owned from now on).
    void TakeBuffer(uint8_t* pData, uint32_t ulSize);
    // Null for a size the 32-bit buffer size cannot hold.
    static uint8_t* Allocate(uint64_t ullSize);
    // Width x height x bytes per pixel, computed without wrapping.
    uint64_t PixelBytes(uint32_t ulBytesPerPixel) const;

    KWPicturePixel meFormat = KWPP_NONE;
    KWPictureFileInfo mFileInfo;
    uint8_t* mpData = nullptr;
    uint32_t mulBufferSize = 0;
    uint16_t muwWidth = 0;
    uint16_t muwHeight = 0;
    uint16_t muwPitch = 0;
    KWGeoVector2D mvSize;

private:
    bool ConvertBetween16(bool bTo565);
    bool ConvertFrom16To24(bool bFrom565, const char* pszFailure);
    bool ConvertFrom24To16(bool bTo565);
    bool FilterMedianWith(uint16_t uwWindowWidth, uint16_t uwWindowHeight, bool (*pCompare)(uint16_t, uint16_t));
    bool ResizeNice(const KWGeoVector2D& size, bool b565);
    uint8_t* AllocateResized(const KWGeoVector2D& size, uint16_t& uwNewWidth, uint16_t& uwNewHeight) const;
    void TakeResized(uint8_t* pOut, uint16_t uwNewWidth, uint16_t uwNewHeight);
    bool Crop(const KWGeoPoint2D& origin, const KWGeoVector2D& size, uint8_t*& pOut, uint16_t& uwWidth,
              uint16_t& uwHeight, uint32_t& ulRowBytes) const;
};
