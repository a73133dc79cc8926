// Resource files attached to the resource manager, then every getter on the
// registered ids a small file can hold, a dismiss and the getters again.
#include "FuzzSupport.h"
#include "KWResourceManager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t size)
{
    tw_fuzz::Initialize();
    tw_fuzz::WriteInput("input.res", pData, size);
    tw_fuzz::Run([&] {
        KWResourceManager manager;
        manager.AttachResourceFile("input.res");
        for (int iPass = 0; iPass < 2; ++iPass)
        {
            for (int32_t slId = -1; slId < 48; ++slId)
            {
                // Unregistered ids only repeat one report; two of them are enough.
                if (slId > 0 && slId != 47 && !manager.HasTextResource(slId))
                    continue;
                uint32_t ulSurface = 0;
                KWGeoVector2D dimension;
                std::wstring wstr;
                std::string str;
                manager.GetSurfaceForResource(slId, 0u, ulSurface);
                manager.GetSurfaceForResource(slId, 5u, ulSurface);
                manager.GetDimension(slId, dimension);
                manager.GetNumberOfPictureOfCollection(slId);
                manager.GetNumberOfStringOfCollection(slId);
                manager.GetNumberOfSampleOfCollection(slId);
                manager.GetStringForResource(slId, 0, wstr);
                manager.GetSampleForResource(slId, 1, str);
                manager.GetHotSpotForMouse(slId);
                manager.GetFrameLengthForMouse(slId);
                manager.GetFlagsForMouse(slId);
                if (iPass == 0 && manager.HasPictureResource(slId))
                    manager.DismissResource(slId);
            }
        }
    });
    return 0;
}
