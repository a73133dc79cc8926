#include "SpriteAnimSupport.h"
#include "SpriteMotionSupport.h"

#include <string>

using sprite_test::FakeOrder;
using sprite_test::FakeSequenceElement;
using sprite_test::FakeWorld;
using sprite_test::Profile;
using sprite_test::Row;

namespace
{
// A row of these waits and distances.
RZSpriteScript MoveRow(std::vector<uint16_t> waits, std::vector<int16_t> distances, uint16_t uwDone = 0)
{
    std::vector<uint32_t> frames;
    for (size_t i = 0; i < waits.size(); ++i)
        frames.push_back(static_cast<uint32_t>(i));
    RZSpriteScript row = Row(frames, waits, uwDone);
    for (size_t i = 0; i < distances.size(); ++i)
        row.mvectorDistances[i] = static_cast<uint16_t>(distances[i]);
    return row;
}

class SpriteMotion : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RZSpriteEngine::mpEngine = &mWorld;
        mProfile.Add(1, MoveRow({0, 1, 0}, {0, 0, 0}, 1));
        mProfile.Add(2, MoveRow({0, 0}, {0, 0}));
        mProfile.Give(mSprite);
        mSprite.mstrNormalProfile = "Walker";
        Place(KWGeoVector3D(0, 0, 0));
    }
    void TearDown() override { RZSpriteEngine::mpEngine = nullptr; }

    void Place(const KWGeoVector3D& v)
    {
        mSprite.SetPosition3D(v);
        mSprite.ComputePositionAll();
    }
    void ExpectAt(const KWGeoVector3D& v, const std::string& strWhat) const
    {
        EXPECT_FLOAT_EQ(mSprite.mv3Position3D.x, v.x) << strWhat;
        EXPECT_FLOAT_EQ(mSprite.mv3Position3D.y, v.y) << strWhat;
        EXPECT_FLOAT_EQ(mSprite.mv3Position3D.z, v.z) << strWhat;
        EXPECT_FLOAT_EQ(mSprite.mptMap.y, v.y - v.z) << strWhat;
        EXPECT_FLOAT_EQ(mSprite.GetDisplayOrder(), v.y) << strWhat;
    }

    FakeWorld mWorld;
    Profile mProfile;
    RZSprite mSprite{0};
};

// ---- PerformAction --------------------------------------------------------------

TEST_F(SpriteMotion, ActionResultsFollowTheRow)
{
    // Waits 0, 1, 0 with the action done on frame 1: a new order starts (1),
    // runs, reaches the moment (0) on frame 1's first tick, and ends (3).
    FakeOrder order(1, KWGeoPoint2D());
    std::string s;
    for (int i = 0; i < 6; ++i)
        s += std::to_string(mSprite.PerformAction(&order, 1, 0, false));
    EXPECT_EQ(s, "120232");
    EXPECT_EQ(mSprite.mulActionOrderID, order.mulID);

    // A restart of a new order goes back to frame 0 without a step.
    mSprite.mulCurrentFrame = 2;
    FakeOrder again(1, KWGeoPoint2D());
    EXPECT_EQ(mSprite.PerformAction(&again, 1, 0, true), RZPR_STARTED);
    EXPECT_EQ(mSprite.mulCurrentFrame, 0u);
    EXPECT_EQ(mSprite.mulWaitCounter, 0xFFFFFFFFu);

    // Without an order the row just plays on.
    EXPECT_EQ(mSprite.PerformAction(nullptr, 1, 0, false), RZPR_RUNNING);
    EXPECT_EQ(mSprite.mulCurrentFrame, 0u);
    EXPECT_EQ(mSprite.mulWaitCounter, 0u);
}

TEST_F(SpriteMotion, ActionPlaysTheReplacementInItsDirection)
{
    mSprite.ReplaceAnim(7, 2);
    mSprite.mulHeading = 5;
    FakeOrder order(7, KWGeoPoint2D());
    EXPECT_EQ(mSprite.PerformAction(&order, 7, 0, false), RZPR_STARTED);
    EXPECT_EQ(mSprite.mulCurrentAnimation, 2u);
    EXPECT_EQ(mSprite.mulCurrentRow, 16u + 5u);
}

TEST_F(SpriteMotion, ActionWhilePausedOrMissing)
{
    FakeOrder order(1, KWGeoPoint2D());
    mWorld.mbFrozen = true;
    EXPECT_EQ(mSprite.PerformAction(&order, 1, 0, false), RZPR_RUNNING);
    EXPECT_EQ(mSprite.mulCurrentAnimation, kNoAnimation);
    mWorld.mbFrozen = false;

    struct
    {
        RZanimation a;
        const char* pszReport;
    } const cases[] = {
        {7, "Trying to play non-existing animation 7 of sprite Walker"},
        // Reported as a 16-bit number.
        {0xFFFF, "Trying to play non-existing animation -1 of sprite Walker"},
    };
    for (const auto& c : cases)
    {
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(mSprite.PerformAction(&order, c.a, 0, false), RZPR_MISSING);
        EXPECT_NE(::testing::internal::GetCapturedStderr().find(c.pszReport), std::string::npos) << c.a;
    }
}

// ---- PerformFlight along a trajectory ----------------------------------------------

TEST_F(SpriteMotion, TrajectoryFlightStepsPointByPointAndLands)
{
    mSprite.mlistTrajectory.InsertLast({KWGeoVector3D(10, 10, 0), 2, false, 3});
    mSprite.mlistTrajectory.InsertLast({KWGeoVector3D(10, 30, 4), 1, true, 10});
    const uint32_t ulHeading = KWGeoVector2D(5, 5).GetSector0to15(kwGroundRatio);

    EXPECT_EQ(mSprite.PerformFlight(1, 2, 0, true), RZPR_RUNNING);
    ExpectAt(KWGeoVector3D(5, 5, 0), "first tick");
    EXPECT_EQ(mSprite.mulMaterial, 3u);
    EXPECT_EQ(mSprite.mulHeading, ulHeading);
    EXPECT_EQ(mSprite.mulGoalHeading, ulHeading);
    EXPECT_EQ(mSprite.mulCurrentAnimation, 1u);
    EXPECT_EQ(mSprite.mulCurrentRow, ulHeading);
    EXPECT_FLOAT_EQ(mSprite.mv3FlightPosition3D.x, 0.0f);

    EXPECT_EQ(mSprite.PerformFlight(1, 2, 0, true), RZPR_RUNNING);
    ExpectAt(KWGeoVector3D(10, 10, 0), "second tick");
    EXPECT_FLOAT_EQ(mSprite.mv3FlightPosition3D.x, 5.0f);

    EXPECT_EQ(mSprite.PerformFlight(1, 2, 0, true), RZPR_RUNNING);
    ExpectAt(KWGeoVector3D(10, 30, 4), "next point");
    EXPECT_EQ(mSprite.mulMaterial, 10u);
    EXPECT_EQ(mSprite.mulCurrentAnimation, 1u);

    EXPECT_EQ(mSprite.PerformFlight(1, 2, 0, true), RZPR_ENDED);
    ExpectAt(KWGeoVector3D(10, 30, 4.001f), "landed");
    EXPECT_EQ(mSprite.mulCurrentAnimation, 2u);
    EXPECT_EQ(mSprite.mulHeading, 0u);
    EXPECT_EQ(mSprite.mlistTrajectory.Size(), 0);
    EXPECT_EQ(mSprite.mulDirectionValid & RZDirectionValid::k3D, 0u);

    // Nothing left: the landing animation plays on.
    EXPECT_EQ(mSprite.PerformFlight(1, 2, 0, true), RZPR_ENDED);
    ExpectAt(KWGeoVector3D(10, 30, 4.001f), "after landing");
}

TEST_F(SpriteMotion, TrajectoryPointOfNoTicksIsUsedUp)
{
    // As a damaged save may leave it: the first point is reached in one jump
    // and used up, and the flight still ends.
    mSprite.ForceAnimation(2, 4);
    mSprite.mlistTrajectory.InsertLast({KWGeoVector3D(6, 0, 0), 0, false, 1});
    mSprite.mlistTrajectory.InsertLast({KWGeoVector3D(8, 0, 0), 2, false, 2});
    std::string s;
    float afX[4] = {6, 7, 8, 8};
    for (int i = 0; i < 4; ++i)
    {
        s += std::to_string(mSprite.PerformFlight(kNoAnimation, kNoAnimation, 0, false));
        EXPECT_FLOAT_EQ(mSprite.mv3Position3D.x, afX[i]) << i;
    }
    EXPECT_EQ(s, "2223");
    // 600 changes no animation, and without orienting the heading stays.
    EXPECT_EQ(mSprite.mulCurrentAnimation, 2u);
    EXPECT_EQ(mSprite.mulHeading, 4u);
}

TEST_F(SpriteMotion, FlightsHoldWhilePaused)
{
    mSprite.mlistTrajectory.InsertLast({KWGeoVector3D(10, 0, 0), 2, false, 3});
    mWorld.mbFrozen = true;
    EXPECT_EQ(mSprite.PerformFlight(1, 2, 0, false), RZPR_RUNNING);
    ExpectAt(KWGeoVector3D(0, 0, 0), "paused");
    EXPECT_EQ(mSprite.mlistTrajectory.GetFirst().mulTicks, 2u);
}
}  // namespace
