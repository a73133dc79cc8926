// What the mouse does over a human: the focus and the cursor, the clicks
// that pick up a body or treat a wound with plaster, and the status icons
// and life bar drawn above it.
#include "RZElementActorHuman.h"

#include "KWDrawManager.h"
#include "KWResourceManager.h"
#include "KWThreadedInput.h"
#include "RZDrawManager.h"
#include "RZElementActorPC.h"
#include "RZElementObject.h"
#include "RZElementsEngine.h"
#include "RZFastFindGrid.h"
#include "RZFrameHolder.h"
#include "RZLevelEngine.h"
#include "RZMessenger.h"
#include "RZSequence.h"
#include "RZSequenceElementMovement.h"
#include "RZSequenceManager.h"
#include "RZSprite.h"
#include "RZSpriteEngine.h"
#include "RZSpriteSound.h"
#include "RZStateHuman.h"

namespace
{
constexpr RZfocus kFocusUse = 2;
constexpr uint16_t kCursorPickUp = 172;
constexpr uint16_t kCursorHeal = 320;
constexpr uint16_t kCursorNoHeal = 321;
constexpr uint16_t kClickModifyMovement = 8;
constexpr RZanimation kAnimationSeek = 19;
constexpr RZanimation kAnimationPickUp = 393;
constexpr RZcommand kCommandSeek = 33;
constexpr RZcommand kCommandHeal = 102;
constexpr RZcommand kCommandPickUp = 103;
// DetermineStatusIcons fills slot 0 alone, while RenderStatusIcon clears and draws all six. In a
// slot, entry 0 says whether it is used, entry 1 names the resource and entry 2 the picture within
// it.
constexpr uint32_t kulHumanIconSlots = 6;
constexpr uint16_t kuwIconKey = 31;
constexpr uint16_t kuwIconLevel = 50;

// Every cursor of a human comes with the same shadow.
void SetHumanCursor(uint16_t uwCursor)
{
    KWThreadedInput::SetCursor(uwCursor, true);
    KWThreadedInput::muwShadowColor = 0;
    KWThreadedInput::muwShadowLevel = 40;
}

// The object is read without a test, so a caller must first make sure that the hand is not empty.
// An object with no profile counts as no plaster.
bool HoldsPlaster(const RZElementObject* pObject)
{
    return pObject->mpProfile != nullptr && pObject->mpProfile->meSubtype == RZObjectSubtype::kPlaster;
}

// A seek of the character to this human that ends in one interaction.
RZSequenceElementMovement* MakeSeek(RZElementActorPC* pPC, RZElementActorHuman* pTarget, float fDistance,
                                    RZcommand interaction)
{
    // The seek comes back attached to nothing: the caller either launches it through the sequence
    // manager or appends it to a sequence of its own.
    auto* pSeek =
        new RZSequenceElementMovement(1, kCommandSeek, pPC, kAnimationSeek, pTarget, fDistance, 0);
    // The interaction needs a sequence to be appended to, so this one is created first. Hanging it
    // on the seek keeps the interaction tied to the walk before it, and the click handler has one
    // element to launch or record.
    pSeek->mpPostSeekSequence = new RZSequence;
    (new RZSequenceElementInteraction(1, interaction, pPC, pTarget))->AppendToSequence(pSeek->mpPostSeekSequence);
    return pSeek;
}
}  // namespace

bool RZElementActorHuman::IsOutOfAction() const { return IsDead() || IsUnconscious() || IsTied() || IsHandcuffed(); }

bool RZElementActorHuman::IsTreatable() const
{
    // A knocked-out human can be treated even at full life. One who is awake needs a state and
    // fewer life points than the maximum. The dead and the carried are refused.
    return mpCarrier == nullptr && !IsDead() &&
           (IsUnconscious() || (mpStateHuman != nullptr && mpStateHuman->mslLifePoints < GetMaxLifePoints()));
}

bool RZElementActorHuman::IsFocusable(RZfocus focus, const KWGeoPoint2D& point, RZElementActorPC* pPC) const
{
    if (!IsAtLeastFadingDisplayed() || !mbActive || focus != kFocusUse)
        return false;
    // With plaster in hand a human takes the focus whether or not it can be treated. MouseFocus
    // then shows the refusing cursor for a healthy or dead one. With any other object in hand no
    // human takes the focus.
    if (pPC != nullptr && pPC->mpHeldObject != nullptr)
        return HoldsPlaster(pPC->mpHeldObject) && mpSprite->IsPixelOfSprite(point, maulSurfaces[0], false);
    // An empty hand can only pick up, so the human must be out of action, not carried already, and
    // no selected character may be holding a gun. The pixel test comes last, after the cheap
    // refusals.
    if (RZElementsEngine::Get().AreSelectedPCsHoldingGuns() || pPC == nullptr || mpCarrier != nullptr ||
        !IsOutOfAction())
        return false;
    return mpSprite->IsPixelOfSprite(point, maulSurfaces[0], false);
}

void RZElementActorHuman::MouseFocus(RZfocus focus, RZElementActorPC* pPC)
{
    if (focus != kFocusUse || pPC == nullptr)
        return;
    if (pPC->mpHeldObject == nullptr)
    {
        // The same two conditions decide the pick-up click in MouseClicked. When they fail, the
        // cursor is left as it was.
        if (mpCarrier == nullptr && IsOutOfAction())
            SetHumanCursor(kCursorPickUp);
        return;
    }
    if (HoldsPlaster(pPC->mpHeldObject))
        SetHumanCursor(IsTreatable() ? kCursorHeal : kCursorNoHeal);
}

bool RZElementActorHuman::MouseClicked(RZfocus focus, const KWGeoPoint2D&, uint16_t uwKeys, RZElementActorPC* pPC)
{
    // The result tells whether the click was used here: true once a movement was changed, a seek
    // launched or a macro recorded, false for a refusal.
    RZMessenger* pMessenger = RZMessenger::GetInstance();
    // The modifier key is looked at before the focus, so it acts under any focus. It turns the
    // current move of the character into an upright run, and the click counts as used even with no
    // character. During macro recording the key has no such effect and the click goes on to the
    // tests below.
    if ((uwKeys & kClickModifyMovement) != 0 && !pMessenger->mbRecordingMacro)
    {
        if (pPC != nullptr)
            pPC->ModifyMovement(true, false);
        return true;
    }
    if (focus != kFocusUse || pPC == nullptr)
        return false;
    if (pPC->mpHeldObject != nullptr)
    {
        // The cursor is not consulted here. The click repeats the tests behind it, because the
        // human may have changed since the cursor was set.
        if (!HoldsPlaster(pPC->mpHeldObject) || !IsTreatable())
            return false;
        pPC->mpSequenceManager->LaunchSequenceElement(__FILE__, __LINE__,
                                                      MakeSeek(pPC, this, 20.0f, kCommandHeal));
        return true;
    }
    if (mpCarrier != nullptr || !IsOutOfAction())
        return false;
    // The carrier must have room to stand where the body lies.
    KWGeoBoundingBox2D box = pPC->GetSprite()->GetMoveBox(pPC->GetPosture());
    // The move box is relative to the character, so adding the map position of the body lays it
    // over the spot where the body is.
    box += KWGeoVector2D(mpSprite->GetPositionMap());
    // The layer is that of the body, not of the character, because the carrier will stand where
    // the body lies. Without a grid the room cannot be checked and the click is refused.
    if (pPC->mpFastFindGrid == nullptr || !pPC->mpFastFindGrid->FindAuthorizedPosition(box, mpSprite->GetLayer()))
        return false;
    // The seek ends at the distance the pick-up animation needs, not at the fixed 20 used for
    // healing.
    RZSequenceElementMovement* pSeek =
        MakeSeek(pPC, this, pPC->GetSprite()->GetActionDistance(kAnimationPickUp), kCommandPickUp);
    // While a macro is recorded the seek is stored as a quick action instead of being launched,
    // and recording then stops. The sequence is stored before the stop message goes out, while the
    // recording parameter can still be read.
    if (pMessenger->mbRecordingMacro)
    {
        auto* pSequence = new RZSequence;
        pSeek->AppendToSequence(pSequence);
        pPC->SetQuickActionSequence(pSequence, nullptr, pMessenger->mulRecordingMacroParameter, 0);
        pMessenger->ForwardMessage(RZMessagePC(RZPCMessage::kStopRecording, nullptr));
    }
    else
        pPC->mpSequenceManager->LaunchSequenceElement(__FILE__, __LINE__, pSeek);
    return true;
}

void RZElementActorHuman::DetermineStatusIcons(bool& bSuppress)
{
    // Returning here leaves slot 0 cleared, so a dead or conscious human shows no icon.
    if (!IsUnconscious() || IsDead())
        return;
    // Each 20 points of unconsciousness make one stage. A value of 45 gives stage 2 and icon 13 -
    // 2 = 11. Stages 0 to 3 give 13 down to 10, and from 80 points on the icon stays at 9, which
    // also keeps the unsigned subtraction from wrapping.
    const uint32_t ulStage = mpStateHuman->mulUnconsciousness / 20;
    maStatusIcons[0][0] = 1;
    maStatusIcons[0][1] = ulStage >= 4 ? 9 : 13 - ulStage;
    // Ten pictures are played in a loop, one per tick. The creation ID shifts the start, so that
    // neighbours need not blink in step: tick 123 with ID 4 shows picture 7.
    maStatusIcons[0][2] = (RZLevelEngine::Get().GetTickCounter() + mulCreationID) % 10;
    bSuppress = false;
}

void RZElementActorHuman::RenderStatusIcon(uint32_t ulSurface, const KWGeoBoundingBox2D& clip, const KWGeoVector2D&)
{
    // The slots keep their content between calls, so they are emptied first. Otherwise the icon of
    // a human who has woken up would stay.
    for (uint32_t ul = 0; ul < kulHumanIconSlots; ++ul)
        maStatusIcons[ul][0] = 0;
    bool bSuppress = false;
    DetermineStatusIcons(bSuppress);
    if (bSuppress || mpDrawManager == nullptr || KWResourceManager::mpResourceManager == nullptr)
        return;
    KWGeoPoint3D eye;
    ComputeEyesPoint(eye, RZPosture::kCurrent);
    // The eye height is taken off y to go from the ground to the screen, and 15 more put the icons
    // clear of the head. This point is the bottom centre of the lowest icon.
    KWGeoPoint2D base(eye.x, eye.y - eye.z - 15.0f);
    for (uint32_t ul = 0; ul < kulHumanIconSlots; ++ul)
    {
        if (maStatusIcons[ul][0] == 0)
            continue;
        uint32_t ulIcon = 0;
        // An icon whose surface cannot be fetched is skipped before the base moves, so it leaves
        // no gap in the stack.
        if (!KWResourceManager::mpResourceManager->GetSurfaceForResource(static_cast<int32_t>(maStatusIcons[ul][1]),
                                                                         maStatusIcons[ul][2], ulIcon))
            continue;
        const KWGeoVector2D size = mpDrawManager->GetSize(ulIcon);
        const KWGeoPoint2D corner(base.x - size.x / 2.0f, base.y - size.y);
        // The next icon sits three pixels higher. With the base at (100, 50) and an icon of 16 by
        // 10, the corner is (92, 40) and the next base y is 37. The step comes before the clip
        // test, so an icon outside the clip still keeps its place in the stack.
        base.y -= size.y + 3.0f;
        const KWGeoBoundingBox2D icon(corner.x, corner.y, corner.x + size.x, corner.y + size.y);
        if (!clip.IsIntersecting(icon))
            continue;
        KWGeoBoundingBox2D destination = clip.Clip(icon);
        if (!destination.IsSomewhere())
            continue;
        KWGeoBoundingBox2D source = destination;
        // Both boxes start in the same coordinates and part here: the source becomes relative to
        // the icon, the destination relative to the clip. If an icon from x 92 to 108 is cut by a
        // clip starting at 95, the source runs from 3 to 16 and the destination from 0 to 13.
        source -= corner - KWGeoPoint2D();
        destination -= clip.GetTopLeft() - KWGeoPoint2D();
        mpDrawManager->BlitAlphaKeying(ulIcon, &source, ulSurface, &destination, kuwIconKey, kuwIconLevel, 1);
    }
}

void RZElementActorHuman::RenderStatusBar(float fFraction, float fOffsetY, uint8_t ubRed, uint8_t ubGreen,
                                          uint8_t ubBlue)
{
    RZDrawManager* pOverlay = RZDrawManager::mpDrawManager;
    KWDrawManager* pDraw = mpDrawManager != nullptr ? mpDrawManager : KWDrawManager::mpDrawManager;
    if (pOverlay == nullptr || pDraw == nullptr)
        return;
    const KWGeoPoint2D& map = mpSprite->GetPositionMap();
    // The corner is cut to whole pixels, so the rows of the three boxes line up as the human moves
    // by fractions.
    const float fX = static_cast<int16_t>(static_cast<int32_t>(map.x - 10.0f));
    const float fY = static_cast<int16_t>(static_cast<int32_t>(map.y + fOffsetY));
    // The fraction is not clamped: 0.5 fills 10 of the 20 pixels, and a value above 1 would run
    // past the black backing.
    const float fWidth = fFraction * 20.0f;
    pOverlay->FillBox(KWGeoBoundingBox2D(fX, fY, fX + 20.0f, fY + 3.0f), pDraw->CreateColor(0, 0, 0));
    pOverlay->FillBox(KWGeoBoundingBox2D(fX, fY, fX + fWidth, fY + 1.0f), pDraw->CreateColor(ubRed, ubGreen, ubBlue));
    // The backing is drawn first and the colour over it: one bright row on top, then two rows at
    // half strength, where a component of 200 becomes 100.
    pOverlay->FillBox(KWGeoBoundingBox2D(fX, fY + 1.0f, fX + fWidth, fY + 3.0f),
                      pDraw->CreateColor(ubRed >> 1, ubGreen >> 1, ubBlue >> 1));
}

bool RZElementActorHuman::BeginRender(const KWGeoBoundingBox2D& view, uint16_t uwOutlineColour,
                                      RZspriteRenderingInfo& info)
{
    if (!mbActive)
    {
        // An inactive human is not drawn, but its delayed positions are still released and its box
        // refreshed, so it does not come back with stale ones.
        mbPositionDelayed = false;
        mbPositionMapDelayed = false;
        mpSprite->UpdateBoundingBox();
        return false;
    }
    // The sound is started before the screen test, so a human outside the view is still heard.
    const uint16_t uwSound = mpSprite->GetCurrentSoundID();
    if (uwSound != 0)
        RZSpriteSound::Play(uwSound, mpSprite->GetPositionMap(), mpSprite->GetMaterial());
    if (!mpSprite->IsOnScreen(view))
        return false;
    info.mulSurface = maulSurfaces[0];
    info.mulMethod = UM_PLAIN;
    info.mbApplyMasks = true;
    info.mslMaskKind = GetPosture() == 4 ? 2 : 0;
    RZMessenger* pMessenger = RZMessenger::mpInstance;
    info.mbOutlineMasks = pMessenger != nullptr && pMessenger->mbOutlineDisplay;
    info.muwOutlineColor = uwOutlineColour;
    info.mfLight = mfIllumination;
    info.mubFrameOffset = 0;
    return true;
}

bool RZElementActorHuman::PrepareSlowMotionBlit(uint8_t ubAlpha, RZspriteRenderingInfo& info,
                                                const KWGeoBoundingBox2D& view, const KWGeoVector2D& offset,
                                                KWGeoBoundingBox2D& source, KWGeoBoundingBox2D& destination)
{
    // BlitSlowMotionImage uses the draw manager without testing it, so it must be called only
    // after this method has returned true.
    if (ubAlpha == 0 || mpDrawManager == nullptr || info.mulSurface == kulNoSurface)
        return false;
    // The method must be chosen before CreateTargetSprite, which receives it in info. A running
    // hurt flash tints the human red.
    info.mulMethod = muwHurtFlash != 0 ? UM_RED : UM_PLAIN;
    if (!mpSprite->CreateTargetSprite(info))
        return false;
    return mpSprite->GenerateBlitBox(view, source, destination, offset);
}

void RZElementActorHuman::BlitSlowMotionImage(uint8_t ubAlpha, const RZspriteRenderingInfo& info,
                                              KWGeoBoundingBox2D& source, uint32_t ulSurface,
                                              KWGeoBoundingBox2D& destination)
{
    // An alpha of 100 means fully opaque. Below that the constant blend is used even for a sprite
    // with a shadow, so shadow keying applies at 100 alone.
    if (ubAlpha != 100)
        mpDrawManager->BlitAlphaConstant(info.mulSurface, &source, ulSurface, &destination, ubAlpha, KWDF_COLORKEY);
    else if (mbShadow)
        mpDrawManager->BlitAlphaKeying(info.mulSurface, &source, ulSurface, &destination, muwShadowColour,
                                       RZSpriteEngine::ShadowLevel(), KWDF_COLORKEY);
    else
        mpDrawManager->Blit(info.mulSurface, &source, ulSurface, &destination, KWDF_COLORKEY);
}
