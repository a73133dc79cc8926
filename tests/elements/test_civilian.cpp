// The civilian: its type checks, the escort (who may start and stop it, the
// brain's stimuli, catching up with the escorter, the icon and the dotted
// line), the photographer's order and flash, bribes and police approaches,
// its mission record from the independent writer (and the record's faults)
// and its save section.
#include "KindsTestSupport.h"

#include <gtest/gtest.h>

#include "KWThreadedInput.h"
#include "RZOrder.h"
#include "RZSequenceElementMovement.h"

using kinds_test::KindsWorld;
using kinds_test::PackID;

namespace
{
// Fixture for the civilian tests. It owns what Make, MakePC and Bribe build through unique_ptrs,
// so the references they hand out stay valid while the vectors grow. Tests rely on this when they
// hold one civilian and go on making others.
class Civilian : public ::testing::Test, public KindsWorld
{
protected:
    Civilian()
    {
        mpProfile = &kinds_test::CivilianProfile(mProfiles);
        // This runs before the constructors of the derived fixtures, so the profile already has
        // its id when they write their files and read records back.
        mpProfile->mulID = PackID("CIV1");
        mpBribe = &mProfiles.Object(RZObjectType::kStuff, RZObjectSubtype::kBribe);
        mpBribe->meSkill = RZSkill::kCharisma;
    }
    ~Civilian() override
    {
        // Members are destroyed in reverse order, so mvecObjects goes before mvecPCs. A held
        // object is a raw pointer into mvecObjects; without this loop a character with a bribe
        // would be destroyed while pointing to a freed object.
        for (auto& p : mvecPCs)
            p->mpHeldObject = nullptr;
    }
    // The human type is written to the profile before Create, which receives nothing but that
    // profile and a flag. The flag is false here; ConstructionAndCreation passes true and expects
    // to find the civilian among the world's added elements.
    RZElementActorCivilian& Make(uint32_t ulHumanType = RZHumanType::kOther)
    {
        mvecMade.push_back(std::make_unique<RZElementActorCivilian>());
        RZProfileCivilian& profile = kinds_test::CivilianProfile(mProfiles);
        profile.mulHumanType = ulHumanType;
        mvecMade.back()->Create(&profile, false);
        return *mvecMade.back();
    }
    human_test::PC& MakePC(uint32_t ulCamp)
    {
        mvecPCs.push_back(std::make_unique<human_test::PC>());
        mvecPCs.back()->GiveState(&mProfiles.Fighter());
        mvecPCs.back()->mulCamp = ulCamp;
        return *mvecPCs.back();
    }
    // The character gets a raw pointer while the fixture keeps the object, so the bribe outlives
    // the call and the fixture's destructor has to empty the hand.
    RZElementObject& Bribe(human_test::PC& pc, uint32_t ulUnits)
    {
        mvecObjects.push_back(std::make_unique<human_test::Object>(mpBribe, ulUnits));
        pc.mpHeldObject = mvecObjects.back().get();
        return *mvecObjects.back();
    }
    static void Place(RZElement& element, float x, float y, RZSector* pSector = nullptr)
    {
        element.GetSprite()->SetLocation(RZLocation(KWGeoPoint2D(x, y), 0, pSector));
        element.GetSprite()->ComputePositionAll();
    }
    // Sequences from earlier cases of a loop stay in the manager, so tests take this count before
    // an action and compare the difference, not the total.
    size_t Launched() const { return static_cast<size_t>(mManager.mlistSequences.Size()); }

    RZProfileCivilian* mpProfile = nullptr;
    RZProfileObject* mpBribe = nullptr;
    std::vector<std::unique_ptr<RZElementActorCivilian>> mvecMade;
    std::vector<std::unique_ptr<human_test::PC>> mvecPCs;
    std::vector<std::unique_ptr<human_test::Object>> mvecObjects;
};

TEST(CivilianDeathTest, AFailedTypeCheckEndsTheProgramNamingClassAndWord)
{
    // The threadsafe style starts the test binary anew for the child and runs just this test in
    // it, instead of carrying on from a plain fork.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(RZElementActorCivilian(RZElementType::kSoldier), ::testing::ExitedWithCode(255),
                "RZElementActorCivilian: type word 20 failed assertion `! IsSoldier\\(\\)'");
}

TEST_F(Civilian, ConstructionAndCreation)
{
    // Built directly and not by Make, so the values left by the constructor can be checked before
    // Create runs.
    RZElementActorCivilian civilian;
    EXPECT_EQ(civilian.mulType, RZElementType::kCivilian);
    EXPECT_EQ(civilian.muwOriginCode, 258);
    EXPECT_TRUE(civilian.mbActive);
    // A 5-6-5 colour word without red: green 190 gives 190 << 3 = 0x5F0, masked to 0x5E0, and blue
    // 255 gives 0x1F, together 0x5FF. The shifts bind tighter than the mask.
    EXPECT_EQ(civilian.mauwOutlineColours[2], static_cast<uint16_t>((190 << 3 & 0x07E0) | (255 >> 3)));
    EXPECT_EQ(civilian.GetCamp(), 1u);
    EXPECT_TRUE(civilian.MatchesFlags(2));
    EXPECT_FALSE(civilian.MatchesFlags(16 | 8 | 4 | 1));
    civilian.Create(mpProfile, true);
    EXPECT_EQ(civilian.mpProfileCivilian, mpProfile);
    EXPECT_TRUE(civilian.mbOwnsState);
    EXPECT_EQ(dynamic_cast<RZStateFighter*>(civilian.mpStateHuman), nullptr);
    EXPECT_EQ(civilian.GetProfile(), mpProfile);
    ASSERT_EQ(mWorld.mvecAdded.size(), 1u);
    EXPECT_EQ(mWorld.mvecAdded[0], &civilian);
}

TEST_F(Civilian, TheEscorterChangeTellsTheBrainOnlyOnStartAndEnd)
{
    RZElementActorCivilian& civilian = Make();
    human_test::PC& one = MakePC(0);
    human_test::PC& two = MakePC(0);
    // Copies the codes without draining the queue, so a check sees what has gathered since the
    // civilian was made.
    auto Codes = [&civilian] {
        std::vector<uint32_t> vec;
        for (const RZstimulus& s : civilian.GetBrain().mqStimuli)
            vec.push_back(s.mulCode);
        return vec;
    };
    // With false as second argument the change is silent: the escorter is set, but no stimulus
    // reaches the brain.
    civilian.SetEscorter(&one, false);
    EXPECT_TRUE(Codes().empty());
    civilian.SetEscorter(nullptr, false);
    // From no escorter to one queues 22, the swap from one to two queues nothing, the drop to none
    // queues 23, and dropping again changes nothing. Four calls therefore leave exactly two codes.
    civilian.SetEscorter(&one, true);
    civilian.SetEscorter(&two, true);
    civilian.SetEscorter(nullptr, true);
    civilian.SetEscorter(nullptr, true);
    EXPECT_EQ(Codes(), (std::vector<uint32_t>{22, 23}));
    EXPECT_EQ(civilian.GetEscorter(), nullptr);
}

TEST_F(Civilian, AnIdleEscortedCivilianCatchesUpWithItsEscorter)
{
    // Both rooms have the same outline, so the same coordinates fit either. Just the sector
    // pointer given to Place tells them apart, which isolates the effect of the area from that of
    // the distance.
    RZSectorMotionArea* pRoom = mLevel.AddRoom({{0, 0}, {256, 0}, {256, 256}, {0, 256}});
    RZSectorMotionArea* pOther = mLevel.AddRoom({{0, 0}, {256, 0}, {256, 256}, {0, 256}});
    struct Case
    {
        float fDistance;
        bool bSameArea, bEscortMode, bIdle, bFollows;
    };
    // The limit applies to the squared distance, which puts it between 115 and 116 units. In
    // another area the civilian follows even from 10 units away. The last two cases lie beyond the
    // limit but lack escort mode or the idle command 25, and either lack is enough to keep it
    // where it is.
    const Case aCases[] = {
        {100.0f, true, true, true, false},  // 10000 <= 13310
        {115.0f, true, true, true, false},  // 13225
        {116.0f, true, true, true, true},   // 13456
        {120.0f, true, true, true, true},   {10.0f, false, true, true, true},
        {300000.0f, true, true, true, false},  // 9 x 10^10: nobody follows that far
        {120.0f, true, false, true, false}, {120.0f, true, true, false, false},
    };
    for (const Case& c : aCases)
    {
        RZElementActorCivilian& civilian = Make();
        human_test::PC& pc = MakePC(0);
        civilian.mbEscortMode = c.bEscortMode;
        civilian.SetEscorter(&pc, false);
        Place(civilian, 50.0f, 50.0f, pRoom);
        Place(pc, 50.0f + c.fDistance, 50.0f, c.bSameArea ? pRoom : pOther);
        RZSequenceElementGeneric idle(1, c.bIdle ? 25 : 20, &civilian);
        civilian.mpCurrentElement = &idle;
        const size_t ulBefore = Launched();
        civilian.FollowEscorter();
        // The idle element lives on the stack of this iteration while the civilian lives on in the
        // fixture, so the pointer must be cleared before the scope ends.
        civilian.mpCurrentElement = nullptr;
        // This has to be an ASSERT: if nothing was launched, LastLaunched below could return the
        // move of an earlier case and the checks would pass on the wrong sequence.
        ASSERT_EQ(Launched(), ulBefore + (c.bFollows ? 1 : 0)) << c.fDistance << " " << c.bSameArea;
        if (!c.bFollows)
            continue;
        auto* pMove = dynamic_cast<RZSequenceElementMovement*>(LastLaunched());
        ASSERT_NE(pMove, nullptr);
        EXPECT_EQ(pMove->mulCommand, 33u);
        EXPECT_EQ(pMove->mpOwner, &civilian);
        EXPECT_EQ(pMove->mpTargetElement, &pc);
        EXPECT_EQ(pMove->mulMoveAnimation, 19u);
        // The approach ends inside the follow limit: 100 squared is 10000, below 13310. An arrived
        // civilian thus does not set off again until the escorter has moved further away.
        EXPECT_FLOAT_EQ(pMove->mfApproachDistance, 100.0f);
        EXPECT_EQ(pMove->mulFlags, 512u);
        ASSERT_NE(pMove->mpPostSeekSequence, nullptr);
        ASSERT_EQ(pMove->mpPostSeekSequence->mlistElements.Size(), 1);
        // After the walk comes command 25, the one that counts as idle in the table above, so the
        // civilian is again in a state from which it can follow.
        EXPECT_EQ(pMove->mpPostSeekSequence->mlistElements.GetFirst()->mulCommand, 25u);
        EXPECT_EQ(pMove->mpPostSeekSequence->mlistElements.GetFirst()->mpOwner, &civilian);
    }
}

TEST_F(Civilian, TheFlashLightsUpWhatIsInFrontOfThePhotographer)
{
    RZElementActorCivilian& photographer = Make(11);
    Place(photographer, 500.0f, 500.0f);
    photographer.GetSprite()->mulHeading = 0;
    struct Case
    {
        uint8_t ubSector;
        float fDistance;
        bool bLit;
    };
    // With heading 0 the lit sectors run from 12 over 15 and 0 to 4, a quarter turn to either
    // side; 5 and 11 are the first dark ones. Straight ahead, 200 units are lit and 400 are not,
    // so the reach ends somewhere between.
    const Case aCases[] = {{0, 200.0f, true},  {4, 200.0f, true},   {12, 200.0f, true}, {5, 200.0f, false},
                           {8, 200.0f, false}, {11, 200.0f, false}, {0, 400.0f, false}, {15, 100.0f, true}};
    std::vector<std::unique_ptr<human_test::Human>> vecActors;
    for (const Case& c : aCases)
    {
        vecActors.push_back(std::make_unique<human_test::Human>(RZElementType::kSoldier, false));
        // An offset in that sector under the view's ratio.
        KWGeoVector2D v;
        v.SetSector0to15(c.ubSector, 0.81915206f);
        Place(*vecActors.back(), 500.0f + v.x * c.fDistance, 500.0f + v.y * c.fDistance);
        mWorld.mlistActors.InsertLast(vecActors.back().get());
    }
    // The photographer is in the actor list too, at distance 0 from itself, so the flash has to
    // leave it out explicitly. The last check of the test holds it to that.
    mWorld.mlistActors.InsertLast(&photographer);
    photographer.PhotographerFlashlight();
    for (size_t ul = 0; ul < vecActors.size(); ++ul)
        EXPECT_EQ(vecActors[ul]->mulFullLightTicks, aCases[ul].bLit ? 3u : 0u)
            << int(aCases[ul].ubSector) << " " << aCases[ul].fDistance;
    EXPECT_EQ(photographer.mulFullLightTicks, 0u);
}

TEST_F(Civilian, ThePhotographCommandAndItsPriorities)
{
    RZElementActorCivilian& civilian = Make();
    RZSequenceElementGeneric photograph(1, 76, &civilian);
    // Translate turns the command into orders appended to the element. Command 76 yields a single
    // order with animation 633, which is reused below to call Execute.
    civilian.Translate(&photograph, 0);
    ASSERT_EQ(photograph.morders.GetSize(), 1u);
    EXPECT_EQ(photograph.GetLastOrder()->mulAnimation, 633u);
    struct Case
    {
        RZcommand command;
        uint32_t ulAction, ulPosture;
        RZpriority priority;
    };
    // Both commands ask for an action transition and get priority 8, but just the photograph also
    // asks for a posture transition.
    for (const Case& c : {Case{76, 1, 1, 8}, Case{117, 1, 0, 8}})
    {
        RZSequenceElementGeneric element(1, c.command, &civilian);
        uint32_t ulAction = 0, ulPosture = 0, ulFinal = 0;
        civilian.GetTransitionFlags(&element, ulAction, ulPosture, ulFinal);
        EXPECT_EQ(ulAction, c.ulAction) << c.command;
        EXPECT_EQ(ulPosture, c.ulPosture) << c.command;
        EXPECT_EQ(civilian.DeterminePriority(&element), c.priority) << c.command;
        // A priority already set on the element wins over the one derived from its command: 3 is
        // returned, not 8.
        element.mulPriority = 3;
        EXPECT_EQ(civilian.DeterminePriority(&element), 3u) << c.command;
    }
    civilian.mbFrozen = true;
    // A frozen civilian answers 2 even though the order is valid; once it is thawed, a null order
    // gives 3. The two results must stay distinct.
    EXPECT_EQ(civilian.Execute(photograph.GetLastOrder()), 2u);
    civilian.mbFrozen = false;
    EXPECT_EQ(civilian.Execute(nullptr), 3u);
}

TEST_F(Civilian, PhotographsTurnTowardTheSubjectAndSetTheirStates)
{
    RZElementActorCivilian& civilian = Make(11);
    human_test::PC& subject = MakePC(0);
    Place(civilian, 100.0f, 100.0f);
    Place(subject, 100.0f, 20.0f);
    RZSequenceElementInteraction photograph(1, 76, &civilian, &subject);
    // The state decides whether the turn happens: with a new element Execute takes the direction
    // from the interaction's second element, with a running one it leaves the goal heading alone.
    photograph.mulState = RZSequenceState::kNew;
    civilian.mpCurrentElement = &photograph;
    RZOrder order;
    order.mulAnimation = 633;
    civilian.Execute(&order);
    // Taken before the subject moves. It points from (100, 100) to (100, 20) and is used again
    // after the move to (180, 100), so the second comparison fails if the civilian turns after the
    // subject.
    const KWGeoVector2D toward = subject.GetPositionGround() - civilian.GetPositionGround();
    EXPECT_EQ(civilian.GetSprite()->mulGoalHeading, toward.GetSector0to15(0.81915206f));
    EXPECT_EQ(civilian.GetPosture(), 1u);
    EXPECT_EQ(civilian.mulActionState, 0u);
    // Only a new element names the subject.
    photograph.mulState = RZSequenceState::kRunning;
    Place(subject, 180.0f, 100.0f);
    civilian.Execute(&order);
    EXPECT_EQ(civilian.GetSprite()->mulGoalHeading, toward.GetSector0to15(0.81915206f));
    civilian.mpCurrentElement = nullptr;

    // This order runs without a current element, so posture 15 comes from the animation alone.
    order.mulAnimation = 425;
    civilian.Execute(&order);
    EXPECT_EQ(civilian.GetPosture(), 15u);
    EXPECT_EQ(civilian.mulActionState, 0u);
}

TEST_F(Civilian, TheBribeCursorWeighsUnitsAgainstTheSkill)
{
    struct Case
    {
        int32_t slSkill;
        uint32_t ulUnits;
        bool bCrimes, bFine;
        uint16_t uwCursor;
    };
    // The units needed fit 6 minus the skill, with at least one: skill 0 needs 6, skill 3 needs 3,
    // skills 5 and 9 need 1. Cursor 324 means enough, 325 not. In the last two cases the units
    // would do, but the civilian witnessed nothing or is unconscious.
    const Case aCases[] = {
        {0, 6, true, true, 324}, {0, 5, true, true, 325}, {3, 3, true, true, 324}, {3, 2, true, true, 325},
        {5, 1, true, true, 324}, {9, 1, true, true, 324}, {5, 1, false, true, 325}, {5, 9, true, false, 325},
    };
    for (const Case& c : aCases)
    {
        RZElementActorCivilian& civilian = Make();
        human_test::PC& pc = MakePC(0);
        pc.mpStateHuman->maslSkills[RZSkill::kCharisma] = c.slSkill;
        Bribe(pc, c.ulUnits);
        if (c.bCrimes)
            civilian.MakeWitness(&pc, nullptr, 2, 0);
        if (!c.bFine)
            civilian.mpStateHuman->mbUnconscious = true;
        // The cursor is static and the skill list belongs to the world, so both keep the values of
        // the previous case. Without the reset a focus that does nothing could still pass.
        KWThreadedInput::SetCursor(0, false);
        mWorld.mvecSkillsShown.clear();
        civilian.MouseFocus(2, &pc);
        EXPECT_EQ(KWThreadedInput::muwCurrentCursor, c.uwCursor) << c.slSkill << " " << c.ulUnits;
        EXPECT_EQ(KWThreadedInput::muwShadowLevel, 40);
        EXPECT_EQ(mWorld.mvecSkillsShown, std::vector<uint32_t>{RZSkill::kCharisma});

        // The click weighs no units: a gangster goes to bribe whoever witnessed.
        const size_t ulBefore = Launched();
        civilian.MouseClicked(2, KWGeoPoint2D(0.0f, 0.0f), 1, &pc);
        // Skill 0 with 5 units shows how focus and click differ: the cursor is 325, yet the click
        // launches the approach, because the civilian is a conscious witness.
        const bool bApproach = c.bCrimes && c.bFine;
        ASSERT_EQ(Launched(), ulBefore + (bApproach ? 1 : 0)) << c.slSkill << " " << c.ulUnits;
        if (!bApproach)
            continue;
        auto* pMove = dynamic_cast<RZSequenceElementMovement*>(LastLaunched());
        ASSERT_NE(pMove, nullptr);
        EXPECT_EQ(pMove->mpOwner, &pc);
        EXPECT_EQ(pMove->mpTargetElement, &civilian);
        EXPECT_FLOAT_EQ(pMove->mfApproachDistance, 50.0f);
        // The bribe itself is the follow-up of the walk: command 65 starts once the character has
        // come within 50 units, with the civilian as its second element.
        auto* pBribe = dynamic_cast<RZSequenceElementInteraction*>(pMove->mpPostSeekSequence->mlistElements.GetFirst());
        ASSERT_NE(pBribe, nullptr);
        EXPECT_EQ(pBribe->mulCommand, 65u);
        EXPECT_EQ(pBribe->mpSecondElement, &civilian);
    }
    // Only a gangster may bribe.
    RZElementActorCivilian& civilian = Make();
    // Camp 1 is the one difference that matters here: the civilian is a witness and 9 units would
    // be plenty for a character of camp 0.
    human_test::PC& cop = MakePC(1);
    Bribe(cop, 9);
    civilian.MakeWitness(&cop, nullptr, 2, 0);
    const size_t ulBefore = Launched();
    civilian.MouseClicked(2, KWGeoPoint2D(0.0f, 0.0f), 1, &cop);
    EXPECT_EQ(Launched(), ulBefore);
    EXPECT_FALSE(civilian.IsFocusable(2, KWGeoPoint2D(0.0f, 0.0f), &cop));
}

TEST_F(Civilian, OnlyTheNearestSelectedCharacterStartsOrStopsTheEscort)
{
    RZElementActorCivilian& civilian = Make();
    civilian.mbEscortMode = true;
    human_test::PC& near = MakePC(0);
    human_test::PC& far = MakePC(0);
    mWorld.mpNearest = &near;

    KWThreadedInput::SetCursor(0, false);
    // The focus does not ask who is nearest: the far character sees the start cursor 314 too,
    // although its click below has no effect.
    civilian.MouseFocus(2, &far);
    EXPECT_EQ(KWThreadedInput::muwCurrentCursor, 314);
    civilian.MouseClicked(2, KWGeoPoint2D(0.0f, 0.0f), 1, &far);
    EXPECT_EQ(civilian.GetEscorter(), nullptr);
    civilian.MouseClicked(2, KWGeoPoint2D(0.0f, 0.0f), 1, &near);
    EXPECT_EQ(civilian.GetEscorter(), &near);
    civilian.MouseFocus(2, &near);
    EXPECT_EQ(KWThreadedInput::muwCurrentCursor, 315);
    // The same click toggles: with no escorter it starts the escort, and from the present escorter
    // it ends it. The cursor has changed from 314 to 315 accordingly.
    civilian.MouseClicked(2, KWGeoPoint2D(0.0f, 0.0f), 1, &near);
    EXPECT_EQ(civilian.GetEscorter(), nullptr);
    std::vector<uint32_t> vecCodes;
    for (const RZstimulus& s : civilian.GetBrain().mqStimuli)
        vecCodes.push_back(s.mulCode);
    // Clicks take the path that tells the brain, so one start and one end leave 22 and 23. The
    // ignored click of the far character has left no trace.
    EXPECT_EQ(vecCodes, (std::vector<uint32_t>{22, 23}));
}

TEST_F(Civilian, ThePoliceApproachWhereTheMissionAllowsIt)
{
    struct Case
    {
        uint32_t ulCamp, ulPolice;
        bool bApproach;
    };
    // Camp 1 and a police contact are both required; each of the other two cases lacks one of
    // them.
    for (const Case& c : {Case{1, 1, true}, Case{0, 1, false}, Case{1, 0, false}})
    {
        RZElementActorCivilian& civilian = Make();
        civilian.mulPoliceContact = c.ulPolice;
        human_test::PC& pc = MakePC(c.ulCamp);
        KWThreadedInput::SetCursor(0, false);
        civilian.MouseFocus(2, &pc);
        // Compared as a truth value, since the test makes no demand on which cursor appears when
        // no approach is possible.
        EXPECT_EQ(KWThreadedInput::muwCurrentCursor == 326, c.bApproach) << c.ulCamp << " " << c.ulPolice;
        const size_t ulBefore = Launched();
        civilian.MouseClicked(2, KWGeoPoint2D(0.0f, 0.0f), 1, &pc);
        ASSERT_EQ(Launched(), ulBefore + (c.bApproach ? 1 : 0)) << c.ulCamp << " " << c.ulPolice;
        if (!c.bApproach)
            continue;
        auto* pMove = dynamic_cast<RZSequenceElementMovement*>(LastLaunched());
        ASSERT_NE(pMove, nullptr);
        auto* pTalk = dynamic_cast<RZSequenceElementInteraction*>(pMove->mpPostSeekSequence->mlistElements.GetFirst());
        ASSERT_NE(pTalk, nullptr);
        EXPECT_EQ(pTalk->mulCommand, 66u);
        EXPECT_EQ(pTalk->mpOwner, &pc);
    }
    RZElementActorCivilian& civilian = Make();
    civilian.mulMissionValue = 7;
    civilian.mulPoliceContact = 1;
    // Clearing the contact also drops the mission value, here from 7 to 0, so a caller that still
    // needs the value must read it first.
    civilian.ClearPoliceContact();
    EXPECT_EQ(civilian.GetMissionValue(), 0u);
    EXPECT_EQ(civilian.mulPoliceContact, 0u);
}

TEST_F(Civilian, TheEscortIconTheDottedLineAndDeath)
{
    RZElementActorCivilian& civilian = Make();
    human_test::PC& pc = MakePC(0);
    Place(civilian, 50.0f, 50.0f);
    Place(pc, 50.0f, 50.0f);
    civilian.mbEscortMode = true;
    // The icon table is static, so the slot is emptied before each call; otherwise the 313 of an
    // earlier call would be read again when no icon is set.
    auto Icons = [&civilian] {
        RZElement::maStatusIcons[5][1] = 0;
        bool bNothing = true;
        civilian.DetermineStatusIcons(bNothing);
        return RZElement::maStatusIcons[5][1];
    };
    // Icon 313 stands for an escort still without an escorter. It vanishes as soon as one is set.
    EXPECT_EQ(Icons(), 313u);
    civilian.SetEscorter(&pc, false);
    // No line to a character on the very spot.
    EXPECT_EQ(Icons(), 0u);
    EXPECT_FLOAT_EQ(civilian.mfEscortLinePhase, 0.0f);
    Place(pc, 90.0f, 50.0f);
    // The calls are made for their side effect: the phase of the line advances by 10 a call while
    // the two stand apart, here 40 units, so two calls give 20.
    Icons();
    Icons();
    EXPECT_FLOAT_EQ(civilian.mfEscortLinePhase, 20.0f);

    civilian.SetEscorter(nullptr, false);
    // The escorter is removed first, which would bring back icon 313 if the escort mode were still
    // on. The checks below show that death switches the mode off.
    civilian.Kill(nullptr, nullptr);
    EXPECT_FALSE(civilian.IsEscorted());
    EXPECT_EQ(Icons(), 0u);
}

// ---- The mission record ------------------------------------------------------------------

class CivilianRecord : public Civilian
{
protected:
    CivilianRecord() { WriteFixtures(); }
    // The element is not given a profile through Create, as Make does; the record has to supply
    // it. If asked for, the number of unread bytes comes back in pulLeft.
    RZElementActorCivilian& Read(const char* pszName, uint32_t* pulLeft = nullptr)
    {
        mvecMade.push_back(std::make_unique<RZElementActorCivilian>());
        return ReadRecord(*mvecMade.back(), pszName, pulLeft);
    }
};

TEST_F(CivilianRecord, TheRecordGivesProfileAndItsFourBytes)
{
    // Starts at 1 so that the 0 expected below must really have been written by the read. A
    // remainder of 0 shows that the record was consumed to its end.
    uint32_t ulLeft = 1;
    RZElementActorCivilian& civilian = Read("civilian_record.bin", &ulLeft);
    EXPECT_EQ(ulLeft, 0u);
    EXPECT_EQ(civilian.mpProfileCivilian, mpProfile);
    EXPECT_EQ(civilian.GetMissionValue(), 7u);
    EXPECT_EQ(civilian.mulPoliceContact, 1u);
    EXPECT_TRUE(civilian.IsEscorted());
    EXPECT_EQ(civilian.mubReserved, 0x42);
    EXPECT_EQ(civilian.mulLegalStatus, 2u);
    RZElementActorCivilian& plain = Read("civilian_record_plain.bin", &ulLeft);
    EXPECT_EQ(ulLeft, 0u);
    EXPECT_FALSE(plain.IsEscorted());
    EXPECT_EQ(plain.mulPoliceContact, 0u);
}

TEST_F(CivilianRecord, DamagedRecordsEndTheLoadingWithTheRecordNamed)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Each pair joins a damaged file with a piece of the message it must cause: an unknown
    // profile, a record that ends too early and a sector that does not exist.
    save_test::ExpectFatalRecords(
        {
            {"civilian_record_unknown.bin", "Civilian record names civilian profile 1162891086"},
            {"civilian_record_cut.bin", "Civilian record: Serialize failed"},
            {"civilian_record_bad_sector.bin", "names sector 77"},
        },
        [this](const char* pszFile) { Read(pszFile); });
}

// ---- The save section ---------------------------------------------------------------------

class CivilianSave : public Civilian, public save_test::SavedElements<>
{
protected:
    // Civilian is the first base and so is built first; SavedElements can therefore take mWorld
    // and mpBribe. Swapping the two bases would pass it members that are not yet set up.
    CivilianSave() : SavedElements(mWorld, mpBribe) { WriteFixtures(); }
};

TEST_F(CivilianSave, TheSectionMatchesTheWriterAndLoadsBackToTheSameBytes)
{
    RZElementActorCivilian& saved = Make();
    saved.mulMissionValue = 7;
    saved.mulPoliceContact = 1;
    saved.mbEscortMode = true;
    // Set directly and not by SetEscorter, so no stimulus enters the brain's queue before the
    // section is written.
    saved.mpEscorter = mpPC.get();
    saved.mubReserved = 0x42;
    saved.mfEscortLinePhase = 30.0f;
    const std::string strWhole = Saved(saved);
    const std::string strHead = tw_test::ReadFile("civilian_head.bin");
    ASSERT_GT(strWhole.size(), strHead.size());
    // The independent fixture covers just the head of the section. What follows it is checked by
    // the round trip below, not against foreign bytes.
    EXPECT_EQ(strWhole.substr(0, strHead.size()), strHead);

    // Rebuilt in creation order, the loaded character has the saved one's id.
    RZElementActorCivilian& loaded = Make();
    loaded.mulCreationID = saved.mulCreationID;
    ASSERT_TRUE(Load(loaded, strWhole));
    EXPECT_EQ(loaded.GetMissionValue(), 7u);
    EXPECT_EQ(loaded.mulPoliceContact, 1u);
    EXPECT_TRUE(loaded.IsEscorted());
    EXPECT_EQ(loaded.GetEscorter(), mpPC.get());
    EXPECT_EQ(loaded.mubReserved, 0x42);
    EXPECT_FLOAT_EQ(loaded.mfEscortLinePhase, 30.0f);
    // Saving again and comparing the bytes also catches values that are written but not restored,
    // beyond the fields named above.
    EXPECT_EQ(Saved(loaded), strWhole);
}

TEST_F(CivilianSave, BadHeadsAreRefused)
{
    RZElementActorCivilian& saved = Make();
    const std::string strWhole = Saved(saved);
    // The sound remainder is joined to a bad head, so a refusal can only come from the head. This
    // relies on the fixture head being as long as the one written here.
    const std::string strRest = strWhole.substr(tw_test::ReadFile("civilian_head.bin").size());
    for (const char* pszHead : {"civilian_head_unknown.bin", "civilian_head_object.bin"})
    {
        RZElementActorCivilian& loaded = Make();
        EXPECT_FALSE(Load(loaded, tw_test::ReadFile(pszHead) + strRest)) << pszHead;
        EXPECT_EQ(loaded.GetEscorter(), nullptr) << pszHead;
    }
    // Each attempt gets a fresh civilian, so whatever a refused load has already filled in cannot
    // influence the next cut.
    save_test::ExpectCutsRefused(strWhole, 0, 34, [this](const std::string& strCut) { return Load(Make(), strCut); });
}
}  // namespace
