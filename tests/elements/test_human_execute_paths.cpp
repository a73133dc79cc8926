// The human's orders that work on something beside its own sprite, played
// through real three-frame rows (started, running, the action done, ended):
// the knife and grenade in hand, catching a given object, carrying a body,
// the flight of a thrown-off body and the blow of a strike; and the roll
// point over a slope.
#include "HumanExecuteTestSupport.h"
#include "HumanTestSupport.h"
#include "TargetTestSupport.h"

#include <gtest/gtest.h>

#include "RZElementTarget.h"
#include "RZSequence.h"
#include "RZSightObstacle.h"

using human_test::Object;

namespace
{
using namespace RZSequenceState;
using Player = execute_test::Recorder;
using States = execute_test::Pair;

// Gives a human orders that involve a second object or human and checks, tick by tick, what
// changes on both sides. Elements are built from two order codes, the one under test and 601 as
// the next to go on to; Hourglass plays one tick, and PlayFirst plays until the first order ends
// and returns the posture and action state after each tick. For a whole row mvecResults reads 1,
// 2, 0, 3, where 0 is the action-done frame. Blows are read back from the manager, whose list
// grows from case to case. The last fixture does the same for opening a scripted target, reading
// the events raised.
class HumanExecutePaths : public execute_test::Fixture<Player>
{
protected:
    // The list names rows of the body as well as of the human: 379, 383 and 436 play on a body
    // being picked up, 380, 384 and 437 on one being put down, and 382, 386 and 439 on one carried
    // along.
    HumanExecutePaths()
        : Fixture({83,  96,  143, 156, 353, 360, 361, 370, 371, 379, 380, 382, 383, 384, 386, 393, 394,
                   396, 397, 398, 408, 436, 437, 439, 445, 446})
    {
    }
    // A row left playing would go on instead of starting again.
    void Restart(Player& human) override
    {
        Fixture::Restart(human);
        human.GetSprite()->mulCurrentAnimation = kNoAnimation;
    }
    // The blows and falls handed to the manager for an element.
    std::vector<RZSequenceElementDamage*> DamagesFor(const RZElement* pOwner)
    {
        // Command 69 is the flight that the tests start themselves, while the blows they look for
        // carry 70. Entries of earlier cases stay in the manager's list, which is why callers
        // compare the size with one taken beforehand.
        std::vector<RZSequenceElementDamage*> vec;
        for (RZSequenceElementDamage* p : human_test::DamagesHandedTo(mManager))
            if (p->mpOwner == pOwner && p->mulCommand != 69)
                vec.push_back(p);
        return vec;
    }
    void Place(RZElement& element, const KWGeoPoint2D& point, float fAltitude = 0.0f)
    {
        RZSprite& sprite = *element.GetSprite();
        sprite.SetLocation(RZLocation(point, 0, nullptr));
        sprite.ComputePositionAll();
        // The altitude is written last, so that working out the position from the map point cannot
        // overwrite it.
        sprite.mv3Position3D.z = fAltitude;
    }

    // The partner, here mostly the body carried or thrown.
    Player& mBody = mPartner;
};

TEST_F(HumanExecutePaths, KnifeAndGrenadeComeIntoTheHandAtTheActionDoneFrameWithoutTurning)
{
    const RZProfileObject& knifeProfile = mProfiles.Object(RZObjectType::kThrowable, RZObjectSubtype::kKnife);
    Object knife(&knifeProfile);
    mHuman.AddInventoryObject(&knife, true);
    struct Case
    {
        RZanimation mulCode;
        bool mbHeldBefore;
        bool mbHeldAfter;
        States mDone;
    };
    // 360 and 445 bring the knife into an empty hand and leave action state 4. 361 and 446 start
    // with it held and leave 0, but only 446 empties the hand.
    const Case aCases[] = {
        {360, false, true, {1, 4}},
        {445, false, true, {1, 4}},
        {361, true, true, {1, 0}},
        {446, true, false, {1, 0}},
    };
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(c.mulCode);
        // The pair 2, 6 is no case's result, so the second tick shows whether a row changes the
        // states before its action-done frame.
        mHuman.SetStates(2, 6);
        mHuman.mpHeldObject = c.mbHeldBefore ? &knife : nullptr;
        // The goal lies four steps from the heading, so a row that turned the human would move the
        // heading off 0 within its four ticks.
        mHuman.GetSprite()->mulHeading = 0;
        mHuman.GetSprite()->mulGoalHeading = 4;
        RZSequenceElementGeneric* p = Generic({c.mulCode, 601});
        p->SetProperty(2, static_cast<RZElement*>(&knife));
        const std::vector<States> vec = PlayFirst(p);
        EXPECT_EQ(mHuman.mvecResults, (std::vector<uint32_t>{1, 2, 0, 3}));
        ASSERT_EQ(vec.size(), 4u);
        EXPECT_EQ(vec[1], (c.mulCode == 361 ? States{1, 0} : States{2, 6}));  // 361 alone names its pair before
        EXPECT_EQ(vec[2], c.mDone);
        EXPECT_EQ(mHuman.mpHeldObject == &knife, c.mbHeldAfter);
        EXPECT_EQ(mHuman.GetSprite()->mulHeading, 0u);
        // 601 is still to be played, so the element is stopped before the next case hands the
        // human a new one.
        p->SetState(kStopped, 1);
    }
    // Before the action-done frame the hand stays empty.
    mHuman.mpHeldObject = nullptr;
    RZSequenceElementGeneric* p = Generic({360, 601});
    p->SetProperty(2, static_cast<RZElement*>(&knife));
    mHuman.Hourglass();
    mHuman.Hourglass();
    EXPECT_EQ(mHuman.mpHeldObject, nullptr);
    p->SetState(kStopped, 1);
    // Without the knife named the element is refused.
    p = Generic({360, 601});
    mHuman.Hourglass();
    EXPECT_EQ(p->mulState, kRefused);
    // The knife is a local and is destroyed before the fixture's human, so the inventory has to
    // let go of it first.
    mHuman.RemoveInventoryObject(&knife, true);
}

TEST_F(HumanExecutePaths, ACatchTakesTheGivenObjectOnceItIsFreeAndWithinFiftyPixelsIn3D)
{
    const RZProfileObject& profile = mProfiles.Object(RZObjectType::kStuff);
    struct Case
    {
        const char* pszName;
        RZanimation mulCode;
        float fX;
        float fAltitude;
        bool mbOwned;
        bool mbCanTake;
        bool mbTaken;
    };
    // The human stands at x 100. An object at 149 is 49 away and is taken, one at 150 is exactly
    // 50 away and is not. The high one is only 30 away on the map, but with 45 of altitude the
    // distance is sqrt(900 + 2025) = 54.1, out of reach.
    const Case aCases[] = {
        {"near", 96, 130.0f, 0.0f, false, true, true},
        {"near, armed row", 156, 149.0f, 0.0f, false, true, true},
        {"near, grenade row", 408, 130.0f, 0.0f, false, true, true},
        {"fifty away", 96, 150.0f, 0.0f, false, true, false},
        {"near but high", 96, 130.0f, 45.0f, false, true, false},
        {"in another's hands", 96, 130.0f, 0.0f, true, true, false},
        {"not wanted", 96, 130.0f, 0.0f, false, false, false},
    };
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(c.pszName);
        Object given(&profile);
        Place(given, {c.fX, 100.0f}, c.fAltitude);
        if (c.mbOwned)
            mOther.AddInventoryObject(&given, true);
        mHuman.mbCanTake = c.mbCanTake;
        mHuman.GetSprite()->mulHeading = mHuman.GetSprite()->mulGoalHeading = 0;
        RZSequenceElement* p = With(&given, {c.mulCode, 601});
        mHuman.Hourglass();
        // Taken on the first tick it can be, not at the action-done frame.
        EXPECT_EQ(given.mpOwner == &mHuman, c.mbTaken);
        if (c.fAltitude == 0.0f)
        {
            EXPECT_EQ(mHuman.GetSprite()->mulGoalHeading, 4u);  // facing it, to the right
        }
        // The first tick has been played above, so PlayFirst adds the other three and the results
        // still read as one whole row.
        PlayFirst(p);
        EXPECT_EQ(mHuman.mvecResults, (std::vector<uint32_t>{1, 2, 0, 3}));
        EXPECT_EQ(given.mpOwner == &mHuman, c.mbTaken);
        // The object lives for one case only, so whoever holds it by now, the catcher or the other
        // human, must give it up before it is destroyed. Both possible owners are humans, which
        // makes the cast valid.
        if (given.mpOwner != nullptr)
            static_cast<RZElementActorHuman*>(given.mpOwner)->RemoveInventoryObject(&given, true);
        p->SetState(kStopped, 1);
    }
    // An object thrown into reach while the row plays is caught then.
    Object given(&profile);
    // The object is a hundred pixels away on the first tick and twenty on the second: reach is
    // tested again while the row plays, not settled at its start.
    Place(given, {200.0f, 100.0f});
    mHuman.mbCanTake = true;
    RZSequenceElement* p = With(&given, {96, 601});
    mHuman.Hourglass();
    EXPECT_EQ(given.mpOwner, nullptr);
    Place(given, {120.0f, 100.0f});
    mHuman.Hourglass();
    EXPECT_EQ(given.mpOwner, &mHuman);
    mHuman.RemoveInventoryObject(&given, true);
    p->SetState(kStopped, 1);
}

TEST_F(HumanExecutePaths, PickingUpABodyMakesItACarriedBodyOfItsKind)
{
    const RZProfileObject& profile = mProfiles.Object(RZObjectType::kStuff);
    struct Case
    {
        RZposture mulFrom;
        bool mbUnconscious;
        int32_t slLife;
        RZposture mulCarried;
        RZanimation mulBodyRow;
    };
    // The carried posture follows from the one the body lies in: 5 gives 9, 6 gives 11, 7 gives 12
    // and 8 gives 10. The bodies in 6 and 7 are conscious with life left, so there the posture is
    // what allows the pick-up. Carried postures 9 and 10 share the body row 379.
    const Case aCases[] = {
        {5, true, 50, 9, 379},
        {6, false, 50, 11, 383},
        {7, false, 50, 12, 436},
        {8, false, 0, 10, 379},
    };
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(c.mulFrom);
        Object belonging(&profile);
        // The pick-up is expected to empty the body's inventory, so this local needs no removal at
        // the end of the case.
        mBody.AddInventoryObject(&belonging, true);
        mBody.mpStateHuman->mbUnconscious = c.mbUnconscious;
        mBody.mpStateHuman->mslLifePoints = c.slLife;
        mBody.SetStates(c.mulFrom, 0);
        mBody.mbFrozen = false;
        mBody.PlaceAt({130.0f, 100.0f});
        mBody.GetSprite()->mulHeading = mBody.GetSprite()->mulGoalHeading = 9;
        mHuman.SetStates(1, 0);
        mHuman.GetSprite()->mulHeading = mHuman.GetSprite()->mulGoalHeading = 4;
        RZSequenceElement* p = With(&mBody, {393, 601});
        mHuman.Hourglass();
        EXPECT_EQ(Now(), (States{13, 0}));
        // Both ends of the link are set on the first tick, two ticks before the action-done frame
        // brings the body to the carrier's place and frame.
        EXPECT_EQ(mBody.mpCarrier, &mHuman);
        EXPECT_EQ(mHuman.mpCarried, &mBody);
        EXPECT_EQ(mBody.GetSprite()->GetPosture(), c.mulCarried);
        EXPECT_EQ(mBody.mulActionState, 0u);
        EXPECT_TRUE(mBody.mbFrozen);
        EXPECT_EQ(belonging.mpOwner, nullptr);
        // The body takes over the carrier's heading at once, from 9 to 4 in one tick. When it is
        // carried along, as tested further down, it turns one step a tick instead.
        EXPECT_EQ(mBody.GetSprite()->mulHeading, 4u);
        EXPECT_EQ(mBody.GetSprite()->mulCurrentAnimation, c.mulBodyRow);
        mHuman.Hourglass();
        EXPECT_NE(mBody.GetSprite()->GetPositionMap(), mHuman.GetSprite()->GetPositionMap());
        mHuman.Hourglass();  // the action-done frame
        EXPECT_EQ(mBody.GetSprite()->GetPositionMap(), mHuman.GetSprite()->GetPositionMap());
        EXPECT_EQ(mBody.GetSprite()->mulCurrentFrame, mHuman.GetSprite()->mulCurrentFrame);
        p->SetState(kStopped, 1);

        // Put down: the body's row follows until the action-done frame drops it.
        p = With(&mBody, {394, 601});
        mHuman.Hourglass();
        // Each row for putting down has the number after its pick-up row: 379 gives 380, 383 gives
        // 384 and 436 gives 437.
        EXPECT_EQ(mBody.GetSprite()->mulCurrentAnimation, c.mulBodyRow + 1);
        EXPECT_EQ(mBody.mpCarrier, &mHuman);
        mHuman.Hourglass();
        mHuman.Hourglass();
        EXPECT_EQ(mBody.mpCarrier, nullptr);
        EXPECT_EQ(mHuman.mpCarried, nullptr);
        p->SetState(kStopped, 1);
    }
}

TEST_F(HumanExecutePaths, ABodyThatIsFitOrAlreadyCarriedEndsThePickUpAtOnce)
{
    struct Case
    {
        const char* pszName;
        RZposture mulPosture;
        bool mbUnconscious;
        bool mbCarried;
    };
    const Case aCases[] = {{"fit", 1, false, false}, {"carried by another", 9, true, true}};
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(c.pszName);
        mBody.mpStateHuman->mbUnconscious = c.mbUnconscious;
        mBody.SetStates(c.mulPosture, 0);
        mBody.mpCarrier = c.mbCarried ? &mOther : nullptr;
        mHuman.SetStates(1, 0);
        RZSequenceElement* p = With(&mBody, {393, 601});
        mHuman.Hourglass();
        // A single 3 means that the order ended on its first tick without starting a row. The
        // element then goes on to 601 instead of being refused, so a body that cannot be taken
        // does not break off what was to follow.
        EXPECT_EQ(mHuman.mvecResults, std::vector<uint32_t>{3});
        EXPECT_EQ(p->GetCurrentOrder()->mulAnimation, 601u);
        EXPECT_EQ(Now(), (States{1, 0}));
        EXPECT_EQ(mBody.mpCarrier, c.mbCarried ? &mOther : nullptr);
        EXPECT_EQ(mBody.GetSprite()->GetPosture(), c.mulPosture);
        EXPECT_FALSE(mBody.mbFrozen);
        p->SetState(kStopped, 1);
    }
    // A carry order for something that is not a human refuses the element.
    const RZProfileObject& profile = mProfiles.Object(RZObjectType::kStuff);
    Object thing(&profile);
    RZSequenceElement* p = With(&thing, {393, 601});
    mHuman.Hourglass();
    EXPECT_EQ(p->mulState, kRefused);
    EXPECT_EQ(Now(), (States{1, 0}));
}

TEST_F(HumanExecutePaths, ACarriedBodyFollowsItsCarriersMoves)
{
    struct Case
    {
        RZanimation mulCode;
        RZposture mulBody;
        States mStarted;
        States mEnded;
        RZanimation mulBodyRow;  // forced on the first tick of the loop
    };
    // 396 begins with action state 0 and ends with 2, 397 goes back from 2 to 0, and 398 begins
    // and ends with 2. For 398 the body's row depends on its posture: 9 gives 382, 11 gives 386
    // and 12 gives 439. A 0 in the last column means that the body's row is not checked.
    const Case aCases[] = {
        {396, 9, {13, 0}, {13, 2}, 0},
        {397, 9, {13, 2}, {13, 0}, 0},
        {398, 9, {13, 2}, {13, 2}, 382},
        {398, 11, {13, 2}, {13, 2}, 386},
        {398, 12, {13, 2}, {13, 2}, 439},
    };
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(c.mulCode);
        SCOPED_TRACE(c.mulBody);
        mBody.PlaceAt({160.0f, 130.0f});
        mBody.SetCarrier(&mHuman);
        mBody.SetStates(c.mulBody, 0);
        mBody.GetSprite()->mulHeading = mBody.GetSprite()->mulGoalHeading = 7;
        mBody.GetSprite()->mulCurrentAnimation = kNoAnimation;
        // Action state 6 appears in no expected pair, so the pair read after the first tick must
        // have been set by the row itself.
        mHuman.SetStates(13, 6);
        mHuman.GetSprite()->mulHeading = mHuman.GetSprite()->mulGoalHeading = 2;
        RZSequenceElement* p = Generic({c.mulCode, 601});
        const std::vector<States> vec = PlayFirst(p);
        EXPECT_EQ(mHuman.mvecResults, (std::vector<uint32_t>{1, 2, 0, 3}));
        ASSERT_EQ(vec.size(), 4u);
        EXPECT_EQ(vec[0], c.mStarted);
        EXPECT_EQ(vec[3], c.mEnded);
        EXPECT_EQ(mBody.GetSprite()->GetPositionMap(), mHuman.GetSprite()->GetPositionMap());
        EXPECT_EQ(mBody.GetSprite()->mulGoalHeading, 2u);
        EXPECT_EQ(mBody.GetSprite()->mulHeading, 3u);  // one step a tick, from 7 toward 2
        if (c.mulBodyRow != 0)
        {
            EXPECT_EQ(mBody.GetSprite()->mulCurrentAnimation, c.mulBodyRow);
        }
        p->SetState(kStopped, 1);
        mBody.SetCarrier(nullptr);
    }
}

TEST_F(HumanExecutePaths, AFlightThrowsTheBodyBackAndLandsItLyingOrDead)
{
    RZSectorMotionArea* pRoom = mLevel.AddRoom(position_test::Rectangle(0, 0, 250, 250));
    mLevel.Finish();
    struct Case
    {
        RZanimation mulCode;
        uint32_t ulHeading;
        int32_t slLife;
        // Heading 0 faces up the map, so the body lands below its start, at 100 + 20 x 1.2207745 =
        // 124.4. Heading 8 is the reverse and gives 75.6. Heading 4 faces right and x is not
        // stretched, so the body lands at 100 - 20 = 80.
        KWGeoPoint2D landing;
        RZposture mulLanded;
    };
    // Force 20: thrown opposite to the facing, stretched on the map's y.
    const Case aCases[] = {
        {370, 0, 50, {100.0f, 100.0f + 20.0f * 1.2207745f}, 5},
        {370, 8, 50, {100.0f, 100.0f - 20.0f * 1.2207745f}, 5},
        {371, 4, 0, {80.0f, 100.0f}, 8},
    };
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(c.mulCode);
        SCOPED_TRACE(c.ulHeading);
        mHuman.PlaceAt({100.0f, 100.0f}, 0, pRoom);
        mHuman.SetStates(1, 0);
        mHuman.mpStateHuman->mslLifePoints = c.slLife;
        mHuman.GetSprite()->mulHeading = mHuman.GetSprite()->mulGoalHeading = c.ulHeading;
        auto* p = Running(new RZSequenceElementDamage(1, 69, &mHuman, &mOther, nullptr, 0, 0, 20.0f),
                          {c.mulCode, 601});
        const std::vector<States> vec = PlayFirst(p, 12);
        ASSERT_FALSE(vec.empty());
        // Only the first and last results are pinned, so the number of ticks spent in the air may
        // change without breaking the test.
        EXPECT_EQ(mHuman.mvecResults.front(), 1u);
        EXPECT_EQ(mHuman.mvecResults.back(), 3u);
        EXPECT_EQ(vec.front(), (States{4, 2}));
        EXPECT_EQ(vec.back(), (States{c.mulLanded, 0}));
        const KWGeoPoint2D at = mHuman.GetSprite()->GetPositionMap();
        EXPECT_NEAR(at.x, c.landing.x, 1e-3f);
        EXPECT_NEAR(at.y, c.landing.y, 1e-3f);
        p->SetState(kStopped, 1);
    }
}

TEST_F(HumanExecutePaths, AFlyingBodyTopplesWhoStandsInItsWayButNotItsAttacker)
{
    RZSectorMotionArea* pRoom = mLevel.AddRoom(position_test::Rectangle(0, 0, 250, 250));
    mLevel.Finish();
    // Bystanders are looked up in the world's lists and must be active, so without these two lines
    // the other human would not be toppled in either round.
    mWorld.mlistNPCs.InsertLast(&mOther);
    mOther.mbActive = true;
    for (bool bAttacker : {false, true})
    {
        SCOPED_TRACE(bAttacker);
        mHuman.PlaceAt({100.0f, 100.0f}, 0, pRoom);
        // A third of the way down the flight of the body thrown downward.
        mOther.PlaceAt({100.0f, 125.0f}, 0, pRoom);
        mOther.SetStates(1, 0);
        mHuman.SetStates(1, 0);
        mHuman.GetSprite()->mulHeading = mHuman.GetSprite()->mulGoalHeading = 0;
        // Force 40 would carry the body to about y 148.8, since 40 x 1.2207745 = 48.8, so the
        // bystander at y 125 lies on its path. The two rounds differ only in who is named as the
        // attacker, the fixture's partner or the bystander himself.
        auto* p = Running(new RZSequenceElementDamage(1, 69, &mHuman, bAttacker ? &mOther : &mBody, nullptr, 0, 0,
                                                      40.0f),
                          {370, 601});
        const size_t ulBefore = DamagesFor(&mOther).size();
        PlayFirst(p, 12);
        EXPECT_EQ(DamagesFor(&mOther).size() > ulBefore, !bAttacker);
        p->SetState(kStopped, 1);
    }
    mWorld.mlistNPCs.Clear();
}

TEST_F(HumanExecutePaths, AStrikeNeedsItsHumanPartnerWithinReachAndHitsAtTheActionDoneFrame)
{
    RZProfileObject& clubProfile = mProfiles.Object(RZObjectType::kClub, 2);
    clubProfile.meSkill = RZSkill::kCloseCombat;
    clubProfile.mslDamage = 10;
    clubProfile.mslShotValue15 = 20;
    clubProfile.mslBlowStun = 10;
    clubProfile.mslBlowForce = 7;
    // Nothing is set on this second profile, neither skill nor damage, stun or force. The weak
    // case rests on that, so the two clubs must not share one profile.
    RZProfileObject& weakProfile = mProfiles.Object(RZObjectType::kClub, 2);
    Object club(&clubProfile), weak(&weakProfile);
    mHuman.AddInventoryObject(&club, true);
    mHuman.AddInventoryObject(&weak, true);
    // The clubs have a picture for every row of the hand.
    mProfile.Give(*club.GetSprite());
    mProfile.Give(*weak.GetSprite());
    mHuman.mpStateHuman->maslSkills[RZSkill::kCloseCombat] = 3;
    struct Case
    {
        const char* pszName;
        RZanimation mulCode;
        Object* pHeld;
        float fX;        // the partner's place at the start
        float fXAtDone;  // and at the action-done frame
        bool mbRefused;
        bool mbBlow;
        uint32_t ulDamage, ulStun;
        float fForce;
    };
    // Skill 3: f = 0.6; damage 10 + 0.6 x (20 - 10); stun 10 x 0.6; force 7 x 0.6 truncated.
    const Case aCases[] = {
        {"within reach", 83, &club, 130.0f, 130.0f, false, true, 16, 6, 4.0f},
        {"armed row", 143, &club, 150.0f, 150.0f, false, true, 16, 6, 4.0f},
        {"a weak blow still stuns", 353, &weak, 130.0f, 130.0f, false, true, 0, 1, 0.0f},
        {"just out of reach", 83, &club, 151.0f, 151.0f, true, false, 0, 0, 0.0f},
        {"gone before the blow", 83, &club, 130.0f, 160.0f, false, false, 0, 0, 0.0f},
        {"nothing in hand", 83, nullptr, 130.0f, 130.0f, false, false, 0, 0, 0.0f},
    };
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(c.pszName);
        mHuman.mpHeldObject = c.pHeld;
        mHuman.SetStates(1, 6);
        mHuman.GetSprite()->mulHeading = mHuman.GetSprite()->mulGoalHeading = 0;
        mBody.PlaceAt({c.fX, 100.0f});
        const size_t ulBefore = DamagesFor(&mBody).size();
        RZSequenceElement* p = With(&mBody, {c.mulCode, 601});
        mHuman.Hourglass();
        // Reach is checked on the first tick: at 51 pixels the element is refused before the human
        // even turns, while the armed row at exactly 50 goes ahead. The catch is stricter and
        // already fails at 50.
        if (c.mbRefused)
        {
            EXPECT_EQ(p->mulState, kRefused);
            EXPECT_EQ(mHuman.GetSprite()->mulGoalHeading, 0u);
            EXPECT_EQ(DamagesFor(&mBody).size(), ulBefore);
            continue;
        }
        EXPECT_EQ(mHuman.GetSprite()->mulGoalHeading, 4u);
        EXPECT_EQ(Now(), (States{1, 0}));
        mHuman.Hourglass();
        EXPECT_EQ(DamagesFor(&mBody).size(), ulBefore);
        // Reach is measured again on the action-done frame. A partner moved from 30 to 60 pixels
        // away escapes the blow, but the order goes on and is not refused.
        mBody.PlaceAt({c.fXAtDone, 100.0f});
        mHuman.Hourglass();  // the action-done frame
        EXPECT_EQ(mHuman.mvecResults, (std::vector<uint32_t>{1, 2, 0}));
        // Without a blow the row is pushed on one frame instead.
        EXPECT_EQ(mHuman.GetSprite()->mulCurrentFrame, c.mbBlow ? 1u : 2u);
        const std::vector<RZSequenceElementDamage*> vec = DamagesFor(&mBody);
        // This check is fatal because the last entry is read next, and an empty list has none.
        ASSERT_EQ(vec.size(), ulBefore + (c.mbBlow ? 1u : 0u));
        if (c.mbBlow)
        {
            const RZSequenceElementDamage& blow = *vec.back();
            EXPECT_EQ(blow.mulCommand, 70u);
            EXPECT_EQ(blow.mpAttacker, &mHuman);
            EXPECT_EQ(blow.mpWeapon, c.pHeld);
            EXPECT_EQ(blow.mulDamage, c.ulDamage);
            EXPECT_EQ(blow.mulStun, c.ulStun);
            // The force can be compared exactly because it was cut to a whole number: 7 x 0.6 =
            // 4.2 gives 4. The weak club ends with force 0 and damage 0, yet with a stun of 1.
            EXPECT_EQ(blow.mfFactor, c.fForce);
        }
        p->SetState(kStopped, 1);
    }
    // The clubs are locals, so neither the hand nor the inventory may still refer to them when the
    // test returns.
    mHuman.mpHeldObject = nullptr;
    mHuman.RemoveInventoryObject(&club, true);
    mHuman.RemoveInventoryObject(&weak, true);
}

TEST_F(HumanExecutePaths, AStrikeAtSomethingNotHumanHitsWithNothingAtAnyDistance)
{
    const RZProfileObject& profile = mProfiles.Object(RZObjectType::kStuff);
    Object thing(&profile);
    // The thing is 300 pixels away, far beyond the 50 allowed for a human partner, so the blow
    // shows that the reach rule is not applied to other elements.
    Place(thing, {400.0f, 100.0f});
    RZSequenceElement* p = With(&thing, {83, 601});
    PlayFirst(p);
    EXPECT_EQ(mHuman.mvecResults, (std::vector<uint32_t>{1, 2, 0, 3}));
    const std::vector<RZSequenceElementDamage*> vec = DamagesFor(&thing);
    ASSERT_EQ(vec.size(), 1u);
    EXPECT_EQ(vec[0]->mulCommand, 70u);
    EXPECT_EQ(vec[0]->mulDamage, 0u);
    EXPECT_EQ(vec[0]->mulStun, 0u);
    EXPECT_EQ(vec[0]->mfFactor, 0.0f);
    p->SetState(kStopped, 1);
    // A strike with no partner at all refuses the element.
    p = Generic({83, 601});
    mHuman.Hourglass();
    EXPECT_EQ(p->mulState, kRefused);
}

TEST_F(HumanExecutePaths, ARollIsNeededOnASteepSlopeAndLandsDownItWhereTheWayIsFree)
{
    RZSectorMotionArea* pRoom = mLevel.AddRoom(position_test::Rectangle(0, 0, 250, 250));
    mLevel.AddPillar(position_test::Rectangle(0, 160, 250, 250));
    mLevel.Finish();
    // Planes through the origin rising along y by the slope: the normal
    // is (0, -s, 1) / sqrt(1 + s²).
    auto Slope = [](float fSlope) {
        auto* p = new RZSightObstacle(4u);
        // The order of the points decides which way the normal looks. (10, 0, 0) x (0, 10, 10s) =
        // (0, -100s, 100) points upward; with the last two points swapped it would point down.
        p->SetTopPlane(KWGeoPoint3D(0, 0, 0), KWGeoPoint3D(10, 0, 0), KWGeoPoint3D(0, 10, 10 * fSlope));
        return std::unique_ptr<RZSightObstacle>(p);
    };
    struct Case
    {
        float fSlope;
        bool mbNeeded;
    };
    // n.z = 0.76 between slopes 0.85 and 0.86.
    for (const Case& c : {Case{0.0f, false}, Case{0.85f, false}, Case{0.86f, true}, Case{2.0f, true}})
    {
        SCOPED_TRACE(c.fSlope);
        // The obstacle is a temporary that lives until the end of the full expression, which is
        // long enough for the call but no longer.
        EXPECT_EQ(mHuman.IsRollNeeded(Slope(c.fSlope).get()), c.mbNeeded);
    }
    EXPECT_FALSE(mHuman.IsRollNeeded(nullptr));

    mHuman.PlaceAt({100.0f, 40.0f}, 0, pRoom);
    struct Roll
    {
        const char* pszName;
        float fSlope;
        KWGeoVector3D motion;
        // Asks for a roll that does not go against the current motion. The push is toward positive
        // y, so a motion of +3 passes and one of -3 fails. When this is false, the motion is
        // ignored.
        bool mbAlongMotion;
        bool mbFound;
        float fY;
    };
    // Slope 1: n = (0, -0.7071, 0.7071), d = 100 (0.7071 - 1.4142) = -70.71,
    // the push (0, 0.819152 x -70.71 + 70.71) = (0, 12.79).
    const Roll aRolls[] = {
        {"down the slope", 1.0f, {0, 0, 0}, false, true, 40.0f + 12.79f},
        {"along the motion", 1.0f, {0, 3, 0}, true, true, 40.0f + 12.79f},
        {"against the motion", 1.0f, {0, -3, 0}, true, false, 0.0f},
        {"against, not asked", 1.0f, {0, -3, 0}, false, true, 40.0f + 12.79f},
    };
    for (const Roll& r : aRolls)
    {
        SCOPED_TRACE(r.pszName);
        mHuman.GetSprite()->mv3Direction3D = r.motion;
        // This start value lies outside the room, so no roll could give it. It must survive a
        // failed search: the point is written only on success.
        KWGeoPoint2D point(-1.0f, -1.0f);
        EXPECT_EQ(mHuman.FindRollPoint(point, Slope(r.fSlope).get(), r.mbAlongMotion), r.mbFound);
        if (r.mbFound)
        {
            EXPECT_NEAR(point.x, 100.0f, 1e-2f);
            EXPECT_NEAR(point.y, r.fY, 1e-2f);
        }
        else
            EXPECT_EQ(point, KWGeoPoint2D(-1.0f, -1.0f));
    }
    // A steep slope toward the pillar's wall: the body stops short of it.
    mHuman.GetSprite()->mv3Direction3D = KWGeoVector3D(0, 0, 0);
    mHuman.PlaceAt({100.0f, 150.0f}, 0, pRoom);
    KWGeoPoint2D point;
    ASSERT_TRUE(mHuman.FindRollPoint(point, Slope(4.0f).get(), false));
    // What must stay clear of the wall at 160 is the lower edge of the lying move box, not the
    // point itself. The next check makes sure that stopping short does not push the body back
    // uphill past its start.
    EXPECT_LT(point.y + mHuman.GetSprite()->GetMoveBox(RZPosture::kLying).GetBottomRight().y, 160.0f);
    EXPECT_GE(point.y, 150.0f);
    EXPECT_FALSE(mHuman.FindRollPoint(point, nullptr, false));
}
}  // namespace

namespace
{
// The script comes before the humans, whose machines are the process's first.
struct TargetScript
{
    tw_test::ScratchDir mScratch;
    target_test::EventBindings mBindings;
    target_test::ScriptImage mImage;
};

// Bases are built from left to right and destroyed in reverse, so the script is there before the
// fixture's humans and outlasts them. Swapping the two bases would break that order.
class HumanOpensTarget : public TargetScript, public execute_test::Fixture<Player>
{
protected:
    // The order given in the test is 621, but the row it plays is 405, so 405 is the one the
    // fixture is built with.
    HumanOpensTarget() : Fixture({405})
    {
        mTarget.Bind("Lamp");
        mTarget.mpVMCore = &mTarget;
        mTarget.mulActionFlags = RZTargetAction::kOpen;
        mTarget.GetSprite()->SetLocation(RZLocation(KWGeoPoint2D(130.0f, 100.0f), 0, nullptr));
        mTarget.GetSprite()->ComputePositionAll();
    }
    void Restart(Player& human) override
    {
        Fixture::Restart(human);
        human.GetSprite()->mulCurrentAnimation = kNoAnimation;
        target_test::Events().clear();
    }
    RZElementTarget mTarget;
};
}  // namespace

TEST_F(HumanOpensTarget, OpeningRaisesActivatedByOpenAtTheActionDoneFrame)
{
    RZSequenceElement* p = With(&mTarget, {621, 601}, 64);
    std::vector<size_t> vecEvents;
    const RZOrder* pFirst = p->GetCurrentOrder();
    // The loop ticks by hand because the number of events is wanted after each tick. It stops when
    // the element moves on to 601 or is no longer running, and the limit of 8 results keeps an
    // order that never ends from hanging the test.
    while (mHuman.mvecResults.size() < 8 && p->GetCurrentOrder() == pFirst && p->mulState == kRunning)
    {
        mHuman.Hourglass();
        vecEvents.push_back(target_test::Events().size());
    }
    EXPECT_EQ(mHuman.mvecResults, (std::vector<uint32_t>{1, 2, 0, 3}));
    EXPECT_EQ(vecEvents, (std::vector<size_t>{0, 0, 1, 1}));
    ASSERT_EQ(target_test::Events().size(), 1u);
    EXPECT_EQ(target_test::Events()[0].mslEvent, target_test::kOpen);
    EXPECT_EQ(target_test::Events()[0].mulHandle, target_test::HandleOf(&mHuman));
    EXPECT_EQ(target_test::Events()[0].mpThis, static_cast<RZLevelElement*>(&mTarget));
    EXPECT_EQ(mHuman.GetSprite()->mulCurrentAnimation, 405u);
    p->SetState(kStopped, 1);

    // Without scripts the row still plays, and raises nothing.
    gGlobalOptions.mbScripts = false;
    p = With(&mTarget, {621, 601}, 64);
    PlayFirst(p);
    EXPECT_EQ(mHuman.mvecResults, (std::vector<uint32_t>{1, 2, 0, 3}));
    EXPECT_TRUE(target_test::Events().empty());
    p->SetState(kStopped, 1);
    // The options are global and outlive this test, so the switch is put back for whatever runs
    // next.
    gGlobalOptions.mbScripts = true;

    // Opening something that is no target plays the row alone.
    p = With(&mPartner, {621, 601}, 64);
    PlayFirst(p);
    EXPECT_EQ(mHuman.mvecResults, (std::vector<uint32_t>{1, 2, 0, 3}));
    EXPECT_TRUE(target_test::Events().empty());
    p->SetState(kStopped, 1);
}
