// Locations, sectors, lines and points: ids, readers, copies, crossings and
// the checked sector lookup of level records.
#include <gtest/gtest.h>

#include "KWFile.h"
#include "LevelTestSupport.h"
#include "RZFastFindGrid.h"
#include "RZGate.h"
#include "RZLevelDrawManager.h"
#include "RZLine.h"
#include "RZLocation.h"
#include "RZPoint.h"
#include "RZSectorMotion.h"
#include "RZSightObstacle.h"

using namespace level_test;

namespace
{
// Tests open location.bin, polygons.bin and script_points.bin by name without writing them, so the
// fixtures have to be in place before each test body runs.
class ObjectsTest : public LevelTest
{
protected:
    void SetUp() override { WriteFixtures(mScratch); }
};

// A sector that counts the crossings passed to it.
class CountingSector : public RZSector
{
public:
    // Replaces the base handling and does not call it, so a crossing has no effect here beyond the
    // two fields.
    void Cross(RZLevelElement* pElement) override
    {
        ++mslCrossings;
        mpLast = pElement;
    }
    int32_t mslCrossings = 0;
    RZLevelElement* mpLast = nullptr;
};

// Stands in as the global draw manager for as long as it lives. A test must create it before the
// first display call and keep one at a time, because the destructor sets the pointer to null and
// does not put an earlier manager back.
class CountingDraw : public RZLevelDrawManager
{
public:
    CountingDraw() { mpDrawManager = this; }
    ~CountingDraw() override { mpDrawManager = nullptr; }
    void DrawAlphaConstantPolygon(const KWGeoPolygon2DList& polygon, uint32_t ulColor, uint32_t ulAlpha) override
    {
        // The call count adds up over the whole test, while the other fields hold the latest call
        // only. The vertex count is copied out, so no reference to the polygon is kept.
        ++mslCalls;
        mulVertices = polygon.Size();
        mulColor = ulColor;
        mulAlpha = ulAlpha;
    }
    int32_t mslCalls = 0;
    uint32_t mulVertices = 0, mulColor = 0, mulAlpha = 0;
};

// Appends the corners in ring order and grows the box by hand with each one, so box and polygon
// agree. AddSquare(s, 0, 0, 10) gives (0,0), (10,0), (10,10), (0,10) and a box from (0,0) to
// (10,10).
void AddSquare(RZSector& sector, float fX, float fY, float fSize)
{
    const KWGeoPoint2D corners[4] = {{fX, fY}, {fX + fSize, fY}, {fX + fSize, fY + fSize}, {fX, fY + fSize}};
    for (const KWGeoPoint2D& p : corners)
    {
        sector.AddLast(p);
        sector.mBoundingBox.Expand(p);
    }
}
}  // namespace

// ---- Locations ------------------------------------------------------------

TEST_F(ObjectsTest, LocationSavesFourteenBytesAndResolvesItsSector)
{
    RZFastFindGrid grid;
    RZSector* pFirst = new RZSector;
    RZSector* pSecond = new RZSector;
    // Stored in order of creation, so ids 0 and 1 are also the table positions. A saved location
    // names its sector by that number.
    grid.StoreSector(pFirst);
    grid.StoreSector(pSecond);
    ASSERT_EQ(pSecond->mulId, pFirst->mulId + 1);
    ASSERT_EQ(pSecond->mulId, 1u);  // the fixture names sector 1

    {
        RZLocation a(KWGeoPoint2D(1.5f, -2.25f), 3, pSecond);
        RZLocation b(KWGeoPoint2D(100.0f, 7.0f), 0, nullptr);
        // The file object ends with this block, before the written bytes are read back and
        // compared.
        KWFile file;
        ASSERT_EQ(file.Open("written.bin", KWFile::kModeWrite), 0);
        EXPECT_TRUE(a.Serialize(file));
        EXPECT_TRUE(b.Serialize(file));
    }
    EXPECT_EQ(tw_test::ReadFile("written.bin"), tw_test::ReadFile("location.bin"));

    KWFile file;
    ASSERT_EQ(file.Open("location.bin", KWFile::kModeRead), 0);
    // The second location starts with layer 9 and a real sector, so the null checked below must
    // have come from the record and not from a default.
    RZLocation a, b(KWGeoPoint2D(), 9, pFirst);
    EXPECT_TRUE(a.Serialize(file));
    EXPECT_TRUE(b.Serialize(file));
    EXPECT_EQ(a, KWGeoPoint2D(1.5f, -2.25f));
    EXPECT_EQ(a.muwLayer, 3);
    EXPECT_EQ(a.mpSector, pSecond);
    EXPECT_EQ(b.mpSector, nullptr);
}

TEST_F(ObjectsTest, LocationCopiesShareTheSector)
{
    RZSector sector;
    RZLocation source(KWGeoPoint2D(4, 5), 2, &sector);
    RZLocation copy(source);
    // The layer is held by value, so changing the copy leaves the source at 2. The sector is held
    // as a pointer and both locations name the same object.
    copy.muwLayer = 7;
    EXPECT_EQ(source.muwLayer, 2);
    EXPECT_EQ(copy.mpSector, &sector);
    // Assignment is a separate path from the copy constructor and has to carry the sector pointer
    // as well.
    RZLocation assigned;
    assigned = source;
    EXPECT_EQ(assigned.mpSector, &sector);
    EXPECT_EQ(assigned, KWGeoPoint2D(4, 5));
}

TEST_F(ObjectsTest, LocationCutShortReportsAndKeepsWhatWasRead)
{
    RZFastFindGrid grid;
    // Nine of a record's fourteen bytes: the floats 1.0 and 2.0, then one byte of the two-byte
    // layer. The read therefore fails inside the layer, after the position is complete.
    tw_test::WriteFile("short.bin", std::string("\0\0\x80\x3f\0\0\0\x40\x05", 9));
    KWFile file;
    ASSERT_EQ(file.Open("short.bin", KWFile::kModeRead), 0);
    RZLocation location;
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(location.Serialize(file));
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("Serialize failed reason is"), std::string::npos);
    // The position was complete before the failure and stays in the object; a caller that gets
    // false must not expect the location to be unchanged.
    EXPECT_EQ(location, KWGeoPoint2D(1.0f, 2.0f));
}

TEST_F(ObjectsTest, UnknownSectorReferencesAreFatal)
{
    // EXPECT_EXIT runs the block in a child process, so the fatal exit does not end the test run.
    // One sector is stored, which makes index 0 the last valid one and the record's index 1 the
    // first invalid one.
    EXPECT_EXIT(
        {
            RZFastFindGrid grid;
            grid.StoreSector(new RZSector);
            // The index equal to the table's length.
            tw_test::WriteFile("bad.bin", std::string("\0\0\0\0\0\0\0\0\0\0\x01\0\0\0", 14));
            KWFile file;
            file.Open("bad.bin", KWFile::kModeRead);
            RZLocation location;
            location.Serialize(file);
        },
        ::testing::ExitedWithCode(255), "VERBOTEN : Serializing unknown sector.");
    // Writing checks the sector too. Nothing has been stored in this grid, so no sector can be
    // found in its table.
    EXPECT_EXIT(
        {
            RZFastFindGrid grid;
            RZSector unregistered;
            RZLocation location(KWGeoPoint2D(), 0, &unregistered);
            KWFile file;
            file.Open("out.bin", KWFile::kModeWrite);
            location.Serialize(file);
        },
        ::testing::ExitedWithCode(255), "VERBOTEN : Serializing unknown sector.");
}

// ---- Sectors --------------------------------------------------------------

TEST_F(ObjectsTest, SectorIdsRestartWithTheMissionAndCopiesTakeNewOnes)
{
    { RZSector earlier; }
    // The sector made just above has already taken an id, so the 0 expected next shows the reset
    // at work.
    RZResetLevelCounters();
    RZSector first;
    EXPECT_EQ(first.mulId, 0u);

    RZSectorMotion original;
    AddSquare(original, 0, 0, 10);
    // Both values differ from a new sector's defaults, active and layer 0xFFFF, so the copy cannot
    // pass by simply being newly constructed.
    original.mbActive = false;
    original.muwLayer = 2;
    RZSectorMotion copy(original);
    EXPECT_EQ(copy.mulId, original.mulId + 1);
    EXPECT_EQ(copy.mType, original.mType);
    EXPECT_FALSE(copy.mbActive);
    EXPECT_EQ(copy.muwLayer, 2);
    EXPECT_EQ(copy.Size(), 4u);
    EXPECT_EQ(copy.mBoundingBox, original.mBoundingBox);
    // With first at 0, original at 1 and the copy at 2, the counter stands at 3: it holds the next
    // id to give out.
    EXPECT_EQ(gulNumberOfSectors, copy.mulId + 1);
}

TEST_F(ObjectsTest, SectorKindsCarryTheirTypeWords)
{
    // Each type word is read from a temporary while the table is built. The last row passes its
    // word to the constructor, which must keep it unchanged.
    const struct
    {
        RZtypeSector ulType;
        RZtypeSector ulExpected;
    } kinds[] = {
        {RZSectorMotion().mType, 0x42},       {RZSectorMotionArea().mType, 0x3}, {RZSectorDoor().mType, 0x1040},
        {RZSectorPlane().mType, 0x20},        {RZSector().mType, 0x0},           {RZSector(0x88).mType, 0x88},
    };
    for (const auto& k : kinds)
        EXPECT_EQ(k.ulType, k.ulExpected);
    EXPECT_EQ(RZSector().muwLayer, 0xFFFF);
    EXPECT_TRUE(RZSector().mbActive);
}

TEST_F(ObjectsTest, QueryFiltersNeedEveryBitAndAnActiveSector)
{
    // Walkable area from the motion chunk, obstacle, building, door area, jump zone, patch 0x44.
    const struct
    {
        // The three flags are the expected answers for the masks 0x2, 0x3 and 0x40. A mask matches
        // when all its bits are set: 0x42 & 0x3 is 0x2, not 0x3, so that row is motion but not
        // walkable.
        RZtypeSector ulType;
        bool bMotion, bWalkable, bMouse;
    } rows[] = {
        {0x43, true, true, true},   {0x42, true, false, true},     {0x2003, true, true, false},
        {0x22003, true, true, false}, {0x1040, false, false, true}, {0x8040, false, false, true},
        {0x44, false, false, true},
    };
    for (const auto& r : rows)
    {
        RZSector sector(r.ulType);
        EXPECT_EQ(sector.Matches(0x2), r.bMotion) << std::hex << r.ulType;
        EXPECT_EQ(sector.Matches(0x3), r.bWalkable) << std::hex << r.ulType;
        EXPECT_EQ(sector.Matches(0x40), r.bMouse) << std::hex << r.ulType;
        // For the rows that matched 0x2 a moment ago, the type is unchanged and the active flag
        // alone must now turn the answer to false.
        sector.mbActive = false;
        EXPECT_FALSE(sector.Matches(0x2));
    }
}

TEST_F(ObjectsTest, PolygonReaderKeepsFileOrderClampsAndGrowsTheBox)
{
    RZFastFindGrid grid;
    // The clamping limits seen below follow from this size: 640 is 10 times 64 and 1280 is 20
    // times 64.
    grid.SizeMap(10, 16);  // 20 rows
    KWFile file;
    // The records are read one after another through this one file object, so the order of the
    // three reads below matters: a full square, a polygon reaching off the map, then a record that
    // is cut short.
    ASSERT_EQ(file.Open("polygons.bin", KWFile::kModeRead), 0);

    RZSector square;
    // A point far outside the square shows that the reader only extends the box: the top left
    // corner stays at (-100, -100) while the bottom right moves to (74, 90).
    square.mBoundingBox.Expand(KWGeoPoint2D(-100, -100));  // the reader does not reset the box
    square.InitializeFromProtoStream(file, nullptr, false);
    ASSERT_EQ(square.Size(), 4u);
    EXPECT_EQ(square.Get(0), KWGeoPoint2D(10, 20));
    EXPECT_EQ(square.Get(2), KWGeoPoint2D(74, 90));
    EXPECT_EQ(square.mBoundingBox.GetTopLeft(), KWGeoPoint2D(-100, -100));
    EXPECT_EQ(square.mBoundingBox.GetBottomRight(), KWGeoPoint2D(74, 90));
    EXPECT_EQ(square.GetSpeciesOfPolygon(), RZSector::kConvex);

    RZSector clamped;
    clamped.InitializeFromProtoStream(file, nullptr, true);
    ASSERT_EQ(clamped.Size(), 3u);
    // The record holds (-5, 30000) here, as the next test shows. Each coordinate is clamped by
    // itself, x up to 0 and y down to 1280.
    EXPECT_EQ(clamped.Get(0), KWGeoPoint2D(0, 1280));
    EXPECT_EQ(clamped.Get(1), KWGeoPoint2D(640, 12));
    EXPECT_EQ(clamped.Get(2), KWGeoPoint2D(640, 0));

    // Three vertices promised, one present: the polygon keeps what was read.
    RZSector cut;
    cut.InitializeFromProtoStream(file, nullptr, false);
    ASSERT_EQ(cut.Size(), 1u);
    EXPECT_EQ(cut.Get(0), KWGeoPoint2D(1, 2));
}

TEST_F(ObjectsTest, PolygonReaderWithoutClampingKeepsOutsideVertices)
{
    RZFastFindGrid grid;
    grid.SizeMap(10, 16);
    KWFile file;
    ASSERT_EQ(file.Open("polygons.bin", KWFile::kModeRead), 0);
    RZSector skipped, sector;
    // Read only to move the file on to the second record, the one with vertices outside the map.
    skipped.InitializeFromProtoStream(file, nullptr, false);
    // A grid is passed but the last argument is false, and the vertices stay as stored. The flag
    // decides about clamping, not the presence of a grid.
    sector.InitializeFromProtoStream(file, &grid, false);
    EXPECT_EQ(sector.Get(0), KWGeoPoint2D(-5, 30000));
}

TEST_F(ObjectsTest, ElementInsideTestsBoxAndPolygonWithBoundaries)
{
    RZSector sector;
    AddSquare(sector, 0, 0, 10);
    // The edge element has x equal to the square's right side, 10, and counts as inside. At 10.5
    // the element is past the box as well as the polygon.
    FakeElement inside(kPlayer, KWGeoPoint2D(5, 5)), edge(kPlayer, KWGeoPoint2D(10, 3)),
        outside(kPlayer, KWGeoPoint2D(10.5f, 3));
    EXPECT_TRUE(sector.IsInside(&inside));
    EXPECT_TRUE(sector.IsInside(&edge));
    EXPECT_FALSE(sector.IsInside(&outside));
    // The cast gives the null its element type. A null element is answered with false and must not
    // be dereferenced.
    EXPECT_FALSE(sector.IsInside(static_cast<RZLevelElement*>(nullptr)));
}

TEST_F(ObjectsTest, AlphaDisplayNeedsThreeVerticesAndAnActiveSector)
{
    // Must exist before the first DisplayAlpha, since it installs itself as the draw manager in
    // its constructor.
    CountingDraw draw;
    RZSector line;
    line.AddLast(KWGeoPoint2D(0, 0));
    line.AddLast(KWGeoPoint2D(5, 5));
    line.DisplayAlpha(0x60D0, 96);
    EXPECT_EQ(draw.mslCalls, 0);

    RZSector square;
    AddSquare(square, 0, 0, 10);
    square.mbActive = false;
    square.DisplayAlpha(0x60D0, 96);
    EXPECT_EQ(draw.mslCalls, 0);
    // The same square is drawn as soon as the flag is set, so the flag was the only thing that
    // held it back.
    square.mbActive = true;
    square.DisplayAlpha(0x60D0, 96);
    EXPECT_EQ(draw.mslCalls, 1);
    EXPECT_EQ(draw.mulVertices, 4u);
    EXPECT_EQ(draw.mulColor, 0x60D0u);
    EXPECT_EQ(draw.mulAlpha, 96u);
}

TEST_F(ObjectsTest, BaseSerializeTouchesNothing)
{
    RZSector sector;
    KWFile file;
    ASSERT_EQ(file.Open("empty.bin", KWFile::kModeWrite), 0);
    EXPECT_TRUE(sector.Serialize(file));
    // Closed before the size is read, so that bytes still held in a buffer would show up in the
    // file.
    file.Close();
    EXPECT_EQ(tw_test::ReadFile("empty.bin").size(), 0u);
}

// ---- Lines ----------------------------------------------------------------

TEST_F(ObjectsTest, LinesNumberConsecutivelyWhateverTheirClass)
{
    RZLine first;
    RZLineScript second;
    // Made after a script line to show one counter for both classes: the three ids are n, n+1 and
    // n+2.
    RZLine third;
    EXPECT_EQ(second.mulId, first.mulId + 1);
    EXPECT_EQ(third.mulId, second.mulId + 1);
    EXPECT_EQ(first.mType, 0u);
    EXPECT_EQ(second.mType, 0x18u);
    EXPECT_EQ(second.mulKind, RZObjectScript::kLine);
    EXPECT_EQ(second.mpszName, nullptr);
    EXPECT_TRUE(first.mbActive);
}

TEST_F(ObjectsTest, CrossingsGoToTheBoundedSectorOnly)
{
    FakeElement element(kCivilian);
    // A line that was never given a sector must accept a crossing and return without using its
    // null pointer.
    RZLine loose;
    loose.Cross(&element);  // nothing to pass it to

    CountingSector sector;
    RZLine edge;
    edge.Create(KWGeoPoint2D(0, 0), KWGeoPoint2D(10, 0), &sector);
    edge.Cross(&element);
    EXPECT_EQ(sector.mslCrossings, 1);
    EXPECT_EQ(sector.mpLast, &element);
}

TEST_F(ObjectsTest, IsCrossedIgnoresStepsThatStartOnTheLine)
{
    RZLine line;
    line.Create(KWGeoPoint2D(0, 0), KWGeoPoint2D(10, 0), nullptr);
    const struct
    {
        // A step that ends on the line counts and one that starts there does not. An element that
        // stops on the line and walks on is so counted once: (5,-3) to (5,0) crosses, (5,0) to
        // (5,3) does not.
        KWGeoPoint2D from, to;
        bool bCrossed;
    } steps[] = {
        {{5, -2}, {5, 2}, true},    // straight across
        {{5, 0}, {5, 3}, false},    // starts on the line
        {{15, 0}, {5, 3}, false},   // starts on the supporting line, misses
        {{-5, 0}, {5, 0}, false},   // along the supporting line
        {{5, -3}, {5, 0}, true},    // ends on the line
        {{12, -2}, {12, 2}, false}, // beside the line
        {{0, -2}, {0, 2}, false},   // the line's first point on the step's supporting line
    };
    for (const auto& s : steps)
        EXPECT_EQ(line.IsCrossed(KWGeoSegment2D(s.from, s.to)), s.bCrossed)
            << s.from.x << "," << s.from.y << " -> " << s.to.x << "," << s.to.y;
    // The line's first point on the step's supporting line.
    RZLine other;
    // Here the step runs along y = 0 and meets the upright line exactly in its first point (5, 0),
    // which does not count as a crossing.
    other.Create(KWGeoPoint2D(5, 0), KWGeoPoint2D(5, 10), nullptr);
    EXPECT_FALSE(other.IsCrossed(KWGeoSegment2D(KWGeoPoint2D(0, 0), KWGeoPoint2D(10, 0))));
}

TEST_F(ObjectsTest, LineExtentAndStreamRecord)
{
    // Four signed 16-bit values, low byte first: 0a 00 is 10, fb ff is -5, 03 00 is 3 and 14 00 is
    // 20.
    tw_test::WriteFile("line.bin", std::string("\x0a\x00\xfb\xff\x03\x00\x14\x00", 8));
    KWFile file;
    ASSERT_EQ(file.Open("line.bin", KWFile::kModeRead), 0);
    RZLine line;
    line.InitializeFromProtoStream(file);
    EXPECT_EQ(line.GetFirstPoint(), KWGeoPoint2D(10, -5));
    EXPECT_EQ(line.GetSecondPoint(), KWGeoPoint2D(3, 20));
    // The smallest x comes from the second point and the smallest y from the first, so the extent
    // has to compare both points on each axis.
    EXPECT_EQ(line.GetXMin(), 3.0f);
    EXPECT_EQ(line.GetXMax(), 10.0f);
    EXPECT_EQ(line.GetYMin(), -5.0f);
    EXPECT_EQ(line.GetYMax(), 20.0f);
}

// ---- Points ---------------------------------------------------------------

TEST_F(ObjectsTest, ScriptPointsReadTheirRecordAndCheckTheirSector)
{
    RZFastFindGrid grid;
    RZSector* pSectors[3] = {new RZSector, new RZSector, new RZSector};
    for (RZSector* p : pSectors)
        grid.StoreSector(p);
    ASSERT_EQ(pSectors[2]->mulId, 2u);  // the fixture names sector 2

    KWFile file;
    // Three records are read in turn: one naming sector 2, one without a sector, and one naming
    // sector 9, which this three-sector table does not have.
    ASSERT_EQ(file.Open("script_points.bin", KWFile::kModeRead), 0);
    RZPointScript point;
    EXPECT_EQ(point.mType, 0x40u);
    EXPECT_EQ(point.mulKind, RZObjectScript::kPoint);
    EXPECT_TRUE(point.InitializeFromMissionStream(file));
    EXPECT_EQ(point, KWGeoPoint2D(-5, 12));
    EXPECT_EQ(point.mpSector, pSectors[2]);
    EXPECT_EQ(point.muwLayer, 1);

    RZPointScript none;
    EXPECT_TRUE(none.InitializeFromMissionStream(file));
    EXPECT_EQ(none.mpSector, nullptr);
    // A record without a sector still delivers its layer.
    EXPECT_EQ(none.muwLayer, 3);

    // The child process starts from the file as the two reads above left it, so its read meets the
    // third record.
    EXPECT_EXIT(
        {
            RZPointScript bad;
            bad.InitializeFromMissionStream(file);
        },
        ::testing::ExitedWithCode(255), "VERBOTEN : Script point record names sector 9");
}

TEST_F(ObjectsTest, SectorLookupChecksKind)
{
    RZFastFindGrid grid;
    RZSectorMotionArea* pArea = new RZSectorMotionArea;
    RZSectorMotion* pObstacle = new RZSectorMotion;
    grid.StoreSector(pArea);
    grid.StoreSector(pObstacle);
    // The area's type 0x3 has both bits of the mask. The obstacle's 0x42 lacks bit 0x1 and ends
    // the program, although its id is valid. 0xFFFF stands for no sector and gives null without an
    // error.
    EXPECT_EQ(grid.LookUpSector(pArea->mulId, 0x3, "Test record"), pArea);
    EXPECT_EQ(grid.LookUpSector(0xFFFF, 0x3, "Test record"), nullptr);
    EXPECT_EXIT(grid.LookUpSector(pObstacle->mulId, 0x3, "Motion record"), ::testing::ExitedWithCode(255),
                "VERBOTEN : Motion record names sector");
}

TEST_F(ObjectsTest, PointsStartActiveWithoutKindOrSector)
{
    RZPoint point;
    EXPECT_EQ(point.mType, 0u);
    EXPECT_TRUE(point.mbActive);
    EXPECT_EQ(point.muwLayer, 0);
    RZSectorMotionArea area;
    // The area is in no grid table: Create takes the pointer as given and looks nothing up, and
    // the copy below carries the same pointer.
    point.Create(KWGeoPoint2D(3, 4), 2, &area);
    RZPoint copy(point);
    EXPECT_EQ(copy.mpSector, &area);
    EXPECT_EQ(copy.muwLayer, 2);
    EXPECT_EQ(copy, KWGeoPoint2D(3, 4));
}
