// The description store, loaded whole and on demand; every record is then
// asked for.
#include "CResDataBase.h"
#include "FuzzSupport.h"

// Each input is loaded twice, first whole and then on demand, from the same file on disk.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t size)
{
    tw_fuzz::Initialize();
    tw_fuzz::WriteInput("store.res", pData, size);
    for (bool bOnDemand : {false, true})
    {
        tw_fuzz::Run([&] {
            try
            {
                if (!CResDataBase::Load("store.res", bOnDemand))
                    return;
                const uint32_t ulBase = CResDataBase::GetBaseIdentifier();
                // The cap of 256 records bounds the work when a file claims a huge count.
                for (uint32_t ul = 0; ul < CResDataBase::GetResourceCnt() && ul < 256; ++ul)
                {
                    // The inner try keeps one faulty record from ending the loop, so the records
                    // after it are still asked for.
                    try
                    {
                        if (CResDataBase* pResource = CResDataBase::GetResource(ulBase + ul))
                            pResource->CheckIntegrity();
                    }
                    catch (const CResDataBase::SSerializeError&)
                    {
                    }
                }
            }
            catch (const CResDataBase::SSerializeError&)
            {
            }
        });
        // Outside the body, so it is reached after a failed load too and the second mode starts
        // empty.
        CResDataBase::RemoveAll();
    }
    return 0;
}
