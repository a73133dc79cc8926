#include "MERtf.h"

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace mendrel
{
namespace
{
// Decodes one UTF-8 sequence at i; a broken one gives U+FFFD and one byte.
uint32_t NextCodePoint(const std::string& s, size_t& i)
{
    // The lead byte's top bits give the number of bytes that follow; -1 marks a stray continuation
    // byte or an invalid lead. The caller must pass an i inside the string.
    const uint8_t c = uint8_t(s[i]);
    int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
    if (extra < 0 || i + size_t(extra) >= s.size() + (extra == 0 ? 1 : 0))
    {
        ++i;
        return 0xfffd;
    }
    uint32_t cp = extra == 0 ? c : extra == 1 ? (c & 0x1f) : extra == 2 ? (c & 0x0f) : (c & 0x07);
    // Each following byte adds six bits: C3 A9 gives (3 << 6) | 0x29 = 0xE9. A byte of another
    // form moves i by one only, so decoding resumes right after the lead byte.
    for (int k = 1; k <= extra; ++k)
    {
        const uint8_t d = uint8_t(s[i + size_t(k)]);
        if ((d >> 6) != 2)
        {
            ++i;
            return 0xfffd;
        }
        cp = (cp << 6) | (d & 0x3f);
    }
    i += size_t(extra) + 1;
    return cp;
}

void AppendUtf8(std::string& s, uint32_t cp)
{
    if (cp < 0x80)
        s += char(cp);
    else if (cp < 0x800)
    {
        s += char(0xc0 | (cp >> 6));
        s += char(0x80 | (cp & 0x3f));
    }
    else if (cp < 0x10000)
    {
        s += char(0xe0 | (cp >> 12));
        s += char(0x80 | ((cp >> 6) & 0x3f));
        s += char(0x80 | (cp & 0x3f));
    }
    else
    {
        s += char(0xf0 | (cp >> 18));
        s += char(0x80 | ((cp >> 12) & 0x3f));
        s += char(0x80 | ((cp >> 6) & 0x3f));
        s += char(0x80 | (cp & 0x3f));
    }
}

void AppendUnicode(std::string& out, uint32_t unit)
{
    // RTF's \u takes a signed 16-bit value, followed by one fallback character.
    out += "\\u" + std::to_string(int16_t(uint16_t(unit))) + "?";
}
}  // namespace

std::string LogToRtf(const Log& log)
{
    std::string out = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss Helvetica;}}"
                      "{\\colortbl;\\red0\\green0\\blue0;\\red255\\green0\\blue0;\\red71\\green143\\blue102;}\n"
                      "\\f0\\fs24 ";
    for (const LogPiece& piece : log)
    {
        // The index counts the entries of the colour table above, where 0 is the empty first
        // entry, the reader's default colour.
        const int index = piece.colour == Colour::Black ? 1 : piece.colour == Colour::Red ? 2 : piece.colour == Colour::Green ? 3 : 0;
        // The space ends the control word and is not text; without it a piece starting with a
        // digit would change the colour number.
        out += "\\cf" + std::to_string(index) + " ";
        for (size_t i = 0; i < piece.strText.size();)
        {
            const char c = piece.strText[i];
            if (c == '\\' || c == '{' || c == '}')
            {
                out += '\\';
                out += c;
                ++i;
            }
            else if (c == '\n')
            {
                // The line break ends the control word, so following letters cannot run into it;
                // readers ignore it as text.
                out += "\\par\n";
                ++i;
            }
            else if (c == '\t')
            {
                out += "\\tab ";
                ++i;
            }
            else if (uint8_t(c) < 0x20)
                ++i;
            else if (uint8_t(c) < 0x80)
            {
                out += c;
                ++i;
            }
            else
            {
                const uint32_t cp = NextCodePoint(piece.strText, i);
                if (cp >= 0x10000)
                {
                    AppendUnicode(out, 0xd800 + ((cp - 0x10000) >> 10));
                    AppendUnicode(out, 0xdc00 + ((cp - 0x10000) & 0x3ff));
                }
                else
                    AppendUnicode(out, cp);
            }
        }
    }
    return out + "}\n";
}

std::string RtfToText(const std::string& strRtf)
{
    std::string out;
    // One entry per open group above a bottom entry for the text outside them. A new group copies
    // its parent's state, so everything nested in a dropped group is dropped too.
    std::vector<bool> skipping{false};
    uint32_t highSurrogate = 0;
    size_t i = 0;
    // A high surrogate waits for its low half; alone, either half is U+FFFD,
    // so the text stays valid UTF-8.
    auto flush = [&] {
        if (highSurrogate != 0 && !skipping.back())
            AppendUtf8(out, 0xfffd);
        highSurrogate = 0;
    };
    // Flushing comes first so that the U+FFFD of an unpaired high half lands before the new
    // character. It happens even in a dropped group, where nothing is written.
    auto emit = [&](uint32_t cp) {
        flush();
        if (!skipping.back())
            AppendUtf8(out, cp >= 0xd800 && cp < 0xe000 ? 0xfffd : cp);
    };
    while (i < strRtf.size())
    {
        const char c = strRtf[i];
        if (c == '{')
        {
            skipping.push_back(skipping.back());
            ++i;
        }
        else if (c == '}')
        {
            // The bottom entry stays, since a surplus closing brace would otherwise leave the
            // stack empty and back() undefined.
            if (skipping.size() > 1)
                skipping.pop_back();
            ++i;
        }
        else if (c == '\\' && i + 1 < strRtf.size())
        {
            const char n = strRtf[i + 1];
            if (n == '\\' || n == '{' || n == '}')
            {
                emit(uint8_t(n));
                i += 2;
            }
            else if (n == '\'')
            {
                // Exactly two hexadecimal digits; anything else is text as written.
                if (i + 3 < strRtf.size() && std::isxdigit(uint8_t(strRtf[i + 2])) && std::isxdigit(uint8_t(strRtf[i + 3])))
                {
                    // The byte's value is used as the code point: \'e9 gives U+00E9.
                    emit(uint32_t(std::stoul(strRtf.substr(i + 2, 2), nullptr, 16)));
                    i += 4;
                }
                else
                {
                    emit('\\');
                    emit('\'');
                    i += 2;
                }
            }
            else if (n == '*')
            {
                skipping.back() = true;
                i += 2;
            }
            else if (std::isalpha(uint8_t(n)))
            {
                size_t j = i + 1;
                while (j < strRtf.size() && std::isalpha(uint8_t(strRtf[j])))
                    ++j;
                const std::string strWord = strRtf.substr(i + 1, j - i - 1);
                size_t k = j;
                if (k < strRtf.size() && (strRtf[k] == '-' || std::isdigit(uint8_t(strRtf[k]))))
                    ++k;
                while (k < strRtf.size() && std::isdigit(uint8_t(strRtf[k])))
                    ++k;
                const long param = k > j ? std::strtol(strRtf.substr(j, k - j).c_str(), nullptr, 10) : 0;
                if (k < strRtf.size() && strRtf[k] == ' ')
                    ++k;
                i = k;
                if (strWord == "par" || strWord == "line")
                    emit('\n');
                else if (strWord == "tab")
                    emit('\t');
                else if (strWord == "u")
                {
                    // The casts bring both spellings of a unit together: -10179 and 55357 are
                    // 0xD83D.
                    const uint32_t unit = uint16_t(int16_t(param));
                    if (unit >= 0xdc00 && unit < 0xe000 && highSurrogate != 0)
                    {
                        const uint32_t high = highSurrogate;
                        // Cleared before emit, whose flush would otherwise write U+FFFD ahead of
                        // the joined character. 0xD83D with 0xDE00 gives 0x10000 + 0xF400 + 0x200
                        // = 0x1F600.
                        highSurrogate = 0;
                        emit(0x10000 + ((high - 0xd800) << 10) + (unit - 0xdc00));
                    }
                    else if (unit >= 0xd800 && unit < 0xdc00)
                    {
                        flush();
                        highSurrogate = unit;
                    }
                    else
                        emit(unit);
                    // The fallback is stepped over without emit, so it does not break up a
                    // surrogate pair. A backslash or brace stays for the main loop, which needs it
                    // to keep track of groups.
                    if (i < strRtf.size() && strRtf[i] != '\\' && strRtf[i] != '{' && strRtf[i] != '}')
                        ++i;  // the fallback character
                }
                else if (strWord == "fonttbl" || strWord == "colortbl" || strWord == "stylesheet" || strWord == "info" ||
                         strWord == "pict" || strWord == "expandedcolortbl")
                    skipping.back() = true;
            }
            else
                i += 2;
        }
        else
        {
            // Bare line breaks only lay out the RTF source; real ones come as \par or \line. A
            // backslash at the very end of the input also lands here and is kept as text.
            if (c != '\r' && c != '\n')
                emit(uint8_t(c));
            ++i;
        }
    }
    // A high half at the very end has no later character to settle it.
    flush();
    return out;
}
}  // namespace mendrel
