// Lines, box outlines and translucent polygons drawn straight into the
// pixels of a surface. Every pixel is clipped to the surface drawn on, so a
// caller's stray coordinates can never reach outside its pixels.
#include <algorithm>
#include <cmath>

#include "KWAlphaBlit.h"
#include "KWDrawManager.h"
#include "KWError.h"
#include "KWGeoVector2D.h"

namespace
{

// A float coordinate truncated toward zero, held far from integer overflow.
int64_t Trunc(float f)
{
    if (!(f == f))
        return 0;
    const float fLimit = 1.0e12f;
    return static_cast<int64_t>(std::max(-fLimit, std::min(fLimit, f)));
}

// A float in 16.16 fixed point, truncated.
int64_t Fixed(float f) { return Trunc(f * 65536.0f); }

// Floor division by a positive divisor, also for negative numerators.
int64_t FloorDiv(int64_t sl, int64_t slBy) { return sl >= 0 ? sl / slBy : -((-sl + slBy - 1) / slBy); }

// A locked surface whose pixels are set or blended one at a time, each
// clipped to the surface.
class Canvas
{
public:
    explicit Canvas(const KWDrawViewport& viewport)
        : mpuwPixels(viewport.mpuwPixels), mslStep(viewport.mulPitch / 2), mslWidth(viewport.muwWidth),
          mslHeight(viewport.muwHeight), mswDepth(viewport.muwBitDepth == 15 ? 15 : 16)
    {
    }
    bool Inside(int64_t x, int64_t y) const { return x >= 0 && y >= 0 && x < mslWidth && y < mslHeight; }
    void Set(int64_t x, int64_t y, uint16_t uwColor)
    {
        if (Inside(x, y))
            mpuwPixels[y * mslStep + x] = uwColor;
    }
    void Blend(int64_t x, int64_t y, uint16_t uwColor, int64_t slWeight)
    {
        if (!Inside(x, y))
            return;
        uint16_t& uw = mpuwPixels[y * mslStep + x];
        uw = KWAlpha::BlendPixel(mswDepth, uwColor, uw, static_cast<uint32_t>(std::clamp<int64_t>(slWeight, 0, 256)));
    }
    int64_t Width() const { return mslWidth; }
    int64_t Height() const { return mslHeight; }

private:
    uint16_t* mpuwPixels;
    int64_t mslStep, mslWidth, mslHeight;
    int16_t mswDepth;
};

// The anti-aliased walk along the major axis: for each whole major position
// from the start to the end, plot(major, f) with f the minor position in
// 16.16 and i the step number. Positions outside [0, extent) are skipped
// without walking them one by one.
template <class Plot>
void WalkMajor(float fStartMajor, float fEndMajor, int64_t slF, int64_t slG, int64_t slExtent, const Plot& plot)
{
    const int64_t slFirst = Trunc(fStartMajor), slLast = Trunc(fEndMajor);
    const int64_t slFrom = std::max<int64_t>(slFirst, 0), slTo = std::min<int64_t>(slLast, slExtent - 1);
    for (int64_t m = slFrom; m <= slTo; ++m)
        plot(m, slF + (m - slFirst) * slG, m - slFirst);
}

// The two anti-aliased lines share one stepping; weights(i, w) gives the
// two pixels' weights at step i for the minor fraction w (0..255).
template <class Weights>
bool DrawSmoothLine(KWDrawManager& manager, uint32_t ulID, KWGeoPoint2D a, KWGeoPoint2D b, uint16_t uwColor,
                    const Weights& weights)
{
    KWDrawViewport viewport;
    if (!manager.GetSurfaceViewport(ulID, viewport, 0))
    {
        KWError(false, __FILE__, __LINE__, "Cannot get source surface viewport");
        return false;
    }
    Canvas canvas(viewport);
    const float fDX = std::fabs(b.x - a.x), fDY = std::fabs(b.y - a.y);
    if (fDX >= fDY)
    {
        const bool bSwap = b.x < a.x;
        const KWGeoPoint2D& s = bSwap ? b : a;
        const KWGeoPoint2D& e = bSwap ? a : b;
        if (s.x != e.x)
            WalkMajor(s.x, e.x, Fixed(s.y), Fixed((e.y - s.y) / fDX), canvas.Width(),
                      [&](int64_t x, int64_t f, int64_t i) {
                          int64_t w0, w1;
                          weights(bSwap, i, (f >> 8) & 0xFF, w0, w1);
                          canvas.Blend(x, f >> 16, uwColor, w0);
                          canvas.Blend(x, (f >> 16) + 1, uwColor, w1);
                      });
    }
    else
    {
        const bool bSwap = b.y < a.y;
        const KWGeoPoint2D& s = bSwap ? b : a;
        const KWGeoPoint2D& e = bSwap ? a : b;
        if (s.y != e.y)
            WalkMajor(s.y, e.y, Fixed(s.x), Fixed((e.x - s.x) / fDY), canvas.Height(),
                      [&](int64_t y, int64_t f, int64_t i) {
                          int64_t w0, w1;
                          weights(bSwap, i, (f >> 8) & 0xFF, w0, w1);
                          canvas.Blend(f >> 16, y, uwColor, w0);
                          canvas.Blend((f >> 16) + 1, y, uwColor, w1);
                      });
    }
    manager.ReleaseSurfaceViewport(viewport);
    return true;
}

// One edge of the thick line's band crossing one row (or column): it moves
// from fraction f by k (|k| <= 1), and the pixels it covers get their share
// of the row's area; ik is 1 / k. The low edge covers what lies right of it,
// the high edge what lies left of it.
struct BandEdge
{
    int64_t slCell;
    float fFraction;
};

struct EdgePixels
{
    int64_t slCell[2];
    int64_t slWeight[2];
    int iCount = 0;
    void Add(int64_t slAt, float fWeight)
    {
        slCell[iCount] = slAt;
        slWeight[iCount++] = static_cast<int64_t>(std::min(256.0f, std::max(0.0f, fWeight)));
    }
};

EdgePixels StepEdge(BandEdge& edge, float k, float ik, bool bLow)
{
    EdgePixels pixels;
    const float f = edge.fFraction, g = f + k;
    if (k >= 0.0f ? g <= 1.0f : g >= 0.0f)
    {
        pixels.Add(edge.slCell, bLow ? (2.0f - f - g) * 128.0f : (f + g) * 128.0f);
        edge.fFraction = g;
    }
    else if (k >= 0.0f)
    {
        const float t = ik * (1.0f - f);
        if (bLow)
        {
            pixels.Add(edge.slCell, t * 128.0f * (1.0f - f));
            pixels.Add(edge.slCell + 1, 256.0f - (1.0f - t) * 128.0f * (g - 1.0f));
        }
        else
        {
            pixels.Add(edge.slCell, 256.0f - t * 128.0f * (1.0f - f));
            pixels.Add(edge.slCell + 1, (1.0f - t) * 128.0f * (g - 1.0f));
        }
        edge.slCell += 1;
        edge.fFraction = g - 1.0f;
    }
    else
    {
        const float t = -f * ik;
        if (bLow)
        {
            pixels.Add(edge.slCell - 1, (1.0f - t) * 128.0f * -g);
            pixels.Add(edge.slCell, 256.0f - t * 128.0f * f);
        }
        else
        {
            pixels.Add(edge.slCell - 1, 256.0f - (1.0f - t) * 128.0f * -g);
            pixels.Add(edge.slCell, t * 128.0f * f);
        }
        edge.slCell -= 1;
        edge.fFraction = g + 1.0f;
    }
    return pixels;
}

}  // namespace

bool KWDrawManager::DrawLine(uint32_t ulID, const KWGeoPoint2D& a, const KWGeoPoint2D& b, uint16_t uwColor)
{
    KWDrawViewport viewport;
    if (!GetSurfaceViewport(ulID, viewport, 0))
    {
        KWError(false, __FILE__, __LINE__, "Cannot get source surface viewport");
        return false;
    }
    Canvas canvas(viewport);
    int64_t x1 = Trunc(a.x), y1 = Trunc(a.y), x2 = Trunc(b.x), y2 = Trunc(b.y);
    // A 16.16 walk along the major axis; positions outside the surface are
    // stepped over arithmetically, not one by one.
    if (std::llabs(x2 - x1) >= std::llabs(y2 - y1))
    {
        if (x1 > x2)
            std::swap(x1, x2), std::swap(y1, y2);
        const int64_t slStep = (y2 - y1 + 1) * 65536 / (x2 - x1 + 1);
        for (int64_t x = std::max<int64_t>(x1, 0); x <= std::min(x2, canvas.Width() - 1); ++x)
            canvas.Set(x, (y1 * 65536 + (x - x1) * slStep) >> 16, uwColor);
    }
    else
    {
        if (y1 > y2)
            std::swap(x1, x2), std::swap(y1, y2);
        const int64_t slStep = (x2 - x1) * 65536 / (y2 - y1 + 1);
        for (int64_t y = std::max<int64_t>(y1, 0); y <= std::min(y2, canvas.Height() - 1); ++y)
            canvas.Set((x1 * 65536 + (y - y1) * slStep) >> 16, y, uwColor);
    }
    ReleaseSurfaceViewport(viewport);
    return true;
}

bool KWDrawManager::DrawAntiAliasedLine(uint32_t ulID, const KWGeoPoint2D& a, const KWGeoPoint2D& b, uint16_t uwColor)
{
    return DrawSmoothLine(*this, ulID, a, b, uwColor, [](bool, int64_t, int64_t w, int64_t& w0, int64_t& w1) {
        w0 = 256 - w;
        w1 = w;
    });
}

bool KWDrawManager::DrawAlphaAntiAliasedLine(uint32_t ulID, const KWGeoPoint2D& a, uint16_t uwAlphaA,
                                             const KWGeoPoint2D& b, uint16_t uwAlphaB, uint16_t uwColor)
{
    if (uwAlphaA == 0 && uwAlphaB == 0)
        return true;
    const float fMajor = std::max(std::fabs(b.x - a.x), std::fabs(b.y - a.y));
    return DrawSmoothLine(*this, ulID, a, b, uwColor, [&](bool bSwap, int64_t i, int64_t w, int64_t& w0, int64_t& w1) {
        // The alpha runs from the start's to the end's in 16.16.
        const int64_t slFrom = bSwap ? uwAlphaB : uwAlphaA, slTo = bSwap ? uwAlphaA : uwAlphaB;
        const int64_t slStep = Trunc(static_cast<float>((slTo - slFrom) * 65536) / fMajor);
        const int64_t slA = ((slFrom << 16) + i * slStep) >> 16;
        w0 = ((255 - w) * slA) >> 8;
        w1 = (w * slA) >> 8;
    });
}

bool KWDrawManager::DrawBoundingBox(uint32_t ulID, const KWGeoBoundingBox2D& box, uint16_t uwColor,
                                    uint32_t /*ulFlags*/)
{
    KWDrawViewport viewport;
    if (!GetSurfaceViewport(ulID, viewport, 0))
    {
        KWError(false, __FILE__, __LINE__, "Cannot get source surface viewport");
        return false;
    }
    // The box is clipped to the screen rectangle whatever surface it is drawn
    // on; the canvas also keeps every pixel inside a smaller surface.
    Canvas canvas(viewport);
    const float fW = static_cast<float>(muwWidth), fH = static_cast<float>(muwHeight);
    const KWGeoBoundingBox2D screen(0.0f, 0.0f, fW, fH);
    if (!box.IsIntersecting(screen))
    {
        ReleaseSurfaceViewport(viewport);
        return false;
    }
    const float fLeft = box.GetTopLeft().x, fTop = box.GetTopLeft().y;
    const float fRight = box.GetBottomRight().x, fBottom = box.GetBottomRight().y;
    const int64_t L = Trunc(std::max(0.0f, fLeft)), R = Trunc(std::min(fRight, fW));
    const int64_t T = Trunc(std::max(0.0f, fTop)), B = Trunc(std::min(fBottom, fH));
    // An edge is drawn only where it lies on a whole pixel and was not
    // clipped away; the bottom-right corner is never set.
    for (int64_t x = L; x < R; ++x)
    {
        if (static_cast<float>(T) == fTop)
            canvas.Set(x, T, uwColor);
        if (static_cast<float>(B) == fBottom && fBottom < fH)
            canvas.Set(x, B, uwColor);
    }
    for (int64_t y = T; y < B; ++y)
    {
        if (static_cast<float>(L) == fLeft)
            canvas.Set(L, y, uwColor);
        if (static_cast<float>(R) == fRight && fRight < fW)
            canvas.Set(R, y, uwColor);
    }
    ReleaseSurfaceViewport(viewport);
    return true;
}

bool KWDrawManager::DrawThickAntiAliasedLine(uint32_t ulID, const KWGeoPoint2D& a, const KWGeoPoint2D& b,
                                             float fThickness, uint16_t uwColor)
{
    if (a.x == b.x && a.y == b.y)
        return false;
    KWDrawViewport viewport;
    if (!GetSurfaceViewport(ulID, viewport, 0))
    {
        KWError(false, __FILE__, __LINE__, "Cannot get source surface viewport");
        return false;
    }
    Canvas canvas(viewport);
    const KWGeoVector2D d(a, b);
    const KWGeoVector2D n = d.GetNormalized(1.0f).GetNormal(false, 1.0f);
    // Walked in rows when the line is steep, else in columns: "major" is
    // the walking axis, "minor" the axis across it.
    const bool bRows = std::fabs(d.x) <= std::fabs(d.y);
    const float fMajorD = bRows ? d.y : d.x, fMinorD = bRows ? d.x : d.y;
    const float k = fMinorD / fMajorD, ik = fMajorD / fMinorD;
    const float fWidth = (std::fabs(k * (bRows ? n.y : n.x)) + std::fabs(bRows ? n.x : n.y)) * fThickness;
    const KWGeoPoint2D& start = fMajorD >= 0.0f ? a : b;
    const float fStartMinor = bRows ? start.x : start.y, fStartMajor = bRows ? start.y : start.x;

    auto edgeAt = [](float f) { return BandEdge{static_cast<int64_t>(std::floor(f)), f - std::floor(f)}; };
    BandEdge low = edgeAt(fStartMinor - fWidth / 2.0f);
    BandEdge high = edgeAt(fStartMinor - fWidth / 2.0f + fWidth);
    auto plot = [&](int64_t slMajor, int64_t slMinor, uint16_t uw, int64_t slWeight, bool bBlend) {
        const int64_t x = bRows ? slMinor : slMajor, y = bRows ? slMajor : slMinor;
        bBlend ? canvas.Blend(x, y, uw, slWeight) : canvas.Set(x, y, uw);
    };
    const int64_t slFirst = Trunc(fStartMajor), slCount = Trunc(std::fabs(fMajorD)) + 1;
    const int64_t slExtent = bRows ? canvas.Height() : canvas.Width();
    const int64_t slMinorExtent = bRows ? canvas.Width() : canvas.Height();
    int64_t i = 0;
    if (slFirst < 0)
    {
        // Rows before the surface draw nothing: move both edges past them at once.
        i = std::min(-slFirst, slCount);
        for (BandEdge* pEdge : {&low, &high})
            *pEdge = edgeAt(static_cast<float>(pEdge->slCell) + pEdge->fFraction + static_cast<float>(i) * k);
    }
    for (; i < slCount && slFirst + i < slExtent; ++i)
    {
        const int64_t slMajor = slFirst + i;
        const EdgePixels lowPixels = StepEdge(low, k, ik, true);
        const EdgePixels highPixels = StepEdge(high, k, ik, false);
        for (int j = 0; j < lowPixels.iCount; ++j)
            plot(slMajor, lowPixels.slCell[j], uwColor, lowPixels.slWeight[j], true);
        const int64_t slInnerFrom = std::max<int64_t>(lowPixels.slCell[lowPixels.iCount - 1] + 1, 0);
        const int64_t slInnerTo = std::min<int64_t>(highPixels.slCell[0] - 1, slMinorExtent - 1);
        for (int64_t m = slInnerFrom; m <= slInnerTo; ++m)
            plot(slMajor, m, uwColor, 256, false);
        for (int j = 0; j < highPixels.iCount; ++j)
            plot(slMajor, highPixels.slCell[j], uwColor, highPixels.slWeight[j], true);
    }
    ReleaseSurfaceViewport(viewport);
    return true;
}

bool KWDrawManager::InitializePolygonBlit(KWList<KWGeoPoint2D>& listPoints, const KWGeoVector2D& offset)
{
    mlistPolygonEdges.Clear();
    mlistPolygonActive.Clear();
    const int32_t slPoints = listPoints.Size();
    if (slPoints < 2)
        return false;
    mulPolygonTopRow = 0xFFFFFFFF;
    mulPolygonBottomRow = 0;
    auto toPixel = [](float f) -> uint32_t { return f > 0.0f ? static_cast<uint32_t>(std::min(f, 4294967040.0f)) : 0u; };
    const KWGeoPoint2D& last = listPoints.Get(slPoints - 1);
    uint32_t ulPrevX = toPixel(last.x + offset.x), ulPrevY = toPixel(last.y + offset.y);
    for (int32_t i = 0; i < slPoints; ++i)
    {
        const KWGeoPoint2D& p = listPoints.Get(i);
        const uint32_t ulX = toPixel(p.x + offset.x), ulY = toPixel(p.y + offset.y);
        if (ulY != ulPrevY)
        {
            PolygonEdge edge;
            const bool bDown = ulPrevY < ulY;
            edge.mulTopX = bDown ? ulPrevX : ulX;
            edge.mulTopY = bDown ? ulPrevY : ulY;
            edge.mulBottomX = bDown ? ulX : ulPrevX;
            edge.mulBottomY = bDown ? ulY : ulPrevY;
            edge.mulCurrentX = edge.mulTopX << 16;
            const int64_t slRun = (static_cast<int64_t>(edge.mulBottomX) - edge.mulTopX) * 65536;
            edge.mslSlope = static_cast<int32_t>(slRun / (static_cast<int64_t>(edge.mulBottomY) - edge.mulTopY));
            mlistPolygonEdges.InsertLast(edge);
            mulPolygonTopRow = std::min(mulPolygonTopRow, ulY);
            mulPolygonBottomRow = std::max(mulPolygonBottomRow, ulY);
        }
        ulPrevX = ulX;
        ulPrevY = ulY;
    }
    if (mlistPolygonEdges.Size() < 2)
        return false;
    int32_t slStarting = 0;
    for (int32_t i = 0; i < mlistPolygonEdges.Size(); ++i)
        if (mlistPolygonEdges.Get(i).mulTopY == mulPolygonTopRow)
            ++slStarting;
    return slStarting % 2 == 0;
}

namespace
{

// How a source span lands on the destination for each scale code: output i
// reads source column x1 + i x kSourceStep and covers kColumns destination
// columns from its first one, on kRows destination rows.
struct SpanMode
{
    KWSpanMixer pMixer;
    int64_t slSourceStep, slColumns, slRows, slScale;  // destination = (source - origin) x scale / 2
};

}  // namespace

bool KWDrawManager::FillAlphaConstantPolygon(uint32_t ulSourceID, uint32_t ulDestinationID,
                                             KWList<KWGeoPoint2D>& listPoints, uint32_t ulScale, uint32_t ulOriginX,
                                             uint32_t ulOriginY, uint32_t ulColor, uint32_t ulAlpha)
{
    if (!InitializePolygonBlit(listPoints, KWGeoVector2D(0.0f, 0.0f)))
        return false;
    const uint32_t ulPre = ((((ulColor >> 16) & 0xFF) * ulAlpha & 0xFF00) << 8) |
                           (((ulColor >> 8) & 0xFF) * ulAlpha & 0xFF00) | (((ulColor & 0xFF) * ulAlpha) >> 8);
    const uint32_t ulInverse = 256 - ulAlpha;

    if (ulSourceID == 1)
        ulSourceID = 0;
    if (ulDestinationID == 1)
        ulDestinationID = 0;
    KWDrawViewport destination, source;
    if (!GetSurfaceViewport(ulDestinationID, destination, 0))
    {
        KWError(false, __FILE__, __LINE__, "Cannot get source surface viewport");
        return false;
    }
    if (ulSourceID == ulDestinationID)
        source = destination;
    else if (!GetSurfaceViewport(ulSourceID, source, 0))
    {
        KWError(false, __FILE__, __LINE__, "Cannot get source surface viewport");
        ReleaseSurfaceViewport(destination);
        return false;
    }

    const bool b15 = destination.muwBitDepth == 15;
    SpanMode mode;
    if (ulScale == 1)
        mode = {b15 ? AsmMMXDrawAlphaConstantHorizontalLine15_050 : AsmMMXDrawAlphaConstantHorizontalLine16_050, 2, 1, 1, 1};
    else if (ulScale == 2)
        mode = {b15 ? AsmMMXDrawAlphaConstantHorizontalLine15 : AsmMMXDrawAlphaConstantHorizontalLine16, 1, 1, 1, 2};
    else
        mode = {b15 ? AsmMMXDrawAlphaConstantHorizontalLine15_200 : AsmMMXDrawAlphaConstantHorizontalLine16_200, 1, 2, 2,
                static_cast<int64_t>(ulScale)};
    // The plain mixer of the depth mixes a lone pixel of a clipped block.
    const KWSpanMixer pSingle = b15 ? AsmMMXDrawAlphaConstantHorizontalLine15 : AsmMMXDrawAlphaConstantHorizontalLine16;

    const int64_t slSW = source.muwWidth, slSH = source.muwHeight;
    const int64_t slDW = destination.muwWidth, slDH = destination.muwHeight;
    const int64_t slDStep = destination.mulPitch / 2, slSStep = source.mulPitch / 2;
    int64_t slLastRow = INT64_MIN;  // last destination row written

    // Each row from the top row to the bottom row once, with the edges that
    // cross it (an edge covers its top row up to, not including, its bottom
    // row, except at the polygon's bottom row), so every destination pixel
    // is mixed once.
    const int64_t slLastSourceRow = std::min<int64_t>(mulPolygonBottomRow, slSH - 1);
    for (int64_t slY = mulPolygonTopRow; slY <= slLastSourceRow; ++slY)
    {
        const uint32_t y = static_cast<uint32_t>(slY);
        mlistPolygonActive.Clear();
        for (int32_t i = 0; i < mlistPolygonEdges.Size(); ++i)
        {
            PolygonEdge& edge = mlistPolygonEdges[i];
            edge.mbFinished = edge.mulBottomY < y || (edge.mulBottomY == y && y != mulPolygonBottomRow);
            if (edge.mulTopY > y || edge.mbFinished)
                continue;
            edge.mulCurrentX = static_cast<uint32_t>((static_cast<int64_t>(edge.mulTopX) << 16) +
                                                     static_cast<int64_t>(y - edge.mulTopY) * edge.mslSlope);
            // Sorted by x, then by slope.
            int32_t slAt = mlistPolygonActive.Size();
            while (slAt > 0)
            {
                const PolygonEdge& other = mlistPolygonEdges.Get(static_cast<int32_t>(mlistPolygonActive.Get(slAt - 1)));
                if (other.mulCurrentX < edge.mulCurrentX ||
                    (other.mulCurrentX == edge.mulCurrentX && other.mslSlope <= edge.mslSlope))
                    break;
                --slAt;
            }
            mlistPolygonActive.Insert(static_cast<uint32_t>(i), slAt);
        }

        const int64_t slRow = FloorDiv((static_cast<int64_t>(y) - ulOriginY) * mode.slScale, 2);
        // Halving maps two source rows to one destination row and the later
        // one shows; its mix overwrites rather than adds, so nothing is mixed
        // twice. At other scales a row already written is not mixed again.
        const bool bWritten = mode.slScale == 1 ? slRow < slLastRow : slRow <= slLastRow;
        if (bWritten || slRow + mode.slRows <= 0 || slRow >= slDH)
            continue;
        int64_t slLastColumn = INT64_MIN;  // last destination column written in this row
        bool bDrew = false;
        for (int32_t p = 0; p + 1 < mlistPolygonActive.Size(); p += 2)
        {
            const int64_t x1 = mlistPolygonEdges.Get(static_cast<int32_t>(mlistPolygonActive.Get(p))).mulCurrentX >> 16;
            const int64_t x2 = mlistPolygonEdges.Get(static_cast<int32_t>(mlistPolygonActive.Get(p + 1))).mulCurrentX >> 16;
            const int64_t slOutputs = mode.slSourceStep == 2 ? (x2 - x1 + 1) / 2 : x2 - x1 + 1;
            const int64_t slFirstColumn = FloorDiv((x1 - static_cast<int64_t>(ulOriginX)) * mode.slScale, 2);
            // Runs of outputs whose reads and writes all fall inside both
            // surfaces go to the mixer at once; a block cut by the border is
            // mixed alone and written where it fits.
            int64_t slRunStart = -1;
            int64_t i = 0;
            auto flush = [&](int64_t slEnd) {
                if (slRunStart < 0)
                    return;
                const int64_t sx = x1 + slRunStart * mode.slSourceStep;
                const int64_t dx = slFirstColumn + slRunStart * mode.slColumns;
                const int64_t n = (slEnd - slRunStart) * mode.slSourceStep;
                mode.pMixer(source.mpuwPixels + y * slSStep + sx, destination.mpuwPixels + slRow * slDStep + dx,
                            destination.mulPitch, static_cast<uint32_t>(n), ulPre, ulInverse);
                slRunStart = -1;
                bDrew = true;
            };
            for (; i < slOutputs; ++i)
            {
                const int64_t sx = x1 + i * mode.slSourceStep;
                const int64_t dx = slFirstColumn + i * mode.slColumns;
                if (sx >= slSW || dx >= slDW)
                    break;
                const bool bWhole = dx > slLastColumn && dx >= 0 && dx + mode.slColumns <= slDW && slRow >= 0 &&
                                    slRow + mode.slRows <= slDH;
                if (bWhole)
                {
                    if (slRunStart < 0)
                        slRunStart = i;
                    continue;
                }
                flush(i);
                uint16_t uwMixed;
                pSingle(source.mpuwPixels + y * slSStep + sx, &uwMixed, 0, 1, ulPre, ulInverse);
                for (int64_t r = 0; r < mode.slRows; ++r)
                    for (int64_t c = 0; c < mode.slColumns; ++c)
                        if (dx + c > slLastColumn && dx + c >= 0 && dx + c < slDW && slRow + r >= 0 && slRow + r < slDH)
                        {
                            destination.mpuwPixels[(slRow + r) * slDStep + dx + c] = uwMixed;
                            bDrew = true;
                        }
            }
            flush(i);
            slLastColumn = std::max(slLastColumn, std::min(slFirstColumn + i * mode.slColumns, slDW) - 1);
        }
        if (bDrew)
            slLastRow = slRow + mode.slRows - 1;
    }

    if (ulSourceID != ulDestinationID)
        ReleaseSurfaceViewport(source);
    ReleaseSurfaceViewport(destination);
    return true;
}
