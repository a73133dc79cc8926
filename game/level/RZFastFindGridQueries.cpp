// The gathering queries of the grid: candidates from the cells a region
// touches, each given the member's exact test before it enters the result
// list, so the list holds what passed in first-met order and a node is
// allocated only for a result. Nothing here allocates but the caller's list.
#include "RZFastFindGrid.h"
#include "RZLevelEngine.h"
#include "RZLevelMobile.h"
#include "RZLine.h"
#include "RZLocation.h"
#include "RZPoint.h"
#include "RZSector.h"
#include "RZSectorMotion.h"
#include "RZSightObstacle.h"

namespace
{
template <typename T, typename F>
void GatherCell(KWListUnique<T*>& out, const RZgridList<T>& list, F filter)
{
    // Adds what passes the type filter and nothing more; callers that need geometry must test it
    // themselves or use the form below.
    for (uint32_t ul = 0; ul < list.mulCount; ++ul)
        if (list.mpItems[ul]->Matches(filter))
            out.InsertLast(list.mpItems[ul]);
}

// The same with the member's exact test, asked before the candidate enters the list.
template <typename T, typename F, typename Test>
void GatherCell(KWListUnique<T*>& out, const RZgridList<T>& list, F filter, Test test)
{
    // The filter is asked first, so the geometric test runs only on objects of the wanted type.
    for (uint32_t ul = 0; ul < list.mulCount; ++ul)
        if (list.mpItems[ul]->Matches(filter) && test(list.mpItems[ul]))
            out.InsertLast(list.mpItems[ul]);
}

// A cell's run of entries: the shape's test first, then the object's filter.
template <typename Entry, typename F, typename Test>
void GatherRun(KWListUnique<decltype(Entry::mpObject)>& out, const Entry* p, const Entry* pEnd, F filter, Test test)
{
    // Entries carry their shape beside the object pointer, so a candidate that misses the region
    // is dropped without reading the object at all. Both pointers bound a half-open run, and an
    // empty one has them equal.
    for (; p != pEnd; ++p)
        if (test(p->mShape) && p->mpObject->Matches(filter))
            out.InsertLast(p->mpObject);
}

// Removes, from slFirst on, the entries that fail the test. Those before slFirst were in the
// caller's list already and are not touched.
template <typename T, typename Test>
void Sift(KWListUnique<T*>& out, int32_t slFirst, Test test)
{
    // The index moves on only when an entry is kept. After a deletion the next entry has slid into
    // the same place and must be tested there; with entries A, B, C and B deleted, C is examined
    // at index 1.
    for (int32_t sl = slFirst; sl < out.Size();)
    {
        if (test(out.Get(sl)))
            ++sl;
        else
            out.Delete(sl);
    }
}

// The kinds GetStaticRepulsivePoints can tell apart: 12 selects the player flag, 20 the soldier
// flag and 4 the civilian flag.
bool IsKnownKind(uint32_t ulKind) { return ulKind == 12 || ulKind == 20 || ulKind == 4; }
}  // namespace

// Visits the clamped cells of a box on a layer; with a segment, only the
// cells whose box the segment meets.
#define RZ_FOR_CELLS(range, layer, body)                                                                              \
    for (uint32_t ulRow = (range).mulR0; !(range).mbEmpty && ulRow <= (range).mulR1; ++ulRow)                        \
        for (uint32_t ulColumn = (range).mulC0; ulColumn <= (range).mulC1; ++ulColumn)                               \
        {                                                                                                             \
            const uint32_t ulCell = GetCellIndex(layer, ulRow, ulColumn);                                             \
            body                                                                                                      \
        }

// ---- Lines ----------------------------------------------------------------

bool RZFastFindGrid::HasMobiles() const
{
    // The cell count is tested first, so a grid with no cells answers without asking the level
    // engine.
    return mulCellCount != 0 && RZLevelEngine::Get().GetMobiles().Size() != 0;
}

void RZFastFindGrid::GetLines(KWListUnique<RZLine*>& out, uint32_t ulCell, RZtypeLine filter) const
{
    // An index past the end adds nothing. The cell number already includes the layer, so there is
    // no separate layer check.
    if (ulCell < mulCellCount)
        GatherCell(out, mpCells[ulCell].mLines, filter);
}

void RZFastFindGrid::GetLines(KWListUnique<RZLine*>& out, uint16_t uwLayer, const KWGeoBoundingBox2D& box,
                              RZtypeLine filter) const
{
    // Has to come before the cell loop, which computes indices from the layer and reads the runs
    // without further checks.
    if (!IsQueryable(uwLayer))
        return;
    const CellRange range = GetCellRange(box);
    // The macro declares ulCell for its body. A line is kept when its segment really meets the
    // box, not merely because it shares a cell with it. Lines of moving scenery are not added
    // here; GetMobileLines gathers those.
    RZ_FOR_CELLS(range, uwLayer, GatherRun(out, mLineRuns.Begin(ulCell), mLineRuns.End(ulCell), filter,
                                           [&](const KWGeoSegment2D& line) { return line.IsIntersecting(box); });)
}

void RZFastFindGrid::GetLines(KWListUnique<RZLine*>& out, uint16_t uwLayer, const KWGeoSegment2D& s,
                              RZtypeLine filter) const
{
    // The segment form leaves the choice of cells to GatherLinesAlong and supplies only the test
    // for an entry. The stored shape is compared before the object's type is read.
    GatherLinesAlong(out, uwLayer, s, [&](const RZgridLineEntry& e) {
        return e.mShape.IsIntersecting(s) && e.mpObject->Matches(filter);
    });
}

void RZFastFindGrid::GetLinesCrossed(KWListUnique<RZLine*>& out, uint16_t uwLayer, const KWGeoSegment2D& s,
                                     RZtypeLine filter) const
{
    // This differs from GetLines in asking the line object itself through IsCrossed instead of the
    // stored shape. The object is needed either way, so the type filter goes first and spares the
    // crossing test.
    GatherLinesAlong(out, uwLayer, s, [&](const RZgridLineEntry& e) {
        return e.mpObject->Matches(filter) && e.mpObject->IsCrossed(s);
    });
}

// The type filter has no name and is not used: the repulsive lines that meet the box are added
// whatever type the caller asked for.
void RZFastFindGrid::GetMobileLines(KWListUnique<RZLine*>& out, uint16_t uwLayer, const KWGeoBoundingBox2D& box,
                                    RZtypeLine) const
{
    if (!HasMobiles())
        return;
    const KWList<RZLevelMobile*>& mobiles = RZLevelEngine::Get().GetMobiles();
    for (int32_t sl = 0; sl < mobiles.Size(); ++sl)
    {
        const RZLevelMobile* pMobile = mobiles.Get(sl);
        // Mobiles are not stored in the grid's cells, so all of them are walked, and layer and
        // overall box weed out those that cannot matter.
        if (pMobile->GetLayer() != uwLayer || !pMobile->GetBoundingBox().IsIntersecting(box))
            continue;
        const KWList<RZRepulsiveLine*>& lines = pMobile->GetRepulsiveLines();
        // A mobile that touches the box may still have lines well away from it, so each line is
        // tested on its own.
        for (int32_t slLine = 0; slLine < lines.Size(); ++slLine)
            if (box.IsIntersecting(static_cast<const KWGeoSegment2D&>(*lines.Get(slLine))))
                out.InsertLast(lines.Get(slLine));
    }
}

void RZFastFindGrid::GetSectorLines(KWListUnique<RZLine*>& out, uint16_t uwLayer, RZSector* pSector) const
{
    // A missing sector or a layer the grid cannot serve leaves the list as it was.
    if (!IsQueryable(uwLayer) || pSector == nullptr)
        return;
    // Clamped like every other range: a sector beyond the map is in its edge cells.
    const CellRange range = GetCellRange(pSector->mBoundingBox);
    // Lines are matched by their owning sector, not by position, so neighbours sharing the cells
    // are left out. The whole block is one macro argument: braces do not protect a comma, so a
    // comma outside parentheses in here would split it and break the build.
    RZ_FOR_CELLS(range, uwLayer, {
        const RZgridList<RZLine>& lines = mpCells[ulCell].mLines;
        for (uint32_t ul = 0; ul < lines.mulCount; ++ul)
            if (lines.mpItems[ul]->mpSector == pSector)
                out.InsertLast(lines.mpItems[ul]);
    })
}

// ---- Points ---------------------------------------------------------------

void RZFastFindGrid::GetPoints(KWListUnique<RZPoint*>& out, uint32_t ulCell, RZtypePoint filter) const
{
    // Gives all points of the cell that pass the filter; an index outside the grid gives none.
    if (ulCell < mulCellCount)
        GatherCell(out, mpCells[ulCell].mPoints, filter);
}

void RZFastFindGrid::GetPoints(KWListUnique<RZPoint*>& out, uint16_t uwLayer, const KWGeoBoundingBox2D& box,
                               RZtypePoint filter) const
{
    // The layer check guards only the static points. The mobiles' points below are still gathered
    // when the grid has no cells for this layer.
    if (IsQueryable(uwLayer))
    {
        const CellRange range = GetCellRange(box);
        // Static points are chosen by cell and type alone, so some may lie outside the box by up
        // to about a cell. Callers needing an exact answer must test the points themselves.
        RZ_FOR_CELLS(range, uwLayer, GatherCell(out, mpCells[ulCell].mPoints, filter);)
    }
    // One shared bit is enough, so a filter that asks for repulsive points among others also
    // brings in those of the moving scenery.
    if (filter & RZPointType::kRepulsive)
        GetMobilePoints(out, uwLayer, box, filter);
}

void RZFastFindGrid::GetMobilePoints(KWListUnique<RZPoint*>& out, uint16_t uwLayer, const KWGeoBoundingBox2D& box,
                                     RZtypePoint) const
{
    // Leaves early when there are no mobiles, or when the grid itself has no cells.
    if (!HasMobiles())
        return;
    const KWList<RZLevelMobile*>& mobiles = RZLevelEngine::Get().GetMobiles();
    for (int32_t sl = 0; sl < mobiles.Size(); ++sl)
    {
        const RZLevelMobile* pMobile = mobiles.Get(sl);
        // The box test on the whole mobile decides whether its points are read at all, so its
        // bounding box must enclose its repulsive points for none to be missed.
        if (pMobile->GetLayer() != uwLayer || !pMobile->GetBoundingBox().IsIntersecting(box))
            continue;
        const KWList<RZRepulsivePoint*>& points = pMobile->GetRepulsivePoints();
        // These points are tested exactly against the box, unlike the static ones GetPoints takes
        // from the cells.
        for (int32_t slPoint = 0; slPoint < points.Size(); ++slPoint)
            if (box.IsInside(*points.Get(slPoint)))
                out.InsertLast(points.Get(slPoint));
    }
}

// ---- Sectors --------------------------------------------------------------

void RZFastFindGrid::GetSectors(KWListUnique<RZSector*>& out, uint32_t ulCell, RZtypeSector filter) const
{
    // The bound check is what allows callers to pass a cell number without testing it first.
    if (ulCell < mulCellCount)
        GatherCell(out, mpCells[ulCell].mSectors, filter);
}

void RZFastFindGrid::GetSectors(KWListUnique<RZSector*>& out, uint16_t uwLayer, const KWGeoPoint2D& p,
                                RZtypeSector filter) const
{
    // A location without layer (0xFFFF) or any layer read as negative has no sectors.
    if (static_cast<int16_t>(uwLayer) < 0 || !IsQueryable(uwLayer))
        return;
    // The comparison with -1 fits the cast below, which cuts -0.5 to 0 and so still reads the
    // first cell. Points further out are refused instead of being clamped, since a negative value
    // must not reach the conversion to unsigned.
    if (!(p.x > -1.0f) || !(p.y > -1.0f) || !(p.x < static_cast<float>(mulColumns * 64u)) ||
        !(p.y < static_cast<float>(mulRows * 64u)))
        return;
    // Only the cell under the point is read, since a sector containing the point is expected in
    // that cell's list. A point at (200, 64) reads column 3, row 1. Each candidate must then
    // contain the point exactly.
    GatherCell(out, mpCells[GetCellIndex(uwLayer, static_cast<uint32_t>(p.y) >> 6, static_cast<uint32_t>(p.x) >> 6)].mSectors,
               filter, [&](const RZSector* pSector) { return pSector->IsInside(p); });
}

void RZFastFindGrid::GetSectors(KWListUnique<RZSector*>& out, uint16_t uwLayer, const KWGeoSegment2D& s,
                                RZtypeSector filter) const
{
    if (!IsQueryable(uwLayer))
        return;
    // Used twice: to limit the rows and columns visited, and by GetCellBox when it builds the box
    // of a cell.
    const KWGeoBoundingBox2D reach(s);
    const CellRange range = GetCellRange(reach);
    // A slanted segment's bounding box covers many cells it does not cross; those are skipped. The
    // sectors found are not tested against the segment, so the result means near the segment, not
    // cut by it.
    RZ_FOR_CELLS(range, uwLayer, if (s.IsIntersecting(GetCellBox(ulColumn, ulRow, reach)))
                                     GatherCell(out, mpCells[ulCell].mSectors, filter);)
}

void RZFastFindGrid::GetSectors(KWListUnique<RZSector*>& out, uint16_t uwLayer, const KWGeoBoundingBox2D& box,
                                RZtypeSector filter) const
{
    if (!IsQueryable(uwLayer))
        return;
    // Clamped like every other range, so a box that leaves the map reads no cell outside the array.
    const CellRange range = GetCellRange(box);
    // The result is coarse, because a sector is taken for sharing a cell with the box even if the
    // two do not meet.
    RZ_FOR_CELLS(range, uwLayer, GatherCell(out, mpCells[ulCell].mSectors, filter);)
}

// ---- Sight obstacles ------------------------------------------------------

void RZFastFindGrid::GetObstacles(KWListUnique<RZSightObstacle*>& out, uint32_t ulCell, RZsightObstacleType filter) const
{
    // Type is the only test for a single cell; no footprint is compared.
    if (ulCell < mulCellCount)
        GatherCell(out, mpCells[ulCell].mObstacles, filter);
}

// The moving scenery's obstacles pass the same footprint test as they are
// gathered, so nothing needs removing afterwards.
void RZFastFindGrid::GetObstacles(KWListUnique<RZSightObstacle*>& out, uint16_t uwLayer, const KWGeoBoundingBox2D& box,
                                  RZsightObstacleType filter) const
{
    // Static obstacles need a layer the grid can serve, while the mobile ones below do not depend
    // on this check.
    if (IsQueryable(uwLayer))
    {
        const CellRange range = GetCellRange(box);
        // The run holds each obstacle's footprint box, so those sharing a cell without meeting the
        // box are dropped here.
        RZ_FOR_CELLS(range, uwLayer,
                     GatherRun(out, mObstacleRuns.Begin(ulCell), mObstacleRuns.End(ulCell), filter,
                               [&](const KWGeoBoundingBox2D& footprint) { return footprint.IsIntersecting(box); });)
    }
    // Moving scenery is asked only when the filter has the projectile or the sight bit; a filter
    // with neither gets static obstacles alone.
    if (filter & (RZSightObstacleType::kProjectiles | RZSightObstacleType::kSight))
        GetMobileObstacles(out, uwLayer, box, filter);
}

void RZFastFindGrid::GetObstacles(KWListUnique<RZSightObstacle*>& out, uint16_t uwLayer, const KWGeoSegment2D& s,
                                  RZsightObstacleType filter) const
{
    if (IsQueryable(uwLayer))
    {
        const KWGeoBoundingBox2D reach(s);
        const CellRange range = GetCellRange(reach);
        // There are two stages: the segment must cross the cell, and then it must cross the
        // obstacle's footprint box. The footprint is a bounding box, so the exact shape remains
        // for the caller to examine.
        RZ_FOR_CELLS(range, uwLayer, if (s.IsIntersecting(GetCellBox(ulColumn, ulRow, reach))) GatherRun(
                                         out, mObstacleRuns.Begin(ulCell), mObstacleRuns.End(ulCell), filter,
                                         [&](const KWGeoBoundingBox2D& footprint) { return footprint.IsIntersecting(s); });)
    }
    // The same rule as in the box form, with the segment handed on so that mobiles are tested
    // against the line and not against its bounding box.
    if (filter & (RZSightObstacleType::kProjectiles | RZSightObstacleType::kSight))
        GetMobileObstacles(out, uwLayer, s, filter);
}

// The filter is unnamed and unused, so obstacles come back whatever their own type bits say.
// GetObstacles has only checked that the request includes projectiles or sight.
void RZFastFindGrid::GetMobileObstacles(KWListUnique<RZSightObstacle*>& out, uint16_t uwLayer,
                                        const KWGeoBoundingBox2D& box, RZsightObstacleType) const
{
    if (!HasMobiles())
        return;
    const KWList<RZLevelMobile*>& mobiles = RZLevelEngine::Get().GetMobiles();
    for (int32_t sl = 0; sl < mobiles.Size(); ++sl)
    {
        const RZLevelMobile* pMobile = mobiles.Get(sl);
        if (pMobile->GetLayer() != uwLayer || !pMobile->GetBoundingBox().IsIntersecting(box))
            continue;
        const KWList<RZSightObstacle*>& obstacles = pMobile->GetSightObstacles();
        // The same footprint test as for static obstacles, so both sorts can stand in one list
        // under one rule.
        for (int32_t slObstacle = 0; slObstacle < obstacles.Size(); ++slObstacle)
            if (obstacles.Get(slObstacle)->mBox.IsIntersecting(box))
                out.InsertLast(obstacles.Get(slObstacle));
    }
}

// The segment form of the walk above; it too ignores the filter.
void RZFastFindGrid::GetMobileObstacles(KWListUnique<RZSightObstacle*>& out, uint16_t uwLayer,
                                        const KWGeoSegment2D& s, RZsightObstacleType) const
{
    if (!HasMobiles())
        return;
    const KWList<RZLevelMobile*>& mobiles = RZLevelEngine::Get().GetMobiles();
    for (int32_t sl = 0; sl < mobiles.Size(); ++sl)
    {
        const RZLevelMobile* pMobile = mobiles.Get(sl);
        // The segment must meet the mobile's overall box before its obstacles are read, so that
        // box has to cover them.
        if (pMobile->GetLayer() != uwLayer || !pMobile->GetBoundingBox().IsIntersecting(s))
            continue;
        const KWList<RZSightObstacle*>& obstacles = pMobile->GetSightObstacles();
        for (int32_t slObstacle = 0; slObstacle < obstacles.Size(); ++slObstacle)
            if (obstacles.Get(slObstacle)->mBox.IsIntersecting(s))
                out.InsertLast(obstacles.Get(slObstacle));
    }
}

// ---- Masks ----------------------------------------------------------------

void RZFastFindGrid::GetMasks(KWListUnique<RZMask*>& out, uint32_t ulCell, RZmaskType filter) const
{
    // No box or point test is made here; the masks are filtered by type only.
    if (ulCell < mulCellCount)
        GatherCell(out, mpCells[ulCell].mMasks, filter);
}

namespace
{
// The mask members share one shape: a fixed filter over the box's cells,
// then the mask's box against the box and the member's own test.
template <typename Grid, typename Test>
void GatherMasks(const Grid& grid, KWListUnique<RZMask*>& out, uint16_t uwLayer, const KWGeoBoundingBox2D& box,
                 RZmaskType filter, Test test)
{
    // Remembers where the new entries begin, so that masks the caller had gathered earlier are not
    // sifted out by this call's tests.
    const int32_t slFirst = out.Size();
    grid.GatherMaskCells(out, uwLayer, box, filter);
    // The cheap box comparison goes first, and the member's own test runs only on masks that reach
    // the box.
    Sift(out, slFirst, [&](const RZMask* p) { return p->mBox.IsIntersecting(box) && test(p); });
}
}  // namespace

// The first half of the mask queries. It collects by cell and type, and GatherMasks does the
// geometric sifting afterwards, so a direct caller gets masks that may not touch the box.
void RZFastFindGrid::GatherMaskCells(KWListUnique<RZMask*>& out, uint16_t uwLayer, const KWGeoBoundingBox2D& box,
                                     RZmaskType filter) const
{
    if (!IsQueryable(uwLayer))
        return;
    const CellRange range = GetCellRange(box);
    RZ_FOR_CELLS(range, uwLayer, GatherCell(out, mpCells[ulCell].mMasks, filter);)
}

void RZFastFindGrid::GetMasksAppliedToPoint(KWListUnique<RZMask*>& out, uint16_t uwLayer,
                                            const KWGeoBoundingBox2D& box, const KWGeoPoint3D& p) const
{
    // Gives the same result as GetMasksAppliedToProjectile called with bBottom false.
    GatherMasks(*this, out, uwLayer, box, RZMaskType::kProjectile,
                [&](const RZMask* pMask) { return pMask->IsAppliedToPoint(p, false); });
}

void RZFastFindGrid::GetMasksAppliedToProjectile(KWListUnique<RZMask*>& out, uint16_t uwLayer,
                                                 const KWGeoBoundingBox2D& box, const KWGeoPoint3D& p,
                                                 bool bBottom) const
{
    // The 3D point and the bottom flag go straight to the mask, which decides; the box only
    // narrows the candidates.
    GatherMasks(*this, out, uwLayer, box, RZMaskType::kProjectile,
                [&](const RZMask* pMask) { return pMask->IsAppliedToPoint(p, bBottom); });
}

void RZFastFindGrid::GetMasksAppliedToPoint(KWListUnique<RZMask*>& out, uint16_t uwLayer,
                                            const KWGeoBoundingBox2D& box, const KWGeoPoint2D& p) const
{
    // The flat point selects the character masks, whereas the overload with a 3D point selects the
    // projectile masks. The type of the point passed thus changes which masks are searched.
    GatherMasks(*this, out, uwLayer, box, RZMaskType::kCharacter,
                [&](const RZMask* pMask) { return pMask->IsAppliedToPointCharacter(p); });
}

void RZFastFindGrid::GetMasksAppliedToCharacter(KWListUnique<RZMask*>& out, uint16_t uwLayer,
                                                const KWGeoBoundingBox2D& box, const KWGeoPoint2D& p) const
{
    // Kept as a plain forward, so characters and flat points cannot come to differ in their rules.
    GetMasksAppliedToPoint(out, uwLayer, box, p);
}

void RZFastFindGrid::GetMasksAppliedToBoxCenter(KWListUnique<RZMask*>& out, uint16_t uwLayer,
                                                const KWGeoBoundingBox2D& box) const
{
    // Computed once outside the lambda, because the same centre is tested against every candidate.
    const KWGeoPoint2D centre = box.GetCenter();
    GatherMasks(*this, out, uwLayer, box, RZMaskType::kCharacter,
                [&](const RZMask* pMask) { return pMask->IsAppliedToPointCharacter(centre); });
}

void RZFastFindGrid::GetMasksAppliedToBox(KWListUnique<RZMask*>& out, uint16_t uwLayer,
                                          const KWGeoBoundingBox2D& box) const
{
    // The test accepts everything, which leaves the comparison of the boxes as the sole condition.
    GatherMasks(*this, out, uwLayer, box, RZMaskType::kBox, [](const RZMask*) { return true; });
}

// ---- Repulsive objects and 3D ------------------------------------------------

bool RZFastFindGrid::GetStaticRepulsivePoints(KWList<RZRepulsivePoint*>& out, uint16_t uwLayer,
                                              const KWGeoBoundingBox2D& box, uint32_t ulKind)
{
    // An unknown kind is not an error: the list stays as it was and the answer is still true.
    if (!IsKnownKind(ulKind))
        return true;
    // This walks the whole static array without using the cells. The layers sit in a second array
    // under the same index, so the two must be filled and changed together.
    for (int32_t sl = 0; sl < marrayStaticPoints.Size(); ++sl)
    {
        RZRepulsivePoint& point = marrayStaticPoints[sl];
        // The last choice needs no test for 4, because IsKnownKind has already turned away the
        // other values.
        const bool bRepels = ulKind == 12 ? point.mbRepelsPlayers
                                          : (ulKind == 20 ? point.mbRepelsSoldiers : point.mbRepelsCivilians);
        // The list receives addresses inside the static array, so they hold only as long as that
        // array is neither resized nor rebuilt.
        if (marrayStaticPointLayers.Get(sl) == uwLayer && bRepels && box.IsInside(point))
            out.InsertLast(&point);
    }
    // True does not mean that points were found; callers must look at the list.
    return true;
}

bool RZFastFindGrid::GetMobileRepulsiveObjects(KWList<RZLevelMobile*>& elements, KWList<RZRepulsivePoint*>& points,
                                               KWList<RZRepulsiveLine*>& lines, uint16_t uwLayer,
                                               const KWGeoBoundingBox2D& box) const
{
    bool bAny = false;
    if (!HasMobiles())
        return false;
    const KWList<RZLevelMobile*>& mobiles = RZLevelEngine::Get().GetMobiles();
    for (int32_t sl = 0; sl < mobiles.Size(); ++sl)
    {
        RZLevelMobile* pMobile = mobiles.Get(sl);
        if (pMobile->GetLayer() != uwLayer || !pMobile->GetBoundingBox().IsIntersecting(box))
            continue;
        // Starts afresh for each mobile, so that one with several matching lines and points is
        // entered in elements once.
        bool bListed = false;
        // Runs after every match, but only the first one for this mobile adds it. A mobile whose
        // box meets the area while none of its lines or corners do is not listed.
        auto list = [&] {
            if (!bListed)
                elements.InsertLast(pMobile);
            bListed = bAny = true;
        };
        const KWList<RZRepulsiveLine*>& walls = pMobile->GetRepulsiveLines();
        for (int32_t slLine = 0; slLine < walls.Size(); ++slLine)
            if (box.IsIntersecting(static_cast<const KWGeoSegment2D&>(*walls.Get(slLine))))
            {
                lines.InsertLast(walls.Get(slLine));
                list();
            }
        const KWList<RZRepulsivePoint*>& corners = pMobile->GetRepulsivePoints();
        // Corners are tested separately from the lines, since a point can lie in the box when no
        // line was taken, and the reverse.
        for (int32_t slPoint = 0; slPoint < corners.Size(); ++slPoint)
            if (box.IsInside(*corners.Get(slPoint)))
            {
                points.InsertLast(corners.Get(slPoint));
                list();
            }
    }
    // True when at least one line or point was added, on whichever mobile.
    return bAny;
}

KWGeoPoint3D RZFastFindGrid::PositionToPoint3D(const RZLocation& location) const
{
    const RZSector* pSector = location.mpSector;
    if (pSector != nullptr && (pSector->mType & RZSectorType::kMotionMap))
    {
        // Only walkable areas hold projection areas; an obstacle has none.
        const RZSightObstacle* pArea =
            (pSector->mType & RZSectorType::kWalkable)
                ? static_cast<const RZSectorMotionArea*>(pSector)->GetProjectionArea(location)
                : nullptr;
        // A motion sector can lack a projection area at this place; the location is then treated
        // as flat ground below.
        if (pArea != nullptr)
        {
            const KWGeoPlane3D& top = pArea->mTopPlane;
            // The map's y is the real y minus the height, so z = A*x + B*(y + z) + C is solved for
            // z. With A = 0, B = 0.5, C = 10 and y = 100, z is 60 / 0.5 = 120 and the real y is
            // 220; putting 220 back gives 0.5 * 220 + 10 = 120. B must not be 1, which would
            // divide by zero.
            const float z = (top.GetA() * location.x + top.GetB() * location.y + top.GetC()) / (1.0f - top.GetB());
            return KWGeoPoint3D(location.x, location.y + z, z);
        }
    }
    // Without a projection area the height is zero, and the map's y is then the real y as it
    // stands.
    return KWGeoPoint3D(location.x, location.y, 0.0f);
}
