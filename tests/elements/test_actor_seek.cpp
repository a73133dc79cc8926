// Walks and seeks played tick by tick through a sprite with a walking row:
// a walk reaches its point and ends, a seeker near its target waits in
// place or starts what follows, and a target that barely moved is not
// re-planned for.
#include "ActorTestSupport.h"

#include <gtest/gtest.h>

using actor_test::Actor;
using actor_test::ActorWorld;
using position_test::Rectangle;

namespace
{
using namespace RZSequenceState;
using Movement = RZSequenceElementMovement;
using sprite_test::Profile;
using sprite_test::Row;

// The walking row 19 moves 2 units a frame, for 60 frames.
RZSpriteScript WalkRow()
{
    // The frames simply count from 0 to 59. With 2 units for each, the whole row covers 120 units,
    // more than the 20 units of the first walk.
    std::vector<uint32_t> vecFrames(60);
    for (uint32_t ul = 0; ul < 60; ++ul)
        vecFrames[ul] = ul;
    RZSpriteScript row = Row(vecFrames, std::vector<uint16_t>(60, 0));
    row.mvectorDistances.assign(60, 2);
    return row;
}

class ActorSeek : public ::testing::Test, public ActorWorld
{
protected:
    ActorSeek()
    {
        mpRoom = mLevel.AddRoom(Rectangle(0, 0, 250, 100));
        // The level is finished after its only room is added and before the actors are placed in
        // it.
        mLevel.Finish();
        mProfile.Add(19, WalkRow());
        mProfile.Give(*mActor.GetSprite());
        mActor.msetWalks = {19};
        mActor.mulGait = 19;
        // Collision avoidance is off, so the other actor in the room cannot bend or hold up a
        // walk.
        mActor.GetSprite()->mbAntiCollision = false;
        mActor.PlaceAt(KWGeoPoint2D(20, 50), 0, mpRoom);
        mTarget.PlaceAt(KWGeoPoint2D(40, 50), 0, mpRoom);
    }
    // A seeking move straight to the target, current on the actor.
    Movement* Seek(float fDistance)
    {
        Movement* p = Move(32, &mActor, mTarget.GetSprite()->GetPositionMap(), RZMovementFlag::kApproachGates | 0x1,
                           &mTarget, fDistance);
        EXPECT_TRUE(mActor.Instruct(p));
        // Remembers where the target stood when the move was planned. The later decision to plan
        // again is measured from this point, so it has to match the goal given to the move.
        mActor.mSeekLocation = RZLocation(mTarget.GetSprite()->GetPositionMap(), 0, mpRoom);
        return p;
    }

    Profile mProfile;
    RZSectorMotionArea* mpRoom;
    Actor mActor{RZElementType::kCivilian, false};
    Actor mTarget{RZElementType::kCivilian, false};
};

TEST_F(ActorSeek, AWalkReachesItsPointAndEnds)
{
    Movement* p = Move(32, &mActor, KWGeoPoint2D(40, 50), 0x1);
    // The way from x 20 to 40 takes 10 frames of 2 units, but the element runs on until its row is
    // over. The limit of 80 ticks leaves room for all 60 frames.
    ASSERT_TRUE(mActor.Instruct(p));
    // The goal tested walk ends with its row.
    for (int i = 0; i < 80 && p->mulState == kRunning; ++i)
        mActor.Hourglass();
    EXPECT_EQ(p->mulState, kDone);
    EXPECT_NEAR(mActor.GetSprite()->GetPositionMap().x, 40.0f, 0.01f);
    EXPECT_NE(mActor.mpCurrentElement, p);
}

TEST_F(ActorSeek, NearItsTargetASeekerWaitsInPlaceOrStartsWhatFollows)
{
    // The actor stands at x 20 and the target at 40, exactly 20 apart, so the seeker is near
    // enough from the first tick.
    Movement* p = Seek(20.0f);
    mActor.mulWaitTicks = 2;
    uint32_t ulLastID = p->GetCurrentOrder()->mulID;
    for (int i = 0; i < 4; ++i)
    {
        mActor.Hourglass();
        EXPECT_EQ(p->mulState, kRunning);
        EXPECT_FLOAT_EQ(mActor.GetSprite()->GetPositionMap().x, 20.0f) << "it does not move";
        EXPECT_NE(p->GetCurrentOrder()->mulID, ulLastID) << "each tick plays anew";
        ulLastID = p->GetCurrentOrder()->mulID;
    }
    // Four ticks ran against a count of 2. The counter is unsigned, so going below 0 would wrap to
    // a huge wait.
    EXPECT_EQ(mActor.mulWaitTicks, 0u) << "the count stops at 0";

    mActor.SetPostSeekSequence(element_test::MakeSequence(&mActor, {1}, 24));
    // Counted after the post-seek sequence is handed to the actor, so the one extra sequence below
    // can only come from the tick that starts it.
    const int32_t slSequences = mManager.mlistSequences.Size();
    mActor.Hourglass();
    EXPECT_EQ(p->mulState, kDone);
    EXPECT_EQ(mActor.mpPostSeekSequence, nullptr);
    EXPECT_EQ(mManager.mlistSequences.Size(), slSequences + 1);
}

TEST_F(ActorSeek, ATargetThatMovedLessThanTenIsNotPlannedForAgain)
{
    mTarget.PlaceAt(KWGeoPoint2D(200, 50), 0, mpRoom);
    Movement* p = Seek(5.0f);
    mActor.mulWaitTicks = 0;
    const int32_t slSequences = mManager.mlistSequences.Size();
    // The target moves by (6, 3), about 6.7 units and under the limit of 10, so the old plan
    // stands. The actor is still far off: 40 frames of 2 units would bring it to x 100 at most.
    mTarget.PlaceAt(KWGeoPoint2D(206, 53), 0, mpRoom);
    for (int i = 0; i < 40; ++i)
        mActor.Hourglass();
    EXPECT_EQ(p->mulState, kRunning);
    EXPECT_EQ(mManager.mlistSequences.Size(), slSequences);
    EXPECT_GT(mActor.GetSprite()->GetPositionMap().x, 20.0f) << "it walks on";

    // Now the target is 15 units from the remembered point at x 200, which is over the limit, and
    // a single tick is enough to plan again.
    mTarget.PlaceAt(KWGeoPoint2D(215, 50), 0, mpRoom);
    mActor.Hourglass();
    EXPECT_EQ(p->mulState, kStopped) << "the seek hands over to a new way";
    EXPECT_EQ(mManager.mlistSequences.Size(), slSequences + 1);
    // The remembered point moves along with the new plan, so the next comparison starts from 215.
    EXPECT_FLOAT_EQ(mActor.mSeekLocation.x, 215.0f);
}
}  // namespace
