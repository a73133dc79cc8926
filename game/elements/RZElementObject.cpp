/*
 * Builds a portable thing, places it in the world or an inventory, and advances it tick by tick.
 * Its sprites sit in the slots of mapSprites, and the inherited mpSprite points at the one in use;
 * UseSprite moves that pointer and SetHolder chooses the slot from the holder's body. Create has
 * to run before SetHolder, because it fills the held slots and UseSprite ignores an empty one.
 * Hourglass then takes the fuse, removal, inactivity, a holder and the open world in that order,
 * and returns early at the first that settles the tick.
 */
#include "RZElementObject.h"

#include <algorithm>
#include <strings.h>

#include "KWDrawManager.h"
#include "KWError.h"
#include "RZElementActorHuman.h"
#include "RZElementsEngine.h"
#include "RZProfile.h"
#include "RZSequenceElement.h"
#include "RZSpriteScriptor.h"
#include "RZStateHuman.h"

namespace
{
// Frames of objects, lying, flying or held.
constexpr RZframeKind kulObjectFrames = RZFK_OBJECT;
// The objects' colour of outlines: red 255, green 247, blue 90 in 5-6-5.
constexpr uint16_t kuwOutline = static_cast<uint16_t>((255 >> 3) << 11 | (247 >> 2) << 5 | (90 >> 3));
// The displayed count stops at this.
constexpr uint32_t kulDetectionTicksCap = 200;

// Entry n is loaded into slot n + 2, so this order must match kapszHolderKinds, or a holder would
// be given the sprite made for another body.
constexpr const char* kapszHeldScripts[RZElementObject::kulSprites - RZElementObject::kulFirstHeldSprite] = {
    "MAFIA Short Weapon", "MAFIA Tall Weapon", "MAFIA Elegant Weapon", "MAFIA Brecca Weapon",
    "MAFIA Geant Weapon", "COP Geant Weapon",  "COP Tolm Weapon",
};
}  // namespace

const char* const RZElementObject::kapszHolderKinds[kulSprites - kulFirstHeldSprite] = {
    "MAFIA Short", "MAFIA Tall", "MAFIA Elegant", "MAFIA Brecca", "MAFIA Geant", "COP Geant", "COP Tolm",
};

RZElementObject::RZElementObject(uint32_t ulType, bool bDisplayed) : RZElement(ulType, bDisplayed)
{
    CheckType(static_cast<const RZSpriteElement*>(this)->IsObject(), "RZElementObject", "IsObject()");
    muwOriginCode = RZOriginCode::kObject;
    mbActive = true;
    // Slot 0 takes the sprite the base already has, so the lying sprite exists before Create loads
    // frames into it.
    mapSprites[0] = mpSprite;
    mRepulsivePoint.SetForce(5.0f, 10.0f);
    mauwOutlineColours[1] = kuwOutline;
    mauwOutlineColours[2] = kuwOutline;
}

RZElementObject::~RZElementObject()
{
    // The element base frees the current sprite.
    for (RZSprite*& pSprite : mapSprites)
    {
        // The current sprite can be in any slot, not just slot 0, so the test compares pointers.
        // Deleting it here as well would free it twice.
        if (pSprite != mpSprite)
            delete pSprite;
        pSprite = nullptr;
    }
}

RZtypeObject RZElementObject::TypeOf(const RZElementObject* pObject)
{
    return pObject != nullptr && pObject->mpProfile != nullptr ? pObject->mpProfile->meType : RZObjectType::kNix;
}

RZsubtypeObject RZElementObject::SubtypeOf(const RZElementObject* pObject)
{
    return pObject != nullptr && pObject->mpProfile != nullptr ? pObject->mpProfile->meSubtype
                                                               : RZObjectSubtype::kNix;
}

void RZElementObject::Create(const RZProfileObject* pProfile, RZElementActorHuman* pHolder, bool bWorld,
                             uint16_t uwMask)
{
    mpProfile = pProfile;
    if (pProfile != nullptr)
        mulQuantity = pProfile->mulQuantity;
    // Without an engine or a profile the object keeps only its profile pointer and quantity; no
    // sprite is loaded and no surface made.
    if (!RZElementsEngine::Exists() || pProfile == nullptr)
        return;

    // The lying sprite must be current before the load below, which works through mpSprite.
    UseSprite(0);
    mpSprite->LoadFrameInfo(kulObjectFrames, pProfile->mstrSpriteScript, pProfile->mstrSpriteProfile,
                            pProfile->mstrPalette, false);
    // For other subtypes slot 1 stays null, so a later request for the lit sprite leaves the
    // current one in place.
    if (pProfile->meSubtype == RZObjectSubtype::kGrenade && mapSprites[kulLitGrenadeSprite] == nullptr)
    {
        mapSprites[kulLitGrenadeSprite] = new RZSprite(mulType);
        mapSprites[kulLitGrenadeSprite]->LoadFrameInfo(kulObjectFrames, "BONUS ThrowingGrenade", "Grenade",
                                                       pProfile->mstrPalette, false);
    }
    for (uint32_t ul = kulFirstHeldSprite; ul < kulSprites; ++ul)
    {
        if (mapSprites[ul] == nullptr)
            mapSprites[ul] = new RZSprite(mulType);
        mapSprites[ul]->LoadFrameInfo(kulObjectFrames, kapszHeldScripts[ul - kulFirstHeldSprite], "Weapons",
                                      pProfile->mstrPalette, false);
    }
    // All the sprites share one drawing surface, so it takes the largest width and the largest
    // height, even from different sprites: 40 by 20 and 15 by 60 give 40 by 60. Starting at 1
    // keeps the size from being zero.
    uint16_t uwWidth = 1;
    uint16_t uwHeight = 1;
    for (RZSprite* pSprite : mapSprites)
        if (pSprite != nullptr)
        {
            pSprite->mboxMove = KWGeoBoundingBox2D(KWGeoPoint2D(-1.0f, -1.0f), KWGeoPoint2D(1.0f, 1.0f));
            uwWidth = std::max(uwWidth, pSprite->GetMaxWidth());
            uwHeight = std::max(uwHeight, pSprite->GetMaxHeight());
        }
    if (maulSurfaces[0] == kulNoSurface && mpDrawManager != nullptr)
        maulSurfaces[0] = mpDrawManager->CreateSurface(uwWidth, uwHeight, 0, false);
    if (!bWorld)
        return;

    if (pHolder != nullptr)
        SynchronizePosition(pHolder, false, false, false);
    mpSprite->ComputePositionAll();
    mpSprite->ComputeDisplayOrder(nullptr, false);
    // The flight starts from where the object is now; Render compares this point with the current
    // position in slow motion.
    mpSprite->mv3FlightPosition3D = mpSprite->mv3Position3D;
    mpSprite->mptFlightMap = mpSprite->mptMap;
    RZElementsEngine& engine = RZElementsEngine::Get();
    engine.AddElement(this, pHolder == nullptr, true, -1);
    if (pHolder == nullptr)
    {
        if (uwMask != 0)
            engine.AddDetectableForEverybody(this, RZDetectableKind::kObject, uwMask);
        return;
    }
    // While inactive, the object is neither drawn nor focusable, and Hourglass leaves it after the
    // fuse and removal checks.
    mbActive = false;
    pHolder->AddInventoryObject(this, true);
}

void RZElementObject::UseSprite(uint32_t ulIndex)
{
    // A bad index or an empty slot changes nothing, so mulSpriteIndex keeps matching mpSprite.
    if (ulIndex >= kulSprites || mapSprites[ulIndex] == nullptr)
        return;
    RZSprite* pNew = mapSprites[ulIndex];
    if (pNew != mpSprite)
    {
        // The new sprite takes over where the object is.
        pNew->SetPositionMap(mpSprite->GetPositionMap());
        pNew->muwLayer = mpSprite->muwLayer;
        pNew->mpSector = mpSprite->mpSector;
        mpSprite = pNew;
    }
    mulSpriteIndex = ulIndex;
}

void RZElementObject::SetHolder(RZElementActorHuman* pHolder, bool bLitGrenade)
{
    mpHolder = pHolder;
    // Each sprite has its own trajectory, so it is cleared here on the old sprite and again below
    // on the new one.
    mpSprite->mlistTrajectory.Clear();
    uint32_t ulIndex = bLitGrenade ? kulLitGrenadeSprite : 0;
    if (pHolder != nullptr)
    {
        const RZProfileHuman* pProfile = pHolder->GetProfile();
        const char* pszKind = pProfile != nullptr ? pProfile->mstrSpriteScript.c_str() : "";
        const uint32_t aulIndexes[kulSprites - kulFirstHeldSprite] = {2, 3, 4, 5, 6, 7, 8};
        bool bFound = false;
        for (uint32_t ul = 0; ul < kulSprites - kulFirstHeldSprite && !bFound; ++ul)
            if (strcasecmp(pszKind, kapszHolderKinds[ul]) == 0)
            {
                // A match overrides the lit grenade's slot. "mafia tall" matches entry 1 whatever
                // its case and gives slot 3; with no match the index stays 0, or 1 for a lit
                // grenade.
                ulIndex = aulIndexes[ul];
                bFound = true;
            }
        if (!bFound)
            KWError(true, __FILE__, __LINE__, "STRENG VERBOTEN ! Missing holded object sprite %s !", pszKind);
    }
    UseSprite(ulIndex);
    mpSprite->mlistTrajectory.Clear();
}

void RZElementObject::Detect(RZElementActorHuman* pHuman)
{
    // A repeated report from the same human must not restart the count; only a change of detector
    // does.
    if (pHuman == mpDetector)
        return;
    mpDetector = pHuman;
    mulDetectionTicks = 0;
}

bool RZElementObject::IsPointOverObject(const KWGeoPoint2D& point) const
{
    const KWGeoPoint2D& p = mpSprite->GetPositionMap();
    // The area is 20 wide and 20 high, with the object at the middle of its bottom edge. For an
    // object at (100, 200) it spans x 90 to 110 and y 180 to 200, edges included.
    return point.x >= p.x - 10.0f && point.x <= p.x + 10.0f && point.y >= p.y - 20.0f && point.y <= p.y;
}

bool RZElementObject::Hourglass()
{
    if (mbDisplayed || mbAlwaysVisible)
    {
        if (mulDetectionTicks <= kulDetectionTicksCap)
            ++mulDetectionTicks;
    }
    else
    {
        mulDetectionTicks = 0;
        mpDetector = nullptr;
    }
    // The fuse comes before the tests for activity and holder, so it also burns in a hand or an
    // inventory.
    if (!TickFuse())
        return false;
    if (!mbKeep)
    {
        // Leaving the world: out of every perception list before the world
        // takes it out of its own.
        RZElementsEngine::Get().DeleteDetectableForEverybody(this, RZDetectableKind::kObject, 31);
        return false;
    }
    if (!mbActive)
        return true;
    if (mpHolder != nullptr)
    {
        // A held object takes its visibility and light from the holder, so the two appear and
        // vanish together.
        const bool bShown = mpHolder->mbDisplayed || mpHolder->mbAlwaysVisible;
        SetDisplayed(bShown, true);
        mfIllumination = mpHolder->mfIllumination;
        return true;
    }
    return TickInWorld();
}

bool RZElementObject::Instruct(RZSequenceElement* pElement)
{
    if (pElement != nullptr)
        pElement->SetState(5, 1);
    return false;
}

void RZElementObject::GetRepulsiveObjects(KWList<RZRepulsivePoint*>& points, KWList<RZRepulsiveLine*>&,
                                          RZSpriteElement*)
{
    const KWGeoPoint2D& p = mpSprite->GetPositionMap();
    mRepulsivePoint.x = p.x;
    mRepulsivePoint.y = p.y;
    // The list gets the address of a member, so the entry is valid only while the object lives,
    // and a later call moves the same point.
    points.InsertLast(&mRepulsivePoint);
}
