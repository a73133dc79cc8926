// The corner graph of the walkable areas: one ring of corner nodes per
// obstacle, directed links between corners and, per size class, the docking
// places a link leaves from and arrives at.
#pragma once

#include <cstdint>

#include "KWArray.h"
#include "KWGeoPoint2D.h"
#include "KWGeoVector2D.h"
#include "KWList.h"

class RZpathGraphNode;

class RZpathGraphLinkConfiguration
{
public:
    uint8_t mubMarker = 255;  // 255: the link has no configuration
    uint8_t mubEntryPlaces = 0;
    KWList<uint8_t> mlistFromPlaces;
    KWList<uint8_t> mlistToPlaces;  // entry i pairs with from place i
};

class RZpathGraphLink
{
public:
    RZpathGraphNode* mpTarget = nullptr;
    RZpathGraphNode* mpSource = nullptr;
    float mfCost = 0.0f;
    uint32_t mulStateMask = 0;
    // Per size class; none where the class cannot use the link.
    KWArray<RZpathGraphLinkConfiguration*> marrayConfigurations;
};

class RZpathGraphNode : public KWGeoPoint2D
{
public:
    // Search fields, reset before every search.
    uint8_t mubOpen = 0;
    float mfG = 1e10f;
    float mfH = 1e10f;
    float mfF = 2e10f;
    RZpathGraphLink* mpReachedBy = nullptr;
    uint8_t mubGoalPlaces = 0;
    uint8_t mubSourcePlaces = 0;
    // Taken off the open list with its present g: an older entry of the
    // node met later would test and expand it again to no effect.
    bool mbExpanded = false;

    KWArray<RZpathGraphLink*> marrayLinks;          // active outgoing links
    KWArray<RZpathGraphLink*> marrayInactiveLinks;  // switched off by the area's state
    uint32_t mulStateMask = 0;
    KWGeoVector2D mvEdge1;
    KWGeoVector2D mvEdge2;
    KWArray<uint8_t> marrayPlaces;  // docking places per size class

    // The search that last set the fields: a node reached through a link
    // from outside the reset lists starts from clean fields.
    uint32_t mulSearch = 0;
};

// One obstacle's nodes, one area's obstacles, one layer's areas.
using RZpathObstacleNodes = KWArray<RZpathGraphNode*>;
using RZpathGraphArea = KWArray<RZpathObstacleNodes>;
using RZpathGraphLayer = KWArray<RZpathGraphArea>;

struct SectorToArea
{
    uint16_t muwSector = 0;
    uint16_t muwArea = 0;
};

namespace RZDockingPlace
{
// Clockwise around a corner: 1 up-left, 2 up-right, 4 down-right, 8 down-left.
inline uint8_t Next(uint8_t ubPlace, bool bClockwise)
{
    if (bClockwise)
        return ubPlace == 8 ? 1 : static_cast<uint8_t>(ubPlace << 1);
    return ubPlace == 1 ? 8 : static_cast<uint8_t>(ubPlace >> 1);
}

inline uint32_t NumberOfPlaces(uint32_t ulPlaces)
{
    if (ulPlaces > 15)
        return 0;
    return (ulPlaces & 1) + ((ulPlaces >> 1) & 1) + ((ulPlaces >> 2) & 1) + ((ulPlaces >> 3) & 1);
}
}  // namespace RZDockingPlace
