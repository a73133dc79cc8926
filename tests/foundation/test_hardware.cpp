/*
 * Tests the description of the processor and the profiler's frame log. Hardware features are
 * passed in or parsed from a given text, so that most results do not depend on the machine running
 * the test. The profiler runs on a clock that the tests set by hand; it collects times per key
 * between StartFrame and EndFrame and writes a table when it is destroyed, so the file is read
 * after the profiler's scope has ended.
 */
#include "KWHardware.h"
#include "KWProfiler.h"

#include "TwTestSupport.h"

#include <gtest/gtest.h>

TEST(HardwareTest, DescriptionAndClassFromFeatures)
{
    const struct
    {
        bool bMMX, b3DNow, b3DNowExt, bSSE, bAltiVec;
        const char* pszMachine;
        const char* pszDescription;
        // SSE is named before 3DNow whatever the order of the flags. An empty machine name falls
        // back to a generic one: x86 where MMX is set, PowerPC where no feature is.
        uint32_t ulClass;
    } cases[] = {
        {true, false, false, true, false, "i686", "i686 MMX SSE", 5},
        {true, false, false, false, false, "", "Generic x86 MMX", 1},
        {true, true, true, false, false, "i586", "i586 MMX 3DNow 3DNow2", 12},
        {true, true, false, true, false, "i686", "i686 MMX SSE 3DNow", 8},
        {false, false, false, false, false, "", "Generic PowerPC", 17},
        {false, false, false, false, true, "Power Macintosh", "Power Macintosh G4/G5 (ALTIVEC)", 18},
    };
    KWHardware hardware;
    for (const auto& c : cases)
    {
        hardware.Describe(c.bMMX, c.b3DNow, c.b3DNowExt, c.bSSE, c.bAltiVec, c.pszMachine);
        EXPECT_EQ(hardware.mstrDescription, c.pszDescription);
        EXPECT_EQ(hardware.mulProcessorClass, c.ulClass) << c.pszDescription;
    }
    // These two amounts are expected as fixed figures, whatever memory the machine has.
    EXPECT_EQ(hardware.GetAmountOfPhysicalMemory(), 512u);
    EXPECT_EQ(hardware.GetAmountOfFreePageMemory(), 128u);
}

TEST(HardwareTest, ReadsFirstProcessorOfCpuInfoAndThisMachine)
{
    KWHardware hardware;
    // The constructor has described the real machine, so only relations that hold anywhere can be
    // checked.
    EXPECT_GE(hardware.mulNumberOfProcessors, 1u);
    EXPECT_EQ(hardware.mbMultiprocessor, hardware.mulNumberOfProcessors > 1);
    EXPECT_FALSE(hardware.mstrDescription.empty());

    // Cleared first, so that values from the real machine cannot satisfy the checks below.
    hardware.mstrVendor.clear();
    hardware.muwSpeed = 0;
    hardware.mbFPU = false;
    // The first processor wins: 1999.6 is rounded to 2000, and the second block's "Other" and
    // 800.0 are ignored.
    hardware.ReadCpuInfo("processor\t: 0\nvendor_id\t: AuthenticAMD\ncpu MHz\t\t: 1999.6\n"
                         "flags\t\t: fpu vme de\n\nprocessor\t: 1\nvendor_id\t: Other\ncpu MHz\t: 800.0\n");
    EXPECT_EQ(hardware.mstrVendor, "AuthenticAMD");
    EXPECT_EQ(hardware.muwSpeed, 2000);
    EXPECT_TRUE(hardware.mbFPU);
}

namespace
{
uint32_t gulNow = 0;
uint32_t TestClock()
{
    return gulNow;
}

class ProfilerTest : public ::testing::Test
{
protected:
    void SetUp() override { KWProfiler::SetClock(&TestClock); }
    // The clock setting outlives the profiler object, so it is taken back after each test.
    void TearDown() override { KWProfiler::SetClock(nullptr); }
    tw_test::ScratchDir mScratch;
};
}  // namespace

TEST_F(ProfilerTest, FramesBecomeRowsSortedByName)
{
    {
        KWProfiler profiler("profile.csv");
        EXPECT_EQ(KWProfiler::GetInstance(), &profiler);
        std::string strDraw = "Draw", strAI = "AI";
        const uint32_t ulDraw = profiler.CreateKey(strDraw);
        const uint32_t ulAI = profiler.CreateKey(strAI);
        // Keys count up from 1; 3 has not been handed out yet, so logging to it is refused.
        EXPECT_EQ(ulDraw, 1u);
        EXPECT_EQ(ulAI, 2u);
        EXPECT_FALSE(profiler.LogStart(3));
        EXPECT_FALSE(profiler.LogEnd(3));
        EXPECT_FALSE(profiler.LogEnd(ulDraw));  // no start: changes nothing

        // Draw runs from 1000 to 1030 and gets 30; the inner pair from 1010 to 1015 adds nothing.
        // The frame runs from 1000 to 1040 and gets 40.
        gulNow = 1000;
        profiler.StartFrame();
        profiler.LogStart(ulDraw);
        gulNow = 1010;
        profiler.LogStart(ulDraw);  // nested: counted once, outermost pair
        gulNow = 1015;
        profiler.LogEnd(ulDraw);
        gulNow = 1030;
        profiler.LogEnd(ulDraw);
        std::string strEvent = "boom";
        profiler.LogEvent(strEvent);
        gulNow = 1040;
        profiler.EndFrame();

        profiler.StartFrame();
        // A value is stored as given, without the clock. This frame lasts from 1040 to 1045, so
        // its length is 5.
        profiler.LogValue(ulAI, 7);
        gulNow = 1045;
        profiler.EndFrame();  // Draw unused in this frame: 0

        std::string strLate = "Sound";
        profiler.CreateKey(strLate);  // made after two frames: 0 for both
    }
    EXPECT_EQ(KWProfiler::mpProfiler, nullptr);
    // AI comes before Draw although its key was made later. "Ze Sum" holds the length of the
    // frame, not the sum of the columns: 40 beside a Draw of 30. Rows end with a lone CR.
    EXPECT_EQ(tw_test::ReadFile("profile.csv"),
              "#;Event;AI;Draw;Sound;Ze Sum;\r"
              "1;\"boom\";0;30;0;40;\r"
              "2;\"\";7;0;0;5;\r");
}

TEST_F(ProfilerTest, FlushForgetsFramesAndUnwritableFileIsReported)
{
    ::testing::internal::CaptureStderr();
    {
        KWProfiler profiler("no/such/folder/profile.csv");
        profiler.StartFrame();
        profiler.EndFrame();
        profiler.FlushLog();
    }
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("Unable to write log file in the KWProfiler"),
              std::string::npos);

    {
        KWProfiler profiler("flushed.csv");
        profiler.StartFrame();
        profiler.EndFrame();
        profiler.FlushLog();
    }
    // FlushLog has dropped the frame, so the destructor leaves a table with nothing but its
    // header.
    EXPECT_EQ(tw_test::ReadFile("flushed.csv"), "#;Event;Ze Sum;\r");
}
