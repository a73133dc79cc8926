// Shared pieces of the human execution tests: a human that records what each
// tick's Execute answered, its posture and action state as one pair, and a
// fixture of three humans on real three-frame rows with helpers that start an
// element and play its first order.
#pragma once

#include <initializer_list>
#include <ostream>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "HumanTestSupport.h"
#include "RZSequence.h"

namespace execute_test
{
// A human whose results the tests read.
class Recorder : public human_test::Human
{
public:
    using human_test::Human::Human;
    uint32_t Execute(RZOrder* pOrder) override
    {
        const uint32_t ulResult = RZElementActorHuman::Execute(pOrder);
        mvecResults.push_back(ulResult);
        return ulResult;
    }
    std::vector<uint32_t> mvecResults;
};

struct Pair
{
    RZposture mulPosture;
    RZactionState mulState;
    bool operator==(const Pair& o) const { return mulPosture == o.mulPosture && mulState == o.mulState; }
};
inline std::ostream& operator<<(std::ostream& os, const Pair& p)
{
    return os << "(" << p.mulPosture << ", " << p.mulState << ")";
}

// Three humans of kind H, each with a state and every named row, placed on a
// line; the world W goes first and last so its ports outlive them.
template <class H, class W = human_test::HumanWorld>
class Fixture : public ::testing::Test, public W
{
protected:
    explicit Fixture(std::initializer_list<uint16_t> listRows)
    {
        for (uint16_t uw : listRows)
            mProfile.Add(uw, sprite_test::Row({0, 1, 2}, {0, 0, 0}, 1));
        for (H* p : {&mHuman, &mPartner, &mOther})
        {
            mProfile.Give(*p->GetSprite());
            p->GiveState(&this->mProfiles.Fighter());
        }
        mHuman.PlaceAt({100.0f, 100.0f});
        mPartner.PlaceAt({130.0f, 100.0f});
        mOther.PlaceAt({300.0f, 100.0f});
    }
    ~Fixture() override
    {
        for (H* p : {&mHuman, &mPartner, &mOther})
        {
            p->mpCurrentElement = nullptr;
            p->mpCurrentOrder = nullptr;
            p->mpHeldObject = nullptr;
            p->mpCarrier = p->mpCarried = nullptr;
        }
    }
    // What a suite clears before the human takes a new element.
    virtual void Restart(H& human) { human.mvecResults.clear(); }

    template <class E>
    E* Running(E* pElement, std::vector<RZanimation> vecCodes, H& human)
    {
        auto* pSequence = new RZSequence;
        pElement->AppendToSequence(pSequence);
        this->mManager.mlistSequences.InsertLast(pSequence);
        for (RZanimation code : vecCodes)
            RZElementActor::AppendOrder(pElement, code);
        pElement->mulState = RZSequenceState::kRunning;
        human.mpCurrentElement = pElement;
        human.mpCurrentOrder = nullptr;
        Restart(human);
        return pElement;
    }
    template <class E>
    E* Running(E* pElement, std::vector<RZanimation> vecCodes)
    {
        return Running(pElement, std::move(vecCodes), mHuman);
    }
    RZSequenceElementGeneric* Generic(std::vector<RZanimation> vecCodes, RZcommand command = 1)
    {
        return Running(new RZSequenceElementGeneric(1, command, &mHuman), vecCodes, mHuman);
    }
    RZSequenceElementInteraction* With(RZElement* pPartner, std::vector<RZanimation> vecCodes, RZcommand command = 1)
    {
        return Running(new RZSequenceElementInteraction(1, command, &mHuman, pPartner), vecCodes, mHuman);
    }
    // Ticks until the first order is over, with the pairs after each tick.
    std::vector<Pair> PlayFirst(RZSequenceElement* pElement, uint32_t ulLimit = 8)
    {
        std::vector<Pair> vec;
        const RZOrder* pFirst = pElement->GetCurrentOrder();
        while (vec.size() < ulLimit && pElement->GetCurrentOrder() == pFirst &&
               pElement->mulState == RZSequenceState::kRunning)
        {
            mHuman.Hourglass();
            vec.push_back(Now());
        }
        return vec;
    }
    Pair Now() const { return {mHuman.GetSprite()->GetPosture(), mHuman.mulActionState}; }

    sprite_test::Profile mProfile;
    H mHuman{RZElementType::kSoldier, false};
    H mPartner{RZElementType::kCivilian, false};
    H mOther{RZElementType::kCivilian, false};
};
}  // namespace execute_test
