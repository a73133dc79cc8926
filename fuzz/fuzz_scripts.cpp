// Compiled script files, read into the code manager and looked up.
#include "FuzzSupport.h"
#include "SCSerialize.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t size)
{
    tw_fuzz::Initialize();
    tw_fuzz::RunOnStream(pData, size, [](KWFile& file) {
        VMCodeManager manager;
        manager.Load(&file);
        for (const auto& pClass : manager.mlistClasses)
            VMCodeManager::SearchFunction(manager.SearchClass(pClass->mstrClassName), "Main");
    });
    return 0;
}
