// Shared pieces of the brain order tests: three rooms in a row joined by two
// open gates, the engine port's level size, the grenade's profile, and NPC
// bodies standing in the rooms with the AI's test brains.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "BrainTestSupport.h"
#include "RZAIPoints.h"
#include "RZGate.h"
#include "RZProfile.h"
#include "RZSectorMotion.h"
#include "RZSequence.h"
#include "RZSequenceElementGeneric.h"
#include "RZSequenceElementMovement.h"
#include "sprites/PositionTestSupport.h"

namespace orders_test
{
// A gate that lets every actor through.
class OpenGate : public RZGate
{
public:
    bool IsAuthorized(bool, RZLevelElement*, bool, bool, bool) override { return true; }
};

class Engine : public RZAIEngine
{
public:
    Engine() { mpEngine = this; }
    ~Engine() override { mpEngine = nullptr; }
    uint32_t GetLevelWidth() const override { return mulWidth; }
    uint32_t GetLevelHeight() const override { return mulHeight; }
    uint32_t mulWidth = 256;
    uint32_t mulHeight = 256;
};

// Answers the grenade's profile; the profiles before it come back after.
class GrenadeProfiles : public RZElementsProfileManager
{
public:
    GrenadeProfiles() : mpPrevious(mpManager) { mpManager = this; }
    ~GrenadeProfiles() override { mpManager = mpPrevious; }
    const RZProfileObject* GetObjectProfileForID(uint32_t ulID) const override
    {
        return ulID == 0x4E455247 && mbKnown ? &mGrenade : nullptr;
    }
    RZProfileObject mGrenade;
    bool mbKnown = true;

private:
    RZElementsProfileManager* mpPrevious;
};

// R0 (0..80) -g01- R1 (80..160) -g12- R2 (160..250), y 0..250, all on layer 0.
class OrdersWorld : public brain_test::BrainWorld
{
public:
    // The build adds pillars and gates before the level is finished.
    explicit OrdersWorld(const std::function<void(OrdersWorld&)>& build = nullptr)
    {
        mapRooms[0] = mLevel.AddRoom(position_test::Rectangle(0, 0, 80, 250));
        mapRooms[1] = mLevel.AddRoom(position_test::Rectangle(80, 0, 160, 250));
        mapRooms[2] = mLevel.AddRoom(position_test::Rectangle(160, 0, 250, 250));
        mpGate01 = AddGate(0, {75, 120}, 1, {85, 120});
        mpGate12 = AddGate(1, {155, 120}, 2, {165, 120});
        if (build)
            build(*this);
        mLevel.Finish();
        RZArtificialIntelligence::marraySeekPoints.Destroy();
        RZArtificialIntelligence::marrayCoverPoints.Destroy();
    }
    ~OrdersWorld()
    {
        actor_test::FreeSequences(mManager);
        RZArtificialIntelligence::marraySeekPoints.Destroy();
        RZArtificialIntelligence::marrayCoverPoints.Destroy();
    }

    template <typename G = OpenGate>
    G* AddGate(int iFirst, KWGeoPoint2D first, int iSecond, KWGeoPoint2D second)
    {
        auto* pGate = new G;
        pGate->mLocationFirst = RZLocation(first, 0, mapRooms[iFirst]);
        pGate->mLocationSecond = RZLocation(second, 0, mapRooms[iSecond]);
        mapRooms[iFirst]->AddGate(pGate, false);
        mapRooms[iSecond]->AddGate(pGate, true);
        mLevel.mGrid.AddGate(pGate);
        return pGate;
    }
    RZLocation In(int iRoom, KWGeoPoint2D point) const { return RZLocation(point, 0, mapRooms[iRoom]); }

    // A fit NPC of the kind standing in the room, a footprint of 10 x 10.
    npc_test::NPC& Stand(int iRoom, KWGeoPoint2D point, uint32_t ulType = RZElementType::kSoldier)
    {
        mvecNPCs.push_back(std::make_unique<npc_test::NPC>(ulType));
        npc_test::NPC& npc = *mvecNPCs.back();
        npc.GiveState();
        RZSprite& sprite = *npc.GetSprite();
        sprite.mboxMove = KWGeoBoundingBox2D(KWGeoPoint2D(-5.0f, -5.0f), KWGeoPoint2D(5.0f, 5.0f));
        sprite.SetLocation(In(iRoom, point));
        sprite.ComputePositionAll();
        return npc;
    }
    static brain_test::TestBrain& Brain(RZElementActorNPC& npc) { return brain_test::BrainWorld::Brain(npc); }

    // The sequences launched since the last call.
    std::vector<RZSequence*> Launched()
    {
        std::vector<RZSequence*> vec;
        for (int32_t sl = mslSeen; sl < mManager.mlistSequences.Size(); ++sl)
            vec.push_back(mManager.mlistSequences.Get(sl));
        mslSeen = mManager.mlistSequences.Size();
        return vec;
    }
    static std::vector<RZcommand> Commands(const RZSequence& sequence)
    {
        std::vector<RZcommand> vec;
        for (int32_t sl = 0; sl < sequence.mlistElements.Size(); ++sl)
            vec.push_back(sequence.mlistElements.Get(sl)->mulCommand);
        return vec;
    }
    static std::vector<uint32_t> Steps(const RZSequence& sequence)
    {
        std::vector<uint32_t> vec;
        for (int32_t sl = 0; sl < sequence.mlistElements.Size(); ++sl)
            vec.push_back(sequence.mlistElements.Get(sl)->mulStep);
        return vec;
    }
    template <typename E>
    static E* Nth(const RZSequence& sequence, int32_t sl)
    {
        return dynamic_cast<E*>(sequence.mlistElements.Get(sl));
    }

    Engine mEngine;
    GrenadeProfiles mGrenadeProfiles;
    RZSectorMotionArea* mapRooms[3] = {};
    OpenGate* mpGate01 = nullptr;
    OpenGate* mpGate12 = nullptr;
    std::vector<std::unique_ptr<npc_test::NPC>> mvecNPCs;

private:
    int32_t mslSeen = 0;
};
}  // namespace orders_test
