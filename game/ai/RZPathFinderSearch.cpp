// The search of one path: a best-first search over the corners of the
// actor's walkable area, the walks around each corner through its docking
// places, and the smoothing pass. Runs on the path-finder thread.
#include <algorithm>
#include <cmath>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "KWError.h"
#include "KWGeoSegment2D.h"
#include "RZFastFindGrid.h"
#include "RZLine.h"
#include "RZPathFinder.h"
#include "RZSectorMotion.h"

namespace
{
const char* const kSource = "RZpathfinder";
const uint8_t kPlaces[4] = {1, 2, 4, 8};

// With y growing downwards a positive result means v points clockwise from u: (1, 0) and (0, 1)
// give 1.
float Det(const KWGeoVector2D& u, const KWGeoVector2D& v) { return u.x * v.y - u.y * v.x; }

// Eight keys side by side; a key that is not a number is not below.
bool AllBelow8(const float* pKeys, float f)
{
#if defined(__SSE2__)
    const __m128 vf = _mm_set1_ps(f);
    const __m128 vBelow = _mm_and_ps(_mm_cmplt_ps(_mm_loadu_ps(pKeys), vf), _mm_cmplt_ps(_mm_loadu_ps(pKeys + 4), vf));
    return _mm_movemask_ps(vBelow) == 0xF;
#else
    bool bBelow = true;
    for (int i = 0; i < 8; ++i)
        bBelow &= pKeys[i] < f;
    return bBelow;
#endif
}

// Coordinates this far out lie on no map: the cell arithmetic refuses them
// instead of overflowing.
bool IsOnAnyMap(float f) { return std::fabs(f) < 1.0e9f; }

// The walk helpers run on one thread at a time: the search's, or a test's.
std::vector<RZLine*> gvecLines;
// Raised by PassAroundNode and PassAroundLastNode when no way round a corner is found; FindPath
// clears it before the walk back and drops the path if it is set.
bool gbWalkFailed = false;

// Adds a cell's obstacle lines to gvecLines, which the caller clears first. A line can be listed
// in several cells, so it is added only once.
void GatherCellLines(const RZFastFindGrid& grid, uint16_t uwLayer, int32_t slColumn, int32_t slRow)
{
    const RZgridCell* pCell =
        grid.GetCell(grid.GetCellIndex(uwLayer, static_cast<uint32_t>(slRow), static_cast<uint32_t>(slColumn)));
    if (pCell == nullptr)
        return;
    for (uint32_t ul = 0; ul < pCell->mLines.mulCount; ++ul)
    {
        RZLine* pLine = pCell->mLines.mpItems[ul];
        if (!pLine->Matches(RZLineType::kObstacle))
            continue;
        if (std::find(gvecLines.begin(), gvecLines.end(), pLine) == gvecLines.end())
            gvecLines.push_back(pLine);
    }
}
}  // namespace

float RZPathFinder::EstimateDistance(const KWGeoPoint2D& a, const KWGeoPoint2D& b) { return (b - a).Norm(1.0f); }

// Sets what the helpers below read: layer, area, motion area and size class. On a refusal both
// area pointers become null, which makes ResetGraph leave the nodes alone, and FindPath gives up.
bool RZPathFinder::SetSearchState(uint16_t uwLayer, uint16_t uwSector, uint16_t uwHalfDiagonal)
{
    muwCurrentLayer = uwLayer;
    const uint16_t uwArea = ConvertSector(uwSector);
    if (!IsInGraph(uwLayer, uwArea) || uwHalfDiagonal >= mListHalfDiagonals.GetSize())
    {
        mlpCurrentPathGraphArea = nullptr;
        mlpCurrentMotionArea = nullptr;
        KWError(false, kSource, __LINE__,
                "PATHFINDER : Path request outside the graph (layer %d, area %d, size class %d) !", uwLayer, uwArea,
                uwHalfDiagonal);
        return false;
    }
    mlpCurrentPathGraphArea = &mListPathGraphLayers[uwLayer][uwArea];
    mlpCurrentMotionArea = (*(*mlpListMoveLayers)[uwLayer])[uwArea];
    muwCurrentHalfDiagonal = uwHalfDiagonal;
    mCurrentHalfDiagonal = mListHalfDiagonals.Get(uwHalfDiagonal);
    return true;
}

// Finds a path and leaves it in mPath; false means no path and an empty mPath. Where allowed, a
// clear straight way is taken at once. Otherwise LinkSource opens the corners reachable from the
// start, FindPathNodes picks the corner to leave for the goal, and the links are followed back
// from there, building the path from goal to start. A last pass removes needless points.
bool RZPathFinder::FindPath(uint16_t uwLayer, uint16_t uwSector, uint16_t uwHalfDiagonal, KWGeoPoint2D& start,
                            KWGeoPoint2D& goal)
{
    const bool bState = SetSearchState(uwLayer, uwSector, uwHalfDiagonal);
    ResetGraph();
    mPath.Delete();
    if (!bState || !ObjectPositionAuthorized(goal))
        return false;
    if (mlpPathRequest != nullptr && mlpPathRequest->mbExtracted && IsReachableFast(start, goal) &&
        IsReachableGrid(start, goal))
    {
        // Only the goal goes in here, whereas a searched path also begins with the start.
        mPath.AddLast(goal);
        return true;
    }
    LinkSource(start, goal);
    RZpathGraphNode* pEnd = FindPathNodes(goal);
    mlpEndNode = pEnd;
    if (pEnd == nullptr)
        return false;

    gbWalkFailed = false;
    mPath.AddFirst(goal);
    // The places of the current corner where the rest of the path may begin; the walk works them
    // out anew from corner to corner.
    uint8_t ubPlaces = pEnd->mubGoalPlaces;
    RZpathGraphNode* pNode = pEnd;
    // Reached-by links never close on themselves unless costs are negative;
    // bad level data then ends the walk instead of looping.
    uint32_t ulSteps = 0;
    while (pNode->mpReachedBy != nullptr && !gbWalkFailed && ulSteps++ <= mulNodeCount)
    {
        RZpathGraphLink* pLink = pNode->mpReachedBy;
        ubPlaces = PassAroundNode(pLink, ubPlaces, mPath);
        pNode = pLink->mpSource;
    }
    if (pNode->mpReachedBy == nullptr && !gbWalkFailed)
        PassAroundLastNode(pNode, pNode->mubSourcePlaces, ubPlaces, mPath);
    if (pNode->mpReachedBy != nullptr || gbWalkFailed)
    {
        mPath.Delete();
        return false;
    }
    mPath.AddFirst(start);

    // p0 is the last point kept, p1 the one in question, p2 the next. If the way from p0 to p2 is
    // clear, p1 goes and p0 stays. With A, B, C, D and A to C clear, B is deleted, ul and the
    // count step back, and A to D is tested next; if that is blocked, C becomes p0.
    uint32_t ulCount = mPath.Size();
    if (ulCount > 3)
    {
        KWGeoPoint2D p0 = mPath.Get(0);
        KWGeoPoint2D p1 = mPath.Get(1);
        for (uint32_t ul = 2; ul < ulCount; ++ul)
        {
            const KWGeoPoint2D p2 = mPath.Get(ul);
            // Pulls both ends in by a 20000th of the span, 0.05 units on 1000, so the test stops
            // just short of the exact end points.
            const KWGeoVector2D v = 0.00005f * (p2 - p0);
            if (IsReachableGrid(p0 + v, p2 - v))
            {
                mPath.Delete(ul - 1);
                --ul;
                --ulCount;
            }
            else
                p0 = p1;
            p1 = p2;
        }
    }
    return true;
}

// Prepares a new search: empties both open vectors, forgets the last result and gives the search a
// new number. Active nodes of the current area are reset here; other nodes reached by a link are
// recognised by their old number and reset in FindPathNodes.
void RZPathFinder::ResetGraph()
{
    mListOpenNodes.clear();
    mvOpenKeys.clear();
    mlpEndNode = nullptr;
    mfShortestDistanceFound = 2e10f;
    ++mulSearch;
    if (mlpCurrentPathGraphArea == nullptr)
        return;
    for (int32_t slObstacle = 0; slObstacle < mlpCurrentPathGraphArea->Size(); ++slObstacle)
    {
        const RZpathObstacleNodes& nodes = (*mlpCurrentPathGraphArea)[slObstacle];
        for (int32_t sl = 0; sl < nodes.Size(); ++sl)
        {
            RZpathGraphNode* pNode = nodes.Get(sl);
            pNode->mubOpen = 0;
            pNode->mfG = 1e10f;
            pNode->mfH = 1e10f;
            pNode->mfF = 2e10f;
            pNode->mpReachedBy = nullptr;
            pNode->mbExpanded = false;
            pNode->mulSearch = mulSearch;
        }
    }
}

// True if at least one corner of the actor's box at the start lies on the positive side of one of
// the node's edges. For a node at (100, 100) with mvEdge1 (10, 0), the box corner (90, 105) gives
// d (-10, 5) and Det 50, so the node counts. A corner exactly on the edge's line gives 0 and does
// not.
bool RZPathFinder::IsUsefulLink(const KWGeoPoint2D& start, const RZpathGraphNode* pNode)
{
    const KWGeoVector2D& h = mCurrentHalfDiagonal;
    const KWGeoPoint2D corners[4] = {KWGeoPoint2D(start.x - h.x, start.y - h.y),
                                     KWGeoPoint2D(start.x + h.x, start.y - h.y),
                                     KWGeoPoint2D(start.x + h.x, start.y + h.y),
                                     KWGeoPoint2D(start.x - h.x, start.y + h.y)};
    for (const KWGeoPoint2D& c : corners)
    {
        const KWGeoVector2D d = c - *pNode;
        if (Det(pNode->mvEdge1, d) > 0.0f || Det(pNode->mvEdge2, d) > 0.0f)
            return true;
    }
    return false;
}

// Tells whether a point lies where a path through this place bends round the corner in the given
// sense. Each place accepts one quarter clockwise and the opposite quarter counter-clockwise. For
// node (100, 100) and h (10, 10), place 1 docks at (90, 90): the point (80, 120) gives d (-10, 30)
// and fits clockwise, (80, 60) gives (-10, -30) and fits neither way. The docking point itself
// fits neither.
bool RZPathFinder::IsGoodDockingPlace(const KWGeoPoint2D& from, const RZpathGraphNode* pNode, uint8_t ubPlace,
                                      const KWGeoVector2D& h, bool bClockwise)
{
    const KWGeoVector2D d = from - DockingPoint(*pNode, ubPlace, h);
    switch (ubPlace)
    {
    case 1:
        return bClockwise ? (d.x <= 0.0f && d.y > 0.0f) : (d.x > 0.0f && d.y <= 0.0f);
    case 2:
        return bClockwise ? (d.x < 0.0f && d.y <= 0.0f) : (d.x >= 0.0f && d.y > 0.0f);
    case 4:
        return bClockwise ? (d.x >= 0.0f && d.y < 0.0f) : (d.x < 0.0f && d.y >= 0.0f);
    case 8:
        return bClockwise ? (d.x > 0.0f && d.y >= 0.0f) : (d.x <= 0.0f && d.y < 0.0f);
    default:
        return false;
    }
}

// Opens the corners that the start can reach directly. The tests go from cheap to costly: places
// for this size class, the box, the edges, the centre line, and last the grid test for each place.
void RZPathFinder::LinkSource(KWGeoPoint2D& start, KWGeoPoint2D& goal)
{
    if (mlpCurrentPathGraphArea == nullptr)
        return;
    // Corners more than 400 units outside the rectangle of start and goal are not tried: start
    // (100, 100) and goal (900, 300) give the box (-300, -300) to (1300, 700).
    const KWGeoBoundingBox2D box(std::min(start.x, goal.x) - 400.0f, std::min(start.y, goal.y) - 400.0f,
                                 std::max(start.x, goal.x) + 400.0f, std::max(start.y, goal.y) + 400.0f);
    const KWGeoVector2D& h = mCurrentHalfDiagonal;
    for (int32_t slObstacle = 0; slObstacle < mlpCurrentPathGraphArea->Size(); ++slObstacle)
    {
        // An abandoned search (its result is dropped) stops here as well, so
        // that a stop waits for no more than one obstacle's corners.
        if (mbIgnoreNextPath.load(std::memory_order_relaxed))
            return;
        const RZpathObstacleNodes& nodes = (*mlpCurrentPathGraphArea)[slObstacle];
        for (int32_t sl = 0; sl < nodes.Size(); ++sl)
        {
            RZpathGraphNode* pNode = nodes.Get(sl);
            const uint8_t ubPlaces = pNode->marrayPlaces.Get(muwCurrentHalfDiagonal);
            if (ubPlaces == 0 || !box.IsInside(*pNode) || !IsUsefulLink(start, pNode) || !IsReachableFast(start, *pNode))
                continue;
            uint8_t ubSource = 0;
            for (uint8_t ubPlace : kPlaces)
                if ((ubPlaces & ubPlace) != 0 &&
                    (IsGoodDockingPlace(start, pNode, ubPlace, h, false) ||
                     IsGoodDockingPlace(start, pNode, ubPlace, h, true)) &&
                    IsReachableGrid(start, DockingPoint(*pNode, ubPlace, h)))
                    ubSource |= ubPlace;
            if (ubSource == 0)
                continue;
            // PassAroundLastNode needs these places to join the path to the start.
            pNode->mubSourcePlaces = ubSource;
            pNode->mfG = EstimateDistance(start, *pNode);
            pNode->mfH = EstimateDistance(*pNode, goal);
            pNode->mfF = pNode->mfG + pNode->mfH;
            pNode->mpReachedBy = nullptr;
            pNode->mubOpen = 1;
            AddToListOpenNodes(pNode);
        }
    }
}

// Takes the node with the lowest f, tests it against the goal, then tries its links. The first
// corner that sees the goal need not end the search: each better one uses up an attempt, and the
// best so far is returned when the attempts or the open nodes run out. Null means no corner was
// found or the search was abandoned.
RZpathGraphNode* RZPathFinder::FindPathNodes(KWGeoPoint2D& goal)
{
    uint32_t ulAttempts = muwNumberOfAttempts;
    RZpathGraphNode* pBest = nullptr;
    const KWGeoVector2D& h = mCurrentHalfDiagonal;
    for (;;)
    {
        if (mListOpenNodes.empty())
            return pBest;
        if (mbIgnoreNextPath.load(std::memory_order_relaxed))
            return nullptr;
        // The lowest f is at the back. Both vectors are popped together, as an index must mean the
        // same entry in each.
        RZpathGraphNode* pNode = mListOpenNodes.back();
        mListOpenNodes.pop_back();
        mvOpenKeys.pop_back();
        // Nodes are never closed, so the list keeps earlier entries of a node
        // that was reached again more cheaply. Met once the node has been
        // expanded with its present g, such an entry changes nothing: its f
        // cannot beat the best found and its links improve no target.
        if (pNode->mbExpanded)
            continue;
        pNode->mbExpanded = true;
        const uint8_t ubPlaces = pNode->marrayPlaces.Get(muwCurrentHalfDiagonal);
        // Places 5 and 10 are the two diagonal pairs: a corner an actor
        // passes only on its way through, never ending or leaving there.
        // Neither its goal test nor its links can change anything.
        if (ubPlaces == 5 || ubPlaces == 10)
            continue;

        if (IsReachableFast(goal, *pNode))
        {
            uint8_t ubGoal = 0;
            for (uint8_t ubPlace : kPlaces)
                if ((ubPlaces & ubPlace) != 0 &&
                    (IsGoodDockingPlace(goal, pNode, ubPlace, h, false) ||
                     IsGoodDockingPlace(goal, pNode, ubPlace, h, true)) &&
                    IsReachableGrid(goal, DockingPoint(*pNode, ubPlace, h)))
                    ubGoal |= ubPlace;
            if (ubGoal != 0)
            {
                // f already holds the estimated distance from the corner to the goal, so it stands
                // for the whole path and can be compared.
                if (pNode->mfF < mfShortestDistanceFound)
                {
                    mfShortestDistanceFound = pNode->mfF;
                    pNode->mubGoalPlaces = ubGoal;
                    --ulAttempts;
                    pBest = pNode;
                }
                if (ulAttempts == 0)
                    return pBest;
            }
        }

        const KWArray<RZpathGraphLink*>& links = pNode->marrayLinks;
        for (int32_t sl = 0; sl < links.Size(); ++sl)
        {
            RZpathGraphLink* pLink = links.Get(sl);
            if (pLink->marrayConfigurations.Get(muwCurrentHalfDiagonal) == nullptr)
                continue;
            RZpathGraphNode* pTarget = pLink->mpTarget;
            // A link may lead to a node that ResetGraph did not touch. Its number then shows
            // values of an older search, which would spoil the comparison of g below.
            if (pTarget->mulSearch != mulSearch)
            {
                pTarget->mubOpen = 0;
                pTarget->mfG = 1e10f;
                pTarget->mfH = 1e10f;
                pTarget->mfF = 2e10f;
                pTarget->mpReachedBy = nullptr;
                pTarget->mubGoalPlaces = 0;
                pTarget->mubSourcePlaces = 0;
                pTarget->mbExpanded = false;
                pTarget->mulSearch = mulSearch;
            }
            const float fG = pNode->mfG + pLink->mfCost;
            // The new g must beat the target's own g and the best whole path. Testing g alone is
            // enough for the second, since a path through the target cannot be shorter than its g.
            // The negated form also rejects a g that is not a number.
            if (!(fG < pTarget->mfG) || !(fG < mfShortestDistanceFound))
                continue;
            pTarget->mpReachedBy = pLink;
            pTarget->mfG = fG;
            // h depends on the node and the goal alone, so it is worked out once, when the node is
            // first opened.
            if (pTarget->mubOpen == 0)
                pTarget->mfH = EstimateDistance(*pTarget, goal);
            pTarget->mfF = fG + pTarget->mfH;
            pTarget->mubOpen = 1;
            // A cheaper g must be passed on along the node's links again, even if it was expanded
            // before.
            pTarget->mbExpanded = false;
            AddToListOpenNodes(pTarget);
        }
    }
}

// Inserts a node so that the back keeps the lowest f. With keys 30, 20, 10 and f 15, the scan from
// the back passes 10, stops at 20 and gives 30, 20, 15, 10. On a tie the new node goes nearer the
// back and is taken first.
void RZPathFinder::AddToListOpenNodes(RZpathGraphNode* pNode)
{
    // The vectors hold the list back to front. A key below f belongs to an
    // entry whose node's f is lower still, and never to the node itself, so
    // only the entries at which the scan may stop are visited; the keys are
    // passed eight at a time, as most entries go in far from the front.
    const float fF = pNode->mfF;
    size_t ul = mvOpenKeys.size();
    while (ul > 0)
    {
        const size_t ulLow = ul >= 8 ? ul - 8 : 0;
        if (ul - ulLow == 8 && AllBelow8(&mvOpenKeys[ulLow], fF))
        {
            ul = ulLow;
            continue;
        }
        for (; ul > ulLow; --ul)
        {
            if (mvOpenKeys[ul - 1] < fF)
                continue;
            // An entry with key 40 whose node has a present f of 25 is passed by when the new f is
            // 30, since 25 is below 30.
            RZpathGraphNode* pEntry = mListOpenNodes[ul - 1];
            if (pEntry == pNode)
            {
                // The node's old entry is met before a place to insert was found, so it already
                // stands in the right position; lowering its key is enough and no duplicate
                // arises.
                mvOpenKeys[ul - 1] = fF;
                return;
            }
            // An entry of a node reached again more cheaply since keeps its
            // old key; its node's present f decides, as for every entry.
            if (pEntry->mfF >= fF)
            {
                mListOpenNodes.insert(mListOpenNodes.begin() + static_cast<std::ptrdiff_t>(ul), pNode);
                mvOpenKeys.insert(mvOpenKeys.begin() + static_cast<std::ptrdiff_t>(ul), fF);
                return;
            }
        }
    }
    mListOpenNodes.insert(mListOpenNodes.begin(), pNode);
    mvOpenKeys.insert(mvOpenKeys.begin(), fF);
}

// A copy in the order of expansion, the next node first; a node can appear more than once.
std::vector<RZpathGraphNode*> RZPathFinder::GetOpenNodes()
{
    return std::vector<RZpathGraphNode*>(mListOpenNodes.rbegin(), mListOpenNodes.rend());
}

// Tells whether the actor's box may stand at p. The box is taken one unit smaller on each side, so
// that an actor flush against a line still passes. Without a grid the answer is no.
bool RZPathFinder::ObjectPositionAuthorized(const KWGeoPoint2D& p)
{
    if (mpGrid == nullptr)
        return false;
    const float fHX = mCurrentHalfDiagonal.x - 1.0f;
    const float fHY = mCurrentHalfDiagonal.y - 1.0f;
    const KWGeoBoundingBox2D box(p.x - fHX, p.y - fHY, p.x + fHX, p.y + fHY);
    const KWGeoPoint2D& low = box.GetTopLeft();
    const KWGeoPoint2D& high = box.GetBottomRight();
    if (!IsOnAnyMap(low.x) || !IsOnAnyMap(low.y) || !IsOnAnyMap(high.x) || !IsOnAnyMap(high.y))
        return false;
    // Truncation toward zero, then 64-unit cells.
    const int32_t slC0 = static_cast<int32_t>(low.x) >> 6;
    // For a half size of 11 the box at (100, 200) runs from 90 to 110 and from 190 to 210: column
    // 1, rows 2 and 3.
    const int32_t slR0 = static_cast<int32_t>(low.y) >> 6;
    const int32_t slC1 = static_cast<int32_t>(high.x) >> 6;
    const int32_t slR1 = static_cast<int32_t>(high.y) >> 6;
    // A box that reaches over the map's edge is refused. Because of the truncation, -0.5 still
    // counts as column 0, while -1 shifts to -1 and fails.
    if (slC0 < 0 || slR0 < 0 || slC1 >= static_cast<int32_t>(mpGrid->GetColumns()) ||
        slR1 >= static_cast<int32_t>(mpGrid->GetRows()))
        return false;
    gvecLines.clear();
    for (int32_t slRow = slR0; slRow <= slR1; ++slRow)
        for (int32_t slColumn = slC0; slColumn <= slC1; ++slColumn)
            GatherCellLines(*mpGrid, muwCurrentLayer, slColumn, slRow);
    for (RZLine* pLine : gvecLines)
        if (box.IsIntersecting(static_cast<const KWGeoSegment2D&>(*pLine)))
            return false;
    return true;
}

// Tests the centre line against the area's wall segments and ignores the actor's size, so it
// serves as a cheap filter before IsReachableGrid. Without a current motion area nothing blocks.
bool RZPathFinder::IsReachableFast(const KWGeoPoint2D& a, const KWGeoPoint2D& b)
{
    if (mlpCurrentMotionArea == nullptr)
        return true;
    const KWGeoSegment2D s(a, b);
    const KWArray<KWGeoSegment2D>& walls = mlpCurrentMotionArea->marraySegments;
    for (int32_t sl = 0; sl < walls.Size(); ++sl)
        if (s.IsIntersecting(walls.Get(sl)))
            return false;
    return true;
}

// Tells whether the actor's box can slide straight from a to b. The two outer borders of the strip
// it sweeps are tested against the obstacle lines of the cells they pass, then those lines are
// tested for lying inside the strip. Points too far out are refused; equal points pass untested.
bool RZPathFinder::IsReachableGrid(KWGeoPoint2D a, KWGeoPoint2D b)
{
    if (!IsOnAnyMap(a.x) || !IsOnAnyMap(a.y) || !IsOnAnyMap(b.x) || !IsOnAnyMap(b.y) ||
        !IsOnAnyMap(mCurrentHalfDiagonal.x) || !IsOnAnyMap(mCurrentHalfDiagonal.y))
        return false;
    // One unit less and cut to a whole number: 12.5 becomes 11.
    const float hx = static_cast<float>(static_cast<int32_t>(mCurrentHalfDiagonal.x - 1.0f));
    const float hy = static_cast<float>(static_cast<int32_t>(mCurrentHalfDiagonal.y - 1.0f));
    KWGeoVector2D d = b - a;
    if (d.x == 0.0f && d.y == 0.0f)
        return true;
    // Swapping the ends leaves d.x at zero or above, so five directions remain to be handled.
    if (d.x != 0.0f && d.x < 0.0f)
    {
        std::swap(a, b);
        d = b - a;
    }
    // p1 to p4 go clockwise round the strip in each case, which the inside test at the end relies
    // on; p1 to p2 and p3 to p4 are the borders. The f values bound the cells to look at.
    KWGeoPoint2D p1, p2, p3, p4;
    float fX0 = 0, fY0 = 0, fX1 = 0, fY1 = 0;
    if (d.x > 0.0f && d.y > 0.0f)
    {
        p1 = KWGeoPoint2D(a.x + hx, a.y - hy);
        p2 = KWGeoPoint2D(b.x + hx, b.y - hy);
        p3 = KWGeoPoint2D(b.x - hx, b.y + hy);
        p4 = KWGeoPoint2D(a.x - hx, a.y + hy);
        fX0 = a.x - hx, fY0 = a.y - hy, fX1 = b.x + hx, fY1 = b.y + hy;
    }
    else if (d.x > 0.0f && d.y < 0.0f)
    {
        p1 = KWGeoPoint2D(a.x - hx, a.y - hy);
        p2 = KWGeoPoint2D(b.x - hx, b.y - hy);
        p3 = KWGeoPoint2D(b.x + hx, b.y + hy);
        p4 = KWGeoPoint2D(a.x + hx, a.y + hy);
        fX0 = a.x - hx, fY0 = b.y - hy, fX1 = b.x + hx, fY1 = a.y + hy;
    }
    else if (d.x > 0.0f)
    {
        // Borders one unit towards the start.
        p1 = KWGeoPoint2D(a.x - hx - 1.0f, a.y - hy);
        p2 = KWGeoPoint2D(b.x + hx - 1.0f, b.y - hy);
        p3 = KWGeoPoint2D(b.x + hx - 1.0f, b.y + hy);
        p4 = KWGeoPoint2D(a.x - hx - 1.0f, a.y + hy);
        fX0 = a.x - hx - 1.0f, fY0 = a.y - hy, fX1 = b.x + hx - 1.0f, fY1 = b.y + hy;
    }
    else if (d.y > 0.0f)
    {
        p1 = KWGeoPoint2D(a.x + hx, a.y - hy);
        p2 = KWGeoPoint2D(b.x + hx, b.y + hy);
        p3 = KWGeoPoint2D(b.x - hx, b.y + hy);
        p4 = KWGeoPoint2D(a.x - hx, a.y - hy);
        fX0 = a.x - hx, fY0 = a.y - hy, fX1 = b.x + hx, fY1 = b.y + hy;
    }
    else
    {
        p1 = KWGeoPoint2D(a.x - hx, a.y + hy);
        p2 = KWGeoPoint2D(b.x - hx, b.y - hy);
        p3 = KWGeoPoint2D(b.x + hx, b.y - hy);
        p4 = KWGeoPoint2D(a.x + hx, a.y + hy);
        fX0 = b.x - hx, fY0 = b.y - hy, fX1 = a.x + hx, fY1 = a.y + hy;
    }
    const KWGeoSegment2D border1(p1, p2);
    const KWGeoSegment2D border2(p3, p4);

    gvecLines.clear();
    if (mpGrid != nullptr)
    {
        // Cells outside the map are cut off here, not refused as in ObjectPositionAuthorized.
        const int32_t slC0 = std::max(static_cast<int32_t>(fX0 / 64.0f), 0);
        const int32_t slR0 = std::max(static_cast<int32_t>(fY0 / 64.0f), 0);
        const int32_t slC1 = std::min(static_cast<int32_t>(fX1 / 64.0f), static_cast<int32_t>(mpGrid->GetColumns()) - 1);
        const int32_t slR1 = std::min(static_cast<int32_t>(fY1 / 64.0f), static_cast<int32_t>(mpGrid->GetRows()) - 1);
        for (int32_t slRow = slR0; slRow <= slR1; ++slRow)
            for (int32_t slColumn = slC0; slColumn <= slC1; ++slColumn)
            {
                const KWGeoBoundingBox2D cell(slColumn * 64.0f, slRow * 64.0f, slColumn * 64.0f + 64.0f,
                                              slRow * 64.0f + 64.0f);
                if (cell.IsIntersecting(border1) || cell.IsIntersecting(border2))
                    GatherCellLines(*mpGrid, muwCurrentLayer, slColumn, slRow);
            }
    }
    for (RZLine* pLine : gvecLines)
        if (border1.IsIntersecting(static_cast<const KWGeoSegment2D&>(*pLine)) ||
            border2.IsIntersecting(static_cast<const KWGeoSegment2D&>(*pLine)))
            return false;
    // A line that crosses no border can still lie between them, so its first point is tested. It
    // is inside if it lies clockwise of all four sides; a point on a side gives 0 and does not
    // block.
    for (RZLine* pLine : gvecLines)
    {
        const KWGeoPoint2D& p = pLine->GetFirstPoint();
        if (Det(p2 - p1, p - p1) > 0.0f && Det(p3 - p2, p - p2) > 0.0f && Det(p4 - p3, p - p3) > 0.0f &&
            Det(p1 - p4, p - p4) > 0.0f)
            return false;
    }
    return true;
}

// Finds the way round a corner from one of ubPlaces to one of ubEntry, stepping only over
// ubAvailable, and puts its docking points at the front of the path. The path is built backwards,
// so ubFound is the place the actor reaches first. False leaves the path as it was.
bool RZPathFinder::WalkAround(const KWGeoPoint2D& node, uint8_t ubAvailable, uint8_t ubEntry, uint8_t ubPlaces,
                              bool bLast, KWGeoPolyLine2DList& path, uint8_t& ubFound)
{
    uint8_t ubStart = 0;
    bool bClockwise = false;
    ubFound = 0;
    if (RZDockingPlace::NumberOfPlaces(ubPlaces) == 1)
    {
        // Single start: both directions advance one place per turn. From place 1 the first turn
        // tries 2 and 8, the second reaches 4 both ways, the third tries the remaining neighbour.
        // A direction ends at the first place that is not available.
        ubStart = ubPlaces;
        uint8_t ubCw = ubPlaces, ubCcw = ubPlaces;
        bool bCwStopped = false, bCcwStopped = false;
        for (int32_t slTurn = 0; slTurn < 3 && ubFound == 0 && !(bCwStopped && bCcwStopped); ++slTurn)
        {
            bool bCwFind = false, bCcwFind = false;
            if (!bCwStopped)
            {
                ubCw = RZDockingPlace::Next(ubCw, true);
                if ((ubAvailable & ubCw) == 0)
                    bCwStopped = true;
                else if ((ubEntry & ubCw) != 0)
                    bCwFind = true;
            }
            if (!bCcwStopped)
            {
                ubCcw = RZDockingPlace::Next(ubCcw, false);
                if ((ubAvailable & ubCcw) == 0)
                    bCcwStopped = true;
                else if ((ubEntry & ubCcw) != 0)
                    bCcwFind = true;
            }
            // When both neighbours fit at once, the last corner goes clockwise; otherwise
            // counter-clockwise is preferred, as it is tested first below.
            if (bLast && bCwFind && bCcwFind && ubCcw != ubCw)
                bCcwFind = false;
            if (bCcwFind)
                ubFound = ubCcw, bClockwise = false;
            else if (bCwFind)
                ubFound = ubCw, bClockwise = true;
        }
    }
    else
    {
        // Several possible starts: the one with the fewest places passed on the way wins. 5 is
        // above any count possible in three turns. Equal counts keep the earlier find, so
        // clockwise goes before counter-clockwise for the same place.
        uint32_t ulBest = 5;
        for (uint8_t ubPlace : kPlaces)
        {
            if ((ubPlaces & ubPlace) == 0)
                continue;
            uint8_t ubCw = ubPlace, ubCcw = ubPlace;
            bool bCwStopped = false, bCcwStopped = false;
            uint32_t ulCw = 0, ulCcw = 0;
            // One place further round one way: true when it is an entry place.
            const auto step = [&](uint8_t& ub, bool& bStopped, uint32_t& ulSteps, bool bClockwiseTurn) {
                if (bStopped)
                    return false;
                ub = RZDockingPlace::Next(ub, bClockwiseTurn);
                if ((ubAvailable & ub) == 0)
                    bStopped = true;
                else if ((ubEntry & ub) != 0)
                    return true;
                else
                    ++ulSteps;
                return false;
            };
            for (int32_t slTurn = 0; slTurn < 3 && !(bCwStopped && bCcwStopped); ++slTurn)
            {
                const bool bCwFind = step(ubCw, bCwStopped, ulCw, true);
                const bool bCcwFind = step(ubCcw, bCcwStopped, ulCcw, false);
                if (bCwFind && ulCw < ulBest)
                    ulBest = ulCw, ubStart = ubPlace, ubFound = ubCw, bClockwise = true;
                if (bCcwFind && ulCcw < ulBest)
                    ulBest = ulCcw, ubStart = ubPlace, ubFound = ubCcw, bClockwise = false;
                if (bCwFind || bCcwFind)
                    break;
            }
        }
    }
    if (ubFound == 0)
        return false;
    // Start 1 and found place 4 by way of 2 put 1, then 2 in front, and the line below adds 4: the
    // actor passes 4, 2, 1.
    for (uint8_t ubPlace = ubStart; ubPlace != ubFound; ubPlace = RZDockingPlace::Next(ubPlace, bClockwise))
        path.AddFirst(DockingPoint(node, ubPlace, mCurrentHalfDiagonal));
    path.AddFirst(DockingPoint(node, ubFound, mCurrentHalfDiagonal));
    return true;
}

// Adds the walk round the link's target and returns the places at its source from which the link
// can be used. ubPlaces are those the rest of the path leaves from. Without a configuration there
// is no entry place, so the walk fails.
uint8_t RZPathFinder::PassAroundNode(RZpathGraphLink* pLink, uint8_t ubPlaces, KWGeoPolyLine2DList& path)
{
    if (ubPlaces == 0)
        return 0;
    const RZpathGraphNode* pNode = pLink->mpTarget;
    const RZpathGraphLinkConfiguration* pConfiguration = pLink->marrayConfigurations.Get(muwCurrentHalfDiagonal);
    const uint8_t ubEntry = pConfiguration != nullptr ? pConfiguration->mubEntryPlaces : 0;
    const uint8_t ubAvailable = pNode->marrayPlaces.Get(muwCurrentHalfDiagonal);
    uint8_t ubFound = 0;
    // A single place that serves both as arrival and departure needs one point and no walk.
    if (RZDockingPlace::NumberOfPlaces(ubPlaces & ubEntry) == 1)
    {
        ubFound = ubPlaces & ubEntry;
        path.AddFirst(DockingPoint(*pNode, ubFound, mCurrentHalfDiagonal));
    }
    else if (!WalkAround(*pNode, ubAvailable, ubEntry, ubPlaces, false, path, ubFound))
    {
        gbWalkFailed = true;
        return 0;
    }
    // From and to places are paired by index. With to places 2, 2, 4, from places 1, 8, 4 and
    // ubFound 2, the result is 1 | 8, which is 9.
    uint8_t ubResult = 0;
    if (pConfiguration != nullptr)
        for (int32_t sl = 0; sl < pConfiguration->mlistToPlaces.Size(); ++sl)
            if (pConfiguration->mlistToPlaces.Get(sl) == ubFound)
                ubResult |= pConfiguration->mlistFromPlaces.Get(sl);
    return ubResult;
}

// Does for the path's first corner what PassAroundNode does for the others; the places seen from
// the start take the role of the entry places, and no link is left to follow.
void RZPathFinder::PassAroundLastNode(RZpathGraphNode* pNode, uint8_t ubSource, uint8_t ubPlaces,
                                      KWGeoPolyLine2DList& path)
{
    if (ubPlaces == 0)
        return;
    uint8_t ubFound = 0;
    if (RZDockingPlace::NumberOfPlaces(ubPlaces & ubSource) == 1)
        path.AddFirst(DockingPoint(*pNode, ubPlaces & ubSource, mCurrentHalfDiagonal));
    else if (!WalkAround(*pNode, pNode->marrayPlaces.Get(muwCurrentHalfDiagonal), ubSource, ubPlaces, true, path,
                         ubFound))
        gbWalkFailed = true;
}
