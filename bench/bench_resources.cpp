// A resource file of 1,000 picture records: attach, fetch every picture
// once (cold: decoded into surfaces) and again (warm: map lookups), and the
// heap the loaded pictures take against the file's size.
#include "KWDrawManager.h"
#include "KWFile.h"
#include "KWResourceManager.h"

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <zlib.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace
{
constexpr int32_t kRecords = 1000;
// Both benchmarks write this file anew before attaching it, so neither depends on the other having
// run.
const char* kPath = "/tmp/tw_bench_resources.res";

// 64x48 pictures, zlib-compressed, as interface pictures usually are.
uint32_t WriteFile()
{
    KWFile file(kPath, KWFile::kModeWrite);
    file.Serialize("SRES", 4);
    uint32_t ulVersion = 256, ulCount = kRecords;
    file.SerializeValue(ulVersion);
    // The count goes out ahead of the records, so it must equal the number the loop below writes.
    file.SerializeValue(ulCount);
    std::vector<uint16_t> pixels(64 * 48);
    // Sized for zlib's worst case on 6,144 bytes of pixels, so one buffer serves every record.
    std::vector<Bytef> packed(compressBound(pixels.size() * 2));
    for (int32_t sl = 0; sl < kRecords; ++sl)
    {
        // Adding the record's index makes each picture differ from the one before: pixel 2 is 14
        // in the first and 15 in the second.
        for (size_t i = 0; i < pixels.size(); ++i)
            pixels[i] = static_cast<uint16_t>(i * 7 + sl);
        // compress reads this as the room available and overwrites it with the packed length, so
        // it is set back to the full buffer for each record.
        uLongf packedSize = packed.size();
        compress(packed.data(), &packedSize, reinterpret_cast<const Bytef*>(pixels.data()), pixels.size() * 2);
        // Ids run from 1 to kRecords, the range both fetch loops ask for.
        int32_t slId = sl + 1;
        uint32_t ulFlags = 0, ulCompression = 1, ulSize = static_cast<uint32_t>(packedSize);
        uint16_t uwWidth = 64, uwHeight = 48;
        file.Serialize("PIC ", 4);
        file.SerializeValue(slId);
        file.SerializeValue(ulFlags);
        file.SerializeValue(uwWidth);
        file.SerializeValue(uwHeight);
        file.SerializeValue(ulCompression);
        file.SerializeValue(ulSize);
        file.Serialize(packed.data(), static_cast<int32_t>(packedSize));
    }
    // Everything was written in sequence from the start, so the position is the file's size in
    // bytes.
    return file.GetPosition();
}

struct Screen
{
    Screen()
    {
        // The final 0 keeps a driver already set in the environment; otherwise SDL's dummy driver
        // needs no display.
        setenv("SDL_VIDEODRIVER", "dummy", 0);
        mpDraw = new KWDrawManager(false);
        mpDraw->OpenScreen(640, 480, 0);
    }
    KWDrawManager* mpDraw;
};

// The static opens the screen on the first call only; both benchmarks call this ahead of their
// loops, which keeps the opening out of the timings.
Screen& TheScreen()
{
    static Screen screen;
    return screen;
}

void AttachAndFetchCold(benchmark::State& state)
{
    TheScreen();
    const uint32_t ulFileSize = WriteFile();
    size_t peak = 0;
    for (auto _ : state)
    {
        // Taken before the manager exists, so the difference below counts its own tables along
        // with the loaded pictures.
        const size_t before = mallinfo2().uordblks;
        KWResourceManager manager;
        manager.AttachResourceFile(kPath);
        for (int32_t sl = 1; sl <= kRecords; ++sl)
        {
            uint32_t ulSurface = 0;
            manager.GetSurfaceForResource(sl, 0, ulSurface);
            benchmark::DoNotOptimize(ulSurface);
        }
        peak = std::max(peak, mallinfo2().uordblks - before);
        // Dismissing is left out of the time, but the manager's destructor runs after timing
        // resumes and is counted.
        state.PauseTiming();
        for (int32_t sl = 1; sl <= kRecords; ++sl)
            manager.DismissResource(sl);
        state.ResumeTiming();
    }
    // The rate is records times iterations over elapsed time, and inverting it gives seconds per
    // record: a 2 ms iteration yields 0.000002.
    state.counters["per_record_us"] =
        benchmark::Counter(static_cast<double>(kRecords), benchmark::Counter::kIsIterationInvariantRate |
                                                              benchmark::Counter::kInvert);
    state.counters["heap_over_file"] = static_cast<double>(peak) / ulFileSize;
    state.counters["file_bytes"] = ulFileSize;
}

void FetchWarm(benchmark::State& state)
{
    TheScreen();
    WriteFile();
    KWResourceManager manager;
    manager.AttachResourceFile(kPath);
    for (auto _ : state)
    {
        // Nothing is dismissed between passes, so later passes ask for pictures this manager has
        // already fetched.
        for (int32_t sl = 1; sl <= kRecords; ++sl)
        {
            uint32_t ulSurface = 0;
            manager.GetSurfaceForResource(sl, 0, ulSurface);
            benchmark::DoNotOptimize(ulSurface);
        }
    }
    state.counters["per_record_us"] =
        benchmark::Counter(static_cast<double>(kRecords), benchmark::Counter::kIsIterationInvariantRate |
                                                              benchmark::Counter::kInvert);
}
}  // namespace

BENCHMARK(AttachAndFetchCold)->Unit(benchmark::kMillisecond);
BENCHMARK(FetchWarm)->Unit(benchmark::kMicrosecond);
