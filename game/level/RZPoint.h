// A location of the level with a kind: repulsive corners and carried
// points, script points and the AI points.
#pragma once

#include <cstdint>

#include "RZLine.h"
#include "RZLocation.h"
#include "RZLevelTypes.h"

class KWFile;
class RZSectorMotionArea;

class RZPoint : public RZLocation
{
public:
    RZPoint() {}
    RZPoint(const RZPoint&) = default;
    RZPoint& operator=(const RZPoint&) = default;
    virtual ~RZPoint() {}

    // i16 x, i16 y; layer and sector stay as they are. Answers the last read.
    virtual bool InitializeFromMissionStream(KWFile& file);

    void Create(const KWGeoPoint2D& position, uint16_t uwLayer, RZSectorMotionArea* pArea);
    bool Matches(RZtypePoint filter) const { return mbActive && (mType & filter) == filter; }

    RZtypePoint mType = 0;
    bool mbActive = true;
};

// A named place of the mission that scripts refer to by its index.
class RZPointScript : public RZPoint, public RZObjectScript
{
public:
    RZPointScript() : RZObjectScript(kPoint) { mType = RZPointType::kScript; }
    // The point record, then the u16 sector index (checked against the grid's
    // sector table, 0xFFFF for none) and the u16 layer.
    bool InitializeFromMissionStream(KWFile& file) override;
};
