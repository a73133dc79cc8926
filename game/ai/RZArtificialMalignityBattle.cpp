// The soldier's fight: pre-battle and battle decisions, targets, weapons,
// shooting, cover, combat locations, clubs, hostages and civilians. The
// primary target is the brain's first element reference, mpSurrenderedTo.
#include "RZArtificialMalignity.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <vector>

#include "KWGeoVector2D.h"
#include "RZAIPoints.h"
#include "RZAIPorts.h"
#include "RZElementActorCivilian.h"
#include "RZElementActorSoldier.h"
#include "RZElementObject.h"
#include "RZElementsEngine.h"
#include "RZFastFindGrid.h"
#include "RZProfile.h"
#include "RZSectorMotion.h"
#include "RZSequence.h"
#include "RZSequenceElement.h"
#include "RZSequenceElementGeneric.h"
#include "RZSequenceManager.h"

namespace
{
constexpr RZcommand kulLeaveCoverPosture = 48;
constexpr RZcommand kulTakeInHand = 49;
constexpr RZcommand kulMenace = 51;
constexpr RZcommand kulShot = 53;
constexpr RZcommand kulReload = 54;
constexpr RZcommand kulClubHit = 59;
constexpr RZcommand kulHandsUp = 73;

constexpr RZfield kulFieldObject = 2;
constexpr RZfield kulFieldAmmunition = 3;
constexpr RZfield kulFieldTarget = 4;

constexpr RZposture kulLying = 6;
// Passed to GetSector0to15 when a direction between two ground points is turned into one of the
// sixteen sectors.
constexpr float kfMapRatio = 0.81915206f;
// Starting bound of the cover search, tested with >=, so a free point exactly 200 units off on its
// larger axis is already refused.
constexpr float kfCoverRange = 200.0f;
constexpr float kfFriendRange = 500.0f;
// Measured as the larger of the two axis differences, so hostages are looked for in a square
// around the soldier and not in a circle.
constexpr float kfHostageRange = 10000.0f;

// Remarks said in a fight.
constexpr RZremark kulRemarkDie = 1;
constexpr RZremark kulRemarkDontMove = 8;

// Human class masks of a camp's friends, for the line of fire.
uint16_t FriendMask(uint32_t ulCamp)
{
    // Each mask is bit 2 plus one bit of its own: 10 is 8 + 2, 18 is 16 + 2 and 6 is 4 + 2. Any
    // camp other than 0 and 1 takes the last case.
    switch (ulCamp)
    {
    case 0: return 10;
    case 1: return 18;
    default: return 6;
    }
}

// Takes ownership of pElement in both outcomes: the body's sequence manager receives it, or it is
// deleted when the body has none. Callers can therefore pass a fresh new expression and must not
// touch the element afterwards.
void Launch(RZElementActorHuman& body, RZSequenceElement* pElement)
{
    if (body.mpSequenceManager == nullptr)
    {
        delete pElement;
        return;
    }
    body.mpSequenceManager->LaunchSequenceElement(__FILE__, __LINE__, pElement);
}

void LaunchWithObject(RZElementActorHuman& body, RZcommand command, RZElementObject* pObject)
{
    auto* pElement = new RZSequenceElementGeneric(1, command, &body);
    // The cast to the RZElement base picks the pointer type the property is stored as; passing the
    // derived pointer could select another overload or another address.
    pElement->SetProperty(kulFieldObject, static_cast<RZElement*>(pObject));
    Launch(body, pElement);
}

// Accepts null and returns null for it, so callers can hand over mpHeldObject without first asking
// whether the hands are empty.
const RZProfileObject* ProfileOf(const RZElementObject* pObject)
{
    return pObject != nullptr ? pObject->mpProfile : nullptr;
}

bool IsOfType(const RZElementObject* pObject, RZtypeObject type)
{
    const RZProfileObject* pProfile = ProfileOf(pObject);
    return pProfile != nullptr && pProfile->meType == type;
}

// The sector under the sprite may be of a kind that is no motion area, or absent; the cast then
// gives null and the answer is false.
bool IsOnCornice(const RZElementActorHuman& human)
{
    const auto* pArea = dynamic_cast<const RZSectorMotionArea*>(human.GetSprite()->GetSector());
    return pArea != nullptr && pArea->mbCornice;
}

// Compares the position with the flight position exactly, without a tolerance: the smallest
// difference on one axis counts as moving.
bool IsStandingStill(const RZElement& element)
{
    const RZSprite& sprite = *element.GetSprite();
    return sprite.mv3Position3D.x == sprite.mv3FlightPosition3D.x &&
           sprite.mv3Position3D.y == sprite.mv3FlightPosition3D.y &&
           sprite.mv3Position3D.z == sprite.mv3FlightPosition3D.z;
}

// The larger axis difference, cheaper than a true distance because it needs no root. Points (0, 0)
// and (30, 40) are 40 apart here, against 50 in a straight line.
float MaxNorm(const KWGeoPoint2D& a, const KWGeoPoint2D& b)
{
    return std::max(std::fabs(a.x - b.x), std::fabs(a.y - b.y));
}

// The ground point of a 3D point.
KWGeoPoint2D MapPoint(const KWGeoPoint3D& point) { return KWGeoPoint2D(point.x, point.y - point.z); }

// Combat locations of one evaluation: kept between calls so that the battle
// decision allocates nothing once warm.
thread_local std::vector<RZLocation> tvecCombatLocations;

// Fills vec with spots the body can reach in a straight line, in sixteen directions and in steps
// of 25 up to 200 units, so at most 16 x 8 = 128 entries. The old content is dropped first, and
// without a grid the result is empty. The body's own position is not among them.
void CollectCombatLocations(RZElementActorHuman& body, std::vector<RZLocation>& vec)
{
    vec.clear();
    const RZFastFindGrid* pGrid = RZFastFindGrid::mpFastFindGrid;
    if (pGrid == nullptr)
        return;
    const RZLocation own = RZArtificialIntelligence::Position(&body, false);
    // The box belongs to the current posture, so the same ground can yield different spots for a
    // body that stands and one that lies.
    const KWGeoBoundingBox2D box = body.GetSprite()->GetMoveBox(body.GetPosture());
    for (uint8_t ubSector = 0; ubSector < 16; ++ubSector)
    {
        KWGeoVector2D u;
        u.SetSector0to15(ubSector, 1.0f);
        // Tries the longest stretch first, because one authorized stretch settles the whole
        // direction and saves the shorter tests.
        for (int32_t slDistance = 200; slDistance >= 25; slDistance -= 25)
        {
            const KWGeoPoint2D to(own.x + static_cast<float>(slDistance) * u.x,
                                  own.y + static_cast<float>(slDistance) * u.y);
            if (!pGrid->IsStraightMovementAuthorized(own, to, own.muwLayer, box))
                continue;
            // Every shorter step on an authorized stretch is taken over untested. If 200 and 175
            // are refused and 150 passes, the spots at 150, 125, 100, 75, 50 and 25 are added. All
            // of them keep the body's own layer and sector.
            for (int32_t sl = slDistance; sl >= 25; sl -= 25)
                vec.emplace_back(KWGeoPoint2D(own.x + static_cast<float>(sl) * u.x, own.y + static_cast<float>(sl) * u.y),
                                 own.muwLayer, own.mpSector);
            // Without this the next shorter distance would pass as well and add the same spots
            // again.
            break;
        }
    }
}
}  // namespace

// ---- Pre-battle decisions ---------------------------------------------------------------

void RZArtificialMalignity::MakePreBattleDecisions()
{
    // May be null; each attitude below has to cope with that, and a missing target counts as
    // showing no gun.
    RZElementActorHuman* pTarget = mpSurrenderedTo;
    const bool bGun = pTarget != nullptr && pTarget->GetVisibleWeaponType(mpOwner) == RZObjectType::kGun;
    const bool bCornice = IsOnCornice(*mpOwner);
    uint32_t ulDecision = PREBATTLE_FIGHT;
    switch (mAttitude)
    {
    case ATTITUDE_PASSIVE:
        // An alerted passive soldier fights whatever he faces. Otherwise only a visible gun makes
        // him surrender, and anything less is ignored.
        ulDecision = mbAlerted ? PREBATTLE_FIGHT : bGun ? PREBATTLE_SURRENDER : PREBATTLE_IGNORE;
        break;
    case ATTITUDE_RUN_FOR_HELP:
        // On a cornice a soldier facing a gun approaches instead of surrendering; the coward below
        // follows the same rule and differs only in fleeing where this one runs for help.
        ulDecision = bGun ? (bCornice ? PREBATTLE_APPROACH_ON_CORNICE : PREBATTLE_SURRENDER) : PREBATTLE_RUN_FOR_HELP;
        break;
    case ATTITUDE_COWARD:
        ulDecision = bGun ? (bCornice ? PREBATTLE_APPROACH_ON_CORNICE : PREBATTLE_SURRENDER) : PREBATTLE_FLEE;
        break;
    case ATTITUDE_VENGEFUL:
        // Without an alert he fights only those he already holds an opinion about, so an unknown
        // or missing target is left alone.
        if (!mbAlerted && (pTarget == nullptr || GetOpinionAboutHuman(pTarget) == OPINION_NONE))
            ulDecision = PREBATTLE_IGNORE;
        else
            ulDecision = bCornice ? PREBATTLE_APPROACH_ON_CORNICE : PREBATTLE_FIGHT;
        break;
    default:
        // Guards and zealots, and an attitude no script may set, stand their ground.
        if (bCornice)
            ulDecision = PREBATTLE_APPROACH_ON_CORNICE;
        else
            ulDecision = !bGun || mpOwner->mpHeldObject != nullptr ? PREBATTLE_FIGHT : PREBATTLE_SURRENDER;
        break;
    }
    // Fight mode needs a gun or club, in the hand or in the inventory. The flag is written for
    // this decision alone; the others leave it to CarryOutPreBattleDecisions.
    if (ulDecision == PREBATTLE_FIGHT)
        mbFightMode = IsOfType(mpOwner->mpHeldObject, RZObjectType::kGun) ||
                      IsOfType(mpOwner->mpHeldObject, RZObjectType::kClub) ||
                      mpOwner->SearchInventoryObject(RZObjectType::kGun, RZObjectSubtype::kNix, 0) != nullptr ||
                      mpOwner->SearchInventoryObject(RZObjectType::kClub, RZObjectSubtype::kNix, 0) != nullptr;
    switch (ulDecision)
    {
    case PREBATTLE_APPROACH_ON_CORNICE:
    case PREBATTLE_RUN_FOR_HELP: SetAlertStatus(ALERT_YELLOW, 0); break;
    case PREBATTLE_FIGHT: SetAlertStatus(ALERT_RED, 0); break;
    default: SetAlertStatus(ALERT_GREEN, 0); break;
    }
    // Stored so that CarryOutPreBattleDecisions acts on it without deciding again; it decides by
    // itself only while this still reads PREBATTLE_NONE.
    mPreBattleDecision = ulDecision;
}

// Turns the stored decision into action. Cases that return have fully handled the situation; those
// that break go on to the common end, which switches fight mode on, calls friends and enters
// BattleDecisions.
void RZArtificialMalignity::CarryOutPreBattleDecisions()
{
    if (mPreBattleDecision == PREBATTLE_NONE)
        MakePreBattleDecisions();
    RZElementActorHuman* pTarget = mpSurrenderedTo;
    switch (mPreBattleDecision)
    {
    case PREBATTLE_APPROACH_ON_CORNICE:
        mbFightMode = false;
        // There is nobody to approach, so the soldier drops the matter before any state is set.
        if (pTarget == nullptr)
        {
            ReturnToDuty(0);
            return;
        }
        SetState(AISTATE_ATTACKING, SUBSTATE_ATTACKING_APPROACHING_CORNICE);
        GoNear(Position(pTarget, false), 60.0f, 0);
        return;
    case PREBATTLE_SURRENDER:
        mbFightMode = false;
        // Friends are told before Surrender runs. With b360 false, only soldiers who detect this
        // one within 180 degrees are called.
        IAmInTrouble(pTarget, false);
        Surrender();
        return;
    case PREBATTLE_RUN_FOR_HELP:
        mbFightMode = false;
        // A known target refreshes the alert location; without one the last stored location is
        // used for the search.
        if (pTarget != nullptr)
            mAlertLocation = Position(pTarget, false);
        if (RunToLookForHelp(mAlertLocation))
        {
            IAmInTrouble(pTarget, false);
            return;
        }
        // No help could be looked for, so the decision is rewritten to a fight and the break leads
        // into the common end, which also undoes the fight mode cleared above.
        mPreBattleDecision = PREBATTLE_FIGHT;
        break;
    case PREBATTLE_IGNORE: ReturnToDuty(0); return;
    case PREBATTLE_FLEE:
        mbFightMode = false;
        Flee();
        return;
    default: break;
    }
    mbFightMode = true;
    IAmInTrouble(pTarget, false);
    BattleDecisions();
}

// ---- Lists and targets ---------------------------------------------------------------------

void RZArtificialMalignity::ReinitializeThemList()
{
    mlistThem.Clear();
    const uint32_t ulEnemies = mpOwner->mlDetectables[RZDetectableKind::kHostileHuman].GetSize();
    for (uint32_t ul = 0; ul < ulEnemies; ++ul)
    {
        // Only enemies seen at this moment enter the list, so it has to be rebuilt before each
        // battle decision.
        if (!mpOwner->IsEnemySeen(ul))
            continue;
        auto* pEnemy = dynamic_cast<RZElementActorHuman*>(mpOwner->GetEnemy(ul));
        // Only the dead are kept out here. Enemies who are merely out of order stay listed, which
        // is why GetNewPrimaryTarget and EvaluateCombatLocation test for them again.
        if (pEnemy != nullptr && !pEnemy->IsDead())
            mlistThem.InsertLast(pEnemy);
    }
}

// Collects the soldiers of the same camp who can fight and whom the owner detects all around. The
// owner is not filtered out here, so users of mlistHumans skip him themselves.
void RZArtificialMalignity::ReinitializeUsList()
{
    mlistHumans.Clear();
    const uint32_t ulCamp = mpOwner->GetCamp();
    const KWList<RZElementActorHuman*>& listNPCs = RZElementsEngine::Get().GetNPCs();
    for (int32_t sl = 0; sl < listNPCs.Size(); ++sl)
    {
        RZElementActorHuman* pNPC = listNPCs.Get(sl);
        if (pNPC == nullptr || !pNPC->IsSoldier() || pNPC->GetCamp() != ulCamp || !pNPC->IsAbleToFight())
            continue;
        if (mpOwner->IsDetecting360Degrees(pNPC))
            mlistHumans.InsertLast(pNPC);
    }
}

// Picks the listed enemy with the lowest score, where the score is the distance plus penalties.
// Returns null when the list is empty or no candidate qualifies, and BattleDecisions then sends
// the soldier back to duty.
RZElementActorHuman* RZArtificialMalignity::GetNewPrimaryTarget(uint16_t /*uwFlags*/)
{
    RZElementActorHuman* pBest = nullptr;
    float fBest = FLT_MAX;
    for (int32_t sl = 0; sl < mlistThem.Size(); ++sl)
    {
        RZElementActorHuman* pCandidate = mlistThem.Get(sl);
        if (pCandidate == nullptr || pCandidate->IsOutOfOrder())
            continue;
        // A candidate already farther off than the best score on this measure is dropped before
        // the distance and opinion are worked out, since penalties can only raise a score.
        if (MaxNormDistance(pCandidate) > fBest)
            continue;
        float fScore = Distance(pCandidate);
        // FLT_MAX excludes the candidate outright, because the comparison below is strict and the
        // best score also starts at FLT_MAX. A vengeful soldier thus leaves strangers alone unless
        // he is already menacing.
        if (mAttitude == ATTITUDE_VENGEFUL && GetOpinionAboutHuman(pCandidate) == OPINION_NONE &&
            mCurrentState != AISTATE_MENACING)
            fScore = FLT_MAX;
        else if (pCandidate->GetPosture() == kulLying)
            fScore += 1000.0f;
        // Flags 1 and 2 weigh a human's engagement count, which no body keeps
        // and no caller asks for: they add nothing.
        if (fScore < fBest)
        {
            pBest = pCandidate;
            fBest = fScore;
        }
    }
    return pBest;
}

// ---- Weapons -------------------------------------------------------------------------------------

uint32_t RZArtificialMalignity::DecideAboutWeapon(RZElementObject*& pObject)
{
    pObject = nullptr;
    RZElementObject* pHeld = mpOwner->mpHeldObject;
    const RZProfileObject* pProfile = ProfileOf(pHeld);
    auto UsableGun = [this]() {
        return mpOwner->SearchInventoryObject(RZObjectType::kGun, RZObjectSubtype::kNix, 1);
    };
    auto Club = [this]() { return mpOwner->SearchInventoryObject(RZObjectType::kClub, RZObjectSubtype::kNix, 0); };
    if (pProfile != nullptr && pProfile->meType == RZObjectType::kGun)
    {
        if (pHeld->mulQuantity > 0)
        {
            pObject = pHeld;
            // A cop first arrests a target he has not warned; once the opinion is OPINION_WARNED
            // the same loaded gun leads to WEAPON_SHOOT.
            if (mpOwner->IsCop() && (mpSurrenderedTo == nullptr || GetOpinionAboutHuman(mpSurrenderedTo) != OPINION_WARNED))
                return WEAPON_ARREST;
            return WEAPON_SHOOT;
        }
        // The ammunition must share the subtype of the held gun. The object returned is the
        // ammunition, not the gun; TakeOrReloadWeapon reads the gun from the hand.
        if ((pObject = mpOwner->SearchInventoryObject(RZObjectType::kAmmo, pProfile->meSubtype, 0)) != nullptr)
            return WEAPON_RELOAD;
        if ((pObject = UsableGun()) != nullptr)
            return WEAPON_TAKE_GUN;
        if ((pObject = Club()) != nullptr)
            return WEAPON_TAKE_CLUB;
        return WEAPON_NONE;
    }
    if (pProfile != nullptr && pProfile->meType == RZObjectType::kClub)
    {
        // A club in hand gives way to a gun from the inventory, so a soldier changes back as soon
        // as he owns one he can use.
        if ((pObject = UsableGun()) != nullptr)
            return WEAPON_TAKE_GUN;
        pObject = pHeld;
        return WEAPON_HIT_WITH_CLUB;
    }
    // Reached with empty hands or with an object that is neither gun nor club.
    if ((pObject = UsableGun()) != nullptr)
        return WEAPON_TAKE_GUN;
    if ((pObject = Club()) != nullptr)
        return WEAPON_TAKE_CLUB;
    RegisterLogLine(LOGLINE_CUSTOM, 0);
    return WEAPON_NONE;
}

// ---- The battle decision -----------------------------------------------------------------

void RZArtificialMalignity::GetBattleOverview(uint16_t /*uwFlags*/) { BattleDecisions(); }

// One round of the fight: rebuilds both lists, settles the target, then starts a single action.
// Where the action needs a later look, a timer is launched with it. It can be entered again from
// ShootOnEnemy and AttackEnemyWithClub when their preconditions fail.
void RZArtificialMalignity::BattleDecisions()
{
    // Both lists come first, since target choice, the allied shooting test and the scoring of
    // combat locations all read them.
    ReinitializeUsList();
    ReinitializeThemList();

    RZElementActorHuman* pTarget = mpSurrenderedTo;
    if (pTarget != nullptr && pTarget->IsCivilian())
    {
        mbFightMode = true;
        // A civilian target is pursued only while still in order and detected. After that, visible
        // enemies take over through the common path below, and with none the soldier looks around.
        if (!pTarget->IsOutOfOrder() && mpOwner->IsDetecting360Degrees(pTarget))
        {
            AttackCivilian(static_cast<RZElementActorCivilian*>(pTarget));
            return;
        }
        if (mlistThem.Size() == 0)
        {
            SetState(AISTATE_WONDERING, SUBSTATE_WONDERING_LOOKING_1);
            LaunchTimer(10);
            return;
        }
    }
    else if (KillHostagesIfAny())
        return;

    // Player characters in sight are raised to at least OPINION_HOSTILE before the target is
    // chosen, because GetNewPrimaryTarget reads the opinions of a vengeful soldier.
    for (int32_t sl = 0; sl < mlistThem.Size(); ++sl)
        if (RZElementActorHuman* pEnemy = mlistThem.Get(sl); pEnemy != nullptr && pEnemy->IsPC())
            if (GetOpinionAboutHuman(pEnemy) < OPINION_HOSTILE)
                UpdateOpinionAboutHuman(pEnemy, OPINION_HOSTILE);
    // The previous target gets no preference: each round picks anew, so a nearer enemy replaces
    // him.
    pTarget = mpSurrenderedTo = GetNewPrimaryTarget(0);
    if (pTarget == nullptr)
    {
        ReturnToDuty(0);
        return;
    }
    mbFightMode = true;

    // The weapon is still on its way to the hand. Returning before StopAll leaves that running,
    // and the timer brings the next look.
    if ((mCurrentSubstate == SUBSTATE_ATTACKING_RISING_FIREARM || mCurrentSubstate == SUBSTATE_ATTACKING_RISING_CLUB) &&
        mpOwner->mpHeldObject == nullptr)
    {
        LaunchTimer(50);
        return;
    }

    StopAll();
    if (MaybeLaunchGrenade())
        return;

    RZElementObject* pObject = nullptr;
    uint32_t ulDecision = DecideAboutWeapon(pObject);
    RZCoverPoint* pCover = nullptr;
    RZLocation better;
    // Only a soldier ready to shoot thinks about position; one who must reload or take a weapon
    // does that first.
    if (ulDecision == WEAPON_SHOOT)
    {
        if (mpCoverPoint != nullptr)
        {
            KWGeoPoint3D threat;
            pTarget->ComputeDetectionPoint(threat);
            // IsGoodCoverPoint answers zero for good cover, so any other value means the point no
            // longer serves against this target.
            if (mpCoverPoint->IsGoodCoverPoint(threat) != 0)
                ulDecision = WEAPON_LEAVE_COVER;
        }
        else if (mCurrentSubstate != SUBSTATE_ATTACKING_RUNNING_TO_BETTER_POSITION_TURN && IsAnyAlliedShooting())
        {
            // Cover is preferred, and combat locations are scored only when no cover point fits.
            // Both wait until an ally is already shooting.
            if ((pCover = GetNearestGoodCoverPoint()) != nullptr)
                ulDecision = WEAPON_RUN_TO_COVER;
            else if (ProposeGoodCombatLocation(better))
                ulDecision = WEAPON_BETTER_LOCATION;
        }
    }

    switch (ulDecision)
    {
    case WEAPON_TAKE_GUN:
    case WEAPON_TAKE_CLUB:
    case WEAPON_RELOAD: TakeOrReloadWeapon(ulDecision, pObject); break;
    case WEAPON_SHOOT:
        // Two separate questions: whether the target can be shot at all, and whether a friend
        // stands in the way. Failing the first makes the soldier approach; failing the second
        // makes him wait 20 and face the target.
        if (mpOwner->CanShoot(pTarget))
        {
            if (CanShootWithoutKillingFriend(pTarget))
                ShootOnEnemy(pTarget);
            else
            {
                SetState(AISTATE_ATTACKING, SUBSTATE_ATTACKING_WAITING_BECAUSE_FRIEND_IN_LINE_OF_FIRE);
                Face(pTarget, false);
                LaunchTimer(20);
            }
        }
        else
        {
            const RZProfileObject* pHeld = ProfileOf(mpOwner->mpHeldObject);
            // Stops at 70 percent of the weapon's range, so a range of 300 gives 210 units.
            // Without a profile 200 is used.
            const float fRadius = pHeld != nullptr ? 0.7f * pHeld->mfRange : 200.0f;
            SetState(AISTATE_ATTACKING, SUBSTATE_ATTACKING_APPROACHING);
            GoNear(Position(pTarget, false), fRadius, kuwGotoRun);
            // When GoNear leaves this flag set, it is consumed here and the soldier waits facing
            // the target instead of staying in the approaching state.
            if (mbDeferredReachpoint)
            {
                mbDeferredReachpoint = false;
                SetState(AISTATE_ATTACKING, SUBSTATE_ATTACKING_WAITING_BECAUSE_FRIEND_IN_LINE_OF_FIRE);
                Face(pTarget, false);
                LaunchTimer(20);
            }
        }
        break;
    case WEAPON_ARREST:
    {
        Face(pTarget, false);
        LaunchWithObject(*mpOwner, kulMenace, mpOwner->mpHeldObject);
        // The hands-up element goes to the target's own body, not the soldier's, and only for a
        // player character while the engine's surrender state is on.
        if (pTarget->IsPC() && RZAIEngine::Get().GetSurrenderState())
            Launch(*pTarget, new RZSequenceElementGeneric(1, kulHandsUp, pTarget));
        Say(kulRemarkDontMove, 0, -1);
        SetState(AISTATE_MENACING, SUBSTATE_MENACING_ARRESTING_ENEMY);
        LaunchTimer(40);
        break;
    }
    case WEAPON_HIT_WITH_CLUB: AttackEnemyWithClub(pTarget); break;
    case WEAPON_NONE:
    {
        // Objects lying nearby come before a weapon stock, and fleeing is what remains when
        // neither exists.
        if (RefillInventoryWithNearbyObjects())
            return;
        mbFightMode = false;
        RZPointWeaponStock* pStock = GetNearestWeaponStockPoint();
        if (pStock == nullptr)
        {
            Flee();
            return;
        }
        SetState(AISTATE_FLEEING, SUBSTATE_FLEEING_RUN_TO_GET_NEW_WEAPONS);
        GoTo(*pStock, kuwGotoRun, 1.0f);
        mAlertLocation = Position(pTarget != nullptr ? pTarget : mpOwner, false);
        break;
    }
    case WEAPON_RUN_TO_COVER:
        // The point is claimed before the run begins, so that other soldiers searching meanwhile
        // find it occupied.
        UpdateCoverPoint(pCover);
        SetState(AISTATE_ATTACKING, SUBSTATE_ATTACKING_RUNNING_TO_COVER);
        GoTo(*pCover, kuwGotoRun, 1.0f);
        break;
    case WEAPON_LEAVE_COVER:
        // Frees the point at once, before the posture is left, and clears mpCoverPoint so that
        // later shots count as shots from the open.
        UpdateCoverPoint(nullptr);
        SetState(AISTATE_ATTACKING, SUBSTATE_ATTACKING_LEAVING_COVER);
        Launch(*mpOwner, new RZSequenceElementGeneric(1, kulLeaveCoverPosture, mpOwner));
        break;
    case WEAPON_BETTER_LOCATION:
        SetState(AISTATE_ATTACKING, SUBSTATE_ATTACKING_RUNNING_TO_BETTER_POSITION);
        GoTo(better, kuwGotoRun, 1.0f);
        break;
    default: break;
    }
}

// Raising a weapon and reloading go the same way whoever the target is.
void RZArtificialMalignity::TakeOrReloadWeapon(uint32_t ulDecision, RZElementObject* pObject)
{
    if (ulDecision == WEAPON_RELOAD)
    {
        auto* pReload = new RZSequenceElementGeneric(1, kulReload, mpOwner);
        // The reload element carries both objects: the gun taken from the hand and the ammunition
        // found by DecideAboutWeapon.
        pReload->SetProperty(kulFieldObject, static_cast<RZElement*>(mpOwner->mpHeldObject));
        pReload->SetProperty(kulFieldAmmunition, static_cast<RZElement*>(pObject));
        Launch(*mpOwner, pReload);
        SetState(AISTATE_ATTACKING, SUBSTATE_ATTACKING_LOADING);
        return;
    }
    const RZsubstate rising =
        ulDecision == WEAPON_TAKE_GUN ? SUBSTATE_ATTACKING_RISING_FIREARM : SUBSTATE_ATTACKING_RISING_CLUB;
    // While the matching substate lasts, the order is not given again, so repeated decisions do
    // not launch the same movement twice.
    if (mCurrentSubstate != rising)
    {
        LaunchWithObject(*mpOwner, kulTakeInHand, pObject);
        SetState(AISTATE_ATTACKING, rising);
    }
}

// ---- Shooting ---------------------------------------------------------------------------------

bool RZArtificialMalignity::IsAnyAlliedShooting()
{
    for (int32_t sl = 0; sl < mlistHumans.Size(); ++sl)
    {
        RZElementActorHuman* pFriend = mlistHumans.Get(sl);
        if (pFriend == nullptr || pFriend == mpOwner || !pFriend->IsNPC())
            continue;
        // Pauses between shots count as shooting too, so the answer does not flicker while an ally
        // is between two bursts.
        switch (pFriend->GetAISubstate())
        {
        case SUBSTATE_ATTACKING_SHOOTING:
        case SUBSTATE_ATTACKING_SHOOTING_PAUSE:
        case SUBSTATE_ATTACKING_SHOOTING_FROM_COVER:
        case SUBSTATE_ATTACKING_SHOOTING_FROM_COVER_PAUSE: return true;
        default: break;
        }
    }
    return false;
}

// Asks the engine whether a friend of the camp stands between hand and target. Both ends are moved
// 10 units along the line of fire: with the hand at 0 and the target at 100, the stretch tested
// runs from 10 to 110.
bool RZArtificialMalignity::CanShootWithoutKillingFriend(RZElementActorHuman* pEnemy)
{
    if (pEnemy == nullptr)
        return false;
    KWGeoPoint3D hand;
    mpOwner->ComputeHandPoint(hand, -666.0f);
    KWGeoPoint3D target;
    pEnemy->ComputeDetectionPoint(target);
    KWGeoVector3D d(target.x - hand.x, target.y - hand.y, target.z - hand.z);
    const float fLength = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    // An enemy at the hand itself leaves no direction to shift along.
    if (fLength > 0.0f)
    {
        const float fScale = 10.0f / fLength;
        d = KWGeoVector3D(d.x * fScale, d.y * fScale, d.z * fScale);
    }
    else
        d = KWGeoVector3D(0.0f, 0.0f, 0.0f);
    const KWGeoPoint3D from(hand.x + d.x, hand.y + d.y, hand.z + d.z);
    const KWGeoPoint3D to(target.x + d.x, target.y + d.y, target.z + d.z);
    // The mask limits the search to friends, so null means that none was found, not that the enemy
    // will be hit.
    return RZElementsEngine::Get().FindVictim(from, to, FriendMask(mpOwner->GetCamp())) == nullptr;
}

void RZArtificialMalignity::ShootOnEnemy(RZElementActorHuman* pEnemy)
{
    RZElementObject* pGun = mpOwner->mpHeldObject;
    if (pGun == nullptr || pEnemy == nullptr)
    {
        BattleDecisions();
        return;
    }
    mpSurrenderedTo = pEnemy;
    // Must be read before SetState below changes the substate, or the remark would never be said.
    if (mCurrentSubstate == SUBSTATE_ATTACKING_REACTIONTIME)
        Say(kulRemarkDie, 0, -1);
    SetState(AISTATE_ATTACKING,
             mpCoverPoint != nullptr ? SUBSTATE_ATTACKING_SHOOTING_FROM_COVER : SUBSTATE_ATTACKING_SHOOTING);
    if (!pEnemy->IsCivilian())
        IAmInTrouble(pEnemy, true);
    // Only a machine gun fires bursts; any other gun, of a subtype without
    // rules too, fires once.
    uint32_t ulShots = 1;
    const RZProfileObject* pProfile = ProfileOf(pGun);
    if (pProfile != nullptr && pProfile->meSubtype == RZObjectSubtype::kMachinegun)
        ulShots = 5 + static_cast<uint32_t>(RZAIRandom::Draw() % 3);
    // A burst is cut to the rounds in the gun: a remainder of 2 asks for 5 + 2 = 7 shots, and with
    // 4 rounds left 4 are fired.
    ulShots = std::min(ulShots, pGun->mulQuantity);
    // Tested before the sequence is created, so nothing is allocated that no manager could take
    // over.
    if (ulShots == 0 || mpOwner->mpSequenceManager == nullptr)
        return;
    auto* pSequence = new RZSequence;
    // Shots are numbered from 1, each with an element of its own aimed at the same enemy.
    for (uint32_t ul = 1; ul <= ulShots; ++ul)
    {
        auto* pShot = new RZSequenceElementGeneric(ul, kulShot, mpOwner);
        pShot->SetProperty(kulFieldTarget, static_cast<RZElement*>(pEnemy));
        pShot->AppendToSequence(pSequence);
    }
    mpOwner->mpSequenceManager->LaunchSequence(__FILE__, __LINE__, pSequence);
}

// Tells friendly soldiers who detect this one that he is in trouble, giving the enemy's position
// as the place. Their brains react inside this call. Does nothing without an enemy.
void RZArtificialMalignity::IAmInTrouble(RZElementActorHuman* pEnemy, bool b360)
{
    if (pEnemy == nullptr)
        return;
    RZStimulus stimulus;
    stimulus.mType = EVENT_SEESFRIENDINTROUBLE;
    stimulus.mulPayloadKind = RZPayloadKind::kCombatInfo;
    stimulus.mInfo.mCombatInfo.mpHumanInTrouble = mpOwner;
    stimulus.mInfo.mCombatInfo.mLocation = Position(pEnemy, false);
    const uint32_t ulCamp = mpOwner->GetCamp();
    const KWArray<RZElementActorSoldier*>& arraySoldiers = RZAIEngine::Get().GetSoldiers();
    for (uint32_t ul = 0; ul < arraySoldiers.GetSize(); ++ul)
    {
        RZElementActorSoldier* pSoldier = arraySoldiers.Get(static_cast<int32_t>(ul));
        if (pSoldier == nullptr || pSoldier == mpOwner || !pSoldier->IsAbleToHelp() || pSoldier->GetCamp() != ulCamp)
            continue;
        if (!(b360 ? pSoldier->IsDetecting360Degrees(mpOwner) : pSoldier->IsDetecting180Degrees(mpOwner)))
            continue;
        if (auto* pBrain = dynamic_cast<RZArtificialIntelligence*>(&pSoldier->GetBrain()))
        {
            // Each brain gets its own copy, so whatever Think changes in its argument cannot reach
            // the next soldier.
            RZStimulus call = stimulus;
            pBrain->Think(call);
        }
    }
}

// ---- Cover ------------------------------------------------------------------------------------

void RZArtificialMalignity::UpdateCoverPoint(RZCoverPoint* pCoverPoint)
{
    if (mpCoverPoint != nullptr)
        mpCoverPoint->mbOccupied = false;
    mpCoverPoint = pCoverPoint;
    if (mpCoverPoint != nullptr)
        mpCoverPoint->mbOccupied = true;
}

RZCoverPoint* RZArtificialMalignity::GetNearestGoodCoverPoint()
{
    RZElementActorHuman* pTarget = mpSurrenderedTo;
    if (pTarget == nullptr)
        return nullptr;
    KWGeoPoint3D threat;
    pTarget->ComputeDetectionPoint(threat);
    const KWGeoPoint2D t = MapPoint(threat);
    const KWGeoPoint2D p = Position(mpOwner, true);
    // Points from the target to the soldier and serves as the reference direction for the side
    // test below.
    const KWGeoVector2D v(p.x - t.x, p.y - t.y);
    RZCoverPoint* pBest = nullptr;
    float fBest = kfCoverRange;
    for (int32_t sl = 0; sl < marrayCoverPoints.Size(); ++sl)
    {
        RZCoverPoint* pCover = marrayCoverPoints.Get(sl);
        if (pCover == nullptr || pCover->mbOccupied)
            continue;
        const float fDistance = MaxNorm(*pCover, p);
        if (fDistance >= fBest)
            continue;
        // Keeps only points on the soldier's side of the target. With the target at (0, 0) and the
        // soldier at (100, 0), cover at (40, 60) gives 4000 and stays, while (-40, 60) gives -4000
        // and is dropped.
        if ((pCover->x - t.x) * v.x + (pCover->y - t.y) * v.y <= 0.0f)
            continue;
        // The test against the threat comes last, so it runs only for points that would beat the
        // best one so far.
        if (pCover->IsGoodCoverPoint(threat) != 0)
            continue;
        pBest = pCover;
        fBest = fDistance;
    }
    return pBest;
}

// ---- Combat locations ------------------------------------------------------------------------

void RZArtificialMalignity::CreateListOfCombatLocations(KWList<RZLocation>& list)
{
    std::vector<RZLocation>& vec = tvecCombatLocations;
    CollectCombatLocations(*mpOwner, vec);
    for (const RZLocation& location : vec)
        list.InsertLast(location);
}

// Scores a spot for fighting, higher being better, from the walk, the enemies who can reach it and
// the friends around it. A walk of 100 costs 200; one armed enemy looking three sectors away adds
// 600, and being the only one adds 3000, which makes 3400.
int32_t RZArtificialMalignity::EvaluateCombatLocation(RZLocation& candidate, RZLocation& own)
{
    KWGeoPoint3D point = PositionToPoint3D(candidate, false);
    point.z += 40.0f;
    int32_t slScore = static_cast<int32_t>(-2.0f * MaxNorm(candidate, own));

    const RZFastFindGrid* pGrid = RZFastFindGrid::mpFastFindGrid;
    int32_t slArmed = 0;
    int32_t slUnarmed = 0;
    for (int32_t sl = 0; sl < mlistThem.Size(); ++sl)
    {
        RZElementActorHuman* pEnemy = mlistThem.Get(sl);
        if (pEnemy == nullptr || pEnemy->IsOutOfOrder())
            continue;
        KWGeoPoint3D hand;
        pEnemy->ComputeHandPoint(hand, -666.0f);
        // Enemies without a clear line from their hand to the spot count neither as armed nor as
        // unarmed.
        if (pGrid == nullptr || !pGrid->IsReachable(hand, point, RZsightObstacleType{2}))
            continue;
        if (pEnemy->GetVisibleWeaponType(mpOwner) == RZObjectType::kGun)
        {
            ++slArmed;
            const KWGeoVector2D toPoint(point.x - hand.x, point.y - hand.y);
            // Rewards spots away from where the armed enemy is heading, by 200 for each sector of
            // difference.
            slScore += 200 * toPoint.ComputeAbsoluteSectorDifference(
                                 static_cast<int32_t>(pEnemy->GetSprite()->mulHeading), 1.0f);
        }
        else
            ++slUnarmed;
    }
    // A spot no enemy can reach is marked down by 10000, as there is no one to fight from it.
    // Facing only unarmed enemies is best, two of them giving 5600, and the base shrinks as more
    // guns bear on the spot. From two armed enemies on, the unarmed no longer count.
    switch (slArmed)
    {
    case 0: slScore += slUnarmed == 0 ? -10000 : 5000 + 300 * slUnarmed; break;
    case 1: slScore += 3000 + 300 * slUnarmed; break;
    case 2: slScore += 500; break;
    case 3: slScore += 300; break;
    case 4: slScore += 200; break;
    default: slScore += 100; break;
    }

    RZElementActorHuman* pTarget = mpSurrenderedTo;
    for (int32_t sl = 0; sl < mlistHumans.Size(); ++sl)
    {
        RZElementActorHuman* pFriend = mlistHumans.Get(sl);
        // Moving friends are left out, since their place and heading will not hold.
        if (pFriend == nullptr || pFriend == mpOwner || !IsStandingStill(*pFriend) ||
            MaxNormDistance(pFriend) >= kfFriendRange)
            continue;
        const KWGeoPoint2D friendGround = pFriend->GetPositionGround();
        const KWGeoVector2D toCandidate(candidate.x - friendGround.x, candidate.y - friendGround.y);
        // The spot lies where this friend is heading, within one sector. The penalty dwarfs the
        // base scores above, so such a spot wins only against others as bad.
        if (toCandidate.ComputeAbsoluteSectorDifference(static_cast<int32_t>(pFriend->GetSprite()->mulHeading), 1.0f) <= 1)
            slScore -= 50000;
        if (pTarget != nullptr)
        {
            const KWGeoPoint2D targetGround = pTarget->GetPositionGround();
            const KWGeoVector2D toFriend(friendGround.x - candidate.x, friendGround.y - candidate.y);
            const KWGeoVector2D toTarget(targetGround.x - candidate.x, targetGround.y - candidate.y);
            // Seen from the spot, friend and target lie in nearly the same direction, so the
            // friend could stand in the line of fire. This adds to the penalty above, up to 100000
            // for one friend.
            if (toFriend.ComputeAbsoluteSectorDifference(toTarget.GetSector0to15(kfMapRatio), 1.0f) <= 1)
                slScore -= 50000;
        }
    }
    return slScore;
}

// Finds the best scored spot around the soldier. Returns true only if one beats his present
// position; otherwise proposed holds that position.
bool RZArtificialMalignity::ProposeGoodCombatLocation(RZLocation& proposed)
{
    RZLocation own = Position(mpOwner, false);
    proposed = own;
    const int32_t slOwn = EvaluateCombatLocation(own, own);
    int32_t slBest = slOwn;
    std::vector<RZLocation>& vec = tvecCombatLocations;
    // The loop below holds references into this shared buffer, so nothing called from it may
    // collect locations again.
    CollectCombatLocations(*mpOwner, vec);
    for (RZLocation& candidate : vec)
    {
        const int32_t slScore = EvaluateCombatLocation(candidate, own);
        // Strictly greater, so a tie keeps the earlier choice and the soldier does not move for an
        // equal score.
        if (slScore > slBest)
        {
            slBest = slScore;
            proposed = candidate;
        }
    }
    return slBest > slOwn;
}

// ---- Clubs, civilians, hostages ------------------------------------------------------------

void RZArtificialMalignity::AttackEnemyWithClub(RZElementActorHuman* pEnemy)
{
    if (mpOwner->mpHeldObject == nullptr)
    {
        BattleDecisions();
        return;
    }
    if (MaybeLaunchGrenade())
        return;
    if (pEnemy == nullptr)
    {
        BattleDecisions();
        return;
    }
    mpSurrenderedTo = pEnemy;
    mAlertLocation = Position(pEnemy, false);
    if (pEnemy->IsOutOfOrder())
    {
        BattleDecisions();
        return;
    }
    if (mCurrentSubstate == SUBSTATE_ATTACKING_REACTIONTIME)
        Say(kulRemarkDie, 0, -1);
    const KWGeoPoint2D& here = mpOwner->GetSprite()->GetPositionMap();
    const float fX = mAlertLocation.x - here.x;
    const float fY = mAlertLocation.y - here.y;
    const float fSquared = fX * fX + fY * fY;
    // Distances stay squared to avoid the root: 900 stands for 30 units and 4900 for 70. An offset
    // of (18, 24) gives 324 + 576 = 900 and still hits.
    if (fSquared <= 900.0f)
    {
        SetState(AISTATE_ATTACKING, SUBSTATE_ATTACKING_HITTING_CLUB);
        Launch(*mpOwner, new RZSequenceElementInteraction(1, kulClubHit, mpOwner, pEnemy));
    }
    else if (mAttitude == ATTITUDE_GUARD && fSquared > 4900.0f)
    {
        Face(pEnemy, false);
        SetState(AISTATE_ATTACKING, SUBSTATE_ATTACKING_GUARD_WAITING_CLUB);
        LaunchTimer(20);
    }
    else
    {
        SetState(AISTATE_ATTACKING, SUBSTATE_ATTACKING_CHARGING_CLUB);
        RZLocation destination;
        int32_t slDirection = 0;
        // The charge aims at where the enemy is expected to go, not where he stands, and the short
        // timer allows the aim to be corrected.
        pEnemy->ForecastDestinationForIA(destination, slDirection);
        GoNear(destination, 20.0f, kuwGotoRun);
        LaunchTimer(10);
    }
}

// The civilian version of the weapon choice: the civilian becomes the primary target, and no
// cover, better location or friend in the line of fire is considered.
void RZArtificialMalignity::AttackCivilian(RZElementActorCivilian* pCivilian)
{
    if (pCivilian == nullptr)
        return;
    mpSurrenderedTo = pCivilian;
    RZElementObject* pObject = nullptr;
    const uint32_t ulDecision = DecideAboutWeapon(pObject);
    switch (ulDecision)
    {
    case WEAPON_TAKE_GUN:
    case WEAPON_TAKE_CLUB:
    case WEAPON_RELOAD: TakeOrReloadWeapon(ulDecision, pObject); break;
    case WEAPON_SHOOT:
        // Out of a clear shot the soldier stays, faces the civilian and looks again after 20,
        // instead of approaching as he does with an enemy.
        if (mpOwner->CanShoot(pCivilian))
            ShootOnEnemy(pCivilian);
        else
        {
            SetState(AISTATE_ATTACKING, SUBSTATE_ATTACKING_WAITING_BECAUSE_FRIEND_IN_LINE_OF_FIRE);
            Face(pCivilian, false);
            LaunchTimer(20);
        }
        break;
    case WEAPON_HIT_WITH_CLUB: AttackEnemyWithClub(pCivilian); break;
    default: break;
    }
}

// Attacks the nearest living hostage the soldier detects and returns true, which ends the round in
// BattleDecisions. Soldiers of camp 1 never do this.
bool RZArtificialMalignity::KillHostagesIfAny()
{
    if (mpOwner->GetCamp() == 1)
        return false;
    const KWListUnique<RZElementActorCivilian*>& listHostages = RZAIEngine::Get().GetHostages();
    const KWGeoPoint2D& here = mpOwner->GetSprite()->GetPositionMap();
    RZElementActorCivilian* pNearest = nullptr;
    float fNearest = kfHostageRange;
    for (int32_t sl = 0; sl < listHostages.Size(); ++sl)
    {
        RZElementActorCivilian* pHostage = listHostages.Get(sl);
        if (pHostage == nullptr || pHostage->IsDead())
            continue;
        const float fDistance = MaxNorm(pHostage->GetSprite()->GetPositionMap(), here);
        // The distance is compared first, so detection is asked only for hostages nearer than the
        // best so far.
        if (fDistance >= fNearest || !mpOwner->IsDetecting360Degrees(pHostage))
            continue;
        pNearest = pHostage;
        fNearest = fDistance;
    }
    if (pNearest == nullptr)
        return false;
    AttackCivilian(pNearest);
    return true;
}
