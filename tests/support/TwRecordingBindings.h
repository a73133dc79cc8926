// Script bindings for tests that run a real compiled script: the first
// machine installs one native, and the object the running script acts for
// is kept so that the native can record it.
#pragma once

#include "RZLevelScript.h"
#include "VMCore.h"

namespace tw_test
{
template <VMNativeFunction Native>
class RecordingBindings : public RZLevelScript
{
public:
    RecordingBindings() { mpScript = this; }
    ~RecordingBindings() override { mpScript = nullptr; }
    bool InitializeStaticExtensions() override
    {
        VMCore::mslNativeFunctionsCount = 1;
        VMCore::mparrayNativeFunctions = new VMNativeFunction[1]{Native};
        return true;
    }
    void* GetScriptThis() const override { return mpThis; }
    void SetScriptThis(void* p) override { mpThis = p; }
    void* mpThis = nullptr;
};
}  // namespace tw_test
