// Port: what the level geometry asks of the playfield's overlay drawing
// manager (RZDrawManager of the sprites). Nothing is drawn until one is
// installed.
#pragma once

#include <cstdint>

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

    static RZLevelDrawManager& Get() { return mpDrawManager != nullptr ? *mpDrawManager : mNone; }
    static RZLevelDrawManager* mpDrawManager;

private:
    static RZLevelDrawManager mNone;
};
