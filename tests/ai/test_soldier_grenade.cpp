/*
 * Tests how a soldier's brain deals with grenades: when it throws one, how it calls out one it
 * sees, how it reacts when warned of one, and what a save keeps of it. The fixtures build the
 * scene and set the brain's fields by hand, so a test can call one decision method directly and
 * then read the substate, the log and the launched elements. The draws for a throw are scripted,
 * which ties the aim to a landing point worked out beforehand. Table tests share one scene and
 * must undo what a case changed before the next one runs.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "GrenadeTestSupport.h"
#include "OrdersTestSupport.h"

namespace
{
using grenade_test::GrenadeSuite;
using ::testing::AnyOf;
using ::testing::Contains;
using ::testing::Not;
using soldier_test::Civilian;
using soldier_test::PC;
using soldier_test::Soldier;

// Inherits the suite's constructors so that a derived fixture can pass the name of another level,
// as the throwing fixtures do.
class SoldierGrenade : public GrenadeSuite
{
protected:
    using GrenadeSuite::GrenadeSuite;
};

// Compares the floats exactly. That works because the expected coordinates are whole numbers,
// which a float holds without rounding.
bool SameIn3D(const KWGeoPoint3D& a, const KWGeoPoint3D& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

// ---- Throwing ---------------------------------------------------------------------

// A soldier of camp 1 at (100, 500) facing two player characters that stand
// still; the flight's end decides where the others stand.
class SoldierGrenadeThrow : public SoldierGrenade
{
protected:
    // The level is a parameter so that the walled fixture can run the same scene elsewhere. The
    // landing is computed in the body, so it belongs to whichever level was loaded.
    explicit SoldierGrenadeThrow(const char* pszLevel = "paths.qdp")
        : SoldierGrenade(pszLevel),
          mSoldier(StillSoldier({100.0f, 500.0f})),
          mTarget(StillPC({400.0f, 500.0f})),
          mOther(StillPC({900.0f, 900.0f})),
          mGrenade(Grenade(&mSoldier)),
          mBrain(M(mSoldier))
    {
        // From here on the body meets the conditions that the gate cases later take away one at a
        // time: the grenade flag, two enemies in the list and a chosen target.
        mBrain.mbHasGrenade = 1;
        mBrain.mlistThem.InsertLast(&mTarget);
        mBrain.mlistThem.InsertLast(&mOther);
        mBrain.mpSurrenderedTo = &mTarget;
        mBrain.mCurrentState = AISTATE_ATTACKING;
        // Shooting is the starting substate, so a refused throw shows as no change and an accepted
        // one as the step to launching.
        mBrain.mCurrentSubstate = SUBSTATE_ATTACKING_SHOOTING;
        // Draws 30 and 10 move the aim by +5 and -15.
        mLanding = Landing(mSoldier, kAim);
    }
    // Places a human by his offset from the landing, not by map position, so the distances in the
    // tables can be read directly against the blast limits.
    void Near(RZElementActorHuman& human, float fDx, float fDy)
    {
        Place(human, {mLanding.x + fDx, mLanding.y + fDy});
        // A human counts as standing still when his flight position equals his position. Moving
        // him alone would leave the two apart.
        human.GetSprite()->mv3FlightPosition3D = human.GetSprite()->GetPosition3D();
    }
    bool Throw()
    {
        // The scripted draws must live until the decision has returned. They are made anew for
        // each call, so every throw gets the same 30 and 10 and ends at mLanding.
        brain_test::ScriptedRandom random({30, 10});
        return mBrain.MaybeLaunchGrenade();
    }

    // The target at (400, 500) moved by the two draws: 400 + 5 and 500 - 15.
    const KWGeoPoint3D kAim{405.0f, 485.0f, 0.0f};
    Soldier& mSoldier;
    PC& mTarget;
    PC& mOther;
    // Members are initialised in the order of declaration, so the soldier has to stand above the
    // grenade made for him and the brain read from him.
    human_test::Object& mGrenade;
    RZArtificialMalignity& mBrain;
    KWGeoPoint3D mLanding;
};

// The target only gives the direction here. The two victims are mOther and the third character, 20
// and about 32 away from the landing.
TEST_F(SoldierGrenadeThrow, TwoVictimsAtTheLandingBringTheThrowAtTheMovedAim)
{
    PC& third = StillPC({0.0f, 0.0f});
    Near(mOther, 20.0f, 0.0f);
    Near(third, -30.0f, 10.0f);
    ASSERT_TRUE(Throw());
    EXPECT_EQ(mBrain.mCurrentState, AISTATE_ATTACKING);
    EXPECT_EQ(mBrain.mCurrentSubstate, SUBSTATE_ATTACKING_LAUNCHING_GRENADE);
    EXPECT_EQ(brain_test::Logged(mBrain, LOGLINE_REMARK_STARTED), std::vector<uint32_t>{3});
    const std::vector<RZSequenceElementGeneric*> launched = Generics();
    ASSERT_EQ(launched.size(), 1u);
    EXPECT_EQ(launched[0]->mulCommand, 55u);
    // The order carries the moved aim and not the landing, which the flight reaches by itself.
    EXPECT_TRUE(SameIn3D(launched[0]->GetPropertyAs3DPoint(5), kAim));
    EXPECT_EQ(launched[0]->GetPropertyAsPointerToElement(0), nullptr);
    EXPECT_EQ(launched[0]->GetPropertyAsPointerToElement(1), &mGrenade);
}

// Each case starts from a scene that would bring a throw and changes it in one respect, so a
// refusal can be put down to that change alone.
TEST_F(SoldierGrenadeThrow, EveryGateAndEveryOneAtTheLandingCanCallItOff)
{
    struct Case
    {
        const char* mpszName;
        // Receives the third character because he is made anew for each case, while the others are
        // reached through the fixture.
        std::function<void(PC& third)> mSetUp;
        bool mbThrown;
    };
    // Radius 200: victims within 80 of the belt point (25 up, the landing 10
    // up), the throw called off by a civilian or a friend within 120.
    const Case cases[] = {
        {"both near", [](PC&) {}, true},
        {"no grenade allowed", [this](PC&) { mBrain.mbHasGrenade = 0; }, false},
        {"a single enemy seen", [this](PC&) {
             // Both victims still stand at the landing, so this case shows that the number of
             // enemies seen is a condition of its own, apart from the number of victims.
             mBrain.mlistThem.Clear();
             mBrain.mlistThem.InsertLast(&mTarget);
         }, false},
        {"no target", [this](PC&) { mBrain.mpSurrenderedTo = nullptr; }, false},
        {"a moving target",
         [this](PC&) { mTarget.GetSprite()->mv3FlightPosition3D.x -= 1.0f; }, false},
        {"the second beyond 0.4 R", [this](PC& third) { Near(third, 100.0f, 0.0f); }, false},
        {"the belt point just within", [this](PC& third) { Near(third, 78.0f, 0.0f); }, true},
        {"the belt point just beyond", [this](PC& third) { Near(third, 79.0f, 0.0f); }, false},
        {"just within further down", [this](PC& third) { Near(third, 0.0f, 78.0f); }, true},
        {"just within further up", [this](PC& third) { Near(third, 0.0f, -78.0f); }, true},
        {"just beyond further up", [this](PC& third) { Near(third, 0.0f, -79.0f); }, false},
        {"the second dead", [](PC& third) { third.mpStateHuman->mslLifePoints = 0; }, false},
        {"a civilian within 0.6 R",
         [this](PC&) { Near(Still(MakeCivilian({0.0f, 0.0f})), 0.0f, 110.0f); }, false},
        {"a civilian beyond 0.6 R",
         [this](PC&) { Near(Still(MakeCivilian({0.0f, 0.0f})), 0.0f, 125.0f); }, true},
        {"a dead civilian", [this](PC&) {
             Civilian& c = Still(MakeCivilian({0.0f, 0.0f}));
             Near(c, 0.0f, 10.0f);
             // With no life points left he no longer protects the spot, though at 10 from the
             // landing he is well inside the 120.
             c.mpStateHuman->mslLifePoints = 0;
         }, true},
        {"a friend within 0.6 R",
         [this](PC&) { Near(StillSoldier({0.0f, 0.0f}, 1), 0.0f, -110.0f); }, false},
        {"a rival soldier is a victim",
         [this](PC& third) {
             // The third character is sent out of the blast first. Only the soldier of camp 2 can
             // then be the second victim beside mOther.
             Near(third, 300.0f, 0.0f);
             Near(StillSoldier({0.0f, 0.0f}, 2), 0.0f, -30.0f);
         },
         true},
    };
    // The height gap between belt and landing is 25 - 10 = 15. At 78 across, the distance is about
    // 79.4 and the victim counts; at 79 it is about 80.4 and he does not. The limits are the same
    // along x and y.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mpszName);
        PC& third = StillPC({0.0f, 0.0f});
        Near(mOther, 20.0f, 0.0f);
        Near(third, -30.0f, 10.0f);
        // Runs after the default placing, so that a case can move the third character again.
        c.mSetUp(third);
        EXPECT_EQ(Throw(), c.mbThrown);
        EXPECT_EQ(Generics().size(), c.mbThrown ? 1u : 0u);
        EXPECT_EQ(brain_test::Logged(mBrain, LOGLINE_REMARK_STARTED).size(), c.mbThrown ? 1u : 0u);
        EXPECT_EQ(mBrain.mCurrentSubstate,
                  c.mbThrown ? SUBSTATE_ATTACKING_LAUNCHING_GRENADE : SUBSTATE_ATTACKING_SHOOTING);
        // Back to the shared start for the next case.
        ForgetLaunched();
        // Drops the third character and whoever else the case brought in, who would otherwise
        // count as victims or bystanders in the next one.
        mWorld.mlistActors.Clear();
        for (auto* p : {static_cast<RZElementActorHuman*>(&mSoldier), static_cast<RZElementActorHuman*>(&mTarget),
                        static_cast<RZElementActorHuman*>(&mOther)})
            mWorld.mlistActors.InsertLast(p);
        mBrain.mlistThem.Clear();
        mBrain.mlistThem.InsertLast(&mTarget);
        mBrain.mlistThem.InsertLast(&mOther);
        mBrain.mbHasGrenade = 1;
        mBrain.mpSurrenderedTo = &mTarget;
        mBrain.mCurrentSubstate = SUBSTATE_ATTACKING_SHOOTING;
        // The remark count above is an exact one, so lines of an earlier throw must not remain.
        mBrain.mlistLogLines.Clear();
        // Undoes the moving target. The other two characters are placed by Near at the start of
        // each pass, but nothing else brings the target back to rest.
        mTarget.GetSprite()->mv3FlightPosition3D = mTarget.GetSprite()->GetPosition3D();
    }
}

TEST_F(SoldierGrenadeThrow, ASoldierWhoseGrenadesAreGoneStopsTrying)
{
    // The flag stays at 1 from the constructor, so the brain has to find out by itself that the
    // grenade is gone.
    mSoldier.mpStateHuman->mvecInventory.clear();
    // A gun keeps the inventory from being empty: what matters is that it holds no grenade.
    Gun(mSoldier);
    Near(mOther, 20.0f, 0.0f);
    EXPECT_FALSE(Throw());
    // With mOther as the only victim the throw would be refused anyway, so the false answer proves
    // little. The flag falling to 0 shows that the inventory was looked at.
    EXPECT_EQ(mBrain.mbHasGrenade, 0);
    EXPECT_TRUE(Generics().empty());
}

// The same throw on the walled level: a wall stands 30 east of the landing
// and another 30 south of it, both from the ground up.
class SoldierGrenadeBehindWalls : public SoldierGrenadeThrow
{
protected:
    SoldierGrenadeBehindWalls() : SoldierGrenadeThrow("walled.qdp") {}
};

TEST_F(SoldierGrenadeBehindWalls, OnlyThoseInAFreeLineFromTheLandingCount)
{
    // Where the walls were set: the flight rolls on past the aim.
    ASSERT_NEAR(mLanding.x, 597.0f, 2.0f);
    // An assertion that stops the test, because the walls are fixed in the level. They stand near
    // x 627 and y 506, and offsets from any other landing would put people on the wrong side of
    // them.
    ASSERT_NEAR(mLanding.y, 476.0f, 2.0f);
    struct Case
    {
        const char* mpszName;
        std::function<void()> mSetUp;
        bool mbThrown;
    };
    // Everyone stands within 0.4 R of the landing; mOther is the first victim.
    const Case cases[] = {
        {"a second enemy in the open", [this] { Near(StillPC({0.0f, 0.0f}), -40.0f, 0.0f); }, true},
        {"a second enemy behind the wall", [this] { Near(StillPC({0.0f, 0.0f}), 40.0f, 0.0f); }, false},
        {"a civilian in the open", [this] {
             // Two victims in the open justify the throw, so the civilian 60 to the north, with no
             // wall between, is what calls it off.
             Near(StillPC({0.0f, 0.0f}), -40.0f, 0.0f);
             Near(Still(MakeCivilian({0.0f, 0.0f})), 0.0f, -60.0f);
         }, false},
        {"a civilian behind the wall", [this] {
             // The same two victims, but now the civilian stands 60 to the east, beyond the wall
             // at 30, and no longer counts although he is within 120.
             Near(StillPC({0.0f, 0.0f}), -40.0f, 0.0f);
             Near(Still(MakeCivilian({0.0f, 0.0f})), 60.0f, 0.0f);
         }, true},
        {"a friend behind the other wall", [this] {
             Near(StillPC({0.0f, 0.0f}), -40.0f, 0.0f);
             Near(StillSoldier({0.0f, 0.0f}, 1), 0.0f, 60.0f);
         }, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mpszName);
        // Less is put back than in the gate test: no case here touches the enemy list, the target
        // or the grenade flag.
        ForgetLaunched();
        mWorld.mlistActors.Clear();
        for (auto* p : {static_cast<RZElementActorHuman*>(&mSoldier), static_cast<RZElementActorHuman*>(&mTarget),
                        static_cast<RZElementActorHuman*>(&mOther)})
            mWorld.mlistActors.InsertLast(p);
        // At 20 east he is still on the near side of the wall at 30, so he counts in each case.
        Near(mOther, 20.0f, 0.0f);
        c.mSetUp();
        EXPECT_EQ(Throw(), c.mbThrown);
        EXPECT_EQ(Generics().size(), c.mbThrown ? 1u : 0u);
    }
}

// ---- Seeing one, the alert ----------------------------------------------------------

TEST_F(SoldierGrenade, ASeenGrenadeOfAnotherIsCalledOutToEverySoldierWithinItsRange)
{
    Soldier& seer = MakeSoldier({100.0f, 500.0f});
    // At 199 from the seer he is just inside the range of 200, while the next soldier at 201 is
    // just outside it.
    Soldier& near = MakeSoldier({299.0f, 500.0f});
    Soldier& far = MakeSoldier({301.0f, 500.0f});
    Soldier& rival = MakeSoldier({100.0f, 400.0f}, 2);
    PC& pc = MakePC({500.0f, 500.0f});
    human_test::Object& gun = Gun(seer);
    struct Case
    {
        const char* mpszName;
        RZElementObject* mpObject;
        RZElementActorHuman* mpThrower;
        bool mbAlert;
    };
    human_test::Object& grenade = Grenade();
    for (const Case& c : {Case{"thrown by a player character", &grenade, &pc, true},
                          Case{"lying unthrown", &grenade, nullptr, true},
                          Case{"his own", &grenade, &seer, false}, Case{"not a grenade", &gun, &pc, false}})
    {
        SCOPED_TRACE(c.mpszName);
        // The checks below expect exactly one call or none, so what the previous case left in the
        // four records has to go.
        for (Soldier* p : {&seer, &near, &far, &rival})
            L(*p).mvecHeard.clear();
        L(seer).mlistLogLines.Clear();
        // The thrower decides the outcome: his own grenade does not alarm the seer, while one
        // without a thrower does.
        static_cast<RZElementObject*>(c.mpObject)->mpThrower = c.mpThrower;
        L(seer).EventSeesObjectStandardProcedure(c.mpObject);
        EXPECT_EQ(brain_test::Logged(L(seer), LOGLINE_REMARK_STARTED),
                  c.mbAlert ? std::vector<uint32_t>{4} : std::vector<uint32_t>{});
        // Camps do not matter: whoever stands within the blast hears it.
        for (Soldier* p : {&seer, &near, &rival})
        {
            const std::vector<RZStimulus>& heard = L(*p).mvecHeard;
            // The seer is among the listeners and gets his own call once. The size is asserted
            // because the first entry is read next.
            ASSERT_EQ(heard.size(), c.mbAlert ? 1u : 0u);
            if (c.mbAlert)
            {
                EXPECT_EQ(heard[0].mType, CALL_GRENADE);
                EXPECT_EQ(heard[0].mulPayloadKind, RZPayloadKind::kObject);
                // The call carries the grenade itself, which tells the listener what to react to.
                EXPECT_EQ(heard[0].mInfo.mpObject, &grenade);
            }
        }
        EXPECT_TRUE(L(far).mvecHeard.empty());
    }
}

// ---- The reaction ------------------------------------------------------------------------

// A soldier of camp 1 at (400, 500) with a gun in hand, warned of a grenade.
class SoldierGrenadeReaction : public SoldierGrenade
{
protected:
    SoldierGrenadeReaction()
        : mSoldier(MakeSoldier({400.0f, 500.0f})),
          mOther(MakeSoldier({600.0f, 600.0f})),
          mGrenade(Grenade()),
          mBrain(L(mSoldier))
    {
        // A pick-up has to empty this hand, which the tests can only show if something is in it.
        mSoldier.mpHeldObject = &Gun(mSoldier);
        mBrain.mCurrentState = AISTATE_ATTACKING;
        mBrain.mCurrentSubstate = SUBSTATE_ATTACKING_GRENADEALERT_REACTIONTIME;
        // The reaction methods take no argument: they find the grenade they were warned of in this
        // field.
        mBrain.mpDutyClearedElement = &mGrenade;
        mGrenade.mulFuse = 130;
        PutAt(mGrenade, {430.0f, 500.0f, 0.0f});
    }
    // Taking is the first of the stages that end in throwing the grenade back, so reaching it
    // shows the decision to pick it up.
    bool Relaunched() const { return mBrain.mCurrentSubstate == SUBSTATE_ATTACKING_GRENADEALERT_TAKING; }

    Soldier& mSoldier;
    Soldier& mOther;
    human_test::Object& mGrenade;
    grenade_test::ListeningMalignity& mBrain;
};

// The limits belong to the allowed side: a fuse of 50 and a distance of 50 still pass, 49 and 51
// do not. A second soldier in one of the approaching, taking or throwing stages keeps this one
// away.
TEST_F(SoldierGrenadeReaction, ALiveGrenadeAtHandIsPickedUpByOneSoldierOnly)
{
    struct Case
    {
        const char* mpszName;
        uint32_t mulFuse;
        float fDistance;
        RZposture mPosture;
        uint32_t mulOtherSubstate;
        bool mbRelaunched;
    };
    const Case cases[] = {
        {"fresh, near, standing", 130, 30.0f, 1, SUBSTATE_ATTACKING_SHOOTING, true},
        {"fuse at 50", 50, 30.0f, 1, SUBSTATE_ATTACKING_SHOOTING, true},
        {"fuse at 49", 49, 30.0f, 1, SUBSTATE_ATTACKING_SHOOTING, false},
        {"gone off", 0, 30.0f, 1, SUBSTATE_ATTACKING_SHOOTING, false},
        {"at 50", 130, 50.0f, 1, SUBSTATE_ATTACKING_SHOOTING, true},
        {"beyond 50", 130, 51.0f, 1, SUBSTATE_ATTACKING_SHOOTING, false},
        {"crouching", 130, 30.0f, 2, SUBSTATE_ATTACKING_SHOOTING, false},
        {"another approaching it", 130, 30.0f, 1, SUBSTATE_ATTACKING_GRENADEALERT_APPROACHING, false},
        {"another taking it", 130, 30.0f, 1, SUBSTATE_ATTACKING_GRENADEALERT_TAKING, false},
        {"another throwing it", 130, 30.0f, 1, SUBSTATE_ATTACKING_GRENADEALERT_THROWING, false},
        {"another after the throw", 130, 30.0f, 1, SUBSTATE_ATTACKING_REACTIONTIME_CIVILIAN_TO_KILL, true},
    };
    // Kept aside because a pick-up takes the gun out of the hand, and the next case needs it there
    // again.
    RZElementObject* pGun = mSoldier.mpHeldObject;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mpszName);
        mGrenade.mulFuse = c.mulFuse;
        PutAt(mGrenade, {400.0f + c.fDistance, 500.0f, 0.0f});
        mSoldier.GetSprite()->SetPosture(c.mPosture);
        L(mOther).mCurrentSubstate = c.mulOtherSubstate;
        EXPECT_EQ(mBrain.MaybeRelaunchGrenade(&mGrenade), c.mbRelaunched);
        EXPECT_EQ(Relaunched(), c.mbRelaunched);
        const std::vector<RZSequenceElementGeneric*> launched = Generics();
        ASSERT_EQ(launched.size(), c.mbRelaunched ? 1u : 0u);
        if (c.mbRelaunched)
        {
            EXPECT_EQ(launched[0]->mulCommand, 57u);
            EXPECT_EQ(launched[0]->GetPropertyAsPointerToElement(1), &mGrenade);
            // The hand is already empty when the decision returns, before the launched order has
            // been carried out.
            EXPECT_EQ(mSoldier.mpHeldObject, nullptr);
        }
        ForgetLaunched();
        mSoldier.mpHeldObject = pGun;
        mBrain.mCurrentSubstate = SUBSTATE_ATTACKING_GRENADEALERT_REACTIONTIME;
    }
}

TEST_F(SoldierGrenadeReaction, OnTheTimerHeRelaunchesRunsForCoverOrPanicsAwayFromIt)
{
    // Too far to pick up: a place out of the blast, or a panic without one.
    PutAt(mGrenade, {460.0f, 500.0f, 0.0f});
    {
        // The shorter range lasts only for this block. With 100 the soldier finds a place out of
        // the blast; with the usual range afterwards he finds none and panics.
        orders_test::GrenadeProfiles profiles;
        profiles.mGrenade.mfRange = 100.0f;
        mBrain.GrenadeReaction();
        EXPECT_EQ(mBrain.mCurrentSubstate, SUBSTATE_ATTACKING_GRENADEALERT_RUNNING);
        EXPECT_EQ(Commands(), std::vector<RZcommand>{32});
    }
    ForgetLaunched();
    mBrain.mCurrentSubstate = SUBSTATE_ATTACKING_GRENADEALERT_REACTIONTIME;
    mBrain.GrenadeReaction();
    EXPECT_EQ(mBrain.mCurrentState, AISTATE_FLEEING);
    EXPECT_EQ(mBrain.mCurrentSubstate, SUBSTATE_FLEEING_PANIC);
    // He flees from the grenade's place on the map, so the centre is a point and the flag for that
    // is set.
    EXPECT_EQ(mBrain.mPanicCentre, mGrenade.GetSprite()->GetPositionMap());
    EXPECT_TRUE(mBrain.mbPanicFromPoint);
    EXPECT_EQ(mBrain.mubPanicRunsLeft, 9);

    ForgetLaunched();
    PutAt(mGrenade, {420.0f, 500.0f, 0.0f});
    // The panic changed the state as well, so both state and substate must go back before the
    // third reaction. At 20 away the grenade is now within reach.
    mBrain.mCurrentState = AISTATE_ATTACKING;
    mBrain.mCurrentSubstate = SUBSTATE_ATTACKING_GRENADEALERT_REACTIONTIME;
    mBrain.GrenadeReaction();
    EXPECT_TRUE(Relaunched());
}

TEST_F(SoldierGrenadeReaction, ThePickedUpGrenadeGoesBackWhereItWasThrownFrom)
{
    Carry(mSoldier, mGrenade);
    mGrenade.mLocationThrow = RZLocation(KWGeoPoint2D(100.0f, 200.0f), 0, mPatrol.Sector(0));
    mBrain.mCurrentSubstate = SUBSTATE_ATTACKING_GRENADEALERT_TAKING;
    mBrain.ThrowGrenadeBack();
    EXPECT_EQ(mBrain.mCurrentSubstate, SUBSTATE_ATTACKING_GRENADEALERT_THROWING);
    // The direction from the soldier to the place of the throw: (100, 200) - (400, 500) = (-300,
    // -300).
    const auto ulSector = static_cast<uint32_t>(KWGeoVector2D(-300.0f, -300.0f).GetSector0to15(0.81915206f));
    EXPECT_EQ(mSoldier.GetSprite()->mulHeading, ulSector);
    // Heading and goal are equal, so no turn is left to do before the throw.
    EXPECT_EQ(mSoldier.GetSprite()->mulGoalHeading, ulSector);
    const std::vector<RZSequenceElementGeneric*> launched = Generics();
    ASSERT_EQ(launched.size(), 1u);
    EXPECT_EQ(launched[0]->mulCommand, 55u);
    // The throw back aims exactly at the recorded place, with none of the random shift of an
    // attacking throw.
    EXPECT_TRUE(SameIn3D(launched[0]->GetPropertyAs3DPoint(5), KWGeoPoint3D(100.0f, 200.0f, 0.0f)));
    EXPECT_EQ(launched[0]->GetPropertyAsPointerToElement(0), nullptr);
    EXPECT_EQ(launched[0]->GetPropertyAsPointerToElement(1), &mGrenade);
}

// A grenade that went off has left every list but still exists: reading it
// is safe, and nobody throws or picks up what is gone.
TEST_F(SoldierGrenadeReaction, AGrenadeThatWentOffIsNeitherThrownBackNorPickedUp)
{
    mGrenade.mulFuse = 0;
    mBrain.mCurrentSubstate = SUBSTATE_ATTACKING_GRENADEALERT_TAKING;
    mBrain.ThrowGrenadeBack();
    EXPECT_NE(mBrain.mCurrentSubstate, SUBSTATE_ATTACKING_GRENADEALERT_THROWING);
    EXPECT_THAT(Commands(), Not(AnyOf(Contains(RZcommand{55}), Contains(RZcommand{57}))));

    mBrain.mCurrentSubstate = SUBSTATE_ATTACKING_GRENADEALERT_REACTIONTIME;
    // The other way a vanished grenade can show: the brain was warned but no longer has an object
    // to look at.
    mBrain.mpDutyClearedElement = nullptr;
    mBrain.GrenadeReaction();
    EXPECT_NE(mBrain.mCurrentSubstate, SUBSTATE_ATTACKING_GRENADEALERT_TAKING);
    EXPECT_NE(mBrain.mCurrentSubstate, SUBSTATE_FLEEING_PANIC);
    // The fight goes on (the battle decision may aim or shoot), but nothing is thrown or picked up.
    EXPECT_THAT(Commands(), Not(AnyOf(Contains(RZcommand{55}), Contains(RZcommand{57}))));
}

TEST_F(SoldierGrenadeReaction, ASaveNamesAGrenadeThatWentOffAsNone)
{
    mWorld.mlistElements.InsertLast(&mSoldier);
    // One method both writes and reads, depending on the file it is given, so the same lambda
    // serves both halves of the trip.
    const auto Section = [&](KWFile& f) { return mBrain.SerializeThisAI(f); };
    const auto RoundTrip = [&]() {
        const std::string strSaved = element_test::Written("grenade.sav", [&](KWFile& f) { EXPECT_TRUE(Section(f)); });
        tw_test::WriteFile("grenade.sav", strSaved);
        KWFile file;
        EXPECT_EQ(file.Open("grenade.sav", KWFile::kModeRead), 0);
        // The file holds nothing but the brain's section, so the version is set by hand before
        // reading.
        file.SetVersion(18);
        EXPECT_TRUE(Section(file));
    };
    // Still in the world, it comes back; once gone from the lists, as none.
    mWorld.mlistElements.InsertLast(&mGrenade);
    RoundTrip();
    EXPECT_EQ(mBrain.mpDutyClearedElement, &mGrenade);
    // Takes out the grenade, which was inserted last, and leaves the soldier. The brain still
    // points to it, so it is the save that has to turn it into none.
    mWorld.mlistElements.DeleteLast();
    RoundTrip();
    EXPECT_EQ(mBrain.mpDutyClearedElement, nullptr);
    mWorld.mlistElements.Clear();
}
}  // namespace
