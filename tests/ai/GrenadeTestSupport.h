// Shared pieces of the soldier grenade tests: soldier brains that write down
// the stimuli they are handed, a grenade profile and grenades, humans listed
// as the world's actors standing still, and the elements launched for one
// body with their generic properties.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "RZPointTrajectory.h"
#include "SoldierTestSupport.h"

namespace grenade_test
{
// The handlers are not what these tests look at: only who is told what.
class ListeningMalignity : public RZArtificialMalignity
{
public:
    bool Think(RZStimulus& stimulus) override
    {
        mvecHeard.push_back(stimulus);
        return true;
    }
    std::vector<RZStimulus> mvecHeard;
};

inline RZArtificialIntelligence* MakeListening(uint32_t ulType)
{
    return ulType == RZElementType::kSoldier ? new ListeningMalignity : nullptr;
}

class GrenadeSuite : public soldier_test::SoldierSuite
{
protected:
    explicit GrenadeSuite(const char* pszLevel = "paths.qdp") : SoldierSuite(pszLevel)
    {
        mListeningFactory.Install();
        mGrenadeProfile.meType = RZObjectType::kThrowable;
        mGrenadeProfile.meSubtype = RZObjectSubtype::kGrenade;
        mGrenadeProfile.mfRange = 200.0f;
        mGrenadeProfile.mslWeight = 3;
        mGunProfile.meType = RZObjectType::kGun;
        mGunProfile.meSubtype = RZObjectSubtype::kRevolver;
    }
    ~GrenadeSuite() override
    {
        mWorld.mlistActors.Clear();
        actor_test::FreeSequences(mManager);
        for (soldier_test::Soldier* p : mvecCarriers)
        {
            p->mpHeldObject = nullptr;
            p->mpStateHuman->mvecInventory.clear();
        }
    }

    static ListeningMalignity& L(RZElementActorNPC& npc) { return dynamic_cast<ListeningMalignity&>(npc.GetBrain()); }

    // Listed among the world's actors, not moving since the last tick.
    template <class H>
    H& Still(H& human)
    {
        RZSprite& sprite = *human.GetSprite();
        sprite.mv3FlightPosition3D = sprite.GetPosition3D();
        mWorld.mlistActors.InsertLast(&human);
        return human;
    }
    soldier_test::Soldier& StillSoldier(const KWGeoPoint2D& point, uint32_t ulCamp = 1)
    {
        return Still(MakeSoldier(point, ulCamp));
    }
    soldier_test::PC& StillPC(const KWGeoPoint2D& point) { return Still(MakePC(point)); }

    // A grenade of the suite's profile; with a carrier, in its inventory.
    human_test::Object& Grenade(soldier_test::Soldier* pCarrier = nullptr)
    {
        mvecObjects.push_back(std::make_unique<human_test::Object>(&mGrenadeProfile));
        human_test::Object& grenade = *mvecObjects.back();
        if (pCarrier != nullptr)
            Carry(*pCarrier, grenade);
        return grenade;
    }
    human_test::Object& Gun(soldier_test::Soldier& carrier)
    {
        mvecObjects.push_back(std::make_unique<human_test::Object>(&mGunProfile));
        Carry(carrier, *mvecObjects.back());
        return *mvecObjects.back();
    }
    void Carry(soldier_test::Soldier& carrier, RZElementObject& object)
    {
        carrier.mpStateHuman->mvecInventory.push_back(&object);
        mvecCarriers.push_back(&carrier);
    }
    static void PutAt(RZElement& element, const KWGeoPoint3D& point)
    {
        element.GetSprite()->SetPosition3D(point);
        element.GetSprite()->ComputePositionAll();
    }

    // Where a grenade of the suite's profile thrown by the soldier at the
    // aim comes to rest, as the flight's own physics have it.
    KWGeoPoint3D Landing(soldier_test::Soldier& thrower, const KWGeoPoint3D& aim)
    {
        human_test::Object probe(&mGrenadeProfile);
        KWGeoPoint3D hand;
        thrower.ComputeHandPoint(hand, -666.0f);
        probe.ComputeTrajectory(hand, aim, 5.0f, 0.3f * static_cast<float>(mGrenadeProfile.mslWeight), 0.4f);
        KWGeoPoint3D landing(probe.GetSprite()->GetTrajectory().GetLast().mPosition);
        landing.z += 10.0f;
        return landing;
    }

    // The generic elements launched, in order.
    std::vector<RZSequenceElementGeneric*> Generics()
    {
        std::vector<RZSequenceElementGeneric*> vec;
        for (const duty_test::Launched& l : LaunchedElements())
            if (auto* p = dynamic_cast<RZSequenceElementGeneric*>(l.mpElement))
                vec.push_back(p);
        return vec;
    }

    RZArtificialIntelligenceFactory mListeningFactory{MakeListening};
    RZProfileObject mGrenadeProfile;
    RZProfileObject mGunProfile;
    std::vector<std::unique_ptr<human_test::Object>> mvecObjects;
    std::vector<soldier_test::Soldier*> mvecCarriers;
};
}  // namespace grenade_test
