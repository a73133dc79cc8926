// Shared pieces of the font, layout and widget tests: a draw manager over
// the dummy driver with pixel access, the independent font-file writer, and
// a fake font of fixed widths that records what it is asked to draw.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "KWDrawManager.h"
#include "KWFont.h"
#include "TwTestSupport.h"
#include "graphics/GraphicsTestSupport.h"

namespace ui_test
{
struct FontFixture
{
    std::string strKind;  // "native" or "truetype"
    std::string strOut;
    std::string strJson;
};

// Runs tests/support/font_fixtures.py once for all the files (the writer's
// start-up is the slow part).
inline bool WriteFontFixtures(const std::vector<FontFixture>& fixtures)
{
    const char* pszSupport = std::getenv("TW_TEST_SUPPORT");
    const std::string strSupport = pszSupport ? pszSupport : tw_test::SupportDir();
    std::string strCommand = "python3 '" + strSupport + "/font_fixtures.py'";
    for (const FontFixture& f : fixtures)
        strCommand += " " + f.strKind + " '" + f.strOut + "' '" + f.strJson + "'";
    return std::system(strCommand.c_str()) == 0;
}

inline bool WriteFontFixture(const std::string& strKind, const std::string& strOut, const std::string& strJson)
{
    return WriteFontFixtures({{strKind, strOut, strJson}});
}

// The writer's alpha picture, as its docstring gives it.
inline uint16_t FixtureGlyphAlpha(uint32_t x, uint32_t y)
{
    return static_cast<uint16_t>((x + y) % 4 == 0 ? 0 : (x * 5 + y * 3) % 32);
}

// The graphics tests' draw fixture on a 160 x 120 screen, with surfaces of
// one colour made on demand.
class DrawFixture : public DrawTest
{
protected:
    DrawFixture()
    {
        muwScreenWidth = 160;
        muwScreenHeight = 120;
    }
    uint32_t Surface(uint16_t uwWidth, uint16_t uwHeight, uint16_t uwColor)
    {
        const uint32_t ulID = mpDraw->CreateSurface(uwWidth, uwHeight, 0, false);
        for (int32_t y = 0; y < uwHeight; ++y)
            for (int32_t x = 0; x < uwWidth; ++x)
                Put(ulID, x, y, uwColor);
        return ulID;
    }

    KWDrawManager*& mpDraw = mpManager;
};

// Every character is 4 pixels wide, 'i' 2 and the space 3; no spaces
// before or after unless asked. Drawn characters are recorded with the pen.
class FakeFont : public KWFont
{
public:
    struct Call
    {
        wchar_t c;
        float x, y;
    };

    explicit FakeFont(uint32_t ulHeight = 10, uint32_t ulBaseLine = 8)
    {
        mHeader.mulHeight = ulHeight;
        mulBase = ulBaseLine;
    }
    uint32_t GetImplementationVersion() const override { return 1; }
    void GetImplementationTag(char acTag[6]) const override
    {
        for (int i = 0; i < 6; ++i)
            acTag[i] = "FAKEFT"[i];
    }
    uint32_t GetBaseLine() const override { return mulBase; }
    using KWFont::GetCharacterWidth;
    uint32_t GetCharacterWidth(wchar_t c, int32_t& slBefore, int32_t& slAfter) const override
    {
        slBefore = mslBefore;
        slAfter = mslAfter;
        auto it = mWidths.find(c);
        if (it != mWidths.end())
            return it->second;
        return c == L'i' ? 2 : c == L' ' ? 3 : 4;
    }
    int32_t GetExtraSpacing() const override { return 0; }
    using KWFont::Render;
    bool Render(wchar_t c, KWGeoPoint2D& pen, const KWGeoBoundingBox2D&, bool bSilent) const override
    {
        int32_t slBefore, slAfter;
        const uint32_t w = GetCharacterWidth(c, slBefore, slAfter);
        pen.x += static_cast<float>(slBefore);
        if (!bSilent)
            mCalls.push_back({c, pen.x, pen.y});
        pen.x += static_cast<float>(w + slAfter);
        return true;
    }

    // The drawing as lines "y: x:word x:word", a word being characters
    // drawn edge to edge.
    std::string Drawn() const
    {
        std::ostringstream out;
        float fY = -1e9f, fNext = -1e9f;
        bool bFirst = true;
        for (const Call& call : mCalls)
        {
            int32_t b, a;
            const uint32_t w = GetCharacterWidth(call.c, b, a);
            if (call.y != fY)
            {
                if (!bFirst)
                    out << "|";
                out << call.y << ":";
                fY = call.y;
                fNext = -1e9f;
            }
            if (call.x != fNext)
                out << " " << call.x << ":";
            out << static_cast<char>(call.c);
            fNext = call.x + static_cast<float>(w + a + b);
            bFirst = false;
        }
        return out.str();
    }

    mutable std::vector<Call> mCalls;
    std::map<wchar_t, uint32_t> mWidths;
    int32_t mslBefore = 0, mslAfter = 0;
    uint32_t mulBase = 8;
};
}  // namespace ui_test
