// The cinematic player and the toolbox's film entry points.
#include "VideoPlayer.h"

#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "KWDrawManager.h"
#include "KWError.h"
#include "KWFile.h"
#include "KWInput.h"
#include "KWThreadedInput.h"
#include "Toolbox.h"

namespace
{
constexpr uint32_t kKeyEscape = 27;
// A picture is shown this long before its sound so that the wait ends in time.
constexpr uint32_t kPresentationLead = 5;

const char* const kTheoraHeaderError = "Error parsing Theora stream headers; corrupt stream?\n";
const char* const kVorbisHeaderError = "Error parsing Vorbis stream headers; corrupt stream?\n";
const char* const kEndOfFileError = "End of file while searching for codec headers.\n";
const char* const kNoPictureError = "No picture of the film could be decoded; corrupt stream?\n";

uint32_t SDLTicks()
{
    return SDL_GetTicks();
}

void SDLDelay(uint32_t ulMilliseconds)
{
    SDL_Delay(ulMilliseconds);
}

int16_t ToSample(float fSample)
{
    const double d = std::trunc(static_cast<double>(fSample) * 32767.0);
    if (d > 32767.0)
        return 32767;
    if (d < -32768.0)
        return -32768;
    // A sample that is not a number plays as silence.
    if (!(d == d))
        return 0;
    return static_cast<int16_t>(d);
}

bool MixerIsOpen()
{
    int slRate = 0, slChannels = 0;
    Uint16 uwFormat = 0;
    return Mix_QuerySpec(&slRate, &uwFormat, &slChannels) != 0;
}
}  // namespace

VideoPlayer::TickSource VideoPlayer::mpTickSource = &SDLTicks;
VideoPlayer::DelayFunction VideoPlayer::mpDelay = &SDLDelay;

VideoPlayer::VideoPlayer(const std::string& strPath)
{
    mpFile = std::fopen(strPath.c_str(), "rb");
    if (mpFile == nullptr)
        mpFile = KWFile::open_caseinsensitive(strPath.c_str(), "rb");
    if (mpFile == nullptr)
        throw std::string("Unable to open " + strPath + " for reading.");

    ogg_sync_init(&mSync);
    mbSyncLive = true;
    vorbis_info_init(&mVorbisInfo);
    vorbis_comment_init(&mVorbisComment);
    mbVorbisHeadersLive = true;
    theora_comment_init(&mTheoraComment);
    theora_info_init(&mTheoraInfo);
    mbTheoraHeadersLive = true;

    // A throwing constructor runs no destructor: what was set up is undone here.
    try
    {
        ReadHeaders();

        // The decoder takes several frames' worth of memory at its start: a
        // header that names a frame no screen shows is refused before that.
        if (mslVideoPresent && (mTheoraInfo.width > kLargestFrame || mTheoraInfo.height > kLargestFrame))
            throw std::string("Frame of " + std::to_string(mTheoraInfo.width) + "x" +
                              std::to_string(mTheoraInfo.height) + " pixels is larger than a film can have (" +
                              std::to_string(kLargestFrame) + "x" + std::to_string(kLargestFrame) + ").\n");

        if (mslVideoPresent)
        {
            if (theora_decode_init(&mTheoraState, &mTheoraInfo) != 0)
                throw std::string(kTheoraHeaderError);
            mbTheoraDecoderLive = true;
            const double dRate = static_cast<double>(mTheoraInfo.fps_numerator) / mTheoraInfo.fps_denominator;
            const double dDuration = std::trunc(1000.0 / dRate);
            // A rate of 0 or one that is not a number keeps the default.
            if (dDuration >= 0.0 && dDuration < 4294967296.0)
                mulFrameDuration = static_cast<uint32_t>(dDuration);
        }
        else
        {
            theora_info_clear(&mTheoraInfo);
            theora_comment_clear(&mTheoraComment);
            mbTheoraHeadersLive = false;
        }

        // Without an open mixer, or at a rate below one byte per millisecond,
        // the sound clock would never run and the pictures would wait longer
        // and longer: such a film is played as a silent one.
        if (mslSoundPresent &&
            (!MixerIsOpen() || static_cast<int64_t>(mVorbisInfo.channels) * mVorbisInfo.rate / 500 == 0))
            DropSound();

        if (mslSoundPresent)
        {
            if (vorbis_synthesis_init(&mVorbisDsp, &mVorbisInfo) != 0)
                throw std::string(kVorbisHeaderError);
            vorbis_block_init(&mVorbisDsp, &mVorbisBlock);
            mbVorbisDecoderLive = true;
        }
        else if (mbVorbisHeadersLive)
        {
            vorbis_info_clear(&mVorbisInfo);
            vorbis_comment_clear(&mVorbisComment);
            mbVorbisHeadersLive = false;
        }

        if (mslSoundPresent)
            open_audio();
        if (mslVideoPresent)
            open_video();
    }
    catch (...)
    {
        Release();
        throw;
    }
}

VideoPlayer::~VideoPlayer()
{
    Release();
}

void VideoPlayer::ReadHeaders()
{
    // The beginning pages of every stream come first; the first Theora and
    // the first Vorbis stream are taken.
    while (!mslPagesFound && buffer_data() > 0)
    {
        while (ogg_sync_pageout(&mSync, &mPage) > 0)
        {
            if (!ogg_page_bos(&mPage))
            {
                queue_page();
                mslPagesFound = 1;
                break;
            }
            ogg_stream_state test;
            ogg_stream_init(&test, ogg_page_serialno(&mPage));
            ogg_stream_pagein(&test, &mPage);
            // A beginning page whose packet goes on in the next page has no
            // packet to try yet.
            const bool bPacket = ogg_stream_packetout(&test, &mPacket) == 1;
            if (bPacket && !mslVideoPresent && theora_decode_header(&mTheoraInfo, &mTheoraComment, &mPacket) >= 0)
            {
                mTheoraStream = test;
                mbTheoraStreamLive = true;
                mslVideoPresent = 1;
            }
            else if (bPacket && !mslSoundPresent &&
                     vorbis_synthesis_headerin(&mVorbisInfo, &mVorbisComment, &mPacket) >= 0)
            {
                mVorbisStream = test;
                mbVorbisStreamLive = true;
                mslSoundPresent = 1;
            }
            else
                ogg_stream_clear(&test);
        }
    }
    // Nothing that can be played was found: not Ogg, or no known stream.
    if (!mslVideoPresent && !mslSoundPresent)
        throw std::string(kEndOfFileError);

    // Each stream has three header packets.
    while ((mslVideoPresent && mslVideoPresent < 3) || (mslSoundPresent && mslSoundPresent < 3))
    {
        int slResult;
        while (mslVideoPresent && mslVideoPresent < 3 &&
               (slResult = ogg_stream_packetout(&mTheoraStream, &mPacket)) != 0)
        {
            if (slResult < 0 || theora_decode_header(&mTheoraInfo, &mTheoraComment, &mPacket) < 0)
                throw std::string(kTheoraHeaderError);
            ++mslVideoPresent;
        }
        while (mslSoundPresent && mslSoundPresent < 3 &&
               (slResult = ogg_stream_packetout(&mVorbisStream, &mPacket)) != 0)
        {
            if (slResult < 0 || vorbis_synthesis_headerin(&mVorbisInfo, &mVorbisComment, &mPacket) != 0)
                throw std::string(kVorbisHeaderError);
            ++mslSoundPresent;
        }
        if (!((mslVideoPresent && mslVideoPresent < 3) || (mslSoundPresent && mslSoundPresent < 3)))
            break;
        if (ogg_sync_pageout(&mSync, &mPage) > 0)
            queue_page();
        else if (buffer_data() == 0)
            throw std::string(kEndOfFileError);
    }
}

void VideoPlayer::DropSound()
{
    if (mbVorbisStreamLive)
        ogg_stream_clear(&mVorbisStream);
    mbVorbisStreamLive = false;
    vorbis_comment_clear(&mVorbisComment);
    vorbis_info_clear(&mVorbisInfo);
    mbVorbisHeadersLive = false;
    mslSoundPresent = 0;
}

int32_t VideoPlayer::buffer_data()
{
    char* pBuffer = ogg_sync_buffer(&mSync, kReadSize);
    if (pBuffer == nullptr)
        return 0;
    const size_t nRead = std::fread(pBuffer, 1, kReadSize, mpFile);
    ogg_sync_wrote(&mSync, static_cast<long>(nRead));
    return static_cast<int32_t>(nRead);
}

void VideoPlayer::queue_page()
{
    if (mslVideoPresent)
        ogg_stream_pagein(&mTheoraStream, &mPage);
    if (mslSoundPresent)
        ogg_stream_pagein(&mVorbisStream, &mPage);
}

void VideoPlayer::open_audio()
{
    SDL_LockAudio();
    mSound.mulBuffered = 0;
    mSound.mulPlayed = 0;
    mSound.mulBytesPerMs = static_cast<uint32_t>(static_cast<int64_t>(mVorbisInfo.channels) * mVorbisInfo.rate / 500);
    mSound.mbStarted = false;
    if (mSound.mpubData == nullptr)
        mSound.mpubData = new uint8_t[kSoundBufferSize];
    SDL_UnlockAudio();
    Mix_HookMusic(&VideoPlayer::AudioHook, &mSound);
    mbHookInstalled = true;
    Mix_PauseMusic();
}

void VideoPlayer::open_video()
{
    SDL_Surface* pScreen = SDL_GetVideoSurface();
    if (pScreen == nullptr)
        SDL_SetError("no video mode has been set");
    else
        mpOverlay = SDL_CreateYUVOverlay(static_cast<int>(mTheoraInfo.frame_width),
                                         static_cast<int>(mTheoraInfo.frame_height), SDL_YV12_OVERLAY, pScreen);
    if (mpOverlay == nullptr)
        throw std::string("SDL: Couldn't create SDL_yuv_overlay: ") + SDL_GetError();
    mRectangle.x = static_cast<Sint16>((pScreen->w - static_cast<int>(mTheoraInfo.frame_width)) / 2);
    mRectangle.y = static_cast<Sint16>((pScreen->h - static_cast<int>(mTheoraInfo.frame_height)) / 2);
    mRectangle.w = static_cast<Uint16>(mTheoraInfo.frame_width);
    mRectangle.h = static_cast<Uint16>(mTheoraInfo.frame_height);
}

void VideoPlayer::AudioHook(void* pSound, uint8_t* pubStream, int slLength)
{
    VideoPlayerSound* p = static_cast<VideoPlayerSound*>(pSound);
    if (!p->mbStarted || p->mulBuffered == 0 || slLength <= 0)
        return;
    const uint32_t n = std::min(p->mulBuffered, static_cast<uint32_t>(slLength));
    p->mulPlayed += n;
    std::memcpy(pubStream, p->mpubData, n);
    p->mulBuffered -= n;
    std::memmove(p->mpubData, p->mpubData + n, p->mulBuffered);
}

bool VideoPlayer::IsAtEnd() const
{
    // A read error ends the film as the end of the file does: nothing more
    // would ever come.
    return mpFile == nullptr || std::feof(mpFile) || std::ferror(mpFile);
}

void VideoPlayer::do_frame()
{
    if (!mslSoundPresent && !mbWallClockStarted)
    {
        mbWallClockStarted = true;
        mulWallStart = mpTickSource();
    }
    if (mslSoundPresent)
        RefillSound();
    if (mslVideoPresent)
        DecodePicture();
    PresentPicture();
    if (!mslSoundPresent && !mslVideoPresent)
    {
        // Nothing to play (the sound was dropped): the film is read through.
        buffer_data();
        while (ogg_sync_pageout(&mSync, &mPage) > 0)
        {
        }
    }
    // Every picture packet has been tried: a film without one good picture
    // would show undefined planes.
    if (mslVideoPresent && !mbPictureDecoded && IsAtEnd())
        throw std::string(kNoPictureError);
}

void VideoPlayer::RefillSound()
{
    SDL_LockAudio();
    const bool bLow = mSound.mulBuffered < kRefillBelow;
    SDL_UnlockAudio();
    if (!bLow)
        return;
    const uint32_t ulChannels = static_cast<uint32_t>(mVorbisInfo.channels);
    for (;;)
    {
        float** ppPcm = nullptr;
        const int slFrames = vorbis_synthesis_pcmout(&mVorbisDsp, &ppPcm);
        if (slFrames > 0)
        {
            SDL_LockAudio();
            const uint32_t ulSpace = (kSoundBufferSize - mSound.mulBuffered) / 2 / ulChannels;
            const uint32_t n = std::min(static_cast<uint32_t>(slFrames), ulSpace);
            uint8_t* pubOut = mSound.mpubData + mSound.mulBuffered;
            for (uint32_t i = 0; i < n; ++i)
                for (uint32_t c = 0; c < ulChannels; ++c)
                {
                    const int16_t swSample = ToSample(ppPcm[c][i]);
                    std::memcpy(pubOut, &swSample, 2);
                    pubOut += 2;
                }
            mSound.mulBuffered += n * ulChannels * 2;
            const uint32_t ulBuffered = mSound.mulBuffered;
            if (!mbSoundStarted && mulFrameDuration < mSound.mulBuffered / mSound.mulBytesPerMs)
            {
                mbSoundStarted = true;
                mSound.mbStarted = true;
                Mix_ResumeMusic();
            }
            SDL_UnlockAudio();
            vorbis_synthesis_read(&mVorbisDsp, static_cast<int>(n));
            if (n == 0 || ulBuffered >= kRefillUpTo)
                return;
            continue;
        }
        const int slResult = ogg_stream_packetout(&mVorbisStream, &mPacket);
        if (slResult > 0)
        {
            if (vorbis_synthesis(&mVorbisBlock, &mPacket) == 0)
                vorbis_synthesis_blockin(&mVorbisDsp, &mVorbisBlock);
            continue;
        }
        if (slResult < 0)
            continue;  // a gap in the stream; the next packet follows
        if (buffer_data() == 0)
            return;
        while (ogg_sync_pageout(&mSync, &mPage) > 0)
            queue_page();
    }
}

void VideoPlayer::DecodePicture()
{
    while (!mslPicturesReady)
    {
        const int slResult = ogg_stream_packetout(&mTheoraStream, &mPacket);
        if (slResult > 0)
        {
            const int slDecoded = theora_decode_packetin(&mTheoraState, &mPacket);
            mulVideoTime += mulFrameDuration;
            // A packet that does not decode keeps its time and is passed
            // over: the last good picture stays on the screen. An empty
            // packet repeats the picture before it, so it needs one.
            if (slDecoded != 0 || (mPacket.bytes == 0 && !mbPictureDecoded))
                continue;
            mbPictureDecoded = true;
            ++mulPicturesDecoded;
            // A picture whose time has passed is decoded (the next ones
            // depend on it) but not shown.
            if (Clock() <= mulVideoTime)
            {
                mslPicturesReady = 1;
                if (!mbFirstPictureReady)
                {
                    mbFirstPictureReady = true;
                    mulFirstPictureTick = mpTickSource();
                }
            }
        }
        else if (slResult == 0)
        {
            // Pages read before come first: a short film may have been read
            // whole with its headers, and its pictures are still to come.
            if (ogg_sync_pageout(&mSync, &mPage) > 0)
            {
                queue_page();
                continue;
            }
            if (buffer_data() == 0)
                return;
            while (ogg_sync_pageout(&mSync, &mPage) > 0)
                queue_page();
        }
    }
}

void VideoPlayer::PresentPicture()
{
    if (!mslPicturesReady)
        return;
    if (mslSoundPresent && !mbSoundStarted)
    {
        // The sound starts once it covers a picture's time; at the slowest
        // rates the buffer never holds that much, and some sound streams
        // yield nothing. Past a second the pictures go by the wall clock.
        if (mpTickSource() - mulFirstPictureTick < kSoundGrace)
        {
            mpDelay(kSoundWait);
            return;
        }
        StartSoundLate();
    }
    const uint32_t t = Clock() + mulFrameDuration + kPresentationLead;
    if (t < mulVideoTime)
    {
        mpDelay(mulVideoTime - t);
        ++mulDelaysMade;
    }
    video_write();
    --mslPicturesReady;
}

void VideoPlayer::StartSoundLate()
{
    SDL_LockAudio();
    mbSoundStarted = true;
    mSound.mbStarted = true;
    Mix_ResumeMusic();
    SDL_UnlockAudio();
    // The waiting picture is due now, as under the sound clock at its start.
    mbWallClockPaced = true;
    mulWallStart = mpTickSource() - (mulVideoTime - mulFrameDuration);
}

uint32_t VideoPlayer::Clock()
{
    if (mslSoundPresent && !mbWallClockPaced)
    {
        SDL_LockAudio();
        const uint32_t ulClock = mSound.mulPlayed / mSound.mulBytesPerMs;
        SDL_UnlockAudio();
        return ulClock;
    }
    return mpTickSource() - mulWallStart;
}

void VideoPlayer::video_write()
{
    yuv_buffer picture;
    if (theora_decode_YUVout(&mTheoraState, &picture) != 0)
        return;
    if (SDL_LockYUVOverlay(mpOverlay) < 0)
        return;
    CopyPicture(picture, mTheoraInfo.offset_x, mTheoraInfo.offset_y, *mpOverlay);
    SDL_UnlockYUVOverlay(mpOverlay);
    SDL_DisplayYUVOverlay(mpOverlay, &mRectangle);
    ++mulPicturesShown;
}

void VideoPlayer::CopyPicture(const yuv_buffer& picture, uint32_t ulOffsetX, uint32_t ulOffsetY, SDL_Overlay& overlay)
{
    // The overlay is never larger than the picture's part of the frame.
    const int32_t slWidth = std::min<int32_t>(overlay.w, picture.y_width - static_cast<int32_t>(ulOffsetX));
    const int32_t slHeight = std::min<int32_t>(overlay.h, picture.y_height - static_cast<int32_t>(ulOffsetY));
    if (slWidth <= 0 || slHeight <= 0)
        return;
    // Odd sizes round the chroma up, within the overlay's chroma rows.
    const int32_t slChromaWidth = std::min<int32_t>({(slWidth + 1) / 2, overlay.pitches[1], overlay.pitches[2]});
    const int32_t slChromaHeight = (slHeight + 1) / 2;
    const ptrdiff_t lLuma = static_cast<ptrdiff_t>(ulOffsetY) * picture.y_stride + ulOffsetX;
    const ptrdiff_t lChroma = static_cast<ptrdiff_t>(ulOffsetY / 2) * picture.uv_stride + ulOffsetX / 2;
    const uint8_t* pubY = picture.y + lLuma;
    const uint8_t* pubV = picture.v + lChroma;
    const uint8_t* pubU = picture.u + lChroma;

    // Planes laid out alike on both sides go over in one copy each.
    const bool bWholePlanes = overlay.w == overlay.pitches[0] && overlay.w == picture.y_stride &&
                              picture.uv_stride == overlay.pitches[1] && overlay.pitches[1] == overlay.pitches[2] &&
                              slWidth == overlay.w && slHeight == overlay.h && ulOffsetX == 0 &&
                              (ulOffsetY + slHeight) <= static_cast<uint32_t>(picture.y_height) &&
                              (ulOffsetY / 2 + slChromaHeight) <= static_cast<uint32_t>(picture.uv_height);
    if (bWholePlanes)
    {
        std::memcpy(overlay.pixels[0], pubY, static_cast<size_t>(slWidth) * slHeight);
        const size_t nChroma = static_cast<size_t>(overlay.pitches[1]) * slChromaHeight;
        std::memcpy(overlay.pixels[1], pubV, nChroma);
        std::memcpy(overlay.pixels[2], pubU, nChroma);
        return;
    }
    uint8_t* pubOutY = overlay.pixels[0];
    uint8_t* pubOutV = overlay.pixels[1];
    uint8_t* pubOutU = overlay.pixels[2];
    for (int32_t y = 0; y < slHeight; ++y)
    {
        std::memcpy(pubOutY, pubY, static_cast<size_t>(slWidth));
        pubOutY += overlay.pitches[0];
        pubY += picture.y_stride;
        if ((y & 1) == 0)
        {
            std::memcpy(pubOutV, pubV, static_cast<size_t>(slChromaWidth));
            std::memcpy(pubOutU, pubU, static_cast<size_t>(slChromaWidth));
            pubOutV += overlay.pitches[1];
            pubOutU += overlay.pitches[2];
            pubV += picture.uv_stride;
            pubU += picture.uv_stride;
        }
    }
}

void VideoPlayer::Release()
{
    if (mbHookInstalled)
        Mix_HookMusic(nullptr, nullptr);
    mbHookInstalled = false;
    delete[] mSound.mpubData;
    mSound.mpubData = nullptr;
    if (mpOverlay != nullptr)
    {
        // SDL 1.2 over SDL 2 waits for ever in SDL_FreeYUVOverlay while the
        // overlay is still queued for display; showing the screen takes it
        // off the queue.
        if (KWDrawManager::mpDrawManager != nullptr)
            KWDrawManager::mpDrawManager->Flip();
        else if (SDL_GetVideoSurface() != nullptr)
            SDL_Flip(SDL_GetVideoSurface());
        SDL_FreeYUVOverlay(mpOverlay);
        mpOverlay = nullptr;
    }
    if (mbVorbisDecoderLive)
    {
        vorbis_block_clear(&mVorbisBlock);
        vorbis_dsp_clear(&mVorbisDsp);
        mbVorbisDecoderLive = false;
    }
    if (mbVorbisStreamLive)
        ogg_stream_clear(&mVorbisStream);
    mbVorbisStreamLive = false;
    if (mbVorbisHeadersLive)
    {
        vorbis_comment_clear(&mVorbisComment);
        vorbis_info_clear(&mVorbisInfo);
        mbVorbisHeadersLive = false;
    }
    if (mbTheoraStreamLive)
        ogg_stream_clear(&mTheoraStream);
    mbTheoraStreamLive = false;
    if (mbTheoraDecoderLive)
        theora_clear(&mTheoraState);
    mbTheoraDecoderLive = false;
    if (mbTheoraHeadersLive)
    {
        theora_comment_clear(&mTheoraComment);
        theora_info_clear(&mTheoraInfo);
        mbTheoraHeadersLive = false;
    }
    if (mbSyncLive)
        ogg_sync_clear(&mSync);
    mbSyncLive = false;
    if (mpFile != nullptr)
        std::fclose(mpFile);
    mpFile = nullptr;
}

// ---- Toolbox entry points ----------------------------------------------

bool Toolbox::PlayBink(const char* pszPath)
{
    const char* pszName = pszPath != nullptr ? pszPath : "";
    KWInputMouseState mouse;
    KWInputKeyboardState keyboard;
    KWDrawManager* pDraw = KWDrawManager::mpDrawManager;
    if (pDraw != nullptr)
    {
        pDraw->Fill(0, nullptr, 0, 0);
        pDraw->Flip();
        pDraw->Fill(0, nullptr, 0, 0);
    }

    std::unique_ptr<VideoPlayer> pPlayer;
    try
    {
        pPlayer = std::make_unique<VideoPlayer>(pszName);
        bool bStop = false;
        do
        {
            // Each entry is looked at, so a click pressed and released
            // within one step still counts.
            while (KWThreadedInput::GetNumberOfInputs() != 0 && KWThreadedInput::PopInput(mouse, keyboard))
                if (mouse.bLeft == 1 || keyboard[kKeyEscape] != 0)
                    bStop = true;
            DoesWeSwitchToDesktop(keyboard);
            pPlayer->do_frame();
            ProcessMessage();
        } while (!pPlayer->IsAtEnd() && !bStop);
    }
    catch (const std::string& strText)
    {
        KWError(false, __FILE__, __LINE__, "Unable to play cinematic %s: %s", pszName, strText.c_str());
        return false;
    }
    pPlayer.reset();
    return true;
}

int32_t Toolbox::PlayBinkFile(const std::string& strPath)
{
    std::string strFound = strPath;
    if (!KWFile::Exists(strFound) && KWFile::GetValidPath(strFound, false) != 0)
        return 0;
    return PlayBink(strFound.c_str()) ? 1 : 0;
}
