// The in-line mark-up of the debug console: a narrow text with commands in
// angle brackets (bold, italic, underline, colour, font, size) becomes runs
// of plain text, each with the attributes in force where it stands. It lives
// with the console that prints it; the interface's fonts do not use it.
#pragma once

#include <cstdint>

#include "KWList.h"

struct KWParserItem
{
    char mszText[132] = {};
    char mszFontName[32] = "Lucida Sans Console";
    uint16_t muwStyle = 0;        // 1 bold, 2 italic, 4 underline
    uint32_t mulColor = 0xFFFFFF;  // red in the lowest byte, then green, then blue
    uint32_t mulSize = 12;         // points
};

class KWLittleParser
{
public:
    KWLittleParser() {}
    virtual ~KWLittleParser() {}

    // Appends the runs of a NUL-terminated text (the last one even when
    // empty) and answers the number of runs in the list.
    uint16_t Feed(const char* pszText);
    // The run's font name, or "Courier New" when it has none.
    const char* GetFontNameForGroup(uint16_t uwIndex);
    // Reads the command that starts at ulPosition (just after its "<") up to
    // its ">" or the end of the text, applies it to the run and leaves
    // ulPosition after it.
    bool ParseCommand(const char* pszText, uint32_t& ulPosition, KWParserItem& item);

    KWList<KWParserItem> mlistItems;
};
