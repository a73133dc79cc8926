// Per-frame timing: sections are bracketed under numbered keys, each frame's
// totals become one row, and the table is written as "profile.csv" (or the
// given name) when the profiler is destroyed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct KWProfilerEntry
{
    std::string mstrName;
    uint32_t mulStart = 0;        // ms, 0 when not running
    uint32_t mulAccumulated = 0;  // ms in the current frame
    uint16_t muwDepth = 0;
    std::vector<uint32_t> mvectorSamples;  // one per finished frame
};

class KWProfiler
{
public:
    // Milliseconds; SDL's tick count unless a test drives its own clock.
    using Clock = uint32_t (*)();

    explicit KWProfiler(const std::string& strFileName);
    virtual ~KWProfiler();
    KWProfiler(const KWProfiler&) = delete;
    KWProfiler& operator=(const KWProfiler&) = delete;

    static KWProfiler* GetInstance();
    static void SetClock(Clock pClock);

    uint32_t CreateKey(std::string& strName);
    bool LogStart(uint32_t ulKey);
    bool LogEnd(uint32_t ulKey);
    bool LogValue(uint32_t ulKey, uint32_t ulValue);
    bool LogEvent(std::string& strText);
    bool StartFrame();
    bool EndFrame();
    bool FlushLog();

    static KWProfiler* mpProfiler;

private:
    uint32_t mulNumberOfKeys = 0;
    std::vector<KWProfilerEntry> mvectorEntries;  // entry 0 is the frame total
    std::vector<std::string> mvectorEvents;       // one per finished frame
    std::string mstrFileName;
    std::string mstrCurrentEvent;

    static Clock mpClock;
};
