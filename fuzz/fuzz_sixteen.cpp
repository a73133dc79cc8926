// 16-bit picture streams, and the operations that follow a load.
#include "FuzzSupport.h"
#include "KWPictureSixteen.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t size)
{
    tw_fuzz::Initialize();
    tw_fuzz::RunOnStream(pData, size, [](KWFile& file) {
        KWPictureSixteen picture;
        if (!picture.LoadFromStream(file))
        {
            // A refused picture is empty, whatever its header said.
            if (picture.GetWidth() != 0 || picture.GetHeight() != 0 || picture.GetPitch() != 0 || picture.IsValid())
                __builtin_trap();
            return;
        }
        // The cast makes the multiplication unsigned.
        const uint32_t ulPixels = static_cast<uint32_t>(picture.GetWidth()) * picture.GetHeight();
        // Each conversion starts from the result of the one before, and the picture ends as RGB565
        // for the steps below.
        picture.SetPixelFormat(KWPP_RGB555, KWPCH_PLAIN);
        picture.SetPixelFormat(KWPP_RGB24, KWPCH_PLAIN);
        picture.SetPixelFormat(KWPP_RGB565, KWPCH_PLAIN);
        // Keeps the slower steps to small pictures: 64 by 64 still passes, 64 by 65 does not.
        if (ulPixels <= 4096)
        {
            picture.FilterMedian(3, 3);
            // Adding 1 keeps both sides above zero: a 10 by 9 picture becomes 6 by 4.
            picture.OperatorSetSize(KWGeoVector2D(picture.GetWidth() / 2.0f + 1, picture.GetHeight() / 3.0f + 1),
                                    KWPRH_SMOOTH);
            // The cropped picture is a separate object that the caller must free.
            delete picture.GetCroppedPicture(KWGeoPoint2D(0, 0), KWGeoVector2D(1, 1));
        }
    });
    return 0;
}
