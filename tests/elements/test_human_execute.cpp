// The human's execution of its orders, played through real three-frame rows
// (started, running, the action done, ended): the posture and action state
// around each row, the effects at the action-done frame only, the partner
// and door work, the idle variant, the stops' direction, and the elements
// refused for a missing or wrong thing.
#include "HumanExecuteTestSupport.h"
#include "HumanTestSupport.h"
#include "WeaponTestSupport.h"

#include <algorithm>
#include <cstdlib>

#include <gtest/gtest.h>

#include "RZGate.h"
#include "RZSequence.h"

using execute_test::Pair;
using human_test::Object;

namespace
{
using namespace RZSequenceState;
using sprite_test::Row;

// A human whose results, shots and recoil updates the tests read.
class Tracer : public execute_test::Recorder
{
public:
    using execute_test::Recorder::Recorder;
    uint32_t Execute(RZOrder* pOrder) override
    {
        // The shot count is taken after the base call, so a shot fired during a tick is already in
        // that tick's entry. One entry is pushed per call, which lets the tests read this vector
        // with the same index as mvecResults.
        const uint32_t ulResult = Recorder::Execute(pOrder);
        mvecShotsSoFar.push_back(mvecShotAt.size());
        return ulResult;
    }
    // Both overloads only note the shot and send no bullet out. A shot at a point has no element
    // to record, so it goes in as nullptr and still counts in the size of the vector.
    void Shoot(RZElement* pTarget) override { mvecShotAt.push_back(pTarget); }
    void Shoot(const KWGeoPoint3D&, bool) override { mvecShotAt.push_back(nullptr); }
    void ThinkHandcuffed() override { ++mulHandcuffedEvents; }
    void ClearWitnessedCrimes() override { ++mulCrimesCleared; }

    // Each entry is the running total of shots, not the number fired in that tick: a single shot
    // on the third tick reads 0, 0, 1, 1.
    std::vector<size_t> mvecShotsSoFar;  // after each tick
    std::vector<RZElement*> mvecShotAt;
    uint32_t mulHandcuffedEvents = 0;
    uint32_t mulCrimesCleared = 0;
};

class RecordingEngine : public human_test::HumanEngine
{
public:
    void ApplyRecoil() override { ++mulRecoils; }
    // The removal is recorded and not passed on to the base engine, so the element stays usable
    // and a test can go on ticking it afterwards.
    void RemoveElement(RZElement* pElement, bool bScripts, bool bDisplayOnly) override
    {
        mvecRemoved.push_back(pElement);
        mbScripts = bScripts;
        mbDisplayOnly = bDisplayOnly;
    }
    uint32_t mulRecoils = 0;
    std::vector<RZElement*> mvecRemoved;
    // Both flags start at the opposite of what the fall from a ledge must pass, so the checks
    // there can succeed only if RemoveElement was really called with those values.
    bool mbScripts = true;
    bool mbDisplayOnly = false;
};

class MoneyProfiles : public human_test::Profiles
{
public:
    const RZProfileObject* GetObjectProfileForID(uint32_t ulID) const override
    {
        // The answer is also null for the money itself until a test has set mpMoney, so a test
        // that spends cash must set it first.
        return ulID == RZPackID("MONY") ? mpMoney : nullptr;
    }
    const RZProfileObject* mpMoney = nullptr;
};

// The ports these tests read, made before the humans.
struct ExecuteWorld : public human_test::HumanWorld
{
    RecordingEngine mEngine;
    MoneyProfiles mMoneyProfiles;
};

class HumanExecute : public execute_test::Fixture<Tracer, ExecuteWorld>
{
protected:
    // Code 9 has to stay out of this list, because a test below plays it as a row the sprite lacks
    // and expects a refusal. The shot fixture adds 363, 407 and 409 for itself.
    HumanExecute()
        : Fixture({0,   1,   2,   3,   4,   5,   6,   7,   8,   13,  17,  18,  19,  23,  26,  27,  54,  55,
                   56,  57,  77,  78,  81,  84,  85,  86,  87,  89,  90,  91,  300, 352, 360, 364, 372, 374,
                   378, 390, 405, 406, 421, 423, 424, 425, 430, 432, 446, 447, 452, 455, 456, 458})
    {
    }
    void Restart(Tracer& human) override
    {
        // The totals are cleared together with what the base restarts, so that their indices stay
        // in step with the results of the new element. mvecShotAt is not cleared: shots from an
        // earlier element of the same test would still be counted.
        Fixture::Restart(human);
        human.mvecShotsSoFar.clear();
    }
};

// Every case enters with posture 1 and state 6, a pair few rows use themselves, so a pair the row
// sets on its first tick shows up. Row 5, for example, goes from {1, 6} to {1, 0} on the first
// tick, then to {2, 0} at the action-done frame, and keeps that at the end. Rows expected to stay
// at kFrom must leave the pair alone.
TEST_F(HumanExecute, RowsSetTheirPairsBeforeAtTheStartAndAtTheEnd)
{
    constexpr Pair kFrom{1, 6};
    struct Case
    {
        RZanimation mulCode;
        Pair mStarted;  // after the first tick
        Pair mDone;     // after the action-done frame
        Pair mEnded;
    };
    const Case aCases[] = {
        {2, kFrom, {1, 0}, {1, 0}},      {3, kFrom, {1, 1}, {1, 1}},      {4, {1, 0}, {1, 0}, {1, 0}},
        {452, {1, 0}, {1, 0}, {1, 0}},   {5, {1, 0}, {2, 0}, {2, 0}},     {57, {1, 0}, {2, 0}, {2, 0}},
        {8, {2, 0}, {2, 2}, {2, 2}},     {13, {2, 2}, {1, 2}, {1, 2}},    {17, {1, 0}, {1, 2}, {1, 2}},
        {18, {1, 2}, {1, 0}, {1, 0}},    {19, {1, 2}, {1, 2}, {1, 2}},    {23, {1, 3}, {1, 3}, {1, 3}},
        {84, {1, 0}, {1, 4}, {1, 4}},    {85, {1, 4}, {1, 0}, {1, 0}},    {89, {2, 4}, {2, 0}, {2, 0}},
        {378, {1, 0}, {1, 0}, {1, 0}},   {421, {3, 0}, {1, 0}, {1, 0}},
        {423, {1, 0}, {15, 0}, {15, 0}}, {424, {15, 0}, {1, 0}, {1, 0}},  {430, {1, 6}, {1, 6}, {1, 6}},
        {456, kFrom, {1, 7}, {1, 7}},    {27, kFrom, kFrom, kFrom},       {364, kFrom, kFrom, kFrom},
        {405, {1, 0}, {1, 0}, {1, 0}},   {406, {2, 0}, {2, 0}, {2, 0}},   {372, {5, 0}, {5, 0}, {5, 0}},
        // The armed run into a walk plays as the unarmed one: a walk, not a refusal.
        {77, kFrom, {1, 2}, {1, 2}},     {352, kFrom, {1, 2}, {1, 2}},
    };
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(c.mulCode);
        mHuman.SetStates(kFrom.mulPosture, kFrom.mulState);
        // The second order, 601, gives the element something to move on to when the tested row
        // ends. Only the first order is played here.
        RZSequenceElement* p = Generic({c.mulCode, 601});
        const std::vector<Pair> vec = PlayFirst(p);
        // The answers follow the four ticks of a row: 1 for started, 2 for running, 0 for the
        // action done and 3 for ended.
        EXPECT_EQ(mHuman.mvecResults, (std::vector<uint32_t>{1, 2, 0, 3}));
        ASSERT_EQ(vec.size(), 4u);
        // PlayFirst gives one pair per tick. Index 1, the running tick, is not compared; indices
        // 0, 2 and 3 are the first tick, the action-done frame and the end.
        EXPECT_EQ(vec[0], c.mStarted);
        EXPECT_EQ(vec[2], c.mDone);
        EXPECT_EQ(vec[3], c.mEnded);
        p->SetState(kStopped, 1);
    }
}

TEST_F(HumanExecute, IdlesHoldTheirPairAndNeverEnd)
{
    struct Case
    {
        RZanimation mulCode;
        Pair mHeld;
    };
    const Case aCases[] = {{7, {2, 0}}, {56, {1, 0}}, {86, {1, 4}}, {90, {2, 4}}, {447, {1, 4}}, {628, {2, 4}},
                           {374, {1, 6}}, {458, {1, 7}}};
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(c.mulCode);
        mHuman.SetStates(1, 6);
        RZSequenceElement* p = Generic({c.mulCode});
        // Six ticks go well past the end of a three-frame row. An idle must answer 2 on all of
        // them, even on the first, where an ordinary row answers 1, and must not reach 3.
        const std::vector<Pair> vec = PlayFirst(p, 6);
        EXPECT_EQ(mHuman.mvecResults, std::vector<uint32_t>(6, 2));
        EXPECT_EQ(vec.back(), c.mHeld);
        p->SetState(kStopped, 1);
    }
}

TEST_F(HumanExecute, APlayerCharacterIsToldOfACrouchOrAStandUp)
{
    human_test::PC pc;
    mProfile.Give(*pc.GetSprite());
    pc.GiveState(&mProfiles.Fighter());
    actor_test::Receiver receiver;
    struct Case
    {
        RZanimation mulCode;
        RZposture mulFrom;
        size_t ulMessages;
    };
    // The message depends on the posture the row starts from as well as on its code: row 6 from
    // posture 2 sends one, the same row from posture 16 sends none. Row 8 stays within posture 2
    // and sends none either.
    const Case aCases[] = {{5, 1, 1}, {6, 2, 1}, {6, 16, 0}, {8, 2, 0}, {13, 2, 1}};
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(c.mulCode);
        receiver.mvecSimple.clear();
        pc.SetStates(c.mulFrom, 0);
        // Running is handed mHuman although the element belongs to pc. The current element is
        // therefore set on pc by hand and taken from mHuman, so that only pc plays it.
        RZSequenceElement* p = Running(new RZSequenceElement(1, 1, &pc), {c.mulCode, 601}, mHuman);
        pc.mpCurrentElement = p;
        mHuman.mpCurrentElement = nullptr;
        // Four ticks cover a whole row, so the message is counted wherever in the row it is sent,
        // and a second one would be noticed.
        for (int sl = 0; sl < 4; ++sl)
            pc.Hourglass();
        EXPECT_EQ(receiver.Count(27), c.ulMessages);
        pc.mpCurrentElement = nullptr;
        pc.mpCurrentOrder = nullptr;
        p->SetState(kStopped, 1);
    }
}

TEST_F(HumanExecute, FrozenOrWithoutOrderAndTheCodesItDoesNotKnow)
{
    RZOrder order;
    order.mulAnimation = 5;
    mHuman.mbFrozen = true;
    // A frozen human answers 2, as if the row were still running, even with a valid order. Without
    // an order the answer is 3, the same as for a row that has ended.
    EXPECT_EQ(mHuman.Execute(&order), 2u);
    mHuman.mbFrozen = false;
    EXPECT_EQ(mHuman.Execute(nullptr), 3u);
    // Codes the human has no handler for, and those past the last, are the actor's, which refuses them.
    for (RZanimation code : {29u, 92u, 643u, 5000u})
    {
        SCOPED_TRACE(code);
        RZSequenceElement* p = Generic({code, 601});
        mHuman.Hourglass();
        // The answer 4 is the refusal, and a single tick is enough for it to reach the element's
        // state.
        EXPECT_EQ(mHuman.mvecResults, std::vector<uint32_t>{4});
        EXPECT_EQ(p->mulState, kRefused);
    }
    // A row the sprite lacks is refused too.
    RZSequenceElement* p = Generic({9});
    mHuman.Hourglass();
    EXPECT_EQ(p->mulState, kRefused);
}

TEST_F(HumanExecute, TheIdleVariantComesOnlyUnderTheIdleCommand)
{
    for (RZcommand command : {25u, 1u})
    {
        SCOPED_TRACE(command);
        // Seeding again for each command starts both runs from the same random sequence, so the
        // difference between them comes from the command and not from chance.
        std::srand(7);
        RZSequenceElement* p = Generic({0}, command);
        uint32_t ulVariants = 0, ulBack = 0;
        RZanimation previous = 0;
        for (int sl = 0; sl < 400; ++sl)
        {
            mHuman.Hourglass();
            const RZanimation now = p->GetCurrentOrder()->mulAnimation;
            // Only changes between orders are counted, not ticks: a variant that plays for several
            // ticks adds one when 0 turns to 1, and one to ulBack when 1 turns to 0.
            ulVariants += previous == 0 && now == 1 ? 1 : 0;
            ulBack += previous == 1 && now == 0 ? 1 : 0;
            previous = now;
        }
        if (command == 25)
        {
            EXPECT_GT(ulVariants, 0u);
            // The 400 ticks may run out while a variant is still playing, so one return may be
            // missing: three variants with two returns pass, since 2 + 1 >= 3.
            EXPECT_GE(ulBack + 1, ulVariants);
        }
        else
            EXPECT_EQ(ulVariants, 0u);
        EXPECT_EQ(Now(), (Pair{1, 1}));
        p->SetState(kStopped, 1);
    }
}

TEST_F(HumanExecute, StopsFaceTheMovesDirectionTurnedByTheOrdersWord)
{
    struct Case
    {
        int32_t slDirection;
        uint32_t ulWord;
        uint32_t ulHeading;
    };
    // The goal is the move's direction plus the order's word, wrapped at 16 sectors: 3 + 8 gives
    // 11, and 12 + 8 = 20 gives 4. A direction of -1 means none, and the sprite keeps the heading
    // 5 it was given before the tick.
    const Case aCases[] = {{3, 0, 3}, {3, 8, 11}, {12, 8, 4}, {-1, 0, 5}};
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(c.slDirection);
        mHuman.GetSprite()->mulHeading = mHuman.GetSprite()->mulGoalHeading = 5;
        auto* pMove = new RZSequenceElementMovement(1, 36, &mHuman);
        pMove->mslDirection = c.slDirection;
        Running(pMove, {18}, mHuman);
        // The word belongs to the order, which is there to be written only once Running has set
        // the element up, and it must be in place before the tick that reads it.
        pMove->GetCurrentOrder()->mulParameterB = c.ulWord;
        mHuman.Hourglass();
        EXPECT_EQ(mHuman.GetSprite()->mulGoalHeading, c.ulHeading);
        pMove->SetState(kStopped, 1);
    }
}

TEST_F(HumanExecute, WeaponsComeIntoTheHandAtTheirFrames)
{
    const RZProfileObject& gun = mProfiles.Object(RZObjectType::kGun, RZObjectSubtype::kRevolver);
    const_cast<RZProfileObject&>(gun).mulCapacity = 6;
    // Both objects share the gun's profile and its capacity of 6. The revolver starts with 2
    // rounds, and the single unit of the other object fills it to 6, is used up and so loses its
    // owner.
    Object revolver(&gun, 2), rounds(&gun, 1);
    // The held weapon has a picture for every row of the hand.
    mProfile.Give(*revolver.GetSprite());
    mHuman.AddInventoryObject(&revolver, true);
    mHuman.AddInventoryObject(&rounds, true);

    RZSequenceElementGeneric* p = Generic({54, 601});
    p->SetProperty(2, static_cast<RZElement*>(&revolver));
    mHuman.Hourglass();
    // The drawn weapon is in the hand after the first tick already, unlike the reload and the
    // holstering below, which take effect later in their rows.
    EXPECT_EQ(mHuman.mpHeldObject, &revolver);
    EXPECT_EQ(Now(), (Pair{1, 0}));
    p->SetState(kStopped, 1);

    // The reload fills the weapon at the action-done frame only.
    p = Generic({81, 601});
    p->SetProperty(2, static_cast<RZElement*>(&revolver));
    p->SetProperty(3, static_cast<RZElement*>(&rounds));
    mHuman.Hourglass();
    mHuman.Hourglass();
    EXPECT_EQ(revolver.mulQuantity, 2u);
    mHuman.Hourglass();
    EXPECT_EQ(revolver.mulQuantity, 6u);
    EXPECT_EQ(rounds.mpOwner, nullptr);
    p->SetState(kStopped, 1);

    // Raising counts for the cursor's recoil at the action-done frame.
    const uint32_t ulRecoils = mEngine.mulRecoils;
    p = Generic({84, 601});
    PlayFirst(p);
    EXPECT_EQ(mEngine.mulRecoils, ulRecoils + 1);
    p->SetState(kStopped, 1);

    // Holstering empties the hand when the row ends.
    p = Generic({55, 601});
    mHuman.Hourglass();
    mHuman.Hourglass();
    mHuman.Hourglass();
    // The third tick is the action-done frame, and the weapon is still held then. Only the fourth,
    // which ends the row, empties the hand.
    EXPECT_EQ(mHuman.mpHeldObject, &revolver);
    mHuman.Hourglass();
    EXPECT_EQ(mHuman.mpHeldObject, nullptr);
    p->SetState(kStopped, 1);
}

TEST_F(HumanExecute, AShotWaitsForTheTurnAndLeavesAtTheActionDoneFrame)
{
    mHuman.GetSprite()->mulHeading = mHuman.GetSprite()->mulGoalHeading = 0;
    RZSequenceElementGeneric* p = Generic({87, 601});
    p->SetProperty(4, static_cast<RZElement*>(&mOther));  // to the right: sector 4
    // The turn takes some ticks before the row starts, so the limit is larger than the four ticks
    // of the row. PlayFirst stops once the row has ended, which is why the last four answers are
    // the row itself.
    PlayFirst(p, 20);
    const std::vector<uint32_t>& vec = mHuman.mvecResults;
    ASSERT_GE(vec.size(), 5u);
    EXPECT_EQ(vec.front(), 2u);  // still turning
    EXPECT_EQ(std::vector<uint32_t>(vec.end() - 4, vec.end()), (std::vector<uint32_t>{1, 2, 0, 3}));
    // Fired once, on the tick that answered 0.
    const size_t ulDone = vec.size() - 2;
    EXPECT_EQ(mHuman.mvecShotsSoFar[ulDone - 1], 0u);
    EXPECT_EQ(mHuman.mvecShotsSoFar[ulDone], 1u);
    EXPECT_EQ(mHuman.mvecShotAt, std::vector<RZElement*>{&mOther});
    EXPECT_EQ(mHuman.GetSprite()->mulHeading, 4u);
    EXPECT_EQ(Now(), (Pair{1, 4}));
    p->SetState(kStopped, 1);
}

TEST_F(HumanExecute, TyingAndHandcuffingNeedTheirPartnerNearAndReadyAndOnlyHandcuffsReportACrime)
{
    struct Case
    {
        RZanimation mulCode;
        RZposture mulPartnerPosture;
        bool mbUnconscious;
        float fX;
        uint32_t ulLegal;
        bool mbRefused;
        RZposture mulAfter;
        size_t ulCrimes;
    };
    // With the human at x 100, a partner at 130 is 30 pixels away and near enough, while 160 is
    // too far. Where the element is refused, the expected posture is the one the partner started
    // with.
    const Case aCases[] = {
        {390, 5, true, 130.0f, 0, false, 6, 0},   // tied: no crime
        {390, 1, false, 130.0f, 0, true, 1, 0},   // not unconscious
        {390, 5, true, 160.0f, 0, true, 5, 0},    // 60 pixels away
        {641, 5, false, 130.0f, 0, false, 7, 1},  // handcuffed lying
        {641, 5, false, 130.0f, 2, false, 7, 0},  // legal status 2: no crime
        {641, 1, false, 130.0f, 0, true, 1, 0},   // neither lying nor hands up
    };
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(c.mulCode);
        SCOPED_TRACE(c.fX);
        Tracer& partner = mPartner;
        // The same partner serves all the cases, so everything an earlier one may have changed is
        // set again: its condition, event count, place, posture and legal status, and the engine's
        // list of crimes.
        partner.mpStateHuman->mbUnconscious = c.mbUnconscious;
        partner.mulHandcuffedEvents = 0;
        partner.mbFrozen = false;
        partner.PlaceAt({c.fX, 100.0f});
        partner.SetStates(c.mulPartnerPosture, 0);
        partner.mulLegalStatus = c.ulLegal;
        mEngine.mvecCrimes.clear();
        RZSequenceElement* p = With(&partner, {c.mulCode, 601});
        PlayFirst(p);
        EXPECT_EQ(p->mulState == kRefused, c.mbRefused);
        EXPECT_EQ(partner.GetSprite()->GetPosture(), c.mulAfter);
        // The event reaches the partner when it is tied as well as when it is handcuffed. Only the
        // crime report tells the two apart.
        EXPECT_EQ(partner.mulHandcuffedEvents, c.mbRefused ? 0u : 1u);
        ASSERT_EQ(mEngine.mvecCrimes.size(), c.ulCrimes);
        if (c.ulCrimes != 0)
        {
            EXPECT_EQ(mEngine.mvecCrimes[0].mulKind, 1u);
        }
        p->SetState(kStopped, 1);
        // The partner is detached from whatever the case left it playing or idling on, so that the
        // next case starts it afresh.
        partner.mpCurrentElement = nullptr;
        partner.mpCurrentOrder = nullptr;
        partner.mpIdleElement = nullptr;
    }
}

TEST_F(HumanExecute, ABribeSpendsThePriceOrAllOfTooLittleMoney)
{
    RZProfileObject& money = mProfiles.Object(RZObjectType::kStuff, 0, RZPackID("MONY"));
    mMoneyProfiles.mpMoney = &money;
    struct Case
    {
        uint32_t ulCash;
        uint32_t ulLeft;  // 0: the money is gone
        uint32_t ulCleared;
    };
    // No skill: the price is 6.
    const Case aCases[] = {{10, 4, 1}, {6, 0, 1}, {5, 0, 0}};
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(c.ulCash);
        Object cash(&money, c.ulCash);
        mHuman.AddInventoryObject(&cash, true);
        mPartner.mulCrimesCleared = 0;
        RZSequenceElement* p = With(&mPartner, {622, 601});
        PlayFirst(p);
        EXPECT_EQ(mPartner.mulCrimesCleared, c.ulCleared);
        EXPECT_EQ(cash.mpOwner == nullptr, c.ulLeft == 0);
        if (c.ulLeft != 0)
        {
            EXPECT_EQ(cash.mulQuantity, c.ulLeft);
        }
        // The cash lives only for this pass of the loop, and in the first case the human still
        // owns the 4 left over. It must leave the inventory before it is destroyed.
        mHuman.RemoveInventoryObject(&cash, true);
        p->SetState(kStopped, 1);
    }
    // With no money left at the action-done frame nothing happens.
    mPartner.mulCrimesCleared = 0;
    RZSequenceElement* p = With(&mPartner, {622, 601});
    PlayFirst(p);
    EXPECT_EQ(mPartner.mulCrimesCleared, 0u);
    // Missing money does not refuse the element. The row plays to its end and the element goes on
    // to its next order.
    EXPECT_EQ(p->GetCurrentOrder()->mulAnimation, 601u);
    p->SetState(kStopped, 1);
}

TEST_F(HumanExecute, AHealUsesTheHeldObjectAndSkipsWhenItIsGone)
{
    const RZProfileObject& plaster = mProfiles.Object(RZObjectType::kStuff);
    Object pack(&plaster, 3);
    mHuman.AddInventoryObject(&pack, true);
    mHuman.mpHeldObject = &pack;
    mPartner.mpStateHuman->mslLifePoints = 50;
    RZSequenceElement* p = With(&mPartner, {626, 601});
    PlayFirst(p);
    // The heal adds a single point here, from 50 to 51, and costs one unit of the pack, from 3 to
    // 2.
    EXPECT_EQ(mPartner.mpStateHuman->mslLifePoints, 51);  // 2 x 0 x 0 + 1
    EXPECT_EQ(pack.mulQuantity, 2u);
    EXPECT_EQ(mPartner.mvecWaits, std::vector<RZanimation>{600});
    p->SetState(kStopped, 1);

    // Only the hand is emptied; the pack stays in the inventory with its 2 units. That it is not
    // used shows that the heal looks at the held object alone. The row still ends normally and
    // moves on to 601.
    mHuman.mpHeldObject = nullptr;
    p = With(&mPartner, {627, 601});
    PlayFirst(p);
    EXPECT_EQ(mPartner.mpStateHuman->mslLifePoints, 51);
    EXPECT_EQ(pack.mulQuantity, 2u);
    EXPECT_EQ(p->GetCurrentOrder()->mulAnimation, 601u);
    p->SetState(kStopped, 1);
    mPartner.mpIdleElement = nullptr;
}

TEST_F(HumanExecute, ALockedDoorOpensWithOneUnitOfItsKey)
{
    const RZProfileObject& keyProfile = mProfiles.Object(RZObjectType::kKey, 3);
    Object key(&keyProfile, 2);
    mHuman.AddInventoryObject(&key, true);
    RZDoor door;
    door.mDoorPoint = KWGeoPoint2D(100.0f, 60.0f);
    door.SetKey(&keyProfile);
    // The second pass finds the door unlocked and must not spend a key. The key starts with 2
    // units, so the 1 left after the loop shows that only the first pass took one.
    for (bool bLocked : {true, false})
    {
        SCOPED_TRACE(bLocked);
        door.mbLocked = bLocked;
        RZSequenceElementGeneric* p = Generic({606, 601});
        p->SetProperty(32, &door);
        // These two ticks are the started and the running one. The third is the action-done frame,
        // where the lock may change.
        mHuman.Hourglass();
        mHuman.Hourglass();
        EXPECT_EQ(door.mbLocked, bLocked);  // nothing before the action-done frame
        mHuman.Hourglass();
        EXPECT_FALSE(door.mbLocked);
        EXPECT_EQ(mHuman.GetSprite()->mulGoalHeading, 0u);  // facing up, toward the door
        p->SetState(kStopped, 1);
    }
    EXPECT_EQ(key.mulQuantity, 1u);
}

TEST_F(HumanExecute, AFallFromALedgeKillsAndTakesTheBodyOffTheDisplayOnly)
{
    RZSequenceElement* p = Generic({455, 601});
    const std::vector<Pair> vec = PlayFirst(p);
    EXPECT_EQ(vec[0].mulPosture, 8u);
    ASSERT_EQ(mEngine.mvecRemoved, std::vector<RZElement*>{&mHuman});
    EXPECT_FALSE(mEngine.mbScripts);
    EXPECT_TRUE(mEngine.mbDisplayOnly);
    // The qualified name calls the human's own IsDead directly, whatever a test class derived from
    // it might answer.
    EXPECT_TRUE(mHuman.RZElementActorHuman::IsDead());
    p->SetState(kStopped, 1);
    // The dead body ticks on harmlessly.
    p = Generic({374});
    for (int sl = 0; sl < 5; ++sl)
        EXPECT_TRUE(mHuman.Hourglass());
    EXPECT_EQ(mHuman.mvecResults, std::vector<uint32_t>(5, 2));
    EXPECT_TRUE(mEngine.mvecCrimes.empty());
    p->SetState(kStopped, 1);
}

TEST_F(HumanExecute, AMissingOrWrongThingRefusesTheElementAndChangesNothing)
{
    const RZProfileObject& gun = mProfiles.Object(RZObjectType::kGun, RZObjectSubtype::kRevolver);
    Object revolver(&gun);
    struct Case
    {
        RZanimation mulCode;
        bool mbPartner;   // an interaction element with a human partner
        bool mbWrong;     // field 2, 1 or 32 names a human
    };
    const Case aCases[] = {
        {54, false, false}, {54, false, true}, {618, false, true}, {616, false, false}, {606, false, false},
        {611, false, true}, {390, false, false}, {622, false, false}, {626, false, false}, {96, true, false},
    };
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(c.mulCode);
        mHuman.SetStates(1, 0);
        RZSequenceElement* p = nullptr;
        if (c.mbPartner)
            p = With(&mPartner, {c.mulCode, 601});  // a human given for the object to catch
        else
        {
            RZSequenceElementGeneric* pGeneric = Generic({c.mulCode, 601});
            // The codes look for their object under different fields, so the human is put under
            // all three. Whichever one the row reads, it finds something of the wrong kind.
            if (c.mbWrong)
                for (RZfield field : {1u, 2u, 32u})
                    pGeneric->SetProperty(field, static_cast<RZElement*>(&mPartner));
            p = pGeneric;
        }
        mHuman.Hourglass();
        EXPECT_EQ(p->mulState, kRefused);
        // The refusal must come before any effect: the hand stays empty, and both the human and
        // the partner keep the posture they had.
        EXPECT_EQ(mHuman.mpHeldObject, nullptr);
        EXPECT_EQ(Now(), (Pair{1, 0}));
        EXPECT_EQ(mPartner.GetSprite()->GetPosture(), 1u);
    }
}

// ---- Real shots and throws ----------------------------------------------------------
// The human fires and throws for real: the bullets, rounds, knives and grenades
// that leave at the action-done frame of the rows.

// A tracer whose shots are the human's own.
class Gunner : public Tracer
{
public:
    using Tracer::Tracer;
    // The qualified calls go past the recording overrides of Tracer, so bullets really leave and
    // mvecShotAt stays empty for this class.
    void Shoot(RZElement* pTarget) override { RZElementActorHuman::Shoot(pTarget); }
    void Shoot(const KWGeoPoint3D& target, bool bSpread) override { RZElementActorHuman::Shoot(target, bSpread); }
};

class HumanExecuteShots : public HumanExecute
{
protected:
    HumanExecuteShots()
    {
        gGlobalOptions.mstrCharactersFolder = weapon_test::ObjectScriptFolder();
        for (uint16_t uw : {363, 407, 409})
            mProfile.Add(uw, Row({0, 1, 2}, {0, 0, 0}, 1));
        // The rows moved: every sprite takes them again.
        for (Tracer* p : {&mHuman, &mPartner, &mOther, static_cast<Tracer*>(&mGunner)})
            mProfile.Give(*p->GetSprite());
        mGunner.GiveState(&mProfiles.Fighter());
        mGunner.PlaceAt({100.0f, 100.0f});
    }
    ~HumanExecuteShots() override
    {
        // The pointers are dropped first, before the gunner itself is destroyed: the held object
        // was a local of the test body and is already gone by now.
        mGunner.mpCurrentElement = nullptr;
        mGunner.mpCurrentOrder = nullptr;
        mGunner.mpHeldObject = nullptr;
        // The bullets and other elements added during a test are only collected by the recording
        // engine, so the fixture has to delete them.
        for (RZElement* p : mEngine.mvecAdded)
            delete p;
        delete RZSpriteScriptor::mpInstance;
        gGlobalOptions.mstrCharactersFolder = "Data/Characters";
    }
    // Ticks the gunner until its element ends or the limit.
    void Play(RZSequenceElement* pElement, uint32_t ulLimit = 12)
    {
        // The elements here carry a single order, so the end of its row also ends the element and
        // stops the loop. The limit keeps a row that never ends from hanging the test.
        for (uint32_t ul = 0; ul < ulLimit && pElement->mulState == kRunning; ++ul)
            mGunner.Hourglass();
    }
    std::vector<RZElementBullet*> Bullets() const
    {
        std::vector<RZElementBullet*> vec;
        // The order in which elements were added is kept, so a caller that noted the size
        // beforehand finds the new bullets from that index on.
        for (RZElement* p : mEngine.mvecAdded)
            if (auto* pBullet = dynamic_cast<RZElementBullet*>(p))
                vec.push_back(pBullet);
        return vec;
    }
    Gunner mGunner{RZElementType::kSoldier, false};
};

TEST_F(HumanExecuteShots, TheShotRowFiresTheHeldGunAtItsTargetOnce)
{
    RZProfileObject& profile = mProfiles.Object(RZObjectType::kGun, RZObjectSubtype::kRevolver);
    // Two pellets make two bullets out of one round: each pass adds 2 bullets, while the revolver
    // goes from 6 to 5 and then to 4.
    profile.mslPellets = 2;
    profile.mfRange = 500.0f;
    Object revolver(&profile, 6);
    mProfile.Give(*revolver.GetSprite());
    mGunner.mpHeldObject = &revolver;
    // The gunner already faces sector 4, toward both targets, so no ticks are spent turning and
    // the row fits in the limit of Play.
    mGunner.GetSprite()->mulHeading = mGunner.GetSprite()->mulGoalHeading = 4;
    for (bool bElement : {true, false})
    {
        SCOPED_TRACE(bElement ? "at an element" : "at a point");
        const size_t ulBefore = Bullets().size();
        const uint32_t ulRounds = revolver.mulQuantity;
        auto* p = Running(new RZSequenceElementGeneric(1, 1, &mGunner), {87}, mGunner);
        if (bElement)
            p->SetProperty(4, static_cast<RZElement*>(&mOther));
        else
            p->SetProperty(5, KWGeoPoint3D(300.0f, 100.0f, 20.0f));
        Play(p);
        EXPECT_EQ(Bullets().size(), ulBefore + 2);
        EXPECT_EQ(revolver.mulQuantity, ulRounds - 1);
        for (size_t ul = ulBefore; ul < Bullets().size(); ++ul)
        {
            EXPECT_EQ(Bullets()[ul]->mpThrower, &mGunner);
            // Toward the target, along x+.
            EXPECT_GT(Bullets()[ul]->GetSprite()->mv3Direction3D.x, 100.0f);
        }
        p->SetState(kStopped, 1);
    }
}

TEST_F(HumanExecuteShots, TheThrowRowsSendAGrenadeAtAPointAndAKnifeAtAPartner)
{
    RZProfileObject& grenadeProfile = mProfiles.Object(RZObjectType::kThrowable, RZObjectSubtype::kGrenade);
    RZProfileObject& knifeProfile = mProfiles.Object(RZObjectType::kThrowable, RZObjectSubtype::kThrowKnife);
    for (RZProfileObject* pProfile : {&grenadeProfile, &knifeProfile})
    {
        // With both limits at 200 the reach does not vary. The gunner stands at x 100, so a point
        // at 150 is 50 away and can be reached, while one at 400 is 300 away and cannot.
        pProfile->mslMinThrow = 200;
        pProfile->mslMaxThrow = 200;
    }
    struct Case
    {
        RZanimation mulCode;
        const RZProfileObject* mpProfile;
        bool mbPartner;
        float mfX;      // the aimed point's x
        bool mbFlies;   // else it is dropped
    };
    const Case aCases[] = {
        {407, &grenadeProfile, false, 150.0f, true},
        {407, &grenadeProfile, false, 400.0f, false},  // out of reach: dropped
        {363, &knifeProfile, true, 0.0f, true},
    };
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(testing::Message() << c.mulCode << " to " << c.mfX);
        Object thrown(c.mpProfile, 1);
        mProfile.Give(*thrown.GetSprite());
        mGunner.AddInventoryObject(&thrown, true);
        mGunner.HoldObject(&thrown);
        auto* p = Running(new RZSequenceElementGeneric(1, 1, &mGunner), {c.mulCode}, mGunner);
        p->SetProperty(1, static_cast<RZElement*>(&thrown));
        if (c.mbPartner)
            p->SetProperty(0, static_cast<RZElement*>(&mPartner));
        else
            p->SetProperty(5, KWGeoPoint3D(c.mfX, 100.0f, 0.0f));
        Play(p);
        EXPECT_FALSE(mGunner.HasInventoryObject(&thrown));
        EXPECT_EQ(mGunner.mpHeldObject, nullptr);
        // The thrower is set only on an object that flies. A dropped one leaves the hand and the
        // inventory in the same way and plays the same animation, so this is what tells the two
        // apart.
        EXPECT_EQ(thrown.mpThrower == &mGunner, c.mbFlies);
        EXPECT_EQ(thrown.GetSprite()->mulCurrentAnimation, 531u);  // flying or falling at the feet
        if (c.mbPartner)
        {
            EXPECT_EQ(thrown.GetSprite()->mpTargetElement, &mPartner);
        }
        // A non-player character lights what it throws.
        EXPECT_EQ(thrown.mulFuse, c.mulCode == 407 ? 130u : 0u);
        p->SetState(kStopped, 1);
    }
}
}  // namespace
