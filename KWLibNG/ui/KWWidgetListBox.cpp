/*
 * Draws a list box as rows of text with a scrollbar at the right edge. SetFont comes first, since
 * rows are placed and counted in units of one line height. RefreshItem draws an item at the line
 * cursor muwCurrentLine and moves the cursor on, so items must be given in display order.
 * SetKnobParameters turns the scroll position into two fractions of the bar, GetKnobPosition turns
 * these into a box, and Render puts bar and knob together on surfaces it keeps between calls.
 */
#include "KWWidgetListBox.h"

#include <algorithm>

#include "KWDrawManager.h"
#include "KWSimpleTextRenderer.h"

KWUIRendererListbox::~KWUIRendererListbox() {}

// The fonts are stored even when the answer is false; that only tells that heights differ, which
// would upset rows spaced by a single line height. A null font agrees with any other. The
// alternate set is compared with the main one, so the main set has to be given first for the check
// to mean anything.
bool KWUIRendererListbox::SetFont(KWFont* pNormal, KWFont* pHighlight, KWFont* pThird, bool bAlternate)
{
    auto Differ = [](const KWFont* a, const KWFont* b) {
        return a != nullptr && b != nullptr && a->GetHeight() != b->GetHeight();
    };
    bool bConsistent;
    if (!bAlternate)
    {
        mpFontNormal = pNormal;
        mpFontHighlight = pHighlight;
        mpFontThird = pThird;
        bConsistent = !Differ(pNormal, pHighlight) && !Differ(pNormal, pThird) && !Differ(pHighlight, pThird);
        if (!bConsistent)
            KWError(false, __FILE__, __LINE__, "Inconsistency in font.");
    }
    else
    {
        mpAltFontNormal = pNormal;
        mpAltFontHighlight = pHighlight;
        mpAltFontThird = pThird;
        bConsistent = !Differ(pNormal, mpFontNormal) && !Differ(pHighlight, mpFontHighlight) &&
                      !Differ(pThird, mpFontThird);
        if (!bConsistent)
            KWError(false, __FILE__, __LINE__, "Inconsistency in alternate font.");
    }
    return bConsistent;
}

uint16_t KWUIRendererListbox::CalculateNumberOfDisplayableItem() const
{
    const uint32_t ulHeight = LineHeight();
    // Without a font (or of no height) nothing is displayable.
    if (ulHeight == 0 || !mboxPosition.IsSomewhere() || !(mboxPosition.GetHeight() > 0.0f))
        return 0;
    // Rounded down, so a partly visible last line does not count: a box 100 high with lines of 12
    // gives 8. The cap comes before the cast because a float beyond the range of 16 bits has no
    // defined conversion.
    return static_cast<uint16_t>(std::min(mboxPosition.GetHeight() / static_cast<float>(ulHeight), 65535.0f));
}

void KWUIRendererListbox::SetKnobParameters(uint16_t uwFirstLine, uint16_t uwTotalLines)
{
    muwTotalLines = uwTotalLines;
    const uint32_t V = CalculateNumberOfDisplayableItem();
    uint32_t T = uwTotalLines;
    // With 10 visible lines, 40 in total and 20 as the first, the knob has size 0.25 and position
    // 0.5. A list shorter than the box, or empty, gets a knob filling the bar.
    if (T >= V && T > 0)
    {
        if (V + uwFirstLine > T)
        {
            T = V + uwFirstLine;
            muwTotalLines = static_cast<uint16_t>(std::min<uint32_t>(T, 0xFFFF));
        }
        mfKnobSize = static_cast<float>(V) / static_cast<float>(T);
        mfKnobPosition = static_cast<float>(uwFirstLine) / static_cast<float>(T);
    }
    else
    {
        mfKnobSize = 1.0f;
        mfKnobPosition = 0.0f;
    }
}

uint32_t KWUIRendererListbox::GetKnobHeightForOneItem() const
{
    const float fBar = mboxPosition.GetHeight() - 2.0f;
    if (!(fBar > 0.0f))
        return 0;
    // An empty list has one knob for all of it.
    const float f = fBar / static_cast<float>(muwTotalLines == 0 ? 1 : muwTotalLines);
    // A bar of 200 and 50 lines give 4 pixels for each line. More lines than pixels round down to
    // 0, so a caller must not divide by the result unchecked.
    return static_cast<uint32_t>(f);
}

float KWUIRendererListbox::PictureWidth(uint32_t ulIndex) const
{
    uint32_t ulSurface = 0;
    // Falls back to the global draw manager so that widths can be measured before the renderer has
    // its own. A missing picture counts as width 0, which leaves the text the full box.
    KWDrawManager* pDraw = mpDraw != nullptr ? mpDraw : KWDrawManager::mpDrawManager;
    if (pDraw == nullptr || !Resources().GetSurfaceForResource(mslResource, ulIndex, ulSurface) || ulSurface == 0)
        return 0.0f;
    return static_cast<float>(pDraw->GetWidth(ulSurface));
}

KWGeoBoundingBox2D KWUIRendererListbox::GetScrollbarPosition() const
{
    // Until Render has built the bar there is none to hit, and the box is all zeros.
    if (mulBarSurface == 0xFFFFFFFFu)
        return KWGeoBoundingBox2D(0, 0, 0, 0);
    const float fRight = mboxPosition.GetBottomRight().x;
    return KWGeoBoundingBox2D(fRight - PictureWidth(0), mboxPosition.GetTopLeft().y, fRight,
                              mboxPosition.GetBottomRight().y);
}

KWGeoBoundingBox2D KWUIRendererListbox::GetKnobPosition() const
{
    // The knob runs one pixel inside the bar at the top, bottom and right. In a box 202 high at y
    // 0, position 0.5 and size 0.25 give 101 to 151.
    const float B = mboxPosition.GetHeight() - 2.0f;
    const float fRight = mboxPosition.GetBottomRight().x - 1.0f;
    const float fTop = mboxPosition.GetTopLeft().y + 1.0f;
    return KWGeoBoundingBox2D(fRight - PictureWidth(3), fTop + B * mfKnobPosition, fRight,
                              fTop + B * (mfKnobPosition + mfKnobSize));
}

uint32_t KWUIRendererListbox::ComputeNumberOfLines(const std::wstring& strText, uint32_t ulFlags) const
{
    const uint32_t ulHeight = LineHeight();
    if (ulHeight == 0)
        return 1;
    const float fIndent = (ulFlags & 0x1000) != 0 ? static_cast<float>(muwIndent) : 0.0f;
    const KWGeoPoint2D& corner = mboxPosition.GetTopLeft();
    const KWGeoBoundingBox2D box(corner.x + fIndent, corner.y,
                                 corner.x + fIndent + mboxPosition.GetWidth() - PictureWidth(0),
                                 corner.y + mboxPosition.GetHeight());
    KWSimpleTextRenderer renderer;
    renderer.SetSilentMode(true);
    renderer.Render(mpFontNormal, strText, box, KWSimpleTextRenderer::kLeft, 0, true);
    // Rounded up, so that a needed height of 30 with lines of 12 takes 3 lines. Text needing no
    // height takes 0.
    const float fLines = std::ceil(renderer.GetNeededBox().GetHeight() / static_cast<float>(ulHeight));
    return fLines > 0.0f ? static_cast<uint32_t>(fLines) : 0u;
}

KWGeoBoundingBox2D KWUIRendererListbox::CalculateTextBox(uint16_t uwFirstLine, uint32_t ulLines, uint32_t ulFlags) const
{
    const float H = static_cast<float>(LineHeight());
    const float fLeft = (ulFlags & 0x1000) != 0 ? static_cast<float>(muwIndent) : 0.0f;
    const KWGeoPoint2D& corner = mboxPosition.GetTopLeft();
    return KWGeoBoundingBox2D(corner.x + fLeft, corner.y + static_cast<float>(uwFirstLine) * H,
                              corner.x + mboxPosition.GetWidth() - PictureWidth(0),
                              corner.y + static_cast<float>(static_cast<uint64_t>(uwFirstLine) + ulLines) * H);
}

bool KWUIRendererListbox::RefreshItem(const std::wstring& strText, uint32_t ulLines, uint32_t ulFlags)
{
    const KWGeoBoundingBox2D text = CalculateTextBox(muwCurrentLine, ulLines, ulFlags);
    const KWGeoBoundingBox2D clipped = mboxPosition.Clip(text);
    // An item with no visible part answers false and leaves the cursor where it was.
    if (!clipped.IsSomewhere() || !(clipped.GetWidth() > 0.0f) || !(clipped.GetHeight() > 0.0f))
        return false;
    static const uint32_t kAlignments[4] = {KWSimpleTextRenderer::kLeft, KWSimpleTextRenderer::kRight,
                                            KWSimpleTextRenderer::kCentered, KWSimpleTextRenderer::kJustified};
    // Only bits 8 and 9 choose the alignment: 0x0200 gives index 2, centered.
    const uint32_t ulAlignment = kAlignments[((ulFlags & 0x0F00) >> 8) & 3];
    const uint32_t ulState = ulFlags & 0x00F0;
    const bool bAlternate = (ulFlags & 0x2000) != 0;
    KWFont* pFont = nullptr;
    // States 16 and 32 share the highlight font. Any other state but 0 finds no font, and the item
    // is not drawn though its lines are still taken up below.
    if (ulState == 16 || ulState == 32)
        pFont = bAlternate ? mpAltFontHighlight : mpFontHighlight;
    else if (ulState == 0)
        pFont = bAlternate ? mpAltFontNormal : mpFontNormal;
    if (pFont != nullptr)
    {
        KWSimpleTextRenderer renderer;
        renderer.Render(pFont, strText, clipped, ulAlignment, 0, true);
    }
    muwCurrentLine = static_cast<uint16_t>(std::min<uint64_t>(static_cast<uint64_t>(muwCurrentLine) + ulLines, 0xFFFF));
    // True only if the whole item fitted; one cut off by the box has been drawn but answers false.
    return clipped == text;
}

void KWUIRendererListbox::BuildKnob(uint16_t uwHeight)
{
    uint32_t aulPieces[3] = {0, 0, 0};
    for (uint32_t i = 0; i < 3; ++i)
        Resources().GetSurfaceForResource(mslResource, 3 + i, aulPieces[i]);
    // All three pieces are needed; otherwise the surface keeps what it had.
    if (aulPieces[0] == 0 || aulPieces[1] == 0 || aulPieces[2] == 0)
        return;
    const float w = mpDraw->GetWidth(mulKnobSurface);
    const float K = uwHeight;
    const float h3 = mpDraw->GetHeight(aulPieces[0]), h5 = mpDraw->GetHeight(aulPieces[2]);
    // The middle piece is blitted twice, into two boxes meeting here. For height 40 and end pieces
    // of 6, this is 34 / 2 = 17, and the boxes cover 6 to 17 and 17 to 34.
    const float fMiddle = static_cast<float>(static_cast<int32_t>(K - h5) / 2);
    KWGeoBoundingBox2D top(0, 0, w, h3), bottom(0, K - h5, w, K), first(0, h3, w, fMiddle), second(0, fMiddle, w, K - h5);
    mpDraw->Blit(aulPieces[0], nullptr, mulKnobSurface, &top, 0);
    mpDraw->Blit(aulPieces[2], nullptr, mulKnobSurface, &bottom, 0);
    mpDraw->Blit(aulPieces[1], nullptr, mulKnobSurface, &first, 0);
    mpDraw->Blit(aulPieces[1], nullptr, mulKnobSurface, &second, 0);
}

// The state id is ignored, and true is answered even when nothing could be drawn.
bool KWUIRendererListbox::Render(KWResourceWidgetID)
{
    if (mpDraw == nullptr || !mboxPosition.IsSomewhere())
        return true;
    uint32_t aulPictures[6] = {0, 0, 0, 0, 0, 0};
    for (uint32_t i = 0; i < 6; ++i)
        if (!Resources().GetSurfaceForResource(mslResource, i, aulPictures[i]) || aulPictures[i] == 0)
            return true;
    const uint16_t uwHeight = static_cast<uint16_t>(std::clamp(mboxPosition.GetHeight(), 0.0f, 65535.0f));
    // Built on the first successful call and then reused. The knob surface gets the full bar
    // height, so any later knob, clamped to the box height, is redrawn in it without a new
    // surface.
    if (mulBarSurface == 0xFFFFFFFFu)
    {
        mulKnobSurface = mpDraw->CreateSurface(mpDraw->GetWidth(aulPictures[3]), uwHeight, 0, false);
        muwKnobDrawnHeight = uwHeight;
        mulBarSurface = mpDraw->CreateSurface(mpDraw->GetWidth(aulPictures[0]), uwHeight, 0, false);
        if (mulBarSurface == 0xFFFFFFFFu || mulKnobSurface == 0xFFFFFFFFu)
            return true;
        const float w = mpDraw->GetWidth(aulPictures[0]);
        const float h0 = mpDraw->GetHeight(aulPictures[0]), h1 = mpDraw->GetHeight(aulPictures[1]);
        const float h2 = mpDraw->GetHeight(aulPictures[2]);
        const float fTopOfLast = static_cast<float>(uwHeight) - h2;
        KWGeoBoundingBox2D top(0, 0, w, h0);
        mpDraw->Blit(aulPictures[0], nullptr, mulBarSurface, &top, 0);
        // A middle piece of no height would never reach the bottom piece.
        for (float y = h0; h1 > 0.0f;)
        {
            KWGeoBoundingBox2D piece(0, y, w, y + h1);
            mpDraw->Blit(aulPictures[1], nullptr, mulBarSurface, &piece, 0);
            y += h1;
            if (!(y < fTopOfLast))
                break;
        }
        // Drawn last because the final middle piece may run past fTopOfLast, and the bottom piece
        // must cover it.
        KWGeoBoundingBox2D bottom(0, fTopOfLast, w, static_cast<float>(uwHeight));
        mpDraw->Blit(aulPictures[2], nullptr, mulBarSurface, &bottom, 0);
        BuildKnob(uwHeight);
    }
    KWGeoBoundingBox2D bar = GetScrollbarPosition();
    mpDraw->Blit(mulBarSurface, nullptr, mulSurface, &bar, KWDF_COLORKEY);
    KWGeoBoundingBox2D knob = GetKnobPosition();
    const uint16_t K = static_cast<uint16_t>(std::clamp(knob.GetHeight(), 0.0f, static_cast<float>(uwHeight)));
    // Scrolling alone changes only the position, so the knob is rebuilt just when its height in
    // whole pixels differs.
    if (K != muwKnobDrawnHeight)
    {
        BuildKnob(K);
        muwKnobDrawnHeight = K;
    }
    // Only the top K rows are taken; below them the surface may still hold a taller knob from
    // before.
    KWGeoBoundingBox2D source(0, 0, mpDraw->GetWidth(mulKnobSurface), K);
    mpDraw->BlitAlphaKeying(mulKnobSurface, &source, mulSurface, &knob, 31, 20, KWDF_COLORKEY);
    return true;
}
