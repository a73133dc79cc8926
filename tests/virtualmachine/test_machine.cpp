/*
 * Exercises script machines and the handle registry: what binding does to the member area, how
 * long the shared native table lives, what member serialization writes and reads, and when a
 * handle still finds its object. MachineTest loads one image before each test, with a small class
 * per situation; the tests bind machines to those classes by name, call functions or move raw
 * words through the member area, and compare results. The machine count, native table, serializers
 * and one handle registry are static in VMCore, so what a test leaves there can reach later ones.
 */
#include <cstring>

#include "KWFile.h"
#include "VmTestMachine.h"

using namespace vmtest;
using scb::Member;
using scb::Temp;

namespace
{
constexpr uint32_t kKindActor = 1;
constexpr uint32_t kKindDoor = 2;

struct FakeActor
{
    uint32_t ulCreationId;
};
// Actors that can be found by creation id while reading. The pointers are not owned, so a test
// fills this before it reads and empties it before its actors go out of scope.
std::vector<FakeActor*> gvectorWorld;

// Saves an element handle as the element's creation id, as the world does.
void SerializeFakeActor(KWFile& file, uint32_t& ulHandle)
{
    // Written as is when the handle resolves to no actor. On reading it is overwritten with the
    // stored id, and if no actor in gvectorWorld has that id, ulHandle keeps the value it had.
    uint32_t ulId = 0xFFFFFFFFu;
    if (file.IsWriting())
        if (const auto* pActor = VMCore::mHandleRegistry.Resolve<FakeActor>(ulHandle, kKindActor))
            ulId = pActor->ulCreationId;
    file.SerializeValue(ulId);
    if (file.IsReading())
        for (FakeActor* pActor : gvectorWorld)
            if (pActor->ulCreationId == ulId)
                ulHandle = VMCore::mHandleRegistry.Register(pActor, kKindActor);
}

// Ignores the handle and writes one letter, so the file shows which of two serializers registered
// for a type has run.
void WriteMarkerA(KWFile& file, uint32_t&)
{
    uint8_t ub = 'A';
    file.SerializeValue(ub);
}
void WriteMarkerB(KWFile& file, uint32_t&)
{
    uint8_t ub = 'B';
    file.SerializeValue(ub);
}

template <typename T>
T Word(VMCore& machine, int32_t slOffset)
{
    T value;
    std::memcpy(&value, machine.GetMemberArea().GetPtr(slOffset), 4);
    return value;
}
template <typename T>
void SetWord(VMCore& machine, int32_t slOffset, T value)
{
    std::memcpy(machine.GetMemberArea().GetPtr(slOffset), &value, 4);
}
}  // namespace

class MachineTest : public VmTest
{
protected:
    void SetUp() override
    {
        scb::FileWriter writer;
        // Each call adds 1 to the first member and returns it, so a new machine answers 1, then 2.
        writer.AddClass("Counter")
            .MemberArea(8)
            .Function("Initialize")
            .Begin(0, 4)
            .Const(Temp(0), 1)
            .Quad(scb::Affect2IntegerAdd, Member(0), Member(0), Temp(0))
            .RetVal(Member(0));
        writer.AddClass("Wide").MemberArea(12);
        // The stored area is smaller than its last member needs.
        writer.AddClass("Short").MemberArea(2).AddMember(2, "flag", 4);
        // Two plain values and two native-typed members at offsets 0, 4, 8 and 12. The test leaves
        // the last at 0 to cover a handle that names no actor.
        writer.AddClass("Saved")
            .MemberArea(16)
            .AddMember(2, "count", 0)
            .AddMember(7, "target", 4, "TestActor")
            .AddMember(3, "speed", 8)
            .AddMember(7, "nobody", 12, "TestActor");
        writer.AddClass("Unsaved").MemberArea(12).AddMember(2, "a", 0).AddMember(7, "b", 4, "Mystery").AddMember(2, "c", 8);
        writer.AddClass("Twice").MemberArea(4).AddMember(7, "x", 0, "TestDup");
        writer.AddClass("Bare");
        Load(writer);
    }
};

TEST_F(MachineTest, BindSizesTheMemberArea)
{
    TestMachine machine;
    EXPECT_EQ(machine.GetState(), 1);
    ASSERT_TRUE(machine.Bind("Counter"));
    EXPECT_TRUE(machine.IsBound());
    EXPECT_EQ(machine.GetState(), 2);
    ASSERT_EQ(machine.GetMemberArea().Size(), 8);
    EXPECT_EQ(Word<uint32_t>(machine, 0) | Word<uint32_t>(machine, 4), 0u);

    // Rebinding keeps the first bytes and zero-fills the rest.
    SetWord<uint32_t>(machine, 0, 0x11111111u);
    SetWord<uint32_t>(machine, 4, 0x22222222u);
    ASSERT_TRUE(machine.Bind("Wide"));
    ASSERT_EQ(machine.GetMemberArea().Size(), 12);
    EXPECT_EQ(Word<uint32_t>(machine, 4), 0x22222222u);
    EXPECT_EQ(Word<uint32_t>(machine, 8), 0u);

    ASSERT_TRUE(machine.Bind("Short"));
    // The member flag at offset 4 takes 4 bytes, so the area becomes 4 + 4 = 8 instead of the
    // stored 2.
    EXPECT_EQ(machine.GetMemberArea().Size(), 8);

    ::testing::internal::CaptureStderr();
    // A failed bind does not fall back to the class bound before: the machine loses Short and ends
    // up with none.
    EXPECT_FALSE(machine.Bind("Nope"));
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("Bind failed, unable to find the class Nope\n"),
              std::string::npos);
    EXPECT_FALSE(machine.IsBound());
    EXPECT_EQ(machine.GetClass(), nullptr);
}

TEST_F(MachineTest, MachinesShareTheImageNotTheirMembers)
{
    TestMachine first, second;
    ASSERT_TRUE(first.Bind("Counter"));
    ASSERT_TRUE(second.Bind("Counter"));
    EXPECT_TRUE(first.HasFunction("Initialize"));
    EXPECT_FALSE(first.HasFunction("initialize"));
    ASSERT_TRUE(first.Call("Initialize"));
    ASSERT_TRUE(first.Call("Initialize"));
    ASSERT_TRUE(second.Call("Initialize"));
    EXPECT_EQ(first.Result(), 2);
    EXPECT_EQ(second.Result(), 1);
    EXPECT_EQ(first.GetClass(), second.GetClass());
}

// The native table comes with the first counted machine and goes with the
// last; machines that never counted themselves do not take it away.
TEST_F(MachineTest, NativeTableLivesWithTheMachines)
{
    ASSERT_EQ(VMCore::mslVMCount, 0);
    {
        TestMachine first;
        VMNativeFunction* pTable = VMCore::mparrayNativeFunctions;
        ASSERT_NE(pTable, nullptr);
        EXPECT_EQ(VMCore::mslNativeFunctionsCount, int32_t(kNativeCount));
        {
            TestMachine second;
            // This machine never calls InitializeExtensions, so the count stays at 2. After the
            // block it must be 1; if this one were subtracted as well, it would reach 0 while
            // first still needs the table.
            KWSimpleVirtualMachine uncounted;
            EXPECT_EQ(VMCore::mslVMCount, 2);
            EXPECT_EQ(VMCore::mparrayNativeFunctions, pTable);
        }
        EXPECT_EQ(VMCore::mslVMCount, 1);
        EXPECT_EQ(VMCore::mparrayNativeFunctions, pTable);
    }
    EXPECT_EQ(VMCore::mslVMCount, 0);
    EXPECT_EQ(VMCore::mparrayNativeFunctions, nullptr);

    struct Failing : KWSimpleVirtualMachine
    {
        bool mbResult = InitializeExtensions();
    };
    ::testing::internal::CaptureStderr();
    Failing failing;
    EXPECT_FALSE(failing.mbResult);
    EXPECT_NE(::testing::internal::GetCapturedStderr().find(
                  "VMCore::VMCore: InitializeStaticExtensions() unsuccessful.\n"),
              std::string::npos);
    // The machine is counted even though its initialization failed.
    EXPECT_EQ(VMCore::mslVMCount, 1);
}

// Members are saved in member order as bare 4-byte values; native-typed
// ones go through the serializer registered for their type name.
TEST_F(MachineTest, MemberSerializationRoundTrip)
{
    VMCore::RegisterSerializerForType("TestActor", SerializeFakeActor);
    FakeActor actor{1234};
    gvectorWorld = {&actor};
    {
        TestMachine machine;
        ASSERT_TRUE(machine.Bind("Saved"));
        SetWord<int32_t>(machine, 0, 7);
        // The member holds a registry handle, but the file gets the creation id 1234, which can be
        // matched to an actor again on reading.
        SetWord<uint32_t>(machine, 4, VMCore::mHandleRegistry.Register(&actor, kKindActor));
        SetWord<float>(machine, 8, 2.5f);
        KWFile file;
        ASSERT_EQ(file.Open("members.bin", KWFile::kModeWrite), 0);
        EXPECT_TRUE(machine.SerializeMemberVariable(file));
    }
    std::string strExpected(16, '\0');
    const uint32_t aulWords[] = {7, 1234, scb::FloatBits(2.5f), 0xFFFFFFFFu};
    std::memcpy(strExpected.data(), aulWords, 16);
    EXPECT_EQ(tw_test::ReadFile("members.bin"), strExpected);

    TestMachine restored;
    ASSERT_TRUE(restored.Bind("Saved"));
    KWFile file;
    ASSERT_EQ(file.Open("members.bin", KWFile::kModeRead), 0);
    EXPECT_TRUE(restored.SerializeMemberVariable(file));
    EXPECT_EQ(Word<int32_t>(restored, 0), 7);
    EXPECT_EQ(VMCore::mHandleRegistry.Resolve(Word<uint32_t>(restored, 4), kKindActor), &actor);
    EXPECT_EQ(Word<float>(restored, 8), 2.5f);
    // The stored 0xFFFFFFFF matches no actor, so the serializer leaves the zero from binding in
    // place.
    EXPECT_EQ(Word<uint32_t>(restored, 12), 0u);
    VMCore::mHandleRegistry.Unregister(&actor);
    gvectorWorld.clear();
}

TEST_F(MachineTest, MemberSerializationFailures)
{
    TestMachine machine;
    // Saves the machine's members to out.bin and returns the bytes. An empty class name skips the
    // bind and uses the machine as it stands, so the unbound case has to come first.
    auto written = [&](const std::string& strClass, bool bExpected) {
        if (!strClass.empty())
        {
            EXPECT_TRUE(machine.Bind(strClass));
        }
        {
            KWFile file;
            EXPECT_EQ(file.Open("out.bin", KWFile::kModeWrite), 0);
            EXPECT_EQ(machine.SerializeMemberVariable(file), bExpected) << strClass;
        }
        return tw_test::ReadFile("out.bin");
    };
    EXPECT_EQ(written("", false), "");
    EXPECT_EQ(written("Bare", true), "");

    ::testing::internal::CaptureStderr();
    // Member a is written before b fails, and c is not reached, which leaves 4 of the 12 bytes.
    EXPECT_EQ(written("Unsaved", false).size(), 4u);
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("No serializer found for native type"), std::string::npos);

    VMCore::RegisterSerializerForType("TestDup", WriteMarkerA);
    VMCore::RegisterSerializerForType("TestDup", WriteMarkerB);
    // The first registration for a name wins. The serializer also decides the size: one byte here,
    // though the member takes 4.
    EXPECT_EQ(written("Twice", true), "A");
}

TEST(HandleRegistryTest, HandlesNameObjectsSafely)
{
    VMHandleRegistry registry;
    FakeActor actor{1}, other{2};
    const uint32_t ulActor = registry.Register(&actor, kKindActor);
    EXPECT_NE(ulActor, 0u);
    // Registering an object again returns its existing handle and keeps the first kind; the new
    // kind is ignored, as the lookups below show.
    EXPECT_EQ(registry.Register(&actor, kKindDoor), ulActor);
    EXPECT_EQ(registry.Register(nullptr, kKindActor), 0u);
    EXPECT_EQ(registry.GetHandle(&actor), ulActor);
    EXPECT_EQ(registry.Resolve(ulActor), &actor);
    EXPECT_EQ(registry.Resolve(ulActor, kKindActor), &actor);
    EXPECT_EQ(registry.Resolve(ulActor, kKindDoor), nullptr);
    EXPECT_EQ(registry.Resolve(0), nullptr);
    EXPECT_EQ(registry.Resolve(0xDEADBEEFu), nullptr);
    uint32_t ulKind = 0;
    EXPECT_TRUE(registry.GetKind(ulActor, ulKind));
    EXPECT_EQ(ulKind, kKindActor);

    // A removed object's handle finds nothing, not its successor.
    EXPECT_TRUE(registry.Unregister(&actor));
    EXPECT_FALSE(registry.Unregister(&actor));
    const uint32_t ulOther = registry.Register(&other, kKindActor);
    EXPECT_NE(ulOther, ulActor);
    EXPECT_EQ(registry.Resolve(ulActor), nullptr);
    EXPECT_EQ(registry.GetHandle(&actor), 0u);
    // A returning object gets a new handle too, so the stale one does not come back to life.
    EXPECT_NE(registry.Register(&actor, kKindActor), ulActor);
    EXPECT_EQ(registry.GetCount(), 2);
    registry.Clear();
    EXPECT_EQ(registry.Resolve(ulOther), nullptr);
}
