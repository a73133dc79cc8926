// Life points and unconsciousness, death, the domino effect of a falling
// body, carrying and dropping bodies, and where a moving human will be.
#include <cstdlib>

#include "RZElementActorHuman.h"
#include "RZElementActorPC.h"
#include "RZElementObject.h"
#include "RZElementsEngine.h"
#include "RZFastFindGrid.h"
#include "RZGate.h"
#include "RZLevelEngine.h"
#include "RZLevelTypes.h"
#include "RZPatch.h"
#include "RZSectorLift.h"
#include "RZSectorMotion.h"
#include "RZSequenceElementGeneric.h"
#include "RZSequenceManager.h"
#include "RZStateHuman.h"

namespace
{
// The waiting animation a human falls back to.
constexpr RZanimation kulWait = 600;
// A knock-out deepens past this, and wears off below the floor.
constexpr uint32_t kulUnconsciousFloor = 30;
// What a falling body does to those it topples.
constexpr RZcommand kulDominoCommand = 70;
constexpr uint32_t kulDominoDamage = 3;
constexpr float kfDominoFactor = 10.0f;
// Serves both as the half-width of the quick box test and as the radius of the exact distance test
// in ApplyDominoEffect.
constexpr float kfDominoReach = 15.0f;
// The remark of a soldier that kills, and the line a player character says
// over a soldier it killed.
constexpr RZremark kulKillRemark = 2;
constexpr uint16_t kuwSoldierKilledLine = 6;
constexpr float kfGroundRatio = 0.81915206f;

// Postures in which UpdateUnconsciousness keeps the counter at the floor or above. The carried
// dead are not among them.
bool IsHeldDown(RZposture posture)
{
    return posture == RZPosture::kTiedUp || posture == RZPosture::kHandcuffed || posture == RZPosture::kCarried ||
           posture == RZPosture::kCarriedTiedUp || posture == RZPosture::kCarriedHandcuffed;
}

// A body put down lies as it was carried.
RZposture PutDownPosture(RZposture posture)
{
    switch (posture)
    {
    case RZPosture::kCarried:
        return RZPosture::kLying;
    case RZPosture::kCarriedDead:
        return RZPosture::kDead;
    case RZPosture::kCarriedTiedUp:
        return RZPosture::kTiedUp;
    case RZPosture::kCarriedHandcuffed:
        return RZPosture::kHandcuffed;
    // A posture that is not a carried one comes back unchanged, so DropCarried can pass whatever
    // posture the body has.
    default:
        return posture;
    }
}

// The kind that tells whether a gate leads up: a door's type, another gate's kind.
uint32_t GateKind(const RZGate* pGate)
{
    // The door test comes first because a door is a gate too; its mulKind is not consulted.
    if (const auto* pDoor = dynamic_cast<const RZDoor*>(pGate))
        return pDoor->mulDoorType;
    return pGate->mulKind;
}
}  // namespace

// ---- Damage and healing -----------------------------------------------------------

void RZElementActorHuman::Hurt(uint32_t ulLife, uint32_t ulStun, RZElementActorHuman* pAttacker,
                               RZElementObject* pWeapon)
{
    // A human already dead takes no further damage, so a second lethal blow does not run Kill
    // again from here.
    if (mpStateHuman == nullptr || IsDead())
        return;
    RZElementsEngine& engine = RZElementsEngine::Get();
    const bool bInvulnerable = (IsPC() && engine.IsInvulnerablePC()) || (IsNPC() && engine.IsInvulnerableNPC());
    // What the crime rule weighs: the stun as it was given unless it was converted.
    uint32_t ulWeighed = ulStun;
    // Invulnerability skips the damage but not the crime rule at the end, which then weighs the
    // stun as given.
    if (!bInvulnerable)
    {
        if (ulLife > 0)
        {
            // Capped before the sign is turned: 0xFFFFFFFF cast directly would become -1, and its
            // negation would add a life point instead of taking life.
            const int32_t slLoss = ulLife > 0x7FFFFFFFu ? 0x7FFFFFFF : static_cast<int32_t>(ulLife);
            mpStateHuman->AddLifePoints(-slLoss);
            muwHurtFlash = kuwHurtFlash;
            if (IsDead())
                Kill(pAttacker, pWeapon);
        }
        // Tested after the loss above, so a human this blow has just killed is not stunned, and
        // the division below cannot meet a zero.
        if (ulStun > 0 && mpStateHuman->mslLifePoints > 0)
        {
            // Unsigned: a hurt human is stunned more by the same blow.
            const uint32_t ulU = 100u * ulStun / static_cast<uint32_t>(mpStateHuman->mslLifePoints);
            // The life points are those left after this blow: with 40 left, a stun of 10 becomes
            // 1000 / 40 = 25, while with 100 left it stays 10.
            ulWeighed = ulU;
            AddUnconsciousness(static_cast<int32_t>(ulU), pAttacker);
        }
    }
    // A blow that kills is not reported here, since the victim must still be alive. The sum must
    // not be zero, so a stun that the integer division rounds down to nothing is no assault when
    // no life was taken: a stun of 1 against 150 life points gives 100 / 150 = 0.
    if (pAttacker != nullptr && pAttacker->IsPC() && IsNPC() && !IsDead() && ulWeighed + ulLife != 0 &&
        !CanBeKilledInSelfDefence() && GetLegalStatus() <= 1)
        engine.ReportCrime(pAttacker, this, RZCrimeKind::kAssault);
}

void RZElementActorHuman::Heal(uint32_t ulLife, uint32_t ulStun, RZElement*)
{
    if (mpStateHuman == nullptr)
        return;
    // The same cap as in Hurt keeps a huge amount positive after the cast.
    mpStateHuman->AddLifePoints(ulLife > 0x7FFFFFFFu ? 0x7FFFFFFF : static_cast<int32_t>(ulLife));
    const uint32_t ulCounter = mpStateHuman->mulUnconsciousness;
    // Stops at 0 instead of wrapping: a counter of 20 healed by 50 gives 0. The value goes
    // straight to the state, so the floor that UpdateUnconsciousness applies does not hold here.
    mpStateHuman->SetUnconsciousness(ulCounter > ulStun ? ulCounter - ulStun : 0);
}

// ---- Unconsciousness ----------------------------------------------------------------

void RZElementActorHuman::AddUnconsciousness(int32_t slDelta, RZElement* pSource)
{
    if (mpStateHuman == nullptr)
        return;
    // A negative delta relies on unsigned wrap-around: a counter of 10 with a delta of -25 gives a
    // value that reads as -15 when signed, which UpdateUnconsciousness turns into 0.
    UpdateUnconsciousness(mpStateHuman->mulUnconsciousness + static_cast<uint32_t>(slDelta), pSource, false);
}

// Limits the new value, stores it, and then reacts if the unconscious flag has flipped. A change
// that leaves the flag as it was has no effect beyond the counter.
void RZElementActorHuman::UpdateUnconsciousness(uint32_t ulValue, RZElement*, bool)
{
    if (mpStateHuman == nullptr)
        return;
    // The whole value read as signed: a counter pushed below 0 is 0, and a
    // huge knock-out is the longest, not a wake-up.
    const int32_t slValue = static_cast<int32_t>(ulValue);
    if (slValue < 0)
        ulValue = 0;
    else if (ulValue > RZStateHuman::kulMaxUnconsciousness)
        ulValue = RZStateHuman::kulMaxUnconsciousness;
    // Applied after the limits above, so a counter that was pushed below 0 also ends at 30 for
    // someone tied up, carried alive or locked by a script.
    if (((IsNPC() && IsAIScriptLocked()) || IsHeldDown(GetPosture())) && ulValue < kulUnconsciousFloor)
        ulValue = kulUnconsciousFloor;

    // Remembered before the counter is stored, because storing it may change the flag; read
    // afterwards, the comparison could not show a flip.
    const bool bWas = mpStateHuman->mbUnconscious;
    mpStateHuman->SetUnconsciousness(ulValue);
    if (mpStateHuman->mbUnconscious == bWas)
        return;
    if (!mpStateHuman->mbUnconscious)
    {
        // Perception is back on before ThinkFitAgain runs, so the AI resumes with it already set.
        mulPerceiving = 1;
        if (IsNPC())
            ThinkFitAgain();
    }
    else
    {
        // Perception goes off before the detection update, the same order as in Kill.
        mulPerceiving = 0;
        UpdateDetection(true);
        if (IsPC())
            FriendsGiveComments(false);
    }
    // Reached on falling unconscious and on waking alike, as both replace what the human was doing
    // with the waiting animation.
    Wait(kulWait);
}

// ---- Death ------------------------------------------------------------------------------

void RZElementActorHuman::Kill(RZElement* pKiller, RZElementObject*)
{
    if (mpStateHuman != nullptr)
    {
        // Written directly, so a call that does not come from Hurt also leaves the life points at
        // 0.
        mpStateHuman->mslLifePoints = 0;
        mpStateHuman->SetUnconsciousness(0);
        // Lowering from any value to 0 clears the flag.
        mpStateHuman->mbUnconscious = false;
    }
    mulPerceiving = 0;
    UpdateDetection(true);
    // The dead cannot go on carrying. The body is put down the delayed way, with a search for a
    // free place near the carrier.
    if (mpCarried != nullptr)
        DropCarried(0, false);
    // Null both when there is no killer and when the killer is not a human; the remarks below need
    // a human to speak them.
    auto* pHumanKiller = dynamic_cast<RZElementActorHuman*>(pKiller);
    if (pHumanKiller == nullptr)
        return;
    if (pHumanKiller->IsSoldier())
        pHumanKiller->AISay(kulKillRemark, 0, -1);
    // Needs a soldier as victim and a player character as killer, whereas the remark above depends
    // on the killer alone.
    if (IsSoldier() && pHumanKiller->IsPC())
        pHumanKiller->HeroSpeaking(kuwSoldierKilledLine, 0, -1);
}

// ---- Domino ------------------------------------------------------------------------------

void RZElementActorHuman::ApplyDominoEffect(RZElementActorHuman* pAttacker)
{
    const KWGeoVector3D& heading = mpSprite->mv3Direction3D;
    const KWGeoVector2D v(heading.x, heading.y);
    // Without a heading there is no front: the dot product below would be 0 for everyone and
    // nobody could be toppled.
    if (v.x == 0.0f && v.y == 0.0f)
        return;
    RZSequenceManager* pManager = RZSequenceManager::mpInstance;
    if (pManager == nullptr)
        return;
    const KWGeoPoint2D p = GetPositionGround();
    // Decides whether one human is hit. The attacker and the falling human are left out, and null
    // is accepted because the cast in the second loop can yield it.
    auto Topple = [&](RZElementActorHuman* pOther) {
        if (pOther == nullptr || pOther == pAttacker || pOther == this)
            return;
        // Someone already lying is skipped, as is anyone in another sector, however near on the
        // map.
        if (pOther->GetPosture() != RZPosture::kStanding || pOther->mpSprite->mpSector != mpSprite->mpSector ||
            !pOther->IsActiveAndOutsideBuilding())
            return;
        const KWGeoPoint2D q = pOther->GetPositionGround();
        const KWGeoVector2D d(q.x - p.x, q.y - p.y);
        // A cheap box test before the exact one.
        if (std::abs(d.x) >= kfDominoReach || std::abs(d.y) >= kfDominoReach)
            return;
        // Hits those inside the circle and in front of the body. With heading (1, 0), an offset of
        // (10, 10) passes as 200 < 225 and the dot product is 10; (12, 12) passes the box but
        // fails with 288; (-5, 0) lies behind and fails.
        if (d.x * d.x + d.y * d.y >= kfDominoReach * kfDominoReach || v * d <= 0.0f)
            return;
        // The damage goes through the sequence manager and not through a direct call to Hurt. It
        // names the attacker, not the falling human, as the one behind it.
        auto* pDamage = new RZSequenceElementDamage(1, kulDominoCommand, pOther, pAttacker, nullptr, kulDominoDamage,
                                                    0, kfDominoFactor);
        pManager->LaunchSequenceElement(nullptr, 0, pDamage);
    };
    const KWList<RZElementActorHuman*>& npcs = RZElementsEngine::Get().GetNPCs();
    for (int32_t sl = 0; sl < npcs.Size(); ++sl)
        Topple(npcs.Get(sl));
    const KWList<RZLevelElement*>& pcs = RZLevelEngine::Get().GetPlayerCharacters();
    for (int32_t sl = 0; sl < pcs.Size(); ++sl)
        Topple(dynamic_cast<RZElementActorHuman*>(pcs.Get(sl)));
}

// ---- Carrying -------------------------------------------------------------------------------

void RZElementActorHuman::SetCarrier(RZElementActorHuman* pCarrier)
{
    if (pCarrier != nullptr)
    {
        // The two pointers mirror each other and are set together; the null case below undoes
        // both.
        mpCarrier = pCarrier;
        pCarrier->mpCarried = this;
        // DisableAnticollisionIffBlockingDoor returns early while this flag is set, so clearing it
        // lets the door test run afresh once the body is put down.
        mbAnticollisionDisabled = false;
        return;
    }
    if (mpCarrier == nullptr)
        return;
    mpCarrier->mpCarried = nullptr;
    // The body keeps facing as its carrier did, wrapped to the sixteen directions: 17 becomes 1.
    // This reads the carrier, so mpCarrier may be cleared only afterwards.
    mpSprite->mulGoalHeading = mpCarrier->mpSprite->mulHeading & 15u;
    mpCarrier = nullptr;
}

void RZElementActorHuman::DropCarried(int32_t, bool bImmediate)
{
    RZElementActorHuman* pBody = mpCarried;
    if (pBody == nullptr)
        return;
    RZSprite& body = *pBody->mpSprite;
    const RZSprite& carrier = *mpSprite;
    // Obstacle, layer and sector come from the carrier in both cases below, before the body gets a
    // position.
    body.SetObstacle(carrier.GetObstacle());
    body.muwLayer = carrier.muwLayer;
    body.mpSector = carrier.mpSector;
    if (bImmediate)
    {
        body.SetPositionMap(carrier.GetPositionMap());
        body.ComputePositionAll();
        body.ComputeDisplayOrder(nullptr, false);
    }
    else
    {
        // The box of a lying body, moved to the carrier's point, is what the grid must find room
        // for. Without a grid or a free place the target stays the carrier's own position.
        KWGeoBoundingBox2D box = body.GetMoveBox(RZPosture::kLying) + KWGeoVector2D(carrier.GetCurrentPointMap());
        KWGeoPoint2D target = carrier.GetPositionMap();
        if (mpFastFindGrid != nullptr &&
            mpFastFindGrid->FindAuthorizedPosition(box, carrier.GetPositionMap(), carrier.muwLayer))
            target = box.GetCenter();
        // The target is stored on the body and not applied to its sprite here, unlike in the
        // immediate case.
        pBody->mbPositionMapDelayed = true;
        pBody->mDelayedPositionMap = target;
        body.mulPositionValid = RZPositionValid::kAll;
    }
    SetStates(RZPosture::kStanding, 0);
    // The posture has to be mapped from the carried one, so it is read before anything else
    // changes it.
    pBody->SetStates(PutDownPosture(pBody->GetPosture()), 0);
    pBody->Wait(kulWait);
    pBody->SetCarrier(nullptr);
    // SetCarrier has already cleared this when the body knew its carrier; it returns early when it
    // did not, and this line covers that case.
    mpCarried = nullptr;
}

void RZElementActorHuman::ChangeLayerAndSector(uint16_t uwLayer, RZSectorMotionArea* pArea)
{
    RZElementActor::ChangeLayerAndSector(uwLayer, pArea);
    // The body follows its carrier through the base class method, which changes the body alone and
    // does not pass the change on to anything it might hold itself.
    if (IsPC() && mpCarried != nullptr)
        mpCarried->RZElementActor::ChangeLayerAndSector(uwLayer, pArea);
}

// ---- Obstacles ---------------------------------------------------------------------------------

void RZElementActorHuman::GetRepulsiveObjects(KWList<RZRepulsivePoint*>& points, KWList<RZRepulsiveLine*>&,
                                              RZSpriteElement*)
{
    // In these postures the human adds no point, so it pushes nobody away.
    const RZposture posture = GetPosture();
    if (posture == RZPosture::kCurrent || posture == RZPosture::kInFlight || posture >= RZPosture::kCount)
        return;
    // A range test: it depends on the lying, bound and carried postures standing together in the
    // enumeration, in this order.
    if (posture >= RZPosture::kLying && posture <= RZPosture::kCarriedHandcuffed)
    {
        if (mbIntersectsCorpse)
            mRepulsivePoint.SetForce(kfCorpseRadius, kfCorpseStrength);
        else
            mRepulsivePoint.SetForce(kfLyingRadius, kfLyingStrength);
    }
    else
        mRepulsivePoint.SetForce(kfStandingRadius, kfStandingStrength);
    const KWGeoPoint2D& position = mpSprite->GetPositionMap();
    mRepulsivePoint.x = position.x;
    mRepulsivePoint.y = position.y;
    // The list receives a pointer to a member, not a copy, so the human must outlive the use of
    // the list. Its force and position are refreshed on each call.
    points.InsertLast(&mRepulsivePoint);
}

void RZElementActorHuman::DisableAnticollisionIffBlockingDoor()
{
    // This method can set the flag but does not clear it; SetCarrier does when the body is picked
    // up.
    if (mbAnticollisionDisabled || mpFastFindGrid == nullptr)
        return;
    RZLocation location;
    mpSprite->GetLocation(location);
    const KWArray<RZGate*>& gates = mpFastFindGrid->GetGateTable();
    for (int32_t sl = 0; sl < gates.Size(); ++sl)
    {
        const auto* pDoor = dynamic_cast<const RZDoor*>(gates.Get(sl));
        // Gates that are not doors, doors without a patch and doors whose patch is in another
        // state than 1 cannot be blocked by this body.
        if (pDoor == nullptr || pDoor->mpPatch == nullptr || pDoor->mpPatch->mulCurrent != 1)
            continue;
        if (pDoor->ABodyThereWouldBlockThisDoor(location))
        {
            mbAnticollisionDisabled = true;
            return;
        }
    }
}

// ---- Forecast -----------------------------------------------------------------------------------

void RZElementActorHuman::ForecastDestinationForIA(RZLocation& location, int32_t& slDirection)
{
    const RZSprite& sprite = *mpSprite;
    RZGate* pGate = sprite.mpGate;
    const bool bFromSecond = sprite.mbSavedFlag1 != 0;
    bool bUp = false;
    // While passing a door the forecast is the far side of the gate, not the present place.
    if (IsPassingDoor() && pGate != nullptr)
    {
        const uint32_t ulKind = GateKind(pGate);
        // The kind tells the way when going from the first side to the second. Kind 4 passed from
        // the second side therefore ends at mLocationFirst with bUp false.
        const bool bKindUp = ulKind == 2 || ulKind == 4 || ulKind == 6;
        if (bFromSecond)
        {
            location = pGate->mLocationFirst;
            bUp = !bKindUp;
        }
        else
        {
            location = pGate->mLocationSecond;
            bUp = bKindUp;
        }
    }
    else
    {
        sprite.GetLocation(location);
        // A level movement counts as down, so a human standing still in a lift is expected at the
        // low door.
        bUp = sprite.mv3Forecast.z > 0.0f;
    }

    RZSector* pArea = location.mpSector;
    if (pArea != nullptr && (pArea->mType & RZSectorType::kLift) != 0)
    {
        if (auto* pLift = dynamic_cast<RZSectorLift*>(pArea))
        {
            RZDoor* pExit = bUp ? pLift->mpHighDoor : pLift->mpLowDoor;
            // A lift without that door leaves the location as it is, but the direction is still
            // taken from the lift.
            if (pExit != nullptr)
                location = pExit->mLocationSecond;
            slDirection = bUp ? pLift->GetHighExitDirection() : pLift->GetLowExitDirection();
            return;
        }
    }
    // A human entering a building is expected to leave by another gate. The early returns in this
    // block leave slDirection as the caller passed it.
    if (pArea != nullptr && (pArea->mType & RZSectorType::kBuilding) != 0 && bFromSecond)
    {
        auto* pBuilding = dynamic_cast<RZSectorMotionArea*>(pArea);
        if (pBuilding == nullptr)
            return;
        const KWArray<RZSectorMotionArea::Gate>& gates = pBuilding->marrayGates;
        if (gates.Size() < 2)
            return;
        // Draw only when some gate differs from the one being passed: with
        // every gate the same, a draw would never end.
        bool bOther = false;
        for (int32_t sl = 0; sl < gates.Size() && !bOther; ++sl)
            bOther = gates.Get(sl).mpGate != pGate;
        if (!bOther)
            return;
        RZGate* pChosen = nullptr;
        do
            pChosen = gates.Get(std::rand() % gates.Size()).mpGate;
        while (pChosen == pGate);
        // A gate entry may be null and still differ from the one being passed, so the draw can end
        // on it.
        if (pChosen == nullptr)
            return;
        location = pChosen->mLocationSecond;
        const KWGeoVector2D v(pChosen->mLocationFirst, pChosen->mLocationSecond);
        slDirection = v.GetSector0to15(kfGroundRatio);
        return;
    }
    // The fallback for open ground, and also for a sector marked as a lift that is not an
    // RZSectorLift.
    slDirection = static_cast<int32_t>(sprite.mulHeading);
}
