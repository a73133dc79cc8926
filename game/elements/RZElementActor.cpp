#include "RZElementActor.h"

namespace
{
// Rows: the current element's class; columns: the newcomer's.
constexpr uint8_t kaaubDecisions[10][11] = {
    {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1},  //
    {1, 1, 3, 2, 2, 2, 1, 1, 1, 1, 1},  //
    {1, 1, 0, 2, 2, 2, 1, 1, 1, 1, 1},  //
    {0, 1, 3, 0, 0, 0, 0, 0, 0, 0, 0},  //
    {0, 1, 3, 3, 0, 0, 0, 0, 0, 0, 0},  //
    {1, 1, 3, 1, 1, 3, 1, 1, 1, 1, 1},  //
    {1, 2, 3, 3, 3, 2, 1, 1, 1, 1, 1},  //
    {3, 2, 3, 3, 3, 2, 3, 3, 3, 0, 0},  //
    {2, 2, 3, 3, 3, 2, 3, 2, 3, 0, 0},  //
    {3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 0},  //
};
}  // namespace

RZElementActor::RZElementActor(uint32_t ulType, bool bDisplayed) : RZElement(ulType, bDisplayed)
{
    CheckType(IsActor(), "RZElementActor", "IsActor()");
}

RZElementActor* RZElementActor::AsActor(RZElement* pElement)
{
    if (pElement == nullptr || !pElement->IsActor())
        return nullptr;
    return dynamic_cast<RZElementActor*>(pElement);
}

RZpriority RZElementActor::DeterminePriority(RZSequenceElement* pElement)
{
    switch (pElement->mulCommand)
    {
    case 1:
    case 2:
    case 9:
    case 20:
    case 21:
    case 22:
    case 23:
    case 26:
    case 28:
    case 33:
    case 38:
    case 39:
    case 40:
    case 41:
    case 94:
        return 8;
    case 32:
        // A move that enters or leaves the level (movement flag 0x2) cannot be
        // interrupted; the movement element brings that flag.
        return 8;
    case 42:
        return 0;
    case 158:
        return 5;
    case 159:
    case 160:
        return 7;
    default:
        return 10;
    }
}

uint32_t RZElementActor::DecidePriorities(const RZSequenceElement* pCurrent, const RZSequenceElement* pNewcomer) const
{
    if (pCurrent->mulPriority > 9)
        return RZPriorityDecision::kReplace;
    // An undetermined newcomer stands in the last column rather than past
    // the table.
    const uint32_t ulColumn = pNewcomer->mulPriority > 10 ? 10 : pNewcomer->mulPriority;
    return kaaubDecisions[pCurrent->mulPriority][ulColumn];
}

RZanimation RZElementActor::DetermineMovementAnimation(RZSequenceElementMovement*) { return 600; }

RZanimation RZElementActor::DetermineStartMovementAnimation(RZSequenceElementMovement*) { return 600; }

RZanimation RZElementActor::DetermineStopMovementAnimation(RZSequenceElementMovement*) { return 600; }
