/*
 * Checks how .scb script images are loaded, refused, written back and searched. The bytes come
 * from two sources: a Python script that makes the fixture, and scb::FileWriter, whose sound
 * output the damage tests patch or cut. Some tests load into a VMCodeManager of their own; those
 * that run code or go through KWSimpleVirtualMachine use its static manager, which keeps its
 * classes until Destroy. A bad magic or version ends the process, while later damage makes the
 * load return 0.
 */
#include <cmath>
#include <cstring>
#include <limits>

#include "KWFile.h"
#include "VmTestMachine.h"

using namespace vmtest;
using scb::Local;
using scb::Member;
using scb::Temp;

namespace
{
// Runs the support script and returns the bytes of the Mission.SCB it leaves in the working
// directory. Its failure is only an EXPECT, since ASSERT cannot be used in a function that returns
// a value.
std::string MakeFixture()
{
    const std::string strScript = tw_test::ReadFile(std::string(tw_test::SupportDir()) + "/scb_fixture.py");
    EXPECT_EQ(tw_test::RunPython(strScript, {"."}), 0);
    return tw_test::ReadFile("Mission.SCB");
}

// A file the reader must take: two classes, members, functions, quads.
scb::FileWriter SoundFile()
{
    // DamagedFilesAreRefusedWhole computes byte offsets from this layout, so changing the names or
    // members of Door means recomputing them.
    scb::FileWriter writer;
    writer.AddClass("Door", "DoorBase")
        .MemberArea(8)
        .AddMember(2, "locked", 0)
        .AddMember(7, "owner", 4, "Actor")
        .Function("Initialize", 4)
        .Begin(4, 0)
        .Const(Local(0), 3)
        .RetVal(Local(0));
    writer.AddClass("Zone").Function("Enter").Ret();
    return writer;
}

int32_t LoadBytes(VMCodeManager& manager, const std::string& strBytes)
{
    // Load is given the name without its extension and returns 0 when it refuses the file.
    tw_test::WriteFile("bytes.scb", strBytes);
    return manager.Load("bytes");
}

std::string WithVersion(float fVersion)
{
    scb::FileWriter writer = SoundFile();
    writer.mfVersion = fVersion;
    return writer.Bytes();
}
}  // namespace

class ScbFileTest : public VmTest
{
};

// The independent fixture is read field by field, found whatever the case of
// its name, and its code runs.
TEST_F(ScbFileTest, ReadsTheIndependentFixture)
{
    MakeFixture();
    VMCodeManager manager;
    ASSERT_NE(manager.Load("mission"), 0);
    ASSERT_EQ(manager.mlistClasses.size(), 1u);
    const ClassInformations& info = *manager.mlistClasses[0];
    EXPECT_EQ(info.mstrFirstName, "GuardBase");
    EXPECT_EQ(info.mstrClassName, "Guard");
    EXPECT_EQ(info.mulMemberAreaSize, 16u);

    ASSERT_EQ(info.mlistMembers.size(), 4u);
    const char* apszNames[] = {"count", "target", "speed", "spot"};
    const uint8_t aubKinds[] = {2, 7, 3, 7};
    // A type name of 31 characters is the longest the reader takes; the damage test has 32
    // refused.
    const std::string astrTypes[] = {"int", "Actor", "float", std::string(31, 'L')};
    for (size_t i = 0; i < 4; ++i)
    {
        const MemberVariable& member = *info.mlistMembers[i];
        EXPECT_EQ(member.mstrName, apszNames[i]);
        EXPECT_EQ(member.mType.mubKind, aubKinds[i]);
        EXPECT_EQ(member.mulOffset, 4 * i);
        std::string strType;
        member.mType.GetTypeName(strType);
        EXPECT_EQ(strType, astrTypes[i]);
    }

    ASSERT_EQ(info.mlistFunctions.size(), 2u);
    const FunctionInformations& init = *info.mlistFunctions[0];
    EXPECT_EQ(init.mstrName, "Initialize");
    EXPECT_EQ(init.mulFirstQuad, 0u);
    EXPECT_EQ(init.mulCompilerWords[0], 11u);
    EXPECT_EQ(init.mulCompilerWords[2], 13u);
    EXPECT_EQ(init.mulLocalAreaSize, 8u);
    EXPECT_EQ(init.mulCompilerWord, 14u);
    EXPECT_EQ(info.mlistFunctions[1]->mulFirstQuad, 4u);

    ASSERT_EQ(info.GetQuadCount(), 9u);
    const VMQuad& constant = info.GetQuads()[1];
    EXPECT_EQ(constant.mubOpcode, 19);
    // The first two bytes are the little-endian symbol 0x8000, local offset 0, and the last four
    // are the integer 1.
    const uint8_t aubOperands[8] = {0x00, 0x80, 0, 0, 1, 0, 0, 0};
    EXPECT_EQ(std::memcmp(constant.mubOperand, aubOperands, 8), 0);

    // The manager above is a local one; to run code the image must be in the static manager, which
    // is emptied first.
    KWSimpleVirtualMachine::Destroy();
    ASSERT_TRUE(KWSimpleVirtualMachine::Initialize("MISSION"));
    TestMachine machine;
    ASSERT_TRUE(machine.Bind("Guard"));
    EXPECT_TRUE(machine.Call("Initialize"));
    EXPECT_TRUE(machine.Call("Initialize"));
    EXPECT_EQ(machine.Result(), 2);
    EXPECT_TRUE(machine.CallWith("Add", {30, 12}));
    EXPECT_EQ(machine.Result(), 42);
}

// Writing the image back gives the independent fixture byte for byte.
TEST_F(ScbFileTest, WritesWhatItRead)
{
    const std::string strFixture = MakeFixture();
    VMCodeManager manager;
    ASSERT_NE(manager.Load("Mission"), 0);
    ASSERT_TRUE(manager.OpenSCB("copy", false));
    EXPECT_NE(manager.WriteSCB(), 0);
    manager.CloseSCB();
    EXPECT_EQ(tw_test::ReadFile("copy.scb"), strFixture);
}

TEST_F(ScbFileTest, ReadsFromAnOpenFileAndStopsBehindTheImage)
{
    const std::string strImage = SoundFile().Bytes();
    // Bytes behind the image belong to whoever reads the stream next, so loading must leave the
    // position exactly at the start of the tail.
    tw_test::WriteFile("stream.bin", strImage + "tail");
    KWFile file;
    ASSERT_EQ(file.Open("stream.bin", KWFile::kModeRead), 0);
    ASSERT_TRUE(KWSimpleVirtualMachine::Initialize(&file));
    EXPECT_EQ(file.Tell(), int32_t(strImage.size()));
    EXPECT_NE(KWSimpleVirtualMachine::mCodeManager.SearchClass("Zone"), nullptr);
}

TEST_F(ScbFileTest, VersionMustBeExactlyOnePointFive)
{
    VMCodeManager manager;
    EXPECT_NE(LoadBytes(manager, WithVersion(1.5f)), 0);
    // The first two are the floats next to 1.5 on either side, so a comparison with a tolerance
    // would be caught. NaN is neither less nor greater than 1.5, so a check built from those two
    // comparisons would let it pass.
    const float afRefused[] = {1.4999999f, 1.5000001f, 0.0f, std::numeric_limits<float>::quiet_NaN()};
    for (float f : afRefused)
        EXPECT_EXIT(LoadBytes(manager, WithVersion(f)), ::testing::ExitedWithCode(255),
                    "File version of .scb not good expecting 1.500000 got")
            << f;
}

TEST_F(ScbFileTest, WrongMagicIsFatal)
{
    VMCodeManager manager;
    std::string strBytes = SoundFile().Bytes();
    strBytes[7] = 'S';
    // One wrong byte in the magic, a file that ends within it and an empty file all exit rather
    // than return 0.
    const std::string astrFiles[] = {strBytes, "KWSCR", ""};
    for (const std::string& strFile : astrFiles)
        EXPECT_EXIT(LoadBytes(manager, strFile), ::testing::ExitedWithCode(255),
                    "Trying to load a corrupted file script file");
}

// Anything damaged after the header is refused whole, with the report,
// without reading past the file or allocating what a count claims.
TEST_F(ScbFileTest, DamagedFilesAreRefusedWhole)
{
    const std::string strSound = SoundFile().Bytes();
    auto patched = [&](size_t ulAt, uint32_t ulValue) {
        std::string str = strSound;
        std::memcpy(&str[ulAt], &ulValue, 4);
        return str;
    };
    // Offsets in the first class record (header is 16 bytes): first name
    // length at 16, class name length at 28, then counts and sizes.
    const size_t ulMemberArea = 16 + 4 + 8 + 4 + 4 + 4;
    // The member area size is at offset 40, behind the 16-byte header, two names with their
    // lengths (4 + 8 and 4 + 4) and the member count at 36. The last case claims 3 classes where
    // the file holds 2.
    std::vector<std::pair<std::string, std::string>> cases = {
        {"name longer than the file", patched(16, 0xFFFFFFF0u)},
        {"name longer than 255", patched(16, 256)},
        {"member area of gigabytes", patched(ulMemberArea, 0x7FFFFFFFu)},
        {"member count beyond the file", patched(ulMemberArea - 4, 0x10000000u)},
        {"class count beyond the file", patched(12, 3)},
    };
    std::string strLongType = strSound;
    // Members start at 44 and the first takes 16 bytes, so the second starts at 60 and its type
    // name length is at 61.
    strLongType[ulMemberArea + 4 + 16 + 1] = 32;  // second member's type name length
    cases.push_back({"type name of 32 bytes", strLongType});
    // Starts at 8 because a shorter file lacks the full magic and would exit the test process
    // instead of returning 0.
    for (size_t ulLength = 8; ulLength < strSound.size(); ++ulLength)
        cases.push_back({"truncated at " + std::to_string(ulLength), strSound.substr(0, ulLength)});

    // Holds the two sound classes from the start, so a refused load that added or dropped one
    // would change the count of 2.
    VMCodeManager manager;
    ASSERT_NE(LoadBytes(manager, strSound), 0);
    for (const auto& [strWhat, strBytes] : cases)
    {
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(LoadBytes(manager, strBytes), 0) << strWhat;
        EXPECT_NE(::testing::internal::GetCapturedStderr().find("Trying to load a corrupted file script file"),
                  std::string::npos)
            << strWhat;
        EXPECT_EQ(manager.mlistClasses.size(), 2u) << strWhat;
    }
}

TEST_F(ScbFileTest, MissingFileLoadsNothing)
{
    ::testing::internal::CaptureStdout();
    // A missing file does not end the process: Initialize returns false, reports on stdout and
    // leaves the manager marked uninitialized.
    EXPECT_FALSE(KWSimpleVirtualMachine::Initialize("absent"));
    EXPECT_NE(::testing::internal::GetCapturedStdout().find("SCSerialize::OpenSCB: Could not open input file(.scb)"),
              std::string::npos);
    EXPECT_FALSE(KWSimpleVirtualMachine::mbIsCodeManagerInitialized);
}

// Lookups are exact and take the first match in file order; a second load
// appends, so the first file's classes keep winning until Destroy.
TEST_F(ScbFileTest, LookupsTakeTheFirstExactMatch)
{
    scb::FileWriter first;
    first.AddClass("Guard", "Sentry");
    first.AddClass("Guard");
    first.AddClass("Other", "Patrol")
        .Function("Act")
        .Begin(0, 4)
        .Const(Temp(0), 3)
        .RetVal(Temp(0))
        .Function("Act")
        .Ret();
    scb::FileWriter second;
    second.AddClass("Guard");
    second.AddClass("Late");
    Load(first, "first");
    Load(second, "second");

    VMCodeManager& manager = KWSimpleVirtualMachine::mCodeManager;
    EXPECT_EQ(manager.mlistClasses.size(), 5u);
    EXPECT_EQ(manager.SearchClass("Guard"), manager.mlistClasses[0].get());
    // Patrol is only a first name, and lookups go by class name.
    EXPECT_EQ(manager.SearchClass("Patrol"), nullptr);
    EXPECT_EQ(manager.SearchClass("guard"), nullptr);
    EXPECT_NE(manager.SearchClass("Late"), nullptr);

    TestMachine machine;
    ASSERT_TRUE(machine.Bind("Other"));
    EXPECT_TRUE(machine.Call("Act"));
    EXPECT_EQ(machine.Result(), 3);

    KWSimpleVirtualMachine::Destroy();
    EXPECT_TRUE(manager.mlistClasses.empty());
    EXPECT_FALSE(machine.Bind("Guard"));
}

TEST(ScbTypeTest, TypeNames)
{
    struct Case
    {
        uint8_t ubKind;
        const char* pszName;
        bool bVariable;
        bool bFunction;
    };
    // Only kind 7 answers the type's own name, and 9, past the kinds with an answer, leaves the
    // caller's string as it was.
    const Case cases[] = {{0, "NotExpected", false, false}, {1, "bool", true, false},  {2, "int", true, false},
                          {3, "float", true, false},         {4, "void", false, false}, {5, "NotExpected", false, true},
                          {6, "NotExpected", false, true},   {7, "Scroll", true, false}, {8, "NotExpected", false, true},
                          {9, "unchanged", false, false}};
    for (const Case& c : cases)
    {
        SCType type;
        type.mubKind = c.ubKind;
        type.mstrTypeName = "Scroll";
        std::string strName = "unchanged";
        type.GetTypeName(strName);
        EXPECT_EQ(strName, c.pszName) << int(c.ubKind);
        EXPECT_EQ(type.IsAVariable(), c.bVariable) << int(c.ubKind);
        EXPECT_EQ(type.IsAFunction(), c.bFunction) << int(c.ubKind);
    }
}

TEST(ScbTypeTest, CompilerMessagesFollowTheWarningLevel)
{
    // The number in the text is one above the index: 0 gives E01 and 23 gives W24.
    EXPECT_STREQ(SCErrorMessages::Get(0), "E01:Syntax error");
    EXPECT_EQ(SCErrorMessages::Get(3), nullptr);
    EXPECT_EQ(SCErrorMessages::Get(31), nullptr);
    SCErrorMessages::mslWarningLevel = 2;
    EXPECT_STREQ(SCErrorMessages::Get(23),
                 "W24:Visibility conflict between two variables(They have the same name, one of them is hidden.)");
    // The level is static, so it is set back to 0 for later tests.
    SCErrorMessages::mslWarningLevel = 0;
}
