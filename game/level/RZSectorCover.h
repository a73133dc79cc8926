// Zones that watch places: the look zone in front of a patch's door, from
// which a player character sees into the walkable area behind it while the
// door is open, and the cornice zone along a ledge with its cover lines.
#pragma once

#include <cstdint>

#include "KWGeoPolyLine2D.h"
#include "KWList.h"
#include "RZSector.h"

class RZSectorMotionArea;

class RZSectorLookZone : public RZSector
{
public:
    RZSectorLookZone() : RZSector(RZSectorType::kBoundaryLines) {}

    void AssociateMotionArea(RZSectorMotionArea* pArea) { mpMotionArea = pArea; }
    // The player character is registered in either list.
    bool IsInside(RZLevelElement* pPC) const;
    void Cross(RZLevelElement* pElement) override;
    // Moves the lookers to the list of the new state; each looker shows the
    // area's grey zone once while the door is open.
    void SetDoorOpen(bool bOpen);
    // Crossing-only lines along the edges.
    void CreateBoundaryLines(KWList<RZLine*>& lines) override;
    // "RZSectorLookZone": u8 door open, u32 n and the open list, u32 m and the closed list.
    bool Serialize(KWFile& file) override;

    KWList<RZLevelElement*> mlistLookersOpen;
    KWList<RZLevelElement*> mlistLookersClosed;
    RZSectorMotionArea* mpMotionArea = nullptr;
    bool mbDoorOpen = false;

private:
    // Shows (true) or hides the area's grey zone and tells the area.
    void ChangeLook(bool bShow);
};

class RZSectorCover : public RZSector
{
public:
    RZSectorCover() : RZSector(RZSectorType::kCover | RZSectorType::kBoundaryLines) {}
    RZSectorCover(const RZSectorCover&) = delete;
    // The cover lines are the cover's own: the grid does not register them.
    ~RZSectorCover() override;

    // A player character's current cornice is this zone while it stands inside.
    void Cross(RZLevelElement* pElement) override;
    void CreateBoundaryLines(KWList<RZLine*>& lines) override;
    // A line for each pair of consecutive points, on the cover's layer and walkable area.
    void AddCoverLines(KWGeoPolyLine2DArray* pPolyline);
    RZLine* FindNearCoverLine(const KWGeoPoint2D&) const { return nullptr; }

    RZSectorMotionArea* mpMotionArea = nullptr;
    KWList<RZLine*> mlistCoverLines;  // owned
};
