// The geometry's debug displays on a headless draw manager: each object's
// picture against the segments worked out here by hand, drawn with the same
// primitives onto a cleared screen.
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "KWDrawManager.h"
#include "LevelTestSupport.h"
#include "RZGate.h"
#include "RZLevelDrawManager.h"
#include "RZLineElevation.h"
#include "RZRepulsive.h"
#include "RZSectorBuilding.h"
#include "RZSectorMaterial.h"
#include "RZSectorMotion.h"
#include "RZSightObstacle.h"

using namespace level_test;

namespace
{
constexpr uint16_t kColour = 0xF81F;
constexpr uint16_t kBackground = 0x0841;

struct Segment
{
    KWGeoPoint2D a, b;
};

class DisplayTest : public LevelTest
{
protected:
    void SetUp() override
    {
        mpDraw = new KWDrawManager(false);
        ASSERT_TRUE(mpDraw->OpenScreen(64, 48, 1));
    }
    void TearDown() override { delete mpDraw; }
    std::vector<uint16_t> Screen()
    {
        SDL_Surface* p = mpDraw->GetSurface(0);
        std::vector<uint16_t> v;
        for (int32_t y = 0; y < 48; ++y)
            for (int32_t x = 0; x < 64; ++x)
                v.push_back(reinterpret_cast<uint16_t*>(static_cast<uint8_t*>(p->pixels) + y * p->pitch)[x]);
        return v;
    }
    // The object's picture on a cleared screen.
    std::vector<uint16_t> Drawn(const std::function<void()>& draw)
    {
        mpDraw->Fill(0, nullptr, kBackground, 0);
        draw();
        return Screen();
    }
    // The expected picture: one-pixel lines in a colour.
    std::vector<uint16_t> Lines(const std::vector<Segment>& segments, uint16_t uwColour = kColour)
    {
        return Drawn([&] {
            for (const Segment& s : segments)
                mpDraw->DrawLine(0, s.a, s.b, uwColour);
        });
    }
    KWDrawManager* mpDraw = nullptr;
    // Map (100, 200) is the screen's top-left pixel.
    const KWGeoBoundingBox2D mView{100, 200, 164, 248};
};

void Square(RZSector& sector, float x0, float y0, float x1, float y1)
{
    for (const KWGeoPoint2D& p : {KWGeoPoint2D(x0, y0), KWGeoPoint2D(x1, y0), KWGeoPoint2D(x1, y1), KWGeoPoint2D(x0, y1)})
    {
        sector.AddLast(p);
        sector.mBoundingBox.Expand(p);
    }
}

class RecordingOverlay : public RZLevelDrawManager
{
public:
    RecordingOverlay() { mpDrawManager = this; }
    ~RecordingOverlay() override { mpDrawManager = nullptr; }
    void DrawAlphaConstantPolygon(const KWGeoPolygon2DList& polygon, uint32_t ulColor, uint32_t ulAlpha) override
    {
        mvectorFirst.push_back(polygon.Size() > 0 ? polygon.Get(0) : KWGeoPoint2D());
        mulColor = ulColor;
        mulAlpha = ulAlpha;
    }
    std::vector<KWGeoPoint2D> mvectorFirst;
    uint32_t mulColor = 0, mulAlpha = 0;
};
}  // namespace

TEST_F(DisplayTest, SectorOutlinesClipToTheView)
{
    const struct
    {
        const char* pszWhat;
        float x0, y0, x1, y1;
        std::vector<Segment> expected;
    } cases[] = {
        {"inside", 110, 210, 130, 230, {{{10, 30}, {10, 10}}, {{10, 10}, {30, 10}}, {{30, 10}, {30, 30}}, {{30, 30}, {10, 30}}}},
        // Left and top edges lie outside; the others are cut at the view's edges.
        {"over the corner", 90, 190, 120, 220, {{{20, 0}, {20, 20}}, {{20, 20}, {0, 20}}}},
        {"outside", 300, 300, 320, 320, {}},
    };
    for (const auto& c : cases)
    {
        RZSector sector(0x8);
        Square(sector, c.x0, c.y0, c.x1, c.y1);
        EXPECT_EQ(Drawn([&] { sector.Display(mpDraw, 0, mView, kColour); }), Lines(c.expected)) << c.pszWhat;
        EXPECT_EQ(Lines(c.expected) == Lines({}), c.expected.empty());  // the screen does show lines
        // Material zones keep the base outline.
        RZSectorMaterial zone;
        Square(zone, c.x0, c.y0, c.x1, c.y1);
        EXPECT_EQ(Drawn([&] { zone.Display(mpDraw, 0, mView, kColour); }), Lines(c.expected)) << c.pszWhat;
    }
}

TEST_F(DisplayTest, AntialiasedOutlinesMoveAndNarrow)
{
    const struct
    {
        const char* pszWhat;
        float x0, y0, x1, y1;
        std::vector<Segment> expected;
    } cases[] = {
        {"inside", 110, 210, 130, 230, {{{12, 32}, {12, 12}}, {{12, 12}, {32, 12}}, {{32, 12}, {32, 32}}, {{32, 32}, {12, 32}}}},
        // The left edge lands on the view's first column, which steep edges may not use.
        {"on the left edge", 98, 220, 118, 240, {{{0, 22}, {20, 22}}, {{20, 22}, {20, 42}}, {{20, 42}, {0, 42}}}},
        // The top edge lands on the view's first row, which flat edges may not use.
        {"on the top edge", 110, 198, 130, 218, {{{12, 20}, {12, 0}}, {{32, 0}, {32, 20}}, {{32, 20}, {12, 20}}}},
    };
    for (const auto& c : cases)
    {
        RZSector sector(0x8);
        Square(sector, c.x0, c.y0, c.x1, c.y1);
        const std::vector<uint16_t> expected = Drawn([&] {
            for (const Segment& s : c.expected)
                mpDraw->DrawThickAntiAliasedLine(0, s.a, s.b, 2.0f, kColour);
        });
        EXPECT_EQ(Drawn([&] { sector.DisplayAntialiased(mpDraw, 0, mView, kColour); }), expected) << c.pszWhat;
    }
}

TEST_F(DisplayTest, LinesWallsAndBonds)
{
    RZLine line;
    line.Set(KWGeoPoint2D(90, 210), KWGeoPoint2D(140, 210));
    EXPECT_EQ(Drawn([&] { line.Display(mpDraw, mView, kColour); }), Lines({{{0, 10}, {40, 10}}}));
    RZLine away;
    away.Set(KWGeoPoint2D(90, 100), KWGeoPoint2D(140, 100));
    EXPECT_EQ(Drawn([&] { away.Display(mpDraw, mView, kColour); }), Lines({}));

    // A wall adds a tick of 4 from its middle along its normal.
    RZRepulsiveLine wall;
    wall.Set(KWGeoPoint2D(110, 220), KWGeoPoint2D(150, 220));
    wall.InitializeNormal();
    ASSERT_EQ(std::fabs(wall.mvNormal.y), 1.0f);
    const float fTick = 20 + 4 * wall.mvNormal.y;
    EXPECT_EQ(Drawn([&] { wall.Display(mpDraw, mView, kColour); }),
              Lines({{{10, 20}, {50, 20}}, {{30, 20}, {30, fTick}}}));

    // A lit bond: twice, a pixel below and above, in its own colour, for as many displays as it is lit.
    RZLineElevation bond;
    bond.Set(KWGeoPoint2D(110, 220), KWGeoPoint2D(150, 220));
    bond.mulHighlight = 2;
    bond.muwHighlightColour = 4000;
    const std::vector<uint16_t> lit = Lines({{{10, 21}, {50, 21}}, {{10, 19}, {50, 19}}}, 4000);
    EXPECT_EQ(Drawn([&] { bond.Display(mpDraw, mView, kColour); }), lit);
    EXPECT_EQ(Drawn([&] { bond.Display(mpDraw, mView, kColour); }), lit);
    EXPECT_EQ(bond.mulHighlight, 0u);
    EXPECT_EQ(Drawn([&] { bond.Display(mpDraw, mView, kColour); }), Lines({{{10, 20}, {50, 20}}}));
}

TEST_F(DisplayTest, ObstaclePrismsAndCornicePaths)
{
    // A wall from (110, 230) to (140, 230), 20 high, and a corner (140, 240) 10 high standing at 5.
    RZSightObstacle prism(0x3);
    prism.mlistPoints.InsertLast(RZObstaclePoint{110, 230, 20, 0});
    prism.mlistPoints.InsertLast(RZObstaclePoint{140, 230, 20, 0});
    prism.mlistPoints.InsertLast(RZObstaclePoint{140, 240, 10, 5});
    // Per point: its vertical edge, the bottom edge and the top edge from the previous point.
    const std::vector<Segment> edges = {
        {{10, 10}, {10, 30}}, {{40, 35}, {10, 30}}, {{40, 30}, {10, 10}},  // point 0, previous 2
        {{40, 10}, {40, 30}}, {{10, 30}, {40, 30}}, {{10, 10}, {40, 10}},  // point 1
        {{40, 30}, {40, 35}}, {{40, 30}, {40, 35}}, {{40, 10}, {40, 30}},  // point 2
    };
    EXPECT_EQ(Drawn([&] { prism.Display(mpDraw, 0, mView, kColour); }), Lines(edges));
    RZSightObstacle empty;
    EXPECT_EQ(Drawn([&] { empty.Display(mpDraw, 0, mView, kColour); }), Lines({}));

    // A walkable area shows its cornice paths, not its outline, and no closing edge.
    RZSectorMotionArea area;
    Square(area, 110, 210, 130, 230);
    KWGeoPolyLine2DArray path;
    for (const KWGeoPoint2D& p : {KWGeoPoint2D(90, 205), KWGeoPoint2D(120, 205), KWGeoPoint2D(120, 240)})
        path.AddLast(p);
    area.mvectorCornicePaths.push_back(&path);
    EXPECT_EQ(Drawn([&] { area.Display(mpDraw, 0, mView, kColour); }), Lines({{{0, 5}, {20, 5}}, {{20, 5}, {20, 40}}}));
}

TEST_F(DisplayTest, LightZonesMarkTheirLight)
{
    const struct
    {
        const char* pszWhat;
        KWGeoPoint2D light;
        bool bMarker;
        KWGeoBoundingBox2D marker;  // on screen
    } cases[] = {
        {"inside", {120, 220}, true, {18, 18, 22, 22}},
        {"cut by the view", {101, 201}, true, {0, 0, 3, 3}},
        {"outside", {90, 190}, false, {}},
    };
    for (const auto& c : cases)
    {
        RZSectorLight light;
        Square(light, 110, 210, 130, 230);
        light.mMapPosition = c.light;
        const std::vector<uint16_t> expected = Drawn([&] {
            for (const Segment& s : std::vector<Segment>{
                     {{10, 30}, {10, 10}}, {{10, 10}, {30, 10}}, {{30, 10}, {30, 30}}, {{30, 30}, {10, 30}}})
                mpDraw->DrawLine(0, s.a, s.b, kColour);
            if (c.bMarker)
                mpDraw->Fill(0, &c.marker, kColour, 0);
        });
        EXPECT_EQ(Drawn([&] { light.Display(mpDraw, 0, mView, kColour); }), expected) << c.pszWhat;
    }
}

TEST_F(DisplayTest, DoorAreasOfWalkableAreasAndBuildings)
{
    RecordingOverlay overlay;
    RZSectorDoor shown, closedOff, unused;
    Square(shown, 10, 10, 20, 20);
    Square(closedOff, 30, 30, 40, 40);
    Square(unused, 50, 50, 60, 60);
    RZDoor door, inactive, bare;
    door.mpDoorSector = &shown;
    inactive.mpDoorSector = &closedOff;
    inactive.mbActive = false;
    RZGate passage;  // not a door: never shown
    passage.mulKind = RZGate::kPlain;
    for (RZSectorMotionArea* pArea : {new RZSectorMotionArea, static_cast<RZSectorMotionArea*>(new RZSectorBuilding)})
    {
        std::unique_ptr<RZSectorMotionArea> owner(pArea);
        for (RZGate* pGate : {static_cast<RZGate*>(&inactive), static_cast<RZGate*>(&door), &passage,
                              static_cast<RZGate*>(&bare)})
            pArea->AddGate(pGate, false);
        overlay.mvectorFirst.clear();
        ::testing::internal::CaptureStderr();
        pArea->DisplayDoors(mpDraw, 0, mView, kColour);
        ::testing::internal::GetCapturedStderr();
        ASSERT_EQ(overlay.mvectorFirst.size(), 1u);
        EXPECT_EQ(overlay.mvectorFirst[0], KWGeoPoint2D(10, 10));
        EXPECT_EQ(overlay.mulColor, 0x60D0u);
        EXPECT_EQ(overlay.mulAlpha, 96u);
    }
}
