/*
 * Keeps the text of a one-line input field as a list of measured characters with a caret, and
 * draws as much of it as fits the text box. The caret's pixel position is the sum of the stored
 * widths up to it. At each drawing the renderer asks the attached text for the strings on both
 * sides of the caret and joins them, so the caret decides which part of a long text is visible.
 * Fonts have to be set before the text for its widths to count, and the text attached before
 * drawing.
 */
#include "KWUIInputField.h"

#include <algorithm>
#include <iterator>

#include "KWDrawManager.h"
#include "KWError.h"
#include "KWSimpleTextRenderer.h"

// ---- KWUIInputFieldText ----

KWUIInputFieldText::KWUIInputFieldText()
{
    // The first element is a sentinel with character 0 and width 0. It gives the caret something
    // to stand on in an empty text, so inserting after the caret needs no special case.
    mlistCharacters.push_back(CharData());
    mCaret = mlistCharacters.begin();
}

// Without a font a character measures 0. A negative sum is raised to 0, so width 3 with spacing -5
// gives 0 and not a huge unsigned number.
uint32_t KWUIInputFieldText::WidthOf(wchar_t c) const
{
    if (mpFont == nullptr)
        return 0;
    // In 64 bits: both terms are the font file's.
    const int64_t ll = static_cast<int64_t>(mpFont->GetCharacterWidth(c)) + mpFont->GetExtraSpacing();
    return static_cast<uint32_t>(std::clamp<int64_t>(ll, 0, INT32_MAX));
}

void KWUIInputFieldText::SetText(const std::wstring& str)
{
    // Clearing invalidates mCaret, so it has to be set again before anything reads it. The caret
    // ends up before the first character, and the maximum length is not applied here.
    mlistCharacters.clear();
    mlistCharacters.push_back(CharData());
    for (const wchar_t c : str)
        mlistCharacters.push_back(CharData{c, WidthOf(c)});
    mCaret = mlistCharacters.begin();
}

std::wstring KWUIInputFieldText::GetText() const
{
    std::wstring str;
    // Starts after the sentinel, whose 0 character would otherwise open the string.
    for (auto it = std::next(mlistCharacters.begin()); it != mlistCharacters.end(); ++it)
        str.push_back(it->mc);
    return str;
}

KWUIInputFieldText::operator const std::wstring&() const
{
    // One static string serves all objects: the returned reference holds this text until the next
    // conversion of any KWUIInputFieldText, so a caller copies it to keep it longer.
    static std::wstring strShared;
    strShared = GetText();
    return strShared;
}

// Inserts after the caret's element and moves the caret onto the new one, so successive calls
// build the text from left to right. A limit of -1 means none; the size compared with the limit
// counts the sentinel.
bool KWUIInputFieldText::InsertCharacter(wchar_t c)
{
    if (c == 0 || (mslMaximumLength != -1 && static_cast<int64_t>(mslMaximumLength) <=
                                                  static_cast<int64_t>(mlistCharacters.size())))
        return false;
    mCaret = mlistCharacters.insert(std::next(mCaret), CharData{c, WidthOf(c)});
    return true;
}

// Index 0xFFFFFFFF removes the character just left of the caret; other values count characters
// from 0. At the start of the text, or with an index past the last character, nothing changes and
// the result is false.
bool KWUIInputFieldText::RemoveCharacter(uint32_t ulIndex)
{
    if (ulIndex == 0xFFFFFFFFu)
    {
        if (mCaret == mlistCharacters.begin())
            return false;
        auto it = mCaret;
        // The caret steps back before the erase, which invalidates iterators to the erased element
        // but to no other element of a std::list.
        --mCaret;
        mlistCharacters.erase(it);
        return true;
    }
    if (ulIndex >= mlistCharacters.size() - 1)
        return false;
    // The +1 skips the sentinel: in "abc" index 1 is the third element, b.
    auto it = std::next(mlistCharacters.begin(), static_cast<std::ptrdiff_t>(ulIndex) + 1);
    if (it == mCaret)
        --mCaret;
    mlistCharacters.erase(it);
    return true;
}

void KWUIInputFieldText::MoveCaret(Movement movement)
{
    switch (movement)
    {
    case kRight:
        // The caret must stay on an element, never on end(), because other methods read through
        // it.
        if (std::next(mCaret) != mlistCharacters.end())
            ++mCaret;
        break;
    case kLeft:
        if (mCaret != mlistCharacters.begin())
            --mCaret;
        break;
    case kStart:
        mCaret = mlistCharacters.begin();
        break;
    case kEnd:
        mCaret = std::prev(mlistCharacters.end());
        break;
    }
}

// Puts the caret on the first element whose right edge lies beyond point.x, measured from the
// start of the text. With widths 10 and 10, x = 15 puts it after the second character; an x past
// the end leaves it on the last one. point.y is not used.
void KWUIInputFieldText::MoveCaret(const KWGeoPoint2D& point)
{
    float fSum = 0.0f;
    for (auto it = mlistCharacters.begin(); it != mlistCharacters.end(); ++it)
    {
        fSum += static_cast<float>(it->mulWidth);
        mCaret = it;
        if (point.x < fSum)
            break;
    }
}

uint32_t KWUIInputFieldText::GetCaretPosition() const
{
    uint32_t ulSum = 0;
    // There is no test for the end: the loop relies on mCaret being an element of this list.
    for (auto it = mlistCharacters.begin();; ++it)
    {
        ulSum += it->mulWidth;
        if (it == std::list<CharData>::const_iterator(mCaret))
            break;
    }
    return ulSum;
}

// Gives the index of the character left of the caret, or -1 when the caret is on the sentinel.
int32_t KWUIInputFieldText::GetCaretCharacterPosition() const
{
    return static_cast<int32_t>(std::distance(mlistCharacters.begin(), std::list<CharData>::const_iterator(mCaret))) - 1;
}

// Collects whole characters outward from the caret until the next would exceed ulWidth. With
// characters 8 wide and ulWidth 20 it returns two, since a third would reach 24. Widths are
// measured again with the current font.
std::wstring KWUIInputFieldText::GetTextFromCaret(Side side, uint32_t ulWidth) const
{
    std::wstring str;
    uint64_t ullTotal = 0;
    if (side == kLeftwards)
    {
        for (auto it = std::list<CharData>::const_iterator(mCaret); it != mlistCharacters.begin(); --it)
        {
            ullTotal += WidthOf(it->mc);
            if (ullTotal > ulWidth)
                break;
            str.insert(str.begin(), it->mc);
        }
    }
    else
    {
        for (auto it = std::next(std::list<CharData>::const_iterator(mCaret)); it != mlistCharacters.end(); ++it)
        {
            ullTotal += WidthOf(it->mc);
            if (ullTotal > ulWidth)
                break;
            str.push_back(it->mc);
        }
    }
    return str;
}

// Showing and hiding both move the caret to the end of the text.
void KWUIInputFieldText::ShowCaret(bool bShow)
{
    mbCaretShown = bShow;
    mCaret = std::prev(mlistCharacters.end());
}

// ---- KWUIRendererInputField ----

bool KWUIRendererInputField::AttachToInputFieldText(const KWUIInputFieldText* pText)
{
    // The text is not owned and must outlive its use here. Its fonts are copied now, so a later
    // SetFonts on the text needs a new attach to reach the renderer.
    mpText = pText;
    if (pText != nullptr)
    {
        mpFontEnabled = pText->GetFont();
        mpFontOther = pText->GetSecondFont();
    }
    return true;
}

bool KWUIRendererInputField::SetTextFieldBox(const KWGeoBoundingBox2D& relative)
{
    // The given box is relative to the widget's corner but stored absolute. A box that does not
    // fit inside the widget is refused and the former one stays.
    const KWGeoPoint2D& corner = mboxPosition.GetTopLeft();
    const KWGeoBoundingBox2D absolute = relative + KWGeoVector2D(corner.x, corner.y);
    if (!mboxPosition.IsSomewhere() || !mboxPosition.IsInside(absolute))
    {
        KWError(false, __FILE__, __LINE__,
                "Unable to set the new text field box : the relative given box is not inside the widget bounding box");
        return false;
    }
    mboxTextField = absolute;
    return true;
}

bool KWUIRendererInputField::SetPosition(const KWGeoBoundingBox2D& box)
{
    // The offset is taken before the base class overwrites mboxPosition. A text box at x 110 in a
    // widget at 100 has offset 10, and lands at 210 when the widget moves to 200.
    const bool bHadBox = mboxTextField.IsSomewhere() && mboxPosition.IsSomewhere();
    KWGeoBoundingBox2D relative;
    if (bHadBox)
        relative = mboxTextField - KWGeoVector2D(mboxPosition.GetTopLeft().x, mboxPosition.GetTopLeft().y);
    const bool bResult = KWUIRenderer::SetPosition(box);
    if (bHadBox)
        SetTextFieldBox(relative);
    return bResult;
}

KWFont* KWUIRendererInputField::PrepareDrawing(KWResourceWidgetID id)
{
    KWFont* pFont = mbWidgetEnabled == 1 ? mpFontEnabled : mpFontOther;
    // The background is drawn before the enabled test, so a disabled field still shows its picture
    // while the null result stops text and caret.
    if (!KWUIRendererShadow::Render(id) || mbWidgetEnabled == 0)
        return nullptr;
    return pFont;
}

bool KWUIRendererInputField::DrawCaret(float fX)
{
    uint32_t ulCaret = 0;
    // Picture 5 of the field's resource is the caret; it is drawn at its own size.
    if (!Resources().GetSurfaceForResource(mslResource, 5, ulCaret) || ulCaret == 0 || mpDraw == nullptr)
    {
        KWError(false, __FILE__, __LINE__, "Unable to retrieve a resource for the input field renderer");
        return false;
    }
    const float fTop = mboxTextField.GetTopLeft().y + mvCaretOffset.y;
    const float fLeft = fX + mvCaretOffset.x;
    KWGeoBoundingBox2D box(fLeft, fTop, fLeft + mpDraw->GetWidth(ulCaret), fTop + mpDraw->GetHeight(ulCaret));
    mpDraw->BlitAlphaKeying(ulCaret, nullptr, mulSurface, &box, 31, 65, KWDF_COLORKEY);
    return true;
}

bool KWUIRendererInputField::Render(KWResourceWidgetID id)
{
    KWFont* pFont = PrepareDrawing(id);
    if (pFont == nullptr || mpText == nullptr)
        return false;
    const float fOffset =
        (static_cast<float>(static_cast<int32_t>(mboxTextField.GetHeight())) - static_cast<float>(pFont->GetBaseLine())) *
        0.5f;
    const int32_t W = static_cast<int32_t>(mboxTextField.GetWidth());
    const int32_t C = static_cast<int32_t>(mpText->GetCaretPosition());
    // Once the caret reaches the right edge the text scrolls to keep it there. With W = 100 and C
    // = 130 the shift is -30: 100 pixels go to the left part, 0 to the right, and the caret is
    // drawn at 100. With C = 40 the parts get 40 and 60.
    const int32_t slShift = C >= W ? W - C : 0;
    const std::wstring strText =
        mpText->GetTextFromCaret(KWUIInputFieldText::kLeftwards, static_cast<uint32_t>(std::max(0, C + slShift))) +
        mpText->GetTextFromCaret(KWUIInputFieldText::kRightwards, static_cast<uint32_t>(std::max(0, W - C - slShift)));
    KWSimpleTextRenderer renderer;
    const KWGeoPoint2D& corner = mboxTextField.GetTopLeft();
    renderer.Render(pFont, strText, KWGeoPoint2D(corner.x, corner.y + fOffset), KWSimpleTextRenderer::kLeft);
    // The suffix sits at the right edge, 6 pixels in, and gives way while the caret is shown.
    if (mbShowSuffix == 1 && !mpText->IsCaretShown())
    {
        const float fX = mboxTextField.GetBottomRight().x - static_cast<float>(pFont->GetWidth(mstrSuffix) + 6);
        renderer.Render(pFont, mstrSuffix, KWGeoPoint2D(fX, corner.y + fOffset), KWSimpleTextRenderer::kLeft);
    }
    if (mpText->IsCaretShown() && !DrawCaret(corner.x + static_cast<float>(C + slShift)))
        return false;
    return true;
}

bool KWUIRendererInputFieldCenter::Render(KWResourceWidgetID id)
{
    KWFont* pFont = PrepareDrawing(id);
    if (pFont == nullptr || mpText == nullptr)
        return false;
    const int32_t W = static_cast<int32_t>(mboxTextField.GetWidth());
    const int32_t C = static_cast<int32_t>(mpText->GetCaretPosition());
    // Nothing scrolls here: the left part may take the caret's whole distance, and the right part
    // gets what remains of the box, at least 0.
    const std::wstring strText =
        mpText->GetTextFromCaret(KWUIInputFieldText::kLeftwards, static_cast<uint32_t>(std::max(0, C))) +
        mpText->GetTextFromCaret(KWUIInputFieldText::kRightwards, static_cast<uint32_t>(std::max(0, W - C)));
    KWSimpleTextRenderer renderer;
    const float fX = mboxTextField.GetCenter().x - static_cast<float>(pFont->GetWidth(strText)) / 2.0f;
    renderer.Render(pFont, strText, KWGeoPoint2D(fX, mboxTextField.GetTopLeft().y), KWSimpleTextRenderer::kLeft);
    if (mpText->IsCaretShown() && !DrawCaret(mboxTextField.GetTopLeft().x + static_cast<float>(C)))
        return false;
    return true;
}
