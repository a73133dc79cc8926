// The graph drawn over the playfield for level designers: the links a size
// class can use, and the docking places of the corners in view.
#include <algorithm>

#include "KWDrawManager.h"
#include "KWGeoIntersection2D.h"
#include "RZPathFinder.h"

namespace
{
constexpr uint16_t kuwLinkColour = 0x4bba;
// A link that needs some state of a door or patch, also while it is active.
constexpr uint16_t kuwSwitchedLinkColour = 64000;
constexpr uint16_t kuwTickColour = 0xffff;

// The part of a map segment inside the visible box, drawn in screen
// coordinates; a clip that leaves a point or nothing draws nothing.
void DrawClipped(KWDrawManager& draw, const KWGeoBoundingBox2D& visible, const KWGeoPoint2D& a, const KWGeoPoint2D& b,
                 uint16_t uwColour)
{
    const KWGeoIntersection2D clipped = visible.Clip(KWGeoSegment2D(a, b));
    if (clipped.GetType() != KWGeoIntersection2D::kSegment)
        return;
    const KWGeoVector2D corner(visible.GetTopLeft());
    const KWGeoSegment2D& s = clipped.GetSegment();
    draw.DrawLine(0, s.GetFirstPoint() - corner, s.GetSecondPoint() - corner, uwColour);
}

template <typename Visit>
void ForEachActiveNode(KWArray<RZpathGraphLayer>& layers, Visit visit)
{
    for (int32_t slLayer = 0; slLayer < layers.Size(); ++slLayer)
    {
        RZpathGraphLayer& layer = layers[slLayer];
        for (int32_t slArea = 0; slArea < layer.Size(); ++slArea)
        {
            RZpathGraphArea& area = layer[slArea];
            for (int32_t slObstacle = 0; slObstacle < area.Size(); ++slObstacle)
            {
                const RZpathObstacleNodes& nodes = area[slObstacle];
                for (int32_t sl = 0; sl < nodes.Size(); ++sl)
                    visit(*nodes.Get(sl));
            }
        }
    }
}
}  // namespace

void RZPathFinder::DrawGraph(KWGeoBoundingBox2D& visible, uint16_t uwHalfDiagonal)
{
    KWDrawManager* pDraw = KWDrawManager::mpDrawManager;
    if (pDraw == nullptr || uwHalfDiagonal >= mListHalfDiagonals.GetSize())
        return;
    const KWGeoVector2D h = mListHalfDiagonals.Get(uwHalfDiagonal);
    ForEachActiveNode(mListPathGraphLayers, [&](const RZpathGraphNode& node) {
        for (int32_t sl = 0; sl < node.marrayLinks.Size(); ++sl)
        {
            const RZpathGraphLink* pLink = node.marrayLinks.Get(sl);
            const RZpathGraphLinkConfiguration* pConfiguration = pLink->marrayConfigurations.Get(uwHalfDiagonal);
            if (pConfiguration == nullptr)
                continue;
            const uint16_t uwColour = pLink->mulStateMask == 0 ? kuwLinkColour : kuwSwitchedLinkColour;
            const int32_t slPairs =
                std::min(pConfiguration->mlistFromPlaces.Size(), pConfiguration->mlistToPlaces.Size());
            for (int32_t slPair = 0; slPair < slPairs; ++slPair)
                DrawClipped(*pDraw, visible, DockingPoint(node, pConfiguration->mlistFromPlaces.Get(slPair), h),
                            DockingPoint(*pLink->mpTarget, pConfiguration->mlistToPlaces.Get(slPair), h), uwColour);
        }
    });
}

void RZPathFinder::DrawNodes(KWGeoBoundingBox2D& visible, uint16_t uwHalfDiagonal)
{
    KWDrawManager* pDraw = KWDrawManager::mpDrawManager;
    if (pDraw == nullptr || uwHalfDiagonal >= mListHalfDiagonals.GetSize())
        return;
    // Towards places 1, 2, 4 and 8: up-left, up-right, down-right, down-left.
    static const KWGeoVector2D kTicks[4] = {KWGeoVector2D(-10.0f, -10.0f), KWGeoVector2D(10.0f, -10.0f),
                                            KWGeoVector2D(10.0f, 10.0f), KWGeoVector2D(-10.0f, 10.0f)};
    ForEachActiveNode(mListPathGraphLayers, [&](const RZpathGraphNode& node) {
        if (!visible.IsInside(node))
            return;
        const uint8_t ubPlaces = node.marrayPlaces.Get(uwHalfDiagonal);
        for (uint32_t ul = 0; ul < 4; ++ul)
            if ((ubPlaces & (1u << ul)) != 0)
                DrawClipped(*pDraw, visible, node, node + kTicks[ul], kuwTickColour);
    });
}
