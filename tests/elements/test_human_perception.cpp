// A human's perception in a small level: the sighting build-up tick by
// tick and its reports, who sees whom behind, under the truce and when
// invisible, what a player character reads on every visible tick, hearing
// across floors, the produced noise, the direct tests of the brains, and
// an update that stays sound while its handlers delete and add entries.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <memory>
#include <vector>

#include "AllocationWatch.h"
#include "RZElementActorHuman.h"
#include "RZElementObject.h"
#include "RZElementsArtificialIntelligence.h"
#include "RZElementsEngine.h"
#include "RZLevelScript.h"
#include "RZSightObstacle.h"
#include "RZStateHuman.h"
#include "sprites/PositionTestSupport.h"
#include "TwInertElement.h"

namespace
{
using position_test::Rectangle;

// Equality compares the element by address, which lets a whole vector of reports be checked with
// one EXPECT_EQ, order included. The pointer does not own the element, so the humans and objects
// must outlive the comparison.
struct Report
{
    char mcKind;  // D detected, L lost, H heard, N no longer heard
    RZElement* mpElement;
    bool operator==(const Report& other) const { return mcKind == other.mcKind && mpElement == other.mpElement; }
};

// A human of the given type word with its pure operations answered, the
// hooks of the later kinds settable and every report recorded.
class Human : public RZElementActorHuman
{
public:
    // The state and the profile are members of this class and exist only once the base constructor
    // has finished, so they are linked in the body. InitViewRange comes after the links because
    // the range depends on the profile's observation value.
    explicit Human(uint32_t ulType) : RZElementActorHuman(ulType, true)
    {
        mState.mpProfile = &mProfile;
        mpStateHuman = &mState;
        InitViewRange();
        mpSprite->mulHeading = 4;  // east
    }
    // Members are destroyed before the base destructor runs, so the base must not be left holding
    // the address of mState.
    ~Human() override { mpStateHuman = nullptr; }

    void Render(uint32_t, const KWGeoBoundingBox2D&, const KWGeoVector2D&, uint32_t) override {}
    void InitializeFromProtoStream(KWFile&) override {}
    uint32_t GetCamp() const override { return mulCamp; }
    bool MatchesFlags(uint16_t) override { return true; }
    bool IsCop() const override { return mbCop; }
    RZElementActorHuman* GetEscorter() const override { return mpEscorter; }
    // Called on the human being looked at, with the observer as argument. The list therefore holds
    // those who read this human, one element per reading.
    void DetectAttitude(RZElementActorHuman* pHuman) override
    {
        if (mbRecord)
            mvecAttitudeBy.push_back(pHuman);
    }

    // Sight reports pass the list entry on to mOnReport, hearing reports pass null instead. A hook
    // that uses the entry has to check the kind first.
    void HandleDetectedDetectable(RZDetectable* p) override { Record('D', p->mpElement, p); }
    void HandleLostDetectable(RZDetectable* p) override { Record('L', p->mpElement, p); }
    void HandleHearedEnemy(RZElementActorHuman* p) override { Record('H', p, nullptr); }
    void HandleNotHearedEnemy(RZElementActorHuman* p) override { Record('N', p, nullptr); }

    // Each call sets heading and sector anew: left out, they become east and no sector, whatever
    // was set before. The position is recomputed after the location is set and before anything
    // measures from it.
    void PlaceAt(float fX, float fY, uint32_t ulHeading = 4, RZSector* pSector = nullptr)
    {
        mpSprite->SetLocation(RZLocation(KWGeoPoint2D(fX, fY), 0, pSector));
        mpSprite->ComputePositionAll();
        mpSprite->mulHeading = ulHeading;
    }
    // Gives the first entry for the element in the list of that type, or null. The pointer goes
    // into the list's own storage, so fetch it again after entries were added or removed.
    RZDetectable* Entry(RZElement* pElement, RZdetectableType type)
    {
        for (int32_t sl = 0; sl < mlDetectables[type].Size(); ++sl)
            if (mlDetectables[type][sl].mpElement == pElement)
                return &mlDetectables[type][sl];
        return nullptr;
    }

    RZStateHuman mState;
    RZProfileHuman mProfile;
    uint32_t mulCamp = 0;
    bool mbCop = false;
    RZElementActorHuman* mpEscorter = nullptr;
    std::vector<RZElementActorHuman*> mvecAttitudeBy;
    // When false, neither reports nor attitude readings are stored, but mOnReport still runs. The
    // allocation test needs this, since push_back would itself allocate inside an update.
    bool mbRecord = true;
    std::vector<Report> mvecReports;
    // Runs inside a report, after it is recorded.
    std::function<void(char, RZElement*, RZDetectable*)> mOnReport;

private:
    // The report stores the element and not the entry, so it stays valid when the hook deletes
    // that entry. Recording first also keeps the order right if the hook causes further reports.
    void Record(char cKind, RZElement* pElement, RZDetectable* pEntry)
    {
        if (mbRecord)
            mvecReports.push_back({cKind, pElement});
        if (mOnReport)
            mOnReport(cKind, pElement, pEntry);
    }
};

// A scripted target: only its sprite and kind matter here.
class Target : public tw_test::InertElement<RZElement>
{
public:
    Target() : InertElement(RZElementType::kFXTarget, true) {}
};

// Humans are script machines: their natives need the bindings.
class Bindings : public RZLevelScript
{
public:
    // Registers itself in a static pointer for as long as it lives, so only one may exist at a
    // time; the fixture owns it and declares it first, which makes it the last member destroyed.
    Bindings() { mpScript = this; }
    ~Bindings() override { mpScript = nullptr; }
    bool InitializeStaticExtensions() override { return true; }
};

// Floors split at a map y; the truce switch.
class World : public RZElementsEngine
{
public:
    World() { mpEngine = this; }
    ~World() override { mpEngine = nullptr; }
    bool IsPoliceTruce() const override { return mbTruce; }
    // A smaller map y means the upper floor. With a split at 450, y 380 is on floor 1 and y 500 on
    // floor 0. The default of -1 puts every y from 0 up on floor 0, so floors play no part unless
    // a test sets the split.
    uint32_t GetFloor(float fMapY) const override { return fMapY < mfUpperFloorBelow ? 1 : 0; }
    bool mbTruce = false;
    float mfUpperFloorBelow = -1.0f;
};

// Counterpart of Human::PlaceAt for objects and targets: no heading, and always without a sector.
template <class T>
void Place(T& element, float fX, float fY)
{
    element.GetSprite()->SetLocation(RZLocation(KWGeoPoint2D(fX, fY), 0, nullptr));
    element.GetSprite()->ComputePositionAll();
}

// The members are built before the constructor body lays out the level, and the humans are locals
// of the tests, so they are gone before the world, the level and the bindings are destroyed.
class Perception : public ::testing::Test
{
protected:
    Perception()
    {
        // A tall wall from (600, 300) to (610, 700), and an area that can be made a ledge.
        mLevel.AddPrism(Rectangle(600, 300, 610, 700), 0.0f, 200.0f, RZSightObstacleType::kSight);
        mpArea = mLevel.AddRoom(Rectangle(0, 0, 1000, 1000));
        mLevel.Finish();
    }
    // The mode is static and would carry over into the next test. Resetting it here also works
    // when a failed ASSERT leaves the test early.
    ~Perception() override { RZElementsArtificialIntelligence::mbGoldenEyeMode = false; }

    // A human made after the level, so that it knows the grid.
    std::unique_ptr<Human> Make(uint32_t ulType, float fX, float fY, uint32_t ulHeading = 4)
    {
        auto p = std::make_unique<Human>(ulType);
        p->PlaceAt(fX, fY, ulHeading);
        return p;
    }
    // Runs the update iTicks times and returns the build-up counter after each one. The seen
    // element must already have an entry in list 0 and keep it, because the result of Entry is
    // used without a null check.
    static std::vector<uint16_t> Ticks(Human& seer, RZElement* pSeen, int iTicks)
    {
        std::vector<uint16_t> vec;
        for (int i = 0; i < iTicks; ++i)
        {
            seer.UpdateDetection(false);
            vec.push_back(seer.Entry(pSeen, 0)->muwCounter);
        }
        return vec;
    }

    Bindings mBindings;
    position_test::SmallLevel mLevel{16, 16};
    RZSectorMotionArea* mpArea = nullptr;
    World mWorld;
};

// At visibility 0.5 the counter grows by 450 a tick: 450, 900, then 1350 held at the limit of
// 1000. Reaching the limit marks the enemy as seen and gives one report; staying there on the
// fourth tick gives none.
TEST_F(Perception, HalfVisibleEnemyIsSeenOnTheThirdTickAndLostBehindTheWall)
{
    auto pNPC = Make(RZElementType::kSoldier, 300, 500);
    auto pPC = Make(RZElementType::kPC, 450, 500);
    pPC->mfIllumination = 0.5f;  // discretion 0: range factor 1, so 150 of 300 is half
    pNPC->AddDetectable(pPC.get(), 0);

    EXPECT_EQ(Ticks(*pNPC, pPC.get(), 2), (std::vector<uint16_t>{450, 900}));
    EXPECT_FALSE(pNPC->IsEnemySeen(0));
    EXPECT_TRUE(pNPC->mvecReports.empty());
    EXPECT_EQ(Ticks(*pNPC, pPC.get(), 2), (std::vector<uint16_t>{1000, 1000}));
    EXPECT_TRUE(pNPC->IsEnemySeen(0));
    EXPECT_EQ(pNPC->mvecReports, (std::vector<Report>{{'D', pPC.get()}}));

    // The distance is now 400 while the range for someone already seen is 300 * 1.5 = 450, so only
    // the wall can explain the loss. The counter falls to 0 in a single tick instead of running
    // down.
    pPC->PlaceAt(700, 500);  // beyond the wall, well inside the seen range of 450
    pNPC->UpdateDetection(false);
    EXPECT_EQ(pNPC->mvecReports, (std::vector<Report>{{'D', pPC.get()}, {'L', pPC.get()}}));
    EXPECT_EQ(pNPC->Entry(pPC.get(), 0)->muwCounter, 0);
    EXPECT_FALSE(pNPC->IsEnemySeen(0));
}

// The seer stands at x 300 facing east and the other is placed to the west of it. The cases
// enclose the limits: between 20 and 30 for a soldier, between 45 and 55 for a player character.
TEST_F(Perception, WhoSeesWhatStandsBehind)
{
    struct Case
    {
        const char* pszWhat;
        uint32_t mulSeer;
        float mfBehind;
        bool mbSeen;
    };
    const Case cases[] = {
        {"NPC, 30 behind", RZElementType::kSoldier, 30, false},
        {"NPC, 20 behind", RZElementType::kSoldier, 20, true},
        {"civilian, 20 behind", RZElementType::kCivilian, 20, true},
        {"PC, 45 behind", RZElementType::kPC, 45, true},
        {"PC, 55 behind", RZElementType::kPC, 55, false},
    };
    for (const Case& c : cases)
    {
        auto pSeer = Make(c.mulSeer, 300, 500);
        // The other is of the opposing kind, so the same table serves soldiers, civilians and
        // player characters as seers.
        auto pOther = Make(c.mulSeer == RZElementType::kPC ? RZElementType::kSoldier : RZElementType::kPC,
                           300 - c.mfBehind, 500);
        pSeer->AddDetectable(pOther.get(), 0);
        EXPECT_EQ(pSeer->ComputeSubjectiveVisibility(pSeer->Entry(pOther.get(), 0)) > 0.0f, c.mbSeen) << c.pszWhat;
    }
    // Near, but the wall is between.
    auto pNPC = Make(RZElementType::kSoldier, 612, 500);
    // The two are 14 apart, close enough to be noticed behind the back, but the wall from x 600 to
    // 610 stands between 598 and 612. Closeness does not replace a free line of sight.
    auto pPC = Make(RZElementType::kPC, 598, 500);
    pNPC->AddDetectable(pPC.get(), 0);
    EXPECT_EQ(pNPC->ComputeSubjectiveVisibility(pNPC->Entry(pPC.get(), 0)), 0.0f);
}

// Most rows put the target at half of the scaled range and expect 0.5. Unlit, the range is 300 *
// 0.3 = 90, so 45 gives 0.5 and 95 gives nothing; with factor 1.5 it is 450 and 225 gives 0.5.
TEST_F(Perception, DiscretionAndLightSetTheRange)
{
    struct Case
    {
        const char* pszWhat;
        uint32_t mulTarget;
        float mfLight;
        int32_t mslDiscretion;
        // A target seen before gets the factor 1.5 whatever its light and discretion: the row for
        // it has no light and discretion 9. Being dead only takes the discretion away, so the
        // light still counts.
        bool mbSeenBefore, mbDead;
        float mfDistance;
        float mfVisibility;
    };
    // The seer's range is 300; the factor scales it.
    const Case cases[] = {
        {"unlit, discreet 0: 0.3", RZElementType::kPC, 0.0f, 0, false, false, 45, 0.5f},
        {"unlit, beyond 90", RZElementType::kPC, 0.0f, 0, false, false, 95, 0.0f},
        {"lit, discreet 5: 1.0", RZElementType::kPC, 1.0f, 5, false, false, 150, 0.5f},
        {"lit, discreet 0: 1.5", RZElementType::kPC, 1.0f, 0, false, false, 225, 0.5f},
        {"already seen: 1.5", RZElementType::kPC, 0.0f, 9, true, false, 225, 0.5f},
        {"a dead one is not discreet", RZElementType::kPC, 1.0f, 5, false, true, 225, 0.5f},
        {"a civilian is not discreet", RZElementType::kCivilian, 1.0f, 5, false, false, 225, 0.5f},
    };
    for (const Case& c : cases)
    {
        auto pSeer = Make(c.mulTarget == RZElementType::kPC ? RZElementType::kSoldier : RZElementType::kPC, 100, 500);
        // Set by hand because a player character starts with 450, and the civilian row has one as
        // its seer; the distances in the table hold for 300 only.
        pSeer->mfViewRange = 300.0f;
        auto pTarget = Make(c.mulTarget, 100 + c.mfDistance, 500);
        pTarget->mfIllumination = c.mfLight;
        pTarget->mProfile.maslValues[RZHumanValue::kDiscretion] = c.mslDiscretion;
        if (c.mbDead)
            pTarget->mState.mslLifePoints = 0;
        pSeer->AddDetectable(pTarget.get(), 0);
        RZDetectable* pEntry = pSeer->Entry(pTarget.get(), 0);
        // The visibility depends on what the entry remembers, so the flag has to be set before the
        // call.
        pEntry->mbSeen = c.mbSeenBefore;
        EXPECT_NEAR(pSeer->ComputeSubjectiveVisibility(pEntry), c.mfVisibility, 1e-4f) << c.pszWhat;
    }
}

// The expected values follow 450 + 50 per point for a player character (2 points: 550) and 300 +
// 50 per point for a soldier (3 points: 450). A civilian stays at 300 even with 4 points.
TEST_F(Perception, ViewRangeByKindAndObservation)
{
    struct Case
    {
        uint32_t mulType;
        int32_t mslObservation;
        float mfRange;
    };
    const Case cases[] = {{RZElementType::kPC, 0, 450},       {RZElementType::kPC, 2, 550},
                          {RZElementType::kSoldier, 3, 450},  {RZElementType::kSoldier, 0, 300},
                          {RZElementType::kCivilian, 4, 300}};
    for (const Case& c : cases)
    {
        auto p = Make(c.mulType, 0, 0);
        p->mProfile.maslValues[RZHumanValue::kObservation] = c.mslObservation;
        // The constructor has already computed a range from the initial profile. The range is a
        // stored value, so a later change of observation counts only after this call.
        p->InitViewRange();
        EXPECT_EQ(p->mfViewRange, c.mfRange) << c.mulType << " " << c.mslObservation;
    }
}

TEST_F(Perception, PoliceTruceKeepsCopsFromSeeingCampOne)
{
    struct Case
    {
        bool mbTruce, mbCop;
        uint32_t mulSeer, mulCamp;
        bool mbSeen;
    };
    // The first row meets all the conditions: truce, cop, soldier as seer, camp 1. Each row after
    // it changes just one of them, and that alone is enough for the player character to be seen
    // again.
    const Case cases[] = {
        {true, true, RZElementType::kSoldier, 1, false},  {true, true, RZElementType::kSoldier, 0, true},
        {false, true, RZElementType::kSoldier, 1, true},  {true, false, RZElementType::kSoldier, 1, true},
        {true, true, RZElementType::kCivilian, 1, true},
    };
    for (const Case& c : cases)
    {
        mWorld.mbTruce = c.mbTruce;
        auto pSeer = Make(c.mulSeer, 300, 500);
        pSeer->mbCop = c.mbCop;
        auto pPC = Make(RZElementType::kPC, 350, 500);
        pPC->mulCamp = c.mulCamp;
        pSeer->AddDetectable(pPC.get(), 0);
        EXPECT_EQ(pSeer->ComputeSubjectiveVisibility(pSeer->Entry(pPC.get(), 0)) > 0.0f, c.mbSeen)
            << c.mbTruce << c.mbCop << " " << c.mulSeer << " camp " << c.mulCamp;
    }
}

// The civilian stands 100 behind the player character, beyond the 50 or so that it notices behind
// its back. Only the escorter changes between the two checks, so the visibility must come from
// that link.
TEST_F(Perception, AnEscortedCivilianIsSeenAllAround)
{
    auto pPC = Make(RZElementType::kPC, 300, 500);
    auto pCivilian = Make(RZElementType::kCivilian, 200, 500);
    pPC->AddDetectable(pCivilian.get(), 0);
    RZDetectable* pEntry = pPC->Entry(pCivilian.get(), 0);
    EXPECT_EQ(pPC->ComputeSubjectiveVisibility(pEntry), 0.0f);
    pCivilian->mpEscorter = pPC.get();
    EXPECT_GT(pPC->ComputeSubjectiveVisibility(pEntry), 0.0f);
}

// Holding someone as hostile means having it in list 0. The soldier has such an entry and the
// stranger has none, which is the difference that matters between these two soldiers.
TEST_F(Perception, AnInvisibleHumanEscapesThoseWhoHoldItAsHostile)
{
    auto pNPC = Make(RZElementType::kSoldier, 300, 500);
    auto pStranger = Make(RZElementType::kSoldier, 300, 520);
    auto pPC = Make(RZElementType::kPC, 350, 500);
    pPC->mulActionState = 3;  // running: loud
    pPC->RefreshProducedNoise();
    pPC->mfIllumination = 1.0f;
    pPC->mbInvisible = true;
    pNPC->AddDetectable(pPC.get(), 0);

    // Three ticks would be enough to see and report a lit human at this distance, as the two ticks
    // at the end of the test show.
    for (int i = 0; i < 3; ++i)
        pNPC->UpdateDetection(false);
    EXPECT_TRUE(pNPC->mvecReports.empty());
    EXPECT_EQ(pNPC->Entry(pPC.get(), 0)->muwCounter, 0);
    EXPECT_FALSE(pNPC->CanHear(pPC.get(), 0.0f));
    EXPECT_FALSE(pNPC->IsDetecting180Degrees(pPC.get()));
    EXPECT_FALSE(pNPC->IsDetecting360Degrees(pPC.get()));
    // Someone who does not hold it as hostile still perceives it.
    EXPECT_TRUE(pStranger->IsDetecting360Degrees(pPC.get()));
    EXPECT_TRUE(pStranger->CanHear(pPC.get(), 0.0f));

    // Nothing was built up while it was invisible, so sight starts from 0: the noise is reported
    // on the first tick and the sighting on the second.
    pPC->mbInvisible = false;
    for (int i = 0; i < 2; ++i)
        pNPC->UpdateDetection(false);
    EXPECT_EQ(pNPC->mvecReports, (std::vector<Report>{{'H', pPC.get()}, {'D', pPC.get()}}));
}

// Attitude is read as soon as something is visible, not only once it is fully seen: after two
// ticks the soldier's counter is 900, below the 1000 of a sighting, yet there are two readings.
TEST_F(Perception, APlayerCharacterReadsSoldiersAndObjectsOnEveryVisibleTick)
{
    auto pPC = Make(RZElementType::kPC, 300, 500);
    auto pSoldier = Make(RZElementType::kSoldier, 525, 500);  // half of the range of 450
    pSoldier->mfIllumination = 0.5f;
    auto pCivilian = Make(RZElementType::kCivilian, 400, 520);
    RZElementObject object(RZElementType::kObject, true);
    Place(object, 400, 480);
    pPC->AddDetectable(pSoldier.get(), 0);
    pPC->AddDetectable(pCivilian.get(), 0);
    pPC->AddDetectable(&object, 2);

    pPC->UpdateDetection(false);
    pPC->UpdateDetection(false);
    EXPECT_EQ(pPC->Entry(pSoldier.get(), 0)->muwCounter, 900);
    EXPECT_EQ(pSoldier->mvecAttitudeBy, (std::vector<RZElementActorHuman*>{pPC.get(), pPC.get()}));
    EXPECT_TRUE(pCivilian->mvecAttitudeBy.empty());
    EXPECT_EQ(object.mpDetector, pPC.get());

    // An NPC reads nobody's attitude; an object in a hand is not looked at.
    auto pNPC = Make(RZElementType::kSoldier, 300, 520);
    // This soldier sees the other one as well, so an NPC that read attitudes would raise the count
    // below to 4. The third reading is the player character's.
    pNPC->AddDetectable(pSoldier.get(), 0);
    pNPC->AddDetectable(&object, 2);
    // Cleared so that a new detection by either seer would show. Being held stops the object from
    // getting a detector but leaves the build-up of the entry as it was.
    object.mpDetector = nullptr;
    object.mpHolder = pCivilian.get();
    pPC->UpdateDetection(false);
    pNPC->UpdateDetection(false);
    EXPECT_EQ(pSoldier->mvecAttitudeBy.size(), 3u);
    EXPECT_EQ(object.mpDetector, nullptr);
    EXPECT_EQ(pPC->Entry(&object, 2)->muwCounter, 1000);  // kept while held
    object.mpHolder = nullptr;
}

// Unlike humans, objects and targets have no partial visibility: at a distance of 200 the result
// is still exactly 1, and otherwise it is 0.
TEST_F(Perception, ObjectsAndTargetsAreSeenWholeOrNot)
{
    auto pPC = Make(RZElementType::kPC, 300, 500);
    auto pNPC = Make(RZElementType::kSoldier, 300, 540);
    RZElementObject object(RZElementType::kObject, true);
    Place(object, 500, 500);  // far in the range: still seen whole
    Target target;
    Place(target, 500, 540);
    target.GetSprite()->mulCurrentAnimation = 0;
    for (Human* p : {pPC.get(), pNPC.get()})
    {
        // The second argument chooses the list: 0 for enemies, 1 for comrades and bodies, 2 for
        // objects, 3 for targets. Entry must be asked with the same number.
        p->AddDetectable(&object, 2);
        p->AddDetectable(&target, 3);
    }
    EXPECT_EQ(pPC->ComputeSubjectiveVisibility(pPC->Entry(&object, 2)), 1.0f);
    EXPECT_EQ(pPC->ComputeSubjectiveVisibility(pPC->Entry(&target, 3)), 1.0f);
    // A target still at animation 0 is seen by player characters only.
    EXPECT_EQ(pNPC->ComputeSubjectiveVisibility(pNPC->Entry(&target, 3)), 0.0f);
    target.GetSprite()->mulCurrentAnimation = 1;
    EXPECT_EQ(pNPC->ComputeSubjectiveVisibility(pNPC->Entry(&target, 3)), 1.0f);

    // Once seen, a player character keeps an object in view when it turns away.
    pPC->PlaceAt(300, 500, 12);
    EXPECT_EQ(pPC->ComputeSubjectiveVisibility(pPC->Entry(&object, 2)), 0.0f);
    pPC->Entry(&object, 2)->mbSeen = true;
    EXPECT_EQ(pPC->ComputeSubjectiveVisibility(pPC->Entry(&object, 2)), 1.0f);
    // An inactive object is not seen even when the seen flag is set, so the memory of it does not
    // keep it in view.
    object.mbActive = false;
    EXPECT_EQ(pPC->ComputeSubjectiveVisibility(pPC->Entry(&object, 2)), 0.0f);
}

// The target is also 100 to the side in y, which rules out the small range in which a soldier
// notices what is close behind.
TEST_F(Perception, OnALedgeAHumanSeesALittleBehindItsShoulder)
{
    // The target is 30 behind the body; on the ledge the eye moves 30 ahead,
    // so it lies 60 behind the eye: within the ledge's 80.
    auto pNPC = Make(RZElementType::kSoldier, 300, 500);
    auto pPC = Make(RZElementType::kPC, 270, 600);
    pPC->mfIllumination = 1.0f;
    pNPC->AddDetectable(pPC.get(), 0);
    pNPC->PlaceAt(300, 500, 4, mpArea);
    EXPECT_EQ(pNPC->ComputeSubjectiveVisibility(pNPC->Entry(pPC.get(), 0)), 0.0f);
    // The flag is set on the area after the human was placed in it, and the next query already
    // reflects it: the ledge is looked up through the sector each time, not copied at placing.
    mpArea->mbCornice = true;
    EXPECT_GT(pNPC->ComputeSubjectiveVisibility(pNPC->Entry(pPC.get(), 0)), 0.0f);
}

// The difference of 120 in y counts as 146, because map y is stretched in distances. A running
// noise of 150 just reaches that far, a walking noise of 50 does not.
TEST_F(Perception, HearingAcrossFloorsAndItsReports)
{
    auto pNPC = Make(RZElementType::kSoldier, 300, 500);
    auto pPC = Make(RZElementType::kPC, 300, 380, 8);  // behind the NPC's line of sight, in earshot
    pNPC->AddDetectable(pPC.get(), 0);
    pNPC->mbRecord = true;

    pPC->mulActionState = 3;  // running: 150
    // The noise is stored in mProducedNoise, so this call has to follow each change of the action
    // state.
    pPC->RefreshProducedNoise();
    pNPC->UpdateDetection(false);
    // The noise goes on during the second tick, but hearing is reported only when it begins, so
    // the list still holds a single report.
    pNPC->UpdateDetection(false);
    EXPECT_EQ(pNPC->mvecReports, (std::vector<Report>{{'H', pPC.get()}}));
    EXPECT_TRUE(pNPC->Entry(pPC.get(), 0)->mbHeard);

    pPC->mulActionState = 2;  // walking: 50, the distance is 146
    pPC->RefreshProducedNoise();
    pNPC->UpdateDetection(false);
    EXPECT_EQ(pNPC->mvecReports, (std::vector<Report>{{'H', pPC.get()}, {'N', pPC.get()}}));

    // Running again, but a floor apart.
    pPC->mulActionState = 3;
    pPC->RefreshProducedNoise();
    // The split at 450 puts the player character at y 380 on floor 1 and the soldier at y 500 on
    // floor 0. The noise is still within reach, so the floor alone decides.
    mWorld.mfUpperFloorBelow = 450.0f;
    EXPECT_FALSE(pNPC->CanHear(pPC.get(), 0.0f));
    mWorld.mfUpperFloorBelow = -1.0f;
    EXPECT_TRUE(pNPC->CanHear(pPC.get(), 0.0f));
    EXPECT_FALSE(pNPC->CanHear(pPC.get(), 200.0f));
    // The noise, floor and distance are those just heard, so only the loss of consciousness makes
    // the soldier deaf.
    pNPC->mState.mbUnconscious = true;
    EXPECT_FALSE(pNPC->CanHear(pPC.get(), 0.0f));
}

// A soldier makes three times the noise of a player character in the same row values, 150 against
// 50. An inactive human and action state 1 give a radius of 0.
TEST_F(Perception, ProducedNoiseFollowsTheHuman)
{
    struct Case
    {
        uint32_t mulType, mulState, mulPosture, mulMaterial;
        bool mbActive;
        uint16_t muwRadius;
    };
    const Case cases[] = {
        {RZElementType::kPC, 2, 2, 5, true, 50},     {RZElementType::kSoldier, 2, 2, 5, true, 150},
        {RZElementType::kPC, 3, 1, 3, true, 75},     {RZElementType::kCivilian, 3, 1, 0, true, 450},
        {RZElementType::kPC, 3, 1, 3, false, 0},     {RZElementType::kPC, 1, 1, 5, true, 0},
    };
    for (const Case& c : cases)
    {
        auto p = Make(c.mulType, 123, 456);
        p->GetSprite()->mv3Position3D.z = 7.0f;
        p->mulActionState = c.mulState;
        p->GetSprite()->SetPosture(c.mulPosture);
        p->GetSprite()->SetMaterial(c.mulMaterial);
        p->mbActive = c.mbActive;
        p->RefreshProducedNoise();
        EXPECT_EQ(p->mProducedNoise.muwRadius, c.muwRadius) << c.mulType << " " << c.mulState << " " << c.mulMaterial;
        // Checked for the silent rows as well: place, height, kind and source are filled in even
        // when the radius is 0.
        EXPECT_EQ(p->mProducedNoise.mLocation.x, 123.0f);
        EXPECT_EQ(p->mProducedNoise.mfHeight, 7.0f);
        EXPECT_EQ(p->mProducedNoise.mulType, RZNoiseKind::kHuman);
        EXPECT_EQ(p->mProducedNoise.mpSource, p.get());
    }
}

// Noises are passed in directly and the soldier has no entries, so this overload works without any
// list, unlike the reports of the update.
TEST_F(Perception, NoiseEventsAreHeardByKindFloorAndDistance)
{
    auto pNPC = Make(RZElementType::kSoldier, 300, 500);
    struct Case
    {
        const char* pszWhat;
        float mfX, mfY, mfHeight;
        RZnoiseType mulKind;
        uint16_t muwRadius;
        bool mbFloors;  // the floors split at y 450
        bool mbHeard;
    };
    // The stretched y makes 80 count as about 97, which is out of reach for 90. In the row from
    // above, 440 + 60 = 500 puts the source straight over the soldier, so only the height lies
    // between them and 70 is enough. A noise exactly at the soldier's own point is not heard.
    const Case cases[] = {
        {"near", 350, 500, 0, 0, 100, false, true},
        {"kind 6", 350, 500, 0, 6, 100, false, false},
        {"out of reach", 450, 500, 0, 1, 100, false, false},
        {"stretched y", 300, 420, 0, 1, 90, false, false},
        {"at the very point", 300, 500, 0, 3, 100, false, false},
        {"from above: the map y is raised by the height", 300, 440, 60, 3, 70, false, true},
        {"same place, other floor", 300, 420, 0, 1, 300, true, false},
        {"same place, one floor", 300, 420, 0, 1, 300, false, true},
    };
    for (const Case& c : cases)
    {
        mWorld.mfUpperFloorBelow = c.mbFloors ? 450.0f : -1.0f;
        RZnoise noise;
        noise.mLocation = RZLocation(KWGeoPoint2D(c.mfX, c.mfY), 0, nullptr);
        noise.mfHeight = c.mfHeight;
        noise.mulType = c.mulKind;
        noise.muwRadius = c.muwRadius;
        EXPECT_EQ(pNPC->CanHear(&noise), c.mbHeard) << c.pszWhat;
    }
}

// These tests take an element that need not be in any list. The first accepts what is ahead or
// close behind, the second ignores the heading; both need a free line of sight and a distance
// within 300.
TEST_F(Perception, DirectTestsOfTheBrains)
{
    auto pNPC = Make(RZElementType::kSoldier, 300, 500);
    struct Case
    {
        const char* pszWhat;
        float mfX, mfY;
        bool mb180, mb360;
    };
    const Case cases[] = {
        {"ahead", 500, 500, true, true},
        {"30 behind", 270, 500, false, true},
        {"20 behind", 280, 500, true, true},
        {"far behind", 100, 500, false, true},
        {"beyond 300, though in the view range", 590, 650, false, false},
    };
    // Widened so that the view range cannot be what refuses the last case: it is 290 away in x and
    // 150 in y, more than 300 but less than 600.
    pNPC->mfViewRange = 600.0f;
    for (const Case& c : cases)
    {
        auto pPC = Make(RZElementType::kPC, c.mfX, c.mfY);
        EXPECT_EQ(pNPC->IsDetecting180Degrees(pPC.get()), c.mb180) << c.pszWhat;
        EXPECT_EQ(pNPC->IsDetecting360Degrees(pPC.get()), c.mb360) << c.pszWhat;
    }
    // The two are 100 apart with the wall between them, well within 300, so the refusals are due
    // to the wall.
    auto pBeside = Make(RZElementType::kSoldier, 550, 500);
    auto pBeyond = Make(RZElementType::kPC, 650, 500);
    EXPECT_FALSE(pBeside->IsDetecting180Degrees(pBeyond.get()));
    EXPECT_FALSE(pBeside->IsDetecting360Degrees(pBeyond.get()));
    RZElementObject object(RZElementType::kObject, true);
    Place(object, 150, 500);
    EXPECT_TRUE(pNPC->IsDetecting360Degrees(&object));
    Place(object, 650, 500);
    EXPECT_FALSE(pBeside->IsDetecting360Degrees(&object));
    // 50 behind the soldier, who faces east, and on its own side of the wall: seen by the test
    // that ignores the heading.
    Place(object, 500, 500);
    EXPECT_TRUE(pBeside->IsDetecting360Degrees(&object));
    // The object goes back to the place where it was found at the start; only the perceiving value
    // differs.
    pNPC->mulPerceiving = 0;
    Place(object, 150, 500);
    EXPECT_FALSE(pNPC->IsDetecting360Degrees(&object));
}

// Once perceiving is switched off, an ordinary update leaves the entries alone, and a forced one
// brings them up to date and reports the losses. Within that update the loss of sight comes before
// the loss of hearing.
TEST_F(Perception, WhenPerceptionStopsEverythingIsReportedLost)
{
    auto pNPC = Make(RZElementType::kSoldier, 300, 500);
    auto pPC = Make(RZElementType::kPC, 350, 500);
    pPC->mulActionState = 3;
    pPC->RefreshProducedNoise();
    pPC->mfIllumination = 1.0f;
    pNPC->AddDetectable(pPC.get(), 0);
    for (int i = 0; i < 2; ++i)
        pNPC->UpdateDetection(false);
    ASSERT_EQ(pNPC->mvecReports, (std::vector<Report>{{'H', pPC.get()}, {'D', pPC.get()}}));

    pNPC->mulPerceiving = 0;
    pNPC->UpdateDetection(false);  // not forced: nothing happens
    EXPECT_EQ(pNPC->mvecReports.size(), 2u);
    // A perceiving value of 0 ends sight but not hearing in a forced update. Unconsciousness is
    // what ends the hearing, and without it the last report would not come.
    pNPC->mState.mbUnconscious = true;
    pNPC->UpdateDetection(true);
    EXPECT_EQ(pNPC->mvecReports, (std::vector<Report>{{'H', pPC.get()},
                                                      {'D', pPC.get()},
                                                      {'L', pPC.get()},
                                                      {'N', pPC.get()}}));
}

// Both stand 50 apart and face each other, since heading 12 is west, so either would start to
// build up the other on the first tick. The mode stops only the soldier.
TEST_F(Perception, GoldenEyeHidesThePlayerCharactersFromNPCsOnly)
{
    RZElementsArtificialIntelligence::mbGoldenEyeMode = true;
    auto pNPC = Make(RZElementType::kSoldier, 300, 500);
    auto pPC = Make(RZElementType::kPC, 350, 500, 12);
    pNPC->AddDetectable(pPC.get(), 0);
    pPC->AddDetectable(pNPC.get(), 0);
    pNPC->UpdateDetection(false);
    pPC->UpdateDetection(false);
    EXPECT_EQ(pNPC->Entry(pPC.get(), 0)->muwCounter, 0);
    EXPECT_GT(pPC->Entry(pNPC.get(), 0)->muwCounter, 0);
}

TEST_F(Perception, ListOperations)
{
    auto pNPC = Make(RZElementType::kSoldier, 300, 500);
    auto pBody = Make(RZElementType::kSoldier, 350, 500);
    auto pPC = Make(RZElementType::kPC, 350, 500);

    // A body registered for everybody is kept once in the comrades' list.
    pNPC->AddDetectable(pBody.get(), 1);
    // Lists normally accept duplicates, so the size grows to 2. The check for an existing entry
    // applies only once the body is marked for everybody, and it does not merge the two already
    // there.
    pNPC->AddDetectable(pBody.get(), 1);
    EXPECT_EQ(pNPC->mlDetectables[1].Size(), 2);
    pBody->mbDetectableForEverybody = true;
    pNPC->AddDetectable(pBody.get(), 1);
    EXPECT_EQ(pNPC->mlDetectables[1].Size(), 2);

    pNPC->AddDetectable(pPC.get(), 0);
    EXPECT_TRUE(pNPC->FindDetectable(pPC.get(), 0));
    EXPECT_FALSE(pNPC->FindDetectable(pPC.get(), 2));
    EXPECT_EQ(pNPC->GetEnemy(0), pPC.get());
    EXPECT_EQ(pNPC->GetEnemy(1), nullptr);
    // An index past the end gives false here and null from GetEnemy, so callers need not check the
    // size first.
    EXPECT_FALSE(pNPC->IsEnemySeen(5));
    pNPC->Entry(pPC.get(), 0)->mbSeen = true;
    pNPC->Entry(pPC.get(), 0)->muwCounter = 1000;
    pNPC->SetAllEnemiesNotSeen();
    EXPECT_FALSE(pNPC->IsEnemySeen(0));
    EXPECT_EQ(pNPC->Entry(pPC.get(), 0)->muwCounter, 0);

    // Each call removes one entry only, so of the two duplicates one remains. The result is false
    // when the element is not in the given list, as for the player character in list 1.
    EXPECT_TRUE(pNPC->DeleteDetectable(pBody.get(), 1));
    EXPECT_EQ(pNPC->mlDetectables[1].Size(), 1);
    EXPECT_FALSE(pNPC->DeleteDetectable(pPC.get(), 1));
    EXPECT_TRUE(pNPC->DeleteDetectable(pPC.get(), 0));
    EXPECT_EQ(pNPC->GetEnemy(0), nullptr);
}

// Handlers that change the lists while the update hands out its reports.
TEST_F(Perception, HandlersMayDeleteAndAddEntries)
{
    auto pNPC = Make(RZElementType::kSoldier, 300, 500);
    auto pA = Make(RZElementType::kPC, 340, 480);
    auto pB = Make(RZElementType::kPC, 340, 520);
    auto pC = Make(RZElementType::kPC, 330, 500);
    for (Human* p : {pA.get(), pB.get(), pC.get()})
        p->mfIllumination = 1.0f;
    // Reports follow the order of the list, so A has to be added before B. Both are lit and near
    // and reach 1000 on the same second tick, which puts B's report in the queue while A's is
    // handed out.
    pNPC->AddDetectable(pA.get(), 0);
    pNPC->AddDetectable(pB.get(), 0);

    // The report on A deletes B's queued entry and adds C: B is never
    // reported, C waits for its own build-up; A's write reaches its entry.
    pNPC->mOnReport = [&](char cKind, RZElement* pElement, RZDetectable* pEntry) {
        if (cKind == 'D' && pElement == pA.get())
        {
            pEntry->mbWeaponReported = true;
            pNPC->DeleteDetectable(pB.get(), 0);
            pNPC->AddDetectable(pC.get(), 0);
        }
    };
    pNPC->UpdateDetection(false);
    pNPC->UpdateDetection(false);
    EXPECT_EQ(pNPC->mvecReports, (std::vector<Report>{{'D', pA.get()}}));
    EXPECT_TRUE(pNPC->Entry(pA.get(), 0)->mbWeaponReported);
    EXPECT_EQ(pNPC->Entry(pB.get(), 0), nullptr);
    EXPECT_EQ(pNPC->Entry(pC.get(), 0)->muwCounter, 0);
    pNPC->UpdateDetection(false);
    pNPC->UpdateDetection(false);
    EXPECT_EQ(pNPC->mvecReports, (std::vector<Report>{{'D', pA.get()}, {'D', pC.get()}}));

    // Bodies: each report takes its own entry out, as a brain does, and the
    // next one is still reported.
    auto pBody1 = Make(RZElementType::kSoldier, 340, 490);
    auto pBody2 = Make(RZElementType::kSoldier, 340, 510);
    pNPC->AddDetectable(pBody1.get(), 1);
    pNPC->AddDetectable(pBody2.get(), 1);
    pNPC->mvecReports.clear();
    // Replaces the first hook. The kind is tested before the entry is read, because hearing
    // reports carry no entry, and the entry is not used again after the deletion.
    pNPC->mOnReport = [&](char cKind, RZElement* pElement, RZDetectable* pEntry) {
        if (cKind == 'D' && pEntry->mulType == 1)
            pNPC->DeleteDetectable(pElement, 1);
    };
    pNPC->UpdateDetection(false);
    pNPC->UpdateDetection(false);
    EXPECT_EQ(pNPC->mvecReports, (std::vector<Report>{{'D', pBody1.get()}, {'D', pBody2.get()}}));
    EXPECT_EQ(pNPC->mlDetectables[1].Size(), 0);

    // Losing both at once: the first loss report deletes every entry.
    pNPC->mvecReports.clear();
    // A is lost first and its hook empties the list. C is behind the wall too, but its entry no
    // longer exists when its turn comes, so no report for it may follow.
    pNPC->mOnReport = [&](char cKind, RZElement*, RZDetectable*) {
        if (cKind == 'L')
            while (pNPC->mlDetectables[0].Size() > 0)
                pNPC->mlDetectables[0].DeleteFirst();
    };
    pA->PlaceAt(700, 480);
    pC->PlaceAt(700, 500);
    pNPC->UpdateDetection(false);
    EXPECT_EQ(pNPC->mvecReports, (std::vector<Report>{{'L', pA.get()}}));
}

// A handler that moves the entries before writing to its own: the write
// still reaches that entry, and what it changed through the list stays.
TEST_F(Perception, HandlerWritesSurviveChangesOfTheList)
{
    // After the hook the list holds 2 - 1 + 100 = 101 entries and B has moved from the second
    // place to the first. A write to the old position would be lost or land in another entry.
    auto pNPC = Make(RZElementType::kSoldier, 300, 500);
    auto pA = Make(RZElementType::kPC, 340, 480);
    auto pB = Make(RZElementType::kPC, 340, 520);
    // Out of range and beyond the wall, so the hundred entries for it never produce a report of
    // their own.
    auto pC = Make(RZElementType::kPC, 900, 900);
    for (Human* p : {pA.get(), pB.get()})
    {
        p->mfIllumination = 1.0f;
        pNPC->AddDetectable(p, 0);
    }
    // On B's report: A, before it, goes; enough entries come to move the
    // block; every enemy is set unseen through the list; then the write.
    pNPC->mOnReport = [&](char cKind, RZElement* pElement, RZDetectable* pEntry) {
        if (cKind != 'D' || pElement != pB.get())
            return;
        pNPC->DeleteDetectable(pA.get(), 0);
        for (int i = 0; i < 100; ++i)
            pNPC->AddDetectable(pC.get(), 0);
        pNPC->SetAllEnemiesNotSeen();
        pEntry->mbWeaponReported = true;
    };
    pNPC->UpdateDetection(false);
    pNPC->UpdateDetection(false);
    // A's report is there because it came before B's, when the hook still returned without doing
    // anything.
    EXPECT_EQ(pNPC->mvecReports, (std::vector<Report>{{'D', pA.get()}, {'D', pB.get()}}));
    ASSERT_EQ(pNPC->mlDetectables[0].Size(), 101);
    const RZDetectable* pB0 = pNPC->Entry(pB.get(), 0);
    ASSERT_EQ(pNPC->mlDetectables[0].begin(), pB0);
    EXPECT_TRUE(pB0->mbWeaponReported);
    // The sighting had just set the flag and the counter. The reset made through the list must win
    // over those, while the later write through the entry is kept beside it.
    EXPECT_FALSE(pB0->mbSeen);
    EXPECT_EQ(pB0->muwCounter, 0);
    // Entries 1 to 100 are all for C, so a set flag here would mean that the write for B went to
    // the wrong one.
    for (int32_t sl = 1; sl < pNPC->mlDetectables[0].Size(); ++sl)
        EXPECT_FALSE(pNPC->mlDetectables[0][sl].mbWeaponReported) << sl;
}

// An entry given another element is about that element from the next tick
// on, whatever the update kept of the one before.
TEST_F(Perception, AnEntryFollowsItsElementWhenItChanges)
{
    // The entry pointer can be held throughout, because this test neither adds nor removes entries
    // after fetching it.
    auto pNPC = Make(RZElementType::kSoldier, 300, 500);
    auto pNear = Make(RZElementType::kPC, 340, 500);
    auto pFar = Make(RZElementType::kPC, 900, 500);
    auto pLoud = Make(RZElementType::kPC, 400, 520);
    pNear->mfIllumination = 1.0f;
    pLoud->mulActionState = 3;
    pLoud->RefreshProducedNoise();
    pNPC->AddDetectable(pNear.get(), 0);
    pNPC->UpdateDetection(false);
    RZDetectable* pEntry = pNPC->Entry(pNear.get(), 0);
    ASSERT_GT(pEntry->muwCounter, 0);
    // The element is exchanged directly, without deleting and adding. The new one is 600 away,
    // beyond range and behind the wall, so the progress made on the near one must drop to 0 and
    // not pass to it.
    pEntry->mpElement = pFar.get();
    pNPC->UpdateDetection(false);
    EXPECT_EQ(pEntry->muwCounter, 0);
    pEntry->mpElement = pNear.get();
    pNPC->UpdateDetection(false);
    EXPECT_GT(pEntry->muwCounter, 0);
    // Hearing follows too: the quiet one was not heard, the loud one is;
    // sight is kept out of it.
    pNPC->mulPerceiving = 0;
    pNPC->mvecReports.clear();
    pEntry->mpElement = pLoud.get();
    // Forced, because an update without force does nothing while perceiving is 0. No loss is
    // reported, since the near one was only one tick into its build-up and never fully seen.
    pNPC->UpdateDetection(true);
    EXPECT_EQ(pNPC->mvecReports, (std::vector<Report>{{'H', pLoud.get()}}));
}

// Both are audible from the first tick, and the report on A removes B before its turn. The hearing
// pass therefore has to cope with a list that shrinks under it.
TEST_F(Perception, HearingHandlersMayDeleteEntries)
{
    auto pNPC = Make(RZElementType::kSoldier, 300, 500, 12);  // facing away: hearing only
    auto pA = Make(RZElementType::kPC, 360, 500);
    auto pB = Make(RZElementType::kPC, 360, 520);
    for (Human* p : {pA.get(), pB.get()})
    {
        p->mulActionState = 3;
        p->RefreshProducedNoise();
        pNPC->AddDetectable(p, 0);
    }
    pNPC->mOnReport = [&](char cKind, RZElement*, RZDetectable*) {
        if (cKind == 'H')
            pNPC->DeleteDetectable(pB.get(), 0);
    };
    pNPC->UpdateDetection(false);
    EXPECT_EQ(pNPC->mvecReports, (std::vector<Report>{{'H', pA.get()}}));
}

// The null entry stands between two good ones, so the test shows that dropping it does not make
// the update skip the entry behind it: B is built up in the same tick as A.
TEST_F(Perception, ANullEntryIsReportedAndDropped)
{
    auto pNPC = Make(RZElementType::kSoldier, 300, 500);
    auto pA = Make(RZElementType::kPC, 340, 480);
    auto pB = Make(RZElementType::kPC, 340, 520);
    pNPC->AddDetectable(pA.get(), 0);
    pNPC->AddDetectable(nullptr, 0);
    pNPC->AddDetectable(pB.get(), 0);
    ::testing::internal::CaptureStderr();
    pNPC->UpdateDetection(false);
    const std::string strLog = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(strLog.find("Detectable element is NULL!"), std::string::npos);
    ASSERT_EQ(pNPC->mlDetectables[0].Size(), 2);
    EXPECT_GT(pNPC->Entry(pA.get(), 0)->muwCounter, 0);
    EXPECT_GT(pNPC->Entry(pB.get(), 0)->muwCounter, 0);
}

// Only the updates run inside the watched call. Creating humans, filling lists and moving happen
// outside it, where allocating is allowed.
TEST_F(Perception, AnUpdateAllocatesNothing)
{
    std::vector<std::unique_ptr<Human>> vecHumans;
    for (int i = 0; i < 6; ++i)
        vecHumans.push_back(Make(i < 2 ? RZElementType::kPC : RZElementType::kSoldier, 250 + 40 * i, 450 + 20 * i,
                                 i % 2 ? 4 : 12));
    RZElementObject object(RZElementType::kObject, true);
    Place(object, 400, 500);
    for (auto& pSeer : vecHumans)
    {
        pSeer->mbRecord = false;
        for (auto& pOther : vecHumans)
            if (pOther != pSeer && pOther->IsPC() != pSeer->IsPC())
                pSeer->AddDetectable(pOther.get(), 0);
        pSeer->AddDetectable(&object, 2);
        pSeer->mulActionState = 3;
        pSeer->RefreshProducedNoise();
    }
    // Ticks that see, lose, hear and stop hearing; only the updates are watched.
    size_t ulLargest = 0;
    // The position repeats every 4 ticks (two at 300, two behind the wall at 800) and the noise
    // every 3, so 12 ticks go through each combination once.
    for (int iTick = 0; iTick < 12; ++iTick)
    {
        vecHumans[0]->PlaceAt(iTick % 4 < 2 ? 300 : 800, 500, 4);
        vecHumans[0]->mulActionState = iTick % 3 == 0 ? 0 : 3;
        vecHumans[0]->RefreshProducedNoise();
        size_t ulTick = 0;
        // A false result means that allocations cannot be observed in this build, and the test is
        // skipped, as a size of 0 would then prove nothing.
        if (!tw_test::LargestAllocation(
                [&] {
                    for (auto& p : vecHumans)
                        p->UpdateDetection(false);
                },
                ulTick))
            GTEST_SKIP() << "no allocation hooks in this build";
        // Keeps the largest size over all ticks, so one allocation in any tick fails the check at
        // the end.
        ulLargest = std::max(ulLargest, ulTick);
    }
    EXPECT_EQ(ulLargest, 0u);
}
}  // namespace
