// Polygons: the species and orientation caches, and containment of points,
// segments and polygons, on both forms.
#include <gtest/gtest.h>

#include "test_polygon_fixtures.h"

namespace
{
using namespace poly_test;

template <typename T>
class PolygonForms : public ::testing::Test
{
};
TYPED_TEST_SUITE(PolygonForms, poly_test::PolygonForms);

TYPED_TEST(PolygonForms, DefaultAndEditedPolygonsKeepTheirStoredSpecies)
{
    TypeParam polygon;
    EXPECT_TRUE(polygon.IsConvex());
    EXPECT_TRUE(polygon.IsReallyConvex());
    EXPECT_TRUE(polygon.IsOnALine());

    // Vertices added one by one leave "convex" stored as a hint.
    TypeParam arrow = Added<TypeParam>(kArrowHead);
    EXPECT_TRUE(arrow.IsConvex());
    EXPECT_TRUE(arrow.IsReallyConcave());
    EXPECT_EQ(arrow.GetSpeciesOfPolygon(), TypeParam::kConcave);
    EXPECT_EQ(arrow.GetOrientationOfPolygon(), TypeParam::kOrientationUnknown);
    EXPECT_FALSE(arrow.IsConvex());

    // An edit that makes a classified square concave: both values stay
    // stored (and trusted) until recomputed.
    TypeParam square = FromPolyLine<TypeParam>(kSquare);
    ASSERT_EQ(square.UpdateSpeciesOfPolygon(), TypeParam::kConvex);
    EXPECT_EQ(square.GetOrientationOfPolygon(), TypeParam::kClockwise);
    square.Set(KWGeoPoint2D(5, 3), 2);
    EXPECT_EQ(square.GetSpeciesOfPolygon(), TypeParam::kConvex);
    EXPECT_TRUE(square.IsConvex());
    EXPECT_TRUE(square.IsClockwise());
    EXPECT_EQ(square.UpdateOrientationOfPolygon(), TypeParam::kCounterClockwise);
    EXPECT_EQ(square.UpdateSpeciesOfPolygon(), TypeParam::kConcave);
    EXPECT_TRUE(square.IsConcave());
}

TYPED_TEST(PolygonForms, ClassifiersStoreOppositeOrientations)
{
    TypeParam classified = FromPolyLine<TypeParam>(kSquare);
    EXPECT_EQ(classified.UpdateSpeciesOfPolygon(), TypeParam::kConvex);
    EXPECT_EQ(classified.GetOrientationOfPolygon(), TypeParam::kClockwise);
    TypeParam oriented = FromPolyLine<TypeParam>(kSquare);
    EXPECT_EQ(oriented.UpdateOrientationOfPolygon(), TypeParam::kCounterClockwise);
    EXPECT_FALSE(oriented.IsClockwiseForConcavePolygons());
    EXPECT_TRUE(FromPolyLine<TypeParam>(SquareFrom(2, true)).IsClockwiseForConcavePolygons());

    // The U is concave: classification leaves its orientation unknown, the
    // turning-angle test answers for it.
    TypeParam u = FromPolyLine<TypeParam>(kUShape);
    EXPECT_FALSE(u.IsConvex());
    EXPECT_TRUE(u.IsConcave());
    EXPECT_EQ(u.GetOrientationOfPolygon(), TypeParam::kOrientationUnknown);
    EXPECT_FALSE(u.IsClockwiseForConcavePolygons());
    const Outline reversed(kUShape.rbegin(), kUShape.rend());
    EXPECT_TRUE(FromPolyLine<TypeParam>(reversed).IsClockwiseForConcavePolygons());

    // Built from a box: declared, not computed.
    TypeParam box{KWGeoBoundingBox2D(0, 0, 10, 20)};
    EXPECT_EQ(PointsOf(box), (Outline{{10, 0}, {0, 0}, {0, 20}, {10, 20}}));
    EXPECT_TRUE(box.IsCounterClockwise());
    EXPECT_EQ(box.UpdateOrientationOfPolygon(), TypeParam::kClockwise);
    TypeParam boxClassified{KWGeoBoundingBox2D(0, 0, 10, 20)};
    EXPECT_EQ(boxClassified.UpdateSpeciesOfPolygon(), TypeParam::kConvex);
    EXPECT_EQ(boxClassified.GetOrientationOfPolygon(), TypeParam::kCounterClockwise);
    const TypeParam none{KWGeoBoundingBox2D()};
    EXPECT_EQ(none.Size(), 0u);
    EXPECT_EQ(none.GetOrientationOfPolygon(), TypeParam::kCounterClockwise);
}

TYPED_TEST(PolygonForms, SpeciesOfTheFixtures)
{
    struct Case
    {
        const char* pszName;
        const Outline& outline;
        int16_t swSpecies;
        int16_t swOrientation; // as the species classification stores it
        bool bValid;
    };
    const Outline reversed = SquareFrom(1, true);
    const Case cases[] = {
        {"square", kSquare, TypeParam::kConvex, TypeParam::kClockwise, true},
        {"reversed square", reversed, TypeParam::kConvex, TypeParam::kCounterClockwise, true},
        {"U", kUShape, TypeParam::kConcave, TypeParam::kOrientationUnknown, true},
        {"arrow head", kArrowHead, TypeParam::kConcave, TypeParam::kOrientationUnknown, true},
        {"bow-tie", kBowTie, TypeParam::kConcave, TypeParam::kOrientationUnknown, false},
        // Only the turn signs count: a pentagram classifies as convex.
        {"pentagram", kPentagram, TypeParam::kConvex, TypeParam::kClockwise, false},
        {"collinear side", kCollinearSide, TypeParam::kConvex, TypeParam::kClockwise, true},
        {"on a line", kOnALine, TypeParam::kConvex, TypeParam::kOnALine, true},
        {"all equal", kAllEqual, TypeParam::kConvex, TypeParam::kOnALine, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pszName);
        TypeParam polygon = FromPolyLine<TypeParam>(c.outline);
        EXPECT_EQ(polygon.UpdateSpeciesOfPolygon(), c.swSpecies);
        EXPECT_EQ(polygon.GetOrientationOfPolygon(), c.swOrientation);
        TypeParam fresh = FromPolyLine<TypeParam>(c.outline);
        EXPECT_EQ(fresh.IsReallyValid(), c.bValid);
        EXPECT_EQ(fresh.GetSpeciesOfPolygon(), c.bValid ? TypeParam::kValid : TypeParam::kInvalid);
    }
}

TYPED_TEST(PolygonForms, ValidityAndFinalSpeciesAreSticky)
{
    // Invalid stays invalid across edits until the species is set again.
    TypeParam bowTie = FromPolyLine<TypeParam>(kBowTie);
    EXPECT_FALSE(bowTie.IsValid());
    EXPECT_EQ(bowTie.GetSpeciesOfPolygon(), TypeParam::kInvalid);
    bowTie.Set(KWGeoPoint2D(10, 0), 1);
    bowTie.Set(KWGeoPoint2D(10, 10), 2);
    EXPECT_EQ(bowTie.UpdateSpeciesOfPolygon(), TypeParam::kInvalid);
    EXPECT_FALSE(bowTie.IsValid());
    bowTie.SetSpeciesOfPolygon(TypeParam::kNotClassified);
    EXPECT_TRUE(bowTie.IsValid());

    // A valid verdict leaves the flag clear; the empty polygon stores nothing.
    TypeParam square = FromPolyLine<TypeParam>(kSquare);
    EXPECT_TRUE(square.IsReallyValid());
    EXPECT_EQ(square.GetSpeciesOfPolygon(), TypeParam::kValid);
    EXPECT_EQ(square.UpdateSpeciesOfPolygon(), TypeParam::kConvex);
    TypeParam empty = FromPolyLine<TypeParam>({});
    EXPECT_TRUE(empty.IsReallyValid());
    EXPECT_EQ(empty.GetSpeciesOfPolygon(), TypeParam::kNotClassified);

    TypeParam two = FromPolyLine<TypeParam>(kTwoPoints);
    EXPECT_EQ(two.UpdateSpeciesOfPolygon(), TypeParam::kConvex);
    EXPECT_EQ(two.GetOrientationOfPolygon(), TypeParam::kOrientationUnknown);
    // 0 and 2 leave the flag as it was (set): nothing is recomputed.
    two.SetSpeciesOfPolygon(TypeParam::kValid);
    EXPECT_EQ(two.UpdateSpeciesOfPolygon(), TypeParam::kValid);
    EXPECT_EQ(two.UpdateOrientationOfPolygon(), TypeParam::kOnALine);
    two.SetOrientationOfPolygon(TypeParam::kOrientationUnknown);
    EXPECT_EQ(two.UpdateOrientationOfPolygon(), TypeParam::kOrientationUnknown);
    EXPECT_EQ(FromPolyLine<TypeParam>({}).UpdateOrientationOfPolygon(), 1);
}

TYPED_TEST(PolygonForms, CopiesCarryTheCaches)
{
    TypeParam source = Added<TypeParam>(kSquare);
    source.SetSpeciesOfPolygon(TypeParam::kConcave); // flag set: trusted as is
    KWGeoPolygon2DList list(source);
    KWGeoPolygon2DArray array;
    array = source;
    TypeParam copied = Added<TypeParam>(kUShape);
    copied.Copy(list);
    for (int16_t sw : {list.UpdateSpeciesOfPolygon(), array.UpdateSpeciesOfPolygon(), copied.UpdateSpeciesOfPolygon()})
        EXPECT_EQ(sw, TypeParam::kConcave);
    EXPECT_EQ(PointsOf(copied), kSquare);
    EXPECT_EQ(copied.GetOrientationOfPolygon(), TypeParam::kOnALine);
    copied = copied;
    EXPECT_EQ(PointsOf(copied), kSquare);
    EXPECT_EQ(copied.GetSegment(3), KWGeoSegment2D(KWGeoPoint2D(0, 10), KWGeoPoint2D(0, 0)));
}

// Every vertex and every point of every edge is inside, whatever the
// species or the starting vertex. The stored "convex" hint of a polygon
// built point by point is only right for the convex outlines.
TYPED_TEST(PolygonForms, BoundaryPointsAreInside)
{
    std::vector<std::pair<Outline, bool>> outlines = {
        {kUShape, false}, {kArrowHead, false}, {kCollinearSide, true}, {kTwoPoints, true}, {kAllEqual, true}};
    for (std::size_t ulStart = 0; ulStart < 4; ++ulStart)
    {
        outlines.push_back({SquareFrom(ulStart, false), true});
        outlines.push_back({SquareFrom(ulStart, true), true});
    }
    for (const auto& [outline, bConvex] : outlines)
    {
        const TypeParam hinted = Added<TypeParam>(outline);
        TypeParam classified = Added<TypeParam>(outline);
        classified.UpdateSpeciesOfPolygon();
        for (std::size_t ul = 0; ul < outline.size(); ++ul)
        {
            const KWGeoPoint2D& p = outline[ul];
            const KWGeoPoint2D& c = outline[(ul + 1) % outline.size()];
            for (float t : {0.0f, 0.25f, 0.5f, 0.75f})
            {
                const KWGeoPoint2D x(p.x + (c.x - p.x) * t, p.y + (c.y - p.y) * t);
                SCOPED_TRACE(::testing::PrintToString(outline) + " at " + ::testing::PrintToString(x));
                EXPECT_TRUE(classified.IsInside(x));
                EXPECT_TRUE(!bConvex || hinted.IsInside(x));
            }
        }
    }
}

TYPED_TEST(PolygonForms, PointsInsideAndOutside)
{
    for (std::size_t ulStart = 0; ulStart < 4; ++ulStart)
    {
        for (bool bReversed : {false, true})
        {
            const TypeParam square = Added<TypeParam>(SquareFrom(ulStart, bReversed));
            SCOPED_TRACE(::testing::PrintToString(PointsOf(square)));
            EXPECT_TRUE(square.IsInside(KWGeoPoint2D(5, 5)));
            EXPECT_TRUE(square.IsInside(KWGeoPoint2D(10, 5)));
            EXPECT_TRUE(square.IsInside(KWGeoPoint2D(5, 0)));
            for (const KWGeoPoint2D& outside : {KWGeoPoint2D(10.001f, 5), KWGeoPoint2D(-1, 5), KWGeoPoint2D(5, 11),
                                                KWGeoPoint2D(5, -0.5f), KWGeoPoint2D(11, 0), KWGeoPoint2D(-1, 10)})
                EXPECT_FALSE(square.IsInside(outside)) << ::testing::PrintToString(outside);
        }
    }

    // A stored "convex" stops at the second crossing: the left arm of the
    // U reads as outside until the U is classified.
    TypeParam u = Added<TypeParam>(kUShape);
    EXPECT_FALSE(u.IsInside(KWGeoPoint2D(5, 20)));
    EXPECT_TRUE(u.IsInside(KWGeoPoint2D(25, 20)));
    u.UpdateSpeciesOfPolygon();
    EXPECT_TRUE(u.IsInside(KWGeoPoint2D(5, 20)));
    EXPECT_TRUE(u.IsInside(KWGeoPoint2D(25, 20)));
    EXPECT_FALSE(u.IsInside(KWGeoPoint2D(15, 20)));
    // The ray from (15, 10) runs along the notch's top edge.
    EXPECT_TRUE(u.IsInside(KWGeoPoint2D(15, 10)));
    EXPECT_FALSE(u.IsInside(KWGeoPoint2D(15, 10.5f)));

    // Crossings are counted, so the pentagram's centre (crossed twice) is outside.
    const TypeParam star = FromPolyLine<TypeParam>(kPentagram);
    EXPECT_TRUE(star.IsInside(KWGeoPoint2D(0, -7)));
    EXPECT_FALSE(star.IsInside(KWGeoPoint2D(0, 0)));
    EXPECT_FALSE(TypeParam().IsInside(KWGeoPoint2D(0, 0)));
    EXPECT_FALSE(FromPolyLine<TypeParam>(kAllEqual).IsInside(KWGeoPoint2D(3, 4)));
}

TYPED_TEST(PolygonForms, SegmentsInside)
{
    TypeParam u = FromPolyLine<TypeParam>(kUShape);
    ASSERT_EQ(u.UpdateSpeciesOfPolygon(), TypeParam::kConcave);
    const auto inside = [&](float ax, float ay, float bx, float by)
    { return u.IsInside(KWGeoSegment2D(KWGeoPoint2D(ax, ay), KWGeoPoint2D(bx, by))); };
    EXPECT_FALSE(inside(5, 20, 25, 20)); // arm to arm, across the notch
    EXPECT_TRUE(inside(5, 5, 25, 5));
    EXPECT_TRUE(inside(0, 0, 30, 0));     // along an edge
    EXPECT_FALSE(inside(10, 30, 20, 30)); // vertex to vertex across the notch's mouth
    EXPECT_TRUE(inside(15, 5, 5, 15));    // through the notch's corner (10, 10)
    EXPECT_TRUE(inside(5, 10, 25, 10));   // along the notch's top edge, through two vertices
    EXPECT_FALSE(inside(5, 20, 15, 20));
    EXPECT_FALSE(TypeParam().IsInside(KWGeoSegment2D(KWGeoPoint2D(0, 0), KWGeoPoint2D(0, 0))));

    // The top edge dips to a vertex at (15, 5): a segment along the top
    // touches only vertices, yet leaves the polygon between them.
    TypeParam dip = FromPolyLine<TypeParam>({{0, 0}, {10, 0}, {15, 5}, {20, 0}, {30, 0}, {30, 20}, {0, 20}});
    ASSERT_EQ(dip.UpdateSpeciesOfPolygon(), TypeParam::kConcave);
    EXPECT_FALSE(dip.IsInside(KWGeoSegment2D(KWGeoPoint2D(5, 0), KWGeoPoint2D(25, 0))));
    EXPECT_TRUE(dip.IsInside(KWGeoSegment2D(KWGeoPoint2D(5, 0), KWGeoPoint2D(10, 0))));
    // A stored "convex" trusts the two ends.
    EXPECT_TRUE(Added<TypeParam>(kUShape).IsInside(KWGeoSegment2D(KWGeoPoint2D(25, 20), KWGeoPoint2D(25, 25))));
}

TYPED_TEST(PolygonForms, PolygonsInside)
{
    TypeParam square = FromPolyLine<TypeParam>(kSquare);
    EXPECT_TRUE(square.IsInside(square));
    EXPECT_TRUE(square.IsInside(Added<KWGeoPolygon2DList>({{10, 10}})));
    EXPECT_FALSE(square.IsInside(Added<KWGeoPolygon2DArray>({{10, 10.5f}})));
    EXPECT_FALSE(square.IsInside(KWGeoPolygon2DList()));

    TypeParam u = FromPolyLine<TypeParam>(kUShape);
    EXPECT_TRUE(u.IsInside(u));
    EXPECT_TRUE(u.IsInside(Added<KWGeoPolygon2DArray>({{2, 2}, {28, 2}, {28, 8}, {2, 8}})));
    // Every vertex inside, one edge across the notch.
    EXPECT_FALSE(u.IsInside(Added<KWGeoPolygon2DList>({{5, 20}, {15, 5}, {25, 20}})));
}
} // namespace
