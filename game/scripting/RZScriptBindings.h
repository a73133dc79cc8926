// The script bindings as the lower libraries see them: while one exists it
// answers the level's, the elements' and the world's script ports, so that
// the first scripted object of the process installs the game's natives and
// the world keeps its elements in the script registry.
#pragma once

#include <cstdint>

#include "RZElementsScript.h"
#include "RZLevelScript.h"
#include "RZWorldPorts.h"

class RZScriptBindings final : public RZLevelScript, public RZElementsScript, public RZWorldScript
{
public:
    RZScriptBindings();
    ~RZScriptBindings() override;
    RZScriptBindings(const RZScriptBindings&) = delete;
    RZScriptBindings& operator=(const RZScriptBindings&) = delete;

    // RZLevelScript
    bool InitializeStaticExtensions() override;
    void* GetScriptThis() const override;
    void SetScriptThis(void* pThis) override;

    // RZElementsScript
    uint32_t GetSequenceLevel() const override;
    uint32_t GetScriptElementIndex(const RZElement* pElement) const override;

    // RZWorldScript
    void SetEngine(RZEngine* pEngine) override;
    void AddElement(RZElement* pElement) override;
    void RemoveElement(RZElement* pElement) override;
    uint32_t GetElementIndex(const RZElement* pElement) const override;
    RZElement* GetElement(uint32_t ulIndex) const override;
    RZObjectScript* GetLocation(uint32_t ulHandle) const override;
    uint32_t StoreLocation(RZPointScript* pPoint) override;
    void ResetRecording() override;
    void ClearStatics() override;
};
