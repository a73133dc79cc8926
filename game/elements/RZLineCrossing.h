// What actors and moving scenery share when a step crosses level lines.
#pragma once

#include "KWError.h"
#include "KWGeoPoint2D.h"
#include "RZLine.h"

namespace RZLineCrossing
{
// An elevation line that repeats another of its type, ends in either order.
inline bool Repeats(const RZLine& kept, const RZLine& line)
{
    return (kept.mType & RZLineType::kElevation) != 0 && kept.mType == line.mType &&
           ((kept.GetFirstPoint() == line.GetFirstPoint() && kept.GetSecondPoint() == line.GetSecondPoint()) ||
            (kept.GetFirstPoint() == line.GetSecondPoint() && kept.GetSecondPoint() == line.GetFirstPoint()));
}

inline void ReportDoubleBond(const RZLine& line, const char* pszFormat)
{
    KWError(false, __FILE__, __LINE__, pszFormat, static_cast<double>(line.GetFirstPoint().x),
            static_cast<double>(line.GetFirstPoint().y), static_cast<double>(line.GetSecondPoint().x),
            static_cast<double>(line.GetSecondPoint().y));
}

// A step that starts on the line's support began on it.
inline bool StartsOn(const RZLine& line, const KWGeoPoint2D& from)
{
    return (line.GetSecondPoint() - line.GetFirstPoint()).Det(from - line.GetFirstPoint(), 1.0f) == 0.0f;
}
}  // namespace RZLineCrossing
