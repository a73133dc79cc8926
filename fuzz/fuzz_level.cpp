// A level file, walked chunk by chunk as the world engine walks it into a
// small grid, which is then finished.
#include "FuzzSupport.h"
#include "RZFastFindGrid.h"
#include "RZLevelArtificialIntelligence.h"
#include "RZLevelEngine.h"
#include "RZLevelPathFinder.h"
#include "Toolbox.h"
#include "TwLevelLoader.h"

#include <sanitizer/lsan_interface.h>

namespace
{
// The path finder's layers outlive a grid; each input starts without them.
void ClearLevelArrays()
{
    tw_test::ClearMoveLayers();
    RZLevelArtificialIntelligence::ClearOwnArrays();
}

// One walk; true when it ended without a fatal report.
bool Walk(tw_test::FakeElementFXFactory& elements)
{
    RZResetLevelCounters();
    gstackChunkSize.clear();
    bool bClean = false;
    tw_fuzz::Run([&] {
        RZFastFindGrid grid;
        grid.SizeMap(4, 4);
        if (tw_test::LoadLevelFile("level.qdp", grid))
            grid.Finalize();
        bClean = true;
    });
    gstackChunkSize.clear();
    elements.mElements.clear();
    ClearLevelArrays();
    return bClean;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t size)
{
    tw_fuzz::Initialize();
    static tw_test::FakeElementFXFactory* pElements = new tw_test::FakeElementFXFactory;
    tw_fuzz::WriteInput("level.qdp", pData, size);
    // A fatal report ends the game, so what a half-read record held is never
    // freed: the first walk is not watched for leaks, a clean one is walked
    // again watched.
    __lsan_disable();
    const bool bClean = Walk(*pElements);
    __lsan_enable();
    if (bClean)
        Walk(*pElements);
    return 0;
}
