#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "KWSimpleVirtualMachine.h"
#include "ScbWriter.h"
#include "TwTestSupport.h"
#include "WorldTestSupport.h"

using namespace world_test;

namespace
{
// The mission script "StartUp": each event keeps a word made of its
// arguments in the member area (offset by event), and the victory test
// answers its second's value back.
class EngineScript : public ::testing::Test
{
protected:
    EngineScript()
    {
        scb::FileWriter writer;
        scb::ClassWriter& startUp = writer.AddClass("StartUp").MemberArea(20);
        const auto keep = [&](const char* pszName, uint16_t uwMember, uint32_t ulArguments) {
            // member = 100 * first + 10 * second + third + 1000
            startUp.Function(pszName).Begin(8, 0).Const(scb::Member(uwMember), 1000);
            for (uint32_t ul = 0; ul < ulArguments; ++ul)
            {
                static const int32_t kaslWeights[] = {100, 10, 1};
                startUp.GetPar(scb::Local(0), 4 * ul).Const(scb::Local(4), kaslWeights[3 - ulArguments + ul]);
                startUp.Quad(scb::Affect2IntegerMult, scb::Local(0), scb::Local(0), scb::Local(4));
                startUp.Quad(scb::Affect2IntegerAdd, scb::Member(uwMember), scb::Member(uwMember), scb::Local(0));
            }
            startUp.RetVal(scb::Member(uwMember));
        };
        keep("Initialize", 0, 1);
        keep("Hourglass", 4, 1);
        keep("ProcessMessage", 8, 3);
        keep("Finalize", 12, 1);
        startUp.Function("CheckVictoryCondition").Begin(4, 0).GetPar(scb::Local(0), 0).RetVal(scb::Local(0));
        writer.AddClass("Quiet").MemberArea(4);
        tw_test::WriteFile("mission.scb", writer.Bytes());
        EXPECT_TRUE(KWSimpleVirtualMachine::Initialize("mission"));
    }
    ~EngineScript() override { KWSimpleVirtualMachine::Destroy(); }

    int32_t Member(int32_t slOffset)
    {
        int32_t sl = 0;
        std::memcpy(&sl, mWorld.Engine().GetMemberArea().GetPtr(slOffset), 4);
        return sl;
    }

    tw_test::ScratchDir mScratch;
    World mWorld;
};
}  // namespace

TEST_F(EngineScript, EventsReachTheMissionScriptWithTheirArguments)
{
    RZEngine& machine = mWorld.Engine();
    IEngineScript& engine = machine;
    ASSERT_TRUE(machine.Bind("StartUp"));
    engine.Initialize(0);
    EXPECT_EQ(Member(0), 1000);
    engine.Hourglass(7);
    EXPECT_EQ(Member(4), 1007);
    engine.ProcessMessage(3, 4, 5);
    EXPECT_EQ(Member(8), 1345);
    engine.Finalize(0);
    EXPECT_EQ(Member(12), 1000);
    for (int32_t sl : {1, 2, 0, -3})
        EXPECT_EQ(engine.CheckVictoryCondition(sl), sl);
    EXPECT_EQ(machine.GetNativeStack().mslTop, 0);
}

TEST_F(EngineScript, AMissingEventAnswersNothing)
{
    RZEngine& machine = mWorld.Engine();
    IEngineScript& engine = machine;
    // Unbound, as with scripts off: nothing runs and nothing is reported.
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(engine.CheckVictoryCondition(2), 0);
    engine.PostInitialize();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");

    ASSERT_TRUE(machine.Bind("Quiet"));
    // The one event a script may leave out is not even called.
    ::testing::internal::CaptureStderr();
    engine.PostInitialize();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(engine.CheckVictoryCondition(1), 0);
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("No runnable function CheckVictoryCondition"),
              std::string::npos);
    // What a failed call left pending does not reach the next event.
    ASSERT_TRUE(machine.Bind("StartUp"));
    EXPECT_EQ(engine.CheckVictoryCondition(2), 2);
}
