// The soldier brain's record: what the factory makes, the mission start, the
// side effects of a state change, attitude, opinions, the gun on duty,
// re-arming from the ground and from weapon stocks, and giving up a surrender.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "KWGeoBoundingBox2D.h"
#include "RZAIPoints.h"
#include "SoldierTestSupport.h"

namespace
{
using soldier_test::Logged;
using soldier_test::Soldier;

class SoldierRecord : public soldier_test::SoldierSuite
{
protected:
    // The soldier at (500, 500) facing the given sector.
    Soldier& Guard(uint32_t ulHeading = 0) { return MakeSoldier({500.0f, 500.0f}, 1, ulHeading); }
    // The elements launched for the soldier: command and the object of property 2.
    struct Command
    {
        RZcommand mulCommand;
        RZElement* mpObject;
        // Lets whole vectors of commands be compared in one expectation.
        bool operator==(const Command& other) const
        {
            return mulCommand == other.mulCommand && mpObject == other.mpObject;
        }
    };
    // Keeps only the elements of the generic kind, as the cast yields null for others. Walks and
    // turns of other kinds therefore do not disturb an exact comparison.
    std::vector<Command> ObjectCommands()
    {
        std::vector<Command> vec;
        for (const duty_test::Launched& l : LaunchedElements())
            if (auto* p = dynamic_cast<RZSequenceElementGeneric*>(l.mpElement))
                vec.push_back({l.mulCommand, p->GetPropertyAsPointerToElement(2)});
        return vec;
    }
};

TEST_F(SoldierRecord, TheFactoryGivesSoldiersTheMalignityCountedGreen)
{
    Soldier& soldier = Guard();
    Soldier& other = MakeSoldier({600.0f, 500.0f});
    // Both soldiers count as green from the moment they are made, before any mission start has
    // run.
    EXPECT_EQ(RZArtificialIntelligence::muwGreenAlertSoldiers.load(), 2u);
    // The null from the cast shows that a civilian gets a brain of another class.
    EXPECT_EQ(dynamic_cast<RZArtificialMalignity*>(&MakeCivilian({100.0f, 100.0f}).GetBrain()), nullptr);

    RZArtificialMalignity& brain = M(soldier);
    EXPECT_EQ(brain.mCurrentState, AISTATE_DEFAULT);
    // For both paths -1 stands for none; a real path number replaces it in the tests further down.
    EXPECT_EQ(brain.mslPatrolPath, -1);
    EXPECT_EQ(brain.mslAlertPath, -1);
    EXPECT_EQ(brain.mubReservedByte2, 1u);
    EXPECT_EQ(brain.muwStartValue, 0u);
    EXPECT_EQ(brain.mpCoverPoint, nullptr);
    EXPECT_TRUE(brain.mlistSeekRoute.empty());
    // The body reads attitude and battle flag through the brain port.
    brain.SetAttitude(ATTITUDE_COWARD);
    // Set on the soldier's own brain and read back below through the general one, which shows the
    // two names share one value.
    brain.mbFightMode = true;
    EXPECT_EQ(soldier.GetAttitude(), 4u);
    EXPECT_TRUE(soldier.GetBrain().mbBattle);
    // The private seek points belong to the brain (the leak check sees them go).
    M(other).mpDirectedSeekPoint = new RZSeekPoint;
    M(other).mpCentreSeekPoint = new RZSeekPoint;
}

// Legal status 3 is enough by itself, whatever the state. Otherwise two things must hold together:
// the fight flag, and a state of seeking or attacking. Menacing with the flag set is not enough.
TEST_F(SoldierRecord, FairGameInSelfDefenceIsLegalStatusThreeOrTheFightWhileSeekingOrAttacking)
{
    Soldier& soldier = Guard();
    RZArtificialMalignity& brain = M(soldier);
    struct Case
    {
        uint32_t mulLegal;
        RZaIState mState;
        bool mbFight;
        bool mbFair;
    };
    const Case cases[] = {
        {3, AISTATE_DEFAULT, false, true},   {0, AISTATE_SEEKING, true, true},  {0, AISTATE_ATTACKING, true, true},
        {0, AISTATE_ATTACKING, false, false}, {0, AISTATE_MENACING, true, false}, {0, AISTATE_DEFAULT, true, false},
    };
    for (const Case& c : cases)
    {
        soldier.mulLegalStatus = c.mulLegal;
        brain.mCurrentState = c.mState;
        brain.mbFightMode = c.mbFight;
        EXPECT_EQ(soldier.CanBeKilledInSelfDefence(), c.mbFair) << c.mulLegal << " " << c.mState << " " << c.mbFight;
    }
}

TEST_F(SoldierRecord, MissionStartRecordsLifeFacingWeaponsGrenadeAndThePlayerCharacters)
{
    // The heading of 5 comes back below as the soldier's brain value, so the facing at mission
    // start is what gets recorded.
    Soldier& soldier = Guard(5);
    soldier.mpStateHuman->mslLifePoints = 77;
    human_test::Object& gun = MakeObject(RZObjectType::kGun, RZObjectSubtype::kRevolver, &soldier);
    // Belongs to no weapon kind and must be missing from the recorded list.
    MakeObject(RZObjectType::kStuff, 0, &soldier);
    MakeObject(RZObjectType::kClub, RZObjectSubtype::kBat, &soldier);
    MakeObject(RZObjectType::kAmmo, RZObjectSubtype::kShotgun, &soldier);
    MakeObject(RZObjectType::kThrowable, RZObjectSubtype::kGrenade, &soldier);
    std::vector<human_test::PC*> pcs;
    // The characters stand at different places and are made in order, so that each slot can be
    // checked against its own one.
    for (int i = 0; i < 6; ++i)
        pcs.push_back(&MakePC({100.0f + 10.0f * static_cast<float>(i), 100.0f}));
    RZArtificialMalignity& brain = M(soldier);
    // Both opinions start out above none, so the mission start has to be seen clearing them.
    brain.marrOpinionsAboutPCs[4].mslOpinion = 2;
    brain.mOpinionOfOthers = 1;

    brain.InitOneAI();

    EXPECT_EQ(brain.mulStartLifePoints, 77u);
    EXPECT_EQ(brain.mulStartLifePoints2, 77u);
    EXPECT_EQ(brain.muwStartValue, 50u);
    EXPECT_EQ(soldier.mulBrainValue, 5u);
    // Four weapons give five entries. The gun adds one for its ammunition, put before the gun
    // itself, although no revolver ammunition is carried; the shotgun ammunition is an object of
    // its own.
    const std::vector<RZinitialWeaponInfo> expected = {
        {RZObjectType::kAmmo, RZObjectSubtype::kRevolver}, {RZObjectType::kGun, RZObjectSubtype::kRevolver},
        {RZObjectType::kClub, RZObjectSubtype::kBat},      {RZObjectType::kAmmo, RZObjectSubtype::kShotgun},
        {RZObjectType::kThrowable, RZObjectSubtype::kGrenade},
    };
    // Stops the test on a wrong length, since the loop below reads the list by index.
    ASSERT_EQ(brain.mlistInitialWeapons.Size(), static_cast<int32_t>(expected.size()));
    for (size_t ul = 0; ul < expected.size(); ++ul)
        EXPECT_EQ(brain.mlistInitialWeapons.Get(static_cast<int32_t>(ul)), expected[ul]) << ul;
    EXPECT_EQ(brain.mbHasGrenade, 1u);
    for (int i = 0; i < RZArtificialMalignity::kslPCSlots; ++i)
    {
        EXPECT_EQ(brain.marrOpinionsAboutPCs[i].mpPC, pcs[static_cast<size_t>(i)]) << i;
        EXPECT_EQ(brain.marrOpinionsAboutPCs[i].mslOpinion, 0) << i;
    }
    EXPECT_EQ(brain.mOpinionOfOthers, 0);
    // Attitude 0 shows no weapon: the post starts without the gun in hand.
    EXPECT_EQ(soldier.mpHeldObject, nullptr);
    EXPECT_NE(&gun, nullptr);

    // Without a grenade the flag is clear.
    Soldier& bare = MakeSoldier({300.0f, 300.0f});
    // Set beforehand, so that the 0 afterwards is the work of the mission start.
    M(bare).mbHasGrenade = 1;
    M(bare).InitOneAI();
    EXPECT_EQ(M(bare).mbHasGrenade, 0u);
    EXPECT_EQ(M(bare).mlistInitialWeapons.Size(), 0);
}

// Binding the path and starting the round are separate steps. A lock on the brain holds back only
// the second, while a path that cannot be walked is not bound at all.
TEST_F(SoldierRecord, MissionStartBindsAFitPatrolPathAndStartsTheRoundOnlyWhenFree)
{
    struct Case
    {
        const char* mpszName;
        int32_t mslPath;
        bool mbUnfit;
        // Any bit set holds the brain; the case with 4 keeps its path but does not set out.
        uint8_t mubLock;
        bool mbOnRoute;
        int32_t mslBound;
        bool mbEnRoute;  // SetState(1, 14) logged
    };
    const Case cases[] = {
        {"no path", -1, false, 0, false, -1, false},
        {"a path", 5, false, 0, true, 5, true},
        {"a held brain", 5, false, 4, true, 5, false},
        {"a path through a wall", 5, true, 0, false, -1, false},
    };
    for (const Case& c : cases)
    {
        Soldier& soldier = Guard();
        RZArtificialMalignity& brain = M(soldier);
        brain.mslPatrolPath = c.mslPath;
        brain.mubLockMask = c.mubLock;
        if (c.mbUnfit)
        {
            // The cast replaces only the place of the waypoint and leaves the rest. A straight
            // line at y 730 from x 600 to 900 runs through the obstacle between 700 and 760. The
            // waypoints stay moved, so this case has to come last.
            static_cast<RZLocation&>(*Waypoint(5, 0)) = RZLocation({600.0f, 730.0f}, 0, mPatrol.Sector(0));
            static_cast<RZLocation&>(*Waypoint(5, 1)) = RZLocation({900.0f, 730.0f}, 0, mPatrol.Sector(0));
        }
        ::testing::internal::CaptureStderr();
        // The output is captured and dropped, because a path found unfit may write a message that
        // does not matter here.
        brain.InitOneAI();
        ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(brain.mbOnRoute, c.mbOnRoute) << c.mpszName;
        EXPECT_EQ(brain.mPath.GetPathNumber(), c.mslBound) << c.mpszName;
        // Looks through the whole log and not at the present substate, so a later change within
        // the same call cannot hide the start of the round.
        const std::vector<uint32_t> states = Logged(brain, LOGLINE_STATE_CHANGE);
        const bool bEnRoute =
            std::find(states.begin(), states.end(), SUBSTATE_DEFAULT_ENROUTE) != states.end();
        EXPECT_EQ(bEnRoute, c.mbEnRoute) << c.mpszName;
        if (c.mbOnRoute && !c.mbEnRoute)
        {
            // The held brain gets its timer set for standing on post in place of the round.
            EXPECT_EQ(brain.mTimerSubstate, SUBSTATE_DEFAULT_ONPOST) << c.mpszName;
        }
    }
}

TEST_F(SoldierRecord, MissionStartFreesASoldierFromAnObstacleOrReportsHimStuck)
{
    // Rubbing the obstacle over (700, 700) to (760, 760).
    Soldier& inside = MakeSoldier({695.0f, 730.0f});
    // A box of 10 to each side reaches from x 685 to 705 and so overlaps the obstacle that begins
    // at 700.
    inside.GetSprite()->mboxMove = KWGeoBoundingBox2D(-10.0f, -10.0f, 10.0f, 10.0f);
    M(inside).InitOneAI();
    const KWGeoPoint2D freed = inside.GetSprite()->GetPositionMap();
    // At 690 the box ends exactly at 700, so this is the furthest east he can stand beside the
    // obstacle.
    EXPECT_LE(freed.x, 690.0f) << freed.x << ", " << freed.y;
    EXPECT_TRUE(mSoldierEngine.mvecBadBoxes.empty());
    // The post is where he was put.
    EXPECT_EQ(inside.mlocPost.x, freed.x);

    // A box wider than the level fits nowhere.
    Soldier& giant = MakeSoldier({300.5f, 400.0f});
    // The odd half in his position shows two things below: the message gives it as 300, without
    // the fraction, and the soldier himself is left where he was.
    giant.GetSprite()->mboxMove = KWGeoBoundingBox2D(-3000.0f, -3000.0f, 3000.0f, 3000.0f);
    ::testing::internal::CaptureStderr();
    M(giant).InitOneAI();
    const std::string strLog = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(strLog.find("NPC at position (300, 400) stuck in obstacle, unable to find a good position for him."),
              std::string::npos)
        << strLog;
    EXPECT_NE(strLog.find("RZartificialmalignity"), std::string::npos) << strLog;
    // A soldier who cannot be freed is reported to the engine once, besides the message.
    ASSERT_EQ(mSoldierEngine.mvecBadBoxes.size(), 1u);
    EXPECT_EQ(giant.GetSprite()->GetPositionMap().x, 300.5f);
}

// Seeking and the reaction time of an attack leave the alert as it is. The other attacking
// substate and the arrest raise it to red, and the remaining states lower it to green.
TEST_F(SoldierRecord, SetStateLogsDisarmsAndSetsTheAlertLevelByState)
{
    struct Case
    {
        RZaIState mState;
        RZsubstate mSubstate;
        RZalert mAlert;
    };
    // From yellow, so that "unchanged" shows.
    const Case cases[] = {
        {AISTATE_SEEKING, SUBSTATE_SEEKING_SEEKPOINT, ALERT_YELLOW},
        {AISTATE_ATTACKING, SUBSTATE_ATTACKING_SHOOTING, ALERT_RED},
        {AISTATE_ATTACKING, SUBSTATE_ATTACKING_REACTIONTIME, ALERT_YELLOW},
        {AISTATE_MENACING, SUBSTATE_MENACING_ARRESTING_ENEMY, ALERT_RED},
        {AISTATE_SLEEPING, SUBSTATE_SLEEPING_AWAKENING, ALERT_GREEN},
        {AISTATE_DEFAULT, SUBSTATE_DEFAULT_ONPOST, ALERT_GREEN},
        {AISTATE_WONDERING, SUBSTATE_WONDERING_WATCHING, ALERT_GREEN},
        {AISTATE_FLEEING, SUBSTATE_FLEEING_RUN_FOR_HELP, ALERT_GREEN},
        {AISTATE_SURRENDERING, SUBSTATE_SURRENDERING_HANDS_UP, ALERT_GREEN},
    };
    Soldier& soldier = Guard();
    RZArtificialMalignity& brain = M(soldier);
    for (const Case& c : cases)
    {
        // Every case starts again from yellow with a running timer, because the one before has
        // changed both.
        brain.SetAlertStatus(ALERT_YELLOW, 0);
        brain.mbTimerArmed = true;
        brain.SetState(c.mState, c.mSubstate);
        EXPECT_EQ(brain.mAlertStatus, c.mAlert) << c.mSubstate;
        EXPECT_FALSE(brain.mbTimerArmed) << c.mSubstate;
        EXPECT_EQ(brain.mCurrentState, c.mState);
        EXPECT_EQ(brain.mCurrentSubstate, c.mSubstate);
        // The log is not cleared between cases, so only its newest entry belongs to this change.
        EXPECT_EQ(Logged(brain, LOGLINE_STATE_CHANGE).back(), c.mSubstate);
    }
    // The cases passed through red and ended in green. The shared counter must follow both ways,
    // or a soldier would remain counted as red.
    EXPECT_EQ(RZArtificialIntelligence::muwRedAlertSoldiers.load(), 0u);
}

// Awakening still belongs to the sleeping state, so moving there wakes nothing. Only the change to
// another state turns detection on.
TEST_F(SoldierRecord, SetStateWakesDetectionOnlyOnLeavingSleep)
{
    Soldier& soldier = Guard();
    RZArtificialMalignity& brain = M(soldier);
    brain.SetState(AISTATE_SLEEPING, SUBSTATE_SLEEPING_UNCONSCIOUS);
    // Cleared by hand, so that a 1 further down can only come from a change of state.
    soldier.mulPerceiving = 0;
    brain.SetState(AISTATE_SLEEPING, SUBSTATE_SLEEPING_AWAKENING);
    EXPECT_EQ(soldier.mulPerceiving, 0u);
    brain.SetState(AISTATE_WONDERING, SUBSTATE_WONDERING_LOOKING_1);
    EXPECT_EQ(soldier.mulPerceiving, 1u);
    // Cleared once more to show that going from one waking state to another leaves detection
    // alone.
    soldier.mulPerceiving = 0;
    brain.SetState(AISTATE_DEFAULT, SUBSTATE_DEFAULT_ONPOST);
    EXPECT_EQ(soldier.mulPerceiving, 0u);
}

TEST_F(SoldierRecord, SetStateKeepsTheCoverPointOnlyInTheCoverSubstates)
{
    Soldier& soldier = Guard();
    RZArtificialMalignity& brain = M(soldier);
    RZCoverPoint cover;
    // The kept substates do not form one range: 75 lies between them and releases the point, as do
    // the neighbours 70 and 77.
    const uint32_t keep[] = {71, 72, 73, 74, 76};
    const uint32_t release[] = {62, 70, 75, 77, 60, 25};
    for (uint32_t ul : keep)
    {
        cover.mbOccupied = true;
        brain.mpCoverPoint = &cover;
        brain.SetState(AISTATE_ATTACKING, static_cast<RZsubstate>(ul));
        EXPECT_EQ(brain.mpCoverPoint, &cover) << ul;
        EXPECT_TRUE(cover.mbOccupied) << ul;
    }
    for (uint32_t ul : release)
    {
        // The previous pass has freed the point, so it must be taken again before each change.
        cover.mbOccupied = true;
        brain.mpCoverPoint = &cover;
        // 25 is a substate of wondering, so it needs that state; the others belong to attacking.
        brain.SetState(ul == 25 ? AISTATE_WONDERING : AISTATE_ATTACKING, static_cast<RZsubstate>(ul));
        EXPECT_EQ(brain.mpCoverPoint, nullptr) << ul;
        // Letting go also clears the mark on the point itself, or it would stay taken with nobody
        // in it. The last pass leaves the brain without a pointer to this local object.
        EXPECT_FALSE(cover.mbOccupied) << ul;
    }
}

TEST_F(SoldierRecord, TheAlertPathIsTakenOnceOnFirstLeavingForAnotherState)
{
    Soldier& soldier = Guard();
    RZArtificialMalignity& brain = M(soldier);
    brain.mslAlertPath = 5;
    // The default state is the one to be left, so entering it does not yet use up the alert path.
    brain.SetState(AISTATE_DEFAULT, SUBSTATE_DEFAULT_ENROUTE);
    EXPECT_EQ(brain.mbAlertPathTaken, 0u);
    EXPECT_EQ(brain.mPath.GetPathNumber(), -1);

    brain.SetState(AISTATE_SEEKING, SUBSTATE_SEEKING_SEEKPOINT);
    EXPECT_EQ(brain.mbAlertPathTaken, 1u);
    EXPECT_TRUE(brain.mbOnRoute);
    EXPECT_EQ(brain.mPath.GetPathNumber(), 5);
    // Moves on along the path as a marker: binding it again would lose this index, so finding 2
    // after the next change shows that it was left alone.
    brain.mPath.SetCurrentWaypointIndex(2);
    brain.SetState(AISTATE_ATTACKING, SUBSTATE_ATTACKING_SHOOTING);
    EXPECT_EQ(brain.mPath.GetCurrentWaypointIndex(), 2u);

    // Without an alert path nothing is bound.
    Soldier& other = MakeSoldier({200.0f, 200.0f});
    // The flag stays clear for him, since it records a path taken and not merely a change of
    // state.
    M(other).SetState(AISTATE_SEEKING, SUBSTATE_SEEKING_SEEKPOINT);
    EXPECT_EQ(M(other).mbAlertPathTaken, 0u);
    EXPECT_FALSE(M(other).mbOnRoute);
}

TEST_F(SoldierRecord, ANewAttitudeForgetsTheEnemiesSeenOnlyWhileOnDutyWonderingOrSeeking)
{
    // One character serves for all the soldiers made in the loop.
    human_test::PC& pc = MakePC({520.0f, 500.0f});
    const RZaIState states[] = {AISTATE_DEFAULT, AISTATE_WONDERING, AISTATE_SEEKING, AISTATE_ATTACKING,
                                AISTATE_SLEEPING};
    for (RZaIState state : states)
    {
        Soldier& soldier = Guard();
        soldier.AddDetectable(&pc, RZDetectableKind::kHostileHuman);
        // Marks the enemy as seen without running detection, so there is something to forget.
        soldier.mlDetectables[RZDetectableKind::kHostileHuman][0].mbSeen = true;
        // Assigned directly, so that the side effects of SetState do not mix with those of the new
        // attitude.
        M(soldier).mCurrentState = state;
        M(soldier).SetAttitude(ATTITUDE_ZEALOUS);
        EXPECT_EQ(M(soldier).mAttitude, 2u);
        // A soldier in a fight or asleep keeps his enemies. In the other three states they have to
        // be noticed again, now under the new attitude.
        EXPECT_EQ(soldier.IsEnemySeen(0), state == AISTATE_ATTACKING || state == AISTATE_SLEEPING) << state;
    }
}

TEST_F(SoldierRecord, OpinionsOfPlayerCharactersLiveInTheirSlotsAndOnlyGrow)
{
    human_test::PC& first = MakePC({100.0f, 100.0f});
    human_test::PC& second = MakePC({120.0f, 100.0f});
    Soldier& soldier = Guard();
    Soldier& friendly = MakeSoldier({200.0f, 200.0f}, 1);
    Soldier& gangster = MakeSoldier({220.0f, 200.0f}, 0);
    RZArtificialMalignity& brain = M(soldier);
    // Hands out the slots to the two characters who exist by now. The next one is made on purpose
    // after this call.
    brain.InitializeOpinionsAboutPCs();
    human_test::PC& late = MakePC({140.0f, 100.0f});

    brain.UpdateOpinionAboutHuman(&second, OPINION_WARNED);
    // A hostile opinion ranks below a warned one, so this second update must not replace the
    // first.
    brain.UpdateOpinionAboutHuman(&second, OPINION_HOSTILE);
    brain.UpdateOpinionAboutHuman(&first, OPINION_HOSTILE);
    brain.UpdateOpinionAboutHuman(&late, OPINION_WARNED);
    // A null human is accepted and changes nothing.
    brain.UpdateOpinionAboutHuman(nullptr, OPINION_WARNED);
    EXPECT_EQ(brain.GetOpinionAboutHuman(&first), OPINION_HOSTILE);
    EXPECT_EQ(brain.GetOpinionAboutHuman(&second), OPINION_WARNED);
    // A character who came after the slots were handed out has none.
    EXPECT_EQ(brain.GetOpinionAboutHuman(&late), OPINION_NONE);

    // Everybody else shares one opinion, which the soldier's own camp never gets.
    brain.UpdateOpinionAboutHuman(&gangster, OPINION_HOSTILE);
    brain.UpdateOpinionAboutHuman(&friendly, OPINION_NONE);
    EXPECT_EQ(brain.mOpinionOfOthers, OPINION_HOSTILE);
    EXPECT_EQ(brain.GetOpinionAboutHuman(&gangster), OPINION_HOSTILE);
    // The shared opinion is hostile by now, yet someone of the same camp is still answered with
    // none: the camp is looked at before the shared value.
    EXPECT_EQ(brain.GetOpinionAboutHuman(&friendly), OPINION_NONE);
    EXPECT_EQ(brain.GetOpinionAboutHuman(nullptr), OPINION_NONE);
}

TEST_F(SoldierRecord, ReturningToDutyPutsAwayAGunThatTheAttitudeDoesNotShow)
{
    Soldier& soldier = Guard();
    RZArtificialMalignity& brain = M(soldier);
    human_test::Object& gun = MakeObject(RZObjectType::kGun, RZObjectSubtype::kRevolver, &soldier);
    // The attitude is still the starting one, which shows no weapon, so the gun in hand
    // contradicts it.
    soldier.mpHeldObject = &gun;
    brain.mbAlerted = 1;
    brain.mbFightMode = true;
    brain.mCurrentState = AISTATE_ATTACKING;
    brain.ReturnToDuty(0);
    EXPECT_EQ(brain.mbAlerted, 0u);
    EXPECT_FALSE(brain.mbFightMode);
    // Command 50 takes the gun as its object. Since the comparison is with the whole list, no
    // other command with an object may have been launched.
    EXPECT_EQ(ObjectCommands(), (std::vector<Command>{{50, &gun}}));
    EXPECT_EQ(brain.mCurrentState, AISTATE_DEFAULT);
    // He is in the default state but has a step of his own for dealing with the gun.
    EXPECT_EQ(brain.mCurrentSubstate, SUBSTATE_DEFAULT_SHOWING_OR_HIDING_FIREARM);

    // Empty hands, as the attitude wants: the common return to duty.
    ForgetLaunched();
    soldier.mpHeldObject = nullptr;
    // False means that hand and attitude already agree, which lets the caller go on with the
    // ordinary return.
    EXPECT_FALSE(brain.MaybeShowOrHideWeaponAccordingToAttitude());
    EXPECT_TRUE(ObjectCommands().empty());
}

TEST_F(SoldierRecord, TheShoppingListIsWhatTheInventoryLacksOfTheInitialWeapons)
{
    Soldier& soldier = Guard();
    RZArtificialMalignity& brain = M(soldier);
    MakeObject(RZObjectType::kAmmo, RZObjectSubtype::kRevolver, &soldier);
    MakeObject(RZObjectType::kAmmo, RZObjectSubtype::kRevolver, &soldier);
    // Carried but not on the list, so it has nothing to strike out and must not disturb the rest.
    MakeObject(RZObjectType::kClub, RZObjectSubtype::kBat, &soldier);
    KWList<RZinitialWeaponInfo> list;
    for (const RZinitialWeaponInfo& info : {RZinitialWeaponInfo{RZObjectType::kAmmo, RZObjectSubtype::kRevolver},
                                            RZinitialWeaponInfo{RZObjectType::kGun, RZObjectSubtype::kRevolver},
                                            RZinitialWeaponInfo{RZObjectType::kAmmo, RZObjectSubtype::kRevolver},
                                            RZinitialWeaponInfo{RZObjectType::kAmmo, RZObjectSubtype::kRevolver}})
        list.InsertLast(info);
    // Works on the list it is given: each carried object strikes out one matching entry. Three
    // entries for ammunition less two carried leave one, and the gun remains because none is
    // carried.
    brain.CreateShoppingList(list);
    ASSERT_EQ(list.Size(), 2);
    EXPECT_EQ(list.Get(0), (RZinitialWeaponInfo{RZObjectType::kGun, RZObjectSubtype::kRevolver}));
    EXPECT_EQ(list.Get(1), (RZinitialWeaponInfo{RZObjectType::kAmmo, RZObjectSubtype::kRevolver}));
}

// The gun at 200 beats the club at 50 + 500 = 550. The club at 200 + 500 = 700 beats the grenade
// at 1 + 1000 = 1001. At 350 the gun would still be cheaper than the club at 10 + 500 = 510, but
// it lies out of sight.
TEST_F(SoldierRecord, RefillingTakesTheCheapestMissingObjectLyingInView)
{
    // Cost: the largest coordinate distance, +500 for a club, +1000 for a throwable.
    struct Case
    {
        const char* mpszName;
        float mfGun;       // x offset of a lying revolver; 0 = none
        float mfClub;      // of a bat
        float mfGrenade;   // of a grenade
        bool mbGunHeld;    // the revolver is in someone's hand
        // Also the index into the objects made for the case, so the expected one can be looked up
        // directly.
        int iWinner;       // 0 gun, 1 club, 2 grenade, -1 none
    };
    const Case cases[] = {
        {"gun before a near club", 200.0f, 50.0f, 0.0f, false, 0},
        {"club before a grenade at the feet", 0.0f, 200.0f, 1.0f, false, 1},
        {"a grenade alone", 0.0f, 0.0f, 1.0f, false, 2},
        {"a gun out of sight", 350.0f, 10.0f, 0.0f, false, 1},
        {"a held gun is no refill", 50.0f, 0.0f, 0.0f, true, -1},
    };
    for (const Case& c : cases)
    {
        Soldier& soldier = Guard();
        RZArtificialMalignity& brain = M(soldier);
        brain.mlistInitialWeapons.Clear();
        brain.mlistInitialWeapons.InsertLast({RZObjectType::kGun, RZObjectSubtype::kRevolver});
        brain.mlistInitialWeapons.InsertLast({RZObjectType::kClub, RZObjectSubtype::kBat});
        brain.mlistInitialWeapons.InsertLast({RZObjectType::kThrowable, RZObjectSubtype::kGrenade});
        // Places stay null for objects that the case leaves out, which keeps gun, club and grenade
        // at the indexes 0, 1 and 2.
        std::vector<RZElementObject*> objects(3, nullptr);
        // The offset 0 means absent, so a grenade at the feet is given as 1. Each kind lies along
        // one axis only, which makes its offset the largest coordinate distance.
        if (c.mfGun != 0.0f)
            objects[0] = &MakeObject(RZObjectType::kGun, RZObjectSubtype::kRevolver, nullptr, {500.0f + c.mfGun, 500.0f});
        if (c.mfClub != 0.0f)
            objects[1] = &MakeObject(RZObjectType::kClub, RZObjectSubtype::kBat, nullptr, {500.0f, 500.0f + c.mfClub});
        if (c.mfGrenade != 0.0f)
            objects[2] =
                &MakeObject(RZObjectType::kThrowable, RZObjectSubtype::kGrenade, nullptr, {500.0f - c.mfGrenade, 500.0f});
        if (c.mbGunHeld)
            objects[0]->mpHolder = &MakePC({900.0f, 900.0f});
        // A wrong subtype and a hidden one are never taken.
        MakeObject(RZObjectType::kGun, RZObjectSubtype::kRifle, nullptr, {505.0f, 500.0f});
        // At 5 away this bat would cost 505 and win against the one at 10, so the cases with a
        // club fail if hidden objects are considered.
        MakeObject(RZObjectType::kClub, RZObjectSubtype::kBat, nullptr, {500.0f, 505.0f}).mbDisplayed = false;

        const bool bStarted = brain.RefillInventoryWithNearbyObjects();
        EXPECT_EQ(bStarted, c.iWinner >= 0) << c.mpszName;
        if (c.iWinner >= 0)
        {
            // The object to fetch is kept in this field, and the walk is directed to its place.
            EXPECT_EQ(brain.mpDutyClearedElement, objects[static_cast<size_t>(c.iWinner)]) << c.mpszName;
            EXPECT_EQ(brain.mCurrentSubstate, 115u) << c.mpszName;
            EXPECT_EQ(brain.mLastGoToTarget.x, objects[static_cast<size_t>(c.iWinner)]->GetSprite()->GetPositionMap().x);
        }
        // The lying objects have to leave the world, or the next soldier could choose one from
        // this case.
        mWorld.mlistElements.Clear();
    }
}

TEST_F(SoldierRecord, RefillingWalksWhileSeekingRunsWhileAttackingAndFailsOnAnUnreachableObject)
{
    // Seeking and attacking each keep their state and have a substate of their own for fetching.
    // From wondering the soldier goes over to the default state with substate 115.
    struct Case
    {
        RZaIState mState;
        RZsubstate mSubstate;
        uint16_t muwFlags;
    };
    const Case cases[] = {
        {AISTATE_SEEKING, SUBSTATE_SEEKING_TAKING_OBJECT, 0},
        {AISTATE_ATTACKING, SUBSTATE_ATTACKING_TAKING_OBJECT, RZArtificialIntelligence::kuwGotoRun},
        {AISTATE_WONDERING, static_cast<RZsubstate>(115), 0},
    };
    for (const Case& c : cases)
    {
        Soldier& soldier = Guard();
        RZArtificialMalignity& brain = M(soldier);
        // A bat is the only thing he lacks, so the one placed next is certain to be chosen.
        brain.mlistInitialWeapons.InsertLast({RZObjectType::kClub, RZObjectSubtype::kBat});
        MakeObject(RZObjectType::kClub, RZObjectSubtype::kBat, nullptr, {600.0f, 500.0f});
        brain.mCurrentState = c.mState;
        EXPECT_TRUE(brain.RefillInventoryWithNearbyObjects());
        EXPECT_EQ(brain.mCurrentState, c.mState == AISTATE_WONDERING ? AISTATE_DEFAULT : c.mState);
        EXPECT_EQ(brain.mCurrentSubstate, c.mSubstate);
        // Only the attacking soldier runs; the other two go without any flag.
        EXPECT_EQ(brain.muwLastGoToFlags, c.muwFlags);
        mWorld.mlistElements.Clear();
    }
    // Inside a think, an object off the level answers false and leaves no deferred answer.
    Soldier& soldier = MakeSoldier({950.0f, 500.0f});
    RZArtificialMalignity& brain = M(soldier);
    brain.mlistInitialWeapons.InsertLast({RZObjectType::kClub, RZObjectSubtype::kBat});
    MakeObject(RZObjectType::kClub, RZObjectSubtype::kBat, nullptr, {1010.0f, 500.0f});
    // Pretends that a think is under way. The depth is shared by all brains, so it has to go back
    // to 0 right after the call.
    RZArtificialIntelligence::mubThinkMethodRecursionDepth = 1;
    EXPECT_FALSE(brain.RefillInventoryWithNearbyObjects());
    RZArtificialIntelligence::mubThinkMethodRecursionDepth = 0;
    // The caller already has its answer in the return value, so nothing may be left to report the
    // failure a second time.
    EXPECT_FALSE(brain.mbDeferredCouldntReachpoint);
    // Nothing lacking: nothing to do.
    MakeObject(RZObjectType::kClub, RZObjectSubtype::kBat, &soldier);
    EXPECT_FALSE(brain.RefillInventoryWithNearbyObjects());
}

// Two distances matter: a stock qualifies if a missing object lies within 500 of it in its own
// sector, and among those that qualify the one nearest the soldier is taken.
TEST_F(SoldierRecord, TheNearestWeaponStockHoldsAMissingObjectInItsSectorWithin500)
{
    Soldier& soldier = Guard();
    RZArtificialMalignity& brain = M(soldier);
    // The cast sets only the place of the stock. Inserting it into the shared list makes it known
    // to all brains.
    auto stock = [&](float fX, float fY) {
        auto* p = new RZPointWeaponStock;
        static_cast<RZLocation&>(*p) = RZLocation({fX, fY}, 0, mPatrol.Sector(0));
        RZArtificialIntelligence::marrayWeaponStockPoints.InsertLast(p);
        return p;
    };
    RZPointWeaponStock* pNear = stock(520.0f, 500.0f);
    // Never the answer: no shotgun comes within 500 of it, though it is nearer to the soldier than
    // the far one.
    stock(200.0f, 500.0f);
    RZPointWeaponStock* pFar = stock(900.0f, 900.0f);
    brain.mlistInitialWeapons.InsertLast({RZObjectType::kGun, RZObjectSubtype::kShotgun});
    // Stocks exist and a weapon is missing, but without a fitting object beside one there is
    // nowhere to go.
    EXPECT_EQ(brain.GetNearestWeaponStockPoint(), nullptr);

    // Beside the near stock but in another sector, or of another subtype: no use.
    MakeObject(RZObjectType::kGun, RZObjectSubtype::kShotgun, nullptr, {530.0f, 500.0f})
        .GetSprite()
        ->SetLocation(RZLocation({530.0f, 500.0f}, 0, mPatrol.Sector(1)));
    // A rifle is a gun too, but the list asks for a shotgun, and the subtype must match as well.
    MakeObject(RZObjectType::kGun, RZObjectSubtype::kRifle, nullptr, {520.0f, 510.0f});
    EXPECT_EQ(brain.GetNearestWeaponStockPoint(), nullptr);
    // 501 from the near stock, 400 from the far one.
    MakeObject(RZObjectType::kGun, RZObjectSubtype::kShotgun, nullptr, {1021.0f, 500.0f});
    EXPECT_EQ(brain.GetNearestWeaponStockPoint(), pFar);
    // 500 from the near one.
    MakeObject(RZObjectType::kGun, RZObjectSubtype::kShotgun, nullptr, {1020.0f, 500.0f});
    // Exactly 500 still counts. The far stock qualifies as before, so the near one wins because it
    // is closer to the soldier.
    EXPECT_EQ(brain.GetNearestWeaponStockPoint(), pNear);
    // Nothing lacking: no stock.
    MakeObject(RZObjectType::kGun, RZObjectSubtype::kShotgun, &soldier);
    EXPECT_EQ(brain.GetNearestWeaponStockPoint(), nullptr);
    // The list is static and would otherwise carry these stocks into the tests that follow.
    RZArtificialIntelligence::marrayWeaponStockPoints.Destroy();
}

TEST_F(SoldierRecord, GivingUpASurrenderWithNobodyLeftReturnsToDuty)
{
    Soldier& soldier = Guard();
    RZArtificialMalignity& brain = M(soldier);
    brain.mCurrentState = AISTATE_SURRENDERING;
    brain.mCurrentSubstate = SUBSTATE_SURRENDERING_HANDS_UP;
    // Set by hand to give the call something to clear; the state and substate above put him in the
    // middle of a surrender.
    brain.mpSurrenderedTo = &MakePC({520.0f, 500.0f});
    brain.AbandonSurrendering();
    // The pointer must go along with the state, or the brain would keep referring to someone it no
    // longer surrenders to.
    EXPECT_EQ(brain.mpSurrenderedTo, nullptr);
    EXPECT_EQ(brain.mCurrentState, AISTATE_DEFAULT);
}
}  // namespace
