// The owner of the mission's sequences, a member of the world engine. Here
// only what loading orders needs: the single instance, the orders read so
// far and the flag that references to them are to be relinked by id once
// the whole world is loaded.
#pragma once

#include "KWList.h"

class RZOrder;

class RZSequenceManager
{
public:
    RZSequenceManager() { mpInstance = this; }
    RZSequenceManager(const RZSequenceManager&) = delete;
    RZSequenceManager& operator=(const RZSequenceManager&) = delete;
    virtual ~RZSequenceManager()
    {
        if (mpInstance == this)
            mpInstance = nullptr;
    }

    // Not owned: each order belongs to its sequence element.
    void RegisterLoadedOrder(RZOrder* pOrder)
    {
        mlistLoadedOrders.InsertLast(pOrder);
        mbRelink = true;
    }

    KWList<RZOrder*> mlistLoadedOrders;
    bool mbRelink = false;

    static RZSequenceManager* mpInstance;
};
