// The per-actor speech descriptions and the per-level mission descriptions:
// the first byte chooses which, the rest is the file.
#include "CResDescManagers.h"
#include "FuzzSupport.h"

// The input is stored under the file name the chosen manager generates for number 1, so that
// loading number 1 reads it. Only data that loads goes on to the integrity check, and both
// managers are made anew for each input.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t size)
{
    tw_fuzz::Initialize();
    if (size < 1)
        return 0;
    // Only the lowest bit counts: 3 chooses the actors, 2 the levels.
    const bool bActor = (pData[0] & 1) != 0;
    tw_fuzz::Run([&] {
        std::string strName;
        std::wstring wstrReport;
        if (bActor)
        {
            CExprDescManager actors;
            if (!actors.GenerateFilename(strName, 1))
                return;
            tw_fuzz::WriteInput(strName, pData + 1, size - 1);
            if (actors.Load(1, nullptr))
                actors.CheckDataIntegrity(wstrReport);
        }
        else
        {
            CResDescrManager levels;
            if (!levels.GenerateFilename(strName, 1))
                return;
            tw_fuzz::WriteInput(strName, pData + 1, size - 1);
            if (levels.Load(1))
                levels.CheckDataIntegrity(wstrReport);
        }
    });
    return 0;
}
