// What a human carries and holds: the inventory, the search for a loaded
// weapon, taking (and upgrades), the hand and its messages, using up,
// putting down, dropping and scattering objects, and the weapon others see.
#include "HumanTestSupport.h"

#include <gtest/gtest.h>

#include "RZSpriteScriptor.h"

using human_test::Human;
using human_test::HumanWorld;
using human_test::Object;
using human_test::PC;

namespace
{
// The characters are packed from the low byte up: U is 0x55, P 0x50, T 0x54 and H 0x48, which
// together read as 0x48545055. The upgrade profiles below are made with such ids, so a change in
// the packing already stops the build here.
static_assert(RZPackID("UPTH") == 0x48545055u, "the first character goes in the low byte");
static_assert(RZPackID("AB\0\0") == 0x4241u, "shorter ids are padded with zero bytes");

// The world is a base class and the humans are members, so C++ builds the world first and destroys
// it last. The humans rely on that order, since their state comes from the world's profiles.
class Inventory : public ::testing::Test, public HumanWorld
{
protected:
    // Both humans get their state before a test body runs. The soldier stands for humans in
    // general, the other one for the player, whose hand reports its changes.
    Inventory()
    {
        mHuman.GiveState(&mProfiles.Fighter("MAFIA Short"));
        mPC.GiveState(&mProfiles.Fighter("COP Tolm", RZHumanType::kCop));
    }
    Human mHuman{RZElementType::kSoldier, false};
    PC mPC;
};

TEST_F(Inventory, ObjectsComeAndGoWithTheirOwner)
{
    const RZProfileObject& gun = mProfiles.Object(RZObjectType::kGun, RZObjectSubtype::kRevolver);
    // One profile serves all three objects, so they differ by address alone. That separates the
    // lookups by pointer from the lookup by profile.
    Object a(&gun), b(&gun), stranger(&gun);
    mHuman.AddInventoryObject(&a, true);
    mHuman.AddInventoryObject(&b, true);
    EXPECT_EQ(a.mpOwner, &mHuman);
    EXPECT_EQ(mHuman.GetNumberOfInventoryObjects(), 2u);
    EXPECT_EQ(mHuman.GetInventoryObject(1u), &b);
    // Two objects fill the indices 0 and 1, and an index past the end answers null.
    EXPECT_EQ(mHuman.GetInventoryObject(2u), nullptr);
    // Both carried objects match the profile; the one added first is returned.
    EXPECT_EQ(mHuman.GetInventoryObject(&gun), &a);
    // The level asks for a door's key by the same profile.
    EXPECT_EQ(static_cast<RZLevelElement&>(mHuman).GetInventoryObject(&gun), &a);
    EXPECT_TRUE(mHuman.HasInventoryObject(&b));
    // The stranger has the same profile as the carried guns but was never added. Removal goes by
    // the object itself, so the count stays at 2.
    mHuman.RemoveInventoryObject(&stranger, true);
    EXPECT_EQ(mHuman.GetNumberOfInventoryObjects(), 2u);
    // Removal by index closes the gap: b moves from index 1 to 0. A loop that removes while
    // counting upward would therefore skip an object.
    mHuman.RemoveInventoryObject(0u, true);
    EXPECT_EQ(a.mpOwner, nullptr);
    EXPECT_FALSE(mHuman.HasInventoryObject(&a));
    EXPECT_EQ(mHuman.GetInventoryObject(0u), &b);
}

TEST_F(Inventory, ALoadedWeaponHasRoundsOrAmmunitionOfItsKind)
{
    const RZProfileObject& revolver = mProfiles.Object(RZObjectType::kGun, RZObjectSubtype::kRevolver);
    const RZProfileObject& shotgun = mProfiles.Object(RZObjectType::kGun, RZObjectSubtype::kShotgun);
    const RZProfileObject& shells = mProfiles.Object(RZObjectType::kAmmo, RZObjectSubtype::kShotgun);
    const RZProfileObject& bullets = mProfiles.Object(RZObjectType::kAmmo, RZObjectSubtype::kRevolver);
    // The second argument is the quantity, here the rounds in the weapon. The empty revolver is
    // added before the shotgun, so the order of the inventory shows in the answers below.
    Object empty(&revolver, 0), loadedShotgun(&shotgun, 2), shellBox(&shells), bulletBox(&bullets);
    mHuman.AddInventoryObject(&empty, true);
    mHuman.AddInventoryObject(&loadedShotgun, true);
    mHuman.AddInventoryObject(&shellBox, true);
    // Subtype 0 accepts any gun and a last argument of 0 accepts an unloaded one, so the first gun
    // in the inventory wins.
    EXPECT_EQ(mHuman.SearchInventoryObject(RZObjectType::kGun, 0, 0), &empty);
    // With 1 as the last argument the weapon must be loaded. The revolver has 0 rounds and no
    // bullets beside it, so the search goes on to the shotgun with its 2 rounds.
    EXPECT_EQ(mHuman.SearchInventoryObject(RZObjectType::kGun, 0, 1), &loadedShotgun);
    // The box of shells is ammunition, but of the shotgun's subtype, so it does not make the
    // revolver count as loaded.
    EXPECT_EQ(mHuman.SearchInventoryObject(RZObjectType::kGun, RZObjectSubtype::kRevolver, 1), nullptr);
    EXPECT_EQ(mHuman.SearchInventoryObject(RZObjectType::kClub, 0, 0), nullptr);
    mHuman.AddInventoryObject(&bulletBox, true);
    // The revolver's own quantity is still 0; the bullets in the inventory are enough. Coming
    // first, it is now found ahead of the shotgun.
    EXPECT_EQ(mHuman.SearchInventoryObject(RZObjectType::kGun, 0, 1), &empty);
}

TEST_F(Inventory, UpgradesRaiseTheCampaignInsteadOfTheInventory)
{
    struct Case
    {
        // Four characters and the terminating zero that a string literal brings along.
        char acID[5];
        RZtypeSkillHuman mSkill;
    };
    const Case aCases[] = {{"UPSH", 0}, {"UPTH", 1}, {"UPCC", 2}, {"UPFA", 3}, {"UPCH", 4}};
    for (const Case& c : aCases)
    {
        // The skill number is used twice, as the distance from subtype 36 and as the index into
        // the campaign's upgrades. UPTH with skill 1 thus has subtype 37 and must raise entry 1.
        RZProfileObject& profile = mProfiles.Object(RZObjectType::kUpgrade, 36 + c.mSkill, RZPackID(c.acID));
        profile.mslUpgradeAmount = 3;
        Object upgrade(&profile);
        mHuman.TakeObject(&upgrade);
        EXPECT_EQ(mCampaign.maslUpgrades[c.mSkill], 3) << c.acID;
        EXPECT_FALSE(upgrade.mbActive) << c.acID;
    }
    EXPECT_EQ(mHuman.GetNumberOfInventoryObjects(), 0u);
    // Anything else goes into the inventory and off the map.
    Object key(&mProfiles.Object(RZObjectType::kKey, 25, RZPackID("UPXX")));
    // An id that merely begins with UP, here on a key, must not be mistaken for an upgrade.
    mHuman.TakeObject(&key);
    EXPECT_TRUE(mHuman.HasInventoryObject(&key));
    EXPECT_FALSE(key.mbActive);
    // A human that may not take it leaves it lying.
    Object other(&mProfiles.Object(RZObjectType::kKey, 25));
    mHuman.mbCanTake = false;
    mHuman.TakeObject(&other);
    EXPECT_FALSE(mHuman.HasInventoryObject(&other));
    EXPECT_TRUE(other.mbActive);
}

TEST_F(Inventory, TheHandShowsWeaponsAndTellsThePlayerOfEachChange)
{
    Object bribe(&mProfiles.Object(RZObjectType::kStuff, RZObjectSubtype::kBribe));
    Object revolver(&mProfiles.Object(RZObjectType::kGun, RZObjectSubtype::kRevolver));
    // Both objects start off the map, so whichever is active afterwards was switched on by the
    // hand.
    bribe.mbActive = false;
    revolver.mbActive = false;
    revolver.MakeHeldSprites();
    mPC.HoldObject(&bribe);
    EXPECT_EQ(bribe.mpHolder, &mPC);
    EXPECT_FALSE(bribe.mbActive);
    // The hand lets go of the bribe before it takes the revolver, which is why message 47 for the
    // bribe comes ahead of 46 for the revolver in the expected list.
    mPC.HoldObject(&revolver);
    EXPECT_EQ(bribe.mpHolder, nullptr);
    EXPECT_EQ(revolver.mpHolder, &mPC);
    EXPECT_TRUE(revolver.mbActive);
    // The player's holder kind "COP Tolm" draws with the last held sprite.
    EXPECT_EQ(revolver.mulSpriteIndex, 8u);
    EXPECT_EQ(revolver.GetSprite(), revolver.mapSprites[8]);
    // The bribe is no longer in the hand, so this call must neither disturb the revolver nor send
    // a message.
    mPC.UnholdObject(&bribe);
    EXPECT_EQ(mPC.mpHeldObject, &revolver);
    mPC.UnholdObject(&revolver);
    EXPECT_EQ(mPC.mpHeldObject, nullptr);
    EXPECT_FALSE(revolver.mbActive);
    EXPECT_EQ(revolver.mulSpriteIndex, 0u);

    // The hand sends 46 when it takes an object and 47 when it lets one go. The superfluous
    // release of the bribe leaves no entry.
    const std::vector<std::pair<uint32_t, RZElementObject*>> vecExpected = {
        {46, &bribe}, {47, &bribe}, {46, &revolver}, {47, &revolver}};
    // The sizes must agree before the loop, which indexes both lists with the same counter.
    ASSERT_EQ(mReceiver.mvecMessages.size(), vecExpected.size());
    for (size_t ul = 0; ul < vecExpected.size(); ++ul)
    {
        EXPECT_EQ(mReceiver.mvecMessages[ul].mulSubType, vecExpected[ul].first) << ul;
        EXPECT_EQ(mReceiver.mvecMessages[ul].mpObject, vecExpected[ul].second) << ul;
    }
    // Other humans send nothing.
    Object club(&mProfiles.Object(RZObjectType::kClub, 9));
    mHuman.HoldObject(&club);
    mHuman.HoldObject(nullptr);
    EXPECT_EQ(mReceiver.mvecMessages.size(), vecExpected.size());
}

TEST_F(Inventory, HidingAWeaponForgetsItQuietly)
{
    Object revolver(&mProfiles.Object(RZObjectType::kGun, RZObjectSubtype::kRevolver));
    mPC.HoldObject(&revolver);
    const size_t ulMessages = mReceiver.mvecMessages.size();
    mPC.InstantlyHideWeapon();
    EXPECT_EQ(mPC.mpHeldObject, nullptr);
    EXPECT_FALSE(revolver.mbActive);
    // The holder stays set here, whereas an ordinary release clears it. Together with the
    // unchanged message count this sets hiding apart from letting go.
    EXPECT_EQ(revolver.mpHolder, &mPC);
    EXPECT_EQ(mReceiver.mvecMessages.size(), ulMessages);
}

TEST_F(Inventory, AWeaponFollowsTheHandOnlyWhileItHasARowForIt)
{
    Object revolver(&mProfiles.Object(RZObjectType::kGun, RZObjectSubtype::kRevolver));
    mHuman.AddInventoryObject(&revolver, true);
    mHuman.HoldObject(&revolver);
    // Every animation code starts without a row and 23 then gets row 0. Zero is a real row, so the
    // check has to compare with kNoRow and not with zero.
    std::vector<uint16_t> vecFirstRows(kSpriteAnimationCodes, kNoRow);
    vecFirstRows[23] = 0;
    revolver.GetSprite()->mpuwNormalFirstRows = vecFirstRows.data();
    mHuman.PlaceAt(KWGeoPoint2D(70.0f, 90.0f));
    mHuman.mfIllumination = 0.75f;
    mHuman.GetSprite()->mulCurrentAnimation = 23;
    // While the row exists, the weapon takes over the light, the place and the animation of its
    // holder.
    mHuman.SynchronizeWeapon();
    EXPECT_EQ(mHuman.mpHeldObject, &revolver);
    EXPECT_FLOAT_EQ(revolver.mfIllumination, 0.75f);
    EXPECT_FLOAT_EQ(revolver.GetSprite()->GetPositionMap().x, 70.0f);
    EXPECT_EQ(revolver.GetSprite()->mulCurrentAnimation, 23u);
    // Climbing, say: the hand lets go, the inventory keeps it.
    mHuman.GetSprite()->mulCurrentAnimation = 450;
    mHuman.SynchronizeWeapon();
    EXPECT_EQ(mHuman.mpHeldObject, nullptr);
    EXPECT_TRUE(mHuman.HasInventoryObject(&revolver));
    // The vector was declared after the revolver and is destroyed before it, so the sprite must
    // give up its pointer into the vector first.
    revolver.GetSprite()->mpuwNormalFirstRows = nullptr;
}

TEST_F(Inventory, UsingUpTheLastUnitsRemovesTheObject)
{
    Object grenades(&mProfiles.Object(RZObjectType::kThrowable, RZObjectSubtype::kGrenade), 3);
    mHuman.AddInventoryObject(&grenades, true);
    mHuman.HoldObject(&grenades);
    // 3 less 2 leaves 1, so the object stays and keeps its flag.
    mHuman.DecrementObjectQuantity(&grenades, 2);
    EXPECT_EQ(grenades.mulQuantity, 1u);
    EXPECT_TRUE(grenades.mbKeep);
    // Set back to 2 so that using up 2 lands exactly on zero, the case that removes the object.
    grenades.mulQuantity = 2;
    mHuman.DecrementObjectQuantity(&grenades, 2);
    EXPECT_FALSE(mHuman.HasInventoryObject(&grenades));
    EXPECT_EQ(mHuman.mpHeldObject, nullptr);
    // Using up does not take the object out of the world on the spot. It clears this flag, and the
    // object's next tick returns false and files the request.
    EXPECT_FALSE(grenades.mbKeep);
    // Its tick takes it out of every perception list and asks the world to remove it.
    EXPECT_FALSE(grenades.Hourglass());
    ASSERT_EQ(mWorld.mvecUnregistered.size(), 1u);
    EXPECT_EQ(mWorld.mvecUnregistered[0].mpElement, &grenades);
    EXPECT_EQ(mWorld.mvecUnregistered[0].mulType, 2u);
    EXPECT_EQ(mWorld.mvecUnregistered[0].muwMask, 31u);
}

TEST_F(Inventory, PuttingAnObjectDownLaysItAtTheFeet)
{
    Object key(&mProfiles.Object(RZObjectType::kKey, 25));
    mHuman.AddInventoryObject(&key, true);
    mHuman.HoldObject(&key);
    // Switched off by hand, so that the active flag checked below can come from PutObject alone.
    key.mbActive = false;
    mHuman.PlaceAt(KWGeoPoint2D(30.0f, 40.0f));
    mHuman.PutObject(&key);
    EXPECT_FALSE(mHuman.HasInventoryObject(&key));
    EXPECT_EQ(mHuman.mpHeldObject, nullptr);
    EXPECT_TRUE(key.mbActive);
    // Putting down plays 530, whereas the dropped objects in the tests below play 531.
    EXPECT_EQ(key.GetSprite()->mulCurrentAnimation, 530u);
    EXPECT_FLOAT_EQ(key.GetSprite()->GetPositionMap().x, 30.0f);
    EXPECT_FLOAT_EQ(key.GetSprite()->GetPositionMap().y, 40.0f);
}

class Drop : public Inventory
{
protected:
    // The draws the process would make after the seed.
    static std::vector<int> Draws(unsigned uSeed, size_t ulCount)
    {
        // This uses up the seeded sequence, so a test has to seed again with the same number
        // before the call it wants to predict.
        std::srand(uSeed);
        std::vector<int> vec;
        for (size_t ul = 0; ul < ulCount; ++ul)
            vec.push_back(std::rand());
        return vec;
    }
};

TEST_F(Drop, WithNoFreePlaceTheObjectFallsWhereTheHumanStands)
{
    // A closet too small for any throw of 20 or more.
    mLevel.AddRoom({{40, 40}, {60, 40}, {60, 60}, {40, 60}});
    mLevel.Finish();
    Object bat(&mProfiles.Object(RZObjectType::kClub, 9));
    mHuman.AddInventoryObject(&bat, true);
    mHuman.PlaceAt(KWGeoPoint2D(50.0f, 50.0f), 0);
    // Seven tries take the draws 0 to 13, so the fifteenth, at index 14, shows that exactly
    // fourteen were used.
    const std::vector<int> vecDraws = Draws(17, 15);
    std::srand(17);
    mHuman.DropObject(&bat);
    // Seven tries of two draws each, then the generator goes on from there.
    EXPECT_EQ(std::rand(), vecDraws[14]);
    EXPECT_TRUE(bat.mbActive);
    EXPECT_EQ(bat.mpOwner, nullptr);
    EXPECT_EQ(bat.mpHolder, nullptr);
    EXPECT_EQ(bat.GetSprite()->mulCurrentAnimation, 531u);
    const KWList<RZPointTrajectory>& path = bat.GetSprite()->GetTrajectory();
    ASSERT_GT(path.GetSize(), 0u);
    // The trajectory is in projected 3D points, so the place on the map goes through the same grid
    // before the two are compared.
    const KWGeoPoint3D end = mLevel.mGrid.PositionToPoint3D(RZLocation(KWGeoPoint2D(50.0f, 50.0f), 0, nullptr));
    EXPECT_NEAR(path.GetLast().mPosition.x, end.x, 0.5f);
    EXPECT_NEAR(path.GetLast().mPosition.y, end.y, 0.5f);
}

TEST_F(Drop, TheFirstFreeDirectionTakesTheObjectOutByItsDrawnLength)
{
    mLevel.AddRoom({{0, 0}, {400, 0}, {400, 400}, {0, 400}});
    mLevel.Finish();
    Object bat(&mProfiles.Object(RZObjectType::kClub, 9));
    mHuman.AddInventoryObject(&bat, true);
    // The longest throw is 20 + 31 = 51, so from the middle of a room of 400 any direction is
    // free. The first try succeeds and uses two draws.
    mHuman.PlaceAt(KWGeoPoint2D(200.0f, 200.0f), 0);
    const std::vector<int> vecDraws = Draws(23, 3);
    std::srand(23);
    mHuman.DropObject(&bat);
    EXPECT_EQ(std::rand(), vecDraws[2]);
    KWGeoVector2D offset;
    // The low four bits of the first draw choose one of sixteen directions.
    offset.SetSector0to15(static_cast<uint8_t>(vecDraws[0] & 15), 0.81915206f);
    // The low five bits of the second draw add 0 to 31 to the least length of 20; low bits of 5,
    // for example, give 25.
    offset *= 20.0f + static_cast<float>(vecDraws[1] & 31);
    const KWGeoPoint3D end =
        mLevel.mGrid.PositionToPoint3D(RZLocation(KWGeoPoint2D(200.0f + offset.x, 200.0f + offset.y), 0, nullptr));
    const KWList<RZPointTrajectory>& path = bat.GetSprite()->GetTrajectory();
    ASSERT_GT(path.GetSize(), 0u);
    EXPECT_NEAR(path.GetLast().mPosition.x, end.x, 0.5f);
    EXPECT_NEAR(path.GetLast().mPosition.y, end.y, 0.5f);
}

TEST_F(Drop, DroppingAllScattersInOrderAndLetsVanishersGo)
{
    const RZProfileObject& stuff = mProfiles.Object(RZObjectType::kStuff, 12);
    Object first(&stuff), vanisher(&stuff), heldVanisher(&stuff), last(&stuff);
    for (Object* p : {&first, &vanisher, &heldVanisher, &last})
    {
        p->mbActive = false;
        mHuman.AddInventoryObject(p, true);
    }
    vanisher.mbVanishOnDrop = true;
    heldVanisher.mbVanishOnDrop = true;
    mHuman.HoldObject(&heldVanisher);
    mHuman.DropAllObjects();
    EXPECT_EQ(mHuman.GetNumberOfInventoryObjects(), 0u);
    EXPECT_EQ(mHuman.mpHeldObject, nullptr);
    EXPECT_TRUE(first.mbActive);
    EXPECT_TRUE(last.mbActive);
    // An object in the hand falls visibly even with the vanish flag set; the flag takes effect for
    // the one that was merely carried.
    EXPECT_TRUE(heldVanisher.mbActive);
    EXPECT_FALSE(vanisher.mbActive);
    EXPECT_NE(vanisher.GetSprite()->mulCurrentAnimation, 531u);
    for (Object* p : {&first, &heldVanisher, &last})
        EXPECT_EQ(p->GetSprite()->mulCurrentAnimation, 531u);
}

TEST_F(Drop, DroppingTheWeaponEmptiesTheHand)
{
    Object revolver(&mProfiles.Object(RZObjectType::kGun, RZObjectSubtype::kRevolver));
    mHuman.AddInventoryObject(&revolver, true);
    mHuman.HoldObject(&revolver);
    // One call takes the weapon from the hand and from the inventory and puts it on the map.
    mHuman.DropWeapon();
    EXPECT_EQ(mHuman.mpHeldObject, nullptr);
    EXPECT_FALSE(mHuman.HasInventoryObject(&revolver));
    EXPECT_TRUE(revolver.mbActive);
    mHuman.DropWeapon();  // nothing held: nothing happens
}

TEST_F(Inventory, TheWeaponAnNPCSeesDependsOnItsMoodForKnuckles)
{
    struct Case
    {
        const char* pszName;
        RZtypeObject mType;
        RZsubtypeObject mSubtype;
        bool mbActive;
        RZanimation mAnimation;
        uint32_t mulObserverState;
        // 2 for a gun, 4 for a club, 0 when there is nothing to notice.
        uint32_t mulSeen;
    };
    // Subtype 8 is the special case: it is noticed when the observer's state is 3 or 4, or when
    // the holder plays animation 353. A hidden gun and a grenade stay unnoticed even by an
    // observer in state 4.
    const Case aCases[] = {
        {"a gun", RZObjectType::kGun, 2, true, 23, 1, 2},
        {"a hidden gun", RZObjectType::kGun, 2, false, 23, 4, 0},
        {"a bat", RZObjectType::kClub, 9, true, 23, 1, 4},
        {"a knuckle, calm", RZObjectType::kClub, 8, true, 23, 1, 0},
        {"a knuckle, wondering", RZObjectType::kClub, 8, true, 23, 2, 0},
        {"a knuckle, seeking", RZObjectType::kClub, 8, true, 23, 3, 4},
        {"a knuckle, attacking", RZObjectType::kClub, 8, true, 23, 4, 4},
        {"a knuckle striking", RZObjectType::kClub, 8, true, 353, 1, 4},
        {"a grenade", RZObjectType::kThrowable, 7, true, 23, 4, 0},
    };
    Human observer(RZElementType::kSoldier, false);
    EXPECT_EQ(mHuman.GetVisibleWeaponType(&observer), 0u);
    for (const Case& c : aCases)
    {
        Object held(&mProfiles.Object(c.mType, c.mSubtype));
        mHuman.HoldObject(&held);
        // This has to follow HoldObject, which switches a weapon on and would undo the hidden
        // case.
        held.mbActive = c.mbActive;
        mHuman.GetSprite()->mulCurrentAnimation = c.mAnimation;
        observer.mulAIState = c.mulObserverState;
        EXPECT_EQ(mHuman.GetVisibleWeaponType(&observer), c.mulSeen) << c.pszName;
        // The held object ends with this round of the loop, so the hand must let go of it first.
        mHuman.HoldObject(nullptr);
    }
}
}  // namespace
