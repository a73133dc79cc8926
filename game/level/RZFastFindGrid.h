// The whole geometry of the running mission's level, indexed by 64-unit
// square cells per layer so that every spatial question looks only at the
// objects registered in the few cells it touches. One grid per mission,
// owned by the world engine and reached through mpFastFindGrid.
#pragma once

#include <cstdint>

#include "KWArray.h"
#include "KWGeoBoundingBox2D.h"
#include "KWGeoVector2D.h"

class KWFile;
class RZLine;
class RZSector;

class RZFastFindGrid
{
public:
    RZFastFindGrid();
    RZFastFindGrid(const RZFastFindGrid&) = delete;
    RZFastFindGrid& operator=(const RZFastFindGrid&) = delete;
    virtual ~RZFastFindGrid();

    // Columns and rows of the level; four rows more are kept below the map box.
    bool SizeMap(uint32_t ulColumns, uint32_t ulRows);
    uint32_t GetColumns() const { return mulColumns; }
    uint32_t GetRows() const { return mulRows; }
    uint16_t GetTopLayer() const { return muwTopLayer; }
    const KWGeoBoundingBox2D& GetMapBox() const { return mMapBox; }

    // The sector table, indexed by sector id (null where no sector has the id).
    const KWArray<RZSector*>& GetSectorTable() const { return marraySectors; }
    const KWArray<RZLine*>& GetLineTable() const { return marrayLines; }
    // Stores the sector at the index of its id, growing the table with nulls.
    void StoreSector(RZSector* pSector);
    void StoreLine(RZLine* pLine);

    // The one lookup of a sector index that a level record gives: 0xFFFF is
    // none (null); any other index must name a sector of the table whose type
    // holds every bit of ulKind. Anything else is a fatal report naming the record.
    RZSector* LookUpSector(uint32_t ulIndex, uint32_t ulKind, const char* pszRecord) const;

    // A sector reference as the sector's id (u32, all ones for none), on the
    // grid singleton; an id outside the sector table is fatal.
    static bool SerializeSectorPointer(KWFile& file, RZSector** ppSector);

    static RZFastFindGrid* mpFastFindGrid;
    // The diagonal of one cell.
    static const KWGeoVector2D mvGridsetDiagonal;

protected:
    template <typename T>
    static void StoreAtId(KWArray<T*>& table, T* pObject, uint32_t ulId);

    uint32_t mulColumns = 0;
    uint32_t mulRows = 0;
    uint16_t muwTopLayer = 0;
    KWGeoBoundingBox2D mMapBox;
    KWArray<RZSector*> marraySectors;  // owned
    KWArray<RZLine*> marrayLines;      // owned
};
