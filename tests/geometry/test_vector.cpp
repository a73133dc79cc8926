// Points and vectors: ground-plane measures, sectors, rotation and angles.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

#include "KWGeoVector2D.h"

namespace
{
// The raw bits tell 0.0f from -0.0f, which compare equal as floats. The copy through memcpy avoids
// reading a float through a pointer of another type.
uint32_t Bits(float f)
{
    uint32_t ul;
    std::memcpy(&ul, &f, 4);
    return ul;
}
}  // namespace

TEST(GeoVector, SectorTablesAreRoundedSinesWithExactAxes)
{
    for (int s = 0; s < 16; ++s)
    {
        // Sector s is centred s * 22.5 degrees clockwise from up, with y growing downwards, hence
        // sin for x and -cos for y.
        const double dAngle = s * 22.5 * 3.14159265358979323846 / 180.0;
        float fX = static_cast<float>(std::sin(dAngle));
        float fY = static_cast<float>(-std::cos(dAngle));
        // In double, cos of 90 degrees comes out near 6e-17, which survives the cast to float and
        // would fail the exact comparison with 0.
        if (s % 4 == 0)
        {
            // The axes are exact: sin and cos of multiples of 90 degrees.
            const float kAxisX[4] = {0.0f, 1.0f, 0.0f, -1.0f};
            const float kAxisY[4] = {-1.0f, 0.0f, 1.0f, 0.0f};
            fX = kAxisX[s / 4];
            fY = kAxisY[s / 4];
        }
        EXPECT_EQ(KWGeoVector2D::marraySectorX[s], fX) << s;
        EXPECT_EQ(KWGeoVector2D::marraySectorY[s], fY) << s;
    }
    EXPECT_EQ(kwGroundRatio, static_cast<float>(std::cos(35.0 * 3.14159265358979323846 / 180.0)));
}

TEST(GeoVector, SectorOfDirections)
{
    struct Case
    {
        float x, y, r;
        int sector;
    } cases[] = {
        {0, -1, 1, 0}, {1, 0, 1, 4}, {0, 1, 1, 8}, {-1, 0, 1, 12}, {1, -1, 1, 2}, {0, 0, 1, 0},
        {1, -0.6f, 1, 3}, {1, -0.6f, kwGroundRatio, 2}, {-1, -1, 1, 14}, {-1, 1, 1, 10}, {1, 1, 1, 6},
        // Large and tiny magnitudes keep their direction.
        {1e30f, -1e30f, 1, 2}, {-1e-30f, 1e-30f, 1, 10},
    };
    // The ratio divides y before the direction is taken. (1, -0.6) lies 59.0 degrees from up, past
    // the border at 56.25, so it is sector 3; with kwGroundRatio y becomes about -0.73, the angle
    // 53.8, and the sector 2.
    for (const Case& c : cases)
        EXPECT_EQ(KWGeoVector2D(c.x, c.y).GetSector0to15(c.r), c.sector) << c.x << "," << c.y << " r " << c.r;
}

// Away from the borders the comparison method must agree with the angle.
TEST(GeoVector, SectorAgreesWithAngleAwayFromBorders)
{
    // The fixed seed makes a failing pair come up again on the next run.
    std::mt19937 gen(7);
    std::uniform_real_distribution<float> coord(-100.0f, 100.0f);
    for (float fRatio : {1.0f, kwGroundRatio})
        for (int i = 0; i < 20000; ++i)
        {
            const KWGeoVector2D v(coord(gen), coord(gen));
            const double dClockwiseFromUp = std::atan2(static_cast<double>(v.x), -static_cast<double>(v.y) / fRatio);
            // Adding 0.5 puts the borders on whole numbers. Straight left is -90 degrees, so -4 +
            // 0.5 = -3.5, and adding 16 gives 12.5, sector 12.
            double dSectors = dClockwiseFromUp / (2.0 * 3.14159265358979323846) * 16.0 + 0.5;
            if (dSectors < 0)
                dSectors += 16.0;
            if (std::fabs(dSectors - std::round(dSectors)) < 1e-4)
                continue;  // too close to a border for a double reference
            EXPECT_EQ(v.GetSector0to15(fRatio), static_cast<int>(std::floor(dSectors)) % 16) << v.x << "," << v.y;
        }
}

TEST(GeoVector, SetSectorAndRanges)
{
    KWGeoVector2D v;
    v.SetSector0to15(20, 0.5f);  // 20 & 15 is sector 4
    EXPECT_EQ(v.x, 1.0f);
    EXPECT_EQ(v.y, 0.0f);
    v.SetSector0to15(8, kwGroundRatio);
    EXPECT_EQ(v.y, kwGroundRatio);
    // The round trip holds when the same ratio is used to set and to read the sector.
    for (uint8_t s = 0; s < 16; ++s)
    {
        v.SetSector0to15(s, 1.0f);
        EXPECT_EQ(v.GetSector0to15(1.0f), s);
        v.SetSector0to15(s, kwGroundRatio);
        EXPECT_EQ(v.GetSector0to15(kwGroundRatio), s);
        // Both ends belong to the range, and a first sector above the last wraps through 0: here
        // 14, 15, 0, 1 and 2.
        EXPECT_EQ(v.IsBetween(14, 2), s >= 14 || s <= 2) << int(s);
        EXPECT_EQ(v.IsBetween(5, 5), s == 5) << int(s);
        EXPECT_EQ(v.ComputeAbsoluteSectorDifference((s + 8) % 16, kwGroundRatio), 8);
    }
    // The difference is taken the short way round, so 15 to 0 is 1 and not 15; opposite sectors
    // give the largest value, 8.
    v.SetSector0to15(15, 1.0f);
    EXPECT_EQ(v.ComputeAbsoluteSectorDifference(0, 1.0f), 1);
    EXPECT_EQ(v.ComputeAbsoluteSectorDifference(13, 1.0f), 2);
    EXPECT_EQ(v.ComputeAbsoluteSectorDifference(KWGeoVector2D(0, -1), 1.0f), 1);
}

TEST(GeoVector, AngleToSectorAndBack)
{
    EXPECT_EQ(KWGeoVector2D::AngleToSector(0.0f), 0);
    EXPECT_EQ(KWGeoVector2D::AngleToSector(6.2831855f), 0);
    EXPECT_EQ(KWGeoVector2D::AngleToSector(-0.1f), 15);
    // An exact multiple below zero lands one sector lower.
    EXPECT_EQ(KWGeoVector2D::AngleToSector(-6.2831855f / 16.0f), 14);
    // Here a sector starts at its multiple of 2 pi / 16 and is not centred on it: 1.0 / 0.3927 is
    // 2.55, which gives 2 where rounding would give 3.
    EXPECT_EQ(KWGeoVector2D::AngleToSector(1.0f), 2);
    for (uint8_t s = 0; s < 16; ++s)
        EXPECT_EQ(KWGeoVector2D::AngleToSector(KWGeoVector2D::SectorToAngle(s)), s);
    // The added 0.1 keeps the angle clear of the sector's lower border, so that rounding cannot
    // drop it into the one below: 1.67 / 0.3927 is 4.25, still sector 4.
    EXPECT_EQ(KWGeoVector2D::SectorToAngle(4), static_cast<float>(4 * 0.0625 * 2 * 3.1415927410125732 + 0.1));
    // Out of range and not-a-number stay defined and in 0..15.
    EXPECT_EQ(KWGeoVector2D::AngleToSector(1e30f), 15);
    EXPECT_EQ(KWGeoVector2D::AngleToSector(-1e30f), 0);
    EXPECT_EQ(KWGeoVector2D::AngleToSector(INFINITY), 15);
    // Which sector not-a-number gives is left open; only the upper limit is checked.
    EXPECT_LT(KWGeoVector2D::AngleToSector(NAN), 16);
}

TEST(GeoVector, Angles)
{
    const KWGeoVector2D right(1, 0);
    EXPECT_EQ(right.Angle(KWGeoVector2D(0, 1), 1.0f), 1.5707964f);
    EXPECT_EQ(right.Angle(KWGeoVector2D(0, -1), 1.0f), -1.5707964f);
    // The opposite direction gives plus pi, not minus pi.
    EXPECT_EQ(right.Angle(KWGeoVector2D(-1, 0), 1.0f), kwPi);
    EXPECT_EQ(right.Angle(KWGeoVector2D(1, 0), 1.0f), 0.0f);
    EXPECT_EQ(KWGeoVector2D(0, 0).Angle(right, 1.0f), kwPi);
    // atan alone covers a half turn, so directions behind the vector need pi added or taken off,
    // by the side they lie on: -45 + 180 = 135 degrees here, 45 - 180 = -135 below.
    EXPECT_EQ(right.Angle(KWGeoVector2D(-1, 1), 1.0f), std::atan(-1.0f) + kwPi);
    EXPECT_EQ(right.Angle(KWGeoVector2D(-1, -1), 1.0f), std::atan(1.0f) - kwPi);
    // The ratio stretches y before the angle is taken.
    EXPECT_EQ(right.Angle(KWGeoVector2D(1, 0.5f), 0.5f), std::atan(1.0f));
}

TEST(GeoVector, RotationAndNormals)
{
    KWGeoVector2D v(3, 4);
    v.Rotate(0.0f, 1.0f);
    EXPECT_EQ(v.x, 3.0f);
    EXPECT_EQ(v.y, 4.0f);
    // A positive angle turns clockwise on screen; sin and cos are taken in double.
    const KWGeoVector2D turned = KWGeoVector2D(1, 0).GetRotated(kwPi / 2, 1.0f);
    // kwPi / 2 is a rounded float, so its cosine is about -4e-8; the expected value repeats that
    // calculation instead of assuming 0.
    EXPECT_EQ(turned.x, static_cast<float>(std::cos(static_cast<double>(kwPi / 2))));
    EXPECT_EQ(turned.y, 1.0f);
    // On the ground the turn happens on (x, y / r).
    const KWGeoVector2D ground = KWGeoVector2D(0, kwGroundRatio).GetRotated(kwPi, kwGroundRatio);
    EXPECT_NEAR(ground.y, -kwGroundRatio, 1e-6);
    EXPECT_NEAR(ground.x, 0.0f, 1e-6);

    // The turn is about the first argument: the offset (1, 0) becomes (0, 1), and adding the
    // centre (1, 1) gives (1, 2).
    const KWGeoPoint2D p = KWGeoPoint2D(2, 1).GetRotated(KWGeoPoint2D(1, 1), kwPi / 2);
    EXPECT_NEAR(p.x, 1.0f, 1e-6);
    EXPECT_EQ(p.y, 2.0f);

    EXPECT_EQ(KWGeoVector2D(1, 0).GetNormal(true, 1.0f), KWGeoPoint2D(0, 1));
    EXPECT_EQ(KWGeoVector2D(1, 0).GetNormal(false, 1.0f), KWGeoPoint2D(0, -1));
    // Screen normals change sign bits only.
    KWGeoVector2D n(0.1f, -0.3f);
    n.Normal(true, 1.0f);
    EXPECT_EQ(Bits(n.x), Bits(0.3f));
    EXPECT_EQ(Bits(n.y), Bits(0.1f));
    // With a ratio the normal is (-y / r, x * r): -2 / 0.5 = -4 and 1 * 0.5 = 0.5. Passing false
    // flips both signs.
    EXPECT_EQ(KWGeoVector2D(1, 2).GetNormal(true, 0.5f), KWGeoPoint2D(-4, 0.5f));
    EXPECT_EQ(KWGeoVector2D(1, 2).GetNormal(false, 0.5f), KWGeoPoint2D(4, -0.5f));
}

TEST(GeoVector, NormsAndNormalize)
{
    const KWGeoVector2D v(3, -4);
    EXPECT_EQ(v.Norm(1.0f), 5.0f);
    EXPECT_EQ(v.SquareNorm(1.0f), 25.0f);
    // Norms divide y by the ratio first: 4 / 0.5 = 8, so 9 + 64 = 73, and the larger coordinate
    // below is 8.
    EXPECT_EQ(v.SquareNorm(0.5f), 73.0f);
    EXPECT_EQ(v.MaxNorm(0.5f), 8.0f);
    EXPECT_EQ(v.OneNorm(2.0f), 5.0f);
    // The determinant is divided by the ratio as well: (3 * 0 - -4 * 1) / 2 = 2. The dot product
    // below takes no ratio.
    EXPECT_EQ(v.Det(KWGeoVector2D(1, 0), 2.0f), 2.0f);
    EXPECT_EQ(v * KWGeoVector2D(2, 1), 2.0f);
    EXPECT_EQ(KWGeoVector2D(3, 4).GetNormalized(1.0f), KWGeoPoint2D(0.6f, 0.8f));
    KWGeoVector2D ground(0, kwGroundRatio);
    ground.Normalize(kwGroundRatio);
    EXPECT_EQ(ground.Norm(kwGroundRatio), 1.0f);
    // A vector of zero length normalizes to not-a-number in both coordinates, so a caller that may
    // hold one has to test for it first.
    KWGeoVector2D zero;
    zero.Normalize(1.0f);
    EXPECT_TRUE(std::isnan(zero.x) && std::isnan(zero.y));
}

TEST(GeoPoint, ComparisonNearnessAndFloor)
{
    // The limit itself is excluded, so a distance of exactly 1 is not near, and with a limit of 0
    // even the same point fails.
    EXPECT_FALSE(KWGeoPoint2D(0, 0).IsNear(KWGeoPoint2D(1, 0), 1.0f));
    EXPECT_TRUE(KWGeoPoint2D(0, 0).IsNear(KWGeoPoint2D(0.5f, -0.5f), 1.0f));
    EXPECT_FALSE(KWGeoPoint2D(0, 0).IsNear(KWGeoPoint2D(0, 0), 0.0f));
    // Flooring goes towards minus infinity: -0.5 becomes -1, where a cast to int would give 0.
    EXPECT_EQ(KWGeoPoint2D(-0.5f, 2.7f).GetFloored(), KWGeoPoint2D(-1, 2));
    KWGeoPoint2D p(-0.5f, 2.7f);
    p.Discretize();
    EXPECT_EQ(p, KWGeoPoint2D(-1, 2));
    const KWGeoPoint2D nan(NAN, 0);
    EXPECT_FALSE(nan == nan);
    EXPECT_TRUE(nan != nan);
    EXPECT_EQ(KWGeoPoint2D(1, 2) - KWGeoPoint2D(4, 6), KWGeoPoint2D(-3, -4));
    // The two-point constructor runs from the first point to the second, the opposite sign to
    // first minus second in the line above.
    EXPECT_EQ(KWGeoVector2D(KWGeoPoint2D(1, 2), KWGeoPoint2D(4, 6)), KWGeoPoint2D(3, 4));
    KWGeoPoint2D q(1, 1);
    q += KWGeoVector2D(2, 3);
    q -= KWGeoVector2D(1, 1);
    EXPECT_EQ(q, KWGeoPoint2D(2, 3));
}
