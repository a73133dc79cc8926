// How an object shows and answers the mouse: its picture with the shadow of
// a flight, the status icons above it, the cursor over it and the walk to
// pick it up or seize it.
#include <cstdint>

#include "KWDrawManager.h"
#include "KWResourceManager.h"
#include "KWThreadedInput.h"
#include "RZElementActorPC.h"
#include "RZElementObject.h"
#include "RZElementsEngine.h"
#include "RZFastFindGrid.h"
#include "RZFrameHolder.h"
#include "RZMessenger.h"
#include "RZProfile.h"
#include "RZSequence.h"
#include "RZSequenceElementGeneric.h"
#include "RZSequenceElementMovement.h"
#include "RZSequenceManager.h"
#include "RZSpriteEngine.h"
#include "RZSpriteSound.h"

namespace
{
constexpr uint32_t kulHeadingValid = 2;
constexpr RZfocus kulUseFocus = 2;
constexpr uint16_t kuwNoLayer = 65535;
constexpr uint16_t kuwFirstProjectileLayer = 32768;
constexpr uint32_t kulIcons = 6;
constexpr float kfIconLift = 15.0f;
constexpr float kfIconGap = 3.0f;
constexpr uint16_t kuwIconKey = 31;
constexpr uint16_t kuwIconLevel = 50;
constexpr uint16_t kuwCursorTake = 172;
constexpr uint16_t kuwCursorCannotTake = 173;
constexpr uint16_t kuwCursorSeize = 316;
constexpr RZcommand kulPickUp = 57;
constexpr RZcommand kulWorkOn = 67;
constexpr RZcommand kulReach = 33;
constexpr RZanimation kulReachAnimation = 19;
constexpr RZanimation kulPickUpAnimation = 406;
constexpr uint16_t kuwMovementFlag = 8;
constexpr uint32_t kulSeizingCamp = 1;
}  // namespace

// Other bits of mulDirectionValid may be set without the object counting as flying; only this one
// is tested.
bool RZElementObject::IsFlying() const { return (mpSprite->mulDirectionValid & kulHeadingValid) != 0; }

void RZElementObject::Render(uint32_t ulSurface, const KWGeoBoundingBox2D& view, const KWGeoVector2D& scroll,
                             uint32_t ulStep)
{
    // A held object also disappears with an inactive holder, even if it is active itself.
    if (!mbActive || (mpHolder != nullptr && !mpHolder->mbActive))
        return;
    RZSprite& sprite = *mpSprite;
    const uint16_t uwSound = sprite.GetCurrentSoundID();
    // The sound is started before any test of the view, so an object off screen is heard too.
    if (uwSound != 0)
        RZSpriteSound::Play(uwSound, sprite.GetPositionMap(), sprite.GetMaterial());
    const bool bFlying = IsFlying();
    const KWGeoVector3D position = sprite.GetPosition3D();
    bool bMoved = false;
    if (bFlying && RZSpriteEngine::SlowMotion())
    {
        const KWGeoVector3D& from = sprite.mv3FlightPosition3D;
        // Between two slow ticks a flight that has not moved yet shows nothing.
        if (position.x == from.x && position.y == from.y && position.z == from.z)
            return;
        // Slow motion draws in sixths of the flight step: from x 100 with a direction of 12, step
        // 3 draws at 106. The sprite is moved only for drawing and is put back at the end.
        sprite.SetPosition3D(from + (static_cast<float>(ulStep) / 6.0f) * sprite.mv3Direction3D);
        sprite.ComputePositionAll();
        bMoved = true;
    }
    // The shadow must be finished first: it uses the same surface as the picture, which overwrites
    // it, and the picture has to lie on top.
    if (bFlying && mpProfile != nullptr)
        RenderShadow(ulSurface, view, scroll);
    if (mpDrawManager != nullptr && maulSurfaces[0] != kulNoSurface && sprite.IsOnScreen(view))
    {
        const RZMessenger* pMessenger = RZMessenger::mpInstance;
        RZspriteRenderingInfo info;
        info.mulSurface = maulSurfaces[0];
        info.mulMethod = UM_PLAIN;
        // Kind 1 is for a flight or a layer from 32768 up, a range that includes the 65535 of no
        // layer; otherwise the kind is 0.
        info.mslMaskKind = bFlying || sprite.muwLayer >= kuwFirstProjectileLayer ? 1 : 0;
        info.mbApplyMasks = true;
        info.mbOutlineMasks = pMessenger != nullptr && pMessenger->mbOutlineDisplay;
        info.muwOutlineColor = mauwOutlineColours[2];
        info.mfLight = mfIllumination;
        KWGeoBoundingBox2D source, destination;
        // The frame is first built on the object's own surface and then copied to the target. If
        // either call fails only the copy is skipped; the icons and the position reset still
        // follow.
        if (sprite.CreateTargetSprite(info) && sprite.GenerateBlitBox(view, source, destination, scroll))
        {
            const uint8_t ubAlpha = GetFadeAlpha();
            // An alpha of 99 still blends the whole picture evenly; from 100 on, the keyed blit
            // handles the shadow colour separately.
            if (ubAlpha < 100)
                mpDrawManager->BlitAlphaConstant(maulSurfaces[0], &source, ulSurface, &destination, ubAlpha,
                                                 KWDF_COLORKEY);
            else
                mpDrawManager->BlitAlphaKeying(maulSurfaces[0], &source, ulSurface, &destination, muwShadowColour,
                                               RZSpriteEngine::ShadowLevel(), KWDF_COLORKEY);
        }
    }
    RenderStatusIcon(ulSurface, view, scroll);
    if (bMoved)
    {
        // This comes after the icons so that they follow the drawn position. Without it the
        // drawing offset would leak into the object's real position.
        sprite.SetPosition3D(position);
        sprite.ComputePositionAll();
    }
}

void RZElementObject::RenderShadow(uint32_t ulSurface, const KWGeoBoundingBox2D& view, const KWGeoVector2D& scroll)
{
    if (mpDrawManager == nullptr || maulSurfaces[0] == kulNoSurface)
        return;
    RZSprite& sprite = *mpSprite;
    const KWGeoVector3D position = sprite.GetPosition3D();
    // Straight down to the ground, or to the top of an obstacle on the way.
    KWGeoPoint3D ground(position.x, position.y, 0.0f);
    // Without a grid the shadow falls to height 0. The search starts 0.5 above the object, and a
    // false answer means that something stops the fall at the impact point. Over an obstacle 12
    // high the shadow is drawn at 12.1, over open ground at 0.1.
    if (mpFastFindGrid != nullptr)
    {
        KWGeoPoint3D impact;
        RZSightObstacle* pObstacle = nullptr;
        if (!mpFastFindGrid->IsReachableImpactFall(KWGeoPoint3D(position.x, position.y, position.z + 0.5f), 0.0f,
                                                   impact, pObstacle, 1))
            ground = impact;
    }
    sprite.SetPosition3D(KWGeoVector3D(ground.x, ground.y, ground.z + 0.1f));
    sprite.ComputePositionAll();
    RZspriteRenderingInfo info;
    info.mulSurface = maulSurfaces[0];
    info.mulMethod = UM_PLAIN;
    info.mubFrameOffset = 1;
    info.mslMaskKind = 1;
    info.mbApplyMasks = true;
    info.mfLight = 0.5f;
    KWGeoBoundingBox2D source, destination;
    // The frame after the current one is the shadow.
    if (sprite.CreateTargetSprite(info) && sprite.GenerateBlitBox(view, source, destination, scroll))
    {
        if (mbShadow)
            mpDrawManager->BlitAlphaKeying(maulSurfaces[0], &source, ulSurface, &destination, muwShadowColour,
                                           RZSpriteEngine::ShadowLevel(), KWDF_COLORKEY);
        else
            mpDrawManager->Blit(maulSurfaces[0], &source, ulSurface, &destination, KWDF_COLORKEY);
    }
    // Restored even when nothing was drawn, because Render builds the picture from this position
    // next.
    sprite.SetPosition3D(position);
    sprite.ComputePositionAll();
}

void RZElementObject::RenderStatusIcon(uint32_t, const KWGeoBoundingBox2D& view, const KWGeoVector2D&)
{
    for (uint32_t ul = 0; ul < kulIcons; ++ul)
        maStatusIcons[ul][0] = 1;
    bool bSkip = false;
    DetermineStatusIcons(bSkip);
    KWResourceManager* pResources = KWResourceManager::mpResourceManager;
    if (bSkip || mpDrawManager == nullptr || pResources == nullptr)
        return;
    const KWGeoPoint2D& map = mpSprite->GetPositionMap();
    // Icons stack upwards from 15 above the object. With the object at y 200 and icons 20 high,
    // the first covers 165 to 185 and the next 142 to 162.
    float fAnchorY = map.y - kfIconLift;
    for (uint32_t ul = 0; ul < kulIcons; ++ul)
    {
        if ((maStatusIcons[ul][0] & 0xFF) != 0)
            continue;
        uint32_t ulPicture = 0;
        if (!pResources->GetSurfaceForResource(static_cast<int32_t>(maStatusIcons[ul][1]), maStatusIcons[ul][2],
                                               ulPicture))
            continue;
        const float fWidth = static_cast<float>(mpDrawManager->GetWidth(ulPicture));
        const float fHeight = static_cast<float>(mpDrawManager->GetHeight(ulPicture));
        const KWGeoBoundingBox2D box(map.x - fWidth / 2.0f, fAnchorY - fHeight, map.x + fWidth / 2.0f, fAnchorY);
        // The anchor moves before the view test, so an icon outside the view still takes up its
        // place, while a hidden one or one without a picture leaves no gap.
        fAnchorY -= fHeight + kfIconGap;
        const KWGeoBoundingBox2D clipped = view.Clip(box);
        if (!clipped.IsSomewhere() || clipped.GetWidth() <= 0.0f || clipped.GetHeight() <= 0.0f)
            continue;
        const KWGeoVector2D corner(box.GetTopLeft());
        // The source is measured from the icon's corner and the destination from the view's. An
        // icon at x 90 to 110 in a view starting at 100 keeps 100 to 110, which is source 10 to 20
        // and destination 0 to 10.
        KWGeoBoundingBox2D source = clipped - corner;
        KWGeoBoundingBox2D destination = clipped - KWGeoVector2D(view.GetTopLeft());
        mpDrawManager->BlitAlphaKeying(ulPicture, &source, 0, &destination, kuwIconKey, kuwIconLevel,
                                       KWDF_COLORKEY);
    }
}

bool RZElementObject::IsFocusable(RZfocus focus, const KWGeoPoint2D& point, RZElementActorPC*) const
{
    // An object in flight, in a hand or inactive cannot be picked with the mouse, whatever the
    // focus.
    if (IsFlying() || !mbActive || mpHolder != nullptr || !IsAtLeastFadingDisplayed())
        return false;
    if (mpProfile == nullptr || focus != kulUseFocus)
        return false;
    return IsPointOverObject(point);
}

void RZElementObject::MouseFocus(RZfocus focus, RZElementActorPC* pPC)
{
    if (focus != kulUseFocus || pPC == nullptr)
        return;
    uint16_t uwCursor = kuwCursorSeize;
    // The seize cursor stays only for camp 1 and an object with its seize flag set. In every other
    // case CanTakeObject decides between the other two.
    if (pPC->GetCamp() != kulSeizingCamp || mulSeizeFlag == 0)
        uwCursor = pPC->CanTakeObject(this) ? kuwCursorTake : kuwCursorCannotTake;
    KWThreadedInput::SetCursor(uwCursor, true);
    KWThreadedInput::muwShadowLevel = 40;
    KWThreadedInput::muwShadowColor = 0;
    RZElementsEngine::Get().DisplaySkills(this);
}

bool RZElementObject::MouseClicked(RZfocus focus, const KWGeoPoint2D&, uint16_t uwFlags, RZElementActorPC* pPC)
{
    if (pPC == nullptr)
        return false;
    const RZMessenger* pMessenger = RZMessenger::mpInstance;
    // This is tested before the focus, so such a click is used up whatever the mode. While a macro
    // is being recorded it goes on to the checks below instead.
    if ((uwFlags & kuwMovementFlag) != 0 && (pMessenger == nullptr || !pMessenger->mbRecordingMacro))
    {
        // The click switches the character's gait instead of taking the object.
        pPC->ModifyMovement(true, false);
        return true;
    }
    if (focus != kulUseFocus || mpSprite->muwLayer == kuwNoLayer)
        return false;
    // The same condition as in MouseFocus, so the click does what the cursor announced.
    const bool bSeize = pPC->GetCamp() == kulSeizingCamp && mulSeizeFlag != 0;
    if (!bSeize)
    {
        if (!pPC->CanTakeObject(this))
            return false;
        // With several characters selected, only the nearest one able to carry the object accepts
        // the click. Seizing skips this test and the one above.
        if (RZElementsEngine::Get().FindNearestSelectedPCWhoCanCarry(mpSprite->GetPosition3D(), this, false) != pPC)
            return false;
    }
    RZSprite& walker = *pPC->GetSprite();
    KWGeoBoundingBox2D box = walker.GetMoveBox(pPC->GetPosture()) + KWGeoVector2D(mpSprite->GetPositionMap());
    // Checks that the walker's body, in its present posture, finds room around the object on its
    // layer. Only the yes or no is used; the walk below aims at the object itself.
    if (mpFastFindGrid != nullptr && !mpFastFindGrid->FindAuthorizedPosition(box, mpSprite->muwLayer))
        return false;
    // Tested before anything is allocated, so a refusal leaves nothing to free.
    if (mpSequenceManager == nullptr)
        return false;
    // The action is built first but not launched: it is handed to the walk, to run after it.
    auto* pSequence = new RZSequence;
    if (bSeize)
        (new RZSequenceElementInteraction(1, kulWorkOn, pPC, this))->AppendToSequence(pSequence);
    else
    {
        auto* pPickUp = new RZSequenceElementGeneric(1, kulPickUp, pPC);
        // The class has two bases, so the cast makes sure that the address passed is that of the
        // RZElement part.
        pPickUp->SetProperty(1, static_cast<RZElement*>(this));
        pPickUp->AppendToSequence(pSequence);
    }
    // The pick-up animation sets the distance at which the walk ends, for seizing as well as for
    // taking.
    auto* pMove = new RZSequenceElementMovement(1, kulReach, pPC, kulReachAnimation, this,
                                                walker.GetActionDistance(kulPickUpAnimation), 0);
    // Must be attached before the launch, or the walk would start with no action to follow it.
    pMove->mpPostSeekSequence = pSequence;
    mpSequenceManager->LaunchSequenceElement(__FILE__, __LINE__, pMove);
    return true;
}
