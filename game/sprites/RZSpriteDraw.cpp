// Drawing of a sprite: the decode of its current frame into a surface with
// the scenery masks in front of it cut out, the blit rectangles, the box
// that covers what is drawn, the mouse hit test and the edge-map outline.
#include "RZSprite.h"

#include "RZFastFindGrid.h"
#include "RZFrameHolder.h"
#include "RZMask.h"
#include "RZSpriteEngine.h"

#include "KWDrawManager.h"
#include "KWDrawViewport.h"
#include "KWList.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
// Whole pixels of a coordinate that may lie on either side of 0.
int32_t Pixel(float f) { return static_cast<int32_t>(std::floor(f)); }

// The mask bits of one cut, reused from call to call: masks are cut on the
// main thread only.
std::vector<uint8_t>& MaskScratch()
{
    // The vector keeps its memory between cuts, but its contents belong to the latest one. Callers
    // share this one buffer, so the visitor of a running cut must not start another.
    static std::vector<uint8_t> vectorScratch;
    return vectorScratch;
}

// A depth of exactly 15 gives the 15-bit key; any other depth is treated as 16-bit.
uint16_t KeyOf(const KWDrawViewport& viewport)
{
    return viewport.muwBitDepth == 15 ? kDrawColorKey15 : kDrawColorKey16;
}
}  // namespace

// The offset is added to the frame within the row before the bank lookup, and the result may lie
// outside the bank, so the caller checks it against the frame count.
uint32_t RZSprite::DrawnFrame(uint8_t ubOffset) const { return GetBankIDFor(mulCurrentRow, mulCurrentFrame + ubOffset); }

// Decodes the frame into the surface, then cuts the masks out of the decoded pixels. A false
// return means that no pixel was written and the stored frame size is unchanged.
bool RZSprite::CreateTargetSprite(const RZspriteRenderingInfo& info)
{
    if (mpDrawManager == nullptr || mpFrameHolder == nullptr)
        return false;
    const uint32_t ulFrame = DrawnFrame(info.mubFrameOffset);
    // A row or frame that does not exist has nothing to draw.
    if (ulFrame >= mpFrameHolder->GetNumberOfFrames())
        return false;
    KWDrawViewport viewport;
    // From here on the viewport is held, so any new exit must release it as the end of the method
    // does.
    if (!mpDrawManager->GetSurfaceViewport(info.mulSurface, viewport, 0))
        return false;
    // VisitMaskedPixels and GenerateBlitBox clip against this size, so it must be that of the
    // decoded frame before a mask is cut.
    muwFrameWidth = mpFrameHolder->GetSpriteWidth(ulFrame);
    muwFrameHeight = mpFrameHolder->GetSpriteHeight(ulFrame);
    switch (info.mulMethod)
    {
        case UM_WIPE_SHADOW:
            mpFrameHolder->UnCompressFrameWipeShadow(viewport, ulFrame, info.mfLight, muwCustomDictionary);
            break;
        case UM_INTO_THE_SHADOW:
            // This method takes a fixed 0.5 and the fill colour; the light in info has no effect
            // on it.
            mpFrameHolder->UnCompressFrameIntoTheShadow(viewport, ulFrame, info.muwFillColor, 0.5f, muwCustomDictionary);
            break;
        case UM_COLORED:
            mpFrameHolder->UnCompressFrameColored(UM_COLORED, viewport, ulFrame, muwCustomDictionary, info.muwTintColor);
            break;
        case UM_RED:
            mpFrameHolder->UnCompressFrameColored(UM_RED, viewport, ulFrame, muwCustomDictionary, info.muwTintColor);
            break;
        case UM_PLAIN:
            mpFrameHolder->UnCompressFrame(viewport, ulFrame, info.mfLight, muwCustomDictionary);
            break;
        default:
            break;
    }
    mbDecoded = true;
    // A new decode starts unmasked. IsPixelOfSprite relies on this flag to know whether the
    // surface still holds the whole picture.
    mbMasked = false;
    // Kind 0 looks up masks for the sprite's own layer and map; kinds 1 and 2 look them up from
    // the grid's top layer with the 3D position. Any other kind cuts nothing.
    if (info.mbApplyMasks && mpFastFindGrid != nullptr && info.mslMaskKind >= 0 && info.mslMaskKind <= 2)
    {
        KWListUnique<RZMask*> listMasks;
        if (info.mslMaskKind == 0)
            mpFastFindGrid->GetMasksAppliedToCharacter(listMasks, muwLayer, mBoundingBox, mptMap);
        else
            mpFastFindGrid->GetMasksAppliedToProjectile(listMasks, mpFastFindGrid->GetTopLayer(), mBoundingBox,
                                                        KWGeoPoint3D(mv3Position3D), false);
        mbMasked = listMasks.Size() > 0;
        // World position of the surface's pixel (0, 0), which ties mask coordinates to surface
        // coordinates.
        const KWGeoPoint2D corner = mptSprite + GetCurrentOffset();
        // Masks are cut one after the other into the same pixels, so where two overlap the later
        // one reads what the earlier one left.
        for (int32_t sl = 0; sl < listMasks.Size(); ++sl)
        {
            if (info.mbOutlineMasks)
                DrawMaskOverSprite(*listMasks.Get(sl), viewport, corner, info.muwOutlineColor);
            else
                DrawMaskOverSpriteHidden(*listMasks.Get(sl), viewport, corner, info.muwHiddenFlag != 0);
        }
    }
    mpDrawManager->ReleaseSurfaceViewport(viewport);
    return true;
}

// Intersects the frame with the mask box and calls visit, in surface coordinates, for the set mask
// bits. With the corner at (100, 50), a 40x30 frame and a mask box from (120, 40) to (200, 60),
// the overlap is x 120 to 140 and y 50 to 60: 20 columns by 10 rows, read from (0, 10) in the mask
// and visited from (20, 0) in the sprite.
template <typename Visit>
void RZSprite::VisitMaskedPixels(const RZMask& mask, const KWGeoPoint2D& corner, Visit visit)
{
    if (!mask.mBox.IsSomewhere())
        return;
    // Floor keeps the rounding in one direction across 0: a corner at -0.5 becomes -1, where a
    // plain cast would give 0 and shift the cut by a pixel.
    const int32_t slCornerX = Pixel(corner.x), slCornerY = Pixel(corner.y);
    const int32_t slMaskX = static_cast<int32_t>(mask.mBox.GetTopLeft().x);
    const int32_t slMaskY = static_cast<int32_t>(mask.mBox.GetTopLeft().y);
    const int32_t slMaskRight = static_cast<int32_t>(mask.mBox.GetBottomRight().x);
    const int32_t slMaskBottom = static_cast<int32_t>(mask.mBox.GetBottomRight().y);
    const int32_t x0 = std::max(slCornerX, slMaskX), x1 = std::min(slCornerX + muwFrameWidth, slMaskRight);
    const int32_t y0 = std::max(slCornerY, slMaskY), y1 = std::min(slCornerY + muwFrameHeight, slMaskBottom);
    if (x0 >= x1 || y0 >= y1)
        return;
    const uint32_t ulColumns = static_cast<uint32_t>(x1 - x0), ulRows = static_cast<uint32_t>(y1 - y0);
    std::vector<uint8_t>& scratch = MaskScratch();
    // The buffer is cleared as well as resized, so bits that the mask does not write count as not
    // cut instead of keeping those of the previous cut.
    scratch.assign(static_cast<size_t>(ulColumns) * ulRows, 0);
    // A bitmap that ends early cuts what it holds.
    mask.ApplyToBuffer(scratch.data(), ulColumns, ulColumns, ulRows, static_cast<uint32_t>(x0 - slMaskX),
                       static_cast<uint32_t>(y0 - slMaskY), 1);
    for (uint32_t ulRow = 0; ulRow < ulRows; ++ulRow)
    {
        const uint8_t* pRow = scratch.data() + static_cast<size_t>(ulRow) * ulColumns;
        for (uint32_t ulColumn = 0; ulColumn < ulColumns; ++ulColumn)
        {
            // The last argument marks the right-hand column of the overlap, not the last set bit
            // of the row.
            if (pRow[ulColumn] != 0)
                visit(static_cast<uint32_t>(x0 - slCornerX) + ulColumn, static_cast<uint32_t>(y0 - slCornerY) + ulRow,
                      ulColumn + 1 == ulColumns);
        }
    }
}

// Erases the covered pixels and leaves the colour where the picture starts or ends along a row.
// For the pixels key, A, B, key followed by a key, the first and third become uwColor, since just
// one of each pair is the key, and the second and fourth become the key.
void RZSprite::DrawMaskOverSprite(const RZMask& mask, KWDrawViewport& viewport, const KWGeoPoint2D& corner,
                                  uint16_t uwColor)
{
    const uint16_t uwKey = KeyOf(viewport);
    const uint16_t uwShadow = RZSpriteEngine::ShadowColor();
    // The shadow reads as transparent: a hidden character keeps no shadow border.
    auto read = [&](uint32_t x, uint32_t y) {
        const uint16_t uw = viewport.GetPixel(static_cast<uint16_t>(x), static_cast<uint16_t>(y));
        return uw == uwShadow ? uwKey : uw;
    };
    VisitMaskedPixels(mask, corner, [&](uint32_t x, uint32_t y, bool bLast) {
        if (x >= viewport.muwWidth || y >= viewport.muwHeight)
            return;
        // The pitch is in bytes and a pixel takes two, hence the halving: a pitch of 128 steps 64
        // pixels per row.
        uint16_t* puw = viewport.mpuwPixels + static_cast<size_t>(y) * (viewport.mulPitch / 2u) + x;
        const uint16_t p = read(x, y);
        // Columns are visited from left to right, so the right neighbour has not yet been
        // overwritten by this mask. Past the surface's edge it counts as transparent, which closes
        // the outline there.
        const uint16_t q = x + 1 < viewport.muwWidth ? read(x + 1, y) : uwKey;
        if (bLast || p == q || (p != uwKey && q != uwKey))
            *puw = uwKey;
        else
            *puw = uwColor;
    });
}

// Keys out every other covered pixel in a checkerboard. With the corner at (10, 5) the phase is
// 15, so pixel (0, 0) is erased and (1, 0) stays; one step to the right makes it 16, and the pixel
// that stays is now (0, 0), at the same world position.
void RZSprite::DrawMaskOverSpriteHidden(const RZMask& mask, KWDrawViewport& viewport, const KWGeoPoint2D& corner, bool)
{
    const uint16_t uwKey = KeyOf(viewport);
    // The phase follows the position so that the dither does not crawl as the sprite moves.
    const int64_t sllPhase = static_cast<int64_t>(std::floor(corner.x + corner.y));
    VisitMaskedPixels(mask, corner, [&](uint32_t x, uint32_t y, bool) {
        if (x >= viewport.muwWidth || y >= viewport.muwHeight)
            return;
        if (((static_cast<int64_t>(x) + y + sllPhase) & 1) != 0)
            viewport.mpuwPixels[static_cast<size_t>(y) * (viewport.mulPitch / 2u) + x] = uwKey;
    });
}

// Source is the visible part relative to the picture, destination the same part relative to the
// view, plus the offset. For a view from (100, 100) to (740, 580) and a 40x30 picture at (90,
// 120), source is (10, 0) to (40, 30) and destination (0, 20) to (30, 50) before the offset. The
// size used is the stored one, so the frame must be decoded first.
bool RZSprite::GenerateBlitBox(const KWGeoBoundingBox2D& view, KWGeoBoundingBox2D& source,
                               KWGeoBoundingBox2D& destination, const KWGeoVector2D& offset) const
{
    const KWGeoPoint2D corner = mptSprite + GetCurrentOffset();
    const KWGeoBoundingBox2D picture(corner, corner + KWGeoVector2D(muwFrameWidth, muwFrameHeight));
    const KWGeoBoundingBox2D clipped = view.Clip(picture);
    if (!clipped.IsSomewhere() || clipped.GetWidth() <= 0.0f || clipped.GetHeight() <= 0.0f)
        return false;
    source = clipped - KWGeoVector2D(corner);
    destination = clipped - KWGeoVector2D(view.GetTopLeft()) + offset;
    return source.IsSomewhere() && source.IsOK() && destination.IsSomewhere() && destination.IsOK();
}

// Joins the boxes of the sprite and of those slow-motion ghosts whose level is not 0. It asks for
// the current frame's size instead of the stored one, so it needs no decode.
void RZSprite::UpdateBoundingBox()
{
    mBoundingBox.Reset();
    uint8_t aubLevels[5], aubOrder[5];
    GetSlowMotionBlending(aubLevels, aubOrder);
    auto add = [this]() {
        const KWGeoPoint2D corner = mptSprite + GetCurrentOffset();
        mBoundingBox.Expand(KWGeoBoundingBox2D(
            corner, corner + KWGeoVector2D(GetCurrentSpriteWidth(), GetCurrentSpriteHeight())));
    };
    if (aubLevels[0] != 0)
        add();
    for (uint32_t ul = 1; ul < 5; ++ul)
    {
        if (aubLevels[ul] == 0)
            continue;
        // The lambda reads the sprite's current state, so it must run between these two calls to
        // measure the ghost.
        PrepareSlowMotionUse(ul);
        add();
        FinishSlowMotionUse();
    }
}

bool RZSprite::IsOnScreen(const KWGeoBoundingBox2D& view)
{
    // The box is built from mptSprite, so a stale sprite position has to be recomputed first.
    if (!(mulPositionValid & RZPositionValid::kSprite))
        ComputePositionAll();
    UpdateBoundingBox();
    return view.IsIntersecting(mBoundingBox);
}

// Covers all frames of all current rows, relative to the sprite's position, which is not added. A
// frame without an offset entry counts as placed at (0, 0).
KWGeoBoundingBox2D RZSprite::GetGlobalBoundingBox() const
{
    KWGeoBoundingBox2D box;
    const std::vector<RZSpriteScript>* pRows = GetCurrentRows();
    if (pRows == nullptr || mpFrameHolder == nullptr)
        return box;
    for (const RZSpriteScript& row : *pRows)
    {
        for (size_t i = 0; i < row.mvectorFrames.size(); ++i)
        {
            const KWGeoPoint2D corner = i < row.mvectorOffsets.size() ? KWGeoPoint2D(row.mvectorOffsets[i]) : KWGeoPoint2D();
            const KWGeoVector2D size(mpFrameHolder->GetSpriteWidth(row.mvectorFrames[i]),
                                     mpFrameHolder->GetSpriteHeight(row.mvectorFrames[i]));
            box.Expand(KWGeoBoundingBox2D(corner, corner + size));
        }
    }
    return box;
}

bool RZSprite::IsPixelOfSprite(const KWGeoPoint2D& point, uint32_t ulSurface, bool bCountShadow)
{
    uint8_t aubLevels[5], aubOrder[5];
    GetSlowMotionBlending(aubLevels, aubOrder);
    uint32_t ulBest = 0;
    for (uint32_t ul = 1; ul < 5; ++ul)
    {
        // The strongest image takes the test, and on a tie the lower index wins: levels 40, 90,
        // 90, 0, 0 choose index 1.
        if (aubLevels[ul] > aubLevels[ulBest])
            ulBest = ul;
    }
    PrepareSlowMotionUse(ulBest);
    bool bHit = false;
    const KWGeoPoint2D corner = mptSprite + GetCurrentOffset();
    const uint16_t uwWidth = GetCurrentSpriteWidth(), uwHeight = GetCurrentSpriteHeight();
    // The box ends at the last pixel: a width of 10 spans corner.x to corner.x + 9. A size of 0
    // would turn it inside out, so the sizes are tested before IsInside.
    const KWGeoBoundingBox2D box(corner, corner + KWGeoVector2D(uwWidth - 1.0f, uwHeight - 1.0f));
    KWDrawViewport viewport;
    if (uwWidth > 0 && uwHeight > 0 && box.IsInside(point) && mpDrawManager != nullptr &&
        mpDrawManager->GetSurfaceViewport(ulSurface, viewport, 0))
    {
        // Masks must not hide the sprite from the mouse: decode it whole again.
        if (mbMasked && mpFrameHolder != nullptr)
            mpFrameHolder->UnCompressFrame(viewport, GetBankIDFor(mulCurrentRow, mulCurrentFrame), 0.5f,
                                           muwCustomDictionary);
        const uint32_t x = static_cast<uint32_t>(Pixel(point.x - corner.x));
        const uint32_t y = static_cast<uint32_t>(Pixel(point.y - corner.y));
        if (x < viewport.muwWidth && y < viewport.muwHeight)
        {
            const uint16_t uw = viewport.GetPixel(static_cast<uint16_t>(x), static_cast<uint16_t>(y));
            bHit = uw != KeyOf(viewport) && (bCountShadow || uw != RZSpriteEngine::ShadowColor());
        }
        mpDrawManager->ReleaseSurfaceViewport(viewport);
    }
    // Pairs with the prepare call above; the method has no early return in between, so the
    // sprite's state is put back on a miss too.
    FinishSlowMotionUse();
    return bHit;
}

bool RZSprite::IsEmptyFrame() const { return GetCurrentSpriteWidth() == 1 && GetCurrentSpriteHeight() == 1; }

void RZSprite::SetEdgeMap(const std::vector<uint16_t>& vectorWords, uint32_t ulFrame)
{
    mvectorEdgeMap = vectorWords;
    mulEdgeMapFrame = ulFrame;
}

// Word 0 of the map is the number of lines and word 1 its length in words; each line is a count
// followed by start and stop pairs. The map 1, 5, 2, 3, 7 holds one run from 3 to 7. Thickness 2
// colours x 1, 2, 8 and 9; thickness 4 exceeds the start, so the run moves to 7 to 11 and x 3 to 6
// and 12 to 15 are coloured.
void RZSprite::ApplyEdgeMapToCreateOutline(uint32_t ulSurface, uint16_t uwColor, uint32_t ulThickness,
                                           KWGeoVector2D& shift, uint32_t ulFlags)
{
    if (mvectorEdgeMap.size() < 2 || !(ulFlags & 1u) || mpDrawManager == nullptr)
        return;
    const std::vector<uint16_t>& map = mvectorEdgeMap;
    // The stored length is capped by the real size, so a wrong word 1 cannot lead the loops past
    // the vector.
    const size_t ulEnd = std::min<size_t>(map.size(), map[1]);
    // The smallest run start of the frame decides whether the outline needs room on the left.
    uint32_t ulSmallest = 0xFFFFFFFFu;
    for (size_t pos = 2, ulLine = 0; ulLine < map[0] && pos < ulEnd; ++ulLine)
    {
        const size_t ulCount = map[pos++];
        for (size_t i = 0; i < ulCount && pos + i < ulEnd; i += 2)
            ulSmallest = std::min<uint32_t>(ulSmallest, map[pos + i]);
        pos += ulCount;
    }
    uint32_t ulShift = 0;
    if (ulSmallest < ulThickness)
    {
        // The caller's shift is written just in this case, so the caller must set it beforehand.
        ulShift = ulThickness;
        shift = KWGeoVector2D(static_cast<float>(ulThickness), 0.0f);
    }
    KWDrawViewport viewport;
    if (!mpDrawManager->GetSurfaceViewport(ulSurface, viewport, 0))
        return;
    // The shift and the thickness can push the right-hand border past the surface, and such pixels
    // are dropped.
    auto plot = [&](int64_t x, uint32_t y) {
        if (x >= 0 && x < viewport.muwWidth && y < viewport.muwHeight)
            viewport.mpuwPixels[static_cast<size_t>(y) * (viewport.mulPitch / 2u) + static_cast<size_t>(x)] = uwColor;
    };
    for (size_t pos = 2, ulLine = 0; ulLine < map[0] && pos < ulEnd; ++ulLine)
    {
        const size_t ulCount = map[pos++];
        for (size_t i = 0; i + 1 < ulCount && pos + i + 1 < ulEnd; i += 2)
        {
            const int64_t sllStart = static_cast<int64_t>(map[pos + i]) + ulShift;
            const int64_t sllStop = static_cast<int64_t>(map[pos + i + 1]) + ulShift;
            // Colours pixels beside the run, not the run itself. Where the gap to the next run is
            // narrower than the thickness, the border covers part of that run.
            for (uint32_t ul = 1; ul <= ulThickness; ++ul)
            {
                plot(sllStart - ul, static_cast<uint32_t>(ulLine));
                plot(sllStop + ul, static_cast<uint32_t>(ulLine));
            }
        }
        pos += ulCount;
    }
    mpDrawManager->ReleaseSurfaceViewport(viewport);
}
