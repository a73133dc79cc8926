// A bond between two projection areas: an element that walks across it
// switches its ground from one side to the other.
#pragma once

#include <cstdint>

#include "KWArray.h"
#include "RZLine.h"

class RZSightObstacle;

class RZLineElevation : public RZLine
{
public:
    RZLineElevation() { mType = RZLineType::kElevation | RZLineType::kCrossing; }

    // x1, y1, x2, y2 (i16), then the two obstacle indices (u16, 0xFFFF for
    // none) into the sight-obstacle table; answers the bytes read (12).
    uint32_t InitializeFromProtoStream(KWFile& file, const KWArray<RZSightObstacle*>& obstacles);
    // Swaps the element's projection area; an element on neither side is
    // repaired from the plane sectors under it.
    void Cross(RZLevelElement* pElement) override;
    // Highlighted for ten displays after a crossing.
    void Display(KWDrawManager* pDraw, KWGeoBoundingBox2D view, uint16_t uwColor) override;

    uint32_t mulHighlight = 0;
    uint16_t muwHighlightColour = 0;
    RZSightObstacle* mpObstacleFirst = nullptr;   // not owned
    RZSightObstacle* mpObstacleSecond = nullptr;  // not owned

private:
    RZSightObstacle* FindProjectionArea(const KWGeoPoint2D& position, uint16_t uwLayer) const;
};
