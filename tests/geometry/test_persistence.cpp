// Byte images of points, boxes and the 3D types, read from an independent
// writer, written back by our own, and truncated streams.
#include <gtest/gtest.h>

#include <string>

#include "KWFile.h"
#include "KWGeo3D.h"
#include "KWGeoBoundingBox2D.h"
#include "TwTestSupport.h"

namespace
{
// Has the Python script write the fixtures afresh for each test. Read and Write use bare file
// names, so they depend on the working directory being the scratch directory passed to the script.
class GeoPersistence : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const std::string strScript = tw_test::ReadFile(std::string(tw_test::SupportDir()) + "/geometry_fixtures.py");
        // An empty script would run without error and create no fixtures, so it is caught here. A
        // fatal failure in SetUp keeps the test body from running.
        ASSERT_FALSE(strScript.empty());
        ASSERT_EQ(tw_test::RunPython(strScript, {mScratch.Path()}), 0);
    }

    // Reads one object from a fixture; answers what its Serialize answered.
    template <typename T>
    bool Read(const std::string& strName, T& object)
    {
        KWFile file;
        // A fatal assertion cannot be used in a function that returns a value, so a failed open is
        // only recorded and Serialize still runs.
        EXPECT_EQ(file.Open(strName, KWFile::kModeRead), 0) << strName;
        return object.Serialize(file);
    }

    // Writes one object and answers the bytes written.
    template <typename T>
    std::string Write(T& object)
    {
        {
            // Serialize handles both directions and the open mode decides which, hence the
            // non-const object. The inner block ends the file object's life before the bytes are
            // read back. Each call reuses the same name, so the comparisons need the previous
            // image to be replaced completely.
            KWFile file;
            EXPECT_EQ(file.Open("written.bin", KWFile::kModeWrite), 0);
            EXPECT_TRUE(object.Serialize(file));
        }
        return tw_test::ReadFile("written.bin");
    }

    tw_test::ScratchDir mScratch;
};
}  // namespace

TEST_F(GeoPersistence, PointsAndBoxesFromAnIndependentWriter)
{
    KWGeoPoint2D p;
    ASSERT_TRUE(Read("point.bin", p));
    EXPECT_EQ(p, KWGeoPoint2D(1.5f, -2.25f));

    KWGeoBoundingBox2D box;
    ASSERT_TRUE(Read("box.bin", box));
    EXPECT_TRUE(box.IsSomewhere());
    EXPECT_EQ(box, KWGeoBoundingBox2D(-1.0f, 2.5f, 30.0f, 40.75f));

    // Starts as a filled box, so the read has to overwrite both the state and the corners to pass.
    KWGeoBoundingBox2D empty(0, 0, 1, 1);
    ASSERT_TRUE(Read("box_empty.bin", empty));
    EXPECT_FALSE(empty.IsSomewhere());
    EXPECT_EQ(empty.GetBottomRight(), KWGeoPoint2D(5, 6));  // corners are read also for an empty box
}

TEST_F(GeoPersistence, OwnWriterReproducesTheBytes)
{
    KWGeoPoint2D p(1.5f, -2.25f);
    EXPECT_EQ(Write(p), tw_test::ReadFile("point.bin"));
    KWGeoBoundingBox2D box(-1.0f, 2.5f, 30.0f, 40.75f);
    EXPECT_EQ(Write(box), tw_test::ReadFile("box.bin"));
    KWGeoBoundingBox2D empty(3, 4, 5, 6);
    // Reset marks the box as empty but leaves its corners, and they are written too: four floats
    // take 16 bytes, and one more byte holds the state.
    empty.Reset();
    const std::string strEmpty = Write(empty);
    ASSERT_EQ(strEmpty.size(), 17u);
    EXPECT_EQ(strEmpty, tw_test::ReadFile("box_empty.bin"));

    KWGeoVector3D v(1.0f, -2.0f, 3.5f);
    EXPECT_EQ(Write(v), tw_test::ReadFile("vector3d.bin"));
    KWGeoBoundingBox3D box3;
    box3.SetTopLeftFront(KWGeoVector3D(-1, -2, -3));
    box3.SetBottomRightBack(KWGeoVector3D(1, 2, 3));
    EXPECT_EQ(Write(box3), tw_test::ReadFile("box3d.bin"));

    KWGeoPlane3D plane;
    // Reading the plane first makes this a round trip: the stored normal and coefficients must go
    // out bit for bit, and a recalculation that changed one of them would show.
    ASSERT_TRUE(Read("plane.bin", plane));
    EXPECT_EQ(Write(plane), tw_test::ReadFile("plane.bin"));
}

TEST_F(GeoPersistence, ThreeDimensionalImages)
{
    KWGeoVector3D v;
    ASSERT_TRUE(Read("vector3d.bin", v));
    EXPECT_EQ(v.x, 1.0f);
    EXPECT_EQ(v.y, -2.0f);
    EXPECT_EQ(v.z, 3.5f);

    KWGeoBoundingBox3D box;
    ASSERT_TRUE(Read("box3d.bin", box));
    // (1, -2, 3) is a corner of the box, so the bounds are inclusive on all three axes.
    EXPECT_TRUE(box.IsInside(KWGeoVector3D(1, -2, 3)));
    EXPECT_FALSE(box.IsInside(KWGeoVector3D(1, -2, 3.01f)));

    // P1 and P2 come before P0 in the stream.
    KWGeoPlane3D plane;
    ASSERT_TRUE(Read("plane.bin", plane));
    EXPECT_EQ(plane.GetFirstPoint().z, 5.0f);
    EXPECT_EQ(plane.GetNormal().x, -0.7f);
    // This is the largest float below 1, and the comparison is exact: a read that recalculated or
    // rounded the coefficient to 1 would fail.
    EXPECT_EQ(plane.GetA(), 0.99999994f);
    EXPECT_EQ(plane.GetC(), 5.0f);
    EXPECT_EQ(plane.ComputeZ(5, 5), 0.99999994f * 5 + 5.0f);
}

TEST_F(GeoPersistence, TruncatedStreamsAnswerFalseAndReport)
{
    KWGeoBoundingBox2D box;
    ::testing::internal::CaptureStderr();
    // Only one stderr capture can be active at a time, so each one is fetched before the next
    // begins.
    EXPECT_FALSE(Read("box_short.bin", box));
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("Serialize failed reason is read error"), std::string::npos);
    EXPECT_EQ(box.GetTopLeft(), KWGeoPoint2D(-1.0f, 2.5f));  // the fields read keep their values

    KWGeoPoint2D p;
    ::testing::internal::CaptureStderr();
    {
        KWFile file;
        ASSERT_EQ(file.Open("box3d_short.bin", KWFile::kModeRead), 0);
        // The first point uses up two floats. The second call gets one more, -2, into x and then
        // finds the end of the stream.
        EXPECT_TRUE(p.Serialize(file));
        EXPECT_FALSE(p.Serialize(file));  // x read, y missing
    }
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("Serialize failed reason is read error"), std::string::npos);
    EXPECT_EQ(p.x, -2.0f);

    KWGeoBoundingBox3D box3;
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(Read("box3d_short.bin", box3));
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("Serialize failed reason is read error"), std::string::npos);

    // The plane reports only its four coefficients; a 3D vector never reports.
    KWGeoPlane3D plane;
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(Read("plane_short.bin", plane));
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("Serialize failed reason is read error"), std::string::npos);
    KWGeoVector3D v(7, 8, 9);
    ::testing::internal::CaptureStderr();
    // The file holds a 2D point, so x and y are replaced and z keeps its 9. The answer is still
    // true, so a short stream cannot be recognized from a 3D vector's result alone.
    EXPECT_TRUE(Read("point.bin", v));
    EXPECT_EQ(::testing::internal::GetCapturedStderr().find("Serialize failed"), std::string::npos);
    EXPECT_EQ(v.z, 9.0f);
}
