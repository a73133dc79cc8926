// A walker's cursor on one patrol path: it steps back and forth along the
// path's waypoints, and keeps the trail of places its walker passed, from
// which the followers of a patrol get their positions.
#pragma once

#include <cstdint>

#include "KWGeoVector2D.h"
#include "KWList.h"
#include "RZElementsPath.h"
#include "RZHikingGuide.h"
#include "RZLocation.h"

class RZElementActor;
class RZElementActorNPC;

// A place of the trail: location, direction sector 0..15 and the ground
// distance from the trail's first entry.
struct RZpathHistoryEntry
{
    RZLocation mLocation;
    uint32_t mulDirection = 0;
    uint16_t muwDistance = 0;
};

// A waypoint's allowed walking direction.
using RZdirectionFlag = uint32_t;
namespace RZDirectionFlag
{
inline constexpr RZdirectionFlag kNotBackwards = 1;
inline constexpr RZdirectionFlag kNotForwards = 2;
}  // namespace RZDirectionFlag

class RZPath : public RZElementsPathCursor
{
public:
    RZPath() {}
    RZPath(const RZPath&) = delete;
    RZPath& operator=(const RZPath&) = delete;

    // Binds the path, first waypoint, forward; a path the guide does not hold
    // binds none.
    void Init(RZwaypointArray* pPath);
    void Init(int32_t slPath) override;
    // Reads a u32 path number and binds it; answers 0.
    uint32_t LoadFromFile(KWFile& file);

    void SetCurrentWaypointIndex(uint32_t ulIndex) override;
    uint32_t GetCurrentWaypointIndex() const override { return mulCurrent; }
    uint32_t GetPreviousWaypointIndex() const { return mulPrevious; }
    bool IsForward() const { return mbForward; }
    // ---- Duty: a waypoint macro turns the walker about ----
    void ReverseDirection() { mbForward = !mbForward; }
    int32_t GetPathNumber() const { return mslPathNumber; }
    RZwaypointArray* GetPath() const { return mpPath; }
    uint32_t GetWaypointCount() const override { return mpPath != nullptr ? mpPath->GetSize() : 0; }
    RZElementsWaypoint* GetWaypoint(uint32_t ulIndex) const override { return GetHikingWaypoint(ulIndex); }
    RZWaypoint* GetHikingWaypoint(uint32_t ulIndex) const;

    void operator++() override;
    void operator--();
    RZWaypoint* LookupNextWaypoint() const;
    bool HasRightDirection(uint32_t ulFlag) const override;
    KWGeoVector2D GetInitialDirection() const override;

    // Checks every pair of waypoints on one layer and sector for the actor;
    // each failing pair is reported and marked on the debug overlay.
    bool TestIfPathIsFine(RZElementActor* pActor);

    // ---- The trail -----------------------------------------------------------
    void ResetHistory();
    void InitializeHistoryEntriesOnPath();
    void AddHistoryEntry(RZElementActorNPC* pNPC);
    void ComputePatrolPositions(KWList<RZLocation>& locations, KWList<int32_t>& directions, uint32_t ulCount,
                                RZElementActorNPC* pNPC);
    const KWList<RZpathHistoryEntry>& GetHistory() const { return mlistHistory; }
    KWList<RZpathHistoryEntry>& GetHistory() { return mlistHistory; }

    bool SerializeStatus(KWFile& file) override;

private:
    void Bind(int32_t slPath);

    uint32_t mulCurrent = 0;
    uint32_t mulPrevious = 0;
    bool mbForward = true;
    RZwaypointArray* mpPath = nullptr;
    int32_t mslPathNumber = -1;
    KWList<RZpathHistoryEntry> mlistHistory;
};
