/*
 * Holds a numbered polygon with a bounding box, reads it from the proto stream, tests elements
 * against it and draws it as outline or translucent area. Reading widens the box with each vertex,
 * and the element test relies on that box to reject positions before it asks the polygon. The
 * outline methods walk the edges from the last vertex round, clip each to the view and shift it by
 * the view's corner.
 */
#include "RZSector.h"

#include "KWDrawManager.h"
#include "KWFile.h"
#include "RZFastFindGrid.h"
#include "RZLevelDrawManager.h"
#include "RZLevelElement.h"
#include "RZLevelPositionInterface.h"

RZSector::RZSector() : mulId(gulNumberOfSectors++) {}

RZSector::RZSector(RZtypeSector type) : mType(type), mulId(gulNumberOfSectors++) {}

// A copy takes a fresh id, so ids tell apart sectors with equal shapes.
RZSector::RZSector(const RZSector& other)
    : KWGeoPolygon2DArray(other),
      mType(other.mType),
      mulId(gulNumberOfSectors++),
      mbActive(other.mbActive),
      mBoundingBox(other.mBoundingBox),
      muwLayer(other.muwLayer)
{
}

void RZSector::InitializeFromProtoStream(KWFile& file, RZFastFindGrid*, bool bClamp)
{
    // The clamping limits come from the global grid, not from the grid passed in. Without a global
    // grid the vertices stay unclamped.
    const RZFastFindGrid* pMap = RZFastFindGrid::mpFastFindGrid;
    uint16_t uwCount = 0;
    if (!file.SerializeValue(uwCount))
        return;
    for (uint32_t ul = 0; ul < uwCount; ++ul)
    {
        int16_t swX = 0, swY = 0;
        // A short read ends the polygon; the chunk frame reports it at the chunk's end.
        if (!file.SerializeValue(swX) || !file.SerializeValue(swY))
            break;
        float fX = swX, fY = swY;
        if (bClamp && pMap != nullptr)
        {
            // A cell is 64 units wide: with 10 columns, x = 700 becomes 640 and x = -5 becomes 0.
            const float fRight = static_cast<float>(pMap->GetColumns() * 64u);
            const float fBottom = static_cast<float>(pMap->GetRows() * 64u);
            fX = fX < 0.0f ? 0.0f : (fX > fRight ? fRight : fX);
            fY = fY < 0.0f ? 0.0f : (fY > fBottom ? fBottom : fY);
        }
        const KWGeoPoint2D vertex(fX, fY);
        Add(vertex, ul);
        mBoundingBox.Expand(vertex);
    }
    // Also runs after a short read, on the vertices that did arrive.
    UpdateSpeciesOfPolygon();
}

void RZSector::Display(KWDrawManager* pDraw, uint32_t ulSurface, const KWGeoBoundingBox2D& view, uint16_t uwColor)
{
    const uint32_t ulCount = Size();
    if (ulCount == 0)
        return;
    // Starting at the last vertex makes the first pass draw the closing edge. The empty check
    // above keeps the unsigned index from wrapping.
    KWGeoPoint2D previous = Get(ulCount - 1);
    for (uint32_t ul = 0; ul < ulCount; ++ul)
    {
        const KWGeoIntersection2D clipped = view.Clip(KWGeoSegment2D(previous, Get(ul)));
        if (clipped.GetType() == KWGeoIntersection2D::kSegment)
        {
            const KWGeoSegment2D& s = clipped.GetSegment();
            const KWGeoVector2D corner(view.GetTopLeft());
            pDraw->DrawLine(ulSurface, s.GetFirstPoint() - corner, s.GetSecondPoint() - corner, uwColor);
        }
        previous = Get(ul);
    }
}

void RZSector::DisplayAntialiased(KWDrawManager* pDraw, uint32_t ulSurface, const KWGeoBoundingBox2D& view,
                                  uint16_t uwColor)
{
    const uint32_t ulCount = Size();
    if (ulCount == 0)
        return;
    const KWGeoVector2D shift(2.0f, 2.0f);
    const KWGeoPoint2D& tl = view.GetTopLeft();
    const KWGeoPoint2D& br = view.GetBottomRight();
    // Thick lines spill a pixel past their ends: the box is narrowed across the line.
    const KWGeoBoundingBox2D flatView(tl.x, tl.y + 1.0f, br.x, br.y);
    const KWGeoBoundingBox2D steepView(tl.x + 1.0f, tl.y, br.x - 1.0f, br.y);
    KWGeoPoint2D previous = Get(ulCount - 1) + shift;
    for (uint32_t ul = 0; ul < ulCount; ++ul)
    {
        const KWGeoPoint2D current = Get(ul) + shift;
        const KWGeoVector2D d = current - previous;
        // An edge of exactly 45 degrees counts as steep.
        const KWGeoBoundingBox2D& box = std::fabs(d.x) > std::fabs(d.y) ? flatView : steepView;
        const KWGeoIntersection2D clipped = box.Clip(KWGeoSegment2D(previous, current));
        if (clipped.GetType() == KWGeoIntersection2D::kSegment)
        {
            const KWGeoSegment2D& s = clipped.GetSegment();
            const KWGeoVector2D corner(tl);
            pDraw->DrawThickAntiAliasedLine(ulSurface, s.GetFirstPoint() - corner, s.GetSecondPoint() - corner, 2.0f,
                                            uwColor);
        }
        previous = current;
    }
}

bool RZSector::IsInside(RZLevelElement* pElement) const
{
    const RZLevelPositionInterface* pPosition = pElement != nullptr ? pElement->GetPositionInterface() : nullptr;
    if (pPosition == nullptr)
        return false;
    const KWGeoPoint2D& p = pPosition->GetPositionMap();
    // The box must cover the whole polygon: a vertex added without widening it could make
    // positions inside the polygon fail here.
    return mBoundingBox.IsInside(p) && IsInside(p);
}

void RZSector::DisplayAlpha(uint32_t ulColor, uint32_t ulAlpha) const
{
    // Fewer than three vertices enclose no area to fill.
    if (Size() < 3 || !mbActive)
        return;
    RZLevelDrawManager::Get().DrawAlphaConstantPolygon(KWGeoPolygon2DList(*this), ulColor, ulAlpha);
}
