// The objects a human carries and the one it holds in the hand.
#include <cstdlib>

#include "KWGeoVector2D.h"
#include "RZElementActorHuman.h"
#include "RZElementActorPC.h"
#include "RZElementObject.h"
#include "RZElementsCampaign.h"
#include "RZFastFindGrid.h"
#include "RZMessenger.h"
#include "RZStateHuman.h"

namespace
{
// Player-character messages of the hand.
constexpr uint32_t kulSelectObject = 46;
constexpr uint32_t kulUnselectObject = 47;
// The animation of an object lying still, and of one falling.
constexpr RZanimation kulLying = 530;
constexpr RZanimation kulFalling = 531;
// A knuckle-duster shows while its wearer strikes with it.
constexpr RZanimation kulKnuckleStrike = 353;
// After this many blocked tries a dropped object lands where the human stands.
constexpr uint32_t kulDropTries = 7;
// The view's vertical ratio, which direction sectors are built with.
constexpr float kfGroundRatio = 0.81915206f;

// Links a profile ID to the skill that TakeObject raises when such an object is picked up.
struct Upgrade
{
    uint32_t mulID;
    RZtypeSkillHuman mSkill;
};
constexpr Upgrade kaUpgrades[] = {
    {RZPackID("UPSH"), RZSkill::kShooting},    {RZPackID("UPTH"), RZSkill::kThrowing},
    {RZPackID("UPCC"), RZSkill::kCloseCombat}, {RZPackID("UPFA"), RZSkill::kMedicine},
    {RZPackID("UPCH"), RZSkill::kCharisma},
};

void ForwardToPC(RZElementActorHuman* pHuman, uint32_t ulSubtype, RZElementObject* pObject)
{
    // Only player characters send these messages; the check also makes the cast below valid.
    if (!pHuman->IsPC())
        return;
    RZMessenger::GetInstance()->ForwardMessage(
        RZMessagePC(ulSubtype, static_cast<RZElementActorPC*>(pHuman), 0, pObject));
}

// An object without a profile is no weapon. HoldObject shows weapons alone, and SynchronizeWeapon
// moves nothing else along with the hand.
bool IsWeapon(const RZElementObject* pObject)
{
    return pObject->mpProfile != nullptr &&
           (pObject->mpProfile->meType == RZObjectType::kGun || pObject->mpProfile->meType == RZObjectType::kClub);
}
}  // namespace

// ---- The inventory ----------------------------------------------------------------

void RZElementActorHuman::AddInventoryObject(RZElementObject* pObject, bool)
{
    if (mpStateHuman == nullptr || pObject == nullptr)
        return;
    pObject->mpOwner = this;
    mpStateHuman->AddInventoryObject(pObject);
}

void RZElementActorHuman::RemoveInventoryObject(RZElementObject* pObject, bool)
{
    if (mpStateHuman == nullptr || pObject == nullptr)
        return;
    // This leaves mpHeldObject alone, which is why the methods that give an object away call
    // UnholdObject as well.
    pObject->mpOwner = nullptr;
    mpStateHuman->RemoveInventoryObject(pObject);
}

void RZElementActorHuman::RemoveInventoryObject(uint32_t ulIndex, bool bUnused)
{
    RZElementObject* pObject = GetInventoryObject(ulIndex);
    if (pObject != nullptr)
        RemoveInventoryObject(pObject, bUnused);
}

bool RZElementActorHuman::HasInventoryObject(RZElementObject* pObject) const
{
    return mpStateHuman != nullptr && mpStateHuman->HasInventoryObject(pObject);
}

RZElementObject* RZElementActorHuman::GetInventoryObject(uint32_t ulIndex) const
{
    // An index past the end gives null, which the removal by index and DropAllObjects both take as
    // nothing to do.
    if (mpStateHuman == nullptr || ulIndex >= mpStateHuman->mvecInventory.size())
        return nullptr;
    return mpStateHuman->mvecInventory[ulIndex];
}

RZElementObject* RZElementActorHuman::GetInventoryObject(const RZProfileObject* pProfile) const
{
    return mpStateHuman != nullptr ? mpStateHuman->GetInventoryObject(pProfile) : nullptr;
}

uint32_t RZElementActorHuman::GetNumberOfInventoryObjects() const
{
    return mpStateHuman != nullptr ? static_cast<uint32_t>(mpStateHuman->mvecInventory.size()) : 0;
}

// Returns the first match in inventory order. Subtype kNix matches every subtype, and bit 0 of the
// flags asks for an object that can still be used.
RZElementObject* RZElementActorHuman::SearchInventoryObject(RZtypeObject type, RZsubtypeObject subtype,
                                                            uint32_t ulFlags) const
{
    if (mpStateHuman == nullptr)
        return nullptr;
    for (RZElementObject* pObject : mpStateHuman->mvecInventory)
    {
        const RZProfileObject* pProfile = pObject->mpProfile;
        if (pProfile == nullptr || pProfile->meType != type)
            continue;
        if (subtype != RZObjectSubtype::kNix && pProfile->meSubtype != subtype)
            continue;
        if ((ulFlags & 1) == 0)
            return pObject;
        // An empty gun still counts if ammunition of its subtype is carried; otherwise the search
        // goes on. The inner search passes no flags, so it does not recurse again.
        if (pObject->mulQuantity != 0 || SearchInventoryObject(RZObjectType::kAmmo, pProfile->meSubtype, 0) != nullptr)
            return pObject;
    }
    return nullptr;
}

void RZElementActorHuman::TakeObject(RZElementObject* pObject)
{
    if (pObject == nullptr || !CanTakeObject(pObject))
        return;
    bool bUpgrade = false;
    if (pObject->mpProfile != nullptr)
        for (const Upgrade& upgrade : kaUpgrades)
            if (pObject->mpProfile->mulID == upgrade.mulID)
            {
                // An upgrade is turned into a campaign count on the spot and does not enter the
                // inventory.
                RZElementsCampaign::Get().AddUpgradeCount(upgrade.mSkill, pObject->mpProfile->mslUpgradeAmount);
                bUpgrade = true;
                break;
            }
    if (!bUpgrade)
        AddInventoryObject(pObject, true);
    // Holds for both cases: the object no longer lies in the world, whether it was stored or used
    // up as an upgrade.
    pObject->mbActive = false;
}

// ---- The hand -----------------------------------------------------------------------

void RZElementActorHuman::HoldObject(RZElementObject* pObject)
{
    // The old object is put away completely before the new one is taken. During the unselect
    // message mpHeldObject still points to the old object.
    if (mpHeldObject != nullptr)
    {
        RZElementObject* pOld = mpHeldObject;
        pOld->SetHolder(nullptr, false);
        pOld->mbActive = false;
        ForwardToPC(this, kulUnselectObject, pOld);
    }
    mpHeldObject = pObject;
    // A null object means empty hands, which is how UnholdObject uses this method.
    if (pObject == nullptr)
        return;
    pObject->SetHolder(this, false);
    if (IsWeapon(pObject))
        pObject->mbActive = true;
    ForwardToPC(this, kulSelectObject, pObject);
}

void RZElementActorHuman::UnholdObject(RZElementObject* pObject)
{
    // Does nothing for an object that is not in the hand, so callers need not check first.
    if (pObject != nullptr && mpHeldObject == pObject)
        HoldObject(nullptr);
}

void RZElementActorHuman::InstantlyHideWeapon()
{
    if (mpHeldObject == nullptr)
        return;
    // Unlike HoldObject(nullptr), this sends no unselect message and leaves the object's holder as
    // it was.
    mpHeldObject->mbActive = false;
    mpHeldObject = nullptr;
}

void RZElementActorHuman::SynchronizeWeapon()
{
    RZElementObject* pWeapon = mpHeldObject;
    if (pWeapon == nullptr || !IsWeapon(pWeapon))
        return;
    if (!pWeapon->GetSprite()->HasAnimation(mpSprite->mulCurrentAnimation))
    {
        // The weapon has no picture for what the hand does now: the hand
        // lets go of it, and the inventory keeps it.
        mpHeldObject = nullptr;
        return;
    }
    pWeapon->mfIllumination = mfIllumination;
    // The weapon takes the human's position and animation first, and its display order is then
    // computed against the human.
    pWeapon->SynchronizePosition(this, false, false, false);
    pWeapon->GetSprite()->SynchronizeAnimation(mpSprite);
    pWeapon->GetSprite()->ComputeDisplayOrder(this, false);
}

// Gives 2 for a gun, 4 for a club and 0 when nothing can be seen. An object in the hand that is
// not active counts as unseen.
uint32_t RZElementActorHuman::GetVisibleWeaponType(RZElementActorHuman* pObserver) const
{
    const RZElementObject* pHeld = mpHeldObject;
    if (pHeld == nullptr || !pHeld->mbActive || pHeld->mpProfile == nullptr)
        return 0;
    switch (pHeld->mpProfile->meType)
    {
    case RZObjectType::kGun:
        return 2;
    case RZObjectType::kClub:
    {
        if (pHeld->mpProfile->meSubtype != RZObjectSubtype::kKnuckle)
            return 4;
        if (mpSprite->mulCurrentAnimation == kulKnuckleStrike)
            return 4;
        // Outside the strike a knuckle-duster is noticed when the observer's AI state is neither 1
        // nor 2. A missing observer counts as state 1, so the answer is then 0.
        const uint32_t ulState = pObserver != nullptr ? pObserver->GetAIState() : 1;
        return ulState != 1 && ulState != 2 ? 4 : 0;
    }
    default:
        return 0;
    }
}

// ---- Using up, putting down, dropping ------------------------------------------------

void RZElementActorHuman::DecrementObjectQuantity(RZElementObject* pObject, uint32_t ulCount)
{
    if (pObject == nullptr)
        return;
    // Taking 1 from 3 leaves 2 and the object stays; taking exactly what is left removes it.
    if (pObject->mulQuantity != ulCount)
    {
        pObject->mulQuantity -= ulCount;
        return;
    }
    // Inventory and hand let go before the object is marked for removal, so neither still points
    // to it when the world removes it.
    RemoveInventoryObject(pObject, true);
    UnholdObject(pObject);
    // Its next tick answers false and the world removes it.
    pObject->mbKeep = false;
}

void RZElementActorHuman::PutObject(RZElementObject* pObject)
{
    if (pObject == nullptr)
        return;
    RemoveInventoryObject(pObject, true);
    UnholdObject(pObject);
    pObject->SynchronizePosition(this, true, false, false);
    pObject->GetSprite()->ForceAnimation(kulLying, -1);
    // Must come after UnholdObject, which switches a held object off through HoldObject.
    pObject->mbActive = true;
}

void RZElementActorHuman::DropObject(RZElementObject* pObject)
{
    if (pObject == nullptr)
        return;
    RemoveInventoryObject(pObject, true);
    UnholdObject(pObject);
    // Switched on after UnholdObject for the same reason as in PutObject.
    pObject->mbActive = true;

    RZLocation location;
    mpSprite->GetLocation(location);
    KWGeoPoint3D belt;
    ComputeBeltPoint(belt);
    const KWGeoPoint2D from = mpSprite->GetPositionMap();
    const KWGeoBoundingBox2D box = mpSprite->GetMoveBox(GetPosture());

    // Starts as the human's own location and stays so if all tries fail.
    RZLocation destination = location;
    for (uint32_t ul = 0; ul < kulDropTries; ++ul)
    {
        // Two draws per try, the direction first.
        const uint8_t ubSector = static_cast<uint8_t>(std::rand() & 15);
        // Gives 20 to 51: a draw of 0 means 20, a draw of 31 means 51.
        const float fLength = 20.0f + static_cast<float>(std::rand() & 31);
        KWGeoVector2D offset;
        offset.SetSector0to15(ubSector, kfGroundRatio);
        // A unit vector under the view's ratio, so the length is a ground length.
        offset *= fLength;
        const KWGeoPoint2D to(from.x + offset.x, from.y + offset.y);
        // The way is tested with the human's own move box, so the object lands where the human
        // could go in a straight line. On layer 0xFFFF or without a grid no try succeeds, though
        // the random numbers are still drawn.
        if (location.muwLayer < 0xFFFF && mpFastFindGrid != nullptr &&
            mpFastFindGrid->IsStraightMovementAuthorized(from, to, location.muwLayer, box))
        {
            destination.x = location.x + offset.x;
            destination.y = location.y + offset.y;
            break;
        }
    }
    // Without a grid the height of the ground is taken as 0.
    const KWGeoPoint3D target = mpFastFindGrid != nullptr ? mpFastFindGrid->PositionToPoint3D(destination)
                                                          : KWGeoPoint3D(destination.x, destination.y, 0.0f);
    // UnholdObject clears the holder just for the object in the hand; one hidden by
    // InstantlyHideWeapon can still have its holder set.
    pObject->mpHolder = nullptr;
    pObject->GetSprite()->ForceAnimation(kulFalling, -1);
    // Feeds the trajectory below: a weight of 10 gives 0.3 * 10 = 3, and an object without a
    // profile weighs nothing.
    const float fWeight = pObject->mpProfile != nullptr ? static_cast<float>(pObject->mpProfile->mslWeight) : 0.0f;
    pObject->ComputeTrajectory(belt, target, 3.0f, 0.3f * fWeight, 0.0f);
}

void RZElementActorHuman::DropWeapon()
{
    if (mpHeldObject == nullptr)
        return;
    // Drops whatever is in the hand, weapon or not; DropObject also empties the hand and the
    // inventory slot.
    DropObject(mpHeldObject);
    Stop(8);
}

void RZElementActorHuman::DropAllObjects()
{
    // Counted once beforehand, because the inventory shrinks with each round.
    const uint32_t ulCount = GetNumberOfInventoryObjects();
    for (uint32_t ul = 0; ul < ulCount; ++ul)
    {
        // The first slot is taken each time: as objects leave, the next one moves up, and a rising
        // index would skip every second one. The cast picks the overload by index, since a plain 0
        // could also be a null profile pointer.
        RZElementObject* pObject = GetInventoryObject(static_cast<uint32_t>(0));
        if (pObject == nullptr)
            return;
        // Such an object disappears without falling, unless it has a holder; then it is dropped
        // like the others.
        if (pObject->mbVanishOnDrop && pObject->mpHolder == nullptr)
        {
            RemoveInventoryObject(pObject, true);
            pObject->mbActive = false;
        }
        else
            DropObject(pObject);
    }
}
