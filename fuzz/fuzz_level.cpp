// A level file, walked chunk by chunk as the world engine walks it into a
// small grid, which is then finished and asked every gathering query.
#include "FuzzSupport.h"
#include "RZFastFindGrid.h"
#include "RZLevelArtificialIntelligence.h"
#include "RZLevelEngine.h"
#include "RZLevelPathFinder.h"
#include "RZLine.h"
#include "RZPoint.h"
#include "RZSector.h"
#include "RZSightObstacle.h"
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

// Every gathering form over the map, across its edges and far outside, on
// the layers a level may have and on none: whatever the file held (or left
// out), no query may read outside the grid.
void Ask(RZFastFindGrid& grid)
{
    const KWGeoBoundingBox2D boxes[] = {{10, 10, 30, 30}, {-50, -50, 400, 600}, {250, 500, 300, 530}, {-9e3f, 0, -8e3f, 9e3f}};
    const KWGeoSegment2D segments[] = {{KWGeoPoint2D(5, 15), KWGeoPoint2D(150, 40)},
                                       {KWGeoPoint2D(-100, 300), KWGeoPoint2D(900, 300)},
                                       {KWGeoPoint2D(255, 511), KWGeoPoint2D(250, 2000)}};
    const KWGeoPoint2D points[] = {{20, 20}, {0, 0}, {255.5f, 511.5f}, {-3, 40}};
    KWListUnique<RZLine*> lines;
    KWListUnique<RZPoint*> corners;
    KWListUnique<RZSector*> sectors;
    KWListUnique<RZSightObstacle*> obstacles;
    KWListUnique<RZMask*> masks;
    KWList<RZRepulsivePoint*> statics;
    KWList<RZLevelMobile*> elements;
    KWList<RZRepulsivePoint*> repulsive;
    KWList<RZRepulsiveLine*> walls;
    const uint16_t uwTop = grid.GetTopLayer();
    for (uint16_t uwLayer : {uint16_t(0), uint16_t(1), uwTop, uint16_t(uwTop + 1), uint16_t(0xFFFF)})
    {
        for (const KWGeoBoundingBox2D& box : boxes)
        {
            grid.GetLines(lines, uwLayer, box, 0x2);
            grid.GetMobileLines(lines, uwLayer, box, 0);
            grid.GetPoints(corners, uwLayer, box, 0x2);
            grid.GetSectors(sectors, uwLayer, box, 0);
            grid.GetObstacles(obstacles, uwLayer, box, 0x2);
            grid.GetMasksAppliedToBox(masks, uwLayer, box);
            grid.GetMasksAppliedToCharacter(masks, uwLayer, box, box.GetCenter());
            grid.GetMasksAppliedToProjectile(masks, uwLayer, box, KWGeoPoint3D(box.GetCenter(), 10.0f), true);
            grid.GetStaticRepulsivePoints(statics, uwLayer, box, 20);
            grid.GetMobileRepulsiveObjects(elements, repulsive, walls, uwLayer, box);
            grid.IsPositionAuthorized(box, uwLayer);
        }
        for (const KWGeoSegment2D& s : segments)
        {
            grid.GetLines(lines, uwLayer, s, 0);
            grid.GetLinesCrossed(lines, uwLayer, s, 0);
            grid.GetSectors(sectors, uwLayer, s, 0);
            grid.GetObstacles(obstacles, uwLayer, s, 0x1);
            grid.IsReachable(s.GetFirstPoint(), s.GetSecondPoint(), uwLayer);
        }
        for (const KWGeoPoint2D& p : points)
            grid.GetSectors(sectors, uwLayer, p, 0);
    }
    for (uint32_t ulCell : {0u, grid.GetColumns() * grid.GetRows(), 0xFFFFFFFFu})
    {
        grid.GetLines(lines, ulCell, 0);
        grid.GetSectors(sectors, ulCell, 0);
        grid.GetObstacles(obstacles, ulCell, 0);
    }
    grid.IsReachable(KWGeoPoint3D(10, 10, 40), KWGeoPoint3D(200, 500, 20), 0x2);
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
        {
            grid.Finalize();
            Ask(grid);
        }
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
