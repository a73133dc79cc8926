// Ballistic trajectories: the initial velocity's step count, the steps and
// their ticks, reflections off the ground, walls, tops and undersides, the
// landing rules and the two-point form, on small levels built through the grid.
#include <gtest/gtest.h>

#include <cmath>

#include "PositionTestSupport.h"
#include "RZSightObstacle.h"

using namespace position_test;

namespace
{
// The least n with g n (n + 1) >= a, counted in double from the closed form.
uint32_t LeastSteps(double a, double g)
{
    if (a <= 0)
        return 0;
    uint32_t n = static_cast<uint32_t>(std::floor((-1.0 + std::sqrt(1.0 + 4.0 * a / g)) / 2.0));
    while (g * n * (n + 1) < a)
        ++n;
    while (n > 0 && g * (n - 1) * n >= a)
        --n;
    return n;
}

void ExpectPoint(const RZPointTrajectory& point, float x, float y, float z, uint32_t ulTicks, bool bImpact)
{
    EXPECT_NEAR(point.mPosition.x, x, 1e-3f);
    EXPECT_NEAR(point.mPosition.y, y, 1e-3f);
    EXPECT_NEAR(point.mPosition.z, z, 1e-3f);
    EXPECT_EQ(point.mulTicks, ulTicks);
    EXPECT_EQ(point.mbImpact, bImpact);
    EXPECT_EQ(point.mulCode, bImpact ? 10u : 0u);
}
}  // namespace

TEST(TrajectoryVelocity, StepCountsForATableOfThrows)
{
    const struct
    {
        KWGeoVector3D d;
        float a, g;
    } throws[] = {{{80, 0, 0}, 0, 1},      {{80, 0, 0}, 10, 1},   {{60, -30, 12}, 2, 1},  {{60, -30, 12}, 2.5f, 1},
                  {{100, 40, 0}, 5, 0.5f}, {{-50, 20, -8}, 3, 2}, {{200, 0, 0}, 0.5f, 0.3f}, {{33, 44, 5}, 12, 1},
                  {{10, 10, 0}, -4, 1},    {{120, 60, 30}, 30, 0.7f}};
    for (const auto& t : throws)
    {
        const KWGeoVector3D v = RZPositionInterface::ComputeInitialVelocity(t.d, t.a, t.g, 0, nullptr);
        const uint32_t n = LeastSteps(t.a, t.g);
        const double dDivisor = n <= 1 ? 2.0 : 2.0 * (n + 1);
        EXPECT_NEAR(v.x, t.d.x / dDivisor, 1e-4) << t.a << " " << t.g;
        EXPECT_NEAR(v.y, t.d.y / dDivisor, 1e-4);
        EXPECT_NEAR(v.z, t.d.z / dDivisor + (n <= 1 ? 0.0 : n * t.g), 1e-4) << t.a << " " << t.g << " n " << n;
    }
    // a = 10, g = 1: n = 3, D / 8 with 3 added to the climb.
    const KWGeoVector3D v = RZPositionInterface::ComputeInitialVelocity(KWGeoVector3D(80, 0, 0), 10, 1, 0, nullptr);
    EXPECT_EQ(v.x, 10.0f);
    EXPECT_EQ(v.z, 3.0f);
    // A step count given by the caller is used as it is.
    const KWGeoVector3D w = RZPositionInterface::ComputeInitialVelocity(KWGeoVector3D(80, 0, 0), 10, 1, 4, nullptr);
    EXPECT_EQ(w.x, 8.0f);
    EXPECT_EQ(w.z, 4.0f);
}

TEST(TrajectoryVelocity, NegativeGravityIsAnAssertion)
{
    EXPECT_EXIT(RZPositionInterface::ComputeInitialVelocity(KWGeoVector3D(1, 1, 0), 5, -1, 0, nullptr),
                ::testing::ExitedWithCode(255), "fApexFactor>=0");
    // No gravity and a positive apex would search for ever: reported, and the search ends.
    testing::internal::CaptureStderr();
    const KWGeoVector3D v = RZPositionInterface::ComputeInitialVelocity(KWGeoVector3D(8, 0, 0), 5, 0, 0, nullptr);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("cannot be reached with gravity"), std::string::npos);
    EXPECT_EQ(v.x, 4.0f);
}

TEST(Trajectory, ThrowOntoTheFloorOfARoom)
{
    SmallLevel level(8, 8);
    RZSectorMotionArea* pRoom = level.AddRoom(Rectangle(0, 0, 400, 300));
    level.Finish();
    RZPositionInterface pos(kObject);
    // a = 10, g = 1 over 80 units: four free steps to the end, then the ground.
    ASSERT_TRUE(pos.ComputeTrajectory(KWGeoPoint3D(100, 150, 0), KWGeoPoint3D(180, 150, 0), 10, 1, 0));
    const KWList<RZPointTrajectory>& t = pos.GetTrajectory();
    ASSERT_EQ(t.Size(), 6);
    ExpectPoint(t.Get(0), 120, 150, 6, 4, false);
    ExpectPoint(t.Get(1), 140, 150, 8, 4, false);
    ExpectPoint(t.Get(2), 160, 150, 6, 4, false);
    ExpectPoint(t.Get(3), 180, 150, 0, 4, false);
    ExpectPoint(t.Get(4), 180, 150, 0, 1, true);  // the ground right at the step's start
    EXPECT_EQ(t.Get(5).mulTicks, 1u);
    EXPECT_FALSE(t.Get(5).mbImpact);
    EXPECT_EQ(t.Get(5).mulCode, 10u);  // the last point's code
    EXPECT_EQ(pos.GetLayer(), 0);
    EXPECT_EQ(pos.GetSector(), pRoom);
    // The element was put at the start, flying.
    EXPECT_EQ(pos.GetPosition3D().x, 100.0f);
    EXPECT_EQ(pos.GetPositionValid(), RZPositionValid::kAll);

    // a = 0: one straight step to the end point.
    ASSERT_TRUE(pos.ComputeTrajectory(KWGeoPoint3D(100, 150, 0), KWGeoPoint3D(130, 170, 0), 0, 1, 0));
    ExpectPoint(pos.GetTrajectory().Get(0), 130, 170, 0, 4, false);
}

TEST(Trajectory, LandingRules)
{
    SmallLevel level(8, 8);
    level.AddRoom(Rectangle(0, 0, 400, 300));
    level.AddPillar(Rectangle(150, 100, 250, 200));
    level.AddPrism(Rectangle(300, 40, 340, 80), 0, 20, 0x1);  // a crate: not a projection area
    level.Finish();
    RZPositionInterface pos(kObject);
    // Into the non-walkable pillar: no sector, no layer, the throw cannot be made.
    EXPECT_FALSE(pos.ComputeTrajectory(KWGeoPoint3D(100, 150, 0), KWGeoPoint3D(200, 150, 0), 5, 1, 0));
    EXPECT_EQ(pos.GetLayer(), 0xFFFF);
    EXPECT_EQ(pos.GetSector(), nullptr);
    // Onto the crate's top: it becomes the sight obstacle, no layer.
    EXPECT_FALSE(pos.ComputeTrajectory(KWGeoPoint3D(200, 60, 40), KWGeoPoint3D(320, 60, 20), 5, 1, 0));
    ASSERT_NE(pos.GetObstacle(), nullptr);
    EXPECT_EQ(pos.GetLayer(), 0xFFFF);
    EXPECT_TRUE(pos.GetPositionValid() & RZPositionValid::k3D);
    // Beyond the map: no sector.
    EXPECT_FALSE(pos.ComputeTrajectory(KWGeoPoint3D(20, 20, 0), KWGeoPoint3D(-40, 20, 0), 5, 1, 0));
    EXPECT_EQ(pos.GetSector(), nullptr);
    // Started below the ground and falling, without bounce: no point at all.
    pos.ComputeTrajectory(KWGeoPoint3D(50, 50, -5), KWGeoVector3D(1, 0, -1), 1, 0);
    EXPECT_EQ(pos.GetTrajectory().Size(), 0);
    EXPECT_EQ(pos.GetLayer(), 0xFFFF);
    // Upwards for ever: 50 steps and still in the air.
    pos.ComputeTrajectory(KWGeoPoint3D(50, 50, 0), KWGeoVector3D(0.1f, 0, 200), 1, 0.5f);
    EXPECT_EQ(pos.GetTrajectory().Size(), 50);
    EXPECT_EQ(pos.GetLayer(), 0xFFFF);
}

TEST(Trajectory, TicksOfAnImpact)
{
    SmallLevel level(8, 8);
    level.AddRoom(Rectangle(0, 0, 400, 300));
    level.Finish();
    RZPositionInterface pos(kObject);
    // Halfway along a step: 2 ticks; the floor reflects with the bounce factor.
    pos.ComputeTrajectory(KWGeoPoint3D(100, 100, 10), KWGeoVector3D(5, 0, -10), 1, 0.4f);
    const KWList<RZPointTrajectory>& t = pos.GetTrajectory();
    ASSERT_GE(t.Size(), 2);
    ExpectPoint(t.Get(0), 105, 100, 0, 2, true);
    // Climb -10 becomes +4, the horizontal speed 5 becomes 2.
    ExpectPoint(t.Get(1), 109, 100, 8, 4, false);
    // It bounces on, lower each time, and comes to rest on the floor.
    EXPECT_EQ(pos.GetLayer(), 0);
    EXPECT_NE(pos.GetSector(), nullptr);
    const RZPointTrajectory& last = t.GetLast();
    EXPECT_NEAR(last.mPosition.z, 0.0f, 1e-3f);
}

TEST(Trajectory, ReflectionsOffObstacles)
{
    SmallLevel level(8, 8);
    level.AddRoom(Rectangle(0, 0, 400, 300));
    level.AddPrism(Rectangle(195, 50, 220, 250), 0, 100, 0x1);   // a tall wall
    level.AddPrism(Rectangle(300, 50, 380, 250), 60, 80, 0x1);   // a raised beam
    level.Finish();
    RZPositionInterface pos(kObject);
    // Head-on into the wall's side: x reverses and is damped, y stays 0.
    pos.ComputeTrajectory(KWGeoPoint3D(180, 150, 50), KWGeoVector3D(5, 0, 0.5f), 0.25f, 0.5f);
    const KWList<RZPointTrajectory>& t = pos.GetTrajectory();
    ASSERT_GE(t.Size(), 3);
    ExpectPoint(t.Get(0), 190, 150, 51, 4, false);
    ExpectPoint(t.Get(1), 195, 150, 51, 2, true);  // halfway along the step
    // After the wall v = (-2.5, 0, 0): the climb is kept as it was.
    ExpectPoint(t.Get(2), 190, 150, 51, 4, false);

    // An oblique hit on the wall: the stretched normal is still (-1, 0), so
    // x reverses and y is damped by the bounce factor and the ratio.
    pos.ComputeTrajectory(KWGeoPoint3D(190, 100, 50), KWGeoVector3D(5, 4, 0.5f), 0.25f, 0.5f);
    ASSERT_GE(pos.GetTrajectory().Size(), 3);
    const RZPointTrajectory& hit = pos.GetTrajectory().Get(0);
    EXPECT_TRUE(hit.mbImpact);
    const RZPointTrajectory& after = pos.GetTrajectory().Get(1);
    EXPECT_NEAR(after.mPosition.x - hit.mPosition.x, 2 * -2.5f, 1e-3f);
    EXPECT_NEAR(after.mPosition.y - hit.mPosition.y, 2 * (0.5f * 4 * 0.81915206f), 1e-3f);

    // Up into the beam's underside: the climb reverses, it never enters the beam.
    pos.ComputeTrajectory(KWGeoPoint3D(340, 150, 40), KWGeoVector3D(0.5f, 0, 8), 0.5f, 0.5f);
    const KWList<RZPointTrajectory>& u = pos.GetTrajectory();
    ASSERT_GE(u.Size(), 3);
    ExpectPoint(u.Get(0), 341, 150, 56, 4, false);
    ExpectPoint(u.Get(1), 341 + 4.0f / 14.0f, 150, 60, 1, true);
    // v = (0.25, 0, -3.5) after the underside.
    ExpectPoint(u.Get(2), 341.5f + 4.0f / 14.0f, 150, 53, 4, false);
    for (int32_t sl = 0; sl < u.Size(); ++sl)
        EXPECT_FALSE(u.Get(sl).mPosition.z > 60.001f && u.Get(sl).mPosition.z < 80.0f &&
                     u.Get(sl).mPosition.x > 300 && u.Get(sl).mPosition.x < 380)
            << sl;

    // Onto the beam's top from above: the flat top reflects the climb.
    pos.ComputeTrajectory(KWGeoPoint3D(320, 150, 100), KWGeoVector3D(1, 0, -12), 0.5f, 0.5f);
    const KWList<RZPointTrajectory>& top = pos.GetTrajectory();
    ASSERT_GE(top.Size(), 2);
    EXPECT_TRUE(top.Get(0).mbImpact);
    EXPECT_NEAR(top.Get(0).mPosition.z, 80.0f, 1e-3f);
    // v = (0.5, 0, 6): stretched normal (0, 0, 1).
    EXPECT_NEAR(top.Get(1).mPosition.z - top.Get(0).mPosition.z, 12.0f, 1e-3f);
    EXPECT_NEAR(top.Get(1).mPosition.x - top.Get(0).mPosition.x, 1.0f, 1e-3f);
}
