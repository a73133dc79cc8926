/*
 * Raises the engine's events in the mission script by calling script functions by name. Each event
 * method packs its arguments as 32-bit integers and goes through Run, which pushes them, makes the
 * call and fetches the result.
 */
#include "IEngineScript.h"

#include "VMCore.h"

// Gives 0 for an unbound machine, a failed call or a missing return value, so a caller cannot tell
// these from a script that returned 0.
int32_t IEngineScript::Run(const char* pszFunction, const int32_t* pslArguments, uint32_t ulCount)
{
    // With scripts off the machine stays unbound: no event is raised.
    if (mpVMCore == nullptr || mpVMCore->GetClass() == nullptr)
        return 0;
    // Pushed first to last, four bytes each; a null array is fine with a count of 0.
    for (uint32_t ul = 0; ul < ulCount; ++ul)
        mpVMCore->PushParameter(reinterpret_cast<const uint8_t*>(&pslArguments[ul]), 4);
    if (!mpVMCore->Call(pszFunction))
        return 0;
    int32_t slResult = 0;
    if (!mpVMCore->GetReturnValue(slResult))
        return 0;
    return slResult;
}

void IEngineScript::Initialize(int32_t slArgument) { Run("Initialize", &slArgument, 1); }

void IEngineScript::PostInitialize()
{
    // The one event a mission script may leave out.
    if (mpVMCore != nullptr && mpVMCore->HasFunction("PostInitialize"))
        Run("PostInitialize", nullptr, 0);
}

void IEngineScript::Hourglass(int32_t slSeconds) { Run("Hourglass", &slSeconds, 1); }

int32_t IEngineScript::CheckVictoryCondition(int32_t slSeconds) { return Run("CheckVictoryCondition", &slSeconds, 1); }

void IEngineScript::ProcessMessage(int32_t slMessage, int32_t slA, int32_t slB)
{
    const int32_t aslArguments[3] = {slMessage, slA, slB};
    Run("ProcessMessage", aslArguments, 3);
}

void IEngineScript::Finalize(int32_t slArgument) { Run("Finalize", &slArgument, 1); }

void IEngineScript::Briefing() { Run("Briefing", nullptr, 0); }
