// Port: what the elements ask of the patrol paths (RZHikingGuide, RZPath and
// RZWaypoint of the AI). Moving scenery makes its cursor here and reads the
// waypoints through it. Until the AI installs itself there are no paths:
// every cursor is bound to none and holds no waypoint.
#pragma once

#include <cstdint>

#include "KWGeoVector2D.h"
#include "RZLocation.h"

class KWFile;
class RZElement;

// A waypoint's location, its data (a script class name or a byte program)
// and, for a scripted one, its script's arrival event.
class RZElementsWaypoint
{
public:
    virtual ~RZElementsWaypoint() = default;
    virtual const RZLocation& GetLocation() const = 0;
    virtual bool HasScript() const = 0;
    virtual uint16_t GetDataLength() const = 0;
    virtual const uint8_t* GetData() const = 0;
    // IWaypointScript::ReachPoint with the arriving element.
    virtual void ReachPoint(RZElement* pElement) = 0;
};

// A walker's cursor on one patrol path, stepping back and forth along it.
class RZElementsPathCursor
{
public:
    virtual ~RZElementsPathCursor() = default;
    // Binds the path of that number, first waypoint, forward; -1 or a
    // number the guide does not hold binds none.
    virtual void Init(int32_t) {}
    virtual void SetCurrentWaypointIndex(uint32_t) {}
    virtual uint32_t GetCurrentWaypointIndex() const { return 0; }
    // The bound path's waypoints; none while no path is bound.
    virtual uint32_t GetWaypointCount() const { return 0; }
    virtual RZElementsWaypoint* GetWaypoint(uint32_t) const { return nullptr; }
    virtual void operator++() {}
    // Whether a waypoint's direction flag fits the direction of travel.
    virtual bool HasRightDirection(uint32_t) const { return true; }
    virtual KWGeoVector2D GetInitialDirection() const { return KWGeoVector2D(0.0f, 0.0f); }
    virtual bool SerializeStatus(KWFile&) { return true; }

    RZElementsWaypoint* GetCurrentWaypoint() const { return GetWaypoint(GetCurrentWaypointIndex()); }
};

class RZElementsPath
{
public:
    virtual ~RZElementsPath() = default;
    // A new cursor, owned by the caller.
    virtual RZElementsPathCursor* CreatePath() { return new RZElementsPathCursor; }

    static RZElementsPath& Get() { return mpPaths != nullptr ? *mpPaths : mNone; }
    static RZElementsPath* mpPaths;

private:
    static RZElementsPath mNone;
};
