// The path graph read from the fixture writer's motion chunks: its shape,
// the sector conversion, the switching by area states, and the fatal
// reports for broken graph data.
#include <sys/wait.h>
#include <unistd.h>

#include "PathTestSupport.h"

using path_test::AreaNodes;
using path_test::PathTest;

namespace
{
class PathGraphTest : public PathTest
{
};

// Layer 0's area holds two obstacles: sectors 1 and 2 with masks 0x1 and
// 0x2, graph nodes with masks 0 and 0x2;
// layer 1's area is sector 3, its obstacle sector 4.
TEST_F(PathGraphTest, TheTwoLayerGraphLoadsWithItsSizeClassesTablesAndConversion)
{
    ASSERT_TRUE(mLevel.Load("graph_two.qdp"));
    const KWArray<KWGeoVector2D>& sizes = RZPathFinder::GetHalfDiagonals();
    ASSERT_EQ(sizes.Size(), 2);
    EXPECT_EQ(sizes.Get(1).x, 20.0f);
    EXPECT_EQ(sizes.Get(1).y, 16.0f);
    ASSERT_EQ(mLevel.mpGrid->GetMoveBoxHalfSizes().Size(), 2);
    EXPECT_EQ(mLevel.mpGrid->GetMoveBoxHalfSizes()[0].x, 10.0f);

    ASSERT_EQ(RZPathFinder::GetGraphLayers().Size(), 2);
    EXPECT_EQ(RZPathFinder::GetGraphLayers()[1][0].Size(), 1);
    const KWArray<SectorToArea>& conversion = RZPathFinder::GetSectorConversion();
    ASSERT_EQ(conversion.Size(), 2);
    EXPECT_EQ(conversion.Get(0).muwSector, 0);
    EXPECT_EQ(conversion.Get(1).muwSector, 3);
    EXPECT_EQ(RZPathFinder::ConvertSector(3), 0);
    RZSectorMotionArea* pLayer1Area = (*RZPathFinder::GetMoveLayers()[1])[0]->mpArea;
    EXPECT_EQ(pLayer1Area->mulId, 3u);
    EXPECT_EQ(pLayer1Area->muwAreaIndex, 0);

    // The first node of the first obstacle: corner (200, 200), its edges as
    // the file gives them (second first), its ring links and the cross links.
    RZpathGraphNode* pNode = RZPathFinder::GetGraphLayers()[0][0][0][0];
    EXPECT_EQ(pNode->x, 200.0f);
    EXPECT_EQ(pNode->y, 200.0f);
    EXPECT_EQ(pNode->mvEdge1.x, 0.0f);
    EXPECT_EQ(pNode->mvEdge1.y, 1.0f);
    EXPECT_EQ(pNode->mvEdge2.x, -1.0f);
    EXPECT_EQ(pNode->marrayPlaces.Get(0), 11);
    EXPECT_EQ(pNode->marrayLinks.Size() + pNode->marrayInactiveLinks.Size(), 2 + 4);
    // The marker 255 leaves the second size class without the first link.
    RZpathGraphLink* pFirst = pNode->marrayLinks.Get(0);
    EXPECT_EQ(pFirst->mpSource, pNode);
    EXPECT_EQ(pFirst->mpTarget, RZPathFinder::GetGraphLayers()[0][0][0][3]);
    EXPECT_EQ(pFirst->mfCost, 100.0f);
    ASSERT_NE(pFirst->marrayConfigurations.Get(0), nullptr);
    EXPECT_EQ(pFirst->marrayConfigurations.Get(0)->mubEntryPlaces, 1);
    EXPECT_EQ(pFirst->marrayConfigurations.Get(1), nullptr);
}

TEST_F(PathGraphTest, StatesSwitchNodesLinksAndObstacleSectors)
{
    ASSERT_TRUE(mLevel.Load("graph_two.qdp"));
    // 0x55555555: the second obstacle (mask 0x2) and the cross links are off.
    RZpathGraphArea& area = RZPathFinder::GetGraphLayers()[0][0];
    RZpathGraphArea& off = RZPathFinder::GetAlternativeGraphLayers()[0][0];
    EXPECT_EQ(area[0].Size(), 4);
    EXPECT_EQ(area[1].Size(), 0);
    EXPECT_EQ(off[1].Size(), 4);
    RZpathGraphNode* pNode = area[0][0];
    EXPECT_EQ(pNode->marrayLinks.Size(), 2);
    EXPECT_EQ(pNode->marrayInactiveLinks.Size(), 4);
    RZmotionArea* pRecord = (*RZPathFinder::GetMoveLayers()[0])[0];
    RZmotionArea* pOffRecord = (*RZPathFinder::GetAlternativeMoveLayers()[0])[0];
    ASSERT_EQ(pRecord->mlistObstacles.Size(), 1);
    ASSERT_EQ(pOffRecord->mlistObstacles.Size(), 1);
    RZSector* pSecond = pOffRecord->mlistObstacles.Get(0);
    EXPECT_FALSE(pSecond->mbActive);
    // Its walls are off: a box across its edge stands.
    EXPECT_TRUE(mLevel.mpGrid->IsPositionAuthorized(KWGeoBoundingBox2D(590, 240, 610, 260), 0));

    // Switch 0 to 10: the second obstacle comes back, the first's sector
    // (mask 0x1) goes off.
    KWList<RZSector*> became;
    EXPECT_TRUE(mLevel.mpPathFinder->SwapObstacleArea(0, 0, 0, became));
    EXPECT_EQ(RZPathFinder::GetState(0, 0), 0x55555556u);
    EXPECT_EQ(area[1].Size(), 4);
    // Switched off from the last node to the first and back the same way:
    // the ring's order again.
    EXPECT_EQ(area[1][0]->x, 600.0f);
    EXPECT_EQ(area[1][0]->y, 200.0f);
    EXPECT_EQ(area[1][3]->x, 700.0f);
    EXPECT_EQ(off[1].Size(), 0);
    EXPECT_EQ(pNode->marrayLinks.Size(), 6);
    ASSERT_EQ(became.Size(), 1);
    EXPECT_EQ(became.Get(0), pSecond);
    EXPECT_TRUE(pSecond->mbActive);
    EXPECT_FALSE(mLevel.mpGrid->IsPositionAuthorized(KWGeoBoundingBox2D(590, 240, 610, 260), 0));

    // Back again: the first's sector is the one that became active.
    became.Clear();
    EXPECT_TRUE(mLevel.mpPathFinder->SwapObstacleArea(0, 0, 0, became));
    ASSERT_EQ(became.Size(), 1);
    EXPECT_NE(became.Get(0), pSecond);
    EXPECT_EQ(area[1].Size(), 0);
    EXPECT_FALSE(pSecond->mbActive);
    // A state that changes no sector answers false.
    EXPECT_FALSE(mLevel.mpPathFinder->SetStateArea(1, 0, 0x55555555, became));

    // Merging puts every node and link back, with every word 0.
    mLevel.mpPathFinder->MergeStates();
    EXPECT_EQ(area[1].Size(), 4);
    EXPECT_EQ(pNode->marrayLinks.Size(), 6);
    EXPECT_EQ(RZPathFinder::GetState(0, 0), 0u);
}

// Switch k of the word: fields 01 and 10 trade places, 00 and 11 stay in
// their own two bits; k above 15 is refused.
TEST_F(PathGraphTest, SwappingASwitchTogglesOnlyItsOwnField)
{
    ASSERT_TRUE(mLevel.Load("graph_two.qdp"));
    struct Case
    {
        uint32_t ulBefore;
        uint32_t ulSwitch;
        uint32_t ulAfter;
    };
    const Case cases[] = {
        {0x55555555u, 3, 0x55555595u}, {0x55555595u, 3, 0x55555555u}, {0x55555555u, 15, 0x95555555u},
        {0x00000000u, 0, 0x00000003u}, {0xFFFFFFFFu, 15, 0x3FFFFFFFu}, {0x55555556u, 0, 0x55555555u},
    };
    KWList<RZSector*> sectors;
    for (const Case& c : cases)
    {
        mLevel.mpPathFinder->InitializeAllStates(c.ulBefore);
        mLevel.mpPathFinder->SwapObstacleArea(1, 0, c.ulSwitch, sectors);
        EXPECT_EQ(RZPathFinder::GetState(1, 0), c.ulAfter) << std::hex << c.ulBefore << " switch " << c.ulSwitch;
    }
    mLevel.mpPathFinder->InitializeAllStates(0x55555555u);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(mLevel.mpPathFinder->SwapObstacleArea(1, 0, 16, sectors));
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(RZPathFinder::GetState(1, 0), 0x55555555u);
}

TEST_F(PathGraphTest, ASectorThatIsNoWalkableAreaConvertsToAreaZeroButSwitchesNothing)
{
    ASSERT_TRUE(mLevel.Load("graph_two.qdp"));
    testing::internal::CaptureStderr();
    EXPECT_EQ(RZPathFinder::ConvertSector(1), 0);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("ConvertSector failed (sector 1)"), std::string::npos);

    KWList<RZSector*> sectors;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(mLevel.mpPathFinder->SwapObstacleSector(0, 2, 0, sectors));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("ConvertSector failed (sector 2)"), std::string::npos);
    EXPECT_EQ(RZPathFinder::GetState(0, 0), 0x55555555u);
    // The walkable-area sector of layer 0 switches its area.
    EXPECT_TRUE(mLevel.mpPathFinder->SwapObstacleSector(0, 0, 0, sectors));
    EXPECT_EQ(RZPathFinder::GetState(0, 0), 0x55555556u);
    EXPECT_EQ(sectors.Size(), 1);
}

// The patch's stop and start around a switch nest, and start the thread
// again only when they stopped it.
TEST_F(PathGraphTest, SwitchStopsNestAndRestartOnlyWhatTheyStopped)
{
    ASSERT_TRUE(mLevel.Load("graph_two.qdp"));
    RZPathFinder& finder = *mLevel.mpPathFinder;
    RZLevelPathFinder& port = RZLevelPathFinder::Get();
    ASSERT_EQ(&port, static_cast<RZLevelPathFinder*>(&finder));
    testing::internal::CaptureStderr();
    port.StopSearchThread();
    port.StartSearchThread();
    EXPECT_FALSE(finder.IsThreadRunning());
    ASSERT_TRUE(finder.TurnOn());
    port.StopSearchThread();
    EXPECT_FALSE(finder.IsThreadRunning());
    port.StopSearchThread();
    port.StartSearchThread();
    EXPECT_FALSE(finder.IsThreadRunning());
    port.StartSearchThread();
    EXPECT_TRUE(finder.IsThreadRunning());
    finder.TurnOff();
    testing::internal::GetCapturedStderr();
}

// The path finder gives the level's arrays back and leaves nothing behind.
TEST_F(PathGraphTest, TheDestructorRestoresThePortsAndClearsTheStaticState)
{
    KWArray<RZmotionLayer*>* pLevelMoves = RZLevelPathFinder::mlpListMoveLayers;
    ASSERT_TRUE(mLevel.Load("graph_two.qdp"));
    EXPECT_NE(RZLevelPathFinder::mlpListMoveLayers, pLevelMoves);
    EXPECT_EQ(RZElementsPathFinder::mpPathFinder, static_cast<RZElementsPathFinder*>(mLevel.mpPathFinder.get()));
    mLevel.mpPathFinder.reset();
    EXPECT_EQ(RZLevelPathFinder::mlpListMoveLayers, pLevelMoves);
    EXPECT_EQ(RZLevelPathFinder::mpPathFinder, nullptr);
    EXPECT_EQ(RZElementsPathFinder::mpPathFinder, nullptr);
    EXPECT_EQ(RZPathFinder::GetGraphLayers().Size(), 0);
    EXPECT_EQ(RZPathFinder::GetHalfDiagonals().Size(), 0);
    EXPECT_EQ(RZPathFinder::GetSectorConversion().Size(), 0);
    EXPECT_EQ(RZPathFinder::GetStatus(), RZPathFinder::kOff);
    // A second mission in the same process loads as the first did.
    path_test::GraphLevel second;
    ASSERT_TRUE(second.Load("graph_two.qdp"));
    EXPECT_EQ(RZPathFinder::GetGraphLayers().Size(), 2);
    EXPECT_EQ(AreaNodes(0, 0).size(), 4u);
}

// Seeded changes of the graph's bytes: each load ends loaded or in the fatal
// report, never in a crash or a sanitizer's report.
TEST_F(PathGraphTest, MutatedGraphsLoadOrEndInTheFatalReport)
{
    const std::string strGood = tw_test::ReadFile("graph_two.qdp");
    const float fSizes[4] = {10.0f, 8.0f, 20.0f, 16.0f};
    std::string strHead("\x02\x00", 2);
    strHead.append(reinterpret_cast<const char*>(fSizes), sizeof(fSizes));
    const size_t ulGraph = strGood.find(strHead);
    ASSERT_NE(ulGraph, std::string::npos);
    std::srand(99);
    int iLoaded = 0, iRefused = 0;
    for (int iCase = 0; iCase < 60; ++iCase)
    {
        std::string strBytes = strGood;
        for (int i = 0; i < 1 + iCase % 3; ++i)
            strBytes[ulGraph + static_cast<size_t>(std::rand()) % (strGood.size() - ulGraph)] =
                static_cast<char>(std::rand() % 256);
        tw_test::WriteFile("mutated.qdp", strBytes);
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0)
        {
            if (::freopen("/dev/null", "w", stderr) == nullptr)
                std::_Exit(3);
            // The report is written; the child then ends without the exit handlers.
            SetFatalReportHandler([](const char*) { std::_Exit(255); });
            path_test::GraphLevel level;
            level.Load("mutated.qdp");
            std::_Exit(0);
        }
        int iStatus = 0;
        ASSERT_EQ(::waitpid(pid, &iStatus, 0), pid);
        ASSERT_TRUE(WIFEXITED(iStatus)) << "case " << iCase;
        const int iCode = WEXITSTATUS(iStatus);
        ASSERT_TRUE(iCode == 0 || iCode == 255) << "case " << iCase << " exit " << iCode;
        (iCode == 0 ? iLoaded : iRefused)++;
    }
    EXPECT_GT(iLoaded, 0);
    EXPECT_GT(iRefused, 0);
}

using PathGraphDeathTest = PathGraphTest;

// Broken graph data is fatal, with a report naming the record.
TEST_F(PathGraphDeathTest, BrokenGraphDataIsFatal)
{
    struct Case
    {
        const char* pszFile;
        const char* pszReport;
    };
    const Case cases[] = {
        {"graph_bad_layers.qdp", "VERBOTEN : Path graph counts 2 layers, the motion chunk 1"},
        {"graph_bad_node_sizes.qdp", "VERBOTEN : Path graph node describes 2 size classes"},
        {"graph_bad_to_count.qdp", "VERBOTEN : Path graph configuration 0 pairs 1 from places with 3 to places"},
        {"graph_bad_truncated.qdp", "VERBOTEN : Path graph"},
        {"graph_bad_link_node.qdp", "VERBOTEN : Path graph link 0 names node 0 of obstacle 1"},
        {"graph_bad_link_config.qdp", "VERBOTEN : Path graph link 0 names configuration 8 of 8"},
        {"graph_bad_node_link.qdp", "VERBOTEN : Path graph node names link 8 of 8"},
        {"graph_bad_cost.qdp", "VERBOTEN : Path graph link 1 costs -0.5, a length cannot"},
        {"graph_bad_cost_nan.qdp", "VERBOTEN : Path graph link 1 costs nan, a length cannot"},
    };
    for (const Case& c : cases)
        EXPECT_EXIT(
            {
                path_test::GraphLevel level;
                level.Load(c.pszFile);
                std::exit(0);
            },
            testing::ExitedWithCode(255), c.pszReport)
            << c.pszFile;
}
}  // namespace
