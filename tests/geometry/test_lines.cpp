// Intersection results and the line, half line and segment intersections.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "KWGeoBoundingBox2D.h"
#include "KWGeoIntersection2D.h"

namespace
{
KWGeoPoint2D P(float x, float y) { return KWGeoPoint2D(x, y); }
KWGeoSegment2D Seg(float ax, float ay, float bx, float by) { return KWGeoSegment2D(P(ax, ay), P(bx, by)); }

// The values 0, 1 and 2 serve as base-3 digits in Meet, so L, H and S must keep consecutive values
// from 0. For H the first point is the origin and the second only sets the direction; for S both
// points are ends.
enum Shape
{
    L,
    H,
    S
};

// One table row: two shapes, each given by two points as x, y, x, y, and the expected result. Rows
// may leave r short, since aggregate initialization fills the rest with zeros: {2, 2} becomes {2,
// 2, 0, 0}, and Check reads only the first two values of a point.
struct Case
{
    const char* pszName;
    Shape eFirst;
    float a[4];
    Shape eSecond;
    float b[4];
    uint8_t ubKind;
    float r[4];  // the result's point, or its first and second points
};

// Builds all three shapes from both point pairs and lets the kinds pick the operator: H with S
// gives 1 * 3 + 2 = 5. Rows must name their shapes in the order L, H, S. A pair the other way
// round, such as S with L (6), would land in the default case and be computed as two segments.
KWGeoIntersection2D Meet(const Case& c)
{
    const KWGeoPoint2D a1(c.a[0], c.a[1]), a2(c.a[2], c.a[3]), b1(c.b[0], c.b[1]), b2(c.b[2], c.b[3]);
    const KWGeoLine2D l1(a1, a2), l2(b1, b2);
    const KWGeoHalfLine2D h1(a1, a2), h2(b1, b2);
    const KWGeoSegment2D s1(a1, a2), s2(b1, b2);
    switch (c.eFirst * 3 + c.eSecond)
    {
    case L * 3 + L: return l1 ^ l2;
    // Mixed pairs are computed in both orders and must agree. Equality of results ignores the
    // indexes, so this checks only the kind and the shape.
    case L * 3 + H: EXPECT_EQ(l1 ^ h2, h2 ^ l1); return l1 ^ h2;
    case L * 3 + S: EXPECT_EQ(l1 ^ s2, s2 ^ l1); return l1 ^ s2;
    case H * 3 + H: return h1 ^ h2;
    case H * 3 + S: EXPECT_EQ(h1 ^ s2, s2 ^ h1); return h1 ^ s2;
    default: return s1 ^ s2;
    }
}

void Check(const Case& c)
{
    SCOPED_TRACE(c.pszName);
    const KWGeoIntersection2D r = Meet(c);
    // The fatal check leaves Check when the kind is wrong, so a point or line is not read from a
    // result of another kind. The calling loop still goes on to the next row.
    ASSERT_EQ(r.GetType(), c.ubKind);
    // The operators work on single shapes, so both indexes are expected to keep their default of
    // 0.
    EXPECT_EQ(r.GetFirstIndex(), 0);
    EXPECT_EQ(r.GetSecondIndex(), 0);
    if (c.ubKind == KWGeoIntersection2D::kPoint)
        EXPECT_EQ(r.GetPoint(), P(c.r[0], c.r[1]));
    else if (c.ubKind != KWGeoIntersection2D::kNone)
    {
        // The two points are compared one by one because equality of segments ignores the order of
        // the ends. The order in which an operator returns them is thus part of what the tables
        // fix. GetLine serves lines, half lines and segments alike here.
        EXPECT_EQ(r.GetLine().GetFirstPoint(), P(c.r[0], c.r[1]));
        EXPECT_EQ(r.GetLine().GetSecondPoint(), P(c.r[2], c.r[3]));
    }
}

constexpr uint8_t kN = KWGeoIntersection2D::kNone, kP = KWGeoIntersection2D::kPoint,
                  kL = KWGeoIntersection2D::kLine, kH = KWGeoIntersection2D::kHalfLine,
                  kS = KWGeoIntersection2D::kSegment;
}  // namespace

TEST(GeoLine, LineWithLine)
{
    // Two equal lines answer with the first operand's own points: "vertical same" returns (0, 0)
    // and (0, 1), not the second line's. In "crossing far out" the lines are y = 2x and y = 3 -
    // 3x, so 5x = 3 and the point is (0.6, 1.2).
    const Case cases[] = {
        {"vertical apart", L, {0, 0, 0, 1}, L, {1, 0, 1, 5}, kN, {}},
        {"vertical same", L, {0, 0, 0, 1}, L, {0, 5, 0, 7}, kL, {0, 0, 0, 1}},
        {"parallel apart", L, {0, 0, 1, 1}, L, {0, 1, 1, 2}, kN, {}},
        {"same line", L, {0, 0, 1, 1}, L, {2, 2, 5, 5}, kL, {0, 0, 1, 1}},
        {"first vertical", L, {2, 0, 2, 1}, L, {0, 0, 1, 1}, kP, {2, 2}},
        {"second vertical", L, {0, 0, 1, 1}, L, {3, 0, 3, 1}, kP, {3, 3}},
        {"crossing", L, {0, 0, 1, 1}, L, {0, 2, 1, 1}, kP, {1, 1}},
        {"crossing far out", L, {0, 0, 1, 2}, L, {0, 3, 1, 0}, kP, {0.6f, 1.2f}},
    };
    for (const Case& c : cases)
        Check(c);
}

TEST(GeoLine, LineWithHalfLineAndSegment)
{
    // A shape lying on the line comes back whole, with its own points in their own order, as
    // "collinear segment" shows with (7, 7) before (-2, -2). The eps rows bracket the tolerance at
    // a ray's origin: the line passes 5e-10 behind it and still meets, but at 2e-9 it misses. In
    // "segment short of the line" the carrying lines cross at (2.5, 2.5), past the segment's end
    // at x = 1.
    const Case cases[] = {
        {"crosses at the origin", L, {0, 0, 1, 0}, H, {2, 0, 2, 5}, kP, {2, 0}},
        {"within eps behind the origin", L, {0, 0, 1, 0}, H, {2, 5e-10f, 2, 1}, kP, {2, 0}},
        {"beyond eps behind the origin", L, {0, 0, 1, 0}, H, {2, 2e-9f, 2, 1}, kN, {}},
        {"ray pointing up, line below", L, {-1, 5, 1, 5}, H, {0, 0, 0, -1}, kN, {}},
        {"vertical on one line", L, {3, 0, 3, 1}, H, {3, 7, 3, 2}, kH, {3, 7, 3, 2}},
        {"collinear ray", L, {0, 0, 1, 1}, H, {5, 5, 4, 4}, kH, {5, 5, 4, 4}},
        {"parallel ray", L, {0, 0, 1, 1}, H, {0, 1, 4, 5}, kN, {}},
        {"vertical line ahead of ray", L, {3, 0, 3, 1}, H, {0, 0, 1, 1}, kP, {3, 3}},
        {"vertical line behind ray", L, {3, 0, 3, 1}, H, {0, 0, -1, -1}, kN, {}},
        {"ray crossing ahead", L, {0, 4, 1, 4}, H, {0, 0, 1, 2}, kP, {2, 4}},
        {"ray crossing behind", L, {0, 4, 1, 4}, H, {0, 0, 1, -2}, kN, {}},
        {"segment crossing", L, {0, 0, 1, 1}, S, {0, 2, 2, 0}, kP, {1, 1}},
        {"segment short of the line", L, {0, 0, 1, 1}, S, {0, 5, 1, 4}, kN, {}},
        {"collinear segment", L, {0, 0, 1, 1}, S, {7, 7, -2, -2}, kS, {7, 7, -2, -2}},
        {"vertical segment crossing", L, {0, 0, 1, 0}, S, {3, -1, 3, 1}, kP, {3, 0}},
        {"vertical segment above", L, {0, 0, 1, 0}, S, {3, 1, 3, 2}, kN, {}},
        {"vertical line through segment end", L, {2, 0, 2, 1}, S, {0, 0, 2, 1}, kP, {2, 1}},
        {"both vertical apart", L, {2, 0, 2, 1}, S, {3, 0, 3, 1}, kN, {}},
    };
    for (const Case& c : cases)
        Check(c);
}

TEST(GeoLine, HalfLineWithHalfLine)
{
    // Rays on one line that point the same way share the ray that starts further along; with equal
    // origins the first operand's points are returned. Rays facing each other share the segment
    // from the first origin to the second. Two opposite rays with a common origin count as not
    // meeting, unlike a segment that ends on a ray's origin. In "crossing behind the second" the
    // carrying lines meet at (1, 1), but the second ray runs from (0, 2) towards smaller x.
    const Case cases[] = {
        {"same way, second further", H, {0, 0, 1, 0}, H, {3, 0, 4, 0}, kH, {3, 0, 4, 0}},
        {"same way, first further", H, {3, 0, 4, 0}, H, {0, 0, 9, 0}, kH, {3, 0, 4, 0}},
        {"same way, equal origins", H, {0, 0, 1, 0}, H, {0, 0, 5, 0}, kH, {0, 0, 1, 0}},
        {"backward same way", H, {0, 0, -1, 0}, H, {-3, 0, -4, 0}, kH, {-3, 0, -4, 0}},
        {"towards each other", H, {0, 0, 1, 0}, H, {5, 0, 4, 0}, kS, {0, 0, 5, 0}},
        {"away from each other", H, {0, 0, -1, 0}, H, {5, 0, 6, 0}, kN, {}},
        {"sharing only the origin", H, {0, 0, 1, 0}, H, {0, 0, -1, 0}, kN, {}},
        {"vertical towards each other", H, {0, 0, 0, 1}, H, {0, 3, 0, 2}, kS, {0, 0, 0, 3}},
        {"vertical same way", H, {0, 0, 0, -1}, H, {0, -2, 0, -7}, kH, {0, -2, 0, -7}},
        {"vertical apart", H, {0, 0, 0, 1}, H, {1, 3, 1, 2}, kN, {}},
        {"parallel apart", H, {0, 0, 1, 1}, H, {0, 1, 1, 2}, kN, {}},
        {"crossing", H, {0, 0, 1, 1}, H, {0, 2, 1, 1}, kP, {1, 1}},
        {"crossing behind the second", H, {0, 0, 1, 1}, H, {0, 2, -1, 3}, kN, {}},
        {"first vertical", H, {1, -5, 1, 5}, H, {0, 0, 2, 2}, kP, {1, 1}},
        {"first vertical, behind it", H, {1, 5, 1, 6}, H, {0, 0, 2, 2}, kN, {}},
        {"second vertical", H, {0, 0, 2, 2}, H, {1, -5, 1, 5}, kP, {1, 1}},
        {"second vertical, behind the first", H, {0, 0, -2, -2}, H, {1, -5, 1, 5}, kN, {}},
    };
    for (const Case& c : cases)
        Check(c);
}

TEST(GeoLine, HalfLineWithSegment)
{
    // A collinear segment that straddles the origin is cut there: the result starts at the origin
    // and ends at whichever end lies on the ray, so both orders of (0, -2) and (0, 3) give (0, 0)
    // to (0, 3). With the ray turned round, the other part remains, (0, 0) to (0, -2). A segment
    // that reaches the origin from behind leaves just that point.
    const Case cases[] = {
        {"vertical, behind", H, {0, 0, 0, 1}, S, {0, -3, 0, -1}, kN, {}},
        {"vertical, inside", H, {0, 0, 0, 1}, S, {0, 1, 0, 4}, kS, {0, 1, 0, 4}},
        {"vertical, starts at the origin", H, {0, 0, 0, 1}, S, {0, 0, 0, 4}, kS, {0, 0, 0, 4}},
        {"vertical, straddling", H, {0, 0, 0, 1}, S, {0, -2, 0, 3}, kS, {0, 0, 0, 3}},
        {"vertical, straddling reversed", H, {0, 0, 0, 1}, S, {0, 3, 0, -2}, kS, {0, 0, 0, 3}},
        {"vertical, ends at the origin from behind", H, {0, 0, 0, 1}, S, {0, 0, 0, -2}, kP, {0, 0}},
        {"vertical backward, straddling", H, {0, 0, 0, -1}, S, {0, -2, 0, 3}, kS, {0, 0, 0, -2}},
        {"vertical apart", H, {0, 0, 0, 1}, S, {1, 0, 1, 4}, kN, {}},
        {"collinear, ends at the origin from behind", H, {0, 0, 1, 0}, S, {-3, 0, 0, 0}, kP, {0, 0}},
        {"collinear, straddling", H, {0, 0, 1, 0}, S, {-2, 0, 5, 0}, kS, {0, 0, 5, 0}},
        {"collinear, behind", H, {0, 0, 1, 0}, S, {-2, 0, -1, 0}, kN, {}},
        {"parallel apart", H, {0, 0, 1, 0}, S, {-2, 1, 5, 1}, kN, {}},
        {"vertical ray, crossing", H, {1, 0, 1, 5}, S, {0, 0, 2, 2}, kP, {1, 1}},
        {"vertical ray, crossing behind", H, {1, 0, 1, 5}, S, {0, 0, 2, -2}, kN, {}},
        {"vertical segment ahead", H, {0, 0, 1, 0}, S, {3, -1, 3, 1}, kP, {3, 0}},
        {"vertical segment missed", H, {0, 0, 1, 0}, S, {3, 1, 3, 2}, kN, {}},
        {"crossing", H, {0, 0, 1, 0}, S, {2, -1, 4, 1}, kP, {3, 0}},
        {"crossing behind", H, {0, 0, 1, 0}, S, {-2, -1, -4, 1}, kN, {}},
        {"touching the origin", H, {0, 0, 1, 1}, S, {0, 0, -1, 3}, kP, {0, 0}},
    };
    for (const Case& c : cases)
        Check(c);
}

TEST(GeoSegment, SegmentWithSegment)
{
    // A partial overlap is returned from the smaller coordinate to the larger, whatever the order
    // of the inputs: (5, 0)-(0, 0) with (9, 0)-(2, 0) gives (2, 0)-(5, 0), and vertical pairs are
    // ordered by y. An overlap of zero length becomes a point. Off a common line, the crossing of
    // the carrying lines must lie on both segments: in "non-parallel apart" they cross at (2, 2),
    // beyond the first and before the second. The eps rows allow a gap of 5e-10 at an end but not
    // one of 2e-9.
    const Case cases[] = {
        {"crossing", S, {0, 0, 2, 2}, S, {0, 2, 2, 0}, kP, {1, 1}},
        {"touching at an end", S, {0, 0, 1, 1}, S, {1, 1, 2, 0}, kP, {1, 1}},
        {"end on the other's inside", S, {0, 0, 4, 0}, S, {2, 0, 3, 5}, kP, {2, 0}},
        {"short of a vertical", S, {0, 0, 1, 0}, S, {5, -1, 5, 1}, kN, {}},
        {"vertical crossing", S, {1, -1, 1, 1}, S, {0, 0, 2, 0}, kP, {1, 0}},
        {"vertical short", S, {1, 1, 1, 2}, S, {0, 0, 2, 0}, kN, {}},
        {"non-parallel apart", S, {0, 0, 1, 1}, S, {3, 0, 4, -2}, kN, {}},
        {"within eps beyond an end", S, {-1, 1, 1, -1}, S, {5e-10f, 0, 1, 0}, kP, {0, 0}},
        {"beyond eps of an end", S, {-1, 1, 1, -1}, S, {2e-9f, 0, 1, 0}, kN, {}},
        {"collinear sharing an end", S, {0, 0, 5, 0}, S, {5, 0, 9, 0}, kP, {5, 0}},
        {"collinear sharing an end, before", S, {5, 0, 9, 0}, S, {0, 0, 5, 0}, kP, {5, 0}},
        {"collinear second within", S, {0, 0, 5, 0}, S, {0, 0, 3, 0}, kS, {0, 0, 3, 0}},
        {"collinear first within", S, {1, 0, 2, 0}, S, {0, 0, 3, 0}, kS, {1, 0, 2, 0}},
        {"collinear overlap", S, {0, 0, 5, 0}, S, {2, 0, 9, 0}, kS, {2, 0, 5, 0}},
        {"collinear overlap, reversed ends", S, {5, 0, 0, 0}, S, {9, 0, 2, 0}, kS, {2, 0, 5, 0}},
        {"collinear overlap, first later", S, {2, 0, 9, 0}, S, {0, 0, 5, 0}, kS, {2, 0, 5, 0}},
        {"collinear apart", S, {0, 0, 5, 0}, S, {6, 0, 9, 0}, kN, {}},
        {"collinear diagonal overlap", S, {0, 0, 4, 4}, S, {2, 2, 6, 6}, kS, {2, 2, 4, 4}},
        {"vertical sharing an end", S, {0, 0, 0, 5}, S, {0, 9, 0, 5}, kP, {0, 5}},
        {"vertical overlap", S, {0, 0, 0, 5}, S, {0, 9, 0, 2}, kS, {0, 2, 0, 5}},
        {"vertical apart", S, {0, 0, 0, 5}, S, {1, 0, 1, 5}, kN, {}},
        {"parallel apart", S, {0, 0, 5, 0}, S, {0, 1, 5, 1}, kN, {}},
    };
    for (const Case& c : cases)
        Check(c);
}

TEST(GeoLine, YesNoTestsTouchingAndParallel)
{
    // Everything is tested against the line y = 0, and touching counts as meeting.
    const KWGeoLine2D horizontal(P(0, 0), P(1, 0));
    EXPECT_FALSE(horizontal.IsIntersecting(KWGeoLine2D(P(0, 1), P(1, 1))));
    EXPECT_TRUE(horizontal.IsIntersecting(KWGeoLine2D(P(5, 0), P(7, 0))));
    // A line has no ends: the one through (5, 1) and (7, 2) stays above y = 0 between its points
    // but reaches it at x = 3.
    EXPECT_TRUE(horizontal.IsIntersecting(KWGeoLine2D(P(5, 1), P(7, 2))));
    EXPECT_TRUE(horizontal.IsIntersecting(KWGeoHalfLine2D(P(3, 0), P(3, 1))));
    EXPECT_TRUE(horizontal.IsIntersecting(KWGeoHalfLine2D(P(3, 2), P(3, 1))));
    EXPECT_FALSE(horizontal.IsIntersecting(KWGeoHalfLine2D(P(3, 2), P(3, 3))));
    EXPECT_FALSE(horizontal.IsIntersecting(KWGeoHalfLine2D(P(3, 2), P(4, 2))));
    EXPECT_TRUE(horizontal.IsIntersecting(Seg(3, 0, 4, 5)));
    EXPECT_FALSE(horizontal.IsIntersecting(Seg(3, 1, 4, 5)));
    EXPECT_TRUE(KWGeoHalfLine2D(P(0, 0), P(1, 0)).IsIntersecting(Seg(3, -1, 3, 0)));
    EXPECT_FALSE(KWGeoHalfLine2D(P(0, 0), P(1, 0)).IsIntersecting(Seg(-3, -1, -3, 1)));
    // Rays answer from their intersection.
    EXPECT_TRUE(KWGeoHalfLine2D(P(0, 0), P(1, 0)).IsIntersecting(KWGeoHalfLine2D(P(3, 5), P(3, 4))));
    EXPECT_FALSE(KWGeoHalfLine2D(P(0, 0), P(1, 0)).IsIntersecting(KWGeoHalfLine2D(P(3, 5), P(3, 6))));
    EXPECT_TRUE(Seg(0, 0, 4, 0).IsIntersecting(Seg(4, 0, 5, 5)));
    EXPECT_TRUE(Seg(0, 0, 4, 0).IsIntersecting(Seg(2, 0, 9, 0)));
    EXPECT_FALSE(Seg(0, 0, 4, 0).IsIntersecting(Seg(5, 0, 9, 0)));
    EXPECT_TRUE(Seg(0, 0, 4, 4).IsIntersecting(P(2, 2)));
    EXPECT_FALSE(Seg(0, 0, 4, 4).IsIntersecting(P(5, 5)));
    // A point must lie on the segment itself: (2, 2.5) is within the range of both coordinates but
    // off the diagonal.
    EXPECT_FALSE(Seg(0, 0, 4, 4).IsIntersecting(P(2, 2.5f)));
    // The diagonal touches this box only at its corner (3, 3), so touching is enough for boxes
    // too.
    EXPECT_TRUE(Seg(0, 0, 4, 4).IsIntersecting(KWGeoBoundingBox2D(3, 0, 5, 3)));
}

namespace
{
// Exact on small integer coordinates, independent of the float code.
int64_t Cross(const KWGeoPoint2D& o, const KWGeoPoint2D& a, const KWGeoPoint2D& b)
{
    // Zero means that o, a and b lie on one line, which is all the callers ask: for (0, 0), (1,
    // 1), (2, 2) it is 1 * 2 - 1 * 2 = 0. The casts drop fractions, so the result holds only for
    // whole coordinates.
    return static_cast<int64_t>(a.x - o.x) * static_cast<int64_t>(b.y - o.y) -
           static_cast<int64_t>(a.y - o.y) * static_cast<int64_t>(b.x - o.x);
}
}  // namespace

// The yes/no tests and operator^ agree on integer inputs, collinear and
// touching cases included, except in two families where the rules
// themselves differ (pinned down by the next test).
TEST(GeoLine, IsIntersectingAgreesWithIntersection)
{
    // The fixed seed lets a failure be repeated with the same build, and strCase prints the
    // coordinates so that it can become a table row.
    std::mt19937 gen(5);
    // The small range is deliberate in effect: with only 81 grid points, collinear, touching and
    // overlapping shapes turn up often, and Cross stays exact.
    std::uniform_int_distribution<int> coord(-4, 4);
    auto point = [&]() { return P(coord(gen), coord(gen)); };
    int slCompared = 0;
    for (int i = 0; i < 40000; ++i)
    {
        const KWGeoPoint2D a1 = point(), a2 = point(), b1 = point(), b2 = point();
        // Shapes with two equal points have no direction; they are left out.
        if (a1 == a2 || b1 == b2)
            continue;
        const KWGeoLine2D l1(a1, a2), l2(b1, b2);
        const KWGeoHalfLine2D h1(a1, a2), h2(b1, b2);
        const KWGeoSegment2D s1(a1, a2), s2(b1, b2);
        // Collinear slanted shapes: the intercepts may round apart in double,
        // and then operator^ finds no common line.
        const bool bRoundedApart = Cross(a1, a2, b1) == 0 && Cross(a1, a2, b2) == 0 && a1.x != a2.x;
        // The ray test is unsound when the segment's first end lies on the
        // ray's carrying line.
        const bool bFirstEndOnRay = Cross(a1, a2, b1) == 0;
        const std::string strCase = std::to_string(a1.x) + "," + std::to_string(a1.y) + " " + std::to_string(a2.x) +
                                    "," + std::to_string(a2.y) + " / " + std::to_string(b1.x) + "," +
                                    std::to_string(b1.y) + " " + std::to_string(b2.x) + "," + std::to_string(b2.y);
        auto agree = [&](bool bYes, const KWGeoIntersection2D& r, bool bExcused, const char* pszWhat) {
            // The allowance goes one way only: a yes without an intersection is tolerated, while a
            // no with an intersection found still fails.
            if (bExcused && bYes && r.GetType() == kN)
                return;
            EXPECT_EQ(bYes, r.GetType() != kN) << pszWhat << " " << strCase;
        };
        // Two half lines are not compared, because their yes/no answer is taken from the
        // intersection and the comparison would say nothing new.
        agree(s1.IsIntersecting(s2), s1 ^ s2, bRoundedApart, "segments");
        agree(l1.IsIntersecting(s2), l1 ^ s2, bRoundedApart, "line, segment");
        agree(l1.IsIntersecting(h2), l1 ^ h2, bRoundedApart, "line, half line");
        agree(l1.IsIntersecting(l2), l1 ^ l2, bRoundedApart, "lines");
        // These cases are skipped altogether instead of excused, because the two answers can
        // differ in either direction; the next test holds one example of each.
        if (!bFirstEndOnRay)
            agree(h1.IsIntersecting(s2), h1 ^ s2, bRoundedApart, "half line, segment");
        ++slCompared;
    }
    // Guards against a loop that skips nearly everything and passes without testing. Two random
    // points coincide once in 81 draws, so about 39,000 of the 40,000 rounds should be compared.
    EXPECT_GT(slCompared, 30000);
}

// Fixes the present results of the two families that the random test exempts. A change to either
// the yes/no tests or the operators shows up here first, and the exemptions bRoundedApart and
// bFirstEndOnRay must then be adapted with it.
TEST(GeoLine, WhereTheTestsAndIntersectionsDiffer)
{
    // Collinear: the intercepts 1 - 1/3 and 0 + 2/3 differ in the last bit.
    const KWGeoSegment2D a = Seg(1, 1, -2, 0), b = Seg(-2, 0, 4, 2);
    EXPECT_TRUE(a.IsIntersecting(b));
    EXPECT_EQ((a ^ b).GetType(), kN);
    // The ray through the segment's first end is reported as missing it ...
    const KWGeoHalfLine2D ray(P(2, 1), P(-4, -2));
    EXPECT_FALSE(ray.IsIntersecting(Seg(-4, -2, 3, -2)));
    EXPECT_EQ((ray ^ Seg(-4, -2, 3, -2)).GetType(), kP);
    // ... and a segment leaving the carrying line behind the origin as met.
    const KWGeoHalfLine2D back(P(1, -2), P(-3, 2));
    EXPECT_TRUE(back.IsIntersecting(Seg(2, -3, -1, -2)));
    EXPECT_EQ((back ^ Seg(2, -3, -1, -2)).GetType(), kN);
}

TEST(GeoLine, EvaluationAndEquality)
{
    EXPECT_EQ(KWGeoLine2D(P(0, 3), P(5, 3)).EvalY(100), 3.0f);
    // A vertical line has one x for every y, so EvalX must answer 2 whatever it is given.
    EXPECT_EQ(KWGeoLine2D(P(2, 0), P(2, 5)).EvalX(-7), 2.0f);
    EXPECT_EQ(KWGeoLine2D(P(0, 0), P(2, 1)).EvalY(3), 1.5f);
    EXPECT_EQ(KWGeoLine2D(P(0, 0), P(2, 1)).EvalX(3), 6.0f);
    EXPECT_EQ(KWGeoLine2D(P(0, 0), P(3, 1)).EvalY(1), static_cast<float>(1.0 / 3.0));
    EXPECT_NE(KWGeoLine2D(P(0, 0), P(0, 1)), KWGeoLine2D(P(1, 0), P(1, 1)));
    // Lines are equal when they cover the same points, however they were given. In the slanted
    // pair below, (4, 3) and (-2, 0) both satisfy y = 1 + x / 2; the line through (0, 2) is
    // parallel but has another intercept.
    EXPECT_EQ(KWGeoLine2D(P(0, 0), P(0, 1)), KWGeoLine2D(P(0, 7), P(0, 3)));
    EXPECT_EQ(KWGeoLine2D(P(0, 1), P(2, 2)), KWGeoLine2D(P(0, 1), P(2, 2)));
    EXPECT_EQ(KWGeoLine2D(P(0, 1), P(2, 2)), KWGeoLine2D(P(4, 3), P(-2, 0)));
    EXPECT_NE(KWGeoLine2D(P(0, 1), P(2, 2)), KWGeoLine2D(P(0, 2), P(2, 3)));

    // The distance of the second point from the origin does not count, but the origin does: the
    // ray from (1, 1) further down lies on the same line and still differs.
    EXPECT_EQ(KWGeoHalfLine2D(P(0, 0), P(1, 1)), KWGeoHalfLine2D(P(0, 0), P(3, 3)));
    // Opposite directions have a zero cross product too.
    EXPECT_EQ(KWGeoHalfLine2D(P(0, 0), P(1, 1)), KWGeoHalfLine2D(P(0, 0), P(-1, -1)));
    EXPECT_NE(KWGeoHalfLine2D(P(0, 0), P(1, 1)), KWGeoHalfLine2D(P(1, 1), P(3, 3)));
    // Negation keeps the origin and mirrors the second point through it: x becomes 2 * 1 - 2 = 0.
    const KWGeoHalfLine2D back = -KWGeoHalfLine2D(P(1, 1), P(2, 1));
    EXPECT_EQ(back.GetFirstPoint(), P(1, 1));
    EXPECT_EQ(back.GetSecondPoint(), P(0, 1));

    EXPECT_EQ(Seg(1, 2, 3, 4), Seg(3, 4, 1, 2));
    EXPECT_NE(Seg(1, 2, 3, 4), Seg(1, 2, 3, 5));
    KWGeoSegment2D moved = Seg(1, 2, 3, 4);
    moved += KWGeoVector2D(1, -1);
    EXPECT_EQ(moved, Seg(2, 1, 4, 3));
    // The vector is taken from the first point: (1, 1) + (2, 0) gives (3, 1). SetVector keeps the
    // first point and moves only the second, to (1, 1) + (0, 4).
    KWGeoLine2D l(P(1, 1), KWGeoVector2D(2, 0));
    EXPECT_EQ(l.GetSecondPoint(), P(3, 1));
    l.SetVector(KWGeoVector2D(0, 4));
    EXPECT_EQ(l.GetSecondPoint(), P(1, 5));
}

TEST(GeoSegment, DistanceAndNearestPoint)
{
    const KWGeoSegment2D s = Seg(0, 0, 4, 0);
    // IsBetween looks only at where the point projects along the segment, with both ends included.
    // The distance from the segment plays no part.
    EXPECT_TRUE(s.IsBetween(P(0, 3)));
    EXPECT_TRUE(s.IsBetween(P(4, -3)));
    EXPECT_FALSE(s.IsBetween(P(-0.001f, 1)));
    EXPECT_FALSE(s.IsBetween(P(4.001f, 1)));
    EXPECT_EQ(s.ComputeDistance(P(2, -3)), 3.0f);
    // Beyond an end the distance is measured to that end: from (7, 4) to (4, 0) the sides are 3
    // and 4, so the result is 5.
    EXPECT_EQ(s.ComputeDistance(P(7, 4)), 5.0f);
    EXPECT_EQ(s.ComputeDistance(P(-3, -4)), 5.0f);

    KWGeoPoint2D out;
    s.ComputeNearestPoint(out, P(9, 9));
    EXPECT_EQ(out, P(4, 0));
    // This overload returns the position along the segment instead of the point, 0 at the first
    // end and 1 at the second, limited to that range. For (9, 9) the projection 9 / 4 is cut to 1;
    // for (1, 9) further down it is 1 / 4.
    EXPECT_EQ(s.ComputeNearestPoint(P(9, 9)), 1.0f);
    s.ComputeNearestPoint(out, P(-1, 9));
    EXPECT_EQ(out, P(0, 0));
    EXPECT_EQ(s.ComputeNearestPoint(P(-1, 9)), 0.0f);
    s.ComputeNearestPoint(out, P(1, 9));
    EXPECT_EQ(out, P(1, 0));
    EXPECT_EQ(s.ComputeNearestPoint(P(1, 9)), 0.25f);

    // A segment whose ends coincide measures to that point, never NaN.
    const KWGeoSegment2D dot = Seg(1, 1, 1, 1);
    EXPECT_EQ(dot.ComputeDistance(P(4, 5)), 5.0f);
    EXPECT_EQ(dot.ComputeDistance(P(1, 1)), 0.0f);
    // The ends differ, yet the squared length of 1e-60 is too small for a float and becomes 0.
    // Comparing the ends is therefore not enough to rule out a division by zero.
    EXPECT_EQ(Seg(0, 0, 1e-30f, 0).ComputeDistance(P(0, 2)), 2.0f);
    dot.ComputeNearestPoint(out, P(4, 5));
    EXPECT_EQ(out, P(1, 1));
}

TEST(GeoIntersection, KindsIndexesAndCopies)
{
    KWGeoIntersection2D none, other;
    EXPECT_EQ(none.GetType(), kN);
    EXPECT_EQ(none.GetFirstIndex(), 0);
    EXPECT_EQ(none.GetSecondIndex(), 0);
    EXPECT_EQ(none, other);

    KWGeoIntersection2D r(P(1, 2));
    EXPECT_EQ(r.GetType(), kP);
    r.SetFirstIndex(3);
    r.SetSecondIndex(7);
    // Storing another shape changes the kind but leaves the indexes 3 and 7, as the reversed
    // values below confirm.
    r.SetSegment(Seg(0, 0, 1, 1));
    EXPECT_EQ(r.GetType(), kS);
    r.ReverseIndexes();
    EXPECT_EQ(r.GetFirstIndex(), 7);
    EXPECT_EQ(r.GetSecondIndex(), 3);
    r.SetNone();
    EXPECT_EQ(r.GetType(), kN);
    // SetNone drops the shape only; the reversed indexes survive it.
    EXPECT_EQ(r.GetFirstIndex(), 7);

    KWGeoIntersection2D line(KWGeoLine2D(P(0, 0), P(1, 1)));
    EXPECT_EQ(line.GetType(), kL);
    line.SetHalfLine(KWGeoHalfLine2D(P(5, 5), P(6, 5)));
    EXPECT_EQ(line.GetType(), kH);
    EXPECT_EQ(line.GetHalfLine().GetSecondPoint(), P(6, 5));
    line.SetPoint(P(9, 9));
    EXPECT_EQ(line.GetPoint(), P(9, 9));

    // Equal shapes compare equal whatever the indexes; kinds must match.
    KWGeoIntersection2D a(Seg(0, 0, 2, 2)), b(Seg(2, 2, 0, 0));
    b.SetFirstIndex(4);
    EXPECT_EQ(a, b);
    // The same two points make a segment on one side and a line on the other, so the kinds alone
    // keep them apart.
    EXPECT_NE(a, KWGeoIntersection2D(KWGeoLine2D(P(0, 0), P(2, 2))));
    EXPECT_EQ(KWGeoIntersection2D(KWGeoLine2D(P(0, 0), P(2, 2))), KWGeoIntersection2D(KWGeoLine2D(P(3, 3), P(4, 4))));
    EXPECT_NE(KWGeoIntersection2D(P(0, 0)), KWGeoIntersection2D(P(0, 1)));

    KWGeoIntersection2D copy(b);
    EXPECT_EQ(copy.GetFirstIndex(), 4);
    // Checked by point because equality would accept swapped ends; the copy must keep b's order,
    // with (2, 2) first.
    EXPECT_EQ(copy.GetSegment().GetFirstPoint(), P(2, 2));
    // Assigning an empty result must replace the segment held before and still carry the indexes
    // over.
    copy = r;
    EXPECT_EQ(copy.GetType(), kN);
    EXPECT_EQ(copy.GetFirstIndex(), 7);
}

TEST(GeoIntersection, BelongsTo)
{
    // BelongsTo is narrower than containment. A point belongs to an equal point or to a segment
    // that has it as an end; (1, 1) in the middle of (0, 0)-(2, 2) does not count, nor does a line
    // through it. A segment does not belong even to an identical segment.
    const KWGeoIntersection2D point(P(1, 1));
    EXPECT_TRUE(point.BelongsTo(KWGeoIntersection2D(Seg(1, 1, 5, 5))));
    EXPECT_TRUE(point.BelongsTo(KWGeoIntersection2D(Seg(5, 5, 1, 1))));
    EXPECT_TRUE(point.BelongsTo(KWGeoIntersection2D(P(1, 1))));
    EXPECT_FALSE(point.BelongsTo(KWGeoIntersection2D(Seg(0, 0, 2, 2))));
    EXPECT_FALSE(point.BelongsTo(KWGeoIntersection2D(KWGeoLine2D(P(1, 1), P(2, 2)))));
    EXPECT_FALSE(KWGeoIntersection2D(Seg(1, 1, 5, 5)).BelongsTo(KWGeoIntersection2D(Seg(1, 1, 5, 5))));
    EXPECT_FALSE(KWGeoIntersection2D().BelongsTo(KWGeoIntersection2D()));
}

namespace
{
// Reaches the stored kind, which no public operation can corrupt.
class CorruptedIntersection : public KWGeoIntersection2D
{
public:
    void SetRawKind(uint8_t ub) { mubType = ub; }
};
}  // namespace

// EXPECT_EXIT runs the copy in a child process, so the exit does not end the test run, and matches
// the message against the child's stderr. GoogleTest runs suites whose names end in DeathTest
// before the others.
TEST(GeoIntersectionDeathTest, CopyingAnUnknownKindStops)
{
    CorruptedIntersection r;
    r.SetRawKind(9);
    EXPECT_EXIT({ KWGeoIntersection2D copy(r); }, ::testing::ExitedWithCode(255), "Debug assertion failed!");
}
