// The human's save section against the independent writer: its layout, a
// load into a fresh human and a second save, the fields another build may
// fill, and the refusals of damaged and cut sections.
#include "HumanTestSupport.h"
#include "SaveTestSupport.h"

#include <random>

#include <gtest/gtest.h>

using human_test::HumanWorld;
using human_test::Object;
using human_test::PC;

namespace
{
// Fixture for the human's save section, which it handles as three joined parts: head, actor and
// tail. Head and tail come from the independent writer's files, while the actor part in the middle
// is produced by RZElementActor::Serialize itself, so a byte comparison here judges only what the
// human adds around its base class.
class HumanSave : public ::testing::Test, public HumanWorld
{
protected:
    // The order matters. The writer runs before its files are read, the three elements exist
    // before Fill stores pointers to them, and Fill is done before the actor part is serialized
    // from mSaved.
    HumanSave()
    {
        save_test::RunWriter("human_fixtures.py", "human");
        mpProfile = &mProfiles.Fighter();
        mpGun = &mProfiles.Object(RZObjectType::kGun, RZObjectSubtype::kRevolver);
        // Creation ids 8, 9 and 10, as the writer names them; the array holds them in that order.
        gulCreationCounter = 8;
        // mSaved is a member, so it is already constructed at this point and takes none of the
        // three ids.
        mpCarrier = std::make_unique<PC>();
        mpNine = std::make_unique<Object>(mpGun);
        mpTen = std::make_unique<Object>(mpGun);
        mWorld.mvecKnown = {mpCarrier.get(), mpNine.get(), mpTen.get()};
        // The casts give the braced list one common type; a PC pointer and an Object pointer side
        // by side would not deduce.
        for (RZSpriteElement* p : {static_cast<RZSpriteElement*>(mpCarrier.get()),
                                   static_cast<RZSpriteElement*>(mpNine.get()),
                                   static_cast<RZSpriteElement*>(mpTen.get())})
            mWorld.mlistElements.InsertLast(p);

        Fill(mSaved);
        mstrHead = tw_test::ReadFile("human_head.bin");
        mstrActor = element_test::Written("actor.bin", [this](KWFile& file) {
            EXPECT_TRUE(mSaved.RZElementActor::Serialize(file));
        });
        mstrTail = tw_test::ReadFile("human_tail.bin");
    }
    ~HumanSave() override
    {
        // The inventory holds plain pointers to objects that the fixture's unique_ptrs own, so it
        // is emptied before the human and its state go down.
        for (PC* p : {&mSaved})
            p->mpStateHuman->mvecInventory.clear();
    }

    // The human the writer describes.
    void Fill(PC& human)
    {
        human.mpStateHuman = new RZStateFighter(mpProfile);
        human.mbOwnsState = true;
        auto& state = static_cast<RZStateFighter&>(*human.mpStateHuman);
        state.mwstrName = L"Ann";
        state.mbPlaced = true;
        state.mbUnconscious = true;
        state.mslLifePoints = 55;
        state.mulUnconsciousness = 60;
        // Every slot gets its own value, skills 1 to 5 and experience 10 to 50, so a swapped or
        // shifted slot changes the bytes.
        for (int i = 0; i < 5; ++i)
        {
            state.maslSkills[i] = i + 1;
            state.maslExperience[i] = 10 * (i + 1);
        }
        for (uint32_t ul = 0; ul < 4; ++ul)
            state.maulCrimes[ul] = ul + 1;
        state.mulMissionsInJail = 2;
        human.mbDetectableForEverybody = true;
        human.mbInvisible = true;
        human.mpCarrier = mpCarrier.get();
        human.mpHeldObject = mpNine.get();
        RZRepulsivePoint& point = human.mRepulsivePoint;
        // The fractions used in this function are exact in binary, so the two writers cannot
        // differ by rounding.
        point.x = 12.5f;
        point.y = -3.25f;
        point.mbWideField = true;
        point.mvFieldFirst = KWGeoVector2D(1.0f, 0.0f);
        point.mvFieldSecond = KWGeoVector2D(0.0f, -1.0f);
        point.mfOuterRadius = 25.0f;
        point.mfRampSlope = 0.5f;
        point.mfRampOffset = -5.0f;
        point.mfInnerRadius = 10.0f;
        point.mulId = 77;
        point.mbRepelsPlayers = true;
        point.mbRepelsSoldiers = false;
        point.mbRepelsCivilians = true;
        human.mbIntersectsCorpse = true;
        human.mProducedNoise.mLocation = RZLocation(KWGeoPoint2D(100.5f, 200.25f), 3, nullptr);
        human.mProducedNoise.muwRadius = 150;
        human.mProducedNoise.mfHeight = 12.5f;
        RZDetectable enemy;
        enemy.mpElement = mpCarrier.get();
        enemy.mbSeen = true;
        // Set here but false after a load, and yet both humans save the same bytes: the section
        // does not depend on this flag.
        enemy.mbHeard = true;
        enemy.mbWeaponReported = true;
        enemy.muwCounter = 700;
        human.mlDetectables[0].InsertLast(enemy);
        RZDetectable object;
        object.mpElement = mpNine.get();
        object.mulType = 2;
        object.muwCounter = 1000;
        human.mlDetectables[2].InsertLast(object);
        // The second entry keeps type 2 and counter 1000 and differs in its null element and seen
        // flag. An entry without an element is valid and has to survive the load at index 1.
        object.mpElement = nullptr;
        object.mbSeen = true;
        human.mlDetectables[2].InsertLast(object);
        human.mulPerceiving = 1;
        human.mfViewRange = 350.0f;
        // mpNine is both the held object and the first inventory entry. The order of these two
        // calls is the saved order, so mpTen is expected at index 1.
        human.AddInventoryObject(mpNine.get(), true);
        human.AddInventoryObject(mpTen.get(), true);
        human.muwHurtFlash = 3;
    }
    // A human as the world rebuilds one before loading: its state, its id.
    std::unique_ptr<PC> Fresh()
    {
        auto p = std::make_unique<PC>();
        // The new PC has an id of its own; it must carry the saved one for a second save to
        // compare equal.
        p->mulCreationID = mSaved.mulCreationID;
        // Created without a profile, so the one found after a load can only have come from the
        // section.
        p->mpStateHuman = new RZStateFighter;
        p->mbOwnsState = true;
        return p;
    }
    // Returns false when the section is refused and leaves the reason in mstrReport. The qualified
    // call runs the human's own Serialize even if PC overrides it.
    bool Read(PC& human, const std::string& strBytes)
    {
        return save_test::ReadBack(
            strBytes, [&human](KWFile& file) { return human.RZElementActorHuman::Serialize(file); }, &mstrReport);
    }
    std::string Write(PC& human)
    {
        return element_test::Written("mine.bin", [&human](KWFile& file) { EXPECT_TRUE(human.RZElementActorHuman::Serialize(file)); });
    }
    // Puts any tail, intact or damaged, behind a valid head and actor part.
    std::string With(const std::string& strTail) const { return mstrHead + mstrActor + strTail; }

    const RZProfileFighter* mpProfile = nullptr;
    const RZProfileObject* mpGun = nullptr;
    std::unique_ptr<PC> mpCarrier;
    std::unique_ptr<Object> mpNine;
    std::unique_ptr<Object> mpTen;
    // Declared after the elements it points to, so it is destroyed before them.
    PC mSaved;
    std::string mstrHead, mstrActor, mstrTail, mstrReport;
};

TEST_F(HumanSave, TheSectionIsLaidOutAsTheWriterLaysIt)
{
    EXPECT_EQ(Write(mSaved), With(mstrTail));
}

TEST_F(HumanSave, ALoadedHumanHasEveryFieldAndSavesTheSameBytes)
{
    const std::string strBytes = With(mstrTail);
    auto pLoaded = Fresh();
    ASSERT_TRUE(Read(*pLoaded, strBytes)) << mstrReport;
    PC& h = *pLoaded;
    EXPECT_TRUE(h.mbDetectableForEverybody);
    EXPECT_TRUE(h.mbInvisible);
    EXPECT_EQ(h.mpCarrier, mpCarrier.get());
    EXPECT_EQ(h.mpHeldObject, mpNine.get());
    EXPECT_TRUE(h.mbIntersectsCorpse);
    EXPECT_EQ(h.mRepulsivePoint.mulId, 77u);
    EXPECT_FLOAT_EQ(h.mProducedNoise.mLocation.y, 200.25f);
    EXPECT_EQ(h.mProducedNoise.mLocation.muwLayer, 3u);
    EXPECT_EQ(h.mProducedNoise.muwRadius, 150u);
    // Fill never sets the source; loading makes the human itself the source of its noise.
    EXPECT_EQ(h.mProducedNoise.mpSource, &h);
    EXPECT_EQ(h.mpStateHuman->mpProfile, mpProfile);
    EXPECT_EQ(h.mpStateHuman->mslLifePoints, 55);
    ASSERT_EQ(h.mlDetectables[0].GetSize(), 1u);
    const RZDetectable& enemy = h.mlDetectables[0].Get(0);
    EXPECT_EQ(enemy.mpElement, mpCarrier.get());
    EXPECT_TRUE(enemy.mbSeen);
    EXPECT_TRUE(enemy.mbWeaponReported);
    EXPECT_FALSE(enemy.mbHeard);  // heard again on the next update
    EXPECT_EQ(enemy.muwCounter, 700u);
    EXPECT_EQ(h.mlDetectables[1].GetSize(), 0u);
    ASSERT_EQ(h.mlDetectables[2].GetSize(), 2u);
    EXPECT_EQ(h.mlDetectables[2].Get(1).mpElement, nullptr);
    EXPECT_FLOAT_EQ(h.mfViewRange, 350.0f);
    ASSERT_EQ(h.GetNumberOfInventoryObjects(), 2u);
    EXPECT_EQ(h.GetInventoryObject(1u), mpTen.get());
    // The same object also sits in mSaved's inventory, but its owner is now the human that was
    // loaded last.
    EXPECT_EQ(mpTen->mpOwner, &h);
    EXPECT_EQ(h.muwHurtFlash, 3u);
    EXPECT_EQ(Write(h), strBytes);
    // Reading again replaces what the inventory and the lists held.
    ASSERT_TRUE(Read(h, strBytes)) << mstrReport;
    // Appending instead of replacing would give 4 here and 4 on the next line.
    EXPECT_EQ(h.GetNumberOfInventoryObjects(), 2u);
    EXPECT_EQ(h.mlDetectables[2].GetSize(), 2u);
    h.mpStateHuman->mvecInventory.clear();
}

TEST_F(HumanSave, AHumanWithNothingSavesFiveEmptyListsAndLoadsBack)
{
    PC empty;
    empty.mpStateHuman = new RZStateFighter(mpProfile);
    empty.mbOwnsState = true;
    const std::string strBytes = Write(empty);
    // The five counts, perceiving, view range, no objects, no flash.
    EXPECT_EQ(strBytes.substr(strBytes.size() - 34), std::string(20, '\0') + std::string("\x01\0\0\0", 4) +
                                                          std::string(4, '\0') + std::string(6, '\0'));
    // Built by hand because Fresh would copy the id of mSaved, not that of the empty human.
    auto pLoaded = std::make_unique<PC>();
    pLoaded->mulCreationID = empty.mulCreationID;
    pLoaded->mpStateHuman = new RZStateFighter;
    pLoaded->mbOwnsState = true;
    // Starts out opposite to the saved value, so a load that skipped the field would show.
    pLoaded->mbInvisible = true;
    ASSERT_TRUE(Read(*pLoaded, strBytes)) << mstrReport;
    EXPECT_FALSE(pLoaded->mbInvisible);
    EXPECT_EQ(pLoaded->mpCarrier, nullptr);
    EXPECT_EQ(Write(*pLoaded), strBytes);
}

TEST_F(HumanSave, WhatCarriesNoMeaningIsReadPastAndWrittenZero)
{
    auto pLoaded = Fresh();
    ASSERT_TRUE(Read(*pLoaded, With(tw_test::ReadFile("human_tail_junk.bin")))) << mstrReport;
    // The junk tail loads, and saving gives the clean tail again, so none of the junk is kept.
    EXPECT_EQ(Write(*pLoaded), With(mstrTail));
    pLoaded->mpStateHuman->mvecInventory.clear();
}

TEST_F(HumanSave, DamagedSectionsAreRefusedWithAReport)
{
    for (const char* pszTail :
         {"human_tail_bad_index.bin", "human_tail_bad_tag.bin", "human_tail_many_detectables.bin",
          "human_tail_many_objects.bin", "human_tail_many_shots.bin", "human_tail_unknown_carrier.bin",
          "human_tail_object_carrier.bin", "human_tail_human_held.bin", "human_tail_human_in_inventory.bin",
          "human_tail_unknown_profile.bin"})
    {
        auto pLoaded = Fresh();
        EXPECT_FALSE(Read(*pLoaded, With(tw_test::ReadFile(pszTail)))) << pszTail;
        EXPECT_FALSE(mstrReport.empty()) << pszTail;
        // What was kept names only elements of the world.
        for (uint32_t ul = 0; ul < pLoaded->GetNumberOfInventoryObjects(); ++ul)
            EXPECT_TRUE(pLoaded->GetInventoryObject(ul) == mpNine.get() || pLoaded->GetInventoryObject(ul) == mpTen.get())
                << pszTail;
        // A refusal may come after some fields were already stored, so the carrier may be set, but
        // only to the world's one human.
        EXPECT_TRUE(pLoaded->mpCarrier == nullptr || pLoaded->mpCarrier == mpCarrier.get()) << pszTail;
        pLoaded->mpStateHuman->mvecInventory.clear();
    }
}

TEST_F(HumanSave, ACutSectionIsRefusedWherever)
{
    const std::string strBytes = With(mstrTail);
    // The cut range starts at the first tail byte, leaving head and actor whole. Each try gets a
    // new human, since a refused load can leave one partly filled.
    save_test::ExpectCutsRefused(strBytes, mstrHead.size() + mstrActor.size(), strBytes.size(),
                                 [this](const std::string& strCut) {
                                     auto pLoaded = Fresh();
                                     const bool bRead = Read(*pLoaded, strCut);
                                     pLoaded->mpStateHuman->mvecInventory.clear();
                                     return bRead;
                                 });
    auto pLoaded = Fresh();
    // The range above never cuts into the head; nine bytes of it cover that case.
    EXPECT_FALSE(Read(*pLoaded, mstrHead.substr(0, 9)));
}
}  // namespace

namespace
{
TEST_F(HumanSave, SeededDamageToTheHumansFieldsNeverCrashes)
{
    const std::string strBytes = With(mstrTail);
    // Damage starts behind the actor part, so it reaches only the fields in the tail.
    const size_t ulFirst = mstrHead.size() + mstrActor.size();
    // The fixed seed repeats the same damage on every run, so the i printed on a failure
    // identifies the case.
    std::mt19937 random(40);
    for (int i = 0; i < 200; ++i)
    {
        std::string strDamaged = strBytes;
        // One to four bytes are overwritten. Two may land on the same place, and a new value may
        // equal the old one.
        const int iFlips = 1 + static_cast<int>(random() % 4);
        for (int j = 0; j < iFlips; ++j)
            strDamaged[ulFirst + random() % mstrTail.size()] = static_cast<char>(random() & 0xFF);
        auto pLoaded = Fresh();
        // The result is left unchecked because a damaged section may still be valid, for instance
        // when only a number changed. What must hold either way is that the inventory names known
        // objects.
        Read(*pLoaded, strDamaged);
        for (uint32_t ul = 0; ul < pLoaded->GetNumberOfInventoryObjects(); ++ul)
            EXPECT_TRUE(pLoaded->GetInventoryObject(ul) == mpNine.get() || pLoaded->GetInventoryObject(ul) == mpTen.get())
                << i;
        // Emptied each round, before pLoaded is destroyed, because the next round loads the same
        // two objects again.
        pLoaded->mpStateHuman->mvecInventory.clear();
    }
}
}  // namespace
