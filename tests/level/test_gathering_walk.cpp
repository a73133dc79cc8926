// The gathering walk tests each candidate before it enters the result list;
// the list must come out as the plain walk leaves it: every candidate of the
// region's cells that passes the filter, once, in first-met order, then the
// new entries that fail the exact test removed. The plain walk is rebuilt
// here from the per-cell members, on seeded random levels whose active flags
// change between the queries, and with lists that already hold entries.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "LevelRandomLevel.h"
#include "TwAllocationCounter.h"

using namespace level_test;

namespace
{
using GatheringWalkTest = LevelGridTest;

// Copies the list in its own order, so that comparing two vectors checks the entries, their number
// and their sequence at once.
template <typename T>
std::vector<T*> AsVector(const KWList<T*>& list)
{
    std::vector<T*> out;
    for (int32_t sl = 0; sl < list.Size(); ++sl)
        out.push_back(list.Get(sl));
    return out;
}

// The plain walk over the given cells, on a copy of the caller's list.
template <typename T, typename PerCell, typename Test>
std::vector<T*> PlainWalk(KWListUnique<T*> list, const std::vector<uint32_t>& cells, PerCell perCell, Test test)
{
    // The list comes in by value, so the caller's entries stay as they were. Entries below this
    // index were held before the walk and are never tested, even when they would fail.
    const int32_t slFirst = list.Size();
    for (uint32_t ulCell : cells)
        perCell(list, ulCell);
    // Sectors, lines and obstacles are gathered from all cells first and tested afterwards.
    // Deleting moves the next entry into the same index, so the index advances only past an entry
    // that stays; advancing after a deletion would skip one.
    for (int32_t sl = slFirst; sl < list.Size();)
    {
        if (test(list.Get(sl)))
            ++sl;
        else
            list.Delete(sl);
    }
    return AsVector(list);
}

// The clamped cells of a box, rows then columns.
std::vector<uint32_t> BoxCells(const RZFastFindGrid& grid, uint16_t uwLayer, const KWGeoBoundingBox2D& box)
{
    // OracleCell turns a coordinate into a row or column clamped to the map, so a box beyond an
    // edge still yields the edge cells. Both ends of each range are included, and the order of the
    // two loops fixes the first-met order that the results are compared with.
    std::vector<uint32_t> cells;
    const uint32_t ulColumns = grid.GetColumns(), ulRows = grid.GetRows();
    for (uint32_t r = OracleCell(box.GetTopLeft().y, ulRows); r <= OracleCell(box.GetBottomRight().y, ulRows); ++r)
        for (uint32_t c = OracleCell(box.GetTopLeft().x, ulColumns); c <= OracleCell(box.GetBottomRight().x, ulColumns);
             ++c)
            cells.push_back(grid.GetCellIndex(uwLayer, r, c));
    return cells;
}

// The cells of a segment inside the map that it crosses.
std::vector<uint32_t> SegmentCells(const RZFastFindGrid& grid, uint16_t uwLayer, const KWGeoSegment2D& s)
{
    // Starts from the cells of the segment's bounding box and keeps those whose square the segment
    // meets, in the same row-by-row order. The segment must lie inside the map: a part outside
    // would be clamped to edge cells whose squares it may not touch.
    std::vector<uint32_t> cells;
    const uint32_t ulColumns = grid.GetColumns();
    for (uint32_t ulCell : BoxCells(grid, uwLayer, KWGeoBoundingBox2D(s)))
    {
        // Removes the layer from the index, then splits the rest into row and column. With 10
        // columns and 12 rows, index 173 leaves 53, which is column 3 and row 5, so the square
        // starts at x 192, y 320.
        const uint32_t ulInLayer = ulCell % (ulColumns * grid.GetRows());
        const float fX = 64.0f * (ulInLayer % ulColumns), fY = 64.0f * (ulInLayer / ulColumns);
        if (s.IsIntersecting(KWGeoBoundingBox2D(fX, fY, fX + 64.0f, fY + 64.0f)))
            cells.push_back(ulCell);
    }
    return cells;
}

// Toggles one object drawn at random. The flag is written directly and the grid is not told, so a
// query has to read it each time instead of relying on what it saw earlier. The vector must not be
// empty, because its size is the divisor.
template <typename T>
void Flip(std::mt19937& rng, const std::vector<T*>& objects)
{
    T* p = objects[rng() % objects.size()];
    p->mbActive = !p->mbActive;
}
}  // namespace

// Each round asks every query form twice: once on a list that already holds entries, to compare
// content and order with the plain walk, and once on an empty list, to count allocations. The
// flags change only at the end of a round, so both walks of a round see the same level.
TEST_F(GatheringWalkTest, ResultsComeInThePlainWalksOrderWithOneAllocationEach)
{
    MobileEngine engine;
    FakeMobile cart;
    cart.mBox = KWGeoBoundingBox2D(100, 100, 300, 300);
    // The moving obstacle is in no cell; it can reach a result only through the mobile part of the
    // obstacle queries.
    RZSightObstacle body(0x0);
    body.mBox = KWGeoBoundingBox2D(120, 120, 260, 200);
    cart.mlistObstacles.InsertLast(&body);
    engine.mlistMobiles.InsertLast(&cart);

    // The grid has four rows more than the level asks for, so the points are drawn over those rows
    // too.
    const float fWidth = RandomLevel::kColumns * 64.0f, fHeight = (RandomLevel::kRows + 4) * 64.0f;
    uint64_t ullResults = 0, ullAllocations = 0;
    // Counts the line results with at least two entries, since a shorter list says nothing about
    // order.
    int32_t slLong = 0;
    for (uint32_t ulSeed = 11; ulSeed <= 13; ++ulSeed)
    {
        SCOPED_TRACE(ulSeed);
        RZResetLevelCounters();
        RZFastFindGrid grid;
        RandomLevel level(ulSeed);
        level.Make(grid);
        // The queries draw from their own generator, seeded like the level, so a failure can be
        // repeated from the seed and the round number in the report.
        std::mt19937 rng(ulSeed);
        std::uniform_real_distribution<float> x(0.0f, fWidth - 1.0f), y(0.0f, fHeight - 1.0f), reach(-150.0f, 150.0f);
        const RZtypeLine lineFilters[] = {0, 0x2, 0x82, 0xA};
        const RZsightObstacleType obstacleFilters[] = {0, 0x4, 0x2, 0x1};
        for (int i = 0; i < 300; ++i)
        {
            const uint16_t uwLayer = static_cast<uint16_t>(i % RandomLevel::kLayers);
            const KWGeoBoundingBox2D box = level.Box();
            const KWGeoPoint2D from(x(rng), y(rng));
            // The end point is at most 150 units away on each axis and is clamped to the map,
            // which keeps the segment inside as SegmentCells requires.
            const KWGeoPoint2D to(std::clamp(from.x + reach(rng), 0.0f, fWidth - 1.0f),
                                  std::clamp(from.y + reach(rng), 0.0f, fHeight - 1.0f));
            const KWGeoSegment2D s(from, to);
            const RZtypeLine lineFilter = lineFilters[i % 4];
            const RZsightObstacleType obstacleFilter = obstacleFilters[i % 4];

            // A caller's list that already holds a line away from the region and one in it.
            KWListUnique<RZLine*> held;
            // The two draws may pick the same line, and the unique list then holds it once.
            // PlainWalk therefore takes the number of held entries from the list itself.
            held.InsertLast(level.mLines[uwLayer][rng() % level.mLines[uwLayer].size()]);
            held.InsertLast(level.mLines[uwLayer][rng() % level.mLines[uwLayer].size()]);
            auto lineCell = [&](KWListUnique<RZLine*>& out, uint32_t ulCell) { grid.GetLines(out, ulCell, lineFilter); };
            // The expected vectors are computed while this array is built, before any of the
            // region queries runs. The ask functions capture the round's box, segment and filter
            // by reference, so they must not be used after the round.
            const struct
            {
                const char* pszForm;
                std::vector<RZLine*> plain;
                std::function<void(KWListUnique<RZLine*>&)> ask;
            } lineForms[] = {
                {"lines by box",
                 PlainWalk(held, BoxCells(grid, uwLayer, box), lineCell, [&](RZLine* p) { return p->IsIntersecting(box); }),
                 [&](KWListUnique<RZLine*>& out) { grid.GetLines(out, uwLayer, box, lineFilter); }},
                {"lines by segment",
                 PlainWalk(held, SegmentCells(grid, uwLayer, s), lineCell, [&](RZLine* p) { return p->IsIntersecting(s); }),
                 [&](KWListUnique<RZLine*>& out) { grid.GetLines(out, uwLayer, s, lineFilter); }},
                {"crossed lines",
                 PlainWalk(held, SegmentCells(grid, uwLayer, s), lineCell, [&](RZLine* p) { return p->IsCrossed(s); }),
                 [&](KWListUnique<RZLine*>& out) { grid.GetLinesCrossed(out, uwLayer, s, lineFilter); }},
            };
            for (const auto& form : lineForms)
            {
                // Each form gets its own copy of the held list, so the entries one form adds
                // cannot reach the next.
                KWListUnique<RZLine*> got(held);
                form.ask(got);
                ASSERT_EQ(AsVector(got), form.plain) << form.pszForm << " " << i;
                KWListUnique<RZLine*> fresh;
                // Opened after the list is constructed and read directly after the query, so that
                // only the query's own allocations are counted.
                tw_test::AllocationScope scope;
                form.ask(fresh);
                ullAllocations += scope.Count();
                ullResults += fresh.size();
                slLong += fresh.Size() > 1;
            }

            // Obstacles: the cells' candidates, then the moving scenery's for bits 0x1 and 0x2.
            KWListUnique<RZSightObstacle*> obstaclesHeld;
            obstaclesHeld.InsertLast(level.mObstacles[rng() % level.mObstacles.size()]);
            // Of the four filters, 0 and 0x4 leave this false, while 0x2 and 0x1 make it true.
            const bool bMobiles = (obstacleFilter & 0x3) != 0;
            auto obstacleCell = [&](KWListUnique<RZSightObstacle*>& out, uint32_t ulCell) {
                grid.GetObstacles(out, ulCell, obstacleFilter);
            };
            // The obstacle queries ask layer 0 whatever the round's layer is, because sight
            // obstacles are registered there.
            const struct
            {
                const char* pszForm;
                std::vector<uint32_t> cells;
                std::function<bool(RZSightObstacle*)> test;
                std::function<void(KWListUnique<RZSightObstacle*>&)> ask;
                std::function<void(KWListUnique<RZSightObstacle*>&)> mobiles;
            } obstacleForms[] = {
                {"obstacles by box", BoxCells(grid, 0, box), [&](RZSightObstacle* p) { return p->mBox.IsIntersecting(box); },
                 [&](KWListUnique<RZSightObstacle*>& out) { grid.GetObstacles(out, 0, box, obstacleFilter); },
                 [&](KWListUnique<RZSightObstacle*>& out) { grid.GetMobileObstacles(out, 0, box, obstacleFilter); }},
                {"obstacles by segment", SegmentCells(grid, 0, s), [&](RZSightObstacle* p) { return p->mBox.IsIntersecting(s); },
                 [&](KWListUnique<RZSightObstacle*>& out) { grid.GetObstacles(out, 0, s, obstacleFilter); },
                 [&](KWListUnique<RZSightObstacle*>& out) { grid.GetMobileObstacles(out, 0, s, obstacleFilter); }},
            };
            for (const auto& form : obstacleForms)
            {
                // The plain obstacle walk has no separate step for moving scenery, so it is
                // attached to the per-cell function.
                const std::vector<RZSightObstacle*> plain = PlainWalk(
                    obstaclesHeld, form.cells,
                    [&](KWListUnique<RZSightObstacle*>& out, uint32_t ulCell) {
                        obstacleCell(out, ulCell);
                        // The moving obstacles are added after the last cell's candidates but
                        // before the exact test, so they follow the cells' entries and are tested
                        // like them. No cell occurs twice in the list, so this happens once.
                        if (bMobiles && ulCell == form.cells.back())
                            form.mobiles(out);
                    },
                    form.test);
                KWListUnique<RZSightObstacle*> got(obstaclesHeld);
                form.ask(got);
                ASSERT_EQ(AsVector(got), plain) << form.pszForm << " " << i;
                KWListUnique<RZSightObstacle*> fresh;
                tw_test::AllocationScope scope;
                form.ask(fresh);
                ullAllocations += scope.Count();
                ullResults += fresh.size();
            }

            // Sectors under a point: the one cell, then the polygon test.
            const RZtypeSector sectorFilter = i % 2 == 0 ? 0 : 0x3;
            KWListUnique<RZSector*> sectorsHeld;
            sectorsHeld.InsertLast(level.mSectors[uwLayer][rng() % level.mSectors[uwLayer].size()]);
            // Shifting right by 6 divides by the cell size of 64: a point at x 70, y 130 is in
            // column 1, row 2. The conversion to unsigned needs coordinates that are not negative,
            // which the drawing range ensures.
            const std::vector<RZSector*> plainSectors = PlainWalk(
                sectorsHeld, {grid.GetCellIndex(uwLayer, static_cast<uint32_t>(from.y) >> 6, static_cast<uint32_t>(from.x) >> 6)},
                [&](KWListUnique<RZSector*>& out, uint32_t ulCell) { grid.GetSectors(out, ulCell, sectorFilter); },
                [&](RZSector* p) { return p->IsInside(from); });
            KWListUnique<RZSector*> gotSectors(sectorsHeld);
            grid.GetSectors(gotSectors, uwLayer, from, sectorFilter);
            ASSERT_EQ(AsVector(gotSectors), plainSectors) << i;
            KWListUnique<RZSector*> freshSectors;
            tw_test::AllocationScope scope;
            grid.GetSectors(freshSectors, uwLayer, from, sectorFilter);
            ullAllocations += scope.Count();
            ullResults += freshSectors.size();

            // Patches and scripts switch objects on and off between queries.
            Flip(rng, level.mLines[uwLayer]);
            Flip(rng, level.mObstacles);
            Flip(rng, level.mSectors[uwLayer]);
        }
    }
    // The bound holds over the sum of all queries on empty lists: at most one allocation for each
    // entry returned. A walk that allocated for candidates and dropped them later would raise the
    // left side without raising the right.
    EXPECT_LE(ullAllocations, ullResults);
    EXPECT_GT(slLong, 50);  // enough lists of several entries to show the order
}
