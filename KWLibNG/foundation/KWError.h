// Error reporting for both layers of the game: one function, three outputs
// (release log, engine log, standard error); a fatal report ends the process.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

// Reports one error. Returns only when bFatal is false; a fatal report ends
// the process with exit code -1 (255). Safe to call from several threads:
// whole reports are serialised so log lines never interleave.
void KWError(bool bFatal, const char* pszSourceFile, int32_t slLine, const char* pszFormat, ...)
    __attribute__((format(printf, 4, 5)));

// The application folder: the working folder at the first call, kept for the run.
const std::string& GetAppPath();

using KWTerminationCallback = void (*)(char* pszSourceFile, int32_t slLine, const char* pszFormat);
void SetTerminationCallback(KWTerminationCallback pCallback);

// For the fuzz targets only: a deliberate fatal report is an answer to bad
// input, not a crash. A handler installed here is called with the message
// once the report is written, instead of ending the process; it must not
// return (it throws to the target's own frame). The game never installs one.
using KWFatalReportHandler = void (*)(const char* pszMessage);
void SetFatalReportHandler(KWFatalReportHandler pHandler);

void DefinedAssertExpression(const char* pszFile, int32_t slLine, int32_t slValue);
void DefinedAssertLimit(const char* pszFile, int32_t slLine, int32_t slMinimum, int32_t slValue, int32_t slMaximum);
void here(const char* pszFile, int32_t slLine);
void LogLine();
std::string DxTranslate();
bool ReadDebugConfiguration(char* pszName);

// The release log "Data/Configuration/release.log" under the application
// folder, created afresh at start; lines end with CR LF.
class KWLogFile
{
public:
    KWLogFile();
    ~KWLogFile();
    void LogLine(const char* pszText);
    void Flush();
    // Reopens the release log afresh at the current application folder
    // (tests change folders after static construction).
    void Restart();

private:
    std::FILE* mpStream = nullptr;
    std::string mstrPath;
};

// The engine log "kwlibng.log" in the working folder, appended to.
class HDU
{
public:
    HDU();
    static void DavuPrintf(const char* pszFormat, ...) __attribute__((format(printf, 1, 2)));
    static void Clearscreen() {}
    static void LogPosition() {}
    // Reopens the engine log in the current working folder.
    void Restart();

    std::FILE* mpStream = nullptr;
};

extern HDU gHDU;
extern KWLogFile LogFile;

class KWStackSaverExtra
{
public:
    static constexpr int32_t kSlots = 32;
    static constexpr int32_t kStringSize = 120;
    char mszStrings[kSlots][kStringSize] = {};
    int32_t mslValues[kSlots] = {};
};

// Keeps extra strings and values for crash reports; saving the stack
// itself is empty in this engine.
class KWStackSaver
{
public:
    KWStackSaver() {}
    ~KWStackSaver() {}
    void StackExpander() {}
    bool Save() { return true; }
    bool Restore() { return true; }
    bool SaveEx() { return true; }
    bool RestoreEx() { return true; }
    static void RegisterStackSaverExtra(KWStackSaverExtra* pExtra);
    static void UnRegisterStackSaverExtra();
    static void SetExtraValue(int32_t slIndex, int32_t slValue);
    static void SetExtraString(int32_t slIndex, const char* pszText);
    static KWStackSaverExtra* GetExtra();
};
