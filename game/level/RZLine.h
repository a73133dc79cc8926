// A segment of the level with a kind: walls, elevation bonds and the edges
// of zones whose crossing is passed on to the sector they bound.
#pragma once

#include <cstdint>

#include "KWGeoBoundingBox2D.h"
#include "KWGeoSegment2D.h"
#include "RZLevelTypes.h"

class KWDrawManager;
class KWFile;
class RZLevelElement;
class RZSector;
class RZSectorMotionArea;

class RZLine : public KWGeoSegment2D
{
public:
    RZLine();
    RZLine(const RZLine&) = delete;
    RZLine& operator=(const RZLine&) = delete;
    virtual ~RZLine() {}

    // Draws the part inside the view box on surface 0, relative to its corner.
    virtual void Display(KWDrawManager* pDraw, KWGeoBoundingBox2D view, uint16_t uwColor);
    // Passes the crossing to the bounded sector; a line without one ignores it.
    virtual void Cross(RZLevelElement* pElement);

    void Create(const KWGeoPoint2D& first, const KWGeoPoint2D& second, RZSector* pSector);
    // A step that starts on the line, or on its supporting line, is not a crossing.
    bool IsCrossed(const KWGeoSegment2D& step) const;
    float GetXMin() const { return mFirstPoint.x < mSecondPoint.x ? mFirstPoint.x : mSecondPoint.x; }
    float GetXMax() const { return mFirstPoint.x < mSecondPoint.x ? mSecondPoint.x : mFirstPoint.x; }
    float GetYMin() const { return mFirstPoint.y < mSecondPoint.y ? mFirstPoint.y : mSecondPoint.y; }
    float GetYMax() const { return mFirstPoint.y < mSecondPoint.y ? mSecondPoint.y : mFirstPoint.y; }
    // Four i16: x1, y1, x2, y2. Lines normally reach the level through their sectors.
    void InitializeFromProtoStream(KWFile& file);

    bool Matches(RZtypeLine filter) const { return mbActive && (mType & filter) == filter; }

    RZtypeLine mType = 0;
    bool mbActive = true;
    uint32_t mulId;
    RZSector* mpSector = nullptr;  // not owned
    // Set on plain lines by the covers and jump zones: the floor and the
    // walkable area the line belongs to.
    uint16_t muwLayer = kuwNoIndex;
    RZSectorMotionArea* mpMotionArea = nullptr;  // not owned
};

// The script-visible part shared by script points, lines and zones; its
// index in the grid's script-object table is how scripts name the place.
class RZObjectScript
{
public:
    enum : uint32_t
    {
        kPoint = 0,
        kLine = 1,
        kSector = 2,
    };
    explicit RZObjectScript(uint32_t ulKind) : mulKind(ulKind) {}
    RZObjectScript(const RZObjectScript&) = delete;
    RZObjectScript& operator=(const RZObjectScript&) = delete;
    ~RZObjectScript()
    {
        if (mbOwnsName)
            delete[] mpszName;
    }

    bool mbOwnsName = false;
    uint32_t mulKind;
    char* mpszName = nullptr;
};

class RZLineScript : public RZLine, public RZObjectScript
{
public:
    RZLineScript() : RZObjectScript(kLine) { mType = RZLineType::kScript | RZLineType::kCrossing; }
};
