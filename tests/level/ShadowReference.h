// An independent rasteriser of one shadow-polygon area, written straight
// from the rules: every edge's row is computed per column from its start
// (no events, no incremental stepping), the counters of the edges above the
// area are summed per column, and the blend is done in 64-bit arithmetic.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "KWGeoPoint2D.h"

namespace shadow_test
{
struct Segment
{
    KWGeoPoint2D a, b;
    // Selects the counter this edge moves: shade when true, depth when false.
    bool bSecondary = false;
};

struct AlphaSegment
{
    KWGeoPoint2D a, b;
    // Whole opacity units at each end. Rasterise shifts them left by 16, so 256 becomes 0x1000000,
    // the blend's full weight.
    int32_t slAlphaA = 0, slAlphaB = 0;
};

struct Scene
{
    int32_t first = 0, last = 0, top = 0, bottom = 0;
    // Both counters start from this value in each column. A region is drawn only where one of them
    // reaches 0.
    int16_t counter = 1;
    std::vector<KWGeoPoint2D> outline;  // limit edges, closed
    std::vector<Segment> shadows;       // in creation order
    std::vector<AlphaSegment> alphas;   // in creation order
    uint16_t layer = 0;
    uint16_t red = 255, green = 255, blue = 255;
    bool b16 = true, bPattern = false;
    uint32_t originX = 0, originY = 0;
};

struct Image
{
    int32_t width = 0, height = 0;
    std::vector<uint16_t> pixels;
    uint16_t& At(int32_t x, int32_t y) { return pixels[static_cast<size_t>(y) * width + x]; }
    uint16_t At(int32_t x, int32_t y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

inline int32_t Trunc(float f) { return static_cast<int32_t>(f); }
// Keeps the low 32 bits, so results wrap as 32-bit arithmetic does instead of growing in 64 bits.
inline int32_t Low32(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v))); }

struct Edge
{
    int32_t sc, sr, ec, er;
    int32_t step;
    uint8_t dir, limit, secondary;
    // When false, the edge stays active through the last visited column, whatever its end column
    // is.
    bool bEndEvent;
    int32_t base;  // the column its row is counted from: its start, or the visit that took it in
    // The row is 16.16 fixed point. With sr 10, step 32768 and x three columns past base, it is
    // 11.5 in fixed point, row 11 after the shift.
    int32_t Row(int32_t x) const { return Low32(static_cast<int64_t>(sr) * 65536 + static_cast<int64_t>(x - base) * step); }
    // The end column is excluded, so where two edges of a chain meet, only the one starting there
    // counts.
    bool Active(int32_t x, int32_t first) const { return x >= std::max(sc, first) && (!bEndEvent || x < ec); }
};

inline uint16_t BlendReference(bool b16, uint32_t R, uint32_t G, uint32_t B, int64_t a64, uint16_t bg)
{
    // The two weights add up to 0x1000000, so an opacity of 0 gives the background its whole
    // weight.
    const uint64_t a = static_cast<uint32_t>(a64), b = static_cast<uint32_t>(0x1000000u - static_cast<uint32_t>(a));
    auto part = [](uint64_t c, uint64_t a, uint64_t cb, uint64_t b, int shift) {
        return static_cast<uint32_t>(((c * a) & 0xFFFFFFFFu) >> 16) + static_cast<uint32_t>(((cb * b) & 0xFFFFFFFFu) >> shift);
    };
    if (b16)
    {
        // The shifts bring each product to a 16-bit scale: 255 * 0x1000000 >> 16 is 0xFF00, and a
        // background 31 at full weight >> 13 is 0xF800. Green has six bits, hence 14, but the
        // 0xF800 mask then keeps only five of them.
        const uint32_t r = part(R, a, bg >> 11, b, 13), g = part(G, a, (bg >> 5) & 63, b, 14),
                       bl = part(B, a, bg & 31, b, 13);
        return static_cast<uint16_t>((r & 0xF800) | ((g & 0xF800) >> 5) | ((bl & 0xF800) >> 11));
    }
    const uint32_t r = part(R, a, (bg >> 10) & 31, b, 13), g = part(G, a, (bg >> 5) & 31, b, 13),
                   bl = part(B, a, bg & 31, b, 13);
    return static_cast<uint16_t>(((r & 0xF800) >> 1) | ((g & 0xF800) >> 6) | ((bl & 0xF800) >> 11));
}

// Draws the scene into the destination image over the background. With a
// stride of 2 the sweep visits every second column, starts spans on even
// rows and draws every second row into a half-size destination.
inline void Rasterise(const Scene& s, const std::vector<int8_t>& stencil, int32_t stencilWidth, const Image& background,
                      Image& destination, int32_t stride = 1)
{
    // An edge that starts after the first column joins at the first visit from its start.
    auto base = [&](int32_t sc) { return sc <= s.first ? sc : s.first + (sc - s.first + stride - 1) / stride * stride; };
    std::vector<Edge> edges;
    struct Counter
    {
        int32_t sc, ec;
        bool bSecondary;
        int change;
        bool bEndEvent;
    };
    std::vector<Counter> counters;
    for (const Segment& g : s.shadows)
    {
        // Edges are turned to run left to right. The swap survives as the sign of the counter
        // change.
        const bool swap = g.a.x > g.b.x;
        const KWGeoPoint2D st = swap ? g.b : g.a, en = swap ? g.a : g.b;
        const int32_t sc = Trunc(st.x), ec = Trunc(en.x), sr = Trunc(st.y), er = Trunc(en.y);
        // Dropping edges with equal start and end columns also keeps the step division below from
        // dividing by zero.
        if (sc > s.last || ec < s.first || sc == ec)
            continue;
        if (sr > s.bottom && er > s.bottom)
            continue;
        // An edge with both ends at or above the top row crosses no drawn row, so it becomes a
        // change to the column's starting counter and is not sorted.
        if (sr <= s.top && er <= s.top)
        {
            counters.push_back({sc, ec, g.bSecondary, swap ? -1 : 1, ec <= s.last});
            continue;
        }
        // The 64-bit product keeps the shift from overflowing. With stride 2, first 0 and sc 5,
        // base gives 6, so the edge shows its unchanged start row at column 6. One ending exactly
        // on the last column still counts there.
        edges.push_back({sc, sr, ec, er, static_cast<int32_t>((static_cast<int64_t>(er - sr) * 65536) / (ec - sc)),
                         static_cast<uint8_t>(swap ? 1 : 0), 0, static_cast<uint8_t>(g.bSecondary ? 1 : 0),
                         ec < s.last, base(sc)});
    }
    const size_t n = s.outline.size();
    for (size_t i = 0; i < n; ++i)
    {
        // Point i is joined to the one before it, and point 0 to the last, which closes the
        // outline.
        const KWGeoPoint2D a = s.outline[(i + n - 1) % n], b = s.outline[i];
        const bool swap = a.x > b.x;
        const KWGeoPoint2D st = swap ? b : a, en = swap ? a : b;
        const int32_t sc = Trunc(st.x), ec = Trunc(en.x), sr = Trunc(st.y), er = Trunc(en.y);
        if (sc == ec)
            continue;
        // The direction is the reverse of a shadow edge's: left to right gives 1, which lowers the
        // counters. Marked secondary, a limit edge sorts after ordinary edges on the same row.
        edges.push_back({sc, sr, ec, er, static_cast<int32_t>((static_cast<int64_t>(er - sr) * 65536) / (ec - sc)),
                         static_cast<uint8_t>(swap ? 0 : 1), 1, 1, ec <= s.last, base(sc)});
    }
    struct Alpha
    {
        int32_t sc, sr, step, alpha, alphaStep;
        bool bTop;
        size_t order;
    };
    std::vector<Alpha> alphas;
    for (size_t i = 0; i < s.alphas.size(); ++i)
    {
        const AlphaSegment& g = s.alphas[i];
        const bool swap = g.a.x > g.b.x;
        const KWGeoPoint2D st = swap ? g.b : g.a, en = swap ? g.a : g.b;
        const int32_t sa = swap ? g.slAlphaB : g.slAlphaA, ea = swap ? g.slAlphaA : g.slAlphaB;
        const int32_t sc = Trunc(st.x), ec = Trunc(en.x);
        if (sc == ec || sc > s.last || !(ec > s.first))
            continue;
        // No end column is kept: an opacity edge stays in force until a later one of its kind
        // replaces it. Left to right makes it a top edge, right to left a bottom edge.
        alphas.push_back({sc, Trunc(st.y), static_cast<int32_t>((static_cast<int64_t>(Trunc(en.y) - Trunc(st.y)) * 65536) / (ec - sc)),
                          sa * 65536, static_cast<int32_t>((static_cast<int64_t>(ea - sa) * 65536) / (ec - sc)), !swap, i});
    }

    for (int32_t x = s.first; x <= s.last; x += stride)
    {
        int32_t depth = s.counter, shade = s.counter;
        for (const Counter& c : counters)
            if (x >= std::max(c.sc, s.first) && (!c.bEndEvent || x < c.ec))
                (c.bSecondary ? shade : depth) += c.change;
        // The opacity edges: the one of each kind that started last.
        const Alpha* pTop = nullptr;
        const Alpha* pBottom = nullptr;
        for (const Alpha& a : alphas)
        {
            const int32_t start = std::max(a.sc, s.first);
            if (start > x)
                continue;
            const Alpha*& rp = a.bTop ? pTop : pBottom;
            // Starts left of the first column count as the first column, and on equal starts the
            // later created edge wins.
            if (rp == nullptr || std::max(rp->sc, s.first) <= start)
                rp = &a;
        }
        std::vector<const Edge*> active;
        for (const Edge& e : edges)
            if (e.Active(x, s.first))
                active.push_back(&e);
        // A stable insertion sort by row, ordinary before secondary, then step.
        auto before = [x](const Edge* e, const Edge* p) {
            // Whole fixed-point rows are compared, so edges within the same pixel row are still
            // ordered by their fraction.
            const int32_t re = e->Row(x), rp = p->Row(x);
            if (re != rp)
                return re < rp;
            if (e->secondary != p->secondary)
                return e->secondary == 0;
            return e->step < p->step;
        };
        for (size_t i = 1; i < active.size(); ++i)
            for (size_t j = i; j > 0 && before(active[j], active[j - 1]); --j)
                std::swap(active[j], active[j - 1]);
        // Without both opacity edges the opacity stays 0 and spans take the background colour.
        int32_t y0 = 0, alphaTop = 0, alphaStep = 0;
        if (pTop != nullptr && pBottom != nullptr)
        {
            auto row = [&](const Alpha* a) { return static_cast<int32_t>(static_cast<int16_t>(static_cast<uint32_t>(Low32(static_cast<int64_t>(a->sr) * 65536 + static_cast<int64_t>(x - base(a->sc)) * a->step)) >> 16)); };
            auto alpha = [&](const Alpha* a) { return Low32(static_cast<int64_t>(a->alpha) + static_cast<int64_t>(x - base(a->sc)) * a->alphaStep); };
            y0 = row(pTop);
            const int32_t delta = row(pBottom) - y0;
            alphaTop = alpha(pTop);
            // Opacity gained per row: from 0 at row 10 to 0x1000000 at row 26 it is 0x100000.
            // Edges on the same row give 0 instead of a division by zero.
            alphaStep = delta == 0 ? 0 : Low32((static_cast<int64_t>(alpha(pBottom)) - alphaTop) / delta);
        }
        bool inside = false;
        int cls = 0;
        int32_t start = 0, previousLast = s.top - 1;
        auto span = [&](int32_t f, int32_t l, bool half) {
            // Both ends are inclusive, yet a span of a single row is not drawn.
            if (f > l || l <= f)
                return;
            const uint32_t R = half ? s.red >> 1 : s.red, G = half ? s.green >> 1 : s.green,
                           B = half ? s.blue >> 1 : s.blue;
            // Rows above the top opacity edge use its opacity unchanged; the slope applies only
            // below it.
            int64_t a = f > y0 ? static_cast<int64_t>(alphaTop) + static_cast<int64_t>(alphaStep) * (f - y0) : alphaTop;
            if (stride == 2)
            {
                // f is already even here, so y / 2 moves one destination row per step and the
                // opacity advances by two rows' worth.
                for (int32_t y = f; y <= l; y += 2, a += static_cast<int64_t>(alphaStep) * 2)
                    if (stencil[static_cast<size_t>(y / 2) * stencilWidth + x / 2] < static_cast<int8_t>(s.layer & 0xFF))
                        destination.At(x / 2, y / 2) = BlendReference(
                            s.b16, R, G, B, a,
                            background.At(x + static_cast<int32_t>(s.originX) + 1, y + static_cast<int32_t>(s.originY) + 1));
                return;
            }
            int32_t inc = 1;
            if (s.bPattern)
            {
                // The pattern draws only pixels whose row and column are both even or both odd. At
                // x 3 a span from row 10 starts at 11, with the opacity moved along by one row.
                if (((f ^ x) & 1) != 0)
                {
                    ++f;
                    a += alphaStep;
                }
                if (f >= l)
                    return;
                inc = 2;
            }
            for (int32_t y = f; y <= l; y += inc, a += static_cast<int64_t>(alphaStep) * inc)
                if (stencil[static_cast<size_t>(y) * stencilWidth + x] < static_cast<int8_t>(s.layer & 0xFF))
                    destination.At(x, y) = BlendReference(s.b16, R, G, B, a,
                                                          background.At(x + static_cast<int32_t>(s.originX), y + static_cast<int32_t>(s.originY)));
        };
        for (const Edge* e : active)
        {
            const int change = e->dir == 0 ? 1 : -1;
            if (e->limit)
            {
                // With counter 1, a top limit edge running left to right brings both counters to 0
                // and opens a full-colour span; the bottom one, running back, restores them to 1.
                inside = !inside;
                depth += change;
                shade += change;
            }
            else if (e->secondary == 0)
                depth += change;
            else
                shade += change;
            // Class 1 draws the full colour, class 2 half of it. Depth is tested first, so it wins
            // when both counters are 0.
            const int now = !inside ? 0 : depth == 0 ? 1 : shade == 0 ? 2 : 0;
            if (now == cls)
                continue;
            const int32_t r = static_cast<int16_t>(static_cast<uint32_t>(e->Row(x)) >> 16);
            // A span is drawn only when a later edge changes the class, so its last row is that
            // edge's row.
            if (cls != 0)
            {
                span(start, r, cls == 2);
                previousLast = r;
            }
            if (now != 0)
            {
                // The closing row belongs to the span above: if that ended on row 20, the next
                // starts at 21, or at 22 with stride 2.
                start = std::max(r, previousLast + 1);
                if (stride == 2 && (start & 1) != 0)
                    ++start;
            }
            cls = now;
        }
    }
}
}  // namespace shadow_test
