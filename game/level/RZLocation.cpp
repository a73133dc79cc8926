/*
 * Saves or restores a location as point, layer and sector reference, stopping at the first
 * failure.
 */
#include "RZLocation.h"

#include "RZFastFindGrid.h"
#include "RZLevelSerialize.h"

bool RZLocation::Serialize(KWFile& file)
{
    if (!KWGeoPoint2D::Serialize(file))
        return false;
    if (!RZSerializeField(file, muwLayer, "RZline"))
        return false;
    return RZFastFindGrid::SerializeSectorPointer(file, &mpSector);
}
