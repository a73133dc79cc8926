// A locked drawing surface as seen by code that writes pixels by hand: the
// draw manager fills it in GetSurfaceViewport and empties it on release. It
// owns nothing and is copied freely.
#pragma once

#include <cstdint>

#include "KWGeoPoint2D.h"

class KWGeoBoundingBox2D;

class KWDrawViewport
{
public:
    KWDrawViewport() {}
    ~KWDrawViewport() {}

    // Zeroes the pixels of the box (right and bottom edges excluded); the box
    // must lie inside the surface. Without a box the whole surface is zeroed.
    bool Clear(const KWGeoBoundingBox2D* pBox);

    // The pixel under a point; negative coordinates are raised to 0 and there
    // is no upper bound, the caller keeps the point inside the surface.
    uint16_t* operator[](const KWGeoPoint2D& point) const
    {
        const uint32_t ulX = point.x > 0.0f ? static_cast<uint32_t>(point.x) : 0u;
        const uint32_t ulY = point.y > 0.0f ? static_cast<uint32_t>(point.y) : 0u;
        return mpuwPixels + static_cast<uintptr_t>(ulY) * (mulPitch / 2u) + ulX;
    }

    uint16_t GetPixel(uint16_t uwX, uint16_t uwY) const
    {
        return mpuwPixels[static_cast<uintptr_t>(uwY) * (mulPitch / 2u) + uwX];
    }

    uint32_t mulSurfaceID = 0;  // id 1 is stored as 0
    uint16_t muwWidth = 0;
    uint16_t muwHeight = 0;
    uint32_t mulPitch = 0;  // bytes from one row to the next
    uint16_t muwBitDepth = 0;  // 15 or 16, the screen's depth
    uint16_t muwColorKey = 0;
    uint16_t* mpuwPixels = nullptr;
    bool mbLocked = false;
};
