// The boundary lines of the zone kinds: one line per edge, the closing edge
// from the last vertex to the first coming first.
#pragma once

#include "KWList.h"
#include "RZSector.h"

class RZLine;

template <typename Make>
void RZCreateEdgeLines(const RZSector& sector, KWList<RZLine*>& lines, Make make)
{
    const uint32_t ulCount = sector.Size();
    if (ulCount == 0)
        return;
    KWGeoPoint2D previous = sector.Get(ulCount - 1);
    for (uint32_t ul = 0; ul < ulCount; ++ul)
    {
        lines.InsertLast(make(previous, sector.Get(ul)));
        previous = sector.Get(ul);
    }
}
