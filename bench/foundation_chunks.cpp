// MD5 over 64 MiB, ours against OpenSSL's EVP_md5; and the set -> woken
// latency of KWEvent against a std::condition_variable hand-over.
#include "KWMD5.h"
#include "KWThread.h"

#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace
{
// 64u << 20 is 67108864 bytes, which fits the unsigned int length that update takes, so one call
// can hash the whole buffer.
constexpr size_t kBytes = 64u << 20;

const std::vector<unsigned char>& Data()
{
    // Filled on the first call and shared afterwards, so both MD5 cases hash the same bytes. Both
    // call Data() ahead of their timed loop, which keeps the filling out of the measurement.
    static std::vector<unsigned char> data = [] {
        std::vector<unsigned char> bytes(kBytes);
        uint32_t x = 12345;
        for (unsigned char& b : bytes)
        {
            // The state wraps modulo 2^32. Multiplier and increment are both odd, so the lowest
            // bit merely alternates; the top byte is taken because the high bits vary far better.
            x = x * 1664525u + 1013904223u;
            b = static_cast<unsigned char>(x >> 24);
        }
        return bytes;
    }();
    return data;
}

void BM_MD5_Ours(benchmark::State& state)
{
    const std::vector<unsigned char>& data = Data();
    for (auto _ : state)
    {
        MD5 digest;
        digest.update(data.data(), static_cast<unsigned int>(data.size()));
        digest.finalize();
        benchmark::DoNotOptimize(digest);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kBytes));
}

void BM_MD5_OpenSSL(benchmark::State& state)
{
    const std::vector<unsigned char>& data = Data();
    EVP_MD_CTX* pContext = EVP_MD_CTX_new();
    unsigned char ubDigest[EVP_MAX_MD_SIZE];
    unsigned int ulLength = 0;
    for (auto _ : state)
    {
        // Starts a fresh digest in the one context allocated before the loop, so no iteration pays
        // for allocating it.
        EVP_DigestInit_ex(pContext, EVP_md5(), nullptr);
        EVP_DigestUpdate(pContext, data.data(), data.size());
        EVP_DigestFinal_ex(pContext, ubDigest, &ulLength);
        benchmark::DoNotOptimize(ubDigest);
    }
    EVP_MD_CTX_free(pContext);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kBytes));
}

using Clock = std::chrono::steady_clock;

// Hand-overs one at a time: the main thread notes the time and sets, the
// waiter notes when it is woken. Median and 99th percentile in microseconds.
template <typename Waiter, typename Setter, typename Stop>
void MeasureHandOver(benchmark::State& state, Waiter wait, Setter set, Stop stop)
{
    // Zero means the waiter has not stamped the current round yet; the main thread spins on that
    // value.
    std::atomic<int64_t> slWokenAt{0};
    std::atomic<bool> bDone{false};
    std::atomic<int> slRound{0};
    std::thread waiter([&] {
        int slSeen = 0;
        while (!bDone.load())
        {
            wait();
            const int slNow = slRound.load();
            // A wake that brings no new round leaves no stamp; the waiter just goes back to
            // wait().
            if (slNow != slSeen)
            {
                slSeen = slNow;
                slWokenAt.store(Clock::now().time_since_epoch().count());
            }
        }
    });
    std::vector<double> vectorMicros;
    for (auto _ : state)
    {
        // Cleared before the round is raised. Cleared later, it could wipe out a stamp already
        // made, and the spin below would never end.
        slWokenAt.store(0);
        const int64_t slSetAt = Clock::now().time_since_epoch().count();
        // Raised before set(), so the woken waiter finds a new number. In the reverse order it
        // could read the old round, skip the stamp and leave the main thread spinning.
        slRound.fetch_add(1);
        set();
        while (slWokenAt.load() == 0)
            std::this_thread::yield();
        // Nanosecond ticks become microseconds: a difference of 4500 is recorded as 4.5.
        vectorMicros.push_back(static_cast<double>(slWokenAt.load() - slSetAt) / 1000.0);
    }
    // Set before stop() wakes the waiter, which would otherwise find it false, wait again and
    // block join() for good.
    bDone.store(true);
    slRound.fetch_add(1);
    stop();
    waiter.join();
    std::sort(vectorMicros.begin(), vectorMicros.end());
    if (!vectorMicros.empty())
    {
        state.counters["median_us"] = vectorMicros[vectorMicros.size() / 2];
        // Multiplying first keeps the integer division useful: 20000 samples give index 19800.
        state.counters["p99_us"] = vectorMicros[std::min(vectorMicros.size() - 1, vectorMicros.size() * 99 / 100)];
    }
}

void BM_HandOver_KWEvent(benchmark::State& state)
{
    KWEvent event("bench");
    MeasureHandOver(
        state, [&] { event.WaitForEvent(-1); }, [&] { event.TriggerEvent(); }, [&] { event.TriggerEvent(); });
}

void BM_HandOver_StdConditionVariable(benchmark::State& state)
{
    std::mutex mutex;
    std::condition_variable condition;
    // Both counters are touched only under the mutex. A set that comes before the waiter is back
    // in wait is not lost: generation 1 against taken 0 lets it through at once, and then it
    // blocks until 2.
    uint64_t ulGeneration = 0;
    uint64_t ulTaken = 0;
    MeasureHandOver(
        state,
        [&] {
            std::unique_lock<std::mutex> lock(mutex);
            condition.wait(lock, [&] { return ulGeneration != ulTaken; });
            ulTaken = ulGeneration;
        },
        [&] {
            std::lock_guard<std::mutex> lock(mutex);
            ++ulGeneration;
            condition.notify_all();
        },
        [&] {
            std::lock_guard<std::mutex> lock(mutex);
            ++ulGeneration;
            condition.notify_all();
        });
}
}  // namespace

BENCHMARK(BM_MD5_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MD5_OpenSSL)->Unit(benchmark::kMillisecond);
// A fixed count gives both hand-over cases the same number of samples behind their percentiles.
BENCHMARK(BM_HandOver_KWEvent)->Iterations(20000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HandOver_StdConditionVariable)->Iterations(20000)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
