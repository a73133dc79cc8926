/*
 * Checks what an error report leaves behind: the text on stderr and in two log files, the exit
 * status of a fatal report, and the callback run before the process ends. The fixture prepares the
 * folder for the release log and restarts the global logs, so each test starts with fresh files.
 * The stack saver slots and the debug assertions are tested here too.
 */
#include "KWError.h"

#include "TwTestSupport.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <thread>

namespace
{
class ErrorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ::mkdir("Data", 0777);
        ::mkdir("Data/Configuration", 0777);
        // The logs are globals that outlive a test, so they are restarted here, after the scratch
        // folder and Data/Configuration are in place.
        gHDU.Restart();
        LogFile.Restart();
    }
    tw_test::ScratchDir mScratch;
};
}  // namespace

TEST_F(ErrorTest, NonFatalReportReachesThreeOutputsByteForByte)
{
    ::testing::internal::CaptureStderr();
    KWError(false, "Sample", 12, "x=%d", 5);
    const std::string strErr = ::testing::internal::GetCapturedStderr();
    const std::string strBar(68, '=');

    // The three outputs differ in form: stderr gets one short line, release.log ends its lines
    // with LF CR LF after the bar, and kwlibng.log uses a plain LF.
    EXPECT_EQ(strErr, "F:Sample L:12 x=5\n");
    EXPECT_EQ(tw_test::ReadFile("Data/Configuration/release.log"),
              strBar + "\n\r\nException in File Sample, Line 12:\n\r\nx=5\n\r\n");
    EXPECT_EQ(tw_test::ReadFile("kwlibng.log"), strBar + "\nException in File Sample, Line 12:\nx=5\n");
}

TEST_F(ErrorTest, MessageWithPercentIsNotFormattedTwice)
{
    ::testing::internal::CaptureStderr();
    // A second formatting pass would take %s and %n in the text as conversions with no arguments
    // behind them.
    KWError(false, "F", 1, "%s", "100% %s %n");
    ::testing::internal::GetCapturedStderr();
    EXPECT_NE(tw_test::ReadFile("kwlibng.log").find("\n100% %s %n\n"), std::string::npos);
}

TEST_F(ErrorTest, ReleaseLogFolderIsFoundWhateverItsCase)
{
    std::filesystem::remove_all("Data");
    ::mkdir("data", 0777);
    ::mkdir("data/CONFIGURATION", 0777);
    // The restart has to come after the folder exists under its new spelling.
    LogFile.Restart();
    ::testing::internal::CaptureStderr();
    KWError(false, "F", 2, "found");
    ::testing::internal::GetCapturedStderr();
    EXPECT_NE(tw_test::ReadFile("data/CONFIGURATION/release.log").find("found\n\r\n"), std::string::npos);
}

TEST_F(ErrorTest, ReportsFromManyThreadsNeverInterleave)
{
    ::testing::internal::CaptureStderr();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t] {
            // The thread number is passed as the line number and also in the text, so the header
            // and message of one report can be matched below.
            for (int i = 0; i < 100; ++i)
                KWError(false, "T", t, "thread %d report %d", t, i);
        });
    for (std::thread& thread : threads)
        thread.join();
    ::testing::internal::GetCapturedStderr();

    std::istringstream log(tw_test::ReadFile("kwlibng.log"));
    std::string strBar, strHead, strMessage;
    int reports = 0;
    while (std::getline(log, strBar))
    {
        ASSERT_EQ(strBar, std::string(68, '='));
        ASSERT_TRUE(std::getline(log, strHead));
        ASSERT_TRUE(std::getline(log, strMessage));
        // "Line " has five characters, so +5 lands on the number; one digit is enough for threads
        // 0 to 3.
        const std::string strThread = strHead.substr(strHead.find("Line ") + 5, 1);
        EXPECT_EQ(strMessage.substr(0, 8), "thread " + strThread);
        ++reports;
    }
    // Four threads with 100 reports each.
    EXPECT_EQ(reports, 400);
}

TEST_F(ErrorTest, FatalReportNamesFirstFreeCrashFileAndExitsMinusOne)
{
    tw_test::WriteFile("crash000.dat", "");
    tw_test::WriteFile("crash001.dat", "");
    // The statement runs in a child process, but the files it writes can be read here afterwards.
    // An exit status of -1 keeps its low eight bits, hence 255.
    EXPECT_EXIT(
        {
            LogFile.Restart();
            KWError(true, "Boom", 7, "fatal %s", "now");
        },
        ::testing::ExitedWithCode(255), "F:Boom L:7 fatal now");
    const std::string strLog = tw_test::ReadFile("Data/Configuration/release.log");
    EXPECT_NE(strLog.find("Fatal Exception in File Boom, Line 7:\n\r\n"), std::string::npos);
    EXPECT_NE(strLog.find("Writing error information to " + mScratch.Path() + "/crash002.dat\n\r\n"),
              std::string::npos);
}

namespace
{
int gCallbackCalls = 0;
void OnTerminate(char* pszFile, int32_t slLine, const char* pszFormat)
{
    // The count goes to stderr because the child's memory is lost to the parent test.
    ++gCallbackCalls;
    std::fprintf(stderr, "callback %s %d %s calls=%d\n", pszFile, slLine, pszFormat, gCallbackCalls);
    KWError(true, "Inner", 1, "again");  // must not call the callback a second time
}
}  // namespace

TEST_F(ErrorTest, TerminationCallbackRunsOnceWithTheFormat)
{
    // The callback gets the raw format "value %d", not "value 9".
    EXPECT_EXIT(
        {
            SetTerminationCallback(OnTerminate);
            KWError(true, "Outer", 3, "value %d", 9);
        },
        ::testing::ExitedWithCode(255), "callback Outer 3 value %d calls=1(.|\n)*F:Inner L:1 again");
}

TEST(StackSaver, ExtraSlotsAreBoundedAndTextIsCut)
{
    KWStackSaverExtra extra;
    KWStackSaver::SetExtraValue(0, 5);  // nothing registered: ignored
    KWStackSaver::RegisterStackSaverExtra(&extra);
    KWStackSaver::SetExtraValue(32, 1);
    KWStackSaver::SetExtraValue(-1, 1);
    KWStackSaver::SetExtraString(32, "x");
    KWStackSaver::SetExtraString(-1, "x");
    KWStackSaver::SetExtraValue(31, 77);
    KWStackSaver::SetExtraString(3, std::string(200, 'a').c_str());
    KWStackSaver::UnRegisterStackSaverExtra();

    EXPECT_EQ(extra.mslValues[31], 77);
    // 200 characters go in and 115 come back, so the slot must also hold a terminator.
    EXPECT_EQ(std::string(extra.mszStrings[3]), std::string(115, 'a'));
    int nonZero = 0;
    for (int i = 0; i < 32; ++i)
        nonZero += (extra.mslValues[i] != 0) + (extra.mszStrings[i][0] != 0);
    // Slots 31 and 3 are the two non-zero ones. This relies on both tables starting out zeroed,
    // and shows that indexes 32 and -1 wrote nothing into them.
    EXPECT_EQ(nonZero, 2);
}

TEST_F(ErrorTest, AssertionsReportOnlyOutsideTheirLimits)
{
    ::testing::internal::CaptureStderr();
    // After the line number come lower limit, value and upper limit. Both limits count as inside:
    // 10 and 0 stay silent for 0 to 10, while 11 and -1 report.
    DefinedAssertLimit("A", 1, 0, 10, 10);
    DefinedAssertLimit("A", 2, 0, 0, 10);
    DefinedAssertExpression("A", 3, 1);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");

    ::testing::internal::CaptureStderr();
    DefinedAssertLimit("A", 4, 0, 11, 10);
    DefinedAssertLimit("A", 5, 0, -1, 10);
    DefinedAssertExpression("A", 6, 0);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "F:A L:4 Debug assertion failed!\nF:A L:5 Debug assertion failed!\nF:A L:6 Debug assertion failed!\n");
}
