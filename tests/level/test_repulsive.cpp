// Repulsive lines and points against the independent single-precision
// emulation of the fixture writer, bit for bit, and their saved form.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

#include "KWFile.h"
#include "LevelTestSupport.h"
#include "RZRepulsive.h"
#include "RZSectorMotion.h"
#include "TwAllocationCounter.h"

using namespace level_test;

namespace
{
// One row of a case table: a name, then numbers.
struct Row
{
    std::string strName;
    std::vector<double> values;
    // Values are kept as double and narrowed here, so expected results are compared as floats. The
    // index is unchecked, so a row must have every column its reader asks for.
    float F(size_t ul) const { return static_cast<float>(values[ul]); }
    bool B(size_t ul) const { return values[ul] != 0.0; }
};

// One row comes from each line, with columns counted from the first number after the name. A file
// that cannot be opened gives an empty table, not an error, so callers have to check the size.
std::vector<Row> ReadTable(const char* pszName)
{
    std::vector<Row> rows;
    std::ifstream in(pszName);
    std::string strLine;
    while (std::getline(in, strLine))
    {
        std::istringstream words(strLine);
        Row row;
        words >> row.strName;
        std::string strWord;
        while (words >> strWord)
            row.values.push_back(std::strtod(strWord.c_str(), nullptr));
        rows.push_back(row);
    }
    return rows;
}

class RepulsiveTest : public LevelTest
{
protected:
    void SetUp() override { WriteFixtures(mScratch); }
};

// Columns 0 to 3 are the two ends, 4 and 5 the type bits, 6 and 7 the force. The normal is
// computed last, once ends and type are set; the side test further down expects opposite normals
// for types 0x83 and 0x82 on the same ends.
void MakeLine(RZRepulsiveLine& line, const Row& r)
{
    line.Set(KWGeoPoint2D(r.F(0), r.F(1)), KWGeoPoint2D(r.F(2), r.F(3)));
    // With column 4 alone set the type is 0x83, which Create gives a wall of a motion area; with
    // columns 4 and 5 both set it is 0x183.
    line.mType = 0x82 | (r.B(4) ? 0x1 : 0) | (r.B(5) ? 0x100 : 0);
    line.SetForce(r.F(6), r.F(7));
    line.InitializeNormal();
}

// Columns 5 to 8 are read only if column 4 is set, but they keep their places in each row. The
// tested point therefore starts at column 9, one later than in the line table.
void MakePoint(RZRepulsivePoint& point, const Row& r)
{
    point.Create(KWGeoPoint2D(r.F(0), r.F(1)), r.F(2), r.F(3), nullptr);
    if (r.B(4))
        point.SetActionField(KWGeoVector2D(r.F(5), r.F(6)), KWGeoVector2D(r.F(7), r.F(8)));
}
}  // namespace

TEST_F(RepulsiveTest, LinesMatchTheIndependentEmulation)
{
    const std::vector<Row> rows = ReadTable("lines.txt");
    // Without this check a missing or cut table would let the loop run over nothing and the test
    // pass.
    ASSERT_GT(rows.size(), 300u);
    for (const Row& r : rows)
    {
        SCOPED_TRACE(r.strName);
        RZRepulsiveLine line;
        MakeLine(line, r);
        const KWGeoPoint2D q(r.F(8), r.F(9)), p(r.F(10), r.F(11));
        float fDistance = 0.0f;
        const bool bDeviating = line.IsDeviating(q, fDistance);
        ASSERT_EQ(bDeviating, r.B(16));
        // Exact comparison, with no tolerance. The distance is checked even when the line does not
        // deviate, so IsDeviating has to write it in both cases.
        EXPECT_EQ(fDistance, r.F(17));
        if (!bDeviating)
            continue;
        // The marker value shows whether a refused deviation has written to the result.
        KWGeoVector2D result(-99.0f, -99.0f);
        const bool bBent = line.ComputeDeviation(result, KWGeoVector2D(r.F(12), r.F(13)), p, q, r.F(14), fDistance,
                                                 r.F(15));
        ASSERT_EQ(bBent, r.B(18));
        if (bBent)
        {
            EXPECT_EQ(result.x, r.F(19));
            EXPECT_EQ(result.y, r.F(20));
        }
        else
            EXPECT_EQ(result, KWGeoPoint2D(-99.0f, -99.0f));  // left alone
    }
}

TEST_F(RepulsiveTest, PointsMatchTheIndependentEmulation)
{
    const std::vector<Row> rows = ReadTable("points.txt");
    ASSERT_GT(rows.size(), 300u);
    for (const Row& r : rows)
    {
        SCOPED_TRACE(r.strName);
        RZRepulsivePoint point;
        MakePoint(point, r);
        const KWGeoPoint2D q(r.F(9), r.F(10)), p(r.F(11), r.F(12));
        float fDistance = 0.0f;
        const bool bDeviating = point.IsDeviating(q, fDistance);
        ASSERT_EQ(bDeviating, r.B(17));
        EXPECT_EQ(fDistance, r.F(18));
        if (!bDeviating)
            continue;
        KWGeoVector2D result(-99.0f, -99.0f);
        const bool bBent = point.ComputeDeviation(result, KWGeoVector2D(r.F(13), r.F(14)), p, q, r.F(15), fDistance,
                                                  r.F(16));
        ASSERT_EQ(bBent, r.B(19));
        if (bBent)
        {
            EXPECT_EQ(result.x, r.F(20));
            EXPECT_EQ(result.y, r.F(21));
        }
    }
}

TEST_F(RepulsiveTest, NamedBoundariesBehaveAsDescribed)
{
    const std::vector<Row> lines = ReadTable("lines.txt");
    // Returns a copy of the first row of that name. A missing name fails the test but still yields
    // a row without columns, so names asked for here must exist in the table.
    auto find = [](const std::vector<Row>& rows, const char* psz) {
        for (const Row& r : rows)
            if (r.strName == psz)
                return r;
        ADD_FAILURE() << psz;
        return Row();
    };
    // Inside the inner zone moving in: 0.95 of the step outwards, about 0.3122 along.
    const Row inner = find(lines, "inner_zone");
    RZRepulsiveLine line;
    MakeLine(line, inner);
    float b = 0;
    ASSERT_TRUE(line.IsDeviating(KWGeoPoint2D(inner.F(8), inner.F(9)), b));
    KWGeoVector2D step;
    // Needs the distance that IsDeviating has just written to b, so the two calls must keep this
    // order.
    ASSERT_TRUE(line.ComputeDeviation(step, KWGeoVector2D(inner.F(12), inner.F(13)),
                                      KWGeoPoint2D(inner.F(10), inner.F(11)), KWGeoPoint2D(), inner.F(14), b,
                                      inner.F(15)));
    // The product with the normal is the outward part, 0.95 * 2 = 1.9. The rest keeps the step's
    // length: sqrt(1 - 0.95 * 0.95) is about 0.3122, so about 0.6245 along the line, in either
    // direction.
    EXPECT_FLOAT_EQ(step * line.mvNormal, 0.95f * 2.0f);
    EXPECT_NEAR(std::fabs(step * line.mvDirection), 0.3122f * 2.0f, 1e-3f);

    // These flags are compared with the table, not with the class. They pin down that the table
    // really holds these cases; the emulation tests above hold the class to it.
    const struct
    {
        const char* pszName;
        bool bDeviating;
    } expected[] = {{"at_outer", false}, {"just_inside_outer", true}, {"back_side", false},
                    {"both_sides", true}, {"beyond_end", false},       {"at_end", true}};
    for (const auto& e : expected)
        EXPECT_EQ(find(lines, e.pszName).B(16), e.bDeviating) << e.pszName;

    const std::vector<Row> points = ReadTable("points.txt");
    // Deviating and bent are separate answers: on the outer circle and at the centre a point
    // deviates but bends nothing. A line exactly at its outer distance does not even deviate.
    const struct
    {
        const char* pszName;
        bool bDeviating, bBent;
    } pointRows[] = {{"on_outer_circle", true, false}, {"beyond_outer", false, false}, {"centre", true, false},
                     {"narrow_in", true, true},        {"narrow_out", false, false},   {"wide_in", true, true},
                     {"wide_out", false, false},       {"wide_edge_first", true, true},
                     {"wide_edge_second", false, false}};
    for (const auto& e : pointRows)
    {
        const Row r = find(points, e.pszName);
        EXPECT_EQ(r.B(17), e.bDeviating) << e.pszName;
        EXPECT_EQ(r.B(19), e.bBent) << e.pszName;
    }
}

TEST_F(RepulsiveTest, DeviationTestsAllocateNothing)
{
    const std::vector<Row> lines = ReadTable("lines.txt");
    const std::vector<Row> points = ReadTable("points.txt");
    // Everything that needs memory is built before the counting scope opens, so that only the two
    // deviation calls are measured.
    std::vector<RZRepulsiveLine*> walls;
    std::vector<RZRepulsivePoint> corners(points.size());
    for (size_t ul = 0; ul < lines.size(); ++ul)
    {
        walls.push_back(new RZRepulsiveLine);
        MakeLine(*walls.back(), lines[ul]);
    }
    for (size_t ul = 0; ul < points.size(); ++ul)
        MakePoint(corners[ul], points[ul]);

    int32_t slBent = 0;
    tw_test::AllocationScope scope;
    for (size_t ul = 0; ul < lines.size(); ++ul)
    {
        // A reference, because copying a row would allocate and spoil the count.
        const Row& r = lines[ul];
        float b;
        KWGeoVector2D step;
        if (walls[ul]->IsDeviating(KWGeoPoint2D(r.F(8), r.F(9)), b) &&
            walls[ul]->ComputeDeviation(step, KWGeoVector2D(r.F(12), r.F(13)), KWGeoPoint2D(r.F(10), r.F(11)),
                                        KWGeoPoint2D(), r.F(14), b, r.F(15)))
            ++slBent;
    }
    for (size_t ul = 0; ul < points.size(); ++ul)
    {
        const Row& r = points[ul];
        float b;
        KWGeoVector2D step;
        if (corners[ul].IsDeviating(KWGeoPoint2D(r.F(9), r.F(10)), b) &&
            corners[ul].ComputeDeviation(step, KWGeoVector2D(r.F(13), r.F(14)), KWGeoPoint2D(r.F(11), r.F(12)),
                                         KWGeoPoint2D(), r.F(15), b, r.F(16)))
            ++slBent;
    }
    EXPECT_EQ(scope.Count(), 0u);
    // Shows that the loops got through ComputeDeviation often enough for the zero count to mean
    // something.
    EXPECT_GT(slBent, 100);
    for (RZRepulsiveLine* p : walls)
        delete p;
}

TEST_F(RepulsiveTest, LineTakesSideAndActiveFlagFromItsSector)
{
    RZSectorMotionArea area;
    RZSectorMotion obstacle;
    // Set before Create, which takes the flag over into the line.
    obstacle.mbActive = false;
    RZRepulsiveLine wall, block;
    wall.Create(KWGeoPoint2D(0, 0), KWGeoPoint2D(10, 0), 1.0f, 4.0f, &area);
    block.Create(KWGeoPoint2D(0, 0), KWGeoPoint2D(10, 0), 1.0f, 4.0f, &obstacle);
    EXPECT_EQ(wall.mType, 0x83u);
    EXPECT_EQ(block.mType, 0x82u);
    EXPECT_TRUE(wall.mbActive);
    EXPECT_FALSE(block.mbActive);
    EXPECT_EQ(wall.mpSector, nullptr);
    EXPECT_EQ(wall.mpSectorMotion, &area);
    // For the direction (1, 0) this is (-y, x), hence the negative zero; the obstacle's normal is
    // the opposite one.
    EXPECT_EQ(wall.mvNormal, KWGeoPoint2D(-0.0f, 1.0f));
    EXPECT_EQ(block.mvNormal, KWGeoPoint2D(0.0f, -1.0f));
    // From the forces 1 and 4: outer distance 1 + 4 = 5, slope 1 / 4, offset -0.25 * 1. The ramp
    // slope * d + offset is thus 0 at distance 1 and 1 at distance 5.
    EXPECT_EQ(wall.mfOuterDistance, 5.0f);
    EXPECT_EQ(wall.mfRampSlope, 0.25f);
    EXPECT_EQ(wall.mfRampOffset, -0.25f);
}

TEST_F(RepulsiveTest, PointKindAndForce)
{
    RZRepulsivePoint point;
    EXPECT_EQ(point.mType, 7u);
    point.SetForce(10.0f, 15.0f);
    EXPECT_EQ(point.mfOuterRadius, 25.0f);
    EXPECT_EQ(point.mfRampSlope, 1.0f / 15.0f);
    // Written as slope times radius, not as -10 / 15, because the comparison is exact and the two
    // may round differently.
    EXPECT_EQ(point.mfRampOffset, -(1.0f / 15.0f) * 10.0f);
    point.SetActionField(KWGeoVector2D(0, -1), KWGeoVector2D(1, 0));
    // Setting an action field takes bit 0x4 out of the type, 7 to 3.
    EXPECT_EQ(point.mType, 3u);
    EXPECT_FALSE(point.mbWideField);
    // Ids come from a global counter, so no other point may be constructed between these two.
    RZRepulsivePoint next;
    EXPECT_EQ(next.mulId, point.mulId + 1);
    RZRepulsivePoint copy(point);
    EXPECT_EQ(copy.mulId, point.mulId);
    // The copy kept its source's id and used up no number.
    EXPECT_EQ(gulRepulsivePointCounter, next.mulId + 1);
    RZResetLevelCounters();  // the world's reset leaves this counter alone
    EXPECT_EQ(gulRepulsivePointCounter, next.mulId + 1);
}

TEST_F(RepulsiveTest, PointSavesFortyEightBytesInOrder)
{
    RZRepulsivePoint point;
    {
        KWFile file;
        ASSERT_EQ(file.Open("repulsive_point.bin", KWFile::kModeRead), 0);
        // Set before loading, so that a load that touched the layer would show below.
        point.muwLayer = 4;
        EXPECT_TRUE(point.Serialize(file));
        EXPECT_EQ(file.Tell(), 48);
    }
    EXPECT_EQ(point, KWGeoPoint2D(12.5f, -3.25f));
    EXPECT_TRUE(point.mbWideField);
    EXPECT_EQ(point.mvFieldSecond, KWGeoPoint2D(0.0f, -1.0f));
    EXPECT_EQ(point.mfOuterRadius, 8.0f);
    EXPECT_EQ(point.mfInnerRadius, 4.0f);
    EXPECT_EQ(point.mulId, 4242u);
    EXPECT_FALSE(point.mbRepelsSoldiers);
    EXPECT_EQ(point.muwLayer, 4);  // not part of the saved form
    {
        KWFile file;
        ASSERT_EQ(file.Open("again.bin", KWFile::kModeWrite), 0);
        // The same Serialize call writes here and read above; the mode the file was opened in
        // decides.
        EXPECT_TRUE(point.Serialize(file));
    }
    // Comparing whole files also covers saved fields that are not checked one by one above.
    EXPECT_EQ(tw_test::ReadFile("again.bin"), tw_test::ReadFile("repulsive_point.bin"));

    // Keeps 40 of the 48 bytes, so the data runs out partway through the point.
    tw_test::WriteFile("short.bin", tw_test::ReadFile("repulsive_point.bin").substr(0, 40));
    KWFile file;
    ASSERT_EQ(file.Open("short.bin", KWFile::kModeRead), 0);
    RZRepulsivePoint cut;
    ::testing::internal::CaptureStderr();
    // A short read has to show both in the return value and as a message on stderr, which is why
    // capturing starts before the call.
    EXPECT_FALSE(cut.Serialize(file));
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("Serialize failed reason is"), std::string::npos);
}
