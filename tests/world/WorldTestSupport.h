// Shared pieces of the world tests: elements of each family with a display
// order the test sets and a count of destructions, and recording stand-ins
// for the script bindings, the drag manager, the campaign and the portraits.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "RZElementActorCivilian.h"
#include "RZElementActorSoldier.h"
#include "RZElementFX.h"
#include "RZElementMobile.h"
#include "RZEngine.h"
#include "RZWorldPorts.h"
#include "TwInertElement.h"
#include "elements/HumanTestSupport.h"

namespace world_test
{
// Destructions of the stand-ins below, so tests see what the world freed.
inline int32_t& Destroyed()
{
    static int32_t sl = 0;
    return sl;
}

template <class Base>
class Counted : public Base
{
public:
    template <class... Arguments>
    explicit Counted(Arguments... arguments) : Base(arguments...)
    {
    }
    ~Counted() override { ++Destroyed(); }
    void SetOrder(float fOrder) { this->GetSprite()->mfDisplayOrder = fOrder; }
};

using Plain = Counted<tw_test::InertElement<RZElement>>;
using PC = Counted<human_test::PC>;
using Soldier = Counted<human_test::HumanOf<RZElementActorSoldier>>;
using Civilian = Counted<human_test::HumanOf<RZElementActorCivilian>>;
using Masked = Counted<tw_test::InertElement<RZElementFXMasked>>;

class Mobile : public Counted<tw_test::InertElement<RZElementMobile>>
{
public:
    // Parts belong to the world once the mobile is added.
    Masked* AddPart()
    {
        auto* pPart = new Masked();
        maParts.InsertLast(pPart);
        return pPart;
    }
};

class RecordingScript : public RZWorldScript
{
public:
    RecordingScript() { mpScript = this; }
    ~RecordingScript() override { mpScript = nullptr; }
    void SetEngine(RZEngine* pEngine) override { mvecEngines.push_back(pEngine); }
    void AddElement(RZElement* pElement) override { mvecAdded.push_back(pElement); }
    void RemoveElement(RZElement* pElement) override { mvecRemoved.push_back(pElement); }
    void ResetRecording() override { ++mulResets; }
    void ClearStatics() override { ++mulClears; }
    RZObjectScript* GetLocation(uint32_t ulHandle) const override
    {
        for (const auto& p : mvecPoints)
            if (VMCore::mHandleRegistry.GetHandle(static_cast<RZObjectScript*>(p.get())) == ulHandle)
                return p.get();
        return nullptr;
    }
    uint32_t StoreLocation(RZPointScript* pPoint) override
    {
        mvecPoints.emplace_back(pPoint);
        return VMCore::mHandleRegistry.Register(static_cast<RZObjectScript*>(pPoint), 7);
    }

    std::vector<RZEngine*> mvecEngines;
    std::vector<RZElement*> mvecAdded;
    std::vector<RZElement*> mvecRemoved;
    std::vector<std::unique_ptr<RZPointScript>> mvecPoints;
    uint32_t mulResets = 0;
    uint32_t mulClears = 0;
};

class RecordingDragManager : public RZWorldDragManager
{
public:
    RecordingDragManager() { mpDragManager = this; }
    ~RecordingDragManager() override { mpDragManager = nullptr; }
    void RegisterTarget(IDragTarget* pTarget) override { mvecTargets.push_back(pTarget); }
    void UnregisterTarget(IDragTarget* pTarget) override { std::erase(mvecTargets, pTarget); }
    std::vector<IDragTarget*> mvecTargets;
};

// A campaign whose mission has floors of height H with a gap G.
class FloorCampaign : public RZWorldCampaign
{
public:
    FloorCampaign(uint32_t ulHeight, uint32_t ulGap)
    {
        mMission.mulFloorHeight = ulHeight;
        mMission.mulFloorGap = ulGap;
        mpCampaign = this;
    }
    ~FloorCampaign() override { mpCampaign = nullptr; }
    const RZWorldProfileMission* GetCurrentMission() const override { return &mMission; }
    RZWorldProfileMission mMission;
};

// The ports and stand-ins a world needs, made before it and gone after it;
// Script is what answers the world's script port.
template <class TEngine, class Script = RecordingScript>
class WorldOf
{
public:
    WorldOf() : mpEngine(std::make_unique<TEngine>(nullptr, nullptr)) {}
    TEngine& Engine() { return *mpEngine; }

    human_test::Profiles mProfiles;
    human_test::PlayerProfiles mPlayerProfiles;
    Script mScript;
    RecordingDragManager mDrag;
    std::unique_ptr<TEngine> mpEngine;
};
template <class Script>
using WorldWith = WorldOf<RZEngine, Script>;
using World = WorldOf<RZEngine>;
}  // namespace world_test
