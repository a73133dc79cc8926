#include "RZFastFindGrid.h"

#include "KWError.h"
#include "RZLevelSerialize.h"
#include "RZLine.h"
#include "RZSector.h"

RZFastFindGrid* RZFastFindGrid::mpFastFindGrid = nullptr;
const KWGeoVector2D RZFastFindGrid::mvGridsetDiagonal(64.0f, 64.0f);

RZFastFindGrid::RZFastFindGrid() { mpFastFindGrid = this; }

RZFastFindGrid::~RZFastFindGrid()
{
    for (int32_t sl = 0; sl < marraySectors.Size(); ++sl)
        delete marraySectors[sl];
    for (int32_t sl = 0; sl < marrayLines.Size(); ++sl)
        delete marrayLines[sl];
    if (mpFastFindGrid == this)
        mpFastFindGrid = nullptr;
}

bool RZFastFindGrid::SizeMap(uint32_t ulColumns, uint32_t ulRows)
{
    mulColumns = ulColumns;
    mulRows = ulRows + 4;
    mMapBox.Set(KWGeoPoint2D(0.0f, 0.0f), KWGeoPoint2D(static_cast<float>(ulColumns * 64u - 1u),
                                                       static_cast<float>(ulRows * 64u - 1u)));
    return true;
}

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

RZSector* RZFastFindGrid::LookUpSector(uint32_t ulIndex, uint32_t ulKind, const char* pszRecord) const
{
    if (ulIndex == kuwNoIndex)
        return nullptr;
    RZSector* pSector = ulIndex < marraySectors.GetSize() ? marraySectors.Get(static_cast<int32_t>(ulIndex)) : nullptr;
    if (pSector == nullptr || (pSector->mType & ulKind) != ulKind)
        KWError(true, "RZfastfindgrid", __LINE__, "VERBOTEN : %s names sector %u, which is not a sector of kind 0x%X of this level.",
                pszRecord, ulIndex, ulKind);
    return pSector;
}

bool RZFastFindGrid::SerializeSectorPointer(KWFile& file, RZSector** ppSector)
{
    // Without a grid the table is empty: only the none reference passes.
    const uint32_t ulTableSize = mpFastFindGrid != nullptr ? mpFastFindGrid->marraySectors.GetSize() : 0;
    uint32_t ulIndex = kulNoIndex;
    if (file.IsWriting() && *ppSector != nullptr)
    {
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
