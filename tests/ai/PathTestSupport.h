// Shared pieces of the path finder tests: the graph levels of the fixture
// writer loaded into a grid and a path finder, an actor placed on the map,
// and a plain Dijkstra over the graph a search sees.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <queue>
#include <string>
#include <vector>

#include "KWError.h"
#include "RZElementActor.h"
#include "RZFastFindGrid.h"
#include "RZLevelTypes.h"
#include "RZPathFinder.h"
#include "RZSectorMotion.h"
#include "TwInertElement.h"
#include "TwLevelLoader.h"
#include "TwTestSupport.h"

void RZResetLevelCounters();

namespace path_test
{
inline void WriteGraphFixtures(const tw_test::ScratchDir& scratch)
{
    const std::string strCommand =
        std::string("python3 '") + tw_test::SupportDir() + "/level_writer.py' '" + scratch.Path() + "' graph";
    ASSERT_EQ(std::system(strCommand.c_str()), 0);
}

class Actor : public tw_test::InertElement<RZElementActor>
{
public:
    explicit Actor(uint32_t ulType = RZElementType::kCivilian) : InertElement(ulType, false) {}
    void PlaceAt(const KWGeoPoint2D& point, float fHalfX = 9.0f, float fHalfY = 7.0f)
    {
        GetSprite()->mboxMove = KWGeoBoundingBox2D(-fHalfX, -fHalfY, fHalfX, fHalfY);
        GetSprite()->SetPositionMap(point);
    }
};

// A grid of 16 x 16 cells with one of the graph levels, and its path finder.
class GraphLevel
{
public:
    bool Load(const std::string& strFile)
    {
        RZResetLevelCounters();
        mpGrid = std::make_unique<RZFastFindGrid>();
        mpGrid->SizeMap(16, 16);
        mpPathFinder = std::make_unique<RZPathFinder>();
        if (!tw_test::LoadLevelFile(strFile, *mpGrid))
            return false;
        mpGrid->Finalize();
        mpPathFinder->Initialize();
        return true;
    }
    ~GraphLevel()
    {
        mpPathFinder.reset();
        mpGrid.reset();
    }
    std::unique_ptr<RZFastFindGrid> mpGrid;
    std::unique_ptr<RZPathFinder> mpPathFinder;
};

class PathTest : public ::testing::Test
{
protected:
    void SetUp() override { WriteGraphFixtures(mScratch); }
    tw_test::ScratchDir mScratch;
    GraphLevel mLevel;
};

// The active nodes of an area, in list order.
inline std::vector<RZpathGraphNode*> AreaNodes(uint16_t uwLayer, uint16_t uwArea)
{
    std::vector<RZpathGraphNode*> nodes;
    RZpathGraphArea& area = RZPathFinder::GetGraphLayers()[uwLayer][uwArea];
    for (int32_t slObstacle = 0; slObstacle < area.Size(); ++slObstacle)
        for (int32_t sl = 0; sl < area[slObstacle].Size(); ++sl)
            nodes.push_back(area[slObstacle][sl]);
    return nodes;
}

// The cheapest cost from start to goal over the graph the search sees:
// start edges to the nodes it links to the start, the usable active links,
// goal edges from the nodes that reach the goal. Negative when none.
inline double Dijkstra(uint16_t uwLayer, uint16_t uwArea, uint16_t uwSize, const KWGeoPoint2D& start,
                       const KWGeoPoint2D& goal)
{
    const std::vector<RZpathGraphNode*> nodes = AreaNodes(uwLayer, uwArea);
    const KWGeoVector2D h = RZPathFinder::GetHalfDiagonals().Get(uwSize);
    auto index = [&](const RZpathGraphNode* p) -> int {
        for (size_t ul = 0; ul < nodes.size(); ++ul)
            if (nodes[ul] == p)
                return static_cast<int>(ul);
        return -1;
    };
    auto distance = [](const KWGeoPoint2D& a, const KWGeoPoint2D& b) {
        return std::sqrt(double(b.x - a.x) * (b.x - a.x) + double(b.y - a.y) * (b.y - a.y));
    };
    auto docks = [&](const KWGeoPoint2D& from, RZpathGraphNode* p, bool bGoal) {
        const uint8_t ubPlaces = p->marrayPlaces.Get(uwSize);
        if (bGoal && (ubPlaces == 5 || ubPlaces == 10))
            return false;
        for (uint8_t ub : {1, 2, 4, 8})
            if ((ubPlaces & ub) &&
                (RZPathFinder::IsGoodDockingPlace(from, p, ub, h, false) ||
                 RZPathFinder::IsGoodDockingPlace(from, p, ub, h, true)) &&
                RZPathFinder::IsReachableGrid(from, RZPathFinder::DockingPoint(*p, ub, h)))
                return true;
        return false;
    };
    const KWGeoBoundingBox2D box(std::min(start.x, goal.x) - 400.0f, std::min(start.y, goal.y) - 400.0f,
                                 std::max(start.x, goal.x) + 400.0f, std::max(start.y, goal.y) + 400.0f);
    std::vector<double> dist(nodes.size(), 1e30);
    using Entry = std::pair<double, int>;
    std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> open;
    for (size_t ul = 0; ul < nodes.size(); ++ul)
    {
        RZpathGraphNode* p = nodes[ul];
        if (p->marrayPlaces.Get(uwSize) != 0 && box.IsInside(*p) && RZPathFinder::IsUsefulLink(start, p) &&
            RZPathFinder::IsReachableFast(start, *p) && docks(start, p, false))
        {
            dist[ul] = distance(start, *p);
            open.push({dist[ul], static_cast<int>(ul)});
        }
    }
    double best = -1.0;
    while (!open.empty())
    {
        auto [d, i] = open.top();
        open.pop();
        if (d > dist[i])
            continue;
        RZpathGraphNode* p = nodes[i];
        if (RZPathFinder::IsReachableFast(goal, *p) && docks(goal, p, true))
        {
            const double total = d + distance(*p, goal);
            if (best < 0 || total < best)
                best = total;
        }
        const uint8_t ubPlaces = p->marrayPlaces.Get(uwSize);
        if (ubPlaces == 5 || ubPlaces == 10)
            continue;
        for (int32_t sl = 0; sl < p->marrayLinks.Size(); ++sl)
        {
            RZpathGraphLink* pLink = p->marrayLinks.Get(sl);
            const int j = index(pLink->mpTarget);
            if (j < 0 || pLink->marrayConfigurations.Get(uwSize) == nullptr)
                continue;
            if (d + pLink->mfCost < dist[j])
            {
                dist[j] = d + pLink->mfCost;
                open.push({dist[j], j});
            }
        }
    }
    return best;
}

// The path does not cross the box (its inside, shrunk by a unit).
inline bool CrossesBox(const KWGeoPolyLine2DList& path, const KWGeoBoundingBox2D& box)
{
    for (uint32_t ul = 0; ul + 1 < path.Size(); ++ul)
        if (box.IsIntersecting(path.GetSegment(ul)))
            return true;
    return false;
}
}  // namespace path_test
