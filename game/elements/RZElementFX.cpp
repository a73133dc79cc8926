/*
 * Loads, animates, draws and saves the level's animated effects, plain or masked. A record fills
 * the sprite, flags, base line and sector; then the work surface is made, and a plain effect at
 * height 0 also copies the background beneath it. Each drawing path decodes the current frame into
 * the work surface before blitting it. Effects painted into the background set mbOnBackground, and
 * a later empty frame uses the saved copy to wipe them out again. Hourglass advances the frames
 * and, for an effect that belongs to a patch, tells the patch when its change of state has played
 * out.
 */
#include "RZElementFX.h"

#include <algorithm>

#include "KWDrawManager.h"
#include "KWError.h"
#include "KWFile.h"
#include "RZElementMobile.h"
#include "RZElementsEngine.h"
#include "RZFastFindGrid.h"
#include "RZFrameHolder.h"
#include "RZGraphicConfig.h"
#include "RZGreyZone.h"
#include "RZLevelEngine.h"
#include "RZMessenger.h"
#include "RZPatch.h"
#include "RZSaveField.h"
#include "RZSectorMotion.h"
#include "RZSpriteEngine.h"
#include "RZSpriteSound.h"
#include "Toolbox.h"

using rz_save::Flag;
using rz_save::Value;

namespace
{
constexpr const char* kpszRecord = "Animation record";

const RZGraphicConfig gDefaultConfig;

bool DetailSwitch() { return RZElementsPlayerProfileManager::GetInstance().GetActiveGraphicConfig().mbEffects; }

// A record field; a record that ends early stops the level's loading.
template <typename T>
void Read(KWFile& file, T& value, const char* pszRecord)
{
    if (!file.SerializeValue(value))
        KWError(true, __FILE__, __LINE__, "VERBOTEN : %s is cut short (%s) !", pszRecord,
                file.TranslateLastError().c_str());
}

// The low four bits of the type choose the class; the full value still goes to the constructor,
// whose CheckType tests it.
class RZElementFXFactory : public RZLevelElementFXFactory
{
public:
    // A patch asks for its animation without a kind: that is a plain effect.
    RZLevelElementFX* CreateElementFX(uint32_t ulType) override
    {
        if ((ulType & 15) == RZElementType::kFXMasked)
            return new RZElementFXMasked(ulType);
        return new RZElementFX(ulType == 0 ? RZElementType::kFXBase : ulType);
    }
};

RZElementFXFactory gFactory;
}  // namespace

RZElementsPlayerProfileManager* RZElementsPlayerProfileManager::mpManager = nullptr;
RZElementsPlayerProfileManager RZElementsPlayerProfileManager::mNone;

const RZGraphicConfig& RZElementsPlayerProfileManager::GetActiveGraphicConfig() const { return gDefaultConfig; }

// Must run before anything creates effects through RZLevelElementFXFactory::mpFactory, since this
// is where the pointer is set to the factory above.
void RZInstallElementFXFactory() { RZLevelElementFXFactory::mpFactory = &gFactory; }

// ---- Construction -------------------------------------------------------------------

RZElementFX::RZElementFX(uint32_t ulType) : RZElement(ulType, true)
{
    CheckType(IsFX(), "RZElementFX", "IsFX()");
    muwOriginCode = RZOriginCode::kFX;
}

RZElementFX::~RZElementFX()
{
    if (mulSurfaceRestore != kulNoRestore && mpDrawManager != nullptr)
        mpDrawManager->DeleteSurface(mulSurfaceRestore);
}

RZElementFXMasked::RZElementFXMasked(uint32_t ulType) : RZElementFX(ulType)
{
    CheckType(IsFXMasked(), "RZElementFXMasked", "IsFXMasked()");
    // Replaces the kFX code, which the base constructor has already stored by now.
    muwOriginCode = RZOriginCode::kFXMasked;
}

// ---- Record ---------------------------------------------------------------------------

void RZElementFX::ReadRecord(KWFile& file, const char* pszRecord)
{
    // The reads below follow the record's layout field by field. Skipping or reordering one would
    // shift every later value.
    if (!mpSprite->LoadSpriteFromFile(file, RZFK_ANIMATION))
        KWError(true, __FILE__, __LINE__, "VERBOTEN : %s is cut short in its sprite placement !", pszRecord);
    mpSprite->mptFlightMap = mpSprite->mptSprite;
    uint8_t ubShadow = 0, ubActive = 0, ubAlways = 0;
    Read(file, ubShadow, pszRecord);
    Read(file, ubActive, pszRecord);
    Read(file, ubAlways, pszRecord);
    mbHasShadow = ubShadow != 0 ? 1 : 0;
    mbActive = ubActive != 0;
    mbAlwaysShown = ubAlways != 0;

    uint16_t uwPoints = 0;
    Read(file, uwPoints, pszRecord);
    // The comparison keeps the unsigned subtraction from wrapping round when the position is at or
    // past the end.
    const uint32_t ulLeft = file.GetSize() > file.GetPosition() ? file.GetSize() - file.GetPosition() : 0;
    // A point takes 4 bytes, two 16-bit coordinates. A count of 10 needs 40 bytes, so with 36 left
    // the record is rejected before any point is read.
    if (uwPoints * 4u > ulLeft)
        KWError(true, __FILE__, __LINE__,
                "VERBOTEN : %s counts %u base-line points, more than the %u bytes left can hold !", pszRecord, uwPoints,
                ulLeft);
    mPolyLineBase.Delete();
    // Starts far below any real point, so the first one replaces it; with no points the huge value
    // stays.
    mfBaseTop = 1e15f;
    for (uint16_t uw = 0; uw < uwPoints; ++uw)
    {
        int16_t swX = 0, swY = 0;
        Read(file, swX, pszRecord);
        Read(file, swY, pszRecord);
        const KWGeoPoint2D point(swX, swY);
        // Kept ordered by x, for the behind test.
        uint32_t ulAt = 0;
        // Points with equal x keep the order of the record, because the search steps past them: x
        // values 5, 2, 5 end up as 2, first 5, second 5.
        while (ulAt < mPolyLineBase.Size() && mPolyLineBase.GetPoints().Get(static_cast<int32_t>(ulAt)).x <= point.x)
            ++ulAt;
        mPolyLineBase.Add(point, ulAt);
        mfBaseTop = std::min(mfBaseTop, point.y);
    }
    // These values are not used, but they must be read to reach the sector number behind them.
    int16_t swIgnored = 0;
    Read(file, swIgnored, pszRecord);
    Read(file, swIgnored, pszRecord);
    // 0xFFFF stands for no sector, and it is the one number accepted while no grid exists.
    uint16_t uwSector = 0xFFFF, uwIgnored = 0;
    Read(file, uwSector, pszRecord);
    Read(file, uwIgnored, pszRecord);
    if (mpFastFindGrid != nullptr)
        mpSectorOwner = mpFastFindGrid->LookUpSector(uwSector, 0, pszRecord);
    else if (uwSector != 0xFFFF)
        KWError(true, __FILE__, __LINE__, "VERBOTEN : %s names sector %u while no level is loaded.", pszRecord,
                uwSector);
}

void RZElementFX::CreateWorkSurface()
{
    if (maulSurfaces[0] != kulNoSurface || mpDrawManager == nullptr)
        return;
    maulSurfaces[0] = mpDrawManager->CreateSurface(std::max<uint16_t>(mpSprite->GetMaxWidth(), 1),
                                                   std::max<uint16_t>(mpSprite->GetMaxHeight(), 1), 0, false);
}

void RZElementFX::InitializeFromProtoStream(KWFile& file)
{
    ReadRecord(file, kpszRecord);
    CreateWorkSurface();
    // Only plain effects lying on the ground save the background; masked or raised ones get no
    // restore surface. The sprite placement must have been read by now, as the saved box is
    // derived from it.
    if (!IsFXMasked() && mpSprite->mv3Position3D.z == 0.0f)
        InitializeBackgroundRestoration();
    // An effect with a patch is left alone here, since the patch chooses its animation through
    // ForceAnimation or SetCurrentSprite.
    if (mpPatch == nullptr)
        mpSprite->ForceAnimation(0, 0);
}

// ---- What a patch asks ---------------------------------------------------------------

void RZElementFX::ForceAnimation(RZanimation animation, bool bLastFrame)
{
    mpSprite->ForceAnimation(animation, -1);
    mpSprite->ResetSpriteFrame(bLastFrame);
}

void RZElementFX::SetCurrentSprite(uint32_t ulRow, uint32_t ulFrame)
{
    // The frame must be dropped before the row changes, because the call works on the current row.
    mpSprite->DropFrameForCurrentRow();
    mpSprite->mulCurrentRow = ulRow;
    mpSprite->mulCurrentFrame = ulFrame;
}

// ---- Background ------------------------------------------------------------------------

void RZElementFX::InitializeBackgroundRestoration()
{
    // A second call must not copy again: by then the background may already hold the effect's own
    // picture.
    if (mulSurfaceRestore != kulNoRestore)
        return;
    const KWGeoVector2D corner(mpSprite->mptSprite);
    KWGeoBoundingBox2D box = mpSprite->GetGlobalBoundingBox();
    if (box.IsSomewhere())
    {
        // The box is relative to the sprite's corner, so it moves to map coordinates for clipping
        // and back afterwards. With the corner at x 790, a box from 0 to 40 and a map 800 wide,
        // 790 to 830 is clipped to 790 to 800 and returns as 0 to 10.
        box += corner;
        if (mpFastFindGrid != nullptr)
            box = mpFastFindGrid->GetMapBox().Clip(box);
        if (box.IsSomewhere())
            box -= corner;
    }
    if (!box.IsSomewhere() || box.GetWidth() <= 0.0f || box.GetHeight() <= 0.0f || box.GetTopLeft().x < 0.0f ||
        box.GetTopLeft().y < 0.0f)
    {
        // The box is kept even when unusable, but no surface is made, so nothing will be restored
        // from it.
        mBoxRestore = box;
        KWError(false, __FILE__, __LINE__, "DAS GEHT NICHT ! RZElementFX has left time-space continuum (%f,%f) !",
                static_cast<double>(mpSprite->mptMap.x), static_cast<double>(mpSprite->mptMap.y));
        return;
    }
    mBoxRestore = box;
    if (mpDrawManager == nullptr)
        return;
    // Sized by the bottom right corner rather than by width and height, because the copy keeps the
    // box's own coordinates. A box from (5,3) to (25,23) needs 25 by 23 pixels, and its picture
    // starts at (5,3).
    mulSurfaceRestore = mpDrawManager->CreateSurface(static_cast<uint16_t>(box.GetBottomRight().x),
                                                     static_cast<uint16_t>(box.GetBottomRight().y), 0, false);
    KWGeoBoundingBox2D source = box + corner, destination = box;
    mpDrawManager->Blit(RZLevelEngine::Get().GetBackgroundSurface(), &source, mulSurfaceRestore, &destination, 0);
}

void RZElementFX::RestoreBackground()
{
    if (mulSurfaceRestore != kulNoRestore && mpDrawManager != nullptr)
    {
        KWGeoBoundingBox2D source = mBoxRestore, destination = mBoxRestore + KWGeoVector2D(mpSprite->mptSprite);
        mpDrawManager->Blit(mulSurfaceRestore, &source, RZLevelEngine::Get().GetBackgroundSurface(), &destination, 0);
    }
    // Cleared even when there was no copy to put back, so the effect no longer counts as painted.
    mbOnBackground = false;
}

bool RZElementFX::GenerateRestoreBlitBox(const KWGeoBoundingBox2D& view, KWGeoBoundingBox2D& source,
                                         KWGeoBoundingBox2D& destination, const KWGeoVector2D& offset) const
{
    // Works out which part of the saved background the view shows. With a box from (0,0) to
    // (40,40), the sprite at (100,50) and a view from (120,0) to (420,300), the visible part is
    // (120,50) to (140,90). The source is then (20,0) to (40,40), and the destination (0,50) to
    // (20,90) plus the offset.
    if (!mBoxRestore.IsSomewhere())
        return false;
    const KWGeoBoundingBox2D placed = mBoxRestore + KWGeoVector2D(mpSprite->mptSprite);
    const KWGeoBoundingBox2D clipped = view.Clip(placed);
    if (!clipped.IsSomewhere() || clipped.GetWidth() <= 0.0f || clipped.GetHeight() <= 0.0f)
        return false;
    const KWGeoPoint2D start(mBoxRestore.GetTopLeft().x + clipped.GetTopLeft().x - placed.GetTopLeft().x,
                             mBoxRestore.GetTopLeft().y + clipped.GetTopLeft().y - placed.GetTopLeft().y);
    source = KWGeoBoundingBox2D(start, start + KWGeoVector2D(clipped.GetWidth(), clipped.GetHeight()));
    destination = clipped - KWGeoVector2D(view.GetTopLeft()) + offset;
    return source.IsOK() && destination.IsOK();
}

bool RZElementFX::IsEmptyFrameOnBackground() const
{
    // An empty frame alone is not enough: there must be a painted picture to remove and a saved
    // copy to cover it with.
    return mbOnBackground && mulSurfaceRestore != kulNoRestore && mpSprite->IsEmptyFrame();
}

// ---- Drawing ---------------------------------------------------------------------------

bool RZElementFX::IsToBeDisplayed() const
{
    // The detail setting can hide only plain ground effects that have no patch and are not marked
    // as always shown.
    if (mbAlwaysShown || mpPatch != nullptr || mpSprite->mv3Position3D.z != 0.0f || IsFXMasked())
        return true;
    return DetailSwitch();
}

bool RZElementFX::DecodeFrame(uint32_t ulMethod, uint16_t uwTint, bool bMasks, bool bOutline)
{
    if (maulSurfaces[0] == kulNoSurface)
        return false;
    RZspriteRenderingInfo info;
    info.mulSurface = maulSurfaces[0];
    info.mulMethod = ulMethod;
    info.muwTintColor = uwTint;
    info.mfLight = 0.5f;
    info.mbApplyMasks = bMasks;
    info.mslMaskKind = bMasks ? 0 : -1;
    info.mbOutlineMasks = bOutline;
    info.muwOutlineColor = 0;
    return mpSprite->CreateTargetSprite(info);
}

void RZElementFX::BlitFrame(KWGeoBoundingBox2D& source, uint32_t ulSurface, KWGeoBoundingBox2D& destination,
                            bool bFade)
{
    if (bFade)
    {
        const uint8_t ubAlpha = GetFadeAlpha();
        // Fading takes priority over the shadow blit below. From 100 upwards the effect counts as
        // fully opaque and goes on to the ordinary paths.
        if (ubAlpha < 100)
        {
            mpDrawManager->BlitAlphaConstant(maulSurfaces[0], &source, ulSurface, &destination, ubAlpha,
                                             KWDF_COLORKEY);
            return;
        }
    }
    if (mbHasShadow == 1 && mbShadow)
        mpDrawManager->BlitAlphaKeying(maulSurfaces[0], &source, ulSurface, &destination, muwShadowColour,
                                       RZSpriteEngine::ShadowLevel(), KWDF_COLORKEY);
    else
        mpDrawManager->Blit(maulSurfaces[0], &source, ulSurface, &destination, KWDF_COLORKEY);
}

uint32_t RZElementFX::GreyShade() const
{
    // Answers 0 for no tint, 1 for a greyed place and 2 for a greyed place whose zone is known. A
    // patch decides this alone; the sector is consulted only for effects without one.
    if (mpPatch != nullptr)
        return mpPatch->mbGreyed ? 1u + (mpPatch->IsKnownGreyZone() ? 1u : 0u) : 0u;
    const RZSector* pSector = mpSprite->GetSector();
    if (pSector == nullptr || !(pSector->mType & RZSectorType::kWalkable))
        return 0;
    const auto* pArea = dynamic_cast<const RZSectorMotionArea*>(pSector);
    if (pArea == nullptr || !pArea->IsGrayed())
        return 0;
    return 1u + (pArea->mpGreyZone->mbKnown ? 1u : 0u);
}

void RZElementFX::PaintToBackground(uint32_t ulSurface, const KWGeoBoundingBox2D* pView, const KWGeoVector2D& offset)
{
    if (mpDrawManager == nullptr)
        return;
    KWGeoBoundingBox2D source, destination;
    if (pView != nullptr)
    {
        // The order matters: an effect out of view is not decoded at all, and a failed decode
        // leaves nothing to blit.
        if (!mpSprite->IsOnScreen(*pView) || !DecodeFrame(UM_PLAIN, 0, false, false) ||
            !mpSprite->GenerateBlitBox(*pView, source, destination, offset))
            return;
        destination += KWGeoVector2D(pView->GetTopLeft());
    }
    else
    {
        if (!DecodeFrame(UM_PLAIN, 0, false, false))
            return;
        // Without a view the whole frame is painted at its place on the map, with no clipping
        // here.
        const KWGeoVector2D size(mpSprite->GetCurrentSpriteWidth(), mpSprite->GetCurrentSpriteHeight());
        const KWGeoPoint2D corner = mpSprite->mptSprite + mpSprite->GetCurrentOffset();
        source = KWGeoBoundingBox2D(KWGeoPoint2D(0.0f, 0.0f), KWGeoPoint2D(size.x, size.y));
        destination = KWGeoBoundingBox2D(corner, corner + size);
    }
    // From here on, an empty frame makes the drawing methods restore the background instead of
    // painting.
    mbOnBackground = true;
    BlitFrame(source, ulSurface, destination, false);
}

void RZElementFX::BlitToBackground(uint32_t ulSurface, const KWGeoBoundingBox2D& view, const KWGeoVector2D& offset,
                                   uint32_t)
{
    if (!mbActive || !IsToBeDisplayed())
        return;
    if (IsEmptyFrameOnBackground())
    {
        RestoreBackground();
        return;
    }
    PaintToBackground(ulSurface, &view, offset);
}

void RZElementFX::BlitToMap()
{
    if (!mbActive || !IsToBeDisplayed())
        return;
    if (IsEmptyFrameOnBackground())
        RestoreBackground();
    else
        PaintToBackground(RZLevelEngine::Get().GetBackgroundSurface(), nullptr, KWGeoVector2D(0.0f, 0.0f));
    // Needed after either branch, since both painting and restoring change the background surface.
    RZLevelEngine::Get().InvalidateBackground();
}

void RZElementFX::PlayFrameSound()
{
    const uint16_t uwSound = mpSprite->GetCurrentSoundID();
    if (uwSound != 0)
        RZSpriteSound::Play(uwSound, mpSprite->GetPositionMap(), mpSprite->GetMaterial());
}

void RZElementFX::Render(uint32_t ulSurface, const KWGeoBoundingBox2D& view, const KWGeoVector2D& offset, uint32_t)
{
    if (!mbActive || !IsToBeDisplayed())
        return;
    // Heard even where nothing can be drawn.
    PlayFrameSound();
    if (mpDrawManager == nullptr)
        return;
    KWGeoBoundingBox2D source, destination;
    if (IsEmptyFrameOnBackground())
    {
        // The background surface is mended only after this blit, so the saved piece is also copied
        // to the target surface; otherwise the old picture could remain visible there in this
        // frame.
        if (GenerateRestoreBlitBox(view, source, destination, offset))
            mpDrawManager->Blit(mulSurfaceRestore, &source, ulSurface, &destination, KWDF_COLORKEY);
        // Clears mbOnBackground as well, so the wiping is done once and not repeated for each
        // following empty frame.
        RestoreBackground();
        return;
    }
    if (!mpSprite->IsOnScreen(view))
        mpSprite->DropFrameForCurrentRow();
    else
    {
        // Shade 2 asks for the other variant of the tint, and shade 0 decodes the frame in its own
        // colours.
        const uint32_t ulShade = GreyShade();
        const bool bDecoded =
            ulShade != 0 ? DecodeFrame(UM_COLORED, RZLevelEngine::Get().GetPinkColor(ulShade == 2), false, false)
                         : DecodeFrame(UM_PLAIN, 0, false, false);
        if (bDecoded && mpSprite->GenerateBlitBox(view, source, destination, offset))
            BlitFrame(source, ulSurface, destination, true);
    }
    // With actor info on, this outlines the saved background box and the current frame. It also
    // runs for effects off screen, as DrawOutline does its own clipping.
    if (RZElementsEngine::Get().IsActorInfoDisplayed())
    {
        const KWGeoVector2D corner(mpSprite->mptSprite);
        if (mBoxRestore.IsSomewhere())
            DrawOutline(ulSurface, mBoxRestore + corner, view, offset, 0xFFFF);
        const KWGeoPoint2D frame = mpSprite->mptSprite + mpSprite->GetCurrentOffset();
        const KWGeoVector2D size(mpSprite->GetCurrentSpriteWidth(), mpSprite->GetCurrentSpriteHeight());
        DrawOutline(ulSurface, KWGeoBoundingBox2D(frame, frame + size), view, offset, 0xFA00);
    }
}

void RZElementFX::DrawOutline(uint32_t ulSurface, const KWGeoBoundingBox2D& box, const KWGeoBoundingBox2D& view,
                              const KWGeoVector2D& offset, uint16_t uwColour)
{
    const KWGeoPoint2D a = box.GetTopLeft(), c = box.GetBottomRight();
    const KWGeoPoint2D v0 = view.GetTopLeft(), v1 = view.GetBottomRight();
    // Turns map coordinates into surface coordinates. A top edge from x 90 to 130, seen through a
    // view starting at x 100, is cut to 100 to 130 and drawn from 0 to 30 plus the offset.
    const KWGeoVector2D shift = offset - KWGeoVector2D(v0);
    // Each edge is axis-parallel: clipping keeps its line and shortens it.
    const auto horizontal = [&](float y) {
        const float x0 = std::max(a.x, v0.x), x1 = std::min(c.x, v1.x);
        if (y >= v0.y && y <= v1.y && x0 <= x1)
            mpDrawManager->DrawLine(ulSurface, KWGeoPoint2D(x0, y) + shift, KWGeoPoint2D(x1, y) + shift, uwColour);
    };
    const auto vertical = [&](float x) {
        const float y0 = std::max(a.y, v0.y), y1 = std::min(c.y, v1.y);
        if (x >= v0.x && x <= v1.x && y0 <= y1)
            mpDrawManager->DrawLine(ulSurface, KWGeoPoint2D(x, y0) + shift, KWGeoPoint2D(x, y1) + shift, uwColour);
    };
    horizontal(a.y);
    horizontal(c.y);
    vertical(a.x);
    vertical(c.x);
}

void RZElementFXMasked::Render(uint32_t ulSurface, const KWGeoBoundingBox2D& view, const KWGeoVector2D& offset,
                               uint32_t)
{
    // A part of inactive moving scenery is frozen out of sight with it.
    if (!mbActive || (mpMobile != nullptr && !mpMobile->mbActive))
        return;
    // Played before the screen test, so an effect out of view can still be heard.
    PlayFrameSound();
    if (mpDrawManager == nullptr || !mpSprite->IsOnScreen(view))
        return;
    const RZMessenger* pMessenger = RZMessenger::mpInstance;
    if (!DecodeFrame(UM_PLAIN, 0, true, pMessenger != nullptr && pMessenger->mbOutlineDisplay))
        return;
    KWGeoBoundingBox2D source, destination;
    // No fade is requested here, so masked effects skip the fade alpha altogether.
    if (mpSprite->GenerateBlitBox(view, source, destination, offset))
        BlitFrame(source, ulSurface, destination, false);
}

bool RZElementFXMasked::IsPixelOfSprite(const KWGeoPoint2D& point) const
{
    // The work surface holds the last decoded frame, so the answer relates to what Render last put
    // there.
    return mpSprite->IsPixelOfSprite(point, maulSurfaces[0], false);
}

bool RZElementFX::IsElementBehind(RZElement* pElement) const
{
    // Compares the element's map point with the base line; a smaller y means further back. Without
    // a base line, the effect's own map point takes its place.
    const KWGeoPoint2D e = pElement->GetSprite()->mptMap;
    const uint32_t ulCount = mPolyLineBase.Size();
    if (ulCount == 0)
        return mpSprite->mptMap.y > e.y;
    const auto& points = mPolyLineBase.GetPoints();
    const KWGeoPoint2D& first = points.Get(0);
    const KWGeoPoint2D& last = points.Get(static_cast<int32_t>(ulCount - 1));
    // Beyond either end of the line, the nearest end point's height decides.
    if (e.x < first.x)
        return first.y > e.y;
    if (e.x > last.x)
        return last.y > e.y;
    uint32_t ulB = 0;
    // Finds the first point at or right of the element. The tests above ensured that one exists,
    // so the points on both sides form the segment to compare with. This relies on the x order set
    // up by ReadRecord.
    while (ulB < ulCount && points.Get(static_cast<int32_t>(ulB)).x < e.x)
        ++ulB;
    // On the first point's x the first segment decides, as just right of it.
    if (ulB == 0)
    {
        if (ulCount == 1)
            return first.y > e.y;
        ulB = 1;
    }
    const KWGeoPoint2D& a = points.Get(static_cast<int32_t>(ulB - 1));
    const KWGeoPoint2D& b = points.Get(static_cast<int32_t>(ulB));
    // The sign of the cross product tells the side of the segment. For a (0,10), b (20,10) and an
    // element at (10,5) it is 20 * -5 = -100, so the element is behind. At (10,15) it is 100, so
    // it is not; a point exactly on the line is not behind either.
    return (b.x - a.x) * (e.y - a.y) - (b.y - a.y) * (e.x - a.x) < 0.0f;
}

// ---- Tick ---------------------------------------------------------------------------------

bool RZElementFX::Hourglass()
{
    if (!mbActive)
        return true;
    if (mpPatch == nullptr)
    {
        mpSprite->PerformVirginIncrement(0);
        return true;
    }
    // A current state of 0 does not count as changing.
    const bool bChanging = mpPatch->mulCurrent != 0 && mpPatch->mulCurrent != mpPatch->mulTarget;
    const uint32_t ulResult = mpSprite->PerformVirginIncrement(bChanging ? 10 : 0);
    // The patch is asked again after the increment. Once the row has ended short of the target
    // state, ApplyFinal completes the change; this also covers a current state of 0.
    if (ulResult == RZPR_ENDED && mpPatch->mulCurrent != mpPatch->mulTarget)
        mpPatch->ApplyFinal(false);
    return true;
}

bool RZElementFXMasked::Hourglass()
{
    if (!mbActive || (mpMobile != nullptr && mpMobile->mbHalted))
        return true;
    // The normal rate takes the plain increment; any other rate goes through the modulated one.
    if (mfAnimationRate == 1.0f)
        mpSprite->PerformVirginIncrement(0);
    else
        mpSprite->PerformIncrementModulated(mfAnimationRate, 0);
    return true;
}

// ---- Save games -------------------------------------------------------------------------

bool RZElementFX::Serialize(KWFile& file)
{
    if (!Toolbox::ValidateStream(file, "RZElementFX"))
        return false;
    if (file.IsWriting())
    {
        if (!RZFastFindGrid::SerializePatchPointer(file, mpPatch))
            return false;
    }
    else
    {
        // The grid's own reader ends the program on an unknown patch; a
        // damaged save is refused instead, as every other bad field is.
        uint16_t uwPatch = 0xFFFF;
        if (!Value(file, uwPatch))
            return false;
        // Cleared before the check, so a refused index leaves no pointer to an earlier patch.
        mpPatch = nullptr;
        if (uwPatch != 0xFFFF)
        {
            // The index is valid only while a grid is loaded and only below the size of its patch
            // table.
            if (mpFastFindGrid == nullptr || uwPatch >= mpFastFindGrid->GetPatchTable().GetSize())
                return rz_save::Refuse("a patch that is not in the level");
            mpPatch = mpFastFindGrid->GetPatchTable().Get(uwPatch);
        }
    }
    if (!Flag(file, mbAlwaysShown) || !Flag(file, mbOnBackground))
        return false;
    return RZElement::Serialize(file);
}

bool RZElementFXMasked::Serialize(KWFile& file)
{
    if (!Toolbox::ValidateStream(file, "RZElementFXMasked") || !Value(file, mfAnimationRate))
        return false;
    // Goes straight to RZElement and skips the plain effect's fields, so a masked effect's stream
    // holds no patch number, mbAlwaysShown or mbOnBackground. Reading and writing share this
    // layout.
    return RZElement::Serialize(file);
}
