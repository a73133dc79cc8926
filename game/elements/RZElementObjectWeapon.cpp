// The object's life in the world beyond holding it: a lit fuse and the
// blast, flying after a throw and landing, its status icons, its mission
// record and its save section.
#include <cmath>
#include <cstdlib>
#include <list>

#include "KWError.h"
#include "KWFile.h"
#include "KWGeoVector2D.h"
#include "RZElementActorHuman.h"
#include "RZElementBullet.h"
#include "RZElementObject.h"
#include "RZElementsEngine.h"
#include "RZFastFindGrid.h"
#include "RZGlobalOptions.h"
#include "RZProfile.h"
#include "RZSaveField.h"
#include "RZSequenceElementGeneric.h"
#include "RZSequenceManager.h"
#include "RZSightObstacle.h"
#include "RZSpriteSound.h"
#include "RZTitbits.h"
#include "Toolbox.h"

using namespace rz_save;

namespace
{
constexpr RZanimation kulFlying = 531;
constexpr RZanimation kulLanded = 530;
constexpr uint32_t kulTicksPerSecond = 25;
constexpr uint32_t kulHeadingValid = 2;
constexpr float kfVerticalRatio = 0.81915206f;
constexpr uint32_t kulFragments = 16;
constexpr uint32_t kulSplinters = 16;
constexpr uint32_t kulFlashTicks = 7;
// The masks divide the listeners: 30 holds bits 1 to 4 for the NPCs and 1 holds bit 0 for the
// player characters, so 31 is 30 | 1. The landing mask 6 lies inside the NPC bits.
constexpr uint16_t kuwEverybody = 31;
constexpr uint16_t kuwNPCs = 30;
constexpr uint16_t kuwPCs = 1;
constexpr RZnoiseType kulExplosionNoise = 4;
constexpr RZnoiseType kulLandingNoise = 5;
constexpr uint16_t kuwLandingHearers = 6;
constexpr RZmaterial kulLandingMaterial = 10;
constexpr uint16_t kuwNoLayer = 65535;
// A homing knife strikes within this distance and flies this far per tick.
constexpr float kfKnifeStep = 20.0f;
constexpr const char* kpszRecord = "Bonus record";

// A uniform draw in [0, 1) from the C library generator.
float Draw() { return static_cast<float>(static_cast<double>(rand()) / 2147483648.0); }

// Builds damage command 69, which RZElementTarget::Instruct answers with its kExplode event, and
// hands it to the manager. Without a manager nobody would take the element over, so it is deleted
// here and the victim goes unharmed.
void LaunchDamage(RZSequenceManager* pManager, RZElement* pVictim, RZElementActorHuman* pAttacker,
                  RZElement* pWeapon, uint32_t ulDamage, uint32_t ulStun, float fFactor)
{
    auto* pDamage = new RZSequenceElementDamage(1, 69, pVictim, pAttacker, pWeapon, ulDamage, ulStun, fFactor);
    if (pManager != nullptr)
        pManager->LaunchSequenceElement(nullptr, 0, pDamage);
    else
        delete pDamage;
}

// A titbit whose Create fails still belongs to this function and must be deleted; after a success
// the pointer is simply let go.
void MakeTitbit(typeTitbit kind, const KWGeoPoint3D& point, RZSpriteElement* pCauser)
{
    auto* pTitbit = new RZTitbitElement;
    if (!pTitbit->Create(kind, point, pCauser))
        delete pTitbit;
}
}  // namespace

// Counts a lit fuse down by one tick and returns false on the tick the object explodes, true
// otherwise. Zero means not lit and is left alone, which also keeps the unsigned counter from
// wrapping.
bool RZElementObject::TickFuse()
{
    if (mulFuse == 0)
        return true;
    --mulFuse;
    if (mulFuse != 0)
    {
        // The number is shown at whole seconds left, after the decrement. A fuse of 75 first drops
        // to 74, so 3 is not shown; 2 appears at 50 and 1 at 25.
        if (mulFuse % kulTicksPerSecond == 0)
        {
            RZElement* pAt = mpOwner != nullptr ? static_cast<RZElement*>(mpOwner) : this;
            auto* pNumber = new RZTitbitElement;
            if (!pNumber->Create(RZTitbitKind::kNumber, pAt->GetSprite()->GetPosition3D(),
                                 static_cast<int32_t>(mulFuse / kulTicksPerSecond), pAt))
                delete pNumber;
        }
        return true;
    }
    Explode();
    return false;
}

// The object leaves its owner first, then hurts the victims, makes its effects and fragments, and
// last is struck from the detection lists. It is not deleted here; the false from TickFuse reports
// its end.
void RZElementObject::Explode()
{
    if (mpOwner != nullptr)
    {
        // A local keeps the owner, so the calls below reach the same human whatever they do to
        // mpOwner. Synchronizing comes before the position is read, so the blast starts where the
        // owner is.
        RZElementActorHuman* pOwner = mpOwner;
        SynchronizePosition(pOwner, false, false, false);
        // Its hand must not keep an object that is gone.
        pOwner->UnholdObject(this);
        pOwner->RemoveInventoryObject(this, true);
    }
    const KWGeoPoint3D point = mpSprite->GetPosition3D();
    RZElementsEngine& engine = RZElementsEngine::Get();

    const float r = mpProfile != nullptr ? mpProfile->mfRange : 0.0f;
    // A blast without a radius hurts nobody.
    if (r > 0.0f)
    {
        std::list<RZElement*> victims;
        // The search is given 2r because the factor f below reaches zero at that distance: for r =
        // 100 and d = 200, f = (100 - 100) / 100 = 0.
        engine.FindVictims(victims, point, 2.0f * r);
        const float fStun = mpProfile != nullptr ? static_cast<float>(mpProfile->mslStunStrength) : 0.0f;
        const float fForce = mpProfile != nullptr ? static_cast<float>(mpProfile->mslDamageStrength) : 0.0f;
        for (RZElement* pVictim : victims)
        {
            const KWGeoVector3D v = pVictim->GetSprite()->GetPosition3D() - point;
            const float d = std::sqrt(v * v);
            // The factor falls in a straight line from 1 at the centre. With r = 100, a victim at
            // d = 60 gets f = 0.7 and no damage, as 60 is not below 40; one at d = 30 gets f =
            // 0.85 and the full 100.
            const float f = (r - 0.5f * d) / r;
            const uint32_t ulDamage = d < 0.4f * r ? 100 : 0;
            const float fStunValue = f * fStun;
            // Results below 1 become 1, so a listed victim takes some stun, and a negative value
            // never reaches the conversion to unsigned, which is undefined for -1 or less.
            const uint32_t ulStun = fStunValue >= 1.0f ? static_cast<uint32_t>(fStunValue) : 1;
            LaunchDamage(mpSequenceManager, pVictim, mpThrower, this, ulDamage, ulStun, f * fForce);
            if (auto* pActor = dynamic_cast<RZElementActor*>(pVictim))
                pActor->mulFullLightTicks = kulFlashTicks;
        }
    }
    for (uint32_t ul = 0; ul < kulSplinters; ++ul)
        MakeTitbit(RZTitbitKind::kGrenadeSplinter, point, this);
    const bool bWorld = RZElementsEngine::Exists();
    for (uint32_t ul = 0; ul < kulFragments; ++ul)
    {
        auto* pFragment = new RZElementBullet(RZElementType::kProjectile, true);
        pFragment->Create(this, bWorld);
        RZSprite& sprite = *pFragment->GetSprite();
        sprite.SetPosition3D(point);
        sprite.mulDirectionValid = kulHeadingValid;
        KWGeoVector2D direction;
        direction.SetSector0to15(static_cast<uint8_t>(ul), kfVerticalRatio);
        // The draws are separate statements because the order of calls inside one argument list is
        // not fixed; this way the same seed scatters the fragments alike. The rise is not
        // negative, so no fragment starts downwards.
        const float fJitterX = -0.1f + 0.2f * Draw();
        const float fJitterY = -0.1f + 0.2f * Draw();
        const float fRise = 0.5f * Draw();
        const float fSpeed = 20.0f + 50.0f * Draw();
        sprite.mv3Direction3D =
            fSpeed * KWGeoVector3D(direction.x + fJitterX, direction.y + fJitterY, fRise);
        sprite.mulHeading = ul;
        sprite.mulGoalHeading = ul;
        sprite.ComputePositionAll();
        sprite.ComputeDisplayOrder(nullptr, false);
        sprite.mv3FlightPosition3D = sprite.GetPosition3D();
        sprite.mptFlightMap = sprite.GetPositionMap();
        // Without a world nobody owns the fragment.
        if (!bWorld)
            delete pFragment;
    }
    MakeTitbit(RZTitbitKind::kGrenade, point, this);

    // The noise needs a real layer, a grid and a spot that the grid finds; if one is missing, the
    // rest of the blast still takes place.
    RZLocation location;
    if (mpSprite->muwLayer != kuwNoLayer && mpFastFindGrid != nullptr &&
        mpFastFindGrid->TryToFindLocationOfGrenadeExplosion(this, location))
        engine.Noise(kulExplosionNoise, location, mpSprite->GetPosition3D().z, nullptr, kuwEverybody);
    // Every list, the player characters' too, lets go of it.
    engine.DeleteDetectableForEverybody(this, RZDetectableKind::kObject, kuwEverybody);
}

// Advances the object by one tick and returns mbKeep. A sprite outside the flying animation just
// plays on, a flying throwing knife aimed at an NPC homes on it, and other flights go through
// PerformFlight.
bool RZElementObject::TickInWorld()
{
    RZSprite& sprite = *mpSprite;
    if (sprite.mulCurrentAnimation != kulFlying)
    {
        sprite.PerformVirginIncrement(0);
        return mbKeep;
    }
    auto* pTarget = dynamic_cast<RZElementActorHuman*>(sprite.mpTargetElement);
    if (mpProfile != nullptr && mpProfile->meSubtype == RZObjectSubtype::kThrowKnife && pTarget != nullptr &&
        pTarget->IsNPC())
    {
        // The belt point is computed anew on each homing tick, so the knife follows a moving
        // victim. If the victim stands still 50 away, the distance goes 50, 30, 10 and the third
        // tick strikes.
        KWGeoPoint3D belt;
        pTarget->ComputeBeltPoint(belt);
        KWGeoVector3D v = belt - sprite.GetPosition3D();
        const float fLength = std::sqrt(v * v);
        // This test also keeps a length of zero away from the division below.
        if (fLength <= kfKnifeStep)
        {
            LaunchDamage(mpSequenceManager, pTarget, mpThrower, this, 100, 0, 0.0f);
            SynchronizePosition(pTarget, false, true, false);
            // Leaving the flying animation ends the homing, because the first test of this method
            // then takes over; a knife still flying would strike again on the next tick.
            sprite.ForceAnimation(kulLanded, -1);
        }
        else
        {
            sprite.mv3FlightPosition3D = sprite.GetPosition3D();
            sprite.mptFlightMap = sprite.GetPositionMap();
            v = (kfKnifeStep / fLength) * v;
            sprite.mulDirectionValid = kulHeadingValid;
            sprite.mv3Direction3D = v;
            sprite.SetPosition3D(sprite.GetPosition3D() + v);
            sprite.ComputePositionAll();
            sprite.mulHeading = KWGeoVector2D(v.x, v.y).GetSector0to15(kfVerticalRatio);
            sprite.mulGoalHeading = sprite.mulHeading;
            sprite.PerformVirginIncrement(0);
        }
    }
    else if (sprite.PerformFlight(kulFlying, kulLanded, 3, true) == 3)
    {
        // Landing with a burning fuse makes the object known to the NPCs but not to the player
        // characters; an unlit object is not announced.
        if (mulFuse != 0)
            RZElementsEngine::Get().AddDetectableForEverybody(this, RZDetectableKind::kObject, kuwNPCs);
        Plonk();
    }
    if (mpFastFindGrid != nullptr)
        mfIllumination = mpFastFindGrid->ComputeIllumination(KWGeoPoint3D(sprite.GetPosition3D()));
    return mbKeep;
}

void RZElementObject::Plonk()
{
    RZLocation location;
    mpSprite->GetLocation(location);
    RZElementsEngine::Get().Noise(kulLandingNoise, location, mpSprite->GetPosition3D().z, this, kuwLandingHearers);
    if (mpProfile != nullptr)
        RZSpriteSound::Play(mpProfile->mulLandingSound, mpSprite->GetPositionMap(), kulLandingMaterial);
}

// Slot 3 follows the seize flag even for an object with an owner, so it is filled before the early
// returns that concern slot 1.
void RZElementObject::DetermineStatusIcons(bool&)
{
    if (mulSeizeFlag != 0)
    {
        maStatusIcons[3][0] = 0;
        maStatusIcons[3][1] = 270;
        maStatusIcons[3][2] = 0;
    }
    if (mpProfile == nullptr || mpOwner != nullptr)
        return;
    // The subtraction is unsigned, so one comparison covers both ends: 0 wraps to 4294967295 and
    // hides the icon, 1 to 200 show it, and 201 gives 200 and hides it. The global option
    // overrides this.
    if (!gGlobalOptions.mbKeepStatusIconsShown && mulDetectionTicks - 1u >= 200u)
        return;
    const RZtypeObject type = mpProfile->meType;
    const bool bKey = type == RZObjectType::kKey || type == RZObjectType::kKeycode ||
                      (type == RZObjectType::kStuff && mpProfile->meSubtype == RZObjectSubtype::kDocument);
    maStatusIcons[1][0] = 0;
    maStatusIcons[1][1] = 383;
    maStatusIcons[1][2] = bKey ? 1 : 0;
}

// Reads one record of fixed layout, places the sprite and lets Create set up the object. The chain
// of || runs from left to right, so its order is the order of the fields in the file.
void RZElementObject::InitializeFromMissionStream(KWFile& file)
{
    uint32_t ulProfile = 0;
    uint16_t uwValue = 0;
    int16_t swX = 0;
    int16_t swY = 0;
    uint32_t ulHeading = 0;
    uint32_t ulAnimation = 0;
    uint16_t uwObstacle = 0xFFFF;
    uint16_t uwSector = 0xFFFF;
    uint16_t uwLayer = 0;
    uint32_t ulReserved = 0;
    uint8_t ubSeizeMark = 0;
    uint8_t ubSeizeFlag = 0;
    // A mission file that cannot be read cannot be played.
    if (!file.SerializeValue(ulProfile) || !file.SerializeValue(uwValue) || !file.SerializeValue(swX) ||
        !file.SerializeValue(swY) || !file.SerializeValue(ulHeading) || !file.SerializeValue(ulAnimation) ||
        !file.SerializeValue(uwObstacle) || !file.SerializeValue(uwSector) || !file.SerializeValue(uwLayer) ||
        !file.SerializeValue(ulReserved) || !file.SerializeValue(ubSeizeMark) || !file.SerializeValue(ubSeizeFlag))
        KWError(true, __FILE__, __LINE__, "%s: Serialize failed reason is %s", kpszRecord,
                file.TranslateLastError().c_str());
    // The profile is used without a test further down, so an unknown id has to stop the load here.
    const RZProfileObject* pProfile = RZElementsProfileManager::GetInstance().GetObjectProfileForID(ulProfile);
    if (pProfile == nullptr)
        KWError(true, __FILE__, __LINE__, "VERBOTEN : %s names object profile %u, which is not in the table.",
                kpszRecord, ulProfile);
    mulSeizeMark = ubSeizeMark;
    mulSeizeFlag = ubSeizeFlag;

    const KWGeoPoint2D position(static_cast<float>(swX), static_cast<float>(swY));
    mpSprite->SetPositionMap(position);
    RZSightObstacle* pObstacle = nullptr;
    RZSector* pSector = nullptr;
    if (mpFastFindGrid != nullptr)
    {
        pObstacle = mpFastFindGrid->LookUpSightObstacle(uwObstacle, kpszRecord);
        pSector = mpFastFindGrid->LookUpSector(uwSector, 0, kpszRecord);
    }
    else if (uwObstacle != 0xFFFF || uwSector != 0xFFFF)
        KWError(true, __FILE__, __LINE__, "VERBOTEN : %s names objects of a level that is not loaded.", kpszRecord);
    if (pObstacle != nullptr &&
        ((pObstacle->mType & RZSightObstacleType::kProjectionArea) == 0 || !pObstacle->mBox.IsInside(position)))
        KWError(false, __FILE__, __LINE__, "ALARM ! Bonus (%d,%d) not lying on projection area !", swX, swY);
    mpSprite->SetObstacle(pObstacle);
    mpSprite->mpSector = pSector;
    mpSprite->muwLayer = uwLayer;

    // Only player characters detect the objects of the mission.
    Create(pProfile, nullptr, true, kuwPCs);
    // The low four bits pick one of sixteen headings, so 18 becomes 2.
    mpSprite->ForceAnimation(ulAnimation, static_cast<int32_t>(ulHeading & 0xF));
    if (pProfile->meType == RZObjectType::kKey || pProfile->meType == RZObjectType::kKeycode)
        mulQuantity = uwValue;
}

// Saving and loading run through the same calls, so their order is the save format. The first
// failure returns false and skips the rest.
bool RZElementObject::Serialize(KWFile& file)
{
    if (!Toolbox::ValidateStream(file, "RZElementObject"))
        return false;
    if (!RZElementsProfileManager::GetInstance().SerializeProfilePointer(file, mpProfile))
        return false;
    // The element serializer works on an RZElement pointer, so the human passes through one and is
    // cast back when reading. Null is accepted; an element of another class is refused.
    auto Human = [&file](RZElementActorHuman*& pHuman, const char* pszReason) {
        RZElement* pElement = pHuman;
        if (!RZSerializeElementPointer(file, pElement))
            return false;
        if (file.IsReading())
        {
            auto* p = dynamic_cast<RZElementActorHuman*>(pElement);
            if (pElement != nullptr && p == nullptr)
                return Refuse(pszReason);
            pHuman = p;
        }
        return true;
    };
    // Read into locals first so that a refused reference links nothing.
    RZElementActorHuman* pOwner = mpOwner;
    RZElementActorHuman* pHolder = mpHolder;
    RZElementActorHuman* pThrower = mpThrower;
    if (!Human(pOwner, "an object owner that is not a human") ||
        !Human(pHolder, "an object holder that is not a human") ||
        !Human(pThrower, "an object thrower that is not a human"))
        return false;
    if (!Flag(file, mbVanishOnDrop) || !Value(file, mulQuantity) || !Value(file, mulFuse) ||
        !Value(file, mulSeizeMark) || !Value(file, mulSeizeFlag) || !mRepulsivePoint.Serialize(file) ||
        !mLocationThrow.Serialize(file))
        return false;
    uint32_t ulIndex = mulSpriteIndex;
    if (!Value(file, ulIndex))
        return false;
    if (file.IsReading())
    {
        // The index comes from the file, so it is checked before the table is used and before the
        // references are linked.
        if (ulIndex >= kulSprites || mapSprites[ulIndex] == nullptr)
            return Refuse("an object sprite index that names no sprite");
    }
    // Saves before version 4 lack these two fields; the values the object already has then stay.
    RZElementActorHuman* pDetector = mpDetector;
    uint32_t ulTicks = mulDetectionTicks;
    if (file.GetVersion() >= 4)
    {
        if (!Value(file, ulTicks) || !Human(pDetector, "an object detector that is not a human"))
            return false;
    }
    if (file.IsReading())
    {
        mpOwner = pOwner;
        mpHolder = pHolder;
        mpThrower = pThrower;
        mpDetector = pDetector;
        mulDetectionTicks = ulTicks;
        if (ulIndex != mulSpriteIndex)
        {
            // The element base frees and saves the current sprite.
            RZSprite* pNew = mapSprites[ulIndex];
            pNew->SetPositionMap(mpSprite->GetPositionMap());
            mpSprite = pNew;
            mulSpriteIndex = ulIndex;
        }
    }
    // The base comes last because it works on the current sprite, which must by now be the one the
    // index names.
    return RZElement::Serialize(file);
}
