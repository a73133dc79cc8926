/*
 * Turns what happens to the NPC into stimuli for its brain, and turns sequence elements into
 * orders, speech and results. What it sees, hears and suffers ends in one of the two Stimulate
 * overloads, which append to the brain's queue without running any reaction themselves. Commands
 * go the other way: Translate gives an element its orders, Execute plays them, and
 * SendCondolationCard tells the brain how the last one ended. Translate and SoundIsFinished share
 * mpSpeakElement to agree on whether a spoken element is still open. Hurt and Heal read the NPC's
 * consciousness before the human's version runs and compare it afterwards, so that order must
 * stay.
 */
#include "RZElementActorNPC.h"

#include "RZElementActorPC.h"
#include "RZElementObject.h"
#include "RZElementsCampaign.h"
#include "RZElementsEngine.h"
#include "RZLevelEngine.h"
#include "RZElementsSound.h"
#include "RZGlobalOptions.h"
#include "RZOrder.h"
#include "RZSequence.h"
#include "RZSequenceElementGeneric.h"
#include "RZStateHuman.h"

namespace
{
// The speak command's flag that makes the element wait for the remark's end.
constexpr uint32_t kulSpeakWaits = 16;
// Translate writes this number into the order of command 74 and Execute recognises the order by
// it, so both must use the same constant.
constexpr RZanimation kulAnimationSpecial = 420;
// The focus of an action on the NPC, and the throwable that is a knife.
constexpr RZfocus kulFocusAction = 2;
constexpr RZsubtypeObject kulSubtypeKnife = 6;

// Checks the kind tag before the static_cast, so null and elements of another kind both come back
// as null and callers need to test a single pointer.
RZSequenceElementGeneric* AsGeneric(RZSequenceElement* pElement)
{
    return pElement != nullptr && pElement->mulKind == RZSequenceElementKind::kGeneric
               ? static_cast<RZSequenceElementGeneric*>(pElement)
               : nullptr;
}

// Hurt also passes brain substates through here, so the numbers in a list are not commands in
// every call.
bool IsAnyOf(RZcommand command, std::initializer_list<RZcommand> commands)
{
    for (const RZcommand c : commands)
        if (c == command)
            return true;
    return false;
}

// Both counters are static and so belong to the soldiers together, not to this NPC. One soldier on
// yellow alert is enough to make the answer false.
bool NoSoldierAlerted()
{
    return RZElementsArtificialIntelligence::muwRedAlertSoldiers.load() == 0 &&
           RZElementsArtificialIntelligence::muwYellowAlertSoldiers.load() == 0;
}
}  // namespace

// ---- Stimuli --------------------------------------------------------------------------

void RZElementActorNPC::Stimulate(uint32_t ulCode, RZElement* pAbout)
{
    RZstimulus stimulus;
    stimulus.mulCode = ulCode;
    // Null is a normal value here: losing consciousness or becoming fit again is about no other
    // element.
    stimulus.mpElement = pAbout;
    mpBrain->mqStimuli.push_back(stimulus);
}

void RZElementActorNPC::Stimulate(uint32_t ulCode, const RZnoise& noise)
{
    RZstimulus stimulus;
    stimulus.mulCode = ulCode;
    stimulus.mNoise = noise;
    // Tells the reader of the queue that mNoise holds the content; the element overload leaves
    // this flag at its default.
    stimulus.mbNoise = true;
    mpBrain->mqStimuli.push_back(stimulus);
}

// ---- Perception ------------------------------------------------------------------------

void RZElementActorNPC::HandleDetectedDetectable(RZDetectable* pEntry)
{
    if (pEntry == nullptr)
        return;
    // Read out before the switch because three of the cases delete the entry; after that they no
    // longer need pEntry.
    RZElement* pElement = pEntry->mpElement;
    switch (pEntry->mulType)
    {
    case RZDetectableKind::kHostileHuman:
    {
        auto* pHuman = dynamic_cast<RZElementActorHuman*>(pElement);
        // An entry that is not a human gives a null cast and falls to the plain kView, as does any
        // human who is not a civilian.
        Stimulate(pHuman != nullptr && pHuman->IsCivilian() ? RZStimulus::kViewCivilianToKill : RZStimulus::kView,
                  pElement);
        // Remembers whether a weapon was already visible at first sight. If so,
        // CheckIfVisibleEnemyTookWeaponIntoHand skips the entry; an enemy seen empty-handed leaves
        // the flag false and is reported there once he draws.
        pEntry->mbWeaponReported = pHuman != nullptr && pHuman->GetVisibleWeaponType(this) != 0;
        break;
    }
    case RZDetectableKind::kFallenComrade:
        Stimulate(RZStimulus::kSeesBody, pElement);
        // Unlike a hostile human, a body is news just once: with the entry gone it is not reported
        // again from this list. Objects and targets below follow the same rule.
        DeleteDetectable(pElement, RZDetectableKind::kFallenComrade);
        break;
    case RZDetectableKind::kObject:
        Stimulate(RZStimulus::kSeesObject, pElement);
        DeleteDetectable(pElement, RZDetectableKind::kObject);
        break;
    case RZDetectableKind::kTarget:
        Stimulate(RZStimulus::kSeesBrokenAquarium, pElement);
        DeleteDetectable(pElement, RZDetectableKind::kTarget);
        break;
    default:
        break;
    }
}

void RZElementActorNPC::HandleLostDetectable(RZDetectable* pEntry)
{
    // Losing sight matters for hostile humans alone; the other kinds handled on detection have
    // their entry deleted there.
    if (pEntry == nullptr || pEntry->mulType != RZDetectableKind::kHostileHuman)
        return;
    auto* pHuman = dynamic_cast<RZElementActorHuman*>(pEntry->mpElement);
    // An enemy who died or fell unconscious has not escaped, so the brain is not told to treat him
    // as out of view.
    if (pHuman != nullptr && !pHuman->IsDead() && !pHuman->IsUnconscious())
        Stimulate(RZStimulus::kOutOfView, pHuman);
}

void RZElementActorNPC::HandleHearedEnemy(RZElementActorHuman* pHuman)
{
    // Civilians get no stimulus from a heard enemy.
    if (IsCivilian() || pHuman == nullptr)
        return;
    RZnoise noise;
    noise.mulType = RZNoiseKind::kHuman;
    // Place and height are taken from the sprite at the moment of hearing, so the brain gets where
    // the sound was made even if the enemy has moved on when the stimulus is read.
    pHuman->GetSprite()->GetLocation(noise.mLocation);
    noise.mfHeight = pHuman->GetSprite()->GetPosition3D().z;
    // The noise names no source: the brain learns where something was heard, but not who made it.
    noise.mpSource = nullptr;
    Stimulate(RZStimulus::kHear, noise);
}

void RZElementActorNPC::CheckIfVisibleEnemyTookWeaponIntoHand()
{
    RZDetectableList& enemies = mlDetectables[RZDetectableKind::kHostileHuman];
    for (int32_t sl = 0; sl < enemies.Size(); ++sl)
    {
        RZDetectable& entry = enemies[sl];
        // Skips enemies out of sight and those whose weapon is already known, either from
        // HandleDetectedDetectable or from an earlier pass.
        if (!entry.mbSeen || entry.mbWeaponReported)
            continue;
        auto* pHuman = dynamic_cast<RZElementActorHuman*>(entry.mpElement);
        if (pHuman != nullptr && pHuman->GetVisibleWeaponType(this) != 0)
        {
            // Makes the report happen once per sighting. An enemy seen unarmed who draws gives one
            // kEnemyRisesWeapon; on the next pass the check above skips him.
            entry.mbWeaponReported = true;
            Stimulate(RZStimulus::kEnemyRisesWeapon, pHuman);
        }
    }
}

// ---- Speech ----------------------------------------------------------------------------

void RZElementActorNPC::SayOuch()
{
    // An unconscious NPC does not cry out. A remark still running is cut off instead, and its
    // number is cleared along with the sound so a second blow finds nothing to stop.
    if (IsUnconscious())
    {
        if (mpBrain->mulCurrentRemark != RZElementsArtificialIntelligence::kulNoRemark)
        {
            RZElementsSound::Get().StopExclamation(this);
            mpBrain->mulCurrentRemark = RZElementsArtificialIntelligence::kulNoRemark;
        }
        return;
    }
    const bool bDead = IsDead();
    // A living civilian says 24 and a dead one 26; for others it is 18 and 19. The civilian
    // numbers lie in the range that SoundIsFinished shifts down by 21.
    const uint32_t ulRemark = IsCivilian() ? (bDead ? 26 : 24) : (bDead ? 19 : 18);
    mpBrain->Say(ulRemark, 2, -1);
    RZLocation location;
    mpSprite->GetLocation(location);
    // The hearers are the NPCs of mask bits 1-4.
    RZElementsEngine::Get().Noise(3, location, mpSprite->GetPosition3D().z, this, 30);
}

void RZElementActorNPC::SoundIsFinished(uint16_t uwSound)
{
    RZElementsArtificialIntelligence& brain = *mpBrain;
    // A civilian's remarks follow the soldiers' 21 numbers later.
    const uint32_t ulSound = IsCivilian() ? brain.mulCurrentRemark - 21 : brain.mulCurrentRemark;
    // A civilian's remark 24 matches sound 3, while a soldier's remark 18 matches sound 18.
    // Another sound's end leaves the current remark alone.
    if (ulSound == uwSound)
    {
        // Cleared before InformAIOnFinishedRemark, so that a new remark started by the brain from
        // that call is not wiped here.
        brain.mulCurrentRemark = RZElementsArtificialIntelligence::kulNoRemark;
        brain.mulRemarkWord = 0;
        brain.RegisterLogLine(6);
        brain.InformAIOnFinishedRemark();
    }
    RZSequenceElementGeneric* pSpeak = AsGeneric(mpCurrentElement);
    // This test does not depend on the match above: a current speak element with the wait bit is
    // finished by whichever sound number arrives.
    if (pSpeak != nullptr && pSpeak->mulCommand == 77 && (pSpeak->GetPropertyAsInteger(20) & kulSpeakWaits) != 0)
    {
        // The pointer is set while Translate is inside Say, so a match means the remark ended
        // during that call. Clearing it tells Translate to leave the element alone.
        if (pSpeak == mpSpeakElement)
            mpSpeakElement = nullptr;
        pSpeak->SetState(RZSequenceState::kDone, 0);
    }
}

// ---- Health ----------------------------------------------------------------------------

void RZElementActorNPC::Heal(uint32_t ulLife, uint32_t ulStun, RZElement* pSource)
{
    // Must be read before the human's Heal, which may wake the NPC; the comparison below needs the
    // old value.
    const bool bWasUnconscious = IsUnconscious();
    RZElementActorHuman::Heal(ulLife, ulStun, pSource);
    // Only a change of consciousness counts, and only while the brain sits in substate 2 or 3.
    // Healing a few points of a conscious NPC queues nothing.
    if (bWasUnconscious != IsUnconscious() && (mpBrain->mulSubstate == 2 || mpBrain->mulSubstate == 3))
        Stimulate(RZStimulus::kFitAgain, nullptr);
}

void RZElementActorNPC::Hurt(uint32_t ulLife, uint32_t ulStun, RZElementActorHuman* pAttacker,
                             RZElementObject* pWeapon)
{
    // Must be read before the human's Hurt, so that the blow that knocks the NPC out can be told
    // from later ones on an unconscious body.
    const bool bWasConscious = !IsUnconscious();
    RZElementActorHuman::Hurt(ulLife, ulStun, pAttacker, pWeapon);
    if (!IsDead() && bWasConscious && IsUnconscious())
    {
        mpBrain->SetAlertStatus(0, 1);
        const uint32_t ulSubstate = mpBrain->mulSubstate;
        // The state is judged here, before kLoseConsciousness is queued. Kill has its own, shorter
        // list of substates, so a change here does not reach it.
        const bool bUnaware = mpBrain->mulState == 1 || IsAnyOf(ulSubstate, {59, 60, 65, 66});
        const bool bByPC = pAttacker != nullptr && pAttacker->IsPC();
        // The character's friends comment on a clean surprise: the victim is a soldier who was
        // unaware, the attacker is a player character and no soldier is on yellow or red alert.
        if (IsSoldier() && bUnaware && bByPC && NoSoldierAlerted())
            pAttacker->FriendsGiveComments(true);
        Stimulate(RZStimulus::kLoseConsciousness, nullptr);
        if (bByPC)
        {
            mbHurtByPC = true;
            // Experience needs a weapon with a profile of type kClub; a blow without a weapon
            // object gives none. The amount and the skill come from the weapon's profile.
            const RZProfileObject* pProfile = pWeapon != nullptr ? pWeapon->mpProfile : nullptr;
            if (pProfile != nullptr && pProfile->meType == RZObjectType::kClub)
                pAttacker->AddExperience(pProfile->meSkill, pProfile->mslExperience);
        }
    }
    // An NPC knocked out by this blow has already had kLoseConsciousness and gets nothing more.
    // For one still standing, 5 life points give kHurt, while 0 life with 20 stun gives kGotHit.
    if (!IsDead() && !IsUnconscious())
        Stimulate(ulLife > 0 ? RZStimulus::kHurt : RZStimulus::kGotHit, pAttacker);
}

void RZElementActorNPC::Kill(RZElement* pKiller, RZElementObject* pWeapon)
{
    // The killer may be something other than a human, or null; then no crime is reported and no
    // friends comment.
    auto* pHuman = dynamic_cast<RZElementActorHuman*>(pKiller);
    if (pHuman != nullptr)
        RZElementsEngine::Get().ReportCrime(pHuman, this, 2);
    mpBrain->SetAlertStatus(0, 1);
    // State and substate must be read before SetState below, which replaces the state this test
    // depends on.
    const uint32_t ulSubstate = mpBrain->mulSubstate;
    const bool bUnaware = mpBrain->mulState == 1 || ulSubstate == 39 || ulSubstate == 60;
    if (IsSoldier() && bUnaware && pHuman != nullptr && pHuman->IsPC() && NoSoldierAlerted())
        pHuman->FriendsGiveComments(true);
    mpBrain->SetState(0, 1);
    mbHurtByPC = true;
    // A dead witness can tell nothing, so GetNumberOfCrimes returns 0 from here on.
    mvecCrimes.clear();
    RZElementActorHuman::Kill(pKiller, pWeapon);
}

// ---- Commands --------------------------------------------------------------------------

uint32_t RZElementActorNPC::Execute(RZOrder* pOrder)
{
    // Checked before the order itself, so a frozen NPC returns 2 without moving its sprite,
    // whatever it was given.
    if (mbFrozen)
        return 2;
    if (pOrder == nullptr)
        return 3;
    if (pOrder->mulAnimation != kulAnimationSpecial)
        return RZElementActorHuman::Execute(pOrder);
    mpSprite->Turn();
    const uint32_t ulResult = mpSprite->PerformAction(pOrder, kulAnimationSpecial, 0, false);
    // Results 0 and 1 each set their own pair of states; any other result leaves the states as
    // they are and is just passed on.
    if (ulResult == 0)
        SetStates(3, 0);
    else if (ulResult == 1)
        SetStates(1, 0);
    return ulResult;
}

void RZElementActorNPC::Translate(RZSequenceElement* pElement, RZcommand command)
{
    // A command of 0 means the element's own. With command 0 an element of command 77 is treated
    // as 77, while a passed 25 overrides it; a null element with 0 stays 0 and goes to the human.
    const RZcommand own = command != 0 ? command : (pElement != nullptr ? pElement->mulCommand : 0);
    if (pElement != nullptr && own == 74)
    {
        auto* pOrder = new RZOrder;
        pOrder->mulAnimation = kulAnimationSpecial;
        pElement->InsertOrderAsLast(pOrder);
        return;
    }
    RZSequenceElementGeneric* pSpeak = AsGeneric(pElement);
    // A command 77 whose element is not generic has no properties to read and so also goes to the
    // human.
    if (pSpeak == nullptr || own != 77)
    {
        RZElementActorHuman::Translate(pElement, command);
        return;
    }
    const uint16_t uwFlags = static_cast<uint16_t>(pSpeak->GetPropertyAsInteger(20));
    // Set before Say, because SoundIsFinished may run inside it and needs to recognise this
    // element. If the pointer is null afterwards, the element has already been finished.
    mpSpeakElement = pElement;
    mpBrain->Say(pSpeak->GetPropertyAsInteger(19), uwFlags, static_cast<int32_t>(pSpeak->GetPropertyAsInteger(21)));
    // A silent sound engine ends the remark inside Say, and with it the
    // element: it must not be touched again.
    if (mpSpeakElement == nullptr)
        return;
    mpSpeakElement = nullptr;
    // With flags 16 and sound on, the element is translated as command 25 and stays open until
    // SoundIsFinished marks it done. Without the wait bit, or with sound off, there is no end to
    // wait for and it is done at once.
    if ((uwFlags & kulSpeakWaits) != 0 && gGlobalOptions.mbSound)
        RZElementActorHuman::Translate(pElement, 25);
    else
        pElement->SetState(RZSequenceState::kDone, 0);
}

void RZElementActorNPC::GetTransitionFlags(RZSequenceElement* pElement, uint32_t& ulActionFlags,
                                           uint32_t& ulPostureFlags, uint32_t& ulFinalFlags)
{
    // These three commands have fixed flags; the rest take the human's.
    if (pElement != nullptr && IsAnyOf(pElement->mulCommand, {74, 75, 118}))
    {
        ulActionFlags = 1;
        ulPostureFlags = 1;
        ulFinalFlags = 0;
        return;
    }
    RZElementActorHuman::GetTransitionFlags(pElement, ulActionFlags, ulPostureFlags, ulFinalFlags);
}

RZpriority RZElementActorNPC::DeterminePriority(RZSequenceElement* pElement)
{
    if (pElement == nullptr)
        return RZElementActorHuman::DeterminePriority(pElement);
    // A priority already decided wins, so the lists below apply just to elements still marked
    // undetermined.
    if (pElement->mulPriority != kulPriorityUndetermined)
        return pElement->mulPriority;
    if (IsAnyOf(pElement->mulCommand, {74, 75, 118, 119, 120, 122, 123, 129, 130, 131, 138}))
        return 8;
    // Command 121 ranks apart from its neighbours: 120 and 122 give 8, but 121 gives 3.
    if (pElement->mulCommand == 121)
        return 3;
    return RZElementActorHuman::DeterminePriority(pElement);
}

void RZElementActorNPC::ExecuteImmediately(RZSequenceElement* pElement)
{
    if (pElement == nullptr)
        return;
    switch (pElement->mulCommand)
    {
    case 15:
    {
        RZSequenceElementGeneric* pTalk = AsGeneric(pElement);
        auto* pPC = pTalk != nullptr ? dynamic_cast<RZElementActorPC*>(pTalk->GetPropertyAsPointerToElement(0)) : nullptr;
        // MouseClicked copied the message into property 10 at the click, and the character then
        // had to walk over. If the message has changed since, or somebody else is talking, the
        // element ends as done without a talk.
        if (mpTalkingPC == nullptr && pTalk != nullptr && pTalk->GetPropertyAsInteger(10) == mulTalkMessage &&
            pPC != nullptr)
        {
            // Marks the NPC as taken, which turns away a second talk; SendCondolationCard clears
            // it for command 15.
            mpTalkingPC = pPC;
            RZElementActorHuman::ExecuteImmediately(pElement);
        }
        else
            pElement->SetState(RZSequenceState::kDone, 0);
        return;
    }
    // Commands 125 to 127 take no time: the effect comes first, then the element is marked done in
    // the same call.
    case 125:
        mpBrain->ScriptLockAI(0);
        pElement->SetState(RZSequenceState::kDone, 0);
        return;
    case 126:
        mpBrain->ScriptUnlockAI();
        pElement->SetState(RZSequenceState::kDone, 0);
        return;
    case 127:
        SetDisplayed(true, false);
        pElement->SetState(RZSequenceState::kDone, 0);
        return;
    default:
        RZElementActorHuman::ExecuteImmediately(pElement);
        return;
    }
}

// Commands 2 and 25 behind the element do not count as real actions. A walk followed by 25 is
// still the last one; a walk followed by 59 is not, nor is an element with a postponed one
// attached.
bool RZElementActorNPC::IsLastRealAction(RZSequenceElement* pElement) const
{
    if (pElement == nullptr || pElement->mpPostponedElement != nullptr)
        return false;
    for (RZSequenceElement* pNext = pElement->mpNextElement; pNext != nullptr; pNext = pNext->mpNextElement)
        if (pNext->mulCommand != 2 && pNext->mulCommand != 25)
            return false;
    return true;
}

void RZElementActorNPC::SendCondolationCard(RZSequenceElement* pElement)
{
    RZElementActorHuman::SendCondolationCard(pElement);
    // In a chain of commands the brain is told about the last real one, not about each step, and
    // while mubHalt is set it is told nothing.
    if (pElement == nullptr || !IsLastRealAction(pElement) || mpBrain->mubHalt != 0)
        return;
    const RZcommand command = pElement->mulCommand;
    const RZsequenceState state = pElement->mulState;
    const bool bDone = state == RZSequenceState::kDone;
    if (command == 15)
    {
        mpTalkingPC = nullptr;
        return;
    }
    if (IsAnyOf(command, {20, 39, 41, 46, 48, 53, 54, 55, 57, 70, 72, 74, 76, 92, 93, 94, 118, 122}))
    {
        // For these commands being stopped counts as finished; other ends become kImpossible.
        Stimulate(bDone || state == RZSequenceState::kStopped ? RZStimulus::kDone : RZStimulus::kImpossible, nullptr);
        return;
    }
    if (command == 25)
    {
        // Any other end of command 25 stays silent.
        if (bDone)
            Stimulate(RZStimulus::kDone, nullptr);
        return;
    }
    if (command == 32 || command == 35 || command == 42)
    {
        // A movement has two outcomes for the brain: done means the point was reached, refused
        // means it could not be. Other states, such as kStopped, queue nothing.
        if (bDone)
            Stimulate(RZStimulus::kReachPoint, nullptr);
        else if (state == RZSequenceState::kRefused)
        {
            RZElementsArtificialIntelligence& brain = *mpBrain;
            // Brings the brain's busy mark in line with the NPC's real condition before the
            // failure is queued.
            const bool bTooBusy = IsTooBusyToThinkNow();
            if (brain.mubBusy != 0 && !bTooBusy)
            {
                // Clears just the bit of value 2 and keeps other locks: a lock byte of 3 becomes
                // 1.
                brain.mubLock = static_cast<uint8_t>(brain.mubLock & ~2u);
                brain.mubBusy = 0;
            }
            else if (brain.mubBusy == 0 && bTooBusy)
                NonScriptLockAI(2);
            Stimulate(RZStimulus::kCouldNotReachPoint, nullptr);
        }
        return;
    }
    // Stricter than the long list above: for these three a stopped element counts as kImpossible.
    if (command == 49 || command == 50 || command == 59)
        Stimulate(bDone ? RZStimulus::kDone : RZStimulus::kImpossible, nullptr);
}

// ---- Player interaction --------------------------------------------------------------

bool RZElementActorNPC::WantsToTalk() const
{
    // 0xFFFFFFFF stands for no message. Brain state 6 forbids talking, except in substate 103.
    return mulTalkMessage != 0xFFFFFFFF && !IsOutOfOrder() && (mpBrain->mulState != 6 || mpBrain->mulSubstate == 103);
}

bool RZElementActorNPC::IsFocusable(RZfocus focus, const KWGeoPoint2D& point, RZElementActorPC* pPC) const
{
    if (!mbActive || !IsAtLeastFadingDisplayed())
        return false;
    if (focus != kulFocusAction || pPC == nullptr)
        return RZElementActorHuman::IsFocusable(focus, point, pPC);
    // Tests the exact pixel of the sprite, not its box. Being a lambda, it runs only in the cases
    // that reach it.
    auto OnSprite = [&]() { return mpSprite->IsPixelOfSprite(point, maulSurfaces[0], false); };
    const RZElementObject* pHeld = pPC->mpHeldObject;
    if (pHeld == nullptr)
    {
        // With empty hands the NPC gives no focus while the selected characters hold guns.
        if (RZElementsEngine::Get().AreSelectedPCsHoldingGuns())
            return false;
        // Action state 6 is the one MouseFocus and MouseClicked call kHandsUp; such an NPC can be
        // picked up by hand.
        if (WantsToTalk() || mulActionState == 6)
            return OnSprite();
        return RZElementActorHuman::IsFocusable(focus, point, pPC);
    }
    if (pHeld->mpProfile == nullptr)
        return false;
    const RZProfileObject& profile = *pHeld->mpProfile;
    switch (profile.meType)
    {
    case RZObjectType::kGun:
    case RZObjectType::kClub:
        return OnSprite();
    case RZObjectType::kThrowable:
        return profile.meSubtype == kulSubtypeKnife && OnSprite();
    case RZObjectType::kStuff:
        // The three tools that MouseClicked can use on an NPC; other stuff is left to the human's
        // test.
        if (profile.meSubtype == 19 || profile.meSubtype == 20 || profile.meSubtype == 21)
            return OnSprite();
        return RZElementActorHuman::IsFocusable(focus, point, pPC);
    default:
        return false;
    }
}

void RZElementActorNPC::DetermineStatusIcons(bool& bNothing)
{
    // The table is static, as the capture list shows, so its entries are shared between humans and
    // not kept per NPC. Clearing bNothing tells the caller that at least one icon is up.
    auto Show = [&bNothing](uint32_t ulEntry, uint32_t ulIcon) {
        maStatusIcons[ulEntry][0] = 1;  // shown, as the human's drawing reads it
        maStatusIcons[ulEntry][1] = ulIcon;
        maStatusIcons[ulEntry][2] = 0;
        bNothing = false;
    };
    if (!IsDead() && !IsUnconscious())
    {
        if (WantsToTalk())
            Show(4, RZElementsCampaign::Get().GetCampaignSide() == 1 ? 270 : 340);
        const KWList<RZLevelElement*>& pcs = RZLevelEngine::Get().GetPlayerCharacters();
        // The first player character stands for the player's camp. With an empty list the pointer
        // is null and icon 284 is not shown.
        const auto* pFirst = pcs.GetSize() > 0 ? dynamic_cast<const RZElementActorHuman*>(pcs.Get(0)) : nullptr;
        if (mulLegalStatus == 2 && pFirst != nullptr && pFirst->GetCamp() == 1)
            Show(2, 284);
        // Uses the same entry as the icon above without conflict, since the legal status cannot be
        // 2 and 3 at once.
        if (mulLegalStatus == 3)
            Show(2, 285);
        if (!mvecCrimes.empty())
            Show(3, 270);
    }
    // Runs for the dead and unconscious as well, and gets bNothing as the icons above left it.
    RZElementActorHuman::DetermineStatusIcons(bNothing);
}
