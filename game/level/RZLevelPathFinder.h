// Port: what the level geometry asks of the path finder (RZPathFinder). The
// path finder derives from it and installs itself in mpPathFinder; until then
// Get() answers as a path finder without a graph.
#pragma once

#include <cstdint>

#include "KWArray.h"
#include "KWList.h"

class KWFile;
class RZSector;
class RZmotionArea;

// One motion layer's records of the path finder, one per walkable area.
using RZmotionLayer = KWArray<RZmotionArea*>;

class RZLevelPathFinder
{
public:
    virtual ~RZLevelPathFinder() = default;

    // Reads the path graph that follows the grid's part of the motion chunk.
    // The empty path finder reads nothing and answers true.
    virtual bool InitializeGraphFromProtoStream(KWFile& /*file*/) { return true; }
    // An area's state changed: the path finder switches the walls of the
    // affected motion sectors; true when an obstacle sector changed.
    virtual bool SetStateArea(uint16_t /*uwLayer*/, uint16_t /*uwArea*/, uint32_t /*ulState*/,
                              KWList<RZSector*>& /*sectors*/)
    {
        return false;
    }

    // The search thread reads the grid: a patch switch stops it before it
    // changes anything and lets it go on afterwards.
    virtual void StopSearchThread() {}
    virtual void StartSearchThread() {}

    static RZLevelPathFinder& Get() { return mpPathFinder != nullptr ? *mpPathFinder : mNone; }
    static RZLevelPathFinder* mpPathFinder;

    // The path finder's per-layer arrays of walkable-area records; the motion
    // chunk reader appends one array per motion layer to each and fills it.
    // They point at the path finder's own arrays once it is installed; the
    // level's own pair serves until then.
    static KWArray<RZmotionLayer*>* mlpListMoveLayers;
    static KWArray<RZmotionLayer*>* mlpListAlternativeMoveLayers;

private:
    static RZLevelPathFinder mNone;
};
