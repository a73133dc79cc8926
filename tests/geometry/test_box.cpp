// Bounding boxes (containment, rejection, the line clip) and display boxes.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "KWDisBox2D.h"
#include "KWGeoBoundingBox2D.h"

namespace
{
// Shared by the tests below, with corners (0, 0) and (10, 10), so expected results can be worked
// out in the head.
const KWGeoBoundingBox2D kBox(0, 0, 10, 10);

KWGeoSegment2D Seg(float ax, float ay, float bx, float by) { return KWGeoSegment2D(KWGeoPoint2D(ax, ay), KWGeoPoint2D(bx, by)); }

// Compares the ends exactly and in order, so a clip that reverses direction fails. ASSERT_EQ
// leaves only this helper, before GetSegment is used on a result that holds no segment; the
// calling test goes on.
void ExpectSegment(const KWGeoIntersection2D& r, float ax, float ay, float bx, float by)
{
    ASSERT_EQ(r.GetType(), KWGeoIntersection2D::kSegment);
    EXPECT_EQ(r.GetSegment().GetFirstPoint(), KWGeoPoint2D(ax, ay));
    EXPECT_EQ(r.GetSegment().GetSecondPoint(), KWGeoPoint2D(bx, by));
}
}  // namespace

TEST(GeoBox, PointTestsAndEdges)
{
    // IsInside counts all edges as part of the box, while IsBoxed leaves out the right and bottom
    // ones. With IsBoxed, boxes laid side by side do not both claim a point on their common edge.
    EXPECT_TRUE(kBox.IsInside(KWGeoPoint2D(10, 10)));
    EXPECT_TRUE(kBox.IsIntersecting(KWGeoPoint2D(10, 10)));
    EXPECT_FALSE(kBox.IsBoxed(KWGeoPoint2D(10, 10)));
    EXPECT_FALSE(kBox.IsBoxed(KWGeoPoint2D(5, 10)));
    EXPECT_TRUE(kBox.IsBoxed(KWGeoPoint2D(0, 0)));
    EXPECT_TRUE(kBox.IsOnBoundary(KWGeoPoint2D(10, 5)));
    EXPECT_TRUE(kBox.IsOnBoundary(KWGeoPoint2D(5, 0)));
    EXPECT_FALSE(kBox.IsOnBoundary(KWGeoPoint2D(5, 5)));
    // The point shares x = 10 with the right edge but lies beyond its end, so matching one
    // coordinate is not enough.
    EXPECT_FALSE(kBox.IsOnBoundary(KWGeoPoint2D(10, 11)));
    EXPECT_TRUE(kBox.IsInside(Seg(0, 0, 10, 3)));
    EXPECT_FALSE(kBox.IsInside(Seg(0, 0, 10.5f, 3)));
    EXPECT_TRUE(kBox.IsInside(KWGeoBoundingBox2D(0, 0, 10, 10)));
    EXPECT_FALSE(kBox.IsInside(KWGeoBoundingBox2D()));
    EXPECT_EQ(kBox.GetCenter(), KWGeoPoint2D(5, 5));
    EXPECT_EQ(kBox.GetWidth(), 10.0f);
}

// Whether a box is placed is a flag kept apart from the corners. Most of these checks show which
// operations respect the flag and which look at the corners alone.
TEST(GeoBox, EmptyBoxState)
{
    KWGeoBoundingBox2D empty;
    EXPECT_FALSE(empty.IsSomewhere());
    EXPECT_TRUE(empty.IsOK());
    EXPECT_FALSE(empty.IsInside(KWGeoPoint2D(0, 0)));
    EXPECT_FALSE(empty.IsBoxed(KWGeoPoint2D(0, 0)));
    EXPECT_FALSE(empty.IsIntersecting(empty));
    EXPECT_TRUE(empty.IsTriviallyRejected(Seg(0, 0, 0, 0)));
    EXPECT_TRUE(empty.IsTriviallyRejected(KWGeoLine2D(KWGeoPoint2D(0, 0), KWGeoPoint2D(1, 1))));
    EXPECT_FALSE(empty.IsIntersecting(KWGeoLine2D(KWGeoPoint2D(0, 0), KWGeoPoint2D(1, 1))));
    EXPECT_EQ(empty.Clip(Seg(0, 0, 1, 1)).GetType(), KWGeoIntersection2D::kNone);
    EXPECT_FALSE(kBox.Clip(empty).IsSomewhere());
    EXPECT_FALSE(empty.Clip(kBox).IsSomewhere());
    // The boundary test does not consult the flag.
    EXPECT_TRUE(empty.IsOnBoundary(KWGeoPoint2D(0, 0)));

    // Moving an empty box with + builds a placed one; += keeps the flag.
    EXPECT_TRUE((empty + KWGeoVector2D(1, 1)).IsSomewhere());
    KWGeoBoundingBox2D moved = empty;
    moved += KWGeoVector2D(1, 1);
    EXPECT_FALSE(moved.IsSomewhere());

    // The first point replaces the corners instead of being merged with them; otherwise the box
    // would stretch from (0, 0) to (3, 4).
    empty.Expand(KWGeoPoint2D(3, 4));
    EXPECT_TRUE(empty.IsSomewhere());
    EXPECT_EQ(empty, KWGeoBoundingBox2D(3, 4, 3, 4));
    empty.Reset();
    EXPECT_EQ(empty.GetTopLeft(), KWGeoPoint2D(3, 4));  // stale corners stay

    // Copying an empty box copies the flag only; equality ignores the flag.
    KWGeoBoundingBox2D target(1, 1, 2, 2);
    // The target is now empty but keeps its own corners, so comparing it with its old value still
    // succeeds. Use IsSomewhere to tell an empty box from a placed one.
    target = empty;
    EXPECT_FALSE(target.IsSomewhere());
    EXPECT_EQ(target, KWGeoBoundingBox2D(1, 1, 2, 2));
    // Copy construction does not take over the stale (3, 4) either; the corners are the default
    // ones.
    EXPECT_EQ(KWGeoBoundingBox2D(empty).GetTopLeft(), KWGeoPoint2D(0, 0));
}

TEST(GeoBox, ConstructionSetAndGrowth)
{
    // A negative size is put in order: 10 - 10 = 0 becomes the top left corner.
    EXPECT_EQ(KWGeoBoundingBox2D(KWGeoPoint2D(10, 10), -10, -10), kBox);
    EXPECT_TRUE(KWGeoBoundingBox2D(KWGeoPoint2D(10, 10), -10, -10).IsSomewhere());
    // Two corners are taken as given, without sorting, and IsOK reports the wrong order.
    const KWGeoBoundingBox2D inverted(KWGeoPoint2D(5, 0), KWGeoPoint2D(0, 5));
    EXPECT_EQ(inverted.GetTopLeft(), KWGeoPoint2D(5, 0));
    EXPECT_FALSE(inverted.IsOK());
    KWGeoBoundingBox2D b;
    // Set returns whether the corners are in order, yet marks the box as placed in either case.
    // Zero width, as in the next Set, is in order.
    EXPECT_FALSE(b.Set(KWGeoPoint2D(5, 0), KWGeoPoint2D(0, 5)));
    EXPECT_TRUE(b.IsSomewhere());
    EXPECT_TRUE(b.Set(KWGeoPoint2D(0, 0), KWGeoPoint2D(0, 5)));
    EXPECT_EQ(KWGeoBoundingBox2D(Seg(4, -1, -2, 3)), KWGeoBoundingBox2D(-2, -1, 4, 3));
    b.Expand(KWGeoBoundingBox2D(-1, 2, 1, 7));
    EXPECT_EQ(b, KWGeoBoundingBox2D(-1, 0, 1, 7));
    // Scaling multiplies the coordinates themselves, so the box grows away from the origin and not
    // from its centre: top 0 stays, bottom 7 becomes 14.
    b *= 2.0f;
    EXPECT_EQ(b, KWGeoBoundingBox2D(-2, 0, 2, 14));
    EXPECT_EQ(b - KWGeoVector2D(1, 1), KWGeoBoundingBox2D(-3, -1, 1, 13));
}

TEST(GeoBox, TrivialRejectionAndBoxClip)
{
    // Shapes that touch an edge are never rejected.
    EXPECT_FALSE(kBox.IsTriviallyRejected(Seg(10, 0, 20, 0)));
    EXPECT_TRUE(kBox.IsTriviallyRejected(Seg(10.5f, 0, 20, 0)));
    // Both ends have y below 0, so the segment lies wholly beyond one side.
    EXPECT_TRUE(kBox.IsTriviallyRejected(Seg(-1, -5, 3, -1)));
    // The start is left of the box, but the half line runs towards it. The next one runs along x =
    // -5 and can never reach it.
    EXPECT_FALSE(kBox.IsTriviallyRejected(KWGeoHalfLine2D(KWGeoPoint2D(-5, 5), KWGeoPoint2D(-4, 5))));
    EXPECT_TRUE(kBox.IsTriviallyRejected(KWGeoHalfLine2D(KWGeoPoint2D(-5, 5), KWGeoPoint2D(-5, 6))));
    EXPECT_TRUE(kBox.IsTriviallyRejected(KWGeoLine2D(KWGeoPoint2D(11, 0), KWGeoPoint2D(11, 1))));
    // Not being rejected does not mean a hit: this line is y = x - 11 and still passes the box,
    // with y = -1 at x = 10.
    EXPECT_FALSE(kBox.IsTriviallyRejected(KWGeoLine2D(KWGeoPoint2D(11, 0), KWGeoPoint2D(12, 1))));

    const KWGeoBoundingBox2D neighbour(10, 2, 20, 8);
    EXPECT_TRUE(kBox.IsIntersecting(neighbour));
    // Boxes that only share an edge intersect, and the result is a placed box of zero width.
    const KWGeoBoundingBox2D shared = kBox.Clip(neighbour);
    EXPECT_TRUE(shared.IsSomewhere());
    EXPECT_EQ(shared, KWGeoBoundingBox2D(10, 2, 10, 8));
    EXPECT_EQ(kBox.Clip(KWGeoBoundingBox2D(-5, 3, 5, 30)), KWGeoBoundingBox2D(0, 3, 5, 10));
    const KWGeoBoundingBox2D apart = kBox.Clip(KWGeoBoundingBox2D(11, 11, 12, 12));
    EXPECT_FALSE(apart.IsSomewhere());
    // The result is empty by its flag, yet its corners are those of the argument. Callers must
    // check IsSomewhere before reading them.
    EXPECT_EQ(apart, KWGeoBoundingBox2D(11, 11, 12, 12));
}

TEST(GeoBox, IntersectingLinesHalfLinesSegments)
{
    // A corner exactly on the line counts as meeting.
    EXPECT_TRUE(kBox.IsIntersecting(KWGeoLine2D(KWGeoPoint2D(-1, 1), KWGeoPoint2D(1, -1))));
    // This line is x + y = -0.5, while the nearest corner (0, 0) has the sum 0, so all four
    // corners lie on one side.
    EXPECT_FALSE(kBox.IsIntersecting(KWGeoLine2D(KWGeoPoint2D(-1, 0.5f), KWGeoPoint2D(0.5f, -1))));
    EXPECT_TRUE(kBox.IsIntersecting(KWGeoLine2D(KWGeoPoint2D(-5, 15), KWGeoPoint2D(15, -5))));
    EXPECT_TRUE(kBox.IsIntersecting(KWGeoHalfLine2D(KWGeoPoint2D(5, 5), KWGeoPoint2D(100, 100))));
    // The line is y = x + 10 and meets the box just at the corner (0, 10). The next case starts at
    // the same point but heads away.
    EXPECT_TRUE(kBox.IsIntersecting(KWGeoHalfLine2D(KWGeoPoint2D(-5, 5), KWGeoPoint2D(-4, 6))));
    EXPECT_FALSE(kBox.IsIntersecting(KWGeoHalfLine2D(KWGeoPoint2D(-5, 5), KWGeoPoint2D(-6, 6))));
    // With slope 15 the half line is already at y = 80 when it reaches x = 0.
    EXPECT_FALSE(kBox.IsIntersecting(KWGeoHalfLine2D(KWGeoPoint2D(-5, 5), KWGeoPoint2D(-4, 20))));
    EXPECT_TRUE(kBox.IsIntersecting(Seg(-5, 5, 15, 5)));
    EXPECT_TRUE(kBox.IsIntersecting(Seg(-1, 1, 1, -1)));
    EXPECT_FALSE(kBox.IsIntersecting(Seg(-5, 3, 3, -5)));
    // One end inside is enough, wherever the other one lies.
    EXPECT_TRUE(kBox.IsIntersecting(Seg(3, 3, 30, -50)));
}

TEST(GeoBox, ClipLinesHalfLinesSegments)
{
    ExpectSegment(kBox.Clip(Seg(-5, 5, 15, 5)), 0, 5, 10, 5);
    // An end inside the box keeps its exact coordinates.
    ExpectSegment(kBox.Clip(Seg(0.1f, 0.2f, 9.3f, 7.7f)), 0.1f, 0.2f, 9.3f, 7.7f);
    // The slope is 0.5, so at the right edge x = 10 the height is 5 + 5 * 0.5 = 7.5.
    ExpectSegment(kBox.Clip(Seg(5, 5, 15, 10)), 5, 5, 10, 7.5f);
    // Touching a corner only gives a segment of zero length.
    ExpectSegment(kBox.Clip(Seg(-1, 1, 1, -1)), 0, 0, 0, 0);
    ExpectSegment(kBox.Clip(KWGeoLine2D(KWGeoPoint2D(-1, 1), KWGeoPoint2D(1, -1))), 0, 0, 0, 0);
    EXPECT_EQ(kBox.Clip(Seg(-5, 3, 3, -5)).GetType(), KWGeoIntersection2D::kNone);
    EXPECT_EQ(kBox.Clip(Seg(-5, 30, 3, 11)).GetType(), KWGeoIntersection2D::kNone);
    ExpectSegment(kBox.Clip(KWGeoHalfLine2D(KWGeoPoint2D(5, 5), KWGeoPoint2D(6, 5))), 5, 5, 10, 5);
    ExpectSegment(kBox.Clip(KWGeoLine2D(KWGeoPoint2D(5, 5), KWGeoPoint2D(6, 5))), 0, 5, 10, 5);
    // The result runs in the direction of the input: the same line with its points swapped gives
    // its ends swapped.
    ExpectSegment(kBox.Clip(KWGeoLine2D(KWGeoPoint2D(6, 5), KWGeoPoint2D(5, 5))), 10, 5, 0, 5);
    ExpectSegment(kBox.Clip(KWGeoHalfLine2D(KWGeoPoint2D(5, 5), KWGeoPoint2D(6, 7))), 5, 5, 7.5f, 10);
    ExpectSegment(kBox.Clip(KWGeoLine2D(KWGeoPoint2D(-5, -5), KWGeoPoint2D(15, 15))), 0, 0, 10, 10);
    // On y = x - 5 it enters at (10, 5) and leaves at (5, 0); the start outside the box is
    // replaced by the entry point.
    ExpectSegment(kBox.Clip(KWGeoHalfLine2D(KWGeoPoint2D(20, 15), KWGeoPoint2D(19, 14))), 10, 5, 5, 0);
    EXPECT_EQ(kBox.Clip(KWGeoHalfLine2D(KWGeoPoint2D(20, 5), KWGeoPoint2D(19, 4))).GetType(), KWGeoIntersection2D::kNone);
    // Vertical and degenerate shapes only clamp y.
    ExpectSegment(kBox.Clip(Seg(3, -4, 3, 14)), 3, 0, 3, 10);
    ExpectSegment(kBox.Clip(Seg(3, 14, 3, 4)), 3, 10, 3, 4);
    ExpectSegment(kBox.Clip(KWGeoLine2D(KWGeoPoint2D(3, 4), KWGeoPoint2D(3, 2))), 3, 10, 3, 0);
    ExpectSegment(kBox.Clip(KWGeoHalfLine2D(KWGeoPoint2D(3, 4), KWGeoPoint2D(3, 5))), 3, 4, 3, 10);
    // A segment of zero length inside the box is returned as a segment, not as kNone.
    ExpectSegment(kBox.Clip(Seg(3, 4, 3, 4)), 3, 4, 3, 4);
}

// The yes/no test and the clip must agree on whether anything lies inside.
TEST(GeoBox, IntersectingAgreesWithClip)
{
    // The fixed seed repeats the same segments on each run. Whole coordinates from -6 to 16 reach
    // past the box on every side and often produce edge touches, vertical segments and single
    // points.
    std::mt19937 gen(11);
    std::uniform_int_distribution<int> coord(-6, 16);
    for (int i = 0; i < 20000; ++i)
    {
        const KWGeoSegment2D s = Seg(coord(gen), coord(gen), coord(gen), coord(gen));
        const KWGeoIntersection2D r = kBox.Clip(s);
        const bool bClipped = r.GetType() == KWGeoIntersection2D::kSegment;
        EXPECT_EQ(kBox.IsIntersecting(s), bClipped) << s.GetFirstPoint().x << "," << s.GetFirstPoint().y << " "
                                                     << s.GetSecondPoint().x << "," << s.GetSecondPoint().y;
        if (bClipped)
        {
            const KWGeoSegment2D& c = r.GetSegment();
            // No tolerance is allowed: rounding in the clip must not push an end outside the box.
            EXPECT_TRUE(kBox.IsInside(c.GetFirstPoint()) && kBox.IsInside(c.GetSecondPoint()));
        }
    }
}

TEST(DisBox, ConstructionGrowthAndPixels)
{
    const KWDisBox2D b(1, 2, 3, 4);
    EXPECT_EQ(b.mslLeft, 1);
    EXPECT_EQ(b.mslTop, 2);
    EXPECT_EQ(b.mslRight, 3);
    EXPECT_EQ(b.mslBottom, 4);
    // Right and bottom are exclusive, so the box covers x = 1, 2 and y = 2, 3, which makes four
    // pixels.
    int covered = 0;
    for (int32_t y = 0; y < 6; ++y)
        for (int32_t x = 0; x < 6; ++x)
            covered += b.IsIntersecting(KWDisPoint2D{x, y});
    EXPECT_EQ(covered, 4);

    KWDisBox2D grown;
    EXPECT_FALSE(grown.IsIntersecting(KWDisPoint2D{0, 0}));
    // Adding pixel (5, 7) sets right and bottom one beyond it, to 6 and 8. A new box covers no
    // pixel, so nothing older is merged in.
    grown.Expand(5, 7);
    EXPECT_EQ(grown.mslLeft, 5);
    EXPECT_EQ(grown.mslRight, 6);
    EXPECT_EQ(grown.mslTop, 7);
    EXPECT_EQ(grown.mslBottom, 8);
    EXPECT_TRUE(grown.IsIntersecting(KWDisPoint2D{5, 7}));
    EXPECT_FALSE(grown.IsIntersecting(KWDisPoint2D{6, 7}));
    grown.Expand(KWDisPoint2D{2, 9});
    EXPECT_EQ(grown.mslLeft, 2);
    EXPECT_EQ(grown.mslBottom, 10);

    KWDisBox2D out;
    // The union goes to the first argument: (1, 2, 3, 4) with (2, 7, 6, 10) gives (1, 2, 6, 10),
    // and b stays as it is.
    b.Expand(out, grown);
    EXPECT_EQ(out.mslLeft, 1);
    EXPECT_EQ(out.mslRight, 6);
    EXPECT_EQ(out.mslTop, 2);
    EXPECT_EQ(out.mslBottom, 10);
    EXPECT_TRUE(out.IsInside(b));
    EXPECT_TRUE(out.IsInside(out));
    EXPECT_FALSE(b.IsInside(out));

    // For disjoint boxes only the effect is fixed: whatever the edges are, none of the sampled
    // pixels counts as covered.
    b.Clip(out, KWDisBox2D(10, 10, 20, 20));
    for (int32_t y = -5; y < 25; ++y)
        for (int32_t x = -5; x < 25; ++x)
            EXPECT_FALSE(out.IsIntersecting(KWDisPoint2D{x, y}));
    KWDisBox2D c(0, 0, 10, 10);
    c.Clip(KWDisBox2D(5, -5, 20, 5));
    EXPECT_EQ(c.mslLeft, 5);
    EXPECT_EQ(c.mslTop, 0);
    EXPECT_EQ(c.mslRight, 10);
    EXPECT_EQ(c.mslBottom, 5);
}

TEST(DisBox, ConversionTruncatesAndSaturates)
{
    const KWDisBox2D a(KWGeoBoundingBox2D(0, 0, 10, 10));
    EXPECT_EQ(a.mslLeft, 0);
    // The geometric box includes its edge at 10, so the exclusive display edge is the truncated
    // value plus one.
    EXPECT_EQ(a.mslRight, 11);
    const KWDisBox2D b(KWGeoBoundingBox2D(-0.5f, -0.5f, 2.5f, 2.5f));
    // Truncation goes towards zero, so -0.5 becomes 0 and not -1; on the right 2.5 becomes 2 + 1 =
    // 3.
    EXPECT_EQ(b.mslLeft, 0);
    EXPECT_EQ(b.mslTop, 0);
    EXPECT_EQ(b.mslRight, 3);
    EXPECT_EQ(b.mslBottom, 3);
    EXPECT_EQ(KWDisBox2D(KWGeoBoundingBox2D(-1.5f, 0, 9.99f, 0)).mslRight, 10);
    EXPECT_EQ(KWDisBox2D(KWGeoBoundingBox2D(-1.5f, 0, 9.99f, 0)).mslLeft, -1);
    // The flag is not consulted.
    KWGeoBoundingBox2D stale(1, 2, 3, 4);
    stale.Reset();
    EXPECT_EQ(KWDisBox2D(stale).mslBottom, 5);

    // A vector is truncated the same way but gets no extra one, since it has no exclusive end.
    const KWDisVector2D v(KWGeoVector2D(-1.7f, 2.7f));
    EXPECT_EQ(v.x, -1);
    EXPECT_EQ(v.y, 2);

    const int32_t kMax = std::numeric_limits<int32_t>::max(), kMin = std::numeric_limits<int32_t>::min();
    EXPECT_EQ(KWTruncateToInt32(3e9f), kMax);
    EXPECT_EQ(KWTruncateToInt32(-3e9f), kMin);
    // The largest float below 2^31 must pass unchanged, just as -2^31 does; saturation begins
    // beyond them.
    EXPECT_EQ(KWTruncateToInt32(2147483520.0f), 2147483520);
    EXPECT_EQ(KWTruncateToInt32(-2147483648.0f), kMin);
    EXPECT_EQ(KWTruncateToInt32(INFINITY), kMax);
    EXPECT_EQ(KWTruncateToInt32(NAN), 0);
    // The plus one on the right and bottom must not overflow once the value has reached the
    // maximum, and a NaN edge falls back to 0.
    const KWDisBox2D huge(KWGeoBoundingBox2D(-1e20f, NAN, 1e20f, INFINITY));
    EXPECT_EQ(huge.mslLeft, kMin);
    EXPECT_EQ(huge.mslTop, 0);
    EXPECT_EQ(huge.mslRight, kMax);
    EXPECT_EQ(huge.mslBottom, kMax);
}
