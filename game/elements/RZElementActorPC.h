// The player character. Here only what tells one apart among the world's
// elements: the messages name it, and its kind checks its type word.
#pragma once

#include "RZElementActor.h"

class RZElementActorPC : public RZElementActor
{
protected:
    explicit RZElementActorPC(uint32_t ulType = RZElementType::kPC) : RZElementActor(ulType, true)
    {
        CheckType(IsPC(), "RZElementActorPC", "IsPC()");
        muwOriginCode = RZOriginCode::kPC;
    }
};
