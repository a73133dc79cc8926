// The soldier: its creation, mission record and save section, attitude
// detection, rewards and status icons.
#include "RZElementActorSoldier.h"

#include <algorithm>

#include "KWDrawManager.h"
#include "KWError.h"
#include "KWFile.h"
#include "RZElementBullet.h"
#include "RZElementObject.h"
#include "RZElementsCampaign.h"
#include "RZElementsEngine.h"
#include "RZElementsPathFinder.h"
#include "RZFrameHolder.h"
#include "RZGlobalOptions.h"
#include "RZSaveField.h"
#include "RZSequenceElement.h"
#include "RZSequenceElementMovement.h"
#include "RZSprite.h"
#include "RZSpriteScriptor.h"
#include "RZStateHuman.h"
#include "Toolbox.h"

using rz_save::Refuse;
using rz_save::Value;

namespace
{
constexpr const char* kpszRecord = "Soldier record";
// Marks an empty entry in the mission record, which consists of this id alone.
constexpr uint32_t kulNoObject = 0xFFFFFFFF;
// A movement flag of the brains' runs: the soldier moves at 0.8 of its gait.
constexpr uint32_t kulSlowedMove = 64;
// The attitude icon's pictures for attitudes 0..5.
constexpr uint32_t kaulAttitudePictures[6] = {0, 4, 5, 2, 1, 3};

// A colour of the screen's format; without a screen, the 16-bit one.
uint16_t Colour(KWDrawManager* pDrawManager, uint8_t ubRed, uint8_t ubGreen, uint8_t ubBlue)
{
    // The fallback packs 5, 6 and 5 bits by dropping the low ones: 115, 40, 203 becomes 0x7000 +
    // 0x0140 + 0x0019 = 0x7159.
    if (pDrawManager != nullptr)
        return pDrawManager->CreateColor(ubRed, ubGreen, ubBlue);
    return static_cast<uint16_t>(((ubRed << 8) & 0xF800) | ((ubGreen << 3) & 0x07E0) | ((ubBlue >> 3) & 0x001F));
}
}  // namespace

RZElementActorSoldier::RZElementActorSoldier(uint32_t ulType) : RZElementActorNPC(ulType)
{
    muwOriginCode = RZOriginCode::kSoldier;
    mbActive = true;
    // The object must answer as actor, human, NPC and soldier and not as civilian; a type code
    // that does not fit is caught here, at creation.
    CheckType(IsActor(), "RZElementActorSoldier", "IsActor()");
    CheckType(IsHuman(), "RZElementActorSoldier", "IsHuman()");
    CheckType(IsNPC(), "RZElementActorSoldier", "IsNPC()");
    CheckType(!IsCivilian(), "RZElementActorSoldier", "! IsCivilian()");
    CheckType(IsSoldier(), "RZElementActorSoldier", "IsSoldier()");
}

const RZProfileFighter* RZElementActorSoldier::GetFighterProfile() const
{
    // The cast is unchecked and relies on soldiers being given fighter profiles, as Create does. A
    // null profile stays null.
    return static_cast<const RZProfileFighter*>(GetProfile());
}

// ---- Creation and mission record ---------------------------------------------------

void RZElementActorSoldier::Create(const RZProfileFighter* pProfile, bool bWorld)
{
    // A state made by an earlier call is freed first, but only if this soldier owns it. That lets
    // Create run again on the same soldier.
    if (mbOwnsState)
        delete mpStateHuman;
    mpStateHuman = new RZStateFighter(pProfile);
    mbOwnsState = true;
    SetOutlineColors();

    CreateBody(pProfile, 4);
    // Chosen again because the colours depend on whether GetProfile returns a profile, and
    // CreateBody has only now been given one.
    SetOutlineColors();
    // The mission record passes false, so reading it does not enter the soldier into the engine
    // here.
    if (bWorld)
        RZElementsEngine::Get().AddElement(this, true, true, -1);
}

void RZElementActorSoldier::InitializeFromMissionStream(KWFile& file)
{
    // The record is read strictly in order: profile id, the NPC's part, an unused value, the
    // object count, the objects and the attitude. Moving one read shifts all that follow.
    uint32_t ulProfile = 0;
    if (!file.SerializeValue(ulProfile))
        KWError(true, __FILE__, __LINE__, "%s: Serialize failed reason is %s", kpszRecord,
                file.TranslateLastError().c_str());
    const RZProfileFighter* pProfile = RZElementsProfileManager::GetInstance().GetFighterProfileForID(ulProfile);
    if (pProfile == nullptr)
        KWError(true, __FILE__, __LINE__, "VERBOTEN : %s names fighter profile %u, which is not in the table.",
                kpszRecord, ulProfile);
    RZElementActorNPC::InitializeFromMissionStream(file);

    // Read only to step over its bytes.
    uint32_t ulUnused = 0;
    uint8_t ubCount = 0;
    if (!file.SerializeValue(ulUnused) || !file.SerializeValue(ubCount))
        KWError(true, __FILE__, __LINE__, "%s: Serialize failed reason is %s", kpszRecord,
                file.TranslateLastError().c_str());
    // Comes before the objects, which are created with this soldier as their holder, and before
    // the brain is given its attitude.
    Create(pProfile, false);

    // Each entry is at least its id: a count the record cannot hold is refused before anything is made.
    if (static_cast<uint64_t>(ubCount) * 4u > file.GetSize() - file.GetPosition())
        KWError(true, __FILE__, __LINE__, "VERBOTEN : %s counts %u objects, more than its bytes hold.", kpszRecord,
                ubCount);
    for (uint32_t ul = 0; ul < ubCount; ++ul)
    {
        uint32_t ulObject = 0;
        if (!file.SerializeValue(ulObject))
            KWError(true, __FILE__, __LINE__, "%s: Serialize failed reason is %s", kpszRecord,
                    file.TranslateLastError().c_str());
        // An empty entry has no vanish byte and no quantity. Reading them anyway would eat into
        // the next entry.
        if (ulObject == kulNoObject)
            continue;
        uint8_t ubVanish = 0;
        uint32_t ulQuantity = 0;
        if (!file.SerializeValue(ubVanish) || !file.SerializeValue(ulQuantity))
            KWError(true, __FILE__, __LINE__, "%s: Serialize failed reason is %s", kpszRecord,
                    file.TranslateLastError().c_str());
        const RZProfileObject* pObjectProfile = RZElementsProfileManager::GetInstance().GetObjectProfileForID(ulObject);
        if (pObjectProfile == nullptr)
            KWError(true, __FILE__, __LINE__, "VERBOTEN : %s names object profile %u, which is not in the table.",
                    kpszRecord, ulObject);
        auto* pObject = new RZElementObject(RZElementType::kObject, false);
        pObject->Create(pObjectProfile, this, true, 0);
        // Without a world the object is not put away by its creation.
        if (!HasInventoryObject(pObject))
            AddInventoryObject(pObject, true);
        // The byte counts as true for whatever value is not 0.
        pObject->mbVanishOnDrop = ubVanish != 0;
        // The quantity is in the record for each object but kept only for keys and keycodes; for
        // the rest it is read and dropped.
        if (pObjectProfile->meType == RZObjectType::kKey || pObjectProfile->meType == RZObjectType::kKeycode)
            pObject->mulQuantity = ulQuantity;
    }

    uint8_t ubAttitude = 0;
    if (!file.SerializeValue(ubAttitude))
        KWError(true, __FILE__, __LINE__, "%s: Serialize failed reason is %s", kpszRecord,
                file.TranslateLastError().c_str());
    // Stored as read, without a range check. DetermineStatusIcons tests it before using it as an
    // index.
    mpBrain->mubAttitude = ubAttitude;
    // Last, when body, belongings and attitude are in place.
    Wait(mulStartAnimation);
}

bool RZElementActorSoldier::Serialize(KWFile& file)
{
    if (!Toolbox::ValidateStream(file, "RZElementActorSoldier"))
        return false;
    // The same calls serve saving and loading, so their order is the layout of the section:
    // counter, suspect, then the NPC's part.
    if (!Value(file, mulAttitudeDetection))
        return false;
    // The pointer helper works on a plain element pointer, so the suspect passes through a local
    // and is narrowed again below.
    RZElement* pSuspect = mpAttitudeSuspect;
    if (!RZSerializeElementPointer(file, pSuspect))
        return false;
    if (file.IsReading())
    {
        // A loaded element that is not a human makes the load fail, as the member's type would be
        // violated. Null is accepted and means no suspect.
        auto* pHuman = dynamic_cast<RZElementActorHuman*>(pSuspect);
        if (pSuspect != nullptr && pHuman == nullptr)
            return Refuse("an attitude suspect that is not a human");
        mpAttitudeSuspect = pHuman;
    }
    return RZElementActorNPC::Serialize(file);
}

// ---- Tick and attitude detection -----------------------------------------------------

bool RZElementActorSoldier::Hourglass()
{
    // Uses up the suspect reported since the last tick, before the NPC's own tick runs.
    UpdateAttitudeDetection();
    // On campaign side 1, a soldier who is no cop and may be killed in self-defence is raised to
    // status 2. The status is only ever raised here, and a 3 is left alone.
    if (!IsCop() && RZElementsCampaign::Get().GetCampaignSide() == 1 && mulLegalStatus < 2 &&
        CanBeKilledInSelfDefence())
        mulLegalStatus = 2;
    return RZElementActorNPC::Hourglass();
}

void RZElementActorSoldier::DetectAttitude(RZElementActorHuman* pPC)
{
    // Suspects are taken only from a soldier in AI state 1 who is not out of order.
    if (pPC == nullptr || IsOutOfOrder() || GetAIState() != 1)
        return;
    // Without a profile a human ranks 0.
    auto Ranking = [](const RZElementActorHuman* pHuman) {
        const RZProfileHuman* pProfile = pHuman->GetProfile();
        return pProfile != nullptr ? pProfile->mslNoticePriority : 0;
    };
    // Only a strictly higher priority keeps the old suspect: with 2 against 2 the newcomer takes
    // over, with 1 it does not. The choice holds until UpdateAttitudeDetection clears it, so a
    // suspect has to be reported again each tick.
    if (mpAttitudeSuspect != nullptr && Ranking(mpAttitudeSuspect) > Ranking(pPC))
        return;
    mpAttitudeSuspect = pPC;
}

void RZElementActorSoldier::UpdateAttitudeDetection()
{
    // The counter comes to rest once it has passed full detection; from then on the suspect is no
    // longer cleared here.
    if (mulAttitudeDetection > kulFullDetection)
        return;
    if (mulAttitudeDetection <= kulFastDetection)
    {
        // In the first stretch a single tick without a suspect throws the progress away.
        if (mpAttitudeSuspect == nullptr)
        {
            mulAttitudeDetection = 0;
            return;
        }
        const RZStateHuman* pState = mpAttitudeSuspect->mpStateHuman;
        // A negative skill would wrap the unsigned counter.
        const int32_t slCharisma = pState != nullptr ? std::max(0, pState->maslSkills[RZSkill::kCharisma]) : 0;
        // Charisma speeds up detection: 30 adds 31 a tick, and the extra 1 lets the counter move
        // even at 0.
        mulAttitudeDetection += static_cast<uint32_t>(slCharisma) + 1;
    }
    else
        ++mulAttitudeDetection;
    mpAttitudeSuspect = nullptr;
}

// ---- Weapon and colours ------------------------------------------------------------

void RZElementActorSoldier::InitializeWithWeaponInHand()
{
    if (GetNumberOfInventoryObjects() == 0)
        return;
    // A gun is preferred; a club is looked for only if there is none. With neither, the soldier
    // keeps empty hands and does not wait.
    RZElementObject* pWeapon = SearchInventoryObject(RZObjectType::kGun, RZObjectSubtype::kNix, 0);
    if (pWeapon == nullptr)
        pWeapon = SearchInventoryObject(RZObjectType::kClub, RZObjectSubtype::kNix, 0);
    if (pWeapon == nullptr)
        return;
    HoldObject(pWeapon);
    Wait(600);
}

void RZElementActorSoldier::SetOutlineColors()
{
    // With a profile only the first three colours are set and the last two keep their values.
    // Without one all five are set.
    if (GetProfile() != nullptr)
    {
        const uint16_t uw = Colour(mpDrawManager, 115, 40, 203);
        mauwOutlineColours[0] = mauwOutlineColours[1] = mauwOutlineColours[2] = uw;
        return;
    }
    const uint16_t uwRed = Colour(mpDrawManager, 255, 0, 0);
    mauwOutlineColours[0] = mauwOutlineColours[1] = mauwOutlineColours[2] = uwRed;
    mauwOutlineColours[3] = Colour(mpDrawManager, 255, 255, 0);
    mauwOutlineColours[4] = Colour(mpDrawManager, 0, 120, 255);
}

// ---- Questions -------------------------------------------------------------------------

uint32_t RZElementActorSoldier::GetCamp() const
{
    // A missing profile is treated as type kOther, here and in MatchesFlags.
    const RZProfileHuman* pProfile = GetProfile();
    const uint32_t ulType = pProfile != nullptr ? pProfile->mulHumanType : RZHumanType::kOther;
    if (ulType == 0 || ulType == RZHumanType::kGangster)
        return 0;
    // Whatever is neither type 0, gangster nor Dravik falls into camp 1.
    return ulType == RZHumanType::kDravik ? 2 : 1;
}

bool RZElementActorSoldier::IsCop() const
{
    const RZProfileHuman* pProfile = GetProfile();
    return pProfile != nullptr && pProfile->mulHumanType == RZHumanType::kCop;
}

bool RZElementActorSoldier::MatchesFlags(uint16_t uwMask)
{
    const RZProfileHuman* pProfile = GetProfile();
    const uint32_t ulType = pProfile != nullptr ? pProfile->mulHumanType : RZHumanType::kOther;
    // One bit of the mask per kind: 4 for Dravik, 8 for gangsters, 16 for all others. A mask of 12
    // thus matches the first two.
    if (ulType == RZHumanType::kDravik)
        return (uwMask & 4) != 0;
    if (ulType == RZHumanType::kGangster)
        return (uwMask & 8) != 0;
    return (uwMask & 16) != 0;
}

int32_t RZElementActorSoldier::GetMaxLifePoints() const
{
    const RZProfileHuman* pProfile = GetProfile();
    if (pProfile == nullptr)
        return RZElementActorNPC::GetMaxLifePoints();
    // Only the low 16 bits count: 70000 would come out as 4464.
    return static_cast<uint16_t>(pProfile->mulMaxLifePoints);
}

int32_t RZElementActorSoldier::GetFightingAbility()
{
    // Cut to 16 bits, so the result lies between 0 and 65535; without a state it is 0.
    return mpStateHuman != nullptr ? static_cast<uint16_t>(mpStateHuman->maslSkills[RZSkill::kCloseCombat]) : 0;
}

int32_t RZElementActorSoldier::GetShootingAbility()
{
    return mpStateHuman != nullptr ? static_cast<uint16_t>(mpStateHuman->maslSkills[RZSkill::kShooting]) : 0;
}

bool RZElementActorSoldier::IsAbleToHelp()
{
    if (IsDead() || IsUnconscious())
        return false;
    const uint32_t ulState = GetAIState();
    // State 3 counts only in its substate 42; in the rest of it the soldier is not free to help.
    return ulState == 1 || ulState == 2 || (ulState == 3 && GetAISubstate() == 42);
}

bool RZElementActorSoldier::IsAbleToFight()
{
    // Beyond being alive and awake, a fighter must be untied, not carried by someone and active.
    if (IsDead() || IsUnconscious() || IsTied() || mpCarrier != nullptr || !mbActive)
        return false;
    const uint32_t ulState = GetAIState();
    return ulState >= 1 && ulState <= 4;
}

bool RZElementActorSoldier::CanBeKilledInSelfDefence()
{
    // Status 3 settles it regardless of the AI. Otherwise the soldier must be in state 3 or 4 with
    // its brain in battle.
    if (mulLegalStatus == 3)
        return true;
    const uint32_t ulState = GetAIState();
    return (ulState == 3 || ulState == 4) && mpBrain->mbBattle;
}

// ---- Health ------------------------------------------------------------------------------

void RZElementActorSoldier::Hurt(uint32_t ulLife, uint32_t ulStun, RZElementActorHuman* pAttacker,
                                 RZElementObject* pWeapon)
{
    if (IsDead())
        return;
    // Taken before the base class applies the damage, since afterwards the change could no longer
    // be told.
    const bool bWasConscious = !IsUnconscious();
    RZElementActorNPC::Hurt(ulLife, ulStun, pAttacker, pWeapon);
    // Experience goes to a player character whose chloroform turned a conscious soldier
    // unconscious. A victim who was already out, or who died of it, earns nothing.
    if (!bWasConscious || IsDead() || !IsUnconscious() || pAttacker == nullptr || !pAttacker->IsPC() ||
        pWeapon == nullptr || pWeapon->mpProfile == nullptr ||
        pWeapon->mpProfile->meSubtype != RZObjectSubtype::kChloroform)
        return;
    pAttacker->AddExperience(pWeapon->mpProfile->meSkill, pWeapon->mpProfile->mslExperience);
}

void RZElementActorSoldier::Kill(RZElement* pKiller, RZElementObject* pWeapon)
{
    // A body killed again rewards nobody twice.
    const bool bWasDead = IsDead();
    RZElementActorNPC::Kill(pKiller, pWeapon);
    if (bWasDead || pKiller == nullptr || pWeapon == nullptr || !pKiller->IsPC())
        return;
    // A bullet counts as the weapon that fired it.
    const auto* pBullet = dynamic_cast<const RZElementBullet*>(pWeapon);
    // The bullet carries the profile of its weapon, so type, skill and experience below are the
    // weapon's.
    const RZProfileObject* pProfile = pBullet != nullptr ? pBullet->mpWeaponProfile : pWeapon->mpProfile;
    if (pProfile == nullptr || (pProfile->meType != RZObjectType::kGun && pProfile->meType != RZObjectType::kClub &&
                                pProfile->meType != RZObjectType::kThrowable))
        return;
    // The cast rests on the IsPC test above: a player character is a human.
    static_cast<RZElementActorHuman*>(pKiller)->AddExperience(pProfile->meSkill, pProfile->mslExperience);
}

void RZElementActorSoldier::Heal(uint32_t ulLife, uint32_t ulStun, RZElement* pSource)
{
    // Healing does not bring back the dead.
    if (IsDead())
        return;
    RZElementActorNPC::Heal(ulLife, ulStun, pSource);
}

// ---- Display and focus ---------------------------------------------------------------------

void RZElementActorSoldier::DetermineStatusIcons(bool& bNothing)
{
    const uint32_t c = mulAttitudeDetection;
    // Shown while detection is under way, or permanently if the option is on. A counter of 0 or
    // one past the full value hides it otherwise.
    if ((gGlobalOptions.mbAIAttributeDisplay || (c >= 1 && c <= kulFullDetection)) && !IsOutOfOrder())
    {
        const uint8_t ubAttitude = GetAttitude();
        // Below the fast limit the picture shows progress, one step per 20: a counter of 45 gives
        // picture 2.
        if (c < kulFastDetection)
        {
            maStatusIcons[1][0] = 1;
            maStatusIcons[1][1] = 343;
            maStatusIcons[1][2] = c / 20;
            bNothing = false;
        }
        else if (ubAttitude <= 5)
        {
            // From the fast limit on, the attitude itself is shown. The bound of 5 matches the
            // table's last index.
            maStatusIcons[1][0] = 1;
            maStatusIcons[1][1] = 344;
            maStatusIcons[1][2] = kaulAttitudePictures[ubAttitude];
            bNothing = false;
        }
    }
    RZElementActorNPC::DetermineStatusIcons(bNothing);
    // Set after the base class has run, so its choice for this slot does not replace it. The icon
    // marks soldiers who may be killed for now; status 3, where that holds permanently, gets none,
    // and neither does camp 1.
    if (!IsUnconscious() && !IsDead() && mulLegalStatus != 3 && CanBeKilledInSelfDefence() && GetCamp() != 1)
    {
        maStatusIcons[2][0] = 0;
        maStatusIcons[2][1] = 285;
        maStatusIcons[2][2] = 0;
        bNothing = false;
    }
}

bool RZElementActorSoldier::IsFocusable(RZfocus focus, const KWGeoPoint2D& point, RZElementActorPC* pPC) const
{
    if (!IsAtLeastFadingDisplayed() || !mbActive)
        return false;
    return RZElementActorNPC::IsFocusable(focus, point, pPC);
}

// ---- Commands ------------------------------------------------------------------------------

uint32_t RZElementActorSoldier::Execute(RZOrder* pOrder)
{
    // Tested before the order is looked at: while frozen the soldier reports 2, and so even a
    // missing order is not reported as done with 3.
    if (mbFrozen)
        return 2;
    if (pOrder == nullptr)
        return 3;
    return RZElementActorNPC::Execute(pOrder);
}

RZanimation RZElementActorSoldier::DetermineMovementAnimation(RZSequenceElementMovement* pElement)
{
    // The base class goes first, so the factor set below is the one that stays on the element.
    // Choosing the animation therefore also changes the speed.
    const RZanimation animation = RZElementActorNPC::DetermineMovementAnimation(pElement);
    if (pElement != nullptr && (pElement->mulFlags & kulSlowedMove) != 0)
        pElement->mfSpeedFactor = 0.8f;
    return animation;
}

void RZElementActorSoldier::GetTransitionFlags(RZSequenceElement* pElement, uint32_t& ulActionFlags,
                                               uint32_t& ulPostureFlags, uint32_t& ulFinalFlags)
{
    // For these commands both flags are fixed at 1 and the final flags are left as the caller set
    // them.
    switch (pElement->mulCommand)
    {
    case 57:
    case 130:
    case 131:
    case 135:
    case 136:
        ulActionFlags = 1;
        ulPostureFlags = 1;
        return;
    default:
        RZElementActorNPC::GetTransitionFlags(pElement, ulActionFlags, ulPostureFlags, ulFinalFlags);
    }
}

RZpriority RZElementActorSoldier::DeterminePriority(RZSequenceElement* pElement)
{
    // A priority already fixed on the element wins over the table below.
    if (pElement->mulPriority != kulPriorityUndetermined)
        return pElement->mulPriority;
    const RZcommand command = pElement->mulCommand;
    if (command == 132)
        return 7;
    // Takes in 133 to 137 as well as 57 and 75; 132 has been dealt with above and ranks as 7.
    // Commands not named here are left to the NPC.
    if ((command >= 133 && command <= 137) || command == 57 || command == 75)
        return 8;
    return RZElementActorNPC::DeterminePriority(pElement);
}
