// A projectile that crosses the world one velocity step per tick: a
// visible shot of a human's gun, or an invisible fragment of a grenade. It
// hits the first human or target on its way, stops at sight obstacles and
// vanishes beyond its weapon's range.
#pragma once

#include <cstdint>

#include "KWGeo3D.h"
#include "RZElementObject.h"

class RZElementActorHuman;
struct RZProfileObject;

class RZElementBullet : public RZElementObject
{
public:
    // What a stopped bullet's impact row answers when it ends.
    static constexpr RZanimation kulFlying = 531;
    static constexpr RZanimation kulImpact = 530;

    RZElementBullet(uint32_t ulType, bool bDisplayed);

    // The shot of the gun in the shooter's hand, at the shooter's place.
    void Create(RZElementActorHuman* pShooter, bool bWorld);
    // A fragment of the source object (none when the world rebuilds a saved bullet).
    void Create(RZElementObject* pSource, bool bWorld);

    void Render(uint32_t ulSurface, const KWGeoBoundingBox2D& view, const KWGeoVector2D& scroll,
                uint32_t ulStep) override;
    bool Serialize(KWFile& file) override;
    bool IsFocusable(RZfocus, const KWGeoPoint2D&, RZElementActorPC*) const override { return false; }
    bool Hourglass() override;
    void GetRepulsiveObjects(KWList<RZRepulsivePoint*>&, KWList<RZRepulsiveLine*>&, RZSpriteElement*) override {}

    KWGeoVector3D mPointStart{0.0f, 0.0f, 0.0f};
    const RZProfileObject* mpWeaponProfile = nullptr;  // not owned
    bool mbInvisible = false;

private:
    void LoadSprite();
    // Into the world's element array, without a script handle.
    void Enter(bool bWorld);
};
