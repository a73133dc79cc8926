/*
 * Tests how an RZOrder draws its id from one static counter, how it is written to and read back
 * from a KWFile, and how damaged input is turned down. Fixture files written before each OrderSave
 * test supply the reference bytes; saved sections are compared with them and then fed back through
 * Load. Loading also leans on objects a test constructs beforehand: a FakeWorld resolves the
 * element reference and an RZSequenceManager collects the loaded order for relinking. Both must
 * exist before Serialize runs wherever their effect is checked.
 */
#include "ElementTestSupport.h"

#include "RZOrder.h"
#include "RZSequenceManager.h"

#include <bit>
#include <cstring>

#include <gtest/gtest.h>

using element_test::FakeElement;
using element_test::FakeWorld;
using element_test::Written;

namespace
{
class OrderSave : public ::testing::Test
{
protected:
    void SetUp() override { element_test::WriteFixtures(); }
    // Serialize serves both directions, and the read mode of the file is what makes it fill the
    // order here. Each call opens load.bin afresh, so a test may load several times.
    bool Load(RZOrder& order, const std::string& strBytes, RZSequenceElement* pOwner)
    {
        tw_test::WriteFile("load.bin", strBytes);
        KWFile file;
        EXPECT_EQ(file.Open("load.bin", KWFile::kModeRead), 0);
        return order.Serialize(file, pOwner);
    }
    // As a member it exists before SetUp writes the fixtures and lasts until the test is over.
    tw_test::ScratchDir mScratch;
};

// A level element that is no element of the world.
class Foreign : public RZLevelElement
{
public:
    uint32_t GetType() const override { return 3; }
    RZLevelPositionInterface* GetPositionInterface() override { return nullptr; }
    RZposture GetPosture() const override { return 1; }
};
}  // namespace

TEST(Order, IdsAreConsecutiveAndACopyIsANewOrder)
{
    RZOrder first, second;
    EXPECT_EQ(second.mulID, first.mulID + 1);
    EXPECT_EQ(first.mulAnimation, 600u);
    EXPECT_EQ(first.mPoint, KWGeoPoint2D(0.0f, 0.0f));
    EXPECT_EQ(first.mpElement, nullptr);

    FakeElement target;
    auto* pOwner = reinterpret_cast<RZSequenceElement*>(&target);  // only carried, never used
    first.mulAnimation = 612;
    first.mPoint = KWGeoPoint2D(3.0f, 4.0f);
    first.mulParameterA = 0x7FA00001;  // a signalling NaN's bits stay as they are
    first.mulParameterB = 8;
    first.mpElement = &target;
    first.mbActionDone = true;
    first.mpSequenceElement = pOwner;
    RZOrder copy(first);
    // The copy takes over the other members checked here but draws its own id, which follows that
    // of second and not that of first.
    EXPECT_EQ(copy.mulID, second.mulID + 1);
    EXPECT_EQ(copy.mulAnimation, 612u);
    EXPECT_EQ(copy.mPoint, KWGeoPoint2D(3.0f, 4.0f));
    EXPECT_EQ(copy.mulParameterA, 0x7FA00001u);
    EXPECT_EQ(copy.mulParameterB, 8u);
    EXPECT_EQ(copy.mpElement, &target);
    EXPECT_TRUE(copy.mbActionDone);
    EXPECT_EQ(copy.mpSequenceElement, pOwner);
    const uint32_t ulBefore = copy.mulID;
    copy.NewID();
    EXPECT_EQ(copy.mulID, ulBefore + 1);
    // The counter holds the id the next order will get, one past the last drawn.
    EXPECT_EQ(RZOrder::mulNextID, copy.mulID + 1);
}

// The comparison with order.bin pins the field order. A round trip alone would also pass if saving
// and loading swapped the two parameters in the same way.
TEST_F(OrderSave, SectionWritesBBeforeAAndTheElementAsItsCreationId)
{
    FakeWorld world;
    RZSequenceManager manager;
    // Set before target is constructed, so that the element carries id 7, the one order.bin refers
    // to.
    gulCreationCounter = 7;
    FakeElement target;
    world.mvecKnown.push_back(&target);

    RZOrder order;
    order.mulAnimation = 612;
    order.mulParameterB = 8;
    order.mulParameterA = std::bit_cast<uint32_t>(2.5f);
    order.mbActionDone = true;
    // Replaces the id drawn by the constructor; loading must likewise replace the one that loaded
    // drew.
    order.mulID = 41;
    order.mPoint = KWGeoPoint2D(100.0f, 50.5f);
    order.mpElement = &target;
    const std::string strSaved = Written("order_out.bin", [&](KWFile& f) { EXPECT_TRUE(order.Serialize(f, nullptr)); });
    EXPECT_EQ(strSaved, tw_test::ReadFile("order.bin"));
    EXPECT_TRUE(manager.mlistLoadedOrders.Size() == 0 && !manager.mbRelink);  // saving registers nothing

    // Only an address to compare. The order was saved with a null owner, so the owner found after
    // loading can only come from the argument.
    auto* pOwner = reinterpret_cast<RZSequenceElement*>(&world);
    RZOrder loaded;
    ASSERT_TRUE(Load(loaded, strSaved, pOwner));
    EXPECT_EQ(loaded.mulAnimation, 612u);
    EXPECT_EQ(loaded.mulParameterB, 8u);
    EXPECT_EQ(loaded.mulParameterA, std::bit_cast<uint32_t>(2.5f));
    EXPECT_TRUE(loaded.mbActionDone);
    EXPECT_EQ(loaded.mulID, 41u);
    EXPECT_EQ(loaded.mPoint, KWGeoPoint2D(100.0f, 50.5f));
    EXPECT_EQ(loaded.mpElement, &target);
    EXPECT_EQ(loaded.mpSequenceElement, pOwner);
    ASSERT_EQ(manager.mlistLoadedOrders.Size(), 1);
    EXPECT_EQ(manager.mlistLoadedOrders.Get(0), &loaded);
    EXPECT_TRUE(manager.mbRelink);

    // Parameter A keeps any bits, a NaN's too.
    loaded.mulParameterA = 0xFFC00123;
    const std::string strNaN = Written("nan.bin", [&](KWFile& f) { EXPECT_TRUE(loaded.Serialize(f, pOwner)); });
    RZOrder again;
    ASSERT_TRUE(Load(again, strNaN, pOwner));
    EXPECT_EQ(again.mulParameterA, 0xFFC00123u);

    RZOrder none;
    ASSERT_TRUE(Load(none, tw_test::ReadFile("order_none.bin"), nullptr));
    EXPECT_EQ(none.mpElement, nullptr);
}

TEST_F(OrderSave, BadReferencesAndCutSectionsAreRefused)
{
    const std::string strGood = tw_test::ReadFile("order.bin");
    {
        // No world: an id that is not none is a damaged save.
        RZOrder order;
        ::testing::internal::CaptureStderr();
        EXPECT_FALSE(Load(order, strGood, nullptr));
        EXPECT_NE(::testing::internal::GetCapturedStderr().find("unknown creation id 7"), std::string::npos);
        EXPECT_EQ(order.mpElement, nullptr);
    }
    {
        // A reference resolved to something that is not an element.
        struct ForeignWorld : FakeWorld
        {
            bool SerializeElementPointer(KWFile& file, RZLevelElement*& p) override
            {
                uint32_t ul = 0;
                // The id is still consumed and success returned, so the refusal below must come
                // from the check of the element's kind and not from a failed read.
                p = &mForeign;
                return file.SerializeValue(ul);
            }
            Foreign mForeign;
        } world;
        RZOrder order;
        ::testing::internal::CaptureStderr();
        EXPECT_FALSE(Load(order, strGood, nullptr));
        EXPECT_NE(::testing::internal::GetCapturedStderr().find("not an element"), std::string::npos);
        EXPECT_EQ(order.mpElement, nullptr);
    }
    // Created only now, because the first block above needs to run without a world. With world and
    // target in place, only the cut can make the loads below fail.
    FakeWorld world;
    gulCreationCounter = 7;
    FakeElement target;
    world.mvecKnown.push_back(&target);
    for (size_t cut = 0; cut < strGood.size(); ++cut)
    {
        // A new manager for each cut keeps the count at the orders of one load.
        RZSequenceManager manager;
        RZOrder order;
        ::testing::internal::CaptureStderr();
        EXPECT_FALSE(Load(order, strGood.substr(0, cut), nullptr)) << cut;
        const std::string strReport = ::testing::internal::GetCapturedStderr();
        EXPECT_TRUE(strReport.find("Serialize failed reason is") != std::string::npos ||
                    strReport.find("Digital signature") != std::string::npos)
            << cut;
        // Registered as soon as its tag was read.
        EXPECT_EQ(manager.mlistLoadedOrders.Size(), cut >= 16 ? 1 : 0) << cut;
    }
}

TEST_F(OrderSave, CounterSectionRestoresTheNextId)
{
    RZOrder::mulNextID = 5000;
    EXPECT_EQ(Written("static.bin", [](KWFile& f) { EXPECT_TRUE(RZOrder::SerializeStaticStuff(f)); }),
              tw_test::ReadFile("order_static.bin"));
    // Differs from the saved 5000, so the id of after proves that loading set the counter.
    RZOrder::mulNextID = 3;
    {
        KWFile file;
        ASSERT_EQ(file.Open("order_static.bin", KWFile::kModeRead), 0);
        ASSERT_TRUE(RZOrder::SerializeStaticStuff(file));
    }
    RZOrder after;
    EXPECT_EQ(after.mulID, 5000u);
    const std::string strGood = tw_test::ReadFile("order_static.bin");
    for (size_t cut = 0; cut < strGood.size(); ++cut)
    {
        tw_test::WriteFile("cut.bin", strGood.substr(0, cut));
        KWFile file;
        ASSERT_EQ(file.Open("cut.bin", KWFile::kModeRead), 0);
        ::testing::internal::CaptureStderr();
        // The report is captured just to keep the output quiet; its text is not checked.
        EXPECT_FALSE(RZOrder::SerializeStaticStuff(file)) << cut;
        ::testing::internal::GetCapturedStderr();
    }
}
