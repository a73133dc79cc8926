// The level geometry's per-tick work: the anti-collision tests of repulsive
// walls and corners, each beside a plain distance reference over the same
// seeded pairs, with the allocations per call.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "RZRepulsive.h"
#define TW_COUNTING_ALLOCATOR
#include "TwAllocationCounter.h"

namespace
{
constexpr int kPairs = 10000;

struct WallCase
{
    RZRepulsiveLine* mpLine;
    KWGeoPoint2D mTested, mPosition;
    KWGeoVector2D mDirection;
    float mfStep, mfRadius;
};

struct CornerCase
{
    RZRepulsivePoint mPoint;
    KWGeoPoint2D mTested, mPosition;
    KWGeoVector2D mDirection;
    float mfStep, mfRadius;
};

// Walls with a tested position near them, most inside the force zone.
const std::vector<WallCase>& Walls()
{
    static std::vector<WallCase> cases = [] {
        std::mt19937 rng(17);
        std::uniform_real_distribution<float> coord(-500.0f, 500.0f), delta(-60.0f, 60.0f), near(-8.0f, 8.0f),
            unit(-1.0f, 1.0f), step(1.0f, 8.0f), radius(0.0f, 6.0f), t(0.0f, 1.0f);
        std::vector<WallCase> v;
        for (int i = 0; i < kPairs; ++i)
        {
            auto* pLine = new RZRepulsiveLine;
            const KWGeoPoint2D a(coord(rng), coord(rng));
            const KWGeoPoint2D b(a.x + delta(rng), a.y + delta(rng));
            pLine->Set(a, b);
            pLine->mType |= (i & 1);
            pLine->SetForce(0.0f, 5.0f + radius(rng));
            pLine->InitializeNormal();
            const float f = t(rng);
            const KWGeoPoint2D q(a.x + f * (b.x - a.x) + near(rng), a.y + f * (b.y - a.y) + near(rng));
            v.push_back({pLine, q, KWGeoPoint2D(q.x + near(rng) * 0.3f, q.y + near(rng) * 0.3f),
                         KWGeoVector2D(unit(rng), unit(rng)), step(rng), radius(rng)});
        }
        return v;
    }();
    return cases;
}

const std::vector<CornerCase>& Corners()
{
    static std::vector<CornerCase> cases = [] {
        std::mt19937 rng(18);
        std::uniform_real_distribution<float> coord(-500.0f, 500.0f), near(-20.0f, 20.0f), unit(-1.0f, 1.0f),
            step(1.0f, 8.0f), radius(0.0f, 6.0f);
        std::vector<CornerCase> v(kPairs);
        for (CornerCase& c : v)
        {
            c.mPoint.Create(KWGeoPoint2D(coord(rng), coord(rng)), radius(rng), 10.0f + radius(rng), nullptr);
            if (rng() & 1)
                c.mPoint.SetActionField(KWGeoVector2D(unit(rng), unit(rng)), KWGeoVector2D(unit(rng), unit(rng)));
            c.mTested = KWGeoPoint2D(c.mPoint.x + near(rng), c.mPoint.y + near(rng));
            c.mPosition = KWGeoPoint2D(c.mTested.x + unit(rng) * 3.0f, c.mTested.y + unit(rng) * 3.0f);
            c.mDirection = KWGeoVector2D(unit(rng), unit(rng));
            c.mfStep = step(rng);
            c.mfRadius = radius(rng);
        }
        return v;
    }();
    return cases;
}

// The allocations of one untimed pass over the cases, per call, and the time per call.
template <typename Pass>
void Run(benchmark::State& state, Pass pass)
{
    tw_test::AllocationScope scope;
    pass();
    const double dAllocations = static_cast<double>(scope.Count()) / kPairs;
    for (auto _ : state)
        pass();
    state.counters["ns/call"] = benchmark::Counter(static_cast<double>(state.iterations()) * kPairs,
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["allocs/call"] = dAllocations;
}

void BM_RepulsiveLineDeviation(benchmark::State& state)
{
    const std::vector<WallCase>& cases = Walls();
    Run(state, [&] {
        int32_t slBent = 0;
        for (const WallCase& c : cases)
        {
            float b;
            KWGeoVector2D result;
            if (c.mpLine->IsDeviating(c.mTested, b) &&
                c.mpLine->ComputeDeviation(result, c.mDirection, c.mPosition, c.mTested, c.mfStep, b, c.mfRadius))
                ++slBent;
        }
        benchmark::DoNotOptimize(slBent);
    });
}
BENCHMARK(BM_RepulsiveLineDeviation);

// Reference: the distance from the same positions to the same segments.
void BM_RepulsiveLineReferenceDistance(benchmark::State& state)
{
    const std::vector<WallCase>& cases = Walls();
    Run(state, [&] {
        float fSum = 0.0f;
        for (const WallCase& c : cases)
            fSum += c.mpLine->ComputeDistance(c.mTested);
        benchmark::DoNotOptimize(fSum);
    });
}
BENCHMARK(BM_RepulsiveLineReferenceDistance);

void BM_RepulsivePointDeviation(benchmark::State& state)
{
    const std::vector<CornerCase>& cases = Corners();
    Run(state, [&] {
        int32_t slBent = 0;
        for (const CornerCase& c : cases)
        {
            float b;
            KWGeoVector2D result;
            if (c.mPoint.IsDeviating(c.mTested, b) &&
                c.mPoint.ComputeDeviation(result, c.mDirection, c.mPosition, c.mTested, c.mfStep, b, c.mfRadius))
                ++slBent;
        }
        benchmark::DoNotOptimize(slBent);
    });
}
BENCHMARK(BM_RepulsivePointDeviation);

// Reference: the plain distance from the same positions to the same centres.
void BM_RepulsivePointReferenceDistance(benchmark::State& state)
{
    const std::vector<CornerCase>& cases = Corners();
    Run(state, [&] {
        float fSum = 0.0f;
        for (const CornerCase& c : cases)
            fSum += KWGeoVector2D(c.mTested - c.mPoint).Norm(1.0f);
        benchmark::DoNotOptimize(fSum);
    });
}
BENCHMARK(BM_RepulsivePointReferenceDistance);
}  // namespace

// ---- Gathering on the synthetic level, each beside the brute-force scan ----

#include <unistd.h>

#include "LevelBenchLevel.h"

namespace
{
LevelBenchLevel& Level()
{
    static LevelBenchLevel* pLevel = new LevelBenchLevel;
    return *pLevel;
}

struct Query
{
    uint16_t muwLayer;
    KWGeoBoundingBox2D mBox;
    KWGeoSegment2D mSegment;
    KWGeoPoint2D mPoint;
};

// Actor-sized boxes (20 x 20) and steps (30 to 60 units) all over the map.
const std::vector<Query>& Queries()
{
    static std::vector<Query> queries = [] {
        std::mt19937 rng(99);
        std::uniform_real_distribution<float> where(0.0f, LevelBenchLevel::kSize), step(-60.0f, 60.0f);
        std::vector<Query> v(1000);
        for (size_t ul = 0; ul < v.size(); ++ul)
        {
            const KWGeoPoint2D p(where(rng), where(rng));
            v[ul].muwLayer = static_cast<uint16_t>(ul % LevelBenchLevel::kLayers);
            v[ul].mPoint = p;
            v[ul].mBox = KWGeoBoundingBox2D(p.x - 10, p.y - 10, p.x + 10, p.y + 10);
            v[ul].mSegment = KWGeoSegment2D(p, KWGeoPoint2D(p.x + step(rng), p.y + step(rng)));
        }
        return v;
    }();
    return queries;
}

template <typename Pass>
void RunQueries(benchmark::State& state, Pass pass)
{
    const std::vector<Query>& queries = Queries();
    Level();
    size_t ulFound = 0;
    tw_test::AllocationScope scope;
    for (const Query& q : queries)
        ulFound += pass(q);
    state.counters["allocs/call"] = static_cast<double>(scope.Count()) / queries.size();
    state.counters["found/call"] = static_cast<double>(ulFound) / queries.size();
    for (auto _ : state)
        for (const Query& q : queries)
            benchmark::DoNotOptimize(pass(q));
    state.counters["ns/call"] = benchmark::Counter(static_cast<double>(state.iterations()) * queries.size(),
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The lists are kept across calls as a caller's would be; the nodes of the
// results are the only allocations.
KWListUnique<RZLine*> gLines;
KWListUnique<RZSector*> gSectors;
KWListUnique<RZSightObstacle*> gObstacles;
std::vector<void*> gReference;

void BM_GetLinesBox(benchmark::State& state)
{
    RunQueries(state, [](const Query& q) {
        gLines.Clear();
        Level().mGrid.GetLines(gLines, q.muwLayer, q.mBox, 0x82);
        return gLines.size();
    });
}
BENCHMARK(BM_GetLinesBox);

void BM_GetLinesBoxReference(benchmark::State& state)
{
    RunQueries(state, [](const Query& q) {
        gReference.clear();
        for (RZLine* p : Level().mLines[q.muwLayer])
            if (p->Matches(0x82) && p->IsIntersecting(q.mBox))
                gReference.push_back(p);
        return gReference.size();
    });
}
BENCHMARK(BM_GetLinesBoxReference);

void BM_GetLinesSegment(benchmark::State& state)
{
    RunQueries(state, [](const Query& q) {
        gLines.Clear();
        Level().mGrid.GetLines(gLines, q.muwLayer, q.mSegment, 0x2);
        return gLines.size();
    });
}
BENCHMARK(BM_GetLinesSegment);

void BM_GetLinesSegmentReference(benchmark::State& state)
{
    RunQueries(state, [](const Query& q) {
        gReference.clear();
        for (RZLine* p : Level().mLines[q.muwLayer])
            if (p->Matches(0x2) && p->IsIntersecting(q.mSegment))
                gReference.push_back(p);
        return gReference.size();
    });
}
BENCHMARK(BM_GetLinesSegmentReference);

void BM_GetSectorsPoint(benchmark::State& state)
{
    RunQueries(state, [](const Query& q) {
        gSectors.Clear();
        Level().mGrid.GetSectors(gSectors, q.muwLayer, q.mPoint, 0x3);
        return gSectors.size();
    });
}
BENCHMARK(BM_GetSectorsPoint);

void BM_GetSectorsPointReference(benchmark::State& state)
{
    RunQueries(state, [](const Query& q) {
        gReference.clear();
        for (RZSector* p : Level().mSectors[q.muwLayer])
            if (p->Matches(0x3) && p->IsInside(q.mPoint))
                gReference.push_back(p);
        return gReference.size();
    });
}
BENCHMARK(BM_GetSectorsPointReference);

void BM_GetSectorsBox(benchmark::State& state)
{
    RunQueries(state, [](const Query& q) {
        gSectors.Clear();
        Level().mGrid.GetSectors(gSectors, q.muwLayer, q.mBox, 0x3);
        return gSectors.size();
    });
}
BENCHMARK(BM_GetSectorsBox);

void BM_GetSectorsBoxReference(benchmark::State& state)
{
    RunQueries(state, [](const Query& q) {
        gReference.clear();
        for (RZSector* p : Level().mSectors[q.muwLayer])
            if (p->Matches(0x3) && p->IsIntersecting(q.mBox))
                gReference.push_back(p);
        return gReference.size();
    });
}
BENCHMARK(BM_GetSectorsBoxReference);

void BM_GetObstaclesBox(benchmark::State& state)
{
    RunQueries(state, [](const Query& q) {
        gObstacles.Clear();
        Level().mGrid.GetObstacles(gObstacles, 0, q.mBox, 0x2);
        return gObstacles.size();
    });
}
BENCHMARK(BM_GetObstaclesBox);

void BM_GetObstaclesBoxReference(benchmark::State& state)
{
    RunQueries(state, [](const Query& q) {
        gReference.clear();
        for (RZSightObstacle* p : Level().mObstacles)
            if (p->Matches(0x2) && p->mBox.IsIntersecting(q.mBox))
                gReference.push_back(p);
        return gReference.size();
    });
}
BENCHMARK(BM_GetObstaclesBoxReference);

void BM_GetObstaclesSegment(benchmark::State& state)
{
    RunQueries(state, [](const Query& q) {
        gObstacles.Clear();
        Level().mGrid.GetObstacles(gObstacles, 0, q.mSegment, 0x2);
        return gObstacles.size();
    });
}
BENCHMARK(BM_GetObstaclesSegment);

void BM_GetObstaclesSegmentReference(benchmark::State& state)
{
    RunQueries(state, [](const Query& q) {
        gReference.clear();
        for (RZSightObstacle* p : Level().mObstacles)
            if (p->Matches(0x2) && p->mBox.IsIntersecting(q.mSegment))
                gReference.push_back(p);
        return gReference.size();
    });
}
BENCHMARK(BM_GetObstaclesSegmentReference);
}  // namespace
