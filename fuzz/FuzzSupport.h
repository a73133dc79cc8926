// Shared set-up of the fuzz targets. Each target feeds one reader the bytes
// libFuzzer gives it, through a memory stream or a file in a scratch folder.
//
// A deliberate fatal report (KWError with bFatal, exit code 255 in the game)
// is the engine's answer to bad input, not a crash: the targets install a
// fatal-report handler that throws FatalReport, and catch it around the
// reader. Anything else that stops the process is a finding.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

#include "KWError.h"
#include "KWFile.h"

namespace tw_fuzz
{
struct FatalReport
{
};

[[noreturn]] inline void ThrowFatal(const char*)
{
    throw FatalReport();
}

// Once per process: a scratch folder as the working folder (the engine logs
// and the input files go there; the logs go nowhere) and the fatal handler.
inline void Initialize()
{
    static bool bDone = false;
    if (bDone)
        return;
    bDone = true;
    // In memory where the system offers it: every input is written to a file.
    std::string strTemplate = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm/tw_fuzz_XXXXXX" : "/tmp/tw_fuzz_XXXXXX";
    if (::mkdtemp(strTemplate.data()) == nullptr || ::chdir(strTemplate.c_str()) != 0)
        std::abort();
    ::mkdir("Data", 0777);
    ::mkdir("Data/Configuration", 0777);
    if (::symlink("/dev/null", "kwlibng.log") != 0 || ::symlink("/dev/null", "Data/Configuration/release.log") != 0)
        std::abort();
    static const std::string strScratch = strTemplate;
    std::atexit([] {
        std::error_code error;
        std::filesystem::remove_all(strScratch, error);
    });
    GetAppPath();
    SetFatalReportHandler(&ThrowFatal);
}

// The input as a file of the given name in the scratch folder.
inline void WriteInput(const std::string& strName, const uint8_t* pData, size_t size)
{
    std::FILE* pFile = std::fopen(strName.c_str(), "wb");
    if (pFile == nullptr)
        std::abort();
    if (size != 0 && std::fwrite(pData, 1, size, pFile) != size)
        std::abort();
    std::fclose(pFile);
}

// The input as a read stream in memory; null for an empty input.
inline std::FILE* OpenInput(const uint8_t* pData, size_t size)
{
    if (size == 0)
        return nullptr;
    return ::fmemopen(const_cast<uint8_t*>(pData), size, "rb");
}

// Writes a save section to a file of the given name in the scratch folder
// and gives back its bytes; a section that fails to save is a finding.
template <typename Section>
std::string SaveSection(Section section, const char* pszName)
{
    {
        KWFile file;
        if (file.Open(pszName, KWFile::kModeWrite) != 0 || !section(file))
            std::abort();
    }
    std::string str;
    if (std::FILE* p = std::fopen(pszName, "rb"))
    {
        char ac[4096];
        size_t n = 0;
        while ((n = std::fread(ac, 1, sizeof(ac), p)) > 0)
            str.append(ac, n);
        std::fclose(p);
    }
    return str;
}

// Saved, loaded from that save, saved again: the same bytes. Make gives a
// holder of a section (its Section(KWFile&) both ways); a section that fails
// to save or to load its own save is a finding.
template <typename Make>
void RoundTrip(Make make)
{
    auto pFirst = make();
    const std::string strFirst = SaveSection([&](KWFile& f) { return pFirst->Section(f); }, "first.sav");
    auto pAgain = make();
    KWFile in;
    if (in.Open("first.sav", KWFile::kModeRead) != 0 || !pAgain->Section(in))
        std::abort();
    if (SaveSection([&](KWFile& f) { return pAgain->Section(f); }, "second.sav") != strFirst)
        std::abort();
}

// A section loaded from the input, if it loads, is the first to save; the
// holders are made of the given arguments.
template <typename Holder, typename... Args>
void RoundTripLoaded(KWFile& file, Args&&... args)
{
    auto pLoaded = std::make_unique<Holder>(args...);
    if (!pLoaded->Section(file))
        return;
    bool bFirst = true;
    RoundTrip([&] {
        if (bFirst)
        {
            bFirst = false;
            return std::move(pLoaded);
        }
        return std::make_unique<Holder>(args...);
    });
}

// Runs a reader; a fatal report ends it like a failed read.
template <typename Reader>
void Run(Reader reader);

// Runs a reader on the input as a read file in memory (nothing for an empty input).
template <typename Reader>
void RunOnStream(const uint8_t* pData, size_t size, Reader reader)
{
    std::FILE* pStream = OpenInput(pData, size);
    if (pStream == nullptr)
        return;
    Run([&] {
        KWFile file(pStream, true);
        reader(file);
    });
    std::fclose(pStream);
}

// Runs a reader on the input after its first byte, which chooses the
// section and which the reader is given (nothing for an empty input).
template <typename Reader>
void RunOnChosenStream(const uint8_t* pData, size_t size, Reader reader)
{
    if (size < 1)
        return;
    const uint8_t ubChoice = pData[0];
    RunOnStream(pData + 1, size - 1, [&](KWFile& file) { reader(ubChoice, file); });
}

template <typename Reader>
void Run(Reader reader)
{
    try
    {
        reader();
    }
    catch (const FatalReport&)
    {
    }
}
}  // namespace tw_fuzz
