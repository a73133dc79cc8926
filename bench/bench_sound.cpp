// The cinematic player decoding and showing a 640 x 480 film at full speed
// (no pacing: the clock stands still and waits return at once), beside
// ffmpeg decoding the same file to raw pictures that go nowhere
// (ffmpeg -f null, one thread) in the same run. Both count pictures per
// second of wall time; a real-time film at 25 pictures per second has
// 40 ms for each.
#include <benchmark/benchmark.h>

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "KWDrawManager.h"
#include "Toolbox.h"
#include "VideoPlayer.h"

namespace
{
const std::string gstrFilm = "/tmp/tw_bench_film_640x480.ogg";
constexpr int kPictures = 100;

uint32_t StillClock()
{
    return 0;
}

void NoWait(uint32_t)
{
}

void BM_PlayerDecodeAndShow(benchmark::State& state)
{
    uint64_t ullShown = 0;
    for (auto _ : state)
    {
        VideoPlayer player(gstrFilm);
        do
        {
            player.do_frame();
            Toolbox::ProcessMessage();
        } while (!player.IsAtEnd());
        ullShown += player.GetPicturesShown();
    }
    state.SetItemsProcessed(static_cast<int64_t>(ullShown));
}
BENCHMARK(BM_PlayerDecodeAndShow)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

// ffmpeg's own measure of its decoding loop (-benchmark: rtime), so that
// the start of the process is not counted.
void BM_FfmpegDecodeToNull(benchmark::State& state)
{
    const std::string strCommand =
        "ffmpeg -hide_banner -nostats -benchmark -threads 1 -i " + gstrFilm + " -f null - 2>&1";
    for (auto _ : state)
    {
        std::FILE* pPipe = popen(strCommand.c_str(), "r");
        double dSeconds = -1.0;
        char szLine[512];
        while (pPipe != nullptr && std::fgets(szLine, sizeof(szLine), pPipe) != nullptr)
            if (const char* psz = std::strstr(szLine, "rtime="))
                dSeconds = std::atof(psz + 6);
        if (pPipe == nullptr || pclose(pPipe) != 0 || dSeconds < 0.0)
        {
            state.SkipWithError("ffmpeg failed");
            break;
        }
        state.SetIterationTime(dSeconds);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kPictures);
}
BENCHMARK(BM_FfmpegDecodeToNull)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(2.0);
}  // namespace

int main(int argc, char** argv)
{
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    const std::string strMake = "python3 " TW_SOURCE_DIR "/tests/support/film_fixtures.py make " + gstrFilm +
                                " --size 640x480 --rate 25 --seconds 4 --no-audio --grain 6";
    if (std::system(strMake.c_str()) != 0)
        return 1;
    KWDrawManager manager(false);
    if (!manager.OpenScreen(640, 480, 0))
        return 1;
    VideoPlayer::mpTickSource = &StillClock;
    VideoPlayer::mpDelay = &NoWait;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::remove(gstrFilm.c_str());
    return 0;
}
