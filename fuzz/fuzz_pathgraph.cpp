// A level file whose motion chunk ends in the corner graph, walked with a
// path finder installed, as a mission loads it. A graph that loads is then
// searched on every layer, area and size class it may hold, and switched.
#include "FuzzSupport.h"
#include "RZFastFindGrid.h"
#include "RZLevelArtificialIntelligence.h"
#include "RZLevelEngine.h"
#include "RZPathFinder.h"
#include "RZSector.h"
#include "Toolbox.h"
#include "TwLevelLoader.h"

#include <sanitizer/lsan_interface.h>

namespace
{
// Searches across the fixtures' obstacles, along the map's edge and off the
// map, also for layers, sectors and size classes the graph lacks (each of
// those fails with its report).
void Search()
{
    const KWGeoPoint2D points[][2] = {{{100, 100}, {900, 900}},
                                      {{300, 500}, {700, 500}},
                                      {{-40, 300}, {300, 2e9f}}};
    for (uint16_t uwLayer : {uint16_t(0), uint16_t(1), uint16_t(7)})
        for (uint16_t uwSector : {uint16_t(0), uint16_t(1), uint16_t(0xFFFF)})
            for (uint16_t uwSize : {uint16_t(0), uint16_t(1), uint16_t(9)})
                for (const auto& pair : points)
                {
                    KWGeoPoint2D start = pair[0];
                    KWGeoPoint2D goal = pair[1];
                    RZPathFinder::FindPath(uwLayer, uwSector, uwSize, start, goal);
                }
}

// One walk; true when it ended without a fatal report.
bool Walk(tw_test::FakeElementFXFactory& elements)
{
    RZResetLevelCounters();
    gstackChunkSize.clear();
    bool bClean = false;
    tw_fuzz::Run([&] {
        RZFastFindGrid grid;
        grid.SizeMap(16, 16);
        RZPathFinder finder;
        if (tw_test::LoadLevelFile("graph.qdp", grid))
        {
            grid.Finalize();
            finder.Initialize();
            Search();
            // Switch every area's first switches on and search again, then off.
            KWList<RZSector*> sectors;
            for (uint16_t uwLayer : {uint16_t(0), uint16_t(1)})
                for (uint16_t uwSector : {uint16_t(0), uint16_t(1), uint16_t(2)})
                    for (uint32_t ulSwitch : {0u, 1u, 16u})
                        finder.SwapObstacleSector(uwLayer, uwSector, ulSwitch, sectors);
            Search();
            finder.InitializeAllStates(0);
            finder.SetStatesAll();
            Search();
        }
        bClean = true;
    });
    gstackChunkSize.clear();
    elements.mElements.clear();
    tw_test::ClearMoveLayers();
    RZLevelArtificialIntelligence::ClearOwnArrays();
    return bClean;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t size)
{
    tw_fuzz::Initialize();
    static tw_test::FakeElementFXFactory* pElements = new tw_test::FakeElementFXFactory;
    tw_fuzz::WriteInput("graph.qdp", pData, size);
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
