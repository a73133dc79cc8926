// Cutting shapes by a polygon, contact tests, convex clipping and the
// boundary distance; cross-checked away from boundaries against Boost.Geometry.
#include <gtest/gtest.h>

#include <algorithm>
#include <boost/geometry.hpp>
#include <boost/geometry/geometries/linestring.hpp>
#include <boost/geometry/geometries/point_xy.hpp>
#include <boost/geometry/geometries/polygon.hpp>
#include <cmath>
#include <memory>
#include <random>

#include "test_polygon_fixtures.h"

namespace
{
using namespace poly_test;
namespace bg = boost::geometry;

// Small hand-made shapes are cut by polygons and compared with exact coordinates, then seeded
// random outlines are compared with Boost by point membership, inside length and area. The
// cutting, contact and distance tests build their polygons vertex by vertex, while the convex
// clipping needs a known convexity and orientation and so mostly starts from classified polygons.
// Results come back either as lists, which are copied into vectors for comparison, or through an
// output polygon that successive calls reuse. Both storage forms go through the same test bodies.
KWGeoPoint2D P(float x, float y) { return KWGeoPoint2D(x, y); }
KWGeoSegment2D Seg(float ax, float ay, float bx, float by) { return KWGeoSegment2D(P(ax, ay), P(bx, by)); }

// Starts from an unclassified polygon and computes its species at once, so that ClipAttached finds
// convexity and orientation already stored. Polygons from Added keep their default caches instead,
// which ConvexClipping relies on for its contrast.
template <typename TPolygon>
TPolygon Classified(const Outline& outline)
{
    TPolygon polygon = FromPolyLine<TPolygon>(outline);
    polygon.UpdateSpeciesOfPolygon();
    return polygon;
}

// Copying into a vector keeps the order, so one comparison checks the count, the sequence and the
// direction of each part.
std::vector<KWGeoSegment2D> SegmentsOf(const KWList<KWGeoSegment2D>& list)
{
    std::vector<KWGeoSegment2D> segments;
    for (int32_t sl = 0; sl < list.Size(); ++sl)
        segments.push_back(list.Get(sl));
    return segments;
}

template <typename T>
class CutForms : public ::testing::Test
{
};
// Each test body below runs twice, once with the list form and once with the array form as
// TypeParam.
TYPED_TEST_SUITE(CutForms, poly_test::PolygonForms);

TYPED_TEST(CutForms, LinesAreCutIntoTheirInsideParts)
{
    const TypeParam square = Added<TypeParam>(kSquare);
    using Parts = std::vector<KWGeoSegment2D>;
    EXPECT_EQ(SegmentsOf(square.Clip(KWGeoLine2D(P(-5, 5), P(15, 5)))), (Parts{Seg(0, 5, 10, 5)}));
    // Parts run in the line's direction.
    const Parts backwards = SegmentsOf(square.Clip(KWGeoLine2D(P(15, 5), P(-5, 5))));
    // The assertion stops the test here, because the next line would read element 0 of an empty
    // vector.
    ASSERT_EQ(backwards.size(), 1u);
    EXPECT_EQ(backwards[0].GetFirstPoint(), P(10, 5));
    // Along the top edge: both corners on the line, the boundary on one side.
    EXPECT_EQ(SegmentsOf(square.Clip(KWGeoLine2D(P(-5, 0), P(15, 0)))), (Parts{Seg(0, 0, 10, 0)}));
    // No edge is crossed, so the segment has to come back whole because its ends are inside.
    EXPECT_EQ(SegmentsOf(square.Clip(Seg(2, 3, 7, 8))), (Parts{Seg(2, 3, 7, 8)}));
    // The half-line starts inside, so its own origin opens the part and the crossing at x = 10
    // closes it.
    EXPECT_EQ(SegmentsOf(square.Clip(KWGeoHalfLine2D(P(5, 5), P(6, 5)))), (Parts{Seg(5, 5, 10, 5)}));
    // The mirrored case: the crossing at x = 0 opens the part and the segment's own end closes it.
    EXPECT_EQ(SegmentsOf(square.Clip(Seg(-5, 5, 5, 5))), (Parts{Seg(0, 5, 5, 5)}));
    EXPECT_TRUE(SegmentsOf(square.Clip(KWGeoLine2D(P(20, 0), P(20, 1)))).empty());

    // Touching one vertex: a part of zero length, a point as intersection.
    const KWGeoLine2D touching(P(5, 15), P(15, 5));
    // The line is x + y = 20, which the square reaches only at its corner, 10 + 10.
    EXPECT_EQ(SegmentsOf(square.Clip(touching)), (Parts{Seg(10, 10, 10, 10)}));
    const KWList<KWGeoIntersection2D> touch = square ^ touching;
    ASSERT_EQ(touch.Size(), 1);
    EXPECT_EQ(touch.Get(0).GetType(), KWGeoIntersection2D::kPoint);
    EXPECT_EQ(touch.Get(0).GetPoint(), P(10, 10));
    const KWList<KWGeoIntersection2D> through = square ^ Seg(-5, 5, 15, 5);
    ASSERT_EQ(through.Size(), 1);
    EXPECT_EQ(through.Get(0).GetType(), KWGeoIntersection2D::kSegment);

    const TypeParam u = Added<TypeParam>(kUShape);
    // At y = 20 the line crosses at x = 0, 10, 20 and 30. Taken in pairs these give 0 to 10 and 20
    // to 30, with the notch left out between them.
    EXPECT_EQ(SegmentsOf(u.Clip(KWGeoLine2D(P(-5, 20), P(35, 20)))), (Parts{Seg(0, 20, 10, 20), Seg(20, 20, 30, 20)}));
    // The notch's inner edge lies on the line: the two inside parts join.
    EXPECT_EQ(SegmentsOf(u.Clip(KWGeoLine2D(P(-5, 10), P(35, 10)))), (Parts{Seg(0, 10, 30, 10)}));
}

TYPED_TEST(CutForms, AnOddNumberOfCrossingsKeepsTheCompletePairs)
{
    // A flat polygon with a repeated vertex gives one crossing only.
    const TypeParam flat = Added<TypeParam>({{1, 0}, {1, 2}, {1, 1}, {1, 1}});
    // A single crossing has no partner to close a part, so nothing is returned.
    EXPECT_TRUE(SegmentsOf(flat.Clip(KWGeoLine2D(P(4, 1), P(6, 1)))).empty());
    // A self-crossing one gives three.
    const TypeParam crossed = Added<TypeParam>({{0, 3}, {1, 3}, {2, 1}, {0, 4}, {0, 2}});
    // At y = 3 the outline is met at x = 0, about 0.67 and 1. The first two form a pair and the
    // third is left over, so one part remains and it starts at x = 0.
    const std::vector<KWGeoSegment2D> parts = SegmentsOf(crossed.Clip(KWGeoLine2D(P(1, 3), P(4, 3))));
    ASSERT_EQ(parts.size(), 1u);
    EXPECT_EQ(parts[0].GetFirstPoint(), P(0, 3));
}

TYPED_TEST(CutForms, PolylinesAreCutIntoMaximalRuns)
{
    const TypeParam square = Added<TypeParam>(kSquare);
    // Segment 0 enters at (0, 2), segment 1 leaves at (5, 10), segment 2 stays outside at y = 15,
    // and segment 3 enters again at (8, 10) and ends inside.
    const KWGeoPolyLine2DArray zigzag = Added<KWGeoPolyLine2DArray>({{-5, 2}, {5, 2}, {5, 15}, {8, 15}, {8, 5}});
    KWList<uint32_t> ulIndexes;
    {
        // The caller owns the returned list, hence the unique_ptr here and around the other
        // polyline clips.
        const std::unique_ptr<KWListAutoDelete<KWGeoPolyLine2DList*>> pRuns(
            square.MyClip(KWGeoPolyLine2DList(zigzag), ulIndexes));
        ASSERT_EQ(pRuns->Size(), 2);
        EXPECT_EQ(PointsOf(*pRuns->Get(0)), (Outline{{0, 2}, {5, 2}, {5, 10}}));
        EXPECT_EQ(PointsOf(*pRuns->Get(1)), (Outline{{8, 10}, {8, 5}}));
        // There is one index for each segment of the runs, not for each run: the first run has two
        // segments and the second has one. The numbers refer to the source polyline, so the
        // outside segment 2 is skipped.
        ASSERT_EQ(ulIndexes.Size(), 3);
        EXPECT_EQ(ulIndexes.Get(0), 0u);
        EXPECT_EQ(ulIndexes.Get(1), 1u);
        EXPECT_EQ(ulIndexes.Get(2), 3u);
    }
    const KWList<KWGeoIntersection2D> results = square ^ zigzag;
    ASSERT_EQ(results.Size(), 2);
    // The operator picks the type by the run's length: two segments stay a polyline, a single one
    // becomes a plain segment.
    EXPECT_EQ(results.Get(0).GetType(), KWGeoIntersection2D::kPolyLine);
    EXPECT_EQ(results.Get(1).GetType(), KWGeoIntersection2D::kSegment);

    // Inside across its vertices: one run, every point with its segment.
    const KWGeoPolyLine2DList inside = Added<KWGeoPolyLine2DList>({{2, 2}, {8, 2}, {8, 8}, {2, 8}});
    const std::unique_ptr<KWListAutoDelete<KWGeoPolyLine2DList*>> pWhole(square.Clip(inside));
    ASSERT_EQ(pWhole->Size(), 1);
    EXPECT_EQ(PointsOf(*pWhole->Get(0)), PointsOf(inside));

    // A one-point polyline has no segment, so the point is returned as a run while the index list
    // stays empty.
    KWList<uint32_t> ulUntouched;
    const std::unique_ptr<KWListAutoDelete<KWGeoPolyLine2DList*>> pOne(
        square.MyClip(KWGeoPolyLine2DList(P(3, 3)), ulUntouched));
    ASSERT_EQ(pOne->Size(), 1);
    EXPECT_EQ(ulUntouched.Size(), 0);
    const KWList<KWGeoIntersection2D> point = square ^ KWGeoPolyLine2DList(P(3, 3));
    ASSERT_EQ(point.Size(), 1);
    EXPECT_EQ(point.Get(0).GetType(), KWGeoIntersection2D::kPoint);
    EXPECT_EQ(point.Get(0).GetFirstIndex(), 0);
    EXPECT_EQ(
        std::unique_ptr<KWListAutoDelete<KWGeoPolyLine2DList*>>(square.Clip(KWGeoPolyLine2DList(P(30, 3))))->Size(), 0);
}

TYPED_TEST(CutForms, BoundariesMeet)
{
    const TypeParam square = Added<TypeParam>(kSquare);
    // This helper builds the list form whatever TypeParam is, so the array run also tests mixed
    // pairs.
    const auto square2 = [](float x, float y, float size) {
        return Added<KWGeoPolygon2DList>({{x, y}, {x + size, y}, {x + size, y + size}, {x, y + size}});
    };
    EXPECT_TRUE(square.IsIntersecting(square2(5, 5, 10)));
    // One polygon inside the other gives false in either order, since only contact between the
    // outlines counts, not shared area.
    EXPECT_FALSE(square.IsIntersecting(square2(2, 2, 6)));
    EXPECT_FALSE(square2(2, 2, 6).IsIntersecting(square));
    EXPECT_FALSE(square2(-5, -5, 20).IsIntersecting(square));
    // The squares share just the corner (10, 10), and that is already contact.
    EXPECT_TRUE(square.IsIntersecting(square2(10, 10, 5)));
    EXPECT_TRUE(square.IsIntersecting(Seg(5, 5, 15, 5)));
    EXPECT_FALSE(square.IsIntersecting(Seg(2, 5, 8, 5)));
    // The two points lie inside, but the line runs on beyond them and crosses the outline.
    EXPECT_TRUE(square.IsIntersecting(KWGeoLine2D(P(2, 5), P(3, 5))));
    // A box counts with its area: lying wholly inside is enough here, unlike for the inner polygon
    // above.
    EXPECT_TRUE(square.IsIntersecting(KWGeoBoundingBox2D(2, 2, 3, 3)));

    EXPECT_TRUE(square.IsIntersecting(Added<KWGeoPolyLine2DList>({{-5, 5}, {15, 5}})));
    EXPECT_FALSE(square.IsIntersecting(Added<KWGeoPolyLine2DArray>({{2, 5}, {8, 5}})));
    EXPECT_TRUE(square.IsIntersecting(Added<KWGeoPolyLine2DArray>({{2, 5}, {8, 5}, {8, 20}})));
    const KWGeoPolyLine2DArray far = Added<KWGeoPolyLine2DArray>({{20, 5}, {30, 5}});
    EXPECT_FALSE(square.IsIntersecting(far));
}

TYPED_TEST(CutForms, ConvexClipping)
{
    const Outline second = {{5, 5}, {15, 5}, {15, 15}, {5, 15}};
    TypeParam first = Classified<TypeParam>(kSquare);
    // The same output serves all the calls below, so each one has to replace what the previous
    // call left.
    KWGeoPolygon2DList result;
    first.ClipAttached(Classified<KWGeoPolygon2DArray>(second), result);
    // The overlap spans 5 to 10 on both axes. Its area is 25, which is why the checks on twice the
    // area expect 50.
    EXPECT_EQ(PointsOf(result), (Outline{{5, 10}, {5, 5}, {10, 5}, {10, 10}}));
    TypeParam other = Classified<TypeParam>(second);
    other.ClipAttached(Classified<KWGeoPolygon2DList>(kSquare), result);
    // The absolute value leaves the direction of the resulting outline open.
    EXPECT_DOUBLE_EQ(std::fabs(TwiceArea(result)), 50.0);

    // A box-built polygon declares its orientation.
    TypeParam box{KWGeoBoundingBox2D(0, 0, 10, 10)};
    box.ClipAttached(Classified<KWGeoPolygon2DList>(second), result);
    EXPECT_DOUBLE_EQ(std::fabs(TwiceArea(result)), 50.0);

    // Built point by point: the stored "on a line" clips nothing until
    // the orientation is computed.
    TypeParam added = Added<TypeParam>(kSquare);
    added.ClipAttached(Classified<KWGeoPolygon2DList>(second), result);
    EXPECT_EQ(result.Size(), 0u);
    // That computation stores the opposite sense to the species
    // classification; the inward side still comes out right.
    ASSERT_EQ(added.UpdateOrientationOfPolygon(), TypeParam::kCounterClockwise);
    added.ClipAttached(Classified<KWGeoPolygon2DList>(second), result);
    EXPECT_DOUBLE_EQ(std::fabs(TwiceArea(result)), 50.0);

    // Enclosed by the other polygon: the whole of it remains.
    TypeParam small = Classified<TypeParam>(kSquare);
    KWGeoPolygon2DList large = Classified<KWGeoPolygon2DList>({{-5, -5}, {15, -5}, {15, 15}, {-5, 15}});
    // The overlap is the 10 by 10 square whichever polygon does the clipping: area 100, doubled
    // 200.
    small.ClipAttached(large, result);
    EXPECT_DOUBLE_EQ(std::fabs(TwiceArea(result)), 200.0);
    large.ClipAttached(small, result);
    EXPECT_DOUBLE_EQ(std::fabs(TwiceArea(result)), 200.0);

    TypeParam u = Classified<TypeParam>(kUShape);
    u.ClipAttached(Classified<KWGeoPolygon2DList>(kArrowHead), result);
    // Neither polygon is convex, so there is none to clip by, and the earlier result must be
    // cleared.
    EXPECT_EQ(result.Size(), 0u);
    // Only the other is convex: the part of the U inside the square.
    u.ClipAttached(Classified<KWGeoPolygon2DList>({{0, 0}, {30, 0}, {30, 5}, {0, 5}}), result);
    // The notch begins at y = 10, so the strip down to y = 5 is solid: 30 times 5 is 150, doubled
    // 300.
    EXPECT_DOUBLE_EQ(std::fabs(TwiceArea(result)), 300.0);
    TypeParam line = Classified<TypeParam>(kOnALine);
    line.ClipAttached(Classified<KWGeoPolygon2DList>(kSquare), result);
    // The three points cross the square diagonally but enclose no area, so nothing is left.
    EXPECT_EQ(result.Size(), 0u);
}

TYPED_TEST(CutForms, OneHalfPlaneStage)
{
    // The clipper has no vertices of its own; the stage works from the polygon, normal and point
    // passed in.
    const TypeParam clipper;
    const KWGeoPolygon2DList triangle = Added<KWGeoPolygon2DList>({{0, 0}, {10, 5}, {0, 10}});
    KWGeoPolygon2DList output;
    // The normal points to the side that is kept. Here that is x >= -1, which holds the whole
    // triangle; the next call asks for x >= 11 and keeps nothing.
    clipper.ClipPolygonAgainstHalfplane(triangle, KWGeoVector2D(1, 0), P(-1, 0), output);
    EXPECT_EQ(PointsOf(output), PointsOf(triangle));
    clipper.ClipPolygonAgainstHalfplane(triangle, KWGeoVector2D(1, 0), P(11, 0), output);
    EXPECT_EQ(output.Size(), 0u);
    // The tip on the line is kept once.
    clipper.ClipPolygonAgainstHalfplane(triangle, KWGeoVector2D(-1, 0), P(10, 0), output);
    EXPECT_EQ(PointsOf(output), PointsOf(triangle));
    KWGeoPolygon2DList inPlace = Added<KWGeoPolygon2DList>(kSquare);
    // Input and output are the same object, so the stage must not overwrite vertices it still has
    // to read. Keeping x <= 5 replaces both corners at x = 10 by cuts at x = 5.
    clipper.ClipPolygonAgainstHalfplane(inPlace, KWGeoVector2D(-1, 0), P(5, 0), inPlace);
    EXPECT_EQ(PointsOf(inPlace), (Outline{{0, 0}, {5, 0}, {5, 10}, {0, 10}}));
}

TYPED_TEST(CutForms, DistanceToTheBoundary)
{
    const TypeParam square = Added<TypeParam>(kSquare);
    EXPECT_EQ(square.GetApproximativeDistanceToBoundary(P(5, 5), 1.0f), 5.0f);
    EXPECT_EQ(square.GetApproximativeDistanceToBoundary(P(10, 10), 1.0f), 0.0f);
    // The nearest edge, y = 0, is 4 away, and the factor 0.5 makes that 2.
    EXPECT_EQ(square.GetApproximativeDistanceToBoundary(P(5, 4), 0.5f), 2.0f);
    EXPECT_EQ(square.GetApproximativeDistanceToBoundary(P(13, 14), 1.0f), 7.0f);
    // Without edges there is nothing to measure, and the answer is a huge value, not zero.
    EXPECT_EQ(TypeParam().GetApproximativeDistanceToBoundary(P(5, 5), 1.0f), 1.7014117e38f);
}

// Seeded random polygons: convex hulls and star-shaped (concave) outlines.
class RandomPolygons
{
public:
    using BPoint = bg::model::d2::point_xy<double>;
    using BPolygon = bg::model::polygon<BPoint>;

    // All shapes and sample points draw from this one generator, so adding or moving a draw
    // changes everything generated after it.
    explicit RandomPolygons(uint32_t ulSeed) : mRandom(ulSeed) {}

    Outline Convex()
    {
        bg::model::multi_point<BPoint> points;
        for (int sl = 0; sl < 12; ++sl)
            bg::append(points, BPoint(Coordinate(0, 100), Coordinate(0, 100)));
        BPolygon hull;
        bg::convex_hull(points, hull);
        Outline outline;
        const auto& ring = hull.outer();
        // Boost closes its rings by repeating the first point, while these outlines close
        // implicitly. Stopping one short turns a four-point triangle ring into three vertices.
        for (std::size_t ul = 0; ul + 1 < ring.size(); ++ul)
            outline.push_back(P(static_cast<float>(ring[ul].x()), static_cast<float>(ring[ul].y())));
        return outline;
    }

    // Jittered angles around the centre, each gap below half a turn, so
    // that the outline is simple.
    Outline Star(int slCount)
    {
        const double dStep = 6.283185307179586 / slCount;
        Outline outline;
        for (int sl = 0; sl < slCount; ++sl)
        {
            // Neighbouring angles are at most 1.8 steps apart. With 5 vertices a step is 72
            // degrees and the widest gap just under 130; with 3 it could pass 180, so slCount must
            // be at least 4.
            const double dAngle = dStep * (sl + Coordinate(0, 0.8));
            const double dRadius = Coordinate(15, 50);
            outline.push_back(P(static_cast<float>(50 + dRadius * std::cos(dAngle)),
                                static_cast<float>(50 + dRadius * std::sin(dAngle))));
        }
        return outline;
    }

    float Coordinate(double dLow, double dHigh)
    {
        return static_cast<float>(std::uniform_real_distribution<double>(dLow, dHigh)(mRandom));
    }

    static BPolygon ToBoost(const Outline& outline)
    {
        BPolygon polygon;
        for (const KWGeoPoint2D& p : outline)
            bg::append(polygon.outer(), BPoint(p.x, p.y));
        // Closes the ring and turns it to the direction Boost expects; a reversed ring would give
        // a negative area.
        bg::correct(polygon);
        return polygon;
    }

private:
    std::mt19937 mRandom;
};

TYPED_TEST(CutForms, AgreesWithBoostAwayFromBoundaries)
{
    using BPoint = RandomPolygons::BPoint;
    RandomPolygons random(20240611);
    int slCompared = 0;
    for (int slRound = 0; slRound < 60; ++slRound)
    {
        const Outline convex = random.Convex();
        const Outline star = random.Star(5 + slRound % 40);
        for (const Outline* pOutline : {&convex, &star})
        {
            TypeParam polygon = Classified<TypeParam>(*pOutline);
            const RandomPolygons::BPolygon reference = RandomPolygons::ToBoost(*pOutline);
            // Distance to a filled polygon would be zero for inside points, so the closed ring is
            // measured as a line.
            const bg::model::linestring<BPoint> boundary(reference.outer().begin(), reference.outer().end());
            for (int sl = 0; sl < 40; ++sl)
            {
                const KWGeoPoint2D p(random.Coordinate(-10, 110), random.Coordinate(-10, 110));
                const BPoint b(p.x, p.y);
                // This close to an edge, float and double rounding may put the point on different
                // sides.
                if (bg::distance(b, boundary) < 1e-3)
                    continue;
                ++slCompared;
                ASSERT_EQ(polygon.IsInside(p), bg::within(b, reference))
                    << slRound << " " << ::testing::PrintToString(p);
            }

            // The parts of a segment inside have the length Boost finds.
            const KWGeoSegment2D s(P(random.Coordinate(-10, 110), random.Coordinate(-10, 110)),
                                   P(random.Coordinate(-10, 110), random.Coordinate(-10, 110)));
            // A concave star can cut the segment into several parts, so total lengths are
            // compared, not single parts.
            double dLength = 0.0;
            const KWList<KWGeoSegment2D> parts = polygon.Clip(s);
            for (int32_t sl = 0; sl < parts.Size(); ++sl)
                dLength += KWGeoVector2D(parts.Get(sl).GetFirstPoint(), parts.Get(sl).GetSecondPoint()).Norm(1.0f);
            bg::model::linestring<BPoint> line;
            bg::append(line, BPoint(s.GetFirstPoint().x, s.GetFirstPoint().y));
            bg::append(line, BPoint(s.GetSecondPoint().x, s.GetSecondPoint().y));
            bg::model::multi_linestring<bg::model::linestring<BPoint>> inside;
            bg::intersection(line, reference, inside);
            EXPECT_NEAR(dLength, bg::length(inside), 1e-3) << slRound;
        }

        // The part of the star (or another hull) inside the convex polygon.
        TypeParam clipper = Classified<TypeParam>(convex);
        // Even rounds clip a concave outline, odd rounds a second hull. The hull is drawn only in
        // odd rounds.
        const Outline other = slRound % 2 == 0 ? star : random.Convex();
        KWGeoPolygon2DList result;
        clipper.ClipAttached(Classified<KWGeoPolygon2DArray>(other), result);
        std::vector<RandomPolygons::BPolygon> pieces;
        bg::intersection(RandomPolygons::ToBoost(convex), RandomPolygons::ToBoost(other), pieces);
        // Boost returns separate pieces where ClipAttached writes one outline, so only the total
        // area can be compared.
        double dArea = 0.0;
        for (const auto& piece : pieces)
            dArea += bg::area(piece);
        // The tolerance grows with the area: 2000 may differ by 2, while anything below 1 may
        // differ by 0.001.
        EXPECT_NEAR(std::fabs(TwiceArea(result)) / 2.0, dArea, 1e-3 * std::max(1.0, dArea)) << slRound;
    }
    // There are 60 * 2 * 40 = 4800 samples at most; this makes sure that the skipping near edges
    // has not emptied the test.
    EXPECT_GT(slCompared, 4000);
}
} // namespace
