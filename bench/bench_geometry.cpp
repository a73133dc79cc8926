// The geometry under every grid query: segment intersection, point-in-box
// and the direction sector, each against a plain reference, and the heap
// allocations that one intersection result costs.
#include "KWGeoBoundingBox2D.h"
#include "KWGeoIntersection2D.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>
#include <random>
#include <vector>

namespace
{
// Counts calls of operator new, not bytes. The benchmarks read it before and after their loops and
// report the difference.
std::atomic<int64_t> gAllocations{0};
}  // namespace

// Counting replacements of the global allocator; GCC takes the malloc/free
// pairing inside them for a mismatch.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t n)
{
    // Relaxed order is enough, since only the total matters and no other data is published through
    // the counter.
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    // malloc(0) may return null, which would look like a failure here, so an empty request asks
    // for one byte.
    if (void* p = std::malloc(n ? n : 1))
        return p;
    throw std::bad_alloc();
}
// Memory from the operator new above comes from malloc, so both forms of delete must hand it back
// to free.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace
{
// Must stay a power of two: the loops wrap their index with a mask, as in (1023 + 1) & 1023 = 0.
constexpr int kShapes = 1024;

// Segments a[i] and b[i] form one test pair, and the fixed seed gives all three segment benchmarks
// the same pairs.
struct Segments
{
    std::vector<KWGeoSegment2D> a, b;
    Segments()
    {
        std::mt19937 gen(3);
        std::uniform_real_distribution<float> coord(0.0f, 100.0f);
        for (int i = 0; i < kShapes; ++i)
        {
            a.emplace_back(KWGeoPoint2D(coord(gen), coord(gen)), KWGeoPoint2D(coord(gen), coord(gen)));
            b.emplace_back(KWGeoPoint2D(coord(gen), coord(gen)), KWGeoPoint2D(coord(gen), coord(gen)));
        }
    }
};
const Segments& Shapes()
{
    // Built on the first call. The benchmarks call this before they read the allocation counter,
    // so the vectors' own allocations are not charged to them.
    static const Segments s;
    return s;
}

// The usual test-then-intersect of the level queries.
void BM_SegmentIntersection(benchmark::State& state)
{
    const Segments& s = Shapes();
    int i = 0;
    const int64_t slBefore = gAllocations.load();
    for (auto _ : state)
    {
        const KWGeoSegment2D& a = s.a[i];
        const KWGeoSegment2D& b = s.b[i];
        // Pairs that fail the test skip operator^, yet they count as calls, so allocs/call is an
        // average over hits and misses.
        if (a.IsIntersecting(b))
        {
            const KWGeoIntersection2D r = a ^ b;
            benchmark::DoNotOptimize(r.GetType());
        }
        i = (i + 1) & (kShapes - 1);
    }
    // kAvgIterations divides the difference by the iteration count.
    state.counters["allocs/call"] =
        benchmark::Counter(static_cast<double>(gAllocations.load() - slBefore), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_SegmentIntersection);

// operator^ alone, whatever the yes/no test says.
void BM_SegmentCrossingOnly(benchmark::State& state)
{
    const Segments& s = Shapes();
    int i = 0;
    const int64_t slBefore = gAllocations.load();
    for (auto _ : state)
    {
        // Disjoint pairs are computed here as well, so the cost of a result without a crossing is
        // included.
        const KWGeoIntersection2D r = s.a[i] ^ s.b[i];
        benchmark::DoNotOptimize(r.GetType());
        i = (i + 1) & (kShapes - 1);
    }
    state.counters["allocs/call"] =
        benchmark::Counter(static_cast<double>(gAllocations.load() - slBefore), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_SegmentCrossingOnly);

// Reference: a textbook parametric crossing in float returning a point.
void BM_SegmentReference(benchmark::State& state)
{
    const Segments& s = Shapes();
    int i = 0;
    for (auto _ : state)
    {
        const KWGeoPoint2D& p = s.a[i].GetFirstPoint();
        const KWGeoPoint2D& q = s.b[i].GetFirstPoint();
        const KWGeoVector2D r = s.a[i].GetSecondPoint() - p;
        const KWGeoVector2D t = s.b[i].GetSecondPoint() - q;
        const float fDen = r.x * t.y - r.y * t.x;
        KWGeoPoint2D hit;
        bool bHit = false;
        // A zero denominator means parallel or zero-length segments. They are reported as no hit,
        // even when they overlap on one line.
        if (fDen != 0.0f)
        {
            // fU and fV are the positions of the crossing along a and b, from 0 to 1. For
            // (0,0)-(10,10) and (0,10)-(10,0), fDen is -200, both are -100 / -200 = 0.5, and the
            // hit is (5,5).
            const float fU = ((q.x - p.x) * t.y - (q.y - p.y) * t.x) / fDen;
            const float fV = ((q.x - p.x) * r.y - (q.y - p.y) * r.x) / fDen;
            bHit = fU >= 0 && fU <= 1 && fV >= 0 && fV <= 1;
            // Computed even when bHit is false; the point means something only together with the
            // flag.
            hit = KWGeoPoint2D(p.x + fU * r.x, p.y + fU * r.y);
        }
        benchmark::DoNotOptimize(bHit);
        benchmark::DoNotOptimize(hit);
        i = (i + 1) & (kShapes - 1);
    }
}
BENCHMARK(BM_SegmentReference);

// Results copied into a list as the polyline walks do.
void BM_IntersectionResultCopies(benchmark::State& state)
{
    const KWGeoIntersection2D point(KWGeoPoint2D(1, 2));
    const KWGeoIntersection2D segment(KWGeoSegment2D(KWGeoPoint2D(1, 2), KWGeoPoint2D(3, 4)));
    const int64_t slBefore = gAllocations.load();
    for (auto _ : state)
    {
        KWGeoIntersection2D a(point), b(segment);
        // Replaces a point result with a segment result, so assignment between different kinds is
        // measured along with the two copies.
        a = b;
        benchmark::DoNotOptimize(a.GetType());
    }
    // Halved because each iteration makes two results; allocations of the assignment are spread
    // over both.
    state.counters["allocs/result"] = benchmark::Counter(static_cast<double>(gAllocations.load() - slBefore) / 2.0,
                                                         benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_IntersectionResultCopies);

std::vector<KWGeoPoint2D> Points()
{
    std::mt19937 gen(9);
    // Reaches 20 units past the 0 to 100 box on each side, so about (100/140) squared, or 51
    // percent, of the points fall inside and the outcome is hard to predict.
    std::uniform_real_distribution<float> coord(-20.0f, 120.0f);
    std::vector<KWGeoPoint2D> v;
    for (int i = 0; i < kShapes; ++i)
        v.emplace_back(coord(gen), coord(gen));
    return v;
}

void BM_PointInBox(benchmark::State& state)
{
    const std::vector<KWGeoPoint2D> points = Points();
    const KWGeoBoundingBox2D box(0, 0, 100, 100);
    int i = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(box.IsInside(points[i]));
        i = (i + 1) & (kShapes - 1);
    }
}
BENCHMARK(BM_PointInBox);

// Reference: four comparisons on plain floats.
void BM_PointInBoxReference(benchmark::State& state)
{
    const std::vector<KWGeoPoint2D> points = Points();
    const float fL = 0, fT = 0, fR = 100, fB = 100;
    int i = 0;
    for (auto _ : state)
    {
        const KWGeoPoint2D& p = points[i];
        // Points on an edge count as inside.
        benchmark::DoNotOptimize(fL <= p.x && p.x <= fR && fT <= p.y && p.y <= fB);
        i = (i + 1) & (kShapes - 1);
    }
}
BENCHMARK(BM_PointInBoxReference);

// Shifting the points by 50 gives components from -70 to 70, centred on zero, so directions of all
// quadrants occur.
std::vector<KWGeoVector2D> Directions()
{
    std::vector<KWGeoVector2D> v;
    for (const KWGeoPoint2D& p : Points())
        v.emplace_back(p.x - 50.0f, p.y - 50.0f);
    return v;
}

void BM_GetSector0to15(benchmark::State& state)
{
    const std::vector<KWGeoVector2D> dirs = Directions();
    int i = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(dirs[i].GetSector0to15(kwGroundRatio));
        i = (i + 1) & (kShapes - 1);
    }
}
BENCHMARK(BM_GetSector0to15);

// Reference: the sector from atan2 on the ground-plane direction.
void BM_SectorFromAtan2Reference(benchmark::State& state)
{
    const std::vector<KWGeoVector2D> dirs = Directions();
    int i = 0;
    for (auto _ : state)
    {
        const KWGeoVector2D& v = dirs[i];
        // Angle 0 points up the screen and grows towards positive x; dividing y by the ratio
        // undoes the flattening of the ground. The added half centres each sector on its
        // direction: (1, 0) gives 4.5 and so sector 4, and (-1, 0) gives -3.5, which becomes 12.5
        // and sector 12.
        float fSectors = std::atan2(v.x, -v.y / kwGroundRatio) * (16.0f / 6.2831855f) + 0.5f;
        if (fSectors < 0)
            fSectors += 16.0f;
        // A tiny negative value plus 16 can round to exactly 16, which the mask brings back to
        // sector 0.
        benchmark::DoNotOptimize(static_cast<int>(fSectors) & 15);
        i = (i + 1) & (kShapes - 1);
    }
}
BENCHMARK(BM_SectorFromAtan2Reference);
}  // namespace
