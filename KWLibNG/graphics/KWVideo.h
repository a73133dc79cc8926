// The frame grabber: frames of a drawing surface taken into a 5-5-5 frame
// buffer at a reduced size (every step-th column and row), for recording the
// running mission. The frames stay in memory; nothing writes them out.
#pragma once

#include <cstdint>
#include <string>

#include "KWFile.h"

enum KWVideoCompressionMode : uint32_t
{
    KWVCM_NONE = 0,
};

class KWVideo
{
public:
    KWVideo() {}
    virtual ~KWVideo();
    KWVideo(const KWVideo&) = delete;
    KWVideo& operator=(const KWVideo&) = delete;

    // Starts grabbing the surface every uwStep-th column and row, with a
    // frame buffer sized for the surface; false for a step of 0 or an
    // unknown surface. The name and the mode are kept for a writer to come.
    bool InitializeVideoStream(const std::string& strName, KWVideoCompressionMode mode, uint32_t ulSourceSurface,
                               uint16_t uwStep);
    // Frees the frame buffer; true also when there is none.
    bool EndVideoStream();
    // Grab the source surface from its bottom row upwards; the filtering
    // grab averages 2 x 2 blocks on a 16-bit screen. False without a stream.
    bool CompressFrame();
    bool FilterAndCompressFrame();

    const uint16_t* GetFrameBuffer() const { return mpuwFrame; }
    uint32_t GetFrameWidth() const { return mulFrameWidth; }
    uint32_t GetFrameHeight() const { return mulFrameHeight; }

private:
    bool Grab(bool bFilter);

    KWFile mFile;
    uint32_t mulState = 0;
    uint32_t mulSourceSurface = 0;
    uint16_t* mpuwFrame = nullptr;
    uint32_t mulStep = 0;
    uint32_t mulFrameWidth = 0;
    uint32_t mulFrameHeight = 0;
};

extern KWVideo* gpVideo;
