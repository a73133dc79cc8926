// The 3D set: planes and their heights, norms, segments and boxes.
#include <gtest/gtest.h>

#include <cmath>

#include "KWGeo3D.h"

namespace
{
KWGeoPoint3D P(float x, float y, float z) { return KWGeoPoint3D(x, y, z); }
}  // namespace

// The normal is the cross product of the edges from the first point to the second and third: x
// cross y points up. Swapping two points would turn it over.
TEST(Geo3D, HorizontalPlane)
{
    KWGeoPlane3D plane(P(0, 0, 0), P(1, 0, 0), P(0, 1, 0));
    plane.InitializeAll();
    EXPECT_EQ(plane.GetNormal().x, 0.0f);
    EXPECT_EQ(plane.GetNormal().y, 0.0f);
    EXPECT_EQ(plane.GetNormal().z, 1.0f);
    EXPECT_EQ(plane.GetA(), 0.0f);
    EXPECT_EQ(plane.GetB(), 0.0f);
    EXPECT_EQ(plane.GetC(), 0.0f);
    EXPECT_EQ(plane.ComputeZ(123, -45), 0.0f);
}

TEST(Geo3D, SlopedPlaneHeightsAndTranslation)
{
    KWGeoPlane3D plane;
    // The heights follow z = A*x + B*y + C with A near 1, B = 0 and C = 5, so (5, 5) lies at 10.
    // The edges (10, 0, 10) and (0, 10, 0) give the normal direction (-100, 0, 100).
    plane.SetPoints(P(0, 0, 5), P(10, 0, 15), P(0, 10, 5));
    plane.InitializeAll();
    // One float step below 1; the exact comparison pins the rounding of the calculation.
    EXPECT_EQ(plane.GetA(), 0.99999994f);
    EXPECT_EQ(plane.GetB(), 0.0f);
    EXPECT_EQ(plane.GetC(), 5.0f);
    EXPECT_EQ(plane.ComputeZ(5, 5), 10.0f);
    EXPECT_EQ(plane.ComputeZIncrement(5, 5), 5.0f);
    EXPECT_EQ(plane.GetNormal().x, -0.70710677f);
    EXPECT_EQ(plane.GetNormal().z, 0.70710677f);

    // Moving updates the coefficients without another InitializeAll: ten to the right turns z = x
    // + 5 into z = x - 5.
    plane += KWGeoVector2D(10, 0);
    EXPECT_EQ(plane.GetFirstPoint().x, 10.0f);
    EXPECT_EQ(plane.GetA(), 0.99999994f);
    EXPECT_NEAR(plane.GetC(), -5.0f, 1e-5);
    EXPECT_EQ(plane.ComputeZ(15, 5), 9.999999f);

    plane += KWGeoVector3D(0, 0, 2);
    EXPECT_NEAR(plane.ComputeZ(15, 5), 12.0f, 1e-5);
    EXPECT_EQ(plane.GetFirstPoint().z, 7.0f);

    // A vertical plane gives non-finite coefficients and nothing else.
    KWGeoPlane3D wall(P(0, 0, 0), P(1, 0, 0), P(0, 0, 1));
    // The normal has z = 0 here, and the height coefficients need a division by it.
    wall.InitializeAll();
    EXPECT_FALSE(std::isfinite(wall.GetA()) && std::isfinite(wall.GetC()));
}

TEST(Geo3D, VectorsSegmentsAndBoxes)
{
    EXPECT_EQ(KWGeoVector3D(-3, 2, 1).MaxNorm(), 3.0f);
    EXPECT_EQ(KWGeoVector3D(1, 2, -7).MaxNorm(), 7.0f);
    const KWGeoVector3D d = P(0, 5, 0).DistanceVectorToLine(P(0, 0, 0), P(10, 0, 0));
    EXPECT_EQ(d.x, 0.0f);
    EXPECT_EQ(d.y, 5.0f);
    EXPECT_EQ(d.z, 0.0f);
    const KWGeoVector3D c = KWGeoVector3D(1, 0, 0) ^ KWGeoVector3D(0, 1, 0);
    EXPECT_EQ(c.z, 1.0f);
    EXPECT_EQ(KWGeoVector3D(1, 2, 3) * KWGeoVector3D(4, 5, 6), 32.0f);
    const KWGeoVector3D from(P(1, 1, 1), P(2, 3, 4));
    EXPECT_EQ(from.z, 3.0f);
    const KWGeoVector3D q = KWGeoVector3D(1, 1, 1) / 3.0f;
    // Division multiplies by the reciprocal, which can differ in the last bit from dividing
    // directly.
    EXPECT_EQ(q.x, 1.0f * (1.0f / 3.0f));
    KWGeoVector3D n(0, 3, 4);
    n.Normalize();
    EXPECT_EQ(n.y, 3.0f * (1.0f / 5.0f));
    KWGeoVector3D zero(0, 0, 0);
    // Zero length is not caught, so the components become NaN.
    zero.Normalize();
    EXPECT_TRUE(std::isnan(zero.x));

    const KWGeoPoint3D a = P(1, 2, 3), b = P(4, 5, 6);
    EXPECT_EQ(KWGeoSegment3D(a, b), KWGeoSegment3D(b, a));
    EXPECT_NE(KWGeoSegment3D(a, b), KWGeoSegment3D(a, P(4, 5, 7)));

    KWGeoBoundingBox3D box;
    // A new box contains nothing, not even the origin. The first Expand shrinks it to that single
    // point, with its edges counted as inside.
    EXPECT_FALSE(box.IsInside(P(0, 0, 0)));
    box.Expand(P(1, 2, 3));
    EXPECT_TRUE(box.IsInside(P(1, 2, 3)));
    EXPECT_FALSE(box.IsInside(P(1, 2, 3.5f)));
    EXPECT_EQ(box.GetTopLeftFront().z, 3.0f);
    EXPECT_EQ(box.GetBottomRightBack().x, 1.0f);
    box.Expand(P(-1, 5, 3));
    EXPECT_TRUE(box.IsInside(P(0, 3, 3)));
}
