// Shared pieces of the soldier brain tests: soldier bodies of a camp the test
// sets, each with the AI factory's soldier brain, player characters and
// civilians, on the patrol writer's level of the duty tests, with a world
// engine that lists the soldiers and records the boxes of stuck NPCs.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "DutyTestSupport.h"
#include "KWGeoBoundingBox2D.h"
#include "RZArtificialMalignity.h"
#include "RZElementActorCivilian.h"
#include "RZElementActorSoldier.h"

namespace soldier_test
{
// A body with a human state of its own.
template <class Base>
class Body : public Base
{
public:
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
    bool IsCop() const override { return mulCamp == 1; }
    bool MatchesFlags(uint16_t uwMask) override { return (uwMask & muwMatched) != 0; }
    void FriendsGiveComments(bool) override {}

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
    void AddBadBoxToDisplay(KWGeoBoundingBox2D& box) override { mvecBadBoxes.push_back(box); }

    KWArray<RZElementActorSoldier*> marraySoldiers;
    std::vector<KWGeoBoundingBox2D> mvecBadBoxes;
};

// The duty tests' world with the AI's own factory: every soldier made here
// thinks with the malignity.
class SoldierSuite : public duty_test::DutySuite
{
protected:
    SoldierSuite() { mSoldierFactory.Install(); }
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
        Place(*p, point, ulHeading);
        p->StoreInitialPositionParameters();
        mWorld.mlistNPCs.InsertLast(p.get());
        mWorld.mvecKnown.push_back(p.get());
        mSoldierEngine.marraySoldiers.InsertLast(p.get());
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

// The values of the brain's log lines of one kind, oldest first.
inline std::vector<uint32_t> Logged(const RZArtificialIntelligence& brain, RZlogLineType kind)
{
    std::vector<uint32_t> vec;
    for (int32_t sl = 0; sl < brain.mlistLogLines.Size(); ++sl)
        if (brain.mlistLogLines.Get(sl).mKind == kind)
            vec.push_back(brain.mlistLogLines.Get(sl).mulValue);
    return vec;
}
}  // namespace soldier_test
