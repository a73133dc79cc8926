// The patcher's digests against sha1sum/md5sum of the same 64 MB file, and
// one patch of a 10 MB file against GNU patch run directly.
#include "MEPlatform.h"
#include "MEServices.h"
#include "OurFileManager.h"
#include "PatchManager.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace
{
using namespace mendrel;

// Answers each alert with 0 at once and drops console text, so neither waiting nor printing enters
// the timings.
class QuietUi : public PatcherUi
{
public:
    int Alert(AlertStyle, const std::string&, const std::string&, const std::vector<std::string>&) override { return 0; }
    void Console(const std::string&) override {}
};

struct Bench
{
    // Members are built in this order and destroyed in reverse: services takes references to the
    // ones above it and manager takes services, so both must stay below what they use.
    FileSystem fs;
    ProcessRunner runner;
    PrivilegedRunner privileged{runner};
    FileFlags flags;
    Identity identity;
    Sleeper sleeper;
    QuietUi ui;
    std::string strRoot;
    Services services{fs, runner, privileged, flags, identity, sleeper, ui, ""};
    OurFileManager manager{services};

    Bench()
    {
        // mkdtemp writes the chosen name over the X's, so the template must be a writable array.
        char szTemplate[] = "/tmp/mendrel_bench_XXXXXX";
        strRoot = ::mkdtemp(szTemplate);
        services.strResources = strRoot + "/pkg";
        services.strTempBase = strRoot;
        std::string strBig(64u << 20, '\0');
        uint32_t x = 12345;
        for (char& c : strBig)
        {
            // The fixed seed gives the same bytes on every run. The unsigned product wraps modulo
            // 2^32, and the top byte is taken because the low bits of such a generator repeat
            // after short periods.
            x = x * 1664525u + 1013904223u;
            c = char(x >> 24);
        }
        fs.WriteFile(strRoot + "/big.bin", strBig, false);
        // 10 MB of lines, 1,000 of them changed in the new version.
        std::string strOld, strNew;
        for (int i = 0; strOld.size() < (10u << 20); ++i)
        {
            const std::string strLine = "line " + std::to_string(i) + " of the level table, padded to some length\n";
            strOld += strLine;
            strNew += i % 200 == 7 ? "changed " + strLine : strLine;
        }
        fs.WriteFile(strRoot + "/old.txt", strOld, false);
        fs.WriteFile(strRoot + "/new.txt", strNew, false);
        // diff exits with 1 when the files differ, so its status is no sign of failure here and
        // only the output is kept.
        const ProcessResult diff = runner.Run({"/usr/bin/diff", "-u", strRoot + "/old.txt", strRoot + "/new.txt"}, {}, 120);
        fs.WriteFile(strRoot + "/change.diff", diff.strOutput, false);
    }
    ~Bench()
    {
        services.EndRun();
        fs.Remove(strRoot);
    }
    // A work.txt patched in the last pass no longer matches the diff's old lines, so each pass
    // needs the original back.
    void FreshCopy()
    {
        fs.Remove(strRoot + "/work.txt");
        fs.Copy(strRoot + "/old.txt", strRoot + "/work.txt");
    }
};

Bench& Shared()
{
    // Built on the first call, which each case makes before its loop, so making the files is never
    // timed.
    static Bench bench;
    return bench;
}

void BM_Sha1_Patcher(benchmark::State& state)
{
    Bench& b = Shared();
    for (auto _ : state)
        benchmark::DoNotOptimize(b.manager.generateSHA1ForFile(b.strRoot + "/big.bin", false));
    state.SetBytesProcessed(int64_t(state.iterations()) * (64 << 20));
}
void BM_Sha1_Sha1sum(benchmark::State& state)
{
    Bench& b = Shared();
    // The time includes starting the process and collecting its output, as well as the digest.
    for (auto _ : state)
        benchmark::DoNotOptimize(b.runner.Run({"/usr/bin/sha1sum", b.strRoot + "/big.bin"}, {}, 120).strOutput);
    // Counted in 64 bits, since 32 passes of 64 MB already make 2^31 bytes.
    state.SetBytesProcessed(int64_t(state.iterations()) * (64 << 20));
}
void BM_Md5_Patcher(benchmark::State& state)
{
    Bench& b = Shared();
    for (auto _ : state)
        benchmark::DoNotOptimize(b.manager.md5ForFile(b.strRoot + "/big.bin", false, false));
    state.SetBytesProcessed(int64_t(state.iterations()) * (64 << 20));
}
void BM_Md5_Md5sum(benchmark::State& state)
{
    Bench& b = Shared();
    for (auto _ : state)
        benchmark::DoNotOptimize(b.runner.Run({"/usr/bin/md5sum", b.strRoot + "/big.bin"}, {}, 120).strOutput);
    state.SetBytesProcessed(int64_t(state.iterations()) * (64 << 20));
}
// Both cases copy the original first so that each patches the same bytes.
void BM_Patch_Patcher(benchmark::State& state)
{
    Bench& b = Shared();
    for (auto _ : state)
    {
        b.FreshCopy();
        // A new manager for each pass, so hasError() speaks for this patch alone; its construction
        // is timed too.
        PatchManager manager(b.services);
        manager.patchFile(b.strRoot + "/work.txt", b.strRoot + "/change.diff", false, false);
        if (manager.hasError())
            state.SkipWithError("patch failed");
    }
}
void BM_Patch_GnuPatch(benchmark::State& state)
{
    Bench& b = Shared();
    for (auto _ : state)
    {
        b.FreshCopy();
        // Naming work.txt keeps patch from choosing a target from the diff's header, which names
        // old.txt and new.txt. It exits with 0 only if every hunk applied.
        if (b.runner.Run({"/usr/bin/patch", b.strRoot + "/work.txt", b.strRoot + "/change.diff"}, {}, 120).exitStatus != 0)
            state.SkipWithError("patch failed");
    }
}
}  // namespace

BENCHMARK(BM_Sha1_Patcher)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sha1_Sha1sum)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Md5_Patcher)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Md5_Md5sum)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Patch_Patcher)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Patch_GnuPatch)->Unit(benchmark::kMillisecond);
