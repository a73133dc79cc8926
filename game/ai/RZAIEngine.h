// Port: what the AI asks of the world engine (RZEngine). The world installs
// itself when it is built; until then nothing is installed and every
// operation does nothing.
#pragma once

#include <cstdint>

#include "KWArray.h"

class RZWaypoint;

class RZAIEngine
{
public:
    virtual ~RZAIEngine() = default;

    // Marks the segment of a patrol path that starts at that waypoint on the
    // debug overlay.
    virtual void AddBadPathToDisplay(KWArrayAutoDelete<RZWaypoint*>&, uint16_t) {}

    static RZAIEngine& Get() { return mpEngine != nullptr ? *mpEngine : mNone; }
    static RZAIEngine* mpEngine;

private:
    static RZAIEngine mNone;
};
