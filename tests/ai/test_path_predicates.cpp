// The search's tests of places and boxes, each against a table of cases
// worked out by hand, on the square level (size class 0: half-diagonal
// (10, 8), boxes of half-size (9, 7); the obstacle covers 400..600 on both axes).
#include "PathTestSupport.h"

using path_test::PathTest;

namespace
{
class PathPredicateTest : public PathTest
{
protected:
    void SetUp() override
    {
        PathTest::SetUp();
        ASSERT_TRUE(mLevel.Load("graph_square.qdp"));
        ASSERT_TRUE(RZPathFinder::SetSearchState(0, 0, 0));
    }
};

TEST_F(PathPredicateTest, DockingPointsAndPlaceSteps)
{
    const KWGeoVector2D h(10.0f, 8.0f);
    const KWGeoPoint2D p(100.0f, 50.0f);
    struct Case
    {
        uint8_t ubPlace;
        float fX, fY;
        uint8_t ubClockwise, ubCounter;
    };
    const Case cases[] = {{1, 90, 42, 2, 8}, {2, 110, 42, 4, 1}, {4, 110, 58, 8, 2}, {8, 90, 58, 1, 4}};
    for (const Case& c : cases)
    {
        const KWGeoPoint2D d = RZPathFinder::DockingPoint(p, c.ubPlace, h);
        EXPECT_EQ(d.x, c.fX) << int(c.ubPlace);
        EXPECT_EQ(d.y, c.fY) << int(c.ubPlace);
        EXPECT_EQ(RZDockingPlace::Next(c.ubPlace, true), c.ubClockwise);
        EXPECT_EQ(RZDockingPlace::Next(c.ubPlace, false), c.ubCounter);
    }
    for (uint8_t ub : {0, 3, 16})
    {
        const KWGeoPoint2D d = RZPathFinder::DockingPoint(p, ub, h);
        EXPECT_EQ(d.x, 0.0f);
        EXPECT_EQ(d.y, 0.0f);
    }
    const uint32_t counts[] = {0, 1, 1, 2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4, 0, 0};
    for (uint32_t ul = 0; ul < 18; ++ul)
        EXPECT_EQ(RZDockingPlace::NumberOfPlaces(ul), counts[ul]) << ul;
}

// From = docking point + d for nine d; a character per d, '1' good.
TEST_F(PathPredicateTest, GoodDockingPlacesFollowTheTableWithItsBoundaries)
{
    const KWGeoVector2D h(10.0f, 8.0f);
    RZpathGraphNode node;
    node.x = 300.0f;
    node.y = 200.0f;
    const float d[9][2] = {{1, 0}, {0, 0}, {-1, 0}, {0, 1}, {0, -1}, {1, 1}, {1, -1}, {-1, 1}, {-1, -1}};
    struct Case
    {
        uint8_t ubPlace;
        const char* pszCounter;
        const char* pszClockwise;
    };
    const Case cases[] = {
        {1, "100000100", "000100010"}, {2, "000101000", "001000001"}, {4, "001000010", "000010100"},
        {8, "000010001", "100001000"}, {3, "000000000", "000000000"}, {0, "000000000", "000000000"},
    };
    for (const Case& c : cases)
        for (int i = 0; i < 9; ++i)
        {
            const KWGeoPoint2D dock = RZPathFinder::DockingPoint(node, c.ubPlace, h);
            const KWGeoPoint2D from(dock.x + d[i][0], dock.y + d[i][1]);
            EXPECT_EQ(RZPathFinder::IsGoodDockingPlace(from, &node, c.ubPlace, h, false), c.pszCounter[i] == '1')
                << "place " << int(c.ubPlace) << " d " << d[i][0] << "," << d[i][1];
            EXPECT_EQ(RZPathFinder::IsGoodDockingPlace(from, &node, c.ubPlace, h, true), c.pszClockwise[i] == '1')
                << "place " << int(c.ubPlace) << " clockwise d " << d[i][0] << "," << d[i][1];
        }
}

// A top-left corner: its edges run down and left; a start is useful when a
// corner of its box lies strictly outside one of them.
TEST_F(PathPredicateTest, UsefulLinksNeedABoxCornerOutsideAnEdge)
{
    RZpathGraphNode node;
    node.x = 100.0f;
    node.y = 100.0f;
    node.mvEdge1 = KWGeoVector2D(0.0f, 1.0f);
    node.mvEdge2 = KWGeoVector2D(-1.0f, 0.0f);
    struct Case
    {
        float fX, fY;
        bool bUseful;
    };
    const Case cases[] = {
        {50, 50, true},   {150, 50, true},     {50, 150, true},    {150, 150, false},
        {150, 108, false}, {150, 107.5f, true}, {110, 150, false}, {109.5f, 150, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RZPathFinder::IsUsefulLink(KWGeoPoint2D(c.fX, c.fY), &node), c.bUseful) << c.fX << "," << c.fY;
}

// Cells come from truncation toward zero, then a shift by 6: -0.5 is cell 0,
// -1 and -64.5 are cell -1. Only lines meeting the box refuse it: a box
// deep inside the square stands (the search then finds no way to it).
TEST_F(PathPredicateTest, StandingPlacesRefuseCellsOffTheGridAndBoxesOnWalls)
{
    struct Case
    {
        float fX, fY;
        bool bAuthorized;
    };
    const Case cases[] = {
        {8.5f, 300, true},    {8.0f, 300, false},  {-55.5f, 300, false}, {300, 6.5f, true},
        {300, 6.0f, false},   {300, -57.5f, false}, {1014.9f, 300, true}, {1015.0f, 300, false},
        {391, 500, false},    {500, 500, true},    {390.5f, 500, true},  {500, 392.5f, true},
        {500, 393, false},    {609.5f, 500, true},  {609, 500, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RZPathFinder::ObjectPositionAuthorized(KWGeoPoint2D(c.fX, c.fY)), c.bAuthorized)
            << c.fX << "," << c.fY;
}

// The swept box (half-size 9, 7) against the square: a horizontal sweep's
// borders sit one unit towards its start, so it reaches b.x + 8 going right
// and b.x - 10 going left; the others reach b +- h.
TEST_F(PathPredicateTest, SweptBoxesStopAtWallsWithTheShiftedHorizontalBorders)
{
    struct Case
    {
        float fAX, fAY, fBX, fBY;
        bool bFree;
    };
    const Case cases[] = {
        {300, 500, 391, 500, true},  {300, 500, 393, 500, false}, {700, 500, 611, 500, true},
        {700, 500, 609, 500, false}, {391, 500, 300, 500, true},  {609, 500, 700, 500, false},
        {500, 300, 500, 392, true},  {500, 300, 500, 394, false}, {500, 700, 500, 608, true},
        {500, 700, 500, 606, false}, {300, 300, 390, 390, true},  {300, 300, 500, 500, false},
        {300, 700, 390, 610, true},  {300, 700, 500, 500, false}, {100, 100, 100, 100, true},
        {300, 405, 395, 405, false}, {300, 300, 700, 300, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RZPathFinder::IsReachableGrid(KWGeoPoint2D(c.fAX, c.fAY), KWGeoPoint2D(c.fBX, c.fBY)), c.bFree)
            << c.fAX << "," << c.fAY << " -> " << c.fBX << "," << c.fBY;
    // The straight test looks only at the area's walls: the fence from
    // (800, 0) to (800, 300), ends included.
    EXPECT_TRUE(RZPathFinder::IsReachableFast(KWGeoPoint2D(300, 500), KWGeoPoint2D(700, 500)));
    EXPECT_TRUE(RZPathFinder::IsReachableFast(KWGeoPoint2D(700, 301), KWGeoPoint2D(900, 301)));
    EXPECT_FALSE(RZPathFinder::IsReachableFast(KWGeoPoint2D(700, 100), KWGeoPoint2D(900, 100)));
    EXPECT_FALSE(RZPathFinder::IsReachableFast(KWGeoPoint2D(700, 300), KWGeoPoint2D(900, 300)));
}

// Equal f: the node inserted last goes first; a node met before any entry
// of its f or more is not inserted again.
TEST_F(PathPredicateTest, TheOpenListKeepsAscendingFWithTheLastEqualFirst)
{
    RZpathGraphNode a, b, c, d;
    a.mfF = 5.0f;
    b.mfF = 3.0f;
    c.mfF = 5.0f;
    d.mfF = 9.0f;
    RZPathFinder::ResetGraph();
    for (RZpathGraphNode* p : {&a, &b, &c, &d})
        RZPathFinder::AddToListOpenNodes(p);
    EXPECT_EQ(RZPathFinder::GetOpenNodes(), (std::vector<RZpathGraphNode*>{&b, &c, &a, &d}));
    // d's f drops to 4: it goes in before c, its old entry stays.
    d.mfF = 4.0f;
    RZPathFinder::AddToListOpenNodes(&d);
    EXPECT_EQ(RZPathFinder::GetOpenNodes(), (std::vector<RZpathGraphNode*>{&b, &d, &c, &a, &d}));
    // a's f drops to 4.5: every entry before its own first place is below.
    RZPathFinder::ResetGraph();
    for (RZpathGraphNode* p : {&b, &a})
        RZPathFinder::AddToListOpenNodes(p);
    a.mfF = 4.5f;
    RZPathFinder::AddToListOpenNodes(&a);
    EXPECT_EQ(RZPathFinder::GetOpenNodes(), (std::vector<RZpathGraphNode*>{&b, &a}));
    RZPathFinder::ResetGraph();
    EXPECT_TRUE(RZPathFinder::GetOpenNodes().empty());
}

// The older entry of a node reached again more cheaply counts with the
// node's present f: an entry going in behind it is not stopped there. The
// list is longer than the eight keys the scan passes at once.
TEST_F(PathPredicateTest, TheOpenListComparesAnOlderEntryByItsNodesPresentF)
{
    std::vector<RZpathGraphNode> low(12);
    RZpathGraphNode a, b, c;
    a.mfF = 5.0f;
    b.mfF = 9.0f;
    c.mfF = 7.0f;
    RZPathFinder::ResetGraph();
    for (RZpathGraphNode& n : low)
    {
        n.mfF = 1.0f;
        RZPathFinder::AddToListOpenNodes(&n);
    }
    RZPathFinder::AddToListOpenNodes(&a);
    RZPathFinder::AddToListOpenNodes(&b);
    b.mfF = 4.0f;
    RZPathFinder::AddToListOpenNodes(&b);
    RZPathFinder::AddToListOpenNodes(&c);
    std::vector<RZpathGraphNode*> expected;
    for (auto it = low.rbegin(); it != low.rend(); ++it)
        expected.push_back(&*it);
    for (RZpathGraphNode* p : {&b, &a, &b, &c})
        expected.push_back(p);
    EXPECT_EQ(RZPathFinder::GetOpenNodes(), expected);
    // Met again at 3, b's first entry takes it where it stands.
    b.mfF = 3.0f;
    RZPathFinder::AddToListOpenNodes(&b);
    EXPECT_EQ(RZPathFinder::GetOpenNodes(), expected);
    RZPathFinder::ResetGraph();
}
}  // namespace
