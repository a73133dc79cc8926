/*
 * Copies and compares intersection results, choosing by kind which storage counts: the inline
 * shape for the simple kinds, the held object for polylines and polygons.
 */
#include "KWGeoIntersection2D.h"

#include "KWError.h"

void KWGeoIntersection2D::Copy(const KWGeoIntersection2D& r)
{
    switch (r.mubType)
    {
    case kNone:
        break;
    case kPoint:
    case kLine:
    case kHalfLine:
    case kSegment:
        mShape = r.mShape;
        break;
    case kPolyLine:
    case kPolygon:
        // Each result deletes its own holder, so the copy needs a clone; sharing the pointer would
        // free it twice.
        mpHeld = r.mpHeld ? r.mpHeld->Clone() : nullptr;
        break;
    default:
        // No public operation makes another kind: memory was overwritten.
        KWError(true, __FILE__, __LINE__, "Debug assertion failed!");
        return;
    }
    mubType = r.mubType;
    muwFirstIndex = r.muwFirstIndex;
    muwSecondIndex = r.muwSecondIndex;
}

bool KWGeoIntersection2D::BelongsTo(const KWGeoIntersection2D& r) const
{
    if (mubType != kPoint)
        return false;
    const KWGeoPoint2D& p = GetPoint();
    if (r.mubType == kPoint)
        return r.GetPoint() == p;
    // Only the ends count: for a segment from (0, 0) to (4, 0), the point (2, 0) does not belong.
    if (r.mubType == kSegment)
        return r.mShape.GetFirstPoint() == p || r.mShape.GetSecondPoint() == p;
    return false;
}

bool KWGeoIntersection2D::operator==(const KWGeoIntersection2D& r) const
{
    if (mubType != r.mubType)
        return false;
    switch (mubType)
    {
    case kNone:
        return true;
    case kPoint:
        return GetPoint() == r.GetPoint();
    case kLine:
        return GetLine() == r.GetLine();
    case kHalfLine:
        return GetHalfLine() == r.GetHalfLine();
    case kSegment:
        return GetSegment() == r.GetSegment();
    default:
        return false;  // polylines and polygons are never equal, not even to themselves
    }
}
