// A human's shots and throws: bullets and pellet fans from the hand, misses
// off the line of fire, point-blank hits, cartridge cases and the noise of a
// shot; the posture to shoot from; grenades and knives leaving the hand.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "KWGeoVector2D.h"
#include "KWThreadedInput.h"
#include "RZElementActorHuman.h"
#include "RZElementActorPC.h"
#include "RZElementBullet.h"
#include "RZElementObject.h"
#include "RZElementsEngine.h"
#include "RZFastFindGrid.h"
#include "RZProfile.h"
#include "RZSequenceElementGeneric.h"
#include "RZSequenceManager.h"
#include "RZTitbits.h"

namespace
{
// Turns an aim point into flying bullets or thrown objects, and answers beforehand whether the
// shot or throw is possible. Shooting at an element picks the aim point, may push it off line or
// launch the point-blank damage, then hands over to shooting at a point, which creates the
// bullets, spends a round and raises the noise. The checks join a range test to a grid test of the
// arm or of the line to the target, with hand positions taken from the animation about to play.
// Shots read the held object and its profile, throws the object passed in, and both start from the
// sprite's position, so these must be set before a call.
constexpr float kfVerticalRatio = 0.81915206f;
// Degrees to radians, since std::tan takes radians and the profile's spread angle is in degrees.
constexpr float kfDegree = 0.0174533f;
constexpr float kfMuzzle = 10.0f;
constexpr float kfBulletSpeed = 150.0f;
// Length of both the sideways and the upward vector that DeviateTargetPoint combines.
constexpr float kfMissOffset = 20.0f;
// Closer than 50 map units (squared) a shot hits whatever the bullets do.
constexpr float kfPointBlank = 2500.0f;
constexpr RZsightObstacleType kulSightObstacles = 1;
constexpr RZcommand kulShotDamage = 71;
constexpr RZnoiseType kulShotNoise = 0;
constexpr uint16_t kuwHearersOfPC = 30;
constexpr uint16_t kuwHearersOfNPC = 31;
constexpr uint16_t kuwPCs = 1;
// Put back into the weapon after each shot while unlimited ammunition is on, so the count does not
// run down.
constexpr uint32_t kulUnlimitedRounds = 100;
constexpr uint32_t kulHeadingValid = 2;
constexpr RZanimation kulFlying = 531;
constexpr RZanimation kulThrowStanding = 407;
// CanThrowObject reaches this row as kulThrowStanding + 2, so the two codes must stay two apart.
constexpr RZanimation kulThrowCrouching = 409;
constexpr RZanimation kulThrowKnife = 363;
constexpr RZanimation kulRevolverStanding = 87;
// Four above the standing row, the same step that DetermineShootPosture adds for every gun.
constexpr RZanimation kulRevolverCrouching = 91;
constexpr uint16_t kuwGrenadeLine = 7;

// A uniform draw in [0, 1) from the C library generator.
float Unit() { return static_cast<float>(static_cast<double>(std::rand()) / 2147483648.0); }

// The product of two vectors is their dot product, so this is the squared length; comparing it
// with a squared range saves the root.
float Squared(const KWGeoVector3D& v) { return v * v; }

uint32_t SectorOf(float fX, float fY, float fRatio)
{
    return KWGeoVector2D(fX, fY).GetSector0to15(fRatio);
}

// Without a grid nothing is known to block, so every line counts as free and the checks rest on
// range alone.
bool IsFree(const RZFastFindGrid* pGrid, const KWGeoPoint3D& from, const KWGeoPoint3D& to)
{
    return pGrid == nullptr || pGrid->IsReachable(from, to, kulSightObstacles);
}

// The fuse separates a lit grenade from one thrown like any other object; ThrowObject picks
// speech, posture and trajectory by it.
bool IsBurningGrenade(const RZElementObject* pObject)
{
    return pObject->mpProfile != nullptr && pObject->mpProfile->meSubtype == RZObjectSubtype::kGrenade &&
           pObject->mulFuse != 0;
}

// A human is aimed at its belt, anything else at its position.
void AimPointOf(RZElement* pTarget, KWGeoPoint3D& point)
{
    if (auto* pHuman = dynamic_cast<RZElementActorHuman*>(pTarget))
        pHuman->ComputeBeltPoint(point);
    else
        point = pTarget->GetSprite()->GetPosition3D();
}

// An object without a profile weighs nothing, which makes the gravity term in ThrowObject zero.
float WeightOf(const RZElementObject* pObject)
{
    return pObject->mpProfile != nullptr ? static_cast<float>(pObject->mpProfile->mslWeight) : 0.0f;
}
}  // namespace

// Moves the point within the upright plane that faces the shooter, so a miss passes beside, above
// or below the target rather than short of it. With the shooter at (0, 0) and the point at (100,
// 0), the side vector (0, -100) is scaled by 20 / 100 to (0, -20), and the random direction mixes
// it with 20 units of height.
void RZElementActorHuman::DeviateTargetPoint(KWGeoPoint3D& point)
{
    const KWGeoVector3D d = point - mpSprite->GetPosition3D();
    KWGeoVector3D side(d.y, -d.x, 0.0f);
    const float fLength = std::sqrt(side * side);
    // Straight above or below the shooter there is no side to miss to.
    side = fLength > 0.0f ? (kfMissOffset / fLength) * side : KWGeoVector3D(0.0f, 0.0f, 0.0f);
    const KWGeoVector3D up(0.0f, 0.0f, kfMissOffset);
    KWGeoVector2D turn;
    // One of sixteen directions round the point, drawn as 0 to 15 to match the sectors.
    turn.SetSector0to15(static_cast<uint8_t>(std::rand() % 16), 1.0f);
    point = point + turn.x * side + turn.y * up;
}

// Fires mslPellets bullets at the point from the hand. The quantity is not tested here: a caller
// that must not fire an empty weapon asks CanShoot first. A profile with no pellets makes no
// bullet, noise or case and spends no round.
void RZElementActorHuman::Shoot(const KWGeoPoint3D& target, bool bSpread)
{
    RZElementObject* pWeapon = mpHeldObject;
    if (pWeapon == nullptr || pWeapon->mpProfile == nullptr)
        return;
    const RZProfileObject& profile = *pWeapon->mpProfile;
    RZElementsEngine& engine = RZElementsEngine::Get();
    const int32_t n = profile.mslPellets;
    if (n > 0)
    {
        float a = 0.0f;
        float s = 0.0f;
        if (bSpread)
        {
            // Adding k times the perpendicular to a vector turns it by the angle whose tangent is
            // k, so the tangent of the spread angle is the largest k wanted. For 10 degrees a is
            // about 0.176.
            a = std::tan(profile.mfSpreadAngle * kfDegree);
            // A hundredth of a, to be multiplied by whole random numbers from -100 to 100.
            s = a * 0.01f;
        }
        KWGeoPoint3D hand;
        ComputeHandPoint(hand, -1.0f);
        KWGeoVector3D direction = target - hand;
        // A zero vector has no direction to normalize.
        if (Squared(direction) > 0.0f)
            direction.Normalize();
        else
        {
            // Aimed at the hand itself: along the facing.
            const KWGeoVector2D facing = GetDirectionVector();
            direction = KWGeoVector3D(facing.x, facing.y, 0.0f);
        }
        const KWGeoPoint3D muzzle = hand + kfMuzzle * direction;
        const KWGeoVector3D velocity = kfBulletSpeed * direction;
        // The input layer hears of a shot only when a selected player character fires it.
        auto* pPC = dynamic_cast<RZElementActorPC*>(this);
        if (pPC != nullptr && engine.IsSelected(pPC))
            KWThreadedInput::Shot();
        const bool bWorld = RZElementsEngine::Exists();
        for (int32_t i = 0; i < n; ++i)
        {
            KWGeoVector3D w = velocity;
            if (bSpread)
            {
                // Several pellets are spaced evenly across the fan: with five, the factors are -1,
                // -0.5, 0, 0.5 and 1 times a. A single pellet would divide by zero there, so it
                // gets a random place in the same range.
                const float k = n > 1 ? (2.0f * static_cast<float>(i) / static_cast<float>(n - 1) - 1.0f) * a
                                      : static_cast<float>(std::rand() % 201 - 100) * s;
                const float r = static_cast<float>(std::rand() % 201 - 100);
                // (y, -x) is the perpendicular on the ground. A velocity of (150, 0) with k =
                // 0.176 becomes about (150, -26.4), turned by 10 degrees.
                w.x = velocity.x + k * velocity.y;
                w.y = velocity.y - k * velocity.x;
                // The height varies at random, by at most 15 * a, a tenth of the widest sideways
                // push of 150 * a.
                w.z = velocity.z + 15.0f * r * s;
            }
            // Scales the speed by 0.80 to 1.19, so the pellets of one shot do not fly abreast; the
            // direction stays as it was.
            const float m = 0.8f + static_cast<float>(std::rand() % 40) * 0.01f;
            w = m * w;

            auto* pBullet = new RZElementBullet(RZElementType::kProjectile, true);
            pBullet->Create(this, bWorld);
            RZSprite& sprite = *pBullet->GetSprite();
            sprite.SetPosition3D(muzzle);
            sprite.mulDirectionValid = kulHeadingValid;
            sprite.mv3Direction3D = w;
            // Taken from the spread direction, not from the shooter's heading, so each pellet
            // faces its own way. The goal is set equal so that no turn is pending.
            sprite.mulHeading = SectorOf(w.x, w.y, kfVerticalRatio);
            sprite.mulGoalHeading = sprite.mulHeading;
            // Has to run before the flight start is copied below, since that copy reads the
            // positions back from the sprite.
            sprite.ComputePositionAll();
            sprite.ComputeDisplayOrder(nullptr, false);
            sprite.mv3FlightPosition3D = sprite.GetPosition3D();
            sprite.mptFlightMap = sprite.GetPositionMap();
            // Without a world nobody owns the bullet.
            if (!bWorld)
                delete pBullet;

            // One cartridge case for each shot, however many pellets it has.
            if (i == 0)
            {
                const KWGeoVector2D f = GetDirectionVector();
                const float u3 = Unit();
                // Maps a draw from [0, 1) to [-1, 1). Facing (1, 0), the case leaves with x
                // between -1 and 1 and y between 1 and 3, so it flies out to one side with some
                // scatter.
                const float u2 = 2.0f * Unit() - 1.0f;
                const float u1 = 2.0f * Unit() - 1.0f;
                auto* pCase = new RZTitbitElement;
                if (!pCase->Create(RZTitbitKind::kBullet, muzzle,
                                   KWGeoVector3D(-2.0f * f.y + u1, 2.0f * f.x + u2, 0.2f * u3), this))
                    delete pCase;
            }
        }
        // An empty weapon stays empty rather than wrapping round.
        if (pWeapon->mulQuantity > 0)
            --pWeapon->mulQuantity;
        // Outside the pellet loop, so a shotgun blast is heard once.
        RZLocation location;
        mpSprite->GetLocation(location);
        engine.Noise(kulShotNoise, location, mpSprite->GetPosition3D().z, this,
                     IsPC() ? kuwHearersOfPC : kuwHearersOfNPC);
    }
    // Stands outside the pellet block, so the refill also happens for a weapon that fired no
    // bullet.
    if (engine.IsUnlimitedAmmunition())
        pWeapon->mulQuantity = kulUnlimitedRounds;
}

// Decides hit or miss before any bullet exists: a miss is made by moving the aim point, a
// point-blank hit by launching the damage directly. Both then go through the ordinary shot at a
// point.
void RZElementActorHuman::Shoot(RZElement* pTarget)
{
    RZElementObject* pWeapon = mpHeldObject;
    if (pTarget == nullptr || pWeapon == nullptr || pWeapon->mpProfile == nullptr)
        return;
    const RZProfileObject& profile = *pWeapon->mpProfile;
    const bool bSpread = profile.mbShotgun;
    KWGeoPoint3D aim;
    AimPointOf(pTarget, aim);
    const float q = Squared(aim - mpSprite->GetPosition3D());
    auto* pHuman = dynamic_cast<RZElementActorHuman*>(pTarget);
    // Misses are rolled for human targets only, and not for a shotgun, whose fan scatters by
    // itself, nor at point-blank range.
    if (pHuman != nullptr && q >= kfPointBlank && !bSpread)
    {
        const int32_t p =
            ComputeHitProbability(pWeapon, std::sqrt(q), pHuman->GetPosture() == RZPosture::kCrouching);
        // The draw runs from 0 to 99. With p = 70 the draws 70 to 99 miss, which is 30 in 100; p =
        // 0 misses on every draw and p = 100 on none.
        if (p <= std::rand() % 100)
            DeviateTargetPoint(aim);
    }
    if (q < kfPointBlank)
    {
        // The maximum damage is held at zero or above before the cast, because a negative value
        // would become a huge unsigned one. Command 71 reaches TranslateHit in the target.
        auto* pDamage = new RZSequenceElementDamage(
            1, kulShotDamage, pTarget, this, nullptr, static_cast<uint32_t>(std::max(0, profile.GetMaxDamage())), 0,
            static_cast<float>(profile.mslPointBlankFactor));
        // Handed to the manager if there is one; otherwise nothing else knows the element and it
        // is freed here.
        if (mpSequenceManager != nullptr)
            mpSequenceManager->LaunchSequenceElement(__FILE__, __LINE__, pDamage);
        else
            delete pDamage;
    }
    // Runs after a point-blank hit as well, so the bullet, the noise and the spent round are the
    // same at any distance.
    Shoot(aim, bSpread);
}

// Needs a weapon with a profile and rounds left, a point within range (the limit itself included)
// and room to raise the arm. The line from the hand to the target is not tested here;
// DetermineShootPosture looks at that one.
bool RZElementActorHuman::CanShoot(const KWGeoPoint3D& point)
{
    const RZElementObject* pWeapon = mpHeldObject;
    if (pWeapon == nullptr || pWeapon->mpProfile == nullptr || pWeapon->mulQuantity == 0)
        return false;
    const KWGeoVector3D d = point - mpSprite->GetPosition3D();
    const float fRange = pWeapon->mpProfile->mfRange;
    if (Squared(d) > fRange * fRange)
        return false;
    const RZposture posture = GetPosture();
    const int32_t s = static_cast<int32_t>(SectorOf(d.x, d.y, kfVerticalRatio));
    KWGeoPoint3D feet;
    ComputeFeetPoint(feet);
    KWGeoPoint3D hand;
    // The revolver rows serve for every weapon here, so the result does not depend on which gun is
    // held.
    ComputeHandPoint(hand, s,
                     posture == RZPosture::kCrouching ? kulRevolverCrouching : kulRevolverStanding, posture);
    // The arm can be raised where nothing stands between the feet and the hand.
    return IsFree(mpFastFindGrid, feet, hand);
}

bool RZElementActorHuman::CanShoot(RZElement* pTarget)
{
    if (pTarget == nullptr)
        return false;
    KWGeoPoint3D aim;
    // The same aim point that Shoot takes, so check and shot agree on the distance.
    AimPointOf(pTarget, aim);
    return CanShoot(aim);
}

// Prefers to stay down: a crouching shooter is told to stand only if the line from the crouching
// hand is blocked and the one from the standing hand is free. If both are blocked the answer is
// crouching, since standing up would gain nothing. Any other posture answers standing without a
// test.
RZposture RZElementActorHuman::DetermineShootPosture(const KWGeoPoint3D& point)
{
    if (GetPosture() != RZPosture::kCrouching)
        return RZPosture::kStanding;
    const RZProfileObject* pProfile = mpHeldObject != nullptr ? mpHeldObject->mpProfile : nullptr;
    if (pProfile == nullptr || pProfile->meType != RZObjectType::kGun)
        return RZPosture::kCrouching;
    RZanimation standing = 0;
    switch (pProfile->meSubtype)
    {
    case RZObjectSubtype::kRevolver: standing = kulRevolverStanding; break;
    case RZObjectSubtype::kShotgun: standing = 147; break;
    case RZObjectSubtype::kMachinegun: standing = 207; break;
    case RZObjectSubtype::kRifle: standing = 267; break;
    // A gun without shooting rows keeps its posture.
    default: return RZPosture::kCrouching;
    }
    // The shooting rows of each gun lie four apart: 87 and 91, 147 and 151, 207 and 211, 267 and
    // 271. A new gun must keep that step or get its own case.
    const RZanimation crouching = standing + 4;
    const KWGeoPoint2D ground = GetPositionGround();
    const int32_t s = static_cast<int32_t>(SectorOf(point.x - ground.x, point.y - ground.y, kfVerticalRatio));
    KWGeoPoint3D hand;
    ComputeHandPoint(hand, s, crouching, RZPosture::kCrouching);
    if (IsFree(mpFastFindGrid, hand, point))
        return RZPosture::kCrouching;
    ComputeHandPoint(hand, s, standing, RZPosture::kStanding);
    if (IsFree(mpFastFindGrid, hand, point))
        return RZPosture::kStanding;
    return RZPosture::kCrouching;
}

RZposture RZElementActorHuman::DetermineShootPosture(RZElement* pTarget)
{
    // Without a target every posture but crouching is reported as standing, as it is for a point.
    if (pTarget == nullptr)
        return GetPosture() == RZPosture::kCrouching ? RZPosture::kCrouching : RZPosture::kStanding;
    KWGeoPoint3D aim;
    AimPointOf(pTarget, aim);
    return DetermineShootPosture(aim);
}

// Tests the distance and the way from just above the thrower's position to the hand. The flight to
// the target is not tested.
bool RZElementActorHuman::CanThrowObject(RZElementObject* pObject, const KWGeoPoint3D& target)
{
    if (pObject == nullptr)
        return false;
    const KWGeoVector3D d = target - mpSprite->GetPosition3D();
    const float fRange = ComputeThrowRange(pObject, true);
    // A target exactly at the limit is refused, unlike in CanShoot.
    if (Squared(d) >= fRange * fRange)
        return false;
    const bool bCrouched = GetPosture() == RZPosture::kCrouching;
    const int32_t s = static_cast<int32_t>(SectorOf(d.x, d.y, 1.0f));
    KWGeoPoint3D hand;
    ComputeHandPoint(hand, s, kulThrowStanding + (bCrouched ? 2 : 0),
                     bCrouched ? RZPosture::kCrouching : RZPosture::kStanding);
    KWGeoPoint3D from = mpSprite->GetPosition3D();
    from.z += 10.0f;
    return IsFree(mpFastFindGrid, from, hand);
}

// Reports in landing where the grenade would come down: the target itself if in reach, otherwise
// the point at full range on the line to it. With a range of 300 and a target 400 away, the offset
// is scaled by 0.75. The caller gets landing even when the answer is false, except for a null
// object, which leaves it untouched.
bool RZElementActorHuman::CanThrowGrenade(KWGeoPoint3D& landing, RZElementObject* pObject,
                                          const KWGeoPoint3D& target)
{
    if (pObject == nullptr)
        return false;
    const float fRange = ComputeThrowRange(pObject, false);
    const KWGeoVector3D& own = mpSprite->GetPosition3D();
    const KWGeoVector3D d = target - own;
    const float fDistance = std::sqrt(Squared(d));
    // A target on the thrower's own spot has no direction to clamp along.
    landing = fDistance < fRange || !(fDistance > 0.0f) ? target : KWGeoPoint3D(own + (fRange / fDistance) * d);
    // The clamp used the range asked with false, while this check asks with true, so a clamped
    // point passes only where the second range is the larger.
    return CanThrowObject(pObject, landing);
}

// Unlike the other throws this tests the line from the hand to the target's belt. The hand is that
// of the standing row whatever the posture, because TranslateObject stands a crouching thrower up
// for the knife.
bool RZElementActorHuman::CanThrowKnife(RZElementObject* pObject, RZElement* pTarget)
{
    if (pObject == nullptr || pTarget == nullptr)
        return false;
    const KWGeoVector3D d = pTarget->GetSprite()->GetPosition3D() - mpSprite->GetPosition3D();
    const float fRange = ComputeThrowRange(pObject, false);
    if (Squared(d) >= fRange * fRange)
        return false;
    const int32_t s = static_cast<int32_t>(SectorOf(d.x, d.y, kfVerticalRatio));
    KWGeoPoint3D belt;
    AimPointOf(pTarget, belt);
    KWGeoPoint3D hand;
    ComputeHandPoint(hand, s, kulThrowKnife, RZPosture::kStanding);
    return IsFree(mpFastFindGrid, hand, belt);
}

// Takes the object out of inventory and hand, records who threw it and from where, and starts its
// flight from the hand towards the point. The thrower's location is kept in the object itself.
void RZElementActorHuman::ThrowObject(RZElementObject* pObject, const KWGeoPoint3D& target)
{
    if (pObject == nullptr)
        return;
    RZLocation location;
    mpSprite->GetLocation(location);
    const bool bGrenade = IsBurningGrenade(pObject);
    if (bGrenade && IsPC())
        HeroSpeaking(kuwGrenadeLine, 0, -1);
    RemoveInventoryObject(pObject, true);
    UnholdObject(pObject);
    pObject->SetHolder(nullptr, bGrenade);
    pObject->mpThrower = this;
    pObject->mLocationThrow = location;
    pObject->GetSprite()->ForceAnimation(kulFlying, -1);
    pObject->mbActive = true;

    // Only a burning grenade leaves from the crouching hand; any other object starts from the
    // standing one even if the thrower crouches.
    const bool bCrouched = bGrenade && GetPosture() == RZPosture::kCrouching;
    const int32_t slHeading = static_cast<int32_t>(mpSprite->mulHeading);
    KWGeoPoint3D start;
    if (bCrouched)
        ComputeHandPoint(start, slHeading, kulThrowCrouching, RZPosture::kCrouching);
    else
        ComputeHandPoint(start, slHeading, kulThrowStanding, RZPosture::kStanding);
    const float fGravity = 0.3f * WeightOf(pObject);
    // Crouching implies a grenade here, so only the other branch still has to tell grenades from
    // the rest.
    if (bCrouched)
        pObject->ComputeTrajectory(start, target, 0.5f, fGravity, 0.55f);
    else
        pObject->ComputeTrajectory(start, target, 5.0f, fGravity, bGrenade ? 0.4f : 0.0f);
}

// Two kinds of throw: a knife at an NPC flies with that element as its target, while anything else
// goes to the other overload with a fixed point, the eyes for a human and the position for other
// elements.
void RZElementActorHuman::ThrowObject(RZElementObject* pObject, RZElement* pTarget)
{
    if (pObject == nullptr || pTarget == nullptr)
        return;
    const bool bKnife = pObject->mpProfile != nullptr && pObject->mpProfile->meSubtype == RZObjectSubtype::kThrowKnife;
    if (!bKnife || !pTarget->IsNPC())
    {
        KWGeoPoint3D point;
        if (auto* pHuman = dynamic_cast<RZElementActorHuman*>(pTarget))
            pHuman->ComputeEyesPoint(point, RZPosture::kCurrent);
        else
            point = pTarget->GetSprite()->GetPosition3D();
        ThrowObject(pObject, point);
        return;
    }
    RZLocation location;
    mpSprite->GetLocation(location);
    RZElementObject* pKnife = pObject;
    // The last knife flies itself and leaves the inventory. From a stack of five, the stack drops
    // to four and a new object with quantity 1 is made to fly. The stack loses its knife even
    // where no world exists.
    if (pObject->mulQuantity < 2)
        RemoveInventoryObject(pObject, true);
    else
    {
        // One knife of the stack flies; the rest stays in the hand.
        DecrementObjectQuantity(pObject, 1);
        // Without a world there is nowhere for it to fly.
        if (!RZElementsEngine::Exists())
            return;
        pKnife = new RZElementObject(RZElementType::kObject, false);
        pKnife->GetSprite()->SetLocation(location);
        pKnife->Create(pObject->mpProfile, nullptr, true, kuwPCs);
        pKnife->mulQuantity = 1;
    }
    pKnife->mLocationThrow = location;
    pKnife->mpThrower = this;
    // For a knife split from a stack this concerns the new object, so the stack is still the held
    // one.
    UnholdObject(pKnife);
    KWGeoPoint3D hand;
    ComputeHandPoint(hand, -1.0f);
    RZSprite& sprite = *pKnife->GetSprite();
    sprite.SetPosition3D(hand);
    sprite.ComputePositionAll();
    // Copied after the positions are recomputed, so the flight starts at the hand and not at the
    // thrower's location.
    sprite.mv3FlightPosition3D = sprite.GetPosition3D();
    sprite.mptFlightMap = sprite.GetPositionMap();
    sprite.mulDirectionValid = kulHeadingValid;
    sprite.mv3Direction3D = KWGeoVector3D(1.0f, 0.0f, 0.0f);
    sprite.mpTargetElement = pTarget;
    pKnife->mpHolder = nullptr;
    pKnife->mbActive = true;
    sprite.ForceAnimation(kulFlying, -1);
}
