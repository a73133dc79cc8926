// How a hit human reacts on screen: a flinch, a fall on the spot or a fall
// backwards away from the cause, then getting up while it is conscious.
#include "KWGeoVector2D.h"
#include "RZElementActorHuman.h"
#include "RZElementObject.h"
#include "RZElementsEngine.h"
#include "RZOrder.h"
#include "RZSectorMotion.h"
#include "RZSequenceElement.h"
#include "RZSequenceElementGeneric.h"
#include "RZStateHuman.h"

namespace
{
constexpr float kfVerticalRatio = 0.819152f;
constexpr RZanimation kulFallOffLedge = 455;
constexpr RZanimation kulGetUp = 378;
constexpr RZanimation kulFallBack = 370;
constexpr RZanimation kulFallCrouched = 371;
constexpr RZanimation kulFallStanding = 372;
constexpr RZposture kulLyingDead = 8;
// Below this stun a conscious human only flinches.
constexpr uint32_t kulKnockDownStun = 22;

bool OnLedge(const RZSector* pSector)
{
    // The cast yields null for a null sector and for a sector that is no motion area; both count
    // as not being on a ledge.
    const auto* pArea = dynamic_cast<const RZSectorMotionArea*>(pSector);
    return pArea != nullptr && pArea->mbCornice;
}

// The counter, not the flag: a human just stunned counts as out already.
bool IsOut(const RZElementActorHuman& human)
{
    return human.IsDead() || (human.mpStateHuman != nullptr && human.mpStateHuman->mulUnconsciousness != 0);
}

// These two groups leave out 2, 3, 7 and 16, which the falls treat as crouched. A new posture has
// to be placed in one of the groups, or a fall appends no order for it.
bool IsStanding(RZposture posture) { return posture == 1 || (posture >= 13 && posture <= 15); }
bool IsLying(RZposture posture) { return posture >= 4 && posture <= 12 && posture != 7; }

// The standing flinch of a held object's subtype, 0 for none.
RZanimation StandingFlinch(RZsubtypeObject subtype)
{
    // The codes returned here have plain played rows in the execution table. Subtypes 9 and 11
    // share one.
    switch (subtype)
    {
    case 2: return 94;
    case 3: return 154;
    case 4: return 214;
    case 5: return 274;
    case 6: return 364;
    case 8: return 354;
    case 9:
    case 11: return 314;
    case 10: return 334;
    default: return 0;
    }
}
}  // namespace

// Chooses the reaction and appends its orders to the element. The ledge is tested before the
// amounts, so even a blow without damage or stun makes a human fall off it unless it is
// invulnerable.
void RZElementActorHuman::TranslateDamage(RZSequenceElementDamage* pElement)
{
    if (pElement == nullptr)
        return;
    if (OnLedge(mpSprite->mpSector))
    {
        RZElementsEngine& engine = RZElementsEngine::Get();
        const bool bInvulnerable = IsPC() ? engine.IsInvulnerablePC() : engine.IsInvulnerableNPC();
        if (!bInvulnerable)
            AppendOrder(pElement, kulFallOffLedge);
        return;
    }
    if (pElement->mulDamage == 0 && pElement->mulStun == 0)
        return;
    // Only the stun decides between a flinch and a fall; the damage is not looked at. A human that
    // is already out skips the flinch whatever the stun.
    if (!IsOut(*this) && pElement->mulStun < kulKnockDownStun)
    {
        TranslateDamageHurt(pElement);
        return;
    }
    const float fForce = pElement->mfFactor > 0.0f ? pElement->mfFactor : 0.0f;
    // The force is cut to a whole number, so 0.9 still drops the human on the spot and 1.0 throws
    // it backwards. Negative factors count as 0.
    if (static_cast<int32_t>(fForce) == 0)
        TranslateDamageFallingDown(pElement);
    else
        TranslateDamageFallingBack(pElement);
}

void RZElementActorHuman::TranslateDamageHurt(RZSequenceElementDamage* pElement)
{
    SayOuch();
    const RZposture posture = mpSprite->GetPosture();
    if (IsStanding(posture))
    {
        // 27 is the flinch with an empty hand. A held object replaces it with the code for its
        // subtype, or with 0, which appends nothing.
        RZanimation animation = 27;
        if (mpHeldObject != nullptr)
            animation = mpHeldObject->mpProfile != nullptr ? StandingFlinch(mpHeldObject->mpProfile->meSubtype) : 0;
        if (animation != 0)
            AppendOrder(pElement, animation);
    }
    else if (posture == 2)
    {
        // Crouched, only an empty hand has a flinch to play; with an object held the element is
        // finished at once so that it does not wait for an order.
        if (mpHeldObject == nullptr)
            AppendOrder(pElement, 28);
        else
            pElement->SetState(RZSequenceState::kDone, 0);
    }
    else if (posture == 3)
        AppendOrder(pElement, 635);
    else if (posture >= 4 && posture <= 12)
        pElement->SetState(RZSequenceState::kDone, 0);
}

namespace
{
// A lying human falls no further; a dead one is set lying dead.
void LieStill(RZElementActorHuman& human, RZSequenceElementDamage* pElement)
{
    if (human.IsDead())
        human.GetSprite()->SetPosture(kulLyingDead);
    pElement->SetState(RZSequenceState::kDone, 0);
}
}  // namespace

// Appends the fall first and the getting up behind it. The held object is dropped before the fall
// is queued, and a human that is out gets no second order, so it stays down.
void RZElementActorHuman::TranslateDamageFallingDown(RZSequenceElementDamage* pElement)
{
    SayOuch();
    const RZposture posture = mpSprite->GetPosture();
    RZOrder* pFall = nullptr;
    if (IsStanding(posture))
    {
        DropObject(mpHeldObject);
        pFall = AppendOrder(pElement, kulFallStanding);
    }
    else if (posture == 2 || posture == 3 || posture == 7 || posture == 16)
    {
        DropObject(mpHeldObject);
        pFall = AppendOrder(pElement, kulFallCrouched);
    }
    else if (IsLying(posture))
        LieStill(*this, pElement);
    if (pFall != nullptr && !IsOut(*this))
        AppendOrder(pElement, kulGetUp);
}

// Sets the heading before it queues the fall, because the flight later pushes the human along the
// sector opposite to its heading. If no cause gives a direction, the human keeps the heading it
// has.
void RZElementActorHuman::TranslateDamageFallingBack(RZSequenceElementDamage* pElement)
{
    SayOuch();
    // Face the cause so that the flight carries the human away from it.
    int32_t slSector = -1;
    const KWGeoVector3D& own = mpSprite->GetPosition3D();
    auto Toward = [&](const RZElement* pCause) {
        const KWGeoVector3D& p = pCause->GetSprite()->GetPosition3D();
        return static_cast<int32_t>(KWGeoVector2D(p.x - own.x, p.y - own.y).GetSector0to15(kfVerticalRatio));
    };
    // Command 70 faces the attacker. Command 71 faces against the weapon's own heading: flipping
    // bit 8 is a half turn in sixteen sectors, so 3 becomes 11. Command 69 faces the weapon only
    // when it is a grenade.
    if (pElement->mulCommand == 70 && pElement->mpAttacker != nullptr)
        slSector = Toward(pElement->mpAttacker);
    else if (pElement->mulCommand == 71 && pElement->mpWeapon != nullptr)
        slSector = static_cast<int32_t>(pElement->mpWeapon->GetSprite()->mulHeading ^ 8u);
    else if (pElement->mulCommand == 69 && pElement->mpWeapon != nullptr)
    {
        const auto* pObject = dynamic_cast<const RZElementObject*>(pElement->mpWeapon);
        if (pObject != nullptr && pObject->mpProfile != nullptr &&
            pObject->mpProfile->meSubtype == RZObjectSubtype::kGrenade)
            slSector = Toward(pObject);
    }
    if (slSector >= 0)
    {
        // Heading and goal are set together so that the human does not turn back towards an old
        // goal during the fall.
        mpSprite->mulHeading = static_cast<uint32_t>(slSector) & 15u;
        mpSprite->mulGoalHeading = mpSprite->mulHeading;
    }
    const RZposture posture = mpSprite->GetPosture();
    RZOrder* pFall = nullptr;
    if (posture == 2 || posture == 3 || posture == 7 || posture == 16)
    {
        DropObject(mpHeldObject);
        pFall = AppendOrder(pElement, kulFallCrouched);
    }
    else if (IsStanding(posture))
    {
        DropObject(mpHeldObject);
        DropCarried(0, false);
        pFall = AppendOrder(pElement, kulFallBack);
    }
    else if (IsLying(posture))
        LieStill(*this, pElement);
    // A lying human was finished by LieStill and has no fall order to fill in.
    if (pFall == nullptr)
        return;
    pFall->mpElement = pElement->mpAttacker;
    if (!IsOut(*this))
        AppendOrder(pElement, kulGetUp);
}
