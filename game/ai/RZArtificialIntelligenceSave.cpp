// The AI's two save sections: the global one the world writes once, and one
// per brain inside its NPC's data; the element references they use.
#include "RZArtificialIntelligence.h"

#include <ctime>

#include "KWFile.h"

namespace
{
uint32_t SystemClock()
{
    return static_cast<uint32_t>(std::time(nullptr));
}
}  // namespace

RZArtificialIntelligence::SaveClock RZArtificialIntelligence::mpfnSaveClock = &SystemClock;

bool RZArtificialIntelligence::SerializeAllAI(KWFile& /*file*/)
{
    return false;
}

bool RZArtificialIntelligence::SerializeThisAI(KWFile& /*file*/)
{
    return false;
}

bool RZArtificialIntelligence::SerializePosition(RZLocation& /*location*/, KWFile& /*file*/)
{
    return false;
}

bool RZArtificialIntelligence::SerializePointerToElement(RZElement** /*ppElement*/, KWFile& /*file*/)
{
    return false;
}

bool RZArtificialIntelligence::SerializeListOfPointersToHumans(KWListUnique<RZElementActorHuman*>& /*list*/, KWFile& /*file*/)
{
    return false;
}

bool RZArtificialIntelligence::SerializeListOfPointersToElements(KWList<RZElement*>& /*list*/, KWFile& /*file*/)
{
    return false;
}

bool RZArtificialIntelligence::SerializeListOfPointersToObjects(KWList<RZElementObject*>& /*list*/, KWFile& /*file*/)
{
    return false;
}

bool RZArtificialIntelligence::SerializeListOfPointersToActors(KWList<RZElementActor*>& /*list*/, KWFile& /*file*/)
{
    return false;
}

bool RZArtificialIntelligence::SerializeListOfPointersToActorsNPC(KWList<RZElementActorNPC*>& /*list*/, KWFile& /*file*/)
{
    return false;
}
