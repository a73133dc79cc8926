// An ordered chain of sequence elements that runs step by step: the
// elements of one step start together and the next step starts when every
// element of the current one has reported that it is done.
#pragma once

#include <cstdint>

#include "KWList.h"

class KWFile;
class RZSequenceElement;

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
