// Polygon queries of the per-frame grid and sight code against
// Boost.Geometry on the same polygons, points and segments: containment of
// points and segments, and the crossings of a segment with the boundary.
// Arguments: vertex count, then 0 for a convex polygon or 1 for a concave star.
#include <benchmark/benchmark.h>

#include <boost/geometry.hpp>
#include <boost/geometry/geometries/linestring.hpp>
#include <boost/geometry/geometries/point_xy.hpp>
#include <boost/geometry/geometries/polygon.hpp>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "KWGeoPolygon2D.h"

namespace
{
namespace bg = boost::geometry;
using BPoint = bg::model::d2::point_xy<float>;
using BPolygon = bg::model::polygon<BPoint>;
using BLine = bg::model::linestring<BPoint>;

constexpr int kQueries = 1024;

// Holds each shape and query twice, once in each library's types and from the same float
// coordinates, so both sides work on equal input.
struct Scene
{
    KWGeoPolygon2DArray mPolygon;
    BPolygon mBoostPolygon;
    BLine mBoostBoundary;
    std::vector<KWGeoPoint2D> mPoints;
    std::vector<KWGeoSegment2D> mSegments;
    std::vector<BPoint> mBoostPoints;
    std::vector<BLine> mBoostSegments;
};

// A regular polygon, or a star whose radius alternates (concave), around
// (50, 50); the queries fall in a slightly larger square, about half inside.
Scene MakeScene(int slVertices, bool bConcave)
{
    // With eight vertices the convex polygon covers about 7071 of the 12100 square units the
    // points are drawn from, or 58 percent, and the star about 4243, or 35 percent.
    Scene scene;
    for (int sl = 0; sl < slVertices; ++sl)
    {
        const double dAngle = 6.283185307179586 * sl / slVertices;
        // Odd vertices move in to radius 30. The vertex count has to be even for long and short to
        // alternate across the closing edge too.
        const double dRadius = bConcave && sl % 2 == 1 ? 30.0 : 50.0;
        const KWGeoPoint2D p(static_cast<float>(50 + dRadius * std::cos(dAngle)),
                             static_cast<float>(50 + dRadius * std::sin(dAngle)));
        scene.mPolygon.AddLast(p);
        bg::append(scene.mBoostPolygon.outer(), BPoint(p.x, p.y));
    }
    scene.mPolygon.UpdateSpeciesOfPolygon();
    // Boost's default polygon is clockwise and closed. correct() reverses the ring if needed and
    // repeats the first point at its end.
    bg::correct(scene.mBoostPolygon);
    // Has to follow correct(), since without the repeated first point the line would lack the last
    // edge. A line is used because intersecting with the polygon itself would yield the part of
    // the segment inside it and not the crossings with its boundary.
    scene.mBoostBoundary.assign(scene.mBoostPolygon.outer().begin(), scene.mBoostPolygon.outer().end());

    std::mt19937 random(42);
    std::uniform_real_distribution<float> coordinate(-5.0f, 105.0f);
    std::uniform_real_distribution<float> step(-20.0f, 20.0f);
    for (int sl = 0; sl < kQueries; ++sl)
    {
        const KWGeoPoint2D p(coordinate(random), coordinate(random));
        // Each segment starts at the query point and moves at most 20 units on each axis, so it is
        // about 28 long at most and short beside the polygon's width of 100.
        const KWGeoPoint2D q(p.x + step(random), p.y + step(random));
        scene.mPoints.push_back(p);
        scene.mBoostPoints.push_back(BPoint(p.x, p.y));
        scene.mSegments.push_back(KWGeoSegment2D(p, q));
        scene.mBoostSegments.push_back(BLine{BPoint(p.x, p.y), BPoint(q.x, q.y)});
    }
    return scene;
}

// Called ahead of the timed loop, so building is not measured. The fixed seed gives the two
// benchmarks of a pair the same queries for the same arguments.
Scene SceneOf(const benchmark::State& state)
{
    return MakeScene(static_cast<int>(state.range(0)), state.range(1) != 0);
}

// Runs one kind of query over all the scene's queries per iteration.
template <typename TQuery, typename TAnswer>
void Measure(benchmark::State& state, const std::vector<TQuery>& queries, TAnswer answer)
{
    for (auto _ : state)
    {
        std::size_t ulSum = 0;
        for (const TQuery& query : queries)
            ulSum += answer(query);
        // The sum depends on each answer, so the compiler cannot drop the queries.
        benchmark::DoNotOptimize(ulSum);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(queries.size()));
}

void BM_PointInside(benchmark::State& state)
{
    const Scene scene = SceneOf(state);
    Measure(state, scene.mPoints, [&](const KWGeoPoint2D& p) { return scene.mPolygon.IsInside(p); });
}

void BM_BoostPointWithin(benchmark::State& state)
{
    const Scene scene = SceneOf(state);
    // within() is false for a point exactly on the boundary. The answers are only summed and not
    // compared between the two libraries.
    Measure(state, scene.mBoostPoints, [&](const BPoint& p) { return bg::within(p, scene.mBoostPolygon); });
}

void BM_SegmentCrossings(benchmark::State& state)
{
    const Scene scene = SceneOf(state);
    // Making the list of crossings is part of the measured work, as it is in the Boost version,
    // which fills a new multi_point for each query.
    Measure(state, scene.mSegments, [&](const KWGeoSegment2D& s) { return (s ^ scene.mPolygon).GetSize(); });
}

void BM_BoostSegmentCrossings(benchmark::State& state)
{
    const Scene scene = SceneOf(state);
    Measure(state, scene.mBoostSegments,
            [&](const BLine& s)
            {
                bg::model::multi_point<BPoint> crossings;
                bg::intersection(s, scene.mBoostBoundary, crossings);
                return crossings.size();
            });
}

void BM_SegmentInside(benchmark::State& state)
{
    const Scene scene = SceneOf(state);
    Measure(state, scene.mSegments, [&](const KWGeoSegment2D& s) { return scene.mPolygon.IsInside(s); });
}

void BM_BoostSegmentWithin(benchmark::State& state)
{
    const Scene scene = SceneOf(state);
    Measure(state, scene.mBoostSegments, [&](const BLine& s) { return bg::within(s, scene.mBoostPolygon); });
}

// Three vertex counts in two shapes give six runs for each benchmark; all the counts are even, as
// the star needs.
void Shapes(benchmark::internal::Benchmark* pBenchmark)
{
    for (int64_t sl : {8, 32, 128})
    {
        pBenchmark->Args({sl, 0});
        pBenchmark->Args({sl, 1});
    }
}
} // namespace

BENCHMARK(BM_PointInside)->Apply(Shapes);
BENCHMARK(BM_BoostPointWithin)->Apply(Shapes);
BENCHMARK(BM_SegmentCrossings)->Apply(Shapes);
BENCHMARK(BM_BoostSegmentCrossings)->Apply(Shapes);
BENCHMARK(BM_SegmentInside)->Apply(Shapes);
BENCHMARK(BM_BoostSegmentWithin)->Apply(Shapes);

BENCHMARK_MAIN();
