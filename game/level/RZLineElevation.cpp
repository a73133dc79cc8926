/*
 * Reads a bond with the two sight obstacles it joins and moves an element from one to the other
 * when it crosses. An element found on neither side is placed by a search of the plane sectors
 * under it, then slightly ahead of it. After each change of ground the position interface
 * recomputes its position. Cross also starts a highlight that Display counts down.
 */
#include "RZLineElevation.h"

#include "KWDrawManager.h"
#include "KWError.h"
#include "KWFile.h"
#include "KWList.h"
#include "RZFastFindGrid.h"
#include "RZLevelElement.h"
#include "RZLevelPositionInterface.h"
#include "RZSightObstacle.h"

uint32_t RZLineElevation::InitializeFromProtoStream(KWFile& file, const KWArray<RZSightObstacle*>& obstacles)
{
    int16_t swCoordinates[4] = {0, 0, 0, 0};
    uint16_t uwFirst = kuwNoIndex, uwSecond = kuwNoIndex;
    for (int16_t& sw : swCoordinates)
        file.SerializeValue(sw);
    file.SerializeValue(uwFirst);
    file.SerializeValue(uwSecond);
    Set(KWGeoPoint2D(swCoordinates[0], swCoordinates[1]), KWGeoPoint2D(swCoordinates[2], swCoordinates[3]));
    // The none value gives a null side, which is legal; an index past the table is reported with
    // its number before the lookup.
    auto resolve = [&](uint16_t uwIndex) -> RZSightObstacle* {
        if (uwIndex == kuwNoIndex)
            return nullptr;
        if (uwIndex >= obstacles.GetSize())
            KWError(true, "RZline", __LINE__, "VERBOTEN : Bond record names sight obstacle %u, which the level does not hold.",
                    uwIndex);
        return obstacles.Get(uwIndex);
    };
    mpObstacleFirst = resolve(uwFirst);
    mpObstacleSecond = resolve(uwSecond);
    return 12;
}

// Asks the grid for planes on layer 0 whatever floor the element is on, and sorts out the floor by
// the obstacle's own layer. The first match wins; null means no plane at this point fits.
RZSightObstacle* RZLineElevation::FindProjectionArea(const KWGeoPoint2D& position, uint16_t uwLayer) const
{
    KWListUnique<RZSector*> planes;
    RZFastFindGrid::mpFastFindGrid->GetSectors(planes, 0, position, RZSectorType::kPlane);
    for (int32_t sl = 0; sl < planes.Size(); ++sl)
    {
        RZSightObstacle* pObstacle = static_cast<RZSectorPlane*>(planes.Get(sl))->mpObstacle;
        if (pObstacle != nullptr && pObstacle->muwLayer == uwLayer)
            return pObstacle;
    }
    return nullptr;
}

void RZLineElevation::Cross(RZLevelElement* pElement)
{
    // A crossing while the highlight still runs shows in the other colour, so two quick crossings
    // can be told apart.
    muwHighlightColour = mulHighlight == 0 ? 64000 : 4000;
    mulHighlight = 10;
    RZLevelPositionInterface* pPosition = pElement != nullptr ? pElement->GetPositionInterface() : nullptr;
    if (pPosition == nullptr)
        return;
    RZSightObstacle* pCurrent = pPosition->GetObstacle();
    // A null side takes part too: an element without an obstacle matches it and gets the obstacle
    // of the other side.
    if (pCurrent == mpObstacleSecond || pCurrent == mpObstacleFirst)
    {
        pPosition->SetObstacleAndMaterial(pCurrent == mpObstacleSecond ? mpObstacleFirst : mpObstacleSecond);
        pPosition->ComputePositionAll();
        return;
    }
    const KWGeoPoint2D& a = mFirstPoint;
    const KWGeoPoint2D& b = mSecondPoint;
    KWError(false, "RZline", __LINE__, "VERBOTEN : Illegal bond crossing : (%f,%f) - (%f,%f) !\n", a.x, a.y, b.x, b.y);
    const KWGeoPoint2D position = pPosition->GetPositionMap();
    RZSightObstacle* pFound = FindProjectionArea(position, pPosition->GetLayer());
    if (pFound == nullptr)
    {
        KWError(false, "RZline", __LINE__, "STRENG VERBOTEN !: No projection area was found for this bond : (%f,%f) - (%f,%f) !\n",
                a.x, a.y, b.x, b.y);
        // The point may lie just short of the plane, so the second try looks two units along the
        // direction: from (100,50) facing (1,0) it asks at (102,50). If that fails too, the
        // element keeps its old obstacle.
        KWGeoVector2D ahead = pPosition->GetDirection();
        ahead.Normalize(1.0f);
        pFound = FindProjectionArea(position + 2.0f * ahead, pPosition->GetLayer());
        if (pFound == nullptr)
        {
            KWError(false, "RZline", __LINE__,
                    "ABSOLUT VERBOTEN !: No projection area was found for this bond at second try : (%f,%f) - (%f,%f) !\n",
                    a.x, a.y, b.x, b.y);
            return;
        }
    }
    pPosition->SetObstacleAndMaterial(pFound);
    pPosition->ComputePositionAll();
}

void RZLineElevation::Display(KWDrawManager* pDraw, KWGeoBoundingBox2D view, uint16_t uwColor)
{
    if (mulHighlight == 0)
    {
        RZLine::Display(pDraw, view, uwColor);
        return;
    }
    // Counted before clipping, so the highlight also runs out while the line is outside the view.
    --mulHighlight;
    const KWGeoIntersection2D clipped = view.Clip(static_cast<const KWGeoSegment2D&>(*this));
    if (clipped.GetType() != KWGeoIntersection2D::kSegment)
        return;
    const KWGeoVector2D corner(view.GetTopLeft());
    const KWGeoSegment2D& s = clipped.GetSegment();
    for (float fShift : {1.0f, -1.0f})
    {
        const KWGeoVector2D shift(0.0f, fShift);
        pDraw->DrawLine(0, s.GetFirstPoint() - corner + shift, s.GetSecondPoint() - corner + shift,
                        muwHighlightColour);
    }
}
