// The common "where" of the game layer: a map point, the layer (floor) it
// lies on and the sector that holds it. Actors' positions, noises, move
// targets, waypoints, script points and strap points are locations.
#pragma once

#include <cstdint>

#include "KWGeoPoint2D.h"

class KWFile;
class RZSector;

class RZLocation : public KWGeoPoint2D
{
public:
    RZLocation() {}
    RZLocation(const KWGeoPoint2D& p, uint16_t uwLayer, RZSector* pSector)
        : KWGeoPoint2D(p), muwLayer(uwLayer), mpSector(pSector)
    {
    }
    // The sector pointer is shared, never duplicated: sectors belong to the grid.
    RZLocation(const RZLocation&) = default;
    RZLocation& operator=(const RZLocation&) = default;

    // 14 bytes: x, y (f32), layer (u16), sector reference (u32, all ones for
    // none). Fields read before a failure stay in place.
    bool Serialize(KWFile& file) override;

    uint16_t muwLayer = 0;
    RZSector* mpSector = nullptr;  // not owned
};
