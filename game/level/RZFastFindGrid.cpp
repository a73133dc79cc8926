/*
 * Sorts the level's sectors, lines, points, masks and sight obstacles into square cells of 64
 * units, layer by layer, and resolves the numbers by which level records name them. SizeMap must
 * come first, then the motion chunk, which creates growable temporaries for each cell and layer.
 * The Add methods fill these until Finalize packs them into fixed arrays, builds the line and
 * obstacle runs and links gates and grey zones. The cells only point to the objects; the id tables
 * and layer lists are what the destructor deletes them through.
 */
#include "RZFastFindGrid.h"

#include "KWError.h"
#include "KWFile.h"
#include "RZGate.h"
#include "RZGreyZone.h"
#include "RZLevelPathFinder.h"
#include "RZLevelSerialize.h"
#include "RZLine.h"
#include "RZPoint.h"
#include "RZSector.h"
#include "RZSectorLift.h"
#include "RZSectorMotion.h"
#include "RZSightObstacle.h"

RZFastFindGrid* RZFastFindGrid::mpFastFindGrid = nullptr;
const KWGeoVector2D RZFastFindGrid::mvGridsetDiagonal(64.0f, 64.0f);

namespace
{
// Truncation toward zero, kept inside the 32-bit range so that no float
// converts out of range, then the arithmetic shift: the cell of a coordinate.
int32_t CellCoordinate(float f)
{
    // Written as a negated comparison so that NaN enters this branch too and gets cell 0. In the
    // normal case 130.7 becomes 130 and then cell 2, while -1.5 becomes -1 and then cell -1.
    if (!(f > -2147483520.0f))
        return f != f ? 0 : INT32_MIN >> 6;
    if (!(f < 2147483520.0f))
        return INT32_MAX >> 6;
    return static_cast<int32_t>(f) >> 6;
}

// Brings a cell number into 0 to ulCount - 1: with 10 cells, -3 gives 0 and 12 gives 9. A count of
// zero would wrap, so GetCellRange rejects an unsized map beforehand.
uint32_t Clamp(int32_t sl, uint32_t ulCount) { return sl < 0 ? 0 : (static_cast<uint32_t>(sl) >= ulCount ? ulCount - 1 : sl); }

// Copies the pointers, in order, into an array of exactly the needed size, or leaves null for an
// empty list. What out held before is not freed, so it must be a fresh list.
template <typename T>
void Pack(RZgridList<T>& out, const KWArray<T*>& in)
{
    out.mulCount = in.GetSize();
    out.mpItems = nullptr;
    if (out.mulCount == 0)
        return;
    out.mpItems = new T*[out.mulCount];
    for (uint32_t ul = 0; ul < out.mulCount; ++ul)
        out.mpItems[ul] = in.Get(static_cast<int32_t>(ul));
}

// Releases the pointer array and not the objects in it, since several cells can name the same
// object. The reset makes a second call do nothing.
template <typename T>
void Free(RZgridList<T>& list)
{
    delete[] list.mpItems;
    list.mpItems = nullptr;
    list.mulCount = 0;
}

void FreeCell(RZgridCell& cell)
{
    Free(cell.mPoints);
    Free(cell.mLines);
    Free(cell.mSectors);
    Free(cell.mObstacles);
    Free(cell.mMasks);
}

// One kind's entries of every cell, in cell order and each cell's own order.
template <typename Entry, typename T, typename Make>
void BuildRuns(RZgridRuns<Entry>& runs, const RZgridCell* pCells, uint32_t ulCount, RZgridList<T> RZgridCell::*pList,
               Make make)
{
    size_t ulTotal = 0;
    for (uint32_t ul = 0; ul < ulCount; ++ul)
        ulTotal += (pCells[ul].*pList).mulCount;
    // One more start than there are cells, so that cell n owns the entries from start n up to but
    // excluding start n + 1. Cells holding 2, 0 and 3 items give starts 0, 2, 2, 5; an empty cell
    // has two equal starts.
    runs.mvStarts.assign(ulCount + 1, 0);
    runs.mvEntries.clear();
    runs.mvEntries.reserve(ulTotal);
    for (uint32_t ul = 0; ul < ulCount; ++ul)
    {
        const RZgridList<T>& list = pCells[ul].*pList;
        for (uint32_t ulItem = 0; ulItem < list.mulCount; ++ulItem)
            runs.mvEntries.push_back(make(list.mpItems[ulItem]));
        runs.mvStarts[ul + 1] = static_cast<uint32_t>(runs.mvEntries.size());
    }
}

}  // namespace

// The grid built last becomes the one that the static users, such as SerializeSectorPointer, work
// on.
RZFastFindGrid::RZFastFindGrid() { mpFastFindGrid = this; }

// Each object must be deleted through one owner only. Points, masks and obstacles go through the
// layer lists, sectors and lines through their id tables. Gaps in the tables are null, which
// delete accepts.
RZFastFindGrid::~RZFastFindGrid()
{
    for (int32_t sl = 0; sl < marrayGreyZones.Size(); ++sl)
        delete marrayGreyZones[sl];
    for (int32_t sl = 0; sl < marrayRetiredGreyZones.Size(); ++sl)
        delete marrayRetiredGreyZones[sl];
    for (uint32_t ul = 0; ul < mulLayerCount; ++ul)
    {
        RZgridLayer& layer = mpLayers[ul];
        for (uint32_t ulItem = 0; ulItem < layer.mPoints.mulCount; ++ulItem)
            delete layer.mPoints.mpItems[ulItem];
        for (uint32_t ulItem = 0; ulItem < layer.mMasks.mulCount; ++ulItem)
            delete layer.mMasks.mpItems[ulItem];
        for (uint32_t ulItem = 0; ulItem < layer.mObstacles.mulCount; ++ulItem)
            delete layer.mObstacles.mpItems[ulItem];
        // Frees the lists a layer shares with a cell; the patch list exists only on the layer and
        // needs its own call. Sectors, lines and patches are not deleted by this loop.
        FreeCell(layer);
        Free(layer.mPatches);
    }
    // Before Finalize the layer temporaries hold the owned points, masks and obstacles.
    for (int32_t sl = 0; sl < marrayLayerTemps.Size(); ++sl)
    {
        RZgridLayerTemp& layer = marrayLayerTemps[sl];
        for (int32_t slItem = 0; slItem < layer.mPoints.Size(); ++slItem)
            delete layer.mPoints[slItem];
        for (int32_t slItem = 0; slItem < layer.mMasks.Size(); ++slItem)
            delete layer.mMasks[slItem];
        for (int32_t slItem = 0; slItem < layer.mObstacles.Size(); ++slItem)
            delete layer.mObstacles[slItem];
    }
    for (int32_t sl = 0; sl < marraySectors.Size(); ++sl)
        delete marraySectors[sl];
    for (int32_t sl = 0; sl < marrayLines.Size(); ++sl)
        delete marrayLines[sl];
    for (int32_t sl = 0; sl < marrayUnregistered.Size(); ++sl)
        delete marrayUnregistered[sl];
    for (int32_t sl = 0; sl < marrayGates.Size(); ++sl)
        delete marrayGates[sl];
    RZFreeAllGateLinks();
    // The objects are gone by now, so the cells may only drop their pointer arrays and must not
    // look into them.
    for (uint32_t ul = 0; ul < mulCellCount; ++ul)
        FreeCell(mpCells[ul]);
    delete[] mpCells;
    delete[] mpLayers;
    // A newer grid may have taken over the pointer, and its registration must survive this one's
    // end.
    if (mpFastFindGrid == this)
        mpFastFindGrid = nullptr;
}

// ---- Sizing and registration ------------------------------------------------

bool RZFastFindGrid::SizeMap(uint32_t ulColumns, uint32_t ulRows)
{
    // The cells get four rows more than the map box covers: 10 columns and 8 rows give 12 rows of
    // cells, but a box from 0 to 639 and 0 to 511. What lies just below the box thus still has
    // cells of its own.
    mulColumns = ulColumns;
    mulRows = ulRows + 4;
    mMapBox.Set(KWGeoPoint2D(0.0f, 0.0f), KWGeoPoint2D(static_cast<float>(ulColumns * 64u - 1u),
                                                       static_cast<float>(ulRows * 64u - 1u)));
    return true;
}

// Keeps the rule that an object's id is its index in the table. Ids may come in any order: storing
// id 5 in a table of 3 fills places 3 and 4 with null first, so readers must expect null entries.
template <typename T>
void RZFastFindGrid::StoreAtId(KWArray<T*>& table, T* pObject, uint32_t ulId)
{
    if (static_cast<uint32_t>(table.Size()) > ulId)
    {
        table[static_cast<int32_t>(ulId)] = pObject;
        return;
    }
    while (static_cast<uint32_t>(table.Size()) < ulId)
        table.InsertLast(nullptr);
    table.InsertLast(pObject);
}

void RZFastFindGrid::StoreSector(RZSector* pSector) { StoreAtId(marraySectors, pSector, pSector->mulId); }

void RZFastFindGrid::StoreLine(RZLine* pLine) { StoreAtId(marrayLines, pLine, pLine->mulId); }

void RZFastFindGrid::CheckRegistration(uint16_t uwLayer, const char* pszWhat) const
{
    // The block temporaries exist only between the motion chunk and Finalize, so an empty array
    // means there is nowhere to register. The top layer itself is allowed, since the temporaries
    // include it.
    if (marrayBlockTemps.Size() == 0)
        KWError(true, "RZfastfindgrid", __LINE__,
                "VERBOTEN : %s registered while no level is loading (before the motion chunk or after Finalize) !",
                pszWhat);
    if (uwLayer > muwTopLayer)
        KWError(true, "RZfastfindgrid", __LINE__, "VERBOTEN : %s registered on layer %u above the top layer %u !",
                pszWhat, uwLayer, muwTopLayer);
}

RZFastFindGrid::CellRange RZFastFindGrid::GetCellRange(const KWGeoBoundingBox2D& box) const
{
    CellRange range;
    if (!box.IsSomewhere() || mulColumns == 0 || mulRows == 0)
        return range;
    // Both ends are inclusive: x from 60 to 130 covers columns 0 to 2. Clamping moves whatever
    // lies beyond the map into the border cells, so it is still registered somewhere.
    range.mulC0 = Clamp(CellCoordinate(box.GetTopLeft().x), mulColumns);
    range.mulC1 = Clamp(CellCoordinate(box.GetBottomRight().x), mulColumns);
    range.mulR0 = Clamp(CellCoordinate(box.GetTopLeft().y), mulRows);
    range.mulR1 = Clamp(CellCoordinate(box.GetBottomRight().y), mulRows);
    range.mbEmpty = range.mulC0 > range.mulC1 || range.mulR0 > range.mulR1;
    return range;
}

// Gives the cell's square, stretched on the map's border to the reach of the object under test.
// GetCellRange clamps outlying objects into border cells, and without the stretch they would fail
// the intersection test there. With 10 columns, column 9 spans 576 to 640, but for an object
// reaching x 700 it ends at 700.
KWGeoBoundingBox2D RZFastFindGrid::GetCellBox(uint32_t ulColumn, uint32_t ulRow, const KWGeoBoundingBox2D& reach) const
{
    const KWGeoPoint2D corner(static_cast<float>(64 * ulColumn), static_cast<float>(64 * ulRow));
    KWGeoPoint2D min = corner, max = corner + mvGridsetDiagonal;
    if (ulColumn == 0 && reach.GetTopLeft().x < min.x)
        min.x = reach.GetTopLeft().x;
    if (ulColumn + 1 == mulColumns && reach.GetBottomRight().x > max.x)
        max.x = reach.GetBottomRight().x;
    if (ulRow == 0 && reach.GetTopLeft().y < min.y)
        min.y = reach.GetTopLeft().y;
    if (ulRow + 1 == mulRows && reach.GetBottomRight().y > max.y)
        max.y = reach.GetBottomRight().y;
    return KWGeoBoundingBox2D(min, max);
}

// Callers must have passed CheckRegistration and taken row and column from GetCellRange. Finalize
// keeps the order of this array, so the index also fits the packed cells.
RZgridBlockTemp& RZFastFindGrid::BlockTemp(uint16_t uwLayer, uint32_t ulRow, uint32_t ulColumn)
{
    return marrayBlockTemps[static_cast<int32_t>(GetCellIndex(uwLayer, ulRow, ulColumn))];
}

// The id table and the list of lights come before the test for an empty polygon, so a sector
// without points can still be looked up by number although it is in no cell. With bOnLayer false,
// the sector goes into the cells but not into the layer's list.
void RZFastFindGrid::AddSector(RZSector* pSector, uint16_t uwLayer, bool bOnLayer)
{
    StoreSector(pSector);
    if (pSector->mType & RZSectorType::kLight)
        marrayLights.InsertLast(pSector);
    if (pSector->Size() == 0)
        return;
    CheckRegistration(uwLayer, "A sector");
    if (bOnLayer)
        marrayLayerTemps[uwLayer].mSectors.InsertLast(pSector);
    const CellRange range = GetCellRange(pSector->mBoundingBox);
    if (range.mbEmpty)
        return;
    // The bounding box only proposes cells; the exact test then leaves out those the box covers
    // but the polygon does not touch, as with a slanted sector.
    for (uint32_t ulRow = range.mulR0; ulRow <= range.mulR1; ++ulRow)
        for (uint32_t ulColumn = range.mulC0; ulColumn <= range.mulC1; ++ulColumn)
            if (pSector->IsIntersecting(GetCellBox(ulColumn, ulRow, pSector->mBoundingBox)))
                BlockTemp(uwLayer, ulRow, ulColumn).mSectors.InsertLast(pSector);
}

void RZFastFindGrid::AddSectorLines(RZSector* pSector, uint16_t uwLayer, bool bOnLayer)
{
    KWList<RZLine*> lines;
    pSector->CreateBoundaryLines(lines);
    AddLines(lines, uwLayer, bOnLayer);
}

void RZFastFindGrid::AddSectorPoints(RZSector* pSector, uint16_t uwLayer, bool bOnLayer)
{
    KWList<RZPoint*> points;
    pSector->CreateBoundaryPoints(points);
    AddPoints(points, uwLayer, bOnLayer);
}

// Storing the line first hands it to the table that the destructor deletes lines from, even if it
// ends up in no cell.
void RZFastFindGrid::AddLine(RZLine* pLine, uint16_t uwLayer, bool bOnLayer)
{
    StoreLine(pLine);
    CheckRegistration(uwLayer, "A line");
    if (bOnLayer)
        marrayLayerTemps[uwLayer].mLines.InsertLast(pLine);
    const KWGeoBoundingBox2D extent(pLine->GetXMin(), pLine->GetYMin(), pLine->GetXMax(), pLine->GetYMax());
    const CellRange range = GetCellRange(extent);
    if (range.mbEmpty)
        return;
    // A slanted line crosses few of the cells in its extent, so each is tested before the line is
    // added.
    for (uint32_t ulRow = range.mulR0; ulRow <= range.mulR1; ++ulRow)
        for (uint32_t ulColumn = range.mulC0; ulColumn <= range.mulC1; ++ulColumn)
            if (pLine->IsIntersecting(GetCellBox(ulColumn, ulRow, extent)))
                BlockTemp(uwLayer, ulRow, ulColumn).mLines.InsertLast(pLine);
}

void RZFastFindGrid::AddLines(const KWList<RZLine*>& lines, uint16_t uwLayer, bool bOnLayer)
{
    for (int32_t sl = 0; sl < lines.Size(); ++sl)
        AddLine(lines.Get(sl), uwLayer, bOnLayer);
}

// A point goes into one cell only: x 64 belongs to column 1, not also to column 0. With bOnLayer
// it enters the layer's list too, through which the destructor deletes it.
void RZFastFindGrid::AddPoint(RZPoint* pPoint, uint16_t uwLayer, bool bOnLayer)
{
    CheckRegistration(uwLayer, "A point");
    if (bOnLayer)
        marrayLayerTemps[uwLayer].mPoints.InsertLast(pPoint);
    const CellRange range = GetCellRange(KWGeoBoundingBox2D(*pPoint));
    if (!range.mbEmpty)
        BlockTemp(uwLayer, range.mulR0, range.mulC0).mPoints.InsertLast(pPoint);
}

void RZFastFindGrid::AddPoints(const KWList<RZPoint*>& points, uint16_t uwLayer, bool bOnLayer)
{
    for (int32_t sl = 0; sl < points.Size(); ++sl)
        AddPoint(points.Get(sl), uwLayer, bOnLayer);
}

// The box alone decides here, so each cell in its range gets the mask without a finer test.
void RZFastFindGrid::AddMask(RZMask* pMask, uint16_t uwLayer, bool bOnLayer)
{
    CheckRegistration(uwLayer, "A mask");
    if (bOnLayer)
        marrayLayerTemps[uwLayer].mMasks.InsertLast(pMask);
    const CellRange range = GetCellRange(pMask->mBox);
    if (range.mbEmpty)
        return;
    for (uint32_t ulRow = range.mulR0; ulRow <= range.mulR1; ++ulRow)
        for (uint32_t ulColumn = range.mulC0; ulColumn <= range.mulC1; ++ulColumn)
            BlockTemp(uwLayer, ulRow, ulColumn).mMasks.InsertLast(pMask);
}

// The layer argument is ignored and obstacles are kept on layer 0, in the layer list as well as in
// the cells. Code that reads them from the cells must therefore look at layer 0.
void RZFastFindGrid::AddObstacle(RZSightObstacle* pObstacle, uint16_t, bool bOnLayer)
{
    CheckRegistration(0, "A sight obstacle");
    if (bOnLayer)
        marrayLayerTemps[0].mObstacles.InsertLast(pObstacle);
    const CellRange range = GetCellRange(pObstacle->mBox);
    if (range.mbEmpty)
        return;
    for (uint32_t ulRow = range.mulR0; ulRow <= range.mulR1; ++ulRow)
        for (uint32_t ulColumn = range.mulC0; ulColumn <= range.mulC1; ++ulColumn)
            if (pObstacle->mPolygon.IsIntersecting(GetCellBox(ulColumn, ulRow, pObstacle->mBox)))
                BlockTemp(0, ulRow, ulColumn).mObstacles.InsertLast(pObstacle);
}

// The lowest three bits of ulFlags choose who is repelled: 1 players, 2 soldiers, 4 civilians, so
// 5 means players and civilians. The returned id is the one DeleteStaticRepulsivePoint expects.
uint32_t RZFastFindGrid::AddStaticRepulsivePoint(RZPointScript* pPoint, float fInner, float fWidth, uint32_t ulFlags)
{
    RZRepulsivePoint point;
    point.Create(*pPoint, fInner, fWidth, nullptr);
    point.mbRepelsPlayers = (ulFlags & 0x1) != 0;
    point.mbRepelsSoldiers = (ulFlags & 0x2) != 0;
    point.mbRepelsCivilians = (ulFlags & 0x4) != 0;
    marrayStaticPoints.InsertLast(point);
    // Points and layers are parallel arrays joined by their index, so they must grow and shrink
    // together.
    marrayStaticPointLayers.InsertLast(pPoint->muwLayer);
    return point.mulId;
}

void RZFastFindGrid::DeleteStaticRepulsivePoint(uint32_t ulId)
{
    for (int32_t sl = 0; sl < marrayStaticPoints.Size(); ++sl)
    {
        if (marrayStaticPoints.Get(sl).mulId == ulId)
        {
            marrayStaticPoints.Delete(sl);
            marrayStaticPointLayers.Delete(sl);
            return;
        }
    }
    KWError(false, "RZfastfindgrid", __LINE__, "ACHTUNG : Trying to delete inexisting static repulsive point (ID : %d)",
            static_cast<int32_t>(ulId));
}

void RZFastFindGrid::ReadMotionSector(KWFile& file, RZSector* pSector, uint16_t uwLayer)
{
    // The polygon reader of the base: a lift's own reader takes the lift chunk's data.
    pSector->RZSector::InitializeFromProtoStream(file, this, false);
    // The polygon has to be read by now, since the registration below works from the sector's size
    // and bounding box.
    pSector->muwLayer = uwLayer;
    AddSector(pSector, uwLayer, true);
    AddSectorPoints(pSector, uwLayer, true);
    AddSectorLines(pSector, uwLayer, true);
}

// Needs SizeMap beforehand, because the number of cells follows from the columns and rows, and the
// path finder's two layer lists must exist. The reads follow the chunk's order, so none may be
// moved or left out.
void RZFastFindGrid::InitializeMotionObstaclesFromProtoStream(KWFile& file, RZLevelPathFinder*)
{
    uint16_t uwLayers = 0;
    file.SerializeValue(uwLayers);
    // Counts are checked against the chunk's bytes before anything is sized by them.
    CheckCount(file, uwLayers, 2, "Motion chunk");
    // The file's layer count is used as the top layer's number, so there is one layer more than
    // the chunk describes. With 3 layers and 10 by 12 cells, 4 layers make 480 block temporaries,
    // and layer 3 gets no motion areas here.
    muwTopLayer = uwLayers;
    marrayLayerTemps.Clear();
    marrayBlockTemps.Clear();
    marrayLayerTemps.Resize(uwLayers + 1);
    marrayBlockTemps.Resize(static_cast<int32_t>((uwLayers + 1u) * mulColumns * mulRows));
    for (uint16_t uwLayer = 0; uwLayer < uwLayers; ++uwLayer)
    {
        uint16_t uwAreas = 0;
        file.SerializeValue(uwAreas);
        CheckCount(file, uwAreas, 15, "Motion layer");
        RZmotionLayer* pMoves = new RZmotionLayer;
        RZmotionLayer* pAlternatives = new RZmotionLayer;
        RZLevelPathFinder::mlpListMoveLayers->InsertLast(pMoves);
        RZLevelPathFinder::mlpListAlternativeMoveLayers->InsertLast(pAlternatives);
        for (uint32_t ul = 0; ul < uwAreas; ++ul)
        {
            RZmotionArea* pRecord = new RZmotionArea;
            pMoves->InsertLast(pRecord);
            uint8_t ubLift = 0;
            file.SerializeValue(ubLift);
            RZSectorMotionArea* pArea = ubLift != 0 ? new RZSectorLift : new RZSectorMotionArea;
            pRecord->mpArea = pArea;
            file.SerializeValue(pArea->mulStateMask);
            pArea->mType |= RZSectorType::kMouse;
            ReadMotionSector(file, pArea, uwLayer);
            uint16_t uwSegments = 0;
            file.SerializeValue(uwSegments);
            // A segment is four 16-bit values, hence the 8 bytes for each.
            CheckCount(file, uwSegments, 8, "Motion area's segment list");
            for (uint32_t ulSegment = 0; ulSegment < uwSegments; ++ulSegment)
            {
                int16_t sw[4] = {0, 0, 0, 0};
                for (int16_t& swValue : sw)
                    file.SerializeValue(swValue);
                pRecord->marraySegments.InsertLast(KWGeoSegment2D(KWGeoPoint2D(sw[0], sw[1]), KWGeoPoint2D(sw[2], sw[3])));
            }
            // The value is not used, but its bytes must be consumed so that the obstacle count
            // after it is read from the right place.
            uint32_t ulReserved = 0;
            file.SerializeValue(ulReserved);
            // An empty record for each area keeps the alternative layer as long as the main one,
            // with matching indices.
            pAlternatives->InsertLast(new RZmotionArea);
            uint16_t uwObstacles = 0;
            file.SerializeValue(uwObstacles);
            CheckCount(file, uwObstacles, 6, "Motion area's obstacle list");
            for (uint32_t ulObstacle = 0; ulObstacle < uwObstacles; ++ulObstacle)
            {
                RZSectorMotion* pObstacle = new RZSectorMotion;
                pRecord->mlistObstacles.InsertLast(pObstacle);
                file.SerializeValue(pObstacle->mulStateMask);
                ReadMotionSector(file, pObstacle, uwLayer);
            }
        }
    }
    // The world outside the map: in the sector table, in no cell.
    mpOuterMotionArea = new RZSectorMotionArea;
    // The table makes the destructor delete this area as well. LookUpMotionArea returns it for the
    // none index.
    marraySectors.InsertLast(mpOuterMotionArea);
}

// Must run once, after the last registration: the temporaries are emptied here, and
// CheckRegistration reports any later attempt.
void RZFastFindGrid::Finalize()
{
    mulCellCount = marrayBlockTemps.GetSize();
    mulLayerCount = marrayLayerTemps.GetSize();
    // No motion chunk, no temporaries: the grid keeps no cell and no layer
    // record, and every query answers nothing.
    mpCells = mulCellCount != 0 ? new RZgridCell[mulCellCount] : nullptr;
    for (uint32_t ul = 0; ul < mulCellCount; ++ul)
    {
        const RZgridBlockTemp& temp = marrayBlockTemps.Get(static_cast<int32_t>(ul));
        RZgridCell& cell = mpCells[ul];
        Pack(cell.mPoints, temp.mPoints);
        Pack(cell.mLines, temp.mLines);
        Pack(cell.mSectors, temp.mSectors);
        Pack(cell.mObstacles, temp.mObstacles);
        Pack(cell.mMasks, temp.mMasks);
    }
    mpLayers = mulLayerCount != 0 ? new RZgridLayer[mulLayerCount] : nullptr;
    for (uint32_t ul = 0; ul < mulLayerCount; ++ul)
    {
        const RZgridLayerTemp& temp = marrayLayerTemps.Get(static_cast<int32_t>(ul));
        RZgridLayer& layer = mpLayers[ul];
        Pack(layer.mPoints, temp.mPoints);
        Pack(layer.mLines, temp.mLines);
        Pack(layer.mSectors, temp.mSectors);
        Pack(layer.mObstacles, temp.mObstacles);
        Pack(layer.mMasks, temp.mMasks);
        Pack(layer.mPatches, temp.mPatches);
    }
    marrayBlockTemps.Clear();
    marrayLayerTemps.Clear();
    // The product is formed in 64 bits so that it cannot overflow, and an unsized map must not
    // lead to a division by zero. 480 cells at 10 by 12 give 4 layers, and a top layer of 3 gives
    // the same limit; the smaller number wins. Without a motion chunk there are no cells and the
    // result is 0.
    const uint64_t ullPerLayer = static_cast<uint64_t>(mulColumns) * mulRows;
    const uint64_t ullLayers = ullPerLayer != 0 ? mulCellCount / ullPerLayer : 0;
    mulQueryableLayers = static_cast<uint32_t>(ullLayers < muwTopLayer + 1u ? ullLayers : muwTopLayer + 1u);
    // The runs are built from the packed cells and so must follow the packing loop; they use the
    // same cell numbers.
    BuildRuns(mLineRuns, mpCells, mulCellCount, &RZgridCell::mLines,
              [](RZLine* p) { return RZgridLineEntry{p, static_cast<const KWGeoSegment2D&>(*p)}; });
    BuildRuns(mObstacleRuns, mpCells, mulCellCount, &RZgridCell::mObstacles,
              [](RZSightObstacle* p) { return RZgridObstacleEntry{p, p->mBox}; });
    // The second index starts behind the first, so each pair is linked once and no gate with
    // itself: 4 gates make 6 calls.
    for (int32_t slFirst = 0; slFirst < marrayGates.Size(); ++slFirst)
        for (int32_t slSecond = slFirst + 1; slSecond < marrayGates.Size(); ++slSecond)
            marrayGates[slFirst]->Link(marrayGates[slSecond]);
    LinkPatchGreyZones();
    // An entry stays null if the table was sized for a zone that was not set.
    for (int32_t sl = 0; sl < marrayGreyZones.Size(); ++sl)
        if (marrayGreyZones[sl] != nullptr)
            marrayGreyZones[sl]->Finalize();
    // The zones stay alive through the sector table; only the readers needed them by index.
    mChunks.marrayMaterials.Clear();
    // Comes last, when the cells, the gate links and the grey zones are all in place.
    for (int32_t sl = 0; sl < marrayGates.Size(); ++sl)
        marrayGates[sl]->TestIfPointsAreAccessible();
}

void RZFastFindGrid::Hourglass()
{
    for (int32_t sl = 0; sl < marrayBuildings.Size(); ++sl)
        marrayBuildings[sl]->Hourglass();
}

RZSightObstacle* RZFastFindGrid::GetObstacleTemp(uint16_t uwLayer, uint32_t ulIndex) const
{
    // Reads the temporaries, so it works only before Finalize. The index is the order in which
    // obstacles were registered with bOnLayer, and AddObstacle puts them on layer 0 only.
    if (uwLayer >= marrayLayerTemps.GetSize() || ulIndex >= marrayLayerTemps.Get(uwLayer).mObstacles.GetSize())
        KWError(true, "RZfastfindgrid", __LINE__, "VERBOTEN : Level record names sight obstacle %u of layer %u, which the level does not hold.",
                ulIndex, uwLayer);
    return marrayLayerTemps.Get(uwLayer).mObstacles.Get(static_cast<int32_t>(ulIndex));
}

RZMask* RZFastFindGrid::GetMaskTemp(uint16_t uwLayer, uint16_t uwIndex) const
{
    if (uwLayer >= marrayLayerTemps.GetSize() || uwIndex >= marrayLayerTemps.Get(uwLayer).mMasks.GetSize())
        KWError(true, "RZfastfindgrid", __LINE__, "VERBOTEN : Level record names mask %u of layer %u, which the level does not hold.",
                uwIndex, uwLayer);
    return marrayLayerTemps.Get(uwLayer).mMasks.Get(uwIndex);
}

// ---- References ---------------------------------------------------------

RZSector* RZFastFindGrid::LookUpSector(uint32_t ulIndex, uint32_t ulKind, const char* pszRecord) const
{
    // The none index is a valid answer and gives null without an error. Anything else must name a
    // filled table place, as gaps are null, and the sector must have every bit of ulKind: a type
    // of 0x1 fails for kind 0x3, while kind 0 fits any sector.
    if (ulIndex == kuwNoIndex)
        return nullptr;
    RZSector* pSector = ulIndex < marraySectors.GetSize() ? marraySectors.Get(static_cast<int32_t>(ulIndex)) : nullptr;
    if (pSector == nullptr || (pSector->mType & ulKind) != ulKind)
        KWError(true, "RZfastfindgrid", __LINE__,
                "VERBOTEN : %s names sector %u, which is not a sector of kind 0x%X of this level.", pszRecord, ulIndex,
                ulKind);
    return pSector;
}

bool RZFastFindGrid::SerializeSectorPointer(KWFile& file, RZSector** ppSector)
{
    // Without a grid the table is empty: only the none reference passes.
    const uint32_t ulTableSize = mpFastFindGrid != nullptr ? mpFastFindGrid->marraySectors.GetSize() : 0;
    // The none value stands for a null pointer when writing, and unlike the 16-bit one in level
    // records it has 32 bits.
    uint32_t ulIndex = kulNoIndex;
    if (file.IsWriting() && *ppSector != nullptr)
    {
        // The id can serve as the reference because StoreAtId makes it the table index. An id
        // beyond the table could not be resolved on loading, so it is reported while writing.
        ulIndex = (*ppSector)->mulId;
        if (ulIndex >= ulTableSize)
            KWError(true, "RZfastfindgrid", __LINE__, "VERBOTEN : Serializing unknown sector.");
    }
    if (!RZSerializeField(file, ulIndex, "RZfastfindgrid"))
        return false;
    if (file.IsReading())
    {
        if (ulIndex == kulNoIndex)
            *ppSector = nullptr;
        else if (ulIndex >= ulTableSize)
            KWError(true, "RZfastfindgrid", __LINE__, "VERBOTEN : Serializing unknown sector.");
        else
            *ppSector = mpFastFindGrid->marraySectors.Get(static_cast<int32_t>(ulIndex));
    }
    return true;
}

RZSectorMotionArea* RZFastFindGrid::LookUpMotionArea(uint32_t ulIndex, const char* pszRecord) const
{
    // For motion areas the none index means the world outside the map, so the caller gets that
    // area instead of null.
    if (ulIndex == kuwNoIndex)
        return mpOuterMotionArea;
    // The kind bits are checked before the cast, which relies on them to mark motion areas.
    return static_cast<RZSectorMotionArea*>(
        LookUpSector(ulIndex, RZSectorType::kWalkable | RZSectorType::kMotionMap, pszRecord));
}

RZSightObstacle* RZFastFindGrid::LookUpSightObstacle(uint32_t ulIndex, const char* pszRecord) const
{
    if (ulIndex == kuwNoIndex)
        return nullptr;
    // Unlike the sector lookup there is no kind to check; an index past the end and a null entry
    // are reported alike.
    const KWArray<RZSightObstacle*>& table = GetSightObstacleTable();
    RZSightObstacle* pObstacle = ulIndex < table.GetSize() ? table.Get(static_cast<int32_t>(ulIndex)) : nullptr;
    if (pObstacle == nullptr)
        KWError(true, "RZfastfindgrid", __LINE__,
                "VERBOTEN : %s names sight obstacle %u, which is not a sight obstacle of this level.", pszRecord,
                ulIndex);
    return pObstacle;
}

void RZFastFindGrid::StartGreyZoneTable(uint32_t ulCount)
{
    // Earlier zones are set aside rather than deleted, so pointers to them stay valid until the
    // grid is destroyed. The new table starts with null in each place, to be filled by
    // SetGreyZone.
    for (int32_t sl = 0; sl < marrayGreyZones.Size(); ++sl)
        if (marrayGreyZones[sl] != nullptr)
            marrayRetiredGreyZones.InsertLast(marrayGreyZones[sl]);
    marrayGreyZones.Clear();
    for (uint32_t ul = 0; ul < ulCount; ++ul)
        marrayGreyZones.InsertLast(nullptr);
}

void RZFastFindGrid::SetGreyZone(uint32_t ulIndex, RZGreyZone* pZone)
{
    if (ulIndex >= marrayGreyZones.GetSize())
        KWError(true, "RZfastfindgrid", __LINE__, "VERBOTEN : Grey zone %u stored beyond the table of %u.", ulIndex,
                marrayGreyZones.GetSize());
    // The table owns its zones, so a replaced one is deleted at once and not retired; for the
    // first zone at a place this deletes null, which does nothing. The zone already stored there
    // must not be passed in again.
    delete marrayGreyZones[static_cast<int32_t>(ulIndex)];
    marrayGreyZones[static_cast<int32_t>(ulIndex)] = pZone;
}

