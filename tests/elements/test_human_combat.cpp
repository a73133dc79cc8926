// A human's combat arithmetic (skill, hit chance, damage, throw range, the
// hit table) and how it reacts to a damage element.
#include "HumanTestSupport.h"

#include <gtest/gtest.h>

#include "RZOrder.h"
#include "RZSectorMotion.h"
#include "RZSequenceElementGeneric.h"

using human_test::Human;
using human_test::HumanWorld;

namespace
{
class CombatTest : public ::testing::Test, public HumanWorld
{
protected:
    // A human of a profile with every class skill and kind value distinct.
    Human& MakeHuman()
    {
        RZProfileFighter& profile = mProfiles.Fighter();
        for (uint32_t ul = 0; ul < RZHumanValue::kCount; ++ul)
            profile.maslValues[ul] = static_cast<int32_t>(10 * (ul + 1));
        mpHuman = std::make_unique<Human>(RZElementType::kCivilian, false);
        RZStateHuman& state = mpHuman->GiveState(&profile);
        // Class skills are small units and kind values multiples of ten, so a sum shows both of
        // its parts: 53 is class skill 3 plus kind value 50.
        for (uint32_t ul = 0; ul < RZSkill::kCount; ++ul)
            state.maslSkills[ul] = static_cast<int32_t>(ul + 1);
        // The reference is good only while mpHuman holds this human; a second call in the same
        // test destroys it.
        return *mpHuman;
    }
    RZElementObject& MakeObject(RZtypeObject type, RZsubtypeObject subtype, RZtypeSkillHuman skill)
    {
        RZProfileObject& profile = mProfiles.Object(type, subtype);
        profile.meSkill = skill;
        // Objects are held through pointers, so references returned earlier stay valid when the
        // vector grows.
        mvecObjects.push_back(std::make_unique<RZElementObject>(RZElementType::kObject, false));
        mvecObjects.back()->mpProfile = &profile;
        return *mvecObjects.back();
    }
    std::unique_ptr<Human> mpHuman;
    std::vector<std::unique_ptr<RZElementObject>> mvecObjects;
};

TEST_F(CombatTest, TheSkillAddsTheClassSkillAndTheWeaponKindsValue)
{
    Human& human = MakeHuman();
    struct Case
    {
        RZtypeObject mType;
        RZsubtypeObject mSubtype;
        RZtypeSkillHuman mSkill;
        int32_t mslClass;
        int32_t mslKind;
    };
    // Kind values are 10 x (index + 1); class skills index + 1.
    const Case aCases[] = {
        {2, 2, 0, 1, 100},  {2, 3, 0, 1, 110},  {2, 4, 0, 1, 10},  {2, 5, 0, 1, 120}, {4, 8, 2, 3, 50},
        {4, 9, 2, 3, 60},   {4, 11, 2, 3, 60},  {4, 10, 2, 3, 70}, {5, 24, 3, 4, 130}, {5, 23, 3, 4, 140},
        {5, 19, 3, 4, 90},  {6, 6, 1, 2, 80},   {6, 7, 1, 2, 20},
        // A listed type with an unlisted subtype: the class skill alone.
        {2, 7, 0, 1, 0},    {6, 2, 1, 2, 0},
        // A class of 5 or more counts 0.
        {4, 8, 5, 0, 50},
        // Any other type: nothing at all.
        {3, 2, 0, 0, 0},    {7, 0, 1, 0, 0},
    };
    for (const Case& c : aCases)
    {
        RZElementObject& object = MakeObject(c.mType, c.mSubtype, c.mSkill);
        // Both start at -1, so a call that leaves an output unwritten fails even in the rows that
        // expect 0.
        int32_t slClass = -1, slKind = -1;
        EXPECT_EQ(human.ComputeSkill(&object, slClass, slKind), c.mslClass + c.mslKind)
            << c.mType << "/" << c.mSubtype;
        EXPECT_EQ(slClass, c.mslClass) << c.mType << "/" << c.mSubtype;
        EXPECT_EQ(slKind, c.mslKind) << c.mType << "/" << c.mSubtype;
    }
    // Never below 0.
    human.mpStateHuman->maslSkills[0] = -500;
    int32_t slClass = 0, slKind = 0;
    // The sum here is -500 + 100 = -400, which is raised to 0.
    EXPECT_EQ(human.ComputeSkill(&MakeObject(2, 2, 0), slClass, slKind), 0);
}

TEST(HitTable, RowsBlendTheThreeInputsInSinglePrecisionAndStopAtHundred)
{
    RZProfileObject profile;
    const int32_t aaslInput[3][5] = {{10, 20, 33, 7, 0}, {50, 45, 41, 13, 1}, {70, 80, 63, 99, 3}};
    // Copies the three rows as one run of 15 numbers, which relies on the profile's input table
    // having the same three by five shape.
    std::copy(&aaslInput[0][0], &aaslInput[0][0] + 15, &profile.maaslHitInput[0][0]);
    ComputeFirearmHitProbabilities(profile);
    // Results are cut to whole numbers. Row 1 lies 0.4 of the way from the first input to the
    // second: 10 + 0.4 x 40 = 26. Row 2 lies 0.8 of that way, rows 3 and 4 lie 0.2 and 0.6 of the
    // way from the second to the third, and row 5 is the third itself. Row 6 is 1.3 times the
    // third: 63 gives 81.9, so 81, and 80 gives 104, held at 100.
    const int32_t aaslExpected[8][5] = {
        {10, 20, 33, 7, 0},  {26, 30, 36, 9, 0}, {42, 40, 39, 11, 0}, {54, 52, 45, 30, 1},
        {62, 66, 54, 64, 2}, {70, 80, 63, 99, 3}, {91, 100, 81, 100, 3}, {100, 100, 100, 100, 4},
    };
    for (uint32_t s = 0; s < 8; ++s)
        for (uint32_t i = 0; i < 5; ++i)
            EXPECT_EQ(profile.maaslHitTable[s][i], aaslExpected[s][i]) << s << "," << i;
}

TEST_F(CombatTest, TheHitChanceInterpolatesAlongTheRangeAndIntoTheNextLevel)
{
    Human& human = MakeHuman();
    RZElementObject& gun = MakeObject(2, 7, 0);  // an unlisted subtype: skill = class skill 1
    // The object exposes its profile as const, but the profile itself is the writable one that
    // MakeObject took from mProfiles, so the cast is legal.
    RZProfileObject& profile = const_cast<RZProfileObject&>(*gun.mpProfile);
    profile.mfRange = 100.0f;
    // Along a level the values fall by 2 and from level to level by 10, so a result tells which
    // cells it came from. The smallest is 90 - 70 - 8 = 12, so the unsigned arithmetic does not
    // wrap.
    for (uint32_t s = 0; s < 8; ++s)
        for (uint32_t i = 0; i < 5; ++i)
            profile.maaslHitTable[s][i] = static_cast<int32_t>(90 - 10 * s - 2 * i);
    struct Case
    {
        int32_t mslSkill;
        float mfDistance;
        bool mbCrouched;
        int32_t mslExpected;
    };
    // The range of 100 is split into five segments of 20, and the level is the skill, one less
    // when crouched. Skill 1 at distance 10 is halfway from 80 to 78, so 79. At 79 it is 19/20 of
    // the way from 74 to 72, and 72.1 is cut to 72. Distances below 0 count as 0, and those beyond
    // the range as the range.
    const Case aCases[] = {
        {1, 0.0f, false, 80},    {1, -5.0f, false, 80},  {1, 10.0f, false, 79}, {1, 20.0f, false, 78},
        {1, 79.0f, false, 72},   {1, 90.0f, false, 71},  // the last segment heads for level 2's first value 70
        {1, 100.0f, false, 70},  {1, 500.0f, false, 70}, // f = 1 gives H[s + 1][0]
        {1, 100.0f, true, 80},   // crouched: level 0, whose next level starts at 80
        {0, 0.0f, true, 90},     // no minus one below skill 1
        {7, 100.0f, false, 12},  {7, 90.0f, false, 12},  // the top level ends on its own last value
        {30, 0.0f, false, 20},   // skills above 7 use level 7
    };
    for (const Case& c : aCases)
    {
        human.mpStateHuman->maslSkills[0] = c.mslSkill;
        EXPECT_EQ(human.ComputeHitProbability(&gun, c.mfDistance, c.mbCrouched), c.mslExpected)
            << c.mslSkill << " at " << c.mfDistance;
    }
    // Rising toward the next level, the end of the range still gives its first value exactly.
    human.mpStateHuman->maslSkills[0] = 1;
    profile.maaslHitTable[1][4] = 61;
    profile.maaslHitTable[2][0] = 97;
    EXPECT_EQ(human.ComputeHitProbability(&gun, 100.0f, false), 97);
    // Three quarters into the last segment: 61 + 0.75 x 36 = 88.
    EXPECT_EQ(human.ComputeHitProbability(&gun, 95.0f, false), 88);
}

TEST_F(CombatTest, DamageAndThrowRangeGrowWithTheSkill)
{
    Human& human = MakeHuman();
    RZElementObject& grenade = MakeObject(6, 7, 1);  // skill 2 + 20 = 22; throwing skill alone 2
    RZProfileObject& profile = const_cast<RZProfileObject&>(*grenade.mpProfile);
    profile.mslDamage = 10;
    profile.mslShotValue15 = 13;
    profile.mslMinThrow = 100;
    // The skill scales the gap between each pair of values: 13 - 10 = 3 for damage and 105 - 100 =
    // 5 for the throw. The larger value is no upper limit, as the throw of 122 below shows.
    profile.mslMaxThrow = 105;
    // 10 + 22 x 0.2 x 3 = 23.2; 100 + 2 x 0.2 x 5 = 102; 100 + 22 x 0.2 x 5 = 122.
    EXPECT_EQ(human.ComputeDamage(&grenade), 23);
    // With true the throwing skill counts alone, 2 in place of 22; the weapon kind's value of 20
    // is left out.
    EXPECT_FLOAT_EQ(human.ComputeThrowRange(&grenade, true), 102.0f);
    EXPECT_FLOAT_EQ(human.ComputeThrowRange(&grenade, false), 122.0f);
}

// ---- Damage reactions ------------------------------------------------------------

class DamageTest : public CombatTest
{
protected:
    void SetUp() override
    {
        Human& human = MakeHuman();
        human.PlaceAt(KWGeoPoint2D(100.0f, 100.0f));
        // Level with the human and 100 to its right, which is the direction the turning test
        // expects for a fall that faces the attacker.
        mAttacker.PlaceAt(KWGeoPoint2D(200.0f, 100.0f));
    }
    std::vector<RZanimation> React(RZcommand command, uint32_t ulDamage, uint32_t ulStun, float fForce,
                                   RZElement* pWeapon = nullptr)
    {
        // Replaces the element of an earlier call and outlives this one, so a test can still look
        // at its state and orders after React returns.
        mpElement = std::make_unique<RZSequenceElementDamage>(0, command, mpHuman.get(), &mAttacker, pWeapon,
                                                              ulDamage, ulStun, fForce);
        // Put into the running state first, so that a test finding it done afterwards knows that
        // TranslateDamage finished it.
        mpElement->SetState(RZSequenceState::kRunning, 0);
        mpHuman->TranslateDamage(mpElement.get());
        std::vector<RZanimation> vec;
        for (uint32_t ul = 0; ul < mpElement->morders.GetSize(); ++ul)
            vec.push_back(mpElement->morders.Get(ul)->mulAnimation);
        return vec;
    }
    Human mAttacker{RZElementType::kSoldier, false};
    // Declared after the attacker, and so destroyed before it and before the inherited human, both
    // of which it was given pointers to.
    std::unique_ptr<RZSequenceElementDamage> mpElement;
};

using Orders = std::vector<RZanimation>;

TEST_F(DamageTest, TheStunAndTheForceChooseFlinchFallOnTheSpotOrFallBackwards)
{
    struct Case
    {
        uint32_t mulStun;
        float mfForce;
        Orders mExpected;
    };
    // Stun decides first: 21 still flinches and 22 fells the human. Then the force, cut to a whole
    // number and not below 0, picks the fall: 0.9 becomes 0 and gives 372, while 1.0 gives 370.
    // Both falls are followed by 378.
    const Case aCases[] = {
        {21, 5.0f, {27}},              // flinch
        {22, 0.9f, {372, 378}},        // force truncated to 0: on the spot
        {22, -3.0f, {372, 378}},       // clamped at 0
        {22, 1.0f, {370, 378}},        // backwards
    };
    for (const Case& c : aCases)
        EXPECT_EQ(React(71, 5, c.mulStun, c.mfForce), c.mExpected) << c.mulStun << " " << c.mfForce;
    // Neither damage nor stun: nothing.
    EXPECT_TRUE(React(69, 0, 0, 3.0f).empty());
}

TEST_F(DamageTest, AHumanOutCountsByItsCounterAndStaysDown)
{
    // The counter is enough to count as out; mbUnconscious is not touched. Such a human gets the
    // fall alone, without the 378 that follows when the hit itself knocks someone out.
    mpHuman->mpStateHuman->mulUnconsciousness = 1;
    EXPECT_EQ(React(69, 5, 0, 0.0f), Orders({372}));
    // Cleared so that the next reaction rests on the life points alone.
    mpHuman->mpStateHuman->mulUnconsciousness = 0;
    mpHuman->mpStateHuman->mslLifePoints = 0;
    EXPECT_EQ(React(69, 5, 0, 2.0f), Orders({370}));
    // The order for the fall carries the attacker as its element.
    EXPECT_EQ(mpElement->morders.GetFirst()->mpElement, &mAttacker);
}

TEST_F(DamageTest, TheFlinchDependsOnThePostureAndTheHeldObject)
{
    struct Case
    {
        RZposture mPosture;
        RZsubtypeObject mHeld;  // 0: empty hand
        Orders mExpected;
        // Having no orders does not settle this. Posture 2 with object 4, and postures 7 and 12,
        // finish the element at once, while posture 1 with object 7 and posture 16 leave it
        // unfinished with nothing queued.
        bool mbDone;
    };
    const Case aCases[] = {
        {1, 0, {27}, false},   {13, 2, {94}, false},  {14, 3, {154}, false}, {15, 4, {214}, false},
        {1, 5, {274}, false},  {1, 6, {364}, false},  {1, 8, {354}, false},  {1, 9, {314}, false},
        {1, 11, {314}, false}, {1, 10, {334}, false}, {1, 7, {}, false},     {2, 0, {28}, false},
        {2, 4, {}, true},      {3, 0, {635}, false},  {7, 0, {}, true},      {12, 2, {}, true},
        {16, 0, {}, false},
    };
    for (const Case& c : aCases)
    {
        mpHuman->GetSprite()->SetPosture(c.mPosture);
        std::unique_ptr<RZElementObject> pHeld;
        if (c.mHeld != 0)
        {
            pHeld = std::make_unique<RZElementObject>(RZElementType::kObject, false);
            pHeld->mpProfile = &mProfiles.Object(2, c.mHeld);
        }
        mpHuman->mpHeldObject = pHeld.get();
        // A stun of 0 keeps every case on the flinch, so only posture and held object vary.
        EXPECT_EQ(React(69, 5, 0, 0.0f), c.mExpected) << c.mPosture << "/" << c.mHeld;
        EXPECT_EQ(mpElement->mulState == RZSequenceState::kDone, c.mbDone) << c.mPosture << "/" << c.mHeld;
        // The object dies at the end of this turn of the loop, so the human must not keep pointing
        // to it.
        mpHuman->mpHeldObject = nullptr;
    }
}

TEST_F(DamageTest, FallsByPostureAndLyingHumansOnlyLieStill)
{
    struct Case
    {
        RZposture mPosture;
        float mfForce;
        Orders mExpected;
    };
    // Postures 16, 2 and 7 fall with 371, and for 16 both forces are tried. Only 14 and 15 here
    // let the force choose between 372 and 370. Postures 5 and 9 get no order.
    const Case aCases[] = {
        {16, 0.0f, {371, 378}}, {16, 4.0f, {371, 378}}, {2, 0.0f, {371, 378}}, {7, 4.0f, {371, 378}},
        {14, 0.0f, {372, 378}}, {15, 4.0f, {370, 378}}, {5, 0.0f, {}},         {9, 4.0f, {}},
    };
    for (const Case& c : aCases)
    {
        mpHuman->GetSprite()->SetPosture(c.mPosture);
        EXPECT_EQ(React(69, 5, 30, c.mfForce), c.mExpected) << c.mPosture << " " << c.mfForce;
    }
    // A dead human lying is set lying dead.
    mpHuman->GetSprite()->SetPosture(5);
    // The same posture as in the table, but with no life left: the hit now changes the posture
    // from 5 to 8 and finishes the element.
    mpHuman->mpStateHuman->mslLifePoints = 0;
    React(69, 5, 30, 0.0f);
    EXPECT_EQ(mpHuman->GetSprite()->GetPosture(), 8u);
    EXPECT_EQ(mpElement->mulState, RZSequenceState::kDone);
}

TEST_F(DamageTest, AFallBackwardsFacesTheCause)
{
    RZElementObject bullet(RZElementType::kProjectile, false);
    bullet.GetSprite()->mulHeading = 3;
    RZElementObject grenade(RZElementType::kObject, false);
    grenade.mpProfile = &mProfiles.Object(6, 7);
    // Straight above the human on the map: from (100, 100) to (100, 50) is the vector (0, -50)
    // used in the table.
    grenade.GetSprite()->SetPosition3D(KWGeoVector3D(100.0f, 50.0f, 0.0f));
    grenade.GetSprite()->ComputePositionAll();
    RZElementObject knife(RZElementType::kObject, false);
    knife.mpProfile = &mProfiles.Object(6, 6);
    // If the knife did turn the human, its heading would give 9, or 1 when reversed. Neither is
    // the expected 5.
    knife.GetSprite()->mulHeading = 9;
    struct Case
    {
        RZcommand mCommand;
        RZElement* mpWeapon;
        // For the bullet this is its own heading turned by half of the sixteen sectors: 3 ^ 8 =
        // 11, so the human faces where the shot came from.
        uint32_t mulHeading;
    };
    // Sector 0 faces x+, sectors grow toward y+ (the attacker stands at x+).
    const Case aCases[] = {
        {70, nullptr, KWGeoVector2D(1.0f, 0.0f).GetSector0to15(0.819152f)},
        {71, &bullet, 3u ^ 8u},
        {69, &grenade, KWGeoVector2D(0.0f, -50.0f).GetSector0to15(0.819152f)},
        {69, &knife, 5},  // no turn for anything but a grenade
    };
    for (const Case& c : aCases)
    {
        // Both headings start at 5 in every case, so a turn made for one case cannot carry over
        // into the next.
        mpHuman->GetSprite()->mulHeading = 5;
        mpHuman->GetSprite()->mulGoalHeading = 5;
        React(c.mCommand, 5, 30, 2.0f, c.mpWeapon);
        EXPECT_EQ(mpHuman->GetSprite()->mulHeading, c.mulHeading) << c.mCommand;
        EXPECT_EQ(mpHuman->GetSprite()->mulGoalHeading, c.mulHeading) << c.mCommand;
    }
}

TEST_F(DamageTest, OnALedgeAnyHitThrowsTheHumanOffUnlessItsSideIsInvulnerable)
{
    RZSectorMotionArea ledge;
    ledge.mbCornice = true;
    mpHuman->GetSprite()->mpSector = &ledge;
    // No damage and no stun, yet the human falls. Away from a ledge the same input gives no
    // orders.
    EXPECT_EQ(React(69, 0, 0, 0.0f), Orders({455}));
    mWorld.mbInvulnerablePC = true;  // another side's switch changes nothing
    EXPECT_EQ(React(69, 5, 0, 0.0f), Orders({455}));
    // The human is a civilian, so this is the switch that covers it; the same hit that threw it
    // off a moment ago now gives no orders.
    mWorld.mbInvulnerableNPC = true;
    EXPECT_TRUE(React(69, 5, 0, 0.0f).empty());
    // The ledge is a local, while the human belongs to the fixture and lives on after the body, so
    // the pointer is taken back first.
    mpHuman->GetSprite()->mpSector = nullptr;
}
}  // namespace
