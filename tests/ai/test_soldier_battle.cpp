/*
 * Tests a soldier's brain in battle: what it decides before a fight, whom it targets, which weapon
 * it uses, and when it shoots, reloads, arrests, flees or takes cover. A factory gives soldiers a
 * brain that records its returns to duty and the stimuli handed to it. A typical test places and
 * arms the humans, sets the brain's state by hand, calls one decision method and then reads the
 * state, the log lines and the sequence elements launched. Launched elements pile up within a
 * test, so loops that count them clear them first. Cover points are in a static list that outlives
 * a fixture.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "RZAIPoints.h"
#include "RZSectorMotion.h"
#include "RZSequenceElementGeneric.h"
#include "SoldierTestSupport.h"

namespace
{
using human_test::Held;
using soldier_test::Soldier;

// The malignity with what it hands on written down: its returns to duty and
// the stimuli other brains give it.
class BattleBrain : public RZArtificialMalignity
{
public:
    // Counts the call and then lets the real brain act, so the state checked afterwards is the one
    // the return to duty sets.
    void ReturnToDuty(uint16_t uwReason) override
    {
        ++mulReturns;
        RZArtificialMalignity::ReturnToDuty(uwReason);
    }
    // Keeps a copy of the stimulus and answers false without calling the real brain. A friend told
    // of a fight thus stays as the test placed him.
    bool Think(RZStimulus& stimulus) override
    {
        mvecThought.push_back(stimulus);
        return false;
    }
    // Picks the values of one kind of log line in the order they were logged, so comparing the
    // whole vector checks the count as well as the values.
    std::vector<uint32_t> Logged(RZlogLineType kind) const
    {
        std::vector<uint32_t> vec;
        for (int32_t sl = 0; sl < mlistLogLines.Size(); ++sl)
            if (mlistLogLines.Get(sl).mKind == kind)
                vec.push_back(mlistLogLines.Get(sl).mulValue);
        return vec;
    }
    uint32_t mulReturns = 0;
    std::vector<RZStimulus> mvecThought;
};

// Soldiers get the recording brain; for other element types this maker answers null.
RZArtificialIntelligence* MakeBattleBrain(uint32_t ulType)
{
    return ulType == RZElementType::kSoldier ? new BattleBrain : nullptr;
}

class SoldierBattle : public soldier_test::SoldierSuite
{
protected:
    // The factory is installed before a test can make a soldier, which B relies on. Each gun and
    // ammunition profile sits at the index of its subtype, 0 to 5. The range of 400 leaves the 100
    // between Duel's default places well within reach.
    explicit SoldierBattle(const char* pszLevel = "paths.qdp") : SoldierSuite(pszLevel)
    {
        mBattleFactory.Install();
        for (RZsubtypeObject subtype = 0; subtype < 6; ++subtype)
        {
            maGuns[subtype].meType = RZObjectType::kGun;
            maGuns[subtype].meSubtype = subtype;
            maGuns[subtype].mfRange = 400.0f;
            maAmmo[subtype].meType = RZObjectType::kAmmo;
            maAmmo[subtype].meSubtype = subtype;
        }
        mClub.meType = RZObjectType::kClub;
        mClub.meSubtype = RZObjectSubtype::kBat;
        mGrenade.meType = RZObjectType::kThrowable;
        mGrenade.meSubtype = RZObjectSubtype::kGrenade;
    }
    // The objects are members of this class and the humans belong to its base, so the humans are
    // destroyed later than what they point to.
    ~SoldierBattle() override
    {
        // The objects go first; nobody may still hold them.
        for (auto& p : mvecSoldiers)
            Disarm(*p);
        for (auto& p : mvecPCs)
            Disarm(*p);
    }
    static void Disarm(RZElementActorHuman& human)
    {
        human.mpHeldObject = nullptr;
        human.mpStateHuman->mvecInventory.clear();
    }
    // The cast to a reference throws when the brain is not a BattleBrain, so a wrong soldier ends
    // the test instead of giving a null pointer.
    static BattleBrain& B(RZElementActorNPC& npc) { return dynamic_cast<BattleBrain&>(npc.GetBrain()); }

    // An object of the profile carried by the human, and held when asked.
    RZElementObject* Give(RZElementActorHuman& human, const RZProfileObject& profile, uint32_t ulQuantity = 1,
                          bool bHold = false)
    {
        // The vector owns the object and the human gets a plain pointer. For a gun the quantity is
        // the number of rounds loaded.
        mvecObjects.push_back(std::make_unique<human_test::Object>(&profile, ulQuantity));
        RZElementObject* pObject = mvecObjects.back().get();
        pObject->mbActive = true;
        human.AddInventoryObject(pObject, false);
        // Put in hand directly, without a sequence element for drawing it, so Elements later shows
        // what the brain launched.
        if (bHold)
            human.mpHeldObject = pObject;
        return pObject;
    }
    RZElementObject* Hold(RZElementActorHuman& human, Held held, uint32_t ulQuantity = 1)
    {
        return Give(human, Profile(held), ulQuantity, true);
    }
    // Answers the fixture's own profile and not a copy, so changing a range also changes it for
    // objects given out before. The subtype is used as an index and has to lie in 0 to 5. Types
    // other than gun, ammunition and club give the grenade.
    const RZProfileObject& Profile(Held held) const
    {
        switch (held.mType)
        {
        case RZObjectType::kGun: return maGuns[held.mSubtype];
        case RZObjectType::kAmmo: return maAmmo[held.mSubtype];
        case RZObjectType::kClub: return mClub;
        default: return mGrenade;
        }
    }
    // The soldier sees the human as an enemy.
    static void See(RZElementActorHuman& soldier, RZElementActorHuman& enemy)
    {
        soldier.AddDetectable(&enemy, RZDetectableKind::kHostileHuman);
        RZDetectableList& list = soldier.mlDetectables[RZDetectableKind::kHostileHuman];
        // The entry just added is expected at the end of the list; marking it as seen is what
        // makes the enemy count for the soldier now.
        list[list.Size() - 1].mbSeen = true;
    }
    static void StandStill(RZElementActorHuman& human)
    {
        // A human whose flight position differs from his position counts as moving; making the two
        // equal makes him stand.
        human.GetSprite()->mv3FlightPosition3D = human.GetSprite()->mv3Position3D;
    }
    // A soldier with a loaded gun in hand that sees a PC standing at the point.
    Soldier& Duel(RZElementActorPC*& pPC, KWGeoPoint2D soldier = {100.0f, 100.0f}, KWGeoPoint2D pc = {200.0f, 100.0f},
                  uint32_t ulCamp = 0)
    {
        // Heading 4 looks towards growing x, where the PC stands by default. With 6 rounds loaded
        // the gun needs no reloading, so the weapon does not hold up the decision under test.
        Soldier& s = MakeSoldier(soldier, ulCamp, 4);
        Hold(s, human_test::Gun(RZObjectSubtype::kRevolver), 6);
        pPC = &MakePC(pc);
        See(s, *pPC);
        return s;
    }
    // Filters the launched elements by command number and keeps their launch order, which the
    // burst test needs to check the steps.
    std::vector<RZSequenceElement*> Elements(RZcommand command)
    {
        std::vector<RZSequenceElement*> vec;
        for (const duty_test::Launched& launched : LaunchedElements())
            if (launched.mulCommand == command)
                vec.push_back(launched.mpElement);
        return vec;
    }
    // Reads an element pointer out of a generic sequence element by field number. An element of
    // another class answers null.
    static RZElement* Property(RZSequenceElement* pElement, RZfield field)
    {
        auto* pGeneric = dynamic_cast<RZSequenceElementGeneric*>(pElement);
        return pGeneric != nullptr ? pGeneric->GetPropertyAsPointerToElement(field) : nullptr;
    }
    // Sector 0 as the class that has the cornice flag; the decision test switches that flag row by
    // row.
    RZSectorMotionArea& Ground() { return *dynamic_cast<RZSectorMotionArea*>(mPatrol.Sector(0)); }

    RZArtificialIntelligenceFactory mBattleFactory{MakeBattleBrain};
    RZProfileObject maGuns[6];
    RZProfileObject maAmmo[6];
    RZProfileObject mClub;
    RZProfileObject mGrenade;
    // Owns what Give hands out. The objects stay at their addresses when the vector grows, because
    // it holds pointers to them.
    std::vector<std::unique_ptr<human_test::Object>> mvecObjects;
};

// ---- Pre-battle decisions ---------------------------------------------------------------

TEST_F(SoldierBattle, PreBattleDecisionByAttitude)
{
    // A row is a situation and the decision expected in it. As the next test shows, 10 approaches
    // by the cornice, 11 fights, 14 returns to duty and 15 flees.
    struct Row
    {
        uint8_t mubAttitude;
        bool mbAlerted;
        Held mTarget;
        bool mbSoldierHolds;
        bool mbCornice;
        uint32_t mulDecision;
        RZalert mAlert;
        int32_t mslOpinion = 0;
    };
    const Held gun = human_test::Gun(RZObjectSubtype::kRevolver);
    const Held club = human_test::Club(RZObjectSubtype::kBat);
    const Held bare = human_test::kBare;
    // Attitude 5 shows the conditions best: not alerted and with opinion 0 it answers a gun with
    // 14, but once alerted, or with opinion 1 or 2, it chooses 11 against bare hands and 10
    // against a gun where there is a cornice. Against bare hands the cornice does not help
    // attitude 0, which still gives 14.
    const Row aRows[] = {
        {0, true, bare, false, false, 11, ALERT_RED},      {0, false, gun, false, false, 12, ALERT_GREEN},
        {0, false, club, false, false, 14, ALERT_GREEN},   {0, false, bare, false, true, 14, ALERT_GREEN},
        {1, false, gun, false, true, 10, ALERT_YELLOW},    {2, false, club, false, false, 11, ALERT_RED},
        {2, false, bare, false, false, 11, ALERT_RED},     {1, false, gun, true, false, 11, ALERT_RED},
        {2, false, gun, false, false, 12, ALERT_GREEN},    {3, false, gun, false, true, 10, ALERT_YELLOW},
        {3, false, gun, false, false, 12, ALERT_GREEN},    {3, false, club, false, false, 13, ALERT_YELLOW},
        {4, false, gun, false, true, 10, ALERT_YELLOW},    {4, false, gun, false, false, 12, ALERT_GREEN},
        {4, false, bare, false, false, 15, ALERT_GREEN},   {5, false, gun, false, false, 14, ALERT_GREEN},
        {5, true, bare, false, false, 11, ALERT_RED},      {5, true, gun, false, true, 10, ALERT_YELLOW},
        {5, false, bare, false, false, 11, ALERT_RED, 1},  {5, false, gun, false, true, 10, ALERT_YELLOW, 2},
    };
    for (const Row& row : aRows)
    {
        SCOPED_TRACE(::testing::Message() << "attitude " << int(row.mubAttitude) << " decision " << row.mulDecision);
        Ground().mbCornice = row.mbCornice;
        Soldier& soldier = MakeSoldier({100.0f, 100.0f});
        RZElementActorPC& pc = MakePC({150.0f, 100.0f});
        if (row.mTarget.IsSome())
            Hold(pc, row.mTarget);
        // One row arms the soldier, and it is the row in which decision 11 also has to bring fight
        // mode.
        if (row.mbSoldierHolds)
            Hold(soldier, club);
        BattleBrain& brain = B(soldier);
        brain.mAttitude = row.mubAttitude;
        brain.mbAlerted = row.mbAlerted;
        // Slot 0 is tied to this row's PC, since every row makes a new one and an opinion is held
        // about a particular human.
        brain.marrOpinionsAboutPCs[0] = {row.mslOpinion, &pc};
        // The brain starts on a level other than the expected one: green where yellow is expected,
        // yellow where green or red is. A decision that left the level alone would fail.
        brain.mAlertStatus = ALERT_YELLOW == row.mAlert ? ALERT_GREEN : ALERT_YELLOW;
        // The decision is about the human in mpSurrenderedTo, so he has to be set before the call.
        brain.mpSurrenderedTo = &pc;
        brain.MakePreBattleDecisions();
        EXPECT_EQ(brain.mPreBattleDecision, row.mulDecision);
        EXPECT_EQ(brain.mAlertStatus, row.mAlert);
        // Only a fight with a weapon carried is fought in fight mode.
        EXPECT_EQ(brain.mbFightMode, row.mulDecision == 11 && row.mbSoldierHolds);
    }
    Ground().mbCornice = false;
}

TEST_F(SoldierBattle, CarryingOutThePreBattleDecision)
{
    // The decision is set by hand, so this test does not depend on how it is reached. mulStored is
    // what mPreBattleDecision holds afterwards: 13 is replaced by 11, the others keep their
    // number.
    struct Row
    {
        uint32_t mulDecision;
        uint32_t mulState;
        uint32_t mulSubstate;  // 0: any
        uint32_t mulReturns;
        uint32_t mulStored;
    };
    const Row aRows[] = {
        {10, AISTATE_ATTACKING, SUBSTATE_ATTACKING_APPROACHING_CORNICE, 0, 10},
        {11, AISTATE_ATTACKING, SUBSTATE_ATTACKING_SHOOTING, 0, 11},
        // Without a place to run to for help the soldier fights.
        {13, AISTATE_ATTACKING, SUBSTATE_ATTACKING_SHOOTING, 0, 11},
        {14, AISTATE_DEFAULT, 0, 1, 14},
        {15, AISTATE_FLEEING, 0, 0, 15},
    };
    for (const Row& row : aRows)
    {
        SCOPED_TRACE(row.mulDecision);
        RZElementActorPC* pPC = nullptr;
        Soldier& soldier = Duel(pPC);
        BattleBrain& brain = B(soldier);
        // Starting from the default state shows that the attacking and fleeing rows changed it.
        // Row 14 ends where it began and is recognized by the one return counted.
        brain.mCurrentState = AISTATE_DEFAULT;
        brain.mpSurrenderedTo = pPC;
        brain.mPreBattleDecision = row.mulDecision;
        brain.CarryOutPreBattleDecisions();
        EXPECT_EQ(brain.mCurrentState, row.mulState);
        if (row.mulSubstate != 0)
        {
            EXPECT_EQ(brain.mCurrentSubstate, row.mulSubstate);
        }
        EXPECT_EQ(brain.mulReturns, row.mulReturns);
        EXPECT_EQ(brain.mPreBattleDecision, row.mulStored);
        EXPECT_EQ(brain.mbFightMode, row.mulStored == 11);
    }
}

// ---- Targets and weapons ---------------------------------------------------------------

TEST_F(SoldierBattle, PrimaryTargetPrefersAStandingEnemyToALyingOne)
{
    Soldier& soldier = MakeSoldier({100.0f, 100.0f});
    RZElementActorPC& lying = MakePC({100.0f, 100.0f});
    lying.GetSprite()->mePosture = 6;
    RZElementActorPC& far = MakePC({1000.0f, 100.0f});
    RZElementActorPC& twin = MakePC({1000.0f, 100.0f});
    RZElementActorPC& dead = MakePC({110.0f, 100.0f});
    dead.mpStateHuman->mslLifePoints = 0;
    BattleBrain& brain = B(soldier);
    // The dead PC is 10 away and first in the list, so he would win if the dead were not left out.
    // The far one comes before his twin, which decides between two equal scores.
    for (RZElementActorHuman* p : {static_cast<RZElementActorHuman*>(&dead), static_cast<RZElementActorHuman*>(&lying),
                                   static_cast<RZElementActorHuman*>(&far), static_cast<RZElementActorHuman*>(&twin)})
        brain.mlistThem.InsertLast(p);
    // 900 away standing beats 0 away lying (+1000); the twin ties and loses.
    EXPECT_EQ(brain.GetNewPrimaryTarget(0), &far);

    // A vengeful soldier fights nobody he holds no opinion of.
    brain.mAttitude = ATTITUDE_VENGEFUL;
    EXPECT_EQ(brain.GetNewPrimaryTarget(0), nullptr);
    // With the hostile opinion on the twin alone he is chosen, although the far PC is at the same
    // distance and earlier in the list.
    brain.marrOpinionsAboutPCs[0] = {OPINION_HOSTILE, &twin};
    EXPECT_EQ(brain.GetNewPrimaryTarget(0), &twin);
    brain.mlistThem.Clear();
    brain.mAttitude = ATTITUDE_ZEALOUS;
    EXPECT_EQ(brain.GetNewPrimaryTarget(0), nullptr);
}

TEST_F(SoldierBattle, WeaponDecisions)
{
    const Held revolver = human_test::Gun(RZObjectSubtype::kRevolver);
    const Held rifle = human_test::Gun(RZObjectSubtype::kRifle);
    const Held club = human_test::Club(RZObjectSubtype::kBat);
    const Held ammo{RZObjectType::kAmmo, RZObjectSubtype::kRevolver};
    const Held rifleAmmo{RZObjectType::kAmmo, RZObjectSubtype::kRifle};
    struct Carried
    {
        Held mHeld;
        uint32_t mulQuantity;
    };
    // The decisions as the cases show them: 1 takes a carried gun in hand, 2 a carried club, 3
    // shoots, 4 arrests, 5 reloads, 6 attacks with the club held and 7 has nothing to fight with.
    struct Row
    {
        const char* pszCase;
        Held mHand;
        uint32_t mulLoaded;
        std::vector<Carried> vecCarried;
        uint32_t mulCamp;
        uint32_t mulDecision;
        int32_t mslObject;  // -1 the hand's, -2 none, else the carried one
        int32_t mslOpinion = 0;
    };
    // A usable gun goes before a club, even before one in hand. Ammunition has to fit: the empty
    // revolver passes over the rifle's at index 0 and takes its own at index 1. An unloaded rifle
    // counts when its ammunition is carried too, and is passed over otherwise. Camp 1 arrests at
    // opinion 0 and 1 and shoots at 2.
    const Row aRows[] = {
        {"loaded gun", revolver, 3, {}, 0, 3, -1},
        {"policeman arrests", revolver, 3, {}, 1, 4, -1},
        {"policeman arrests a hostile", revolver, 3, {}, 1, 4, -1, 1},
        {"policeman shoots once ignored", revolver, 3, {}, 1, 3, -1, 2},
        {"empty gun, its ammunition", revolver, 0, {{rifleAmmo, 1}, {ammo, 1}}, 0, 5, 1},
        {"empty gun, a loaded one", revolver, 0, {{rifle, 0}, {rifle, 2}}, 0, 1, 1},
        {"empty gun, a gun with ammunition", revolver, 0, {{rifle, 0}, {rifleAmmo, 1}}, 0, 1, 0},
        {"empty gun, no ammunition, a club", revolver, 0, {{club, 1}}, 0, 2, 0},
        {"empty gun and nothing", revolver, 0, {}, 0, 7, -2},
        {"club, a loaded gun carried", club, 1, {{rifle, 1}}, 0, 1, 0},
        {"club", club, 1, {{rifle, 0}}, 0, 6, -1},
        {"bare, a club", human_test::kBare, 0, {{club, 1}}, 0, 2, 0},
        {"bare, a gun", human_test::kBare, 0, {{club, 1}, {revolver, 1}}, 0, 1, 1},
        {"bare", human_test::kBare, 0, {}, 0, 7, -2},
    };
    for (const Row& row : aRows)
    {
        SCOPED_TRACE(row.pszCase);
        Soldier& soldier = MakeSoldier({100.0f, 100.0f}, row.mulCamp);
        RZElementActorPC& pc = MakePC({200.0f, 100.0f});
        RZElementObject* pHand = row.mHand.IsSome() ? Hold(soldier, row.mHand, row.mulLoaded) : nullptr;
        std::vector<RZElementObject*> vecCarried;
        for (const Carried& carried : row.vecCarried)
            vecCarried.push_back(Give(soldier, Profile(carried.mHeld), carried.mulQuantity));
        BattleBrain& brain = B(soldier);
        brain.mpSurrenderedTo = &pc;
        brain.marrOpinionsAboutPCs[0] = {row.mslOpinion, &pc};
        // The object is an out parameter. It starts as a pointer that no case expects, so the
        // cases with null show that the method writes the null itself.
        RZElementObject* pObject = reinterpret_cast<RZElementObject*>(&brain);
        EXPECT_EQ(brain.DecideAboutWeapon(pObject), row.mulDecision);
        RZElementObject* pExpected = row.mslObject == -1   ? pHand
                                     : row.mslObject == -2 ? nullptr
                                                           : vecCarried[static_cast<size_t>(row.mslObject)];
        EXPECT_EQ(pObject, pExpected);
        // Having nothing is a custom log point of value 0.
        EXPECT_EQ(brain.Logged(LOGLINE_CUSTOM).size(), row.mulDecision == 7 && !row.mHand.IsSome() ? 1u : 0u);
    }
}

// ---- Shooting ----------------------------------------------------------------------------------

TEST_F(SoldierBattle, BurstLengthBySubtypeCappedByTheRoundsLoaded)
{
    // With the scripted draw of 5 the machine gun fires 7 rounds when 30 are loaded, but 2 when
    // just 2 are. The other subtypes listed fire one, with cover or without.
    struct Row
    {
        RZsubtypeObject mSubtype;
        uint32_t mulLoaded;
        bool mbCover;
        uint32_t mulShots;
    };
    const Row aRows[] = {
        {RZObjectSubtype::kRevolver, 6, false, 1}, {RZObjectSubtype::kShotgun, 6, false, 1},
        {RZObjectSubtype::kRifle, 6, true, 1},     {RZObjectSubtype::kMachinegun, 30, false, 7},
        {RZObjectSubtype::kMachinegun, 2, false, 2}, {0, 6, false, 1},
        {1, 6, true, 1},
    };
    for (const Row& row : aRows)
    {
        SCOPED_TRACE(::testing::Message() << "subtype " << row.mSubtype << " loaded " << row.mulLoaded);
        ForgetLaunched();
        brain_test::ScriptedRandom random({5});
        Soldier& soldier = MakeSoldier({100.0f, 100.0f});
        Hold(soldier, human_test::Gun(row.mSubtype), row.mulLoaded);
        RZElementActorPC& pc = MakePC({200.0f, 100.0f});
        BattleBrain& brain = B(soldier);
        // The cover point lives for one row while the brain keeps a pointer to it, so the pointer
        // is cleared before the row ends.
        RZCoverPoint cover;
        if (row.mbCover)
            brain.mpCoverPoint = &cover;
        brain.mCurrentState = AISTATE_ATTACKING;
        // Reaction time is the stage before the first shot, so the call opens a fight and brings
        // the remark checked below.
        brain.mCurrentSubstate = SUBSTATE_ATTACKING_REACTIONTIME;
        brain.ShootOnEnemy(&pc);
        EXPECT_EQ(brain.mpSurrenderedTo, &pc);
        EXPECT_EQ(brain.mCurrentSubstate,
                  row.mbCover ? SUBSTATE_ATTACKING_SHOOTING_FROM_COVER : SUBSTATE_ATTACKING_SHOOTING);
        const std::vector<RZSequenceElement*> vecShots = Elements(53);
        ASSERT_EQ(vecShots.size(), row.mulShots);
        for (uint32_t ul = 0; ul < row.mulShots; ++ul)
        {
            // The rounds of a burst take the steps 1, 2, 3 and so on, each a step of its own in
            // the sequence. Property 4 is the human shot at.
            EXPECT_EQ(vecShots[ul]->mulStep, ul + 1);
            EXPECT_EQ(Property(vecShots[ul], 4), &pc);
        }
        // The first shot of a fight comes with "Die!".
        EXPECT_EQ(brain.Logged(LOGLINE_REMARK_STARTED), std::vector<uint32_t>{1});
        brain.mpCoverPoint = nullptr;
    }
}

TEST_F(SoldierBattle, LineOfFireSearchesFriendsOfTheCampOnAShiftedSegment)
{
    // The masks share the bit of value 2 and add one that depends on the camp: 10 is 8 + 2, 18 is
    // 16 + 2 and 6 is 4 + 2.
    for (const auto& [ulCamp, uwMask] : {std::pair<uint32_t, uint16_t>{0, 10}, {1, 18}, {2, 6}})
    {
        SCOPED_TRACE(ulCamp);
        mWorld.mvecVictimSearches.clear();
        Soldier& soldier = MakeSoldier({100.0f, 100.0f}, ulCamp);
        RZElementActorPC& pc = MakePC({300.0f, 100.0f});
        BattleBrain& brain = B(soldier);
        // The world's answer is set by hand: null means nobody is in the line, a human found there
        // forbids the shot. Each call searches once, which gives the two entries counted below.
        mWorld.mpVictim = nullptr;
        EXPECT_TRUE(brain.CanShootWithoutKillingFriend(&pc));
        mWorld.mpVictim = &soldier;
        EXPECT_FALSE(brain.CanShootWithoutKillingFriend(&pc));
        ASSERT_EQ(mWorld.mvecVictimSearches.size(), 2u);
        const auto& search = mWorld.mvecVictimSearches[0];
        EXPECT_EQ(search.muwMask, uwMask);
        KWGeoPoint3D hand;
        soldier.ComputeHandPoint(hand, -666.0f);
        KWGeoPoint3D target;
        pc.ComputeDetectionPoint(target);
        const float fLength = std::sqrt((target.x - hand.x) * (target.x - hand.x) + (target.y - hand.y) * (target.y - hand.y) +
                                        (target.z - hand.z) * (target.z - hand.z));
        // The searched segment is the line from hand to target, moved by 10 along its own
        // direction. The x part of that shift is 10 times the difference in x over the length, so
        // it is close to 10 for a line that runs mostly along x.
        const float fDx = 10.0f * (target.x - hand.x) / fLength;
        EXPECT_NEAR(search.mFrom.x, hand.x + fDx, 1e-3f);
        EXPECT_NEAR(search.mTo.x, target.x + fDx, 1e-3f);
        // The shift in height is not given a value here; it just has to be the same at both ends.
        EXPECT_NEAR(search.mFrom.z - hand.z, search.mTo.z - target.z, 1e-3f);
    }
    mWorld.mpVictim = nullptr;
}

// ---- The battle decision -----------------------------------------------------------------

TEST_F(SoldierBattle, NoEnemyLeftReturnsToDuty)
{
    Soldier& soldier = MakeSoldier({100.0f, 100.0f});
    BattleBrain& brain = B(soldier);
    // Fight mode is on although no enemy is known, as in a fight that has just lost its last
    // enemy.
    brain.mbFightMode = true;
    brain.BattleDecisions();
    EXPECT_EQ(brain.mulReturns, 1u);
    EXPECT_EQ(brain.mpSurrenderedTo, nullptr);
}

TEST_F(SoldierBattle, ShootsAndTellsTheFriendsOfItsCampWhoSeeIt)
{
    RZElementActorPC* pPC = nullptr;
    Soldier& soldier = Duel(pPC);
    // Three others show who is told: one of the same camp who perceives, one of camp 2, and one of
    // the same camp whose perceiving is switched off. The first alone may get a stimulus.
    Soldier& friendly = MakeSoldier({120.0f, 140.0f}, 0);
    Soldier& rival = MakeSoldier({120.0f, 60.0f}, 2);
    Soldier& blind = MakeSoldier({80.0f, 100.0f}, 0);
    blind.mulPerceiving = 0;
    BattleBrain& brain = B(soldier);
    // Called after Duel has made the PC, so that the opinions cover him before the decision turns
    // his to hostile.
    brain.InitializeOpinionsAboutPCs();
    brain.BattleDecisions();
    EXPECT_EQ(brain.mpSurrenderedTo, pPC);
    // An enemy fought is hostile from now on.
    EXPECT_EQ(brain.GetOpinionAboutHuman(pPC), OPINION_HOSTILE);
    EXPECT_TRUE(brain.mbFightMode);
    EXPECT_EQ(brain.mCurrentSubstate, SUBSTATE_ATTACKING_SHOOTING);
    EXPECT_EQ(Elements(53).size(), 1u);
    ASSERT_EQ(B(friendly).mvecThought.size(), 1u);
    const RZStimulus& told = B(friendly).mvecThought[0];
    EXPECT_EQ(told.mType, EVENT_SEESFRIENDINTROUBLE);
    EXPECT_EQ(told.mulPayloadKind, RZPayloadKind::kCombatInfo);
    EXPECT_EQ(told.mInfo.mCombatInfo.mpHumanInTrouble, &soldier);
    // The stimulus names the shooter as the one in trouble, but the place is the enemy's: x is
    // 200, where the PC stands, and not the soldier's 100.
    EXPECT_EQ(told.mInfo.mCombatInfo.mLocation.x, 200.0f);
    EXPECT_TRUE(B(rival).mvecThought.empty());
    EXPECT_TRUE(B(blind).mvecThought.empty());
}

TEST_F(SoldierBattle, AFriendInTheLineOfFireMakesItWait)
{
    RZElementActorPC* pPC = nullptr;
    Soldier& soldier = Duel(pPC);
    // With a human reported in the line CanShootWithoutKillingFriend answers false, so the brain
    // arms a timer of 20 and launches no shot.
    mWorld.mpVictim = &soldier;
    BattleBrain& brain = B(soldier);
    brain.BattleDecisions();
    mWorld.mpVictim = nullptr;
    EXPECT_EQ(brain.mCurrentSubstate, SUBSTATE_ATTACKING_WAITING_BECAUSE_FRIEND_IN_LINE_OF_FIRE);
    EXPECT_TRUE(brain.mbTimerArmed);
    EXPECT_EQ(brain.Logged(LOGLINE_TIMER_LAUNCHED), std::vector<uint32_t>{20});
    EXPECT_TRUE(Elements(53).empty());
}

TEST_F(SoldierBattle, OutOfRangeItApproaches)
{
    RZElementActorPC* pPC = nullptr;
    Soldier& soldier = Duel(pPC, {100.0f, 100.0f}, {390.0f, 100.0f});
    // The last object given is the soldier's gun, as Duel hands out just one. It becomes subtype 1
    // with a range of 100 while the PC stands 290 off. The near radius of 70 expected below lies
    // inside that range, so arriving there allows a shot.
    mvecObjects.back()->mpProfile = &maGuns[1];
    maGuns[1].mfRange = 100.0f;
    BattleBrain& brain = B(soldier);
    brain.BattleDecisions();
    EXPECT_EQ(brain.mCurrentSubstate, SUBSTATE_ATTACKING_APPROACHING);
    EXPECT_FLOAT_EQ(brain.mfNearRadius, 70.0f);
}

TEST_F(SoldierBattle, ReloadsOrTakesAClubOrFleesUnarmed)
{
    struct Row
    {
        const char* pszCase;
        bool mbAmmunition;
        bool mbClub;
        RZcommand mulCommand;
        uint32_t mulState;
        uint32_t mulSubstate;
    };
    // The gun is empty in every row. The reload row also has a club, which shows that ammunition
    // goes before the club; with neither the soldier flees.
    const Row aRows[] = {
        {"reload", true, true, 54, AISTATE_ATTACKING, SUBSTATE_ATTACKING_LOADING},
        {"club", false, true, 49, AISTATE_ATTACKING, SUBSTATE_ATTACKING_RISING_CLUB},
        {"flee", false, false, 0, AISTATE_FLEEING, 0},
    };
    for (const Row& row : aRows)
    {
        SCOPED_TRACE(row.pszCase);
        ForgetLaunched();
        Soldier& soldier = MakeSoldier({100.0f, 100.0f}, 0);
        RZElementObject* pGun = Hold(soldier, human_test::Gun(RZObjectSubtype::kRevolver), 0);
        RZElementObject* pAmmo = row.mbAmmunition ? Give(soldier, maAmmo[RZObjectSubtype::kRevolver]) : nullptr;
        RZElementObject* pClub = row.mbClub ? Give(soldier, mClub) : nullptr;
        RZElementActorPC& pc = MakePC({200.0f, 100.0f});
        See(soldier, pc);
        BattleBrain& brain = B(soldier);
        brain.BattleDecisions();
        EXPECT_EQ(brain.mCurrentState, row.mulState);
        if (row.mulSubstate != 0)
        {
            EXPECT_EQ(brain.mCurrentSubstate, row.mulSubstate);
        }
        // Command 0 marks the fleeing row, which has no weapon element to look up and has to leave
        // fight mode.
        if (row.mulCommand == 0)
        {
            EXPECT_FALSE(brain.mbFightMode);
            continue;
        }
        const std::vector<RZSequenceElement*> vec = Elements(row.mulCommand);
        ASSERT_EQ(vec.size(), 1u);
        // Property 2 is the object acted on: the empty gun when reloading, the club when that is
        // taken in hand. Property 3 is the ammunition, null in the club's row.
        EXPECT_EQ(Property(vec[0], 2), row.mbAmmunition ? pGun : pClub);
        EXPECT_EQ(Property(vec[0], 3), pAmmo);
    }
}

TEST_F(SoldierBattle, APolicemanArrests)
{
    // Camp 1 arrests although its gun is loaded and in range. Whether the PC gives up is the
    // engine's answer; if he does, element 73 is launched with the PC as its owner. The remark and
    // the timer are the same either way.
    for (const bool bSurrender : {false, true})
    {
        SCOPED_TRACE(bSurrender);
        ForgetLaunched();
        mSoldierEngine.mbSurrender = bSurrender;
        RZElementActorPC* pPC = nullptr;
        Soldier& soldier = Duel(pPC, {100.0f, 100.0f}, {200.0f, 100.0f}, 1);
        BattleBrain& brain = B(soldier);
        brain.BattleDecisions();
        EXPECT_EQ(brain.mCurrentState, AISTATE_MENACING);
        EXPECT_EQ(brain.mCurrentSubstate, SUBSTATE_MENACING_ARRESTING_ENEMY);
        ASSERT_EQ(Elements(51).size(), 1u);
        EXPECT_EQ(Property(Elements(51)[0], 2), soldier.mpHeldObject);
        EXPECT_EQ(Elements(73).size(), bSurrender ? 1u : 0u);
        if (bSurrender)
        {
            EXPECT_EQ(Elements(73)[0]->mpOwner, pPC);
        }
        EXPECT_EQ(brain.Logged(LOGLINE_REMARK_STARTED), std::vector<uint32_t>{8});
        EXPECT_EQ(brain.Logged(LOGLINE_TIMER_LAUNCHED), std::vector<uint32_t>{40});
    }
    mSoldierEngine.mbSurrender = false;
}

TEST_F(SoldierBattle, RisingAWeaponWithNothingInHandWaits)
{
    Soldier& soldier = MakeSoldier({100.0f, 100.0f}, 0);
    // The gun is carried but not held, the situation while it is still being drawn.
    Give(soldier, maGuns[RZObjectSubtype::kRevolver], 6);
    RZElementActorPC& pc = MakePC({200.0f, 100.0f});
    See(soldier, pc);
    BattleBrain& brain = B(soldier);
    brain.mCurrentState = AISTATE_ATTACKING;
    // In this substate the drawing is already under way, so deciding again waits with a timer of
    // 50; otherwise a second element would draw the same gun.
    brain.mCurrentSubstate = SUBSTATE_ATTACKING_RISING_FIREARM;
    brain.BattleDecisions();
    EXPECT_EQ(brain.mCurrentSubstate, SUBSTATE_ATTACKING_RISING_FIREARM);
    EXPECT_EQ(brain.Logged(LOGLINE_TIMER_LAUNCHED), std::vector<uint32_t>{50});
    EXPECT_TRUE(LaunchedElements().empty());

    // Out of that substate the gun is taken in hand.
    brain.mCurrentSubstate = SUBSTATE_ATTACKING_SHOOTING_PAUSE;
    brain.BattleDecisions();
    EXPECT_EQ(brain.mCurrentSubstate, SUBSTATE_ATTACKING_RISING_FIREARM);
    ASSERT_EQ(Elements(49).size(), 1u);
    EXPECT_EQ(Property(Elements(49)[0], 2), soldier.mpStateHuman->mvecInventory[0]);
}

TEST_F(SoldierBattle, ACoverPointSeenFromTheEnemyIsLeft)
{
    RZElementActorPC* pPC = nullptr;
    Soldier& soldier = Duel(pPC);
    // On open ground every cover point sees the enemy from its hiding spot.
    auto* pCover = new RZCoverPoint;
    // The point lies where the soldier stands, so he needs no run to be in its cover.
    pCover->x = 100.0f;
    pCover->y = 100.0f;
    // The list is static and would carry the point into other tests, so it is emptied at the end.
    RZArtificialIntelligence::marrayCoverPoints.InsertLast(pCover);
    BattleBrain& brain = B(soldier);
    brain.UpdateCoverPoint(pCover);
    EXPECT_TRUE(pCover->mbOccupied);
    brain.BattleDecisions();
    // Leaving gives the point back: the brain's pointer is cleared and the occupied flag reset,
    // without which no soldier could choose the point again.
    EXPECT_EQ(brain.mCurrentSubstate, SUBSTATE_ATTACKING_LEAVING_COVER);
    EXPECT_EQ(brain.mpCoverPoint, nullptr);
    EXPECT_FALSE(pCover->mbOccupied);
    EXPECT_EQ(Elements(48).size(), 1u);
    EXPECT_EQ(brain.GetNearestGoodCoverPoint(), nullptr);
    RZArtificialIntelligence::marrayCoverPoints.Destroy();
}

TEST_F(SoldierBattle, WhileAFriendShootsABetterPlaceIsSought)
{
    RZElementActorPC* pPC = nullptr;
    Soldier& soldier = Duel(pPC, {100.0f, 300.0f}, {350.0f, 300.0f});
    // The enemy aims straight at the soldier: a step aside leaves his line.
    Hold(*pPC, human_test::Gun(RZObjectSubtype::kRevolver));
    // Heading 12 is opposite to 4: the PC at x 350 looks towards the soldier at x 100.
    pPC->GetSprite()->mulHeading = 12;
    Soldier& friendly = MakeSoldier({100.0f, 500.0f}, 0, 4);
    // Makes the friend count as shooting without running his own decisions.
    friendly.GetBrain().mulSubstate = SUBSTATE_ATTACKING_SHOOTING;
    BattleBrain& brain = B(soldier);
    brain.BattleDecisions();
    EXPECT_EQ(brain.mCurrentSubstate, SUBSTATE_ATTACKING_RUNNING_TO_BETTER_POSITION);
    EXPECT_TRUE(Elements(53).empty());

    // Right after turning at the better place the soldier shoots.
    brain.mCurrentSubstate = SUBSTATE_ATTACKING_RUNNING_TO_BETTER_POSITION_TURN;
    // The friend is still shooting, yet this substate leads to a shot. Without that rule the
    // soldier could go on changing places and not fire.
    brain.BattleDecisions();
    EXPECT_EQ(brain.mCurrentSubstate, SUBSTATE_ATTACKING_SHOOTING);
}

// The walled level's cover points against a target at (300, 300): 0 on open
// ground, 1 behind a full wall, 2 to 6 good ones under overhangs. From a
// soldier at (150, 300), 2 lies 50 off, 3 190 off beyond the target, 4 140
// off, 5 90 off and 6 200 off.
class SoldierBattleInCover : public SoldierBattle
{
protected:
    SoldierBattleInCover() : SoldierBattle("walled.qdp") {}
    static RZCoverPoint* Cover(int32_t sl) { return RZArtificialIntelligence::marrayCoverPoints.Get(sl); }
};

TEST_F(SoldierBattleInCover, WhileAFriendShootsItRunsToTheNearestGoodCoverOnItsSide)
{
    RZElementActorPC* pPC = nullptr;
    Soldier& soldier = Duel(pPC, {150.0f, 300.0f}, {300.0f, 300.0f});
    KWGeoPoint3D threat;
    pPC->ComputeDetectionPoint(threat);
    ASSERT_EQ(RZArtificialIntelligence::marrayCoverPoints.Size(), 7);
    // An answer of 0 means good. The open point gives 1 and the one behind the full wall 2, so the
    // two kinds of useless cover can be told apart.
    const uint32_t aulSeen[] = {1, 2, 0, 0, 0, 0, 0};
    for (int32_t sl = 0; sl < 7; ++sl)
        EXPECT_EQ(Cover(sl)->IsGoodCoverPoint(threat), aulSeen[sl]) << "cover " << sl;

    BattleBrain& brain = B(soldier);
    brain.mpSurrenderedTo = pPC;
    struct Row
    {
        std::vector<int32_t> vecOccupied;
        float mfSoldierY;
        int32_t mslCover;  // -1 none
    };
    // The nearest free point wins: 2 at 50, then 5 at 90, then 4 at 140. Point 3 at 190 is not
    // chosen because it lies beyond the target. The limit of 200 is exclusive: 6 drops out at
    // exactly 200 and comes in once the soldier stands at y 299.
    const Row aRows[] = {
        {{}, 300.0f, 2},
        {{2}, 300.0f, 5},
        {{2, 5}, 300.0f, 4},
        // 6 lies exactly 200 off, until the soldier steps 1 nearer.
        {{2, 5, 4}, 300.0f, -1},
        {{2, 5, 4}, 299.0f, 6},
    };
    for (const Row& row : aRows)
    {
        SCOPED_TRACE(::testing::Message() << row.vecOccupied.size() << " occupied, soldier at y " << row.mfSoldierY);
        Place(soldier, {150.0f, row.mfSoldierY}, 4);
        // The marks are set for one query and taken back below, so the rows do not build on each
        // other.
        for (int32_t sl : row.vecOccupied)
            Cover(sl)->mbOccupied = true;
        EXPECT_EQ(brain.GetNearestGoodCoverPoint(), row.mslCover < 0 ? nullptr : Cover(row.mslCover));
        for (int32_t sl : row.vecOccupied)
            Cover(sl)->mbOccupied = false;
    }

    // A friend shooting sends it to the nearest free one rather than shooting.
    Place(soldier, {150.0f, 300.0f}, 4);
    Soldier& friendly = MakeSoldier({60.0f, 300.0f}, 0, 4);
    friendly.GetBrain().mulSubstate = SUBSTATE_ATTACKING_SHOOTING;
    // With 2 taken, 5 is the nearest good point. The brain marks it as occupied when the run
    // starts and not on arrival, which keeps other soldiers from choosing it meanwhile.
    Cover(2)->mbOccupied = true;
    brain.BattleDecisions();
    EXPECT_EQ(brain.mCurrentState, AISTATE_ATTACKING);
    EXPECT_EQ(brain.mCurrentSubstate, SUBSTATE_ATTACKING_RUNNING_TO_COVER);
    EXPECT_EQ(brain.mpCoverPoint, Cover(5));
    EXPECT_TRUE(Cover(5)->mbOccupied);
    EXPECT_EQ(brain.mLastGoToTarget.x, 200.0f);
    EXPECT_EQ(brain.mLastGoToTarget.y, 390.0f);
    EXPECT_NE(brain.muwLastGoToFlags & RZArtificialIntelligence::kuwGotoRun, 0);
    EXPECT_TRUE(Elements(53).empty());

    // The target steps past the overhang: the cover is left.
    Place(*pPC, {300.0f, 390.0f});
    // The cover is judged again while the run is on. The point no longer hides from the target's
    // new place, so it is given up before the soldier has reached it.
    brain.BattleDecisions();
    EXPECT_EQ(brain.mCurrentSubstate, SUBSTATE_ATTACKING_LEAVING_COVER);
    EXPECT_EQ(brain.mpCoverPoint, nullptr);
    EXPECT_FALSE(Cover(5)->mbOccupied);
    EXPECT_EQ(Elements(48).size(), 1u);
}

// ---- Civilians and hostages ------------------------------------------------------------------

TEST_F(SoldierBattle, ACivilianTargetIsShotOrLookedFor)
{
    Soldier& soldier = MakeSoldier({100.0f, 100.0f}, 0, 4);
    Hold(soldier, human_test::Gun(RZObjectSubtype::kRevolver), 6);
    soldier_test::Civilian& civilian = MakeCivilian({150.0f, 100.0f});
    Soldier& friendly = MakeSoldier({120.0f, 140.0f}, 0);
    BattleBrain& brain = B(soldier);
    // The civilian is set as target directly and the soldier has detected no enemy. A target
    // already set keeps the brain from returning to duty, as it does when there is none.
    brain.mpSurrenderedTo = &civilian;
    brain.BattleDecisions();
    EXPECT_EQ(brain.mCurrentSubstate, SUBSTATE_ATTACKING_SHOOTING);
    ASSERT_EQ(Elements(53).size(), 1u);
    EXPECT_EQ(Property(Elements(53)[0], 4), &civilian);
    // Shooting a civilian is no trouble to call friends for.
    EXPECT_TRUE(B(friendly).mvecThought.empty());

    // A dead target is not shot again: the soldier turns to looking around, and the last timer
    // launched is 10.
    civilian.mpStateHuman->mslLifePoints = 0;
    brain.BattleDecisions();
    EXPECT_EQ(brain.mCurrentState, AISTATE_WONDERING);
    EXPECT_EQ(brain.mCurrentSubstate, SUBSTATE_WONDERING_LOOKING_1);
    EXPECT_EQ(brain.Logged(LOGLINE_TIMER_LAUNCHED).back(), 10u);
}

TEST_F(SoldierBattle, HostagesAreKilledExceptByTheLaw)
{
    for (const uint32_t ulCamp : {0u, 1u})
    {
        SCOPED_TRACE(ulCamp);
        ForgetLaunched();
        // The list holds plain pointers, so the previous round's civilians have to go before new
        // ones are added.
        mSoldierEngine.mlistHostages.Clear();
        RZElementActorPC* pPC = nullptr;
        Soldier& soldier = Duel(pPC, {100.0f, 100.0f}, {200.0f, 100.0f}, ulCamp);
        // The dead hostage is nearer, 10 off, and first in the list, so a choice that ignored life
        // points would pick him.
        soldier_test::Civilian& dead = MakeCivilian({110.0f, 100.0f});
        dead.mpStateHuman->mslLifePoints = 0;
        soldier_test::Civilian& hostage = MakeCivilian({160.0f, 120.0f});
        mSoldierEngine.mlistHostages.InsertLast(&dead);
        mSoldierEngine.mlistHostages.InsertLast(&hostage);
        BattleBrain& brain = B(soldier);
        // Camp 0 answers true and has the living hostage as its target. Camp 1 answers false and
        // its target stays null.
        EXPECT_EQ(brain.KillHostagesIfAny(), ulCamp == 0);
        EXPECT_EQ(brain.mpSurrenderedTo, ulCamp == 0 ? static_cast<RZElementActorHuman*>(&hostage) : nullptr);
    }
    mSoldierEngine.mlistHostages.Clear();
}

// ---- Clubs -----------------------------------------------------------------------------------------

TEST_F(SoldierBattle, ClubAttackByReach)
{
    struct Row
    {
        uint8_t mubAttitude;
        float mfDistance;
        uint32_t mulSubstate;
        uint32_t mulTimer;  // 0: none
    };
    // Up to 30 the club strikes and up to 70 the soldier charges, both limits included: 30 still
    // hits, 30.5 and 70 charge. Beyond that the attitude decides: at 71 attitude 1 waits on guard
    // while attitude 2 charges.
    const Row aRows[] = {
        {2, 20.0f, SUBSTATE_ATTACKING_HITTING_CLUB, 0},  {2, 30.0f, SUBSTATE_ATTACKING_HITTING_CLUB, 0},
        {1, 30.5f, SUBSTATE_ATTACKING_CHARGING_CLUB, 10}, {1, 70.0f, SUBSTATE_ATTACKING_CHARGING_CLUB, 10},
        {1, 71.0f, SUBSTATE_ATTACKING_GUARD_WAITING_CLUB, 20}, {2, 71.0f, SUBSTATE_ATTACKING_CHARGING_CLUB, 10},
    };
    for (const Row& row : aRows)
    {
        SCOPED_TRACE(::testing::Message() << "attitude " << int(row.mubAttitude) << " at " << row.mfDistance);
        ForgetLaunched();
        Soldier& soldier = MakeSoldier({100.0f, 100.0f}, 0);
        Hold(soldier, human_test::Club(RZObjectSubtype::kBat));
        // Both stand at y 100, so the difference in x is the whole distance.
        RZElementActorPC& pc = MakePC({100.0f + row.mfDistance, 100.0f});
        BattleBrain& brain = B(soldier);
        brain.mAttitude = row.mubAttitude;
        brain.AttackEnemyWithClub(&pc);
        EXPECT_EQ(brain.mpSurrenderedTo, &pc);
        EXPECT_EQ(brain.mAlertLocation.x, pc.GetSprite()->GetPositionMap().x);
        EXPECT_EQ(brain.mCurrentSubstate, row.mulSubstate);
        const std::vector<uint32_t> vecTimers = brain.Logged(LOGLINE_TIMER_LAUNCHED);
        EXPECT_EQ(vecTimers, row.mulTimer == 0 ? std::vector<uint32_t>{} : std::vector<uint32_t>{row.mulTimer});
        const std::vector<RZSequenceElement*> vecHits = Elements(59);
        // A blow comes without a timer; charging and waiting on guard come with a timer and
        // without a blow.
        ASSERT_EQ(vecHits.size(), row.mulTimer == 0 ? 1u : 0u);
        if (!vecHits.empty())
        {
            EXPECT_EQ(dynamic_cast<RZSequenceElementInteraction*>(vecHits[0])->mpSecondElement, &pc);
        }
    }
}

// ---- Combat locations ------------------------------------------------------------------------

TEST_F(SoldierBattle, CombatLocationsStopAtTheWall)
{
    // The obstacle covers x and y 700 to 760.
    Soldier& soldier = MakeSoldier({650.0f, 730.0f});
    KWList<RZLocation> list;
    B(soldier).CreateListOfCombatLocations(list);
    std::vector<float> vecEast;
    std::vector<float> vecWest;
    for (int32_t sl = 0; sl < list.Size(); ++sl)
    {
        const RZLocation& location = list.Get(sl);
        EXPECT_EQ(location.mpSector, mPatrol.Sector(0));
        // Keeps the places on the soldier's own row and splits them by side, so the blocked
        // direction can be compared with the open one.
        if (std::fabs(location.y - 730.0f) < 1e-3f)
            (location.x > 650.0f ? vecEast : vecWest).push_back(location.x - 650.0f);
    }
    ASSERT_FALSE(vecEast.empty());
    EXPECT_LT(vecEast.front(), 50.0f);
    // The wall begins at x 700, 50 from the soldier. The first place lies short of it and the
    // others come back towards him in steps of 25.
    for (size_t ul = 0; ul < vecEast.size(); ++ul)
        EXPECT_NEAR(vecEast[ul], vecEast.front() - 25.0f * static_cast<float>(ul), 1e-3f);
    // The open side is not cut short: eight places from 200 off down to 25 off, the farthest
    // first. The soldier's own place would be counted on this side with offset 0, so it is not in
    // the list.
    ASSERT_EQ(vecWest.size(), 8u);
    for (size_t ul = 0; ul < 8; ++ul)
        EXPECT_NEAR(vecWest[ul], -200.0f + 25.0f * static_cast<float>(ul), 1e-3f);
}

TEST_F(SoldierBattle, AStillFriendInFrontOfACandidateCostsIt)
{
    Soldier& soldier = MakeSoldier({300.0f, 600.0f}, 0);
    Soldier& twin = MakeSoldier({300.0f, 600.0f}, 0);
    Soldier& friendly = MakeSoldier({250.0f, 600.0f}, 0, 4);
    StandStill(friendly);
    RZElementActorPC& pc = MakePC({300.0f, 350.0f});
    BattleBrain& brain = B(soldier);
    brain.mpSurrenderedTo = &pc;
    brain.mlistHumans.InsertLast(&friendly);
    RZLocation own = RZArtificialIntelligence::Position(&soldier, false);
    // The friend at x 250 looks along heading 4 towards growing x and has the place at x 400 in
    // front of him. Turned to 12 he looks away and the penalty of 50000 goes: -60200 becomes
    // -10200.
    RZLocation candidate(KWGeoPoint2D(400.0f, 600.0f), 0, mPatrol.Sector(0));
    const int32_t slFacing = brain.EvaluateCombatLocation(candidate, own);
    friendly.GetSprite()->mulHeading = 12;
    const int32_t slAway = brain.EvaluateCombatLocation(candidate, own);
    EXPECT_EQ(slAway - slFacing, 50000);
    EXPECT_EQ(slAway, -200 - 10000);
    // A friend on the move is no obstacle.
    friendly.GetSprite()->mulHeading = 4;
    // He faces the place again, but a flight position 1 away from his position makes him count as
    // moving, so no penalty applies.
    friendly.GetSprite()->mv3FlightPosition3D.x += 1.0f;
    EXPECT_EQ(brain.EvaluateCombatLocation(candidate, own), slAway);
    // A friend between the place and the target costs it too.
    StandStill(friendly);
    friendly.GetSprite()->mulHeading = 0;
    // This place is also 100 from the soldier, so the basic cost is again -10200. The friend at y
    // 450 looks north, away from it, but stands between it and the target at y 350, which brings
    // the score to -60200.
    RZLocation north(KWGeoPoint2D(300.0f, 500.0f), 0, mPatrol.Sector(0));
    friendly.GetSprite()->SetLocation(RZLocation(KWGeoPoint2D(300.0f, 450.0f), 0, mPatrol.Sector(0)));
    // Has to come between SetLocation and StandStill, so that the flight position is copied from
    // the new position and not from the old one.
    friendly.GetSprite()->ComputePositionAll();
    StandStill(friendly);
    EXPECT_EQ(brain.EvaluateCombatLocation(north, own), -200 - 10000 - 50000);

    // Two soldiers at the same spot score a place alike.
    BattleBrain& other = B(twin);
    // The twin's brain gets the same target and the same humans; with equal inputs it has to reach
    // the same score.
    other.mpSurrenderedTo = &pc;
    other.mlistHumans.InsertLast(&friendly);
    EXPECT_EQ(other.EvaluateCombatLocation(north, own), brain.EvaluateCombatLocation(north, own));
}

TEST_F(SoldierBattle, ArmedEnemiesScoreAPlaceByHowFarTheyMustTurn)
{
    Soldier& soldier = MakeSoldier({300.0f, 600.0f}, 0);
    RZElementActorPC& gunman = MakePC({300.0f, 400.0f});
    Hold(gunman, human_test::Gun(RZObjectSubtype::kRevolver));
    gunman.GetSprite()->mulHeading = 0;
    BattleBrain& brain = B(soldier);
    // The gunman is scored from mlistThem. Heading 0 is north and the soldier stands due south,
    // half of the 16 sectors away: 200 * 8 is 1600, and with the 3000 the place scores 4600. Own
    // place against own place adds no cost for moving.
    brain.mlistThem.InsertLast(&gunman);
    RZLocation own = RZArtificialIntelligence::Position(&soldier, false);
    // He faces away (north) from the soldier south of him: 8 sectors to turn.
    EXPECT_EQ(brain.EvaluateCombatLocation(own, own), 200 * 8 + 3000);
    // The unarmed enemy adds 300 and no share for turning, so 4600 becomes 4900.
    RZElementActorPC& bare = MakePC({320.0f, 400.0f});
    brain.mlistThem.InsertLast(&bare);
    EXPECT_EQ(brain.EvaluateCombatLocation(own, own), 200 * 8 + 3000 + 300);
    RZLocation proposed;
    // No candidate beats the place he already has, so the answer is false, and the out parameter
    // still receives his own position.
    EXPECT_FALSE(brain.ProposeGoodCombatLocation(proposed));
    EXPECT_EQ(proposed.x, own.x);
    EXPECT_EQ(proposed.y, own.y);
}

// ---- Objects seen ---------------------------------------------------------------------------

TEST_F(SoldierBattle, AGrenadeThrownByAnotherIsShoutedAbout)
{
    Soldier& soldier = MakeSoldier({100.0f, 100.0f});
    RZElementActorPC& pc = MakePC({200.0f, 100.0f});
    BattleBrain& brain = B(soldier);
    RZElementObject* pGrenade = Give(pc, mGrenade);
    RZElementObject* pClub = Give(pc, mClub);
    // The soldier threw this grenade himself, so seeing it brings no remark, and neither does the
    // club. The same grenade with the PC as its thrower then brings remark 4.
    pGrenade->mpThrower = &soldier;
    brain.EventSeesObjectStandardProcedure(pGrenade);
    brain.EventSeesObjectStandardProcedure(pClub);
    EXPECT_TRUE(brain.Logged(LOGLINE_REMARK_STARTED).empty());
    pGrenade->mpThrower = &pc;
    brain.EventSeesObjectStandardProcedure(pGrenade);
    EXPECT_EQ(brain.Logged(LOGLINE_REMARK_STARTED), std::vector<uint32_t>{4});
}
}  // namespace
