// Damage, healing, unconsciousness with its clamp and floor, death, the
// domino effect of a falling body, carrying and putting bodies down, the
// human's repulsive point and the AI's forecast of where it goes.
#include "HumanTestSupport.h"

#include <gtest/gtest.h>

#include "RZGate.h"
#include "RZPatch.h"
#include "RZSectorBuilding.h"
#include "RZSectorLift.h"
#include "RZSequence.h"

using human_test::Human;
using human_test::HumanWorld;
using human_test::PC;

namespace
{
// Changes a human's life and knock-out state by direct calls, without playing orders, and reads
// the effects from that state and from the counters and lists that the test humans keep. Hurt
// takes life first and weighs the stun by what remains; the counter knocks out above 50, wakes
// below 30 and is held between 0 and 300. Tests of life or the counter call GiveState first,
// because it supplies what mpStateHuman points to. Others check the topples handed to the manager,
// the carrier link, which has an end in both humans, and the repulsive point. Forecast adds a
// placed soldier whose destination is predicted.
class Health : public ::testing::Test, public HumanWorld
{
protected:
    // The damage elements the manager was handed, in order.
    std::vector<RZSequenceElementDamage*> Damages() { return human_test::DamagesHandedTo(mManager); }
};

TEST_F(Health, StunWeighsByTheLifeLeftAfterTheBlow)
{
    struct Case
    {
        int32_t slLife;
        uint32_t ulDamage, ulStun;
        uint32_t ulCounter;
        bool mbUnconscious;
    };
    // A conscious human passes out only above 50, so 50 itself leaves it awake. Because the stun
    // is divided by the life left, the same 10 is harmless at 20 life and enough at 19.
    const Case aCases[] = {
        {20, 0, 10, 50, false},  // 100 x 10 / 20: not above 50
        {19, 0, 10, 52, true},   // 1000 / 19 = 52 in integers
        {30, 10, 10, 50, false}, // the blow first: 100 x 10 / 20
        {10, 10, 50, 0, false},  // a killing blow skips the stun
        {1, 0, 5, 300, true},    // 500 clamps to 300
    };
    for (const Case& c : aCases)
    {
        Human human(RZElementType::kCivilian, false);
        human.GiveState().mslLifePoints = c.slLife;
        human.Hurt(c.ulDamage, c.ulStun, nullptr, nullptr);
        EXPECT_EQ(human.mpStateHuman->mulUnconsciousness, c.ulCounter) << c.slLife << " " << c.ulStun;
        EXPECT_EQ(human.mpStateHuman->mbUnconscious, c.mbUnconscious) << c.slLife << " " << c.ulStun;
        // The test human starts with perception at 1; passing out and dying both bring it to 0.
        EXPECT_EQ(human.mulPerceiving, c.mbUnconscious || human.IsDead() ? 0u : 1u) << c.slLife;
    }
}

TEST_F(Health, PassingOutStopsPerceptionWaitsAndHasFriendsComment)
{
    PC pc;
    pc.GiveState().mslLifePoints = 19;
    pc.Hurt(0, 10, nullptr, nullptr);
    EXPECT_EQ(pc.mulPerceiving, 0u);
    // The comment belongs to the player character: the soldier below passes out in the same way
    // and draws none.
    EXPECT_EQ(pc.mulComments, 1u);
    ASSERT_EQ(pc.mvecWaits.size(), 1u);
    EXPECT_EQ(pc.mvecWaits[0], 600u);
    // Waking: perception back, and an NPC's brain hears "fit again".
    Human npc(RZElementType::kSoldier, false);
    npc.GiveState().mslLifePoints = 19;
    npc.Hurt(0, 10, nullptr, nullptr);
    EXPECT_EQ(npc.mulComments, 0u);
    // The counter stood at 1000 / 19 = 52, and 52 - 30 = 22 is below 30, so the soldier wakes. A
    // step of 20 would leave 32 and keep it out, although 32 is too little to knock anyone out.
    npc.AddUnconsciousness(-30, nullptr);
    EXPECT_FALSE(npc.mpStateHuman->mbUnconscious);
    EXPECT_EQ(npc.mulPerceiving, 1u);
    EXPECT_EQ(npc.mulFitAgain, 1u);
    // One wait was asked for on passing out and a second on waking.
    EXPECT_EQ(npc.mvecWaits.size(), 2u);
}

TEST_F(Health, TheClampReadsTheWholeValueAsSigned)
{
    struct Case
    {
        // As signed 32-bit numbers 0xFFFFFFFF is -1 and 0x80000000 is the lowest value, so both
        // store 0. 0x1FFFF is 131071 and is cut to 300; judged by its low half alone, 0xFFFF, it
        // would be -1 and wake the human.
        uint32_t ulValue;
        uint32_t ulStored;
    };
    // 0x1FFFF and 0x18000 have negative low halves: a deep knock-out, not a wake-up.
    for (const Case& c : {Case{0xFFFFFFFFu, 0}, Case{0x80000000u, 0}, Case{0x1FFFFu, 300}, Case{0x18000u, 300},
                          Case{301, 300}, Case{300, 300}, Case{250, 250}, Case{0, 0}})
    {
        Human human(RZElementType::kCivilian, false);
        human.GiveState().mulUnconsciousness = 100;
        human.mpStateHuman->mbUnconscious = true;
        human.UpdateUnconsciousness(c.ulValue, nullptr, false);
        EXPECT_EQ(human.mpStateHuman->mulUnconsciousness, c.ulStored) << std::hex << c.ulValue;
        EXPECT_EQ(human.mpStateHuman->mbUnconscious, c.ulStored >= 30) << std::hex << c.ulValue;
    }
    // Counting down below 0 stops at 0.
    Human human(RZElementType::kCivilian, false);
    human.GiveState().mulUnconsciousness = 2;
    // In unsigned terms 2 - 5 is 0xFFFFFFFD. Read as signed it is -3 and stops at 0, instead of
    // passing for a huge count and storing the cap of 300.
    human.AddUnconsciousness(-5, nullptr);
    EXPECT_EQ(human.mpStateHuman->mulUnconsciousness, 0u);
}

TEST_F(Health, HeldDownBodiesAndScriptLockedNPCsStayOut)
{
    struct Case
    {
        uint32_t ulType;
        RZposture mPosture;
        bool mbLocked;
        uint32_t ulStored;
    };
    // 60 - 100 would end at 0, but postures 6, 7, 9, 11 and 12 and a script-locked soldier are
    // stopped at 30, the lowest value that still counts as unconscious. Postures 5 and 8 have no
    // such floor, and the lock does not hold a player character.
    const Case aCases[] = {
        {RZElementType::kCivilian, 6, false, 30}, {RZElementType::kCivilian, 7, false, 30},
        {RZElementType::kCivilian, 9, false, 30}, {RZElementType::kCivilian, 11, false, 30},
        {RZElementType::kCivilian, 12, false, 30}, {RZElementType::kCivilian, 5, false, 0},
        {RZElementType::kCivilian, 8, false, 0},  {RZElementType::kSoldier, 1, true, 30},
        {RZElementType::kPC, 1, true, 0},
    };
    for (const Case& c : aCases)
    {
        Human human(c.ulType, false);
        human.GiveState().mulUnconsciousness = 60;
        human.mpStateHuman->mbUnconscious = true;
        human.GetSprite()->SetPosture(c.mPosture);
        human.mbScriptLocked = c.mbLocked;
        human.AddUnconsciousness(-100, nullptr);
        EXPECT_EQ(human.mpStateHuman->mulUnconsciousness, c.ulStored) << c.ulType << " " << c.mPosture;
        EXPECT_EQ(human.mpStateHuman->mbUnconscious, c.ulStored == 30) << c.ulType << " " << c.mPosture;
    }
}

TEST_F(Health, HealingLowersTheCounterWithoutWakingHandling)
{
    Human npc(RZElementType::kSoldier, false);
    RZStateHuman& state = npc.GiveState();
    state.mslLifePoints = 40;
    state.mulUnconsciousness = 60;
    state.mbUnconscious = true;
    // Waking through AddUnconsciousness puts this back to 1, so starting from 0 shows that healing
    // does not.
    npc.mulPerceiving = 0;
    // Life is capped at 100 and the counter falls to 60 - 40 = 20. That is below 30, so the flag
    // is cleared, but neither perception nor the brain hears of it, unlike after
    // AddUnconsciousness.
    npc.Heal(500, 40, nullptr);
    EXPECT_EQ(state.mslLifePoints, 100);
    EXPECT_EQ(state.mulUnconsciousness, 20u);
    EXPECT_FALSE(state.mbUnconscious);
    EXPECT_EQ(npc.mulFitAgain, 0u);
    EXPECT_EQ(npc.mulPerceiving, 0u);
    // 20 - 500 stops at 0 instead of wrapping round to a large count.
    npc.Heal(0, 500, nullptr);
    EXPECT_EQ(state.mulUnconsciousness, 0u);
    // The human's own healing raises a dead human too.
    state.mslLifePoints = 0;
    npc.Heal(5, 0, nullptr);
    EXPECT_EQ(state.mslLifePoints, 5);
}

TEST_F(Health, AssaultIsACrimeOnlyByAPlayerOnALawfulLivingNPC)
{
    struct Case
    {
        const char* pszName;
        bool mbAttackerPC, mbVictimNPC;
        uint32_t ulDamage, ulStun;
        uint32_t ulLegal;
        bool mbSelfDefence, mbInvulnerable;
        bool mbCrime;
    };
    // A crime takes damage or stun, a player as attacker and an NPC as victim. The victim must
    // survive, must not be marked for self-defence and must have a legal status other than the
    // outlaw's 2. Damage of 100 against 100 life kills and leaves no crime. Invulnerability keeps
    // the life at 100, yet the assault is still recorded.
    const Case aCases[] = {
        {"a blow", true, true, 10, 0, 0, false, false, true},
        {"a stun only", true, true, 0, 10, 1, false, false, true},
        {"nothing", true, true, 0, 0, 0, false, false, false},
        {"by an NPC", false, true, 10, 0, 0, false, false, false},
        {"on a player", true, false, 10, 0, 0, false, false, false},
        {"an outlaw", true, true, 10, 0, 2, false, false, false},
        {"in self-defence", true, true, 10, 0, 0, true, false, false},
        {"a killing blow", true, true, 100, 0, 0, false, false, false},
        {"invulnerable", true, true, 10, 0, 0, false, true, true},
    };
    for (const Case& c : aCases)
    {
        // The world keeps its crimes from case to case, so the list is emptied to make the count
        // belong to one blow.
        mWorld.mvecCrimes.clear();
        mWorld.mbInvulnerableNPC = c.mbInvulnerable;
        Human attacker(c.mbAttackerPC ? RZElementType::kPC : RZElementType::kSoldier, false);
        Human victim(c.mbVictimNPC ? RZElementType::kSoldier : RZElementType::kPC, false);
        victim.GiveState();
        victim.mulLegalStatus = c.ulLegal;
        victim.mbSelfDefence = c.mbSelfDefence;
        victim.Hurt(c.ulDamage, c.ulStun, &attacker, nullptr);
        ASSERT_EQ(mWorld.mvecCrimes.size(), c.mbCrime ? 1u : 0u) << c.pszName;
        if (c.mbCrime)
        {
            EXPECT_EQ(mWorld.mvecCrimes[0].mpOffender, &attacker);
            EXPECT_EQ(mWorld.mvecCrimes[0].mpVictim, &victim);
            EXPECT_EQ(mWorld.mvecCrimes[0].mulKind, 0u);
        }
        EXPECT_EQ(victim.mpStateHuman->mslLifePoints, c.mbInvulnerable ? 100 : std::max(0, 100 - (int)c.ulDamage))
            << c.pszName;
    }
}

TEST_F(Health, EachSidesSwitchProtectsOnlyThatSide)
{
    mWorld.mbInvulnerablePC = true;
    PC pc;
    pc.GiveState();
    Human npc(RZElementType::kSoldier, false);
    npc.GiveState();
    // The same 30 damage is dealt to both sides. For the protected side neither life, counter nor
    // flash may change, so the blow has to be dropped as a whole and not just its damage.
    pc.Hurt(30, 30, nullptr, nullptr);
    npc.Hurt(30, 0, nullptr, nullptr);
    EXPECT_EQ(pc.mpStateHuman->mslLifePoints, 100);
    EXPECT_EQ(pc.mpStateHuman->mulUnconsciousness, 0u);
    EXPECT_EQ(pc.muwHurtFlash, 0u);
    EXPECT_EQ(npc.mpStateHuman->mslLifePoints, 70);
}

TEST_F(Health, TheDeadAreHurtNoMore)
{
    Human human(RZElementType::kCivilian, false);
    human.GiveState().mslLifePoints = 0;
    human.Hurt(10, 10, nullptr, nullptr);
    // A flash or a counter above 0 would mean that part of the blow was worked through before the
    // check for death.
    EXPECT_EQ(human.muwHurtFlash, 0u);
    EXPECT_EQ(human.mpStateHuman->mulUnconsciousness, 0u);
}

TEST_F(Health, DeathClearsTheKnockOutDropsTheBodyAndHasTheKillerSpeak)
{
    PC killer;
    killer.GiveState();
    Human soldier(RZElementType::kSoldier, false);
    soldier.GiveState().mulUnconsciousness = 200;
    soldier.mpStateHuman->mbUnconscious = true;
    Human body(RZElementType::kCivilian, false);
    body.GiveState();
    // The link is made from the body's side but also fills the soldier's mpCarried, and that is
    // how his death finds the body to drop. Its carried posture 9 then turns into the lying 5.
    body.SetCarrier(&soldier);
    body.GetSprite()->SetPosture(9);
    soldier.Hurt(500, 0, &killer, nullptr);
    EXPECT_TRUE(soldier.IsDead());
    EXPECT_EQ(soldier.mpStateHuman->mulUnconsciousness, 0u);
    EXPECT_FALSE(soldier.mpStateHuman->mbUnconscious);
    EXPECT_EQ(soldier.mulPerceiving, 0u);
    EXPECT_EQ(soldier.mpCarried, nullptr);
    EXPECT_EQ(body.mpCarrier, nullptr);
    EXPECT_EQ(body.GetPosture(), 5u);
    EXPECT_EQ(killer.mvecLines, std::vector<uint16_t>{6});

    // A soldier that kills says its remark; a civilian killed by a player draws no line.
    Human guard(RZElementType::kSoldier, false);
    Human civilian(RZElementType::kCivilian, false);
    civilian.GiveState();
    civilian.Kill(&guard, nullptr);
    EXPECT_EQ(guard.mvecAIRemarks, std::vector<RZremark>{2});
    PC other;
    Human walker(RZElementType::kCivilian, false);
    walker.GiveState();
    walker.Kill(&other, nullptr);
    EXPECT_TRUE(other.mvecLines.empty());
}

TEST_F(Health, AFallingBodyTopplesOnlyThoseAheadAndNear)
{
    RZSectorMotionArea street, other;
    Human faller(RZElementType::kCivilian, false);
    faller.PlaceAt(KWGeoPoint2D(100.0f, 100.0f), 0, &street);
    faller.GetSprite()->mv3Direction3D = KWGeoVector3D(1.0f, 0.0f, 0.0f);  // moving east
    struct Case
    {
        const char* pszName;
        float fX, fY;
        RZposture mPosture;
        bool mbOtherArea, mbInactive, mbAttacker;
        bool mbToppled;
    };
    // Toppled are active humans in posture 1, in the same area, ahead of the motion and near, but
    // not the attacker. Ten pixels are near enough and sixteen are not. The diagonal case stays
    // under 16 on each axis, but 14 x 14 + 11 x 11 = 317 is more than 16 x 16 = 256, so the
    // distance counts as a whole.
    const Case aCases[] = {
        {"10 east", 110, 100, 1, false, false, false, true},
        {"10 west", 90, 100, 1, false, false, false, false},
        {"16 east", 116, 100, 1, false, false, false, false},
        {"14 east 11 south", 114, 111, 1, false, false, false, false},  // |d|^2 = 317
        {"crouching", 110, 100, 2, false, false, false, false},
        {"another area", 110, 100, 1, true, false, false, false},
        {"inactive", 110, 100, 1, false, true, false, false},
        {"the attacker", 110, 100, 1, false, false, true, false},
    };
    // Each human has its own allocation, because the world's list and pAttacker keep plain
    // pointers that must stay valid while the vector grows.
    std::vector<std::unique_ptr<Human>> vecNPCs;
    Human* pAttacker = nullptr;
    for (const Case& c : aCases)
    {
        vecNPCs.push_back(std::make_unique<Human>(RZElementType::kSoldier, false));
        Human& npc = *vecNPCs.back();
        npc.PlaceAt(KWGeoPoint2D(c.fX, c.fY), 0, c.mbOtherArea ? &other : &street);
        npc.GetSprite()->SetPosture(c.mPosture);
        npc.mbActive = !c.mbInactive;
        if (c.mbAttacker)
            pAttacker = &npc;
        mWorld.mlistNPCs.InsertLast(&npc);
    }
    PC pc;
    pc.PlaceAt(KWGeoPoint2D(105.0f, 100.0f), 0, &street);
    mWorld.mlistPCs.InsertLast(&pc);

    // The attacker serves two ends here: it is spared itself, and it is named as the source of the
    // topples handed out to the others.
    faller.ApplyDominoEffect(pAttacker);
    const std::vector<RZSequenceElementDamage*> vec = Damages();
    ASSERT_EQ(vec.size(), 2u);
    // NPCs first, then player characters.
    EXPECT_EQ(vec[0]->mpOwner, vecNPCs[0].get());
    EXPECT_EQ(vec[1]->mpOwner, &pc);
    for (const RZSequenceElementDamage* p : vec)
    {
        EXPECT_EQ(p->mulCommand, 70u);
        EXPECT_EQ(p->mpAttacker, pAttacker);
        EXPECT_EQ(p->mpWeapon, nullptr);
        EXPECT_EQ(p->mulDamage, 3u);
        EXPECT_EQ(p->mulStun, 0u);
        EXPECT_FLOAT_EQ(p->mfFactor, 10.0f);
    }
    // A body that does not move topples nobody.
    faller.GetSprite()->mv3Direction3D = KWGeoVector3D(0.0f, 0.0f, 0.0f);
    faller.ApplyDominoEffect(nullptr);
    // Damages reads everything handed over so far, so a count still at 2 means that the second
    // call added nothing.
    EXPECT_EQ(Damages().size(), 2u);
}

TEST_F(Health, ABodyPutDownLiesAsItWasCarried)
{
    struct Case
    {
        RZposture mCarried, mLying;
    };
    // These pairs undo the ones made by a pick-up: 9 goes back to 5, 10 to 8, 11 to 6 and 12 to 7.
    // A posture that is not a carried one, here 5, is kept.
    for (const Case& c : {Case{9, 5}, Case{10, 8}, Case{11, 6}, Case{12, 7}, Case{5, 5}})
    {
        PC carrier;
        carrier.PlaceAt(KWGeoPoint2D(120.0f, 80.0f), 0);
        carrier.GetSprite()->mulHeading = 6;
        carrier.GetSprite()->SetPosture(13);
        Human body(RZElementType::kCivilian, false);
        body.mbAnticollisionDisabled = true;
        body.SetCarrier(&carrier);
        EXPECT_FALSE(body.mbAnticollisionDisabled);
        body.GetSprite()->SetPosture(c.mCarried);
        // With true the body is at the carrier's place as soon as the call returns. With false, as
        // further down, its new place is only noted in mDelayedPositionMap.
        carrier.DropCarried(0, true);
        EXPECT_EQ(body.GetPosture(), c.mLying) << c.mCarried;
        EXPECT_EQ(carrier.GetPosture(), 1u);
        EXPECT_EQ(carrier.mulActionState, 0u);
        EXPECT_EQ(carrier.mpCarried, nullptr);
        EXPECT_EQ(body.mpCarrier, nullptr);
        EXPECT_EQ(body.GetSprite()->mulGoalHeading, 6u);
        EXPECT_FLOAT_EQ(body.GetSprite()->GetPositionMap().x, 120.0f);
        EXPECT_FLOAT_EQ(body.GetSprite()->GetPositionMap().y, 80.0f);
        ASSERT_FALSE(body.mvecWaits.empty());
        EXPECT_EQ(body.mvecWaits.back(), 600u);
    }
    // Put down later: the body goes to a free place near the carrier at its next drawing.
    PC carrier;
    carrier.PlaceAt(KWGeoPoint2D(40.0f, 40.0f), 0);
    Human body(RZElementType::kCivilian, false);
    body.SetCarrier(&carrier);
    carrier.DropCarried(0, false);
    EXPECT_TRUE(body.mbPositionMapDelayed);
    // The exact spot depends on what is free around the carrier, so the test only asks for it to
    // be within 30 on each axis.
    EXPECT_NEAR(body.mDelayedPositionMap.x, 40.0f, 30.0f);
    EXPECT_NEAR(body.mDelayedPositionMap.y, 40.0f, 30.0f);
}

TEST_F(Health, APlayerCarryingABodyTakesItToTheNewLayer)
{
    RZSectorMotionArea upstairs;
    PC carrier;
    Human body(RZElementType::kCivilian, false);
    body.SetCarrier(&carrier);
    carrier.ChangeLayerAndSector(2, &upstairs);
    EXPECT_EQ(carrier.GetSprite()->muwLayer, 2u);
    EXPECT_EQ(body.GetSprite()->muwLayer, 2u);
    EXPECT_EQ(body.GetSprite()->mpSector, &upstairs);
    // Only player characters carry: another human moves alone.
    Human npc(RZElementType::kSoldier, false);
    Human other(RZElementType::kCivilian, false);
    other.SetCarrier(&npc);
    // The body was never placed, so its layer is remembered here instead of being assumed.
    const uint16_t uwBefore = other.GetSprite()->muwLayer;
    npc.ChangeLayerAndSector(3, &upstairs);
    EXPECT_EQ(npc.GetSprite()->muwLayer, 3u);
    EXPECT_EQ(other.GetSprite()->muwLayer, uwBefore);
}

TEST_F(Health, TheRepulsivePointFollowsThePosture)
{
    struct Case
    {
        RZposture mPosture;
        bool mbCorpse;
        bool mbAdded;
        float fInner, fOuter;
    };
    // A body lying in posture 5 keeps others farther off than one in posture 1, with 12 and 29
    // against 10 and 25. With mbIntersectsCorpse set the radii shrink to 8 and 19. Postures 0, 4
    // and 17 add no point at all.
    const Case aCases[] = {
        {1, false, true, 10, 25}, {16, false, true, 10, 25}, {5, false, true, 12, 29}, {12, true, true, 8, 19},
        {8, true, true, 8, 19},   {0, false, false, 0, 0},   {4, false, false, 0, 0},  {17, false, false, 0, 0},
    };
    for (const Case& c : aCases)
    {
        Human human(RZElementType::kCivilian, false);
        human.PlaceAt(KWGeoPoint2D(33.0f, 44.0f));
        human.GetSprite()->SetPosture(c.mPosture);
        human.mbIntersectsCorpse = c.mbCorpse;
        KWList<RZRepulsivePoint*> points;
        KWList<RZRepulsiveLine*> lines;
        human.GetRepulsiveObjects(points, lines, nullptr);
        ASSERT_EQ(points.GetSize(), c.mbAdded ? 1u : 0u) << c.mPosture;
        EXPECT_EQ(lines.GetSize(), 0u);
        if (!c.mbAdded)
            continue;
        // The list receives the address of the human's own member, so an entry is valid only as
        // long as that human lives.
        EXPECT_EQ(points.Get(0), &human.mRepulsivePoint);
        EXPECT_FLOAT_EQ(points.Get(0)->mfInnerRadius, c.fInner) << c.mPosture;
        EXPECT_FLOAT_EQ(points.Get(0)->mfOuterRadius, c.fOuter) << c.mPosture;
        EXPECT_FLOAT_EQ(points.Get(0)->x, 33.0f);
        EXPECT_FLOAT_EQ(points.Get(0)->y, 44.0f);
    }
}

TEST_F(Health, ABodyNearAnOpenDoorLetsOthersWalkOverIt)
{
    RZSectorMotionArea hall;
    RZPatch patch;
    auto* pDoor = new RZDoor;
    pDoor->mLocationFirst = RZLocation(KWGeoPoint2D(50.0f, 50.0f), 0, &hall);
    pDoor->mLocationSecond = RZLocation(KWGeoPoint2D(90.0f, 50.0f), 0, nullptr);
    pDoor->mpPatch = &patch;
    mLevel.mGrid.AddGate(pDoor);
    Human body(RZElementType::kCivilian, false);
    // Ten pixels from the door's first side is near enough to block it; the second human, at 25
    // pixels, is not.
    body.PlaceAt(KWGeoPoint2D(60.0f, 50.0f), 0, &hall);
    // Closed: a body does not keep it from closing.
    patch.mulCurrent = 0;
    body.DisableAnticollisionIffBlockingDoor();
    EXPECT_FALSE(body.mbAnticollisionDisabled);
    EXPECT_FALSE(body.IsBlockingDoor());
    patch.mulCurrent = 1;
    body.DisableAnticollisionIffBlockingDoor();
    EXPECT_TRUE(body.mbAnticollisionDisabled);
    EXPECT_TRUE(body.IsBlockingDoor());
    Human far(RZElementType::kCivilian, false);
    far.PlaceAt(KWGeoPoint2D(75.0f, 50.0f), 0, &hall);
    far.DisableAnticollisionIffBlockingDoor();
    EXPECT_FALSE(far.mbAnticollisionDisabled);
    // The grid still has the door when the test returns, while the patch is a local, so the door
    // must not go on pointing at it.
    pDoor->mpPatch = nullptr;
}

// ---- Forecast ----------------------------------------------------------------------------------

class Forecast : public Health
{
protected:
    Forecast()
    {
        mHuman.PlaceAt(KWGeoPoint2D(10.0f, 20.0f), 1, &mStreet);
        mHuman.GetSprite()->mulHeading = 9;
    }
    // Declared before the human so that it is destroyed after it, since the human's sprite points
    // to this sector.
    RZSectorMotionArea mStreet;
    Human mHuman{RZElementType::kSoldier, false};
};

TEST_F(Forecast, AHumanNotPassingAGateStaysWhereItIs)
{
    RZLocation location;
    int32_t slDirection = -1;
    mHuman.ForecastDestinationForIA(location, slDirection);
    EXPECT_EQ(location.mpSector, &mStreet);
    EXPECT_EQ(location.muwLayer, 1u);
    EXPECT_FLOAT_EQ(location.x, 10.0f);
    EXPECT_EQ(slDirection, 9);
}

TEST_F(Forecast, ALiftLeadsToTheExitOfItsWay)
{
    RZSectorLift lift;
    RZDoor high, low;
    high.mLocationSecond = RZLocation(KWGeoPoint2D(5.0f, 1.0f), 4, &mStreet);
    low.mLocationSecond = RZLocation(KWGeoPoint2D(5.0f, 99.0f), 0, &mStreet);
    lift.mpHighDoor = &high;
    lift.mpLowDoor = &low;
    for (float fClimb : {1.0f, -1.0f})
    {
        mHuman.PlaceAt(KWGeoPoint2D(10.0f, 20.0f), 1, &lift);
        // The sign of z picks the way: above 0 leads to the high door, below 0 to the low one. The
        // answer is the place on the door's second side, on layer 4 or 0, and not the human's
        // place in the lift.
        mHuman.GetSprite()->mv3Forecast = KWGeoVector3D(0.0f, 0.0f, fClimb);
        RZLocation location;
        int32_t slDirection = -1;
        mHuman.ForecastDestinationForIA(location, slDirection);
        EXPECT_EQ(location.muwLayer, fClimb > 0 ? 4u : 0u);
        EXPECT_EQ(slDirection, fClimb > 0 ? lift.GetHighExitDirection() : lift.GetLowExitDirection());
    }
}

TEST_F(Forecast, ABuildingWhoseGatesAreAllTheOnePassedDrawsNothing)
{
    // Passing a gate from its second side into a building.
    RZSectorBuilding building;
    RZGate passed, other;
    passed.mLocationFirst = RZLocation(KWGeoPoint2D(0.0f, 0.0f), 0, &building);
    other.mLocationFirst = RZLocation(KWGeoPoint2D(0.0f, 0.0f), 0, &building);
    other.mLocationSecond = RZLocation(KWGeoPoint2D(20.0f, 0.0f), 2, &mStreet);
    // The same gate is listed twice, so the building has two entries and still nothing to draw
    // from but the gate just passed.
    building.marrayGates.InsertLast(RZSectorMotionArea::Gate{&passed, false});
    building.marrayGates.InsertLast(RZSectorMotionArea::Gate{&passed, true});
    // The passage is set up by hand: the movement becomes the human's current element, its sprite
    // is given the gate, and the saved flag is set to 1.
    RZSequenceElementMovement* pMove = new RZSequenceElementMovement(1, 42, &mHuman, 23, KWGeoPoint2D(), nullptr, 0, 0);
    auto* pSequence = new RZSequence;
    pMove->AppendToSequence(pSequence);
    mManager.mlistSequences.InsertLast(pSequence);
    mHuman.mpCurrentElement = pMove;
    mHuman.GetSprite()->mpGate = &passed;
    mHuman.GetSprite()->mbSavedFlag1 = 1;

    RZLocation location;
    int32_t slDirection = -7;
    // Seeding makes the random draw repeat from run to run.
    std::srand(5);
    mHuman.ForecastDestinationForIA(location, slDirection);
    EXPECT_EQ(location.mpSector, &building);
    // The -7 comes back untouched: when no gate is left to draw, the building itself is the answer
    // and no direction is written, so a caller must set one beforehand.
    EXPECT_EQ(slDirection, -7);

    // With a gate of its own the draw finds it: its second side, towards it.
    building.marrayGates.InsertLast(RZSectorMotionArea::Gate{&other, false});
    mHuman.ForecastDestinationForIA(location, slDirection);
    EXPECT_EQ(location.mpSector, &mStreet);
    EXPECT_EQ(location.muwLayer, 2u);
    // From the first side at x 0 to the second at x 20 the way leads straight right, which is
    // heading 4.
    EXPECT_EQ(slDirection, 4);
    // The movement is part of the sequence handed to the manager, so the human lets go of it
    // before teardown.
    mHuman.mpCurrentElement = nullptr;
}
}  // namespace
