// A human's shots and throws: the pellets, their draws and the fan, the
// cartridge case, the noise and the rounds spent; aiming at an element with
// its misses and point-blank hits; whether a shot or a throw can leave the
// hand; the throws of grenades and knives.
#include "WeaponTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

using human_test::Human;
using human_test::Object;

namespace
{
// A human that can record the point its element shots aim at instead of firing.
class Shooter : public Human
{
public:
    using Human::Human;
    // The call is recorded before the decision whether to fire, so both vectors fill in either
    // mode. Element shots land here too, since the element overload ends by calling this virtual
    // with the point it chose. The using-declaration below keeps the base's other overloads
    // reachable, which this override would otherwise hide.
    void Shoot(const KWGeoPoint3D& target, bool bSpread) override
    {
        mvecAims.push_back(target);
        mvecSpreads.push_back(bSpread);
        if (!mbRecordOnly)
            Human::Shoot(target, bSpread);
    }
    using Human::Shoot;
    // When set, a shot stops after the recording: no pellet flies, no round is spent and no noise
    // is made, so the aim can be checked by itself.
    bool mbRecordOnly = false;
    std::vector<KWGeoPoint3D> mvecAims;
    std::vector<bool> mvecSpreads;
};

// Holds one shooter at (100, 100) and the objects made for its hand. Profiles and world come from
// the WeaponWorld base, which is destroyed after the members here, so the objects' profile
// pointers stay valid as long as the objects do.
class ShootTest : public ::testing::Test, public weapon_test::WeaponWorld
{
protected:
    ShootTest()
    {
        mpFighter = &mProfiles.Fighter();
        mShooter.GiveState(mpFighter);
        mShooter.PlaceAt(KWGeoPoint2D(100.0f, 100.0f));
    }
    ~ShootTest() override
    {
        // Members are destroyed in reverse order of declaration, mvecObjects before mShooter.
        // Without this line the shooter would be torn down with a pointer to a gun already freed.
        mShooter.mpHeldObject = nullptr;
        // Whatever a test added to the world and is not a bullet is deleted here, such as the
        // knife split off a stack in the throw tests, which no unique_ptr of the fixture holds.
        for (RZElement* p : mWorld.mvecAdded)
            if (dynamic_cast<RZElementBullet*>(p) == nullptr)
                delete p;
    }
    // A held revolver of the given pellets and spread with rounds.
    Object& Gun(int32_t slPellets, float fSpread, uint32_t ulRounds = 5)
    {
        // The profile fields are written again on each call, so a test may change them for one
        // case and get these values back with the next gun. Earlier guns stay alive in
        // mvecObjects; only the hand moves on to the newest.
        RZProfileObject& profile = mProfiles.Object(RZObjectType::kGun, RZObjectSubtype::kRevolver);
        profile.mslPellets = slPellets;
        profile.mfSpreadAngle = fSpread;
        profile.mfRange = 500.0f;
        profile.mslDamage = 10;
        // Chosen to differ from the plain damage of 10: the point-blank test expects a hit of 20
        // with the factor 3 set on the next line.
        profile.mslShotValue15 = 20;
        profile.mslPointBlankFactor = 3;
        mvecObjects.push_back(std::make_unique<Object>(&profile, ulRounds));
        mShooter.mpHeldObject = mvecObjects.back().get();
        return *mvecObjects.back();
    }
    // A point straight along x+ from the shooter's hand.
    KWGeoPoint3D AheadOfHand(float fDistance) const
    {
        // The point keeps the hand's y and z, so the line of fire is exactly x+. In a pellet's
        // velocity, y then shows only the sideways deviation and z only the upward one.
        KWGeoPoint3D hand;
        mShooter.ComputeHandPoint(hand, -1.0f);
        return KWGeoPoint3D(hand.x + fDistance, hand.y, hand.z);
    }
    // The caller owns the human and must keep it alive while sequence elements or a flying knife
    // still point at it.
    std::unique_ptr<Human> Target(float fX, float fY, uint32_t ulType = RZElementType::kSoldier)
    {
        auto pHuman = std::make_unique<Human>(ulType, false);
        pHuman->GiveState();
        pHuman->PlaceAt(KWGeoPoint2D(fX, fY));
        return pHuman;
    }
    RZProfileFighter* mpFighter = nullptr;
    Shooter mShooter{RZElementType::kSoldier, false};
    std::vector<std::unique_ptr<Object>> mvecObjects;
};

// Replays the random numbers of a shot and rebuilds each pellet's velocity from them. It therefore
// fixes the order of the draws as well as the formula: an extra or missing rand() inside the shot
// makes the later pellets differ.
TEST_F(ShootTest, PelletsFanOrDeviateByTheirDrawsAndTheFirstThrowsTheCase)
{
    struct Case
    {
        int32_t mslPellets;
        bool mbSpread;
    };
    const Case aCases[] = {{6, true}, {1, true}, {1, false}, {3, false}};
    // The spread angle of 30 degrees as a slope, about 0.577 sideways per unit forward. s is a
    // hundredth of it, so a draw from -100 to 100 times s covers the range from -a to +a.
    const float a = std::tan(30.0f * 0.0174533f);
    const float s = a * 0.01f;
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(testing::Message() << c.mslPellets << " pellets, spread " << c.mbSpread);
        // Bullets and cartridge cases pile up in the world over the cases, so each case counts
        // from these marks.
        const size_t ulBefore = mWorld.mvecBullets.size();
        const size_t ulCases = Titbits(RZTitbitKind::kBullet).size();
        Gun(c.mslPellets, 30.0f);
        // Seeded after the gun is made and directly before the shot, so the first draw after the
        // seed is the shot's own.
        std::srand(11);
        mShooter.Shoot(AheadOfHand(200.0f), c.mbSpread);
        ASSERT_EQ(mWorld.mvecBullets.size() - ulBefore, static_cast<size_t>(c.mslPellets));
        EXPECT_EQ(Titbits(RZTitbitKind::kBullet).size(), ulCases + 1);
        // The same draws again, in the order the shot makes them.
        std::srand(11);
        for (int32_t i = 0; i < c.mslPellets; ++i)
        {
            float k = 0.0f;
            float r = 0.0f;
            if (c.mbSpread)
            {
                // Several pellets share the fan evenly and need no draw: of six, i = 0 gives -a, i
                // = 1 gives -0.6a and i = 5 gives +a. A single pellet would divide by zero here
                // and draws its deviation instead.
                k = c.mslPellets > 1 ? (2.0f * static_cast<float>(i) / static_cast<float>(c.mslPellets - 1) - 1.0f) * a
                                     : static_cast<float>(std::rand() % 201 - 100) * s;
                // The vertical draw comes after the horizontal one and is made for fanned pellets
                // too. Without spread neither is made, and the speed is the pellet's first draw.
                r = static_cast<float>(std::rand() % 201 - 100);
            }
            // The speed factor runs from 0.80 to 1.19 in steps of 0.01, so a pellet moves between
            // 120 and 178.5 units. It scales all three components and leaves the direction alone.
            const float m = 0.8f + static_cast<float>(std::rand() % 40) * 0.01f;
            // The cartridge case takes three draws right after the first pellet's speed. Leaving
            // them out would shift the numbers of the second pellet and those after it.
            if (i == 0)
                for (int sl = 0; sl < 3; ++sl)
                    std::rand();
            const RZElementBullet& bullet = *mWorld.mvecBullets[ulBefore + static_cast<size_t>(i)];
            const KWGeoVector3D& w = bullet.GetSprite()->mv3Direction3D;
            EXPECT_NEAR(w.x, 150.0f * m, 1e-3f) << i;
            EXPECT_NEAR(w.y, -k * 150.0f * m, 1e-3f) << i;
            // The height deviates a tenth as much as the side: with r = 100 it is 15 * a * m,
            // against 150 * a * m at the edge of the fan.
            EXPECT_NEAR(w.z, 15.0f * r * s * m, 1e-3f) << i;
            EXPECT_EQ(bullet.GetSprite()->mulDirectionValid, 2u);
            EXPECT_EQ(bullet.GetSprite()->mulHeading, KWGeoVector2D(w.x, w.y).GetSector0to15(0.81915206f)) << i;
            EXPECT_EQ(bullet.GetSprite()->mulGoalHeading, bullet.GetSprite()->mulHeading);
            EXPECT_EQ(bullet.mpThrower, &mShooter);
            // Ten units out of the hand along the line of fire.
            EXPECT_NEAR(bullet.GetSprite()->GetPosition3D().x, AheadOfHand(10.0f).x, 1e-3f);
            EXPECT_NEAR(bullet.GetSprite()->mv3FlightPosition3D.x, bullet.GetSprite()->GetPosition3D().x, 1e-6f);
        }
        if (c.mslPellets == 6)
        {
            // The fan's ends are -a and +a.
            const KWGeoVector3D& first = mWorld.mvecBullets[ulBefore]->GetSprite()->mv3Direction3D;
            const KWGeoVector3D& last = mWorld.mvecBullets[ulBefore + 5]->GetSprite()->mv3Direction3D;
            // Dividing y by x cancels the speed factor. The sign is turned round because the
            // velocity's y is -k times the speed, so the first pellet with k = -a shows +a.
            EXPECT_NEAR(first.y / first.x, a, 1e-5f);
            EXPECT_NEAR(last.y / last.x, -a, 1e-5f);
        }
    }
}

// One shot costs one round however many pellets it has. A gun without pellets spends nothing and
// stays silent, yet still gets its quantity set to 100 when ammunition is unlimited.
TEST_F(ShootTest, AShotSpendsARoundAndIsHeardUnlessItHasNoPellets)
{
    struct Case
    {
        uint32_t mulType;
        int32_t mslPellets;
        uint32_t mulRounds;
        bool mbUnlimited;
        uint32_t mulRoundsAfter;
        uint16_t muwMask;  // 0: no noise
    };
    // The masks differ only in the lowest bit, which a soldier's shot has (31) and a player
    // character's lacks (30). The row with no rounds still fires its pellet, and the unsigned
    // quantity must stay at 0 and not wrap round.
    const Case aCases[] = {
        {RZElementType::kSoldier, 1, 5, false, 4, 31}, {RZElementType::kPC, 2, 5, false, 4, 30},
        {RZElementType::kSoldier, 0, 5, false, 5, 0},  {RZElementType::kSoldier, 0, 5, true, 100, 0},
        {RZElementType::kSoldier, 1, 5, true, 100, 31},
        // An empty gun stays empty.
        {RZElementType::kSoldier, 1, 0, false, 0, 31},
    };
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(testing::Message() << c.mulType << " " << c.mslPellets << " " << c.mulRounds);
        Shooter shooter(c.mulType, false);
        shooter.GiveState();
        shooter.PlaceAt(KWGeoPoint2D(50.0f, 50.0f));
        const RZProfileObject& profile = *Gun(c.mslPellets, 0.0f, c.mulRounds).mpProfile;
        Object& gun = *mvecObjects.back();
        // Gun() puts the weapon into the fixture shooter's hand, so the local shooter, whose type
        // changes from case to case, has to be given it as well.
        shooter.mpHeldObject = &gun;
        mWorld.mbUnlimited = c.mbUnlimited;
        mWorld.mvecNoises.clear();
        const size_t ulBefore = mWorld.mvecBullets.size();
        shooter.Shoot(KWGeoPoint3D(300.0f, 50.0f, 30.0f), false);
        shooter.mpHeldObject = nullptr;
        EXPECT_EQ(gun.mulQuantity, c.mulRoundsAfter);
        EXPECT_EQ(mWorld.mvecBullets.size() - ulBefore, static_cast<size_t>(c.mslPellets));
        for (size_t ul = ulBefore; ul < mWorld.mvecBullets.size(); ++ul)
            EXPECT_EQ(mWorld.mvecBullets[ul]->mpWeaponProfile, &profile);
        if (c.muwMask == 0)
        {
            EXPECT_TRUE(mWorld.mvecNoises.empty());
            continue;
        }
        ASSERT_EQ(mWorld.mvecNoises.size(), 1u);
        EXPECT_EQ(mWorld.mvecNoises[0].mulType, 0u);
        EXPECT_EQ(mWorld.mvecNoises[0].mpSource, &shooter);
        EXPECT_EQ(mWorld.mvecNoises[0].muwMask, c.muwMask);
        // The noise is placed at the height of the shooter's own position, not at that of the hand
        // or the target.
        EXPECT_FLOAT_EQ(mWorld.mvecNoises[0].mfHeight, shooter.GetSprite()->GetPosition3D().z);
    }
    mWorld.mbUnlimited = false;
}

// The point a shot at an element aims for is captured and nothing fires. A human is aimed at by
// its belt point, an object by its sprite position, and the spread flag follows the profile's
// shotgun flag.
TEST_F(ShootTest, AnElementShotAimsAtTheBeltMissesByItsChanceAndHitsAtPointBlank)
{
    mShooter.mbRecordOnly = true;
    struct Case
    {
        float mfX;          // the target's x; the shooter stands at 100
        bool mbHuman;
        int32_t mslHit;     // every value of the hit table
        bool mbShotgun;
        bool mbMissed;
        bool mbPointBlank;
    };
    // The outcome is forced through the hit chance: 100 cannot miss and 0 cannot hit. The chance
    // of 0 still gives no miss for a shotgun, at 40 units, or for an object.
    const Case aCases[] = {
        {300.0f, true, 100, false, false, false}, {300.0f, true, 0, false, true, false},
        {300.0f, true, 0, true, false, false},    // a shotgun's pellets spread instead
        {140.0f, true, 0, false, false, true},    // 40 units off: the hit and the bullets
        {140.0f, false, 0, false, false, true},   {300.0f, false, 0, false, false, false},
    };
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(testing::Message() << c.mfX << (c.mbHuman ? " human" : " object") << " hit " << c.mslHit);
        Object& gun = Gun(1, 0.0f);
        RZProfileObject& profile = const_cast<RZProfileObject&>(*gun.mpProfile);
        profile.mbShotgun = c.mbShotgun;
        // The whole table gets one value, so the result does not depend on which entry the
        // shooter's skill or the distance picks.
        for (auto& level : profile.maaslHitTable)
            for (int32_t& sl : level)
                sl = c.mslHit;
        std::unique_ptr<Human> pHuman;
        std::unique_ptr<Object> pThing;
        RZElement* pTarget = nullptr;
        KWGeoPoint3D expected;
        if (c.mbHuman)
        {
            pHuman = Target(c.mfX, 100.0f);
            pHuman->ComputeBeltPoint(expected);
            pTarget = pHuman.get();
        }
        else
        {
            pThing = std::make_unique<Object>(gun.mpProfile);
            pThing->GetSprite()->SetPosition3D(KWGeoVector3D(c.mfX, 100.0f, 0.0f));
            pThing->GetSprite()->ComputePositionAll();
            expected = pThing->GetSprite()->GetPosition3D();
            pTarget = pThing.get();
        }
        mShooter.mvecAims.clear();
        mShooter.mvecSpreads.clear();
        const size_t ulDamages = Damages().size();
        mShooter.Shoot(pTarget);
        ASSERT_EQ(mShooter.mvecAims.size(), 1u);
        EXPECT_EQ(mShooter.mvecSpreads[0], c.mbShotgun);
        // The product of a vector with itself is the dot product here, so sqrt(off * off) is the
        // distance between the recorded aim and the expected point.
        const KWGeoVector3D off = mShooter.mvecAims[0] - expected;
        if (c.mbMissed)
        {
            // Twenty units off, across the line of fire (along x).
            EXPECT_NEAR(std::sqrt(off * off), 20.0f, 1e-3f);
            EXPECT_NEAR(off.x, 0.0f, 1e-4f);
        }
        else
            EXPECT_NEAR(std::sqrt(off * off), 0.0f, 1e-6f);
        const auto damages = Damages();
        // At point-blank range one damage element is launched besides the shot, whose aim was
        // already recorded above. At 200 units the bullets alone are left to do the harm.
        ASSERT_EQ(damages.size(), ulDamages + (c.mbPointBlank ? 1 : 0));
        if (c.mbPointBlank)
        {
            const RZSequenceElementDamage& hit = *damages.back();
            EXPECT_EQ(hit.mulCommand, 71u);
            EXPECT_EQ(hit.mpOwner, pTarget);
            EXPECT_EQ(hit.mpAttacker, &mShooter);
            EXPECT_EQ(hit.mpWeapon, nullptr);
            EXPECT_EQ(hit.mulDamage, 20u);
            EXPECT_EQ(hit.mulStun, 0u);
            EXPECT_FLOAT_EQ(hit.mfFactor, 3.0f);
        }
        // The damage elements point at this case's target, which is freed at the end of the
        // iteration, so they must go first.
        mManager.mlistSequences.Destroy();
    }
}

TEST_F(ShootTest, AShotNeedsRoundsAndRangeAndThePostureFollowsTheGun)
{
    Object& gun = Gun(1, 0.0f, 1);
    struct Case
    {
        float mfX;
        uint32_t mulRounds;
        bool mbCan;
    };
    // The shooter stands at x = 100 and the range is 500: the target at 400 is 300 units away and
    // within reach, the one at 700 is 600 away and is not.
    const Case aCases[] = {{400.0f, 1, true}, {400.0f, 0, false}, {700.0f, 1, false}};
    for (const Case& c : aCases)
    {
        gun.mulQuantity = c.mulRounds;
        const auto pTarget = Target(c.mfX, 100.0f);
        EXPECT_EQ(mShooter.CanShoot(pTarget.get()), c.mbCan) << c.mfX << " " << c.mulRounds;
    }

    struct Posture
    {
        RZposture mPosture;
        RZtypeObject mType;
        RZsubtypeObject mSubtype;
        RZposture mExpected;
    };
    // With a gun, posture 13 becomes 1 while 1 and 2 stay as they are.
    const Posture aPostures[] = {
        {1, 2, 2, 1}, {13, 2, 5, 1}, {2, 2, 2, 2}, {2, 2, 3, 2}, {2, 2, 4, 2}, {2, 2, 5, 2},
        // Not one of the four guns: the posture stays.
        {2, 2, 7, 2}, {2, 4, 9, 2}, {1, 4, 9, 1},
    };
    const auto pTarget = Target(300.0f, 100.0f);
    for (const Posture& c : aPostures)
    {
        mShooter.GetSprite()->SetPosture(c.mPosture);
        Object held(&mProfiles.Object(c.mType, c.mSubtype));
        mShooter.mpHeldObject = &held;
        EXPECT_EQ(mShooter.DetermineShootPosture(pTarget.get()), c.mExpected) << c.mPosture << " " << c.mSubtype;
        // The held object lives on the stack of this iteration, so the hand is emptied before it
        // goes.
        mShooter.mpHeldObject = nullptr;
    }
    mShooter.GetSprite()->SetPosture(1);
}

// ---- Throws -------------------------------------------------------------------------

class ThrowTest : public ShootTest
{
protected:
    // The throwing skill goes into the ranges the throw tests expect, together with the value set
    // in Throwable().
    ThrowTest() { mShooter.mpStateHuman->maslSkills[RZSkill::kThrowing] = 5; }
    // A throwable in the shooter's hand and inventory; throw ranges 100 (throwing skill) and 150 (all skills).
    Object& Throwable(RZsubtypeObject subtype, uint32_t ulQuantity = 1)
    {
        RZProfileObject& profile = mProfiles.Object(RZObjectType::kThrowable, subtype);
        profile.meSkill = RZSkill::kThrowing;
        profile.mslMinThrow = 50;
        profile.mslMaxThrow = 60;
        // The split knife enters the world with sprites of its own.
        profile.mstrSpriteScript = "Bonus";
        profile.mstrSpriteProfile = "Gun";
        mpFighter->maslValues[subtype == RZObjectSubtype::kGrenade ? RZHumanValue::kGrenade
                                                                   : RZHumanValue::kThrowKnife] = 5;
        mvecObjects.push_back(std::make_unique<Object>(&profile, ulQuantity));
        Object& object = *mvecObjects.back();
        // The object has to be in the inventory and in the hand at once, and know its holder, for
        // a throw to be seen taking it out of all three places.
        mShooter.AddInventoryObject(&object, true);
        mShooter.mpHeldObject = &object;
        object.SetHolder(&mShooter, false);
        return object;
    }
};

// Two limits apply: 60 with the flag set and 70 without. The checks refuse a target from 60 on,
// while the landing point is pulled back only when the target lies beyond 70.
TEST_F(ThrowTest, ThrowsReachTheirRangeAndAGrenadeBeyondItLandsAtTheRange)
{
    Object& grenade = Throwable(RZObjectSubtype::kGrenade);
    ASSERT_FLOAT_EQ(mShooter.ComputeThrowRange(&grenade, true), 60.0f);
    ASSERT_FLOAT_EQ(mShooter.ComputeThrowRange(&grenade, false), 70.0f);
    const KWGeoVector3D& own = mShooter.GetSprite()->GetPosition3D();
    struct Case
    {
        float mfDistance;
        bool mbObject;   // CanThrowObject at the target
        float mfLanding;  // distance of the landing point
    };
    const Case aCases[] = {
        {30.0f, true, 30.0f}, {59.9f, true, 59.9f}, {60.0f, false, 60.0f}, {200.0f, false, 70.0f},
        {0.0f, true, 0.0f},  // at the feet: nothing to clamp
    };
    for (const Case& c : aCases)
    {
        // The direction (0.6, 0.8) has length 1, so the target is exactly mfDistance away. For 200
        // the target is offset by (120, 160) and the landing point by (42, 56), on the same line.
        const KWGeoPoint3D target(own.x + 0.6f * c.mfDistance, own.y + 0.8f * c.mfDistance, own.z);
        EXPECT_EQ(mShooter.CanThrowObject(&grenade, target), c.mbObject) << c.mfDistance;
        KWGeoPoint3D landing;
        EXPECT_EQ(mShooter.CanThrowGrenade(landing, &grenade, target), c.mfLanding < 60.0f) << c.mfDistance;
        const KWGeoVector3D d = landing - own;
        EXPECT_NEAR(std::sqrt(d * d), c.mfLanding, 1e-3f) << c.mfDistance;
        // Along the line to the target.
        EXPECT_NEAR(d.x * 0.8f - d.y * 0.6f, 0.0f, 1e-3f) << c.mfDistance;
    }
    Object& knife = Throwable(RZObjectSubtype::kThrowKnife);
    // The targets are 60 and 75 units away. The bound of 170 is the shooter's x of 100 plus the
    // longer range of 70, so a knife may go where CanThrowObject already says no.
    for (float fX : {160.0f, 175.0f})
    {
        const auto pTarget = Target(fX, 100.0f);
        EXPECT_EQ(mShooter.CanThrowKnife(&knife, pTarget.get()), fX < 170.0f) << fX;
    }
}

TEST_F(ThrowTest, ALitGrenadeLeavesHandAndInventoryAndFliesFromTheThrowersPlace)
{
    struct Case
    {
        uint32_t mulType;
        uint32_t mulFuse;
        RZposture mPosture;
        std::vector<uint16_t> mLines;
    };
    const Case aCases[] = {
        {RZElementType::kPC, 100, 1, {7}}, {RZElementType::kPC, 0, 1, {}}, {RZElementType::kSoldier, 100, 2, {}}};
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(testing::Message() << c.mulType << " fuse " << c.mulFuse);
        Shooter thrower(c.mulType, false);
        thrower.GiveState(mpFighter);
        thrower.PlaceAt(KWGeoPoint2D(80.0f, 90.0f));
        thrower.GetSprite()->SetPosture(c.mPosture);
        Object& grenade = Throwable(RZObjectSubtype::kGrenade);
        // Throwable() hands the grenade to the fixture's shooter. It is taken back first, so that
        // it never sits in two inventories.
        mShooter.RemoveInventoryObject(&grenade, true);
        mShooter.mpHeldObject = nullptr;
        thrower.AddInventoryObject(&grenade, true);
        thrower.HoldObject(&grenade);
        grenade.mulFuse = c.mulFuse;
        // Cleared so that the check below proves the throw itself makes the grenade active.
        grenade.mbActive = false;
        thrower.ThrowObject(&grenade, KWGeoPoint3D(120.0f, 90.0f, 0.0f));
        EXPECT_EQ(thrower.mvecLines, c.mLines);
        EXPECT_FALSE(thrower.HasInventoryObject(&grenade));
        EXPECT_EQ(thrower.mpHeldObject, nullptr);
        EXPECT_EQ(grenade.mpOwner, nullptr);
        EXPECT_EQ(grenade.mpHolder, nullptr);
        EXPECT_EQ(grenade.mpThrower, &thrower);
        EXPECT_FLOAT_EQ(grenade.mLocationThrow.x, 80.0f);
        EXPECT_FLOAT_EQ(grenade.mLocationThrow.y, 90.0f);
        EXPECT_TRUE(grenade.mbActive);
        EXPECT_EQ(grenade.GetSprite()->mulCurrentAnimation, 531u);
        EXPECT_GT(grenade.GetSprite()->GetTrajectory().Size(), 0);
    }
}

// Thrown at a civilian, a knife from a stack of three leaves two in the hand and a new object of
// quantity one flies. The last knife of a stack leaves hand and inventory and flies as itself.
TEST_F(ThrowTest, AKnifeAtANonPlayerCharacterSplitsItsStackOrFliesItself)
{
    for (uint32_t ulStack : {3u, 1u})
    {
        SCOPED_TRACE(ulStack);
        Object& knife = Throwable(RZObjectSubtype::kThrowKnife, ulStack);
        const auto pTarget = Target(150.0f, 100.0f, RZElementType::kCivilian);
        const size_t ulAdded = mWorld.mvecAdded.size();
        const size_t ulRegistered = mWorld.mvecRegistered.size();
        mShooter.ThrowObject(&knife, pTarget.get());
        RZElementObject* pFlying = &knife;
        if (ulStack > 1)
        {
            EXPECT_EQ(knife.mulQuantity, ulStack - 1);
            EXPECT_TRUE(mShooter.HasInventoryObject(&knife));
            EXPECT_EQ(mShooter.mpHeldObject, &knife);
            ASSERT_EQ(mWorld.mvecAdded.size(), ulAdded + 1);
            pFlying = dynamic_cast<RZElementObject*>(mWorld.mvecAdded.back());
            ASSERT_NE(pFlying, nullptr);
            EXPECT_EQ(pFlying->mpProfile, knife.mpProfile);
            EXPECT_EQ(pFlying->mulQuantity, 1u);
            ASSERT_EQ(mWorld.mvecRegistered.size(), ulRegistered + 1);
            EXPECT_EQ(mWorld.mvecRegistered.back().mpElement, pFlying);
            EXPECT_EQ(mWorld.mvecRegistered.back().muwMask, 1u);
        }
        else
        {
            EXPECT_FALSE(mShooter.HasInventoryObject(&knife));
            EXPECT_EQ(mShooter.mpHeldObject, nullptr);
            EXPECT_EQ(mWorld.mvecAdded.size(), ulAdded);
        }
        const RZSprite& sprite = *pFlying->GetSprite();
        EXPECT_EQ(pFlying->mpThrower, &mShooter);
        EXPECT_EQ(pFlying->mpHolder, nullptr);
        EXPECT_EQ(pFlying->mpOwner, nullptr);
        EXPECT_TRUE(pFlying->mbActive);
        EXPECT_EQ(sprite.mulCurrentAnimation, 531u);
        // The sprite follows its target here and needs no precomputed path, unlike the ordinary
        // throw in the next test.
        EXPECT_EQ(sprite.mpTargetElement, pTarget.get());
        EXPECT_EQ(sprite.mulDirectionValid, 2u);
        KWGeoPoint3D hand;
        mShooter.ComputeHandPoint(hand, -1.0f);
        EXPECT_FLOAT_EQ(sprite.GetPosition3D().x, hand.x);
        // It homes in on the target and strikes it.
        for (int sl = 0; sl < 10 && sprite.mulCurrentAnimation == 531u; ++sl)
            pFlying->Hourglass();
        ASSERT_FALSE(Damages().empty());
        EXPECT_EQ(Damages().back()->mpOwner, pTarget.get());
        EXPECT_EQ(Damages().back()->mpWeapon, pFlying);
        // Drops the damage elements while the target and the flying knife they point at still
        // exist.
        mManager.mlistSequences.Destroy();
        mShooter.mpHeldObject = nullptr;
        mShooter.RemoveInventoryObject(&knife, true);
    }
}

TEST_F(ThrowTest, AnythingElseIsThrownAtTheEyesOfAHuman)
{
    Object& knife = Throwable(RZObjectSubtype::kThrowKnife, 3);
    // A knife at a player character is an ordinary throw: the whole stack flies.
    const auto pTarget = Target(150.0f, 100.0f, RZElementType::kPC);
    mShooter.ThrowObject(&knife, pTarget.get());
    EXPECT_FALSE(mShooter.HasInventoryObject(&knife));
    EXPECT_EQ(knife.mulQuantity, 3u);
    ASSERT_GT(knife.GetSprite()->GetTrajectory().Size(), 0);
    KWGeoPoint3D eyes;
    pTarget->ComputeEyesPoint(eyes, RZPosture::kCurrent);
    // The path passes through the eyes.
    float fNearest = 1e9f;
    // The path is a list of separate positions, so none need fall exactly on the eyes. The nearest
    // one is searched and has to come within 5 units.
    for (int32_t sl = 0; sl < knife.GetSprite()->GetTrajectory().Size(); ++sl)
    {
        const KWGeoVector3D d = knife.GetSprite()->GetTrajectory().Get(sl).mPosition - eyes;
        fNearest = std::min(fNearest, std::sqrt(d * d));
    }
    EXPECT_LT(fNearest, 5.0f);
}
}  // namespace
