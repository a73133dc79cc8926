/*
 * Turns marked-up console text into a list of runs. Feed walks the text once and gathers plain
 * characters in one working run. At a "<" it stores that run if it holds text, then lets
 * ParseCommand change the run's attributes and move the shared position past the command. The same
 * working run serves the whole call, so attributes stay in force until another command changes
 * them.
 */
#include "KWLittleParser.h"

#include <cstdlib>
#include <cstring>

namespace
{

bool StartsWith(const char* pszText, const char* pszPrefix) { return std::strncmp(pszText, pszPrefix, std::strlen(pszPrefix)) == 0; }

// Only 0-9 and A-F count as digits; anything else reads as 0.
uint32_t HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return static_cast<uint32_t>(c - '0');
    if (c >= 'A' && c <= 'F')
        return static_cast<uint32_t>(c - 'A' + 10);
    return 0;
}

}  // namespace

uint16_t KWLittleParser::Feed(const char* pszText)
{
    // The working run is local, so each call starts from the default attributes and nothing
    // carries over from the text before.
    KWParserItem item;
    size_t ulLength = 0;
    uint32_t ulPosition = 0;
    while (pszText[ulPosition] != '\0')
    {
        const char c = pszText[ulPosition];
        if (c != '<')
        {
            // A run longer than its text field goes on in a new run with the
            // same attributes, so no text is lost.
            if (ulLength == sizeof(item.mszText) - 1)
            {
                mlistItems.InsertLast(item);
                ulLength = 0;
            }
            item.mszText[ulLength++] = c;
            item.mszText[ulLength] = '\0';
            ++ulPosition;
            continue;
        }
        // The text so far is stored before the command takes effect, so it keeps its old
        // attributes. Commands that follow each other directly add no empty runs.
        if (ulLength > 0)
        {
            mlistItems.InsertLast(item);
            ulLength = 0;
            item.mszText[0] = '\0';
        }
        ++ulPosition;
        ParseCommand(pszText, ulPosition, item);
    }
    // With an empty list, "a<BOLD>b" stores "a" with style 0 and then, here, "b" with style 1, and
    // the answer is 2.
    mlistItems.InsertLast(item);
    return static_cast<uint16_t>(mlistItems.Size());
}

const char* KWLittleParser::GetFontNameForGroup(uint16_t uwIndex)
{
    // Feed leaves the name empty only after a "FONT=" command with nothing behind the equals sign,
    // because a run starts with a default name. The index is not checked here.
    const char* pszName = mlistItems[uwIndex].mszFontName;
    return pszName[0] != '\0' ? pszName : "Courier New";
}

bool KWLittleParser::ParseCommand(const char* pszText, uint32_t& ulPosition, KWParserItem& item)
{
    // At most 255 characters of a command count; the rest is skipped.
    char szCommand[256];
    size_t ulLength = 0;
    while (pszText[ulPosition] != '\0' && pszText[ulPosition] != '>')
    {
        if (ulLength < sizeof(szCommand) - 1)
            szCommand[ulLength++] = pszText[ulPosition];
        ++ulPosition;
    }
    szCommand[ulLength] = '\0';
    if (pszText[ulPosition] == '>')
        ++ulPosition;

    struct Style
    {
        const char* pszOn;
        const char* pszOff;
        uint16_t uwBit;
    };
    static const Style styles[] = {{"BOLD", "/BOLD", 1}, {"ITALIC", "/ITALIC", 2}, {"UNDERLINE", "/UNDERLINE", 4}};
    // Names must match exactly, capitals included. An off command clears its own bit only: style 3
    // becomes 2 after "/BOLD".
    for (const Style& style : styles)
    {
        if (std::strcmp(szCommand, style.pszOn) == 0)
            item.muwStyle = static_cast<uint16_t>(item.muwStyle | style.uwBit);
        else if (std::strcmp(szCommand, style.pszOff) == 0)
            item.muwStyle = static_cast<uint16_t>(item.muwStyle & ~style.uwBit);
    }
    if (StartsWith(szCommand, "COLOR="))
    {
        // Missing digits count as 0: "COLOR=FF8" reads as 0xFF8000 and is stored as 0x0080FF.
        const char* pszDigits = szCommand + 6;
        uint32_t ulValue = 0;
        for (size_t i = 0; i < 6; ++i)
            ulValue = (ulValue << 4) | (i < std::strlen(pszDigits) ? HexDigit(pszDigits[i]) : 0);
        // Written red first; stored with red in the lowest byte.
        item.mulColor = ((ulValue & 0xFF) << 16) | (ulValue & 0xFF00) | ((ulValue >> 16) & 0xFF);
    }
    else if (StartsWith(szCommand, "FONTSIZE="))
        item.mulSize = static_cast<uint32_t>(std::atoi(szCommand + 9));
    else if (StartsWith(szCommand, "FONT="))
    {
        // strncpy writes no terminator when the name fills the space, so the last byte is set by
        // hand; at most 31 characters are kept.
        std::strncpy(item.mszFontName, szCommand + 5, sizeof(item.mszFontName) - 1);
        item.mszFontName[sizeof(item.mszFontName) - 1] = '\0';
    }
    // An unknown command changes nothing, is dropped from the text and also answers true.
    return true;
}
