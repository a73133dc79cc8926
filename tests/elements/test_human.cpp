// The human's construction, its tick (unconsciousness phase, perception
// returning), its body and hand points, its state questions and the element
// index references of its saves.
#include "HumanTestSupport.h"

#include <gtest/gtest.h>

#include "RZSectorMotion.h"

using human_test::Human;
using human_test::HumanWorld;
using human_test::PC;

namespace
{
// Each test gets its own world, built as a base before the body runs and torn down after it, so
// humans that are locals of a body are gone before their world is.
class HumanTest : public ::testing::Test, public HumanWorld
{
};

// EXPECT_EXIT runs the construction in a child process, so the fatal exit with code 255 ends that
// child alone and the loop can go on to the next word.
TEST(HumanDeath, ATypeWordOfAnotherFamilyIsFatalAndNamesTheWord)
{
    // Effects, bonuses, projectiles, other objects and mobiles are no humans.
    for (uint32_t ulType : {1u, 3u, 5u, 7u, 9u, 11u, 2u})
        EXPECT_EXIT({ Human h(ulType, false); }, ::testing::ExitedWithCode(255),
                    "type word " + std::to_string(ulType) + " failed assertion")
            << ulType;
}

// A point is lost on a tick where tick plus creation id is a multiple of 30. With id 7 that would
// be ticks 23, 53 and 83. Ninety consecutive ticks hold three such ticks whatever the id, so 60
// ends at 57.
TEST_F(HumanTest, UnconsciousnessRunsDownOnTheTicksOfItsOwnPhase)
{
    Human first(RZElementType::kCivilian, false);
    Human second(RZElementType::kCivilian, false);
    first.GiveState().mulUnconsciousness = 60;
    second.GiveState().mulUnconsciousness = 60;
    std::vector<uint32_t> vecFirst, vecSecond;
    for (uint32_t ul = 1; ul <= 90; ++ul)
    {
        // The phase is computed from the world's tick, so it has to be set before the two
        // Hourglass calls.
        mWorld.mulTick = ul;
        const uint32_t ulA = first.mpStateHuman->mulUnconsciousness;
        const uint32_t ulB = second.mpStateHuman->mulUnconsciousness;
        first.Hourglass();
        second.Hourglass();
        if (first.mpStateHuman->mulUnconsciousness != ulA)
            vecFirst.push_back(ul);
        if (second.mpStateHuman->mulUnconsciousness != ulB)
            vecSecond.push_back(ul);
    }
    // ASSERT and not EXPECT, because the checks below index into the vectors and must not run on
    // shorter ones.
    ASSERT_EQ(vecFirst.size(), 3u);
    ASSERT_EQ(vecSecond.size(), 3u);
    EXPECT_EQ((vecFirst[0] + first.mulCreationID) % 30, 0u);
    EXPECT_EQ(vecFirst[1] - vecFirst[0], 30u);
    // The two humans have different creation ids, so their decrements fall on different ticks.
    EXPECT_NE(vecFirst[0], vecSecond[0]);
    EXPECT_EQ(first.mpStateHuman->mulUnconsciousness, 57u);
}

TEST_F(HumanTest, ThePhaseSumWrapsInThirtyTwoBits)
{
    // The next human takes its creation id from this counter, which fixes the sum tested below.
    // Without the wrap it would be 4294967326, which leaves 16 when divided by 30.
    gulCreationCounter = 31;
    Human human(RZElementType::kCivilian, false);
    human.GiveState().mulUnconsciousness = 40;
    // 0xFFFFFFFF + 31 is 30 in 32 bits: a decrement; wider arithmetic would skip it.
    mWorld.mulTick = 0xFFFFFFFFu;
    human.Hourglass();
    EXPECT_EQ(human.mpStateHuman->mulUnconsciousness, 39u);
}

TEST_F(HumanTest, AnNPCSleepingFromTheStartKeepsItsCounter)
{
    Human npc(RZElementType::kSoldier, false);
    npc.GiveState().mulUnconsciousness = 60;
    // This substate holds the counter of a non-player human. Sixty consecutive ticks meet the
    // phase twice, so a counter that ran would end at 58, as the player character's does below.
    npc.mulSubstate = 3;
    for (uint32_t ul = 0; ul < 60; ++ul)
    {
        mWorld.mulTick = ul;
        npc.Hourglass();
    }
    EXPECT_EQ(npc.mpStateHuman->mulUnconsciousness, 60u);
    // Another substate, or a player character with the same word, runs down.
    PC pc;
    pc.GiveState().mulUnconsciousness = 60;
    pc.mulSubstate = 3;
    for (uint32_t ul = 0; ul < 60; ++ul)
    {
        mWorld.mulTick = ul;
        pc.Hourglass();
    }
    EXPECT_EQ(pc.mpStateHuman->mulUnconsciousness, 58u);
}

TEST_F(HumanTest, PerceptionReturnsOnlyOnceTheHumanIsUp)
{
    struct Case
    {
        RZposture mPosture;
        uint32_t mulPerceiving;
    };
    for (const Case& c : {Case{1, 1}, Case{2, 1}, Case{4, 1}, Case{5, 0}, Case{8, 0}, Case{12, 0}, Case{13, 1}})
    {
        Human human(RZElementType::kCivilian, false);
        human.GiveState();
        // Kill switches perception off, which gives the tick something to restore.
        human.Kill(nullptr, nullptr);
        EXPECT_EQ(human.mulPerceiving, 0u);
        // Set after Kill, so that the tick judges the posture of the case and not one that Kill
        // may have left. Postures 5, 8 and 12 keep perception at 0; the others tried give it back
        // within one tick.
        human.GetSprite()->SetPosture(c.mPosture);
        human.Hourglass();
        EXPECT_EQ(human.mulPerceiving, c.mulPerceiving) << c.mPosture;
    }
}

TEST_F(HumanTest, TheHurtFlashCountsDownToZero)
{
    Human human(RZElementType::kCivilian, false);
    human.GiveState();
    human.Hurt(10, 0, nullptr, nullptr);
    EXPECT_EQ(human.muwHurtFlash, 5u);
    // Two ticks more than the flash of 5 needs, to show that the count stops at 0 and does not run
    // past it.
    for (int i = 0; i < 7; ++i)
        human.Hourglass();
    EXPECT_EQ(human.muwHurtFlash, 0u);
}

TEST_F(HumanTest, BodyPointsRiseByPosture)
{
    struct Case
    {
        RZposture mPosture;
        // Heights above the sprite's own 3D position, not above the map's zero.
        float mfDetection, mfEyes, mfBelt, mfFeet;
        // Distances along the heading, negative meaning behind. At posture 5 and x 100, facing
        // right, the eyes are at x 75 and the feet at x 125.
        float mfEyesForward, mfFeetForward;
    };
    // Detection and eye heights are separate values: at postures 2 and 16 the eyes are 10 higher,
    // at posture 6 they are 15 lower. Postures 0 and 17 give 0 for both, while belt and feet still
    // get 25 and 5.
    const Case aCases[] = {
        {1, 45, 45, 25, 5, 0, 0},    {4, 45, 45, 25, 5, 0, 0},    {14, 45, 45, 25, 5, 0, 0},
        {2, 25, 35, 10, 5, 0, 0},    {16, 25, 35, 10, 5, 0, 0},   {3, 25, 25, 10, 5, 0, 0},
        {7, 25, 25, 10, 5, 0, 0},    {5, 10, 10, 5, 5, -25, 25},  {6, 25, 10, 5, 5, -25, 25},
        {12, 10, 10, 5, 5, -25, 25}, {0, 0, 0, 25, 5, 0, 0},      {17, 0, 0, 25, 5, 0, 0},
    };
    for (const Case& c : aCases)
    {
        Human human(RZElementType::kCivilian, false);
        human.PlaceAt(KWGeoPoint2D(100.0f, 100.0f));
        human.GetSprite()->mulHeading = 4;  // facing right: forward is +x
        human.GetSprite()->SetPosture(c.mPosture);
        const KWGeoVector3D base = human.GetSprite()->GetPosition3D();
        KWGeoPoint3D p;
        human.ComputeDetectionPoint(p);
        EXPECT_FLOAT_EQ(p.z - base.z, c.mfDetection) << c.mPosture;
        // A posture argument of 0 means the sprite's current posture, which is why the result
        // follows the case.
        human.ComputeEyesPoint(p, 0);
        EXPECT_FLOAT_EQ(p.z - base.z, c.mfEyes) << c.mPosture;
        EXPECT_NEAR(p.x - base.x, c.mfEyesForward, 1e-4) << c.mPosture;
        human.ComputeBeltPoint(p);
        EXPECT_FLOAT_EQ(p.z - base.z, c.mfBelt) << c.mPosture;
        human.ComputeFeetPoint(p);
        EXPECT_FLOAT_EQ(p.z - base.z, c.mfFeet) << c.mPosture;
        EXPECT_NEAR(p.x - base.x, c.mfFeetForward, 1e-4) << c.mPosture;
    }
}

TEST_F(HumanTest, EyesLookAheadOnCornicesAndForCrouchingPlayers)
{
    RZSectorMotionArea ledge;
    ledge.mbCornice = true;
    Human human(RZElementType::kCivilian, false);
    human.PlaceAt(KWGeoPoint2D(100.0f, 100.0f), 0, &ledge);
    human.GetSprite()->mulHeading = 4;
    KWGeoPoint3D p;
    human.ComputeEyesPoint(p, 1);
    EXPECT_NEAR(p.x - human.GetSprite()->GetPosition3D().x, 30.0f, 1e-4);
    // The posture argument wins over the current one.
    human.ComputeEyesPoint(p, 3);
    // Even on the cornice, posture 3 brings the eyes back over the position, so the look ahead
    // depends on the posture as well as on the sector.
    EXPECT_NEAR(p.x - human.GetSprite()->GetPosition3D().x, 0.0f, 1e-4);

    PC pc;
    pc.PlaceAt(KWGeoPoint2D(100.0f, 100.0f));
    pc.GetSprite()->mulHeading = 4;
    pc.ComputeEyesPoint(p, 2);
    EXPECT_NEAR(p.x - 100.0f, 30.0f, 1e-4);
    // The control for the player character above: same place, heading and posture argument, so the
    // missing 30 can come only from the kind of human.
    Human civilian(RZElementType::kCivilian, false);
    civilian.PlaceAt(KWGeoPoint2D(100.0f, 100.0f));
    civilian.GetSprite()->mulHeading = 4;
    civilian.ComputeEyesPoint(p, 2);
    EXPECT_NEAR(p.x - 100.0f, 0.0f, 1e-4);
}

TEST_F(HumanTest, HandPointsTakeTheirHeightFromTheArgumentOrThePosture)
{
    struct Case
    {
        RZposture mPosture;
        // The first is the height for a negative height argument, the second the one from the
        // overload that is handed a posture. They differ at postures 3 and 7, with 10 against 40.
        float mfFirst, mfSecond;
    };
    for (const Case& c : {Case{14, 55, 55}, Case{2, 10, 10}, Case{3, 10, 40}, Case{7, 10, 40}, Case{9, 5, 5},
                          Case{1, 40, 40}, Case{0, 40, 40}})
    {
        Human human(RZElementType::kCivilian, false);
        human.PlaceAt(KWGeoPoint2D(60.0f, 70.0f));
        human.GetSprite()->SetPosture(c.mPosture);
        const KWGeoVector3D base = human.GetSprite()->GetPosition3D();
        KWGeoPoint3D p;
        // A negative height asks for the posture's own. The calls further down show that 0 is
        // taken as a real height and not as a missing one.
        human.ComputeHandPoint(p, -1.0f);
        EXPECT_FLOAT_EQ(p.z, base.z + c.mfFirst) << c.mPosture;
        human.ComputeHandPoint(p, 0, 23, c.mPosture);
        EXPECT_FLOAT_EQ(p.z, base.z + c.mfSecond) << c.mPosture;
    }
    Human human(RZElementType::kCivilian, false);
    human.PlaceAt(KWGeoPoint2D(60.0f, 70.0f));
    // This posture's own height is 55, so the 0 and 12 expected below cannot have come from it.
    human.GetSprite()->SetPosture(14);
    KWGeoPoint3D p;
    human.ComputeHandPoint(p, 0.0f);
    EXPECT_FLOAT_EQ(p.z, human.GetSprite()->GetPosition3D().z);
    human.ComputeHandPoint(p, 12.0f);
    EXPECT_FLOAT_EQ(p.z, human.GetSprite()->GetPosition3D().z + 12.0f);
    // Without a row the anchor is the sprite's corner, lifted back to a map y.
    EXPECT_FLOAT_EQ(p.x, human.GetSprite()->GetPositionSprite().x);
    // Only the z of the position is added back; the hand height of 12 has no part in the map y.
    EXPECT_FLOAT_EQ(p.y, human.GetSprite()->GetPositionSprite().y + human.GetSprite()->GetPosition3D().z);
}

TEST_F(HumanTest, StateQuestionsFollowPostureStateAndCarrier)
{
    Human human(RZElementType::kCivilian, false);
    Human carrier(RZElementType::kCivilian, false);
    RZStateHuman& state = human.GiveState();
    EXPECT_FALSE(human.IsOutOfOrder());
    struct Case
    {
        RZposture mPosture;
        bool mbTied, mbHandcuffed;
    };
    for (const Case& c : {Case{6, true, false}, Case{11, true, false}, Case{7, false, true}, Case{12, false, true},
                          Case{5, false, false}})
    {
        human.GetSprite()->SetPosture(c.mPosture);
        EXPECT_EQ(human.IsTied(), c.mbTied) << c.mPosture;
        EXPECT_EQ(human.IsHandcuffed(), c.mbHandcuffed) << c.mPosture;
        // Being tied or handcuffed is enough by itself. The posture 5 row shows that a posture
        // with neither leaves the human in order.
        EXPECT_EQ(human.IsOutOfOrder(), c.mbTied || c.mbHandcuffed) << c.mPosture;
    }
    // Back to a posture that binds nobody. From here one cause is set at a time and cleared before
    // the next, so each answer has a single reason.
    human.GetSprite()->SetPosture(1);
    state.mbUnconscious = true;
    EXPECT_TRUE(human.IsOutOfOrder());
    EXPECT_TRUE(human.IsKnockedOut());
    state.mbUnconscious = false;
    // One call links both sides: the human knows its carrier, and the carrier knows whom it
    // carries.
    human.SetCarrier(&carrier);
    EXPECT_TRUE(human.IsOutOfOrder());
    EXPECT_EQ(human.GetCarrier(), &carrier);
    EXPECT_EQ(carrier.GetCarried(), &human);
    human.SetCarrier(nullptr);
    state.mslLifePoints = 0;
    EXPECT_TRUE(human.IsDead());
    EXPECT_TRUE(human.IsOutOfOrder());
    for (RZanimation a : {450u, 451u, 459u, 460u})
    {
        human.GetSprite()->mulCurrentAnimation = a;
        EXPECT_TRUE(human.IsCrossingWindow()) << a;
    }
    // 452 lies between the accepted 451 and 459, so a plain test for the range 450 to 460 would
    // fail here.
    human.GetSprite()->mulCurrentAnimation = 452;
    EXPECT_FALSE(human.IsCrossingWindow());
}

TEST_F(HumanTest, ABuildingIsTheAreaUnderTheHumanOrTheGateItPasses)
{
    RZSectorMotionArea street;
    RZSectorMotionArea hall;
    // The building bit is added to the type the area already has, and the other bits stay as they
    // were.
    hall.mType |= RZSectorType::kBuilding;
    Human human(RZElementType::kCivilian, false);
    human.PlaceAt(KWGeoPoint2D(10.0f, 10.0f), 0, &street);
    EXPECT_EQ(human.GetBuilding(), nullptr);
    EXPECT_FALSE(human.IsInsideBuilding());
    RZGate gate;
    human.GetSprite()->mpGate = &gate;
    // The sector is still the street, so the gate alone makes the answer true.
    EXPECT_TRUE(human.IsInsideBuilding());
    // Cleared so that the next answer rests on the sector alone, and because the gate is destroyed
    // before the human that would still point to it.
    human.GetSprite()->mpGate = nullptr;
    human.GetSprite()->mpSector = &hall;
    EXPECT_EQ(human.GetBuilding(), &hall);
    EXPECT_TRUE(human.IsInsideBuilding());
}

TEST_F(HumanTest, AVIPIsTheProfilesFlag)
{
    Human human(RZElementType::kCivilian, false);
    // Asked before GiveState has supplied a profile; the answer is then no.
    EXPECT_FALSE(human.IsVIP());
    RZProfileFighter& profile = mProfiles.Fighter();
    human.GiveState(&profile);
    EXPECT_FALSE(human.IsVIP());
    // Changed after GiveState, yet the next answer sees it: the flag is looked up in the profile
    // and not copied into the state.
    profile.mslVIP = 3;
    EXPECT_TRUE(human.IsVIP());
}

TEST_F(HumanTest, AStateMadeForTheElementGoesWithItAndACampaignStateStays)
{
    // The sanitizer finds the leak or the use after free if either is wrong.
    auto pSoldier = std::make_unique<Human>(RZElementType::kSoldier, false);
    pSoldier->GiveState();
    pSoldier.reset();
    RZStateFighter campaignState;
    {
        PC pc;
        // Assigned directly, not made by GiveState, so the player character must not delete it. It
        // is a local here, and freeing it would be an error.
        pc.mpStateHuman = &campaignState;
        pc.Hurt(10, 0, nullptr, nullptr);
    }
    // Read once the player character is gone: the state outlives it and keeps the loss, 100 - 10 =
    // 90.
    EXPECT_EQ(campaignState.mslLifePoints, 90);
}

// ---- Element index references -------------------------------------------------------------------

class ElementIndex : public HumanTest
{
protected:
    // Feeds the two raw bytes of an index to the reader and keeps what it printed in mstrReport.
    // The capture is ended before returning, as the next one cannot start while it is open.
    bool Read(uint16_t uwIndex, RZElement*& pElement)
    {
        tw_test::WriteFile("index.bin", std::string(reinterpret_cast<const char*>(&uwIndex), 2));
        KWFile file;
        if (file.Open("index.bin", KWFile::kModeRead) != 0)
            return false;
        ::testing::internal::CaptureStderr();
        const bool b = RZSerializeElementIndex(file, pElement);
        mstrReport = ::testing::internal::GetCapturedStderr();
        return b;
    }
    std::string Write(RZElement* pElement)
    {
        return element_test::Written("index.bin", [pElement](KWFile& file) {
            // A pointer captured by value is const inside the lambda, while the serializer takes a
            // reference it can assign to when reading, hence the local copy.
            RZElement* p = pElement;
            EXPECT_TRUE(RZSerializeElementIndex(file, p));
        });
    }
    tw_test::ScratchDir mScratch;
    std::string mstrReport;
};

TEST_F(ElementIndex, AnElementIsItsPlaceInTheWorldsArray)
{
    Human a(RZElementType::kCivilian, false), b(RZElementType::kCivilian, false), gone(RZElementType::kCivilian, false);
    // The order of insertion gives the indices: a is 0 and b is 1. The third human is left out on
    // purpose.
    mWorld.mlistElements.InsertLast(&a);
    mWorld.mlistElements.InsertLast(&b);
    EXPECT_EQ(Write(&b), std::string("\x01\x00", 2));
    EXPECT_EQ(Write(nullptr), std::string("\x31\xD4", 2));  // 54321
    // An element the world no longer holds is written as none.
    EXPECT_EQ(Write(&gone), std::string("\x31\xD4", 2));

    // Starts at an element that neither read should yield, so a read that leaves the pointer
    // untouched is noticed.
    RZElement* p = &gone;
    EXPECT_TRUE(Read(0, p));
    EXPECT_EQ(p, &a);
    EXPECT_TRUE(Read(54321, p));
    EXPECT_EQ(p, nullptr);
    // With two elements, 2 is the first index past the end; 54320 lies right beside the value for
    // none, and 65535 is the largest a word can hold.
    for (uint16_t uw : {2, 3, 54320, 65535})
    {
        EXPECT_FALSE(Read(uw, p)) << uw;
        EXPECT_EQ(p, nullptr) << uw;
        EXPECT_NE(mstrReport.find("Serialize failed reason is"), std::string::npos) << uw;
    }
}
}  // namespace
