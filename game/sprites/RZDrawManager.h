// The playfield's overlay drawer: dotted paths, status dots and bars, noise
// and information rings and translucent sector highlights, given in map
// coordinates and drawn through the engine draw manager onto the surface of
// the current view. One per mission, reached through mpDrawManager.
#pragma once

#include "RZLevelDrawManager.h"

#include "KWGeoBoundingBox2D.h"
#include "KWGeoPoint2D.h"
#include "KWGeoVector2D.h"

#include <cstdint>

class KWDrawManager;
class KWDrawViewport;
class KWGeoPolygon2DList;

class RZDrawManager : public RZLevelDrawManager
{
public:
    // Stores itself in mpDrawManager and serves the level's overlay port.
    explicit RZDrawManager(KWDrawManager* pDrawManager);
    ~RZDrawManager() override;
    RZDrawManager(const RZDrawManager&) = delete;
    RZDrawManager& operator=(const RZDrawManager&) = delete;

    // Set by the world engine before it renders the elements of a frame.
    void SetView(const KWGeoBoundingBox2D& view) { mView = view; }
    void SetSurface(uint32_t ulSurface) { mulSurface = ulSurface; }
    const KWGeoBoundingBox2D& GetView() const { return mView; }
    uint32_t GetSurface() const { return mulSurface; }

    // 0xRRGGBB in the screen's format; 0 for a depth that is neither 15 nor 16.
    uint16_t GetPackedColor(uint32_t ulRGB) const;
    void FillBox(const KWGeoBoundingBox2D& box, uint16_t uwColor);
    void DrawDottedLine(const KWGeoPoint2D& a, const KWGeoPoint2D& b, float& fPhase, float fSpacing, float fHalfSize,
                        uint16_t uwColor);
    void DrawDotOnLine(const KWGeoPoint2D& a, const KWGeoPoint2D& b, float& fPhase, float fHalfSize,
                       uint16_t uwColor);
    // Outlines plotted into a viewport the caller holds locked.
    void DrawEllipse(const KWDrawViewport& viewport, const KWGeoPoint2D& center, float fRadius, uint16_t uwColor);
    void DrawCircle(const KWDrawViewport& viewport, const KWGeoPoint2D& center, float fRadius, uint16_t uwColor);
    void DrawEllipsePoints(const KWDrawViewport& viewport, const KWGeoPoint2D& center, const KWGeoVector2D& offset,
                           uint16_t uwColor);
    void DrawAlphaConstantPolygon(const KWGeoPolygon2DList& polygon, uint32_t ulColor, uint32_t ulAlpha) override;

    static RZDrawManager* mpDrawManager;

private:
    // The midpoint walk of both ellipse forms, radii a and b.
    void DrawEllipseRadii(const KWDrawViewport& viewport, const KWGeoPoint2D& center, float fA, float fB,
                          uint16_t uwColor);
    // One square dot around p, clipped to the view.
    void DrawDot(const KWGeoPoint2D& p, float fHalfSize, uint16_t uwColor);

    KWGeoBoundingBox2D mView;
    uint32_t mulSurface = 0;
    KWDrawManager* mpEngineDrawManager = nullptr;
};
