// The soldier's grenades: throwing one, the alert, fleeing or throwing back.
#include "RZArtificialMalignity.h"

#include "RZAIPorts.h"
#include "RZElementActorSoldier.h"
#include "RZElementObject.h"
#include "RZFastFindGrid.h"
#include "RZLevelEngine.h"
#include "RZPointTrajectory.h"
#include "RZProfile.h"
#include "RZSequenceElementGeneric.h"
#include "RZSequenceManager.h"
#include "RZSightObstacle.h"

namespace
{
constexpr RZcommand kulThrow = 55;
constexpr RZcommand kulPickUp = 57;
constexpr RZfield kulFieldTarget = 0;
constexpr RZfield kulFieldObject = 1;
constexpr RZfield kulFieldAim = 5;
constexpr RZremark kulRemarkEatThis = 3;
constexpr RZposture kulStanding = 1;
constexpr float kfSectorRatio = 0.81915206f;
// The fuse ticks a grenade must have left to be worth picking up, and how
// near it must lie.
constexpr uint32_t kulRelaunchFuse = 50;
constexpr float kfRelaunchReach = 50.0f;

float Range(const RZElementObject& grenade) { return grenade.mpProfile != nullptr ? grenade.mpProfile->mfRange : 0.0f; }

float SquareDistance3D(const KWGeoVector3D& a, const KWGeoVector3D& b)
{
    const KWGeoVector3D d = a - b;
    return d * d;
}

void Launch(RZElementActorNPC& body, RZSequenceElementGeneric* pElement)
{
    if (body.mpSequenceManager != nullptr)
        body.mpSequenceManager->LaunchSequenceElement(nullptr, 0, pElement);
    else
        delete pElement;
}

void LaunchThrow(RZElementActorNPC& body, const KWGeoPoint3D& aim, RZElementObject* pGrenade)
{
    auto* pThrow = new RZSequenceElementGeneric(1, kulThrow, &body);
    pThrow->SetProperty(kulFieldAim, aim);
    pThrow->SetProperty(kulFieldTarget, static_cast<RZElement*>(nullptr));
    pThrow->SetProperty(kulFieldObject, static_cast<RZElement*>(pGrenade));
    Launch(body, pThrow);
}
}  // namespace

bool RZArtificialMalignity::MaybeLaunchGrenade()
{
    RZElementActorHuman* pTarget = mpSurrenderedTo;
    if (mbHasGrenade == 0 || mlistThem.Size() < 2 || pTarget == nullptr)
        return false;
    const RZSprite& target = *pTarget->GetSprite();
    const KWGeoVector3D& still = target.GetPosition3D();
    const KWGeoVector3D& before = target.mv3FlightPosition3D;
    if (still.x != before.x || still.y != before.y || still.z != before.z)
        return false;
    RZElementActorNPC& body = *mpBrainOwner;
    RZElementObject* pGrenade = body.SearchInventoryObject(RZObjectType::kThrowable, RZObjectSubtype::kGrenade, 0);
    if (pGrenade == nullptr)
    {
        mbHasGrenade = 0;
        return false;
    }
    KWGeoPoint3D aim(still);
    aim.x += static_cast<float>(RZAIRandom::Draw() % 50 - 25);
    aim.y += static_cast<float>(RZAIRandom::Draw() % 50 - 25);

    const RZProfileObject& profile = *pGrenade->mpProfile;
    KWGeoPoint3D hand;
    body.ComputeHandPoint(hand, -666.0f);
    pGrenade->ComputeTrajectory(hand, aim, 5.0f, 0.3f * static_cast<float>(profile.mslWeight), 0.4f);
    const KWList<RZPointTrajectory>& trajectory = pGrenade->GetSprite()->GetTrajectory();
    if (trajectory.Size() == 0)
        return false;
    const KWGeoVector3D& last = trajectory.GetLast().mPosition;
    KWGeoPoint3D landing(last);
    landing.z += 10.0f;

    // Most actors stand far off, and their map point alone rules them out
    // before anything is asked of them as humans: the map x is the 3D x, the
    // map y is the 3D y less the height, and the belt is 5 to 25 above the
    // feet, so whatever the height the belt lies at least
    // sqrt(dx^2 + g^2 / 2) away, g being how far the map y's offset from the
    // landing falls outside [5 - landing z, 25 - landing z]. Enemies between
    // the two radii change nothing, so their line of sight is never tested.
    const float fOuter = 0.6f * profile.mfRange;
    const float fOuterSquare = fOuter * fOuter;
    const float fInner = 0.4f * profile.mfRange;
    const float fInnerSquare = fInner * fInner;
    // The slack keeps float rounding from ruling out anyone the exact test keeps.
    const float fOuterBound = fOuterSquare + 1.0f;
    const float fBeltLow = 5.0f - landing.z;
    const float fBeltHigh = 25.0f - landing.z;
    const uint32_t ulCamp = body.GetCamp();
    const RZFastFindGrid* pGrid = body.mpFastFindGrid;
    const KWList<RZLevelElement*>& actors = RZLevelEngine::Get().GetActors();
    uint32_t ulVictims = 0;
    for (int32_t sl = 0, slCount = actors.Size(); sl < slCount; ++sl)
    {
        RZLevelElement* pActor = actors.Get(sl);
        RZLevelPositionInterface* pPosition = pActor->GetPositionInterface();
        if (pPosition == nullptr)
            continue;
        const KWGeoPoint2D& map = pPosition->GetPositionMap();
        const float dx = map.x - landing.x;
        const float fOffset = map.y - landing.y;
        const float g = fOffset < fBeltLow ? fBeltLow - fOffset : fOffset > fBeltHigh ? fOffset - fBeltHigh : 0.0f;
        if (dx * dx + 0.5f * g * g > fOuterBound || !pActor->IsHuman() || pActor->IsDead())
            continue;
        auto* pHuman = dynamic_cast<RZElementActorHuman*>(pActor);
        if (pHuman == nullptr)
            continue;
        KWGeoPoint3D belt;
        pHuman->ComputeBeltPoint(belt);
        const float fSquare = SquareDistance3D(belt, landing);
        if (fSquare > fOuterSquare)
            continue;
        const bool bSpared = pActor->IsCivilian() || pHuman->GetCamp() == ulCamp;
        if (!bSpared && fSquare > fInnerSquare)
            continue;
        if (pGrid != nullptr && !pGrid->IsReachable(landing, belt, RZSightObstacleType::kProjectiles))
            continue;
        if (bSpared)
            return false;
        ++ulVictims;
    }
    if (ulVictims < 2)
        return false;
    Say(kulRemarkEatThis, 0, -1);
    SetState(AISTATE_ATTACKING, SUBSTATE_ATTACKING_LAUNCHING_GRENADE);
    LaunchThrow(body, aim, pGrenade);
    return true;
}

bool RZArtificialMalignity::MaybeRelaunchGrenade(RZElementObject* pGrenade)
{
    if (pGrenade == nullptr || pGrenade->mulFuse < kulRelaunchFuse)
        return false;
    RZElementActorNPC& body = *mpBrainOwner;
    if (SquareDistance3D(pGrenade->GetSprite()->GetPosition3D(), body.GetSprite()->GetPosition3D()) >
            kfRelaunchReach * kfRelaunchReach ||
        body.GetPosture() != kulStanding)
        return false;
    // One soldier goes for a grenade at a time.
    const KWArray<RZElementActorSoldier*>& soldiers = RZAIEngine::Get().GetSoldiers();
    for (int32_t sl = 0; sl < soldiers.Size(); ++sl)
    {
        const uint32_t ulSubstate = soldiers.Get(sl)->GetAISubstate();
        if (ulSubstate >= SUBSTATE_ATTACKING_GRENADEALERT_APPROACHING &&
            ulSubstate <= SUBSTATE_ATTACKING_GRENADEALERT_THROWING)
            return false;
    }
    SetState(AISTATE_ATTACKING, SUBSTATE_ATTACKING_GRENADEALERT_TAKING);
    body.InstantlyHideWeapon();
    auto* pPickUp = new RZSequenceElementGeneric(1, kulPickUp, &body);
    pPickUp->SetProperty(kulFieldObject, static_cast<RZElement*>(pGrenade));
    Launch(body, pPickUp);
    return true;
}

void RZArtificialMalignity::GrenadeAlert(RZElementObject* pGrenade)
{
    if (pGrenade == nullptr)
        return;
    const float fRange = Range(*pGrenade);
    const KWGeoVector3D own = mpBrainOwner->GetSprite()->GetPosition3D();
    const KWArray<RZElementActorSoldier*>& soldiers = RZAIEngine::Get().GetSoldiers();
    for (int32_t sl = 0; sl < soldiers.Size(); ++sl)
    {
        RZElementActorSoldier* pSoldier = soldiers.Get(sl);
        if (SquareDistance3D(pSoldier->GetSprite()->GetPosition3D(), own) > fRange * fRange)
            continue;
        if (auto* pBrain = dynamic_cast<RZArtificialIntelligence*>(&pSoldier->GetBrain()))
            pBrain->Think(CALL_GRENADE, pGrenade);
    }
}

void RZArtificialMalignity::GrenadeReaction()
{
    // A grenade that went off before a save comes back as none: the fight goes on.
    auto* pGrenade = dynamic_cast<RZElementObject*>(mpDutyClearedElement);
    if (pGrenade == nullptr)
    {
        BattleDecisions();
        return;
    }
    if (MaybeRelaunchGrenade(pGrenade))
        return;
    const KWGeoVector3D& at = pGrenade->GetSprite()->GetPosition3D();
    RZLocation cover;
    if (ProposeGoodGrenadeCoverLocation(at, cover))
    {
        SetState(AISTATE_ATTACKING, SUBSTATE_ATTACKING_GRENADEALERT_RUNNING);
        GoTo(cover, kuwGotoRun, 1.0f);
        return;
    }
    Panic(pGrenade->GetSprite()->GetPositionMap(), 8, ALERT_RED);
}

void RZArtificialMalignity::ThrowGrenadeBack()
{
    RZElementActorNPC& body = *mpBrainOwner;
    // Only a grenade in the soldier's own hands goes back: one that went off
    // while he reached for it has left his inventory.
    auto* pGrenade = dynamic_cast<RZElementObject*>(mpDutyClearedElement);
    if (pGrenade == nullptr || !body.HasInventoryObject(pGrenade))
    {
        BattleDecisions();
        return;
    }
    const KWGeoPoint3D aim = PositionToPoint3D(pGrenade->mLocationThrow, false);
    RZSprite& sprite = *body.GetSprite();
    const KWGeoVector3D& own = sprite.GetPosition3D();
    const auto ulSector = static_cast<uint32_t>(KWGeoVector2D(aim.x - own.x, aim.y - own.y).GetSector0to15(kfSectorRatio));
    sprite.mulHeading = ulSector;
    sprite.mulGoalHeading = ulSector;
    SetState(AISTATE_ATTACKING, SUBSTATE_ATTACKING_GRENADEALERT_THROWING);
    LaunchThrow(body, aim, pGrenade);
}
