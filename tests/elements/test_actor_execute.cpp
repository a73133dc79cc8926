// The actor's tick and its base execution: the idle element, order ids,
// results, counted waits, light, and the order codes the base plays
// through real sprite rows.
#include "ActorTestSupport.h"

#include <algorithm>

#include <gtest/gtest.h>

#include "RZGate.h"
#include "RZSectorMaterial.h"

using actor_test::Actor;
using actor_test::ActorWorld;
using actor_test::PC;

namespace
{
using namespace RZSequenceState;
using sprite_test::Profile;
using sprite_test::Row;

// Drives one civilian and one player character tick by tick. Codes in mmapAnswers return a
// scripted result: 2 keeps the order current, 3 takes the next one. Codes without an answer reach
// the base execution, which plays the rows of mProfile or returns a fixed result.
class ActorExecute : public ::testing::Test, public ActorWorld
{
protected:
    ActorExecute()
    {
        // Three-frame rows: started, running, ended; the action is done on frame 1.
        for (uint16_t uw : {5, 6, 9, 13, 18, 77, 425})
            mProfile.Add(uw, Row({0, 1, 2}, {0, 0, 0}, 1));
        mProfile.Give(*mActor.GetSprite());
        mProfile.Give(*mPC.GetSprite());
        mActor.GetSprite()->mstrNormalProfile = "Actor";
        // The idle rows of a human: ready and waiting.
        mActor.mmapAnswers = {{0, 2}, {3, 3}, {4, 3}};
    }
    // A running element of these orders, current on the actor.
    RZSequenceElement* Running(std::vector<RZanimation> vecCodes, RZcommand command = 1)
    {
        // The orders go on before Instruct, which makes the first one the actor's current order.
        // The actor must be free, or class 8 has to win against what it is doing.
        RZSequenceElement* p = Plain(command, &mActor, 8);
        for (RZanimation code : vecCodes)
            RZElementActor::AppendOrder(p, code);
        EXPECT_TRUE(mActor.Instruct(p));
        return p;
    }
    // Holds one entry per executed tick, not per order, so an order that stays current for two
    // ticks appears twice.
    std::vector<RZanimation> PlayedCodes() const
    {
        std::vector<RZanimation> vec;
        for (const auto& played : mActor.mvecPlayed)
            vec.push_back(played.mulCode);
        return vec;
    }

    // Declared before the actors, so it is destroyed after the sprites that were given its rows.
    Profile mProfile;
    Actor mActor{RZElementType::kCivilian, false};
    PC mPC;
};

TEST_F(ActorExecute, AnActorWithoutWorkWaitsAtOnceAndAFrozenOneDoesNot)
{
    mActor.mbFrozen = true;
    EXPECT_TRUE(mActor.Hourglass());
    EXPECT_EQ(mActor.mpIdleElement, nullptr);
    EXPECT_TRUE(mActor.mvecPlayed.empty());

    mActor.mbFrozen = false;
    EXPECT_TRUE(mActor.Hourglass());
    RZSequenceElement* pIdle = mActor.mpIdleElement;
    ASSERT_NE(pIdle, nullptr);
    EXPECT_EQ(pIdle->mulCommand, 25u);
    EXPECT_EQ(pIdle->mulPriority, 9u);
    EXPECT_EQ(mActor.mpCurrentElement, pIdle);
    // Ready (4, 3), then the idle row: the first already in this tick.
    EXPECT_EQ(PlayedCodes(), std::vector<RZanimation>{4});
    mActor.Hourglass();
    mActor.Hourglass();
    mActor.Hourglass();
    EXPECT_EQ(PlayedCodes(), (std::vector<RZanimation>{4, 3, 0, 0}));
    EXPECT_EQ(mActor.mpCurrentElement, pIdle) << "the idle row never ends by itself";
}

TEST_F(ActorExecute, AnOrderIsNewOnceAndAgainWithANewID)
{
    // Code 601 needs no sprite row and keeps answering 2, so one order stays current over the
    // three ticks and only NewID can make it count as new again.
    RZSequenceElement* p = Running({601});
    mActor.Hourglass();
    mActor.Hourglass();
    p->GetCurrentOrder()->NewID();
    mActor.Hourglass();
    ASSERT_EQ(mActor.mvecPlayed.size(), 3u);
    EXPECT_TRUE(mActor.mvecPlayed[0].mbNew);
    EXPECT_FALSE(mActor.mvecPlayed[1].mbNew);
    EXPECT_TRUE(mActor.mvecPlayed[2].mbNew);
}

TEST_F(ActorExecute, ResultsEndOrdersAndElements)
{
    // 3 takes the next order; the last ends the element done.
    mActor.mmapAnswers[50] = 3;
    // Two equal orders separate the two effects of result 3: the first tick drops one of them and
    // leaves a list of 1, the second finds no successor and ends the element.
    RZSequenceElement* pDone = Running({50, 50});
    mActor.Hourglass();
    EXPECT_EQ(pDone->morders.Size(), 1);
    mActor.Hourglass();
    EXPECT_EQ(pDone->mulState, kDone);
    EXPECT_EQ(mActor.mpCurrentElement, nullptr);

    // 0 marks the action done.
    mActor.mmapAnswers[51] = 0;
    RZSequenceElement* pAction = Running({51});
    mActor.Hourglass();
    EXPECT_TRUE(pAction->GetCurrentOrder()->mbActionDone);
    // Result 0 leaves the order current, so the element must be stopped by hand. Otherwise the
    // sequence below would be weighed against it instead of meeting a free actor.
    pAction->SetState(kStopped, 1);

    // An unknown code refuses the element and the later steps with it.
    auto* pSequence = new RZSequence;
    auto* pFirst = new RZSequenceElement(1, 1, &mActor);
    auto* pSecond = new RZSequenceElement(2, 1, &mActor);
    pFirst->AppendToSequence(pSequence);
    pSecond->AppendToSequence(pSequence);
    RZElementActor::AppendOrder(pFirst, 999);
    mManager.LaunchSequence(__FILE__, __LINE__, pSequence);
    mManager.Hourglass();
    ASSERT_EQ(mActor.mpCurrentElement, pFirst);
    // Code 999 makes the base execution answer 4. That refuses pFirst, and pSecond is refused too
    // although it never reached the actor.
    mActor.Hourglass();
    EXPECT_EQ(pFirst->mulState, kRefused);
    EXPECT_EQ(pSecond->mulState, kRefused);
}

TEST_F(ActorExecute, ACountedWaitEndsAfterItsTicks)
{
    auto* pWait = Own(new RZSequenceElementGeneric(1, 26, &mActor));
    pWait->SetProperty(9, 2u);
    ASSERT_TRUE(mActor.Instruct(pWait));
    EXPECT_EQ(mActor.mulWaitTicks, 2u);
    int iTicks = 0;
    // The limit of 10 keeps a wait that never ends from hanging the test; the count below then
    // fails instead.
    while (pWait->mulState == kRunning && iTicks < 10)
    {
        mActor.Hourglass();
        ++iTicks;
    }
    // The count runs from the first tick, the transitions' ticks included:
    // 4 (2 left), 3 (1 left), the idle row with none left ends it.
    EXPECT_EQ(pWait->mulState, kDone);
    EXPECT_EQ(iTicks, 3);
}

TEST_F(ActorExecute, FullLightHoldsForItsTicksMovingOrNot)
{
    Running({601});
    // With a count of 2, the first tick leaves 1 and full brightness; the second leaves 0 and
    // already shows the default. The sprite moves in between, so a change of place must not
    // disturb the count.
    mActor.mulFullLightTicks = 2;
    mActor.Hourglass();
    EXPECT_FLOAT_EQ(mActor.mfIllumination, 1.0f);
    EXPECT_EQ(mActor.mulFullLightTicks, 1u);
    mActor.GetSprite()->mptMap = KWGeoPoint2D(40, 40);
    mActor.Hourglass();
    EXPECT_EQ(mActor.mulFullLightTicks, 0u);
    EXPECT_FLOAT_EQ(mActor.mfIllumination, RZSectorLight::mfDefaultBrightness);
}

TEST_F(ActorExecute, BaseCodesAndThePostureTheyLeave)
{
    struct Case
    {
        RZanimation mulCode;
        RZposture mulPosture;
        RZactionState mulState;
    };
    const Case aCases[] = {
        {5, 2, 0}, {6, 1, 0}, {9, 2, 0}, {13, 1, 2}, {18, 1, 0},
    };
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(c.mulCode);
        mActor.GetSprite()->SetPosture(RZPosture::kStanding);
        // No case expects action state 6, so the check below passes only if the code really set
        // the state.
        mActor.mulActionState = 6;
        // The trailing 601 keeps the element alive when the tested row ends. The loop then sees
        // another current order, and GetCurrentOrder still has one to return.
        RZSequenceElement* p = Running({c.mulCode, 601});
        // Started, running, the action done, then the row's end takes the next order.
        std::vector<uint32_t> vecResults;
        while (vecResults.size() < 10 && p->GetCurrentOrder()->mulAnimation == c.mulCode)
        {
            mActor.Hourglass();
            vecResults.push_back(mActor.mulExecuteResult);
        }
        EXPECT_EQ(vecResults, (std::vector<uint32_t>{1, 2, 0, 2}));
        EXPECT_EQ(mActor.GetSprite()->GetPosture(), c.mulPosture);
        EXPECT_EQ(mActor.mulActionState, c.mulState);
        EXPECT_EQ(p->GetCurrentOrder()->mulAnimation, 601u);
        // 601 has no end of its own, so the actor is freed here for the next case.
        p->SetState(kStopped, 1);
    }
}

TEST_F(ActorExecute, OrdersThatNeedNoSprite)
{
    struct Case
    {
        RZanimation mulCode;
        uint32_t mulResult;
    };
    for (const Case& c : {Case{601, 2}, Case{602, 2}, Case{632, 2}, Case{999, 4}, Case{7, 4}})
    {
        RZOrder order;
        order.mulAnimation = c.mulCode;
        // The qualified call runs the base version directly, past any override in the test actor.
        // Result 2 keeps the order going and 4 refuses it.
        EXPECT_EQ(mActor.RZElementActor::Execute(&order), c.mulResult) << c.mulCode;
    }
    EXPECT_EQ(mActor.RZElementActor::Execute(nullptr), 3u);
    mActor.mbFrozen = true;
    RZOrder order;
    // The same code gave 4 above. Getting 2 here shows that being frozen is decided before the
    // code is looked at.
    order.mulAnimation = 999;
    EXPECT_EQ(mActor.RZElementActor::Execute(&order), 2u);
}

TEST_F(ActorExecute, ScriptedAnimationsPlayThePropertyRowAndTheRepeatRelaunches)
{
    auto* pPlay = Own(new RZSequenceElementGeneric(1, 22, &mActor));
    // Property 26 names the row to play. The order itself carries the general code 631, so the
    // sprite ends on animation 77 while the order never shows that number.
    pPlay->SetProperty(26, 77u);
    ASSERT_TRUE(mActor.Instruct(pPlay));
    EXPECT_EQ(pPlay->GetCurrentOrder()->mulAnimation, 631u);
    for (int i = 0; i < 4; ++i)
        mActor.Hourglass();
    EXPECT_EQ(pPlay->mulState, kDone);
    EXPECT_EQ(mActor.GetSprite()->mulCurrentAnimation, 77u);
    // The repeat waits in the queue as a new element of command 23.
    ASSERT_EQ(mManager.mlistToBeLaunched.GetSize(), 1u);
    RZSequenceElement* pAgain = mManager.mlistToBeLaunched.GetFirst();
    EXPECT_EQ(pAgain->mulCommand, 23u);
    EXPECT_EQ(static_cast<RZSequenceElementGeneric*>(pAgain)->GetPropertyAsAnimation(26), 77u);
}

TEST_F(ActorExecute, TheEndOfADoorPassingWithoutADoorMarksTheEntry)
{
    // Messages are compared with a count taken beforehand, so those sent during set-up do not
    // matter.
    const size_t ulBefore = mReceiver.Count(RZSimple::kStatureRefresh);
    RZOrder order;
    order.mulAnimation = 603;
    EXPECT_EQ(mActor.RZElementActor::Execute(&order), 3u);
    EXPECT_TRUE(mActor.GetSprite()->mabMapEntry[1]);
    EXPECT_EQ(mReceiver.Count(RZSimple::kStatureRefresh), ulBefore + 1);
}

TEST_F(ActorExecute, APlayerCharacterRefreshesItsPostureDisplay)
{
    RZSequenceElement* p = Plain(1, &mPC, 8);
    RZElementActor::AppendOrder(p, 5);
    ASSERT_TRUE(mPC.Instruct(p));
    const size_t ulBefore = mReceiver.Count(RZSimple::kPostureChange);
    // Three ticks give the results 1, 2 and 0; the posture has changed by the tick that marks the
    // action done, before the row ends.
    for (int i = 0; i < 3; ++i)
        mPC.Hourglass();
    EXPECT_EQ(mPC.GetSprite()->GetPosture(), RZPosture::kCrouching);
    EXPECT_GE(mReceiver.Count(RZSimple::kPostureChange), ulBefore + 1);
}

TEST_F(ActorExecute, InvalidatedMovesAreTranslatedAgain)
{
    mActor.PlaceAt(KWGeoPoint2D(10, 10));
    RZSequenceElementMovement* p = Move(32, &mActor, KWGeoPoint2D(60, 10), RZMovementFlag::kRouteOption | 0x1);
    ASSERT_TRUE(mActor.Instruct(p));
    ASSERT_EQ(p->mulCommand, 35u);
    // A wrong point is planted in the order, so finding x at 60 again proves that the order was
    // rebuilt from the move's destination.
    p->GetCurrentOrder()->mPoint = KWGeoPoint2D(1, 1);
    mActor.InvalidateMovements();
    EXPECT_EQ(p->mulCommand, 35u);
    ASSERT_EQ(p->morders.Size(), 1);
    EXPECT_FLOAT_EQ(p->GetCurrentOrder()->mPoint.x, 60.0f);
    // Rebuilding replaces the order list, so the actor's own pointer has to follow to the new
    // order.
    EXPECT_EQ(mActor.mpCurrentOrder, p->GetCurrentOrder());
}
}  // namespace
