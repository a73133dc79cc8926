/*
 * Fills level points from the mission stream or from values in memory. A script point reads the
 * base record first, then resolves a sector index through the global grid.
 */
#include "RZPoint.h"

#include "KWFile.h"
#include "RZFastFindGrid.h"
#include "RZSectorMotion.h"

bool RZPoint::InitializeFromMissionStream(KWFile& file)
{
    int16_t swX = 0, swY = 0;
    const bool bOk = file.SerializeValue(swX) && file.SerializeValue(swY);
    x = swX;
    y = swY;
    return bOk;
}

void RZPoint::Create(const KWGeoPoint2D& position, uint16_t uwLayer, RZSectorMotionArea* pArea)
{
    x = position.x;
    y = position.y;
    muwLayer = uwLayer;
    mpSector = pArea;
}

bool RZPointScript::InitializeFromMissionStream(KWFile& file)
{
    if (!RZPoint::InitializeFromMissionStream(file))
        return false;
    uint16_t uwSector = 0;
    if (!file.SerializeValue(uwSector))
        return false;
    // The grid and its sector table must be in place before script points are read.
    mpSector = RZFastFindGrid::mpFastFindGrid->LookUpSector(uwSector, 0, "Script point record");
    mbOwnsName = false;
    return file.SerializeValue(muwLayer);
}
