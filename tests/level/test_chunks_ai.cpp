// The seek points' interest on the world's 32-bit clock, and the search
// directions they take.
#include <gtest/gtest.h>

#include <cmath>

#include "LevelTestSupport.h"
#include "RZAIPoints.h"

namespace
{
// Checks how a seek point turns its interest time into an interest of 0 to 100: full at or before
// the current tick, one less per 100 ticks ahead, zero from 10000 on. Each case sets the tick on a
// FakeEngine, which the point reads without being handed it. The last test covers which directions
// a point takes in.
struct InterestCase
{
    uint32_t mulNow;
    uint32_t mulTime;
    uint8_t mubInterest;
};

TEST(SeekPointTest, InterestFollowsTheWrappingClock)
{
    level_test::FakeEngine engine;
    const InterestCase cases[] = {
        {5000, 7550, 75},                 // 2550 ahead
        {5000, 15000, 0},                 // 10000 ahead
        {5000, 1000, 100},                // in the past
        {0xFFFFFF00u, 0x00000900u, 75},   // 2560 ahead across the wrap: -2560 / 100 + 100
        {0x00000100u, 0xFFFFFF00u, 100},  // just behind, across the wrap
    };
    for (const InterestCase& c : cases)
    {
        engine.mulTick = c.mulNow;
        RZSeekPoint point;
        point.mulInterestTime = c.mulTime;
        EXPECT_EQ(point.CalculateInterest(), c.mubInterest) << c.mulNow << " " << c.mulTime;
        EXPECT_EQ(point.mucInterest, c.mubInterest);
    }
}

TEST(SeekPointTest, SubtractingStartsFromNowAndIsCapped)
{
    level_test::FakeEngine engine;
    engine.mulTick = 0xFFFFF000u;
    RZSeekPoint point;
    // The signed difference to now is exactly the lowest 32-bit value, the edge where negating it
    // would overflow.
    point.mulInterestTime = 0x7FFFF000u;  // half the clock behind: in the past
    point.SubtractInterest(50);
    EXPECT_EQ(point.CalculateInterest(), 50);
    // Six subtractions of 50 would reach 30000 ticks ahead; the cap holds the time at 10000, which
    // itself wraps past zero here.
    for (int i = 0; i < 5; ++i)
        point.SubtractInterest(50);
    EXPECT_EQ(point.mulInterestTime, engine.mulTick + 10000u);
    EXPECT_EQ(point.CalculateInterest(), 0);
    point.AddInterest(30);
    EXPECT_EQ(point.mulInterestTime, engine.mulTick + 7000u);
    point.AddInterest(200);
    EXPECT_EQ(point.mulInterestTime, engine.mulTick);
    point.SetInterest(-5);
    EXPECT_EQ(point.mulInterestTime, engine.mulTick);
    point.SetInterest(120);
    EXPECT_EQ(point.mulInterestTime, engine.mulTick + 10000u);
}

TEST(SeekPointTest, DirectionsJoinWithinTenUnits)
{
    RZSeekPoint point;
    point.x = 100;
    point.y = 100;
    RZSeekPointDirection direction;
    // (110, 103) is 10.44 units away yet joins, so the limit of 10 applies per axis and includes
    // 10 itself. NAN fails every comparison and is refused.
    const struct
    {
        float fX, fY;
        bool bNear;
    } cases[] = {{110, 103, true}, {110.5f, 100, false}, {100, 89.5f, false}, {NAN, 100, false}};
    for (const auto& c : cases)
    {
        direction.x = c.fX;
        direction.y = c.fY;
        direction.mlDirection = 3;
        EXPECT_EQ(point.AddIfNear(&direction), c.bNear) << c.fX << " " << c.fY;
    }
    direction.x = 100;
    direction.y = 100;
    EXPECT_TRUE(point.AddIfNear(&direction));  // the same direction again: no duplicate
    EXPECT_EQ(point.mDirections.GetSize(), 1u);
    point.AddRandomDirections(2);
    EXPECT_EQ(point.mDirections.GetSize(), 4u);  // 3 was there: 2, 7, 13 added
}
}  // namespace
