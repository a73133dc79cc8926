// Passages between walkable areas: the data the level's first layer reads
// of them (kind, strap points, links). Their authorisations, costs, locks
// and keys are built with the gate and door readers.
#pragma once

#include <cstdint>

#include "KWGeoPoint2D.h"
#include "KWList.h"
#include "RZLocation.h"
#include "RZSector.h"

class RZGate;
class RZPatch;
class RZSectorMotionArea;

// One edge of the gate graph: two gates that share a walkable area.
struct RZlinkGate
{
    RZGate* mpGateTo = nullptr;
    RZGate* mpGateFrom = nullptr;
    RZSectorMotionArea* mpArea = nullptr;
    float mfDistance = 0.0f;
};

// The clickable area of a door.
class RZSectorDoor : public RZSector
{
public:
    RZSectorDoor() : RZSector(RZSectorType::kDoor | RZSectorType::kMouse) {}
};

class RZGate
{
public:
    enum : uint32_t
    {
        kPlain = 0,
        kDoor = 1,
        kJump = 2,
    };
    RZGate() {}
    RZGate(const RZGate&) = delete;
    RZGate& operator=(const RZGate&) = delete;
    // The links are freed through the global list of every link.
    virtual ~RZGate() {}

    uint32_t mulKind = kPlain;
    bool mbChecksRights = false;
    RZLocation mLocationFirst;   // first strap point: point, layer, walkable area
    RZLocation mLocationSecond;  // second strap point
    float mfCost = 0.0f;
    float mfExtraCost = 0.0f;
    KWList<RZlinkGate*> mLinksFirst;
    KWList<RZlinkGate*> mLinksSecond;
};

class RZDoor : public RZGate
{
public:
    RZDoor()
    {
        mulKind = kDoor;
        mbChecksRights = true;
    }

    uint32_t mulDoorType = 0;
    uint32_t mulRights = 0;
    uint32_t mulAlternateRights = 0;
    KWGeoPoint2D mDoorPoint;
    RZSectorDoor* mpDoorSector = nullptr;  // owned by the grid's sector table
    RZPatch* mpPatch = nullptr;
    bool mbLocked = false;
    bool mbActive = true;  // an inactive door is neither drawn nor passed
};
