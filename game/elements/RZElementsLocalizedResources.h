// Port: what the player characters ask of the localized resources
// (RZLocalizedResources) and of the menu texts (Toolbox::GetMenuText): the
// recorded variants of a remark and their texts. With nothing installed no
// remark has a variant and every text is empty.
#pragma once

#include <cstdint>
#include <string>

class RZElementsLocalizedResources
{
public:
    virtual ~RZElementsLocalizedResources() = default;
    virtual uint32_t GetNumberOfVariants(uint32_t /*ulSpeechActor*/, uint32_t /*ulRemark*/) const { return 0; }
    // False when the remark has no such text.
    virtual bool GetExpression(uint32_t /*ulSpeechActor*/, uint32_t /*ulRemark*/, int32_t /*slVariant*/,
                               std::wstring& text) const
    {
        text.clear();
        return false;
    }
    virtual std::wstring GetMenuText(uint32_t /*ulText*/) const { return std::wstring(); }

    static RZElementsLocalizedResources& Get() { return mpResources != nullptr ? *mpResources : mNone; }
    static RZElementsLocalizedResources* mpResources;

private:
    static RZElementsLocalizedResources mNone;
};
