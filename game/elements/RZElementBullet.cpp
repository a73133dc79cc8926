/*
 * Carries a shot from its creation to its end. Either Create loads the sprite first, then takes
 * place, weapon profile and thrower from its source, and last hands the bullet to the engine if
 * asked. Hourglass moves it by mv3Direction3D on each tick, testing obstacles, victims and range
 * in that order, and answers false once the bullet is spent. The heading bit in mulDirectionValid
 * splits its life in two: flying while it is set, playing the impact row once it is cleared.
 */
#include "RZElementBullet.h"

#include <algorithm>
#include <cstdlib>

#include "KWDrawManager.h"
#include "KWFile.h"
#include "KWError.h"
#include "RZElementActorHuman.h"
#include "RZElementFX.h"
#include "RZElementsEngine.h"
#include "RZFastFindGrid.h"
#include "RZProfile.h"
#include "RZSaveField.h"
#include "RZSequenceElementGeneric.h"
#include "RZSequenceManager.h"
#include "Toolbox.h"

using namespace rz_save;

namespace
{
constexpr RZsightObstacleType kulSightObstacles = 1;
// Player characters are bit 0 of a victim mask; on the easy level their own shots spare them.
constexpr uint16_t kuwEveryVictim = 63;
constexpr uint16_t kuwSparePCs = 62;
constexpr RZcommand kulShotDamage = 71;
constexpr uint32_t kulHeadingValid = 2;
}  // namespace

RZElementBullet::RZElementBullet(uint32_t ulType, bool bDisplayed) : RZElementObject(ulType, bDisplayed)
{
    muwOriginCode = RZOriginCode::kProjectile;
}

void RZElementBullet::LoadSprite()
{
    mpProfile = nullptr;
    mulSpriteIndex = 0;
    mpSprite->LoadFrameInfo(RZFK_OBJECT, "Bullet", "Bullet", "", false);
    // Made once and reused by later calls. A sprite with no width or height still gets a surface
    // of at least 1 by 1 pixel.
    if (maulSurfaces[0] == kulNoSurface && mpDrawManager != nullptr)
        maulSurfaces[0] = mpDrawManager->CreateSurface(std::max<uint16_t>(1, mpSprite->GetMaxWidth()),
                                                       std::max<uint16_t>(1, mpSprite->GetMaxHeight()), 0, false);
    mpSprite->ForceAnimation(kulFlying, -1);
}

void RZElementBullet::Enter(bool bWorld)
{
    if (bWorld)
        RZElementsEngine::Get().AddElement(this, false, true, -1);
}

void RZElementBullet::Create(RZElementActorHuman* pShooter, bool bWorld)
{
    mbInvisible = false;
    LoadSprite();
    if (pShooter != nullptr)
    {
        SynchronizePosition(pShooter, true, false, false);
        mPointStart = mpSprite->GetPosition3D();
        // Empty hands leave no weapon: the bullet then does no damage and has a range of 0, so its
        // first movement ends it.
        mpWeaponProfile = pShooter->mpHeldObject != nullptr ? pShooter->mpHeldObject->mpProfile : nullptr;
        mpThrower = pShooter;
    }
    Enter(bWorld);
}

// A fragment credits its damage to whoever threw the source, not to the source itself. With a null
// source, the start point and weapon keep their defaults until Serialize fills them.
void RZElementBullet::Create(RZElementObject* pSource, bool bWorld)
{
    mbInvisible = true;
    LoadSprite();
    if (pSource != nullptr)
    {
        SynchronizePosition(pSource, false, false, false);
        mPointStart = mpSprite->GetPosition3D();
        mpWeaponProfile = pSource->mpProfile;
        mpThrower = pSource->mpThrower;
    }
    Enter(bWorld);
}

void RZElementBullet::Render(uint32_t ulSurface, const KWGeoBoundingBox2D& view, const KWGeoVector2D& scroll,
                             uint32_t ulStep)
{
    if (!mbInvisible)
        RZElementObject::Render(ulSurface, view, scroll, ulStep);
}

bool RZElementBullet::Hourglass()
{
    if (!mbActive)
        return true;
    RZSprite& sprite = *mpSprite;
    if ((sprite.mulDirectionValid & kulHeadingValid) == 0)
    {
        // The impact row plays out, then the bullet goes; without a row it goes at once.
        const uint32_t ulResult = sprite.PerformVirginIncrement(0);
        return ulResult != 3 && ulResult != 4;
    }
    sprite.mv3FlightPosition3D = sprite.GetPosition3D();
    sprite.mptFlightMap = sprite.GetPositionMap();
    const KWGeoPoint3D p = sprite.GetPosition3D();
    KWGeoPoint3D q = p + sprite.mv3Direction3D;
    bool bImpact = false;
    if (mpFastFindGrid != nullptr)
    {
        KWGeoPoint3D impact;
        RZSightObstacle* pObstacle = nullptr;
        if (!mpFastFindGrid->IsReachableImpact(p, q, impact, pObstacle, kulSightObstacles))
        {
            // Cutting the step short here keeps victims behind the obstacle out of the search
            // below.
            q = impact;
            bImpact = true;
        }
    }
    const bool bSparePCs = mpThrower != nullptr && mpThrower->IsPC() &&
                           RZElementsPlayerProfileManager::GetInstance().GetDifficulty() == 0;
    RZElement* pVictim = RZElementsEngine::Get().FindVictim(p, q, bSparePCs ? kuwSparePCs : kuwEveryVictim);
    if (pVictim != nullptr && pVictim != mpThrower)
    {
        int32_t slLow = 0;
        int32_t slHigh = 0;
        float fFactor = 0.0f;
        if (mpWeaponProfile != nullptr)
        {
            slLow = mpWeaponProfile->GetMinDamage();
            slHigh = mpWeaponProfile->GetMaxDamage();
            fFactor = static_cast<float>(mpWeaponProfile->mslDamageStrength);
        }
        const int32_t slDraw = rand() % 101;
        // The draw runs from 0 to 100, both included. With damage 10 to 35 and a draw of 50, 0.5 *
        // 25 = 12.5 is cut to 12, which gives 22.
        const int32_t slDamage =
            slLow + static_cast<int32_t>(static_cast<float>(slDraw) * 0.01f * static_cast<float>(slHigh - slLow));
        auto* pDamage = new RZSequenceElementDamage(1, kulShotDamage, pVictim, mpThrower, this,
                                                    static_cast<uint32_t>(std::max(0, slDamage)), 0, fFactor);
        // Without a manager nobody takes the element over, so it is freed here.
        if (mpSequenceManager != nullptr)
            mpSequenceManager->LaunchSequenceElement(nullptr, 0, pDamage);
        else
            delete pDamage;
        return false;
    }
    const float fRange = mpWeaponProfile != nullptr ? mpWeaponProfile->mfRange : 0.0f;
    const KWGeoVector3D travelled = q - mPointStart;
    // Both sides are squared, which spares a square root. The victim test came earlier, so a hit
    // still counts in the very step that leaves the range.
    if (travelled * travelled > fRange * fRange)
        return false;
    sprite.SetPosition3D(q);
    sprite.ComputePositionAll();
    sprite.ComputeDisplayOrder(nullptr, false);
    sprite.PerformVirginIncrement(0);
    if (bImpact)
    {
        // From the next tick on, the cleared bit sends Hourglass into its first branch, so the
        // stopped bullet neither moves nor hits again.
        sprite.mulDirectionValid &= ~kulHeadingValid;
        sprite.ForceAnimation(kulImpact, 0);
    }
    return true;
}

bool RZElementBullet::Serialize(KWFile& file)
{
    // The start point is saved so that a loaded bullet goes on counting its range from where it
    // was fired.
    if (!Value(file, mPointStart.x) || !Value(file, mPointStart.y) || !Value(file, mPointStart.z))
        return false;
    if (!RZElementsProfileManager::GetInstance().SerializeProfilePointer(file, mpWeaponProfile))
        return false;
    if (!Flag(file, mbInvisible))
        return false;
    return RZElementObject::Serialize(file);
}
