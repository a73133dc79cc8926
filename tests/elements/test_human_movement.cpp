// A human's movement rows by held weapon, planned posture, action state and
// movement flags; the path post-processing that normalises the flags and
// shapes the start and end of a walk; the transition flags, the leaving of
// the current action and the final action; priorities; which elements a
// dead, knocked-out or sheltered human takes; the change of a move's gait;
// the corpse bookkeeping of the posture; and the small checks.
#include "HumanTestSupport.h"

#include <gtest/gtest.h>

#include "RZGate.h"
#include "RZPatch.h"
#include "RZSectorBuilding.h"
#include "RZSectorLift.h"
#include "RZSequence.h"
#include "RZSequenceElementMovement.h"

using human_test::Club;
using human_test::Gun;
using human_test::Held;
using human_test::Human;
using human_test::HumanWorld;
using human_test::Object;
using human_test::Stuff;
using human_test::Thing;
using human_test::kBare;

namespace
{
using Codes = std::vector<RZanimation>;
using namespace RZMovementFlag;

// The loop row a case starts from, so that a kept row shows.
constexpr RZanimation kPrev = 999;

// How the human is.
enum class Life
{
    // The priority and taking tests turn these into state fields: kFit means 50 life points and no
    // unconscious flag, kUnconscious means 50 life points with the flag set, and kDead means 0
    // life points with the flag clear.
    kFit,
    kUnconscious,
    kDead
};

// Where the human stands.
enum class Ground
{
    // SectorOf has no case for this value, so it comes out through the default branch. The other
    // four values have a branch of their own.
    kOpen,
    kLedge,
    kLift1,
    kLift2,
    kBuilding,
};

// What SetPosture tells the world.
class CorpseWorld : public RZElementsEngine
{
public:
    // The initialiser reads the global engine pointer before the body overwrites it, and the
    // destructor writes the saved value back. Nested instances therefore have to be destroyed in
    // reverse order of creation, otherwise a pointer to a dead world would be left installed.
    explicit CorpseWorld() : mpSaved(RZElementsEngine::mpEngine) { RZElementsEngine::mpEngine = this; }
    ~CorpseWorld() override { RZElementsEngine::mpEngine = mpSaved; }
    void UpdateIntersectingCorpses(RZElementActorHuman* pHuman, bool bStarts) override
    {
        // The override records the call and does nothing else, so a test can check how many
        // notifications came, for which human and in which direction.
        mvecCalls.push_back({pHuman, bStarts});
    }
    struct Call
    {
        // This is a borrowed pointer, used for an identity check while the human is still in
        // scope. It must not be followed after that human's block has ended.
        RZElementActorHuman* mpHuman;
        bool mbStarts;
    };
    RZElementsEngine* mpSaved;
    std::vector<Call> mvecCalls;
};

// GoogleTest builds a fresh fixture for each test, so sectors, objects and sequences don't leak
// from one test into the next. Within a test the cases share one fixture, which is why many loops
// below tidy up at the end of each pass. The humans are locals of the test bodies and die before
// the sectors and objects they point to.
class HumanMovement : public ::testing::Test, public HumanWorld
{
public:
    // The default member initialisers have already run when this body starts, so the sector
    // pointers are valid here. The two lifts differ in nothing but their kind, which lets a case
    // show that the kind, not merely standing in a lift sector, selects a row.
    HumanMovement()
    {
        mpLedge->mbCornice = true;
        mpLift1->mulLiftKind = 1;
        mpLift2->mulLiftKind = 2;
    }

    // Puts an object in the human's hand without handing over ownership; the fixture keeps it
    // alive. For kNix it returns null and leaves the hand as it was, so the human must be
    // empty-handed beforehand, as a newly built one is in these loops. The callers reset
    // mpHeldObject to null before the human goes out of scope.
    Object* Hold(RZElementActorHuman& human, const Held& held)
    {
        if (held.mType == RZObjectType::kNix)
            return nullptr;
        Object* pObject = Loose(held);
        human.mpHeldObject = pObject;
        return pObject;
    }
    Object* Loose(const Held& held)
    {
        // The vector holds owning pointers, so when it grows the pointers move and the objects
        // stay where they are. Raw pointers returned earlier in the same test thus stay valid
        // until the fixture is destroyed.
        return mvecObjects.emplace_back(std::make_unique<Object>(&mProfiles.Object(held.mType, held.mSubtype))).get();
    }
    RZSector* SectorOf(Ground ground)
    {
        switch (ground)
        {
        case Ground::kLedge:
            return mpLedge.get();
        case Ground::kLift1:
            return mpLift1.get();
        case Ground::kLift2:
            return mpLift2.get();
        case Ground::kBuilding:
            return mpBuilding.get();
        default:
            return mpOpen.get();
        }
    }
    void Stand(Human& human, Ground ground, RZposture posture = RZPosture::kStanding)
    {
        // The point is the same for every ground, so the sector is what tells the cases apart.
        // Moves made with Move end at (150, 50), a straight 100 units along x from here.
        human.PlaceAt({50.0f, 50.0f}, 0, SectorOf(ground));
        human.GetSprite()->SetPosture(posture);
    }
    // The planned posture and action state belong to the element and are separate from the human's
    // sprite posture and its mulActionState. Several tests let the two disagree on purpose to find
    // out which one a method reads. The defaults plan posture 1 and action state 0.
    RZSequenceElementMovement* Move(Human& human, RZcommand command, uint32_t ulFlags, RZposture planned = 1,
                                    RZactionState state = 0)
    {
        auto* pMove = Own(new RZSequenceElementMovement(1, command, &human, 19, KWGeoPoint2D(150.0f, 50.0f),
                                                        nullptr, 0.0f, ulFlags),
                          planned, state);
        return pMove;
    }
    // Flattens the element's orders into their animation numbers, in playing order. A single
    // comparison then checks count, order and content together, and a failure prints the whole
    // list.
    static Codes CodesOf(RZSequenceElement* pElement)
    {
        Codes codes;
        for (int32_t sl = 0; sl < pElement->morders.Size(); ++sl)
            codes.push_back(pElement->morders[sl]->mulAnimation);
        return codes;
    }

    std::unique_ptr<RZSectorMotionArea> mpOpen = std::make_unique<RZSectorMotionArea>();
    std::unique_ptr<RZSectorMotionArea> mpLedge = std::make_unique<RZSectorMotionArea>();
    std::unique_ptr<RZSectorLift> mpLift1 = std::make_unique<RZSectorLift>();
    std::unique_ptr<RZSectorLift> mpLift2 = std::make_unique<RZSectorLift>();
    std::unique_ptr<RZSectorBuilding> mpBuilding = std::make_unique<RZSectorBuilding>();
    std::vector<std::unique_ptr<Object>> mvecObjects;
};

// ---- Rows ------------------------------------------------------------------------------

struct RowCase
{
    Held mHeld;
    RZposture mPlanned;
    RZactionState mState;
    uint32_t mulFlags;
    Ground mGround;
    // Depending on the test this is the loop, start or stop row. In the loop test kPrev as the
    // expected value means that the call must leave the row it found.
    RZanimation mExpected;
};

TEST_F(HumanMovement, TheLoopRowFollowsTheWeaponThePostureAndTheFlags)
{
    const uint32_t U = kUpright, C = kCrouch, R = kRun, W = kWalk;
    const RowCase cases[] = {
        // Armed: the four columns of every subtype.
        {Gun(2), 1, 0, U, Ground::kOpen, 71},
        {Gun(3), 1, 0, U | R, Ground::kOpen, 135},
        {Gun(4), 1, 0, U, Ground::kLift1, 192},
        {Gun(5), 2, 0, 0, Ground::kOpen, 244},
        {Club(8), 2, 0, 0, Ground::kOpen, 12},
        {Club(8), 14, 0, R, Ground::kOpen, 350},
        {Club(9), 1, 0, 0, Ground::kLift1, 306},
        {Club(11), 1, 0, 0, Ground::kOpen, 305},
        {Club(10), 1, 0, R, Ground::kOpen, 330},
        // A lift of another lane is no lift for the rows.
        {Club(10), 1, 0, 0, Ground::kLift2, 325},
        // Crouched but told upright runs or walks; upright told to crouch crouches.
        {Gun(2), 2, 0, U | R, Ground::kOpen, 75},
        {Gun(2), 2, 0, U, Ground::kLift1, 72},
        {Gun(3), 1, 0, C | R, Ground::kOpen, 124},
        // Postures without armed rows, subtypes without rows, above 11.
        {Gun(2), 13, 0, R, Ground::kOpen, kPrev},
        {Gun(2), 5, 0, 0, Ground::kOpen, kPrev},
        {Thing(7), 1, 0, R, Ground::kOpen, 23},
        {Gun(6), 1, 0, R, Ground::kOpen, kPrev},
        {Club(12), 1, 0, R, Ground::kOpen, kPrev},
        // Unarmed (an object without rows counts as nothing).
        {kBare, 1, 0, C | U, Ground::kOpen, 12},
        {Stuff(22), 1, 0, C, Ground::kOpen, 12},
        {kBare, 1, 0, U | R, Ground::kOpen, 23},
        {kBare, 5, 0, U, Ground::kOpen, 19},
        {kBare, 1, 0, U, Ground::kLift1, 20},
        {kBare, 13, 0, U, Ground::kOpen, 398},
        {kBare, 1, 3, U, Ground::kOpen, 23},
        {kBare, 1, 3, U | W, Ground::kOpen, 19},
        {kBare, 1, 4, U, Ground::kOpen, kPrev},
        {kBare, 1, 0xFFFFFFFF, U, Ground::kOpen, kPrev},
        {kBare, 2, 0, R, Ground::kOpen, 23},
        {kBare, 2, 4, W, Ground::kOpen, 12},
        {kBare, 2, 2, 0, Ground::kOpen, 12},
        {kBare, 2, 3, 0, Ground::kOpen, kPrev},
        {kBare, 13, 2, 0, Ground::kOpen, 398},
        {kBare, 13, 3, R, Ground::kOpen, kPrev},
        {kBare, 14, 0, R, Ground::kOpen, 23},
        {kBare, 1, 3, 0, Ground::kOpen, 23},
        {kBare, 1, 6, 0, Ground::kLift1, 20},
        {kBare, 14, 2, 0, Ground::kOpen, 19},
        {kBare, 1, 5, 0, Ground::kOpen, kPrev},
        {kBare, 1, 7, 0, Ground::kOpen, kPrev},
        {kBare, 1, 7, W, Ground::kOpen, 19},
        {kBare, 3, 0, 0, Ground::kOpen, kPrev},
    };
    for (const RowCase& c : cases)
    {
        Human human(RZElementType::kSoldier, false);
        Hold(human, c.mHeld);
        // The sprite gets the same posture as the plan, so this test doesn't separate the two
        // sources; the start row test below does that.
        Stand(human, c.mGround, c.mPlanned);
        RZSequenceElementMovement* pMove = Move(human, 32, c.mulFlags, c.mPlanned, c.mState);
        // Seeds the row with 999, which no case expects as a real result. Gun(6) running expects
        // 999 back, so an unknown subtype must neither clear the row nor fall back to the unarmed
        // 23.
        pMove->mulMoveAnimation = kPrev;
        const RZanimation row = human.DetermineMovementAnimation(pMove);
        EXPECT_EQ(row, c.mExpected) << "type " << c.mHeld.mType << " S " << c.mHeld.mSubtype << " P " << c.mPlanned
                                    << " A " << c.mState << " F " << c.mulFlags;
        // The method both returns the row and stores it in the move. The two have to agree,
        // because the path tests below read the stored one when they append the walk order.
        EXPECT_EQ(pMove->mulMoveAnimation, row);
        human.mpHeldObject = nullptr;
    }
}

TEST_F(HumanMovement, TheStartRowLeavesThePlannedPostureAndActionState)
{
    const uint32_t U = kUpright, C = kCrouch, R = kRun, W = kWalk;
    // The gun rows repeat in blocks of 60 per subtype: slowing from a run to a walk gives 77, 137,
    // 197 and 257 for Gun(2) to Gun(5). The value 600 is expected where no start row fits, for
    // example Gun(2) that walks already and is told to walk.
    const RowCase cases[] = {
        // Armed, crouched at rest.
        {Gun(2), 2, 0, 0, Ground::kOpen, 60},
        {Gun(3), 2, 0, U, Ground::kOpen, 122},
        {Gun(4), 2, 0, U | R, Ground::kOpen, 183},
        {Club(8), 2, 0, 0, Ground::kOpen, 600},
        // Armed, crouched walking told upright.
        {Gun(5), 2, 2, U, Ground::kOpen, 245},
        {Gun(2), 2, 2, U | R, Ground::kOpen, 67},
        {Gun(2), 2, 2, 0, Ground::kOpen, 600},
        {Gun(2), 2, 3, U, Ground::kOpen, 600},
        // Armed, upright walking.
        {Gun(3), 1, 2, C, Ground::kOpen, 126},
        {Gun(4), 14, 2, R, Ground::kOpen, 196},
        {Club(9), 1, 2, R, Ground::kOpen, 311},
        {Club(10), 1, 2, C, Ground::kOpen, 600},
        {Gun(2), 1, 2, W, Ground::kOpen, 600},
        // Armed, upright running: the armed runs into a walk.
        {Gun(5), 1, 3, C, Ground::kOpen, 248},
        {Gun(2), 1, 3, W, Ground::kOpen, 77},
        {Gun(3), 1, 3, W, Ground::kOpen, 137},
        {Gun(4), 1, 3, W, Ground::kOpen, 197},
        {Gun(5), 1, 3, W, Ground::kOpen, 257},
        {Club(8), 1, 3, W, Ground::kOpen, 352},
        {Club(11), 1, 3, W, Ground::kOpen, 312},
        {Club(10), 1, 3, W, Ground::kOpen, 332},
        {Gun(2), 1, 3, R, Ground::kOpen, 600},
        // Armed, upright at rest.
        {Gun(2), 1, 0, 0, Ground::kOpen, 69},
        {Club(8), 1, 0, 0, Ground::kOpen, 343},
        {Club(10), 14, 0, R, Ground::kOpen, 328},
        {Gun(5), 1, 0, R, Ground::kOpen, 253},
        {Gun(6), 1, 0, 0, Ground::kOpen, 600},
        {Gun(2), 1, 4, 0, Ground::kOpen, 600},
        {Gun(2), 13, 0, 0, Ground::kOpen, 600},
        // Unarmed.
        {kBare, 2, 0, 0, Ground::kOpen, 8},
        {kBare, 2, 0, U, Ground::kOpen, 10},
        {kBare, 2, 0, U | R, Ground::kOpen, 11},
        {kBare, 2, 2, U, Ground::kOpen, 13},
        {kBare, 2, 2, U | R, Ground::kOpen, 15},
        {kBare, 2, 2, 0, Ground::kOpen, 600},
        {kBare, 13, 0, 0, Ground::kOpen, 396},
        {kBare, 13, 2, 0, Ground::kOpen, 600},
        {kBare, 1, 2, C, Ground::kOpen, 14},
        {kBare, 1, 2, R, Ground::kOpen, 24},
        {kBare, 1, 2, W, Ground::kOpen, 600},
        {kBare, 14, 3, C, Ground::kOpen, 16},
        {kBare, 1, 3, W, Ground::kOpen, 25},
        {kBare, 1, 3, R, Ground::kOpen, 600},
        {kBare, 1, 0, R, Ground::kOpen, 21},
        {Thing(6), 1, 0, 0, Ground::kOpen, 17},
        {kBare, 1, 4, 0, Ground::kOpen, 600},
        {kBare, 5, 0, 0, Ground::kOpen, 600},
    };
    for (const RowCase& c : cases)
    {
        Human human(RZElementType::kSoldier, false);
        Hold(human, c.mHeld);
        // No posture is passed, so the sprite stands in every case even when the plan is crouched.
        // Gun(2) with planned posture 2 still expects 60, which shows that the row comes from the
        // plan and not from the sprite.
        Stand(human, c.mGround);
        RZSequenceElementMovement* pMove = Move(human, 32, c.mulFlags, c.mPlanned, c.mState);
        EXPECT_EQ(human.DetermineStartMovementAnimation(pMove), c.mExpected)
            << "type " << c.mHeld.mType << " S " << c.mHeld.mSubtype << " P " << c.mPlanned << " A " << c.mState
            << " F " << c.mulFlags;
        human.mpHeldObject = nullptr;
    }
}

TEST_F(HumanMovement, AMoveUnderWayWithoutTransitionsLeftStartsFromTheHumanAsItIs)
{
    Human human(RZElementType::kSoldier, false);
    Stand(human, Ground::kOpen, RZPosture::kCrouching);
    // The human itself is crouched with action state 2, while the element plans posture 1 with
    // state 0. The two readings give different rows, 15 and 21, so each result below tells which
    // one was used.
    human.mulActionState = 2;
    RZSequenceElementMovement* pMove = Move(human, 35, kUpright | kRun, 1, 0);
    pMove->mulState = RZSequenceState::kRunning;
    // With one transition order still to play, the human hasn't reached the planned state yet, so
    // the plan counts and the row is 21.
    pMove->mulTransitionOrders = 1;
    EXPECT_EQ(human.DetermineStartMovementAnimation(pMove), 21u);
    // With the element running and no transition order left, the human's own posture and state
    // count. Crouched, in state 2 and told to run upright gives 15, as in the unarmed cases of the
    // start row test.
    pMove->mulTransitionOrders = 0;
    EXPECT_EQ(human.DetermineStartMovementAnimation(pMove), 15u);
    // Zero transition orders alone isn't enough. An element that is still new goes back to its
    // plan, and so to 21.
    pMove->mulState = RZSequenceState::kNew;
    EXPECT_EQ(human.DetermineStartMovementAnimation(pMove), 21u);
}

TEST_F(HumanMovement, TheStopRowFollowsTheWeaponAndTheGait)
{
    const uint32_t U = kUpright, C = kCrouch, R = kRun;
    // An unarmed stand with no flags gets 600, while Gun(2) with posture 2 gets 61 without any
    // flag. An unarmed stop thus depends on the posture flags being set, which is one reason why
    // path post-processing fills them in before it shapes the end of a walk.
    const RowCase cases[] = {
        {Gun(2), 2, 0, 0, Ground::kOpen, 61},
        {Gun(5), 2, 0, C, Ground::kOpen, 241},
        {Club(8), 2, 0, 0, Ground::kOpen, 600},
        {Gun(3), 1, 0, U, Ground::kOpen, 130},
        {Club(8), 1, 0, U, Ground::kOpen, 344},
        {Club(9), 1, 0, U, Ground::kOpen, 304},
        {Club(11), 1, 0, U, Ground::kOpen, 304},
        {Club(10), 1, 0, U, Ground::kOpen, 324},
        {Gun(4), 1, 0, U | R, Ground::kOpen, 194},
        {Club(8), 1, 0, U | R, Ground::kOpen, 349},
        {Club(11), 1, 0, U | R, Ground::kOpen, 309},
        {Club(10), 1, 0, U | R, Ground::kOpen, 329},
        {Gun(7), 1, 0, U | R, Ground::kOpen, 600},
        {kBare, 1, 0, U | R, Ground::kOpen, 22},
        {kBare, 1, 0, U, Ground::kOpen, 18},
        {kBare, 2, 0, C, Ground::kOpen, 9},
        {kBare, 13, 0, 0, Ground::kOpen, 397},
        {kBare, 1, 0, 0, Ground::kOpen, 600},
    };
    for (const RowCase& c : cases)
    {
        Human human(RZElementType::kSoldier, false);
        Hold(human, c.mHeld);
        // The sprite's posture decides the carrier's stop.
        Stand(human, c.mGround, c.mPlanned);
        RZSequenceElementMovement* pMove = Move(human, 32, c.mulFlags, c.mPlanned, c.mState);
        EXPECT_EQ(human.DetermineStopMovementAnimation(pMove), c.mExpected)
            << "type " << c.mHeld.mType << " S " << c.mHeld.mSubtype << " F " << c.mulFlags;
        human.mpHeldObject = nullptr;
    }
}

// ---- Path post-processing ----------------------------------------------------------------

TEST_F(HumanMovement, PostProcessingNormalisesTheFlagsOfFoundPathsAndDoorPassesOnly)
{
    struct Case
    {
        RZcommand mCommand;
        RZposture mPlanned;
        RZactionState mState;
        uint32_t mulFlags;
        uint32_t mulExpected;
    };
    // Flags already given win over the plan: state 3 with kWalk stays a walk, and posture 2 with
    // kUpright stays upright. Missing ones are derived: posture 2 adds kCrouch, postures 1 and 5
    // add kUpright, posture 13 adds neither, state 3 adds kRun and other states here add kWalk.
    // Unrelated bits such as kIntermediateGate survive, and commands 32 and 33 keep their 0.
    const Case cases[] = {
        {35, 2, 0, 0, kCrouch | kWalk},
        {35, 2, 0, kUpright, kUpright | kWalk},
        {35, 1, 0, 0, kUpright | kWalk},
        {35, 1, 0, kRun, kUpright | kRun},
        {35, 1, 3, 0, kUpright | kRun},
        {35, 1, 3, kWalk, kUpright | kWalk},
        {35, 1, 0, kCrouch, kCrouch | kWalk},
        {35, 13, 0, 0, kWalk},
        {42, 5, 2, kIntermediateGate, kIntermediateGate | kUpright | kWalk},
        {32, 1, 0, 0, 0},
        {33, 2, 3, 0, 0},
    };
    for (const Case& c : cases)
    {
        Human human(RZElementType::kSoldier, false);
        Stand(human, Ground::kOpen, c.mPlanned);
        RZSequenceElementMovement* pMove = Move(human, c.mCommand, c.mulFlags, c.mPlanned, c.mState);
        // No order is appended to the path first, so the call also has to cope with a move that
        // has nothing to shape.
        human.PostProcessPath(pMove);
        EXPECT_EQ(pMove->mulFlags, c.mulExpected) << "command " << c.mCommand << " P " << c.mPlanned << " A "
                                                  << c.mState << " F " << c.mulFlags;
    }
}

TEST_F(HumanMovement, PostProcessingShapesTheStartAndTheEndOfTheWalk)
{
    struct Case
    {
        RZposture mPlanned;
        uint32_t mulFlags;
        bool mbNextMove;
        Codes mCodes;
    };
    const Case cases[] = {
        // Standing at rest: start walking, walk, stop walking.
        {1, 0, false, {17, 19, 18}},
        // A run.
        {1, kRun, false, {21, 23, 22}},
        // To an intermediate gate, or on into another move: no stop.
        {1, kIntermediateGate, false, {17, 19}},
        {1, 0, true, {17, 19}},
        // Crouched: start and stop the crouched walk.
        {2, 0, false, {8, 12, 9}},
    };
    for (const Case& c : cases)
    {
        Human human(RZElementType::kSoldier, false);
        Stand(human, Ground::kOpen, c.mPlanned);
        RZSequenceElementMovement* pMove = Move(human, 35, c.mulFlags, c.mPlanned, 0);
        // The loop row has to be known before the walk order is appended, since that order carries
        // it as its animation.
        human.DetermineMovementAnimation(pMove);
        // A second, flag-free pass gives the loop row the flags ask for.
        pMove->mulFlags |= c.mPlanned == 2 ? kCrouch : kUpright;
        human.DetermineMovementAnimation(pMove);
        // Puts the raw flags back, so that PostProcessPath has to work out posture and gait for
        // itself instead of finding them prepared.
        pMove->mulFlags = c.mulFlags;
        // This is the single order of the found path. The expected lists grow around it: for a run
        // the loop order 23 gets 21 in front and 22 behind.
        RZElementActor::AppendOrder(pMove, pMove->mulMoveAnimation, KWGeoPoint2D(150.0f, 50.0f));
        // Adds a second move as step 2 of the same sequence. The walk then flows on into it, so
        // the expected list ends with 19 and has no 18.
        if (c.mbNextMove)
            (new RZSequenceElementMovement(2, 32, &human, 19, KWGeoPoint2D(200.0f, 50.0f), nullptr, 0.0f, 0))
                ->AppendToSequence(pMove->mpSequence);
        human.PostProcessPath(pMove);
        EXPECT_EQ(CodesOf(pMove), c.mCodes) << "P " << c.mPlanned << " F " << c.mulFlags;
    }
}

TEST_F(HumanMovement, AMoveToALineEndsOnItsNearestPointBeforeTheWalkIsShaped)
{
    RZSectorMotionArea* pRoom = mLevel.AddRoom({{0, 0}, {200, 0}, {200, 200}, {0, 200}});
    mLevel.Finish();
    RZLine line;
    // The line stands at x = 90 from y = 10 to y = 90. The foot of the perpendicular from the
    // human at (5, 50) is (90, 50), while from the order's own end (70, 40) it would be (90, 40),
    // so the expected y of 50 tells the two starting points apart.
    line.Create(KWGeoPoint2D(90, 10), KWGeoPoint2D(90, 90), pRoom);
    Human human(RZElementType::kSoldier, false);
    human.PlaceAt({5.0f, 50.0f}, 0, pRoom);
    auto* pMove = Own(new RZSequenceElementMovement(1, 35, &human, 19, &line, 0.0f, 0));
    // The flags argument was 0, so the constructor that takes a line must have set this bit
    // itself. The test stops here if it didn't, because the end point checks below would mean
    // nothing.
    ASSERT_NE(pMove->mulFlags & kOnLine, 0u);
    pMove->mulMoveAnimation = 19;
    RZElementActor::AppendOrder(pMove, 19, KWGeoPoint2D(70.0f, 40.0f));
    human.PostProcessPath(pMove);
    EXPECT_EQ(CodesOf(pMove), (Codes{17, 19, 18}));
    // The last order is now the stop order 18, not the walk order appended above. The corrected
    // point must therefore be in place before the stop is added, or be carried over to it.
    EXPECT_EQ(pMove->GetLastOrder()->mPoint.x, 90.0f);
    EXPECT_EQ(pMove->GetLastOrder()->mPoint.y, 50.0f);
}

// ---- Transition flags -----------------------------------------------------------------------

struct FlagCase
{
    RZcommand mCommand;
    Held mHeld;
    Ground mGround;
    // The three words that GetTransitionFlags fills, in argument order. The first takes the kind
    // of value that the tests of MakeActionTransition pass in, such as 321 for command 43; the
    // third takes the kind that MakeFinalActionTransition gets, such as 4 and 16.
    uint32_t maulExpected[3];
};

TEST_F(HumanMovement, EachCommandAsksItsOwnTransitions)
{
    // The first word is a sum of bits. Command 43's 321 is 256 + 64 + 1, and command 32's 45 is 32
    // + 8 + 4 + 1, which lets a walk or run go on and keeps what is in hand. Command 46 drops from
    // 93 to 1 when a Club(9) is held, so nothing is kept then.
    const FlagCase cases[] = {
        {25, kBare, Ground::kOpen, {563, 0, 4}},
        {26, Gun(2), Ground::kOpen, {563, 0, 0}},
        {27, kBare, Ground::kLedge, {567, 0, 0}},
        {32, kBare, Ground::kOpen, {45, 81, 0}},
        {33, kBare, Ground::kOpen, {45, 81, 0}},
        {43, kBare, Ground::kOpen, {321, 17, 0}},
        {45, kBare, Ground::kOpen, {321, 17, 0}},
        {46, kBare, Ground::kOpen, {93, 1, 0}},
        {46, Gun(2), Ground::kOpen, {93, 1, 0}},
        {46, Club(9), Ground::kOpen, {1, 1, 0}},
        {48, Club(9), Ground::kOpen, {93, 2, 0}},
        {50, kBare, Ground::kOpen, {33, 17, 0}},
        {77, kBare, Ground::kOpen, {33, 17, 0}},
        {52, kBare, Ground::kOpen, {337, 17, 0}},
        {53, kBare, Ground::kOpen, {81, 17, 0}},
        {54, kBare, Ground::kOpen, {65, 17, 0}},
        {56, kBare, Ground::kOpen, {65, 17, 0}},
        {57, kBare, Ground::kOpen, {33, 17, 0}},
        {58, kBare, Ground::kOpen, {1, 17, 0}},
        {59, kBare, Ground::kOpen, {129, 1, 0}},
        {60, kBare, Ground::kOpen, {257, 17, 0}},
        {102, kBare, Ground::kOpen, {257, 17, 0}},
        {61, kBare, Ground::kOpen, {257, 1, 0}},
        {65, kBare, Ground::kOpen, {257, 1, 0}},
        {63, kBare, Ground::kOpen, {0, 0, 0}},
        {71, kBare, Ground::kOpen, {0, 0, 0}},
        {94, kBare, Ground::kOpen, {0, 0, 0}},
        {66, kBare, Ground::kOpen, {1, 1, 0}},
        {80, kBare, Ground::kOpen, {1, 1, 0}},
        {67, kBare, Ground::kOpen, {1, 2, 0}},
        {72, kBare, Ground::kOpen, {1, 17, 0}},
        {73, kBare, Ground::kOpen, {1, 1, 0}},
        {103, kBare, Ground::kOpen, {1, 1, 0}},
        {104, kBare, Ground::kOpen, {1, 8, 0}},
        // Unlisted commands get the actor's.
        {39, kBare, Ground::kOpen, {33, 81, 0}},
        {47, kBare, Ground::kOpen, {0, 0, 0}},
        {100, kBare, Ground::kOpen, {0, 0, 0}},
    };
    for (const FlagCase& c : cases)
    {
        Human human(RZElementType::kSoldier, false);
        Hold(human, c.mHeld);
        Stand(human, c.mGround);
        auto* pElement = Own(new RZSequenceElementGeneric(1, c.mCommand, &human));
        // Zeroed beforehand, so a word that the call doesn't write reads as 0 and never as stack
        // rubbish.
        uint32_t aul[3] = {0, 0, 0};
        human.GetTransitionFlags(pElement, aul[0], aul[1], aul[2]);
        // Plain arrays would be compared by address. The vectors compare the contents and print
        // both sides on a failure.
        EXPECT_EQ(std::vector<uint32_t>(aul, aul + 3), std::vector<uint32_t>(c.maulExpected, c.maulExpected + 3))
            << "command " << c.mCommand;
        human.mpHeldObject = nullptr;
    }
}

TEST_F(HumanMovement, TheObjectCommandsLookAtTheObjectTheyName)
{
    struct Case
    {
        RZcommand mCommand;
        RZfield mField;
        Held mObject;
        bool mbHeld;
        uint32_t maulExpected[3];
    };
    // The same Gun(2) gives 1 for command 49 when it is loose and 33 when it is in hand; the extra
    // 32 keeps it there. The second word depends on the object as well: 17 for guns, Stuff(19) and
    // Thing(7), but 1 for Club(9).
    const Case cases[] = {
        {49, 2, Gun(2), false, {1, 17, 0}},
        {49, 2, Gun(2), true, {33, 17, 0}},
        {49, 2, Club(9), false, {1, 1, 0}},
        {51, 2, Gun(3), true, {81, 17, 16}},
        {51, 2, Gun(3), false, {1, 17, 16}},
        {51, 2, Stuff(19), false, {1, 17, 16}},
        {51, 2, Thing(7), false, {1, 17, 16}},
        {51, 2, Thing(6), false, {1, 1, 16}},
        {51, 2, Club(9), false, {1, 1, 16}},
        {55, 1, Thing(6), true, {49, 17, 0}},
        {55, 1, Thing(6), false, {273, 17, 0}},
        {55, 1, Thing(7), false, {1, 17, 0}},
    };
    for (const Case& c : cases)
    {
        Human human(RZElementType::kSoldier, false);
        Stand(human, Ground::kOpen);
        Object* pObject = Loose(c.mObject);
        if (c.mbHeld)
            human.mpHeldObject = pObject;
        auto* pElement = Own(new RZSequenceElementGeneric(1, c.mCommand, &human));
        // The property names the object whether or not the human holds it. Where mbHeld is set,
        // the property and mpHeldObject are the same pointer, and that identity is what the flags
        // react to.
        pElement->SetProperty(c.mField, static_cast<RZElement*>(pObject));
        uint32_t aul[3] = {0, 0, 0};
        human.GetTransitionFlags(pElement, aul[0], aul[1], aul[2]);
        EXPECT_EQ(std::vector<uint32_t>(aul, aul + 3), std::vector<uint32_t>(c.maulExpected, c.maulExpected + 3))
            << "command " << c.mCommand << " type " << c.mObject.mType << " S " << c.mObject.mSubtype;
        human.mpHeldObject = nullptr;
    }
}

TEST_F(HumanMovement, ADoorPassAsksByTheGateKindAndItsSectors)
{
    auto pCar = std::make_unique<RZSectorBuilding>();
    pCar->mbIsCar = true;
    auto pLift3 = std::make_unique<RZSectorLift>();
    pLift3->mulLiftKind = 3;
    auto pLift4 = std::make_unique<RZSectorLift>();
    pLift4->mulLiftKind = 4;
    struct Case
    {
        uint32_t mulKind;
        RZSector* mpFirst;
        RZSector* mpSecond;
        RZSector* mpStanding;
        uint32_t maulExpected[2];
    };
    RZSector* pOpen = mpOpen.get();
    RZSector* pOther = mpBuilding.get();
    // A ledge on either side gives {1, 1} for the gate kinds 0 and 4. For kind 1 the order of the
    // sectors matters: a car in first place, or second behind a building, gives 17 in the second
    // word, while an open sector first and a car second gives 81.
    const Case cases[] = {
        {0, pOpen, mpLedge.get(), pOpen, {1, 1}},
        {4, mpLedge.get(), pOpen, pOpen, {1, 1}},
        {0, pOpen, pOther, pOpen, {45, 81}},
        {2, pOpen, pOther, pOpen, {45, 81}},
        {3, pOpen, pOther, pOpen, {45, 81}},
        {7, pOpen, pOther, pOpen, {45, 81}},
        {6, pOpen, pOther, pOpen, {0, 0}},
        {8, pOpen, pOther, pOpen, {0, 0}},
        // Into a car: the carried body is put down first.
        {1, pCar.get(), pOpen, pOpen, {45, 17}},
        {1, mpBuilding.get(), pCar.get(), pOpen, {45, 17}},
        {1, mpBuilding.get(), pOpen, pOpen, {45, 81}},
        {1, pOpen, pCar.get(), pOpen, {45, 81}},
        // Lifts: the side the human does not stand on decides.
        {4, mpLift1.get(), pOpen, pOpen, {45, 81}},
        {5, pOpen, mpLift1.get(), pOpen, {45, 81}},
        {4, mpLift1.get(), pOpen, mpLift1.get(), {0, 0}},
        {5, mpLift2.get(), pOpen, pOpen, {0, 1}},
        {4, pOpen, pLift3.get(), pOpen, {0, 1}},
        {4, pLift4.get(), pOpen, pOpen, {0, 0}},
    };
    for (const Case& c : cases)
    {
        Human human(RZElementType::kSoldier, false);
        // The human's sector has to be one of the door's two sides for the lift cases to work.
        // With Lift1 first and open ground second, standing outside gives {45, 81}, whereas
        // standing in the lift makes open ground the far side and gives {0, 0}.
        human.PlaceAt({50.0f, 50.0f}, 0, c.mpStanding);
        RZDoor door;
        door.mulDoorType = c.mulKind;
        door.mLocationFirst.mpSector = c.mpFirst;
        door.mLocationSecond.mpSector = c.mpSecond;
        RZSequenceElementMovement* pMove = Move(human, 42, 0);
        pMove->mpGate = &door;
        uint32_t aul[3] = {0, 0, 0};
        human.GetTransitionFlags(pMove, aul[0], aul[1], aul[2]);
        EXPECT_EQ(std::vector<uint32_t>(aul, aul + 2), std::vector<uint32_t>(c.maulExpected, c.maulExpected + 2))
            << "kind " << c.mulKind;
        EXPECT_EQ(aul[2], 0u);
    }
}

// ---- Leaving the action, the final action ----------------------------------------------------

TEST_F(HumanMovement, LeavingTheCurrentActionPlaysItsStopAndPutsAwayWhatTheFlagsDoNotKeep)
{
    struct Case
    {
        RZactionState mState;
        RZposture mPlanned;
        Held mHeld;
        uint32_t mulFlags;
        Codes mCodes;
        RZactionState mPlannedAfter;
    };
    // Bit 1 asks to leave the current action, and further bits exempt something from it: 2 keeps
    // state 1, 4 keeps state 2, 8 keeps state 3, 0x10 keeps state 4 and 0x200 keeps state 6. For
    // the hand, 0x40 keeps a gun, 0x80 a club and 0x100 an object such as Stuff(19). A bit of the
    // wrong kind doesn't help: Gun(2) with 0x100 is still put away.
    const Case cases[] = {
        {0, 1, kBare, 1, {}, 0},
        {1, 1, kBare, 1, {2}, 0},
        {1, 1, kBare, 3, {}, 1},
        {1, 1, kBare, 0, {}, 1},
        // Walking: the stop by posture and weapon.
        {2, 2, Gun(3), 1 | 0x40, {121}, 0},
        {2, 2, Club(9), 1 | 0x80, {600}, 0},
        {2, 2, kBare, 1, {9}, 0},
        {2, 13, Gun(2), 1 | 0x40, {397}, 0},
        {2, 1, Club(10), 1 | 0x80, {324}, 0},
        {2, 14, Club(11), 1 | 0x80, {304}, 0},
        {2, 1, kBare, 1, {18}, 0},
        {2, 1, kBare, 1 | 4, {}, 2},
        // Running: an armed runner of a class without rows gets 600.
        {3, 1, Gun(5), 1 | 0x40, {254}, 0},
        {3, 1, Club(8), 1 | 0x80, {349}, 0},
        {3, 1, Gun(12), 1 | 0x40, {600}, 0},
        {3, 1, Thing(6), 1 | 0x100, {22}, 0},
        {3, 1, kBare, 1 | 8, {}, 3},
        // Weapon raised: lowered unless kept.
        {4, 1, Gun(2), 1 | 0x40, {85}, 0},
        {4, 2, Gun(4), 1 | 0x40, {209}, 0},
        {4, 1, Gun(2), 1 | 0x10 | 0x40, {}, 4},
        // Hands up come down unless kept, even without bit 1.
        {6, 1, kBare, 0, {431}, 0},
        {6, 1, kBare, 0x200, {}, 6},
        {7, 1, kBare, 1, {457}, 0},
        {7, 1, kBare, 0, {}, 7},
        // Held objects without a keeping bit are put away.
        {0, 1, Gun(2), 1, {55}, 0},
        {0, 1, Gun(2), 1 | 0x20, {}, 0},
        {0, 1, Club(8), 1 | 0x40, {341}, 0},
        {0, 1, Club(8), 1 | 0x80, {}, 0},
        {0, 2, Gun(2), 1 | 0x100, {80}, 0},
        {0, 1, Stuff(19), 1, {619}, 0},
        {0, 1, Stuff(19), 1 | 0x100, {}, 0},
        {0, 1, Gun(2), 0, {}, 0},
        // The door's flags: a raised gun is lowered and stays in hand, a club goes.
        {4, 1, Gun(3), 321, {145}, 0},
        {4, 1, Thing(7), 321, {446}, 0},
        {0, 1, Club(9), 321, {301}, 0},
    };
    for (const Case& c : cases)
    {
        Human human(RZElementType::kSoldier, false);
        Hold(human, c.mHeld);
        Stand(human, Ground::kOpen, c.mPlanned);
        // The human's real state and the element's planned state start out equal, so a change in
        // the planned one can be put down to the call alone.
        human.mulActionState = c.mState;
        auto* pElement = Own(new RZSequenceElementGeneric(1, 32, &human), c.mPlanned, c.mState);
        // The call returns true even when it queues nothing. The result says that the transition
        // can be made, not that an order was added.
        EXPECT_TRUE(human.MakeActionTransition(c.mulFlags, pElement));
        EXPECT_EQ(CodesOf(pElement), c.mCodes) << "A " << c.mState << " P " << c.mPlanned << " type "
                                               << c.mHeld.mType << " S " << c.mHeld.mSubtype << " flags "
                                               << c.mulFlags;
        // An action that was left plans state 0 afterwards, and one that was kept retains its
        // number. Later steps build on this planned value, while the human's real state changes
        // when the orders are played.
        EXPECT_EQ(pElement->mulPlannedActionState, c.mPlannedAfter) << "A " << c.mState << " flags " << c.mulFlags;
        human.mpHeldObject = nullptr;
    }
}

TEST_F(HumanMovement, AnActionStateTheHumanDoesNotKnowGoesToTheActor)
{
    Human human(RZElementType::kSoldier, false);
    Stand(human, Ground::kOpen);
    human.mulActionState = 5;
    auto* pElement = Own(new RZSequenceElementGeneric(1, 32, &human));
    // State 5 has no stop of its own here. A standing human asked to leave it is refused, while
    // flags of 0 ask for nothing and succeed.
    EXPECT_FALSE(human.MakeActionTransition(1, pElement));
    EXPECT_TRUE(human.MakeActionTransition(0, pElement));
    // The same request succeeds once the human is crouched, so the refusal depends on the posture
    // as well as on the state.
    human.GetSprite()->SetPosture(RZPosture::kCrouching);
    EXPECT_TRUE(human.MakeActionTransition(1, pElement));
    // All three calls worked on the same element, so this one check covers them together: none of
    // them queued an order.
    EXPECT_TRUE(CodesOf(pElement).empty());
}

TEST_F(HumanMovement, TheFinalActionRaisesTheGunOrTakesTheNamedObject)
{
    struct Case
    {
        Held mHeld;
        bool mbNamedHeld;
        uint32_t mulFlags;
        RZposture mPlanned;
        Codes mCodes;
        RZactionState mPlannedAfter;
    };
    // Bit 8 raises a gun and plans state 4; a club isn't raised, and nothing is queued for it.
    // With 8 and 16 together the result is 148 alone, so no order to take the other, loose gun
    // joins it. Bit 4 yields orders for the standing human and none for the crouched one.
    const Case cases[] = {
        {Gun(2), false, 8, 1, {84}, 4},
        {Club(9), false, 8, 1, {}, 0},
        {Gun(3), false, 8 | 16, 2, {148}, 4},
        // Taking the object of property 2 unless it is in hand already.
        {kBare, false, 16, 1, {54}, 0},
        {Gun(2), true, 16, 1, {}, 0},
        // The actor's: orders 4 and 3 for a standing human at rest.
        {kBare, false, 4, 1, {4, 3}, 1},
        {kBare, false, 4, 2, {}, 0},
    };
    for (const Case& c : cases)
    {
        Human human(RZElementType::kSoldier, false);
        Object* pHeld = Hold(human, c.mHeld);
        Stand(human, Ground::kOpen, c.mPlanned);
        auto* pElement = Own(new RZSequenceElementGeneric(1, 51, &human), c.mPlanned, 0);
        // Names either the very object in hand or a second, loose Gun(2). Object identity decides,
        // not type: a loose gun of the same subtype would still count as something to take.
        pElement->SetProperty(2, static_cast<RZElement*>(c.mbNamedHeld ? pHeld : Loose(Gun(2))));
        EXPECT_TRUE(human.MakeFinalActionTransition(c.mulFlags, pElement));
        EXPECT_EQ(CodesOf(pElement), c.mCodes) << "flags " << c.mulFlags << " S " << c.mHeld.mSubtype;
        EXPECT_EQ(pElement->mulPlannedActionState, c.mPlannedAfter) << "flags " << c.mulFlags;
        human.mpHeldObject = nullptr;
    }
}

TEST_F(HumanMovement, ARaisedWeaponIsLoweredBeforeADoorIsOpened)
{
    Human human(RZElementType::kSoldier, false);
    human.GiveState();
    Hold(human, Gun(2));
    Stand(human, Ground::kOpen);
    human.mulActionState = 4;
    RZPatch patch;
    RZDoor door;
    door.mpPatch = &patch;
    auto* pElement = Own(new RZSequenceElementGeneric(1, 43, &human));
    pElement->SetProperty(32, static_cast<RZDoor*>(&door));
    // Runs the steps that the tests above check one by one. Command 43 asks for 321, whose bit
    // 0x40 keeps the gun in hand, so the one order is the lowering 85 and the 55 that puts a
    // Gun(2) away doesn't follow.
    EXPECT_TRUE(human.GenerateTransition(pElement));
    EXPECT_EQ(CodesOf(pElement), Codes{85});
    EXPECT_EQ(pElement->mulPlannedActionState, 0u);
    // This count must match the orders queued for the transition, because the choice of a start
    // row depends on whether any of them are left.
    EXPECT_EQ(pElement->mulTransitionOrders, 1u);
}

// ---- Priorities and taking elements ---------------------------------------------------------

TEST_F(HumanMovement, ThePriorityClassComesFromTheCommandAndTheHumansState)
{
    struct Case
    {
        RZcommand mCommand;
        Life mLife;
        RZpriority mPreset;
        RZpriority mExpected;
    };
    // A preset of 11 leaves the class to be worked out, while another preset is kept: 43 with 4
    // stays 4, and 25 on a dead human with 7 stays 7. Command 25 falls from 10 to 3 when
    // unconscious and to 2 when dead, whereas 71 gives 5 even for the dead.
    const Case cases[] = {
        {25, Life::kFit, 11, 10},      {25, Life::kUnconscious, 11, 3}, {25, Life::kDead, 11, 2},
        {27, Life::kFit, 11, 9},       {68, Life::kFit, 11, 9},         {43, Life::kFit, 11, 8},
        {53, Life::kFit, 11, 8},       {67, Life::kFit, 11, 8},         {72, Life::kFit, 11, 8},
        {73, Life::kFit, 11, 8},       {77, Life::kFit, 11, 8},         {80, Life::kFit, 11, 8},
        {101, Life::kFit, 11, 8},      {104, Life::kFit, 11, 8},        {69, Life::kFit, 11, 5},
        {71, Life::kDead, 11, 5},      {42, Life::kFit, 11, 0},         {32, Life::kFit, 11, 8},
        {74, Life::kFit, 11, 10},      {105, Life::kFit, 11, 10},       {43, Life::kFit, 4, 4},
        {25, Life::kDead, 7, 7},
    };
    for (const Case& c : cases)
    {
        Human human(RZElementType::kSoldier, false);
        RZStateHuman& state = human.GiveState();
        state.mslLifePoints = c.mLife == Life::kDead ? 0 : 50;
        state.mbUnconscious = c.mLife == Life::kUnconscious;
        auto* pElement = Own(new RZSequenceElementGeneric(1, c.mCommand, &human));
        pElement->mulPriority = c.mPreset;
        EXPECT_EQ(human.DeterminePriority(pElement), c.mExpected) << "command " << c.mCommand;
    }
}

TEST_F(HumanMovement, ADeadOrShelteredHumanTakesOnlyWhatItsStateAllows)
{
    struct Case
    {
        RZcommand mCommand;
        Life mLife;
        Ground mGround;
        bool mbTaken;
    };
    // Some commands pass in states that block others: 25 is taken when dead, 69 when unconscious
    // and 71 on a ledge. Commands 46 and 53 need a fit human on open ground and are refused in a
    // building and on a ledge.
    const Case cases[] = {
        {25, Life::kDead, Ground::kBuilding, true},
        {25, Life::kUnconscious, Ground::kLedge, true},
        {26, Life::kFit, Ground::kBuilding, true},
        {26, Life::kUnconscious, Ground::kOpen, false},
        {29, Life::kFit, Ground::kLedge, true},
        {32, Life::kDead, Ground::kOpen, false},
        {42, Life::kDead, Ground::kOpen, false},
        {45, Life::kFit, Ground::kBuilding, true},
        {53, Life::kFit, Ground::kOpen, true},
        {53, Life::kFit, Ground::kBuilding, false},
        {53, Life::kFit, Ground::kLedge, false},
        {53, Life::kUnconscious, Ground::kOpen, false},
        {69, Life::kUnconscious, Ground::kBuilding, true},
        {71, Life::kFit, Ground::kLedge, true},
        {70, Life::kDead, Ground::kOpen, false},
        {46, Life::kFit, Ground::kOpen, true},
        {46, Life::kFit, Ground::kBuilding, false},
        {46, Life::kFit, Ground::kLedge, false},
        {73, Life::kDead, Ground::kOpen, false},
        {100, Life::kUnconscious, Ground::kOpen, false},
    };
    for (const Case& c : cases)
    {
        Human human(RZElementType::kSoldier, false);
        RZStateHuman& state = human.GiveState();
        state.mslLifePoints = c.mLife == Life::kDead ? 0 : 50;
        state.mbUnconscious = c.mLife == Life::kUnconscious;
        Stand(human, c.mGround);
        // A door passing under way postpones whatever the human takes, so
        // that only the human's own choice shows.
        auto* pPassing = Own(new RZSequenceElement(1, 42, &human));
        // Priority 0 is also what DeterminePriority gives command 42 in the test above. With this
        // element current, an accepted one ends up postponed and doesn't start.
        pPassing->mulPriority = 0;
        human.mpCurrentElement = pPassing;
        // Set beforehand so that the check below can see it cleared. Instruct has to unfreeze the
        // human even when it refuses the element.
        human.mbFrozen = true;
        auto* pElement = Own(new RZSequenceElementGeneric(1, c.mCommand, &human));
        EXPECT_EQ(human.Instruct(pElement), c.mbTaken) << "command " << c.mCommand;
        EXPECT_FALSE(human.mbFrozen) << "command " << c.mCommand;
        // A refused element must stay new, so that the caller can still deal with it as untouched.
        EXPECT_EQ(pElement->mulState, c.mbTaken ? RZSequenceState::kPostponed : RZSequenceState::kNew)
            << "command " << c.mCommand;
        human.mpCurrentElement = nullptr;
    }
}

TEST_F(HumanMovement, ASecondShotIsRefusedWhileTheFirstRuns)
{
    Human human(RZElementType::kSoldier, false);
    human.GiveState().mslLifePoints = 50;
    Stand(human, Ground::kOpen);
    auto* pFirst = Own(new RZSequenceElementGeneric(1, 53, &human));
    // Installed directly, without Instruct, so the refusal below comes from the current element
    // having the same command. The table above shows the same command 53 accepted on open ground
    // while a 42 is current.
    human.mpCurrentElement = pFirst;
    auto* pSecond = Own(new RZSequenceElementGeneric(1, 53, &human));
    EXPECT_FALSE(human.Instruct(pSecond));
    EXPECT_EQ(human.mpCurrentElement, pFirst);
    human.mpCurrentElement = nullptr;
}

// ---- Changing the gait -------------------------------------------------------------------

TEST_F(HumanMovement, ACrouchedWalkerSwitchedToRunningCrouchesAgainAfterTheRun)
{
    Human human(RZElementType::kSoldier, false);
    Stand(human, Ground::kOpen, RZPosture::kCrouching);
    RZSequenceElementMovement* pMove = Move(human, 35, kCrouch | kWalk, RZPosture::kCrouching, 2);
    // Step 3 instead of the usual 1, so that the follow-up's step 4 proves it was counted on from
    // this move and not set to a fixed number.
    pMove->mulStep = 3;
    RZElementActor::AppendOrder(pMove, 12, KWGeoPoint2D(150.0f, 50.0f));
    pMove->mulState = RZSequenceState::kRunning;
    human.mpCurrentElement = pMove;
    human.mulActionState = 2;

    human.ModifyMovement(true, false);
    // The mask limits the check to gait and posture. Both old bits have to go: kRun beside a
    // leftover kWalk, or kUpright beside kCrouch, would fail.
    EXPECT_EQ(pMove->mulFlags & (kRun | kWalk | kCrouch | kUpright), kRun | kUpright);
    RZSequence* pSequence = pMove->mpSequence;
    // The follow-up joins the sequence of the move itself, so it gets its turn after the run. Its
    // command 46 is the one that the test without a move expects when a standing human is told to
    // crouch.
    ASSERT_EQ(pSequence->mlistElements.Size(), 2);
    RZSequenceElement* pCrouch = pSequence->mlistElements.GetLast();
    EXPECT_EQ(pCrouch->mulCommand, 46u);
    EXPECT_EQ(pCrouch->mulStep, 4u);
    EXPECT_EQ(pCrouch->mpOwner, &human);
    // The path is shaped afresh: out of the crouched walk into a run.
    EXPECT_EQ(CodesOf(pMove), (Codes{15, 23, 22}));
    human.mpCurrentElement = nullptr;
}

TEST_F(HumanMovement, ChangingTheGaitOnALedgeLeavesThePathAlone)
{
    for (Ground ground : {Ground::kLedge, Ground::kOpen})
    {
        Human human(RZElementType::kSoldier, false);
        Stand(human, ground);
        RZSequenceElementMovement* pMove = Move(human, 35, kUpright | kWalk, 1, 2);
        RZElementActor::AppendOrder(pMove, 19, KWGeoPoint2D(150.0f, 50.0f));
        pMove->mulState = RZSequenceState::kRunning;
        human.mpCurrentElement = pMove;
        human.mulActionState = 2;
        human.ModifyMovement(true, false);
        // On open ground a walker told to run gets 24 to speed up, 23 as the loop and 22 to stop.
        // On the ledge the single order 19 must survive untouched.
        const Codes expected = ground == Ground::kLedge ? Codes{19} : Codes{24, 23, 22};
        EXPECT_EQ(CodesOf(pMove), expected) << (ground == Ground::kLedge ? "ledge" : "open");
        EXPECT_EQ(human.mpCurrentElement, pMove);
        // The one sequence is that of the owned move. A second would mean that the change of gait
        // launched a command of its own.
        EXPECT_EQ(mManager.mlistSequences.Size(), 1);
        // Empties the manager between the two passes; otherwise the second would count two
        // sequences. The move dies with its sequence, so mpCurrentElement is cleared before the
        // human's scope ends.
        mManager.mlistSequences.Destroy();
        human.mpCurrentElement = nullptr;
    }
}

TEST_F(HumanMovement, WithoutAMoveTheHumanCrouchesOrStandsUp)
{
    struct Case
    {
        bool mbRun;
        bool mbCrouched;
        RZposture mPosture;
        Ground mGround;
        bool mbCurrent;
        Codes mLaunched;
    };
    // Nothing is launched when the posture already fits: 2 told to crouch and 1 told to stand do
    // nothing. Posture 13 takes the crouch command when told to walk but not when told to run. On
    // a ledge the wish to crouch is dropped.
    const Case cases[] = {
        {false, true, 1, Ground::kOpen, false, {46}},
        {false, true, 2, Ground::kOpen, false, {}},
        {false, false, 2, Ground::kOpen, false, {48}},
        {false, false, 1, Ground::kOpen, false, {}},
        {false, true, 1, Ground::kLedge, false, {}},
        {true, true, 13, Ground::kOpen, false, {}},
        {false, true, 13, Ground::kOpen, false, {46}},
        // A current element that is no move is re-planned and the posture changes as well.
        {false, true, 1, Ground::kOpen, true, {46}},
    };
    for (const Case& c : cases)
    {
        Human human(RZElementType::kSoldier, false);
        Stand(human, c.mGround, c.mPosture);
        RZSequenceElement* pCurrent = nullptr;
        if (c.mbCurrent)
        {
            pCurrent = Own(new RZSequenceElement(1, 25, &human));
            human.mpCurrentElement = pCurrent;
        }
        // Owning a current element has already added a sequence to the manager. Counting from here
        // leaves it out, so what remains is what ModifyMovement launched.
        const int32_t slBefore = mManager.mlistSequences.Size();
        human.ModifyMovement(c.mbRun, c.mbCrouched);
        Codes launched;
        for (int32_t sl = slBefore; sl < mManager.mlistSequences.Size(); ++sl)
        {
            RZSequence* pSequence = mManager.mlistSequences[sl];
            // One command per launched sequence is the rule. The test stops if it is broken, since
            // the lines below look at a single element.
            ASSERT_EQ(pSequence->mlistElements.Size(), 1);
            RZSequenceElement* pElement = pSequence->mlistElements.GetFirst();
            EXPECT_EQ(pElement->mulStep, 1u);
            EXPECT_EQ(pElement->mpOwner, &human);
            launched.push_back(pElement->mulCommand);
        }
        EXPECT_EQ(launched, c.mLaunched) << "run " << c.mbRun << " crouched " << c.mbCrouched << " posture "
                                         << c.mPosture;
        human.mpCurrentElement = nullptr;
        // Re-planning the current element may have set an order as well, so both borrowed pointers
        // are dropped before the sequences are destroyed.
        human.mpCurrentOrder = nullptr;
        mManager.mlistToBeLaunched.Clear();
        mManager.mlistSequences.Destroy();
    }
}

// ---- Posture and corpses ---------------------------------------------------------------------

TEST_F(HumanMovement, OnlyStartingOrStoppingToLieTouchesTheCorpseBookkeeping)
{
    struct Case
    {
        RZposture mFrom;
        RZposture mTo;
        std::vector<bool> mCalls;
    };
    // Postures 5 and 8 are the lying ones. Entering either from outside reports true, and changing
    // between them reports nothing, so a body isn't counted twice. Leaving reports false, as from
    // 5 to 1 or from 8 to 10.
    const Case cases[] = {
        {1, 5, {true}},
        {1, 8, {true}},
        {2, 8, {true}},
        {5, 1, {false}},
        {5, 8, {}},
        {8, 5, {}},
        {1, 2, {}},
        {8, 10, {false}},
        // A dead body told to stand stays dead: nothing rose.
        {8, 1, {}},
    };
    for (const Case& c : cases)
    {
        // Declared before the human, so it is destroyed after it. The recording world is thus in
        // place for the human's whole life, and the old engine comes back afterwards.
        CorpseWorld world;
        Human human(RZElementType::kSoldier, false);
        // Sets the starting posture on the sprite and not through the human's SetPosture. Starting
        // in 5 or 8 must not reach the corpse bookkeeping, or the recorded calls would hold an
        // extra entry.
        human.GetSprite()->SetPosture(c.mFrom);
        human.SetPosture(c.mTo);
        std::vector<bool> calls;
        for (const CorpseWorld::Call& call : world.mvecCalls)
        {
            EXPECT_EQ(call.mpHuman, &human);
            calls.push_back(call.mbStarts);
        }
        EXPECT_EQ(calls, c.mCalls) << c.mFrom << " to " << c.mTo;
    }
}

// ---- Finished elements -------------------------------------------------------------------

TEST_F(HumanMovement, AFinishedDoorCommandClearsTheOpenerAndAPartnerWaitsAfresh)
{
    Human human(RZElementType::kSoldier, false);
    Human other(RZElementType::kSoldier, false);
    RZPatch patch;
    RZDoor door;
    door.mpPatch = &patch;
    for (RZcommand command : {43u, 44u, 45u})
    {
        // The opener is found by way of the element's property 32, then the door, then its patch.
        // It is recorded afresh for each command, because the previous pass left the other human
        // there.
        patch.mpUser = &human;
        auto* pElement = Own(new RZSequenceElementGeneric(1, command, &human));
        pElement->SetProperty(32, static_cast<RZDoor*>(&door));
        human.SendCondolationCard(pElement);
        EXPECT_EQ(patch.mpUser, nullptr) << "command " << command;
        // Someone else's opening stays recorded.
        patch.mpUser = &other;
        // The same finished element is reported a second time, now with another human as the
        // opener. The entry may be cleared only by the one it names.
        human.SendCondolationCard(pElement);
        EXPECT_EQ(patch.mpUser, &other) << "command " << command;
    }
    // The range is chosen to test both edges: 59 and 63 must leave the partner alone, while 60, 61
    // and 62 send it one wait with animation 600.
    for (RZcommand command : {59u, 60u, 61u, 62u, 63u})
    {
        // The partner is shared by all passes, so waits from the previous command have to go
        // before this one is checked.
        other.mvecWaits.clear();
        auto* pElement = Own(new RZSequenceElementInteraction(1, command, &human, &other));
        // Makes the element the current one, so that the clean-up has something to clear; with a
        // null pointer the check at the end would pass without proving anything.
        human.mpCurrentElement = pElement;
        human.SendCondolationCard(pElement);
        const bool bWaits = command >= 60 && command <= 62;
        EXPECT_EQ(other.mvecWaits, bWaits ? std::vector<RZanimation>{600} : std::vector<RZanimation>{})
            << "command " << command;
        // The actor's own clean-up still runs.
        EXPECT_EQ(human.mpCurrentElement, nullptr);
        mManager.mlistToBeLaunched.Clear();
    }
}

// ---- Small checks --------------------------------------------------------------------------

TEST_F(HumanMovement, OnlyTheHealingCommandsAreValidAndAHealerMustBeWithinReach)
{
    Human human(RZElementType::kSoldier, false);
    Human other(RZElementType::kSoldier, false);
    human.PlaceAt({100.0f, 100.0f});
    struct Case
    {
        RZcommand mCommand;
        float mfDistance;
        bool mbCheck;
        bool mbValid;
    };
    // Without a sprite profile the action distance is 0: the reach is 20.
    const Case cases[] = {
        {73, 500.0f, true, true}, {72, 20.0f, true, true},  {72, 21.0f, true, false},
        {72, 500.0f, false, true}, {25, 0.0f, false, false}, {71, 0.0f, true, false},
    };
    for (const Case& c : cases)
    {
        // The partner is moved along x alone, so mfDistance is the exact distance between the two.
        other.PlaceAt({100.0f + c.mfDistance, 100.0f});
        auto* pElement = Own(new RZSequenceElementInteraction(1, c.mCommand, &human, &other));
        EXPECT_EQ(human.CheckSequenceElementValidity(pElement, c.mbCheck), c.mbValid)
            << "command " << c.mCommand << " distance " << c.mfDistance;
    }
    // An interaction without a partner must be turned down before any distance is measured.
    // CheckSequenceElement accepts the same element, so the two checks can't stand in for each
    // other.
    auto* pAlone = Own(new RZSequenceElementInteraction(1, 72, &human, nullptr));
    EXPECT_FALSE(human.CheckSequenceElementValidity(pAlone, true));
    EXPECT_TRUE(human.CheckSequenceElement(pAlone));
}

TEST_F(HumanMovement, AHumanIsInMotionWhileItHeadsSomewhereOrHasJustMoved)
{
    struct Case
    {
        KWGeoPoint2D mGoal;
        KWGeoPoint2D mPrevious;
        bool mbMoving;
    };
    // The human stands at (100, 100). A goal of (0, 0) counts as none, and a goal equal to the
    // position counts as reached. Without a goal left to reach, a difference from the previous
    // point is enough, even a single unit as from (100, 99).
    const Case cases[] = {
        {{0.0f, 0.0f}, {100.0f, 100.0f}, false},
        {{100.0f, 100.0f}, {100.0f, 100.0f}, false},
        {{150.0f, 100.0f}, {100.0f, 100.0f}, true},
        {{0.0f, 0.0f}, {98.0f, 100.0f}, true},
        {{100.0f, 100.0f}, {100.0f, 99.0f}, true},
    };
    for (const Case& c : cases)
    {
        Human human(RZElementType::kSoldier, false);
        human.PlaceAt({100.0f, 100.0f});
        // Both points are written to the sprite after the human has been placed, so that placing
        // it can't overwrite them.
        human.GetSprite()->mptGoal = c.mGoal;
        human.GetSprite()->mptFlightMap = c.mPrevious;
        EXPECT_EQ(human.IsInMotion(), c.mbMoving) << c.mGoal.x << "," << c.mGoal.y << " from " << c.mPrevious.x;
    }
}
}  // namespace
