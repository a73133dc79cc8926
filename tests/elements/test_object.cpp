// The object's part that humans need: construction, its profile, the hand's
// choice of sprite, detection, the tick of an object held or used up, its
// click box, its refusal of commands and its repulsive point.
#include "HumanTestSupport.h"

#include <gtest/gtest.h>

#include "RZSequence.h"

using human_test::Human;
using human_test::HumanWorld;
using human_test::Object;

namespace
{
class ObjectTest : public ::testing::Test, public HumanWorld
{
};

TEST(ObjectDeath, ATypeWordThatIsNoObjectsIsFatal)
{
    EXPECT_EXIT({ RZElementObject o(RZElementType::kCivilian, false); }, ::testing::ExitedWithCode(255),
                "RZElementObject: type word 4 failed assertion `IsObject\\(\\)'");
}

TEST_F(ObjectTest, ANewObjectLiesActiveWithItsOriginAndOutline)
{
    RZElementObject object(RZElementType::kObject, false);
    EXPECT_TRUE(object.mbActive);
    EXPECT_EQ(object.muwOriginCode, 0x301u);
    EXPECT_EQ(object.mpProfile, nullptr);
    EXPECT_EQ(object.mapSprites[0], object.GetSprite());
    EXPECT_EQ(object.mauwOutlineColours[1], object.mauwOutlineColours[2]);
    EXPECT_NE(object.mauwOutlineColours[2], 0u);
    EXPECT_FLOAT_EQ(object.mRepulsivePoint.mfInnerRadius, 5.0f);
    EXPECT_FLOAT_EQ(object.mRepulsivePoint.mfOuterRadius, 15.0f);
    RZElementObject projectile(RZElementType::kProjectile, true);
    EXPECT_TRUE(projectile.IsProjectile());
}

TEST(ObjectAlone, WithoutAWorldCreateTakesOnlyTheProfile)
{
    RZProfileObject profile;
    profile.mulQuantity = 6;
    RZElementObject object(RZElementType::kObject, false);
    object.Create(&profile, nullptr, true, 1);
    EXPECT_EQ(object.mpProfile, &profile);
    EXPECT_EQ(object.mulQuantity, 6u);
    EXPECT_EQ(object.mapSprites[2], nullptr);
}

TEST_F(ObjectTest, TheHandChoosesTheSpriteByTheHoldersKind)
{
    struct Case
    {
        const char* pszKind;
        uint32_t ulIndex;
    };
    const Case aCases[] = {{"MAFIA Short", 2}, {"MAFIA Tall", 3},  {"mafia elegant", 4}, {"MAFIA Brecca", 5},
                           {"MAFIA GEANT", 6}, {"COP Geant", 7},   {"cop tolm", 8}};
    RZProfileObject gun;
    for (const Case& c : aCases)
    {
        Human holder(RZElementType::kSoldier, false);
        holder.GiveState(&mProfiles.Fighter(c.pszKind));
        Object object(&gun);
        object.MakeHeldSprites();
        object.GetSprite()->mlistTrajectory.InsertLast(RZPointTrajectory());
        object.SetHolder(&holder, false);
        EXPECT_EQ(object.mpHolder, &holder);
        EXPECT_EQ(object.mulSpriteIndex, c.ulIndex) << c.pszKind;
        EXPECT_EQ(object.GetSprite(), object.mapSprites[c.ulIndex]) << c.pszKind;
        EXPECT_EQ(object.mapSprites[0]->GetTrajectory().GetSize(), 0u);
        object.SetHolder(nullptr, false);
        EXPECT_EQ(object.mulSpriteIndex, 0u);
        EXPECT_EQ(object.mpHolder, nullptr);
    }
    // Out of the hand as a lit grenade: its flight sprite.
    Object grenade(&gun);
    grenade.mapSprites[1] = new RZSprite(RZElementType::kObject);
    grenade.SetHolder(nullptr, true);
    EXPECT_EQ(grenade.mulSpriteIndex, 1u);
}

TEST_F(ObjectTest, AHolderOfAnotherKindIsFatal)
{
    Human holder(RZElementType::kSoldier, false);
    holder.GiveState(&mProfiles.Fighter("DRAVIK Fat"));
    RZProfileObject gun;
    Object object(&gun);
    EXPECT_EXIT(object.SetHolder(&holder, false), ::testing::ExitedWithCode(255),
                "STRENG VERBOTEN ! Missing holded object sprite DRAVIK Fat !");
}

TEST_F(ObjectTest, ANewDetectorRestartsTheCount)
{
    Human first(RZElementType::kPC, false), second(RZElementType::kPC, false);
    RZProfileObject key;
    Object object(&key);
    object.SetDisplayed(true, true);
    object.Detect(&first);
    for (int i = 0; i < 5; ++i)
        object.Hourglass();
    EXPECT_EQ(object.mulDetectionTicks, 5u);
    object.Detect(&first);
    EXPECT_EQ(object.mulDetectionTicks, 5u);
    object.Detect(&second);
    EXPECT_EQ(object.mpDetector, &second);
    EXPECT_EQ(object.mulDetectionTicks, 0u);
    // Counted up to 201, and reset with the detector while not shown.
    for (int i = 0; i < 300; ++i)
        object.Hourglass();
    EXPECT_EQ(object.mulDetectionTicks, 201u);
    object.SetDisplayed(false, true);
    object.Hourglass();
    EXPECT_EQ(object.mulDetectionTicks, 0u);
    EXPECT_EQ(object.mpDetector, nullptr);
}

TEST_F(ObjectTest, AHeldObjectShowsAsItsHolderAndIsKept)
{
    Human holder(RZElementType::kSoldier, false);
    holder.GiveState(&mProfiles.Fighter("MAFIA Short"));
    RZProfileObject gun;
    gun.meType = RZObjectType::kGun;
    Object object(&gun);
    holder.HoldObject(&object);
    holder.SetDisplayed(true, true);
    holder.mfIllumination = 0.25f;
    EXPECT_TRUE(object.Hourglass());
    EXPECT_TRUE(object.mbDisplayed);
    EXPECT_FLOAT_EQ(object.mfIllumination, 0.25f);
    holder.SetDisplayed(false, true);
    EXPECT_TRUE(object.Hourglass());
    EXPECT_FALSE(object.mbDisplayed);
    // One in an inventory only keeps itself; nothing leaves any list.
    object.mbActive = false;
    EXPECT_TRUE(object.Hourglass());
    EXPECT_TRUE(mWorld.mvecUnregistered.empty());
}

TEST_F(ObjectTest, ClicksTakeTheBoxAboveItsFootAndCommandsAreRefused)
{
    RZProfileObject key;
    Object object(&key);
    object.GetSprite()->SetLocation(RZLocation(KWGeoPoint2D(100.0f, 100.0f), 0, nullptr));
    object.GetSprite()->ComputePositionAll();
    struct Case
    {
        float fX, fY;
        bool mbOver;
    };
    for (const Case& c : {Case{100, 100, true}, Case{90, 80, true}, Case{110, 80, true}, Case{111, 90, false},
                          Case{100, 101, false}, Case{100, 79, false}})
        EXPECT_EQ(object.IsPointOverObject(KWGeoPoint2D(c.fX, c.fY)), c.mbOver) << c.fX << "," << c.fY;

    RZSequenceElement* pElement = new RZSequenceElement(1, 25, &object);
    auto* pSequence = new RZSequence;
    pElement->AppendToSequence(pSequence);
    mManager.mlistSequences.InsertLast(pSequence);
    EXPECT_FALSE(object.Instruct(pElement));
    EXPECT_EQ(pElement->mulState, 5u);

    KWList<RZRepulsivePoint*> points;
    KWList<RZRepulsiveLine*> lines;
    object.GetRepulsiveObjects(points, lines, nullptr);
    ASSERT_EQ(points.GetSize(), 1u);
    EXPECT_FLOAT_EQ(points.Get(0)->x, 100.0f);
    EXPECT_FLOAT_EQ(points.Get(0)->y, 100.0f);
    EXPECT_EQ(&object.GetStoredLocation(), &object.mLocationThrow);
}
}  // namespace
