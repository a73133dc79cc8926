// The old-film look of the playfield in slow motion: a film border scrolling
// up both sides and dark and light vertical scratches that flicker and drift,
// drawn over the finished frame. The level fades in and out by 25 per frame.
// Scratch timing follows the sprites' tick, as a display animation.
#pragma once

#include "KWGeoBoundingBox2D.h"
#include "KWGeoPoint2D.h"

#include <cstdint>
#include <vector>

class KWDrawManager;
class KWDrawViewport;
class KWFile;

class RZMovieEffect
{
public:
    struct movieLine
    {
        static constexpr float fXMoveMax = 1.4f;
        static constexpr float fSpeedAddMax = 0.03f;
        static constexpr float fSpeedAddMin = 0.002f;
        static constexpr uint32_t ulDirChangeChance = 3;
        static constexpr uint32_t ulDirChangeFrameCount = 50;
        static constexpr uint32_t kRows = 768;

        // Row by row, 3 bytes a row; non-zero marks a pixel of the scratch.
        uint8_t mabPattern[kRows * 3] = {};
        KWGeoPoint2D mptPosition;
        float mfSpeed = 0.0f;
        float mfAcceleration = 0.0f;
        uint32_t mulNextTurn = 0;
    };

    // One 16-bit pixel and a strength from 0 to 255.
    using PixelOperation = void (*)(uint16_t* puwPixel, uint8_t ubStrength);

    RZMovieEffect();
    ~RZMovieEffect();
    RZMovieEffect(const RZMovieEffect&) = delete;
    RZMovieEffect& operator=(const RZMovieEffect&) = delete;

    void DrawOldMovieEffect(const KWGeoBoundingBox2D& view);
    bool Serialize(KWFile& file);

    void ProcessMovieLines(std::vector<movieLine>& lines, uint32_t ulCount, const KWGeoBoundingBox2D& area);
    void DrawMovieLines(std::vector<movieLine>& lines, KWDrawViewport& viewport, PixelOperation operation,
                        const KWGeoBoundingBox2D& view, uint8_t ubStrength);
    void ProcessMovieBorders();
    void DrawMovieBorder(int32_t slX, const KWGeoBoundingBox2D& view);

    static void SetMoviePixel15_Black(uint16_t* puwPixel, uint8_t ubStrength);
    static void SetMoviePixel16_Black(uint16_t* puwPixel, uint8_t ubStrength);
    static void SetMoviePixel15_White(uint16_t* puwPixel, uint8_t ubStrength);
    static void SetMoviePixel16_White(uint16_t* puwPixel, uint8_t ubStrength);

    std::vector<movieLine> mvectorDarkLines;
    std::vector<movieLine> mvectorLightLines;
    uint8_t mubLevel = 0;
    uint32_t mulBorderSurface = 0xFFFFFFFFu;
    int32_t mslBorderOffset = 0;
    KWGeoBoundingBox2D mboxBorder;
    KWDrawManager* mpDrawManager;

private:
    void MakeLine(movieLine& line, const KWGeoBoundingBox2D& area, int32_t slWidth, uint32_t ulTick);
};
