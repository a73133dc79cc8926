// Port: what the debris asks of the interface's font manager
// (RZFontManager): a font by its configured name. The font manager installs
// itself in mpInstance; until then there is no font, and text that needs one
// is not drawn.
#pragma once

#include <string>

class KWFont;

class RZSpriteFontManager
{
public:
    virtual ~RZSpriteFontManager() = default;
    // The manager keeps the font; null when it has none of that name.
    virtual KWFont* GetFont(const std::string& strName) const = 0;

    static KWFont* Font(const std::string& strName)
    {
        return mpInstance != nullptr ? mpInstance->GetFont(strName) : nullptr;
    }
    static RZSpriteFontManager* mpInstance;
};
