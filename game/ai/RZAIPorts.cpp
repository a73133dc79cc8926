/*
 * Defines the static members behind the ports and the random source; a null source is replaced by
 * the rand() wrapper, so Draw never calls through null.
 */
#include "RZAIPorts.h"

#include <cstdlib>

RZAIEngine* RZAIEngine::mpEngine = nullptr;
RZAIEngine RZAIEngine::mNone;
RZAISound* RZAISound::mpSound = nullptr;
RZAISound RZAISound::mNone;
RZAIPlayerProfileManager* RZAIPlayerProfileManager::mpManager = nullptr;
RZAIPlayerProfileManager RZAIPlayerProfileManager::mNone;

namespace
{
int LibraryRand() { return std::rand(); }
}  // namespace

RZAIRandom::Source RZAIRandom::mpfnSource = LibraryRand;

void RZAIRandom::SetSource(Source pfnSource) { mpfnSource = pfnSource != nullptr ? pfnSource : LibraryRand; }
