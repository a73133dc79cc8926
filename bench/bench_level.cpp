// The level geometry's per-tick work: the anti-collision tests of repulsive
// walls and corners, each beside a plain distance reference over the same
// seeded pairs, with the allocations per call.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "RZRepulsive.h"
#define TW_COUNTING_ALLOCATOR
#include "TwAllocationCounter.h"

namespace
{
// Walls and Corners both build exactly this many cases, which is why Run can divide by it to get
// figures per call.
constexpr int kPairs = 10000;

struct WallCase
{
    // Allocated in Walls and kept for the whole process, since the case list is static and the
    // timed passes use these lines again and again.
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
    // Built on the first call and shared afterwards, so the deviation benchmark and its reference
    // see identical pairs. Both fetch the list before Run, which keeps the construction out of the
    // time and the allocation count.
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
            // Every second wall gets the lowest type bit set, so the pass meets both kinds of
            // line.
            pLine->mType |= (i & 1);
            pLine->SetForce(0.0f, 5.0f + radius(rng));
            pLine->InitializeNormal();
            const float f = t(rng);
            // The tested point is a random spot on the wall, moved by up to 8 on each axis. For a
            // wall from (0, 0) to (40, 0), f = 0.25 and offsets of 3 and -6 it is (13, -6). The
            // position then lies within 2.4 of it on each axis.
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
            // About half of the corners get an action field of two random vectors; the others stay
            // as Create left them.
            if (rng() & 1)
                c.mPoint.SetActionField(KWGeoVector2D(unit(rng), unit(rng)), KWGeoVector2D(unit(rng), unit(rng)));
            // The tested point lies up to 20 away on each axis, and the position at most 3 from
            // the tested point on each axis.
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
    // The first pass is counted but not timed. The count is read before the loop, so the library's
    // choice of iterations does not change the allocations per call.
    tw_test::AllocationScope scope;
    pass();
    const double dAllocations = static_cast<double>(scope.Count()) / kPairs;
    for (auto _ : state)
        pass();
    // A rate is calls per second; inverted, it is seconds per call. Ten iterations in 2 ms make
    // 100,000 calls, so the counter holds 0.00000002, which is 20 ns.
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
            // IsDeviating comes first because it fills b, which ComputeDeviation takes as input;
            // the && also spares the second call for positions that the wall does not bend.
            if (c.mpLine->IsDeviating(c.mTested, b) &&
                c.mpLine->ComputeDeviation(result, c.mDirection, c.mPosition, c.mTested, c.mfStep, b, c.mfRadius))
                ++slBent;
        }
        // The count has no other use, so without this the compiler could drop the work that leads
        // to it.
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
        // As with the count above, handing over the sum keeps the distance calls alive.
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
            // The order is the same as for walls: b is valid for ComputeDeviation only once
            // IsDeviating has run.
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
//
// Two query streams. The warm one reuses 1,000 queries, so the cells it
// touches stay in cache between passes. The cold one is 20,000 distinct
// queries spread over the whole map, as in a turn where every actor looks
// around a different place: each query meets cells the previous ones did
// not bring in. Both report the allocations per call beside the results
// found per call.

#include <unistd.h>

#include "LevelBenchLevel.h"

namespace
{
// Built on first use and not deleted, so no destructor of the level runs at exit while the global
// result lists still hold pointers into it.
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
std::vector<Query> MakeQueries(uint32_t ulSeed, size_t ulCount)
{
    std::mt19937 rng(ulSeed);
    std::uniform_real_distribution<float> where(0.0f, LevelBenchLevel::kSize), step(-60.0f, 60.0f);
    std::vector<Query> v(ulCount);
    for (size_t ul = 0; ul < v.size(); ++ul)
    {
        const KWGeoPoint2D p(where(rng), where(rng));
        // Layers take turns, so each gets an equal share of the queries, give or take one.
        v[ul].muwLayer = static_cast<uint16_t>(ul % LevelBenchLevel::kLayers);
        v[ul].mPoint = p;
        // The box is centred on the point and the segment starts there, so one entry serves the
        // three query forms. Nothing is clipped at the map's edge, so boxes and segments near it
        // can reach outside.
        v[ul].mBox = KWGeoBoundingBox2D(p.x - 10, p.y - 10, p.x + 10, p.y + 10);
        v[ul].mSegment = KWGeoSegment2D(p, KWGeoPoint2D(p.x + step(rng), p.y + step(rng)));
    }
    return v;
}

const std::vector<Query>& WarmQueries()
{
    static const std::vector<Query> v = MakeQueries(99, 1000);
    return v;
}

const std::vector<Query>& ColdQueries()
{
    static const std::vector<Query> v = MakeQueries(4242, 20000);
    return v;
}

using Stream = const std::vector<Query>& (*)();

// The stream is a function, not a list, because the benchmarks are registered before main runs;
// this way the queries are built only when a benchmark needs them.
template <typename Pass>
void RunQueries(benchmark::State& state, Stream stream, Pass pass)
{
    const std::vector<Query>& queries = stream();
    // Called for its side effect: the level must exist before the allocation scope opens, or its
    // construction would be counted as work of the first query.
    Level();
    size_t ulFound = 0;
    tw_test::AllocationScope scope;
    // This untimed pass gathers both the allocations and the results found. On the cold stream it
    // is also the first of several passes over the same 20,000 queries.
    for (const Query& q : queries)
        ulFound += pass(q);
    const double dAllocations = static_cast<double>(scope.Count());
    state.counters["allocs/call"] = dAllocations / queries.size();
    state.counters["found/call"] = static_cast<double>(ulFound) / queries.size();
    // A stream that finds nothing reports 0 here and does not divide by zero.
    state.counters["allocs/found"] = ulFound != 0 ? dAllocations / ulFound : 0.0;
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
// Untyped pointers let one buffer serve lines, sectors and obstacles. Clearing a vector keeps its
// capacity, so the scans stop allocating once it has grown to their largest result.
std::vector<void*> gReference;

// Each query form beside its brute-force scan, on both streams.
#define TW_GATHERING(name)                                       \
    BENCHMARK_CAPTURE(BM_##name, warm, &WarmQueries);            \
    BENCHMARK_CAPTURE(BM_##name##Reference, warm, &WarmQueries); \
    BENCHMARK_CAPTURE(BM_##name, cold, &ColdQueries);            \
    BENCHMARK_CAPTURE(BM_##name##Reference, cold, &ColdQueries)

// The mask and the box must stay the same as in the reference below, because found/call is what
// shows whether the two answer the same question.
void BM_GetLinesBox(benchmark::State& state, Stream stream)
{
    RunQueries(state, stream, [](const Query& q) {
        // The list outlives the call, so it is emptied first and size() counts the results of this
        // query alone.
        gLines.Clear();
        Level().mGrid.GetLines(gLines, q.muwLayer, q.mBox, 0x82);
        return gLines.size();
    });
}

// The brute-force side walks every line of the query's layer and applies the mask first, so the
// geometric test runs only for matching lines. Its cost grows with the layer, not with the size of
// the box.
void BM_GetLinesBoxReference(benchmark::State& state, Stream stream)
{
    RunQueries(state, stream, [](const Query& q) {
        gReference.clear();
        for (RZLine* p : Level().mLines[q.muwLayer])
            if (p->Matches(0x82) && p->IsIntersecting(q.mBox))
                gReference.push_back(p);
        return gReference.size();
    });
}
TW_GATHERING(GetLinesBox);

// Same pattern as the box query, but along the step from the query point and with mask 0x2 alone.
void BM_GetLinesSegment(benchmark::State& state, Stream stream)
{
    RunQueries(state, stream, [](const Query& q) {
        gLines.Clear();
        Level().mGrid.GetLines(gLines, q.muwLayer, q.mSegment, 0x2);
        return gLines.size();
    });
}

void BM_GetLinesSegmentReference(benchmark::State& state, Stream stream)
{
    RunQueries(state, stream, [](const Query& q) {
        gReference.clear();
        for (RZLine* p : Level().mLines[q.muwLayer])
            if (p->Matches(0x2) && p->IsIntersecting(q.mSegment))
                gReference.push_back(p);
        return gReference.size();
    });
}
TW_GATHERING(GetLinesSegment);

void BM_GetSectorsPoint(benchmark::State& state, Stream stream)
{
    RunQueries(state, stream, [](const Query& q) {
        gSectors.Clear();
        Level().mGrid.GetSectors(gSectors, q.muwLayer, q.mPoint, 0x3);
        return gSectors.size();
    });
}

void BM_GetSectorsPointReference(benchmark::State& state, Stream stream)
{
    RunQueries(state, stream, [](const Query& q) {
        gReference.clear();
        // Here the test is whether the point lies inside the sector, where the box and segment
        // forms further down ask for an intersection.
        for (RZSector* p : Level().mSectors[q.muwLayer])
            if (p->Matches(0x3) && p->IsInside(q.mPoint))
                gReference.push_back(p);
        return gReference.size();
    });
}
TW_GATHERING(GetSectorsPoint);

// The 20 x 20 box around the point can meet sectors that the point query does not return, so
// found/call may be higher here with the same mask.
void BM_GetSectorsBox(benchmark::State& state, Stream stream)
{
    RunQueries(state, stream, [](const Query& q) {
        gSectors.Clear();
        Level().mGrid.GetSectors(gSectors, q.muwLayer, q.mBox, 0x3);
        return gSectors.size();
    });
}

void BM_GetSectorsBoxReference(benchmark::State& state, Stream stream)
{
    RunQueries(state, stream, [](const Query& q) {
        gReference.clear();
        for (RZSector* p : Level().mSectors[q.muwLayer])
            if (p->Matches(0x3) && p->IsIntersecting(q.mBox))
                gReference.push_back(p);
        return gReference.size();
    });
}
TW_GATHERING(GetSectorsBox);

// The segment starts at the point used by the sector point query and can cross further sectors on
// its way.
void BM_GetSectorsSegment(benchmark::State& state, Stream stream)
{
    RunQueries(state, stream, [](const Query& q) {
        gSectors.Clear();
        Level().mGrid.GetSectors(gSectors, q.muwLayer, q.mSegment, 0x3);
        return gSectors.size();
    });
}

void BM_GetSectorsSegmentReference(benchmark::State& state, Stream stream)
{
    RunQueries(state, stream, [](const Query& q) {
        gReference.clear();
        for (RZSector* p : Level().mSectors[q.muwLayer])
            if (p->Matches(0x3) && p->IsIntersecting(q.mSegment))
                gReference.push_back(p);
        return gReference.size();
    });
}
TW_GATHERING(GetSectorsSegment);

void BM_GetObstaclesBox(benchmark::State& state, Stream stream)
{
    RunQueries(state, stream, [](const Query& q) {
        gObstacles.Clear();
        // The second argument is a fixed 0 and not the query's layer, and the reference likewise
        // scans one list of obstacles that is not split by layer.
        Level().mGrid.GetObstacles(gObstacles, 0, q.mBox, 0x2);
        return gObstacles.size();
    });
}

void BM_GetObstaclesBoxReference(benchmark::State& state, Stream stream)
{
    RunQueries(state, stream, [](const Query& q) {
        gReference.clear();
        for (RZSightObstacle* p : Level().mObstacles)
            if (p->Matches(0x2) && p->mBox.IsIntersecting(q.mBox))
                gReference.push_back(p);
        return gReference.size();
    });
}
TW_GATHERING(GetObstaclesBox);

void BM_GetObstaclesSegment(benchmark::State& state, Stream stream)
{
    RunQueries(state, stream, [](const Query& q) {
        gObstacles.Clear();
        Level().mGrid.GetObstacles(gObstacles, 0, q.mSegment, 0x2);
        return gObstacles.size();
    });
}

void BM_GetObstaclesSegmentReference(benchmark::State& state, Stream stream)
{
    RunQueries(state, stream, [](const Query& q) {
        gReference.clear();
        // As in the box form, the segment is tested against the obstacle's bounding box and not
        // its exact shape.
        for (RZSightObstacle* p : Level().mObstacles)
            if (p->Matches(0x2) && p->mBox.IsIntersecting(q.mSegment))
                gReference.push_back(p);
        return gReference.size();
    });
}
TW_GATHERING(GetObstaclesSegment);
}  // namespace

// ---- Movement, sight and placement on the synthetic level ----------------

namespace
{
struct Move
{
    // The layer matters to the 2D tests only. The eye stands above mFrom and the target above mTo,
    // so the 3D tests follow the same path on the ground.
    uint16_t muwLayer;
    KWGeoPoint2D mFrom, mTo;
    KWGeoPoint3D mEye, mTarget;
};

// Seeded moves of the given length range; sight pairs at eye heights 20-60.
std::vector<Move> MakeMoves(uint32_t ulSeed, float fMin, float fMax)
{
    std::mt19937 rng(ulSeed);
    std::uniform_real_distribution<float> where(0.0f, LevelBenchLevel::kSize), angle(0.0f, 6.2831853f),
        length(fMin, fMax), eye(20.0f, 60.0f);
    std::vector<Move> v(500);
    for (size_t ul = 0; ul < v.size(); ++ul)
    {
        const KWGeoPoint2D p(where(rng), where(rng));
        const float a = angle(rng), l = length(rng);
        v[ul].muwLayer = static_cast<uint16_t>(ul % LevelBenchLevel::kLayers);
        v[ul].mFrom = p;
        // Direction and length are drawn separately, so the lengths spread evenly between fMin and
        // fMax. The end is not clipped and can lie outside the map when the start is near its
        // edge.
        v[ul].mTo = KWGeoPoint2D(p.x + l * std::cos(a), p.y + l * std::sin(a));
        v[ul].mEye = KWGeoPoint3D(v[ul].mFrom, eye(rng));
        v[ul].mTarget = KWGeoPoint3D(v[ul].mTo, eye(rng));
    }
    return v;
}

template <typename Pass>
void RunMoves(benchmark::State& state, const std::vector<Move>& moves, Pass pass)
{
    // The level is built ahead of the scope, as in RunQueries, so that its allocations are not
    // charged to the moves.
    Level();
    size_t ulTrue = 0;
    tw_test::AllocationScope scope;
    // The pass returns a bool that adds 0 or 1, so true/call is the share of moves answered with
    // true: 125 of 500 gives 0.25.
    for (const Move& m : moves)
        ulTrue += pass(m);
    state.counters["allocs/call"] = static_cast<double>(scope.Count()) / moves.size();
    state.counters["true/call"] = static_cast<double>(ulTrue) / moves.size();
    for (auto _ : state)
        for (const Move& m : moves)
            benchmark::DoNotOptimize(pass(m));
    state.counters["ns/call"] = benchmark::Counter(static_cast<double>(state.iterations()) * moves.size(),
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The scan stops at the first wall in the way. A blocked move can end early, while a free one pays
// for every wall of the layer, so the time depends on true/call too.
bool BruteReachable(const Move& m)
{
    const KWGeoSegment2D s(m.mFrom, m.mTo);
    for (RZLine* p : Level().mLines[m.muwLayer])
        if (p->Matches(0x2) && p->IsIntersecting(s))
            return false;
    return true;
}

// Each list has its own seed and is built once, on first use. Changing the range of one leaves the
// moves of the others as they are. They are fetched as an argument of RunMoves, before its scope
// opens.
const std::vector<Move>& ShortMoves() { static auto v = MakeMoves(1, 5, 50); return v; }
const std::vector<Move>& LongMoves() { static auto v = MakeMoves(2, 450, 550); return v; }
const std::vector<Move>& Steps() { static auto v = MakeMoves(3, 2, 10); return v; }
const std::vector<Move>& Legs() { static auto v = MakeMoves(4, 50, 400); return v; }
const std::vector<Move>& SightLines() { static auto v = MakeMoves(5, 50, 600); return v; }
const std::vector<Move>& Shots() { static auto v = MakeMoves(6, 20, 60); return v; }

void BM_Reachable2DShort(benchmark::State& s) { RunMoves(s, ShortMoves(), [](const Move& m) { return Level().mGrid.IsReachable(m.mFrom, m.mTo, m.muwLayer); }); }
void BM_Reachable2DShortReference(benchmark::State& s) { RunMoves(s, ShortMoves(), BruteReachable); }
void BM_Reachable2DLong(benchmark::State& s) { RunMoves(s, LongMoves(), [](const Move& m) { return Level().mGrid.IsReachable(m.mFrom, m.mTo, m.muwLayer); }); }
void BM_Reachable2DLongReference(benchmark::State& s) { RunMoves(s, LongMoves(), BruteReachable); }
BENCHMARK(BM_Reachable2DShort);
BENCHMARK(BM_Reachable2DShortReference);
BENCHMARK(BM_Reachable2DLong);
BENCHMARK(BM_Reachable2DLongReference);

// f is half the side length: 12.5 gives a box of 25 x 25 centred on the start of the move. The end
// of the move plays no part.
KWGeoBoundingBox2D Footprint(const Move& m, float f) { return KWGeoBoundingBox2D(m.mFrom.x - f, m.mFrom.y - f, m.mFrom.x + f, m.mFrom.y + f); }
void BM_PositionAuthorized(benchmark::State& s)
{
    RunMoves(s, ShortMoves(), [](const Move& m) { return Level().mGrid.IsPositionAuthorized(Footprint(m, 12.5f), m.muwLayer); });
}
void BM_PositionAuthorizedReference(benchmark::State& s)
{
    RunMoves(s, ShortMoves(), [](const Move& m) {
        const KWGeoBoundingBox2D box = Footprint(m, 12.5f);
        // A footprint that does not touch the map is refused before any wall is looked at; without
        // this the scan would accept it, as it finds no wall out there.
        if (!box.IsIntersecting(Level().mGrid.GetMapBox()))
            return false;
        for (RZLine* p : Level().mLines[m.muwLayer])
            if (p->Matches(0x2) && p->IsIntersecting(box))
                return false;
        return true;
    });
}
BENCHMARK(BM_PositionAuthorized);
BENCHMARK(BM_PositionAuthorizedReference);

// The list of moves is a template argument, so one body serves both steps and legs. The extent
// (10, 6) has to match the one in ThickReference, or the two would sweep different shapes.
template <const std::vector<Move>& (*Moves)()>
void ThickGrid(benchmark::State& s)
{
    RunMoves(s, Moves(), [](const Move& m) { return Level().mGrid.IsReachableThick(m.mFrom, m.mTo, m.muwLayer, KWGeoVector2D(10, 6)); });
}
KWList<RZLine*> gAllWalls[LevelBenchLevel::kLayers];
template <const std::vector<Move>& (*Moves)()>
void ThickReference(benchmark::State& s)
{
    for (int i = 0; i < LevelBenchLevel::kLayers; ++i)
        if (gAllWalls[i].Size() == 0)
            for (RZLine* p : Level().mLines[i])
                gAllWalls[i].InsertLast(p);
    RunMoves(s, Moves(), [](const Move& m) {
        // Every wall of the layer that meets the sweep's box, then the same two passes.
        KWGeoBoundingBox2D box;
        KWList<RZLine*> none;
        // With no walls to test, this call serves only to obtain the box of the sweep; its answer
        // is dropped.
        RZFastFindGrid::IsSweepFree(m.mFrom, m.mTo, KWGeoVector2D(10, 6), none, &box);
        KWList<RZLine*> walls;
        const KWList<RZLine*>& all = gAllWalls[m.muwLayer];
        // The mask and the box narrow the layer down to the few walls handed to the second call,
        // which gives the real answer.
        for (int32_t sl = 0; sl < all.Size(); ++sl)
            if (all.Get(sl)->Matches(0x2) && all.Get(sl)->IsIntersecting(box))
                walls.InsertLast(all.Get(sl));
        return RZFastFindGrid::IsSweepFree(m.mFrom, m.mTo, KWGeoVector2D(10, 6), walls, nullptr);
    });
}
// Instances of a template would be registered under their template spelling, so each gets a plain
// name that fits the other benchmarks.
BENCHMARK(ThickGrid<Steps>)->Name("BM_ThickSteps");
BENCHMARK(ThickReference<Steps>)->Name("BM_ThickStepsReference");
BENCHMARK(ThickGrid<Legs>)->Name("BM_ThickLegs");
BENCHMARK(ThickReference<Legs>)->Name("BM_ThickLegsReference");

void BM_Sight3D(benchmark::State& s)
{
    // This overload takes 3D points and a mask, and leaves it to the grid to find the obstacles.
    // The reference passes a finished list of obstacles instead.
    RunMoves(s, SightLines(), [](const Move& m) { return Level().mGrid.IsReachable(m.mEye, m.mTarget, 0x2); });
}
KWListUnique<RZSightObstacle*>& AllObstacles()
{
    static KWListUnique<RZSightObstacle*>* p = [] {
        auto* list = new KWListUnique<RZSightObstacle*>;
        for (RZSightObstacle* o : Level().mObstacles)
            if (o->Matches(0x2))
                list->KWList<RZSightObstacle*>::InsertLast(o);
        return list;
    }();
    return *p;
}
void BM_Sight3DReference(benchmark::State& s)
{
    RunMoves(s, SightLines(), [](const Move& m) { return Level().mGrid.IsReachable(m.mEye, m.mTarget, AllObstacles(), true, false); });
}
BENCHMARK(BM_Sight3D);
BENCHMARK(BM_Sight3DReference);

// Only the yes or no goes into true/call; the impact point and the obstacle are outputs that the
// call needs room for.
void BM_Impact(benchmark::State& s)
{
    RunMoves(s, Shots(), [](const Move& m) {
        KWGeoPoint3D impact;
        RZSightObstacle* p = nullptr;
        return Level().mGrid.IsReachableImpact(m.mEye, m.mTarget, impact, p, 0x1);
    });
}
void BM_ImpactBounce(benchmark::State& s)
{
    RunMoves(s, Shots(), [](const Move& m) {
        KWGeoPoint3D impact;
        KWGeoVector3D normal;
        RZimpactType type = 0;
        RZSightObstacle* p = nullptr;
        // The end is put at height -5 and not at mTarget. From an eye at 20 to 60 the shot
        // therefore always passes height 0 before its end.
        return Level().mGrid.IsReachableImpactBounce(m.mEye, KWGeoPoint3D(m.mTo, -5.0f), impact, normal, type, p, 0x1);
    });
}
void BM_Convert2DTo3D(benchmark::State& s)
{
    RunMoves(s, ShortMoves(), [](const Move& m) {
        KWGeoPoint3D out;
        Level().mGrid.Convert2DTo3D(out, m.mFrom, 0x8);
        // Here true/call is the share of spots whose converted height is above 0.
        return out.z > 0.0f;
    });
}
BENCHMARK(BM_Impact);
BENCHMARK(BM_ImpactBounce);
BENCHMARK(BM_Convert2DTo3D);

// Placement: a free spot, against one wall, in a corner, pinned between two.
void BM_FindAuthorizedPosition(benchmark::State& state)
{
    static RZFastFindGrid* pGrid = nullptr;
    // The level has to exist before the small grid is made, so that the pointer saved below is the
    // one in force with the level's grid already built.
    static LevelBenchLevel* pKeep = &Level();
    (void)pKeep;
    if (pGrid == nullptr)
    {
        // The shared grid pointer is saved before the new grid is created and put back after
        // Finalize, so that other benchmarks find it unchanged.
        RZFastFindGrid* pPrevious = RZFastFindGrid::mpFastFindGrid;
        pGrid = new RZFastFindGrid;
        pGrid->SizeMap(8, 8);
        // The process ID in the name keeps two runs at the same time from using one file. The
        // writer's block ends before the reader opens the file, and the file is removed as soon as
        // it has been read.
        const std::string strPath = "/tmp/tw_bench_place_" + std::to_string(::getpid()) + ".bin";
        {
            KWFile out;
            out.Open(strPath, KWFile::kModeWrite);
            uint16_t uw[2] = {1, 0};
            out.SerializeValue(uw[0]);
            out.SerializeValue(uw[1]);
        }
        {
            KWFile in;
            in.Open(strPath, KWFile::kModeRead);
            pGrid->InitializeMotionObstaclesFromProtoStream(in, nullptr);
        }
        std::remove(strPath.c_str());
        // Each wall gets its end points, force and normal before AddLine hands it to the grid, and
        // Finalize follows only after the last wall.
        auto wall = [&](float x1, float y1, float x2, float y2) {
            RZRepulsiveLine* p = new RZRepulsiveLine;
            p->Set(KWGeoPoint2D(x1, y1), KWGeoPoint2D(x2, y2));
            p->SetForce(0, 5);
            p->InitializeNormal();
            pGrid->AddLine(p, 0, true);
        };
        wall(0, 100, 200, 100);    // one wall, free side up
        wall(300, 100, 300, 200);  // a corner with the next
        wall(300, 200, 400, 200);
        wall(0, 300, 200, 300);    // pinned: two facing walls
        wall(200, 310, 0, 310);
        pGrid->Finalize();
        RZFastFindGrid::mpFastFindGrid = pPrevious;
    }
    // Each box is 20 x 20. The first ends at y = 40, far from the wall at 100. The second spans 85
    // to 105 and crosses it. The third crosses the wall at y = 200, 5 away from the one at x =
    // 300. The fourth spans 295 to 315 and so crosses both walls at 300 and 310.
    const KWGeoBoundingBox2D boxes[4] = {{50, 20, 70, 40}, {50, 85, 70, 105}, {305, 185, 325, 205}, {50, 295, 70, 315}};
    const KWGeoBoundingBox2D& start = boxes[state.range(0)];
    bool bFound = false;
    for (auto _ : state)
    {
        // The box is changed in place, so each iteration starts from a new copy; otherwise the
        // second one would begin at the spot already found.
        KWGeoBoundingBox2D box(start);
        bFound = pGrid->FindAuthorizedPosition(box, 0);
        benchmark::DoNotOptimize(box);
    }
    // The start is the same in every iteration, so the last answer stands for the whole run.
    state.counters["found"] = bFound;
}
// The argument is the index into boxes, so it has to stay between 0 and 3.
BENCHMARK(BM_FindAuthorizedPosition)->Arg(0)->Arg(1)->Arg(2)->Arg(3);

// One world tick of geometry work: 40 actors each gathering their anti-collision
// walls and corners and taking a thick step, 25 NPCs looking at 6 targets each,
// 10 projectiles and 60 falls.
void BM_TickWorkload(benchmark::State& state)
{
    LevelBenchLevel& level = Level();
    const std::vector<Move>& steps = Steps();
    const std::vector<Move>& sights = SightLines();
    const std::vector<Move>& shots = Shots();
    // Declared outside the loop and only cleared inside it, so the lists themselves are not
    // constructed anew for each actor.
    KWListUnique<RZLine*> walls;
    KWListUnique<RZPoint*> corners;
    KWList<RZRepulsivePoint*> statics;
    for (auto _ : state)
    {
        int32_t sl = 0;
        for (int i = 0; i < 40; ++i)
        {
            const Move& m = steps[i];
            // The search box reaches 20 to each side of the actor, 40 x 40 in total, and is used
            // for the walls, the corners and the static points alike.
            const KWGeoBoundingBox2D box(m.mFrom.x - 20, m.mFrom.y - 20, m.mFrom.x + 20, m.mFrom.y + 20);
            walls.Clear();
            corners.Clear();
            statics.Clear();
            level.mGrid.GetLines(walls, m.muwLayer, box, 0x82);
            level.mGrid.GetPoints(corners, m.muwLayer, box, 0x2);
            level.mGrid.GetStaticRepulsivePoints(statics, m.muwLayer, box, 20);
            sl += level.mGrid.IsReachableThick(m.mFrom, m.mTo, m.muwLayer, KWGeoVector2D(10, 6));
        }
        // The 150 sight tests take the first 150 of the 500 prepared lines, so every tick repeats
        // the same work.
        for (int i = 0; i < 25 * 6; ++i)
            sl += level.mGrid.IsReachable(sights[i].mEye, sights[i].mTarget, 0x2);
        for (int i = 0; i < 10; ++i)
        {
            KWGeoPoint3D impact;
            RZSightObstacle* p = nullptr;
            sl += level.mGrid.IsReachableImpact(shots[i].mEye, shots[i].mTarget, impact, p, 0x1);
        }
        for (int i = 0; i < 60; ++i)
        {
            KWGeoPoint3D impact;
            RZSightObstacle* p = nullptr;
            // The falls reuse the first 60 steps: each starts at that step's eye, 20 to 60 high,
            // and is given 0 as its second argument.
            sl += level.mGrid.IsReachableImpactFall(steps[i].mEye, 0.0f, impact, p, 0x1);
        }
        // The answers are summed only so that the compiler has to carry out the calls that give
        // them.
        benchmark::DoNotOptimize(sl);
    }
    // Time per tick over 0.4 ms: the percentage of a 40 ms turn.
    state.counters["percent of a turn"] = benchmark::Counter(static_cast<double>(state.iterations()) * 0.0004,
                                                             benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_TickWorkload);
}  // namespace
