// The rest of the grid's gathering family against the brute-force oracle
// (per-cell forms in registration order, sectors along a segment, the mask
// members with a 3D point, the moving scenery's walls by box), and the
// grenade's explosion point.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "LevelRandomLevel.h"
#include "RZLocation.h"
#include "RZSectorMotion.h"

using namespace level_test;

namespace
{
using QueryOracleTest = LevelGridTest;

// Cell (c, r) as registration sees it: the edge cells reach out without end,
// so that what lies beyond the map is kept in them.
KWGeoBoundingBox2D OracleCellBox(uint32_t c, uint32_t r, uint32_t ulColumns, uint32_t ulRows)
{
    // One million stands in for "without end"; it only has to exceed the coordinates in use. With
    // 8 columns, column 0 reaches from -1000000 to 64, column 1 from 64 to 128 and column 7 from
    // 448 to 1000000.
    const float fFar = 1.0e6f;
    return KWGeoBoundingBox2D(c == 0 ? -fFar : 64.0f * c, r == 0 ? -fFar : 64.0f * r,
                              c + 1 == ulColumns ? fFar : 64.0f * c + 64.0f, r + 1 == ulRows ? fFar : 64.0f * r + 64.0f);
}

// Inclusive block of cells: both end columns and both end rows belong to it, so a box inside one
// cell has c0 == c1 and r0 == r1. RangeOf fills it by position, so the order of the fields
// matters.
struct OracleRange
{
    uint32_t c0, c1, r0, r1;
    bool Holds(uint32_t c, uint32_t r) const { return c0 <= c && c <= c1 && r0 <= r && r <= r1; }
};

// Maps the two corners of a box to cells: both x values first, then both y values, to match the
// field order of OracleRange.
OracleRange RangeOf(const KWGeoBoundingBox2D& box, uint32_t ulColumns, uint32_t ulRows)
{
    return {OracleCell(box.GetTopLeft().x, ulColumns), OracleCell(box.GetBottomRight().x, ulColumns),
            OracleCell(box.GetTopLeft().y, ulRows), OracleCell(box.GetBottomRight().y, ulRows)};
}

// Whether an object was registered in cell (c, r), by the registration rules.
struct Registration
{
    // Size of the grid under test. The methods need it both to find the cells of a box and to know
    // which cells lie on the edge and reach outwards.
    uint32_t ulColumns, ulRows;
    bool Line(const RZLine* p, uint32_t c, uint32_t r) const
    {
        const KWGeoBoundingBox2D extent(p->GetXMin(), p->GetYMin(), p->GetXMax(), p->GetYMax());
        // Two steps: the extent picks a block of cells, then the exact test drops those the line
        // misses. A diagonal from (10, 10) to (190, 190) spans columns and rows 0 to 2, but does
        // not touch cell (2, 0), so it is not expected there.
        return RangeOf(extent, ulColumns, ulRows).Holds(c, r) && p->IsIntersecting(OracleCellBox(c, r, ulColumns, ulRows));
    }
    bool Sector(const RZSector* p, uint32_t c, uint32_t r) const
    {
        // Same two steps as for lines, with the sector's own shape deciding within the block of
        // its bounding box.
        return RangeOf(p->mBoundingBox, ulColumns, ulRows).Holds(c, r) &&
               p->IsIntersecting(OracleCellBox(c, r, ulColumns, ulRows));
    }
    bool Obstacle(const RZSightObstacle* p, uint32_t c, uint32_t r) const
    {
        // The polygon decides here, not the box; an obstacle is absent from cells that only its
        // box touches.
        return RangeOf(p->mBox, ulColumns, ulRows).Holds(c, r) &&
               p->mPolygon.IsIntersecting(OracleCellBox(c, r, ulColumns, ulRows));
    }
    // Masks have no exact test: each cell in the range of the box counts. A mask from (100, 10) to
    // (140, 50) is expected in columns 1 and 2 of row 0, whatever its outline.
    bool Mask(const RZMask* p, uint32_t c, uint32_t r) const { return RangeOf(p->mBox, ulColumns, ulRows).Holds(c, r); }
    bool Point(const RZPoint* p, uint32_t c, uint32_t r) const
    {
        // A point belongs to exactly one cell, the one its coordinates map to.
        return OracleCell(p->x, ulColumns) == c && OracleCell(p->y, ulRows) == r;
    }
};

// Keeps the order of the list, so a comparison of vectors also catches objects returned in the
// wrong order or twice. The tests that use AsSet compare membership alone.
template <typename T>
std::vector<T*> AsVector(const KWList<T*>& list)
{
    std::vector<T*> out;
    for (int32_t sl = 0; sl < list.Size(); ++sl)
        out.push_back(list.Get(sl));
    return out;
}

// Sight obstacles for masks to stand for: flat prisms over the mask's
// projectile side, with the bottom at fBottom and the top at fTop.
RZSightObstacle* Prism(const KWGeoBoundingBox2D& over, float fBottom, float fTop)
{
    // The caller takes ownership of the returned obstacle; the test below hands it to a
    // unique_ptr.
    RZSightObstacle* p = new RZSightObstacle(0x1);
    const KWGeoPoint2D a = over.GetTopLeft(), b = over.GetBottomRight();
    // The corners run round the rectangle, so the polygon does not cross itself. The box is grown
    // with the same points because the height checks later read its top left corner.
    for (const KWGeoPoint2D& v : {a, KWGeoPoint2D(b.x, a.y), b, KWGeoPoint2D(a.x, b.y)})
    {
        p->mPolygon.AddLast(v);
        p->mBox.Expand(v);
    }
    // Three points of equal height give a level plane; the steps of 10 along x and y keep them off
    // a common line, without which they would define no plane.
    p->SetTopPlane(KWGeoPoint3D(a, fTop), KWGeoPoint3D(a.x + 10, a.y, fTop), KWGeoPoint3D(a.x, a.y + 10, fTop));
    p->SetBottomPlane(KWGeoPoint3D(a, fBottom), KWGeoPoint3D(a.x + 10, a.y, fBottom),
                      KWGeoPoint3D(a.x, a.y + 10, fBottom));
    return p;
}

// Minimal level object for the grenade test: it hands out its own two members, so a case sets the
// current position and the stored location directly. Both stay valid only as long as the object
// lives.
class FakeObject : public RZLevelObject
{
public:
    uint32_t GetType() const override { return 3; }
    RZLevelPositionInterface* GetPositionInterface() override { return &mPosition; }
    RZposture GetPosture() const override { return 0; }
    const RZLocation& GetStoredLocation() const override { return mStored; }
    FakePosition mPosition;
    RZLocation mStored;
};
}  // namespace

// For each cell of each layer, the expected list is built by walking the level's own lists and
// keeping what passes both the filter and the registration rules. It must equal the grid's answer
// element by element, order included.
TEST_F(QueryOracleTest, CellFormsKeepRegistrationOrder)
{
    for (uint32_t ulSeed = 11; ulSeed <= 13; ++ulSeed)
    {
        SCOPED_TRACE(ulSeed);
        RZResetLevelCounters();
        RZFastFindGrid grid;
        RandomLevel level(ulSeed);
        level.Make(grid);
        const Registration in{grid.GetColumns(), grid.GetRows()};
        // Filter 0 and narrower ones take turns from cell to cell, so neighbouring cells are asked
        // different questions.
        const RZtypeLine lineFilters[] = {0, 0x82, 0xA};
        const RZtypeSector sectorFilters[] = {0, 0x43};
        const RZsightObstacleType obstacleFilters[] = {0, 0x4};
        const RZmaskType maskFilters[] = {0, 0x2};
        for (uint16_t uwLayer = 0; uwLayer < RandomLevel::kLayers; ++uwLayer)
            for (uint32_t r = 0; r < in.ulRows; ++r)
                for (uint32_t c = 0; c < in.ulColumns; ++c)
                {
                    const uint32_t ulCell = grid.GetCellIndex(uwLayer, r, c);
                    // Running number of the cell within its layer, which picks the filters. Cell 5
                    // gets line filter 5 % 3 = 2, that is 0xA, and sector filter 5 % 2 = 1, that
                    // is 0x43.
                    const int i = static_cast<int>(r * in.ulColumns + c);
                    const RZtypeLine lineFilter = lineFilters[i % 3];
                    std::vector<RZLine*> lines;
                    for (RZLine* p : level.mLines[uwLayer])
                        if (p->Matches(lineFilter) && in.Line(p, c, r))
                            lines.push_back(p);
                    std::vector<RZSector*> sectors;
                    for (RZSector* p : level.mSectors[uwLayer])
                        if (p->Matches(sectorFilters[i % 2]) && in.Sector(p, c, r))
                            sectors.push_back(p);
                    std::vector<RZPoint*> points;
                    for (RZPoint* p : level.mPoints[uwLayer])
                        if (p->Matches(0) && in.Point(p, c, r))
                            points.push_back(p);
                    std::vector<RZMask*> masks;
                    for (RZMask* p : level.mMasks[uwLayer])
                        if (p->Matches(maskFilters[i % 2]) && in.Mask(p, c, r))
                            masks.push_back(p);
                    std::vector<RZSightObstacle*> obstacles;
                    // The level keeps one obstacle list without layers, and it is expected on
                    // layer 0. On other layers the expected list stays empty, so the grid must
                    // return none there.
                    if (uwLayer == 0)
                        for (RZSightObstacle* p : level.mObstacles)
                            if (p->Matches(obstacleFilters[i % 2]) && in.Obstacle(p, c, r))
                                obstacles.push_back(p);

                    // New lists for each cell, so nothing found in an earlier cell can end up in
                    // this comparison.
                    KWListUnique<RZLine*> l;
                    KWListUnique<RZSector*> s;
                    KWListUnique<RZPoint*> p;
                    KWListUnique<RZMask*> m;
                    KWListUnique<RZSightObstacle*> o;
                    grid.GetLines(l, ulCell, lineFilter);
                    grid.GetSectors(s, ulCell, sectorFilters[i % 2]);
                    grid.GetPoints(p, ulCell, 0);
                    grid.GetMasks(m, ulCell, maskFilters[i % 2]);
                    grid.GetObstacles(o, ulCell, obstacleFilters[i % 2]);
                    // A failed ASSERT leaves the whole test, so the layer, row and column printed
                    // are those of the first cell that differs.
                    ASSERT_EQ(AsVector(l), lines) << uwLayer << " " << r << " " << c;
                    ASSERT_EQ(AsVector(s), sectors) << uwLayer << " " << r << " " << c;
                    ASSERT_EQ(AsVector(p), points) << uwLayer << " " << r << " " << c;
                    ASSERT_EQ(AsVector(m), masks) << uwLayer << " " << r << " " << c;
                    ASSERT_EQ(AsVector(o), obstacles) << uwLayer << " " << r << " " << c;
                }
    }
}

// Draws random boxes, segments and points against a random level and compares four kinds of query
// with answers worked out object by object. Results are compared as sets, so order plays no part
// here.
TEST_F(QueryOracleTest, SegmentSectorsMasksAndMovingWalls)
{
    // One engine serves all seeds, so its list of mobiles is emptied and refilled in each pass.
    MobileEngine engine;
    for (uint32_t ulSeed = 21; ulSeed <= 24; ++ulSeed)
    {
        SCOPED_TRACE(ulSeed);
        RZResetLevelCounters();
        RZFastFindGrid grid;
        RandomLevel level(ulSeed);
        level.Make(grid);
        const Registration in{grid.GetColumns(), grid.GetRows()};

        // Masks that stand for obstacles: a prism over the lower half of the
        // mask, its bottom and top drawn at random.
        std::vector<std::unique_ptr<RZSightObstacle>> prisms;
        for (uint16_t uwLayer = 0; uwLayer < RandomLevel::kLayers; ++uwLayer)
            for (RZMask* pMask : level.mMasks[uwLayer])
            {
                // Masks skipped here can be found through their projectile outline alone.
                if (!level.Chance(0.6f))
                    continue;
                // The flag and the obstacle are added after the level was put into the grid. The
                // grid returns these same mask objects, so queries must reckon with the state they
                // have now.
                pMask->mType |= RZMaskType::kObstacles;
                const KWGeoPoint2D a = pMask->mBox.GetTopLeft(), b = pMask->mBox.GetBottomRight();
                const float fBottom = std::uniform_real_distribution<float>(0.0f, 30.0f)(level.mRng);
                // The added height is at least 1, so the top lies above the bottom. A bottom of 20
                // and a draw of 15 give a prism from 20 to 35; no top goes above about 70.
                prisms.emplace_back(Prism(KWGeoBoundingBox2D(a.x, (a.y + b.y) / 2, b.x, b.y), fBottom,
                                          fBottom + std::uniform_real_distribution<float>(1.0f, 40.0f)(level.mRng)));
                // The mask gets a plain pointer while prisms owns the obstacle. Growth of the
                // vector moves the unique_ptrs, not the obstacles, so the pointer stays good.
                pMask->mObstacles.InsertLast(prisms.back().get());
            }

        // Moving scenery on both layers, each box holding its walls.
        std::vector<std::unique_ptr<FakeMobile>> mobiles;
        std::vector<std::unique_ptr<RZRepulsiveLine>> walls;
        engine.mlistMobiles.Clear();
        for (int i = 0; i < 12; ++i)
        {
            mobiles.push_back(std::make_unique<FakeMobile>());
            FakeMobile& mobile = *mobiles.back();
            mobile.muwLayer = static_cast<uint16_t>(i % RandomLevel::kLayers);
            const float fX = level.Coordinate(), fY = level.Row();
            for (int k = 0; k < 3; ++k)
            {
                walls.push_back(std::make_unique<RZRepulsiveLine>());
                RZRepulsiveLine& wall = *walls.back();
                wall.Set(KWGeoPoint2D(level.Near(fX, 40), level.Near(fY, 40)),
                         KWGeoPoint2D(level.Near(fX, 40), level.Near(fY, 40)));
                wall.mbActive = k != 1;  // the moving walls ignore the flag
                mobile.mlistLines.InsertLast(&wall);
                // The box has to cover both ends of each wall: the expected answer below tests
                // walls one by one and never looks at the box, so a box too small could make the
                // two disagree.
                mobile.mBox.Expand(wall.GetFirstPoint());
                mobile.mBox.Expand(wall.GetSecondPoint());
            }
            engine.mlistMobiles.InsertLast(&mobile);
        }

        int32_t slSectors = 0, slMasks = 0, slWalls = 0;
        for (int i = 0; i < 300; ++i)
        {
            const uint16_t uwLayer = static_cast<uint16_t>(i % RandomLevel::kLayers);
            KWGeoBoundingBox2D box = level.Box();
            if (i % 2 == 1)
            {
                // Every other box stands over a mask's lower half, where its prism is.
                const std::vector<RZMask*>& masks = level.mMasks[uwLayer];
                // Needs at least one mask on the layer, since size() - 1 would wrap round on an
                // empty list.
                const RZMask* pMask = masks[std::uniform_int_distribution<size_t>(0, masks.size() - 1)(level.mRng)];
                const KWGeoPoint2D a = pMask->mBox.GetTopLeft(), b = pMask->mBox.GetBottomRight();
                const float fX = std::uniform_real_distribution<float>(a.x, b.x)(level.mRng);
                const float fY = std::uniform_real_distribution<float>((a.y + b.y) / 2, b.y)(level.mRng);
                // A box of 30 by 30 centred on the drawn point, so that GetCenter below gives back
                // a foot point over the lower half. For a mask from y 40 to 120, the foot lies
                // between 80 and 120.
                box = KWGeoBoundingBox2D(fX - 15, fY - 15, fX + 15, fY + 15);
            }
            const KWGeoSegment2D segment = level.Segment();
            const RZtypeSector sectorFilter = i % 3 == 0 ? 0 : 0x8;

            // Sectors along a segment: those of the cells the segment crosses, no exact test.
            std::set<RZSector*> along;
            // Only cells in the range of the segment's bounding box can be crossed, which spares a
            // walk over the whole grid.
            const OracleRange reach = RangeOf(KWGeoBoundingBox2D(segment), in.ulColumns, in.ulRows);
            for (RZSector* p : level.mSectors[uwLayer])
            {
                if (!p->Matches(sectorFilter))
                    continue;
                // The break below leaves only the column loop; the count check ends the row loop
                // once the sector is found.
                for (uint32_t r = reach.r0; r <= reach.r1 && along.count(p) == 0; ++r)
                    for (uint32_t c = reach.c0; c <= reach.c1; ++c)
                        if (segment.IsIntersecting(OracleCellBox(c, r, in.ulColumns, in.ulRows)) && in.Sector(p, c, r))
                        {
                            along.insert(p);
                            break;
                        }
            }
            KWListUnique<RZSector*> s;
            grid.GetSectors(s, uwLayer, segment, sectorFilter);
            ASSERT_EQ(AsSet(s), along) << i;
            slSectors += !along.empty();

            // Masks in front of a 3D point: projectile outline or an obstacle above it.
            const KWGeoPoint2D foot = box.GetCenter();
            // Heights from 0 to 70 cover the range of the prisms, so points fall below, within and
            // above them.
            const KWGeoPoint3D point(foot, std::uniform_real_distribution<float>(0.0f, 70.0f)(level.mRng));
            std::set<RZMask*> tops, bottoms, characters;
            for (RZMask* p : level.mMasks[uwLayer])
            {
                // The box comes first for all three sets: a mask that misses it is not expected,
                // even if its outline or obstacle would apply.
                if (!p->mBox.IsIntersecting(box))
                    continue;
                // Characters go by the foot point alone, without height. The bits 0x1 and 0x2 are
                // tested separately, so one mask can enter both the character and the projectile
                // sets.
                if (p->Matches(0x1) && p->IsAppliedToPointCharacter(foot))
                    characters.insert(p);
                if (!p->Matches(0x2))
                    continue;
                bool bOutline = RZMask::IsBehind(p->mProjectileOutline, foot);
                // Being behind the outline settles both answers whatever the height; obstacles can
                // only add masks, never remove them.
                bool bTop = bOutline, bBottom = bOutline;
                if (p->mType & RZMaskType::kObstacles)
                    for (int32_t sl = 0; sl < p->mObstacles.Size(); ++sl)
                    {
                        const RZSightObstacle* pObstacle = p->mObstacles.Get(sl);
                        // An obstacle counts only if the foot lies within its ground polygon.
                        if (!pObstacle->mPolygon.IsInside(foot))
                            continue;
                        // Flat prisms: the planes' heights are their constants.
                        const float fTop = pObstacle->mTopPlane.ComputeZ(pObstacle->mBox.GetTopLeft().x,
                                                                          pObstacle->mBox.GetTopLeft().y);
                        const float fBottom = pObstacle->mBottomPlane.ComputeZ(pObstacle->mBox.GetTopLeft().x,
                                                                                pObstacle->mBox.GetTopLeft().y);
                        // The top needs a margin of 0.1, the bottom none. With a prism from 20 to
                        // 35, a point at 25 passes the top test (35 > 25.1) but not the bottom one
                        // (20 > 25); at 15 it passes both, and at 34.95 neither, as 35 is not
                        // above 35.05.
                        bTop = bTop || fTop > point.z + 0.1f;
                        bBottom = bBottom || fBottom > point.z;
                    }
                if (bTop)
                    tops.insert(p);
                if (bBottom)
                    bottoms.insert(p);
            }
            KWListUnique<RZMask*> a, b, t, ch;
            grid.GetMasksAppliedToPoint(a, uwLayer, box, point);
            // The last argument chooses the plane: true compares with the obstacle's bottom, false
            // with its top. The form with a 3D point must agree with the top.
            grid.GetMasksAppliedToProjectile(b, uwLayer, box, point, true);
            grid.GetMasksAppliedToProjectile(t, uwLayer, box, point, false);
            grid.GetMasksAppliedToPoint(ch, uwLayer, box, foot);
            ASSERT_EQ(AsSet(a), tops) << i;
            ASSERT_EQ(AsSet(b), bottoms) << i;
            ASSERT_EQ(AsSet(t), tops) << i;
            ASSERT_EQ(AsSet(ch), characters) << i;
            // Counts draws where top and bottom give different masks; without such draws, a mix-up
            // of the two flags would go unnoticed.
            slMasks += tops != bottoms;

            // The moving walls of a box: filter and active flag not applied.
            std::set<RZLine*> moving;
            // Each wall is tested on its own against the box, so a mobile can contribute some of
            // its three walls and not the others.
            for (const auto& pMobile : mobiles)
                if (pMobile->muwLayer == uwLayer)
                    for (int32_t sl = 0; sl < pMobile->mlistLines.Size(); ++sl)
                        if (pMobile->mlistLines.Get(sl)->IsIntersecting(box))
                            moving.insert(pMobile->mlistLines.Get(sl));
            KWListUnique<RZLine*> w;
            // The filter 0x400 is passed, but the expected set takes no account of it.
            grid.GetMobileLines(w, uwLayer, box, 0x400);
            ASSERT_EQ(AsSet(w), moving) << i;
            slWalls += !moving.empty();
        }
        // The draws do meet the level.
        EXPECT_GT(slSectors, 30);
        EXPECT_GT(slMasks, 0);
        EXPECT_GT(slWalls, 0);
        // The mobiles are destroyed at the end of this pass while the engine lives on, so its list
        // must let go of their pointers first.
        engine.mlistMobiles.Clear();
    }
}

// Runs a table of cases over one wall, varying whether the object lies in an area, whether there
// is a player and what location is stored. Answer, point, layer and sector are checked each time.
TEST_F(QueryOracleTest, GrenadeExplosionPoint)
{
    // A wall along y = 100, free side upwards; on layer 1 nothing.
    RZFastFindGrid grid;
    StartLevel(grid, 8, 8, 2);
    RZRepulsiveLine* pWall = new RZRepulsiveLine;
    // The wall is complete, with ends, force and normal, before the grid receives it, and the grid
    // is finalized before any query.
    pWall->Set(KWGeoPoint2D(0, 100), KWGeoPoint2D(300, 100));
    pWall->SetForce(0.0f, 5.0f);
    pWall->InitializeNormal();
    grid.AddLine(pWall, 0, true);
    grid.Finalize();
    // Two separate areas, so the sector in the result shows whether it came from the object's
    // position or from its stored location.
    RZSectorMotionArea here, stored;
    FakeElement player(kPlayer);  // move box (-5, -3)-(5, 3)
    // The object lies at (60, 99). With the player's box reaching 3 further, its edge is at 102,
    // beyond the wall at 100; pushing that edge to 99 moves the centre by -3, which gives the 96
    // in the table. In the first two rows the stored location is (1, 1) on layer 1, so any use of
    // it would show in the result.
    const struct
    {
        const char* pszWhat;
        bool bPlayer;
        RZSector* pSector;  // where the object lies now
        RZLocation stored;
        // Expected return value. The result fields are checked even where it is false: in an area
        // without a player, the point stays at (60, 99) and the location is still filled in.
        bool bAnswer;
        KWGeoPoint2D result;
        uint16_t uwLayer;
        RZSector* pResultSector;
    } cases[] = {
        // On the motion map: the human placement; the box's corner at y 102 is pushed to 99.
        {"in an area", true, &here, RZLocation(KWGeoPoint2D(1, 1), 1, &stored), true, {60, 96}, 0, &here},
        {"in an area, no player", false, &here, RZLocation(KWGeoPoint2D(1, 1), 1, &stored), false, {60, 99}, 0, &here},
        // Off the motion map: pushed straight toward the stored point, which takes over layer and sector.
        {"off, toward the stored point", true, nullptr, RZLocation(KWGeoPoint2D(60, 20), 0, &stored), true, {60, 96}, 0,
         &stored},
        {"off, stored point behind the wall", true, nullptr, RZLocation(KWGeoPoint2D(60, 200), 0, &stored), true,
         {60, 200}, 0, &stored},
        {"off, stored layer has no wall", true, nullptr, RZLocation(KWGeoPoint2D(60, 20), 1, &stored), true, {60, 99}, 1,
         &stored},
        {"off, no player", false, nullptr, RZLocation(KWGeoPoint2D(60, 20), 0, &stored), true, {60, 20}, 0, &stored},
    };
    for (const auto& c : cases)
    {
        // A new engine for each case, so a player listed in one case is gone in the next; the
        // player object itself is shared.
        FakeEngine engine;
        if (c.bPlayer)
            engine.mlistPlayers.InsertLast(&player);
        FakeObject grenade;
        // One unit from the wall at y 100, on its free side.
        grenade.mPosition.mPosition = KWGeoPoint2D(60, 99);
        grenade.mPosition.mpSector = c.pSector;
        grenade.mStored = c.stored;
        RZLocation where;
        EXPECT_EQ(grid.TryToFindLocationOfGrenadeExplosion(&grenade, where), c.bAnswer) << c.pszWhat;
        // The cast limits the comparison to the coordinates; layer and sector follow as checks of
        // their own, so a failure names the part that differs. The coordinates must match without
        // tolerance.
        EXPECT_EQ(static_cast<const KWGeoPoint2D&>(where), c.result) << c.pszWhat;
        EXPECT_EQ(where.muwLayer, c.uwLayer) << c.pszWhat;
        EXPECT_EQ(where.mpSector, c.pResultSector) << c.pszWhat;
    }
}
