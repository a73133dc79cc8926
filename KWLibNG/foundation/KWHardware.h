// What the machine is: the processor's features and class for the options
// menu and the console, filled from SDL and what Linux reports.
#pragma once

#include <cstdint>
#include <string>

class KWHardware
{
public:
    enum : uint32_t
    {
        kClassUndetected = 19,
        kClassX86 = 1,
        kClassX86SSE = 5,
        kClassX86_3DNow = 8,
        kClassX86_3DNowExt = 12,
        kClassPowerPC = 17,
        kClassPowerPCAltiVec = 18,
    };

    KWHardware();
    virtual ~KWHardware() = default;

    // Fixed values in MB: callers of this system receive these, nothing is measured.
    uint32_t GetAmountOfPhysicalMemory() const { return 512; }
    uint32_t GetAmountOfFreePhysicalMemory() const { return 256; }
    uint32_t GetAmountOfPageMemory() const { return 256; }
    uint32_t GetAmountOfFreePageMemory() const { return 128; }

    // Description and class from the five feature flags and the system's
    // machine name (empty when unknown). The constructor feeds it SDL's flags.
    void Describe(bool bMMX, bool b3DNow, bool b3DNowExt, bool bSSE, bool bAltiVec, const std::string& strMachine);

    std::string mstrDescription;
    uint32_t mulProcessorClass = kClassUndetected;
    bool mbMMX = false;
    bool mb3DNow = false;
    bool mb3DNowExt = false;
    bool mbSSE = false;
    bool mbAltiVec = false;

    // From /proc/cpuinfo and sysconf; 0 or empty where Linux does not say.
    std::string mstrVendor;                // e.g. "GenuineIntel"
    uint16_t muwSpeed = 0;                 // MHz
    uint32_t mulNumberOfProcessors = 0;    // online
    bool mbMultiprocessor = false;
    bool mbFPU = false;
    uint32_t mulL1InstructionCache = 0;    // KB
    uint32_t mulL1DataCache = 0;           // KB
    uint32_t mulL2Cache = 0;               // KB

    // Fills the fields above from the text of /proc/cpuinfo (first processor).
    void ReadCpuInfo(const std::string& strCpuInfo);
};
