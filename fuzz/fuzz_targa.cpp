// Targa files, and the pixel formats a load can be turned into.
#include "FuzzSupport.h"
#include "KWPictureTarga.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t size)
{
    tw_fuzz::Initialize();
    tw_fuzz::RunOnStream(pData, size, [](KWFile& file) {
        KWPictureTarga picture;
        if (!picture.LoadFromStream(file))
            return;
        // The conversions act on one picture in turn, so each starts from what the one before
        // left.
        picture.SetPixelFormat(KWPP_RGB565, KWPCH_PLAIN);
        picture.SetPixelFormat(KWPP_RGB24, KWPCH_PLAIN);
        picture.SetPixelFormat(KWPP_RGB555, KWPCH_PLAIN);
        // Bounds the resizing work: 64 by 64 is 4096 pixels and still resized, 65 by 64 is not.
        if (static_cast<uint32_t>(picture.GetWidth()) * picture.GetHeight() <= 4096)
            picture.OperatorSetSize(KWGeoVector2D(3, 2), KWPRH_FAST);
    });
    return 0;
}
