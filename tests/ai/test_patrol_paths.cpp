// The patrol paths: the "PWAY" reader and its fatal reports, the cursor's
// walk, the door beaming, the path check and the walker's trail.
#include "PatrolTestSupport.h"

#include <vector>

#include "RZAIPorts.h"
#include "RZElementActorNPC.h"
#include "RZElementMobile.h"
#include "RZGate.h"
#include "RZSector.h"
#include "TwInertElement.h"

using patrol_test::LoadMission;
using patrol_test::PatrolLevel;

namespace
{
// Each test gets a freshly loaded level and a guide that holds no paths until the test loads a
// mission. The guide is declared after the level and so is destroyed before it: its waypoints
// point at the level's sectors.
class PatrolPaths : public patrol_test::FixtureSuite
{
protected:
    // A fatal assertion cannot be used in a constructor, so a failed load is recorded and the test
    // body still runs.
    PatrolPaths()
    {
        ::testing::internal::CaptureStderr();
        // The load runs under a stderr capture whose text is thrown away, which keeps its messages
        // out of the test output.
        EXPECT_TRUE(mLevel.Load("paths.qdp"));
        ::testing::internal::GetCapturedStderr();
    }
    // Nothing is checked here: GetPath answers null for a number outside the guide, so a mission
    // holding this path must be loaded first. The reference is to the guide's own waypoint, so
    // edits through it are seen by the cursors, and it must not be kept across another load.
    RZWaypoint& Waypoint(int32_t slPath, int32_t slIndex) { return *(*mGuide.GetPath(slPath))[slIndex]; }

    PatrolLevel mLevel;
    RZHikingGuide mGuide;
};
using PatrolPathsDeathTest = PatrolPaths;

// A character the checks can place: a move box of 9 x 7 half-sizes.
class Walker : public tw_test::InertElement<RZElementActorNPC>
{
public:
    Walker() : InertElement(RZElementType::kSoldier)
    {
        // The path check and the follower placement measure with this box, so the expected numbers
        // of those tests depend on it.
        GetSprite()->mboxMove = KWGeoBoundingBox2D(-9.0f, -7.0f, 9.0f, 7.0f);
        GetSprite()->muwLayer = 0;
    }
    uint32_t GetCamp() const override { return 1; }
    bool MatchesFlags(uint16_t) override { return false; }
    // Heading 4 points right along x and 8 points down the map. The trail copies the heading into
    // the entry it adds.
    void Stand(float fX, float fY, uint32_t ulHeading = 4)
    {
        GetSprite()->SetPositionMap(KWGeoPoint2D(fX, fY));
        GetSprite()->mulHeading = ulHeading;
    }
};

// Only the location part of the waypoint is assigned: point, layer and sector change together,
// while the macro data and the script stay as loaded.
void Place(RZWaypoint& w, const KWGeoPoint2D& p, uint16_t uwLayer, RZSector* pSector)
{
    static_cast<RZLocation&>(w) = RZLocation(p, uwLayer, pSector);
}

// The arguments of one report. The path is not owned; it is kept to compare its address with the
// guide's array.
struct BadPath
{
    RZwaypointArray* mpPath;
    uint16_t muwIndex;
};

// Registers itself as the engine for its lifetime, so the reports of the path check arrive here.
// The destructor sets the pointer to null rather than to an earlier engine, so only one overlay
// should live at a time.
class Overlay : public RZAIEngine
{
public:
    Overlay() { mpEngine = this; }
    ~Overlay() override { mpEngine = nullptr; }
    void AddBadPathToDisplay(KWArrayAutoDelete<RZWaypoint*>& path, uint16_t uwIndex) override
    {
        mvectorBad.push_back({&path, uwIndex});
    }
    std::vector<BadPath> mvectorBad;
};
}  // namespace

// ---- Reading -------------------------------------------------------------------------

TEST_F(PatrolPaths, TheChunkGivesEveryWaypointItsLocationAndData)
{
    LoadMission(mGuide, "good.qdm");
    ASSERT_EQ(mGuide.GetPathCount(), 3u);
    ASSERT_EQ(mGuide.GetPath(0)->GetSize(), 3u);
    EXPECT_EQ(mGuide.GetPath(1)->GetSize(), 1u);
    EXPECT_EQ(mGuide.GetPath(2)->GetSize(), 2u);
    // 3 is the path count, so it is the first number past the end; it and a negative number both
    // give null.
    EXPECT_EQ(mGuide.GetPath(3), nullptr);
    EXPECT_EQ(mGuide.GetPath(-1), nullptr);

    const RZWaypoint& first = Waypoint(0, 0);
    EXPECT_EQ(first.x, 100.0f);
    EXPECT_EQ(first.y, 450.0f);
    EXPECT_EQ(first.mpSector, mLevel.Sector(0));
    EXPECT_EQ(first.muwLayer, 0u);
    // No data: neither macro code nor script.
    EXPECT_FALSE(first.HasScript());
    EXPECT_EQ(first.GetDataLength(), 0u);
    EXPECT_EQ(first.GetData(), nullptr);

    // Data without a script is macro code: the length counts its bytes, and HasScript stays false.
    const RZWaypoint& macro = Waypoint(0, 1);
    ASSERT_EQ(macro.GetDataLength(), 3u);
    EXPECT_EQ(macro.GetData()[0], 1u);
    EXPECT_EQ(macro.GetData()[2], 3u);
    EXPECT_FALSE(macro.HasScript());

    // The negative x and the layer other than 0 show that the sign and the layer number survive
    // the reading.
    const RZWaypoint& upstairs = Waypoint(1, 0);
    EXPECT_EQ(upstairs.x, -5.0f);
    EXPECT_EQ(upstairs.muwLayer, 1u);
    EXPECT_EQ(upstairs.mpSector, mLevel.Sector(2));

    // The index is found by the address of the array, not by its content; an array the guide does
    // not hold gives the largest 32-bit value.
    EXPECT_EQ(mGuide.GetHikingPathIndex(mGuide.GetPath(2)), 2u);
    RZwaypointArray foreign;
    EXPECT_EQ(mGuide.GetHikingPathIndex(&foreign), 0xFFFFFFFFu);

    // Loading again replaces what the guide held.
    RZwaypointArray* pOld = mGuide.GetPath(0);
    LoadMission(mGuide, "good.qdm");
    EXPECT_EQ(mGuide.GetPathCount(), 3u);
    // The old pointer serves as an address only, since the array behind it was replaced by the
    // second load.
    EXPECT_NE(mGuide.GetHikingPathIndex(pOld), 0u);
}

TEST_F(PatrolPaths, TheStandAloneStreamAnswersItsSize)
{
    // In the sum below, 6 bytes precede the paths, each path takes 2 and each waypoint 11; the 14
    // is a waypoint with 3 data bytes. The answer equals the file size, so no byte is left over.
    KWFile file;
    ASSERT_EQ(file.Open("hunk.ways", KWFile::kModeRead), 0);
    // 6 + (2 + 11 + 14 + 11) + (2 + 11) + (2 + 11 + 11).
    EXPECT_EQ(mGuide.LoadAllPathesFromFile(file), 81u);
    EXPECT_EQ(file.GetSize(), 81u);
    EXPECT_EQ(mGuide.GetPathCount(), 3u);
    EXPECT_EQ(Waypoint(2, 1).x, 300.0f);
}

// EXPECT_EXIT runs the load in a child process, so the exit ends only the child and the guide here
// stays empty for the next case.
TEST_F(PatrolPathsDeathTest, DamagedRecordsStopTheLoadingNamingTheRecord)
{
    // The second string is a regular expression searched in the child's stderr, hence the escaped
    // brackets and dots. Counts are held against the bytes left: at 11 bytes a waypoint, as in the
    // stand-alone stream, 9 waypoints need at least 99 bytes where 22 are left.
    const std::pair<const char*, const char*> cases[] = {
        {"bad_paths.qdm", "PWAY record counts 40 paths, more than the 13 bytes left can hold"},
        {"bad_waypoints.qdm", "PWAY record counts 9 waypoints, more than the 22 bytes left can hold"},
        {"bad_data.qdm", "PWAY record counts 30 data bytes, more than the 3 bytes left can hold"},
        {"bad_sector.qdm", "VERBOTEN : Serializing unknown sector\\."},
        {"bad_layer.qdm", "PWAY record has a waypoint at \\(10,10\\) lying on wrong layer \\(3\\)"},
        {"bad_cut.qdm", "PWAY record is cut short \\(read error\\)"},
        {"bad_version.qdm", "Version 3 does not match 2"},
        {"bad_size.qdm", "Read size"},
    };
    for (const auto& c : cases)
        EXPECT_EXIT(LoadMission(mGuide, c.first), ::testing::ExitedWithCode(255), c.second) << c.first;
}

TEST_F(PatrolPathsDeathTest, TheStandAloneStreamMustBeVersionOne)
{
    // The file is opened inside the tested statement, so opening and reading both happen in the
    // child process.
    EXPECT_EXIT(
        {
            KWFile file;
            file.Open("hunk_v2.ways", KWFile::kModeRead);
            mGuide.LoadAllPathesFromFile(file);
        },
        ::testing::ExitedWithCode(255),
        "Version Check Failed on Hunk Ways \\(file version 2, expected version 1\\)\\.");
}

// ---- The cursor ----------------------------------------------------------------------

TEST_F(PatrolPaths, ThreeWaypointsAreWalkedBackAndForth)
{
    LoadMission(mGuide, "good.qdm");
    RZPath cursor;
    cursor.Init(0);
    EXPECT_EQ(cursor.GetPathNumber(), 0);
    // Index and direction expected after each step. The direction turns with the step that leaves
    // an end, not on arrival: at 2 the cursor still counts as forward, and only the step to 1
    // makes it backward.
    const std::pair<uint32_t, bool> steps[] = {{1, true}, {2, true}, {1, false}, {0, false}, {1, true}, {2, true}};
    uint32_t ulPrevious = 0;
    for (const auto& step : steps)
    {
        // The lookup must name the waypoint the following step reaches, also at the turning
        // points, and must not move the cursor itself.
        EXPECT_EQ(cursor.LookupNextWaypoint(), cursor.GetHikingWaypoint(step.first)) << ulPrevious;
        ++cursor;
        EXPECT_EQ(cursor.GetCurrentWaypointIndex(), step.first);
        EXPECT_EQ(cursor.GetPreviousWaypointIndex(), ulPrevious);
        EXPECT_EQ(cursor.IsForward(), step.second) << step.first;
        ulPrevious = step.first;
    }
    // Backwards from 2 goes to 1 and keeps the direction of travel.
    --cursor;
    EXPECT_EQ(cursor.GetCurrentWaypointIndex(), 1u);
    EXPECT_TRUE(cursor.IsForward());
    // Binding again starts over at the first waypoint, forward.
    ++cursor;
    // The two steps go from 1 to 2 and back to 1, so the cursor stands off the start and runs
    // backward; Init then has both to reset.
    ++cursor;
    cursor.Init(0);
    EXPECT_EQ(cursor.GetCurrentWaypointIndex(), 0u);
    EXPECT_TRUE(cursor.IsForward());
    // The direction of mobiles: first waypoint to last.
    const KWGeoVector2D v = cursor.GetInitialDirection();
    // (900, 900) minus (100, 450). The waypoint in the middle plays no part.
    EXPECT_EQ(v.x, 800.0f);
    EXPECT_EQ(v.y, 450.0f);
}

// With a single waypoint the next one is the current one, and no step turns the direction.
TEST_F(PatrolPaths, OneWaypointKeepsTheCursorInPlace)
{
    LoadMission(mGuide, "good.qdm");
    RZPath cursor;
    cursor.Init(1);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(cursor.LookupNextWaypoint(), &Waypoint(1, 0));
        ++cursor;
        EXPECT_EQ(cursor.GetCurrentWaypointIndex(), 0u);
        EXPECT_TRUE(cursor.IsForward());
    }
    // First and last waypoint are the same, so the difference is zero.
    EXPECT_EQ(cursor.GetInitialDirection().x, 0.0f);
}

TEST_F(PatrolPaths, NumbersAndArraysTheGuideDoesNotHoldBindNone)
{
    LoadMission(mGuide, "good.qdm");
    RZwaypointArray foreign;
    // A negative number, the path count itself as the first number past the end, and one far
    // beyond it.
    for (int32_t sl : {-1, 3, 99})
    {
        RZPath cursor;
        cursor.Init(sl);
        EXPECT_EQ(cursor.GetPath(), nullptr) << sl;
        EXPECT_EQ(cursor.GetPathNumber(), -1) << sl;
        EXPECT_EQ(cursor.GetWaypointCount(), 0u);
        EXPECT_EQ(cursor.GetCurrentWaypoint(), nullptr);
        EXPECT_EQ(cursor.LookupNextWaypoint(), nullptr);
        // Stepping an unbound cursor must do nothing: there is no waypoint count to turn at.
        ++cursor;
        EXPECT_EQ(cursor.GetCurrentWaypointIndex(), 0u);
    }
    RZPath cursor;
    // Bound by array, the cursor gets its path number from the guide's lookup.
    cursor.Init(mGuide.GetPath(2));
    EXPECT_EQ(cursor.GetPathNumber(), 2);
    EXPECT_EQ(cursor.GetCurrentWaypoint(), &Waypoint(2, 0));
    // A failed binding also drops the path bound before; the cursor does not stay on path 2.
    cursor.Init(&foreign);
    EXPECT_EQ(cursor.GetPath(), nullptr);
    EXPECT_EQ(cursor.GetPathNumber(), -1);
}

TEST_F(PatrolPaths, DirectionFlagsExcludeOneWayOfTravel)
{
    LoadMission(mGuide, "good.qdm");
    RZPath cursor;
    cursor.Init(0);
    // Forward: flag 2 is refused; backwards: flag 1.
    for (uint32_t ul : {0u, 1u, 3u, 7u})
        EXPECT_TRUE(cursor.HasRightDirection(ul)) << ul;
    // Of the values tried, only the one naming just the opposite way is refused. 3 names both ways
    // and 0 none, and both pass in either direction.
    EXPECT_FALSE(cursor.HasRightDirection(2));
    ++cursor;
    ++cursor;
    ++cursor;
    // Three steps go 0, 1, 2, 1, which is the shortest way to a backward cursor on this path.
    ASSERT_FALSE(cursor.IsForward());
    for (uint32_t ul : {0u, 2u, 3u, 7u})
        EXPECT_TRUE(cursor.HasRightDirection(ul)) << ul;
    EXPECT_FALSE(cursor.HasRightDirection(1));
}

TEST_F(PatrolPaths, TheGuideIsTheElementsSourceOfCursorsWhileItLives)
{
    LoadMission(mGuide, "good.qdm");
    // The elements know only the cursor interface; the cast shows that the living guide supplied
    // its own kind. The caller owns the created cursor.
    std::unique_ptr<RZElementsPathCursor> pCursor(RZElementsPath::Get().CreatePath());
    ASSERT_NE(dynamic_cast<RZPath*>(pCursor.get()), nullptr);
    pCursor->Init(0);
    pCursor->SetCurrentWaypointIndex(1);
    ASSERT_EQ(pCursor->GetWaypointCount(), 3u);
    const RZElementsWaypoint* pWaypoint = pCursor->GetCurrentWaypoint();
    ASSERT_NE(pWaypoint, nullptr);
    EXPECT_EQ(pWaypoint->GetLocation().x, 900.0f);
    EXPECT_EQ(pWaypoint->GetDataLength(), 3u);
    // Index 3 equals the waypoint count, one past the last, and gives null instead of reading
    // beyond the array.
    EXPECT_EQ(pCursor->GetWaypoint(3), nullptr);
    {
        // A new guide takes over the instance pointer. When it goes, the pointer becomes null and
        // does not return to mGuide, although that one still lives; the checks below rely on this.
        RZHikingGuide other;
        EXPECT_EQ(RZHikingGuide::mpInstance, &other);
    }
    // A guide that is gone leaves nothing behind that points at it.
    EXPECT_EQ(RZHikingGuide::mpInstance, nullptr);
    EXPECT_EQ(RZElementsPath::mpPaths, nullptr);
    // Get must still answer with no guide registered, but what it creates is then no RZPath.
    std::unique_ptr<RZElementsPathCursor> pNone(RZElementsPath::Get().CreatePath());
    EXPECT_EQ(dynamic_cast<RZPath*>(pNone.get()), nullptr);
}

// ---- Doors ---------------------------------------------------------------------------

TEST_F(PatrolPaths, WaypointsAtADoorsOuterPointMoveInside)
{
    LoadMission(mGuide, "good.qdm");
    const RZDoor* pDoor = nullptr;
    // Looks for the type 1 door whose outer point, mLocationSecond, has x = 200. The kind is
    // tested first, so the door's own fields are compared only for gates that are doors.
    for (int32_t sl = 0; sl < mLevel.mpGrid->GetGateTable().Size(); ++sl)
    {
        const auto* p = static_cast<const RZDoor*>(mLevel.mpGrid->GetGateTable().Get(sl));
        if (p->mulKind == RZGate::kDoor && p->mulDoorType == 1 && p->mLocationSecond.x == 200.0f)
            pDoor = p;
    }
    ASSERT_NE(pDoor, nullptr);
    struct Case
    {
        float mfX, mfY;
        bool mbMoved;
    };
    // The maximum norm: 5 in x, in y or in both is near enough, 5.1 is not.
    const Case cases[] = {{205.0f, 645.0f, true}, {195.0f, 640.0f, true}, {200.0f, 635.0f, true},
                          {205.1f, 640.0f, false}, {200.0f, 645.1f, false}, {300.0f, 640.0f, false}};
    for (const Case& c : cases)
    {
        RZWaypoint& w = Waypoint(2, 0);
        // The waypoint is set anew each round, because a moved one has taken the inner point's
        // layer and sector as well.
        Place(w, KWGeoPoint2D(c.mfX, c.mfY), 0, mLevel.Sector(0));
        mGuide.BeamDoorWaypointsIntoHouses();
        if (c.mbMoved)
        {
            // The casts narrow the comparison to the coordinates; layer and sector follow
            // separately, since a waypoint inside the house with the old sector would be wrong.
            EXPECT_EQ(static_cast<const KWGeoPoint2D&>(w), static_cast<const KWGeoPoint2D&>(pDoor->mLocationFirst))
                << c.mfX << "," << c.mfY;
            EXPECT_EQ(w.muwLayer, pDoor->mLocationFirst.muwLayer);
            EXPECT_EQ(w.mpSector, pDoor->mLocationFirst.mpSector);
        }
        else
        {
            EXPECT_EQ(w.x, c.mfX);
            EXPECT_EQ(w.y, c.mfY);
            EXPECT_EQ(w.mpSector, mLevel.Sector(0));
        }
    }
    // The type 0 door at (300, 640) moves nobody.
    EXPECT_EQ(Waypoint(2, 1).x, 300.0f);
    EXPECT_EQ(Waypoint(2, 1).y, 640.0f);
}

// ---- The check at mission start -----------------------------------------------------

TEST_F(PatrolPaths, EveryPairOnOneLayerAndSectorIsChecked)
{
    LoadMission(mGuide, "good.qdm");
    // The overlay has to exist before the check runs, as it collects the reported pairs.
    Overlay overlay;
    Walker walker;
    RZPath cursor;
    cursor.Init(0);
    struct Case
    {
        // Positions of the three waypoints. Only the middle one's layer varies, so giving it
        // another layer takes both pairs out of the check. mvectorBad lists the index of the first
        // waypoint of each pair that fails.
        KWGeoPoint2D mA, mB, mC;
        uint16_t muwLayerB;
        const char* mpszReport;  // null: fine
        std::vector<uint16_t> mvectorBad;
    };
    // In the first case x = -100 is printed as 65536 - 100 = 65436. In the second the obstacle
    // ends at y = 760 and the walker's box reaches 7 up from 765 to 758, so it overlaps by 2.
    const Case cases[] = {
        // Through the obstacle, then past it: one report with 16-bit coordinates.
        {{-100, 730}, {900, 730}, {900, 900}, 0,
         "Path intersects obstacle between waypoints (65436, 730) and (900, 730).", {0}},
        // 5 below the obstacle: reachable, but the box rubs it.
        {{900, 900}, {900, 765}, {100, 765}, 0,
         "Path too near to obstacle between waypoints (900, 765) and (100, 765).", {1}},
        {{100, 450}, {900, 450}, {900, 900}, 0, nullptr, {}},
        // A pair on two layers is not checked.
        {{-100, 730}, {900, 730}, {900, 800}, 1, nullptr, {}},
    };
    for (const Case& c : cases)
    {
        Place(Waypoint(0, 0), c.mA, 0, mLevel.Sector(0));
        Place(Waypoint(0, 1), c.mB, c.muwLayerB, mLevel.Sector(0));
        Place(Waypoint(0, 2), c.mC, 0, mLevel.Sector(0));
        // Reports pile up over calls, so each case starts with an empty list.
        overlay.mvectorBad.clear();
        ::testing::internal::CaptureStderr();
        const bool bFine = cursor.TestIfPathIsFine(&walker);
        const std::string strLog = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(bFine, c.mpszReport == nullptr) << strLog;
        if (c.mpszReport != nullptr)
        {
            EXPECT_NE(strLog.find(c.mpszReport), std::string::npos) << strLog;
        }
        // Fatal, because the loop below indexes the reports by the expected count.
        ASSERT_EQ(overlay.mvectorBad.size(), c.mvectorBad.size()) << strLog;
        for (size_t ul = 0; ul < c.mvectorBad.size(); ++ul)
        {
            EXPECT_EQ(overlay.mvectorBad[ul].mpPath, mGuide.GetPath(0));
            EXPECT_EQ(overlay.mvectorBad[ul].muwIndex, c.mvectorBad[ul]);
        }
    }
    // Both pairs fail: both are reported; the cursor does not move.
    Place(Waypoint(0, 0), KWGeoPoint2D(100, 730), 0, mLevel.Sector(0));
    Place(Waypoint(0, 1), KWGeoPoint2D(900, 730), 0, mLevel.Sector(0));
    Place(Waypoint(0, 2), KWGeoPoint2D(100, 765), 0, mLevel.Sector(0));
    overlay.mvectorBad.clear();
    ::testing::internal::CaptureStderr();
    // The first failure must not end the check: the second pair is still tested and reported with
    // index 1.
    EXPECT_FALSE(cursor.TestIfPathIsFine(&walker));
    ::testing::internal::GetCapturedStderr();
    ASSERT_EQ(overlay.mvectorBad.size(), 2u);
    EXPECT_EQ(overlay.mvectorBad[1].muwIndex, 1u);
    EXPECT_EQ(cursor.GetCurrentWaypointIndex(), 0u);
}

// ---- The trail -----------------------------------------------------------------------

namespace
{
// A trail entry on layer 0 without a sector. The distance is counted along the whole trail, not
// from the entry before.
RZpathHistoryEntry Entry(float fX, float fY, uint32_t ulDirection, uint16_t uwDistance)
{
    RZpathHistoryEntry entry;
    entry.mLocation = RZLocation(KWGeoPoint2D(fX, fY), 0, nullptr);
    entry.mulDirection = ulDirection;
    entry.muwDistance = uwDistance;
    return entry;
}

std::vector<uint16_t> Distances(const RZPath& cursor)
{
    std::vector<uint16_t> vec;
    for (int32_t sl = 0; sl < cursor.GetHistory().Size(); ++sl)
        vec.push_back(cursor.GetHistory().Get(sl).muwDistance);
    return vec;
}
}  // namespace

TEST_F(PatrolPaths, TheTrailKeepsTruncatedGroundDistances)
{
    LoadMission(mGuide, "good.qdm");
    Walker walker;
    RZPath cursor;
    cursor.Init(0);
    walker.Stand(100.0f, 450.0f, 5);
    cursor.AddHistoryEntry(&walker);
    // The same place again adds nothing.
    cursor.AddHistoryEntry(&walker);
    // A step of 0.9 adds no entry either, so the next distance is measured from x = 100 and not
    // from 100.9.
    walker.Stand(100.9f, 450.0f);
    cursor.AddHistoryEntry(&walker);
    // 30.9 on the ground counts 30; 9 up the map is 10.99 on the ground.
    walker.Stand(130.9f, 450.0f, 4);
    cursor.AddHistoryEntry(&walker);
    walker.Stand(130.9f, 459.0f, 8);
    cursor.AddHistoryEntry(&walker);
    // The fraction is dropped at each entry: 30.9 gives 30 and 10.99 adds 10, so the last is 40,
    // where the untruncated sum would give 41.
    EXPECT_EQ(Distances(cursor), (std::vector<uint16_t>{0, 30, 40}));
    const RZpathHistoryEntry& first = cursor.GetHistory().GetFirst();
    EXPECT_EQ(first.mulDirection, 5u);
    EXPECT_EQ(first.mLocation.muwLayer, 0u);
    EXPECT_EQ(cursor.GetHistory().GetLast().mulDirection, 8u);

    // Past 1000 every distance drops by the first entry's.
    cursor.GetHistory().Clear();
    for (const RZpathHistoryEntry& e : {Entry(0, 0, 4, 100), Entry(400, 0, 4, 500), Entry(890, 0, 4, 990)})
        cursor.GetHistory().InsertLast(e);
    // 20 further than the last entry makes 990 + 20 = 1010. That is past the limit, so the first
    // entry's 100 is taken off all four, the new one included.
    walker.Stand(910.0f, 0.0f);
    cursor.AddHistoryEntry(&walker);
    EXPECT_EQ(Distances(cursor), (std::vector<uint16_t>{0, 400, 890, 910}));
    // Exactly 1000 stays.
    cursor.GetHistory().Clear();
    cursor.GetHistory().InsertLast(Entry(0, 0, 4, 100));
    cursor.GetHistory().InsertLast(Entry(980, 0, 4, 980));
    // 980 + 20 is just 1000, so nothing is taken off and the first entry keeps its 100.
    walker.Stand(1000.0f, 0.0f);
    cursor.AddHistoryEntry(&walker);
    EXPECT_EQ(Distances(cursor), (std::vector<uint16_t>{100, 980, 1000}));

    cursor.ResetHistory();
    EXPECT_EQ(cursor.GetHistory().Size(), 0);
}

TEST_F(PatrolPaths, TheTrailStartsWithTheWaypointsBehindTheCursor)
{
    LoadMission(mGuide, "good.qdm");
    RZPath cursor;
    cursor.Init(0);
    cursor.InitializeHistoryEntriesOnPath();
    // At the first waypoint nothing lies behind the cursor, so the trail stays empty.
    EXPECT_EQ(cursor.GetHistory().Size(), 0);
    cursor.SetCurrentWaypointIndex(2);
    cursor.InitializeHistoryEntriesOnPath();
    ASSERT_EQ(cursor.GetHistory().Size(), 2);
    // Each entry faces the waypoint after it: the first looks right to (900, 450), the second down
    // to (900, 900). Distances add up from the first, here 900 - 100 = 800.
    const RZpathHistoryEntry& a = cursor.GetHistory().Get(0);
    const RZpathHistoryEntry& b = cursor.GetHistory().Get(1);
    EXPECT_EQ(a.mLocation.x, 100.0f);
    EXPECT_EQ(a.mulDirection, 4u);
    EXPECT_EQ(a.muwDistance, 0u);
    EXPECT_EQ(b.mLocation.x, 900.0f);
    EXPECT_EQ(b.mulDirection, 8u);
    EXPECT_EQ(b.muwDistance, 800u);
    EXPECT_EQ(b.mLocation.mpSector, mLevel.Sector(0));
}

TEST_F(PatrolPaths, FollowersStandInPairsBehindTheTrailsEnd)
{
    LoadMission(mGuide, "good.qdm");
    Walker walker;
    RZPath cursor;
    cursor.Init(0);
    // Heading right along y = 450, one entry every 10 units.
    for (uint16_t uw = 0; uw <= 20; ++uw)
        cursor.GetHistory().InsertLast(Entry(100.0f + 10 * uw, 450.0f, 4, static_cast<uint16_t>(10 * uw)));
    KWList<RZLocation> locations;
    KWList<int32_t> directions;
    // The trail ends at x = 300 with distance 200. The pairs therefore stand at x = 270 and 240,
    // and the fifth follower, without a partner, at 210.
    cursor.ComputePatrolPositions(locations, directions, 5, &walker);
    // Pairs 30 and 60 behind, 20 to either side (sector 8 is down the map);
    // the last follower walks on the trail.
    const KWGeoPoint2D expected[] = {{270, 470}, {270, 430}, {240, 470}, {240, 430}, {210, 450}};
    ASSERT_EQ(locations.Size(), 5);
    for (int32_t sl = 0; sl < 5; ++sl)
    {
        EXPECT_EQ(static_cast<const KWGeoPoint2D&>(locations.Get(sl)), expected[sl]) << sl;
        EXPECT_EQ(directions.Get(sl), 4) << sl;
    }
    // Only one entry older than the last one used stays.
    EXPECT_EQ(cursor.GetHistory().Size(), 11);
    EXPECT_EQ(cursor.GetHistory().GetFirst().mLocation.x, 200.0f);

    // A trail of 50 holds the first pair only.
    cursor.GetHistory().Clear();
    for (uint16_t uw = 0; uw <= 5; ++uw)
        cursor.GetHistory().InsertLast(Entry(100.0f + 10 * uw, 450.0f, 4, static_cast<uint16_t>(10 * uw)));
    locations.Clear();
    directions.Clear();
    cursor.ComputePatrolPositions(locations, directions, 6, &walker);
    // The second pair would need 60 behind the end. Fewer positions than asked for can come back,
    // so a caller has to go by the list's size.
    EXPECT_EQ(locations.Size(), 2);
}

TEST_F(PatrolPaths, AFollowerTooNearAWallComesCloserToTheTrail)
{
    LoadMission(mGuide, "good.qdm");
    Walker walker;
    RZPath cursor;
    cursor.Init(0);
    // Heading down the map beside the obstacle's side at x = 700: the odd
    // follower is sent right (+20) towards it; the grown box is 12 wide each way.
    const std::pair<float, float> cases[] = {{500.0f, 520.0f}, {670.0f, 682.0f}, {680.0f, 686.0f}, {684.0f, 684.0f}};
    // Each pair is the trail's x and the odd follower's expected x. From 670 the full 20 would
    // bring the grown box to 690 + 12 = 702, past the side at 700; with an offset of 12 it ends at
    // 694. From 684 even an offset of 6 reaches 702, so the follower walks on the trail.
    for (const auto& c : cases)
    {
        cursor.GetHistory().Clear();
        for (uint16_t uw = 0; uw <= 10; ++uw)
            cursor.GetHistory().InsertLast(Entry(c.first, 640.0f + 10 * uw, 8, static_cast<uint16_t>(10 * uw)));
        KWList<RZLocation> locations;
        KWList<int32_t> directions;
        cursor.ComputePatrolPositions(locations, directions, 3, &walker);
        ASSERT_EQ(locations.Size(), 3) << c.first;
        // The other follower of the pair is sent away from the obstacle and keeps its full 20; the
        // two sides are fitted separately.
        EXPECT_EQ(locations.Get(0).x, c.first - 20.0f) << c.first;
        EXPECT_NEAR(locations.Get(1).x, c.second, 1e-3f) << c.first;
        // The trail ends at y = 740: the pair stands 30 behind it and the single follower 60.
        // Coming closer to the trail changes x only.
        EXPECT_EQ(locations.Get(1).y, 710.0f);
        EXPECT_EQ(locations.Get(2).x, c.first);
        EXPECT_EQ(locations.Get(2).y, 680.0f);
    }
}

TEST_F(PatrolPaths, MovingSceneryWalksARealCursor)
{
    LoadMission(mGuide, "good.qdm");
    RZElementMobile mobile;
    // The mobile's cursor has to be the guide's kind, which takes a living guide; otherwise the
    // cast gives null.
    auto* pCursor = dynamic_cast<RZPath*>(mobile.GetPath());
    ASSERT_NE(pCursor, nullptr);
    pCursor->Init(0);
    // From the first waypoint to the last: (800, 450) lies in sector 5.
    EXPECT_EQ(mobile.GetInitialDirection(), 5);
    // The step goes through one call of GetPath and the check through another, so both must reach
    // the same cursor.
    ++*mobile.GetPath();
    EXPECT_EQ(mobile.GetPath()->GetCurrentWaypoint(), &Waypoint(0, 1));
}
