// The player character's commands: its priorities and transition flags, its
// validity checks, the repeated attack while idle, the world's weapon and
// turning commands, the three quick-action slots and the inventory hooks
// that keep the portrait in step.
#include <cstdlib>

#include "KWError.h"
#include "KWGeoVector2D.h"
#include "KWThreadedInput.h"
#include "RZElementActorPC.h"
#include "RZElementFX.h"
#include "RZElementMobile.h"
#include "RZElementObject.h"
#include "RZElementsGame.h"
#include "RZElementsLocalizedResources.h"
#include "RZElementsWidgetPortrait.h"
#include "RZGlobalOptions.h"
#include "RZMessenger.h"
#include "RZSector.h"
#include "RZSectorMotion.h"
#include "RZSequence.h"
#include "RZSequenceElementGeneric.h"
#include "RZSequenceElementMovement.h"
#include "RZSequenceManager.h"
#include "RZStateHuman.h"

namespace
{
constexpr float kfViewRatio = 0.81915206f;
// Marks a quick-action slot that holds no parameter. SetQuickActionSequence(kind, ...) and
// AbortQuickAction pass it when they empty a slot, and DoTetris writes it into the slot that
// becomes free.
constexpr uint32_t kulNone = 0xFFFFFFFFu;
constexpr uint32_t kulUsedUpText = 416;
constexpr uint16_t kuwPCCursor = 17;

// Builds the message as a temporary and hands it to the messenger at once. pPC may be null:
// MouseClicked sends kStopRecording without a character.
void ForwardPC(uint32_t ulSubtype, RZElementActorPC* pPC, uint32_t ulParameter = 0)
{
    RZMessenger::GetInstance()->ForwardMessage(RZMessagePC(ulSubtype, pPC, ulParameter));
}

// Left squared to spare the root, so limits compared with it must be squares too: 3600 stands for
// a distance of 60, 1600 for 40 and 2025 for 45. Both elements must exist, since their sprites are
// read unchecked.
float SquaredDistance(const RZElement* pA, const RZElement* pB)
{
    const KWGeoPoint2D& a = pA->GetSprite()->GetPositionMap();
    const KWGeoPoint2D& b = pB->GetSprite()->GetPositionMap();
    const float fX = a.x - b.x;
    const float fY = a.y - b.y;
    return fX * fX + fY * fY;
}

// The element's partner for the validity checks: the second element of an
// interaction, else the generic's property 0.
RZElement* TargetOf(RZSequenceElement* pElement)
{
    if (auto* pInteraction = dynamic_cast<RZSequenceElementInteraction*>(pElement))
        return pInteraction->mpSecondElement;
    if (auto* pGeneric = dynamic_cast<RZSequenceElementGeneric*>(pElement))
        return pGeneric->GetPropertyAsPointerToElement(0);
    // Any other kind of element has no partner. Callers must expect null here, as they must from
    // an interaction or a generic whose partner is not set.
    return nullptr;
}

// The vector runs from the first point to the second, so swapping the arguments turns the result
// round. Both points must be in the same coordinates, either both map points or both ground
// positions.
uint8_t SectorTowards(const KWGeoPoint2D& from, const KWGeoPoint2D& to)
{
    return KWGeoVector2D(to.x - from.x, to.y - from.y).GetSector0to15(kfViewRatio);
}

// The skill an upgrade object raises, or none.
RZtypeSkillHuman UpgradeSkill(uint32_t ulID)
{
    if (ulID == RZPackID("UPFA"))
        return RZSkill::kMedicine;
    if (ulID == RZPackID("UPCC"))
        return RZSkill::kCloseCombat;
    if (ulID == RZPackID("UPCH"))
        return RZSkill::kCharisma;
    if (ulID == RZPackID("UPSH"))
        return RZSkill::kShooting;
    if (ulID == RZPackID("UPTH"))
        return RZSkill::kThrowing;
    // CanTakeObject relies on kNone to tell an ordinary object, which the inventory widget judges,
    // from an upgrade, which the skill level alone decides.
    return RZSkill::kNone;
}

// CommandOrientate refuses to turn the character while one of these runs. The first eight are 87
// and 91 repeated at steps of 60: 87, 147, 207, 267 and 91, 151, 211, 271. The last three follow
// no such step, so the list has to be spelled out.
bool IsShootingOrThrowing(RZanimation animation)
{
    switch (animation)
    {
    case 87:
    case 91:
    case 147:
    case 151:
    case 207:
    case 211:
    case 267:
    case 271:
    case 363:
    case 407:
    case 409:
        return true;
    default:
        return false;
    }
}
}  // namespace

// ---- Arbitration --------------------------------------------------------------------------

bool RZElementActorPC::Instruct(RZSequenceElement* pElement)
{
    // Execute returns 2 for as long as this flag is set, so it has to be cleared before a new
    // element is taken on or the orders of that element would never be reached.
    mbFrozen = false;
    switch (pElement->mulCommand)
    {
    case 98:
        // Command 98 is finished on the spot: the element is marked done, the remark is started
        // and the human's Instruct is not called for it.
        pElement->SetState(RZSequenceState::kDone, 0);
        HeroSpeaking(3, 0, -1);
        return true;
    case 46:
    case 48:
        // The running element is stopped first, with the same 7 that DeterminePriority gives to
        // commands 46 and 48. An element that is part of a movement is left alone, so these two
        // commands do not break off a walk.
        if (mpCurrentElement != nullptr && !mpCurrentElement->IsPartOfMovement())
            Stop(7);
        break;
    default:
        break;
    }
    return RZElementActorHuman::Instruct(pElement);
}

RZpriority RZElementActorPC::DeterminePriority(RZSequenceElement* pElement)
{
    // A priority already set on the element wins. The table below is used only while it is
    // undetermined, and commands it does not name are left to the human.
    if (pElement->mulPriority != kulPriorityUndetermined)
        return pElement->mulPriority;
    switch (pElement->mulCommand)
    {
    case 37:
    case 98:
    case 99:
        return 10;
    case 46:
    case 48:
        return 7;
    case 91:
    case 100:
        return 0;
    case 105:
    case 106:
    case 110:
    case 111:
    case 112:
    case 113:
    case 114:
    case 115:
    case 116:
        return 8;
    default:
        return RZElementActorHuman::DeterminePriority(pElement);
    }
}

// For the character's own commands the flags are bit masks: 17 is 16 + 1 and 65 is 64 + 1.
// ulFinalFlags is written in none of these cases, so the caller must have given it a value
// beforehand; only the human's version may change it.
void RZElementActorPC::GetTransitionFlags(RZSequenceElement* pElement, uint32_t& ulActionFlags,
                                          uint32_t& ulPostureFlags, uint32_t& ulFinalFlags)
{
    const RZcommand command = pElement->mulCommand;
    if (command == 110 || command == 105 || command == 106)
    {
        ulActionFlags = 1;
        ulPostureFlags = 17;
    }
    else if ((command >= 111 && command <= 116) || command == 9)
    {
        ulActionFlags = 1;
        ulPostureFlags = 1;
    }
    else if (command == 100)
    {
        ulActionFlags = 65;
        ulPostureFlags = 17;
    }
    else
        RZElementActorHuman::GetTransitionFlags(pElement, ulActionFlags, ulPostureFlags, ulFinalFlags);
}

bool RZElementActorPC::MakeActionTransition(uint32_t ulFlags, RZSequenceElement* pElement)
{
    return RZElementActorHuman::MakeActionTransition(ulFlags, pElement);
}

bool RZElementActorPC::MakePostureTransition(uint32_t ulFlags, RZSequenceElement* pElement)
{
    return RZElementActorHuman::MakePostureTransition(ulFlags, pElement);
}

uint32_t RZElementActorPC::Execute(RZOrder* pOrder)
{
    // A frozen character answers 2 whatever the order is, even for a null one. Instruct lifts the
    // freeze.
    if (mbFrozen)
        return 2;
    // No order and an order with animation 604 are answered alike with 3, without reaching the
    // human's Execute. The null test has to stay first, because the animation is read from the
    // order.
    if (pOrder == nullptr || pOrder->mulAnimation == 604)
        return 3;
    return RZElementActorHuman::Execute(pOrder);
}

RZanimation RZElementActorPC::DetermineMovementAnimation(RZSequenceElementMovement* pElement)
{
    return RZElementActorHuman::DetermineMovementAnimation(pElement);
}

RZanimation RZElementActorPC::DetermineStartMovementAnimation(RZSequenceElementMovement* pElement)
{
    return RZElementActorHuman::DetermineStartMovementAnimation(pElement);
}

RZanimation RZElementActorPC::DetermineStopMovementAnimation(RZSequenceElementMovement* pElement)
{
    return RZElementActorHuman::DetermineStopMovementAnimation(pElement);
}

// ---- Translation ---------------------------------------------------------------------------

void RZElementActorPC::ClearAttack()
{
    // Target and weapon are dropped together, as the repeated attack in Translate needs both.
    // Neither object is deleted; these are only references to them.
    mpAttackTarget = nullptr;
    mpAttackWeapon = nullptr;
}

void RZElementActorPC::Translate(RZSequenceElement* pElement, RZcommand command)
{
    // A command passed in overrides the one stored in the element; 0 means that the element's own
    // command counts.
    const RZcommand own = command != 0 ? command : pElement->mulCommand;
    auto* pGeneric = dynamic_cast<RZSequenceElementGeneric*>(pElement);
    switch (own)
    {
    case 25:
    {
        RZElementActorHuman* pTarget = mpAttackTarget;
        // The attack is repeated only while the target lives, its unconsciousness is below 40 (39
        // still counts, 40 does not) and the remembered weapon is the one in hand. If one
        // condition fails the attack is forgotten, so putting the weapon away or changing it ends
        // the repetition.
        if (pTarget != nullptr && !pTarget->IsDead() && pTarget->mpStateHuman != nullptr &&
            pTarget->mpStateHuman->mulUnconsciousness < 40 && mpAttackWeapon != nullptr &&
            mpAttackWeapon == mpHeldObject && mpAttackWeapon->mpProfile != nullptr)
        {
            const RZtypeObject type = mpAttackWeapon->mpProfile->meType;
            if (type == RZObjectType::kGun)
            {
                KWGeoPoint3D belt;
                pTarget->ComputeBeltPoint(belt);
                // The line of fire is tested here because CommandUseWeapon also returns true when
                // the shot is impossible. Its result could not tell whether the attack should be
                // given up.
                if (CanShoot(belt))
                    CommandUseWeapon(belt, pTarget);
                else
                    ClearAttack();
            }
            else if (type == RZObjectType::kClub && mpSequenceManager != nullptr)
            {
                // With a club the character first has to reach the target. The seek gets 0.8 of
                // the action distance of animation 313, so a distance of 50 would give 40, and the
                // blow itself, interaction 59, waits in the seek's post-seek sequence.
                auto* pSeek = new RZSequenceElementMovement(1, 33, this, 23, pTarget,
                                                            0.8f * mpSprite->GetActionDistance(313), 0);
                pSeek->mpPostSeekSequence = new RZSequence;
                (new RZSequenceElementInteraction(1, 59, this, pTarget))->AppendToSequence(pSeek->mpPostSeekSequence);
                mpSequenceManager->LaunchSequenceElement(nullptr, 0, pSeek);
            }
        }
        else
            ClearAttack();
        break;
    }
    case 26:
    case 27:
        // Property 9 holds the length of the wait; SendBeforeDoorToFight fills it for command 26.
        // If the element is not a generic, mulWaitTicks keeps its former value.
        if (pGeneric != nullptr)
            mulWaitTicks = pGeneric->GetPropertyAsInteger(9);
        break;
    case 50:
        // CommandDrawGun launches command 50 when the character owns no gun. Whoever launches it,
        // it also ends the repeated attack.
        ClearAttack();
        break;
    case 77:
        // Speaking is handled completely in TranslateSpeak, which itself decides whether the
        // human's Translate is needed. Falling through to the call below would translate the
        // element a second time.
        TranslateSpeak(pElement);
        return;
    default:
        break;
    }
    // Reached by every command except 77, also after a repeated attack has been launched for
    // command 25. The command is passed on as received, so a 0 stays a 0.
    RZElementActorHuman::Translate(pElement, command);
}

void RZElementActorPC::TranslateSpeak(RZSequenceElement* pElement)
{
    auto* pGeneric = dynamic_cast<RZSequenceElementGeneric*>(pElement);
    // Property 19 is the remark, 20 the flags and 21 the variant. An element that is not a generic
    // counts as remark 0 with no flags and a variant still to be drawn.
    const uint32_t ulFlags = pGeneric != nullptr ? pGeneric->GetPropertyAsInteger(20) : 0;
    const uint16_t uwRemark = pGeneric != nullptr ? static_cast<uint16_t>(pGeneric->GetPropertyAsInteger(19)) : 0;
    int32_t slVariant = pGeneric != nullptr ? static_cast<int32_t>(pGeneric->GetPropertyAsInteger(21)) : -1;
    const RZProfileHuman* pProfile = GetProfile();
    const uint32_t ulSpeaker = pProfile != nullptr ? pProfile->mulSpeechID : 0;
    const RZElementsLocalizedResources& resources = RZElementsLocalizedResources::Get();
    // A variant of -1 asks for a random one. With 5 variants a random number of 17 gives 17 % 5 =
    // 2. With no variants it stays at -1, which also avoids a division by zero.
    if (slVariant == -1)
    {
        const uint32_t ulCount = resources.GetNumberOfVariants(ulSpeaker, uwRemark);
        slVariant = ulCount == 0 ? -1 : static_cast<int32_t>(static_cast<uint32_t>(std::rand()) % ulCount);
    }
    // The remark may end at once (skipped, or no sound engine); the element
    // is then finished and nothing more is done with it.
    HeroSpeaking(uwRemark, 4, slVariant);
    // Flag 32 shows the remark as text. It uses the variant settled above, so text and voice
    // match, and it comes before the check for the end, so the text appears even if the remark was
    // over at once.
    if (ulFlags & 32)
    {
        std::wstring text;
        resources.GetExpression(ulSpeaker, uwRemark, slVariant, text);
        RZElementsGame::Get().DisplayInfoText(text, 100);
    }
    const bool bFinished = pElement->mulState == RZSequenceState::kDone || mpCurrentElement != pElement;
    if (bFinished)
        return;
    // With flag 16 and the sound on, the element stays open and is translated as command 25 while
    // the remark plays. This calls the human's version directly, so the repeated attack in this
    // class's own case 25 is not started. Without the flag or without sound the element is done
    // now.
    if ((ulFlags & 16) && gGlobalOptions.mbSound)
        RZElementActorHuman::Translate(pElement, 25);
    else
        pElement->SetState(RZSequenceState::kDone, 0);
}

bool RZElementActorPC::Wait(RZanimation animation)
{
    // In a cover sector the near cover line is asked for, and there is none:
    // every case ends in the actor's idle element.
    return RZElementActorHuman::Wait(animation);
}

void RZElementActorPC::LaunchIdle(RZSequenceElement*) {}

void RZElementActorPC::TranslateDamage(RZSequenceElementDamage* pElement)
{
    // The carried burden is dropped before the human translates the damage, so that the damage is
    // worked out for a character who has already let go.
    if (GetPosture() == RZPosture::kCarrying)
        DropCarried(12, true);
    RZElementActorHuman::TranslateDamage(pElement);
}

// ---- Validity -----------------------------------------------------------------------------------

bool RZElementActorPC::CanExecuteCommands(bool bInBuilding, bool) const
{
    // A character who is dead, unconscious or tied up can do nothing. bInBuilding set to true
    // means that a building does not matter; set to false, a character in a building sector is
    // refused, while one without a sector is accepted. The second flag has no effect.
    if (IsDead() || IsUnconscious() || GetPosture() == RZPosture::kTiedUp)
        return false;
    if (bInBuilding)
        return true;
    const RZSector* pSector = mpSprite->GetSector();
    return pSector == nullptr || (pSector->mType & RZSectorType::kBuilding) == 0;
}

// bNow separates carrying out from planning. With false, as StartQuickAction passes it, the
// distance limits are skipped because the character may still have to walk there; with true they
// apply.
bool RZElementActorPC::CheckSequenceElementValidity(RZSequenceElement* pElement, bool bNow)
{
    switch (pElement->mulCommand)
    {
    case 2:
    case 25:
    case 26:
    case 27:
    case 28:
    case 39:
    case 40:
    case 41:
    case 42:
    case 98:
    case 99:
        // These commands are valid in any state, even for a dead or unconscious character, because
        // CanExecuteCommands is not asked.
        return true;
    case 32:
    case 35:
    case 36:
    case 46:
    case 48:
        return CanExecuteCommands(true, false);
    case 33:
    {
        if (!CanExecuteCommands(true, false))
            return false;
        auto* pSeek = dynamic_cast<RZSequenceElementMovement*>(pElement);
        // A seek without a target element is accepted. One that has a target needs it to be
        // active, so a seek for an object that has meanwhile been deactivated fails.
        return pSeek == nullptr || pSeek->mpTargetElement == nullptr || pSeek->mpTargetElement->mbActive;
    }
    case 101:
    {
        if (!CanExecuteCommands(true, false))
            return false;
        // Only an active human who is lying, tied up or dead qualifies, and he must also be
        // unconscious or dead: a prisoner who is tied up but awake is refused. When carried out,
        // he must be within 60 units (3600 is 60 squared).
        auto* pHuman = dynamic_cast<RZElementActorHuman*>(TargetOf(pElement));
        if (pHuman == nullptr || !pHuman->mbActive)
            return false;
        const RZposture posture = pHuman->GetPosture();
        if (posture != RZPosture::kLying && posture != RZPosture::kTiedUp && posture != RZPosture::kDead)
            return false;
        if (!pHuman->IsUnconscious() && !pHuman->IsDead())
            return false;
        return !bNow || SquaredDistance(this, pHuman) <= 3600.0f;
    }
    case 105:
        return CanExecuteCommands(false, false);
    case 111:
    {
        // Passing !bNow makes the building count only at the moment of execution. From inside a
        // building the command may be planned, but not carried out.
        if (!CanExecuteCommands(!bNow, false))
            return false;
        auto* pMobile = dynamic_cast<RZElementMobile*>(TargetOf(pElement));
        // A target that is no mobile, or one that has not halted, makes the command invalid even
        // in planning. Within 40 units is required only when it is carried out.
        if (pMobile == nullptr || !pMobile->mbHalted)
            return false;
        return !bNow || SquaredDistance(this, pMobile) <= 1600.0f;
    }
    case 112:
    case 113:
    {
        if (!CanExecuteCommands(!bNow, false))
            return false;
        RZElement* pTarget = TargetOf(pElement);
        if (pTarget == nullptr || !pTarget->mbActive)
            return false;
        return !bNow || SquaredDistance(this, pTarget) <= 1600.0f;
    }
    case 114:
    {
        RZElement* pTarget = TargetOf(pElement);
        // Here neither the state of the character nor that of the target is examined. Only a known
        // target more than 45 units away makes it invalid, and only at execution.
        return !bNow || pTarget == nullptr || SquaredDistance(this, pTarget) <= 2025.0f;
    }
    default:
        return RZElementActorHuman::CheckSequenceElementValidity(pElement, bNow);
    }
}

bool RZElementActorPC::CheckSequenceValidity(RZSequence* pSequence, bool bNow)
{
    // A missing sequence counts as valid. StartQuickAction passes a seek's post-seek sequence here
    // without checking whether the seek has one.
    if (pSequence == nullptr)
        return true;
    for (int32_t sl = 0; sl < pSequence->mlistElements.Size(); ++sl)
    {
        RZSequenceElement* pElement = pSequence->mlistElements.Get(sl);
        // Each element is judged by its own owner, not by this character, as a sequence may hold
        // elements for several actors. Elements whose owner is not a human are passed over, and
        // the first invalid one ends the check.
        auto* pHuman = dynamic_cast<RZElementActorHuman*>(pElement->mpOwner);
        if (pHuman != nullptr && !pHuman->CheckSequenceElementValidity(pElement, bNow))
            return false;
    }
    return true;
}

bool RZElementActorPC::DisableActionsIfIsClimbingOrInBuilding()
{
    // Only the building is tested. Inside one, message 33 is sent and true returned; anywhere else
    // nothing is sent.
    if (!IsInsideBuilding())
        return false;
    ForwardPC(33, this);
    return true;
}

// ---- The world's commands ------------------------------------------------------------------

bool RZElementActorPC::CommandDrawGun(bool bDraw)
{
    // A gun in the hand is tried first, then the first gun in the inventory, and last comes the
    // case of no gun at all. The result tells whether a gun command is running or has been
    // launched.
    if (mpSequenceManager == nullptr)
        return false;
    // True if the element being carried out already is this command for this gun. It keeps
    // repeated calls from launching the same command again and again. Property 2 is the gun,
    // matching what launch stores.
    auto current = [this](RZcommand command, RZElementObject* pGun) {
        auto* pGeneric = dynamic_cast<RZSequenceElementGeneric*>(mpCurrentElement);
        return pGeneric != nullptr && pGeneric->mulCommand == command &&
               pGeneric->GetPropertyAsPointerToElement(2) == pGun;
    };
    auto launch = [this](RZcommand command, RZElementObject* pGun) {
        auto* pGeneric = new RZSequenceElementGeneric(1, command, this);
        pGeneric->SetProperty(2, static_cast<RZElement*>(pGun));
        mpSequenceManager->LaunchSequenceElement(nullptr, 0, pGeneric);
    };
    if (mpHeldObject != nullptr && mpHeldObject->mpProfile != nullptr &&
        mpHeldObject->mpProfile->meType == RZObjectType::kGun)
    {
        // The gun is already in the hand, so a call that does not ask to draw launches nothing and
        // reports false.
        if (!bDraw)
            return false;
        if (!current(51, mpHeldObject))
            launch(51, mpHeldObject);
        return true;
    }
    for (uint32_t ul = 0; ul < GetNumberOfInventoryObjects(); ++ul)
    {
        RZElementObject* pObject = GetInventoryObject(ul);
        if (pObject == nullptr || pObject->mpProfile == nullptr || pObject->mpProfile->meType != RZObjectType::kGun)
            continue;
        // The first gun in inventory order is taken, with command 51 to draw it and 49 otherwise.
        // Later guns are not considered.
        const RZcommand command = bDraw ? 51 : 49;
        if (!current(command, pObject))
            launch(command, pObject);
        return true;
    }
    // Without any gun, command 50 is launched instead, which also clears the repeated attack in
    // Translate. The caller still gets false.
    mpSequenceManager->LaunchSequenceElement(nullptr, 0, new RZSequenceElement(1, 50, this));
    return false;
}

// Handles guns and throwables; any other held object, a club for instance, gives false and
// launches nothing. The target may be null for a gun, but a throwing knife needs one.
bool RZElementActorPC::CommandUseWeapon(const KWGeoPoint3D& point, RZElement* pTarget)
{
    RZElementObject* pWeapon = mpHeldObject;
    if (pWeapon == nullptr || pWeapon->mpProfile == nullptr || mpSequenceManager == nullptr)
        return false;
    const RZProfileObject& profile = *pWeapon->mpProfile;
    if (profile.meType == RZObjectType::kGun)
    {
        // An impossible shot still counts as handled: true is returned though nothing is launched.
        // Callers who need to know whether a shot follows must ask CanShoot themselves, as
        // Translate does.
        if (!CanShoot(point))
            return true;
        KWGeoPoint3D aim = point;
        // Raising y and z by the same 25 leaves the map point y - z where it was: y 100 and z 10
        // give 90, and so do 125 and 35.
        if (profile.mbFlag11)
        {
            aim.y += 25.0f;
            aim.z += 25.0f;
        }
        auto* pShoot = new RZSequenceElementGeneric(1, 53, this);
        pShoot->SetProperty(5, aim);
        pShoot->SetProperty(4, pTarget);
        mpSequenceManager->LaunchSequenceElement(nullptr, 0, pShoot);
        return true;
    }
    // A throwable can be used only in action state 4. In any other state the call fails before an
    // element is created.
    if (profile.meType != RZObjectType::kThrowable || mulActionState != 4)
        return false;
    KWGeoPoint3D throwPoint = point;
    if (profile.meSubtype == RZObjectSubtype::kGrenade)
    {
        const KWGeoPoint2D& from = mpSprite->GetPositionMap();
        // Height is taken off y to turn the point into map coordinates, which is what
        // GetPositionMap gives for the character; y 300 at height 40 becomes 260.
        const KWGeoPoint2D to(point.x, point.y - point.z);
        const int32_t slDirection = SectorTowards(from, to);
        KWGeoPoint3D hand;
        ComputeHandPoint(hand, slDirection, 448, GetPosture());
        CanThrowGrenade(throwPoint, pWeapon, point);
    }
    else if (profile.meSubtype == RZObjectSubtype::kThrowKnife && pTarget == nullptr)
        return false;
    // Property 5 is the point, 0 the target and 1 the weapon. SendCondolationCard reads property 1
    // of command 55 to give the weapon back, so the numbers in both places must agree.
    auto* pThrow = new RZSequenceElementGeneric(1, 55, this);
    pThrow->SetProperty(5, throwPoint);
    pThrow->SetProperty(0, pTarget);
    pThrow->SetProperty(1, static_cast<RZElement*>(pWeapon));
    mpSequenceManager->LaunchSequenceElement(nullptr, 0, pThrow);
    return true;
}

bool RZElementActorPC::CommandReloadWeapon(RZElementObject* pWeapon, RZElementObject* pAmmunition)
{
    if (mpSequenceManager == nullptr)
        return false;
    // Property 2 is the weapon and 3 the ammunition. SendCondolationCard returns property 3 to the
    // inventory display for command 54, so changing the numbers here means changing them there.
    // Neither object is checked for null in this method.
    auto* pReload = new RZSequenceElementGeneric(1, 54, this);
    pReload->SetProperty(2, static_cast<RZElement*>(pWeapon));
    pReload->SetProperty(3, static_cast<RZElement*>(pAmmunition));
    mpSequenceManager->LaunchSequenceElement(nullptr, 0, pReload);
    return true;
}

bool RZElementActorPC::CommandOrientate(const KWGeoPoint3D& point)
{
    // On a cornice the character may not turn at all. This and the animation check come before the
    // heading is touched, so a refusal leaves the old goal in place.
    if (auto* pArea = dynamic_cast<RZSectorMotionArea*>(mpSprite->GetSector()); pArea != nullptr && pArea->mbCornice)
        return false;
    if (IsShootingOrThrowing(mpSprite->mulCurrentAnimation))
        return false;
    KWGeoPoint3D target = point;
    // The same shift of 25 that CommandUseWeapon applies for mbFlag11, so that the character turns
    // towards the point the weapon is aimed at. Only y is shifted, because height plays no part in
    // the heading.
    if (mulActionState == 4 && mpHeldObject != nullptr && mpHeldObject->mpProfile != nullptr &&
        mpHeldObject->mpProfile->mbFlag11)
        target.y += 25.0f;
    const KWGeoVector3D& position = mpSprite->GetPosition3D();
    // Only the goal heading is set and no sequence is launched, so whatever the character is doing
    // goes on. Both points are ground positions, without the height correction used for map
    // points.
    mpSprite->mulGoalHeading =
        SectorTowards(KWGeoPoint2D(position.x, position.y), KWGeoPoint2D(target.x, target.y));
    return true;
}

void RZElementActorPC::SendBeforeDoorToFight(RZLocation location, int32_t slDirection, uint32_t ulWaitTicks,
                                             RZElementActorHuman*)
{
    // Builds one sequence of three parts: wait for ulWaitTicks, go to the location, then turn to
    // slDirection. Without a sequence manager nothing is built, so nothing has to be freed.
    if (mpSequenceManager == nullptr)
        return;
    auto* pSequence = new RZSequence;
    auto* pWait = new RZSequenceElementGeneric(1, 26, this);
    pWait->SetProperty(9, ulWaitTicks);
    pWait->AppendToSequence(pSequence);
    // The wait occupies step 1, so the move begins at step 2.
    uint32_t ulStep = 2;
    RZLocation start;
    // The start is the position at the time of this call, taken before the wait begins.
    mpSprite->GetLocation(start);
    pSequence->AppendMove(ulStep, this, 23, start, location, nullptr, 0.0f, 0, 1.0f);
    auto* pTurn = new RZSequenceElementGeneric(ulStep, 39, this);
    pTurn->SetProperty(7, slDirection);
    pTurn->AppendToSequence(pSequence);
    mpSequenceManager->LaunchSequence(nullptr, 0, pSequence);
}

void RZElementActorPC::SendCondolationCard(RZSequenceElement* pElement)
{
    // Elements that would have used up an object give it back to the inventory widget here, each
    // command keeping its object in a different place. Whatever the command, the human's version
    // is called at the end.
    RZElementsWidgetInventory& inventory = GetPortrait().GetInventoryWidget();
    auto* pGeneric = dynamic_cast<RZSequenceElementGeneric*>(pElement);
    switch (pElement->mulCommand)
    {
    case 54:
        if (pGeneric != nullptr)
            inventory.RestituteObject(dynamic_cast<RZElementObject*>(pGeneric->GetPropertyAsPointerToElement(3)));
        break;
    case 55:
        if (pGeneric != nullptr)
            inventory.RestituteObject(dynamic_cast<RZElementObject*>(pGeneric->GetPropertyAsPointerToElement(1)));
        break;
    case 58:
        if (auto* pInteraction = dynamic_cast<RZSequenceElementInteraction*>(pElement))
            inventory.RestituteObject(dynamic_cast<RZElementObject*>(pInteraction->mpSecondElement));
        break;
    case 32:
    case 33:
    case 35:
        // These movements use nothing themselves; the object belongs to the actor's own post-seek
        // sequence, the one StartQuickAction installs. Only its first element is looked at.
        if (mpPostSeekSequence != nullptr && mpPostSeekSequence->mlistElements.GetSize() > 0)
        {
            // The object the follow-up would have used goes back to the display.
            RZSequenceElement* pFirst = mpPostSeekSequence->mlistElements.GetFirst();
            // Command 33 always gives the object back, while 32 and 35 do so only if bit 4 is set
            // in their movement flags.
            if (pElement->mulCommand == 33 || (pElement->GetMovementFlags() & 4) != 0)
                inventory.RestituteObject(dynamic_cast<RZElementObject*>(TargetOf(pFirst)));
        }
        break;
    default:
        break;
    }
    RZElementActorHuman::SendCondolationCard(pElement);
}

// ---- Quick actions -------------------------------------------------------------------------------

void RZElementActorPC::SetQuickActionSequence(RZSequence* pMain, RZSequence* pPostSeek, uint32_t ulSlot,
                                              uint32_t ulParameter)
{
    // The slot takes over both sequences and will delete them later. With a slot number out of
    // range nothing is taken over, and the sequences remain the caller's to free.
    if (ulSlot >= RZQuickAction::kSlots)
        return;
    mulQuickActionKind[ulSlot] = RZQuickAction::kSequences;
    // The old sequences are deleted before the new ones are stored. Comparing first allows the
    // same pointer to be set again without deleting what is about to be kept.
    if (mpQuickActionPostSeek[ulSlot] != pPostSeek)
        delete mpQuickActionPostSeek[ulSlot];
    if (mpQuickActionSequence[ulSlot] != pMain)
        delete mpQuickActionSequence[ulSlot];
    mpQuickActionSequence[ulSlot] = pMain;
    mpQuickActionPostSeek[ulSlot] = pPostSeek;
    muwQuickActionReserved[ulSlot] = 0;
    mulQuickActionParameter[ulSlot] = ulParameter;
}

void RZElementActorPC::SetQuickActionSequence(RZquickitos kind, uint32_t ulSlot, uint32_t ulParameter)
{
    if (ulSlot >= RZQuickAction::kSlots)
        return;
    // Empties the slot and frees its sequences. It has to come first, because it also sets the
    // kind back to kSequences and the parameter to kulNone, which would overwrite the two values
    // written below.
    SetQuickActionSequence(nullptr, nullptr, ulSlot, kulNone);
    mulQuickActionKind[ulSlot] = kind;
    mulQuickActionParameter[ulSlot] = ulParameter;
}

bool RZElementActorPC::HasQuickAction(uint32_t ulSlot) const
{
    // kSequences is also the kind of an empty slot, so such a slot counts only if it has a main
    // sequence; a post-seek sequence alone is not enough. Any other kind counts by itself.
    return ulSlot < RZQuickAction::kSlots &&
           (mpQuickActionSequence[ulSlot] != nullptr || mulQuickActionKind[ulSlot] != RZQuickAction::kSequences);
}

void RZElementActorPC::AppendPostureRecovery(RZSequence* pSequence)
{
    if (pSequence == nullptr)
        return;
    // The recovery has to come after everything else. If the sequence ends in a seek, command 33,
    // the last thing done is that seek's post-seek sequence, so it is added there, and one is
    // created if the seek has none.
    RZSequence* pTarget = pSequence;
    if (pSequence->mlistElements.GetSize() > 0 && pSequence->mlistElements.GetLast()->mulCommand == 33)
        if (auto* pSeek = dynamic_cast<RZSequenceElementMovement*>(pSequence->mlistElements.GetLast()))
        {
            if (pSeek->mpPostSeekSequence == nullptr)
                pSeek->mpPostSeekSequence = new RZSequence;
            pTarget = pSeek->mpPostSeekSequence;
        }
    const bool bEmpty = pTarget->mlistElements.GetSize() == 0;
    // The new element gets a step of its own after the last one: if that has step 4, this gets 5,
    // and in an empty sequence it gets 1.
    const uint32_t ulStep = bEmpty ? 1 : pTarget->mlistElements.GetLast()->mulStep + 1;
    // Command 46 is added only if the character is crouching now and the sequence does not already
    // end in command 48. The test for an empty list comes first, so GetLast is not asked of one.
    if (GetPosture() == RZPosture::kCrouching && (bEmpty || pTarget->mlistElements.GetLast()->mulCommand != 48))
        (new RZSequenceElement(ulStep, 46, this))->AppendToSequence(pTarget);
}

void RZElementActorPC::StartQuickAction(uint32_t ulSlot)
{
    if (ulSlot >= RZQuickAction::kSlots)
        return;
    const RZquickitos kind = mulQuickActionKind[ulSlot];
    // Resets what describes a click or a posture change. The slot's sequences and its parameter
    // are not touched.
    auto clearClick = [this, ulSlot]() {
        mulQuickActionKind[ulSlot] = RZQuickAction::kSequences;
        muwQuickActionCode[ulSlot] = 0;
        mpQuickActionElement[ulSlot] = nullptr;
    };
    if (kind == RZQuickAction::kStandUp || kind == RZQuickAction::kCrouch)
    {
        // The second argument is true for crouching and false for standing up. The change is made
        // directly, without a sequence, and the slot is then empty.
        ModifyMovement(false, kind == RZQuickAction::kCrouch);
        clearClick();
        return;
    }
    if (kind == RZQuickAction::kClick)
    {
        RZElement* pElement = mpQuickActionElement[ulSlot];
        const uint16_t uwCode = muwQuickActionCode[ulSlot];
        // The stored click is replayed; an element that no longer takes it fizzles.
        bool bUsed = pElement != nullptr;
        // Code 8 is preceded by a click with code 1 and a run of the sequence manager. Both clicks
        // have to be accepted; if the first is refused, the second is not sent.
        if (bUsed && uwCode == 8)
        {
            bUsed = pElement->MouseClicked(2, KWGeoPoint2D(0.0f, 0.0f), 1, this);
            if (mpSequenceManager != nullptr)
                mpSequenceManager->Hourglass();
        }
        if (bUsed)
            bUsed = pElement->MouseClicked(2, KWGeoPoint2D(0.0f, 0.0f), uwCode, this);
        // Only a click that was accepted empties the slot. Otherwise the slot keeps it for another
        // try, and message 2 names the slot that failed.
        if (bUsed)
            clearClick();
        else
            ForwardPC(2, this, ulSlot);
        return;
    }
    if (kind != RZQuickAction::kSequences)
    {
        clearClick();
        return;
    }

    // The sequences are copied, and the copies are launched only if every element passes. Until
    // then the slot's own sequences stay untouched, so a failed start leaves the quick action
    // ready for another attempt.
    bool bFailed = false;
    RZSequence* pPostCopy = nullptr;
    if (RZSequence* pPost = mpQuickActionPostSeek[ulSlot])
    {
        pPostCopy = new RZSequence;
        for (int32_t sl = 0; sl < pPost->mlistElements.Size() && !bFailed; ++sl)
        {
            RZSequenceElement* pElement = pPost->mlistElements.Get(sl);
            auto* pPC = dynamic_cast<RZElementActorPC*>(pElement->mpOwner);
            // A follow-up may hold only command 98; a single other command makes the whole quick
            // action fail. Validity is asked with bNow false, since the movement has not taken
            // place yet.
            if (pElement->mulCommand != 98 || (pPC != nullptr && !pPC->CheckSequenceElementValidity(pElement, false)))
            {
                bFailed = true;
                break;
            }
            RZSequenceElement* pCopy = pElement->CreateCopy();
            pCopy->mubQuickActionCopy = 1;
            pCopy->AppendToSequence(pPostCopy);
        }
    }
    auto* pMainCopy = new RZSequence;
    if (!bFailed)
        if (RZSequence* pMain = mpQuickActionSequence[ulSlot])
            for (int32_t sl = 0; sl < pMain->mlistElements.Size(); ++sl)
            {
                RZSequenceElement* pElement = pMain->mlistElements.Get(sl);
                auto* pPC = dynamic_cast<RZElementActorPC*>(pElement->mpOwner);
                // The main sequence may hold only commands 32 and 33. For a seek, the sequence it
                // carries is checked as well, so an action that could not follow stops the quick
                // action before the character sets out.
                bool bValid = pElement->mulCommand == 32 || pElement->mulCommand == 33;
                if (bValid && pPC != nullptr)
                {
                    bValid = pPC->CheckSequenceElementValidity(pElement, false);
                    if (bValid && pElement->mulCommand == 33)
                        if (auto* pSeek = dynamic_cast<RZSequenceElementMovement*>(pElement))
                            bValid = pPC->CheckSequenceValidity(pSeek->mpPostSeekSequence, false);
                }
                if (!bValid)
                {
                    bFailed = true;
                    break;
                }
                RZSequenceElement* pCopy = pElement->CreateCopy();
                pCopy->mubQuickActionCopy = 1;
                pCopy->mulStep = pElement->mulStep;
                pCopy->AppendToSequence(pMainCopy);
            }

    // A main copy without elements counts as a failure too. Starting an empty slot therefore ends
    // up below, with message 2.
    if (!bFailed && pMainCopy->mlistElements.GetSize() > 0 && mpSequenceManager != nullptr)
    {
        // The recovery goes into the follow-up if there is one, since that comes last, and
        // otherwise into the main copy. The follow-up is installed before the launch, so it is in
        // place when the movement starts.
        AppendPostureRecovery(pPostCopy != nullptr ? pPostCopy : pMainCopy);
        SetPostSeekSequence(pPostCopy);
        mpSequenceManager->LaunchSequence(nullptr, 0, pMainCopy);
        // The slot's own sequences are gone with their pointers, so that
        // nothing frees them twice.
        delete mpQuickActionSequence[ulSlot];
        delete mpQuickActionPostSeek[ulSlot];
        mpQuickActionSequence[ulSlot] = nullptr;
        mpQuickActionPostSeek[ulSlot] = nullptr;
        muwQuickActionReserved[ulSlot] = 0;
        return;
    }
    // The copies were never launched, so they are freed here. The slot keeps its originals, and
    // message 2 reports its number.
    delete pMainCopy;
    delete pPostCopy;
    ForwardPC(2, this, ulSlot);
}

void RZElementActorPC::AbortQuickAction(uint32_t ulSlot)
{
    if (ulSlot >= RZQuickAction::kSlots)
        return;
    // The click's code and element are cleared here because SetQuickActionSequence leaves them
    // alone; that call then frees the sequences and resets the parameter.
    mulQuickActionKind[ulSlot] = RZQuickAction::kSequences;
    muwQuickActionCode[ulSlot] = 0;
    mpQuickActionElement[ulSlot] = nullptr;
    SetQuickActionSequence(nullptr, nullptr, ulSlot, kulNone);
}

void RZElementActorPC::DoTetris(uint32_t ulSlot)
{
    if (ulSlot >= RZQuickAction::kSlots)
        return;
    // The slot given up goes with its sequences: nothing else holds them.
    delete mpQuickActionSequence[ulSlot];
    delete mpQuickActionPostSeek[ulSlot];
    // Each later slot moves down by one to close the gap. With three slots, giving up slot 0 puts
    // 1 into 0 and 2 into 1. Giving up the last slot moves nothing, and the condition on ul + 1
    // keeps the read inside the arrays.
    for (uint32_t ul = ulSlot; ul + 1 < RZQuickAction::kSlots; ++ul)
    {
        mpQuickActionSequence[ul] = mpQuickActionSequence[ul + 1];
        mpQuickActionPostSeek[ul] = mpQuickActionPostSeek[ul + 1];
        mulQuickActionKind[ul] = mulQuickActionKind[ul + 1];
        mulQuickActionParameter[ul] = mulQuickActionParameter[ul + 1];
        mpQuickActionElement[ul] = mpQuickActionElement[ul + 1];
        muwQuickActionCode[ul] = muwQuickActionCode[ul + 1];
    }
    const uint32_t ulLast = RZQuickAction::kSlots - 1;
    // After the move, the last slot and the one before it hold the same pointers. They are cleared
    // here without deleting, as the sequences now belong to the lower slot.
    mpQuickActionSequence[ulLast] = nullptr;
    mpQuickActionPostSeek[ulLast] = nullptr;
    mulQuickActionKind[ulLast] = RZQuickAction::kSequences;
    mulQuickActionParameter[ulLast] = kulNone;
    mpQuickActionElement[ulLast] = nullptr;
    muwQuickActionCode[ulLast] = 0;
}

void RZElementActorPC::TransferPostSeekSequence(RZElementActor* pActor)
{
    // Handing the sequence to oneself must stop here, or the pointer would be set and then
    // cleared, and the sequence lost.
    if (pActor == nullptr || pActor == this)
        return;
    pActor->SetPostSeekSequence(mpPostSeekSequence);
    // The receiver now holds the sequence, so this pointer is given up to leave it with a single
    // holder.
    mpPostSeekSequence = nullptr;
}

// ---- Inventory -----------------------------------------------------------------------------------

void RZElementActorPC::AddInventoryObject(RZElementObject* pObject, bool bAnnounce)
{
    // The human's version gets true whatever the caller asked for; bAnnounce decides only about
    // message 42. Its parameter is 0 for an object added and 1 for one removed.
    RZElementActorHuman::AddInventoryObject(pObject, true);
    if (bAnnounce)
        ForwardPC(42, this, 0);
}

void RZElementActorPC::RemoveInventoryObject(RZElementObject* pObject, bool bAnnounce)
{
    // A key or keycode that leaves with quantity 0 has been used up, and the diary says so. One
    // that is given away with some quantity left makes no entry. The quantity is read before the
    // human's removal gets hold of the object.
    if (pObject != nullptr && pObject->mpProfile != nullptr && pObject->mulQuantity == 0 &&
        (pObject->mpProfile->meType == RZObjectType::kKey || pObject->mpProfile->meType == RZObjectType::kKeycode))
        RZElementsGame::Get().AddTextToDiary(RZElementsLocalizedResources::Get().GetMenuText(kulUsedUpText));
    RZElementActorHuman::RemoveInventoryObject(pObject, true);
    if (bAnnounce)
        ForwardPC(42, this, 1);
}

void RZElementActorPC::RemoveInventoryObject(uint32_t ulIndex, bool bAnnounce)
{
    // The human's removal by index goes through the removal of the object,
    // which writes the diary and announces.
    if (RZElementObject* pObject = GetInventoryObject(ulIndex))
    {
        RemoveInventoryObject(pObject, bAnnounce);
        return;
    }
    // Reached only if there is no object at this index. The human's version still gets the call,
    // and the removal is announced all the same.
    RZElementActorHuman::RemoveInventoryObject(ulIndex, true);
    if (bAnnounce)
        ForwardPC(42, this, 1);
}

bool RZElementActorPC::CanTakeObject(RZElementObject* pObject)
{
    if (pObject == nullptr)
        return false;
    if (pObject->mpProfile != nullptr)
    {
        const RZtypeSkillHuman skill = UpgradeSkill(pObject->mpProfile->mulID);
        // An upgrade is judged by the skill alone and the inventory widget is not asked: a level
        // of 6 is accepted, 7 is refused. Without a human state it is refused.
        if (skill != RZSkill::kNone)
            return mpStateHuman != nullptr && mpStateHuman->maslSkills[skill] <= 6;
    }
    return GetPortrait().GetInventoryWidget().CanAccept(pObject);
}

void RZElementActorPC::GiveObject(RZElementObject* pObject, RZElementActorHuman* pReceiver)
{
    if (pObject == nullptr)
        return;
    // Has to be noted before the object is removed and let go, because the comparison with
    // mpHeldObject may no longer hold afterwards.
    const bool bInHand = pObject == mpHeldObject;
    RemoveInventoryObject(pObject, true);
    UnholdObject(pObject);
    // Animation 600 is requested only if the object really was in the hand; giving something from
    // the inventory does not disturb what the character is doing.
    if (bInHand)
        Wait(600);
    // The receiver gets the object only after the giver has parted with it, so it is not in both
    // inventories at once. Without a receiver it simply leaves this one.
    if (pReceiver != nullptr)
        pReceiver->AddInventoryObject(pObject, true);
}

// ---- Mouse ------------------------------------------------------------------------------------------

bool RZElementActorPC::IsFocusable(RZfocus focus, const KWGeoPoint2D& point, RZElementActorPC* pPC) const
{
    if (!mbActive || !mbDisplayed)
        return false;
    if (focus != 1)
        return RZElementActorHuman::IsFocusable(focus, point, pPC);
    // Focus 1 is the one for selecting a character, so one who is already selected does not take
    // it. The point must also hit a pixel of the sprite, not just its surroundings.
    if (!IsSelectable() || mbSelected)
        return false;
    return mpSprite->IsPixelOfSprite(point, maulSurfaces[0], false);
}

void RZElementActorPC::MouseFocus(RZfocus focus, RZElementActorPC* pPC)
{
    if (focus != 1)
    {
        RZElementActorHuman::MouseFocus(focus, pPC);
        return;
    }
    KWThreadedInput::muwShadowKey = 0;
    KWThreadedInput::muwShadowLevel = 40;
    KWThreadedInput::SetCursor(kuwPCCursor, false);
}

bool RZElementActorPC::MouseClicked(RZfocus focus, const KWGeoPoint2D& point, uint16_t uwKeys, RZElementActorPC* pPC)
{
    // Only focus 1 selects the character. The quick actions replay their clicks with focus 2, so
    // these go to the human's version.
    if (focus != 1)
        return RZElementActorHuman::MouseClicked(focus, point, uwKeys, pPC);
    RZMessenger* pBus = RZMessenger::GetInstance();
    // The stop message goes out before the recording flag is saved, so what is saved is the state
    // after the messenger has dealt with it.
    ForwardPC(RZPCMessage::kStopRecording, nullptr, 1);
    pBus->mbRecordingMacroSaved = pBus->mbRecordingMacro;
    pBus->mPressPosition = pBus->mMousePosition;
    // The messenger's select modifier decides whether the character joins the present selection or
    // is selected by itself. The click counts as taken in both cases.
    ForwardPC(pBus->mbSelectModifier ? RZPCMessage::kAddToSelectionEcho : RZPCMessage::kSelectEcho, this);
    return true;
}
