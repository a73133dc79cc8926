// Port: what the level's scripted objects ask of the script bindings
// (VMCoreCustom and RZScript). A script zone is a script machine of its own;
// the bindings install the game's native table into the first machine of
// the process and keep the object the running script acts for.
#pragma once

class RZLevelScript
{
public:
    virtual ~RZLevelScript() = default;

    // VMCoreCustom::InitializeStaticExtensions: fills the native table.
    // Without the bindings there is no native to install.
    virtual bool InitializeStaticExtensions() { return false; }
    // RZScript::pScriptThis.
    virtual void* GetScriptThis() const { return nullptr; }
    virtual void SetScriptThis(void*) {}

    static RZLevelScript& Get() { return mpScript != nullptr ? *mpScript : mNone; }
    static RZLevelScript* mpScript;

private:
    static RZLevelScript mNone;
};
