// Shared pieces of the soldier brain tests: soldier bodies of a camp the test
// sets, each with the AI factory's soldier brain, player characters and
// civilians, on the patrol writer's level of the duty tests, with a world
// engine that lists the soldiers and records the boxes of stuck NPCs.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "DutyTestSupport.h"
#include "KWGeoBoundingBox2D.h"
#include "RZArtificialMalignity.h"
#include "RZElementActorCivilian.h"
#include "RZElementActorSoldier.h"
#include "RZElementTarget.h"

namespace soldier_test
{
// A body with a human state of its own.
template <class Base>
class Body : public Base
{
public:
    // Allocates a fresh state and marks it as owned by the body, so call it once per body. The
    // Make methods of SoldierSuite do this before they place the body.
    RZStateHuman& GiveState(const RZProfileHuman* pProfile = nullptr)
    {
        this->mpStateHuman = new RZStateHuman(pProfile);
        this->mbOwnsState = true;
        return *this->mpStateHuman;
    }
};

class Soldier : public Body<RZElementActorSoldier>
{
public:
    uint32_t GetCamp() const override { return mulCamp; }
    // Follows from the camp, so setting mulCamp to 1 makes a cop and another value does not; there
    // is no second field to keep in step.
    bool IsCop() const override { return mulCamp == 1; }
    // One shared bit is enough. With muwMatched at its default of 4, a mask of 6 matches and a
    // mask of 3 does not.
    bool MatchesFlags(uint16_t uwMask) override { return (uwMask & muwMatched) != 0; }
    void FriendsGiveComments(bool) override {}

    // The cast to a reference throws std::bad_cast when the factory gave this soldier another kind
    // of brain, so a wrong setup ends the test here instead of going on with the wrong type.
    RZArtificialMalignity& Brain() { return dynamic_cast<RZArtificialMalignity&>(GetBrain()); }

    uint32_t mulCamp = 1;
    uint16_t muwMatched = 4;
};

class Civilian : public Body<RZElementActorCivilian>
{
public:
    void FriendsGiveComments(bool) override {}
};

using PC = human_test::PC;

class Engine : public duty_test::Engine
{
public:
    const KWArray<RZElementActorSoldier*>& GetSoldiers() const override { return marraySoldiers; }
    // Stores a copy, so the record keeps the box as it was at the call even if the caller goes on
    // to change it.
    void AddBadBoxToDisplay(KWGeoBoundingBox2D& box) override { mvecBadBoxes.push_back(box); }
    const KWListUnique<RZElementActorCivilian*>& GetHostages() const override { return mlistHostages; }
    bool GetSurrenderState() const override { return mbSurrender; }

    KWArray<RZElementActorSoldier*> marraySoldiers;
    std::vector<KWGeoBoundingBox2D> mvecBadBoxes;
    KWListUnique<RZElementActorCivilian*> mlistHostages;
    bool mbSurrender = false;
};

// A soldier brain that writes down the procedures of the battle, grenade,
// seeking and re-arming code that its think tables call, and answers them
// as the test sets; the tables themselves run as they are.
class RecordingSoldierBrain : public RZArtificialMalignity
{
public:
    // mpAbout is a plain pointer that owns nothing, so compare it while the bodies still live. It
    // is null for procedures that are noted without an element.
    struct Call
    {
        std::string mName;
        RZElement* mpAbout = nullptr;
    };
    struct Seek
    {
        RZLocation mCentre;
        float mfRadius;
        uint16_t muwFlags;
        int32_t mslDirection;
    };

    void MakePreBattleDecisions() override { Note("MakePreBattleDecisions"); }
    void CarryOutPreBattleDecisions() override { Note("CarryOutPreBattleDecisions"); }
    void BattleDecisions() override { Note("BattleDecisions"); }
    void ReinitializeThemList() override { Note("ReinitializeThemList"); }
    // Ignores the mask and hands out mpNewTarget, which is null until the test sets it, so by
    // default the brain gets no new target.
    RZElementActorHuman* GetNewPrimaryTarget(uint16_t) override
    {
        Note("GetNewPrimaryTarget");
        return mpNewTarget;
    }
    void IAmInTrouble(RZElementActorHuman* p, bool) override { Note("IAmInTrouble", p); }
    void AttackEnemyWithClub(RZElementActorHuman* p) override { Note("AttackEnemyWithClub", p); }
    void AttackCivilian(RZElementActorCivilian* p) override { Note("AttackCivilian", p); }
    bool KillHostagesIfAny() override { return Note("KillHostagesIfAny"); }
    void EventSeesObjectStandardProcedure(RZElementObject* p) override { Note("EventSeesObject", p); }
    void GrenadeReaction() override { Note("GrenadeReaction"); }
    void ThrowGrenadeBack() override { Note("ThrowGrenadeBack"); }
    void EventViewStandardProcedure(RZElementActorHuman* p) override { Note("EventView", p); }
    void EventHearStandardProcedure(RZnoise&) override { Note("EventHear"); }
    void EventSeesBodyStandardProcedure(RZElementActorHuman* p) override { Note("EventSeesBody", p); }
    void EventSeesFriendInTroubleStandardProcedure(RZcombatInfo info) override
    {
        Note("EventSeesFriendInTrouble", info.mpHumanInTrouble);
    }
    void EventSeesBrokenAquariumStandardProcedure(RZElementTarget* p) override
    {
        Note("EventSeesBrokenAquarium", p);
    }
    // The recorded name is shorter than the method's. Note looks the answer up under the recorded
    // name, so a test has to set mmapAnswers["CallAlert"]; an entry under the full method name
    // would leave the answer false.
    bool CallAlertStandardProcedure(RZhint&) override { return Note("CallAlert"); }
    void CallLookThereStandardProcedure(RZElementActorNPC* p, RZLocation&) override { Note("CallLookThere", p); }
    // Adds one entry to mvecCalls and one to mvecSeeks, so the n-th "SeekArea" among the names
    // belongs to the n-th record there. No search is started, and the brain stays in the state its
    // table left it in.
    void SeekArea(RZLocation centre, float fRadius, uint16_t uwFlags, int32_t slDirection) override
    {
        Note("SeekArea");
        mvecSeeks.push_back({centre, fRadius, uwFlags, slDirection});
    }
    void SeekNextPoint() override { Note("SeekNextPoint"); }
    void WatchSeekPointDirections() override { Note("WatchSeekPointDirections"); }
    void WatchNextDirection() override { Note("WatchNextDirection"); }
    void RunToExamineBody(RZElementActorHuman* p) override { Note("RunToExamineBody", p); }
    void ExamineBody() override { Note("ExamineBody"); }
    bool ExamineOtherBodies() override { return Note("ExamineOtherBodies"); }
    void DeadBodyAlert(RZLocation, uint16_t) override { Note("DeadBodyAlert"); }
    bool RunToLookForHelp(RZLocation) override { return Note("RunToLookForHelp"); }
    void RunToAttackEnemiesFromAllSides() override { Note("RunToAttackEnemiesFromAllSides"); }
    bool IsSomeoneInFrontOfMeOnCornice() override { return Note("IsSomeoneInFrontOfMeOnCornice"); }
    void UpdateOpinionAboutHuman(RZElementActorHuman* p, RZopinionAboutHuman opinion) override
    {
        Note("UpdateOpinionAboutHuman", p);
        mvecOpinions.push_back(opinion);
    }
    bool RefillInventoryWithNearbyObjects() override { return Note("RefillInventoryWithNearbyObjects"); }
    // Noted but not carried out, so the NPC does not go back to its post or route; the test reads
    // the reasons in the order of the calls.
    void ReturnToDuty(uint16_t uwReason) override
    {
        Note("ReturnToDuty");
        mvecReturns.push_back(uwReason);
    }
    bool DefaultBoredStandardProcedure() override { return Note("DefaultBoredStandardProcedure"); }

    std::vector<std::string> Names() const
    {
        std::vector<std::string> vec;
        for (const Call& call : mvecCalls)
            vec.push_back(call.mName);
        return vec;
    }

    std::vector<Call> mvecCalls;
    // What the procedures that answer answer; false when not named.
    std::map<std::string, bool> mmapAnswers;
    RZElementActorHuman* mpNewTarget = nullptr;
    std::vector<Seek> mvecSeeks;
    std::vector<uint16_t> mvecReturns;
    std::vector<RZopinionAboutHuman> mvecOpinions;

private:
    // All the recorded procedures pass through here. The call is written down first, then the
    // answer is looked up with find and not with operator[], so that asking never adds a name to
    // the map. Void procedures drop the answer.
    bool Note(const char* pszName, RZElement* pAbout = nullptr)
    {
        mvecCalls.push_back({pszName, pAbout});
        const auto it = mmapAnswers.find(pszName);
        return it != mmapAnswers.end() && it->second;
    }
};

// Goes to the factory as its maker of brains. It answers null for types other than the soldier, so
// the recording covers soldiers alone.
inline RZArtificialIntelligence* MakeRecordingSoldierBrain(uint32_t ulType)
{
    return ulType == RZElementType::kSoldier ? new RecordingSoldierBrain : nullptr;
}

// The duty tests' world with the AI's own factory: every soldier made here
// thinks with the malignity.
class SoldierSuite : public duty_test::DutySuite
{
protected:
    // The factory is a member and so is complete when the constructor's body installs it. This has
    // to come before a soldier's brain is made, or the soldier would not think with the malignity.
    explicit SoldierSuite(const char* pszLevel = "paths.qdp") : DutySuite(pszLevel) { mSoldierFactory.Install(); }
    // The world's lists hold plain pointers to bodies and objects that the vectors here own. So
    // the lists are emptied first, the sequences are freed while their actors still exist, and the
    // objects and bodies go last.
    ~SoldierSuite() override
    {
        mWorld.mlistNPCs.Clear();
        mWorld.mlistPCs.Clear();
        mWorld.mvecKnown.clear();
        mWorld.mlistElements.Clear();
        actor_test::FreeSequences(mManager);
        mvecObjects.clear();
        mvecSoldiers.clear();
        mvecPCs.clear();
        mvecCivilians.clear();
    }

    // A soldier of the camp standing at the point in sector 0 of layer 0,
    // facing the sector, listed among the world's NPCs and soldiers.
    Soldier& MakeSoldier(const KWGeoPoint2D& point, uint32_t ulCamp = 1, uint32_t ulHeading = 0)
    {
        auto p = std::make_unique<Soldier>();
        p->mulCamp = ulCamp;
        p->GiveState();
        p->mpSequenceManager = &mManager;
        // Placing comes before StoreInitialPositionParameters, so that what is stored is the
        // test's point and heading and not those of an unplaced body.
        Place(*p, point, ulHeading);
        p->StoreInitialPositionParameters();
        mWorld.mlistNPCs.InsertLast(p.get());
        mWorld.mvecKnown.push_back(p.get());
        mSoldierEngine.marraySoldiers.InsertLast(p.get());
        // Moving the unique_ptr does not move the soldier, so the plain pointers listed above and
        // the reference returned stay good when the vector grows.
        mvecSoldiers.push_back(std::move(p));
        return *mvecSoldiers.back();
    }
    PC& MakePC(const KWGeoPoint2D& point)
    {
        auto p = std::make_unique<PC>();
        p->GiveState();
        p->mpSequenceManager = &mManager;
        Place(*p, point);
        mWorld.mlistPCs.InsertLast(p.get());
        mWorld.mvecKnown.push_back(p.get());
        mvecPCs.push_back(std::move(p));
        return *mvecPCs.back();
    }
    // Listed as an NPC but not as a hostage: a test that wants a hostage inserts it into
    // mSoldierEngine.mlistHostages itself.
    Civilian& MakeCivilian(const KWGeoPoint2D& point)
    {
        auto p = std::make_unique<Civilian>();
        p->GiveState();
        p->mpSequenceManager = &mManager;
        Place(*p, point);
        p->StoreInitialPositionParameters();
        mWorld.mlistNPCs.InsertLast(p.get());
        mWorld.mvecKnown.push_back(p.get());
        mvecCivilians.push_back(std::move(p));
        return *mvecCivilians.back();
    }
    // Location and heading are set before ComputePositionAll, so that it works from the new
    // values. It can be called again to move a body in the middle of a test.
    void Place(RZElementActorHuman& human, const KWGeoPoint2D& point, uint32_t ulHeading = 0)
    {
        human.GetSprite()->SetLocation(RZLocation(point, 0, mPatrol.Sector(0)));
        human.GetSprite()->mulHeading = ulHeading;
        human.GetSprite()->ComputePositionAll();
    }
    static RZArtificialMalignity& M(RZElementActorNPC& npc) { return dynamic_cast<RZArtificialMalignity&>(npc.GetBrain()); }

    // An object of a new profile: in the human's inventory, or with no human
    // lying shown in the world at the point.
    human_test::Object& MakeObject(RZtypeObject type, RZsubtypeObject subtype, RZElementActorHuman* pOwner,
                                   const KWGeoPoint2D& point = {0.0f, 0.0f}, uint32_t ulQuantity = 1)
    {
        auto p = std::make_unique<human_test::Object>(&mProfiles.Object(type, subtype), ulQuantity);
        // With an owner the point is ignored and the object stays off the world's element list;
        // without one it is displayed, placed and listed. Either way the suite keeps the ownership
        // in mvecObjects.
        if (pOwner != nullptr)
            pOwner->TakeObject(p.get());
        else
        {
            p->mbDisplayed = true;
            p->GetSprite()->SetLocation(RZLocation(point, 0, mPatrol.Sector(0)));
            p->GetSprite()->ComputePositionAll();
            mWorld.mlistElements.InsertLast(p.get());
        }
        mvecObjects.push_back(std::move(p));
        return *mvecObjects.back();
    }

    RZArtificialIntelligenceFactory mSoldierFactory;
    Engine mSoldierEngine;
    std::vector<std::unique_ptr<Soldier>> mvecSoldiers;
    std::vector<std::unique_ptr<PC>> mvecPCs;
    std::vector<std::unique_ptr<Civilian>> mvecCivilians;
    std::vector<std::unique_ptr<human_test::Object>> mvecObjects;
};

// The soldiers made here think with the recording brain.
class RecordingSoldierSuite : public SoldierSuite
{
protected:
    // Runs after the base constructor has installed its own factory, so this later Install is the
    // one in force when the test makes its soldiers.
    RecordingSoldierSuite() { mRecordingFactory.Install(); }
    static RecordingSoldierBrain& R(RZElementActorNPC& npc) { return dynamic_cast<RecordingSoldierBrain&>(npc.GetBrain()); }

    RZArtificialIntelligenceFactory mRecordingFactory{MakeRecordingSoldierBrain};
};

// The values of the brain's log lines of one kind, oldest first.
using brain_test::Logged;
}  // namespace soldier_test
