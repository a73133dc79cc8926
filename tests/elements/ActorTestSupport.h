// Shared pieces of the actor tests: actors of the base class with the
// operations a human would give (life, gait) and a record of what the
// transition makers hand back to translation, a world with a sequence
// manager, a path finder that records its requests and a receiver that
// records the messages the actor forwards.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <vector>

#include "MovementTestSupport.h"
#include "RZElementActor.h"
#include "RZElementActorPC.h"
#include "RZMessenger.h"
#include "RZSequenceElementGeneric.h"
#include "sprites/PositionTestSupport.h"
#include "sprites/SpriteAnimSupport.h"

namespace actor_test
{
template <class Base>
class ActorOf : public Base
{
public:
    template <class... Arguments>
    explicit ActorOf(Arguments... arguments) : Base(arguments...)
    {
    }
    void Render(uint32_t, const KWGeoBoundingBox2D&, const KWGeoVector2D&, uint32_t) override {}
    void InitializeFromProtoStream(KWFile&) override {}
    bool IsDead() const override { return mbDead; }
    RZanimation DetermineMovementAnimation(RZSequenceElementMovement* pElement) override
    {
        pElement->mulMoveAnimation = mulGait;
        return mulGait;
    }
    void Translate(RZSequenceElement* pElement, RZcommand command) override
    {
        if (command != 0)
            mvecTranslated.push_back(command);
        RZElementActor::Translate(pElement, command);
    }
    void PostProcessPath(RZSequenceElementMovement*) override { ++mulPostProcessed; }
    // The codes a human would play answer as scripted; the rest go to the base.
    uint32_t Execute(RZOrder* pOrder) override
    {
        if (pOrder != nullptr)
        {
            mvecPlayed.push_back({pOrder->mulAnimation, this->mbNewOrder});
            if (msetWalks.count(pOrder->mulAnimation) != 0 && !this->mbFrozen)
                return this->PerformMovement(this->mpCurrentElement, pOrder, pOrder->mulAnimation, 5);
            auto it = mmapAnswers.find(pOrder->mulAnimation);
            if (it != mmapAnswers.end() && !this->mbFrozen)
                return it->second;
        }
        return RZElementActor::Execute(pOrder);
    }
    void GetTransitionFlags(RZSequenceElement* pElement, uint32_t& ulAction, uint32_t& ulPosture,
                            uint32_t& ulFinal) override
    {
        if (!mbScriptedFlags)
            return RZElementActor::GetTransitionFlags(pElement, ulAction, ulPosture, ulFinal);
        ulAction = maulFlags[0];
        ulPosture = maulFlags[1];
        ulFinal = maulFlags[2];
    }
    void PlaceAt(const KWGeoPoint2D& point, uint16_t uwLayer = 0, RZSector* pSector = nullptr)
    {
        this->GetSprite()->SetLocation(RZLocation(point, uwLayer, pSector));
        this->GetSprite()->ComputePositionAll();
    }

    struct Played
    {
        RZanimation mulCode;
        bool mbNew;
    };
    std::vector<Played> mvecPlayed;
    std::map<RZanimation, uint32_t> mmapAnswers;
    // Codes played as walks, as a human plays its gaits.
    std::set<RZanimation> msetWalks;
    bool mbDead = false;
    bool mbScriptedFlags = false;
    uint32_t maulFlags[3] = {0, 0, 0};
    RZanimation mulGait = 23;
    std::vector<RZcommand> mvecTranslated;
    uint32_t mulPostProcessed = 0;
};

class PCBase : public RZElementActorPC
{
public:
    PCBase() : RZElementActorPC(RZElementType::kPC) {}
};

using Actor = ActorOf<RZElementActor>;
using PC = ActorOf<PCBase>;

class Receiver : public RZReceiverInterface
{
public:
    Receiver() { RZMessenger::GetInstance()->Subscribe(this); }
    ~Receiver() override { RZMessenger::GetInstance()->Unsubscribe(this); }
    void ReceiveMessage(const RZMessage& message) override
    {
        if (message.meType == RZMessageType::kSimple)
            mvecSimple.push_back(message.mulSubType);
    }
    size_t Count(uint32_t ulSubType) const
    {
        size_t ul = 0;
        for (uint32_t u : mvecSimple)
            ul += u == ulSubType ? 1 : 0;
        return ul;
    }
    std::vector<uint32_t> mvecSimple;
};

// The world engine's port, recording what the actors ask of it.
class ActorEngine : public element_test::MoveWorld
{
public:
    void SetTeleportFlags(uint32_t ulBits) override { mulTeleportFlags |= ulBits; }
    void CenterOn(const KWGeoPoint2D& point) override { mvecCentred.push_back(point); }
    uint32_t mulTeleportFlags = 0;
    std::vector<KWGeoPoint2D> mvecCentred;
};

// A sequence of one element, handed to the manager.
template <class E>
E* HandOver(RZSequenceManager& manager, E* pElement)
{
    auto* pSequence = new RZSequence;
    pElement->AppendToSequence(pSequence);
    manager.mlistSequences.InsertLast(pSequence);
    return pElement;
}

// The manager's sequences, freed when a test world goes: before the
// actors their elements name.
inline void FreeSequences(RZSequenceManager& manager)
{
    manager.mlistToBeLaunched.Clear();
    manager.mlistSequences.Destroy();
}

// A level of 4 x 4 cells, the ports and the manager; the sequences go
// before the actors.
class ActorWorld
{
public:
    ~ActorWorld() { FreeSequences(mManager); }

    template <class E>
    E* Own(E* pElement)
    {
        return HandOver(mManager, pElement);
    }
    RZSequenceElement* Plain(RZcommand command, RZElement* pOwner, RZpriority priority = kulPriorityUndetermined)
    {
        auto* p = Own(new RZSequenceElement(1, command, pOwner));
        p->mulPriority = priority;
        return p;
    }
    RZSequenceElementMovement* Move(RZcommand command, RZElement* pOwner, const KWGeoPoint2D& to,
                                    uint32_t ulFlags = 0, RZElement* pTarget = nullptr, float fDistance = 0.0f)
    {
        return Own(new RZSequenceElementMovement(1, command, pOwner, 23, to, pTarget, fDistance, ulFlags));
    }

    position_test::SmallLevel mLevel{4, 4};
    ActorEngine mWorld;
    element_test::FakePathFinder mPathFinder;
    RZSequenceManager mManager;
    Receiver mReceiver;
};
}  // namespace actor_test
