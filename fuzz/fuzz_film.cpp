// The cinematic player on a film from the input: the headers, then steps
// until the film ends, on a clock of the target's own (waits move it on) and
// with the mixer held, the target taking the sound as the audio thread would.
// A film whose steps stop changing anything (pictures decoded or shown, the
// video time, the sound buffered or played) never ends: that is a finding.
#include "FuzzSupport.h"
#include "KWDrawManager.h"
#include "VideoPlayer.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <tuple>

namespace
{
constexpr uint32_t kMostSteps = 200000;
// The player waits for its sound for a second in steps of 10 ms at most.
constexpr uint32_t kMostStillSteps = 5000;
uint32_t gulNow = 0;

uint32_t Now()
{
    return gulNow;
}

void Wait(uint32_t ulMilliseconds)
{
    gulNow += ulMilliseconds;
}

void OpenDevices()
{
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    static KWDrawManager* pDraw = new KWDrawManager(false);
    if (!pDraw->OpenScreen(160, 120, 0))
        std::abort();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0 || Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024) != 0)
        std::abort();
    SDL_PauseAudio(1);
    VideoPlayer::mpTickSource = &Now;
    VideoPlayer::mpDelay = &Wait;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t size)
{
    tw_fuzz::Initialize();
    static const bool bOpen = (OpenDevices(), true);
    (void)bOpen;
    tw_fuzz::WriteInput("film.ogg", pData, size);
    static uint8_t aubStream[VideoPlayer::kSoundBufferSize];
    try
    {
        VideoPlayer player("film.ogg");
        auto progress = [&player] {
            return std::make_tuple(player.GetPicturesDecoded(), player.GetPicturesShown(), player.GetVideoTime(),
                                   player.GetSound()->mulPlayed, player.GetSound()->mulBuffered);
        };
        auto last = progress();
        uint32_t ulStill = 0;
        // A long film is cut short; one that stops moving is a finding.
        for (uint32_t ulStep = 0; ulStep < kMostSteps && !player.IsAtEnd(); ++ulStep)
        {
            player.do_frame();
            // Now and then a stall, so that late pictures are passed over.
            const uint32_t ulMilliseconds = ulStep % 8 == 7 ? 700 : 40;
            gulNow += ulMilliseconds;
            if (player.HasSound())
            {
                // At least 16 KiB a step, so that films of slow sound go fast.
                const uint64_t ullBytes = std::clamp<uint64_t>(
                    static_cast<uint64_t>(ulMilliseconds) * player.GetSound()->mulBytesPerMs, 16384u,
                    sizeof(aubStream));
                SDL_LockAudio();
                VideoPlayer::AudioHook(player.GetSound(), aubStream, static_cast<int>(ullBytes));
                SDL_UnlockAudio();
            }
            const auto now = progress();
            if (now != last)
            {
                last = now;
                ulStill = 0;
            }
            else if (++ulStill > kMostStillSteps)
                __builtin_trap();
        }
    }
    catch (const std::string&)
    {
    }
    return 0;
}
