// The whole geometry of the running mission's level, indexed by 64-unit
// square cells per layer so that every spatial question looks only at the
// objects registered in the few cells it touches. One grid per mission,
// owned by the world engine and reached through mpFastFindGrid.
//
// Loading: SizeMap, the motion chunk (which sets the top layer and sizes the
// temporaries), the other readers' Add operations, then Finalize, which
// copies the temporaries into exact-size arrays per cell and per layer.
// Querying: the gathering members read those arrays without allocating.
#pragma once

#include <cstdint>
#include <vector>

#include "KWArray.h"
#include "KWGeo3D.h"
#include "KWGeoBoundingBox2D.h"
#include "KWGeoSegment2D.h"
#include "KWGeoVector2D.h"
#include "KWList.h"
#include "RZLevelTypes.h"
#include "RZMask.h"
#include "RZRepulsive.h"

class KWFile;
class RZDoor;
class RZGate;
class RZGreyZone;
class RZLevelElement;
class RZLevelMobile;
class RZLevelObject;
class RZLevelPathFinder;
class RZLine;
class RZLocation;
class RZPatch;
class RZPoint;
class RZPointScript;
class RZSector;
class RZSectorLight;
class RZSectorMaterial;
class RZSectorMotionArea;
class RZSightObstacle;
class RZSectorMaterial;
class RZObjectScript;
class KWGeoPolyLine2DArray;
class RZDoor;

// The surface a bouncing trace hit: 1 ground (or a vertical trace), 2 an
// obstacle's side, 3 its top, 4 its underside.
using RZimpactType = uint32_t;

// An exact-size array of one kind of object, as Finalize leaves it.
template <typename T>
struct RZgridList
{
    uint32_t mulCount = 0;
    T** mpItems = nullptr;  // null when empty
};

// What is registered in one cell, in registration order.
struct RZgridCell
{
    RZgridList<RZPoint> mPoints;
    RZgridList<RZLine> mLines;
    RZgridList<RZSector> mSectors;
    RZgridList<RZSightObstacle> mObstacles;
    RZgridList<RZMask> mMasks;
};

// What is registered on a layer as a whole.
struct RZgridLayer : RZgridCell
{
    RZgridList<RZPatch> mPatches;
};

// Load-time growable lists of one cell.
struct RZgridBlockTemp
{
    KWArray<RZPoint*> mPoints;
    KWArray<RZLine*> mLines;
    KWArray<RZSector*> mSectors;
    KWArray<RZSightObstacle*> mObstacles;
    KWArray<RZMask*> mMasks;
};

// Load-time growable lists of one layer.
struct RZgridLayerTemp : RZgridBlockTemp
{
    KWArray<RZPatch*> mPatches;
};

// What the gathering walk reads of one candidate, copied from the object by
// Finalize: the object and the shape its exact test takes. The walk tests
// the shape here, next to its neighbours, and reads the object only when
// the shape passed: the active flag and the type stay on the object, since
// patches, save games and scripts change them at run time.
template <typename T, typename Shape>
struct RZgridEntry
{
    T* mpObject;
    Shape mShape;
};
using RZgridLineEntry = RZgridEntry<RZLine, KWGeoSegment2D>;             // the line's segment
using RZgridObstacleEntry = RZgridEntry<RZSightObstacle, KWGeoBoundingBox2D>;  // the footprint box

// The entries of one kind of every cell, back to back in cell order: the
// run of cell c is [mvStarts[c], mvStarts[c + 1]).
template <typename Entry>
struct RZgridRuns
{
    std::vector<uint32_t> mvStarts;
    std::vector<Entry> mvEntries;
    const Entry* Begin(uint32_t ulCell) const { return mvEntries.data() + mvStarts[ulCell]; }
    const Entry* End(uint32_t ulCell) const { return mvEntries.data() + mvStarts[ulCell + 1]; }
};

class RZFastFindGrid
{
public:
    // The obstacles met along a trajectory and their common box.
    struct RZobstacleGroup
    {
        KWList<RZSightObstacle*> mlistObstacles;
        KWGeoBoundingBox2D mBox;
    };

    RZFastFindGrid();
    RZFastFindGrid(const RZFastFindGrid&) = delete;
    RZFastFindGrid& operator=(const RZFastFindGrid&) = delete;
    virtual ~RZFastFindGrid();

    // ---- Sizing and registration (loading) -----------------------------
    // Columns and rows of the level; four rows more are kept below the map box.
    bool SizeMap(uint32_t ulColumns, uint32_t ulRows);
    void AddSector(RZSector* pSector, uint16_t uwLayer, bool bOnLayer);
    void AddSectorLines(RZSector* pSector, uint16_t uwLayer, bool bOnLayer);
    void AddSectorPoints(RZSector* pSector, uint16_t uwLayer, bool bOnLayer);
    void AddLine(RZLine* pLine, uint16_t uwLayer, bool bOnLayer);
    void AddLines(const KWList<RZLine*>& lines, uint16_t uwLayer, bool bOnLayer);
    void AddPoint(RZPoint* pPoint, uint16_t uwLayer, bool bOnLayer);
    void AddPoints(const KWList<RZPoint*>& points, uint16_t uwLayer, bool bOnLayer);
    void AddMask(RZMask* pMask, uint16_t uwLayer, bool bOnLayer);
    // Sight obstacles live on layer 0 whatever layer is named.
    void AddObstacle(RZSightObstacle* pObstacle, uint16_t uwLayer, bool bOnLayer);
    // A static repulsive point at the script point; bits 0, 1, 2 of the
    // flags: repels player characters, soldiers, civilians. Answers its id.
    uint32_t AddStaticRepulsivePoint(RZPointScript* pPoint, float fInner, float fWidth, uint32_t ulFlags);
    void DeleteStaticRepulsivePoint(uint32_t ulId);
    // The motion chunk's grid part (the world engine opens and closes the
    // chunk, and the path finder's graph part follows through its port).
    void InitializeMotionObstaclesFromProtoStream(KWFile& file, RZLevelPathFinder* pPathFinder);
    // Exact-size cell and layer records; the temporaries are freed.
    void Finalize();
    bool Check() { return true; }
    bool CheckDoors() { return true; }
    // The per-tick step of the buildings.
    void Hourglass();
    // Loading only: objects by their index in a layer's registration order.
    RZSightObstacle* GetObstacleTemp(uint16_t uwLayer, uint32_t ulIndex) const;
    RZMask* GetMaskTemp(uint16_t uwLayer, uint16_t uwIndex) const;

    // ---- Gathering (after Finalize) ------------------------------------
    // Each appends to the caller's list, in first-met order, the active
    // objects whose type holds every bit of the filter, then removes the new
    // entries that fail the member's exact test. Entries already in the list
    // are neither tested nor removed.
    void GetLines(KWListUnique<RZLine*>& out, uint32_t ulCell, RZtypeLine filter) const;
    void GetLines(KWListUnique<RZLine*>& out, uint16_t uwLayer, const KWGeoBoundingBox2D& box, RZtypeLine filter) const;
    void GetLines(KWListUnique<RZLine*>& out, uint16_t uwLayer, const KWGeoSegment2D& s, RZtypeLine filter) const;
    void GetLinesCrossed(KWListUnique<RZLine*>& out, uint16_t uwLayer, const KWGeoSegment2D& s, RZtypeLine filter) const;
    void GetMobileLines(KWListUnique<RZLine*>& out, uint16_t uwLayer, const KWGeoBoundingBox2D& box, RZtypeLine filter) const;
    void GetMobileLines(KWListUnique<RZLine*>&, uint16_t, const KWGeoSegment2D&, RZtypeLine) const {}
    // Every line of the sector's cells whose sector is the given one.
    void GetSectorLines(KWListUnique<RZLine*>& out, uint16_t uwLayer, RZSector* pSector) const;
    void GetPoints(KWListUnique<RZPoint*>& out, uint32_t ulCell, RZtypePoint filter) const;
    void GetPoints(KWListUnique<RZPoint*>& out, uint16_t uwLayer, const KWGeoBoundingBox2D& box, RZtypePoint filter) const;
    void GetMobilePoints(KWListUnique<RZPoint*>& out, uint16_t uwLayer, const KWGeoBoundingBox2D& box, RZtypePoint filter) const;
    void GetSectors(KWListUnique<RZSector*>& out, uint32_t ulCell, RZtypeSector filter) const;
    void GetSectors(KWListUnique<RZSector*>& out, uint16_t uwLayer, const KWGeoPoint2D& p, RZtypeSector filter) const;
    void GetSectors(KWListUnique<RZSector*>& out, uint16_t uwLayer, const KWGeoSegment2D& s, RZtypeSector filter) const;
    void GetSectors(KWListUnique<RZSector*>& out, uint16_t uwLayer, const KWGeoBoundingBox2D& box, RZtypeSector filter) const;
    void GetObstacles(KWListUnique<RZSightObstacle*>& out, uint32_t ulCell, RZsightObstacleType filter) const;
    void GetObstacles(KWListUnique<RZSightObstacle*>& out, uint16_t uwLayer, const KWGeoBoundingBox2D& box,
                      RZsightObstacleType filter) const;
    void GetObstacles(KWListUnique<RZSightObstacle*>& out, uint16_t uwLayer, const KWGeoSegment2D& s,
                      RZsightObstacleType filter) const;
    void GetMobileObstacles(KWListUnique<RZSightObstacle*>& out, uint16_t uwLayer, const KWGeoBoundingBox2D& box,
                            RZsightObstacleType filter) const;
    void GetMobileObstacles(KWListUnique<RZSightObstacle*>& out, uint16_t uwLayer, const KWGeoSegment2D& s,
                            RZsightObstacleType filter) const;
    void GetMasks(KWListUnique<RZMask*>& out, uint32_t ulCell, RZmaskType filter) const;
    void GetMasksAppliedToPoint(KWListUnique<RZMask*>& out, uint16_t uwLayer, const KWGeoBoundingBox2D& box,
                                const KWGeoPoint3D& p) const;
    void GetMasksAppliedToProjectile(KWListUnique<RZMask*>& out, uint16_t uwLayer, const KWGeoBoundingBox2D& box,
                                     const KWGeoPoint3D& p, bool bBottom) const;
    void GetMasksAppliedToPoint(KWListUnique<RZMask*>& out, uint16_t uwLayer, const KWGeoBoundingBox2D& box,
                                const KWGeoPoint2D& p) const;
    void GetMasksAppliedToCharacter(KWListUnique<RZMask*>& out, uint16_t uwLayer, const KWGeoBoundingBox2D& box,
                                    const KWGeoPoint2D& p) const;
    void GetMasksAppliedToBoxCenter(KWListUnique<RZMask*>& out, uint16_t uwLayer, const KWGeoBoundingBox2D& box) const;
    void GetMasksAppliedToBox(KWListUnique<RZMask*>& out, uint16_t uwLayer, const KWGeoBoundingBox2D& box) const;
    // By element kind (12, 20 or 4) and the points' repel flags; always true.
    bool GetStaticRepulsivePoints(KWList<RZRepulsivePoint*>& out, uint16_t uwLayer, const KWGeoBoundingBox2D& box,
                                  uint32_t ulKind);
    // The moving scenery's walls and corners in the box; each element that
    // gave something is listed once. True when anything was appended.
    bool GetMobileRepulsiveObjects(KWList<RZLevelMobile*>& elements, KWList<RZRepulsivePoint*>& points,
                                   KWList<RZRepulsiveLine*>& lines, uint16_t uwLayer, const KWGeoBoundingBox2D& box) const;
    // The 3D point whose screen image is the location's map point.
    KWGeoPoint3D PositionToPoint3D(const RZLocation& location) const;
    // The masks of the box's cells that pass the filter (the mask members' first step).
    void GatherMaskCells(KWListUnique<RZMask*>& out, uint16_t uwLayer, const KWGeoBoundingBox2D& box,
                         RZmaskType filter) const;

    // ---- 2D movement (walls: lines with bit 0x2 on the layer) -------------
    // The segment crosses or touches no wall.
    bool IsReachable(const KWGeoPoint2D& from, const KWGeoPoint2D& to, uint16_t uwLayer) const;
    // The box meets the map box and no wall meets the box.
    bool IsPositionAuthorized(const KWGeoBoundingBox2D& box, uint16_t uwLayer) const;
    bool IsIntersectingSectorBoundary(uint16_t uwLayer, const KWGeoBoundingBox2D& box) const;
    // The footprint (relative to the element) may stand at the end and sweep there.
    bool IsStraightMovementAuthorized(const KWGeoPoint2D& from, const KWGeoPoint2D& to, uint16_t uwLayer,
                                      const KWGeoBoundingBox2D& footprint) const;
    // Answers null, as the motion map leaves it (nothing calls it).
    RZSector* FindMotionSector(const KWGeoPoint2D& p, uint16_t uwLayer) const;
    // The box of half-size h swept from start to end meets no wall.
    bool IsReachableThick(const KWGeoPoint2D& from, const KWGeoPoint2D& to, uint16_t uwLayer,
                          const KWGeoVector2D& halfSize) const;
    // The same, also against the walls of moving scenery.
    bool IsReachableThickMobile(const KWGeoPoint2D& from, const KWGeoPoint2D& to, uint16_t uwLayer,
                                const KWGeoVector2D& halfSize) const;
    // The sweep's two passes over a given wall list (the walls meeting the
    // sweep's box); shared by the thick tests and their brute-force reference.
    static bool IsSweepFree(const KWGeoPoint2D& from, const KWGeoPoint2D& to, const KWGeoVector2D& halfSize,
                            const KWList<RZLine*>& walls, KWGeoBoundingBox2D* pBox);
    // Where the direction sector from the point leaves the map (the border
    // point keeps the caller's value when no edge is met) and a place beyond it.
    void ComputeBorderPoint(KWGeoPoint2D& border, KWGeoPoint2D& outside, const KWGeoPoint2D& p, int32_t slSector) const;

    // ---- 3D sight and projectiles (obstacles of layer 0) ---------------------
    // True when the height equation is in x.
    static bool ComputeRayEquation(const KWGeoPoint3D& a, const KWGeoPoint3D& b, float& fSlope, float& fIntercept);
    bool IsReachable(const KWGeoPoint3D& from, const KWGeoPoint3D& to, RZsightObstacleType mask) const;
    bool IsReachable(const KWGeoPoint3D& from, const KWGeoPoint3D& to, const KWListUnique<RZSightObstacle*>& obstacles,
                     bool bGround, bool bUnused) const;
    // True when free (outputs untouched); false with the nearest hit.
    bool IsReachableImpact(const KWGeoPoint3D& from, const KWGeoPoint3D& to, KWGeoPoint3D& impact,
                           RZSightObstacle*& pObstacle, RZsightObstacleType mask) const;
    bool IsReachableImpactBounce(const KWGeoPoint3D& from, const KWGeoPoint3D& to, KWGeoPoint3D& impact,
                                 KWGeoVector3D& normal, RZimpactType& type, RZSightObstacle*& pObstacle,
                                 RZsightObstacleType mask) const;
    bool IsReachableImpactUp(const KWGeoPoint3D& from, float fTarget, KWGeoPoint3D& impact, RZSightObstacle*& pObstacle,
                             RZsightObstacleType mask) const;
    bool IsReachableImpactFall(const KWGeoPoint3D& from, float fTarget, KWGeoPoint3D& impact,
                               RZSightObstacle*& pObstacle, RZsightObstacleType mask) const;
    // The 3D point of the first surface seen at the map point.
    void Convert2DTo3D(KWGeoPoint3D& out, const KWGeoPoint2D& p, RZsightObstacleType mask) const;

    // ---- Authorized positions ------------------------------------------------
    // The box is moved in place until it touches no wall; false after 50 passes.
    bool FindAuthorizedPosition(KWGeoBoundingBox2D& box, uint16_t uwLayer) const;
    bool FindAuthorizedPosition(KWGeoBoundingBox2D& box, const KWGeoPoint2D& reference, uint16_t uwLayer) const;
    bool FindAuthorizedPositionStraight(KWGeoBoundingBox2D& box, const KWGeoPoint2D& reference, uint16_t uwLayer) const;
    // Rings of sixteen tries around the box; the radius grows toward the
    // limit by its own starting value, so the search always ends.
    bool FindAuthorizedPositionApprox(KWGeoBoundingBox2D& box, uint16_t uwLayer, float fLimit, float fRadius) const;
    bool FindAuthorizedPositionForHuman(RZLocation& location) const;
    bool TryToFindLocationOfGrenadeExplosion(RZLevelObject* pObject, RZLocation& location) const;
    bool FindAuthorizedPosition(KWGeoPoint3D& p, KWGeoBoundingBox2D& unused, RZSector*& pSector, uint16_t& uwLayer) const;

    // ---- Ground lookups (one cell each) ------------------------------------
    // The material under the point: of the obstacle stood on (its material
    // zones, then its own), else of the material zones of layer 0, else the
    // grid's default. The zone found is written out (null when none).
    uint32_t FindMaterial(RZSectorMaterial*& pSector, RZSightObstacle* pObstacle, const KWGeoPoint2D& p) const;
    // 5 water, 8 a hole or 10 neither; an island zone on a water obstacle is 10.
    uint32_t FindWaterOrHole(RZSectorMaterial*& pSector, RZSightObstacle* pObstacle, const KWGeoPoint2D& p) const;
    // The top plane of the projection area seen at the screen point; of
    // several, the one the line of sight meets highest. The height is 0 when none.
    const KWGeoPlane3D* GetPlane(KWGeoPoint2D& p, float& fHeight) const;
    bool IsInShadowSector(const KWGeoPoint2D& p, uint16_t uwLayer) const;
    // The brightest light level above 0 of the light zones holding the point,
    // else their dimmest, else the default brightness.
    float ComputeIllumination(const KWGeoPoint2D& p, uint16_t uwLayer) const;
    // The 2D form where a fall from just above the point lands.
    float ComputeIllumination(const KWGeoPoint3D& p) const;

    // ---- Gate routing (best-first over the gate links) -----------------------
    // Each adds the gates of the route at the front of the list, in passing
    // order. FindPathGates gives up after 101 steps back from the goal.
    bool FindPathGates(KWList<RZGate*>& gates, RZLevelElement* pActor, const RZLocation& from, const RZLocation& to,
                       bool bFlagA, bool bFlagB);
    // The door comes last.
    bool FindPathIntoDoor(KWList<RZGate*>& gates, RZLevelElement* pActor, const RZLocation& from, RZDoor* pDoor,
                          bool bFlagA, bool bFlagB);
    // The gates up to the door, without it.
    bool FindPathToDoor(KWList<RZGate*>& gates, RZLevelElement* pActor, const RZLocation& from, RZDoor* pDoor,
                        bool bFlagA, bool bFlagB);
    // The node searches over the open-gate list that a start filled: the last
    // gate of the route, or null.
    RZGate* FindPathGatesNodes(RZLevelElement* pActor, const RZLocation& to, bool bFlagA, bool bFlagB);
    RZGate* FindPathToDoorNodes(RZLevelElement* pActor, RZDoor* pDoor, bool bFlagA, bool bFlagB);
    // Empties the open-gate list and clears every gate's search state.
    void ResetGraphGates();
    // Ordered by estimated route cost, before the first entry of equal or greater cost.
    void AddToListOpenGates(RZGate* pGate);
    const KWList<RZGate*>& GetOpenGates() const { return mlistOpenGates; }

    // ---- Tables and references -----------------------------------------
    uint32_t GetColumns() const { return mulColumns; }
    uint32_t GetRows() const { return mulRows; }
    uint16_t GetTopLayer() const { return muwTopLayer; }
    const KWGeoBoundingBox2D& GetMapBox() const { return mMapBox; }
    uint32_t GetCellIndex(uint16_t uwLayer, uint32_t ulRow, uint32_t ulColumn) const
    {
        return (uwLayer * mulRows + ulRow) * mulColumns + ulColumn;
    }
    // After Finalize; null before, and for a cell or layer the grid does not hold.
    const RZgridCell* GetCell(uint32_t ulCell) const { return ulCell < mulCellCount ? &mpCells[ulCell] : nullptr; }
    const RZgridLayer* GetLayer(uint16_t uwLayer) const { return uwLayer < mulLayerCount ? &mpLayers[uwLayer] : nullptr; }
    const KWArray<RZSector*>& GetSectorTable() const { return marraySectors; }
    const KWArray<RZLine*>& GetLineTable() const { return marrayLines; }
    const KWArray<RZSector*>& GetLightTable() const { return marrayLights; }
    const KWArray<RZRepulsivePoint>& GetStaticRepulsivePointTable() const { return marrayStaticPoints; }
    RZSectorMotionArea* GetOuterMotionArea() const { return mpOuterMotionArea; }
    // Stores the object at the index of its id, growing the table with nulls.
    void StoreSector(RZSector* pSector);
    void StoreLine(RZLine* pLine);

    // The one lookup of a sector index that a level record gives: 0xFFFF is
    // none (null); any other index must name a sector of the table whose type
    // holds every bit of ulKind. Anything else is a fatal report naming the record.
    RZSector* LookUpSector(uint32_t ulIndex, uint32_t ulKind, const char* pszRecord) const;

    // A sector reference as the sector's id (u32, all ones for none), on the
    // grid singleton; an id outside the sector table is fatal.
    static bool SerializeSectorPointer(KWFile& file, RZSector** ppSector);

    // ---- Passages and zones ----------------------------------------------
    // The gate table owns the doors, jump gates and reinforcement doors.
    void AddGate(RZGate* pGate) { marrayGates.InsertLast(pGate); }
    const KWArray<RZGate*>& GetGateTable() const { return marrayGates; }
    // Buildings and elevators get the per-tick step.
    void AddBuilding(RZSector* pBuilding) { marrayBuildings.InsertLast(pBuilding); }
    const KWArray<RZSector*>& GetBuildingTable() const { return marrayBuildings; }
    // A new grey-zone table of that many empty entries; the zones of an
    // earlier table stay owned (walkable areas may still name them).
    void StartGreyZoneTable(uint32_t ulCount);
    void SetGreyZone(uint32_t ulIndex, RZGreyZone* pZone);
    const KWArray<RZGreyZone*>& GetGreyZoneTable() const { return marrayGreyZones; }
    // A sector a reader made but does not register (a script zone of fewer
    // than three vertices): the grid frees it with the others.
    void KeepUnregisteredSector(RZSector* pSector) { marrayUnregistered.InsertLast(pSector); }
    // A walkable-area index of a level record: 0xFFFF names the outer motion
    // area; any other index goes through LookUpSector with kind 0x3.
    RZSectorMotionArea* LookUpMotionArea(uint32_t ulIndex, const char* pszRecord) const;
    // A sight-obstacle index of a level record: 0xFFFF is none (null); any
    // other index must name an obstacle of the table, or the report naming
    // the record is fatal.
    RZSightObstacle* LookUpSightObstacle(uint32_t ulIndex, const char* pszRecord) const;
    uint32_t GetDefaultMaterial() const { return mulDefaultMaterial; }
    void SetDefaultMaterial(uint32_t ulMaterial) { mulDefaultMaterial = ulMaterial; }
    // The move-box half-sizes the path graph loads; the doors test their
    // strap points with the first.
    KWArray<KWGeoVector2D>& GetMoveBoxHalfSizes() { return marrayMoveBoxHalfSizes; }
    // A gate reference as its index in the gate table (u32, all ones for none).
    static bool SerializeGatePointer(KWFile& file, RZGate** ppGate);

    // ---- Save games and bookkeeping ----------------------------------------
    // The grid's section: patches of layers 0 to top - 1, gates, sectors, grey
    // zones, static repulsive points. Loading first resets every patch.
    bool Serialize(KWFile& file);
    // References by table position (u16 for patches, projection areas and
    // sight obstacles, u32 for lines): all ones for none, and for what is not
    // in its table when writing; a saved position beyond its table is fatal.
    static bool SerializeLinePointer(KWFile& file, RZLine*& pLine);
    static bool ImportSectorPointerAsUWORD(KWFile& file, RZSector** ppSector);
    static bool SerializePatchPointer(KWFile& file, RZPatch*& pPatch);
    static bool SerializeProjectionAreaPointer(KWFile& file, RZSightObstacle** ppArea);
    // The obstacle's place in layer 0's list (its id - 1); moving scenery's
    // obstacles, which are not there, save as none.
    static bool SerializeSightObstaclePointer(KWFile& file, RZSightObstacle** ppObstacle);
    void DrawGreyZone(KWGeoPoint2D& viewCorner, KWGeoBoundingBox2D& box);
    void DrawGreyZone(KWGeoPoint2D& viewCorner);
    void RestoreGreyZone();
    void RestoreGreyZoneAssociation(uint32_t ulTarget, uint32_t ulSource);
    void ShowAllGreyZones();
    // Every actor of the world enters the script zones it stands in.
    void InitializeScriptSectorOccupants();
    void EmptyAllScriptSectors();
    int32_t GetLightSectorIndex(RZSectorLight* pLight) const;
    // The patch that owns the door, or null.
    RZPatch* GetPatch(RZDoor* pDoor) const;
    // The walls of one motion sector on a layer.
    void SetLineForMotionSectorActive(bool bActive, uint16_t uwLayer, RZSector* pSector);

    // ---- Level chunks (RZFastFindGridChunks.cpp) ----------------------------
    // Each reader takes the file at the chunk's ID and opens and closes the
    // frame itself. The chunks must come in the order their tables need
    // ("MOVE" first, "MAT " before "SGHT", "SGHT" before "BOND" and before
    // masks and patches naming obstacles, every "PAT " before "RDOR"); a
    // chunk out of that order, a count beyond the bytes left or an index past
    // its table is a fatal report.
    void InitializeMaskFromProtoStream(KWFile& file);
    void InitializeSightObstaclesFromProtoStream(KWFile& file);
    void InitializeElevationLinesFromProtoStream(KWFile& file);
    void InitializeMaterialSectorsFromProtoStream(KWFile& file);
    void InitializeLiftsFromProtoStream(KWFile& file);
    void InitializeBuildingsFromProtoStream(KWFile& file);
    void InitializeCornicesFromProtoStream(KWFile& file);
    void InitializeGreyZoneFromProtoStream(KWFile& file);
    void InitializeJumpStuffFromProtoStream(KWFile& file);
    void InitializeLightSectorsFromProtoStream(KWFile& file);
    void InitializeTacticalInfosFromMissionStream(KWFile& file);
    void InitializeRealDoorsFromMissionStream(KWFile& file);
    void InitializeScriptStuffFromMissionStream(KWFile& file);
    // The patch table (owned) and the registration of a patch's sectors.
    void AddPatch(RZPatch* pPatch, uint16_t uwLayer, bool bOnLayer);
    void AddReinforcementDoor(RZDoor* pDoor);
    const KWArray<RZPatch*>& GetPatchTable() const { return mChunks.marrayPatches; }
    const KWArray<RZDoor*>& GetReinforcementDoorTable() const { return mChunks.marrayReinforcementDoors; }
    const KWArray<RZSightObstacle*>& GetSightObstacleTable() const { return mChunks.marraySightObstacles; }
    const KWArray<RZSightObstacle*>& GetProjectionAreaTable() const { return mChunks.marrayProjectionAreas; }
    const KWArray<RZSectorMaterial*>& GetMaterialTable() const { return mChunks.marrayMaterials; }
    const KWArray<RZObjectScript*>& GetScriptObjectTable() const { return mChunks.marrayScriptObjects; }
    // Fatal unless every chunk of ulNeeded was read before the named one.
    void RequireChunk(uint32_t ulNeeded, const char* pszChunk) const;
    // Fatal when ulCount records of at least ulMinBytes each cannot fit in
    // what is left of the innermost open chunk.
    static void CheckCount(KWFile& file, uint32_t ulCount, uint32_t ulMinBytes, const char* pszWhat);
    // Chunks the readers have taken, one bit each.
    enum : uint32_t
    {
        kChunkMask = 0x1,
        kChunkSight = 0x2,
        kChunkBond = 0x4,
        kChunkMaterial = 0x8,
        kChunkPatch = 0x10,
        kChunkRealDoors = 0x20,
        kChunkMotion = 0x40,  // read by the motion reader: known by the outer motion area
    };
    void MarkChunkRead(uint32_t ulChunk) { mChunks.mulRead |= ulChunk; }

    static RZFastFindGrid* mpFastFindGrid;
    // The diagonal of one cell.
    static const KWGeoVector2D mvGridsetDiagonal;

protected:
    struct CellRange
    {
        uint32_t mulC0 = 0, mulC1 = 0, mulR0 = 0, mulR1 = 0;
        bool mbEmpty = true;
    };
    template <typename T>
    static void StoreAtId(KWArray<T*>& table, T* pObject, uint32_t ulId);
    // Fatal unless the temporaries exist and the layer is at most the top layer.
    void CheckRegistration(uint16_t uwLayer, const char* pszWhat) const;
    // The clamped cells of a box: truncated, shifted right by 6, clamped.
    CellRange GetCellRange(const KWGeoBoundingBox2D& box) const;
    // The cell's box; an edge cell reaches outwards as far as the reach box,
    // so that what lies beyond the map meets the edge cells it is clamped to.
    KWGeoBoundingBox2D GetCellBox(uint32_t ulColumn, uint32_t ulRow, const KWGeoBoundingBox2D& reach) const;
    // The layer's cells all exist. A level without a motion chunk finalizes
    // no cell at all, and then nothing is queryable.
    bool IsQueryable(uint16_t uwLayer) const { return uwLayer < mulQueryableLayers; }
    // Fills the open-gate list from the gates of the start's walkable area
    // toward the goal point; bLastFlag is the last flag the gates are asked with.
    void StartRouteSearch(RZLevelElement* pActor, const RZLocation& from, const KWGeoPoint2D& goal, bool bFlagA,
                          bool bFlagB, bool bLastFlag);
    // The route search's node loop: toward the target area, or with a door
    // toward that door under the door search's rules.
    RZGate* ExpandRoute(RZLevelElement* pActor, const RZSector* pTargetArea, const RZGate* pDoor,
                        const KWGeoPoint2D& goal, bool bFlagA, bool bFlagB);
    // The cell of a point of the map on the layer, null outside the grid.
    const RZgridCell* CellAt(uint16_t uwLayer, const KWGeoPoint2D& p) const;
    RZgridBlockTemp& BlockTemp(uint16_t uwLayer, uint32_t ulRow, uint32_t ulColumn);
    void ReadMotionSector(KWFile& file, RZSector* pSector, uint16_t uwLayer);
    // The walls (bit 0x2) of the layer that meet the box.
    void GetWalls(KWListUnique<RZLine*>& walls, uint16_t uwLayer, const KWGeoBoundingBox2D& box) const
    {
        GetLines(walls, uwLayer, box, RZLineType::kObstacle);
    }
    bool IsReachableThick(const KWGeoPoint2D& from, const KWGeoPoint2D& to, uint16_t uwLayer,
                          const KWGeoVector2D& halfSize, bool bMobile) const;
    // The yes-or-no tests need no result list: they visit the gathering's
    // candidates cell by cell and stop at the first that answers true. A
    // candidate met in several cells is asked again, which changes no answer.
    // Lines of the filter whose segment meets the box:
    template <typename F>
    bool AnyLine(uint16_t uwLayer, const KWGeoBoundingBox2D& box, RZtypeLine filter, F f) const
    {
        if (!IsQueryable(uwLayer))
            return false;
        const CellRange range = GetCellRange(box);
        for (uint32_t ulRow = range.mulR0; !range.mbEmpty && ulRow <= range.mulR1; ++ulRow)
            for (uint32_t ulColumn = range.mulC0; ulColumn <= range.mulC1; ++ulColumn)
            {
                const uint32_t ulCell = GetCellIndex(uwLayer, ulRow, ulColumn);
                for (const RZgridLineEntry *p = mLineRuns.Begin(ulCell), *pEnd = mLineRuns.End(ulCell); p != pEnd; ++p)
                    if (p->mShape.IsIntersecting(box) && p->mpObject->Matches(filter) && f(p->mpObject))
                        return true;
            }
        return false;
    }
    // The lines of the cells a segment crosses that pass the test (given the entry), each appended once.
    template <typename Test>
    void GatherLinesAlong(KWListUnique<RZLine*>& out, uint16_t uwLayer, const KWGeoSegment2D& s, Test test) const;
    // The single cell of a map point on layer 0 (vertical traces); null off the grid.
    const RZgridCell* GetPointCell(const KWGeoPoint3D& p) const
    {
        if (!(p.x > -1.0f) || !(p.y > -1.0f) || !(p.x < mulColumns * 64.0f) || !(p.y < mulRows * 64.0f) || !IsQueryable(0))
            return nullptr;
        return &mpCells[GetCellIndex(0, static_cast<uint32_t>(p.y) >> 6, static_cast<uint32_t>(p.x) >> 6)];
    }
    // Up to 50 passes: gather the walls (the gathering callback), none gives
    // true; else push the box from each, with the reference point the
    // callback names (the box's centre when null).
    template <typename Gather>
    bool PushOut(KWGeoBoundingBox2D& box, const KWGeoPoint2D* pReference, Gather gather) const;
    // Obstacles of the mask along a segment on layer 0 (and the moving
    // scenery's, as GetObstacles adds them) whose footprint meets the segment:
    template <typename F>
    bool AnyObstacle(const KWGeoSegment2D& s, RZsightObstacleType mask, F f) const;
    // One hit of a slanted trace: point, obstacle (null: ground) and what was
    // hit (edge index of a side, -1 top, -2 underside, 0 ground).
    struct Hit
    {
        KWGeoPoint3D mPoint;
        RZSightObstacle* mpObstacle;
        int32_t slPart;
    };
    // The nearest hit of a slanted trace, or false when free.
    bool TraceImpact(const KWGeoPoint3D& from, const KWGeoPoint3D& to, RZsightObstacleType mask, Hit& best) const;
    // Working storage of the traces, kept between calls so that a trace allocates nothing once warm.
    struct TraceScratch
    {
        std::vector<RZSightObstacle*> mObstacles;
        std::vector<int32_t> mGroupOf;
        std::vector<KWGeoBoundingBox2D> mGroupBoxes;
        std::vector<int32_t> mOrder;
        std::vector<Hit> mHits;
    };
    mutable TraceScratch mScratch;

    uint32_t mulColumns = 0;
    uint32_t mulRows = 0;
    uint16_t muwTopLayer = 0;
    KWGeoBoundingBox2D mMapBox;
    KWArray<RZSector*> marraySectors;  // owned, indexed by id
    KWArray<RZLine*> marrayLines;      // owned, indexed by id
    KWArray<RZSector*> marrayLights;
    KWArray<RZSector*> marrayBuildings;
    KWArray<RZRepulsivePoint> marrayStaticPoints;
    KWArray<uint16_t> marrayStaticPointLayers;
    RZSectorMotionArea* mpOuterMotionArea = nullptr;  // owned through the sector table
    KWArray<RZGate*> marrayGates;                     // owned
    KWList<RZGate*> mlistOpenGates;                   // working state of one route search
    KWArray<RZGreyZone*> marrayGreyZones;             // owned
    KWArray<RZGreyZone*> marrayRetiredGreyZones;      // owned: earlier tables
    KWArray<RZSector*> marrayUnregistered;            // owned
    uint32_t mulDefaultMaterial = 0;
    KWArray<KWGeoVector2D> marrayMoveBoxHalfSizes;
    KWArray<RZgridLayerTemp> marrayLayerTemps;
    KWArray<RZgridBlockTemp> marrayBlockTemps;
    // What the chunk readers keep; the patches and the default projection
    // area are freed with it, the rest belongs to the other tables.
    struct ChunkTables
    {
        ChunkTables() = default;
        ChunkTables(const ChunkTables&) = delete;
        ChunkTables& operator=(const ChunkTables&) = delete;
        ~ChunkTables();
        uint32_t mulRead = 0;
        KWArray<RZPatch*> marrayPatches;                // owned
        KWArray<RZDoor*> marrayReinforcementDoors;      // owned through the gate table
        KWArray<RZSightObstacle*> marraySightObstacles; // owned through layer 0
        KWArray<RZSightObstacle*> marrayProjectionAreas;
        RZSightObstacle* mpDefaultProjectionArea = nullptr;  // owned
        KWArray<RZSectorMaterial*> marrayMaterials;     // owned through the sector table
        KWArray<RZObjectScript*> marrayScriptObjects;   // owned through the sector table and layers
        std::vector<KWGeoPolyLine2DArray*> mvectorPolylines;  // owned: cornice paths
    };
    ChunkTables mChunks;
    // Patch zones of the grey-zone table take their patches (Finalize).
    void LinkPatchGreyZones();
    RZgridCell* mpCells = nullptr;
    RZgridLayer* mpLayers = nullptr;
    uint32_t mulCellCount = 0;
    uint32_t mulLayerCount = 0;
    uint32_t mulQueryableLayers = 0;  // layers whose cells all exist (Finalize)
    RZgridRuns<RZgridLineEntry> mLineRuns;
    RZgridRuns<RZgridObstacleEntry> mObstacleRuns;
    // Gathering of the moving scenery: false when the world has none, or
    // when the grid holds no cell (no level: every query answers nothing).
    bool HasMobiles() const;
};

#include "RZLevelEngine.h"
#include "RZLevelMobile.h"
#include "RZSightObstacle.h"

template <typename F>
bool RZFastFindGrid::AnyObstacle(const KWGeoSegment2D& s, RZsightObstacleType mask, F f) const
{
    if (IsQueryable(0))
    {
        const KWGeoBoundingBox2D reach(s);
        const CellRange range = GetCellRange(reach);
        for (uint32_t ulRow = range.mulR0; !range.mbEmpty && ulRow <= range.mulR1; ++ulRow)
            for (uint32_t ulColumn = range.mulC0; ulColumn <= range.mulC1; ++ulColumn)
            {
                if (!s.IsIntersecting(GetCellBox(ulColumn, ulRow, reach)))
                    continue;
                const uint32_t ulCell = GetCellIndex(0, ulRow, ulColumn);
                for (const RZgridObstacleEntry *p = mObstacleRuns.Begin(ulCell), *pEnd = mObstacleRuns.End(ulCell);
                     p != pEnd; ++p)
                    if (p->mShape.IsIntersecting(s) && p->mpObject->Matches(mask) && f(p->mpObject))
                        return true;
            }
    }
    if (!(mask & (RZSightObstacleType::kProjectiles | RZSightObstacleType::kSight)) || !HasMobiles())
        return false;
    const KWList<RZLevelMobile*>& mobiles = RZLevelEngine::Get().GetMobiles();
    for (int32_t sl = 0; sl < mobiles.Size(); ++sl)
    {
        const RZLevelMobile* pMobile = mobiles.Get(sl);
        if (pMobile->GetLayer() != 0 || !pMobile->GetBoundingBox().IsIntersecting(s))
            continue;
        const KWList<RZSightObstacle*>& obstacles = pMobile->GetSightObstacles();
        for (int32_t slObstacle = 0; slObstacle < obstacles.Size(); ++slObstacle)
            if (obstacles.Get(slObstacle)->mBox.IsIntersecting(s) && f(obstacles.Get(slObstacle)))
                return true;
    }
    return false;
}

template <typename Test>
void RZFastFindGrid::GatherLinesAlong(KWListUnique<RZLine*>& out, uint16_t uwLayer, const KWGeoSegment2D& s,
                                      Test test) const
{
    if (!IsQueryable(uwLayer))
        return;
    const KWGeoBoundingBox2D reach(s);
    const CellRange range = GetCellRange(reach);
    for (uint32_t ulRow = range.mulR0; !range.mbEmpty && ulRow <= range.mulR1; ++ulRow)
        for (uint32_t ulColumn = range.mulC0; ulColumn <= range.mulC1; ++ulColumn)
        {
            if (!s.IsIntersecting(GetCellBox(ulColumn, ulRow, reach)))
                continue;
            const uint32_t ulCell = GetCellIndex(uwLayer, ulRow, ulColumn);
            for (const RZgridLineEntry *p = mLineRuns.Begin(ulCell), *pEnd = mLineRuns.End(ulCell); p != pEnd; ++p)
                if (test(*p))
                    out.InsertLast(p->mpObject);
        }
}
