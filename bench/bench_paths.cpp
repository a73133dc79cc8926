// The patrol paths: the mission's "PWAY" chunk of 200 paths of 50 waypoints
// read into the guide (every waypoint built, the paths held before freed),
// beside the same fields read through KWFile into nothing, in one run.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "BenchFixtures.h"
#include "KWFile.h"
#include "RZFastFindGrid.h"
#include "RZHikingGuide.h"
#include "Toolbox.h"
#include "TwLevelLoader.h"

void RZResetLevelCounters();

namespace
{
const std::string& Folder()
{
    static const std::string strDir = WriteBenchFixtures(TW_PWAY_WRITER, "bench");
    return strDir;
}

// The writer's level, for the waypoints' sectors and layers.
struct World
{
    World()
    {
        RZResetLevelCounters();
        mGrid.SizeMap(16, 16);
        if (!tw_test::LoadLevelFile(Folder() + "/paths.qdp", mGrid))
            std::abort();
        mGrid.Finalize();
    }
    RZFastFindGrid mGrid;
    // A machine that outlives the guide's, so that the first waypoint of each
    // load does not ask for the natives again.
    RZWaypoint mKeeper;
};

World& TheWorld()
{
    static World world;
    return world;
}

const uint32_t kulPWAY = (uint32_t('P') << 24) | (uint32_t('W') << 16) | (uint32_t('A') << 8) | uint32_t('Y');

void BM_LoadPaths(benchmark::State& state)
{
    TheWorld();
    RZHikingGuide guide;
    const std::string strFile = Folder() + "/bench.qdm";
    for (auto _ : state)
    {
        KWFile file;
        file.Open(strFile, KWFile::kModeRead);
        guide.LoadAllPathesFromMissionStream(file);
        benchmark::DoNotOptimize(guide.GetPathCount());
    }
    state.counters["waypoints"] = 200 * 50;
}
BENCHMARK(BM_LoadPaths)->Unit(benchmark::kMicrosecond);

// The same fields in the same order through KWFile, nothing built.
void BM_ReadFieldsOnly(benchmark::State& state)
{
    TheWorld();
    const std::string strFile = Folder() + "/bench.qdm";
    uint8_t aubData[65536];
    for (auto _ : state)
    {
        KWFile file;
        file.Open(strFile, KWFile::kModeRead);
        Toolbox::ChunkStart(file, kulPWAY, 2);
        uint16_t uwPaths = 0;
        file.SerializeValue(uwPaths);
        uint32_t ulSum = 0;
        for (uint16_t uwPath = 0; uwPath < uwPaths; ++uwPath)
        {
            uint16_t uwWaypoints = 0;
            file.SerializeValue(uwWaypoints);
            for (uint16_t uw = 0; uw < uwWaypoints; ++uw)
            {
                int16_t swX = 0, swY = 0;
                uint16_t uwSector = 0, uwLayer = 0, uwLength = 0;
                uint8_t ubScript = 0;
                file.SerializeValue(swX);
                file.SerializeValue(swY);
                file.SerializeValue(uwSector);
                file.SerializeValue(uwLayer);
                file.SerializeValue(ubScript);
                file.SerializeValue(uwLength);
                if (uwLength != 0)
                    file.Serialize(aubData, uwLength);
                ulSum += static_cast<uint32_t>(swX + swY + uwSector + uwLayer + ubScript + uwLength);
            }
        }
        Toolbox::ChunkEnd(file);
        benchmark::DoNotOptimize(ulSum);
    }
    state.counters["waypoints"] = 200 * 50;
}
BENCHMARK(BM_ReadFieldsOnly)->Unit(benchmark::kMicrosecond);
}  // namespace
