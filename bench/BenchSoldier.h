// The stand-ins of the soldier brain's benchmarks: a body of the given camp
// that draws nothing and whose brain can be swapped, the AI's engine with the
// soldiers and a square level, and the elements' engine with the NPC list.
#pragma once

#include <cstdint>
#include <utility>

#include "KWArray.h"
#include "KWList.h"
#include "RZAIPorts.h"
#include "RZArtificialMalignity.h"
#include "RZElementActorSoldier.h"
#include "RZElementsEngine.h"

namespace bench_soldier
{
template <uint32_t kulCamp>
class Soldier : public RZElementActorSoldier
{
public:
    void Render(uint32_t, const KWGeoBoundingBox2D&, const KWGeoVector2D&, uint32_t) override {}
    uint32_t GetCamp() const override { return kulCamp; }
    bool MatchesFlags(uint16_t) override { return true; }
    // The AI's factory gives every soldier the soldier brain.
    RZArtificialMalignity& Brain() { return static_cast<RZArtificialMalignity&>(GetBrain()); }
    // Swaps the brain the body drives; the one put aside is kept.
    RZElementsArtificialIntelligence* SwapBrain(RZElementsArtificialIntelligence* pBrain)
    {
        std::swap(mpBrain, pBrain);
        mpBrain->SetBrainOwner(this);
        return pBrain;
    }
};

class Engine : public RZAIEngine
{
public:
    explicit Engine(uint32_t ulLevelSize) : mulLevelSize(ulLevelSize) { mpEngine = this; }
    ~Engine() override { mpEngine = nullptr; }
    uint32_t GetLevelWidth() const override { return mulLevelSize; }
    uint32_t GetLevelHeight() const override { return mulLevelSize; }
    const KWArray<RZElementActorSoldier*>& GetSoldiers() const override { return marraySoldiers; }
    KWArray<RZElementActorSoldier*> marraySoldiers;
    uint32_t mulLevelSize;
};

class Elements : public RZElementsEngine
{
public:
    Elements() { mpEngine = this; }
    ~Elements() override { mpEngine = nullptr; }
    const KWList<RZElementActorHuman*>& GetNPCs() const override { return mlistNPCs; }
    KWList<RZElementActorHuman*> mlistNPCs;
};
}  // namespace bench_soldier
