// Every portable thing of the world: weapons, ammunition, clubs,
// throwables, keys, evidence and upgrades. An object lies in the world, sits
// in a human's inventory, is held in a hand (drawn with the sprite made for
// the holder's body) or flies after a throw.
#pragma once

#include <cstdint>

#include "RZElement.h"
#include "RZLocation.h"
#include "RZProfile.h"
#include "RZRepulsive.h"

class RZElementActorHuman;
struct RZProfileObject;

class RZElementObject : public RZElement, public RZLevelObject
{
public:
    static constexpr uint32_t kulSprites = 9;
    // The index of the lit grenade's sprite, and of the first held one.
    static constexpr uint32_t kulLitGrenadeSprite = 1;
    static constexpr uint32_t kulFirstHeldSprite = 2;
    // The type keywords of the holders' bodies, in the order of the held sprites.
    static const char* const kapszHolderKinds[kulSprites - kulFirstHeldSprite];

    RZElementObject(uint32_t ulType, bool bDisplayed);
    ~RZElementObject() override;

    // The profile's type and subtype; kNix without an object or a profile.
    static RZtypeObject TypeOf(const RZElementObject* pObject);
    static RZsubtypeObject SubtypeOf(const RZElementObject* pObject);

    // The profile, its sprites and, with a world, its place in it: lying on
    // the map (detectable with the mask when not 0) or in the holder's
    // inventory.
    void Create(const RZProfileObject* pProfile, RZElementActorHuman* pHolder, bool bWorld, uint16_t uwMask);
    // Into a hand (the sprite for the holder's body) or out of it (the lit
    // grenade's sprite or the lying one).
    void SetHolder(RZElementActorHuman* pHolder, bool bLitGrenade);
    // A human reports that it perceives the object.
    void Detect(RZElementActorHuman* pHuman);
    bool IsPointOverObject(const KWGeoPoint2D& point) const;

    // ---- Element ------------------------------------------------------------
    // Drawing and the mouse (RZElementObjectDraw.cpp).
    void Render(uint32_t ulSurface, const KWGeoBoundingBox2D& view, const KWGeoVector2D& scroll,
                uint32_t ulStep) override;
    void RenderStatusIcon(uint32_t ulSurface, const KWGeoBoundingBox2D& view, const KWGeoVector2D& scroll) override;
    bool IsFocusable(RZfocus focus, const KWGeoPoint2D& point, RZElementActorPC* pPC) const override;
    void MouseFocus(RZfocus focus, RZElementActorPC* pPC) override;
    bool MouseClicked(RZfocus focus, const KWGeoPoint2D& point, uint16_t uwFlags, RZElementActorPC* pPC) override;
    // Its sprite's 3D heading is valid.
    bool IsFlying() const;
    bool Hourglass() override;
    void InitializeFromProtoStream(KWFile&) override {}
    bool Instruct(RZSequenceElement* pElement) override;
    void GetRepulsiveObjects(KWList<RZRepulsivePoint*>& points, KWList<RZRepulsiveLine*>& lines,
                             RZSpriteElement* pActor) override;
    bool Serialize(KWFile& file) override;
    void DetermineStatusIcons(bool& bSkip) override;
    void InitializeFromMissionStream(KWFile& file) override;

    // ---- Fuse, explosion and flight (RZElementObjectWeapon.cpp) ---------------
    // The landing of a thrown object: its noise and its sound.
    void Plonk();
    // One tick of a lit fuse; false once the object has exploded.
    bool TickFuse();
    // The damage, fragments, debris and noise of the blast.
    void Explode();
    // A lying or flying object's tick in the world.
    bool TickInWorld();

    // ---- Level ---------------------------------------------------------------
    const RZLocation& GetStoredLocation() const override { return mLocationThrow; }

    // ---- State (the fields, in their order) --------------------------------
    const RZProfileObject* mpProfile = nullptr;  // not owned
    uint32_t mulSpriteIndex = 0;
    RZSprite* mapSprites[kulSprites] = {};  // owned; the current one is the element's sprite
    uint32_t mulQuantity = 0;
    uint32_t mulFuse = 0;
    uint32_t mulSeizeMark = 0;
    uint32_t mulSeizeFlag = 0;
    RZRepulsivePoint mRepulsivePoint;
    RZElementActorHuman* mpOwner = nullptr;   // not owned
    RZElementActorHuman* mpHolder = nullptr;  // not owned
    RZElementActorHuman* mpThrower = nullptr;  // not owned
    RZLocation mLocationThrow;
    bool mbVanishOnDrop = false;
    RZElementActorHuman* mpDetector = nullptr;  // not owned
    uint32_t mulDetectionTicks = 0;

private:
    void UseSprite(uint32_t ulIndex);
    // The frame after the current one, where the object would fall to.
    void RenderShadow(uint32_t ulSurface, const KWGeoBoundingBox2D& view, const KWGeoVector2D& scroll);
};
