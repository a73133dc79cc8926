// The perception benchmark's level: the level writer's 24 x 24 cell level of
// 200 sight obstacles, written to a scratch folder, read into a grid of its
// own and installed as the grid of the elements. Shared by every benchmark
// that runs on that world.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <string>

#include "RZFastFindGrid.h"
#include "RZSector.h"
#include "TwLevelLoader.h"

struct PerceptionBenchLevel
{
    static constexpr uint32_t kulCells = 24;
    static constexpr float kfSize = kulCells * 64.0f;

    RZFastFindGrid mGrid;

    PerceptionBenchLevel()
    {
        char szTemplate[] = "/tmp/tw_bench_XXXXXX";
        const std::string strDir = ::mkdtemp(szTemplate);
        const std::string strCommand = std::string("python3 '") + TW_LEVEL_WRITER + "' '" + strDir + "' perception";
        if (std::system(strCommand.c_str()) != 0)
            std::abort();
        RZResetLevelCounters();
        RZFastFindGrid::mpFastFindGrid = &mGrid;
        mGrid.SizeMap(kulCells, kulCells);
        if (!tw_test::LoadLevelFile(strDir + "/perception.qdp", mGrid))
            std::abort();
        mGrid.Finalize();
        std::system(("rm -rf '" + strDir + "'").c_str());
    }
    ~PerceptionBenchLevel()
    {
        RZFastFindGrid::mpFastFindGrid = nullptr;
        tw_test::ClearMoveLayers();
    }
};
