// Shared pieces of the brain tests: a small brain that thinks in the
// subclasses' frame and writes down what it handled, the NPC world of the
// elements' tests with the AI's factory installed over it, and fakes of the
// AI's sound port and random source.
#pragma once

#include <functional>
#include <vector>

#include "RZAIPorts.h"
#include "RZArtificialIntelligence.h"
#include "elements/NPCTestSupport.h"

namespace brain_test
{
// The values of a brain's log lines of one kind.
inline std::vector<uint32_t> Logged(const RZArtificialIntelligence& brain, RZlogLineType kind)
{
    std::vector<uint32_t> vec;
    for (int32_t sl = 0; sl < brain.mlistLogLines.Size(); ++sl)
        if (brain.mlistLogLines.Get(sl).mKind == kind)
            vec.push_back(brain.mlistLogLines.Get(sl).mulValue);
    return vec;
}

class TestBrain : public RZArtificialIntelligence
{
public:
    using Handler = std::function<bool(TestBrain&, RZStimulus&)>;

    bool SerializeExactlyThisAI(KWFile&) override { return true; }
    void SetState(RZaIState state, RZsubstate substate) override
    {
        mCurrentState = state;
        mCurrentSubstate = substate;
        mvecStates.push_back({state, substate});
    }
    void AbandonSurrendering() override {}
    void DisplayCharacterAttributes(KWDrawManager*, uint16_t&) override {}
    void ReturnToDuty(uint16_t uwFlags) override { mvecReturns.push_back(uwFlags); }
    void InitOneAI() override { ++mulInitOneAI; }

    // The subclasses' frame: log, admit, handle, close.
    bool Think(RZStimulus& stimulus) override
    {
        RegisterLogLine(LOGLINE_STIMULUS_RECEIVED, stimulus.mType);
        if (!StartThink(stimulus))
        {
            EndThink();
            return true;
        }
        mvecHandled.push_back(stimulus);
        mvecDepths.push_back(mubThinkMethodRecursionDepth);
        const bool bAnswer = mHandler ? mHandler(*this, stimulus) : true;
        EndThink();
        return bAnswer;
    }
    using RZArtificialIntelligence::SetState;
    using RZArtificialIntelligence::Think;

    std::vector<RZstimulusType> HandledTypes() const
    {
        std::vector<RZstimulusType> vec;
        for (const RZStimulus& s : mvecHandled)
            vec.push_back(s.mType);
        return vec;
    }
    std::vector<uint32_t> Logged(RZlogLineType kind) const { return brain_test::Logged(*this, kind); }

    struct State
    {
        RZaIState mState;
        RZsubstate mSubstate;
    };
    Handler mHandler;
    std::vector<RZStimulus> mvecHandled;
    std::vector<uint8_t> mvecDepths;
    std::vector<State> mvecStates;
    std::vector<uint16_t> mvecReturns;
    uint32_t mulInitOneAI = 0;
};

inline RZArtificialIntelligence* MakeTestBrain(uint32_t) { return new TestBrain; }

class Sound : public RZAISound
{
public:
    Sound() { mpSound = this; }
    ~Sound() override { mpSound = nullptr; }
    void SetMusicMode(uint32_t ulMode) override { mvecCalls.push_back({false, ulMode}); }
    void ForceMusicMode(uint32_t ulMode) override { mvecCalls.push_back({true, ulMode}); }
    struct Call
    {
        bool mbForce;
        uint32_t mulMode;
        bool operator==(const Call& other) const { return mbForce == other.mbForce && mulMode == other.mulMode; }
    };
    std::vector<Call> mvecCalls;
};

// Draws handed out in order, then 0.
class ScriptedRandom
{
public:
    explicit ScriptedRandom(std::vector<int> vecDraws)
    {
        gvecDraws = std::move(vecDraws);
        gulNext = 0;
        RZAIRandom::SetSource(Next);
    }
    ~ScriptedRandom() { RZAIRandom::SetSource(nullptr); }

private:
    static int Next() { return gulNext < gvecDraws.size() ? gvecDraws[gulNext++] : 0; }
    static inline std::vector<int> gvecDraws;
    static inline size_t gulNext = 0;
};

// The elements' NPC world with the AI's factory making test brains; the
// statics the brains share start clean.
class BrainWorld : public npc_test::NPCWorld
{
public:
    BrainWorld()
    {
        mFactory.Install();
        RZArtificialIntelligence::ResetMissionStatics();
        RZArtificialIntelligence::mubThinkMethodRecursionDepth = 0;
        RZArtificialIntelligence::mbFreeze = false;
    }
    ~BrainWorld() { RZArtificialIntelligence::ResetMissionStatics(); }

    static TestBrain& Brain(RZElementActorNPC& npc) { return dynamic_cast<TestBrain&>(npc.GetBrain()); }
    void Tick(RZElementActorNPC& npc, uint32_t ulTicks = 1)
    {
        for (uint32_t ul = 0; ul < ulTicks; ++ul)
        {
            ++mWorld.mulTick;
            npc.Hourglass();
        }
    }

    RZArtificialIntelligenceFactory mFactory{MakeTestBrain};
    Sound mAISound;
};
}  // namespace brain_test
