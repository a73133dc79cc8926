// The graph's debug overlays on a headless screen: each picture against the
// segments worked out here by hand from the fixture's corners, drawn with
// the same line primitive onto a cleared screen.
#include <functional>
#include <memory>
#include <vector>

#include "KWDrawManager.h"
#include "PathTestSupport.h"

using path_test::PathTest;

namespace
{
constexpr int32_t kSide = 320;
constexpr uint16_t kBackground = 0x0841;
constexpr uint16_t kLink = 0x4bba;
constexpr uint16_t kSwitched = 64000;
constexpr uint16_t kTick = 0xffff;

struct Line
{
    KWGeoPoint2D a, b;
    uint16_t uwColour = kLink;
};

// graph_draw.qdp: the square (400, 400)-(600, 600) and the box (700, 420)-(760, 480),
// size class 0 with the half-diagonal (10, 8).
class PathDrawTest : public PathTest
{
protected:
    void SetUp() override
    {
        PathTest::SetUp();
        mpDraw = std::make_unique<KWDrawManager>(false);
        ASSERT_TRUE(mpDraw->OpenScreen(kSide, kSide, 1));
        ASSERT_TRUE(mLevel.Load("graph_draw.qdp"));
    }
    std::vector<uint16_t> Drawn(const std::function<void()>& draw)
    {
        mpDraw->Fill(0, nullptr, kBackground, 0);
        draw();
        SDL_Surface* p = mpDraw->GetSurface(0);
        std::vector<uint16_t> v;
        for (int32_t y = 0; y < kSide; ++y)
            for (int32_t x = 0; x < kSide; ++x)
                v.push_back(reinterpret_cast<uint16_t*>(static_cast<uint8_t*>(p->pixels) + y * p->pitch)[x]);
        return v;
    }
    std::vector<uint16_t> Expected(const std::vector<Line>& lines)
    {
        return Drawn([&] {
            for (const Line& l : lines)
                mpDraw->DrawLine(0, l.a, l.b, l.uwColour);
        });
    }
    std::vector<uint16_t> Graph(KWGeoBoundingBox2D visible, uint16_t uwSize = 0)
    {
        return Drawn([&] { RZPathFinder::DrawGraph(visible, uwSize); });
    }
    std::unique_ptr<KWDrawManager> mpDraw;
};

// The square's ring at its docking points, in screen coordinates of a box
// whose first corner is (380, 380).
TEST_F(PathDrawTest, LinksInsideTheBoxAreDrawnWholeAtTheirDockingPoints)
{
    const std::vector<uint16_t> expected = Expected({{{30, 12}, {210, 12}},
                                                     {{230, 28}, {230, 212}},
                                                     {{30, 228}, {210, 228}},
                                                     {{10, 28}, {10, 212}}});
    EXPECT_EQ(Graph(KWGeoBoundingBox2D(380, 380, 636, 636)), expected);
}

// The box (380, 380)-(480, 480): the top and left links cross its far edges
// and are cut there; the right and bottom links lie outside it, where an
// unclipped line would still reach the screen.
TEST_F(PathDrawTest, LinksAreClippedToTheVisibleBoxAndOnesOutsideItAreNotDrawn)
{
    const std::vector<uint16_t> expected = Expected({{{30, 12}, {100, 12}}, {{10, 28}, {10, 100}}});
    EXPECT_EQ(Graph(KWGeoBoundingBox2D(380, 380, 480, 480)), expected);
}

// The box (580, 380)-(836, 636). The link between the obstacles needs switch
// 0's second setting: absent at the start, then drawn in the switched colour
// though it is active, while the rings keep theirs. The second size class
// cannot use it, and a size class the graph lacks draws nothing.
TEST_F(PathDrawTest, ALinkWithAStateMaskIsDrawnInTheSwitchedColourOnceActive)
{
    const KWGeoBoundingBox2D visible(580, 380, 836, 636);
    std::vector<Line> lines = {{{0, 12}, {10, 12}},     {{30, 28}, {30, 212}},  {{0, 228}, {10, 228}},
                               {{130, 32}, {170, 32}},  {{190, 48}, {190, 92}}, {{130, 108}, {170, 108}},
                               {{110, 48}, {110, 92}}};
    EXPECT_EQ(Graph(visible), Expected(lines));

    KWList<RZSector*> sectors;
    mLevel.mpPathFinder->SwapObstacleArea(0, 0, 0, sectors);
    ASSERT_EQ(RZPathFinder::GetState(0, 0), 0x55555556u);
    lines.push_back({{30, 12}, {110, 32}, kSwitched});
    EXPECT_EQ(Graph(visible), Expected(lines));

    // With the half-diagonal (20, 16) the link would run from (40, 4) to (100, 24).
    const std::vector<uint16_t> unused = Expected({{{40, 4}, {100, 24}, kSwitched}});
    const std::vector<uint16_t> second = Graph(visible, 1);
    for (size_t ul = 0; ul < unused.size(); ++ul)
    {
        if (unused[ul] == kSwitched)
        {
            ASSERT_NE(second[ul], kSwitched) << "pixel " << ul % kSide << ", " << ul / kSide;
        }
    }
    EXPECT_EQ(Graph(visible, 2), Expected({}));
}

// The box (395, 395)-(695, 695) holds the square's corners, 5 units in; its
// ticks towards their places are cut at the box's first edges. The small
// box's corners lie just outside, though their ticks would reach inside.
TEST_F(PathDrawTest, NodesInsideTheBoxGetATickTowardsEachDockingPlace)
{
    const std::vector<uint16_t> expected = Expected({
        // (400, 400), places 1, 2 and 8.
        {{5, 5}, {0, 0}, kTick},
        {{5, 5}, {10, 0}, kTick},
        {{5, 5}, {0, 10}, kTick},
        // (400, 600), places 1, 4 and 8.
        {{5, 205}, {0, 200}, kTick},
        {{5, 205}, {15, 215}, kTick},
        {{5, 205}, {0, 210}, kTick},
        // (600, 600), places 2, 4 and 8.
        {{205, 205}, {215, 195}, kTick},
        {{205, 205}, {215, 215}, kTick},
        {{205, 205}, {195, 215}, kTick},
        // (600, 400), places 1, 2 and 4.
        {{205, 5}, {200, 0}, kTick},
        {{205, 5}, {210, 0}, kTick},
        {{205, 5}, {215, 15}, kTick},
    });
    KWGeoBoundingBox2D visible(395, 395, 695, 695);
    EXPECT_EQ(Drawn([&] { RZPathFinder::DrawNodes(visible, 0); }), expected);
    EXPECT_EQ(Drawn([&] { RZPathFinder::DrawNodes(visible, 2); }), Expected({}));
}
}  // namespace
