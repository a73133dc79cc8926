/*
 * Gathers one row of numbers per frame and writes the table as text when the profiler is
 * destroyed. StartFrame and EndFrame time the whole frame in entry 0, while the other entries
 * accumulate through their keys and are moved into sample columns by EndFrame. A key is an index
 * into the shared entry list, and a static pointer leads to the profiler constructed last.
 */
#include "KWProfiler.h"

#include "KWError.h"
#include "KWFile.h"

#include <SDL.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>

namespace
{
uint32_t SDLClock()
{
    return SDL_GetTicks();
}
}  // namespace

KWProfiler* KWProfiler::mpProfiler = nullptr;
KWProfiler::Clock KWProfiler::mpClock = &SDLClock;

KWProfiler::KWProfiler(const std::string& strFileName) : mstrFileName(strFileName)
{
    // The frame total is added before any key exists, so it has index 0 and CreateKey hands out
    // numbers from 1.
    KWProfilerEntry entry;
    entry.mstrName = "Ze Sum";
    mvectorEntries.push_back(entry);
    mulNumberOfKeys = 1;
    mpProfiler = this;
}

KWProfiler* KWProfiler::GetInstance()
{
    // The constructor stores the new object in mpProfiler, so the result of new needs no keeping.
    // The table is written only if that object is deleted.
    if (mpProfiler == nullptr)
        new KWProfiler("profile.csv");
    return mpProfiler;
}

void KWProfiler::SetClock(Clock pClock)
{
    mpClock = pClock != nullptr ? pClock : &SDLClock;
}

uint32_t KWProfiler::CreateKey(std::string& strName)
{
    KWProfilerEntry entry;
    entry.mstrName = strName;
    // A key made after some frames holds 0 for them, so every column of the
    // table lines up with its frame.
    entry.mvectorSamples.assign(mvectorEvents.size(), 0);
    mvectorEntries.push_back(entry);
    // Entries are only appended while keys are in use, so this number matches the index of the
    // entry just added.
    return mulNumberOfKeys++;
}

bool KWProfiler::LogStart(uint32_t ulKey)
{
    if (ulKey >= mvectorEntries.size())
        return false;
    KWProfilerEntry& entry = mvectorEntries[ulKey];
    // Only the outermost start reads the clock. Starts at 10 and 12 with ends at 15 and 20 add 10
    // once, not 13.
    if (++entry.muwDepth == 1)
        entry.mulStart = mpClock();
    return true;
}

bool KWProfiler::LogEnd(uint32_t ulKey)
{
    if (ulKey >= mvectorEntries.size())
        return false;
    KWProfilerEntry& entry = mvectorEntries[ulKey];
    // An end without its start would wrap the depth and stop the key for good.
    if (entry.muwDepth == 0)
        return false;
    if (--entry.muwDepth == 0)
    {
        // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10
        // gives 32.
        entry.mulAccumulated += mpClock() - entry.mulStart;
        entry.mulStart = 0;
    }
    return true;
}

bool KWProfiler::LogValue(uint32_t ulKey, uint32_t ulValue)
{
    if (ulKey >= mvectorEntries.size())
        return false;
    // Replaces the value instead of adding to it, so the last call in a frame wins.
    mvectorEntries[ulKey].mulAccumulated = ulValue;
    return true;
}

bool KWProfiler::LogEvent(std::string& strText)
{
    // Texts of one frame are joined without a separator; StartFrame clears them.
    mstrCurrentEvent += strText;
    return true;
}

bool KWProfiler::StartFrame()
{
    mstrCurrentEvent.clear();
    mvectorEntries[0].mulStart = mpClock();
    return true;
}

bool KWProfiler::EndFrame()
{
    mvectorEvents.push_back(mstrCurrentEvent);
    KWProfilerEntry& total = mvectorEntries[0];
    total.mvectorSamples.push_back(mpClock() - total.mulStart);
    total.mulStart = 0;
    // Starts at 1 because entry 0 has just received its sample above.
    for (size_t i = 1; i < mvectorEntries.size(); ++i)
    {
        KWProfilerEntry& entry = mvectorEntries[i];
        entry.mvectorSamples.push_back(entry.mulAccumulated);
        entry.mulStart = 0;
        entry.mulAccumulated = 0;
    }
    return true;
}

bool KWProfiler::FlushLog()
{
    // Only the samples go; the entries stay, so existing keys remain valid and rows count from 1
    // again.
    for (KWProfilerEntry& entry : mvectorEntries)
        entry.mvectorSamples.clear();
    mvectorEvents.clear();
    return true;
}

KWProfiler::~KWProfiler()
{
    // Destroying an older profiler must not clear the pointer to a newer one.
    if (mpProfiler == this)
        mpProfiler = nullptr;
    // Sorting breaks the link between key and index, so it can happen only here, after the last
    // logging call. Entries of equal name stay in order of creation.
    std::stable_sort(mvectorEntries.begin(), mvectorEntries.end(),
                     [](const KWProfilerEntry& a, const KWProfilerEntry& b) { return a.mstrName < b.mstrName; });

    KWFile file;
    if (file.Open(mstrFileName, KWFile::kModeWrite) != 0)
    {
        KWError(false, __FILE__, __LINE__, "Unable to write log file in the KWProfiler");
        return;
    }
    // Fields end with ';', lines with a lone carriage return.
    std::string strText = "#;Event;";
    for (const KWProfilerEntry& entry : mvectorEntries)
        strText += entry.mstrName + ";";
    strText += '\r';
    char szField[32];
    for (size_t ulFrame = 0; ulFrame < mvectorEvents.size(); ++ulFrame)
    {
        std::snprintf(szField, sizeof(szField), "%zu;", ulFrame + 1);
        strText += szField;
        strText += "\"" + mvectorEvents[ulFrame] + "\";";
        for (const KWProfilerEntry& entry : mvectorEntries)
        {
            const uint32_t ulSample = ulFrame < entry.mvectorSamples.size() ? entry.mvectorSamples[ulFrame] : 0;
            std::snprintf(szField, sizeof(szField), "%" PRIu32 ";", ulSample);
            strText += szField;
        }
        strText += '\r';
    }
    if (file.Serialize(strText.data(), static_cast<int32_t>(strText.size())) != 0)
        KWError(false, __FILE__, __LINE__, "Unable to write log file in the KWProfiler");
    file.Close();
}
