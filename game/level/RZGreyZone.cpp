/*
 * Tints or restores a bit-masked rectangle of the target surface in two stages: a change of state
 * only raises one of two pending flags, and a later ApplyGreyZone turns that flag into pixels.
 * Show, Hide, the door calls and Notify all work through mulShowCount, where zero means greyed.
 * ApplyGreyZone clips the zone to the view, DrawPart converts the clipped box to offsets and
 * DrawGreyZone runs the pixel loop. A door zone needs mpPatch set before Finalize, which finds the
 * two areas Notify compares against, and SetWorkingSurface has to name the surfaces before
 * anything is drawn.
 */
#include "RZGreyZone.h"

#include <algorithm>

#include "KWDrawManager.h"
#include "KWDrawViewport.h"
#include "KWError.h"
#include "KWFile.h"
#include "RZFastFindGrid.h"
#include "RZGate.h"
#include "RZLevelEngine.h"
#include "RZLevelSerialize.h"
#include "RZPatch.h"
#include "RZSectorMotion.h"
#include "Toolbox.h"

RZGreyZone::RZGreyZone(KWFile& file)
{
    uint16_t uwX = 0, uwY = 0, uwWidth = 0, uwHeight = 0;
    file.SerializeValue(uwX);
    file.SerializeValue(uwY);
    file.SerializeValue(uwWidth);
    file.SerializeValue(uwHeight);
    // Has to come before the size check, since GetShapePitch derives the row length from mBox. A
    // zone 10 pixels wide takes (10 + 7) / 8 = 2 bytes a row.
    mBox.Set(KWGeoPoint2D(uwX, uwY), KWGeoPoint2D(static_cast<float>(uwX + uwWidth), static_cast<float>(uwY + uwHeight)));
    file.SerializeValue(mulShapeSize);
    // The pixel loop reads ceil(width / 8) bytes for each row of the box: a
    // shorter shape, or one longer than the file, is a broken record.
    const uint32_t ulNeeded = GetShapePitch() * uwHeight;
    const uint32_t ulLeft = file.GetSize() > file.GetPosition() ? file.GetSize() - file.GetPosition() : 0;
    if (mulShapeSize < ulNeeded || mulShapeSize > ulLeft)
        KWError(true, "RZGreyZone", __LINE__,
                "VERBOTEN : Grey zone record has a shape of %u bytes for a %ux%u zone (%u needed, %u left in the file).",
                mulShapeSize, uwWidth, uwHeight, ulNeeded, ulLeft);
    // At least one byte is allocated, so mpShape is non-null even for an empty shape; DrawGreyZone
    // takes null as nothing to draw.
    mpShape = new uint8_t[mulShapeSize > 0 ? mulShapeSize : 1];
    if (mulShapeSize > 0)
        file.Serialize(mpShape, static_cast<int32_t>(mulShapeSize));
    uint32_t ulLink = kulNoIndex;
    file.SerializeValue(ulLink);
    if (ulLink != kulNoIndex)
    {
        mbPatchZone = true;
        mulPatchIndex = ulLink;
    }
    else
    {
        uint16_t uwAreas = 0;
        file.SerializeValue(uwAreas);
        const RZFastFindGrid* pGrid = RZFastFindGrid::mpFastFindGrid;
        for (uint32_t ul = 0; ul < uwAreas; ++ul)
        {
            uint16_t uwArea = 0, uwIgnored = 0;
            file.SerializeValue(uwArea);
            file.SerializeValue(uwIgnored);
            // An index that finds no area is skipped. An area holds a single zone pointer, so if
            // two records name the same area the later one wins.
            if (RZSectorMotionArea* pArea = pGrid->LookUpMotionArea(uwArea, "Grey zone record"))
                pArea->mpGreyZone = this;
        }
    }
    mulShowCount = 0;
    mbAreaFirstGreyed = true;
    mbAreaSecondGreyed = true;
}

void RZGreyZone::Cleared()
{
    mbGreyPending = false;
    mbClearPending = true;
}

void RZGreyZone::Greyed()
{
    // Each request cancels the opposite one, so a zone shown and hidden between two draws is drawn
    // once, in its latest state.
    mbClearPending = false;
    mbGreyPending = true;
}

// In a room zone only the step from 0 to 1 queues a redraw: after two calls to Show, one Hide
// leaves the count at 1 and the room stays clear.
void RZGreyZone::Show()
{
    if (mbPatchZone)
    {
        mulShowCount = 1;
        Cleared();
    }
    else if (++mulShowCount == 1)
        Cleared();
}

void RZGreyZone::Hide()
{
    // Set even when the count does not reach zero; it selects the tint colour in DrawGreyZone.
    mbKnown = true;
    if (mbPatchZone)
    {
        mulShowCount = 0;
        // A count already at zero is left alone in the room branch below, so a surplus Hide cannot
        // wrap the unsigned counter.
        Greyed();
    }
    else if (mulShowCount > 0 && --mulShowCount == 0)
        Greyed();
}

void RZGreyZone::OpenDoor()
{
    // From here the second area decides. Its remembered state may differ from what the zone shows,
    // so the zone is switched only on a mismatch.
    mbDoorOpen = true;
    if (IsGreyed() && !mbAreaSecondGreyed)
        Show();
    else if (!IsGreyed() && mbAreaSecondGreyed)
        Hide();
    // Comes last because it reads both mbDoorOpen and the show count settled above.
    UpdatePatchStatus();
}

void RZGreyZone::CloseDoor()
{
    mbDoorOpen = false;
    if (IsGreyed() && !mbAreaFirstGreyed)
        Show();
    else if (!IsGreyed() && mbAreaFirstGreyed)
        Hide();
    UpdatePatchStatus();
}

void RZGreyZone::Notify(RZSectorMotionArea* pArea, bool bGreyed)
{
    // The area that decides is the first while the door is closed, the second while it is open.
    RZSectorMotionArea* pDeciding = mbDoorOpen ? mpAreaSecond : mpAreaFirst;
    // References, so the assignments below write the members themselves. The state of the side
    // that does not decide is only remembered, for OpenDoor or CloseDoor to apply when the roles
    // swap.
    bool& bDecidingState = mbDoorOpen ? mbAreaSecondGreyed : mbAreaFirstGreyed;
    bool& bOtherState = mbDoorOpen ? mbAreaFirstGreyed : mbAreaSecondGreyed;
    if (pArea == pDeciding)
    {
        if (bDecidingState != bGreyed)
        {
            if (bGreyed)
                Hide();
            else
                Show();
        }
        bDecidingState = bGreyed;
    }
    else if (pArea == (mbDoorOpen ? mpAreaFirst : mpAreaSecond))
        bOtherState = bGreyed;
    UpdatePatchStatus();
}

void RZGreyZone::Finalize()
{
    // Patches are not part of the level yet: a door zone finds its patch by
    // mulPatchIndex when they are. Without a patch there is no door to follow.
    if (!mbPatchZone || mpPatch == nullptr)
        return;
    const RZFastFindGrid* pGrid = RZFastFindGrid::mpFastFindGrid;
    const KWArray<RZGate*>& gates = pGrid->GetGateTable();
    for (int32_t sl = 0; sl < gates.Size(); ++sl)
    {
        const RZGate* pGate = gates.Get(sl);
        // The kind is tested first because the cast to RZDoor is valid only for a door gate.
        if (pGate->mulKind != RZGate::kDoor || static_cast<const RZDoor*>(pGate)->mpPatch != mpPatch)
            continue;
        // The order is crossed: the gate's second location supplies the first area, the one that
        // decides while the door is closed. Either may be null, and the search ends at the first
        // door of this patch.
        mpAreaFirst = static_cast<RZSectorMotionArea*>(pGate->mLocationSecond.mpSector);
        mpAreaSecond = static_cast<RZSectorMotionArea*>(pGate->mLocationFirst.mpSector);
        if (mpAreaFirst != nullptr)
            mpAreaFirst->AddLinkedGreyZone(this);
        if (mpAreaSecond != nullptr)
            mpAreaSecond->AddLinkedGreyZone(this);
        mbAreaFirstGreyed = true;
        mbAreaSecondGreyed = true;
        break;
    }
}

void RZGreyZone::UpdatePatchStatus()
{
    if (mpPatch == nullptr)
        return;
    // An open door shows the room its scenery stands in; a closed one the zone.
    if (mbDoorOpen)
    {
        // The cast gives null for a missing sector or one that is not a motion area; the patch
        // then counts as not greyed.
        const auto* pArea = dynamic_cast<const RZSectorMotionArea*>(mpPatch->GetOpenDoorSector());
        mpPatch->mbGreyed = pArea != nullptr && pArea->IsGrayed();
    }
    else
        mpPatch->mbGreyed = IsGreyed();
}

bool RZGreyZone::DrawPart(const KWGeoPoint2D& viewCorner, const KWGeoBoundingBox2D& part, bool bTint)
{
    const KWGeoVector2D size(part.GetWidth(), part.GetHeight());
    // Written as negated comparisons so that NaN is rejected along with empty and negative sizes.
    if (!(size.x > 0.0f) || !(size.y > 0.0f))
        return false;
    const KWGeoPoint2D& topLeft = part.GetTopLeft();
    // With the view corner at (100, 50) and a zone starting at (120, 40), the clipped part starts
    // at (120, 50): target (20, 0), source (120, 50), and skip (0, 10), so ten shape rows are
    // passed over.
    DrawGreyZone(topLeft - KWGeoVector2D(viewCorner), KWGeoVector2D(topLeft),
                 KWGeoVector2D(topLeft - mBox.GetTopLeft()), size, bTint);
    return true;
}

bool RZGreyZone::ApplyGreyZone(const KWGeoPoint2D& viewCorner)
{
    if (!mbGreyPending && !mbClearPending)
        return false;
    const KWDrawManager* pDraw = KWDrawManager::mpDrawManager;
    bool bDrawn = false;
    if (pDraw != nullptr)
    {
        // The screen's size; DrawGreyZone keeps the writes inside the surfaces.
        const KWGeoBoundingBox2D view(viewCorner.x, viewCorner.y, viewCorner.x + pDraw->GetWidth(0),
                                      viewCorner.y + pDraw->GetHeight(0));
        if (view.IsIntersecting(mBox))
            bDrawn = DrawPart(viewCorner, view.Clip(mBox), mbGreyPending);
    }
    // Both requests are dropped even if the zone was out of view; Restore raises the tint request
    // again after a full redraw.
    mbGreyPending = false;
    mbClearPending = false;
    return bDrawn;
}

bool RZGreyZone::ApplyGreyZone(const KWGeoPoint2D& viewCorner, const KWGeoBoundingBox2D& box)
{
    if (!IsGreyed())
        return false;
    // The box arrives in view coordinates and is moved into map coordinates to be compared with
    // mBox. The pending flags are not touched here.
    const KWGeoBoundingBox2D under = box + KWGeoVector2D(viewCorner);
    if (!under.IsIntersecting(mBox))
        return false;
    return DrawPart(viewCorner, under.Clip(mBox), true);
}

namespace
{
uint16_t Tint565(uint16_t uwT, uint16_t uwS)
{
    const uint32_t r = uwT >> 11, g = (uwT & 0x7C0u) >> 5, b = uwT & 31u;
    // Brightness is the mean of the source's channels, each on a scale of 31, and it scales the
    // tint. Green uses only its top five bits. A white source gives 31, so a tint red of 31
    // becomes (31 * 31) >> 5 = 30.
    const uint32_t l = ((uwS >> 11) + (uwS & 31u) + ((uwS & 0x7C0u) >> 6)) / 3;
    return static_cast<uint16_t>((((l * r) >> 5) << 11) | ((l * g) & 0x7C0u) | (((l * b) >> 5) & 31u));
}

uint16_t Tint555(uint16_t uwT, uint16_t uwS)
{
    const uint32_t r = (uwT & 0x7C00u) >> 10, g = (uwT & 0x3C0u) >> 5, b = uwT & 31u;
    // As in Tint565, but green sits one bit lower and only its top four bits are used.
    const uint32_t l = (((uwS & 0x7C00u) >> 10) + (uwS & 31u) + ((uwS & 0x3C0u) >> 5)) / 3;
    return static_cast<uint16_t>((((l * r) << 5) & 0x7C00u) | ((l * g) & 0x3C0u) | (((l * b) >> 5) & 31u));
}

// Drops the fraction and turns negatives and NaN into 0, so no offset can point before the start
// of a surface or the shape.
int32_t Whole(float f) { return f > 0.0f ? static_cast<int32_t>(f) : 0; }
}  // namespace

void RZGreyZone::DrawGreyZone(const KWGeoPoint2D& target, const KWGeoVector2D& source, const KWGeoVector2D& skip,
                              const KWGeoVector2D& size, bool bTint)
{
    KWDrawManager* pDraw = KWDrawManager::mpDrawManager;
    if (pDraw == nullptr || mpShape == nullptr)
        return;
    KWDrawViewport targetView, sourceView;
    if (!pDraw->GetSurfaceViewport(mulTargetSurface, targetView, 0))
        return;
    // A shared surface is obtained once and released once, so the release at the end has to make
    // the same distinction.
    const bool bSameSurface = mulSourceSurface == mulTargetSurface;
    if (bSameSurface)
        sourceView = targetView;
    else if (!pDraw->GetSurfaceViewport(mulSourceSurface, sourceView, 0))
    {
        pDraw->ReleaseSurfaceViewport(mulTargetSurface);
        return;
    }
    const int32_t slTX = Whole(target.x), slTY = Whole(target.y);
    const int32_t slSX = Whole(source.x), slSY = Whole(source.y);
    const int32_t slSkipX = Whole(skip.x), slSkipY = Whole(skip.y);
    const int32_t slShapeWidth = static_cast<int32_t>(mBox.GetWidth());
    const int32_t slShapeHeight = static_cast<int32_t>(mBox.GetHeight());
    // Clipped to both surfaces' real sizes and to the shape.
    const int32_t slWidth = std::min({Whole(size.x), targetView.muwWidth - slTX, sourceView.muwWidth - slSX,
                                      slShapeWidth - slSkipX});
    // Either size can come out negative when an offset lies past an edge; the loops then do not
    // run, but the viewports are still released.
    const int32_t slHeight = std::min({Whole(size.y), targetView.muwHeight - slTY, sourceView.muwHeight - slSY,
                                       slShapeHeight - slSkipY});
    const uint32_t ulPitch = GetShapePitch();
    const uint16_t uwTint = bTint ? RZLevelEngine::Get().GetPinkColor(mbKnown) : 0;
    const bool bDepth16 = pDraw->GetBitDepth() == 16;
    // The pitch is in bytes and a pixel takes two, so halving it gives the step for the uint16_t
    // pointers.
    const uint32_t ulTargetStride = targetView.mulPitch / 2u, ulSourceStride = sourceView.mulPitch / 2u;
    for (int32_t slRow = 0; slRow < slHeight; ++slRow)
    {
        const uint8_t* pubShapeRow = mpShape + static_cast<uint32_t>(slSkipY + slRow) * ulPitch;
        uint16_t* puwTarget = targetView.mpuwPixels + static_cast<uintptr_t>(slTY + slRow) * ulTargetStride + slTX;
        const uint16_t* puwSource =
            sourceView.mpuwPixels + static_cast<uintptr_t>(slSY + slRow) * ulSourceStride + slSX;
        for (int32_t slColumn = 0; slColumn < slWidth; ++slColumn)
        {
            const uint32_t ulBit = static_cast<uint32_t>(slSkipX + slColumn);
            // The leftmost pixel is the highest bit: column 10 tests byte 1 with mask 0x80 >> 2 =
            // 0x20. Pixels whose bit is clear keep what the target holds.
            if ((pubShapeRow[ulBit >> 3] & (0x80u >> (ulBit & 7u))) == 0)
                continue;
            // The colour is read from the source, not the target, so with separate surfaces
            // tinting a pixel twice gives the same result as once.
            const uint16_t uwS = puwSource[slColumn];
            puwTarget[slColumn] = !bTint ? uwS : (bDepth16 ? Tint565(uwTint, uwS) : Tint555(uwTint, uwS));
        }
    }
    if (!bSameSurface)
        pDraw->ReleaseSurfaceViewport(mulSourceSurface);
    pDraw->ReleaseSurfaceViewport(mulTargetSurface);
}

bool RZGreyZone::Serialize(KWFile& file)
{
    if (!Toolbox::ValidateStream(file, "RZGreyZone::Serialize"))
        return false;
    // The flags pass through bytes and are copied back only after every field has been read, so a
    // failed read leaves them unchanged.
    uint8_t ubDoorOpen = mbDoorOpen, ubGrey = mbGreyPending, ubClear = mbClearPending, ubKnown = mbKnown;
    if (!RZSerializeField(file, mulShowCount, "RZGreyZone") || !RZSerializeField(file, ubDoorOpen, "RZGreyZone") ||
        !RZSerializeField(file, ubGrey, "RZGreyZone") || !RZSerializeField(file, ubClear, "RZGreyZone"))
        return false;
    // Older files have no such byte, so mbKnown keeps its present value when one is read.
    if (file.GetVersion() >= 14 && !RZSerializeField(file, ubKnown, "RZGreyZone"))
        return false;
    if (file.IsReading())
    {
        mbDoorOpen = ubDoorOpen != 0;
        mbGreyPending = ubGrey != 0;
        mbClearPending = ubClear != 0;
        if (file.GetVersion() >= 14)
            mbKnown = ubKnown != 0;
    }
    return true;
}
