// The saved sections of sequence elements of every kind, checked against
// the fixture writer's layouts, and the generic element's property bag.
#include "SequenceTestSupport.h"

#include <bit>
#include <cstring>

#include "RZFastFindGrid.h"
#include "RZGate.h"
#include "RZLine.h"
#include "RZPatch.h"
#include "RZSequenceElementGeneric.h"
#include "sprites/PositionTestSupport.h"

#include <gtest/gtest.h>

using element_test::FakeElement;
using element_test::FakeWorld;
using element_test::TestActor;
using element_test::Written;

namespace
{
// The world of the fixtures: creation ids 7 (an object), 8 (an actor) and
// 9 (an object).
class SequenceSave : public ::testing::Test
{
protected:
    // Runs after every member below has been constructed, so the scratch folder and the world's
    // three elements already exist when the fixture files are written. GoogleTest builds a new
    // object of this class for each test, so no test sees another's files or elements.
    SequenceSave()
    {
        element_test::WriteFixtures();
    }

    // A failed open is recorded but does not stop the call. The result of Serialize is handed back
    // unchecked, because some tests expect the load to fail.
    template <typename E>
    bool Load(E& element, const std::string& strName, bool bLinked)
    {
        KWFile file;
        EXPECT_EQ(file.Open(strName, KWFile::kModeRead), 0);
        return element.Serialize(file, bLinked);
    }
    // Here E is deduced as the base class, so a derived section is read only because Serialize
    // dispatches on the element's real type.
    bool LoadBytes(RZSequenceElement& element, const std::string& strBytes, bool bLinked)
    {
        tw_test::WriteFile("bytes.bin", strBytes);
        return Load(element, "bytes.bin", bLinked);
    }

    // The element every fixture starts from.
    void Fill(RZSequenceElement& element, bool bWithOrder = true)
    {
        // These values are repeated in ExpectFilled and are part of the saved bytes the tests
        // compare, so a change here must be carried through to both.
        element.mulCommand = 32;
        element.mulState = 3;
        element.mulStep = 2;
        element.mulPriority = 11;
        element.mulID = 500;
        element.mulPlannedPosture = 1;
        element.mulPlannedActionState = 2;
        element.mubDeletionMark = 1;
        element.mubQuickActionCopy = 1;
        element.mpOwner = mFixture.mpSeven.get();
        // The generic and damage tests leave the order out. A loaded element of that sort is then
        // checked with ulOrders 0.
        if (!bWithOrder)
            return;
        auto* pOrder = new RZOrder;
        pOrder->mulAnimation = 612;
        pOrder->mulParameterB = 8;
        // The parameter is an integer field that holds the bits of a float: 2.5f is stored as
        // 0x40200000. A plain assignment would convert the number and store 2.
        pOrder->mulParameterA = std::bit_cast<uint32_t>(2.5f);
        pOrder->mbActionDone = true;
        pOrder->mulID = 41;
        pOrder->mPoint = KWGeoPoint2D(100.0f, 50.5f);
        pOrder->mpElement = mFixture.mpSeven.get();
        element.InsertOrderAsLast(pOrder);
    }
    // ASSERT_EQ leaves only this helper, not the calling test. It still keeps a wrong order count
    // from reaching the GetCurrentOrder calls below it.
    void ExpectFilled(const RZSequenceElement& element, uint32_t ulOrders = 1)
    {
        EXPECT_EQ(element.mulCommand, 32u);
        EXPECT_EQ(element.mulState, 3u);
        EXPECT_EQ(element.mulStep, 2u);
        EXPECT_EQ(element.mulPriority, 11u);
        EXPECT_EQ(element.mulID, 500u);
        EXPECT_EQ(element.mulPlannedPosture, 1u);
        EXPECT_EQ(element.mulPlannedActionState, 2u);
        EXPECT_EQ(element.mubDeletionMark, 1);
        EXPECT_EQ(element.mubQuickActionCopy, 1);
        EXPECT_EQ(element.mpOwner, mFixture.mpSeven.get());
        ASSERT_EQ(element.morders.GetSize(), ulOrders);
        if (ulOrders > 0)
        {
            EXPECT_EQ(element.GetCurrentOrder()->mulID, 41u);
            // The order must point back at the element that was loaded, not at the one it was
            // saved from.
            EXPECT_EQ(element.GetCurrentOrder()->mpSequenceElement, &element);
        }
    }

    // Declaration order matters: mFixture is built from mWorld and so must follow it, and the
    // scratch folder comes first so that it outlives the rest.
    tw_test::ScratchDir mScratch;
    FakeWorld mWorld;
    RZSequenceManager mManager;
    element_test::FixtureElements mFixture{mWorld};
};
}  // namespace

TEST_F(SequenceSave, PlainElementUnlinkedAndLinked)
{
    RZSequenceElement element;
    Fill(element);
    // Comparing with separately written bytes pins the layout itself. A save and load round trip
    // alone would also pass if both sides made the same mistake.
    EXPECT_EQ(Written("plain.bin", [&](KWFile& f) { EXPECT_TRUE(element.Serialize(f, false)); }),
              tw_test::ReadFile("seq_element_unlinked.bin"));

    RZSequenceElement loaded;
    RZSequenceElement stale;
    // The links start out non-null so that the null check after loading proves that the load
    // cleared them.
    loaded.mpNextElement = loaded.mpPostponedElement = &stale;
    ASSERT_TRUE(Load(loaded, "seq_element_unlinked.bin", false));
    ExpectFilled(loaded);
    EXPECT_TRUE(loaded.mpNextElement == nullptr && loaded.mpPostponedElement == nullptr);
    // Saving the loaded element again covers what ExpectFilled does not look at, such as the
    // order's animation, parameters and point.
    EXPECT_EQ(Written("again.bin", [&](KWFile& f) { EXPECT_TRUE(loaded.Serialize(f, false)); }),
              tw_test::ReadFile("seq_element_unlinked.bin"));

    // Linked: the links go as ids, and come back pending, null until relinked.
    RZSequenceElement next;
    // This id and the sequence's 9 are what the linked file holds in place of pointers, and they
    // turn up again in the pending lists below.
    next.mulID = 501;
    RZSequence sequence;
    sequence.mulID = 9;
    element.mpNextElement = &next;
    element.mpSequence = &sequence;
    EXPECT_EQ(Written("linked.bin", [&](KWFile& f) { EXPECT_TRUE(element.Serialize(f, true)); }),
              tw_test::ReadFile("seq_element_linked.bin"));
    RZSequenceElement linked;
    linked.mpNextElement = linked.mpPostponedElement = &stale;
    linked.mpSequence = &sequence;
    ASSERT_TRUE(Load(linked, "seq_element_linked.bin", true));
    ExpectFilled(linked);
    EXPECT_TRUE(linked.mpNextElement == nullptr && linked.mpPostponedElement == nullptr &&
                linked.mpSequence == nullptr);
    ASSERT_EQ(mManager.mlistPendingElementSlots.GetSize(), 1u);  // the postponed none is set at once
    // What is queued is the address of the member inside the loaded element, so that element must
    // stay where it is until the links are resolved.
    EXPECT_EQ(mManager.mlistPendingElementSlots.GetFirst(), &linked.mpNextElement);
    // Slots and ids sit in parallel lists: the first id belongs to the first slot, so 501 is meant
    // for mpNextElement.
    EXPECT_EQ(mManager.mlistPendingElementIDs.GetFirst(), 501u);
    ASSERT_EQ(mManager.mlistPendingSequenceSlots.GetSize(), 1u);
    EXPECT_EQ(mManager.mlistPendingSequenceIDs.GetFirst(), 9u);
}

TEST_F(SequenceSave, InteractionAddsTheSecondElementAndAnswersWhatItsReadsAnswered)
{
    RZSequenceElementInteraction element;
    Fill(element);
    element.mpSecondElement = mFixture.mpEight.get();
    RZSequenceElement next;
    next.mulID = 501;
    RZSequence sequence;
    sequence.mulID = 9;
    element.mpNextElement = &next;
    element.mpSequence = &sequence;
    const std::string strSaved =
        Written("interaction.bin", [&](KWFile& f) { EXPECT_TRUE(element.Serialize(f, true)); });
    EXPECT_EQ(strSaved, tw_test::ReadFile("seq_interaction.bin"));
    RZSequenceElementInteraction loaded;
    ASSERT_TRUE(Load(loaded, "seq_interaction.bin", true));
    EXPECT_EQ(loaded.mpSecondElement, mFixture.mpEight.get());

    ::testing::internal::CaptureStderr();
    // Cut inside the base section, and an unknown second element.
    RZSequenceElementInteraction cut;
    // The failure of the base section has to come back through the derived Serialize as false.
    EXPECT_FALSE(LoadBytes(cut, strSaved.substr(0, 40), true));
    std::string strUnknown = strSaved;
    // The second element's id is the last four bytes of the section, low byte first. Changing 8 to
    // 77 gives a well-formed id that no element of the world has, so the length is right and only
    // the lookup can fail.
    strUnknown[strUnknown.size() - 4] = 77;
    RZSequenceElementInteraction unknown;
    EXPECT_FALSE(LoadBytes(unknown, strUnknown, true));
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("Serialize failed reason is"), std::string::npos);
}

TEST_F(SequenceSave, GenericPropertiesBySetGetAndUpdate)
{
    RZSequenceElementGeneric element(1, 26, nullptr);
    EXPECT_EQ(element.mulKind, 2u);
    element.SetProperty(9, 5u);
    element.SetProperty(9, 7u);
    EXPECT_EQ(element.GetPropertyAsInteger(9), 5u);  // never overwritten
    // The two calls complement each other: SetProperty only fills an absent field, UpdateProperty
    // only changes a present one. Field 9 therefore stays 5 after the second set and becomes 7
    // here.
    element.UpdateProperty(9, 7u);
    EXPECT_EQ(element.GetPropertyAsInteger(9), 7u);
    element.UpdateProperty(10, 3u);  // not present: nothing
    element.UpdateProperty(16, true);
    // The map is asked directly because a getter's answer would not show whether an entry exists.
    EXPECT_EQ(element.mmapProperties.count(10) + element.mmapProperties.count(16), 0u);

    element.SetProperty(6, true);
    element.UpdateProperty(6, false);
    EXPECT_FALSE(element.GetPropertyAsBoolean(6));
    element.SetProperty(7, static_cast<int32_t>(-3));
    // The integer getter returns the value unsigned, so -3 has to be cast back before comparing.
    EXPECT_EQ(static_cast<int32_t>(element.GetPropertyAsInteger(7)), -3);
    // Both narrow values have their top bit set, so a sign extension on the way in would show, for
    // example as 0xFFFFBEEF instead of 0xBEEF.
    element.SetProperty(14, static_cast<uint16_t>(0xBEEF));
    element.SetProperty(15, static_cast<uint8_t>(0xAB));
    EXPECT_EQ(element.GetPropertyAsInteger(14), 0xBEEFu);
    EXPECT_EQ(element.GetPropertyAsInteger(15), 0xABu);
    element.SetProperty(30, 2.5f);
    EXPECT_EQ(element.GetPropertyAsFloat(30), 2.5f);
    element.SetProperty(26, 612u);
    EXPECT_EQ(element.GetPropertyAsAnimation(26), 612u);
    element.SetProperty(13, KWGeoPoint2D(3.0f, 4.0f));
    EXPECT_EQ(element.GetPropertyAs2DPoint(13), KWGeoPoint2D(3.0f, 4.0f));
    element.SetProperty(5, KWGeoPoint3D(1.0f, 2.0f, 3.0f));
    const KWGeoPoint3D point = element.GetPropertyAs3DPoint(5);
    EXPECT_TRUE(point.x == 1.0f && point.y == 2.0f && point.z == 3.0f);
    element.SetProperty(1, static_cast<RZElement*>(mFixture.mpEight.get()));
    EXPECT_EQ(element.GetPropertyAsPointerToElement(1), mFixture.mpEight.get());

    // An integer 0 for an element field names none.
    element.SetProperty(0, 0u);
    // The entry must be counted first, since an absent field also answers null.
    ASSERT_EQ(element.mmapProperties.count(0), 1u);
    EXPECT_EQ(element.GetPropertyAsPointerToElement(0), nullptr);

    // Absent fields.
    EXPECT_EQ(element.GetPropertyAs2DPoint(20), KWGeoPoint2D(0.0f, 0.0f));
    // Getters for absent fields answer null or a zero point, the same as for a stored null or
    // zero. Code that needs to tell them apart must look in the map.
    EXPECT_EQ(element.GetPropertyAsDoor(32), nullptr);
    EXPECT_EQ(element.GetPropertyAsPatch(36), nullptr);
    EXPECT_EQ(element.GetPropertyAsLine(28), nullptr);
    EXPECT_EQ(element.GetPropertyAsPointerToElement(2), nullptr);

    // A copy takes every property.
    element.SetProperty(12, 99u);
    // CreateCopy returns a raw pointer that the caller owns, typed as the base class, hence the
    // cast before the map can be read.
    std::unique_ptr<RZSequenceElement> pCopy(element.CreateCopy());
    auto* pGeneric = dynamic_cast<RZSequenceElementGeneric*>(pCopy.get());
    ASSERT_NE(pGeneric, nullptr);
    EXPECT_EQ(pGeneric->mmapProperties.size(), element.mmapProperties.size());
    EXPECT_EQ(pGeneric->GetPropertyAsInteger(12), 99u);
    // Element pointers are copied as they are: source and copy refer to the same actor.
    EXPECT_EQ(pGeneric->GetPropertyAsPointerToElement(1), mFixture.mpEight.get());
    // The copy gets an id of its own, the next after the source's. This holds because the test
    // creates no other sequence element in between.
    EXPECT_EQ(pGeneric->mulID, element.mulID + 1);
}

TEST_F(SequenceSave, GenericSavesInFieldOrderWithTableIndicesForDoorsLinesAndPatches)
{
    position_test::SmallLevel level(4, 4);
    element_test::WriteFixtures();  // the level works in a folder of its own
    // The grid's tables must be filled before the lookups below, and the level must live through
    // the load, which turns the saved indices back into pointers from these tables.
    element_test::AddFixtureGridObjects(level.mGrid);
    // The gate table hands out gates, so the cast also checks that entry 1 really is a door. Door,
    // line and patch use the different indices 1, 2 and 0, so a mixed-up index would show.
    auto* pDoor = dynamic_cast<RZDoor*>(level.mGrid.GetGateTable().Get(1));
    RZLine* pLine = level.mGrid.GetLineTable().Get(2);
    RZPatch* pPatch = level.mGrid.GetPatchTable().Get(0);
    ASSERT_TRUE(pDoor != nullptr && pLine != nullptr && pPatch != nullptr);

    RZSequenceElementGeneric element;
    Fill(element, false);
    // Set out of order: saved in ascending field order.
    element.SetProperty(32, pDoor);
    element.SetProperty(9, 5u);
    element.SetProperty(0, static_cast<RZElement*>(mFixture.mpSeven.get()));
    element.SetProperty(5, KWGeoPoint3D(1.5f, -2.0f, 3.25f));
    element.SetProperty(13, KWGeoPoint2D(10.0f, 20.5f));
    element.SetProperty(6, true);
    element.SetProperty(28, pLine);
    // The cast names the kind of pointer, which a bare nullptr would leave open. A null property
    // is still an entry and is saved like the others.
    element.SetProperty(29, static_cast<RZLine*>(nullptr));
    element.SetProperty(36, pPatch);
    element.SetProperty(4, static_cast<RZElement*>(nullptr));
    EXPECT_EQ(Written("generic.bin", [&](KWFile& f) { EXPECT_TRUE(element.Serialize(f, false)); }),
              tw_test::ReadFile("seq_generic.bin"));

    RZSequenceElementGeneric loaded;
    loaded.SetProperty(22, 1u);  // loading empties the bag first
    ASSERT_TRUE(Load(loaded, "seq_generic.bin", false));
    ExpectFilled(loaded, 0);
    EXPECT_EQ(loaded.mmapProperties.size(), 10u);
    EXPECT_EQ(loaded.mmapProperties.count(22), 0u);
    // The same pointer must come back, which shows that the index was resolved through the right
    // table.
    EXPECT_EQ(loaded.GetPropertyAsDoor(32), pDoor);
    EXPECT_EQ(loaded.GetPropertyAsLine(28), pLine);
    EXPECT_EQ(loaded.GetPropertyAsLine(29), nullptr);
    EXPECT_EQ(loaded.GetPropertyAsPatch(36), pPatch);
    EXPECT_EQ(loaded.GetPropertyAsPointerToElement(0), mFixture.mpSeven.get());
    EXPECT_EQ(loaded.GetPropertyAsPointerToElement(4), nullptr);
    EXPECT_EQ(loaded.GetPropertyAsInteger(9), 5u);
    EXPECT_TRUE(loaded.GetPropertyAsBoolean(6));
    EXPECT_EQ(loaded.GetPropertyAs2DPoint(13), KWGeoPoint2D(10.0f, 20.5f));
    EXPECT_EQ(loaded.GetPropertyAs3DPoint(5).z, 3.25f);
    EXPECT_EQ(Written("again.bin", [&](KWFile& f) { EXPECT_TRUE(loaded.Serialize(f, false)); }),
              tw_test::ReadFile("seq_generic.bin"));
}

TEST_F(SequenceSave, AnUnknownGenericFieldIsReportedAndCarriesNoValue)
{
    RZSequenceElementGeneric element;
    Fill(element, false);
    element.mulCommand = 32;
    // Field 8 is one the serializer does not know. Its key is written but 1234 is not, and the
    // save still succeeds.
    element.SetProperty(8, 1234u);
    element.SetProperty(9, 5u);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(Written("unknown.bin", [&](KWFile& f) { EXPECT_TRUE(element.Serialize(f, false)); }),
              tw_test::ReadFile("seq_generic_unknown_field.bin"));
    RZSequenceElementGeneric loaded;
    EXPECT_TRUE(Load(loaded, "seq_generic_unknown_field.bin", false));
    const std::string strErr = ::testing::internal::GetCapturedStderr();
    // The message is matched to the letter, spelling included, so a change to its wording must be
    // made here too.
    EXPECT_NE(strErr.find("KATASTROPHE : Unknown SequenceElementGeneric field (8) ! Inform immediatly Tovel !"),
              std::string::npos);
    // The key survives the load even though its value was not saved.
    EXPECT_EQ(loaded.mmapProperties.count(8), 1u);
    EXPECT_EQ(loaded.GetPropertyAsInteger(9), 5u);  // read in its place
}

TEST_F(SequenceSave, DamageSavesStunBeforeDamageAndChecksItsKinds)
{
    // Damage 35 and stun 100 differ so that swapped arguments or members would show up in the
    // copy.
    RZSequenceElementDamage element(2, 69, mFixture.mpSeven.get(), mFixture.mpEight.get(), mFixture.mpNine.get(), 35, 100, 0.75f);
    EXPECT_EQ(element.mulKind, 1u);
    std::unique_ptr<RZSequenceElement> pCopy(element.CreateCopy());
    auto* pDamage = dynamic_cast<RZSequenceElementDamage*>(pCopy.get());
    ASSERT_NE(pDamage, nullptr);
    EXPECT_TRUE(pDamage->mpAttacker == mFixture.mpEight.get() && pDamage->mpWeapon == mFixture.mpNine.get() &&
                pDamage->mulDamage == 35 && pDamage->mulStun == 100 && pDamage->mfFactor == 0.75f);

    RZSequenceElementDamage saved;
    Fill(saved, false);
    saved.mpAttacker = mFixture.mpEight.get();
    saved.mpWeapon = mFixture.mpNine.get();
    saved.mulDamage = 35;
    saved.mulStun = 100;
    saved.mfFactor = 0.75f;
    const std::string strSaved = Written("damage.bin", [&](KWFile& f) { EXPECT_TRUE(saved.Serialize(f, false)); });
    // This comparison is what fixes stun ahead of damage in the file. If reading and writing both
    // swapped them, the load below would still give the right values.
    EXPECT_EQ(strSaved, tw_test::ReadFile("seq_damage.bin"));
    RZSequenceElementDamage loaded;
    ASSERT_TRUE(Load(loaded, "seq_damage.bin", false));
    EXPECT_TRUE(loaded.mpAttacker == mFixture.mpEight.get() && loaded.mpWeapon == mFixture.mpNine.get() && loaded.mulDamage == 35 &&
                loaded.mulStun == 100 && loaded.mfFactor == 0.75f);

    // An attacker that is no human, a weapon that is no object.
    ::testing::internal::CaptureStderr();
    // Each pair breaks one rule only. In {7, 9} the attacker is an object and the weapon is fine;
    // in {8, 8} the attacker is a valid actor and the weapon is that same actor.
    for (const auto& [ubAttacker, ubWeapon] : {std::pair<char, char>{7, 9}, std::pair<char, char>{8, 8}})
    {
        std::string strBad = strSaved;
        // The section ends with the attacker's id and then the weapon's, four bytes each with the
        // low byte first, so these two writes replace the ids 8 and 9.
        strBad[strBad.size() - 8] = ubAttacker;
        strBad[strBad.size() - 4] = ubWeapon;
        RZSequenceElementDamage bad;
        EXPECT_FALSE(LoadBytes(bad, strBad, false));
        // Both pointers must be null even when only one id was wrong: with {8, 8} the valid
        // attacker is not kept either.
        EXPECT_TRUE(bad.mpAttacker == nullptr && bad.mpWeapon == nullptr);
    }
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("no human"), std::string::npos);
}
