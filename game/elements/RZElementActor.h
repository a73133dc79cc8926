// The base of every character. Here only how it weighs commands: the
// priority class of an element and the decision between the element it
// carries out and a newcomer.
#pragma once

#include <cstdint>

#include "RZElement.h"
#include "RZSequenceElement.h"

class RZSequenceElementMovement;

// What DecidePriorities answers.
namespace RZPriorityDecision
{
inline constexpr uint32_t kDrop = 0;
inline constexpr uint32_t kPostpone = 1;
inline constexpr uint32_t kInterrupt = 2;
inline constexpr uint32_t kReplace = 3;
}  // namespace RZPriorityDecision

class RZElementActor : public RZElement
{
public:
    RZElementActor(uint32_t ulType, bool bDisplayed);

    // The owner as an actor, or null.
    static RZElementActor* AsActor(RZElement* pElement);

    virtual RZpriority DeterminePriority(RZSequenceElement* pElement);
    // The gaits of a move; a plain actor has none (600, the code no
    // execution plays).
    virtual RZanimation DetermineMovementAnimation(RZSequenceElementMovement* pElement);
    virtual RZanimation DetermineStartMovementAnimation(RZSequenceElementMovement* pElement);
    virtual RZanimation DetermineStopMovementAnimation(RZSequenceElementMovement* pElement);
    // A remark of a player character; other actors say nothing.
    virtual void HeroSpeaking(uint16_t /*uwRemark*/, uint32_t /*ulFlags*/, int32_t /*slVariant*/) {}
    uint32_t DecidePriorities(const RZSequenceElement* pCurrent, const RZSequenceElement* pNewcomer) const;
};
