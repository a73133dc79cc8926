// What the player's character can do to a non-player character by pointing
// and clicking: shoot it, hit it, tie it up, gag or handcuff it, throw a
// knife at it, talk to it or pick it up; the cursor that says so, and the
// life gauge shown while aiming at it.
#include "RZElementActorNPC.h"

#include "KWThreadedInput.h"
#include "RZElementActorPC.h"
#include "RZElementObject.h"
#include "RZElementsCampaign.h"
#include "RZElementsEngine.h"
#include "RZElementsScript.h"
#include "RZMessenger.h"
#include "RZSequence.h"
#include "RZSequenceElementGeneric.h"
#include "RZSequenceElementMovement.h"
#include "RZSequenceManager.h"
#include "RZSpriteEngine.h"
#include "RZStateHuman.h"

namespace
{
// Must equal the focus number IsFocusable tests, or the cursor and the clicks would answer to a
// different focus than the one it let through.
constexpr RZfocus kFocusAction = 2;
// A bit in the click word, not a whole value: a click word of 9 also counts as double.
constexpr uint16_t kuwDoubleClick = 8;
constexpr RZactionState kHandsUp = 6;
constexpr RZsubtypeObject kSubtypeKnife = 6;
// The three tool subtypes are the same 19, 20 and 21 that IsFocusable accepts as numbers.
constexpr RZsubtypeObject kToolStanding = 19;
constexpr RZsubtypeObject kToolGag = 20;
constexpr RZsubtypeObject kToolLying = 21;
constexpr RZcommand kCommandSeek = 33;
constexpr RZcommand kCommandThrowKnife = 55;
constexpr RZcommand kCommandHit = 59;
constexpr RZcommand kCommandToolLying = 60;
constexpr RZcommand kCommandToolStanding = 61;
constexpr RZcommand kCommandToolGag = 62;
constexpr RZcommand kCommandSpeak = 77;
constexpr RZcommand kCommandTalk = 15;
constexpr RZcommand kCommandPickUpHandsUp = 80;
constexpr RZanimation kAnimationSeek = 19;
constexpr RZanimation kAnimationHit = 313;
constexpr RZanimation kAnimationLying = 390;
constexpr RZanimation kAnimationStanding = 392;
constexpr RZanimation kAnimationPickUp = 393;
// Scales the hit animation's own distance, so the character stops a little inside its reach: a
// distance of 50 becomes 40.
constexpr float kfHitReach = 0.8f;
constexpr float kfTalkDistance = 50.0f;
constexpr uint32_t kulRemarkWitness = 8;

// Sets the shadow colour and level with each cursor, so no values from an earlier cursor remain.
void SetNPCCursor(uint16_t uwCursor)
{
    KWThreadedInput::SetCursor(uwCursor, true);
    KWThreadedInput::muwShadowColor = 0;
    KWThreadedInput::muwShadowLevel = 40;
}

// The character walks up to the NPC and then does one thing to it.
RZSequenceElementMovement* MakeSeek(RZElementActorPC* pPC, RZElement* pTarget, float fDistance, RZSequence* pAfter)
{
    // pAfter hangs on the seek as its post-seek sequence, which keeps the action itself out of the
    // launched element.
    auto* pSeek = new RZSequenceElementMovement(1, kCommandSeek, pPC, kAnimationSeek, pTarget, fDistance, 0);
    pSeek->mpPostSeekSequence = pAfter;
    return pSeek;
}

RZSequenceElementMovement* MakeSeek(RZElementActorPC* pPC, RZElement* pTarget, float fDistance,
                                    RZcommand interaction)
{
    // A sequence of one interaction step, for actions that need nothing else once the character
    // has arrived.
    auto* pAfter = new RZSequence;
    (new RZSequenceElementInteraction(1, interaction, pPC, pTarget))->AppendToSequence(pAfter);
    return MakeSeek(pPC, pTarget, fDistance, pAfter);
}

// Takes pElement over in both outcomes: it is either handed to the character's sequence manager or
// deleted. Callers must not use it afterwards.
bool Launch(RZElementActorPC* pPC, RZSequenceElement* pElement)
{
    if (pPC->mpSequenceManager == nullptr)
    {
        delete pElement;
        return false;
    }
    pPC->mpSequenceManager->LaunchSequenceElement(__FILE__, __LINE__, pElement);
    return true;
}
}  // namespace

bool RZElementActorNPC::IsFitForAction() const
{
    // MouseFocus and MouseClicked both ask this for clubs and the standing tool, so the cursor and
    // the click agree on who can be hit or tied.
    return !IsDead() && !IsUnconscious() && !IsTied() && mpCarrier == nullptr;
}

bool RZElementActorNPC::IsLyingOut() const
{
    // Being unconscious is not enough: in any posture other than lying the answer is false.
    return !IsDead() && IsUnconscious() && GetPosture() == RZPosture::kLying;
}

bool RZElementActorNPC::CanBeShotBy(RZElementActorPC* pPC) const
{
    // A dead NPC is ruled out before any aiming is computed. pPC must not be null; both callers
    // have checked it.
    if (IsDead())
        return false;
    // The same belt point that MouseClicked hands to CommandUseWeapon, so the cursor judges the
    // very shot that a click would fire.
    KWGeoPoint3D belt;
    ComputeBeltPoint(belt);
    return pPC->CanShoot(belt);
}

void RZElementActorNPC::RenderLifeGauge()
{
    const int32_t slMax = GetMaxLifePoints();
    // Without a human state the life counts as 0 and the gauge is empty.
    const int32_t slLife = mpStateHuman != nullptr ? mpStateHuman->mslLifePoints : 0;
    // A dead or overhealed NPC keeps the gauge inside its frame.
    float fFraction = slMax > 0 ? static_cast<float>(slLife) / static_cast<float>(slMax) : 0.0f;
    // 30 of 40 points give 0.75; 50 of 40 would give 1.25 and is cut to 1, and -5 is raised to 0.
    // A maximum of 0 was already turned into 0 above, which avoids the division.
    fFraction = fFraction < 0.0f ? 0.0f : (fFraction > 1.0f ? 1.0f : fFraction);
    RenderStatusBar(fFraction, 12.0f, 120, 160, 100);
}

void RZElementActorNPC::MouseFocus(RZfocus focus, RZElementActorPC* pPC)
{
    if (focus != kFocusAction || pPC == nullptr)
    {
        RZElementActorHuman::MouseFocus(focus, pPC);
        return;
    }
    RZElementObject* pHeld = pPC->mpHeldObject;
    if (pHeld == nullptr)
    {
        // Talking comes before raised hands, in the same order as in MouseClicked, so the cursor
        // announces what the click will do.
        if (WantsToTalk())
        {
            SetNPCCursor(341);
            if (RZElementsCampaign::Get().GetCampaignSide() == 1)
                RZElementsEngine::Get().DisplaySkills(RZSkill::kCharisma);
        }
        else if (mulActionState == kHandsUp)
            SetNPCCursor(172);
        else
            RZElementActorHuman::MouseFocus(focus, pPC);
        return;
    }
    // Without a profile the held object's type is unknown, so the human chooses the cursor.
    if (pHeld->mpProfile == nullptr)
    {
        RZElementActorHuman::MouseFocus(focus, pPC);
        return;
    }
    const RZsubtypeObject subtype = pHeld->mpProfile->meSubtype;
    switch (pHeld->mpProfile->meType)
    {
    case RZObjectType::kGun:
        if (!CanBeShotBy(pPC))
            SetNPCCursor(176);
        else
            SetNPCCursor(175);
        // A dead NPC gets the refusing cursor, through CanBeShotBy, and no gauge.
        if (!IsDead())
            RenderLifeGauge();
        return;
    case RZObjectType::kClub:
    {
        // Asked once for the three weapon cursors: the lower number of each pair means that the
        // blow can be struck, the higher that it cannot.
        const bool bFit = IsFitForAction();
        if (subtype == RZObjectSubtype::kKnuckle)
            SetNPCCursor(bFit ? 206 : 207);
        else if (subtype == RZObjectSubtype::kKnife)
            SetNPCCursor(bFit ? 374 : 375);
        else
            SetNPCCursor(bFit ? 212 : 213);
        RenderLifeGauge();
        return;
    }
    case RZObjectType::kStuff:
        // Each tool has its own condition, repeated in MouseClicked: standing needs a fit NPC,
        // lying one that is out cold, and the gag takes either raised hands or one lying out.
        if (subtype == kToolStanding)
            SetNPCCursor(IsFitForAction() ? 210 : 211);
        else if (subtype == kToolGag)
            SetNPCCursor(mulActionState == kHandsUp || IsLyingOut() ? 318 : 319);
        else if (subtype == kToolLying)
            SetNPCCursor(IsLyingOut() ? 216 : 217);
        else
            RZElementActorHuman::MouseFocus(focus, pPC);
        return;
    case RZObjectType::kThrowable:
        // Other throwables leave the switch and get the human's cursor at the bottom.
        if (subtype != kSubtypeKnife)
            break;
        SetNPCCursor(!IsDead() && pPC->CanThrowKnife(pHeld, this) ? 214 : 215);
        RenderLifeGauge();
        return;
    default:
        break;
    }
    RZElementActorHuman::MouseFocus(focus, pPC);
}

bool RZElementActorNPC::MouseClicked(RZfocus focus, const KWGeoPoint2D& point, uint16_t uwClick, RZElementActorPC* pPC)
{
    const bool bDouble = (uwClick & kuwDoubleClick) != 0;
    // In normal time a double click changes the character's movement and is used up here, even
    // without a character. In slow motion it goes on and can set an attack target further down.
    if (bDouble && !RZSpriteEngine::SlowMotion())
    {
        if (pPC != nullptr)
            pPC->ModifyMovement(true, false);
        return true;
    }
    if (focus != kFocusAction || pPC == nullptr)
        return RZElementActorHuman::MouseClicked(focus, point, uwClick, pPC);
    RZElementObject* pHeld = pPC->mpHeldObject;
    if (pHeld == nullptr)
    {
        const KWGeoVector3D& at = mpSprite->GetPosition3D();
        const bool bTalk = WantsToTalk();
        // Nothing to say and no raised hands: with empty hands the click is an ordinary one for
        // the human.
        if (!bTalk && mulActionState != kHandsUp)
            return RZElementActorHuman::MouseClicked(focus, point, uwClick, pPC);
        // Only the selected character nearest to the NPC steps forward.
        if (RZElementsEngine::Get().FindNearestSelectedPC(KWGeoPoint3D(at.x, at.y, at.z), false) != pPC)
            return false;
        // Here the NPC has its hands up and no wish to talk, so the character walks to the pick-up
        // distance and picks it up.
        if (!bTalk)
            return Launch(pPC, MakeSeek(pPC, this, pPC->GetSprite()->GetActionDistance(kAnimationPickUp),
                                        kCommandPickUpHandsUp));
        auto* pAfter = new RZSequence;
        // Numbers the steps without gaps. With a witness remark the character speaks in step 1 and
        // the talk is step 2; without one the talk is step 1.
        uint32_t ulStep = 1;
        if (mbWitnessTalk)
        {
            auto* pSpeak = new RZSequenceElementGeneric(ulStep++, kCommandSpeak, pPC);
            // Properties 19, 20 and 21 are remark, flags and variant, the same places the NPC's
            // Translate reads. Flags of 0 leave the wait bit of value 16 unset.
            pSpeak->SetProperty(19, kulRemarkWitness);
            pSpeak->SetProperty(21, static_cast<int32_t>(-1));
            pSpeak->SetProperty(20, static_cast<uint32_t>(0));
            pSpeak->AppendToSequence(pAfter);
        }
        // The talk element belongs to the NPC, not to the character, so it is the NPC's
        // ExecuteImmediately that accepts or drops it.
        auto* pTalk = new RZSequenceElementGeneric(ulStep, kCommandTalk, this);
        const RZProfileFighter* pFighter = pPC->GetFighterProfile();
        // Keeps the message as it was at the click. ExecuteImmediately compares it with the
        // current one on arrival and drops the talk if they differ.
        pTalk->SetProperty(10, mulTalkMessage);
        pTalk->SetProperty(11, RZElementsScript::Get().GetScriptElementIndex(pPC));
        pTalk->SetProperty(12, pFighter != nullptr ? pFighter->mulID : 0u);
        // A character without a fighter profile sends 0 as its id.
        pTalk->SetProperty(0, static_cast<RZElement*>(pPC));
        pTalk->AppendToSequence(pAfter);
        return Launch(pPC, MakeSeek(pPC, this, kfTalkDistance, pAfter));
    }
    if (pHeld->mpProfile == nullptr)
        return false;
    const RZtypeObject type = pHeld->mpProfile->meType;
    const RZsubtypeObject subtype = pHeld->mpProfile->meSubtype;
    // A double click in normal time has already returned above, so this is reached in slow motion
    // alone. It stores target and weapon without launching anything.
    if (bDouble && (type == RZObjectType::kGun || type == RZObjectType::kClub))
    {
        // In slow motion the character keeps at it once the time runs again.
        pPC->mpAttackTarget = this;
        pPC->mpAttackWeapon = pHeld;
        return true;
    }
    RZSprite* pPCSprite = pPC->GetSprite();
    switch (type)
    {
    case RZObjectType::kGun:
    {
        // Tested again at the click rather than trusting the cursor, since the NPC or the
        // character may have moved in between.
        if (!CanBeShotBy(pPC))
            return false;
        KWGeoPoint3D belt;
        ComputeBeltPoint(belt);
        pPC->CommandUseWeapon(belt, this);
        return true;
    }
    case RZObjectType::kClub:
        // Returns false without building a sequence, so a refused blow leaves nothing behind to
        // delete.
        if (!IsFitForAction())
            return false;
        return Launch(pPC, MakeSeek(pPC, this, kfHitReach * pPCSprite->GetActionDistance(kAnimationHit),
                                    kCommandHit));
    case RZObjectType::kStuff:
        if (subtype == kToolGag)
        {
            // The gag is the one tool that works on a conscious NPC, provided its hands are up.
            if (mulActionState != kHandsUp && !IsLyingOut())
                return false;
            return Launch(pPC, MakeSeek(pPC, this, pPCSprite->GetActionDistance(kAnimationLying), kCommandToolGag));
        }
        if (subtype == kToolLying)
        {
            // An NPC that is awake, dead or not in the lying posture is refused.
            if (!IsLyingOut())
                return false;
            return Launch(pPC,
                          MakeSeek(pPC, this, pPCSprite->GetActionDistance(kAnimationLying), kCommandToolLying));
        }
        if (subtype == kToolStanding)
        {
            if (!IsFitForAction())
                return false;
            return Launch(pPC, MakeSeek(pPC, this, pPCSprite->GetActionDistance(kAnimationStanding),
                                        kCommandToolStanding));
        }
        return RZElementActorHuman::MouseClicked(focus, point, uwClick, pPC);
    case RZObjectType::kThrowable:
    {
        // The cheap tests come first, and CanThrowKnife is asked only for a knife and a living
        // target.
        if (subtype != kSubtypeKnife || IsDead() || !pPC->CanThrowKnife(pHeld, this))
            return false;
        // No walk comes first: the throw starts from where the character stands. Property 0
        // carries the target and property 1 the knife.
        auto* pThrow = new RZSequenceElementGeneric(1, kCommandThrowKnife, pPC);
        pThrow->SetProperty(0, static_cast<RZElement*>(this));
        pThrow->SetProperty(1, static_cast<RZElement*>(pHeld));
        RZMessenger* pMessenger = RZMessenger::GetInstance();
        // While a macro is being recorded the throw is not carried out but stored as the
        // character's quick action.
        if (!pMessenger->mbRecordingMacro)
            return Launch(pPC, pThrow);
        // The element must sit in a sequence, since a whole sequence is what the quick action
        // takes. Storing it comes before kStopRecording is sent, because the slot parameter is
        // read from the messenger while it is still recording.
        auto* pSequence = new RZSequence;
        pThrow->AppendToSequence(pSequence);
        pPC->SetQuickActionSequence(pSequence, nullptr, pMessenger->mulRecordingMacroParameter, 0);
        pMessenger->ForwardMessage(RZMessagePC(RZPCMessage::kStopRecording, nullptr));
        return true;
    }
    default:
        return false;
    }
}
