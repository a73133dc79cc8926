/*
 * Builds a profile of the host processor from uname's machine name, SDL's feature flags, the text
 * of /proc/cpuinfo and sysconf's processor count and cache sizes. The constructor gathers these
 * inputs, while Describe and ReadCpuInfo interpret only the arguments they are given. The two
 * write separate fields, so neither depends on the other having run.
 */
#include "KWHardware.h"

#include <SDL.h>
#include <SDL_cpuinfo.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <sys/utsname.h>
#include <unistd.h>

namespace
{
// sysconf answers -1 on failure and may answer 0 for an unknown cache; both become 0. Otherwise
// 32768 bytes gives 32.
uint32_t CacheKB(int slName)
{
    const int64_t sllBytes = ::sysconf(slName);
    return sllBytes > 0 ? static_cast<uint32_t>(sllBytes / 1024) : 0u;
}

std::string Trim(const std::string& str)
{
    const size_t first = str.find_first_not_of(" \t");
    // Past this test a kept character exists, so the find_last_not_of below cannot fail.
    if (first == std::string::npos)
        return std::string();
    return str.substr(first, str.find_last_not_of(" \t") - first + 1);
}
}  // namespace

KWHardware::KWHardware()
{
    std::string strMachine;
    struct utsname name;
    if (::uname(&name) == 0)
        strMachine = name.machine;
    Describe(SDL_HasMMX() == SDL_TRUE, SDL_Has3DNow() == SDL_TRUE, SDL_Has3DNowExt() == SDL_TRUE,
             SDL_HasSSE() == SDL_TRUE, SDL_HasAltiVec() == SDL_TRUE, strMachine);

    // If the file cannot be opened the text is empty, and ReadCpuInfo then leaves its fields at
    // their defaults.
    std::ifstream in("/proc/cpuinfo");
    ReadCpuInfo(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));

    const int64_t sllOnline = ::sysconf(_SC_NPROCESSORS_ONLN);
    mulNumberOfProcessors = sllOnline > 0 ? static_cast<uint32_t>(sllOnline) : 1u;
    mbMultiprocessor = mulNumberOfProcessors > 1;
    mulL1InstructionCache = CacheKB(_SC_LEVEL1_ICACHE_SIZE);
    mulL1DataCache = CacheKB(_SC_LEVEL1_DCACHE_SIZE);
    mulL2Cache = CacheKB(_SC_LEVEL2_CACHE_SIZE);
}

// Starts the class and description afresh, so a repeated call does not pile up suffixes. With
// "i686", MMX, SSE and 3DNow set, the result is "i686 MMX SSE 3DNow" and class 8.
void KWHardware::Describe(bool bMMX, bool b3DNow, bool b3DNowExt, bool bSSE, bool bAltiVec, const std::string& strMachine)
{
    mulProcessorClass = kClassUndetected;
    mbMMX = bMMX;
    mb3DNow = b3DNow;
    mb3DNowExt = b3DNowExt;
    mbSSE = bSSE;
    mbAltiVec = bAltiVec;
    mstrDescription = strMachine;

    if (!mbMMX && !mbSSE && !mb3DNow)
    {
        mulProcessorClass = kClassPowerPC;
        if (mstrDescription.empty())
            mstrDescription = "Generic PowerPC";
        if (mbAltiVec)
        {
            mstrDescription += " G4/G5 (ALTIVEC)";
            mulProcessorClass = kClassPowerPCAltiVec;
        }
        return;
    }

    // The last feature present decides the class.
    mulProcessorClass = kClassX86;
    if (mstrDescription.empty())
        mstrDescription = "Generic x86";
    if (mbMMX)
        mstrDescription += " MMX";
    if (mbSSE)
    {
        mstrDescription += " SSE";
        mulProcessorClass = kClassX86SSE;
    }
    if (mb3DNow)
    {
        mstrDescription += " 3DNow";
        mulProcessorClass = kClassX86_3DNow;
    }
    if (mb3DNowExt)
    {
        mstrDescription += " 3DNow2";
        mulProcessorClass = kClassX86_3DNowExt;
    }
}

void KWHardware::ReadCpuInfo(const std::string& strCpuInfo)
{
    std::istringstream stream(strCpuInfo);
    std::string strLine;
    bool bSeenProcessor = false;
    while (std::getline(stream, strLine))
    {
        // Splits at the first colon only, so a value may contain more of them.
        const size_t colon = strLine.find(':');
        if (colon == std::string::npos)
            continue;
        const std::string strKey = Trim(strLine.substr(0, colon));
        const std::string strValue = Trim(strLine.substr(colon + 1));
        if (strKey == "processor")
        {
            // Only the first processor's block describes the machine.
            if (bSeenProcessor)
                break;
            bSeenProcessor = true;
        }
        else if (strKey == "vendor_id")
            mstrVendor = strValue;
        else if (strKey == "cpu MHz")
        {
            const double dMHz = std::atof(strValue.c_str());
            // Rounds to the nearest MHz: 2399.6 becomes 2400. The upper bound keeps the rounded
            // value within 16 bits, and text that is not a number gives 0.
            muwSpeed = dMHz > 0.0 && dMHz < 65535.0 ? static_cast<uint16_t>(dMHz + 0.5) : 0;
        }
        else if (strKey == "fpu")
            mbFPU = strValue == "yes";
        else if (strKey == "flags")
        {
            std::istringstream flags(strValue);
            std::string strFlag;
            // Compares whole words, so a longer flag that merely contains "fpu" does not count.
            while (flags >> strFlag)
                if (strFlag == "fpu")
                    mbFPU = true;
        }
    }
}
