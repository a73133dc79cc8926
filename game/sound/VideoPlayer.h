// The cinematic player: one Ogg file with a Theora picture stream and a
// Vorbis sound stream, pictures in a YV12 overlay centred on the screen,
// sound through the mixer's music hook. The sound clock paces the pictures.
#pragma once

#include <SDL.h>
#include <ogg/ogg.h>
#include <theora/theora.h>
#include <vorbis/codec.h>

#include <cstdint>
#include <cstdio>
#include <string>

// The sound buffer that the main thread fills and the mixer's audio thread
// drains. Every field is read and written under SDL_LockAudio.
struct VideoPlayerSound
{
    uint8_t* mpubData = nullptr;  // VideoPlayer::kSoundBufferSize bytes
    uint32_t mulBuffered = 0;
    uint32_t mulPlayed = 0;
    uint32_t mulBytesPerMs = 0;
    // SDL_mixer calls a music hook even while the music is paused; the hook
    // hands out nothing until the player has started the sound.
    bool mbStarted = false;
};

class VideoPlayer
{
public:
    static constexpr uint32_t kReadSize = 16384;
    static constexpr uint32_t kSoundBufferSize = 0x20000;
    static constexpr uint32_t kRefillBelow = 0x8000;
    static constexpr uint32_t kRefillUpTo = 0x18000;
    static constexpr uint32_t kDefaultFrameDuration = 40;
    // The largest frame a film may have, on either side.
    static constexpr uint32_t kLargestFrame = 4096;
    // How long a ready picture waits for the sound to start (ms), and the
    // wait of each step meanwhile.
    static constexpr uint32_t kSoundGrace = 1000;
    static constexpr uint32_t kSoundWait = 10;

    // Opens the file and reads the codec headers; throws a std::string
    // describing the failure.
    explicit VideoPlayer(const std::string& strPath);
    ~VideoPlayer();
    VideoPlayer(const VideoPlayer&) = delete;
    VideoPlayer& operator=(const VideoPlayer&) = delete;

    // One step: refill the sound, decode up to one picture to show, show it
    // when its time has come.
    void do_frame();
    // Up to kReadSize bytes of the file into the sync state; 0 at the end.
    int32_t buffer_data();
    // The current page to each stream; a stream takes only its own pages.
    void queue_page();
    void open_audio();
    void open_video();
    void video_write();
    // The mixer's music hook (audio thread); pSound is the VideoPlayerSound.
    static void AudioHook(void* pSound, uint8_t* pubStream, int slLength);
    // The picture part of a decoded frame into a locked YV12 overlay.
    static void CopyPicture(const yuv_buffer& picture, uint32_t ulOffsetX, uint32_t ulOffsetY, SDL_Overlay& overlay);

    // The film has been read to its end (or can be read no further).
    bool IsAtEnd() const;
    bool HasVideo() const { return mslVideoPresent != 0; }
    bool HasSound() const { return mslSoundPresent != 0; }
    bool IsSoundStarted() const { return mbSoundStarted; }
    // The sound started late: the pictures follow the wall clock.
    bool IsWallClockPaced() const { return mbWallClockPaced; }
    uint32_t GetFrameDuration() const { return mulFrameDuration; }
    uint32_t GetVideoTime() const { return mulVideoTime; }
    uint32_t GetPicturesShown() const { return mulPicturesShown; }
    uint32_t GetPicturesDecoded() const { return mulPicturesDecoded; }
    uint32_t GetDelaysMade() const { return mulDelaysMade; }
    bool IsPictureReady() const { return mslPicturesReady != 0; }
    VideoPlayerSound* GetSound() { return &mSound; }
    SDL_Overlay* GetOverlay() const { return mpOverlay; }
    const SDL_Rect& GetRectangle() const { return mRectangle; }
    const theora_info& GetTheoraInfo() const { return mTheoraInfo; }
    const vorbis_info& GetVorbisInfo() const { return mVorbisInfo; }

    // Time in ms and waits: SDL's unless a test sets its own.
    using TickSource = uint32_t (*)();
    using DelayFunction = void (*)(uint32_t);
    static TickSource mpTickSource;
    static DelayFunction mpDelay;

private:
    void ReadHeaders();
    void DropSound();
    void RefillSound();
    void DecodePicture();
    void PresentPicture();
    void StartSoundLate();
    // The sound clock (ms played), or the wall time since the first step
    // for a film without sound (or since the late start of its sound).
    uint32_t Clock();
    void Release();

    SDL_Overlay* mpOverlay = nullptr;
    SDL_Rect mRectangle{};
    std::FILE* mpFile = nullptr;
    int32_t mslVideoPresent = 0;
    int32_t mslSoundPresent = 0;
    int32_t mslPagesFound = 0;
    uint32_t mulVideoTime = 0;
    uint32_t mulFrameDuration = kDefaultFrameDuration;
    int32_t mslPicturesReady = 0;
    bool mbSoundStarted = false;
    bool mbWallClockStarted = false;  // films without sound
    uint32_t mulWallStart = 0;
    bool mbWallClockPaced = false;  // films whose sound started late
    bool mbPictureDecoded = false;  // a packet has decoded into a picture
    bool mbFirstPictureReady = false;
    uint32_t mulFirstPictureTick = 0;
    VideoPlayerSound mSound;
    bool mbHookInstalled = false;
    uint32_t mulPicturesShown = 0;
    uint32_t mulPicturesDecoded = 0;
    uint32_t mulDelaysMade = 0;

    ogg_sync_state mSync{};
    ogg_page mPage{};
    ogg_packet mPacket{};
    ogg_stream_state mTheoraStream{};
    theora_info mTheoraInfo{};
    theora_comment mTheoraComment{};
    theora_state mTheoraState{};
    ogg_stream_state mVorbisStream{};
    vorbis_info mVorbisInfo{};
    vorbis_comment mVorbisComment{};
    vorbis_dsp_state mVorbisDsp{};
    vorbis_block mVorbisBlock{};
    // Which of the library objects hold something to clear.
    bool mbSyncLive = false;
    bool mbTheoraHeadersLive = false;
    bool mbVorbisHeadersLive = false;
    bool mbTheoraStreamLive = false;
    bool mbVorbisStreamLive = false;
    bool mbTheoraDecoderLive = false;
    bool mbVorbisDecoderLive = false;
};
