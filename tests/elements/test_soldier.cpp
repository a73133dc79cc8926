// The soldier: its type checks, the attitude counter and the noted player
// character, legal status and self-defence, camps and detectable masks,
// rewards for kills and knock-outs, status icons, its mission record from
// the independent writer (and the record's faults), its weapon in hand and
// its save section.
#include "KindsTestSupport.h"

#include <gtest/gtest.h>

#include "RZElementBullet.h"
#include "RZGlobalOptions.h"
#include "RZSequenceElementMovement.h"

using kinds_test::KindsWorld;
using kinds_test::PackID;
using kinds_test::RewardedPC;
using kinds_test::TestAI;
using kinds_test::TestBrain;

namespace
{
// Fixture for the soldier tests. The profiles made in the constructor carry the ids by which the
// mission records and saves name them. Soldiers come from Make() as raw pointers and are freed in
// the destructor, while characters and objects are held by unique_ptr.
class Soldier : public ::testing::Test, public KindsWorld
{
protected:
    Soldier()
    {
        mpFighter = &mProfiles.Fighter("MAFIA Short", RZHumanType::kGangster);
        mpFighter->mulID = PackID("SOL1");
        // Chosen above 16 bits: life points keep the full 0x10078, while the maximum read as a
        // 16-bit value is 0x78, or 120.
        mpFighter->mulMaxLifePoints = 0x10078;
        mpGun = &mProfiles.Object(RZObjectType::kGun, RZObjectSubtype::kRevolver, PackID("GUN1"));
        mpKey = &mProfiles.Object(RZObjectType::kKey, RZObjectSubtype::kNix, PackID("KEY1"));
        // Differs from the 12 in the mission record, so a test can tell whether the quantity came
        // from the record or the profile.
        mpKey->mulQuantity = 1;
    }
    ~Soldier() override
    {
        // Carried objects were made with new and are deleted here, ahead of their soldier. The
        // state is tested for null because a soldier that was constructed but not created, or
        // whose record failed, may have none.
        for (RZElementActorSoldier* p : mvecMade)
        {
            if (p->mpStateHuman != nullptr)
                for (RZElementObject* pObject : p->mpStateHuman->mvecInventory)
                    delete pObject;
            // Emptied before the soldier is deleted, so that its destruction finds no pointers to
            // the objects just freed.
            if (p->mpStateHuman != nullptr)
                p->mpStateHuman->mvecInventory.clear();
            delete p;
        }
    }
    // Creates a soldier with a profile of the given human type and keeps it for the destructor.
    // The caller gets a reference and must not delete it.
    RZElementActorSoldier& Make(uint32_t ulHumanType = RZHumanType::kGangster)
    {
        auto* p = new RZElementActorSoldier;
        RZProfileFighter& profile = mProfiles.Fighter("MAFIA Short", ulHumanType);
        p->Create(&profile, false);
        mvecMade.push_back(p);
        return *p;
    }
    // A player character with its charisma and notice priority.
    RewardedPC& MakePC(int32_t slCharisma, int32_t slRanking)
    {
        auto p = std::make_unique<RewardedPC>();
        RZProfileFighter& profile = mProfiles.Fighter();
        profile.mslNoticePriority = slRanking;
        p->GiveState(&profile).maslSkills[RZSkill::kCharisma] = slCharisma;
        // The vector holds pointers, so references returned earlier stay valid when a later call
        // makes it grow.
        mvecPCs.push_back(std::move(p));
        return *mvecPCs.back();
    }
    RZElementObject& MakeObject(RZtypeObject type, RZsubtypeObject subtype, RZtypeSkillHuman skill, int32_t slReward)
    {
        RZProfileObject& profile = mProfiles.Object(type, subtype);
        // Skill and experience are what a character is rewarded with when the object is used for a
        // kill or a knock-out.
        profile.meSkill = skill;
        profile.mslExperience = slReward;
        mvecObjects.push_back(std::make_unique<human_test::Object>(&profile));
        return *mvecObjects.back();
    }

    RZProfileFighter* mpFighter = nullptr;
    RZProfileObject* mpGun = nullptr;
    RZProfileObject* mpKey = nullptr;
    std::vector<RZElementActorSoldier*> mvecMade;
    std::vector<std::unique_ptr<RewardedPC>> mvecPCs;
    std::vector<std::unique_ptr<human_test::Object>> mvecObjects;
};

TEST(SoldierDeathTest, AFailedTypeCheckEndsTheProgramNamingClassAndWord)
{
    // This style runs the test binary again for the child process instead of continuing from a
    // bare fork, which is more dependable if other threads exist.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The type word 4 in the message is kCivilian. The parentheses are escaped because the
    // expected text is a regular expression, in which they would otherwise form a group.
    EXPECT_EXIT(RZElementActorSoldier(RZElementType::kCivilian), ::testing::ExitedWithCode(255),
                "RZElementActorSoldier: type word 4 failed assertion `! IsCivilian\\(\\)'");
}

TEST_F(Soldier, ConstructionMarksTheKindAndItsEmptyBrain)
{
    RZElementActorSoldier soldier;
    // Creating without a profile must work too; the outline colours then take their defaults.
    soldier.Create(nullptr, false);
    EXPECT_EQ(soldier.mulType, RZElementType::kSoldier);
    EXPECT_EQ(soldier.muwOriginCode, 259);
    EXPECT_TRUE(soldier.mbActive);
    EXPECT_EQ(soldier.mulAttitudeDetection, 0u);
    EXPECT_EQ(soldier.mpAttitudeSuspect, nullptr);
    EXPECT_EQ(soldier.GetAIState(), 1u);
    // Without a profile: red, with the yellow and blue extras.
    EXPECT_EQ(soldier.mauwOutlineColours[2], 0xF800);
    EXPECT_EQ(soldier.mauwOutlineColours[3], 0xFFE0);
    EXPECT_EQ(soldier.mauwOutlineColours[4], 0x03DF);
    // Created a second time on the same object, now with a profile and with the flag set, after
    // which it owns its state.
    soldier.Create(mpFighter, true);
    // Packs red 115, green 40 and blue 203 into 5, 6 and 5 bits: 0x7000 | 0x0140 | 0x0019 gives
    // 0x7159. Green needs no mask here because the two low bits of 40 are zero.
    EXPECT_EQ(soldier.mauwOutlineColours[0], static_cast<uint16_t>((115 << 8 & 0xF800) | (40 << 3) | (203 >> 3)));
    EXPECT_TRUE(soldier.mbOwnsState);
    EXPECT_NE(dynamic_cast<RZStateFighter*>(soldier.mpStateHuman), nullptr);
    EXPECT_EQ(soldier.mpStateHuman->mslLifePoints, 0x10078);
    // The profile's maximum as a 16-bit value.
    EXPECT_EQ(soldier.GetMaxLifePoints(), 0x78);
    // Create ran twice, yet the world lists the soldier once.
    ASSERT_EQ(mWorld.mvecAdded.size(), 1u);
    EXPECT_EQ(mWorld.mvecAdded[0], &soldier);
}

// The player character's sighting remark asks any human for this.
TEST_F(Soldier, TheSightingHookAnswersTheBrainsAttitude)
{
    RZElementActorSoldier& soldier = Make();
    // Asked through the base class, as a caller that knows just a human would do, so the answer
    // has to come from the soldier's override.
    const RZElementActorHuman& human = soldier;
    for (uint8_t ubAttitude : {0, 1, 4, 5})
    {
        soldier.GetBrain().mubAttitude = ubAttitude;
        EXPECT_EQ(human.GetSoldierAttitude(), ubAttitude);
    }
}

TEST_F(Soldier, TheCounterClimbsByCharismaThenByOneAndStays)
{
    RZElementActorSoldier& soldier = Make();
    RewardedPC& pc = MakePC(3, 0);
    std::vector<uint32_t> vecSeen;
    // The counter needs 93 ticks to fill, so 120 leave a tail that shows it holding. The character
    // is detected again on each tick because an update below the full value drops the note.
    for (int i = 0; i < 120; ++i)
    {
        soldier.DetectAttitude(&pc);
        soldier.UpdateAttitudeDetection();
        vecSeen.push_back(soldier.mulAttitudeDetection);
    }
    // 4 a tick to 144 (36 ticks), then 1 a tick to 201, where it stays.
    EXPECT_EQ(vecSeen[0], 4u);
    // The limit lies at 140, and a counter exactly there still takes the big step: charisma 3 adds
    // 4, giving 144. Above the limit the step is 1, so 57 more ticks lead to 201.
    EXPECT_EQ(vecSeen[34], 140u);
    EXPECT_EQ(vecSeen[35], 144u);
    EXPECT_EQ(vecSeen[36], 145u);
    EXPECT_EQ(vecSeen[35 + 57], 201u);
    EXPECT_EQ(vecSeen.back(), 201u);

    // Full, the counter keeps its note; unseen, a counter up to 140 falls to 0 at once; above it goes on climbing.
    struct Case
    {
        uint32_t ulBefore, ulAfter;
    };
    EXPECT_EQ(soldier.mpAttitudeSuspect, &pc);
    // Removes the note by hand to stand for a tick in which nobody was seen.
    soldier.mpAttitudeSuspect = nullptr;
    // 140 and 141 lie on either side of the limit: the first falls to 0, the second climbs to 142.
    // 201 is the top and does not move.
    for (const Case& c : {Case{140, 0}, Case{3, 0}, Case{141, 142}, Case{200, 201}, Case{201, 201}})
    {
        soldier.mulAttitudeDetection = c.ulBefore;
        soldier.UpdateAttitudeDetection();
        EXPECT_EQ(soldier.mulAttitudeDetection, c.ulAfter) << c.ulBefore;
    }
}

TEST_F(Soldier, TheHigherRankedCharacterIsNotedAndTiesGoToTheLater)
{
    RZElementActorSoldier& soldier = Make();
    RewardedPC& low = MakePC(0, 1);
    RewardedPC& high = MakePC(5, 9);
    RewardedPC& alsoHigh = MakePC(1, 9);
    // The higher rank comes first, so noting the lower one afterwards must not replace it. The
    // third character has the same rank 9 and does replace it, as the later of two equals.
    soldier.DetectAttitude(&high);
    soldier.DetectAttitude(&low);
    EXPECT_EQ(soldier.mpAttitudeSuspect, &high);
    soldier.DetectAttitude(&alsoHigh);
    EXPECT_EQ(soldier.mpAttitudeSuspect, &alsoHigh);
    soldier.UpdateAttitudeDetection();
    // The step comes from the character noted last: charisma 1 gives 1 + 1 = 2. Had the first one
    // still been noted, its charisma 5 would have given a larger step.
    EXPECT_EQ(soldier.mulAttitudeDetection, 2u);
    EXPECT_EQ(soldier.mpAttitudeSuspect, nullptr);

    // Only an alert-free soldier in its default state notices.
    soldier.GetBrain().mulState = 3;
    soldier.DetectAttitude(&low);
    EXPECT_EQ(soldier.mpAttitudeSuspect, nullptr);
    soldier.GetBrain().mulState = 1;
    soldier.mpStateHuman->mbUnconscious = true;
    soldier.DetectAttitude(&low);
    EXPECT_EQ(soldier.mpAttitudeSuspect, nullptr);
}

TEST_F(Soldier, SelfDefenceAndTheLegalStatusItSets)
{
    struct Case
    {
        uint32_t ulLegal, ulState;
        bool bBattle, bExpected;
    };
    // Legal status 3 is enough by itself. Otherwise the brain must be in state 3 or 4 with
    // mbBattle set: state 2 or 5 in battle does not qualify, nor does state 3 outside it.
    const Case aCases[] = {
        {3, 1, false, true}, {0, 3, true, true}, {0, 4, true, true},
        {0, 2, true, false}, {0, 3, false, false}, {1, 5, true, false},
    };
    for (const Case& c : aCases)
    {
        RZElementActorSoldier& soldier = Make();
        soldier.mulLegalStatus = c.ulLegal;
        soldier.GetBrain().mulState = c.ulState;
        soldier.GetBrain().mbBattle = c.bBattle;
        EXPECT_EQ(soldier.CanBeKilledInSelfDefence(), c.bExpected) << c.ulLegal << " " << c.ulState;
    }

    // On the federal side the tick marks a fair target with 2; never a cop.
    mCampaign.mulSide = 1;
    // Both soldiers meet the self-defence condition, so the human type makes the difference: the
    // gangster is marked with 2 and the cop keeps 0.
    for (uint32_t ulType : {RZHumanType::kGangster, RZHumanType::kCop})
    {
        RZElementActorSoldier& soldier = Make(ulType);
        soldier.GetBrain().mulState = 3;
        soldier.GetBrain().mbBattle = true;
        soldier.Hourglass();
        EXPECT_EQ(soldier.mulLegalStatus, ulType == RZHumanType::kCop ? 0u : 2u) << ulType;
    }
    // The same soldier and situation with the campaign on the other side: the tick leaves the
    // legal status at 0.
    mCampaign.mulSide = 0;
    RZElementActorSoldier& gangSide = Make();
    gangSide.GetBrain().mulState = 3;
    gangSide.GetBrain().mbBattle = true;
    gangSide.Hourglass();
    EXPECT_EQ(gangSide.mulLegalStatus, 0u);
}

TEST_F(Soldier, CampsMasksAndCopsFollowTheHumanType)
{
    struct Case
    {
        uint32_t ulType, ulCamp;
        uint16_t uwMask;
        bool bCop;
    };
    // Camp, mask and cop are separate answers. A fed shares camp 1 and mask 16 with a cop without
    // being one, and type 0 is in camp 0 like a gangster but answers to mask 16 instead of 8.
    const Case aCases[] = {
        {RZHumanType::kGangster, 0, 8, false}, {RZHumanType::kCop, 1, 16, true}, {RZHumanType::kFed, 1, 16, false},
        {RZHumanType::kDravik, 2, 4, false},   {RZHumanType::kOther, 1, 16, false}, {0, 0, 16, false},
    };
    for (const Case& c : aCases)
    {
        RZElementActorSoldier& soldier = Make(c.ulType);
        EXPECT_EQ(soldier.GetCamp(), c.ulCamp) << c.ulType;
        EXPECT_EQ(soldier.IsCop(), c.bCop) << c.ulType;
        // Tries the four bits one at a time, so a soldier answering to two groups would fail as
        // well as one answering to the wrong group.
        for (uint16_t uwBit : {2, 4, 8, 16})
            EXPECT_EQ(soldier.MatchesFlags(uwBit), uwBit == c.uwMask) << c.ulType << " " << uwBit;
    }
}

TEST_F(Soldier, AbilitiesAskTheBrainsStateAndTheBody)
{
    RZElementActorSoldier& soldier = Make();
    // Abilities are read as 16-bit values, so the high part of 0x30004 drops out and 4 remains.
    soldier.mpStateHuman->maslSkills[RZSkill::kCloseCombat] = 0x30004;
    soldier.mpStateHuman->maslSkills[RZSkill::kShooting] = 3;
    EXPECT_EQ(soldier.GetFightingAbility(), 4);
    EXPECT_EQ(soldier.GetShootingAbility(), 3);
    struct Case
    {
        uint32_t ulState, ulSubstate;
        bool bHelp, bFight;
    };
    // Helping depends on state and substate: states 1 and 2 allow it, state 3 does with substate
    // 42 but not with 41. Fighting is refused in state 5 alone among these.
    const Case aCases[] = {{1, 0, true, true},  {2, 0, true, true},  {3, 42, true, true},
                           {3, 41, false, true}, {4, 0, false, true}, {5, 0, false, false}};
    for (const Case& c : aCases)
    {
        soldier.GetBrain().mulState = c.ulState;
        soldier.GetBrain().mulSubstate = c.ulSubstate;
        EXPECT_EQ(soldier.IsAbleToHelp(), c.bHelp) << c.ulState << " " << c.ulSubstate;
        EXPECT_EQ(soldier.IsAbleToFight(), c.bFight) << c.ulState;
    }
    soldier.GetBrain().mulState = 1;
    // Being inactive takes away the ability to fight but not to help, so the two answers must not
    // share this condition.
    soldier.mbActive = false;
    EXPECT_FALSE(soldier.IsAbleToFight());
    EXPECT_TRUE(soldier.IsAbleToHelp());
}

TEST_F(Soldier, KillsRewardTheCharacterByTheWeaponsKind)
{
    RZElementObject& gun = MakeObject(RZObjectType::kGun, RZObjectSubtype::kRevolver, RZSkill::kShooting, 7);
    RZElementObject& grenade = MakeObject(RZObjectType::kThrowable, RZObjectSubtype::kGrenade, RZSkill::kThrowing, 5);
    RZElementObject& club = MakeObject(RZObjectType::kClub, RZObjectSubtype::kBat, RZSkill::kCloseCombat, 4);
    RZElementObject& glass = MakeObject(RZObjectType::kStuff, RZObjectSubtype::kGlass, RZSkill::kThrowing, 9);
    RZElementBullet bullet(RZElementType::kProjectile, false);
    // The bullet is not the gun, but it points to the gun's profile. The reward therefore has the
    // gun's skill and experience, the same as for the gun itself.
    bullet.mpWeaponProfile = gun.mpProfile;
    struct Case
    {
        RZElementObject* pWeapon;
        bool bPC;
        std::vector<RewardedPC::Reward> vecRewards;
    };
    // The glass has a skill and 9 points of experience but earns nothing, so a filled-in reward is
    // not sufficient; its type is kStuff. A kill by a civilian or without a weapon leaves the
    // character unrewarded too.
    const Case aCases[] = {
        {&gun, true, {{RZSkill::kShooting, 7}}},    {&bullet, true, {{RZSkill::kShooting, 7}}},
        {&grenade, true, {{RZSkill::kThrowing, 5}}}, {&club, true, {{RZSkill::kCloseCombat, 4}}},
        {&glass, true, {}},                          {&gun, false, {}},
        {nullptr, true, {}},
    };
    for (const Case& c : aCases)
    {
        // A new soldier for each case, since the previous one is dead and a dead one gives no
        // reward.
        RZElementActorSoldier& soldier = Make();
        RewardedPC& pc = MakePC(0, 0);
        human_test::Human other(RZElementType::kCivilian, false);
        other.GiveState();
        // The cast gives both branches of the conditional one common type; the two classes have no
        // direct conversion to each other.
        soldier.Kill(c.bPC ? static_cast<RZElement*>(&pc) : &other, c.pWeapon);
        EXPECT_TRUE(soldier.IsDead());
        EXPECT_EQ(pc.mvecRewards, c.vecRewards) << (c.pWeapon != nullptr ? c.pWeapon->mpProfile->meType : 0);
        // A body killed again gives nothing more.
        soldier.Kill(&pc, c.pWeapon);
        EXPECT_EQ(pc.mvecRewards.size(), c.vecRewards.size());
    }
}

TEST_F(Soldier, ChloroformThatKnocksOutRewardsAndOtherStunsDoNot)
{
    RZElementObject& chloroform = MakeObject(RZObjectType::kStuff, RZObjectSubtype::kChloroform, RZSkill::kMedicine, 6);
    RZElementObject& plaster = MakeObject(RZObjectType::kStuff, RZObjectSubtype::kPlaster, RZSkill::kMedicine, 6);
    struct Case
    {
        RZElementObject* pWeapon;
        uint32_t ulStun;
        bool bAlreadyOut;
        size_t ulRewards;
    };
    // The reward needs the right object and a stun that changes the soldier from conscious to
    // unconscious. A stun of 400 does that and 1 does not; in the third case the soldier was
    // already out. The plaster has the same skill and experience, so its subtype makes the
    // difference.
    for (const Case& c : {Case{&chloroform, 400, false, 1}, Case{&chloroform, 1, false, 0},
                          Case{&chloroform, 400, true, 0}, Case{&plaster, 400, false, 0}})
    {
        RZElementActorSoldier& soldier = Make();
        RewardedPC& pc = MakePC(0, 0);
        soldier.mpStateHuman->mbUnconscious = c.bAlreadyOut;
        soldier.Hurt(0, c.ulStun, &pc, c.pWeapon);
        ASSERT_EQ(pc.mvecRewards.size(), c.ulRewards) << c.ulStun;
        if (c.ulRewards == 1)
        {
            EXPECT_EQ(pc.mvecRewards[0], (RewardedPC::Reward{RZSkill::kMedicine, 6}));
        }
    }
    // The dead are neither hurt nor healed.
    RZElementActorSoldier& dead = Make();
    dead.Kill(nullptr, nullptr);
    // Read after the kill, so the comparison covers just the healing and the hurt. If both took
    // effect the value would end 40 higher.
    const int32_t slLife = dead.mpStateHuman->mslLifePoints;
    dead.Heal(50, 0, nullptr);
    dead.Hurt(10, 0, nullptr, nullptr);
    EXPECT_EQ(dead.mpStateHuman->mslLifePoints, slLife);
}

TEST_F(Soldier, StatusIconsShowTheCounterTheAttitudeAndSelfDefence)
{
    struct Case
    {
        bool bOption;
        uint32_t ulCounter;
        uint8_t ubAttitude;
        uint32_t ulResource, ulPicture;
    };
    // Below 140 icon 343 shows the progress, and its pictures fit one for each 20 points: 45 gives
    // 2 and 139 gives 6. From 140 icon 344 shows the attitude, whatever its counter step. With the
    // option off a counter of 0 or 201 shows nothing; with it on both do, except for the unlisted
    // attitude 9.
    const Case aCases[] = {
        {false, 0, 0, 0, 0},   {false, 45, 0, 343, 2}, {false, 139, 0, 343, 6}, {false, 140, 1, 344, 4},
        {false, 200, 3, 344, 2}, {false, 201, 3, 0, 0}, {true, 0, 0, 343, 0},   {true, 201, 5, 344, 3},
        {true, 201, 2, 344, 5},  {true, 201, 9, 0, 0},
    };
    for (const Case& c : aCases)
    {
        RZElementActorSoldier& soldier = Make();
        gGlobalOptions.mbAIAttributeDisplay = c.bOption;
        soldier.mulAttitudeDetection = c.ulCounter;
        soldier.GetBrain().mubAttitude = c.ubAttitude;
        // The table is static and shared by the soldiers, so what the previous case wrote must be
        // cleared before this one is read.
        std::fill(&RZElement::maStatusIcons[0][0], &RZElement::maStatusIcons[0][0] + 24, 0u);
        bool bNothing = true;
        soldier.DetermineStatusIcons(bNothing);
        EXPECT_EQ(RZElement::maStatusIcons[1][1], c.ulResource) << c.ulCounter << " " << int(c.ubAttitude);
        EXPECT_EQ(RZElement::maStatusIcons[1][2], c.ulPicture) << c.ulCounter << " " << int(c.ubAttitude);
        // bNothing goes in as true and must come back false exactly when an icon was set.
        EXPECT_EQ(bNothing, c.ulResource == 0) << c.ulCounter;
    }
    // The option is global and would otherwise stay on for the checks below and for other tests.
    gGlobalOptions.mbAIAttributeDisplay = false;

    // Fair game in self-defence: icon 285 unless it is of the police's camp.
    for (uint32_t ulType : {RZHumanType::kGangster, RZHumanType::kFed})
    {
        RZElementActorSoldier& soldier = Make(ulType);
        // State 4 together with mbBattle makes the soldier a fair target, as in the self-defence
        // test.
        soldier.GetBrain().mulState = 4;
        soldier.GetBrain().mbBattle = true;
        RZElement::maStatusIcons[2][1] = 0;
        bool bNothing = true;
        soldier.DetermineStatusIcons(bNothing);
        EXPECT_EQ(RZElement::maStatusIcons[2][1], ulType == RZHumanType::kFed ? 0u : 285u) << ulType;
    }
}

TEST_F(Soldier, CommandsItPrioritisesAndTheSlowedMove)
{
    RZElementActorSoldier& soldier = Make();
    struct Case
    {
        RZcommand command;
        RZpriority priority;
        uint32_t ulAction, ulPosture;
    };
    // Columns are the command, its priority, and the action and posture flags. A priority of 0
    // means that the priority is not checked for that command.
    const Case aCases[] = {{57, 8, 1, 1},  {130, 0, 1, 1}, {131, 0, 1, 1},  {132, 7, 0, 0},
                           {133, 8, 0, 0}, {135, 8, 1, 1}, {136, 8, 1, 1}, {137, 8, 0, 0}, {75, 8, 1, 1}};
    for (const Case& c : aCases)
    {
        RZSequenceElementGeneric element(1, c.command, &soldier);
        uint32_t ulAction = 0, ulPosture = 0, ulFinal = 0;
        soldier.GetTransitionFlags(&element, ulAction, ulPosture, ulFinal);
        EXPECT_EQ(ulAction, c.ulAction) << c.command;
        EXPECT_EQ(ulPosture, c.ulPosture) << c.command;
        if (c.priority != 0)
        {
            EXPECT_EQ(soldier.DeterminePriority(&element), c.priority) << c.command;
        }
        // A priority the element already has wins over the one for its command, so the answer is 2
        // throughout.
        element.mulPriority = 2;
        EXPECT_EQ(soldier.DeterminePriority(&element), 2u) << c.command;
    }
    for (uint32_t ulFlags : {0u, 64u})
    {
        RZSequenceElementMovement move(1, 32, &soldier, 19, 0);
        // Bit 64 slows the move to 0.8 of its speed; without it the factor stays at 1.
        move.mulFlags = ulFlags;
        soldier.DetermineMovementAnimation(&move);
        EXPECT_FLOAT_EQ(move.mfSpeedFactor, ulFlags == 64 ? 0.8f : 1.0f);
    }
    // Frozen is tested before the element is looked at: with no element the answer is 2 while
    // frozen and 3 otherwise.
    soldier.mbFrozen = true;
    EXPECT_EQ(soldier.Execute(nullptr), 2u);
    soldier.mbFrozen = false;
    EXPECT_EQ(soldier.Execute(nullptr), 3u);
}

TEST_F(Soldier, TheWeaponInHandIsTheFirstGunElseTheFirstClub)
{
    RZProfileObject& club = mProfiles.Object(RZObjectType::kClub, RZObjectSubtype::kBat);
    RZProfileObject& gun = mProfiles.Object(RZObjectType::kGun, RZObjectSubtype::kRevolver);
    struct Case
    {
        std::vector<RZProfileObject*> vecCarried;
        int32_t slHeld;  // index in the list, -1 none
    };
    // In the second case the club comes first but the gun at index 1 is chosen, so the kind counts
    // before the order. A soldier that carries just a key holds nothing.
    for (const Case& c : {Case{{}, -1}, Case{{&club, &gun}, 1}, Case{{&club}, 0}, Case{{mpKey}, -1}})
    {
        RZElementActorSoldier& soldier = Make();
        std::vector<RZElementObject*> vecObjects;
        for (RZProfileObject* p : c.vecCarried)
        {
            vecObjects.push_back(new human_test::Object(p));
            soldier.AddInventoryObject(vecObjects.back(), true);
        }
        soldier.InitializeWithWeaponInHand();
        EXPECT_EQ(soldier.mpHeldObject, c.slHeld < 0 ? nullptr : vecObjects[static_cast<size_t>(c.slHeld)]);
        // Let go of here because the fixture's destructor deletes the carried objects before the
        // soldier, which would otherwise still point to one.
        soldier.mpHeldObject = nullptr;
    }
}

// ---- The mission record ------------------------------------------------------------------

class SoldierRecord : public Soldier
{
protected:
    // Mission loading builds the cast before the world runs: objects are
    // made without entering it.
    SoldierRecord()
    {
        WriteFixtures();
        RZElementsEngine::mpEngine = nullptr;
    }
    // Reads a record into a soldier that has not been created, since the record itself names the
    // profile. pulLeft receives the number of bytes left unread, where 0 means the record was
    // consumed exactly.
    RZElementActorSoldier& Read(const char* pszName, uint32_t* pulLeft = nullptr)
    {
        // Stored before the read, so the destructor frees the soldier even if reading stops part
        // of the way.
        mvecMade.push_back(new RZElementActorSoldier);
        return ReadRecord(*mvecMade.back(), pszName, pulLeft);
    }
};

TEST_F(SoldierRecord, TheRecordGivesProfileBrainWordsObjectsAndAttitude)
{
    // Starts at 1 so that the check for 0 proves the reader set it.
    uint32_t ulLeft = 1;
    RZElementActorSoldier& soldier = Read("soldier_record.bin", &ulLeft);
    EXPECT_EQ(ulLeft, 0u);
    EXPECT_EQ(soldier.GetProfile(), mpFighter);
    EXPECT_EQ(soldier.mulLegalStatus, 2u);
    EXPECT_EQ(soldier.GetAttitude(), 3);
    EXPECT_EQ(soldier.GetBrain().maslRecordWords[0], -3);
    EXPECT_EQ(soldier.GetBrain().maslRecordWords[1], 7);
    ASSERT_EQ(soldier.GetNumberOfInventoryObjects(), 2u);
    RZElementObject* pGun = soldier.GetInventoryObject(0u);
    RZElementObject* pKey = soldier.GetInventoryObject(1u);
    EXPECT_EQ(pGun->mpProfile, mpGun);
    EXPECT_TRUE(pGun->mbVanishOnDrop);
    EXPECT_EQ(pGun->mulQuantity, mpGun->mulQuantity);  // a gun keeps its profile's
    EXPECT_EQ(pKey->mpProfile, mpKey);
    EXPECT_FALSE(pKey->mbVanishOnDrop);
    // The record's 12 replaces the profile's 1 for the key, while the gun's quantity in the record
    // is ignored.
    EXPECT_EQ(pKey->mulQuantity, 12u);
    EXPECT_EQ(pGun->mpOwner, &soldier);

    // Two entries, the first none: 4 + 4 + 1 + 4 bytes, then the attitude.
    RZElementActorSoldier& two = Read("soldier_record_two.bin", &ulLeft);
    EXPECT_EQ(ulLeft, 0u);
    // The record counts two entries, but an entry without an object adds nothing to the inventory.
    EXPECT_EQ(two.GetNumberOfInventoryObjects(), 1u);
    EXPECT_EQ(two.GetAttitude(), 5);
    RZElementActorSoldier& bare = Read("soldier_record_bare.bin", &ulLeft);
    EXPECT_EQ(ulLeft, 0u);
    EXPECT_EQ(bare.GetNumberOfInventoryObjects(), 0u);
}

TEST_F(SoldierRecord, DamagedRecordsEndTheLoadingWithTheRecordNamed)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Pairs each damaged file with a part of the message its loading must end with, so a record
    // that fails for another reason is noticed. The lambda makes a new soldier for each read.
    save_test::ExpectFatalRecords(
        {
            {"soldier_record_unknown.bin", "Soldier record names fighter profile 1162891086"},
            {"soldier_record_unknown_object.bin", "Soldier record names object profile 1162891086"},
            {"soldier_record_count.bin", "Soldier record counts 200 objects"},
            {"soldier_record_cut_object.bin", "Soldier record: Serialize failed"},
            {"soldier_record_cut_attitude.bin", "Soldier record: Serialize failed"},
            {"soldier_record_cut_id.bin", "Soldier record: Serialize failed"},
            {"soldier_record_bad_sector.bin", "names sector 77"},
            {"soldier_record_bad_obstacle.bin", "names sight obstacle 55"},
            {"soldier_record_long_script.bin", ""},
        },
        [this](const char* pszFile) { Read(pszFile); });
}

// ---- The save section ---------------------------------------------------------------------

class SoldierSave : public Soldier, public save_test::SavedElements<RewardedPC>
{
protected:
    // Soldier is the first base, so mWorld and mpGun are ready when they are handed to
    // SavedElements. Swapping the bases would pass on members that are not yet built.
    SoldierSave() : SavedElements(mWorld, mpGun) { WriteFixtures(); }
};

TEST_F(SoldierSave, TheSectionMatchesTheWriterAndLoadsBackToTheSameBytes)
{
    RZElementActorSoldier& saved = Make();
    saved.mulAttitudeDetection = 150;
    saved.mpAttitudeSuspect = mpPC.get();
    const std::string strWhole = Saved(saved);
    const std::string strHead = tw_test::ReadFile("soldier_head.bin");
    ASSERT_GT(strWhole.size(), strHead.size());
    // The independent writer covers just the head, so only that part is compared with its file.
    // The rest is checked by loading it and saving it again.
    EXPECT_EQ(strWhole.substr(0, strHead.size()), strHead);

    // Rebuilt in creation order, the loaded character has the saved one's id.
    RZElementActorSoldier& loaded = Make();
    // The id is part of the saved bytes, and a second soldier made in the same run would have its
    // own. Without this line the two saves could not be equal.
    loaded.mulCreationID = saved.mulCreationID;
    ASSERT_TRUE(Load(loaded, strWhole));
    EXPECT_EQ(loaded.mulAttitudeDetection, 150u);
    EXPECT_EQ(loaded.mpAttitudeSuspect, mpPC.get());
    EXPECT_EQ(Saved(loaded), strWhole);
}

TEST_F(SoldierSave, BadHeadsAreRefused)
{
    RZElementActorSoldier& saved = Make();
    const std::string strWhole = Saved(saved);
    // The good remainder is put behind each bad head, so the head is the one thing wrong with the
    // data and must be the reason for the refusal.
    const std::string strRest = strWhole.substr(tw_test::ReadFile("soldier_head.bin").size());
    for (const char* pszHead : {"soldier_head_unknown.bin", "soldier_head_object.bin"})
    {
        RZElementActorSoldier& loaded = Make();
        EXPECT_FALSE(Load(loaded, tw_test::ReadFile(pszHead) + strRest)) << pszHead;
        // A refused load must not leave a suspect behind that was read from the bad head.
        EXPECT_EQ(loaded.mpAttitudeSuspect, nullptr) << pszHead;
    }
    std::string strTag = strWhole;
    // Flips one bit of the first byte, the smallest damage possible to the tag at the start of the
    // section.
    strTag[0] = static_cast<char>(strTag[0] ^ 1);
    EXPECT_FALSE(Load(Make(), strTag));
    // Tries shortened copies of the save, each on a fresh soldier so that a partly filled one from
    // an earlier cut cannot influence the result.
    save_test::ExpectCutsRefused(strWhole, 0, 24, [this](const std::string& strCut) { return Load(Make(), strCut); });
}
}  // namespace
