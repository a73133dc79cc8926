// The player character. Here only what tells one apart among the world's
// elements: the messages name it, and its kind checks its type word.
#pragma once

#include "RZElement.h"

class RZElementActorPC : public RZElement
{
protected:
    explicit RZElementActorPC(uint32_t ulType = RZElementType::kPC) : RZElement(ulType, true)
    {
        CheckType(IsPC(), "RZElementActorPC", "IsPC()");
        muwOriginCode = RZOriginCode::kPC;
    }
};
