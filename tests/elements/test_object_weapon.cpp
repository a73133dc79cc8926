// The object beyond holding: the lit fuse and its numbers, the blast with
// its victims, fragments, debris and noise, landing, the status icons, the
// "BONU" record and the save section with its version gate.
#include "WeaponTestSupport.h"

#include <gtest/gtest.h>

#include "KWError.h"
#include "RZGlobalOptions.h"
#include "RZSightObstacle.h"
#include "TwLevelLoader.h"

using human_test::Human;

namespace
{
class ObjectWeaponTest : public ::testing::Test, public weapon_test::WeaponWorld
{
protected:
    // The strengths 10 and 40 are the base of the expected numbers in the blast test: the factor
    // is 10 * f and the stun 40 * f, where f falls with the distance.
    RZProfileObject& Grenade(float fRadius)
    {
        RZProfileObject& profile = mProfiles.Object(RZObjectType::kThrowable, RZObjectSubtype::kGrenade);
        profile.mfRange = fRadius;
        profile.mslDamageStrength = 10;
        profile.mslStunStrength = 40;
        return profile;
    }
    // A lying object of the profile at a ground point.
    std::unique_ptr<RZElementObject> Lying(const RZProfileObject& profile, float fX, float fY)
    {
        auto pObject = std::make_unique<RZElementObject>(RZElementType::kObject, true);
        pObject->mpProfile = &profile;
        pObject->GetSprite()->SetPosition3D(KWGeoVector3D(fX, fY, 0.0f));
        pObject->GetSprite()->ComputePositionAll();
        return pObject;
    }
    // The caller owns the human while the world's candidate list keeps a plain pointer, so the
    // result has to stay alive until the blast is over. Candidates are kept in the order of the
    // calls, which the expected damages follow.
    std::unique_ptr<Human> Victim(float fX, float fY)
    {
        auto pHuman = std::make_unique<Human>(RZElementType::kSoldier, false);
        pHuman->PlaceAt(KWGeoPoint2D(fX, fY));
        mWorld.mvecCandidates.push_back(pHuman.get());
        return pHuman;
    }
    // Keeps the order in which the elements were added, so the index of a fragment can be compared
    // with its heading. The pointers are borrowed from the world's list.
    std::vector<RZElementBullet*> Fragments() const
    {
        std::vector<RZElementBullet*> vec;
        for (RZElement* p : mWorld.mvecAdded)
            if (auto* pBullet = dynamic_cast<RZElementBullet*>(p))
                vec.push_back(pBullet);
        return vec;
    }
};

TEST_F(ObjectWeaponTest, ALitFuseCountsDownTheSecondsAndExplodesOnItsLastTick)
{
    struct Case
    {
        uint32_t mulFuse;
        std::vector<int32_t> mNumbers;
    };
    // The numbers fit one for each 25 ticks left. A fuse of 130 passes 125, 100, 75, 50 and 25 and
    // shows 5 down to 1; 26 passes only 25 and shows 1. A fuse of 1 ends without a number, so 0 is
    // not shown.
    const Case aCases[] = {{130, {5, 4, 3, 2, 1}}, {1, {}}, {26, {1}}};
    for (const Case& c : aCases)
    {
        // The numbers of the case before would otherwise be collected again below.
        mTitbits.Clear();
        auto pGrenade = Lying(Grenade(50.0f), 10.0f, 10.0f);
        pGrenade->mulFuse = c.mulFuse;
        uint32_t ulTicks = 0;
        // Hourglass returns true while the object goes on and false on the tick it explodes. The
        // limit of 1000 ends the loop if that tick doesn't come.
        while (pGrenade->Hourglass() && ulTicks < 1000)
            ++ulTicks;
        // The exploding tick is not counted in the loop, hence the 1 added. With a fuse of 1 the
        // first call already returns false, so 0 + 1 = 1.
        EXPECT_EQ(ulTicks + 1, c.mulFuse);
        std::vector<int32_t> numbers;
        for (RZTitbitElement* p : Titbits(RZTitbitKind::kNumber))
            numbers.push_back(p->GetNumber());
        EXPECT_EQ(numbers, c.mNumbers) << c.mulFuse;
    }
}

TEST_F(ObjectWeaponTest, TheBlastHurtsByDistanceAndThrowsFragmentsDebrisAndANoise)
{
    const float r = 50.0f;
    auto pGrenade = Lying(Grenade(r), 100.0f, 100.0f);
    Human thrower(RZElementType::kPC, false);
    // A human other than the victims, so that the checks can tell whether the damages and the
    // fragments name the one who threw.
    pGrenade->mpThrower = &thrower;
    // d = 0.3r, 0.4r, 2r, beyond 2r.
    auto pNear = Victim(115.0f, 100.0f);
    auto pEdge = Victim(100.0f, 120.0f);
    auto pFar = Victim(0.0f, 100.0f);
    // At 101 units this one is just past 2r = 100 and gets no damage element at all, while pFar at
    // exactly 100 still gets one.
    auto pOut = Victim(100.0f, 201.0f);
    // With one tick left, the single Hourglass call below sets off the blast.
    pGrenade->mulFuse = 1;
    EXPECT_FALSE(pGrenade->Hourglass());

    const auto damages = Damages();
    // Fatal on a wrong count, because the loop below reads three entries.
    ASSERT_EQ(damages.size(), 3u);
    struct Expected
    {
        RZElement* mpVictim;
        uint32_t mulDamage;
        uint32_t mulStun;
        float mfFactor;
    };
    // The values fit f = 1 - d / 2r. At 15 units f = 1 - 15 / 100 = 0.85, so the stun is 40 * 0.85
    // = 34 and the factor 8.5. At 20 units f = 0.8 gives 32 and 8.0. The damage doesn't fall off:
    // it is 100 nearer than 0.4r and 0 from there on.
    const Expected aExpected[] = {
        {pNear.get(), 100, 34, 8.5f},  // f = 0.85
        {pEdge.get(), 0, 32, 8.0f},    // exactly 0.4r: no damage
        {pFar.get(), 0, 1, 0.0f},      // f = 0: stun at least 1
    };
    for (size_t ul = 0; ul < 3; ++ul)
    {
        EXPECT_EQ(damages[ul]->mpOwner, aExpected[ul].mpVictim) << ul;
        EXPECT_EQ(damages[ul]->mulCommand, 69u);
        EXPECT_EQ(damages[ul]->mpAttacker, &thrower);
        EXPECT_EQ(damages[ul]->mpWeapon, pGrenade.get());
        EXPECT_EQ(damages[ul]->mulDamage, aExpected[ul].mulDamage) << ul;
        EXPECT_EQ(damages[ul]->mulStun, aExpected[ul].mulStun) << ul;
        EXPECT_NEAR(damages[ul]->mfFactor, aExpected[ul].mfFactor, 1e-4f) << ul;
    }
    // The blast lights up the near victim, while the one out of its reach stays as it was.
    EXPECT_EQ(pNear->mulFullLightTicks, 7u);
    EXPECT_EQ(pOut->mulFullLightTicks, 0u);

    EXPECT_EQ(Titbits(RZTitbitKind::kGrenadeSplinter).size(), 16u);
    EXPECT_EQ(Titbits(RZTitbitKind::kGrenade).size(), 1u);
    // Sixteen invisible fragments, one per direction, at the blast: the
    // sector's direction with a jitter below 0.1, rising, at a speed of 20 to 70.
    const auto fragments = Fragments();
    ASSERT_EQ(fragments.size(), 16u);
    for (uint32_t ul = 0; ul < 16; ++ul)
    {
        const RZElementBullet& fragment = *fragments[ul];
        EXPECT_TRUE(fragment.mbInvisible);
        EXPECT_EQ(fragment.mpThrower, &thrower);
        EXPECT_EQ(fragment.mpWeaponProfile, pGrenade->mpProfile);
        // The fragments are added in the order of their directions, so the index is also the
        // heading.
        EXPECT_EQ(fragment.GetSprite()->mulHeading, ul);
        EXPECT_EQ(fragment.GetSprite()->mulDirectionValid, 2u);
        EXPECT_FLOAT_EQ(fragment.GetSprite()->GetPosition3D().x, 100.0f);
        EXPECT_FLOAT_EQ(fragment.GetSprite()->GetPosition3D().y, 100.0f);
        KWGeoVector2D d;
        d.SetSector0to15(static_cast<uint8_t>(ul), 0.81915206f);
        const KWGeoVector3D& v = fragment.GetSprite()->mv3Direction3D;
        const float fPlane = std::sqrt(v.x * v.x + v.y * v.y);
        // The dot product divided by both lengths is the cosine of the angle between the flight
        // and the sector's direction. Above 0.95 means less than about 18 degrees, which leaves
        // room for the jitter. The length of d drops out.
        const float fAlong = (v.x * d.x + v.y * d.y) / fPlane / std::sqrt(d.x * d.x + d.y * d.y);
        EXPECT_GT(fAlong, 0.95f) << ul;
        EXPECT_GE(v.z, 0.0f) << ul;
        EXPECT_LT(v.z, 0.5f * 70.0f) << ul;
        // Only the flat part of the speed is measured, so the limits are 10 and 91, wider than the
        // range of 20 to 70.
        EXPECT_GT(fPlane, 20.0f * 0.5f) << ul;
        EXPECT_LT(fPlane, 70.0f * 1.3f) << ul;
    }
    // Out of every detectable list, the player characters' included.
    ASSERT_FALSE(mWorld.mvecUnregistered.empty());
    EXPECT_EQ(mWorld.mvecUnregistered.back().mpElement, pGrenade.get());
    EXPECT_EQ(mWorld.mvecUnregistered.back().mulType, RZDetectableKind::kObject);
    // 31 sets the five lowest bits. Bit 0 is the one under which a mission record registers its
    // object for the player characters.
    EXPECT_EQ(mWorld.mvecUnregistered.back().muwMask, 31u);
}

// With a radius of 0, a falloff of 1 - d / 2r would divide by zero. The victim stands at the very
// centre, so its distance cannot be what spares it.
TEST_F(ObjectWeaponTest, ABlastWithoutRadiusHurtsNobody)
{
    for (float fRadius : {0.0f, -5.0f})
    {
        auto pGrenade = Lying(Grenade(fRadius), 100.0f, 100.0f);
        auto pVictim = Victim(100.0f, 100.0f);
        pGrenade->mulFuse = 1;
        EXPECT_FALSE(pGrenade->Hourglass());
        EXPECT_TRUE(Damages().empty()) << fRadius;
        // The victim dies at the end of this pass, so its pointer has to leave the list before the
        // next blast looks for candidates.
        mWorld.mvecCandidates.clear();
    }
}

TEST_F(ObjectWeaponTest, AGrenadeExplodingInAnInventoryLeavesItAndTheHandAtTheCarriersPlace)
{
    Human carrier(RZElementType::kSoldier, false);
    carrier.GiveState();
    carrier.PlaceAt(KWGeoPoint2D(70.0f, 80.0f));
    // Placed at (0, 0), away from the carrier at (70, 80), so the fragments' position shows which
    // of the two places the blast used.
    auto pGrenade = Lying(Grenade(30.0f), 0.0f, 0.0f);
    carrier.AddInventoryObject(pGrenade.get(), true);
    // The inventory and the hand are separate links to the same grenade, and the explosion has to
    // cut both.
    carrier.mpHeldObject = pGrenade.get();
    ASSERT_EQ(pGrenade->mpOwner, &carrier);
    // The carried grenade is inactive, yet its fuse must still run out.
    pGrenade->mbActive = false;
    pGrenade->mulFuse = 1;
    EXPECT_FALSE(pGrenade->Hourglass());
    EXPECT_FALSE(carrier.HasInventoryObject(pGrenade.get()));
    EXPECT_EQ(carrier.mpHeldObject, nullptr);
    EXPECT_EQ(pGrenade->mpOwner, nullptr);
    const auto fragments = Fragments();
    // Fatal, since the checks below read the first fragment.
    ASSERT_EQ(fragments.size(), 16u);
    EXPECT_FLOAT_EQ(fragments[0]->GetSprite()->GetPosition3D().x, carrier.GetSprite()->GetPosition3D().x);
    EXPECT_FLOAT_EQ(fragments[0]->GetSprite()->GetPosition3D().y, carrier.GetSprite()->GetPosition3D().y);
}

TEST_F(ObjectWeaponTest, TheFoundIconShowsForAWhileAfterDetectionUnlessKeptShown)
{
    RZProfileObject& key = mProfiles.Object(RZObjectType::kKey);
    RZProfileObject& gun = mProfiles.Object(RZObjectType::kGun, RZObjectSubtype::kRevolver);
    RZProfileObject& document = mProfiles.Object(RZObjectType::kStuff, RZObjectSubtype::kDocument);
    struct Case
    {
        const RZProfileObject* mpProfile;
        bool mbKeepShown;
        uint32_t mulTicks;
        bool mbOwned;
        bool mbShown;
        uint32_t mulPicture;
    };
    // Without the keep-shown option the icon lasts for counts 1 to 200. With it the count doesn't
    // matter, as 0 and 500 show, but an owner or a missing profile still hides the icon. The key
    // and the document use picture 1, the gun picture 0.
    const Case aCases[] = {
        {&gun, false, 1, false, true, 0},     {&gun, false, 200, false, true, 0}, {&gun, false, 201, false, false, 0},
        {&gun, false, 0, false, false, 0},    // 0 - 1 wraps: not shown
        {&gun, true, 0, false, true, 0},      {&key, false, 5, false, true, 1},   {&document, true, 500, false, true, 1},
        {&gun, true, 5, true, false, 0},      {nullptr, true, 5, false, false, 0},
    };
    for (const Case& c : aCases)
    {
        RZElementObject object(RZElementType::kObject, true);
        object.mpProfile = c.mpProfile;
        object.mulDetectionTicks = c.mulTicks;
        Human owner(RZElementType::kSoldier, false);
        object.mpOwner = c.mbOwned ? &owner : nullptr;
        gGlobalOptions.mbKeepStatusIconsShown = c.mbKeepShown;
        // The icon table is static and shared by all elements, and a 0 in the first field means
        // shown. Setting 1 everywhere first makes sure that a 0 found later was written by this
        // call.
        for (auto& icon : RZElement::maStatusIcons)
            icon[0] = 1;
        bool bSkip = false;
        object.DetermineStatusIcons(bSkip);
        // Slot 1 belongs to the found icon and slot 3 to the seize icon. The second field is the
        // picture id and the third the index within it.
        EXPECT_EQ(RZElement::maStatusIcons[1][0] == 0, c.mbShown) << c.mulTicks << " " << c.mbKeepShown;
        if (c.mbShown)
        {
            EXPECT_EQ(RZElement::maStatusIcons[1][1], 383u);
            EXPECT_EQ(RZElement::maStatusIcons[1][2], c.mulPicture);
        }
        EXPECT_EQ(RZElement::maStatusIcons[3][0], 1u);
    }
    // The option is global and this fixture doesn't reset it, so the test switches it off itself.
    gGlobalOptions.mbKeepStatusIconsShown = false;
    // Gets no profile here: the seize icon depends on the flag and, unlike the found icon, must
    // show without one.
    RZElementObject seized(RZElementType::kObject, true);
    seized.mulSeizeFlag = 1;
    RZElement::maStatusIcons[3][0] = 1;
    bool bSkip = false;
    seized.DetermineStatusIcons(bSkip);
    EXPECT_EQ(RZElement::maStatusIcons[3][0], 0u);
    EXPECT_EQ(RZElement::maStatusIcons[3][1], 270u);
}

TEST_F(ObjectWeaponTest, ALandingMakesTheObjectsNoiseAndALitGrenadeBecomesDetectable)
{
    auto pGrenade = Lying(Grenade(30.0f), 10.0f, 10.0f);
    // Called directly, so the noise comes from the landing itself and needs no flight before it.
    pGrenade->Plonk();
    ASSERT_EQ(mWorld.mvecNoises.size(), 1u);
    EXPECT_EQ(mWorld.mvecNoises[0].mulType, 5u);
    EXPECT_EQ(mWorld.mvecNoises[0].mpSource, pGrenade.get());
    EXPECT_EQ(mWorld.mvecNoises[0].muwMask, 6u);
}

// ---- Save section --------------------------------------------------------------------

class ObjectSave : public ObjectWeaponTest
{
protected:
    // The ASSERT inside the lambda leaves only the lambda, so a failed write is reported but
    // Written still returns to the caller.
    std::string Save(RZElementObject& object, const char* pszName, uint32_t ulVersion = 18)
    {
        return element_test::Written(pszName, [&](KWFile& file) { ASSERT_TRUE(object.Serialize(file)); },
                                     ulVersion);
    }
    bool Load(RZElementObject& object, const std::string& strBytes, uint32_t ulVersion = 18)
    {
        tw_test::WriteFile("load.bin", strBytes);
        KWFile file;
        if (file.Open("load.bin", KWFile::kModeRead) != 0)
            return false;
        // The version has to be set between opening and Serialize, because it decides which fields
        // are read. Bytes saved for version 3 must also be loaded as 3.
        file.SetVersion(ulVersion);
        return object.Serialize(file);
    }
};

TEST_F(ObjectSave, SaveLoadSaveGivesTheSameBytes)
{
    Human owner(RZElementType::kSoldier, false);
    Human thrower(RZElementType::kSoldier, false);
    Human detector(RZElementType::kSoldier, false);
    // References are saved as creation ids and found again among the elements the world knows, so
    // each one must be listed before the load.
    mWorld.mvecKnown = {&owner, &thrower, &detector};
    RZElementObject object(RZElementType::kObject, true);
    object.mpProfile = &Grenade(40.0f);
    object.mpOwner = &owner;
    object.mpThrower = &thrower;
    object.mpDetector = &detector;
    // The numbers differ from each other, so two fields swapped between writing and reading would
    // show.
    object.mulDetectionTicks = 37;
    object.mulQuantity = 3;
    object.mulFuse = 99;
    object.mulSeizeMark = 1;
    object.mulSeizeFlag = 2;
    object.mbVanishOnDrop = true;
    const std::string strFirst = Save(object, "object.bin");
    RZElementObject copy(RZElementType::kObject, true);
    // Both objects get the same id, so it cannot cause a difference when the bytes are compared.
    copy.mulCreationID = object.mulCreationID;
    ASSERT_TRUE(Load(copy, strFirst));
    EXPECT_EQ(copy.mpProfile, object.mpProfile);
    EXPECT_EQ(copy.mpOwner, &owner);
    EXPECT_EQ(copy.mpHolder, nullptr);
    EXPECT_EQ(copy.mpThrower, &thrower);
    EXPECT_EQ(copy.mpDetector, &detector);
    EXPECT_EQ(copy.mulDetectionTicks, 37u);
    EXPECT_EQ(copy.mulFuse, 99u);
    EXPECT_TRUE(copy.mbVanishOnDrop);
    // Comparing the bytes also covers saved fields that have no check of their own here, such as
    // the quantity and the seize mark.
    EXPECT_EQ(Save(copy, "copy.bin"), strFirst);

    // Before version 4 the detection count and detector are neither written
    // nor read (the element's seen flag of version 15 goes too).
    const std::string strOld = Save(object, "old.bin", 3);
    // The 8 are the detection count and the detector's id at 4 bytes each, the 1 is the seen flag.
    EXPECT_EQ(strOld.size() + 8 + 1, strFirst.size());
    RZElementObject old(RZElementType::kObject, true);
    old.mulCreationID = object.mulCreationID;
    ASSERT_TRUE(Load(old, strOld, 3));
    // Fields missing from the old section keep the values of a new object, 0 and null.
    EXPECT_EQ(old.mulDetectionTicks, 0u);
    EXPECT_EQ(old.mpDetector, nullptr);
}

TEST_F(ObjectSave, AnUnknownReferenceOrProfileIsRefusedAndLinksNothing)
{
    Human owner(RZElementType::kSoldier, false);
    mWorld.mvecKnown = {&owner};
    RZElementObject object(RZElementType::kObject, true);
    object.mpProfile = &Grenade(40.0f);
    object.mpOwner = &owner;
    const std::string strBytes = Save(object, "object.bin");
    // The class tag (16 bytes), the profile index, then the owner's creation id.
    struct Case
    {
        size_t mulOffset;
        const char* pszWhat;
    };
    // The profile index starts after the 16 bytes of the tag and takes 4, so the owner's id starts
    // at 20.
    for (const Case& c : {Case{16, "profile"}, Case{20, "owner"}})
    {
        std::string strBad = strBytes;
        // Two bytes of 0x7F turn the number into one that no profile or known element here has.
        strBad[c.mulOffset] = static_cast<char>(0x7F);
        strBad[c.mulOffset + 1] = static_cast<char>(0x7F);
        RZElementObject copy(RZElementType::kObject, true);
        EXPECT_FALSE(Load(copy, strBad)) << c.pszWhat;
        // In the profile row the owner's id is still good, but the load has failed and must not
        // link the owner either.
        EXPECT_EQ(copy.mpOwner, nullptr) << c.pszWhat;
    }
    // A cut section fails too.
    RZElementObject cut(RZElementType::kObject, true);
    // The first 30 bytes still hold the tag, the profile index and the owner's id, so the data
    // runs out in a later field.
    EXPECT_FALSE(Load(cut, strBytes.substr(0, 30)));
}

// ---- Mission record ----------------------------------------------------------------------

class BonusRecord : public ObjectWeaponTest
{
protected:
    // Writes the record files into the current directory and fills in the two profiles they name.
    // A failed ASSERT here keeps the test body from running.
    void SetUp() override
    {
        // The wrapper runs the fixture script, takes its function main from the resulting globals
        // and passes it the target directory, here a dot.
        const std::string strScript = std::string("import runpy, sys\n") + "runpy.run_path('" +
                                      tw_test::SupportDir() + "/weapon_fixtures.py')['main'](sys.argv[1])\n";
        ASSERT_EQ(tw_test::RunPython(strScript, {"."}), 0);
        for (RZProfileObject* p : {&mProfiles.Object(RZObjectType::kGun, RZObjectSubtype::kRevolver, RZPackID("GUN1")),
                                   &mProfiles.Object(RZObjectType::kKey, 0, RZPackID("KEY1"))})
        {
            p->mstrSpriteScript = "Bonus";
            p->mstrSpriteProfile = "Gun";
            // Chosen to differ from the records: the gun must end with the profile's 12, while the
            // key must end with its record's 7 and not with this 1.
            p->mulQuantity = p->meType == RZObjectType::kGun ? 12 : 1;
        }
    }
    // The caller owns the object, but the world notes a plain pointer to it in mvecAdded. A
    // missing file throws, so it cannot be mistaken for a bad record, which ends the process.
    std::unique_ptr<RZElementObject> Read(const char* pszName)
    {
        auto pObject = std::make_unique<RZElementObject>(RZElementType::kObject, false);
        KWFile file;
        if (file.Open(pszName, KWFile::kModeRead) != 0)
            throw std::runtime_error("no fixture");
        pObject->InitializeFromMissionStream(file);
        return pObject;
    }
};

TEST_F(BonusRecord, TheRecordPlacesTheObjectForThePlayerCharactersToDetect)
{
    auto pGun = Read("bonus_gun.bin");
    EXPECT_EQ(pGun->mpProfile->mulID, RZPackID("GUN1"));
    EXPECT_EQ(pGun->mulQuantity, 12u);  // the profile's, not the record's value
    EXPECT_FLOAT_EQ(pGun->GetSprite()->GetPositionMap().x, -12.0f);
    EXPECT_FLOAT_EQ(pGun->GetSprite()->GetPositionMap().y, 300.0f);
    EXPECT_EQ(pGun->GetSprite()->mulHeading, 3u);
    // The goal equals the heading, so the placed object has no turn left to make.
    EXPECT_EQ(pGun->GetSprite()->mulGoalHeading, 3u);
    EXPECT_EQ(pGun->GetSprite()->mulCurrentAnimation, 530u);
    EXPECT_EQ(pGun->GetSprite()->muwLayer, 2u);
    EXPECT_EQ(pGun->mulSeizeMark, 1u);
    EXPECT_EQ(pGun->mulSeizeFlag, 1u);
    // Registered once, for the player characters only, and added with a script handle.
    ASSERT_EQ(mWorld.mvecRegistered.size(), 1u);
    EXPECT_EQ(mWorld.mvecRegistered[0].mpElement, pGun.get());
    EXPECT_EQ(mWorld.mvecRegistered[0].muwMask, 1u);
    ASSERT_EQ(mWorld.mvecAdded.size(), 1u);
    EXPECT_TRUE(mWorld.mvecScriptHandles[0]);
    // A key keeps the record's value.
    EXPECT_EQ(Read("bonus_key.bin")->mulQuantity, 7u);
}

TEST_F(BonusRecord, ABadRecordIsFatalAndNamesIt)
{
    struct Case
    {
        const char* pszFile;
        const char* pszMessage;
    };
    const Case aCases[] = {
        {"bonus_cut.bin", "Bonus record: Serialize failed"},
        {"bonus_obstacle.bin", "Bonus record names sight obstacle 5"},
        {"bonus_sector.bin", "Bonus record"},
        {"bonus_profile.bin", "Bonus record names object profile"},
    };
    // Each record is read in a child process, so the fatal exit doesn't end the test run and the
    // next row can follow. The message is a pattern searched for in the child's error output. Code
    // 255 is also what exit(-1) gives on POSIX.
    for (const Case& c : aCases)
        EXPECT_EXIT(Read(c.pszFile), ::testing::ExitedWithCode(255), c.pszMessage) << c.pszFile;
}

TEST_F(BonusRecord, AnObjectOffItsProjectionAreaIsOnlyReported)
{
    // The level writer's rich level: sight obstacle 2 a projection area over
    // (20, 150)-(100, 230), obstacle 0 a wall; sector 0 its first area.
    const std::string strLevel = std::string("python3 '") + tw_test::SupportDir() + "/level_writer.py' .";
    ASSERT_EQ(std::system(strLevel.c_str()), 0);
    RZResetLevelCounters();
    tw_test::FakeElementFXFactory fx;
    RZFastFindGrid grid;
    // The static pointer now leads to a local grid, so the fixture's own grid has to be put back
    // before this one dies.
    RZFastFindGrid::mpFastFindGrid = &grid;
    grid.SizeMap(4, 4);
    ::testing::internal::CaptureStderr();
    // The result is kept and asserted only after the capture has ended. A fatal failure in between
    // would leave the error output captured.
    const bool bLoaded = tw_test::LoadLevelFile("rich.qdp", grid);
    ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(bLoaded);
    grid.Finalize();
    // Three records for the level just loaded: one on the wall, which is no projection area, one
    // at (10, 160), left of the area that starts at x 20, and one at (40, 160), inside it. The
    // first keeps the default place (40, 60).
    const std::string strScript = std::string("import runpy\n") + "w = runpy.run_path('" + tw_test::SupportDir() +
                                  "/weapon_fixtures.py')\n" +
                                  "open('wall.bin', 'wb').write(w['bonus'](obstacle=0, sector=0))\n"
                                  "open('outside.bin', 'wb').write(w['bonus'](obstacle=2, x=10, y=160))\n"
                                  "open('roof.bin', 'wb').write(w['bonus'](obstacle=2, sector=0, x=40, y=160))\n";
    ASSERT_EQ(tw_test::RunPython(strScript), 0);
    struct Case
    {
        const char* pszFile;
        const char* pszReport;  // null: none
        uint32_t mulObstacle;
    };
    const Case aCases[] = {{"wall.bin", "ALARM ! Bonus (40,60) not lying on projection area !", 0},
                           {"outside.bin", "ALARM ! Bonus (10,160) not lying on projection area !", 2},
                           {"roof.bin", nullptr, 2}};
    for (const Case& c : aCases)
    {
        ::testing::internal::CaptureStderr();
        auto pObject = Read(c.pszFile);
        const std::string strErr = ::testing::internal::GetCapturedStderr();
        if (c.pszReport != nullptr)
            EXPECT_NE(strErr.find(c.pszReport), std::string::npos) << strErr;
        else
            EXPECT_EQ(strErr.find("ALARM"), std::string::npos) << strErr;
        // Being off the area is no reason to refuse the object: it is still attached to the
        // obstacle its record names, also in the two reported cases.
        EXPECT_EQ(pObject->GetSprite()->GetObstacle(), grid.GetSightObstacleTable().Get(c.mulObstacle)) << c.pszFile;
        EXPECT_NE(pObject->mpProfile, nullptr);
    }
    // The objects died at the end of their passes, so the world's list must not keep their
    // pointers.
    mWorld.mvecAdded.clear();
    RZFastFindGrid::mpFastFindGrid = &mLevel.mGrid;
}
}  // namespace
