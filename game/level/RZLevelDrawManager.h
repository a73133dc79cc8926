// Port: what the level geometry asks of the playfield's overlay drawing
// manager (RZDrawManager of the sprites). Nothing is drawn until one is
// installed.
#pragma once

#include <cstdint>

class KWDrawViewport;
class KWGeoPoint2D;
class KWGeoPolygon2DList;

class RZLevelDrawManager
{
public:
    virtual ~RZLevelDrawManager() = default;
    // Fills the polygon with the colour at a constant alpha on the playfield.
    virtual void DrawAlphaConstantPolygon(const KWGeoPolygon2DList& /*polygon*/, uint32_t /*ulColor*/,
                                          uint32_t /*ulAlpha*/)
    {
    }

    // An ellipse outline of the radius around the centre, in a locked viewport.
    virtual void DrawEllipse(const KWDrawViewport& /*viewport*/, const KWGeoPoint2D& /*centre*/, float /*fRadius*/,
                             uint16_t /*uwColor*/)
    {
    }

    static RZLevelDrawManager& Get() { return mpDrawManager != nullptr ? *mpDrawManager : mNone; }
    static RZLevelDrawManager* mpDrawManager;

private:
    static RZLevelDrawManager mNone;
};
