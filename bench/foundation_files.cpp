// One million u32 fields through KWFile::Serialize, against one fread or
// fwrite of the same bytes.
#include "KWFile.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

namespace
{
// At 4 bytes a field, one iteration moves 4000000 bytes, the figure behind each SetBytesProcessed
// call.
constexpr int kFields = 1000000;
// All four cases use this one path, so they must not run at the same time.
const char* kPath = "/tmp/tw_bench_serialize.bin";

void SerializeWrite(benchmark::State& state)
{
    for (auto _ : state)
    {
        // Constructed and destroyed inside the loop, so that cost is timed along with the million
        // calls, as fopen and fclose are in the fwrite case.
        KWFile file(kPath, KWFile::kModeWrite);
        for (uint32_t i = 0; i < kFields; ++i)
            file.SerializeValue(i);
    }
    state.SetBytesProcessed(state.iterations() * kFields * 4);
}

void FwriteWhole(benchmark::State& state)
{
    std::vector<uint32_t> values(kFields);
    for (uint32_t i = 0; i < kFields; ++i)
        values[i] = i;
    for (auto _ : state)
    {
        std::FILE* pStream = std::fopen(kPath, "wb");
        std::fwrite(values.data(), 4, kFields, pStream);
        std::fclose(pStream);
    }
    state.SetBytesProcessed(state.iterations() * kFields * 4);
}

void SerializeRead(benchmark::State& state)
{
    {
        // Prepares the input untimed. The inner scope destroys the writer before the first reader
        // opens the same path.
        KWFile file(kPath, KWFile::kModeWrite);
        for (uint32_t i = 0; i < kFields; ++i)
            file.SerializeValue(i);
    }
    for (auto _ : state)
    {
        KWFile file(kPath, KWFile::kModeRead);
        uint32_t sum = 0;
        for (int i = 0; i < kFields; ++i)
        {
            uint32_t value;
            // The same call that writes in write mode fills value here, since the file was opened
            // for reading.
            file.SerializeValue(value);
            // The unsigned sum may wrap; it only keeps the reads from being optimised away.
            sum += value;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(state.iterations() * kFields * 4);
}

void FreadWhole(benchmark::State& state)
{
    std::vector<uint32_t> values(kFields);
    for (auto _ : state)
    {
        // Nothing in this case writes the file: it reads what an earlier case left, so it has to
        // stay registered after them.
        std::FILE* pStream = std::fopen(kPath, "rb");
        benchmark::DoNotOptimize(std::fread(values.data(), 4, kFields, pStream));
        std::fclose(pStream);
    }
    state.SetBytesProcessed(state.iterations() * kFields * 4);
}
}  // namespace

BENCHMARK(SerializeWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(FwriteWhole)->Unit(benchmark::kMillisecond);
BENCHMARK(SerializeRead)->Unit(benchmark::kMillisecond);
BENCHMARK(FreadWhole)->Unit(benchmark::kMillisecond);
