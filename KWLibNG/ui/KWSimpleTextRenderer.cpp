/*
 * Splits a text into words and fills a box with them line by line. For each line the box version
 * of Render asks BuildTextLine for the last word that fits, places the words by the alignment
 * flags and moves the pen down, until the words or the height run out. When single word breaking
 * is asked for and a word is too wide, RenderSingleWord draws the text character by character
 * instead. The point version builds a fitting box and calls the box version. Each layout
 * overwrites the needed box, character count and unrendered text, so read them before the next
 * call.
 */
#include "KWSimpleTextRenderer.h"

#include <algorithm>
#include <cstdio>

#include "KWFont.h"
#include "KWTextSpliter.h"

namespace
{
bool IsLineFeed(const std::vector<std::wstring>& separators, size_t i)
{
    // Separator i is the one that follows word i. The last word may have none, which counts as no
    // line feed.
    return i < separators.size() && separators[i] == L"\n";
}

// Words longer than this are not broken character by character.
constexpr size_t kLongestBreakableWord = 256;
}  // namespace

// Adds up word widths from iFirst until the next word passes slLimit, a line feed comes or the
// text ends. It draws nothing and keeps no state. The words must not be empty and iFirst must be a
// valid index: the size minus one would wrap around, and the loop stops only on reaching the last
// word.
KWSimpleTextRenderer::Line KWSimpleTextRenderer::BuildTextLine(const KWFont* pFont,
                                                               const std::vector<std::wstring>& words,
                                                               const std::vector<std::wstring>& separators,
                                                               size_t iFirst, int32_t slLimit, int32_t slSpace)
{
    Line line;
    const size_t iLastOfText = words.size() - 1;
    // While the loop runs, slSum holds a space after each word taken, so results that end at an
    // earlier word subtract one slSpace. n counts the words taken so far.
    int32_t slSum = 0;
    size_t n = 0;
    size_t k = iFirst;
    while (k != iLastOfText)
    {
        const int32_t w = pFont->GetWidth(words[k]);
        if (w > slLimit)
        {
            // A word wider than the line: at the start of a line it takes the
            // next word with it (the line cannot be empty); after other words
            // it ends the line, its width left out.
            if (n == 0)
            {
                line.mLast = k + 1;
                line.mslWidth = w;
                line.mbLineFeed = IsLineFeed(separators, k + 1);
            }
            else
            {
                line.mLast = k;
                line.mslWidth = slSum - slSpace;
                line.mbLineFeed = IsLineFeed(separators, k);
            }
            return line;
        }
        // Here n is at least 1, because a first word that fits the limit cannot overflow an empty
        // sum. So k - 1 is still in this line. With limit 100, space 5 and words of 40, 30 and 35,
        // the sum is 80 when the third word comes; 115 is too much, and the line ends at the
        // second word with width 75.
        if (slSum + w > slLimit)
        {
            // The line ends at the word before k.
            line.mLast = k - 1;
            line.mslWidth = slSum - slSpace;
            // A short word that would stand alone before a line feed or at
            // the end takes the line's last word down with it.
            if (words[k].size() <= 5 && (k == iLastOfText || IsLineFeed(separators, k)) && n > 1 &&
                !IsLineFeed(separators, k - 1))
            {
                // The test for n > 1 leaves at least one word in the line after this step back, so
                // mLast cannot fall below iFirst and the caller still advances.
                line.mslWidth -= pFont->GetWidth(words[k - 1]);
                line.mLast = k - 2;
            }
            return line;
        }
        slSum += w;
        // The word before a line feed belongs to this line. No space has been added after it yet,
        // so the width is the plain sum.
        if (IsLineFeed(separators, k))
        {
            line.mLast = k;
            line.mslWidth = slSum;
            line.mbLineFeed = true;
            return line;
        }
        slSum += slSpace;
        ++n;
        ++k;
    }
    // The last word of the text is handled outside the loop, since nothing follows it: it fits, or
    // stands alone, or is left for a line of its own.
    const int32_t w = pFont->GetWidth(words[k]);
    if (slSum + w <= slLimit)
    {
        line.mLast = k;
        line.mslWidth = slSum + w;
    }
    else if (n == 0)
    {
        // A last word that is too wide is still taken when the line is empty; otherwise the caller
        // would get a line without words.
        line.mLast = k;
        line.mslWidth = w;
    }
    else
    {
        line.mLast = k - 1;
        line.mslWidth = slSum - slSpace;
        // The same rule as in the loop: a last word of up to five characters takes its neighbour
        // along to the next line, provided one word stays behind.
        if (words[k].size() <= 5 && n >= 2)
        {
            line.mLast = k - 2;
            line.mslWidth = slSum - pFont->GetWidth(words[k - 1]) - slSpace;
        }
    }
    return line;
}

uint16_t KWSimpleTextRenderer::Render(const KWFont* pFont, const std::wstring& strText, const KWGeoBoundingBox2D& box,
                                      uint32_t ulFlags, uint16_t uwOverlap, bool bSingleWordBreaking)
{
    mstrUnrendered.clear();
    mulRenderedCharacters = 0;
    // The needed box starts with no size at the top left corner and grows with each line. With a
    // null font it stays that way and the unrendered text is empty.
    mboxNeeded = KWGeoBoundingBox2D(box.GetTopLeft(), box.GetTopLeft());
    if (pFont == nullptr)
        return 0;
    const KWTextSpliter<wchar_t> splitter(strText, L" \n\r\t");
    const std::vector<std::wstring>& words = splitter.GetWords();
    const std::vector<std::wstring>& separators = splitter.GetSeparators();

    // The cap keeps the height within a signed range before the overlap is subtracted. A height of
    // 20 with overlap 4 gives a step of 16; with overlap 30 the difference is -10 and the step
    // becomes 1.
    const int32_t slHeight = static_cast<int32_t>(std::min<uint32_t>(pFont->GetHeight(), 0x7FFF));
    // An overlap of the whole height or more would stack every line on the
    // first (or climb upwards); lines stay at least one pixel apart.
    const int32_t slStep = std::max<int32_t>(1, slHeight - static_cast<int32_t>(uwOverlap));
    const float fMargin = static_cast<float>(mulMargin);

    // The margin is taken off left and right only. With margin 2 a box 100 wide leaves 96 for
    // text, while a box of width 4 or less keeps its full width, so the inner box cannot turn
    // inside out.
    KWGeoBoundingBox2D inner(box);
    if (box.GetWidth() > 2.0f * fMargin)
        inner = KWGeoBoundingBox2D(box.GetTopLeft().x + fMargin, box.GetTopLeft().y, box.GetBottomRight().x - fMargin,
                                   box.GetBottomRight().y);

    if (bSingleWordBreaking)
    {
        bool bBreak = false;
        for (const std::wstring& word : words)
        {
            // An overlong word ends the scan before later words are measured, and the normal word
            // layout follows.
            if (word.size() > kLongestBreakableWord)
            {
                std::fputs("Error in splitted words\n", stderr);
                break;
            }
            if (static_cast<float>(pFont->GetWidth(word)) > inner.GetWidth())
            {
                bBreak = true;
                break;
            }
        }
        if (bBreak)
            return RenderSingleWord(pFont, strText, box, slStep);
    }

    const int32_t slInnerWidth = std::max<int32_t>(0, static_cast<int32_t>(inner.GetWidth()));
    const int32_t slSpace = pFont->GetWidth(L" ");
    const float fInnerLeft = inner.GetTopLeft().x;
    KWGeoPoint2D pen(inner.GetTopLeft());
    uint16_t uwLines = 0;
    size_t i = 0;
    for (;;)
    {
        // Every word has been laid out, so the unrendered text stays empty as cleared above.
        if (i >= words.size())
            return uwLines;
        int32_t slLimit = slInnerWidth;
        if ((ulFlags & kVerticalCenter) != 0)
        {
            // Half of the height left beside the base line goes above the text: an inner height of
            // 40 and a base line of 16 move the pen down by 12.
            if (inner.GetHeight() > static_cast<float>(slHeight))
                pen.y += (inner.GetHeight() - static_cast<float>(pFont->GetBaseLine())) / 2.0f;
            slLimit = pFont->GetWidth(strText);
        }
        const Line line = BuildTextLine(pFont, words, separators, i, slLimit, slSpace);
        // The limit for breaking may have been the width of the whole text; alignment has to
        // measure against the box again.
        slLimit = slInnerWidth;

        const size_t nWords = line.mLast - i + 1;
        // The last line of the text, a line closed by a line feed and a single word are not
        // stretched; they keep normal spaces and start at the left.
        const bool bJustifiable = nWords >= 2 && line.mLast != words.size() - 1 && !line.mbLineFeed;
        int32_t slGap = slSpace, slExtraGaps = 0;
        bool bJustified = false;
        if ((ulFlags & kCentered) != 0)
            pen.x = fInnerLeft + static_cast<float>((slLimit - line.mslWidth) / 2);
        else if ((ulFlags & kRight) != 0)
            pen.x = fInnerLeft + static_cast<float>(slLimit - line.mslWidth);
        else if ((ulFlags & kJustified) != 0 && bJustifiable)
        {
            // The spare width is divided by the number of words, not of gaps. With 10 spare pixels
            // and 4 words each gap grows by 2 and the first two by one more, which uses 8; the
            // last word is set from the right edge below and takes up the rest.
            const int32_t slSpare = slLimit - line.mslWidth;
            const int32_t slCount = static_cast<int32_t>(nWords);
            slGap = slSpace + slSpare / slCount;
            slExtraGaps = slSpare % slCount;
            bJustified = true;
        }

        for (size_t k = i; k < line.mLast; ++k)
        {
            // Only the gap is added to the pen here; the advance over the word itself has to come
            // from the font's Render.
            pFont->Render(words[k], pen, box, mbSilent);
            mulRenderedCharacters += static_cast<uint32_t>(words[k].size());
            const int32_t slThisGap = slGap + (static_cast<int32_t>(k - i) < slExtraGaps ? 1 : 0);
            pen.x += static_cast<float>(slThisGap);
        }
        if (bJustified)
            pen.x = inner.GetBottomRight().x - static_cast<float>(pFont->GetWidth(words[line.mLast]));
        pFont->Render(words[line.mLast], pen, box, mbSilent);
        mulRenderedCharacters += static_cast<uint32_t>(words[line.mLast].size());

        // The right edge keeps the widest line seen, the bottom grows by one step per line. A pen
        // that ends at 62 with margin 2 asks for a right edge of 64.
        KWGeoPoint2D needed = mboxNeeded.GetBottomRight();
        if (pen.x + fMargin > needed.x)
            needed.x = pen.x + fMargin;
        needed.y += static_cast<float>(slStep);
        mboxNeeded.Set(mboxNeeded.GetTopLeft(), needed);

        pen.x = fInnerLeft;
        pen.y += static_cast<float>(slStep);
        ++uwLines;
        i = line.mLast + 1;
        // A further line needs its full height below the pen. The test comes after drawing, so the
        // first line is laid out even in a box that is too low.
        if (!(inner.GetBottomRight().y - pen.y >= static_cast<float>(slHeight)))
            break;
    }
    // Separators go back between the words, so the rest can be passed to Render again for another
    // box.
    for (; i < words.size(); ++i)
    {
        mstrUnrendered += words[i];
        if (i < separators.size())
            mstrUnrendered += separators[i];
    }
    return uwLines;
}

// Draws the whole text, spaces included, one character at a time in the full box without margins.
// slStep must be at least 1, as Render makes sure, because the line count divides by it.
uint16_t KWSimpleTextRenderer::RenderSingleWord(const KWFont* pFont, const std::wstring& strText,
                                                const KWGeoBoundingBox2D& box, int32_t slStep)
{
    const float fHeight = static_cast<float>(pFont->GetHeight());
    const float fStep = static_cast<float>(slStep);
    KWGeoPoint2D pen(box.GetTopLeft());
    size_t i = 0;
    for (; i < strText.size(); ++i)
    {
        const float fWidth = static_cast<float>(pFont->GetCharacterWidth(strText[i]));
        const KWGeoPoint2D moved(pen.x + fWidth, pen.y + fStep);
        // Both the pen and the far corner of the character must lie in the box. After a wrap the
        // character is drawn without a second test, so one wider than the box cannot stall the
        // loop.
        if (!box.IsInside(pen) || !box.IsInside(moved))
        {
            if (pen.y + fHeight < box.GetBottomRight().y)
            {
                pen.x = box.GetTopLeft().x;
                pen.y += fStep;
            }
            else
                break;
        }
        if (!pFont->Render(strText[i], pen, box, mbSilent))
            break;
    }
    // The line count comes from how far the pen went down: 32 pixels at a step of 16 are 3 lines.
    const int32_t slLines = static_cast<int32_t>((pen.y - box.GetTopLeft().y) / fStep) + 1;
    KWGeoPoint2D needed = mboxNeeded.GetBottomRight();
    if (pen.x + static_cast<float>(mulMargin) > needed.x)
        needed.x = pen.x + static_cast<float>(mulMargin);
    needed.y += fStep * static_cast<float>(slLines);
    mboxNeeded.Set(mboxNeeded.GetTopLeft(), needed);
    mstrUnrendered = strText.substr(std::min(i, strText.size()));
    return static_cast<uint16_t>(std::clamp<int32_t>(slLines, 0, 0xFFFF));
}

// Makes a box of exactly the text's width plus both margins and one font height, then uses the box
// layout. Since only one line height fits, whatever follows a line feed ends up in the unrendered
// text.
bool KWSimpleTextRenderer::Render(const KWFont* pFont, const std::wstring& strText, const KWGeoPoint2D& point,
                                  uint32_t ulFlags)
{
    if (pFont == nullptr)
        return false;
    const int32_t w = pFont->GetWidth(strText);
    const int32_t m = static_cast<int32_t>(mulMargin);
    const float fTop = point.y;
    const float fBottom = point.y + static_cast<float>(pFont->GetHeight());
    float fLeft = 0.0f, fRight = 0.0f;
    if ((ulFlags & kLeft) != 0)
    {
        fLeft = point.x;
        fRight = point.x + static_cast<float>(w + 2 * m);
    }
    else if ((ulFlags & (kCentered | kJustified)) != 0)
    {
        // The box itself is centred, so the text can be laid out from its left. At x 100 with
        // width 51 and margin 2 the box runs from 73 to 128, and the text starts at 75.
        fLeft = point.x - static_cast<float>(w / 2) - static_cast<float>(m);
        fRight = fLeft + static_cast<float>(w + 2 * m);
        ulFlags = (ulFlags & ~(kCentered | kJustified)) | kLeft;
    }
    else if ((ulFlags & kRight) != 0)
    {
        fLeft = point.x - static_cast<float>(w + 2 * m);
        fRight = point.x;
    }
    return Render(pFont, strText, KWGeoBoundingBox2D(fLeft, fTop, fRight, fBottom), ulFlags, 0, false) >= 1;
}
