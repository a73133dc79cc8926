// Port: what the level asks of the artificial intelligence
// (RZArtificialIntelligence): its static arrays of cover points, weapon
// stocks and seek points, and the making of seek points from the mission's
// search directions. The AI installs itself in mpAI and points the arrays at
// its own; until then the port's own arrays serve and seek points are made
// as the AI makes them.
#pragma once

#include "KWArray.h"

class RZCoverPoint;
class RZPointWeaponStock;
class RZSeekPoint;
class RZSeekPointDirection;

class RZLevelArtificialIntelligence
{
public:
    virtual ~RZLevelArtificialIntelligence() = default;

    // Offers the direction to the seek points from the last to the first and
    // makes a new point when none takes it; copies what it keeps.
    virtual void AddSeekPointDirection(RZSeekPointDirection* pDirection);

    static RZLevelArtificialIntelligence& Get() { return mpAI != nullptr ? *mpAI : mNone; }
    static RZLevelArtificialIntelligence* mpAI;

    static KWArray<RZCoverPoint*>* mparrayCoverPoints;
    static KWArray<RZPointWeaponStock*>* mparrayWeaponStockPoints;  // owning
    static KWArray<RZSeekPoint*>* mparraySeekPoints;

    // Frees the points of the port's own arrays and empties them.
    static void ClearOwnArrays();

private:
    static RZLevelArtificialIntelligence mNone;
};
