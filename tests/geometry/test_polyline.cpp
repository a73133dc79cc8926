// Polylines in both forms, the walks of the simple shapes along them, the
// box's polyline side and the results that own a polyline or polygon.
#include <gtest/gtest.h>

#include <memory>

#include "test_polygon_fixtures.h"

namespace
{
using poly_test::Added;
using poly_test::Outline;
using poly_test::PointsOf;

// Short chains with hand-computed results pin down editing, copying, crossing and clipping, mostly
// by comparing the resulting points in order. The typed tests repeat each body for the list and
// the array form, and the plain tests at the end turn to polygon walks, boxes and stored results.
// Crossing tests check the recorded segment numbers as well as the points, since callers use them
// to find the place on the chain. The shared points form two groups, one along y = 0 and one along
// x = 10, so that a merged chain shows where each point came from.
const KWGeoPoint2D a(0, 0), b(1, 0), c(2, 0), d(3, 0), p(10, 1), q(10, 2), r(10, 3), s(10, 4);

template <typename T>
class PolyLineForms : public ::testing::Test
{
};
// The fixture has the same name as the list of types, so the list is qualified here and is not
// among the using declarations above.
TYPED_TEST_SUITE(PolyLineForms, poly_test::PolyLineForms);

TYPED_TEST(PolyLineForms, EditsPlacePointsAsDocumented)
{
    const KWList<KWGeoPoint2D> list = []
    {
        KWList<KWGeoPoint2D> l;
        l.InsertLast(p);
        l.InsertLast(q);
        l.InsertLast(r);
        return l;
    }();
    KWArray<KWGeoPoint2D> array;
    array.InsertLast(p);
    array.InsertLast(q);

    TypeParam front(s);
    // The points go to the front one after another, so the added list ends up reversed: p, then q
    // before it, then r.
    front.AddFirst(list);
    EXPECT_EQ(PointsOf(front), (Outline{r, q, p, s}));

    TypeParam middle = Added<TypeParam>({a, b});
    // Unlike AddFirst, inserting at an index keeps the order of the added points; the old point 1
    // moves behind them.
    middle.Add(array, 1);
    EXPECT_EQ(PointsOf(middle), (Outline{a, p, q, b}));
    middle.AddLast(list);
    EXPECT_EQ(PointsOf(middle), (Outline{a, p, q, b, p, q, r}));

    TypeParam range = Added<TypeParam>({a, b, c, d});
    range.Delete(1, 2);
    EXPECT_EQ(PointsOf(range), (Outline{a, d}));
    // From {a, d} this gives {a, c, d}, then {b, a, c, d} with b in front, and dropping the last
    // point leaves {b, a, c}.
    range.Add(c, 1);
    range.AddFirst(b);
    range.DeleteLast();
    EXPECT_EQ(PointsOf(range), (Outline{b, a, c}));
    // Overwrites b to give {d, a, c}; removing index 1 leaves {d, c}, and removing the first
    // leaves c alone.
    range.Set(d, 0);
    range.Delete(1);
    range.DeleteFirst();
    EXPECT_EQ(PointsOf(range), (Outline{c}));

    TypeParam moved = Added<TypeParam>({a, b});
    moved += KWGeoVector2D(1, 2);
    EXPECT_EQ(PointsOf(moved), (Outline{{1, 2}, {2, 2}}));
    EXPECT_EQ(moved.GetSegment(0), KWGeoSegment2D(KWGeoPoint2D(1, 2), KWGeoPoint2D(2, 2)));
    moved.Destroy();
    EXPECT_EQ(moved.Size(), 0u);
}

TYPED_TEST(PolyLineForms, CopyAppendsAndAssignmentReplacesAcrossForms)
{
    const KWGeoPolyLine2DList list = Added<KWGeoPolyLine2DList>({a, b});
    const KWGeoPolyLine2DArray array = Added<KWGeoPolyLine2DArray>({c, d});
    TypeParam polyline(list);
    // The two points already present stay in front, in contrast to the assignment below.
    polyline.Copy(array);
    EXPECT_EQ(PointsOf(polyline), (Outline{a, b, c, d}));
    TypeParam other(array);
    polyline = other;
    EXPECT_EQ(PointsOf(polyline), (Outline{c, d}));
    // Assignment replaces the old points, so assigning a polyline to itself must not empty it
    // before it is read.
    polyline = polyline;
    EXPECT_EQ(PointsOf(polyline), (Outline{c, d}));
    // The type number tells the storage form at run time: 1 for the list, 2 for the array.
    EXPECT_EQ(KWGeoPolyLine2DList().GetType(), 1);
    EXPECT_EQ(KWGeoPolyLine2DArray().GetType(), 2);
}

TYPED_TEST(PolyLineForms, SelfIntersection)
{
    // Last segment crossing or touching the first, three points, and a
    // turn back along the previous segment (adjacent, never tested).
    EXPECT_TRUE(Added<TypeParam>({{0, 0}, {10, 0}, {10, 10}, {5, -5}}).IsSelfIntersecting());
    // The last point lies exactly on the first segment, and touching is enough.
    EXPECT_TRUE(Added<TypeParam>({{0, 0}, {10, 0}, {10, 10}, {5, 0}}).IsSelfIntersecting());
    EXPECT_FALSE(Added<TypeParam>({{0, 0}, {10, 0}, {0, 0}}).IsSelfIntersecting());
    // The chain stays open: no segment from the last point back to the first is tested.
    EXPECT_FALSE(Added<TypeParam>({{0, 0}, {10, 0}, {10, 10}, {0, 10}}).IsSelfIntersecting());
    // The last segment runs back over its neighbour, which is not tested, and stops at y = 2,
    // short of the first segment.
    EXPECT_FALSE(Added<TypeParam>({{0, 0}, {10, 0}, {10, 10}, {10, 2}}).IsSelfIntersecting());
    // Segment 3 against segment 0 of a five-point chain.
    EXPECT_TRUE(Added<TypeParam>({{0, 0}, {10, 0}, {10, 10}, {20, 10}, {5, -5}}).IsSelfIntersecting());
}

TYPED_TEST(PolyLineForms, EmptyAndSinglePointMeetNothing)
{
    const KWGeoLine2D line(KWGeoPoint2D(-5, 0), KWGeoPoint2D(5, 0));
    const KWGeoSegment2D segment(KWGeoPoint2D(-5, 0), KWGeoPoint2D(5, 0));
    const KWGeoPolygon2DArray square = Added<KWGeoPolygon2DArray>(poly_test::kSquare);
    // The single point (0, 0) lies on the line, on the segment and on a corner of the square. It
    // still meets nothing, because the walks go by segments and one point has none.
    for (const TypeParam& polyline : {TypeParam(), TypeParam(KWGeoPoint2D(0, 0))})
    {
        EXPECT_FALSE(polyline.IsIntersecting(line));
        EXPECT_FALSE(polyline.IsIntersecting(KWGeoHalfLine2D(line)));
        EXPECT_FALSE(polyline.IsIntersecting(segment));
        EXPECT_FALSE(polyline.IsIntersecting(polyline));
        EXPECT_FALSE(polyline.IsIntersecting(square));
        EXPECT_EQ((polyline ^ line).Size(), 0);
        EXPECT_EQ((segment ^ polyline).Size(), 0);
        EXPECT_EQ((polyline ^ KWGeoPolyLine2DList(polyline)).Size(), 0);
    }
}

TYPED_TEST(PolyLineForms, WalksRecordTheCrossedSegment)
{
    // The chain rises to (10, 10) and falls again, so the height y = 5 is crossed at x = 5 on
    // segment 0 and at x = 15 on segment 1.
    const TypeParam polyline = Added<TypeParam>({{0, 0}, {10, 10}, {20, 0}});
    const KWGeoLine2D horizontal(KWGeoPoint2D(-5, 5), KWGeoPoint2D(30, 5));
    const KWList<KWGeoIntersection2D> byLine = horizontal ^ polyline;
    ASSERT_EQ(byLine.Size(), 2);
    EXPECT_EQ(byLine.Get(0).GetPoint(), KWGeoPoint2D(5, 5));
    // The segment number is stored on the polyline's side: in the second index when it is the
    // right operand, in the first when it is the left one.
    EXPECT_EQ(byLine.Get(0).GetSecondIndex(), 0);
    EXPECT_EQ(byLine.Get(1).GetSecondIndex(), 1);
    const KWList<KWGeoIntersection2D> byPolyLine = polyline ^ horizontal;
    ASSERT_EQ(byPolyLine.Size(), 2);
    EXPECT_EQ(byPolyLine.Get(1).GetFirstIndex(), 1);
    // The line has no segments to number, so its side stays 0.
    EXPECT_EQ(byPolyLine.Get(1).GetSecondIndex(), 0);

    // Through the shared vertex: the line walk keeps it once, with the first segment's index.
    const KWGeoHalfLine2D ray(KWGeoPoint2D(-5, 10), KWGeoPoint2D(0, 10));
    const KWList<KWGeoIntersection2D> atVertex = ray ^ polyline;
    ASSERT_EQ(atVertex.Size(), 1);
    EXPECT_EQ(atVertex.Get(0).GetPoint(), KWGeoPoint2D(10, 10));
    EXPECT_EQ(atVertex.Get(0).GetSecondIndex(), 0);
    // The segment walk records no index and drops only equal repeats.
    const KWGeoSegment2D segment(KWGeoPoint2D(-5, 10), KWGeoPoint2D(30, 10));
    const KWList<KWGeoIntersection2D> bySegment = segment ^ polyline;
    ASSERT_EQ(bySegment.Size(), 1);
    EXPECT_EQ(bySegment.Get(0).GetSecondIndex(), 0);
    EXPECT_TRUE(polyline.IsIntersecting(segment));
    // At x = 0 the chain is only at y = 0, below the range 5 to 9 of this segment.
    EXPECT_FALSE(polyline.IsIntersecting(KWGeoSegment2D(KWGeoPoint2D(0, 5), KWGeoPoint2D(0, 9))));
}

TYPED_TEST(PolyLineForms, PairwiseWalkNamesBothSegments)
{
    const TypeParam first = Added<TypeParam>({{0, 0}, {10, 0}, {10, 10}});
    // The second chain is an array in both runs, so the operator is also tried on mixed forms.
    const KWGeoPolyLine2DArray second = Added<KWGeoPolyLine2DArray>({{20, 5}, {15, 5}, {5, 5}});
    EXPECT_TRUE(first.IsIntersecting(TypeParam(second)));
    const KWList<KWGeoIntersection2D> crossings = first ^ second;
    ASSERT_EQ(crossings.Size(), 1);
    EXPECT_EQ(crossings.Get(0).GetPoint(), KWGeoPoint2D(10, 5));
    // Segment 1 of the first chain is the side x = 10, and segment 1 of the second runs from x =
    // 15 to x = 5. Both numbers are therefore 1.
    EXPECT_EQ(crossings.Get(0).GetFirstIndex(), 1);
    EXPECT_EQ(crossings.Get(0).GetSecondIndex(), 1);
}

TYPED_TEST(PolyLineForms, MeetsPolygonsOnlyAtTheirEdges)
{
    const KWGeoPolygon2DList square = Added<KWGeoPolygon2DList>(poly_test::kSquare);
    // A chain wholly inside touches no edge, so it does not count as meeting the polygon.
    EXPECT_FALSE(Added<TypeParam>({{2, 2}, {8, 8}}).IsIntersecting(square));
    // The last segment leaves through the side x = 10 at y = 6.5.
    EXPECT_TRUE(Added<TypeParam>({{2, 2}, {8, 8}, {12, 5}}).IsIntersecting(square));
    // Through the closing edge only.
    EXPECT_TRUE(Added<TypeParam>({{-5, 5}, {5, 5}}).IsIntersecting(square));
}

// Shapes walking around a polygon: the closing edge comes first.
TEST(PolygonWalks, LineMeetsTheClosingEdgeAndRepeatsTheLastVertex)
{
    const KWGeoPolygon2DArray square = Added<KWGeoPolygon2DArray>(poly_test::kSquare);
    // This line runs along the closing edge from (0, 10) back to (0, 0), so lying on an edge
    // counts as contact.
    const KWGeoLine2D left(KWGeoPoint2D(0, -5), KWGeoPoint2D(0, 20));
    EXPECT_TRUE(left.IsIntersecting(square));
    // Diagonal through (0, 10), the last vertex, and (10, 0): the two
    // edges at the last vertex are visited first and last.
    const KWGeoLine2D diagonal(KWGeoPoint2D(-5, 15), KWGeoPoint2D(15, -5));
    const KWList<KWGeoIntersection2D> hits = diagonal ^ square;
    // The corner (10, 0) is hit by two edges in a row and kept once. The hits at (0, 10) are
    // separated by it, so both remain: only a repeat of the hit just before is dropped.
    ASSERT_EQ(hits.Size(), 3);
    EXPECT_EQ(hits.Get(0).GetPoint(), KWGeoPoint2D(0, 10));
    EXPECT_EQ(hits.Get(1).GetPoint(), KWGeoPoint2D(10, 0));
    EXPECT_EQ(hits.Get(2).GetPoint(), KWGeoPoint2D(0, 10));
    const KWGeoHalfLine2D ray(KWGeoPoint2D(5, 5), KWGeoPoint2D(20, 5));
    const KWList<KWGeoIntersection2D> exit = ray ^ KWGeoPolygon2DList(square);
    // The ray starts inside, so it meets the outline only where it leaves.
    ASSERT_EQ(exit.Size(), 1);
    EXPECT_EQ(exit.Get(0).GetPoint(), KWGeoPoint2D(10, 5));
    EXPECT_FALSE(KWGeoSegment2D(KWGeoPoint2D(2, 2), KWGeoPoint2D(8, 8)).IsIntersecting(square));
    // The single vertex lies on the line, but a polygon of one point has no edge to meet.
    EXPECT_FALSE(left.IsIntersecting(Added<KWGeoPolygon2DList>({{0, 0}})));
}

TEST(BoxPolyLines, ContainmentRejectionAndContact)
{
    const KWGeoBoundingBox2D box(0, 0, 10, 10);
    const KWGeoBoundingBox2D empty;
    // With no points there is none that could lie outside, so this holds even for an empty box.
    EXPECT_TRUE(empty.IsInside(KWGeoPolyLine2DList()));
    // Points on the border count as inside.
    EXPECT_TRUE(box.IsInside(Added<KWGeoPolyLine2DArray>({{0, 0}, {10, 10}})));
    EXPECT_FALSE(box.IsInside(Added<KWGeoPolyLine2DList>({{0, 0}, {10, 11}})));
    EXPECT_TRUE(box.IsTriviallyRejected(KWGeoPolyLine2DList()));
    EXPECT_TRUE(box.IsTriviallyRejected(Added<KWGeoPolyLine2DList>({{11, 5}})));
    // The first segment lies left of the box, but the second goes from x = -5 to x = 15, so its
    // ends share no outer side and the chain cannot be ruled out.
    EXPECT_FALSE(box.IsTriviallyRejected(Added<KWGeoPolyLine2DList>({{-5, 20}, {-5, 5}, {15, 5}})));

    const KWGeoBoundingBox2D grown(Added<KWGeoPolyLine2DArray>({{3, 4}, {-1, 8}}));
    // The corners are taken per axis and need not be points of the chain: the smallest x comes
    // from the second point, the smallest y from the first.
    EXPECT_EQ(grown.GetTopLeft(), KWGeoPoint2D(-1, 4));
    EXPECT_EQ(grown.GetBottomRight(), KWGeoPoint2D(3, 8));
    EXPECT_FALSE(KWGeoBoundingBox2D(KWGeoPolyLine2DList()).IsSomewhere());

    // A polygon that encloses the box: its outline is rejected, yet it meets the box.
    const KWGeoPolygon2DArray around = Added<KWGeoPolygon2DArray>({{-5, -5}, {15, -5}, {15, 15}, {-5, 15}});
    // Each edge lies completely beyond one side of the box. A rejection thus speaks about the
    // outline only and does not rule out that the polygon covers the box.
    EXPECT_TRUE(box.IsTriviallyRejected(around));
    EXPECT_TRUE(box.IsIntersecting(around));
    // An empty box meets nothing, whatever its stale corners.
    KWGeoBoundingBox2D stale(box);
    stale.Reset();
    EXPECT_FALSE(stale.IsIntersecting(around));
    EXPECT_FALSE(box.IsIntersecting(Added<KWGeoPolygon2DList>({{20, 20}, {30, 20}, {30, 30}})));
    EXPECT_TRUE(box.IsIntersecting(Added<KWGeoPolyLine2DList>({{-5, 5}, {15, 5}})));
    EXPECT_FALSE(box.IsIntersecting(Added<KWGeoPolyLine2DList>({{-5, 5}, {-5, 15}})));

    const KWList<uint32_t> chain =
        box.IntersectionIndexList(Added<KWGeoPolyLine2DArray>({{-5, -5}, {-5, 5}, {5, 5}, {5, 20}, {20, 20}}));
    // Segment 0 stays left of the box and segment 3 passes at y = 20. Segments 1 and 2 share the
    // point (5, 5) inside it.
    ASSERT_EQ(chain.Size(), 2);
    EXPECT_EQ(chain.Get(0), 1u);
    EXPECT_EQ(chain.Get(1), 2u);
    // The first two edges miss the box; edge 2 and the closing edge meet it.
    const KWGeoPolygon2DList closed = Added<KWGeoPolygon2DList>({{5, 20}, {20, 20}, {20, 5}, {5, 5}});
    const KWList<uint32_t> edges = box.IntersectionIndexList(closed);
    ASSERT_EQ(edges.Size(), 2);
    EXPECT_EQ(edges.Get(0), 2u);
    // The closing edge from (5, 5) to (5, 20) is numbered last, after the edges between stored
    // vertices.
    EXPECT_EQ(edges.Get(1), 3u);
}

TEST(BoxPolyLines, ClipKeepsTheInsidePieces)
{
    const KWGeoBoundingBox2D box(0, 0, 10, 10);
    // Enters, leaves and enters again, ending inside.
    const std::unique_ptr<KWListAutoDelete<KWGeoPolyLine2DList*>> pPieces(
        box.Clip(Added<KWGeoPolyLine2DArray>({{-5, 5}, {5, 5}, {5, 15}, {8, 15}, {8, 8}})));
    ASSERT_EQ(pPieces->Size(), 2);
    // The cuts at (0, 5) and (5, 10) become new end points, while the vertex inside the box is
    // kept between them.
    EXPECT_EQ(PointsOf(*pPieces->Get(0)), (Outline{{0, 5}, {5, 5}, {5, 10}}));
    EXPECT_EQ(PointsOf(*pPieces->Get(1)), (Outline{{8, 10}, {8, 8}}));
    const std::unique_ptr<KWListAutoDelete<KWGeoPolyLine2DList*>> pSingle(
        box.Clip(KWGeoPolyLine2DList(KWGeoPoint2D(3, 3))));
    // A single point inside survives as a piece of one point.
    ASSERT_EQ(pSingle->Size(), 1);
    EXPECT_EQ(PointsOf(*pSingle->Get(0)), (Outline{{3, 3}}));
    const std::unique_ptr<KWListAutoDelete<KWGeoPolyLine2DList*>> pNone(
        box.Clip(Added<KWGeoPolyLine2DList>({{20, 0}, {20, 10}})));
    // A chain that misses the box gives an empty list, not a null pointer.
    EXPECT_EQ(pNone->Size(), 0);
}

TEST(BoxPolyLines, ClipAttachedKeepsTheCorners)
{
    const KWGeoBoundingBox2D box(0, 0, 10, 10);
    // The output starts with a leftover point, to show that the clip replaces its content.
    KWGeoPolygon2DList out = Added<KWGeoPolygon2DList>({{1, 1}});
    box.ClipAttached(Added<KWGeoPolygon2DArray>({{-5, -5}, {15, -5}, {15, 15}, {-5, 15}}), out);
    // No vertex of the polygon lies in the box, so the result consists of the box's own corners.
    EXPECT_EQ(PointsOf(out), (Outline{{0, 0}, {10, 0}, {10, 10}, {0, 10}}));
    box.ClipAttached(Added<KWGeoPolygon2DList>({{2, 2}, {8, 2}, {8, 8}, {2, 8}}), out);
    EXPECT_EQ(PointsOf(out), (Outline{{2, 2}, {8, 2}, {8, 8}, {2, 8}}));
    box.ClipAttached(Added<KWGeoPolygon2DList>({{20, 20}, {30, 20}, {30, 30}, {20, 30}}), out);
    EXPECT_EQ(out.Size(), 0u);
    // A triangle cut by two box edges keeps the corner it runs around.
    box.ClipAttached(Added<KWGeoPolygon2DList>({{5, 5}, {20, 5}, {5, 20}}), out);
    // The long side is x + y = 25 and passes outside the corner (10, 10), where the sum is 20, so
    // that corner belongs to the result.
    EXPECT_EQ(PointsOf(out), (Outline{{5, 10}, {5, 5}, {10, 5}, {10, 10}}));
    EXPECT_EQ(out.UpdateOrientationOfPolygon(), KWGeoPolygon2DList::kCounterClockwise);
}

TEST(IntersectionShapes, PolyLineAndPolygonResultsHoldListCopies)
{
    const KWGeoPolygon2DArray array = Added<KWGeoPolygon2DArray>(poly_test::kSquare);
    KWGeoIntersection2D polygon(array);
    ASSERT_EQ(polygon.GetType(), KWGeoIntersection2D::kPolygon);
    // Copy and source are both destroyed at the end of the test, so each must hold a polygon of
    // its own.
    const KWGeoIntersection2D copy(polygon);
    EXPECT_EQ(PointsOf(copy.GetPolygon()), poly_test::kSquare);
    // The source was an array, but the stored polygon is the list form.
    EXPECT_EQ(copy.GetPolygon().GetType(), 1);
    // Results holding a polygon are never equal here, not even to themselves, so == cannot be used
    // to find duplicates among them. The polyline result below behaves the same way.
    EXPECT_FALSE(copy == copy);

    KWGeoIntersection2D polyline(Added<KWGeoPolyLine2DArray>({a, b, c}));
    polyline.SetFirstIndex(3);
    ASSERT_EQ(polyline.GetType(), KWGeoIntersection2D::kPolyLine);
    EXPECT_EQ(PointsOf(polyline.GetPolyLine()), (Outline{a, b, c}));
    EXPECT_FALSE(polyline == KWGeoIntersection2D(polyline));
    // Replaces the stored polyline by a polygon; the assignment that follows then overwrites a
    // result that already holds a shape.
    polyline.SetPolygon(KWGeoPolygon2DList(array));
    polyline = polygon;
    EXPECT_EQ(PointsOf(polyline.GetPolygon()), poly_test::kSquare);
    // The stored shape changes its kind before SetNone drops it, so both transitions are run
    // through.
    polygon.SetPolyLine(KWGeoPolyLine2DList(a));
    polygon.SetNone();
    EXPECT_EQ(polygon.GetType(), KWGeoIntersection2D::kNone);
}
} // namespace
