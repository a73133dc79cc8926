// The mission script's events, run on the world engine's machine (the class
// "StartUp"). Arguments are 4-byte words; the answer of
// CheckVictoryCondition is 1 victory, 2 defeat, anything else nothing.
#pragma once

#include <cstdint>

class VMCore;

class IEngineScript
{
public:
    void Initialize(int32_t slArgument);
    void PostInitialize();
    void Hourglass(int32_t slSeconds);
    int32_t CheckVictoryCondition(int32_t slSeconds);
    void ProcessMessage(int32_t slMessage, int32_t slA, int32_t slB);
    void Finalize(int32_t slArgument);
    void Briefing();

    VMCore* mpVMCore = nullptr;

private:
    // A missing machine, or a function the class lacks, answers 0.
    int32_t Run(const char* pszFunction, const int32_t* pslArguments, uint32_t ulCount);
};
