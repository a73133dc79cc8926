// Port: what the level geometry asks of the world engine (RZEngine). The
// world engine derives from it and installs itself in mpEngine; until then
// Get() answers the empty world: no actors, tick 0, operations that act do
// nothing.
#pragma once

#include <cstdint>

#include "KWList.h"

class RZLevelElement;
class RZLevelMobile;

class RZLevelEngine
{
public:
    virtual ~RZLevelEngine() = default;

    // The default cursor in its allowed form (true) or not-allowed form;
    // with bRecompute it first recomputes the default cursor.
    virtual void SetDefaultMouse(bool /*bAllowed*/, bool /*bRecompute*/) {}
    // Increased once per world tick, 0 at construction.
    virtual uint32_t GetTickCounter() const { return 0; }
    // The actors of the world, in order.
    virtual const KWList<RZLevelElement*>& GetActors() const { return mlistNone; }
    // The player-character table (the first entry gives the human move box).
    virtual const KWList<RZLevelElement*>& GetPlayerCharacters() const { return mlistNone; }
    // The moving scenery of the world, in order.
    virtual const KWList<RZLevelMobile*>& GetMobiles() const { return mlistNoMobiles; }

    static RZLevelEngine& Get() { return mpEngine != nullptr ? *mpEngine : mEmptyWorld; }
    // Installed by the world engine for the mission; tests install fakes.
    static RZLevelEngine* mpEngine;

private:
    static RZLevelEngine mEmptyWorld;
    static const KWList<RZLevelElement*> mlistNone;
    static const KWList<RZLevelMobile*> mlistNoMobiles;
};

// What the world engine's constructor does to the level's counters before a
// mission's level is read (the repulsive-point counter is left alone).
void RZResetLevelCounters();
