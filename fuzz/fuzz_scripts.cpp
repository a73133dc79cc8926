// Compiled script files, read into the code manager and looked up.
#include "FuzzSupport.h"
#include "SCSerialize.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t size)
{
    tw_fuzz::Initialize();
    std::FILE* pStream = tw_fuzz::OpenInput(pData, size);
    if (pStream == nullptr)
        return 0;
    tw_fuzz::Run([&] {
        KWFile file(pStream, true);
        VMCodeManager manager;
        manager.Load(&file);
        for (const auto& pClass : manager.mlistClasses)
            VMCodeManager::SearchFunction(manager.SearchClass(pClass->mstrClassName), "Main");
    });
    std::fclose(pStream);
    return 0;
}
