// The polygonal zone base of every kind of sector: walkable areas and motion
// obstacles, lifts, buildings, doors' areas, script, look, cover, material,
// light and jump zones, height planes and patch sectors.
#pragma once

#include <cstdint>

#include "KWGeoBoundingBox2D.h"
#include "KWGeoPolygon2D.h"
#include "KWList.h"
#include "RZLevelTypes.h"

class KWDrawManager;
class KWFile;
class RZFastFindGrid;
class RZLevelElement;
class RZLine;
class RZPoint;

// The kind of mouse focus the world passes on; the level does not read it.
using RZfocus = uint32_t;
// The player characters a mouse call is about (RZElementActorPC of the elements).
using RZPCList = KWList<RZLevelElement*>;

class RZSector : public KWGeoPolygon2DArray
{
public:
    RZSector();
    explicit RZSector(RZtypeSector type);
    // A copy takes a new id from the counter.
    RZSector(const RZSector& other);
    RZSector& operator=(const RZSector&) = delete;
    virtual ~RZSector() {}

    // u16 vertex count, then that many (i16 x, i16 y) map coordinates. With
    // bClamp each vertex is clamped into the grid singleton's map (both bounds
    // inclusive); the grid argument is not consulted. The box grows from its
    // current state.
    virtual void InitializeFromProtoStream(KWFile& file, RZFastFindGrid* pGrid, bool bClamp);
    // Outline, edge by edge, clipped to the view box and drawn relative to its corner.
    virtual void Display(KWDrawManager* pDraw, uint32_t ulSurface, const KWGeoBoundingBox2D& view, uint16_t uwColor);
    virtual void DisplayDoors(KWDrawManager*, uint32_t, const KWGeoBoundingBox2D&, uint16_t) {}
    // Most kinds save nothing.
    virtual bool Serialize(KWFile&) { return true; }
    virtual void CreateBoundaryLines(KWList<RZLine*>&) {}
    virtual void CreateBoundaryPoints(KWList<RZPoint*>&) {}
    // An element crossed one of the sector's boundary lines.
    virtual void Cross(RZLevelElement*) {}
    virtual void Hourglass() {}
    virtual void MouseFocus(RZfocus, const RZPCList&) {}
    virtual bool MouseClicked(RZfocus, const KWGeoPoint2D&, uint16_t, const RZPCList&) { return false; }

    // The element's map position inside the box (edges included) and the polygon.
    bool IsInside(RZLevelElement* pElement) const;
    using KWGeoPolygon2DArray::IsInside;
    // Fills an active polygon of three vertices or more through the overlay drawing manager.
    void DisplayAlpha(uint32_t ulColor, uint32_t ulAlpha) const;
    void DisplayAntialiased(KWDrawManager* pDraw, uint32_t ulSurface, const KWGeoBoundingBox2D& view, uint16_t uwColor);

    bool Matches(RZtypeSector filter) const { return mbActive && (mType & filter) == filter; }

    RZtypeSector mType = 0;
    uint32_t mulId;
    bool mbActive = true;
    KWGeoBoundingBox2D mBoundingBox;
    uint16_t muwLayer = kuwNoIndex;  // set by the reader of the sector's chunk
};
