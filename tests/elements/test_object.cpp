// The object's part that humans need: construction, its profile, the hand's
// choice of sprite, detection, the tick of an object held or used up, its
// click box, its refusal of commands and its repulsive point.
#include "HumanTestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include "RZGlobalOptions.h"
#include "RZSequence.h"
#include "RZSpriteScriptor.h"
#include "Toolbox.h"

using human_test::Human;
using human_test::HumanWorld;
using human_test::Object;

namespace
{
// Exercises an object from its constructor to its place in a world or a hand. Tests on this
// fixture have a world, profiles and a sequence manager around them, and mostly set sprites and
// holders by hand; two plain tests do without a world to reach the constructor's check and the
// short path of Create. The later fixture adds sprite scripts on disk, so that Create can load the
// sprites itself. The current sprite follows from the holder: slot 0 on the ground, 1 for a lit
// grenade, 2 to 8 by the holder's kind.
class ObjectTest : public ::testing::Test, public HumanWorld
{
};

TEST(ObjectDeath, ATypeWordThatIsNoObjectsIsFatal)
{
    // The constructor must end the process with code 255, so it runs in a child process. The text
    // is a regular expression, hence the escaped brackets.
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

// A plain TEST, so no fixture builds a world. Create then takes the profile and its quantity and
// stops before loading sprites, which is why slot 2 stays null.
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
    // The mixed spelling is deliberate input: kinds must match whatever their case, so "mafia
    // elegant" gives 4 and "COP Geant" gives 7.
    const Case aCases[] = {{"MAFIA Short", 2}, {"MAFIA Tall", 3},  {"mafia elegant", 4}, {"MAFIA Brecca", 5},
                           {"MAFIA GEANT", 6}, {"COP Geant", 7},   {"cop tolm", 8}};
    RZProfileObject gun;
    for (const Case& c : aCases)
    {
        Human holder(RZElementType::kSoldier, false);
        holder.GiveState(&mProfiles.Fighter(c.pszKind));
        Object object(&gun);
        object.MakeHeldSprites();
        // Puts a point into the trajectory of the ground sprite, still the current one here.
        // Taking the object into the hand must empty that trajectory, or the point would still be
        // there when slot 0 is used again.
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
    // Only slot 1 is filled, as the second argument of SetHolder selects it when there is no
    // holder.
    grenade.mapSprites[1] = new RZSprite(RZElementType::kObject);
    grenade.SetHolder(nullptr, true);
    EXPECT_EQ(grenade.mulSpriteIndex, 1u);
}

TEST_F(ObjectTest, AHolderOfAnotherKindIsFatal)
{
    Human holder(RZElementType::kSoldier, false);
    // This kind is none of the seven that have a held sprite. There is no fallback to another
    // sprite: taking the object is fatal and the report names the kind.
    holder.GiveState(&mProfiles.Fighter("DRAVIK Fat"));
    RZProfileObject gun;
    Object object(&gun);
    EXPECT_EXIT(object.SetHolder(&holder, false), ::testing::ExitedWithCode(255),
                "STRENG VERBOTEN ! Missing holded object sprite DRAVIK Fat !");
}

// The count belongs to one detector. Five ticks give 5, detecting again by the same human leaves
// 5, and another human takes over from 0.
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
    // Hiding alone is not enough; the reset of count and detector is checked after the next tick.
    object.Hourglass();
    EXPECT_EQ(object.mulDetectionTicks, 0u);
    EXPECT_EQ(object.mpDetector, nullptr);
}

// The object takes over its holder's visibility and light in its own tick, so each change to the
// holder is followed by Hourglass before the check. A true result means that the object is kept.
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
    // With the foot at (100, 100), the points at x 90 and 110 and at y 80 and 100 are still
    // inside, so these edges count. 111, 101 and 79 each lie one unit beyond the right, lower and
    // upper edge.
    for (const Case& c : {Case{100, 100, true}, Case{90, 80, true}, Case{110, 80, true}, Case{111, 90, false},
                          Case{100, 101, false}, Case{100, 79, false}})
        EXPECT_EQ(object.IsPointOverObject(KWGeoPoint2D(c.fX, c.fY)), c.mbOver) << c.fX << "," << c.fY;

    // The element is put into a sequence, and the sequence into the manager's list, before the
    // object is instructed. The refusal shows twice: in the false result and in the element's
    // state.
    RZSequenceElement* pElement = new RZSequenceElement(1, 25, &object);
    auto* pSequence = new RZSequence;
    pElement->AppendToSequence(pSequence);
    mManager.mlistSequences.InsertLast(pSequence);
    EXPECT_FALSE(object.Instruct(pElement));
    EXPECT_EQ(pElement->mulState, 5u);

    KWList<RZRepulsivePoint*> points;
    KWList<RZRepulsiveLine*> lines;
    // The point must carry the sprite's location, set at the top of this test, and not the origin.
    object.GetRepulsiveObjects(points, lines, nullptr);
    ASSERT_EQ(points.GetSize(), 1u);
    EXPECT_FLOAT_EQ(points.Get(0)->x, 100.0f);
    EXPECT_FLOAT_EQ(points.Get(0)->y, 100.0f);
    // Compares addresses: the stored location is the throw location itself, not an equal copy.
    EXPECT_EQ(&object.GetStoredLocation(), &object.mLocationThrow);
}
}  // namespace

namespace
{
// Objects made in a world: their sprites come from scripts the sprite
// writer lays out in a characters folder.
class ObjectCreate : public ObjectTest
{
protected:
    // Writes the script files before any test body calls Create. The folder is a relative path,
    // and the layouts use the same folder name, so both must change together.
    void SetUp() override
    {
        gGlobalOptions.mstrCharactersFolder = "Chars";
        ::mkdir("Chars", 0755);
        std::string strLayouts = "[";
        // Appends one layout to the JSON list. The text starts as "[", so a length above 1 means
        // that an entry precedes and a comma is due. The path goes through CreateCrypticName so
        // that the file lies under the converted name. Each script has a single row with code 23,
        // the animation the tests ask for.
        auto Add = [&strLayouts](const std::string& strFile, const char* pszProfile, int iWidth) {
            if (strLayouts.size() > 1)
                strLayouts += ", ";
            strLayouts += "{\"path\": \"" + Toolbox::CreateCrypticName("Chars/" + strFile + ".qds") +
                          "\", \"stamp\": 1, \"profiles\": [{\"name\": \"" + pszProfile + "\", \"largest\": [" +
                          std::to_string(iWidth) + ", 20], \"anchor\": [0, 0], \"rows\": [{\"done\": 0, " +
                          "\"anchor\": [0, 0], \"code\": 23, \"frames\": [[0, 1, 0, 0, 0, 0]]}]}]}";
        };
        Add("BONUS Gun", "Revolver", 16);
        Add("BONUS ThrowingGrenade", "Grenade", 12);
        // The seven kinds behind slots 2 to 8, in slot order. Every one needs a script, as Create
        // fills all these slots whoever the holder is.
        for (const char* psz : {"MAFIA Short", "MAFIA Tall", "MAFIA Elegant", "MAFIA Brecca", "MAFIA Geant",
                                "COP Geant", "COP Tolm"})
            Add(std::string(psz) + " Weapon", "Weapons", 40);
        tw_test::WriteFile("layouts.json", strLayouts + "]");
        const std::string strCommand =
            std::string("python3 '") + tw_test::SupportDir() + "/sprite_fixtures.py' qds unused layouts.json";
        ASSERT_EQ(std::system(strCommand.c_str()), 0);
        // Script and profile name must match the first layout above. The grenade subtype makes
        // Create fill slot 1 as well, from the throwing grenade's script.
        mProfile.mstrSpriteScript = "BONUS Gun";
        mProfile.mstrSpriteProfile = "Revolver";
        mProfile.meType = RZObjectType::kThrowable;
        mProfile.meSubtype = RZObjectSubtype::kGrenade;
        mProfile.mulQuantity = 4;
    }
    void TearDown() override
    {
        // The scriptor and the folder option are shared by the whole process, so the fixture's
        // scripts and folder must not carry over into later tests.
        delete RZSpriteScriptor::mpInstance;
        gGlobalOptions.mstrCharactersFolder = "Data/Characters";
    }
    tw_test::ScratchDir mScratch;
    RZProfileObject mProfile;
};

TEST_F(ObjectCreate, OnTheGroundItJoinsTheWorldAsADetectable)
{
    RZElementObject object(RZElementType::kObject, false);
    // Without a holder the object keeps the place it has before Create, so the location is set
    // first; the flight position checked below is derived from it.
    object.GetSprite()->SetLocation(RZLocation(KWGeoPoint2D(30.0f, 40.0f), 0, nullptr));
    object.Create(&mProfile, nullptr, true, 1);
    EXPECT_EQ(object.mulQuantity, 4u);
    for (uint32_t ul = 0; ul < RZElementObject::kulSprites; ++ul)
    {
        ASSERT_NE(object.mapSprites[ul], nullptr) << ul;
        EXPECT_TRUE(object.mapSprites[ul]->HasAnimation(23)) << ul;
        // The box is the same for all slots, although the layouts give widths of 16, 12 and 40; it
        // does not follow the frame size.
        EXPECT_FLOAT_EQ(object.mapSprites[ul]->mboxMove.GetBottomRight().x, 1.0f) << ul;
    }
    EXPECT_EQ(object.GetSprite(), object.mapSprites[0]);
    EXPECT_FLOAT_EQ(object.GetSprite()->mptFlightMap.x, 30.0f);
    ASSERT_EQ(mWorld.mvecAdded.size(), 1u);
    EXPECT_EQ(mWorld.mvecAdded[0], &object);
    // On the ground the object is added with a script handle and registered once as a detectable.
    // In a hand, as the next test shows, it gets neither.
    EXPECT_TRUE(mWorld.mvecScriptHandles[0]);
    ASSERT_EQ(mWorld.mvecRegistered.size(), 1u);
    EXPECT_EQ(mWorld.mvecRegistered[0].mulType, 2u);
    EXPECT_EQ(mWorld.mvecRegistered[0].muwMask, 1u);
    EXPECT_TRUE(object.mbActive);
}

TEST_F(ObjectCreate, InAHandItGoesIntoTheHoldersInventory)
{
    // Replaces the grenade subtype of SetUp, so slot 1 must stay empty.
    mProfile.meSubtype = RZObjectSubtype::kRevolver;
    Human holder(RZElementType::kSoldier, false);
    holder.GiveState(&mProfiles.Fighter("MAFIA Tall"));
    holder.PlaceAt(KWGeoPoint2D(70.0f, 80.0f));
    RZElementObject object(RZElementType::kObject, false);
    object.Create(&mProfile, &holder, true, 1);
    EXPECT_EQ(object.mapSprites[1], nullptr);  // only grenades have a lit sprite
    // The object was given no location of its own; 70 is the holder's.
    EXPECT_FLOAT_EQ(object.GetSprite()->GetPositionMap().x, 70.0f);
    EXPECT_FALSE(object.mbActive);
    EXPECT_TRUE(holder.HasInventoryObject(&object));
    EXPECT_EQ(object.mpOwner, &holder);
    ASSERT_EQ(mWorld.mvecScriptHandles.size(), 1u);
    EXPECT_FALSE(mWorld.mvecScriptHandles[0]);
    EXPECT_TRUE(mWorld.mvecRegistered.empty());
    // Create only put the object into the inventory. Holding it is a separate step, and that step
    // switches to slot 3, the one for "MAFIA Tall".
    holder.HoldObject(&object);
    EXPECT_EQ(object.GetSprite(), object.mapSprites[3]);
    EXPECT_TRUE(object.GetSprite()->HasAnimation(23));
    // The object is declared after the holder and so is destroyed first; clearing the list keeps
    // the holder from being left with a pointer to it.
    holder.mpStateHuman->mvecInventory.clear();
}
}  // namespace
