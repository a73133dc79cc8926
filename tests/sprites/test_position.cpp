// The position interface: the three frames and their lazy validity, the
// headings and the sector they give, turning with and without damping, the
// goal tests without steering, postures, ground material, and the saved
// section against a layout written out here field by field.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "KWFile.h"
#include "PositionTestSupport.h"
#include "RZLocation.h"
#include "RZSectorMaterial.h"
#include "RZSightObstacle.h"

using namespace position_test;

namespace
{
// A projection area whose top plane is z = a*x + b*y + c.
void MakePlane(RZSightObstacle& obstacle, float a, float b, float c)
{
    // Three corners that don't lie on one line fix the plane, so each height is taken from the
    // formula at (0,0), (10,0) and (0,10). With a = 0.25, b = 0.2 and c = 7 they are 7, 9.5 and 9.
    auto z = [&](float x, float y) { return a * x + b * y + c; };
    obstacle.SetTopPlane(KWGeoPoint3D(0, 0, z(0, 0)), KWGeoPoint3D(10, 0, z(10, 0)), KWGeoPoint3D(0, 10, z(0, 10)));
}
}  // namespace

// Altitude lifts a point up the map, so map y is 3D y minus z: 200 - 30 = 170. The sprite corner
// is the map point minus the anchor, rounded down: (83.5, 129.75) gives (83, 129). The move box is
// stored relative to the position and shifted by the map point, not by the 3D one.
TEST(PositionFrames, AltitudeAnchorAndBox)
{
    RZPositionInterface pos(kPlayer);
    pos.mboxMove = KWGeoBoundingBox2D(-4, -3, 4, 3);
    pos.mvAnchorOffset = KWGeoVector2D(16.5f, 40.25f);
    pos.SetPosition3D(KWGeoVector3D(100, 200, 30));
    EXPECT_EQ(pos.GetPositionValid(), RZPositionValid::k3D);
    pos.ComputePositionAll();
    EXPECT_EQ(pos.GetPositionValid(), RZPositionValid::kAll);
    EXPECT_EQ(pos.GetPositionMap(), KWGeoPoint2D(100, 170));
    EXPECT_EQ(pos.GetPositionSprite(), KWGeoPoint2D(83, 129));
    EXPECT_EQ(pos.GetMoveBoxMap(), KWGeoBoundingBox2D(96, 167, 104, 173));
}

TEST(PositionFrames, FromMapFromSpriteAndNothingValid)
{
    RZPositionInterface pos(kPlayer);
    pos.mvAnchorOffset = KWGeoVector2D(10.5f, 20.0f);
    // The fraction stays in the map frame and is dropped only in the sprite frame: 50.25 - 10.5 =
    // 39.75, drawn at 39. With no obstacle set the altitude is 0, so 3D y equals map y.
    pos.SetPositionMap(KWGeoPoint2D(50.25f, 60));
    pos.ComputePositionAll();
    EXPECT_EQ(pos.GetPositionSprite(), KWGeoPoint2D(39, 40));
    EXPECT_EQ(pos.GetPosition3D().y, 60.0f);
    EXPECT_EQ(pos.GetPosition3D().z, 0.0f);

    // Rounding goes down, not toward zero, so -0.5 becomes -1 already in the setter. The map point
    // is then rebuilt from the rounded corner, 7 + 10.5 = 17.5 and -1 + 20 = 19, and the fraction
    // of 7.9 is lost.
    pos.SetPositionSprite(KWGeoPoint2D(7.9f, -0.5f));
    EXPECT_EQ(pos.GetPositionSprite(), KWGeoPoint2D(7, -1));
    pos.ComputePositionAll();
    EXPECT_EQ(pos.GetPositionMap(), KWGeoPoint2D(17.5f, 19));

    // Nothing valid: no coordinate changes, everything counts as valid.
    pos.mulPositionValid = 0;
    // Writing the field directly leaves the validity bits at zero, which a setter would not do.
    // Without a valid frame there is no source to compute from.
    pos.mptMap = KWGeoPoint2D(1, 2);
    pos.ComputePositionAll();
    EXPECT_EQ(pos.GetPositionMap(), KWGeoPoint2D(1, 2));
    EXPECT_EQ(pos.GetPositionSprite(), KWGeoPoint2D(7, -1));
    EXPECT_EQ(pos.GetPositionValid(), RZPositionValid::kAll);
}

TEST(PositionFrames, SingleFrameComputations)
{
    RZPositionInterface pos(kPlayer);
    pos.mvAnchorOffset = KWGeoVector2D(2, 3);
    // A setter leaves its own frame as the only valid one, and each computation adds bits for what
    // it filled in. Here only the map is added: y is 20 - 5 = 15, and the sprite stays out of
    // date.
    pos.SetPosition3D(KWGeoVector3D(10, 20, 5));
    pos.ComputePositionMap();
    EXPECT_EQ(pos.GetPositionMap(), KWGeoPoint2D(10, 15));
    EXPECT_EQ(pos.GetPositionValid(), RZPositionValid::k3D | RZPositionValid::kMap);

    // Setting the position again drops the map bit, so the sprite has to go through the map: (10,
    // 15) minus the anchor (2, 3) is (8, 12).
    pos.SetPosition3D(KWGeoVector3D(10, 20, 5));
    pos.ComputePositionSprite();  // through the map, all frames valid
    EXPECT_EQ(pos.GetPositionSprite(), KWGeoPoint2D(8, 12));
    EXPECT_EQ(pos.GetPositionValid(), RZPositionValid::kAll);

    // The way back can't recover the altitude. The map point (10, 15) becomes 3D y = 15 at height
    // 0, not the 20 at height 5 it came from.
    pos.SetPositionSprite(KWGeoPoint2D(8, 12));
    pos.ComputePosition3D();  // through the map
    EXPECT_EQ(pos.GetPosition3D().x, 10.0f);
    EXPECT_EQ(pos.GetPosition3D().y, 15.0f);
    EXPECT_EQ(pos.GetPositionValid(), RZPositionValid::kAll);

    // The map is next to the sprite in the chain, so this computation has no need of the 3D frame
    // and leaves it invalid.
    pos.SetPositionMap(KWGeoPoint2D(4, 4));
    pos.ComputePositionSprite();
    EXPECT_EQ(pos.GetPositionValid(), RZPositionValid::kMap | RZPositionValid::kSprite);
}

TEST(PositionFrames, ProjectionAreaPlane)
{
    RZSightObstacle area(RZSightObstacleType::kProjectionArea);
    // The plane depends on 3D y, which itself depends on the altitude, so both are solved
    // together: z = 0.5 * y and y - z = 100 give z = 100 and y = 200.
    MakePlane(area, 0.0f, 0.5f, 0.0f);
    RZPositionInterface pos(kPlayer);
    pos.SetObstacle(&area);
    pos.SetPositionMap(KWGeoPoint2D(0, 100));
    pos.ComputePositionAll();
    EXPECT_FLOAT_EQ(pos.GetPosition3D().z, 100.0f);
    EXPECT_FLOAT_EQ(pos.GetPosition3D().y, 200.0f);

    // A sloping plane in x and y with a constant: the drawn point is the map point.
    MakePlane(area, 0.25f, 0.2f, 7.0f);
    pos.SetObstacle(&area);
    pos.SetPositionMap(KWGeoPoint2D(40, 60));
    pos.ComputePositionAll();
    const KWGeoVector3D& p = pos.GetPosition3D();
    // Putting y = 60 + z into the plane gives z * (1 - b) = b * 60 + a * 40 + c, here 29 / 0.8 =
    // 36.25, and so y = 96.25. The formula divides by 1 - b, so it holds only for slopes b other
    // than 1.
    EXPECT_FLOAT_EQ(p.z, (0.2f * 60 + 0.25f * 40 + 7.0f) / (1.0f - 0.2f));
    EXPECT_FLOAT_EQ(p.y - p.z, 60.0f);

    // SetObstacle marks the 3D frame and the 3D heading out of date only.
    pos.mulDirectionValid = RZDirectionValid::kAll;
    pos.SetObstacle(nullptr);
    EXPECT_EQ(pos.GetPositionValid(), RZPositionValid::kMap | RZPositionValid::kSprite);
    EXPECT_EQ(pos.mulDirectionValid, RZDirectionValid::kAll & ~RZDirectionValid::k3D);
}

TEST(PositionFrames, MovesKeepTheBoxAndLocation)
{
    RZPositionInterface pos(kPlayer);
    pos.mboxMove = KWGeoBoundingBox2D(-1, -1, 1, 1);
    pos.SetPositionMap(KWGeoPoint2D(10, 10));
    // The move box has to follow each move without a full recomputation. MoveMap adds the vector,
    // giving (15, 8). UpdatePositionMap(3) then goes three units along the map heading (0, 1), to
    // (15, 11). Both leave the map as the only valid frame.
    pos.MoveMap(KWGeoVector2D(5, -2));
    EXPECT_EQ(pos.GetMoveBoxMap(), KWGeoBoundingBox2D(14, 7, 16, 9));
    pos.mvDirectionMap = KWGeoVector2D(0, 1);
    pos.UpdatePositionMap(3);
    EXPECT_EQ(pos.GetPositionMap(), KWGeoPoint2D(15, 11));
    EXPECT_EQ(pos.GetMoveBoxMap(), KWGeoBoundingBox2D(14, 10, 16, 12));
    EXPECT_EQ(pos.GetPositionValid(), RZPositionValid::kMap);
    EXPECT_EQ(pos.GetHalfDiagonal(), KWGeoVector2D(1, 1));

    RZSectorMotionArea sector;
    pos.muwLayer = 3;
    pos.mpSector = &sector;
    RZLocation location;
    pos.GetLocation(location);
    EXPECT_EQ(location, KWGeoPoint2D(15, 11));
    EXPECT_EQ(location.muwLayer, 3);
    EXPECT_EQ(location.mpSector, &sector);
    RZPositionInterface other(kPlayer);
    // All frames are marked valid first, so the last check proves that SetLocation withdraws the
    // 3D and sprite bits when it brings in a new map point, layer and sector.
    other.mulPositionValid = RZPositionValid::kAll;
    other.SetLocation(location);
    EXPECT_EQ(other.GetPositionMap(), KWGeoPoint2D(15, 11));
    EXPECT_EQ(other.GetLayer(), 3);
    EXPECT_EQ(other.GetSector(), &sector);
    EXPECT_EQ(other.GetPositionValid(), RZPositionValid::kMap);
}

TEST(PositionHeadings, FromGoalWithSectorAndOffset)
{
    struct Case
    {
        KWGeoPoint2D goal;
        uint32_t ulOffset;
        uint32_t ulSector;
    };
    // Sectors are taken with the ground ratio: (1, -0.5) on the map is steeper than it looks.
    const Case cases[] = {{{110, 50}, 0, 4}, {{110, 50}, 14, 2}, {{100, 40}, 0, 0}, {{100, 60}, 3, 11},
                          {{90, 50}, 0, 12}, {{110, 45}, 0, 3}, {{110, 55}, 0, 5}};
    for (const Case& c : cases)
    {
        // Each case needs its own object, because a heading already marked valid is not
        // recomputed, as the next test shows.
        RZPositionInterface pos(kPlayer);
        pos.SetPositionMap(KWGeoPoint2D(100, 50));
        pos.mptGoal = c.goal;
        pos.mulHeadingOffset = c.ulOffset;
        pos.ComputeIncrementAll(true);
        KWGeoVector2D expected = c.goal - KWGeoPoint2D(100, 50);
        expected.Normalize(1.0f);
        EXPECT_EQ(pos.mvDirectionMap, expected);
        EXPECT_EQ(pos.mulGoalHeading, c.ulSector) << c.goal.x << "," << c.goal.y;
        EXPECT_EQ(pos.mulDirectionValid, RZDirectionValid::kAll);
    }
}

TEST(PositionHeadings, NearGoalAndValidHeadings)
{
    RZPositionInterface pos(kPlayer);
    pos.SetPositionMap(KWGeoPoint2D(100, 50));
    pos.mvDirectionMap = KWGeoVector2D(0, 1);
    pos.mulGoalHeading = 9;
    // The goal at the position: both headings unchanged, goal heading kept.
    pos.mptGoal = KWGeoPoint2D(100, 50);
    pos.ComputeIncrementAll(true);
    EXPECT_EQ(pos.mvDirectionMap, KWGeoVector2D(0, 1));
    EXPECT_EQ(pos.mulGoalHeading, 9u);
    // Near (under one unit in both) but not zero: the heading turns, the goal heading stays.
    pos.mulDirectionValid = 0;
    // The difference (0.5, 0) normalizes to (1, 0), which would be sector 4, yet the 9 is kept.
    // Close to the goal a tiny difference may therefore change the movement direction without
    // making the element turn.
    pos.mptGoal = KWGeoPoint2D(100.5f, 50);
    pos.ComputeIncrementAll(true);
    EXPECT_EQ(pos.mvDirectionMap, KWGeoVector2D(1, 0));
    EXPECT_EQ(pos.mulGoalHeading, 9u);
    // Already valid: nothing is recomputed.
    pos.mptGoal = KWGeoPoint2D(0, 0);
    // The previous call left the headings valid, so the new goal has no effect. Code that changes
    // the goal must clear the direction bits before it asks for a new heading.
    pos.ComputeIncrementAll(true);
    EXPECT_EQ(pos.mvDirectionMap, KWGeoVector2D(1, 0));

    // A valid 3D heading gives the map heading; a valid map heading the 3D one (on a plane).
    RZSightObstacle area(RZSightObstacleType::kProjectionArea);
    MakePlane(area, 0.0f, 0.5f, 3.0f);
    // The obstacle must be set before the 3D heading is marked valid, since SetObstacle clears
    // that very bit.
    pos.SetObstacle(&area);
    // A direction is projected like a point: y - z = 2 - 1 = 1, so the map heading is (0, 1),
    // sector 8. The goal at (0, 0) lies in another direction, so the result can't have come from
    // the goal.
    pos.mv3Direction3D = KWGeoVector3D(0, 2, 1);
    pos.mulDirectionValid = RZDirectionValid::k3D;
    pos.ComputeIncrementAll(true);
    EXPECT_EQ(pos.mvDirectionMap, KWGeoVector2D(0, 1));
    EXPECT_EQ(pos.mulGoalHeading, 8u);
    pos.mulDirectionValid = RZDirectionValid::kMap;
    pos.mvDirectionMap = KWGeoVector2D(0, 1);
    // Solving z = 0.5 * y with y - z = 1 gives y = 2 and z = 1. If the plane's constant 3 were
    // included, as it is for a position, z would be 7.
    pos.ComputeIncrementAll(false);
    EXPECT_FLOAT_EQ(pos.mv3Direction3D.z, 1.0f);  // no constant term for a direction
    EXPECT_FLOAT_EQ(pos.mv3Direction3D.y, 2.0f);
}

TEST(PositionTurning, PlainAndFast)
{
    RZPositionInterface pos(kPlayer);
    // From 0 to 8 both ways are eight steps long, and the tie is settled counter-clockwise,
    // through 15. Turn returns false once heading and goal agree, and that ends the loop.
    pos.mulGoalHeading = 8;
    std::string strTurns;
    while (pos.Turn())
        strTurns += std::to_string(pos.mulHeading) + " ";
    EXPECT_EQ(strTurns, "15 14 13 12 11 10 9 8 ");
    EXPECT_FALSE(pos.Turn());

    struct Case
    {
        uint32_t ulHeading, ulGoal, ulTurn, ulFast;
    };
    // Each row holds the start, the goal, the result of Turn and the result of TurnFast. Both take
    // the shorter way round the 16 sectors, so 14 to 1 goes up through 15 and 0. TurnFast moves
    // two sectors but only one if the goal is that close, as in 0 to 1, so it never overshoots. A
    // distance of 8, as in 5 to 13, goes down.
    const Case cases[] = {{0, 1, 1, 1},   {0, 15, 15, 15}, {0, 7, 1, 2},   {0, 8, 15, 14}, {0, 14, 15, 14},
                          {3, 2, 2, 2},   {14, 1, 15, 0},  {15, 0, 0, 0},  {5, 13, 4, 3},  {5, 12, 6, 7}};
    for (const Case& c : cases)
    {
        pos.mulHeading = c.ulHeading;
        pos.mulGoalHeading = c.ulGoal;
        EXPECT_TRUE(pos.Turn());
        EXPECT_EQ(pos.mulHeading, c.ulTurn) << c.ulHeading << "->" << c.ulGoal;
        // Turn has changed the heading, so it is put back for TurnFast to start from the same
        // sector.
        pos.mulHeading = c.ulHeading;
        EXPECT_TRUE(pos.TurnFast());
        EXPECT_EQ(pos.mulHeading, c.ulFast) << c.ulHeading << "->" << c.ulGoal;
    }
    pos.mulHeading = pos.mulGoalHeading = 6;
    EXPECT_FALSE(pos.TurnFast());
}

TEST(PositionTurning, DampedWhileAvoiding)
{
    RZPositionInterface pos(kPlayer);
    pos.mbAvoiding = true;
    pos.mulHeading = 4;
    // Alternating one sector right and one left never turns.
    for (int i = 0; i < 20; ++i)
    {
        // A request to the right counts up and one to the left takes the count back, so it never
        // builds up far enough for a turn. Turn still returns true, which means that the goal
        // heading is not reached, not that the heading has changed.
        pos.mulGoalHeading = i % 2 == 0 ? 5 : 3;
        EXPECT_TRUE(pos.Turn());
        EXPECT_EQ(pos.mulHeading, 4u);
    }
    // Three requests the same way: the third turns; the counter stays at 2.
    pos.msbAntiVibration = 0;
    pos.mulGoalHeading = 7;
    // The first two requests only raise the count to 2. Since the count then stays there, the
    // delay is paid once: the third and fourth calls each turn by a sector.
    EXPECT_TRUE(pos.Turn());
    EXPECT_TRUE(pos.Turn());
    EXPECT_EQ(pos.mulHeading, 4u);
    EXPECT_EQ(pos.msbAntiVibration, 2);
    EXPECT_TRUE(pos.Turn());
    EXPECT_EQ(pos.mulHeading, 5u);
    EXPECT_TRUE(pos.Turn());
    EXPECT_EQ(pos.mulHeading, 6u);
    // Counter-clockwise from +2: reset to 0, then -1, -2, then turn.
    pos.mulGoalHeading = 2;
    // From 6 to 2 the shorter way is counter-clockwise, against the present count. A change of
    // direction therefore costs three calls without a turn, one more than starting from a count of
    // 0.
    for (int8_t sb : {0, -1, -2})
    {
        EXPECT_TRUE(pos.Turn());
        EXPECT_EQ(pos.msbAntiVibration, sb);
        EXPECT_EQ(pos.mulHeading, 6u);
    }
    EXPECT_TRUE(pos.Turn());
    EXPECT_EQ(pos.mulHeading, 5u);
    pos.mulGoalHeading = 5;
    EXPECT_FALSE(pos.Turn());
    // TurnFast ignores the damping.
    pos.mulGoalHeading = 9;
    // The count still stands at -2, against this clockwise turn, and Turn would hold the heading
    // at 5. TurnFast goes two sectors at once, to 7.
    EXPECT_TRUE(pos.TurnFast());
    EXPECT_EQ(pos.mulHeading, 7u);
}

TEST(PositionGoal, PlainTest)
{
    RZPositionInterface pos(kPlayer);
    pos.SetPositionMap(KWGeoPoint2D(0, 0));
    pos.mvDirectionMap = KWGeoVector2D(0, 1);
    pos.mfStepLength = 4.0f;
    struct Case
    {
        KWGeoPoint2D goal;
        bool bCorrected, bReached;
    };
    // What counts is the distance left along the heading, compared with the step length of 4. (50,
    // 3) is reached because its 50 units to the side don't matter, and (0, -30) because it lies
    // behind. The corrected test uses a shorter limit: 3.5 is still too far and 3.2 is not.
    const Case cases[] = {{{0, 4}, false, true},   {{0, 4.01f}, false, false}, {{0, -30}, false, true},
                          {{50, 3}, false, true},  {{0, 3.5f}, true, false},   {{0, 3.2f}, true, true}};
    for (const Case& c : cases)
    {
        pos.mptGoal = c.goal;
        pos.mbGoalTestCorrected = c.bCorrected;
        EXPECT_EQ(pos.IsGoalReached(), c.bReached) << c.goal.y;
    }
}

TEST(PositionPostures, TableAndSetPosture)
{
    struct Row
    {
        float fEye;
        bool bUpright, bLying;
    };
    // The row number is the posture's value. Rows 0 and 4 repel neither way, and no row repels
    // both ways, so code that reads the table must allow for neither flag being set.
    const Row rows[17] = {{0, false, false},  {45, true, false}, {35, true, false}, {25, true, false},
                          {45, false, false}, {10, false, true}, {10, false, true}, {25, false, true},
                          {10, false, true},  {10, false, true}, {10, false, true}, {10, false, true},
                          {10, false, true},  {45, true, false}, {45, true, false}, {45, true, false},
                          {35, true, false}};
    for (uint32_t ul = 0; ul < 17; ++ul)
    {
        const RZpostureInfo* pInfo = RZGetPostureInfo(ul);
        ASSERT_NE(pInfo, nullptr);
        EXPECT_EQ(pInfo->mfEyeHeight, rows[ul].fEye) << ul;
        EXPECT_EQ(pInfo->mbRepelsUpright, rows[ul].bUpright) << ul;
        EXPECT_EQ(pInfo->mbRepelsLying, rows[ul].bLying) << ul;
        EXPECT_EQ(pInfo->mbLow, ul == 2 || ul == 5) << ul;
        EXPECT_EQ(pInfo->mbCarried, ul >= 9 && ul <= 12) << ul;
    }
    // The table ends at 16, and a posture beyond it gives null instead of a row, so a caller with
    // an unchecked value has to test the pointer.
    EXPECT_EQ(RZGetPostureInfo(17), nullptr);

    RZPositionInterface pos(kPlayer);
    EXPECT_EQ(pos.GetPosture(), 1u);
    EXPECT_EQ(pos.mePreviousPosture, 1u);
    pos.mboxMove = KWGeoBoundingBox2D(-2, -2, 2, 2);
    // The field is written without the setter, so the map box isn't moved yet. SetPosture has to
    // rebuild it, as 10 - 2 = 8 to 10 + 2 = 12, and it also clears mbPostureFlag.
    pos.mptMap = KWGeoPoint2D(10, 10);
    pos.mbPostureFlag = true;
    pos.SetPosture(RZPosture::kLying);
    EXPECT_EQ(pos.GetPosture(), 5u);
    EXPECT_EQ(pos.mePreviousPosture, 1u);
    EXPECT_FALSE(pos.mbPostureFlag);
    EXPECT_EQ(pos.GetMoveBoxMap(), KWGeoBoundingBox2D(8, 8, 12, 12));
    // The move box and size class do not depend on the posture.
    pos.muwPathFinderIndex = 2;
    EXPECT_EQ(pos.GetMoveBox(RZPosture::kLying), pos.GetMoveBox(RZPosture::kStanding));
    EXPECT_EQ(pos.GetPathFinderIndex(RZPosture::kLying), 2);
    EXPECT_EQ(pos.GetHalfDiagonal(RZPosture::kCrouching), KWGeoVector2D(2, 2));
}

TEST(PositionGround, ConstructionAndMaterial)
{
    // This object must be built before the level below is set up: its material is then 10, while
    // the same constructor at the end of the test takes the grid's default of 7. The value 0xFFFF
    // marks a layer or index that has not been assigned.
    RZPositionInterface bare(kSoldier);
    EXPECT_EQ(bare.mulMaterial, 10u);
    EXPECT_EQ(bare.muwLayer, 0xFFFF);
    EXPECT_EQ(bare.muwLandingLayer, 0xFFFF);
    EXPECT_EQ(bare.muwPathFinderIndex, 0xFFFF);
    EXPECT_EQ(bare.mubTurnSlowCount, 2);
    EXPECT_TRUE(bare.mbAntiCollision);
    EXPECT_EQ(bare.mfDefaultClearance, 10.0f);
    EXPECT_EQ(bare.mfClearance, 0.0f);
    EXPECT_FALSE(bare.mboxBlocked.IsSomewhere());

    SmallLevel level(4, 4, 2);
    RZSectorMaterial* pWood = new RZSectorMaterial;
    RZSectorMaterial* pStone = new RZSectorMaterial;
    pWood->mulMaterial = 1;
    pStone->mulMaterial = 2;
    // Both zones get the same outline, so only the order in which they are added to the grid can
    // decide between them. The bounding box is grown along with the corners so that it covers the
    // whole outline.
    for (RZSectorMaterial* pZone : {pWood, pStone})
    {
        for (const KWGeoPoint2D& v : Rectangle(20, 20, 100, 100))
        {
            pZone->AddLast(v);
            pZone->mBoundingBox.Expand(v);
        }
    }
    level.mGrid.AddSector(pWood, 1, true);
    level.mGrid.AddSector(pStone, 1, true);
    level.Finish();
    level.mGrid.SetDefaultMaterial(7);

    RZSightObstacle crate;
    crate.mulSurfaceMaterial = 4;
    RZPositionInterface pos(kSoldier);
    pos.muwLayer = 1;
    pos.SetPositionMap(KWGeoPoint2D(50, 50));
    // The point lies inside both zones, yet the obstacle's surface material wins. Zones are looked
    // up only when there is no obstacle.
    pos.SetObstacleAndMaterial(&crate);
    EXPECT_EQ(pos.mulMaterial, 4u);
    EXPECT_EQ(pos.GetObstacle(), &crate);
    pos.SetObstacleAndMaterial(nullptr);
    EXPECT_EQ(pos.mulMaterial, 1u);  // the first zone of the cell holding the point
    EXPECT_EQ(pos.GetObstacle(), nullptr);
    pos.SetPositionMap(KWGeoPoint2D(110, 50));
    pos.SetObstacleAndMaterial(nullptr);
    EXPECT_EQ(pos.mulMaterial, 7u);  // outside every zone: the grid's default
    // The zones were added to layer 1, so the same point on layer 0 finds none of them and gets
    // the default.
    pos.muwLayer = 0;
    pos.SetPositionMap(KWGeoPoint2D(50, 50));
    pos.SetObstacleAndMaterial(nullptr);
    EXPECT_EQ(pos.mulMaterial, 7u);
    EXPECT_EQ(RZPositionInterface(kSoldier).mulMaterial, 7u);
}

// The zone reaches the real element's ground through the level's position port.
TEST(PositionGround, MaterialZoneCrossing)
{
    SmallLevel level(4, 4);
    level.Finish();
    level.mGrid.SetDefaultMaterial(7);
    // This zone is not added to the grid, so material 3 can reach the walker only through Cross.
    RZSectorMaterial gravel;
    gravel.mulMaterial = 3;
    for (const KWGeoPoint2D& v : Rectangle(20, 20, 100, 100))
    {
        gravel.AddLast(v);
        gravel.mBoundingBox.Expand(v);
    }
    RZSightObstacle crate;
    crate.mulSurfaceMaterial = 4;
    FakeElement walker(kSoldier, KWGeoPoint2D(50, 50));
    RZLevelPositionInterface* pPort = walker.GetPositionInterface();
    // Inside the zone its own material wins, even over the crate at (99, 99), the reverse of
    // SetObstacleAndMaterial. Outside, the walker gets the material of what it stands on, or else
    // the grid's default. The cases share one walker, and each expects a different material from
    // the one before, so a call that did nothing would show.
    const struct
    {
        KWGeoPoint2D where;
        RZSightObstacle* pStandsOn;
        uint32_t ulMaterial;
    } cases[] = {
        {{50, 50}, nullptr, 3}, {{110, 50}, &crate, 4}, {{110, 50}, nullptr, 7}, {{99, 99}, &crate, 3}};
    for (const auto& c : cases)
    {
        walker.mPosition.SetPositionMap(c.where);
        walker.mPosition.SetObstacle(c.pStandsOn);
        gravel.Cross(&walker);
        EXPECT_EQ(walker.mPosition.mulMaterial, c.ulMaterial) << c.where.x << "," << c.where.y;
        EXPECT_EQ(pPort->GetMaterial(), c.ulMaterial);
    }
    // The port keeps no copy of its own: a value set through it appears in the element's position
    // at once.
    pPort->SetMaterial(9);
    EXPECT_EQ(walker.mPosition.mulMaterial, 9u);
}

TEST(PositionForecast, PerTick)
{
    RZPositionInterface pos(kPlayer);
    pos.mv3Direction3D = KWGeoVector3D(0.6f, 0.8f, 0.5f);
    // The forecast is the 3D heading times the distance, divided by the number of ticks: 0.6 * 10
    // / 4 = 1.5, and likewise for y and z.
    pos.UpdateForecastedMovement(10.0f, 4);
    EXPECT_FLOAT_EQ(pos.mv3Forecast.x, 1.5f);
    EXPECT_FLOAT_EQ(pos.mv3Forecast.y, 2.0f);
    EXPECT_FLOAT_EQ(pos.mv3Forecast.z, 1.25f);
}

// ---- The saved section ------------------------------------------------------

namespace
{
// The section's bytes appended field by field, as the format gives them.
struct Layout
{
    std::string mBytes;
    // The type argument sets how many bytes are written, so it has to be named for integer
    // literals: a plain Put(1) would append an int. Fields are copied one at a time, so no struct
    // padding gets in, and the bytes keep the machine's own order.
    template <typename T>
    void Put(T value)
    {
        char ac[sizeof(T)];
        std::memcpy(ac, &value, sizeof(T));
        mBytes.append(ac, sizeof(T));
    }
    // The comma operator evaluates from left to right, which keeps the coordinates in file order.
    // Function arguments would give no such guarantee.
    void Point(float x, float y) { Put(x), Put(y); }
    void Vector3(float x, float y, float z) { Put(x), Put(y), Put(z); }
    // A box takes 17 bytes: four floats and one byte that tells whether it holds an area.
    void Box(float l, float t, float r, float b, bool bSomewhere) { Put(l), Put(t), Put(r), Put(b), Put<uint8_t>(bSomewhere); }
    void Tag()
    {
        const unsigned char aub[16] = {0x27, 0x49, 0x2e, 0xcf, 0x3c, 0xc4, 0x9c, 0x59,
                                       0x76, 0x69, 0xbc, 0xec, 0x27, 0xe7, 0x4e, 0xab};
        mBytes.append(reinterpret_cast<const char*>(aub), 16);
    }
};

std::string Save(RZPositionInterface& pos, const std::string& strPath)
{
    {
        // The inner block ends the file object's life before the same path is read back.
        KWFile file;
        // EXPECT is used because ASSERT returns without a value, which a function returning a
        // string can't do.
        EXPECT_EQ(file.Open(strPath, KWFile::kModeWrite), 0);
        EXPECT_TRUE(pos.Serialize(file));
    }
    return tw_test::ReadFile(strPath);
}
}  // namespace

TEST(PositionSerialize, LayoutAndRoundTrip)
{
    tw_test::ScratchDir scratch;
    SmallLevel level(4, 4);
    RZSectorMotionArea* pRoom = level.AddRoom(Rectangle(10, 10, 200, 200));
    RZSectorMotionArea* pOther = level.AddRoom(Rectangle(220, 10, 250, 200));
    level.Finish();
    FakeWorld world;
    // This element only takes the first place in the world, so that the target's saved index is 1
    // and can't be confused with a zero.
    FakeElement& first = world.Add(std::make_unique<FakeElement>(kPlayer));
    FakeElement& target = world.Add(std::make_unique<FakeElement>(kSoldier));
    (void)first;

    RZPositionInterface pos(kPlayer);
    // The fields are written directly, past the setters, so that each keeps the value given here.
    // Nearly all numbers differ, so two fields saved in the wrong order would show up in the
    // comparison.
    pos.mulPositionValid = 3;
    pos.mulDirectionValid = 1;
    pos.mulMaterial = 6;
    pos.mePosture = 13;
    pos.mePreviousPosture = 2;
    pos.mulHeading = 11;
    pos.mulGoalHeading = 12;
    pos.mubTurnSlowCount = 2;
    pos.muwLayer = 0;
    // The two bytes differ, so a wrong width or byte order would show. The blocked count 0x0304
    // does the same.
    pos.muwLandingLayer = 0x0102;
    pos.mfStepLength = 3.5f;
    pos.mbGoalTestCorrected = true;
    pos.mbSavedFlag2 = 1;
    pos.mbAntiCollision = false;
    pos.mbGoalIsInSight = true;
    pos.mbAvoiding = true;
    pos.msbAntiVibration = -2;
    pos.mbSavedFlag1 = 1;
    pos.mulHeadingOffset = 9;
    pos.muwBlockedCount = 0x0304;
    pos.mfClearance = 8.8f;
    pos.mbPostureFlag = true;
    pos.mpSector = pRoom;
    pos.mpLandingSector = pOther;
    pos.mpTargetElement = &target;
    pos.mv3Position3D = KWGeoVector3D(1, 2, 3);
    pos.mptMap = KWGeoPoint2D(4, 5);
    pos.mptSprite = KWGeoPoint2D(6, 7);
    pos.mv3FlightPosition3D = KWGeoVector3D(8, 9, 10);
    pos.mptFlightMap = KWGeoPoint2D(11, 12);
    pos.mptFlightSprite = KWGeoPoint2D(13, 14);
    pos.mptGoal = KWGeoPoint2D(15, 16);
    pos.mptFinal = KWGeoPoint2D(17, 18);
    pos.mv3Flight = KWGeoVector3D(19, 20, 21);
    pos.mv3Direction3D = KWGeoVector3D(22, 23, 24);
    pos.mvDirectionMap = KWGeoVector2D(25, 26);
    pos.mvAverageSpeed = KWGeoVector2D(0, 0);
    pos.mv3Forecast = KWGeoVector3D(27, 28, 29);
    pos.mboxMoveMap = KWGeoBoundingBox2D(30, 31, 32, 33);
    pos.mlistTrajectory.InsertLast({KWGeoVector3D(34, 35, 36), 4, false, 0});
    pos.mlistTrajectory.InsertLast({KWGeoVector3D(37, 38, 39), 2, true, 10});

    Layout expected;
    expected.Tag();
    expected.Put<uint32_t>(3), expected.Put<uint32_t>(1), expected.Put<uint32_t>(6), expected.Put<uint32_t>(13);
    expected.Put<uint32_t>(2), expected.Put<uint32_t>(11), expected.Put<uint32_t>(12), expected.Put<uint8_t>(2);
    expected.Put<uint16_t>(0), expected.Put<uint16_t>(0x0102), expected.Put(3.5f), expected.Put<uint8_t>(1);
    // The zero is mbAntiCollision, the one flag of this group set to false, so moving it among its
    // neighbours changes the bytes.
    expected.Put<uint8_t>(1), expected.Put<uint8_t>(0), expected.Put<uint8_t>(1), expected.Put<uint8_t>(1);
    expected.Put<int8_t>(-2), expected.Put<uint8_t>(1), expected.Put<uint32_t>(9), expected.Put<uint16_t>(0x0304);
    expected.Put(8.8f), expected.Put<uint8_t>(1);
    // Pointers can't be saved as addresses. Sectors go out as their ids and the target as its
    // index in the world, and a null reference is written with all bits set, in the width of its
    // field.
    expected.Put<uint32_t>(pRoom->mulId), expected.Put<uint32_t>(pOther->mulId);
    expected.Put<uint32_t>(0xFFFFFFFF);  // gate
    expected.Put<uint16_t>(0xFFFF);      // projection area
    expected.Put<uint32_t>(1);           // target: the world's second element
    expected.Vector3(1, 2, 3), expected.Point(4, 5), expected.Point(6, 7);
    expected.Vector3(8, 9, 10), expected.Point(11, 12), expected.Point(13, 14);
    expected.Point(15, 16), expected.Point(17, 18), expected.Vector3(19, 20, 21), expected.Vector3(22, 23, 24);
    expected.Point(25, 26), expected.Point(0, 0), expected.Vector3(27, 28, 29);
    expected.Box(30, 31, 32, 33, true);
    expected.mBytes.append(16, '\0');  // the empty blocked box's stale corners, written as they stand
    expected.Put<uint8_t>(0);
    // The number of entries comes first, so the reader knows how many follow. Each takes 24 bytes,
    // with the impact flag widened to four.
    expected.Put<uint32_t>(2);
    expected.Vector3(34, 35, 36), expected.Put<uint32_t>(4), expected.Put<uint32_t>(0), expected.Put<uint32_t>(0);
    expected.Vector3(37, 38, 39), expected.Put<uint32_t>(2), expected.Put<uint32_t>(1), expected.Put<uint32_t>(10);

    const std::string strSaved = Save(pos, scratch.Path() + "/a.sav");
    // The sizes are compared first, so a missing or extra field is reported as a length before the
    // contents are looked at.
    ASSERT_EQ(strSaved.size(), expected.mBytes.size());
    EXPECT_EQ(strSaved, expected.mBytes);

    RZPositionInterface loaded(kPlayer);
    loaded.mlistTrajectory.InsertLast({KWGeoVector3D(0, 0, 0), 1, false, 0});  // cleared by loading
    {
        KWFile file;
        ASSERT_EQ(file.Open(scratch.Path() + "/a.sav", KWFile::kModeRead), 0);
        ASSERT_TRUE(loaded.Serialize(file));
    }
    EXPECT_EQ(loaded.mpSector, pRoom);
    EXPECT_EQ(loaded.mpLandingSector, pOther);
    EXPECT_EQ(loaded.mpTargetElement, &target);
    EXPECT_EQ(loaded.msbAntiVibration, -2);
    EXPECT_EQ(loaded.mfClearance, 8.8f);
    EXPECT_EQ(loaded.mlistTrajectory.Size(), 2);
    EXPECT_TRUE(loaded.mlistTrajectory.GetLast().mbImpact);
    EXPECT_EQ(loaded.mpPlane, nullptr);
    // Saving the loaded object again and comparing all the bytes also covers the saved fields that
    // have no check of their own above.
    EXPECT_EQ(Save(loaded, scratch.Path() + "/b.sav"), strSaved);
}

TEST(PositionSerialize, CutShortStopsWithAReport)
{
    tw_test::ScratchDir scratch;
    RZPositionInterface pos(kPlayer);
    pos.mlistTrajectory.InsertLast({KWGeoVector3D(1, 2, 3), 4, false, 0});
    const std::string strSaved = Save(pos, scratch.Path() + "/a.sav");
    // Every cut after the tag fails cleanly, keeping what was read.
    for (std::size_t ulCut : {std::size_t(20), std::size_t(60), std::size_t(100), strSaved.size() - 30,
                              strSaved.size() - 1})
    {
        tw_test::WriteFile(scratch.Path() + "/cut.sav", strSaved.substr(0, ulCut));
        RZPositionInterface loaded(kPlayer);
        KWFile file;
        ASSERT_EQ(file.Open(scratch.Path() + "/cut.sav", KWFile::kModeRead), 0);
        // Capturing has to start before the load, which writes the report. Reading the captured
        // text also ends the capture, and googletest allows only one at a time, so each pass must
        // do both.
        testing::internal::CaptureStderr();
        EXPECT_FALSE(loaded.Serialize(file)) << ulCut;
        EXPECT_NE(testing::internal::GetCapturedStderr().find("Serialize failed reason is"), std::string::npos);
    }
}
