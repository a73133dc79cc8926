// The civilian's brain on the patrol level: the rows of its three tables,
// horrified looks and flight, surrender, reporters' photographs, hostages,
// escorts, the never-surrender flag, state changes and the script filter,
// mission start, return to duty while busy and the periodic work.
#include "DutyTestSupport.h"
#include "FilterTestSupport.h"

#include <memory>
#include <vector>

#include "RZArtificialBonhomie.h"
#include "RZElementActorSoldier.h"
#include "RZSequenceElement.h"

using AI = RZArtificialIntelligence;
using duty_test::DutySuite;

namespace
{
// A civilian that can be escorted.
class Civilian : public npc_test::NPC
{
public:
    using NPC::NPC;
    // The pointer alone holds the escort state, so tests begin and end an escort by writing
    // mpEscorter, and SetEscorter ignores its second argument.
    bool IsEscorted() override { return mpEscorter != nullptr; }
    RZElementActorHuman* GetEscorter() const override { return mpEscorter; }
    void SetEscorter(RZElementActorHuman* pHuman, bool) override { mpEscorter = pHuman; }
    RZElementActorHuman* mpEscorter = nullptr;
};

RZnoise Noise(RZnoiseType type, const KWGeoPoint2D& point, RZElement* pSource, RZSector* pSector)
{
    RZnoise noise;
    noise.mulType = type;
    noise.mLocation = RZLocation(point, 0, pSector);
    noise.mpSource = pSource;
    return noise;
}

// A test builds its humans with the helpers, sends stimuli through Think and then reads the
// brain's state, its timer and the launched commands. ForgetLaunched goes between steps so that
// Commands() shows just what the latest step launched. Many tests write the state fields directly
// to reach a table row without playing the way there.
class CivilianBrain : public DutySuite
{
protected:
    // Civilians get the brain the AI's own factory makes for them.
    CivilianBrain() { mFactory.Install(); }

    // The default point matters: the directions and distances that the tests expect are counted
    // from (300, 300). Reporters share the one profile held by the fixture.
    Civilian& MakeCivilian(const KWGeoPoint2D& point = {300.0f, 300.0f}, bool bReporter = false)
    {
        Civilian& civilian = MakeNPC<Civilian>(point, RZElementType::kCivilian);
        if (bReporter)
            civilian.mpStateHuman->mpProfile = &mReporter;
        return civilian;
    }
    // Casting to a reference throws when the brain is of another class, so a test stops here
    // rather than going on with a null pointer.
    static RZArtificialBonhomie& B(RZElementActorNPC& npc) { return dynamic_cast<RZArtificialBonhomie&>(npc.GetBrain()); }
    // A human holding an object of the type: a soldier stands for the law (camp 1), a civilian for a gangster.
    npc_test::NPC& Armed(uint32_t ulKind, RZtypeObject type, const KWGeoPoint2D& point = {320.0f, 300.0f})
    {
        npc_test::NPC& human = MakeNPC(point, ulKind);
        // The fixture owns the object and the human holds a raw pointer. Growing the vector moves
        // the unique_ptrs, not the objects, so pointers handed out earlier stay valid.
        mvecObjects.push_back(std::make_unique<human_test::Object>(&mProfiles.Object(type, 1)));
        human.mpHeldObject = mvecObjects.back().get();
        human.mpHeldObject->mbActive = true;
        return human;
    }
    RZElementActorSoldier& Soldier(uint32_t ulHumanType, const KWGeoPoint2D& point)
    {
        mvecSoldiers.push_back(std::make_unique<RZElementActorSoldier>());
        RZElementActorSoldier& soldier = *mvecSoldiers.back();
        // The human type enters through the profile and is what tells a policeman from a gangster
        // in the hostage test, as both are soldiers.
        soldier.Create(&mProfiles.Fighter("MAFIA Short", ulHumanType), false);
        Put(static_cast<npc_test::NPC&>(static_cast<RZElementActorNPC&>(soldier)), point);
        mEngine.marraySoldiers.InsertLast(&soldier);
        return soldier;
    }
    // The civilian sees the human as an enemy.
    static void Sees(Civilian& civilian, RZElementActorHuman& human)
    {
        civilian.AddDetectable(&human, RZDetectableKind::kHostileHuman);
        // The entry to mark is taken to be the last one, which AddDetectable has just appended; on
        // an empty list the index would be -1.
        RZDetectableList& list = civilian.mlDetectables[RZDetectableKind::kHostileHuman];
        list[static_cast<int32_t>(list.GetSize()) - 1].mbSeen = true;
    }
    struct Expect
    {
        uint32_t mulState;
        uint32_t mulSubstate;
    };
    static ::testing::AssertionResult InState(RZArtificialBonhomie& b, Expect expect)
    {
        if (b.mCurrentState == expect.mulState && b.mCurrentSubstate == expect.mulSubstate)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "state " << b.mCurrentState << " substate " << b.mCurrentSubstate;
    }
    // 0 stands for no armed timer. Otherwise it is the ticks left: a deadline of 159 at tick 100
    // gives 59. The subtraction is unsigned, so a deadline already past would read as a huge
    // number.
    uint32_t TimerLeft(RZArtificialBonhomie& b) const { return b.mbTimerArmed ? b.mulTimerDeadline - mWorld.mulTick : 0; }

    RZArtificialIntelligenceFactory mFactory;
    RZProfileHuman mReporter = [] {
        RZProfileHuman profile;
        profile.mulHumanType = RZArtificialBonhomie::kulHumanReporter;
        return profile;
    }();
    std::vector<std::unique_ptr<human_test::Object>> mvecObjects;
    std::vector<std::unique_ptr<RZElementActorSoldier>> mvecSoldiers;
};

// A new brain still has its start flag set; InitOneAI clears it, as a later test checks. The last
// line uses the pointer form of dynamic_cast, which gives nullptr for another class instead of
// throwing.
TEST_F(CivilianBrain, TheFactoryGivesEveryCivilianThisBrainAndItStartsInTheDefaultState)
{
    RZArtificialBonhomie& b = B(MakeCivilian());
    EXPECT_EQ(b.mCurrentState, uint32_t{AISTATE_DEFAULT});
    EXPECT_TRUE(b.mbStartFlag);
    EXPECT_TRUE(b.mbMayGoAway);
    b.DontGoAway(true);
    EXPECT_FALSE(b.mbMayGoAway);
    EXPECT_EQ(dynamic_cast<RZArtificialBonhomie*>(&MakeNPC({10.0f, 10.0f}).GetBrain()), nullptr);
}

// The same weapon at the same place gives two results, so the holder decides. The gangster's club
// then runs the whole course: a horrified look with a drawn length, whose timer starts the flight.
TEST_F(CivilianBrain, AClubOfTheLawIsIgnoredAGangstersClubHorrifiesFor50To59TicksThenTheCivilianFlees)
{
    Civilian& civilian = MakeCivilian();
    RZArtificialBonhomie& b = B(civilian);
    npc_test::NPC& policeman = Armed(RZElementType::kSoldier, RZObjectType::kClub);
    b.Think(EVENT_VIEW, &policeman);
    EXPECT_TRUE(InState(b, {AISTATE_DEFAULT, SUBSTATE_DEFAULT_ONPOST}));
    EXPECT_TRUE(Commands().empty());

    // The look lasts 50 ticks plus the draw here, so 9 gives the longest time, 59.
    brain_test::ScriptedRandom random({9});
    npc_test::NPC& gangster = Armed(RZElementType::kCivilian, RZObjectType::kClub);
    b.Think(EVENT_VIEW, &gangster);
    EXPECT_TRUE(InState(b, {AISTATE_FLEEING, SUBSTATE_FLEEING_LOOKING_HORRIFIED_BEFORE_FLEEING}));
    EXPECT_EQ(b.mpSurrenderedTo, &gangster) << "the primary target";
    EXPECT_EQ(TimerLeft(b), 59u);
    // Command 39 turns the civilian and the second number is the direction: 4 is to the right
    // here, and 8 is down in the hiding test.
    EXPECT_TRUE(LaunchedOnly(39, 4)) << "turned to the gangster on its right";
    ForgetLaunched();

    Tick(civilian, 59);
    EXPECT_EQ(b.mCurrentState, uint32_t{AISTATE_FLEEING});
    EXPECT_EQ(b.mCurrentSubstate, uint32_t{SUBSTATE_FLEEING_PANIC}) << "no flee point: a panic run";
    EXPECT_EQ(static_cast<const KWGeoPoint2D&>(b.mAlertLocation), KWGeoPoint2D(300.0f, 300.0f));
}

// Think tells the brain about the gunman, while Sees enters him in the list of hostile humans in
// sight, which counts when the hands-up timer ends. Deleting that entry is what turns the
// surrender into a flight.
TEST_F(CivilianBrain, AGunMakesTheCivilianSurrenderWhileTheArmedHumanIsInSight)
{
    Civilian& civilian = MakeCivilian();
    RZArtificialBonhomie& b = B(civilian);
    npc_test::NPC& gunman = Armed(RZElementType::kCivilian, RZObjectType::kGun);
    Sees(civilian, gunman);
    b.Think(EVENT_VIEW, &gunman);
    EXPECT_TRUE(InState(b, {AISTATE_SURRENDERING, SUBSTATE_SURRENDERING_HANDS_UP}));
    EXPECT_EQ(b.mpSurrenderedTo, &gunman);
    // Nobody left in sight when the hands-up timer ends: the civilian runs.
    civilian.DeleteDetectable(&gunman, RZDetectableKind::kHostileHuman);
    Tick(civilian, 20);
    EXPECT_EQ(b.mCurrentState, uint32_t{AISTATE_FLEEING});
}

// mpSurrenderedTo is set although nobody surrenders, so it names the primary target and must not
// be read as proof of a surrender. The club, the shot, the body and the wound must then leave the
// substate untouched and launch no command.
TEST_F(CivilianBrain, NeverSurrenderKeepsTheArmedHumanAsTargetAndIgnoresShotsClubsAndBodies)
{
    Civilian& civilian = MakeCivilian();
    RZArtificialBonhomie& b = B(civilian);
    b.mbNeverSurrender = true;
    npc_test::NPC& gunman = Armed(RZElementType::kCivilian, RZObjectType::kGun);
    npc_test::NPC& clubber = Armed(RZElementType::kCivilian, RZObjectType::kClub, {280.0f, 300.0f});
    b.Think(EVENT_VIEW, &gunman);
    EXPECT_EQ(b.mpSurrenderedTo, &gunman);
    b.Think(EVENT_VIEW, &clubber);
    b.Think(EVENT_HEAR, Noise(0, {400.0f, 300.0f}, &gunman, mPatrol.Sector(0)));
    b.Think(EVENT_SEESBODY, &clubber);
    b.Think(EVENT_HURT);
    EXPECT_TRUE(InState(b, {AISTATE_DEFAULT, SUBSTATE_DEFAULT_ONPOST}));
    EXPECT_TRUE(Commands().empty());
    // Found hiding: no surrender either.
    b.mCurrentState = AISTATE_FLEEING;
    b.mCurrentSubstate = SUBSTATE_FLEEING_HIDING;
    b.Think(EVENT_VIEW, &gunman);
    EXPECT_TRUE(InState(b, {AISTATE_FLEEING, SUBSTATE_FLEEING_HIDING}));
    // The reporter's last photo ends in no flight.
    b.mCurrentState = AISTATE_WONDERING;
    b.mCurrentSubstate = SUBSTATE_WONDERING_REPORTER_PHOTOGRAPHING_BODY_NEAR;
    // The timer event is sent by hand, so the substate that a real timer notes when it is armed is
    // written by hand too.
    b.mTimerSubstate = b.mCurrentSubstate;
    b.Think(EVENT_TIMER);
    EXPECT_EQ(b.mCurrentState, uint32_t{AISTATE_WONDERING});
}

// Draws 45 and 13 exceed their spans to show the modulo: 45 % 40 leaves 5 and gives 85, and 13 %
// 10 leaves 3 and gives 13. Draw 39 gives the longest look after a noise, 119. Each row has a new
// civilian, so no state carries over.
TEST_F(CivilianBrain, NoisesAndBodiesGiveTheirOwnHorrifiedTimes)
{
    struct Case
    {
        bool mbNoise;
        RZnoiseType mulNoise;
        int iDraw;
        uint32_t mulTimer;  // 0: no reaction
    };
    const Case aCases[] = {
        {true, 0, 45, 85},   // a shot: 80 + 45 % 40
        {true, 4, 39, 119},  // an explosion
        {true, 1, 0, 0},     // steps do not frighten
        {false, 0, 13, 13},  // a body: 10 + 13 % 10
    };
    for (const Case& c : aCases)
    {
        brain_test::ScriptedRandom random({c.iDraw});
        Civilian& civilian = MakeCivilian();
        RZArtificialBonhomie& b = B(civilian);
        npc_test::NPC& body = MakeNPC({250.0f, 300.0f}, RZElementType::kCivilian);
        if (c.mbNoise)
            b.Think(EVENT_HEAR, Noise(c.mulNoise, {400.0f, 300.0f}, nullptr, mPatrol.Sector(0)));
        else
            b.Think(EVENT_SEESBODY, &body);
        EXPECT_EQ(TimerLeft(b), c.mulTimer) << c.mulNoise << " " << c.mbNoise;
        EXPECT_EQ(b.mCurrentSubstate == SUBSTATE_FLEEING_LOOKING_HORRIFIED_BEFORE_FLEEING, c.mulTimer != 0);
    }
}

// mulPerceiving decides whether the shooter counts as seen, and that picks the row: at 1 the
// reporter photographs at once, at 0 it first walks up to the noise. Both ways end in the
// observing substate with a timer of 100 ticks.
TEST_F(CivilianBrain, AReporterPhotographsAShooterInSightAndWalksToAShotOutOfSight)
{
    Civilian& reporter = MakeCivilian({300.0f, 300.0f}, true);
    RZArtificialBonhomie& b = B(reporter);
    reporter.mulPerceiving = 1;
    npc_test::NPC& shooter = MakeNPC({310.0f, 300.0f}, RZElementType::kCivilian);
    shooter.mbActive = true;
    brain_test::ScriptedRandom random({17});
    b.Think(EVENT_HEAR, Noise(0, {310.0f, 300.0f}, &shooter, mPatrol.Sector(0)));
    EXPECT_TRUE(InState(b, {AISTATE_WONDERING, SUBSTATE_WONDERING_REPORTER_PHOTOGRAPHING_COMBAT}));
    const std::vector<duty_test::Launched> launched = LaunchedElements();
    // An ASSERT, because the next lines index two launched elements that must exist.
    ASSERT_EQ(Commands(), (std::vector<RZcommand>{26, 76}));
    EXPECT_EQ(dynamic_cast<RZSequenceElementGeneric*>(launched[0].mpElement)->GetPropertyAsInteger(9), 7u);
    // The photograph is tied to the human who made the noise, not just to the place it came from.
    EXPECT_EQ(dynamic_cast<RZSequenceElementInteraction*>(launched[1].mpElement)->mpSecondElement, &shooter);
    ForgetLaunched();
    // Another shot while photographing changes nothing.
    b.Think(EVENT_HEAR, Noise(0, {310.0f, 300.0f}, &shooter, mPatrol.Sector(0)));
    EXPECT_TRUE(Commands().empty());
    b.Think(EVENT_DONE);
    EXPECT_TRUE(InState(b, {AISTATE_WONDERING, SUBSTATE_WONDERING_REPORTER_OBSERVING}));
    EXPECT_EQ(TimerLeft(b), 100u);
    Tick(reporter, 100);
    EXPECT_EQ(b.mCurrentState, uint32_t{AISTATE_DEFAULT}) << "observed for a while";
    ForgetLaunched();

    // Out of sight: walk to within 100 of the noise, then observe.
    reporter.mulPerceiving = 0;
    b.Think(EVENT_HEAR, Noise(0, {600.0f, 300.0f}, &shooter, mPatrol.Sector(0)));
    EXPECT_TRUE(InState(b, {AISTATE_WONDERING, SUBSTATE_WONDERING_REPORTER_APPROACHING_NOISE}));
    EXPECT_EQ(Commands(), std::vector<RZcommand>{32});
    EXPECT_FLOAT_EQ(b.mfNearRadius, 100.0f);
    b.Think(EVENT_REACHPOINT);
    EXPECT_TRUE(InState(b, {AISTATE_WONDERING, SUBSTATE_WONDERING_REPORTER_OBSERVING}));
    EXPECT_EQ(TimerLeft(b), 100u);
}

// A different event ends each step: EVENT_DONE the far photograph, EVENT_REACHPOINT the walk, and
// a timer of 50 ticks the near photograph. The alert location is the body's place, whereas a
// civilian horrified by a club flees from its own.
TEST_F(CivilianBrain, AReporterPhotographsABodyFromAfarThenNearThenFlees)
{
    Civilian& reporter = MakeCivilian({300.0f, 300.0f}, true);
    RZArtificialBonhomie& b = B(reporter);
    npc_test::NPC& body = MakeNPC({500.0f, 300.0f}, RZElementType::kSoldier);
    b.Think(EVENT_SEESBODY, &body);
    EXPECT_TRUE(InState(b, {AISTATE_WONDERING, SUBSTATE_WONDERING_REPORTER_PHOTOGRAPHING_BODY_FAR}));
    EXPECT_EQ(static_cast<const KWGeoPoint2D&>(b.mAlertLocation), KWGeoPoint2D(500.0f, 300.0f));
    EXPECT_EQ(Commands(), (std::vector<RZcommand>{26, 76}));
    ForgetLaunched();
    b.Think(EVENT_DONE);
    EXPECT_TRUE(InState(b, {AISTATE_WONDERING, SUBSTATE_WONDERING_REPORTER_APPROACHING_BODY}));
    EXPECT_EQ(Commands(), std::vector<RZcommand>{32});
    b.Think(EVENT_REACHPOINT);
    EXPECT_TRUE(InState(b, {AISTATE_WONDERING, SUBSTATE_WONDERING_REPORTER_PHOTOGRAPHING_BODY_NEAR}));
    EXPECT_EQ(reporter.GetPosture(), 15u);
    EXPECT_EQ(TimerLeft(b), 50u);
    Tick(reporter, 50);
    EXPECT_EQ(b.mCurrentState, uint32_t{AISTATE_FLEEING});
    // A reporter never reacts to what humans hold.
    b.mCurrentState = AISTATE_DEFAULT;
    b.mCurrentSubstate = SUBSTATE_DEFAULT_ONPOST;
    b.Think(EVENT_VIEW, &Armed(RZElementType::kCivilian, RZObjectType::kGun));
    EXPECT_EQ(b.mCurrentState, uint32_t{AISTATE_DEFAULT});
}

// Whether a hostage stays or flees is decided when the horrified look ends. The cop and the
// gangster are both active and near, so the human type in the profile makes the difference.
TEST_F(CivilianBrain, AHostageStaysWhileAnEvilSoldierIsInViewAndFleesWithoutOne)
{
    Civilian& hostage = MakeCivilian();
    RZArtificialBonhomie& b = B(hostage);
    b.mbHostage = true;
    hostage.mulPerceiving = 1;
    RZElementActorSoldier& cop = Soldier(RZHumanType::kCop, {310.0f, 300.0f});
    cop.mbActive = true;
    // Hostages do not react to what they see.
    b.Think(EVENT_VIEW, &Armed(RZElementType::kCivilian, RZObjectType::kGun));
    EXPECT_EQ(b.mCurrentState, uint32_t{AISTATE_DEFAULT});

    // Brings the hostage to the end of a horrified look: back on duty, a shot, then the timer
    // event by hand, so that the drawn time does not matter. A failed ASSERT_EQ returns from this
    // lambda, not from the test.
    const auto Frighten = [&] {
        b.mCurrentState = AISTATE_DEFAULT;
        b.mCurrentSubstate = SUBSTATE_DEFAULT_ONPOST;
        b.Think(EVENT_HEAR, Noise(0, {400.0f, 300.0f}, nullptr, mPatrol.Sector(0)));
        ASSERT_EQ(b.mCurrentSubstate, uint32_t{SUBSTATE_FLEEING_LOOKING_HORRIFIED_BEFORE_FLEEING});
        b.mTimerSubstate = b.mCurrentSubstate;
        b.Think(EVENT_TIMER);
    };
    Frighten();
    EXPECT_EQ(b.mCurrentState, uint32_t{AISTATE_FLEEING}) << "a policeman is no evil enemy";
    RZElementActorSoldier& gangster = Soldier(RZHumanType::kGangster, {300.0f, 310.0f});
    gangster.mbActive = true;
    Frighten();
    EXPECT_EQ(b.mCurrentState, uint32_t{AISTATE_DEFAULT}) << "stays";
    // Found hiding, a hostage does not surrender.
    b.mCurrentState = AISTATE_FLEEING;
    b.mCurrentSubstate = SUBSTATE_FLEEING_HIDING;
    b.Think(EVENT_VIEW, &gangster);
    EXPECT_EQ(b.mCurrentState, uint32_t{AISTATE_FLEEING});
}

// Noise of type 1 leaves a civilian on duty unmoved, but a hider turns to it and waits 100 ticks.
// A horrified civilian turns as well but gets no timer.
TEST_F(CivilianBrain, TheHidingAndHorrifiedRowsFaceTheNoiseAndFoundHidersSurrender)
{
    Civilian& civilian = MakeCivilian();
    RZArtificialBonhomie& b = B(civilian);
    b.mCurrentState = AISTATE_FLEEING;
    b.mCurrentSubstate = SUBSTATE_FLEEING_HIDING;
    b.Think(EVENT_HEAR, Noise(1, {300.0f, 400.0f}, nullptr, mPatrol.Sector(0)));
    EXPECT_TRUE(LaunchedOnly(39, 8)) << "faces the noise below";
    EXPECT_EQ(TimerLeft(b), 100u);
    ForgetLaunched();
    b.mCurrentSubstate = SUBSTATE_FLEEING_LOOKING_HORRIFIED_BEFORE_FLEEING;
    // Cleared by hand, as the hiding row has just armed it; otherwise the check below could not
    // tell that this row arms none.
    b.mbTimerArmed = false;
    b.Think(EVENT_HEAR, Noise(1, {400.0f, 300.0f}, nullptr, mPatrol.Sector(0)));
    EXPECT_TRUE(LaunchedOnly(39, 4));
    EXPECT_FALSE(b.mbTimerArmed);
    ForgetLaunched();

    // The finder is a soldier without a gun, so it is being found on the flee point, not the
    // weapon, that makes the civilian surrender.
    npc_test::NPC& finder = Armed(RZElementType::kSoldier, RZObjectType::kNix);
    Sees(civilian, finder);
    b.mCurrentSubstate = SUBSTATE_FLEEING_HIDING_ON_FLEE_POINT;
    b.Think(EVENT_VIEW, &finder);
    EXPECT_TRUE(InState(b, {AISTATE_SURRENDERING, SUBSTATE_SURRENDERING_HANDS_UP}));
}

TEST_F(CivilianBrain, StopPanicAndHurtRows)
{
    Civilian& civilian = MakeCivilian();
    RZArtificialBonhomie& b = B(civilian);
    b.Think(EVENT_STOP);
    EXPECT_EQ(TimerLeft(b), 100u);
    b.mCurrentState = AISTATE_SLEEPING;
    // Disarmed first, so that the timer left over from the default state is not taken for a
    // reaction of the sleeper.
    b.mbTimerArmed = false;
    b.Think(EVENT_STOP);
    EXPECT_FALSE(b.mbTimerArmed) << "a sleeper does not stop";

    b.mCurrentState = AISTATE_DEFAULT;
    npc_test::NPC& spreader = MakeNPC({300.0f, 250.0f}, RZElementType::kCivilian);
    // The stimulus carries the human who spreads the panic, and the centre is taken from that
    // human's place, not from the civilian's.
    b.Think(EVENT_PANIC, &spreader);
    EXPECT_EQ(b.mPanicCentre, KWGeoPoint2D(300.0f, 250.0f)) << "the spreader's ground position";
    EXPECT_EQ(b.mCurrentState, uint32_t{AISTATE_FLEEING});

    // Hurt: the escort ends and the civilian flees from where it stands.
    Civilian& escorted = MakeCivilian({200.0f, 200.0f});
    escorted.mpEscorter = &spreader;
    B(escorted).Think(EVENT_HURT);
    EXPECT_EQ(escorted.mpEscorter, nullptr);
    EXPECT_EQ(static_cast<const KWGeoPoint2D&>(B(escorted).mAlertLocation), KWGeoPoint2D(200.0f, 200.0f));
    EXPECT_EQ(B(escorted).mCurrentState, uint32_t{AISTATE_FLEEING});
}

// The gun, the shot, the body and the unreachable point each have a reaction in an unescorted
// civilian; here the escorted substate must outlast them.
TEST_F(CivilianBrain, AnEscortedCivilianIgnoresThreatsAndStaysEscortedUntilTheEscortEnds)
{
    Civilian& civilian = MakeCivilian();
    RZArtificialBonhomie& b = B(civilian);
    npc_test::NPC& escorter = MakeNPC({280.0f, 300.0f}, RZElementType::kCivilian);
    civilian.mpEscorter = &escorter;
    b.Think(EVENT_ESCORT_START);
    EXPECT_TRUE(InState(b, {AISTATE_DEFAULT, SUBSTATE_DEFAULT_ESCORTED}));
    b.Think(EVENT_VIEW, &Armed(RZElementType::kCivilian, RZObjectType::kGun));
    b.Think(EVENT_HEAR, Noise(0, {400.0f, 300.0f}, nullptr, mPatrol.Sector(0)));
    b.Think(EVENT_SEESBODY, &escorter);
    b.Think(EVENT_COULDNT_REACHPOINT);
    EXPECT_TRUE(InState(b, {AISTATE_DEFAULT, SUBSTATE_DEFAULT_ESCORTED}));
    EXPECT_EQ(b.EventSeesObjectStandardProcedure(nullptr), &escorter);
    b.Think(EVENT_RETURN_TO_DUTY);
    EXPECT_TRUE(InState(b, {AISTATE_DEFAULT, SUBSTATE_DEFAULT_ESCORTED}));

    // The escorter is cleared before the event, because with one still set a return to duty keeps
    // the escorted substate, as checked just above.
    civilian.mpEscorter = nullptr;
    b.Think(EVENT_ESCORT_END);
    EXPECT_EQ(b.mCurrentSubstate, uint32_t{SUBSTATE_DEFAULT_ONPOST}) << "the present place became the post";
    // Unescorted, an unreachable point is a return to duty.
    b.mCurrentSubstate = SUBSTATE_DEFAULT_ENROUTE;
    b.Think(EVENT_COULDNT_REACHPOINT);
    EXPECT_EQ(b.mCurrentSubstate, uint32_t{SUBSTATE_DEFAULT_ONPOST});
}

// Reaching the point and failing to reach it count alike as the end of a run. With 2 runs left the
// mark stays at 5, with 0 it is cleared, so it lasts until the final run is over.
TEST_F(CivilianBrain, APanicRunThatEndsWithNoRunsLeftClearsThePanicMark)
{
    Civilian& civilian = MakeCivilian();
    RZArtificialBonhomie& b = B(civilian);
    for (const RZstimulusType type : {EVENT_REACHPOINT, EVENT_COULDNT_REACHPOINT})
    {
        b.mCurrentState = AISTATE_FLEEING;
        b.mCurrentSubstate = SUBSTATE_FLEEING_PANIC;
        b.mubPanicRunsLeft = 2;
        b.muwPanicMark = 5;
        b.Think(type);
        EXPECT_EQ(b.muwPanicMark, 5) << type;
        b.mubPanicRunsLeft = 0;
        b.Think(type);
        EXPECT_EQ(b.muwPanicMark, 0) << type;
    }
}

TEST_F(CivilianBrain, ExpectedEventsOutsideTheTableDoNothing)
{
    Civilian& civilian = MakeCivilian();
    RZArtificialBonhomie& b = B(civilian);
    for (const uint32_t ulSubstate : {uint32_t{SUBSTATE_SLEEPING_AWAKENING}, uint32_t{SUBSTATE_DEFAULT_SCRIPT_DRIVEN},
                                      uint32_t{SUBSTATE_WONDERING_REPORTER_OBSERVING}, uint32_t{112}})
    {
        // The state is matched to the substate only roughly: below 8 it is sleeping, otherwise
        // wondering, even for the script-driven one. What is pinned down is that the substate
        // survives both events. 112 has no name in the vocabulary and must pass through without
        // effect as well.
        b.mCurrentState = ulSubstate < 8 ? AISTATE_SLEEPING : AISTATE_WONDERING;
        b.mCurrentSubstate = ulSubstate;
        b.Think(EVENT_REACHPOINT);
        b.Think(EVENT_DONE);
        EXPECT_EQ(b.mCurrentSubstate, ulSubstate);
    }
    EXPECT_TRUE(Commands().empty());
}

TEST_F(CivilianBrain, FitAgainAndTheScriptsGoOnReturnToDutyOrWalkOn)
{
    Civilian& civilian = MakeCivilian();
    RZArtificialBonhomie& b = B(civilian);
    b.mCurrentState = AISTATE_SLEEPING;
    b.mCurrentSubstate = SUBSTATE_SLEEPING_UNCONSCIOUS;
    b.Think(EVENT_FITAGAIN);
    EXPECT_EQ(b.mCurrentState, uint32_t{AISTATE_DEFAULT});

    // A queued view is replayed; the civilian it horrified is no longer on duty.
    brain_test::ScriptedRandom random({0});
    npc_test::NPC& gangster = Armed(RZElementType::kCivilian, RZObjectType::kClub);
    // A stimulus kept back for later. The go-on event drains this queue before it resumes the
    // duty, and here the replayed club puts the civilian into a horrified look, so the duty is not
    // resumed.
    RZstimulus queued;
    queued.mulCode = EVENT_VIEW;
    queued.mpElement = &gangster;
    b.mlistStimuli.push_back(queued);
    b.mCurrentSubstate = SUBSTATE_DEFAULT_ONPOST;
    b.Think(EVENT_AFTER_SCRIPT_GO_ON);
    EXPECT_TRUE(b.mlistStimuli.empty());
    EXPECT_TRUE(InState(b, {AISTATE_FLEEING, SUBSTATE_FLEEING_LOOKING_HORRIFIED_BEFORE_FLEEING}));

    // On a route it walks on to the next waypoint.
    ForgetLaunched();
    b.mCurrentState = AISTATE_DEFAULT;
    b.mbOnRoute = true;
    b.mPath.Init(static_cast<int32_t>(duty_test::kPlain));
    b.mPath.SetCurrentWaypointIndex(0);
    b.Think(EVENT_AFTER_SCRIPT_GO_ON);
    EXPECT_TRUE(InState(b, {AISTATE_DEFAULT, SUBSTATE_DEFAULT_ENROUTE}));
    EXPECT_EQ(b.mPath.GetCurrentWaypointIndex(), 1u);
    EXPECT_EQ(Commands(), std::vector<RZcommand>{32});

    // Without a route, back to the post.
    ForgetLaunched();
    // -1 leaves the civilian without a path. The last check rules out the en-route substate and
    // leaves open which other one is taken.
    b.mPath.Init(-1);
    b.mbOnRoute = false;
    b.Think(EVENT_AFTER_SCRIPT_GO_ON);
    EXPECT_EQ(b.mCurrentState, uint32_t{AISTATE_DEFAULT});
    EXPECT_NE(b.mCurrentSubstate, uint32_t{SUBSTATE_DEFAULT_ENROUTE});
}

// While the human is busy the call splits in two. The panic mark is cleared at once, but the duty
// waits: the bit of value 2 in the lock mask holds the brain, the event goes into the human's
// queue, and the substate stays as it was.
TEST_F(CivilianBrain, ReturnToDutyWhileBusyHoldsTheBrainAndQueuesItself)
{
    Civilian& civilian = MakeCivilian();
    RZArtificialBonhomie& b = B(civilian);
    b.muwPanicMark = 3;
    b.mCurrentSubstate = SUBSTATE_FLEEING_HIDING;
    civilian.SetStates(4, 0);
    ASSERT_TRUE(civilian.IsTooBusyToThinkNow());
    b.ReturnToDuty(0);
    EXPECT_EQ(b.muwPanicMark, 0);
    EXPECT_NE(b.mubLockMask & 2, 0);
    EXPECT_EQ(civilian.Queued(), std::vector<uint32_t>{EVENT_RETURN_TO_DUTY});
    EXPECT_EQ(b.mCurrentSubstate, uint32_t{SUBSTATE_FLEEING_HIDING});
}

// A plain world: the first script machine alive installs the filter's native.
class CivilianFilter : public ::testing::Test
{
protected:
    // The factory must be installed before the civilian gets its brain, which is why the civilian
    // is made here through a pointer. mTarget is a plain member, built before this body runs; it
    // serves as a target, and the test does not use its brain.
    CivilianFilter()
    {
        mFactory.Install();
        mpCivilian = std::make_unique<npc_test::NPC>(RZElementType::kCivilian);
        mpCivilian->GiveState();
        mpCivilian->InitializeScript("Guard");
        mTarget.GiveState();
    }
    // Members are built in this order and destroyed in reverse, so the bindings and the script
    // image outlast the civilian whose script uses them.
    filter_test::FilterBindings mBindings;
    filter_test::FilterImage mImage;
    brain_test::BrainWorld mWorld;
    RZArtificialIntelligenceFactory mFactory;
    std::unique_ptr<npc_test::NPC> mpCivilian;
    npc_test::NPC mTarget{RZElementType::kCivilian};
};

// The filter is asked once per call even when the state stays the same, which the repeated seeking
// row shows. The alert follows the new state, so it can fall as well as rise.
TEST_F(CivilianFilter, SetStateAsksTheFilterOnEveryCallSetsTheAlertAndKeepsTheTimer)
{
    auto& b = dynamic_cast<RZArtificialBonhomie&>(mpCivilian->GetBrain());
    b.mpSurrenderedTo = &mTarget;
    b.LaunchTimer(30);
    const auto Handle = [](RZElementActorHuman* p) {
        return static_cast<int32_t>(VMCore::mHandleRegistry.GetHandle(static_cast<RZLevelElement*>(p)));
    };
    struct Case
    {
        RZaIState mState;
        RZalert mAlert;
    };
    b.mAlertStatus = ALERT_RED;
    const Case aCases[] = {{AISTATE_ATTACKING, ALERT_RED},     {AISTATE_SEEKING, ALERT_YELLOW},
                           {AISTATE_SEEKING, ALERT_YELLOW},    {AISTATE_MENACING, ALERT_YELLOW},
                           {AISTATE_SURRENDERING, ALERT_GREEN}, {AISTATE_FLEEING, ALERT_YELLOW},
                           {AISTATE_WONDERING, ALERT_GREEN},    {AISTATE_SLEEPING, ALERT_GREEN}};
    for (const Case& c : aCases)
    {
        filter_test::gvecCalls.clear();
        b.SetState(c.mState, SUBSTATE_DEFAULT_ONPOST);
        ASSERT_EQ(filter_test::gvecCalls.size(), 1u) << c.mState;
        // The code is 100 plus the raw state, not the reordered number that AIStateCode returns.
        EXPECT_EQ(filter_test::gvecCalls[0].mslCode, static_cast<int32_t>(100 + c.mState));
        // Up to AISTATE_SEEKING the subject is the civilian itself; for the later states it is the
        // target in mpSurrenderedTo. The comparison relies on the order of the enumerators.
        EXPECT_EQ(filter_test::gvecCalls[0].mslSubject,
                  Handle(c.mState <= AISTATE_SEEKING ? mpCivilian.get() : &mTarget));
        EXPECT_EQ(b.mAlertStatus, c.mAlert) << c.mState;
        EXPECT_EQ(b.mCurrentState, uint32_t{c.mState});
        EXPECT_EQ(b.mlistLogLines.Get(b.mlistLogLines.Size() - 1).mKind, LOGLINE_STATE_CHANGE);
    }
    EXPECT_TRUE(b.mbTimerArmed) << "a state change keeps the timer";
}

TEST_F(CivilianBrain, InitOneAITakesTheObjectsLyingAtItsFeetAndStartsOnItsPost)
{
    // The first draw is the start action's bored time.
    brain_test::ScriptedRandom random({0, 45});
    Civilian& civilian = MakeCivilian({300.0f, 300.0f});
    civilian.GetSprite()->mulHeading = 6;
    RZArtificialBonhomie& b = B(civilian);
    // Lays a club on the ground in the civilian's sector and enters it in the world's element
    // list, where InitOneAI finds it. The position is computed after the location is set, because
    // it follows from it.
    const auto Lying = [&](float fX) {
        mvecObjects.push_back(std::make_unique<human_test::Object>(&mProfiles.Object(RZObjectType::kClub, 1)));
        human_test::Object& object = *mvecObjects.back();
        object.GetSprite()->SetLocation(RZLocation(KWGeoPoint2D(fX, 300.0f), 0, mPatrol.Sector(0)));
        object.GetSprite()->ComputePositionAll();
        mWorld.mlistElements.InsertLast(&object);
        return &object;
    };
    // The first two fix the reach: 5 to the side is taken, 6 is not. The third lies exactly at the
    // feet but goes to another human before InitOneAI runs, so nearness does not override
    // ownership.
    RZElementObject* pNear = Lying(305.0f);
    RZElementObject* pFar = Lying(306.0f);
    RZElementObject* pOwned = Lying(300.0f);
    npc_test::NPC& owner = MakeNPC({10.0f, 10.0f}, RZElementType::kCivilian);
    owner.TakeObject(pOwned);
    b.InitOneAI();
    // The list holds raw pointers to objects that the fixture owns, so it is emptied as soon as
    // InitOneAI has used it.
    mWorld.mlistElements.Clear();
    EXPECT_TRUE(civilian.HasInventoryObject(pNear));
    EXPECT_FALSE(civilian.HasInventoryObject(pFar));
    EXPECT_TRUE(owner.HasInventoryObject(pOwned));
    EXPECT_FALSE(civilian.HasInventoryObject(pOwned));
    EXPECT_EQ(civilian.mulBrainValue, 6u);
    EXPECT_FALSE(b.mbStartFlag);
    EXPECT_FALSE(b.mbOnRoute);
    EXPECT_TRUE(InState(b, {AISTATE_DEFAULT, SUBSTATE_DEFAULT_ONPOST}));
    EXPECT_EQ(TimerLeft(b), 25u) << "20 + 45 % 40";
    EXPECT_EQ(b.mTimerSubstate, uint32_t{SUBSTATE_DEFAULT_ONPOST});

    // With a route it walks it.
    Civilian& walker = MakeCivilian({100.0f, 100.0f});
    // Set before InitOneAI, which chooses between post and route by it. The walker first has to
    // get to the route, hence the go-to-route substate and not the en-route one.
    B(walker).mslPatrolPath = duty_test::kPlain;
    B(walker).InitOneAI();
    EXPECT_TRUE(B(walker).mbOnRoute);
    EXPECT_EQ(B(walker).mCurrentSubstate, uint32_t{SUBSTATE_DEFAULT_GOTOROUTE});
}

TEST_F(CivilianBrain, The16thFrameTurnsTheHorrifiedCivilianAndSendsAnIdleWalkerAgain)
{
    Civilian& civilian = MakeCivilian();
    RZArtificialBonhomie& b = B(civilian);
    b.mCurrentState = AISTATE_FLEEING;
    b.mCurrentSubstate = SUBSTATE_FLEEING_LOOKING_HORRIFIED_BEFORE_FLEEING;
    civilian.GetSprite()->mulHeading = 0;
    // The draw picks the turn: 0 is one direction less, 1 none and 2 one more. From heading 0 the
    // first wraps round to 15. The launched turns are not carried out here, so the heading is
    // still 0 at the next call.
    brain_test::ScriptedRandom random({0, 2, 1});
    for (const int32_t slExpected : {15, 1})
    {
        b.The16thFrame(16);
        EXPECT_TRUE(LaunchedOnly(39, slExpected));
        ForgetLaunched();
    }
    b.The16thFrame(16);
    EXPECT_TRUE(Commands().empty()) << "already facing 0";

    // On the route, idle: the fourth check at 64-frame steps moves it again.
    b.mCurrentState = AISTATE_DEFAULT;
    b.mCurrentSubstate = SUBSTATE_DEFAULT_ENROUTE;
    // The walk is repeated towards the last target, so the target and its flags must be there. A
    // null mpCurrentElement is what makes the walker idle.
    b.mLastGoToTarget = RZLocation(KWGeoPoint2D(400.0f, 300.0f), 0, mPatrol.Sector(0));
    b.muwLastGoToFlags = 1;
    civilian.mpCurrentElement = nullptr;
    // Frame 80 is no multiple of 64 and does not count, so these four calls bring the counter to
    // 3. Frame 256 is then the fourth counted check: it sends the walk again and puts the counter
    // back to 0.
    for (const uint32_t ulFrame : {64u, 80u, 128u, 192u})
        b.The16thFrame(ulFrame);
    EXPECT_EQ(b.muwPeriodicCounter, 3);
    EXPECT_TRUE(Commands().empty());
    b.The16thFrame(256);
    EXPECT_EQ(b.muwPeriodicCounter, 0);
    EXPECT_EQ(Commands(), std::vector<RZcommand>{32});
    ForgetLaunched();
    // Any other substate resets the count.
    b.The16thFrame(320);
    // Frame 320 was counted in the en-route substate, so the 0 expected below comes from the reset
    // and is not left over from frame 256.
    b.mCurrentSubstate = SUBSTATE_DEFAULT_ONPOST;
    b.The16thFrame(384);
    EXPECT_EQ(b.muwPeriodicCounter, 0);
}
}  // namespace
