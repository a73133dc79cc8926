// Shared pieces of the save-section and mission-record tests of the actors
// and humans: the writers' runs, a section read back through a real file
// with the report it gives, the elements the writers' saves name, and the
// checks that a cut section is refused and a damaged record ends fatally.
#pragma once

#include <sys/wait.h>

#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <memory>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "HumanTestSupport.h"
#include "KWFile.h"
#include "TwTestSupport.h"

namespace save_test
{
// Runs a writer of the support folder into the working (scratch) folder.
inline void RunWriter(const char* pszScript, const char* pszWhat)
{
    const std::string strCommand = std::string("python3 '") + tw_test::SupportDir() + "/" + pszScript + "' .";
    if (std::system(strCommand.c_str()) != 0)
        throw std::runtime_error(std::string("the ") + pszWhat + " fixture writer failed");
}

// Bytes read back through a real file at the save version. The error
// stream's report goes to *pstrReport when one is asked for; death tests
// capture the stream themselves and ask for none.
template <typename Read>
bool ReadBack(const std::string& strBytes, Read read, std::string* pstrReport = nullptr)
{
    tw_test::WriteFile("read.bin", strBytes);
    KWFile file;
    if (file.Open("read.bin", KWFile::kModeRead) != 0)
        return false;
    file.SetVersion(18);
    if (pstrReport == nullptr)
        return read(file);
    ::testing::internal::CaptureStderr();
    const bool b = read(file);
    *pstrReport = ::testing::internal::GetCapturedStderr();
    return b;
}

// Every cut of the bytes from ulFrom up to (not including) ulEnd bytes is refused.
template <typename Read>
void ExpectCutsRefused(const std::string& strBytes, size_t ulFrom, size_t ulEnd, Read read)
{
    for (size_t ul = ulFrom; ul < ulEnd; ++ul)
        EXPECT_FALSE(read(strBytes.substr(0, ul))) << "cut at " << ul;
}

// A mission record read as mission loading reads it; false when the file
// cannot be opened.
template <class Kind>
bool LoadRecord(Kind& kind, const char* pszFile)
{
    KWFile file;
    if (file.Open(pszFile, KWFile::kModeRead) != 0)
        return false;
    kind.InitializeFromMissionStream(file);
    return true;
}

// A load in a child that must end with the fatal report holding pszReport.
template <typename Load>
void ExpectFatal(Load load, const char* pszReport, const char* pszWhat)
{
    EXPECT_EXIT(
        {
            load();
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(255), pszReport)
        << pszWhat;
}

// A damaged record and what its fatal report holds.
struct FatalRecord
{
    const char* pszFile;
    const char* pszReport;
};

// Each record, loaded in a child, ends with its fatal report.
template <typename Load>
void ExpectFatalRecords(std::initializer_list<FatalRecord> records, Load load)
{
    for (const FatalRecord& record : records)
        ExpectFatal([&] { load(record.pszFile); }, record.pszReport, record.pszFile);
}

// A child that ends its load, or ends it with a fatal report.
inline bool ExitedCleanlyOrFatally(int status)
{
    return WIFEXITED(status) && (WEXITSTATUS(status) == 0 || WEXITSTATUS(status) == 255);
}

// Seeded damage: the load in a child runs to its end or to a fatal report
// of the checked references (exit 255), never to a crash.
template <typename Load>
void ExpectEndsOrFatal(Load load, uint32_t ulSeed)
{
    EXPECT_EXIT(
        {
            load();
            std::_Exit(0);
        },
        ExitedCleanlyOrFatally, "")
        << "seed " << ulSeed;
}

// The elements the non-player characters' writers name by creation id: 8 a
// player character, 9 an object. The world knows them.
template <class PC = human_test::PC>
class SavedElements
{
public:
    SavedElements(element_test::FakeWorld& world, const RZProfileObject* pObjectProfile)
    {
        gulCreationCounter = 8;
        mpPC = std::make_unique<PC>();
        mpObject = std::make_unique<human_test::Object>(pObjectProfile);
        world.mvecKnown = {mpPC.get(), mpObject.get()};
    }
    std::unique_ptr<PC> mpPC;
    std::unique_ptr<human_test::Object> mpObject;
};
}  // namespace save_test
