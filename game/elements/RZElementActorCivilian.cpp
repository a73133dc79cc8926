// The civilian: its creation, mission record and save section, escort,
// photographs, bribes and police approaches.
#include "RZElementActorCivilian.h"

#include <algorithm>
#include <cmath>

#include "KWDrawManager.h"
#include "KWError.h"
#include "KWFile.h"
#include "KWThreadedInput.h"
#include "RZDrawManager.h"
#include "RZElementActorPC.h"
#include "RZElementObject.h"
#include "RZElementsEngine.h"
#include "RZElementsPathFinder.h"
#include "RZFrameHolder.h"
#include "RZLevelEngine.h"
#include "RZOrder.h"
#include "RZSaveField.h"
#include "RZSequence.h"
#include "RZSequenceElementGeneric.h"
#include "RZSequenceElementMovement.h"
#include "RZSequenceManager.h"
#include "RZSprite.h"
#include "RZSpriteEngine.h"
#include "RZSpriteScriptor.h"
#include "RZStateHuman.h"
#include "Toolbox.h"

using rz_save::Flag;
using rz_save::Refuse;
using rz_save::Value;

namespace
{
// Builds a civilian from its profile, loads and saves it, and decides how it reacts to its
// escorter, to photograph commands and to the player's mouse. A photograph command becomes an
// order in Translate, which Execute plays tick by tick until the flash and the end frame. Idle
// orders run through the NPC's Execute and then let the civilian catch up with its escorter.
// Focus, cursor and click test the same state in the same order: escort mode, police contact, then
// bribe. What is not handled here goes on to RZElementActorNPC.
constexpr const char* kpszRecord = "Civilian record";
constexpr float kfGroundRatio = 0.81915206f;
constexpr RZfocus kulFocusAction = 2;
constexpr RZcommand kulPhotograph = 76;
constexpr RZcommand kulIdleWait = 25;
constexpr RZcommand kulSeek = 33;
constexpr RZanimation kulPhotographInPlace = 425;
constexpr RZanimation kulPhotographSomething = 633;
constexpr RZanimation kulSeekAnimation = 19;
constexpr uint32_t kulHumanReporter = 11;
constexpr uint32_t kulFlashFrame = 10;
constexpr uint32_t kulPhotographDoneFrame = 15;
// An escorter this close in the same motion area is near enough; one this
// far (a character off the map) is not followed at all.
constexpr float kfEscortNearSquared = 13310.0f;
// Compared with squared distances, so the cut-off is about 300000 units.
constexpr float kfEscortFarSquared = 89999998976.0f;
// 100 squared is 10000, below the 13310 of the near test, so a seek that ends at this distance in
// the same sector does not start another one at once.
constexpr float kfEscortDistance = 100.0f;
constexpr uint32_t kulEscortMoveFlags = 512;
constexpr float kfApproachDistance = 50.0f;
constexpr uint16_t kuwEscortLineColour = 43981;
constexpr float kfFlashReach = 300.0f;

// Tolerates a null object and an object without a profile, so callers can pass the held object
// unchecked.
bool IsBribe(const RZElementObject* pObject)
{
    return pObject != nullptr && pObject->mpProfile != nullptr && pObject->mpProfile->meType == RZObjectType::kStuff &&
           pObject->mpProfile->meSubtype == RZObjectSubtype::kBribe;
}

void SetCursor(uint16_t uwCursor)
{
    KWThreadedInput::SetCursor(uwCursor, false);
    KWThreadedInput::muwShadowLevel = 40;
    KWThreadedInput::muwShadowColor = 0;
}

// The sprite is on the first tick of the frame.
bool IsFirstTickOf(const RZSprite& sprite, uint32_t ulFrame)
{
    // The wait counter matters because a frame can last several ticks; testing the frame alone
    // would repeat the flash on each of them.
    return sprite.mulCurrentFrame == ulFrame && sprite.mulWaitCounter == 0;
}
}  // namespace

RZElementActorCivilian::RZElementActorCivilian(uint32_t ulType) : RZElementActorNPC(ulType)
{
    muwOriginCode = RZOriginCode::kCivilian;
    mbActive = true;
    // Without a draw manager the colour is packed by hand with five, six and five bits: green 190
    // gives 0x05E0, blue 255 gives 0x001F, together 0x05FF.
    const uint16_t uwColour = mpDrawManager != nullptr
                                  ? mpDrawManager->CreateColor(0, 190, 255)
                                  : static_cast<uint16_t>(((190 << 3) & 0x07E0) | (255 >> 3));
    mauwOutlineColours[0] = mauwOutlineColours[1] = mauwOutlineColours[2] = uwColour;
    CheckType(IsActor(), "RZElementActorCivilian", "IsActor()");
    CheckType(IsHuman(), "RZElementActorCivilian", "IsHuman()");
    CheckType(IsNPC(), "RZElementActorCivilian", "IsNPC()");
    CheckType(!IsSoldier(), "RZElementActorCivilian", "! IsSoldier()");
}

// ---- Creation and mission record ---------------------------------------------------

void RZElementActorCivilian::Create(const RZProfileCivilian* pProfile, bool bWorld)
{
    mpProfileCivilian = pProfile;
    // Only a state this object owns is freed. The flag is set again below, so a second Create
    // frees the state made here.
    if (mbOwnsState)
        delete mpStateHuman;
    mpStateHuman = new RZStateHuman(pProfile);
    mbOwnsState = true;

    CreateBody(pProfile, 6);
    // Uses the start animation of the mission record, so the base record must be read before
    // Create is called.
    Wait(mulStartAnimation);
    if (bWorld)
        RZElementsEngine::Get().AddElement(this, true, true, -1);
}

// The read order is the record's layout: profile number, the NPC's part, then four single bytes.
// Moving a read shifts everything after it.
void RZElementActorCivilian::InitializeFromMissionStream(KWFile& file)
{
    uint32_t ulProfile = 0;
    if (!file.SerializeValue(ulProfile))
        KWError(true, __FILE__, __LINE__, "%s: Serialize failed reason is %s", kpszRecord,
                file.TranslateLastError().c_str());
    const RZProfileCivilian* pProfile = RZElementsProfileManager::GetInstance().GetCivilianProfileForID(ulProfile);
    if (pProfile == nullptr)
        KWError(true, __FILE__, __LINE__, "VERBOTEN : %s names civilian profile %u, which is not in the table.",
                kpszRecord, ulProfile);
    RZElementActorNPC::InitializeFromMissionStream(file);

    uint8_t ubMissionValue = 0;
    uint8_t ubPolice = 0;
    uint8_t ubEscort = 0;
    // The short-circuit keeps the bytes in order and stops at the first failed read. One-byte
    // locals are needed because the fields they fill are wider or of type bool.
    if (!file.SerializeValue(ubMissionValue) || !file.SerializeValue(ubPolice) || !file.SerializeValue(ubEscort) ||
        !file.SerializeValue(mubReserved))
        KWError(true, __FILE__, __LINE__, "%s: Serialize failed reason is %s", kpszRecord,
                file.TranslateLastError().c_str());
    mulMissionValue = ubMissionValue;
    mulPoliceContact = ubPolice;
    mbEscortMode = ubEscort != 0;
    // The creation ends with the wait on the start animation.
    Create(pProfile, false);
}

// Reading and writing share this path, so the order of the calls is the save format. The
// civilian's fields come before the NPC's section.
bool RZElementActorCivilian::Serialize(KWFile& file)
{
    if (!Toolbox::ValidateStream(file, "RZElementActorCivilian"))
        return false;
    if (!Value(file, mulMissionValue) || !Value(file, mulPoliceContact) || !Flag(file, mbEscortMode))
        return false;
    // The pointer goes through a local of the base type, because the helper works on an RZElement
    // pointer while the field holds a human.
    RZElement* pEscorter = mpEscorter;
    if (!RZSerializeElementPointer(file, pEscorter))
        return false;
    if (file.IsReading())
    {
        // A null escorter is valid and stays null. An element that is not a human is refused
        // before the field is touched.
        auto* pHuman = dynamic_cast<RZElementActorHuman*>(pEscorter);
        if (pEscorter != nullptr && pHuman == nullptr)
            return Refuse("an escorter that is not a human");
        mpEscorter = pHuman;
    }
    if (!Value(file, mubReserved) || !Value(file, mfEscortLinePhase))
        return false;
    return RZElementActorNPC::Serialize(file);
}

// ---- Escort and police -------------------------------------------------------------

void RZElementActorCivilian::SetEscorter(RZElementActorHuman* pHuman, bool bNotify)
{
    RZElementActorHuman* pBefore = mpEscorter;
    mpEscorter = pHuman;
    if (!bNotify)
        return;
    // Only a change between none and some is reported: 22 with the new escorter, 23 with the one
    // that left. Swapping one escorter for another sends nothing. The field is already updated
    // when the stimulus goes out.
    if (pBefore == nullptr && pHuman != nullptr)
        Stimulate(22, pHuman);
    else if (pBefore != nullptr && pHuman == nullptr)
        Stimulate(23, pBefore);
}

// A zero contact value also closes the police branches of focus, cursor and click.
void RZElementActorCivilian::ClearPoliceContact()
{
    mulMissionValue = 0;
    mulPoliceContact = 0;
}

// Gates every escort, police and bribe branch of the mouse methods. The escort line is less
// strict: it is still drawn for a tied or carried civilian.
bool RZElementActorCivilian::IsFine() const
{
    return !IsDead() && !IsUnconscious() && !IsTied() && mpCarrier == nullptr;
}

void RZElementActorCivilian::Kill(RZElement* pKiller, RZElementObject* pWeapon)
{
    // The stored escorter stays, but following and the escort line test this flag first and so
    // stop.
    mbEscortMode = false;
    RZElementActorNPC::Kill(pKiller, pWeapon);
}

// ---- Commands ------------------------------------------------------------------------

void RZElementActorCivilian::Translate(RZSequenceElement* pElement, RZcommand command)
{
    // Command 0 means the element's own command. The NPC still receives the original argument, not
    // the resolved one.
    const RZcommand effective = command != 0 ? command : pElement->mulCommand;
    if (effective != kulPhotograph)
    {
        RZElementActorNPC::Translate(pElement, command);
        return;
    }
    auto* pOrder = new RZOrder;
    // 633 is never given to the sprite here: Execute recognises it, turns the civilian toward the
    // subject and plays 425.
    pOrder->mulAnimation = kulPhotographSomething;
    pOrder->mpSequenceElement = pElement;
    pElement->InsertOrderAsLast(pOrder);
}

void RZElementActorCivilian::GetTransitionFlags(RZSequenceElement* pElement, uint32_t& ulActionFlags,
                                                uint32_t& ulPostureFlags, uint32_t& ulFinalFlags)
{
    // Flags not written here keep the values the caller put in: the final flags for a photograph,
    // posture and final flags for command 117.
    if (pElement->mulCommand == kulPhotograph)
    {
        ulActionFlags = 1;
        ulPostureFlags = 1;
        return;
    }
    if (pElement->mulCommand == 117)
    {
        ulActionFlags = 1;
        return;
    }
    RZElementActorNPC::GetTransitionFlags(pElement, ulActionFlags, ulPostureFlags, ulFinalFlags);
}

RZpriority RZElementActorCivilian::DeterminePriority(RZSequenceElement* pElement)
{
    // A priority already set on the element wins; the rules below fill in only an undetermined
    // one.
    if (pElement->mulPriority != kulPriorityUndetermined)
        return pElement->mulPriority;
    if (pElement->mulCommand == kulPhotograph || pElement->mulCommand == 117)
        return 8;
    return RZElementActorNPC::DeterminePriority(pElement);
}

uint32_t RZElementActorCivilian::Execute(RZOrder* pOrder)
{
    // Frozen is tested first, so a frozen civilian returns 2 even without an order.
    if (mbFrozen)
        return 2;
    if (pOrder == nullptr)
        return 3;
    RZSprite& sprite = *mpSprite;
    const RZanimation animation = pOrder->mulAnimation;
    if (animation == kulPhotographInPlace)
    {
        const uint32_t ulResult = sprite.PerformAction(pOrder, kulPhotographInPlace, 0, false);
        SetStates(15, 0);
        const RZProfileHuman* pProfile = GetProfile();
        // The frame is tested after PerformAction, so the flash follows the sprite's state of this
        // tick. Only human type 11 flashes in this animation.
        if (pProfile != nullptr && pProfile->mulHumanType == kulHumanReporter && IsFirstTickOf(sprite, kulFlashFrame))
            PhotographerFlashlight();
        return ulResult;
    }
    if (animation == kulPhotographSomething)
    {
        RZSequenceElement* pCurrent = mpCurrentElement;
        // The kind test is what makes the static_cast below valid. The goal heading is set only
        // while the element is new; Turn then works toward it on later ticks.
        if (pCurrent != nullptr && pCurrent->mulState == RZSequenceState::kNew &&
            pCurrent->mulKind == RZSequenceElementKind::kInteraction)
        {
            RZElement* pSecond = static_cast<RZSequenceElementInteraction*>(pCurrent)->mpSecondElement;
            if (pSecond != nullptr)
            {
                const KWGeoVector2D v = pSecond->GetPositionGround() - GetPositionGround();
                // Two equal ground positions give no direction, so the previous goal heading
                // stays.
                if (v.x != 0.0f || v.y != 0.0f)
                    sprite.mulGoalHeading = v.GetSector0to15(kfGroundRatio);
            }
        }
        SetStates(1, 0);
        sprite.Turn();
        const uint32_t ulResult = sprite.PerformAction(pOrder, kulPhotographInPlace, 0, false);
        if (IsFirstTickOf(sprite, kulFlashFrame))
            PhotographerFlashlight();
        // Ends the order at frame 15 whatever the sprite answered; the flash at frame 10 comes
        // before it.
        if (IsFirstTickOf(sprite, kulPhotographDoneFrame))
            return 3;
        return ulResult;
    }
    const uint32_t ulResult = RZElementActorNPC::Execute(pOrder);
    // The animation was copied before the NPC ran the order, so this test does not read the order
    // again. The result is also taken first, since following may launch a new sequence.
    if (animation <= 1 || animation == 4 || animation == 422)
        FollowEscorter();
    return ulResult;
}

void RZElementActorCivilian::FollowEscorter()
{
    // Requiring the idle wait keeps seeks from piling up: once the seek is the current element,
    // its command is 33 and this returns.
    if (!mbEscortMode || mpEscorter == nullptr || mpCurrentElement == nullptr ||
        mpCurrentElement->mulCommand != kulIdleWait)
        return;
    const KWGeoVector3D& own = mpSprite->GetPosition3D();
    const KWGeoVector3D& there = mpEscorter->GetSprite()->GetPosition3D();
    const float dx = there.x - own.x, dy = there.y - own.y, dz = there.z - own.z;
    const float q = dx * dx + dy * dy + dz * dz;
    // Offsets of 100 and 50 give 12500 and the civilian stays; 100 and 60 give 13600 and it
    // follows. Being near is not enough when the escorter stands in another sector.
    if (q <= kfEscortNearSquared && mpSprite->mpSector == mpEscorter->GetSprite()->mpSector)
        return;
    if (q >= kfEscortFarSquared || mpSequenceManager == nullptr)
        return;
    auto* pMove = new RZSequenceElementMovement(1, kulSeek, this, kulSeekAnimation, mpEscorter, kfEscortDistance,
                                                kulEscortMoveFlags);
    // After the seek comes an idle wait, the command the first test of this method requires, so
    // following can start again.
    pMove->mpPostSeekSequence = new RZSequence;
    (new RZSequenceElementGeneric(1, kulIdleWait, this))->AppendToSequence(pMove->mpPostSeekSequence);
    mpSequenceManager->LaunchSequenceElement(__FILE__, __LINE__, pMove);
}

void RZElementActorCivilian::PhotographerFlashlight()
{
    const KWGeoVector3D& p = mpSprite->GetPosition3D();
    const uint32_t ulFacing = mpSprite->mulHeading & 15;
    for (int32_t sl = 0; sl < RZLevelEngine::Get().GetActors().Size(); ++sl)
    {
        auto* pActor = dynamic_cast<RZElementActor*>(RZLevelEngine::Get().GetActors().Get(sl));
        if (pActor == nullptr || pActor == this)
            continue;
        const KWGeoVector3D& at = pActor->GetSprite()->GetPosition3D();
        const float dx = at.x - p.x, dy = at.y - p.y, dz = at.z - p.z;
        // The test per axis discards distant actors before the squared distance narrows the box to
        // a sphere.
        if (std::max({std::fabs(dx), std::fabs(dy), std::fabs(dz)}) >= kfFlashReach ||
            dx * dx + dy * dy + dz * dz >= kfFlashReach * kfFlashReach)
            continue;
        const uint32_t ulSector = KWGeoVector2D(dx, dy).GetSector0to15(kfGroundRatio);
        // The mask wraps the difference around the sixteen sectors: facing 1 and sector 15 give 2,
        // which is in front.
        const uint32_t ulDifference = (ulFacing - ulSector) & 15;
        // Accepts the facing sector and four on either side, nine of sixteen. The ticks are set,
        // not added, so repeated flashes do not accumulate.
        if (ulDifference <= 4 || ulDifference >= 12)
            pActor->mulFullLightTicks = 3;
    }
}

// ---- Player interaction ---------------------------------------------------------------

bool RZElementActorCivilian::IsPixelHit(const KWGeoPoint2D& point) const
{
    return mpSprite->IsPixelOfSprite(point, maulSurfaces[0], false);
}

bool RZElementActorCivilian::IsFocusable(RZfocus focus, const KWGeoPoint2D& point, RZElementActorPC* pPC) const
{
    if (!IsAtLeastFadingDisplayed() || !mbActive)
        return false;
    if (focus != kulFocusAction || pPC == nullptr)
        return RZElementActorNPC::IsFocusable(focus, point, pPC);
    const RZElementObject* pHeld = pPC->mpHeldObject;
    if (pHeld == nullptr)
    {
        // With empty hands, one selected character holding a gun is enough to rule out the action
        // focus, even for escort and police.
        if (RZElementsEngine::Get().AreSelectedPCsHoldingGuns())
            return false;
        if (mbEscortMode && IsFine())
            return IsPixelHit(point);
        if (pPC->GetCamp() == 1 && IsFine() && mulPoliceContact != 0)
            return IsPixelHit(point);
        return RZElementActorNPC::IsFocusable(focus, point, pPC);
    }
    if (IsBribe(pHeld))
    {
        // A bribe needs a character of camp 0 and at least one crime in the civilian's list.
        if (pPC->GetCamp() != 0 || !IsFine() || mvecCrimes.empty())
            return false;
        return IsPixelHit(point);
    }
    return RZElementActorNPC::IsFocusable(focus, point, pPC);
}

void RZElementActorCivilian::MouseFocus(RZfocus focus, RZElementActorPC* pPC)
{
    if (focus != kulFocusAction || pPC == nullptr)
    {
        RZElementActorNPC::MouseFocus(focus, pPC);
        return;
    }
    RZElementObject* pHeld = pPC->mpHeldObject;
    if (IsBribe(pHeld))
    {
        int32_t slClass = 0;
        int32_t slKind = 0;
        const int32_t s = pPC->ComputeSkill(pHeld, slClass, slKind);
        // Skill lowers the price: 0 needs 6, 2 needs 4, 4 needs 2, and from 5 on a single unit is
        // enough. The guard also keeps the subtraction from wrapping below zero.
        const uint32_t ulNeeded = s < 5 ? static_cast<uint32_t>(6 - s) : 1u;
        if (!IsFine())
            SetCursor(kuwCursorNoBribe);
        else
            SetCursor(!mvecCrimes.empty() && pHeld->mulQuantity >= ulNeeded ? kuwCursorBribe : kuwCursorNoBribe);
        RZElementsEngine::Get().DisplaySkills(RZSkill::kCharisma);
        return;
    }
    if (pHeld != nullptr)
    {
        RZElementActorNPC::MouseFocus(focus, pPC);
        return;
    }
    if (mbEscortMode && IsFine())
    {
        SetCursor(mpEscorter != nullptr ? kuwCursorStopEscort : kuwCursorEscort);
        return;
    }
    if (pPC->GetCamp() == 1 && IsFine() && mulPoliceContact != 0)
    {
        SetCursor(kuwCursorPolice);
        return;
    }
    RZElementActorNPC::MouseFocus(focus, pPC);
}

void RZElementActorCivilian::LaunchApproach(RZElementActorPC* pPC, RZcommand command)
{
    if (pPC->mpSequenceManager == nullptr)
        return;
    // The character is the one that moves and this civilian is the target. The interaction is
    // placed in the post-seek sequence so that it follows the approach.
    auto* pMove = new RZSequenceElementMovement(1, kulSeek, pPC, kulSeekAnimation, this, kfApproachDistance, 0);
    pMove->mpPostSeekSequence = new RZSequence;
    (new RZSequenceElementInteraction(1, command, pPC, this))->AppendToSequence(pMove->mpPostSeekSequence);
    pPC->mpSequenceManager->LaunchSequenceElement(__FILE__, __LINE__, pMove);
}

bool RZElementActorCivilian::MouseClicked(RZfocus focus, const KWGeoPoint2D& point, uint16_t uwClick,
                                          RZElementActorPC* pPC)
{
    // A double click outside slow motion only makes the character run: the NPC's answer.
    if (pPC == nullptr || ((uwClick & 8) != 0 && !RZSpriteEngine::SlowMotion()) || focus != kulFocusAction)
    {
        return RZElementActorNPC::MouseClicked(focus, point, uwClick, pPC);
    }
    RZElementObject* pHeld = pPC->mpHeldObject;
    if (pHeld == nullptr && mbEscortMode && IsFine())
    {
        const KWGeoVector3D& at = mpSprite->GetPosition3D();
        // With several characters selected, only the nearest one takes the escort click; for the
        // others it returns false.
        if (RZElementsEngine::Get().FindNearestSelectedPC(KWGeoPoint3D(at.x, at.y, at.z), false) != pPC)
            return false;
        // A click by the current escorter ends the escort; a click by another character makes that
        // one the escorter.
        SetEscorter(mpEscorter == pPC ? nullptr : pPC, true);
        Wait(600);
        return true;
    }
    if (pHeld == nullptr && pPC->GetCamp() == 1 && IsFine() && mulPoliceContact != 0)
    {
        LaunchApproach(pPC, 66);
        // The click still goes on to the NPC after the approach is launched, and the NPC's answer
        // is returned.
        return RZElementActorNPC::MouseClicked(focus, point, uwClick, pPC);
    }
    if (IsBribe(pHeld))
    {
        // The quantity is weighed only by the cursor: the approach starts with any.
        if (pPC->GetCamp() == 0 && IsFine() && !mvecCrimes.empty())
            LaunchApproach(pPC, 65);
        // Returns true even when no approach was started, so a click with a bribe in hand never
        // reaches the NPC's handling.
        return true;
    }
    return RZElementActorNPC::MouseClicked(focus, point, uwClick, pPC);
}

void RZElementActorCivilian::DetermineStatusIcons(bool& bNothing)
{
    if (mbEscortMode && !IsUnconscious() && !IsDead())
    {
        if (mpEscorter != nullptr)
        {
            const KWGeoPoint2D from = mpSprite->GetPositionMap();
            const KWGeoPoint2D to = mpEscorter->GetSprite()->GetPositionMap();
            // The line needs both on the same layer and two different map points, since equal
            // points give it no length.
            if (mpEscorter->GetSprite()->GetLayer() == mpSprite->GetLayer() && (from.x != to.x || from.y != to.y))
            {
                if (RZDrawManager::mpDrawManager != nullptr)
                    RZDrawManager::mpDrawManager->DrawDotOnLine(from, to, mfEscortLinePhase, 2.0f,
                                                                kuwEscortLineColour);
                // Advances on each call that meets the line's conditions, which moves the dots
                // along it. The phase is saved with the civilian.
                mfEscortLinePhase += 10.0f;
            }
        }
        else
        {
            // An escortable civilian without an escorter shows icon 313 instead of a line. Only
            // this case clears bNothing; the line leaves it alone.
            maStatusIcons[5][0] = 1;
            maStatusIcons[5][1] = 313;
            maStatusIcons[5][2] = 0;
            bNothing = false;
        }
    }
    RZElementActorNPC::DetermineStatusIcons(bNothing);
}
