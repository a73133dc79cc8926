// Bullets and fragments: the flight to the range, the victim search and its
// mask, the damage a hit launches, the stop at an obstacle, and the save.
#include "WeaponTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>

using human_test::Human;
using human_test::PC;

namespace
{
class BulletTest : public ::testing::Test, public weapon_test::WeaponWorld
{
protected:
    // The low and high damage are the two ends between which a hit draws its value. The fixed
    // strength of 3 returns in the hit test as the damage element's factor.
    RZProfileObject& Gun(float fRange, int32_t slLow, int32_t slHigh)
    {
        RZProfileObject& profile = mProfiles.Object(RZObjectType::kGun, RZObjectSubtype::kRevolver);
        profile.mfRange = fRange;
        profile.mslDamage = slLow;
        profile.mslShotValue15 = slHigh;
        profile.mslDamageStrength = 3;
        return profile;
    }
    // A shot of the human's held gun, flying along the step from the shooter's place.
    RZElementBullet& Fire(RZElementActorHuman& shooter, const RZProfileObject& profile, const KWGeoVector3D& step)
    {
        mGun.mpProfile = &profile;
        shooter.mpHeldObject = &mGun;
        auto* pBullet = new RZElementBullet(RZElementType::kProjectile, true);
        pBullet->Create(&shooter, true);
        shooter.mpHeldObject = nullptr;
        pBullet->GetSprite()->mulDirectionValid = 2;
        pBullet->GetSprite()->mv3Direction3D = step;
        return *pBullet;
    }
    // Gives the number of the tick on which the bullet asks to be removed, counted from 1. A
    // result of 0 means that it was still alive after the last tick allowed.
    uint32_t TicksAlive(RZElementBullet& bullet, uint32_t ulMost = 20)
    {
        for (uint32_t ul = 1; ul <= ulMost; ++ul)
            if (!bullet.Hourglass())
                return ul;
        return 0;
    }
    Human mShooter{RZElementType::kSoldier, false};
    RZElementObject mGun{RZElementType::kObject, false};
};

TEST_F(BulletTest, AShotCarriesItsWeaponAndShooterAndEntersTheWorldWithoutScriptHandle)
{
    mShooter.PlaceAt(KWGeoPoint2D(50.0f, 60.0f));
    const RZProfileObject& profile = Gun(100.0f, 5, 5);
    RZElementBullet& bullet = Fire(mShooter, profile, KWGeoVector3D(10.0f, 0.0f, 0.0f));
    EXPECT_EQ(bullet.mpWeaponProfile, &profile);
    EXPECT_EQ(bullet.mpThrower, &mShooter);
    // The weapon's profile is kept in a field of its own, and the bullet's general profile stays
    // empty. Code that needs damage or range must read the weapon's.
    EXPECT_EQ(bullet.mpProfile, nullptr);
    EXPECT_FALSE(bullet.mbInvisible);
    EXPECT_EQ(bullet.muwOriginCode, RZOriginCode::kProjectile);
    EXPECT_FLOAT_EQ(bullet.mPointStart.x, mShooter.GetSprite()->GetPosition3D().x);
    EXPECT_FLOAT_EQ(bullet.mPointStart.y, mShooter.GetSprite()->GetPosition3D().y);
    ASSERT_EQ(mWorld.mvecAdded.size(), 1u);
    EXPECT_EQ(mWorld.mvecAdded[0], &bullet);
    EXPECT_FALSE(mWorld.mvecScriptHandles[0]);
    EXPECT_FALSE(bullet.IsFocusable(2, bullet.GetSprite()->GetPositionMap(), nullptr));
}

TEST_F(BulletTest, ABulletFliesUntilAStepGoesBeyondTheRange)
{
    // With a range of 100, steps of 30 reach 30, 60 and 90, and the fourth would end at 120, so
    // that tick removes the bullet. A step of 100 is still allowed once and fails on the second
    // tick; a step of 101 fails at once.
    struct Case
    {
        float mfStep;
        uint32_t mulTicks;  // the tick that removes it
    };
    // 25 reaches 100 exactly on the fourth step, which is still made.
    const Case aCases[] = {{25.0f, 5}, {30.0f, 4}, {101.0f, 1}, {100.0f, 2}};
    for (const Case& c : aCases)
    {
        RZElementBullet& bullet = Fire(mShooter, Gun(100.0f, 1, 1), KWGeoVector3D(0.0f, c.mfStep, 0.0f));
        EXPECT_EQ(TicksAlive(bullet), c.mulTicks) << c.mfStep;
        EXPECT_TRUE(Damages().empty());
    }
    // An inactive bullet waits.
    RZElementBullet& idle = Fire(mShooter, Gun(10.0f, 1, 1), KWGeoVector3D(0.0f, 50.0f, 0.0f));
    // One step of 50 would already exceed the range of 10, so surviving five ticks shows that an
    // inactive bullet is not moved or measured at all.
    idle.mbActive = false;
    EXPECT_EQ(TicksAlive(idle, 5), 0u);
}

TEST_F(BulletTest, AHitLaunchesTheShotDamageAndSparesTheThrower)
{
    Human victim(RZElementType::kSoldier, false);
    mWorld.mpVictim = &victim;
    struct Case
    {
        int32_t slLow, slHigh;
    };
    for (const Case& c : {Case{10, 30}, Case{7, 7}, Case{0, 100}})
    {
        RZElementBullet& bullet = Fire(mShooter, Gun(500.0f, c.slLow, c.slHigh), KWGeoVector3D(5.0f, 0.0f, 0.0f));
        // The generator is seeded twice with the same number: once to learn the draw from 0 to
        // 100, and once more so that the bullet gets that same draw. This holds as long as the
        // bullet's tick takes no other random number before it.
        srand(77);
        const int32_t slDraw = rand() % 101;
        srand(77);
        const size_t ulBefore = Damages().size();
        EXPECT_FALSE(bullet.Hourglass());
        ASSERT_EQ(Damages().size(), ulBefore + 1);
        const RZSequenceElementDamage& damage = *Damages().back();
        EXPECT_EQ(damage.mulCommand, 71u);
        EXPECT_EQ(damage.mpOwner, &victim);
        EXPECT_EQ(damage.mpAttacker, &mShooter);
        EXPECT_EQ(damage.mpWeapon, &bullet);
        // The damage is the low end plus the drawn percentage of the span, cut to a whole number.
        // A draw of 50 between 10 and 30 gives 10 + 10 = 20. The factors are multiplied in a fixed
        // order, since another order could round differently before the cut.
        EXPECT_EQ(damage.mulDamage,
                  static_cast<uint32_t>(c.slLow + static_cast<int32_t>(static_cast<float>(slDraw) * 0.01f *
                                                                       static_cast<float>(c.slHigh - c.slLow))));
        EXPECT_EQ(damage.mulStun, 0u);
        EXPECT_FLOAT_EQ(damage.mfFactor, 3.0f);
    }
    // The second shot had equal ends of 7, so its damage does not depend on the draw.
    EXPECT_EQ(Damages()[1]->mulDamage, 7u);
    // The search answering the thrower lets the bullet fly on.
    mWorld.mpVictim = &mShooter;
    RZElementBullet& bullet = Fire(mShooter, Gun(500.0f, 1, 2), KWGeoVector3D(5.0f, 0.0f, 0.0f));
    const size_t ulBefore = Damages().size();
    EXPECT_TRUE(bullet.Hourglass());
    EXPECT_EQ(Damages().size(), ulBefore);
}

TEST_F(BulletTest, OnTheEasyLevelShotsAndFragmentsOfPlayerCharactersSpareThem)
{
    PC pc;
    struct Case
    {
        uint32_t mulDifficulty;
        bool mbPC;
        bool mbFragment;
        uint16_t muwMask;
    };
    // The masks 63 and 62 differ in the lowest bit alone. It is dropped when the difficulty is 0
    // and the thrower is a player character, for a shot and a fragment alike; a soldier's shot at
    // difficulty 0 keeps it.
    const Case aCases[] = {
        {0, true, false, 62}, {0, true, true, 62}, {1, true, false, 63}, {0, false, false, 63}, {2, false, true, 63},
    };
    for (const Case& c : aCases)
    {
        mPlayerProfiles.mulDifficulty = c.mulDifficulty;
        RZElementActorHuman& shooter = c.mbPC ? static_cast<RZElementActorHuman&>(pc) : mShooter;
        RZElementBullet* pBullet = nullptr;
        if (c.mbFragment)
        {
            // The grenade lives only inside this block, and the bullet's tick runs after it is
            // gone. The fragment must therefore take over the thrower and the profile in Create
            // and not go back to the grenade.
            RZElementObject grenade(RZElementType::kObject, false);
            grenade.mpProfile = &Gun(100.0f, 1, 1);
            grenade.mpThrower = &shooter;
            pBullet = new RZElementBullet(RZElementType::kProjectile, true);
            pBullet->Create(&grenade, true);
            EXPECT_TRUE(pBullet->mbInvisible);
            EXPECT_EQ(pBullet->mpThrower, &shooter);
            EXPECT_EQ(pBullet->mpWeaponProfile, grenade.mpProfile);
            pBullet->GetSprite()->mulDirectionValid = 2;
            pBullet->GetSprite()->mv3Direction3D = KWGeoVector3D(1.0f, 0.0f, 0.0f);
        }
        else
            pBullet = &Fire(shooter, Gun(100.0f, 1, 1), KWGeoVector3D(1.0f, 0.0f, 0.0f));
        mWorld.mvecMasks.clear();
        pBullet->Hourglass();
        ASSERT_EQ(mWorld.mvecMasks.size(), 1u);
        EXPECT_EQ(mWorld.mvecMasks[0], c.muwMask) << c.mulDifficulty << c.mbPC << c.mbFragment;
    }
}

TEST_F(BulletTest, AnObstacleStopsTheBulletAtItsFaceAndTheStoppedBulletGoesWhenItsRowEnds)
{
    // The block spans x from 60 to 80 across the whole flight line y = 50. From 10 the steps of 30
    // lead to 40 and then to 70, so the second one is cut short at the near face.
    mLevel.AddPrism({{60.0f, 0.0f}, {80.0f, 0.0f}, {80.0f, 100.0f}, {60.0f, 100.0f}}, 0.0f, 100.0f,
                    RZSightObstacleType::kProjectiles | RZSightObstacleType::kSight);
    mLevel.Finish();
    mShooter.PlaceAt(KWGeoPoint2D(10.0f, 50.0f));
    RZElementBullet& bullet = Fire(mShooter, Gun(500.0f, 1, 1), KWGeoVector3D(30.0f, 0.0f, 0.0f));
    EXPECT_TRUE(bullet.Hourglass());
    EXPECT_EQ(bullet.GetSprite()->mulDirectionValid & 2u, 2u);
    EXPECT_TRUE(bullet.Hourglass());  // 40 to 70 meets the face at 60
    ASSERT_EQ(mWorld.mvecSegmentEnds.size(), 2u);
    EXPECT_NEAR(mWorld.mvecSegmentEnds[1].x, 60.0f, 0.01f);
    EXPECT_NEAR(bullet.GetSprite()->GetPosition3D().x, 60.0f, 0.01f);
    // Bit 2 marks a valid flight direction. With it cleared, later ticks play the impact instead
    // of moving the bullet.
    EXPECT_EQ(bullet.GetSprite()->mulDirectionValid & 2u, 0u);
    EXPECT_EQ(bullet.GetSprite()->mulCurrentAnimation, RZElementBullet::kulImpact);
    EXPECT_EQ(bullet.GetSprite()->mulHeading, 0u);
    // It stays while its impact row of three frames plays, and goes when the row ends.
    uint32_t ulTicks = 1;
    // The count ends as the number of the tick that returned false. The limit of 20 keeps a bullet
    // that never leaves from hanging the test.
    while (bullet.Hourglass() && ulTicks < 20)
        ++ulTicks;
    EXPECT_GE(ulTicks, 3u);
    EXPECT_LT(ulTicks, 20u);
    EXPECT_NEAR(bullet.GetSprite()->GetPosition3D().x, 60.0f, 0.01f);
}

TEST_F(BulletTest, TheSaveRoundTripsAndRefusesAnUnknownWeaponProfile)
{
    RZElementBullet& bullet = Fire(mShooter, Gun(100.0f, 1, 2), KWGeoVector3D(1.0f, 2.0f, 3.0f));
    bullet.mPointStart = KWGeoVector3D(1.5f, -2.0f, 7.0f);
    bullet.mbInvisible = true;
    bullet.mulFuse = 0;
    // The thrower is saved as a reference to another element, so the world has to know the shooter
    // for the loaded bullet to find it again.
    mWorld.mvecKnown = {&mShooter};
    const std::string strFirst =
        element_test::Written("bullet.bin", [&](KWFile& file) { ASSERT_TRUE(bullet.Serialize(file)); });
    RZElementBullet copy(RZElementType::kProjectile, true);
    // The creation number is given to the copy beforehand, so that it cannot make the two written
    // files differ.
    copy.mulCreationID = bullet.mulCreationID;
    // The cast picks the overload for objects, as a bare null pointer could mean a human as well.
    // No source is given, so what the copy holds afterwards comes from the file.
    copy.Create(static_cast<RZElementObject*>(nullptr), false);
    {
        KWFile file;
        ASSERT_EQ(file.Open("bullet.bin", KWFile::kModeRead), 0);
        file.SetVersion(18);
        ASSERT_TRUE(copy.Serialize(file));
    }
    EXPECT_EQ(copy.mpWeaponProfile, bullet.mpWeaponProfile);
    EXPECT_EQ(copy.mpThrower, &mShooter);
    EXPECT_TRUE(copy.mbInvisible);
    EXPECT_FLOAT_EQ(copy.mPointStart.z, 7.0f);
    const std::string strSecond =
        element_test::Written("bullet2.bin", [&](KWFile& file) { ASSERT_TRUE(copy.Serialize(file)); });
    // Comparing the bytes of both files also covers saved fields that are not checked one by one
    // above.
    EXPECT_EQ(strFirst, strSecond);
    // A profile index beyond the table (bytes 12-15) is refused.
    std::string strBad = strFirst;
    // The rest of the file stays as the successful load read it, so the refusal below can come
    // only from the changed index.
    strBad[12] = 9;
    tw_test::WriteFile("bad.bin", strBad);
    RZElementBullet other(RZElementType::kProjectile, true);
    KWFile file;
    ASSERT_EQ(file.Open("bad.bin", KWFile::kModeRead), 0);
    file.SetVersion(18);
    EXPECT_FALSE(other.Serialize(file));
}
}  // namespace
