// The move builders on a level of rooms in a row: plain gates, doors with
// and without patches, a building and a jump gate, routed by the grid's own
// gate search.
#include "MovementTestSupport.h"

#include <cstdlib>
#include <utility>

#include "RZFastFindGrid.h"
#include "RZGate.h"
#include "RZLine.h"
#include "RZPatch.h"
#include "RZSectorJump.h"
#include "RZSequenceElementGeneric.h"
#include "TwLevelLoader.h"
#include "sprites/PositionTestSupport.h"

#include <gtest/gtest.h>

using element_test::MoveActor;

namespace
{
using Movement = RZSequenceElementMovement;
using Steps = std::vector<std::pair<RZcommand, uint32_t>>;

// Gates that let every actor through.
template <typename Base>
class Open : public Base
{
public:
    using Base::Base;
    bool IsAuthorized(bool, RZLevelElement*, bool, bool, bool) override { return true; }
};

// R0 -d1- R1 -d2- R2 (a building) -g3- R3 -j4- R4, left to right, y = 0.
// d1 has no patch, d2 a closed one; g3 is laid out backwards (its first
// side in R3); j4 joins two jump lines. R5 hangs off R0 behind d5, a door
// whose kind says plain.
class Builders : public ::testing::Test
{
protected:
    Builders() : mLevel(4, 4)
    {
        for (int i = 0; i < 6; ++i)
        {
            mapRooms[i] = new RZSectorMotionArea;
            mLevel.mGrid.AddSector(mapRooms[i], 0, false);
        }
        mapRooms[2]->mType |= RZSectorType::kBuilding;
        mpD1 = Gate<Open<RZDoor>>(0, {90, 0}, 1, {110, 0});
        mpD2 = Gate<Open<RZDoor>>(1, {190, 0}, 2, {210, 0});
        mpD2->mpPatch = &mPatch;
        mPatch.mulCurrent = 0;
        mpG3 = Gate<Open<RZGate>>(3, {310, 0}, 2, {290, 0});
        mLineFrom.mpMotionArea = mapRooms[3];
        mLineFrom.muwLayer = 0;
        mLineTo.mpMotionArea = mapRooms[4];
        mLineTo.muwLayer = 0;
        mpJ4 = new RZGateJump(&mLineFrom, &mLineTo);
        Register(mpJ4, 3, 4);
        mpD5 = Gate<Open<RZDoor>>(0, {50, 90}, 5, {50, 110});
        mpD5->mulKind = RZGate::kPlain;
        mLevel.mGrid.Finalize();
        mActor.PlaceAt(KWGeoPoint2D(10.0f, 0.0f), 0, mapRooms[0]);
    }

    template <typename G>
    G* Gate(int iFirst, KWGeoPoint2D first, int iSecond, KWGeoPoint2D second)
    {
        G* pGate = new G;
        pGate->mLocationFirst = RZLocation(first, 0, mapRooms[iFirst]);
        pGate->mLocationSecond = RZLocation(second, 0, mapRooms[iSecond]);
        Register(pGate, iFirst, iSecond);
        return pGate;
    }
    void Register(RZGate* pGate, int iFirst, int iSecond)
    {
        mapRooms[iFirst]->AddGate(pGate, false);
        mapRooms[iSecond]->AddGate(pGate, true);
        mLevel.mGrid.AddGate(pGate);
    }
    RZLocation In(int i, KWGeoPoint2D p) { return RZLocation(p, 0, mapRooms[i]); }

    static Steps CommandsAndSteps(const RZSequence& sequence)
    {
        Steps steps;
        for (int32_t sl = 0; sl < sequence.mlistElements.Size(); ++sl)
            steps.emplace_back(sequence.mlistElements.Get(sl)->mulCommand, sequence.mlistElements.Get(sl)->mulStep);
        return steps;
    }
    static Steps Numbered(std::vector<RZcommand> vecCommands, uint32_t ulFirst)
    {
        Steps steps;
        for (RZcommand command : vecCommands)
            steps.emplace_back(command, ulFirst++);
        return steps;
    }
    template <typename E = Movement>
    static E* Nth(RZSequence& sequence, int32_t sl)
    {
        E* p = dynamic_cast<E*>(sequence.mlistElements.Get(sl));
        EXPECT_NE(p, nullptr) << sl;
        return p;
    }

    tw_test::ScratchDir mScratch;
    element_test::MoveWorld mWorld;
    position_test::SmallLevel mLevel;
    RZSectorMotionArea* mapRooms[6] = {};
    Open<RZDoor>* mpD1 = nullptr;
    Open<RZDoor>* mpD2 = nullptr;
    Open<RZGate>* mpG3 = nullptr;
    RZGateJump* mpJ4 = nullptr;
    Open<RZDoor>* mpD5 = nullptr;
    RZLineJump mLineFrom{KWGeoPoint2D(390, -10), KWGeoPoint2D(390, 10)};
    RZLineJump mLineTo{KWGeoPoint2D(410, -10), KWGeoPoint2D(410, 10)};
    RZPatch mPatch;
    MoveActor mActor{nullptr, RZElementType::kPC};
    element_test::FakeElement mTarget;
};

TEST_F(Builders, TheLocationBuilderWalksTheRouteGateByGate)
{
    struct Case
    {
        const char* mpszName;
        int miTarget;
        uint32_t mulFlags;
        std::vector<RZcommand> mvecCommands;
    };
    const Case aCases[] = {
        {"one sector", 0, 0, {32}},
        {"through a door", 1, 0, {32, 43, 28, 42, 32}},
        {"closing the last door behind", 1, 0x10000, {32, 43, 28, 42, 44, 32}},
        // The door left open is not closed behind; the closed one is.
        {"closing closed doors behind", 2, 0x20000, {32, 43, 28, 42, 32, 43, 28, 42, 44}},
        {"ending in a building without 0x4", 2, 0, {32, 43, 28, 42, 32, 43, 28, 42}},
        {"ending in a building with 0x4", 2, 0x4, {32, 43, 28, 42, 32, 43, 28, 42, 32}},
        {"the whole row", 4, 0, {32, 43, 28, 42, 32, 43, 28, 42, 26, 38, 32, 100, 32}},
        // The last gate is the jump: no door to close behind.
        {"the whole row closing the last", 4, 0x10000, {32, 43, 28, 42, 32, 43, 28, 42, 26, 38, 32, 100, 32}},
        // A door whose kind says plain is passed as a plain gate.
        {"a gate is taken by its kind", 5, 0x10000, {32, 32}},
    };
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(c.mpszName);
        RZSequence sequence;
        uint32_t ulStep = 5;
        ASSERT_TRUE(sequence.AppendMove(ulStep, &mActor, 23, In(0, {10, 0}), In(c.miTarget, {500, 0}), &mTarget,
                                        3.0f, c.mulFlags, 0.8f));
        EXPECT_EQ(CommandsAndSteps(sequence), Numbered(c.mvecCommands, 5));
        EXPECT_EQ(ulStep, 5 + c.mvecCommands.size());
        for (int32_t sl = 0; sl < sequence.mlistElements.Size(); ++sl)
            EXPECT_EQ(sequence.mlistElements.Get(sl)->mpOwner, &mActor);
    }
}

TEST_F(Builders, TheLocationBuildersElementsCarryTheirSidesDoorsLinesAndSpeed)
{
    std::srand(1234);
    const uint32_t ulPause = static_cast<uint32_t>(std::rand() & 15);
    std::srand(1234);
    RZSequence sequence;
    uint32_t ulStep = 0;
    const RZLocation target = In(4, {500, 0});
    ASSERT_TRUE(sequence.AppendMove(ulStep, &mActor, 23, In(0, {10, 0}), target, &mTarget, 3.0f, 0x100, 0.8f));
    ASSERT_EQ(sequence.mlistElements.GetSize(), 13u);

    // The entry of d1: its first side, the flags with 0x10, no distance without 0x4.
    Movement* pEntry = Nth(sequence, 0);
    EXPECT_EQ(pEntry->mDestination, KWGeoPoint2D(90, 0));
    EXPECT_EQ(pEntry->mDestination.mpSector, mapRooms[0]);
    EXPECT_EQ(pEntry->mulFlags, 0x110u);
    EXPECT_EQ(pEntry->mfApproachDistance, 0.0f);
    EXPECT_EQ(pEntry->mpTargetElement, &mTarget);
    EXPECT_EQ(pEntry->mulMoveAnimation, 23u);
    EXPECT_EQ(pEntry->mfSpeedFactor, 0.8f);
    // Open, wait for the far sector, pass.
    EXPECT_EQ(Nth<RZSequenceElementGeneric>(sequence, 1)->GetPropertyAsDoor(32), mpD1);
    Movement* pWait = Nth(sequence, 2);
    EXPECT_EQ(pWait->mulMoveAnimation, 600u);
    EXPECT_EQ(pWait->mDestination, KWGeoPoint2D(0, 0));
    EXPECT_EQ(pWait->mDestination.mpSector, mapRooms[1]);
    EXPECT_EQ(pWait->mpGate, mpD1);
    EXPECT_EQ(pWait->mpTargetElement, nullptr);
    EXPECT_EQ(pWait->mulFlags, 0u);
    EXPECT_EQ(pWait->mfSpeedFactor, 0.8f);
    Movement* pPass = Nth(sequence, 3);
    EXPECT_EQ(pPass->mulMoveAnimation, 23u);
    EXPECT_EQ(pPass->mpGate, mpD1);
    EXPECT_EQ(pPass->mulFlags, 0u);
    EXPECT_EQ(pPass->mfSpeedFactor, 0.8f);
    // The building: a pause of rand() & 15, then the passage to g3's second
    // side (the entry of a gate laid out backwards), facing its first side:
    // due east, sector 4 of 16.
    EXPECT_EQ(Nth<RZSequenceElementGeneric>(sequence, 8)->GetPropertyAsInteger(9), ulPause);
    Movement* pPassage = Nth(sequence, 9);
    EXPECT_EQ(pPassage->mDestination, KWGeoPoint2D(290, 0));
    EXPECT_EQ(pPassage->mDestination.mpSector, mapRooms[2]);
    EXPECT_EQ(pPassage->mslDirection, KWGeoVector2D(20.0f, 0.0f).GetSector0to15(1.0f));
    EXPECT_EQ(pPassage->mulFlags, 0x100u);
    EXPECT_EQ(pPassage->mfSpeedFactor, 0.8f);
    // The entry of j4, then the jump from its line in R3 to its line in R4.
    EXPECT_EQ(Nth(sequence, 10)->mDestination, KWGeoPoint2D(390, 0));
    auto* pJump = Nth<RZSequenceElementGeneric>(sequence, 11);
    EXPECT_EQ(pJump->GetPropertyAsLine(28), &mLineFrom);
    EXPECT_EQ(pJump->GetPropertyAsLine(29), &mLineTo);
    // The final move: the target, the distance, the flags as given.
    Movement* pFinal = Nth(sequence, 12);
    EXPECT_EQ(pFinal->mDestination, KWGeoPoint2D(500, 0));
    EXPECT_EQ(pFinal->mDestination.mpSector, mapRooms[4]);
    EXPECT_EQ(pFinal->mfApproachDistance, 3.0f);
    EXPECT_EQ(pFinal->mulFlags, 0x100u);
    EXPECT_EQ(pFinal->mfSpeedFactor, 0.8f);

    // With 0x4 the gates are approached by the distance too, and a route
    // ending in a building ends at its last gate's first side.
    RZSequence approach;
    ulStep = 0;
    ASSERT_TRUE(approach.AppendMove(ulStep, &mActor, 23, In(0, {10, 0}), In(2, {250, 0}), &mTarget, 3.0f, 0x4, 1.0f));
    EXPECT_EQ(Nth(approach, 0)->mfApproachDistance, 3.0f);
    EXPECT_EQ(Nth(approach, 8)->mDestination, KWGeoPoint2D(190, 0));
}

TEST_F(Builders, TheStartIsTheFarSideOfAGateTheActorIsPassing)
{
    // Passing d1 from its first side: the route starts in R1.
    mActor.GetSprite()->mpGate = mpD1;
    mActor.GetSprite()->mbSavedFlag1 = 0;
    RZSequence sequence;
    uint32_t ulStep = 0;
    ASSERT_TRUE(sequence.AppendMove(ulStep, &mActor, 23, In(0, {10, 0}), In(1, {150, 0}), nullptr, 0.0f, 0, 1.0f));
    EXPECT_EQ(CommandsAndSteps(sequence), Numbered({32}, 0));
    // From its second side: back in R0, one door to pass.
    mActor.GetSprite()->mbSavedFlag1 = 1;
    RZSequence back;
    ASSERT_TRUE(back.AppendMove(ulStep, &mActor, 23, In(1, {150, 0}), In(1, {150, 0}), nullptr, 0.0f, 0, 1.0f));
    EXPECT_EQ(CommandsAndSteps(back), Numbered({32, 43, 28, 42, 32}, 1));
}

TEST_F(Builders, AFailedRouteAppendsNothingAndAPlayerCharacterSaysSo)
{
    // R5 is reached only through d5, which refuses nobody, but an unlinked
    // room is reached by nothing.
    auto* pIsland = new RZSectorMotionArea;
    mLevel.mGrid.AddSector(pIsland, 0, false);
    RZLine line;
    line.Create(KWGeoPoint2D(0, 0), KWGeoPoint2D(0, 10), pIsland);
    RZDoor farDoor;
    farDoor.mLocationFirst = RZLocation(KWGeoPoint2D(1, 1), 0, pIsland);
    farDoor.mLocationSecond = RZLocation(KWGeoPoint2D(2, 2), 0, pIsland);
    for (uint32_t ulType : {RZElementType::kPC, RZElementType::kCivilian})
    {
        MoveActor actor(nullptr, ulType);
        actor.PlaceAt(KWGeoPoint2D(10.0f, 0.0f), 0, mapRooms[0]);
        RZSequence sequence;
        uint32_t ulStep = 3;
        EXPECT_FALSE(sequence.AppendMove(ulStep, &actor, 23, In(0, {10, 0}), RZLocation(KWGeoPoint2D(), 0, pIsland),
                                         nullptr, 0.0f, 0, 1.0f));
        EXPECT_FALSE(sequence.AppendMove(ulStep, &actor, 23, In(0, {10, 0}), &line, nullptr, 0.0f, 0, 1.0f));
        EXPECT_FALSE(sequence.AppendMove(ulStep, &actor, 23, In(0, {10, 0}), &farDoor, nullptr, 0.0f, 0, 1.0f));
        EXPECT_EQ(sequence.mlistElements.GetSize(), 0u);
        EXPECT_EQ(ulStep, 3u);
        const size_t ulRemarks = ulType == RZElementType::kPC ? 3 : 0;
        ASSERT_EQ(actor.mvecRemarks.size(), ulRemarks);
        for (const MoveActor::Remark& r : actor.mvecRemarks)
            EXPECT_TRUE(r.muwRemark == 2 && r.mulFlags == 0 && r.mslVariant == -1);
    }
}

TEST_F(Builders, TheDoorBuilderEndsAtTheDoorAndOpensClosesOrPassesIt)
{
    struct Case
    {
        const char* mpszName;
        int miStart;
        RZDoor* mpDoor;
        uint32_t mulPatch;  // the patch's configuration, for d2
        uint32_t mulFlags;
        std::vector<RZcommand> mvecCommands;
    };
    const Case aCases[] = {
        // Beside the door: no route search.
        {"beside a door without a patch", 0, nullptr, 0, 0, {32, 43, 28, 42}},
        {"stopping before it", 0, nullptr, 0, 0x8000, {32}},
        {"through d1 to a closed d2", 0, reinterpret_cast<RZDoor*>(2), 0, 0x30000, {32, 43, 28, 42, 32, 43}},
        {"to an open d2", 0, reinterpret_cast<RZDoor*>(2), 1, 0, {32, 43, 28, 42, 32, 44}},
        // Inside the building beside d2: the pause and the passage to it.
        {"from the building", 2, reinterpret_cast<RZDoor*>(2), 0, 0, {26, 38, 43}},
    };
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(c.mpszName);
        RZDoor* pDoor = c.mpDoor == nullptr ? mpD1 : mpD2;
        mPatch.mulCurrent = c.mulPatch;
        mActor.PlaceAt(KWGeoPoint2D(10.0f, 0.0f), 0, mapRooms[c.miStart]);
        RZSequence sequence;
        uint32_t ulStep = 1;
        ASSERT_TRUE(sequence.AppendMove(ulStep, &mActor, 23, In(c.miStart, {10, 0}), pDoor, &mTarget, 3.0f,
                                        c.mulFlags, 0.8f));
        EXPECT_EQ(CommandsAndSteps(sequence), Numbered(c.mvecCommands, 1));
        // No speed factor anywhere; the gates are approached from 0 with the flags as given.
        for (int32_t sl = 0; sl < sequence.mlistElements.Size(); ++sl)
        {
            if (auto* pMove = dynamic_cast<Movement*>(sequence.mlistElements.Get(sl)))
            {
                EXPECT_EQ(pMove->mfSpeedFactor, 1.0f);
            }
        }
    }

    // The details of one: d2 from R0.
    mPatch.mulCurrent = 0;
    mActor.PlaceAt(KWGeoPoint2D(10.0f, 0.0f), 3, mapRooms[0]);
    RZSequence sequence;
    uint32_t ulStep = 0;
    ASSERT_TRUE(sequence.AppendMove(ulStep, &mActor, 23, In(0, {10, 0}), mpD2, &mTarget, 3.0f, 0x4, 0.8f));
    Movement* pEntry = Nth(sequence, 0);
    EXPECT_EQ(pEntry->mDestination, KWGeoPoint2D(90, 0));
    EXPECT_EQ(pEntry->mfApproachDistance, 0.0f);
    EXPECT_EQ(pEntry->mulFlags, 0x4u);
    EXPECT_EQ(pEntry->mpTargetElement, &mTarget);
    // At the door: its side in the current sector, on the actor's own layer and sector.
    Movement* pAtDoor = Nth(sequence, 4);
    EXPECT_EQ(pAtDoor->mDestination, KWGeoPoint2D(190, 0));
    EXPECT_EQ(pAtDoor->mDestination.muwLayer, 3);
    EXPECT_EQ(pAtDoor->mDestination.mpSector, mapRooms[0]);
    EXPECT_EQ(pAtDoor->mfApproachDistance, 3.0f);
    EXPECT_EQ(Nth<RZSequenceElementGeneric>(sequence, 5)->GetPropertyAsDoor(32), mpD2);

    // Without a patch: the wait names the door's other sector.
    mActor.PlaceAt(KWGeoPoint2D(150.0f, 0.0f), 0, mapRooms[1]);
    RZSequence back;
    ulStep = 0;
    ASSERT_TRUE(back.AppendMove(ulStep, &mActor, 23, In(1, {150, 0}), mpD1, nullptr, 0.0f, 0, 1.0f));
    EXPECT_EQ(CommandsAndSteps(back), Numbered({32, 43, 28, 42}, 0));
    EXPECT_EQ(Nth(back, 0)->mDestination, KWGeoPoint2D(110, 0));
    EXPECT_EQ(Nth(back, 2)->mDestination.mpSector, mapRooms[0]);
    EXPECT_EQ(Nth(back, 2)->mpGate, mpD1);
}

TEST_F(Builders, ADoorOfType8Or9IsReachedThroughTheFarGateOfItsArea)
{
    // d5's first side lies in R0, whose gates are d1 and d5, in that order:
    // d1's second side is the first at 100 or more (210) from the door point.
    mpD5->mDoorPoint = KWGeoPoint2D(-100, 0);
    for (uint32_t ulType : {8u, 9u, 7u})
    {
        SCOPED_TRACE(ulType);
        mpD5->mulDoorType = ulType;
        RZSequence sequence;
        uint32_t ulStep = 0;
        ASSERT_TRUE(sequence.AppendMove(ulStep, &mActor, 23, In(0, {10, 0}), mpD5, nullptr, 0.0f, 0, 0.8f));
        if (ulType == 7)
            EXPECT_EQ(CommandsAndSteps(sequence), Numbered({32, 43, 28, 42}, 0));
        else
        {
            // A move to R1 through d1, the speed factor passed on.
            EXPECT_EQ(CommandsAndSteps(sequence), Numbered({32, 43, 28, 42, 32}, 0));
            EXPECT_EQ(Nth(sequence, 4)->mDestination, KWGeoPoint2D(110, 0));
            EXPECT_EQ(Nth(sequence, 4)->mfSpeedFactor, 0.8f);
        }
    }
}

TEST_F(Builders, TheLineBuilderEndsOnTheLine)
{
    RZLine inFour;
    inFour.Create(KWGeoPoint2D(480, -20), KWGeoPoint2D(480, 20), mapRooms[4]);
    inFour.muwLayer = 0;
    RZLine inZero;
    inZero.Create(KWGeoPoint2D(40, -20), KWGeoPoint2D(40, 20), mapRooms[0]);
    inZero.muwLayer = 0;
    RZLine inBuilding;
    inBuilding.Create(KWGeoPoint2D(250, -20), KWGeoPoint2D(250, 20), mapRooms[2]);
    inBuilding.muwLayer = 0;

    RZSequence near;
    uint32_t ulStep = 0;
    ASSERT_TRUE(near.AppendMove(ulStep, &mActor, 23, In(0, {10, 0}), &inZero, &mTarget, 2.0f, 0x20 | 0x4, 0.8f));
    EXPECT_EQ(CommandsAndSteps(near), Numbered({32}, 0));
    EXPECT_EQ(Nth(near, 0)->mpLine, &inZero);
    EXPECT_EQ(Nth(near, 0)->mulFlags, 0x24u);
    EXPECT_EQ(Nth(near, 0)->mfSpeedFactor, 1.0f);

    std::srand(99);
    const uint32_t ulPause = static_cast<uint32_t>(std::rand() & 15);
    std::srand(99);
    RZSequence far;
    ulStep = 0;
    ASSERT_TRUE(far.AppendMove(ulStep, &mActor, 23, In(0, {10, 0}), &inFour, &mTarget, 2.0f, 0x20 | 0x30000, 0.8f));
    EXPECT_EQ(CommandsAndSteps(far), Numbered({32, 43, 28, 42, 32, 43, 28, 42, 25, 38, 32, 100, 32}, 0));
    EXPECT_EQ(Nth<RZSequenceElementGeneric>(far, 8)->GetPropertyAsInteger(9), ulPause);
    Movement* pEntry = Nth(far, 0);
    EXPECT_EQ(pEntry->mulFlags, 0x30010u);
    EXPECT_EQ(pEntry->mfApproachDistance, 0.0f);
    EXPECT_EQ(pEntry->mpTargetElement, &mTarget);
    Movement* pFinal = Nth(far, 12);
    EXPECT_EQ(pFinal->mpLine, &inFour);
    EXPECT_EQ(pFinal->mDestination, KWGeoPoint2D(480, 0));
    EXPECT_EQ(pFinal->mulFlags, 0x30020u);
    EXPECT_EQ(pFinal->mfApproachDistance, 2.0f);
    for (int32_t sl = 0; sl < far.mlistElements.Size(); ++sl)
    {
        if (auto* pMove = dynamic_cast<Movement*>(far.mlistElements.Get(sl)))
        {
            EXPECT_EQ(pMove->mfSpeedFactor, 1.0f);
        }
    }

    // Ending in a building: no final move.
    RZSequence building;
    ulStep = 0;
    ASSERT_TRUE(building.AppendMove(ulStep, &mActor, 23, In(0, {10, 0}), &inBuilding, nullptr, 0.0f, 0, 1.0f));
    EXPECT_EQ(CommandsAndSteps(building), Numbered({32, 43, 28, 42, 32, 43, 28, 42}, 0));
}
}  // namespace

// ---- The rich level of the level writer ---------------------------------------------------

namespace
{
// Sectors 0 and 2 are the two areas of layer 0, 3 the lift, 10 a building
// behind area 2. Gates: 0 a door without a patch into the lift, 1 a door
// without a patch from the building to area 2, 2 a door with a closed
// patch between the areas, 3 another, 4 the jump gate.
class RichLevel : public ::testing::Test
{
protected:
    RichLevel()
    {
        const std::string strCommand =
            std::string("python3 '") + tw_test::SupportDir() + "/level_writer.py' '" + mScratch.Path() + "'";
        EXPECT_EQ(std::system(strCommand.c_str()), 0);
        RZResetLevelCounters();
        RZFastFindGrid::mpFastFindGrid = &mGrid;
        mGrid.SizeMap(4, 4);
        ::testing::internal::CaptureStderr();
        EXPECT_TRUE(tw_test::LoadLevelFile(mScratch.Path() + "/rich.qdp", mGrid));
        ::testing::internal::GetCapturedStderr();
        mGrid.Finalize();
        mpDoorToLift = dynamic_cast<RZDoor*>(mGrid.GetGateTable().Get(0));
        mpPatchedDoor = dynamic_cast<RZDoor*>(mGrid.GetGateTable().Get(2));
    }
    ~RichLevel() override
    {
        RZFastFindGrid::mpFastFindGrid = nullptr;
        tw_test::ClearMoveLayers();
    }
    RZLocation In(int iSector, KWGeoPoint2D p) { return RZLocation(p, 0, mGrid.GetSectorTable().Get(iSector)); }
    Steps Build(int iFrom, int iTo, uint32_t ulFlags)
    {
        mActor.PlaceAt(KWGeoPoint2D(50.0f, 50.0f), 0, mGrid.GetSectorTable().Get(iFrom));
        RZSequence sequence;
        uint32_t ulStep = 1;
        EXPECT_TRUE(sequence.AppendMove(ulStep, &mActor, 23, In(iFrom, {50, 50}), In(iTo, {200, 200}), nullptr, 0.0f,
                                        ulFlags, 1.0f));
        Steps steps;
        for (int32_t sl = 0; sl < sequence.mlistElements.Size(); ++sl)
            steps.emplace_back(sequence.mlistElements.Get(sl)->mulCommand, sequence.mlistElements.Get(sl)->mulStep);
        return steps;
    }
    static Steps Numbered(std::vector<RZcommand> vecCommands)
    {
        Steps steps;
        uint32_t ulStep = 1;
        for (RZcommand command : vecCommands)
            steps.emplace_back(command, ulStep++);
        return steps;
    }

    tw_test::ScratchDir mScratch;
    element_test::MoveWorld mWorld;
    tw_test::FakeElementFXFactory mFX;
    RZFastFindGrid mGrid;
    MoveActor mActor{nullptr, RZElementType::kPC};
    RZDoor* mpDoorToLift = nullptr;
    RZDoor* mpPatchedDoor = nullptr;
};
}  // namespace

TEST_F(RichLevel, TheLocationBuilderFollowsTheLevelsRoutes)
{
    struct Case
    {
        const char* mpszName;
        int miFrom;
        int miTo;
        uint32_t mulFlags;
        std::vector<RZcommand> mvecCommands;
    };
    const Case aCases[] = {
        {"one area", 0, 0, 0, {32}},
        {"through the patched door", 0, 2, 0, {32, 43, 28, 42, 32}},
        {"closing it as it is closed", 0, 2, 0x20000, {32, 43, 28, 42, 44, 32}},
        {"closing it as the last", 0, 2, 0x10000, {32, 43, 28, 42, 44, 32}},
        {"into the building", 0, 10, 0, {32, 43, 28, 42, 32, 43, 28, 42}},
        {"into the building with 0x4", 0, 10, 0x4, {32, 43, 28, 42, 32, 43, 28, 42, 32}},
        // Only the patched door is closed now; the last one is closed by 0x10000.
        {"closing closed doors", 0, 10, 0x20000, {32, 43, 28, 42, 44, 32, 43, 28, 42}},
        {"closing the last door", 0, 10, 0x10000, {32, 43, 28, 42, 32, 43, 28, 42, 44}},
        {"to the lift across both doors", 2, 3, 0, {32, 43, 28, 42, 32, 43, 28, 42, 32}},
    };
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(c.mpszName);
        EXPECT_EQ(Build(c.miFrom, c.miTo, c.mulFlags), Numbered(c.mvecCommands));
    }
}

TEST_F(RichLevel, TheDoorBuilderOpensOrClosesAPatchedDoorAndPassesAnOther)
{
    ASSERT_TRUE(mpDoorToLift != nullptr && mpPatchedDoor != nullptr && mpPatchedDoor->mpPatch != nullptr);
    struct Case
    {
        const char* mpszName;
        int miFrom;
        RZDoor* mpDoor;
        bool mbOpen;
        uint32_t mulFlags;
        std::vector<RZcommand> mvecCommands;
    };
    const Case aCases[] = {
        {"a closed patched door", 0, mpPatchedDoor, false, 0, {32, 43}},
        {"an open patched door", 0, mpPatchedDoor, true, 0, {32, 44}},
        // From area 2 the lift's door lies behind the patched one, which is
        // passed but never closed behind.
        {"the lift's door", 2, mpDoorToLift, false, 0x30000, {32, 43, 28, 42, 32, 43, 28, 42}},
        {"stopping before it", 2, mpDoorToLift, false, 0x8000, {32, 43, 28, 42, 32}},
    };
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(c.mpszName);
        mpPatchedDoor->mpPatch->mulCurrent = c.mbOpen ? 1 : 0;
        mActor.PlaceAt(KWGeoPoint2D(50.0f, 50.0f), 0, mGrid.GetSectorTable().Get(c.miFrom));
        RZSequence sequence;
        uint32_t ulStep = 1;
        ASSERT_TRUE(sequence.AppendMove(ulStep, &mActor, 23, In(c.miFrom, {50, 50}), c.mpDoor, nullptr, 0.0f,
                                        c.mulFlags, 1.0f));
        Steps steps;
        for (int32_t sl = 0; sl < sequence.mlistElements.Size(); ++sl)
            steps.emplace_back(sequence.mlistElements.Get(sl)->mulCommand, sequence.mlistElements.Get(sl)->mulStep);
        EXPECT_EQ(steps, Numbered(c.mvecCommands));
    }
    mpPatchedDoor->mpPatch->mulCurrent = 0;
}
