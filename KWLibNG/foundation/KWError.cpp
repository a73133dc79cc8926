/*
 * Formats error and trace text and sends it to two log files, with errors also going to standard
 * error. DavuPrintf and KWError format under one shared lock and hand the finished text to
 * WriteLogLine. A fatal KWError goes on to the report handler, the termination callback and the
 * process exit, in that order. The rest keeps the application folder, the assertion helpers and
 * the registered block of extra crash values.
 */
#include "KWError.h"

#include "KWFile.h"

#include <SDL.h>

#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unistd.h>

namespace
{
// Reports may come from the input and path-finder threads as well as the
// main thread; one lock keeps every report whole. Recursive, because the
// termination callback may itself report.
std::recursive_mutex& ReportLock()
{
    // Built on first use, because the constructor of the global LogFile already takes this lock
    // before main begins.
    static std::recursive_mutex lock;
    return lock;
}

std::string& AppPathStorage()
{
    static std::string path;
    return path;
}

KWTerminationCallback gpTerminationCallback = nullptr;
bool gbTerminationCalled = false;
KWFatalReportHandler gpFatalReportHandler = nullptr;
KWStackSaverExtra* gpStackSaverExtra = nullptr;

std::string ReleaseLogPath()
{
    const std::string strWanted = GetAppPath() + "/Data/Configuration/release.log";
    // The folder may differ in case from the name the engine uses.
    std::string strFolder = KWFile::ResolveCaseInsensitive(GetAppPath() + "/Data/Configuration");
    if (strFolder.empty())
        return strWanted;
    return strFolder + "/release.log";
}
}  // namespace

// The engine log is constructed before the release log.
HDU gHDU;
KWLogFile LogFile;

const std::string& GetAppPath()
{
    std::string& path = AppPathStorage();
    if (path.empty())
    {
        // The folder is asked for once and then kept; only KWLogFile::Restart empties the stored
        // path, which makes the next call ask again.
        char szBuffer[256];
        if (getcwd(szBuffer, sizeof(szBuffer)) != nullptr)
            path = szBuffer;
        else
            path = ".";  // the working folder's path is too long to hold
    }
    return path;
}

KWLogFile::KWLogFile()
{
    Restart();
}

KWLogFile::~KWLogFile()
{
    if (mpStream != nullptr)
        std::fclose(mpStream);
    mpStream = nullptr;
}

void KWLogFile::Restart()
{
    std::lock_guard<std::recursive_mutex> guard(ReportLock());
    if (mpStream != nullptr)
        std::fclose(mpStream);
    // The stored folder must be emptied before ReleaseLogPath runs, or the log would reopen under
    // the old application folder.
    AppPathStorage().clear();
    mstrPath = ReleaseLogPath();
    mpStream = std::fopen(mstrPath.c_str(), "wb");
}

void KWLogFile::LogLine(const char* pszText)
{
    if (mpStream == nullptr || pszText == nullptr)
        return;
    std::fputs(pszText, mpStream);
    std::fputs("\r\n", mpStream);
}

void KWLogFile::Flush()
{
    if (mpStream == nullptr)
        return;
    // Closing pushes the buffered lines out to the file. The reopening uses append, since "wb"
    // would wipe what was just written. If it fails, mpStream is null and LogLine drops further
    // lines.
    std::fclose(mpStream);
    mpStream = std::fopen(mstrPath.c_str(), "ab");
}

HDU::HDU()
{
    mpStream = std::fopen("kwlibng.log", "a");
}

void HDU::Restart()
{
    std::lock_guard<std::recursive_mutex> guard(ReportLock());
    if (mpStream != nullptr)
        std::fclose(mpStream);
    mpStream = std::fopen("kwlibng.log", "a");
}

namespace
{
void WriteLogLine(const char* pszText)
{
    // DavuPrintf passes at most 2559 characters, so two extra bytes are enough for the line feed
    // and the terminator.
    char szLine[2560 + 2];
    std::snprintf(szLine, sizeof(szLine), "%s\n", pszText);
    LogFile.LogLine(szLine);
    if (gHDU.mpStream != nullptr)
    {
        std::fputs(szLine, gHDU.mpStream);
        std::fflush(gHDU.mpStream);
    }
}
}  // namespace

void HDU::DavuPrintf(const char* pszFormat, ...)
{
    std::lock_guard<std::recursive_mutex> guard(ReportLock());
    char szBuffer[2560];
    va_list args;
    va_start(args, pszFormat);
    std::vsnprintf(szBuffer, sizeof(szBuffer), pszFormat, args);
    va_end(args);
    WriteLogLine(szBuffer);
}

void KWError(bool bFatal, const char* pszSourceFile, int32_t slLine, const char* pszFormat, ...)
{
    // Held for the whole report; the nested DavuPrintf calls lock it again, which the recursive
    // mutex allows.
    std::lock_guard<std::recursive_mutex> guard(ReportLock());
    if (pszSourceFile == nullptr)
        pszSourceFile = "";

    char szMessage[1024];
    va_list args;
    va_start(args, pszFormat);
    std::vsnprintf(szMessage, sizeof(szMessage), pszFormat, args);
    va_end(args);

    HDU::DavuPrintf("%s", std::string(68, '=').c_str());
    HDU::DavuPrintf(bFatal ? "Fatal Exception in File %s, Line %li:" : "Exception in File %s, Line %li:",
                    pszSourceFile, static_cast<long>(slLine));
    std::fprintf(stderr, "F:%s L:%ld %s\n", pszSourceFile, static_cast<long>(slLine), szMessage);
    // The message is already formatted: it must not be read as a format again.
    WriteLogLine(szMessage);
    LogFile.Flush();
    if (!bFatal)
        return;
    // A handler that throws unwinds through the guard above and so releases the lock. If it
    // returned, the report would carry on to the exit below.
    if (gpFatalReportHandler != nullptr)
        gpFatalReportHandler(szMessage);

    char szCrash[512];
    // Looks for the first number whose file cannot be opened: with crash000.dat and crash001.dat
    // present, the name becomes crash002.dat. If all thousand exist, the last name stays.
    for (int32_t n = 0; n < 1000; ++n)
    {
        std::snprintf(szCrash, sizeof(szCrash), "%s/crash%03li.dat", GetAppPath().c_str(), static_cast<long>(n));
        std::FILE* pProbe = std::fopen(szCrash, "r");
        if (pProbe == nullptr)
            break;
        std::fclose(pProbe);
    }
    HDU::DavuPrintf("Writing error information to %s", szCrash);

    if (gpTerminationCallback != nullptr && !gbTerminationCalled)
    {
        LogFile.Flush();
        // Set before the call, so that a fatal report raised inside the callback skips it and goes
        // on to the exit instead of recursing. The callback gets the raw format, not the expanded
        // message.
        gbTerminationCalled = true;
        gpTerminationCallback(const_cast<char*>(pszSourceFile), slLine, pszFormat);
    }
    LogFile.Flush();
    std::fflush(stderr);
    std::exit(-1);
}

void SetTerminationCallback(KWTerminationCallback pCallback)
{
    // Setting a callback arms it again for the next fatal report.
    gbTerminationCalled = false;
    gpTerminationCallback = pCallback;
}

void SetFatalReportHandler(KWFatalReportHandler pHandler)
{
    gpFatalReportHandler = pHandler;
}

void DefinedAssertExpression(const char* pszFile, int32_t slLine, int32_t slValue)
{
    if (slValue == 0)
        KWError(false, pszFile, slLine, "Debug assertion failed!");
}

void DefinedAssertLimit(const char* pszFile, int32_t slLine, int32_t slMinimum, int32_t slValue, int32_t slMaximum)
{
    // Both limits are allowed values: with 0 and 10, a value of 10 passes and 11 is reported. The
    // report is not fatal, so execution continues.
    if (slValue < slMinimum || slValue > slMaximum)
        KWError(false, pszFile, slLine, "Debug assertion failed!");
}

void here(const char* pszFile, int32_t slLine)
{
    HDU::DavuPrintf("Here in %s, line %li", pszFile, static_cast<long>(slLine));
}

void LogLine()
{
    HDU::DavuPrintf("Line");
}

std::string DxTranslate()
{
    const char* pszError = SDL_GetError();
    return pszError != nullptr ? std::string(pszError) : std::string();
}

bool ReadDebugConfiguration(char*)
{
    return false;
}

void KWStackSaver::RegisterStackSaverExtra(KWStackSaverExtra* pExtra)
{
    // Only the pointer is kept, so the caller must unregister the block before destroying it.
    // Without a block the setters below do nothing.
    gpStackSaverExtra = pExtra;
}

void KWStackSaver::UnRegisterStackSaverExtra()
{
    gpStackSaverExtra = nullptr;
}

KWStackSaverExtra* KWStackSaver::GetExtra()
{
    return gpStackSaverExtra;
}

void KWStackSaver::SetExtraValue(int32_t slIndex, int32_t slValue)
{
    if (gpStackSaverExtra == nullptr || slIndex < 0 || slIndex >= KWStackSaverExtra::kSlots)
        return;
    gpStackSaverExtra->mslValues[slIndex] = slValue;
}

void KWStackSaver::SetExtraString(int32_t slIndex, const char* pszText)
{
    if (gpStackSaverExtra == nullptr || slIndex < 0 || slIndex >= KWStackSaverExtra::kSlots || pszText == nullptr)
        return;
    char* pszSlot = gpStackSaverExtra->mszStrings[slIndex];
    // Keeps at most 115 characters of a longer text. strncpy adds no terminator when the text
    // fills the limit, so the next line sets one at index 115, inside the 120-byte slot.
    std::strncpy(pszSlot, pszText, 115);
    pszSlot[115] = '\0';
}
