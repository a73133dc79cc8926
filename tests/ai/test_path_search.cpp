// Whole searches on the fixture levels, the corner walks against tables
// worked out by hand, and the search stage against a plain Dijkstra.
#include <algorithm>
#include <cstdlib>

#include "PathTestSupport.h"

using path_test::PathTest;

namespace
{
class PathSearchTest : public PathTest
{
protected:
    bool Find(KWGeoPoint2D start, KWGeoPoint2D goal, uint16_t uwSector = 0, uint16_t uwSize = 0)
    {
        return RZPathFinder::FindPath(0, uwSector, uwSize, start, goal);
    }
    const KWGeoPolyLine2DList& Path() const { return RZPathFinder::GetResultPath(); }
};

// The square covers 400..600 on both axes; its inside shrunk by a unit.
const KWGeoBoundingBox2D kSquareInside(401, 401, 599, 599);

TEST_F(PathSearchTest, APathAroundTheSquareRunsStartCornersGoalAndNeverThroughIt)
{
    ASSERT_TRUE(mLevel.Load("graph_square.qdp"));
    const KWGeoPoint2D start(300, 500), goal(700, 500);
    ASSERT_TRUE(Find(start, goal));
    const KWGeoPolyLine2DList& path = Path();
    ASSERT_GE(path.Size(), 3u);
    EXPECT_EQ(path.Get(0), start);
    EXPECT_EQ(path.Get(path.Size() - 1), goal);
    EXPECT_FALSE(path_test::CrossesBox(path, kSquareInside));
    for (uint32_t ul = 0; ul + 1 < path.Size(); ++ul)
        EXPECT_TRUE(RZPathFinder::IsReachableGrid(path.Get(ul), path.Get(ul + 1))) << ul;
}

// Nothing between start and goal: a character that was not pushed out of an
// obstacle still goes through the graph (the smoothing then takes the corner
// points out); without a corner near the start there is no path.
TEST_F(PathSearchTest, OnlyAnExtractedCharacterWalksStraightWithoutTheGraph)
{
    ASSERT_TRUE(mLevel.Load("graph_square.qdp"));
    ASSERT_TRUE(Find(KWGeoPoint2D(100, 100), KWGeoPoint2D(200, 100)));
    EXPECT_NE(RZPathFinder::GetEndNode(), nullptr);
    EXPECT_EQ(Path().Get(0), KWGeoPoint2D(100, 100));
    EXPECT_EQ(Path().Get(Path().Size() - 1), KWGeoPoint2D(200, 100));

    EXPECT_FALSE(Find(KWGeoPoint2D(1010, 20), KWGeoPoint2D(1010, 30)));
    EXPECT_EQ(Path().Size(), 0u);

    RZpathRequest request;
    request.mbExtracted = true;
    RZPathFinder::mlpPathRequest = &request;
    EXPECT_TRUE(Find(KWGeoPoint2D(1010, 20), KWGeoPoint2D(1010, 30)));
    ASSERT_EQ(Path().Size(), 1u);
    EXPECT_EQ(Path().Get(0), KWGeoPoint2D(1010, 30));
    // Behind the fence even an extracted character goes through the graph,
    // and no corner sees the goal there.
    EXPECT_FALSE(Find(KWGeoPoint2D(700, 100), KWGeoPoint2D(900, 100)));
    EXPECT_EQ(Path().Size(), 0u);
    RZPathFinder::mlpPathRequest = nullptr;
}

TEST_F(PathSearchTest, GoalsThatCannotBeStoodOnOrReachedFail)
{
    ASSERT_TRUE(mLevel.Load("graph_square.qdp"));
    struct Case
    {
        float fX, fY;
    };
    // Across the square's edge, off the grid, deep inside the square.
    const Case cases[] = {{405, 500}, {-100, 300}, {1020, 300}, {300, 1300}, {500, 500}};
    for (const Case& c : cases)
    {
        EXPECT_FALSE(Find(KWGeoPoint2D(300, 300), KWGeoPoint2D(c.fX, c.fY))) << c.fX << "," << c.fY;
        EXPECT_EQ(Path().Size(), 0u);
    }
    // Outside the graph: a report and no path.
    testing::internal::CaptureStderr();
    KWGeoPoint2D start(300, 300), goal(700, 700);
    EXPECT_FALSE(RZPathFinder::FindPath(3, 0, 0, start, goal));
    EXPECT_FALSE(RZPathFinder::FindPath(0, 0, 1, start, goal));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Path request outside the graph"), std::string::npos);
    // An abandoned search fails.
    RZPathFinder::mbIgnoreNextPath = true;
    EXPECT_FALSE(Find(start, goal));
    RZPathFinder::mbIgnoreNextPath = false;
    EXPECT_TRUE(Find(start, goal));
}

// A corner whose places are a diagonal pair is passed through only.
TEST_F(PathSearchTest, ADiagonalPairCornerNeitherEndsNorExpands)
{
    ASSERT_TRUE(mLevel.Load("graph_square.qdp"));
    RZpathGraphNode* pTopLeft = RZPathFinder::GetGraphLayers()[0][0][0][0];
    RZpathGraphNode* pTopRight = RZPathFinder::GetGraphLayers()[0][0][0][3];
    KWGeoPoint2D start(100, 100), goal(200, 100);
    ASSERT_TRUE(Find(start, goal));
    EXPECT_EQ(RZPathFinder::GetEndNode(), pTopLeft);
    pTopLeft->marrayPlaces[0] = 10;
    ASSERT_TRUE(Find(start, goal));
    EXPECT_EQ(RZPathFinder::GetEndNode(), pTopRight);
    EXPECT_EQ(pTopRight->mpReachedBy, nullptr);
}

// The graph follows the doors: with switch 0 at 10 the second obstacle of
// layer 0 stands (its walls and corners on) and paths go round it.
TEST_F(PathSearchTest, ASwitchedOnObstacleIsWalkedAround)
{
    ASSERT_TRUE(mLevel.Load("graph_two.qdp"));
    const KWGeoBoundingBox2D inside(601, 201, 699, 299);
    KWList<RZSector*> sectors;
    ASSERT_TRUE(mLevel.mpPathFinder->SwapObstacleArea(0, 0, 0, sectors));
    ASSERT_TRUE(Find(KWGeoPoint2D(650, 100), KWGeoPoint2D(650, 400)));
    EXPECT_FALSE(path_test::CrossesBox(Path(), inside));
    // The second size class cannot take the first obstacle's first link,
    // yet finds its way as well.
    ASSERT_TRUE(Find(KWGeoPoint2D(650, 100), KWGeoPoint2D(650, 400), 0, 1));
    EXPECT_FALSE(path_test::CrossesBox(Path(), inside));
}

// ---- Corner walks ------------------------------------------------------------
// A node at (100, 100) with every place; the walk's points as places, front first.
class CornerWalkTest : public PathSearchTest
{
protected:
    void SetUp() override
    {
        PathSearchTest::SetUp();
        ASSERT_TRUE(mLevel.Load("graph_square.qdp"));
        ASSERT_TRUE(RZPathFinder::SetSearchState(0, 0, 0));
        mNode.x = 100.0f;
        mNode.y = 100.0f;
        mNode.marrayPlaces.InsertLast(15);
        mLink.mpTarget = &mNode;
        mLink.marrayConfigurations.InsertLast(&mConfiguration);
        // (from, to): to 1 from 1; to 4 from 2 and 8; to 8 from 4; to 2 from 4.
        for (auto [ubFrom, ubTo] : {std::pair<uint8_t, uint8_t>{1, 1}, {2, 4}, {8, 4}, {4, 8}, {4, 2}})
        {
            mConfiguration.mlistFromPlaces.InsertLast(ubFrom);
            mConfiguration.mlistToPlaces.InsertLast(ubTo);
        }
    }
    std::string Places(const KWGeoPolyLine2DList& path) const
    {
        std::string str;
        const KWGeoVector2D h(10.0f, 8.0f);
        for (uint32_t ul = 0; ul + 1 < path.Size(); ++ul)
            for (uint8_t ub : {1, 2, 4, 8})
                if (path.Get(ul) == RZPathFinder::DockingPoint(mNode, ub, h))
                    str += char('0' + ub);
        return str;
    }
    RZpathGraphNode mNode;
    RZpathGraphLink mLink;
    RZpathGraphLinkConfiguration mConfiguration;
};

TEST_F(CornerWalkTest, WalksAroundALinkTargetFollowTheTurnRules)
{
    struct Case
    {
        uint8_t ubAvailable, ubEntry, ubPlaces;
        const char* pszPlaces;  // empty: no entry place reachable
        uint8_t ubResult;
    };
    const Case cases[] = {
        {15, 1, 1, "1", 1},       // a single common place
        {15, 4, 1, "481", 10},    // both directions find 4 in turn 2: counter-clockwise
        {15, 8, 1, "81", 4},      // counter-clockwise in turn 1
        {15, 10, 1, "81", 4},     // 2 and 8 in turn 1: counter-clockwise
        {15, 2, 8, "248", 4},     // both find 2 in turn 2: counter-clockwise 8 -> 4 -> 2
        {3, 4, 1, "", 0},         // clockwise stops at 4, counter-clockwise at 8
        {15, 2, 5, "21", 4},      // several places: from 1 clockwise, no passing
        {15, 5, 10, "42", 10},    // from 2: clockwise 4 beats counter-clockwise 1 on the tie
        {15, 8, 3, "81", 4},      // from 1 counter-clockwise at once beats from 2
        {15, 5, 5, "421", 10},    // places inside the entries: from 1, one passed, clockwise wins
    };
    for (const Case& c : cases)
    {
        mNode.marrayPlaces[0] = c.ubAvailable;
        mConfiguration.mubEntryPlaces = c.ubEntry;
        KWGeoPolyLine2DList path;
        path.AddLast(KWGeoPoint2D(-1, -1));
        const uint8_t ubResult = RZPathFinder::PassAroundNode(&mLink, c.ubPlaces, path);
        EXPECT_EQ(Places(path), c.pszPlaces) << int(c.ubAvailable) << " " << int(c.ubEntry) << " " << int(c.ubPlaces);
        EXPECT_EQ(ubResult, c.ubResult) << int(c.ubAvailable) << " " << int(c.ubEntry) << " " << int(c.ubPlaces);
    }
    KWGeoPolyLine2DList path;
    EXPECT_EQ(RZPathFinder::PassAroundNode(&mLink, 0, path), 0);
    EXPECT_EQ(path.Size(), 0u);
}

// The first node of a path: a counter-clockwise find counts in a turn whose
// clockwise step found a place only when it is the same place.
TEST_F(CornerWalkTest, TheWalkAroundTheFirstNodeTakesTheClockwiseFindOfItsTurn)
{
    struct Case
    {
        uint8_t ubSource, ubPlaces;
        const char* pszPlaces;
    };
    const Case cases[] = {{10, 1, "21"}, {4, 1, "481"}, {1, 1, "1"}, {8, 1, "81"}, {2, 5, "21"}};
    for (const Case& c : cases)
    {
        KWGeoPolyLine2DList path;
        path.AddLast(KWGeoPoint2D(-1, -1));
        RZPathFinder::PassAroundLastNode(&mNode, c.ubSource, c.ubPlaces, path);
        EXPECT_EQ(Places(path), c.pszPlaces) << int(c.ubSource) << " " << int(c.ubPlaces);
    }
    KWGeoPolyLine2DList path;
    RZPathFinder::PassAroundLastNode(&mNode, 15, 0, path);
    EXPECT_EQ(path.Size(), 0u);
}

// ---- Against Dijkstra ----------------------------------------------------------
// The search stage on seeded levels: links at least their corners' distance
// give Dijkstra's cost (to float rounding); cheaper links may give more,
// never less; both find no path alike.
TEST_F(PathSearchTest, TheSearchStageMatchesDijkstraOnSeededLevels)
{
    int iCompared = 0, iNone = 0;
    for (int iSeed = 0; iSeed < 8; ++iSeed)
        for (bool bBelow : {false, true})
        {
            path_test::GraphLevel level;
            mLevel.mpPathFinder.reset();
            mLevel.mpGrid.reset();
            const std::string strFile =
                (bBelow ? "graph_random_below_" : "graph_random_") + std::to_string(iSeed) + ".qdp";
            ASSERT_TRUE(level.Load(strFile));
            ASSERT_TRUE(RZPathFinder::SetSearchState(0, 0, 0));
            std::srand(static_cast<unsigned>(1000 + iSeed));
            for (int iPair = 0; iPair < 8;)
            {
                KWGeoPoint2D start(std::rand() % 1024, std::rand() % 1024);
                KWGeoPoint2D goal(std::rand() % 1024, std::rand() % 1024);
                // A goal behind the wall at x = 1000: no corner sees it.
                if (iPair == 7)
                    goal = KWGeoPoint2D(1012, 500);
                if (!RZPathFinder::ObjectPositionAuthorized(start) || !RZPathFinder::ObjectPositionAuthorized(goal))
                    continue;
                ++iPair;
                RZPathFinder::ResetGraph();
                RZPathFinder::LinkSource(start, goal);
                RZpathGraphNode* pEnd = RZPathFinder::FindPathNodes(goal);
                const double reference = path_test::Dijkstra(0, 0, 0, start, goal);
                const std::string strWhat = strFile + " pair " + std::to_string(iPair);
                ASSERT_EQ(pEnd == nullptr, reference < 0) << strWhat;
                if (pEnd == nullptr)
                {
                    ++iNone;
                    continue;
                }
                ++iCompared;
                const double found = RZPathFinder::GetShortestDistanceFound();
                if (bBelow)
                    EXPECT_GE(found, reference * (1 - 1e-5)) << strWhat;
                else
                    EXPECT_NEAR(found, reference, reference * 1e-5) << strWhat;
            }
        }
    EXPECT_GT(iCompared, 80);
    EXPECT_GT(iNone, 0);
}

// ---- Against the scanned open list -----------------------------------------------
// The search proper as a plain loop over a scanned list, every entry taken
// and processed, stale ones included.
RZpathGraphNode* ScannedListSearch(const KWGeoPoint2D& goal, uint16_t uwAttempts, float& fShortest)
{
    std::vector<RZpathGraphNode*> list = RZPathFinder::GetOpenNodes();
    auto add = [&list](RZpathGraphNode* p) {
        for (size_t ul = 0; ul < list.size(); ++ul)
        {
            if (list[ul] == p)
                return;
            if (list[ul]->mfF >= p->mfF)
            {
                list.insert(list.begin() + static_cast<std::ptrdiff_t>(ul), p);
                return;
            }
        }
        list.push_back(p);
    };
    const KWGeoVector2D h = RZPathFinder::GetHalfDiagonals().Get(0);
    RZpathGraphNode* pBest = nullptr;
    fShortest = 2e10f;
    while (!list.empty())
    {
        RZpathGraphNode* p = list.front();
        list.erase(list.begin());
        const uint8_t ubPlaces = p->marrayPlaces.Get(0);
        const bool bThrough = ubPlaces == 5 || ubPlaces == 10;
        uint8_t ubGoal = 0;
        if (RZPathFinder::IsReachableFast(goal, *p))
            for (uint8_t ub : {1, 2, 4, 8})
                if ((ubPlaces & ub) && !bThrough &&
                    (RZPathFinder::IsGoodDockingPlace(goal, p, ub, h, false) ||
                     RZPathFinder::IsGoodDockingPlace(goal, p, ub, h, true)) &&
                    RZPathFinder::IsReachableGrid(goal, RZPathFinder::DockingPoint(*p, ub, h)))
                    ubGoal = static_cast<uint8_t>(ubGoal | ub);
        if (ubGoal != 0)
        {
            if (p->mfF < fShortest)
            {
                fShortest = p->mfF;
                p->mubGoalPlaces = ubGoal;
                --uwAttempts;
                pBest = p;
            }
            if (uwAttempts == 0)
                return pBest;
        }
        for (int32_t sl = 0; sl < p->marrayLinks.Size() && !bThrough; ++sl)
        {
            RZpathGraphLink* pLink = p->marrayLinks.Get(sl);
            RZpathGraphNode* m = pLink->mpTarget;
            const float fG = p->mfG + pLink->mfCost;
            if (pLink->marrayConfigurations.Get(0) == nullptr || !(fG < m->mfG) || !(fG < fShortest))
                continue;
            m->mpReachedBy = pLink;
            m->mfG = fG;
            if (m->mubOpen == 0)
                m->mfH = RZPathFinder::EstimateDistance(*m, goal);
            m->mfF = fG + m->mfH;
            m->mubOpen = 1;
            add(m);
        }
    }
    return pBest;
}

struct SearchFields
{
    uint8_t mubOpen;
    float mfG, mfH, mfF;
    RZpathGraphLink* mpReachedBy;
    uint8_t mubGoalPlaces;
    bool operator==(const SearchFields&) const = default;
};

std::vector<SearchFields> Fields(const std::vector<RZpathGraphNode*>& nodes)
{
    std::vector<SearchFields> fields;
    for (const RZpathGraphNode* p : nodes)
        fields.push_back({p->mubOpen, p->mfG, p->mfH, p->mfF, p->mpReachedBy, p->mubGoalPlaces});
    return fields;
}

// Entries of a node reached again more cheaply are passed over once the node
// has been expanded: the end node, the best f and every node's search fields
// stay those of the plain loop, also with links below their corners'
// distance, where nodes are reached again after their expansion.
TEST_F(PathSearchTest, TheSearchEndsAsTheScannedListDoesOnSeededLevels)
{
    for (int iSeed = 0; iSeed < 8; ++iSeed)
        for (bool bBelow : {false, true})
            for (uint16_t uwAttempts : {1, 3})
            {
                path_test::GraphLevel level;
                mLevel.mpPathFinder.reset();
                mLevel.mpGrid.reset();
                const std::string strFile =
                    (bBelow ? "graph_random_below_" : "graph_random_") + std::to_string(iSeed) + ".qdp";
                ASSERT_TRUE(level.Load(strFile));
                ASSERT_TRUE(RZPathFinder::SetSearchState(0, 0, 0));
                RZPathFinder::SetNumberOfAttempts(uwAttempts);
                const std::vector<RZpathGraphNode*> nodes = path_test::AreaNodes(0, 0);
                std::srand(static_cast<unsigned>(2000 + iSeed));
                for (int iPair = 0; iPair < 8;)
                {
                    KWGeoPoint2D start(std::rand() % 1024, std::rand() % 1024);
                    KWGeoPoint2D goal(std::rand() % 1024, std::rand() % 1024);
                    if (iPair == 7)
                        goal = KWGeoPoint2D(1012, 500);
                    if (!RZPathFinder::ObjectPositionAuthorized(start) ||
                        !RZPathFinder::ObjectPositionAuthorized(goal))
                        continue;
                    ++iPair;
                    // Neither reset clears the goal places: each run starts from none.
                    auto clearGoalPlaces = [&nodes] {
                        for (RZpathGraphNode* p : nodes)
                            p->mubGoalPlaces = 0;
                    };
                    clearGoalPlaces();
                    RZPathFinder::ResetGraph();
                    RZPathFinder::LinkSource(start, goal);
                    float fShortest = 0.0f;
                    RZpathGraphNode* pExpected = ScannedListSearch(goal, uwAttempts, fShortest);
                    const std::vector<SearchFields> expected = Fields(nodes);
                    clearGoalPlaces();
                    RZPathFinder::ResetGraph();
                    RZPathFinder::LinkSource(start, goal);
                    RZpathGraphNode* pEnd = RZPathFinder::FindPathNodes(goal);
                    const std::string strWhat =
                        strFile + " attempts " + std::to_string(uwAttempts) + " pair " + std::to_string(iPair);
                    EXPECT_EQ(pEnd, pExpected) << strWhat;
                    EXPECT_EQ(RZPathFinder::GetShortestDistanceFound(), fShortest) << strWhat;
                    EXPECT_TRUE(Fields(nodes) == expected) << strWhat;
                }
            }
}
}  // namespace
