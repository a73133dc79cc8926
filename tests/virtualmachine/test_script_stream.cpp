// A scripted object read from a level stream binds its own machine to the
// class the stream names, while scripts are on.
#include "KWFile.h"
#include "RZGlobalOptions.h"
#include "Toolbox.h"
#include "VmTestMachine.h"

using namespace vmtest;

namespace
{
struct ScriptedObject : public TestMachine
{
    // Stays null when scripts are off or the flag is 0, which gives the test a second sign besides
    // IsBound.
    VMCore* mpVMCore = nullptr;
};

class ScriptStreamTest : public VmTest
{
protected:
    void SetUp() override
    {
        scb::FileWriter writer;
        writer.AddClass("DoorScript").MemberArea(8);
        Load(writer);
        // The option is global, so its value is kept here and restored in TearDown, which runs
        // even after a failed ASSERT.
        mbScripts = gGlobalOptions.mbScripts;
        gGlobalOptions.mbScripts = true;
    }
    void TearDown() override
    {
        gGlobalOptions.mbScripts = mbScripts;
        VmTest::TearDown();
    }
    // The script record as a level stream holds it: u8 flag, u16 length, name.
    void WriteRecord(uint8_t ubFlag, const std::string& strName)
    {
        // Goes out of scope when the function returns, before a test opens the record for reading.
        // Length and name are written even for flag 0, so a reader that went past the flag would
        // show in the position.
        KWFile file("record.bin", KWFile::kModeWrite);
        file.SerializeValue(ubFlag);
        uint16_t uwLength = static_cast<uint16_t>(strName.size());
        file.SerializeValue(uwLength);
        file.Serialize(strName.data(), uwLength);
    }
    bool mbScripts = true;
};
}  // namespace

TEST_F(ScriptStreamTest, BindsTheNamedClassOnlyWhileScriptsAreOn)
{
    struct Case
    {
        bool bScripts;
        uint8_t ubFlag;
        bool bBound;
    } cases[] = {{true, 1, true}, {false, 1, false}, {true, 0, false}};
    for (const Case& c : cases)
    {
        gGlobalOptions.mbScripts = c.bScripts;
        WriteRecord(c.ubFlag, "DoorScript");
        KWFile file("record.bin", KWFile::kModeRead);
        ScriptedObject object;
        // With the flag set, the record takes 1 + 2 + 10 = 13 bytes for DoorScript. They are read
        // even with scripts off, so that whatever follows in a stream is still found in its place.
        ASSERT_TRUE(Toolbox::InitializeScriptFromStream(file, &object));
        EXPECT_EQ(object.IsBound(), c.bBound);
        EXPECT_EQ(object.mpVMCore != nullptr, c.bBound);
        // Without a script the record is the flag alone.
        EXPECT_EQ(file.GetPosition(), c.ubFlag ? 13u : 1u);
    }
}

TEST_F(ScriptStreamTest, AnUnknownClassIsReportedAndAnEmptyNameIsFatal)
{
    WriteRecord(1, "Missing");
    {
        KWFile file("record.bin", KWFile::kModeRead);
        ScriptedObject object;
        ::testing::internal::CaptureStderr();
        // An unknown class leaves the object unbound, but the call still answers true.
        EXPECT_TRUE(Toolbox::InitializeScriptFromStream(file, &object));
        EXPECT_NE(::testing::internal::GetCapturedStderr().find("Bind failed, unable to find the class Missing"),
                  std::string::npos);
        EXPECT_FALSE(object.IsBound());
    }
    // The flag promises a script but the length is 0, and this ends the process instead of leaving
    // the object unbound.
    WriteRecord(1, "");
    EXPECT_EXIT(
        {
            KWFile file("record.bin", KWFile::kModeRead);
            ScriptedObject object;
            Toolbox::InitializeScriptFromStream(file, &object);
        },
        ::testing::ExitedWithCode(255), "Script error: a scripted object had no valid script class name.");
}
