// An ordered chain of sequence elements that runs step by step: the
// elements of one step start together and the next step starts when every
// element of the current one has reported that it is done.
#pragma once

#include <cstdint>

#include "KWList.h"

class KWFile;
class RZDoor;
class RZElement;
class RZElementActor;
class RZLine;
class RZLocation;
class RZSequenceElement;

using RZanimation = uint32_t;

class RZSequence
{
public:
    RZSequence();
    RZSequence(const RZSequence&) = delete;
    RZSequence& operator=(const RZSequence&) = delete;
    virtual ~RZSequence();

    // The first run; false when every element has been launched already.
    bool Launch();
    void NextSequenceElementsGo();
    void Ready(RZSequenceElement* pElement);
    bool IsToBeDeleted() const;

    // The elements of one move across the level, each with its own step
    // from ulStep on: moves to the gates, doors opened, passed and closed
    // behind, jumps, building passages and the final move. False, with
    // nothing appended, when no route exists.
    bool AppendMove(uint32_t& ulStep, RZElementActor* pActor, RZanimation animation, const RZLocation& start,
                    const RZLocation& target, RZElement* pTarget, float fDistance, uint32_t ulFlags, float fSpeed);
    bool AppendMove(uint32_t& ulStep, RZElementActor* pActor, RZanimation animation, const RZLocation& start,
                    RZDoor* pDoor, RZElement* pTarget, float fDistance, uint32_t ulFlags, float fSpeed);
    bool AppendMove(uint32_t& ulStep, RZElementActor* pActor, RZanimation animation, const RZLocation& start,
                    RZLine* pLine, RZElement* pTarget, float fDistance, uint32_t ulFlags, float fSpeed);

    // Linked: the element links come back through the manager's relinking;
    // unlinked (a sequence a movement element owns), the next links are
    // rebuilt from the list order.
    bool Serialize(KWFile& file, bool bLinked);
    static bool SerializeStaticStuff(KWFile& file);

    // ---- State (the fields, in their order) --------------------------------
    uint32_t mulID;
    KWListAutoDelete<RZSequenceElement*> mlistElements;
    uint32_t mulNextIndex = 0;
    uint32_t mulCurrentStep = 0;
    uint32_t mulPending = 0;
    uint32_t mulRunning = 0;
    bool mbLaunched = false;

    static uint32_t mulNextID;
};
