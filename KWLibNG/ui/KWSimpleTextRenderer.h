// Lays a wide-character text out in a box: words, line breaks, alignment,
// justification, and the rest that did not fit; or one line at a point.
// Often run in silent mode only to measure.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "KWGeoBoundingBox2D.h"
#include "KWGeoPoint2D.h"

class KWFont;

class KWSimpleTextRenderer
{
public:
    enum : uint32_t
    {
        kLeft = 1,
        kCentered = 2,
        kJustified = 4,
        kRight = 8,
        kVerticalCenter = 16,
    };

    // Lays out and draws; the number of lines.
    uint16_t Render(const KWFont* pFont, const std::wstring& strText, const KWGeoBoundingBox2D& box, uint32_t ulFlags,
                    uint16_t uwOverlap, bool bSingleWordBreaking);
    // One line at a point; true when a line was laid out.
    bool Render(const KWFont* pFont, const std::wstring& strText, const KWGeoPoint2D& point, uint32_t ulFlags);

    void SetSilentMode(bool bSilent) { mbSilent = bSilent; }
    const KWGeoBoundingBox2D& GetNeededBox() const { return mboxNeeded; }
    uint32_t GetRenderedCharacterNumber() const { return mulRenderedCharacters; }
    const std::wstring& GetUnrenderedText() const { return mstrUnrendered; }

    struct Line
    {
        size_t mLast = 0;  // index of the line's last word
        int32_t mslWidth = 0;
        bool mbLineFeed = false;  // the line ends at a line feed
    };
    // One line from word iFirst within the limit; words and separators as
    // the splitter gives them.
    static Line BuildTextLine(const KWFont* pFont, const std::vector<std::wstring>& words,
                              const std::vector<std::wstring>& separators, size_t iFirst, int32_t slLimit,
                              int32_t slSpace);

private:
    uint16_t RenderSingleWord(const KWFont* pFont, const std::wstring& strText, const KWGeoBoundingBox2D& box,
                              int32_t slStep);

    std::wstring mstrUnrendered;
    uint32_t mulRenderedCharacters = 0;
    bool mbSilent = false;
    uint32_t mulMargin = 2;
    KWGeoBoundingBox2D mboxNeeded;
};
