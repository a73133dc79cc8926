/*
 * Numbers level lines from the shared counter, places them through Create or from four 16-bit
 * coordinates, draws the part inside the view, and pairs a strict crossing test with the Cross
 * call handed to the bounded sector.
 */
#include "RZLine.h"

#include "KWDrawManager.h"
#include "KWFile.h"
#include "RZSector.h"

RZLine::RZLine() : mulId(gulNumberOfLines++) {}

void RZLine::Create(const KWGeoPoint2D& first, const KWGeoPoint2D& second, RZSector* pSector)
{
    Set(first, second);
    mpSector = pSector;
}

void RZLine::Cross(RZLevelElement* pElement)
{
    if (mpSector != nullptr)
        mpSector->Cross(pElement);
}

void RZLine::Display(KWDrawManager* pDraw, KWGeoBoundingBox2D view, uint16_t uwColor)
{
    const KWGeoIntersection2D clipped = view.Clip(static_cast<const KWGeoSegment2D&>(*this));
    if (clipped.GetType() != KWGeoIntersection2D::kSegment)
        return;
    const KWGeoVector2D corner(view.GetTopLeft());
    const KWGeoSegment2D& s = clipped.GetSegment();
    pDraw->DrawLine(0, s.GetFirstPoint() - corner, s.GetSecondPoint() - corner, uwColor);
}

bool RZLine::IsCrossed(const KWGeoSegment2D& step) const
{
    if (!IsIntersecting(step))
        return false;
    // Both determinants must differ from zero. For a line from (0,0) to (10,0) and a step from
    // (5,0), toStart is (5,0) and fLineSide is 0: no crossing. The second one drops a step whose
    // supporting line runs through the line's first point.
    const KWGeoVector2D toStart = step.GetFirstPoint() - mFirstPoint;
    const float fLineSide = (mSecondPoint - mFirstPoint).Det(toStart, 1.0f);
    const float fStepSide = (step.GetSecondPoint() - step.GetFirstPoint()).Det(toStart, 1.0f);
    return fLineSide != 0.0f && fStepSide != 0.0f;
}

void RZLine::InitializeFromProtoStream(KWFile& file)
{
    int16_t swValues[4] = {0, 0, 0, 0};
    for (int16_t& sw : swValues)
        file.SerializeValue(sw);
    Set(KWGeoPoint2D(swValues[0], swValues[1]), KWGeoPoint2D(swValues[2], swValues[3]));
}
