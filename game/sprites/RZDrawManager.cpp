/*
 * Turns overlay shapes given in map coordinates into pixels by three routes. Dots and dotted lines
 * end in FillBox, which clips to mView, shifts by its corner and has the engine fill mulSurface.
 * Ellipse outlines bypass the engine and write straight into a viewport supplied by the caller,
 * testing each pixel's bounds. Polygons are clipped here and blended by the engine. SetView and
 * SetSurface therefore have to run before drawing, since the view's corner is the origin for all
 * three routes.
 */
#include "RZDrawManager.h"

#include "KWDrawManager.h"
#include "KWDrawViewport.h"
#include "KWGeoPolygon2D.h"
#include "KWList.h"
#include "RZSpriteEngine.h"

#include <algorithm>
#include <cmath>

RZDrawManager* RZDrawManager::mpDrawManager = nullptr;

namespace
{
// The ground is drawn seen from 35 degrees above: circles on it are ellipses.
constexpr float kVerticalRatio = 0.81915206f;
}  // namespace

RZDrawManager::RZDrawManager(KWDrawManager* pDrawManager) : mpEngineDrawManager(pDrawManager)
{
    // Both static pointers are set because callers may come through either class; a later instance
    // replaces an earlier one.
    mpDrawManager = this;
    RZLevelDrawManager::mpDrawManager = this;
}

RZDrawManager::~RZDrawManager()
{
    // Cleared only while they still point here, so destroying an old manager leaves a newer one
    // registered.
    if (mpDrawManager == this)
        mpDrawManager = nullptr;
    if (RZLevelDrawManager::mpDrawManager == this)
        RZLevelDrawManager::mpDrawManager = nullptr;
}

uint16_t RZDrawManager::GetPackedColor(uint32_t ulRGB) const
{
    const int16_t swDepth = mpEngineDrawManager != nullptr ? mpEngineDrawManager->GetBitDepth() : 0;
    // Each channel keeps its top bits: 0xFF8000 becomes 0x7E00 here (5-5-5) and 0xFC00 in the
    // 16-bit branch (5-6-5).
    if (swDepth == 15)
        return static_cast<uint16_t>(((ulRGB & 0xF80000u) >> 9) | ((ulRGB & 0xF800u) >> 6) | ((ulRGB & 0xFCu) >> 3));
    if (swDepth == 16)
        return static_cast<uint16_t>(((ulRGB & 0xF80000u) >> 8) | ((ulRGB & 0xFC00u) >> 5) | ((ulRGB & 0xFCu) >> 3));
    return 0;
}

void RZDrawManager::FillBox(const KWGeoBoundingBox2D& box, uint16_t uwColor)
{
    if (mpEngineDrawManager == nullptr || !mView.IsIntersecting(box))
        return;
    KWGeoBoundingBox2D clipped = mView.Clip(box);
    if (!clipped.IsSomewhere())
        return;
    // Must follow the clipping, which works in map coordinates; Fill gets coordinates relative to
    // the view's corner.
    clipped -= mView.GetTopLeft() - KWGeoPoint2D();
    mpEngineDrawManager->Fill(mulSurface, &clipped, uwColor, 0);
}

void RZDrawManager::DrawDot(const KWGeoPoint2D& p, float fHalfSize, uint16_t uwColor)
{
    const KWGeoBoundingBox2D dot(p.x - fHalfSize, p.y - fHalfSize, p.x + fHalfSize, p.y + fHalfSize);
    FillBox(dot, uwColor);
}

// fPhase is the distance from a to the first dot, and is handed back for the next segment so
// spacing stays even around corners of a path.
void RZDrawManager::DrawDottedLine(const KWGeoPoint2D& a, const KWGeoPoint2D& b, float& fPhase, float fSpacing,
                                   float fHalfSize, uint16_t uwColor)
{
    const KWGeoVector2D v = b - a;
    if (v.x == 0.0f && v.y == 0.0f)
        return;
    const float fLength = v.Norm(1.0f);
    if (fPhase > fLength)
    {
        // The next dot lies beyond b, so this segment only uses up part of the distance.
        fPhase -= fLength;
        return;
    }
    const KWGeoVector2D u = v.GetNormalized(1.0f);
    const float fSteps = std::max(0.0f, (fLength - fPhase) / fSpacing);
    // A spacing of 0 would put infinitely many dots on the segment.
    const uint32_t ulCount = std::isfinite(fSteps) ? static_cast<uint32_t>(fSteps) : 0u;
    KWGeoPoint2D p = a + u * fPhase;
    for (uint32_t ul = 0; ul <= ulCount; ++ul)
    {
        DrawDot(p, fHalfSize, uwColor);
        p = p + u * fSpacing;
    }
    // Distance from b to the next dot. With length 10, spacing 4 and phase 1, dots fall at 1, 5
    // and 9 and the phase becomes 4 - 9 + 8 = 3.
    fPhase = (fSpacing - (fLength - fPhase)) + static_cast<float>(ulCount) * fSpacing;
}

void RZDrawManager::DrawDotOnLine(const KWGeoPoint2D& a, const KWGeoPoint2D& b, float& fPhase, float fHalfSize,
                                  uint16_t uwColor)
{
    const KWGeoVector2D v = b - a;
    if (v.x == 0.0f && v.y == 0.0f)
        return;
    const float fLength = v.Norm(1.0f);
    // A phase past the end wraps to a, and the caller sees the reset; advancing the phase is left
    // to the caller.
    if (fLength < fPhase)
        fPhase = 0.0f;
    const KWGeoPoint2D p = fPhase == 0.0f ? a : a + v * (fPhase / fLength);
    DrawDot(p, fHalfSize, uwColor);
}

void RZDrawManager::DrawEllipsePoints(const KWDrawViewport& viewport, const KWGeoPoint2D& center,
                                      const KWGeoVector2D& offset, uint16_t uwColor)
{
    // Mirrors one offset into four quadrants. The center is already relative to the viewport here.
    const KWGeoPoint2D points[4] = {
        KWGeoPoint2D(center.x + offset.x, center.y + offset.y), KWGeoPoint2D(center.x - offset.x, center.y - offset.y),
        KWGeoPoint2D(center.x + offset.x, center.y - offset.y), KWGeoPoint2D(center.x - offset.x, center.y + offset.y)};
    for (const KWGeoPoint2D& p : points)
    {
        if (p.x >= 0.0f && p.x < viewport.muwWidth && p.y >= 0.0f && p.y < viewport.muwHeight)
            *viewport[p] = uwColor;
    }
}

void RZDrawManager::DrawEllipseRadii(const KWDrawViewport& viewport, const KWGeoPoint2D& center, float fA, float fB,
                                     uint16_t uwColor)
{
    const KWGeoPoint2D c(center.x - mView.GetTopLeft().x, center.y - mView.GetTopLeft().y);
    float x = 0.0f;
    float y = fB;
    const float A = fA * fA;
    const float B = fB * fB;
    // d is the ellipse equation at the midpoint between the two candidate pixels; negative means
    // inside, so y is kept.
    float d = B - A * fB + 0.25f * A;
    DrawEllipsePoints(viewport, c, KWGeoVector2D(x, y), uwColor);
    // Flat part of the arc: x advances on each step. Both updates of d use the old x and y, so
    // they must precede the moves.
    while ((y - 0.5f) * A > (x + 1.0f) * B)
    {
        if (d >= 0.0f)
        {
            d += (2.0f * x + 3.0f) * B + (2.0f - 2.0f * y) * A;
            y -= 1.0f;
        }
        else
            d += (2.0f * x + 3.0f) * B;
        x += 1.0f;
        DrawEllipsePoints(viewport, c, KWGeoVector2D(x, y), uwColor);
    }
    // Steep part: y now drops on each step, so d is restarted for the midpoint (x + 0.5, y - 1). A
    // circle of radius 4 plots (0,4), (1,4), (2,3), then (3,2), (4,1), (4,0).
    d = (x + 0.5f) * (x + 0.5f) * B + (y - 1.0f) * (y - 1.0f) * A - A * B;
    while (y > 0.0f)
    {
        if (d >= 0.0f)
            d += (3.0f - 2.0f * y) * A;
        else
        {
            d += (2.0f * x + 2.0f) * B + (3.0f - 2.0f * y) * A;
            x += 1.0f;
        }
        y -= 1.0f;
        DrawEllipsePoints(viewport, c, KWGeoVector2D(x, y), uwColor);
    }
}

void RZDrawManager::DrawEllipse(const KWDrawViewport& viewport, const KWGeoPoint2D& center, float fRadius,
                                uint16_t uwColor)
{
    DrawEllipseRadii(viewport, center, fRadius, fRadius * kVerticalRatio, uwColor);
}

void RZDrawManager::DrawCircle(const KWDrawViewport& viewport, const KWGeoPoint2D& center, float fRadius,
                               uint16_t uwColor)
{
    DrawEllipseRadii(viewport, center, fRadius, fRadius, uwColor);
}

void RZDrawManager::DrawAlphaConstantPolygon(const KWGeoPolygon2DList& polygon, uint32_t ulColor, uint32_t ulAlpha)
{
    if (mpEngineDrawManager == nullptr)
        return;
    KWGeoPolygon2DList clipped;
    mView.ClipAttached(polygon, clipped);
    // Fewer than three corners enclose no area.
    if (clipped.Size() <= 2)
        return;
    KWList<KWGeoPoint2D> ring;
    // Starting with the last corner closes the ring: corners 0, 1, 2 are passed as 2, 0, 1, 2.
    ring.InsertLast(clipped.Get(clipped.Size() - 1));
    for (uint32_t ul = 0; ul < clipped.Size(); ++ul)
        ring.InsertLast(clipped.Get(ul));
    // Clamped because converting a negative float to unsigned is undefined.
    const float fX = std::max(0.0f, mView.GetTopLeft().x);
    const float fY = std::max(0.0f, mView.GetTopLeft().y);
    // The spans are read from the level's picture at map coordinates and
    // written onto the playfield shifted by the view's corner.
    mpEngineDrawManager->FillAlphaConstantPolygon(RZSpriteEngine::BackgroundSurface(), mulSurface, ring, 2,
                                                  static_cast<uint32_t>(fX), static_cast<uint32_t>(fY), ulColor,
                                                  ulAlpha);
}
