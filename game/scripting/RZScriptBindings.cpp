/*
 * Answers the three script ports by passing each call on to the static state of RZScript, and
 * native installation to VMCoreCustom. The object holds no script state itself, so what it reports
 * outlives it. Its lifetime only decides whom the ports point at: construction takes all three,
 * destruction gives back those it still holds.
 */
#include "RZScriptBindings.h"

#include "RZScript.h"
#include "VMCoreCustom.h"

RZScriptBindings::RZScriptBindings()
{
    RZLevelScript::mpScript = this;
    RZElementsScript::mpScript = this;
    RZWorldScript::mpScript = this;
}

RZScriptBindings::~RZScriptBindings()
{
    // A later object may have taken the port meanwhile; clearing it then would cut off the live
    // one.
    if (RZLevelScript::mpScript == this)
        RZLevelScript::mpScript = nullptr;
    if (RZElementsScript::mpScript == this)
        RZElementsScript::mpScript = nullptr;
    if (RZWorldScript::mpScript == this)
        RZWorldScript::mpScript = nullptr;
}

bool RZScriptBindings::InitializeStaticExtensions() { return VMCoreCustom::InstallNatives(); }

void* RZScriptBindings::GetScriptThis() const { return RZScript::pScriptThis; }

void RZScriptBindings::SetScriptThis(void* pThis) { RZScript::pScriptThis = pThis; }

uint32_t RZScriptBindings::GetSequenceLevel() const { return RZScript::mulSequenceLevel; }

uint32_t RZScriptBindings::GetScriptElementIndex(const RZElement* pElement) const
{
    return RZScript::GetElementIndex(pElement);
}

// RZScript::mpEngine is a reference to RZEngine::mpEngine, so this sets the engine's own pointer
// too.
void RZScriptBindings::SetEngine(RZEngine* pEngine) { RZScript::mpEngine = pEngine; }

void RZScriptBindings::AddElement(RZElement* pElement) { RZScript::AddElement(pElement); }

void RZScriptBindings::RemoveElement(RZElement* pElement) { RZScript::RemoveElement(pElement); }

uint32_t RZScriptBindings::GetElementIndex(const RZElement* pElement) const
{
    return RZScript::GetElementIndex(pElement);
}

RZElement* RZScriptBindings::GetElement(uint32_t ulIndex) const
{
    // Tested unsigned, before the cast: the all-ones index of an unregistered element gives null
    // instead of becoming -1.
    if (ulIndex >= RZScript::marrayElementsScript.GetSize())
        return nullptr;
    return RZScript::marrayElementsScript.Get(static_cast<int32_t>(ulIndex));
}

RZObjectScript* RZScriptBindings::GetLocation(uint32_t ulHandle) const { return RZScript::GetLocation(ulHandle); }

uint32_t RZScriptBindings::StoreLocation(RZPointScript* pPoint) { return RZScript::StoreLocation(pPoint); }

void RZScriptBindings::ResetRecording() { RZScript::ResetRecording(); }

void RZScriptBindings::ClearStatics() { RZScript::ClearStatics(); }
