// Port: what the elements ask of the script bindings (RZScript) beyond the
// level's RZLevelScript: the sequence level that elements made for a script
// get. Without the bindings it is the first level.
#pragma once

#include <cstdint>

class RZElement;

class RZElementsScript
{
public:
    virtual ~RZElementsScript() = default;
    // RZScript::mulSequenceLevel.
    virtual uint32_t GetSequenceLevel() const { return 1; }
    // The element's index in the script handle table (RZScript::marrayElementsScript); all ones for none.
    virtual uint32_t GetScriptElementIndex(const RZElement* /*pElement*/) const { return 0xFFFFFFFF; }

    static RZElementsScript& Get() { return mpScript != nullptr ? *mpScript : mNone; }
    static RZElementsScript* mpScript;

private:
    static RZElementsScript mNone;
};
