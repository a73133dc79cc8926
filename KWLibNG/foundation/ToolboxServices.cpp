// The toolbox services that need nothing above the foundation: wide texts,
// bits, hexadecimal, colours and the sprite-script name scrambler.
#include "Toolbox.h"

#include <cctype>
#include <cmath>
#include <cstdarg>
#include <cstring>
#include <cwchar>

// Starts at 1, so a check made before anything has written to it finds an active application.
uint8_t active = 1;

namespace
{
constexpr size_t kFormatStringSize = 2048;
constexpr size_t kRewrittenFormatSize = 128;  // 127 characters and the terminator
constexpr size_t kConvertLimit = 1024;
constexpr size_t kConvertBufferSize = 8192;

// One substitution per case; sprite script files on disk are named with it.
constexpr char kCrypticLower[] = "qwertyuiopasdfghjklzxcvbnm";
constexpr char kCrypticUpper[] = "QWERTYUIOPASDFGHJKLZXCVBNM";
}  // namespace

std::wstring Toolbox::FormatString(const wchar_t* pwszFormat, ...)
{
    wchar_t wszBuffer[kFormatStringSize];
    // Makes the buffer a valid empty text first, so a formatting that fails before writing
    // anything does not return stray stack contents.
    wszBuffer[0] = L'\0';
    va_list args;
    va_start(args, pwszFormat);
    std::vswprintf(wszBuffer, kFormatStringSize, pwszFormat, args);
    va_end(args);
    // A result that does not fit is cut; the library leaves no terminator
    // guarantee in that case.
    wszBuffer[kFormatStringSize - 1] = L'\0';
    return std::wstring(wszBuffer);
}

// Works in two passes: the loop copies the format piece by piece into a local buffer, swapping the
// string conversions, then the standard function formats with the copy. "%s: %S" becomes "%ls:
// %s". The arguments themselves are not touched, so their order and types must match the format
// the caller wrote.
int32_t Toolbox::myswprintf(wchar_t* pwszBuffer, uint32_t ulSize, const wchar_t* pwszFormat, ...)
{
    // Emptied before the loop, because the early return for an oversized format relies on it. With
    // a size of 0 the buffer is never written here or at the end.
    if (ulSize != 0)
        pwszBuffer[0] = L'\0';
    wchar_t wszFormat[kRewrittenFormatSize];
    size_t length = 0;
    for (const wchar_t* p = pwszFormat; *p != L'\0'; ++p)
    {
        const wchar_t* pwszPiece = nullptr;
        wchar_t wszSingle[3] = {*p, L'\0', L'\0'};
        // Looking at p[1] stays inside the text: p[0] is not the terminator, so p[1] is at worst
        // the terminator itself. Each two-character match moves p once more, past its second
        // character.
        if (p[0] == L'%' && p[1] == L'%')
        {
            // A literal percent sign is kept whole, so "%%s" stays text.
            pwszPiece = L"%%";
            ++p;
        }
        else if (p[0] == L'%' && p[1] == L's')
        {
            pwszPiece = L"%ls";
            ++p;
        }
        else if (p[0] == L'%' && p[1] == L'S')
        {
            pwszPiece = L"%s";
            ++p;
        }
        else
            pwszPiece = wszSingle;
        const size_t pieceLength = std::wcslen(pwszPiece);
        // A format cut short could end inside a conversion and mismatch
        // the arguments, so a format that does not fit is not used at all.
        if (length + pieceLength >= kRewrittenFormatSize)
            return -1;
        std::wmemcpy(wszFormat + length, pwszPiece, pieceLength);
        length += pieceLength;
    }
    wszFormat[length] = L'\0';

    // The argument list is opened only after the rewriting, so the early return above leaves no
    // list without its va_end.
    va_list args;
    va_start(args, pwszFormat);
    const int slResult = std::vswprintf(pwszBuffer, ulSize, wszFormat, args);
    va_end(args);
    if (ulSize != 0)
        pwszBuffer[ulSize - 1] = L'\0';
    return slResult;
}

// Left-over seconds are dropped, not rounded: 3725 gives 3725 / 3600 = 1 and 125 / 60 = 2, so
// "01:02". Hours do not wrap at 24; 90000 seconds give "25:00".
std::wstring Toolbox::SecondToTime(uint32_t ulSeconds)
{
    wchar_t wszBuffer[32];
    std::swprintf(wszBuffer, 32, L"%02i:%02i", static_cast<int>(ulSeconds / 3600), static_cast<int>((ulSeconds % 3600) / 60));
    return std::wstring(wszBuffer);
}

std::wstring Toolbox::Convert(const std::string& str)
{
    if (str.size() >= kConvertLimit)
        return std::wstring();
    wchar_t wszBuffer[kConvertBufferSize];
    // A fresh state for each call, so an incomplete character in one text cannot affect the next
    // one.
    std::mbstate_t state{};
    const char* psz = str.c_str();
    // At most 1023 bytes arrive here and each yields at most one wide character, so the result
    // fits the buffer. The count leaves out the terminator.
    const size_t count = std::mbsrtowcs(wszBuffer, &psz, kConvertBufferSize - 1, &state);
    if (count != static_cast<size_t>(-1))
        return std::wstring(wszBuffer, count);
    // Bytes the locale cannot convert (accented letters under the C
    // locale) become the characters of the same value, as the desktop
    // library of the original platform gave them.
    std::wstring wstr;
    // Goes through unsigned char so that a byte of 0x80 or more is not sign-extended: 0xE9 becomes
    // U+00E9.
    for (const char* p = str.c_str(); *p != '\0'; ++p)
        wstr += static_cast<wchar_t>(static_cast<unsigned char>(*p));
    return wstr;
}

// U+00E9 becomes the byte 0xE9, while U+20AC keeps only 0xAC, so characters above U+00FF do not
// survive a round trip.
std::string Toolbox::Convert(const std::wstring& wstr)
{
    std::string str;
    str.reserve(wstr.size());
    for (wchar_t wc : wstr)
        str += static_cast<char>(static_cast<uint32_t>(wc) & 0xFF);
    return str;
}

std::wstring Toolbox::TrimWideString(const std::wstring& wstr)
{
    const size_t first = wstr.find_first_not_of(L' ');
    if (first == std::wstring::npos)
        return std::wstring();
    // Some character other than a space exists at this point, so the search succeeds. For "  ab "
    // first is 2 and last is 3, which gives a length of 2.
    const size_t last = wstr.find_last_not_of(L' ');
    return wstr.substr(first, last - first + 1);
}

uint32_t Toolbox::ConvertStringToID(const std::string& str)
{
    // Only a text of exactly four characters can be the word for 0; "NONEX" is packed from its
    // first four like any other text.
    if (str.size() == 4)
    {
        bool bNone = true;
        for (size_t i = 0; i < 4; ++i)
            bNone = bNone && std::toupper(static_cast<unsigned char>(str[i])) == "NONE"[i];
        if (bNone)
            return 0;
    }
    uint32_t ulID = 0;
    // "AB" gives 0x41 | 0x42 << 8 = 0x4241; absent characters leave zero bytes at the top.
    for (size_t i = 0; i < 4 && i < str.size(); ++i)
        ulID |= static_cast<uint32_t>(static_cast<unsigned char>(str[i])) << (8 * i);
    return ulID;
}

void Toolbox::ConvertIDToString(std::string& str, uint32_t ulID)
{
    str.clear();
    for (int i = 0; i < 4; ++i)
    {
        const char c = static_cast<char>((ulID >> (8 * i)) & 0xFF);
        // A zero byte ends the text, which undoes the padding of short names. ID 0 therefore gives
        // an empty text, not "NONE".
        if (c == '\0')
            break;
        str += c;
    }
}

uint16_t Toolbox::BitToIndex(uint16_t uwBits)
{
    for (uint16_t i = 0; i < 16; ++i)
        if (uwBits & (1u << i))
            return i;
    return 0;
}

uint16_t Toolbox::CountNumberOfBits(uint16_t uwBits)
{
    uint16_t uwCount = 0;
    // Each pass clears the lowest set bit, so the loop runs once per set bit: 0x16, 0x14, 0x10, 0
    // counts 3.
    for (; uwBits != 0; uwBits = static_cast<uint16_t>(uwBits & (uwBits - 1)))
        ++uwCount;
    return uwCount;
}

uint32_t Toolbox::HexaAsciiToInteger(const char* pszText)
{
    uint32_t ulValue = 0;
    for (const char* p = pszText; p != nullptr && *p != '\0'; ++p)
    {
        uint32_t ulDigit;
        if (*p >= '0' && *p <= '9')
            ulDigit = static_cast<uint32_t>(*p - '0');
        else if (*p >= 'a' && *p <= 'f')
            ulDigit = static_cast<uint32_t>(*p - 'a' + 10);
        else if (*p >= 'A' && *p <= 'F')
            ulDigit = static_cast<uint32_t>(*p - 'A' + 10);
        else
            continue;
        // "0x1F" gives 0, skips the x, then 1 and 1 * 16 + 15 = 31. Beyond eight digits the
        // earliest ones are shifted out at the top.
        ulValue = (ulValue << 4) + ulDigit;
    }
    return ulValue;
}

// The result points into the caller's text and lives no longer than it. A path ending in '/' gives
// an empty text.
const char* Toolbox::GetBaseName(const char* pszPath)
{
    const char* pszSlash = std::strrchr(pszPath, '/');
    return pszSlash != nullptr ? pszSlash + 1 : pszPath;
}

void Toolbox::HSV_To_RGB(float h, float s, float v, float& r, float& g, float& b)
{
    // Without saturation the hue has no influence, so it is not even checked here.
    if (s == 0.0f)
    {
        r = g = b = v;
        return;
    }
    // The circle is split into six sectors of 60 degrees, and f is the position within one. Hue 90
    // with s = v = 1 gives sector 1 and f = 0.5, so p = 0, q = 0.5 and the colour is (0.5, 1, 0).
    const float fSector = std::floor(h / 60.0f);
    const float f = h / 60.0f - fSector;
    const float p = v * (1.0f - s);
    const float q = v * (1.0f - s * f);
    const float t = v * (1.0f - s * (1.0f - f));
    // Compared as a float: a hue far outside the circle must not reach an
    // integer conversion that cannot hold it.
    if (fSector == 0.0f)
        r = v, g = t, b = p;
    else if (fSector == 1.0f)
        r = q, g = v, b = p;
    else if (fSector == 2.0f)
        r = p, g = v, b = t;
    else if (fSector == 3.0f)
        r = p, g = q, b = v;
    else if (fSector == 4.0f)
        r = t, g = p, b = v;
    else if (fSector == 5.0f)
        r = v, g = p, b = q;
}

void Toolbox::RGB_To_HSV(float r, float g, float b, float& h, float& s, float& v)
{
    v = std::fmax(r, std::fmax(g, b));
    if (v == 0.0f)
    {
        s = 0.0f;
        h = 360.0f;
        return;
    }
    // The spread between the largest and smallest component; the largest one picks the third of
    // the circle, at offset 0, 2 or 4 sectors.
    const float d = v - std::fmin(r, std::fmin(g, b));
    s = d / v;
    if (v == r)
        h = (g - b) / d;
    else if (v == g)
        h = (b - r) / d + 2.0f;
    else
        h = (r - g) / d + 4.0f;
    h *= 60.0f;
    // Reds leaning to blue come out negative: (1, 0, 0.5) gives -0.5 sectors, -30 degrees, and so
    // 330.
    if (h < 0.0f)
        h += 360.0f;
}

std::string Toolbox::CreateCrypticName(const std::string& strLogical)
{
    std::string strStored = strLogical;
    const size_t slash = strStored.rfind('/');
    // Folders before the last '/' keep their names, as do digits, dots and other characters:
    // "Dir/Abc1" becomes "Dir/Qwe1". Every letter has its own substitute, so different names stay
    // different, but a second pass does not restore the first name.
    for (size_t i = slash == std::string::npos ? 0 : slash + 1; i < strStored.size(); ++i)
    {
        const char c = strStored[i];
        if (c >= 'a' && c <= 'z')
            strStored[i] = kCrypticLower[c - 'a'];
        else if (c >= 'A' && c <= 'Z')
            strStored[i] = kCrypticUpper[c - 'A'];
    }
    return strStored;
}

// The answer is fixed and the keyboard state is not looked at.
bool Toolbox::DoesWeSwitchToDesktop(KWInputKeyboardState& /*keyboard*/)
{
    return false;
}
