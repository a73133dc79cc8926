// Shared pieces of the sequence tests: an actor that records what the
// sequence machinery asks of it and answers as the test scripts, and a
// log of those calls.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ElementTestSupport.h"
#include "RZElementActor.h"
#include "RZFastFindGrid.h"
#include "RZGate.h"
#include "RZLine.h"
#include "RZPatch.h"
#include "RZSequence.h"
#include "RZSequenceElement.h"
#include "RZSequenceManager.h"

namespace element_test
{
// One call: what (I instruct, C condolation card, E execute immediately),
// the element and its command.
struct Call
{
    char mcWhat;
    RZSequenceElement* mpElement;
    bool operator==(const Call& other) const { return mcWhat == other.mcWhat && mpElement == other.mpElement; }
};

class TestActor : public tw_test::InertElement<RZElementActor>
{
public:
    explicit TestActor(std::vector<element_test::Call>* pLog = nullptr, uint32_t ulType = RZElementType::kCivilian)
        : InertElement(ulType, false), mpLog(pLog != nullptr ? pLog : &mvecOwnLog)
    {
    }

    bool Instruct(RZSequenceElement* pElement) override
    {
        mpLog->push_back(element_test::Call{'I', pElement});
        if (mInstruct)
            return mInstruct(pElement);
        return mbAccept;
    }
    void SendCondolationCard(RZSequenceElement* pElement) override
    {
        mpLog->push_back(element_test::Call{'C', pElement});
    }
    void ExecuteImmediately(RZSequenceElement* pElement) override
    {
        mpLog->push_back(element_test::Call{'E', pElement});
        if (mExecute)
            mExecute(pElement);
    }
    RZpriority DeterminePriority(RZSequenceElement* pElement) override
    {
        auto it = mmapPriorities.find(pElement->mulCommand);
        return it != mmapPriorities.end() ? it->second : RZElementActor::DeterminePriority(pElement);
    }

    size_t Count(char cWhat) const
    {
        size_t ul = 0;
        for (const element_test::Call& call : *mpLog)
            ul += call.mcWhat == cWhat ? 1 : 0;
        return ul;
    }

    bool mbAccept = true;
    std::function<bool(RZSequenceElement*)> mInstruct;
    std::function<void(RZSequenceElement*)> mExecute;
    // Scripted classes by command; other commands get the actor's table.
    std::map<RZcommand, RZpriority> mmapPriorities;
    std::vector<element_test::Call> mvecOwnLog;
    std::vector<element_test::Call>* mpLog;
};

// An actor that takes an element at once: running, as the actor's own
// Instruct leaves it.
inline bool TakeAsRunning(RZSequenceElement* pElement)
{
    pElement->SetState(RZSequenceState::kRunning, 0);
    return true;
}

// A sequence of elements with these steps and commands, all of one owner.
inline RZSequence* MakeSequence(RZElement* pOwner, const std::vector<uint32_t>& vecSteps, RZcommand command = 1)
{
    auto* pSequence = new RZSequence;
    for (uint32_t ulStep : vecSteps)
        (new RZSequenceElement(ulStep, command, pOwner))->AppendToSequence(pSequence);
    return pSequence;
}

inline RZSequenceElement* At(RZSequence* pSequence, int32_t slIndex) { return pSequence->mlistElements[slIndex]; }

inline std::vector<uint32_t> States(RZSequence* pSequence)
{
    std::vector<uint32_t> vec;
    for (int32_t sl = 0; sl < pSequence->mlistElements.Size(); ++sl)
        vec.push_back(pSequence->mlistElements[sl]->mulState);
    return vec;
}
// The elements the fixture writer's saves name by creation id: 7 an object,
// 8 an actor, 9 an object. The world knows them.
struct FixtureElements
{
    explicit FixtureElements(FakeWorld& world)
    {
        gulCreationCounter = 7;
        mpSeven = std::make_unique<FakeElement>();
        mpEight = std::make_unique<TestActor>();
        mpNine = std::make_unique<FakeElement>();
        world.mvecKnown = {mpSeven.get(), mpEight.get(), mpNine.get()};
    }
    std::unique_ptr<FakeElement> mpSeven;
    std::unique_ptr<TestActor> mpEight;
    std::unique_ptr<FakeElement> mpNine;
};

// The grid objects the fixture saves name by index: doors 0 and 1, lines 0
// to 2 and patch 0.
inline void AddFixtureGridObjects(RZFastFindGrid& grid)
{
    grid.AddGate(new RZDoor);
    grid.AddGate(new RZDoor);
    for (int i = 0; i < 3; ++i)
    {
        auto* pLine = new RZLine;
        pLine->Create(KWGeoPoint2D(10.0f * i, 0.0f), KWGeoPoint2D(10.0f * i, 20.0f), nullptr);
        grid.AddLine(pLine, 0, true);
    }
    grid.AddPatch(new RZPatch, 0, true);
}
}  // namespace element_test
