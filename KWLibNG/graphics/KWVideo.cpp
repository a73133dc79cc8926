#include "KWVideo.h"

#include <algorithm>

#include "KWDrawManager.h"

KWVideo* gpVideo = nullptr;

namespace
{

// 5-6-5 to 5-5-5 keeping only the top four bits of green: the lowest green
// bit of a grabbed frame is always 0.
uint16_t To555(uint32_t p) { return static_cast<uint16_t>(((p & 0xF800) >> 1) | ((p >> 1) & 0x03C0) | (p & 0x1F)); }

}  // namespace

KWVideo::~KWVideo() { delete[] mpuwFrame; }

bool KWVideo::InitializeVideoStream(const std::string& /*strName*/, KWVideoCompressionMode /*mode*/,
                                    uint32_t ulSourceSurface, uint16_t uwStep)
{
    KWDrawManager* pManager = KWDrawManager::mpDrawManager;
    if (uwStep == 0 || pManager == nullptr || pManager->FindSurface(ulSourceSurface) == nullptr)
        return false;
    EndVideoStream();
    mulSourceSurface = ulSourceSurface;
    mulStep = uwStep;
    mulFrameWidth = pManager->GetWidth(ulSourceSurface) / mulStep;
    mulFrameHeight = pManager->GetHeight(ulSourceSurface) / mulStep;
    mpuwFrame = new uint16_t[std::max<size_t>(1, static_cast<size_t>(mulFrameWidth) * mulFrameHeight)]();
    return true;
}

bool KWVideo::EndVideoStream()
{
    delete[] mpuwFrame;
    mpuwFrame = nullptr;
    return true;
}

bool KWVideo::CompressFrame() { return Grab(false); }

bool KWVideo::FilterAndCompressFrame() { return Grab(true); }

bool KWVideo::Grab(bool bFilter)
{
    KWDrawManager* pManager = KWDrawManager::mpDrawManager;
    KWDrawViewport viewport;
    if (mpuwFrame == nullptr || mulStep == 0 || pManager == nullptr ||
        !pManager->GetSurfaceViewport(mulSourceSurface, viewport, 0))
        return false;
    const uint32_t ulWidth = viewport.muwWidth, ulHeight = viewport.muwHeight;
    // Only as many rows and columns as the frame buffer holds (the surface
    // may have changed size since the stream started).
    const uint32_t ulColumns = std::min(ulWidth / mulStep, mulFrameWidth);
    const uint32_t ulRows = std::min(ulHeight / mulStep, mulFrameHeight);
    const bool b16 = viewport.muwBitDepth == 16;
    uint16_t* puwOut = mpuwFrame;
    for (uint32_t r = 0; r < ulRows; ++r)
    {
        const uint32_t y = ulHeight - 1 - r * mulStep;
        // The averaging reads the row above and the pixel to the right;
        // at the surface's edges the sampled row or pixel stands in.
        const uint32_t yAbove = y > 0 ? y - 1 : y;
        for (uint32_t c = 0; c < ulColumns; ++c)
        {
            const uint32_t x = c * mulStep;
            const uint16_t p = viewport.GetPixel(static_cast<uint16_t>(x), static_cast<uint16_t>(y));
            if (!b16)
                *puwOut++ = p;
            else if (!bFilter)
                *puwOut++ = To555(p);
            else
            {
                const uint32_t xRight = x + 1 < ulWidth ? x + 1 : x;
                const uint16_t block[4] = {p, viewport.GetPixel(static_cast<uint16_t>(xRight), static_cast<uint16_t>(y)),
                                           viewport.GetPixel(static_cast<uint16_t>(x), static_cast<uint16_t>(yAbove)),
                                           viewport.GetPixel(static_cast<uint16_t>(xRight), static_cast<uint16_t>(yAbove))};
                uint32_t ulR = 0, ulG = 0, ulB = 0;
                for (uint16_t q : block)
                {
                    ulR += q >> 11;
                    ulG += (q & 0x07C0) >> 5;
                    ulB += q & 0x1F;
                }
                *puwOut++ = To555(((ulR / 4) << 11) | ((ulG * 8) & 0x07C0) | (ulB / 4));
            }
        }
    }
    pManager->ReleaseSurfaceViewport(viewport);
    return true;
}
