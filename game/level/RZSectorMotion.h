// The motion map: walkable areas and the motion obstacles inside them, per
// floor. Their edges become walls (repulsive lines) and selected corners
// repulsive points; a walkable area also knows its gates, the height planes
// lying in it, its grey zones and, for a ledge, the path along it.
#pragma once

#include <cstdint>
#include <vector>

#include "KWArray.h"
#include "KWGeoPolyLine2D.h"
#include "RZSector.h"

class RZGate;
class RZGreyZone;
class RZLineJump;
class RZSightObstacle;

class RZSectorMotion : public RZSector
{
public:
    RZSectorMotion() { mType = RZSectorType::kMotionMap | RZSectorType::kMouse; }

    // One wall per edge, in vertex order, the closing edge first: inner
    // distance 0, zone width 5.
    void CreateBoundaryLines(KWList<RZLine*>& lines) override;
    // Repulsive points at the corners where the edges turn with a positive cross product.
    void CreateBoundaryPoints(KWList<RZPoint*>& points) override;
    void MouseFocus(RZfocus, const RZPCList&) override;

    // Compared by the path finder with an area's state bits.
    uint32_t mulStateMask = 0;

protected:
    // The corners P1, P2, ..., Pn-1, P0 whose turn has the sign asked for
    // (+1 obstacles, -1 walkable areas) get a point; collinear edges never do.
    void CreateCornerPoints(KWList<RZPoint*>& points, int32_t slTurn);
};

class RZSectorMotionArea : public RZSectorMotion
{
public:
    struct Gate
    {
        RZGate* mpGate = nullptr;
        bool mbSecondEnd = false;  // this area lies at the gate's second end
        bool operator==(const Gate& g) const { return mpGate == g.mpGate && mbSecondEnd == g.mbSecondEnd; }
    };

    RZSectorMotionArea() { mType = RZSectorType::kWalkable | RZSectorType::kMotionMap; }

    // Only a ledge refuses, and only when asked with bCornice.
    virtual bool IsAuthorized(RZLevelElement* pActor, RZGate* pGate, bool bCornice);
    virtual bool IsFree(RZLevelElement*, RZGate*) { return true; }
    // A player character entering or leaving shows or hides the area's grey zone.
    virtual void Enter(RZLevelElement* pActor, RZGate* pGate);
    virtual void Leave(RZLevelElement* pActor, RZGate* pGate);

    void CreateBoundaryPoints(KWList<RZPoint*>& points) override;
    // The cornice paths; the area's own outline is not drawn.
    void Display(KWDrawManager* pDraw, uint32_t ulSurface, const KWGeoBoundingBox2D& view, uint16_t uwColor) override;
    void DisplayDoors(KWDrawManager* pDraw, uint32_t ulSurface, const KWGeoBoundingBox2D& view, uint16_t uwColor) override;
    void MouseFocus(RZfocus, const RZPCList&) override;

    bool IsGrayed() const;
    void NotifyGrayChange();
    void AddLinkedGreyZone(RZGreyZone* pZone) { mlistLinkedGreyZones.InsertLast(pZone); }
    Gate& AddGate(RZGate* pGate, bool bSecondEnd);
    bool IsLinkedByGate(RZSectorMotionArea* pOther) const;
    bool HasDoor() const;
    // The projection area under the point; of several, the highest top, the first on ties.
    RZSightObstacle* GetProjectionArea(const KWGeoPoint2D& point) const;
    // The first gate whose second end lies at a max-norm distance of at least fDistance.
    RZGate* FindFarGate(const KWGeoPoint2D& point, float fDistance) const;
    // A path along the first cornice path from the point nearest to the start
    // to the point nearest to the end; bForward tells the direction along it.
    void ComputeCornicePath(KWGeoPolyLine2DList& path, bool& bForward, const KWGeoPoint2D& from,
                            const KWGeoPoint2D& to) const;

    KWArray<Gate> marrayGates;
    KWArray<RZSightObstacle*> marrayProjectionAreas;
    KWArray<RZLineJump*> marrayJumpLines;
    RZGreyZone* mpGreyZone = nullptr;
    KWList<RZGreyZone*> mlistLinkedGreyZones;
    bool mbCornice = false;
    std::vector<KWGeoPolyLine2DArray*> mvectorCornicePaths;  // not owned
    // The area's index within its layer, written by the path graph reader.
    uint16_t muwAreaIndex = 0;
};

// The path finder's record of one walkable area.
class RZmotionArea
{
public:
    KWList<RZSector*> mlistObstacles;
    KWArray<KWGeoSegment2D> marraySegments;
    RZSectorMotionArea* mpArea = nullptr;
};
