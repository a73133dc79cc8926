/*
 * Draws the film look over surface 0, once for each call of DrawOldMovieEffect. That call first
 * moves mubLevel, then ages and refills the two scratch lists, draws them straight into the locked
 * pixels, releases the viewport and, in slow motion, blits the scrolling border. mubLevel carries
 * the fade from call to call and sets the scratch strength. The width of the border picture also
 * narrows the strip in which scratches live.
 */
#include "RZMovieEffect.h"

#include "RZSpriteEngine.h"

#include "KWDrawManager.h"
#include "KWDrawViewport.h"
#include "KWError.h"
#include "KWFile.h"
#include "KWResourceManager.h"
#include "Toolbox.h"

#include <algorithm>
#include <cstdlib>

namespace
{
constexpr int32_t kBorderResource = 348;
constexpr uint32_t kPatternBytes = RZMovieEffect::movieLine::kRows * 3u;
// Scales a random number of up to 31 bits into the range from 0 to just below 1.
constexpr double kTwoToMinus31 = 1.0 / 2147483648.0;

int32_t Whole(float f)
{
    // The cast cuts toward zero, so -0.5 becomes column 0, not -1.
    return static_cast<int32_t>(f);
}

uint32_t Rand()
{
    return static_cast<uint32_t>(std::rand());
}

// Marks up to n rows of one pattern column from row r on; a run never goes
// past the column's last row, whatever length was drawn.
void MarkRun(uint8_t* pabPattern, uint32_t ulColumn, uint32_t& ulRow, uint32_t ulLength, uint8_t ubValue)
{
    // ulRow belongs to the caller and is left on the row after the run, so that on and off runs
    // follow each other down the column.
    const uint32_t ulEnd = std::min(ulRow + ulLength, RZMovieEffect::movieLine::kRows);
    for (; ulRow < ulEnd; ++ulRow)
        pabPattern[ulRow * 3u + ulColumn] = ubValue;
}
}  // namespace

RZMovieEffect::RZMovieEffect() : mboxBorder(0.0f, 0.0f, 0.0f, 0.0f), mpDrawManager(KWDrawManager::mpDrawManager)
{
    KWResourceManager* pResources = KWResourceManager::mpResourceManager;
    uint32_t ulSurface = 0;
    // Surface 0 is the screen: an empty picture answers it, and it is no border.
    if (pResources == nullptr || !pResources->GetSurfaceForResource(kBorderResource, 0, ulSurface) || ulSurface == 0 ||
        mpDrawManager == nullptr)
        return;
    // Reached only with a usable picture. Otherwise the surface keeps its 0xFFFFFFFF mark and the
    // box its zero width, so no border is drawn and the scratches get the full view.
    mulBorderSurface = ulSurface;
    mboxBorder = KWGeoBoundingBox2D(0.0f, 0.0f, static_cast<float>(mpDrawManager->GetWidth(ulSurface)),
                                    static_cast<float>(mpDrawManager->GetHeight(ulSurface)));
}

RZMovieEffect::~RZMovieEffect()
{
    // Dismissed only if the constructor kept the surface.
    if (mulBorderSurface != 0xFFFFFFFFu && KWResourceManager::mpResourceManager != nullptr)
        KWResourceManager::mpResourceManager->DismissResource(kBorderResource);
    mulBorderSurface = 0xFFFFFFFFu;
}

void RZMovieEffect::SetMoviePixel15_Black(uint16_t* puwPixel, uint8_t ubStrength)
{
    const uint32_t c = *puwPixel, k = ubStrength;
    // Each 5-bit channel is scaled by k/256: 31 at strength 128 becomes 15, and even at 255 it
    // drops to 30.
    const uint32_t r = (((c >> 10) & 31u) * k) >> 8, g = (((c >> 5) & 31u) * k) >> 8, b = ((c & 31u) * k) >> 8;
    *puwPixel = static_cast<uint16_t>((r << 10) | (g << 5) | b);
}

void RZMovieEffect::SetMoviePixel16_Black(uint16_t* puwPixel, uint8_t ubStrength)
{
    const uint32_t c = *puwPixel, k = ubStrength;
    // Same scaling for 5-6-5 pixels, where green has 6 bits: 63 at strength 128 becomes 31.
    const uint32_t r = (((c >> 11) & 31u) * k) >> 8, g = (((c >> 5) & 63u) * k) >> 8, b = ((c & 31u) * k) >> 8;
    *puwPixel = static_cast<uint16_t>((r << 11) | (g << 5) | b);
}

void RZMovieEffect::SetMoviePixel15_White(uint16_t* puwPixel, uint8_t ubStrength)
{
    const uint32_t c = *puwPixel, k = ubStrength;
    // Here the scale is k/16, so 16 leaves a pixel unchanged and 26 brightens it: 10 becomes 16.
    // 20 would become 32 and spill into the next channel without the limit of 31. A black pixel
    // stays black at any strength.
    const uint32_t r = std::min(31u, (((c >> 10) & 31u) * k) >> 4);
    const uint32_t g = std::min(31u, (((c >> 5) & 31u) * k) >> 4);
    const uint32_t b = std::min(31u, ((c & 31u) * k) >> 4);
    *puwPixel = static_cast<uint16_t>((r << 10) | (g << 5) | b);
}

void RZMovieEffect::SetMoviePixel16_White(uint16_t* puwPixel, uint8_t ubStrength)
{
    const uint32_t c = *puwPixel, k = ubStrength;
    const uint32_t r = std::min(31u, (((c >> 11) & 31u) * k) >> 4);
    // Green has 6 bits here and is limited to 63: 40 at strength 26 would give 65.
    const uint32_t g = std::min(63u, (((c >> 5) & 63u) * k) >> 4);
    const uint32_t b = std::min(31u, ((c & 31u) * k) >> 4);
    *puwPixel = static_cast<uint16_t>((r << 11) | (g << 5) | b);
}

void RZMovieEffect::DrawOldMovieEffect(const KWGeoBoundingBox2D& view)
{
    // The fade in from 0 takes eleven calls: 25, 50 and so on to 250, then 255. The way back goes
    // from 255 to 5 in ten calls, and the eleventh clears the scratches and stops before a surface
    // is touched.
    const bool bSlowMotion = RZSpriteEngine::SlowMotion();
    // Saturating steps: the byte never wraps to a dark level.
    if (bSlowMotion)
        mubLevel = mubLevel >= 230 ? 255 : static_cast<uint8_t>(mubLevel + 25);
    else if (mubLevel < 26)
    {
        mubLevel = 0;
        mvectorDarkLines.clear();
        mvectorLightLines.clear();
        return;
    }
    else
        mubLevel = static_cast<uint8_t>(mubLevel - 25);

    KWDrawViewport viewport;
    // The level has already moved by now, so the fade goes on even in a frame where the surface
    // gives no viewport.
    if (mpDrawManager == nullptr || !mpDrawManager->GetSurfaceViewport(0, viewport, 0))
        return;

    // A random drop of up to 29 makes the strength flicker from frame to frame; the test stops it
    // from wrapping below 0.
    const uint32_t ulFlicker = Rand() % 30u;
    uint8_t ubF = ulFlicker < mubLevel ? static_cast<uint8_t>(mubLevel - ulFlicker) : 0;

    const float fBorder = mboxBorder.GetWidth();
    const KWGeoBoundingBox2D area(view.GetTopLeft().x + fBorder, view.GetTopLeft().y,
                                  view.GetBottomRight().x - fBorder, view.GetBottomRight().y);
    // A view 1024 wide asks for 5 dark and 6 light scratches; one narrower than 170 gets none.
    const int32_t slWidth = std::max(0, Whole(view.GetWidth()));
    ProcessMovieLines(mvectorDarkLines, static_cast<uint32_t>(slWidth / 200), area);
    ProcessMovieLines(mvectorLightLines, static_cast<uint32_t>(slWidth / 170), area);

    const bool b16 = viewport.muwBitDepth == 16;
    // The dark strength must be worked out before ubF is inverted below. At level 255 with no
    // flicker it is 255 - 127 = 128, which halves the pixels; a low level comes close to 255 and
    // hardly shows.
    DrawMovieLines(mvectorDarkLines, viewport, b16 ? SetMoviePixel16_Black : SetMoviePixel15_Black, view,
                   static_cast<uint8_t>(255 - (ubF >> 1)));
    ubF = static_cast<uint8_t>(255 - ubF);
    DrawMovieLines(mvectorLightLines, viewport, b16 ? SetMoviePixel16_White : SetMoviePixel15_White, view,
                   static_cast<uint8_t>(26 - (((255 - ubF) * 5) >> 7)));
    // Direct pixel access ends here, before the border is blitted to the same surface.
    mpDrawManager->ReleaseSurfaceViewport(viewport);

    // The border vanishes as soon as slow motion ends, while the scratches fade out over the next
    // calls.
    if (!bSlowMotion)
        return;
    ProcessMovieBorders();
    DrawMovieBorder(Whole(view.GetTopLeft().x), view);
    DrawMovieBorder(Whole(view.GetBottomRight().x) - Whole(mboxBorder.GetWidth()), view);
}

void RZMovieEffect::ProcessMovieLines(std::vector<movieLine>& lines, uint32_t ulCount, const KWGeoBoundingBox2D& area)
{
    const uint32_t ulTick = RZSpriteEngine::Tick();
    const float fLeft = area.GetTopLeft().x, fRight = area.GetBottomRight().x;
    for (size_t i = 0; i < lines.size();)
    {
        movieLine& line = lines[i];
        // A step that would reach the speed limit is not taken; the acceleration turns round
        // instead, so the speed swings back and forth between the limits.
        const float fSpeed = line.mfSpeed + line.mfAcceleration;
        if (fSpeed > -movieLine::fXMoveMax && fSpeed < movieLine::fXMoveMax)
            line.mfSpeed = fSpeed;
        else
            line.mfAcceleration = -line.mfAcceleration;
        line.mptPosition.x += line.mfSpeed;
        // A scratch is 3 pixels wide and goes once any part of it leaves the area. The erase moves
        // the next one into slot i, hence no increment.
        if (line.mptPosition.x + 3.0f > fRight || line.mptPosition.x < fLeft)
        {
            lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        if (line.mulNextTurn <= ulTick)
        {
            // Counted on from the old turn tick, not from now, so after a jump in the tick the
            // overdue turns are made up one per call.
            line.mulNextTurn += movieLine::ulDirChangeFrameCount;
            if (Rand() % movieLine::ulDirChangeChance == 0)
                line.mfSpeed = -line.mfSpeed;
        }
        ++i;
    }

    if (lines.size() > ulCount)
        lines.resize(ulCount);
    const int32_t slWidth = Whole(area.GetWidth());
    // The width test protects the remainder by slWidth in MakeLine from a zero divisor.
    while (slWidth > 0 && lines.size() < ulCount)
    {
        lines.emplace_back();
        MakeLine(lines.back(), area, slWidth, ulTick);
    }

    // Done after the refill, so every tenth tick shows one scratch fewer, and the next call
    // replaces it with a new one elsewhere.
    if (ulTick % 10u == 0 && !lines.empty())
        lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(Rand() % lines.size()));
}

void RZMovieEffect::MakeLine(movieLine& line, const KWGeoBoundingBox2D& area, int32_t slWidth, uint32_t ulTick)
{
    line.mptPosition = KWGeoPoint2D(area.GetTopLeft().x + static_cast<float>(Rand() % static_cast<uint32_t>(slWidth)),
                                    area.GetTopLeft().y);
    // Gives a start speed from -1.4 to just below 1.4 pixels per call.
    line.mfSpeed = static_cast<float>(Rand() * kTwoToMinus31 * 2.8 - 1.4);
    float fAcceleration = static_cast<float>(Rand() * kTwoToMinus31 * 0.06 - 0.03);
    // Never a zero acceleration: every scratch keeps drifting.
    if (fAcceleration >= 0.0f && fAcceleration < movieLine::fSpeedAddMin)
        fAcceleration = movieLine::fSpeedAddMin;
    else if (fAcceleration < 0.0f && fAcceleration > -movieLine::fSpeedAddMin)
        fAcceleration = -movieLine::fSpeedAddMin;
    line.mfAcceleration = fAcceleration;
    line.mulNextTurn = ulTick + 30u + Rand() % 20u;

    const uint32_t k = Rand() % 100u;
    // One k from 0 to 99 sets the density of all three columns together. The middle one gets 35 to
    // 79 percent against 5 to 34 at the sides, so a scratch has a dense core and ragged edges. For
    // k = 50 the values are 20, 57 and 20 on, and 25, 10 and 25 off.
    const uint32_t aulOn[3] = {k * 30u / 100u + 5u, k * 45u / 100u + 35u, k * 30u / 100u + 5u};
    const uint32_t aulOff[3] = {k * 30u / 100u + 10u, k / 10u + 5u, k * 30u / 100u + 10u};
    for (uint32_t c = 0; c < 3; ++c)
    {
        // The smallest share, 5 percent, still gives 38 rows, so neither remainder below divides
        // by zero.
        const uint32_t ulOnRows = aulOn[c] * movieLine::kRows / 100u, ulOffRows = aulOff[c] * movieLine::kRows / 100u;
        uint32_t ulRow = 0;
        while (ulRow < movieLine::kRows)
        {
            if (Rand() % 100u < aulOn[c])
                MarkRun(line.mabPattern, c, ulRow, Rand() % ulOnRows, 1);
            // The pattern starts out zeroed; this run serves to move ulRow on and leave a gap. A
            // drawn length of 0 just means another round.
            MarkRun(line.mabPattern, c, ulRow, Rand() % ulOffRows, 0);
        }
    }
}

void RZMovieEffect::DrawMovieLines(std::vector<movieLine>& lines, KWDrawViewport& viewport, PixelOperation operation,
                                   const KWGeoBoundingBox2D& view, uint8_t ubStrength)
{
    // 36 bytes are 12 rows, so the pattern slides up 12 rows per tick. 64 steps make 2304 bytes,
    // exactly one pattern, so the cycle closes without a jump.
    const uint32_t ulStart = (RZSpriteEngine::Tick() % 64u) * 36u;
    const int32_t slBottom = std::min<int32_t>(Whole(view.GetBottomRight().y), viewport.muwHeight);
    // The pitch is in bytes, the pointer steps in 16-bit pixels.
    const uint32_t ulPitch = viewport.mulPitch / 2u;
    for (movieLine& line : lines)
    {
        const int32_t slX = Whole(line.mptPosition.x);
        int32_t slY = Whole(line.mptPosition.y);
        uint32_t ulRead = ulStart;
        // Rows above the surface still use up their pattern bytes.
        if (slY < 0)
        {
            // With slY = -800 the skip is 800 % 768 = 32 rows, or 96 bytes. Widening before the
            // negation keeps the lowest int32_t from overflowing.
            const uint32_t ulSkipped = static_cast<uint32_t>(-static_cast<int64_t>(slY) % movieLine::kRows);
            ulRead = (ulRead + ulSkipped * 3u) % kPatternBytes;
            slY = 0;
        }
        // The scratch's pixels that lie inside the locked surface.
        const int32_t slFirst = std::max(0, -slX), slLast = std::min(3, static_cast<int32_t>(viewport.muwWidth) - slX);
        for (int32_t slRow = slY; slRow < slBottom; ++slRow)
        {
            uint16_t* puwRow = viewport.mpuwPixels + static_cast<uintptr_t>(slRow) * ulPitch;
            for (int32_t sl = slFirst; sl < slLast; ++sl)
                if (line.mabPattern[ulRead + static_cast<uint32_t>(sl)] != 0)
                    operation(puwRow + slX + sl, ubStrength);
            // ulRead stays a multiple of 3 below kPatternBytes, so reading up to two bytes further
            // remains inside the pattern.
            ulRead += 3u;
            if (ulRead >= kPatternBytes)
                ulRead = 0;
        }
    }
}

void RZMovieEffect::ProcessMovieBorders()
{
    const int32_t slHeight = Whole(mboxBorder.GetHeight());
    // A height of 0 would keep the loop below running for ever.
    if (slHeight <= 0)
        return;
    mslBorderOffset -= 3;
    // Keeps the offset above -slHeight and at most 0: with a height of 100, -99 goes to -102 and
    // then to -2.
    while (-mslBorderOffset >= slHeight)
        mslBorderOffset += slHeight;
}

void RZMovieEffect::DrawMovieBorder(int32_t slX, const KWGeoBoundingBox2D& view)
{
    const int32_t slWidth = Whole(mboxBorder.GetWidth()), slHeight = Whole(mboxBorder.GetHeight());
    if (slWidth <= 0 || slHeight <= 0 || mulBorderSurface == 0xFFFFFFFFu || mpDrawManager == nullptr)
        return;
    const float fLeft = static_cast<float>(Whole(view.GetTopLeft().x) + slX);
    const float fTop = static_cast<float>(Whole(view.GetTopLeft().y));
    const int32_t slColumn = Whole(view.GetHeight());
    // Turns the offset into a picture row from 0 to slHeight - 1; -30 with a height of 100 starts
    // at row 30.
    int32_t slSource = (-mslBorderOffset % slHeight + slHeight) % slHeight;
    // The picture from the scroll row to its bottom, then again from its top
    // as often as a picture shorter than the column needs.
    for (int32_t slRow = 0; slRow < slColumn;)
    {
        // For a 250-row column and the start above, the pieces are 70, 100 and 80 rows. slSource
        // is below slHeight, so each piece has at least one row and the loop ends.
        const int32_t slRows = std::min(slHeight - slSource, slColumn - slRow);
        KWGeoBoundingBox2D source(0.0f, static_cast<float>(slSource), static_cast<float>(slWidth),
                                  static_cast<float>(slSource + slRows));
        KWGeoBoundingBox2D destination(fLeft, fTop + static_cast<float>(slRow), fLeft + static_cast<float>(slWidth),
                                       fTop + static_cast<float>(slRow + slRows));
        mpDrawManager->Blit(mulBorderSurface, &source, 0, &destination, 0);
        slRow += slRows;
        slSource = 0;
    }
}

bool RZMovieEffect::Serialize(KWFile& file)
{
    if (!Toolbox::ValidateStream(file, "RZMovieEffect"))
        return false;
    // Read into a copy, so a failed read leaves the current level alone.
    uint8_t ubLevel = mubLevel;
    if (!file.SerializeValue(ubLevel))
    {
        KWError(false, __FILE__, __LINE__, "Serialize failed reason is %s", file.TranslateLastError().c_str());
        return false;
    }
    if (file.IsReading())
    {
        // Only the level is stored. The scratches and the scroll position start afresh, and the
        // next draw at a visible level fills the lists again.
        mubLevel = ubLevel;
        mvectorDarkLines.clear();
        mvectorLightLines.clear();
        mslBorderOffset = 0;
    }
    return true;
}
