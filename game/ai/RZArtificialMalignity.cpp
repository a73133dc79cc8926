// The soldier brain's record: construction, mission start, state changes,
// attitude, opinions, showing the gun on duty, re-arming and giving up a
// surrender.
#include "RZArtificialMalignity.h"

#include <cmath>
#include <cstdint>

#include "KWError.h"
#include "RZAIPoints.h"
#include "RZAIPorts.h"
#include "RZElement.h"
#include "RZElementActorPC.h"
#include "RZElementActorSoldier.h"
#include "RZElementObject.h"
#include "RZFastFindGrid.h"
#include "RZGlobalOptions.h"
#include "RZLevelEngine.h"
#include "RZSequenceElementGeneric.h"
#include "RZSequenceManager.h"
#include "RZSpriteEngine.h"
#include "RZStateHuman.h"

namespace
{
constexpr RZcommand kulCommandTakeInHand = 49;
constexpr RZcommand kulCommandPutAway = 50;
constexpr RZfield kulFieldObject = 2;

// Added to the distance, these costs only rank the finds and exclude none: a club at 100 costs
// 600, so a gun at 550 is fetched first, but the club wins once the gun lies beyond 600.
constexpr uint32_t kulRefillClubCost = 500;
constexpr uint32_t kulRefillThrowableCost = 1000;
// Starting bound for the search: a stock has to lie strictly nearer than this to be considered at
// all.
constexpr float kfStockSearchStart = 1e20f;
// Measured per axis, so the reach is a square of 1000 by 1000 centred on the stock point, not a
// circle.
constexpr float kfStockObjectReach = 500.0f;

// SetState gives up the cover point for every substate not listed here, so a new substate that has
// to keep the cover belongs in this list.
bool IsCoverSubstate(uint32_t ulSubstate)
{
    return ulSubstate == SUBSTATE_ATTACKING_RUNNING_TO_COVER || ulSubstate == SUBSTATE_ATTACKING_COVERING ||
           ulSubstate == SUBSTATE_ATTACKING_SHOOTING_FROM_COVER ||
           ulSubstate == SUBSTATE_ATTACKING_SHOOTING_FROM_COVER_PAUSE ||
           ulSubstate == SUBSTATE_ATTACKING_WAITING_BECAUSE_FRIEND_IN_LINE_OF_FIRE;
}

// Without a sequence manager this does nothing, and the caller gets no sign of it.
void LaunchWithObject(RZElementActorNPC& body, RZcommand command, RZElementObject* pObject)
{
    if (body.mpSequenceManager == nullptr)
        return;
    auto* pElement = new RZSequenceElementGeneric(1, command, &body);
    pElement->SetProperty(kulFieldObject, static_cast<RZElement*>(pObject));
    body.mpSequenceManager->LaunchSequenceElement(__FILE__, __LINE__, pElement);
}

// A coordinate as the report prints it: its integer part, kept to 16 bits.
uint32_t Low16(float f)
{
    // Converting a float outside the int32 range is undefined, so infinities, NaN and huge values
    // print as 0. In range the fraction is cut and the value wraps: 70000.7 gives 4464 and -1.5
    // gives 65535.
    if (!std::isfinite(f) || std::fabs(f) > 2.0e9f)
        return 0;
    return static_cast<uint16_t>(static_cast<int32_t>(f));
}

bool ListHas(const KWList<RZinitialWeaponInfo>& list, RZtypeObject type, RZsubtypeObject subtype)
{
    return list.Find(RZinitialWeaponInfo{type, subtype}, true) != -1;
}

// Lying free in the world: shown and in nobody's hand or inventory.
bool IsOnTheGround(const RZElementObject* pObject) { return pObject->IsVisible() && pObject->mpHolder == nullptr; }
}  // namespace

RZArtificialMalignity::RZArtificialMalignity()
{
    // Assigned directly instead of through SetState, so that construction writes no log line,
    // calls no script and touches no alert status.
    mCurrentState = AISTATE_DEFAULT;
    ++muwGreenAlertSoldiers;
}

// Only the two private seek points belong to the brain. The route and mpCurrentSeekPoint may point
// to the same objects and must not delete them.
RZArtificialMalignity::~RZArtificialMalignity()
{
    delete mpDirectedSeekPoint;
    delete mpCentreSeekPoint;
}

// ---- Mission start -------------------------------------------------------------------

void RZArtificialMalignity::InitOneAI()
{
    // The owner and its sprite must already be attached, as both are used unchecked. The order
    // below matters: kit and opinions first, then a legal position, then the patrol that starts
    // from it.
    RZElementActorNPC& body = *mpBrainOwner;
    const int32_t slLife = body.mpStateHuman != nullptr ? body.mpStateHuman->mslLifePoints : 0;
    mulStartLifePoints = static_cast<uint32_t>(slLife);
    mulStartLifePoints2 = static_cast<uint32_t>(slLife);
    muwStartValue = 50;
    body.mulBrainValue = body.GetSprite()->mulHeading;
    body.InitViewRadius();

    // This list is the kit that CreateShoppingList later compares with the inventory. It is
    // emptied first so that a second call does not double the entries.
    mlistInitialWeapons.Clear();
    const uint32_t ulObjects = body.GetNumberOfInventoryObjects();
    for (uint32_t ul = 0; ul < ulObjects; ++ul)
    {
        const RZElementObject* pObject = body.GetInventoryObject(ul);
        const RZtypeObject type = RZElementObject::TypeOf(pObject);
        const RZsubtypeObject subtype = RZElementObject::SubtypeOf(pObject);
        // A gun is worth nothing without its rounds: ask for them first.
        if (type == RZObjectType::kGun)
            mlistInitialWeapons.InsertLast({RZObjectType::kAmmo, subtype});
        // Each carried object adds its own entry, duplicates included: two equal clubs give two
        // club entries, so losing one of them can be noticed later.
        if (type == RZObjectType::kGun || type == RZObjectType::kAmmo || type == RZObjectType::kClub ||
            type == RZObjectType::kThrowable)
            mlistInitialWeapons.InsertLast({type, subtype});
    }

    InitializeOpinionsAboutPCs();
    mbHasGrenade = body.SearchInventoryObject(RZObjectType::kThrowable, RZObjectSubtype::kGrenade, 0) != nullptr;

    const bool bOk = InitState(AnswerQuestion(QUESTION_SHOW_WEAPON_ON_DUTY, false));
    // A soldier held by a script or any lock bit still gets his path below, but is not sent on his
    // way here.
    const bool bStartsDuty = bOk && mbScriptLocked == 0 && mubLockMask == 0;

    RZSprite* pSprite = body.GetSprite();
    if (const RZFastFindGrid* pGrid = body.mpFastFindGrid)
    {
        const KWGeoPoint2D position = pSprite->GetPositionMap();
        KWGeoBoundingBox2D box = pSprite->GetMoveBox(body.GetPosture());
        // The move box is relative to the sprite, so it is shifted to the map position before it
        // is compared with the grid.
        box += KWGeoVector2D(position);
        if (box.IsSomewhere() && pGrid->GetMapBox().IsIntersecting(box))
        {
            // The search moves the box itself, which is why the new position is read from its
            // centre. If it fails, the soldier stays where he is and the place is reported.
            if (pGrid->FindAuthorizedPosition(box, pSprite->GetLayer()))
            {
                pSprite->SetPositionMap(box.GetCenter());
                pSprite->ComputePositionAll();
            }
            else
            {
                RZAIEngine::Get().AddBadBoxToDisplay(box);
                KWError(false, kpszSourceFile, __LINE__,
                        "NPC at position (%u, %u) stuck in obstacle, unable to find a good position for him.",
                        Low16(position.x), Low16(position.y));
            }
        }
    }

    // Has to follow the correction above, or the stored initial position would be the one inside
    // the obstacle.
    body.StoreInitialPositionParameters();

    mPath.Init(mslPatrolPath);
    // A path the body cannot follow is dropped here, so the waypoint count is read again below
    // instead of being reused.
    if (mPath.GetWaypointCount() > 0 && !mPath.TestIfPathIsFine(&body))
        mPath.Init(-1);
    if (mPath.GetWaypointCount() > 0)
    {
        mbOnRoute = true;
        mTimerSubstate = mCurrentSubstate;
        if (bStartsDuty)
        {
            // ReturnToDuty may itself switch to the substate for showing or hiding the gun.
            // Setting the route substate afterwards would overwrite that.
            SetState(AISTATE_DEFAULT, SUBSTATE_DEFAULT_ENROUTE);
            ReturnToDuty(0);
        }
    }
    else
        mbOnRoute = false;
}

// ---- State changes ---------------------------------------------------------------------

void RZArtificialMalignity::SetState(RZaIState state, RZsubstate substate)
{
    // The old state and substate stay in place until the end of the method, because the steps
    // between compare them with the new ones. The script too is called before they change.
    RegisterLogLine(LOGLINE_STATE_CHANGE, substate);
    // Every state change disarms the timer, even one to the same state, so a caller that wants a
    // timer must arm it after SetState.
    mbTimerArmed = false;

    // On first leaving the default state the soldier swaps his patrol for the alert path, if he
    // has one (-1 means none). The flag keeps later changes from starting that path again from its
    // beginning.
    if (state != AISTATE_DEFAULT && mbAlertPathTaken == 0 && mslAlertPath != -1)
    {
        mbAlertPathTaken = 1;
        mPath.Init(mslAlertPath);
        mbOnRoute = true;
    }

    // The occupied mark sits in the cover point itself. Clearing only the pointer would leave the
    // point blocked with nobody in it.
    if (mpCoverPoint != nullptr && !IsCoverSubstate(substate))
    {
        mpCoverPoint->mbOccupied = false;
        mpCoverPoint = nullptr;
    }

    // The script only hears of the change; its answer cannot refuse it.
    if (mpOwner != nullptr && mpOwner->mpVMCore != nullptr && gGlobalOptions.mbScripts && substate != mCurrentSubstate)
    {
        // States after AISTATE_SEEKING pass mpSurrenderedTo as the subject, so it has to be set
        // before the state change. The filter code is 100 plus the state's number.
        RZElementActorHuman* pSubject = state <= AISTATE_SEEKING ? mpOwner : mpSurrenderedTo;
        PassesScriptFilter(pSubject, 100 + static_cast<int32_t>(state));
    }

    // One case matches no branch on purpose of the order: attacking while still in the reaction
    // time leaves the alert status as it was. Every other state sets it anew.
    if (state == AISTATE_SEEKING)
        SetAlertStatus(ALERT_YELLOW, 0);
    else if (state == AISTATE_MENACING || (state == AISTATE_ATTACKING && substate != SUBSTATE_ATTACKING_REACTIONTIME))
        SetAlertStatus(ALERT_RED, 0);
    else if (state != AISTATE_ATTACKING)
        SetAlertStatus(ALERT_GREEN, 0);

    // Tests the old state, so it must run before mCurrentState is overwritten below.
    if (mCurrentState == AISTATE_SLEEPING && state != AISTATE_SLEEPING && mpOwner != nullptr)
        mpOwner->mulPerceiving = 1;

    mCurrentState = state;
    mCurrentSubstate = substate;
}

void RZArtificialMalignity::SetAttitude(_RZattitude attitude)
{
    // Outside the states from default to seeking, only the stored value changes and enemies
    // already seen stay seen.
    mAttitude = static_cast<uint8_t>(attitude);
    // Enemies already seen are judged again with the new attitude.
    if (mCurrentState >= AISTATE_DEFAULT && mCurrentState <= AISTATE_SEEKING && mpOwner != nullptr)
        mpOwner->SetAllEnemiesNotSeen();
}

// If the gun first has to be drawn or put away, that action takes over and the common part is
// skipped, along with uwReason. Otherwise the common part runs at once.
void RZArtificialMalignity::ReturnToDuty(uint16_t uwReason)
{
    mbAlerted = 0;
    mbFightMode = false;
    if (!MaybeShowOrHideWeaponAccordingToAttitude())
        ReturnToDutyCommonStuff(uwReason);
}

// Looks for an enemy afresh and keeps him in mpSurrenderedTo. With none left the soldier goes back
// to duty; otherwise his attitude picks flight, a run for help or battle.
void RZArtificialMalignity::AbandonSurrendering()
{
    ReinitializeThemList();
    mpSurrenderedTo = GetNewPrimaryTarget(0);
    if (mpSurrenderedTo == nullptr)
    {
        ReturnToDuty(0);
        return;
    }
    if (mAttitude == ATTITUDE_COWARD)
    {
        Flee();
        return;
    }
    if (mAttitude == ATTITUDE_RUN_FOR_HELP)
    {
        // A location without a sector counts as unset and takes the enemy's position; one already
        // known is kept.
        if (mAlertLocation.mpSector == nullptr)
            mAlertLocation = Position(mpSurrenderedTo, false);
        // If the run cannot be started, the soldier falls through to the battle decisions instead
        // of standing idle.
        if (RunToLookForHelp(mAlertLocation))
            return;
    }
    BattleDecisions();
}

void RZArtificialMalignity::DisplayCharacterAttributes(KWDrawManager*, uint16_t&) {}

void RZArtificialMalignity::DisplayBattleInfo(KWDrawManager*, uint16_t&) {}

// ---- Opinions ----------------------------------------------------------------------------

void RZArtificialMalignity::InitializeOpinionsAboutPCs()
{
    const KWList<RZLevelElement*>& pcs = RZLevelEngine::Get().GetPlayerCharacters();
    // Counts player characters, not list positions, so other elements leave no gap. With three of
    // them, slots 0 to 2 are filled and 3 and 4 are cleared; any beyond the fifth get no slot.
    int32_t slSlot = 0;
    for (int32_t sl = 0; sl < pcs.Size() && slSlot < kslPCSlots; ++sl)
        if (auto* pPC = dynamic_cast<RZElementActorPC*>(pcs.Get(sl)))
            marrOpinionsAboutPCs[slSlot++] = {OPINION_NONE, pPC};
    for (; slSlot < kslPCSlots; ++slSlot)
        marrOpinionsAboutPCs[slSlot] = {};
    mOpinionOfOthers = OPINION_NONE;
}

// A value is only ever raised: after OPINION_WARNED (2), OPINION_HOSTILE (1) changes nothing.
// Player characters have a slot each, while all other humans share mOpinionOfOthers.
void RZArtificialMalignity::UpdateOpinionAboutHuman(RZElementActorHuman* pHuman, RZopinionAboutHuman opinion)
{
    if (pHuman == nullptr)
        return;
    if (auto* pPC = dynamic_cast<RZElementActorPC*>(pHuman))
    {
        for (RZopinionAboutPC& slot : marrOpinionsAboutPCs)
            if (slot.mpPC == pPC)
            {
                if (opinion > slot.mslOpinion)
                    slot.mslOpinion = opinion;
                return;
            }
        // A player character without a slot is dropped here, so that he does not raise the opinion
        // shared by the others.
        return;
    }
    if (opinion > mOpinionOfOthers)
        mOpinionOfOthers = opinion;
}

RZopinionAboutHuman RZArtificialMalignity::GetOpinionAboutHuman(RZElementActorHuman* pHuman)
{
    if (pHuman == nullptr)
        return OPINION_NONE;
    if (auto* pPC = dynamic_cast<RZElementActorPC*>(pHuman))
    {
        for (const RZopinionAboutPC& slot : marrOpinionsAboutPCs)
            if (slot.mpPC == pPC)
                return static_cast<RZopinionAboutHuman>(slot.mslOpinion);
        return OPINION_NONE;
    }
    // The shared value does not record whom it came from, so the soldier's own camp is excluded
    // when reading it.
    if (mpOwner != nullptr && pHuman->GetCamp() == mpOwner->GetCamp())
        return OPINION_NONE;
    return static_cast<RZopinionAboutHuman>(mOpinionOfOthers);
}

// ---- Weapons on duty and re-arming ------------------------------------------------------

bool RZArtificialMalignity::MaybeShowOrHideWeaponAccordingToAttitude()
{
    RZElementActorNPC& body = *mpBrainOwner;
    RZElementObject* pHeld = body.mpHeldObject;
    const bool bShown = pHeld != nullptr && RZElementObject::TypeOf(pHeld) == RZObjectType::kGun;
    const bool bWanted =
        AnswerQuestion(QUESTION_SHOW_WEAPON_ON_DUTY, false) && (mulPostAction == 4 || mulPostAction == 7);
    // False tells ReturnToDuty that no action was started and that it should carry on itself.
    if (bShown == bWanted)
        return false;
    // Running actions are stopped before the new one is launched. This has already happened when
    // no gun is found below and the method returns false.
    StopAll();
    if (bWanted)
    {
        RZElementObject* pGun = body.SearchInventoryObject(RZObjectType::kGun, RZObjectSubtype::kNix, 1);
        if (pGun == nullptr)
            return false;
        LaunchWithObject(body, kulCommandTakeInHand, pGun);
    }
    else
        LaunchWithObject(body, kulCommandPutAway, pHeld);
    SetState(AISTATE_DEFAULT, SUBSTATE_DEFAULT_SHOWING_OR_HIDING_FIREARM);
    return true;
}

// Expects a copy of mlistInitialWeapons and strikes out one entry per carried object, leaving what
// is missing. With two clubs at the start and one carried now, one club entry remains.
void RZArtificialMalignity::CreateShoppingList(KWList<RZinitialWeaponInfo>& list)
{
    RZElementActorNPC& body = *mpBrainOwner;
    const uint32_t ulObjects = body.GetNumberOfInventoryObjects();
    for (uint32_t ul = 0; ul < ulObjects; ++ul)
    {
        const RZElementObject* pObject = body.GetInventoryObject(ul);
        const int32_t slAt =
            list.Find(RZinitialWeaponInfo{RZElementObject::TypeOf(pObject), RZElementObject::SubtypeOf(pObject)}, true);
        if (slAt != -1)
            list.Delete(slAt);
    }
}

bool RZArtificialMalignity::RefillInventoryWithNearbyObjects()
{
    KWList<RZinitialWeaponInfo> shopping(mlistInitialWeapons);
    CreateShoppingList(shopping);
    if (shopping.Size() == 0)
        return false;
    RZElementActorNPC& body = *mpBrainOwner;
    RZElementObject* pBest = nullptr;
    float fBest = 0.0f;
    const KWList<RZSpriteElement*>& elements = RZSpriteEngine::Elements();
    for (int32_t sl = 0; sl < elements.Size(); ++sl)
    {
        auto* pObject = dynamic_cast<RZElementObject*>(elements.Get(sl));
        if (pObject == nullptr || !IsOnTheGround(pObject))
            continue;
        const RZtypeObject type = RZElementObject::TypeOf(pObject);
        // Unlike the search for a stock point, this one takes only objects the soldier detects
        // himself, in any direction.
        if (!ListHas(shopping, type, RZElementObject::SubtypeOf(pObject)) || !body.IsDetecting360Degrees(pObject))
            continue;
        float fCost = MaxNormDistance(pObject);
        if (type == RZObjectType::kClub)
            fCost += kulRefillClubCost;
        else if (type == RZObjectType::kThrowable)
            fCost += kulRefillThrowableCost;
        if (pBest == nullptr || fCost < fBest)
        {
            pBest = pObject;
            fBest = fCost;
        }
    }
    if (pBest == nullptr)
        return false;
    mpDutyClearedElement = pBest;
    const RZLocation where = Position(pBest, false);
    // The main state is kept and only the substate changes, so fetching an object does not end a
    // search or a fight. Only an attacking soldier runs.
    if (mCurrentState == AISTATE_SEEKING)
    {
        SetState(AISTATE_SEEKING, SUBSTATE_SEEKING_TAKING_OBJECT);
        GoTo(where, 0, 1.0f);
    }
    else if (mCurrentState == AISTATE_ATTACKING)
    {
        SetState(AISTATE_ATTACKING, SUBSTATE_ATTACKING_TAKING_OBJECT);
        GoTo(where, kuwGotoRun, 1.0f);
    }
    else
    {
        SetState(AISTATE_DEFAULT, static_cast<RZsubstate>(115));
        GoTo(where, 0, 1.0f);
    }
    // The flag is consumed here so that the failed walk is not handled a second time. The substate
    // and mpDutyClearedElement are already changed by then, so after this false the caller has to
    // choose what comes next.
    if (mbDeferredCouldntReachpoint)
    {
        mbDeferredCouldntReachpoint = false;
        return false;
    }
    return true;
}

RZPointWeaponStock* RZArtificialMalignity::GetNearestWeaponStockPoint()
{
    KWList<RZinitialWeaponInfo> shopping(mlistInitialWeapons);
    CreateShoppingList(shopping);
    if (shopping.Size() == 0)
        return nullptr;
    const KWGeoPoint2D own = mpBrainOwner->GetSprite()->GetPositionMap();
    const KWList<RZSpriteElement*>& elements = RZSpriteEngine::Elements();
    RZPointWeaponStock* pNearest = nullptr;
    float fBest = kfStockSearchStart;
    for (int32_t sl = 0; sl < marrayWeaponStockPoints.Size(); ++sl)
    {
        RZPointWeaponStock* pStock = marrayWeaponStockPoints.Get(sl);
        // The larger of the two axis distances: 300 across and 40 down count as 300.
        const float fDistance = std::max(std::fabs(pStock->x - own.x), std::fabs(pStock->y - own.y));
        // Stocks that are no nearer are skipped before the costly scan of all elements; on a tie
        // the earlier one stays.
        if (!(fDistance < fBest))
            continue;
        for (int32_t sle = 0; sle < elements.Size(); ++sle)
        {
            auto* pObject = dynamic_cast<RZElementObject*>(elements.Get(sle));
            if (pObject == nullptr || !IsOnTheGround(pObject))
                continue;
            const RZSprite* pSprite = pObject->GetSprite();
            const KWGeoPoint2D& at = pSprite->GetPositionMap();
            if (pSprite->GetSector() != pStock->mpSector ||
                std::max(std::fabs(at.x - pStock->x), std::fabs(at.y - pStock->y)) > kfStockObjectReach ||
                !ListHas(shopping, RZElementObject::TypeOf(pObject), RZElementObject::SubtypeOf(pObject)))
                continue;
            // A stock counts only once a wanted object is found by it, so an empty stock close by
            // does not hide a filled one farther off. One such object is enough to end the scan.
            pNearest = pStock;
            fBest = fDistance;
            break;
        }
    }
    return pNearest;
}

// ---- The factory's soldiers ---------------------------------------------------------------

RZArtificialIntelligence* MakeSoldierBrain(uint32_t ulType)
{
    // The caller receives a new brain to own, or null for any other type.
    if (ulType == RZElementType::kSoldier)
        return new RZArtificialMalignity;
    return nullptr;
}
