// The scan-line half of the shadow polygon: 16.16 edges stepped column by
// column, a column-sorted event list, the winding walk that finds the lit
// and half-lit spans, the stencil of the masks and the span writers.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "KWDrawManager.h"
#include "RZFastFindGrid.h"
#include "RZMask.h"
#include "RZShadowPolygon.h"
#include "RZSightObstacle.h"

namespace
{
// Truncation towards zero that stays defined for any float.
int32_t ToInt(float f)
{
    if (!(f == f))
        return 0;
    // 2147483520 is the largest float below 2^31. That value and anything above it saturate, so
    // the cast below sees only values that fit.
    if (f >= 2147483520.0f)
        return 2147483647;
    if (f <= -2147483648.0f)
        return -2147483647 - 1;
    // The fraction is dropped towards zero: 7.9 gives 7 and -0.9 gives 0, so the whole range
    // between -1 and 1 lands on column or row 0.
    return static_cast<int32_t>(f);
}

// Keeps the low 32 bits, so a sum past the range wraps, as 2147483648 to -2147483648, where plain
// int arithmetic would be undefined.
int32_t Wrap(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v))); }

int32_t Shift16(int32_t sl) { return Wrap(static_cast<int64_t>(sl) * 65536); }

// The order of the active list: by row, then ordinary edges before
// secondary ones, then by step.
bool Before(const RZdrawIterator* e, const RZdrawIterator* p)
{
    if (e->mslRow != p->mslRow)
        return e->mslRow < p->mslRow;
    // True only for an ordinary edge set against a secondary one. Comparing in both directions
    // can't give true twice, which SortActiveIterators needs in order to end.
    if (e->mubSecondary != p->mubSecondary)
        return p->mubSecondary == 1 && e->mubSecondary == 0;
    // On the same row the edge with the smaller step will be higher one column later, so it is put
    // first already.
    return e->mslStep < p->mslStep;
}

// One pixel of the field colour over a background pixel; a is 2^24 for the field colour alone.
template <bool b16>
uint16_t Blend(uint32_t R, uint32_t G, uint32_t B, uint32_t a, uint16_t background)
{
    const uint32_t b = 0x1000000u - a;
    if (b16)
    {
        const uint32_t br = background >> 11, bg = (background >> 5) & 63, bb = background & 31;
        // Both products are brought to a 16-bit scale: the 8-bit colour loses 16 bits, the 5-bit
        // background 13. With red 255, opacity 192 of 256 and background 31 the sum is 48960 +
        // 15872 = 64832, whose top five bits give 31.
        const uint32_t red = ((R * a) >> 16) + ((br * b) >> 13);
        const uint32_t green = ((G * a) >> 16) + ((bg * b) >> 14);
        const uint32_t blue = ((B * a) >> 16) + ((bb * b) >> 13);
        return static_cast<uint16_t>((red & 0xF800) | ((green & 0xF800) >> 5) | ((blue & 0xF800) >> 11));
    }
    const uint32_t br = (background >> 10) & 31, bg = (background >> 5) & 31, bb = background & 31;
    const uint32_t red = ((R * a) >> 16) + ((br * b) >> 13);
    const uint32_t green = ((G * a) >> 16) + ((bg * b) >> 13);
    const uint32_t blue = ((B * a) >> 16) + ((bb * b) >> 13);
    return static_cast<uint16_t>(((red & 0xF800) >> 1) | ((green & 0xF800) >> 6) | ((blue & 0xF800) >> 11));
}
// The first row of a span: pattern forms start on a row of the column's
// parity and step two rows; false when nothing is left to draw.
template <bool bPattern>
bool StartSpan(int32_t slColumn, int32_t& slFirst, int32_t slLast, int32_t& slAlpha, int32_t slStep,
               int32_t& slRowStep)
{
    // Rows run to slLast inclusive, yet a span needs at least two of them: equal ends draw
    // nothing.
    if (slLast <= slFirst)
        return false;
    slRowStep = 1;
    if (bPattern)
    {
        // Moves to the next row when row and column differ in parity, taking one opacity step
        // along. Column 3 with first row 4 starts on row 5, column 4 on row 4, which gives a
        // checkerboard.
        if (((slFirst ^ slColumn) & 1) != 0)
        {
            ++slFirst;
            slAlpha = Wrap(static_cast<int64_t>(slAlpha) + slStep);
        }
        if (slFirst >= slLast)
            return false;
        slRowStep = 2;
    }
    return true;
}
}  // namespace

// Picks the writers for the surface's pixel format once, so the loops needn't ask per pixel. It
// has to run again when the bit depth or the pattern setting changes. Any depth other than 15, or
// no draw manager, selects the 16-bit forms.
void RZShadowPolygon::ChangeAspect(bool bPattern)
{
    const bool b15 = mpDrawManager != nullptr && mpDrawManager->GetBitDepth() == 15;
    if (b15)
    {
        mpLineWriter = bPattern ? &RZShadowPolygon::DrawVerticalLinePattern15 : &RZShadowPolygon::DrawVerticalLine15;
        mpDoubleWriter =
            bPattern ? &RZShadowPolygon::DrawVerticalLineDoublePattern15 : &RZShadowPolygon::DrawVerticalLineDouble15;
        mpHalfWriter = &RZShadowPolygon::DrawVerticalLineHalf15;
    }
    else
    {
        mpLineWriter = bPattern ? &RZShadowPolygon::DrawVerticalLinePattern16 : &RZShadowPolygon::DrawVerticalLine16;
        mpDoubleWriter =
            bPattern ? &RZShadowPolygon::DrawVerticalLineDoublePattern16 : &RZShadowPolygon::DrawVerticalLineDouble16;
        mpHalfWriter = &RZShadowPolygon::DrawVerticalLineHalf16;
    }
}

void RZShadowPolygon::Resize(uint16_t uwWidth, uint16_t uwHeight)
{
    delete[] mpStencil;
    const size_t size = static_cast<size_t>(uwWidth) * uwHeight;
    // Clears run on whole groups of four bytes: the spare bytes keep the last row's inside the buffer.
    mpStencil = new uint8_t[size + 3];
    // 0xFF reads as -1 in the writers' signed comparison, which is lower than layer 0: an
    // untouched byte lets every layer from 0 to 127 draw.
    std::memset(mpStencil, 0xFF, size + 3);
    mulStencilWidth = uwWidth;
    mulStencilHeight = uwHeight;
}

// Resets the bytes under a screen-relative box to the unmasked value. Columns are widened to
// groups of four, so up to three neighbours on either side are reset too.
void RZShadowPolygon::ClearStencilBuffer(KWGeoBoundingBox2D box)
{
    if (mpStencil == nullptr || !box.IsSomewhere())
        return;
    const int64_t slRoundedWidth = (static_cast<int64_t>(mulStencilWidth) + 3) & ~int64_t(3);
    // Rounds down to a multiple of four, also for negative numbers: 5 gives 4 and -5 gives -8,
    // which the clamp below then lifts to 0.
    int64_t x0 = ToInt(box.GetTopLeft().x) & ~int64_t(3);
    int64_t x1 = (static_cast<int64_t>(ToInt(box.GetBottomRight().x)) + 3) & ~int64_t(3);
    int64_t y0 = ToInt(box.GetTopLeft().y);
    int64_t y1 = ToInt(box.GetBottomRight().y);
    x0 = std::max<int64_t>(x0, 0);
    // The limit is the rounded width, so with 638 columns the last group ends at 640 and covers
    // two bytes of the following row, or the spare ones after the last.
    x1 = std::min<int64_t>(x1, slRoundedWidth);
    y0 = std::max<int64_t>(y0, 0);
    y1 = std::min<int64_t>(y1, mulStencilHeight);
    for (int64_t y = y0; y < y1 && x0 < x1; ++y)
        std::memset(mpStencil + y * mulStencilWidth + x0, 0xFF, static_cast<size_t>(x1 - x0));
}

void RZShadowPolygon::ApplyMasks()
{
    if (!mUnionBox.IsSomewhere() || !mUnionBox.IsIntersecting(mScreenBox))
        return;
    // The far edge is later cut to a whole number and treated as exclusive. With a bottom at 50.6
    // the extra 1 gives 51, so row 50 is still covered.
    KWGeoBoundingBox2D grown(mUnionBox.GetTopLeft().x, mUnionBox.GetTopLeft().y, mUnionBox.GetBottomRight().x + 1.0f,
                             mUnionBox.GetBottomRight().y + 1.0f);
    const KWGeoBoundingBox2D clipped = mScreenBox.Clip(grown);
    if (!clipped.IsSomewhere())
        return;
    const KWGeoVector2D screenMin(mScreenBox.GetTopLeft().x, mScreenBox.GetTopLeft().y);
    // Must come before the masks, or bytes from an earlier position of the field would keep
    // blocking it.
    ClearStencilBuffer(clipped - screenMin);
    if (mpGrid == nullptr)
        return;
    const int32_t slAreas = mlistAreas.Size();
    for (int32_t sl = 0; sl < slAreas; ++sl)
    {
        const uint16_t uwLayer = mlistAreas.Get(sl)->GetLayer();
        // Neighbouring areas on the same layer need the same masks, so the second is skipped. This
        // catches repeats only when equal layers stand next to each other in the list.
        if (sl > 0 && mlistAreas.Get(sl - 1)->GetLayer() == uwLayer)
            continue;
        KWListUnique<RZMask*> masks;
        mpGrid->GetMasksAppliedToBox(masks, uwLayer, clipped);
        const int32_t slMasks = masks.Size();
        for (int32_t m = 0; m < slMasks; ++m)
        {
            const RZMask* pMask = masks.Get(m);
            if (!pMask->mBox.IsIntersecting(clipped))
                continue;
            const KWGeoBoundingBox2D maskBox = clipped.Clip(pMask->mBox);
            // How far into the mask the window begins. Each corner is cut to a whole number
            // separately: a window at 120 on a mask starting at 100.5 skips 20 columns.
            const int32_t slColumn = ToInt(maskBox.GetTopLeft().x) - ToInt(pMask->mBox.GetTopLeft().x);
            const int32_t slRow = ToInt(maskBox.GetTopLeft().y) - ToInt(pMask->mBox.GetTopLeft().y);
            ApplyMaskToStencilBuffer(pMask, maskBox - screenMin, static_cast<uint16_t>(slColumn),
                                     static_cast<uint16_t>(slRow), static_cast<uint8_t>(uwLayer));
        }
    }
}

void RZShadowPolygon::ApplyMaskToStencilBuffer(const RZMask* pMask, const KWGeoBoundingBox2D& box,
                                               uint16_t uwColumnOffset, uint16_t uwRowOffset, uint8_t ubLayer)
{
    if (mpStencil == nullptr || !box.IsSomewhere())
        return;
    int64_t x0 = ToInt(box.GetTopLeft().x), y0 = ToInt(box.GetTopLeft().y);
    int64_t w = ToInt(box.GetWidth()), h = ToInt(box.GetHeight());
    int64_t columnOffset = uwColumnOffset, rowOffset = uwRowOffset;
    // Keep the window inside the stencil; the mask's offsets follow a moved corner.
    if (x0 < 0)
    {
        // A window of 20 columns starting at -5 with offset 3 becomes 15 columns at 0 with offset
        // 8, so the mask doesn't shift on screen.
        columnOffset -= x0;
        w += x0;
        x0 = 0;
    }
    if (y0 < 0)
    {
        rowOffset -= y0;
        h += y0;
        y0 = 0;
    }
    w = std::min<int64_t>(w, static_cast<int64_t>(mulStencilWidth) - x0);
    h = std::min<int64_t>(h, static_cast<int64_t>(mulStencilHeight) - y0);
    if (w <= 0 || h <= 0)
        return;
    pMask->ApplyToBuffer(mpStencil + y0 * mulStencilWidth + x0, mulStencilWidth, static_cast<uint32_t>(w),
                         static_cast<uint32_t>(h), static_cast<uint32_t>(columnOffset),
                         static_cast<uint32_t>(rowOffset), ubLayer);
}

void RZShadowPolygon::ApplyMaskToStencilBufferHalf(const RZMask* pMask, const KWGeoBoundingBox2D& box,
                                                   uint16_t uwColumnOffset, uint16_t uwRowOffset, uint8_t ubLayer)
{
    if (mpStencil == nullptr || !box.IsSomewhere())
        return;
    // The full-size window that lands on the stencil; a box reaching past its
    // edges keeps the part inside, with the mask's offsets following the cut.
    const int64_t left = ToInt(box.GetTopLeft().x), top = ToInt(box.GetTopLeft().y);
    const int64_t x0 = std::max<int64_t>(left, 0), y0 = std::max<int64_t>(top, 0);
    const int64_t x1 = std::min<int64_t>(ToInt(box.GetBottomRight().x), 2 * static_cast<int64_t>(mulStencilWidth));
    const int64_t y1 = std::min<int64_t>(ToInt(box.GetBottomRight().y), 2 * static_cast<int64_t>(mulStencilHeight));
    if (x1 <= x0 || y1 <= y0)
        return;
    // Decode at full size, then keep every second column and row.
    const uint32_t w = static_cast<uint32_t>(x1 - x0), h = static_cast<uint32_t>(y1 - y0);
    std::vector<uint8_t> full(static_cast<size_t>(w) * h, 0);
    pMask->ApplyToBuffer(full.data(), w, w, h, static_cast<uint32_t>(uwColumnOffset + (x0 - left)),
                         static_cast<uint32_t>(uwRowOffset + (y0 - top)), 1);
    // Begins at the first even row, so 3 becomes 4; the even pixels 2x, 2y are the ones that map
    // to stencil cell x, y. Cells not covered keep the value they had.
    for (int64_t y = (y0 + 1) & ~int64_t(1); y < y1; y += 2)
        for (int64_t x = (x0 + 1) & ~int64_t(1); x < x1; x += 2)
            if (full[static_cast<size_t>((y - y0) * w + (x - x0))] != 0)
                mpStencil[static_cast<size_t>(y / 2) * mulStencilWidth + static_cast<size_t>(x / 2)] = ubLayer;
}

// Constructs the edge in pool memory. Construction restores the member defaults, so nothing is
// left over from a slice that used the same memory before.
RZdrawIterator* RZShadowPolygon::NewIterator()
{
    RZdrawIterator* pEdge = new (mpIteratorPool->AllocMem()) RZdrawIterator;
    return pEdge;
}

RZdrawEvent* RZShadowPolygon::NewEvent(int32_t slKind, int32_t slAction, RZdrawIterator* pEdge, int32_t slColumn)
{
    RZdrawEvent* pEvent = new (mpEventPool->AllocMem()) RZdrawEvent;
    pEvent->mslKind = slKind;
    pEvent->mslAction = slAction;
    pEvent->mpEdge = pEdge;
    pEvent->mslColumn = slColumn;
    return pEvent;
}

// Keeps the list sorted by column. Events of one column end up in no particular order, which Sweep
// tolerates because it applies them all before drawing that column.
void RZShadowPolygon::AddEvent(RZdrawEvent* pEvent)
{
    // Binary search: an equal column goes just before the probed event.
    size_t lo = 0, hi = mEvents.size();
    while (lo < hi)
    {
        const size_t mid = lo + (hi - lo) / 2;
        const int32_t c = mEvents[mid]->mslColumn;
        if (pEvent->mslColumn == c)
        {
            lo = mid;
            break;
        }
        if (c < pEvent->mslColumn)
            lo = mid + 1;
        else
            hi = mid;
    }
    mEvents.insert(mEvents.begin() + static_cast<std::ptrdiff_t>(lo), pEvent);
}

// Places a newly reached edge by row, then by step, behind edges that are equal in both.
// SortActiveIterators applies the finer rule about secondary edges once the column is drawn.
void RZShadowPolygon::AddToActiveIterators(RZdrawIterator* pEdge)
{
    auto it = mActiveIterators.begin();
    for (; it != mActiveIterators.end(); ++it)
        if ((*it)->mslRow > pEdge->mslRow || ((*it)->mslRow == pEdge->mslRow && (*it)->mslStep > pEdge->mslStep))
            break;
    mActiveIterators.insert(it, pEdge);
}

void RZShadowPolygon::RemoveFromActiveIterators(RZdrawIterator* pEdge)
{
    auto it = std::find(mActiveIterators.begin(), mActiveIterators.end(), pEdge);
    if (it != mActiveIterators.end())
        mActiveIterators.erase(it);
}

void RZShadowPolygon::SwapActiveIterators(RZdrawIterator* pEdge)
{
    auto it = std::find(mActiveIterators.begin(), mActiveIterators.end(), pEdge);
    if (it != mActiveIterators.end() && it + 1 != mActiveIterators.end())
        std::iter_swap(it, it + 1);
}

// Bubble sort, repeated until a pass makes no swap. From one column to the next only edges that
// crossed are out of place, so few passes are needed.
void RZShadowPolygon::SortActiveIterators()
{
    const size_t n = mActiveIterators.size();
    for (bool bSwapped = true; bSwapped;)
    {
        bSwapped = false;
        for (size_t i = 1; i < n; ++i)
            if (Before(mActiveIterators[i], mActiveIterators[i - 1]))
            {
                std::swap(mActiveIterators[i], mActiveIterators[i - 1]);
                bSwapped = true;
            }
    }
}

// Represents an edge above the top row, which the walk down a column would never meet, by changing
// the starting counter between its two columns. For columns 10 to 40 and a change of 1, the
// counter is one higher from 10 up to 39.
void RZShadowPolygon::AddCounterEvents(int32_t slStart, int32_t slEnd, bool bSecondary, int slChange)
{
    const int32_t slApply = slChange > 0 ? RZdrawEventKind::kStart : RZdrawEventKind::kEnd;
    const int32_t slUndo = slChange > 0 ? RZdrawEventKind::kEnd : RZdrawEventKind::kStart;
    if (slStart > mslFirstColumn)
    {
        RZdrawEvent* pEvent = NewEvent(RZdrawEventKind::kCounter, slApply, nullptr, slStart);
        pEvent->mubCounterClass = bSecondary ? 1 : 0;
        AddEvent(pEvent);
    }
    else
    {
        // The edge already covers the first column, so the starting value is changed at once. The
        // counters must therefore have been set before.
        int16_t& rCounter = bSecondary ? mswCounterB : mswCounterA;
        rCounter = static_cast<int16_t>(rCounter + slChange);
    }
    if (!(slEnd > mslLastColumn))
    {
        RZdrawEvent* pEvent = NewEvent(RZdrawEventKind::kCounter, slUndo, nullptr, slEnd);
        pEvent->mubCounterClass = bSecondary ? 1 : 0;
        AddEvent(pEvent);
    }
}

// Puts the edge into play, through an event at its start or directly in the active list. Start and
// end column must differ, as their distance is the divisor; the callers check this.
void RZShadowPolygon::StartIterator(RZdrawIterator* pEdge)
{
    mIterators.push_back(pEdge);
    // From column 10, row 20 to column 14, row 30 the step is 10 * 65536 / 4 = 163840, or 2.5
    // rows.
    pEdge->mslStep = Wrap((static_cast<int64_t>(pEdge->mslEndRow - static_cast<int64_t>(pEdge->mslStartRow)) * 65536) /
                          (static_cast<int64_t>(pEdge->mslEndColumn) - pEdge->mslStartColumn));
    if (pEdge->mslStartColumn > mslFirstColumn)
    {
        pEdge->mslRow = Shift16(pEdge->mslStartRow);
        AddEvent(NewEvent(RZdrawEventKind::kEdge, RZdrawEventKind::kStart, pEdge, pEdge->mslStartColumn));
    }
    else
    {
        // The edge began at or before the first column, so its row is carried forward: start row
        // 20, 4 columns to the left and 2.5 rows per column give row 30.
        pEdge->mslRow = Wrap(static_cast<int64_t>(Shift16(pEdge->mslStartRow)) +
                             (static_cast<int64_t>(mslFirstColumn) - pEdge->mslStartColumn) * pEdge->mslStep);
        mActiveIterators.push_back(pEdge);
    }
}

void RZShadowPolygon::CreateIterator(const KWGeoPoint2D& a, const KWGeoPoint2D& b, bool bSecondary)
{
    // Edges are stored left to right, and the original sense survives in the direction: from
    // column 40 to column 10 the edge starts at 10 with direction 1 and counts -1.
    const bool bSwap = a.x > b.x;
    const KWGeoPoint2D& s = bSwap ? b : a;
    const KWGeoPoint2D& e = bSwap ? a : b;
    const uint8_t ubDirection = bSwap ? 1 : 0;
    const int32_t slStartColumn = ToInt(s.x), slEndColumn = ToInt(e.x);
    const int32_t slStartRow = ToInt(s.y), slEndRow = ToInt(e.y);
    // An edge within a single column crosses no column, so it can't change the winding; the same
    // test keeps the divisor in StartIterator from being 0.
    if (slStartColumn > mslLastColumn || slEndColumn < mslFirstColumn || slStartColumn == slEndColumn)
        return;
    if (slStartRow > mslBottomRow && slEndRow > mslBottomRow)
        return;
    if (slStartRow <= mslTopRow && slEndRow <= mslTopRow)
    {
        AddCounterEvents(slStartColumn, slEndColumn, bSecondary, ubDirection == 0 ? 1 : -1);
        return;
    }
    // A rise of 40000 rows across one column would need a step of 2621440000, past the 32-bit
    // range; 32767 rows still fit.
    if (std::llabs(static_cast<int64_t>(slEndRow) - slStartRow) > 32767)
    {
        // Split steep edges before their 16.16 step could overflow; pieces keep the edge's direction.
        auto piece = [&](const KWGeoPoint2D& p, const KWGeoPoint2D& q) {
            if (bSwap)
                CreateIterator(q, p, bSecondary);
            else
                CreateIterator(p, q, bSecondary);
        };
        auto atRow = [&](float y) { return KWGeoPoint2D(s.x + (y - s.y) * (e.x - s.x) / (e.y - s.y), y); };
        // What lies above row 0 is replaced by a level piece on row 0 over the same columns, so
        // its winding isn't lost. The rest runs from the crossing point and, if still too steep,
        // is split again by the recursive call.
        if (s.y < 0.0f)
        {
            const KWGeoPoint2D c = atRow(0.0f);
            piece(KWGeoPoint2D(s.x, 0.0f), c);
            piece(c, e);
        }
        else if (s.y > 1000.0f)
            piece(atRow(1000.0f), e);
        else if (e.y < 0.0f)
        {
            const KWGeoPoint2D c = atRow(0.0f);
            piece(s, c);
            piece(c, KWGeoPoint2D(e.x, 0.0f));
        }
        else if (e.y > 1000.0f)
            piece(s, atRow(1000.0f));
        return;
    }
    RZdrawIterator* pEdge = NewIterator();
    pEdge->mubDirection = ubDirection;
    pEdge->mubLimit = 0;
    pEdge->mubSecondary = bSecondary ? 1 : 0;
    pEdge->mslStartColumn = slStartColumn;
    pEdge->mslStartRow = slStartRow;
    pEdge->mslEndColumn = slEndColumn;
    pEdge->mslEndRow = slEndRow;
    StartIterator(pEdge);
    if (slEndColumn < mslLastColumn)
        AddEvent(NewEvent(RZdrawEventKind::kEdge, RZdrawEventKind::kEnd, pEdge, slEndColumn));
}

// Makes an edge of the field's outline. Its direction is the reverse of CreateIterator's: 1 when
// the side runs left to right, so such a side lowers both counters and one running back raises
// them.
void RZShadowPolygon::CreateLimitIterator(const KWGeoPoint2D& a, const KWGeoPoint2D& b)
{
    const bool bSwap = a.x > b.x;
    const KWGeoPoint2D& s = bSwap ? b : a;
    const KWGeoPoint2D& e = bSwap ? a : b;
    const int32_t slStartColumn = ToInt(s.x), slEndColumn = ToInt(e.x);
    if (slStartColumn == slEndColumn)
        return;
    RZdrawIterator* pEdge = NewIterator();
    pEdge->mubDirection = bSwap ? 0 : 1;
    pEdge->mubLimit = 1;
    // Counted as secondary only for sorting: on an equal row the outline comes after ordinary
    // edges. The walk checks mubLimit first and changes both counters.
    pEdge->mubSecondary = 1;
    pEdge->mslStartColumn = slStartColumn;
    pEdge->mslStartRow = ToInt(s.y);
    pEdge->mslEndColumn = slEndColumn;
    pEdge->mslEndRow = ToInt(e.y);
    StartIterator(pEdge);
    if (slEndColumn <= mslLastColumn)
        AddEvent(NewEvent(RZdrawEventKind::kEdge, RZdrawEventKind::kEnd, pEdge, slEndColumn));
}

// Makes an edge that carries opacity along a side of the field. It never enters the active list:
// Sweep reads the opacity from one upper and one lower edge per column and interpolates between
// them.
void RZShadowPolygon::CreateAlphaIterator(const KWGeoPoint2D& a, int32_t slAlphaA, const KWGeoPoint2D& b,
                                          int32_t slAlphaB)
{
    const bool bSwap = a.x > b.x;
    const KWGeoPoint2D& s = bSwap ? b : a;
    const KWGeoPoint2D& e = bSwap ? a : b;
    const int32_t slStartAlpha = bSwap ? slAlphaB : slAlphaA, slEndAlpha = bSwap ? slAlphaA : slAlphaB;
    const int32_t slStartColumn = ToInt(s.x), slEndColumn = ToInt(e.x);
    if (slStartColumn == slEndColumn || slStartColumn > mslLastColumn || !(slEndColumn > mslFirstColumn))
        return;
    RZdrawIterator* pEdge = NewIterator();
    pEdge->mubDirection = bSwap ? 0 : 1;
    pEdge->mslStartColumn = slStartColumn;
    pEdge->mslStartRow = ToInt(s.y);
    pEdge->mslEndColumn = slEndColumn;
    pEdge->mslEndRow = ToInt(e.y);
    const int64_t slColumns = static_cast<int64_t>(slEndColumn) - slStartColumn;
    pEdge->mslStep = Wrap((static_cast<int64_t>(pEdge->mslEndRow) - pEdge->mslStartRow) * 65536 / slColumns);
    pEdge->mslAlpha = Shift16(slStartAlpha);
    // From 4 to 192 across 94 columns the opacity climbs 188 * 65536 / 94 = 131072, that is 2
    // units per column.
    pEdge->mslAlphaStep = Wrap((static_cast<int64_t>(slEndAlpha) - slStartAlpha) * 65536 / slColumns);
    pEdge->mslRow = Shift16(pEdge->mslStartRow);
    if (slStartColumn > mslFirstColumn)
    {
        // No end event is made: the next edge on the same side replaces this one when its column
        // comes.
        AddEvent(NewEvent(RZdrawEventKind::kOpacity,
                          pEdge->mubDirection == 1 ? RZdrawEventKind::kStart : RZdrawEventKind::kEnd, pEdge,
                          slStartColumn));
    }
    else
    {
        const int64_t slAdvance = static_cast<int64_t>(mslFirstColumn) - slStartColumn;
        pEdge->mslRow = Wrap(pEdge->mslRow + slAdvance * pEdge->mslStep);
        pEdge->mslAlpha = Wrap(pEdge->mslAlpha + slAdvance * pEdge->mslAlphaStep);
        (pEdge->mubDirection == 1 ? mpTopAlpha : mpBottomAlpha) = pEdge;
    }
}

// Joins two points on the area's border along the border itself, going right along the top, down,
// left along the bottom and up. Only top parts become edges: the vertical sides cross no columns,
// and the walk would meet the bottom last, when nothing remains to be drawn. The order of the
// points matters, because a trip that passes the whole top adds its full width.
void RZShadowPolygon::CreateIteratorAroundBox(const KWGeoPoint2D& p, uint8_t& ubSideP, const KWGeoPoint2D& q,
                                              uint8_t& ubSideQ, bool bSecondary)
{
    const KWGeoBoundingBox2D& rel = mpCurrentArea->mRelativeBox;
    const KWGeoPoint2D TL = rel.GetTopLeft();
    const KWGeoPoint2D TR(rel.GetBottomRight().x, rel.GetTopLeft().y);
    using namespace RZprojectionSide;
    switch (ubSideP)
    {
    case kTop:
        if (ubSideQ == kTop)
        {
            // The tolerance of 0.001 lets two nearly equal points join directly. With the top from
            // 0 to 100, going from 80 to 20 takes the long way: 80 to 100, then 0 to 20.
            if (p.x <= q.x + 0.001f)
                CreateIterator(p, q, bSecondary);
            else
            {
                CreateIterator(p, TR, bSecondary);
                CreateIterator(TL, q, bSecondary);
            }
        }
        else if (ubSideQ == kRight || ubSideQ == kBottom || ubSideQ == kLeft)
            CreateIterator(p, TR, bSecondary);
        break;
    case kRight:
        if (ubSideQ == kTop)
            CreateIterator(TL, q, bSecondary);
        else if (ubSideQ == kRight && p.y - 0.001f > q.y)
            CreateIterator(TL, TR, bSecondary);
        break;
    case kBottom:
        if (ubSideQ == kTop)
            CreateIterator(TL, q, bSecondary);
        else if (ubSideQ == kRight)
            CreateIterator(TL, TR, bSecondary);
        else if (ubSideQ == kBottom && q.x > p.x + 0.001f)
            CreateIterator(TL, TR, bSecondary);
        break;
    case kLeft:
        if (ubSideQ == kTop)
            CreateIterator(TL, q, bSecondary);
        else if (ubSideQ == kRight || ubSideQ == kBottom)
            CreateIterator(TL, TR, bSecondary);
        else if (ubSideQ == kLeft && q.y > p.y + 0.001f)
            CreateIterator(TL, TR, bSecondary);
        break;
    default:
        break;
    }
}

// Forgets everything made for one area. The lists and opacity pointers are emptied together with
// the pools, since they would otherwise point at released memory; the silhouettes themselves stay
// for the next area.
void RZShadowPolygon::CleanUpSlice()
{
    mIterators.clear();
    mActiveIterators.clear();
    mEvents.clear();
    mpTopAlpha = mpBottomAlpha = nullptr;
    mpIteratorPool->FreeAll();
    mpEventPool->FreeAll();
    const int32_t slCount = mlistVisibleObstacles.Size();
    for (int32_t sl = 0; sl < slCount; ++sl)
        mlistVisibleObstacles[sl]->mProjectedBoundaries.clear();
}

// Adds the outline of an obstacle's top plane as shadow edges. Walking it backwards reverses every
// edge, so it changes the counters by the opposite amount of the forward walk.
void RZShadowPolygon::PlaneOutline(const RZSightObstacle* pObstacle, bool bBackwards, bool bTwice)
{
    const RZSectorPlane* pSector = pObstacle != nullptr ? pObstacle->mpSectorPlane : nullptr;
    if (pSector == nullptr)
        return;
    const uint32_t n = pSector->Size();
    if (n == 0)
        return;
    const KWGeoVector2D screenMin(mScreenBox.GetTopLeft().x, mScreenBox.GetTopLeft().y);
    auto at = [&](uint32_t i) { return pSector->Get(i) - screenMin; };
    for (uint32_t k = 0; k < n; ++k)
    {
        // Backwards: 0 -> n-1, n-1 -> n-2, ... 1 -> 0; forwards: n-1 -> 0, 0 -> 1, ...
        const uint32_t from = bBackwards ? (n - k) % n : (k + n - 1) % n;
        const uint32_t to = bBackwards ? (2 * n - k - 1) % n : k;
        CreateIterator(at(from), at(to), true);
        // The same edge again for counter A, so both counters change inside the outline and not
        // just B.
        if (bTwice)
            CreateIterator(at(from), at(to), false);
    }
}

// Gathers what the sweep needs beyond the projected shadows: limit edges, plane outlines and
// opacity edges. It must come after the slice bounds are set and before any Display variant.
void RZShadowPolygon::PrepareSlice(RZprojectionArea* pArea)
{
    mpCurrentArea = pArea;
    const KWGeoVector2D screenMin(mScreenBox.GetTopLeft().x, mScreenBox.GetTopLeft().y);
    const KWGeoPolygon2DList& clipped = pArea->mClippedPolygon;
    const uint32_t n = clipped.Size();
    for (uint32_t ul = 0; ul < n; ++ul)
        CreateLimitIterator(clipped.Get(ul == 0 ? n - 1 : ul - 1) - screenMin, clipped.Get(ul) - screenMin);

    KWListUnique<RZSector*> planes;
    if (mpGrid != nullptr)
        mpGrid->GetSectors(planes, 0, pArea->mScreenBox, RZSectorType::kPlane);
    const RZSightObstacle* pOwn = pArea->mpObstacle;
    const uint16_t uwLayer = pArea->GetLayer();
    const uint16_t uwTopLayer = mpGrid != nullptr ? mpGrid->GetTopLayer() : 0;
    auto others = [&]() {
        const int32_t slCount = planes.Size();
        for (int32_t sl = 0; sl < slCount; ++sl)
        {
            const RZSightObstacle* pObstacle = static_cast<const RZSectorPlane*>(planes.Get(sl))->mpObstacle;
            if (pObstacle == nullptr || pObstacle == pOwn)
                continue;
            // Planes on lower layers are left out, as is the layer just below the grid's top
            // layer.
            if (pObstacle->muwLayer >= uwLayer && pObstacle->muwLayer != static_cast<uint16_t>(uwTopLayer - 1))
                PlaneOutline(pObstacle, false, false);
        }
    };
    // The eye height decides the outlines: at or below 0 they touch counter B only, with the
    // area's own plane backwards.
    if (mfEyeHeight <= 0.0f)
    {
        PlaneOutline(pOwn, true, false);
        others();
    }
    else if (pOwn == nullptr)
    {
        const int32_t slCount = planes.Size();
        for (int32_t sl = 0; sl < slCount; ++sl)
            PlaneOutline(static_cast<const RZSectorPlane*>(planes.Get(sl))->mpObstacle, false, false);
    }
    else
    {
        PlaneOutline(pOwn, true, true);
        others();
    }

    // Most opaque at the eye, fading to 4 / 256 at the rim.
    int32_t slAlpha = muwOpacity;
    // An area with a smaller radius starts weaker in proportion: 200 against 400 turns 192 into
    // 96. The result doesn't go under the rim's 4.
    if (pArea->mfFullRadius < mfRadius)
        slAlpha = std::max<int32_t>(4, ToInt(pArea->mfFullRadius * static_cast<float>(muwOpacity) / mfRadius));
    const KWGeoPolygon2DList& polygon = pArea->mPolygon;
    const uint32_t m = polygon.Size();
    for (uint32_t ul = 0; ul < m; ++ul)
    {
        const uint32_t prev = ul == 0 ? m - 1 : ul - 1;
        const KWGeoPoint2D a = polygon.Get(prev) - screenMin, b = polygon.Get(ul) - screenMin;
        // Vertex 0 carries the opacity of the eye. The two sides that meet there fade towards 4,
        // and the remaining sides along the rim hold 4 throughout.
        if (ul == 0)
            CreateAlphaIterator(a, 4, b, slAlpha);
        else if (prev == 0)
            CreateAlphaIterator(a, slAlpha, b, 4);
        else
            CreateAlphaIterator(a, 4, b, 4);
    }
    // Edges that began at or before the first column were appended unsorted, while the walk relies
    // on order from top to bottom.
    SortActiveIterators();
}

// Tests the far corner of a span in the stencil, destination and background. slScale is 1 for
// double size, 0 for normal and -1 for half. A span that doesn't fit is dropped whole, not
// shortened, and the writers rely on this instead of testing each pixel.
bool RZShadowPolygon::SpanFits(int32_t slColumn, int32_t slFirst, int32_t slLast, int32_t slScale,
                               int32_t slBackgroundShift) const
{
    if (slColumn < 0 || slFirst < 0)
        return false;
    const int64_t x = slColumn / (slScale < 0 ? 2 : 1), y = slLast / (slScale < 0 ? 2 : 1);
    // Double size fills two columns and two rows, so the higher one counts: column 319 needs
    // destination column 639.
    const int64_t dx = slScale > 0 ? 2 * x + 1 : x, dy = slScale > 0 ? 2 * y + 1 : y;
    if (x >= mulStencilWidth || y >= mulStencilHeight || dx >= mDestinationViewport.muwWidth ||
        dy >= mDestinationViewport.muwHeight)
        return false;
    return static_cast<int64_t>(slColumn) + mulOriginX + slBackgroundShift < mBackgroundViewport.muwWidth &&
           static_cast<int64_t>(slLast) + mulOriginY + slBackgroundShift < mBackgroundViewport.muwHeight;
}

template <bool b16, bool bPattern>
void RZShadowPolygon::WriteSpan(uint16_t uwLayer, int32_t slColumn, int32_t slFirst, int32_t slLast,
                                int32_t slAlpha, int32_t slStep)
{
    int32_t slRowStep = 1;
    if (!StartSpan<bPattern>(slColumn, slFirst, slLast, slAlpha, slStep, slRowStep))
        return;
    if (!SpanFits(slColumn, slFirst, slLast, 0, 0))
        return;
    const int8_t sbLayer = static_cast<int8_t>(uwLayer & 0xFF);
    const uint32_t R = muwRed, G = muwGreen, B = muwBlue;
    uint32_t a = static_cast<uint32_t>(slAlpha);
    // Unsigned arithmetic lets a negative step wrap to the right sum. Pattern forms skip a row, so
    // they take two steps at a time.
    const uint32_t step = static_cast<uint32_t>(slStep) * static_cast<uint32_t>(slRowStep);
    const uint8_t* pStencil = mpStencil + static_cast<size_t>(slFirst) * mulStencilWidth + slColumn;
    uint16_t* pDestination = mpuwDestination + static_cast<size_t>(slFirst) * mulDestinationPitch + slColumn;
    const uint16_t* pBackground =
        mpuwBackground + static_cast<size_t>(slFirst + mulOriginY) * mulBackgroundPitch + slColumn + mulOriginX;
    for (int32_t y = slFirst; y <= slLast; y += slRowStep)
    {
        // A masked pixel stays as it is. With a stencil value of 2, areas on layers 0 to 2 are
        // held back and layer 3 draws.
        if (static_cast<int8_t>(*pStencil) < sbLayer)
            *pDestination = Blend<b16>(R, G, B, a, *pBackground);
        // Opacity moves on even when the pixel was masked, so it depends on the row alone.
        a += step;
        pStencil += static_cast<size_t>(mulStencilWidth) * slRowStep;
        pDestination += static_cast<size_t>(mulDestinationPitch) * slRowStep;
        pBackground += static_cast<size_t>(mulBackgroundPitch) * slRowStep;
    }
}

template <bool b16, bool bPattern>
void RZShadowPolygon::WriteSpanDouble(uint16_t uwLayer, int32_t slColumn, int32_t slFirst, int32_t slLast,
                                      int32_t slAlpha, int32_t slStep)
{
    int32_t slRowStep = 1;
    if (!StartSpan<bPattern>(slColumn, slFirst, slLast, slAlpha, slStep, slRowStep))
        return;
    if (!SpanFits(slColumn, slFirst, slLast, 1, 0))
        return;
    const int8_t sbLayer = static_cast<int8_t>(uwLayer & 0xFF);
    uint32_t a = static_cast<uint32_t>(slAlpha);
    for (int32_t y = slFirst; y <= slLast; y += slRowStep)
    {
        if (static_cast<int8_t>(mpStencil[static_cast<size_t>(y) * mulStencilWidth + slColumn]) < sbLayer)
        {
            const uint16_t background =
                mpuwBackground[static_cast<size_t>(y + mulOriginY) * mulBackgroundPitch + slColumn + mulOriginX];
            const uint16_t pixel = Blend<b16>(muwRed, muwGreen, muwBlue, a, background);
            // Stencil and background were read at single size; the result fills four destination
            // pixels, starting at twice the column and twice the row.
            uint16_t* p = mpuwDestination + static_cast<size_t>(2 * y) * mulDestinationPitch + 2 * slColumn;
            p[0] = p[1] = pixel;
            p[mulDestinationPitch] = p[mulDestinationPitch + 1] = pixel;
        }
        a += static_cast<uint32_t>(slStep) * static_cast<uint32_t>(slRowStep);
    }
}

template <bool b16>
void RZShadowPolygon::WriteSpanHalf(uint16_t uwLayer, int32_t slColumn, int32_t slFirst, int32_t slLast,
                                    int32_t slAlpha, int32_t slStep)
{
    if (slLast <= slFirst || !SpanFits(slColumn, slFirst, slLast, -1, 1))
        return;
    const int8_t sbLayer = static_cast<int8_t>(uwLayer & 0xFF);
    uint32_t a = static_cast<uint32_t>(slAlpha);
    for (int32_t y = slFirst; y <= slLast; y += 2)
    {
        const size_t sx = static_cast<size_t>(slColumn / 2), sy = static_cast<size_t>(y / 2);
        if (static_cast<int8_t>(mpStencil[sy * mulStencilWidth + sx]) < sbLayer)
        {
            // For even coordinates this is the lower right pixel of the two by two block that
            // shrinks into one; SpanFits was asked for a shift of 1 to cover it.
            const uint16_t background =
                mpuwBackground[static_cast<size_t>(y + mulOriginY + 1) * mulBackgroundPitch + slColumn + mulOriginX + 1];
            mpuwDestination[sy * mulDestinationPitch + sx] = Blend<b16>(muwRed, muwGreen, muwBlue, a, background);
        }
        a += 2u * static_cast<uint32_t>(slStep);
    }
}

// The named writers only fix the template flags, pixel format first and pattern second, so that
// ChangeAspect can store their addresses in a Writer.
void RZShadowPolygon::DrawVerticalLine15(uint16_t l, int32_t c, int32_t f, int32_t t, int32_t a, int32_t s)
{
    WriteSpan<false, false>(l, c, f, t, a, s);
}
void RZShadowPolygon::DrawVerticalLine16(uint16_t l, int32_t c, int32_t f, int32_t t, int32_t a, int32_t s)
{
    WriteSpan<true, false>(l, c, f, t, a, s);
}
void RZShadowPolygon::DrawVerticalLinePattern15(uint16_t l, int32_t c, int32_t f, int32_t t, int32_t a, int32_t s)
{
    WriteSpan<false, true>(l, c, f, t, a, s);
}
void RZShadowPolygon::DrawVerticalLinePattern16(uint16_t l, int32_t c, int32_t f, int32_t t, int32_t a, int32_t s)
{
    WriteSpan<true, true>(l, c, f, t, a, s);
}
void RZShadowPolygon::DrawVerticalLineDouble15(uint16_t l, int32_t c, int32_t f, int32_t t, int32_t a, int32_t s)
{
    WriteSpanDouble<false, false>(l, c, f, t, a, s);
}
void RZShadowPolygon::DrawVerticalLineDouble16(uint16_t l, int32_t c, int32_t f, int32_t t, int32_t a, int32_t s)
{
    WriteSpanDouble<true, false>(l, c, f, t, a, s);
}
void RZShadowPolygon::DrawVerticalLineDoublePattern15(uint16_t l, int32_t c, int32_t f, int32_t t, int32_t a,
                                                      int32_t s)
{
    WriteSpanDouble<false, true>(l, c, f, t, a, s);
}
void RZShadowPolygon::DrawVerticalLineDoublePattern16(uint16_t l, int32_t c, int32_t f, int32_t t, int32_t a,
                                                      int32_t s)
{
    WriteSpanDouble<true, true>(l, c, f, t, a, s);
}
void RZShadowPolygon::DrawVerticalLineHalf15(uint16_t l, int32_t c, int32_t f, int32_t t, int32_t a, int32_t s)
{
    WriteSpanHalf<false>(l, c, f, t, a, s);
}
void RZShadowPolygon::DrawVerticalLineHalf16(uint16_t l, int32_t c, int32_t f, int32_t t, int32_t a, int32_t s)
{
    WriteSpanHalf<true>(l, c, f, t, a, s);
}

void RZShadowPolygon::DrawVerticalLineWireframe16(uint16_t uwLayer, int32_t slColumn, int32_t slFirst, int32_t slLast,
                                                  int32_t slAlpha, int32_t slStep)
{
    if (slLast <= slFirst || !SpanFits(slColumn, slFirst, slLast, 0, 0))
        return;
    // Only the two ends of the span, each blended as by the line writer.
    const uint32_t ulEnd = static_cast<uint32_t>(slAlpha) + static_cast<uint32_t>(slStep) * static_cast<uint32_t>(slLast - slFirst);
    const int8_t sbLayer = static_cast<int8_t>(uwLayer & 0xFF);
    // The last row's opacity is computed directly: 10 rows at a step of -65536 lower it by 10
    // units. Each end has its own stencil test.
    for (const auto& [slRow, ulAlpha] : {std::pair{slFirst, static_cast<uint32_t>(slAlpha)}, std::pair{slLast, ulEnd}})
        if (static_cast<int8_t>(mpStencil[static_cast<size_t>(slRow) * mulStencilWidth + slColumn]) < sbLayer)
            mpuwDestination[static_cast<size_t>(slRow) * mulDestinationPitch + slColumn] = Blend<true>(
                muwRed, muwGreen, muwBlue, ulAlpha,
                mpuwBackground[static_cast<size_t>(slRow + mulOriginY) * mulBackgroundPitch + slColumn + mulOriginX]);
}

// Draws the slice column by column. For each one it applies the events due, walks the active edges
// from top to bottom to find the spans, draws them, and then moves the edges one stride on.
void RZShadowPolygon::Sweep(RZprojectionArea* pArea, Writer writer, int32_t slStride)
{
    if (mpDrawManager == nullptr || mpStencil == nullptr)
        return;
    const uint16_t uwLayer = pArea->GetLayer();
    size_t ulNextEvent = 0;
    const bool bHalf = slStride == 2;
    for (int32_t x = mslFirstColumn; x <= mslLastColumn;)
    {
        // Also takes events from a column that a stride of 2 jumped over.
        while (ulNextEvent < mEvents.size() && mEvents[ulNextEvent]->mslColumn <= x)
        {
            const RZdrawEvent* pEvent = mEvents[ulNextEvent++];
            switch (pEvent->mslKind)
            {
            case RZdrawEventKind::kCounter:
            {
                int16_t& rCounter = pEvent->mubCounterClass == 0 ? mswCounterA : mswCounterB;
                rCounter = static_cast<int16_t>(rCounter + (pEvent->mslAction == RZdrawEventKind::kStart ? 1 : -1));
                break;
            }
            case RZdrawEventKind::kOpacity:
                (pEvent->mslAction == RZdrawEventKind::kStart ? mpTopAlpha : mpBottomAlpha) = pEvent->mpEdge;
                break;
            default:
                if (pEvent->mslAction == RZdrawEventKind::kStart)
                    AddToActiveIterators(pEvent->mpEdge);
                else if (pEvent->mslAction == RZdrawEventKind::kEnd)
                    RemoveFromActiveIterators(pEvent->mpEdge);
                else
                    SwapActiveIterators(pEvent->mpEdge);
                break;
            }
        }

        // The winding walk: depth counts shadows of the feet, shade those of the head.
        int32_t slDepth = mswCounterA, slShade = mswCounterB;
        bool bInside = false;
        int iClass = 0;  // 0 none, 1 lit, 2 half-lit
        int32_t slSpanStart = 0;
        // Lets the first span begin at the top row at the earliest, even if its edge lies higher.
        int32_t slPreviousLast = mslTopRow - 1;
        // Reset for every column: the surfaces are requested when a column draws its first span,
        // and a column without spans never asks for them.
        bool bLocked = false, bStopped = false, bOpacity = false;
        int32_t slY0 = 0, slAlphaTop = 0, slAlphaStep = 0;
        auto draw = [&](int32_t slFirst, int32_t slLast, bool bHalfLit) {
            if (slFirst > slLast || bStopped)
                return;
            if (!bLocked)
            {
                if (!mpDrawManager->GetSurfaceViewport(mulDestinationSurface, mDestinationViewport, 0))
                {
                    bStopped = true;
                    return;
                }
                if (!mpDrawManager->GetSurfaceViewport(mulBackgroundSurface, mBackgroundViewport, 0))
                {
                    mpDrawManager->ReleaseSurfaceViewport(mDestinationViewport);
                    bStopped = true;
                    return;
                }
                // The stencil is addressed like the destination: a stencil of another width would misplace it.
                if (slStride == 1 && writer != mpDoubleWriter && mDestinationViewport.muwWidth != mulStencilWidth)
                {
                    mpDrawManager->ReleaseSurfaceViewport(mBackgroundViewport);
                    mpDrawManager->ReleaseSurfaceViewport(mDestinationViewport);
                    bStopped = true;
                    return;
                }
                mpuwDestination = mDestinationViewport.mpuwPixels;
                mulDestinationPitch = mDestinationViewport.mulPitch / 2;
                mpuwBackground = mBackgroundViewport.mpuwPixels;
                mulBackgroundPitch = mBackgroundViewport.mulPitch / 2;
                bLocked = true;
            }
            // Worked out once per column. With the upper edge at row 10 and opacity 4, the lower
            // at row 104 and 192, each row adds 188 / 94 = 2 units; a span from row 20 starts with
            // 24.
            if (!bOpacity)
            {
                bOpacity = true;
                if (mpTopAlpha != nullptr && mpBottomAlpha != nullptr)
                {
                    slY0 = mpTopAlpha->GetRow();
                    const int32_t slDelta = mpBottomAlpha->GetRow() - slY0;
                    slAlphaTop = mpTopAlpha->mslAlpha;
                    slAlphaStep = slDelta == 0 ? 0
                                               : Wrap((static_cast<int64_t>(mpBottomAlpha->mslAlpha) - slAlphaTop) /
                                                      slDelta);
                }
            }
            const int32_t slAlpha =
                slY0 < slFirst ? Wrap(slAlphaTop + static_cast<int64_t>(slAlphaStep) * (slFirst - slY0)) : slAlphaTop;
            // The writers read the colour from the members, so half-lit spans halve it there and
            // restore it afterwards; the opacity is unchanged.
            if (bHalfLit)
            {
                const uint16_t r = muwRed, g = muwGreen, b = muwBlue;
                muwRed = r >> 1;
                muwGreen = g >> 1;
                muwBlue = b >> 1;
                (this->*writer)(uwLayer, x, slFirst, slLast, slAlpha, slAlphaStep);
                muwRed = r;
                muwGreen = g;
                muwBlue = b;
            }
            else
                (this->*writer)(uwLayer, x, slFirst, slLast, slAlpha, slAlphaStep);
        };
        for (const RZdrawIterator* pEdge : mActiveIterators)
        {
            const int32_t slChange = pEdge->mubDirection == 0 ? 1 : -1;
            if (pEdge->mubLimit != 0)
            {
                // Crossing the outline turns inside into outside or back and shifts both counters.
                // Starting at 1 and 1, an upper side of direction 1 brings both to 0, and the
                // column is lit from there.
                bInside = !bInside;
                slDepth += slChange;
                slShade += slChange;
            }
            else if (pEdge->mubSecondary == 0)
                slDepth += slChange;
            else
                slShade += slChange;
            // Depth 0 is lit whatever the shade; otherwise shade 0 gives half-lit, and with both
            // non-zero nothing is drawn.
            const int iNew = !bInside ? 0 : slDepth == 0 ? 1 : slShade == 0 ? 2 : 0;
            if (iNew == iClass)
                continue;
            const int32_t slRow = pEdge->GetRow();
            if (iClass != 0)
            {
                // A span ends on the edge's row inclusive, so the next starts one row lower: after
                // 10 to 25 comes 26. A span still open after the last edge isn't drawn.
                draw(slSpanStart, slRow, iClass == 2);
                slPreviousLast = slRow;
            }
            if (iNew != 0)
            {
                slSpanStart = std::max(slRow, slPreviousLast + 1);
                // Half size keeps even rows only, so an odd start moves down by one.
                if (bHalf && (slSpanStart & 1) != 0)
                    ++slSpanStart;
            }
            iClass = iNew;
        }
        if (bLocked)
        {
            mpDrawManager->ReleaseSurfaceViewport(mDestinationViewport);
            mpDrawManager->ReleaseSurfaceViewport(mBackgroundViewport);
        }
        if (bStopped)
            return;

        for (RZdrawIterator* pEdge : mActiveIterators)
            pEdge->mslRow = Wrap(static_cast<int64_t>(pEdge->mslRow) + static_cast<int64_t>(pEdge->mslStep) * slStride);
        SortActiveIterators();
        x += slStride;
        if (x > mslLastColumn)
            break;
        // Moved before the events of the next column, so an edge that takes over there starts from
        // its own exact values.
        for (RZdrawIterator* pAlpha : {mpTopAlpha, mpBottomAlpha})
            if (pAlpha != nullptr)
            {
                pAlpha->mslRow = Wrap(static_cast<int64_t>(pAlpha->mslRow) + static_cast<int64_t>(pAlpha->mslStep) * slStride);
                pAlpha->mslAlpha =
                    Wrap(static_cast<int64_t>(pAlpha->mslAlpha) + static_cast<int64_t>(pAlpha->mslAlphaStep) * slStride);
            }
    }
}

// Moves forward to a line and position by decoding every code in between, since a code may build
// on the colour before it. The target must lie inside the block, because no length is passed in.
void RZShadowPolygon::AdvanceInBackgroundBlock(RZbackgroundPosition* pPosition, uint16_t uwLine,
                                               uint16_t uwPosition)
{
    if (pPosition == nullptr || pPosition->mpNext == nullptr)
        return;
    if (pPosition->muwLine > uwLine || (pPosition->muwLine == uwLine && pPosition->muwPosition >= uwPosition))
        return;
    const uint8_t* p = pPosition->mpNext;
    // The top two bits choose the form: 0 is a full colour in two bytes, while 1, 2 and 3 replace
    // red, green or blue alone.
    auto decode = [&](RZbackgroundPosition& s) {
        const uint8_t c = *p++;
        switch (c >> 6)
        {
        case 0:
        {
            const uint8_t d = *p++;
            // The two bytes hold 5 bits of red, 5 of green and 4 of blue. Green and blue are
            // doubled to the scale of the one-byte codes: 0x3F, 0xFF gives 31, 62 and 30.
            s.muwRed = static_cast<uint16_t>((c & 0x3E) >> 1);
            s.muwGreen = static_cast<uint16_t>(((c & 1) * 16 + (d >> 4)) * 2);
            s.muwBlue = static_cast<uint16_t>((d & 15) * 2);
            break;
        }
        case 1:
            s.muwRed = c & 31;
            break;
        case 2:
            s.muwGreen = c & 63;
            break;
        default:
            s.muwBlue = c & 31;
            break;
        }
    };
    RZbackgroundPosition s = *pPosition;
    const bool bLineChanged = s.muwLine != uwLine;
    // Finishes the current line code by code, as there is no index to jump with: each line takes
    // 64 codes.
    while (s.muwLine < uwLine)
    {
        for (; s.muwPosition < 64; ++s.muwPosition)
            decode(s);
        s.muwPosition = 0;
        ++s.muwLine;
    }
    if (bLineChanged)
    {
        // The colour at a line's start is the two-byte code just before it.
        const uint8_t* pSaved = p;
        // Decoding moves p, so the saved pointer brings it back to the first code of the line.
        p -= 2;
        decode(s);
        p = pSaved;
    }
    for (; s.muwPosition < uwPosition; ++s.muwPosition)
        decode(s);
    s.mpNext = p;
    *pPosition = s;
}
