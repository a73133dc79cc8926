// The stand-ins of the brains' benchmarks: an NPC of camp 1 whose brain can
// be swapped, and a world that only counts ticks.
#pragma once

#include <cstdint>
#include <utility>

#include "RZElementActorNPC.h"
#include "RZLevelEngine.h"

namespace bench_brain
{
class NPC : public RZElementActorNPC
{
public:
    explicit NPC(uint32_t ulType = RZElementType::kSoldier) : RZElementActorNPC(ulType) {}
    void Render(uint32_t, const KWGeoBoundingBox2D&, const KWGeoVector2D&, uint32_t) override {}
    uint32_t GetCamp() const override { return 1; }
    bool MatchesFlags(uint16_t) override { return true; }
    // Swaps the brain the body drives; the one put aside is kept.
    RZElementsArtificialIntelligence* SwapBrain(RZElementsArtificialIntelligence* pBrain)
    {
        std::swap(mpBrain, pBrain);
        mpBrain->SetBrainOwner(this);
        return pBrain;
    }
};

// The world's tick counter.
class World : public RZLevelEngine
{
public:
    explicit World(uint32_t ulTick = 0) : mulTick(ulTick) { mpEngine = this; }
    ~World() override { mpEngine = nullptr; }
    uint32_t GetTickCounter() const override { return mulTick; }
    uint32_t mulTick;
};
}  // namespace bench_brain
