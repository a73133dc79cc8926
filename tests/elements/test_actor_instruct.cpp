// How an actor weighs a newcomer against the element it carries out, the
// transitions it plans before a command, its stops, the commands it carries
// out at once and the end of its elements.
#include "ActorTestSupport.h"

#include "RZSectorScript.h"

#include <string>

#include <gtest/gtest.h>

using actor_test::Actor;
using actor_test::ActorWorld;

namespace
{
using namespace RZSequenceState;

// Lists the orders still to be carried out, front first. Finished orders leave the list, so the
// result depends on when it is called.
std::vector<RZanimation> Codes(const RZSequenceElement* pElement)
{
    std::vector<RZanimation> vec;
    for (int32_t sl = 0; sl < pElement->morders.Size(); ++sl)
        vec.push_back(pElement->morders.Get(sl)->mulAnimation);
    return vec;
}

// The shared mActor serves tests that follow one actor through several steps. Tests that run a
// table of independent cases through Instruct build a fresh Actor per case, so that no current
// element carries over.
class ActorInstruct : public ::testing::Test, public ActorWorld
{
protected:
    // An element of command 24 (one endless order) with that class, made
    // current through Instruct.
    RZSequenceElement* Current(RZpriority priority, RZcommand command = 24)
    {
        // The element has to win at once: the actor must be free or busy with something this class
        // replaces or interrupts, or the expectations here fail before the calling test begins.
        RZSequenceElement* p = Plain(command, &mActor, priority);
        EXPECT_TRUE(mActor.Instruct(p));
        EXPECT_EQ(mActor.mpCurrentElement, p);
        return p;
    }
    Actor mActor{RZElementType::kCivilian, false};
};

// ---- Arbitration ------------------------------------------------------------------

TEST_F(ActorInstruct, TheDecisionTableDropsPostponesInterruptsOrReplaces)
{
    // The answer alone does not tell what happened: true covers both running and postponed, false
    // means refused. The outcome is no plain comparison of numbers either. Class 1 interrupts
    // class 8, yet class 0 arriving during class 1 waits behind it.
    struct Case
    {
        RZpriority mulCurrent;
        RZpriority mulNewcomer;
        bool mbAnswer;
        RZsequenceState mulCurrentState;
        RZsequenceState mulNewcomerState;
        bool mbNewcomerCurrent;
        const char* mpszWhat;
    };
    const Case aCases[] = {
        {0, 9, true, kRunning, kPostponed, false, "a door passing postpones even the idle class"},
        {0, 10, true, kRunning, kPostponed, false, "a door passing postpones every newcomer"},
        {9, 8, true, kStopped, kRunning, true, "the idle element is replaced"},
        {9, 10, false, kRunning, kRefused, false, "the idle element drops only class 10"},
        {5, 5, true, kStopped, kRunning, true, "a second damage replaces the first"},
        {8, 1, true, kPostponed, kRunning, true, "class 1 interrupts a move, which waits behind it"},
        {8, 9, false, kRunning, kRefused, false, "a move drops an idle newcomer"},
        {1, 0, true, kRunning, kPostponed, false, "a newcomer of class 0 waits behind class 1"},
        {10, 9, true, kStopped, kRunning, true, "class 10 gives way to everything"},
    };
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(c.mpszWhat);
        Actor actor{RZElementType::kCivilian, false};
        RZSequenceElement* pCurrent = Plain(24, &actor, c.mulCurrent);
        ASSERT_TRUE(actor.Instruct(pCurrent));
        // Instruct leaves this flag set until a tick has passed. Clearing it keeps the special
        // rule for newcomers right after an instruction, tested below, out of the table.
        actor.mbJustInstructed = false;
        RZSequenceElement* pNewcomer = Plain(24, &actor, c.mulNewcomer);
        EXPECT_EQ(actor.Instruct(pNewcomer), c.mbAnswer);
        EXPECT_EQ(pCurrent->mulState, c.mulCurrentState);
        EXPECT_EQ(pNewcomer->mulState, c.mulNewcomerState);
        EXPECT_EQ(actor.mpCurrentElement, c.mbNewcomerCurrent ? pNewcomer : pCurrent);
        // The element that runs holds the link to the one that waits, whichever came first. For
        // {8, 1} the newcomer points to the old move; for {1, 0} the current element points to the
        // newcomer.
        if (c.mulCurrentState == kPostponed)
        {
            EXPECT_EQ(pNewcomer->mpPostponedElement, pCurrent);
        }
        if (c.mulNewcomerState == kPostponed)
        {
            EXPECT_EQ(pCurrent->mpPostponedElement, pNewcomer);
        }
        // Anything still queued belongs to an actor that dies at the end of this pass, so the
        // queue is emptied first.
        mManager.mlistToBeLaunched.Clear();
    }
}

TEST_F(ActorInstruct, AMoveJustAfterADoorPassingIsRefusedWithItsLaterSteps)
{
    // A door passing has class 0 and would normally postpone a newcomer. Only the flag still set
    // by this Instruct turns the answer for a move into a refusal.
    RZSequenceElement* pDoor = Plain(42, &mActor, 0);
    RZElementActor::AppendOrder(pDoor, 603);
    ASSERT_TRUE(mActor.Instruct(pDoor));
    ASSERT_TRUE(mActor.mbJustInstructed);

    // The move is launched as step 1 of a real sequence, because only then is there a later step
    // to which the refusal can spread.
    auto* pSequence = new RZSequence;
    auto* pMove = new RZSequenceElementMovement(1, 32, &mActor, 23, KWGeoPoint2D(50, 50), nullptr, 0.0f, 0);
    auto* pAfter = new RZSequenceElement(2, 24, &mActor);
    pMove->AppendToSequence(pSequence);
    pAfter->AppendToSequence(pSequence);
    mManager.LaunchSequence(__FILE__, __LINE__, pSequence);
    mManager.Hourglass();
    EXPECT_EQ(pMove->mulState, kRefused);
    EXPECT_EQ(pAfter->mulState, kRefused) << "the later step must not wait in state 3 for ever";
    EXPECT_EQ(mActor.mpCurrentElement, pDoor);

    // After a tick the same move waits behind the passing.
    mActor.mbJustInstructed = false;
    // With the flag cleared, the same command at the same destination is accepted and postponed,
    // so the flag alone makes the difference.
    RZSequenceElementMovement* pLater = Move(32, &mActor, KWGeoPoint2D(50, 50));
    EXPECT_TRUE(mActor.Instruct(pLater));
    EXPECT_EQ(pLater->mulState, kPostponed);
}

TEST_F(ActorInstruct, ElementsThatEndAtOnceLeaveTheActorFree)
{
    // Command 0 yields no orders, so the element is done before Instruct returns. A true answer
    // therefore does not promise that the element is running or has become current.
    RZSequenceElement* pEmpty = Plain(0, &mActor);
    EXPECT_TRUE(mActor.Instruct(pEmpty));
    EXPECT_EQ(pEmpty->mulState, kDone);

    // A seated actor has no idle order: the wait ends at once.
    mActor.GetSprite()->SetPosture(RZPosture::kSeated);
    RZSequenceElement* pWait = Plain(25, &mActor);
    EXPECT_TRUE(mActor.Instruct(pWait));
    EXPECT_EQ(pWait->mulState, kDone);
    EXPECT_EQ(mActor.mpCurrentElement, nullptr);
    EXPECT_EQ(mActor.mpCurrentOrder, nullptr);
}

TEST_F(ActorInstruct, AnAcceptedElementRunsWithItsFirstOrderAndThawsTheActor)
{
    mActor.mbFrozen = true;
    RZSequenceElement* p = Plain(24, &mActor);
    EXPECT_TRUE(mActor.Instruct(p));
    EXPECT_FALSE(mActor.mbFrozen);
    EXPECT_EQ(p->mulState, kRunning);
    EXPECT_EQ(p->mulPriority, 10u);
    EXPECT_EQ(mActor.mpCurrentOrder, p->GetCurrentOrder());
    EXPECT_EQ(Codes(p), std::vector<RZanimation>{601});
    // These three values prepare the first tick: the order will be played as new, and the result
    // starts at 2, the value that keeps an order current, rather than at an end or a refusal.
    EXPECT_TRUE(mActor.mbJustInstructed);
    EXPECT_TRUE(mActor.mbNewOrder);
    EXPECT_EQ(mActor.mulExecuteResult, 2u);
}

TEST_F(ActorInstruct, PrioritiesByCommand)
{
    // A lower number is not simply a more urgent class; the decision table above settles each
    // meeting. Command 32 gets 8 here as a plain element, but 0 below as a move with the route
    // option, so the flags count as well as the command.
    const std::pair<RZcommand, RZpriority> aCases[] = {
        {1, 8}, {9, 8}, {33, 8}, {94, 8}, {32, 8}, {42, 0}, {158, 5}, {159, 7}, {160, 7}, {161, 10}, {3, 10}};
    for (const auto& [command, priority] : aCases)
        EXPECT_EQ(mActor.DeterminePriority(Plain(command, &mActor)), priority) << command;
    EXPECT_EQ(mActor.DeterminePriority(Move(32, &mActor, {0, 0}, RZMovementFlag::kRouteOption)), 0u)
        << "a move that enters or leaves the level cannot be interrupted";
}

// ---- Transitions -------------------------------------------------------------------

TEST_F(ActorInstruct, TransitionMakersByPostureActionStateAndFlags)
{
    // The three flag words steer separate parts of the plan: the first puts the action state away,
    // the second changes the posture, the third asks to end ready. mvecOrders holds the orders
    // added directly, mvecTranslated the commands the actor was asked to translate.
    struct Case
    {
        RZposture mulPosture;
        RZactionState mulState;
        RZcommand mulCommand;
        uint32_t maulFlags[3];
        bool mbAccepted;
        std::vector<RZanimation> mvecOrders;
        std::vector<RZcommand> mvecTranslated;
        RZposture mulPlannedPosture;
        RZactionState mulPlannedState;
        const char* mpszWhat;
    };
    // In the last row the actor walks (state 2). Flag 0x1 adds order 18 and plans state 0, then
    // 0x4 adds 4 and 3 and plans state 1. That makes three transition orders and leaves the
    // planned posture at 1.
    const Case aCases[] = {
        {1, 1, 24, {0x3, 0, 0}, true, {}, {}, 1, 1, "0x2 keeps state 1"},
        {1, 1, 24, {0x1, 0, 0}, true, {2}, {}, 1, 0, "state 1 is put away"},
        {1, 2, 24, {0x1, 0, 0}, true, {18}, {}, 1, 0, "walking stops"},
        {1, 3, 24, {0x1, 0, 0}, true, {22}, {}, 1, 0, "running stops"},
        {1, 3, 32, {0x1, 0, 0}, true, {}, {}, 1, 3, "a move keeps running"},
        {14, 4, 24, {0x1, 0, 0}, false, {}, {}, 14, 4, "a standing state it cannot put away"},
        {2, 2, 24, {0x1, 0, 0}, true, {9}, {}, 2, 0, "crouched walking stops"},
        {2, 3, 24, {0x1, 0, 0}, true, {}, {}, 2, 3, "crouched, only walking is handled"},
        {1, 2, 24, {0x0, 0, 0}, true, {}, {}, 1, 2, "without 0x1 nothing"},
        {2, 0, 24, {0, 0x1, 0}, true, {}, {48}, 1, 0, "up from crouching"},
        {2, 0, 24, {0, 0x11, 0}, true, {}, {}, 2, 0, "0x10 leaves crouching"},
        {3, 0, 24, {0, 0x1, 0}, true, {421}, {}, 1, 0, "up from a seat"},
        {5, 0, 24, {0, 0x1, 0}, true, {}, {94}, 1, 0, "up from lying"},
        {13, 0, 24, {0, 0x1, 0}, true, {}, {104}, 1, 0, "put the body down"},
        {13, 0, 24, {0, 0x41, 0}, true, {}, {}, 13, 0, "0x40 keeps carrying"},
        {15, 0, 24, {0, 0x1, 0}, true, {424}, {}, 1, 0, "out of pose 425"},
        {16, 0, 24, {0, 0x1, 0}, true, {}, {48}, 1, 0, "up from kneeling"},
        {6, 0, 24, {0, 0x1, 0}, false, {}, {}, 6, 0, "tied up cannot stand"},
        {1, 0, 24, {0, 0x2, 0}, true, {}, {46}, 2, 0, "down to crouching"},
        {1, 0, 24, {0, 0x3, 0}, true, {}, {}, 1, 0, "0x1 wins over 0x2"},
        {5, 0, 24, {0, 0x2, 0}, false, {}, {}, 5, 0, "lying cannot crouch"},
        {1, 0, 24, {0, 0, 0x4}, true, {4, 3}, {}, 1, 1, "ends ready"},
        {2, 0, 24, {0, 0, 0x4}, true, {}, {}, 2, 0, "ready only when standing"},
        {1, 2, 24, {0x1, 0, 0x4}, true, {18, 4, 3}, {}, 1, 1, "stop walking, then ready"},
    };
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(c.mpszWhat);
        Actor actor{RZElementType::kCivilian, false};
        actor.GetSprite()->SetPosture(c.mulPosture);
        actor.mulActionState = c.mulState;
        // Makes the actor plan by the flags copied in below instead of those belonging to the
        // command, so one harmless command can reach nearly all the rows.
        actor.mbScriptedFlags = true;
        std::copy(std::begin(c.maulFlags), std::end(c.maulFlags), actor.maulFlags);
        RZSequenceElement* p = Plain(c.mulCommand, &actor);
        // GenerateTransition is called here without Instruct, so the plan's starting point is set
        // by hand. Rows that add nothing, such as the move that keeps running, expect exactly
        // these values back.
        p->mulPlannedPosture = c.mulPosture;
        p->mulPlannedActionState = c.mulState;
        EXPECT_EQ(actor.GenerateTransition(p), c.mbAccepted);
        EXPECT_EQ(Codes(p), c.mvecOrders);
        EXPECT_EQ(actor.mvecTranslated, c.mvecTranslated);
        // A refused transition must leave no orders and no translated commands, which is checked
        // above. Its planned values are not compared.
        if (c.mbAccepted)
        {
            EXPECT_EQ(p->mulPlannedPosture, c.mulPlannedPosture);
            EXPECT_EQ(p->mulPlannedActionState, c.mulPlannedState);
            // Only orders added directly are counted. Standing up from crouching goes through
            // command 48 and adds none, so its count is 0 although the planned posture changes.
            EXPECT_EQ(p->mulTransitionOrders, c.mvecOrders.size());
        }
    }
}

TEST_F(ActorInstruct, ARefusedPostureChangeRefreshesThePostureDisplay)
{
    for (RZcommand command : {46u, 48u})
    {
        Actor actor{RZElementType::kCivilian, false};
        // Each command meets an actor already in the posture it leads to, while the flag asks for
        // the opposite one: 46 while crouching with 0x1, 48 while standing with 0x2.
        actor.GetSprite()->SetPosture(command == 46 ? RZPosture::kCrouching : RZPosture::kStanding);
        actor.mbScriptedFlags = true;
        actor.maulFlags[1] = command == 46 ? 0x1 : 0x2;
        const size_t ulBefore = mReceiver.Count(RZSimple::kPostureChange);
        RZSequenceElement* p = Plain(command, &actor);
        EXPECT_FALSE(actor.Instruct(p)) << command;
        EXPECT_EQ(p->mulState, kRefused);
        EXPECT_EQ(mReceiver.Count(RZSimple::kPostureChange), ulBefore + 1);
        EXPECT_EQ(mReceiver.Count(RZSimple::kStatureRefresh) > 0, true) << "the messenger follows with 26";
    }
}

TEST_F(ActorInstruct, TheBaseFlagsOfTheWaitsAndTheLadderCommands)
{
    Actor& actor = mActor;
    actor.mulActionState = 2;
    RZSequenceElement* pWait = Plain(26, &actor);
    ASSERT_TRUE(actor.Instruct(pWait));
    // The flags are not scripted here, so the command's own ones apply. Order 18 ends the walking
    // of state 2, 4 and 3 make the actor ready, and 0 is the wait itself.
    EXPECT_EQ(Codes(pWait), (std::vector<RZanimation>{18, 4, 3, 0})) << "stop, get ready, then the idle row";
}

// ---- Stops, immediate commands, the end of an element -----------------------------------

TEST_F(ActorInstruct, StopSparesTheIdleElementAndStopsTheQueued)
{
    ASSERT_TRUE(mActor.Wait(600));
    RZSequenceElement* pIdle = mActor.mpIdleElement;
    ASSERT_EQ(mActor.mpCurrentElement, pIdle);
    RZSequenceElement* pQueued = Plain(24, &mActor, 8);
    // The element is only registered with the manager and has not reached the actor, so Stop must
    // look through the queue as well as at the current element.
    mManager.RegisterSequenceElementToGo(pQueued);
    mActor.Stop(8);
    EXPECT_EQ(pIdle->mulState, kRunning);
    EXPECT_EQ(pQueued->mulState, kStopped);

    RZSequenceElement* pWork = Plain(24, &mActor, 8);
    // Class 8 replaces the idle element of class 9, so this second Stop meets real work and leaves
    // the actor without a current element.
    ASSERT_TRUE(mActor.Instruct(pWork));
    mActor.Stop(8);
    EXPECT_EQ(pWork->mulState, kStopped);
    EXPECT_EQ(mActor.mpCurrentElement, nullptr);
}

TEST_F(ActorInstruct, CommandsCarriedOutAtOnceEndDone)
{
    // 31 stops what the actor does, 156 and 157 substitute an animation.
    RZSequenceElement* pWork = Current(8);
    RZSequenceElement* pStop = Plain(31, &mActor);
    // The command takes effect within this call, with no tick of the manager or the actor. The
    // work in hand ends stopped while the stopping element itself ends done.
    EXPECT_TRUE(pStop->ExecutedImmediately());
    EXPECT_EQ(pWork->mulState, kStopped);
    EXPECT_EQ(pStop->mulState, kDone);

    auto* pReplace = Own(new RZSequenceElementGeneric(1, 156, &mActor));
    // Property 33 is the code to replace and 34 its substitute, so 23 becomes 19. Restoring needs
    // only 33, and a code without a substitute gives itself back.
    pReplace->SetProperty(33, 23u);
    pReplace->SetProperty(34, 19u);
    EXPECT_TRUE(pReplace->ExecutedImmediately());
    EXPECT_EQ(mActor.GetSprite()->GetReplacement(23), 19u);
    auto* pRestore = Own(new RZSequenceElementGeneric(1, 157, &mActor));
    pRestore->SetProperty(33, 23u);
    EXPECT_TRUE(pRestore->ExecutedImmediately());
    EXPECT_EQ(mActor.GetSprite()->GetReplacement(23), 23u);
    EXPECT_EQ(pRestore->mulState, kDone);

    // Without a script class the message goes nowhere but to a report on the error stream. The
    // element still ends done rather than refused.
    auto* pMessage = Own(new RZSequenceElementGeneric(1, 14, &mActor));
    ::testing::internal::CaptureStderr();
    EXPECT_TRUE(pMessage->ExecutedImmediately());
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("Can't process a send message command on a npc without a script class"),
              std::string::npos);
    EXPECT_EQ(pMessage->mulState, kDone);
}

TEST_F(ActorInstruct, ATeleportPlacesTheActorAndLetsItWait)
{
    RZSectorMotionArea* pRoom = mLevel.AddRoom(position_test::Rectangle(0, 0, 200, 200));
    mLevel.Finish();
    mActor.PlaceAt(KWGeoPoint2D(20, 20), 0, pRoom);
    RZSequenceElement* pWork = Current(8);
    RZSequenceElementMovement* pJump = Move(37, &mActor, KWGeoPoint2D(150, 120));
    pJump->mDestination.mpSector = pRoom;
    EXPECT_TRUE(pJump->ExecutedImmediately());
    EXPECT_EQ(pWork->mulState, kStopped);
    EXPECT_EQ(mWorld.mulTeleportFlags, 0x1u);
    // The actor must stand exactly on the destination held by the element. The point asked for, x
    // = 150, is only required to lie within 10 of it, which leaves room for an adjusted
    // destination.
    EXPECT_FLOAT_EQ(mActor.GetSprite()->GetPositionMap().x, pJump->mDestination.x);
    EXPECT_FLOAT_EQ(mActor.GetSprite()->GetPositionMap().y, pJump->mDestination.y);
    EXPECT_NEAR(mActor.GetSprite()->GetPositionMap().x, 150.0f, 10.0f);
    ASSERT_NE(mActor.mpIdleElement, nullptr);
    EXPECT_EQ(mActor.mpCurrentElement, mActor.mpIdleElement) << "the idle element went at once";
    EXPECT_EQ(pJump->mulState, kDone);
}

TEST_F(ActorInstruct, TheEndOfAMoveOutOfTheLevelDeactivatesTheActor)
{
    struct Case
    {
        KWGeoPoint2D mAt;
        bool mbActive;
    };
    // Both moves carry the route option and differ only in where they end. At (100, 100) the actor
    // stays active and its map entry is marked; at x = -30 it lies outside the level and is
    // deactivated.
    for (const Case& c : {Case{{100, 100}, true}, Case{{-30, 100}, false}})
    {
        Actor actor{RZElementType::kCivilian, false};
        actor.PlaceAt(c.mAt);
        RZSequenceElementMovement* p = Move(32, &actor, c.mAt, RZMovementFlag::kRouteOption);
        ASSERT_TRUE(actor.Instruct(p));
        // Where the walk took it.
        actor.PlaceAt(c.mAt);
        // A goal other than zero is planted so that the reset at the end of the move can be seen.
        actor.GetSprite()->mptGoal = KWGeoPoint2D(5, 5);
        // Setting the state is enough to run the actor's clean-up; no tick is needed.
        p->SetState(kDone, 0);
        EXPECT_EQ(actor.mbActive, c.mbActive);
        EXPECT_EQ(actor.mbOutOfMap, !c.mbActive);
        EXPECT_EQ(actor.GetSprite()->mabMapEntry[1], c.mbActive);
        EXPECT_EQ(actor.mpCurrentElement, nullptr);
        EXPECT_FLOAT_EQ(actor.GetSprite()->mptGoal.x, 0.0f);
    }
}
}  // namespace

namespace
{
TEST_F(ActorInstruct, MovingActionStatesWalkOrRun)
{
    struct Case
    {
        RZactionState mulFrom;
        bool mbFromThree;
        bool mbToThree;
        RZactionState mulTo;
    };
    // In these rows the second flag decides: true gives 3 and false gives 2, whatever the first
    // flag says. States 4 and 7 are kept, so {7, false, true} stays at 7.
    const Case aCases[] = {
        {3, true, false, 2}, {3, false, true, 3}, {0, false, true, 3}, {1, false, false, 2},
        {2, false, true, 3}, {6, false, false, 2}, {4, true, true, 4}, {7, false, true, 7},
    };
    for (const Case& c : aCases)
    {
        mActor.mulActionState = c.mulFrom;
        mActor.SetMovingActionState(c.mbFromThree, c.mbToThree);
        EXPECT_EQ(mActor.mulActionState, c.mulTo) << c.mulFrom << c.mbFromThree << c.mbToThree;
    }
}

TEST_F(ActorInstruct, AfterAFlightTheScriptZonesLearnWhoIsInThem)
{
    auto* pZone = new RZSectorScript;
    for (const KWGeoPoint2D& v : position_test::Rectangle(100, 100, 150, 150))
    {
        // The zone is assembled by hand, so its bounding box is grown along with the corners, up
        // to the square from 100 to 150.
        pZone->AddLast(v);
        pZone->mBoundingBox.Expand(v);
    }
    mLevel.mGrid.AddSector(pZone, 0, true);
    mLevel.Finish();
    mActor.PlaceAt(KWGeoPoint2D(120, 120));
    mActor.UpdateScriptSectorsAfterFlight();
    EXPECT_EQ(pZone->mlistOccupants.Size(), 1);
    mActor.UpdateScriptSectorsAfterFlight();
    EXPECT_EQ(pZone->mlistOccupants.Size(), 1) << "an occupant that stays is not crossed again";
    // (20, 20) lies outside the zone, so the next update has to take the actor off the list of
    // occupants.
    mActor.PlaceAt(KWGeoPoint2D(20, 20));
    mActor.UpdateScriptSectorsAfterFlight();
    EXPECT_EQ(pZone->mlistOccupants.Size(), 0);
}
}  // namespace
