// Loading a large synthetic level (60 x 60 cells, 3 layers, 800 sight
// obstacles, 200 masks, 40 patches) into the grid and finalizing it, beside
// reading the same file's bytes: time per load, the file's size and the heap
// the loaded level holds.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "RZLevelPathFinder.h"
#include "RZLevelTypes.h"
#include "RZLevelEngine.h"
#include "RZSectorMotion.h"
#include "TwLevelLoader.h"

namespace
{
const std::string& LargeLevel()
{
    static const std::string strPath = [] {
        char szTemplate[] = "/tmp/tw_bench_XXXXXX";
        const std::string strDir = ::mkdtemp(szTemplate);
        const std::string strCommand = std::string("python3 '") + TW_LEVEL_WRITER + "' '" + strDir + "' large";
        if (std::system(strCommand.c_str()) != 0)
            std::abort();
        return strDir + "/large.qdp";
    }();
    return strPath;
}

void BM_LoadAndFinalizeLargeLevel(benchmark::State& state)
{
    const std::string& strPath = LargeLevel();
    tw_test::FakeElementFXFactory elements;
    size_t ulHeld = 0;
    for (auto _ : state)
    {
        RZResetLevelCounters();
        const size_t ulBefore = mallinfo2().uordblks;
        RZFastFindGrid grid;
        grid.SizeMap(60, 60);
        if (!tw_test::LoadLevelFile(strPath, grid))
            state.SkipWithError("load failed");
        grid.Finalize();
        ulHeld = mallinfo2().uordblks - ulBefore;
        benchmark::DoNotOptimize(grid.GetSectorTable().GetSize());
        state.PauseTiming();
        tw_test::ClearMoveLayers();
        elements.mElements.clear();
        state.ResumeTiming();
    }
    KWFile file;
    file.Open(strPath, KWFile::kModeRead);
    state.counters["file_bytes"] = file.GetSize();
    state.counters["heap_bytes_held"] = static_cast<double>(ulHeld);
    state.counters["heap_per_file_byte"] = static_cast<double>(ulHeld) / file.GetSize();
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * file.GetSize());
}
BENCHMARK(BM_LoadAndFinalizeLargeLevel)->Unit(benchmark::kMillisecond);

// Reference: the same file read into memory through the same file layer.
void BM_ReadLargeLevelBytes(benchmark::State& state)
{
    const std::string& strPath = LargeLevel();
    std::vector<char> buffer;
    for (auto _ : state)
    {
        KWFile file;
        file.Open(strPath, KWFile::kModeRead);
        buffer.resize(file.GetSize());
        file.Serialize(buffer.data(), static_cast<int32_t>(buffer.size()));
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(buffer.size()));
}
BENCHMARK(BM_ReadLargeLevelBytes)->Unit(benchmark::kMillisecond);
}  // namespace
