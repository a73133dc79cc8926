// The stand-ins that the brains' benchmarks and fuzz targets share: a brain
// in the subclasses' frame that only keeps the state it is given, and a
// character of camp 1 that every flag matches.
#pragma once

#include <cstdint>

#include "RZArtificialIntelligence.h"
#include "TwInertElement.h"

namespace tw_test
{
class PlainBrain : public RZArtificialIntelligence
{
public:
    bool SerializeExactlyThisAI(KWFile&) override { return true; }
    void SetState(RZaIState state, RZsubstate substate) override
    {
        mCurrentState = state;
        mCurrentSubstate = substate;
    }
    void AbandonSurrendering() override {}
    void DisplayCharacterAttributes(KWDrawManager*, uint16_t&) override {}
};

template <class Base>
class Character : public InertElement<Base>
{
public:
    template <typename... Args>
    explicit Character(Args... args) : InertElement<Base>(args...)
    {
    }
    uint32_t GetCamp() const override { return 1; }
    bool MatchesFlags(uint16_t) override { return true; }
};
}  // namespace tw_test
